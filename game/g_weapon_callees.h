// Services of other modules that the weapons call, and placeholders of those
// not built yet: the blast billboard, the big splash, the nuke's whiteout
// and the detail option; the network records of firing are sent here. Each placeholder says once
// that it is missing and reports nothing done; the module that builds the
// service replaces its placeholder here.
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

int SpawnBlastAt(const char *template_name, const float *point, float size, float t1, float t2);

int NukeWhiteout(float strength);

int NetSendFireBullet(RX_OBI *target);
int NetSendFireLaser();
int NetSendFireMissile(RX_OBI *target);
int NetSendFirePlasma();
int NetSendFireNuke(RX_OBI *target);
int NetSendDropBuoy();
int NetReportHit(RX_OBI *obi, int damage);

int GetDetailLevel();
// Test hook: the detail level GetDetailLevel gives (below 0: the default 2).
void GAME_test_detail_level(int level);
