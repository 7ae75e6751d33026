// Collision zones, area blasts, the queue of delayed hits and the hit
// response.
//
// A level's x/z extent is cut into a 4 x 4 grid; an object's zone mask (the
// low 16 bits of its user tag, 0 for every zone) lets the tests skip the
// objects of other parts of the level with one AND. A blast queues a hit
// on every object with a class about its centre, sooner and stronger near
// the centre; the game tick delivers the hits that are due.
#pragma once

#include <cstdint>

struct RX_OBI;
struct CollisionClass;
struct SegmentHit;

constexpr int HIT_EVENT_MAX = 75;

struct HitEvent {
  RX_OBI *Object;
  uint32_t ObjectId;
  CollisionClass *Class;
  float QueuedAt;   // game clock
  float Delay;      // seconds until delivery
  float Damage;
  uint32_t Kind;    // the blast's kind; its top five bits meet class flags
  RX_OBI *Source;   // may be null
  uint32_t SourceId;
  int32_t Touched;  // met again by the running blast walk
};

extern HitEvent HitEvents[HIT_EVENT_MAX];
extern int HitEventCount;

// Zones of the current level.
int ZoneCellOf(float value, float min, float scale);
int ZoneMaskOfBox(const float *a, const float *b);
int SetZoneMask(RX_OBI *obi);
int SetZoneMaskTree(RX_OBI *obi);

// fn(object) for every switched-on object of the main scene in the box
// (x min, x max, y min, y max, z min, z max) that its tag and zone mask do
// not exclude, then for their children likewise.
typedef int (*ObjectVisitFn)(RX_OBI *obi);
int ObjectsInBox(const float *box, ObjectVisitFn fn);
int ObjectsInBoxChicago(const float *box, ObjectVisitFn fn);

// The class of an object met by a shot or a blast: BankFindPair on its
// instance name and the part name (null: none). An instance renamed from
// its definition's name (the helicopters' "HELICO00" upward) that names no
// class is looked up by its definition's name, so that the kind's class
// (HELI) still answers for it.
CollisionClass *ObjectCollisionClass(RX_OBI *object, const char *part_name);

int CollideAround(const float *centre, float radius, float edge_delay, float damage, uint32_t kind,
                  int effect_flags, RX_OBI *source, int include_source);
int CollisionEventFind(RX_OBI *obi);
int CollisionEventRemove(int index);
int CollisionEventsClear();
int CollisionEventsUpdate();
int CollisionApply(RX_OBI *obi, CollisionClass *cls, SegmentHit *contact, RX_OBI *source);
int CollisionDamage(CollisionClass *cls, RX_OBI *obi, SegmentHit *contact, void *record, int damage,
                    RX_OBI *source);

// The effects a hit starts and the other modules it reports to: each entry
// starts as the module's own function, and a test may set its own to count
// the calls.
struct CollisionHooks {
  int (*BurstPipe)(RX_OBI *obi, const float *point, float value);
  int (*Explode)(RX_OBI *obi, int p1, int p2, int flag, int p3);
  int (*GlassHit)(RX_OBI *part, const float *point);
  int (*SubExplosion)(RX_OBI *obi, int p1, int p2, int flag, int p3);
  RX_OBI *(*AttachSmoke)(RX_OBI *obi, int param);
  int (*SpawnFire)(const float *point, int p1, int p2);
  int (*NukeBlast)(const float *centre, float radius, int flags);
  int (*DamagePlayer)(int damage, RX_OBI *source);
  int (*NetReportHit)(RX_OBI *obi, int damage);
};
extern CollisionHooks CollideHooks;
// Puts the modules' own functions back.
void CollisionHooksReset();
