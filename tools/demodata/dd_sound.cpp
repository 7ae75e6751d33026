// The demo data's sound: the common sound banks under junk/ and the CD's
// music tracks under cd/, all synthesised. Every sound name has a pitch of
// its own, so that sounds can be told apart by ear and in the dumped stream.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "dd_public.h"
#include "gd_sound.h"
#include "gd_write.h"

namespace {

struct DD_Sound {
  const char *file_name;  // stored in the bank's name field
  GD_SynthKind kind;
  double seconds;
};

// The names the built game plays; later levels and screens add theirs.
const DD_Sound dd_junk[] = {
    {"WATDOWN2.WAV", GD_SYNTH_SWEEP, 0.8},
    {"WATUP2.WAV", GD_SYNTH_SWEEP, 0.8},
    {"TRANSIT.WAV", GD_SYNTH_SINE, 1.5},
    {"BUOY.WAV", GD_SYNTH_SQUARE, 0.4},
};
const DD_Sound dd_load[] = {
    {"MENUMOVE.WAV", GD_SYNTH_SINE, 0.15},
    {"MENUSEL.WAV", GD_SYNTH_SQUARE, 0.3},
};
// The network game's bank (loaded with the network players).
const DD_Sound dd_multiplayer[] = {
    {"KILL3.WAV", GD_SYNTH_NOISE, 1.2},
    {"LOCKED.WAV", GD_SYNTH_SQUARE, 0.25},
    {"H0.WAV", GD_SYNTH_SWEEP, 1.0},
    {"BUOY.WAV", GD_SYNTH_SQUARE, 0.4},
};
const DD_Sound dd_eastern[] = {
    {"JUSTTESTING.W", GD_SYNTH_NOISE, 0.5},
    {"GONG.WAV", GD_SYNTH_SINE, 2.0},
};

std::vector<uint8_t> dd_wave(const DD_Sound &s) {
  std::string name(s.file_name);
  name = name.substr(0, name.find('.'));
  GD_Synth spec{};
  spec.kind = GD_synth_kind_for(name.c_str(), s.kind);
  spec.rate = 22050;
  spec.seconds = s.seconds;
  spec.hz = GD_pitch_for_name(name.c_str());
  spec.hz_end = spec.hz * (name.find("DOWN") != std::string::npos ? 0.5 : 2.0);
  spec.amplitude = GD_synth_amplitude(spec.kind);
  spec.fade = 0.02;
  spec.seed = uint32_t(name.size() * 7919u);
  std::vector<int16_t> samples;
  GD_synth(spec, &samples);
  std::vector<uint8_t> wave;
  GD_samples_to_wave(samples, spec.rate, 16, &wave);
  return wave;
}

void dd_bank(const DD_Sound *sounds, int count, std::vector<uint8_t> *out) {
  std::vector<std::vector<uint8_t>> waves;
  for (int i = 0; i < count; i++) waves.push_back(dd_wave(sounds[i]));
  std::vector<GD_S97Sound> list;
  for (int i = 0; i < count; i++)
    list.push_back(GD_S97Sound{sounds[i].file_name, waves[i].data(), waves[i].size()});
  GD_write_s97(list.data(), count, out);  // the names fit: it cannot fail
}

// A music track: a slow arpeggio of the track's own chord, 11025 Hz mono.
void dd_track(int n, std::vector<uint8_t> *out) {
  const int rate = 11025;
  const double seconds = 12.0;
  const double root = 110.0 * std::pow(2.0, (n * 5 % 12) / 12.0);
  const double steps[4] = {1.0, 1.25, 1.5, 2.0};
  std::vector<int16_t> samples;
  for (int note = 0; note < int(seconds * 2); note++) {
    GD_Synth s{GD_SYNTH_SINE, rate, 0.5, root * steps[note % 4], 0, 0.3, 0.05, 0};
    std::vector<int16_t> part;
    GD_synth(s, &part);
    samples.insert(samples.end(), part.begin(), part.end());
  }
  GD_samples_to_wave(samples, rate, 16, out);
}

}  // namespace

int DD_write_sound(const std::string &root, int (*save)(const std::string &, const std::vector<uint8_t> &)) {
  std::vector<uint8_t> bytes;
  dd_bank(dd_junk, int(sizeof dd_junk / sizeof dd_junk[0]), &bytes);
  if (save(root + "/junk/junk.s97", bytes) != 0) return -1;
  dd_bank(dd_load, int(sizeof dd_load / sizeof dd_load[0]), &bytes);
  if (save(root + "/junk/load.s97", bytes) != 0) return -1;
  dd_bank(dd_eastern, int(sizeof dd_eastern / sizeof dd_eastern[0]), &bytes);
  if (save(root + "/junk/eastern.s97", bytes) != 0) return -1;
  dd_bank(dd_multiplayer, int(sizeof dd_multiplayer / sizeof dd_multiplayer[0]), &bytes);
  if (save(root + "/junk/multipla.s97", bytes) != 0) return -1;
  // Track 1 is the disc's data track: no file.
  for (int n = 2; n <= 8; n++) {
    char name[32];
    std::snprintf(name, sizeof name, "/cd/track%02d.wav", n);
    dd_track(n, &bytes);
    if (save(root + name, bytes) != 0) return -1;
  }
  return 0;
}
