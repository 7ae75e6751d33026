// The vehicle's creation, energy, damage, death and recovery, the boost
// item and the start of a game.

#include <string>
#include <vector>

#include "g_items.h"
#include "player_fixture.h"

namespace {

using player_test::Player;

struct Seen {
  std::vector<int> energy;
  int kills, explodes;
  std::vector<int> penalty;
} seen;
int SeeEnergy(int percent) {
  seen.energy.push_back(percent);
  return 0;
}
int SeeKill(RX_OBI *) { return ++seen.kills; }
int SeeExplode(RX_OBI *, int a, int b, int, int) {
  EXPECT_EQ(a, 7);
  EXPECT_EQ(b, 10);
  return ++seen.explodes;
}
int SeePenalty(int word) {
  seen.penalty.push_back(word);
  return 0;
}

class Energy : public Player {
 protected:
  void SetUp() override {
    Player::SetUp();
    seen = Seen{};
    PlayerHooks.SendEnergy = SeeEnergy;
    PlayerHooks.ReportKill = SeeKill;
    PlayerHooks.ExplodeObject = SeeExplode;
    PlayerHooks.PenaltyNotice = SeePenalty;
  }
};

TEST_F(Energy, InitVehicleMakesTheVehicleAndItsState) {
  RX_OBI *v = nullptr;
  ASSERT_EQ(RX_obi_inq_by_name("VEHICLEA", &v), 0);
  EXPECT_EQ(v, PlayerState.Vehicle);
  int tag = 0;
  RX_obi_inq_user_tag(v, &tag);
  EXPECT_EQ(tag, 0x80000);
  const PlayerStateRecord &s = PlayerState;
  EXPECT_EQ(s.MaxEnergy, 2500);
  EXPECT_EQ(s.Energy, 2500);
  EXPECT_EQ(s.Active, 1);
  EXPECT_FLOAT_EQ(s.TurnBackHeading, 1e6f);
  EXPECT_FLOAT_EQ(s.SpeedCap, -1.0f);
  EXPECT_FLOAT_EQ(s.BeamOffset[0], 50.0f);
  EXPECT_FLOAT_EQ(s.BeamOffset[1], -50.0f);
  EXPECT_FLOAT_EQ(s.Damping[0], 0.87f);
  EXPECT_FLOAT_EQ(s.Damping[1], 0.951f);
  EXPECT_FLOAT_EQ(s.Damping[2], 0.94f);
  EXPECT_EQ(s.OwnedItems, 0x10001);
  EXPECT_EQ(s.SelectedItems, 0x10001);
  EXPECT_EQ(s.Zone, 1);
  EXPECT_FLOAT_EQ(s.PlayerRange, 25000.0f);

  struct Case {
    int net;
    float difficulty;
    int menu;
    int max_energy, zone;
  };
  const Case cases[] = {
      {0, 0.5f, 0, 1250, 1}, {0, 1.3f, 1, 3250, 8}, {1, 0.5f, 0, 3500, 1}, {0, 0.333f, 0, 832, 1}};
  for (const Case &c : cases) {
    NetGameActive = c.net;
    OptionDifficulty = c.difficulty;
    MenuSceneShown = c.menu;
    InitVehicleA();
    EXPECT_EQ(PlayerState.MaxEnergy, c.max_energy) << c.difficulty;
    EXPECT_EQ(PlayerState.Energy, c.max_energy);
    EXPECT_EQ(PlayerState.Zone, c.zone);
    EXPECT_EQ(PlayerState.PreviousZone, c.zone);
  }
}

// Difficulty 1.0 recharges 2 a tick up to the maximum; a pause or a
// network game stops it.
TEST_F(Energy, RechargeByDifficultyPauseAndNetwork) {
  struct Case {
    float difficulty;
    int pause, net, start, after;
  };
  const Case cases[] = {
      {1.0f, 0, 0, 1000, 1002}, {1.0f, 0, 0, 2499, 2500}, {1.6f, 0, 0, 1000, 1003},
      {1.0f, 1, 0, 1000, 1000}, {1.0f, 0, 1, 1000, 1000}, {0.4f, 0, 0, 1000, 1000},
  };
  for (const Case &c : cases) {
    OptionDifficulty = c.difficulty;
    PauseFlag = c.pause;
    NetGameActive = c.net;
    PlayerState.MaxEnergy = 2500;
    PlayerState.Energy = c.start;
    UpdateEnergy();
    EXPECT_EQ(PlayerState.Energy, c.after) << c.difficulty << " " << c.pause << c.net;
  }
}

TEST_F(Energy, HitsBySituation) {
  struct Case {
    const char *what;
    int active, dead_flag, net, energy, damage, shooter;
    int killed, energy_after, hits_taken, deaths;
  };
  const Case cases[] = {
      {"a hit", 1, 0, 0, 1000, 300, 1, 0, 700, 1, 0},
      {"no shooter, no hit counted", 1, 0, 0, 1000, 300, 0, 0, 700, 0, 0},
      {"exactly the rest kills", 1, 0, 0, 300, 300, 0, 1, 0, 0, 1},
      {"more than the rest", 1, 0, 0, 300, 900, 1, 1, 0, 1, 1},
      {"inactive: ignored, the hit still counted", 0, 0, 0, 1000, 300, 1, 0, 1000, 1, 0},
      {"dead flag: ignored", 1, 1, 0, 1000, 300, 0, 0, 1000, 0, 0},
      {"dead flag in a network game counts", 1, 1, 1, 1000, 300, 0, 0, 700, 0, 0},
  };
  RX_OBI *shooter = PlayerState.Vehicle;
  for (const Case &c : cases) {
    std::memset(LevelStats, 0, sizeof LevelStats);
    PlayerState.Active = c.active;
    PlayerState.Energy = c.energy;
    PlayerState.ShakeState = 0;
    PlayerDeadFlag = c.dead_flag;
    NetGameActive = c.net;
    EXPECT_EQ(DamagePlayer(&PlayerState, c.damage, c.shooter ? shooter : nullptr), c.killed) << c.what;
    EXPECT_EQ(PlayerState.Energy, c.energy_after) << c.what;
    EXPECT_EQ(LevelStats[3][GAME_STATS_HITS_TAKEN].i, c.hits_taken) << c.what;
    EXPECT_EQ(LevelStats[3][GAME_STATS_DEATHS].i, c.deaths) << c.what;
    bool took = c.energy_after != c.energy;
    EXPECT_EQ(PlayerState.ShakeState, took ? 1 : 0) << c.what;  // a hit jolts the view
    if (c.killed) {
      EXPECT_EQ(PlayerState.Active, 0) << c.what;
    }
  }
  // The quiet form counts no hit and does not jolt.
  std::memset(LevelStats, 0, sizeof LevelStats);
  NetGameActive = 0;
  PlayerDeadFlag = 0;
  PlayerState.Active = 1;
  PlayerState.Energy = 100;
  PlayerState.ShakeState = 0;
  EXPECT_EQ(DamagePlayerQuiet(&PlayerState, 40, shooter), 0);
  EXPECT_EQ(PlayerState.Energy, 60);
  EXPECT_EQ(PlayerState.ShakeState, 0);
  EXPECT_EQ(LevelStats[3][GAME_STATS_HITS_TAKEN].i, 0);
  EXPECT_EQ(DamagePlayerQuiet(&PlayerState, 60, shooter), 1);
  EXPECT_EQ(LevelStats[3][GAME_STATS_DEATHS].i, 1);
}

// A single-player death: one second of the death sequence, then full
// energy where it ended; the dead flag holds hits off for 3 s.
TEST_F(Energy, DeathSequenceRecoveryAndTheDeadFlagWindow) {
  PlayerState.TimePenalty = 10.0f;
  const float start_mission = MissionStartTime;
  const float z0 = PlayerState.Position[2];
  RX_OBI *plasma = nullptr;
  RX_OBD *def = nullptr;
  RX_obd_inq_by_name("HUD3D", &def);
  for (int i = 0; i < 2; i++) {
    RX_obi_instance(def, &plasma);
    RX_obi_set_name(plasma, "FIRE_PLASMA");
  }
  EXPECT_EQ(DamagePlayer(&PlayerState, 5000, nullptr), 1);
  EXPECT_EQ(Count("FIRE_PLASMA"), 0);  // the player's plasma went with the death
  Tick();
  const float death = GameClock;
  EXPECT_EQ(UpdateEnergy(), 1);
  EXPECT_EQ(PlayerState.ShakeState, 5);
  EXPECT_EQ(PlayerDeadFlag, 1);
  EXPECT_EQ(PlayerState.Active, 0);
  EXPECT_FLOAT_EQ(PlayerState.FallSpeed, -1.0f);
  EXPECT_FLOAT_EQ(PlayerState.DeathTime, death);
  EXPECT_EQ(ScreenFlash.active, 1);
  EXPECT_FLOAT_EQ(ScreenFlash.colour[0], 1.0f);
  ASSERT_EQ(seen.penalty.size(), 1u);
  EXPECT_EQ(seen.penalty[0], 10 | (30 << 16) | 0x8000);
  // Halfway: half the energy, half the penalty, the vehicle pushed along z.
  GameClock = death + 0.5f;
  UpdateCameraShake(&PlayerState);
  EXPECT_EQ(PlayerState.Energy, 1250);
  EXPECT_NEAR(start_mission - MissionStartTime, 5.0f, 1e-3f);
  EXPECT_FLOAT_EQ(PlayerState.Position[2], z0 + 500.0f * 0.7f);
  EXPECT_FLOAT_EQ(PlayerState.ShakeAmplitude, 500.0f * 0.91f);
  EXPECT_FLOAT_EQ(PlayerState.Velocity[1], -1.0f);
  UpdateEnergy();  // skipped during the sequence
  EXPECT_EQ(PlayerState.Energy, 1250);
  // A jolt cannot interrupt it; a hit is ignored under the dead flag.
  ShakeCamera(&PlayerState, 0.4f, 0.01f, 0.03f);
  EXPECT_EQ(PlayerState.ShakeState, 5);
  EXPECT_EQ(ShakeCameraImpact(&PlayerState, 1, 1, 1, 1, 1, 0, 7), 0);
  EXPECT_EQ(DamagePlayer(&PlayerState, 100, nullptr), 0);
  GameClock = death + 1.01f;
  UpdateCameraShake(&PlayerState);
  EXPECT_EQ(PlayerState.ShakeState, 0);
  EXPECT_EQ(PlayerState.Energy, 2500);
  EXPECT_EQ(PlayerState.Active, 1);
  EXPECT_FLOAT_EQ(PlayerState.FallSpeed, 0.0f);
  EXPECT_NEAR(start_mission - MissionStartTime, 10.0f, 1e-3f);
  // Alive, but the dead flag holds until 3 s after the death.
  EXPECT_EQ(DamagePlayer(&PlayerState, 100, nullptr), 0);
  EXPECT_EQ(PlayerState.Energy, 2500);
  GameClock = death + 2.99f;
  UpdateTriggers();
  EXPECT_EQ(PlayerDeadFlag, 1);
  GameClock = death + 3.0f;
  UpdateTriggers();
  EXPECT_EQ(PlayerDeadFlag, 0);
  EXPECT_EQ(TriggerCount, 0);
  EXPECT_EQ(DamagePlayer(&PlayerState, 100, nullptr), 0);
  EXPECT_EQ(PlayerState.Energy, 2400);
}

// In a network game the vehicle is dead for one tick: it loses its items,
// explodes in place, and comes back with full energy.
TEST_F(Energy, NetworkDeathAndReturn) {
  NetGameActive = 1;
  InitVehicleA();
  PlayerState.OwnedItems = 0x30011;
  PlayerState.Ammo[PLAYER_AMMO_MISSILES] = 9;
  PlayerState.Ammo[PLAYER_AMMO_NUKES] = 2;
  EXPECT_EQ(DamagePlayer(&PlayerState, 1400, nullptr), 0);
  ASSERT_EQ(seen.energy.size(), 1u);
  EXPECT_EQ(seen.energy[0], 60);  // 2100 of 3500
  EXPECT_EQ(DamagePlayer(&PlayerState, 2100, PlayerState.Vehicle), 1);
  EXPECT_EQ(seen.kills, 1);
  EXPECT_EQ(seen.explodes, 1);
  EXPECT_EQ(seen.energy.back(), 100);
  EXPECT_EQ(PlayerState.OwnedItems, 0x10000);
  EXPECT_EQ(PlayerState.SelectedItems, 0x10000);
  EXPECT_EQ(PlayerState.Ammo[PLAYER_AMMO_BULLETS], 50);
  EXPECT_EQ(PlayerState.Ammo[PLAYER_AMMO_MISSILES], 0);
  EXPECT_EQ(PlayerState.Ammo[PLAYER_AMMO_NUKES], 0);
  EXPECT_EQ(PlayerState.Active, 0);
  UpdateEnergy();
  EXPECT_EQ(PlayerState.Active, 1);
  EXPECT_EQ(PlayerState.Energy, 3500);
  EXPECT_EQ(PlayerState.ShakeState, 1);  // the hit's jolt; no death sequence
  EXPECT_EQ(PlayerDeadFlag, 0);
}

// The boost gauge moves the offset to -65535 over a second and goes.
TEST_F(Energy, BoostGaugeSinglePlayer) {
  const float t0 = GameClock;
  SetBoost(&PlayerState, 1);
  EXPECT_EQ(BoostState, 1);
  ASSERT_NE(BoostGauge, nullptr);
  RX_OBI *g = nullptr;
  ASSERT_EQ(RX_obi_inq_by_name("BOOST_ADJUST", &g), 0);
  EXPECT_EQ(g, BoostGauge);
  void *data = nullptr;
  int size = 0;
  RX_obi_inq_callback_data(g, &size, &data);
  EXPECT_EQ(size, 32);
  EXPECT_EQ(IsGameStateRecord(data), 1);
  GameClock = t0 + 0.25f;
  BoostAdjustFrame(g, data);
  EXPECT_FLOAT_EQ(PlayerState.BoostOffset, -65535.0f * 0.25f);
  // Held: every tick a hit of 0, which costs nothing but jolts.
  PlayerState.ShakeState = 0;
  SetBoost(&PlayerState, 1);
  EXPECT_EQ(PlayerState.Energy, 2500);
  EXPECT_EQ(PlayerState.ShakeState, 1);
  GameClock = t0 + 1.0f;
  BoostAdjustFrame(g, data);
  EXPECT_FLOAT_EQ(PlayerState.BoostOffset, -65535.0f);
  EXPECT_EQ(BoostGauge, nullptr);
  EXPECT_EQ(Count("BOOST_ADJUST"), 0);
  EXPECT_EQ(BoostState, 1);  // still engaged, at full boost
  // Released: the offset goes back to 0.
  SetBoost(&PlayerState, 0);
  EXPECT_EQ(BoostState, 0);
  EXPECT_FLOAT_EQ(PlayerState.BoostOffset, 0.0f);
  // A second engagement while a gauge runs replaces it.
  SetBoost(&PlayerState, 1);
  SetBoost(&PlayerState, 0);
  SetBoost(&PlayerState, 1);
  EXPECT_EQ(Count("BOOST_ADJUST"), 1);
}

// A network boost costs frame time x 200 a tick while the energy is above
// 875, and lets go on the first tick that finds it at 875 or less.
TEST_F(Energy, NetworkBoostDrainsAndReleasesAt875) {
  NetGameActive = 1;
  InitVehicleA();
  PlayerState.Energy = 900;
  Tick(0.05f);  // 10 energy a tick
  SetBoost(&PlayerState, 1);
  ASSERT_NE(BoostGauge, nullptr);
  std::vector<int> energy;
  for (int i = 0; i < 5 && BoostState; i++) {
    Tick(0.05f);
    SetBoost(&PlayerState, 1);
    energy.push_back(PlayerState.Energy);
  }
  EXPECT_EQ(energy, (std::vector<int>{890, 880, 870, 870}));
  EXPECT_EQ(BoostState, 0);
  EXPECT_EQ(BoostGauge, nullptr);
  EXPECT_EQ(Count("BOOST_ADJUST"), 0);
  EXPECT_FLOAT_EQ(PlayerState.BoostOffset, 0.0f);
  // At 875 or less a network boost does not start a gauge.
  SetBoost(&PlayerState, 1);
  EXPECT_EQ(BoostGauge, nullptr);
}

TEST_F(Energy, StartGameItemsByLevel) {
  const int owned[7] = {0x10001, 0x10001, 0x30001, 0x30011, 0x70011, 0, 0};
  for (int level = 0; level < 7; level++) {
    InitVehicleA();
    PlayerState.Velocity[0] = 5.0f;
    PlayerState.Position[1] = 77.0f;
    PlayerDeadFlag = 1;
    PlayerState.Active = 0;  // as the camera tour leaves it
    QuitRequest(1, 1);
    LevelStats[level][3].i = 4;
    StartGame(level, 0);
    EXPECT_EQ(PlayerState.Active, 1) << level;
    EXPECT_EQ(PlayerState.OwnedItems, owned[level]) << level;
    EXPECT_EQ(PlayerState.WeaponsEnabled, 0);
    EXPECT_FLOAT_EQ(PlayerState.Velocity[0], 0.0f);
    EXPECT_FLOAT_EQ(PlayerState.PreviousPose[1], 77.0f);
    EXPECT_EQ(PlayerState.Energy, PlayerState.MaxEnergy);
    EXPECT_EQ(PlayerDeadFlag, 0);
    EXPECT_EQ(QuitRequest(0, 0), 0);
    EXPECT_EQ(LevelStats[level][3].i, 0) << level;
    EXPECT_EQ(CdReplayFlag, 1);
  }
  // Flag 8 keeps the statistics and stops the CD's replay.
  LevelStats[2][3].i = 4;
  StartGame(2, 8);
  EXPECT_EQ(LevelStats[2][3].i, 4);
  EXPECT_EQ(CdReplayFlag, 0);
  EXPECT_EQ(LevelStartFlags, 8);
  CdReplayFlag = 1;
}

// Only flag bit 3 (the VCR's restart) marks the level start time; a new
// game keeps the time it had.
TEST_F(Energy, OnlyFlagBitThreeMarksTheLevelStart) {
  struct Case {
    int flags;
    float want;
  } cases[] = {{0, 3.0f}, {1, 3.0f}, {4, 3.0f}, {8, 50.0f}, {9, 50.0f}};
  for (const Case &c : cases) {
    InitVehicleA();
    LevelStartTime = 3.0f;
    GameClock = 50.0f;
    StartGame(2, c.flags);
    EXPECT_FLOAT_EQ(LevelStartTime, c.want) << c.flags;
  }
  CdReplayFlag = 1;
}

}  // namespace
