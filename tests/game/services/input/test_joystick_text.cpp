// Text entry, the raw key hook's key bits and mouse buttons, and the
// joystick polls of the control screens and menus on scripted joysticks.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "fe_switch_public.h"
#include "game_start_public.h"
#include "plat_public.h"
#include "rx_public.h"
#include "svc_public.h"
#include "win32.h"
#include "win32_input.h"
#include "winmm_testhooks.h"

namespace {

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
  for (int i = 0; i < 300; i++) TextEntryKey(10);
  EXPECT_EQ(GetTextEntryLength(), 253);
  TextEntryKey(51);
  EXPECT_EQ(GetTextEntryLength(), 254);
  EXPECT_EQ(std::string(GetTextEntry()).substr(252), "Q\n-");
  EXPECT_EQ(TextEntryActive(), 1);
  EndTextEntry();
  EXPECT_EQ(TextEntryActive(), 0);
  EXPECT_EQ(GetTextEntryLength(), 254);  // ending changes nothing else
  TextEntryTestReset();
}

std::vector<std::pair<int, int>> g_chained;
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
  KeyFrameStart();
  BeginTextEntry(0, 10);  // a message
  RawKeyCallback(16, 0);
  RawKeyCallback(17, 1);
  EXPECT_EQ(IsKeyDown(16), 1);
  EXPECT_EQ(IsKeyDown(17), 0);
  CodeEntryActive = 1;  // a code
  RawKeyCallback(16, 0);
  RawKeyCallback(17, 1);
  EXPECT_EQ(IsKeyDown(16), 0);
  EXPECT_EQ(IsKeyDown(17), 1);
  EXPECT_EQ(g_chained.size(), 5u);  // every event reaches the handler
  EndTextEntry();
  CodeEntryActive = 0;
  // A key released during a message reads up once the message ends; one
  // pressed again before the end stays down.
  SetKeyDown(20, 1);
  SetKeyDown(21, 1);
  BeginTextEntry(0, 10);
  RawKeyCallback(20, 0);
  RawKeyCallback(21, 0);
  RawKeyCallback(21, 1);
  RawKeyCallback(22, 1);
  EXPECT_EQ(IsKeyDown(20), 1);
  EndTextEntry();
  EXPECT_EQ(IsKeyDown(20), 0);
  EXPECT_EQ(IsKeyDown(21), 1);
  EXPECT_EQ(IsKeyDown(22), 0);  // pressed during the message: not seen
  EXPECT_EQ(IsKeyDown(17), 1);  // untouched
  // Mouse buttons.
  EndTextEntry();
  CodeEntryActive = 0;
  struct Step {
    int code, down, buttons;
  };
  const Step steps[] = {{103, 1, 1}, {101, 1, 5}, {102, 1, 7}, {103, 0, 6}, {101, 0, 2}, {102, 0, 0}};
  for (const Step &s : steps) {
    RawKeyCallback(s.code, s.down);
    EXPECT_EQ(MouseButtons, s.buttons) << s.code << " " << s.down;
    KeyFrameStart();
  }
  SetKeyHandler(nullptr);
  KeyTestReset();
  TextEntryTestReset();
}

// A key or button pressed and released before a frame has begun reads
// down through the next frame (its logic and its drawing); its release
// reaches the bits and the handler when the frame after begins. A key
// pressed in an earlier frame is released at once.
TEST(RawKeys, ATapShorterThanAFrameIsSeenForOneFrame) {
  KeyTestReset();
  TextEntryTestReset();
  SetKeyHandler(Chained);
  g_chained.clear();
  const int kEnter = 51, kLeftButton = 103;
  RawKeyCallback(kEnter, 1);
  RawKeyCallback(kEnter, 0);
  RawKeyCallback(kLeftButton, 1);
  RawKeyCallback(kLeftButton, 0);
  KeyFrameStart();
  // The frame: both read down; the handler has had the presses only.
  EXPECT_EQ(IsKeyDown(kEnter), 1);
  EXPECT_EQ(MouseButtons & 1, 1);
  EXPECT_EQ(g_chained, (std::vector<std::pair<int, int>>{{kEnter, 1}, {kLeftButton, 1}}));
  KeyFrameStart();
  EXPECT_EQ(IsKeyDown(kEnter), 0);
  EXPECT_EQ(MouseButtons & 1, 0);
  EXPECT_EQ(g_chained.size(), 4u);
  EXPECT_EQ(g_chained[2], std::make_pair(kEnter, 0));
  // Two taps before one frame: the second press ends the first tap first,
  // so the handler sees down, up, down and the key reads down.
  g_chained.clear();
  RawKeyCallback(kEnter, 1);
  RawKeyCallback(kEnter, 0);
  RawKeyCallback(kEnter, 1);
  EXPECT_EQ(g_chained, (std::vector<std::pair<int, int>>{{kEnter, 1}, {kEnter, 0}, {kEnter, 1}}));
  KeyFrameStart();
  KeyFrameStart();
  EXPECT_EQ(IsKeyDown(kEnter), 1);  // still held: no release came
  RawKeyCallback(kEnter, 0);        // released in a later frame: at once
  EXPECT_EQ(IsKeyDown(kEnter), 0);
  // A tap, a frame, and the same key tapped again before the next frame:
  // the first release comes before the second press.
  g_chained.clear();
  RawKeyCallback(kEnter, 1);
  RawKeyCallback(kEnter, 0);
  KeyFrameStart();
  RawKeyCallback(kEnter, 1);
  RawKeyCallback(kEnter, 0);
  EXPECT_EQ(g_chained, (std::vector<std::pair<int, int>>{{kEnter, 1}, {kEnter, 0}, {kEnter, 1}}));
  KeyFrameStart();
  EXPECT_EQ(IsKeyDown(kEnter), 1);
  KeyFrameStart();
  EXPECT_EQ(IsKeyDown(kEnter), 0);
  // Codes outside the key table pass straight through.
  g_chained.clear();
  RawKeyCallback(513, 1);
  RawKeyCallback(513, 0);
  EXPECT_EQ(g_chained.size(), 2u);
  SetKeyHandler(nullptr);
  KeyTestReset();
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
    ControlState = ControlStateRecord{};
  }
  // Both joysticks plugged in at rest, then the given lines.
  void Script(const std::string &lines) {
    WMM_test_joy_reset();
    std::string text = "0 joy 0 plug\n0 joy 1 plug\n";
    for (int j = 0; j < 2; j++)
      for (const char *a : {"X", "Y", "Z", "R", "U", "V"})
        text += "0 joy " + std::to_string(j) + " axis " + a + " 32765\n";
    text += lines;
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
  EXPECT_EQ(ControlState.axis1, 2000);
  EXPECT_EQ(ControlState.axis2, 1000);
  EXPECT_EQ(ControlState.buttons, 0x12);
  // Joystick 0 not answering: zero, then joystick 1 alone.
  Script("0 joy 0 unplug\n0 joy 1 axis Y 33000\n");
  PollMenuJoysticks();
  EXPECT_EQ(ControlState.axis1, -1000);
  EXPECT_EQ(ControlState.axis2, 32000 - 32765);
  EXPECT_EQ(ControlState.buttons, 0);
  // Neither: all zero.
  Script("0 joy 0 unplug\n0 joy 1 unplug\n");
  ControlState.axis1 = 5;
  PollMenuJoysticks();
  EXPECT_EQ(ControlState.axis1, 0);
  EXPECT_EQ(ControlState.buttons, 0);
}

TEST_F(JoyPoll, ArcadeStickAxesFlipGainAndDeadZones) {
  InputTestReset();
  InputKind = 1;
  struct Case {
    const char *lines;
    int flip;
    int axis[6];  // axis1..axis6
    int buttons;
    float gain;
  };
  const Case cases[] = {
      // Y R X are axis1 2 3 (X reversed), U V Z are axis4 5 6 (Z reversed).
      {"0 joy 1 axis Y 40000\n0 joy 1 axis R 30000\n0 joy 1 axis X 40000\n"
       "0 joy 1 axis U 34065\n0 joy 1 axis V 0\n0 joy 1 axis Z 65535\n",
       0, {7235, -2765, -7235, 1300, -32765, -32770}, 0, 40},
      {"0 joy 1 axis Y 40000\n0 joy 1 axis X 40000\n0 joy 1 axis U 34065\n0 joy 1 axis Z 65535\n",
       1, {-7235, 0, 7235, -1300, 0, 32770}, 0, 40},  // sbflip: axis4, 6, 1 and 3
      // Dead zones: 1299 (1349 for axis3) reads 0, one more does not.
      {"0 joy 1 axis Y 34064\n0 joy 1 axis X 31416\n0 joy 1 axis R 34065\n0 joy 1 axis Z 34064\n",
       0, {0, 1300, 0, 0, 0, 0}, 0, 40},
      {"0 joy 1 axis X 31415\n", 0, {0, 0, 1350, 0, 0, 0}, 0, 40},
      // Button 4 (bit 3) doubles the gain on the frame the word changes.
      {"0 joy 1 button 4 down\n", 0, {0, 0, 0, 0, 0, 0}, 0x8, 80},
      {"0 joy 1 button 4 down\n0 joy 1 button 5 down\n", 0, {0, 0, 0, 0, 0, 0}, 0x18, 80},
      {"0 joy 1 button 5 down\n", 0, {0, 0, 0, 0, 0, 0}, 0x10, 40},
      // Not answering: centred, no buttons (not full deflection).
      {"0 joy 1 unplug\n", 0, {0, 0, 0, 0, 0, 0}, 0, 40},
  };
  for (const Case &c : cases) {
    Script(c.lines);
    StickFlip = c.flip;
    ControlState.viewRequest = 4;
    EXPECT_EQ(UpdateInput(), 1);
    const int got[6] = {ControlState.axis1, ControlState.axis2, ControlState.axis3,
                        ControlState.axis4, ControlState.axis5, ControlState.axis6};
    for (int a = 0; a < 6; a++) EXPECT_EQ(got[a], c.axis[a]) << c.lines << " axis" << a + 1;
    EXPECT_EQ(ControlState.buttons, c.buttons) << c.lines;
    EXPECT_EQ(ArcadeStickGain, c.gain) << c.lines;
    EXPECT_EQ(ControlState.viewRequest, 0);
  }
  // The same word on the next frame changes the gain no more.
  Script("0 joy 1 button 4 down\n");
  UpdateInput();
  UpdateInput();
  EXPECT_EQ(ArcadeStickGain, 80);
  // Kind 2 reads no device; the dead zones still apply.
  InputKind = 2;
  ControlState.axis1 = 1299;
  ControlState.axis3 = 1350;
  EXPECT_EQ(UpdateInput(), 2);
  EXPECT_EQ(ControlState.axis1, 0);
  EXPECT_EQ(ControlState.axis3, 1350);
  EXPECT_EQ(ControlState.buttons, 0x8);
  InputKind = 0;
  StickFlip = 0;
  InputTestReset();
}

// The axis response written out: the magnitude past the dead zone,
// normalised, to the power mode + 1, times 32765 and the gain, capped.
int Response(long deviation, int dead, int mode, float gain) {
  long m = deviation < 0 ? -deviation : deviation;
  if (m <= dead) return 0;
  double v = std::pow(double(m - dead) / double(32765 - dead), mode + 1) * 32765.0 * gain;
  if (v > 32765) v = 32765;
  return int(deviation < 0 ? -v : v);
}

class Profiles : public JoyPoll {
 protected:
  void SetUp() override {
    JoyPoll::SetUp();
    InputTestReset();
    KeyTestReset();
    ResetControlProfiles(1);
    InputKind = 0;
  }
  void TearDown() override {
    ResetControlProfiles(1);
    SelectControlProfile(0);
    KeyTestReset();
    InputTestReset();
    JoyPoll::TearDown();
  }
  const int32_t *Axes() {
    axes[0] = ControlState.axis1;
    axes[1] = ControlState.axis2;
    axes[2] = ControlState.axis3;
    axes[3] = ControlState.axis4;
    axes[4] = ControlState.axis5;
    axes[5] = ControlState.axis6;
    return axes;
  }
  int32_t axes[6];
};

TEST_F(Profiles, DefaultsAndTheDevicesTheyUse) {
  struct Case {
    int profile, devices;
  };
  for (const Case &c : {Case{0, 0}, Case{1, 1}, Case{2, 1}, Case{3, 1}, Case{4, 0}}) {
    SelectControlProfile(c.profile);
    EXPECT_EQ(ScanBindingDevices(1), c.devices) << c.profile;
  }
  SelectControlProfile(4);
  ControlProfiles[4].kind[20] = 3;  // the 21st binding is not scanned
  EXPECT_EQ(ScanBindingDevices(1), 0);
  ControlProfiles[4].kind[19] = 7;
  ScanBindingDevices(1);
  EXPECT_EQ(ScanBindingDevices(0), 2);  // the last result
  SelectControlProfile(2);
  ControlBinding b;
  ASSERT_EQ(GetJoystickAxisSettings(4, &b), 0);
  EXPECT_EQ(b.kind, 6);  // profile 2's hat
  ASSERT_EQ(GetJoystickAxisSettings(0, &b), 0);
  EXPECT_EQ(b.dead_zone, 8000);
  EXPECT_EQ(b.mode, 1);
  EXPECT_FLOAT_EQ(b.gain, 4.0f / 3.0f);
  EXPECT_EQ(GetJoystickAxisSettings(21, &b), -1);
  EXPECT_EQ(SelectControlProfile(9), 2);  // out of range: unchanged
}

TEST_F(Profiles, KeySlotsOfProfileZero) {
  SelectControlProfile(0);
  struct Case {
    std::vector<int> keys;
    int32_t axis[6];
    int buttons, view;
  };
  const Case cases[] = {
      {{}, {0, 0, 0, 0, 0, 0}, 0, 0},
      {{0x46}, {0, -21843, 0, 0, 0, 0}, 0, 0},        // slot 6: turning keys at 32765 / 1.5
      {{0x46, 0x3f}, {0, 21843, 0, 0, 0, 0}, 0, 0},   // the positive slot wins
      {{0x44}, {21843, 0, 0, 0, 0, 0}, 0, 0},         // slot 9
      {{0x35, 0x2c}, {0, 0, 0, 0, 0, 32765}, 0, 0},   // slots 0 and 1: full
      {{0x34}, {0, 0, 0, -32765, 0, 0}, 0, 0},        // slot 2
      {{0xa1}, {0, 0, 0, 0, -32765, 0}, 0, 0},        // slot 4
      {{0x3b, 0x52, 0xa2, 0xa4, 0xa3, 0xa5}, {0, 0, 0, 0, 0, 0}, 0xCF, 0},
      {{0x50}, {0, 0, 0, 0, 0, 0}, 0, 2},
      {{0x50, 0x4a}, {0, 0, 0, 0, 0, 0}, 0, 4},       // slot 17 after 15
      {{0x50, 0x49}, {0, 0, 0, 0, 0, 0}, 0, 6},
      {{0x49, 0x4a}, {0, 0, 0, 0, 0, 0}, 0, 4},
  };
  for (const Case &c : cases) {
    KeyTestReset();
    for (int k : c.keys) SetKeyDown(k, 1);
    EXPECT_EQ(UpdateInput(), 0);
    const int32_t *a = Axes();
    for (int i = 0; i < 6; i++) EXPECT_EQ(a[i], c.axis[i]) << c.keys.size() << " axis" << i + 1;
    EXPECT_EQ(ControlState.buttons, c.buttons) << c.keys.size();
    EXPECT_EQ(ControlState.viewRequest, c.view) << c.keys.size();
  }
}

TEST_F(Profiles, JoystickAxesHatsAndButtons) {
  SelectControlProfile(3);  // six axes of joystick 0
  Script("0 joy 0 axis Y 16383\n0 joy 0 axis R 60000\n0 joy 0 axis X 0\n"
         "0 joy 0 button 1 down\n0 joy 0 button 4 down\n");
  UpdateInput();
  // Slot 8 (Y+) then slot 9 (Y-): an axis binding always sets the axis.
  EXPECT_EQ(ControlState.axis1, Response(32765 - 16383, 1000, 1, 4.0f / 3));
  EXPECT_EQ(ControlState.axis2, Response(32765 - 60000, 1000, 1, 4.0f / 3));  // slot 7: R-
  EXPECT_EQ(ControlState.axis5, 0);  // V at the centre; X is bound to no slot
  EXPECT_EQ(ControlState.buttons, 0x1 | 0x80);  // slot 10 button 0, slot 20 button 3
  // A joystick that does not answer reads centred.
  Script("0 joy 0 unplug\n");
  UpdateInput();
  for (int i = 0; i < 6; i++) EXPECT_EQ(Axes()[i], 0) << i;

  SelectControlProfile(2);  // the hat of joystick 0 on slots 4 (code 0) and 5 (code 4)
  struct Case {
    const char *hat;
    int32_t axis5;
  };
  const Case hats[] = {{"0", -32765},     {"4500", -32765}, {"31500", -32765}, {"18000", 32765},
                       {"13500", 32765}, {"22500", 32765}, {"9000", 0},       {"centre", 0}};
  for (const Case &h : hats) {
    Script(std::string("0 joy 0 hat ") + h.hat + "\n");
    UpdateInput();
    EXPECT_EQ(ControlState.axis5, h.axis5) << h.hat;
  }
  // Joystick 1's hat counts only at its exact angle.
  SelectControlProfile(4);
  ControlProfiles[4].kind[4] = 7;
  ControlProfiles[4].value[4] = 0;
  ControlProfiles[4].kind[13] = 7;
  ControlProfiles[4].value[13] = 2;
  for (const Case &h : {Case{"0", -32765}, Case{"4500", 0}, Case{"31500", 0}}) {
    Script(std::string("0 joy 1 hat ") + h.hat + "\n");
    UpdateInput();
    EXPECT_EQ(ControlState.axis5, h.axis5) << h.hat;
  }
  Script("0 joy 1 hat 9000\n");
  ControlState.buttons = 0x30;  // bits no slot of this profile touches
  UpdateInput();
  EXPECT_EQ(ControlState.buttons, 0x34);  // slot 13's hat sets bit 2; unbound slots leave theirs
  Script("0 joy 1 hat 4500\n");
  UpdateInput();
  EXPECT_EQ(ControlState.buttons, 0x30);
}

TEST_F(Profiles, HudSlotStepsOnItsRisingFrame) {
  SelectControlProfile(0);
  SwitchTestReset();
  SetHudLayout(0);
  SetKeyDown(0x1b, 1);
  UpdateInput();
  UpdateInput();
  EXPECT_EQ(GetHudLayout(), 1);  // once, held over two frames
  SetKeyDown(0x1b, 0);
  UpdateInput();
  SetKeyDown(0x1b, 1);
  UpdateInput();
  EXPECT_EQ(GetHudLayout(), 2);
  SwitchTestReset();
}

}  // namespace
