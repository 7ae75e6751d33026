// What the unit families share inside game/units.
#pragma once

#include "rx_db_public.h"
#include "units/unit_public.h"

// A new unit record: zeroed, with its header and strength.
ActorRecord *unit_new_record(int hit_points, int damage_effects);
// The instance of the definition at the pose, with the behaviour and the
// record as callback data, the draw hook (when given) with the record as
// user data too, in the main scene, Zone set. Null (the record freed, the
// missing model named) when the definition does not exist.
RX_OBI *unit_spawn(const char *definition, ActorRecord *record, const float position[3],
                   const float rotation[3], RX_ObiCallbackFn behaviour, RX_ObiDrawFn hook);
// The named part, or null.
RX_OBI *unit_part(RX_OBI *instance, const char *path);
// The record of a behaviour's or hook's data block, or null.
ActorRecord *unit_record(void *data);
// The part's world position plus offset turned by its world rotation; the
// world rotation goes to rotation when given.
void unit_muzzle(RX_OBI *part, const float offset[3], float muzzle[3], float rotation[3]);
// The transposed rotation matrix of the angles.
void unit_mount_matrix(const float angles[3], float m[9]);
// The player's position.
const float *unit_player();
// 1 while the player is in play and there is no cease-fire.
int unit_may_engage();
