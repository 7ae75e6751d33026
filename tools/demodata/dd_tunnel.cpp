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

constexpr double FLOOR = -1100, CEILING = 1600;

// The pictures a tunnel model is dressed in (texture indices).
struct Skin {
  int floor, wall, lamp, hazard, grate, rock;
};
Skin skin_of(FLTW_Model *m) {
  using namespace ddsurf;
  return Skin{ds_texture(m, DS_CONCRETE), ds_texture(m, DS_PANEL), ds_texture(m, DS_LAMP),
              ds_texture(m, DS_HAZARD),   ds_texture(m, DS_GRATE), ds_texture(m, DS_ROCK)};
}
const Rgb kWhite{235, 235, 235}, kSteel{150, 155, 165}, kDark{70, 72, 80};

// The course's centre line runs kTubeOffset to the right of the segments'
// origins: the bends' lengths are the chords of their left-hand line (the
// outer wall of a right bend, the inner of a left one), which puts the
// tube's middle there, where the player starts.
constexpr double kTubeOffset = 3133;

// The tube of a segment of the given turn and length, half width w about
// its centre line (offset to the right of the origins by offset): a
// straight run, or for a bend an arc that turns by twice the turn, swept
// in stations whose cross-sections stand square to the course, so that
// each segment's ends meet its neighbours' exactly. Its walls and ceiling
// are steel panels, its floor concrete (a grating in the small tunnels)
// edged in hazard stripes, a light strip runs along the ceiling and along
// both walls, and steel ribs frame it at intervals.
void tube(FLTW_Node *n, double turn, double length, double w, const Skin &k, bool rocky,
          bool small, double offset = kTubeOffset) {
  const double theta = 2 * turn;
  const int stations = turn == 0 ? 1 : 8;
  // The left-hand line's radius and length; a bend's inner wall keeps
  // clear of its centre of curvature.
  const double radius = turn == 0 ? 0 : length / (2 * std::sin(std::fabs(turn)));
  const double arc = turn == 0 ? length : radius * std::fabs(theta);
  double wl = w, wr = w;
  if (turn < 0) wr = std::min(w, 0.95 * (radius - offset));
  if (turn > 0) wl = std::min(w, 0.95 * (radius + offset));
  struct Station {
    double cx, cz, rx, rz, along;  // centre, right, distance along
  };
  std::vector<Station> st;
  for (int i = 0; i <= stations; i++) {
    const double u = double(i) / stations, phi = theta * u;
    double ox = 0, oz = -length * u;
    if (turn != 0) ox = arc * (std::cos(phi) - 1) / theta, oz = -arc * std::sin(phi) / theta;
    const double rx = std::cos(phi), rz = -std::sin(phi);
    st.push_back({ox + offset * rx, oz + offset * rz, rx, rz, arc * u});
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
  for (int i = 0; i < stations; i++) {
    const int j = i + 1;
    at(i, -wl, FLOOR, c[0]), at(i, wr, FLOOR, c[1]), at(j, wr, FLOOR, c[2]), at(j, -wl, FLOOR, c[3]);
    face(n, c, 4, kWhite, small ? k.grate : k.floor, small ? 600 : 1600);
    at(i, -wl, CEILING, c[0]), at(j, -wl, CEILING, c[1]), at(j, wr, CEILING, c[2]), at(i, wr, CEILING, c[3]);
    face(n, c, 4, Rgb{200, 200, 205}, wall, 700);
    for (int side = -1; side <= 1; side += 2) {
      const double e = side < 0 ? -wl : wr;
      at(i, e, FLOOR, c[0]), at(j, e, FLOOR, c[1]), at(j, e, CEILING, c[2]), at(i, e, CEILING, c[3]);
      if (side > 0) mirror_order();
      face(n, c, 4, kWhite, wall, 700);
      // The hazard edge of the floor and the wall's light strip.
      const double in = e - side * 350;
      at(i, in, FLOOR + 12, c[0]), at(j, in, FLOOR + 12, c[1]);
      at(j, e, FLOOR + 12, c[2]), at(i, e, FLOOR + 12, c[3]);
      if (side > 0) mirror_order();
      face(n, c, 4, kWhite, k.hazard, 700);
      const double lw = e - side * 15, z0 = CEILING - 900, z1 = CEILING - 650;
      at(i, lw, z0, c[0]), at(j, lw, z0, c[1]), at(j, lw, z1, c[2]), at(i, lw, z1, c[3]);
      if (side > 0) mirror_order();
      face(n, c, 4, kWhite, k.lamp, 900);
      n->faces.back().light_mode = FLTW_LIGHT_FLAT;  // it glows
    }
    // The ceiling's light strip.
    at(i, -w * 0.12, CEILING - 15, c[0]), at(j, -w * 0.12, CEILING - 15, c[1]);
    at(j, w * 0.12, CEILING - 15, c[2]), at(i, w * 0.12, CEILING - 15, c[3]);
    face(n, c, 4, kWhite, k.lamp, 900);
    n->faces.back().light_mode = FLTW_LIGHT_FLAT;
  }
  // The ribs: a steel frame round the tube every few thousand units of a
  // straight run, at the start of a bend.
  const double step = small ? 1640 : 3281, t = 90, r = 110;
  for (double along = 0; along < arc - 1 || along == 0; along += step) {
    if (turn != 0 && along > 0) break;
    const double fx = -st[0].rz, fz = st[0].rx;  // forward, square to the right
    auto rib = [&](double a, double side, double h, double *o) {
      o[0] = st[0].cx + st[0].rx * side + fx * -a;
      o[1] = st[0].cz + st[0].rz * side + fz * -a;
      o[2] = h;
    };
    const double a0 = along - t, a1 = along + t;
    for (int side = -1; side <= 1; side += 2) {
      const double o = side < 0 ? -wl : wr, i = o - side * r;
      rib(a0, i, FLOOR, c[0]), rib(a1, i, FLOOR, c[1]), rib(a1, i, CEILING, c[2]), rib(a0, i, CEILING, c[3]);
      if (side > 0) mirror_order();
      face(n, c, 4, kDark);
      rib(a0, o, FLOOR, c[0]), rib(a0, i, FLOOR, c[1]), rib(a0, i, CEILING, c[2]), rib(a0, o, CEILING, c[3]);
      face(n, c, 4, kSteel);
      rib(a1, o, FLOOR, c[0]), rib(a1, i, FLOOR, c[1]), rib(a1, i, CEILING, c[2]), rib(a1, o, CEILING, c[3]);
      face(n, c, 4, kSteel);
    }
    const double zb = CEILING - r;
    rib(a0, -wl, zb, c[0]), rib(a1, -wl, zb, c[1]), rib(a1, wr, zb, c[2]), rib(a0, wr, zb, c[3]);
    face(n, c, 4, kDark);
    rib(a0, -wl, zb, c[0]), rib(a0, wr, zb, c[1]), rib(a0, wr, CEILING, c[2]), rib(a0, -wl, CEILING, c[3]);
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

// A fan across the tube (in the x-z plane) about (x, y, z): blades of
// radius r round a hub.
void fan_blades(FLTW_Node *n, double x, double y, double z, double r, int blades, Rgb col) {
  constexpr double PI = 3.14159265358979;
  for (int i = 0; i < blades; i++) {
    const double a = 2 * PI * i / blades, w = PI / blades * 0.55;
    const double c[4][3] = {{x + 0.15 * r * std::cos(a - w), y, z + 0.15 * r * std::sin(a - w)},
                            {x + r * std::cos(a - 0.5 * w), y, z + r * std::sin(a - 0.5 * w)},
                            {x + r * std::cos(a + w), y, z + r * std::sin(a + w)},
                            {x + 0.15 * r * std::cos(a + w), y, z + 0.15 * r * std::sin(a + w)}};
    face(n, c, 4, col);
  }
  box(n, x, y, z, 0.18 * r, 60, 0.18 * r, kDark);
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

bool is(const char *a, const char *b) { return !std::strcmp(a, b); }

// The shape of one named part: fans turn, door halves slide, pistons
// crush, the crane's carriage rides under the roof, pipes run along the
// walls; the rest are small fittings. i numbers the part in its model.
void part_shape(FLTW_Node *g, const char *model, const char *part, int i, const Skin &k, double w) {
  FLTW_Node &o = object(&g->children, "piece");
  const double x0 = kTubeOffset;  // the course's middle
  const Rgb rock{strip_colour(0)};
  if (is(part, "fan")) {
    fan_blades(&o, x0, -200, 250, 1150, 5, Rgb{190, 195, 205});
  } else if (is(part, "dnd") || is(part, "dndoor") || is(part, "dndoor2")) {
    box(&o, x0, -200, FLOOR + 60, w * 0.9, 60, 60, kWhite, k.hazard, 500);  // the sill
  } else if (is(part, "upd") || is(part, "updoor") || is(part, "updoor2") || is(part, "door")) {
    box(&o, x0, -200, CEILING - 300, w * 0.95, 80, 300, kWhite, k.hazard, 500);  // the lintel
  } else if (part[1] == 's' && part[2] == 'm' && part[0] >= '0' && part[0] <= '3') {
    // A crusher's piston: a striped head on a steel ram from the roof.
    const double y = -(2200.0 * (part[0] - '0') + 1000);
    box(&o, x0 + 1530, y, 700, 620, 620, 220, kWhite, k.hazard, 500);
    box(&o, x0 + 1530, y, 1400, 250, 250, 500, kSteel, k.wall, 600);
  } else if (is(part, "transx")) {
    box(&o, x0, -200, CEILING - 250, 6000, 200, 120, Rgb{220, 190, 40}, k.hazard, 800);
  } else if (is(part, "move") || is(part, "splash")) {
    box(&o, x0, -2000, FLOOR + 40, w * 0.9, 1600, 40, Rgb{60, 110, 190});
  } else if (is(model, "TPIPE")) {
    const double side = (i % 2 ? 1 : -1) * (w - 300 - 250 * (i % 3));
    pipe_y(&o, x0 + side, FLOOR + 400 + 300.0 * (i % 5), 0, -3281, 120 + 20 * (i % 3),
           i % 4 == 0 ? Rgb{200, 80, 40} : kSteel, k.wall);
  } else if (is(part, "tank")) {
    tank_z(&o, x0, -1500, FLOOR, CEILING - 300, 900, Rgb{200, 200, 170}, k.wall);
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
  FLTW_Model m;
  m.name = name;
  m.units = 4;  // feet, the scene's own units: the import keeps the sizes
  for (const Strip &s : kStrips)
    if (!std::strcmp(s.model, name)) strip(&m.nodes, s.count);
  const Skin skin = skin_of(&m);
  const Rgb rock{strip_colour(0)};
  const TunnelKind *k = kind_named(name);
  // One width for the whole course, so that no joint leaves a gap; the
  // small tunnels differ by their grating floor.
  const bool small = !std::strncmp(name, "TSML", 4);
  const double w = 3600;
  if (k && k->Length > 0) {
    const bool rocky = !std::strncmp(name, "TROCK", 5) || !std::strncmp(name, "TDWN", 4);
    tube(&object(&m.nodes, "tube"), k->Turn, k->Length, w, skin, rocky, small);
  } else if (!std::strcmp(name, "TUNENDRM") || !std::strcmp(name, "TUNENDWL")) {
    // The end room: a wide hall below the entry, its walls rock.
    tube(&object(&m.nodes, "room"), 0, 16000, 9000, skin, true, false, 0);
  } else if (!std::strncmp(name, "TFAN", 4)) {
    // The fan's housing: a square frame across the tube.
    FLTW_Node &o = object(&m.nodes, "housing");
    box(&o, kTubeOffset, -200, 250, 1400, 120, 120, kSteel, skin.hazard, 600);
    box(&o, kTubeOffset, -200, 250, 120, 120, 1300, kSteel, skin.wall, 600);
  } else {
    // Dressing stands against the right wall, out of the vehicle's way
    // and clear of the pickups along the left.
    box(&object(&m.nodes, "body"), kTubeOffset + 3000, -300, FLOOR + 150, 300, 300, 150, kSteel, skin.wall,
        400);
  }
  for (const Parts &p : kParts) {
    if (std::strcmp(p.model, name)) continue;
    for (int i = 0; i < 40 && p.names[i]; i++) {
      FLTW_Node &g = group(&m.nodes, p.names[i]);
      part_shape(&g, name, p.names[i], i, skin, w);
      if (!std::strcmp(p.names[i], "transx"))  // the crane's hook rides its carriage
        box(&object(&group(&g.children, "transxy").children, "hook"), kTubeOffset, -200, 600, 160, 160, 160,
            Rgb{220, 190, 40}, skin.hazard, 300);
      if (!std::strcmp(p.names[i], "door"))  // the breakable door's bullet holes
        for (int h = 0; h < 10; h++)
          box(&object(&group(&g.children, ("hole" + std::to_string(h)).c_str()).children, "mark"),
              0, 0, -5000, 20, 2, 20, rock);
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
                              "HIN010.WAV", "HIN011.WAV"};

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
