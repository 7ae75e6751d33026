// Test hooks of the multimedia stand-in: mixer profiles, the MCI command
// log, and the disc's state. Not part of the platform interface.
#pragma once

#include <string>
#include <vector>

#include "winmm.h"

enum WMM_MixerProfile {
  WMM_MIXER_DEFAULT = 0,   // one device: CD line and wave-out line
  WMM_MIXER_AUXILIARY = 1, // one device: auxiliary line (carrying the CD) and wave-out
  WMM_MIXER_NONE = 2,      // no mixer device
  WMM_MIXER_TWO = 3,       // two devices, each with a CD and a wave-out line
};

// Selects a profile and resets every control to its start value
// (`start` of the range 0..65535; full volume unless a test says otherwise).
void WMM_test_mixer_profile(WMM_MixerProfile profile, DWORD start = 0xFFFF);
// The raw control value of a line (component type) on a device; -1 when absent.
long WMM_test_control_value(UINT device, DWORD component_type);

// Every MCI string sent, in order, with its result: "open cdaudio=0".
const std::vector<std::string> &WMM_test_mci_log();
void WMM_test_clear_mci_log();
// Track playing on the disc (0: none) and the disc's play position in seconds.
int WMM_test_cd_track();
// Stops the disc, closes the device and forgets the log: a fresh process.
void WMM_test_reset();

// Where joysticks are read from: SDL2 when a display is open, else the
// input script (auto); or either one, chosen by a test.
enum WMM_JoySource {
  WMM_JOY_AUTO = 0,
  WMM_JOY_SDL = 1,
  WMM_JOY_SCRIPT = 2,
};
void WMM_test_joy_source(WMM_JoySource source);
// Both scripted joysticks unplugged and at rest; SDL joysticks closed and
// the joystick subsystem this stand-in started quit.
void WMM_test_joy_reset();
