// The recording back end: every back-end operation of the GL core appends
// one line with its arguments to a call log, and drawn primitive blocks are
// kept as copies, so that the core runs and is tested with no device.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "prl_block.h"

struct PrlRecBlock {
  PrimitiveBlock header;  // pointers cleared
  std::vector<float> vertices;
  std::vector<PrlFace> faces;
  int clip_state;
};

// The call log since the last clear, one line per operation.
const std::vector<std::string> &PRL_rec_log();
void PRL_rec_clear();
// Lines of the log that start with `prefix`.
std::vector<std::string> PRL_rec_find(const std::string &prefix);
const std::vector<PrlRecBlock> &PRL_rec_blocks();
// The bits of every glBitmap executed since the last clear, in order: rows
// of whole 4-byte words (the default unpack alignment), bottom row first.
const std::vector<std::vector<uint8_t>> &PRL_rec_bitmaps();

// The back end's entry lookup by name (none offered: always null).
extern "C" void (*wglGetProcAddress(const char *name))(void);
