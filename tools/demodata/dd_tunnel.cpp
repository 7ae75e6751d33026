// The tunnel level's data: the texture bank, the sound banks, the texture
// animations, the tour and the level's models. Each segment kind with a
// length is a tube (floor, walls and ceiling, faced inward) swept along the
// course from where the segment starts to where the next one starts, so
// that the course laid from the kind table is one closed tunnel the
// vehicle's probes meet; the zero-length kinds are dressing. Models carry
// the parts the level looks up by name.
//
// The shapes below are built in the game's own frame, seen from above: x to
// the right, the second coordinate the game's z (the course runs toward -z),
// the third the height. face() writes them as the file's z-up frame, whose
// import turns the file's (x, y, z) into the game's (x, z, -y); the models
// are in feet, the scene's own units, so the import keeps their sizes.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "dd_kit.h"
#include "dd_props.h"
#include "dd_public.h"
#include "dd_surface.h"
#include "fltw_public.h"
#include "gd_3df.h"
#include "gd_sound.h"
#include "gd_track.h"
#include "gd_write.h"
#include "levels/tunnel/tun_kinds.h"

namespace {

using ddkit::Rgb;

// One face from corners in the game's frame (x, z, height), lit, two-sided
// (seen from inside the tube); a textured face's picture repeats every
// `repeat` units on the face's own plane.
void face(FLTW_Node *n, const double (*c)[3], int count, Rgb col, int texture = -1,
          double repeat = 1000) {
  FLTW_Face &f = fltw_add_face(n, nullptr);
  fltw_face_color(&f, col.r, col.g, col.b);
  f.light_mode = FLTW_LIGHT_LIT;
  f.draw_type = FLTW_DRAW_SOLID_TWO_SIDED;
  f.texture = texture;
  const double *a = c[0], *b = c[1], *d = c[2];
  double u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
  double v[3] = {d[0] - a[0], d[1] - a[1], d[2] - a[2]};
  double nn[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
  double l = std::sqrt(nn[0] * nn[0] + nn[1] * nn[1] + nn[2] * nn[2]);
  const double ax = std::fabs(nn[0]), ay = std::fabs(nn[1]), az = std::fabs(nn[2]);
  const int ua = az >= ax && az >= ay ? 0 : ax >= ay ? 1 : 0, va = az >= ax && az >= ay ? 1 : 2;
  // The normal is the written corners' own, so that the face's side is the
  // one its corners turn about in the game.
  nn[1] = -nn[1];
  for (int i = 0; i < count; i++) {
    FLTW_Vertex &vx = fltw_face_vertex(&f, c[i][0], -c[i][1], c[i][2]);
    vx.has_normal = true;
    for (int k = 0; k < 3; k++) vx.normal[k] = float(l > 0 ? -nn[k] / l : 0);
    if (texture >= 0) {
      vx.has_uv = true;
      vx.uv[0] = float(c[i][ua] / repeat);
      vx.uv[1] = float(c[i][va] / repeat);
    }
  }
}

// An axis-aligned box (centre, half sizes).
void box(FLTW_Node *n, double x, double y, double z, double hx, double hy, double hz, Rgb col,
         int texture = -1, double repeat = 1000) {
  static const int q[6][4] = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4},
                              {2, 3, 7, 6}, {1, 2, 6, 5}, {3, 0, 4, 7}};
  double k[8][3];
  for (int i = 0; i < 8; i++) {
    k[i][0] = x + (((i & 1) ^ ((i >> 1) & 1)) ? hx : -hx);
    k[i][1] = y + ((i & 2) ? hy : -hy);
    k[i][2] = z + ((i & 4) ? hz : -hz);
  }
  for (const auto &f : q) {
    double c[4][3];
    for (int i = 0; i < 4; i++)
      for (int a = 0; a < 3; a++) c[i][a] = k[f[i]][a];
    face(n, c, 4, col, texture, repeat);
  }
}

// The course's floor lies just above the world's height 120, the dry
// flood's surface, which stays under its skin until the flood rises.
constexpr double FLOOR = -1334, CEILING = 1600;

// The pictures a tunnel model is dressed in (texture indices).
struct Skin {
  int floor, wall, lamp, hazard, grate, rock, water;
};
Skin skin_of(FLTW_Model *m) {
  using namespace ddsurf;
  return Skin{ds_texture(m, DS_CONCRETE), ds_texture(m, DS_PANEL), ds_texture(m, DS_LAMP),
              ds_texture(m, DS_HAZARD),   ds_texture(m, DS_GRATE), ds_texture(m, DS_ROCK),
              ds_texture(m, DS_WATER)};
}
const Rgb kWhite{235, 235, 235}, kSteel{150, 155, 165}, kDark{70, 72, 80}, kLava{255, 120, 30};

// The course's centre line runs kTubeOffset to the right of the segments'
// origins: the bends' lengths are the chords of their left-hand line (the
// outer wall of a right bend, the inner of a left one), which puts the
// tube's middle there, where the player starts.
constexpr double kTubeOffset = 3133;

// The can's hatch in its segment's floor (from the origins, along and
// across), where the level raises the heavy gun.
constexpr double kCanAlong = 1900, kCanX = 4008, kCanHalf = 650;
// The flood's water: its surface while dry (the world's 120), and the
// flooded stretch from the water's own segment (10780 to 81484 along the
// course from it).
constexpr double kDryWater = 120 - 1474, kFloodFrom = 10780, kFloodTo = 81484;
// The lava's surface in the pit (the deep tunnel's), below where the level
// burns the vehicle.
constexpr double kLavaTop = FLOOR - 3970 - 2000;
// The end room: the course's mouth 19303 before its centre, from 147 left
// of the centre to 7053 right of it.
constexpr double kEndRoomEntry = -19303, kEndMouthLeft = -147, kEndMouthRight = 7053;

// A straight segment's heights along its length: at each distance `along`
// its floor and ceiling (segment heights; the course's origins all lie at
// one height). Pits and trenches drop the floor under a ceiling that
// stays; a rise lifts both. The low tunnel between the flooded stretch and
// the first pad runs below the common floor, where the level keeps its
// Korvates, its cans and its hanging gun: the rocks lead down to it, the
// "down end" back up, and the warehouse's hall sinks lower still, to the
// rolling rocks' floor.
struct Station {
  double along, floor, ceiling;
};
using Profile = std::vector<Station>;

// A rectangle of floor left open (a can's hatch): along and across, the
// latter from the segments' origin line.
struct Opening {
  double a0, a1, x0, x1;
};

constexpr double LOW = FLOOR - 940, kHallFloor = -4700, kHallCeiling = CEILING + 2600;
// The hall's reach to the left and the right of the course's middle.
constexpr double kHallLeft = 40000, kHallRight = 5500;

// The deep tunnel of the event points, whose Korvates stand 3,850 below
// the common floor: a lower floor and roof for its plain piece (GAST), its
// bends, its gas tank and its lava pit, reached by TSMLOPEN and left by
// TSMLEND2. The vehicle over its floor keeps above the height where the
// level's lava burns.
constexpr double DEEP = FLOOR - 3970, DEEP_ROOF = CEILING - 3074;

bool is_deep(const char *name) {
  for (const char *n : {"GAST", "TSMLR", "TSMLL", "GASTANK", "TDWNPIT", "TDWNPIT2", "TDWNPIT3"})
    if (!std::strcmp(name, n)) return true;
  return false;
}

bool is_low(const char *name) {
  for (const char *n : {"TDWNBIT", "TDWNR", "TDWNL", "TUNL2CAN", "TSMLS2WH", "TSMLE2WH", "TWAREH", "TPIPE"})
    if (!std::strcmp(name, n)) return true;
  return false;
}
// The floor a model's fittings stand on.
double floor_of(const char *name) { return is_deep(name) ? DEEP : is_low(name) ? LOW : FLOOR; }
double roof_of(const char *name) { return is_deep(name) ? DEEP_ROOF : CEILING; }

// The segments' heights by name: the first stretch's pit where the level
// leaves the laser pickup at its bottom (the world's -2922), the gear
// trench whose wheels turn at 4014 below the origins, the lava pit below
// the height at which the level burns the vehicle, the rise, the ramps of
// the low tunnel and the warehouse's hall.
Profile profile_of(const char *name, double length) {
  const double F = FLOOR, C = CEILING;
  if (!std::strcmp(name, "TDWNSRT2"))
    return {{0, F, C}, {3300, F, C}, {5200, -4600, C}, {8300, -4600, C}, {9400, F, C}, {length, F, C}};
  if (!std::strcmp(name, "TDWNGEAR"))
    return {{0, F, C}, {150, -5600, C}, {length - 150, -5600, C}, {length, F, C}};
  if (!std::strcmp(name, "TDWNPIT"))
    return {{0, DEEP, DEEP_ROOF},          {1800, DEEP, DEEP_ROOF}, {3400, DEEP - 2500, DEEP_ROOF},
            {7600, DEEP - 2500, DEEP_ROOF}, {9200, DEEP, DEEP_ROOF}, {length, DEEP, DEEP_ROOF}};
  if (!std::strcmp(name, "TSMLOPEN")) return {{0, F, C}, {length, DEEP, DEEP_ROOF}};
  if (!std::strcmp(name, "TSMLEND2")) return {{0, DEEP, DEEP_ROOF}, {length, F, C}};
  if (is_deep(name)) return {{0, DEEP, DEEP_ROOF}, {length, DEEP, DEEP_ROOF}};
  if (!std::strcmp(name, "TSMLRISE"))
    return {{0, F, C}, {1000, F + 900, C + 900}, {length - 1000, F + 900, C + 900}, {length, F, C}};
  if (!std::strcmp(name, "TROCK")) return {{0, F, C}, {length, LOW, C}};
  if (!std::strcmp(name, "TDWNEND")) return {{0, LOW, C}, {length, F, C}};
  if (!std::strcmp(name, "TWAREH"))
    return {{0, LOW, C}, {4000, kHallFloor, kHallCeiling}, {length - 4000, kHallFloor, kHallCeiling}, {length, LOW, C}};
  if (is_low(name)) return {{0, LOW, C}, {length, LOW, C}};
  return {{0, F, C}, {length, F, C}};
}

// The segment's heights at a distance along it.
Station height_at(const Profile &p, double along) {
  for (size_t i = 1; i < p.size(); i++)
    if (along <= p[i].along || i + 1 == p.size()) {
      const Station &a = p[i - 1], &b = p[i];
      const double u = b.along > a.along ? std::clamp((along - a.along) / (b.along - a.along), 0.0, 1.0) : 0;
      return {along, a.floor + (b.floor - a.floor) * u, a.ceiling + (b.ceiling - a.ceiling) * u};
    }
  return p.front();
}

// The tube of a segment of the given turn and length, half width w about
// its centre line (offset to the right of the origins by offset): a
// straight run along its height profile, or for a bend an arc that turns
// by twice the turn, swept in stations whose cross-sections stand square
// to the course, so that each segment's ends meet its neighbours' exactly.
// Its walls and ceiling are steel panels, its floor concrete (a grating in
// the small tunnels) edged in hazard stripes, a light strip runs along the
// ceiling and along both walls, and steel ribs frame it at intervals.
void tube(FLTW_Node *n, double turn, double length, double w, const Skin &k, bool rocky,
          bool small, double offset = kTubeOffset, const Profile &profile = {},
          const Opening *opening = nullptr) {
  const double theta = 2 * turn;
  const Profile prof = profile.empty() ? profile_of("", length) : profile;
  const int stations = turn == 0 ? int(prof.size()) - 1 : 8;
  // The left-hand line's radius and length; a bend's inner wall keeps
  // clear of its centre of curvature.
  const double radius = turn == 0 ? 0 : length / (2 * std::sin(std::fabs(turn)));
  const double arc = turn == 0 ? length : radius * std::fabs(theta);
  double wl = w, wr = w;
  if (turn < 0) wr = std::min(w, 0.95 * (radius - offset));
  if (turn > 0) wl = std::min(w, 0.95 * (radius + offset));
  struct Cut {
    double cx, cz, rx, rz, along, floor, ceiling;  // centre, right, distance along, heights
  };
  std::vector<Cut> st;
  for (int i = 0; i <= stations; i++) {
    const double along = turn == 0 ? prof[size_t(i)].along : arc * i / stations;
    const double u = arc > 0 ? along / arc : 0, phi = theta * u;
    double ox = 0, oz = -along;
    if (turn != 0) ox = arc * (std::cos(phi) - 1) / theta, oz = -arc * std::sin(phi) / theta;
    const double rx = std::cos(phi), rz = -std::sin(phi);
    const Station h = height_at(prof, along);
    st.push_back({ox + offset * rx, oz + offset * rz, rx, rz, along, h.floor, h.ceiling});
  }
  const int wall = rocky ? k.rock : k.wall;
  // A point of station i at side (negative left) and height.
  auto at = [&](int i, double side, double h, double *o) {
    o[0] = st[size_t(i)].cx + st[size_t(i)].rx * side;
    o[1] = st[size_t(i)].cz + st[size_t(i)].rz * side;
    o[2] = h;
  };
  double c[4][3];
  // The right side's faces run the other way round, so that every face
  // of the tube faces its inside.
  auto mirror_order = [&]() {
    for (int k = 0; k < 3; k++) std::swap(c[1][k], c[3][k]);
  };
  // A floor piece from station i to j between two sides (straight runs).
  auto floor_piece = [&](int i, int j, double s0, double s1, double a0, double a1) {
    const double f0 = st[size_t(i)].floor, f1 = st[size_t(j)].floor;
    const double along_i = st[size_t(i)].along, along_j = st[size_t(j)].along;
    auto fh = [&](double a) { return along_j > along_i ? f0 + (f1 - f0) * (a - along_i) / (along_j - along_i) : f0; };
    c[0][0] = offset + s0, c[0][1] = -a0, c[0][2] = fh(a0);
    c[1][0] = offset + s1, c[1][1] = -a0, c[1][2] = fh(a0);
    c[2][0] = offset + s1, c[2][1] = -a1, c[2][2] = fh(a1);
    c[3][0] = offset + s0, c[3][1] = -a1, c[3][2] = fh(a1);
    face(n, c, 4, kWhite, small ? k.grate : k.floor, small ? 600 : 1600);
  };
  for (int i = 0; i < stations; i++) {
    const int j = i + 1;
    const double fi = st[size_t(i)].floor, fj = st[size_t(j)].floor;
    const double ci = st[size_t(i)].ceiling, cj = st[size_t(j)].ceiling;
    const double a0 = st[size_t(i)].along, a1 = st[size_t(j)].along;
    if (opening && turn == 0 && opening->a0 < a1 && opening->a1 > a0) {
      // The floor round the opening: before, after, left and right of it.
      const double o0 = std::max(a0, opening->a0), o1 = std::min(a1, opening->a1);
      const double x0 = opening->x0 - offset, x1 = opening->x1 - offset;
      if (o0 > a0) floor_piece(i, j, -wl, wr, a0, o0);
      if (o1 < a1) floor_piece(i, j, -wl, wr, o1, a1);
      floor_piece(i, j, -wl, x0, o0, o1);
      floor_piece(i, j, x1, wr, o0, o1);
    } else {
      at(i, -wl, fi, c[0]), at(i, wr, fi, c[1]), at(j, wr, fj, c[2]), at(j, -wl, fj, c[3]);
      face(n, c, 4, kWhite, small ? k.grate : k.floor, small ? 600 : 1600);
    }
    at(i, -wl, ci, c[0]), at(j, -wl, cj, c[1]), at(j, wr, cj, c[2]), at(i, wr, ci, c[3]);
    face(n, c, 4, Rgb{200, 200, 205}, wall, 700);
    for (int side = -1; side <= 1; side += 2) {
      const double e = side < 0 ? -wl : wr;
      at(i, e, fi, c[0]), at(j, e, fj, c[1]), at(j, e, cj, c[2]), at(i, e, ci, c[3]);
      if (side > 0) mirror_order();
      face(n, c, 4, kWhite, wall, 700);
      // The hazard edge of the floor and the wall's light strip.
      const double in = e - side * 350;
      at(i, in, fi + 12, c[0]), at(j, in, fj + 12, c[1]);
      at(j, e, fj + 12, c[2]), at(i, e, fi + 12, c[3]);
      if (side > 0) mirror_order();
      face(n, c, 4, kWhite, k.hazard, 700);
      const double lw = e - side * 15;
      at(i, lw, ci - 900, c[0]), at(j, lw, cj - 900, c[1]), at(j, lw, cj - 650, c[2]), at(i, lw, ci - 650, c[3]);
      if (side > 0) mirror_order();
      face(n, c, 4, kWhite, k.lamp, 900);
      n->faces.back().light_mode = FLTW_LIGHT_FLAT;  // it glows
    }
    // The ceiling's light strip.
    at(i, -w * 0.12, ci - 15, c[0]), at(j, -w * 0.12, cj - 15, c[1]);
    at(j, w * 0.12, cj - 15, c[2]), at(i, w * 0.12, ci - 15, c[3]);
    face(n, c, 4, kWhite, k.lamp, 900);
    n->faces.back().light_mode = FLTW_LIGHT_FLAT;
  }
  // The way on, in the wide tunnel: glowing arrows along both walls'
  // light strips, pointing along the course, at every half segment of a
  // straight run and every station of a bend. They lie on the strips,
  // high on the walls, where a vehicle sliding along a wall or the floor
  // never meets them (markings it met changed how it slid).
  if (!small) {
    // The course's middle, its right and its ceiling at a distance along.
    auto frame_at = [&](double along, double *o) {
      size_t i = 0;
      while (i + 2 < st.size() && st[i + 1].along < along) i++;
      const Cut &p = st[i], &q = st[i + 1];
      const double u = q.along > p.along ? std::clamp((along - p.along) / (q.along - p.along), 0.0, 1.0) : 0;
      double rx = p.rx + (q.rx - p.rx) * u, rz = p.rz + (q.rz - p.rz) * u;
      const double l = std::hypot(rx, rz);
      rx /= l, rz /= l;
      o[0] = p.cx + (q.cx - p.cx) * u, o[1] = p.cz + (q.cz - p.cz) * u, o[2] = rx, o[3] = rz;
      o[4] = p.ceiling + (q.ceiling - p.ceiling) * u;
    };
    const Rgb kArrow{255, 210, 40};
    std::vector<double> marks;
    if (turn == 0)
      for (double a = 820; a < arc; a += 1640) marks.push_back(a);
    else
      for (int i = 0; i < stations; i++) marks.push_back(arc * (i + 0.5) / stations);
    for (double a : marks) {
      double f[5];
      frame_at(a, f);
      const double fx = f[3], fz = -f[2];  // forward, square to the right
      // A point `ahead` along the course and `side` to its right, at h.
      auto pt = [&](double ahead, double side, double h, double *o) {
        o[0] = f[0] + f[2] * side + fx * ahead;
        o[1] = f[1] + f[3] * side + fz * ahead;
        o[2] = h;
      };
      // On the light strip (650 to 900 under the ceiling), just off it.
      const double mid = f[4] - 775, half = 125;
      for (int side = -1; side <= 1; side += 2) {
        const double e = (side < 0 ? -wl : wr) - side * 16;
        pt(380, e, mid, c[0]), pt(0, e, mid + half, c[1]), pt(0, e, mid - half, c[2]);
        face(n, c, 3, kArrow);
        n->faces.back().light_mode = FLTW_LIGHT_FLAT;
        pt(0, e, mid + 50, c[0]), pt(-380, e, mid + 50, c[1]), pt(-380, e, mid - 50, c[2]), pt(0, e, mid - 50, c[3]);
        face(n, c, 4, kArrow);
        n->faces.back().light_mode = FLTW_LIGHT_FLAT;
      }
    }
  }
  // The ribs: a steel frame round the tube every few thousand units of a
  // straight run, at the start of a bend.
  const double step = small ? 1640 : 3281, t = 90, r = 110;
  for (double along = 0; along < arc - 1 || along == 0; along += step) {
    if (turn != 0 && along > 0) break;
    const Station h = height_at(prof, turn == 0 ? along : 0);
    const double lo = h.floor, hi = h.ceiling;
    const double fx = -st[0].rz, fz = st[0].rx;  // forward, square to the right
    auto rib = [&](double a, double side, double z, double *o) {
      o[0] = st[0].cx + st[0].rx * side + fx * -a;
      o[1] = st[0].cz + st[0].rz * side + fz * -a;
      o[2] = z;
    };
    const double a0 = along - t, a1 = along + t;
    for (int side = -1; side <= 1; side += 2) {
      const double o = side < 0 ? -wl : wr, i = o - side * r;
      rib(a0, i, lo, c[0]), rib(a1, i, lo, c[1]), rib(a1, i, hi, c[2]), rib(a0, i, hi, c[3]);
      if (side > 0) mirror_order();
      face(n, c, 4, kDark);
      rib(a0, o, lo, c[0]), rib(a0, i, lo, c[1]), rib(a0, i, hi, c[2]), rib(a0, o, hi, c[3]);
      face(n, c, 4, kSteel);
      rib(a1, o, lo, c[0]), rib(a1, i, lo, c[1]), rib(a1, i, hi, c[2]), rib(a1, o, hi, c[3]);
      face(n, c, 4, kSteel);
    }
    const double zb = hi - r;
    rib(a0, -wl, zb, c[0]), rib(a1, -wl, zb, c[1]), rib(a1, wr, zb, c[2]), rib(a0, wr, zb, c[3]);
    face(n, c, 4, kDark);
    rib(a0, -wl, zb, c[0]), rib(a0, wr, zb, c[1]), rib(a0, wr, hi, c[2]), rib(a0, -wl, hi, c[3]);
    face(n, c, 4, kSteel);
  }
}

FLTW_Node &group(std::vector<FLTW_Node> *l, const char *name) {
  return fltw_add_node(l, FLTW_GROUP, name);
}
FLTW_Node &object(std::vector<FLTW_Node> *l, const char *name) {
  return fltw_add_node(l, FLTW_OBJECT, name);
}

// A strip of count small faces of distinct colours written first, so that
// the retained materials "<model>/0" .. "<model>/<count - 1>" exist in this
// order; the model's other faces reuse these colours.
Rgb strip_colour(int i) { return Rgb{40 + (i * 37) % 200, 60 + (i * 53) % 180, 80 + (i * 17) % 160}; }
void strip(std::vector<FLTW_Node> *l, int count) {
  FLTW_Node &o = object(l, "lamps");
  for (int i = 0; i < count; i++) box(&o, -200 + 10 * i, 0, CEILING - 50, 4, 4, 4, strip_colour(i));
}

// The parts each named model carries, as groups with one small solid each
// (the level moves, hides or removes them).
struct Parts {
  const char *model;
  const char *names[40];
};
const Parts kParts[] = {
    {"TSMLSRT", {"dnd", "upd"}},
    {"TWAT", {"move"}},
    {"TFANL", {"fan"}},
    {"TFANU", {"fan"}},
    {"TFANR", {"fan"}},
    {"TFAND", {"fan"}},
    {"TDWNDOOR", {"door"}},
    {"TUNL2CAN", {"door"}},
    {"CRUSHCON", {"0sm", "1sm", "2sm", "3sm"}},
    {"CRUSHCOA", {"0sm", "1sm", "2sm", "3sm"}},
    {"CRUSHTWO", {"0sm", "1sm"}},
    {"CRUSHTWA", {"0sm", "1sm"}},
    {"TWAREH", {"transx", "dndoor", "updoor", "dndoor2", "updoor2"}},
    {"TSMLSPRAY", {"splash"}},
    {"TUNEND", {"aaa",     "bbb",     "ccc",     "ddd",     "eee",     "fff",     "alt",
                "art",     "blt",     "brt",     "clt",     "crt",     "dlt",     "drt",
                "elt",     "ert",     "flt",     "frt",     "abeam",   "bbeam",   "cbeam",
                "dbeam",   "ebeam",   "fbeam",   "atarget", "btarget", "ctarget", "dtarget",
                "etarget", "ftarget", "source",  "alpha",   "not"}},
    {"TUNENDRM", {"dndoor", "updoor"}},
    {"TPIPE", {"piea01", "piea02", "piea03", "pieb01", "pieb02", "pieb03", "piec01",
               "piec02", "pied01", "pied02", "piee01", "piee02", "piee03", "pief01",
               "pief02", "trs02",  "trs03",  "trs04",  "trs05",  "trs07",  "trs08",
               "pieleft", "not",   "fca",    "alpha"}},
    {"GASTANK", {"tank", "fca", "alpha"}},
    {"ROC", {"roc00", "roc01", "roc02", "roc03", "roc04", "roc05"}},
    {"SMK", {"01", "02", "03", "04", "05", "06", "07", "08", "09"}},
};
// The materials the level changes by name ("CRUSHCON/47" ...): how many
// colours the model's strip holds.
struct Strip {
  const char *model;
  int count;
};
const Strip kStrips[] = {{"CRUSHCON", 57}, {"CRUSHTWO", 21}, {"GASTANK", 31}, {"TUNEND", 22},
                         {"INCINER", 1}};

const TunnelKind *kind_named(const char *name) {
  for (const TunnelKind &k : TunnelKinds)
    if (!std::strcmp(k.Name, name)) return &k;
  return nullptr;
}

// A fan in a wall, the roof or the floor: blades of radius r round a hub
// at c, in the plane of the unit axes u and v (the frame's x, along, height).
void fan_blades(FLTW_Node *n, const double *c0, const double *u, const double *v, double r, int blades,
                Rgb col) {
  constexpr double PI = 3.14159265358979;
  auto at = [&](double rad, double a, double *o) {
    for (int k = 0; k < 3; k++) o[k] = c0[k] + rad * (std::cos(a) * u[k] + std::sin(a) * v[k]);
  };
  for (int i = 0; i < blades; i++) {
    const double a = 2 * PI * i / blades, w = PI / blades * 0.55;
    double c[4][3];
    at(0.15 * r, a - w, c[0]), at(r, a - 0.5 * w, c[1]), at(r, a + w, c[2]), at(0.15 * r, a + w, c[3]);
    face(n, c, 4, col);
  }
}

// Where a fan kind's blades turn: the level spins the left and right
// fans about the segment's across axis and the roof and floor fans about
// its upright one, each through the segment's origin, so the hub lies on
// that axis: in the left or right wall, or over the course's middle (the
// level moves those fans there) in the roof or the floor.
struct FanSeat {
  double c[3], u[3], v[3];
};
FanSeat fan_seat(const char *model, double inset) {
  const double left = kTubeOffset - 3600 + inset, right = kTubeOffset + 3600 - inset;
  if (!std::strcmp(model, "TFANL")) return {{left, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  if (!std::strcmp(model, "TFANR")) return {{right, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  if (!std::strcmp(model, "TFANU")) return {{0, 0, CEILING - inset}, {1, 0, 0}, {0, 1, 0}};
  return {{0, 0, FLOOR + inset}, {1, 0, 0}, {0, 1, 0}};
}

// A round pipe along the course (axis y) from y0 to y1 at (x, z).
void pipe_y(FLTW_Node *n, double x, double z, double y0, double y1, double r, Rgb col, int texture) {
  constexpr double PI = 3.14159265358979;
  for (int i = 0; i < 8; i++) {
    const double a0 = 2 * PI * i / 8, a1 = 2 * PI * (i + 1) / 8;
    const double c[4][3] = {{x + r * std::cos(a0), y0, z + r * std::sin(a0)},
                            {x + r * std::cos(a0), y1, z + r * std::sin(a0)},
                            {x + r * std::cos(a1), y1, z + r * std::sin(a1)},
                            {x + r * std::cos(a1), y0, z + r * std::sin(a1)}};
    face(n, c, 4, col, texture, 600);
  }
}

// An upright tank (axis z) at (x, y) from z0 to z1.
void tank_z(FLTW_Node *n, double x, double y, double z0, double z1, double r, Rgb col, int texture) {
  constexpr double PI = 3.14159265358979;
  for (int i = 0; i < 12; i++) {
    const double a0 = 2 * PI * i / 12, a1 = 2 * PI * (i + 1) / 12;
    const double c[4][3] = {{x + r * std::cos(a0), y + r * std::sin(a0), z0},
                            {x + r * std::cos(a1), y + r * std::sin(a1), z0},
                            {x + r * std::cos(a1), y + r * std::sin(a1), z1},
                            {x + r * std::cos(a0), y + r * std::sin(a0), z1}};
    face(n, c, 4, col, texture, 700);
    const double t[3][3] = {{x, y, z1}, {x + r * std::cos(a0), y + r * std::sin(a0), z1},
                            {x + r * std::cos(a1), y + r * std::sin(a1), z1}};
    face(n, t, 3, kDark);
  }
}

// A toothed wheel of radius r about the origin in the plane across the
// course (x and height), two-sided, with a hub.
void gear_wheel(FLTW_Node *n, double r, int teeth, Rgb col, int texture) {
  constexpr double PI = 3.14159265358979;
  const int spokes = 2 * teeth;
  for (int i = 0; i < spokes; i++) {
    const double a0 = 2 * PI * i / spokes, a1 = 2 * PI * (i + 1) / spokes;
    const double ro = i % 2 ? r : r * 0.86, ri = r * 0.25;
    const double c[4][3] = {{ri * std::cos(a0), 0, ri * std::sin(a0)}, {ro * std::cos(a0), 0, ro * std::sin(a0)},
                            {ro * std::cos(a1), 0, ro * std::sin(a1)}, {ri * std::cos(a1), 0, ri * std::sin(a1)}};
    face(n, c, 4, i % 2 ? col : Rgb{120, 125, 135}, texture, 500);
  }
  box(n, 0, 0, 0, r * 0.25, 150, r * 0.25, kDark);
}

// A low wedge across the tube's floor: up over its first half, down over
// the second.
void wedge(FLTW_Node *n, double floor, double h, double w, Rgb col, int texture) {
  const double x0 = kTubeOffset - w + 350, x1 = kTubeOffset + w - 350;
  const double up[4][3] = {{x0, -200, floor}, {x1, -200, floor}, {x1, -900, floor + h}, {x0, -900, floor + h}};
  const double down[4][3] = {{x0, -900, floor + h}, {x1, -900, floor + h}, {x1, -1600, floor}, {x0, -1600, floor}};
  face(n, up, 4, col, texture, 600);
  face(n, down, 4, col, texture, 600);
}

bool is(const char *a, const char *b) { return !std::strcmp(a, b); }

// The kind the course lays where a boost pad's trigger lies (and nowhere
// else); it takes no length, so its plate covers the next segment's floor.
constexpr const char *kBoostPadKind = "TSMLRT3";

// A boost pad: a plate of glowing arrows pointing down the course over
// the floor's middle, between two glowing rails, all lit by themselves so
// that they shine in the tunnel's dark.
void boost_pad(FLTW_Node *g, double w, int arrow) {
  FLTW_Node &o = fltw_add_node(&g->children, FLTW_OBJECT, "BOOSTPAD");
  const double x0 = kTubeOffset - (w - 900), x1 = kTubeOffset + (w - 900), a0 = 250, a1 = 3031;
  const double h = FLOOR + 25;
  // The picture's rows run along the course, its bottom ahead (toward -z,
  // the way the course runs), where its arrows point.
  const double plate[4][3] = {{x0, -a0, h}, {x1, -a0, h}, {x1, -a1, h}, {x0, -a1, h}};
  face(&o, plate, 4, kWhite, arrow, 1390);
  o.faces.back().light_mode = FLTW_LIGHT_FLAT;
  for (double e : {x0 - 250, x1 + 250}) {
    const double rail[4][3] = {{e - 120, -a0, h + 10}, {e + 120, -a0, h + 10}, {e + 120, -a1, h + 10},
                               {e - 120, -a1, h + 10}};
    face(&o, rail, 4, Rgb{120, 255, 210});
    o.faces.back().light_mode = FLTW_LIGHT_FLAT;
  }
}

// The parts the level moves along or across the course: doors' leaves,
// the can's lid, the crushers' pistons, the crane's carriage, the fans'
// blades.
bool moves(const char *part) {
  for (const char *m : {"dnd", "upd", "dndoor", "updoor", "dndoor2", "updoor2", "door", "transx", "fan"})
    if (is(part, m)) return true;
  return part[0] >= '0' && part[0] <= '3' && is(part + 1, "sm");
}

// The doors' leaves, across the whole tube. A small tunnel's gate (the
// level opens it by raising ".../dnd" and lowering ".../upd" 468 units)
// shuts to a slot at the vehicle's height and opens into the floor and the
// roof; the level moves only a few of them, so that the slot keeps the
// rest passable. The hall doors (".../dndoor", ".../updoor" and the second
// pair) stand open at rest and close when the level lifts the lower leaf
// and lowers the upper one by 468.
constexpr double kGateLow = FLOOR + 350, kGateHigh = FLOOR + 1250, kDoorMeet = FLOOR + 500,
                 kDoorTravel = 468;

void leaf(FLTW_Node *o, double x, double along, double lo, double hi, double w, const Skin &k) {
  box(o, x, -along, (lo + hi) / 2, w, 70, (hi - lo) / 2, kWhite, k.hazard, 600);
  // A steel band across the leaf's face, so the two leaves read as one door.
  box(o, x, -along, (lo + hi) / 2, w * 0.98, 90, std::min(120.0, (hi - lo) / 4), kSteel, k.wall, 500);
}

// The shape of one named part: fans turn, door leaves slide, pistons
// crush, the crane's carriage rides under the roof, pipes run along the
// walls; the rest are small fittings. i numbers the part in its model.
void part_shape(FLTW_Node *g, const char *model, const char *part, int i, const Skin &k, double w) {
  FLTW_Node &o = object(&g->children, "piece");
  const double x0 = kTubeOffset;  // the course's middle
  const double fl = floor_of(model);
  const Rgb rock{strip_colour(0)};
  // The hall doors: the second pair at the hall's entry, the first at its
  // far end (the end room's at its entry).
  const bool hall = is(model, "TWAREH") || is(model, "TUNENDRM");
  const double hall_x = is(model, "TUNENDRM") ? 1500 : x0, hall_w = is(model, "TUNENDRM") ? 7500 : w;
  const double hall_at = is(model, "TUNENDRM") ? kEndRoomEntry + 50
                         : (is(part, "dndoor") || is(part, "updoor")) ? 39372 - 200
                                                                        : 200;
  if (is(part, "fan")) {
    const FanSeat f = fan_seat(model, 60);
    fan_blades(&o, f.c, f.u, f.v, 1150, 5, Rgb{190, 195, 205});
  } else if (is(part, "dnd")) {
    leaf(&o, x0, 200, kGateHigh, CEILING, w, k);  // the upper leaf, raised to open
  } else if (is(part, "upd")) {
    leaf(&o, x0, 200, FLOOR, kGateLow, w, k);  // the lower leaf, lowered to open
  } else if (hall && (is(part, "dndoor") || is(part, "dndoor2"))) {
    leaf(&o, hall_x, hall_at, fl - kDoorTravel, fl - FLOOR + kDoorMeet - kDoorTravel, hall_w, k);
  } else if (hall && (is(part, "updoor") || is(part, "updoor2"))) {
    leaf(&o, hall_x, hall_at, fl - FLOOR + kDoorMeet + kDoorTravel, CEILING + kDoorTravel, hall_w, k);
  } else if (is(part, "door") && is(model, "TDWNDOOR")) {
    // The breakable door: one slab across the tube, sunk into the floor
    // by the level (2520 units) as the player comes near.
    box(&o, x0, 0, FLOOR + 1260, w, 80, 1260, Rgb{190, 150, 90}, k.rock, 700);
    for (int b = 0; b < 3; b++)
      box(&o, x0, 0, FLOOR + 420 + 840.0 * b, w * 0.98, 110, 60, kSteel, k.hazard, 500);
  } else if (is(part, "door")) {
    // The can's lid over its hatch, slid aside by the level.
    box(&o, kCanX, -kCanAlong, fl - 20, kCanHalf, kCanHalf, 30, kWhite, k.hazard, 500);
  } else if (part[1] == 's' && part[2] == 'm' && part[0] >= '0' && part[0] <= '3') {
    // A crusher's piston: a striped head on a steel ram from the roof.
    const double y = -(2200.0 * (part[0] - '0') + 1000);
    box(&o, x0 + 1530, y, 700, 620, 620, 220, kWhite, k.hazard, 500);
    box(&o, x0 + 1530, y, 1400, 250, 250, 500, kSteel, k.wall, 600);
  } else if (is(part, "transx")) {
    box(&o, x0, -200, CEILING - 250, 6000, 200, 120, Rgb{220, 190, 40}, k.hazard, 800);
  } else if (is(part, "move")) {
    // The flood's water: under the floor's skin while dry, its surface at
    // the height the level's water level gives, over the flooded stretch.
    box(&o, 5400, -(kFloodFrom + kFloodTo) / 2, kDryWater - 60, 6000, (kFloodTo - kFloodFrom) / 2, 60,
        Rgb{60, 110, 190}, k.water, 1600);
  } else if (is(part, "splash")) {
    box(&o, x0, -2000, FLOOR + 40, w * 0.9, 1600, 40, Rgb{60, 110, 190}, k.water, 1200);
  } else if (is(model, "TPIPE")) {
    const double side = (i % 2 ? 1 : -1) * (w - 300 - 250 * (i % 3));
    pipe_y(&o, x0 + side, fl + 400 + 300.0 * (i % 5), 0, -3281, 120 + 20 * (i % 3),
           i % 4 == 0 ? Rgb{200, 80, 40} : kSteel, k.wall);
  } else if (is(part, "tank")) {
    // By the right wall, out of the way along the course's middle.
    tank_z(&o, x0 + w - 1300, -1500, fl, roof_of(model) - 300, 900, Rgb{200, 200, 170}, k.wall);
  } else {
    box(&o, x0 + 400.0 * i - 800, -200, 0, 150, 60, 150, rock, k.wall, 300);
  }
}

// The course's guns: turrets whose barrels (".../mov", with the muzzle's
// flash under it) the level's units turn toward the player.
struct TunnelGun {
  const char *name;
  double size;
  const char *parts;
};
const TunnelGun kGuns[] = {
    {"MGUN", 400, "mov/flash,box"}, {"BIGMGUN", 450, "mov/flash,box"}, {"LASGUN", 400, "mov"}};

FLTW_Model tunnel_model(const char *name) {
  for (const TunnelGun &g : kGuns)
    if (!std::strcmp(g.name, name)) {
      FLTW_Model m = ddsurf::ds_shaped(g.name, ddsurf::SHAPE_GUN, g.size, kSteel, g.parts);
      m.units = 4;
      return m;
    }
  if (!std::strcmp(name, "TIME")) {
    // The time pickup: a gold block about its own origin, which the level
    // spins and bobs where it spawns it and whose middle its trigger
    // follows (the level imports it at a fifth of its size).
    FLTW_Model m = ddsurf::ds_shaped("TIME", ddsurf::SHAPE_PLAIN, 2500, Rgb{235, 190, 40}, "glow,dark");
    m.units = 4;
    return m;
  }
  FLTW_Model m;
  m.name = name;
  m.units = 4;  // feet, the scene's own units: the import keeps the sizes
  for (const Strip &s : kStrips)
    if (!std::strcmp(s.model, name)) strip(&m.nodes, s.count);
  const Skin skin = skin_of(&m);
  const TunnelKind *k = kind_named(name);
  // One width for the whole course, so that no joint leaves a gap; the
  // small tunnels differ by their grating floor.
  const bool small = !std::strncmp(name, "TSML", 4);
  const double w = 3600;
  // The segment's fixed fittings, added after its tube.
  FLTW_Node body;
  body.kind = FLTW_OBJECT;
  body.name = "body";
  if (k && k->Length > 0) {
    const bool rocky = !std::strncmp(name, "TROCK", 5) || !std::strncmp(name, "TDWN", 4);
    const Profile prof = profile_of(name, k->Length);
    const bool can = !std::strcmp(name, "TUNL2CAN");
    const Opening hatch{kCanAlong - kCanHalf, kCanAlong + kCanHalf, kCanX - kCanHalf, kCanX + kCanHalf};
    if (!std::strcmp(name, "TWAREH")) {
      // The warehouse: a hall reaching far to the left, where the rolling
      // rocks lie and the crane's carriage runs, and a little to the
      // right; its end walls close round the tube's mouths.
      const double left = kHallLeft, right = kHallRight, off = kTubeOffset + (right - left) / 2;
      tube(&object(&m.nodes, "tube"), 0, k->Length, (left + right) / 2, skin, false, false, off, prof);
      for (double y : {0.0, -double(k->Length)})
        for (int side = -1; side <= 1; side += 2) {
          const double a = kTubeOffset + side * w, b = kTubeOffset + (side < 0 ? -left : right);
          const double wall[4][3] = {{a, y, LOW}, {b, y, LOW}, {b, y, CEILING}, {a, y, CEILING}};
          face(&body, wall, 4, kWhite, skin.wall, 700);
        }
    } else {
      tube(&object(&m.nodes, "tube"), k->Turn, k->Length, w, skin, rocky, small, kTubeOffset, prof,
           can ? &hatch : nullptr);
    }
    if (can) {
      // The can: a steel well under the hatch, where the heavy gun waits.
      const double d = kCanHalf, x = kCanX, y = -kCanAlong, lo = LOW - 1500;
      const double well[4][4][3] = {
          {{x - d, y - d, lo}, {x + d, y - d, lo}, {x + d, y - d, LOW}, {x - d, y - d, LOW}},
          {{x + d, y + d, lo}, {x - d, y + d, lo}, {x - d, y + d, LOW}, {x + d, y + d, LOW}},
          {{x - d, y + d, lo}, {x - d, y - d, lo}, {x - d, y - d, LOW}, {x - d, y + d, LOW}},
          {{x + d, y - d, lo}, {x + d, y + d, lo}, {x + d, y + d, LOW}, {x + d, y - d, LOW}}};
      for (const auto &f : well) face(&body, f, 4, kSteel, skin.wall, 600);
      const double bottom[4][3] = {{x - d, y - d, lo}, {x + d, y - d, lo}, {x + d, y + d, lo}, {x - d, y + d, lo}};
      face(&body, bottom, 4, kDark, skin.grate, 600);
    }
    if (!std::strcmp(name, "TDWNPIT")) {
      // The pit's floor is lava: it glows.
      const double y0 = -3500, y1 = -7500, x0 = kTubeOffset - w, x1 = kTubeOffset + w, h = kLavaTop;
      const double lava[4][3] = {{x0, y0, h}, {x1, y0, h}, {x1, y1, h}, {x0, y1, h}};
      face(&body, lava, 4, kLava, skin.rock, 900);
      body.faces.back().light_mode = FLTW_LIGHT_FLAT;
    }
  } else if (!std::strcmp(name, "TUNENDWL")) {
    // The end room: a wide hall from the course's mouth past the machine
    // at its centre, lower and higher than the course, its walls rock, and
    // its entry wall round the mouth. It stays when the level tears the
    // course down behind the player.
    const Profile room = {{kEndRoomEntry, -3200, 2600}, {10000, -3200, 2600}};
    tube(&object(&m.nodes, "room"), 0, 10000, 10000, skin, true, false, 0, room);
    const double y = -kEndRoomEntry, l = kEndMouthLeft, r = kEndMouthRight;
    const double walls[4][4][3] = {{{-10000, y, -3200}, {l, y, -3200}, {l, y, 2600}, {-10000, y, 2600}},
                                   {{r, y, -3200}, {10000, y, -3200}, {10000, y, 2600}, {r, y, 2600}},
                                   {{l, y, -3200}, {r, y, -3200}, {r, y, FLOOR}, {l, y, FLOOR}},
                                   {{l, y, CEILING}, {r, y, CEILING}, {r, y, 2600}, {l, y, 2600}}};
    for (const auto &f : walls) face(&body, f, 4, kWhite, skin.rock, 900);
  } else if (!std::strcmp(name, "TUNENDRM")) {
    // The room's entry: a steel frame round the course's mouth, whose door
    // shuts behind the player (the level removes it with the course).
    const double y = -kEndRoomEntry - 100, l = kEndMouthLeft, r = kEndMouthRight;
    box(&body, (l + r) / 2, y, CEILING - 100, (r - l) / 2, 100, 100, kSteel, skin.hazard, 600);
    box(&body, l + 100, y, (FLOOR + CEILING) / 2, 100, 100, (CEILING - FLOOR) / 2, kSteel, skin.wall, 600);
    box(&body, r - 100, y, (FLOOR + CEILING) / 2, 100, 100, (CEILING - FLOOR) / 2, kSteel, skin.wall, 600);
  } else if (!std::strncmp(name, "TFAN", 4)) {
    // The fan's housing: a striped square round its blades, flush with
    // its wall, out of the vehicle's way.
    const FanSeat f = fan_seat(name, 15);
    double c[4][3];
    for (int i = 0; i < 4; i++)
      for (int k = 0; k < 3; k++)
        c[i][k] = f.c[k] + 1300 * ((i == 1 || i == 2 ? 1 : -1) * f.u[k] + (i >= 2 ? 1 : -1) * f.v[k]);
    face(&body, c, 4, kDark, skin.hazard, 600);
  } else if (!std::strcmp(name, "TDWNDOOR")) {
    // The breakable door's frame: a lintel over the slab, posts at the
    // walls and the slot in the floor it sinks into.
    box(&body, kTubeOffset, 0, (FLOOR + 2520 + CEILING) / 2, w, 160, (CEILING - FLOOR - 2520) / 2, kSteel,
        skin.hazard, 500);
    for (int side = -1; side <= 1; side += 2)
      box(&body, kTubeOffset + side * (w - 120), 0, (FLOOR + CEILING) / 2, 120, 200, (CEILING - FLOOR) / 2,
          kDark, skin.wall, 600);
    box(&body, kTubeOffset, 0, FLOOR + 6, w, 180, 6, kDark, skin.grate, 300);
  } else if (!std::strcmp(name, "GEAR10")) {
    // A toothed wheel standing across the trench, turned about the
    // course's axis by the level.
    gear_wheel(&body, 1500, 16, kSteel, skin.wall);
  } else if (!std::strcmp(name, kBoostPadKind)) {
    // The boost pad: laid before the segment that holds a pad's trigger,
    // whose place it shares.
    boost_pad(&group(&m.nodes, "BOOSTPAD"), w, ds_texture(&m, ddsurf::DS_ARROW));
  } else if (!std::strncmp(name, "TSMLUP", 6)) {
    // A ramp on the floor: a low wedge across the tube.
    wedge(&body, FLOOR, 260, w, kWhite, skin.hazard);
  } else if (!std::strncmp(name, "TSMLDN", 6)) {
    // A baffle hanging from the roof.
    box(&body, kTubeOffset, -600, CEILING - 220, w, 80, 220, kSteel, skin.hazard, 600);
  } else if (!std::strcmp(name, "TDWNSRT")) {
    // The drop's lip, under the machine gun: nothing stands there for a
    // vehicle sliding along the wall to catch on.
  } else if (!std::strcmp(name, "TSTART")) {
    // The start gate, where the course begins: nothing lies north of it,
    // so a steel end wall shuts the first tube's mouth behind the start.
    // A vehicle driven backward from the start meets it as it meets any
    // wall (its faces are the segment's collision surface) rather than
    // leaving the tunnel into the dark and falling out of the world. A
    // frame of hazard stripes marks it as the gate.
    const double x0 = kTubeOffset - w, x1 = kTubeOffset + w;
    const double end[4][3] = {{x0, 0, FLOOR}, {x1, 0, FLOOR}, {x1, 0, CEILING}, {x0, 0, CEILING}};
    face(&body, end, 4, kSteel, skin.wall, 700);
    box(&body, kTubeOffset, -60, CEILING - 150, w, 60, 150, kDark, skin.hazard, 600);
    for (int side = -1; side <= 1; side += 2)
      box(&body, kTubeOffset + side * (w - 150), -60, (FLOOR + CEILING) / 2, 150, 60, (CEILING - FLOOR) / 2, kDark,
          skin.hazard, 600);
  } else {
    // Dressing stands against the right wall, out of the vehicle's way
    // and clear of the pickups along the left.
    box(&body, kTubeOffset + 3000, -300, floor_of(name) + 150, 300, 300, 150, kSteel, skin.wall, 400);
  }
  if (!body.faces.empty()) m.nodes.push_back(std::move(body));
  // The parts the level slides go to a surface of their own: the
  // segment's collision surface is fixed where the import leaves it, and a
  // door shut there would bar the way however far the level opened it.
  const std::string moving = std::string("#geometry name=") + name + "_MOVING";
  for (const Parts &p : kParts) {
    if (std::strcmp(p.model, name)) continue;
    for (int i = 0; i < 40 && p.names[i]; i++) {
      FLTW_Node &g = group(&m.nodes, p.names[i]);
      part_shape(&g, name, p.names[i], i, skin, w);
      if (moves(p.names[i])) g.comment = moving;
      if (!std::strcmp(p.names[i], "transx"))  // the crane's hook rides its carriage
        box(&object(&group(&g.children, "transxy").children, "hook"), kTubeOffset, -200, 600, 160, 160, 160,
            Rgb{220, 190, 40}, skin.hazard, 300);
      // The breakable door's bullet holes: the level places each at its
      // hit, in the segment's frame, and lowers it with the slab.
      if (!std::strcmp(p.names[i], "door") && !std::strcmp(name, "TDWNDOOR"))
        for (int h = 0; h < 10; h++) {
          FLTW_Node &hole = group(&m.nodes, ("hole" + std::to_string(h)).c_str());
          hole.comment = moving;
          box(&object(&hole.children, "mark"), 0, 90, 0, 24, 4, 24, kDark);
        }
    }
  }
  return m;
}

// The level's model files in import order (file, definition), then the gear.
struct TunnelFile {
  const char *file, *name;
};
const TunnelFile kFiles[] = {
    {"crushcon.flt", "CRUSHCON"}, {"crush3.flt", "CRUSHROOM"},  {"crush4.flt", "CRUSHROOM2"},
    {"crushtwo.flt", "CRUSHTWO"}, {"tunl1.flt", "TUNL1"},        {"tunl2.flt", "TUNL2"},
    {"tunl3.flt", "TUNL3"},       {"tunl4.flt", "TUNL4"},        {"tunl5r.flt", "TUNL5R"},
    {"tunl6l.flt", "TUNL6L"},     {"tsml.flt", "TSML"},          {"tsmlr.flt", "TSMLR"},
    {"tsmll.flt", "TSMLL"},       {"tsmlend.flt", "TSMLEND"},    {"tsmlsrt.flt", "TSMLSRT"},
    {"trock.flt", "TROCK"},       {"tdwnsrt.flt", "TDWNSRT"},    {"tdwnsrt2.flt", "TDWNSRT2"},
    {"gast.flt", "GAST"},         {"tdwnend.flt", "TDWNEND"},    {"gastank.flt", "GASTANK"},
    {"tsmlup.flt", "TSMLUP"},     {"tsmlrt.flt", "TSMLRT"},      {"tsmllt.flt", "TSMLLT"},
    {"tsmldn.flt", "TSMLDN"},     {"tsmlup2.flt", "TSMLUP2"},    {"tsmlrt2.flt", "TSMLRT2"},
    {"tsmllt2.flt", "TSMLLT2"},   {"tsmldn2.flt", "TSMLDN2"},    {"tsmlup3.flt", "TSMLUP3"},
    {"tsmlrt3.flt", "TSMLRT3"},   {"tsmllt3.flt", "TSMLLT3"},    {"tsmldn3.flt", "TSMLDN3"},
    {"tdwnbit.flt", "TDWNBIT"},   {"tunl4f.flt", "TUNL4F"},      {"tdwnr.flt", "TDWNR"},
    {"tdwnl.flt", "TDWNL"},       {"tsmlrise.flt", "TSMLRISE"},  {"tdwndoor.flt", "TDWNDOOR"},
    {"tsmlend2.flt", "TSMLEND2"}, {"tsmlsrt2.flt", "TSMLSRT2"},  {"topen.flt", "TSMLOPEN"},
    {"tfence.flt", "TFENCE"},     {"tdwngear.flt", "TDWNGEAR"},  {"tstart.flt", "TSTART"},
    {"tdwnpit.flt", "TDWNPIT"},   {"tdwnpit2.flt", "TDWNPIT2"},  {"tdwnpit3.flt", "TDWNPIT3"},
    {"twat.flt", "TWAT"},         {"inciner.flt", "INCINER"},    {"tfanl.flt", "TFANL"},
    {"tfanu.flt", "TFANU"},       {"tfanr.flt", "TFANR"},        {"tfand.flt", "TFAND"},
    {"trock2.flt", "TROCK2"},     {"spot2.flt", "SPOT2"},        {"tbar1.flt", "TBAR1"},
    {"smk.flt", "SMK"},           {"tpipe.flt", "TPIPE"},        {"tunend.flt", "TUNEND"},
    {"tunendrm.flt", "TUNENDRM"}, {"tunendwl.flt", "TUNENDWL"},  {"tunl2can.flt", "TUNL2CAN"},
    {"tungun.flt", "BIGMGUN"},    {"mgun.flt", "MGUN"},          {"000.flt", "000"},
    {"111.flt", "111"},           {"222.flt", "222"},            {"333.flt", "333"},
    {"444.flt", "444"},           {"thilllt.flt", "HILLLT"},     {"thillrt.flt", "HILLRT"},
    {"spray.flt", "TSMLSPRAY"},   {"twareh.flt", "TWAREH"},      {"tsmle2wh.flt", "TSMLE2WH"},
    {"tsmls2wh.flt", "TSMLS2WH"}, {"lasgun.flt", "LASGUN"},      {"roc.flt", "ROC"},
    {"time.flt", "TIME"},         {"trockets.flt", "TROCKETS"},  {"trockete.flt", "TROCKETE"},
    {"tdwndexp.flt", "TDWNDEXP"}, {"barel.flt", "BAREL"},        {"tsmlsa.flt", "TSMLSA"},
    {"tsmlla.flt", "TSMLLA"},     {"tsmlra.flt", "TSMLRA"},      {"tsmlrsa.flt", "TSMLRSA"},
    {"tsmlsa2.flt", "TSMLSA2"},   {"crushcoa.flt", "CRUSHCOA"},  {"crushtwa.flt", "CRUSHTWA"},
    {"gear10.flt", "GEAR10"},
};

// A 32 x 32 4-4-4-4 texture: rock-like noise tinted by seed.
void rock_texels(int seed, std::vector<uint8_t> *texels) {
  std::vector<uint8_t> rgba;
  for (int y = 0; y < DD_EFFECT_SIZE; y++)
    for (int x = 0; x < DD_EFFECT_SIZE; x++) {
      unsigned h = unsigned(x) * 73856093u ^ unsigned(y) * 19349663u ^ unsigned(seed) * 83492791u;
      int v = 80 + int((h >> 7) % 90);
      rgba.insert(rgba.end(), {uint8_t(v + seed * 9 % 40), uint8_t(v), uint8_t(v - 20), 255});
    }
  DD_pack_4444(rgba, texels);
}

const char *const kAnims[] = {"FIL", "SPR", "FW4", "LAV", "BEM", "PCP", "NO2", "SMK", "FAN", "FNA", "FCA"};

const char *const kSounds[] = {"DOPLER7.WAV", "DOPLER4.WAV", "MAGMA.WAV",  "FAN.WAV",
                               "DOOR1.WAV",   "DOOR_END.WAV", "DOOR_EN2.WAV", "CRACK.WAV",
                               "CRANE0.WAV",  "CRANE1.WAV", "SPLASH.WAV", "GEAR.WAV",
                               "EOL0.WAV",    "EOL.WAV",    "BIGBOOM.WAV", "BOOST.WAV",
                               "BOOST1.WAV",  "BOOSTOFF.WAV", "LAVA.WAV",  "IN.WAV",
                               "BEAM.WAV",    "PISTON.WAV", "PISTON0.WAV", "CRANE.WAV",
                               "SPRAY.WAV"};
const char *const kHints[] = {"HINT1.WAV",  "HINT2.WAV",  "HINTFAN.WAV", "HIN005.WAV",
                              "HIN006.WAV", "HIN007.WAV", "HIN008.WAV",  "HIN009.WAV",
                              "HIN010.WAV", "HIN011.WAV", "HIN012.WAV"};  // 12: the results' line

std::vector<uint8_t> bank(const char *const *names, int count) {
  std::vector<std::vector<uint8_t>> waves;
  waves.resize(size_t(count));
  std::vector<GD_S97Sound> list;
  for (int i = 0; i < count; i++) {
    std::string n(names[i]);
    n = n.substr(0, n.find('.'));
    GD_Synth s{};
    s.kind = GD_synth_kind_for(n.c_str(), n.find("DOOR") != std::string::npos ? GD_SYNTH_NOISE
                                                                              : GD_SYNTH_SINE);
    s.rate = 22050;
    s.seconds = 0.6;
    s.hz = GD_pitch_for_name(n.c_str());
    s.hz_end = s.hz;
    s.amplitude = GD_synth_amplitude(s.kind);
    s.fade = 0.02;
    s.seed = uint32_t(7 + i);
    std::vector<int16_t> samples;
    GD_synth(s, &samples);
    GD_samples_to_wave(samples, s.rate, 16, &waves[size_t(i)]);
  }
  for (int i = 0; i < count; i++)
    list.push_back(GD_S97Sound{names[i], waves[size_t(i)].data(), waves[size_t(i)].size()});
  std::vector<uint8_t> out;
  GD_write_s97(list.data(), count, &out);
  return out;
}

}  // namespace

int DD_tunnel_model_count() { return int(sizeof kFiles / sizeof kFiles[0]); }
const char *DD_tunnel_model_file(int index) {
  return index >= 0 && index < DD_tunnel_model_count() ? kFiles[index].file : nullptr;
}

int DD_write_tunnel(const std::string &root,
                    int (*save)(const std::string &path, const std::vector<uint8_t> &bytes)) {
  const std::string dir = root + "/tunnel";
  for (const TunnelFile &f : kFiles) {
    FLTW_Model m = tunnel_model(f.name);
    std::vector<uint8_t> bytes;
    std::string error;
    if (fltw_write(&m, &bytes, &error) != 0) {
      std::fprintf(stderr, "krv_make_demo_data: %s: %s\n", f.file, error.c_str());
      return -1;
    }
    if (save(dir + "/" + f.file, bytes) != 0) return -1;
  }
  // The bank: the rock textures S10000 .. S10006, each animation's first
  // frame and the pictures the course's walls, floors and fittings wear.
  std::vector<std::string> names;
  std::vector<std::vector<uint8_t>> texels;
  for (int i = 0; i <= 6; i++) names.push_back("S1000" + std::to_string(i));
  for (const char *a : kAnims) names.push_back(std::string(a) + "000");
  texels.resize(names.size());
  std::vector<GD_T97Entry> entries(names.size());
  for (size_t i = 0; i < names.size(); i++) {
    rock_texels(int(i), &texels[i]);
    entries[i] = ddkit::dd_effect_entry(names[i].c_str(), texels[i]);
  }
  std::vector<std::vector<uint8_t>> surfaces;
  ddsurf::ds_bank_entries(&entries, &surfaces);
  std::vector<uint8_t> bytes;
  GD_write_t97(entries.data(), int(entries.size()), &bytes);
  if (save(dir + "/tunnel.t97", bytes) != 0) return -1;
  // The animations: four frames each.
  int seed = 100;
  for (const char *a : kAnims) {
    std::vector<std::vector<uint8_t>> frames(4);
    for (auto &fr : frames) {
      std::vector<uint8_t> t;
      rock_texels(seed++, &t);
      GD_3dfImage image{"argb4444", DD_EFFECT_SIZE, DD_EFFECT_SIZE, 1, 1, t.data(), t.size()};
      GD_write_3df(image, &fr);
    }
    bytes.clear();
    GD_write_anis(frames, &bytes);
    if (save(dir + "/" + a + ".t97", bytes) != 0) return -1;
  }
  if (save(dir + "/tunnel.s97", bank(kSounds, int(sizeof kSounds / sizeof kSounds[0]))) != 0 ||
      save(dir + "/tun_hint.s97", bank(kHints, int(sizeof kHints / sizeof kHints[0]))) != 0)
    return -1;
  // The tour: the camera behind a PLAYER actor driving from the start.
  constexpr int n = DD_TOUR_SAMPLES;
  std::vector<GD_TrackSample> camera(n), player(n);
  for (int i = 0; i < n; i++) {
    camera[i] = {{43974.0f, 1500.0f, -65000.0f - 100.0f * float(i)}, {-0.1f, 0.0f, 0.0f}, 0};
    player[i] = {{43974.0f, 782.0f, -67000.0f - 100.0f * float(i)}, {0.0f, 0.0f, 0.0f}, 0};
  }
  const GD_Track tracks[2] = {{0x10001u, "camera.trk", camera.data(), n},
                              {0x10001u, "player.trk", player.data(), n}};
  GD_write_metatrack(1, "TUNTRK00.mtk", tracks, 2, &bytes);
  return save(root + "/track/TUNTRK00.mtk", bytes);
}
