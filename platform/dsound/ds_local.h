// Internals shared by the DirectSound stand-in's files.
#pragma once

#include <cstdint>
#include <vector>

#include "dsound.h"

// Samples of a buffer, shared by its duplicates.
struct DS_Samples {
  int refs;
  std::vector<uint8_t> bytes;
};

// Call log and failure injection: ds_log records a call; ds_injected gives
// the failure set for the call's name, or DS_OK.
void ds_log(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
HRESULT ds_injected(const char *name);

// The mixer's source: every playing secondary buffer, resampled to the
// stream's rate.
void ds_mix_buffers(int32_t *acc, int frames, void *user);
void ds_link(IDirectSoundBuffer *b);
void ds_unlink(IDirectSoundBuffer *b);
int ds_live_count();

void DSO_test_reset();
void DSO_test_capture(bool on);
const std::vector<int16_t> &DSO_test_captured();
uint64_t DSO_test_frames_mixed();
void DSO_test_fake_device(bool on);
uint64_t DSO_test_device_frames();
uint64_t DSO_test_device_queued();
