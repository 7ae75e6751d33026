// The world effects that weapons, units, level objects and the player's
// death spawn: explosion and fire billboards, smoke, burning debris, hit
// shards, wreck fragments, whole-object explosions, the big explosion
// billboard and the pipe burst. Every spawned instance carries user tag
// GAME_TAG_NOT_SOLID, lives in the main scene and removes itself when done
// (its own per-frame callback or a timed-removal trigger).
#pragma once

#include "fe_fx_splash.h"  // SmallSplash, BigSplash

struct RX_OBI;
struct LightFadeRecord;

// The effects detail level of the options (0 lowest): more debris, more
// explosions a frame and fires on every wreck fragment when above 0.
extern int EffectsDetailLevel;

// The explosion light fade: levels fill the record and switch it on; each
// explosion billboard then starts it.
extern int ExplosionLightFadeOn;
extern LightFadeRecord ExplosionLightFade;

// The shared billboards ANIM_EXP ("aex000.rgb" .. "aex017.rgb") and FIRE
// ("fire00.rgb" .. "fire15.rgb"), made once at start-up. 1 when both were
// made (frames that are missing leave a billboard without that frame).
int LoadExplosionAnims();
int FreeExplosionAnims();

// Billboards. sound 0: silent; 1: "EXP09" or "EXP01" ("WATEXP" under
// water); the Named form plays the given sound ("WATEXP" under water).
RX_OBI *SpawnAnimExplosion(const float point[3], float size, int sound);
RX_OBI *SpawnAnimExplosionNamed(const float point[3], float size, const char *sound);
// Null (and nothing made) under water.
RX_OBI *SpawnFire(const float point[3], float size, int cycles);

// End callbacks: remove the instance 2 s (a billboard) or 1 s (smoke) after
// it ended, by a timed-removal trigger.
int ScheduleRemoval(RX_OBI *instance, void *data);
int ScheduleRemovalSoon(RX_OBI *instance, void *data);

// Smoke. colour may be null (AttachSmoke: the last colour given stays).
RX_OBI *AttachSmoke(RX_OBI *object, float life, const float colour[4]);
RX_OBI *SpawnSmokePuff(float x, float y, float z, float duration);
RX_OBI *SpawnSmokeDark(float x, float y, float z, float duration);
RX_OBI *SpawnSmokeColumn(float x, float y, float z, float duration, float puff_life);

// Debris. box: x min, x max, y min, y max, z min, z max.
int SpawnDebrisInBox(const float box[6], int count);
int SpawnGlassShards(const float point[3], int count);
int SpawnLaserHitDebris(const float point[3], int count);
int SpawnPlasmaHitDebris(const float point[3], int count);
// A wreck fragment flying off: mode 0 jitters in place, mode 2 flies.
int LaunchWreckPiece(RX_OBI *fragment, const float point[3], const float rotation[3], int mode);

// Whole-object explosions: a fragments, b debris (scaled by the detail
// level), c static floor fragments; the instance is removed when asked.
int ExplodeObject(RX_OBI *instance, int fragments, int debris, int remove, int floor_fragments);
int ExplodeHood(RX_OBI *instance);
int SubBoom(RX_OBI *instance, int blast1, int blast2, int remove);
int DestroyObject(RX_OBI *instance);
int BurstPipe(RX_OBI *pipe, const float hit[3]);

// The single big explosion billboard (FSM).
int LoadFsmExplosion();
int FreeFsmExplosion();
int StartFsmExplosion(const float point[3]);
int FsmExplosionIdle();
int UpdateFsmExplosion();

// The height of the current level's ground under point (x, z): probe 0
// looks from far above, else from the point's own height. Sets point[1].
float PlaceOnGround(float point[3], float probe);
// A blast billboard (the water level's oil rig and the sub explosion): an
// "AEX002" instance (user tag 0x10000) driven by its timer record, hidden
// until now + delay, shown for duration seconds, then removed. Null, and
// nothing made, when the level has no "AEX002".
struct BlastTimerRecord {
  double Header;  // 1e21
  float Size;
  float StartTime;
  float BeginTime;
  float EndTime;
};
RX_OBI *SpawnBlastOn(const float point[3], float size, float delay, float duration);
// The same billboard made from a named template (a definition or a part's
// path, such as the nuke's "NUKE_TEX/0"): 1 when made, 0 when the template
// is not loaded.
int SpawnBlastAt(const char *template_name, const float *point, float size, float delay,
                 float duration);
int BlastTimerCallback(RX_OBI *obi, void *data);
// The debris trail of burning fragments.

// Test hook: every explosion counter and the shared smoke colour back to
// their start.
void FX_test_reset();
// The attached smoke's shared start colour back to black.
void FX_reset_smoke_colour();
