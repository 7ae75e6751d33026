// The sea level's data (water/ and track/WATTRK00.mtk), all generated: the
// sea floor, the water surface, the island, the radar building and the oil
// rig as collision surfaces; every model the level imports, with the parts
// the level looks up by path as named groups; the texture bank and its
// animations; the two sound banks; the shark and glider paths.
//
// Coordinates below are the game's (y up, forward -z) and become the
// file's (z up) through dd_file(): game (x, y, z) is file (x, -z, y).

#include <cmath>
#include <cstdio>
#include <iterator>
#include <cstring>
#include <string>
#include <vector>

#include "dd_public.h"
#include "dd_shapes.h"
#include "fltw_public.h"
#include "gd_3df.h"
#include "gd_path.h"
#include "gd_sound.h"
#include "gd_track.h"
#include "gd_write.h"

namespace dd {



// One flat, lit face of four game-space corners, counter-clockwise seen
// from the side it faces, with its normal.
void dd_quad(FLTW_Node *node, const double (*game)[3], Rgb c, int texture, bool two_sided) {
  FLTW_Face &f = fltw_add_face(node, nullptr);
  fltw_face_color(&f, c.r, c.g, c.b);
  f.light_mode = FLTW_LIGHT_LIT;
  f.texture = texture;
  f.draw_type = two_sided ? FLTW_DRAW_SOLID_TWO_SIDED : FLTW_DRAW_SOLID;
  double p[4][3];
  for (int i = 0; i < 4; i++) {
    p[i][0] = game[i][0];
    p[i][1] = -game[i][2];
    p[i][2] = game[i][1];
  }
  double u[3], v[3];
  for (int a = 0; a < 3; a++) {
    u[a] = p[1][a] - p[0][a];
    v[a] = p[2][a] - p[0][a];
  }
  double n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
  double l = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
  for (int i = 0; i < 4; i++) {
    FLTW_Vertex &vx = fltw_face_vertex(&f, p[i][0], p[i][1], p[i][2]);
    vx.has_normal = true;
    for (int a = 0; a < 3; a++) vx.normal[a] = float(l > 0 ? n[a] / l : 0);
    if (texture >= 0) {
      vx.has_uv = true;
      vx.uv[0] = float(p[i][0] / 4000.0);
      vx.uv[1] = float(p[i][1] / 4000.0);
    }
  }
}

// A level floor: tiles x tiles upward faces at height y over the
// rectangle x0..x1, z0..z1 (game space).
void dd_floor(FLTW_Node *node, double x0, double x1, double z0, double z1, double y, int tiles,
              Rgb c, int texture) {
  for (int i = 0; i < tiles; i++)
    for (int k = 0; k < tiles; k++) {
      double a = x0 + (x1 - x0) * i / tiles, b = x0 + (x1 - x0) * (i + 1) / tiles;
      double d = z0 + (z1 - z0) * k / tiles, e = z0 + (z1 - z0) * (k + 1) / tiles;
      // Counter-clockwise from above (+y): in game x-z seen from +y, the
      // turn x -> -z is positive.
      const double q[4][3] = {{a, y, e}, {b, y, e}, {b, y, d}, {a, y, d}};
      dd_quad(node, q, c, texture, false);
    }
}

// A box of game-space half sizes about a centre: the top and the four
// sides (a block standing on something).
void dd_block(FLTW_Node *node, double cx, double cy, double cz, double hx, double hy, double hz,
              Rgb c) {
  const double x0 = cx - hx, x1 = cx + hx, y0 = cy - hy, y1 = cy + hy, z0 = cz - hz, z1 = cz + hz;
  const double faces[6][4][3] = {
      {{x0, y1, z1}, {x1, y1, z1}, {x1, y1, z0}, {x0, y1, z0}},  // top
      {{x0, y0, z0}, {x1, y0, z0}, {x1, y0, z1}, {x0, y0, z1}},  // bottom
      {{x0, y0, z1}, {x1, y0, z1}, {x1, y1, z1}, {x0, y1, z1}},  // +z
      {{x1, y0, z0}, {x0, y0, z0}, {x0, y1, z0}, {x1, y1, z0}},  // -z
      {{x1, y0, z1}, {x1, y0, z0}, {x1, y1, z0}, {x1, y1, z1}},  // +x
      {{x0, y0, z0}, {x0, y0, z1}, {x0, y1, z1}, {x0, y1, z0}},  // -x
  };
  for (const auto &f : faces) dd_quad(node, f, c, -1, false);
}

// The named part path a/b/c below list, made when missing; returns its
// group node.
FLTW_Node *dd_part(std::vector<FLTW_Node> *list, const std::string &path) {
  size_t slash = path.find('/');
  std::string head = path.substr(0, slash);
  FLTW_Node *node = nullptr;
  for (FLTW_Node &n : *list)
    if (n.kind == FLTW_GROUP && n.name == head) node = &n;
  if (!node) node = &fltw_add_node(list, FLTW_GROUP, head.c_str());
  return slash == std::string::npos ? node : dd_part(&node->children, path.substr(slash + 1));
}

// A plain model: a body and the named parts, each a small block of its
// own (parts separated by '/' nest; ',' separates them).
FLTW_Model dd_plain(const char *name, double size, Rgb c, const char *parts) {
  FLTW_Model m;
  m.name = name;
  dd_block(&fltw_add_node(&m.nodes, FLTW_OBJECT, "body"), 0, size / 2, 0, size, size / 2, size, c);
  std::string all = parts ? parts : "";
  int n = 0;
  for (size_t at = 0; at < all.size();) {
    size_t end = all.find(',', at);
    if (end == std::string::npos) end = all.size();
    std::string path = all.substr(at, end - at);
    at = end + 1;
    if (path.empty()) continue;
    FLTW_Node *part = dd_part(&m.nodes, path);
    double off = size * (0.3 + 0.15 * (n++ % 8));
    dd_block(&fltw_add_node(&part->children, FLTW_OBJECT, "p"), off - size, size * 1.2, 0,
             size / 6, size / 6, size / 6, Rgb{c.b, c.r, c.g});
  }
  return m;
}

}  // namespace dd

using namespace dd;

namespace {

struct PlainModel {
  const char *file;
  const char *name;
  double size;
  Rgb colour;
  const char *parts;
};

const Rgb SAND{210, 190, 130}, SEA{30, 80, 150}, STEEL{110, 115, 125}, RUST{150, 80, 40},
    GREYS{160, 160, 170}, PALMG{50, 140, 60}, WHITE{235, 235, 235}, GOLD{230, 200, 40};

// The models that are plain blocks with their named parts.
const PlainModel dd_plain_models[] = {
    {"wattop.flt", "wattop", 3000, WHITE, "cloud,usun,sky"},
    {"surface.flt", "surface", 2000, SEA, "up,down,hilite,uhilite0"},
    {"wint.flt", "wint", 1500, STEEL, "black,waterer"},
    {"winttrgt.flt", "winttrgt", 900, STEEL,
     "tnk01/exp01,tnk01/good01,tnk02/exp02,tnk02/good02,tnk03/exp03,tnk03/good03,tnk04/exp04,"
     "tnk04/good04,r01/a01,r02/a02,r03/a03,r04/a04"},
    {"ship.flt", "ship", 1200, GREYS, "t0,t1,t2,t3,t4"},
    {"wshiprfl.flt", "wshiprfl", 1200, SEA, nullptr},
    {"wreflect.flt", "wreflect", 1500, SEA, nullptr},
    {"wreflsky.flt", "wreflsky", 3000, SEA, nullptr},
    {"wrefloil.flt", "wrefloil", 1500, SEA, nullptr},
    {"sglanim.flt", "sglanim", 150, WHITE, nullptr},
    {"splbig.flt", "splbig", 300, WHITE, nullptr},
    {"splbigr.flt", "splbigr", 300, WHITE, nullptr},
    {"wgun.flt", "wgun", 800, STEEL, "off,base,yro/xro/recoil,flash,yy1,yy2"},
    {"particle.flt", "particle", 20, WHITE, nullptr},
    {"aex002.flt", "aex002", 300, GOLD, nullptr},
    {"palm.flt", "palm", 300, PALMG, nullptr},
    {"dingy.flt", "dingy", 200, RUST, nullptr},
    {"teleport.flt", "teleport", 1500, GOLD, "rotate"},
    {"multiblk.flt", "multiblk", 3000, STEEL, nullptr},
    {"float.flt", "float", 100, RUST, nullptr},
    {"wshield.flt", "wshield", 1000, SEA, "sh0,sh1,sh2,sh3"},
    {"shield.flt", "shield", 60, SEA, nullptr},
    {"sharkani.flt", "sharkani", 300, GREYS, nullptr},
    {"747WAT.flt", "747WAT", 2500, WHITE, nullptr},
    {"boattnk.flt", "boattnk", 300, RUST, "trt/barrel,mst"},
    {"wintnot.flt", "wintnot", 1500, STEEL, "nn,CELING,FLOOR,XTENSHUN,ee,e,ss,w,ww,n"},
    {"subwat.flt", "subwat", 1500, STEEL, nullptr},
    {"submini.flt", "submini", 400, STEEL, nullptr},
    {"lasgun.flt", "lasgun", 300, STEEL, nullptr},
    {"time.flt", "time", 500, GOLD, nullptr},
    {"nukeico1.flt", "nukeico1", 300, GOLD, nullptr},
    {"nukeico2.flt", "nukeico2", 300, GOLD, nullptr},
    {"nukeico3.flt", "nukeico3", 300, GOLD, nullptr},
    {"nukeico4.flt", "nukeico4", 300, GOLD, nullptr},
    {"nukeico5.flt", "nukeico5", 300, GOLD, nullptr},
    {"torp.flt", "torp", 100, STEEL, nullptr},
    {"wed.flt", "wed", 400, SEA, nullptr},
};

// The fish files and the definitions the level imports them as.
const char *const dd_fish_files[DD_WATER_FISH] = {"fish01", "fish06", "fish08", "fish12",
                                                  "fish14", "fish15", "fish18", "fish21"};

FLTW_Model dd_fish(int kind) {
  FLTW_Model m;
  m.name = dd_fish_files[kind];
  // Ten tail frames ".../FISHkk00" to ".../FISHkk09", each a small block
  // turned a little further.
  for (int f = 0; f < 10; f++) {
    char name[16];
    std::snprintf(name, sizeof name, "FISH%02d%02d", kind, f);
    FLTW_Node *part = dd_part(&m.nodes, name);
    dd_block(&fltw_add_node(&part->children, FLTW_OBJECT, "p"), (f - 5) * 3.0, 0, 0, 20, 10, 40,
             Rgb{200 - kind * 20, 100 + kind * 15, 60 + f * 10});
  }
  return m;
}

// The surfaces. Each is lit so that an import with retained materials
// names its colours "<model>/<n>".
FLTW_Model dd_watflr() {
  FLTW_Model m;
  m.name = "watflr";
  const int sand = fltw_add_texture(&m, "WFL000");
  dd_floor(&fltw_add_node(&m.nodes, FLTW_OBJECT, "floor"), DD_WATER_MIN_X - DD_WATER_MARGIN, DD_WATER_MAX_X + DD_WATER_MARGIN,
           DD_WATER_MIN_Z - DD_WATER_MARGIN,
           DD_WATER_MAX_Z + DD_WATER_MARGIN, DD_WATER_FLOOR_Y, 4, SAND, sand);
  // The gate the battle subs' leader opens.
  FLTW_Node *gate = dd_part(&m.nodes, "not");
  dd_block(&fltw_add_node(&gate->children, FLTW_OBJECT, "p"), -150000, DD_WATER_FLOOR_Y + 500,
           -40000, 2000, 500, 2000, RUST);
  return m;
}

FLTW_Model dd_water() {
  FLTW_Model m;
  m.name = "water";
  const int wave = fltw_add_texture(&m, "WAV000");
  dd_floor(&fltw_add_node(&m.nodes, FLTW_OBJECT, "sea"), DD_WATER_MIN_X - DD_WATER_MARGIN, DD_WATER_MAX_X + DD_WATER_MARGIN,
           DD_WATER_MIN_Z - DD_WATER_MARGIN,
           DD_WATER_MAX_Z + DD_WATER_MARGIN, DD_WATER_SURFACE_Y, 4, SEA, wave);
  // The wave frames ".../01" to ".../28": sheets on the surface around
  // the start, each a little further along.
  for (int i = 1; i <= 28; i++) {
    char name[4];
    std::snprintf(name, sizeof name, "%02d", i);
    FLTW_Node *part = dd_part(&m.nodes, name);
    FLTW_Node &o = fltw_add_node(&part->children, FLTW_OBJECT, "w");
    const double x = -150000 + i * 500.0, z = -32000;
    const double q[4][3] = {{x, DD_WATER_SURFACE_Y, z + 3000},
                            {x + 4000, DD_WATER_SURFACE_Y, z + 3000},
                            {x + 4000, DD_WATER_SURFACE_Y, z},
                            {x, DD_WATER_SURFACE_Y, z}};
    dd_quad(&o, q, WHITE, wave, true);
  }
  return m;
}

FLTW_Model dd_watcave() {
  FLTW_Model m;
  m.name = "watcave";
  dd_floor(&fltw_add_node(&m.nodes, FLTW_OBJECT, "floor"), DD_WATER_MIN_X, DD_WATER_CAVE_X,
           DD_WATER_MIN_Z, DD_WATER_MAX_Z, DD_WATER_CAVE_Y, 2, RUST, -1);
  return m;
}

// A raised flat: a top face at height y over the rectangle and four sides
// down to the sea floor.
FLTW_Model dd_raised(const char *name, const double *rect, double y, Rgb c, const char *parts) {
  FLTW_Model m = dd_plain(name, 1, c, parts);
  m.nodes.erase(m.nodes.begin());  // no body block: the raised flat is the body
  FLTW_Node body;
  body.kind = FLTW_OBJECT;
  body.name = "top";
  const double hy = (y - DD_WATER_FLOOR_Y) / 2;
  dd_block(&body, (rect[0] + rect[1]) / 2, DD_WATER_FLOOR_Y + hy, (rect[2] + rect[3]) / 2,
           (rect[1] - rect[0]) / 2, hy, (rect[3] - rect[2]) / 2, c);
  m.nodes.insert(m.nodes.begin(), body);
  return m;
}

}  // namespace

namespace dd {

// The texture animations: name, frame count; each frame a 32 x 32 4-4-4-4
// picture of its own colour, the bank holding frame 0 as "<NAME>000".
void dd_anim_frame(const Animation &a, int f, std::vector<uint8_t> *texels) {
  std::vector<uint8_t> rgba;
  const int n = DD_EFFECT_SIZE;
  for (int y = 0; y < n; y++)
    for (int x = 0; x < n; x++) {
      // A band that moves one step a frame, so the frames differ.
      const bool band = ((x + y + f * 4) / 4) % 2 == 0;
      const int k = band ? 255 : 160;
      rgba.insert(rgba.end(), {uint8_t(a.colour.r * k / 255), uint8_t(a.colour.g * k / 255),
                               uint8_t(a.colour.b * k / 255), 255});
    }
  DD_pack_4444(rgba, texels);
}

// Sounds of the level and its hints.
void dd_sound_bank(const Sound *sounds, int count, std::vector<uint8_t> *out) {
  std::vector<std::vector<uint8_t>> waves(static_cast<size_t>(count));
  std::vector<GD_S97Sound> list;
  for (int i = 0; i < count; i++) {
    std::string name(sounds[i].file_name);
    name = name.substr(0, name.find('.'));
    GD_Synth spec{};
    spec.kind = sounds[i].kind;
    spec.rate = 22050;
    spec.seconds = sounds[i].seconds;
    spec.hz = GD_pitch_for_name(name.c_str());
    spec.hz_end = spec.hz * 2.0;
    spec.amplitude = 0.5;
    spec.fade = 0.02;
    spec.seed = uint32_t(name.size() * 7919u + unsigned(i));
    std::vector<int16_t> samples;
    GD_synth(spec, &samples);
    GD_samples_to_wave(samples, spec.rate, 16, &waves[size_t(i)]);
  }
  for (int i = 0; i < count; i++)
    list.push_back({sounds[i].file_name, waves[size_t(i)].data(), waves[size_t(i)].size()});
  out->clear();
  GD_write_s97(list.data(), count, out);  // the names fit: it cannot fail
}


int dd_write_level_files(const std::string &dir, const std::vector<BuiltModel> &all,
                         const Animation *animations, int count, const char *bank,
                         int (*save)(const std::string &path, const std::vector<uint8_t> &bytes)) {
  for (const BuiltModel &b : all) {
    std::vector<uint8_t> bytes;
    std::string error;
    if (fltw_write(&b.model, &bytes, &error) != 0) {
      std::fprintf(stderr, "krv_make_demo_data: %s: %s\n", b.file.c_str(), error.c_str());
      return -1;
    }
    if (save(dir + b.file, bytes) != 0) return -1;
  }
  // The bank: every animation's first frame under the
  // name its animation plays into.
  std::vector<std::vector<uint8_t>> first(static_cast<size_t>(count));
  std::vector<std::string> names;
  std::vector<GD_T97Entry> entries;
  for (size_t i = 0; i < size_t(count); i++) {
    const Animation &a = animations[i];
    dd_anim_frame(a, 0, &first[i]);
    names.push_back(std::string(a.name) + "000");
    std::vector<std::vector<uint8_t>> frames(size_t(a.frames));
    for (int f = 0; f < a.frames; f++) {
      std::vector<uint8_t> texels;
      dd_anim_frame(a, f, &texels);
      GD_3dfImage image{"argb4444", DD_EFFECT_SIZE, DD_EFFECT_SIZE, 1, 1, texels.data(),
                        texels.size()};
      GD_write_3df(image, &frames[size_t(f)]);
    }
    std::vector<uint8_t> bytes;
    GD_write_anis(frames, &bytes);
    if (save(dir + a.name + ".t97", bytes) != 0) return -1;
  }
  for (size_t i = 0; i < size_t(count); i++) {
    GD_T97Entry e = {};
    e.name = names[i].c_str();
    const int32_t words[6] = {DD_EFFECT_SIZE, DD_EFFECT_SIZE, DD_FSM_LOD, DD_FSM_LOD,
                              DD_FSM_ASPECT, DD_FSM_FORMAT};
    for (int w = 0; w < 6; w++) e.info_words[w] = words[w];
    e.texels = first[i].data();
    e.texel_bytes = first[i].size();
    entries.push_back(e);
  }
  std::vector<uint8_t> bytes;
  GD_write_t97(entries.data(), int(entries.size()), &bytes);
  return save(dir + bank, bytes);
}

}  // namespace dd

namespace {

void dd_all_models(std::vector<BuiltModel> *out) {
  out->push_back({"watflr.flt", dd_watflr()});
  out->push_back({"water.flt", dd_water()});
  out->push_back({"watcave.flt", dd_watcave()});
  out->push_back({"island.flt", dd_raised("island", DD_WATER_ISLAND, DD_WATER_ISLAND_Y, SAND,
                                          nullptr)});
  out->push_back({"wbuild.flt", dd_raised("wbuild", DD_WATER_WBUILD, DD_WATER_WBUILD_Y, GREYS,
                                          "whatslef,cment,rd1,rd2,tw1,tw2")});
  out->push_back({"oilrig.flt", dd_raised("oilrig", DD_WATER_OILRIG, DD_WATER_OILRIG_Y, RUST,
                                          "pump")});
  for (const PlainModel &p : dd_plain_models)
    out->push_back({p.file, dd_plain(p.name, p.size, p.colour, p.parts)});
  for (int k = 0; k < DD_WATER_FISH; k++)
    out->push_back({std::string(dd_fish_files[k]) + ".flt", dd_fish(k)});
  // The level's coordinates are the scene's own units, feet: the import
  // keeps them as written.
  for (BuiltModel &b : *out) b.model.units = 4;
}

const Animation dd_animations[] = {
    {"WTL", 8, {40, 120, 200}},  {"WAV", 8, {30, 90, 170}},  {"BTP", 4, {150, 80, 40}},
    {"MST", 4, {200, 200, 200}}, {"PRP", 6, {90, 90, 90}},   {"WFL", 6, {210, 190, 130}},
    {"SPL", 6, {235, 235, 255}}, {"GLO", 4, {255, 220, 120}}, {"FW4", 8, {80, 200, 255}},
    {"WED", 6, {60, 200, 90}},
};

const Sound dd_level_sounds[] = {
    {"WIND.WAV", GD_SYNTH_NOISE, 2.0},     {"CAVITATE.WAV", GD_SYNTH_SQUARE, 1.5},
    {"RADAR.WAV", GD_SYNTH_SINE, 1.0},     {"CLAPOTIS.WAV", GD_SYNTH_NOISE, 1.5},
    {"GUNROTAT.WAV", GD_SYNTH_SQUARE, 0.8}, {"SHILDHIT.WAV", GD_SYNTH_SWEEP, 0.5},
    {"SHILD.WAV", GD_SYNTH_SINE, 0.4},     {"SPLASH.WAV", GD_SYNTH_NOISE, 0.6},
};
const Sound dd_hint_sounds[] = {
    {"HIN023.WAV", GD_SYNTH_SINE, 0.6}, {"HIN024.WAV", GD_SYNTH_SINE, 0.6},
    {"HIN025.WAV", GD_SYNTH_SINE, 0.6}, {"HIN026.WAV", GD_SYNTH_SINE, 0.6},
    {"HIN027.WAV", GD_SYNTH_SINE, 0.6}, {"HIN028.WAV", GD_SYNTH_SINE, 0.6},
    {"HIN029.WAV", GD_SYNTH_SINE, 0.6}, {"HIN031.WAV", GD_SYNTH_SINE, 0.6},
    {"HIN032.WAV", GD_SYNTH_SINE, 0.6}, {"HIN039.WAV", GD_SYNTH_SINE, 0.6},
};

// A closed path of keys around a centre: radius r at height y, one turn
// in period seconds.
void dd_loop_path(double cx, double cz, double r, double y, double period,
                  std::vector<uint8_t> *out) {
  GD_PathKey keys[9];
  for (int i = 0; i < 9; i++) {
    const double a = 2 * 3.14159265358979 * i / 8;
    keys[i] = {{float(cx + r * std::sin(a)), float(y), float(cz + r * std::cos(a))},
               {0, float(a + 3.14159265358979 / 2), 0},
               float(period * i / 8)};
  }
  out->clear();
  GD_write_mmm(keys, 9, out);
}

}  // namespace

const double DD_WATER_ISLAND[4] = {-125000, -105000, -20000, 0};
const double DD_WATER_WBUILD[4] = {-152000, -146000, -53000, -46000};
const double DD_WATER_OILRIG[4] = {-92000, -86000, 14000, 20000};

int DD_water_model_count() {
  std::vector<BuiltModel> all;
  dd_all_models(&all);
  return int(all.size());
}

std::string DD_water_model_file(int index) {
  std::vector<BuiltModel> all;
  dd_all_models(&all);
  return index >= 0 && index < int(all.size()) ? all[size_t(index)].file : std::string();
}

void DD_water_tour(std::vector<uint8_t> *out) {
  out->clear();
  constexpr int n = DD_TOUR_SAMPLES;
  std::vector<GD_TrackSample> camera(n), player(n);
  for (int i = 0; i < n; i++) {
    // Along the start's heading over the water, the camera behind and above.
    const float x = -145803.0f - 100.0f * float(i);
    camera[i] = {{x + 2000.0f, 7000.0f, -29124.0f}, {-0.1f, 1.62f, 0.0f}, 0};
    player[i] = {{x, 6262.0f, -29124.0f}, {0.0f, 1.62f, 0.0f}, i % 32 == 31};
  }
  const GD_Track tracks[2] = {{0x10000u | DD_WATER_LEVEL, "camera.trk", camera.data(), n},
                              {0x10000u | DD_WATER_LEVEL, "player.trk", player.data(), n}};
  GD_write_metatrack(DD_WATER_LEVEL, "WATTRK00.mtk", tracks, 2, out);
}

int DD_write_water(const std::string &root,
                   int (*save)(const std::string &path, const std::vector<uint8_t> &bytes)) {
  const std::string dir = root + "/water/";
  std::vector<BuiltModel> all;
  dd_all_models(&all);
  std::vector<uint8_t> bytes;
  if (dd_write_level_files(dir, all, dd_animations, int(std::size(dd_animations)), "water.t97",
                           save) != 0)
    return -1;
  dd_sound_bank(dd_level_sounds, int(std::size(dd_level_sounds)), &bytes);
  if (save(dir + "water.s97", bytes) != 0) return -1;
  dd_sound_bank(dd_hint_sounds, int(std::size(dd_hint_sounds)), &bytes);
  if (save(dir + "wat_hint.s97", bytes) != 0) return -1;
  // Shark paths under water, glider paths above it; the lists end at the
  // first number without a file.
  for (int i = 0; i < DD_WATER_SHARK_PATHS; i++) {
    char name[32];
    std::snprintf(name, sizeof name, "watshk%02d.mmm", i);
    dd_loop_path(-140000 + i * 8000, -30000, 3000 + i * 500, 4000, 40, &bytes);
    if (save(dir + name, bytes) != 0) return -1;
  }
  for (int i = 0; i < DD_WATER_GLIDE_PATHS; i++) {
    char name[32];
    std::snprintf(name, sizeof name, "watsgl%02d.mmm", i);
    dd_loop_path(-120000 + i * 9000, 10000, 6000, 8000 + i * 300, 30, &bytes);
    if (save(dir + name, bytes) != 0) return -1;
  }
  DD_water_tour(&bytes);
  return save(root + "/track/WATTRK00.mtk", bytes);
}
