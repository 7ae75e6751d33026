// The force-feedback joystick: opened through DirectInput 5, its effects
// made from the project file by name into 32 numbered slots, and scaled by
// one strength (the options' force level). A missing device, or a step of
// its start that fails, leaves every effect call doing nothing.

#include <cstdio>

#include "dinput.h"
#include "game_start_public.h"
#include "iforce.h"
#include "svc_public.h"

// Effects depend on a chain: ForceFeedbackInit makes the device, ForceLoadProject needs that
// device, ForceCreateEffect needs the project, and the ForceEffect calls need a filled slot. They
// share fs and the globals below; ForceStrength scales every level sent to the device. Beside
// this, ForceActivate turns window messages into acquiring or giving up the device.
int ForceDevicePresent = 1;
float ForceStrength = 1.0f;
// The wanted state taken from window messages, not proof that Acquire succeeded.
int ForceActive;

namespace {

// Window messages the activation follows.
constexpr unsigned FORCE_WM_ACTIVATE = 0x0006;
constexpr unsigned FORCE_WM_ENTERSIZEMOVE = 0x0231;
constexpr unsigned FORCE_WM_EXITSIZEMOVE = 0x0232;
constexpr unsigned FORCE_WA_ACTIVE = 1;
constexpr unsigned FORCE_WA_CLICKACTIVE = 2;

// Holds one reference for each pointer that is not null; ForceFeedbackShutdown gives them back.
struct ForceState {
  IDirectInputA *input;
  IDirectInputDevice2A *device;
  HIFORCEPROJECT project;
  IDirectInputEffect *slot[FORCE_SLOTS];
};

ForceState fs;

// The slot's effect, or null: an empty slot, or a number outside 0..31.
IDirectInputEffect *force_effect(int slot) {
  if (slot < 0 || slot >= FORCE_SLOTS) return nullptr;
  return fs.slot[slot];
}

BOOL force_first_device(const DIDEVICEINSTANCEA *, void *ref) {
  *static_cast<bool *>(ref) = true;
  return DIENUM_STOP;
}

// The shutdown must come before ForceDevicePresent is cleared, because it returns at once when
// that flag is 0 and would leave a half-opened device behind.
int force_fail(const char *message) {
  std::printf("%s", message);
  ForceFeedbackShutdown();
  ForceStrength = 0;
  ForceDevicePresent = 0;
  return 0;
}

// Both axis conditions' positive coefficients become value.
HRESULT force_set_coefficients(IDirectInputEffect *e, LONG value, DWORD extra, DWORD gain) {
  DICONDITION cond[2];
  DIEFFECT p{};
  p.dwSize = sizeof p;
  p.cbTypeSpecificParams = sizeof cond;
  p.lpvTypeSpecificParams = cond;
  // The conditions are read first so that their other fields go back unchanged.
  HRESULT r = e->GetParameters(&p, DIEP_TYPESPECIFICPARAMS);
  if (r != DI_OK) return r;
  cond[0].lPositiveCoefficient = value;
  cond[1].lPositiveCoefficient = value;
  // The gain is only taken up when extra contains DIEP_GAIN; ForceEffectPlay passes 0 for both.
  p.dwGain = gain;
  return e->SetParameters(&p, DIEP_TYPESPECIFICPARAMS | extra);
}

void force_apply_activation() {
  if (!fs.device) return;
  if (ForceActive) fs.device->Acquire();
  else fs.device->Unacquire();
}

}  // namespace

int ForceFeedbackInit() {
  GAME_trace("ForceFeedbackInit");
  if (DirectInputCreateA(GetModuleHandleA(nullptr), DIRECTINPUT_VERSION_5, &fs.input, nullptr) !=
      DI_OK)
    return force_fail("ERROR: DirectInput -> no force feedback support\nDirectX 5 or later required.\n");
  bool found = false;
  if (fs.input->EnumDevices(DIDEVTYPE_JOYSTICK, force_first_device, &found, DIEDFL_ATTACHEDONLY) !=
      DI_OK)
    return force_fail("ERROR: EnumDevices()\n");
  // The enumeration worked and offered nothing: say what is missing, the
  // usual case on a machine without such a stick.
  if (!found) return force_fail("ERROR: EnumDevices(): no force-feedback joystick attached\n");
  IDirectInputDeviceA *first = nullptr;
  if (fs.input->CreateDevice(nullptr, &first, nullptr) != DI_OK)
    return force_fail("ERROR: CreateDevice()\n");
  void *second = nullptr;
  HRESULT r = first->QueryInterface(IID_IDirectInputDevice2A, &second);
  // QueryInterface took its own reference, so the first interface is released whether or not it
  // succeeded.
  first->Release();
  if (r != DI_OK) return force_fail("ERROR: QuerryInterface()\n");
  fs.device = static_cast<IDirectInputDevice2A *>(second);
  if (fs.device->SetDataFormat(&c_dfDIJoystick) != DI_OK)
    return force_fail("ERROR: SetDataFormat()\n");
  // Force feedback needs exclusive access. In the foreground mode the device is lost when the
  // window loses focus, hence ForceActivate. MainWindow must be set before this.
  if (fs.device->SetCooperativeLevel(static_cast<HWND>(MainWindow),
                                     DISCL_EXCLUSIVE | DISCL_FOREGROUND) != DI_OK)
    return force_fail("ERROR: SetCooperativeLevel()\n");
  fs.device->Acquire();
  ForceActive = 1;
  DIDEVCAPS caps{};
  caps.dwSize = sizeof caps;
  // The enumeration asked only for an attached joystick, so the force-feedback capability is
  // tested here.
  if (fs.device->GetCapabilities(&caps) == DI_OK && (caps.dwFlags & DIDC_FORCEFEEDBACK)) {
    std::printf("ForceFeedback OK.\n");
    return 1;
  }
  return force_fail("ForceFeedback absent\n");
}

// Releases effects, project, device and input in that order, the reverse of their making. Each
// pointer is nulled, so a repeated call finds nothing to release.
int ForceFeedbackShutdown() {
  GAME_trace("ForceFeedbackShutdown");
  if (!ForceDevicePresent) return 0;
  for (IDirectInputEffect *&e : fs.slot) {
    if (e) e->Release();
    e = nullptr;
  }
  if (fs.project) IFReleaseProject(fs.project);
  fs.project = nullptr;
  if (fs.device) {
    fs.device->Unacquire();
    fs.device->Release();
    fs.device = nullptr;
  }
  if (fs.input) fs.input->Release();
  fs.input = nullptr;
  ForceActive = 0;
  return 0;
}

// The old project goes before the new one is read, so a failed load leaves none. Effects already
// in slots stay.
int ForceLoadProject(const char *path) {
  if (ForceStrength <= 0 || !fs.device) return 0;
  if (fs.project) IFReleaseProject(fs.project);
  fs.project = IFLoadProjectFile(path, fs.device);
  return fs.project ? 1 : 0;
}

int ForceCreateEffect(const char *name, int slot) {
  if (ForceStrength <= 0 || !fs.project || slot < 0 || slot >= FORCE_SLOTS) return 0;
  IDirectInputEffect **list = IFCreateEffects(fs.project, name, nullptr);
  if (!list) return 0;
  if (fs.slot[slot]) fs.slot[slot]->Release();
  // The slot takes over the list's reference to the first effect; the null-terminated rest is
  // released below.
  fs.slot[slot] = list[0];
  for (int i = 1; list[i]; i++) list[i]->Release();  // one effect a slot
  return 1;
}

int ForceReleaseProject() {
  if (ForceStrength <= 0 || !fs.project) return 0;
  IFReleaseProject(fs.project);
  fs.project = nullptr;
  return 1;
}

// Starts one run, then sets coefficients and gain: strength 0.5 gives 5000 of DirectInput's 10000.
// A result of 0 means either DI_OK or nothing done.
int ForceEffectStart(int slot) {
  IDirectInputEffect *e = force_effect(slot);
  if (ForceStrength <= 0 || !e) return 0;
  e->Start(1, 0);
  LONG value = LONG(ForceStrength * 10000);
  return int(force_set_coefficients(e, value, DIEP_GAIN, DWORD(value)));
}

// Changes the coefficients without starting the effect: strength 0.5 and amount 0.5 give 2500.
// Strength 0 still passes the test, so the coefficients are set to 0.
int ForceEffectPlay(int slot, float amount) {
  char text[48];
  std::snprintf(text, sizeof text, "ForceEffectPlay %d %.1f", slot, double(amount));
  GAME_trace(text);
  IDirectInputEffect *e = force_effect(slot);
  if (!ForceDevicePresent || !e) return 0;
  LONG value = ForceStrength > 0 ? LONG(ForceStrength * amount * 10000) : LONG(-10000 * ForceStrength);
  return int(force_set_coefficients(e, value, 0, 0));
}

int ForceEffectGain(int slot, float amount) {
  IDirectInputEffect *e = force_effect(slot);
  if (ForceStrength <= 0 || !e) return 0;
  DIEFFECT p{};
  p.dwSize = sizeof p;
  p.dwGain = DWORD(ForceStrength * amount * 10000);
  return int(e->SetParameters(&p, DIEP_GAIN));
}

int ForceEffectDirection(int slot, float angle) {
  IDirectInputEffect *e = force_effect(slot);
  if (ForceStrength <= 0 || !e) return 0;
  // Offsets of the X and Y axes in the joystick data format, as DIEFF_OBJECTOFFSETS requires.
  DWORD axes[2] = {0, 4};
  // Radians become hundredths of a degree: half of pi gives about 9000. With two axes, polar form
  // uses the first element and wants 0 in the second.
  LONG direction[2] = {LONG(angle * 18000 / 3.1415927f), 0};
  DIEFFECT p{};
  p.dwSize = sizeof p;
  p.dwFlags = DIEFF_POLAR | DIEFF_OBJECTOFFSETS;
  p.cAxes = 2;
  p.rgdwAxes = axes;
  p.rglDirection = direction;
  return int(e->SetParameters(&p, DIEP_DIRECTION));
}

// Without a device only zero or less is accepted. Effects already set keep their old level until
// the next effect call.
int SetForceStrength(float s) {
  if (!ForceDevicePresent && s > 0) return -1;
  ForceStrength = s;
  return 0;
}

int ForceActivate(void *window, unsigned message, uintptr_t wparam) {
  switch (message) {
    case FORCE_WM_ACTIVATE: {
      unsigned state = unsigned(wparam & 0xFFFF);
      ForceActive = state == FORCE_WA_ACTIVE || state == FORCE_WA_CLICKACTIVE;
      break;
    }
    case FORCE_WM_ENTERSIZEMOVE:
      ForceActive = 0;
      break;
    case FORCE_WM_EXITSIZEMOVE:
      // The stand-in's windows are never minimised.
      ForceActive = window && window == GetActiveWindow();
      // The device is not touched here; the posted message comes back through this function and
      // applies ForceActive then.
      PostMessageA(static_cast<HWND>(window), FORCE_WM_REAPPLY, 0, 0);
      return 0;
    case FORCE_WM_REAPPLY:
      break;
    default:
      return 0;
  }
  force_apply_activation();
  return 0;
}

void ForceTestReset() {
  // Must precede the blanking of fs, which would lose the pointers still to be released.
  ForceFeedbackShutdown();
  fs = ForceState{};
  ForceDevicePresent = 1;
  ForceStrength = 1.0f;
  ForceActive = 0;
}
