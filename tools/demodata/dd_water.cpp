// The sea level's data (water/ and track/WATTRK00.mtk), all generated: the
// sea floor, the water surface, the island, the radar building and the oil
// rig as collision surfaces; every model the level imports, with the parts
// the level looks up by path as named groups; the texture bank and its
// animations; the two sound banks; the shark and glider paths.
//
// Coordinates below are the game's (y up, forward -z) and become the
// file's (z up) through dd_file(): game (x, y, z) is file (x, -z, y).

#include <algorithm>
#include <cmath>
#include <functional>
#include <cstdio>
#include <iterator>
#include <cstring>
#include <string>
#include <vector>

#include "dd_kit.h"
#include "dd_shapes.h"
#include "dd_public.h"
#include "fltw_public.h"
#include "gd_3df.h"
#include "gd_path.h"
#include "gd_sound.h"
#include "gd_track.h"
#include "gd_write.h"

using namespace ddkit;

namespace {

const Rgb SAND{210, 190, 130}, SEA{30, 80, 150}, STEEL{110, 115, 125}, RUST{150, 80, 40},
    GREYS{160, 160, 170}, PALMG{50, 140, 60}, WHITE{235, 235, 235}, GOLD{230, 200, 40};

// The level's own pictures (water.t97 beside the animations' first frames).
const TextureDef T_SAND{"wsand.rgb", DT_NOISE, {220, 200, 140}, {170, 150, 100}, 11};
const TextureDef T_ROCK{"wrock.rgb", DT_ROCK, {95, 90, 85}, {150, 140, 120}, 12};
const TextureDef T_GRASS{"wgrass.rgb", DT_GRASS, {60, 125, 45}, {120, 165, 70}, 13};
const TextureDef T_STEEL{"wsteel.rgb", DT_PLATES, {120, 125, 135}, {165, 170, 180}, 14};
const TextureDef T_RUST{"wrust.rgb", DT_PLATES, {150, 75, 35}, {105, 60, 40}, 15};
const TextureDef T_HULL{"whull.rgb", DT_PLATES, {85, 90, 100}, {125, 128, 138}, 16};
const TextureDef T_CONC{"wconc.rgb", DT_NOISE, {150, 150, 148}, {195, 190, 180}, 17};
const TextureDef T_WIN{"wwin.rgb", DT_WINDOWS, {170, 170, 180}, {255, 235, 160}, 18};
const TextureDef T_FISH{"wfish.rgb", DT_SCALES, {150, 150, 150}, {250, 250, 240}, 19};
const TextureDef T_SHARK{"wshark.rgb", DT_SCALES, {85, 95, 110}, {215, 220, 225}, 20};
const TextureDef T_LEAF{"wleaf.rgb", DT_LEAVES, {25, 85, 25}, {90, 170, 60}, 21};
const TextureDef T_BARK{"wbark.rgb", DT_PLANKS, {105, 75, 45}, {150, 110, 70}, 22};
const TextureDef T_CLOUD{"wcloud.rgb", DT_CLOUD, {200, 215, 235}, {255, 255, 255}, 23};
const TextureDef T_SPECK{"wspeck.rgb", DT_DOT, {90, 120, 150}, {240, 250, 255}, 24};
const TextureDef T_PAINT{"wpaint.rgb", DT_PLATES, {225, 225, 230}, {195, 200, 210}, 25};
// Thin cloud over the sky's own colours.
const TextureDef T_HAZE{"whaze.rgb", DT_CLOUD, {150, 170, 210}, {255, 255, 255}, 26};
const TextureDef kTextures[] = {T_HAZE, T_SAND, T_ROCK,  T_GRASS, T_STEEL, T_RUST, T_HULL,
                                T_CONC, T_WIN,   T_FISH,  T_SHARK, T_LEAF, T_BARK,
                                T_CLOUD, T_SPECK, T_PAINT};

const Rgb TEXW{235, 235, 235};  // the colour of a face its texture colours

// Small deterministic numbers for scattering things.
double scatter(int i, int k) {
  uint32_t h = uint32_t(i) * 2654435761u ^ uint32_t(k) * 40503u;
  h = (h ^ (h >> 15)) * 2246822519u;
  h ^= h >> 13;
  return double(h % 10000) / 10000.0;
}

// The models that are plain blocks with their named parts.
const PlainModel dd_plain_models[] = {
    {"wgun.flt", "wgun", 800, STEEL, "off,base,yro/xro/recoil,flash,yy1,yy2"},
    {"aex002.flt", "aex002", 300, GOLD, nullptr},
    {"teleport.flt", "teleport", 1500, GOLD, "rotate"},
    {"multiblk.flt", "multiblk", 3000, STEEL, nullptr},
    {"wshield.flt", "wshield", 1000, SEA, "sh0,sh1,sh2,sh3"},
    // The heavy gun's shield stands at scale 53.1: a block of 45 keeps
    // its west face 2600 east of where the CAVITATE submarine leaves the
    // base, clear of the way it turns out on at every difficulty (at 60 the
    // slowest turned into its corner and blew up, a kill for a player
    // who had done nothing).
    {"shield.flt", "shield", 45, SEA, nullptr},
    {"subwat.flt", "subwat", 1500, STEEL, nullptr},
    {"submini.flt", "submini", 400, STEEL, nullptr},
    {"lasgun.flt", "lasgun", 300, STEEL, nullptr},
    {"time.flt", "time", 500, GOLD, nullptr},
    {"nukeico1.flt", "nukeico1", 300, GOLD, nullptr},
    {"nukeico2.flt", "nukeico2", 300, GOLD, nullptr},
    {"nukeico3.flt", "nukeico3", 300, GOLD, nullptr},
    {"nukeico4.flt", "nukeico4", 300, GOLD, nullptr},
    {"nukeico5.flt", "nukeico5", 300, GOLD, nullptr},
    {"torp.flt", "torp", 100, STEEL, nullptr},
};

FLTW_Node &obj(std::vector<FLTW_Node> *list, const char *name) {
  return fltw_add_node(list, FLTW_OBJECT, name);
}
// An object inside the named part (made when missing).
FLTW_Node &part_obj(FLTW_Model *m, const char *path) {
  return obj(&dd_part(&m->nodes, path)->children, "p");
}

// The fish files and the definitions the level imports them as.
const char *const dd_fish_files[DD_WATER_FISH] = {"fish01", "fish06", "fish08", "fish12",
                                                  "fish14", "fish15", "fish18", "fish21"};
const Rgb kFishColours[DD_WATER_FISH] = {{250, 170, 60}, {240, 220, 80},  {120, 180, 240},
                                         {240, 120, 150}, {160, 230, 160}, {250, 250, 250},
                                         {230, 90, 60},   {170, 140, 230}};

// A swimmer along -z: an oval body, a tail fin swung by swing (radians)
// and a fin on the back.
void swimmer(FLTW_Node *o, double length, double height, double width, double swing, Rgb c,
             int tex, double fin) {
  const Look body{c, tex, length / 2};
  ds_ball(o, {0, 0, 0}, width, height, length / 2, 3, 6, body);
  const double tz = length / 2 * 0.9, tl = length * 0.35;
  const double sx = std::sin(swing) * tl, sz = std::cos(swing) * tl;
  const Look finl{Rgb{c.r * 3 / 4, c.g * 3 / 4, c.b * 3 / 4}, tex, length / 2, true};
  ds_tri(o, {0, 0, tz}, {sx, height * 0.9, tz + sz}, {sx, -height * 0.9, tz + sz}, finl);
  if (fin > 0) ds_tri(o, {0, height * 0.8, -length * 0.1}, {0, height * 0.8, length * 0.2},
                      {0, height * 0.8 + fin, length * 0.15}, finl);
}

FLTW_Model dd_fish(FLTW_Model *m0, int kind) {
  FLTW_Model m;
  m.name = dd_fish_files[kind];
  (void)m0;
  const int tex = dt_use(&m, T_FISH);
  // Ten tail frames ".../FISHkk00" to ".../FISHkk09", the tail swinging
  // through one beat; each frame's body is a "fish", the name a drawn
  // school shows under.
  for (int f = 0; f < 10; f++) {
    char name[32];
    std::snprintf(name, sizeof name, "FISH%02d%02d", kind, f);
    const double len = 70 + 12 * kind;
    swimmer(&obj(&dd_part(&m.nodes, name)->children, "fish"), len, len * 0.28, len * 0.12, 0.5 * std::sin(f * 0.628), kFishColours[kind],
            tex, len * 0.15);
  }
  return m;
}

FLTW_Model dd_sharks() {
  FLTW_Model m;
  m.name = "sharkani";
  const int tex = dt_use(&m, T_SHARK);
  for (int f = 0; f < 8; f++) {
    char name[32];
    std::snprintf(name, sizeof name, "shark%02d", f);
    swimmer(&part_obj(&m, name), 900, 150, 130, 0.45 * std::sin(f * 0.785), Rgb{150, 160, 175},
            tex, 260);
  }
  return m;
}

// The sea floor's two openings into the cave (min x, max x, min z, max z):
// the trench down to the tunnel's mouth and the chimney at its far end.
struct FloorHole {
  double x0, x1, z0, z1;
};
const FloorHole kCaveHoles[2] = {
    {DD_WATER_SEACAVE_X[1], DD_WATER_SEACAVE_X[0], DD_WATER_SEACAVE_Z[0], DD_WATER_SEACAVE_Z[1]},
    {DD_WATER_SEACAVE_X[3], DD_WATER_SEACAVE_X[2], DD_WATER_SEACAVE_Z[0], DD_WATER_SEACAVE_Z[1]},
};

bool near_hole(double x, double z, double margin) {
  for (const FloorHole &h : kCaveHoles)
    if (x > h.x0 - margin && x < h.x1 + margin && z > h.z0 - margin && z < h.z1 + margin) return true;
  return false;
}

// A rough rock face over the quad a b c d, cut into nu x nv cells (a to b
// the first way, b to c the second) whose inner corners stand out of the
// plane or back by up to rough; the edges stay in the plane, so that the
// face meets its neighbours. The corners are turned, when they must be, so
// that the face looks toward facing.
void rock_face(FLTW_Node *o, Pt a, Pt b, Pt c, Pt d, Pt facing, int nu, int nv, const Look &look,
               double rough) {
  auto cross = [](Pt u, Pt v) { return Pt{u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x}; };
  const Pt u{b.x - a.x, b.y - a.y, b.z - a.z}, v{d.x - a.x, d.y - a.y, d.z - a.z};
  Pt n = cross(u, v);
  if (n.x * facing.x + n.y * facing.y + n.z * facing.z < 0) {
    std::swap(b, d);
    std::swap(nu, nv);
    n = Pt{-n.x, -n.y, -n.z};
  }
  const double nl = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
  auto at = [&](int i, int j) {
    const double s = double(i) / nu, t = double(j) / nv;
    const double wa = (1 - s) * (1 - t), wb = s * (1 - t), wc = s * t, wd = (1 - s) * t;
    Pt p{a.x * wa + b.x * wb + c.x * wc + d.x * wd, a.y * wa + b.y * wb + c.y * wc + d.y * wd,
         a.z * wa + b.z * wb + c.z * wc + d.z * wd};
    if (i > 0 && i < nu && j > 0 && j < nv && nl > 0) {
      const double k = rough * (2 * scatter(int(std::lround(p.x + 3 * p.y)), int(std::lround(p.z - p.y))) - 1) / nl;
      p = Pt{p.x + n.x * k, p.y + n.y * k, p.z + n.z * k};
    }
    return p;
  };
  for (int j = 0; j < nv; j++)
    for (int i = 0; i < nu; i++) {
      ds_tri(o, at(i, j), at(i + 1, j), at(i + 1, j + 1), look);
      ds_tri(o, at(i, j), at(i + 1, j + 1), at(i, j + 1), look);
    }
}

// Cells of about this size along a length.
int cells(double length, double size) { return std::max(1, int(std::lround(std::fabs(length) / size))); }

// The sea cave under the floor (see DD_WATER_SEACAVE_X): the trench's
// sandy ramp from a low lip down to the tunnel's mouth under a rock ridge,
// the tunnel with its rock sides, ceiling and hanging spikes, and the
// chimney up to the floor, rocks round both openings. The sides lean out
// so that the light from above reaches them. Every face looks into the
// cave; all of it is the sea floor's, so the craft meets its walls as it
// meets the floor.
void sea_cave(FLTW_Model *m, int rock, int sand) {
  FLTW_Node &o = obj(&m->nodes, "cave");
  const double XE = DD_WATER_SEACAVE_X[0], XM = DD_WATER_SEACAVE_X[1], XC = DD_WATER_SEACAVE_X[2],
               XW = DD_WATER_SEACAVE_X[3];
  const double FY = DD_WATER_FLOOR_Y, CY = DD_WATER_CAVE_Y, TOP = DD_WATER_SEACAVE_TOP, LIP = FY - 300;
  // The sides at height y.
  auto z0 = [&](double y) { return DD_WATER_SEACAVE_Z[0] + (FY - y) * 0.5; };
  auto z1 = [&](double y) { return DD_WATER_SEACAVE_Z[1] - (FY - y) * 0.5; };
  const Look wall{Rgb{215, 200, 180}, rock, 1500}, roof{Rgb{170, 160, 150}, rock, 1500},
      ground{Rgb{215, 200, 160}, sand, 1500};
  const Pt up{0, 1, 0}, down{0, -1, 0}, east{1, 0, 0}, west{-1, 0, 0}, south{0, 0, 1}, north{0, 0, -1};
  const int nz = cells(z1(CY) - z0(CY), 1000), nt = cells(XE - XM, 1200), nx = cells(XM - XC, 1200),
            nc = cells(XC - XW, 1250);
  // The trench: its lip, its ramp and its sides.
  rock_face(&o, {XE, LIP, z0(LIP)}, {XE, LIP, z1(LIP)}, {XE, FY, z1(FY)}, {XE, FY, z0(FY)}, west, nz, 1, wall, 0);
  rock_face(&o, {XE, LIP, z0(LIP)}, {XM, CY, z0(CY)}, {XM, CY, z1(CY)}, {XE, LIP, z1(LIP)}, up, nt, nz, ground, 60);
  rock_face(&o, {XE, LIP, z0(LIP)}, {XM, CY, z0(CY)}, {XM, FY, z0(FY)}, {XE, FY, z0(FY)}, south, nt, 3, wall, 250);
  rock_face(&o, {XE, LIP, z1(LIP)}, {XM, CY, z1(CY)}, {XM, FY, z1(FY)}, {XE, FY, z1(FY)}, north, nt, 3, wall, 250);
  // The rock over the tunnel's mouth and over its far end.
  rock_face(&o, {XM, TOP, z0(TOP)}, {XM, TOP, z1(TOP)}, {XM, FY, z1(FY)}, {XM, FY, z0(FY)}, east, nz, 1, wall, 0);
  rock_face(&o, {XC, TOP, z0(TOP)}, {XC, TOP, z1(TOP)}, {XC, FY, z1(FY)}, {XC, FY, z0(FY)}, west, nz, 1, wall, 0);
  // The tunnel.
  rock_face(&o, {XM, CY, z0(CY)}, {XC, CY, z0(CY)}, {XC, CY, z1(CY)}, {XM, CY, z1(CY)}, up, nx, nz, ground, 60);
  rock_face(&o, {XM, TOP, z0(TOP)}, {XC, TOP, z0(TOP)}, {XC, TOP, z1(TOP)}, {XM, TOP, z1(TOP)}, down, nx, nz, roof, 250);
  rock_face(&o, {XM, CY, z0(CY)}, {XC, CY, z0(CY)}, {XC, TOP, z0(TOP)}, {XM, TOP, z0(TOP)}, south, nx, 3, wall, 250);
  rock_face(&o, {XM, CY, z1(CY)}, {XC, CY, z1(CY)}, {XC, TOP, z1(TOP)}, {XM, TOP, z1(TOP)}, north, nx, 3, wall, 250);
  // The chimney.
  const int ny = cells(FY - CY, 1300);
  rock_face(&o, {XC, CY, z0(CY)}, {XW, CY, z0(CY)}, {XW, CY, z1(CY)}, {XC, CY, z1(CY)}, up, nc, nz, ground, 60);
  rock_face(&o, {XW, CY, z0(CY)}, {XW, CY, z1(CY)}, {XW, FY, z1(FY)}, {XW, FY, z0(FY)}, east, nz, ny, wall, 250);
  rock_face(&o, {XC, CY, z0(CY)}, {XW, CY, z0(CY)}, {XW, FY, z0(FY)}, {XC, FY, z0(FY)}, south, nc, ny, wall, 250);
  rock_face(&o, {XC, CY, z1(CY)}, {XW, CY, z1(CY)}, {XW, FY, z1(FY)}, {XC, FY, z1(FY)}, north, nc, ny, wall, 250);
  // Spikes hanging from the ceiling by the sides, stones on the floor.
  const Look spike{Rgb{195, 180, 160}, rock, 800};
  for (int i = 0; i < 12; i++) {
    const double x = XM - 900 - (XM - XC - 1800) * (i + scatter(i, 31) * 0.6) / 12;
    const double z = i % 2 ? z0(TOP) + 900 + 400 * scatter(i, 32) : z1(TOP) - 900 - 400 * scatter(i, 32);
    ds_tube(&o, {x, TOP + 50, z}, {x, TOP - 500 - 600 * scatter(i, 33), z}, 350, 0, 6, spike, false);
    const double sx = XM - (XM - XC) * scatter(i, 34), sz = i % 2 ? z1(CY) - 300 : z0(CY) + 300;
    ds_ball(&o, {sx, CY, sz}, 450, 300, 380, 2, 6, spike, 0, 90);
  }
  // Rocks round the openings and a ridge over the mouth.
  FLTW_Node &rim = obj(&m->nodes, "caverim");
  const Look boulder{Rgb{200, 190, 175}, rock, 1500};
  for (const FloorHole &h : kCaveHoles) {
    int k = 0;
    for (double x = h.x0 + 700; x < h.x1; x += 2300, k++)
      for (double z : {h.z0 - 1300, h.z1 + 1300}) {
        const double r = 800 + 500 * scatter(k, int(z));
        ds_ball(&rim, {x, FY - 150, z}, r, 500 + 300 * scatter(k, 35), r * 0.9, 3, 7, boulder, 0, 90);
      }
    ds_ball(&rim, {h.x0 - 1400, FY - 100, (h.z0 + h.z1) / 2}, 1500, 1400, (h.z1 - h.z0) / 2 + 1800, 3, 9,
            boulder, 0, 90);
  }
  ds_ball(&rim, {XE + 1400, FY - 100, (z0(FY) + z1(FY)) / 2}, 1000, 500, (z1(FY) - z0(FY)) / 2 + 1200, 3, 9,
          boulder, 0, 90);
}

// The sea floor: sand under the whole sea with the openings of the cave,
// scattered low rocks, the gate the battle subs' leader opens and the cave.
// Lit so that an import with retained materials names its colours
// "<model>/<n>".
FLTW_Model dd_watflr() {
  FLTW_Model m;
  m.name = "watflr";
  const int sand = fltw_add_texture(&m, "WFL000");
  const int rock = dt_use(&m, T_ROCK);
  FLTW_Node &floor = obj(&m.nodes, "floor");
  const double x0 = DD_WATER_MIN_X - DD_WATER_MARGIN, x1 = DD_WATER_MAX_X + DD_WATER_MARGIN;
  const double z0 = DD_WATER_MIN_Z - DD_WATER_MARGIN, z1 = DD_WATER_MAX_Z + DD_WATER_MARGIN;
  // The floor in rectangles between the openings' edges, each cut into
  // cells of about 11000.
  std::vector<double> xs{x0, x1}, zs{z0, z1};
  for (const FloorHole &h : kCaveHoles) {
    xs.insert(xs.end(), {h.x0, h.x1});
    zs.insert(zs.end(), {h.z0, h.z1});
  }
  for (std::vector<double> *v : {&xs, &zs}) {
    std::sort(v->begin(), v->end());
    v->erase(std::unique(v->begin(), v->end()), v->end());
  }
  for (size_t i = 0; i + 1 < xs.size(); i++)
    for (size_t k = 0; k + 1 < zs.size(); k++) {
      if (near_hole((xs[i] + xs[i + 1]) / 2, (zs[k] + zs[k + 1]) / 2, 0)) continue;
      ds_grid(&floor, xs[i], xs[i + 1], zs[k], zs[k + 1], cells(xs[i + 1] - xs[i], 11000),
              cells(zs[k + 1] - zs[k], 11000), [](double, double) { return DD_WATER_FLOOR_Y; },
              [](double x, double, double z) {
                const double kk = 0.85 + 0.15 * std::sin(x / 9000) * std::cos(z / 7000);
                return Rgb{int(230 * kk), int(215 * kk), int(170 * kk)};
              },
              sand, 2500);
    }
  // Low rocks, clear of the water where the subs run (their tops stay
  // under 2000) and of the cave's openings.
  FLTW_Node &rocks = obj(&m.nodes, "rocks");
  for (int i = 0; i < 90; i++) {
    const double x = DD_WATER_MIN_X + scatter(i, 1) * (DD_WATER_MAX_X - DD_WATER_MIN_X);
    const double z = DD_WATER_MIN_Z + scatter(i, 2) * (DD_WATER_MAX_Z - DD_WATER_MIN_Z);
    const double r = 600 + 1400 * scatter(i, 3);
    if (near_hole(x, z, r + 3000)) continue;
    ds_ball(&rocks, {x, DD_WATER_FLOOR_Y - 100, z}, r, 500 + 400 * scatter(i, 4), r * 0.8, 3, 7,
            Look{Rgb{200, 190, 175}, rock, 1500}, 0, 90);
  }
  dd_block(&fltw_add_node(&dd_part(&m.nodes, "not")->children, FLTW_OBJECT, "p"), -150000,
           DD_WATER_FLOOR_Y + 500, -40000, 2000, 500, 2000, RUST);
  sea_cave(&m, rock, dt_use(&m, T_SAND));
  return m;
}

// The wave frames ".../01" to ".../28": rings of light ripples on the
// surface around the start, each a little further along. The sea seen from
// below is SURFACE's ".../down", which has no collision surface: the level
// shows WATER whenever the craft is under water, and a face of WATER's own
// at the surface would hold the craft under it (and push it back down at
// each dip from above). So the ripples go to a surface of their own, which
// nothing meets, and the craft dives and surfaces anywhere.
FLTW_Model dd_water() {
  FLTW_Model m;
  m.name = "water";
  fltw_add_texture(&m, "WAV000");
  const int light = fltw_add_texture(&m, "WTL000");
  for (int i = 1; i <= 28; i++) {
    char name[32];
    std::snprintf(name, sizeof name, "%02d", i);
    dd_part(&m.nodes, name)->comment = "#geometry name=WATER_RIPPLES";
    FLTW_Node &o = part_obj(&m, name);
    const double y = DD_WATER_SURFACE_Y - 5;
    for (int k = 0; k < 6; k++) {
      const double x = -152000 + k * 3000 + i * 250.0, z = -35000 + scatter(k, i) * 12000;
      const Look l{Rgb{200, 230, 255}, light, 1500, true};
      ds_quad(&o, {x, y, z + 2500}, {x + 2600, y, z + 2500}, {x + 2600, y, z}, {x, y, z}, l);
    }
  }
  return m;
}

// The sky above the sea: the dome ".../sky" and the sun ".../usun" are
// moved each frame to (player x + 118000, 0, player z - 20000), so they
// are drawn about (-118000, 0, 20000); the clouds stay over the level.
constexpr double SKY_X = -118000, SKY_Z = 20000;
FLTW_Model dd_wattop() {
  FLTW_Model m;
  m.name = "wattop";
  const int cloud = dt_use(&m, T_CLOUD);
  ds_sky(&part_obj(&m, "sky"), {SKY_X, DD_WATER_SURFACE_Y - 3000, SKY_Z}, 120000,
         Rgb{150, 180, 215}, Rgb{45, 95, 185}, dt_use(&m, T_HAZE));
  // The sun: a bright disc up the light's way, turned to the viewer.
  FLTW_Node &sun = part_obj(&m, "usun");
  const Pt c{SKY_X + 26000, DD_WATER_SURFACE_Y + 44000, SKY_Z + 20000};
  ds_ball(&sun, c, 3500, 3500, 3500, 4, 10, Look{Rgb{255, 250, 210}, -1});
  ds_ball(&sun, c, 6000, 6000, 6000, 3, 10, Look{Rgb{255, 235, 170}, -1, 1000, true});
  FLTW_Node &clouds = part_obj(&m, "cloud");
  for (int i = 0; i < 24; i++) {
    const double x = DD_WATER_MIN_X - 20000 + scatter(i, 5) * 230000;
    const double z = DD_WATER_MIN_Z - 20000 + scatter(i, 6) * 230000;
    const double r = 6000 + 6000 * scatter(i, 7);
    ds_ball(&clouds, {x, 26000 + 4000 * scatter(i, 8), z}, r, r * 0.18, r * 0.7, 3, 10,
            Look{Rgb{255, 255, 255}, cloud, r, true}, -90, 90, false);
  }
  return m;
}

// The sea as seen from above (".../up", the first colour, "SURFACE/0"),
// from below (".../down"), and the sun's glitter on it from below
// (".../hilite") and from above (".../uhilite0"), both moved like the sky.
FLTW_Model dd_surface() {
  FLTW_Model m;
  m.name = "surface";
  const int wave = fltw_add_texture(&m, "WAV000");
  const int light = fltw_add_texture(&m, "WTL000");
  const double x0 = DD_WATER_MIN_X - DD_WATER_MARGIN, x1 = DD_WATER_MAX_X + DD_WATER_MARGIN;
  const double z0 = DD_WATER_MIN_Z - DD_WATER_MARGIN, z1 = DD_WATER_MAX_Z + DD_WATER_MARGIN;
  const double y = DD_WATER_SURFACE_Y;
  FLTW_Node &up = part_obj(&m, "up");
  ds_grid(&up, x0, x1, z0, z1, 16, 16, [y](double, double) { return y; },
          [](double x, double, double z) {
            const double k = 0.9 + 0.1 * std::sin(x / 13000 + z / 17000);
            return Rgb{int(90 * k), int(150 * k), int(210 * k)};
          },
          wave, 2500);
  FLTW_Node &down = part_obj(&m, "down");
  ds_grid(&down, x0, x1, z1, z0, 12, 12, [y](double, double) { return y - 2; },
          [](double, double, double) { return Rgb{110, 170, 220}; }, wave, 2500);
  auto glitter = [&](const char *name, double cx, double cz, double h, double r, bool above) {
    FLTW_Node &o = part_obj(&m, name);
    const Look l{Rgb{255, 250, 225}, light, 1200, true};
    (void)above;
    ds_quad(&o, {cx - r, h, cz + r}, {cx + r, h, cz + r}, {cx + r, h, cz - r}, {cx - r, h, cz - r}, l);
  };
  glitter("hilite", SKY_X + 6000, SKY_Z + 5000, y - 8, 6000, false);
  glitter("uhilite0", SKY_X + 16000, SKY_Z + 13000, y + 6, 9000, true);
  return m;
}

// The island: a flat top of grass at its height over the whole rectangle
// (the palms stand on it), a sand beach sloping into the sea around it,
// and rocks on the shore.
double island_height(double x, double z) {
  const double *r = DD_WATER_ISLAND;
  const double dx = std::max({r[0] - x, x - r[1], 0.0}), dz = std::max({r[2] - z, z - r[3], 0.0});
  const double d = std::sqrt(dx * dx + dz * dz);
  if (d <= 0) return DD_WATER_ISLAND_Y;
  return std::max(DD_WATER_SURFACE_Y - 400, DD_WATER_ISLAND_Y - d * 0.6);
}

FLTW_Model dd_island(bool mirrored) {
  FLTW_Model m;
  m.name = mirrored ? "wreflect" : "island";
  const int grass = dt_use(&m, T_GRASS), sand = dt_use(&m, T_SAND), rock = dt_use(&m, T_ROCK);
  FLTW_Node &top = obj(&m.nodes, "top");
  const double *r = DD_WATER_ISLAND;
  const double margin = 2500;
  // The flat top, cell for cell.
  ds_grid(&top, r[0], r[1], r[2], r[3], 8, 8, [](double, double) { return DD_WATER_ISLAND_Y; },
          [](double, double, double) { return TEXW; }, grass, 1500);
  // The beach: four slopes from the top's edge into the sea.
  auto slope = [&](Pt a, Pt b, Pt c, Pt d) { ds_quad(&top, a, b, c, d, Look{TEXW, sand, 1500}); };
  const double y0 = DD_WATER_ISLAND_Y, y1 = DD_WATER_SURFACE_Y - 400;
  const double X0 = r[0] - margin, X1 = r[1] + margin, Z0 = r[2] - margin, Z1 = r[3] + margin;
  slope({r[0], y0, r[3]}, {X0, y1, Z1}, {X1, y1, Z1}, {r[1], y0, r[3]});
  slope({r[1], y0, r[2]}, {X1, y1, Z0}, {X0, y1, Z0}, {r[0], y0, r[2]});
  slope({r[1], y0, r[3]}, {X1, y1, Z1}, {X1, y1, Z0}, {r[1], y0, r[2]});
  slope({r[0], y0, r[2]}, {X0, y1, Z0}, {X0, y1, Z1}, {r[0], y0, r[3]});
  // Sides down to the sea floor.
  ds_box(&top, X0, DD_WATER_FLOOR_Y, Z0, X1, y1, Z1, Look{Rgb{200, 190, 160}, sand, 2000}, false);
  FLTW_Node &rocks = obj(&m.nodes, "shore");
  for (int i = 0; i < 10; i++) {
    const double t = scatter(i, 9);
    const double x = i % 2 ? X0 + t * (X1 - X0) : (i % 4 ? X0 + 600 : X1 - 600);
    const double z = i % 2 ? (i % 4 == 1 ? Z0 + 600 : Z1 - 600) : Z0 + t * (Z1 - Z0);
    ds_ball(&rocks, {x, y1 + 200, z}, 700, 600, 500, 3, 6, Look{TEXW, rock, 1000}, -30, 90);
  }
  (void)island_height;
  return m;
}

// The radar building: the base's concrete platform (its top the raised
// flat), the building whose body ".../cment" the player destroys, twelve
// chunks ".../c01".."c12" on its roof, ".../whatslef" the rubble left, two
// towers ".../tw1", ".../tw2" and their dishes ".../rd1", ".../rd2".
FLTW_Model dd_wbuild() {
  FLTW_Model m;
  m.name = "wbuild";
  const int conc = dt_use(&m, T_CONC), win = dt_use(&m, T_WIN), steel = dt_use(&m, T_STEEL);
  const double *r = DD_WATER_WBUILD;
  const double y = DD_WATER_WBUILD_Y;
  ds_box(&obj(&m.nodes, "top"), r[0], DD_WATER_FLOOR_Y, r[2], r[1], y, r[3],
         Look{Rgb{200, 200, 195}, conc, 1500}, false);
  // The building stands at the platform's south-west corner, out of the
  // base's entrance hall and clear of its way through, which passes the
  // nuke token in the hall and leaves by the platform's east side.
  const double cx = r[0] + 1600, cz = r[2] + 1200;
  ds_box(&part_obj(&m, "whatslef"), cx - 1300, y, cz - 1100, cx + 1300, y + 250, cz + 1100,
         Look{Rgb{90, 85, 80}, conc, 800}, false);
  ds_box(&part_obj(&m, "cment"), cx - 1200, y, cz - 1000, cx + 1200, y + 1900, cz + 1000,
         Look{TEXW, win, 1000}, false);
  for (int i = 0; i < 12; i++) {
    char name[32];
    std::snprintf(name, sizeof name, "c%02d", i + 1);
    const double x = cx - 900 + (i % 4) * 600, z = cz - 600 + (i / 4) * 600;
    ds_box(&part_obj(&m, name), x - 250, y + 1900, z - 250, x + 250, y + 2200 + 60 * (i % 3), z + 250,
           Look{Rgb{190, 190, 185}, conc, 600}, false);
  }
  const double tx[2] = {r[1] - 700, r[1] - 700}, tz[2] = {r[2] + 700, r[3] - 700};
  for (int t = 0; t < 2; t++) {
    const char *tw = t ? "tw2" : "tw1", *rd = t ? "rd2" : "rd1";
    FLTW_Node &o = part_obj(&m, tw);
    ds_tube(&o, {tx[t], y, tz[t]}, {tx[t], y + 3200, tz[t]}, 260, 140, 6, Look{TEXW, steel, 800});
    FLTW_Node &d = part_obj(&m, rd);
    ds_tube(&d, {tx[t], y + 3300, tz[t]}, {tx[t] + 300, y + 3900, tz[t] - 300}, 700, 60, 10,
            Look{Rgb{235, 235, 240}, -1, 1000, true}, false);
  }
  return m;
}

// The oil rig: a supply platform on legs (the raised flat by the nuke
// token) and the rig itself where the level turns its parts: legs
// ".../pyl" and the broken one ".../badpyl", the deck ".../dck", the
// derrick ".../twr" in two halves (".../topout", ".../botout"), the pump
// ".../pmp", the drill ".../drill" and the chain ".../chn".
constexpr double RIG_X = -139300, RIG_Z = 41350, RIG_DECK = 6300;
FLTW_Model dd_oilrig(const char *name, bool chain) {
  FLTW_Model m;
  m.name = name;
  const int rust = dt_use(&m, T_RUST), steel = dt_use(&m, T_STEEL);
  const Look legs{TEXW, rust, 600}, deck{TEXW, steel, 800};
  const double *r = DD_WATER_OILRIG;
  FLTW_Node &top = obj(&m.nodes, "top");
  ds_box(&top, r[0], DD_WATER_OILRIG_Y - 300, r[2], r[1], DD_WATER_OILRIG_Y, r[3], deck);
  for (int k = 0; k < 4; k++) {
    const double x = k & 1 ? r[1] - 500 : r[0] + 500, z = k & 2 ? r[3] - 500 : r[2] + 500;
    ds_tube(&top, {x, DD_WATER_FLOOR_Y, z}, {x, DD_WATER_OILRIG_Y - 300, z}, 300, 300, 6, legs, false);
  }
  ds_box(&top, r[0] + 800, DD_WATER_OILRIG_Y, r[2] + 800, r[0] + 2600, DD_WATER_OILRIG_Y + 1200,
         r[2] + 2200, Look{TEXW, rust, 600}, false);
  // The rig.
  for (int k = 0; k < 4; k++) {
    const double x = RIG_X + (k & 1 ? 1200 : -1200), z = RIG_Z + (k & 2 ? 1200 : -1200);
    ds_tube(&part_obj(&m, k == 3 ? "badpyl" : "pyl"), {x, DD_WATER_FLOOR_Y, z}, {x, RIG_DECK, z},
            260, 220, 6, legs, false);
  }
  ds_box(&part_obj(&m, "dck"), RIG_X - 1700, RIG_DECK, RIG_Z - 1700, RIG_X + 1700, RIG_DECK + 250,
         RIG_Z + 1700, deck);
  const double tx = -139420;
  FLTW_Node &bot = part_obj(&m, "twr/botout");
  ds_tube(&bot, {tx, RIG_DECK + 250, RIG_Z}, {tx, 6950, RIG_Z}, 700, 520, 4, legs);
  ds_tube(&bot, {tx, 6950, RIG_Z}, {tx, 7420, RIG_Z}, 520, 350, 4, legs);
  FLTW_Node &topo = part_obj(&m, "twr/topout");
  ds_tube(&topo, {tx, 7420, RIG_Z}, {tx, 8900, RIG_Z}, 350, 80, 4, legs);
  ds_box(&part_obj(&m, "pmp"), -139267 - 350, RIG_DECK + 250, RIG_Z + 700, -139267 + 350, 6881 + 200,
         RIG_Z + 1300, Look{Rgb{230, 200, 60}, steel, 400}, false);
  ds_tube(&part_obj(&m, "drill"), {tx, 5300, RIG_Z}, {tx, RIG_DECK + 250, RIG_Z}, 90, 90, 6, deck, false);
  if (chain)
    ds_tube(&part_obj(&m, "chn"), {RIG_X + 1200, RIG_DECK, RIG_Z + 1200},
            {RIG_X + 4000, DD_WATER_FLOOR_Y, RIG_Z + 4500}, 40, 40, 4, deck, false);
  return m;
}

// The ship, its waterline at the origin, bow along -z: the hull, the
// bridge, the funnel and mast, five turrets ".../t0".."t4", four guns
// ".../g1".."g4" and four boats ".../d1".."d4".
FLTW_Model dd_ship() {
  FLTW_Model m;
  m.name = "ship";
  const int hull = dt_use(&m, T_HULL), paint = dt_use(&m, T_PAINT), win = dt_use(&m, T_WIN),
            steel = dt_use(&m, T_STEEL);
  FLTW_Node &o = obj(&m.nodes, "hull");
  const Look h{TEXW, hull, 800}, deck{Rgb{170, 160, 140}, steel, 600};
  const double L = 4500, B = 750, lo = -500, hi = 650;
  // Sides and the bow's wedge, the stern square.
  ds_quad(&o, {B, lo, L * 0.6}, {B, lo, -L * 0.55}, {B, hi, -L * 0.55}, {B, hi, L * 0.6}, h);
  ds_quad(&o, {-B, lo, -L * 0.55}, {-B, lo, L * 0.6}, {-B, hi, L * 0.6}, {-B, hi, -L * 0.55}, h);
  ds_quad(&o, {B, lo, -L * 0.55}, {0, lo, -L * 0.95}, {0, hi + 150, -L}, {B, hi, -L * 0.55}, h);
  ds_quad(&o, {0, lo, -L * 0.95}, {-B, lo, -L * 0.55}, {-B, hi, -L * 0.55}, {0, hi + 150, -L}, h);
  ds_quad(&o, {-B, lo, L * 0.6}, {B, lo, L * 0.6}, {B, hi, L * 0.6}, {-B, hi, L * 0.6}, h);
  const Pt dk[5] = {{-B, hi, L * 0.6}, {B, hi, L * 0.6}, {B, hi, -L * 0.55}, {0, hi + 150, -L},
                    {-B, hi, -L * 0.55}};
  ds_poly(&o, dk, 5, deck);
  ds_box(&o, -450, hi, -300, 450, hi + 900, 900, Look{TEXW, paint, 500}, false);
  ds_box(&o, -380, hi + 900, -200, 380, hi + 1400, 500, Look{TEXW, win, 300}, false);
  ds_tube(&o, {0, hi + 900, 1300}, {0, hi + 2100, 1450}, 260, 220, 8, Look{Rgb{60, 60, 65}, -1});
  ds_tube(&o, {0, hi + 1400, 100}, {0, hi + 3200, 100}, 40, 20, 4, Look{Rgb{80, 80, 90}, -1});
  const double tz[5] = {-2900, -2000, 1900, 2600, -1100};
  for (int t = 0; t < 5; t++) {
    char name[32];
    std::snprintf(name, sizeof name, "t%d", t);
    FLTW_Node &tu = part_obj(&m, name);
    const double yb = hi + (t == 4 ? 900 : 0);
    ds_tube(&tu, {0, yb, tz[t]}, {0, yb + 260, tz[t]}, 330, 280, 8, Look{TEXW, steel, 400});
    const double dir = tz[t] < 0 ? -1 : 1;
    ds_tube(&tu, {0, yb + 150, tz[t] + dir * 200}, {0, yb + 220, tz[t] + dir * 1100}, 45, 35, 5,
            Look{Rgb{70, 70, 75}, -1});
  }
  for (int g = 0; g < 4; g++) {
    char name[32];
    std::snprintf(name, sizeof name, "g%d", g + 1);
    const double x = g % 2 ? 520 : -520, z = g < 2 ? -600 : 1200;
    ds_box(&part_obj(&m, name), x - 90, hi, z - 90, x + 90, hi + 200, z + 90, Look{Rgb{90, 90, 95}, -1}, false);
  }
  for (int d = 0; d < 4; d++) {
    char name[32];
    std::snprintf(name, sizeof name, "d%d", d + 1);
    const double x = d % 2 ? 560 : -560, z = d < 2 ? 200 : 800;
    ds_ball(&part_obj(&m, name), {x, hi + 1000, z}, 110, 90, 260, 2, 6, Look{Rgb{235, 120, 40}, -1});
  }
  return m;
}

// A model's mirror image in the plane y = level (file z), dimmed: the
// reflections on the sea.
FLTW_Model mirrored(FLTW_Model m, const char *name, double level, bool keep_parts) {
  m.name = name;
  std::function<void(FLTW_Node &)> flip = [&](FLTW_Node &n) {
    for (FLTW_Face &f : n.faces) {
      for (FLTW_Vertex &v : f.vertices) {
        v.pos[2] = 2 * level - v.pos[2];
        v.normal[2] = -v.normal[2];
      }
      std::reverse(f.vertices.begin(), f.vertices.end());
      f.color.rgb[0] = uint8_t(f.color.rgb[0] * 0.55);
      f.color.rgb[1] = uint8_t(f.color.rgb[1] * 0.6);
      f.color.rgb[2] = uint8_t(f.color.rgb[2] * 0.7);
    }
    for (FLTW_Node &c : n.children) flip(c);
  };
  for (FLTW_Node &n : m.nodes) flip(n);
  if (!keep_parts) {
    FLTW_Node all;
    all.kind = FLTW_OBJECT;
    all.name = "image";
    std::function<void(FLTW_Node &)> gather = [&](FLTW_Node &n) {
      for (FLTW_Face &f : n.faces) all.faces.push_back(f);
      for (FLTW_Node &c : n.children) gather(c);
    };
    for (FLTW_Node &n : m.nodes) gather(n);
    m.nodes.clear();
    m.nodes.push_back(all);
  }
  return m;
}

// The airliner's wreck, afloat (its origin 50 above the sea): the body
// ".../bod" with its wings, the tail ".../bac" that rocks about and the
// flight recorder ".../box".
FLTW_Model dd_wreck() {
  FLTW_Model m;
  m.name = "747WAT";
  const int paint = dt_use(&m, T_PAINT), steel = dt_use(&m, T_STEEL);
  const Look skin{TEXW, paint, 600}, wing{Rgb{200, 200, 205}, steel, 800};
  FLTW_Node &bod = part_obj(&m, "bod");
  ds_tube(&bod, {0, -150, -3200}, {0, -150, 1500}, 380, 380, 10, skin, false);
  ds_tube(&bod, {0, -150, -3200}, {0, -200, -3900}, 380, 60, 10, skin, false);
  ds_quad(&bod, {0, -250, -900}, {-3800, -350, 700}, {-3800, -350, 1300}, {0, -250, 300}, Look{wing.c, steel, 800, true});
  ds_quad(&bod, {0, -250, 300}, {3800, -450, 1300}, {3800, -450, 700}, {0, -250, -900}, Look{wing.c, steel, 800, true});
  FLTW_Node &bac = part_obj(&m, "bac");
  ds_tube(&bac, {0, -150, 1500}, {0, 0, 3300}, 380, 120, 10, skin);
  ds_quad(&bac, {0, 100, 2300}, {0, 100, 3300}, {0, 1400, 3500}, {0, 1400, 3000}, Look{Rgb{220, 60, 50}, -1, 1000, true});
  ds_box(&part_obj(&m, "box"), 500, -100, 300, 700, 50, 550, Look{Rgb{250, 120, 20}, -1}, false);
  return m;
}

// The base's core under the gun: a tower from the sea floor to the gun's
// deck, its pods on the floor and the tubes between, with ".../black"
// (the dark door) and ".../waterer" (the water inside).
FLTW_Model dd_wint() {
  FLTW_Model m;
  m.name = "wint";
  const int steel = dt_use(&m, T_STEEL), win = dt_use(&m, T_WIN), conc = dt_use(&m, T_CONC);
  const double cx = -156350, cz = -51670;
  FLTW_Node &o = obj(&m.nodes, "core");
  ds_tube(&o, {cx, DD_WATER_FLOOR_Y, cz}, {cx, 7200, cz}, 2600, 2100, 12, Look{TEXW, conc, 1200});
  ds_tube(&o, {cx, 6400, cz}, {cx, 7200, cz}, 2250, 2150, 12, Look{TEXW, win, 700}, false);
  for (int k = 0; k < 4; k++) {
    const double a = k * 1.5708 + 0.4;
    const double px = cx + std::cos(a) * 7000, pz = cz + std::sin(a) * 7000;
    ds_ball(&o, {px, DD_WATER_FLOOR_Y, pz}, 1800, 1300, 1800, 4, 10, Look{TEXW, steel, 900}, 0, 90);
    ds_tube(&o, {cx + std::cos(a) * 2400, DD_WATER_FLOOR_Y + 500, cz + std::sin(a) * 2400},
            {px - std::cos(a) * 1600, DD_WATER_FLOOR_Y + 500, pz - std::sin(a) * 1600}, 400, 400, 8,
            Look{Rgb{220, 220, 210}, steel, 600}, false);
  }
  ds_box(&part_obj(&m, "black"), cx - 600, DD_WATER_FLOOR_Y, cz + 2450, cx + 600, DD_WATER_FLOOR_Y + 1500,
         cz + 2650, Look{Rgb{15, 15, 20}, -1}, false);
  ds_ball(&part_obj(&m, "waterer"), {cx, 6000, cz}, 1900, 300, 1900, 2, 12,
          Look{Rgb{60, 120, 190}, -1, 1000, true}, 0, 90);
  return m;
}

// The base's halls, where the level puts them (it places neither model):
// the main hall west of the radar building and the entrance hall that
// reaches east under it, their floor at the sea's height and their
// ceilings. The level shows them only while the player is inside, so their
// walls are seen from within; each wall is a part of its own (".../n",
// ".../w", ...). The main hall opens to the sea through a gate in its north
// wall and one in its west wall, the entrance hall through gates in its
// north and south walls.
constexpr double HALL1[4] = {-164170, -151650, -55924, -47100};  // x0, x1, z0, z1
constexpr double HALL2[4] = {-154500, -146990, -50275, -43875};
constexpr double HALL1_TOP = 8774, HALL2_TOP = 8730;
constexpr double NORTH_GATE[2] = {-162600, -155400};  // x along the main hall's north wall
constexpr double WEST_GATE[2] = {-56000, -49600};     // z along the main hall's west wall
constexpr double HALL2_GATE[2] = {-151200, -147300};  // x along the entrance hall's north and south walls

// A wall from (x0, z0) to (x1, z1) between the floor and top, two-sided,
// with dark stripes along it every 700 up.
void hall_wall(FLTW_Node *o, double x0, double z0, double x1, double z1, double top, int tex) {
  const double y0 = DD_WATER_SURFACE_Y;
  const Look wall{Rgb{185, 190, 200}, tex, 900, true};
  ds_quad(o, {x0, y0, z0}, {x1, y0, z1}, {x1, top, z1}, {x0, top, z0}, wall);
  const Look stripe{Rgb{60, 70, 90}, -1, 1000, true};
  for (double y = y0 + 700; y < top - 200; y += 700) {
    const double nx = z1 - z0, nz = x0 - x1, n = std::hypot(nx, nz);
    const double ox = nx / n * 15, oz = nz / n * 15;  // off the wall a little, on both sides
    for (double k : {1.0, -1.0})
      ds_quad(o, {x0 + k * ox, y, z0 + k * oz}, {x1 + k * ox, y, z1 + k * oz},
              {x1 + k * ox, y + 120, z1 + k * oz}, {x0 + k * ox, y + 120, z0 + k * oz}, stripe);
  }
}

FLTW_Model dd_wintnot() {
  FLTW_Model m;
  m.name = "wintnot";
  const int steel = dt_use(&m, T_STEEL), conc = dt_use(&m, T_CONC), paint = dt_use(&m, T_PAINT);
  const double y = DD_WATER_SURFACE_Y + 1;
  const Look floor{Rgb{150, 155, 165}, steel, 1200, true};
  for (const double *h : {HALL1, HALL2})
    ds_quad(&part_obj(&m, "FLOOR"), {h[0], y, h[3]}, {h[1], y, h[3]}, {h[1], y, h[2]}, {h[0], y, h[2]}, floor);
  const Look ceiling{Rgb{120, 125, 140}, conc, 1500, true};
  ds_quad(&part_obj(&m, "CELING"), {HALL1[0], HALL1_TOP, HALL1[2]}, {HALL1[1], HALL1_TOP, HALL1[2]},
          {HALL1[1], HALL1_TOP, HALL1[3]}, {HALL1[0], HALL1_TOP, HALL1[3]}, ceiling);
  ds_quad(&part_obj(&m, "XTENSHUN"), {HALL2[0], HALL2_TOP, HALL2[2]}, {HALL2[1], HALL2_TOP, HALL2[2]},
          {HALL2[1], HALL2_TOP, HALL2[3]}, {HALL2[0], HALL2_TOP, HALL2[3]}, ceiling);
  // The main hall: north wall with its gate, west wall with its gate,
  // south wall, and east wall south of the entrance hall.
  hall_wall(&part_obj(&m, "n"), HALL1[0], HALL1[3], NORTH_GATE[0], HALL1[3], HALL1_TOP, paint);
  hall_wall(&part_obj(&m, "n"), NORTH_GATE[1], HALL1[3], HALL2[0], HALL1[3], HALL1_TOP, paint);
  hall_wall(&part_obj(&m, "w"), HALL1[0], WEST_GATE[1], HALL1[0], HALL1[3], HALL1_TOP, paint);
  hall_wall(&part_obj(&m, "ss"), HALL1[0], HALL1[2], HALL1[1], HALL1[2], HALL1_TOP, paint);
  hall_wall(&part_obj(&m, "e"), HALL1[1], HALL1[2], HALL1[1], HALL2[2], HALL1_TOP, paint);
  // The entrance hall: its north, west, east and south walls.
  hall_wall(&part_obj(&m, "nn"), HALL2[0], HALL2[3], HALL2_GATE[0], HALL2[3], HALL2_TOP, paint);
  hall_wall(&part_obj(&m, "nn"), HALL2_GATE[1], HALL2[3], HALL2[1], HALL2[3], HALL2_TOP, paint);
  hall_wall(&part_obj(&m, "ww"), HALL2[0], HALL1[3], HALL2[0], HALL2[3], HALL2_TOP, paint);
  hall_wall(&part_obj(&m, "ee"), HALL2[1], HALL2[2], HALL2[1], HALL2[3], HALL2_TOP, paint);
  hall_wall(&part_obj(&m, "ee"), HALL1[1], HALL2[2], HALL2_GATE[0], HALL2[2], HALL2_TOP, paint);
  hall_wall(&part_obj(&m, "ee"), HALL2_GATE[1], HALL2[2], HALL2[1], HALL2[2], HALL2_TOP, paint);
  return m;
}

// The base's target complex in its halls: four fuel tanks
// ".../tnk01".."tnk04", each whole (".../good01") or burst (".../exp01"),
// and four radiators ".../r01".."r04" with their glowing fins
// ".../a01".."a04", the entrance hall's in sight of its way through.
FLTW_Model dd_winttrgt() {
  FLTW_Model m;
  m.name = "winttrgt";
  const int steel = dt_use(&m, T_STEEL), rust = dt_use(&m, T_RUST);
  const double y = DD_WATER_SURFACE_Y;
  const double tank_x[4] = {-163000, -160600, -152300, -147600}, tank_z[4] = {-55000, -55000, -49600, -48200};
  for (int t = 0; t < 4; t++) {
    char good[32], exp[32];
    std::snprintf(good, sizeof good, "tnk%02d/good%02d", t + 1, t + 1);
    std::snprintf(exp, sizeof exp, "tnk%02d/exp%02d", t + 1, t + 1);
    const double x = tank_x[t], z = tank_z[t];
    FLTW_Node &g = part_obj(&m, good);
    ds_tube(&g, {x, y, z}, {x, y + 1900, z}, 700, 700, 12, Look{Rgb{230, 200, 60}, steel, 700});
    ds_ball(&g, {x, y + 1900, z}, 700, 350, 700, 3, 12, Look{Rgb{230, 200, 60}, steel, 700}, 0, 90);
    FLTW_Node &e = part_obj(&m, exp);
    ds_tube(&e, {x, y, z}, {x, y + 700, z}, 700, 450, 8, Look{Rgb{70, 55, 45}, rust, 700});
  }
  // Radiators: on the main hall's west and north walls, one standing in
  // the entrance hall and one on its west wall.
  struct Radiator {
    double x, z, along_x;  // centre on its wall; 1: the wall runs along x
  };
  const Radiator rads[4] = {{HALL1[0] + 120, -48300, 0}, {-163400, HALL1[3] - 120, 1},
                            {-152200, -47000, 0}, {HALL2[0] + 120, -45000, 0}};
  for (int r = 0; r < 4; r++) {
    char body[32], fins[32];
    std::snprintf(body, sizeof body, "r%02d", r + 1);
    std::snprintf(fins, sizeof fins, "r%02d/a%02d", r + 1, r + 1);
    const Radiator &q = rads[r];
    const double hx = q.along_x ? 600 : 60, hz = q.along_x ? 60 : 600;
    ds_box(&part_obj(&m, body), q.x - hx, y + 900, q.z - hz, q.x + hx, y + 2300, q.z + hz,
           Look{Rgb{150, 160, 175}, steel, 600});
    FLTW_Node &a = part_obj(&m, fins);
    for (int k = 0; k < 5; k++) {
      const double yy = y + 1050 + k * 260;
      ds_box(&a, q.x - hx - 40, yy, q.z - hz - 40, q.x + hx + 40, yy + 90, q.z + hz + 40,
             Look{Rgb{255, 120, 40}, -1});
    }
  }
  return m;
}

// The cave under the sea floor: its rock floor and the rock columns that
// stand on it.
FLTW_Model dd_watcave() {
  FLTW_Model m;
  m.name = "watcave";
  const int rock = dt_use(&m, T_ROCK);
  ds_grid(&obj(&m.nodes, "floor"), DD_WATER_MIN_X, DD_WATER_CAVE_X, DD_WATER_MIN_Z, DD_WATER_MAX_Z, 8,
          8, [](double, double) { return DD_WATER_CAVE_Y; },
          [](double, double, double) { return Rgb{190, 150, 120}; }, rock, 2000);
  FLTW_Node &cols = obj(&m.nodes, "columns");
  for (int i = 0; i < 30; i++) {
    const double x = DD_WATER_MIN_X + 5000 + scatter(i, 11) * (DD_WATER_CAVE_X - DD_WATER_MIN_X - 10000);
    const double z = DD_WATER_MIN_Z + 5000 + scatter(i, 12) * (DD_WATER_MAX_Z - DD_WATER_MIN_Z - 10000);
    ds_tube(&cols, {x, DD_WATER_CAVE_Y, z}, {x, DD_WATER_CAVE_Y + 1800, z}, 900, 200, 6,
            Look{Rgb{170, 140, 115}, rock, 1200}, false);
  }
  return m;
}

// A palm standing on the island (placed at height 0 and turned to the
// viewer): its trunk from the island's top and six fronds.
FLTW_Model dd_palm() {
  FLTW_Model m;
  m.name = "palm";
  const int bark = dt_use(&m, T_BARK), leaf = dt_use(&m, T_LEAF);
  FLTW_Node &o = obj(&m.nodes, "palm");
  const double y0 = DD_WATER_ISLAND_Y, y1 = y0 + 2200;
  ds_tube(&o, {0, y0, 0}, {150, y1, 0}, 110, 70, 6, Look{TEXW, bark, 400}, false);
  for (int k = 0; k < 6; k++) {
    const double a = k * 1.047, ca = std::cos(a), sa = std::sin(a);
    const Pt base{150, y1, 0}, tip{150 + ca * 1300, y1 - 500, -sa * 1300};
    const Pt side{150 + ca * 600 - sa * 250, y1 + 150, -sa * 600 - ca * 250};
    const Pt side2{150 + ca * 600 + sa * 250, y1 + 150, -sa * 600 + ca * 250};
    ds_quad(&o, base, side2, tip, side, Look{TEXW, leaf, 600, true});
  }
  return m;
}

// The gulls' flight frames ".../sgl00".."sgl07": a body and two wings
// beating.
FLTW_Model dd_gulls() {
  FLTW_Model m;
  m.name = "sglanim";
  const int paint = dt_use(&m, T_PAINT);
  for (int f = 0; f < 8; f++) {
    char name[32];
    std::snprintf(name, sizeof name, "sgl%02d", f);
    FLTW_Node &o = part_obj(&m, name);
    ds_ball(&o, {0, 0, 0}, 30, 30, 90, 2, 6, Look{TEXW, paint, 100});
    const double lift = 120 * std::sin(f * 0.785);
    const Look w{Rgb{240, 240, 245}, paint, 100, true};
    ds_quad(&o, {20, 0, -40}, {250, lift, -10}, {250, lift, 30}, {20, 0, 40}, w);
    ds_quad(&o, {-20, 0, 40}, {-250, lift, 30}, {-250, lift, -10}, {-20, 0, -40}, w);
  }
  return m;
}

// A splash: a ring of foam rising from the water.
FLTW_Model dd_splash(const char *name) {
  FLTW_Model m;
  m.name = name;
  const int foam = fltw_add_texture(&m, "SPL000");
  FLTW_Node &o = obj(&m.nodes, "splash");
  ds_tube(&o, {0, 0, 0}, {0, 600, 0}, 300, 120, 10, Look{Rgb{240, 245, 255}, foam, 300, true}, false);
  ds_tube(&o, {0, 0, 0}, {0, 250, 0}, 500, 320, 10, Look{Rgb{220, 235, 250}, foam, 300, true}, false);
  return m;
}

// A speck in the water, turned to the viewer.
FLTW_Model dd_particle() {
  FLTW_Model m;
  m.name = "particle";
  const int speck = dt_use(&m, T_SPECK);
  // Small: where the spot's clear rim is not blended away, the square
  // stays a speck.
  const Look l{Rgb{230, 240, 240}, speck, 8, true};
  ds_quad(&obj(&m.nodes, "speck"), {-4, -4, 0}, {4, -4, 0}, {4, 4, 0}, {-4, 4, 0}, l);
  // The texture's corners at its own corners, so the spot sits in the middle.
  for (FLTW_Vertex &v : m.nodes[0].faces[0].vertices) {
    v.uv[0] = v.pos[0] > 0 ? 1.0f : 0.0f;
    v.uv[1] = v.pos[2] > 0 ? 1.0f : 0.0f;
  }
  return m;
}

// A small boat: hull, thwart and an outboard.
FLTW_Model dd_dingy() {
  FLTW_Model m;
  m.name = "dingy";
  FLTW_Node &o = obj(&m.nodes, "boat");
  ds_ball(&o, {0, 40, 0}, 130, 120, 300, 3, 8, Look{Rgb{235, 110, 40}, -1}, -90, 0);
  ds_quad(&o, {-120, 40, 300}, {120, 40, 300}, {120, 40, -300}, {-120, 40, -300}, Look{Rgb{150, 110, 70}, -1});
  ds_box(&o, -40, 40, 280, 40, 200, 340, Look{Rgb{40, 40, 45}, -1}, false);
  return m;
}

// Floating debris: planks.
FLTW_Model dd_float() {
  FLTW_Model m;
  m.name = "float";
  const int bark = dt_use(&m, T_BARK);
  FLTW_Node &o = obj(&m.nodes, "planks");
  for (int k = 0; k < 3; k++)
    ds_box(&o, -120 + k * 90, 0, -60 - k * 30, -40 + k * 90, 25, 110 + k * 20, Look{TEXW, bark, 150});
  return m;
}

// The tank boat: a hull, the turret ".../trt" with its ".../barrel" and
// the mast ".../mst".
FLTW_Model dd_boattnk() {
  FLTW_Model m;
  m.name = "boattnk";
  const int hull = dt_use(&m, T_HULL), rust = dt_use(&m, T_RUST);
  FLTW_Node &o = obj(&m.nodes, "hull");
  ds_ball(&o, {0, 60, 0}, 220, 180, 520, 3, 8, Look{TEXW, hull, 300}, -90, 0);
  ds_box(&o, -180, 60, -350, 180, 120, 450, Look{TEXW, rust, 300}, false);
  FLTW_Node &trt = part_obj(&m, "trt");
  ds_tube(&trt, {0, 120, 0}, {0, 260, 0}, 150, 120, 8, Look{TEXW, hull, 200});
  FLTW_Node *barrel = dd_part(&dd_part(&m.nodes, "trt")->children, "barrel");
  ds_tube(&obj(&barrel->children, "p"), {0, 200, -100}, {0, 220, -500}, 30, 25, 6, Look{Rgb{60, 60, 65}, -1});
  ds_tube(&part_obj(&m, "mst"), {0, 120, 250}, {0, 700, 250}, 20, 10, 4, Look{Rgb{200, 200, 200}, -1});
  return m;
}

// A seaweed frond, turned to the viewer, in the waving animation.
FLTW_Model dd_wed() {
  FLTW_Model m;
  m.name = "wed";
  const int wed = fltw_add_texture(&m, "WED000");
  const Look l{Rgb{120, 220, 130}, wed, 400, true};
  FLTW_Node &o = obj(&m.nodes, "frond");
  ds_quad(&o, {-250, 0, 0}, {250, 0, 0}, {150, 1600, 0}, {-150, 1600, 0}, l);
  return m;
}

void dd_all_models(std::vector<BuiltModel> *out) {
  out->push_back({"watflr.flt", dd_watflr()});
  out->push_back({"water.flt", dd_water()});
  out->push_back({"watcave.flt", dd_watcave()});
  FLTW_Model island = dd_island(false);
  out->push_back({"island.flt", island});
  out->push_back({"wbuild.flt", dd_wbuild()});
  FLTW_Model rig = dd_oilrig("oilrig", true);
  out->push_back({"oilrig.flt", rig});
  out->push_back({"wattop.flt", dd_wattop()});
  out->push_back({"surface.flt", dd_surface()});
  out->push_back({"wint.flt", dd_wint()});
  out->push_back({"wintnot.flt", dd_wintnot()});
  out->push_back({"winttrgt.flt", dd_winttrgt()});
  FLTW_Model ship = dd_ship();
  out->push_back({"ship.flt", ship});
  out->push_back({"wshiprfl.flt", mirrored(ship, "wshiprfl", 0, false)});
  out->push_back({"wreflect.flt", mirrored(island, "wreflect", DD_WATER_SURFACE_Y, false)});
  FLTW_Model sky;
  sky.name = "wreflsky";
  obj(&sky.nodes, "none");
  out->push_back({"wreflsky.flt", sky});
  out->push_back({"wrefloil.flt", mirrored(dd_oilrig("wrefloil", false), "wrefloil", DD_WATER_SURFACE_Y, true)});
  out->push_back({"sglanim.flt", dd_gulls()});
  out->push_back({"splbig.flt", dd_splash("splbig")});
  out->push_back({"splbigr.flt", dd_splash("splbigr")});
  out->push_back({"particle.flt", dd_particle()});
  out->push_back({"palm.flt", dd_palm()});
  out->push_back({"dingy.flt", dd_dingy()});
  out->push_back({"float.flt", dd_float()});
  out->push_back({"sharkani.flt", dd_sharks()});
  out->push_back({"747WAT.flt", dd_wreck()});
  out->push_back({"boattnk.flt", dd_boattnk()});
  out->push_back({"wed.flt", dd_wed()});
  for (const PlainModel &p : dd_plain_models)
    out->push_back({p.file, dd_plain(p.name, p.size, p.colour, p.parts)});
  for (int k = 0; k < DD_WATER_FISH; k++)
    out->push_back({std::string(dd_fish_files[k]) + ".flt", dd_fish(nullptr, k)});
  // The level's coordinates are the scene's own units, feet: the import
  // keeps them as written.
  for (BuiltModel &b : *out) b.model.units = 4;
}

// The texture animations: the sea's light and waves, the floor's
// caustics, the splash's foam and the seaweed among them.
const PatternAnim dd_animations[] = {
    {"WTL", 8, DT_WAVES, {150, 200, 240}, {250, 255, 255}},
    {"WAV", 8, DT_WAVES, {30, 85, 160}, {110, 175, 225}},
    {"BTP", 4, DT_PLATES, {150, 80, 40}, {110, 60, 40}},
    {"MST", 4, DT_STRIPES, {200, 200, 200}, {150, 150, 160}},
    {"PRP", 6, DT_STRIPES, {90, 90, 90}, {160, 160, 170}},
    {"WFL", 6, DT_WAVES, {190, 170, 120}, {250, 235, 190}},
    {"SPL", 6, DT_FOAM, {170, 200, 230}, {255, 255, 255}},
    {"GLO", 4, DT_NOISE, {255, 200, 100}, {255, 250, 200}},
    {"FW4", 8, DT_STRIPES, {40, 160, 255}, {200, 240, 255}},
    {"WED", 6, DT_LEAVES, {20, 90, 40}, {90, 190, 90}},
};

// Sounds of the level and its hints.
const Sound dd_level_sounds[] = {
    {"WIND.WAV", GD_SYNTH_NOISE, 2.0},     {"CAVITATE.WAV", GD_SYNTH_SQUARE, 1.5},
    {"RADAR.WAV", GD_SYNTH_SINE, 1.0},     {"CLAPOTIS.WAV", GD_SYNTH_NOISE, 1.5},
    {"GUNROTAT.WAV", GD_SYNTH_SQUARE, 0.8}, {"SHILDHIT.WAV", GD_SYNTH_SWEEP, 0.5},
    {"SHILD.WAV", GD_SYNTH_SINE, 0.4},     {"SPLASH.WAV", GD_SYNTH_NOISE, 0.6},
    // The base's alarm, the ship's siren, the rig's pump, its fall and the
    // wreck's creaking and sinking.
    {"ALARM.WAV", GD_SYNTH_SQUARE, 1.0},   {"SIREN.WAV", GD_SYNTH_SWEEP, 1.2},
    {"PUMP.WAV", GD_SYNTH_RUMBLE, 1.5},    {"RIG0.WAV", GD_SYNTH_NOISE, 1.5},
    {"CRACK3.WAV", GD_SYNTH_NOISE, 1.0},   {"SINK2.WAV", GD_SYNTH_SWEEP, 1.2},
    // The ambience under water: near the surface, in a current, in the deep.
    // They loop around the player, so they are soft rumbles.
    {"WATER.WAV", GD_SYNTH_RUMBLE, 2.0},   {"CURRENT.WAV", GD_SYNTH_RUMBLE, 2.0},
    {"QUITE.WAV", GD_SYNTH_RUMBLE, 2.0},
};
const Sound dd_hint_sounds[] = {
    {"HIN023.WAV", GD_SYNTH_SINE, 0.6}, {"HIN024.WAV", GD_SYNTH_SINE, 0.6},
    {"HIN025.WAV", GD_SYNTH_SINE, 0.6}, {"HIN026.WAV", GD_SYNTH_SINE, 0.6},
    {"HIN027.WAV", GD_SYNTH_SINE, 0.6}, {"HIN028.WAV", GD_SYNTH_SINE, 0.6},
    {"HIN029.WAV", GD_SYNTH_SINE, 0.6}, {"HIN031.WAV", GD_SYNTH_SINE, 0.6},
    {"HIN032.WAV", GD_SYNTH_SINE, 0.6}, {"HIN033.WAV", GD_SYNTH_SINE, 0.6},
    {"HIN034.WAV", GD_SYNTH_SINE, 0.6}, {"HIN036.WAV", GD_SYNTH_SINE, 0.6},
    {"HIN038.WAV", GD_SYNTH_SINE, 0.6}, {"HIN039.WAV", GD_SYNTH_SINE, 0.6},
    // The results screen's voice line after the level.
    {"HIN040.WAV", GD_SYNTH_SINE, 0.6},
};


// A closed path of keys around a centre: radius r at height y, one turn
// in period seconds.
void dd_loop_path(double cx, double cz, double r, double y, double period,
                  std::vector<uint8_t> *out) {
  GD_PathKey keys[9];
  for (int i = 0; i < 9; i++) {
    const double a = 2 * 3.14159265358979 * i / 8;
    keys[i] = {{float(cx + r * std::sin(a)), float(y), float(cz + r * std::cos(a))},
               {0, float(a + 3.14159265358979 / 2), 0},
               float(period * i / 8)};
  }
  out->clear();
  GD_write_mmm(keys, 9, out);
}

}  // namespace

const double DD_WATER_ISLAND[4] = {-125000, -105000, -20000, 0};
const double DD_WATER_WBUILD[4] = {-152000, -146000, -53000, -46000};
const double DD_WATER_OILRIG[4] = {-92000, -86000, 14000, 20000};

int DD_water_model_count() {
  std::vector<BuiltModel> all;
  dd_all_models(&all);
  return int(all.size());
}

std::string DD_water_model_file(int index) {
  std::vector<BuiltModel> all;
  dd_all_models(&all);
  return index >= 0 && index < int(all.size()) ? all[size_t(index)].file : std::string();
}

void DD_water_tour(std::vector<uint8_t> *out) {
  // Along the start's heading over the water, the camera behind and above.
  const float start[3] = {-145803.0f, 6262.0f, -29124.0f}, step[3] = {-100.0f, 0, 0};
  const float turn[3] = {0.0f, 1.62f, 0.0f}, offset[3] = {2000.0f, 738.0f, 0};
  const float camera_turn[3] = {-0.1f, 1.62f, 0.0f};
  dd_straight_tour(DD_WATER_LEVEL, "WATTRK00.mtk", start, step, turn, offset, camera_turn, out);
}

int DD_write_water(const std::string &root,
                   int (*save)(const std::string &path, const std::vector<uint8_t> &bytes)) {
  const std::string dir = root + "/water/";
  std::vector<BuiltModel> all;
  dd_all_models(&all);
  if (dd_write_built(dir, all, save) != 0) return -1;
  if (dt_write_level_bank(dir, dd_animations, int(std::size(dd_animations)), kTextures,
                          int(std::size(kTextures)), "water.t97", save) != 0)
    return -1;
  std::vector<uint8_t> bytes;
  dd_sound_bank(dd_level_sounds, int(std::size(dd_level_sounds)), &bytes);
  if (save(dir + "water.s97", bytes) != 0) return -1;
  dd_sound_bank(dd_hint_sounds, int(std::size(dd_hint_sounds)), &bytes);
  if (save(dir + "wat_hint.s97", bytes) != 0) return -1;
  // Shark paths under water, glider paths above it; the lists end at the
  // first number without a file.
  for (int i = 0; i < DD_WATER_SHARK_PATHS; i++) {
    char name[32];
    std::snprintf(name, sizeof name, "watshk%02d.mmm", i);
    dd_loop_path(-140000 + i * 8000, -30000, 3000 + i * 500, 4000, 40, &bytes);
    if (save(dir + name, bytes) != 0) return -1;
  }
  for (int i = 0; i < DD_WATER_GLIDE_PATHS; i++) {
    char name[32];
    std::snprintf(name, sizeof name, "watsgl%02d.mmm", i);
    dd_loop_path(-120000 + i * 9000, 10000, 6000, 8000 + i * 300, 30, &bytes);
    if (save(dir + name, bytes) != 0) return -1;
  }
  DD_water_tour(&bytes);
  return save(root + "/track/WATTRK00.mtk", bytes);
}
