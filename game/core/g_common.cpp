// The shared models: plain imports, the weapons' models and textures, and
// the units whose detailed model carries a simpler ".../box" for distance,
// which become two-level definitions.

#include <cstdio>

#include "g_common.h"
#include "g_scene.h"
#include "game_start_public.h"
#include "lvl_public.h"
#include "rx_db_public.h"
#include "rx_public.h"
#include "rx_txr_public.h"

namespace {

// Returns 1 only once the define has succeeded. A texture that was created but could not be
// defined is freed here, so a failed call leaves no half-made texture under that name.
int g_texture(const char *file, const char *name) {
  RX_Txr *t = nullptr;
  if (RX_txr_create(&t) != 0 || !t) return 0;
  RX_txr_set_name(t, name);
  RX_txr_set_file(t, file);
  if (RX_txr_define(t) != 0) {
    std::fprintf(stderr, "Krovane: could not define the texture %s from %s\n", name, file);
    RX_txr_free(t);
    return 0;
  }
  return 1;
}

// Works from the name alone, so a texture LoadWeapons failed to define is simply not found and is
// skipped.
void g_free_texture(const char *name) {
  RX_Txr *t = nullptr;
  if (RX_txr_inq_by_name(name, &t) == 0 && t) RX_txr_free(t);
}

}  // namespace

int GAME_import(const char *command) {
  GAME_trace(command);
  if (RX_obd_import(command) != 0) {
    std::fprintf(stderr, "Krovane: could not %s\n", command);
    return 0;
  }
  return 1;
}

void GAME_attach_lod(RX_OBD *parent, RX_OBD *child, float near_distance, float far_distance) {
  RX_obd_set_lod_range(child, near_distance, far_distance);
  RX_obd_set_lod_state(child, 1);
  RX_obd_attach_child(parent, child);
  // The parent draws one child: the one whose range holds the distance.
  RX_obd_set_draw_all_children(parent, 0);
}

// Needs the detailed model imported under the _HIGH name first. For PATRIOT with 17000 and 60000
// it finds PATRIOT_HIGH, opens a new PATRIOT, and hangs the detailed model there for 0 to 17000
// and the box for 17000 to 60000.
int GAME_lod_from_box(const char *name, float near_distance, float far_distance,
                      const char *box_name) {
  char high_name[RX_NAME_SIZE];
  std::snprintf(high_name, sizeof high_name, "%s_HIGH", name);
  RX_OBD *high = nullptr;
  if (RX_obd_inq_by_name(high_name, &high) != 0 || !high) {
    std::fprintf(stderr, "Krovane: %s is missing: no model for %s\n", high_name, name);
    return 0;
  }
  RX_OBD *lod = nullptr;
  if (RX_obd_open(name, &lod) != 0 || !lod) return 0;
  RX_obd_close(lod);
  RX_OBD *box = nullptr;
  RX_obd_find_child(high, ".../box", &box);
  // The box leaves the detailed model before it becomes a level of its own; otherwise it would
  // still be part of the near model too.
  if (box) RX_obd_detach_child(box);
  GAME_attach_lod(lod, high, 0.0f, near_distance);
  if (box) {
    // A null box_name keeps the name the part already has, as for PATRIOT; KORVATE renames its box
    // to mov2.
    if (box_name) RX_obd_set_name(box, box_name);
    GAME_attach_lod(lod, box, near_distance, far_distance);
  } else {
    // A missing box is reported but is no failure: the definition then has its near level only,
    // and the result is still 1.
    std::fprintf(stderr, "Krovane: %s has no part box: no distant model for %s\n", high_name,
                 name);
  }
  return 1;
}

// The player's model for the track recorder; the directory is the shared
// data's, without which the game cannot go on.
int ImportPlayerModel() {
  GAME_trace("ImportPlayerModel");
  // The directory comes first because the import below names its file without a path.
  if (GAME_enter_directory("..\\junk") != 0) {
    FatalError("LoadCommonJunk");
    return 0;
  }
  return GAME_import("import file=racep.flt name=PLAYER");
}
int FreePlayerModel() { return FreeObjectDef("PLAYER"); }

int ImportVehicleA() { return GAME_import("import file=racep.flt name=VEHICLEA"); }

int LoadWeapons() {
  // The results are joined with &= rather than &&, so one failed import does not stop the later
  // ones; the sum is 1 only when all five steps succeeded.
  int ok = GAME_import("import file=misl.flt name=MISSILE");
  ok &= GAME_import("import file=bul.flt name=BULET scale=(6.0, 6.0, 6.0 )");
  ok &= GAME_import("import file=mfb.flt name=MFB structure=on");
  ok &= g_texture("..\\junk\\rx_trail.rgb", WEAPON_TRAIL_TEXTURE);
  ok &= g_texture("..\\junk\\rx_smoke.rgb", WEAPON_SMOKE_TEXTURE);
  return ok;
}

int UnloadWeapons() {
  FreeObjectDef("MISSILE");
  FreeObjectDef("BULET");
  FreeObjectDef("MFB");
  g_free_texture(WEAPON_TRAIL_TEXTURE);
  g_free_texture(WEAPON_SMOKE_TEXTURE);
  return 0;
}

int ImportHudModel() {
  GAME_import("import file=hud.flt name=NEW_HUD3D structure=on geometry=on retain_gfx=on "
              "mtl_retain=on lighting=off shading=on scale=(0.004,0.004,0.004)");
  return 1;
}

int ImportTank() {
  return GAME_import("import file=tank.flt name=TANK structure=on scale=(0.9, 0.9, 0.9 )");
}
int ImportF22() {
  return GAME_import("import file=f22.flt name=F22 structure=on scale=(1.2,1.2,1.2)");
}
int ImportHeli() { return GAME_import("import file=heli.flt name=HELI structure=on geometry=on"); }
int ImportParabola() {
  return GAME_import("import file=parab.flt name=PARABOLA structure=on scale=(0.4, 0.4, 0.4)");
}

int LoadPatriot() {
  int ok = GAME_import("import file=patr.flt name=PATRIOT_HIGH structure=on");
  // Has to follow the import above, which supplies PATRIOT_HIGH.
  ok &= GAME_lod_from_box("PATRIOT", 17000.0f, 60000.0f, nullptr);
  ok &= GAME_import("import file=patrmisl.flt name=PATRMISL scale=(0.8, 0.8, 0.8)");
  return ok;
}

int UnloadPatriot() {
  FreeObjectDef("PATRIOT");
  FreeObjectDef("PATRMISL");
  return 0;
}

int LoadKorvate() {
  int ok = GAME_import("import file=6misl.flt name=KORVATE_HIGH structure=on");
  // The single & runs the second step even after a failed import, and the result is 1 only when
  // both succeeded.
  return ok & GAME_lod_from_box("KORVATE", 15000.0f, 45000.0f, "mov2");
}
