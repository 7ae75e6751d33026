// Trail state: the edges from the pose, the history shifts on the game
// clock while the newest entry follows every frame, and the fading quads.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "fe_fx_trail.h"

namespace {

void ExpectNear3(const float *got, float x, float y, float z) {
  EXPECT_NEAR(got[0], x, 1e-4f);
  EXPECT_NEAR(got[1], y, 1e-4f);
  EXPECT_NEAR(got[2], z, 1e-4f);
}

}  // namespace

TEST(Trail, Defaults) {
  TrailState t;
  memset(&t, 0x77, sizeof t);
  TrailStateInit(&t);
  EXPECT_EQ(t.header, 1e21);
  EXPECT_EQ(t.half_width, 10.0f);
  EXPECT_EQ(t.interval, 0.03f);
  EXPECT_EQ(t.last_sample, 0.0f);
  EXPECT_EQ(t.colour[3], 1.0f);
  EXPECT_EQ(t.history[15][1][2], 0.0f);
}

// Unturned: left = p + (w + ox, oy, oz), right = p + (-(w - ox), oy, oz).
// A roll equal to the z angle cancels it; half a turn about y swaps the
// sides along x.
TEST(Trail, EdgesFromThePose) {
  TrailState t;
  TrailStateInit(&t);
  t.offset[0] = 2;
  t.offset[1] = 3;
  t.offset[2] = 4;
  const float p[3] = {100, 200, 300};
  float l[3], r[3];
  const float none[3] = {0, 0, 0};
  TrailSampleEdges(&t, p, none, l, r);
  ExpectNear3(l, 112, 203, 304);
  ExpectNear3(r, 92, 203, 304);
  t.roll = 0.7f;
  const float rolled[3] = {0, 0, 0.7f};
  TrailSampleEdges(&t, p, rolled, l, r);
  ExpectNear3(l, 112, 203, 304);
  ExpectNear3(r, 92, 203, 304);
  t.roll = 0;
  t.offset[0] = t.offset[1] = t.offset[2] = 0;
  const float turned[3] = {0, float(M_PI), 0};
  TrailSampleEdges(&t, p, turned, l, r);
  ExpectNear3(l, 90, 200, 300);
  ExpectNear3(r, 110, 200, 300);
}

// Interval 0.03 at 60 frames a second: a shift every second frame; entry 0
// follows the object every frame; paused, nothing moves.
TEST(Trail, HistoryShiftsEverySecondFrameAtSixty) {
  TrailState t;
  TrailStateInit(&t);
  const float rot[3] = {0, 0, 0};
  float p[3] = {0, 0, 0};
  TrailFill(&t, p, rot);
  for (int i = 0; i < TRAIL_HISTORY; i++) EXPECT_EQ(t.history[i][0][0], 10.0f);
  for (int frame = 1; frame <= 8; frame++) {
    p[0] = float(frame);
    const int shifted = TrailAdvance(&t, float(frame) / 60.0f, 0, p, rot);
    EXPECT_EQ(shifted, frame % 2 == 0) << frame;
    EXPECT_EQ(t.history[0][0][0], 10.0f + float(frame)) << frame;
  }
  // Shifts at frames 2, 4, 6, 8 carried the poses of frames 1, 3, 5, 7.
  EXPECT_EQ(t.history[1][0][0], 17.0f);
  EXPECT_EQ(t.history[2][0][0], 15.0f);
  EXPECT_EQ(t.history[4][0][0], 11.0f);
  EXPECT_EQ(t.history[5][0][0], 10.0f);
  TrailState before = t;
  p[0] = 99;
  EXPECT_EQ(TrailAdvance(&t, 5.0f, 1, p, rot), 0);
  EXPECT_EQ(memcmp(&t, &before, sizeof t), 0);
}

// Quads between entries i and i + 1; the far edges of quads 10 to 14 fade
// 0.8, 0.6, 0.4, 0.2, 0 and colour the next quad's near edge; the trail's
// own alpha is not used.
TEST(Trail, QuadsFadeOverTheLastFiveSegments) {
  TrailState t;
  TrailStateInit(&t);
  t.colour[0] = 0.5f;
  t.colour[1] = 0.25f;
  t.colour[2] = 0.125f;
  t.colour[3] = 0.3f;
  for (int i = 0; i < TRAIL_HISTORY; i++)
    for (int e = 0; e < 2; e++) t.history[i][e][0] = float(100 * i + e);
  TrailVertex v[TRAIL_QUADS * 4];
  TrailQuadVertices(&t, v);
  const float far_alpha[TRAIL_QUADS] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0.8f, 0.6f, 0.4f, 0.2f, 0};
  for (int q = 0; q < TRAIL_QUADS; q++) {
    SCOPED_TRACE(q);
    const TrailVertex *c = v + 4 * q;
    EXPECT_EQ(c[0].xyz[0], float(100 * q));          // left i
    EXPECT_EQ(c[1].xyz[0], float(100 * q + 1));      // right i
    EXPECT_EQ(c[2].xyz[0], float(100 * q + 101));    // right i + 1
    EXPECT_EQ(c[3].xyz[0], float(100 * q + 100));    // left i + 1
    const float st[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    const float near_alpha = q == 0 ? 1.0f : far_alpha[q - 1];
    for (int k = 0; k < 4; k++) {
      EXPECT_EQ(c[k].st[0], st[k][0]);
      EXPECT_EQ(c[k].st[1], st[k][1]);
      EXPECT_EQ(c[k].rgba[0], 0.5f);
      EXPECT_EQ(c[k].rgba[1], 0.25f);
      EXPECT_EQ(c[k].rgba[2], 0.125f);
      EXPECT_EQ(c[k].rgba[3], k < 2 ? near_alpha : far_alpha[q]);
    }
  }
}

// The length is how many history entries the ribbon spans: length - 1
// quads, the last five segments of the ribbon fading whatever its length.
// Above 16 it is held at 16; below 2 it is refused and stays.
TEST(Trail, LengthSpansThatManyEntries) {
  struct Case {
    int given;
    int set;    // TrailStateSetLength's answer
    int quads;  // drawn afterwards
  } cases[] = {{11, 1, 10}, {16, 1, 15}, {20, 1, 15}, {6, 1, 5}, {2, 1, 1},
               {1, 0, 10}, {0, 0, 10}, {-4, 0, 10}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.given);
    TrailState t;
    TrailStateInit(&t);
    EXPECT_EQ(t.length, 16);
    ASSERT_EQ(TrailStateSetLength(&t, 11), 1);
    for (int i = 0; i < TRAIL_HISTORY; i++)
      for (int e = 0; e < 2; e++) t.history[i][e][0] = float(100 * i + e);
    EXPECT_EQ(TrailStateSetLength(&t, c.given), c.set);
    TrailVertex v[TRAIL_QUADS * 4];
    ASSERT_EQ(TrailQuadVertices(&t, v), c.quads);
    // The last quad reaches the ribbon's last entry at alpha 0; the five
    // entries before the end fade 0.8 .. 0.2; the ones before are whole.
    const int last = c.quads;  // entry index of the far end
    EXPECT_EQ(v[4 * (c.quads - 1) + 3].xyz[0], float(100 * last));
    EXPECT_EQ(v[4 * (c.quads - 1) + 3].rgba[3], 0.0f);
    for (int q = 0; q < c.quads; q++) {
      const int from_end = last - (q + 1);
      const float want = from_end >= 5 ? 1.0f : 0.2f * float(from_end);
      EXPECT_NEAR(v[4 * q + 2].rgba[3], want, 1e-6f) << q;
    }
  }
}
