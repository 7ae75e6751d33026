// Collision zones, area blasts, delayed hits and the hit response.

#include "g_collide.h"

#include <cmath>
#include <cstring>

#include "fe_fx_public.h"
#include "fe_public.h"
#include "g_bank.h"
#include "g_math.h"
#include "g_registry.h"
#include "g_weapon.h"
#include "g_weapon_callees.h"
#include "game_public.h"
#include "game_start_public.h"
#include "plat_public.h"
#include "levels/canyon/canyon_public.h"
#include "rx_db_public.h"
#include "svc_public.h"

// Turns blasts into delayed hits and hits into damage, effects and score. CollideAround walks the
// main scene with blast_visit, which queues objects in HitEvents, and then fills in each new
// event's delay and damage. CollisionEventsUpdate takes out the events that are due, and passes
// them through CollisionDamage where the class keeps a damage record, or straight to
// CollisionApply. A chain blast in CollisionApply calls CollideAround again, so the queue can
// change during delivery. Objects are held with an instance id and looked up again before use,
// because they may vanish while an event waits.
HitEvent HitEvents[HIT_EVENT_MAX];
int HitEventCount;

namespace {

// The effects a hit starts by default.
int fx_burst_pipe(RX_OBI *pipe, const float *point, float) { return BurstPipe(pipe, point); }
// Glass breaks the same way in every level that names a glass class.
int glass_hit(RX_OBI *part, const float *point) { return OnGlassHit(nullptr, part, point); }
RX_OBI *fx_attach_smoke(RX_OBI *obi, int life) { return AttachSmoke(obi, float(life), nullptr); }
int fx_fire(const float *point, int size, int cycles) {
  return SpawnFire(point, float(size), cycles) != nullptr;
}
int fx_sub_explosion(RX_OBI *obi, int p1, int p2, int remove, int) {
  return SubBoom(obi, p1, p2, remove);
}
int blast_player(int damage, RX_OBI *source) { return DamagePlayer(&PlayerState, damage, source); }

// Entries are matched to the CollisionHooks fields by position. Explode and SubExplosion have the
// same signature, so swapping those two would still compile.
const CollisionHooks kModuleHooks = {fx_burst_pipe,    ExplodeObject, glass_hit,
                                     fx_sub_explosion, fx_attach_smoke, fx_fire,
                                     DetonateNuke,     blast_player,  NetReportHit};

int tag_of(RX_OBI *obi) {
  int tag = 0;
  RX_obi_inq_user_tag(obi, &tag);
  return tag;
}

bool switched_on(RX_OBI *obi) {
  int state = 0;
  RX_obi_inq_state(obi, &state);
  return state != 0;
}

// Boxes that merely touch count as overlapping; an object without a valid world bound never does.
bool overlaps(RX_OBI *obi, const float *box) {
  float b[6];
  int state = -1;
  if (RX_obi_inq_bound_world(obi, b, &state) != 0 || state != RX_BOUND_VALID) return false;
  for (int k = 0; k < 3; k++)
    if (b[2 * k + 1] < box[2 * k] || b[2 * k] > box[2 * k + 1]) return false;
  return true;
}

// A tag without zone bits meets any mask, so an object that was never given zones is still tested.
bool zone_meets(int tag, int mask) {
  int zones = tag & GAME_TAG_ZONE_MASK;
  return zones == 0 || (zones & mask) != 0;
}

void visit_children(RX_OBI *obi, const float *box, int mask, ObjectVisitFn fn) {
  RX_OBI *child = nullptr;
  RX_obi_inq_child(obi, &child);
  while (child) {
    // The sibling is read before fn runs, so the walk does not depend on the child's link
    // afterwards.
    RX_OBI *next = nullptr;
    RX_obi_inq_sibling(child, &next);
    if (switched_on(child) && zone_meets(tag_of(child), mask) && overlaps(child, box)) {
      fn(child);
      visit_children(child, box, mask, fn);
    }
    child = next;
  }
}

int objects_in_box(const float *box, ObjectVisitFn fn, int exclude) {
  if (!MainScene || !box || !fn) return 0;
  // ZoneMaskOfBox reads only x and z, so y is left at zero.
  const float a[3] = {box[0], 0, box[4]}, b[3] = {box[1], 0, box[5]};
  int mask = ZoneMaskOfBox(a, b);
  RX_OBI *obi = nullptr;
  RX_scn_inq_first_object(MainScene, &obi);
  while (obi) {
    RX_OBI *next = nullptr;
    RX_scn_inq_next_object(MainScene, obi, &next);
    int tag = tag_of(obi);
    // The exclude bits are tested on top-level objects only. An object that fails here hides its
    // whole subtree, since children are reached through a parent that passed.
    if (!(tag & exclude) && switched_on(obi) && zone_meets(tag, mask) && overlaps(obi, box)) {
      fn(obi);
      visit_children(obi, box, mask, fn);
    }
    obi = next;
  }
  return 0;
}

}  // namespace

CollisionClass *ObjectCollisionClass(RX_OBI *object, const char *part_name) {
  if (!object) return nullptr;
  char name[RX_NAME_SIZE] = "";
  RX_obi_inq_name(object, name);
  CollisionClass *cls = BankFindPair(name, part_name);
  if (cls) return cls;
  RX_OBD *definition = nullptr;
  char kind[RX_NAME_SIZE] = "";
  // When the definition has the same name as the object, a second search would repeat the one that
  // just failed.
  if (RX_obi_inq_definition(object, &definition) != 0 || !definition ||
      RX_obd_inq_name(definition, kind) != 0 || !kind[0] || !std::strcmp(kind, name))
    return nullptr;
  return BankFindPair(kind, part_name);
}

namespace {

// The blast walk's visitor: queues a new event or marks a queued one.
int blast_visit(RX_OBI *obi) {
  // Repeated here because the walk does not apply its exclude bits to children.
  if (tag_of(obi) & GAME_TAG_NOT_SOLID) return 0;
  int index = CollisionEventFind(obi);
  if (index >= 0) {
    HitEvents[index].Touched = 1;
    return 0;
  }
  char name[RX_NAME_SIZE] = "";
  RX_obi_inq_name(obi, name);
  CollisionClass *cls = ObjectCollisionClass(obi, name);
  if (!cls || !(cls->Flags & (CLASS_RESPONSE_MASK | CLASS_DAMAGE_RECORD))) return 0;
  if (HitEventCount >= HIT_EVENT_MAX) return 0;
  // Only the object, its id and its class are set here; CollideAround fills in the rest or removes
  // the event before it returns.
  HitEvent &e = HitEvents[HitEventCount++];
  std::memset(&e, 0, sizeof e);
  e.Object = obi;
  e.ObjectId = GameInstanceId(obi);
  e.Class = cls;
  return 0;
}

void box_centre(RX_OBI *obi, float *c) {
  float b[6] = {0, 0, 0, 0, 0, 0};
  int state = 0;
  RX_obi_inq_bound_world(obi, b, &state);
  for (int k = 0; k < 3; k++) c[k] = 0.5f * (b[2 * k] + b[2 * k + 1]);
}

// A hit event's object, while it is the instance the event was made for.
RX_OBI *event_object(const HitEvent &e) { return GameInstanceLive(e.Object, e.ObjectId); }

}  // namespace

CollisionHooks CollideHooks = kModuleHooks;

void CollisionHooksReset() { CollideHooks = kModuleHooks; }

int ZoneCellOf(float value, float min, float scale) {
  // Compared as a float before the conversion: a point far outside the
  // level never makes an out-of-range integer.
  float cell = (value - min) * scale;
  // Written as a negated comparison so that NaN also lands in cell 0. With min 0 and scale 0.5,
  // the value 5 gives cell 2, and 9 gives 4.5, which is held to 3.
  if (!(cell >= 0.0f)) return 0;
  if (cell >= 4.0f) return 3;
  return int(cell);
}

int ZoneMaskOfBox(const float *a, const float *b) {
  // Outside a level (menus, start-up) there is no grid: every zone.
  if (CurrentLevel < 0 || CurrentLevel >= GAME_LEVELS) return GAME_TAG_ZONE_MASK;
  const LevelRecord &l = LevelTable[CurrentLevel];
  int xa = ZoneCellOf(a[0], l.Min[0], l.ZoneScaleX), xb = ZoneCellOf(b[0], l.Min[0], l.ZoneScaleX);
  int za = ZoneCellOf(a[2], l.Min[2], l.ZoneScaleZ), zb = ZoneCellOf(b[2], l.Min[2], l.ZoneScaleZ);
  if (xa > xb) std::swap(xa, xb);
  if (za > zb) std::swap(za, zb);
  int mask = 0;
  // Bit i + 4 * k stands for column i, row k. Columns 1 to 2 and rows 0 to 1 set bits 1, 2, 5 and
  // 6, a mask of 0x66.
  for (int k = za; k <= zb; k++)
    for (int i = xa; i <= xb; i++) mask |= 1 << (i + 4 * k);
  return mask;
}

int SetZoneMask(RX_OBI *obi) {
  float b[6];
  int state = -1;
  if (!obi || RX_obi_inq_bound_world(obi, b, &state) != 0 || state != RX_BOUND_VALID) return 0;
  const float lo[3] = {b[0], b[2], b[4]}, hi[3] = {b[1], b[3], b[5]};
  // The bits are ORed in, so other flags in the tag survive, and so do zones set earlier.
  RX_obi_set_user_tag(obi, tag_of(obi) | ZoneMaskOfBox(lo, hi));
  return 1;
}

int SetZoneMaskTree(RX_OBI *obi) {
  if (!obi) return 0;
  // The result is ignored, so a parent without a valid bound does not keep its children from
  // getting their zones.
  SetZoneMask(obi);
  RX_OBI *child = nullptr;
  RX_obi_inq_child(obi, &child);
  for (; child; RX_obi_inq_sibling(child, &child)) SetZoneMaskTree(child);
  return 1;
}

int ObjectsInBox(const float *box, ObjectVisitFn fn) {
  return objects_in_box(box, fn, GAME_TAG_NOT_SOLID);
}
int ObjectsInBoxChicago(const float *box, ObjectVisitFn fn) {
  return objects_in_box(box, fn, GAME_TAG_NOT_SOLID | GAME_TAG_NO_CHICAGO_BLAST);
}

int CollideAround(const float *centre, float radius, float edge_delay, float damage, uint32_t kind,
                  int effect_flags, RX_OBI *source, int include_source) {
  // A blast without extent reaches nothing (and would divide by zero).
  if (!centre || !(radius > 0.0f)) return 0;
  // The box reaches a full radius in x and z but only half of it up and down.
  const float box[6] = {centre[0] - radius,        centre[0] + radius, centre[1] - radius / 2,
                        centre[1] + radius / 2, centre[2] - radius, centre[2] + radius};
  // Events below this index were queued by earlier blasts; blast_visit appends the new ones behind
  // them. The loop treats the two groups differently, so the split must follow each removal.
  int before = HitEventCount;
  if (CurrentLevel == 3)
    ObjectsInBoxChicago(box, blast_visit);
  else
    ObjectsInBox(box, blast_visit);
  const uint32_t pass = kind & ACTOR_KIND_PASS_MASK;
  for (int i = 0; i < HitEventCount;) {
    HitEvent &e = HitEvents[i];
    RX_OBI *obi = event_object(e);
    if (!obi) {
      // Gone without RemoveObject: its event goes, and the events behind
      // it keep their place as old or new.
      CollisionEventRemove(i);
      if (i < before) before--;
      continue;
    }
    float c[3];
    box_centre(obi, c);
    float dx = c[0] - centre[0], dy = c[1] - centre[1], dz = c[2] - centre[2];
    float dist = radius >= 500.0f ? FastDistance3(dx, dy, dz) : std::sqrt(dx * dx + dy * dy + dz * dz);
    // Box corners lie farther out than the radius, so the ratio is capped at 1. At half the
    // radius, damage 100 becomes 75, or 62.5 in a net game, and an edge delay of 0.8 becomes 0.4
    // seconds.
    float w = std::fmin(dist / radius, 1.0f);
    float amount = NetGameActive ? damage / 4 + (3 * damage / 4) * (1 - w)
                                 : damage / 2 + (damage / 2) * (1 - w);
    // The blast spares classes that share one of its pass bits, and its own source unless
    // include_source is set.
    bool passes = (e.Class->Flags & pass) != 0 || (obi == source && !include_source);
    if (i < before) {
      // A second blast only adds damage to a waiting hit; delay, kind and source stay those of the
      // first.
      if (e.Touched && !passes) e.Damage += amount;
      e.Touched = 0;
      i++;
      continue;
    }
    if (passes) {
      // The next event slides into this slot, so i must not advance.
      CollisionEventRemove(i);
      continue;
    }
    e.Delay = edge_delay * w;
    e.QueuedAt = GameClock;
    e.Damage = amount;
    e.Kind = kind;
    e.Source = source;
    e.SourceId = GameInstanceId(source);
    i++;
  }
  if (effect_flags) CollideHooks.NukeBlast(centre, radius, effect_flags);
  return HitEventCount > before;
}

int CollisionEventFind(RX_OBI *obi) {
  if (!obi) return -1;
  // Matching through the live instance keeps a dead object's event from being taken for another
  // object's.
  for (int i = 0; i < HitEventCount; i++)
    if (event_object(HitEvents[i]) == obi) return i;
  return -1;
}

int CollisionEventRemove(int index) {
  if (index < 0 || index >= HitEventCount) return 0;
  // Shifting keeps the queue order, on which CollideAround's split between old and new events
  // depends.
  std::memmove(&HitEvents[index], &HitEvents[index + 1],
               sizeof(HitEvent) * size_t(HitEventCount - index - 1));
  HitEventCount--;
  return 1;
}

int CollisionEventsClear() {
  HitEventCount = 0;
  return 0;
}

int CollisionEventsUpdate() {
  for (int i = 0; i < HitEventCount;) {
    if (GameClock - HitEvents[i].QueuedAt < HitEvents[i].Delay) {
      i++;
      continue;
    }
    // Copied and removed before delivery, because a response may add or remove events and shift
    // the array under a reference.
    HitEvent e = HitEvents[i];
    CollisionEventRemove(i);
    RX_OBI *obi = event_object(e);
    if (!obi) continue;  // gone before its hit landed
    RX_OBI *source = GameInstanceLive(e.Source, e.SourceId);
    // The fraction is dropped: 62.5 delivers 62, and anything below 1 delivers 0, which
    // CollisionDamage ignores.
    int damage = int(e.Damage);
    if (NetGameActive) CollideHooks.NetReportHit(obi, damage);
    // A class without a damage record has no hit points to wear down, so one hit brings its full
    // response.
    if (!(e.Class->Flags & CLASS_DAMAGE_RECORD)) {
      CollisionApply(obi, e.Class, nullptr, source);
    } else if (e.Class->Flags & CLASS_PLAYER) {
      CollideHooks.DamagePlayer(damage, source);
    } else {
      void *record = GameRecordOf(obi);
      if (record && CollisionDamage(e.Class, obi, nullptr, record, damage, source) == 1)
        CollisionApply(obi, e.Class, nullptr, source);
    }
  }
  return 0;
}

int CollisionApply(RX_OBI *obi, CollisionClass *cls, SegmentHit *contact, RX_OBI *source) {
  if (!obi || !cls) return 0;
  const uint32_t response = cls->Flags & CLASS_RESPONSE_MASK;
  const float *point = contact ? contact->Point : nullptr;
  // The name a kill is noted by, read before a response removes the object.
  char name[RX_NAME_SIZE] = "";
  if ((cls->Flags & CLASS_COUNTS_KILL) && PLAT_play_log_on()) RX_obi_inq_name(obi, name);
  switch (response) {
    case CLASS_BURST_PIPE:
      CollideHooks.BurstPipe(obi, point, contact ? contact->Distance : 0.0f);
      break;
    case CLASS_REMOVE:
      RemoveObject(obi);
      break;
    case CLASS_EXPLODE:
      CollideHooks.Explode(obi, cls->Param1, cls->Param2, 1, cls->Param3);
      break;
    case CLASS_GLASS:
      CollideHooks.GlassHit(contact ? contact->Part : nullptr, point);
      break;
    case CLASS_CHAIN_BLAST: {
      ActorRecord *r = ActorRecordOf(obi);
      if (!r) {
        CollideHooks.Explode(obi, cls->Param1, cls->Param2, 1, cls->Param3);
        break;
      }
      // Marked not solid before the blast, so that the walk does not queue the exploding object
      // itself.
      RX_obi_set_user_tag(obi, tag_of(obi) | GAME_TAG_NOT_SOLID);
      float at[3] = {0, 0, 0};
      RX_obi_inq_position(obi, at);
      RX_OBI *shooter = GameInstanceLive(r->Behaviour.Shot.Shooter, r->Behaviour.Shot.ShooterId);
      // The blast is credited to whoever fired the shot, and include_source is 1, so the shooter
      // can be hit too. The record is read here, before RemoveObject.
      CollideAround(at, r->Behaviour.Shot.BlastRadius, 0.8f, float(r->Damage), r->Behaviour.Shot.Kind, 3,
                    shooter, 1);
      RemoveObject(obi);
      break;
    }
    case CLASS_SUB_EXPLOSION:
      CollideHooks.SubExplosion(obi, cls->Param1, cls->Param2, 1, cls->Param3);
      break;
    default:
      break;
  }
  if (!response) return 0;
  // Without the test for a null source, an unattributed hit would count as the player's whenever
  // the player's vehicle is not live.
  bool by_player = source && source == GameInstanceLive(PlayerState.Vehicle, PlayerState.VehicleId);
  if (!by_player && !(cls->Flags & CLASS_SCORES_ALWAYS)) return 0;
  // Points are divided by the difficulty and cut to a whole number: 151 points at difficulty 2
  // score 75.
  AddScore(int(float(cls->Points) / OptionDifficulty));
  if (cls->Flags & CLASS_COUNTS_KILL) CountKill(CurrentLevel, name);
  return 1;
}

int CollisionDamage(CollisionClass *cls, RX_OBI *obi, SegmentHit *contact, void *record, int damage,
                    RX_OBI *source) {
  if (!record || damage == 0) return 0;
  ActorRecord *r = static_cast<ActorRecord *>(record);
  // A hook that returns 0 cancels the hit before smoke or hit points are touched.
  if (r->DamageHook && !r->DamageHook(obi, cls, record, contact, damage, source)) return 0;
  // Full hit points mark the first damage, so later hits do not attach smoke again while the
  // object stays below its maximum.
  if (r->HitPoints == r->MaxHitPoints && (r->DamageEffects & ACTOR_DAMAGE_SMOKE)) {
    RX_OBI *smoke = CollideHooks.AttachSmoke(obi, 20);
    GameKeepInstance(&r->Smoke, &r->SmokeId, smoke);
  }
  r->HitPoints -= damage;
  if (r->HitPoints <= 0) return 1;
  // Fire and stopping wait until half the hit points are gone. With a maximum of 100 and hits of
  // 30, 70 left brings neither, 40 and 10 each start a fire, and the fourth hit returns 1.
  if (!r->DamageEffects || r->HitPoints > r->MaxHitPoints / 2) return 0;
  if (r->DamageEffects & ACTOR_DAMAGE_FIRE) {
    float at[3] = {0, 0, 0};
    RX_obi_inq_position(obi, at);
    at[1] += 90.0f;
    CollideHooks.SpawnFire(at, 300, 20);
  }
  if (r->DamageEffects & ACTOR_DAMAGE_STOP) r->Speed = 0.0f;
  return 0;
}
