// The world of level Canyon (canyon/, track/CANTRK00.mtk), all generated:
// the level's ground as a grid of flat tiles over
// its box, lowered under every placed unit and pickup; its water surfaces
// by the level's water rules; every model the level imports, with the parts
// the level looks up by path as named groups; the texture banks, the
// animations and the sound banks.

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string>
#include <vector>

#include "dd_kit.h"
#include "dd_public.h"
#include "dd_props.h"
#include "dd_surface.h"
#include "gd_track.h"
#include "levels/canyon/canyon_places.h"

using namespace ddkit;

namespace {

const Rgb ROCK{150, 95, 60}, SANDC{200, 170, 120}, GRASS{90, 130, 60}, WATERC{40, 100, 160},
    STEELC{110, 115, 125}, GLASSC{180, 210, 230}, GOLDC{230, 200, 40}, DOMEC{120, 160, 220},
    FOAM{220, 230, 240};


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

// ---------------------------------------------------------------------------
// Canyon
// ---------------------------------------------------------------------------

const Box kCanyonBox = {-10000, 68000, -96000, 26000};
constexpr double CANYON_NORTH_Z = -59268, CANYON_RIVER_X = 35500;

double canyon_height(double x, double z) {
  // The lake's deep water, where the submarine sails its round.
  if (z > CANYON_NORTH_Z) return x >= 12000 && x <= 28000 && z >= -35000 && z <= -5000 ? -2500 : 1200;
  if (x >= CANYON_RIVER_X) return x >= 40000 && x <= 48000 ? 2000 : 3300;
  if (x >= 0 && x <= 16000 && z >= -95000 && z <= -80000) return 300;   // the basin
  if (x >= 25000 && x <= 30000 && z >= -80000 && z <= -75000) return 1100;  // the cave
  return 3300;
}

std::vector<Placed> canyon_placed() {
  std::vector<Placed> out;
  for (const CanyonPlace &p : kCanyonPickups) out.push_back({p.x, p.y, p.z});
  for (const CanyonPlace &p : kCanyonUnits) out.push_back({p.x, p.y, p.z});
  out.push_back({kCanyonStart.x, kCanyonStart.y, kCanyonStart.z});
  return out;
}

// The canyon's ground: the tiles dd_ground lays (the same heights, so the
// units' rounds keep their ground), sand on the low ground and rock on the
// plateaus (tops, into CANTER, the level's terrain); and a rock face down
// every natural step between two tiles, so the plateaus stand as the
// canyon's walls (faces, into the walls' model: the terrain's height
// lookups take level faces only).
void canyon_tiles(FLTW_Model *m, FLTW_Node *node, bool tops) {
  using namespace ddsurf;
  const int rock = ds_texture(m, DS_ROCK), sand = ds_texture(m, DS_SAND);
  const Box &b = kCanyonBox;
  const double grid = 2000;
  const int nx = int(std::ceil((b.x1 - b.x0) / grid)), nz = int(std::ceil((b.z1 - b.z0) / grid));
  const std::vector<Placed> placed = canyon_placed();
  std::vector<double> h(size_t(nx * nz));
  std::vector<bool> lowered(size_t(nx * nz));
  for (int i = 0; i < nx; i++)
    for (int k = 0; k < nz; k++) {
      const double x = b.x0 + i * grid, z = b.z0 + k * grid;
      const double x1 = std::min(x + grid, b.x1), z1 = std::min(z + grid, b.z1);
      double y = canyon_height((x + x1) / 2, (z + z1) / 2);
      const double natural = y;
      for (const Placed &p : placed)
        if (p.x >= x - 1 && p.x <= x1 + 1 && p.z >= z - 1 && p.z <= z1 + 1)
          y = std::min(y, p.y - 100);
      h[size_t(i * nz + k)] = y;
      lowered[size_t(i * nz + k)] = y != natural;
    }
  for (int i = 0; i < nx; i++)
    for (int k = 0; k < nz; k++) {
      const double x = b.x0 + i * grid, z = b.z0 + k * grid;
      const double x1 = std::min(x + grid, b.x1), z1 = std::min(z + grid, b.z1);
      const double y = h[size_t(i * nz + k)];
      if (tops) {
        const double top[4][3] = {{x, y, z1}, {x1, y, z1}, {x1, y, z}, {x, y, z}};
        const bool high = y >= 3000;
        ds_face(node, top, 4, high ? Rgb{235, 225, 215} : Rgb{240, 235, 225}, high ? rock : sand,
                high ? 3000 : 2500);
        continue;
      }
      if (lowered[size_t(i * nz + k)]) continue;
      // Faces down to the neighbour east (+x) and south (+z).
      if (i + 1 < nx && !lowered[size_t((i + 1) * nz + k)]) {
        const double y2 = h[size_t((i + 1) * nz + k)];
        if (y2 != y) {
          const double q[4][3] = {{x1, std::min(y, y2), z}, {x1, std::min(y, y2), z1},
                                  {x1, std::max(y, y2), z1}, {x1, std::max(y, y2), z}};
          ds_face(node, q, 4, Rgb{230, 215, 200}, rock, 1800, true);
        }
      }
      if (k + 1 < nz && !lowered[size_t(i * nz + k + 1)]) {
        const double y2 = h[size_t(i * nz + k + 1)];
        if (y2 != y) {
          const double q[4][3] = {{x, std::min(y, y2), z1}, {x1, std::min(y, y2), z1},
                                  {x1, std::max(y, y2), z1}, {x, std::max(y, y2), z1}};
          ds_face(node, q, 4, Rgb{230, 215, 200}, rock, 1800, true);
        }
      }
    }
}

FLTW_Model canyon_canter() {
  FLTW_Model m;
  m.name = "canter";
  canyon_tiles(&m, &fltw_add_node(&m.nodes, FLTW_OBJECT, "ground"), true);
  return m;
}

// The sky over the canyon: a wide dome of clouds from below the rim of the
// walls, so that a look up or along the canyon meets clouds.
FLTW_Model canyon_dome() {
  using namespace ddsurf;
  FLTW_Model m;
  m.name = "candome";
  ds_dome(&fltw_add_node(&m.nodes, FLTW_OBJECT, "sky"), 29000, 0, -35000, 170000, -3000, 110000,
          22000, 34000, 16, Rgb{255, 255, 255}, ds_texture(&m, DS_SKY), 40000);
  // The desert beyond the level's box, out to the dome's rim: seen, never
  // driven on (the dome is not solid).
  FLTW_Node &desert = fltw_add_node(&m.nodes, FLTW_OBJECT, "desert");
  const int sand = ds_texture(&m, DS_SAND);
  const Box &b = kCanyonBox;
  const double R = 200000, y = 1100;
  const Box ring[4] = {{-R, R, -R, b.z0}, {-R, R, b.z1, R}, {-R, b.x0, b.z0, b.z1}, {b.x1, R, b.z0, b.z1}};
  for (const Box &r : ring) {
    const double q[4][3] = {{r.x0, y, r.z1}, {r.x1, y, r.z1}, {r.x1, y, r.z0}, {r.x0, y, r.z0}};
    ds_face(&desert, q, 4, Rgb{235, 225, 210}, sand, 6000);
  }
  return m;
}

// The water by region: the lake north of z -59268 at 757, the river east
// of x 35500 at 2636.1, the basin elsewhere at 689.
FLTW_Model canyon_canwat() {
  FLTW_Model m;
  m.name = "canwat";
  const int sea = fltw_add_texture(&m, "SEA000");
  FLTW_Node &o = fltw_add_node(&m.nodes, FLTW_OBJECT, "water");
  dd_floor(&o, kCanyonBox.x0, kCanyonBox.x1, CANYON_NORTH_Z, kCanyonBox.z1, 757, 4, WATERC, sea);
  dd_floor(&o, CANYON_RIVER_X, kCanyonBox.x1, kCanyonBox.z0, CANYON_NORTH_Z, 2636.1, 2, WATERC, sea);
  dd_floor(&o, kCanyonBox.x0, CANYON_RIVER_X, kCanyonBox.z0, CANYON_NORTH_Z, 689, 2, WATERC, sea);
  return m;
}

// The canyon's walls: a ridge along the west side and the east bank, with
// the parts the collision bank and the reset name.
FLTW_Model canyon_walls() {
  FLTW_Model m = dd_plain("canyon", 1500, ROCK,
                          "hoo,air,boa,fal,fr0,fr1,fr2,fr3,fr4,fr5,gt1,gt2,gt3,gt4,gt5,gt6,gt7,"
                          "gt8,gt9,g10,g11,g12,pn1,pn2,pn3,pr1,pr2,se1,se2,cdoor,inn");
  FLTW_Node &walls = fltw_add_node(&m.nodes, FLTW_OBJECT, "walls");
  const int rock = ddsurf::ds_texture(&m, ddsurf::DS_ROCK);
  ddsurf::ds_box(&walls, -9000, 4500, -35000, 1000, 4500, 61000, Rgb{230, 215, 200}, rock, 500);
  ddsurf::ds_box(&walls, 67000, 4500, -35000, 1000, 4500, 61000, Rgb{230, 215, 200}, rock, 500);
  // The walls keep their picture's own light: the banded rock reads the
  // same on the side away from the sun.
  for (FLTW_Face &f : walls.faces) f.light_mode = FLTW_LIGHT_FLAT;
  canyon_tiles(&m, &fltw_add_node(&m.nodes, FLTW_OBJECT, "cliffs"), false);
  return m;
}

FLTW_Model canyon_force() {
  FLTW_Model m;
  m.name = "force";
  dd_block(&fltw_add_node(&m.nodes, FLTW_OBJECT, "frame"), 27742, 1600, -77530 - 600, 900, 500,
           60, STEELC);
  FLTW_Node *door = dd_part(&m.nodes, "door");
  dd_block(&fltw_add_node(&door->children, FLTW_OBJECT, "p"), 27742, 0, -77530 - 600, 700, 250,
           40, GOLDC);
  FLTW_Node *sht = dd_part(&m.nodes, "sht");
  dd_block(&fltw_add_node(&sht->children, FLTW_OBJECT, "p"), 27742, 2200, -77530 - 600, 400, 100,
           40, GOLDC);
  return m;
}

FLTW_Model canyon_windows() {
  FLTW_Model m;
  m.name = "canwin";
  dd_block(&fltw_add_node(&m.nodes, FLTW_OBJECT, "frame"), 30000, 1500, -10000, 1500, 300, 1500,
           STEELC);
  for (int i = 0; i < 4; i++) {
    char name[8] = "gla0";
    name[3] = char('0' + i);
    FLTW_Node *pane = dd_part(&m.nodes, name);
    dd_block(&fltw_add_node(&pane->children, FLTW_OBJECT, "p"), 29000 + i * 700, 2100, -10000,
             300, 300, 20, GLASSC);
  }
  return m;
}

struct PlainRow {
  const char *file, *name;
  double size;
  Rgb colour;
  const char *parts;
  ddsurf::Shape shape = ddsurf::SHAPE_PLAIN;
};
const PlainRow kCanyonPlain[] = {
    {"cancave.flt", "cancave", 1500, ROCK, "fan1,fan2", ddsurf::SHAPE_ROCK},
    {"prop.flt", "prop", 300, STEELC, nullptr, ddsurf::SHAPE_GUN},
    {"hill.flt", "hill", 2000, GRASS, nullptr, ddsurf::SHAPE_ROCK},
    {"lights.flt", "lights", 200, GOLDC, nullptr, ddsurf::SHAPE_LAMP},
    {"cgt005.flt", "cgt005", 400, GRASS, nullptr, ddsurf::SHAPE_TREE},
    {"cgt011.flt", "cgt011", 400, GRASS, nullptr, ddsurf::SHAPE_TREE},
    {"tower.flt", "tower", 500, STEELC, "alm", ddsurf::SHAPE_TOWER},
    {"paa.flt", "paa", 800, GRASS, nullptr, ddsurf::SHAPE_TREE},
    {"aex002.flt", "aex002", 300, GOLDC, nullptr},
    {"cbridge.flt", "cbridge", 1200, STEELC, nullptr, ddsurf::SHAPE_BRIDGE},
    {"grate.flt", "grate", 400, STEELC, "lid,brn", ddsurf::SHAPE_GRATE},
    {"crate.flt", "crate", 200, SANDC, nullptr, ddsurf::SHAPE_CRATE},
    {"blimp.flt", "blimp", 800, Rgb{200, 200, 210}, "box", ddsurf::SHAPE_BLIMP},
    {"truck.flt", "truck", 300, Rgb{60, 110, 60}, nullptr, ddsurf::SHAPE_TRUCK},
    {"mine.flt", "mine", 100, STEELC, nullptr},
    {"mgun.flt", "mgun", 200, STEELC, "mov/flash,box", ddsurf::SHAPE_GUN},
    {"lasgun.flt", "lasgun", 250, STEELC, "mov", ddsurf::SHAPE_GUN},
    {"shield.flt", "shield", 400, WATERC, nullptr},
    {"time.flt", "time", 500, GOLDC, nullptr},
    {"torp.flt", "torp", 100, STEELC, nullptr},
    {"cdetail.flt", "cdetail", 300, GRASS, nullptr, ddsurf::SHAPE_TREE},
    {"birdanim.flt", "birdanim", 60, SANDC, nullptr},
    {"hovtnk.flt", "hovtnk", 300, STEELC, "trt/barrel,box", ddsurf::SHAPE_CAR},
    {"sub.flt", "sub", 800, STEELC, nullptr},
};

// Where the props stand (their files' own places): the bridge over the
// east river by its pickup, crates, lamps and trees by the start, the
// blimp high over the canyon, the truck parked on the plateau. The tower
// and the grate stay about the origin, where their parts turn (the
// beacon, the lid).
struct CanyonProp {
  const char *file;
  double x, y, z;
};
const CanyonProp kCanyonProps[] = {
    {"cbridge.flt", 44000, 2300, -80000}, {"crate.flt", 28000, 1200, 6000},
    {"blimp.flt", 30000, 9000, -40000}, {"truck.flt", 33000, 1200, -2000},
    {"hill.flt", 0, 1200, 0},           {"lights.flt", 24000, 1200, 7000},
    {"prop.flt", 2000, 1200, 3000},     {"cgt005.flt", 8000, 1200, 8000},
    {"cgt011.flt", 9000, 1200, 12000},
};

void canyon_models(std::vector<BuiltModel> *out) {
  out->push_back({"candome.flt", canyon_dome()});
  out->push_back({"canter.flt", canyon_canter()});
  out->push_back({"canyon.flt", canyon_walls()});
  out->push_back({"canwat.flt", canyon_canwat()});
  out->push_back({"force.flt", canyon_force()});
  out->push_back({"canwin.flt", canyon_windows()});
  for (const PlainRow &p : kCanyonPlain) {
    out->push_back({p.file, p.shape == ddsurf::SHAPE_PLAIN
                                ? dd_plain(p.name, p.size, p.colour, p.parts)
                                : ddsurf::ds_shaped(p.name, p.shape, p.size, p.colour, p.parts)});
    // The props the level places where their files put them stand on the
    // canyon's ground there, clear of the units' rounds.
    for (const CanyonProp &w : kCanyonProps)
      if (std::string(w.file) == p.file) ddsurf::ds_move(&out->back().model, w.x, w.y, w.z);
  }
  // The port ring: five sections that shots damage.
  out->push_back({"portring.flt", ddsurf::ds_port_ring("portring", 600, GOLDC)});
  for (BuiltModel &b : *out) b.model.units = 4;
}

const Animation kCanyonAnims[] = {
    {"FAL", 6, {200, 220, 255}}, {"SEA", 8, {40, 100, 160}}, {"GLO", 4, {255, 220, 120}},
    {"PAA", 4, {90, 130, 60}},   {"BIL", 4, {200, 60, 60}},  {"INT", 4, {60, 60, 200}},
    {"MMX", 4, {60, 200, 60}},   {"IGN", 4, {230, 120, 30}}, {"CRK", 1, {150, 95, 60}},
};
const Sound kCanyonSounds[] = {
    {"DOOR1.WAV", GD_SYNTH_SQUARE, 1.0}, {"DOOR_END.WAV", GD_SYNTH_NOISE, 0.5},
    {"GLASBRK.WAV", GD_SYNTH_NOISE, 0.6}, {"WIND.WAV", GD_SYNTH_NOISE, 2.0},
    {"ALARM.WAV", GD_SYNTH_SQUARE, 1.0},  {"BURNER.WAV", GD_SYNTH_NOISE, 1.0},
};
// A hint, and the results screen's voice line after the level.
const Sound kCanyonHints[] = {{"HIN010.WAV", GD_SYNTH_SINE, 0.6}, {"HIN019.WAV", GD_SYNTH_SINE, 0.6}};

void canyon_tour(std::vector<uint8_t> *out) {
  out->clear();
  constexpr int n = DD_TOUR_SAMPLES;
  std::vector<GD_TrackSample> camera(n), player(n);
  for (int i = 0; i < n; i++) {
    const float z = kCanyonStart.z - 150.0f * float(i);
    camera[i] = {{kCanyonStart.x, 2600.0f, z + 2000.0f}, {-0.1f, 0.0f, 0.0f}, 0};
    player[i] = {{kCanyonStart.x, kCanyonStart.y, z}, {0.0f, 0.0f, 0.0f}, i % 32 == 31};
  }
  const GD_Track tracks[2] = {{0x10000u | 2u, "camera.trk", camera.data(), n},
                              {0x10000u | 2u, "player.trk", player.data(), n}};
  GD_write_metatrack(2, "CANTRK00.mtk", tracks, 2, out);
}

}  // namespace

int DD_canyon_model_count() {
  std::vector<BuiltModel> all;
  canyon_models(&all);
  return int(all.size());
}

std::string DD_canyon_model_file(int index) {
  std::vector<BuiltModel> all;
  canyon_models(&all);
  return index >= 0 && index < int(all.size()) ? all[size_t(index)].file : std::string();
}

int DD_write_canyon(const std::string &root,
                    int (*save)(const std::string &path, const std::vector<uint8_t> &bytes)) {
  const std::string dir = root + "/canyon/";
  std::vector<BuiltModel> all;
  canyon_models(&all);
  // The bank holds the surface pictures the ground, walls and sky wear.
  if (dd_write_built(dir, all, save) != 0 ||
      ddsurf::ds_write_bank(dir, kCanyonAnims, int(std::size(kCanyonAnims)), "canyon.t97",
                            save) != 0)
    return -1;
  std::vector<uint8_t> bytes;
  dd_sound_bank(kCanyonSounds, int(std::size(kCanyonSounds)), &bytes);
  if (save(dir + "canyon.s97", bytes) != 0) return -1;
  dd_sound_bank(kCanyonHints, int(std::size(kCanyonHints)), &bytes);
  if (save(dir + "can_hint.s97", bytes) != 0) return -1;
  canyon_tour(&bytes);
  return save(root + "/track/CANTRK00.mtk", bytes);
}
