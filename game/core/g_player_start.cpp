// The start of a single-player and a network game on a level: the
// vehicle's state for the level, its items, the statistics and the mission
// clock.

#include <cstring>

#include "fe_public.h"
#include "fe_switch_public.h"
#include "g_items.h"
#include "g_player.h"
#include "g_player_local.h"
#include "game_start_public.h"
#include "g_weapon.h"
#include "net_public.h"
#include "netplay_public.h"
#include "svc_public.h"

namespace {

// The items a single-player game starts with, by level index; a level
// above 4 owns nothing.
int items_of_level(int level) {
  if (level < 0 || level > 4) return 0;
  int items = ITEM_GUN | ITEM_MISSILE;
  if (level >= 2) items |= ITEM_LASER;
  if (level >= 3) items |= ITEM_PLASMA;
  if (level == 4) items |= ITEM_BOOST;
  return items;
}

void reset_handling() {
  PlayerStateRecord &s = PlayerState;
  ResetDamping();
  s.BoostOffset = 0.0f;
  s.ThrustScale = 1.0f;
  s.ViewFactor = 1.0f;
  s.LaserBeam = nullptr;
  s.LaserBeamId = 0;
}

// At rest where the level put it.
void reset_motion() {
  PlayerStateRecord &s = PlayerState;
  s.MaxEnergy = s.MaxEnergy > 0 ? s.MaxEnergy : PLAYER_ENERGY;
  s.Energy = s.MaxEnergy;
  s.PlayerRange = 25000.0f;
  s.SpeedCap = -1.0f;
  for (int k = 0; k < 3; k++) {
    s.Velocity[k] = s.AngularRates[k] = s.ExternalVelocity[k] = 0.0f;
    s.PreviousPose[k] = s.Position[k];
    s.PreviousPose[3 + k] = s.Orientation[k];
  }
}

}  // namespace

int ResetDamping() {
  PlayerState.Damping[0] = 0.87f;
  PlayerState.Damping[1] = 0.951f;
  PlayerState.Damping[2] = 0.94f;
  return 0;
}

int StartGame(int level, int flags) {
  GAME_trace("StartGame");
  StopLevelVoices();
  if (flags & START_KEEP) {
    CdReplayFlag = 0;
    StopCd();
  } else {
    CdReplayFlag = 1;
  }
  reset_handling();
  WeaponsGameStart();
  int switched = SwitchLevel(level, 0);
  // A new game counts from nothing: the level's statistics row and the
  // score go together, so the hall of fame and the results see only what
  // this game earned. A restart that keeps the row (the camera tour, the
  // editor's replays) keeps the score with it; a run puts its total back
  // after this (its play screen).
  if (!(flags & START_KEEP)) {
    if (level >= 0 && level < GAME_LEVELS)
      for (LevelStatWord &w : LevelStats[level]) w.i = 0;
    RunningScore = 0;
  }
  SetBoost(nullptr, 0);
  LevelStartFlags = flags;
  PlayerStateRecord &s = PlayerState;
  s.OwnedItems = items_of_level(level);
  ActivateItem(ITEM_GUN);
  ActivateItem(ITEM_MISSILE);
  s.ShakeState = 0;
  s.WeaponsEnabled = 0;  // the first press of a fire button enables them
  // The game takes the vehicle back from the camera tour, which left it
  // inactive: the controls move it again once the countdown is over.
  s.Active = 1;
  reset_motion();
  QuitRequest(1, 0);
  MissionClockStart();
  // Only a restart that keeps the level's statistics (the VCR's) starts the
  // first second's level hold again; a new game keeps the time it had.
  if (flags & START_KEEP) LevelStartTime = GameClock;
  PlayerHooks.PenaltyNotice(0);
  PlayerDeadFlag = 0;
  PlacePlayer();
  return switched;
}

int StartNetGame(int level, int flags) {
  GAME_trace("StartNetGame");
  CdReplayFlag = 0;
  StopLevelVoices();
  reset_handling();
  WeaponsGameStart();
  // The network half: the session answered while the level loads, the
  // players' models, the lock watcher, the game clock and the sync.
  int switched = NetGameBegin(level);
  SetBoost(nullptr, 0);
  LevelStartFlags = flags;
  PlayerStateRecord &s = PlayerState;
  s.SelectedItems = 0;
  s.OwnedItems = ITEM_GUN;
  ActivateItem(ITEM_GUN);
  static const int kAmmo[PLAYER_AMMO_KINDS] = {50, 0, 0, 0, 0};
  static const int kLimits[PLAYER_AMMO_KINDS] = {200, 60, 250, 15, 1};
  std::memcpy(s.Ammo, kAmmo, sizeof kAmmo);
  std::memcpy(s.AmmoLimit, kLimits, sizeof kLimits);
  s.WeaponsEnabled = 1;
  reset_motion();
  QuitRequest(1, 0);
  MissionClockStart();
  LevelStartTime = GameClock + 1000.0f;
  PlayerDeadFlag = 0;
  PlacePlayer();
  // The others learn of this player once its vehicle stands ready.
  NetGameJoin();
  return switched;
}
