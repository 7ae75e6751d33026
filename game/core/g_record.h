// Viewer recordings: the pose of the camera "VIEWER" sampled every fourth
// frame while the player drives, saved as "<slot>.trk" and played back as a
// guided tour; and the frame limiter that holds the transit tour's rate.
//
// A .trk file is the slot's 120-byte header (i32 sample count, f32 playback
// position in frames, 112 zero bytes) followed by the whole sample area:
// 1024 samples of 64 bytes (f32 position x, y, z, f32 rotation angles x, y,
// z, 40 zero bytes), little-endian.
#pragma once

#include <cstdint>

struct RX_OBI;

constexpr int VIEWER_SLOTS = 3;
constexpr int VIEWER_SAMPLES = 1024;
constexpr int VIEWER_HEADER_BYTES = 120;
constexpr int VIEWER_SAMPLE_BYTES = 64;
constexpr long VIEWER_FILE_BYTES = VIEWER_HEADER_BYTES + long(VIEWER_SAMPLES) * VIEWER_SAMPLE_BYTES;
// A recorded path is lifted this far when slot 0 is loaded.
constexpr float VIEWER_LIFT = 70.0f;

int StartViewerRecord();
int StopViewerRecord();
// Stores a sample every fourth frame until the slot holds 1024.
int ViewerRecordFrame(int slot);
// One played frame of a slot: the pose between two samples, on the object
// or (none) on the player and the viewer camera. A slot of fewer than two
// samples plays nothing; a slot that has run out restarts the level.
int ViewerPlayFrame(int slot, RX_OBI *object);
// The per-frame entry: records while recording, else plays the current
// level's slot (levels 0, 1, 2 play slots 0, 2, 1).
int ViewerTrackFrame();
// The close result, or 0 when the file cannot be created.
int SaveViewerTrack(int slot);
// 1 when the slot was read; a missing, short or lying file leaves the slot
// as it was (0).
int LoadViewerTrack(int slot);
// Loads slots 0 .. slots-1 (2 or 3).
int LoadViewerTracks(int slots);
int ViewerStopAll();

// Read-back: a sample of a slot (0 outside the slot's 1024), slot 0's
// sample at ten-sample steps from the playback offset, the counters.
int ViewerSample(int slot, int index, float position[3], float angles[3]);
int ViewerSampleAhead(int steps, float position[3]);
int ViewerSampleCount(int slot);
float ViewerPlayPosition(int slot);
int ViewerRecording();
int ViewerPlaying();
int ViewerFramesRecorded();
// Test hook: empties every slot and the counters.
void ViewerReset();
// Test hook: raw slot contents (count samples of position and angles).
int ViewerSetSlot(int slot, const float (*samples)[6], int count);

// Waits until more than 1/fps seconds have passed since the last limiter
// time (the game clock when the frame was long already), sleeping on the
// platform clock.
int FrameLimit(float fps);
void FrameLimitReset();
