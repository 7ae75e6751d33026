// Test hooks of the DirectInput stand-in. Not part of the platform interface.
#pragma once

#include "dinput.h"

// The start-up calls a test can make fail (one at a time).
enum DI_FailPoint {
  DI_FAIL_NONE = 0,
  DI_FAIL_CREATE,            // DirectInputCreateA
  DI_FAIL_ENUM,              // EnumDevices
  DI_FAIL_CREATE_DEVICE,     // CreateDevice
  DI_FAIL_QUERY_INTERFACE,   // QueryInterface for the second device interface
  DI_FAIL_DATA_FORMAT,       // SetDataFormat
  DI_FAIL_COOPERATIVE_LEVEL, // SetCooperativeLevel
};
void DI_test_fail(DI_FailPoint point);
// The attached joystick has no force feedback.
void DI_test_no_force_feedback(bool on);
// Hooks off, the log closed (KROVANE_FORCE_LOG is read again), counts zero.
void DI_test_reset();
// Objects alive: DirectInput objects, devices and effects.
int DI_test_live_objects();
