// The hit test of shots: what a shot's path met, and what that does.

#include <cmath>

#include "g_bank.h"
#include "g_collide.h"
#include "g_file.h"
#include "g_registry.h"
#include "g_weapon_local.h"
#include "game_start_public.h"
#include "svc_public.h"

namespace {

// Finds what a shot met on a stretch of its way and applies the result. ProjectileHitTest asks
// WeaponContact for the first object that really stops the shot, then deflects the shot, sets off
// its blast or damages the one target. WeaponContact gets past objects that do not count by
// tagging them not solid for a moment and testing again, so the user tags it changes must be
// restored before it returns.
constexpr uint32_t kClassDeflects = 0x8000;     // turns missiles straight up or down
constexpr uint32_t kClassMaskable = 0x100000;   // not a stop when off or not solid
constexpr int kMaxMasked = 16;
constexpr float kVertical = 1.57f;

// An object hidden during the search, with the tag it had before.
struct Masked {
  RX_OBI *obi;
  int tag;
};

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

}  // namespace

// Picks the part that was met, or the whole object when there is no part or the class is flagged
// first of a pair.
RX_OBI *WeaponContactObject(const CollisionClass *cls, const SegmentHit &hit) {
  if ((cls->Flags & CLASS_FIRST_OF_PAIR) || !hit.Part) return hit.Object;
  return hit.Part;
}

// If the way crosses the shooter and then an enemy, the first pass meets and masks the shooter,
// the second returns the enemy, and the shooter's tag is put back.
CollisionClass *WeaponContact(const float *from, const float *to, RX_OBI *tester, RX_OBI *shooter,
                              int exclude_mask, int maskable, uint32_t pass_mask, SegmentHit *hit) {
  CollisionClass *cls = nullptr;
  Masked masked[kMaxMasked];
  int n_masked = 0;
  for (;;) {
    *hit = SegmentHit{};
    cls = WeaponHooks.CollisionTest(hit, from, to, tester, exclude_mask, 0, 1);
    if (!cls) break;
    RX_OBI *met = WeaponContactObject(cls, *hit);
    const bool own = shooter && (hit->Object == shooter || met == shooter);
    const bool skip = own || (cls->Flags & pass_mask) ||
                      (maskable && (cls->Flags & kClassMaskable) && met &&
                       (!switched_on(met) || (tag_of(met) & GAME_TAG_NOT_SOLID)));
    if (!skip) break;
    RX_OBI *mask = own && hit->Object == shooter ? hit->Object : met;
    // An object that was met although it is already tagged cannot be hidden by tagging it again,
    // so the search ends here rather than repeat itself.
    if (!mask || n_masked == kMaxMasked || (tag_of(mask) & GAME_TAG_NOT_SOLID)) {
      cls = nullptr;  // nothing more can be masked: the way is clear
      break;
    }
    masked[n_masked] = {mask, tag_of(mask)};
    RX_obi_set_user_tag(mask, masked[n_masked].tag | GAME_TAG_NOT_SOLID);
    n_masked++;
  }
  // Every way out of the loop passes here, so no object stays not solid after the test.
  for (int i = n_masked - 1; i >= 0; i--) RX_obi_set_user_tag(masked[i].obi, masked[i].tag);
  if (!cls) *hit = SegmentHit{};
  return cls;
}

// Returns 1 only when the shot was used up and removed; ShotFlight then stops working on it. A
// deflected shot gives 0 and flies on.
int ProjectileHitTest(const float *from, const float *to, RX_OBI *shot, ActorRecord *record,
                      int /*ball: every shot family keeps its fields in one layout*/) {
  if (!record) return 0;
  ActorShotBlock &s = record->Behaviour.Shot;
  RX_OBI *shooter = GameInstanceLive(s.Shooter, s.ShooterId);
  SegmentHit hit{};
  // Classes named by the shot's top kind bits let it pass.
  CollisionClass *cls =
      WeaponContact(from, to, shot, shooter, 0, 1, s.Kind & ACTOR_KIND_PASS_MASK, &hit);
  if (!cls) return 0;

  // Without a reported contact point, the end of the tested way stands in for it.
  float contact[3] = {to[0], to[1], to[2]};
  if (hit.HitFlag)
    for (int k = 0; k < 3; k++) contact[k] = hit.Point[k];
  RX_OBI *target = WeaponContactObject(cls, hit);
  const bool by_player = IsPlayerVehicle(shooter) != 0;

  // Deflecting surfaces turn a missile straight up or down once; it then
  // flies on without its target.
  if ((cls->Flags & kClassDeflects) && (s.Kind & ACTOR_KIND_MISSILE_BIT)) {
    float rot[3], at[3];
    RX_obi_inq_rotation(shot, rot);
    // The double absolute value treats up and down alike: a pitch of 0.3 is 1.27 away from
    // vertical and is turned, while 1.57 or -1.57 gives 0 and is left alone.
    if (std::fabs(std::fabs(rot[0]) - kVertical) > 1e-4f) {
      const float sign = RandomInt(2) ? 1.0f : -1.0f;
      RX_obi_set_rotation(shot, kVertical * sign, rot[1], rot[2]);
      RX_obi_inq_position(shot, at);
      RX_obi_set_position(shot, at[0], at[1] + 1000.0f * sign, at[2]);
      s.Target = nullptr;
      s.TargetId = 0;
    }
    return 0;
  }

  if (s.BlastRadius > 0.0f) {
    // CollideAround has to come first in this condition, or the blast would be skipped for shots
    // that are not the player's.
    if (CollideAround(contact, s.BlastRadius, 1.5f, float(record->Damage), s.Kind, 3, shooter, 1) &&
        by_player)
      WeaponCountStat(WEAPON_STATS_HITS);
  } else {
    if (by_player && (cls->Flags & CLASS_RESPONSE_MASK)) WeaponCountStat(WEAPON_STATS_HITS);
    if (NetGameActive) WeaponHooks.NetReportHit(target, record->Damage);
    if (!(cls->Flags & CLASS_DAMAGE_RECORD)) {
      CollisionApply(target, cls, &hit, shooter);
    } else if (cls->Flags & CLASS_PLAYER) {
      WeaponHooks.DamagePlayer(&PlayerState, record->Damage, shooter);
    } else if (ActorRecord *victim = ActorRecordOf(target)) {
      // Only a result of 1 from the damage step leads on to the collision response.
      if (CollisionDamage(cls, target, &hit, victim, record->Damage, shooter) == 1)
        CollisionApply(target, cls, &hit, shooter);
    }
  }
  WeaponHooks.SpawnAnimExplosion(contact, s.Kind == 0 ? 150.0f : 500.0f, 0);
  // The removal comes last because s, read just above, lies in the shot's own record.
  RemoveObject(shot);
  return 1;
}
