// The course drive (KROVANE_COURSE_DRIVE, a test hook): a newcomer's way of
// driving the tunnel, in the player's place. The thrust is held all the
// time; a turn key is held while the vehicle's heading differs from the
// heading of the course's next segment (where that segment leads: a bend's
// heading out of it) by more than 30 degrees, and let go otherwise. The course comes from the level's own data, laid as the track
// builder lays it, and the vehicle's place from the player's pose: nothing
// is tuned to a frame.

#include <cmath>
#include <cstring>

#include "g_player.h"
#include "game_public.h"
#include "plat_public.h"
#include "svc_public.h"
#include "tun_local.h"

namespace {

constexpr float kPi = 3.14159265f;
// The course's middle runs this far to the right of the segments' origins.
constexpr float kCentreOffset = 3133.0f;
constexpr float kSlack = 30.0f * kPi / 180.0f;
constexpr int32_t kThrust = -32765;  // what the thrust key gives (forward is -z)
constexpr int32_t kTurn = 21843;    // what a turn key gives
constexpr int32_t kNoseUp = -32765;  // what the nose-up key gives
constexpr float kNoseSlack = 10.0f * kPi / 180.0f;

struct CourseDrive {
  float x[TUNNEL_SEGMENTS + 1], z[TUNNEL_SEGMENTS + 1];  // the middle at each segment's start
  float heading[TUNNEL_SEGMENTS];  // the course's heading where each segment ends
  int count;  // points
  int at;     // the span the vehicle was last found in
};
CourseDrive drive;

float wrap(float a) {
  while (a > kPi) a -= 2.0f * kPi;
  while (a < -kPi) a += 2.0f * kPi;
  return a;
}

// The squared distance from (px, pz) to the span from point i to point i+1.
float span_distance(int i, float px, float pz) {
  const float ax = drive.x[i], az = drive.z[i], dx = drive.x[i + 1] - ax, dz = drive.z[i + 1] - az;
  const float l = dx * dx + dz * dz;
  float t = l > 0.0f ? ((px - ax) * dx + (pz - az) * dz) / l : 0.0f;
  t = t < 0.0f ? 0.0f : t > 1.0f ? 1.0f : t;
  const float ex = ax + t * dx - px, ez = az + t * dz - pz;
  return ex * ex + ez * ez;
}

void steer(ControlStateRecord *c) {
  const float px = PlayerState.Position[0], pz = PlayerState.Position[2];
  // The span the vehicle is in: the nearest of the few ahead of the last
  // one found (the course never comes back on itself that close).
  int best = drive.at;
  float best_d = span_distance(best, px, pz);
  for (int i = drive.at + 1; i < drive.count - 1 && i <= drive.at + 8; i++) {
    const float d = span_distance(i, px, pz);
    if (d < best_d) best = i, best_d = d;
  }
  drive.at = best;
  // The next segment: the first span after this one that has a length.
  int next = best + 1;
  while (next < drive.count - 1 && drive.x[next + 1] == drive.x[next] && drive.z[next + 1] == drive.z[next]) next++;
  if (next >= drive.count - 1) next = best;
  const float error = wrap(drive.heading[next] - PlayerState.Orientation[1]);
  c->axis6 = kThrust;
  c->axis2 = error > kSlack ? kTurn : error < -kSlack ? -kTurn : 0;
  // The nose key while the nose points down more than 10 degrees.
  c->axis1 = PlayerState.Orientation[0] < -kNoseSlack ? kNoseUp : 0;
}

}  // namespace

void TunnelCourseDriveStart() {
  ControlAutopilot = nullptr;
  const char *v = PLAT_env_get("KROVANE_COURSE_DRIVE");
  if (!v || std::strcmp(v, "1") != 0) return;
  static TunnelSegmentPose poses[TUNNEL_SEGMENTS];
  const int n = TunnelLayPoses(TunnelTrack, poses, TUNNEL_SEGMENTS);
  if (n < 2) return;
  for (int s = 0; s < n; s++) {
    const float h = poses[s].Rotation[1];
    drive.x[s] = poses[s].Position[0] + kCentreOffset * std::cos(h);
    drive.z[s] = poses[s].Position[2] - kCentreOffset * std::sin(h);
    // A bend's next pose takes its whole turn.
    drive.heading[s] = s + 1 < n ? poses[s + 1].Rotation[1] : h;
  }
  drive.count = n;
  drive.at = 0;
  ControlAutopilot = steer;
}

void TunnelCourseDriveStop() { ControlAutopilot = nullptr; }
