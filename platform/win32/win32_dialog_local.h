// Internals of the modal dialogs shared by the model, its mouse and key
// handling and its painting.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "win32_dialog.h"

struct W32_Item {
  std::string text;
  LPARAM data = 0;
  bool selected = false;
};

struct W32_Control {
  int id = 0;
  int kind = 0;  // W32_CTL_* with its flags; 0: not placed by a template
  RECT rect{};   // in dialog pixels
  std::string text;
  std::vector<W32_Item> items;
  int cursel = -1;
  int top = 0;  // the first row a list shows
  UINT check = 0;
  bool enabled = true;
  int limit = 0;
};

struct W32_Timer {
  uintptr_t id;
  uint32_t period_ms;
  double due;
};

struct W32_Dialog {
  int resource;
  DLGPROC proc;
  std::vector<std::unique_ptr<W32_Control>> controls;
  std::vector<W32_Timer> timers;
  bool ended = false;
  INT_PTR result = 0;
  double opened;
  std::string caption;
  int width = 0, height = 0;  // 0: no template
  W32_Control *focus = nullptr;
  W32_Control *dropped = nullptr;  // the combo box whose list is open
};

// The open dialogs, the first opened first.
const std::vector<W32_Dialog *> &W32P_dialogs();
// Raised by every change a painting would show.
extern uint64_t W32P_dialog_changes;

inline int W32P_kind(const W32_Control *c) { return c->kind & W32_CTL_KIND_MASK; }

// A dialog's control by id (made when the dialog has none yet), and a
// WM_COMMAND from it to the dialog.
W32_Control *W32P_dialog_control(W32_Dialog *d, int id);
void W32P_dialog_control_command(W32_Dialog *d, W32_Control *c, UINT code);

// The actions the dialog script and the mouse and keys share.
void W32P_dialog_press(W32_Dialog *d, W32_Control *c);
void W32P_dialog_set_check(W32_Dialog *d, W32_Control *c, UINT check);
void W32P_dialog_choose(W32_Dialog *d, W32_Control *c, int index);
void W32P_dialog_set_text(W32_Dialog *d, W32_Control *c, const std::string &text);
// Scrolls a list so that its current row shows.
void W32P_dialog_show_cursel(W32_Control *c);

// The size of the window the dialogs are placed in, and a dialog's top
// left corner in it.
void W32P_dialog_screen(int *width, int *height);
POINT W32P_dialog_origin(const W32_Dialog *d);
// Rows of lists: their height, and the rows a list's rectangle shows.
int W32P_dialog_row_height();
int W32P_dialog_rows_shown(const W32_Control *c);
// The rows an open combo list shows, and its rectangle (dialog pixels).
RECT W32P_dialog_drop_rect(const W32_Control *c);
int W32P_dialog_drop_first(const W32_Control *c);
// The focus on the first control that takes it.
void W32P_dialog_focus_first(W32_Dialog *d);

// A mouse or key message for the topmost dialog: TRUE when it was one.
BOOL W32P_dialog_input(W32_Dialog *d, const MSG &m);

// With a display: paints when something changed and shows the picture.
void W32P_dialog_present();
// The display's window: its size when one shows the game, and a picture
// of 32-bit pixels shown in it.
bool W32P_display_size(int *width, int *height);
void W32P_display_show(const uint32_t *pixels, int width, int height);
