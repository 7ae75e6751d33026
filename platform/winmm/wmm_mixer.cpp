// The audio mixer: devices by profile, each with volume controls on its
// lines. The wave-out line scales DirectSound's output; the CD line (or the
// auxiliary line a card without one carries the CD on) scales the disc.
#include <cstring>

#include "ds_output.h"
#include "winmm_testhooks.h"
#include "wmm_local.h"

namespace {

// Keeps one table of mixer devices and turns the values of their lines into gains for the output
// stream. A caller finds a line by component type, uses its line id to get the line's one control,
// then reads or sets the value by control id. Setting a value and switching the profile both end
// in WMM_mixer_apply, which works out the CD and wave-out gains again from the table.
constexpr int WMM_MAX_DEVICES = 2;
constexpr int WMM_MAX_LINES = 3;

struct WMM_Line {
  DWORD component;  // 0: unused slot
  const char *name;
  DWORD control_type;
  LONG minimum, maximum;
  LONG value;
};

struct WMM_Device {
  WMM_Line lines[WMM_MAX_LINES];
};

struct WMM_Mixer {
  int devices;
  WMM_Device dev[WMM_MAX_DEVICES];
};

const WMM_Line wmm_cd_line = {MIXERLINE_COMPONENTTYPE_SRC_COMPACTDISC, "CD Audio",
                              MIXERCONTROL_CONTROLTYPE_VOLUME, 0, 65535, 0};
const WMM_Line wmm_aux_line = {MIXERLINE_COMPONENTTYPE_SRC_AUXILIARY, "Aux",
                               MIXERCONTROL_CONTROLTYPE_VOLUME, 0, 65535, 0};
const WMM_Line wmm_wave_line = {MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT, "Wave",
                                MIXERCONTROL_CONTROLTYPE_VOLUME, 0, 65535, 0};

// Slot 0 takes the music line and slot 1 the wave line; slot 2 keeps component 0 and so stays
// unused. `start` goes in unclamped, so it must lie within 0..65535.
WMM_Mixer wmm_make(WMM_MixerProfile p, DWORD start) {
  WMM_Mixer m{};
  WMM_Line music = p == WMM_MIXER_AUXILIARY ? wmm_aux_line : wmm_cd_line;
  m.devices = p == WMM_MIXER_NONE ? 0 : (p == WMM_MIXER_TWO ? 2 : 1);
  for (int d = 0; d < m.devices; d++) {
    m.dev[d].lines[0] = music;
    m.dev[d].lines[1] = wmm_wave_line;
    for (WMM_Line &l : m.dev[d].lines) l.value = LONG(start);
  }
  return m;
}

WMM_Mixer wmm = wmm_make(WMM_MIXER_DEFAULT, 0xFFFF);

// Line ids and control ids name the device and the slot.
DWORD wmm_line_id(int device, int slot) { return DWORD(0x10000 * (device + 1) + slot); }
// Device 0, slot 1 gives 0x20001. A line id can have the same number (device 1, slot 1), so the
// two kinds must not be looked up in place of each other.
DWORD wmm_control_id(int device, int slot) { return DWORD(0x20000 * (device + 1) + slot); }

// The handle's pointer value is itself the device number: with two devices 0 and 1 pass and 2
// gives -1; with no device every handle fails.
int wmm_device(HMIXEROBJ mixer, DWORD flags) {
  if ((flags & 0xF0000000) != MIXER_OBJECTF_MIXER) return -1;  // only device numbers
  uintptr_t d = reinterpret_cast<uintptr_t>(mixer);
  return d < uintptr_t(wmm.devices) ? int(d) : -1;
}

// `device` indexes the table unchecked, so it must come from wmm_device. The result points into
// the live table, which lets a caller change the value through it.
WMM_Line *wmm_control(int device, DWORD id) {
  for (int s = 0; s < WMM_MAX_LINES; s++) {
    WMM_Line &l = wmm.dev[device].lines[s];
    if (l.component && wmm_control_id(device, s) == id) return &l;
  }
  return nullptr;
}

// The gain of the last device that has a line of this type; 1 when none has.
double wmm_gain(DWORD component) {
  // A value of 13107 in the range 0..65535 gives 0.2. The test for maximum above minimum below
  // keeps the division from having a zero divisor.
  double g = 1.0;
  for (int d = 0; d < wmm.devices; d++)
    for (const WMM_Line &l : wmm.dev[d].lines)
      if (l.component == component && l.maximum > l.minimum)
        g = double(l.value - l.minimum) / double(l.maximum - l.minimum);
  return g;
}

}  // namespace

// A CD line on any device takes precedence; the auxiliary line counts only when there is none.
// With no devices both lookups fall through to a gain of 1.
double WMM_cd_line_gain() {
  for (int d = 0; d < wmm.devices; d++)
    for (const WMM_Line &l : wmm.dev[d].lines)
      if (l.component == MIXERLINE_COMPONENTTYPE_SRC_COMPACTDISC)
        return wmm_gain(MIXERLINE_COMPONENTTYPE_SRC_COMPACTDISC);
  return wmm_gain(MIXERLINE_COMPONENTTYPE_SRC_AUXILIARY);
}

void WMM_mixer_apply() {
  DSO_set_line_gain(DSO_LINE_CD, WMM_cd_line_gain());
  DSO_set_line_gain(DSO_LINE_WAVE, wmm_gain(MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT));
}

UINT mixerGetNumDevs() { return UINT(wmm.devices); }

MMRESULT mixerGetLineInfoA(HMIXEROBJ mixer, MIXERLINEA *line, DWORD flags) {
  if (!line || line->cbStruct < sizeof(MIXERLINEA)) return MMSYSERR_INVALPARAM;
  if ((flags & MIXER_GETLINEINFOF_QUERYMASK) != MIXER_GETLINEINFOF_COMPONENTTYPE)
    return MMSYSERR_INVALFLAG;
  int d = wmm_device(mixer, flags);
  if (d < 0) return MMSYSERR_BADDEVICEID;
  for (int s = 0; s < WMM_MAX_LINES; s++) {
    const WMM_Line &l = wmm.dev[d].lines[s];
    // Without the first test, a request for component type 0 would match the unused slot, whose
    // name is null.
    if (!l.component || l.component != line->dwComponentType) continue;
    line->dwDestination = 0;
    line->dwSource = DWORD(s);
    line->dwLineID = wmm_line_id(d, s);
    line->fdwLine = 1;  // active
    line->cChannels = 2;
    line->cControls = 1;
    // strncpy leaves no terminator when the name fills the space, so the last byte is set by hand.
    std::strncpy(line->szShortName, l.name, sizeof line->szShortName - 1);
    line->szShortName[sizeof line->szShortName - 1] = 0;
    std::strncpy(line->szName, l.name, sizeof line->szName - 1);
    line->szName[sizeof line->szName - 1] = 0;
    return MMSYSERR_NOERROR;
  }
  return MIXERR_INVALLINE;
}

MMRESULT mixerGetLineControlsA(HMIXEROBJ mixer, MIXERLINECONTROLSA *c, DWORD flags) {
  if (!c || c->cbStruct < sizeof(MIXERLINECONTROLSA)) return MMSYSERR_INVALPARAM;
  if ((flags & MIXER_GETLINECONTROLSF_QUERYMASK) != MIXER_GETLINECONTROLSF_ONEBYTYPE)
    return MMSYSERR_INVALFLAG;
  int d = wmm_device(mixer, flags);
  if (d < 0) return MMSYSERR_BADDEVICEID;
  if (c->cControls != 1 || !c->pamxctrl || c->cbmxctrl < sizeof(MIXERCONTROLA))
    return MMSYSERR_INVALPARAM;
  for (int s = 0; s < WMM_MAX_LINES; s++) {
    const WMM_Line &l = wmm.dev[d].lines[s];
    if (!l.component || wmm_line_id(d, s) != c->dwLineID) continue;
    // The line id has already settled which line is meant, so a wrong control type ends the search
    // here.
    if (l.control_type != c->dwControlType) return MIXERR_INVALCONTROL;
    MIXERCONTROLA *m = c->pamxctrl;
    std::memset(m, 0, sizeof *m);
    m->cbStruct = sizeof *m;
    m->dwControlID = wmm_control_id(d, s);
    m->dwControlType = l.control_type;
    m->fdwControl = 1;  // uniform: one value for both channels
    std::strcpy(m->szShortName, "Volume");
    std::strcpy(m->szName, "Volume");
    m->Bounds.s.lMinimum = l.minimum;
    m->Bounds.s.lMaximum = l.maximum;
    m->cSteps = 0xFFFF;
    return MMSYSERR_NOERROR;
  }
  return MIXERR_INVALLINE;
}

// The checks shared by getting and setting. One channel of four bytes is demanded because each
// control holds a single value for both channels. `*out` is written only once the device is known,
// and is null when the control id matches nothing.
static MMRESULT wmm_details(HMIXEROBJ mixer, MIXERCONTROLDETAILS *det, DWORD flags,
                            WMM_Line **out) {
  if (!det || det->cbStruct < sizeof(MIXERCONTROLDETAILS) || !det->paDetails ||
      det->cChannels != 1 || det->cbDetails != 4)
    return MMSYSERR_INVALPARAM;
  if (flags & 0x0000000F) return MMSYSERR_INVALFLAG;
  int d = wmm_device(mixer, flags);
  if (d < 0) return MMSYSERR_BADDEVICEID;
  *out = wmm_control(d, det->dwControlID);
  return *out ? MMSYSERR_NOERROR : MIXERR_INVALCONTROL;
}

MMRESULT mixerGetControlDetailsA(HMIXEROBJ mixer, MIXERCONTROLDETAILS *det, DWORD flags) {
  WMM_Line *l = nullptr;
  MMRESULT r = wmm_details(mixer, det, flags, &l);
  if (r != MMSYSERR_NOERROR) return r;
  // The four bytes match the cbDetails that wmm_details insisted on.
  std::memcpy(det->paDetails, &l->value, 4);
  return MMSYSERR_NOERROR;
}

MMRESULT mixerSetControlDetails(HMIXEROBJ mixer, MIXERCONTROLDETAILS *det, DWORD flags) {
  WMM_Line *l = nullptr;
  MMRESULT r = wmm_details(mixer, det, flags, &l);
  if (r != MMSYSERR_NOERROR) return r;
  LONG v;
  std::memcpy(&v, det->paDetails, 4);
  // An out-of-range value is clamped and still reported as success: 70000 is stored as 65535, and
  // -5 as 0. This keeps the gain within 0..1.
  if (v < l->minimum) v = l->minimum;
  if (v > l->maximum) v = l->maximum;
  l->value = v;
  WMM_mixer_apply();
  return MMSYSERR_NOERROR;
}

void WMM_test_mixer_profile(WMM_MixerProfile profile, DWORD start) {
  wmm = wmm_make(profile, start);
  WMM_mixer_apply();
}

// Returns the stored value, not a gain, from the first line of that type.
long WMM_test_control_value(UINT device, DWORD component) {
  if (device >= UINT(wmm.devices)) return -1;
  for (const WMM_Line &l : wmm.dev[device].lines)
    if (l.component == component) return l.value;
  return -1;
}

// Joysticks are left alone; they have their own reset. The profile's default start value puts both
// lines back at full volume.
void WMM_test_reset() {
  WMM_cd_test_reset();
  WMM_test_mixer_profile(WMM_MIXER_DEFAULT);
}
