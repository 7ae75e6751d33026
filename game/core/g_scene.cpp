// Small operations on named toolkit objects that the front end, the level
// scripts and the weapons share, the switch between the main scene and the
// menu scene, the reserved key codes and the shared counter.

#include <cstdio>

#include "fe_public.h"
#include "g_scene.h"
#include "game_start_public.h"
#include "lvl_public.h"
#include "rx_db_public.h"
#include "rx_draw_public.h"

namespace {

int g_shared_counter;

// The keys the controls menu will not bind, ended by -1.
const int g_reserved_keys[] = {146, 147, 148, 149, 150, 151, 152, 9,  48, 83, 8,
                               14,  15,  22,  23,  30,  31,  38,  39, 46, -1};

int g_add_hud(RX_SCN *scene) {
  RX_OBI *hud = nullptr;
  RX_obi_inq_by_name("HUD2D", &hud);
  if (!hud) return -1;
  return RX_scn_add_object(scene, hud);
}

}  // namespace

const int *ReservedKeyCodes = g_reserved_keys;

int SetMenuScene(int on) {
  on = on != 0;
  if (on == MenuSceneShown) return 0;
  MenuSceneShown = on;
  if (on) {
    MenuScene = nullptr;
    RX_scn_create(&MenuScene);
    RX_scn_add_light(MenuScene, SunLight);
    RX_chn_set_scene(MainChannel, MenuScene);
    return g_add_hud(MenuScene);
  }
  RX_chn_set_scene(MainChannel, MainScene);
  if (MenuScene) RX_scn_free(MenuScene);
  MenuScene = nullptr;
  return g_add_hud(MainScene);
}

int SetObjectAlpha(const char *name, float alpha, int flag) {
  RX_OBD *obd = nullptr;
  if (RX_obd_inq_by_name(name, &obd) != 0 || !obd) return -1;
  RX_obd_set_alpha_method(obd, flag ? 4 : 2);
  return RX_obd_set_attribute_float(obd, 19, alpha);
}

int FreeObjectDef(const char *name) {
  RX_OBD *obd = nullptr;
  int r = RX_obd_inq_by_name(name, &obd);
  if (r != 0) return r;
  if (!obd) return -1;  // no such definition: the lookup found nothing
  return RX_obd_free(obd);
}

RX_OBI *CreateSceneObject(const char *name) {
  RX_OBI *obi = nullptr;
  if (RX_obi_instance_by_name(name, &obi) != 0 || !obi) return nullptr;
  RX_scn_add_object(MainScene, obi);
  return obi;
}

int SetStateByTag(int mask, int state) {
  RX_OBI *obi = nullptr;
  for (RX_scn_inq_first_object(MainScene, &obi); obi;
       RX_scn_inq_next_object(MainScene, obi, &obi)) {
    int tag = 0;
    RX_obi_inq_user_tag(obi, &tag);
    if (tag & mask) RX_obi_set_state(obi, state);
  }
  return 0;
}

int SetObjectPosition(RX_OBI *obi, float x, float y, float z) {
  return RX_obi_set_position(obi, x, y, z);
}

int ImportBurn() { return RX_obd_import("import file=burn.flt name=BURN geometry=on"); }

int ImportPortals() {
  return RX_obd_import("import file=portals.flt name=PORTALS shading=on scale=(1.17, 1.17, 1.17)");
}

int SharedCounter(int op) {
  if (op == -1) g_shared_counter = 0;
  else if (op == 1) g_shared_counter++;
  return g_shared_counter;
}

int IntListContains(int value) {
  for (const int *k = ReservedKeyCodes; *k != -1; k++)
    if (*k == value) return 1;
  return 0;
}
