// Internals shared by the multimedia stand-in's files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "winmm.h"

// A PCM WAV track as the disc reader sees it.
struct WMM_Wav {
  int channels;
  int rate;
  int bits;
  int block_align;
  size_t data_offset;  // into the file image
  size_t frames;       // whole frames present in the file
};

// Reads a RIFF WAVE image: PCM, 1 or 2 channels, 8 or 16 bits. A data
// chunk longer than the image is cut to the frames present. 0 or -1.
int WMM_wav_parse(const uint8_t *bytes, size_t size, WMM_Wav *out);

// The line gain the mixer gives the CD's output (0..1).
double WMM_cd_line_gain();
// Pushes both lines' gains to the output stream.
void WMM_mixer_apply();

// Stops the disc and forgets the MCI log and device state (test reset).
void WMM_cd_test_reset();
