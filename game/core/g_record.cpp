// Viewer recordings and the frame limiter: see g_record.h. The three slots
// live in static storage, as their files image them.

#include "g_record.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "g_file.h"
#include "g_path.h"
#include "g_player.h"
#include "game_public.h"
#include "game_start_public.h"
#include "plat_public.h"
#include "rx_db_public.h"
#include "rx_draw_public.h"
#include "rx_public.h"

namespace {

// Both records are written to and read from disk as raw memory, so a change of field size or order
// breaks existing files. The sizes add up without padding: 4 + 4 + 112 = 120 bytes here, and 12 +
// 12 + 40 = 64 for a sample.
struct ViewerHeader {
  int32_t Count;
  float Position;  // playback position in frames
  uint8_t Unused[112];
};
struct ViewerSampleRecord {
  float Position[3];
  float Angles[3];
  uint8_t Unused[40];
};
static_assert(sizeof(ViewerHeader) == VIEWER_HEADER_BYTES, "the header is stored as it is");
static_assert(sizeof(ViewerSampleRecord) == VIEWER_SAMPLE_BYTES, "samples are stored as they are");

struct ViewerSlot {
  ViewerHeader Header;
  ViewerSampleRecord Samples[VIEWER_SAMPLES];
};

ViewerSlot rec_slots[VIEWER_SLOTS];
int rec_recording;
int rec_playing;
// Counts frames, not samples; dividing by 4 gives the sample index.
int rec_frames;
int rec_offset;
double rec_limit_time;

bool rec_slot_ok(int slot) { return slot >= 0 && slot < VIEWER_SLOTS; }

// Only slot 0 is rewound, since that is the slot ViewerTrackFrame records into.
void rec_reset_counters() {
  rec_frames = 0;
  rec_slots[0].Header.Position = 0.0f;
}

}  // namespace

int StartViewerRecord() {
  rec_reset_counters();
  rec_recording = 1;
  rec_playing = 0;
  return 0;
}

int StopViewerRecord() {
  // The count must be taken before the reset zeroes rec_frames. Only full groups of four frames
  // count: 10 frames give 2. A second stop finds recording off and keeps the count.
  if (rec_recording) rec_slots[0].Header.Count = rec_frames / 4;
  rec_reset_counters();
  rec_playing = 1;
  rec_recording = 0;
  return 0;
}

int ViewerRecordFrame(int slot) {
  // The slot is full after 4096 frames; from then on the frame counter stands still too.
  if (!rec_slot_ok(slot) || rec_frames / 4 >= VIEWER_SAMPLES) return 0;
  if (rec_frames % 4 == 0) {
    ViewerSampleRecord &s = rec_slots[slot].Samples[rec_frames / 4];
    RX_cam_inq_item(ViewerCamera, 0, s.Position, s.Angles);
  }
  rec_frames++;
  return 1;
}

int ViewerPlayFrame(int slot, RX_OBI *object) {
  if (!rec_slot_ok(slot)) return 0;
  ViewerSlot &v = rec_slots[slot];
  // Fewer than two samples: there is no stretch to play.
  if (v.Header.Count < 2 || v.Header.Count > VIEWER_SAMPLES) return 0;
  int f = int(v.Header.Position);
  // Each pose needs the sample after it, so the last playable frame is 4 * Count - 5. With 3
  // samples, frames 0 to 7 play and frame 8 starts over.
  if (f < 0 || f >= 4 * v.Header.Count - 4) {
    ReloadCurrentLevel();
    v.Header.Position = 0.0f;
    if (slot == 0) rec_offset = 0;
    f = 0;
  }
  const ViewerSampleRecord &a = v.Samples[f / 4], &b = v.Samples[f / 4 + 1];
  // Frame 6 lies between samples 1 and 2 with u = 0.5, halfway.
  float u = float(f % 4) / 4.0f;
  float pos[3], ang[3];
  for (int i = 0; i < 3; i++) {
    pos[i] = a.Position[i] + (b.Position[i] - a.Position[i]) * u;
    ang[i] = a.Angles[i] + AngleDelta(a.Angles[i], b.Angles[i]) * u;
  }
  if (object) {
    RX_obi_set_position(object, pos[0], pos[1], pos[2]);
    RX_obi_set_rotation(object, ang[0], ang[1], ang[2]);
  } else {
    std::memcpy(PlayerState.Position, pos, sizeof pos);
    std::memcpy(PlayerState.Orientation, ang, sizeof ang);
    if (ViewerCamera) RX_cam_set_item(ViewerCamera, 0, pos, ang);
  }
  v.Header.Position += 1.0f;
  return 1;
}

int ViewerTrackFrame() {
  if (rec_recording) return ViewerRecordFrame(0);
  static const int slot_of_level[3] = {0, 2, 1};
  if (CurrentLevel >= 0 && CurrentLevel < 3) ViewerPlayFrame(slot_of_level[CurrentLevel], nullptr);
  // Playback without an object changes only PlayerState and the camera; this call puts that pose
  // on the vehicle. It also runs on levels that have no slot.
  PlacePlayer();
  return 0;
}

int SaveViewerTrack(int slot) {
  if (!rec_slot_ok(slot)) return 0;
  char name[16];
  std::snprintf(name, sizeof name, "%d.trk", slot);
  FILE *f = FileOpen(name, 1);
  if (!f) return 0;
  size_t n = FileWrite(f, &rec_slots[slot].Header, sizeof(ViewerHeader));
  n += FileWrite(f, rec_slots[slot].Samples, sizeof rec_slots[slot].Samples);
  int flushed = std::fflush(f);
  // Closed before the result is judged, so a failed write does not leave the file open.
  int closed = std::fclose(f);
  // The close result, with a short write or a failed flush reported as
  // the failure it is.
  if (n != size_t(VIEWER_FILE_BYTES) || flushed != 0) return EOF;
  return closed;
}

int LoadViewerTrack(int slot) {
  if (!rec_slot_ok(slot)) return 0;
  char name[16];
  std::snprintf(name, sizeof name, "%d.trk", slot);
  size_t size = 0;
  uint8_t *data = static_cast<uint8_t *>(ReadWholeFile(name, &size));
  if (!data) return 0;
  ViewerHeader h;
  if (size < size_t(VIEWER_FILE_BYTES)) {
    std::free(data);
    return 0;
  }
  std::memcpy(&h, data, sizeof h);
  // ViewerPlayFrame and other readers index by this count, so it is checked before anything
  // reaches the slot.
  if (h.Count < 0 || h.Count > VIEWER_SAMPLES) {
    std::free(data);
    return 0;
  }
  rec_slots[slot].Header = h;
  std::memcpy(rec_slots[slot].Samples, data + VIEWER_HEADER_BYTES, sizeof rec_slots[slot].Samples);
  std::free(data);
  // The lift is added to the copy in memory, after the samples were overwritten from the file, so
  // loading twice does not lift twice. A stored height of 30 becomes 100.
  if (slot == 0)
    for (ViewerSampleRecord &s : rec_slots[0].Samples) s.Position[1] += VIEWER_LIFT;
  return 1;
}

int LoadViewerTracks(int slots) {
  // A slot that fails to load does not stop the rest; the result is how many succeeded.
  int loaded = 0;
  for (int s = 0; s < slots && s < VIEWER_SLOTS; s++) loaded += LoadViewerTrack(s);
  return loaded;
}

int ViewerStopAll() {
  // Unlike StopViewerRecord, this leaves slot 0's sample count as it was.
  rec_recording = 0;
  rec_playing = 0;
  return 0;
}

int ViewerSample(int slot, int index, float position[3], float angles[3]) {
  // The bound is the slot's capacity, not its Count, so entries past the recorded ones can be read
  // as well. Either output pointer may be null.
  if (!rec_slot_ok(slot) || index < 0 || index >= VIEWER_SAMPLES) return 0;
  const ViewerSampleRecord &s = rec_slots[slot].Samples[index];
  if (position) std::memcpy(position, s.Position, sizeof s.Position);
  if (angles) std::memcpy(angles, s.Angles, sizeof s.Angles);
  return 1;
}

int ViewerSampleAhead(int steps, float position[3]) {
  return ViewerSample(0, rec_offset + 10 * steps, position, nullptr);
}

int ViewerSampleCount(int slot) { return rec_slot_ok(slot) ? rec_slots[slot].Header.Count : 0; }
float ViewerPlayPosition(int slot) {
  return rec_slot_ok(slot) ? rec_slots[slot].Header.Position : 0.0f;
}
int ViewerRecording() { return rec_recording; }
int ViewerPlaying() { return rec_playing; }
int ViewerFramesRecorded() { return rec_frames; }

// The frame limiter's time is not touched here; FrameLimitReset clears it.
void ViewerReset() {
  std::memset(rec_slots, 0, sizeof rec_slots);
  rec_recording = rec_playing = rec_frames = rec_offset = 0;
}

int ViewerSetSlot(int slot, const float (*samples)[6], int count) {
  if (!rec_slot_ok(slot) || count < 0 || count > VIEWER_SAMPLES) return 0;
  std::memset(&rec_slots[slot], 0, sizeof rec_slots[slot]);
  rec_slots[slot].Header.Count = count;
  for (int i = 0; i < count; i++) {
    // Each row holds three position floats, then three angles, 12 bytes apiece.
    std::memcpy(rec_slots[slot].Samples[i].Position, samples[i], 12);
    std::memcpy(rec_slots[slot].Samples[i].Angles, samples[i] + 3, 12);
  }
  return 1;
}

int FrameLimit(float fps) {
  // Written as a negation so that NaN is turned away along with zero and negative rates.
  if (!(fps > 0.0f)) return 0;
  const double period = 1.0 / double(fps);
  // At 20 fps the period is 0.05 s: if the last time was 10.00 and the game clock reads 10.08, the
  // frame was long enough and there is no wait.
  if (double(GameClock) - rec_limit_time > period) {
    rec_limit_time = GameClock;
    return 0;
  }
  double now = 0.0;
  for (;;) {
    // A clock that cannot be read cannot be waited on.
    if (RX_sys_inq_time(&now) != 0 || now - rec_limit_time > period) break;
    // Sleep through what is left of the period (at least a millisecond, the
    // clock's step for sleeps) instead of spinning the core away.
    const double left_ms = (rec_limit_time + period - now) * 1000.0;
    // The cast drops the fraction, so a sleep may end slightly early; the loop then reads the
    // clock again and sleeps the remainder.
    PLAT_clock_sleep_ms(left_ms >= 2.0 ? uint32_t(left_ms) : 1u);
  }
  rec_limit_time = now;
  return 1;
}

void FrameLimitReset() { rec_limit_time = 0.0; }
