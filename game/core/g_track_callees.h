// What the tracks, the track editor and the transit call in other modules:
// the weapons, the effects and trails, the HUD's lock, the player and the
// units' ground follower.
#pragma once

#include "fe_fx_public.h"
#include "fe_fx_trail.h"
#include "fe_hud_public.h"
#include "g_player.h"
#include "g_weapon.h"

#include "units/unit_public.h"  // TankFollowGround
