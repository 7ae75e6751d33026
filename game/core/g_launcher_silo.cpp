// The staged missile of a silo: a part shows, the missile appears, rises
// out of the silo in three moves, waits, and leaves as a nuke-type shot
// at the player. An every-tick trigger carries the stages.

#include <cmath>
#include <cstring>

#include "fe_public.h"
#include "g_collide.h"
#include "g_launcher.h"
#include "g_registry.h"
#include "g_trigger.h"
#include "g_weapon_local.h"
#include "game_start_public.h"
#include "lvl_public.h"
#include "r_public.h"

namespace {

constexpr float kPi = 3.14159265358979f;
// Place along the silo for each pair of launch indices, picked by index / 2; the lowest bit picks
// the side.
const float kAlong[4] = {-1699.0f, 1150.0f, 1416.0f, -1965.0f};
// Heights reached at the end of each move, not lengths: the missile climbs to 276 and settles back
// to 264. The time shares below add up to 1.
const float kRise[3] = {251.0f, 276.0f, 264.0f};
const float kRiseShare[3] = {0.6f, 0.18f, 0.22f};

// What the missile keeps of its silo until it goes.
struct SiloMissileBlock {
  // Shot stays first, so the silo fields behind it survive when launch fills in the shot;
  // icbm_gone still needs them at the end.
  ActorShotBlock Shot;
  RX_OBI *Silo;
  uint32_t SiloId;
  SiloLauncher *Launcher;
  int32_t Index;
  float Base[3];  // its place in the silo
};

SiloMissileBlock *block_of(ActorRecord *r) {
  static_assert(sizeof(SiloMissileBlock) <= ACTOR_BEHAVIOUR_BYTES, "fits the record");
  return reinterpret_cast<SiloMissileBlock *>(r->Behaviour.Bytes);
}

void show(SiloLauncher *l, int index, int on) {
  // icbm_gone passes the index after its own, which is 8 for the last missile; the range check
  // drops it.
  if (index < 0 || index >= SILO_PARTS) return;
  if (RX_OBI *p = GameInstanceLive(l->Parts[index], l->PartIds[index])) RX_obi_set_state(p, on);
}

// The missile's end, by a hit or at the end of its flight: the silo moves
// on to its next missile and the missile's blast goes off.
int icbm_gone(RegistryEntry *entry, int index) {
  RX_OBI *missile = GameInstanceLive(entry->Object, entry->ObjectId);
  ActorRecord *r = ActorRecordOf(missile);
  if (r) {
    SiloMissileBlock *b = block_of(r);
    // The launcher record is only sure to exist while the silo lives, so the silo is checked
    // before the pointer is used.
    if (GameInstanceLive(b->Silo, b->SiloId) && b->Launcher) {
      show(b->Launcher, b->Index, 0);
      show(b->Launcher, b->Index + 1, 1);
      b->Launcher->LaunchesLeft--;
    }
    float at[3];
    // The blast shrinks as the difficulty value grows: 2500 at 1, 1250 at 2.
    RX_obi_inq_position(missile, at);
    CollideAround(at, 2500.0f / OptionDifficulty, 0.8f, 30000.0f, ACTOR_KIND_NUKE_MISSILE, 3,
                  nullptr, 1);
  }
  // Runs even when the missile or its record is gone, so the registry entry does not stay behind.
  UnregisterObjectAt(index);
  return 0;
}

RX_OBI *make_missile(MissileStage *st) {
  RX_OBI *silo = GameInstanceLive(st->Silo, st->SiloId);
  RX_OBI *m = nullptr;
  if (!silo || RX_obi_instance_by_name("MISLNUKE", &m) != 0 || !m) return nullptr;
  ActorRecord *r = NewActorRecord();
  // Index 5 is odd, so x is -124, and 5 / 2 = 2 picks 1416 along the silo.
  const float offset[3] = {(st->Index & 1) ? -124.0f : 124.0f, 0.0f, kAlong[(st->Index / 2) & 3]};
  float at[3], rot[3];
  WeaponMuzzle(silo, offset, at, rot);
  SiloMissileBlock *b = block_of(r);
  GameKeepInstance(&b->Silo, &b->SiloId, silo);
  b->Launcher = st->Launcher;
  b->Index = st->Index;
  // The rise sets absolute positions from this base each tick, so errors do not add up.
  std::memcpy(b->Base, at, sizeof b->Base);
  RX_obi_set_position(m, at[0], at[1], at[2]);
  // A quarter turn in pitch stands the missile upright.
  RX_obi_set_rotation(m, kPi / 2, rot[1], rot[2]);
  RX_obi_set_user_tag(m, GAME_TAG_NOT_SOLID);
  RX_obi_set_callback_data(m, ACTOR_RECORD_SIZE, r);
  RX_OBI *glow = nullptr;
  RX_obi_find_child(m, ".../glow", &glow);
  if (glow) RX_obi_set_state(glow, 0);
  RX_scn_add_object(MainScene, m);
  RegisterObject(m, "ICBM", icbm_gone);
  WeaponHooks.Sound("DIE1", at, 8, 14000.0f, 50000.0f);
  return m;
}

// The height of the rise t seconds into it.
float rise_height(float t, float total, float scale) {
  // Walks the three moves and interpolates in the current one. With a total of 1.4 and scale 1,
  // the first move lasts 0.84 s, so t = 0.42 gives 125.5. Past the total it returns the last
  // height.
  float from = 0.0f, start = 0.0f;
  for (int i = 0; i < 3; i++) {
    const float len = kRiseShare[i] * total;
    const float to = kRise[i] * scale;
    if (t < start + len) return from + (to - from) * (t - start) / len;
    from = to;
    start += len;
  }
  return from;
}

// Turns the standing missile into an ordinary shot: the record's flight state is filled before
// ShotFlight takes over as callback.
void launch(MissileStage *st, RX_OBI *m) {
  ActorRecord *r = ActorRecordOf(m);
  if (!r) return;
  const float d = OptionDifficulty;
  r->CruiseSpeed = 2500.0f;
  r->Speed = 0.0f;
  r->Damage = 30000;
  r->WaterFactor = 2.0f;
  ActorShotBlock &s = r->Behaviour.Shot;
  s.Kind = ACTOR_KIND_NUKE_MISSILE;
  s.Range = 35000.0f / d;
  s.PitchRate = s.YawRate = 1.05f;
  s.BlastRadius = 2500.0f / d;
  // Without this, the first flight step would measure its time from before the launch.
  s.LastStepTime = GameClock;
  GameKeepInstance(&s.Target, &s.TargetId, PlayerVehicle());
  RX_obi_inq_position(m, r->LastPosition);
  for (int k = 0; k < 3; k++) r->ProbeStart[k] = r->LastPosition[k];
  // The probe start is already set to the present position, so the count begins at 1 and not at 0.
  r->ProbeCount = 1;
  r->Zone = r->PreviousZone = ZoneAt(r->LastPosition);
  RX_obi_set_callback(m, ShotFlight);
  AttachTrail(m);
  float silo_at[3];
  RX_obi_inq_position(st->Silo, silo_at);
  WeaponHooks.Sound("MISSIL05", silo_at, 8, 0.0f, 50000.0f);
  AddShotWaterTrigger(m, r, MissileWaterTrigger);
}

// Returning 1 keeps the trigger for the next tick, 0 ends the sequence. At difficulty 1 the timed
// waits are 0.5, 1.4, 1 and 1 s, about 3.9 s in all; difficulty stretches only the rise and the
// wait after it.
int stage_step(TriggerRecord *t, int) {
  auto *st = static_cast<MissileStage *>(t->Data);
  if (!IsGameStateRecord(st)) return 0;
  RX_OBI *silo = GameInstanceLive(st->Silo, st->SiloId);
  RX_OBI *m = GameInstanceLive(st->Missile, st->MissileId);
  const float now = GameClock - st->StartTime;
  const float d = OptionDifficulty;
  // The missile is made in stage 1, so only from stage 2 on does its absence mean it was lost.
  if (st->Stage >= 2 && !m) return 0;  // shot down: the sequence ends
  // Without its silo's record the missile blows up where it stands.
  if (!silo || !ActorRecordOf(silo)) {
    if (m) RemoveObject(m);
    return 0;
  }
  switch (st->Stage) {
    case 0:
      if (now < 0.5f) return 1;
      show(st->Launcher, st->Index, 1);
      st->Stage = 1;
      return 1;
    case 1:
      m = make_missile(st);
      if (!m) return 0;
      GameKeepInstance(&st->Missile, &st->MissileId, m);
      st->Stage = 2;
      // Each timed stage from here on counts from its own start, so the clock is taken again at
      // every change.
      st->StartTime = GameClock;
      return 1;
    case 2: {
      float scale[3];
      RX_obi_inq_scale(silo, scale);
      const float total = 1.4f * d;
      const float *base = block_of(ActorRecordOf(m))->Base;
      RX_obi_set_position(m, base[0], base[1] + rise_height(now, total, scale[1]), base[2]);
      // Tested after the move, so the last tick of the rise leaves the missile at its final
      // height.
      if (now >= total) {
        st->Stage = 3;
        st->StartTime = GameClock;
      }
      return 1;
    }
    case 3:
      if (now < d) return 1;
      st->Stage = 4;
      st->StartTime = GameClock;
      return 1;
    default:
      if (now < 1.0f) return 1;
      // The trigger ends here, and from now on the missile's own callback moves it.
      launch(st, m);
      return 0;
  }
}

}  // namespace

// A result of 1 means only that the trigger was added; the missile itself is made in a later tick
// and can still fail to appear.
int StartMissileSequence(RX_OBI *silo, SiloLauncher *launcher, int index) {
  if (!launcher || index < 0 || index >= SILO_PARTS || !GameInstanceId(silo)) return 0;
  if (!GameInstanceLive(launcher->Parts[index], launcher->PartIds[index])) return 0;
  auto *st = static_cast<MissileStage *>(NewGameStateRecord(sizeof(MissileStage)));
  st->Index = index;
  st->StartTime = GameClock;
  GameKeepInstance(&st->Silo, &st->SiloId, silo);
  st->Launcher = launcher;
  TriggerRecord t{};
  t.Type = 2;
  t.Start = -1e6f;
  t.End = 1e6f;
  // The trigger takes over the stage record. If it could not be added, nothing else holds the
  // record, so it is freed below.
  t.OwnsData = 1;
  t.Data = st;
  t.Callback = stage_step;
  std::strcpy(t.Name, "MISSILE_SEQUENCE");
  if (!AddTrigger(&t)) {
    R_free(st);
    return 0;
  }
  return 1;
}
