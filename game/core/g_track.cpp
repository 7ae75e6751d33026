// Tracks and metatracks in memory and in their files: see g_track.h. Every
// count and length read from a file is checked against the bytes that are
// left before anything is allocated for it.

#include "g_track.h"

#include <cstdlib>
#include <cstring>

#include "g_file.h"
#include "game_start_public.h"

namespace {

// Keeps recorded tracks and groups of them (metatracks) on the heap and turns them to and from
// files of little-endian words. Loading reads a file whole and parses the buffer; TrackParse
// returns the bytes it used, which lets MetatrackParse step through tracks laid end to end. A
// track owns its name and samples, and a metatrack owns its name and tracks. TrackFree and
// MetatrackFree release those contents but not the struct itself, because the metatracks of a
// level lie in one array held by LevelTable. That array is replaced as a whole when a level is
// loaded.
uint32_t trk_u32(const uint8_t *p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Writes a word as its four little-endian bytes.
bool trk_put_u32(FILE *f, uint32_t v) {
  const uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
  return FileWrite(f, b, 4) == 4;
}

// Writes a sample as seven words, 28 bytes: three of position, three of orientation and the fire
// word. The values are copied as bit patterns, so they come back exactly as they were.
bool trk_put_sample(FILE *f, const TrackSample &s) {
  uint32_t w[7];
  std::memcpy(w, s.Position, 12);
  std::memcpy(w + 3, s.Orientation, 12);
  std::memcpy(w + 6, &s.Fire, 4);
  for (uint32_t v : w)
    if (!trk_put_u32(f, v)) return false;
  return true;
}

// Inverse of trk_put_sample. The caller must have checked that 28 bytes are there.
TrackSample trk_sample(const uint8_t *p) {
  TrackSample s;
  uint32_t w[7];
  for (int i = 0; i < 7; i++) w[i] = trk_u32(p + 4 * i);
  std::memcpy(s.Position, w, 12);
  std::memcpy(s.Orientation, w + 3, 12);
  std::memcpy(&s.Fire, w + 6, 4);
  return s;
}

// A name is a file name: a NUL byte inside it would cut it short, and the
// record would claim bytes its name does not hold.
bool trk_name_ok(const uint8_t *p, size_t len) { return len == 0 || !std::memchr(p, 0, len); }

// A heap copy of len bytes with a NUL after them; null when memory runs out.
char *trk_name(const uint8_t *p, size_t len) {
  char *s = static_cast<char *>(std::malloc(len + 1));
  if (!s) return nullptr;
  if (len) std::memcpy(s, p, len);
  s[len] = '\0';
  return s;
}

// Reads the whole file; null (and *size 0) when it cannot be read.
uint8_t *trk_read_file(const char *path, size_t *size) {
  *size = 0;
  if (!path) return nullptr;
  return static_cast<uint8_t *>(ReadWholeFile(path, size));
}

// Does not check the level; callers run trk_level_ok first.
Metatrack *trk_levels(int level) {
  return static_cast<Metatrack *>(LevelTable[level].Metatracks);
}

bool trk_level_ok(int level) { return level >= 0 && level < GAME_LEVELS; }

}  // namespace

// Makes a metatrack whose tracks each hold the given number of zeroed samples, already counted as
// present. The caller owns the result and releases it with MetatrackFree followed by free.
Metatrack *NewMetatrack(int tracks, int samples) {
  if (tracks < 0 || tracks > METATRACK_MAX_TRACKS || samples < 0) return nullptr;
  Metatrack *m = static_cast<Metatrack *>(std::calloc(1, sizeof *m));
  if (!m) return nullptr;
  m->Level = uint32_t(CurrentLevel);
  m->TrackCount = tracks;
  // Asks for at least one record, since calloc may return null for zero and that would look like a
  // lack of memory.
  m->Tracks = static_cast<TrackRecord *>(std::calloc(size_t(tracks ? tracks : 1), sizeof(TrackRecord)));
  if (!m->Tracks) {
    std::free(m);
    return nullptr;
  }
  for (int i = 0; i < tracks; i++) {
    TrackRecord &t = m->Tracks[i];
    t.KindLevel = uint32_t(CurrentLevel) & TRACK_LEVEL_MASK;
    if (samples == 0) continue;
    t.Samples = static_cast<TrackSample *>(std::calloc(size_t(samples), sizeof(TrackSample)));
    if (!t.Samples) {
      // TrackCount already covers the tracks not yet reached; they are still zeroed, and freeing
      // their null pointers does nothing.
      MetatrackFree(m);
      std::free(m);
      return nullptr;
    }
    t.Count = t.Capacity = samples;
  }
  return m;
}

// Makes room for one more sample but leaves Count to the caller. With Count 9 and Capacity 10
// nothing happens; with both at 10 the capacity rises by TRACK_GROW_STEP.
int TrackGrow(TrackRecord *track) {
  if (track->Count + 1 <= track->Capacity) return 1;
  int capacity = track->Capacity + TRACK_GROW_STEP;
  // The result goes into p first: when realloc fails the old samples are still valid and still
  // owned by the track.
  void *p = std::realloc(track->Samples, size_t(capacity) * sizeof(TrackSample));
  if (!p) return 0;
  track->Samples = static_cast<TrackSample *>(p);
  track->Capacity = capacity;
  return 1;
}

// Leaves an empty record that can be filled or freed again; KindLevel is kept.
void TrackFree(TrackRecord *track) {
  std::free(track->Name);
  std::free(track->Samples);
  track->Name = nullptr;
  track->Samples = nullptr;
  track->Count = track->Capacity = 0;
}

// Also takes a half-built metatrack whose Tracks is still null.
void MetatrackFree(Metatrack *m) {
  if (!m) return;
  std::free(m->Name);
  m->Name = nullptr;
  for (int i = 0; m->Tracks && i < m->TrackCount; i++) TrackFree(&m->Tracks[i]);
  std::free(m->Tracks);
  m->Tracks = nullptr;
  m->TrackCount = 0;
}

// Rounds up to the next sample, with a little tolerance: a product of 2.5 becomes 3.49 and gives
// 3, while 2.005 becomes 2.995 and gives 2.
int TrackSampleIndex(float seconds) {
  float v = seconds * TRACK_SAMPLES_PER_SECOND + 0.99f;
  // Converting a float that int cannot hold is undefined, so such values are clamped. The negated
  // test also catches NaN, which ends up at the lower limit.
  if (!(v > -1e9f && v < 1e9f)) return v > 0 ? 1000000000 : -1000000000;
  return int(v);
}

// Looks only at the first word of the file and compares just its level bits, so the other bits do
// not matter. A file that is missing or shorter than 4 bytes does not match.
int TrackFileIsLevel(const char *path, int level) {
  FILE *f = path ? FileOpen(path, 0) : nullptr;
  if (!f) return 0;
  uint8_t b[4];
  size_t n = FileRead(f, b, 4);
  FileClose(f);
  return n == 4 && (trk_u32(b) & TRACK_LEVEL_MASK) == (uint32_t(level) & TRACK_LEVEL_MASK);
}

// Layout: kind word, name length, name, sample count, samples. A 5-byte name and 2 samples use 8 +
// 5 + 4 + 56 = 73 bytes. The step by sizeof(TrackSample) relies on the struct being as large as
// the 28 bytes in the file. On failure the record is left empty.
long TrackParse(TrackRecord *track, const uint8_t *data, size_t size) {
  *track = TrackRecord{};
  if (size < 8) return -1;
  uint32_t kind = trk_u32(data), len = trk_u32(data + 4);
  size_t at = 8;
  // The order matters: the second subtraction would wrap around if the name length had not been
  // tested first.
  if (len > size - at || size - at - len < 4 || !trk_name_ok(data + at, len)) return -1;
  const uint8_t *name = data + at;
  at += len;
  uint32_t count = trk_u32(data + at);
  at += 4;
  // Dividing avoids a product that could wrap; the second limit keeps the byte total within an
  // int.
  if (count > (size - at) / sizeof(TrackSample) || count > 0x7FFFFFFFu / sizeof(TrackSample))
    return -1;
  TrackRecord t{};
  t.KindLevel = kind;
  t.Name = trk_name(name, len);
  if (!t.Name) return -1;
  if (count) {
    t.Samples = static_cast<TrackSample *>(std::malloc(count * sizeof(TrackSample)));
    if (!t.Samples) {
      TrackFree(&t);
      return -1;
    }
    for (uint32_t i = 0; i < count; i++) t.Samples[i] = trk_sample(data + at + i * sizeof(TrackSample));
  }
  t.Count = t.Capacity = int(count);
  *track = t;
  return long(at + count * sizeof(TrackSample));
}

// The old contents are dropped only after the new ones have parsed, so a failed read leaves the
// track as it was. The track must be initialised, since its pointers are freed.
int ReadTrack(TrackRecord *track, const char *path) {
  size_t size = 0;
  uint8_t *data = trk_read_file(path, &size);
  if (!data) return 0;
  TrackRecord t;
  long used = TrackParse(&t, data, size);
  std::free(data);
  if (used < 0) return 0;
  TrackFree(track);
  // The pointers move over to the caller's record, so t must not be freed after this.
  track->KindLevel = t.KindLevel;
  track->Name = t.Name;
  track->Samples = t.Samples;
  track->Count = t.Count;
  track->Capacity = t.Capacity;
  return 1;
}

// Adds only the samples of the file; the track keeps its own name and kind. On failure its samples
// and count are unchanged.
int AppendTrack(TrackRecord *track, const char *path) {
  size_t size = 0;
  uint8_t *data = trk_read_file(path, &size);
  if (!data) return 0;
  TrackRecord t;
  long used = TrackParse(&t, data, size);
  std::free(data);
  if (used < 0) return 0;
  int ok = 1;
  if (t.Count > 0x7FFFFFFF / int(sizeof(TrackSample)) - track->Count) ok = 0;
  int total = ok ? track->Count + t.Count : 0;
  // Grows to the exact total: 40 samples plus 30 with a capacity of 50 gives 70.
  if (ok && total > track->Capacity) {
    void *p = std::realloc(track->Samples, size_t(total) * sizeof(TrackSample));
    if (p) {
      track->Samples = static_cast<TrackSample *>(p);
      track->Capacity = total;
    } else {
      ok = 0;
    }
  }
  if (ok && t.Count) {
    std::memcpy(track->Samples + track->Count, t.Samples, size_t(t.Count) * sizeof(TrackSample));
    track->Count = total;
  }
  // The samples were copied, so the parsed track is released on success and on failure alike.
  TrackFree(&t);
  return ok;
}

// With a stream, writes at its current position and leaves it open, which is how SaveMetatrack
// strings tracks together. Without one, opens the file that the track is named after and closes it
// again.
int WriteTrack(const TrackRecord *track, FILE *file) {
  FILE *f = file;
  if (!f) {
    if (!track->Name) return 0;
    f = FileOpen(track->Name, 1);
    if (!f) return 0;
  }
  size_t len = track->Name ? std::strlen(track->Name) : 0;
  bool ok = trk_put_u32(f, track->KindLevel) && trk_put_u32(f, uint32_t(len)) &&
            (len == 0 || FileWrite(f, track->Name, len) == len) &&
            trk_put_u32(f, uint32_t(track->Count));
  for (int i = 0; ok && i < track->Count; i++) ok = trk_put_sample(f, track->Samples[i]);
  if (!file) {
    // Flushing first brings errors in buffered writes to light while they can still change the
    // result.
    if (std::fflush(f) != 0) ok = false;
    FileClose(f);
  }
  return ok ? 1 : 0;
}

// The header is like that of a track, followed by the track count and the tracks. The result
// shares nothing with data, so the buffer may be freed at once.
Metatrack *MetatrackParse(const uint8_t *data, size_t size) {
  if (size < 8) return nullptr;
  uint32_t level = trk_u32(data), len = trk_u32(data + 4);
  size_t at = 8;
  if (len > size - at || size - at - len < 4 || !trk_name_ok(data + at, len)) return nullptr;
  const uint8_t *name = data + at;
  at += len;
  uint32_t count = trk_u32(data + at);
  at += 4;
  // Each track record takes at least its three words.
  if (count > METATRACK_MAX_TRACKS || count > (size - at) / 12) return nullptr;
  Metatrack *m = static_cast<Metatrack *>(std::calloc(1, sizeof *m));
  if (!m) return nullptr;
  m->Level = level;
  m->Name = trk_name(name, len);
  m->Tracks = static_cast<TrackRecord *>(std::calloc(count ? count : 1, sizeof(TrackRecord)));
  if (!m->Name || !m->Tracks) {
    MetatrackFree(m);
    std::free(m);
    return nullptr;
  }
  for (uint32_t i = 0; i < count; i++) {
    long used = TrackParse(&m->Tracks[i], data + at, size - at);
    if (used < 0) {
      MetatrackFree(m);
      std::free(m);
      return nullptr;
    }
    // Raised after each track, so that a failure further on frees the tracks parsed so far.
    m->TrackCount = int(i + 1);
    at += size_t(used);
  }
  m->TrackCount = int(count);
  return m;
}

Metatrack *LoadMetatrack(const char *path) {
  size_t size = 0;
  uint8_t *data = trk_read_file(path, &size);
  if (!data) return nullptr;
  Metatrack *m = MetatrackParse(data, size);
  std::free(data);
  return m;
}

// Writes to the file named by the metatrack itself, so one without a name cannot be saved.
int SaveMetatrack(const Metatrack *m) {
  if (!m || !m->Name) return 0;
  FILE *f = FileOpen(m->Name, 1);
  if (!f) return 0;
  size_t len = std::strlen(m->Name);
  bool ok = trk_put_u32(f, m->Level) && trk_put_u32(f, uint32_t(len)) &&
            FileWrite(f, m->Name, len) == len && trk_put_u32(f, uint32_t(m->TrackCount));
  for (int i = 0; ok && i < m->TrackCount; i++) ok = WriteTrack(&m->Tracks[i], f) == 1;
  if (std::fflush(f) != 0) ok = false;
  FileClose(f);
  return ok ? 1 : 0;
}

// Frees the contents of each element, then the array in one go. The return value is 0 in every
// case and tells nothing.
int FreeLevelMetatracks(int level) {
  GAME_trace("FreeLevelMetatracks");
  if (!trk_level_ok(level)) return 0;
  LevelRecord &l = LevelTable[level];
  Metatrack *all = trk_levels(level);
  for (int i = 0; all && i < l.MetatrackCount; i++) MetatrackFree(&all[i]);
  std::free(all);
  l.Metatracks = nullptr;
  l.MetatrackCount = 0;
  l.CurrentMetatrack = 0;
  return 0;
}

int LoadLevelMetatracks(int level) {
  GAME_trace("LoadLevelMetatracks");
  if (!trk_level_ok(level)) return 0;
  LevelRecord &l = LevelTable[level];
  if (GAME_enter_directory("..\\track") != 0) {
    std::fprintf(stderr, "Krovane: the directory ..\\track with the levels' tracks is missing\n");
    FatalError("LoadCommonJunk");
    return 0;
  }
  // The old list goes before the search, so a level without files, or with an unreadable one, ends
  // up with none.
  FreeLevelMetatracks(level);
  char name[64];
  int count = 0;
  // Numbers run from 00 to 99 and the first gap ends the search: with 00, 01 and 03 present, two
  // are loaded.
  for (; count < 100; count++) {
    std::snprintf(name, sizeof name, "%s%02d.mtk", l.TrackName, count);
    FILE *f = FileOpen(name, 0);
    if (!f) break;
    FileClose(f);
  }
  // Having no metatracks is not an error.
  if (count == 0) return 1;
  Metatrack *all = static_cast<Metatrack *>(std::calloc(size_t(count), sizeof(Metatrack)));
  if (!all) return 0;
  for (int i = 0; i < count; i++) {
    std::snprintf(name, sizeof name, "%s%02d.mtk", l.TrackName, i);
    Metatrack *m = LoadMetatrack(name);
    if (!m) {
      std::fprintf(stderr, "Krovane: the metatrack %s cannot be read\n", name);
      for (int j = 0; j < i; j++) MetatrackFree(&all[j]);
      std::free(all);
      return 0;
    }
    // The element takes over the name and tracks, so only the emptied shell is freed, not its
    // contents.
    all[i] = *m;
    std::free(m);
  }
  l.Metatracks = all;
  l.MetatrackCount = count;
  l.CurrentMetatrack = 0;
  return 1;
}

// The pointer leads into the level's array and is valid until that level's metatracks are freed or
// loaded again.
Metatrack *LevelMetatrack(int level, int index) {
  if (!trk_level_ok(level) || index < 0 || index >= LevelTable[level].MetatrackCount) return nullptr;
  return &trk_levels(level)[index];
}
