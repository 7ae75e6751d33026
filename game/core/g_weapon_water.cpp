// Shots entering and leaving water: the zone-change trigger of each shot
// calls its family's rule with the new zone already in the shot's record.

#include <cmath>

#include "g_registry.h"
#include "g_trigger.h"
#include "g_weapon_local.h"
#include "lvl_public.h"

namespace {

// Changes a shot's speed and effects when it crosses the water's surface. AddShotWaterTrigger
// registers one of three callbacks for a shot, and these read the new zone from its record.
// Bullets only splash, while missiles and balls also have their cruise speed divided on entry and
// multiplied by the same factor on leaving. A mark in the record pairs the two steps, so neither
// is applied twice in a row.
constexpr int kZoneWater = 2;
constexpr int kZoneDry = 1 | 4;
constexpr int kBallInWater = 0x1000;  // ModeFlags bit of a ball under water

// The shot and its record, while both live.
bool shot_of(TriggerRecord *t, RX_OBI **obi, ActorRecord **r) {
  *obi = GameInstanceLive(t->Object, t->ObjectId);
  *r = IsActorRecord(t->Data) ? static_cast<ActorRecord *>(t->Data) : nullptr;
  // Both are needed: the callbacks do nothing when the object is gone or the data is no longer an
  // actor record.
  return *obi && *r;
}

// The splash point, and whether a splash may play there.
bool splash_point(RX_OBI *obi, const ActorRecord *r, float *point) {
  float now[3];
  RX_obi_inq_position(obi, now);
  WaterEntryPoint(r, now, point);
  return (ZoneAt(point) & kZoneWater) != 0;
}

// Zero means that no factor was set; replacing it also keeps the divisions on entry from dividing
// by zero.
float factor_or(const ActorRecord *r, float fallback) {
  return r->WaterFactor != 0.0f ? r->WaterFactor : fallback;
}

}  // namespace

// Finds where the path from LastPosition to now crosses a level one unit below the surface. From y
// = 100 to y = -100 with the surface at 0, t is 0.505 and the point lies at y = -1.
void WaterEntryPoint(const ActorRecord *r, const float *now, float *point) {
  const float *last = r->LastPosition;
  const float dy = now[1] - last[1];
  for (int k = 0; k < 3; k++) point[k] = now[k];
  // A nearly level path has no usable crossing and would divide by almost zero, so the current
  // position stands.
  if (std::fabs(dy) <= 0.001f) return;
  const float level = WaterLevelAt(now) - 1.0f;
  float t = (level - last[1]) / dy;
  // Keeps the point on the path when the surface lies outside it.
  t = std::fmax(0.0f, std::fmin(1.0f, t));
  for (int k = 0; k < 3; k++) point[k] = last[k] + t * (now[k] - last[k]);
}

int AddShotWaterTrigger(RX_OBI *shot, ActorRecord *record, int (*callback)(TriggerRecord *, int)) {
  TriggerRecord t{};
  t.Type = 3;
  t.Kind = 2;
  t.Start = -1e6f;
  t.End = 1e6f;
  t.WithObject = 1;
  t.Data = record;
  t.Object = shot;
  t.ObjectId = GameInstanceId(shot);
  t.Callback = callback;
  return AddTrigger(&t);
}

int BulletWaterTrigger(TriggerRecord *t, int) {
  RX_OBI *obi;
  ActorRecord *r;
  if (!shot_of(t, &obi, &r)) return 1;
  float point[3];
  if ((r->Zone & kZoneWater) && splash_point(obi, r, point)) WeaponHooks.SmallSplash(point, 0.4f);
  return 1;
}

int MissileWaterTrigger(TriggerRecord *t, int) {
  RX_OBI *obi;
  ActorRecord *r;
  if (!shot_of(t, &obi, &r)) return 1;
  const float factor = factor_or(r, 5.0f);
  float now[3], point[3];
  RX_obi_inq_position(obi, now);
  // AttachmentsAreEmitters doubles as the mark that entry was handled, so a second water zone does
  // not slow the missile again.
  if ((r->Zone & kZoneWater) && !r->AttachmentsAreEmitters) {
    if (RX_OBI *trail = GameInstanceLive(r->Attachment[0], r->AttachmentIds[0])) RemoveObject(trail);
    RX_OBI *bubbles = WeaponHooks.BubbleEmitterFollow(obi, WaterLevelAt(now), 0.0f);
    GameKeepInstance(&r->Attachment[0], &r->AttachmentIds[0], bubbles);
    r->AttachmentsAreEmitters = 1;
    // With a factor of 5 a cruise speed of 1000 drops to 200, and leaving brings it back to 1000.
    r->CruiseSpeed /= factor;
    if (splash_point(obi, r, point)) WeaponHooks.SmallSplash(point, 1.1f);
  } else if ((r->Zone & kZoneDry) && r->AttachmentsAreEmitters) {
    if (RX_OBI *bubbles = GameInstanceLive(r->Attachment[0], r->AttachmentIds[0]))
      WeaponHooks.BubbleEmitterDelete(bubbles);
    // Emptied first, because AttachTrail fills the slot only when a trail was created.
    r->Attachment[0] = nullptr;
    r->AttachmentIds[0] = 0;
    r->AttachmentsAreEmitters = 0;
    AttachTrail(obi);
    r->CruiseSpeed *= factor;
  }
  return 1;
}

int BallWaterTrigger(TriggerRecord *t, int) {
  RX_OBI *obi;
  ActorRecord *r;
  if (!shot_of(t, &obi, &r)) return 1;
  const float factor = factor_or(r, 2.0f);
  float point[3];
  // A ball keeps its mark in ModeFlags instead, and its attachments are left alone.
  if ((r->Zone & kZoneWater) && !(r->ModeFlags & kBallInWater)) {
    r->ModeFlags |= kBallInWater;
    r->CruiseSpeed /= factor;
    if (splash_point(obi, r, point)) WeaponHooks.SmallSplash(point, 1.0f);
  } else if ((r->Zone & kZoneDry) && (r->ModeFlags & kBallInWater)) {
    r->ModeFlags &= ~kBallInWater;
    r->CruiseSpeed *= factor;
  }
  return 1;
}
