// The file list dialog of the track recorder and VCR screens: the files of
// a folder that match an extension, sorted, in a scrolling list of 21
// rows; a click picks a row, a second click or the first button confirms.

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <initializer_list>

#include "fe_2d.h"
#include "fe_menu_draw.h"
#include "fe_menu_public.h"
#include "fe_public.h"
#include "g_lfb.h"
#include "game_start_public.h"
#include "svc_public.h"
#include "win32_find.h"

namespace {

// 21 rows of 0.052 take 1.092 of the list's height of 1.1.
constexpr float ROW_H = 0.052f;

struct Rect {
  float x0, y0, x1, y1;
};
// The layout in menu units, y growing upwards. Drawing and hit tests share these rectangles, so
// moving one moves both.
const Rect kFrame = {-0.3f, -0.7f, 0.5f, 0.7f};
const Rect kTitle = {-0.295f, 0.62f, 0.495f, 0.69f};
const Rect kList = {-0.22f, -0.5f, 0.45f, 0.6f};
const Rect kEdit = {-0.2f, -0.59f, 0.4f, -0.53f};
const Rect kClose = {0.455f, 0.635f, 0.485f, 0.675f};
const Rect kButton1 = {-0.15f, -0.67f, 0.05f, -0.61f};
const Rect kButton2 = {0.15f, -0.67f, 0.35f, -0.61f};
const Rect kUp = {-0.252f, 0.55f, -0.22f, 0.6f};
const Rect kDown = {-0.252f, -0.5f, -0.22f, -0.45f};
const Rect kTrack = {-0.252f, -0.449f, -0.22f, 0.55f};

// State of the one dialog. names is a block of fixed-size slots, of which the first count are
// filled; first is the top visible row and highlight the picked one, or -1. drag_first is the y of
// the thumb's top when the drag began, not a row.
struct FileDialog {
  char title[64], folder[FILE_DIALOG_NAME], extension[16];
  char (*names)[FILE_DIALOG_NAME];
  int count;
  int first;
  int highlight;
  int shows_typed;  // the edit line shows the typed text (else the picked row)
  char edit[FILE_DIALOG_NAME];
  int open;
  int dragging;
  float drag_y, drag_first;
  int previous_click;
  FileDialogDone done;
};

FileDialog fd;

bool in(const Rect &r) { return PointerInRect(r.x0, r.y0, r.x1, r.y1) != 0; }

// Compares whole slots for qsort; the names are already lower-cased, so byte order ignores case.
int compare(const void *a, const void *b) {
  return std::strcmp(static_cast<const char *>(a), static_cast<const char *>(b));
}

// The order of the tests matters: 30 files allow first up to 9, but 5 files give -16, which the
// second test brings back to 0.
void clamp_first() {
  if (fd.first > fd.count - FILE_DIALOG_ROWS) fd.first = fd.count - FILE_DIALOG_ROWS;
  if (fd.first < 0) fd.first = 0;
}

void fill_rect(const Rect &r, float red, float green, float blue) {
  MenuFillRect(r.x0, r.y0, r.x1, r.y1, red, green, blue, 1.0f);
}

void print(float x, float y, const char *text, int r, int g, int b) {
  QueueDisplay2DPrint(float(r), float(g), float(b));
  QueueDisplay2DPrintText(MenuPrintX(x), MenuPrintY(y), text);
}

// The typed text, lower-cased, with the extension unless it is "*".
void typed_line(char *out, size_t size) {
  const char *typed = TextEntryActive() ? GetTextEntry() : "";
  char lower[FILE_DIALOG_NAME];
  std::snprintf(lower, sizeof lower, "%s", typed ? typed : "");
  for (char *c = lower; *c; c++) *c = char(std::tolower(static_cast<unsigned char>(*c)));
  if (std::strcmp(fd.extension, "*") == 0) std::snprintf(out, size, "%s", lower);
  else std::snprintf(out, size, "%s.%s", lower, fd.extension);
}

// Ends text entry but keeps the names and the count, so the query functions still answer after
// closing. Callers pass the chosen name to done before this.
int close_dialog(int result) {
  fd.open = 0;
  EndTextEntry();
  return result;
}

}  // namespace

// Test hook: a name set here answers the next dialogs at once.
namespace {
std::string fd_test_answer;
// A separate flag, so that an empty name still counts as an answer; null turns the hook off.
bool fd_test_answers;
}  // namespace

void FE_test_file_dialog_answer(const char *name) {
  fd_test_answers = name != nullptr;
  fd_test_answer = name ? name : "";
}

int OpenTrackFileDialog(const char *title, const char *folder, const char *extension,
                        FileDialogDone done) {
  // The answer is delivered without opening anything, so the dialog's state stays untouched.
  if (fd_test_answers) {
    if (done) done(fd_test_answer.c_str());
    return 1;
  }
  // The name block is allocated once and carried across the reset, so later openings reuse it.
  char (*names)[FILE_DIALOG_NAME] = fd.names;
  fd = FileDialog{};
  fd.names = names;
  if (!fd.names) {
    fd.names = static_cast<char (*)[FILE_DIALOG_NAME]>(std::calloc(FILE_DIALOG_MAX, FILE_DIALOG_NAME));
    if (!fd.names) return 0;
  }
  std::snprintf(fd.title, sizeof fd.title, "%s", title ? title : "");
  std::snprintf(fd.folder, sizeof fd.folder, "%s", folder ? folder : ".");
  std::snprintf(fd.extension, sizeof fd.extension, "%s", extension ? extension : "*");
  fd.done = done;
  fd.highlight = -1;
  fd.shows_typed = 1;
  char pattern[FILE_DIALOG_NAME + 32];
  // A folder "tracks" with extension "abc" searches for tracks\*.abc; a null folder means the
  // current one and a null extension every file.
  std::snprintf(pattern, sizeof pattern, "%s\\*.%s", fd.folder, fd.extension);
  WIN32_FIND_DATAA data;
  HANDLE search = FindFirstFileA(pattern, &data);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      // A name that does not fit its slot is left out.
      if (std::strlen(data.cFileName) >= size_t(FILE_DIALOG_NAME)) continue;
      char *slot = fd.names[fd.count];
      std::memcpy(slot, data.cFileName, std::strlen(data.cFileName) + 1);
      for (char *c = slot; *c; c++) *c = char(std::tolower(static_cast<unsigned char>(*c)));
      fd.count++;
    } while (fd.count < FILE_DIALOG_MAX && FindNextFileA(search, &data));
    FindClose(search);
  }
  std::qsort(fd.names, size_t(fd.count), FILE_DIALOG_NAME, compare);
  // The edit line starts out showing typed text, so text entry runs from the opening until
  // close_dialog.
  BeginTextEntry(1, FILE_DIALOG_NAME - 8);
  fd.open = 1;
  return 1;
}

// Only draws, back to front; TrackFileDialogKeys handles the mouse and must use the same thumb
// geometry.
int DrawTrackFileDialog() {
  if (!fd.open) return 0;
  fill_rect(kFrame, 0.5f, 0.5f, 0.5f);
  fill_rect(kTitle, 0.0f, 0.0f, 0.3f);
  fill_rect(kList, 0.52f, 0.62f, 0.8f);
  fill_rect(kEdit, 0.52f, 0.62f, 0.8f);
  fill_rect(kClose, 0.5f, 0.5f, 0.5f);
  for (const Rect &r : {kButton1, kButton2, kUp, kDown, kTrack}) fill_rect(r, 0.45f, 0.45f, 0.45f);
  MenuLine(kClose.x0 + 0.01f, kClose.y0 + 0.01f, kClose.x1 - 0.01f, kClose.y1 - 0.01f, 0, 0, 0, 1);
  MenuLine(kClose.x0 + 0.01f, kClose.y1 - 0.01f, kClose.x1 - 0.01f, kClose.y0 + 0.01f, 0, 0, 0, 1);
  const float up[6] = {kUp.x0 + 0.005f, kUp.y0 + 0.005f, kUp.x1 - 0.005f, kUp.y0 + 0.005f,
                       (kUp.x0 + kUp.x1) / 2, kUp.y1 - 0.005f};
  const float down[6] = {kDown.x0 + 0.005f, kDown.y1 - 0.005f, kDown.x1 - 0.005f, kDown.y1 - 0.005f,
                         (kDown.x0 + kDown.x1) / 2, kDown.y0 + 0.01f};
  MenuTriangle(up, 0, 0, 0, 1);
  MenuTriangle(down, 0, 0, 0, 1);
  char line[FILE_DIALOG_NAME + 80];
  std::snprintf(line, sizeof line, "%s *.%s", fd.title, fd.extension);
  QueueDisplay2DPrint(255, 255, 255);
  QueueDisplay2DPrintText(229.0f, 401.76f, line);
  QueueDisplay2DPrint(0, 0, 0);
  QueueDisplay2DPrintText(289.6f, 90.0f, fd.title);
  const char *cancel = TextByIndex(121);
  QueueDisplay2DPrintText(383.36f, 90.0f, cancel ? cancel : "CANCEL");
  for (int k = 0; k < FILE_DIALOG_ROWS && fd.first + k < fd.count; k++) {
    int entry = fd.first + k;
    float y = kList.y1 - 0.016f - ROW_H * k;
    if (entry == fd.highlight) {
      MenuFillRect(kList.x0 + 0.01f, kList.y1 - 0.01f - ROW_H * (k + 1), kList.x1 - 0.01f,
                   kList.y1 - 0.01f - ROW_H * k, 0.0f, 0.0f, 0.3f, 1.0f);
      print(kList.x0 + 0.05f, y, fd.names[entry], 255, 255, 255);
    } else {
      print(kList.x0 + 0.05f, y, fd.names[entry], 0, 0, 0);
    }
  }
  const char *edit = FileDialogEditLine();
  print(kEdit.x0 + 0.02f, kEdit.y1 - 0.01f, edit, 0, 0, 0);
  // The caret is on for a quarter second and off for the next. It follows the typed part alone, so
  // it stands before the extension that the edit line appends.
  if (fd.shows_typed && (int(GameClock * 4.0f) & 1)) {
    const char *typed = TextEntryActive() ? GetTextEntry() : "";
    float x = kEdit.x0 + 0.017f + float(TextWidth(typed ? typed : "")) / 320.0f;
    MenuLine(x, kEdit.y0 + 0.004f, x, kEdit.y1 - 0.004f, 0, 0, 0, 1);
  }
  // The thumb follows the first visible row.
  int n = fd.count > 1 ? fd.count : 1;
  float h = kTrack.y1 - kTrack.y0 - 0.01f;
  // The thumb's share of the track is the visible share of the list. With 42 files h is 0.989 and
  // len 0.4945; at first = 21 the top is 0.0505 and the thumb just reaches the track's bottom. A
  // list that fits fills the track.
  float len = h * FILE_DIALOG_ROWS / n;
  if (len > h) len = h;
  float top = kTrack.y1 - 0.005f - fd.first * h / n;
  MenuFillRect(kTrack.x0 + 0.005f, top - len, kTrack.x1 - 0.005f, top, 0, 0, 0, 1);
  return 0;
}

// Gives 0 while the dialog goes on, 1 once a name was passed to done, and 2 when it was cancelled
// or is not open. click is the button's state in this frame, not an event.
int TrackFileDialogKeys(int click, int) {
  if (!fd.open) return 2;
  int n = fd.count > 1 ? fd.count : 1;
  float h = kTrack.y1 - kTrack.y0 - 0.01f;
  float len = h * FILE_DIALOG_ROWS / n;
  if (len > h) len = h;
  float top = kTrack.y1 - 0.005f - fd.first * h / n;
  Rect thumb = {kTrack.x0, top - len, kTrack.x1, top};
  // A drag is handled before any hit test, so the pointer may leave the track without losing the
  // thumb.
  if (fd.dragging) {
    if (!(MouseButtons & 1)) {
      fd.dragging = 0;
    } else {
      float thumb_top = fd.drag_first + (PointerY - fd.drag_y);
      if (thumb_top > kTrack.y1 - 0.005f) thumb_top = kTrack.y1 - 0.005f;
      // The inverse of the thumb's position: with 42 files, a top 0.25 below its highest place
      // gives 0.25 * 42 / 0.989 = 10.6, so row 10.
      fd.first = int((kTrack.y1 - 0.005f - thumb_top) * fd.count / h);
      clamp_first();
    }
    return 0;
  }
  int result = 0;
  // True only in the first frame of a press, so a held button does not scroll or confirm again and
  // again.
  bool fresh = click && !fd.previous_click;
  fd.previous_click = click;
  if (!click) return 0;
  // Tested before the track, which contains the thumb; otherwise pressing the thumb would page
  // instead of drag.
  if (in(thumb)) {
    fd.dragging = 1;
    fd.drag_y = PointerY;
    fd.drag_first = top;
  } else if (in(kUp) || in(kTrack) || in(kDown)) {
    if (fresh) {
      if (in(kUp)) fd.first -= 1;
      else if (in(kDown)) fd.first += 1;
      else if (PointerY > top) fd.first -= FILE_DIALOG_ROWS;
      else fd.first += FILE_DIALOG_ROWS;
      clamp_first();
    }
  } else if (in(kList)) {
    // The row under the pointer, counted down from the list's top; below
    // the last entry nothing is picked.
    int row = fd.first + int((kList.y1 - PointerY) / ROW_H);
    if (row >= 0 && row < fd.count && row < fd.first + FILE_DIALOG_ROWS) {
      // Confirming takes a new press on the row already picked while the edit line shows it; there
      // is no time limit between the clicks. Holding the button and moving only changes the pick.
      if (fresh && row == fd.highlight && !fd.shows_typed) {
        if (fd.done) fd.done(fd.edit);
        return close_dialog(1);
      }
      fd.highlight = row;
      fd.shows_typed = 0;
      std::snprintf(fd.edit, sizeof fd.edit, "%s", fd.names[row]);
    }
  } else if (in(kEdit)) {
    // Back to typed text. The highlight stays, but a click on that row now picks it again instead
    // of confirming.
    fd.shows_typed = 1;
    EndTextEntry();
    BeginTextEntry(1, FILE_DIALOG_NAME - 8);
  } else if (in(kButton1) && fresh) {
    // done runs first because the typed name is read from the text entry that close_dialog ends.
    if (fd.done) fd.done(FileDialogEditLine());
    return close_dialog(1);
  } else if (in(kButton2) && fresh) {
    return close_dialog(2);
  }
  return result;
}

int FileDialogCount() { return fd.count; }
const char *FileDialogEntry(int index) {
  return index >= 0 && index < fd.count ? fd.names[index] : nullptr;
}
int FileDialogFirst() { return fd.first; }
int FileDialogHighlight() { return fd.highlight; }
// The name that the first button would confirm. The pointer leads to the dialog's own storage or
// to a static buffer rewritten by the next call, so a caller that keeps the name must copy it.
const char *FileDialogEditLine() {
  if (!fd.shows_typed) return fd.edit;
  static char line[FILE_DIALOG_NAME + 20];
  typed_line(line, sizeof line);
  return line;
}
