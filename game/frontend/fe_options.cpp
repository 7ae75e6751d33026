// The saved options: the 184-byte options block, the five control profiles
// and the unlock mask of the level menu, kept in options.dat. The file is
// outside input: every byte with a range and every binding field is checked
// when it is read, and one out of range takes its default.

#include <cstdio>
#include <cstring>

#include "fe_fx_public.h"
#include "fe_menu_public.h"
#include "fe_public.h"
#include "g_file.h"
#include "g_screen.h"
#include "game_start_public.h"
#include "lvl_public.h"
#include "plat_public.h"
#include "svc_public.h"

int8_t OptionBlock[OPT_BLOCK_BYTES];
uint32_t UnlockMask = OPT_DEFAULT_MASK;
int DetailLevel = 1;
float GammaValue = 1.7f;
int LowResolution;

// The names the game core reads, kept in step with the block.
int OptionScreenMode = 1;
int OptionScreenModeZeroRead;
int OptionSound = 1;
float OptionDifficulty = 1.0f;
int MusicVolume = 5;

namespace {

constexpr int OPT_LABEL_BYTES = 32;
constexpr int kVoiceCounts[5] = {4, 8, 16, 32, 64};

// A byte with a range: lo..hi, and the default it takes when out of it.
struct OptRange {
  int first, last;  // offsets, inclusive
  int8_t lo, hi, def;
};
const OptRange kRanges[] = {
    {OPT_VISIBILITY, 15, 0, 19, 19},
    {OPT_RED, OPT_BLUE, 0, 19, 0},
    {OPT_MUSIC, OPT_MUSIC, 0, 10, 5},
    {OPT_SOUND_VOLUME, OPT_SOUND_VOLUME, 0, 10, 5},
    {OPT_VOICES, OPT_VOICES, 0, 4, 3},
    {OPT_DETAIL, OPT_DETAIL, 0, 4, 1},
    {OPT_TRACK_SET, OPT_TRACK_SET, 0, 4, 0},
    {OPT_TRACKS, OPT_PROFILE - 1, 0, 98, 0},
    {OPT_PROFILE, OPT_PROFILE, 0, 4, 0},
    {OPT_DIFFICULTY, OPT_DIFFICULTY, 0, 2, 1},
    {OPT_FORCE, OPT_FORCE, 0, 6, 6},
    {OPT_SCREEN_MODE, OPT_SCREEN_MODE, 0, 4, 1},
    {OPT_FIRST_RUN, OPT_FIRST_RUN, 0, 1, 0},
    {OPT_SOUND_ON, OPT_SOUND_ON, 0, 1, 1},
};

int8_t opt_default_byte(int offset) {
  if (offset == OPT_GAMMA) return 6;
  // CD tracks 2 to 7 for the levels of set 0.
  if (offset >= OPT_TRACKS && offset < OPT_TRACKS + 6) return int8_t(offset - OPT_TRACKS + 1);
  for (const OptRange &r : kRanges)
    if (offset >= r.first && offset <= r.last) return r.def;
  return 0;
}

// The profiles as the defaults build them, to mend a binding from.
ControlProfileRecord opt_default_profiles[CONTROL_PROFILES];
bool opt_defaults_taken;

void opt_take_default_profiles() {
  if (opt_defaults_taken) return;
  ControlProfileRecord keep[CONTROL_PROFILES];
  int in_use = ControlProfileInUse;
  std::memcpy(keep, ControlProfiles, sizeof keep);
  ResetControlProfiles(1);
  std::memcpy(opt_default_profiles, ControlProfiles, sizeof keep);
  std::memcpy(ControlProfiles, keep, sizeof keep);
  ControlProfileInUse = in_use;
  opt_defaults_taken = true;
}

bool opt_binding_ok(int kind, int32_t value) {
  switch (kind) {
    case BIND_NONE: return true;
    case BIND_KEY: return value >= 1 && value < KEY_CODES;
    case BIND_BUTTON_JOY0:
    case BIND_BUTTON_JOY0 + 1: return value >= 0 && value <= 31;
    case BIND_AXIS_JOY0:
    case BIND_AXIS_JOY0 + 1: return value >= 1 && value <= 12;
    case BIND_HAT_JOY0:
    case BIND_HAT_JOY0 + 1: return value == 0 || value == 2 || value == 4 || value == 6;
    default: return false;
  }
}

char opt_labels[8][OPT_LABEL_BYTES];
char opt_mode_labels[5][OPT_LABEL_BYTES];
char opt_pair_labels[5][OPT_LABEL_BYTES];

int opt_fail_save;
int opt_applied_mode = -1;
int opt_fog_flip;

void put32(uint8_t *p, uint32_t v) {
  for (int i = 0; i < 4; i++) p[i] = uint8_t(v >> (8 * i));
}
uint32_t get32(const uint8_t *p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void encode_profile(const ControlProfileRecord &r, uint8_t *p) {
  std::memcpy(p, r.kind, CONTROL_SLOTS);
  std::memcpy(p + 21, r.padding, 3);
  for (int s = 0; s < CONTROL_SLOTS; s++) put32(p + 24 + 4 * s, uint32_t(r.value[s]));
  std::memcpy(p + 108, r.dead_zone, CONTROL_SLOTS);
  std::memcpy(p + 129, r.mode, CONTROL_SLOTS);
  std::memcpy(p + 150, r.sensitivity, CONTROL_SLOTS);
  p[171] = r.trailing;
}

// Copies the bytes of a profile that lie inside [0, size) of its image.
void decode_profile(ControlProfileRecord *r, const uint8_t *p, size_t size) {
  uint8_t image[OPT_PROFILE_BYTES];
  encode_profile(*r, image);
  std::memcpy(image, p, size < OPT_PROFILE_BYTES ? size : OPT_PROFILE_BYTES);
  std::memcpy(r->kind, image, CONTROL_SLOTS);
  std::memcpy(r->padding, image + 21, 3);
  for (int s = 0; s < CONTROL_SLOTS; s++) r->value[s] = int32_t(get32(image + 24 + 4 * s));
  std::memcpy(r->dead_zone, image + 108, CONTROL_SLOTS);
  std::memcpy(r->mode, image + 129, CONTROL_SLOTS);
  std::memcpy(r->sensitivity, image + 150, CONTROL_SLOTS);
  r->trailing = image[171];
}

// The names the game core reads follow the block.
void opt_sync() {
  OptionScreenMode = OptionBlock[OPT_SCREEN_MODE];
  OptionScreenModeZeroRead = LowResolution;
  OptionSound = OptionBlock[OPT_SOUND_ON];
  MusicVolume = OptionBlock[OPT_MUSIC];
}

}  // namespace

void OptionsEncode(uint8_t out[OPT_FILE_BYTES]) {
  std::memcpy(out, OptionBlock, OPT_BLOCK_BYTES);
  for (int p = 0; p < CONTROL_PROFILES; p++)
    encode_profile(ControlProfiles[p], out + OPT_BLOCK_BYTES + p * OPT_PROFILE_BYTES);
  // While every level is unlocked the mask from before is the one kept.
  put32(out + OPT_BLOCK_BYTES + OPT_PROFILES_BYTES, UnlockMask);
}

void OptionsDecode(const uint8_t *data, size_t size) {
  if (!data) return;
  size_t n = size < OPT_BLOCK_BYTES ? size : OPT_BLOCK_BYTES;
  std::memcpy(OptionBlock, data, n);
  for (int p = 0; p < CONTROL_PROFILES; p++) {
    size_t at = OPT_BLOCK_BYTES + size_t(p) * OPT_PROFILE_BYTES;
    if (size > at) decode_profile(&ControlProfiles[p], data + at, size - at);
  }
  size_t mask_at = OPT_BLOCK_BYTES + OPT_PROFILES_BYTES;
  if (size >= mask_at + 4) UnlockMask = get32(data + mask_at);
  OptionsCheck();
}

int OptionsCheck() {
  opt_take_default_profiles();
  int mended = 0;
  for (const OptRange &r : kRanges)
    for (int i = r.first; i <= r.last; i++)
      if (OptionBlock[i] < r.lo || OptionBlock[i] > r.hi) {
        OptionBlock[i] = opt_default_byte(i);
        mended++;
      }
  for (int p = 0; p < CONTROL_PROFILES; p++) {
    ControlProfileRecord &r = ControlProfiles[p];
    const ControlProfileRecord &d = opt_default_profiles[p];
    for (int s = 0; s < CONTROL_SLOTS; s++) {
      // Kind and value go together: a value means something only by its kind.
      if (!opt_binding_ok(r.kind[s], r.value[s])) {
        r.kind[s] = d.kind[s];
        r.value[s] = d.value[s];
        mended++;
      }
      uint8_t *bytes[3] = {&r.dead_zone[s], &r.mode[s], &r.sensitivity[s]};
      const uint8_t defs[3] = {d.dead_zone[s], d.mode[s], d.sensitivity[s]};
      for (int k = 0; k < 3; k++)
        if (*bytes[k] > 9) {
          *bytes[k] = defs[k];
          mended++;
        }
    }
  }
  return mended;
}

void OptionsDefaults() {
  for (int i = 0; i < OPT_BLOCK_BYTES; i++) OptionBlock[i] = opt_default_byte(i);
  ResetControlProfiles(1);
  SelectControlProfile(0);
  UnlockMask = OPT_DEFAULT_MASK;
  AllLevelsUnlocked = 0;
  opt_sync();
}

int BuildBindingLabels() {
  GAME_trace("BuildBindingLabels");
  auto text = [](int i) {
    const char *t = TextByIndex(i);
    return t ? t : "";
  };
  std::snprintf(opt_labels[0], OPT_LABEL_BYTES, "?");
  std::snprintf(opt_labels[1], OPT_LABEL_BYTES, "%s  ", text(106));
  // "JOYSTICK 1 BUTTON  " and the like: buttons, axes and hats.
  static const int kKindText[3] = {120, 108, 109};
  for (int k = 0; k < 3; k++) {
    std::snprintf(opt_labels[2 + 2 * k], OPT_LABEL_BYTES, "%s 1 %s  ", text(107), text(kKindText[k]));
    std::snprintf(opt_labels[3 + 2 * k], OPT_LABEL_BYTES, "%s 2 %s  ", text(107), text(kKindText[k]));
  }
  for (int i = 0; i < 5; i++) {
    std::snprintf(opt_mode_labels[i], OPT_LABEL_BYTES, "%s", text(110 + i));
    std::snprintf(opt_pair_labels[i], OPT_LABEL_BYTES, "%s", text(115 + i));
  }
  OptionsDefaults();
  ApplyOptions();
  return 0;
}

const char *BindingLabel(int kind) { return kind >= 0 && kind < 8 ? opt_labels[kind] : ""; }
const char *ModeLabel(int i) { return i >= 0 && i < 5 ? opt_mode_labels[i] : ""; }
const char *PairLabel(int i) { return i >= 0 && i < 5 ? opt_pair_labels[i] : ""; }

int LoadOptions() {
  GAME_trace("LoadOptions");
  FILE *f = FileOpen(OPT_FILE_PATH, 0);
  if (!f) {
    OptionBlock[OPT_FIRST_RUN] = 1;
  } else {
    uint8_t image[OPT_FILE_BYTES];
    OptionsEncode(image);
    size_t n = FileRead(f, image, sizeof image);
    FileClose(f);
    OptionsDecode(image, n);
    SelectControlProfile(OptionBlock[OPT_PROFILE]);
    if (OptionBlock[OPT_SCREEN_MODE] == 0) LowResolution = 1;
  }
  opt_sync();
  ApplyOptions();
  return 0;
}

// Written through a temporary file and a rename: a failed save keeps the
// file as it was and says so.
int OptionsFile() {
  GAME_trace("OptionsFile");
  uint8_t image[OPT_FILE_BYTES];
  OptionsEncode(image);
  int failed = opt_fail_save > 0;
  if (failed) opt_fail_save--;
  if (!failed) failed = PLAT_file_write_atomic(OPT_FILE_PATH, image, sizeof image) != 0;
  if (failed) {
    std::printf("ERROR: the options could not be saved to %s\n", OPT_FILE_PATH);
    return -1;
  }
  return 0;
}

int ApplyOptions() {
  WaveLineVolume(OptionBlock[OPT_SOUND_VOLUME] * 6553, 0);
  CdLineVolume(OptionBlock[OPT_MUSIC] * 6553, 0);
  SetMaxVoices(kVoiceCounts[OptionBlock[OPT_VOICES]]);
  GammaValue = float(OptionBlock[OPT_GAMMA]) / 5.0f + 0.5f;
  SetGamma(GammaValue);
  DetailLevel = EffectsDetailLevel = OptionBlock[OPT_DETAIL];
  opt_sync();
  return 0;
}

int OptionsUnlockAll() { return UnlockAllLevels(); }

uint32_t UnlockMaskInUse() { return AllLevelsUnlocked ? OPT_ALL_LEVELS_MASK : UnlockMask; }

int GetScreenMode() { return OptionBlock[OPT_SCREEN_MODE]; }
int GetMusicVolume() { return OptionBlock[OPT_MUSIC]; }
int GetSoundOn() { return OptionBlock[OPT_SOUND_ON]; }
float GetForceLevel() { return float(OptionBlock[OPT_FORCE] - 3) / 3.0f; }
int SetForceLevel(float x) {
  int s = int(x * 3.0f + 3.0f);
  if (s < 0) s = 0;
  if (s > 6) s = 6;
  OptionBlock[OPT_FORCE] = int8_t(s);
  return s;
}

int CdTrackForLevel(int level) {
  if (level < 0 || level >= 15) return 0;
  return OptionBlock[OPT_TRACKS + level + 15 * OptionBlock[OPT_TRACK_SET]] + 1;
}

int ScreenModeSize(int mode, int *width, int *height) {
  static const int kSizes[5][2] = {{320, 200}, {640, 480}, {800, 600}, {1024, 768}, {1280, 1024}};
  if (mode < 0 || mode > 4) return 0;
  *width = kSizes[mode][0];
  *height = kSizes[mode][1];
  return 1;
}

int SetScreenMode(int mode) {
  if (mode < 0 || mode > 4 || mode == opt_applied_mode) return 0;
  if (mode == 0 && !LowResolution) {
    // Mode 0 is kept only when it was read from the file.
    BuildBindingLabels();
    LoadOptions();
    if (opt_applied_mode == 1) return 0;
    mode = 1;
  }
  int width = 640, height = 480;
  if (mode >= 2) ScreenModeSize(mode, &width, &height);
  if (MainChannel) {
    if (mode == 0) {
      ClearFrameBuffer(0);
      ClearFrameBuffer(1);
      static const float centre[4] = {-0.5f, 0.5f, -0.5f, 0.5f};
      RX_chn_set_viewport(MainChannel, centre);
    } else {
      static const float whole[4] = {-1.0f, 1.0f, -1.0f, 1.0f};
      RX_chn_set_viewport(MainChannel, whole);
    }
  }
  if (MainFrameBuffer) {
    int w = 0, h = 0;
    RX_fbf_inq_resolution(MainFrameBuffer, &w, &h);
    if (w != width) {
      if (MainChannel) RX_fbf_detach_channel(MainFrameBuffer, MainChannel);
      // A board without the memory for the mode's size refuses it: it then
      // takes the largest of the smaller modes it holds, so the screen still
      // grows as far as the board allows instead of staying as it was.
      int taken = mode;
      while (RX_fbf_set_resolution(MainFrameBuffer, width, height) != 0 && taken > 1) {
        taken--;
        width = 640;
        height = 480;
        if (taken >= 2) ScreenModeSize(taken, &width, &height);
      }
      if (MainChannel) RX_fbf_attach_channel(MainFrameBuffer, MainChannel);
      int sw, sh;
      GetScreenSize(&sw, &sh);
    }
  }
  opt_applied_mode = mode;
  // The fog is set again, nudged each time, so that the board takes it anew
  // at the new size.
  if (HazeFog) {
    float rgba[4] = {0, 0, 0, 1};
    float end = 0.0f;
    int fog_mode = 0;
    RX_fog_inq_color(HazeFog, rgba);
    RX_fog_inq_end(HazeFog, &end);
    RX_fog_inq_mode(HazeFog, &fog_mode);
    float step = opt_fog_flip ? 1.0f : -1.0f;
    opt_fog_flip = !opt_fog_flip;
    end += step;
    rgba[0] += 0.01f * step;
    RX_fog_set_color(HazeFog, rgba);
    RX_fog_set_end(HazeFog, end);
    SetFogMode(HazeFog, fog_mode);
  }
  return 1;
}

void OPT_test_fail_save(int fail) { opt_fail_save = fail; }
void OPT_test_reset() {
  opt_applied_mode = -1;
  opt_fog_flip = 0;
  opt_fail_save = 0;
  LowResolution = 0;
  OptionDifficulty = 1.0f;
  OptionsDefaults();
}
