// Props shaped as what they are (see dd_shapes.h).

#include "dd_props.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <utility>

#include "dd_surface.h"

namespace ddsurf {

namespace {

using ddkit::Rgb;

// Scales each channel to six tenths. The multiplication comes first because 6 / 10 alone would be
// 0 in integers; a channel of 200 becomes 120.
Rgb darker(Rgb c) { return Rgb{c.r * 6 / 10, c.g * 6 / 10, c.b * 6 / 10}; }
const Rgb kTyre{30, 30, 32}, kGlass{120, 170, 220}, kLight{255, 240, 170}, kWhite{235, 235, 235},
    kWood{150, 110, 60}, kTrunk{90, 60, 35}, kLeaf{50, 130, 45};

// The new node lives in the group's child vector, so adding a sibling later can move it. Finish
// with the returned reference before the next addition to the same group.
FLTW_Node &object(FLTW_Node *group, const char *name) {
  return fltw_add_node(&group->children, FLTW_OBJECT, name);
}

// The height y serves as both the axle's height and the wheel's radius, so the wheels touch y = 0.
// A car passes len = 2 s, which puts its axles at z = -1.3 s and 1.3 s.
void wheels(FLTW_Node *o, double s, double len, double y) {
  for (int side = -1; side <= 1; side += 2)
    for (int end = -1; end <= 1; end += 2)
      ds_pipe(o, 0, side * s * 0.8, side * s * 1.05, y, end * len * 0.65, y, 8, kTyre);
}

void body(FLTW_Model *m, FLTW_Node *o, Shape shape, double s, Rgb c) {
  const int panel = ds_texture(m, DS_PANEL), win = ds_texture(m, DS_WINDOWS);
  // Box arguments are a centre and then half extents, so a box stands on the ground when its
  // centre height equals its half height. The front of a prop is towards -z. There is no default:
  // a shape added to the enum without a case here gets an empty body.
  switch (shape) {
    case SHAPE_CAR:
      wheels(o, s, s * 2, s * 0.35);
      ds_box(o, 0, s * 0.55, 0, s, s * 0.3, s * 2, c);
      ds_box(o, 0, s * 1.05, s * 0.2, s * 0.85, s * 0.25, s * 1.0, kGlass);
      // Five units of half depth, centred five units before the body's front at -2 s, put the
      // lights flush against it whatever the size.
      ds_box(o, 0, s * 0.55, -s * 2 - 5, s * 0.7, s * 0.08, 5, kLight);  // headlights
      break;
    case SHAPE_TRUCK:
      wheels(o, s, s * 3, s * 0.4);
      ds_box(o, 0, s * 0.9, -s * 2.4, s, s * 0.6, s * 0.8, c);
      ds_box(o, 0, s * 1.3, -s * 2.6, s * 0.9, s * 0.25, s * 0.5, kGlass);
      ds_box(o, 0, s * 1.2, s * 0.6, s * 1.05, s * 0.9, s * 2.3, darker(c), panel, s);
      break;
    case SHAPE_TRAIN:
      for (int k = 0; k < 3; k++) {
        // Carriages are 4 s long and 4.3 s apart, which leaves gaps of 0.3 s. The middle one is
        // centred on the origin.
        const double z = (k - 1) * s * 4.3;
        ds_box(o, 0, s * 0.9, z, s * 0.8, s * 0.7, s * 2, c, panel, s * 2);
        // The window band is 0.02 s wider to each side than the carriage; at equal width the two
        // would share a plane and the windows would not show cleanly.
        ds_box(o, 0, s * 1.1, z, s * 0.82, s * 0.25, s * 1.8, kWhite, win, s * 1.2);
        ds_box(o, 0, s * 0.15, z, s * 0.6, s * 0.15, s * 1.8, kTyre);
      }
      break;
    case SHAPE_PLANE:
      ds_pipe(o, 2, -s * 3, s * 3, s, 0, s * 0.5, 10, c, panel, s * 2);
      ds_box(o, 0, s, 0, s * 3.5, s * 0.08, s * 0.7, darker(c));
      ds_box(o, 0, s * 1.6, s * 2.7, s * 0.08, s * 0.6, s * 0.35, darker(c));
      ds_box(o, 0, s * 1.1, s * 2.7, s * 1.2, s * 0.06, s * 0.3, darker(c));
      ds_box(o, 0, s * 1.15, -s * 2.9, s * 0.3, s * 0.15, s * 0.15, kGlass);
      break;
    case SHAPE_HELI:
      ds_box(o, 0, s * 0.8, 0, s * 0.6, s * 0.5, s * 0.9, c, panel, s);
      ds_box(o, 0, s * 0.9, -s * 0.8, s * 0.5, s * 0.3, s * 0.2, kGlass);
      ds_box(o, 0, s * 0.9, s * 1.8, s * 0.12, s * 0.12, s * 1.1, darker(c));
      ds_box(o, 0, s * 0.2, 0, s * 0.7, s * 0.05, s * 0.8, kTyre);
      break;
    case SHAPE_TOWER: {
      // The legs end at h, the cabin fills h to h + 1.2 s and the roof starts there. The light
      // height for towers in part() counts on this h of 8 s.
      const double h = s * 8;
      for (int side = -1; side <= 1; side += 2)
        for (int end = -1; end <= 1; end += 2)
          ds_box(o, side * s * 0.8, h / 2, end * s * 0.8, s * 0.12, h / 2, s * 0.12, c);
      for (int k = 1; k < 5; k++) ds_box(o, 0, h * k / 5, 0, s * 0.9, s * 0.06, s * 0.9, darker(c));
      ds_box(o, 0, h + s * 0.6, 0, s * 1.2, s * 0.6, s * 1.2, kWhite, win, s);
      ds_spire(o, 0, h + s * 1.2, h + s * 2.2, 0, s * 1.3, 4, darker(c));
      break;
    }
    case SHAPE_BRIDGE:
      // Along x: a deck on piers with red railings, its top at y = size.
      ds_box(o, 0, s * 0.9, 0, s * 6, s * 0.1, s * 1.2, c, ds_texture(m, DS_CONCRETE), s);
      // Piers run from -0.6 s, below the ground plane, up to the deck's underside at 0.8 s, at x =
      // -5 s to 5 s in steps of 2.5 s.
      for (int k = -2; k <= 2; k++)
        ds_box(o, k * s * 2.5, s * 0.1, 0, s * 0.3, s * 0.7, s * 0.3, darker(c), panel, s);
      for (int side = -1; side <= 1; side += 2)
        ds_box(o, 0, s * 1.15, side * s * 1.15, s * 6, s * 0.15, s * 0.05, ddkit::Rgb{200, 60, 40});
      break;
    case SHAPE_CRATE:
      // A stack: two crates side by side and one on top.
      for (int k = 0; k < 3; k++) {
        // The lower crates are 2 s wide with centres at x = -1.05 s and 1.05 s, so 0.1 s stays
        // open between them. The third spans y = 2 s to 4 s, resting on their tops.
        const double x = k == 2 ? s * 0.5 : (k - 0.5) * s * 2.1, y = k == 2 ? s * 3 : s;
        ds_box(o, x, y, 0, s, s, s, kWood, ds_texture(m, DS_BRICK), s * 2);
        for (int e = -1; e <= 1; e += 2) ds_box(o, x, y, e * s * 1.01, s * 1.02, s * 0.12, 2, darker(kWood));
      }
      break;
    case SHAPE_BLIMP:
      ds_pipe(o, 2, -s * 2.5, s * 2.5, s * 2, 0, s, 12, c, panel, s * 2);
      ds_pipe(o, 2, -s * 3.0, -s * 2.5, s * 2, 0, s * 0.6, 12, c);
      ds_pipe(o, 2, s * 2.5, s * 3.2, s * 2, 0, s * 0.5, 12, c);
      ds_box(o, 0, s * 2.9, s * 2.8, s * 0.05, s * 0.7, s * 0.5, darker(c));
      ds_box(o, 0, s * 2, s * 2.8, s * 1.2, s * 0.05, s * 0.5, darker(c));
      // The gondola's top is at y = s, just where the envelope, centred at 2 s with radius s,
      // comes lowest.
      ds_box(o, 0, s * 0.85, 0, s * 0.3, s * 0.15, s * 0.8, kWhite, win, s * 0.5);
      break;
    case SHAPE_PARK: {
      const int grass = ds_texture(m, DS_GRASS);
      // Corners run so that the cross product facing() uses points up; reversing them would turn
      // the lawn to the ground. It lies at y = 6, and the path's box reaches y = 12, so the path
      // stands out of it.
      const double q[4][3] = {{-s, 6, s}, {s, 6, s}, {s, 6, -s}, {-s, 6, -s}};
      ds_face(o, q, 4, kWhite, grass, s / 2);
      ds_box(o, 0, 8, 0, s * 0.08, 4, s, ddkit::Rgb{180, 160, 120});
      for (int k = 0; k < 5; k++) {
        // Here k / 3 is an integer division and picks the row: trees 0 to 2 stand at z = -0.45 s
        // and trees 3 and 4 at 0.45 s. The remainder picks x from -0.6 s, 0 and 0.6 s.
        const double x = (k % 3 - 1) * s * 0.6, z = (k / 3 - 0.5) * s * 0.9;
        ds_cylinder(o, x, 0, s * 0.5, z, s * 0.05, 6, kTrunk);
        ds_spire(o, x, s * 0.35, s * 1.1, z, s * 0.25, 6, kLeaf);
      }
      break;
    }
    case SHAPE_TREE:
      ds_cylinder(o, 0, 0, s * 1.2, 0, s * 0.15, 6, kTrunk);
      ds_spire(o, 0, s * 0.8, s * 2.6, 0, s * 0.7, 7, c);
      break;
    case SHAPE_CLOCK:
      ds_box(o, 0, s * 3, 0, s * 0.8, s * 3, s * 0.8, c, ds_texture(m, DS_BRICK), s);
      // The face is centred at y = 5 s, the height from which part() raises the "min" and "hour"
      // hands. Move both together.
      ds_box(o, 0, s * 5, -s * 0.82, s * 0.6, s * 0.6, 4, kWhite);
      ds_spire(o, 0, s * 6, s * 7.5, 0, s * 1.0, 4, darker(c));
      break;
    case SHAPE_LAMP:
      ds_cylinder(o, 0, 0, s * 3, 0, s * 0.12, 6, c);
      ds_box(o, 0, s * 3.1, 0, s * 0.4, s * 0.25, s * 0.4, darker(c));
      break;
    case SHAPE_GUN:
      ds_cylinder(o, 0, 0, s * 0.8, 0, s * 0.9, 8, c, panel, s);
      ds_box(o, 0, s * 1.1, 0, s * 0.6, s * 0.3, s * 0.6, darker(c));
      break;
    case SHAPE_GRATE: {
      ds_box(o, 0, s * 0.1, 0, s * 1.1, s * 0.1, s * 1.1, c);
      // Raised 0.01 s above the frame's top at 0.2 s, so that the two surfaces do not coincide.
      const double q[4][3] = {{-s, s * 0.21, s}, {s, s * 0.21, s}, {s, s * 0.21, -s}, {-s, s * 0.21, -s}};
      ds_face(o, q, 4, kWhite, ds_texture(m, DS_GRATE), s / 2);
      break;
    }
    case SHAPE_HALL:
      ds_box(o, 0, s * 0.8, 0, s * 1.5, s * 0.8, s, kWhite, win, s);
      ds_box(o, 0, s * 1.65, 0, s * 1.55, s * 0.05, s * 1.05, c);
      break;
    case SHAPE_ROCK: {
      const int rock = ds_texture(m, DS_ROCK);
      ds_box(o, 0, s * 0.5, 0, s, s * 0.5, s, c, rock, s);
      ds_box(o, s * 0.3, s * 1.2, -s * 0.2, s * 0.6, s * 0.3, s * 0.6, c, rock, s);
      ds_spire(o, -s * 0.3, s * 1.0, s * 1.9, s * 0.2, s * 0.5, 5, c);
      break;
    }
    case SHAPE_RING:
      for (int k = 0; k < 12; k++) {
        // Twelve steps of 30 degrees. The circle's centre at 1.2 s keeps the lowest segment, at k
        // = 9, just clear of the ground: its underside is at 0.05 s.
        const double a = k * 3.14159265358979 / 6;
        ds_box(o, s * std::cos(a), s * 1.2 + s * std::sin(a), 0, s * 0.15, s * 0.15, s * 0.1, c);
      }
      break;
    case SHAPE_BOAT:
      ds_box(o, 0, s * 0.3, 0, s * 0.7, s * 0.3, s * 2.5, c, panel, s);
      ds_box(o, 0, s * 0.9, s * 0.5, s * 0.4, s * 0.3, s * 0.6, kWhite, win, s * 0.5);
      break;
    case SHAPE_PLAIN:
      ds_box(o, 0, s / 2, 0, s, s / 2, s, c, panel, s);
      break;
  }
}

// A plain, case-sensitive substring test, so a short word also matches inside a longer name.
bool has(const std::string &s, const char *w) { return s.find(w) != std::string::npos; }

// A part shaped by its name, about the place the n-th part sits.
void part(FLTW_Node *g, const std::string &name, int n, Shape shape, double s, Rgb c) {
  // The shape goes into a child object "p" and not into the group itself, which keeps the name the
  // level looks up.
  FLTW_Node &o = object(g, "p");
  // The first test that matches decides, so the order matters: a name holding both "lit" and
  // "door" becomes a light and not a door.
  if (has(name, "beam") || has(name, "bem") || has(name, "flash") || has(name, "glow") ||
      has(name, "alm") || has(name, "lit")) {
    // A light: a bright box (a search beam reaches up).
    const double y = shape == SHAPE_TOWER ? s * 9.5 : shape == SHAPE_LAMP ? s * 3.2 : s * 1.3;
    // On a lamp the beam runs from 3.2 s, at the lamp's head, up to 15.2 s. On other shapes a
    // "beam" gets the same small box as the other lights.
    if (has(name, "beam") && (shape == SHAPE_LAMP))
      ds_box(&o, 0, y + s * 6, 0, s * 0.25, s * 6, s * 0.25, kLight);
    else
      ds_box(&o, 0, y, -s * 0.5, s * 0.25, s * 0.2, s * 0.25, kLight);
    // The face meant is the last one ds_box appended, so this has to follow the box; back() on an
    // empty list is undefined.
    o.faces.back().light_mode = FLTW_LIGHT_FLAT;
  } else if (name == "min" || name == "hour") {
    const double l = name == "min" ? s * 0.5 : s * 0.33;
    // The hand's lower end stays at y = 5 s, the middle of the clock's face, whatever its length.
    // Its front lies 0.03 s + 2 units before the face's front, so it is not buried in it.
    ds_box(&o, 0, s * 5 + l / 2, -s * 0.85, s * 0.04, l / 2, 6, Rgb{20, 20, 20});
  } else if (has(name, "blade") || has(name, "fan") || has(name, "prop") || has(name, "rotate")) {
    ds_box(&o, 0, s * 1.4, 0, s * 2.2, s * 0.03, s * 0.12, Rgb{40, 40, 45});
    ds_box(&o, 0, s * 1.4, 0, s * 0.12, s * 0.03, s * 2.2, Rgb{40, 40, 45});
  } else if (has(name, "door") || name == "lid") {
    ds_box(&o, 0, s * 0.5, -s * 1.05, s * 0.5, s * 0.5, s * 0.05, darker(c));
  } else if (has(name, "barrel") || name == "mov" || name == "trt") {
    // At 1.2 s high it starts inside the gun's turret box, which spans 0.8 s to 1.4 s, and leaves
    // it by s towards -z.
    ds_pipe(&o, 2, -s * 1.6, 0, s * 1.2, 0, s * 0.12, 6, darker(c));
  } else if (has(name, "sec")) {
    // A fifth of a full turn in radians for each n, on the same circle as SHAPE_RING's body. Five
    // consecutive parts close the round; a sixth lands on the first.
    const double a = n * 1.2566;
    ds_box(&o, s * std::cos(a), s * 1.2 + s * std::sin(a), 0, s * 0.25, s * 0.25, s * 0.12, c);
  } else {
    // Fittings step along x by 0.15 s, from -0.7 s at n = 0 to 0.35 s at n = 7; n = 8 falls on the
    // first place again. The body's channels are rotated to set them apart, though a grey stays
    // the same.
    const double off = s * (0.3 + 0.15 * (n % 8));
    ds_box(&o, off - s, s * 1.2, 0, s / 6, s / 6, s / 6, Rgb{c.b, c.r, c.g});
  }
}

FLTW_Node *part_path(std::vector<FLTW_Node> *list, const std::string &path) {
  return ddkit::dd_part(list, path);
}

}  // namespace

// The body is built first, under its own "body" node; then each path in the list gets its group of
// nodes and a shape inside it. All parts share the size and colour given for the body.
FLTW_Model ds_shaped(const char *name, Shape shape, double size, Rgb c, const char *parts) {
  FLTW_Model m;
  m.name = name;
  body(&m, &fltw_add_node(&m.nodes, FLTW_OBJECT, "body"), shape, size, c);
  ddkit::dd_each_part(parts, [&](const std::string &path, int n) {
    // Looked up afresh for each path and used at once, since nodes added for a later path may move
    // those already in the vectors.
    FLTW_Node *g = part_path(&m.nodes, path);
    const size_t slash = path.rfind('/');
    // Only the last component chooses the shape: "b/c" is shaped as "c", and a path without a
    // slash by its whole text.
    part(g, slash == std::string::npos ? path : path.substr(slash + 1), n, shape, size, c);
  });
  return m;
}

}  // namespace ddsurf

namespace ddsurf {

namespace {

// Shifts the stored positions themselves and recurses through the children, so repeated moves add
// up.
void move_nodes(std::vector<FLTW_Node> *nodes, double dx, double dy, double dz) {
  for (FLTW_Node &n : *nodes) {
    for (FLTW_Face &f : n.faces)
      for (FLTW_Vertex &v : f.vertices) {
        v.pos[0] += dx;  // file space: x, -z, y
        // Game z is stored negated in the second coordinate and game y in the third. A move by
        // (10, 20, 30) adds 10, -30 and 20 to the three stored values.
        v.pos[1] -= dz;
        v.pos[2] += dy;
      }
    for (FLTW_Vertex &v : n.points) v.pos[0] += dx, v.pos[1] -= dz, v.pos[2] += dy;
    move_nodes(&n.children, dx, dy, dz);
  }
}

}  // namespace

void ds_move(FLTW_Model *m, double dx, double dy, double dz) { move_nodes(&m->nodes, dx, dy, dz); }

}  // namespace ddsurf

namespace ddsurf {

namespace {

// A quad facing `out` (its corners turned round when they face away).
void facing(FLTW_Node *o, double (*q)[3], const double *out, Rgb c, int texture, double repeat) {
  // Edges from corner 0 to its neighbours 1 and 3; their cross product is the normal of the quad
  // as wound. Corner 2 is not looked at, so the quad must be flat.
  double u[3], v[3];
  for (int a = 0; a < 3; a++) u[a] = q[1][a] - q[0][a], v[a] = q[3][a] - q[0][a];
  const double n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
  if (n[0] * out[0] + n[1] * out[1] + n[2] * out[2] < 0) {
    // Exchanging corners 1 and 3 reverses the winding and keeps corner 0 first. This changes the
    // caller's array.
    for (int a = 0; a < 3; a++) std::swap(q[1][a], q[3][a]);
  }
  ds_face(o, q, 4, c, texture, repeat);
}

}  // namespace

FLTW_Model ds_port_ring(const char *name, double radius, Rgb c, const char *texture) {
  FLTW_Model m;
  m.name = name;
  m.units = 4;  // feet, the game's own: the barrels' radius is the game's
  // The index returned here is shared by the rim, front and back plates of all sections.
  const int panel = texture ? fltw_add_texture(&m, texture) : ds_texture(&m, DS_PANEL);
  // Both are half measures: w across the rim and d along z. A radius of 100 gives a ring from 88
  // to 112, reaching from z = -15 to 15.
  const double pi = 3.14159265358979, w = radius * 0.12, d = radius * 0.15;
  const int steps = 6;  // flat facets per section
  for (int s = 0; s < 5; s++) {
    char sec[16];
    std::snprintf(sec, sizeof sec, "sec%02d", s + 1);
    FLTW_Node &o = fltw_add_node(&m.nodes, FLTW_OBJECT, sec);
    // Neighbours differ a little in shade, so a player tells them apart.
    const Rgb shade = (s & 1) ? darker(c) : c;
    // Sections are centred 72 degrees apart but span 70, so 2 degrees stay open between
    // neighbours: the first runs from -35 to 35, the second from 37 to 107.
    const double from = (s * 72.0 - 35.0) * pi / 180, to = (s * 72.0 + 35.0) * pi / 180;
    for (int k = 0; k < steps; k++) {
      // A facet's end angle is computed by the same expression as the next one's start, so
      // adjoining plates share exact corners and no crack opens.
      const double a0 = from + (to - from) * k / steps, a1 = from + (to - from) * (k + 1) / steps;
      const double am = (a0 + a1) / 2;
      auto at = [&](double a, double r, double z, double *p) {
        p[0] = r * std::cos(a), p[1] = r * std::sin(a), p[2] = z;
      };
      // Filled anew for each plate, because facing() may have exchanged two of its corners.
      double q[4][3];
      const double outward[3] = {std::cos(am), std::sin(am), 0}, inward[3] = {-outward[0], -outward[1], 0};
      const double front[3] = {0, 0, -1}, back[3] = {0, 0, 1};
      // Outer and inner rims, then the front and the back.
      at(a0, radius + w, -d, q[0]), at(a1, radius + w, -d, q[1]), at(a1, radius + w, d, q[2]), at(a0, radius + w, d, q[3]);
      facing(&o, q, outward, shade, panel, radius * 0.5);
      at(a0, radius - w, -d, q[0]), at(a1, radius - w, -d, q[1]), at(a1, radius - w, d, q[2]), at(a0, radius - w, d, q[3]);
      // These corners are listed in the outer rim's order, whose normal points away from the
      // centre. Against the inward direction the dot product is negative, so facing() turns this
      // plate round.
      facing(&o, q, inward, darker(shade), panel, radius * 0.5);
      at(a0, radius - w, -d, q[0]), at(a1, radius - w, -d, q[1]), at(a1, radius + w, -d, q[2]), at(a0, radius + w, -d, q[3]);
      facing(&o, q, front, shade, panel, radius * 0.5);
      at(a0, radius - w, d, q[0]), at(a1, radius - w, d, q[1]), at(a1, radius + w, d, q[2]), at(a0, radius + w, d, q[3]);
      facing(&o, q, back, darker(shade), panel, radius * 0.5);
    }
    // The section's ends, closed, for a gap shows once a neighbour is gone.
    for (int end = 0; end < 2; end++) {
      const double a = end ? to : from;
      double q[4][3] = {{(radius - w) * std::cos(a), (radius - w) * std::sin(a), -d},
                        {(radius + w) * std::cos(a), (radius + w) * std::sin(a), -d},
                        {(radius + w) * std::cos(a), (radius + w) * std::sin(a), d},
                        {(radius - w) * std::cos(a), (radius - w) * std::sin(a), d}};
      // The tangent at the cut, pointing out of the section: towards growing angles at its far end
      // and towards falling angles at its near end.
      const double out[3] = {end ? -std::sin(a) : std::sin(a), end ? std::cos(a) : -std::cos(a), 0};
      facing(&o, q, out, darker(shade), -1, 1000);
    }
    // Its two barrels stand out of the ring's back, where its shots leave,
    // and a lamp on its front.
    for (int side = -1; side <= 1; side += 2) {
      // The barrels sit 0.06 radians, about 3.4 degrees, to either side of the section's middle.
      const double a = s * 72.0 * pi / 180 + side * 0.06, r = radius * 0.95;
      // Along axis 2 ds_pipe takes the height before x, hence the sine before the cosine. The pipe
      // starts at the back plate, z = d.
      ds_pipe(&o, 2, d, d + radius * 0.25, r * std::sin(a), r * std::cos(a), w * 0.35, 6, kTyre);
    }
    const double a = s * 72.0 * pi / 180;
    // Half depth and offset are both 4, so the lamp's rear touches the front plate at -d.
    ds_box(&o, radius * std::cos(a), radius * std::sin(a), -d - 4, w * 0.5, w * 0.5, 4, kLight);
    o.faces.back().light_mode = FLTW_LIGHT_FLAT;
  }
  return m;
}

}  // namespace ddsurf
