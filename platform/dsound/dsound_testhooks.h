// Test hooks of the DirectSound stand-in and of the output stream: the call
// log, failures of chosen calls, and the mixed stream read back. Not part of
// the platform interface.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dsound.h"

// Every DirectSound call appends a line "Name(args)=result" to the log.
const std::vector<std::string> &DS_test_log();
void DS_test_clear_log();
// The next `count` calls of `name` ("DirectSoundCreate", "SetCooperativeLevel",
// "CreateSoundBuffer", "SetFormat", "Lock", "Unlock", "DuplicateSoundBuffer",
// "Play", ...) fail with `result`.
void DS_test_fail(const char *name, HRESULT result, int count = 1);
// Keep a copy of the mixed stream (interleaved L, R) from now on; turning
// the capture on empties what was kept before.
void DS_test_capture(bool on);
const std::vector<int16_t> &DS_test_captured();
// Frames mixed since the stream opened.
uint64_t DS_test_frames_mixed();
// A stand-in sound device that plays what it is handed in real time (by
// the platform clock): the frames handed to it so far and those it holds
// unplayed now. Neither inquiry mixes the stream.
void DS_test_fake_device(bool on);
uint64_t DS_test_device_frames();
uint64_t DS_test_device_queued();
int DS_test_live_buffers();
// Releases nothing the caller holds, but closes the stream and clears the
// log, failures and capture: the state of a fresh process.
void DS_test_reset();
