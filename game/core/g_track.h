// Recorded tracks and metatracks: the poses the player drove, once a frame,
// that computer-controlled actors and the level tours play back. A track
// file holds one track; a metatrack file (.mtk) holds up to 20 tracks that
// play together, track 0 being the viewpoint.
//
// Track file, little-endian: u32 kind and level, u32 name length L, L name
// bytes (no NUL), u32 sample count N, N samples of 28 bytes. A metatrack
// file: u32 level, u32 name length L, L name bytes, u32 track count T, then
// T track records in the track file's layout.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

struct RX_OBI;

// One frame of a track: where the player was and whether it fired.
struct TrackSample {
  float Position[3];
  float Orientation[3];  // rotation angles x, y, z (radians)
  int32_t Fire;          // 1 when the player fired in that frame
};
static_assert(sizeof(TrackSample) == 28, "track samples are stored as they are in memory");

// The actor kind, in the high half of a track's kind word above its level.
constexpr uint32_t TRACK_KIND_PLAYER = 0x10000;
constexpr uint32_t TRACK_KIND_F22 = 0x20000;
constexpr uint32_t TRACK_KIND_HELI = 0x40000;
constexpr uint32_t TRACK_KIND_TANK = 0x80000;
constexpr uint32_t TRACK_KIND_MASK = 0xFFFF0000u;
constexpr uint32_t TRACK_LEVEL_MASK = 0xFFFFu;

constexpr int METATRACK_MAX_TRACKS = 20;
// Samples a track grows by when it is full.
constexpr int TRACK_GROW_STEP = 30;
// The editor counts 32 samples to a second of track time.
constexpr float TRACK_SAMPLES_PER_SECOND = 32.0f;

// What a TANK actor needs to follow the ground and to aim.
struct TrackTankState {
  float Size[3];  // bounding box, max - min on each axis
  RX_OBI *Turret;
  RX_OBI *Barrel;
};

struct TrackRecord {
  uint32_t KindLevel;  // actor kind above, level index below; 0 no kind
  char *Name;          // file name of a track saved alone (heap, or null)
  int Capacity;
  int Count;
  TrackSample *Samples;
  RX_OBI *Object;  // the playback actor; none for track 0
  uint32_t ObjectId;
  TrackTankState Tank;
};

struct Metatrack {
  uint32_t Level;
  char *Name;  // the .mtk file name (heap, or null)
  int TrackCount;
  TrackRecord *Tracks;
  int Selected;      // the editor's selected track
  int CurrentFrame;  // the playback index
};

// A new metatrack of the current level with the given number of tracks,
// each of the current level and, when samples is not 0, that many zeroed
// samples. Null when memory runs out. Free with MetatrackFree and free().
Metatrack *NewMetatrack(int tracks, int samples);
// Room for one more sample: 1, or 0 when the array cannot grow.
int TrackGrow(TrackRecord *track);
// Frees name and samples and empties the record.
void TrackFree(TrackRecord *track);
// Frees name, every track and the track array (not the record itself).
void MetatrackFree(Metatrack *metatrack);

// The sample index of an editor time in seconds.
int TrackSampleIndex(float seconds);

// 1 when the track file's level (the low half of its first word) is level;
// 0 when it is another level or the file cannot be read.
int TrackFileIsLevel(const char *path, int level);

// Parses one track record at the start of a buffer into a fresh record
// (kind, name, samples; the rest zero). Returns the bytes it took, or -1
// when the buffer is short, the name holds a NUL byte or memory runs out
// (nothing is kept then).
long TrackParse(TrackRecord *track, const uint8_t *data, size_t size);
// Reads a track file into the track, replacing kind, level, name and
// samples. 1, or 0 with the track as it was.
int ReadTrack(TrackRecord *track, const char *path);
// Appends the samples of a track file; the track keeps its own kind,
// level and name. 1, or 0 with the track as it was.
int AppendTrack(TrackRecord *track, const char *path);
// Writes the track record to an open file, or with a null file creates the
// file named by the track's name. 1, or 0 when it cannot be written.
int WriteTrack(const TrackRecord *track, FILE *file);

// Parses a whole metatrack file held in memory. Null when it is short,
// holds more than METATRACK_MAX_TRACKS tracks, a name (its own or a
// track's) holds a NUL byte, or memory runs out.
Metatrack *MetatrackParse(const uint8_t *data, size_t size);
// Reads a metatrack file; null when it cannot be read.
Metatrack *LoadMetatrack(const char *path);
// Writes the file named by the metatrack's name: 1 or 0.
int SaveMetatrack(const Metatrack *metatrack);

// A level's metatracks: its track name followed by 00, 01, ... and ".mtk"
// in ..\track, counted up to the first that does not open. 1, or 0 when
// one cannot be read (none is kept then). A missing ..\track is fatal.
int LoadLevelMetatracks(int level);
int FreeLevelMetatracks(int level);
// The level's metatrack of that index, or null.
Metatrack *LevelMetatrack(int level, int index);
