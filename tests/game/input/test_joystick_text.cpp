// Text entry, the raw key hook's key bits and mouse buttons, and the
// joystick polls of the control screens and menus on scripted joysticks.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "plat_public.h"
#include "rx_public.h"
#include "svc_public.h"
#include "win32.h"
#include "win32_input.h"
#include "winmm_testhooks.h"

namespace {

// Types each row's key codes into a fresh entry and checks both the text and the count. The two
// differ by the cursor mark, which appears in the text but is not counted: with the mark on, keys
// 10 and 11 give "QA-" and 2. A backspace on an empty entry does nothing, so a third one after two
// letters does not disturb the "S" that follows.
TEST(TextEntry, KeysTypeTheirCharacters) {
  struct Case {
    const char *name;
    int cursor, max;
    std::vector<int> keys;
    const char *text;
    int count;
  };
  const Case cases[] = {
      {"letters digits space quote hyphen", 0, 20, {10, 11, 8, 83, 50, 47, 46}, "QA1 \"-0", 7},
      {"keys without a character", 0, 20, {0, 1, 55, 146, 10}, "Q", 1},
      {"backspace", 0, 20, {10, 11, 61, 61, 61, 12}, "S", 1},
      {"keypad digits", 0, 20, {59, 58, 64, 65, 63, 69, 70, 67, 68, 75}, "0123456789", 10},
      {"full: letters and digits stop", 0, 2, {10, 11, 12, 59}, "QA", 2},
      {"full: one newline still fits", 0, 2, {10, 11, 51}, "QA\n", 3},
      {"return and keypad return", 0, 20, {10, 51, 82}, "Q\n\n", 3},
      {"cursor mark after the text", 1, 20, {10, 11}, "QA-", 2},
      {"cursor on a release", 1, 20, {0}, "-", 0},
      {"maximum over 253 is 253", 0, 1000, {}, "", 0},
  };
  for (const Case &c : cases) {
    TextEntryTestReset();
    BeginTextEntry(c.cursor, c.max);
    for (int k : c.keys) TextEntryKey(k);
    EXPECT_EQ(std::string(GetTextEntry()), c.text) << c.name;
    EXPECT_EQ(GetTextEntryLength(), c.count) << c.name;
  }
  // The maximum is capped at 253.
  TextEntryTestReset();
  BeginTextEntry(1, 1000);
  // Of the 300 letters 253 are kept. The newline sent next may go one past the maximum, which
  // makes 254.
  for (int i = 0; i < 300; i++) TextEntryKey(10);
  EXPECT_EQ(GetTextEntryLength(), 253);
  TextEntryKey(51);
  EXPECT_EQ(GetTextEntryLength(), 254);
  // Index 252 holds the last Q, 253 the newline and 254 the mark, so the string is one longer than
  // the count.
  EXPECT_EQ(std::string(GetTextEntry()).substr(252), "Q\n-");
  EXPECT_EQ(TextEntryActive(), 1);
  EndTextEntry();
  EXPECT_EQ(TextEntryActive(), 0);
  EXPECT_EQ(GetTextEntryLength(), 254);  // ending changes nothing else
  TextEntryTestReset();
}

std::vector<std::pair<int, int>> g_chained;
// The 42 lets the test see that RawKeyCallback returns the handler's own answer.
int Chained(int code, int down) {
  g_chained.push_back({code, down});
  return 42;
}

TEST(RawKeys, BitsStandStillDuringAMessageAndFollowDuringACode) {
  KeyTestReset();
  TextEntryTestReset();
  SetKeyHandler(Chained);
  g_chained.clear();
  EXPECT_EQ(RawKeyCallback(16, 1), 42);
  EXPECT_EQ(IsKeyDown(16), 1);
  // From here the bits are frozen: the release of 16 and the press of 17 leave 16 down and 17 up,
  // though both still reach the handler.
  BeginTextEntry(0, 10);  // a message
  RawKeyCallback(16, 0);
  RawKeyCallback(17, 1);
  EXPECT_EQ(IsKeyDown(16), 1);
  EXPECT_EQ(IsKeyDown(17), 0);
  // The message is still open, so the same two events taking effect now shows that the code flag
  // overrides the freeze.
  CodeEntryActive = 1;  // a code
  RawKeyCallback(16, 0);
  RawKeyCallback(17, 1);
  EXPECT_EQ(IsKeyDown(16), 0);
  EXPECT_EQ(IsKeyDown(17), 1);
  EXPECT_EQ(g_chained.size(), 5u);  // every event reaches the handler
  // Mouse buttons.
  EndTextEntry();
  CodeEntryActive = 0;
  struct Step {
    int code, down, buttons;
  };
  // Each button has its own bit: 103 is 1, 102 is 2, 101 is 4. The presses add up to 1, 5 and 7,
  // and the releases take the same bits away, leaving 6, 2 and 0.
  const Step steps[] = {{103, 1, 1}, {101, 1, 5}, {102, 1, 7}, {103, 0, 6}, {101, 0, 2}, {102, 0, 0}};
  for (const Step &s : steps) {
    RawKeyCallback(s.code, s.down);
    EXPECT_EQ(MouseButtons, s.buttons) << s.code << " " << s.down;
  }
  // Takes Chained out again, so that key events of later tests do not end up in g_chained.
  SetKeyHandler(nullptr);
  KeyTestReset();
  TextEntryTestReset();
}

LRESULT Quiet(HWND, UINT, WPARAM, LPARAM) { return 0; }

class JoyPoll : public ::testing::Test {
 protected:
  void SetUp() override {
    PLAT_env_set("KROVANE_INPUT_SCRIPT", nullptr);
    W32_test_reset();
    W32_test_reset_windows();
    PLAT_frame_reset();
    WMM_test_joy_reset();
    WMM_test_joy_source(WMM_JOY_SCRIPT);
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = Quiet;
    wc.lpszClassName = "poll test";
    RegisterClassExA(&wc);
    HWND w = CreateWindowExA(0, "poll test", "p", WS_POPUP, 0, 0, 64, 64, nullptr, nullptr, nullptr,
                             nullptr);
    ShowWindow(w, SW_SHOWNORMAL);
  }
  void TearDown() override {
    WMM_test_joy_reset();
    WMM_test_joy_source(WMM_JOY_AUTO);
    W32_test_reset();
    W32_test_reset_windows();
    // PollMenuJoysticks writes this global, which outlives the fixture.
    ControlState = ControlStateRecord{};
  }
  // Both joysticks plugged in at rest, then the given lines.
  void Script(const std::string &lines) {
    // One test loads several scripts, and a held button or an unplugged joystick from the previous
    // one must not carry over.
    WMM_test_joy_reset();
    std::string text = "0 joy 0 plug\n0 joy 1 plug\n";
    for (int j = 0; j < 2; j++)
      for (const char *a : {"X", "Y", "Z", "R", "U", "V"})
        text += "0 joy " + std::to_string(j) + " axis " + a + " 32765\n";
    // The test's lines come after the rest positions, so its own axis values replace 32765.
    text += lines;
    // A failed ASSERT here only leaves Script; the calling test goes on.
    ASSERT_EQ(W32_input_script_load_text(text.data(), text.size(), "poll"), 0);
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
    }
  }
};

TEST_F(JoyPoll, BindingReportsTheFirstActiveInput) {
  struct Case {
    const char *lines;
    int joystick, buttons_only, kind, code;
  };
  // The kind is 2 for a button, 4 for an axis and 6 for the hat, plus the joystick number. An axis
  // has two codes, the odd one for a high value and the next for a low one: X gives 1 or 2, V low
  // gives 12. A button's code is its number less one.
  const Case cases[] = {
      {"", 0, 0, 0, 0},
      {"0 joy 0 axis X 48766\n", 0, 0, 4, 1},   // deviation +16001
      {"0 joy 0 axis X 48765\n", 0, 0, 0, 0},   // +16000: not past it
      {"0 joy 0 axis X 16764\n", 0, 0, 4, 2},
      {"0 joy 1 axis Y 0\n", 1, 0, 5, 4},
      {"0 joy 0 axis X 65535\n0 joy 0 axis V 0\n", 0, 0, 4, 12},  // a later axis wins
      {"0 joy 0 axis R 65535\n0 joy 0 button 3 down\n", 0, 1, 2, 2},  // buttons only
      {"0 joy 0 button 10 down\n0 joy 0 button 4 down\n", 0, 0, 2, 3},  // the lowest
      {"0 joy 1 button 2 down\n", 1, 0, 3, 1},
      {"0 joy 0 hat 9000\n", 0, 0, 6, 2},
      {"0 joy 1 hat 27000\n", 1, 0, 7, 6},
      {"0 joy 0 hat 4500\n", 0, 0, 6, 0},  // between directions: 0
      {"0 joy 0 hat 18000\n0 joy 0 button 1 down\n", 0, 0, 2, 0},  // buttons before the hat
      {"0 joy 0 unplug\n0 joy 0 button 1 down\n", 0, 0, 0, 0},      // not answering
  };
  for (const Case &c : cases) {
    Script(c.lines);
    // Starting at -1 shows that the poll writes both results even when no input is active.
    int kind = -1, code = -1;
    PollJoystickBinding(c.joystick, c.buttons_only, &kind, &code);
    EXPECT_EQ(kind, c.kind) << c.lines;
    EXPECT_EQ(code, c.code) << c.lines;
  }
}

TEST_F(JoyPoll, MenusAddBothJoysticksAroundTheirOwnCentre) {
  Script("0 joy 0 axis X 32000\n0 joy 0 axis Y 30000\n0 joy 0 button 2 down\n"
         "0 joy 1 axis X 31000\n0 joy 1 axis Y 32000\n0 joy 1 button 5 down\n");
  PollMenuJoysticks();
  // Each joystick adds 32000 - Y to axis1 and 32000 - X to axis2. Here that is 2000 + 0 and 0 +
  // 1000. Button n sets bit n - 1, so 2 and 5 give 0x02 | 0x10.
  EXPECT_EQ(ControlState.axis1, 2000);
  EXPECT_EQ(ControlState.axis2, 1000);
  EXPECT_EQ(ControlState.buttons, 0x12);
  // Joystick 0 not answering: zero, then joystick 1 alone.
  Script("0 joy 0 unplug\n0 joy 1 axis Y 33000\n");
  PollMenuJoysticks();
  EXPECT_EQ(ControlState.axis1, -1000);
  // X rests at 32765, not at the menus' centre of 32000, so even an untouched axis gives -765.
  EXPECT_EQ(ControlState.axis2, 32000 - 32765);
  EXPECT_EQ(ControlState.buttons, 0);
  // Neither: all zero.
  Script("0 joy 0 unplug\n0 joy 1 unplug\n");
  // A leftover value shows that the poll clears the axis rather than leaving it when no joystick
  // answers.
  ControlState.axis1 = 5;
  PollMenuJoysticks();
  EXPECT_EQ(ControlState.axis1, 0);
  EXPECT_EQ(ControlState.buttons, 0);
}

}  // namespace
