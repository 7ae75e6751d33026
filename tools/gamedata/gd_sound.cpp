// Sound writers: WAVE images, .s97 banks and the synthesiser.
#include "gd_sound.h"

#include <cmath>
#include <cstring>

namespace {

// Builds sounds in memory as little-endian bytes. GD_synth renders a spec to 16-bit samples,
// GD_samples_to_wave packs such samples and has GD_write_wave put the header in front, and
// GD_write_s97 joins finished WAVE images into a bank. The kind, amplitude and pitch helpers
// supply values for a GD_Synth spec. The functions that fill a buffer replace what it held.
void gd_put32(std::vector<uint8_t> *o, uint32_t v) {
  for (int i = 0; i < 4; i++) o->push_back(uint8_t(v >> (8 * i)));
}
void gd_put16(std::vector<uint8_t> *o, uint16_t v) {
  o->push_back(uint8_t(v));
  o->push_back(uint8_t(v >> 8));
}
void gd_tag(std::vector<uint8_t> *o, const char *t) {
  for (int i = 0; i < 4; i++) o->push_back(uint8_t(t[i]));
}

constexpr size_t GD_NAME_FIELD = 14;

// The name field holds the file name; its '.' must lie in the first 12 bytes.
bool gd_name_fits(const char *n) {
  if (!n) return false;
  size_t len = std::strlen(n);
  const char *dot = std::strchr(n, '.');
  // A name of 14 characters fills the field and gets no closing zero. The dot may stand at index 1
  // to 11, so at least one character comes before it.
  return len <= GD_NAME_FIELD && dot && dot - n >= 1 && dot - n < 12;
}

}  // namespace

void GD_write_wave(int channels, int rate, int bits, const uint8_t *data, size_t bytes,
                   std::vector<uint8_t> *out) {
  out->clear();
  int align = channels * bits / 8;
  gd_tag(out, "RIFF");
  // The RIFF size leaves out the first 8 bytes of the file: 4 bytes of form type, 24 of format
  // chunk and 8 of data chunk header make the 36.
  gd_put32(out, uint32_t(36 + bytes));
  gd_tag(out, "WAVE");
  gd_tag(out, "fmt ");
  gd_put32(out, 16);
  gd_put16(out, 1);
  gd_put16(out, uint16_t(channels));
  gd_put32(out, uint32_t(rate));
  gd_put32(out, uint32_t(rate * align));
  gd_put16(out, uint16_t(align));
  gd_put16(out, uint16_t(bits));
  gd_tag(out, "data");
  gd_put32(out, uint32_t(bytes));
  if (bytes) out->insert(out->end(), data, data + bytes);
}

int GD_write_s97(const GD_S97Sound *sounds, int count, std::vector<uint8_t> *out) {
  out->clear();
  if (count < 1) return -1;
  // All names are checked before anything is written, so a refusal returns with the buffer empty.
  for (int i = 0; i < count; i++)
    if (!gd_name_fits(sounds[i].file_name)) return -1;
  // Offsets count from the start of the file, so the first sound begins right after the directory.
  // With two sounds, the first a 44-byte image, the entries are 8 and 8 + 14 + 44 = 66.
  uint32_t at = uint32_t(4 * count);
  for (int i = 0; i < count; i++) {
    gd_put32(out, at);
    at += uint32_t(GD_NAME_FIELD + sounds[i].wave_bytes);
  }
  for (int i = 0; i < count; i++) {
    char field[GD_NAME_FIELD] = {};
    std::memcpy(field, sounds[i].file_name, std::strlen(sounds[i].file_name));
    out->insert(out->end(), field, field + GD_NAME_FIELD);
    out->insert(out->end(), sounds[i].wave, sounds[i].wave + sounds[i].wave_bytes);
  }
  return 0;
}

void GD_synth(const GD_Synth &s, std::vector<int16_t> *out) {
  size_t n = size_t(std::lround(s.seconds * s.rate));
  out->assign(n, 0);
  // A seed of 0 gives the same noise as a seed of 1.
  uint32_t rng = s.seed ? s.seed : 1;
  double phase = 0;
  double low = 0;  // the rumble's low-passed noise
  for (size_t i = 0; i < n; i++) {
    double t = double(i) / s.rate;
    double hz = s.hz;
    if (s.kind == GD_SYNTH_SWEEP && s.seconds > 0) hz = s.hz + (s.hz_end - s.hz) * t / s.seconds;
    // The phase is summed sample by sample, so a sweep changes pitch without a jump in the wave.
    phase += 2 * M_PI * hz / s.rate;
    double v;
    if (s.kind == GD_SYNTH_NOISE) {
      // The unsigned product wraps at 32 bits by design. The low bits of such a generator repeat
      // quickly, so bits 8 to 23 are used: 0 maps to -1 and 65535 to 1.
      rng = rng * 1103515245u + 12345u;
      v = double((rng >> 8) & 0xFFFF) / 32767.5 - 1.0;
    } else if (s.kind == GD_SYNTH_RUMBLE) {
      rng = rng * 1103515245u + 12345u;
      double white = double((rng >> 8) & 0xFFFF) / 32767.5 - 1.0;
      low += (white - low) * 0.04;  // a pole near 150 Hz at 22050 samples a second
      // The swell is 0.5 at both ends and 1.0 in the middle, so the end of a loop meets its start
      // at equal loudness.
      double swell = s.seconds > 0 ? 0.75 - 0.25 * std::cos(2 * M_PI * t / s.seconds) : 1.0;
      v = std::fmax(-1.0, std::fmin(1.0, low * 4.0 * swell));
    } else if (s.kind == GD_SYNTH_SQUARE) {
      v = std::sin(phase) >= 0 ? 1.0 : -1.0;
    } else {
      v = std::sin(phase);
    }
    double env = 1.0;
    if (s.fade > 0) {
      // The smaller of the two ramps wins. With a length of 1 s and a fade of 0.1 s, both t = 0.05
      // and t = 0.95 give 0.5.
      env = std::fmin(env, t / s.fade);
      env = std::fmin(env, (s.seconds - t) / s.fade);
      env = std::fmax(env, 0.0);
    }
    out->at(i) = int16_t(std::lrint(v * env * s.amplitude * 32767.0));
  }
}

GD_SynthKind GD_synth_kind_for(const char *name, GD_SynthKind asked) {
  static const char *const kAmbient[] = {"WIND", "WATERFAL", "WATER04", "CLAPOTIS", "FIRE", "MAGMA"};
  for (const char *a : kAmbient) {
    size_t n = std::strlen(a);
    // The whole name up to its dot must match, in capitals: WIND and WIND.WAV do, WINDOW does not.
    if (name && std::strncmp(name, a, n) == 0 && (name[n] == '\0' || name[n] == '.'))
      return GD_SYNTH_RUMBLE;
  }
  return asked;
}

double GD_synth_amplitude(GD_SynthKind kind) {
  // A square wave is as loud as its amplitude; a sine about 0.7 of it,
  // white noise about 0.6 and the rumble about 0.35. The levels leave room
  // for a fight's explosions, guns and shots at once with the sound volume
  // a step or two above its default (each step adds a fifth).
  switch (kind) {
    case GD_SYNTH_SQUARE: return 0.135;
    case GD_SYNTH_NOISE: return 0.21;
    case GD_SYNTH_RUMBLE: return 0.26;
    default: return 0.225;
  }
}

double GD_pitch_for_name(const char *name) {
  uint32_t h = 2166136261u;  // FNV-1a
  for (const char *p = name; p && *p; p++) h = (h ^ uint8_t(*p)) * 16777619u;
  // The hash picks one of 1000 steps spaced evenly in pitch over a factor of ten: step 0 is 110
  // Hz, step 500 about 348 Hz. A null name hashes like an empty one.
  return 110.0 * std::pow(2.0, double(h % 1000) / 1000.0 * std::log2(10.0));
}

void GD_samples_to_wave(const std::vector<int16_t> &samples, int rate, int bits,
                        std::vector<uint8_t> *out) {
  std::vector<uint8_t> data;
  for (int16_t v : samples) {
    if (bits == 8) {
      // Keeps the high byte and moves it to unsigned: -32768 gives 0, 0 gives 128 and 32767 gives
      // 255.
      data.push_back(uint8_t((v >> 8) + 128));
    } else {
      data.push_back(uint8_t(uint16_t(v)));
      data.push_back(uint8_t(uint16_t(v) >> 8));
    }
  }
  GD_write_wave(1, rate, bits, data.data(), data.size(), out);
}
