// Object paths: timed keys (a position and three angles each) that move a
// scene object along a cubic curve, with a speed factor, a loop count and
// a callback when the last pass ends; and the small blends that the level
// scripts, the camera shake and the track playback share.
//
// Followers sit on one list, newest first; UpdatePaths moves every playing
// follower once per game tick. A path key file (".mmm") is little-endian:
// a word that is not read, a u32 key count N, then N keys of seven f32
// (x, y, z, rotation x, y, z in radians, time in seconds).
#pragma once

#include <cstddef>
#include <cstdint>

struct RX_OBI;
struct PathFollower;

struct PathKey {
  float Position[3];
  float Angles[3];  // radians about x, y, z
  float Time;       // seconds from the path's start, non-decreasing
  uint32_t User;    // 0 from files
};

// Called once when a follower's last pass ends (data is null). It may
// delete this or any other follower.
typedef int (*PathEndFn)(PathFollower *follower, void *data);

struct PathFollower {
  PathFollower *Next;
  RX_OBI *Object;  // the instance moved, kept with its id
  uint32_t ObjectId;
  PathKey *Keys;
  float Time;       // path time in seconds
  float Speed;      // factor on elapsed game time
  float PathSpeed;  // length estimate of the current start tangent, units per second
  int32_t Count;
  int32_t Capacity;
  int32_t Index;  // current segment: keys Index and Index + 1
  int32_t Loops;  // passes still to run
  uint32_t Playing;
  char Name[8];
  PathEndFn OnEnd;
};

// The list of followers, newest first.
extern PathFollower *PathFollowers;

int NewPath(PathFollower **out);
int DeletePath(PathFollower *follower);
// Deletes every follower (the level's end).
int DeleteAllPaths();
int SetPathName(PathFollower *follower, const char *name);  // first 7 characters
// The oldest follower of that name; *out is left as it was when none
// matches, and set to null when the list is empty.
int FindPath(const char *name, PathFollower **out);
// The new key count, or -1 when a value is not finite or no room can be had.
int AddPathKey(PathFollower *follower, const float *position, const float *angles, float time,
               uint32_t user);
// Appends a path key file's keys (user 0): the number of keys added, or -1
// with a message when the file cannot be read or is not a whole, sound
// key file (then nothing is added).
int LoadPathKeys(PathFollower *follower, const char *file);
// The same on bytes in memory; name names the file in messages.
int LoadPathKeysBuffer(PathFollower *follower, const uint8_t *bytes, size_t length,
                       const char *name);

int SetPathObject(PathFollower *follower, RX_OBI *object);
int GetPathObject(PathFollower *follower, RX_OBI **out);  // null once the object is gone
int SetPathLoop(PathFollower *follower, int loops);
int SetPathSpeed(PathFollower *follower, float speed);
int SetPathCallback(PathFollower *follower, PathEndFn fn);
int SetPathPosition(PathFollower *follower, float time);
int GetPathPosition(PathFollower *follower, float *out);
int GetPathKeyIndex(PathFollower *follower, int *out);
int IsPathPlaying(PathFollower *follower);
float GetPathSpeed(PathFollower *follower, float *out);
// Starting (on) rewinds to the first key; loops 0 becomes 1.
int SetPathPlaying(PathFollower *follower, int on);

// Distance estimate from the point to the object, and the distance of the
// point from the plane through the object across its facing axis.
int PathObjectDistance(PathFollower *follower, const float *point, float *out);
int PathObjectAxisDistance(PathFollower *follower, const float *point, float *out);

int UpdatePaths();

// Blends of a to b by t in 0..1.
float Lerp(float a, float b, float t);
float CosineBlend(float a, float b, float t);
float EaseBlend(float a, float b, float t);   // 0.6 t^2 + 0.4 t^3
float EaseBlend2(float a, float b, float t);  // t + t^2 - t^3
// b - a, the short way round once either way.
float AngleDelta(float a, float b);

// One cubic step over the unit interval: positions and angles from 0 and 1
// with their tangents; Position and Angles receive the pose at u.
struct HermiteSegment {
  float P0[3], P1[3];
  float R0[3], R1[3];
  float V0[3], V1[3];
  float W0[3], W1[3];
  float Position[3];
  float Angles[3];
};
int HermiteStep(HermiteSegment *segment, float u);

// The cubic through y0 at 0 and y0 + delta at h with tangents m0 and m1,
// at local time tau.
float PathCubic(float y0, float delta, float m0, float m1, float h, float tau);
