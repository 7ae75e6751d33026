// The explosion, fire and bubble pictures of the demo tree, drawn from
// simple formulas: a fireball that swells and cools, a flickering flame,
// and a ring with a highlight.

#include <cmath>
#include <cstdio>
#include <cstring>

#include "dd_public.h"
#include "fltw_public.h"
#include "gd_3df.h"
#include "gd_sgi.h"

namespace {

uint8_t dd_byte(float v) {
  if (!(v > 0.0f)) return 0;
  return v >= 1.0f ? 255 : uint8_t(v * 255.0f + 0.5f);
}

}  // namespace

// Frame i of 18: the ball grows from a third to the whole square while its
// core goes from white through yellow to dull red and its edge fades.
void DD_explosion_frame(int index, std::vector<uint8_t> *p) {
  p->clear();
  const float t = float(index) / float(DD_EXPLOSION_FRAMES - 1);
  const float c = (DD_EFFECT_SIZE - 1) * 0.5f;
  const float radius = c * (0.35f + 0.65f * t);
  for (int y = 0; y < DD_EFFECT_SIZE; y++)
    for (int x = 0; x < DD_EFFECT_SIZE; x++) {
      const float dx = float(x) - c, dy = float(y) - c;
      const float d = std::sqrt(dx * dx + dy * dy) / radius;
      // A ragged edge: the radius wobbles with the angle.
      const float edge = 1.0f + 0.12f * std::sin(7.0f * std::atan2(dy, dx) + 3.0f * t);
      const float heat = (1.0f - t) * (1.0f - 0.6f * d);
      const float alpha = d >= edge ? 0.0f : (1.0f - d / edge) * (1.0f - 0.7f * t) * 1.6f;
      p->insert(p->end(), {dd_byte(0.6f + heat), dd_byte(0.15f + 1.1f * heat),
                           dd_byte(1.4f * heat - 0.5f), dd_byte(alpha)});
    }
}

// Frame i of 16: a flame standing on the bottom row, narrowing upward, its
// tip swaying with the frame.
void DD_fire_frame(int index, std::vector<uint8_t> *p) {
  p->clear();
  const float phase = 6.2831853f * float(index) / float(DD_FIRE_FRAMES);
  const float n = float(DD_EFFECT_SIZE - 1);
  for (int y = 0; y < DD_EFFECT_SIZE; y++)
    for (int x = 0; x < DD_EFFECT_SIZE; x++) {
      // Rows are written top first: v is the height above the bottom.
      const float v = (n - float(y)) / n;
      const float centre = 0.5f + 0.12f * v * std::sin(phase + 4.0f * v);
      const float half = 0.42f * (1.0f - v) + 0.04f;
      const float d = std::fabs(float(x) / n - centre) / half;
      const float alpha = d >= 1.0f ? 0.0f : (1.0f - d) * (1.0f - 0.8f * v) * 1.5f;
      p->insert(p->end(), {255, dd_byte(0.9f - 0.7f * v - 0.3f * d), dd_byte(0.3f - v),
                           dd_byte(alpha)});
    }
}

// A pale ring, clear inside, with a highlight at the upper left.
void DD_bubble_texture(std::vector<uint8_t> *p) {
  p->clear();
  const float c = (DD_EFFECT_SIZE - 1) * 0.5f;
  for (int y = 0; y < DD_EFFECT_SIZE; y++)
    for (int x = 0; x < DD_EFFECT_SIZE; x++) {
      const float dx = float(x) - c, dy = float(y) - c;
      const float d = std::sqrt(dx * dx + dy * dy) / c;
      float alpha = d > 1.0f ? 0.0f : 0.15f + 0.85f * std::pow(d, 6.0f);
      const float hx = float(x) - c * 0.55f, hy = float(y) - c * 0.55f;
      if (hx * hx + hy * hy < c * c * 0.04f) alpha = 0.9f;
      p->insert(p->end(), {220, 235, 255, dd_byte(alpha)});
    }
}

int DD_write_effects(const std::string &junk,
                     int (*save)(const std::string &path, const std::vector<uint8_t> &bytes)) {
  std::vector<uint8_t> pixels, bytes;
  char name[32];
  for (int i = 0; i < DD_EXPLOSION_FRAMES; i++) {
    DD_explosion_frame(i, &pixels);
    GD_write_sgi(pixels.data(), DD_EFFECT_SIZE, DD_EFFECT_SIZE, 4, &bytes);
    std::snprintf(name, sizeof name, "/aex%03d.rgb", i);
    if (save(junk + name, bytes) != 0) return -1;
  }
  for (int i = 0; i < DD_FIRE_FRAMES; i++) {
    DD_fire_frame(i, &pixels);
    GD_write_sgi(pixels.data(), DD_EFFECT_SIZE, DD_EFFECT_SIZE, 4, &bytes);
    std::snprintf(name, sizeof name, "/fire%02d.rgb", i);
    if (save(junk + name, bytes) != 0) return -1;
  }
  DD_bubble_texture(&pixels);
  GD_write_sgi(pixels.data(), DD_EFFECT_SIZE, DD_EFFECT_SIZE, 4, &bytes);
  return save(junk + "/rx_bubl.rgb", bytes);
}

void DD_pack_4444(const std::vector<uint8_t> &rgba, std::vector<uint8_t> *texels) {
  texels->clear();
  for (size_t i = 0; i + 3 < rgba.size(); i += 4) {
    const unsigned v = unsigned(rgba[i + 3] >> 4) << 12 | unsigned(rgba[i] >> 4) << 8 |
                       unsigned(rgba[i + 1] >> 4) << 4 | unsigned(rgba[i + 2] >> 4);
    texels->push_back(uint8_t(v & 0xFF));
    texels->push_back(uint8_t(v >> 8));
  }
}

// Frame i of the big explosion: every third frame of the small one's
// first fifteen, so the swell plays in DD_FSM_FRAMES steps.
void DD_fsm_frame(int index, std::vector<uint8_t> *texels) {
  std::vector<uint8_t> rgba;
  DD_explosion_frame(index * (DD_EXPLOSION_FRAMES - 1) / (DD_FSM_FRAMES - 1), &rgba);
  DD_pack_4444(rgba, texels);
}

int DD_write_fsm(const std::string &junk,
                 int (*save)(const std::string &path, const std::vector<uint8_t> &bytes)) {
  // The billboard: one two-sided square standing in the x-z plane (z up),
  // textured with the animation's texture.
  FLTW_Model m;
  m.name = "fsm";
  const int texture = fltw_add_texture(&m, DD_FSM_TEXTURE);
  FLTW_Node &blast = fltw_add_node(&m.nodes, FLTW_OBJECT, "blast");
  // The fireball is round: its clear texels are dropped and its fading
  // edge is blended, or the square would stand as a wall of dark red
  // over whatever lies behind it.
  blast.comment = "#alpha_method method=af_bf";
  FLTW_Face &f = fltw_add_face(&blast, "quad");
  fltw_face_color(&f, 255, 255, 255);
  f.texture = texture;
  f.draw_type = FLTW_DRAW_SOLID_TWO_SIDED;
  static const double corners[4][3] = {{-1500, 0, -1500}, {1500, 0, -1500}, {1500, 0, 1500},
                                       {-1500, 0, 1500}};
  static const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  for (int c = 0; c < 4; c++) {
    FLTW_Vertex &v = fltw_face_vertex(&f, corners[c][0], corners[c][1], corners[c][2]);
    v.has_uv = true;
    v.uv[0] = uv[c][0];
    v.uv[1] = uv[c][1];
  }
  std::vector<uint8_t> bytes;
  std::string error;
  if (fltw_write(&m, &bytes, &error) != 0) {
    std::fprintf(stderr, "krv_make_demo_data: fsm.flt: %s\n", error.c_str());
    return -1;
  }
  if (save(junk + "/fsm.flt", bytes) != 0) return -1;
  // Its animation: the frames as whole .3df files, one 32 x 32 level of
  // 4-4-4-4 texels each, the layout of the bank's DD_FSM_TEXTURE entry.
  std::vector<std::vector<uint8_t>> frames(DD_FSM_FRAMES);
  for (int i = 0; i < DD_FSM_FRAMES; i++) {
    std::vector<uint8_t> texels;
    DD_fsm_frame(i, &texels);
    GD_3dfImage image{"argb4444", DD_EFFECT_SIZE, DD_EFFECT_SIZE, 1, 1, texels.data(), texels.size()};
    GD_write_3df(image, &frames[size_t(i)]);
  }
  bytes.clear();  // the writer appends
  GD_write_anis(frames, &bytes);
  return save(junk + "/fsm.t97", bytes);
}

// Digit d (0 to 9) in seven segments, white on clear, DD_EFFECT_SIZE
// square, as 4-4-4-4 texels.
void DD_digit_frame(int digit, std::vector<uint8_t> *texels) {
  // Segments a (top), b, c (right, top to bottom), d (bottom), e, f (left,
  // bottom to top), g (middle), per digit.
  static const char *const lit[10] = {"abcdef", "bc",     "abdeg", "abcdg",   "bcfg",
                                      "acdfg",  "acdefg", "abc",   "abcdefg", "abcdfg"};
  const int n = DD_EFFECT_SIZE;
  const int x0 = n / 4, x1 = n - n / 4 - 1, y0 = n / 8, ym = n / 2, y1 = n - n / 8 - 1, w = 2;
  auto on = [&](char seg) { return std::strchr(lit[digit % 10], seg) != nullptr; };
  std::vector<uint8_t> rgba;
  for (int y = 0; y < n; y++)
    for (int x = 0; x < n; x++) {
      const bool top = y >= y0 && y < y0 + w, mid = y >= ym - w / 2 && y < ym + w / 2,
                 bottom = y > y1 - w && y <= y1, left = x >= x0 && x < x0 + w,
                 right = x > x1 - w && x <= x1, across = x >= x0 && x <= x1,
                 upper = y >= y0 && y <= ym, lower = y >= ym && y <= y1;
      const bool ink = (on('a') && top && across) || (on('g') && mid && across) ||
                       (on('d') && bottom && across) || (on('b') && right && upper) ||
                       (on('c') && right && lower) || (on('f') && left && upper) ||
                       (on('e') && left && lower);
      const uint8_t a = ink ? 255 : 0;
      rgba.insert(rgba.end(), {255, 255, 255, a});
    }
  DD_pack_4444(rgba, texels);
}

int DD_write_digits(const std::string &junk,
                    int (*save)(const std::string &path, const std::vector<uint8_t> &bytes)) {
  std::vector<std::vector<uint8_t>> frames(DD_DIGITS);
  for (int d = 0; d < DD_DIGITS; d++) {
    std::vector<uint8_t> texels;
    DD_digit_frame(d, &texels);
    GD_3dfImage image{"argb4444", DD_EFFECT_SIZE, DD_EFFECT_SIZE, 1, 1, texels.data(), texels.size()};
    GD_write_3df(image, &frames[size_t(d)]);
  }
  if (save(junk + "/dig000.3df", frames[0]) != 0) return -1;
  std::vector<uint8_t> bytes;
  GD_write_anis(frames, &bytes);
  return save(junk + "/DIG.t97", bytes);
}
