// Object paths: the follower list, keys and key files, field access.

#include "g_path.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "g_file.h"
#include "g_math.h"
#include "g_path_local.h"
#include "game_public.h"
#include "rx_db_public.h"

// Keeps path followers, each with a growing array of timed keys, on one linked list whose head is
// PathFollowers. NewPath puts a follower on the list and DeletePath takes it off and frees it with
// its keys. Keys come singly from AddPathKey or in bulk from the load functions, and both get
// their room from reserve. The remaining functions set or read playback fields, or measure from
// the attached object. Most report 0 for success and -1 for refusal, but the key functions return
// counts.
PathFollower *PathFollowers;
// DeletePath moves this on when it names the follower being deleted, so a walk over the list that
// keeps its next step here can go on after a deletion.
PathFollower *PathWalkNext;

namespace {

constexpr int KEYS_STEP = 20;
// Bytes 4 to 7 of the header hold the key count, lowest byte first.
constexpr size_t FILE_HEADER = 8;
// Seven 4-byte floats: three for position, three for angles, then the time at offset 24.
constexpr size_t FILE_KEY = 28;

bool finite3(const float *v) {
  return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]);
}

// Room for at least need keys, grown in steps of 20 and zeroed; false
// (nothing changed) when it cannot be had.
bool reserve(PathFollower *f, int need) {
  if (need <= f->Capacity) return true;
  // Rounds up to a multiple of 20, so a need of 21 gives 40.
  long long want = (need + KEYS_STEP - 1) / KEYS_STEP * (long long)KEYS_STEP;
  if (want > (1LL << 28)) return false;
  // Kept apart from f->Keys until it is known to have worked, since a failed realloc leaves the
  // old array in use. Success may move the keys, so no PathKey pointer may be held across this
  // call.
  void *p = std::realloc(f->Keys, size_t(want) * sizeof(PathKey));
  if (!p) return false;
  f->Keys = static_cast<PathKey *>(p);
  std::memset(f->Keys + f->Capacity, 0, size_t(want - f->Capacity) * sizeof(PathKey));
  f->Capacity = int(want);
  return true;
}

// Builds the value from single bytes, so neither the alignment of p nor the byte order of the
// machine matters.
float read_f32(const uint8_t *p) {
  uint32_t u = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
  float v;
  std::memcpy(&v, &u, sizeof v);
  return v;
}

// Returns -1 whatever the reason, so that a caller can report and fail in one statement.
int refuse(const char *name, const char *why) {
  std::fprintf(stderr, "Krovane: path keys \"%s\": %s; no keys added\n", name ? name : "", why);
  return -1;
}

}  // namespace

// On lack of memory *out is set to null as well. A new follower has no keys, is not playing and
// goes to the front of the list.
int NewPath(PathFollower **out) {
  if (!out) return -1;
  PathFollower *f = static_cast<PathFollower *>(std::calloc(1, sizeof(PathFollower)));
  *out = f;
  if (!f) return -1;
  f->Speed = 1.0f;
  f->Next = PathFollowers;
  PathFollowers = f;
  return 0;
}

int DeletePath(PathFollower *follower) {
  if (!follower) return -1;
  // Walks the links rather than the nodes, so removing the head needs no case of its own. The
  // follower is only compared until it is found, not read.
  for (PathFollower **link = &PathFollowers; *link; link = &(*link)->Next) {
    if (*link != follower) continue;
    *link = follower->Next;
    // Must come before the free, while follower->Next can still be read.
    if (PathWalkNext == follower) PathWalkNext = follower->Next;
    std::free(follower->Keys);
    std::free(follower);
    return 0;
  }
  return -1;  // not on the list: left alone
}

// Each call removes the head, so the loop ends when the list is empty.
int DeleteAllPaths() {
  while (PathFollowers) DeletePath(PathFollowers);
  return 0;
}

int SetPathName(PathFollower *follower, const char *name) {
  if (!follower || !name) return -1;
  // Zeroing first and copying one byte less than the size keeps the name terminated; longer names
  // are cut. The name must not be the follower's own buffer, which is cleared here.
  std::memset(follower->Name, 0, sizeof follower->Name);
  std::strncpy(follower->Name, name, sizeof follower->Name - 1);
  return 0;
}

// Of several followers with the same name the oldest is found, because the search keeps the last
// match and new ones go in at the front. *out becomes null when the list is empty but keeps its
// old value when no name matches, so go by the return value.
int FindPath(const char *name, PathFollower **out) {
  if (!out) return -1;
  if (!PathFollowers) {
    *out = nullptr;
    return -1;
  }
  if (!name) return -1;
  PathFollower *found = nullptr;
  for (PathFollower *f = PathFollowers; f; f = f->Next)
    if (std::strcmp(f->Name, name) == 0) found = f;
  if (!found) return -1;
  *out = found;
  return 0;
}

// Returns the new number of keys, so the new key has that number less one as its index. Its time
// is not compared with those of earlier keys.
int AddPathKey(PathFollower *follower, const float *position, const float *angles, float time,
               uint32_t user) {
  if (!follower || !position || !angles) return -1;
  if (!finite3(position) || !finite3(angles) || !std::isfinite(time)) return -1;
  // The first key makes room for 20; later the array grows by 20 keys
  // whenever fewer than three places are left.
  int need = follower->Count == 0 ? KEYS_STEP : follower->Count + 3;
  // With 20 places, the key added at Count 17 needs 20 and fits; at Count 18 the need is 21 and
  // the array grows to 40.
  if (follower->Capacity < need && !reserve(follower, follower->Capacity + KEYS_STEP)) return -1;
  PathKey &k = follower->Keys[follower->Count];
  std::memcpy(k.Position, position, sizeof k.Position);
  std::memcpy(k.Angles, angles, sizeof k.Angles);
  k.Time = time;
  k.User = user;
  return ++follower->Count;
}

// Works in two passes: all keys are checked first and appended only afterwards, so a refused file
// leaves the follower's keys as they were. Time order is checked within the file, not against keys
// already held. Returns the number added, not the total.
int LoadPathKeysBuffer(PathFollower *follower, const uint8_t *bytes, size_t length,
                       const char *name) {
  if (!follower) return -1;
  if (!bytes || length < FILE_HEADER) return refuse(name, "shorter than its 8-byte header");
  uint32_t n = uint32_t(bytes[4]) | uint32_t(bytes[5]) << 8 | uint32_t(bytes[6]) << 16 |
               uint32_t(bytes[7]) << 24;
  // A count that runs past the end (a cut-short file) gives the keys that
  // lie wholly in the file, and says so; nothing is read beyond the bytes.
  size_t whole = (length - FILE_HEADER) / FILE_KEY;
  // A length of 70 leaves 62 bytes after the header, which is 2 whole keys; a stated count of 3 is
  // then lowered to 2.
  if (n > whole) {
    std::fprintf(stderr,
                 "Krovane: path keys \"%s\": its key count %u runs past its end; the %zu whole keys "
                 "are read\n",
                 name ? name : "", n, whole);
    n = uint32_t(whole);
  }
  const uint8_t *p = bytes + FILE_HEADER;
  for (uint32_t i = 0; i < n; i++) {
    for (int k = 0; k < 7; k++)
      if (!std::isfinite(read_f32(p + FILE_KEY * i + 4 * k)))
        return refuse(name, "a key holds a value that is not a finite number");
    // Equal times are accepted; only a step backwards is refused.
    if (i > 0 && read_f32(p + FILE_KEY * i + 24) < read_f32(p + FILE_KEY * (i - 1) + 24))
      return refuse(name, "its key times go backwards");
  }
  if (n == 0) return 0;
  // Added in 64 bits so that a large count cannot overflow. The 3 spare places match what
  // AddPathKey keeps free.
  long long total = (long long)follower->Count + n + 3;
  if (total > (1LL << 28) || !reserve(follower, int(total))) return refuse(name, "no room for its keys");
  for (uint32_t i = 0; i < n; i++) {
    const uint8_t *q = p + FILE_KEY * i;
    PathKey &k = follower->Keys[follower->Count++];
    for (int c = 0; c < 3; c++) {
      k.Position[c] = read_f32(q + 4 * c);
      k.Angles[c] = read_f32(q + 12 + 4 * c);
    }
    k.Time = read_f32(q + 24);
    // The file has no field for this value.
    k.User = 0;
  }
  return int(n);
}

// The file's bytes are freed here whether or not the keys were accepted, as the follower holds its
// own copies.
int LoadPathKeys(PathFollower *follower, const char *file) {
  if (!follower || !file) return -1;
  size_t length = 0;
  void *data = ReadWholeFile(file, &length);
  if (!data) return refuse(file, "cannot be read");
  int added = LoadPathKeysBuffer(follower, static_cast<const uint8_t *>(data), length, file);
  std::free(data);
  return added;
}

int SetPathObject(PathFollower *follower, RX_OBI *object) {
  if (!follower) return -1;
  // Pointer and id are kept as a pair, which GameInstanceLive later needs to tell whether the
  // object still exists.
  GameKeepInstance(&follower->Object, &follower->ObjectId, object);
  return 0;
}

// A return of 0 says only that the arguments were valid; test *out for null before using it.
int GetPathObject(PathFollower *follower, RX_OBI **out) {
  if (!follower || !out) return -1;
  *out = GameInstanceLive(follower->Object, follower->ObjectId);
  return 0;
}

int SetPathLoop(PathFollower *follower, int loops) {
  if (!follower) return -1;
  follower->Loops = loops;
  return 0;
}

int SetPathSpeed(PathFollower *follower, float speed) {
  if (!follower || !std::isfinite(speed)) return -1;
  follower->Speed = speed;
  return 0;
}

int SetPathCallback(PathFollower *follower, PathEndFn fn) {
  if (!follower) return -1;
  follower->OnEnd = fn;
  return 0;
}

// Sets the time alone: Index stays as it was and the time is not limited to the range of the keys.
int SetPathPosition(PathFollower *follower, float time) {
  if (!follower || !std::isfinite(time)) return -1;
  follower->Time = time;
  return 0;
}

int GetPathPosition(PathFollower *follower, float *out) {
  if (!follower || !out) return -1;
  *out = follower->Time;
  return 0;
}

int GetPathKeyIndex(PathFollower *follower, int *out) {
  if (!follower || !out) return -1;
  *out = follower->Index;
  return 0;
}

int IsPathPlaying(PathFollower *follower) { return follower ? int(follower->Playing) : 0; }

// Reads PathSpeed, a different field from the Speed that SetPathSpeed writes.
float GetPathSpeed(PathFollower *follower, float *out) {
  float v = follower ? follower->PathSpeed : 0.0f;
  if (out) *out = v;
  return v;
}

// Starting rewinds to time 0 and key 0, so a start position must be set after this call. Stopping
// keeps both. A loop count of 0 becomes 1 in either case.
int SetPathPlaying(PathFollower *follower, int on) {
  if (!follower) return -1;
  follower->Playing = uint32_t(on);
  if (follower->Loops == 0) follower->Loops = 1;
  if (on) {
    follower->Time = 0.0f;
    follower->Index = 0;
  }
  return 0;
}

int PathObjectDistance(PathFollower *follower, const float *point, float *out) {
  if (out) *out = 0.0f;
  RX_OBI *obi = follower ? GameInstanceLive(follower->Object, follower->ObjectId) : nullptr;
  if (!obi || !point || !out) return -1;
  float p[3];
  if (RX_obi_inq_position(obi, p) != 0) return -1;
  *out = FastDistance3(point[0] - p[0], point[1] - p[1], point[2] - p[2]);
  return 0;
}

// Measures how far the point lies from the object along the object's facing direction only,
// ignoring any sideways offset. Ahead and behind give the same result. On failure *out, if given,
// is 0.
int PathObjectAxisDistance(PathFollower *follower, const float *point, float *out) {
  if (out) *out = 0.0f;
  RX_OBI *obi = follower ? GameInstanceLive(follower->Object, follower->ObjectId) : nullptr;
  if (!obi || !point || !out) return -1;
  float p[3], r[3];
  if (RX_obi_inq_position(obi, p) != 0 || RX_obi_inq_rotation(obi, r) != 0) return -1;
  const float a = r[0], b = r[1];
  // Facing direction from the first two angles. With both at 0 it is (0, 0, 1), so the result is
  // just the difference in z.
  const float d[3] = {std::sin(b) * std::cos(a), -std::sin(a), std::cos(b) * std::cos(a)};
  float len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  float dot = (p[0] - point[0]) * d[0] + (p[1] - point[1]) * d[1] + (p[2] - point[2]) * d[2];
  *out = len > 0.0f ? std::fabs(dot) / len : 0.0f;
  return 0;
}
