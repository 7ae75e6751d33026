// Shapes and procedural textures for the generated worlds (see dd_shapes.h).

#include "dd_shapes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "dd_public.h"
#include "gd_3df.h"
#include "gd_write.h"

namespace ddkit {

namespace {

// Builds polygon shapes with sun shading baked into their face colours, and paints the repeatable
// pictures that texture them. The solid shapes and the height grid all end in one polygon routine,
// which takes its normal from the corner order, so each builder must hand its corners over
// counter-clockwise as seen from the visible side. The sky reuses the ball builder and then
// replaces the baked shade with plain colours. Pictures are computed pixel by pixel from hashed
// noise, so the same seed gives the same image. The bank writer turns them into animation files
// first and then one texture bank.
constexpr double PI = 3.14159265358979323846;

// The sun the baked shading assumes (game space, towards the light).
constexpr double SUN[3] = {0.45, 0.8, 0.4};

// Rounds to the nearest whole number, so 127.5 gives 128, and pins anything outside 0 to 255 to
// the nearer end.
int clamp255(double v) { return v <= 0 ? 0 : v >= 255 ? 255 : int(v + 0.5); }

}  // namespace

// Adds one flat face. The corners must lie in one plane and run counter-clockwise seen from the
// side that shows, because the normal, and with it the shading, follows their order.
void ds_poly(FLTW_Node *node, const Pt *corners, int n, const Look &look) {
  FLTW_Face &f = fltw_add_face(node, nullptr);
  f.light_mode = FLTW_LIGHT_LIT;
  f.texture = look.tex;
  f.draw_type = look.two_sided ? FLTW_DRAW_SOLID_TWO_SIDED : FLTW_DRAW_SOLID;
  // Newell's normal in game space: robust for any convex outline.
  double g[3] = {0, 0, 0};
  // Each edge adds its share to the three sums; the modulo closes the outline from the last corner
  // back to the first. Corners that enclose no area leave the sum at zero, which is why the
  // division below is guarded.
  for (int i = 0; i < n; i++) {
    const Pt &p = corners[i], &q = corners[(i + 1) % n];
    g[0] += (p.y - q.y) * (p.z + q.z);
    g[1] += (p.z - q.z) * (p.x + q.x);
    g[2] += (p.x - q.x) * (p.y + q.y);
  }
  const double l = std::sqrt(g[0] * g[0] + g[1] * g[1] + g[2] * g[2]);
  if (l > 0)
    for (double &v : g) v /= l;
  const double sl = std::sqrt(SUN[0] * SUN[0] + SUN[1] * SUN[1] + SUN[2] * SUN[2]);
  const double lit = (g[0] * SUN[0] + g[1] * SUN[1] + g[2] * SUN[2]) / sl;
  // The factor runs from 0.62 facing away from the sun to 1.0 facing it. A face pointing straight
  // up has lit = 0.8 / 1.001 = 0.799 and gets about 0.92. A two-sided face takes the absolute
  // value, so it shades alike whichever way its corners run.
  const double shade = 0.62 + 0.38 * (look.two_sided ? std::fabs(lit) : std::max(0.0, lit));
  fltw_face_color(&f, clamp255(look.c.r * shade), clamp255(look.c.g * shade),
                  clamp255(look.c.b * shade));
  // The file's normal: game (x, y, z) is file (x, -z, y).
  const float fn[3] = {float(g[0]), float(-g[2]), float(g[1])};
  const double ax = std::fabs(g[0]), ay = std::fabs(g[1]), az = std::fabs(g[2]);
  for (int i = 0; i < n; i++) {
    const Pt &p = corners[i];
    // The same axis change as for the normal. It is a pure rotation, not a mirror, so the corner
    // order keeps its meaning in the file.
    FLTW_Vertex &v = fltw_face_vertex(&f, p.x, -p.z, p.y);
    v.has_normal = true;
    for (int k = 0; k < 3; k++) v.normal[k] = fn[k];
    if (look.tex >= 0) {
      // Projected on the plane the face is closest to.
      double u, w;
      // On a tie the horizontal plane wins. Using world positions lets neighbouring faces on the
      // same plane continue one another's texture.
      if (ay >= ax && ay >= az) u = p.x, w = p.z;
      else if (ax >= az) u = p.z, w = p.y;
      else u = p.x, w = p.y;
      v.has_uv = true;
      // look.scale is the distance over which a coordinate grows by 1: x = 6 at scale 4 gives 1.5.
      // It must not be zero when a texture is set.
      v.uv[0] = float(u / look.scale);
      v.uv[1] = float(w / look.scale);
    }
  }
}

void ds_quad(FLTW_Node *node, Pt a, Pt b, Pt c, Pt d, const Look &look) {
  const Pt p[4] = {a, b, c, d};
  ds_poly(node, p, 4, look);
}

void ds_tri(FLTW_Node *node, Pt a, Pt b, Pt c, const Look &look) {
  const Pt p[3] = {a, b, c};
  ds_poly(node, p, 3, look);
}

// Needs x0 < x1, y0 < y1 and z0 < z1: swapping one pair mirrors the corner orders and turns the
// faces inward.
void ds_box(FLTW_Node *node, double x0, double y0, double z0, double x1, double y1, double z1,
            const Look &look, bool bottom) {
  // Counter-clockwise seen from outside, game space (x right, y up, z
  // towards the viewer).
  ds_quad(node, {x0, y1, z1}, {x1, y1, z1}, {x1, y1, z0}, {x0, y1, z0}, look);  // top
  if (bottom) ds_quad(node, {x0, y0, z0}, {x1, y0, z0}, {x1, y0, z1}, {x0, y0, z1}, look);
  ds_quad(node, {x0, y0, z1}, {x1, y0, z1}, {x1, y1, z1}, {x0, y1, z1}, look);  // +z
  ds_quad(node, {x1, y0, z0}, {x0, y0, z0}, {x0, y1, z0}, {x1, y1, z0}, look);  // -z
  ds_quad(node, {x1, y0, z1}, {x1, y0, z0}, {x1, y1, z0}, {x1, y1, z1}, look);  // +x
  ds_quad(node, {x0, y0, z0}, {x0, y0, z1}, {x0, y1, z1}, {x0, y1, z0}, look);  // -x
}

// Builds a tube from a, with radius r0, to b, with radius r1; a radius of zero makes that end a
// point. It needs at least three sides, and adds nothing when a and b coincide.
void ds_tube(FLTW_Node *node, Pt a, Pt b, double r0, double r1, int sides, const Look &look,
             bool caps) {
  double ax[3] = {b.x - a.x, b.y - a.y, b.z - a.z};
  const double len = std::sqrt(ax[0] * ax[0] + ax[1] * ax[1] + ax[2] * ax[2]);
  if (len <= 0) return;
  for (double &v : ax) v /= len;
  // Two directions across the axis.
  double ref[3] = {0, 1, 0};
  // The cross product with a parallel direction is zero and could not be normalised, so a nearly
  // vertical axis is crossed with x instead of y.
  if (std::fabs(ax[1]) > 0.9) ref[0] = 1, ref[1] = 0;
  double u[3] = {ax[1] * ref[2] - ax[2] * ref[1], ax[2] * ref[0] - ax[0] * ref[2],
                 ax[0] * ref[1] - ax[1] * ref[0]};
  const double ul = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
  for (double &v : u) v /= ul;
  // Crossing the axis with u makes u, w and the axis right-handed: growing angles run
  // counter-clockwise seen from beyond b. The side and cap orders below depend on this.
  const double w[3] = {ax[1] * u[2] - ax[2] * u[1], ax[2] * u[0] - ax[0] * u[2],
                       ax[0] * u[1] - ax[1] * u[0]};
  auto ring = [&](const Pt &o, double r, double t) {
    const double c = std::cos(t), s = std::sin(t);
    return Pt{o.x + r * (c * u[0] + s * w[0]), o.y + r * (c * u[1] + s * w[1]),
              o.z + r * (c * u[2] + s * w[2])};
  };
  for (int i = 0; i < sides; i++) {
    const double t0 = 2 * PI * i / sides, t1 = 2 * PI * (i + 1) / sides;
    const Pt p0 = ring(a, r0, t0), p1 = ring(a, r0, t1), q0 = ring(b, r1, t0), q1 = ring(b, r1, t1);
    // At a pointed end both ring points coincide, so a triangle replaces the quad.
    if (r1 <= 0) ds_tri(node, p0, p1, q0, look);
    else if (r0 <= 0) ds_tri(node, p0, q1, q0, look);
    else ds_quad(node, p0, p1, q1, q0, look);
  }
  if (!caps) return;
  std::vector<Pt> cap;
  if (r0 > 0) {
    // Runs backwards so that this cap faces away from b; the cap at b runs forwards. A pointed end
    // has no cap.
    for (int i = sides - 1; i >= 0; i--) cap.push_back(ring(a, r0, 2 * PI * i / sides));
    ds_poly(node, cap.data(), int(cap.size()), look);
  }
  if (r1 > 0) {
    cap.clear();
    for (int i = 0; i < sides; i++) cap.push_back(ring(b, r1, 2 * PI * i / sides));
    ds_poly(node, cap.data(), int(cap.size()), look);
  }
}

// Builds the band of an ellipsoid between latitudes lat0 and lat1, in degrees, with lat0 below
// lat1. A ball reaching both poles needs at least two rings, since a ring is closed to a point at
// one end only.
void ds_ball(FLTW_Node *node, Pt c, double rx, double ry, double rz, int rings, int segments,
             const Look &look, double lat0, double lat1, bool inward) {
  // Latitude comes in degrees but longitude in radians. Z is subtracted so that longitude grows
  // counter-clockwise seen from above, which makes the corner order below face outwards.
  auto at = [&](double lat, double lon) {
    const double t = lat * PI / 180, a = lon;
    return Pt{c.x + rx * std::cos(t) * std::cos(a), c.y + ry * std::sin(t),
              c.z - rz * std::cos(t) * std::sin(a)};
  };
  for (int i = 0; i < rings; i++) {
    const double t0 = lat0 + (lat1 - lat0) * i / rings, t1 = lat0 + (lat1 - lat0) * (i + 1) / rings;
    for (int j = 0; j < segments; j++) {
      const double a0 = 2 * PI * j / segments, a1 = 2 * PI * (j + 1) / segments;
      Pt p[4] = {at(t0, a0), at(t0, a1), at(t1, a1), at(t1, a0)};
      int n = 4;
      if (t1 >= 90) {  // the pole: a triangle
        p[2] = at(90, 0);
        n = 3;
      } else if (t0 <= -90) {
        // The two lower corners meet at the pole, so the upper two move down one place. p[1] must
        // be set before p[2] is overwritten.
        p[0] = at(-90, 0);
        p[1] = p[2], p[2] = p[3];
        n = 3;
      }
      // Reverses only the n corners in use; for a triangle the fourth is stale. The new order also
      // flips the normal that ds_poly computes.
      if (inward) std::reverse(p, p + n);
      ds_poly(node, p, n, look);
    }
  }
}

// Builds a height field of nx by nz cells, each at least 1, with x0 < x1 and z0 < z1 so that the
// triangles face up.
void ds_grid(FLTW_Node *node, double x0, double x1, double z0, double z1, int nx, int nz,
             const std::function<double(double, double)> &height,
             const std::function<Rgb(double, double, double)> &colour, int tex, double scale) {
  // Heights belong to grid points, one more than the cells each way: 2 by 1 cells need 3 * 2 = 6.
  // Neighbouring cells read the same stored value, so no cracks open between them.
  std::vector<double> h(size_t((nx + 1) * (nz + 1)));
  auto X = [&](int i) { return x0 + (x1 - x0) * i / nx; };
  auto Z = [&](int k) { return z0 + (z1 - z0) * k / nz; };
  for (int k = 0; k <= nz; k++)
    for (int i = 0; i <= nx; i++) h[size_t(k * (nx + 1) + i)] = height(X(i), Z(k));
  for (int k = 0; k < nz; k++)
    for (int i = 0; i < nx; i++) {
      auto p = [&](int a, int b) { return Pt{X(a), h[size_t(b * (nx + 1) + a)], Z(b)}; };
      const double cy = (h[size_t(k * (nx + 1) + i)] + h[size_t((k + 1) * (nx + 1) + i + 1)]) / 2;
      // Both triangles of a cell share the colour asked for at its middle, yet may shade
      // differently because each has its own normal.
      Look look{colour((X(i) + X(i + 1)) / 2, cy, (Z(k) + Z(k + 1)) / 2), tex, scale};
      // Seen from above (+y), counter-clockwise runs x up then z down.
      ds_tri(node, p(i, k + 1), p(i + 1, k + 1), p(i + 1, k), look);
      ds_tri(node, p(i, k + 1), p(i + 1, k), p(i, k), look);
    }
}

// Draws a half dome seen from inside, half as high as its radius, in six bands of 15 degrees. The
// whole node is marked unlit at the end, so the sky should have a node to itself.
void ds_sky(FLTW_Node *node, Pt c, double r, Rgb horizon, Rgb zenith, int tex) {
  const int rings = 6, segments = 16;
  for (int i = 0; i < rings; i++) {
    // Takes the colour at the middle of the band: the lowest is 0.083 of the way to the zenith
    // colour and the highest 0.917, so neither end colour appears exactly.
    const double f = (i + 0.5) / rings;
    const Rgb col{int(horizon.r + (zenith.r - horizon.r) * f), int(horizon.g + (zenith.g - horizon.g) * f),
                  int(horizon.b + (zenith.b - horizon.b) * f)};
    // Two-sided faces shade by |n.sun| alone; a sky must not: keep it even.
    FLTW_Node tmp;
    // The band goes into a temporary node so that the recolouring below touches its faces alone
    // and not those already in the caller's node.
    ds_ball(&tmp, c, r, r * 0.5, r, 1, segments, Look{col, tex, r / 8}, 90.0 * i / rings,
            90.0 * (i + 1) / rings, true);
    for (FLTW_Face &face : tmp.faces) {
      fltw_face_color(&face, col.r, col.g, col.b);
      face.light_mode = FLTW_LIGHT_FLAT;  // the sky glows; no sun lights it from inside
      node->faces.push_back(face);
    }
  }
  node->unlit = true;
}

// ---------------------------------------------------------------------------
// Pictures
// ---------------------------------------------------------------------------

namespace {

// Unsigned arithmetic wraps by definition, so overflow here is harmless and the result repeats
// from run to run.
uint32_t hash3(int x, int y, uint32_t seed) {
  uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u + seed * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return h ^ (h >> 16);
}

// Gives each grid point a fixed value from 0 to 1. Coordinates wrap into the period, negative ones
// too: with period 4, x = 4 reads point 0 and x = -1 reads point 3. This wrap is what makes the
// noise tile.
double lattice(int x, int y, int period, uint32_t seed) {
  x = ((x % period) + period) % period;
  y = ((y % period) + period) % period;
  return double(hash3(x, y, seed) & 0xFFFF) / 65535.0;
}

// Smooth value noise of the given period (cells across the picture),
// tileable over u, v in [0, 1).
double noise(double u, double v, int period, uint32_t seed) {
  const double x = u * period, y = v * period;
  const int xi = int(std::floor(x)), yi = int(std::floor(y));
  const double fx = x - xi, fy = y - yi;
  // Eases the blend so that its slope is zero at the cell borders and the grid does not show as
  // creases; 0.25 becomes 0.156.
  const double sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
  const double a = lattice(xi, yi, period, seed), b = lattice(xi + 1, yi, period, seed);
  const double c = lattice(xi, yi + 1, period, seed), d = lattice(xi + 1, yi + 1, period, seed);
  return (a + (b - a) * sx) + ((c + (d - c) * sx) - (a + (b - a) * sx)) * sy;
}

// Adds layers of noise, each twice as fine and half as strong. Whole-number periods keep the sum
// tileable, and dividing by the total weight, 0.9375 for four layers, keeps it within 0 to 1.
double fbm(double u, double v, int base, uint32_t seed, int octaves = 4) {
  double sum = 0, amp = 0.5, norm = 0;
  for (int o = 0; o < octaves; o++) {
    sum += amp * noise(u, v, base << o, seed + uint32_t(o) * 97u);
    norm += amp;
    amp *= 0.5;
  }
  return sum / norm;
}

// Clamps t, so the patterns can stretch their noise past 0 and 1 to get areas of pure a or b.
Rgb mix(Rgb a, Rgb b, double t) {
  t = t < 0 ? 0 : t > 1 ? 1 : t;
  return {int(a.r + (b.r - a.r) * t), int(a.g + (b.g - a.g) * t), int(a.b + (b.b - a.b) * t)};
}

Rgb scale_rgb(Rgb c, double k) {
  return {clamp255(c.r * k), clamp255(c.g * k), clamp255(c.b * k)};
}

// Colours one point, with u and v in [0, 1). The patterns that use frame complete a whole cycle as
// it goes from 0 to 1, so an animation loops without a jump.
Rgb pattern_at(DtPattern pattern, Rgb a, Rgb b, uint32_t seed, double u, double v, double frame) {
  constexpr double TAU = 2 * PI;
  switch (pattern) {
    case DT_NOISE:
      return mix(a, b, (fbm(u, v, 4, seed) - 0.25) * 2);
    case DT_ROCK: {
      const double n = fbm(u, v, 4, seed);
      // Ridge peaks where the noise crosses 0.5. Above 0.93 means within 0.035 of that value,
      // which leaves thin winding lines, drawn dark as cracks.
      const double ridge = 1 - std::fabs(2 * noise(u, v, 8, seed + 7) - 1);
      Rgb c = mix(a, b, (n - 0.3) * 2.2);
      return ridge > 0.93 ? scale_rgb(c, 0.55) : scale_rgb(c, 0.85 + 0.3 * ridge * ridge);
    }
    case DT_GRASS: {
      const double n = fbm(u, v, 4, seed);
      // One unsmoothed value per cell of a 64 by 64 grid gives hard specks: roughly 15% of cells
      // brighter and 12% darker.
      const double blade = lattice(int(u * 64), int(v * 64), 64, seed + 3);
      Rgb c = mix(a, b, (n - 0.3) * 2.2);
      return scale_rgb(c, blade > 0.85 ? 1.25 : blade < 0.12 ? 0.75 : 1.0);
    }
    case DT_WAVES: {
      const double s = std::sin(TAU * (u * 2 + v + frame)) + std::sin(TAU * (u - 2 * v) + frame * TAU) +
                       1.2 * (fbm(u + frame, v, 4, seed) - 0.5) * 2;
      const double t = 0.5 + s / 5.0;
      Rgb c = mix(a, b, t);
      // Only crests whiten: t = 0.92 moves (0.92 - 0.82) * 3 = 0.3 of the way to near white.
      return t > 0.82 ? mix(c, Rgb{235, 245, 255}, (t - 0.82) * 3) : c;
    }
    case DT_PLANKS: {
      const double row = v * 6;
      const int board = int(row);
      const double grain = std::sin(TAU * (u * 3 + 0.3 * noise(u, v, 4, seed + board)) * 4);
      // The lattice term depends on the board alone, so each board gets its own tint, up to 0.15
      // either way.
      Rgb c = mix(a, b, 0.5 + 0.25 * grain + 0.3 * (lattice(board, 0, 64, seed) - 0.5));
      return row - board < 0.06 ? scale_rgb(c, 0.5) : c;
    }
    case DT_PLATES: {
      const double x = u * 4, y = v * 4;
      const double fx = x - std::floor(x), fy = y - std::floor(y);
      Rgb c = mix(a, b, fbm(u, v, 4, seed) * 0.8 + 0.2 * lattice(int(x), int(y), 4, seed));
      if (fx < 0.04 || fy < 0.04) return scale_rgb(c, 0.55);
      // Folding each half plate onto the other puts rivets at 0.1 and 0.6 both ways, four to a
      // plate, each with a radius of about 0.035 of the plate.
      const double rx = std::fmod(fx, 0.5) - 0.1, ry = std::fmod(fy, 0.5) - 0.1;
      if (rx * rx + ry * ry < 0.0012) return scale_rgb(c, 1.35);
      return c;
    }
    case DT_WINDOWS: {
      const double x = u * 4, y = v * 8;
      const int cx = int(x), cy = int(y);
      const double fx = x - cx, fy = y - cy;
      const bool window = fx > 0.2 && fx < 0.8 && fy > 0.25 && fy < 0.8;
      if (!window) return mix(a, scale_rgb(a, 0.8), fbm(u, v, 8, seed));
      const bool lit = lattice(cx, cy, 64, seed) > 0.45;
      return lit ? b : scale_rgb(a, 0.3);
    }
    case DT_SCALES: {
      const double x = u * 8, y = v * 8;
      const int row = int(std::floor(y));
      // Odd rows shift by half a scale so that the rows interlock. The distance below is measured
      // from the middle of the cell's edge at the start of the row.
      const double off = (row & 1) ? 0.5 : 0;
      const double fx = x + off - std::floor(x + off) - 0.5, fy = y - row;
      const double d = std::sqrt(fx * fx + fy * fy);
      Rgb c = mix(a, b, v);
      return d > 0.45 ? scale_rgb(c, 0.6) : scale_rgb(c, 0.9 + 0.3 * (0.45 - d));
    }
    case DT_STRIPES:
      return mix(a, b, 0.5 + 0.5 * std::sin(TAU * (v * 4 + frame)) + 0.2 * (fbm(u, v, 4, seed) - 0.5));
    case DT_LEAVES: {
      const double vein = std::fabs(std::sin(TAU * (u * 6 + 0.2 * v)));
      return mix(a, b, 0.3 + 0.7 * vein * fbm(u, v, 4, seed));
    }
    case DT_FOAM: {
      const double streak = fbm(u * 0.25 + 0.0 * frame, v + frame, 8, seed);
      const double t = (streak - 0.35) * 2.5;
      return mix(a, b, t);
    }
    case DT_CLOUD: {
      const double n = fbm(u + frame, v, 4, seed);
      return mix(a, b, (n - 0.45) * 3);
    }
    case DT_DOT:
      return mix(b, a, 2 * std::hypot(u - 0.5, v - 0.5));
  }
  return a;
}

}  // namespace

// Replaces the contents of rgb with rows of pixels, three bytes each, or four for DT_DOT, which
// carries its own alpha. Callers must size their pixels to match.
void dt_picture(DtPattern pattern, Rgb a, Rgb b, uint32_t seed, int size, double frame,
                std::vector<uint8_t> *rgb) {
  rgb->clear();
  for (int y = 0; y < size; y++)
    for (int x = 0; x < size; x++) {
      // Samples pixel centres, so u and v stay below 1 and the cell numbers taken from them stay
      // in range.
      const double u = (x + 0.5) / size, v = (y + 0.5) / size;
      const Rgb c = pattern_at(pattern, a, b, seed, u, v, frame);
      rgb->insert(rgb->end(), {uint8_t(clamp255(c.r)), uint8_t(clamp255(c.g)), uint8_t(clamp255(c.b))});
      // Alpha follows the colour bytes and falls from the centre to 0 at half the picture's width:
      // a distance of 0.25 gives 128.
      if (pattern == DT_DOT)
        rgb->push_back(uint8_t(clamp255(255 * std::max(0.0, 1 - 2 * std::hypot(u - 0.5, v - 0.5)))));
    }
}

// Registers the name only; the pixels reach the game through dt_write_level_bank, which stores
// them under the same name.
int dt_use(FLTW_Model *model, const TextureDef &texture) {
  return fltw_add_texture(model, texture.name);
}

// Saves one file per animation, then the bank with each animation's first frame and the plain
// textures. It stops with -1 at the first failed save, leaving earlier files in place. The names
// are appended to dir directly, so dir must end with its separator.
int dt_write_level_bank(const std::string &dir, const PatternAnim *anims, int anim_count,
                        const TextureDef *textures, int texture_count, const char *bank,
                        int (*save)(const std::string &path, const std::vector<uint8_t> &bytes)) {
  const int n = DD_EFFECT_SIZE;
  // The bank entries point into these buffers, which are sized up front and must stay unchanged
  // until GD_write_t97 has run.
  std::vector<std::vector<uint8_t>> first(static_cast<size_t>(anim_count));
  std::vector<std::vector<uint8_t>> plain(static_cast<size_t>(texture_count));
  std::vector<std::string> names;
  auto frame_texels = [&](const PatternAnim &a, int f, std::vector<uint8_t> *texels) {
    std::vector<uint8_t> rgb, rgba;
    // The seed comes from the first two characters of the name. Dividing by the frame count stops
    // short of 1, which would repeat frame 0: eight frames run from 0 to 0.875.
    dt_picture(a.pattern, a.a, a.b, uint32_t(a.name[0] * 131 + a.name[1]), n,
               double(f) / a.frames, &rgb);
    // Steps three bytes at a time, so an animation's pattern must be one without alpha, not
    // DT_DOT.
    for (size_t i = 0; i + 2 < rgb.size(); i += 3) rgba.insert(rgba.end(), {rgb[i], rgb[i + 1], rgb[i + 2], 255});
    DD_pack_4444(rgba, texels);
  };
  for (int i = 0; i < anim_count; i++) {
    const PatternAnim &a = anims[i];
    names.push_back(a.texture ? std::string(a.texture) : std::string(a.name) + "000");
    std::vector<std::vector<uint8_t>> frames(size_t(a.frames));
    for (int f = 0; f < a.frames; f++) {
      std::vector<uint8_t> texels;
      frame_texels(a, f, &texels);
      if (f == 0) first[size_t(i)] = texels;
      // The image refers to texels without owning it, so it has to be written out within this pass
      // of the loop.
      GD_3dfImage image{"argb4444", n, n, 1, 1, texels.data(), texels.size()};
      GD_write_3df(image, &frames[size_t(f)]);
    }
    std::vector<uint8_t> bytes;
    GD_write_anis(frames, &bytes);
    if (save(dir + a.name + ".t97", bytes) != 0) return -1;
  }
  std::vector<GD_T97Entry> entries;
  for (int i = 0; i < anim_count; i++) {
    // Animations may share a texture name; the bank then gets one entry, holding the first frame
    // of the earliest.
    bool seen = false;
    for (int k = 0; k < i; k++) seen = seen || names[size_t(k)] == names[size_t(i)];
    if (seen) continue;
    entries.push_back(dd_effect_entry(names[size_t(i)].c_str(), first[size_t(i)], n));
  }
  for (int i = 0; i < texture_count; i++) {
    const TextureDef &t = textures[i];
    dt_picture(t.pattern, t.a, t.b, t.seed, DT_SIZE, 0, &plain[size_t(i)]);
    GD_T97Entry e = {};
    e.name = t.name;
    e.width = e.height = DT_SIZE;
    // Must agree with the bytes per pixel that dt_picture wrote just above.
    e.bpp = t.pattern == DT_DOT ? 4 : 3;
    e.pixels = plain[size_t(i)].data();
    e.pixel_bytes = plain[size_t(i)].size();
    entries.push_back(e);
  }
  std::vector<uint8_t> bytes;
  if (GD_write_t97(entries.data(), int(entries.size()), &bytes) != 0) {
    std::fprintf(stderr, "krv_make_demo_data: %s: a texture name is too long\n", bank);
    return -1;
  }
  return save(dir + bank, bytes);
}

}  // namespace ddkit
