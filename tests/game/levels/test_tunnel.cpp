// Level Tunnel: its zones and water, the course table, the track layout,
// the collision bank, the flood and the doppler points.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <string>

#include "fe_public.h"
#include "g_bank.h"
#include "game_public.h"
#include "game_start_public.h"
#include "levels/tunnel/tun_local.h"
#include "lvl_public.h"

namespace {

constexpr float kPi = 3.14159265f;

class TunnelWater : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_level_ = CurrentLevel;
    CurrentLevel = 1;
    TunnelWaterHeight = 0;
  }
  void TearDown() override {
    CurrentLevel = saved_level_;
    TunnelWaterHeight = 0;
  }
  int saved_level_ = 0;
};

// The zone rules at their strict bounds, through the level table's rows.
TEST_F(TunnelWater, ZonesAtTheStrictBounds) {
  struct Case {
    float water, x, y, z;
    int zone;
  };
  const Case cases[] = {
      {0, 0, 0, -1273200.0f, 1},     // exactly the end room's bound: not zone 4
      {0, 0, 0, -1273201.0f, 4},
      {0, 0, -1e5f, -1300000.0f, 4},
      {0, 0, 100, -150000.0f, 2},    // 0 + 120 > 100: under the dry floor's skin
      {0, 0, 120, -150000.0f, 1},    // strict: at the surface is air
      {500, 0, 619, -150000.0f, 2},
      {500, 0, 620, -150000.0f, 1},
      {500, 0, 0, -113133.0f, 1},    // the flooded stretch's ends are never water
      {500, 0, 0, -183837.0f, 1},
      {500, 0, 0, -113134.0f, 2},
      {500, 0, 0, -183836.0f, 2},
      {500, 0, 0, -100000.0f, 1},
  };
  for (const Case &c : cases) {
    TunnelWaterHeight = c.water;
    const float p[3] = {c.x, c.y, c.z};
    EXPECT_EQ(ZoneAt(p), c.zone) << c.water << " " << c.y << " " << c.z;
    EXPECT_FLOAT_EQ(WaterLevelAt(p), c.zone == 2 ? c.water + 120.0f : -1000000.0f) << c.z;
  }
}

// With the water at 0 nothing above the old floor is water anywhere.
TEST_F(TunnelWater, DryTunnelHasNoWaterAboveTheFloor) {
  for (float z = -60000; z > -1300000; z -= 7919) {
    const float p[3] = {45000, 200, z};
    EXPECT_EQ(WaterLevelAt(p), -1000000.0f) << z;
  }
}

// The course: its length, first kinds, counts, sections and end.
TEST(TunnelCourse, TableHoldsTheCourse) {
  int n = 0;
  std::map<int, int> count;
  while (TunnelSequence[n] != -1) count[TunnelSequence[n++]]++;
  EXPECT_EQ(n, TUNNEL_SEGMENTS);
  const int first[] = {37, 2, 26, 4, 0, 4, 26, 5, 5, 3, 12, 13, 32};
  for (int i = 0; i < 13; i++) EXPECT_EQ(TunnelSequence[i], first[i]) << i;
  EXPECT_EQ(count[10], 20);  // TSMLSRT
  EXPECT_EQ(count[9], 20);   // TSMLEND
  EXPECT_EQ(count[42] + count[43] + count[55] + count[56], 7);
  EXPECT_EQ(count[46] + count[47], 7);
  EXPECT_EQ(count[32], 6);
  EXPECT_EQ(count[41], 3);
  EXPECT_EQ(count[6], 233);
  EXPECT_EQ(count.size(), 64u);
  for (int k : TunnelUnusedKinds) EXPECT_EQ(count.count(k), 0u) << k;
  static TunnelSegmentPose poses[TUNNEL_SEGMENTS + 1];
  ASSERT_EQ(TunnelLayPoses(TunnelSequence, poses, TUNNEL_SEGMENTS), TUNNEL_SEGMENTS);
  for (int i = 0; i < TUNNEL_SECTIONS; i++)
    EXPECT_GT(poses[TunnelSections[i]].Position[2], poses[TunnelSections[i + 1]].Position[2]) << i;
  // The last segment ends at the end room's entry.
  const TunnelSegmentPose &last = poses[TUNNEL_SEGMENTS - 1];
  const TunnelKind &k = TunnelKinds[TunnelSequence[TUNNEL_SEGMENTS - 1]];
  const float h = last.Rotation[1] + k.Turn;
  const float end_x = last.Position[0] - std::sin(h) * k.Length;
  const float end_z = last.Position[2] - std::cos(h) * k.Length;
  EXPECT_NEAR(end_z, TUNNEL_END_ROOM_Z, 3281.0f);
  EXPECT_NEAR(end_x, 46200.0f, 1500.0f);
  // The flooded and the magma stretches lie on the way.
  EXPECT_GT(poses[0].Position[2], -113133.0f);
  EXPECT_LT(last.Position[2], -520501.0f);
  // The doppler points fall from the first three to the last, ended by -1.
  EXPECT_EQ(DopplerPoints[0], -88420.0f);
  EXPECT_EQ(DopplerPoints[1], -95672.0f);
  EXPECT_EQ(DopplerPoints[2], -103088.0f);
  EXPECT_EQ(DopplerPoints[TUNNEL_DOPPLER_POINTS - 1], -1272592.0f);
  EXPECT_EQ(DopplerPoints[TUNNEL_DOPPLER_POINTS], -1.0f);
  for (int i = 1; i < TUNNEL_DOPPLER_POINTS; i++) EXPECT_LT(DopplerPoints[i], DopplerPoints[i - 1]);
}

// The layout against literal poses: the half-turn rule, pi/4 after a bend,
// zero-length kinds sharing the next place.
TEST(TunnelTrackLayout, PosesFollowTheHalfTurnRule) {
  const signed char seq[] = {0, 4, 9, 6, 5, -1};  // TUNL1, TUNL5R, TSMLEND, TSML, TUNL6L
  TunnelSegmentPose p[6];
  ASSERT_EQ(TunnelLayPoses(seq, p, 6), 5);
  EXPECT_FLOAT_EQ(p[0].Position[0], 40951);
  EXPECT_FLOAT_EQ(p[0].Position[2], -66202);
  // TUNL1: straight, 3281 down z.
  EXPECT_FLOAT_EQ(p[1].Position[2], -66202 - 3281.0f);
  EXPECT_FLOAT_EQ(p[1].Rotation[1], 0);
  // The right bend steps along -pi/8 and leaves the heading at -pi/4.
  EXPECT_NEAR(p[2].Position[0], 40951 + std::sin(kPi / 8) * 5299.47f, 0.05f);
  EXPECT_NEAR(p[2].Position[2], -69483 - std::cos(kPi / 8) * 5299.47f, 0.05f);
  EXPECT_NEAR(p[2].Rotation[1], -kPi / 4, 1e-5f);
  // TSMLEND has no length: the TSML after it stands in the same place.
  EXPECT_FLOAT_EQ(p[3].Position[0], p[2].Position[0]);
  EXPECT_FLOAT_EQ(p[3].Position[2], p[2].Position[2]);
  // TSML runs along -pi/4.
  EXPECT_NEAR(p[4].Position[0] - p[3].Position[0], std::sin(kPi / 4) * 3281, 0.05f);
  EXPECT_NEAR(p[4].Position[2] - p[3].Position[2], -std::cos(kPi / 4) * 3281, 0.05f);
  EXPECT_FLOAT_EQ(p[4].Position[1], 1474);  // y never changes
}

// A kind outside the table ends the course, and no more than the array
// is laid.
TEST(TunnelTrackLayout, BadKindEndsAndLongSequenceStops) {
  const signed char bad[] = {0, 1, 69, 2, -1};
  TunnelSegmentPose p[5];
  EXPECT_EQ(TunnelLayPoses(bad, p, 5), 2);
  const signed char negative[] = {0, -7, 2, -1};
  EXPECT_EQ(TunnelLayPoses(negative, p, 4), 1);
  static signed char longer[700];
  for (int i = 0; i < 699; i++) longer[i] = 6;
  longer[699] = -1;
  static TunnelSegmentPose many[TUNNEL_SEGMENTS];
  EXPECT_EQ(TunnelLayPoses(longer, many, TUNNEL_SEGMENTS), TUNNEL_SEGMENTS);
}

TEST(TunnelTrackLayout, OverlayPerKind) {
  const std::map<int, const char *> want = {{6, "TSMLSA"},   {33, "TSMLSA"},  {51, "TSMLSA"},
                                            {7, "TSMLRA"},   {8, "TSMLLA"},   {29, "TSMLRSA"},
                                            {34, "TSMLSA2"}, {50, "TSMLSA2"}};
  for (int k = 0; k < TUNNEL_KINDS; k++) {
    auto it = want.find(k);
    if (it == want.end()) EXPECT_EQ(TunnelOverlayFor(k), nullptr) << k;
    else EXPECT_STREQ(TunnelOverlayFor(k), it->second) << k;
  }
}

// The bank: 102 classes in order, a second build replaces the first.
TEST(TunnelBank, HoldsItsClasses) {
  ASSERT_EQ(TunnelCollisionBank(), 1);
  ASSERT_EQ(TunnelCollisionBank(), 1);
  int index = -1;
  CollisionBank *b = BankFind("ITC_BANK", &index);
  ASSERT_NE(b, nullptr);
  ASSERT_EQ(b->Count, 102);
  EXPECT_STREQ(b->Classes[0].Name, "pip01hn");
  EXPECT_EQ(b->Classes[0].Flags, 0x2002u);
  EXPECT_EQ(b->Classes[0].Points, 1234);
  bool door = false;
  for (int i = 0; i < b->Count; i++)
    if (!std::strcmp(b->Classes[i].Name, "TDWNDOOR")) {
      door = true;
      EXPECT_EQ(b->Classes[i].Flags, 0xB8042009u);
      EXPECT_EQ(b->Classes[i].Param1, 5);
      EXPECT_EQ(b->Classes[i].Param2, 10);
    }
  EXPECT_TRUE(door);
  EXPECT_STREQ(b->Classes[101].Name, "CRUSHTWA");
  EXPECT_EQ(b->Capacity, 102);
  BankDelete("ITC_BANK");
}

// The flood rises by the difficulty and stops at 1251.
TEST_F(TunnelWater, FloodRisesByDifficultyAndStopsFull) {
  const float saved_difficulty = OptionDifficulty;
  PlayerState.Position[0] = 45000;
  PlayerState.Position[1] = 5000;
  PlayerState.Position[2] = -80000;
  struct Case {
    float difficulty, per_frame;
  };
  for (Case c : {Case{1.0f, 0.45f}, Case{1.5f, 0.3f}, Case{2.0f, 0.05f}}) {
    OptionDifficulty = c.difficulty;
    TunnelWaterHeight = 1.0f;
    PreviousGameClock = 10.0f;
    GameClock = 10.0f + 1.0f / 30.0f;  // one frame
    UpdateTunnelFlood(0);
    EXPECT_NEAR(TunnelWaterHeight, 1.0f + c.per_frame, 1e-4f) << c.difficulty;
  }
  OptionDifficulty = 1.0f;
  TunnelWaterHeight = 1249.9f;
  UpdateTunnelFlood(0);
  EXPECT_EQ(TunnelWaterHeight, TUNNEL_WATER_FULL);
  UpdateTunnelFlood(0);
  EXPECT_EQ(TunnelWaterHeight, TUNNEL_WATER_FULL);  // full stays
  TunnelWaterHeight = 0;
  UpdateTunnelFlood(0);
  EXPECT_EQ(TunnelWaterHeight, 0.0f);  // dry stays dry until the flood door
  OptionDifficulty = saved_difficulty;
}

// The zone change is seen once; force makes it seen again.
TEST_F(TunnelWater, ZoneChangeOnceAndForced) {
  PlayerState.Position[2] = -80000;
  PlayerState.Position[1] = 5000;
  UpdateTunnelFlood(1);
  EXPECT_EQ(TunnelLastZone, 1);
  PlayerState.Position[2] = -1280000;
  UpdateTunnelFlood(0);
  EXPECT_EQ(TunnelLastZone, 4);
}

// The doppler cursor moves on near a point and wraps after the last.
TEST(TunnelDoppler, CursorAdvancesAndWraps) {
  DopplerCursor = DopplerPoints;
  PlayerState.Position[2] = -88420.0f + 499.0f;
  PlayTunnelDoppler();
  EXPECT_EQ(DopplerCursor, DopplerPoints + 1);
  PlayerState.Position[2] = -50000.0f;  // far from the next: stays
  PlayTunnelDoppler();
  EXPECT_EQ(DopplerCursor, DopplerPoints + 1);
  DopplerCursor = DopplerPoints + TUNNEL_DOPPLER_POINTS - 1;
  PlayerState.Position[2] = -1272592.0f;
  PlayTunnelDoppler();
  EXPECT_EQ(DopplerCursor, DopplerPoints);
}

// The load's import commands: 91 of them, exactly as the import layer
// takes them, the trailing blanks and the odd scale spacing kept.
TEST(TunnelLoad, ImportCommandsAreExact) {
  int n = 0;
  while (TunnelImportCommand(n)) n++;
  EXPECT_EQ(n, 91);
  EXPECT_STREQ(TunnelImportCommand(0),
               "import file=crushcon.flt name=CRUSHCON structure=on geometry=on shading=on mtl_retain=on");
  EXPECT_STREQ(TunnelImportCommand(1),
               "import file=crush3.flt name=CRUSHROOM shading=on structure=on geometry=on");
  EXPECT_STREQ(TunnelImportCommand(41), "import file=topen.flt name=TSMLOPEN geometry=on shading=on");
  int trailing = 0, spot = 0;
  for (int i = 0; i < n; i++) {
    std::string c = TunnelImportCommand(i);
    if (c.back() == ' ') trailing++;
    if (c == "import file=spot2.flt name=SPOT2 geometry=on shading=on scale=(10, 50, 10 )") spot++;
  }
  EXPECT_EQ(trailing, 10);  // 000 .. 444 and the five overlays
  EXPECT_EQ(spot, 1);
  EXPECT_STREQ(TunnelImportCommand(n - 1), "import file=crushtwa.flt name=CRUSHTWA structure=on geometry=on");
}

}  // namespace
