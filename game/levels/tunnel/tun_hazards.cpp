// The tunnel's hazards and small effects: gas tanks that blow up into a
// rolling fire front, the pipe that bursts in a scripted chain, the lava
// pit, rocks that roll or pop out of the ground, blue light cones that sway
// over the road, smoke columns and spark bursts.

#include <GL/gl.h>

#include <cmath>
#include <initializer_list>
#include <cstdio>
#include <cstring>

#include "fe_anis.h"
#include "fe_fx_public.h"
#include "fe_fx_screen.h"
#include "fe_public.h"
#include "g_file.h"
#include "g_math.h"
#include "g_path.h"
#include "g_registry.h"
#include "g_scene.h"
#include "g_trigger.h"
#include "game_public.h"
#include "game_start_public.h"
#include "lvl_public.h"
#include "r_public.h"
#include "rx_ani_public.h"
#include "rx_db_public.h"
#include "rx_mtl_public.h"
#include "rx_txr_public.h"
#include "svc_public.h"
#include "units/unit_public.h"
#include "tun_local.h"

// Runs the tunnel's hazards through callbacks hung on scene objects. Setup functions attach a
// record or a callback and hide the parts not yet needed; the callbacks then work out motion,
// damage and sound from GameClock and the player's position, checking a record before they use it.
// The gas tank and the pipe share one fire animation, and its end is their cue to hide the fire.
// The pipe has a fixed order: a trigger arms it, a hit starts it, and PipeFrame plays the tables
// by the time since that hit.
float LavaSoundTime = -1e9f;

// Rows must stay sorted by time, because PipeEvent waits for one index before it looks at the
// next. Kind 0 is an explosion, 1 sparks, 2 fire and 3 smoke, and the size goes to that effect, so
// its scale differs by kind.
const PipeEventRow PipeEvents[15] = {
    {0, 0.1f, {61507, 996, -274808}, 450},  {3, 0.2f, {61628, 750, -276941}, 0.7f},
    {0, 0.5f, {60911, 404, -275907}, 1000}, {0, 0.8f, {61662, 690, -277829}, 600},
    {0, 0.9f, {61995, 443, -278265}, 1000}, {0, 1.1f, {60782, 479, -279576}, 1200},
    {0, 1.5f, {61173, 598, -278972}, 3200}, {2, 1.6f, {61629, -36, -276215}, 200},
    {0, 1.6f, {61743, 897, -279507}, 2000}, {1, 1.8f, {60853, 437, -278583}, 450},
    {0, 2.1f, {61724, 844, -278968}, 1600}, {2, 2.2f, {61284, 620, -275857}, 600},
    {3, 2.5f, {61297, -488, -278786}, 1.0f}, {1, 2.7f, {61189, 540, -275720}, 550},
    {2, 2.8f, {60837, -320, -277742}, 200},
};

namespace {

constexpr float PI = 3.14159265f;

// The offset and rotation are scaled by the eased progress between t0 and t1 and written as the
// child's whole pose, not added to its last one.
struct PipeMoveRow {
  const char *child;
  float t0, t1;
  float offset[3], rotation[3];
};
const PipeMoveRow kPipeMoves[10] = {
    {".../piea01", 1.0f, 1.4f, {-300, -2220, -100}, {0, 0, 0.3f}},
    {".../piea02", 1.1f, 1.5f, {0, -860, 0}, {0, 0.1f, 0}},
    {".../piea03", 2.0f, 2.5f, {0, 0, 0}, {0, 0, -0.4f}},
    {".../pieb01", 2.0f, 2.5f, {0, -1600, 0}, {0, 0, 0.32f}},
    {".../pieb02", 1.8f, 2.3f, {100, -1000, 2500}, {0, 0.1f, -0.1f}},
    {".../pieb03", 1.9f, 2.2f, {560, 30, 0}, {0, 0, -0.5f}},
    {".../pief01", 1.5f, 2.0f, {0, -1734, 0}, {0, 0, 0.4f}},
    {".../trs05", 1.3f, 2.0f, {0, -200, -1000}, {-0.4f, 0, 0}},
    {".../trs08", 1.8f, 2.5f, {1000, -100, -1000}, {-0.4f, 0, -0.3f}},
    {".../trs03", 1.5f, 2.0f, {-300, -700, -600}, {-0.4f, 0, 0.3f}},
};
const char *const kHiddenParts[] = {".../pief02", ".../piee01", ".../piee02", ".../piee03",
                                    ".../piea03", ".../piec01", ".../piec02", ".../pied01",
                                    ".../pied02", ".../trs07",  ".../trs04",  ".../trs02",
                                    ".../not",    ".../pieleft"};

// Four values belong to each time, and -1 ends the times: six groups here for 0 to 3.8, three in
// the blast curve. A new time needs a new group.
const float kBurnColours[] = {1, 0.5f, 0, 0.5f, 1, 0.2f, 0, 0.3f, 1, 0.5f, 0, 0.6f,
                              1, 1,    1, 0.8f, 0, 0,    0, 0.5f, 0, 0,    0, 0};
const float kBurnTimes[] = {0, 0.3f, 0.5f, 0.51f, 1.2f, 3.8f, -1};
const float kBlastColours[] = {1.0f, 0.8f, 0.7f, 0.8f, 0, 0, 0, 0.8f, 0, 0, 0, 0};
const float kBlastTimes[] = {0, 0.3f, 0.5f, -1};

void flash(const float *colours, const float *times) {
  FlashCurveSetColours(colours);
  FlashCurveSetTimes(times);
  FlashCurveActive(1);
}

AnisRecord *fire_anim() { return FanAnims[2]; }  // FCA, loaded with the fans

bool anim_playing(AnisRecord *a) {
  int on = 0;
  if (a) AnisIsPlaying(a, &on);
  return on != 0;
}

// A single loop lets the animation stop by itself, which GasFireFrame and PipeFrame wait for. The
// record is shared, so a new start also rewinds a fire that is still burning.
void start_fire_anim() {
  AnisRecord *a = fire_anim();
  if (!a) return;
  AnisSetFrame(a, 0);
  AnisSetLoops(a, 1);
  AnisSetPlaying(a, 1);
}

void show(RX_OBI *obi, int on) {
  if (obi) RX_obi_set_state(obi, on);
}

int play_ranged(const char *name, RX_OBI *on, int priority, float range) {
  int v = PlaySoundOn(name, on, priority);
  if (v >= 0) SetVoiceRange(v, range);
  return v;
}

// A whole number of damage each frame: the fraction is lost, as the
// hazards' rates say.
void drain(float amount) {
  const int whole = int(amount);
  if (whole > 0) DamagePlayer(&PlayerState, whole, nullptr);
}

}  // namespace

// Gives null for a null object or a missing child; show and AddTagBits both accept that, so
// callers can pass the result straight on.
RX_OBI *TunnelChild(RX_OBI *obi, const char *path) {
  RX_OBI *c = nullptr;
  if (!obi || RX_obi_find_child(obi, path, &c) != 0) return nullptr;
  return c;
}

float TunnelFrameTime() { return GameClock - PreviousGameClock; }

// Reads the tag first and adds to it, so bits set earlier survive.
int AddTagBits(RX_OBI *obi, int32_t bits) {
  if (!obi) return -1;
  int tag = 0;
  RX_obi_inq_user_tag(obi, &tag);
  return RX_obi_set_user_tag(obi, tag | bits);
}

// ---------------------------------------------------------------------------
// Gas tanks
// ---------------------------------------------------------------------------

int DressGasTank(RX_OBI *obi) {
  // These parts stay hidden until StartGasTankBlast shows them.
  for (const char *part : {".../fca", ".../alpha"}) {
    RX_OBI *c = TunnelChild(obi, part);
    AddTagBits(c, 0x10000);
    show(c, 0);
  }
  if (RX_OBI *tank = TunnelChild(obi, ".../tank")) RegisterObject(tank, "GAS_TANK", GasTankDestroyed);
  return 1;
}

// The id check guards against a tank that has gone since it was registered. From the tank part the
// loop climbs to the topmost parent, since the blast needs the whole segment; the entry is dropped
// whether or not a blast starts.
int GasTankDestroyed(RegistryEntry *entry, int index) {
  RX_OBI *top = entry ? GameInstanceLive(entry->Object, entry->ObjectId) : nullptr;
  while (top) {
    RX_OBI *parent = nullptr;
    // Stops at the root, whether the query fails, gives no parent or gives the object itself.
    if (RX_obi_inq_parent(top, &parent) != 0 || !parent || parent == top) break;
    top = parent;
  }
  if (top) StartGasTankBlast(top);
  UnregisterObjectAt(index);
  return 1;
}

// Puts the fire and its alpha part on show and hands their motion to GasFireFrame. Without a
// record nothing has been changed yet, so returning 0 leaves the segment as it was.
int StartGasTankBlast(RX_OBI *segment) {
  RX_OBI *fire = TunnelChild(segment, ".../fca"), *alpha = TunnelChild(segment, ".../alpha");
  auto *g = static_cast<GasTankRecord *>(NewGameStateRecord(sizeof(GasTankRecord)));
  if (!g) return 0;
  g->Tank = segment;
  g->Fire = fire;
  g->Alpha = alpha;
  g->Start = GameClock;
  RX_mtl_inq_by_name("GASTANK/29", &g->Materials[0]);
  RX_mtl_inq_by_name("GASTANK/30", &g->Materials[1]);
  RX_obi_set_sort_class(segment, 40000);
  // The fire's frame runs on the segment, which owns the record (a part's
  // blocks are not released with its model).
  RX_obi_set_callback_data(segment, int(sizeof(GasTankRecord)), g);
  RX_obi_set_callback(segment, GasFireFrame);
  show(fire, 1);
  AddTagBits(fire, 0x10000);
  show(alpha, 1);
  AddTagBits(alpha, 0x10000);
  start_fire_anim();
  if (fire) play_ranged("BIGBOOM", fire, 8, 200000.0f);
  return 1;
}

int GasFireFrame(RX_OBI *, void *data) {
  if (BehaviourFreeze || !IsGameStateRecord(data)) return 0;
  GasTankRecord *g = static_cast<GasTankRecord *>(data);
  RX_OBI *obi = g->Fire;
  const float f = TunnelFrameTime() * 30.0f;
  // The position step below uses Speed without f, so the fire would creep on while the clock
  // stands still if this did not return.
  if (!obi || f == 0.0f) return 0;
  g->Speed += 10.0f * f;
  float p[3];
  RX_obi_inq_position(obi, p);
  // The fire veers towards lower x until it reaches -400, then runs straight along z. At Speed 100
  // the veering step is about -7 in x and 99.8 in z.
  const float a = p[0] > -400.0f ? -0.07f : 0.0f;
  p[0] += g->Speed * std::sin(a);
  p[2] += g->Speed * std::cos(a);
  RX_obi_set_position(obi, p[0], p[1], p[2]);
  if (g->Alpha) RX_obi_set_position_z(g->Alpha, p[2]);
  // Fades the materials in over the first clock unit: 0.25 after the start gives alpha 0.25, and
  // from 1 on it stays 1.
  const float alpha = GameClock - g->Start < 1.0f ? GameClock - g->Start : 1.0f;
  for (RX_Mtl *m : g->Materials) {
    if (!m) continue;
    const float diffuse[4] = {1, 1, 1, alpha};
    RX_mtl_set_diffuse(m, diffuse);
    RX_mtl_define(m);
  }
  // The front reaches the player once it passes the player's place along
  // the segment's heading (1000 ahead of the fire).
  float sp[3], sr[3];
  RX_obi_inq_position(g->Tank, sp);
  RX_obi_inq_rotation(g->Tank, sr);
  const float h = sr[1];
  // The player's offset is projected on the heading, to compare with the fire's z inside the
  // segment. With heading 0 and the player 4000 further in z, the hit comes once the fire's z is
  // above 5000.
  const float dx = PlayerState.Position[0] - sp[0], dz = PlayerState.Position[2] - sp[2];
  const float along = std::sin(h) * dx + std::cos(h) * dz;
  // HitDone keeps the burn to one hit, as the condition stays true while the fire moves on.
  if (!g->HitDone && along + 1000.0f < p[2]) {
    g->HitDone = 1;
    flash(kBurnColours, kBurnTimes);
    DamagePlayer(&PlayerState, 1500, nullptr);
  }
  if (!anim_playing(fire_anim())) {
    show(obi, 0);
    show(g->Alpha, 0);
  }
  return 0;
}

// ---------------------------------------------------------------------------
// The pipe
// ---------------------------------------------------------------------------

PipeState *PipeStateOf(ActorRecord *a) {
  // The pipe's state lives in the actor record's behaviour bytes, so a PipeState that outgrows
  // them must fail to compile rather than overwrite what follows.
  static_assert(sizeof(PipeState) <= ACTOR_BEHAVIOUR_BYTES, "the pipe fits its record");
  return a ? reinterpret_cast<PipeState *>(a->Behaviour.Bytes) : nullptr;
}

// Makes the pipe an actor so that hits reach PipeHit, and sets the trigger that arms it. PipeFrame
// is attached at once but returns early until a hit has set Start.
int DressPipe(RX_OBI *obi) {
  ActorRecord *a = NewActorRecord();
  if (!a) return 0;
  a->HitPoints = a->MaxHitPoints = 1;
  a->DamageHook = PipeHit;
  RX_obi_set_callback_data(obi, ACTOR_RECORD_SIZE, a);
  RX_obi_set_callback(obi, PipeFrame);
  RX_obi_set_sort_class(obi, 10000);
  for (const char *part : {".../alpha", ".../fca"}) {
    RX_OBI *c = TunnelChild(obi, part);
    show(c, 0);
    AddTagBits(c, 0x10000);
  }
  TriggerRecord t{};
  t.Type = 1;
  t.Kind = 0x80000000u | 2u;  // around the point, measured as a sphere
  t.Start = 0.0f;
  t.End = 1000000.0f;
  t.Point[0] = 58912.0f;
  t.Point[1] = 620.0f;
  t.Point[2] = -277347.0f;
  t.Extent[0] = 3000.0f;
  t.Callback = PipeArmed;
  // PipeArmed gets the record back through this pointer and checks it there, since the trigger may
  // outlast the pipe.
  t.Data = a;
  AddTrigger(&t);
  return 1;
}

int PipeArmed(TriggerRecord *trigger, int) {
  if (trigger && IsActorRecord(trigger->Data))
    PipeStateOf(static_cast<ActorRecord *>(trigger->Data))->State = 2;
  return 0;
}

// A hit counts only in state 2, after the trigger, and only while Start is 0. Start is not cleared
// afterwards, so the chain begins once for a record.
int PipeHit(RX_OBI *, CollisionClass *, void *record, SegmentHit *, int, RX_OBI *) {
  if (!IsActorRecord(record)) return 0;
  PipeState *p = PipeStateOf(static_cast<ActorRecord *>(record));
  if (p->Start == 0.0f && p->State == 2) {
    p->Start = GameClock;
    p->State = 1;
  }
  return 0;
}

int PipeEvent(int kind, PipeState *state, int index, float time, const float *position, float size,
              float t) {
  // Needs both the time and the turn. If a long frame brings t to 1.0 with Event at 1, this call
  // starts row 1, and rows 2, 3 and 4 follow in the next three frames.
  if (!(t > time) || state->Event != index) return 0;
  if (kind == 0) SpawnAnimExplosion(position, size, 1);
  if (kind == 1) SpawnSparks(position, size);
  if (kind == 2) SpawnFire(position, size, 100);
  if (kind == 3) CreateSmokeSource(position, size, 1);
  state->Event++;
  return 1;
}

int PipeMove(float t0, float t1, float t, RX_OBI *obi, const char *child, const float *offset,
             const float *rotation) {
  // Outside its window a part is not touched and keeps the pose of the last frame inside it. For
  // 1.0 to 1.4, t 1.2 passes 0.2 of 0.4 to the easing.
  if (!(t0 < t && t < t1)) return 0;
  RX_OBI *c = TunnelChild(obi, child);
  if (!c) return 0;
  const float f = EaseDistanceCovered(t - t0, t1 - t0, 1.0f, 0.0f, 1.0f);
  RX_obi_set_position(c, f * offset[0], f * offset[1], f * offset[2]);
  RX_obi_set_rotation(c, f * rotation[0], f * rotation[1], f * rotation[2]);
  return 1;
}

int HidePart(RX_OBI *obi, const char *child) {
  RX_OBI *c = TunnelChild(obi, child);
  if (!c) return 0;
  RX_obi_set_state(c, 0);
  // Replaces the whole tag, unlike AddTagBits, so other bits on the part are lost.
  RX_obi_set_user_tag(c, 0x10000);
  return 1;
}

int PipeFrame(RX_OBI *obi, void *data) {
  if (!obi || BehaviourFreeze || !IsActorRecord(data)) return 0;
  PipeState *p = PipeStateOf(static_cast<ActorRecord *>(data));
  // State 0 covers both a pipe not yet armed and one whose fire has ended.
  if (p->Start == 0.0f || p->State == 0) return 0;
  const float t = GameClock - p->Start;
  // One event a frame, strictly in the table's order.
  for (int i = 0; i < 15; i++) {
    const PipeEventRow &e = PipeEvents[i];
    if (PipeEvent(e.kind, p, i, e.time, e.at, e.size, t)) break;
  }
  for (const PipeMoveRow &m : kPipeMoves) PipeMove(m.t0, m.t1, t, obi, m.child, m.offset, m.rotation);
  if (t > 1.8f && !p->RockMade) {
    // Set before the rock is made, so a failed creation is not tried again in every later frame.
    p->RockMade = 1;
    static const float at[3] = {61344, 460, -278974}, rot[3] = {0, -PI, 0};
    GameKeepInstance(&p->Rock, &p->RockId, CreateRollingRock(at, rot, 1.7f, 0));
  }
  if (t > 4.5f && !p->FireShown) {
    p->FireShown = 1;
    p->Fire = TunnelChild(obi, ".../fca");
    p->Alpha = TunnelChild(obi, ".../alpha");
    for (RX_OBI *c : {p->Fire, p->Alpha}) {
      show(c, 1);
      AddTagBits(c, 0x10000);
    }
    // A non-zero FireStart switches on the moving fire further down, which runs from this same
    // frame.
    p->FireStart = GameClock;
    start_fire_anim();
    PlayerState.ExternalVelocity[0] = -5.0f;
    flash(kBlastColours, kBlastTimes);
    for (int i = 0; i < 2; i++) play_ranged("BIGBOOM", obi, 8, 250000.0f);
  }
  if (t > 4.5f && t < 7.1f && RandomInt(3) == 0) {
    // Burning pieces start at one x with scattered height and depth: draws of 50 give y 619.5 and
    // z -277433.
    const float at[3] = {61628.0f, -126.0f + 14.91f * float(RandomInt(100)),
                         -279238.0f + 36.1f * float(RandomInt(100))};
    if (RX_OBI *burn = CreateSceneObject("BURN")) {
      RX_obi_set_position(burn, at[0], at[1], at[2]);
      RX_obi_set_scale(burn, 2.0f, 2.0f, 2.0f);
      RX_obi_set_callback(burn, BurnFrame);
    }
  }
  if (t > 5.0f && !p->PartsHidden) {
    p->PartsHidden = 1;
    for (const char *part : kHiddenParts) HidePart(obi, part);
    // The rock can vanish on its own before this, so the stored id is checked first. Clearing the
    // pair afterwards leaves no stale handle.
    if (RX_OBI *rock = GameInstanceLive(p->Rock, p->RockId)) RemoveObject(rock);
    p->Rock = nullptr;
    p->RockId = 0;
  }
  if (p->FireStart != 0.0f) {
    const float f = TunnelFrameTime() * 30.0f;
    float fp[3] = {};
    if (p->Fire) RX_obi_inq_position(p->Fire, fp);
    // The fire moves diagonally until its x reaches 1500, then along z alone.
    if (fp[0] < 1500.0f) fp[0] += p->Speed;
    fp[2] += p->Speed;
    p->Speed += 10.0f * f;
    if (p->Fire) RX_obi_set_position(p->Fire, fp[0], fp[1], fp[2]);
    if (p->Alpha) RX_obi_set_position_z(p->Alpha, fp[2]);
    const float px = PlayerState.Position[0];
    // The fire's local z runs towards lower world x, so z 2219 puts the front at x 59000. A player
    // at x 60000 is then hit for (60000 - 57000) / 2 = 1500.
    if (61219.0f - fp[2] < px && !p->DamageDone) {
      p->DamageDone = 1;
      flash(kBurnColours, kBurnTimes);
      // Never below 0: west of x 57000 the fire heals nobody.
      const float amount = (px - 57000.0f) * 2000.0f / 4000.0f;
      if (amount > 0.0f) DamagePlayer(&PlayerState, int(amount), nullptr);
    }
    if (!anim_playing(fire_anim())) {
      show(p->Fire, 0);
      show(p->Alpha, 0);
      // Ends the push begun with the blast; state 0 then stops PipeFrame at its first checks.
      PlayerState.ExternalVelocity[0] = 0.0f;
      p->State = 0;
      p->FireStart = 0.0f;
    }
  }
  return 0;
}

int BurnFrame(RX_OBI *obi, void *) {
  if (!obi) return 0;
  const float dt = TunnelFrameTime();
  float p[3], r[3];
  RX_obi_inq_position(obi, p);
  RX_obi_inq_rotation(obi, r);
  p[0] -= 8000.0f * dt;
  p[1] -= 40.0f;  // per frame
  RX_obi_set_position(obi, p[0], p[1], p[2]);
  RX_obi_set_rotation(obi, r[0] + 3.0f * dt, r[1], r[2] + 4.0f * dt);
  // From x 61628 a piece covers the 6628 to this limit in about 0.83 clock units. The object must
  // not be used after this.
  if (p[0] < 55000.0f) RemoveObject(obi);
  return 0;
}

// ---------------------------------------------------------------------------
// Lava
// ---------------------------------------------------------------------------

int DressLava(RX_OBI *obi) {
  // Lets the spoken hint play again after the lava is set up anew.
  HintLava = 0;
  RX_obi_set_draw_callback(obi, LavaDraw);
  return 1;
}

int LavaDraw(RX_OBI *, void *) {
  const float y = PlayerState.Position[1];
  if (y < -3994.0f) {
    // The rate grows with depth: at y -5994 it is 1750 * 4000 * 0.0001 = 700 per clock unit, so a
    // frame of 1/30 takes 23 after drain cuts the fraction.
    drain(TunnelFrameTime() * 1750.0f * (-y - 1994.0f) * 0.0001f);
    if (!HintLava) {
      HintLava = 1;
      PlayMenuSound("HIN009");
    }
  }
  // The sound time starts at -1e9 so that the first approach always passes the 20 unit wait, even
  // with the clock near 0.
  if (PlayerNearFlat(50370.0f, -497548.0f, 1000.0f, 1) && GameClock - LavaSoundTime > 20.0f) {
    for (int i = 0; i < 3; i++) PlaySoundOn("LAVA", PlayerState.Vehicle, 2);
    LavaSoundTime = GameClock;
  }
  return 0;
}

// ---------------------------------------------------------------------------
// Rocks
// ---------------------------------------------------------------------------

RX_OBI *CreateRollingRock(const float *position, const float *rotation, float scale, int kind) {
  RX_OBI *obi = CreateSceneObject("ROC");
  if (!obi) return nullptr;
  auto *r = static_cast<RockRecord *>(NewGameStateRecord(sizeof(RockRecord)));
  if (!r) {
    RemoveObject(obi);
    return nullptr;
  }
  r->Kind = kind;
  r->Scale = scale;
  r->Voice = -1;
  // Character 8 is the last digit, so writing '0' to '5' there picks one of the six frame
  // children. A change to this path must move that index too.
  std::snprintf(r->Child, sizeof r->Child, "%s", ".../roc00");
  AddTagBits(obi, 0x10000);
  RX_obi_set_position(obi, position[0], position[1], position[2]);
  RX_obi_set_rotation(obi, rotation[0], rotation[1], rotation[2]);
  // Kind 2 begins at size nothing, and RockDraw lets it grow when the player comes near.
  const float s = kind == 2 ? 0.0f : scale;
  RX_obi_set_scale(obi, s, s, s);
  RX_obi_set_user_data(obi, int(sizeof(RockRecord)), r);
  RX_obi_set_draw_callback(obi, RockDraw);
  RX_obi_set_sort_class(obi, 10000);
  // The rock's loops sound on the rock itself, so that they stop when it
  // goes.
  if (kind == 0 || kind == 1) r->Voice = LoopSoundOn("BOOST1", obi, 5);
  for (int i = 0; i < 6; i++) {
    r->Child[8] = char('0' + i);
    show(TunnelChild(obi, r->Child), 0);
  }
  r->Child[8] = '0';
  return obi;
}

// Turns, sizes and animates the rock and hurts a player close to it. Kind 2 runs a cycle: grow for
// 1 clock unit, shrink to 0.7 for 1, hold for 4, fade for 2, then wait in stage 4 for the player
// to be within 4000.
int RockDraw(RX_OBI *obi, void *data) {
  if (!obi || !IsGameStateRecord(data)) return 0;
  RockRecord *r = static_cast<RockRecord *>(data);
  float p[3];
  RX_obi_inq_position(obi, p);
  const float *v = PlayerState.Position;
  if (r->Kind == 1 || r->Kind == 2) {
    float rot[3];
    RX_obi_inq_rotation(obi, rot);
    RX_obi_set_rotation(obi, rot[0], std::atan2(p[0] - v[0], p[2] - v[2]) + PI / 2.0f, rot[2]);
  }
  const float near = FastDistance2(v[0] - p[0], v[2] - p[2]);
  // Keeps a waiting kind 2 rock from doing damage; the other kinds are active in every draw.
  bool active = r->Kind != 2;
  if (r->Kind == 2) {
    // A StageTime of 0 means that no cycle is running, so this test cannot restart one halfway.
    if (r->StageTime == 0.0f && near < 4000.0f) {
      if (r->Stage == 4) {  // the last cycle's end: back to the start
        r->Stage = 0;
        if (r->Voice >= 0) StopVoice(r->Voice);
        r->Voice = -1;
      }
      r->StageTime = GameClock;
      PlaySoundAt("BOOST", p, 8);
    }
    float size = 0.0f;
    if (r->StageTime != 0.0f) {
      active = true;
      const float t = GameClock - r->StageTime;
      switch (r->Stage) {
        case 0:
          size = CosineBlend(0.0f, 1.0f, t);
          if (t > 1.0f) {
            r->Stage = 1;
            r->StageTime = GameClock;
            r->Voice = LoopSoundOn("BOOST1", obi, 8);
          }
          break;
        case 1:
          size = CosineBlend(1.0f, 0.7f, t);
          if (t > 1.0f) r->Stage = 2, r->StageTime = GameClock;
          break;
        case 2:
          size = 0.7f;
          if (t > 4.0f) r->Stage = 3, r->StageTime = GameClock;
          break;
        case 3:
          size = CosineBlend(0.7f, 0.0f, t / 2.0f);
          // The loop fades with the rock: size 0.35 gives half volume. The silent voice is stopped
          // only when the next cycle begins.
          if (r->Voice >= 0) SetVoiceVolume(r->Voice, size / 0.7f);
          if (t > 2.0f) {
            r->Stage = 4;
            r->StageTime = 0.0f;  // idle until the next approach
          }
          break;
        default:
          break;
      }
    }
    const float s = size * r->Scale;
    RX_obi_set_scale(obi, s, s, s);
  }
  if (active && near < 2000.0f && v[1] - p[1] < 5000.0f)
    drain(750.0f * near * 0.001f * TunnelFrameTime() / OptionDifficulty);
  // The picture changes on every second draw, so the six frames take twelve draws. The old child
  // must be hidden before the digit changes, or its path is lost and it stays visible.
  if (++r->Draws % 2 == 0) {
    show(TunnelChild(obi, r->Child), 0);
    r->Frame = (r->Frame + 1) % 6;
    r->Child[8] = char('0' + r->Frame);
    show(TunnelChild(obi, r->Child), 1);
  }
  return 0;
}

// ---------------------------------------------------------------------------
// Spot cones
// ---------------------------------------------------------------------------

int BuildSpotCone() {
  RX_OBD *d = nullptr;
  if (RX_obd_open("B_SPOT", &d) != 0 || !d) return 0;
  RX_txr_set_current(nullptr);
  // The shape is one flat triangle, so culling is off while it is drawn to show both sides, and on
  // again for what follows.
  glDisable(GL_CULL_FACE);
  glColor4f(0.0f, 0.0f, 1.0f, 0.1f);
  glBegin(GL_POLYGON);
  glVertex3f(0.0f, 200.0f, -3000.0f);
  glVertex3f(0.0f, -200.0f, -3000.0f);
  // Colour applies to the vertices after it: the far edge is faint blue and the tip brighter, with
  // a blend between them.
  glColor4f(0.4f, 0.4f, 1.0f, 0.2f);
  glVertex3f(0.0f, 0.0f, 0.0f);
  glEnd();
  glEnable(GL_CULL_FACE);
  RX_obd_close(d);
  RX_obd_set_alpha_state(d, 1);
  return 1;
}

int FreeSpotCone() { return FreeObjectDef("B_SPOT"); }

RX_OBI *CreateSpotCone(const char *name, const float *position, const float *rotation, int sway) {
  RX_OBI *obi = CreateSceneObject(name);
  if (!obi) return nullptr;
  auto *s = static_cast<SpotRecord *>(NewGameStateRecord(sizeof(SpotRecord)));
  if (!s) {
    RemoveObject(obi);
    return nullptr;
  }
  s->Sway = sway;
  // With the target equal to the start, the first SpotSway call finds the gap below 0.05 and picks
  // a new target at once.
  s->Base[0] = s->Target[0] = rotation[0];
  s->Base[1] = s->Target[1] = rotation[1];
  RX_obi_set_position(obi, position[0], position[1], position[2]);
  RX_obi_set_rotation(obi, rotation[0], rotation[1], rotation[2]);
  RX_obi_set_user_data(obi, int(sizeof(SpotRecord)), s);
  RX_obi_set_draw_callback(obi, SpotSway);
  RX_obi_set_sort_class(obi, 20000);
  AddTagBits(obi, 0x10000);
  return obi;
}

int SpotSway(RX_OBI *obi, void *data) {
  if (!obi || !IsGameStateRecord(data)) return 0;
  SpotRecord *s = static_cast<SpotRecord *>(data);
  const float f = TunnelFrameTime() * 30.0f;
  float r[3], p[3];
  RX_obi_inq_rotation(obi, r);
  RX_obi_inq_position(obi, p);
  if (s->Sway) {
    // Closes a fifteenth of the gap per thirtieth of a clock unit, so a gap of 0.3 first shrinks
    // by 0.02 and the cone slows as it arrives.
    r[0] += (s->Target[0] - r[0]) / 15.0f * f;
    r[1] += (s->Target[1] - r[1]) / 15.0f * f;
    if (std::fabs(s->Target[0] - r[0]) < 0.05f) {
      // Targets are drawn around Base, not the present angle, so the cone cannot wander off: a
      // draw of 45 gives Base + 0.15.
      s->Target[0] = s->Base[0] - 0.3f + float(RandomInt(60)) / 100.0f;
      s->Target[1] = s->Base[1] - 0.3f + float(RandomInt(60)) / 100.0f;
    }
  } else {
    r[0] = (s->Base[0] + s->Target[0]) / 2.0f;
    r[1] = (s->Base[1] + s->Target[1]) / 2.0f;
  }
  // Rolls the flat triangle by the player's place in y and z. A player straight below gives a
  // quarter turn, one level with it at lower z gives about 0.
  r[2] = 1.570795f - std::atan2(p[2] - PlayerState.Position[2], p[1] - PlayerState.Position[1]);
  RX_obi_set_rotation(obi, r[0], r[1], r[2]);
  return 0;
}

// ---------------------------------------------------------------------------
// Smoke and sparks
// ---------------------------------------------------------------------------

RX_OBI *CreateSmokeSource(const float *position, float size, int loops) {
  // At detail level 0 there is no smoke, so callers must expect null even when nothing has failed.
  if (EffectsDetailLevel == 0) return nullptr;
  RX_OBI *obi = CreateSceneObject("SMK");
  if (!obi) return nullptr;
  AddTagBits(obi, 0x10000);
  RX_obi_set_position(obi, position[0], position[1], position[2]);
  RX_obi_set_scale(obi, size, size, size);
  RX_obi_set_draw_callback(obi, FacePlayerCallback);
  RX_obi_set_sort_class(obi, 20000);
  RX_obi_set_callback(obi, SmokeSourceFrame);
  // The animation must be playing before SmokeSourceFrame first runs, or the new source is removed
  // at once. Its record is shared, so the loop count given here also governs smoke already
  // standing.
  if (AnisRecord *a = TunnelAnims[ANIM_SMK]) {
    AnisSetRate(a, 30.0f);
    AnisSetLoops(a, loops);
    AnisSetPlaying(a, 1);
  }
  for (int i = 1; i <= 9; i++) {
    char name[16];
    std::snprintf(name, sizeof name, ".../%02d", i);
    show(TunnelChild(obi, name), 0);
  }
  return obi;
}

int SmokeSourceFrame(RX_OBI *obi, void *) {
  if (obi && !anim_playing(TunnelAnims[ANIM_SMK])) RemoveObject(obi);
  return 0;
}

int BuildSparkAnim() {
  RX_OBD *d = nullptr;
  if (RXU_ani_create(&d) != 0 || !d) return 0;
  RX_obd_set_name(d, "ANIM_SPA");
  int missing = 0;
  for (int i = 0; i < 7; i++) {
    char name[16];
    std::snprintf(name, sizeof name, "S10%03d", i);
    RX_Txr *t = nullptr;
    // A missing picture is counted and skipped, so the animation is still built from the rest and
    // the function returns 1.
    if (RX_txr_inq_by_name(name, &t) != 0 || !t || RXU_ani_add_frame_txr(d, t) != 0) missing++;
  }
  if (missing)
    std::fprintf(stderr, "Krovane: %d of the 7 spark pictures S10000 .. S10006 are missing\n",
                 missing);
  return 1;
}

int FreeSparkAnim() {
  RX_OBD *d = nullptr;
  if (RX_obd_inq_by_name("ANIM_SPA", &d) != 0 || !d) return 0;
  return RXU_ani_free(d) == 0;
}

int SpawnSparks(const float *position, float size) {
  RX_OBI *obi = nullptr;
  if (!position || RX_obi_instance_by_name("ANIM_SPA", &obi) != 0 || !obi) return -1;
  AddTagBits(obi, 0x10000);
  RX_obi_set_position(obi, position[0], position[1], position[2]);
  RX_obi_set_scale(obi, size, size, size);
  RXU_ani_set_cycles(obi, 1);
  RXU_ani_set_state(obi, 1);
  // The burst plays one cycle and this callback then sees to its removal, so callers keep no
  // handle. What they get back is the sound's result, or -1 if no instance could be made.
  RXU_ani_set_end_callback(obi, ScheduleRemoval);
  if (MainScene) RX_scn_add_object(MainScene, obi);
  return PlaySoundAt("LASER", position, 8);
}
