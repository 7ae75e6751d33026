// The player's fire groups: rate limits, the press that enables weapons,
// network ammunition and records, the laser's registration, buoys and the
// boost; and the remote players' shots.

#include <gtest/gtest.h>

#include <cmath>

#include "fe_fx_screen.h"
#include "g_items.h"
#include "g_registry.h"
#include "game_public.h"
#include "game_start_public.h"
#include "svc_public.h"
#include "krv_testing.h"
#include "weapon_test_support.h"

using weapon_test::RecordOf;
using weapon_test::wlog;

namespace {

class Fire : public weapon_test::World {
 protected:
  void Own(int items) {
    PlayerState.OwnedItems = items;
    PlayerState.SelectedItems = 0;
  }
  // Holds the group's button for the time, a frame every step.
  void Hold(int group, float seconds, float step) {
    for (float t = 0.0f; t < seconds - 1e-4f; t += step) {
      FireGroup(group, 1);
      GameClock += step;
    }
  }
};

TEST_F(Fire, GunFiresAtMostEveryFifthOfASecond) {
  Own(ITEM_GUN);
  ActivateItem(ITEM_GUN);
  Hold(1, 1.0f, 0.0625f);  // presses every 1/16 s, exact on the clock
  // Shots need more than 0.2 s: at 0, 0.25, 0.5, 0.75.
  EXPECT_EQ(CountInstances("BULET"), 4);
  EXPECT_EQ(LevelStats[4][WEAPON_STATS_GUN].i, 4);
  FireGroup(1, 0);
  GameClock += 1.0f;
  FireGroup(1, 1);  // a fresh press after a rest fires at once
  EXPECT_EQ(CountInstances("BULET"), 5);
}

TEST_F(Fire, APressEnablesTheWeapons) {
  Own(ITEM_GUN | ITEM_MISSILE);
  ActivateItem(ITEM_GUN);
  ActivateItem(ITEM_MISSILE);
  PlayerState.WeaponsEnabled = 0;
  FireGroup(1, 0);
  FireGroup(0, 0);
  EXPECT_EQ(PlayerState.WeaponsEnabled, 0);
  FireGroup(0, 1);
  EXPECT_EQ(PlayerState.WeaponsEnabled, 1);
  EXPECT_EQ(CountInstances("MISSILE"), 1);
}

TEST_F(Fire, SecondaryFiresOncePerPress) {
  Own(ITEM_GUN | ITEM_MISSILE);
  ActivateItem(ITEM_MISSILE);
  Hold(0, 2.0f, 0.1f);
  EXPECT_EQ(CountInstances("MISSILE"), 1);
  FireGroup(0, 0);
  FireGroup(0, 1);
  EXPECT_EQ(CountInstances("MISSILE"), 2);
  EXPECT_EQ(LevelStats[4][WEAPON_STATS_MISSILE].i, 2);
}

TEST_F(Fire, NetworkAmmunitionAndRecords) {
  NetGameActive = 1;
  Own(ITEM_GUN | ITEM_MISSILE | ITEM_PLASMA | ITEM_NUKE);
  RX_OBI *target = Place("THING", 0, 0, -9000);
  wlog.locked = target;
  struct Case {
    int item, group, ammo_kind, ammo, presses, shots, left, record;
    const char *definition;
  } cases[] = {
      {ITEM_GUN, 1, PLAYER_AMMO_BULLETS, 0, 3, 0, 0, WEAPON_NET_BULLET, "BULET"},
      {ITEM_GUN, 1, PLAYER_AMMO_BULLETS, 2, 3, 2, 0, WEAPON_NET_BULLET, "BULET"},
      {ITEM_MISSILE, 0, PLAYER_AMMO_MISSILES, 1, 3, 1, 0, WEAPON_NET_MISSILE, "MISSILE"},
      {ITEM_PLASMA, 0, PLAYER_AMMO_PLASMA, 4, 2, 0, 4, WEAPON_NET_PLASMA, "HUD3D"},
      {ITEM_PLASMA, 0, PLAYER_AMMO_PLASMA, 12, 3, 2, 2, WEAPON_NET_PLASMA, "HUD3D"},
      {ITEM_NUKE, 0, PLAYER_AMMO_NUKES, 1, 2, 1, 0, WEAPON_NET_NUKE, "MISLNUKE"},
  };
  for (const Case &c : cases) {
    ResetLevelScene();
    wlog.net.clear();
    wlog.net_targets.clear();
    ActivateItem(c.item);
    PlayerState.Ammo[c.ammo_kind] = c.ammo;
    for (int i = 0; i < c.presses; i++) {
      FireGroup(c.group, 1);
      FireGroup(c.group, 0);
      GameClock += 2.0f;  // beyond every rate limit
    }
    EXPECT_EQ(CountInstances(c.definition), c.shots) << c.item << " " << c.ammo;
    EXPECT_EQ(PlayerState.Ammo[c.ammo_kind], c.left) << c.item;
    ASSERT_EQ(int(wlog.net.size()), c.shots) << c.item;
    for (int r : wlog.net) EXPECT_EQ(r, c.record);
    if (c.item != ITEM_PLASMA && c.shots) {
      EXPECT_EQ(wlog.net_targets[0], target);  // the locked target goes with it
    }
  }
  // Network missiles take the network water factor.
  ResetLevelScene();
  ActivateItem(ITEM_MISSILE);
  PlayerState.Ammo[PLAYER_AMMO_MISSILES] = 1;
  FireGroup(0, 1);
  RX_OBI *m = nullptr;
  RX_obi_inq_first(&m);
  bool found = false;
  for (; m; RX_obi_inq_next(m, &m)) {
    ActorRecord *r = RecordOf(m);
    if (r && r->Behaviour.Shot.Kind == ACTOR_KIND_MISSILE) {
      EXPECT_FLOAT_EQ(r->WaterFactor, 2.9f);
      found = true;
    }
  }
  EXPECT_TRUE(found);
}

TEST_F(Fire, RateLimitsOfLaserNukeAndPlasma) {
  struct Case {
    int item, group;
    float gap;
    int want;
    const char *definition;
  } cases[] = {
      {ITEM_NUKE, 0, 1.5f, 1, "MISLNUKE"},  {ITEM_NUKE, 0, 1.6f, 2, "MISLNUKE"},
      {ITEM_PLASMA, 0, 0.45f, 1, "HUD3D"},  {ITEM_PLASMA, 0, 0.5f, 2, "HUD3D"},
      {ITEM_LASER, 1, 0.9f, 1, "VEA_LASER"}, {ITEM_LASER, 1, 1.0f, 2, "VEA_LASER"},
  };
  for (const Case &c : cases) {
    ResetLevelScene();
    ClearObjectRegistry();
    WeaponsGameStart();
    GameClock = 0.0f;  // the gaps land exactly on the limits
    Own(ITEM_GUN | ITEM_MISSILE | ITEM_LASER | ITEM_PLASMA | ITEM_NUKE);
    ActivateItem(c.item);
    FireGroup(c.group, 1);
    FireGroup(c.group, 0);
    GameClock += c.gap;
    FireGroup(c.group, 1);
    FireGroup(c.group, 0);
    // A plasma emitter is one HUD3D instance; its bolts come with frames.
    EXPECT_EQ(CountInstances(c.definition), c.want) << c.item << " " << c.gap;
  }
}

TEST_F(Fire, LaserBeamIsRegisteredAndForgottenWhenItGoes) {
  Own(ITEM_LASER);
  ActivateItem(ITEM_LASER);
  FireGroup(1, 1);
  RX_OBI *beam = PlayerState.LaserBeam;
  ASSERT_NE(beam, nullptr);
  EXPECT_FLOAT_EQ(PlayerState.PlayerRange, 40000.0f);
  EXPECT_EQ(LevelStats[4][WEAPON_STATS_LASER].i, 1);
  int index = -1;
  ASSERT_NE(FindObjectByName("VEA_LAS_DEATH", &index), nullptr);
  ActorRecord *r = RecordOf(beam);
  EXPECT_EQ(r->Damage, PlayerState.PrimaryDamage);
  EXPECT_FLOAT_EQ(r->Behaviour.Beam.Range, 40000.0f);
  RemoveObject(beam);
  EXPECT_EQ(PlayerState.LaserBeam, nullptr);
  EXPECT_FLOAT_EQ(PlayerState.PlayerRange, 25000.0f);
  EXPECT_EQ(FindObjectByName("VEA_LAS_DEATH", &index), nullptr);
}

TEST_F(Fire, BuoysRunOutAndTheBoostFollowsTheButton) {
  Own(ITEM_GUN | ITEM_BUOY | ITEM_BOOST);
  ActivateItem(ITEM_BUOY);
  PlayerState.Ammo[PLAYER_AMMO_BUOYS] = 2;
  FireGroup(1, 1);
  EXPECT_EQ(PlayerState.Ammo[PLAYER_AMMO_BUOYS], 1);
  EXPECT_EQ(wlog.sounds.back().name, "BUOY");
  FireGroup(1, 1);
  EXPECT_EQ(PlayerState.Ammo[PLAYER_AMMO_BUOYS], 0);
  EXPECT_EQ(PlayerState.OwnedItems & ITEM_BUOY, 0);
  // The cycle moved on to the next owned item after the buoy: the gun.
  EXPECT_EQ(PlayerState.SelectedItems & ITEM_PRIMARY_MASK, ITEM_GUN);
  EXPECT_EQ(int(wlog.net.size()), 2);
  ActivateItem(ITEM_BOOST);
  FireGroup(1, 1);
  EXPECT_EQ(wlog.boost_on, 1);
  FireGroup(1, 0);
  EXPECT_EQ(wlog.boost_on, 0);
  EXPECT_EQ(wlog.boosts, 2);
}

TEST_F(Fire, CycleWithOneOwnedItemKeepsTheSelection) {
  Own(ITEM_GUN | ITEM_PLASMA);
  ActivateItem(ITEM_GUN);
  ActivateItem(ITEM_PLASMA);
  CycleItem(1);
  CycleItem(0);
  EXPECT_EQ(PlayerState.SelectedItems, ITEM_GUN | ITEM_PLASMA);
}

// A remote player's items fire with the network values.
TEST_F(Fire, RemotePlayerShots) {
  RX_OBI *remote = Place("THING", 0, 0, 50000, 10);
  RX_OBI *target = Place("THING", 0, 0, -50000, 10);
  const float at[3] = {0, 1000, 0}, level[3] = {0, 0, 0};
  struct Case {
    int item;
    uint32_t kind;
    float cruise, range, turn, water;
    int damage;
  } cases[] = {
      {ITEM_GUN, ACTOR_KIND_BULLET, 27000, 20000, 0.45f, 0.0f, 200},
      {ITEM_MISSILE, ACTOR_KIND_MISSILE, 5000, 40000, 1.2f, 2.9f, 400},
      {ITEM_NUKE, ACTOR_KIND_NUKE_MISSILE, 7000, 18000, 0.3f, 2.9f, 3000},
  };
  for (const Case &c : cases) {
    RX_OBI *shot = FirePlayerWeapon(remote, target, c.item, at, level);
    ASSERT_NE(shot, nullptr);
    ActorRecord *r = RecordOf(shot);
    EXPECT_EQ(r->Behaviour.Shot.Kind, c.kind);
    EXPECT_FLOAT_EQ(r->CruiseSpeed, c.cruise);
    EXPECT_FLOAT_EQ(r->Behaviour.Shot.Range, c.range);
    EXPECT_FLOAT_EQ(r->Behaviour.Shot.PitchRate, c.turn);
    EXPECT_FLOAT_EQ(r->WaterFactor, c.water);
    EXPECT_EQ(r->Damage, c.damage);
    EXPECT_EQ(r->Behaviour.Shot.Target, target);
  }
  RX_OBI *beam = FirePlayerWeapon(remote, target, ITEM_LASER, at, level);
  ASSERT_NE(beam, nullptr);
  EXPECT_EQ(RecordOf(beam)->Damage, 12000);
  RX_OBI *plasma = FirePlayerWeapon(remote, target, ITEM_PLASMA, at, level);
  ASSERT_NE(plasma, nullptr);
  char name[256] = "";
  RX_obi_inq_name(plasma, name);
  EXPECT_STREQ(name, "PLASMA");  // not the player's FIRE_PLASMA
  auto *e = static_cast<PlasmaEmitter *>(GameRecordOf(plasma));
  EXPECT_FLOAT_EQ(e->Speed, 15000.0f);
  EXPECT_EQ(e->Damage, 2000);
  EXPECT_FLOAT_EQ(e->Scale[0], 1.5f);
  EXPECT_FLOAT_EQ(e->Period, 0.15f);
  EXPECT_FLOAT_EQ(e->BoltLife, 2.5f);
  EXPECT_FLOAT_EQ(e->Duration, 1.0f);
}

}  // namespace

namespace {

// With the services that are not built yet, shots still fly and leave the
// world cleanly, and each missing service says so.
TEST_F(Fire, MissingServicesSayWhatIsMissing) {
  WeaponHooksReset();
  krv_test::CaptureStreams cap(false, true);
  Own(ITEM_GUN | ITEM_MISSILE);
  ActivateItem(ITEM_GUN);
  ActivateItem(ITEM_MISSILE);
  FireGroup(1, 1);
  FireGroup(0, 1);
  EXPECT_EQ(CountInstances("BULET"), 1);
  EXPECT_EQ(CountInstances("MISSILE"), 1);
  for (int i = 0; i < 10; i++) {
    PreviousGameClock = GameClock;
    GameClock += 0.1f;
    RXI_obi_run_callbacks();
  }
  const float at[3] = {0, 0, -5000};
  EffectsReset();
  DetonateNuke(at, 1000, 3);
  cap.Stop();
  // The collision test, the trails and the whiteout are built: the nuke
  // 5000 away whitens the screen to about half.
  EXPECT_EQ(cap.Err().find("not built yet, shots"), std::string::npos) << cap.Err();
  EXPECT_EQ(cap.Err().find("whiteout"), std::string::npos) << cap.Err();
  EXPECT_EQ(ScreenFlash.active, 1);
  EXPECT_GT(ScreenFlash.peak, 0.3f);
  EXPECT_LT(ScreenFlash.peak, 0.7f);
  EffectsReset();
  EXPECT_EQ(PlayerState.Energy, 0);  // nothing claimed a hit
}

}  // namespace
