// Object paths: the per-tick update along the key curve, the cubic step
// and the blends.

#include <cmath>

#include "fe_public.h"
#include "g_math.h"
#include "g_path.h"
#include "g_path_local.h"
#include "game_public.h"
#include "game_start_public.h"
#include "rx_db_public.h"

namespace {

// Tangents from the keys on either side of a segment end; keys at one
// time give none (never a division by zero).
void tangent(const PathKey &from, const PathKey &to, float *m, float *a) {
  float dt = to.Time - from.Time;
  for (int c = 0; c < 3; c++) {
    m[c] = dt != 0.0f ? (to.Position[c] - from.Position[c]) / dt : 0.0f;
    a[c] = dt != 0.0f ? AngleDelta(from.Angles[c], to.Angles[c]) / dt : 0.0f;
  }
}

// Places the object for the follower's time on its current segment.
void place(PathFollower *f, RX_OBI *obi) {
  const PathKey *k = f->Keys;
  const int i = f->Index;
  const PathKey &k0 = k[i], &k1 = k[i + 1];
  // A path whose first key lies after 0 waits at that key's pose.
  float tau = f->Time - k0.Time;
  if (!(tau > 0.0f)) tau = 0.0f;
  float h = k1.Time - k0.Time;
  if (h == 0.0f) h = 0.001f;
  float m0[3] = {0, 0, 0}, a0[3] = {0, 0, 0}, m1[3] = {0, 0, 0}, a1[3] = {0, 0, 0};
  if (i > 0) tangent(k[i - 1], k1, m0, a0);
  if (i < f->Count - 2) tangent(k0, k[i + 2], m1, a1);
  f->PathSpeed = FastDistance3(m0[0], m0[1], m0[2]);
  float pos[3], ang[3];
  for (int c = 0; c < 3; c++) {
    pos[c] = PathCubic(k0.Position[c], k1.Position[c] - k0.Position[c], m0[c], m1[c], h, tau);
    ang[c] = PathCubic(k0.Angles[c], AngleDelta(k0.Angles[c], k1.Angles[c]), a0[c], a1[c], h, tau);
  }
  RX_obi_set_position(obi, pos[0], pos[1], pos[2]);
  RX_obi_set_rotation(obi, ang[0], ang[1], ang[2]);
}

void update(PathFollower *f, float elapsed) {
  if (!f->Playing || f->Count < 2 || f->Loops == 0) return;
  RX_OBI *obi = GameInstanceLive(f->Object, f->ObjectId);
  if (!obi) return;
  if (f->Index < 0 || f->Index > f->Count - 2) f->Index = 0;
  f->Time += elapsed * f->Speed;
  while (f->Time >= f->Keys[f->Index + 1].Time) {
    if (f->Index + 1 <= f->Count - 2) {
      f->Index++;
      continue;
    }
    // The pass has ended. After the last one the follower keeps its pose
    // (the callback may delete it: nothing reads it afterwards).
    if (--f->Loops == 0) {
      if (f->OnEnd) f->OnEnd(f, nullptr);
      return;
    }
    f->Time = 0.0f;
    f->Index = 0;
    break;
  }
  place(f, obi);
}

}  // namespace

int UpdatePaths() {
  if (!PathFollowers || BehaviourFreeze) return 0;
  const float elapsed = GameClock - PreviousGameClock;
  for (PathFollower *f = PathFollowers; f; f = PathWalkNext) {
    PathWalkNext = f->Next;
    update(f, elapsed);
  }
  PathWalkNext = nullptr;
  return 0;
}

float PathCubic(float y0, float delta, float m0, float m1, float h, float tau) {
  float c2 = -(2.0f * m0 + m1 - 3.0f * delta / h) / h;
  float c3 = (m1 - m0 - 2.0f * h * c2) / (3.0f * h * h);
  return y0 + m0 * tau + c2 * tau * tau + c3 * tau * tau * tau;
}

float AngleDelta(float a, float b) {
  float d = b - a;
  if (d > 3.1415927f) d -= 6.2831855f;
  if (d < -3.1415927f) d += 6.2831855f;
  return d;
}

int HermiteStep(HermiteSegment *s, float u) {
  if (!s) return -1;
  for (int c = 0; c < 3; c++) {
    if (!(u > 0.0f)) {
      s->Position[c] = s->P0[c];
      s->Angles[c] = s->R0[c];
    } else if (u >= 1.0f) {
      s->Position[c] = s->P1[c];
      s->Angles[c] = s->R1[c];
    } else {
      s->Position[c] = PathCubic(s->P0[c], s->P1[c] - s->P0[c], s->V0[c], s->V1[c], 1.0f, u);
      s->Angles[c] = PathCubic(s->R0[c], AngleDelta(s->R0[c], s->R1[c]), s->W0[c], s->W1[c], 1.0f, u);
    }
  }
  return 0;
}

float Lerp(float a, float b, float t) { return a + (b - a) * t; }

float CosineBlend(float a, float b, float t) {
  return a + (b - a) * (std::cos((1.0f - t) * 3.1415927f) + 1.0f) * 0.5f;
}

float EaseBlend(float a, float b, float t) {
  return a + (b - a) * EaseDistanceCovered(t, 1.0f, 1.0f, 0.0f, 2.4f);
}

float EaseBlend2(float a, float b, float t) {
  return a + (b - a) * (1.0f - EaseDistanceLeft(t, 1.0f, 1.0f, -1.0f, 0.0f));
}
