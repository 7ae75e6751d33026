// The toolkit window and the key table: window messages through the queue
// reach the raw key hook and the key table, focus changes switch the Glide
// pass-through, mouse moves pick channels; the window settings and failures.

#include <cstring>

#include "draw_test_support.h"
#include "krv_testing.h"
#include "plat_public.h"
#include "rx_sys_local.h"
#include "win32.h"

using draw_test::Back;
using draw_test::Events;

namespace {

// Stands in the key table as a callback. The code it notes is the table index dispatched, so a
// typed 'x' shows up as "key 120".
int RecordKey(int code) {
  Events().push_back("key " + std::to_string(code));
  return 0;
}

// Empties the thread's message queue without blocking, for any of its windows. TranslateMessage
// has to stay in the loop: it turns key-down messages into WM_CHAR, which the same loop then picks
// up, and the character tests depend on that.
int RXI_sys_pump() {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  return 0;
}

// Opens the window and pumps before clearing the two logs, so that messages caused by the opening
// itself don't show up in a test's expectations. The checks here don't stop the test, so after a
// failed opening the returned handle may be null.
HWND OpenWindow() {
  EXPECT_EQ(RXL_chn_lid_open(), 0);
  HWND w = static_cast<HWND>(RXL_chn_lid_inq_window());
  EXPECT_NE(w, nullptr);
  RXI_sys_pump();
  tk_seam::App().raw_keys.clear();
  Back().passthru.clear();
  return w;
}

// Packs a client position as WM_MOUSEMOVE carries it, x in the low word and y in the high one: (3,
// 2) becomes 0x00020003. Going through uint16_t keeps a negative x from spilling into y.
LPARAM MouseAt(int x, int y) { return LPARAM(uint32_t(uint16_t(x)) | (uint32_t(uint16_t(y)) << 16)); }

}  // namespace

TEST(KeyMap, VirtualKeysToToolkitCodes) {
  struct Case {
    unsigned vk;
    int extended, code;
  };
  // The extended flag tells the two Return keys apart (51 and 82). Function keys run on without a
  // gap, 146 + 11 = 157, but letters don't follow the alphabet: 'A' is 11 and 'Z' only 20. A key
  // without a toolkit code gives -1.
  const Case cases[] = {{VK_RETURN, 0, 51}, {VK_RETURN, 1, 82},   {'A', 0, 11},
                        {'Z', 0, 20},       {'0', 0, 46},         {'9', 0, 39},
                        {VK_NUMPAD0, 0, 59}, {VK_NUMPAD0 + 9, 0, 75}, {VK_F1, 0, 146},
                        {VK_F1 + 11, 0, 157}, {VK_ESCAPE, 0, 7},  {VK_RCONTROL, 0, 145},
                        {VK_OEM_7, 0, 50},  {VK_DIVIDE, 0, -1},   {VK_SEPARATOR, 0, -1},
                        {0xFF, 0, -1}};
  for (const Case &c : cases) EXPECT_EQ(RXI_kbd_map_key(c.vk, c.extended), c.code) << c.vk;
}

TEST(KeyTable, RangeAndEscapeDefault) {
  RXI_sys_reset_record();
  RXI_kbd_init();
  EXPECT_EQ(RX_kbd_set_callback(256, RecordKey), -1);
  EXPECT_EQ(RX_kbd_set_callback(-1, RecordKey), -1);
  // Preset to a real function, so the null found afterwards proves that a refused inquiry clears
  // its output.
  RX_KbdCallbackFn fn = RecordKey;
  EXPECT_EQ(RX_kbd_inq_callback(300, &fn), -1);
  EXPECT_EQ(fn, nullptr);
  EXPECT_EQ(RX_kbd_dispatch(-1), -1);
  RXI_sys_set_run_state(RX_RUN_RUNNING);
  RX_kbd_dispatch(27);
  int state = 0;
  RX_sys_inq_run_state(&state);
  EXPECT_EQ(state, RX_RUN_EXIT);
  // Replaced, Escape no longer ends the run.
  RXI_sys_set_run_state(RX_RUN_RUNNING);
  RX_kbd_set_callback(27, RecordKey);
  Events().clear();
  RX_kbd_dispatch(27);
  RX_sys_inq_run_state(&state);
  EXPECT_EQ(state, RX_RUN_RUNNING);
  EXPECT_EQ(Events(), std::vector<std::string>{"key 27"});
  // fn is still null from the refused inquiry above, so a non-null value here shows that the reset
  // leaves key 27 with a callback.
  RX_kbd_reset();
  RX_kbd_inq_callback(27, &fn);
  EXPECT_NE(fn, nullptr);
  RXI_sys_reset_record();
}

TEST_F(DrawTest, KeyAndMouseMessagesReachTheHookAndTable) {
  HWND w = OpenWindow();
  RX_kbd_set_callback('x', RecordKey);
  // Bit 24 of the LPARAM is the extended-key flag, so this press is reported as 82; the release
  // below lacks it and is reported as 51.
  PostMessageA(w, WM_KEYDOWN, VK_RETURN, LPARAM(1) | (LPARAM(1) << 24));
  PostMessageA(w, WM_KEYUP, VK_RETURN, 1);
  PostMessageA(w, WM_CHAR, 'x', 3);  // repeat count 3
  PostMessageA(w, WM_CHAR, 'x', LPARAM(1) | (LPARAM(1) << 29));  // Alt held: ignored
  PostMessageA(w, WM_LBUTTONDOWN, 0, 0);
  PostMessageA(w, WM_LBUTTONUP, 0, 0);
  PostMessageA(w, WM_RBUTTONDOWN, 0, 0);
  PostMessageA(w, WM_MBUTTONUP, 0, 0);
  PostMessageA(w, WM_KEYDOWN, VK_DIVIDE, 1);  // no toolkit key, but a character
  RXI_sys_pump();
  // The Return key down also gives its character through TranslateMessage.
  const std::vector<int> expect = {82, 1, 513, 13, 51, 0, 513, 'x', 513, 'x', 513, 'x',
                                   103, 1, 103, 0, 101, 1, 102, 0, 513, '/'};
  // The log holds pairs. Keys and buttons give a code and then 1 for down or 0 for up; characters
  // give 513 and then the character, once per repeat. VK_DIVIDE adds no key pair, only its '/'.
  EXPECT_EQ(tk_seam::App().raw_keys, expect);
  EXPECT_EQ(Events(), (std::vector<std::string>{"key 120", "key 120", "key 120"}));
  // Escape typed in the window ends the toolkit loop.
  RXI_sys_set_run_state(RX_RUN_RUNNING);
  // Only the key-down is posted. The pump's translation makes it character 27, the entry whose
  // default ends the run.
  PostMessageA(w, WM_KEYDOWN, VK_ESCAPE, 1);
  RXI_sys_pump();
  int state = 0;
  RX_sys_inq_run_state(&state);
  EXPECT_EQ(state, RX_RUN_EXIT);
}

TEST_F(DrawTest, FocusSwitchesThePassThrough) {
  HWND w = OpenWindow();
  EXPECT_EQ(Back().main_window.back(), w);
  W32_test_set_focus(nullptr);
  RXI_sys_pump();
  W32_test_set_focus(w);
  RXI_sys_pump();
  // Losing the focus logs 1 and regaining it logs 0. The pump after each change delivers its
  // messages before the next one.
  EXPECT_EQ(Back().passthru, (std::vector<int>{1, 0}));
  // The GL back end's window supplier is the mouse arena.
  void *supplied = nullptr;
  ASSERT_NE(Back().supplier, nullptr);
  Back().supplier(&supplied);
  EXPECT_EQ(supplied, w);
  // Closing forgets the window on both sides.
  RXP_chn_lid_win_close();
  EXPECT_EQ(RXL_chn_lid_inq_window(), nullptr);
  EXPECT_EQ(Back().main_window.back(), nullptr);
  EXPECT_EQ(W32_test_window_count(), 0);
}

TEST_F(DrawTest, WindowSettingsFromTheEnvironment) {
  // Must come before the window opens, because without a size setting the window takes the
  // screen's.
  W32_test_set_screen_size(1280, 1024);
  HWND w = OpenWindow();
  // Unset: borderless and full screen at the origin.
  EXPECT_EQ(W32_test_window_style(w) & WS_POPUP, WS_POPUP);
  RECT r{};
  W32_test_window_rect(w, &r);
  EXPECT_EQ(r.right - r.left, 1280);
  EXPECT_STREQ(W32_test_window_title(w), "Varnel MouseArena");
  EXPECT_STREQ(W32_test_last_text(), "Varnel Mouse Arena");
  RXP_chn_lid_win_close();

  PLAT_env_set("RX_ENV_CHN_MA_BORDER", "1");
  // The first number is read as hexadecimal and the second as decimal: 0x10:20 is the point (16,
  // 20).
  PLAT_env_set("RX_ENV_CHN_MA_POSITION", "c,0x10:20");
  PLAT_env_set("RX_ENV_CHN_MA_SIZE", "c:640x480");
  w = OpenWindow();
  EXPECT_EQ(W32_test_window_style(w) & WS_CAPTION, WS_CAPTION);
  RECT c{};
  GetClientRect(w, &c);
  EXPECT_EQ(c.right, 640);
  EXPECT_EQ(c.bottom, 480);
  // Position and size describe the client area. Adjusting an empty rectangle at (16, 20) moves its
  // left and top out by the frame, which gives the outer corner expected of the window.
  RECT adjusted{16, 20, 16, 20};
  AdjustWindowRect(&adjusted, WS_OVERLAPPEDWINDOW, FALSE);
  W32_test_window_rect(w, &r);
  EXPECT_EQ(r.left, adjusted.left);
  EXPECT_EQ(r.top, adjusted.top);
  RXP_chn_lid_win_close();

  PLAT_env_set("RX_ENV_MOUSE_ARENA", "0");
  // With the arena switched off, opening still reports success but creates no window.
  EXPECT_EQ(RXL_chn_lid_open(), 0);
  EXPECT_EQ(RXL_chn_lid_inq_window(), nullptr);
  EXPECT_EQ(W32_test_window_count(), 0);
}

TEST_F(DrawTest, WindowFailuresAreReported) {
  krv_test::CaptureStreams cap;
  W32_test_fail_create_window(true);
  EXPECT_EQ(RXL_chn_lid_open(), -1);
  EXPECT_EQ(RXL_chn_lid_inq_window(), nullptr);
  EXPECT_EQ(Back().main_window.back(), nullptr);
  W32_test_fail_create_window(false);
  RXP_chn_lid_win_close();
  W32_test_fail_register_class(true);
  EXPECT_EQ(RXL_chn_lid_open(), -1);
  W32_test_fail_register_class(false);
  cap.Stop();
  std::string err = cap.Err();
  EXPECT_NE(err.find("RXL_chn_lid_create_window: window creation failed: code 8"), std::string::npos);
  EXPECT_NE(err.find("RXL_chn_lid_register_class: RegisterClass failed"), std::string::npos);
}

TEST_F(DrawTest, MousePicksTheChannelUnderIt) {
  RX_CHN *left = nullptr, *right = nullptr;
  RX_chn_create(&left);
  RX_chn_create(&right);
  // Left, right, bottom and top within the parent's -1 to 1, so the two channels split it into
  // halves.
  const float lh[4] = {-1, 0, -1, 1}, rh[4] = {0, 1, -1, 1};
  RX_chn_set_viewport(left, lh);
  RX_chn_set_viewport(right, rh);
  RX_chn_attach_child(chn, left);
  RX_chn_attach_child(chn, right);
  HWND w = OpenWindow();
  RECT c{};
  GetClientRect(w, &c);
  int cw = c.right, ch = c.bottom;
  // Three quarters across, middle height: the right channel's centre.
  PostMessageA(w, WM_MOUSEMOVE, 0, MouseAt((3 * (cw - 1)) / 4, (ch - 1) / 2));
  RXI_sys_pump();
  RX_CHN *pick = nullptr;
  RXI_win_inq_pick_channel(&pick);
  EXPECT_EQ(pick, right);
  float x = 9, y = 9;
  RX_chn_inq_mouse_position(right, &x, &y);
  EXPECT_NEAR(x, 0.0f, 0.01f);
  EXPECT_NEAR(y, 0.0f, 0.01f);
  // Locked: moving into the left channel keeps the last position.
  RX_chn_set_pick_lock(1);
  PostMessageA(w, WM_MOUSEMOVE, 0, MouseAt((cw - 1) / 4, (ch - 1) / 2));
  RXI_sys_pump();
  RXI_win_inq_pick_channel(&pick);
  EXPECT_EQ(pick, right);
  RX_chn_inq_mouse_position(right, &x, &y);
  EXPECT_NEAR(x, 0.0f, 0.01f);
  float rx = 0, ry = 0;
  RXI_win_inq_raw_mouse(&rx, &ry);
  // The lock holds the pick and the channel position, while the raw position still follows the
  // mouse: a quarter across is -0.5.
  EXPECT_NEAR(rx, -0.5f, 0.01f);
  RX_chn_set_pick_lock(0);
}

TEST_F(DrawTest, CursorOverlayDrawsTheArrow) {
  RX_chn_set_cursor_state(chn, 1);
  RXI_win_mouse_move(0.0f, 0.0f);
  // Cleared just before the frame, so the count covers this one draw.
  PRL_rec_clear();
  Frame();
  EXPECT_EQ(CountLog("bitmap 11x19"), 1);
}
