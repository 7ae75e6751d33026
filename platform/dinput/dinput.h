// DirectInput 5 as the game uses it: one force-feedback joystick and the
// effects made on it. The joystick is there when KROVANE_FORCE_LOG names a
// file, and every call on the device and its effects is appended to that
// file as one line, with the parameter block it carries; nothing is felt.
// Without KROVANE_FORCE_LOG no joystick is attached. Test hooks are in
// dinput_testhooks.h.
#pragma once

#include <cstdint>

#include "win32.h"

struct GUID;

constexpr HRESULT DI_OK = 0;
constexpr HRESULT DI_NOEFFECT = 1;
constexpr HRESULT DIERR_GENERIC = int32_t(0x80004005u);
constexpr HRESULT DIERR_INVALIDPARAM = int32_t(0x80070057u);
constexpr HRESULT DIERR_NOINTERFACE = int32_t(0x80004002u);
constexpr HRESULT DIERR_OLDDIRECTINPUTVERSION = int32_t(0x8007047Eu);
constexpr HRESULT DIERR_DEVICENOTREG = int32_t(0x80040154u);
constexpr HRESULT DIERR_NOTACQUIRED = int32_t(0x8007000Cu);
constexpr HRESULT DIERR_NOTINITIALIZED = int32_t(0x80070015u);

constexpr DWORD DIRECTINPUT_VERSION_5 = 0x0500;
constexpr DWORD DIDEVTYPE_JOYSTICK = 4;
constexpr DWORD DIEDFL_ATTACHEDONLY = 0x1;
constexpr BOOL DIENUM_STOP = 0;
constexpr BOOL DIENUM_CONTINUE = 1;
constexpr DWORD DISCL_EXCLUSIVE = 0x1;
constexpr DWORD DISCL_NONEXCLUSIVE = 0x2;
constexpr DWORD DISCL_FOREGROUND = 0x4;
constexpr DWORD DISCL_BACKGROUND = 0x8;
constexpr DWORD DIDC_ATTACHED = 0x1;
constexpr DWORD DIDC_FORCEFEEDBACK = 0x100;

constexpr DWORD DIEFF_OBJECTOFFSETS = 0x02;
constexpr DWORD DIEFF_CARTESIAN = 0x10;
constexpr DWORD DIEFF_POLAR = 0x20;
constexpr DWORD DIEP_DURATION = 0x001;
constexpr DWORD DIEP_GAIN = 0x004;
constexpr DWORD DIEP_AXES = 0x020;
constexpr DWORD DIEP_DIRECTION = 0x040;
constexpr DWORD DIEP_TYPESPECIFICPARAMS = 0x100;
constexpr DWORD DI_FFNOMINALMAX = 10000;

// One axis of a condition effect: 24 bytes.
struct DICONDITION {
  LONG lOffset;
  LONG lPositiveCoefficient;
  LONG lNegativeCoefficient;
  DWORD dwPositiveSaturation;
  DWORD dwNegativeSaturation;
  LONG lDeadBand;
};

struct DIEFFECT {
  DWORD dwSize;
  DWORD dwFlags;
  DWORD dwDuration;
  DWORD dwSamplePeriod;
  DWORD dwGain;
  DWORD dwTriggerButton;
  DWORD dwTriggerRepeatInterval;
  DWORD cAxes;
  DWORD *rgdwAxes;
  LONG *rglDirection;
  void *lpEnvelope;
  DWORD cbTypeSpecificParams;
  void *lpvTypeSpecificParams;
};

struct DIDEVICEINSTANCEA {
  DWORD dwSize;
  DWORD dwDevType;
  char tszInstanceName[260];
  char tszProductName[260];
};
typedef BOOL (*LPDIENUMDEVICESCALLBACKA)(const DIDEVICEINSTANCEA *device, void *ref);

struct DIDEVCAPS {
  DWORD dwSize;
  DWORD dwFlags;
  DWORD dwDevType;
  DWORD dwAxes;
  DWORD dwButtons;
  DWORD dwPOVs;
};

// The standard joystick data format (its contents are not used here).
struct DIDATAFORMAT {
  DWORD dwSize;
  DWORD dwDataSize;
};
extern const DIDATAFORMAT c_dfDIJoystick;

// Interface ids for QueryInterface.
enum DI_Interface { IID_IDirectInputDeviceA = 1, IID_IDirectInputDevice2A = 2 };

struct IDirectInputEffect;

struct IDirectInputDevice2A {
  int refs;
  int id;
  bool acquired;
  bool data_format;
  HWND window;

  DWORD AddRef();
  DWORD Release();
  HRESULT QueryInterface(int iid, void **out);
  HRESULT SetDataFormat(const DIDATAFORMAT *format);
  HRESULT SetCooperativeLevel(HWND window, DWORD flags);
  HRESULT Acquire();
  HRESULT Unacquire();
  HRESULT GetCapabilities(DIDEVCAPS *caps);
  // Makes an effect (type: a name such as "Spring") with the parameters
  // given; the force runtime calls it for each effect of a project.
  HRESULT CreateEffect(const char *type, const DIEFFECT *params, IDirectInputEffect **out,
                       void *outer);
};
typedef IDirectInputDevice2A IDirectInputDeviceA;

struct IDirectInputEffect {
  int refs;
  int id;
  IDirectInputDevice2A *device;
  char type[32];
  DIEFFECT params;  // the pointers below it are its own
  DWORD axes[2];
  LONG direction[2];
  DICONDITION condition[2];

  DWORD Release();
  HRESULT Start(DWORD iterations, DWORD flags);
  HRESULT Stop();
  HRESULT GetParameters(DIEFFECT *params, DWORD flags);
  HRESULT SetParameters(const DIEFFECT *params, DWORD flags);
};

struct IDirectInputA {
  int refs;
  DWORD AddRef();
  DWORD Release();
  HRESULT EnumDevices(DWORD type, LPDIENUMDEVICESCALLBACKA callback, void *ref, DWORD flags);
  HRESULT CreateDevice(const GUID *guid, IDirectInputDeviceA **out, void *outer);
};

HRESULT DirectInputCreateA(HINSTANCE instance, DWORD version, IDirectInputA **out, void *outer);
