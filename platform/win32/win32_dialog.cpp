// Modal dialogs and message boxes driven by the dialog script, the user
// and computer names, and a thread start. A dialog handle is checked
// against the dialogs open before it is used, and a control handle against
// the controls of those dialogs: a stale handle does nothing.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <pwd.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "plat_public.h"
#include "win32_dialog_local.h"
#include "win32_local.h"

namespace {

// One script line: an action for the dialog with that resource number, due ms after the dialog
// opened. The words after the control's id are kept both as text and as number; the verb decides
// which is used.
struct W32_Action {
  int dialog;
  uint32_t ms;
  std::string verb;
  int control;
  long number;
  std::string text;
};

// Innermost dialog last. The entries point at locals of running DialogBoxParamA calls, so each is
// valid only until its call returns.
std::vector<W32_Dialog *> open_dialogs;

// The template's own copy of what the caller passed; texts[i] belongs to items[i].
struct W32_Template {
  std::string caption;
  int width, height;
  std::vector<W32_DialogItem> items;
  std::vector<std::string> texts;
};
std::vector<std::pair<int, std::unique_ptr<W32_Template>>> templates;
std::deque<W32_Action> actions;
// Taken from the front, one per message box, whatever the box asks.
std::deque<int> box_answers;
std::vector<std::string> box_log;
std::vector<HWND> box_owners;  // beside the log, by index
// Set before the file is opened, so a script that cannot be read is reported once and not tried
// again until a reset.
bool script_read;
std::string test_user, test_computer;
bool test_names;

constexpr double kClickWait = 60.0;   // a click waits this long for its control
constexpr double kIdleCancel = 2.0;   // headless, nothing left to do

// Compares addresses and never follows h, so a handle of a closed dialog gives null.
W32_Dialog *dialog_of(HWND h) {
  for (W32_Dialog *d : open_dialogs)
    if (reinterpret_cast<HWND>(d) == h) return d;
  return nullptr;
}

W32_Control *control_of(HWND h, W32_Dialog **owner = nullptr) {
  for (W32_Dialog *d : open_dialogs)
    for (auto &c : d->controls)
      if (reinterpret_cast<HWND>(c.get()) == h) {
        if (owner) *owner = d;
        return c.get();
      }
  return nullptr;
}

// Finds the control or makes it, so a dialog without a template still works with the ids its code
// uses. Controls are held by unique_ptr, which keeps their handles valid while the vector grows.
W32_Control *control(W32_Dialog *d, int id) {
  for (auto &c : d->controls)
    if (c->id == id) return c.get();
  d->controls.push_back(std::make_unique<W32_Control>());
  d->controls.back()->id = id;
  return d->controls.back().get();
}

// Splits the line in place, so it needs a writable buffer. "box 6" sets *box to 6; "101 500 select
// 7 2" fills the action with dialog 101, 500 ms, control 7, number 2 and text "2". False means the
// line is to be skipped.
bool parse_line(char *line, W32_Action *a, int *box) {
  char *save = nullptr;
  char *w0 = strtok_r(line, " \t\r\n", &save);
  if (!w0 || w0[0] == '#') return false;
  if (strcmp(w0, "box") == 0) {
    char *v = strtok_r(nullptr, " \t\r\n", &save);
    if (!v) return false;
    *box = atoi(v);
    return true;
  }
  char *ms = strtok_r(nullptr, " \t\r\n", &save);
  char *verb = strtok_r(nullptr, " \t\r\n", &save);
  char *id = strtok_r(nullptr, " \t\r\n", &save);
  if (!ms || !verb || !id) return false;
  a->dialog = atoi(w0);
  a->ms = uint32_t(strtoul(ms, nullptr, 10));
  a->verb = verb;
  a->control = atoi(id);
  // Split at the line end only, so the text may hold spaces: "101 0 text 5 two words" gives "two
  // words".
  char *rest = strtok_r(nullptr, "\r\n", &save);
  a->text = rest ? rest : "";
  // Base 0 also reads hexadecimal: "0x10" gives 16. Words that are no number give 0.
  a->number = rest ? strtol(rest, nullptr, 0) : 0;
  static const char *const kVerbs[] = {"click", "check", "select", "pick", "text", "wait"};
  for (const char *v : kVerbs)
    if (a->verb == v) return true;
  std::fprintf(stderr, "dialog script: unknown action \"%s\" skipped\n", verb);
  return false;
}

// Replaces both the actions and the box answers; null or empty text leaves both empty.
void load_text(const char *text) {
  actions.clear();
  box_answers.clear();
  std::string all = text ? text : "";
  size_t at = 0;
  while (at < all.size()) {
    size_t end = all.find('\n', at);
    // The last line may lack its newline.
    if (end == std::string::npos) end = all.size();
    std::string line = all.substr(at, end - at);
    at = end + 1;
    if (line.size() > 512) continue;
    std::vector<char> buf(line.begin(), line.end());
    buf.push_back(0);
    W32_Action a{};
    // Stays -1 unless parse_line met a box line, which tells the two queues apart.
    int box = -1;
    if (!parse_line(buf.data(), &a, &box)) continue;
    if (box >= 0) box_answers.push_back(box);
    else actions.push_back(a);
  }
}

void read_script() {
  if (script_read) return;
  script_read = true;
  const char *path = PLAT_env_get("KROVANE_DIALOG_SCRIPT");
  if (!path || !*path) return;
  FILE *f = fopen(path, "rb");
  if (!f) {
    std::fprintf(stderr, "dialog script: %s cannot be read\n", path);
    return;
  }
  std::string text;
  char chunk[4096];
  size_t n;
  while ((n = fread(chunk, 1, sizeof chunk, f)) > 0 && text.size() < (1u << 20)) text.append(chunk, n);
  fclose(f);
  load_text(text.c_str());
}

// Calls the dialog's procedure directly: id in the low word, code in the high word, the control's
// handle in lparam. The procedure may end this dialog or open another before the call returns.
void command(W32_Dialog *d, int id, UINT code) {
  W32_Control *c = control(d, id);
  d->proc(reinterpret_cast<HWND>(d), WM_COMMAND, MAKEWPARAM(UINT(id), code),
          LPARAM(reinterpret_cast<intptr_t>(c)));
}

// Whether the control shows the words (a row of a list or combo box, or its
// own text, holds them); without words, whether it is enabled.
bool shows(const W32_Control *c, const std::string &words) {
  if (words.empty()) return c->enabled;
  if (c->text.find(words) != std::string::npos) return true;
  for (const W32_Item &item : c->items)
    if (item.text.find(words) != std::string::npos) return true;
  return false;
}

// Runs the dialog's next action when due: 1 when one ran or waits.
int run_action(W32_Dialog *d, double now) {
  // Only the first action left for this dialog is looked at, so script order wins over the times:
  // a line due at 500 ms placed after one due at 2000 ms runs after it.
  for (auto it = actions.begin(); it != actions.end(); ++it) {
    if (it->dialog != d->resource) continue;
    // Counted from the dialog's opening, not from the action before: opened at 10.0 s, 1500 ms is
    // due at 11.5 s.
    double due = d->opened + it->ms / 1000.0;
    if (now < due) return 1;
    // A copy, because the entry is erased before the action runs. The dialog's procedure may open
    // another dialog whose loop also erases actions, and the iterator would not survive that.
    W32_Action a = *it;
    W32_Control *c = control(d, a.control);
    // What another process does comes however slowly the machine runs:
    // a wait has no limit of its own.
    if (a.verb == "wait") {
      if (shows(c, a.text)) actions.erase(it);
      return 1;
    }
    // The dialog may enable the button later. A click due at 5 s is held back until 65 s, then
    // dropped without being pressed.
    if (a.verb == "click" && !c->enabled) {
      if (now < due + kClickWait) return 1;
      actions.erase(it);
      return 1;
    }
    actions.erase(it);
    if (a.verb == "click") {
      W32P_dialog_press(d, c);
    } else if (a.verb == "check") {
      W32P_dialog_set_check(d, c, a.number ? 1 : 0);
    } else if (a.verb == "select" || a.verb == "pick") {
      // "select" names a row by its index, "pick" by its item data; if several rows carry the same
      // data the last one is taken. No match leaves -1, which clears the selection.
      int index = -1;
      for (size_t i = 0; i < c->items.size(); i++)
        if (a.verb == "select" ? long(i) == a.number : c->items[i].data == a.number) index = int(i);
      W32P_dialog_choose(d, c, index);
    } else if (a.verb == "text") {
      W32P_dialog_set_text(d, c, a.text);
    }
    return 1;
  }
  return 0;
}

bool has_actions(int resource) {
  for (const W32_Action &a : actions)
    if (a.dialog == resource) return true;
  return false;
}

// Messages that leave the control as it is. Every other message passed to list_message raises
// W32P_dialog_changes, even one it does not handle.
bool reads_only(UINT m) {
  return m == LB_GETSEL || m == LB_GETCURSEL || m == LB_GETTEXT || m == LB_GETCOUNT ||
         m == LB_GETITEMDATA || m == CB_GETCOUNT || m == CB_GETCURSEL || m == CB_GETITEMDATA ||
         m == BM_GETCHECK;
}

// Serves list boxes, combo boxes, buttons and edit fields alike, since one W32_Control has the
// fields of all of them; the control's kind is not checked.
LRESULT list_message(W32_Control *c, UINT m, WPARAM w, LPARAM l) {
  // The index is unsigned, so -1 turns into a huge value and fails the test like any index past
  // the end.
  auto valid = [&](WPARAM i) { return i < c->items.size(); };
  if (!reads_only(m)) W32P_dialog_changes++;
  switch (m) {
    case LB_ADDSTRING:
    case CB_ADDSTRING:
      c->items.push_back(W32_Item{l ? reinterpret_cast<const char *>(l) : "", 0, false});
      // The new row's index: rows are kept in the order added, not sorted.
      return LRESULT(c->items.size() - 1);
    case LB_RESETCONTENT:
    case CB_RESETCONTENT:
      c->items.clear();
      c->cursel = -1;
      c->top = 0;
      return 0;
    case LB_GETCOUNT:
    case CB_GETCOUNT:
      return LRESULT(c->items.size());
    case LB_SETCURSEL:
    case CB_SETCURSEL:
      // An index outside the rows clears the selection: with 3 rows, 3 gives -1.
      c->cursel = valid(w) ? int(w) : -1;
      // Keeps the row flags in step with cursel, so LB_GETSEL and LB_GETCURSEL agree.
      for (size_t i = 0; i < c->items.size(); i++) c->items[i].selected = int(i) == c->cursel;
      W32P_dialog_show_cursel(c);
      return c->cursel;
    case LB_GETCURSEL:
    case CB_GETCURSEL:
      return c->cursel;
    case LB_SETSEL:
      // Here the row is in lparam and the new state in wparam, the reverse of LB_SETITEMDATA.
      if (valid(WPARAM(l))) c->items[size_t(l)].selected = w != 0;
      return 0;
    case LB_GETSEL:
      return valid(w) && c->items[w].selected ? 1 : 0;
    case LB_GETITEMDATA:
    case CB_GETITEMDATA:
      return valid(w) ? c->items[w].data : LB_ERR;
    case LB_SETITEMDATA:
    case CB_SETITEMDATA:
      if (!valid(w)) return LB_ERR;
      c->items[w].data = l;
      return 0;
    case LB_GETTEXT:
      if (!valid(w) || !l) return LB_ERR;
      strcpy(reinterpret_cast<char *>(l), c->items[w].text.c_str());
      return LRESULT(c->items[w].text.size());
    case BM_GETCHECK:
      return c->check;
    case BM_SETCHECK:
      c->check = UINT(w);
      return 0;
    case EM_LIMITTEXT:
      // Applied only by W32P_dialog_set_text, to text entered later; the present text stays whole.
      c->limit = int(w);
      return 0;
    default:
      return 0;
  }
}

}  // namespace

namespace {

struct W32_Resource {
  int type, id;
  std::vector<uint8_t> data;
};
// A resource handle is the address of its entry, and unique_ptr keeps that address fixed as the
// vector grows.
std::vector<std::unique_ptr<W32_Resource>> resources;

// The number travels in the pointer itself, which is never followed.
int resource_number(const char *name) { return int(reinterpret_cast<uintptr_t>(name)); }

}  // namespace

// Copies the bytes, so the caller may free its own. Adding the same type and id again keeps the
// handle but replaces the data, after which a pointer from an earlier LockResource may no longer
// hold. Empty data and data over 64 MB are refused.
int W32_resource_add(int type, int id, const void *data, size_t size) {
  if (!data || size == 0 || size > (64u << 20)) return -1;
  const uint8_t *b = static_cast<const uint8_t *>(data);
  for (auto &r : resources)
    if (r->type == type && r->id == id) {
      r->data.assign(b, b + size);
      return 0;
    }
  resources.push_back(std::make_unique<W32_Resource>(W32_Resource{type, id, std::vector<uint8_t>(b, b + size)}));
  return 0;
}

HRSRC FindResourceA(HINSTANCE, const char *name, const char *type) {
  for (auto &r : resources)
    if (r->type == resource_number(type) && r->id == resource_number(name)) return r.get();
  return nullptr;
}

// Loading copies nothing: the result is the same address as the HRSRC, once found in the list.
HGLOBAL LoadResource(HINSTANCE, HRSRC resource) {
  for (auto &r : resources)
    if (r.get() == resource) return r.get();
  return nullptr;
}

void *LockResource(HGLOBAL data) {
  for (auto &r : resources)
    if (r.get() == data) return r->data.data();
  return nullptr;
}

DWORD SizeofResource(HINSTANCE, HRSRC resource) {
  for (auto &r : resources)
    if (r.get() == resource) return DWORD(r->data.size());
  return 0;
}

// Raised when a dialog opens, closes or has a control changed, so comparing two readings shows
// whether anything happened between them.
uint64_t W32P_dialog_changes;

const std::vector<W32_Dialog *> &W32P_dialogs() { return open_dialogs; }

W32_Control *W32P_dialog_control(W32_Dialog *d, int id) { return control(d, id); }

void W32P_dialog_control_command(W32_Dialog *d, W32_Control *c, UINT code) { command(d, c->id, code); }

// Only notifies the dialog; the check state stays as it is, unlike in W32P_dialog_set_check.
void W32P_dialog_press(W32_Dialog *d, W32_Control *c) { command(d, c->id, BN_CLICKED); }

void W32P_dialog_set_check(W32_Dialog *d, W32_Control *c, UINT check) {
  // Stored before the notification, so a procedure that asks IsDlgButtonChecked sees the new
  // state.
  c->check = check;
  W32P_dialog_changes++;
  command(d, c->id, BN_CLICKED);
}

// Selection, scrolling and change count are settled before the procedure hears LBN_SELCHANGE and
// asks for the row. An index outside the rows means no selection.
void W32P_dialog_choose(W32_Dialog *d, W32_Control *c, int index) {
  if (index < 0 || size_t(index) >= c->items.size()) index = -1;
  for (size_t i = 0; i < c->items.size(); i++) c->items[i].selected = int(i) == index;
  c->cursel = index;
  W32P_dialog_show_cursel(c);
  W32P_dialog_changes++;
  command(d, c->id, LBN_SELCHANGE);
}

void W32P_dialog_set_text(W32_Dialog *d, W32_Control *c, const std::string &text) {
  // A limit of 0 or less means none; with a limit of 5, "abcdefg" becomes "abcde".
  c->text = c->limit > 0 ? text.substr(0, size_t(c->limit)) : text;
  W32P_dialog_changes++;
  command(d, c->id, EN_CHANGE);
}

// Scrolls no further than needed. With 20 rows, 5 shown and top at 0, row 7 moves top to 3, so
// rows 3 to 7 show.
void W32P_dialog_show_cursel(W32_Control *c) {
  int shown = W32P_dialog_rows_shown(c);
  if (c->cursel >= 0) {
    if (c->cursel < c->top) c->top = c->cursel;
    if (c->cursel >= c->top + shown) c->top = c->cursel - shown + 1;
  }
  // Avoids blank space below the last row. With 3 rows and 5 shown, most is -2, and the test for a
  // negative top brings it back to 0, so the order of the two tests matters.
  int most = int(c->items.size()) - shown;
  if (c->top > most) c->top = most;
  if (c->top < 0) c->top = 0;
}

// Copies the template, replacing one of the same number; dialogs already open keep the controls
// they were given. Returns -1 for a missing or empty template or a size outside 1 to 4096.
int W32_dialog_resource_add(int resource, const W32_DialogTemplate *tmpl) {
  if (!tmpl || !tmpl->items || tmpl->count <= 0 || tmpl->width < 1 || tmpl->width > 4096 ||
      tmpl->height < 1 || tmpl->height > 4096)
    return -1;
  auto t = std::make_unique<W32_Template>();
  t->caption = tmpl->caption ? tmpl->caption : "";
  t->width = tmpl->width;
  t->height = tmpl->height;
  t->items.assign(tmpl->items, tmpl->items + tmpl->count);
  // The copied items still carry the caller's text pointers, which may not outlive this call;
  // place_controls reads these strings instead.
  for (const W32_DialogItem &i : t->items) t->texts.push_back(i.text ? i.text : "");
  for (auto &entry : templates)
    if (entry.first == resource) {
      entry.second = std::move(t);
      return 0;
    }
  templates.emplace_back(resource, std::move(t));
  return 0;
}

namespace {

// The template's controls, before the dialog hears WM_INITDIALOG.
void place_controls(W32_Dialog *d) {
  for (const auto &entry : templates) {
    if (entry.first != d->resource) continue;
    const W32_Template &t = *entry.second;
    d->caption = t.caption;
    d->width = t.width;
    d->height = t.height;
    for (size_t i = 0; i < t.items.size(); i++) {
      const W32_DialogItem &item = t.items[i];
      W32_Control *c = nullptr;
      // Items with id -1, such as plain labels, each get a control of their own; looking them up
      // by id would fold them into one.
      if (item.id != -1) c = control(d, item.id);
      if (!c) {
        d->controls.push_back(std::make_unique<W32_Control>());
        c = d->controls.back().get();
        c->id = -1;
      }
      c->kind = item.kind;
      // Relative to the dialog; right and bottom lie just past the control.
      c->rect = RECT{item.x, item.y, item.x + item.width, item.y + item.height};
      c->text = t.texts[i];
    }
  }
}

bool is_input(UINT m) {
  return (m >= WM_KEYDOWN && m <= WM_CHAR) || (m >= WM_MOUSEMOVE && m <= WM_MBUTTONUP);
}

// The queue's messages: input for the dialog, the rest dispatched. FALSE
// when the thread is asked to quit (the request stays queued).
bool pump(W32_Dialog *d, bool *input) {
  MSG m;
  // Checked before each message is taken, so what follows the one that ended the dialog stays
  // queued for the next reader.
  while (!d->ended && PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
    if (m.message == WM_QUIT) {
      PostQuitMessage(int(m.wParam));
      return false;
    }
    if (is_input(m.message)) {
      // Queues the WM_CHAR for the key, which a later turn of this loop hands to the dialog.
      if (m.message == WM_KEYDOWN) TranslateMessage(&m);
      W32P_dialog_input(d, m);
      *input = true;
    } else {
      DispatchMessageA(&m);
    }
  }
  return true;
}

// The size is not used; only whether there is a display to report one.
bool on_display() {
  int w, h;
  return W32P_display_size(&w, &h);
}

}  // namespace

// Runs the dialog until EndDialog marks it ended, then returns the result given there. The dialog
// is a local whose address is its handle. If its procedure opens another dialog, this loop stands
// still until that one returns. Each pass presents, runs a due script action, fires timers and
// then reads the queue.
INT_PTR DialogBoxParamA(HINSTANCE, const char *resource, HWND, DLGPROC proc, LPARAM param) {
  if (!proc) return -1;
  read_script();
  W32_Dialog d{};
  d.resource = int(reinterpret_cast<uintptr_t>(resource));
  d.proc = proc;
  d.opened = PLAT_clock_seconds();
  place_controls(&d);
  // Has to come before WM_INITDIALOG: dialog_of knows only listed dialogs, so GetDlgItem and the
  // like would fail in that handler.
  open_dialogs.push_back(&d);
  W32P_dialog_changes++;
  HWND h = reinterpret_cast<HWND>(&d);
  // The handler may already call EndDialog; the loop below is then never entered.
  proc(h, WM_INITDIALOG, 0, param);
  W32P_dialog_focus_first(&d);
  double idle_since = PLAT_clock_seconds();
  while (!d.ended) {
    W32P_dialog_present();
    double now = PLAT_clock_seconds();
    bool busy = run_action(&d, now) != 0;
    // By index, with size and ended tested each time, because a WM_TIMER handler may set or kill
    // timers or end the dialog.
    for (size_t i = 0; i < d.timers.size() && !d.ended; i++) {
      if (now < d.timers[i].due) continue;
      // Set before the call, while the index still names this timer, and counted from now so that
      // a late pass gives one tick, not a burst: 100 ms due at 5.00 but seen at 5.35 is next due
      // at 5.45.
      d.timers[i].due = now + d.timers[i].period_ms / 1000.0;
      proc(h, WM_TIMER, d.timers[i].id, 0);
    }
    bool input = false;
    // A quit request is put to the dialog as Cancel. As pump posts it again, the request recurs on
    // each pass for as long as the dialog stays open.
    if (!d.ended && !pump(&d, &input)) command(&d, IDCANCEL, BN_CLICKED);
    // Without a display, script action or input, the dialog is cancelled after kIdleCancel
    // seconds, so an unattended run does not hang. A display always resets the time, leaving the
    // user as long as needed.
    if (busy || input || has_actions(d.resource) || on_display()) idle_since = now;
    else if (now - idle_since > kIdleCancel && !d.ended) command(&d, IDCANCEL, BN_CLICKED);
    if (!d.ended) PLAT_clock_sleep_ms(10);
  }
  // Dialogs opened from this one have returned by now, so the last entry is this one.
  open_dialogs.pop_back();
  W32P_dialog_changes++;
  return d.result;
}

// Only marks the dialog. It stays open and its handle valid until the handler returns to the loop.
BOOL EndDialog(HWND dialog, INT_PTR result) {
  W32_Dialog *d = dialog_of(dialog);
  if (!d) return FALSE;
  d->ended = true;
  d->result = result;
  return TRUE;
}

// An id not yet present gets a control made for it, so the result is null only when the dialog is
// not open.
HWND GetDlgItem(HWND dialog, int id) {
  W32_Dialog *d = dialog_of(dialog);
  return d ? reinterpret_cast<HWND>(control(d, id)) : nullptr;
}

int GetDlgCtrlID(HWND h) {
  W32_Control *c = control_of(h);
  return c ? c->id : 0;
}

LRESULT SendDlgItemMessageA(HWND dialog, int id, UINT message, WPARAM wparam, LPARAM lparam) {
  W32_Dialog *d = dialog_of(dialog);
  return d ? list_message(control(d, id), message, wparam, lparam) : 0;
}

// Sends no EN_CHANGE and ignores the text limit; W32P_dialog_set_text does both.
BOOL SetDlgItemTextA(HWND dialog, int id, const char *text) {
  W32_Dialog *d = dialog_of(dialog);
  if (!d) return FALSE;
  control(d, id)->text = text ? text : "";
  W32P_dialog_changes++;
  return TRUE;
}

UINT GetDlgItemTextA(HWND dialog, int id, char *out, int size) {
  W32_Dialog *d = dialog_of(dialog);
  if (!d || !out || size <= 0) return 0;
  const std::string &t = control(d, id)->text;
  // Leaves room for the NUL: with size 5, "abcdef" gives "abcd" and returns 4.
  size_t n = t.size() < size_t(size - 1) ? t.size() : size_t(size - 1);
  memcpy(out, t.data(), n);
  out[n] = 0;
  return UINT(n);
}

// Sets the state without a BN_CLICKED, so a procedure may call it from its own click handler
// without being called again.
BOOL CheckDlgButton(HWND dialog, int id, UINT check) {
  W32_Dialog *d = dialog_of(dialog);
  if (!d) return FALSE;
  control(d, id)->check = check;
  W32P_dialog_changes++;
  return TRUE;
}

UINT IsDlgButtonChecked(HWND dialog, int id) {
  W32_Dialog *d = dialog_of(dialog);
  return d ? control(d, id)->check : 0;
}

BOOL EnableWindow(HWND window, BOOL enable) {
  W32_Control *c = control_of(window);
  if (!c) return FALSE;
  // The result tells whether the control was disabled before, not whether the call succeeded.
  bool was = !c->enabled;
  c->enabled = enable != 0;
  W32P_dialog_changes++;
  return was ? TRUE : FALSE;
}

BOOL IsWindowEnabled(HWND window) {
  W32_Control *c = control_of(window);
  return c && c->enabled ? TRUE : FALSE;
}

// Setting an id again restarts that timer. The callback is ignored: ticks reach the dialog's
// procedure as WM_TIMER, the first one a full period from now.
uintptr_t SetTimer(HWND window, uintptr_t id, UINT ms, TIMERPROC) {
  W32_Dialog *d = dialog_of(window);
  if (!d || id == 0) return 0;
  KillTimer(window, id);
  d->timers.push_back(W32_Timer{id, ms, PLAT_clock_seconds() + ms / 1000.0});
  return id;
}

BOOL KillTimer(HWND window, uintptr_t id) {
  W32_Dialog *d = dialog_of(window);
  if (!d) return FALSE;
  for (size_t i = 0; i < d->timers.size(); i++)
    if (d->timers[i].id == id) {
      d->timers.erase(d->timers.begin() + long(i));
      return TRUE;
    }
  return FALSE;
}

namespace {

// A message box on a display: its text wrapped over the dialog and its
// buttons along the bottom, the first one the default unless the type says
// the second.
constexpr int kBoxResource = -2;
// The type of the box now running, from which box_proc learns which buttons it has.
UINT box_type;

INT_PTR box_proc(HWND dlg, UINT message, WPARAM wparam, LPARAM) {
  if (message != WM_COMMAND) return message == WM_INITDIALOG ? TRUE : FALSE;
  int id = int(LOWORD(wparam));
  // The low four bits of the type choose the set of buttons.
  bool yes_no = (box_type & 0xF) == MB_YESNO, ok_cancel = (box_type & 0xF) == MB_OKCANCEL;
  // Escape answers Cancel where there is one and OK where that is the only
  // button; a Yes/No question needs one of its two.
  if (id == IDCANCEL && !ok_cancel) {
    if (yes_no) return TRUE;
    id = IDOK;
  }
  // The pressed button's id becomes the result of DialogBoxParamA and so the box's answer.
  if (id == IDOK || id == IDCANCEL || (yes_no && (id == IDYES || id == IDNO))) EndDialog(dlg, id);
  return TRUE;
}

int box_on_display(const char *text, const char *caption, UINT type) {
  const char *kinds[3][2] = {{"OK", nullptr}, {"OK", "Cancel"}, {"Yes", "No"}};
  const int ids[3][2] = {{IDOK, 0}, {IDOK, IDCANCEL}, {IDYES, IDNO}};
  // Any type other than these two gets a single OK button.
  int kind = (type & 0xF) == MB_OKCANCEL ? 1 : (type & 0xF) == MB_YESNO ? 2 : 0;
  int cell_w = W32P_dialog_row_height() * 3 / 5;  // about the face's width
  size_t length = std::strlen(text);
  // With a row height of 15, cell_w is 9, and 40 characters make the box 400 wide. That gives 40
  // characters a line and 40 / 40 + 2 = 3 lines, 48 high.
  int width = int(length > 60 ? 60 : length) * cell_w + 40;
  if (width < 260) width = 260;
  int per_line = (width - 32) / cell_w;
  int lines = int(length) / (per_line > 0 ? per_line : 1) + 2;  // room for the words wrapped
  if (lines > 12) lines = 12;
  int text_height = lines * (W32P_dialog_row_height() + 1);
  // The first 30 + 12 put the text at y 42; the last 28 + 12 are the button and the margin below
  // it, hence the buttons' y of height - 40.
  int height = 30 + 12 + text_height + 12 + 28 + 12;
  std::vector<W32_DialogItem> items;
  items.push_back(W32_DialogItem{-1, W32_CTL_STATIC, 16, 42, width - 32, text_height, text});
  int buttons = kinds[kind][1] ? 2 : 1;
  // The default button (the first, or the second with MB_DEFBUTTON2) comes
  // first among the controls, so it has the focus as the box opens and
  // Enter presses it.
  int def = buttons == 2 && (type & 0xF00) == MB_DEFBUTTON2 ? 1 : 0;
  for (int n = 0; n < buttons; n++) {
    // n is the order of creation, b the place from the left. With the second button as default, b
    // runs 1, 0: it is made first but still stands on the right.
    int b = n == 0 ? def : (def == 0 ? n : 0);
    // Places the buttons from the right edge, 80 wide and 8 apart. In a box 260 wide, two buttons
    // start at 76 and 164, and the last ends 16 short of the edge.
    int x = width - 16 - (buttons - b) * 88 + 8;
    items.push_back(W32_DialogItem{ids[kind][b], b == def ? W32_CTL_DEFBUTTON : W32_CTL_BUTTON, x,
                                   height - 40, 80, 28, kinds[kind][b]});
  }
  W32_DialogTemplate t{caption, width, height, items.data(), int(items.size())};
  W32_dialog_resource_add(kBoxResource, &t);
  // Messages dispatched while this box is open may open another, so the outer box's type is put
  // back afterwards.
  UINT outer = box_type;
  box_type = type;
  INT_PTR r = DialogBoxParamA(nullptr, MAKEINTRESOURCEA(kBoxResource), nullptr, box_proc, 0);
  box_type = outer;
  if (kind == 2 && r != IDYES) r = IDNO;  // a quit answers No
  return r < 0 ? (kind == 2 ? IDNO : IDOK) : int(r);
}

}  // namespace

// A scripted answer comes first, then the user at a display, then the default button. A scripted
// answer is returned as it stands, whether or not the box has such a button.
int MessageBoxA(HWND owner, const char *text, const char *caption, UINT type) {
  read_script();
  int answer;
  if (!box_answers.empty()) {
    answer = box_answers.front();
    box_answers.pop_front();
  } else if (on_display()) {
    answer = box_on_display(text ? text : "", caption ? caption : "", type);
  } else {
    // Nobody to ask: the default button answers.
    bool second = (type & 0xF00) == MB_DEFBUTTON2;
    if ((type & 0xF) == MB_YESNO) answer = second ? IDNO : IDYES;
    else if ((type & 0xF) == MB_OKCANCEL) answer = second ? IDCANCEL : IDOK;
    else answer = IDOK;
  }
  std::fprintf(stderr, "MessageBox: %s: %s -> %d\n", caption ? caption : "", text ? text : "", answer);
  char line[512];
  std::snprintf(line, sizeof line, "%s|%s|%d", caption ? caption : "", text ? text : "", answer);
  box_log.push_back(line);
  // Added together with the log line, so one index serves both.
  box_owners.push_back(owner);
  return answer;
}

void MessageBeep(UINT) {}

namespace {

// On entry *size is the buffer's room. For the name "anna", 4 is too small: it fails and sets
// *size to 5, the room needed with the NUL. With 5 it succeeds and sets 4, the length without it.
BOOL give_name(const std::string &name, char *out, DWORD *size) {
  if (!size) return FALSE;
  if (!out || *size < name.size() + 1) {
    *size = DWORD(name.size() + 1);
    return FALSE;
  }
  memcpy(out, name.c_str(), name.size() + 1);
  *size = DWORD(name.size());
  return TRUE;
}

}  // namespace

BOOL GetUserNameA(char *out, DWORD *size) {
  std::string name;
  if (test_names) {
    name = test_user;
  } else if (const passwd *pw = getpwuid(getuid())) {
    name = pw->pw_name ? pw->pw_name : "";
  }
  // No name found, or an empty test name: fails and leaves *size untouched.
  if (name.empty()) return FALSE;
  BOOL ok = give_name(name, out, size);
  if (ok) *size = DWORD(name.size() + 1);  // the count includes the NUL
  return ok;
}

BOOL GetComputerNameA(char *out, DWORD *size) {
  std::string name;
  if (test_names) {
    name = test_computer;
  } else {
    // Zeroed, and one byte is held back from gethostname, so the name ends in a NUL even if it was
    // cut.
    char host[256] = "";
    if (gethostname(host, sizeof host - 1) == 0) name = host;
  }
  if (name.empty()) return FALSE;
  return give_name(name, out, size);
}

// With text, the script file is not read any more; with null, the queues are emptied and the next
// dialog or box reads the file. The result counts actions only, not box answers.
int W32_dialog_script_load_text(const char *text) {
  script_read = text != nullptr;
  load_text(text);
  return int(actions.size());
}

// Clears script, log and test names; templates, resources and open dialogs stay.
void W32_dialog_reset() {
  actions.clear();
  box_answers.clear();
  box_log.clear();
  box_owners.clear();
  script_read = false;
  test_names = false;
}

int W32_message_box_count() { return int(box_log.size()); }

// The pointer is good only until the next message box or reset, as either may move or free the
// string.
const char *W32_message_box_log(int index) {
  return index >= 0 && index < int(box_log.size()) ? box_log[size_t(index)].c_str() : nullptr;
}

// Null stands both for an index outside the log and for a box without an owner.
HWND W32_message_box_owner(int index) {
  return index >= 0 && index < int(box_owners.size()) ? box_owners[size_t(index)] : nullptr;
}

// Replaces both names at once: one passed as null or empty makes its Get function return FALSE.
void W32_test_set_names(const char *user, const char *computer) {
  test_names = true;
  test_user = user ? user : "";
  test_computer = computer ? computer : "";
}

BOOL W32P_dialog_client_rect(HWND hwnd, RECT *rect) {
  W32_Dialog *d = dialog_of(hwnd);
  if (!d || !rect) return FALSE;
  *rect = RECT{0, 0, d->width, d->height};
  return TRUE;
}

HWND W32_dialog_top() { return open_dialogs.empty() ? nullptr : reinterpret_cast<HWND>(open_dialogs.back()); }

// Adds the dialog's origin to the control's own rectangle. A control whose kind is zero is passed
// over, and FALSE is returned if no other has the id.
BOOL W32_dialog_control_rect(HWND dialog, int id, RECT *rect) {
  W32_Dialog *d = dialog_of(dialog);
  if (!d || !rect) return FALSE;
  for (auto &c : d->controls) {
    if (c->id != id || !c->kind) continue;
    POINT o = W32P_dialog_origin(d);
    *rect = RECT{c->rect.left + o.x, c->rect.top + o.y, c->rect.right + o.x, c->rect.bottom + o.y};
    return TRUE;
  }
  return FALSE;
}

// Gives 0 both when nothing has the focus and when the dialog is not open.
int W32_dialog_focus(HWND dialog) {
  W32_Dialog *d = dialog_of(dialog);
  return d && d->focus ? d->focus->id : 0;
}
