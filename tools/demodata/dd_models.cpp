// The shared models of the demo tree, built from procedural solids and
// written through the OpenFlight writer. Each model carries the parts the
// game looks up by path (".../trt", ".../hblade", ".../box" ...) as named
// nodes, so that a structured import keeps them as child definitions.
//
// Coordinates are the file's: z up, the model's nose along -y (the game's
// forward), sizes in the game's units. Lit faces carry normals, so the
// game's import with retained materials names them "<model>/<n>".

#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>

#include "dd_public.h"
#include "fe_hud_groups.h"
#include "fltw_public.h"

namespace {

constexpr double DD_PI = 3.14159265358979323846;

// Where a solid's local points go: a pitch about x then a heading about z,
// then the offset. Local z is the solid's axis.
struct Place {
  double at[3] = {0, 0, 0};
  double pitch = 0, heading = 0;
};

struct Rgb {
  int r, g, b;
};

void place_point(const Place &p, const double in[3], double out[3]) {
  double cp = std::cos(p.pitch), sp = std::sin(p.pitch);
  double ch = std::cos(p.heading), sh = std::sin(p.heading);
  double y = in[1] * cp - in[2] * sp, z = in[1] * sp + in[2] * cp;
  double x = in[0] * ch - y * sh;
  y = in[0] * sh + y * ch;
  out[0] = x + p.at[0];
  out[1] = y + p.at[1];
  out[2] = z + p.at[2];
}

void place_dir(const Place &p, const double in[3], float out[3]) {
  Place turn = p;
  turn.at[0] = turn.at[1] = turn.at[2] = 0;
  double o[3];
  place_point(turn, in, o);
  double l = std::sqrt(o[0] * o[0] + o[1] * o[1] + o[2] * o[2]);
  for (int a = 0; a < 3; a++) out[a] = float(l > 0 ? o[a] / l : 0);
}

// One lit face of corners given in local coordinates, with a flat normal
// from its first three corners; texture coordinates from x and y when a
// texture is given.
void add_face(FLTW_Node *node, const char *name, const Place &p, const double (*corners)[3],
              int count, Rgb c, int texture, bool two_sided = false) {
  FLTW_Face &f = fltw_add_face(node, name);
  fltw_face_color(&f, c.r, c.g, c.b);
  f.light_mode = FLTW_LIGHT_LIT;
  f.texture = texture;
  f.draw_type = two_sided ? FLTW_DRAW_SOLID_TWO_SIDED : FLTW_DRAW_SOLID;
  const double *a = corners[0], *b = corners[1], *d = corners[2];
  double u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
  double v[3] = {d[0] - a[0], d[1] - a[1], d[2] - a[2]};
  double n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
  float normal[3];
  place_dir(p, n, normal);
  for (int i = 0; i < count; i++) {
    double w[3];
    place_point(p, corners[i], w);
    FLTW_Vertex &vx = fltw_face_vertex(&f, w[0], w[1], w[2]);
    vx.has_normal = true;
    for (int k = 0; k < 3; k++) vx.normal[k] = normal[k];
    if (texture >= 0) {
      vx.has_uv = true;
      vx.uv[0] = float((corners[i][0] + corners[i][2]) / 64.0);
      vx.uv[1] = float((corners[i][1] + corners[i][2]) / 64.0);
    }
  }
}

// A box of half sizes h about the placed centre, six outward faces.
void add_box(FLTW_Node *node, const Place &p, double hx, double hy, double hz, Rgb c,
             int texture = -1) {
  static const int quads[6][4] = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4},
                                  {2, 3, 7, 6}, {1, 2, 6, 5}, {3, 0, 4, 7}};
  double k[8][3];
  for (int i = 0; i < 8; i++) {
    k[i][0] = ((i & 1) ^ ((i >> 1) & 1)) ? hx : -hx;
    k[i][1] = (i & 2) ? hy : -hy;
    k[i][2] = (i & 4) ? hz : -hz;
  }
  for (const auto &q : quads) {
    double f[4][3];
    for (int i = 0; i < 4; i++)
      for (int a = 0; a < 3; a++) f[i][a] = k[q[i]][a];
    add_face(node, nullptr, p, f, 4, c, texture);
  }
}

// A frustum along local z from radius r0 at z = 0 to r1 at z = length,
// with caps; a radius of 0 closes that end in a point.
void add_frustum(FLTW_Node *node, const Place &p, double r0, double r1, double length, int sides,
                 Rgb c, int texture = -1) {
  for (int i = 0; i < sides; i++) {
    double a0 = 2 * DD_PI * i / sides, a1 = 2 * DD_PI * (i + 1) / sides;
    double q[4][3] = {{r0 * std::cos(a0), r0 * std::sin(a0), 0},
                      {r0 * std::cos(a1), r0 * std::sin(a1), 0},
                      {r1 * std::cos(a1), r1 * std::sin(a1), length},
                      {r1 * std::cos(a0), r1 * std::sin(a0), length}};
    if (r1 == 0) {
      add_face(node, nullptr, p, q, 3, c, texture);
    } else if (r0 == 0) {
      double t[3][3] = {{q[0][0], q[0][1], q[0][2]}, {q[2][0], q[2][1], q[2][2]},
                        {q[3][0], q[3][1], q[3][2]}};
      add_face(node, nullptr, p, t, 3, c, texture);
    } else {
      add_face(node, nullptr, p, q, 4, c, texture);
    }
  }
  for (int end = 0; end < 2; end++) {
    double r = end ? r1 : r0;
    if (r == 0) continue;
    double cap[32][3];
    int n = sides < 32 ? sides : 32;
    for (int i = 0; i < n; i++) {
      int j = end ? i : n - 1 - i;  // outward: counter-clockwise seen from outside
      double a = 2 * DD_PI * j / n;
      cap[i][0] = r * std::cos(a);
      cap[i][1] = r * std::sin(a);
      cap[i][2] = end ? length : 0;
    }
    add_face(node, nullptr, p, cap, n, c, texture);
  }
}

// A flat plate from a convex outline in the local xy plane, thickness t.
// The outline may turn either way: it is taken counter-clockwise, so that
// every face looks outwards.
void add_plate(FLTW_Node *node, const Place &p, const double (*given)[2], int n, double t,
               Rgb c) {
  double area = 0;
  for (int i = 0; i < n; i++) {
    int j = (i + 1) % n;
    area += given[i][0] * given[j][1] - given[j][0] * given[i][1];
  }
  double outline[8][2];
  for (int i = 0; i < n; i++) {
    int k = area < 0 ? n - 1 - i : i;
    outline[i][0] = given[k][0];
    outline[i][1] = given[k][1];
  }
  double top[8][3], bottom[8][3];
  for (int i = 0; i < n; i++) {
    top[i][0] = outline[i][0];
    top[i][1] = outline[i][1];
    top[i][2] = t / 2;
    bottom[i][0] = outline[n - 1 - i][0];
    bottom[i][1] = outline[n - 1 - i][1];
    bottom[i][2] = -t / 2;
  }
  add_face(node, nullptr, p, top, n, c, -1);
  add_face(node, nullptr, p, bottom, n, c, -1);
  for (int i = 0; i < n; i++) {
    int j = (i + 1) % n;
    double s[4][3] = {{outline[i][0], outline[i][1], -t / 2},
                      {outline[j][0], outline[j][1], -t / 2},
                      {outline[j][0], outline[j][1], t / 2},
                      {outline[i][0], outline[i][1], t / 2}};
    add_face(node, nullptr, p, s, 4, c, -1);
  }
}

// A ball of rings x segments quads.
void add_ball(FLTW_Node *node, const Place &p, double r, int rings, int segments, Rgb c) {
  for (int i = 0; i < rings; i++) {
    double t0 = DD_PI * i / rings - DD_PI / 2, t1 = DD_PI * (i + 1) / rings - DD_PI / 2;
    for (int j = 0; j < segments; j++) {
      double a0 = 2 * DD_PI * j / segments, a1 = 2 * DD_PI * (j + 1) / segments;
      double q[4][3] = {
          {r * std::cos(t0) * std::cos(a0), r * std::cos(t0) * std::sin(a0), r * std::sin(t0)},
          {r * std::cos(t0) * std::cos(a1), r * std::cos(t0) * std::sin(a1), r * std::sin(t0)},
          {r * std::cos(t1) * std::cos(a1), r * std::cos(t1) * std::sin(a1), r * std::sin(t1)},
          {r * std::cos(t1) * std::cos(a0), r * std::cos(t1) * std::sin(a0), r * std::sin(t1)}};
      if (i == 0) {  // the south pole's corners coincide
        double tri[3][3] = {{q[0][0], q[0][1], q[0][2]}, {q[2][0], q[2][1], q[2][2]},
                            {q[3][0], q[3][1], q[3][2]}};
        add_face(node, nullptr, p, tri, 3, c, -1);
      } else if (i == rings - 1) {
        add_face(node, nullptr, p, q, 3, c, -1);
      } else {
        add_face(node, nullptr, p, q, 4, c, -1);
      }
    }
  }
}

Place at(double x, double y, double z, double pitch = 0, double heading = 0) {
  Place p;
  p.at[0] = x;
  p.at[1] = y;
  p.at[2] = z;
  p.pitch = pitch;
  p.heading = heading;
  return p;
}

// Local z turned to the file's -y (forward) or +x.
constexpr double FORWARD = DD_PI / 2;

FLTW_Node &part(std::vector<FLTW_Node> *list, const char *name) {
  return fltw_add_node(list, FLTW_GROUP, name);
}
FLTW_Node &object(std::vector<FLTW_Node> *list, const char *name) {
  return fltw_add_node(list, FLTW_OBJECT, name);
}

const Rgb OLIVE{90, 110, 60}, DARK{40, 40, 40}, GREY{150, 150, 160}, STEEL{110, 115, 125},
    RED{200, 40, 30}, YELLOW{230, 200, 40}, BLUE{60, 90, 200}, WHITE{235, 235, 235},
    ORANGE{240, 130, 30}, CYAN{80, 220, 240}, GREEN{60, 220, 80}, GUNMETAL{70, 75, 85};

// A missile along -y: body, nose cone and crossed tail fins.
void missile(FLTW_Node *n, double length, double radius, Rgb body, Rgb nose) {
  add_frustum(n, at(0, length / 2, 0, FORWARD), radius, radius, length * 0.8, 8, body);
  add_frustum(n, at(0, -length * 0.3, 0, FORWARD), radius, 0, length * 0.2, 8, nose);
  add_box(n, at(0, length * 0.4, 0), radius * 2.5, length * 0.08, radius * 0.12, DARK);
  add_box(n, at(0, length * 0.4, 0), radius * 0.12, length * 0.08, radius * 2.5, DARK);
}

// How clear the racer's canopy is (0 opaque .. 65535 clear): four fifths
// of what lies behind one of its faces shows through, two thirds where
// two of them overlap.
constexpr uint16_t kCanopyClear = 54000;

// A box whose top face differs from its bottom face: each is a rectangle
// of the file's x and y ranges at its own height. The six faces look
// outwards and each is flat (two of its edges run parallel).
struct SlabFace {
  double x0, x1, y0, y1, z;
};
void add_slab(FLTW_Node *node, const SlabFace &bottom, const SlabFace &top, Rgb c,
              int texture = -1) {
  static const int quads[6][4] = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4},
                                  {2, 3, 7, 6}, {1, 2, 6, 5}, {3, 0, 4, 7}};
  double k[8][3];
  for (int i = 0; i < 8; i++) {
    const SlabFace &h = i & 4 ? top : bottom;
    k[i][0] = ((i & 1) ^ ((i >> 1) & 1)) ? h.x1 : h.x0;
    k[i][1] = (i & 2) ? h.y1 : h.y0;
    k[i][2] = h.z;
  }
  for (const auto &q : quads) {
    double f[4][3];
    for (int i = 0; i < 4; i++)
      for (int a = 0; a < 3; a++) f[i][a] = k[q[i]][a];
    add_face(node, nullptr, at(0, 0, 0), f, 4, c, texture);
  }
}

// The slab mirrored to the other side of the craft (x to -x).
SlabFace mirrored(const SlabFace &f) { return SlabFace{-f.x1, -f.x0, f.y0, f.y1, f.z}; }

// The player's hover racer: a textured hull with a keel, a wedge nose, a
// canopy, two side pods, a ventral fin and an aerial. The model's origin is
// the driver's eye, where the game puts the camera, and the camera only
// turns its head there for the look keys (right, back, left). The lower
// edge of the widest view the levels set (50 degrees high) falls 1 in 2.14,
// so every face but the nose's lies below the eye and at most 2.03 times
// as far from it across as below it, and the aerial's tip far above the
// upper edge: whichever way the driver looks he sees the world, not his
// deck. The camera looks along the file's +y (the game's -z), so the nose
// points there; what the driver sees of the craft ahead is the slim grey
// nose, under the prompts the game writes in red at the bottom of the
// screen.
//
// Shots, hazards and homing missiles find the vehicle by the boxes of its
// parts and of the whole craft, and the level runs follow from those hits:
// the parts therefore taper upward inside the boxes the craft has always
// had (the hull 80 wide from 90 behind the eye to the nose's tip 95 ahead,
// 18 to 47.5 under the eye; the pods 40 to 70 out, to 85 behind, 20.7 to
// 49.3 under it; the whole craft up to 11 above the eye, where the aerial
// ends), each box's far corners reached low down.
FLTW_Model model_racer() {
  FLTW_Model m;
  m.name = "racep";
  int checker = fltw_add_texture(&m, "checker.rgb");
  FLTW_Node &body = object(&m.nodes, "hull");
  add_slab(&body, SlabFace{-40, 40, -60, 10, -46}, SlabFace{-14, 14, -30, 6, -18}, RED, checker);
  add_box(&body, at(0, -75, -46.5), 6, 15, 1, RED, checker);  // the keel
  const double nose[4][2] = {{-30, 0}, {30, 0}, {12, 85}, {-12, 85}};
  add_plate(&body, at(0, 10, -40), nose, 4, 15, GUNMETAL);
  // The canopy is tinted glass sunk into the hull, its crown just under
  // and behind the eye.
  FLTW_Node &canopy = object(&m.nodes, "canopy");
  canopy.comment = "#alpha_method method=bf";
  add_slab(&canopy, SlabFace{-20, 20, -55, -5, -30}, SlabFace{-4, 4, -9, -5, -6}, Rgb{150, 200, 255});
  for (FLTW_Face &f : canopy.faces) f.transparency = kCanopyClear;
  // Each pod: a long low run back to its tail and a short outer fairing.
  const double pod_low = -35 - 15 * std::sin(2 * DD_PI / 5), pod_high = -35 + 15 * std::sin(2 * DD_PI / 5);
  const SlabFace pod_run[2] = {{40, 52, -85, 0, pod_low}, {40, 41, -2, 0, pod_high}};
  const SlabFace pod_fairing[2] = {{52, 70, -10, 0, pod_low}, {62, 70, -3, 0, -36}};
  FLTW_Node &pods = object(&m.nodes, "pods");
  for (int side = -1; side <= 1; side += 2) {
    for (const SlabFace *slab : {pod_run, pod_fairing}) {
      if (side > 0) add_slab(&pods, slab[0], slab[1], STEEL);
      else add_slab(&pods, mirrored(slab[0]), mirrored(slab[1]), STEEL);
    }
  }
  FLTW_Node &tail = object(&m.nodes, "fin");
  add_box(&tail, at(0, -75, -46), 1.5, 14, 1.5, WHITE);
  FLTW_Node &aerial = object(&m.nodes, "aerial");
  add_box(&aerial, at(0, -3, 10), 0.5, 0.5, 1, WHITE);
  return m;
}

// The tank: hull and tracks, the turret ".../trt" carrying ".../barrel".
// It hangs below its origin, its top there and its tracks 135 under it:
// the game puts a tank's origin its own height above the ground under it,
// so that the tracks stand on the ground.
FLTW_Model model_tank() {
  FLTW_Model m;
  m.name = "tank";
  constexpr double kHeight = 135;
  int camo = fltw_add_texture(&m, "camo.3df");  // the bank's converted entry
  FLTW_Node &hull = object(&m.nodes, "hull");
  add_box(&hull, at(0, 0, 55 - kHeight), 120, 190, 30, OLIVE, camo);
  for (int side = -1; side <= 1; side += 2)
    add_box(&hull, at(side * 140, 0, 35 - kHeight), 25, 210, 35, DARK);
  FLTW_Node &trt = part(&m.nodes, "trt");
  add_box(&object(&trt.children, "turret"), at(0, 20, 110 - kHeight), 75, 90, 25, OLIVE, camo);
  FLTW_Node &barrel = part(&trt.children, "barrel");
  add_frustum(&object(&barrel.children, "tube"), at(0, -60, 110 - kHeight, FORWARD), 12, 9, 260, 8, DARK);
  return m;
}

// The fighter: fuselage, nose cone, swept wings, tailplanes, two fins.
FLTW_Model model_f22() {
  FLTW_Model m;
  m.name = "f22";
  FLTW_Node &body = object(&m.nodes, "fuselage");
  add_frustum(&body, at(0, 250, 0, FORWARD), 45, 60, 400, 10, GREY);
  add_frustum(&body, at(0, -150, 0, FORWARD), 60, 0, 200, 10, GREY);
  add_box(&body, at(0, -120, 50), 25, 60, 20, BLUE);
  const double wing[4][2] = {{0, -100}, {330, 120}, {330, 170}, {0, 170}};
  const double tail[4][2] = {{0, 190}, {150, 250}, {150, 280}, {0, 280}};
  FLTW_Node &wings = object(&m.nodes, "wings");
  for (int side = -1; side <= 1; side += 2) {
    double w[4][2], t[4][2];
    for (int i = 0; i < 4; i++) {
      int j = side > 0 ? i : 3 - i;  // mirrored outlines keep their turn
      w[i][0] = side * wing[j][0];
      w[i][1] = wing[j][1];
      t[i][0] = side * tail[j][0];
      t[i][1] = tail[j][1];
    }
    add_plate(&wings, at(0, 0, 0), w, 4, 10, GREY);
    add_plate(&wings, at(0, 0, 0), t, 4, 8, GREY);
  }
  const double fin[4][2] = {{0, 0}, {0, 120}, {-90, 120}, {-120, 0}};
  for (int side = -1; side <= 1; side += 2)
    add_plate(&object(&m.nodes, side < 0 ? "finl" : "finr"),
              at(side * 45, 270, 30, DD_PI / 2 + side * 0.3, DD_PI / 2), fin, 4, 8, GREY);
  return m;
}

// The helicopter: cabin, tail boom, skids and the rotor ".../hblade".
FLTW_Model model_heli() {
  FLTW_Model m;
  m.name = "heli";
  FLTW_Node &body = object(&m.nodes, "cabin");
  add_box(&body, at(0, 0, 110), 70, 120, 60, OLIVE);
  add_box(&body, at(0, -125, 100), 55, 25, 45, CYAN);
  add_frustum(&body, at(0, 110, 130, -FORWARD), 35, 12, 380, 8, OLIVE);
  add_box(&body, at(0, 490, 170), 5, 30, 60, OLIVE);
  for (int side = -1; side <= 1; side += 2) add_box(&body, at(side * 70, 0, 20), 6, 150, 6, DARK);
  add_frustum(&body, at(0, 0, 170), 10, 10, 30, 6, DARK);
  FLTW_Node &rotor = part(&m.nodes, "hblade");
  FLTW_Node &blades = object(&rotor.children, "blades");
  add_box(&blades, at(0, 0, 205), 420, 14, 3, DARK);
  add_box(&blades, at(0, 0, 205), 14, 420, 3, DARK);
  return m;
}

// The Patriot launcher: a truck with a tilted box of four missiles, and
// the simple ".../box" that stands for it far away.
FLTW_Model model_patriot() {
  FLTW_Model m;
  m.name = "patr";
  int camo = fltw_add_texture(&m, "camo.3df");
  FLTW_Node &truck = object(&m.nodes, "truck");
  add_box(&truck, at(0, 0, 60), 110, 260, 30, OLIVE, camo);
  add_box(&truck, at(0, -220, 140), 100, 50, 50, OLIVE, camo);
  for (int side = -1; side <= 1; side += 2)
    for (int axle = -1; axle <= 1; axle++)
      add_frustum(&truck, at(side * 110 - 10, axle * 170, 35, DD_PI / 2, DD_PI / 2), 35, 35, 20,
                  8, DARK);
  FLTW_Node &launcher = object(&m.nodes, "launcher");
  Place tilt = at(0, 60, 170, 0.5);
  add_box(&launcher, tilt, 100, 180, 60, OLIVE, camo);
  for (int i = 0; i < 4; i++) {
    Place tube = at((i % 2) ? 45 : -45, -120, 200 + (i / 2) * 55, FORWARD + 0.5);
    add_frustum(&launcher, tube, 18, 0, 60, 8, WHITE);
  }
  add_box(&object(&m.nodes, "box"), at(0, 0, 130), 110, 270, 100, OLIVE);
  return m;
}

// The parabola: a base, the mast turning in heading (".../yrot") and the
// dish pitching on it (".../xrot").
FLTW_Model model_parabola() {
  FLTW_Model m;
  m.name = "parab";
  add_frustum(&object(&m.nodes, "base"), at(0, 0, 0), 160, 120, 60, 12, STEEL);
  FLTW_Node &yrot = part(&m.nodes, "yrot");
  add_box(&object(&yrot.children, "mast"), at(0, 0, 250), 30, 30, 190, STEEL);
  FLTW_Node &xrot = part(&yrot.children, "xrot");
  FLTW_Node &dish = object(&xrot.children, "dish");
  add_frustum(&dish, at(0, -20, 480, FORWARD), 60, 380, 140, 16, WHITE);
  add_frustum(&dish, at(0, -160, 480, FORWARD), 12, 12, 300, 6, DARK);
  return m;
}

// The Korvate: a base and turntable (".../topbase"), the launcher block
// (".../top"), its six tubes (".../topholes"), a hatch (".../mov2") and
// the far ".../box".
FLTW_Model model_korvate() {
  FLTW_Model m;
  m.name = "6misl";
  int camo = fltw_add_texture(&m, "camo.3df");
  add_box(&object(&m.nodes, "base"), at(0, 0, 40), 180, 180, 40, OLIVE, camo);
  FLTW_Node &topbase = part(&m.nodes, "topbase");
  add_frustum(&object(&topbase.children, "ring"), at(0, 0, 80), 140, 130, 40, 12, STEEL);
  FLTW_Node &top = part(&topbase.children, "top");
  add_box(&object(&top.children, "block"), at(0, 0, 190), 130, 120, 70, OLIVE, camo);
  FLTW_Node &holes = part(&top.children, "topholes");
  FLTW_Node &tubes = object(&holes.children, "tubes");
  for (int i = 0; i < 6; i++)
    add_frustum(&tubes, at(-80 + (i % 3) * 80, -120, 160 + (i / 3) * 60, FORWARD), 22, 22, 20, 8,
                DARK);
  FLTW_Node &hatch = part(&top.children, "mov2");
  add_box(&object(&hatch.children, "lid"), at(0, 60, 265), 60, 40, 6, STEEL);
  add_box(&object(&m.nodes, "box"), at(0, 0, 130), 180, 180, 130, OLIVE);
  return m;
}

// The weapons: missile, bullet and the plasma ball (".../spin" turning
// ".../mfb", and ".../mfbrev" the other way).
FLTW_Model model_missile(const char *name, double length, Rgb nose) {
  FLTW_Model m;
  m.name = name;
  missile(&object(&m.nodes, "missile"), length, length / 14, WHITE, nose);
  return m;
}
// Two crossed strips, half width w, along the file's y from y0 to y1, each
// carrying the whole of the texture and blended, two-sided: a streak of
// light that shows from every side but along it.
void crossed_strips(FLTW_Node *o, int texture, double w, double y0, double y1) {
  o->comment = "#alpha_method method=af_bf;#alpha_threshold=0.03";
  const double strips[2][4][3] = {{{-w, y0, 0}, {w, y0, 0}, {w, y1, 0}, {-w, y1, 0}},
                                  {{0, y0, -w}, {0, y0, w}, {0, y1, w}, {0, y1, -w}}};
  static const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  for (const auto &q : strips) {
    FLTW_Face &f = fltw_add_face(o, nullptr);
    fltw_face_color(&f, 255, 255, 255);
    f.texture = texture;
    f.draw_type = FLTW_DRAW_SOLID_TWO_SIDED;
    for (int c = 0; c < 4; c++) {
      FLTW_Vertex &v = fltw_face_vertex(&f, q[c][0], q[c][1], q[c][2]);
      v.has_uv = true;
      v.uv[0] = uv[c][0];
      v.uv[1] = uv[c][1];
    }
  }
}

// The bullet is a tracer: two crossed strips along its flight, each
// carrying the glowing streak, blended so that only the streak shows. Seen
// from behind, as the shooter sees it leave, the strips stand edge-on and
// the shot is a thin spark, not a solid block. Texels all but clear are
// dropped; the streak's soft sides are blended.
FLTW_Model model_bullet() {
  FLTW_Model m;
  m.name = "bul";
  const int tracer = fltw_add_texture(&m, DD_TRACER_TEXTURE);
  crossed_strips(&object(&m.nodes, "bullet"), tracer, 0.6, -8, 8);
  return m;
}
FLTW_Model model_ball() {
  FLTW_Model m;
  m.name = "mfb";
  FLTW_Node &spin = part(&m.nodes, "spin");
  FLTW_Node &core = part(&spin.children, "mfb");
  add_ball(&object(&core.children, "core"), at(0, 0, 0), 30, 6, 8, CYAN);
  FLTW_Node &rev = part(&spin.children, "mfbrev");
  FLTW_Node &shell = object(&rev.children, "shell");
  add_box(&shell, at(0, 0, 0), 45, 6, 6, BLUE);
  add_box(&shell, at(0, 0, 0), 6, 6, 45, BLUE);
  return m;
}

// The HUD: the compass with its four letters, the two cross-hairs, the
// left and right panels, the speed and throttle bars and a frame. Flat in
// the file's xz plane, facing -y. The game draws it in the channel's flat
// screen view (x -1..1 across, the area's -0.78..0.78 up) after the import
// scaled it by 0.004, so the layout below, in half pixels of the 640 x 480
// screen from its centre (x -640..640, z -480..480), is written at
// HUD_LAYOUT_SCALE: 640 half pixels reach the screen's edge. The HUD is
// drawn over the world whatever lies in front of the viewer: the model
// turns the depth test off. The side panels' colour faces come from the
// HUD's own table, so that the slots the HUD recolours are the ones written
// here.
constexpr double HUD_LAYOUT_SCALE = 1.0 / (640 * 0.004);

// A flat face of four corners (x, z), in half pixels.
void hud_face(FLTW_Node *o, const double (*c)[2], Rgb rgb) {
  const double k = HUD_LAYOUT_SCALE;
  double q[4][3];
  for (int i = 0; i < 4; i++) q[i][0] = c[i][0] * k, q[i][1] = 0, q[i][2] = c[i][1] * k;
  add_face(o, nullptr, Place(), q, 4, rgb, -1, true);
}

void hud_quad(FLTW_Node *o, double x0, double z0, double x1, double z1, Rgb c) {
  const double q[4][2] = {{x0, z0}, {x1, z0}, {x1, z1}, {x0, z1}};
  hud_face(o, q, c);
}

// A stroke `w` wide from (x0, z0) to (x1, z1), its ends squared past the
// points by half its width so that strokes meet without gaps.
void hud_stroke(FLTW_Node *o, double x0, double z0, double x1, double z1, double w, Rgb c) {
  double dx = x1 - x0, dz = z1 - z0, l = std::sqrt(dx * dx + dz * dz);
  if (!(l > 0)) return;
  dx *= w / 2 / l, dz *= w / 2 / l;
  const double q[4][2] = {{x0 - dx + dz, z0 - dz - dx}, {x1 + dx + dz, z1 + dz - dx},
                          {x1 + dx - dz, z1 + dz + dx}, {x0 - dx - dz, z0 - dz + dx}};
  hud_face(o, q, c);
}

// A part that turns about its own pivot: a group whose articulation
// origin is the pivot (in the file's feet), so that the part's instance
// turns there.
FLTW_Node &hud_turning_part(std::vector<FLTW_Node> *list, const char *name, double x, double z) {
  FLTW_Node &g = part(list, name);
  char text[96];
  std::snprintf(text, sizeof text, "#articulate pos=(%.6f,0,%.6f)", x * HUD_LAYOUT_SCALE,
                z * HUD_LAYOUT_SCALE);
  g.comment = text;
  return g;
}

// A needle about its dial's pivot: a hub and a tapered blade that lies
// level, pointing to +x, when the gauge turns it to its rest angle.
void hud_needle(std::vector<FLTW_Node> *list, const HudDial &d, Rgb c) {
  FLTW_Node &g = hud_turning_part(list, d.part, d.x, d.z);
  FLTW_Node &o = object(&g.children, (std::string(d.part) + "_f").c_str());
  const double ux = std::cos(-HUD_NEEDLE_REST), uz = std::sin(-HUD_NEEDLE_REST);
  const double tail = 6, base = 4, tip = 1, l = HUD_NEEDLE_LENGTH;
  const double q[4][2] = {{d.x - ux * tail + uz * base, d.z - uz * tail - ux * base},
                          {d.x + ux * l + uz * tip, d.z + uz * l - ux * tip},
                          {d.x + ux * l - uz * tip, d.z + uz * l + ux * tip},
                          {d.x - ux * tail - uz * base, d.z - uz * tail + ux * base}};
  hud_face(&o, q, c);
  hud_quad(&o, d.x - 6, d.z - 6, d.x + 6, d.z + 6, c);
}

// The compass: a ring of strokes about its pivot and the four letters,
// drawn as strokes in their cells, each a turning part of its own under
// the ring.
void hud_compass(std::vector<FLTW_Node> *list, Rgb c) {
  const HudDial &d = HUD_COMPASS_DIAL;
  FLTW_Node &ring = hud_turning_part(list, d.part, d.x, d.z);
  // The letters first, then the ring's object: the list may move.
  for (const HudCompassLetter &l : HUD_COMPASS_LETTER)
    hud_turning_part(&ring.children, l.part, d.x + l.dx * HUD_COMPASS_LETTERS,
                     d.z + l.dz * HUD_COMPASS_LETTERS);
  FLTW_Node &o = object(&ring.children, "compass_f");
  const int sides = 24;
  const double r = HUD_COMPASS_RING, pi = 3.14159265358979;
  for (int i = 0; i < sides; i++) {
    double a0 = 2 * pi * i / sides, a1 = 2 * pi * (i + 1) / sides;
    hud_stroke(&o, d.x + r * std::cos(a0), d.z + r * std::sin(a0), d.x + r * std::cos(a1),
               d.z + r * std::sin(a1), 3, c);
  }
  // Each letter's strokes in its cell, -1..1 across and up.
  struct Stroke {
    double x0, z0, x1, z1;
  };
  static const std::vector<Stroke> glyphs[4] = {
      {{-1, -1, -1, 1}, {1, -1, 1, 1}, {-1, 1, 1, -1}},
      {{-1, -1, -1, 1}, {-1, 1, 1, 1}, {-1, 0, 0.6, 0}, {-1, -1, 1, -1}},
      {{1, 1, -1, 1}, {-1, 1, -1, 0}, {-1, 0, 1, 0}, {1, 0, 1, -1}, {1, -1, -1, -1}},
      {{-1, 1, -0.5, -1}, {-0.5, -1, 0, 0.3}, {0, 0.3, 0.5, -1}, {0.5, -1, 1, 1}},
  };
  for (int i = 0; i < 4; i++) {
    const HudCompassLetter &l = HUD_COMPASS_LETTER[i];
    FLTW_Node &letter = ring.children[size_t(i)];
    FLTW_Node &lo = object(&letter.children, (std::string(l.part) + "_f").c_str());
    double cx = d.x + l.dx * HUD_COMPASS_LETTERS, cz = d.z + l.dz * HUD_COMPASS_LETTERS;
    const double hx = HUD_LETTER_HALF_X - 1.5, hz = HUD_LETTER_HALF_Z - 1.5;
    for (const Stroke &s : glyphs[i])
      hud_stroke(&lo, cx + s.x0 * hx, cz + s.z0 * hz, cx + s.x1 * hx, cz + s.z1 * hz, 3, c);
  }
}

// A cross-hair of four arms, `w` wide, from `inner` to `outer` half pixels
// from the screen's centre, open in the middle.
void hud_cross(FLTW_Node *o, double inner, double outer, double w, Rgb c) {
  hud_quad(o, inner, -w / 2, outer, w / 2, c);
  hud_quad(o, -outer, -w / 2, -inner, w / 2, c);
  hud_quad(o, -w / 2, inner, w / 2, outer, c);
  hud_quad(o, -w / 2, -outer, w / 2, -inner, c);
}

void hud_panel(FLTW_Node *g, int side) {
  // The panel object first, then the bars: the walk finds them in this
  // order. Both are made before either is filled (the list may move).
  object(&g->children, side ? "right_f" : "left_f");
  object(&g->children, side ? "right_bar" : "left_bar");
  FLTW_Node &panel = g->children[0], &bars = g->children[1];
  for (int i = 0; i < HUD_PANEL_FACE_COUNT; i++) {
    const HudPanelFace &p = HUD_PANEL_FACES[i];
    if (p.side != side) continue;
    const double k0 = HUD_LAYOUT_SCALE;
    const double c[4][2] = {{p.x0 * k0, p.z0 * k0}, {p.x1 * k0, p.z0 * k0}, {p.x1 * k0, p.z1 * k0},
                            {p.x0 * k0, p.z1 * k0}};
    if (p.role == HUD_FACE_PANEL) {
      hud_quad(&panel, p.x0, p.z0, p.x1, p.z1, STEEL);
      continue;
    }
    // Four vertex colours that differ in blue (the face's slot number and
    // the corner), so that a reader can tell the slots apart.
    FLTW_Face &f = fltw_add_face(&bars, nullptr);
    fltw_face_packed_color(&f, 128, 255, 0);
    f.light_mode = FLTW_LIGHT_GOURAUD;
    f.draw_type = FLTW_DRAW_SOLID_TWO_SIDED;
    for (int k = 0; k < 4; k++) {
      FLTW_Vertex &v = fltw_face_vertex(&f, c[k][0], -1, c[k][1]);
      v.color.kind = FLTW_COLOR_PACKED;
      v.color.rgb[0] = 128;
      v.color.rgb[1] = 255;
      v.color.rgb[2] = uint8_t(HudFaceSlot(i) + k);
    }
  }
}

FLTW_Model model_hud() {
  FLTW_Model m;
  m.name = "hud";
  m.units = 4;  // feet, the game's unit: the import's scale alone sizes it
  m.comment = "#hlhsr=off";
  struct Piece {
    const char *name;
    double x, z, hx, hz;
    Rgb c;
  };
  static const Piece pieces[] = {
      {"cross", 0, 0, 0, 0, GREEN},  {"cross2", 0, 0, 0, 0, YELLOW},
      {"left", 0, 0, 0, 0, STEEL},   {"right", 0, 0, 0, 0, STEEL},
      {"misc", 0, -420, 200, 20, STEEL},
  };
  hud_compass(&m.nodes, GREEN);
  hud_needle(&m.nodes, HUD_SPEED_DIAL, GREEN);
  hud_needle(&m.nodes, HUD_THROTTLE_DIAL, ORANGE);
  for (const Piece &p : pieces) {
    FLTW_Node &g = part(&m.nodes, p.name);
    if (!std::strcmp(p.name, "left") || !std::strcmp(p.name, "right")) {
      hud_panel(&g, p.name[0] == 'r');
      continue;
    }
    FLTW_Node &o = object(&g.children, (std::string(p.name) + "_f").c_str());
    // Layout 1's cross-hair, 5 to 18 pixels from the centre; layout 2's
    // second one around it, 22 to 30 pixels out.
    if (!std::strcmp(p.name, "cross")) hud_cross(&o, 10, 36, 4, p.c);
    else if (!std::strcmp(p.name, "cross2")) hud_cross(&o, 44, 60, 4, p.c);
    else hud_quad(&o, p.x - p.hx, p.z - p.hz, p.x + p.hx, p.z + p.hz, p.c);
  }
  return m;
}

// Effects and props: burning wreckage, the exit portal, a small splash and
// the player's laser beam.
FLTW_Model model_burn() {
  FLTW_Model m;
  m.name = "burn";
  const int scorch = fltw_add_texture(&m, DD_SCORCH_TEXTURE);
  const int flame = fltw_add_texture(&m, DD_FLAME_TEXTURE);
  FLTW_Node &o = object(&m.nodes, "wreck");
  add_box(&o, at(0, 0, 15), 40, 30, 15, Rgb{200, 200, 200}, scorch);
  // The flames: the picture's foot at each cone's base, once round it.
  const struct {
    double x, y, r, length;
  } flames[2] = {{0, 0, 30, 90}, {20, 10, 15, 60}};
  for (const auto &c : flames) {
    const size_t first = o.faces.size();
    add_frustum(&o, at(c.x, c.y, 30), c.r, 0, c.length, 6, WHITE, flame);
    for (size_t i = first; i < o.faces.size(); i++) {
      FLTW_Face &f = o.faces[i];
      f.light_mode = FLTW_LIGHT_FLAT;  // a flame gives light, it takes none
      // The face's middle angle, so that no face straddles u's seam.
      double sx = 0, sy = 0;
      for (const FLTW_Vertex &v : f.vertices) sx += v.pos[0] - c.x, sy += v.pos[1] - c.y;
      const double mid = std::atan2(sy, sx);
      for (FLTW_Vertex &v : f.vertices) {
        const double d = std::hypot(v.pos[1] - c.y, v.pos[0] - c.x);
        const double a = d < 1e-6 ? mid : std::atan2(v.pos[1] - c.y, v.pos[0] - c.x);
        const double turn = a - mid > DD_PI ? a - 2 * DD_PI : a - mid < -DD_PI ? a + 2 * DD_PI : a;
        v.uv[0] = float(turn / (2 * DD_PI) + 0.5);
        v.uv[1] = float((v.pos[2] - 30) / c.length);
      }
    }
  }
  return m;
}
FLTW_Model model_portal() {
  FLTW_Model m;
  m.name = "portals";
  FLTW_Node &o = object(&m.nodes, "ring");
  for (int i = 0; i < 16; i++) {
    double a = 2 * DD_PI * i / 16;
    add_box(&o, at(300 * std::cos(a), 0, 300 + 300 * std::sin(a), 0, 0), 40, 30, 40, CYAN);
  }
  const double disc[8][2] = {{260, 0},    {184, 184},   {0, 260},  {-184, 184},
                             {-260, 0},   {-184, -184}, {0, -260}, {184, -184}};
  add_plate(&o, at(0, 0, 300, DD_PI / 2), disc, 8, 4, BLUE);
  return m;
}
FLTW_Model model_splash() {
  FLTW_Model m;
  m.name = "splsmall";
  FLTW_Node &o = object(&m.nodes, "splash");
  for (int i = 0; i < 3; i++) {
    double a = DD_PI * i / 3;
    double q[4][3] = {{-60 * std::cos(a), -60 * std::sin(a), 0},
                      {60 * std::cos(a), 60 * std::sin(a), 0},
                      {30 * std::cos(a), 30 * std::sin(a), 120},
                      {-30 * std::cos(a), -30 * std::sin(a), 120}};
    add_face(&o, nullptr, Place(), q, 4, WHITE, -1, true);
  }
  return m;
}
// The player's laser beam. The game scales the beam's length axis (the
// game's z, the file's -y) by the beam's length in world units, so the
// model is one unit long; across, the game's scale of 15 makes it 30
// wide. Like the tracer it is two crossed strips carrying a glow, blended.
FLTW_Model model_laser() {
  FLTW_Model m;
  m.name = "laserpov";
  const int glow = fltw_add_texture(&m, DD_BEAM_TEXTURE);
  crossed_strips(&object(&m.nodes, "beam"), glow, 1, 0, -1);
  return m;
}

// The network players' vehicles: a hover racer in its team's colour with
// the three levels of detail the game splits into a level-of-detail
// definition (".../1" near, ".../2" middle, ".../3" far).
FLTW_Model model_net_vehicle(const char *name, Rgb colour) {
  FLTW_Model m;
  m.name = name;
  FLTW_Node &near_part = part(&m.nodes, "1");
  FLTW_Node &hull = object(&near_part.children, "hull");
  add_box(&hull, at(0, 40, 30), 80, 140, 25, colour);
  const double nose[4][2] = {{-80, 0}, {80, 0}, {40, -90}, {-40, -90}};
  add_plate(&hull, at(0, -100, 25), nose, 4, 30, colour);
  add_box(&hull, at(0, -10, 70), 40, 50, 18, DARK);
  FLTW_Node &pods = object(&near_part.children, "pods");
  for (int side = -1; side <= 1; side += 2)
    add_frustum(&pods, at(side * 110, 170, 20, FORWARD), 30, 22, 300, 10, STEEL);
  FLTW_Node &middle = part(&m.nodes, "2");
  FLTW_Node &body = object(&middle.children, "body");
  add_box(&body, at(0, 20, 30), 80, 160, 25, colour);
  add_box(&body, at(0, -10, 70), 40, 50, 18, DARK);
  FLTW_Node &far_part = part(&m.nodes, "3");
  add_box(&object(&far_part.children, "block"), at(0, 20, 35), 110, 170, 35, colour);
  return m;
}

// The team colours of the vehicles: veh00 is team 5's, veh01 team 0's ...
const Rgb kTeamRgb[8] = {{255, 0, 0},  {0, 173, 255}, {255, 0, 255},  {255, 127, 0},
                         {114, 255, 0}, {255, 255, 0}, {114, 0, 255}, {0, 255, 216}};
FLTW_Model model_veh00() { return model_net_vehicle("veh00", kTeamRgb[5]); }
FLTW_Model model_veh01() { return model_net_vehicle("veh01", kTeamRgb[0]); }
FLTW_Model model_veh02() { return model_net_vehicle("veh02", kTeamRgb[2]); }
FLTW_Model model_veh03() { return model_net_vehicle("veh03", kTeamRgb[4]); }
FLTW_Model model_veh04() { return model_net_vehicle("veh04", kTeamRgb[1]); }
FLTW_Model model_veh05() { return model_net_vehicle("veh05", kTeamRgb[7]); }
FLTW_Model model_veh06() { return model_net_vehicle("veh06", kTeamRgb[3]); }
FLTW_Model model_veh07() { return model_net_vehicle("veh07", kTeamRgb[6]); }

// A network pickup: a small solid with a bright ".../glow" and a dark
// ".../dark" shell that the pickup's animation shows in turn.
FLTW_Model model_net_pickup(const char *name, int shape, Rgb colour) {
  FLTW_Model m;
  m.name = name;
  FLTW_Node &core = object(&m.nodes, "core");
  if (shape == 0) add_box(&core, at(0, 0, 0), 20, 20, 20, colour);
  else if (shape == 1) add_frustum(&core, at(0, 25, 0, FORWARD), 10, 10, 50, 8, colour);
  else add_ball(&core, at(0, 0, 0), 18, 6, 8, colour);
  Rgb dim{colour.r / 3, colour.g / 3, colour.b / 3};
  add_box(&object(&part(&m.nodes, "glow").children, "shell"), at(0, 0, 0), 28, 28, 28, colour);
  add_box(&object(&part(&m.nodes, "dark").children, "shell"), at(0, 0, 0), 28, 28, 28, dim);
  return m;
}

FLTW_Model model_mislicon() { return model_net_pickup("mislicon", 1, RED); }
FLTW_Model model_nukeicon() { return model_net_pickup("nukeicon", 1, YELLOW); }
FLTW_Model model_plas() { return model_net_pickup("plas", 2, CYAN); }
FLTW_Model model_bsticon() { return model_net_pickup("bsticon", 0, ORANGE); }
FLTW_Model model_lasgunic() { return model_net_pickup("lasgunic", 1, GREEN); }
FLTW_Model model_bulamo() { return model_net_pickup("bulamo", 0, GREY); }
FLTW_Model model_plasamo() { return model_net_pickup("plasamo", 0, CYAN); }
FLTW_Model model_mislamo() { return model_net_pickup("mislamo", 0, RED); }
FLTW_Model model_nukeamo() { return model_net_pickup("nukeamo", 0, YELLOW); }
FLTW_Model model_amoamo() { return model_net_pickup("amoamo", 2, WHITE); }
FLTW_Model model_stlthico() { return model_net_pickup("stlthico", 2, BLUE); }
FLTW_Model model_1staid() { return model_net_pickup("1staid", 0, WHITE); }

struct ModelFile {
  const char *file;
  FLTW_Model (*build)();
};

FLTW_Model model_misl() { return model_missile("misl", 120, RED); }

// The nuke: its missile, the shock wave's sphere (imported at 1/2000 of its
// size) and the blast billboard's template ".../0".
FLTW_Model model_mislnuke() { return model_missile("mislnuke", 40, YELLOW); }
FLTW_Model model_bsw() {
  FLTW_Model m;
  m.name = "bsw";
  add_ball(&object(&m.nodes, "wave"), at(0, 0, 0), 2000000, 8, 12, ORANGE);
  return m;
}
FLTW_Model model_nuke() {
  FLTW_Model m;
  m.name = "nuke";
  add_box(&object(&part(&m.nodes, "0").children, "flash"), at(0, 0, 0), 100, 100, 1, WHITE);
  return m;
}
FLTW_Model model_patrmisl() { return model_missile("patrmisl", 260, WHITE); }

const ModelFile kModels[] = {
    {"racep.flt", model_racer},       {"tank.flt", model_tank},
    {"f22.flt", model_f22},           {"heli.flt", model_heli},
    {"patr.flt", model_patriot},      {"patrmisl.flt", model_patrmisl},
    {"parab.flt", model_parabola},    {"6misl.flt", model_korvate},
    {"misl.flt", model_misl},         {"bul.flt", model_bullet},
    {"mfb.flt", model_ball},          {"hud.flt", model_hud},
    {"burn.flt", model_burn},         {"portals.flt", model_portal},
    {"splsmall.flt", model_splash},   {"laserpov.flt", model_laser},
};

// The network players' models and pickups, which the network game loads.
const ModelFile kNetModels[] = {
    {"veh00.flt", model_veh00},       {"veh01.flt", model_veh01},
    {"veh02.flt", model_veh02},       {"veh03.flt", model_veh03},
    {"veh04.flt", model_veh04},       {"veh05.flt", model_veh05},
    {"veh06.flt", model_veh06},       {"veh07.flt", model_veh07},
    {"mislicon.flt", model_mislicon}, {"nukeicon.flt", model_nukeicon},
    {"plas.flt", model_plas},         {"bsticon.flt", model_bsticon},
    {"lasgunic.flt", model_lasgunic}, {"bulamo.flt", model_bulamo},
    {"plasamo.flt", model_plasamo},   {"mislamo.flt", model_mislamo},
    {"nukeamo.flt", model_nukeamo},   {"amoamo.flt", model_amoamo},
    {"stlthico.flt", model_stlthico}, {"1staid.flt", model_1staid},
};

// The nuke's models, which a network game loads with its weapons.
const ModelFile kNukeModels[] = {
    {"mislnuke.flt", model_mislnuke}, {"bsw.flt", model_bsw}, {"nuke.flt", model_nuke},
};

}  // namespace

int DD_model_count() { return int(sizeof kModels / sizeof kModels[0]); }

int DD_net_model_count() { return int(sizeof kNetModels / sizeof kNetModels[0]); }

const char *DD_net_model_file(int index) {
  return index >= 0 && index < DD_net_model_count() ? kNetModels[index].file : nullptr;
}

const char *DD_model_file(int index) {
  return index >= 0 && index < DD_model_count() ? kModels[index].file : nullptr;
}

int DD_model(const char *file, FLTW_Model *out) {
  if (!file || !out) return -1;
  for (const ModelFile &f : kModels)
    if (std::strcmp(f.file, file) == 0) {
      *out = f.build();
      return 0;
    }
  return -1;
}

int DD_write_models(const std::string &junk,
                    int (*save)(const std::string &path, const std::vector<uint8_t> &bytes)) {
  std::vector<ModelFile> all(std::begin(kModels), std::end(kModels));
  all.insert(all.end(), std::begin(kNetModels), std::end(kNetModels));
  all.insert(all.end(), std::begin(kNukeModels), std::end(kNukeModels));
  for (const ModelFile &f : all) {
    FLTW_Model m = f.build();
    std::vector<uint8_t> bytes;
    std::string error;
    if (fltw_write(&m, &bytes, &error) != 0) {
      std::fprintf(stderr, "krv_make_demo_data: %s: %s\n", f.file, error.c_str());
      return -1;
    }
    if (save(junk + "/" + f.file, bytes) != 0) return -1;
  }
  return 0;
}
