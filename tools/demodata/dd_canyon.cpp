// The world of level Canyon (canyon/, track/CANTRK00.mtk), all generated:
// a winding canyon cut into banded mesas, its floor the level's ground as a
// grid of flat tiles over its box, lowered under every placed unit and
// pickup; the lake and the river above the falls by the level's water
// rules; every model the level imports, with the parts the level looks up
// by path as named groups, the landmarks standing where the run meets
// them; the texture banks, the animations and the sound banks.

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string>
#include <vector>

#include "dd_kit.h"
#include "dd_public.h"
#include "dd_props.h"
#include "dd_shapes.h"
#include "dd_surface.h"
#include "gd_track.h"
#include "levels/canyon/canyon_places.h"

using namespace ddkit;

namespace {

const Rgb ROCK{150, 95, 60}, SANDC{200, 170, 120}, GRASS{90, 130, 60}, WATERC{40, 100, 160},
    STEELC{110, 115, 125}, GLASSC{180, 210, 230}, GOLDC{230, 200, 40}, DOMEC{120, 160, 220},
    FOAM{220, 230, 240};


struct Box {
  double x0, x1, z0, z1;
};

// A point the ground must lie under.
struct Placed {
  double x, y, z;
};

// ---------------------------------------------------------------------------
// Canyon
// ---------------------------------------------------------------------------

const Box kCanyonBox = {-10000, 68000, -96000, 26000};
constexpr double CANYON_NORTH_Z = -59268, CANYON_RIVER_X = 35500;
// The canyon's floor, the lake's bed, the plateau of the south and the
// desert beyond the level's box.
constexpr double FLOOR_Y = 1200, LAKE_BED_Y = -2500, SOUTH_Y = 3200, DESERT_Y = 1100;
constexpr double RIVER_Y = 2636.1, RIVER_BED_Y = 2000;
constexpr double TILE = 1000;

// The canyon's reaches north of the falls: each a line of points the floor
// follows, its half width. The main canyon winds from the foot of the
// falls past the lake to the start and on to the north end; its branches
// run round the lake, through the cave's arch at the origin and out to the
// east, where the hover tanks drive their rounds and the pickups lie.
struct Reach {
  double half;
  int count;
  double points[9][2];
};
const Reach kReaches[] = {
    // The main canyon: from the start north to the bridge and the north
    // end, back south to the lake, across it and south to the falls.
    {4000, 9, {{26000, -3000}, {28568, 5616}, {30200, 12000}, {33311, 24374}, {34000, 26500},
               {34000, 26500}, {34000, 26500}, {34000, 26500}, {34000, 26500}}},
    {4200, 7, {{26000, -3000}, {31000, -11000}, {33500, -24000}, {31500, -37000}, {34000, -45000},
               {41000, -51000}, {44000, -59500}}},
    // From the start round the bend to the west and down past the cave.
    {3800, 9, {{25000, 8000}, {25000, 14500}, {24300, 17800}, {22000, 19300}, {20000, 18000},
               {12252, 5075}, {8727, -538}, {-66, -10301}, {-3000, -13500}}},
    // The west end: round the bend and east along the lake's south shore.
    {3800, 7, {{-3000, -13500}, {-4300, -17000}, {-2375, -19861}, {3397, -22117}, {12780, -24798},
               {18875, -24895}, {20597, -22830}}},
    // The start's yard, and the lake's north shore to the start.
    {3200, 3, {{25000, 10000}, {18000, 8000}, {26000, -3000}}},
    {3800, 2, {{26116, -4077}, {22000, -6000}}},
    // The cave's branch through the arch at the origin.
    {2600, 3, {{8000, 2500}, {0, 0}, {-1500, -10000}}},
    // The first hover tank's round, west of the lake.
    {3200, 6, {{10000, -5000}, {2000, -18000}, {4000, -40000}, {10000, -52000}, {11000, -30000},
               {10000, -5000}}},
    // Round the lake's south to the main canyon.
    {3200, 3, {{10000, -52000}, {22000, -55000}, {34000, -45000}}},
    // The east branch, the second hover tank's round.
    {3400, 7, {{33500, -24000}, {40000, -20000}, {52000, -35000}, {60000, -15000}, {50000, 0},
               {35000, 5000}, {28568, 5616}}},
    // Where that round closes, from its last point back to its first.
    {3000, 2, {{35000, 5000}, {40000, -20000}}},
    // Side canyons to the pickups and the east rim.
    {2600, 3, {{52000, -35000}, {45000, -45000}, {40000, -50000}}},
    {2600, 3, {{50000, 0}, {50000, 10000}, {35000, 15000}}},
    {2600, 3, {{60000, -15000}, {60000, -5000}, {55000, -20000}}},
    {2600, 2, {{22000, 19300}, {15000, 20000}}},
    {2600, 2, {{5000, -40000}, {4000, -40000}}},
    {2600, 2, {{30000, -30000}, {31500, -37000}}},
    // Out to where the network game's players start on the rims.
    {2600, 2, {{10000, -5000}, {13598, -6104}}},
    {2600, 2, {{60000, -15000}, {63540, -42109}}},
    {2600, 2, {{50000, 10000}, {53651, 12796}}},
    {2600, 2, {{22000, -55000}, {21291, -57325}}},
};

double segment_distance(double x, double z, const double *a, const double *b) {
  const double dx = b[0] - a[0], dz = b[1] - a[1];
  const double l2 = dx * dx + dz * dz;
  double t = l2 > 0 ? ((x - a[0]) * dx + (z - a[1]) * dz) / l2 : 0;
  t = std::clamp(t, 0.0, 1.0);
  return std::hypot(x - (a[0] + t * dx), z - (a[1] + t * dz));
}

// How far a point lies outside the nearest reach's floor (negative: on it).
double outside_reaches(double x, double z) {
  double best = 1e30;
  for (const Reach &r : kReaches)
    for (int i = 0; i + 1 < r.count; i++) {
      // The width breathes along the reach, so the walls wind.
      const double half = r.half * (1 + 0.18 * std::sin(x / 4100 + z / 5300));
      best = std::min(best, segment_distance(x, z, r.points[i], r.points[i + 1]) - half);
    }
  return best;
}

// The lake's deep water, where the submarine sails its round.
bool in_lake(double x, double z) {
  const double u = (x - 20000) / 9200, v = (z + 20000) / 16800;
  return u * u * u * u + v * v * v * v <= 1;
}

// The river above the falls winds south through the plateau.
double river_centre(double z) { return 44000 + 2500 * std::sin((z - CANYON_NORTH_Z) / 7000); }

// Mesa tops in bands: the rock's strata, 250 apart.
double mesa(double x, double z) {
  const double n = std::sin(x / 6300) * std::cos(z / 7700) + 0.6 * std::sin((x + 2 * z) / 3900);
  return 4000 + 250 * std::floor(std::clamp(n + 1.2, 0.0, 3.2) * 1.6);
}

// The top of the spur the cascade pours from, on the lake's north shore.
constexpr double CASCADE_TOP = 4200;

// The rock the lake's machine gun stands on.
constexpr double ISLET_X = 19500, ISLET_Z = -14000, ISLET_R = 1300;

double canyon_height(double x, double z) {
  if (z > CANYON_NORTH_Z) {
    if (std::hypot(x - ISLET_X, z - ISLET_Z) < ISLET_R) return FLOOR_Y;
    if (in_lake(x, z)) return LAKE_BED_Y;
    const double out = outside_reaches(x, z);
    if (out <= 0) return FLOOR_Y;
    // The walls climb in ledges to the mesas.
    if (out < 600) return 2000;
    if (out < 1300) return 3000;
    return mesa(x, z);
  }
  if (x >= CANYON_RIVER_X) {
    const double off = std::fabs(x - river_centre(z));
    if (off < 3800) return RIVER_BED_Y;
    if (off < 4500) return 2900;
    return SOUTH_Y;
  }
  if (x >= 0 && x <= 16000 && z >= -95000 && z <= -80000) return 300;   // the basin
  if (x >= 25000 && x <= 30000 && z >= -80000 && z <= -75000) return 1100;  // the door's yard
  return SOUTH_Y;
}

std::vector<Placed> canyon_placed() {
  std::vector<Placed> out;
  for (const CanyonPlace &p : kCanyonPickups) out.push_back({p.x, p.y, p.z});
  for (const CanyonPlace &p : kCanyonUnits) out.push_back({p.x, p.y, p.z});
  out.push_back({kCanyonStart.x, kCanyonStart.y, kCanyonStart.z});
  return out;
}

// The canyon's ground: flat tiles of the height above (lowered under any
// placed unit or pickup), sand on the floor and rock on the ledges and
// mesas (tops, into CANTER, the level's terrain); and a rock face down
// every step between two tiles and round the box's edge down to the
// desert, so the mesas stand as the canyon's banded walls (faces, into
// the walls' model: the terrain's height lookups take level faces only).
void canyon_tiles(FLTW_Model *m, std::vector<FLTW_Node> *nodes, bool tops) {
  using namespace ddsurf;
  const int rock = ds_texture(m, DS_ROCK), sand = ds_texture(m, DS_SAND);
  const Box &b = kCanyonBox;
  const double grid = TILE;
  const int nx = int(std::ceil((b.x1 - b.x0) / grid)), nz = int(std::ceil((b.z1 - b.z0) / grid));
  const std::vector<Placed> placed = canyon_placed();
  std::vector<double> h(size_t(nx * nz));
  for (int i = 0; i < nx; i++)
    for (int k = 0; k < nz; k++) {
      const double x = b.x0 + i * grid, z = b.z0 + k * grid;
      const double x1 = std::min(x + grid, b.x1), z1 = std::min(z + grid, b.z1);
      double y = canyon_height((x + x1) / 2, (z + z1) / 2);
      for (const Placed &p : placed)
        if (p.x >= x - 1 && p.x <= x1 + 1 && p.z >= z - 1 && p.z <= z1 + 1)
          y = std::min(y, p.y - 100);
      h[size_t(i * nz + k)] = y;
    }
  auto height = [&](int i, int k) {
    return i < 0 || k < 0 || i >= nx || k >= nz ? DESERT_Y : h[size_t(i * nz + k)];
  };
  // The rock's colour by height: pale sandstone low, redder strata above.
  auto strata = [](double y) {
    const int band = int(std::floor(y / 250));
    static const Rgb kBands[] = {{236, 206, 178}, {222, 170, 130}, {240, 190, 150}, {205, 150, 115}};
    return kBands[(band % 4 + 4) % 4];
  };
  // A face down from the higher tile (a) to the lower (b) across the edge
  // p-q, facing the lower side.
  auto cliff = [&](FLTW_Node *node, double ya, double yb, const double *p, const double *q) {
    if (ya <= yb) return;
    // Split into bands, each its stratum's colour.
    double top = ya;
    while (top > yb) {
      const double bottom = std::max(yb, std::floor((top - 1) / 500) * 500);
      const double f[4][3] = {{p[0], bottom, p[1]}, {q[0], bottom, q[1]}, {q[0], top, q[1]}, {p[0], top, p[1]}};
      ds_face(node, f, 4, strata(top - 1), rock, 1800);
      top = bottom;
    }
  };
  for (int i = 0; i < nx; i++) {
    FLTW_Node &node = fltw_add_node(nodes, FLTW_OBJECT, tops ? "ground" : "cliffs");
    for (int k = 0; k < nz; k++) {
      const double x = b.x0 + i * grid, z = b.z0 + k * grid;
      const double x1 = std::min(x + grid, b.x1), z1 = std::min(z + grid, b.z1);
      const double y = h[size_t(i * nz + k)];
      if (tops) {
        const double top[4][3] = {{x, y, z1}, {x1, y, z1}, {x1, y, z}, {x, y, z}};
        const bool low = y < 1500;
        ds_face(&node, top, 4, low ? Rgb{240, 228, 205} : strata(y - 1), low ? sand : rock, low ? 2500 : 3000);
        continue;
      }
      // Each edge once: the faces toward -x and -z neighbours, and the
      // box's far edges.
      const double a[2] = {x, z}, bx[2] = {x, z1}, c[2] = {x1, z}, d[2] = {x1, z1};
      const double w = height(i - 1, k), n = height(i, k - 1);
      cliff(&node, y, w, bx, a);   // faces -x
      cliff(&node, w, y, a, bx);   // faces +x
      cliff(&node, y, n, a, c);    // faces -z
      cliff(&node, n, y, c, a);    // faces +z
      if (i == nx - 1) cliff(&node, y, DESERT_Y, c, d);
      if (k == nz - 1) cliff(&node, y, DESERT_Y, d, bx);
    }
  }
}

FLTW_Model canyon_canter() {
  FLTW_Model m;
  m.name = "canter";
  canyon_tiles(&m, &m.nodes, true);
  return m;
}

// The sky over the canyon: a wide dome of clouds from below the rim of the
// walls, so that a look up or along the canyon meets clouds.
FLTW_Model canyon_dome() {
  using namespace ddsurf;
  FLTW_Model m;
  m.name = "candome";
  ds_dome(&fltw_add_node(&m.nodes, FLTW_OBJECT, "sky"), 29000, 0, -35000, 170000, -3000, 110000,
          22000, 34000, 16, Rgb{255, 255, 255}, ds_texture(&m, DS_SKY), 40000);
  // The desert beyond the level's box, out to the dome's rim: seen, never
  // driven on (the dome is not solid).
  FLTW_Node &desert = fltw_add_node(&m.nodes, FLTW_OBJECT, "desert");
  const int sand = ds_texture(&m, DS_SAND);
  const Box &b = kCanyonBox;
  const double R = 200000, y = DESERT_Y;
  const Box ring[4] = {{-R, R, -R, b.z0}, {-R, R, b.z1, R}, {-R, b.x0, b.z0, b.z1}, {b.x1, R, b.z0, b.z1}};
  for (const Box &r : ring) {
    const double q[4][3] = {{r.x0, y, r.z1}, {r.x1, y, r.z1}, {r.x1, y, r.z0}, {r.x0, y, r.z0}};
    ds_face(&desert, q, 4, Rgb{235, 225, 210}, sand, 6000);
  }
  return m;
}

// The water by region: the lake north of z -59268 at 757, the river east
// of x 35500 at 2636.1, the basin elsewhere at 689.
FLTW_Model canyon_canwat() {
  FLTW_Model m;
  m.name = "canwat";
  const int sea = fltw_add_texture(&m, "SEA000");
  FLTW_Node &o = fltw_add_node(&m.nodes, FLTW_OBJECT, "water");
  dd_floor(&o, kCanyonBox.x0, kCanyonBox.x1, CANYON_NORTH_Z, kCanyonBox.z1, 757, 8, WATERC, sea);
  dd_floor(&o, CANYON_RIVER_X, kCanyonBox.x1, kCanyonBox.z0, CANYON_NORTH_Z, RIVER_Y, 4, WATERC, sea);
  dd_floor(&o, kCanyonBox.x0, CANYON_RIVER_X, kCanyonBox.z0, CANYON_NORTH_Z, 689, 4, WATERC, sea);
  return m;
}

// The canyon's model: the cliffs of every step of the ground, the falls
// where the river drops from the plateau into the canyon, and the parts
// the collision bank and the reset name (small fittings under the floor
// by the cave, out of the way).
FLTW_Model canyon_walls() {
  using namespace ddsurf;
  FLTW_Model m;
  m.name = "canyon";
  canyon_tiles(&m, &m.nodes, false);
  for (FLTW_Node &n : m.nodes)
    for (FLTW_Face &f : n.faces) f.light_mode = FLTW_LIGHT_FLAT;
  dd_each_part("hoo,air,boa,fr0,fr1,fr2,fr3,fr4,fr5,gt1,gt2,gt3,gt4,gt5,gt6,gt7,gt8,gt9,g10,g11,"
               "g12,pn1,pn2,pn3,pr1,pr2,se1,se2,cdoor,inn",
               [&](const std::string &path, int n) {
                 FLTW_Node *part = dd_part(&m.nodes, path);
                 dd_block(&fltw_add_node(&part->children, FLTW_OBJECT, "p"), -6000 + 300 * n, 600,
                          -3000, 100, 100, 100, ROCK);
               });
  // The falls: the river pours over the plateau's edge along z -59268 in
  // three sheets down to the canyon's floor, foam at their foot.
  FLTW_Node *fal = dd_part(&m.nodes, "fal");
  FLTW_Node &sheet = fltw_add_node(&fal->children, FLTW_OBJECT, "falls");
  const int fall = fltw_add_texture(&m, "FAL000");
  const double cx = river_centre(CANYON_NORTH_Z), edge = CANYON_NORTH_Z + 30;
  for (int s = -1; s <= 1; s++) {
    const double x0 = cx + s * 2500 - 1100, x1 = cx + s * 2500 + 1100;
    const double top = RIVER_Y + 10, foot = FLOOR_Y - 50, out = edge + 700 + 200 * (s & 1);
    const double q[4][3] = {{x0, foot, out}, {x1, foot, out}, {x1, top, edge}, {x0, top, edge}};
    ds_face(&sheet, q, 4, Rgb{255, 255, 255}, fall, 1200, true);
    ddkit::ds_ball(&sheet, {(x0 + x1) / 2, foot, out + 500}, 1500, 450, 900, 2, 10,
                   ddkit::Look{Rgb{250, 252, 255}, fall, 800, true}, 0, 90);
  }
  // And a cascade at the lake's north end: a spur of rock on the shore, a
  // spring pouring from its top down into the lake.
  FLTW_Node &spur = fltw_add_node(&m.nodes, FLTW_OBJECT, "spur");
  const int rock = ds_texture(&m, DS_ROCK);
  ds_box(&spur, 21500, (FLOOR_Y - 100 + CASCADE_TOP) / 2, -1700, 2000, (CASCADE_TOP - FLOOR_Y + 100) / 2, 900,
         Rgb{222, 170, 130}, rock, 1800);
  for (FLTW_Face &f : spur.faces) f.light_mode = FLTW_LIGHT_FLAT;
  {
    const double x0 = 20600, x1 = 22400, edge = -2620, out = -3700;
    const double q[4][3] = {{x0, 740, out}, {x1, 740, out}, {x1, CASCADE_TOP, edge}, {x0, CASCADE_TOP, edge}};
    ds_face(&sheet, q, 4, Rgb{255, 255, 255}, fall, 1200, true);
    ddkit::ds_ball(&sheet, {21500, 757, out - 300}, 1300, 350, 700, 2, 10,
                   ddkit::Look{Rgb{250, 252, 255}, fall, 800, true}, 0, 90);
  }
  for (FLTW_Face &f : sheet.faces) f.light_mode = FLTW_LIGHT_FLAT;
  return m;
}

// The cave at the origin: a rock arch over the west branch with a tunnel
// along z through it, a fan in the tunnel's roof and another in the vent on
// top (both turn about the origin's upright axis).
FLTW_Model canyon_cave() {
  using namespace ddsurf;
  FLTW_Model m;
  m.name = "cancave";
  const int rock = ds_texture(&m, DS_ROCK);
  FLTW_Node &o = fltw_add_node(&m.nodes, FLTW_OBJECT, "rock");
  const Rgb c{225, 175, 135};
  ds_box(&o, -3300, 2700, 0, 1600, 1600, 3000, c, rock, 1800);  // west wall
  ds_box(&o, 3300, 2700, 0, 1600, 1600, 3000, c, rock, 1800);   // east wall
  ds_box(&o, 0, 3600, 0, 1700, 700, 3000, c, rock, 1800);       // the roof
  ddkit::ds_ball(&o, {0, 4300, 0}, 4600, 900, 3200, 3, 12, ddkit::Look{c, rock, 1800}, 0, 90);
  // The rock keeps its picture's own light, as the canyon's walls do.
  for (FLTW_Face &f : o.faces) f.light_mode = FLTW_LIGHT_FLAT;
  // The tunnel's dark lining.
  FLTW_Node &in = fltw_add_node(&m.nodes, FLTW_OBJECT, "lining");
  const Rgb dark{70, 55, 45};
  for (int side = -1; side <= 1; side += 2) {
    const double x = side * 1690;
    const double q[4][3] = {{x, FLOOR_Y, 3000}, {x, FLOOR_Y, -3000}, {x, 2890, -3000}, {x, 2890, 3000}};
    ds_face(&in, q, 4, dark, rock, 1200, true);
  }
  const double roof[4][3] = {{-1700, 2890, -3000}, {1700, 2890, -3000}, {1700, 2890, 3000}, {-1700, 2890, 3000}};
  ds_face(&in, roof, 4, dark, rock, 1200, true);
  // Lamps along the tunnel.
  for (int k = -1; k <= 1; k++) ds_box(&in, 0, 2860, k * 2000, 120, 25, 300, Rgb{255, 240, 170});
  for (FLTW_Face &f : in.faces) f.light_mode = FLTW_LIGHT_FLAT;
  const char *fans[2] = {"fan1", "fan2"};
  const double at[2] = {2800, 5250};
  for (int i = 0; i < 2; i++) {
    FLTW_Node *part = dd_part(&m.nodes, fans[i]);
    FLTW_Node &f = fltw_add_node(&part->children, FLTW_OBJECT, "blades");
    ds_box(&f, 0, at[i], 0, 1100, 20, 140, Rgb{60, 60, 66});
    ds_box(&f, 0, at[i], 0, 140, 20, 1100, Rgb{60, 60, 66});
    ds_box(&f, 0, at[i] + 40, 0, 220, 60, 220, Rgb{200, 180, 40});
  }
  return m;
}

// The lookout tower on the cave's rock: legs from the rock's top, the
// cabin, and the alarm beacon above it (turning about the origin's
// upright axis).
FLTW_Model canyon_tower() {
  using namespace ddsurf;
  FLTW_Model m;
  m.name = "tower";
  FLTW_Node &o = fltw_add_node(&m.nodes, FLTW_OBJECT, "body");
  const int panel = ds_texture(&m, DS_PANEL), win = ds_texture(&m, DS_WINDOWS);
  const double base = 4200, top = 7000;
  for (int sx = -1; sx <= 1; sx += 2)
    for (int sz = -1; sz <= 1; sz += 2)
      ds_box(&o, sx * 600, (base + top) / 2, sz * 600, 70, (top - base) / 2, 70, STEELC, panel, 500);
  for (int k = 1; k < 5; k++) ds_box(&o, 0, base + (top - base) * k / 5, 0, 640, 30, 640, Rgb{90, 90, 100});
  ds_box(&o, 0, top + 350, 0, 800, 350, 800, Rgb{255, 255, 255}, win, 700);
  ds_spire(&o, 0, top + 700, top + 1200, 0, 900, 4, Rgb{180, 60, 40});
  FLTW_Node *alm = dd_part(&m.nodes, "alm");
  FLTW_Node &lamp = fltw_add_node(&alm->children, FLTW_OBJECT, "lamp");
  ds_box(&lamp, 0, top + 1330, 0, 160, 130, 160, Rgb{255, 60, 40});
  ds_box(&lamp, 0, top + 1330, 350, 60, 60, 200, Rgb{255, 230, 120});
  for (FLTW_Face &f : lamp.faces) f.light_mode = FLTW_LIGHT_FLAT;
  return m;
}

// Sea mines afloat on the lake, each a ball with horns.
FLTW_Model canyon_mines() {
  using namespace ddsurf;
  FLTW_Model m;
  m.name = "mine";
  FLTW_Node &o = fltw_add_node(&m.nodes, FLTW_OBJECT, "mines");
  const double at[5][2] = {{17000, -17000}, {13500, -14000}, {15500, -7000}, {17000, -29500}, {26500, -30000}};
  for (const auto &p : at) {
    const ddkit::Pt c{p[0], 900, p[1]};
    ddkit::ds_ball(&o, c, 160, 160, 160, 4, 8, ddkit::Look{Rgb{70, 70, 75}});
    for (int k = 0; k < 6; k++) {
      const double a = k * 3.14159265 / 3;
      ddkit::ds_tube(&o, c, {c.x + 260 * std::cos(a), c.y + 60 * (k % 2), c.z + 260 * std::sin(a)}, 25, 10, 4,
                     ddkit::Look{Rgb{200, 170, 40}});
    }
    ddkit::ds_tube(&o, c, {c.x, c.y + 280, c.z}, 25, 10, 4, ddkit::Look{Rgb{200, 170, 40}});
  }
  return m;
}

FLTW_Model canyon_force() {
  FLTW_Model m;
  m.name = "force";
  dd_block(&fltw_add_node(&m.nodes, FLTW_OBJECT, "frame"), 27742, 1600, -77530 - 600, 900, 500,
           60, STEELC);
  FLTW_Node *door = dd_part(&m.nodes, "door");
  dd_block(&fltw_add_node(&door->children, FLTW_OBJECT, "p"), 27742, 0, -77530 - 600, 700, 250,
           40, GOLDC);
  FLTW_Node *sht = dd_part(&m.nodes, "sht");
  dd_block(&fltw_add_node(&sht->children, FLTW_OBJECT, "p"), 27742, 2200, -77530 - 600, 400, 100,
           40, GOLDC);
  return m;
}

// The observation post on the lake's east shore: a steel hut on the
// canyon's floor whose west side, toward the lake, is four panes of glass
// (each a part of its own that a shot breaks).
FLTW_Model canyon_windows() {
  using namespace ddsurf;
  FLTW_Model m;
  m.name = "canwin";
  FLTW_Node &frame = fltw_add_node(&m.nodes, FLTW_OBJECT, "frame");
  const int panel = ds_texture(&m, DS_PANEL);
  const double cx = 30000, cz = -10000, base = FLOOR_Y, eaves = FLOOR_Y + 1700;
  ds_box(&frame, cx, base + 150, cz, 1500, 150, 1500, STEELC, panel, 800);             // the footing
  ds_box(&frame, cx, eaves + 100, cz, 1650, 100, 1650, Rgb{90, 95, 105}, panel, 800);  // the roof
  ds_box(&frame, cx + 1400, (base + eaves) / 2, cz, 100, (eaves - base) / 2, 1500, STEELC, panel, 800);
  for (int side = -1; side <= 1; side += 2) {
    ds_box(&frame, cx, (base + eaves) / 2, cz + side * 1400, 1500, (eaves - base) / 2, 100, STEELC, panel, 800);
    ds_box(&frame, cx - 1450, (base + eaves) / 2, cz + side * 1450, 60, (eaves - base) / 2, 60, Rgb{60, 60, 70});
  }
  for (int i = 0; i < 4; i++) {
    char name[8] = "gla0";
    name[3] = char('0' + i);
    FLTW_Node *pane = dd_part(&m.nodes, name);
    dd_block(&fltw_add_node(&pane->children, FLTW_OBJECT, "p"), cx - 1450, (base + 300 + eaves) / 2,
             cz + (i - 1.5) * 700, 20, (eaves - base - 300) / 2, 330, GLASSC);
  }
  return m;
}

struct PlainRow {
  const char *file, *name;
  double size;
  Rgb colour;
  const char *parts;
  ddsurf::Shape shape = ddsurf::SHAPE_PLAIN;
};
const PlainRow kCanyonPlain[] = {
    {"prop.flt", "prop", 300, STEELC, nullptr, ddsurf::SHAPE_GUN},
    {"hill.flt", "hill", 2000, GRASS, nullptr, ddsurf::SHAPE_ROCK},
    {"lights.flt", "lights", 200, GOLDC, nullptr, ddsurf::SHAPE_LAMP},
    {"cgt005.flt", "cgt005", 400, GRASS, nullptr, ddsurf::SHAPE_TREE},
    {"cgt011.flt", "cgt011", 400, GRASS, nullptr, ddsurf::SHAPE_TREE},
    {"paa.flt", "paa", 800, GRASS, nullptr, ddsurf::SHAPE_TREE},
    {"aex002.flt", "aex002", 300, GOLDC, nullptr},
    {"grate.flt", "grate", 400, STEELC, "lid,brn", ddsurf::SHAPE_GRATE},
    {"crate.flt", "crate", 200, SANDC, nullptr, ddsurf::SHAPE_CRATE},
    {"blimp.flt", "blimp", 800, Rgb{200, 200, 210}, "box", ddsurf::SHAPE_BLIMP},
    {"truck.flt", "truck", 300, Rgb{60, 110, 60}, nullptr, ddsurf::SHAPE_TRUCK},
    {"mgun.flt", "mgun", 200, STEELC, "mov/flash,box", ddsurf::SHAPE_GUN},
    {"lasgun.flt", "lasgun", 250, STEELC, "mov", ddsurf::SHAPE_GUN},
    {"shield.flt", "shield", 400, WATERC, nullptr},
    {"time.flt", "time", 500, GOLDC, nullptr},
    {"torp.flt", "torp", 100, STEELC, nullptr},
    {"cdetail.flt", "cdetail", 300, GRASS, nullptr, ddsurf::SHAPE_TREE},
    {"birdanim.flt", "birdanim", 60, SANDC, nullptr},
    {"hovtnk.flt", "hovtnk", 300, STEELC, "trt/barrel,box", ddsurf::SHAPE_CAR},
    {"sub.flt", "sub", 800, STEELC, nullptr},
};

// Where the props stand (their files' own places): the bridge over the
// east river by its pickup, crates, lamps and trees by the start, the
// blimp high over the canyon, the truck parked on the plateau. The tower
// and the grate stay about the origin, where their parts turn (the
// beacon, the lid).
struct CanyonProp {
  const char *file;
  double x, y, z;
};
const CanyonProp kCanyonProps[] = {
    {"crate.flt", 21000, FLOOR_Y, 9000},   {"blimp.flt", 29000, 7000, -8000},
    {"truck.flt", 33000, FLOOR_Y, -2000},  {"hill.flt", -22000, DESERT_Y, -30000},
    {"lights.flt", 23000, FLOOR_Y, 6500},  {"cgt005.flt", 19000, FLOOR_Y, 6500},
    {"cgt011.flt", 21500, FLOOR_Y, 7200},
};

// The bridge across the main canyon north of the start, from rim to rim:
// a deck on piers that stand on the canyon's floor, the way through
// between two of them.
FLTW_Model canyon_bridge() {
  using namespace ddsurf;
  FLTW_Model m;
  m.name = "cbridge";
  FLTW_Node &o = fltw_add_node(&m.nodes, FLTW_OBJECT, "bridge");
  const int concrete = ds_texture(&m, DS_CONCRETE), panel = ds_texture(&m, DS_PANEL);
  const double cx = 28700, cz = 12000, deck = 3450, half = 8400;
  ds_box(&o, cx, deck - 120, cz, half, 120, 1300, STEELC, concrete, 1200);
  for (int k = -2; k <= 2; k++)
    ds_box(&o, cx + k * 3000, (FLOOR_Y - 50 + deck - 240) / 2, cz, 300, (deck - 240 - FLOOR_Y + 50) / 2, 300,
           Rgb{150, 150, 160}, panel, 800);
  for (int side = -1; side <= 1; side += 2)
    ds_box(&o, cx, deck + 150, cz + side * 1250, half, 150, 50, Rgb{200, 60, 40});
  // Girders under the deck between the piers.
  for (int side = -1; side <= 1; side += 2)
    ds_box(&o, cx, deck - 400, cz + side * 1000, half, 160, 80, Rgb{120, 60, 40});
  return m;
}

void canyon_models(std::vector<BuiltModel> *out) {
  out->push_back({"candome.flt", canyon_dome()});
  out->push_back({"canter.flt", canyon_canter()});
  out->push_back({"canyon.flt", canyon_walls()});
  out->push_back({"canwat.flt", canyon_canwat()});
  out->push_back({"force.flt", canyon_force()});
  out->push_back({"canwin.flt", canyon_windows()});
  out->push_back({"cancave.flt", canyon_cave()});
  out->push_back({"tower.flt", canyon_tower()});
  out->push_back({"mine.flt", canyon_mines()});
  out->push_back({"cbridge.flt", canyon_bridge()});
  for (const PlainRow &p : kCanyonPlain) {
    out->push_back({p.file, p.shape == ddsurf::SHAPE_PLAIN
                                ? dd_plain(p.name, p.size, p.colour, p.parts)
                                : ddsurf::ds_shaped(p.name, p.shape, p.size, p.colour, p.parts)});
    // The props the level places where their files put them stand on the
    // canyon's ground there, clear of the units' rounds.
    for (const CanyonProp &w : kCanyonProps)
      if (std::string(w.file) == p.file) ddsurf::ds_move(&out->back().model, w.x, w.y, w.z);
  }
  // The port ring: five sections that shots damage.
  out->push_back({"portring.flt", ddsurf::ds_port_ring("portring", 600, GOLDC)});
  for (BuiltModel &b : *out) b.model.units = 4;
}

const Animation kCanyonAnims[] = {
    {"FAL", 8, {200, 220, 255}}, {"SEA", 8, {40, 100, 160}}, {"GLO", 4, {255, 220, 120}},
    {"PAA", 4, {90, 130, 60}},   {"BIL", 4, {200, 60, 60}},  {"INT", 4, {60, 60, 200}},
    {"MMX", 4, {60, 200, 60}},   {"IGN", 4, {230, 120, 30}}, {"CRK", 1, {150, 95, 60}},
};
const Sound kCanyonSounds[] = {
    {"DOOR1.WAV", GD_SYNTH_SQUARE, 1.0}, {"DOOR_END.WAV", GD_SYNTH_NOISE, 0.5},
    {"GLASBRK.WAV", GD_SYNTH_NOISE, 0.6}, {"WIND.WAV", GD_SYNTH_NOISE, 2.0},
    {"ALARM.WAV", GD_SYNTH_SQUARE, 1.0},  {"BURNER.WAV", GD_SYNTH_NOISE, 1.0},
};
// A hint, and the results screen's voice line after the level.
const Sound kCanyonHints[] = {{"HIN010.WAV", GD_SYNTH_SINE, 0.6}, {"HIN019.WAV", GD_SYNTH_SINE, 0.6}};

void canyon_tour(std::vector<uint8_t> *out) {
  out->clear();
  constexpr int n = DD_TOUR_SAMPLES;
  std::vector<GD_TrackSample> camera(n), player(n);
  for (int i = 0; i < n; i++) {
    const float z = kCanyonStart.z - 150.0f * float(i);
    camera[i] = {{kCanyonStart.x, 2600.0f, z + 2000.0f}, {-0.1f, 0.0f, 0.0f}, 0};
    player[i] = {{kCanyonStart.x, kCanyonStart.y, z}, {0.0f, 0.0f, 0.0f}, i % 32 == 31};
  }
  const GD_Track tracks[2] = {{0x10000u | 2u, "camera.trk", camera.data(), n},
                              {0x10000u | 2u, "player.trk", player.data(), n}};
  GD_write_metatrack(2, "CANTRK00.mtk", tracks, 2, out);
}

}  // namespace

int DD_canyon_model_count() {
  std::vector<BuiltModel> all;
  canyon_models(&all);
  return int(all.size());
}

std::string DD_canyon_model_file(int index) {
  std::vector<BuiltModel> all;
  canyon_models(&all);
  return index >= 0 && index < int(all.size()) ? all[size_t(index)].file : std::string();
}

int DD_write_canyon(const std::string &root,
                    int (*save)(const std::string &path, const std::vector<uint8_t> &bytes)) {
  const std::string dir = root + "/canyon/";
  std::vector<BuiltModel> all;
  canyon_models(&all);
  // The bank holds the surface pictures the ground, walls and sky wear.
  if (dd_write_built(dir, all, save) != 0 ||
      ddsurf::ds_write_bank(dir, kCanyonAnims, int(std::size(kCanyonAnims)), "canyon.t97",
                            save) != 0)
    return -1;
  std::vector<uint8_t> bytes;
  dd_sound_bank(kCanyonSounds, int(std::size(kCanyonSounds)), &bytes);
  if (save(dir + "canyon.s97", bytes) != 0) return -1;
  dd_sound_bank(kCanyonHints, int(std::size(kCanyonHints)), &bytes);
  if (save(dir + "can_hint.s97", bytes) != 0) return -1;
  canyon_tour(&bytes);
  return save(root + "/track/CANTRK00.mtk", bytes);
}
