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
    SendDlgItemMessageA(dlg, 10, CB_ADDSTRING, 0, LPARAM(reinterpret_cast<intptr_t>("five")));
    SendDlgItemMessageA(dlg, 10, CB_SETITEMDATA, 0, 5);
    SendDlgItemMessageA(dlg, 10, CB_ADDSTRING, 0, LPARAM(reinterpret_cast<intptr_t>("nine")));
    SendDlgItemMessageA(dlg, 10, CB_SETITEMDATA, 1, 9);
    SendDlgItemMessageA(dlg, 20, EM_LIMITTEXT, 5, 0);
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
  std::string e = std::to_string(id) + "/" + std::to_string(HIWORD(wparam));
  char text[64] = "";
  if (id == 10) {
    LRESULT sel = SendDlgItemMessageA(dlg, 10, CB_GETCURSEL, 0, 0);
    e += " data " + std::to_string(SendDlgItemMessageA(dlg, 10, CB_GETITEMDATA, WPARAM(sel), 0));
  } else if (id == 20) {
    GetDlgItemTextA(dlg, 20, text, sizeof text);
    e += std::string(" text ") + text;
  } else if (id == 30) {
    e += " check " + std::to_string(IsDlgButtonChecked(dlg, 30));
  } else if (id == 40) {
    e += " rows";
    for (WPARAM i = 0; i < 6; i++)
      if (SendDlgItemMessageA(dlg, 40, LB_GETSEL, i, 0)) e += " " + std::to_string(i);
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
