// The front end's part of the common load: the explosion animations, the
// big explosion, the countdown digits and the font glyphs come with the
// front end's own modules; until then each says what the player misses.

#include "fe_public.h"
#include "lvl_public.h"
#include "game_start_public.h"

int LoadExplosionAnims() {
  GAME_trace("LoadExplosionAnims");
  GAME_not_built("explosion animations: not built yet, nothing explodes on screen");
  return 0;
}
int FreeExplosionAnims() { return 0; }
int LoadFsmExplosion() {
  GAME_trace("LoadFsmExplosion");
  GAME_not_built("big explosion: not built yet, it is not shown");
  return 0;
}
int FreeFsmExplosion() { return 0; }
int LoadCountDownDigits() {
  GAME_trace("LoadCountDownDigits");
  GAME_not_built("countdown: not built yet, no countdown is shown");
  return 0;
}
int FreeCountDownDigits() { return 0; }
int InitFontGlyphs() {
  GAME_trace("InitFontGlyphs");
  GAME_not_built("font glyphs: not built yet, the screens show no 3D text");
  return 0;
}
int FreeFontGlyphs() { return 0; }
int FreeHudModel() { return FreeObjectDef("NEW_HUD3D"); }
