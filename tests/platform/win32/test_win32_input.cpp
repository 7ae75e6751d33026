// Keyboard characters as the US layout gives them, the input script (its
// lines, the frames its events wait for, the messages they become) and the
// close button, over the Windows stand-in's queue.

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

#include "krv_testing.h"
#include "plat_public.h"
#include "win32.h"
#include "win32_input.h"

namespace {

// Fixture for tests that share process-wide state: the message queue, the windows, the frame
// counter and the loaded script are reached through free functions with no handle. They are reset
// before and after each test, so events and frames left by one test do not reach the next. The
// tests follow one path: load a script or post keys, advance frames with PLAT_frame_shown, then
// drain the queue with Pump and compare the messages.
class Win32Input : public ::testing::Test {
 protected:
  void SetUp() override {
    // Cleared first so that a script named in the environment of the test run is not picked up at
    // a queue read and mixed into the expected messages.
    PLAT_env_set("KROVANE_INPUT_SCRIPT", nullptr);
    W32_test_reset();
    W32_test_reset_windows();
    PLAT_frame_reset();
    // TearDown leaves the game window set, so a handle from an earlier test has to be dropped
    // here.
    PLAT_display_set_window(nullptr);
  }
  void TearDown() override {
    W32_test_reset();
    W32_test_reset_windows();
    PLAT_frame_reset();
  }
};

// Every message taken from the queue, keys translated as a pump does.
std::vector<MSG> Pump() {
  std::vector<MSG> out;
  MSG m;
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
    // Stored before translation: the character a key makes is posted by TranslateMessage and
    // picked up by a later pass, so it stands after its key in the result.
    out.push_back(m);
    // The quit is kept as the last element for tests to check, and whatever is still queued behind
    // it is left there.
    if (m.message == WM_QUIT) break;
    TranslateMessage(&m);
  }
  return out;
}

std::string Chars(const std::vector<MSG> &msgs) {
  std::string s;
  for (const MSG &m : msgs)
    if (m.message == WM_CHAR) s += char(m.wParam);
  return s;
}

LRESULT Quiet(HWND, UINT, WPARAM, LPARAM) { return 0; }

// Makes a shown window that takes the focus, then drains what creation and showing left behind so
// tests can count their own messages exactly. The drain is a queue read like any other: a script
// loaded before this call would lose its frame 0 events here.
HWND MakeWindow() {
  WNDCLASSEXA wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = Quiet;
  wc.lpszClassName = "input test";
  RegisterClassExA(&wc);
  HWND w = CreateWindowExA(0, "input test", "t", WS_POPUP, 0, 0, 640, 480, nullptr, nullptr,
                           nullptr, nullptr);
  ShowWindow(w, SW_SHOWNORMAL);
  Pump();
  return w;
}

}  // namespace

TEST_F(Win32Input, TranslateFollowsShiftCapsLockAndControl) {
  struct Step {
    UINT vk;
    bool down;
  };
  struct Case {
    const char *name;
    std::vector<Step> keys;
    std::string chars;
  };
  // Caps Lock toggles on its press and changes letters only, so A and 1 give "A1". Shift undoes it
  // for letters but still shifts digits, so the same A followed by 2 gives "a@".
  const Case cases[] = {
      {"plain", {{'A', true}, {'1', true}, {VK_OEM_1, true}}, "a1;"},
      {"shift", {{VK_SHIFT, true}, {'A', true}, {'1', true}, {VK_OEM_1, true}, {VK_SHIFT, false}, {'A', true}}, "A!:a"},
      {"right shift", {{VK_RSHIFT, true}, {'B', true}, {VK_RSHIFT, false}, {'B', true}}, "Bb"},
      {"caps lock", {{VK_CAPITAL, true}, {VK_CAPITAL, false}, {'A', true}, {'1', true}}, "A1"},
      {"caps lock and shift", {{VK_CAPITAL, true}, {VK_CAPITAL, false}, {VK_SHIFT, true}, {'A', true}, {'2', true}}, "a@"},
      {"caps lock twice", {{VK_CAPITAL, true}, {VK_CAPITAL, false}, {VK_CAPITAL, true}, {VK_CAPITAL, false}, {'Z', true}}, "z"},
      {"control", {{VK_CONTROL, true}, {'C', true}}, "\x03"},
      {"alt gives none", {{VK_MENU, true}, {'C', true}}, ""},
      {"keypad and keys", {{VK_NUMPAD0 + 7, true}, {VK_ADD, true}, {VK_RETURN, true}, {VK_F1, true}, {VK_LEFT, true}}, "7+\r"},
  };
  for (const Case &c : cases) {
    // Some cases end with Caps Lock on or with Shift, Control or Alt still down, which would
    // change the characters of the next case.
    W32_test_reset();
    // All keys are posted before any is read, so the modifier state must follow the messages as
    // they are taken. In the "shift" case the last A comes after the release and gives "a",
    // although the release was already queued when the first A was read.
    for (const Step &k : c.keys) PostMessageA(nullptr, k.down ? WM_KEYDOWN : WM_KEYUP, k.vk, 1);
    EXPECT_EQ(Chars(Pump()), c.chars) << c.name;
  }
  // The "caps lock and shift" case never releases Shift, so a zero here also shows that the reset
  // clears held keys.
  EXPECT_EQ(GetKeyState(VK_SHIFT), 0);
}

TEST_F(Win32Input, ScriptLinesAreReadOrReportedWithTheirLine) {
  struct Case {
    const char *line;
    bool good;
    // The arguments depend on the kind of line: down flag, key code and extended flag for a key;
    // the code for a char; x and y for a move; button number and down flag for a button; 0 for
    // focus out. Unused ones are 0.
    int frame, a0, a1, a2;
  };
  // The refused lines mark the limits: key and character codes end at 255, function keys at F12,
  // frames may not be negative or overflow, and missing or surplus words are errors. Key names
  // ignore case, so "f12" is VK_F1 + 11.
  const Case cases[] = {
      {"0 key down A", true, 0, 1, 'A', 0},
      {"12 key up Return ext", true, 12, 0, VK_RETURN, 1},
      {"3 key down f12", true, 3, 1, VK_F1 + 11, 0},
      {"3 key down 0x41", true, 3, 1, 0x41, 0},
      {"3 key down 160", true, 3, 1, 160, 0},
      {"3 key down PageDown", true, 3, 1, VK_NEXT, 0},
      {"4 char 233  # e acute", true, 4, 233, 0, 0},
      {"4 char 0xff", true, 4, 255, 0, 0},
      {"5 move 320 -2", true, 5, 320, -2, 0},
      {"6 button right down", true, 6, 2, 1, 0},
      {"7 focus out", true, 7, 0, 0, 0},
      {"8 close", true, 8, 0, 0, 0},
      {"x key down A", false, 0, 0, 0, 0},
      {"-1 close", false, 0, 0, 0, 0},
      {"99999999999 close", false, 0, 0, 0, 0},
      {"1 key sideways A", false, 0, 0, 0, 0},
      {"1 key down F13", false, 0, 0, 0, 0},
      {"1 key down 256", false, 0, 0, 0, 0},
      {"1 key down A extended", false, 0, 0, 0, 0},
      {"1 char 256", false, 0, 0, 0, 0},
      {"1 move 1", false, 0, 0, 0, 0},
      {"1 move 1 2 3", false, 0, 0, 0, 0},
      {"1 button left sideways", false, 0, 0, 0, 0},
      {"1 focus", false, 0, 0, 0, 0},
      {"1 close now", false, 0, 0, 0, 0},
      {"1 jump", false, 0, 0, 0, 0},
      {"1", false, 0, 0, 0, 0},
  };
  for (const Case &c : cases) {
    // The comment and the blank line put the tested line third, so the expected "s.txt:3:" shows
    // that skipped lines still count.
    std::string text = std::string("# a comment\n\n") + c.line + "\n";
    testing::internal::CaptureStderr();
    int bad = W32_input_script_load_text(text.data(), text.size(), "s.txt");
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(bad, c.good ? 0 : 1) << c.line;
    // Each load replaces the previous script; otherwise the count would grow from case to case.
    EXPECT_EQ(W32_input_script_count(), c.good ? 1 : 0) << c.line;
    if (!c.good) {
      EXPECT_NE(err.find("s.txt:3:"), std::string::npos) << c.line << " / " << err;
      continue;
    }
    const W32_ScriptEvent *e = W32_input_script_event(0);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->frame, c.frame) << c.line;
    EXPECT_EQ(e->arg[0], c.a0) << c.line;
    EXPECT_EQ(e->arg[1], c.a1) << c.line;
    EXPECT_EQ(e->arg[2], c.a2) << c.line;
  }
}

TEST_F(Win32Input, ScriptLimitsOnLineLengthAndEventCount) {
  // The excess length is all in the comment, yet the line is refused as a whole. The line after it
  // is still read, which leaves one event.
  std::string text = "1 close # " + std::string(300, 'x') + "\n2 close\n";
  testing::internal::CaptureStderr();
  EXPECT_EQ(W32_input_script_load_text(text.data(), text.size(), "long"), 1);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("long:1:"), std::string::npos);
  EXPECT_EQ(W32_input_script_count(), 1);

  std::string many;
  // One event per line, so the first line over the limit is number W32_SCRIPT_EVENTS_MAX + 1. The
  // line numbers expected below are written out for a limit of 100000 and must change with it.
  for (int i = 0; i < W32_SCRIPT_EVENTS_MAX + 2; i++) many += "5 char 65\n";
  testing::internal::CaptureStderr();
  EXPECT_EQ(W32_input_script_load_text(many.data(), many.size(), "many"), 2);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("many:100001:"), std::string::npos);
  EXPECT_NE(err.find("many:100002:"), std::string::npos);
  EXPECT_EQ(W32_input_script_count(), W32_SCRIPT_EVENTS_MAX);
  // A NUL inside a line, and a file that is not there.
  const char nul[] = "1 close\n2 cl\0se\n";
  testing::internal::CaptureStderr();
  // The length is passed explicitly, so the text goes on past the inner NUL; sizeof less one drops
  // only the terminator.
  EXPECT_EQ(W32_input_script_load_text(nul, sizeof nul - 1, "nul"), 1);
  // Ends the capture and drops its text; gtest allows only one stderr capture at a time.
  testing::internal::GetCapturedStderr();
  testing::internal::CaptureStderr();
  // A file that cannot be read gives -1, distinct from the count of bad lines, and also leaves the
  // script empty.
  EXPECT_EQ(W32_input_script_load("/nonexistent/script"), -1);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("/nonexistent/script"), std::string::npos);
  EXPECT_EQ(W32_input_script_count(), 0);
}

TEST_F(Win32Input, ScriptEventsWaitForTheirFrameAndBecomeWindowMessages) {
  HWND w = MakeWindow();
  const char text[] =
      "2 key down Shift\n"
      "0 move 10 20\n"
      "2 key down A\n"
      "2 key down A\n"
      "2 key up A\n"
      "2 key up Shift\n"
      "0 button left down\n"
      "5 key down Up\n"
      "5 key down Return ext\n"
      "5 char 233\n"
      "5 button left up\n"
      "6 close\n";
  ASSERT_EQ(W32_input_script_load_text(text, sizeof text - 1, "t"), 0);
  // Frame 0: at the first queue read, in file order.
  std::vector<MSG> m = Pump();
  // The frame 0 lines stand among later ones in the text, but only they are due.
  ASSERT_EQ(m.size(), 2u);
  EXPECT_EQ(m[0].message, WM_MOUSEMOVE);
  EXPECT_EQ(m[0].hwnd, w);
  EXPECT_EQ(m[0].lParam, LPARAM(10 | (20 << 16)));
  EXPECT_EQ(m[1].message, WM_LBUTTONDOWN);
  EXPECT_EQ(m[1].wParam, 1u);  // the left button held
  PLAT_frame_shown();
  EXPECT_TRUE(Pump().empty());
  PLAT_frame_shown();  // frame 2 shown: its events at the next read
  m = Pump();
  ASSERT_EQ(m.size(), 7u);  // Shift, A (char), A again (char), A up, Shift up
  EXPECT_EQ(m[0].message, WM_KEYDOWN);
  EXPECT_EQ(m[0].wParam, VK_SHIFT);
  EXPECT_EQ(uint32_t(m[1].lParam), 1u | (0x1Eu << 16));
  EXPECT_EQ(m[2].message, WM_CHAR);
  EXPECT_EQ(m[2].wParam, WPARAM('A'));
  EXPECT_EQ(uint32_t(m[3].lParam), 1u | (0x1Eu << 16) | (1u << 30));  // auto-repeat
  EXPECT_EQ(m[4].message, WM_CHAR);
  EXPECT_EQ(m[5].message, WM_KEYUP);
  // A release has both bit 30, the key was down, and bit 31, it is going up: 0xC01E0001 for A.
  EXPECT_EQ(uint32_t(m[5].lParam), 1u | (0x1Eu << 16) | (1u << 30) | (1u << 31));
  // Frames 3 and 4 pass without a read; 5's events come at the next one.
  PLAT_frame_shown();
  PLAT_frame_shown();
  PLAT_frame_shown();
  // The four lines of frame 5 have already left the script for the queue without a Pump; only the
  // close of frame 6 remains.
  EXPECT_EQ(W32_input_script_pending(), 1);  // frames shown run the pump too
  m = Pump();
  // Four lines make five messages, because Return adds its own character. The scripted char 233 is
  // a WM_CHAR from the start.
  ASSERT_EQ(m.size(), 5u);
  EXPECT_EQ(m[0].message, WM_KEYDOWN);
  EXPECT_EQ(m[0].wParam, VK_UP);
  EXPECT_EQ(uint32_t(m[0].lParam) & (1u << 24), 0u);  // ext only where the script says
  EXPECT_EQ(m[1].wParam, VK_RETURN);
  EXPECT_EQ(uint32_t(m[1].lParam), 1u | (0x1Cu << 16) | (1u << 24));
  EXPECT_EQ(m[2].message, WM_CHAR);
  EXPECT_EQ(m[2].wParam, WPARAM('\r'));
  EXPECT_EQ(m[3].message, WM_CHAR);
  EXPECT_EQ(m[3].wParam, 233u);
  EXPECT_EQ(m[4].message, WM_LBUTTONUP);
  EXPECT_EQ(m[4].wParam, 0u);
  // A button line has no coordinates, so the message carries the position of the last move, made
  // back in frame 0.
  EXPECT_EQ(m[4].lParam, LPARAM(10 | (20 << 16)));
  // Close: WM_CLOSE to the window, then the quit.
  PLAT_frame_shown();
  // Pump does not dispatch, so the quit cannot come from a window procedure answering WM_CLOSE.
  m = Pump();
  ASSERT_EQ(m.size(), 2u);
  EXPECT_EQ(m[0].message, WM_CLOSE);
  EXPECT_EQ(m[0].hwnd, w);
  EXPECT_EQ(m[1].message, WM_QUIT);
}

TEST_F(Win32Input, ScriptFromTheEnvironmentGoesToTheGameWindow) {
  krv_test::ScratchDir dir;
  std::string path = dir.File("input.txt");
  FILE *f = fopen(path.c_str(), "w");
  ASSERT_NE(f, nullptr);
  fputs("0 focus out\n1 focus in\n1 key down Escape\n", f);
  fclose(f);
  HWND other = MakeWindow();
  WNDCLASSEXA wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = Quiet;
  wc.lpszClassName = "game";
  RegisterClassExA(&wc);
  HWND game = CreateWindowExA(0, "game", "g", WS_POPUP, 0, 0, 640, 480, nullptr, nullptr, nullptr,
                              nullptr);
  // The game window is never shown, so the focus stays with the other one and the two targets can
  // be told apart.
  PLAT_display_set_window(game);  // board 0 opened on it; the other has the focus
  ASSERT_EQ(GetForegroundWindow(), other);
  PLAT_env_set("KROVANE_INPUT_SCRIPT", path.c_str());
  W32_input_script_reset();  // read again at the next queue read
  std::vector<MSG> m = Pump();
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m[0].message, WM_KILLFOCUS);
  // Focus out goes to the window that holds the focus, while focus in below goes to the game
  // window.
  EXPECT_EQ(m[0].hwnd, other);
  PLAT_frame_shown();
  m = Pump();
  ASSERT_EQ(m.size(), 3u);
  EXPECT_EQ(m[0].message, WM_SETFOCUS);
  EXPECT_EQ(m[0].hwnd, game);
  EXPECT_EQ(m[1].message, WM_KEYDOWN);
  EXPECT_EQ(m[1].hwnd, game);
  EXPECT_EQ(m[2].message, WM_CHAR);
  EXPECT_EQ(m[2].wParam, 27u);
  PLAT_env_set("KROVANE_INPUT_SCRIPT", nullptr);
}

TEST_F(Win32Input, TheScreenIs640By480UnlessATestSetsAnother) {
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 640);
  EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 480);
  W32_test_set_screen_size(800, 600);
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 800);
  // The screen size belongs to the window state, so the fixture's reset keeps a changed size from
  // reaching other tests.
  W32_test_reset_windows();
  EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 480);
}

TEST_F(Win32Input, ScriptEventsWaitForAWindowToTakeThem) {
  const char text[] = "0 key down Space\n0 char 65\n";
  ASSERT_EQ(W32_input_script_load_text(text, sizeof text - 1, "t"), 0);
  // Start-up reads the queue before the game window exists.
  EXPECT_TRUE(Pump().empty());
  // Frame 0 has come, but without a window the events stay pending instead of being lost.
  EXPECT_EQ(W32_input_script_pending(), 2);
  WNDCLASSEXA wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = Quiet;
  wc.lpszClassName = "late";
  RegisterClassExA(&wc);
  // Made by hand because MakeWindow would drain the waiting events before they could be counted.
  HWND w = CreateWindowExA(0, "late", "l", WS_POPUP, 0, 0, 640, 480, nullptr, nullptr, nullptr,
                           nullptr);
  ShowWindow(w, SW_SHOWNORMAL);
  std::vector<MSG> m = Pump();
  EXPECT_EQ(W32_input_script_pending(), 0);
  int keys = 0, chars = 0;
  for (const MSG &x : m) {
    // Creating and showing the window may queue messages too, so only the key and character
    // messages are counted.
    if (x.hwnd != w) continue;
    keys += x.message == WM_KEYDOWN;
    chars += x.message == WM_CHAR;
  }
  EXPECT_EQ(keys, 1);
  EXPECT_EQ(chars, 2);  // the Space's own and the scripted one
}

namespace {

// PostBlink gets no context pointer, so it records its calls here; the test clears the list before
// loading its script.
std::vector<int> g_posted;

// Gets the words after the kind, so "blink 3" arrives as argc 1 with "3". atoi gives 0 for text
// that is no number, so one test refuses that along with zero and negative counts. The reason set
// here is what the loader prints after the file name and line number.
int ParseBlink(int argc, char **argv, int *arg, const char **reason) {
  if (argc != 1 || (arg[0] = atoi(argv[0])) <= 0) {
    *reason = "blink wants a count";
    return -1;
  }
  return 0;
}

void PostBlink(HWND, const int *arg) { g_posted.push_back(arg[0]); }

}  // namespace

TEST_F(Win32Input, AnotherKindOfLineCanBeAdded) {
  EXPECT_EQ(W32_input_script_add_kind("key", ParseBlink, PostBlink), -1);  // taken
  EXPECT_EQ(W32_input_script_add_kind("", ParseBlink, PostBlink), -1);
  EXPECT_EQ(W32_input_script_add_kind("a-word-far-too-long", ParseBlink, PostBlink), -1);
  // A taken name is refused, so the kind is added once per process and the result kept, even if
  // gtest repeats the test.
  static bool added = W32_input_script_add_kind("blink", ParseBlink, PostBlink) == 0;
  EXPECT_TRUE(added);
  HWND w = MakeWindow();
  (void)w;
  g_posted.clear();
  const char text[] = "0 blink 3\n0 key down A\n0 blink 0\n1 blink 7\n";
  testing::internal::CaptureStderr();
  EXPECT_EQ(W32_input_script_load_text(text, sizeof text - 1, "t"), 1);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("t:3: blink wants a count"), std::string::npos);
  std::vector<MSG> m = Pump();
  EXPECT_EQ(g_posted, std::vector<int>{3});
  ASSERT_EQ(m.size(), 2u);  // the key and its character
  EXPECT_EQ(m[0].message, WM_KEYDOWN);
  PLAT_frame_shown();
  // Showing the frame is enough to run the event; no queue read comes between.
  EXPECT_EQ(g_posted, (std::vector<int>{3, 7}));
}

TEST_F(Win32Input, TerminationClosesTheGameWindowOnceItExists) {
  EXPECT_TRUE(Pump().empty());  // the first queue read takes the signal on
  // Heard before the window exists, the close waits for it, as a script's would.
  ASSERT_EQ(raise(SIGTERM), 0);
  EXPECT_TRUE(Pump().empty());
  WNDCLASSEXA wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = Quiet;
  wc.lpszClassName = "terminated";
  RegisterClassExA(&wc);
  HWND w = CreateWindowExA(0, "terminated", "t", WS_POPUP, 0, 0, 640, 480, nullptr, nullptr,
                           nullptr, nullptr);
  ShowWindow(w, SW_SHOWNORMAL);
  PLAT_frame_shown();  // frames shown read it too
  std::vector<MSG> closing;
  // Messages from creating and showing the window are in the queue as well, so only the closing
  // pair is kept.
  for (const MSG &m : Pump())
    if (m.message == WM_CLOSE || m.message == WM_QUIT) closing.push_back(m);
  ASSERT_EQ(closing.size(), 2u);
  EXPECT_EQ(closing[0].message, WM_CLOSE);
  EXPECT_EQ(closing[0].hwnd, w);
  EXPECT_EQ(closing[1].message, WM_QUIT);
  PLAT_frame_shown();
  EXPECT_TRUE(Pump().empty());  // once
  // A second one ends the process at once, without a queue read.
  EXPECT_EXIT(raise(SIGTERM), ::testing::KilledBySignal(SIGTERM), "");
}
