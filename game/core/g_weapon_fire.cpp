// The player's fire groups and the shots of remote players.

#include "fe_public.h"
#include "g_items.h"
#include "g_registry.h"
#include "g_weapon_local.h"
#include "game_start_public.h"
#include "svc_public.h"

namespace {

// Turns the state of the player's two fire buttons into shots, and builds the shots of remote
// players. FireGroup remembers each button's last state here (0 for the secondary group, 1 for the
// primary) and hands over to the routine of the selected item. The shot routines check their time
// gate or ammunition first, create the projectile, and only then book the time, ammunition,
// statistic and network record, so a shot that could not be created uses up no ammunition and
// starts no wait. FirePlayerWeapon stands apart: it works from its arguments and fixed values,
// without those gates and bookings.
int g_was_pressed[2];

int ammo(int kind) { return PlayerState.Ammo[kind]; }

// The live laser beam's removal: the player may fire the next one.
int laser_gone(RegistryEntry *, int index) {
  PlayerState.LaserBeam = nullptr;
  PlayerState.LaserBeamId = 0;
  // Undoes the 40000 that fire_laser set, so the longer range holds only while a beam is
  // registered.
  PlayerState.PlayerRange = 25000.0f;
  UnregisterObjectAt(index);
  return 0;
}

// The laser needs no ammunition in either kind of game; the one second between beams is its only
// limit.
void fire_laser(RX_OBI *vehicle) {
  if (GameClock - WeaponLastShot.Laser < 1.0f) return;
  RX_OBI *beam = CreateProjectile("VEA_LASER", PlayerState.Position, PlayerState.Orientation,
                                  vehicle, PlayerState.BeamOffset, PlayerState.PrimaryDamage,
                                  0.6667f, 40000.0f, 15.0f, 2, 0);
  if (!beam) return;
  PlayerState.PlayerRange = 40000.0f;
  // The beam is kept together with an id, and laser_gone clears both when the beam goes.
  GameKeepInstance(&PlayerState.LaserBeam, &PlayerState.LaserBeamId, beam);
  WeaponCountStat(WEAPON_STATS_LASER);
  RegisterObject(beam, "VEA_LAS_DEATH", laser_gone);
  WeaponLastShot.Laser = GameClock;
  if (NetGameActive) WeaponHooks.NetSend(WEAPON_NET_LASER, nullptr);
}

void fire_gun(RX_OBI *vehicle) {
  // Exactly 0.2 seconds is still too early here, while the laser's test lets exactly 1.0 second
  // through.
  if (!(GameClock - WeaponLastShot.Gun > 0.2f)) return;
  if (NetGameActive && ammo(PLAYER_AMMO_BULLETS) < 1) return;
  RX_OBI *shot = FireBullet(PlayerState.Position, PlayerState.Orientation, vehicle, 27000.0f,
                            PlayerState.PrimaryRange, PlayerState.PrimaryDamage, "MGUN02", 1000);
  if (!shot) return;
  if (NetGameActive) {
    // The locked target is fetched once, so the local bullet and the record sent to the others
    // name the same one.
    RX_OBI *target = WeaponHooks.LockedTarget();
    SetProjectileParams(shot, -1.0f, -1.0f, 0.45f, 0.45f, target);
    WeaponHooks.NetSend(WEAPON_NET_BULLET, target);
    PlayerState.Ammo[PLAYER_AMMO_BULLETS]--;
  } else {
    WeaponCountStat(WEAPON_STATS_GUN);
  }
  WeaponLastShot.Gun = GameClock;
}

// Unlike bullets and missiles, buoys are counted outside network games too.
void drop_buoy() {
  if (ammo(PLAYER_AMMO_BUOYS) < 1) return;
  PlayerState.Ammo[PLAYER_AMMO_BUOYS]--;
  WeaponHooks.SoundOn("BUOY", PlayerState.Vehicle, 8);
  // Dropping the last buoy also takes the item away: with a count of 1, the count goes to 0, the
  // ITEM_BUOY bit is cleared and the selection is cycled.
  if (PlayerState.Ammo[PLAYER_AMMO_BUOYS] == 0) {
    PlayerState.OwnedItems &= ~ITEM_BUOY;
    CycleItem(1);
  }
  // No check for a network game is needed, because the default hook returns 0 without writing a
  // record when none is active.
  WeaponHooks.NetSend(WEAPON_NET_BUOY, nullptr);
}

void fire_primary(int pressed) {
  RX_OBI *vehicle = PlayerVehicle();
  const int item = PlayerState.SelectedItems & ITEM_PRIMARY_MASK;
  // Boost is handled before the test for a release, because SetBoost has to be told of the release
  // as well as of the press.
  if (item & ITEM_BOOST) {
    WeaponHooks.SetBoost(&PlayerState, pressed);
  } else if (!pressed) {
    return;
  } else if (item & ITEM_BUOY) {
    drop_buoy();
  } else if (item & ITEM_LASER) {
    fire_laser(vehicle);
  } else if (item & ITEM_GUN) {
    fire_gun(vehicle);
  }
}

// There is no time gate here: FireGroup calls this only on a new press, so holding the button
// gives one missile.
void fire_missile(RX_OBI *vehicle) {
  if (NetGameActive && ammo(PLAYER_AMMO_MISSILES) <= 0) return;
  RX_OBI *target = WeaponHooks.LockedTarget();
  RX_OBI *m = FireMissile(PlayerState.Position, PlayerState.Orientation, vehicle, target,
                          PlayerState.SecondarySpeed, PlayerState.SecondaryRange,
                          PlayerState.SecondaryDamage, 0.7f, 0.7f);
  if (m) {
    WeaponLastShot.Missile = GameClock;
    if (NetGameActive) {
      SetProjectileParams(m, 2.9f, -1.0f, -1.0f, -1.0f, nullptr);
      PlayerState.Ammo[PLAYER_AMMO_MISSILES]--;
      WeaponHooks.NetSend(WEAPON_NET_MISSILE, target);
    } else {
      WeaponCountStat(WEAPON_STATS_MISSILE);
    }
  }
  ForceEffectStart(1);
}

void fire_nuke(RX_OBI *vehicle) {
  if (GameClock - WeaponLastShot.Nuke < 1.6f) return;
  if (NetGameActive && ammo(PLAYER_AMMO_NUKES) < 1) return;
  RX_OBI *n = FireNukeMissile(PlayerState.Position, PlayerState.Orientation, vehicle, nullptr,
                              PlayerState.SecondarySpeed, PlayerState.SecondaryRange,
                              PlayerState.SecondaryDamage, 0.3f, 0.3f);
  if (!n) return;
  if (NetGameActive) {
    SetProjectileParams(n, 2.9f, -1.0f, -1.0f, -1.0f, nullptr);
    PlayerState.Ammo[PLAYER_AMMO_NUKES]--;
    WeaponHooks.NetSend(WEAPON_NET_NUKE, WeaponHooks.LockedTarget());
  } else {
    WeaponCountStat(WEAPON_STATS_NUKE);
  }
  WeaponLastShot.Nuke = GameClock;
}

// Network and single games have separate rules. In a network game a shot costs 5 units and needs
// 0.8 seconds since the last: 12 units give two shots (12, 7, 2) and the third is refused.
// Otherwise it costs nothing and needs 0.5 seconds.
void fire_plasma(RX_OBI *vehicle) {
  static const float kOffset[3] = {-150.0f, -150.0f, 0.0f};
  const float since = GameClock - WeaponLastShot.Plasma;
  RX_OBI *p = nullptr;
  if (NetGameActive) {
    if (ammo(PLAYER_AMMO_PLASMA) < 5 || since < 0.8f) return;
    static const float kScale[3] = {2.0f, 2.0f, 10.0f};
    p = FirePlasma(vehicle, nullptr, nullptr, kOffset, kScale, PlayerState.SecondarySpeed,
                   PlayerState.SecondaryDamage, 1.0f, 2.5f, 0.15f, nullptr, 0);
    if (!p) return;
    PlayerState.Ammo[PLAYER_AMMO_PLASMA] -= 5;
    if (PlayerState.Ammo[PLAYER_AMMO_PLASMA] < 0) PlayerState.Ammo[PLAYER_AMMO_PLASMA] = 0;
    WeaponHooks.NetSend(WEAPON_NET_PLASMA, nullptr);
  } else {
    if (since < 0.5f) return;
    static const float kScale[3] = {1.0f, 1.0f, 10.0f};
    p = FirePlasma(vehicle, nullptr, nullptr, kOffset, kScale, PlayerState.SecondarySpeed,
                   PlayerState.SecondaryDamage, 0.0f, 0.0f, 0.3f, nullptr, 0);
    if (!p) return;
  }
  WeaponLastShot.Plasma = GameClock;
}

}  // namespace

int FireGroup(int group, int pressed) {
  const int g = group ? 1 : 0;
  // Must be worked out before the next line overwrites the old state. Calls with 1, 1, 0, 1 give a
  // press of 1, 0, 0, 1.
  const int press = pressed && !g_was_pressed[g];
  g_was_pressed[g] = pressed ? 1 : 0;
  // A press of either button enables the weapons, which gate every
  // shooter's shots.
  if (pressed) PlayerState.WeaponsEnabled = 1;
  // The primary group gets the raw state, so a held button goes on firing at the pace of each
  // weapon's time gate.
  if (g == 1) {
    fire_primary(pressed);
    return 0;
  }
  // The secondary group acts on a new press only; holds and releases end here, after their state
  // was stored.
  if (!press) return 0;
  RX_OBI *vehicle = PlayerVehicle();
  const int item = PlayerState.SelectedItems & ITEM_SECONDARY_MASK;
  if (item & ITEM_MISSILE) fire_missile(vehicle);
  else if (item & ITEM_NUKE) fire_nuke(vehicle);
  else if (item & ITEM_PLASMA) fire_plasma(vehicle);
  return 0;
}

// Speed, range and damage are constants here, since PlayerState describes the local player only.
// The bits are tested in order and the first match wins; an item with none of them gives null.
// Plasma takes its place from the shooter, not from the position and orientation passed in.
RX_OBI *FirePlayerWeapon(RX_OBI *shooter, RX_OBI *target, int item, const float *position,
                         const float *orientation) {
  RX_OBI *shot = nullptr;
  if (item & ITEM_GUN) {
    shot = FireBullet(position, orientation, shooter, 27000.0f, 20000.0f, 200, "MGUN02", 1000);
    SetProjectileParams(shot, -1.0f, -1.0f, 0.45f, 0.45f, target);
  } else if (item & ITEM_LASER) {
    static const float kOffset[3] = {50.0f, -50.0f, 0.0f};
    shot = CreateProjectile("VEA_LASER", position, orientation, shooter, kOffset, 12000, 0.6667f,
                            40000.0f, 15.0f, 2, 0);
  } else if (item & ITEM_MISSILE) {
    shot = FireMissile(position, orientation, shooter, target, 5000.0f, 40000.0f, 400, 1.2f, 1.2f);
    SetProjectileParams(shot, 2.9f, -1.0f, -1.0f, -1.0f, target);
  } else if (item & ITEM_NUKE) {
    shot = FireNukeMissile(position, orientation, shooter, target, 7000.0f, 18000.0f, 3000, 0.3f,
                           0.3f);
    SetProjectileParams(shot, 2.9f, -1.0f, -1.0f, -1.0f, target);
  } else if (item & ITEM_PLASMA) {
    static const float kOffset[3] = {-150.0f, -150.0f, 0.0f};
    static const float kScale[3] = {1.5f, 1.5f, 10.0f};
    shot = FirePlasma(shooter, nullptr, nullptr, kOffset, kScale, 15000.0f, 2000, 1.0f, 2.5f, 0.15f,
                      nullptr, 0);
  }
  return shot;
}

// After this a button that is still held counts as a new press at the next FireGroup call.
void WeaponsResetPresses() { g_was_pressed[0] = g_was_pressed[1] = 0; }
