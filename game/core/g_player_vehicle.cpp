// The player's vehicle: its instance, its state at creation, its placement
// and the services of other modules it calls through PlayerHooks.

#include <cstdio>

#include "fe_hud_public.h"
#include "fe_public.h"
#include "g_pickup.h"
#include "g_player.h"
#include "g_player_local.h"
#include "game_start_public.h"
#include "g_collide.h"
#include "g_segment.h"
#include "g_weapon.h"
#include "net_public.h"
#include "netplay_public.h"
#include "g_items.h"
#include "rx_db_public.h"
#include "svc_public.h"


int PlayerDeadFlag;
int BoostState;
RX_OBI *BoostGauge;
uint32_t BoostGaugeId;
int NoTunnelling;
float LevelStartTime;
int LevelStartFlags;
float LookAngle;
int ViewIndex;

namespace {

// The network's energy record, sent whenever a hit leaves the vehicle alive.
int send_energy(int percent) {
  NetSendEnergy(percent);
  return 0;
}
// The network's kill record, the dropped ammunition and the respawn.
int report_kill(RX_OBI *killer) { return NetSendKill(killer); }
int start_lock_watch() {
  NetStartLockWatch();
  return 0;
}
// The vehicle explodes as every object does.
int explode_as_objects_do(RX_OBI *obi, int p1, int p2, int flag, int p3) {
  return CollideHooks.Explode(obi, p1, p2, flag, p3);
}

const PlayerServiceHooks kPlayerModuleHooks = {CollisionTest,  FireGroup,        send_energy,
                                               report_kill,    start_lock_watch, HudTimeBonus,
                                               explode_as_objects_do};

}  // namespace

PlayerServiceHooks PlayerHooks = kPlayerModuleHooks;

void PlayerHooksReset() { PlayerHooks = kPlayerModuleHooks; }

RX_OBI *PlayerVehicle() { return GameInstanceLive(PlayerState.Vehicle, PlayerState.VehicleId); }

LevelRecord *PlayerLevel() {
  return CurrentLevel >= 0 && CurrentLevel < GAME_LEVELS ? &LevelTable[CurrentLevel] : nullptr;
}

int PlacePlayer() {
  RX_OBI *v = PlayerVehicle();
  if (!v) return -1;
  const float *p = PlayerState.Position, *o = PlayerState.Orientation;
  RX_obi_set_position(v, p[0], p[1], p[2]);
  RX_obi_set_rotation(v, o[0], o[1], o[2]);
  return 0;
}

int SetPlayerTransform(float x, float y, float z, float pitch, float yaw, float roll) {
  PlayerState.Position[0] = x;
  PlayerState.Position[1] = y;
  PlayerState.Position[2] = z;
  PlayerState.Orientation[0] = pitch;
  PlayerState.Orientation[1] = yaw;
  PlayerState.Orientation[2] = roll;
  return PlacePlayer();
}

// The vehicle is made once at the game's init; its definition comes from
// the shared models. Without it the state is still set up, so that the
// game runs with an invisible vehicle, and the failure is said.
int InitVehicleA() {
  GAME_trace("InitVehicleA");
  if (DebugPrints) std::printf("InitVehicleA\n");
  RX_OBD *def = nullptr;
  RX_OBI *obi = nullptr;
  if (RX_obd_inq_by_name("VEHICLEA", &def) != 0 || !def || RX_obi_instance(def, &obi) != 0) {
    std::fprintf(stderr, "Krovane: the vehicle VEHICLEA could not be made\n");
    obi = nullptr;
  } else {
    RX_obi_set_name(obi, "VEHICLEA");
    RX_obi_set_draw_state(obi, 1);
    if (MainScene) RX_scn_add_object(MainScene, obi);
    RX_obi_set_user_tag(obi, PLAYER_TAG);
  }
  PlayerState = PlayerStateRecord{};
  GameKeepInstance(&PlayerState.Vehicle, &PlayerState.VehicleId, obi);
  PlayerStateRecord &s = PlayerState;
  s.ShakeState = 0;
  s.MaxEnergy = NetGameActive ? PLAYER_NET_ENERGY : int(float(PLAYER_ENERGY) * OptionDifficulty);
  s.Energy = s.MaxEnergy;
  s.PlayerRange = 25000.0f;
  s.Active = 1;
  s.TurnBackHeading = PLAYER_NO_TURN_BACK;
  s.WeaponsEnabled = 1;
  s.FiredThisFrame = 0;
  s.SpeedCap = -1.0f;
  s.BeamOffset[0] = 50.0f;
  s.BeamOffset[1] = -50.0f;
  s.BoostOffset = 0.0f;
  s.ThrustScale = 1.0f;
  s.ViewFactor = 1.0f;
  SetBoost(nullptr, 0);
  ResetDamping();
  s.Zone = s.PreviousZone = MenuSceneShown ? 8 : 1;
  s.OwnedItems = ITEM_GUN | ITEM_MISSILE;
  ActivateItem(ITEM_GUN);
  ActivateItem(ITEM_MISSILE);
  OscillatorInit(&s.Wobble[0], 0.006f, 0.06f, 0.1f, 0);
  OscillatorInit(&s.Wobble[1], 0.006f, 0.06f, 0.1f, 0);
  return obi ? 0 : -1;
}

void PlayerTestReset() {
  PlayerState = PlayerStateRecord{};
  PlayerDeadFlag = 0;
  BoostState = 0;
  BoostGauge = nullptr;
  BoostGaugeId = 0;
  NoTunnelling = 0;
  LevelStartTime = 0.0f;
  LevelStartFlags = 0;
  CdReplayFlag = 1;
  LookAngle = 0.0f;
  ViewIndex = 0;
  PlayerHooksReset();
  PlayerControlTestReset();
  PlayerContactTestReset();
}
