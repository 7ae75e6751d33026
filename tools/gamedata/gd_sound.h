// Writers for sound: RIFF WAVE images, sound banks (.s97) and a small
// synthesiser of tones, noises and sweeps for test fixtures and demo data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// A PCM WAVE image: the 44-byte header and the sample bytes as given
// (16-bit samples little-endian, 8-bit unsigned).
void GD_write_wave(int channels, int rate, int bits, const uint8_t *data, size_t bytes,
                   std::vector<uint8_t> *out);

// One sound of a bank: the file name stored in the 14-byte name field (its
// part before the '.' is the sound's name, at most 11 characters) and the
// complete WAVE image.
struct GD_S97Sound {
  const char *file_name;
  const uint8_t *wave;
  size_t wave_bytes;
};

// The bank: a directory of 32-bit offsets (one per sound), then each sound's
// name field and WAVE image. 0, or -1 when a name does not fit or count < 1.
int GD_write_s97(const GD_S97Sound *sounds, int count, std::vector<uint8_t> *out);

// RUMBLE is low-passed noise that swells once over the sound's length, so
// that it loops without a seam in its loudness: wind, water, fire.
enum GD_SynthKind {
  GD_SYNTH_SINE = 0,
  GD_SYNTH_SQUARE = 1,
  GD_SYNTH_NOISE = 2,
  GD_SYNTH_SWEEP = 3,
  GD_SYNTH_RUMBLE = 4
};

struct GD_Synth {
  GD_SynthKind kind;
  int rate;            // samples a second
  double seconds;
  double hz;           // pitch (sweep: start)
  double hz_end;       // sweep: end pitch
  double amplitude;    // 0..1 of full scale
  double fade;         // seconds of fade-in and fade-out (0: none)
  uint32_t seed;       // noise
};

// Mono 16-bit samples; the same spec gives the same samples on every run.
void GD_synth(const GD_Synth &spec, std::vector<int16_t> *out);
// The generated world's mix: ambient loops (wind, waterfalls, lapping
// water, fire, magma) are soft rumbles whatever kind their table asks, and
// every kind has an amplitude that keeps the sounds of a busy fight, summed
// by the mixer, below full scale.
GD_SynthKind GD_synth_kind_for(const char *name, GD_SynthKind asked);
double GD_synth_amplitude(GD_SynthKind kind);
// A pitch of its own for every sound name (110..1100 Hz), so that sounds
// can be told apart by ear and by a band-pass filter.
double GD_pitch_for_name(const char *name);
// Samples as WAVE bytes: bits 16 or 8 (8-bit unsigned), mono.
void GD_samples_to_wave(const std::vector<int16_t> &samples, int rate, int bits,
                        std::vector<uint8_t> *out);
