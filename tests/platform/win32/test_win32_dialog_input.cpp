// The mouse and keys in a dialog placed by a template, without a display:
// synthetic messages in the queue reach the dialog's controls (focus, Tab
// order, typing within the limit, Backspace, list rows, the combo's list,
// check boxes, the default button, marked letters, Escape, a quit), and
// the dialogs' painting with owner-drawn rows. The GDI's 32-bit DIB
// sections and brushes that paint them.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "dialog_test_controls.h"
#include "plat_public.h"
#include "win32_dialog.h"
#include "win32_gdi.h"
#include "win32_input.h"

namespace {

constexpr int kResource = 600;
constexpr int kRow = 15;  // list rows, in pixels

const W32_DialogItem kItems[] = {
    {-1, W32_CTL_STATIC, 10, 40, 80, 20, "Name :"},
    {20, W32_CTL_EDIT, 100, 40, 100, 22, nullptr},
    {30, W32_CTL_CHECKBOX, 10, 70, 120, 20, "&Box"},
    {40, W32_CTL_LISTBOX | W32_CTL_EXTENDEDSEL | W32_CTL_OWNERDRAW, 10, 100, 150, 4 * kRow + 4, nullptr},
    {10, W32_CTL_COMBOBOX, 170, 100, 120, 22, nullptr},
    {50, W32_CTL_BUTTON, 10, 180, 80, 26, "Off"},
    {IDOK, W32_CTL_DEFBUTTON, 100, 180, 80, 26, "OK"},
    {IDCANCEL, W32_CTL_BUTTON, 190, 180, 80, 26, "&Cancel"},
};

struct Seen {
  std::vector<std::string> events;
  std::vector<int> focus;  // at each probe
  std::vector<UINT> drawn;  // rows drawn by the dialog
  std::function<void(HWND)> probe;  // runs at each probe
};
Seen seen;
HWND open_dialog;
std::function<void(HWND)> on_open;

INT_PTR input_proc(HWND dlg, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_INITDIALOG) {
    open_dialog = dlg;
    for (const char *s : {"a", "b", "c", "d", "e", "f"}) {
      LRESULT at = SendDlgItemMessageA(dlg, 40, LB_ADDSTRING, 0, LPARAM(reinterpret_cast<intptr_t>(s)));
      SendDlgItemMessageA(dlg, 40, LB_SETITEMDATA, WPARAM(at), 100 + at);
    }
    dialog_test::FillControls(dlg);
    EnableWindow(GetDlgItem(dlg, 50), FALSE);
    if (on_open) on_open(dlg);
    return TRUE;
  }
  if (message == WM_DRAWITEM) {
    const DRAWITEMSTRUCT *dis = reinterpret_cast<const DRAWITEMSTRUCT *>(lparam);
    if (dis->CtlType != ODT_LISTBOX || dis->CtlID != 40) return FALSE;
    seen.drawn.push_back(dis->itemID);
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    FillRect(dis->hDC, &dis->rcItem, red);
    DeleteObject(static_cast<HGDIOBJ>(red));
    return TRUE;
  }
  if (message != WM_COMMAND) return FALSE;
  int id = int(LOWORD(wparam));
  std::string e = dialog_test::DescribeCommand(dlg, wparam);
  if (id == 40) {
    e += " rows";
    for (WPARAM i = 0; i < 6; i++)
      if (SendDlgItemMessageA(dlg, 40, LB_GETSEL, i, 0)) e += ' ' + std::to_string(i);
  } else if (id == IDOK) {
    EndDialog(dlg, 42);
  } else if (id == IDCANCEL) {
    EndDialog(dlg, IDCANCEL);
  }
  seen.events.push_back(e);
  return TRUE;
}

// Messages posted to the thread: a probe notes the focus.
LRESULT probe_proc(HWND, UINT message, WPARAM, LPARAM) {
  if (message == WM_USER) {
    seen.focus.push_back(W32_dialog_focus(open_dialog));
    if (seen.probe) seen.probe(open_dialog);
  }
  return 0;
}

void Probe() { PostMessageA(nullptr, WM_USER, 0, 0); }

void Key(UINT vk) {
  W32_input_post_key(nullptr, vk, true, false);
  W32_input_post_key(nullptr, vk, false, false);
}

void Type(const char *s) {
  for (; *s; s++) PostMessageA(nullptr, WM_CHAR, WPARAM(static_cast<unsigned char>(*s)), 0);
}

void ClickAt(int x, int y) {
  W32_input_post_move(nullptr, x, y);
  W32_input_post_button(nullptr, 0, true);
  W32_input_post_button(nullptr, 0, false);
}

// The middle of a control, or of a list's row.
void Click(HWND dlg, int id, int row = -1) {
  RECT r{};
  ASSERT_TRUE(W32_dialog_control_rect(dlg, id, &r)) << id;
  int y = row < 0 ? int(r.top + r.bottom) / 2 : int(r.top) + 2 + row * kRow + kRow / 2;
  ClickAt(int(r.left + r.right) / 2, y);
}

// A row of the combo box's open list, below the box.
void ClickDropRow(HWND dlg, int id, int row) {
  RECT r{};
  ASSERT_TRUE(W32_dialog_control_rect(dlg, id, &r));
  ClickAt(int(r.left + r.right) / 2, int(r.bottom) + 2 + row * kRow + kRow / 2);
}

class DialogInput : public ::testing::Test {
 protected:
  void SetUp() override {
    PLAT_clock_use_fake(0);
    W32_test_reset();
    W32_dialog_reset();
    W32_dialog_script_load_text("");
    W32_DialogTemplate t{"Test", 300, 220, kItems, int(sizeof kItems / sizeof kItems[0])};
    ASSERT_EQ(W32_dialog_resource_add(kResource, &t), 0);
    W32_test_set_window_proc(nullptr, probe_proc);
    seen = Seen{};
    on_open = nullptr;
  }
  void TearDown() override {
    W32_test_set_window_proc(nullptr, nullptr);
    W32_test_reset();
    W32_dialog_reset();
    PLAT_clock_use_real();
  }
  INT_PTR Run() { return DialogBoxParamA(nullptr, MAKEINTRESOURCEA(kResource), nullptr, input_proc, 0); }
};

TEST_F(DialogInput, TabOrderTypingBackspaceArrowsSpaceAndReturn) {
  on_open = [](HWND) {
    Probe();  // the first control that takes the focus: the edit
    Type("abcdefg");
    Key(VK_BACK);
    Key(VK_TAB);
    Probe();
    Key(VK_SPACE);  // toggles the box
    Key(VK_TAB);
    Probe();
    Key(VK_DOWN);  // no row yet: the first
    Key(VK_DOWN);
    Key(VK_UP);
    Key(VK_UP);  // at the first row already: nothing
    Key(VK_TAB);
    Key(VK_DOWN);
    Key(VK_TAB);  // past the disabled button
    Probe();
    W32_input_post_key(nullptr, VK_SHIFT, true, false);
    Key(VK_TAB);
    W32_input_post_key(nullptr, VK_SHIFT, false, false);
    Probe();
    Key(VK_RETURN);  // the combo has the focus: the default button
  };
  EXPECT_EQ(Run(), 42);
  const std::vector<std::string> want = {
      "20/768 text a", "20/768 text ab", "20/768 text abc", "20/768 text abcd", "20/768 text abcde",
      "20/768 text abcd",  // f and g past the limit; Backspace
      "30/0 check 1",     "40/1 rows 0",   "40/1 rows 1",     "40/1 rows 0",      "10/1 data 5",
      "1/0",
  };
  EXPECT_EQ(seen.events, want);
  EXPECT_EQ(seen.focus, (std::vector<int>{20, 30, 40, IDOK, 10}));
}

// A name, a session or a password is typed on the keypad as well as on the
// row above the letters: each keypad key that stands for a character types
// it into the text field that has the focus.
TEST_F(DialogInput, EveryKeypadCharacterKeyTypesItsCharacterIntoATextField) {
  struct Case {
    UINT vk;
    const char *text;
  };
  const Case cases[] = {
      {VK_NUMPAD0, "0"},     {VK_NUMPAD0 + 1, "1"}, {VK_NUMPAD0 + 2, "2"}, {VK_NUMPAD0 + 3, "3"},
      {VK_NUMPAD0 + 4, "4"}, {VK_NUMPAD0 + 5, "5"}, {VK_NUMPAD0 + 6, "6"}, {VK_NUMPAD0 + 7, "7"},
      {VK_NUMPAD0 + 8, "8"}, {VK_NUMPAD0 + 9, "9"}, {VK_MULTIPLY, "*"},    {VK_ADD, "+"},
      {VK_SUBTRACT, "-"},    {VK_DECIMAL, "."},     {VK_DIVIDE, "/"},
  };
  for (const Case &c : cases) {
    seen = Seen{};
    on_open = [&c](HWND) {
      Key(c.vk);  // the edit has the focus
      Key(VK_ESCAPE);
    };
    EXPECT_EQ(Run(), IDCANCEL) << c.text;
    EXPECT_EQ(seen.events, (std::vector<std::string>{std::string("20/768 text ") + c.text, "2/0"})) << c.text;
  }
}

TEST_F(DialogInput, ClicksFocusPressToggleChooseRowsAndTheComboList) {
  on_open = [](HWND dlg) {
    Click(dlg, 30);
    Probe();
    Click(dlg, 40, 1);
    W32_input_post_key(nullptr, VK_CONTROL, true, false);
    Click(dlg, 40, 3);  // Control adds a row of an extended list
    Click(dlg, 40, 1);  // and takes one away
    W32_input_post_key(nullptr, VK_CONTROL, false, false);
    Click(dlg, 50);  // disabled: nothing, the focus stays
    ClickAt(5, 5);   // outside every control
    Probe();
    Click(dlg, 10);  // opens the list
    Probe();
    ClickDropRow(dlg, 10, 1);
    Click(dlg, 10);
    Click(dlg, 10);  // opened and closed again: nothing chosen
    Click(dlg, 20);
    Probe();
    Type("x");
    Click(dlg, IDCANCEL);
  };
  EXPECT_EQ(Run(), IDCANCEL);
  const std::vector<std::string> want = {
      "30/0 check 1", "40/1 rows 1", "40/1 rows 1 3", "40/1 rows 3", "10/1 data 9", "20/768 text x", "2/0",
  };
  EXPECT_EQ(seen.events, want);
  EXPECT_EQ(seen.focus, (std::vector<int>{30, 40, 10, 20}));
}

TEST_F(DialogInput, MarkedLettersPressWithAltOrWhereTheyTypeNothing) {
  on_open = [](HWND) {
    Key('C');  // typed into the edit
    W32_input_post_key(nullptr, VK_MENU, true, false);
    Key('B');  // Alt: the box's letter, nothing typed
    W32_input_post_key(nullptr, VK_MENU, false, false);
    Probe();
    Key('C');  // the focus on the box: Cancel's letter
  };
  EXPECT_EQ(Run(), IDCANCEL);
  EXPECT_EQ(seen.events, (std::vector<std::string>{"20/768 text c", "30/0 check 1", "2/0"}));
  EXPECT_EQ(seen.focus, (std::vector<int>{30}));
}

TEST_F(DialogInput, EscapeClosesTheOpenListThenCancelsAndAQuitCancelsAndStays) {
  on_open = [](HWND dlg) {
    Click(dlg, 10);
    Key(VK_ESCAPE);  // closes the list only
    Key(VK_DOWN);    // the combo keeps the focus
    Key(VK_ESCAPE);
  };
  EXPECT_EQ(Run(), IDCANCEL);
  EXPECT_EQ(seen.events, (std::vector<std::string>{"10/1 data 5", "2/0"}));

  seen = Seen{};
  on_open = [](HWND) { PostQuitMessage(3); };
  EXPECT_EQ(Run(), IDCANCEL);
  EXPECT_EQ(seen.events, (std::vector<std::string>{"2/0"}));
  MSG m{};
  ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, WM_QUIT);
  EXPECT_EQ(m.wParam, 3u);
}

TEST_F(DialogInput, ThePaintingShowsTheDialogAndItsOwnerDrawnRows) {
  static std::vector<uint32_t> pixels;
  static int painted;
  pixels.assign(640 * 480, 0);
  painted = 0;
  int live = W32_test_gdi_live_objects();
  seen.probe = [](HWND) { painted = W32_dialog_render(pixels.data(), 640, 480); };
  on_open = [](HWND) {
    Probe();
    Key(VK_ESCAPE);
  };
  EXPECT_EQ(Run(), IDCANCEL);
  EXPECT_EQ(painted, 1);
  // The 300 x 220 dialog lies in the middle of the 640 x 480 window.
  RECT list{170 + 10, 130 + 100, 170 + 160, 130 + 100 + 4 * kRow + 4};
  uint32_t background = pixels[0];
  EXPECT_NE(pixels[size_t(132) * 640 + 400], background) << "the caption";
  EXPECT_NE(pixels[size_t(200) * 640 + 300], background) << "the panel";
  EXPECT_EQ(pixels[size_t(100) * 640 + 320], background) << "above the dialog";
  // The four rows the list shows were the dialog's to draw, in red.
  EXPECT_EQ(seen.drawn, (std::vector<UINT>{0, 1, 2, 3}));
  EXPECT_EQ(pixels[size_t(list.top + 2 + kRow / 2) * 640 + size_t(list.left + 20)], 0x00FF0000u);
  EXPECT_EQ(W32_dialog_render(pixels.data(), 640, 480), 0) << "no dialog open";
  EXPECT_EQ(W32_dialog_render(nullptr, 640, 480), 0);
  EXPECT_EQ(W32_test_gdi_live_objects(), live);
}

TEST_F(DialogInput, TemplatesOutsideTheirLimitsAreRefused) {
  W32_DialogTemplate t{"x", 0, 10, kItems, 1};
  EXPECT_EQ(W32_dialog_resource_add(700, &t), -1);
  t = W32_DialogTemplate{"x", 10, 5000, kItems, 1};
  EXPECT_EQ(W32_dialog_resource_add(700, &t), -1);
  t = W32_DialogTemplate{"x", 10, 10, nullptr, 1};
  EXPECT_EQ(W32_dialog_resource_add(700, &t), -1);
  EXPECT_EQ(W32_dialog_resource_add(700, nullptr), -1);
}

TEST(Gdi32Bit, BrushesFillAndTextDrawIntoA32BitSectionWithinItsEdges) {
  W32_test_gdi_reset();
  int live = W32_test_gdi_live_objects();
  HDC dc = CreateCompatibleDC(nullptr);
  BITMAPINFO info{};
  info.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), 8, -4, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void *bits = nullptr;
  HBITMAP bm = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  ASSERT_NE(bm, nullptr);
  HGDIOBJ old = SelectObject(dc, bm);
  ASSERT_NE(old, nullptr);
  const uint32_t *px = static_cast<const uint32_t *>(bits);
  HBRUSH brush = CreateSolidBrush(RGB(0x12, 0x34, 0x56));
  EXPECT_EQ(SelectObject(dc, static_cast<HGDIOBJ>(brush)), nullptr) << "a brush is not selected";
  RECT r{-3, 2, 2, 99};  // clipped to the section
  EXPECT_EQ(FillRect(dc, &r, brush), 1);
  EXPECT_EQ(px[2 * 8 + 0], 0x00123456u);
  EXPECT_EQ(px[3 * 8 + 1], 0x00123456u);
  EXPECT_EQ(px[3 * 8 + 2], 0u);
  EXPECT_EQ(px[1 * 8 + 0], 0u);
  EXPECT_EQ(FillRect(dc, &r, nullptr), 0);
  EXPECT_EQ(FillRect(nullptr, &r, brush), 0);
  // Text in its colour over the background colour (opaque).
  SetTextColor(dc, RGB(255, 255, 255));
  SetBkColor(dc, RGB(0, 0, 255));
  EXPECT_TRUE(TextOutA(dc, 0, 0, "|", 1));
  bool ink = false, paper = false;
  for (int i = 0; i < 32; i++) {
    ink = ink || px[i] == 0x00FFFFFFu;
    paper = paper || px[i] == 0x000000FFu;
  }
  EXPECT_TRUE(ink);
  EXPECT_TRUE(paper);
  info.bmiHeader.biBitCount = 16;
  EXPECT_EQ(CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr);
  SelectObject(dc, old);
  EXPECT_TRUE(DeleteObject(static_cast<HGDIOBJ>(brush)));
  EXPECT_TRUE(DeleteObject(bm));
  EXPECT_TRUE(DeleteDC(dc));
  EXPECT_EQ(W32_test_gdi_live_objects(), live);
}

}  // namespace

namespace {

// A packed 8-bit bitmap of 2 x 2 (rows bottom-up, padded to 4 bytes) with
// a colour table of three entries, and a 24-bit one of 2 x 1 top-down.
struct Dib8 {
  BITMAPINFOHEADER h{sizeof(BITMAPINFOHEADER), 2, 2, 1, 8, BI_RGB, 0, 0, 0, 3, 0};
  RGBQUAD table[3] = {{0, 0, 255, 0}, {0, 255, 0, 0}, {255, 0, 0, 0}};  // red, green, blue
  uint8_t bits[8] = {2, 0, 0, 0,   // bottom row: blue, red
                     1, 7, 0, 0};  // top row: green, an index past the table
};

struct Dib24 {
  BITMAPINFOHEADER h{sizeof(BITMAPINFOHEADER), 2, -1, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  uint8_t bits[8] = {0x30, 0x20, 0x10, 0x60, 0x50, 0x40, 0, 0};  // BGR, BGR
};

struct Canvas32 {
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bm = nullptr;
  HGDIOBJ old = nullptr;
  uint32_t *px = nullptr;
  Canvas32(int w, int h) {
    BITMAPINFO info{};
    info.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), w, -h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void *bits = nullptr;
    bm = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    old = SelectObject(dc, bm);
    px = static_cast<uint32_t *>(bits);
  }
  ~Canvas32() {
    SelectObject(dc, old);
    DeleteObject(bm);
    DeleteDC(dc);
  }
};

}  // namespace

TEST(GdiDib, PackedBitmapsAreCopiedAndStretchedThroughTheirColourTables) {
  Canvas32 c(4, 4);
  ASSERT_NE(c.px, nullptr);
  Dib8 d8;
  const BITMAPINFO *i8 = reinterpret_cast<const BITMAPINFO *>(&d8.h);
  // At its size, one pixel in from the corner: top row green and black
  // (the index past the table), bottom row blue and red.
  EXPECT_EQ(SetDIBitsToDevice(c.dc, 1, 1, 2, 2, 0, 0, 0, 2, d8.bits, i8, DIB_RGB_COLORS), 2);
  EXPECT_EQ(c.px[1 * 4 + 1], 0x0000FF00u);
  EXPECT_EQ(c.px[1 * 4 + 2], 0x00000000u);
  EXPECT_EQ(c.px[2 * 4 + 1], 0x000000FFu);
  EXPECT_EQ(c.px[2 * 4 + 2], 0x00FF0000u);
  EXPECT_EQ(c.px[0], 0u);
  // Stretched to the whole 4 x 4: each source pixel a 2 x 2 block; then
  // past the edges, clipped.
  EXPECT_EQ(StretchDIBits(c.dc, 0, 0, 4, 4, 0, 0, 2, 2, d8.bits, i8, DIB_RGB_COLORS, SRCCOPY), 4);
  EXPECT_EQ(c.px[0], 0x0000FF00u);
  EXPECT_EQ(c.px[1 * 4 + 1], 0x0000FF00u);
  EXPECT_EQ(c.px[3 * 4 + 3], 0x00FF0000u);
  EXPECT_EQ(c.px[3 * 4 + 0], 0x000000FFu);
  Dib24 d24;
  const BITMAPINFO *i24 = reinterpret_cast<const BITMAPINFO *>(&d24.h);
  EXPECT_GT(StretchDIBits(c.dc, 3, -1, 4, 2, 0, 0, 2, 1, d24.bits, i24, DIB_RGB_COLORS, SRCCOPY), 0);
  EXPECT_EQ(c.px[0 * 4 + 3], 0x00102030u);
  EXPECT_EQ(c.px[0 * 4 + 1], 0x0000FF00u) << "left of the destination: untouched";
  // Refused: another raster operation, 4 bits, no pixels, a bad DC.
  EXPECT_EQ(StretchDIBits(c.dc, 0, 0, 4, 4, 0, 0, 2, 2, d8.bits, i8, DIB_RGB_COLORS, 0x00EE0086), 0);
  d8.h.biBitCount = 4;
  EXPECT_EQ(SetDIBitsToDevice(c.dc, 0, 0, 2, 2, 0, 0, 0, 2, d8.bits, i8, DIB_RGB_COLORS), 0);
  d8.h.biBitCount = 8;
  EXPECT_EQ(SetDIBitsToDevice(c.dc, 0, 0, 2, 2, 0, 0, 0, 2, nullptr, i8, DIB_RGB_COLORS), 0);
  EXPECT_EQ(SetDIBitsToDevice(nullptr, 0, 0, 2, 2, 0, 0, 0, 2, d8.bits, i8, DIB_RGB_COLORS), 0);
}

TEST(Resources, AddedBitmapsAreFoundLoadedAndReplaced) {
  const uint8_t first[3] = {1, 2, 3}, second[2] = {9, 8};
  ASSERT_EQ(W32_resource_add(RT_BITMAP_ID, 901, first, sizeof first), 0);
  HRSRC r = FindResourceA(nullptr, MAKEINTRESOURCEA(901), MAKEINTRESOURCEA(RT_BITMAP_ID));
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(SizeofResource(nullptr, r), 3u);
  EXPECT_EQ(static_cast<const uint8_t *>(LockResource(LoadResource(nullptr, r)))[2], 3);
  ASSERT_EQ(W32_resource_add(RT_BITMAP_ID, 901, second, sizeof second), 0);
  EXPECT_EQ(SizeofResource(nullptr, r), 2u);
  EXPECT_EQ(FindResourceA(nullptr, MAKEINTRESOURCEA(902), MAKEINTRESOURCEA(RT_BITMAP_ID)), nullptr);
  EXPECT_EQ(FindResourceA(nullptr, MAKEINTRESOURCEA(901), MAKEINTRESOURCEA(5)), nullptr);
  EXPECT_EQ(LockResource(LoadResource(nullptr, nullptr)), nullptr);
  EXPECT_EQ(W32_resource_add(RT_BITMAP_ID, 903, nullptr, 4), -1);
}

namespace {

int subclass_calls, class_calls;
LRESULT class_proc(HWND, UINT m, WPARAM, LPARAM) { return m == WM_USER ? ++class_calls : 0; }
WNDPROC previous;
LRESULT sub_proc(HWND h, UINT m, WPARAM w, LPARAM l) {
  subclass_calls++;
  return CallWindowProcA(previous, h, m, w, l);
}

}  // namespace

TEST(Subclass, AWindowsProcedureIsReplacedAndCallsOnAndADialogHasAClientArea) {
  W32_test_reset_windows();
  WNDCLASSEXA wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = class_proc;
  wc.lpszClassName = "sub";
  ASSERT_NE(RegisterClassExA(&wc), 0);
  HWND w = CreateWindowExA(0, "sub", "s", WS_POPUP, 0, 0, 100, 50, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(w, nullptr);
  subclass_calls = class_calls = 0;
  previous = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(sub_proc)));
  EXPECT_EQ(previous, class_proc);
  EXPECT_EQ(SendMessageA(w, WM_USER, 0, 0), 1);
  EXPECT_EQ(subclass_calls, 1);
  EXPECT_EQ(SetWindowLongPtrA(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous)),
            reinterpret_cast<LONG_PTR>(sub_proc));
  SendMessageA(w, WM_USER, 0, 0);
  EXPECT_EQ(subclass_calls, 1);
  EXPECT_EQ(class_calls, 2);
  EXPECT_EQ(SetWindowLongPtrA(w, -16, 1), 0) << "only the procedure";
  EXPECT_EQ(SetWindowLongPtrA(nullptr, GWLP_WNDPROC, 1), 0);
  RECT r{};
  ASSERT_TRUE(GetWindowRect(w, &r));
  EXPECT_EQ(r.right, 100);
  EXPECT_EQ(r.bottom, 50);
  W32_test_reset_windows();

  // A dialog's client area is its template's size.
  PLAT_clock_use_fake(0);
  W32_dialog_reset();
  W32_DialogTemplate t{"Test", 300, 220, kItems, int(sizeof kItems / sizeof kItems[0])};
  ASSERT_EQ(W32_dialog_resource_add(kResource, &t), 0);
  W32_dialog_script_load_text("600 0 click 2\n");
  static RECT client;
  client = RECT{};
  DialogBoxParamA(nullptr, MAKEINTRESOURCEA(kResource), nullptr,
                  [](HWND dlg, UINT m, WPARAM w, LPARAM) -> INT_PTR {
                    if (m == WM_INITDIALOG) GetClientRect(dlg, &client);
                    if (m == WM_COMMAND && LOWORD(w) == IDCANCEL) EndDialog(dlg, IDCANCEL);
                    return TRUE;
                  },
                  0);
  EXPECT_EQ(client.right, 300);
  EXPECT_EQ(client.bottom, 220);
  W32_dialog_reset();
  PLAT_clock_use_real();
}
