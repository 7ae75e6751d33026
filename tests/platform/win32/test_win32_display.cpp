// The game window's SDL events as Windows messages, with SDL's dummy video
// driver: events pushed into SDL's queue come out of the Win32 queue as the
// messages Windows would send - keys with scan codes and the extended bit,
// the mouse with its buttons, focus moves, and the close button as WM_CLOSE
// followed by the quit. With an SDL window open, a message box is a dialog
// painted into it: the keys answer it and its picture goes to the frame
// dump.

#include <gtest/gtest.h>

#include <SDL.h>

#include <dirent.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "plat_public.h"
#include "win32.h"
#include "win32_async.h"
#include "win32_dialog.h"
#include "win32_input.h"

namespace {

LRESULT Quiet(HWND, UINT, WPARAM, LPARAM) { return 0; }

class Win32Display : public ::testing::Test {
 protected:
  void SetUp() override {
    W32_test_reset();
    W32_test_reset_windows();
    PLAT_env_set("KROVANE_INPUT_SCRIPT", nullptr);
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = Quiet;
    wc.lpszClassName = "game";
    RegisterClassExA(&wc);
    game = CreateWindowExA(0, "game", "g", WS_POPUP, 0, 0, 640, 480, nullptr, nullptr, nullptr,
                           nullptr);
    ShowWindow(game, SW_SHOWNORMAL);
    PLAT_display_set_window(game);
    Take();
  }
  void TearDown() override {
    PLAT_display_set_window(nullptr);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    W32_test_reset();
    W32_test_reset_windows();
  }
  std::vector<MSG> Take() {
    std::vector<MSG> out;
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
      out.push_back(m);
      if (m.message == WM_QUIT) break;
    }
    return out;
  }
  HWND game = nullptr;
};

SDL_Event Key(Uint32 type, SDL_Keycode k) {
  SDL_Event e{};
  e.type = type;
  e.key.keysym.sym = k;
  return e;
}

}  // namespace

TEST_F(Win32Display, KeysBecomeKeyMessages) {
  struct Case {
    SDL_Keycode key;
    bool down;
    UINT vk;
    uint32_t lparam;
  };
  const Case cases[] = {
      {SDLK_a, true, 'A', 1u | (0x1Eu << 16)},
      {SDLK_a, true, 'A', 1u | (0x1Eu << 16) | (1u << 30)},  // held: auto-repeat
      {SDLK_a, false, 'A', 1u | (0x1Eu << 16) | (1u << 30) | (1u << 31)},
      {SDLK_KP_ENTER, true, VK_RETURN, 1u | (0x1Cu << 16) | (1u << 24)},
      {SDLK_RETURN, true, VK_RETURN, 1u | (0x1Cu << 16) | (1u << 30)},
      {SDLK_RCTRL, true, VK_CONTROL, 1u | (0x1Du << 16) | (1u << 24)},
      {SDLK_LEFT, true, VK_LEFT, 1u | (0x4Bu << 16) | (1u << 24)},
      {SDLK_F12, true, VK_F1 + 11, 1u | (0x58u << 16)},
      {SDLK_ESCAPE, true, VK_ESCAPE, 1u | (0x01u << 16)},
      // The keypad: its digits are keys of their own, apart from the row
      // above the letters, and its Enter and "/" are extended.
      {SDLK_KP_0, true, VK_NUMPAD0, 1u | (0x52u << 16)},
      {SDLK_KP_1, true, VK_NUMPAD0 + 1, 1u | (0x4Fu << 16)},
      {SDLK_KP_2, true, VK_NUMPAD0 + 2, 1u | (0x50u << 16)},
      {SDLK_KP_3, true, VK_NUMPAD0 + 3, 1u | (0x51u << 16)},
      {SDLK_KP_4, true, VK_NUMPAD0 + 4, 1u | (0x4Bu << 16)},
      {SDLK_KP_5, true, VK_NUMPAD0 + 5, 1u | (0x4Cu << 16)},
      {SDLK_KP_6, true, VK_NUMPAD0 + 6, 1u | (0x4Du << 16)},
      {SDLK_KP_7, true, VK_NUMPAD0 + 7, 1u | (0x47u << 16)},
      {SDLK_KP_8, true, VK_NUMPAD0 + 8, 1u | (0x48u << 16)},
      {SDLK_KP_9, true, VK_NUMPAD0 + 9, 1u | (0x49u << 16)},
      {SDLK_KP_MULTIPLY, true, VK_MULTIPLY, 1u | (0x37u << 16)},
      {SDLK_KP_PLUS, true, VK_ADD, 1u | (0x4Eu << 16)},
      {SDLK_KP_MINUS, true, VK_SUBTRACT, 1u | (0x4Au << 16)},
      {SDLK_KP_PERIOD, true, VK_DECIMAL, 1u | (0x53u << 16)},
      {SDLK_KP_DIVIDE, true, VK_DIVIDE, 1u | (0x35u << 16) | (1u << 24)},
  };
  for (const Case &c : cases) {
    SDL_Event e = Key(c.down ? SDL_KEYDOWN : SDL_KEYUP, c.key);
    ASSERT_EQ(SDL_PushEvent(&e), 1);
    std::vector<MSG> m = Take();
    ASSERT_EQ(m.size(), 1u) << c.key;
    EXPECT_EQ(m[0].hwnd, game);
    EXPECT_EQ(m[0].message, c.down ? WM_KEYDOWN : WM_KEYUP) << c.key;
    EXPECT_EQ(m[0].wParam, WPARAM(c.vk)) << c.key;
    EXPECT_EQ(uint32_t(m[0].lParam), c.lparam) << c.key;
  }
}

TEST_F(Win32Display, MouseFocusAndTheCloseButton) {
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.x = 100;
  e.motion.y = 200;
  SDL_PushEvent(&e);
  e = SDL_Event{};
  e.type = SDL_MOUSEBUTTONDOWN;
  e.button.button = SDL_BUTTON_RIGHT;
  e.button.x = 101;
  e.button.y = 202;
  SDL_PushEvent(&e);
  std::vector<MSG> m = Take();
  ASSERT_EQ(m.size(), 3u);
  EXPECT_EQ(m[0].message, WM_MOUSEMOVE);
  EXPECT_EQ(m[0].lParam, LPARAM(100 | (200 << 16)));
  EXPECT_EQ(m[1].message, WM_MOUSEMOVE);
  EXPECT_EQ(m[2].message, WM_RBUTTONDOWN);
  EXPECT_EQ(m[2].wParam, 0x0002u);
  EXPECT_EQ(m[2].lParam, LPARAM(101 | (202 << 16)));

  e = SDL_Event{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
  SDL_PushEvent(&e);
  m = Take();
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m[0].message, WM_KILLFOCUS);
  e.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
  SDL_PushEvent(&e);
  m = Take();
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m[0].message, WM_SETFOCUS);
  EXPECT_EQ(m[0].hwnd, game);

  e.window.event = SDL_WINDOWEVENT_CLOSE;
  SDL_PushEvent(&e);
  m = Take();
  ASSERT_EQ(m.size(), 2u);
  EXPECT_EQ(m[0].message, WM_CLOSE);
  EXPECT_EQ(m[0].hwnd, game);
  EXPECT_EQ(m[1].message, WM_QUIT);
}

TEST_F(Win32Display, AFrameShownReadsTheEventsToo) {
  SDL_Event e = Key(SDL_KEYDOWN, SDLK_SPACE);
  SDL_PushEvent(&e);
  EXPECT_EQ(W32_test_queue_count(), 0);
  PLAT_frame_shown();  // a loop that swaps but reads no messages
  EXPECT_EQ(W32_test_queue_count(), 1);
  PLAT_frame_reset();
}

TEST_F(Win32Display, AMessageBoxShowsInTheWindowAndTheKeysAnswerIt) {
  ASSERT_TRUE(PLAT_window_open("Krovane (board 0)", 640, 480)) << SDL_GetError();
  char dir[] = "/tmp/krv_dialog_dumpXXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  PLAT_env_set("KROVANE_FRAME_DUMP", dir);
  W32_dialog_reset();
  W32_dialog_script_load_text("");
  int frames = PLAT_frame_count();
  // Escape does not answer a question; Tab goes from Yes to No.
  for (UINT vk : {VK_ESCAPE, VK_TAB, VK_RETURN}) {
    W32_input_post_key(game, vk, true, false);
    W32_input_post_key(game, vk, false, false);
  }
  EXPECT_EQ(MessageBoxA(nullptr, "Play with one team?", "Teams", MB_YESNO), IDNO);
  // With only OK, Escape is OK.
  W32_input_post_key(game, VK_ESCAPE, true, false);
  EXPECT_EQ(MessageBoxA(nullptr, "Gone", "Error", MB_OK), IDOK);
  EXPECT_GT(PLAT_frame_count(), frames) << "each pass of the loop shows a frame";
  std::vector<std::string> dumped;
  if (DIR *d = opendir(dir)) {
    while (dirent *e = readdir(d))
      if (std::string(e->d_name).rfind("dialog_frame", 0) == 0) dumped.push_back(e->d_name);
    closedir(d);
  }
  EXPECT_GE(dumped.size(), 2u) << "one picture at least for each box";
  for (const std::string &f : dumped) unlink((std::string(dir) + "/" + f).c_str());
  rmdir(dir);
  PLAT_env_set("KROVANE_FRAME_DUMP", nullptr);
  ASSERT_EQ(W32_message_box_count(), 2);
  EXPECT_STREQ(W32_message_box_log(0), "Teams|Play with one team?|7");
  W32_dialog_reset();
  PLAT_window_close();
  PLAT_frame_reset();
}

// Enter presses a box's default button: the first one, or the second where
// the type says so; and with nobody to ask the default answers as well.
TEST_F(Win32Display, EnterPressesTheDefaultButtonOfEveryBox) {
  ASSERT_TRUE(PLAT_window_open("Krovane (board 0)", 640, 480)) << SDL_GetError();
  W32_dialog_reset();
  W32_dialog_script_load_text("");
  struct Case {
    UINT type;
    int answer;
  } cases[] = {
      {MB_OK | MB_ICONERROR, IDOK},
      {MB_OKCANCEL, IDOK},
      {MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL},
      {MB_YESNO | MB_ICONQUESTION, IDYES},
      {MB_YESNO | MB_DEFBUTTON2, IDNO},
  };
  for (const Case &c : cases) {
    // Only the Enter key: a box that waited for another would not end.
    W32_input_post_key(game, VK_RETURN, true, false);
    W32_input_post_key(game, VK_RETURN, false, false);
    EXPECT_EQ(MessageBoxA(nullptr, "Really?", "Ask", c.type), c.answer) << std::hex << c.type;
    EXPECT_EQ(W32_dialog_top(), nullptr) << "the box closed";
    Take();
  }
  PLAT_window_close();  // no display: nobody to ask
  for (const Case &c : cases)
    EXPECT_EQ(MessageBoxA(nullptr, "Really?", "Ask", c.type), c.answer) << "headless " << std::hex << c.type;
  ASSERT_EQ(W32_message_box_count(), 10);
  EXPECT_STREQ(W32_message_box_log(4), "Ask|Really?|7");
  W32_dialog_reset();
  PLAT_frame_reset();
}

// A loop that waits without showing frames (a film playing) asks the
// asynchronous key state: it reads the window's keys that no frame has read,
// so the Escape that skips a film is seen while it is held and seen released
// after; the keys go on to the queue as their messages.
TEST_F(Win32Display, AsyncKeyStateReadsTheWindowsKeysAsTheyCome) {
  W32_test_keys_reset();
  EXPECT_EQ(GetAsyncKeyState(VK_ESCAPE) & 0x8000, 0);
  SDL_Event e = Key(SDL_KEYDOWN, SDLK_ESCAPE);
  ASSERT_EQ(SDL_PushEvent(&e), 1);
  EXPECT_EQ(GetAsyncKeyState(VK_ESCAPE) & 0x8001, 0x8001);
  EXPECT_EQ(GetAsyncKeyState(VK_ESCAPE) & 0x8001, 0x8000);  // held, no new press
  e = Key(SDL_KEYUP, SDLK_ESCAPE);
  ASSERT_EQ(SDL_PushEvent(&e), 1);
  EXPECT_EQ(GetAsyncKeyState(VK_ESCAPE) & 0x8000, 0);
  std::vector<MSG> m = Take();
  ASSERT_EQ(m.size(), 2u);
  EXPECT_EQ(m[0].message, WM_KEYDOWN);
  EXPECT_EQ(m[0].wParam, WPARAM(VK_ESCAPE));
  EXPECT_EQ(m[1].message, WM_KEYUP);
  W32_test_keys_reset();
}
