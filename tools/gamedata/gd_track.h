// Writers of the recorded-track formats, byte-exact and little-endian:
// track files and metatracks (.mtk) of the levels' actors and tours, and
// the viewer recordings ("0.trk" ...).
#pragma once

#include <cstdint>
#include <vector>

struct GD_TrackSample {
  float position[3];
  float angles[3];  // radians
  int32_t fire;
};

struct GD_Track {
  uint32_t kind_level;  // actor kind (0x10000 player, 0x20000 F22, 0x40000 heli, 0x80000 tank) | level
  const char *name;     // may be null: an empty name
  const GD_TrackSample *samples;
  int count;
};

// One track record (a whole track file), appended to out.
void GD_write_track(const GD_Track &track, std::vector<uint8_t> *out);
// A metatrack file: level, name, track count and the track records; out
// holds the file alone, whatever it held before.
void GD_write_metatrack(uint32_t level, const char *name, const GD_Track *tracks, int count,
                        std::vector<uint8_t> *out);

// A viewer recording: the 120-byte header (sample count, playback position)
// and the 1024 samples of 64 bytes (position, angles, 40 zero bytes); the
// samples past count are zero.
constexpr int GD_VIEWER_SAMPLES = 1024;
struct GD_ViewerSample {
  float position[3];
  float angles[3];
};
// -1 when count lies outside 0..1024, else 0.
int GD_write_viewer_trk(const GD_ViewerSample *samples, int count, float position,
                        std::vector<uint8_t> *out);
