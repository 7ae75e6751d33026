// Surfaces of the generated worlds (see dd_surface.h).

#include "dd_surface.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "dd_public.h"
#include "gd_3df.h"

namespace ddsurf {

namespace {

// Paints one square picture per surface by arithmetic alone and builds model geometry that can
// wear them. Each picture element comes from pixel(), which layers hashed and smoothed noise;
// ds_picture collects them, ds_bank_entries stores them for the texture bank, and anim_frame
// samples some of them for moving textures. The shape builders hand their corners in game space to
// ds_face, the one place that turns them into file space and works out normals and texture
// coordinates. Bank and model meet through the names in kNames alone, and nothing is remembered
// between calls, so equal input gives equal output.
constexpr double PI = 3.14159265358979;

// Indexed by Surface, so the order must follow the enum: a swapped pair would store one picture
// under another's name.
const char *const kNames[DS_COUNT] = {"SFBRICK.rgb", "SFPANEL.rgb",  "SFROCK.rgb",  "SFSAND.rgb",
                                      "SFGRASS.rgb", "SFWATER.rgb",  "SFWIN.rgb",   "SFROAD.rgb",
                                      "SFSKY.rgb",   "SFSTARS.rgb",  "SFHAZARD.rgb", "SFGRATE.rgb",
                                      "SFLAMP.rgb",  "SFCONC.rgb",   "SFFAN.rgb",
                                      "SFARROW.rgb"};

// A repeatable hash of a cell and a seed, 0..1.
double hash(int x, int y, int seed) {
  // Unsigned arithmetic wraps by definition, so negative cells and large products are fine here;
  // signed integers would overflow. The final mask keeps 24 bits, and dividing by the largest
  // 24-bit value makes both 0 and 1 possible results.
  uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u + uint32_t(seed) * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  h ^= h >> 16;
  return double(h & 0xFFFFFF) / double(0xFFFFFF);
}

// Smooth noise that tiles over the picture: cells of `cell` pixels.
double noise(double x, double y, int cell, int seed) {
  // The lattice has n cells a side and repeats after n * cell pixels, so cell must divide DS_SIZE
  // for the noise to meet itself at the picture's edge. A cell larger than DS_SIZE would make n
  // zero and the remainders below undefined.
  const int n = DS_SIZE / cell;
  const double fx = x / cell, fy = y / cell;
  const int x0 = int(std::floor(fx)), y0 = int(std::floor(fy));
  const double tx = fx - x0, ty = fy - y0;
  // The doubled remainder brings negative lattice indices back into 0..n-1, since % keeps the sign
  // in C++: with n = 4, -1 becomes (-1 + 4) % 4 = 3.
  auto at = [&](int i, int j) { return hash(((i % n) + n) % n, ((j % n) + n) % n, seed); };
  // The blend weights are eased so that the slope is zero at each lattice point, which hides the
  // cell borders: a quarter of the way in, the weight is 0.0625 * 2.5 = 0.156 instead of 0.25.
  const double sx = tx * tx * (3 - 2 * tx), sy = ty * ty * (3 - 2 * ty);
  const double a = at(x0, y0) + (at(x0 + 1, y0) - at(x0, y0)) * sx;
  const double b = at(x0, y0 + 1) + (at(x0 + 1, y0 + 1) - at(x0, y0 + 1)) * sx;
  return a + (b - a) * sy;
}

// Two octaves of noise, 0..1.
double fractal(double x, double y, int seed) {
  // The weights sum to 1, which keeps the range. The fine octave takes the next seed so that its
  // lattice values do not echo those of the coarse one.
  return 0.6 * noise(x, y, 16, seed) + 0.4 * noise(x, y, 4, seed + 1);
}

// Channels run 0..255 but stay unclamped doubles while shades are multiplied; ds_picture clamps
// them at the end.
struct Colour {
  double r, g, b;
};
Colour mix(Colour a, Colour b, double t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}
Colour scale(Colour a, double k) { return {a.r * k, a.g * k, a.b * k}; }

// The colour of one picture element, with y counted from the top row. The base noise f is seeded
// by the surface's number, so two surfaces do not share the same blotches; the other seeds are
// fixed per use to keep the layers independent.
Colour pixel(Surface s, int x, int y) {
  const int N = DS_SIZE;
  const double f = fractal(x, y, int(s) * 17 + 3);
  switch (s) {
    case DS_BRICK: {
      // Odd courses shift by half a brick: in rows 8..15 the upright joints fall at x = 8, 24, 40
      // instead of 0, 16, 32. The tone below is hashed from the shifted brick and its course, so
      // it stays even across a brick.
      const int row = y / 8, shift = (row % 2) * 8;
      const bool mortar = y % 8 == 0 || (x + shift) % 16 == 0;
      if (mortar) return scale({190, 185, 170}, 0.8 + 0.2 * f);
      const double tone = hash((x + shift) / 16, row, 5);
      return scale(mix({150, 60, 40}, {120, 75, 55}, tone), 0.75 + 0.4 * f);
    }
    case DS_PANEL: {
      // Four panels, each its own shade, with dark seams, rivets along
      // their edges and a grimy streak down each.
      const bool seam = x % 32 < 2 || y % 32 < 2;
      const bool rivet = (x % 32 == 5 || x % 32 == 28) && (y % 8 == 4);
      if (seam) return {30, 32, 38};
      if (rivet) return {235, 238, 240};
      const double shade = 0.7 + 0.45 * hash(x / 32, y / 32, 19);
      // Reading the noise at a quarter of y stretches it four times downward: a cell 8 pixels wide
      // becomes 32 rows tall, which makes blotches into streaks.
      const double streak = 0.75 + 0.25 * noise(x, y * 0.25, 8, 41);
      return scale(mix({110, 118, 132}, {165, 170, 178}, f), shade * streak);
    }
    case DS_ROCK: {
      // The noise pushes the 16-row strata up or down by as much as 6 rows, so the bands undulate
      // instead of lying straight.
      const double band = 0.5 + 0.5 * std::sin((y + 6 * noise(x, y, 16, 9)) * 2 * PI / 16);
      // Keeping only values close to 0.5 traces a contour line of the noise, which gives thin,
      // winding cracks rather than spots.
      const bool crack = std::fabs(noise(x, y, 8, 23) - 0.5) < 0.03;
      const Colour c = mix({150, 90, 55}, {205, 150, 100}, band);
      return crack ? scale(c, 0.45) : scale(c, 0.7 + 0.45 * f);
    }
    case DS_SAND: {
      // Dividing by 3 gives a whole 3 x 3 block one hash, so a pebble is a block; about 7 in 100
      // blocks pass the threshold.
      const bool pebble = hash(x / 3, y / 3, 77) > 0.93;
      const Colour c = scale(mix({170, 130, 85}, {215, 180, 125}, f), 0.8 + 0.3 * hash(x, y, 3));
      return pebble ? scale(c, 0.6) : c;
    }
    case DS_GRASS: {
      const double blade = hash(x, y / 3, 12);
      return scale(mix({55, 95, 35}, {110, 160, 60}, f), 0.7 + 0.45 * blade);
    }
    case DS_WATER: {
      // The two swells and the offset span 0..1. The crest test below needs the two sines to add
      // up to more than 1.72, so highlights appear just where both swells peak together.
      const double w = 0.5 + 0.25 * std::sin((x + 4 * noise(x, y, 16, 31)) * 2 * PI / 16) +
                       0.25 * std::sin((y + x * 0.5) * 2 * PI / 32);
      const Colour c = mix({20, 60, 110}, {70, 130, 185}, w);
      return w > 0.93 ? Colour{210, 230, 245} : c;
    }
    case DS_WINDOWS: {
      // Windows 6 x 8 pixels in cells of 8 x 12: frame and wall between.
      const int cx = x % 8, cy = y % 16;
      // The glass is columns 1..5 and rows 3..11 of a cell 8 wide and 16 tall. Its state is hashed
      // per cell, not per pixel, so a window is dark, bluish or warm as a whole, at roughly 25, 15
      // and 60 in 100.
      if (cx >= 1 && cx <= 5 && cy >= 3 && cy <= 11) {
        const double lit = hash(x / 8, y / 16, 55);
        if (lit < 0.25) return {25, 30, 45};
        if (lit < 0.4) return {150, 190, 255};
        return scale({255, 215, 120}, 0.8 + 0.2 * f);
      }
      return scale({70, 70, 85}, 0.7 + 0.5 * f);
    }
    case DS_ROAD: {
      const bool lane = x >= 30 && x <= 33 && (y % 32) < 18;
      const bool kerb = x < 3 || x >= N - 3;
      if (lane) return {230, 210, 90};
      if (kerb) return {170, 170, 165};
      return scale({75, 75, 80}, 0.7 + 0.5 * hash(x, y, 8) * f + 0.2 * f);
    }
    case DS_SKY: {
      const double c = noise(x, y, 16, 61) * 0.65 + noise(x, y, 8, 62) * 0.35;
      // Noise up to 0.45 is clear sky and from about 0.78 full cloud, with a ramp between: 0.6
      // gives (0.6 - 0.45) * 3 = 0.45. Without the clamp, mix would run past its two colours.
      const double cloud = std::clamp((c - 0.45) * 3.0, 0.0, 1.0);
      return mix({90, 140, 215}, {245, 245, 250}, cloud);
    }
    case DS_STARS: {
      const double h = hash(x, y, 90);
      if (h > 0.97) return {255, 255, 235};
      if (h > 0.93) return {160, 160, 190};
      return mix({10, 12, 32}, {60, 55, 100}, noise(x, y, 16, 91));
    }
    case DS_HAZARD: {
      const bool yellow = ((x + y) / 8) % 2 == 0;
      return scale(yellow ? Colour{235, 190, 30} : Colour{30, 30, 30}, 0.8 + 0.25 * f);
    }
    case DS_GRATE: {
      const bool bar = x % 8 < 2 || y % 16 < 2;
      return bar ? scale({150, 150, 140}, 0.8 + 0.3 * f) : scale({30, 30, 35}, 0.7 + 0.6 * f);
    }
    case DS_LAMP: {
      // Tubes in cells, brightest along their middle.
      const bool frame = y % 32 < 6 || x % 16 < 3;
      // Full at row 19 of each 32-row cell and falling by a sixteenth a row; over the rows outside
      // the frame, 6..31, it stays at 0.19 or more, so mix is never given a negative share.
      const double glow = 1.0 - std::fabs((y % 32) - 19) / 16.0;
      return frame ? Colour{60, 60, 66} : mix({200, 190, 150}, {255, 252, 235}, glow);
    }
    case DS_CONCRETE: {
      const bool joint = x % 32 == 0 || y % 32 == 0;
      const double spot = hash(x, y, 44) > 0.9 ? 0.85 : 1.0;
      return joint ? Colour{80, 80, 80} : scale(mix({140, 138, 130}, {185, 182, 175}, f), spot);
    }
    case DS_FAN: {
      // The half pixel puts the centre between the middle pixels, so the picture is symmetric.
      const double dx = x - N / 2 + 0.5, dy = y - N / 2 + 0.5, r = std::hypot(dx, dy);
      const double a = std::atan2(dy, dx);
      if (r > N / 2 - 2) return {40, 40, 45};
      if (r < 6) return {200, 200, 205};
      // atan2 can be negative and fmod keeps the sign, so a full turn is added first. A blade
      // fills 36 of every 90 degrees, making four, and the term in r bends them as they go
      // outward.
      const bool blade = std::fmod(a + 2 * PI + r * 0.03, PI / 2) < PI / 5;
      return blade ? Colour{190, 195, 200} : Colour{25, 25, 30};
    }
    case DS_ARROW: {
      // A chevron whose point is at the bottom: a band that falls from
      // both sides toward the middle, brightest along its middle.
      const double across = std::fabs(x - N / 2 + 0.5);
      // Moving away from the middle raises band, so the same band value sits higher up the picture
      // there: its centre, 24, lies near row 23.6 beside the middle and near row 7.6 at 20.5
      // pixels out. The remainder wraps the chevron from the bottom edge to the top.
      const double band = std::fmod(y + across * 0.8 + N, double(N));
      if (band > 14 && band < 34) {
        const double glow = 1.0 - std::fabs(band - 24) / 10.0;
        return mix({40, 160, 120}, {190, 255, 225}, glow);
      }
      return scale({28, 34, 40}, 0.8 + 0.4 * f);
    }
    case DS_COUNT:
      break;
  }
  // Magenta, reached only with a value that is not one of the surfaces, shows up at once in a
  // picture.
  return {255, 0, 255};
}

}  // namespace

// Null for a value outside the enum, so a caller can probe a number before using it.
const char *ds_entry_name(Surface s) { return s >= 0 && s < DS_COUNT ? kNames[s] : nullptr; }

// Replaces the contents of rgb with DS_SIZE rows, top row first, three bytes a pixel.
void ds_picture(Surface s, std::vector<uint8_t> *rgb) {
  rgb->clear();
  for (int y = 0; y < DS_SIZE; y++)
    for (int x = 0; x < DS_SIZE; x++) {
      const Colour c = pixel(s, x, y);
      // The clamp matters because converting a double outside a byte's range to uint8_t is
      // undefined.
      rgb->push_back(uint8_t(std::clamp(c.r, 0.0, 255.0)));
      rgb->push_back(uint8_t(std::clamp(c.g, 0.0, 255.0)));
      rgb->push_back(uint8_t(std::clamp(c.b, 0.0, 255.0)));
    }
}

// Appends one entry per surface. The entries only point at pixels owned by storage, so storage
// must outlive them and its pictures must not be altered meanwhile.
void ds_bank_entries(std::vector<GD_T97Entry> *entries,
                     std::vector<std::vector<uint8_t>> *storage) {
  storage->reserve(storage->size() + DS_COUNT);
  for (int s = 0; s < DS_COUNT; s++) {
    std::vector<uint8_t> top_first, rows;
    ds_picture(Surface(s), &top_first);
    const size_t row = size_t(DS_SIZE) * 3;
    // The bank's rows run bottom first, the reverse of ds_picture, so they are copied from the
    // last one up.
    for (int y = DS_SIZE - 1; y >= 0; y--)
      rows.insert(rows.end(), top_first.begin() + long(size_t(y) * row),
                  top_first.begin() + long(size_t(y + 1) * row));
    storage->push_back(std::move(rows));
  }
  for (int s = 0; s < DS_COUNT; s++) {
    GD_T97Entry e{};
    e.name = kNames[s];
    e.width = e.height = DS_SIZE;
    e.bpp = 3;
    // Counted from the end because storage may already hold other pictures: with 4 there before,
    // surface 0 is found at index 4.
    const std::vector<uint8_t> &px = (*storage)[storage->size() - DS_COUNT + size_t(s)];
    e.pixels = px.data();
    e.pixel_bytes = px.size();
    entries->push_back(e);
  }
}

// Here s indexes kNames directly, so it must be a real surface, below DS_COUNT.
int ds_texture(FLTW_Model *m, Surface s) { return fltw_add_texture(m, kNames[s]); }

// Adds one flat face of at least three corners, counter-clockwise from the side it faces. A
// negative texture leaves the face plain and repeat unused; otherwise repeat, the game units one
// picture covers, must not be zero.
void ds_face(FLTW_Node *node, const double (*game)[3], int corners, Rgb c, int texture,
             double repeat, bool two_sided) {
  FLTW_Face &f = fltw_add_face(node, nullptr);
  fltw_face_color(&f, c.r, c.g, c.b);
  f.light_mode = FLTW_LIGHT_LIT;
  f.texture = texture;
  f.draw_type = two_sided ? FLTW_DRAW_SOLID_TWO_SIDED : FLTW_DRAW_SOLID;
  double u[3], v[3];
  for (int a = 0; a < 3; a++) {
    u[a] = game[1][a] - game[0][a];
    // The last corner is the other neighbour of corner 0, which works for triangles and quads
    // alike. If corner 0 lies in line with both neighbours the normal has no length, and the
    // vertices get a zero normal instead of a division by zero.
    v[a] = game[corners - 1][a] - game[0][a];
  }
  // The normal of a counter-clockwise face: (p1 - p0) x (plast - p0); the
  // file's frame (x, -z, y) is a turn of the game's, so it carries over.
  double n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
  const double l = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
  // The texture plane: the two axes across the normal's largest part.
  const double ax = std::fabs(n[0]), ay = std::fabs(n[1]), az = std::fabs(n[2]);
  // Floors take x and z, walls facing mostly along x take z and y, and the others x and y; on a
  // tie the floor choice wins. Dropping the largest axis of the normal keeps the picture from
  // being squeezed into lines.
  const int ua = ay >= ax && ay >= az ? 0 : ax >= az ? 2 : 0;
  const int va = ay >= ax && ay >= az ? 2 : 1;
  for (int i = 0; i < corners; i++) {
    // File space: x, -z, y (z up).
    FLTW_Vertex &vx = fltw_face_vertex(&f, game[i][0], -game[i][2], game[i][1]);
    vx.has_normal = true;
    // The normal takes the same turn as the corners: game up (0, 1, 0) becomes file up (0, 0, 1).
    const double fn[3] = {n[0], -n[2], n[1]};
    for (int a = 0; a < 3; a++) vx.normal[a] = float(l > 0 ? fn[a] / l : 0);
    if (texture >= 0) {
      vx.has_uv = true;
      // Coordinates come from the position in the world, not from the corner's number, so
      // neighbouring faces in one plane continue the picture. At x = 2500 with repeat 1000, u is
      // 2.5.
      vx.uv[0] = float(game[i][ua] / repeat);
      vx.uv[1] = float(game[i][va] / repeat);
    }
  }
}

void ds_box(FLTW_Node *node, double cx, double cy, double cz, double hx, double hy, double hz,
            Rgb c, int texture, double repeat) {
  double faces[6][4][3];
  ddkit::dd_box_faces(cx, cy, cz, hx, hy, hz, faces);
  for (const auto &f : faces) ds_face(node, f, 4, c, texture, repeat);
}

void ds_cylinder(FLTW_Node *node, double cx, double y0, double y1, double cz, double r, int sides,
                 Rgb c, int texture, double repeat) {
  for (int i = 0; i < sides; i++) {
    const double a0 = 2 * PI * i / sides, a1 = 2 * PI * (i + 1) / sides;
    // Subtracting the sine makes growing angles run counter-clockwise seen from above, which, with
    // y1 above y0, turns the sides outward.
    const double xa = cx + r * std::cos(a0), za = cz - r * std::sin(a0);
    const double xb = cx + r * std::cos(a1), zb = cz - r * std::sin(a1);
    const double side[4][3] = {{xa, y0, za}, {xb, y0, zb}, {xb, y1, zb}, {xa, y1, za}};
    ds_face(node, side, 4, c, texture, repeat);
    const double top[3][3] = {{cx, y1, cz}, {xa, y1, za}, {xb, y1, zb}};
    ds_face(node, top, 3, c, -1, repeat);
    // The rim corners are swapped against the top's, so this cap faces down.
    const double bottom[3][3] = {{cx, y0, cz}, {xb, y0, zb}, {xa, y0, za}};
    ds_face(node, bottom, 3, c, -1, repeat);
  }
}

void ds_pipe(FLTW_Node *node, int axis, double a, double b, double y, double other, double r,
             int sides, Rgb c, int texture, double repeat) {
  // Angle 0 is the top of the pipe. Axis 0 runs it along x with other as its z; any other value
  // runs it along z with other as its x. The ends stay open.
  auto at = [&](double along, double ang, double *p) {
    const double dy = r * std::cos(ang), dq = r * std::sin(ang);
    if (axis == 0) p[0] = along, p[1] = y + dy, p[2] = other + dq;
    else p[2] = along, p[1] = y + dy, p[0] = other + dq;
  };
  for (int i = 0; i < sides; i++) {
    const double a0 = 2 * PI * i / sides, a1 = 2 * PI * (i + 1) / sides;
    double q[4][3];
    at(a, a0, q[0]), at(b, a0, q[1]), at(b, a1, q[2]), at(a, a1, q[3]);
    // Outward whichever way round the corners run: the two-sided draw
    // keeps it seen.
    ds_face(node, q, 4, c, texture, repeat, true);
  }
}

// A cone of triangles meeting at y1, with no base, so the underside is open.
void ds_spire(FLTW_Node *node, double cx, double y0, double y1, double cz, double r, int sides,
              Rgb c) {
  for (int i = 0; i < sides; i++) {
    const double a0 = 2 * PI * i / sides, a1 = 2 * PI * (i + 1) / sides;
    const double t[3][3] = {{cx + r * std::cos(a0), y0, cz - r * std::sin(a0)},
                            {cx + r * std::cos(a1), y0, cz - r * std::sin(a1)},
                            {cx, y1, cz}};
    ds_face(node, t, 3, c, -1, 1000);
  }
}

void ds_fan(FLTW_Node *node, int axis, double cx, double cy, double cz, double r, int blades,
            Rgb c) {
  // The disc stands upright, across x when axis is 2 and across z otherwise; t is height in both
  // cases.
  auto put = [&](double s, double t, double *p) {
    p[1] = cy + t;
    if (axis == 2) p[0] = cx + s, p[2] = cz;
    else p[2] = cz + s, p[0] = cx;
  };
  for (int i = 0; i < blades; i++) {
    // w is half a blade's angle at its root: with 4 blades it is 45 * 0.6 = 27 degrees, so roots
    // cover 54 of every 90 degrees and leave gaps. The leading tip corner uses a smaller angle,
    // which skews the blade.
    const double a = 2 * PI * i / blades, w = PI / blades * 0.6;
    double q[4][3];
    put(r * 0.15 * std::cos(a - w), r * 0.15 * std::sin(a - w), q[0]);
    put(r * std::cos(a - w * 0.6), r * std::sin(a - w * 0.6), q[1]);
    put(r * std::cos(a + w), r * std::sin(a + w), q[2]);
    put(r * 0.15 * std::cos(a + w), r * 0.15 * std::sin(a + w), q[3]);
    ds_face(node, q, 4, c, -1, 1000, true);
  }
  // The hub.
  double h[4][3];
  // Half the hub's side; at 0.18 r it covers the blade roots, which start at 0.15 r.
  const double k = r * 0.18;
  put(-k, -k, h[0]), put(k, -k, h[1]), put(k, k, h[2]), put(-k, k, h[3]);
  ds_face(node, h, 4, Rgb{c.g / 2, c.g / 2, c.b / 2}, -1, 1000, true);
}

}  // namespace ddsurf

namespace ddsurf {

namespace {

// Frame f of an animation: its surface drifting, else the kit's bands.
void anim_frame(const ddkit::Animation &a, int f, std::vector<uint8_t> *texels) {
  static const struct {
    const char *name;
    Surface surface;
  } kDrawn[] = {{"RVR", DS_WATER}, {"SEA", DS_WATER}, {"CRK", DS_ROCK}, {"NON", DS_ROAD}};
  for (const auto &d : kDrawn) {
    // The whole name must match, and it must not be null, as a std::string is built from it.
    if (std::string(a.name) != d.name) continue;
    std::vector<uint8_t> rgb, rgba;
    ds_picture(d.surface, &rgb);
    const int n = DD_EFFECT_SIZE;
    for (int y = 0; y < n; y++)
      for (int x = 0; x < n; x++) {
        // Every other picture pixel, moving two a frame.
        const int px = (2 * x + 2 * f) % DS_SIZE, py = (2 * y + f) % DS_SIZE;
        // The remainders above keep the sample inside the picture while it drifts, wrapping from
        // one edge to the other; the fourth byte added below makes each texel opaque.
        const uint8_t *p = &rgb[size_t(py * DS_SIZE + px) * 3];
        rgba.insert(rgba.end(), {p[0], p[1], p[2], 255});
      }
    DD_pack_4444(rgba, texels);
    return;
  }
  if (std::string(a.name) == "FAL") {
    // Falling water: the water picture drawn pale and streaming down its
    // picture's rows, eight rows a frame, so eight frames make the loop.
    std::vector<uint8_t> rgb, rgba;
    ds_picture(DS_WATER, &rgb);
    const int n = DD_EFFECT_SIZE;
    for (int y = 0; y < n; y++)
      for (int x = 0; x < n; x++) {
        const int px = (2 * x) % DS_SIZE, py = (2 * y + 8 * f) % DS_SIZE;
        const uint8_t *p = &rgb[size_t(py * DS_SIZE + px) * 3];
        // One part water to two parts near-white: a red of 20 becomes (20 + 470) / 3 = 163. Even a
        // blue of 255 gives exactly 255, so the sum fits a byte.
        rgba.insert(rgba.end(), {uint8_t((p[0] + 2 * 235) / 3), uint8_t((p[1] + 2 * 245) / 3),
                                 uint8_t((p[2] + 2 * 255) / 3), 255});
      }
    DD_pack_4444(rgba, texels);
    return;
  }
  ddkit::dd_anim_frame(a, f, texels);
}

}  // namespace

// Hands the kit two callbacks, anim_frame to draw the frames and ds_bank_entries to add the
// surface pictures, and passes its result back unchanged.
int ds_write_bank(const std::string &dir, const ddkit::Animation *animations, int count,
                  const char *bank,
                  int (*save)(const std::string &path, const std::vector<uint8_t> &bytes)) {
  return ddkit::dd_write_anim_bank(dir, animations, count, bank, save, anim_frame,
                                   ds_bank_entries);
}

}  // namespace ddsurf

namespace ddsurf {

// The outline has two steps: a wall from radius r0 at y0 to r1 at y1, then a cone to the tip at
// y2. The heights are relative to cy, unlike those of ds_cylinder and ds_spire: with cy = 100 and
// y2 = 400 the tip is at 500.
void ds_dome(FLTW_Node *node, double cx, double cy, double cz, double r0, double y0, double r1,
             double y1, double y2, int sides, Rgb c, int texture, double repeat) {
  const double pi = 3.14159265358979;
  for (int i = 0; i < sides; i++) {
    const double a0 = 2 * pi * i / sides, a1 = 2 * pi * (i + 1) / sides;
    auto ring = [&](double r, double y, double a, double *p) {
      p[0] = cx + r * std::cos(a), p[1] = cy + y, p[2] = cz - r * std::sin(a);
    };
    double q[4][3];
    ring(r0, y0, a0, q[0]), ring(r0, y0, a1, q[1]), ring(r1, y1, a1, q[2]), ring(r1, y1, a0, q[3]);
    // Two-sided, so the shell also shows from inside or through its open bottom.
    ds_face(node, q, 4, c, texture, repeat, true);
    double t[3][3];
    ring(r1, y1, a0, t[0]), ring(r1, y1, a1, t[1]);
    t[2][0] = cx, t[2][1] = cy + y2, t[2][2] = cz;
    ds_face(node, t, 3, c, texture, repeat, true);
  }
}

}  // namespace ddsurf
