// The "cdaudio" device of the MCI string interface. The disc is the
// directory KROVANE_CD names: track n is "trackNN.wav"; the tracks run from
// 1 to the highest number present, and a number without a file is a data
// track. A playing track goes on after the device is closed, as a drive's
// audio does; it is mixed into the output stream under the CD line.
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ds_output.h"
#include "plat_public.h"
#include "winmm_testhooks.h"
#include "wmm_local.h"

namespace {

constexpr int WMM_MAX_TRACKS = 99;
constexpr long WMM_MAX_TRACK_BYTES = 1L << 30;

struct WMM_Cd {
  int open;
  int tmsf;                    // time format set to tracks
  int track;                   // playing track, 0 none
  std::vector<uint8_t> image;  // the playing track's file
  WMM_Wav wav;
  double position;             // in frames of the track
  std::vector<std::string> log;
};

WMM_Cd cd;

std::string wmm_track_path(const char *dir, int n) {
  char name[32];
  std::snprintf(name, sizeof name, "/track%02d.wav", n);
  return std::string(dir) + name;
}

// The disc's last track number: the highest trackNN.wav present; 0 when
// KROVANE_CD is unset (no disc).
int wmm_track_count(const char *dir) {
  if (!dir || !*dir) return 0;
  for (int n = WMM_MAX_TRACKS; n >= 1; n--) {
    FILE *f = std::fopen(wmm_track_path(dir, n).c_str(), "rb");
    if (!f) continue;
    std::fclose(f);
    return n;
  }
  return 0;
}

int wmm_read_track(const char *dir, int n, std::vector<uint8_t> *image, WMM_Wav *wav) {
  FILE *f = std::fopen(wmm_track_path(dir, n).c_str(), "rb");
  if (!f) return -1;
  int ok = -1;
  if (std::fseek(f, 0, SEEK_END) == 0) {
    long size = std::ftell(f);
    if (size > 0 && size <= WMM_MAX_TRACK_BYTES && std::fseek(f, 0, SEEK_SET) == 0) {
      image->resize(size_t(size));
      if (std::fread(image->data(), 1, image->size(), f) == image->size() &&
          WMM_wav_parse(image->data(), image->size(), wav) == 0)
        ok = 0;
    }
  }
  std::fclose(f);
  return ok;
}

int wmm_sample(const WMM_Wav &w, const uint8_t *base, size_t frame, int channel) {
  const uint8_t *p = base + w.data_offset + frame * size_t(w.block_align);
  if (w.channels == 1) channel = 0;
  if (w.bits == 8) return (int(p[channel]) - 128) << 8;
  return int16_t(uint16_t(p[2 * channel] | p[2 * channel + 1] << 8));
}

void wmm_cd_mix(int32_t *acc, int frames, void *) {
  if (!cd.track) return;
  const WMM_Wav &w = cd.wav;
  double step = double(w.rate) / DSO_RATE;
  for (int i = 0; i < frames; i++) {
    size_t f0 = size_t(cd.position);
    if (f0 >= w.frames) {
      cd.track = 0;  // the track has ended; the drive stops at its end
      cd.image.clear();
      return;
    }
    size_t f1 = f0 + 1 < w.frames ? f0 + 1 : f0;
    double frac = cd.position - double(f0);
    for (int c = 0; c < 2; c++) {
      int s0 = wmm_sample(w, cd.image.data(), f0, c), s1 = wmm_sample(w, cd.image.data(), f1, c);
      acc[2 * i + c] += int32_t(std::lrint(s0 + (s1 - s0) * frac));
    }
    cd.position += step;
  }
}

void wmm_cd_stop() {
  DSO_pump();
  cd.track = 0;
  cd.image.clear();
}

MCIERROR wmm_reply(char *ret, UINT ret_size, const char *text) {
  if (!ret || ret_size == 0) return 0;
  if (std::strlen(text) + 1 > ret_size) return MCIERR_PARAM_OVERFLOW;
  std::strcpy(ret, text);
  return 0;
}

MCIERROR wmm_play(int from, int to) {
  if (!cd.tmsf) return MCIERR_BAD_TIME_FORMAT;
  const char *dir = PLAT_env_get("KROVANE_CD");
  int count = wmm_track_count(dir);
  if (count == 0) return MCIERR_HARDWARE;  // no disc in the drive
  if (from < 1 || from > count || to < from || to > count) return MCIERR_OUTOFRANGE;
  std::vector<uint8_t> image;
  WMM_Wav wav{};
  if (wmm_read_track(dir, from, &image, &wav) != 0) return MCIERR_HARDWARE;  // a data track
  DSO_open();
  DSO_pump();
  cd.image.swap(image);
  cd.wav = wav;
  cd.position = 0;
  cd.track = from;
  DSO_add_source(DSO_LINE_CD, wmm_cd_mix, nullptr);  // once; adding again does nothing
  WMM_mixer_apply();
  return 0;
}

// "mm:ss:ff" with frames of 1/75 s, the reply of a track's length.
MCIERROR wmm_length(int track, char *ret, UINT ret_size) {
  const char *dir = PLAT_env_get("KROVANE_CD");
  int count = wmm_track_count(dir);
  if (count == 0) return MCIERR_HARDWARE;
  if (track < 1 || track > count) return MCIERR_OUTOFRANGE;
  std::vector<uint8_t> image;
  WMM_Wav wav{};
  double seconds = 0;
  if (wmm_read_track(dir, track, &image, &wav) == 0) seconds = double(wav.frames) / wav.rate;
  long frames75 = long(seconds * 75.0);
  char text[32];
  std::snprintf(text, sizeof text, "%02ld:%02ld:%02ld", frames75 / 4500, frames75 / 75 % 60,
                frames75 % 75);
  return wmm_reply(ret, ret_size, text);
}

struct WMM_Words {
  char w[8][32];
  int n;
};

WMM_Words wmm_split(const char *cmd) {
  WMM_Words out{};
  const char *p = cmd;
  while (*p && out.n < 8) {
    while (*p == ' ' || *p == '\t') p++;
    if (!*p) break;
    int len = 0;
    while (p[len] && p[len] != ' ' && p[len] != '\t') len++;
    int keep = len < 31 ? len : 31;
    for (int i = 0; i < keep; i++) out.w[out.n][i] = char(std::tolower((unsigned char)p[i]));
    out.n++;
    p += len;
  }
  return out;
}

bool wmm_int(const char *s, int *v) {
  char *end;
  long x = std::strtol(s, &end, 10);
  if (end == s || *end || x < 0 || x > 1000000) return false;
  *v = int(x);
  return true;
}

MCIERROR wmm_command(const char *command, char *ret, UINT ret_size) {
  if (!command) return MCIERR_MISSING_PARAMETER;
  WMM_Words c = wmm_split(command);
  if (c.n < 2) return MCIERR_MISSING_PARAMETER;
  if (std::strcmp(c.w[1], "cdaudio") != 0) return MCIERR_INVALID_DEVICE_NAME;
  const char *verb = c.w[0];
  if (!std::strcmp(verb, "open") && c.n == 2) {
    cd.open = 1;
    cd.tmsf = 0;  // each open starts in the default (msf) format
    return 0;
  }
  if (!std::strcmp(verb, "close") && c.n == 2) {
    cd.open = 0;
    return 0;
  }
  if (!std::strcmp(verb, "stop") && c.n == 2) {
    wmm_cd_stop();
    return 0;
  }
  if (!std::strcmp(verb, "set") && c.n == 5 && !std::strcmp(c.w[2], "time") &&
      !std::strcmp(c.w[3], "format")) {
    if (!std::strcmp(c.w[4], "tmsf")) cd.tmsf = 1;
    else if (!std::strcmp(c.w[4], "msf") || !std::strcmp(c.w[4], "milliseconds")) cd.tmsf = 0;
    else return MCIERR_BAD_TIME_FORMAT;
    return 0;
  }
  int from, to;
  if (!std::strcmp(verb, "play") && c.n == 6 && !std::strcmp(c.w[2], "from") &&
      !std::strcmp(c.w[4], "to") && wmm_int(c.w[3], &from) && wmm_int(c.w[5], &to))
    return wmm_play(from, to);
  if (!std::strcmp(verb, "status") && c.n == 5 && !std::strcmp(c.w[2], "length") &&
      !std::strcmp(c.w[3], "track") && wmm_int(c.w[4], &from))
    return wmm_length(from, ret, ret_size);
  return MCIERR_UNRECOGNIZED_COMMAND;
}

}  // namespace

MCIERROR mciSendStringA(const char *command, char *ret, UINT ret_size, HWND) {
  if (ret && ret_size) ret[0] = 0;
  MCIERROR r = wmm_command(command, ret, ret_size);
  cd.log.push_back(std::string(command ? command : "(null)") + "=" + std::to_string(r));
  return r;
}

const std::vector<std::string> &WMM_test_mci_log() { return cd.log; }
void WMM_test_clear_mci_log() { cd.log.clear(); }
int WMM_test_cd_track() {
  DSO_pump();
  return cd.track;
}
void WMM_cd_test_reset() {
  DSO_remove_source(wmm_cd_mix, nullptr);
  cd.track = 0;
  cd.image.clear();
  cd.open = 0;
  cd.tmsf = 0;
  cd.log.clear();
}
