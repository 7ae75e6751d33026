// Track, metatrack and viewer-recording writers: see gd_track.h.

#include "gd_track.h"

#include <cstring>

namespace {

// Lays out track records from 32-bit words, floats stored by their bit pattern, and names stored
// as a length and then the characters without a closing zero. GD_write_track and
// GD_write_viewer_trk append to the buffer, while GD_write_metatrack clears it first and then
// chains track records behind its own header.
void gd_u32(uint32_t v, std::vector<uint8_t> *out) {
  out->insert(out->end(), {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)});
}

void gd_f32(float f, std::vector<uint8_t> *out) {
  uint32_t v;
  std::memcpy(&v, &f, 4);
  gd_u32(v, out);
}

void gd_name(const char *name, std::vector<uint8_t> *out) {
  size_t n = name ? std::strlen(name) : 0;
  gd_u32(uint32_t(n), out);
  out->insert(out->end(), name, name + n);
}

}  // namespace

void GD_write_track(const GD_Track &t, std::vector<uint8_t> *out) {
  gd_u32(t.kind_level, out);
  gd_name(t.name, out);
  // Null samples count as none, so the stored count matches the records that follow. Each record
  // takes 28 bytes.
  int n = t.samples && t.count > 0 ? t.count : 0;
  gd_u32(uint32_t(n), out);
  for (int i = 0; i < n; i++) {
    const GD_TrackSample &s = t.samples[i];
    for (float v : s.position) gd_f32(v, out);
    for (float v : s.angles) gd_f32(v, out);
    gd_u32(uint32_t(s.fire), out);
  }
}

void GD_write_metatrack(uint32_t level, const char *name, const GD_Track *tracks, int count,
                        std::vector<uint8_t> *out) {
  out->clear();  // a whole file, whatever the buffer held before
  gd_u32(level, out);
  gd_name(name, out);
  if (count < 0) count = 0;
  gd_u32(uint32_t(count), out);
  for (int i = 0; i < count; i++) GD_write_track(tracks[i], out);
}

int GD_write_viewer_trk(const GD_ViewerSample *samples, int count, float position,
                        std::vector<uint8_t> *out) {
  if (count < 0 || count > GD_VIEWER_SAMPLES) return -1;
  gd_u32(uint32_t(count), out);
  gd_f32(position, out);
  // Fills the header up to 120 bytes after the two words above.
  out->insert(out->end(), 112, 0);
  // All 1024 slots are written whatever the count, so a recording is always 120 + 1024 * 64 =
  // 65656 bytes.
  for (int i = 0; i < GD_VIEWER_SAMPLES; i++) {
    if (i < count && samples) {
      for (float v : samples[i].position) gd_f32(v, out);
      for (float v : samples[i].angles) gd_f32(v, out);
      out->insert(out->end(), 40, 0);
    } else {
      out->insert(out->end(), 64, 0);
    }
  }
  return 0;
}
