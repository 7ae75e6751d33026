// CD music through MCI command strings, and the mixer's CD and wave-out
// line volumes. One track plays at a time; it is replayed from its start
// once its length has passed on the game clock.
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "game_start_public.h"
#include "svc_public.h"
#include "winmm.h"

namespace {

constexpr float CD_NO_REPLAY = 3.0e38f;

int cd_track;
float cd_start;
float cd_length;

// "mm:ss..." in digits: minutes and seconds plus half a second. A reply in
// any other form gives no replay.
float cd_parse_length(const char *r) {
  for (int i : {0, 1, 3, 4})
    if (!std::isdigit((unsigned char)r[i])) return CD_NO_REPLAY;
  if (r[2] != ':') return CD_NO_REPLAY;
  int minutes = (r[0] - '0') * 10 + (r[1] - '0');
  int seconds = (r[3] - '0') * 10 + (r[4] - '0');
  return float(minutes * 60 + seconds) + 0.5f;
}

MCIERROR cd_send(const char *cmd, char *ret, UINT size) {
  return mciSendStringA(cmd, ret, size, nullptr);
}

// One mixer line's volume control, by component type.
struct CD_Control {
  DWORD id;
  LONG minimum, maximum;
  bool is_signed;
};

bool cd_find_control(UINT dev, DWORD component, CD_Control *out) {
  MIXERLINEA line{};
  line.cbStruct = sizeof line;
  line.dwComponentType = component;
  HMIXEROBJ m = WMM_mixer_id(dev);
  if (mixerGetLineInfoA(m, &line, MIXER_OBJECTF_MIXER | MIXER_GETLINEINFOF_COMPONENTTYPE) != 0)
    return false;
  MIXERCONTROLA ctl{};
  ctl.cbStruct = sizeof ctl;
  MIXERLINECONTROLSA lc{sizeof lc, line.dwLineID, MIXERCONTROL_CONTROLTYPE_VOLUME, 1, sizeof ctl,
                        &ctl};
  if (mixerGetLineControlsA(m, &lc, MIXER_OBJECTF_MIXER | MIXER_GETLINECONTROLSF_ONEBYTYPE) != 0)
    return false;
  out->id = ctl.dwControlID;
  out->is_signed = (ctl.dwControlType & MIXERCONTROL_CT_UNITS_MASK) == MIXERCONTROL_CT_UNITS_SIGNED;
  if (out->is_signed) {
    out->minimum = ctl.Bounds.s.lMinimum;
    out->maximum = ctl.Bounds.s.lMaximum;
  } else {
    out->minimum = LONG(ctl.Bounds.u.dwMinimum);
    out->maximum = LONG(ctl.Bounds.u.dwMaximum);
  }
  return true;
}

// Reads (get 1) or sets (get 0) the line on every device; a read gives the
// last device's value that has the line, 0 when none has. The scaling is
// done in 64 bits so that wide ranges do not overflow.
int cd_line_volume(const DWORD *components, int count, int value, int get) {
  int result = 0;
  UINT devices = mixerGetNumDevs();
  for (UINT d = 0; d < devices; d++) {
    CD_Control c{};
    bool found = false;
    for (int k = 0; k < count && !found; k++) found = cd_find_control(d, components[k], &c);
    if (!found) continue;
    LONG raw = 0;
    MIXERCONTROLDETAILS det{sizeof det, c.id, 1, 0, 4, &raw};
    HMIXEROBJ m = WMM_mixer_id(d);
    if (get) {
      if (mixerGetControlDetailsA(m, &det, MIXER_OBJECTF_MIXER | MIXER_GETCONTROLDETAILSF_VALUE) == 0)
        result = c.is_signed ? int(raw) : int(DWORD(raw));
    } else {
      int64_t span = int64_t(c.maximum) - int64_t(c.minimum);
      raw = LONG(int64_t(value) * span / 65535 + c.minimum);
      if (mixerSetControlDetails(m, &det, MIXER_OBJECTF_MIXER | MIXER_SETCONTROLDETAILSF_VALUE) == 0)
        result = value;
    }
  }
  return result;
}

}  // namespace

int PlayCdTrack(int track) {
  if (!CdEnabled) return -1;
  char reply[100];
  char cmd[80];
  cd_send("open cdaudio", reply, sizeof reply);
  cd_send("set cdaudio time format tmsf", reply, sizeof reply);
  std::snprintf(cmd, sizeof cmd, "play cdaudio from %d to %d", track, track + 1);
  int result = -1;
  if (cd_send(cmd, reply, 80) == 0) {
    std::snprintf(cmd, sizeof cmd, "status cdaudio length track %d", track);
    char length[80] = {};
    float seconds = CD_NO_REPLAY;
    if (cd_send(cmd, length, 80) == 0) seconds = cd_parse_length(length);
    cd_length = seconds;
    cd_start = GameClock;
    cd_track = track;
    result = 0;
  }
  cd_send("close cdaudio", reply, sizeof reply);
  return result;
}

int CdReplayFlag = 1;

int UpdateCd() {
  if (!CdEnabled) return -1;
  if (cd_track && CdReplayFlag && GameClock - cd_start >= cd_length) PlayCdTrack(cd_track);
  return 0;
}

int StopCd() {
  GAME_trace("StopCd");
  if (!CdEnabled) return -1;
  cd_track = 0;
  char reply[100];
  cd_send("stop cdaudio", reply, sizeof reply);
  return 0;
}

int CdLineVolume(int value, int get) {
  // A card without a CD line carries the CD on its auxiliary line.
  static const DWORD lines[] = {MIXERLINE_COMPONENTTYPE_SRC_COMPACTDISC,
                                MIXERLINE_COMPONENTTYPE_SRC_AUXILIARY};
  return cd_line_volume(lines, 2, value, get);
}

int WaveLineVolume(int value, int get) {
  static const DWORD lines[] = {MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT};
  return cd_line_volume(lines, 1, value, get);
}

int GetCdVolume(int value, int read) { return CdLineVolume(value, read); }
int SetCdVolume(int value, int read) {
  GAME_trace("SetCdVolume");
  return CdLineVolume(value, read);
}

// Test hook: how a length reply is read.
float SND_cd_test_parse_length(const char *reply) {
  char buf[80] = {};
  std::strncpy(buf, reply, sizeof buf - 1);
  return cd_parse_length(buf);
}
