// Writes the demo data tree: the language choice and texts and the common
// texture bank, each from generated content.

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "dd_public.h"
#include "gd_sgi.h"
#include "gd_force.h"
#include "gd_write.h"

namespace {

constexpr int DD_PATTERN_SIZE = 64;

// Creates one directory level; an existing directory is fine.
int dd_make_dir(const std::string &path) {
  if (mkdir(path.c_str(), 0755) == 0 || errno == EEXIST) return 0;
  std::fprintf(stderr, "krv_make_demo_data: cannot create %s: %s\n", path.c_str(),
               std::strerror(errno));
  return -1;
}

int dd_save(const std::string &path, const std::vector<uint8_t> &bytes) {
  if (GD_save(path.c_str(), bytes) == 0) return 0;
  std::fprintf(stderr, "krv_make_demo_data: cannot write %s\n", path.c_str());
  return -1;
}

// An 8 x 8 checker of two greys, RGBA.
void dd_checker(std::vector<uint8_t> *p) {
  for (int y = 0; y < DD_PATTERN_SIZE; y++)
    for (int x = 0; x < DD_PATTERN_SIZE; x++) {
      uint8_t v = ((x / 8 + y / 8) & 1) ? 200 : 90;
      p->insert(p->end(), {v, v, v, 255});
    }
}

// A value in 0 .. 1 that looks random, fixed by a cell and a seed.
float dd_blot(int x, int y, uint32_t seed) {
  uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u + seed * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return float((h ^ (h >> 16)) & 1023) / 1023.0f;
}
uint8_t dd_clamp(float v) { return uint8_t(std::clamp(v, 0.0f, 255.0f)); }

// A red-to-blue ramp across, green up, RGB.
void dd_ramp(std::vector<uint8_t> *p) {
  for (int y = 0; y < DD_PATTERN_SIZE; y++)
    for (int x = 0; x < DD_PATTERN_SIZE; x++)
      p->insert(p->end(), {uint8_t(255 - x * 4), uint8_t(y * 4), uint8_t(x * 4)});
}

}  // namespace

// The weapons' trail: white, opaque along the middle and fading to the
// sides; the smoke: a grey puff, opaque at the centre and clear at the rim.
void DD_trail_texture(std::vector<uint8_t> *p) {
  p->clear();
  for (int y = 0; y < DD_EFFECT_SIZE; y++)
    for (int x = 0; x < DD_EFFECT_SIZE; x++) {
      int d = x < DD_EFFECT_SIZE / 2 ? DD_EFFECT_SIZE / 2 - 1 - x : x - DD_EFFECT_SIZE / 2;
      p->insert(p->end(), {255, 255, 255, uint8_t(255 - d * 255 / (DD_EFFECT_SIZE / 2))});
    }
}

void DD_smoke_texture(std::vector<uint8_t> *p) {
  p->clear();
  // A puff is a soft cloud: its cover falls smoothly from the middle to
  // a clear rim and is broken up by lumps, and even the middle lets some
  // of the view through, so a puff near the eye dims the view rather than
  // blacking it out. Grey, lighter on the lumps; the smoke's own colour
  // keys tint it.
  const float c = (DD_EFFECT_SIZE - 1) * 0.5f;
  for (int y = 0; y < DD_EFFECT_SIZE; y++)
    for (int x = 0; x < DD_EFFECT_SIZE; x++) {
      const float dx = (float(x) - c) / c, dy = (float(y) - c) / c;
      const float r2 = dx * dx + dy * dy;
      const float fall = r2 >= 1.0f ? 0.0f : (1.0f - r2) * (1.0f - r2);
      // Lumps: the average of the cell's and its neighbours' values on a
      // coarse grid, so the cloud is blotchy rather than speckled.
      float l = 0.0f;
      for (int j = -1; j <= 1; j++)
        for (int i = -1; i <= 1; i++) l += dd_blot(x / 4 + i, y / 4 + j, 0);
      l /= 9.0f;
      const float a = fall * (0.45f + 0.55f * l) * 0.8f;
      const uint8_t grey = uint8_t(170 + 70 * l);
      p->insert(p->end(), {grey, grey, grey, uint8_t(a * 255.0f + 0.5f)});
    }
}

// A gun's tracer: a streak along the picture's height, a white-hot core
// that cools to orange at its sides, fading out along its edges and
// toward both ends.
void DD_tracer_texture(std::vector<uint8_t> *p) {
  p->clear();
  const float n = float(DD_EFFECT_SIZE - 1);
  for (int y = 0; y < DD_EFFECT_SIZE; y++)
    for (int x = 0; x < DD_EFFECT_SIZE; x++) {
      const float across = std::fabs(float(x) / n - 0.5f) * 2.0f;  // 0 middle, 1 side
      const float along = float(y) / n;                            // 0 .. 1
      const float core = std::exp(-across * across * 9.0f);
      const float ends = std::sqrt(std::max(0.0f, std::sin(3.14159265f * along)));
      const float a = core * ends;
      p->insert(p->end(), {255, uint8_t(150 + 105 * core), uint8_t(30 + 200 * core * core),
                           uint8_t(a * 255.0f + 0.5f)});
    }
}

void DD_beam_texture(std::vector<uint8_t> *p) {
  p->clear();
  const float n = float(DD_EFFECT_SIZE - 1);
  for (int y = 0; y < DD_EFFECT_SIZE; y++)
    for (int x = 0; x < DD_EFFECT_SIZE; x++) {
      const float across = std::fabs(float(x) / n - 0.5f) * 2.0f;  // 0 middle, 1 side
      const float core = std::exp(-across * across * 30.0f);
      const float glow = std::exp(-across * across * 5.0f);
      const float a = glow * (1.0f - across);
      p->insert(p->end(), {255, uint8_t(40 + 215 * core), uint8_t(30 + 200 * core),
                           uint8_t(a * 255.0f + 0.5f)});
    }
}

// Burning wreckage. The scorch: charred metal, dark and blotchy, with a
// few glowing embers. The flame: white-yellow at its foot (v = 0) through
// orange to a dark red tip, in flickering tongues across u. Both RGB.
void DD_scorch_picture(std::vector<uint8_t> *p) {
  p->clear();
  const int n = DD_EFFECT_SIZE;
  for (int y = 0; y < n; y++)
    for (int x = 0; x < n; x++) {
      float b = 0.0f;
      for (int j = -1; j <= 1; j++)
        for (int i = -1; i <= 1; i++) b += dd_blot((x + n) / 4 + i, (y + n) / 4 + j, 1);
      b /= 9.0f;
      const float grain = dd_blot(x, y, 2);
      const float v = 25.0f + 55.0f * b + 20.0f * grain;
      if (grain > 0.96f) {  // an ember
        p->insert(p->end(), {255, dd_clamp(110 + 100 * b), 20});
        continue;
      }
      p->insert(p->end(), {dd_clamp(v * 1.1f), dd_clamp(v * 0.95f), dd_clamp(v * 0.8f)});
    }
}

void DD_flame_picture(std::vector<uint8_t> *p) {
  p->clear();
  const int n = DD_EFFECT_SIZE;
  for (int y = 0; y < n; y++)
    for (int x = 0; x < n; x++) {
      // Rows are written top first: v is the height above the foot.
      const float v = float(n - 1 - y) / float(n - 1);
      const float tongue = 0.5f + 0.5f * std::sin(6.2831853f * float(x) / float(n) * 3.0f +
                                                  2.0f * dd_blot(x / 4, 0, 3));
      const float heat = std::clamp(1.0f - v * (1.3f - 0.5f * tongue), 0.0f, 1.0f);
      p->insert(p->end(), {dd_clamp(120 + 135 * std::min(1.0f, heat * 1.6f)),
                           dd_clamp(20 + 230 * heat * heat), dd_clamp(180 * heat * heat * heat)});
    }
}

// Camouflage blots of four colours, each exact in 5-6-5 (red and blue
// multiples of 8, green of 4) so that the converted entry loses nothing.
void DD_camo_picture(std::vector<uint8_t> *p) {
  static const uint8_t colours[4][3] = {{88, 104, 56}, {48, 64, 32}, {136, 120, 80}, {24, 28, 16}};
  p->clear();
  for (int y = 0; y < DD_CAMO_SIZE; y++)
    for (int x = 0; x < DD_CAMO_SIZE; x++) {
      // Two slow waves crossing give blots rather than stripes.
      int v = (x * 7 + y * 3 + ((x * y) >> 3)) / 9 + ((x >> 2) ^ (y >> 3));
      const uint8_t *c = colours[v & 3];
      p->insert(p->end(), {c[0], c[1], c[2]});
    }
}

// A picture (RGB, top row first) packed as little-endian 5-6-5 texels.
void DD_pack_565(const std::vector<uint8_t> &rgb, std::vector<uint8_t> *texels) {
  texels->clear();
  for (size_t i = 0; i + 2 < rgb.size(); i += 3) {
    unsigned v = unsigned(rgb[i] >> 3) << 11 | unsigned(rgb[i + 1] >> 2) << 5 | (rgb[i + 2] >> 3);
    texels->push_back(uint8_t(v & 0xFF));
    texels->push_back(uint8_t(v >> 8));
  }
}

void DD_common_bank(std::vector<uint8_t> *out) {
  std::vector<uint8_t> checker, ramp, camo, texels, font, font_rows, tracer, scorch, flame, beam;
  dd_checker(&checker);
  DD_tracer_texture(&tracer);  // symmetric top to bottom: no row turn needed
  DD_scorch_picture(&scorch);  // no up or down either
  DD_beam_texture(&beam);
  DD_flame_picture(&flame);
  // The flame's foot is its picture's bottom row: the bank keeps the rows
  // bottom first, so the foot lands at t = 0.
  std::vector<uint8_t> flame_rows;
  const size_t flame_row = size_t(DD_EFFECT_SIZE) * 3;
  for (int y = DD_EFFECT_SIZE - 1; y >= 0; y--)
    flame_rows.insert(flame_rows.end(), flame.begin() + long(size_t(y) * flame_row),
                      flame.begin() + long(size_t(y + 1) * flame_row));
  // The bank keeps a plain image bottom row first, as textures hold it, so
  // the atlas's top row lands at t = 1 where the text writer looks for it.
  DD_alphabet_texture(&font);
  const size_t font_row = size_t(DD_ALPHABET_SIZE) * 4;
  for (int y = DD_ALPHABET_SIZE - 1; y >= 0; y--)
    font_rows.insert(font_rows.end(), font.begin() + long(size_t(y) * font_row),
                     font.begin() + long(size_t(y + 1) * font_row));
  dd_ramp(&ramp);
  DD_camo_picture(&camo);
  DD_pack_565(camo, &texels);
  GD_T97Entry entries[9] = {};
  // A plain image entry: size x size pixels of bpp bytes.
  const auto image = [](GD_T97Entry *e, const char *name, int size, int bpp,
                        const std::vector<uint8_t> &pixels) {
    e->name = name;
    e->width = e->height = size;
    e->bpp = bpp;
    e->pixels = pixels.data();
    e->pixel_bytes = pixels.size();
  };
  image(&entries[0], "checker.rgb", DD_PATTERN_SIZE, 4, checker);
  image(&entries[1], "ramp.rgb", DD_PATTERN_SIZE, 3, ramp);
  // A converted entry: one 32 x 32 level of 5-6-5 texels.
  entries[2].name = "camo.3df";
  const int32_t words[6] = {DD_CAMO_SIZE, DD_CAMO_SIZE, DD_CAMO_LOD, DD_CAMO_LOD,
                            DD_CAMO_ASPECT, DD_CAMO_FORMAT};
  for (int i = 0; i < 6; i++) entries[2].info_words[i] = words[i];
  entries[2].texels = texels.data();
  entries[2].texel_bytes = texels.size();
  image(&entries[3], "ALPHABET.rgb", DD_ALPHABET_SIZE, 4, font_rows);
  // The big explosion's texture, holding its animation's first frame.
  std::vector<uint8_t> fsm;
  DD_fsm_frame(0, &fsm);
  entries[4].name = DD_FSM_TEXTURE;
  const int32_t fsm_words[6] = {DD_EFFECT_SIZE, DD_EFFECT_SIZE, DD_FSM_LOD, DD_FSM_LOD,
                                DD_FSM_ASPECT, DD_FSM_FORMAT};
  for (int i = 0; i < 6; i++) entries[4].info_words[i] = fsm_words[i];
  entries[4].texels = fsm.data();
  entries[4].texel_bytes = fsm.size();
  image(&entries[5], DD_TRACER_TEXTURE, DD_EFFECT_SIZE, 4, tracer);
  image(&entries[6], DD_SCORCH_TEXTURE, DD_EFFECT_SIZE, 3, scorch);
  image(&entries[7], DD_FLAME_TEXTURE, DD_EFFECT_SIZE, 3, flame_rows);
  image(&entries[8], DD_BEAM_TEXTURE, DD_EFFECT_SIZE, 4, beam);
  GD_write_t97(entries, 9, out);  // the names fit: it cannot fail
}

int DD_write_tree(const char *dir) {
  std::string root = dir && dir[0] ? dir : ".";
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  // Create every missing level of root, then the directories below it.
  for (size_t at = root.find('/', 1); at != std::string::npos; at = root.find('/', at + 1))
    if (dd_make_dir(root.substr(0, at)) != 0) return -1;
  if (dd_make_dir(root) != 0 || dd_make_dir(root + "/junk") != 0 ||
      dd_make_dir(root + "/run") != 0 || dd_make_dir(root + "/cd") != 0 ||
      dd_make_dir(root + "/track") != 0 || dd_make_dir(root + "/tunnel") != 0 ||
      dd_make_dir(root + "/prairie") != 0 || dd_make_dir(root + "/water") != 0 ||
      dd_make_dir(root + "/chicago") != 0 || dd_make_dir(root + "/canyon") != 0 ||
      dd_make_dir(root + "/falls") != 0)
    return -1;
  std::vector<uint8_t> bytes = {'E', '\r', '\n'};
  if (dd_save(root + "/junk/kvchoice.lgn", bytes) != 0) return -1;
  DD_scramble_language(DD_english_text(), &bytes);
  if (dd_save(root + "/junk/kv_eng.lgn", bytes) != 0) return -1;
  DD_common_bank(&bytes);
  if (dd_save(root + "/junk/junk.t97", bytes) != 0) return -1;
  std::vector<uint8_t> pixels;
  DD_trail_texture(&pixels);
  GD_write_sgi(pixels.data(), DD_EFFECT_SIZE, DD_EFFECT_SIZE, 4, &bytes);
  if (dd_save(root + "/junk/rx_trail.rgb", bytes) != 0) return -1;
  DD_smoke_texture(&pixels);
  GD_write_sgi(pixels.data(), DD_EFFECT_SIZE, DD_EFFECT_SIZE, 4, &bytes);
  if (dd_save(root + "/junk/rx_smoke.rgb", bytes) != 0) return -1;
  int effects = 0;
  const GD_ForceEffect *list = GD_demo_force_effects(&effects);
  std::string project;
  GD_write_ifr(list, effects, &project);  // the demo's names fit: it cannot fail
  if (dd_save(root + "/junk/krovane.ifr", std::vector<uint8_t>(project.begin(), project.end())) != 0)
    return -1;
  if (DD_write_models(root + "/junk", dd_save) != 0) return -1;
  if (DD_write_effects(root + "/junk", dd_save) != 0) return -1;
  if (DD_write_fsm(root + "/junk", dd_save) != 0) return -1;
  if (DD_write_digits(root + "/junk", dd_save) != 0) return -1;
  DD_prairie_tour(&bytes);
  if (dd_save(root + "/track/PRATRK00.mtk", bytes) != 0) return -1;
  if (DD_write_screens(root + "/junk", dd_save) != 0) return -1;
  if (DD_write_tunnel(root, dd_save) != 0) return -1;
  if (DD_write_prairie(root + "/prairie", dd_save) != 0) return -1;
  if (DD_write_water(root, dd_save) != 0) return -1;
  if (DD_write_chicago(root, dd_save) != 0) return -1;
  if (DD_write_canyon(root, dd_save) != 0) return -1;
  if (DD_write_falls(root, dd_save) != 0) return -1;
  return DD_write_sound(root, dd_save);
}
