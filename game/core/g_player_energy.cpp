// The vehicle's energy: hits, death and recovery. A single-player death
// runs the death sequence of the camera shake and leaves the player dead
// for 3 s; in a network game the vehicle is dead for one tick and comes
// back with full energy.

#include <algorithm>
#include <cstdio>

#include "fe_fx_screen.h"
#include "fe_public.h"
#include "g_items.h"
#include "g_player.h"
#include "g_player_local.h"
#include "g_registry.h"
#include "g_trigger.h"
#include "game_frame_count.h"
#include "game_start_public.h"
#include "plat_public.h"
#include "rx_db_public.h"
#include "svc_public.h"

namespace {

constexpr float PLAYER_FULL_FORCE_DAMAGE = 1500.0f;
constexpr float PLAYER_DEAD_SECONDS = 3.0f;
constexpr int PLAYER_PLASMA_REMOVALS = 1000;  // far more than can live at once

void count_stat(int word) {
  if (CurrentLevel >= 0 && CurrentLevel < GAME_LEVELS) LevelStats[CurrentLevel][word].i++;
}

// Every plasma emitter of the player goes with the death, and the beam.
void remove_player_shots(PlayerStateRecord *r) {
  RX_OBI *obi = nullptr;
  for (int n = 0; n < PLAYER_PLASMA_REMOVALS; n++) {
    if (RX_obi_inq_by_name("FIRE_PLASMA", &obi) != 0 || !obi) break;
    if (RemoveObject(obi) != 0) break;  // it would be found again
  }
  RX_OBI *beam = GameInstanceLive(r->LaserBeam, r->LaserBeamId);
  if (beam) RemoveObject(beam);
  r->LaserBeam = nullptr;
  r->LaserBeamId = 0;
}

void net_death(PlayerStateRecord *r, RX_OBI *shooter) {
  PlayerHooks.ReportKill(shooter);
  r->SelectedItems = 0;
  r->OwnedItems = ITEM_GUN;
  ActivateItem(ITEM_GUN);
  r->Ammo[PLAYER_AMMO_BULLETS] = 50;
  r->Ammo[PLAYER_AMMO_BUOYS] = r->Ammo[PLAYER_AMMO_PLASMA] = 0;
  r->Ammo[PLAYER_AMMO_NUKES] = r->Ammo[PLAYER_AMMO_MISSILES] = 0;
  RX_OBI *v = GameInstanceLive(r->Vehicle, r->VehicleId);
  if (v) PlayerHooks.ExplodeObject(v, 7, 10, 0, 0);
  PlayerHooks.SendEnergy(100);
}

// The shared steps; loud adds the hit count, the force and the jolt.
int damage_player(PlayerStateRecord *r, int damage, RX_OBI *shooter, int loud) {
  if (!r) return 0;
  if (loud && shooter) count_stat(GAME_STATS_HITS_TAKEN);
  if (!r->Active || (PlayerDeadFlag && !NetGameActive)) return 0;
  int killed = 0;
  r->Energy -= damage;
  // The play log notes what an enemy's shot or touch took (the player's own
  // blasts do not count).
  if (damage > 0 && shooter && shooter != GameInstanceLive(r->Vehicle, r->VehicleId) &&
      PLAT_play_log_on()) {
    char name[RX_NAME_SIZE] = "";
    RX_obi_inq_name(shooter, name);
    PLAT_play_log("hit", name, std::max(r->Energy, 0));
  }
  if (r->Energy > 0) {
    if (NetGameActive && r->MaxEnergy > 0) PlayerHooks.SendEnergy(r->Energy * 100 / r->MaxEnergy);
  } else {
    killed = 1;
    r->Energy = 0;
    r->Active = 0;
    count_stat(GAME_STATS_DEATHS);
    if (NetGameActive) net_death(r, shooter);
    remove_player_shots(r);
  }
  if (!loud) return killed;
  float strength = std::min(float(damage) / PLAYER_FULL_FORCE_DAMAGE, 1.0f);
  ForceEffectStart(5);
  ForceEffectStart(6);
  ForceEffectGain(5, strength);
  ForceEffectGain(6, strength);
  ShakeCamera(r, 0.4f, 0.01f, 0.03f);
  return killed;
}

// A test hook: with KROVANE_DEATH_EVERY=N the vehicle of a single-player
// game is destroyed after every N ticks of play it has lived through, as
// if a shot had taken all its energy, so that a test sees the player come
// back in every level, also in those whose enemies leave the start alone.
long death_every = -2;  // -2: not read yet, -1: never

void test_death_tick(PlayerStateRecord *r) {
  static long lived;
  if (death_every == -2) {
    death_every = -1;
    const char *v = PLAT_env_get("KROVANE_DEATH_EVERY");
    if (v && *v && (!GAME_parse_frame_count(v, &death_every) || death_every <= 0)) {
      std::fprintf(stderr, "Krovane: KROVANE_DEATH_EVERY=%s is not a frame count; ignored\n", v);
      death_every = -1;
    }
  }
  if (death_every < 0 || NetGameActive || MenuSceneShown) return;
  if (!r->Active || PlayerDeadFlag || r->Energy <= 0) {
    lived = 0;
    return;
  }
  if (++lived >= death_every) {
    lived = 0;
    damage_player(r, r->Energy, nullptr, 0);
  }
}

int clear_dead_flag(TriggerRecord *, int) {
  PlayerDeadFlag = 0;
  return 0;  // once
}

}  // namespace

int DamagePlayer(PlayerStateRecord *record, int damage, RX_OBI *shooter) {
  return damage_player(record, damage, shooter, 1);
}

int DamagePlayerQuiet(PlayerStateRecord *record, int damage, RX_OBI *shooter) {
  return damage_player(record, damage, shooter, 0);
}

int UpdateEnergy() {
  PlayerStateRecord *r = &PlayerState;
  if (r->ShakeState == 5) return 0;  // the death sequence runs
  test_death_tick(r);
  if (r == &PlayerState) LogRespawnWatch();
  if (r->Energy > 0) {
    if (!NetGameActive && !PauseFlag)
      r->Energy = std::min(r->Energy + int(2.0f * OptionDifficulty), r->MaxEnergy);
    return 0;
  }
  if (NetGameActive) {
    r->Active = 1;
    r->Energy = r->MaxEnergy;
  } else {
    r->FallSpeed = -1.0f;
    r->DeathTime = GameClock;
    PlaySoundOn("ELEC00", PlayerVehicle(), 8);
    r->Active = 0;
    ShakeCameraDeath(r, 1.0f);
    PlayerDeadFlag = 1;
    TriggerRecord t{};
    t.Type = 2;
    t.End = 1e30f;
    t.Last = GameClock;
    t.Period = PLAYER_DEAD_SECONDS;
    t.Callback = clear_dead_flag;
    if (!AddTrigger(&t)) PlayerDeadFlag = 0;  // nothing would ever clear it
  }
  static const float red[4] = {1.0f, 0.0f, 0.0f, 0.0f};
  ScreenFlashStart(red, 0.7f, 0.1f, 0.2f, 1.0f);
  return 1;
}
