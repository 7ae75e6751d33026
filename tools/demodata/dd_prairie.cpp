// Level Prairie's generated world: the terrain PRATER over the level box,
// the tunnel world PRATUN below it, the lake, the scenery model T with the
// parts the level script finds by name, trees, towers, masts, the blimp,
// the port ring, the buoy and the slow marker; its texture bank, its
// animations and its two sound banks.
//
// The terrain is a height field on a grid of lines every 1000 units plus
// two lines around each fixed ground point of the level; the grid square
// around such a point is flat at DD_GROUND_BELOW under it, so that whatever
// stands there stands on the ground. Elsewhere the height blends the
// points' heights by inverse square distance, and the lake is a hollow.
// Each passage down lies at the bottom of a funnel, its floor MOUTH_SINK
// under the passage's point, paved and dark so that a player finds it.
//
// Coordinates: the file's are z up, in feet (the scene's own units); a
// game point (x, y, z) is the file's (x, -z, y).

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>
#include <cstdio>
#include <string>
#include <vector>

#include "dd_kit.h"
#include "dd_props.h"
#include "dd_shapes.h"
#include "dd_public.h"
#include "fltw_public.h"
#include "gd_3df.h"
#include "gd_sound.h"
#include "gd_write.h"

namespace {

constexpr double PI = 3.14159265358979323846;
constexpr double DD_FLAT_HALF = 120;  // half side of the flat square at a point
// A passage's mouth: the ground sinks into a funnel to a floor this far
// under the passage's point, so that a vehicle hovering over the floor has
// its centre inside the passage's sphere, the smallest of which is 89 across.
constexpr double MOUTH_SINK = 165;
constexpr double MOUTH_HALF = 1200;  // half side of the funnel: a vehicle glides down it

// The fixed ground points (game coordinates): where the player starts and
// arrives, the passages, the masts, the buildings and the sound sources.
const DD_GroundPoint kSurfacePoints[] = {
    {"player start", 30982, -676, 1109},   {"house", 4490, -1337, -17940},
    {"barn", 16185, -1052, -24497},        {"crow call", 9538, -1060, -4238},
    {"rooster call", 4190, -1378, -18560}, {"bird call 1", -8690, -1847, 1607},
    {"bird call 2", 17506, -1213, 2081},   {"water sound", 28676, -1176, -24246},
    {"passage 1", -2395, -1607, -21639},   {"passage 2", 29589, -1275, -14324},
    {"passage 5", 31311, -810, 1203},      {"arrival 3", -1597, -1583, -21713},
    {"arrival 4", 28715, -1306, -14288},   {"mast 1", 25665, -400, -9855},
    {"mast 2", 10166, -150, -25621},       {"mast 3", -6698, -364, -1965},
    {"finish", 236, -1700, -21860},        {"train sound", 29986, -794, 1210},
};
// The tunnel world's points (game coordinates, the floor's -4000 included).
const DD_GroundPoint kTunnelPoints[] = {
    {"arrival 1", 29087, -5057, 1298},
    {"arrival 2", 16697, -4781, 1057},
    {"passage 3", 30304, -4798, 1108},
    {"passage 4", 13718, -4490, 1147},
};
// The points that stand on the ground without a height of their own: the
// Patriots, the Korvates, the barn's and the church's launchers.
const DD_GroundPoint kPlacedPoints[] = {
    {"patriot 1", 3213, 0, -17036},    {"patriot 2", 19290, 0, -21496},
    {"korvate 1", 29278, 0, -12997},   {"korvate 2", 29919, 0, -17139},
    {"korvate 3", -8177, 0, 3100},     {"barn korvate", 2103, 0, -19696},
    {"church korvate", 4181, 0, -21360}, {"parabola", -436, 0, 9999},
};

constexpr double BOX_X0 = -10000, BOX_X1 = 32000, BOX_Z0 = -29000, BOX_Z1 = 10000;
// The terrain reaches this far past the level box on every side, so that a
// player held at the box's edge still has ground under it.
constexpr double BOX_MARGIN = 3000;
constexpr double LAKE_X0 = 21500, LAKE_X1 = 26500, LAKE_Z0 = -24000, LAKE_Z1 = -20000;
constexpr double LAKE_Y = -1250;
constexpr double TUNNEL_X0 = 12500, TUNNEL_X1 = 31500, TUNNEL_Z0 = -400, TUNNEL_Z1 = 2600;
constexpr double TUNNEL_ROOF = 1800;

// The level's own pictures (prairie.t97 beside the animations' first
// frames): grass, the tunnel's rock and brick, boards and roof tiles.
const ddkit::TextureDef T_GRASS{"pgrass.rgb", ddkit::DT_GRASS, {200, 215, 190}, {255, 255, 240}, 41};
const ddkit::TextureDef T_ROCK{"prock.rgb", ddkit::DT_ROCK, {150, 140, 130}, {225, 215, 200}, 42};
const ddkit::TextureDef T_BRICK{"pbrick.rgb", ddkit::DT_PLATES, {170, 165, 160}, {225, 220, 210}, 43};
const ddkit::TextureDef T_BOARD{"pboard.rgb", ddkit::DT_PLANKS, {200, 195, 185}, {255, 250, 240}, 44};
const ddkit::TextureDef T_TILE{"ptile.rgb", ddkit::DT_PLATES, {190, 180, 175}, {240, 230, 225}, 45};
// Thin cloud over the sky's own colours.
const ddkit::TextureDef T_HAZE{"phaze.rgb", ddkit::DT_CLOUD, {165, 180, 215}, {255, 255, 255}, 46};
const ddkit::TextureDef kTextures[] = {T_GRASS, T_ROCK, T_BRICK, T_BOARD, T_TILE, T_HAZE};

struct Rgb {
  int r, g, b;
};
const Rgb GRASS[4] = {{70, 130, 50}, {90, 140, 55}, {110, 150, 60}, {130, 120, 70}};
const Rgb DARK{35, 35, 30}, WOOD{120, 80, 40}, RED{170, 40, 30}, WHITE{230, 230, 230},
    GREY{140, 140, 150}, LEAF{40, 100, 40}, ROCK{100, 95, 90}, BLUE{60, 110, 200},
    STRAW{220, 190, 90}, YELLOW{240, 220, 60}, STEEL{110, 115, 125};

// ---------------------------------------------------------------------------
// Faces and solids, in file coordinates
// ---------------------------------------------------------------------------

void face(FLTW_Node *node, const std::vector<std::array<double, 3>> &corners, Rgb c,
          int texture = -1, bool two_sided = false) {
  FLTW_Face &f = fltw_add_face(node, nullptr);
  fltw_face_color(&f, c.r, c.g, c.b);
  f.light_mode = FLTW_LIGHT_LIT;
  f.texture = texture;
  f.draw_type = two_sided ? FLTW_DRAW_SOLID_TWO_SIDED : FLTW_DRAW_SOLID;
  const auto &a = corners[0], &b = corners[1], &d = corners[2];
  double u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
  double v[3] = {d[0] - a[0], d[1] - a[1], d[2] - a[2]};
  double n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
  double l = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
  for (const auto &p : corners) {
    FLTW_Vertex &vx = fltw_face_vertex(&f, p[0], p[1], p[2]);
    vx.has_normal = true;
    for (int k = 0; k < 3; k++) vx.normal[k] = float(l > 0 ? n[k] / l : (k == 2));
    if (texture >= 0) {
      vx.has_uv = true;
      vx.uv[0] = float((p[0] + p[2]) / 400.0);
      vx.uv[1] = float((p[1] + p[2]) / 400.0);
    }
  }
}

// A box from (x0, y0, z0) to (x1, y1, z1), six outward faces.
void box(FLTW_Node *n, double x0, double y0, double z0, double x1, double y1, double z1, Rgb c,
         int texture = -1) {
  face(n, {{x0, y0, z1}, {x1, y0, z1}, {x1, y1, z1}, {x0, y1, z1}}, c, texture);  // top
  face(n, {{x0, y1, z0}, {x1, y1, z0}, {x1, y0, z0}, {x0, y0, z0}}, c, texture);  // bottom
  face(n, {{x0, y0, z0}, {x1, y0, z0}, {x1, y0, z1}, {x0, y0, z1}}, c, texture);  // -y
  face(n, {{x1, y1, z0}, {x0, y1, z0}, {x0, y1, z1}, {x1, y1, z1}}, c, texture);  // +y
  face(n, {{x0, y1, z0}, {x0, y0, z0}, {x0, y0, z1}, {x0, y1, z1}}, c, texture);  // -x
  face(n, {{x1, y0, z0}, {x1, y1, z0}, {x1, y1, z1}, {x1, y0, z1}}, c, texture);  // +x
}

// A box of half sizes about a centre.
void cube(FLTW_Node *n, double x, double y, double z, double hx, double hy, double hz, Rgb c,
          int texture = -1) {
  box(n, x - hx, y - hy, z - hz, x + hx, y + hy, z + hz, c, texture);
}

// An upright cone or frustum from radius r0 at z0 to r1 at z1.
void cone(FLTW_Node *n, double x, double y, double z0, double z1, double r0, double r1, int sides,
          Rgb c) {
  for (int i = 0; i < sides; i++) {
    double a0 = 2 * PI * i / sides, a1 = 2 * PI * (i + 1) / sides;
    std::array<double, 3> p0{x + r0 * std::cos(a0), y + r0 * std::sin(a0), z0},
        p1{x + r0 * std::cos(a1), y + r0 * std::sin(a1), z0},
        q1{x + r1 * std::cos(a1), y + r1 * std::sin(a1), z1},
        q0{x + r1 * std::cos(a0), y + r1 * std::sin(a0), z1};
    if (r1 <= 0) face(n, {p0, p1, q0}, c);
    else face(n, {p0, p1, q1, q0}, c);
  }
  std::vector<std::array<double, 3>> bottom;
  for (int i = sides - 1; i >= 0; i--)
    bottom.push_back({x + r0 * std::cos(2 * PI * i / sides), y + r0 * std::sin(2 * PI * i / sides), z0});
  face(n, bottom, c);
  if (r1 > 0) {
    std::vector<std::array<double, 3>> top;
    for (int i = 0; i < sides; i++)
      top.push_back({x + r1 * std::cos(2 * PI * i / sides), y + r1 * std::sin(2 * PI * i / sides), z1});
    face(n, top, c);
  }
}

// A ball stretched by (sx, sy, sz).
void ball(FLTW_Node *n, double x, double y, double z, double sx, double sy, double sz, Rgb c,
          int texture = -1) {
  const int rings = 6, segments = 8;
  for (int i = 0; i < rings; i++) {
    double t0 = PI * i / rings - PI / 2, t1 = PI * (i + 1) / rings - PI / 2;
    for (int j = 0; j < segments; j++) {
      double a0 = 2 * PI * j / segments, a1 = 2 * PI * (j + 1) / segments;
      auto pt = [&](double t, double a) {
        return std::array<double, 3>{x + sx * std::cos(t) * std::cos(a),
                                     y + sy * std::cos(t) * std::sin(a), z + sz * std::sin(t)};
      };
      if (i == 0) face(n, {pt(t0, a0), pt(t1, a1), pt(t1, a0)}, c, texture);
      else if (i == rings - 1) face(n, {pt(t0, a0), pt(t0, a1), pt(t1, a1)}, c, texture);
      else face(n, {pt(t0, a0), pt(t0, a1), pt(t1, a1), pt(t1, a0)}, c, texture);
    }
  }
}

// A flat horizontal quad facing up, z fixed.
void flat(FLTW_Node *n, double x0, double y0, double x1, double y1, double z, Rgb c,
          int texture = -1, bool two_sided = false) {
  face(n, {{x0, y0, z}, {x1, y0, z}, {x1, y1, z}, {x0, y1, z}}, c, texture, two_sided);
}

FLTW_Node &group(std::vector<FLTW_Node> *list, const char *name) {
  return fltw_add_node(list, FLTW_GROUP, name);
}
FLTW_Node &object(std::vector<FLTW_Node> *list, const char *name) {
  return fltw_add_node(list, FLTW_OBJECT, name);
}

// ---------------------------------------------------------------------------
// The height field
// ---------------------------------------------------------------------------

bool is_passage(const DD_GroundPoint &p) { return std::string(p.what).rfind("passage", 0) == 0; }
// A passage's part: "passage 3" is "passage3".
std::string passage_part(const DD_GroundPoint &p) { return "passage" + std::string(p.what).substr(8); }

// The ground height the builder wants at a game point (x, z).
double wanted_height(double x, double z) {
  for (const DD_GroundPoint &p : kSurfacePoints)
    if (std::fabs(x - p.x) <= DD_FLAT_HALF && std::fabs(z - p.z) <= DD_FLAT_HALF)
      return p.y - (is_passage(p) ? MOUTH_SINK : DD_GROUND_BELOW);
  double sum = 0, weights = 0;
  for (const DD_GroundPoint &p : kSurfacePoints) {
    double d2 = (x - p.x) * (x - p.x) + (z - p.z) * (z - p.z) + 1.0;
    sum += (p.y - DD_GROUND_BELOW) / d2;
    weights += 1.0 / d2;
  }
  double h = sum / weights;
  // Gentle swells, so the open fields are not flat.
  h += 60 * std::sin(x / 2300.0) * std::cos(z / 1900.0);
  for (const DD_GroundPoint &p : kSurfacePoints) {
    if (!is_passage(p)) continue;
    const double d = std::max(std::fabs(x - p.x), std::fabs(z - p.z));
    if (d >= MOUTH_HALF) continue;
    const double t = (d - DD_FLAT_HALF) / (MOUTH_HALF - DD_FLAT_HALF);
    h = std::min(h, (p.y - MOUTH_SINK) * (1 - t) + h * t);
  }
  if (x >= LAKE_X0 && x <= LAKE_X1 && z >= LAKE_Z0 && z <= LAKE_Z1) h = std::min(h, LAKE_Y - 80);
  return h;
}

// Grid lines: every step from a to b, plus the two sides of each point's
// flat square, sorted and without repeats.
std::vector<double> grid_lines(double a, double b, double step, bool along_x) {
  std::vector<double> v;
  for (double t = a; t < b; t += step) v.push_back(t);
  v.push_back(b);
  for (const DD_GroundPoint &p : kSurfacePoints) {
    double c = along_x ? p.x : p.z;
    v.push_back(c - DD_FLAT_HALF);
    v.push_back(c + DD_FLAT_HALF);
    if (is_passage(p))
      for (double d : {MOUTH_HALF / 3, MOUTH_HALF * 2 / 3, MOUTH_HALF}) {
        v.push_back(c - d);
        v.push_back(c + d);
      }
  }
  std::sort(v.begin(), v.end());
  v.erase(std::unique(v.begin(), v.end(), [](double l, double r) { return std::fabs(l - r) < 1; }),
          v.end());
  return v;
}

FLTW_Model model_prater() {
  FLTW_Model m;
  m.name = "prater";
  std::vector<double> xs = grid_lines(BOX_X0 - BOX_MARGIN, BOX_X1 + BOX_MARGIN, 1000, true);
  std::vector<double> zs = grid_lines(BOX_Z0 - BOX_MARGIN, BOX_Z1 + BOX_MARGIN, 1000, false);
  std::vector<double> h(xs.size() * zs.size());
  for (size_t j = 0; j < zs.size(); j++)
    for (size_t i = 0; i < xs.size(); i++) h[j * xs.size() + i] = wanted_height(xs[i], zs[j]);
  const int grass = ddkit::dt_use(&m, T_GRASS);
  FLTW_Node &ground = object(&m.nodes, "ground");
  // File y is game -z: walking the game's z downwards walks file y upwards,
  // so each triangle is counter-clockwise seen from above.
  for (size_t j = 0; j + 1 < zs.size(); j++)
    for (size_t i = 0; i + 1 < xs.size(); i++) {
      auto pt = [&](size_t a, size_t b) {
        return std::array<double, 3>{xs[a], -zs[b], h[b * xs.size() + a]};
      };
      // Corners: (i, j+1) and (i+1, j+1) have the smaller file y.
      auto a = pt(i, j + 1), b = pt(i + 1, j + 1), c = pt(i + 1, j), d = pt(i, j);
      Rgb colour = GRASS[(i / 3 + j / 2) % 4];
      face(&ground, {a, b, c}, colour, grass);
      face(&ground, {a, c, d}, colour, grass);
    }
  // The passages' mouths: a dark shaft floor at the bottom of each funnel
  // in a ring of paving stones down its sides, so that a player sees where
  // the way down is (flush with the ground: nothing stands in the way).
  const int rock = ddkit::dt_use(&m, T_ROCK);
  for (const DD_GroundPoint &p : kSurfacePoints) {
    if (!is_passage(p)) continue;
    // Each its own part ("passage1" ...), culled and seen on its own.
    FLTW_Node &mouths = object(&m.nodes, passage_part(p).c_str());
    const double floor = p.y - MOUTH_SINK + 3, r = DD_FLAT_HALF, R = MOUTH_HALF / 3;
    flat(&mouths, p.x - r, -p.z - r, p.x + r, -p.z + r, floor, DARK);
    // Each side of the ring: inner edge (r) to outer edge (R), corners in
    // file coordinates, each a little above the ground there.
    auto at = [&](double dx, double dz) {
      return std::array<double, 3>{p.x + dx, -(p.z + dz), wanted_height(p.x + dx, p.z + dz) + 6};
    };
    const double side[4][2] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
    for (const auto &d : side) {
      // Along the side: the direction turned a quarter.
      const double ax = -d[1], az = d[0];
      face(&mouths,
           {at(d[0] * r + ax * r, d[1] * r + az * r), at(d[0] * r - ax * r, d[1] * r - az * r),
            at(d[0] * R - ax * R, d[1] * R - az * R), at(d[0] * R + ax * R, d[1] * R + az * R)},
           GREY, rock, true);
    }
  }
  return m;
}

// The tunnel floor: a ramp along x through the tunnel points, in the
// model's own frame (the import puts it 4000 lower).
double tunnel_floor(double x) {
  const DD_GroundPoint &a = kTunnelPoints[0], &b = kTunnelPoints[1];
  double slope = (b.y - a.y) / (b.x - a.x);
  return a.y + (x - a.x) * slope - DD_GROUND_BELOW + 4000;
}

FLTW_Model model_pratun() {
  FLTW_Model m;
  m.name = "pratun";
  const int rock = ddkit::dt_use(&m, T_ROCK), brick = ddkit::dt_use(&m, T_BRICK);
  object(&m.nodes, "floor");
  object(&m.nodes, "walls");  // both made before either is filled: the list may move
  FLTW_Node &floor_part = m.nodes[0], &walls = m.nodes[1];
  const double y0 = -TUNNEL_Z1, y1 = -TUNNEL_Z0;  // file y of the tunnel's sides
  for (double x = TUNNEL_X0; x < TUNNEL_X1; x += 500) {
    double x1 = std::min(x + 500, TUNNEL_X1);
    double h0 = tunnel_floor(x), h1 = tunnel_floor(x1);
    face(&floor_part, {{x, y0, h0}, {x1, y0, h1}, {x1, y1, h1}, {x, y1, h0}}, ROCK, rock);
    // The roof looks down, the walls inwards.
    face(&walls, {{x, y1, h0 + TUNNEL_ROOF}, {x1, y1, h1 + TUNNEL_ROOF}, {x1, y0, h1 + TUNNEL_ROOF},
                  {x, y0, h0 + TUNNEL_ROOF}},
         GREY, rock);
    face(&walls, {{x1, y0, h1}, {x, y0, h0}, {x, y0, h0 + TUNNEL_ROOF}, {x1, y0, h1 + TUNNEL_ROOF}},
         GREY, brick);
    face(&walls, {{x, y1, h0}, {x1, y1, h1}, {x1, y1, h1 + TUNNEL_ROOF}, {x, y1, h0 + TUNNEL_ROOF}},
         GREY, brick);
  }
  // The ways up: lit pillars against both walls at each exit.
  for (int i = 2; i < 4; i++) {
    FLTW_Node &exits = object(&m.nodes, passage_part(kTunnelPoints[i]).c_str());
    const double x = kTunnelPoints[i].x, h = tunnel_floor(x);
    cube(&exits, x, y0 + 60, h + TUNNEL_ROOF / 2, 80, 60, TUNNEL_ROOF / 2, YELLOW);
    cube(&exits, x, y1 - 60, h + TUNNEL_ROOF / 2, 80, 60, TUNNEL_ROOF / 2, YELLOW);
    // A lit band across the floor between them (nothing overhead: the
    // ground under the exit stays the floor).
    flat(&exits, x - 80, y0, x + 80, y1, h + 3, YELLOW);
  }
  return m;
}

FLTW_Model model_lake() {
  FLTW_Model m;
  m.name = "lake";
  int water = fltw_add_texture(&m, "LAK000");
  flat(&object(&m.nodes, "water"), LAKE_X0, -LAKE_Z1, LAKE_X1, -LAKE_Z0, LAKE_Y, BLUE, water);
  return m;
}

// ---------------------------------------------------------------------------
// The scenery T and its parts
// ---------------------------------------------------------------------------

// Ground under a game point in the file's frame, a little sunk.
double ground(double x, double z) { return wanted_height(x, z) - 10; }

// The textures of the houses' walls and roofs in the model being built.
int HouseWall = -1, HouseRoof = -1;

void house(FLTW_Node *n, double x, double z, double w, double d, double hgt, Rgb wall, Rgb roof) {
  double g = ground(x, z), y = -z;
  box(n, x - w, y - d, g, x + w, y + d, g + hgt, wall, HouseWall);
  // A gable roof: two sloping faces and two gable ends.
  double top = g + hgt + w * 0.8;
  face(n, {{x - w, y - d, g + hgt}, {x, y - d, top}, {x, y + d, top}, {x - w, y + d, g + hgt}}, roof,
       HouseRoof);
  face(n, {{x + w, y + d, g + hgt}, {x, y + d, top}, {x, y - d, top}, {x + w, y - d, g + hgt}}, roof,
       HouseRoof);
  face(n, {{x - w, y - d, g + hgt}, {x + w, y - d, g + hgt}, {x, y - d, top}}, roof);
  face(n, {{x + w, y + d, g + hgt}, {x - w, y + d, g + hgt}, {x, y + d, top}}, roof);
}

FLTW_Model model_t() {
  FLTW_Model m;
  m.name = "t";
  int ignite = fltw_add_texture(&m, "IGNITE");
  int intel = fltw_add_texture(&m, "INT000");
  HouseWall = ddkit::dt_use(&m, T_BOARD);
  HouseRoof = ddkit::dt_use(&m, T_TILE);
  // Sky pieces: clouds, the sun, a cloud bank and far mountains.
  FLTW_Node &cloud = group(&m.nodes, "cloud");
  for (int i = 0; i < 6; i++)
    ball(&object(&cloud.children, "puff"), -5000 + i * 7000, -(-20000 + (i % 3) * 12000), 6000 + (i % 2) * 800,
         2500, 1400, 500, WHITE);
  ball(&object(&group(&m.nodes, "sun").children, "disc"), 60000, 60000, 30000, 3000, 3000, 3000, YELLOW);
  FLTW_Node &bevclou = group(&m.nodes, "bevclou");
  ball(&object(&bevclou.children, "bank"), 10000, 60000, 4000, 30000, 3000, 1500, WHITE);
  FLTW_Node &mnt = group(&m.nodes, "mnt");
  FLTW_Node &peaks = object(&mnt.children, "peaks");
  for (int i = 0; i < 8; i++)
    cone(&peaks, -30000 + i * 11000, 60000, -1500, 9000 + (i % 3) * 2500, 6000, 0, 6, ROCK);
  // The village: the farmer's house with its chimney, the barn that hides a
  // launcher, the church, houses, silos, signs, the billboard, the water
  // tower and a haystack.
  FLTW_Node &mom = group(&m.nodes, "mom");
  house(&object(&mom.children, "house"), 4490, -17940, 250, 200, 260, WHITE, RED);
  cone(&object(&mom.children, "chimney"), 4490 + 120, 17940, ground(4490, -17940) + 260,
       ground(4490, -17940) + 520, 40, 40, 4, DARK);
  house(&object(&group(&m.nodes, "br1").children, "barn"), 2103, -19696, 400, 300, 350, RED, DARK);
  FLTW_Node &chu = object(&group(&m.nodes, "chu").children, "church");
  house(&chu, 4181, -21360, 250, 450, 400, WHITE, GREY);
  cone(&chu, 4181, 21360 + 450, ground(4181, -21360), ground(4181, -21360) + 1100, 120, 0, 4, GREY);
  house(&object(&group(&m.nodes, "br2").children, "barn"), 16185, -24497 + 500, 350, 250, 300, RED, DARK);
  house(&object(&group(&m.nodes, "br3").children, "barn"), 9000, -5000, 300, 250, 280, RED, DARK);
  house(&object(&group(&m.nodes, "ho1").children, "house"), 6200, -19100, 200, 180, 220, WHITE, RED);
  house(&object(&group(&m.nodes, "ho2").children, "house"), 5600, -16500, 200, 200, 220, STRAW, RED);
  house(&object(&group(&m.nodes, "ho3").children, "house"), 2800, -17200, 180, 220, 220, WHITE, DARK);
  house(&object(&group(&m.nodes, "mo2").children, "house"), 27500, 1900, 220, 180, 220, WHITE, RED);
  cone(&object(&group(&m.nodes, "sk1").children, "silo"), 16900, 24497 - 300, ground(16900, -24197),
       ground(16900, -24197) + 700, 150, 150, 8, GREY);
  cone(&object(&group(&m.nodes, "sk2").children, "silo"), 9600, 5500, ground(9600, -5500),
       ground(9600, -5500) + 600, 130, 130, 8, GREY);
  FLTW_Node &sg1 = object(&group(&m.nodes, "sg1").children, "sign");
  cube(&sg1, 29500, -900, ground(29500, 900) + 150, 10, 10, 150, WOOD);
  cube(&sg1, 29500, -900, ground(29500, 900) + 330, 120, 8, 50, YELLOW);
  FLTW_Node &sg2 = object(&group(&m.nodes, "sg2").children, "sign");
  cube(&sg2, 1200, 21000, ground(1200, -21000) + 150, 10, 10, 150, WOOD);
  cube(&sg2, 1200, 21000, ground(1200, -21000) + 330, 120, 8, 50, YELLOW);
  // The billboard: the animated picture on both sides of a board.
  FLTW_Node &bil = object(&group(&m.nodes, "bil").children, "board");
  double bg = ground(17641, -17649);
  cube(&bil, 17641 - 500, 17649, bg + 300, 20, 20, 300, WOOD);
  cube(&bil, 17641 + 500, 17649, bg + 300, 20, 20, 300, WOOD);
  face(&bil, {{17641 - 600, 17649 - 25, bg + 500}, {17641 + 600, 17649 - 25, bg + 500},
              {17641 + 600, 17649 - 25, bg + 1100}, {17641 - 600, 17649 - 25, bg + 1100}},
       WHITE, ignite);
  face(&bil, {{17641 + 600, 17649 + 25, bg + 500}, {17641 - 600, 17649 + 25, bg + 500},
              {17641 - 600, 17649 + 25, bg + 1100}, {17641 + 600, 17649 + 25, bg + 1100}},
       WHITE, intel);
  FLTW_Node &wat = object(&group(&m.nodes, "wat").children, "tower");
  double wg = ground(7000, -20500);
  for (int leg = 0; leg < 4; leg++)
    cube(&wat, 7000 + ((leg & 1) ? 120 : -120), 20500 + ((leg & 2) ? 120 : -120), wg + 400, 15, 15,
         400, STEEL);
  cone(&wat, 7000, 20500, wg + 800, wg + 1100, 220, 220, 10, STEEL);
  cone(&object(&group(&m.nodes, "hey").children, "stack"), 12000, 23000, ground(12000, -23000),
       ground(12000, -23000) + 250, 200, 60, 8, STRAW);
  // The train and its lights, waiting west of the start; the level moves
  // them along x.
  object(&group(&m.nodes, "tra").children, "train");
  object(&group(&m.nodes, "tralit").children, "lights");
  FLTW_Node &tra = m.nodes[m.nodes.size() - 2].children[0];
  FLTW_Node &tralit = m.nodes[m.nodes.size() - 1].children[0];
  for (int car = 0; car < 4; car++) {
    double x = 23000 - car * 700;
    double g = ground(x, 1500) + 20;
    box(&tra, x - 320, -1500 - 120, g, x + 320, -1500 + 120, g + 300, car ? BLUE : RED);
    cube(&tralit, x + 330, -1500, g + 200, 10, 60, 30, YELLOW);
  }
  return m;
}

// The railway: two rails and sleepers along z = 1500 from x 15000 to 32000.
FLTW_Model model_trail() {
  FLTW_Model m;
  m.name = "trail";
  FLTW_Node &rails = object(&m.nodes, "rails");
  for (double x = 15000; x < 32000; x += 1000) {
    double g0 = ground(x, 1500) + 12, g1 = ground(x + 1000, 1500) + 12;
    face(&rails, {{x, -1500 - 140, g0}, {x + 1000, -1500 - 140, g1}, {x + 1000, -1500 + 140, g1},
                  {x, -1500 + 140, g0}},
         WOOD);
  }
  return m;
}

// The far view: a sky dome over the whole level and the far fields that
// run from the terrain's edge out to a skirt hanging from the dome's rim,
// so that from every heading and height in the level box the land meets
// the sky with no gap for the clear colour to show through. The horizon
// is pale, the colour of the level's haze (a 0.9 grey), and the fields
// fade into it.
//
// Shots and probes meet parts by their boxes: the dome ("sky") keeps the
// box it has always had, its rim well above the highest ground, and
// everything below that rim is the part "far", whose box holds the whole
// level box and the dome (a speck at its top), so that nothing moving in
// the level ever enters it from outside.
constexpr double SKY_X = (BOX_X0 + BOX_X1) / 2, SKY_Y = 2500, SKY_Z = (BOX_Z0 + BOX_Z1) / 2;
constexpr double SKY_R = 90000;
constexpr double FAR_Y = -2300;     // where the fields meet the skirt: below the lowest ground
constexpr double SKIRT_LAT = -16;   // the skirt's lower edge, degrees below the rim
constexpr int SKY_SEGMENTS = 16;
const Rgb SKY_HORIZON{218, 226, 238}, SKY_ZENITH{70, 125, 215}, FAR_GRASS{95, 145, 60};

Rgb mix(Rgb a, Rgb b, double t) {
  return {int(a.r + (b.r - a.r) * t), int(a.g + (b.g - a.g) * t), int(a.b + (b.b - a.b) * t)};
}

// The sky glows evenly: no sun lights it, from inside or out.
void glow(FLTW_Node *node) {
  for (FLTW_Face &f : node->faces) f.light_mode = FLTW_LIGHT_FLAT;
  node->unlit = true;
}

ddkit::Rgb kit(Rgb c) { return {c.r, c.g, c.b}; }

// The skirt's latitude at height y and its radius there.
double far_lat() { return std::asin((FAR_Y - SKY_Y) / (SKY_R * 0.5)) * 180 / PI; }
double far_radius() { return SKY_R * std::cos(far_lat() * PI / 180); }

// The skirt: the dome's horizon colour from its rim down past the fields.
void sky_skirt(FLTW_Model *m, FLTW_Node *node) {
  const int haze = ddkit::dt_use(m, T_HAZE);
  FLTW_Node skirt;
  ddkit::ds_ball(&skirt, {SKY_X, SKY_Y, SKY_Z}, SKY_R, SKY_R * 0.5, SKY_R, 2, SKY_SEGMENTS,
                 ddkit::Look{kit(SKY_HORIZON), haze, SKY_R / 8}, SKIRT_LAT, 0, true);
  for (FLTW_Face &f : skirt.faces) {
    fltw_face_color(&f, SKY_HORIZON.r, SKY_HORIZON.g, SKY_HORIZON.b);
    node->faces.push_back(f);
  }
  // The speck: a sliver just above the dome's top, facing down, hidden
  // behind the dome; it carries the part's box up to the dome's.
  const double top = SKY_Y + SKY_R * 0.5 + 50;
  face(node, {{SKY_X, -SKY_Z, top}, {SKY_X, -SKY_Z + 10, top}, {SKY_X + 10, -SKY_Z, top}},
       SKY_ZENITH);
}

// The far fields: quads from each vertex of the terrain's edge (its own
// height there, so the two meet without a step) out to the dome's rim,
// in bands that fade from grass into the haze.
void far_fields(FLTW_Node *node) {
  const std::vector<double> xs = grid_lines(BOX_X0 - BOX_MARGIN, BOX_X1 + BOX_MARGIN, 1000, true);
  const std::vector<double> zs = grid_lines(BOX_Z0 - BOX_MARGIN, BOX_Z1 + BOX_MARGIN, 1000, false);
  // The edge, game (x, z), once round.
  std::vector<std::array<double, 2>> edge;
  for (double x : xs) edge.push_back({x, zs.front()});
  for (size_t j = 1; j < zs.size(); j++) edge.push_back({xs.back(), zs[j]});
  for (size_t i = xs.size() - 1; i-- > 0;) edge.push_back({xs[i], zs.back()});
  for (size_t j = zs.size() - 1; j-- > 1;) edge.push_back({xs.front(), zs[j]});
  // Inside the dome's many-sided rim everywhere, so nothing pokes out.
  const double reach = far_radius() * std::cos(PI / SKY_SEGMENTS) - 200;
  const double bands[] = {0, 0.2, 0.5, 1};
  const Rgb colours[] = {FAR_GRASS, mix(FAR_GRASS, SKY_HORIZON, 0.4), mix(FAR_GRASS, SKY_HORIZON, 0.75)};
  // Point t of the way from edge point e to the rim (file coordinates).
  auto at = [&](const std::array<double, 2> &e, double t) {
    const double dx = e[0] - SKY_X, dz = e[1] - SKY_Z, l = std::sqrt(dx * dx + dz * dz);
    const double ox = SKY_X + dx / l * reach, oz = SKY_Z + dz / l * reach;
    const double h0 = wanted_height(e[0], e[1]);
    return std::array<double, 3>{e[0] + (ox - e[0]) * t, -(e[1] + (oz - e[1]) * t),
                                 h0 + (FAR_Y - h0) * t};
  };
  for (size_t k = 0; k < edge.size(); k++) {
    const auto &a = edge[k], &b = edge[(k + 1) % edge.size()];
    for (int band = 0; band < 3; band++) {
      std::vector<std::array<double, 3>> q = {at(a, bands[band]), at(b, bands[band]),
                                              at(b, bands[band + 1]), at(a, bands[band + 1])};
      // Seen from above: counter-clockwise in file x, y.
      const double turn = (q[1][0] - q[0][0]) * (q[2][1] - q[0][1]) - (q[1][1] - q[0][1]) * (q[2][0] - q[0][0]);
      if (turn < 0) std::reverse(q.begin(), q.end());
      face(node, q, colours[band]);
    }
  }
  glow(node);
}

// The far view and the dark patches under the buildings. They are here
// rather than among the sky parts of the scenery because those are
// switched off at the lowest detail, and the scenery is solid.
FLTW_Model model_bldshad() {
  FLTW_Model m;
  m.name = "bldshad";
  ddkit::ds_sky(&object(&m.nodes, "sky"), {SKY_X, SKY_Y, SKY_Z}, SKY_R, kit(SKY_HORIZON),
                kit(SKY_ZENITH), ddkit::dt_use(&m, T_HAZE));
  FLTW_Node &far = object(&m.nodes, "far");
  sky_skirt(&m, &far);
  far_fields(&far);
  FLTW_Node &o = object(&m.nodes, "shadows");
  const double spots[][3] = {{4490, -17940, 350}, {2103, -19696, 500}, {4181, -21360, 550}};
  for (const auto &s : spots) {
    double g = ground(s[0], s[1]) + 14;
    flat(&o, s[0] - s[2], -s[1] - s[2], s[0] + s[2], -s[1] + s[2], g, DARK);
  }
  return m;
}

// Trees stand at their origin: a trunk and leaves.
FLTW_Model model_tree(const char *name, double height, double width, Rgb leaves) {
  FLTW_Model m;
  m.name = name;
  FLTW_Node &o = object(&m.nodes, "tree");
  cone(&o, 0, 0, 0, height * 0.35, width * 0.12, width * 0.1, 6, WOOD);
  cone(&o, 0, 0, height * 0.25, height, width, 0, 8, leaves);
  return m;
}
FLTW_Model model_tree_plain() { return model_tree("tree", 700, 260, LEAF); }
FLTW_Model model_tree015a() { return model_tree("tree015a", 900, 300, {50, 120, 45}); }
FLTW_Model model_tree009b() { return model_tree("tree009b", 600, 340, {80, 110, 40}); }
FLTW_Model model_treeshad() {
  FLTW_Model m;
  m.name = "treeshad";
  flat(&object(&m.nodes, "shadow"), -260, -260, 260, 260, 0, DARK);
  return m;
}
// A lookout tower on four legs: a platform, a hut with a pyramid roof.
// Its part has a name of its own (the village's water tower is a
// "tower" of the scenery), so that the draw log tells the two apart.
FLTW_Model model_tower() {
  FLTW_Model m;
  m.name = "tower";
  const int boards = ddkit::dt_use(&m, T_BOARD);
  FLTW_Node &o = object(&m.nodes, "lookout");
  for (int leg = 0; leg < 4; leg++)
    cube(&o, (leg & 1) ? 150 : -150, (leg & 2) ? 150 : -150, 700, 18, 18, 700, STEEL);
  // Cross braces between the legs, half way up.
  cube(&o, 0, -150, 700, 150, 10, 10, STEEL);
  cube(&o, 0, 150, 700, 150, 10, 10, STEEL);
  cube(&o, -150, 0, 700, 10, 150, 10, STEEL);
  cube(&o, 150, 0, 700, 10, 150, 10, STEEL);
  cube(&o, 0, 0, 1400, 220, 220, 20, WOOD, boards);
  box(&o, -160, -160, 1420, 160, 160, 1640, WOOD, boards);
  cone(&o, 0, 0, 1640, 1840, 260, 0, 4, RED);
  return m;
}
// A radio mast, imported at half size.
FLTW_Model model_radio() {
  FLTW_Model m;
  m.name = "radio";
  FLTW_Node &o = object(&m.nodes, "mast");
  cone(&o, 0, 0, 0, 3000, 120, 20, 4, RED);
  cube(&o, 0, 0, 3000, 60, 60, 60, WHITE);
  return m;
}
FLTW_Model model_blimp() {
  FLTW_Model m;
  m.name = "blimp";
  FLTW_Node &o = object(&m.nodes, "envelope");
  ball(&o, 0, 0, 0, 250, 800, 250, GREY);
  cube(&o, 0, 50, -300, 60, 150, 50, DARK);
  cube(&o, 0, 700, 0, 10, 120, 220, RED);
  cube(&o, 0, 700, 0, 220, 120, 10, RED);
  return m;
}
// The port ring: five sections that shots damage, each an object of its
// own.
FLTW_Model model_portring() {
  return ddsurf::ds_port_ring("portring", 600, ddkit::Rgb{150, 60, 40}, T_BRICK.name);
}
// The buoy: a float, a light that blinks (".../lit", ".../glow") and its
// dark state (".../dark"); imported at a fifth.
FLTW_Model model_fuela() {
  FLTW_Model m;
  m.name = "fuela";
  FLTW_Node &o = object(&m.nodes, "float");
  cone(&o, 0, 0, 0, 1200, 700, 500, 8, RED);
  cube(&o, 0, 0, 1600, 80, 80, 400, STEEL);
  ball(&object(&group(&m.nodes, "lit").children, "lamp"), 0, 0, 2200, 250, 250, 250, YELLOW);
  ball(&object(&group(&m.nodes, "glow").children, "halo"), 0, 0, 2200, 450, 450, 450, WHITE);
  ball(&object(&group(&m.nodes, "dark").children, "lamp"), 0, 0, 2200, 250, 250, 250, DARK);
  return m;
}
// The slow marker: a round pad in the animated texture.
FLTW_Model model_slow() {
  FLTW_Model m;
  m.name = "slow";
  int slo = fltw_add_texture(&m, "SLO000");
  std::vector<std::array<double, 3>> disc;
  for (int i = 0; i < 12; i++) disc.push_back({2000 * std::cos(2 * PI * i / 12), 2000 * std::sin(2 * PI * i / 12), 5});
  face(&object(&m.nodes, "pad"), disc, YELLOW, slo, true);
  return m;
}

struct PrairieFile {
  const char *file;
  FLTW_Model (*build)();
};

const PrairieFile kPrairieModels[] = {
    {"prater.flt", model_prater},     {"t.flt", model_t},
    {"trail.flt", model_trail},       {"lake.flt", model_lake},
    {"bldshad.flt", model_bldshad},   {"tower.flt", model_tower},
    {"tree.flt", model_tree_plain},   {"treeshad.flt", model_treeshad},
    {"tree015a.flt", model_tree015a}, {"tree009b.flt", model_tree009b},
    {"radio.flt", model_radio},       {"pratun.flt", model_pratun},
    {"blimp.flt", model_blimp},       {"portring.flt", model_portring},
    {"fuela.flt", model_fuela},       {"slow.flt", model_slow},
};

// The animated textures: name, bank file, frame count, base colour.
struct PrairieAnim {
  const char *texture, *file;
  int frames;
  uint8_t rgb[3];
};
const PrairieAnim kAnims[] = {
    {"FIB000", "FIB.t97", 4, {230, 190, 160}}, {"LAK000", "LAK.t97", 8, {50, 100, 200}},
    {"SLO000", "SLO.t97", 8, {240, 220, 40}},  {"INT000", "BIL.t97", 6, {40, 90, 230}},
    {"INT000", "INT.t97", 6, {30, 60, 200}},   {"INT000", "MMX.t97", 6, {200, 60, 200}},
    {"IGNITE", "IGN.t97", 6, {250, 120, 30}},
};
constexpr int ANIM_SIZE = 32, ANIM_LOD = 3, ANIM_ASPECT = 3, ANIM_FORMAT = 0xC;

// Frame f of an animation: stripes of its colour that move one step a frame.
void anim_frame(const PrairieAnim &a, int f, std::vector<uint8_t> *texels) {
  std::vector<uint8_t> rgba;
  for (int y = 0; y < ANIM_SIZE; y++)
    for (int x = 0; x < ANIM_SIZE; x++) {
      bool light = ((x + y + f * 4) / 6) % 2 == 0;
      for (int k = 0; k < 3; k++) rgba.push_back(uint8_t(light ? a.rgb[k] : a.rgb[k] / 2));
      rgba.push_back(255);
    }
  DD_pack_4444(rgba, texels);
}

const ddkit::Sound kLevelSounds[] = {
    {"BARN00.WAV", GD_SYNTH_NOISE, 1.5},  {"BIRD03.WAV", GD_SYNTH_SWEEP, 0.8},
    {"WATER04.WAV", GD_SYNTH_NOISE, 2.0}, {"INTEL0.WAV", GD_SYNTH_SINE, 1.0},
    {"MMX.WAV", GD_SYNTH_SQUARE, 1.0},    {"THUNDER.WAV", GD_SYNTH_NOISE, 2.0},
    {"CORBAC.WAV", GD_SYNTH_SWEEP, 0.6},  {"ROOSTER.WAV", GD_SYNTH_SWEEP, 1.0},
    {"TRAIN00.WAV", GD_SYNTH_NOISE, 3.0}, {"BUOY.WAV", GD_SYNTH_SQUARE, 0.4},
};
const ddkit::Sound kHintSounds[] = {
    {"HIN000.WAV", GD_SYNTH_SINE, 1.2},
    {"HIN001.WAV", GD_SYNTH_SINE, 1.2},
    {"HIN003.WAV", GD_SYNTH_SINE, 1.2},
    {"HIN004.WAV", GD_SYNTH_SINE, 1.2},  // the results screen's voice line
};

}  // namespace

const DD_GroundPoint *DD_prairie_surface_points(int *count) {
  *count = int(sizeof kSurfacePoints / sizeof kSurfacePoints[0]);
  return kSurfacePoints;
}
const DD_GroundPoint *DD_prairie_tunnel_points(int *count) {
  *count = int(sizeof kTunnelPoints / sizeof kTunnelPoints[0]);
  return kTunnelPoints;
}
const DD_GroundPoint *DD_prairie_placed_points(int *count) {
  *count = int(sizeof kPlacedPoints / sizeof kPlacedPoints[0]);
  return kPlacedPoints;
}
void DD_prairie_lake(float *x0, float *z0, float *x1, float *z1, float *y) {
  *x0 = float(LAKE_X0), *z0 = float(LAKE_Z0), *x1 = float(LAKE_X1), *z1 = float(LAKE_Z1);
  *y = float(LAKE_Y);
}

int DD_prairie_model_count() { return int(sizeof kPrairieModels / sizeof kPrairieModels[0]); }
const char *DD_prairie_model_file(int index) {
  return index >= 0 && index < DD_prairie_model_count() ? kPrairieModels[index].file : nullptr;
}

int DD_prairie_model(const char *file, FLTW_Model *out) {
  for (const PrairieFile &f : kPrairieModels)
    if (file && out && std::string(file) == f.file) {
      *out = f.build();
      return 0;
    }
  return -1;
}

int DD_write_prairie(const std::string &dir,
                     int (*save)(const std::string &path, const std::vector<uint8_t> &bytes)) {
  for (const PrairieFile &f : kPrairieModels) {
    FLTW_Model m = f.build();
    // The level's coordinates are the scene's own units, feet: the import
    // keeps them as written.
    m.units = 4;
    std::vector<uint8_t> bytes;
    std::string error;
    if (fltw_write(&m, &bytes, &error) != 0) {
      std::fprintf(stderr, "krv_make_demo_data: %s: %s\n", f.file, error.c_str());
      return -1;
    }
    if (save(dir + "/" + f.file, bytes) != 0) return -1;
  }
  // The level's texture bank holds the first frame of each animated
  // texture, in the animations' own layout.
  std::vector<std::vector<uint8_t>> first;
  std::vector<GD_T97Entry> entries;
  for (const PrairieAnim &a : kAnims) {
    bool seen = false;
    for (const GD_T97Entry &e : entries) seen = seen || std::string(e.name) == a.texture;
    if (seen) continue;
    first.emplace_back();
    anim_frame(a, 0, &first.back());
  }
  size_t k = 0;
  for (const PrairieAnim &a : kAnims) {
    bool seen = false;
    for (const GD_T97Entry &e : entries) seen = seen || std::string(e.name) == a.texture;
    if (seen) continue;
    GD_T97Entry e{};
    e.name = a.texture;
    const int32_t words[6] = {ANIM_SIZE, ANIM_SIZE, ANIM_LOD, ANIM_LOD, ANIM_ASPECT, ANIM_FORMAT};
    for (int i = 0; i < 6; i++) e.info_words[i] = words[i];
    e.texels = first[k].data();
    e.texel_bytes = first[k].size();
    k++;
    entries.push_back(e);
  }
  std::vector<std::vector<uint8_t>> plain(std::size(kTextures));
  for (size_t i = 0; i < std::size(kTextures); i++) {
    const ddkit::TextureDef &t = kTextures[i];
    ddkit::dt_picture(t.pattern, t.a, t.b, t.seed, ddkit::DT_SIZE, 0, &plain[i]);
    GD_T97Entry e{};
    e.name = t.name;
    e.width = e.height = ddkit::DT_SIZE;
    e.bpp = 3;
    e.pixels = plain[i].data();
    e.pixel_bytes = plain[i].size();
    entries.push_back(e);
  }
  std::vector<uint8_t> bytes;
  GD_write_t97(entries.data(), int(entries.size()), &bytes);
  if (save(dir + "/prairie.t97", bytes) != 0) return -1;
  for (const PrairieAnim &a : kAnims) {
    std::vector<std::vector<uint8_t>> frames(size_t(a.frames));
    for (int f = 0; f < a.frames; f++) {
      std::vector<uint8_t> texels;
      anim_frame(a, f, &texels);
      GD_3dfImage image{"argb4444", ANIM_SIZE, ANIM_SIZE, 1, 1, texels.data(), texels.size()};
      GD_write_3df(image, &frames[size_t(f)]);
    }
    bytes.clear();  // the writer appends
    GD_write_anis(frames, &bytes);
    if (save(dir + "/" + a.file, bytes) != 0) return -1;
  }
  ddkit::dd_sound_bank(kLevelSounds, int(std::size(kLevelSounds)), &bytes, 0.7);
  if (save(dir + "/prairie.s97", bytes) != 0) return -1;
  ddkit::dd_sound_bank(kHintSounds, int(std::size(kHintSounds)), &bytes, 0.7);
  return save(dir + "/pra_hint.s97", bytes);
}
