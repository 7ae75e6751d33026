// The other players' vehicles: their models, kept with the instance id
// beside the handle (a recycled instance must not pass for a player), the
// radar and lock-on announcements, smoke and fires by the energy they
// report, the in-play score list, and the LOCKED warning with the buoy
// states.

#include <cmath>
#include <cstdio>
#include <cstring>

#include "fe_2d.h"
#include "fe_fx_public.h"
#include "fe_message_window.h"
#include "fe_public.h"
#include "fe_radar.h"
#include "g_file.h"
#include "g_registry.h"
#include "g_scene.h"
#include "g_weapon.h"
#include "game_public.h"
#include "game_start_public.h"
#include "lvl_public.h"
#include "netplay_local.h"
#include "rx_db_public.h"
#include "rx_math_public.h"
#include "rx_smo_public.h"
#include "svc_public.h"

namespace {

// The effects module's smoke, fire and explosions as the remote vehicles
// use them. A damaged player's smoke emits until his energy rises again.
RX_OBI *net_attach_smoke(RX_OBI *model, float life) {
  RX_OBI *smoke = AttachSmoke(model, life, nullptr);
  if (smoke) RXU_smk_set_duration(smoke, 0.0f);
  return smoke;
}
void net_smoke_look(RX_OBI *smoke, float scale, float density) {
  RXU_smk_set_scale(smoke, scale, scale, scale);
  RXU_smk_set_density(smoke, density);
}
RX_OBI *net_spawn_fire(const float position[3], float size) {
  return SpawnFire(position, size, -1);  // burns until the energy rises
}
// The fire is half as wide again along its first axis as along the other two: a size of 100 gives
// scales of 150, 100 and 100.
void net_fire_size(RX_OBI *fire, float size) { RX_obi_set_scale(fire, 1.5f * size, size, size); }
void net_explode(RX_OBI *model) { ExplodeObject(model, 7, 10, 0, 0); }  // the model stays
RX_OBI *net_fire_weapon(RX_OBI *shooter, RX_OBI *target, uint32_t weapon, const float pos[3],
                        const float ori[3]) {
  return FirePlayerWeapon(shooter, target, int(weapon), pos, ori);
}

// The entries fill the members of NetEffectHooks by position, so their order here must follow the
// struct's.
const NetEffectHooks kNetEffects = {net_attach_smoke, net_smoke_look, net_spawn_fire,
                                    net_fire_size,    net_explode,    net_fire_weapon};

}  // namespace

// A changeable copy of the table: a hook may be replaced or set to null, and
// NetPlayerDamageEffects tests each one before calling it. NetEffectsReset puts the effects
// module's functions back.
NetEffectHooks NetEffects = kNetEffects;
void NetEffectsReset() { NetEffects = kNetEffects; }
// Far enough in the past that a clock starting at 0 does not count as a fresh lock.
float NetLastLockTime = -30.0f;

namespace {

// Belongs with NetPlayer[].model: a handle counts only while its id here still matches. Set both
// through NetSetSlotModel, or NetSlotModel will take the new model for a recycled one and drop it.
uint32_t model_id[NET_MAX_PLAYER];

// The watcher object's callback data. The times are GameClock values; voice is -1 while no LOCKED
// sound is held, and timer holds when each slot's buoy began to hide him.
struct LockWatch {
  double Header;  // GAME_STATE_MARK
  float last_lock;
  int voice;
  float timer[NET_MAX_PLAYER];
};

LockWatch *watch;
RX_OBI *watch_obi;
uint32_t watch_obi_id;

int slot_of(RX_OBI *model) {
  for (int i = 0; i < NET_MAX_PLAYER; i++)
    if (NetPlayer[i].active && model && NetSlotModel(i) == model) return i;
  return -1;
}

// Rows are numbered through all the teams, in team order, and members who are not active are
// listed too.
void queue_score_list() {
  int n = 0;
  for (int t = 0; t < NET_MAX_PLAYER; t++) {
    const NetTeamRec &team = NetTeam[t];
    // The count is held to the size of the member table, so a bad value cannot run the loop past
    // its end.
    int count = team.count < 0 ? 0 : (team.count > NET_MAX_PLAYER ? NET_MAX_PLAYER : team.count);
    for (int m = 0; m < count; m++) {
      int slot = team.members[m];
      if (slot >= NET_MAX_PLAYER) continue;
      char line[32];
      std::snprintf(line, sizeof line, "%d %s", n + 1, NetPlayer[slot].name);
      // Rows go down the screen by 0.06: the third row (n = 2) stands at 0.925 - 0.12 = 0.805.
      float y = 0.925f - 0.06f * float(n);
      QueueDisplay2DString(0.036f, 0.046f, line, -0.978f, y, team.colour);
      std::snprintf(line, sizeof line, "%d", team.score);
      QueueDisplay2DString(0.036f, 0.046f, line, -0.678f, y, team.colour);
      n++;
    }
  }
}

// Clears the handle and its id even when the effect has already ended by itself; the id check
// keeps a recycled instance from being removed in its place.
void remove_effect(RX_OBI **slot, uint32_t *id) {
  RX_OBI *obi = GameInstanceLive(*slot, *id);
  if (obi) RemoveObject(obi);
  *slot = nullptr;
  *id = 0;
}

}  // namespace

RX_OBI *NetSlotModel(int slot) {
  if (slot < 0 || slot >= NET_MAX_PLAYER) return nullptr;
  RX_OBI *m = GameInstanceLive(static_cast<RX_OBI *>(NetPlayer[slot].model), model_id[slot]);
  if (!m) NetPlayer[slot].model = nullptr;  // gone: a recycled handle is not his
  return m;
}

void NetSetSlotModel(int slot, RX_OBI *model) {
  if (slot < 0 || slot >= NET_MAX_PLAYER) return;
  NetPlayer[slot].model = model;
  model_id[slot] = GameInstanceId(model);
}

// Takes the team, not the slot: team 3 is built from the definition NET_PLAYER03. Null on failure
// leaves nothing in the scene, and NetPlaceModels tries again on its next call.
RX_OBI *NetPlayerModel(int team) {
  if (team < 0 || team >= NET_MAX_PLAYER) return nullptr;
  char name[16];
  std::snprintf(name, sizeof name, "NET_PLAYER0%d", team);
  RX_OBD *def = nullptr;
  if (RX_obd_inq_by_name(name, &def) != 0 || !def) return nullptr;
  RX_OBI *obi = nullptr;
  if (RX_obi_instance(def, &obi) != 0 || !obi) return nullptr;
  ActorRecord *r = NewActorRecord();
  if (!r) {
    // The instance is not in the scene yet, so freeing it is enough.
    RX_obi_free(obi);
    return nullptr;
  }
  // Close to the top of a 32-bit int, so that hits counted here practically never use it up; the
  // visible damage follows the energy passed to NetPlayerDamageEffects.
  r->MaxHitPoints = r->HitPoints = 2000000000;
  r->Damage = 30;
  RX_obi_set_name(obi, "NET_PLAYER");
  RX_scn_add_object(MainScene, obi);
  RX_obi_set_sort_class(obi, 99);
  RX_obi_set_scale(obi, 1.7f, 1.7f, 1.7f);
  // The box holds a low and a high value for each axis in turn. It is read after the scale is set,
  // so the extents include the 1.7; without a valid bound they are left as the new record has
  // them.
  float box[6] = {0, 0, 0, 0, 0, 0};
  int state = -1;
  if (RX_obi_inq_bound_world(obi, box, &state) == 0 && state == RX_BOUND_VALID)
    for (int a = 0; a < 3; a++) r->Behaviour.Remote.Extent[a] = box[2 * a + 1] - box[2 * a];
  RX_obi_set_callback_data(obi, ACTOR_RECORD_SIZE, r);
  RX_obi_set_user_data(obi, ACTOR_RECORD_SIZE, r);
  RX_obi_set_callback(obi, NetPlayerRadarCallback);
  RX_obi_set_draw_callback(obi, NetPlayerDrawCallback);
  LoopSoundOn("H0", obi, 5);
  return obi;
}

// Also keeps the record's Zone up to date, which NetPlayerDrawCallback relies on. A vehicle shows
// on the radar only in the player's own zone and while no buoy hides him.
int NetPlayerRadarCallback(RX_OBI *model, void *) {
  ActorRecord *r = ActorRecordOf(model);
  if (!r) return 0;
  float pos[3];
  RX_obi_inq_position(model, pos);
  r->Zone = ZoneAt(pos);
  if (r->Zone == PlayerState.Zone && NetGetRadarHide(slot_of(model)) == 0) RadarAddObject(model, 128);
  return 0;
}

int NetPlayerDrawCallback(RX_OBI *model, void *) {
  ActorRecord *r = ActorRecordOf(model);
  if (r && r->Zone == PlayerState.Zone) MarkTargetable(model);
  return 0;
}

// Brings the smoke and fires in line with energy e, and may be called again with the same value:
// live effects are adjusted, missing ones made and surplus ones removed.
void NetPlayerDamageEffects(RX_OBI *model, int e, const float position[3]) {
  ActorRecord *r = ActorRecordOf(model);
  if (!r || !position) return;
  if (e < 75) {
    // Smoke grows as energy falls: e = 30 gives v = 0.6, so scale 74 and density 0.84; e = 0 gives
    // 100 and 1.
    float v = 1.0f - float(e) / 75.0f;
    RX_OBI *smoke = GameInstanceLive(r->Smoke, r->SmokeId);
    if (!smoke) {
      if (NetEffects.attach_smoke) smoke = NetEffects.attach_smoke(model, 5.0f);
      GameKeepInstance(&r->Smoke, &r->SmokeId, smoke);
    }
    if (smoke && NetEffects.smoke_look) NetEffects.smoke_look(smoke, 35 + 65 * v, 0.6f + 0.4f * v);
  } else {
    remove_effect(&r->Smoke, &r->SmokeId);
  }
  int n = 0;
  float size = 0;
  if (e < 56) {
    // Cutting to a whole number delays the first fire: e = 43 gives 0.98, so none, e = 42 gives
    // one, and e = 0 gives four of size 170.
    float w = 1.0f - float(e) / 55.0f;
    n = int(4.5f * w);
    size = 80 + 90 * w;
  }
  // The record's Missiles slots hold the fires of a remote vehicle, filled from slot 0 upwards.
  for (int i = 0; i < 4; i++) {
    if (i >= n) {
      remove_effect(&r->Missiles[i], &r->MissileIds[i]);
      continue;
    }
    RX_OBI *fire = GameInstanceLive(r->Missiles[i], r->MissileIds[i]);
    if (fire) {
      if (NetEffects.fire_size) NetEffects.fire_size(fire, size);
    } else if (NetEffects.spawn_fire) {
      // The position only serves the start; NetPlayerFireOffsets moves the fire along with the
      // vehicle afterwards.
      GameKeepInstance(&r->Missiles[i], &r->MissileIds[i], NetEffects.spawn_fire(position, size));
    }
  }
}

void NetPlayerFireOffsets(RX_OBI *model, const float position[3], const float orientation[3]) {
  ActorRecord *r = ActorRecordOf(model);
  if (!r || !GameInstanceLive(r->Missiles[0], r->MissileIds[0])) return;
  // The offset turns with the whole orientation, as the toolkit turns the
  // vehicle itself: pitch, heading and roll.
  float turn[9];
  RX_mat3_from_euler(orientation, turn);
  for (int i = 0; i < 4; i++) {
    RX_OBI *fire = GameInstanceLive(r->Missiles[i], r->MissileIds[i]);
    if (!fire) continue;
    // Drawn anew on each call, so the flames jump about. Before turning, z is positive, which is
    // towards the rear: a vehicle of heading 0 moves along -z.
    const float offset[3] = {float(RandomInt(100) - 50), 0.0f, float(RandomInt(150) + 125)};
    float o[3];
    RX_vec_mul_mat3(offset, turn, o);
    RX_obi_set_position(fire, position[0] + o[0], position[1] + o[1], position[2] + o[2]);
  }
}

// Goes through the teams rather than the slots because the team chooses the model. A model that
// already exists is kept, whatever team its player is in now.
void NetPlaceModels() {
  queue_score_list();
  for (int t = 0; t < NET_MAX_PLAYER; t++) {
    const NetTeamRec &team = NetTeam[t];
    int count = team.count < 0 ? 0 : (team.count > NET_MAX_PLAYER ? NET_MAX_PLAYER : team.count);
    for (int m = 0; m < count; m++) {
      int slot = team.members[m];
      if (slot >= NET_MAX_PLAYER || !NetPlayer[slot].active) continue;
      NetPlayerRec &p = NetPlayer[slot];
      RX_OBI *model = NetSlotModel(slot);
      // Reached for a player's first pose and also when his instance has vanished, which builds a
      // new one.
      if (!model) {
        if (!p.posed) continue;  // no pose received yet (a pitch of 0 is a pose)
        model = NetPlayerModel(t);
        if (!model) continue;
        NetSetSlotModel(slot, model);
      }
      RX_obi_set_position(model, p.shown.pos[0], p.shown.pos[1], p.shown.pos[2]);
      RX_obi_set_rotation(model, p.shown.ori[0], p.shown.ori[1], p.shown.ori[2]);
      NetPlayerFireOffsets(model, p.shown.pos, p.shown.ori);
    }
  }
}

// ---------------------------------------------------------------------------
// The LOCKED warning and the buoy states
// ---------------------------------------------------------------------------

void NetStartLockWatch() {
  // The old watcher is only forgotten here; NetRemoveModels is what removes a live one.
  watch_obi = nullptr;
  watch_obi_id = 0;
  watch = nullptr;
  NetLastLockTime = -30.0f;
  NetClearDeadAmmo();
  RX_OBI *obi = CreateSceneObject("HUD3D");
  // Without the object watch stays null, and NetLockNotify then records the time in
  // NetLastLockTime alone.
  if (!obi) return;
  watch = static_cast<LockWatch *>(NewGameStateRecord(sizeof(LockWatch)));
  watch->last_lock = -30.0f;
  watch->voice = -1;
  RX_obi_set_callback_data(obi, int(sizeof(LockWatch)), watch);
  RX_obi_set_callback(obi, NetBuoyWatch);
  watch_obi = obi;
  watch_obi_id = GameInstanceId(obi);
}

void NetLockNotify() {
  NetLastLockTime = GameClock;
  // The instance is checked as well as the pointer, since watch still holds its old value after
  // the object has gone.
  if (watch && GameInstanceLive(watch_obi, watch_obi_id)) watch->last_lock = GameClock;
}

namespace {

// The local buoy's indicator: the buoy's item name under the cross hair,
// green while it hides the player.
int draw_buoy_indicator() {
  const char *text = TextByIndex(63);
  return DrawStringAligned(0.03f, 0.045f, text && *text ? text : "BUOY", 0.0f, 0.12f, 0.3f, 1.0f,
                           0.3f, 0.9f);
}

}  // namespace

int NetBuoyWatch(RX_OBI *, void *data) {
  LockWatch *w = static_cast<LockWatch *>(data);
  if (!w) return 0;
  // Flips every quarter of a second: clock 10.30 gives 41, odd, and 10.55 gives 42, even. The
  // warning blinks with it.
  bool odd = int(GameClock * 4.0f) & 1;
  // One notice lasts half a second, so a lasting lock has to be notified again and again.
  if (GameClock - w->last_lock < 0.5f && NetSettings.game_state <= 1 && !PauseFlag) {
    if (odd) {
      static const float kWarning[4] = {1.0f, 0.0f, 0.0f, 0.5f};  // the HUD's red
      QueueDisplay2DStringCentered(0.03f, 0.045f, TextByIndex(82), 0.0f, 0.2f, kWarning);
      if (w->voice < 0) {
        w->voice = PlaySoundOn("LOCKED", GameInstanceLive(PlayerState.Vehicle, PlayerState.VehicleId), 8);
        SetVoiceVolume(w->voice, 0.82f);
      }
    } else {
      // Forgetting the voice lets the next odd quarter start the sound again, in step with the
      // text.
      w->voice = -1;
    }
  }
  for (int i = 0; i < NET_MAX_PLAYER; i++) {
    NetPlayerRec &p = NetPlayer[i];
    // States 2 and 4 are requests: they start the timer and become 1 and 3, which run out after 20
    // seconds. The pair 4 and 3 also tells the player: set at clock 100, it posts text 25 at once
    // and text 26 just after 120.
    switch (p.radar_hide) {
      case 1:
        if (GameClock - w->timer[i] > 20.0f) p.radar_hide = 0;
        break;
      case 2:
        w->timer[i] = GameClock;
        p.radar_hide = 1;
        break;
      case 3:
        if (GameClock - w->timer[i] > 20.0f) {
          p.radar_hide = 0;
          NetPost(TextByIndex(26), 1);
        } else if (!odd) {
          QueueDisplay2D(draw_buoy_indicator);  // the quarters the LOCKED text leaves
        }
        break;
      case 4:
        w->timer[i] = GameClock;
        p.radar_hide = 3;
        NetPost(TextByIndex(25), 1);
        break;
      default:
        break;
    }
  }
  return 0;
}

void NetRemoveModels() {
  RX_OBI *vehicle = GameInstanceLive(PlayerState.Vehicle, PlayerState.VehicleId);
  for (int i = 0; i < NET_MAX_PLAYER; i++) {
    RX_OBI *model = NetSlotModel(i);
    if (model && model != vehicle) RemoveObject(model);
    // Done for the local slot too: its vehicle lives on, but the slot no longer points to it.
    NetSetSlotModel(i, nullptr);
  }
  if (RX_OBI *w = GameInstanceLive(watch_obi, watch_obi_id)) RemoveObject(w);
  watch_obi = nullptr;
  watch_obi_id = 0;
  watch = nullptr;
}
