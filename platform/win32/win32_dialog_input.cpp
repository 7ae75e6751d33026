// The mouse and keys in a dialog: where a click lands, the focus, typing
// into edits and the dialog keys. Every change of a control goes through
// the actions the dialog script uses.

#include <cctype>

#include "win32_dialog_local.h"
#include "win32_gdi_local.h"
#include "win32_local.h"

namespace {

constexpr int kDropRowsMax = 12;  // rows an open combo list shows

bool inside(const RECT &r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

// Labels and controls no template placed (kind 0) are passed over, and so is a disabled control,
// so neither Tab nor the first focus of a dialog lands on one.
bool takes_focus(const W32_Control *c) {
  int k = W32P_kind(c);
  return c->enabled && k != 0 && k != W32_CTL_STATIC;
}

bool is_button(const W32_Control *c) {
  int k = W32P_kind(c);
  return k == W32_CTL_BUTTON || k == W32_CTL_DEFBUTTON;
}

bool is_list(const W32_Control *c) {
  int k = W32P_kind(c);
  return k == W32_CTL_LISTBOX || k == W32_CTL_COMBOBOX;
}

void set_focus(W32_Dialog *d, W32_Control *c) {
  if (d->focus != c) W32P_dialog_changes++;
  d->focus = c;
}

void close_drop(W32_Dialog *d) {
  if (d->dropped) W32P_dialog_changes++;
  d->dropped = nullptr;
}

// Scrolls an open list just far enough to show the current row: of 20 items with row 15 current,
// 12 show and 15 - 12 + 1 = 4, so rows 4 to 15. With no current row, or one among the first 12,
// the result is 0.
int drop_first(const W32_Control *c) {
  int n = int(c->items.size());
  int shown = n < kDropRowsMax ? n : kDropRowsMax;
  int first = c->cursel - shown + 1;
  if (first > n - shown) first = n - shown;
  return first < 0 ? 0 : first;
}

// Takes dialog pixels. Where controls overlap, the first in the list wins, even when disabled, so
// a disabled control keeps the click from what lies under it.
W32_Control *hit(W32_Dialog *d, int x, int y) {
  for (auto &c : d->controls)
    if (c->kind && W32P_kind(c.get()) != W32_CTL_STATIC && inside(c->rect, x, y)) return c.get();
  return nullptr;
}

// An open combo list gets the click before the controls it covers. A click outside both the list
// and its combo box closes the list and then still acts on the control found there.
void click(W32_Dialog *d, int x, int y) {
  if (W32_Control *c = d->dropped) {
    RECT r = W32P_dialog_drop_rect(c);
    close_drop(d);
    if (inside(r, x, y)) {
      // The 2 is the margin paint_rows leaves above its first row. With the list's top at 100,
      // rows of 15 and first row 4, a click at y 133 gives 4 + 31 / 15 = row 6.
      int row = drop_first(c) + (y - int(r.top) - 2) / W32P_dialog_row_height();
      if (row >= 0 && size_t(row) < c->items.size()) W32P_dialog_choose(d, c, row);
      return;
    }
    // Going on from here would reach the combo box case below and open the list again.
    if (inside(c->rect, x, y)) return;  // the combo box itself closes its list
  }
  W32_Control *c = hit(d, x, y);
  if (!c || !c->enabled) return;
  set_focus(d, c);
  switch (W32P_kind(c)) {
    case W32_CTL_BUTTON:
    case W32_CTL_DEFBUTTON:
      W32P_dialog_press(d, c);
      break;
    case W32_CTL_CHECKBOX:
      W32P_dialog_set_check(d, c, c->check ? 0 : 1);
      break;
    case W32_CTL_COMBOBOX:
      d->dropped = c;
      W32P_dialog_changes++;
      break;
    case W32_CTL_LISTBOX: {
      int row = c->top + (y - int(c->rect.top) - 2) / W32P_dialog_row_height();
      // A click in the empty space under the last row chooses nothing, but the focus has already
      // moved to the list.
      if (row < 0 || size_t(row) >= c->items.size()) break;
      if ((c->kind & W32_CTL_EXTENDEDSEL) && (GetKeyState(VK_CONTROL) & 0x8000)) {
        // Control toggles one row and keeps the others.
        c->items[size_t(row)].selected = !c->items[size_t(row)].selected;
        // The toggled row becomes the current one even when it was just deselected, so Up and Down
        // go on from it.
        c->cursel = row;
        W32P_dialog_changes++;
        // Sent after the row and cursel are changed, so a procedure that asks for the selection
        // while handling it finds the new state.
        W32P_dialog_control_command(d, c, LBN_SELCHANGE);
      } else {
        W32P_dialog_choose(d, c, row);
      }
      break;
    }
    default:
      break;
  }
}

void move_focus(W32_Dialog *d, bool back) {
  size_t n = d->controls.size();
  if (!n) return;
  // Starting at the last index makes the first step forward land on control 0 when nothing has the
  // focus; going back, the start at 0 makes it land on the last.
  size_t at = n - 1;
  for (size_t i = 0; i < n; i++)
    if (d->controls[i].get() == d->focus) at = i;
  if (!d->focus && back) at = 0;
  for (size_t step = 1; step <= n; step++) {
    // Adding n before subtracting keeps the unsigned index from going below zero. The last step
    // comes round to the starting control, so the search ends even when no other control takes the
    // focus.
    size_t i = back ? (at + n - step) % n : (at + step) % n;
    if (takes_focus(d->controls[i].get())) {
      set_focus(d, d->controls[i].get());
      return;
    }
  }
}

void press_default(W32_Dialog *d) {
  W32_Control *f = d->focus;
  if (f && f->enabled && is_button(f)) {
    W32P_dialog_press(d, f);
    return;
  }
  for (auto &c : d->controls)
    if (W32P_kind(c.get()) == W32_CTL_DEFBUTTON) {
      // A disabled default button ends the search: Return then does nothing and does not fall back
      // to IDOK.
      if (c->enabled) W32P_dialog_press(d, c.get());
      return;
    }
  W32_Control *ok = W32P_dialog_control(d, IDOK);
  if (ok->enabled) W32P_dialog_press(d, ok);
}

// An open combo list is stepped before the focused control. Without a current row either key
// chooses row 0; at the ends the row stays as it is, and no choice is made, so the dialog hears
// nothing.
void step_row(W32_Dialog *d, int step) {
  W32_Control *c = d->dropped ? d->dropped : d->focus;
  if (!c || !c->enabled || !is_list(c) || c->items.empty()) return;
  int row = c->cursel < 0 ? 0 : c->cursel + step;
  int last = int(c->items.size()) - 1;
  if (row < 0) row = 0;
  if (row > last) row = last;
  if (row != c->cursel) W32P_dialog_choose(d, c, row);
}

// The letter a control's text marks with "&" ("&Join"), upper case; 0 for
// none.
char mnemonic(const W32_Control *c) {
  const std::string &t = c->text;
  for (size_t i = 0; i + 1 < t.size(); i++) {
    if (t[i] != '&') continue;
    if (t[i + 1] != '&') return char(std::toupper(static_cast<unsigned char>(t[i + 1])));
    // Skips the second half of "&&", which would otherwise be read as a mark of its own: "Save &&
    // &Quit" gives Q.
    i++;
  }
  return 0;
}

// A marked letter presses its button or toggles its box: with Alt held, or
// anywhere the key types nothing.
bool press_mnemonic(W32_Dialog *d, UINT vk) {
  bool alt = (GetKeyState(VK_MENU) & 0x8000) != 0;
  if (!alt && d->focus && W32P_kind(d->focus) == W32_CTL_EDIT) return false;
  // Virtual key codes of letters and digits equal their upper case ASCII codes, which is what lets
  // vk be compared with the letter from mnemonic.
  if (!((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9'))) return false;
  for (auto &c : d->controls) {
    if (!c->enabled || mnemonic(c.get()) != char(vk)) continue;
    if (is_button(c.get())) {
      set_focus(d, c.get());
      W32P_dialog_press(d, c.get());
      return true;
    }
    if (W32P_kind(c.get()) == W32_CTL_CHECKBOX) {
      set_focus(d, c.get());
      W32P_dialog_set_check(d, c.get(), c->check ? 0 : 1);
      return true;
    }
  }
  return false;
}

void key(W32_Dialog *d, UINT vk) {
  W32_Control *f = d->focus;
  if (press_mnemonic(d, vk)) return;
  switch (vk) {
    case VK_TAB:
      close_drop(d);
      move_focus(d, (GetKeyState(VK_SHIFT) & 0x8000) != 0);
      break;
    case VK_ESCAPE:
      if (d->dropped) close_drop(d);
      else W32P_dialog_press(d, W32P_dialog_control(d, IDCANCEL));
      break;
    case VK_RETURN:
      // Rows stepped through with the arrow keys were already chosen in step_row, so closing the
      // list keeps the choice, and this Return presses no button.
      if (d->dropped) close_drop(d);
      else press_default(d);
      break;
    case VK_SPACE:
      // In an edit Space does nothing here; its character arrives as WM_CHAR and goes to typed.
      if (!f || !f->enabled) break;
      if (is_button(f)) W32P_dialog_press(d, f);
      else if (W32P_kind(f) == W32_CTL_CHECKBOX) W32P_dialog_set_check(d, f, f->check ? 0 : 1);
      break;
    case VK_UP:
      step_row(d, -1);
      break;
    case VK_DOWN:
      step_row(d, 1);
      break;
    default:
      break;
  }
}

void typed(W32_Dialog *d, unsigned char ch) {
  W32_Control *f = d->focus;
  if (!f || !f->enabled || W32P_kind(f) != W32_CTL_EDIT) return;
  if (GetKeyState(VK_MENU) & 0x8000) return;  // Alt and a letter is a control's key
  if (ch == '\b') {
    if (!f->text.empty()) W32P_dialog_set_text(d, f, f->text.substr(0, f->text.size() - 1));
  } else if (ch >= 32 && ch != 127) {
    // A limit of 0 means none. With a limit of 5, a sixth character is dropped, while Backspace
    // above still works.
    if (f->limit > 0 && f->text.size() >= size_t(f->limit)) return;
    W32P_dialog_set_text(d, f, f->text + char(ch));
  }
}

}  // namespace

void W32P_dialog_screen(int *width, int *height) {
  if (W32P_display_size(width, height)) return;
  *width = 640;
  *height = 480;
}

// Both painting and mouse input start from this point, so a click lands on what is seen there. A
// 400 pixel wide dialog in a 640 pixel window starts at 120; one larger than the window is held at
// 0 and runs off the right or bottom.
POINT W32P_dialog_origin(const W32_Dialog *d) {
  int w, h;
  W32P_dialog_screen(&w, &h);
  POINT p{(w - d->width) / 2, (h - d->height) / 2};
  if (p.x < 0) p.x = 0;
  if (p.y < 0) p.y = 0;
  return p;
}

int W32P_dialog_row_height() {
  int cell = W32_face()->cell_h;
  return cell > 15 ? cell : 15;
}

// Counts whole rows between the 2 pixel margins at top and bottom: a list 100 pixels high with
// rows of 15 shows 96 / 15 = 6.
int W32P_dialog_rows_shown(const W32_Control *c) {
  int rows = (int(c->rect.bottom - c->rect.top) - 4) / W32P_dialog_row_height();
  return rows < 1 ? 1 : rows;
}

RECT W32P_dialog_drop_rect(const W32_Control *c) {
  int n = int(c->items.size());
  // An empty list still opens one row high. With 20 items and rows of 15 the height is 12 * 15 + 4
  // = 184.
  int rows = n < 1 ? 1 : n < kDropRowsMax ? n : kDropRowsMax;
  return RECT{c->rect.left, c->rect.bottom, c->rect.right, c->rect.bottom + rows * W32P_dialog_row_height() + 4};
}

int W32P_dialog_drop_first(const W32_Control *c) { return drop_first(c); }

void W32P_dialog_focus_first(W32_Dialog *d) {
  for (auto &c : d->controls)
    if (takes_focus(c.get())) {
      set_focus(d, c.get());
      return;
    }
}

BOOL W32P_dialog_input(W32_Dialog *d, const MSG &m) {
  if (d->ended) return FALSE;
  switch (m.message) {
    case WM_LBUTTONDOWN: {
      POINT o = W32P_dialog_origin(d);
      // Each half is read as a signed 16-bit value, so a point left of or above the client area
      // stays negative (0xFFFF is -1) and hits nothing.
      int x = int(int16_t(m.lParam & 0xFFFF)), y = int(int16_t((m.lParam >> 16) & 0xFFFF));
      click(d, x - int(o.x), y - int(o.y));
      return TRUE;
    }
    case WM_KEYDOWN:
      key(d, UINT(m.wParam));
      return TRUE;
    case WM_CHAR:
      typed(d, static_cast<unsigned char>(m.wParam));
      return TRUE;
    default:
      return m.message >= WM_KEYDOWN && m.message <= WM_MBUTTONUP ? TRUE : FALSE;
  }
}
