// Joysticks 0 and 1: the input script's joystick lines, the position and
// capability records they give, and an SDL virtual joystick read the same
// way giving the same records.

#include <gtest/gtest.h>

#include <SDL.h>

#include <cstring>
#include <string>
#include <vector>

#include "plat_public.h"
#include "win32.h"
#include "win32_input.h"
#include "winmm.h"
#include "winmm_testhooks.h"

namespace {

LRESULT Quiet(HWND, UINT, WPARAM, LPARAM) { return 0; }

// Empties the message queue without dispatching anything. The tests call it after a script is
// loaded or a frame is shown, so that the script lines then due take effect before a joystick is
// read.
void Pump() {
  MSG m;
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
  }
}

// The script, the windows, the frame count and the joysticks are state shared by the whole
// process, so they are reset both before and after each test.
class WmmJoy : public ::testing::Test {
 protected:
  void SetUp() override {
    PLAT_env_set("KROVANE_INPUT_SCRIPT", nullptr);
    W32_test_reset();
    W32_test_reset_windows();
    PLAT_frame_reset();
    PLAT_display_set_window(nullptr);
    WMM_test_joy_reset();
    // With the source fixed to the script, a real joystick on the machine cannot change the
    // results; TearDown goes back to the automatic choice.
    WMM_test_joy_source(WMM_JOY_SCRIPT);
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = Quiet;
    wc.lpszClassName = "joy test";
    RegisterClassExA(&wc);
    HWND w = CreateWindowExA(0, "joy test", "j", WS_POPUP, 0, 0, 640, 480, nullptr, nullptr,
                             nullptr, nullptr);
    ShowWindow(w, SW_SHOWNORMAL);
    // Drops the messages that making and showing the window left behind, so a test starts with an
    // empty queue.
    Pump();
  }
  void TearDown() override {
    WMM_test_joy_reset();
    WMM_test_joy_source(WMM_JOY_AUTO);
    W32_test_reset();
    W32_test_reset_windows();
    PLAT_frame_reset();
  }
  // Loads the script and posts what frame 0 holds; the number of bad lines.
  int Script(const std::string &text) {
    // "joy" is the name that messages about bad lines start with, as in "joy:1:".
    int bad = W32_input_script_load_text(text.data(), text.size(), "joy");
    Pump();
    return bad;
  }
};

// Starts each record from the same byte pattern, so a field that was not written reads 0xABABABAB.
// It also lets two records be compared with memcmp, since bytes that neither read wrote are equal.
JOYINFOEX Read(UINT id, MMRESULT *r, DWORD flags = JOY_RETURNALL) {
  JOYINFOEX j;
  memset(&j, 0xAB, sizeof j);  // fields not asked for keep what they held
  j.dwSize = sizeof j;
  j.dwFlags = flags;
  *r = joyGetPosEx(id, &j);
  return j;
}

TEST_F(WmmJoy, RecordsAreTheWindowsLayout) {
  // Thirteen fields of four bytes make 52, and dwPOV is the eleventh, at 40. In JOYCAPSA two
  // 16-bit ids and a 32-byte name come before wXmin, at 36.
  EXPECT_EQ(sizeof(JOYINFOEX), 52u);
  EXPECT_EQ(offsetof(JOYINFOEX, dwPOV), 40u);
  EXPECT_EQ(offsetof(JOYCAPSA, wXmin), 36u);
}

TEST_F(WmmJoy, ScriptedJoystickReadsWhatItsLinesSet) {
  MMRESULT r;
  Read(0, &r);
  EXPECT_EQ(r, JOYERR_UNPLUGGED);  // scripted joysticks start unplugged
  // The first number of a line is its frame, so all but the last line are due at once. Axis
  // letters work in either case, and button 4 goes down and up again, so it must not show in the
  // record.
  ASSERT_EQ(Script("0 joy 0 plug\n"
                   "0 joy 0 axis X 0\n0 joy 0 axis y 65535\n0 joy 0 axis Z 100\n"
                   "0 joy 0 axis R 40000\n0 joy 0 axis U 1\n0 joy 0 axis V 65534\n"
                   "0 joy 0 button 1 down\n0 joy 0 button 10 down\n0 joy 0 button 4 down\n"
                   "0 joy 0 button 4 up\n0 joy 0 hat 27000\n"
                   "1 joy 0 unplug\n"),
            0);
  JOYINFOEX j = Read(0, &r);
  ASSERT_EQ(r, JOYERR_NOERROR);
  EXPECT_EQ(j.dwSize, 52u);
  EXPECT_EQ(j.dwFlags, JOY_RETURNALL);
  const DWORD axes[] = {j.dwXpos, j.dwYpos, j.dwZpos, j.dwRpos, j.dwUpos, j.dwVpos};
  const DWORD want[] = {0, 65535, 100, 40000, 1, 65534};
  for (int a = 0; a < 6; a++) EXPECT_EQ(axes[a], want[a]) << "axis " << a;
  // Button n is bit n - 1: buttons 1 and 10 give 0x001 + 0x200.
  EXPECT_EQ(j.dwButtons, 0x201u);
  // This is how many buttons are down, not the number of one of them.
  EXPECT_EQ(j.dwButtonNumber, 2u);
  // Hundredths of a degree: 270 degrees, which is left.
  EXPECT_EQ(j.dwPOV, 27000u);
  Read(1, &r);
  EXPECT_EQ(r, JOYERR_UNPLUGGED);  // the other one was never plugged in

  // Only the fields asked for are written.
  j = Read(0, &r, JOY_RETURNY | JOY_RETURNPOV);
  EXPECT_EQ(j.dwYpos, 65535u);
  EXPECT_EQ(j.dwPOV, 27000u);
  EXPECT_EQ(j.dwXpos, 0xABABABABu);
  EXPECT_EQ(j.dwButtons, 0xABABABABu);

  JOYCAPSA c;
  ASSERT_EQ(joyGetDevCapsA(0, &c, sizeof c), JOYERR_NOERROR);
  EXPECT_EQ(c.wNumAxes, 6u);
  EXPECT_EQ(c.wNumButtons, 10u);
  EXPECT_EQ(c.wXmax, 65535u);
  // X and Y have no flag of their own, so six axes give only four axis flags.
  EXPECT_EQ(c.wCaps, JOYCAPS_HASZ | JOYCAPS_HASR | JOYCAPS_HASU | JOYCAPS_HASV | JOYCAPS_HASPOV |
                         JOYCAPS_POV4DIR | JOYCAPS_POVCTS);

  // Unplugged at frame 1, it reads at rest once plugged in again.
  PLAT_frame_shown();
  // The frame count has moved on to 1, so this pump brings in the script's unplug line.
  Pump();
  Read(0, &r);
  EXPECT_EQ(r, JOYERR_UNPLUGGED);
  EXPECT_EQ(joyGetDevCapsA(0, &c, sizeof c), JOYERR_UNPLUGGED);
  // No axis or button line follows the plug, so the old state, with X at 0 and two buttons down,
  // must have been dropped by the unplugging.
  Script("0 joy 0 plug\n0 joy 0 hat centre\n");
  j = Read(0, &r);
  ASSERT_EQ(r, JOYERR_NOERROR);
  EXPECT_EQ(j.dwXpos, 32767u);
  EXPECT_EQ(j.dwButtons, 0u);
  EXPECT_EQ(j.dwPOV, JOY_POVCENTERED);
}

TEST_F(WmmJoy, BadCallsAndBadLinesAreRefused) {
  Script("0 joy 0 plug\n");
  MMRESULT r;
  // Only joysticks 0 and 1 exist; a higher id is a bad parameter, not an unplugged stick.
  Read(2, &r);
  EXPECT_EQ(r, JOYERR_PARMS);
  JOYINFOEX j{};
  // Four bytes short of the real size.
  j.dwSize = 48;
  j.dwFlags = JOY_RETURNALL;
  EXPECT_EQ(joyGetPosEx(0, &j), MMSYSERR_INVALPARAM);
  EXPECT_EQ(joyGetPosEx(0, nullptr), MMSYSERR_INVALPARAM);
  JOYCAPSA c;
  EXPECT_EQ(joyGetDevCapsA(0, &c, sizeof c - 1), MMSYSERR_INVALPARAM);
  EXPECT_EQ(joyGetDevCapsA(7, &c, sizeof c), JOYERR_PARMS);

  // Each line breaks one rule: joysticks are 0 and 1, axis values 0 to 65535, buttons 1 to 10, and
  // a hat takes an angle below a full turn or "centre". A missing, unknown or extra word is
  // refused too.
  const char *bad[] = {
      "0 joy 2 plug",          "0 joy 0",
      "0 joy 0 wobble",        "0 joy 0 axis W 5",
      "0 joy 0 axis X 65536",  "0 joy 0 axis X -1",
      "0 joy 0 axis XY 5",     "0 joy 0 button 0 down",
      "0 joy 0 button 11 down", "0 joy 0 button 3 pressed",
      "0 joy 0 hat 36000",     "0 joy 0 hat middle",
      "0 joy 0 plug now",      "0 joy x plug",
  };
  for (const char *line : bad) {
    // Captured for each line on its own, so that a message left by an earlier line cannot satisfy
    // the check.
    testing::internal::CaptureStderr();
    EXPECT_EQ(Script(std::string(line) + "\n"), 1) << line;
    EXPECT_NE(testing::internal::GetCapturedStderr().find("joy:1: joy"), std::string::npos) << line;
  }
}

// The same state given to an SDL virtual joystick and by the script.
struct Pose {
  // SDL's axes run from -32768 to 32767 and the records from 0 to 65535, so the script is given
  // the value plus 32768: 1000 becomes 33768.
  Sint16 sdl_axis[6];
  int buttons[3];  // 1-based, 0 unused
  Uint8 sdl_hat;
  // The direction of sdl_hat as the script writes it: right and down together are "13500".
  const char *hat;
};

TEST_F(WmmJoy, SdlVirtualJoystickAndScriptGiveEqualRecords) {
  // The dummy driver needs no screen. SDL reads the hint when video starts, so it is set before
  // that.
  SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_JOYSTICK), 0) << SDL_GetError();
  int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 6, 10, 1);
  // The test reads joystick 0, so the virtual stick has to be SDL's first; another joystick on the
  // machine would take that place.
  ASSERT_EQ(index, 0) << SDL_GetError();
  SDL_Joystick *v = SDL_JoystickOpen(index);
  ASSERT_NE(v, nullptr);
  WMM_test_joy_source(WMM_JOY_AUTO);  // a display is open: SDL's joysticks

  const Pose poses[] = {
      {{-32768, 32767, 0, 1000, -1000, 12345}, {1, 10, 0}, SDL_HAT_UP, "0"},
      {{0, 0, 0, 0, 0, 0}, {0, 0, 0}, SDL_HAT_CENTERED, "centre"},
      {{100, -100, 32767, -32768, 7, -7}, {2, 3, 5}, SDL_HAT_RIGHTDOWN, "13500"},
      {{-1, -1, -1, -1, -1, -1}, {9, 0, 0}, SDL_HAT_LEFT, "27000"},
  };
  // In SDL's axis order, so axis 0 is X and axis 5 is V.
  const char axis_names[] = "XYZRUV";
  for (const Pose &p : poses) {
    // Unplugging first clears the pose before this one; the lines below name only the buttons that
    // are down and would leave old ones pressed.
    std::string script = "0 joy 0 unplug\n0 joy 0 plug\n";
    for (int a = 0; a < 6; a++) {
      SDL_JoystickSetVirtualAxis(v, a, p.sdl_axis[a]);
      script += "0 joy 0 axis " + std::string(1, axis_names[a]) + " " +
                std::to_string(p.sdl_axis[a] + 32768) + "\n";
    }
    for (int b = 0; b < 10; b++) {
      bool down = false;
      // Poses count buttons from 1 and SDL from 0, so button 10 is b = 9. An unused 0 never equals
      // b + 1.
      for (int n : p.buttons) down |= n == b + 1;
      SDL_JoystickSetVirtualButton(v, b, down ? SDL_PRESSED : SDL_RELEASED);
      if (down) script += "0 joy 0 button " + std::to_string(b + 1) + " down\n";
    }
    SDL_JoystickSetVirtualHat(v, 0, p.sdl_hat);
    script += std::string("0 joy 0 hat ") + p.hat + "\n";

    // The pass before this one left the source on the script.
    WMM_test_joy_source(WMM_JOY_AUTO);
    MMRESULT r;
    JOYINFOEX from_sdl = Read(0, &r);
    ASSERT_EQ(r, JOYERR_NOERROR);
    JOYCAPSA caps_sdl;
    ASSERT_EQ(joyGetDevCapsA(0, &caps_sdl, sizeof caps_sdl), JOYERR_NOERROR);
    Read(1, &r);
    EXPECT_EQ(r, JOYERR_UNPLUGGED);  // one SDL joystick only

    WMM_test_joy_source(WMM_JOY_SCRIPT);
    ASSERT_EQ(Script(script), 0);
    JOYINFOEX from_script = Read(0, &r);
    ASSERT_EQ(r, JOYERR_NOERROR);
    JOYCAPSA caps_script;
    ASSERT_EQ(joyGetDevCapsA(0, &caps_script, sizeof caps_script), JOYERR_NOERROR);

    // Compares every byte, the fill in unwritten fields included, so the two sources must also
    // write the same set of fields.
    EXPECT_EQ(memcmp(&from_sdl, &from_script, sizeof from_sdl), 0)
        << "hat " << p.hat << ": X " << from_sdl.dwXpos << "/" << from_script.dwXpos << " buttons "
        << from_sdl.dwButtons << "/" << from_script.dwButtons << " pov " << from_sdl.dwPOV << "/"
        << from_script.dwPOV;
    EXPECT_STRNE(caps_sdl.szPname, caps_script.szPname);  // read from SDL, not the script
    // The same shape; only the name and maker differ.
    EXPECT_EQ(caps_sdl.wCaps, caps_script.wCaps);
    EXPECT_EQ(caps_sdl.wNumAxes, caps_script.wNumAxes);
    EXPECT_EQ(caps_sdl.wNumButtons, caps_script.wNumButtons);
    EXPECT_EQ(caps_sdl.wXmax, caps_script.wXmax);
  }

  // Detached, it is unplugged.
  WMM_test_joy_source(WMM_JOY_SDL);
  // The script's joystick 0 is still plugged in, so the detaching shows only because the source is
  // now SDL.
  SDL_JoystickClose(v);
  SDL_JoystickDetachVirtual(index);
  MMRESULT r;
  Read(0, &r);
  EXPECT_EQ(r, JOYERR_UNPLUGGED);
  // Done while SDL's joysticks are still up, so that no state about one outlasts them.
  WMM_test_joy_reset();
  SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_JOYSTICK);
}

// The capability flags follow the stick's own axes and hat: a two-axis
// stick has no Z axis, and the game's binding scan must not offer one.
TEST_F(WmmJoy, CapsFlagOnlyTheAxesAndHatTheStickHas) {
  struct Shape {
    // Axes are counted in the order X, Y, Z, R, U, V: a third axis adds the Z flag and a fifth
    // reaches U, while the first two add none.
    int axes, hats;
    UINT caps;
  };
  // A stick with a hat gets all three flags together, and one without a hat gets none.
  const UINT pov = JOYCAPS_HASPOV | JOYCAPS_POV4DIR | JOYCAPS_POVCTS;
  const Shape shapes[] = {
      {2, 0, 0},
      {2, 1, pov},
      {3, 0, JOYCAPS_HASZ},
      {4, 0, JOYCAPS_HASZ | JOYCAPS_HASR},
      {5, 1, JOYCAPS_HASZ | JOYCAPS_HASR | JOYCAPS_HASU | pov},
  };
  SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_JOYSTICK), 0) << SDL_GetError();
  WMM_test_joy_source(WMM_JOY_SDL);
  for (const Shape &s : shapes) {
    SCOPED_TRACE(testing::Message() << s.axes << " axes, " << s.hats << " hats");
    int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_FLIGHT_STICK, s.axes, 4, s.hats);
    // Index 0 is free again for each shape because the pass before detached its stick.
    ASSERT_EQ(index, 0) << SDL_GetError();
    JOYCAPSA c;
    // The test does not open the stick itself, so the call has to find and read it unaided.
    ASSERT_EQ(joyGetDevCapsA(0, &c, sizeof c), JOYERR_NOERROR);
    EXPECT_EQ(c.wCaps, s.caps);
    EXPECT_EQ(c.wNumAxes, UINT(s.axes));
    EXPECT_EQ(c.wNumButtons, 4u);
    // An axis the stick lacks reads at rest.
    MMRESULT r;
    JOYINFOEX j = Read(0, &r);
    ASSERT_EQ(r, JOYERR_NOERROR);
    if (s.axes < 3) {
      // Z is written even though the stick has no such axis: the rest value replaces the 0xAB
      // fill.
      EXPECT_EQ(j.dwZpos, 32767u);
    }
    SDL_JoystickDetachVirtual(index);
    Read(0, &r);
    EXPECT_EQ(r, JOYERR_UNPLUGGED);
  }
  WMM_test_joy_reset();
  SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_JOYSTICK);
}

}  // namespace
