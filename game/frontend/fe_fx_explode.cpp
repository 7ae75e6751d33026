// Explosion, debris and bubble bookkeeping: see fe_fx_explode.h.

#include "fe_fx_explode.h"

namespace {

// Keeps the counters that order and limit explosions across all callers, and holds the small
// formulas for scale, age and rise, which touch no shared state. ExplosionCountersReset puts the
// counters back to their starting values.
int fx_depth;              // 0 .. 30001
float fx_frame_clock = -1.0f;
int fx_frame_count;

}  // namespace

int ExplosionSortClass() {
  const int sort_class = 50000 - fx_depth;
  fx_depth = fx_depth > 30000 ? 0 : fx_depth + 1;
  return sort_class;
}

int ExplosionFrameAllows(float clock, int detail) {
  // A changed clock opens a new frame whose first explosion passes; at detail 1 two more may
  // follow at that same clock value.
  if (clock != fx_frame_clock) {
    fx_frame_clock = clock;
    fx_frame_count = 0;
  } else if (fx_frame_count >= detail + 2) {
    return 0;
  }
  fx_frame_count++;
  return 1;
}

void ExplosionCountersReset() {
  fx_depth = 0;
  fx_frame_clock = -1.0f;
  fx_frame_count = 0;
}

float ExplosionScaleOfBox(const float box[6]) {
  return ((box[1] - box[0]) + (box[3] - box[2]) + (box[5] - box[4])) / 1500.0f;
}

float HitShardScale(float clock, int birth, int *expired) {
  const float age = clock - float(birth);
  if (expired) *expired = age > 2.0f;
  return (3.0f - age) * 0.5f;
}

void BubbleRise(float position[3], float k, int r) {
  position[1] += float(r & 15) * 0.1f * k + 3.0f;
  position[0] += float(r & 63) * 0.1f * k - 3.2f;
  position[2] += float((r >> 6) & 63) * 0.1f * k - 3.2f;
}
