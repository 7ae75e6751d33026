// The world of level Falls (falls/), all generated: the valley's ground
// as a grid of flat tiles, lowered under every pickup and the start; the
// three basins' water; every model the level imports, with the parts the
// level looks up by path as named groups; the texture bank, the
// animations and the sound bank.

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string>
#include <vector>

#include "dd_kit.h"
#include "dd_shapes.h"
#include "dd_public.h"
#include "levels/falls/falls_pickups.h"

using namespace ddkit;

namespace {

struct Box {
  double x0, x1, z0, z1;
};

// A point the ground must lie under.
struct Placed {
  double x, y, z;
};

const Box kFallsBox = {-82000, 82000, -82000, 82000};

// The level's own pictures (falls.t97 beside the animations' first frames).
const TextureDef T_GRASS{"fgrass.rgb", DT_GRASS, {70, 120, 45}, {120, 160, 70}, 31};
const TextureDef T_ROCK{"frock.rgb", DT_ROCK, {110, 100, 90}, {160, 150, 130}, 32};
const TextureDef T_SAND{"fsand.rgb", DT_NOISE, {170, 150, 110}, {120, 110, 90}, 33};
const TextureDef T_WOOD{"fwood.rgb", DT_PLANKS, {120, 85, 50}, {165, 120, 75}, 34};
const TextureDef T_ROOF{"froof.rgb", DT_PLATES, {150, 60, 45}, {110, 45, 35}, 35};
const TextureDef T_WIN{"fwin.rgb", DT_WINDOWS, {200, 190, 170}, {255, 230, 150}, 36};
const TextureDef T_STONE{"fstone.rgb", DT_PLATES, {150, 145, 135}, {185, 180, 170}, 37};
const TextureDef T_CLOUD{"fcloud.rgb", DT_CLOUD, {120, 165, 225}, {250, 250, 255}, 38};
// Thin cloud over the sky's own colours.
const TextureDef T_HAZE{"fhaze.rgb", DT_CLOUD, {165, 180, 215}, {255, 255, 255}, 39};
const TextureDef kTextures[] = {T_GRASS, T_ROCK, T_SAND, T_WOOD, T_ROOF, T_WIN, T_STONE, T_CLOUD, T_HAZE};
const Rgb TEXW{235, 235, 235};

// The three basins' surfaces and the falls between them (as the level's
// water rules have them).
constexpr double LOWER_Y = -4452, MIDDLE_Y = 4121, UPPER_Y = 9687;
// The cliffs' front faces (z) and how far they stand above the water
// behind them.
constexpr double FRONT_HIGH = -16676, FRONT_LOW = 9200, CLIFF_RISE = 300;
const double kFalls[6][2] = {{18540, -14000}, {13450, -16000}, {10300, -16000},
                             {7000, -16000},  {2000, -16000},  {16450, 9300}};

// The basins' floors below their water; the valley's sides above the
// upper basin, rising into hills away from the playing field.
double falls_height(double x, double z) {
  if (x <= -3850 || x >= 43500 || z <= -40792) {
    // Hills beyond the field: the farther, the higher.
    const double dx = std::max({-3850 - x, x - 43500, 0.0}), dz = std::max(-40792 - z, 0.0);
    const double far = std::min(1.0, std::max(dx, dz) / 30000.0);
    return 10000 + far * (1500 + 1500 * std::sin(x / 9000) * std::cos(z / 7000));
  }
  if (z > 8776) return x > 14618 ? -5000 : 10000;
  // The middle basin's floor lies below the start (y 500), so a player
  // that leaves the start never drives under it.
  if (z > -13267) return x >= 23758 ? 10000 : 0;
  if (z >= -16676) return x < 16670 ? 0 : 8500;
  return x > -3150 ? 8500 : 10000;
}

std::vector<Placed> falls_placed() {
  std::vector<Placed> out;
  for (const FallsPickupRow &r : kFallsPickups) out.push_back({r.x, r.y, r.z});
  out.push_back({kFallsStart[0], kFallsStart[1], kFallsStart[2]});
  return out;
}

// The ground: a height field of flat-topped tiles (every tile at its
// centre's height, lowered under any placed point on it or its
// neighbours) joined by sloped
// faces, so the basins' sides are banks rather than steps.
FLTW_Model falls_f1() {
  FLTW_Model m;
  m.name = "f1";
  const int grass = dt_use(&m, T_GRASS), rock = dt_use(&m, T_ROCK), sand = dt_use(&m, T_SAND);
  const double grid = 4000;
  const std::vector<Placed> placed = falls_placed();
  const int n = int((kFallsBox.x1 - kFallsBox.x0) / grid);
  std::vector<double> h(size_t(n * n));
  for (int i = 0; i < n; i++)
    for (int k = 0; k < n; k++) {
      const double x = kFallsBox.x0 + i * grid, z = kFallsBox.z0 + k * grid;
      double y = falls_height(x + grid / 2, z + grid / 2);
      for (const Placed &p : placed)
        // The tile and its neighbours: a point near a tile's edge may stand
        // on the bank.
        if (p.x >= x - grid && p.x <= x + 2 * grid && p.z >= z - grid && p.z <= z + 2 * grid)
          y = std::min(y, p.y - 100);
      h[size_t(i * n + k)] = y;
    }
  auto look = [&](double y) {
    if (y < 1000) return Look{Rgb{200, 190, 170}, sand, 3000};
    if (y < 9000) return Look{Rgb{215, 205, 190}, rock, 2500};
    return Look{TEXW, grass, 3000};
  };
  // Each tile's flat top is inset by a quarter; the rest are the banks,
  // bare rock where the height changes.
  const double in = grid / 4;
  // A strip of the ground an object, so each is culled and drawn on its own.
  for (int i = 0; i < n; i++) fltw_add_node(&m.nodes, FLTW_OBJECT, "ground");
  for (int i = 0; i < n; i++)
    for (int k = 0; k < n; k++) {
      FLTW_Node &ground = m.nodes[size_t(i)];
      const double x0 = kFallsBox.x0 + i * grid, z0 = kFallsBox.z0 + k * grid;
      const double x1 = x0 + grid, z1 = z0 + grid, y = h[size_t(i * n + k)];
      const double ax = x0 + in, bx = x1 - in, az = z0 + in, bz = z1 - in;
      ds_quad(&ground, {ax, y, bz}, {bx, y, bz}, {bx, y, az}, {ax, y, az}, look(y));
      // The bank towards +x (to the next tile's inset edge) and towards +z.
      if (i + 1 < n) {
        const double y2 = h[size_t((i + 1) * n + k)];
        ds_quad(&ground, {bx, y, bz}, {x1 + in, y2, bz}, {x1 + in, y2, az}, {bx, y, az},
                look(y == y2 ? y : 5000));
      }
      if (k + 1 < n) {
        const double y2 = h[size_t(i * n + k + 1)];
        ds_quad(&ground, {ax, y2, z1 + in}, {bx, y2, z1 + in}, {bx, y, bz}, {ax, y, bz},
                look(y == y2 ? y : 5000));
      }
      // The corner piece between four tiles.
      if (i + 1 < n && k + 1 < n) {
        const double y10 = h[size_t((i + 1) * n + k)], y01 = h[size_t(i * n + k + 1)],
                     y11 = h[size_t((i + 1) * n + k + 1)];
        const Look l = look(std::min({y, y10, y01, y11}) == std::max({y, y10, y01, y11}) ? y : 5000);
        ds_quad(&ground, {bx, y01, z1 + in}, {x1 + in, y11, z1 + in}, {x1 + in, y10, bz}, {bx, y, bz}, l);
      }
    }
  return m;
}

// The waterfalls' cliffs: the rock between the upper and the middle basin
// along z -16676, and between the middle and the lower one along z 8776.
FLTW_Model falls_side() {
  FLTW_Model m;
  m.name = "fside";
  const int rock = dt_use(&m, T_ROCK);
  FLTW_Node &o = fltw_add_node(&m.nodes, FLTW_OBJECT, "cliffs");
  const Look l{TEXW, rock, 2500};
  ds_box(&o, -3850, 0, -17100, 16670, UPPER_Y + CLIFF_RISE, FRONT_HIGH, l, false);
  ds_box(&o, 14618, LOWER_Y - 600, 8776, 23758, MIDDLE_Y + CLIFF_RISE, FRONT_LOW, l, false);
  // Boulders at the falls' feet.
  for (int i = 0; i < 6; i++) {
    const double x = kFalls[i][0], z = kFalls[i][1] + (i == 5 ? 1400 : 1500);
    const double y = i == 5 ? LOWER_Y : MIDDLE_Y;
    ds_ball(&o, {x + 1500, y - 200, z}, 700, 500, 600, 3, 7, l, -20, 90);
  }
  return m;
}

// The three basins' surfaces, as the water rules draw them, and the falls
// from one to the next: sheets of falling water and foam at their feet.
FLTW_Model falls_fwat() {
  FLTW_Model m;
  m.name = "fwat";
  const int wave = fltw_add_texture(&m, "FWA000");
  const int fall = fltw_add_texture(&m, "WFL000");
  const int foam = fltw_add_texture(&m, "FFL000");
  const Look w{Rgb{150, 200, 235}, wave, 3000, true};
  // Each basin its own part, so that each is culled, and seen, on its own.
  auto sheet = [&](FLTW_Node *o, double x0, double x1, double z0, double z1, double y) {
    ds_quad(o, {x0, y, z1}, {x1, y, z1}, {x1, y, z0}, {x0, y, z0}, w);
  };
  {
    FLTW_Node &o = fltw_add_node(&m.nodes, FLTW_OBJECT, "lowbasin");
    sheet(&o, 14618, 43500, 8776, 82000, LOWER_Y);
  }
  {
    FLTW_Node &o = fltw_add_node(&m.nodes, FLTW_OBJECT, "midbasin");
    sheet(&o, -3850, 23758, -13267, 8776, MIDDLE_Y);
    sheet(&o, -3850, 16670, -16676, -13267, MIDDLE_Y);
  }
  {
    FLTW_Node &o = fltw_add_node(&m.nodes, FLTW_OBJECT, "highbasin");
    sheet(&o, 20048, 43500, -16676, -13267, UPPER_Y);
    sheet(&o, -3150, 43500, -40792, -16676, UPPER_Y);
  }
  // Each fall pours over its cliff's front face (both face +z, the lower
  // basin's way) and leans out to its foot in the basin below, so it stands
  // in front of the rock rather than inside or behind it.
  FLTW_Node &falls = fltw_add_node(&m.nodes, FLTW_OBJECT, "falls");
  for (int i = 0; i < 6; i++) {
    const bool low = i == 5;
    const double x = kFalls[i][0], face = low ? FRONT_LOW : FRONT_HIGH;
    const double top = (low ? MIDDLE_Y : UPPER_Y) + CLIFF_RISE + 20, foot = low ? LOWER_Y : MIDDLE_Y;
    const double half = low ? 2200 : 1300, z0 = face + 20, z1 = z0 + 1000;
    ds_quad(&falls, {x - half, foot, z1}, {x + half, foot, z1}, {x + half, top, z0}, {x - half, top, z0},
            Look{Rgb{235, 245, 255}, fall, 1500, true});
    ds_ball(&falls, {x, foot, z1 + 600}, half * 1.3, 500, 1200, 2, 10, Look{Rgb{250, 250, 255}, foam, 1000, true},
            0, 90);
  }
  return m;
}

// The dome over the valley, drawn about the player (the level moves it
// with the player's x and z): sky from the horizon's haze to the zenith,
// and clouds under it.
FLTW_Model falls_dome() {
  FLTW_Model m;
  m.name = "fdome";
  const int cloud = dt_use(&m, T_CLOUD);
  FLTW_Node &o = fltw_add_node(&m.nodes, FLTW_OBJECT, "sky");
  // Its horizon above the valley's highest ground.
  ds_sky(&o, {0, 13500, 0}, 110000, Rgb{205, 215, 230}, Rgb{70, 120, 205}, dt_use(&m, T_HAZE));
  for (int i = 0; i < 14; i++) {
    const double a = i * 0.449, r = 30000 + 25000 * ((i * 7) % 5) / 5.0;
    const double s = 7000 + 1000 * (i % 4);
    ds_ball(&o, {std::cos(a) * r, 36000.0 + 1500.0 * (i % 3), std::sin(a) * r}, s, s * 0.18, s * 0.7, 2, 8,
            Look{Rgb{255, 255, 255}, cloud, s, true});
  }
  return m;
}

// Shadows: dark patches on the ground beside the buildings.
FLTW_Model falls_shad() {
  FLTW_Model m;
  m.name = "fshad";
  FLTW_Node &o = fltw_add_node(&m.nodes, FLTW_OBJECT, "shadows");
  const double spots[][3] = {{-19000, 30600, 1500}, {-7000, -28600, 900}, {-25500, 36500, 900}};
  for (const auto &sp : spots)
    ds_quad(&o, {sp[0] - sp[2], 10012, sp[1] + sp[2]}, {sp[0] + sp[2], 10012, sp[1] + sp[2]},
            {sp[0] + sp[2], 10012, sp[1] - sp[2]}, {sp[0] - sp[2], 10012, sp[1] - sp[2]},
            Look{Rgb{40, 55, 30}, -1});
  return m;
}

// A house: walls with windows and a gabled roof, standing at y.
void house(FLTW_Node *o, double x, double y, double z, double w, double d, double hgt, int wall,
           int roof) {
  ds_box(o, x - w, y, z - d, x + w, y + hgt, z + d, Look{TEXW, wall, 600}, false);
  const double top = y + hgt + w * 0.7;
  const Look r{TEXW, roof, 500};
  ds_quad(o, {x - w - 60, y + hgt, z + d + 60}, {x, top, z + d + 60}, {x, top, z - d - 60},
          {x - w - 60, y + hgt, z - d - 60}, r);
  ds_quad(o, {x + w + 60, y + hgt, z - d - 60}, {x, top, z - d - 60}, {x, top, z + d + 60},
          {x + w + 60, y + hgt, z + d + 60}, r);
  ds_tri(o, {x - w, y + hgt, z + d}, {x + w, y + hgt, z + d}, {x, top, z + d}, Look{TEXW, wall, 600});
  ds_tri(o, {x + w, y + hgt, z - d}, {x - w, y + hgt, z - d}, {x, top, z - d}, Look{TEXW, wall, 600});
}

// The buildings: the hall of the village on the west slope and the
// bridge ".../br1", the shack ".../sk1" and the house ".../ho1" the
// collision bank names, at the valley's three levels: the bridge over the
// gorge of the lower basin, the shack on the upper basin's shore, the
// village on the plateau.
FLTW_Model falls_buildings() {
  FLTW_Model m;
  m.name = "fbld";
  const int win = dt_use(&m, T_WIN), roof = dt_use(&m, T_ROOF), wood = dt_use(&m, T_WOOD),
            stone = dt_use(&m, T_STONE);
  FLTW_Node &hall = fltw_add_node(&m.nodes, FLTW_OBJECT, "hall");
  house(&hall, -20000, 10000, 30000, 1200, 800, 1200, win, roof);
  ds_tube(&hall, {-21500, 10000, 29000}, {-21500, 13800, 29000}, 260, 160, 8, Look{TEXW, stone, 800});
  ds_ball(&hall, {-21500, 13800, 29000}, 380, 380, 380, 3, 8, Look{Rgb{220, 200, 60}, -1});
  // The bridge over the gorge: a deck, its rails and the piers.
  FLTW_Node &br = fltw_add_node(&dd_part(&m.nodes, "br1")->children, FLTW_OBJECT, "p");
  const double bz = 40000, by = 10000;
  ds_box(&br, 12000, by - 250, bz - 500, 46000, by, bz + 500, Look{TEXW, wood, 800});
  ds_box(&br, 12000, by, bz - 520, 46000, by + 350, bz - 460, Look{TEXW, wood, 800});
  ds_box(&br, 12000, by, bz + 460, 46000, by + 350, bz + 520, Look{TEXW, wood, 800});
  for (int k = 1; k < 4; k++) {
    const double x = 12000 + k * 8500;
    ds_box(&br, x - 400, LOWER_Y - 600, bz - 400, x + 400, by - 250, bz + 400, Look{TEXW, stone, 1500}, false);
  }
  FLTW_Node &sk = fltw_add_node(&dd_part(&m.nodes, "sk1")->children, FLTW_OBJECT, "p");
  house(&sk, -7000, 10000, -28600, 500, 700, 600, wood, roof);
  FLTW_Node &ho = fltw_add_node(&dd_part(&m.nodes, "ho1")->children, FLTW_OBJECT, "p");
  house(&ho, -25500, 10000, 36500, 700, 600, 900, win, roof);
  return m;
}

void falls_models(std::vector<BuiltModel> *out) {
  out->push_back({"f1.flt", falls_f1()});
  out->push_back({"fside.flt", falls_side()});
  out->push_back({"fwat.flt", falls_fwat()});
  out->push_back({"fdome.flt", falls_dome()});
  out->push_back({"fshad.flt", falls_shad()});
  out->push_back({"fbld.flt", falls_buildings()});
  for (BuiltModel &b : *out) b.model.units = 4;
}

const PatternAnim kFallsAnims[] = {
    {"FWA", 8, DT_WAVES, {40, 100, 160}, {120, 180, 225}},
    {"WFL", 8, DT_FOAM, {120, 170, 215}, {250, 252, 255}},
    {"FFL", 6, DT_FOAM, {200, 215, 235}, {255, 255, 255}},
    {"BIL", 4, DT_STRIPES, {200, 60, 60}, {250, 200, 80}},
    {"INT", 4, DT_STRIPES, {60, 60, 200}, {200, 200, 250}},
    {"MMX", 4, DT_STRIPES, {60, 200, 60}, {220, 250, 200}},
    {"IGN", 4, DT_STRIPES, {230, 120, 30}, {250, 220, 80}},
    {"FRK", 1, DT_ROCK, {90, 130, 60}, {140, 150, 110}},
};
const Sound kFallsSounds[] = {{"WATERFAL.WAV", GD_SYNTH_NOISE, 2.0}};

int write_level(const std::string &dir, const std::vector<BuiltModel> &models,
                const PatternAnim *anims, int anim_count, const char *bank, const Sound *sounds,
                int sound_count, const char *sound_bank,
                int (*save)(const std::string &path, const std::vector<uint8_t> &bytes)) {
  if (dd_write_built(dir, models, save) != 0 ||
      dt_write_level_bank(dir, anims, anim_count, kTextures, int(std::size(kTextures)), bank,
                          save) != 0)
    return -1;
  std::vector<uint8_t> bytes;
  dd_sound_bank(sounds, sound_count, &bytes);
  return save(dir + sound_bank, bytes);
}

}  // namespace

int DD_falls_model_count() {
  std::vector<BuiltModel> all;
  falls_models(&all);
  return int(all.size());
}

std::string DD_falls_model_file(int index) {
  std::vector<BuiltModel> all;
  falls_models(&all);
  return index >= 0 && index < int(all.size()) ? all[size_t(index)].file : std::string();
}

int DD_write_falls(const std::string &root,
                   int (*save)(const std::string &path, const std::vector<uint8_t> &bytes)) {
  std::vector<BuiltModel> all;
  falls_models(&all);
  return write_level(root + "/falls/", all, kFallsAnims, int(std::size(kFallsAnims)), "falls.t97",
                     kFallsSounds, int(std::size(kFallsSounds)), "falls.s97", save);
}
