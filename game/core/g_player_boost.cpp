// The boost item: while engaged, a gauge instance moves the boost offset
// (added to the thrust input) to its target over a second. A network boost
// costs energy every tick and lets go at 875.

#include "g_player.h"
#include "g_player_local.h"
#include "g_registry.h"
#include "game_start_public.h"
#include "r_public.h"
#include "rx_db_public.h"
#include "rx_lsr_public.h"
#include "svc_public.h"

namespace {

constexpr float BOOST_TARGET = -65535.0f;
constexpr float BOOST_NET_TARGET = -32767.5f;
constexpr int BOOST_REMOVALS = 100;

void remove_gauge() {
  RX_OBI *g = GameInstanceLive(BoostGauge, BoostGaugeId);
  if (g) RemoveObject(g);
  BoostGauge = nullptr;
  BoostGaugeId = 0;
}

// The level's far distance: the range of its first fog setting, which the
// haze fog follows.
float far_distance() {
  LevelRecord *l = PlayerLevel();
  return l ? l->Fog[0].Range : 0.0f;
}
void set_far_distance(float far) {
  LevelRecord *l = PlayerLevel();
  if (l) l->Fog[0].Range = far;
  if (HazeFog) RX_fog_set_end(HazeFog, far);
}

}  // namespace

int SetBoost(PlayerStateRecord *record, int on) {
  if (!record) {
    if (!on) BoostState = 0;
    BoostGauge = nullptr;  // the gauge is gone or going by itself
    BoostGaugeId = 0;
    return 0;
  }
  int state = on;
  if (on && !BoostState) {
    RX_OBI *g = nullptr;
    if (!NetGameActive) g = StartBoostAdjust(BOOST_TARGET, 1.0f, 0.0f);
    else if (record->Energy > PLAYER_BOOST_NET_FLOOR) g = StartBoostAdjust(BOOST_NET_TARGET, 1.0f, 0.0f);
    if (g) GameKeepInstance(&BoostGauge, &BoostGaugeId, g);
  } else if (on) {
    if (!NetGameActive) {
      DamagePlayer(record, 0, nullptr);  // the shake and jolt of a boost
    } else if (record->Energy > PLAYER_BOOST_NET_FLOOR) {
      DamagePlayer(record, int((GameClock - PreviousGameClock) * 200.0f), nullptr);
    } else {
      remove_gauge();
      record->BoostOffset = 0.0f;
      state = 0;
    }
  } else if (BoostState) {
    remove_gauge();
    record->BoostOffset = 0.0f;
  }
  BoostState = state;
  return 0;
}

RX_OBI *StartBoostAdjust(float target, float duration, float far_target) {
  RX_OBI *old = nullptr;
  for (int n = 0; n < BOOST_REMOVALS; n++) {
    if (RX_obi_inq_by_name("BOOST_ADJUST", &old) != 0 || !old) break;
    if (RemoveObject(old) != 0) break;
  }
  RX_OBD *def = nullptr;
  RX_OBI *obi = nullptr;
  if (RX_obd_inq_by_name("HUD3D", &def) != 0 || !def || RX_obi_instance(def, &obi) != 0 || !obi)
    return nullptr;
  auto *r = static_cast<BoostAdjustRecord *>(NewGameStateRecord(sizeof(BoostAdjustRecord)));
  if (!r) {
    RX_obi_free(obi);
    return nullptr;
  }
  r->StartTime = GameClock;
  r->StartValue = PlayerState.BoostOffset;
  r->Target = target;
  r->Duration = duration;
  r->StartFar = far_distance();
  r->FarTarget = far_target;
  RX_obi_set_name(obi, "BOOST_ADJUST");
  RX_obi_set_callback(obi, BoostAdjustFrame);
  RX_obi_set_callback_data(obi, int(sizeof(BoostAdjustRecord)), r);
  if (MainScene) RX_scn_add_object(MainScene, obi);
  return obi;
}

int BoostAdjustFrame(RX_OBI *instance, void *data) {
  auto *r = static_cast<BoostAdjustRecord *>(data);
  if (!r) return 0;
  float t = GameClock - r->StartTime;
  if (t < r->Duration) {
    float f = t / r->Duration;
    PlayerState.BoostOffset = r->StartValue + f * (r->Target - r->StartValue);
    if (r->FarTarget != 0.0f) set_far_distance(r->StartFar + f * (r->FarTarget - r->StartFar));
    return 0;
  }
  PlayerState.BoostOffset = r->Target;
  if (r->FarTarget != 0.0f) set_far_distance(r->FarTarget);
  RemoveObject(instance);  // frees r with it
  SetBoost(nullptr, 1);
  return 0;
}
