// Level Water's medium switch: the view from above the water and from
// below it (fog, light, the shown sets), the under-water haze by depth,
// the single-player cave set and the network game's far cave; and the
// level's hint triggers.

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <iterator>

#include "fe_fx_zone.h"
#include "fe_public.h"
#include "g_player.h"
#include "g_registry.h"
#include "g_scene.h"
#include "g_trigger.h"
#include "game_public.h"
#include "game_start_public.h"
#include "lvl_public.h"
#include "rx_mtl_public.h"
#include "svc_public.h"
#include "water_local.h"
#include "water_needs.h"
#include "water_public.h"

// The cave's seaweed, on its floor along the tunnel, tall and short fronds
// by turns.
const WaterSeaweedRow WaterSeaweed[WATER_SEAWEED_COUNT] = {
    {{-149500, -3000, -21600}, 1.0f},  {{-150600, -3000, -18400}, 0.8f},
    {{-151800, -3000, -21500}, 1.2f},  {{-152900, -3000, -18300}, 0.9f},
    {{-154100, -3000, -21700}, 1.1f},  {{-155200, -3000, -18500}, 0.75f},
    {{-156400, -3000, -21600}, 1.25f}, {{-157500, -3000, -18400}, 0.85f},
    {{-158700, -3000, -21500}, 1.15f}, {{-159800, -3000, -18300}, 0.95f},
    {{-161000, -3000, -21700}, 1.05f}, {{-162100, -3000, -18500}, 0.8f},
    {{-163300, -3000, -21600}, 1.2f},  {{-164400, -3000, -18400}, 0.9f},
    {{-165500, -3000, -21500}, 1.1f},
};

namespace {

// Level data of the cave, which lies under the sea floor about z -20000: a
// trench sinks west from x -136000 to the tunnel's mouth at -148000; the
// tunnel, its floor at -3000 (from z -22000 to -18000) and its ceiling at
// 0, runs on to x -166000, where a chimney rises back to the floor, its
// west wall at -171000. The currents along the tunnel carry the craft west
// and the chimney's blows it out; the seaweed grows along the tunnel's
// sides.
struct CaveZone {
  float centre[3];
  float radius;
  float min[3], max[3];
  float direction[3];
};
const CaveZone water_cave_boxes[4] = {
    {{-151000, -1500, -20000}, 1500, {-152500, -3000, -23500}, {-149500, 0, -16500}, {-1, 0, 0}},
    {{-155500, -1500, -20000}, 1500, {-157000, -3000, -23500}, {-154000, 0, -16500}, {-1, 0, 0}},
    {{-160000, -1500, -20000}, 1500, {-161500, -3000, -23500}, {-158500, 0, -16500}, {-1, 0, 0}},
    {{-168500, -1000, -20000}, 2000, {-170500, -3000, -22000}, {-166500, 1000, -18000}, {0, 1, 0}},
};
// Light colours (colour, ambient) above and below the water.
const float water_light[2][2][4] = {{{0.35f, 0.55f, 0.75f, 1}, {0.1f, 0.2f, 0.3f, 1}},
                                    {{1.0f, 0.95f, 0.85f, 1}, {0.35f, 0.38f, 0.45f, 1}}};

RX_OBI *find(const char *name) {
  RX_OBI *o = nullptr;
  RX_obi_inq_by_name(name, &o);
  return o;
}

void show(const char *name, int on) {
  if (RX_OBI *o = find(name)) RX_obi_set_state(o, on);
}

void show_part(const char *name, const char *path, int on) {
  RX_OBI *c = nullptr;
  if (RX_OBI *o = find(name)) RX_obi_find_child(o, path, &c);
  if (c) RX_obi_set_state(c, on);
}

void local_light(int on) {
  if (LocalLightCount > 0 && LocalLights[0]) RX_lsr_set_state(LocalLights[0], on);
}

void registry_state(const char *name, int on) {
  int index = -1;
  for (RegistryEntry *e = FindObjectByName(name, &index); e;
       e = FindObjectByNameNext(name, &index))
    if (e->Object) RX_obi_set_state(e->Object, on);
}

void cave_build() {
  const float factor = OptionDifficulty > 0 ? OptionDifficulty : 1.0f;
  const float mouth[3] = {-142000, 2000, -20000}, chimney[3] = {-168500, -1000, -20000};
  // Over the trench the mouth draws the craft in; the chimney's water
  // turns about it and draws the craft along the tunnel's last stretch.
  Water.cave_zones[0] =
      ForceZoneCreateCylinder(mouth, 1200, 2200, 4000, 17.0f / factor, 0, WATER_CAVE_PULL);
  Water.cave_zones[1] = ForceZoneCreateCylinder(chimney, -3000, 1000, 2000, 3.0f, 0, WATER_CAVE_WHIRL);
  Water.cave_zones[2] = ForceZoneCreateCylinder(chimney, -3000, 0, 6000, 3.0f, 0, WATER_CAVE_PULL);
  for (int i = 0; i < 4; i++) {
    const CaveZone &z = water_cave_boxes[i];
    Water.cave_zones[3 + i] =
        ForceZoneCreateBox(z.centre, z.radius, z.min, z.max, z.direction, 50.0f, 36);
  }
  if (RX_OBI *hud = CreateSceneObject("HUD3D")) {
    RegisterObject(hud, "CAVE_SEAWEED", nullptr);
    for (const WaterSeaweedRow &row : WaterSeaweed)
      if (RX_OBI *weed = CreateSeaweed(row.point, row.scale)) RX_obi_attach_child(hud, weed);
    RX_obi_set_sort_class(hud, 101);
  }
  Water.saved_no_shake = NoShakeFlag;
  NoShakeFlag = 1;
  local_light(1);
  Water.cave_active = 1;
}

void cave_remove() {
  for (RX_OBI *&z : Water.cave_zones) {
    if (z) ForceZoneRemove(z);
    z = nullptr;
  }
  int index = -1;
  while (RegistryEntry *e = FindObjectByName("CAVE_SEAWEED", &index)) {
    RX_OBI *o = e->Object;
    UnregisterObjectAt(index);
    if (o) RemoveObject(o);
    index = -1;
  }
  NoShakeFlag = Water.saved_no_shake;
  local_light(0);
  Water.cave_active = 0;
}

void cave_logic(const float *p) {
  const bool inside = p[1] < 3100.0f && p[0] < -135000.0f;
  if (!Water.cave_active) {
    if (inside) cave_build();
    return;
  }
  if (!inside) {
    cave_remove();
    return;
  }
  if (Water.cave_hints == 0 && p[0] < -160000.0f) {
    PlayMenuSound("HIN024");
    Water.cave_hints = 1;
  } else if (Water.cave_hints == 1 && p[1] < -2100.0f) {
    PlayMenuSound("HIN026");
    Water.cave_hints = 2;
  }
  AnisUpdate(Water.anims[WA_WED]);
}

void net_cave_logic(const float *p) {
  LevelRecord &level = LevelTable[WATER_LEVEL_INDEX];
  if (!Water.net_cave && p[0] > 0.0f) {
    Water.net_cave = 1;
    show("WATCAVE", 1);
    local_light(1);
    show_part("SURFACE", ".../hilite", 0);
    level.Max[0] = 1000000.0f;
  } else if (Water.net_cave && p[0] <= 0.0f) {
    Water.net_cave = 0;
    show("WATCAVE", 0);
    local_light(0);
    show_part("SURFACE", ".../hilite", 1);
    level.Min[0] = Water.saved_bounds[0];
    level.Max[0] = Water.saved_bounds[1];
  }
}

}  // namespace

void WaterUnderColour(float height, const float base[3], float out[3]) {
  const float h = height < 800.0f ? 800.0f : height;
  out[0] = h / 5000.0f * base[0];
  out[1] = h / 5000.0f * base[1];
  out[2] = h / 6000.0f * base[2];
}

void WaterSetSun(const float colour[4], const float ambient[4]) {
  if (!SunLight) return;
  RX_lsr_set_color(SunLight, colour);
  RX_lsr_set_ambient(SunLight, ambient);
  // No highlight: the sea's faces have no material of their own, so a
  // highlight would spread evenly over everything that looks toward the sun
  // and wash the island, the ships and the floor pale.
  static const float no_highlight[4] = {0, 0, 0, 1};
  RX_lsr_set_specular(SunLight, no_highlight);
}

void WaterShowUnderwater() {
  for (const char *name : {"WREFLSKY", "WATTOP", "ISLAND", "WBUILD", "WINT"}) show(name, 0);
  ShowTargetComplex(0);
  for (const char *name : {"WINTNOT", "WREFLECT", "WREFLOIL", "REFLEXION_SHIP", "SHIP"})
    show(name, 0);
  show_part("SURFACE", ".../up", 0);
  show_part("SURFACE", ".../uhilite0", 0);
  for (const char *name : {"WATFLR", "WATER"}) show(name, 1);
  show_part("SURFACE", ".../down", 1);
  if (PlayerState.Position[0] <= 0.0f) show_part("SURFACE", ".../hilite", 1);
  if (RX_OBI *wed = find("WED")) RX_obi_set_draw_state(wed, 1);
  RX_Mtl *m = nullptr;
  RX_mtl_inq_by_name("SURFACE/0", &m);
  if (m) {
    RX_mtl_set_diffuse(m, Water.surface_diffuse);
    RX_mtl_define(m);
  }
}

void WaterShowSurface() {
  for (const char *name : {"WATFLR", "WATER"}) show(name, 0);
  show_part("SURFACE", ".../down", 0);
  show_part("SURFACE", ".../hilite", 0);
  for (const char *name : {"WREFLSKY", "WATTOP", "ISLAND", "WBUILD", "WINT", "WINTNOT",
                           "WREFLECT", "WREFLOIL", "REFLEXION_SHIP", "SHIP"})
    show(name, 1);
  ShowTargetComplex(1);
  show_part("SURFACE", ".../up", 1);
  show_part("SURFACE", ".../uhilite0", 1);
  RX_Mtl *m = nullptr;
  RX_mtl_inq_by_name("SURFACE/0", &m);
  if (m) {
    const float white[4] = {1, 1, 1, 0.9f};
    RX_mtl_set_diffuse(m, white);
    RX_mtl_define(m);
  }
  WaterBaseVisibility(1);
}

int WaterMediumSwitch(int first) {
  if (first) {
    Water.medium = 0;
    Water.previous_medium = -1;
    Water.cave_active = 0;
    Water.cave_hints = 0;
    Water.net_cave = 0;
  }
  const float *p = PlayerState.Position;
  if (NetGameActive)
    net_cave_logic(p);
  else
    cave_logic(p);
  LevelRecord &level = LevelTable[WATER_LEVEL_INDEX];
  Water.medium = (ZoneAt(p) & 1) ? 1 : 0;
  if (Water.medium != Water.previous_medium) {
    // Fog record 0 is the view above the water, 1 below.
    if (!first) MovePlayer();
    if (Water.medium == 1) {
      if (HazeFog) {
        RX_fog_set_color(HazeFog, level.Fog[0].Color);
        RX_fog_set_end(HazeFog, level.Fog[0].Range);
      }
      WaterSetSun(water_light[1][0], water_light[1][1]);
      show("PARTICLES", 0);
      registry_state("EI_KORVATE", 1);
      WaterShowSurface();
    } else {
      if (HazeFog) RX_fog_set_end(HazeFog, level.Fog[1].Range);
      WaterSetSun(water_light[0][0], water_light[0][1]);
      show("PARTICLES", 1);
      registry_state("EI_KORVATE", 0);
      WaterShowUnderwater();
    }
    if (!first) MovePlayer();
    Water.previous_medium = Water.medium;
  }
  if (Water.medium == 0) {
    float rgb[3];
    WaterUnderColour(p[1], level.Fog[1].BaseColor, rgb);
    const float colour[4] = {rgb[0], rgb[1], rgb[2], 1};
    std::memcpy(level.Fog[1].Color, colour, sizeof colour);
    if (HazeFog) RX_fog_set_color(HazeFog, colour);
  }
  return 1;
}

namespace {

int hint_once(TriggerRecord *t, int) {
  int32_t *flag = static_cast<int32_t *>(t->Data);
  if (flag && !*flag) {
    PlayMenuSound(t->Sound);
    *flag = 1;
  }
  return 1;
}

int hint_start(TriggerRecord *t, int) {
  if (!PlayerState.Active) return 1;
  if (t->User[0] == 0) {
    t->User[0] = 1;
    std::memcpy(&t->User[1], &GameClock, sizeof GameClock);
    return 1;
  }
  float since = 0;
  std::memcpy(&since, &t->User[1], sizeof since);
  if (GameClock - since < 5.0f) return 1;
  PlayMenuSound("HIN025");
  return 0;
}

}  // namespace

void WaterAddHintTriggers() {
  TriggerRecord t{};
  t.Type = 2;
  t.Start = 0;
  t.End = 1000000;
  t.Callback = hint_start;
  AddTrigger(&t);
  struct Hint {
    const char *sound;
    float at[3];
    float radius;
    int32_t *flag;
  };
  const Hint hints[3] = {{"HIN028", {-103058, 951, -44611}, 5000, &Water.hint_028},
                         {"HIN032", {-98413, 6153, 38313}, 20000, &Water.hint_032},
                         {"HIN031", {-70032, 7472, -17432}, 20000, &Water.hint_031}};
  for (const Hint &h : hints) {
    TriggerRecord r{};
    r.Type = 1;
    r.Kind = 2;
    r.Start = 0;
    r.End = 1000000;
    std::snprintf(r.Sound, sizeof r.Sound, "%s", h.sound);
    r.Data = h.flag;
    std::memcpy(r.Point, h.at, sizeof r.Point);
    r.Extent[0] = h.radius;
    r.Callback = hint_once;
    AddTrigger(&r);
  }
}
