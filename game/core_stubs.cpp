// The game-core services that the start-up, the frame and the level switch
// call and that are built with their own modules: the player vehicle's
// movement, the world-object registry, collision events, scene operations
// and the Glide screen. Here each does what those
// calls need and no more; what cannot happen says so.

#include <cstdio>

#include "game_public.h"
#include "game_start_public.h"
#include "lvl_public.h"
#include "rx_db_public.h"

int InitVehicleA() {
  GAME_trace("InitVehicleA");
  GAME_not_built("player vehicle: not built yet, there is no vehicle, only its state");
  PlayerState = PlayerStateRecord{};
  PlayerState.Active = 1;
  PlayerState.SpeedCap = -1.0f;
  PlayerState.WeaponsEnabled = 1;
  PlayerState.MaxEnergy = 2500;
  PlayerState.Energy = 2500;
  PlayerState.PlayerRange = 25000.0f;
  PlayerState.Zone = 1;
  PlayerState.ThrustScale = 1.0f;
  PlayerState.ViewFactor = 1.0f;
  PlayerState.Damping[0] = 0.87f;
  PlayerState.Damping[1] = 0.951f;
  PlayerState.Damping[2] = 0.94f;
  PlayerState.TurnBackHeading = PLAYER_NO_TURN_BACK;
  return 0;
}

int DamagePlayer(PlayerStateRecord *, int, RX_OBI *) {
  GAME_not_built("player damage: not built yet, the vehicle takes no damage");
  return 0;
}
int DamagePlayerQuiet(PlayerStateRecord *, int, RX_OBI *) {
  GAME_not_built("player damage: not built yet, the vehicle takes no damage");
  return 0;
}

int UpdateCameraShake() {
  GAME_not_built("camera shake: not built yet, the view never shakes");
  return 0;
}
int UpdateEnergy() {
  GAME_not_built("player energy: not built yet, it never recharges");
  return 0;
}
// Of the movement step only its last part runs: the field of view follows
// the zoom.
int MovePlayer() {
  GAME_not_built("vehicle movement: not built yet, the vehicle stays where it is");
  UpdateFieldOfView(0);
  return 0;
}

// A trail leaves the world as every object does.
int TrailDelete(RX_OBI *obi) {
  GAME_trace("TrailDelete");
  return RemoveObject(obi);
}

