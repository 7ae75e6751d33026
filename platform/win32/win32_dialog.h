// Modal dialogs, message boxes, the user and computer names and a thread
// start, as the game's network set-up uses them.
//
// A dialog is a resource number and the controls its procedure fills
// (edits, buttons, check boxes, list and combo boxes with item data). It
// runs modally: WM_INITDIALOG, then its timers on the clock service and
// the player's actions, until EndDialog. Headless, the actions come from
// the dialog script named by KROVANE_DIALOG_SCRIPT, one per line ("#"
// starts a comment):
//   DIALOG MS click ID            a button (WM_COMMAND BN_CLICKED)
//   DIALOG MS check ID 0|1        a check box set, then clicked
//   DIALOG MS select ID INDEX     a list or combo item chosen (..._SELCHANGE)
//   DIALOG MS pick ID DATA        the item whose data is DATA chosen
//   DIALOG MS text ID WORDS...    an edit's text (EN_CHANGE)
//   DIALOG MS wait ID [WORDS...]  the dialog's later lines wait until the
//                                 control shows WORDS (a row of a list or
//                                 combo box, or its text, holds them), or
//                                 without WORDS until it is enabled
//   box ANSWER                    the next message box's answer (IDOK 1 ...)
// (A message box without a line waiting for it shows on a display as a
// dialog of its text and buttons, and waits for the player.)
// DIALOG is the dialog's resource number and MS the milliseconds of the
// clock service since that dialog opened; each opening takes its dialog's
// lines in file order. A click on a disabled control waits until it is
// enabled (at most 60 s); a wait has no limit: it waits for another
// process's doing, which a loaded machine may bring late, and whatever runs
// the script bounds the run. A dialog with no line left for it headless is
// cancelled (IDCANCEL) once its last line has run and 2 s have passed
// without a timer keeping it; a message box without a line answers its
// first button. Every box's caption and text go to standard error.
//
// The program's dialog templates (W32_dialog_resource_add) place each
// control in the dialog with its kind. While a dialog runs, its loop also
// reads the thread's message queue: mouse and key messages go to the
// topmost dialog, which handles them as the controls of a dialog would:
//   left button   on an edit: focus; on a button: focus and press; on a
//                 check box: focus, toggle and press; on a list: focus and
//                 choose the row (Control toggles a row of a list with
//                 extended selection); on a combo box: open or close its
//                 list, whose rows choose
//   Tab           the next control that takes the focus (Shift: previous)
//   characters    typed into the focused edit (within its limit), Backspace
//                 takes the last one off
//   Up, Down      the previous or next row of the focused list or combo box
//   Space         presses the focused button or toggles the focused box
//   Return        presses the focused button, else the default button
//   Escape        closes an open combo list, else IDCANCEL
//   a letter      marked with "&" in a button's or box's text presses or
//                 toggles it, with Alt held or where the focus is no edit
// Mouse and keys go through the same actions as the script's lines; other
// messages are dispatched, and WM_QUIT cancels the dialog and stays queued.
// The dialogs are placed in the middle of the game window (640 x 480 when
// no display shows it).
//
// With a display (an SDL window the game's frames are shown in), the open
// dialogs are painted into the window: first the game window's background
// (WM_ERASEBKGND to the procedure of the window input goes to, with the
// picture's device context; a plain colour when it returns 0), then each
// dialog, whose procedure may paint its background on WM_ERASEBKGND (a
// device context of the dialog's size; GetClientRect gives it) in place of
// a plain panel. Redrawn when a control changed and shown each time the
// loop runs; each new
// picture is a frame shown (PLAT_frame_shown) and goes to the frame dump
// (KROVANE_FRAME_DUMP) as dialog_frameNNNNNN.png. Owner-drawn controls get
// WM_DRAWITEM with a 32-bit DIB section's device context. A dialog is not
// cancelled for idleness while a display shows it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "win32.h"

typedef intptr_t INT_PTR;
typedef INT_PTR (*DLGPROC)(HWND, UINT, WPARAM, LPARAM);
typedef void (*TIMERPROC)(HWND, UINT, uintptr_t, DWORD);

constexpr UINT WM_DRAWITEM = 0x002B;
constexpr UINT WM_INITDIALOG = 0x0110;
constexpr UINT WM_COMMAND = 0x0111;
constexpr UINT WM_TIMER = 0x0113;

constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

constexpr UINT BN_CLICKED = 0;
constexpr UINT EN_CHANGE = 0x0300;
constexpr UINT LBN_SELCHANGE = 1;
constexpr UINT CBN_SELCHANGE = 1;

// List box and combo box messages.
constexpr UINT LB_ADDSTRING = 0x0180;
constexpr UINT LB_RESETCONTENT = 0x0184;
constexpr UINT LB_SETSEL = 0x0185;
constexpr UINT LB_SETCURSEL = 0x0186;
constexpr UINT LB_GETSEL = 0x0187;
constexpr UINT LB_GETCURSEL = 0x0188;
constexpr UINT LB_GETTEXT = 0x0189;
constexpr UINT LB_GETCOUNT = 0x018B;
constexpr UINT LB_GETITEMDATA = 0x0199;
constexpr UINT LB_SETITEMDATA = 0x019A;
constexpr UINT CB_ADDSTRING = 0x0143;
constexpr UINT CB_GETCOUNT = 0x0146;
constexpr UINT CB_GETCURSEL = 0x0147;
constexpr UINT CB_RESETCONTENT = 0x014B;
constexpr UINT CB_SETCURSEL = 0x014E;
constexpr UINT CB_GETITEMDATA = 0x0150;
constexpr UINT CB_SETITEMDATA = 0x0151;
constexpr UINT BM_GETCHECK = 0x00F0;
constexpr UINT BM_SETCHECK = 0x00F1;
constexpr UINT EM_LIMITTEXT = 0x00C5;
constexpr LRESULT LB_ERR = -1;
constexpr LRESULT CB_ERR = -1;

// Message box types.
constexpr UINT MB_OK = 0x0;
constexpr UINT MB_OKCANCEL = 0x1;
constexpr UINT MB_YESNO = 0x4;
constexpr UINT MB_ICONERROR = 0x10;
constexpr UINT MB_ICONQUESTION = 0x20;
constexpr UINT MB_DEFBUTTON2 = 0x100;  // the second button is the default

// Owner drawing.
constexpr UINT ODT_LISTBOX = 2;
constexpr UINT ODT_BUTTON = 4;
constexpr UINT ODA_DRAWENTIRE = 1;
constexpr UINT ODS_SELECTED = 0x0001;
constexpr UINT ODS_DISABLED = 0x0004;
constexpr UINT ODS_FOCUS = 0x0010;

struct DRAWITEMSTRUCT {
  UINT CtlType;
  UINT CtlID;
  UINT itemID;  // the row of a list; 0 for a button
  UINT itemAction;
  UINT itemState;
  HWND hwndItem;
  HDC hDC;
  RECT rcItem;
  uintptr_t itemData;
};

// System colours (GetSysColor) the dialogs are painted with.
constexpr int COLOR_WINDOW = 5;
constexpr int COLOR_WINDOWTEXT = 8;
constexpr int COLOR_HIGHLIGHT = 13;
constexpr int COLOR_HIGHLIGHTTEXT = 14;
constexpr int COLOR_BTNFACE = 15;
constexpr int COLOR_GRAYTEXT = 17;
DWORD GetSysColor(int index);

// Dialog templates: the program's dialog resources. A control's kind, with
// W32_CTL_OWNERDRAW (lists and buttons: the dialog draws the rows or the
// face on WM_DRAWITEM) and W32_CTL_EXTENDEDSEL (lists: several rows may be
// selected) added; its rectangle in dialog pixels; its first text (null:
// none). Statics taller than a line wrap their text. Id -1 is a label
// nothing refers to.
enum {
  W32_CTL_STATIC = 1,
  W32_CTL_EDIT,
  W32_CTL_BUTTON,
  W32_CTL_DEFBUTTON,  // the button Return presses
  W32_CTL_CHECKBOX,
  W32_CTL_LISTBOX,
  W32_CTL_COMBOBOX,
  W32_CTL_KIND_MASK = 0xFF,
  W32_CTL_OWNERDRAW = 0x100,
  W32_CTL_EXTENDEDSEL = 0x200,
};

struct W32_DialogItem {
  int id;
  int kind;
  int x, y, width, height;
  const char *text;
};

struct W32_DialogTemplate {
  const char *caption;
  int width, height;
  const W32_DialogItem *items;
  int count;
};

// Adds (or replaces) the template of a resource number; the texts are
// copied. -1 for a template without items or with a size outside 1..4096.
int W32_dialog_resource_add(int resource, const W32_DialogTemplate *tmpl);

inline const char *MAKEINTRESOURCEA(int id) { return reinterpret_cast<const char *>(uintptr_t(id)); }

// The program's other resources (bitmaps), by type and number: added by
// the program (the data copied; a second add replaces), found, loaded and
// locked as the platform's resources are.
typedef void *HRSRC;
typedef void *HGLOBAL;
constexpr int RT_BITMAP_ID = 2;
int W32_resource_add(int type, int id, const void *data, size_t size);
HRSRC FindResourceA(HINSTANCE instance, const char *name, const char *type);
HGLOBAL LoadResource(HINSTANCE instance, HRSRC resource);
void *LockResource(HGLOBAL data);
DWORD SizeofResource(HINSTANCE instance, HRSRC resource);
inline WPARAM MAKEWPARAM(UINT lo, UINT hi) { return WPARAM((lo & 0xFFFF) | ((hi & 0xFFFF) << 16)); }
inline UINT LOWORD(WPARAM w) { return UINT(w & 0xFFFF); }
inline UINT HIWORD(WPARAM w) { return UINT((w >> 16) & 0xFFFF); }

// The resource number is the template's MAKEINTRESOURCEA value. Returns
// EndDialog's result, or -1 when the dialog cannot run.
INT_PTR DialogBoxParamA(HINSTANCE instance, const char *resource, HWND parent, DLGPROC proc,
                        LPARAM param);
BOOL EndDialog(HWND dialog, INT_PTR result);
HWND GetDlgItem(HWND dialog, int id);
int GetDlgCtrlID(HWND control);
LRESULT SendDlgItemMessageA(HWND dialog, int id, UINT message, WPARAM wparam, LPARAM lparam);
BOOL SetDlgItemTextA(HWND dialog, int id, const char *text);
UINT GetDlgItemTextA(HWND dialog, int id, char *out, int size);
BOOL CheckDlgButton(HWND dialog, int id, UINT check);
UINT IsDlgButtonChecked(HWND dialog, int id);
// Controls (from GetDlgItem) and dialogs.
BOOL EnableWindow(HWND window, BOOL enable);
BOOL IsWindowEnabled(HWND window);
uintptr_t SetTimer(HWND window, uintptr_t id, UINT ms, TIMERPROC proc);
BOOL KillTimer(HWND window, uintptr_t id);

int MessageBoxA(HWND owner, const char *text, const char *caption, UINT type);
void MessageBeep(UINT type);

// The login name and the machine's name: FALSE (and *size the room
// needed with its NUL) when they do not fit.
BOOL GetUserNameA(char *out, DWORD *size);
BOOL GetComputerNameA(char *out, DWORD *size);

// Test hooks: a script from memory in place of KROVANE_DIALOG_SCRIPT
// (null forgets it and reads the variable again), the message boxes shown
// ("CAPTION|TEXT|ANSWER"), and the user and computer names to answer.
int W32_dialog_script_load_text(const char *text);
void W32_dialog_reset();
int W32_message_box_count();
const char *W32_message_box_log(int index);
// The window a logged box was given as its owner (null: none).
HWND W32_message_box_owner(int index);
void W32_test_set_names(const char *user, const char *computer);
// The dialog opened last of those open (null: none); where a control of an
// open dialog lies in the game window's client area (FALSE for a control
// the template does not place); which control has the focus (0: none); and
// the open dialogs painted into a 32-bit (0x00RRGGBB) picture of width x
// height as a display would show them: the number painted.
HWND W32_dialog_top();
BOOL W32_dialog_control_rect(HWND dialog, int id, RECT *rect);
int W32_dialog_focus(HWND dialog);
int W32_dialog_render(uint32_t *pixels, int width, int height);
