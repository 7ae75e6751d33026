// The night city's data (chicago/ and track/CHITRK00.mtk), all generated:
// the city's ground CHI with its blocks of buildings, the lake in the
// south-east corner and its water CHIWATER at -534.7, the roof lights
// CHLITEON, the skyline CHIEDGE with the moon; every model the level
// imports, with the parts it looks up by path; the texture bank and its
// animations; the two sound banks.

#include <cmath>
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include "dd_kit.h"
#include "dd_public.h"
#include "dd_props.h"
#include "dd_surface.h"
#include "fltw_public.h"
#include "gd_sound.h"

using namespace ddkit;
using namespace ddsurf;

namespace {

constexpr double PI = 3.14159265358979;

const Rgb ASPHALT{60, 62, 70}, LAKEBED{40, 50, 60}, LAKE{20, 45, 90}, GLASS{70, 90, 130},
    BRICK{120, 70, 55}, STONE{150, 145, 140}, LAMP{255, 230, 150}, NIGHT{15, 20, 40},
    MOON{240, 240, 220}, RED{200, 30, 30}, BLUE{40, 60, 220}, STEEL{110, 115, 125},
    GOLD{230, 200, 40}, GREEN{40, 140, 50}, WHITE{235, 235, 235}, NEON{255, 60, 200},
    COOL_LAMP{205, 225, 255};

// Every point the level places something at a fixed height, and the
// areas where it puts trees on the ground: no building stands on them.
const DD_GroundPoint chicago_points[] = {
    {"player start", -2020, 1466, 22375},
    {"signal 0", -16209, 140, -1868},
    {"signal 1", -16209, 140, -3104},
    {"signal 2", -16833, 140, -2505},
    {"signal 3", -15614, 140, -2505},
    {"truck 0", -26867, 400, -32794},
    {"truck 1", -45920, 400, -37730},
    {"truck 2", -39322, 400, -21000},
    {"truck 3", -35312, 400, -26512},
    {"car 1", -42409, 0, -30135},
    {"car 2", -41787, 0, -33036},
    {"fire 0", -43016, 1483, -31805},
    {"fire 1", -42665, 1444, -32998},
    {"fire 2", -44783, 3136, -31755},
    {"fire 3", -43161, 4983, -31972},
    {"fire 4", -45881, 4078, -36176},
    {"smoke", -43161, 5500, -31972},
    {"time 0", 11050, -1269, -31486},
    {"time 1", 10527.6f, -1269, -30964},
    {"time 2", 10005.2f, -1269, -30442},
    {"time 3", 9482.8f, -1269, -29920},
    {"time 4", 8960.4f, -1269, -29398},
    {"time 5", 8438, -1269, -28876},
    {"traffic light 0 0", -215, 0, 62},
    {"traffic light -2 -2", -13339, 0, -13062},
    {"traffic light -4 -4", -26463, 0, -26186},
    {"traffic light -6 0", -39587, 0, 62},
    {"traffic light -6 -3", -39587, 0, -19624},
    {"searchlight 0", 12080, 5212, 1401},
    {"searchlight 1", 10874, 5212, 1401},
    {"searchlight 2", 11482, 5212, 923},
    {"searchlight 3", 11482, 5212, 1849},
    {"clock", -11700, 380, 17500},
    {"boost icon", -16295, 949, 16274},
    {"laser debris", 6619, 1194, 28119},
    {"tree 1100 25348", 1100, 0, 25348},
    {"tree 1100 20690", 1100, 0, 20690},
    {"tree 5556 25348", 5556, 0, 25348},
    {"tree 5556 20690", 5556, 0, 20690},
    {"tree -18274 11724", -18274, 0, 11724},
    {"tree -18274 7987", -18274, 0, 7987},
    {"tree -14641 11724", -14641, 0, 11724},
    {"tree -14641 7987", -14641, 0, 7987},
    {"tree -14179 9730", -14179, 0, 9730},
    {"tree -17336 14474", -17336, 0, 14474},
    {"tree -15293 14474", -15293, 0, 14474},
    {"random trees 1500 21000", 1500, 0, 21000},
    {"random trees 5500 21000", 5500, 0, 21000},
    {"random trees 1500 25000", 1500, 0, 25000},
    {"random trees 5500 25000", 5500, 0, 25000},
};

// The rectangles kept free of buildings (min x, max x, min z, max z):
// the random trees' square and the park of the seven trees.
const double chicago_free[][4] = {
    {1000, 6000, 20200, 25800},
    {-18800, -13700, 7500, 15000},
};

bool chicago_point_in(double x, double z, double x0, double x1, double z0, double z1) {
  return x >= x0 && x <= x1 && z >= z0 && z <= z1;
}

// A block of buildings between the streets of lanes c, c + 1 and rows r,
// r + 1 stands unless a fixed point, a free area, the lake or the box's
// edge meets it. Its height varies from block to block.
bool chicago_building(int c, int r, double box[4], double *height) {
  const double cx = c * DD_CHICAGO_LANE + DD_CHICAGO_LANE / 2;
  const double cz = r * DD_CHICAGO_LANE + DD_CHICAGO_LANE / 2;
  const double h = DD_CHICAGO_BLOCK / 2;
  box[0] = cx - h;
  box[1] = cx + h;
  box[2] = cz - h;
  box[3] = cz + h;
  if (box[1] > DD_CHICAGO_LAKE[0] && box[2] < DD_CHICAGO_LAKE[3]) return false;
  for (const DD_GroundPoint &p : chicago_points)
    if (chicago_point_in(p.x, p.z, box[0] - 300, box[1] + 300, box[2] - 300, box[3] + 300))
      return false;
  for (const auto &f : chicago_free)
    if (box[1] > f[0] && box[0] < f[1] && box[3] > f[2] && box[2] < f[3]) return false;
  *height = 1500 + (((c * 7 + r * 13) % 9 + 9) % 9) * 900.0;
  return true;
}

// The blocks of the grid: the box's and a ring of the city beyond it.
constexpr int CITY_C0 = -13, CITY_C1 = 5, CITY_R0 = -10, CITY_R1 = 9;

// The towers of a block: one, or two to four about a court; the first
// always of the block's full height (its roof carries the roof light).
struct Tower {
  double x0, x1, z0, z1, h;
};
std::vector<Tower> block_towers(int c, int r, const double box[4], double height) {
  const double mx = (box[0] + box[1]) / 2, mz = (box[2] + box[3]) / 2;
  const int towers = 1 + ((c * 5 + r * 3) % 4 + 4) % 4;
  if (towers == 1) return {Tower{box[0], box[1], box[2], box[3], height}};
  std::vector<Tower> out;
  for (int t = 0; t < towers; t++) {
    const double tx0 = t % 2 ? mx + 150 : box[0], tx1 = t % 2 ? box[1] : mx - 150;
    const double tz0 = t / 2 ? mz + 150 : box[2], tz1 = t / 2 ? box[3] : mz - 150;
    const double k = t == 0 ? 1.0 : 0.45 + 0.55 * (((c * 3 + r * 7 + t * 5) % 5 + 5) % 5) / 4.0;
    out.push_back(Tower{tx0, tx1, tz0, tz1, height * k});
  }
  return out;
}

// A street along z (or along x) at centre, from a to b, its picture's lane
// line down the middle.
void street(FLTW_Node *node, bool along_z, double centre, double a, double b, double y, int road) {
  const double w = 1000, repeat = 2000;
  FLTW_Face &f = fltw_add_face(node, nullptr);
  fltw_face_color(&f, 235, 235, 235);
  f.light_mode = FLTW_LIGHT_LIT;
  f.texture = road;
  // Counter-clockwise from above, as dd_floor lays its tiles.
  double q[4][3], uv[4][2];
  if (along_z) {
    const double c[4][3] = {{centre - w, y, b}, {centre + w, y, b}, {centre + w, y, a}, {centre - w, y, a}};
    const double t[4][2] = {{0, b / repeat}, {1, b / repeat}, {1, a / repeat}, {0, a / repeat}};
    std::copy(&c[0][0], &c[0][0] + 12, &q[0][0]);
    std::copy(&t[0][0], &t[0][0] + 8, &uv[0][0]);
  } else {
    const double c[4][3] = {{a, y, centre + w}, {b, y, centre + w}, {b, y, centre - w}, {a, y, centre - w}};
    const double t[4][2] = {{0, a / repeat}, {0, b / repeat}, {1, b / repeat}, {1, a / repeat}};
    std::copy(&c[0][0], &c[0][0] + 12, &q[0][0]);
    std::copy(&t[0][0], &t[0][0] + 8, &uv[0][0]);
  }
  for (int i = 0; i < 4; i++) {
    FLTW_Vertex &v = fltw_face_vertex(&f, q[i][0], -q[i][2], q[i][1]);
    v.has_normal = true;
    v.normal[0] = 0, v.normal[1] = 0, v.normal[2] = 1;
    v.has_uv = true;
    v.uv[0] = float(uv[i][0]);
    v.uv[1] = float(uv[i][1]);
  }
}

// One tower of a block: four walls of windows and a concrete roof.
void tower(FLTW_Node *node, double x0, double x1, double z0, double z1, double h, Rgb tint,
           int windows, int roof) {
  const double walls[4][4][3] = {
      {{x0, 0, z1}, {x1, 0, z1}, {x1, h, z1}, {x0, h, z1}},
      {{x1, 0, z0}, {x0, 0, z0}, {x0, h, z0}, {x1, h, z0}},
      {{x1, 0, z1}, {x1, 0, z0}, {x1, h, z0}, {x1, h, z1}},
      {{x0, 0, z0}, {x0, 0, z1}, {x0, h, z1}, {x0, h, z0}},
  };
  for (const auto &w : walls) ds_face(node, w, 4, tint, windows, 1600);
  const double top[4][3] = {{x0, h, z1}, {x1, h, z1}, {x1, h, z0}, {x0, h, z0}};
  ds_face(node, top, 4, Rgb{200, 200, 200}, roof, 1000);
}

// The city's ground: streets at height 0 over the box and beyond it, the
// lake bed lower in the south-east corner, the buildings, and the tower
// that carries the searchlights and the burning block under the fires.
FLTW_Model dd_chi() {
  FLTW_Model m;
  m.name = "chi";
  m.nodes.reserve(8);  // the node references below stay valid
  const int paving = ds_texture(&m, DS_CONCRETE), road = ds_texture(&m, DS_ROAD);
  const int windows = ds_texture(&m, DS_WINDOWS), brick = ds_texture(&m, DS_BRICK);
  FLTW_Node &ground = fltw_add_node(&m.nodes, FLTW_OBJECT, "ground");
  const double M = DD_CHICAGO_MARGIN;
  const double x0 = DD_CHICAGO_MIN_X - M, x1 = DD_CHICAGO_MAX_X + M;
  const double z0 = DD_CHICAGO_MIN_Z - M, z1 = DD_CHICAGO_MAX_Z + M;
  const double lx = DD_CHICAGO_LAKE[0], lz = DD_CHICAGO_LAKE[3];
  // The pavement lies a little below the streets, so that every fixed
  // point at street level has ground at or under it.
  dd_floor(&ground, x0, lx, z0, z1, -10, 8, Rgb{170, 170, 175}, -1);
  dd_floor(&ground, lx, x1, lz, z1, -10, 4, Rgb{170, 170, 175}, -1);
  for (FLTW_Face &f : ground.faces) {
    // The pavement's slabs, a metre or so across.
    f.texture = paving;
    for (FLTW_Vertex &v : f.vertices) v.uv[0] = float(v.pos[0] / 1200), v.uv[1] = float(v.pos[1] / 1200);
  }
  dd_floor(&ground, lx, x1, z0, lz, DD_CHICAGO_LAKE_BED, 4, LAKEBED, -1);
  // The streets between the blocks: along z at every lane, along x at
  // every row, on land only.
  FLTW_Node &streets = fltw_add_node(&m.nodes, FLTW_OBJECT, "streets");
  for (int c = CITY_C0; c <= CITY_C1 + 1; c++) {
    const double x = c * DD_CHICAGO_LANE;
    street(&streets, true, x, x < lx - 1000 ? z0 : lz, z1, 0, road);
  }
  for (int r = CITY_R0; r <= CITY_R1 + 1; r++) {
    const double z = r * DD_CHICAGO_LANE;
    street(&streets, false, z, x0, z > lz + 1000 ? x1 : lx, -4, road);
  }
  // The shore: walls from the streets down to the lake bed.
  const double y0 = DD_CHICAGO_LAKE_BED;
  const double west[4][3] = {{lx, y0, z0}, {lx, y0, lz}, {lx, 0, lz}, {lx, 0, z0}};
  const double north[4][3] = {{lx, y0, lz}, {x1, y0, lz}, {x1, 0, lz}, {lx, 0, lz}};
  ds_face(&ground, west, 4, STONE, brick, 800, true);
  ds_face(&ground, north, 4, STONE, brick, 800, true);
  // Each block: up to four towers of their own heights about a court.
  FLTW_Node &city = fltw_add_node(&m.nodes, FLTW_OBJECT, "blocks");
  for (int c = CITY_C0; c <= CITY_C1; c++)
    for (int r = CITY_R0; r <= CITY_R1; r++) {
      double box[4], height = 0;
      if (!chicago_building(c, r, box, &height)) continue;
      const Rgb tint = (c + r) % 3 == 0 ? Rgb{200, 215, 255} : (c + r) % 3 == 1 ? Rgb{255, 225, 200}
                                                                                : Rgb{235, 235, 235};
      for (const Tower &t : block_towers(c, r, box, height))
        tower(&city, t.x0, t.x1, t.z0, t.z1, t.h, tint, windows, paving);
    }
  // The searchlights' tower and the burning block.
  tower(&city, 11482 - 900, 11482 + 900, 1386 - 900, 1386 + 900, DD_CHICAGO_TOWER_Y,
        Rgb{200, 215, 255}, windows, paving);
  dd_block(&city, -44400, DD_CHICAGO_FIRE_BLOCK_Y / 2, -34000, 2100, DD_CHICAGO_FIRE_BLOCK_Y / 2,
           2700, BRICK);
  for (FLTW_Face &f : city.faces)
    if (f.texture < 0 && f.vertices.size() == 4) {
      f.texture = brick;
      fltw_face_color(&f, 200, 140, 120);
      for (FLTW_Vertex &v : f.vertices) {
        v.has_uv = true;
        v.uv[0] = float((v.pos[0] + v.pos[1]) / 900), v.uv[1] = float(v.pos[2] / 900);
      }
    }
  // The light on the tower's roof.
  FLTW_Node *up = dd_part(&m.nodes, "uplight");
  dd_block(&fltw_add_node(&up->children, FLTW_OBJECT, "lamp"), 11482, DD_CHICAGO_TOWER_Y + 60,
           1386, 60, 60, 60, LAMP);
  return m;
}

// The roof lights: a panel of light tubes in their frames on every
// building's roof, warm white and cool white by turns (the model is drawn
// unlit: the face colour tints the tubes' picture).
FLTW_Model dd_chliteon() {
  FLTW_Model m;
  m.name = "chliteon";
  const int tubes = ds_texture(&m, DS_LAMP);
  FLTW_Node &o = fltw_add_node(&m.nodes, FLTW_OBJECT, "panels");
  for (int c = CITY_C0; c <= CITY_C1; c++)
    for (int r = CITY_R0; r <= CITY_R1; r++) {
      double box[4], height = 0;
      if (!chicago_building(c, r, box, &height)) continue;
      const Tower t = block_towers(c, r, box, height)[0];
      const double cx = (t.x0 + t.x1) / 2, cz = (t.z0 + t.z1) / 2, y = t.h + 2;
      const double q[4][3] = {{cx - 600, y, cz + 600}, {cx + 600, y, cz + 600},
                              {cx + 600, y, cz - 600}, {cx - 600, y, cz - 600}};
      dd_quad(&o, q, (c + r) % 2 ? LAMP : COOL_LAMP, tubes, false);
      // The picture once across the panel: two rows of four tubes.
      static const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
      FLTW_Face &f = o.faces.back();
      for (int k = 0; k < 4; k++) {
        f.vertices[size_t(k)].uv[0] = uv[k][0];
        f.vertices[size_t(k)].uv[1] = uv[k][1];
      }
    }
  return m;
}

// The lake's surface over its corner and beyond the box.
FLTW_Model dd_chiwater() {
  FLTW_Model m;
  m.name = "chiwater";
  const int wave = fltw_add_texture(&m, "RVR000");
  dd_floor(&fltw_add_node(&m.nodes, FLTW_OBJECT, "lake"), DD_CHICAGO_LAKE[0],
           DD_CHICAGO_MAX_X + DD_CHICAGO_MARGIN, DD_CHICAGO_MIN_Z - DD_CHICAGO_MARGIN,
           DD_CHICAGO_LAKE[3], DD_CHICAGO_WATER_Y, 4, LAKE, wave);
  return m;
}

// The skyline round the box: dark walls of towers, and the moon, a part
// the level keeps over the player (its ball stands high in the south).
FLTW_Model dd_chiedge() {
  FLTW_Model m;
  m.name = "chiedge";
  FLTW_Node &o = fltw_add_node(&m.nodes, FLTW_OBJECT, "skyline");
  const int win = ds_texture(&m, DS_WINDOWS);
  const double M = DD_CHICAGO_MARGIN;
  const double x0 = DD_CHICAGO_MIN_X - M, x1 = DD_CHICAGO_MAX_X + M;
  const double z0 = DD_CHICAGO_MIN_Z - M, z1 = DD_CHICAGO_MAX_Z + M;
  for (int k = 0; k < 12; k++) {
    const double t0 = k / 12.0, t1 = (k + 1) / 12.0, y = 6000 + (k * 5 % 7) * 1500;
    const double n[4][3] = {{x0 + (x1 - x0) * t0, 0, z0}, {x0 + (x1 - x0) * t1, 0, z0},
                            {x0 + (x1 - x0) * t1, y, z0}, {x0 + (x1 - x0) * t0, y, z0}};
    const double s[4][3] = {{x0 + (x1 - x0) * t1, 0, z1}, {x0 + (x1 - x0) * t0, 0, z1},
                            {x0 + (x1 - x0) * t0, y, z1}, {x0 + (x1 - x0) * t1, y, z1}};
    const double w[4][3] = {{x0, 0, z0 + (z1 - z0) * t1}, {x0, 0, z0 + (z1 - z0) * t0},
                            {x0, y, z0 + (z1 - z0) * t0}, {x0, y, z0 + (z1 - z0) * t1}};
    const double e[4][3] = {{x1, 0, z0 + (z1 - z0) * t0}, {x1, 0, z0 + (z1 - z0) * t1},
                            {x1, y, z0 + (z1 - z0) * t1}, {x1, y, z0 + (z1 - z0) * t0}};
    for (const auto *q : {n, s, w, e}) ds_face(&o, q, 4, Rgb{150, 150, 170}, win, 3000, true);
  }
  // The night sky rides with the moon round the player: a starry dome
  // near enough for the haze (thicker the higher the player flies) to
  // leave its stars, reaching below the player so that a look down from
  // high over the city meets stars where the haze hides the streets; the
  // moon low in the south.
  FLTW_Node *moon = dd_part(&m.nodes, "moon");
  ds_dome(&fltw_add_node(&moon->children, FLTW_OBJECT, "sky"), 0, 0, 0, 12000, -2500, 9000, 3000,
          6000, 12, Rgb{255, 255, 255}, ds_texture(&m, DS_STARS), 1500);
  dd_block(&fltw_add_node(&moon->children, FLTW_OBJECT, "disc"), 2000, 4200, 7000, 500, 500,
           120, MOON);
  return m;
}

// The street lamps ".../lit01" to ".../lit12" along the lake front.
FLTW_Model dd_chlite() {
  FLTW_Model m;
  m.name = "chlite";
  for (int k = 1; k <= DD_CHICAGO_STREET_LIGHTS; k++) {
    char name[32];
    std::snprintf(name, sizeof name, "lit%02d", k);
    FLTW_Node *part = dd_part(&m.nodes, name);
    FLTW_Node &o = fltw_add_node(&part->children, FLTW_OBJECT, "lamp");
    const double x = -3000 - k * 1500.0, z = 20000;
    dd_block(&o, x, 400, z, 30, 400, 30, STEEL);
    dd_block(&o, x, 840, z, 80, 40, 80, LAMP);
  }
  return m;
}

// A model of a body and its parts, shaped as what it is.
struct ChicagoModel {
  const char *file;
  const char *name;
  double size;
  Rgb colour;
  const char *parts;
  Shape shape;
};
const ChicagoModel chicago_plain[] = {
    {"park.flt", "park", 600, GREEN, nullptr, SHAPE_PARK},
    {"cgt005.flt", "cgt005", 500, GREEN, nullptr, SHAPE_TREE},
    {"search.flt", "search", 200, STEEL, "beam", SHAPE_LAMP},
    {"clock.flt", "clock", 250, STONE, "min,hour", SHAPE_CLOCK},
    {"chtraf.flt", "chtraf", 150, STEEL, "bem", SHAPE_LAMP},
    {"meg.flt", "meg", 1500, GLASS, nullptr, SHAPE_HALL},
    {"car1.flt", "car1", 250, RED, nullptr, SHAPE_CAR},
    {"car2.flt", "car2", 250, BLUE, nullptr, SHAPE_CAR},
    {"car3.flt", "car3", 250, WHITE, nullptr, SHAPE_CAR},
    {"chblock.flt", "chblock", 800, BRICK, nullptr, SHAPE_HALL},
    {"teleport.flt", "teleport", 700, GOLD, "rotate", SHAPE_RING},
    {"chcafe.flt", "chcafe", 700, BRICK, "cafe,cafe2", SHAPE_HALL},
    {"chtrain.flt", "chtrain", 700, STEEL, "beam", SHAPE_TRAIN},
    {"FTRUCK.flt", "ftruck", 400, RED, "bem", SHAPE_TRUCK},
    {"FTRUCK2.flt", "ftruck2", 400, RED, "bem", SHAPE_TRUCK},
    {"POCAR.flt", "pocar", 250, BLUE, nullptr, SHAPE_CAR},
    {"747.flt", "747", 2500, WHITE, nullptr, SHAPE_PLANE},
    {"lasgun.flt", "lasgun", 300, STEEL, "mov/mov2,flash", SHAPE_GUN},
    {"supercar.flt", "supercar", 400, NEON, nullptr, SHAPE_CAR},
    {"poheli.flt", "poheli", 500, BLUE, "hblade", SHAPE_HELI},
    {"time.flt", "time", 500, GOLD, "glow,dark", SHAPE_PLAIN},
};

void dd_chicago_models(std::vector<BuiltModel> *out) {
  out->push_back({"chi.flt", dd_chi()});
  out->push_back({"chiedge.flt", dd_chiedge()});
  out->push_back({"chlite.flt", dd_chlite()});
  out->push_back({"chliteon.flt", dd_chliteon()});
  out->push_back({"chiwater.flt", dd_chiwater()});
  for (const ChicagoModel &p : chicago_plain)
    out->push_back({p.file, ds_shaped(p.name, p.shape, p.size, p.colour, p.parts)});
  // The port rings (imported as PORTRING): five sections that shots damage.
  out->push_back({"plasring.flt", ds_port_ring("plasring", 600, STEEL)});
  // The city is written in feet, the scene's own units: the import keeps
  // them as written.
  for (BuiltModel &b : *out) b.model.units = 4;
}

const Animation chicago_animations[] = {
    {"ENG", 6, {255, 140, 20}},  {"ROC", 6, {200, 60, 40}},  {"POC", 4, {40, 60, 255}},
    {"NON", 6, {60, 62, 70}},    {"RVR", 8, {20, 45, 90}},   {"CHB", 4, {255, 60, 200}},
    {"IGN", 6, {250, 120, 30}, "IGNITE"},
};

const Sound chicago_sounds[] = {
    {"WIND.WAV", GD_SYNTH_NOISE, 2.0},     {"FIRE.WAV", GD_SYNTH_NOISE, 1.5},
    {"THUNDER1.WAV", GD_SYNTH_NOISE, 1.5}, {"THUNDER2.WAV", GD_SYNTH_NOISE, 1.2},
    {"TRAIN.WAV", GD_SYNTH_SQUARE, 1.0},   {"SIREN2.WAV", GD_SYNTH_SWEEP, 1.0},
    {"PLANE.WAV", GD_SYNTH_SQUARE, 1.2},
};
const Sound chicago_hints[] = {
    {"HIN022.WAV", GD_SYNTH_SINE, 0.6},  // the results screen's voice line
    {"HIN041.WAV", GD_SYNTH_SINE, 0.6},
};

}  // namespace

const double DD_CHICAGO_LAKE[4] = {7000, DD_CHICAGO_MAX_X + DD_CHICAGO_MARGIN,
                                   DD_CHICAGO_MIN_Z - DD_CHICAGO_MARGIN, -18000};

const DD_GroundPoint *DD_chicago_points(int *count) {
  *count = int(std::size(chicago_points));
  return chicago_points;
}

int DD_chicago_model_count() {
  std::vector<BuiltModel> all;
  dd_chicago_models(&all);
  return int(all.size());
}

std::string DD_chicago_model_file(int index) {
  std::vector<BuiltModel> all;
  dd_chicago_models(&all);
  return index >= 0 && index < int(all.size()) ? all[size_t(index)].file : std::string();
}

void DD_chicago_tour(std::vector<uint8_t> *out) {
  // Down the lake front from the start, the camera behind and above.
  const float start[3] = {-2020.0f, 1466.0f, 22375.0f}, step[3] = {0, 0, -120.0f};
  const float turn[3] = {0, 0, 0}, offset[3] = {0, 1534.0f, 2500.0f};
  const float camera_turn[3] = {-0.2f, 0, 0};
  dd_straight_tour(DD_CHICAGO_LEVEL, "CHITRK00.mtk", start, step, turn, offset, camera_turn, out);
}

int DD_write_chicago(const std::string &root,
                     int (*save)(const std::string &path, const std::vector<uint8_t> &bytes)) {
  const std::string dir = root + "/chicago/";
  std::vector<BuiltModel> all;
  dd_chicago_models(&all);
  if (dd_write_built(dir, all, save) != 0) return -1;
  if (ds_write_bank(dir, chicago_animations, int(std::size(chicago_animations)), "chicago.t97",
                    save) != 0)
    return -1;
  std::vector<uint8_t> bytes;
  dd_sound_bank(chicago_sounds, int(std::size(chicago_sounds)), &bytes);
  if (save(dir + "chicago.s97", bytes) != 0) return -1;
  dd_sound_bank(chicago_hints, int(std::size(chicago_hints)), &bytes);
  if (save(dir + "chi_hint.s97", bytes) != 0) return -1;
  DD_chicago_tour(&bytes);
  return save(root + "/track/CHITRK00.mtk", bytes);
}
