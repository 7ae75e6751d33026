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
#include "dd_public.h"
#include "levels/falls/falls_pickups.h"

using namespace ddkit;

namespace {

const Rgb ROCK{150, 95, 60}, SANDC{200, 170, 120}, GRASS{90, 130, 60}, WATERC{40, 100, 160},
    DOMEC{120, 160, 220};

struct Box {
  double x0, x1, z0, z1;
};

// A point the ground must lie under.
struct Placed {
  double x, y, z;
};

// Flat tiles of grid x grid over the box at height(x, z) of each tile's centre,
// lowered to 100 under any placed point on the tile.
template <class Height>
void dd_ground(FLTW_Node *node, const Box &box, double grid, Height height,
               const std::vector<Placed> &placed, Rgb c, int texture) {
  for (double x = box.x0; x < box.x1; x += grid)
    for (double z = box.z0; z < box.z1; z += grid) {
      const double x1 = std::min(x + grid, box.x1), z1 = std::min(z + grid, box.z1);
      double y = height((x + x1) / 2, (z + z1) / 2);
      for (const Placed &p : placed)
        if (p.x >= x - 1 && p.x <= x1 + 1 && p.z >= z - 1 && p.z <= z1 + 1)
          y = std::min(y, p.y - 100);
      dd_floor(node, x, x1, z, z1, y, 1, c, texture);
    }
}

// The sky: one wide face high above the level, seen from below.
FLTW_Model sky_dome(const char *name) {
  FLTW_Model m;
  m.name = name;
  FLTW_Node &o = fltw_add_node(&m.nodes, FLTW_OBJECT, "sky");
  const double y = 30000, r = 90000;
  const double q[4][3] = {{-r, y, -r}, {-r, y, r}, {r, y, r}, {r, y, -r}};  // faces down
  dd_quad(&o, q, DOMEC, -1, true);
  return m;
}


const Box kFallsBox = {-82000, 82000, -82000, 82000};

// The basins' floors below their water; the valley's sides above the
// upper basin.
double falls_height(double x, double z) {
  if (x <= -3850 || x >= 43500 || z <= -40792) return 10000;
  if (z > 8776) return x > 14618 ? -5000 : 10000;
  if (z > -13267) return x >= 23758 ? 10000 : 3000;
  if (z >= -16676) return x < 16670 ? 3000 : 8500;
  return x > -3150 ? 8500 : 10000;
}

std::vector<Placed> falls_placed() {
  std::vector<Placed> out;
  for (const FallsPickupRow &r : kFallsPickups) out.push_back({r.x, r.y, r.z});
  out.push_back({kFallsStart[0], kFallsStart[1], kFallsStart[2]});
  return out;
}

FLTW_Model falls_f1() {
  FLTW_Model m;
  m.name = "f1";
  const int rock = fltw_add_texture(&m, "FRK000");
  dd_ground(&fltw_add_node(&m.nodes, FLTW_OBJECT, "ground"), kFallsBox, 4000, falls_height,
            falls_placed(), GRASS, rock);
  return m;
}

// The three basins' surfaces, as the water rules draw them.
FLTW_Model falls_fwat() {
  FLTW_Model m;
  m.name = "fwat";
  const int wave = fltw_add_texture(&m, "FWA000");
  FLTW_Node &o = fltw_add_node(&m.nodes, FLTW_OBJECT, "water");
  dd_floor(&o, 14618, 43500, 8776, 82000, -4452, 2, WATERC, wave);
  dd_floor(&o, -3850, 23758, -13267, 8776, 4121, 2, WATERC, wave);
  dd_floor(&o, -3850, 16670, -16676, -13267, 4121, 1, WATERC, wave);
  dd_floor(&o, 20048, 43500, -16676, -13267, 9687, 1, WATERC, wave);
  dd_floor(&o, -3150, 43500, -40792, -16676, 9687, 2, WATERC, wave);
  return m;
}

FLTW_Model falls_side() {
  FLTW_Model m;
  m.name = "fside";
  FLTW_Node &o = fltw_add_node(&m.nodes, FLTW_OBJECT, "cliffs");
  // The falls' cliffs between the basins.
  dd_block(&o, 10000, 6900, -16000, 8000, 2800, 300, ROCK);
  dd_block(&o, 16450, -700, 9300, 1800, 3800, 300, ROCK);
  return m;
}


// The village on the west slope: a hall and the bridge, shack and house
// the collision bank names.
FLTW_Model falls_buildings() {
  FLTW_Model m;
  m.name = "fbld";
  dd_block(&fltw_add_node(&m.nodes, FLTW_OBJECT, "hall"), -20000, 10600, 30000, 1200, 600, 800,
           SANDC);
  const char *const parts[3] = {"br1", "sk1", "ho1"};
  for (int i = 0; i < 3; i++) {
    FLTW_Node *part = dd_part(&m.nodes, parts[i]);
    dd_block(&fltw_add_node(&part->children, FLTW_OBJECT, "p"), -17000 + 2500.0 * i, 10400,
             30000, 600, 400, 600, Rgb{180, 120 + 30 * i, 90});
  }
  return m;
}

void falls_models(std::vector<BuiltModel> *out) {
  out->push_back({"f1.flt", falls_f1()});
  out->push_back({"fside.flt", falls_side()});
  out->push_back({"fwat.flt", falls_fwat()});
  out->push_back({"fdome.flt", sky_dome("fdome")});
  out->push_back({"fshad.flt", dd_plain("fshad", 400, ROCK, nullptr)});
  out->push_back({"fbld.flt", falls_buildings()});
  for (BuiltModel &b : *out) b.model.units = 4;
}

const Animation kFallsAnims[] = {
    {"FWA", 8, {40, 110, 170}}, {"WFL", 8, {200, 220, 255}}, {"FFL", 6, {220, 230, 240}},
    {"BIL", 4, {200, 60, 60}},  {"INT", 4, {60, 60, 200}},   {"MMX", 4, {60, 200, 60}},
    {"IGN", 4, {230, 120, 30}}, {"FRK", 1, {90, 130, 60}},
};
const Sound kFallsSounds[] = {{"WATERFAL.WAV", GD_SYNTH_NOISE, 2.0}};

int write_level(const std::string &dir, const std::vector<BuiltModel> &models,
                const Animation *anims, int anim_count, const char *bank, const Sound *sounds,
                int sound_count, const char *sound_bank,
                int (*save)(const std::string &path, const std::vector<uint8_t> &bytes)) {
  if (dd_write_built(dir, models, save) != 0 ||
      dd_write_anim_bank(dir, anims, anim_count, bank, save) != 0)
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
