// Dead reckoning of remote players on a given game clock.
#include <gtest/gtest.h>

#include <cstring>

#include "net_public.h"

namespace {

int model_stand_in;

void start(float tick) {
  NetResetTables();
  NetSettings = NetSettingsRec{};
  NetSettings.tick = tick;
  NetPlayer[3].active = 1;
  NetPlayer[3].model = &model_stand_in;
}

}  // namespace

TEST(NetDeadReckon, TheFirstRecordPutsThePlayerThereWithoutGliding) {
  // Far from the origin, and within the glide distance of it (where the
  // distance test alone would leave the displayed pose at 0,0,0).
  const NetPose firsts[] = {{{20000, 50, -7000}, {0.5f, 0, 0}},
                            {{65, 3406, -660}, {0.22f, 4.62f, 0}},
                            {{0, 0, 0}, {0, 1.0f, 0}}};
  for (const NetPose &first : firsts) {
    start(0.3f);
    NetStoreSample(3, first.pos, first.ori, 10.0f);
    for (float clock : {10.0f, 10.15f, 10.3f}) {
      NetDeadReckon(clock);
      for (int i = 0; i < 3; i++) {
        EXPECT_FLOAT_EQ(NetPlayer[3].shown.pos[i], first.pos[i]) << clock;
        EXPECT_FLOAT_EQ(NetPlayer[3].shown.ori[i], first.ori[i]) << clock;
      }
    }
    EXPECT_EQ(NetPlayer[3].posed, 1);
  }
}

TEST(NetDeadReckon, ASmallJumpFollowsTheCubicAndArrivesWhenTheNextRecordIsDue) {
  start(0.25f);
  const float p0[3] = {20000, 0, 0}, p1[3] = {20100, 40, 0}, o0[3] = {0, 0, 0}, o1[3] = {0.4f, 0, 0};
  NetStoreSample(3, p0, o0, 10.0f);
  NetDeadReckon(10.25f);
  NetStoreSample(3, p1, o1, 10.25f);  // 100 away: smoothed, not taken at once
  EXPECT_FLOAT_EQ(NetPlayer[3].shown.pos[0], 20000);
  // S1 = S2 = p0 (slope 0 to start with, the chord's slope at the end), so
  // the path is p0 + (p1 - p0) * (2 s^2 - s^3) with s = tau / D.
  const float s_values[] = {0.0f, 0.25f, 0.5f, 1.0f};
  for (float s : s_values) {
    NetDeadReckon(10.25f + 0.25f * s);
    float k = 2 * s * s - s * s * s;
    EXPECT_NEAR(NetPlayer[3].shown.pos[0], 20000 + 100 * k, 1e-2) << s;
    EXPECT_NEAR(NetPlayer[3].shown.pos[1], 40 * k, 1e-3) << s;
    EXPECT_NEAR(NetPlayer[3].shown.ori[0], 0.4f * k, 1e-5) << s;
  }
  NetDeadReckon(10.5f);
  EXPECT_NEAR(NetPlayer[3].shown.pos[0], 20100, 1e-2);
  EXPECT_NEAR(NetPlayer[3].shown.pos[1], 40, 1e-3);
}

TEST(NetDeadReckon, TwoRecordsAtTheSameClockStopTheExtrapolation) {
  start(0.3f);
  const float p0[3] = {20000, 0, 0}, p1[3] = {20050, 0, 0}, p2[3] = {20060, 0, 0}, o[3] = {};
  NetStoreSample(3, p0, o, 10.0f);
  NetStoreSample(3, p1, o, 10.3f);
  NetDeadReckon(10.4f);
  NetStoreSample(3, p2, o, 10.4f);
  NetPose shown = NetPlayer[3].shown;
  NetStoreSample(3, p2, o, 10.4f);  // same clock: time of S1 equals time of S2
  NetDeadReckon(10.6f);
  EXPECT_EQ(memcmp(&NetPlayer[3].shown, &shown, sizeof shown), 0);
  // A player without a model, or inactive, is not moved.
  start(0.3f);
  NetStoreSample(3, p0, o, 10.0f);
  NetStoreSample(3, p1, o, 10.3f);
  NetPlayer[3].model = nullptr;
  NetDeadReckon(10.5f);
  EXPECT_FLOAT_EQ(NetPlayer[3].shown.pos[0], 20000);
  NetStoreSample(-1, p0, o, 1.0f);  // ignored
  NetStoreSample(8, p0, o, 1.0f);
}

TEST(NetDeadReckon, AnglesPastATurnComeBackOnce) {
  start(0.3f);
  const float p[3] = {20000, 0, 0}, o[3] = {7.0f, -6.5f, 20.0f};
  NetStoreSample(3, p, o, 10.0f);
  NetDeadReckon(10.1f);
  EXPECT_NEAR(NetPlayer[3].shown.ori[0], 7.0f - 6.2831853f, 1e-5);
  EXPECT_NEAR(NetPlayer[3].shown.ori[1], -6.5f + 6.2831853f, 1e-5);
  EXPECT_NEAR(NetPlayer[3].shown.ori[2], 20.0f - 6.2831853f, 1e-4);  // once only
}

// Six records of a player moving fast, then none: the cubic may run on for
// a tick past the expected record, then the player is held where his last
// record put him, however long the silence lasts.
TEST(NetDeadReckon, APlayerWhoseRecordsStopIsHeldAtHisLastPose) {
  start(0.3f);
  float clock = 10.0f;
  float last[3] = {}, o[3] = {0.1f, 0, 0};
  for (int i = 0; i < 6; i++) {
    const float p[3] = {1000.0f + 3000.0f * i, 500.0f, 2000.0f - 300.0f * i * i};
    NetStoreSample(3, p, o, clock);
    memcpy(last, p, sizeof last);
    for (int f = 0; f < 6; f++) NetDeadReckon(clock += 0.05f);
  }
  NetDeadReckon(clock + 0.25f);  // within the tick after the expected record: still on the cubic
  float on_curve = NetPlayer[3].shown.pos[0];
  EXPECT_NE(on_curve, last[0]);
  for (float later : {0.61f, 1.0f, 25.0f, 1000.0f}) {
    NetDeadReckon(clock + later);
    for (int i = 0; i < 3; i++) EXPECT_FLOAT_EQ(NetPlayer[3].shown.pos[i], last[i]) << later;
    EXPECT_FLOAT_EQ(NetPlayer[3].shown.ori[0], 0.1f) << later;
  }
}
