// Force zone instances: each zone's per-frame callback replaces its last
// contribution to the player's push with the present one.

#include "fe_fx_zone.h"
#include "g_registry.h"
#include "game_public.h"
#include "game_start_public.h"
#include "lvl_public.h"
#include "r_public.h"
#include "rx_db_public.h"
#include "rx_math_public.h"

namespace {

// The push the player's movement adds each tick.
float *fx_push() { return PlayerState.ExternalVelocity; }

// The callback doubles as the type mark: the cast to State holds only because each zone type
// installs its own callback, so State and callback must be passed as a matching pair. An object
// with another callback, or whose data is no game state record, gives null.
template <typename State>
State *fx_zone(RX_OBI *obi, RX_ObiCallbackFn callback) {
  RX_ObiCallbackFn fn = nullptr;
  RX_obi_inq_callback(obi, &fn);
  if (!obi || fn != callback) return nullptr;
  void *data = nullptr;
  RX_obi_inq_callback_data(obi, nullptr, &data);
  return IsGameStateRecord(data) ? static_cast<State *>(data) : nullptr;
}

// However a zone leaves the world, its last push leaves with it: the
// registry tells this callback when the zone is removed.
int fx_zone_gone(RegistryEntry *entry, int index) {
  // Owner points at the last push inside the zone's record, so one callback serves both zone
  // types.
  if (entry->Owner) ForceZoneWithdraw(static_cast<float *>(entry->Owner), fx_push());
  UnregisterObjectAt(index);
  return 1;
}

// Takes over z: without an instance the record is freed here, so the create functions need no
// clean-up of their own; with one, it stays attached as the callback data.
template <typename State>
RX_OBI *fx_zone_instance(State *z, RX_ObiCallbackFn callback) {
  RX_OBI *obi = nullptr;
  if (RX_obi_instance_by_name("HUD3D", &obi) != 0 || !obi) {
    R_free(z);
    return nullptr;
  }
  RX_obi_set_callback_data(obi, int(sizeof(State)), z);
  RX_obi_set_callback(obi, callback);
  RX_obi_set_user_tag(obi, GAME_TAG_NOT_SOLID);
  if (MainScene) RX_scn_add_object(MainScene, obi);
  if (RegistryEntry *e = RegisterObject(obi, "FORCE_ZONE", fx_zone_gone)) e->Owner = z->last;
  return obi;
}

}  // namespace

RX_OBI *ForceZoneCreateCylinder(const float centre[3], float low_y, float high_y, float radius,
                                float strength, int reverse, int mode) {
  if (!centre) return nullptr;
  auto *z = static_cast<CylinderZoneState *>(NewGameStateRecord(sizeof(CylinderZoneState)));
  if (!z) return nullptr;
  CylinderZoneInit(z, centre, low_y, high_y, radius, strength, reverse, mode);
  return fx_zone_instance(z, CylinderZoneCallback);
}

// A box zone gives -1 here too, since its callback differs.
int ForceZoneSetCylinder(RX_OBI *zone, float inner, float s2, float s3, float sector_start,
                         float sector_end) {
  CylinderZoneState *z = fx_zone<CylinderZoneState>(zone, CylinderZoneCallback);
  if (!z) return -1;
  CylinderZoneSet(z, inner, s2, s3, sector_start, sector_end);
  return 0;
}

RX_OBI *ForceZoneCreateBox(const float centre[3], float radius, const float min[3],
                           const float max[3], const float direction[3], float strength, int flags) {
  // At least one of the low seven flag bits must be set: flags of 0x80 alone give null, before a
  // record is made.
  if (!centre || !min || !max || !direction || !(flags & 0x7F)) return nullptr;
  auto *z = static_cast<BoxZoneState *>(NewGameStateRecord(sizeof(BoxZoneState)));
  if (!z) return nullptr;
  BoxZoneInit(z, centre, radius, min, max, direction, strength, flags);
  return fx_zone_instance(z, BoxZoneCallback);
}

// The push is taken back before RemoveObject, while the record can still be reached through the
// zone. An object that is neither kind of zone gives -1 and is not removed.
int ForceZoneRemove(RX_OBI *zone) {
  if (CylinderZoneState *c = fx_zone<CylinderZoneState>(zone, CylinderZoneCallback))
    ForceZoneWithdraw(c->last, fx_push());
  else if (BoxZoneState *b = fx_zone<BoxZoneState>(zone, BoxZoneCallback))
    ForceZoneWithdraw(b->last, fx_push());
  else
    return -1;
  return RemoveObject(zone);
}

int CylinderZoneCallback(RX_OBI *, void *data) {
  if (!IsGameStateRecord(data)) return 0;
  // The step gets the live velocity array, not a copy, so all zones work on the same push in turn.
  CylinderZoneStep(static_cast<CylinderZoneState *>(data), PlayerState.Position, fx_push());
  return 0;
}

int BoxZoneCallback(RX_OBI *, void *data) {
  if (!IsGameStateRecord(data)) return 0;
  BoxZoneStep(static_cast<BoxZoneState *>(data), PlayerState.Position, fx_push());
  return 0;
}
