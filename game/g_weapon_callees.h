// Services of other modules that the weapons call, and placeholders of those
// not built yet: the big splash and the detail option; the nuke's whiteout
// (a screen flash) and the network records of firing are sent here. Each
// placeholder says once that it is missing and reports nothing done; the
// module that builds the service replaces its placeholder here.
#pragma once

#include "fe_fx_bubble.h"
#include "fe_fx_public.h"
#include "fe_fx_trail.h"
#include "fe_hud_public.h"
#include "g_player.h"
#include "g_segment.h"

struct RX_OBI;
struct PlayerState;
struct CollisionClass;
struct SegmentHit;

int BigSplash(const float *point);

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

int GetDetailLevel();
