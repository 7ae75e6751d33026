// Internals shared by the weapon and launcher modules.
#pragma once

#include "g_player.h"

#include "g_weapon.h"
#include "rx_db_public.h"

// A new actor record for a shot: kind, shooter, speeds, range (0: the
// default), damage, the start of its flight and the zone it starts in.
ActorRecord *NewShotRecord(uint32_t kind, RX_OBI *shooter, float speed, float range, int damage,
                           const float *position);
// The instance of the named definition with the shot's record, flight,
// pose and tag, in the main scene; null (and the record freed) when the
// definition does not exist.
RX_OBI *PlaceShot(const char *definition, ActorRecord *record, const float *position,
                  const float *rotation, RX_ObiCallbackFn flight);

// The centre of an instance's world bounding box; 0, or -1 when it has none.
int WeaponBoxCentre(RX_OBI *obi, float *centre);
// The unit direction from a point toward the live target's centre: 1, or
// 0 when there is no live target or the centre is the point itself.
int WeaponAimAt(RX_OBI *target, uint32_t target_id, const float *from, float *direction);
// Turns *angle toward wanted by at most limit (the difference wrapped).
void WeaponTurnToward(float *angle, float wanted, float limit);

// The contact of a segment with the main scene. Objects that must not stop
// it are masked out and the test repeated: the shooter, objects of classes
// that share a bit with pass_mask (the shot's top kind bits), and, with
// maskable set, switched-off or not-solid objects of classes 0x100000. The
// class, or null for no contact.
CollisionClass *WeaponContact(const float *from, const float *to, RX_OBI *tester, RX_OBI *shooter,
                              int exclude_mask, int maskable, uint32_t pass_mask, SegmentHit *hit);
// The object a contact refers to under its class.
RX_OBI *WeaponContactObject(const CollisionClass *cls, const SegmentHit &hit);

// The laser's block: the beam block and what the beam keeps beside it.
struct LaserBlock {
  ActorBeamBlock Beam;
  float LastDebris;  // game clock of the last hit debris
  int32_t HitCounted;  // the player's hit of this beam was counted
};
LaserBlock *LaserBlockOf(ActorRecord *record);

// A shooter's world pose with an offset turned by its world rotation.
int WeaponMuzzle(RX_OBI *shooter, const float *offset, float *position, float *rotation);
// The forward direction of a shot's rotation (pitch, yaw) in the player's
// convention: -z at rest, pitch up positive.
void WeaponForward(const float *rotation, float *direction);

// Forgets the buttons' last states (a game start).
void WeaponsResetPresses();
