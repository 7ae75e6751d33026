// Explosion bookkeeping: the depth wrap of sort classes, the per-frame cap,
// the size from the box, the shard's age and the bubble's rise.

#include <gtest/gtest.h>

#include "fe_fx_explode.h"

TEST(Explosion, SortClassesWrapAfterThirtyThousandAndOne) {
  ExplosionCountersReset();
  EXPECT_EQ(ExplosionSortClass(), 50000);
  EXPECT_EQ(ExplosionSortClass(), 49999);
  int last = 0;
  for (int i = 2; i <= 30001; i++) last = ExplosionSortClass();
  EXPECT_EQ(last, 19999);
  EXPECT_EQ(ExplosionSortClass(), 50000);
  EXPECT_EQ(ExplosionSortClass(), 49999);
}

// Detail 0: two explosions in a frame; the third is refused; the next frame
// allows two again. Detail 2 allows four.
TEST(Explosion, PerFrameCap) {
  ExplosionCountersReset();
  struct Step {
    float clock;
    int detail, allowed;
  } steps[] = {{1.0f, 0, 1}, {1.0f, 0, 1}, {1.0f, 0, 0}, {1.0f, 0, 0}, {1.1f, 0, 1},
               {1.1f, 0, 1}, {1.1f, 0, 0}, {1.2f, 2, 1}, {1.2f, 2, 1}, {1.2f, 2, 1},
               {1.2f, 2, 1}, {1.2f, 2, 0}};
  for (const Step &s : steps) EXPECT_EQ(ExplosionFrameAllows(s.clock, s.detail), s.allowed) << s.clock;
}

TEST(Explosion, SizeFromTheBox) {
  const float box[6] = {100, 400, -50, 250, 0, 900};  // 300 x 300 x 900
  EXPECT_FLOAT_EQ(ExplosionScaleOfBox(box), 1.0f);
  EXPECT_FLOAT_EQ(4500 * ExplosionScaleOfBox(box), 4500.0f);
}

// Born in second 7 (the clock truncated): full size 1.5 at once, removed
// once more than 2 s old counted from that second.
TEST(Explosion, HitShardAge) {
  struct Case {
    float clock, scale;
    int expired;
  } cases[] = {{7.0f, 1.5f, 0}, {8.0f, 1.0f, 0}, {9.0f, 0.5f, 0}, {9.01f, 0.495f, 1}};
  for (const Case &c : cases) {
    int expired = -1;
    EXPECT_NEAR(HitShardScale(c.clock, 7, &expired), c.scale, 1e-4f) << c.clock;
    EXPECT_EQ(expired, c.expired) << c.clock;
  }
}

// At 30 frames a second (k = 1) a bubble rises 3 to 4.5 units a frame and
// drifts -3.2 to +3.1 across.
TEST(Bubble, RisesThreeToFourAndAHalfAFrame) {
  struct Case {
    int r;
    float dx, dy, dz;
  } cases[] = {{0, -3.2f, 3.0f, -3.2f}, {15, -1.7f, 4.5f, -3.2f}, {63 | (63 << 6), 3.1f, 4.5f, 3.1f}};
  for (const Case &c : cases) {
    float p[3] = {10, 20, 30};
    BubbleRise(p, 1.0f, c.r);
    EXPECT_NEAR(p[0] - 10, c.dx, 1e-4f) << c.r;
    EXPECT_NEAR(p[1] - 20, c.dy, 1e-4f) << c.r;
    EXPECT_NEAR(p[2] - 30, c.dz, 1e-4f) << c.r;
  }
  // Two frames' worth of time in one frame: the random part doubles, the
  // constant part does not.
  float p[3] = {0, 0, 0};
  BubbleRise(p, 2.0f, 15);
  EXPECT_NEAR(p[1], 6.0f, 1e-4f);
}
