// Services of other modules that the weapons call: the nuke's whiteout (a
// screen flash), the network records of firing and the detail level.
#pragma once

#include "fe_fx_bubble.h"
#include "fe_fx_public.h"
#include "fe_fx_splash.h"  // BigSplash, SmallSplash
#include "fe_fx_trail.h"
#include "fe_hud_public.h"
#include "g_player.h"
#include "g_segment.h"

struct RX_OBI;
struct PlayerState;
struct CollisionClass;
struct SegmentHit;

// A white screen flash of peak strength (0..1, clamped); 0 and no flash for
// a strength of 0 or less.
int NukeWhiteout(float strength);

int NetSendFireBullet(RX_OBI *target);
int NetSendFireLaser();
int NetSendFireMissile(RX_OBI *target);
int NetSendFirePlasma();
int NetSendFireNuke(RX_OBI *target);
int NetSendDropBuoy();
int NetReportHit(RX_OBI *obi, int damage);

// The effects detail level the options set (0 to 4).
int GetDetailLevel();
