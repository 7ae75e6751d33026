// Level Water's rules: the surface and zones, the collision bank in both
// games, the waves, the enemies by difficulty, the random traffic's odds
// and caps, the teleports and the tank boat's steering and aim.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "g_bank.h"
#include "g_registry.h"
#include "game_public.h"
#include "game_start_public.h"
#include "fe_public.h"
#include "krv_testing.h"
#include "levels/water/water_local.h"
#include "levels/water/water_public.h"
#include "lvl_public.h"
#include "plat_public.h"
#include "svc_public.h"

namespace {

int bank_index;

TEST(WaterSurface, ExactSurfaceIsUnderWater) {
  const float at[3] = {-100000, 5919.9f, 0};
  const float above[3] = {-100000, 5919.91f, 0};
  const float deep[3] = {-100000, -3000, 0};
  EXPECT_EQ(WaterZoneAt(at), 2);
  EXPECT_EQ(WaterZoneAt(above), 1);
  EXPECT_EQ(WaterZoneAt(deep), 2);
  EXPECT_EQ(WaterWaterLevelAt(at), 5919.9f);
  // Through the level row, as the game core asks.
  const int saved = CurrentLevel;
  CurrentLevel = 4;
  EXPECT_EQ(ZoneAt(at), 2);
  EXPECT_EQ(ZoneAt(above), 1);
  EXPECT_EQ(WaterLevelAt(above), 5919.9f);
  CurrentLevel = saved;
}

int CountRows(const char *name) {
  CollisionBank *bank = BankFind("IWC_BANK", &bank_index);
  int n = 0;
  for (int i = 0; bank && i < bank->Count; i++) n += std::strcmp(bank->Classes[i].Name, name) == 0;
  return n;
}

TEST(WaterBank, FiftyEightRowsAloneFiftyNineInANetworkGame) {
  const int saved = NetGameActive;
  struct Case {
    int net, rows, nuke, teleport;
  };
  for (const Case c : {Case{0, 58, 1, 0}, Case{1, 59, 0, 1}}) {
    NetGameActive = c.net;
    ASSERT_NE(WaterCollisionBank(), 0);
    CollisionBank *bank = BankFind("IWC_BANK", &bank_index);
    ASSERT_NE(bank, nullptr);
    EXPECT_EQ(bank->Count, c.rows);
    EXPECT_EQ(bank->Capacity, c.rows);  // trimmed to its count
    EXPECT_EQ(CountRows("MISLNUKE"), c.nuke);
    EXPECT_EQ(CountRows("TELEPORT"), c.teleport);
    EXPECT_EQ(CountRows("MULTIBLK"), c.teleport);
    EXPECT_STREQ(bank->Classes[0].Name, "WATFLR");
    EXPECT_STREQ(bank->Classes[57 - c.net].Name, "PALM");
    EXPECT_EQ(bank->Classes[57 - c.net].Points, 89);
  }
  // Built again, the bank is replaced, not doubled.
  ASSERT_NE(WaterCollisionBank(), 0);
  int banks = 0;
  for (int i = 0; i < BankCount; i++) banks += std::strcmp(CollisionBanks[i].Name, "IWC_BANK") == 0;
  EXPECT_EQ(banks, 1);
  const CollisionClass *sub = BankFindPair("SUB", "x");
  ASSERT_NE(sub, nullptr);
  EXPECT_EQ(sub->Flags, 0x42101u);
  EXPECT_EQ(sub->Points, 200000);
  BankFreeAll();
  NetGameActive = saved;
}

TEST(WaterWaves, FourConsecutiveFramesNeverFrameZero) {
  for (int b = 0; b < 29 * 3; b++) {
    const float clock = (float(b) + 0.5f) / 20.0f;
    int shown = 0;
    for (int n = 1; n <= 28; n++) {
      const bool want = n == b % 29 || n == (b + 1) % 29 || n == (b + 2) % 29 || n == (b + 3) % 29;
      EXPECT_EQ(WaterWaveShown(clock, n), want ? 1 : 0) << "b " << b << " n " << n;
      shown += WaterWaveShown(clock, n);
    }
    // ".../00" does not exist: when b mod 29 is 0 (or wraps to it) only three show.
    const bool wraps = b % 29 == 0 || b % 29 >= 26;
    EXPECT_EQ(shown, wraps ? 3 : 4) << b;
  }
}

TEST(WaterEnemies, CountsByDifficulty) {
  struct Case {
    float factor;
    int subs, planes, helis;
  };
  for (const Case c : {Case{2.0f, 1, 3, 3}, Case{1.5f, 2, 4, 4}, Case{1.0f, 2, 6, 5}}) {
    int s = 0, p = 0, h = 0;
    WaterEnemyCounts(c.factor, &s, &p, &h);
    EXPECT_EQ(s, c.subs) << c.factor;
    EXPECT_EQ(p, c.planes) << c.factor;
    EXPECT_EQ(h, c.helis) << c.factor;
  }
}

TEST(WaterTraffic, OddsLoweredForTheFrameAndCarriedToLaterKinds) {
  const float saved = OptionDifficulty;
  struct Case {
    float factor;
    int normal, lowered;
  };
  for (const Case c : {Case{2.0f, 1800, 800}, Case{1.5f, 1350, 600}, Case{1.0f, 900, 400}}) {
    OptionDifficulty = c.factor;
    WaterTrafficCounts[WT_PLANES] = 1;
    WaterTrafficCounts[WT_BOATS] = 1;
    WaterTrafficCounts[WT_SUBS] = 1;
    const int n0 = int(c.factor * 900.0f);
    EXPECT_EQ(n0, c.normal);
    EXPECT_EQ(WaterTrafficOdds(WT_PLANES, n0), c.normal);
    // No plane alive: the planes lower the odds, and the boats and subs
    // that follow in the same frame keep the lowered value.
    WaterTrafficCounts[WT_PLANES] = 0;
    const int n1 = WaterTrafficOdds(WT_PLANES, n0);
    EXPECT_EQ(n1, c.lowered);
    EXPECT_EQ(WaterTrafficOdds(WT_BOATS, n1), c.lowered);
    EXPECT_EQ(WaterTrafficOdds(WT_SUBS, n1), c.lowered);
  }
  OptionDifficulty = saved;
  for (int32_t &n : WaterTrafficCounts) n = 0;
}

// At the caps no kind is created and no random number is drawn.
TEST(WaterTraffic, NothingAtTheCaps) {
  WaterTrafficCounts[WT_PLANES] = 4;
  WaterTrafficCounts[WT_BOATS] = 3;
  WaterTrafficCounts[WT_SUBS] = 3;
  PLAT_srand(77);
  const int first = PLAT_rand();
  PLAT_srand(77);
  SpawnWaterTraffic();
  EXPECT_EQ(PLAT_rand(), first);
  EXPECT_EQ(WaterTrafficCounts[WT_PLANES], 4);
  EXPECT_EQ(WaterTrafficCounts[WT_BOATS], 3);
  EXPECT_EQ(WaterTrafficCounts[WT_SUBS], 3);
  for (int32_t &n : WaterTrafficCounts) n = 0;
}

TEST(WaterTraffic, DestructionLowersTheCountOfItsKind) {
  ClearObjectRegistry();
  WaterTrafficCounts[WT_PLANES] = 4;
  WaterTrafficCounts[WT_BOATS] = 3;
  WaterTrafficCounts[WT_SUBS] = 3;
  RX_OBI *dummy = reinterpret_cast<RX_OBI *>(uintptr_t(0x1000));
  for (const char *name : {"MINI_SUB_BATTLE", "WAT_RND_PLANE", "SOMETHING"}) {
    ASSERT_NE(RegisterObject(dummy, name, WaterTrafficDestroyed), nullptr);
    int index = -1;
    RegistryEntry *e = FindObjectByName(name, &index);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(WaterTrafficDestroyed(e, index), 1);
    EXPECT_EQ(FindObjectByName(name, &index), nullptr) << name;
  }
  EXPECT_EQ(WaterTrafficCounts[WT_PLANES], 3);
  EXPECT_EQ(WaterTrafficCounts[WT_BOATS], 3);
  EXPECT_EQ(WaterTrafficCounts[WT_SUBS], 2);
  for (int32_t &n : WaterTrafficCounts) n = 0;
  ClearObjectRegistry();
}

TEST(WaterTeleport, ReaimKeepsTheSpeedAlongTheHeading) {
  const float rotation[3] = {0, 2.08f, 0};
  float v[3] = {30, 40, 0};  // length 50
  ReaimVelocity(rotation, v, v);  // in place
  EXPECT_NEAR(std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]), 50.0f, 1e-3f);
  EXPECT_NEAR(v[0], std::sin(-2.08f) * 50.0f, 1e-3f);
  EXPECT_NEAR(v[2], -std::cos(2.08f) * 50.0f, 1e-3f);
  EXPECT_NEAR(v[1], 0.0f, 1e-4f);
  const float up[3] = {0.64f, 0.88f, 0};
  float w[3] = {0, 0, -10}, out[3];
  ReaimVelocity(up, w, out);
  EXPECT_NEAR(out[1], std::sin(0.64f) * 10.0f, 1e-4f);
}

TriggerRecord TriggerOf(int row) {
  TriggerRecord t{};
  std::memcpy(t.Point, WaterTeleports[row].position, sizeof t.Point);
  t.User[0] = uint32_t(row);
  return t;
}

void PutPlayer(const float *p) { std::memcpy(PlayerState.Position, p, 3 * sizeof(float)); }

TEST(WaterTeleport, PairsRearmAndBounds) {
  const PlayerStateRecord saved = PlayerState;
  LevelRecord &level = LevelTable[4];
  const LevelRecord saved_level = level;
  const float bounds[6] = {-220000, -34000, -15000, 20000, -113000, 82726};
  std::memcpy(Water.saved_bounds, bounds, sizeof bounds);
  for (TeleportRow &r : WaterTeleports) r.armed = 1;
  // The pairs and the cave.
  const int dest[11] = {5, 3, 7, 1, 6, 0, 4, 2, 10, 10, 8};
  for (int i = 0; i < 11; i++) EXPECT_EQ(WaterTeleports[i].destination, dest[i]) << i;

  // Through teleport 1: arrival at 3, heading 2.08, the same speed.
  TriggerRecord t1 = TriggerOf(1);
  PutPlayer(WaterTeleports[1].position);
  PlayerState.Velocity[0] = 0;
  PlayerState.Velocity[1] = 0;
  PlayerState.Velocity[2] = -60;
  EXPECT_EQ(WaterTeleportTouched(&t1, 0), 1);
  EXPECT_EQ(PlayerState.Position[0], WaterTeleports[3].position[0]);
  EXPECT_EQ(PlayerState.Position[2], WaterTeleports[3].position[2]);
  EXPECT_FLOAT_EQ(PlayerState.Orientation[1], 2.08f);
  EXPECT_NEAR(std::hypot(PlayerState.Velocity[0], PlayerState.Velocity[2]), 60.0f, 1e-3f);
  EXPECT_EQ(PlayerState.PreviousPose[0], PlayerState.Position[0]);
  EXPECT_EQ(WaterTeleports[3].armed, 0);
  // Standing in 3 does not send the player back...
  TriggerRecord t3 = TriggerOf(3);
  EXPECT_EQ(WaterTeleportTouched(&t3, 0), 1);
  EXPECT_EQ(PlayerState.Position[0], WaterTeleports[3].position[0]);
  // ...until the player has been more than 800 away.
  const float away[3] = {WaterTeleports[3].position[0] + 900, WaterTeleports[3].position[1],
                         WaterTeleports[3].position[2]};
  PutPlayer(away);
  EXPECT_EQ(WaterTeleportTouched(&t3, 0), 1);
  EXPECT_EQ(WaterTeleports[3].armed, 1);
  const float near[3] = {WaterTeleports[3].position[0] + 700, WaterTeleports[3].position[1],
                         WaterTeleports[3].position[2]};
  PutPlayer(near);
  WaterTeleportTouched(&t3, 0);
  EXPECT_EQ(PlayerState.Position[0], WaterTeleports[1].position[0]);

  // Into the cave through 9: max x widened; out through 10: all restored.
  level.Max[0] = -1;  // anything
  TriggerRecord t9 = TriggerOf(9);
  PutPlayer(WaterTeleports[9].position);
  WaterTeleportTouched(&t9, 0);
  EXPECT_EQ(PlayerState.Position[0], WaterTeleports[10].position[0]);
  EXPECT_EQ(level.Max[0], 1000000.0f);
  EXPECT_EQ(level.Min[2], bounds[4]);
  TriggerRecord t10 = TriggerOf(10);
  WaterTeleportTouched(&t10, 0);  // arrived disarmed: nothing
  EXPECT_EQ(PlayerState.Position[0], WaterTeleports[10].position[0]);
  WaterTeleports[10].armed = 1;
  WaterTeleportTouched(&t10, 0);
  EXPECT_EQ(PlayerState.Position[0], WaterTeleports[8].position[0]);
  for (int i = 0; i < 3; i++) {
    EXPECT_EQ(level.Min[i], bounds[2 * i]);
    EXPECT_EQ(level.Max[i], bounds[2 * i + 1]);
  }
  // A hostile trigger row is refused.
  TriggerRecord bad{};
  bad.User[0] = 99;
  EXPECT_EQ(WaterTeleportTouched(&bad, 0), 1);
  for (TeleportRow &r : WaterTeleports) r.armed = 1;
  PlayerState = saved;
  level = saved_level;
}

TEST(WaterNetPickups, GivenPointsAndAllInTheArena) {
  {
    krv_test::CaptureStreams quiet;
    EXPECT_EQ(WaterPlaceNetPickups(), WATER_NET_PICKUPS);
  }
  float p[3];
  WaterNetPickupPoint(0, p);
  EXPECT_EQ(p[0], -78190.0f);
  EXPECT_EQ(p[2], -22377.0f);
  WaterNetPickupPoint(115, p);
  EXPECT_EQ(p[0], -175777.0f);
  WaterNetPickupPoint(116, p);
  EXPECT_EQ(p[1], 8662.0f);
  for (int n = 0; n < WATER_NET_PICKUPS; n++) {
    WaterNetPickupPoint(n, p);
    EXPECT_GT(p[0], -220000.0f) << n;
    EXPECT_LT(p[0], -34000.0f) << n;
    EXPECT_GT(p[2], -113000.0f) << n;
    EXPECT_LT(p[2], 82726.0f) << n;
  }
}

TEST(WaterMedium, UnderWaterColourByHeightFromEightHundred) {
  const float base[3] = {0.5f, 0.6f, 0.9f};
  float c[3];
  WaterUnderColour(5000, base, c);
  EXPECT_FLOAT_EQ(c[0], 0.5f);
  EXPECT_FLOAT_EQ(c[1], 0.6f);
  EXPECT_FLOAT_EQ(c[2], 5000.0f / 6000.0f * 0.9f);
  float low[3];
  WaterUnderColour(-2500, base, c);
  WaterUnderColour(800, base, low);
  EXPECT_FLOAT_EQ(c[0], low[0]);
  EXPECT_FLOAT_EQ(c[0], 800.0f / 5000.0f * 0.5f);
}

TEST(WaterBoat, TargetsRejectedUntilTwentyHits) {
  const float bounds[6] = {-220000, -34000, -15000, 20000, -113000, 82726};
  // A line across area 6 counts its step points inside it.
  const float from[2] = {-90000, -30000}, to[2] = {-40000, -30000};
  EXPECT_GT(WaterBoatAreaHits(from, to), 20);
  const float clear_to[2] = {-90000, 70000}, clear_from[2] = {-40000, 70000};
  EXPECT_EQ(WaterBoatAreaHits(clear_from, clear_to), 0);
  // From inside area 1 every target is hit: the first draw's hits pass 20
  // and it stays.
  PLAT_srand(5);
  const float inside[2] = {-150000, -50000};
  float target[2];
  WaterBoatPickTarget(inside, bounds, target);
  EXPECT_GE(target[0], bounds[0]);
  EXPECT_LE(target[0], bounds[1]);
  EXPECT_GE(target[1], bounds[4]);
  EXPECT_LE(target[1], bounds[5]);
  // From open water, targets whose line is clean are kept.
  for (int i = 0; i < 20; i++) {
    const float open[2] = {-100000, 70000};
    WaterBoatPickTarget(open, bounds, target);
    const int hits = WaterBoatAreaHits(open, target);
    EXPECT_TRUE(hits == 0 || hits >= 20) << hits;
  }
}

TEST(WaterBoat, TurnsAtTwoRadiansASecondAndTheBarrelStaysInItsRange) {
  EXPECT_NEAR(WaterBoatTurn(0, 3, 0.1f), 0.2f, 1e-6f);
  EXPECT_NEAR(WaterBoatTurn(0, -3, 0.1f), -0.2f, 1e-6f);
  EXPECT_NEAR(WaterBoatTurn(0, 0.05f, 0.1f), 0.05f, 1e-6f);
  // Across pi the short way round.
  EXPECT_NEAR(WaterBoatTurn(3.1f, -3.1f, 0.5f), 3.1f + 0.0831853f, 1e-4f);
  EXPECT_FLOAT_EQ(WaterBoatBarrelPitch(0.1f, -1.0f, 1.0f), 0.0f);
  EXPECT_FLOAT_EQ(WaterBoatBarrelPitch(1.1f, 1.5f, 1.0f), 1.2217305f);
  EXPECT_NEAR(WaterBoatBarrelPitch(0.5f, 0.9f, 0.1f), 0.6f, 1e-6f);
}

}  // namespace

namespace {

// A boat that sank in its death sequence comes back at the surface, level;
// one alive under the water (diving, the cave) stays where it is, and so
// does one that died over the water.
TEST(WaterRespawn, ABoatBackFromUnderTheSeaSurfaces) {
  struct Case {
    int was_active, active;
    float height, want;
  };
  const Case cases[] = {
      {0, 1, 1200.0f, 6262.0f},   // back to life on the sea floor
      {0, 1, 5919.9f, 6262.0f},   // exactly at the surface counts as under it
      {1, 1, 1200.0f, 1200.0f},   // diving
      {0, 0, 1200.0f, 1200.0f},   // still in its death sequence
      {0, 1, 7000.0f, 7000.0f},   // over the water
  };
  for (const Case &c : cases) {
    PlayerState = PlayerStateRecord{};
    PlayerState.Position[1] = c.height;
    PlayerState.Velocity[1] = -40.0f;
    PlayerState.Orientation[0] = -0.8f;
    PlayerState.Active = c.active;
    Water.player_active = c.was_active;
    WaterSurfaceAfterDeath();
    EXPECT_FLOAT_EQ(PlayerState.Position[1], c.want) << c.height;
    const bool lifted = c.want != c.height;
    EXPECT_FLOAT_EQ(PlayerState.Velocity[1], lifted ? 0.0f : -40.0f) << c.height;
    EXPECT_FLOAT_EQ(PlayerState.Orientation[0], lifted ? 0.04f : -0.8f) << c.height;
    EXPECT_EQ(Water.player_active, c.active);
  }
  PlayerState = PlayerStateRecord{};
  Water.player_active = 0;
}

}  // namespace
