// The demo data builder: a data tree laid out as the game program expects
// it, with generated content only.
//   <dir>/junk/kvchoice.lgn   the language choice ("E")
//   <dir>/junk/kv_eng.lgn     the English texts, scrambled
//   <dir>/junk/junk.t97       the common texture bank (generated patterns)
//   <dir>/junk/junk.s97, load.s97, eastern.s97   the common sound banks (synthesised)
//   <dir>/junk/krovane.ifr    the force-feedback project (the nine effects)
//   <dir>/cd/trackNN.wav      the CD's music tracks 2 to 8 (track 1 is the data track)
//   <dir>/junk/rx_trail.rgb   the weapons' trail and smoke textures (SGI,
//   <dir>/junk/rx_smoke.rgb   RGBA, generated)
//   <dir>/junk/*.flt         the shared models (OpenFlight, generated)
//   <dir>/junk/aex000.rgb .. aex017.rgb, fire00.rgb .. fire15.rgb,
//                             rx_bubl.rgb   the explosion and fire
//                             billboards' frames and the bubble (SGI, RGBA)
//   <dir>/junk/fsm.flt, fsm.t97   the big explosion and its animation
//   <dir>/junk/dig000.3df, DIG.t97  the countdown's digits
//   <dir>/track/PRATRK00.mtk  Prairie's tour (a camera and one PLAYER track)
//   <dir>/junk/main.bin, options.bin, controls.bin, solo.bin, level.bin
//                             the menu screens (screen images, items labelled)
//   <dir>/junk/cre.cre        the credits text
//   <dir>/prairie/            level Prairie's world (DD_write_prairie)
//   <dir>/chicago/            level Chicago's city (DD_write_chicago)
//   <dir>/run/                the working directory, so "..\junk" resolves
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The language files' byte scrambling: bits 3 and 7 exchanged, then all
// eight bits inverted. The plain text must end with '*', the reader's end
// mark; a text without it gets one appended.
void DD_scramble_language(const std::string &plain, std::vector<uint8_t> *out);

// The English texts, one entry per line in text-number order, ready to be
// scrambled (CR LF line ends, a comment heading, the '*' end mark).
std::string DD_english_text();
int DD_english_text_count();

// The common texture bank: plain entries with generated patterns
// ("checker.rgb", "ramp.rgb", the font "ALPHABET.rgb") and a converted one ("camo.3df": 32 x 32
// texels of 5-6-5, the camouflage picture).
void DD_common_bank(std::vector<uint8_t> *out);
constexpr int DD_CAMO_SIZE = 32;
// The converted entry's description: one level of 32 (the Glide level
// code 3), square (aspect code 3), RGB 5-6-5 (format code 0xA).
constexpr int DD_CAMO_LOD = 3, DD_CAMO_ASPECT = 3, DD_CAMO_FORMAT = 0xA;
// The camouflage picture, RGB, top row first, each value exact in 5-6-5.
void DD_camo_picture(std::vector<uint8_t> *out);
// A picture packed as little-endian 5-6-5 texels, two bytes a pixel.
void DD_pack_565(const std::vector<uint8_t> &rgb, std::vector<uint8_t> *texels);

// The sound banks and CD tracks, each written with save (0 or -1).
int DD_write_sound(const std::string &root,
                   int (*save)(const std::string &path, const std::vector<uint8_t> &bytes));
// The trail and smoke textures: DD_EFFECT_SIZE square, RGBA, top row
// first.
constexpr int DD_EFFECT_SIZE = 32;
void DD_trail_texture(std::vector<uint8_t> *out);
void DD_smoke_texture(std::vector<uint8_t> *out);
// The gun's tracer streak (the bullet model's texture, an entry of the
// common bank junk.t97): DD_EFFECT_SIZE square, RGBA, the streak running
// top to bottom, the same either way up.
constexpr const char *DD_TRACER_TEXTURE = "TRACER.rgb";
void DD_tracer_texture(std::vector<uint8_t> *out);
// The laser beam's glow (laserpov.flt's texture, in the common bank): a
// red band with a white core across the picture's width, the same all
// along its height; DD_EFFECT_SIZE square, RGBA.
constexpr const char *DD_BEAM_TEXTURE = "BEAM.rgb";
void DD_beam_texture(std::vector<uint8_t> *out);
// The burning wreckage's pictures (the BURN model's, entries of the common
// bank): charred metal with embers, and a flame, its foot at the bottom
// row; DD_EFFECT_SIZE square, RGB, top row first.
constexpr const char *DD_SCORCH_TEXTURE = "SCORCH.rgb";
constexpr const char *DD_FLAME_TEXTURE = "FLAME.rgb";
void DD_scorch_picture(std::vector<uint8_t> *out);
void DD_flame_picture(std::vector<uint8_t> *out);
// The font atlas ALPHABET ("ALPHABET.rgb" in the common bank): an 8 x 8
// grid of glyph cells, DD_ALPHABET_SIZE square, RGBA, top row first
// (white, the glyphs' coverage in alpha).
constexpr int DD_ALPHABET_SIZE = 128;
void DD_alphabet_texture(std::vector<uint8_t> *out);

// The explosion billboard's 18 frames, the fire's 16 and the bubble, each
// DD_EFFECT_SIZE square, RGBA, top row first; written into junk/ by
// DD_write_effects (0 or -1).
constexpr int DD_EXPLOSION_FRAMES = 18;
constexpr int DD_FIRE_FRAMES = 16;
void DD_explosion_frame(int index, std::vector<uint8_t> *out);
void DD_fire_frame(int index, std::vector<uint8_t> *out);
void DD_bubble_texture(std::vector<uint8_t> *out);
int DD_write_effects(const std::string &junk,
                     int (*save)(const std::string &path, const std::vector<uint8_t> &bytes));
// The big explosion: fsm.flt, a square textured with DD_FSM_TEXTURE, and
// fsm.t97, the ANIS animation of DD_FSM_FRAMES 32 x 32 4-4-4-4 frames that
// plays in that texture (the common bank holds its first frame).
constexpr int DD_FSM_FRAMES = 12;
constexpr const char *DD_FSM_TEXTURE = "FSM000";
constexpr int DD_FSM_LOD = 3, DD_FSM_ASPECT = 3, DD_FSM_FORMAT = 0xC;
void DD_pack_4444(const std::vector<uint8_t> &rgba, std::vector<uint8_t> *texels);
void DD_fsm_frame(int index, std::vector<uint8_t> *texels);
int DD_write_fsm(const std::string &junk,
                 int (*save)(const std::string &path, const std::vector<uint8_t> &bytes));
// The countdown's digits 0 to 3: dig000.3df (digit 0) and DIG.t97, the
// ANIS animation whose frame d shows digit d; 32 x 32 4-4-4-4 each.
constexpr int DD_DIGITS = 4;
void DD_digit_frame(int digit, std::vector<uint8_t> *texels);
int DD_write_digits(const std::string &junk,
                    int (*save)(const std::string &path, const std::vector<uint8_t> &bytes));

// The shared models (OpenFlight files in junk/), each built from
// procedural solids with the parts the game looks up by name.
int DD_model_count();
const char *DD_model_file(int index);  // "tank.flt" ...; null outside the table
// The network game's models (veh00.flt .. veh07.flt and the pickups),
// written beside them.
int DD_net_model_count();
const char *DD_net_model_file(int index);
struct FLTW_Model;
// The shared model written as `file` ("racep.flt" ...): 0, or -1 (out
// untouched) for a name outside the table.
int DD_model(const char *file, FLTW_Model *out);
int DD_write_models(const std::string &junk,
                    int (*save)(const std::string &path, const std::vector<uint8_t> &bytes));

// Prairie's tour: level 0, two tracks of DD_TOUR_SAMPLES samples (three
// seconds), the camera and a PLAYER actor that fires once a second.
constexpr uint32_t DD_TOUR_LEVEL = 0;
constexpr int DD_TOUR_SAMPLES = 96;
void DD_prairie_tour(std::vector<uint8_t> *out);
// The controls screen's binding slots, in slot order (slot 18 is not on
// the screen): each box's rectangle in normalised screen coordinates, as
// the controls menu's cursor rows place them, and the action it binds.
struct DD_ControlSlot {
  int slot;
  float x0, y0, x1, y1;
  const char *action;
};
constexpr DD_ControlSlot DD_CONTROL_SLOT[] = {
    {0, -0.895f, 0.308f, -0.554f, 0.361f, "THRUST"},
    {1, -0.895f, 0.242f, -0.554f, 0.290f, "REVERSE"},
    {2, -0.895f, 0.171f, -0.554f, 0.220f, "SLIDE R"},
    {3, -0.895f, 0.099f, -0.554f, 0.149f, "SLIDE L"},
    {4, -0.895f, 0.029f, -0.554f, 0.079f, "CLIMB"},
    {5, -0.895f, -0.043f, -0.554f, 0.007f, "DESCEND"},
    {6, -0.895f, -0.185f, -0.554f, -0.135f, "TURN R"},
    {7, -0.895f, -0.256f, -0.554f, -0.207f, "TURN L"},
    {8, -0.895f, -0.324f, -0.554f, -0.277f, "NOSE UP"},
    {9, -0.895f, -0.398f, -0.554f, -0.347f, "NOSE DN"},
    {10, -0.296f, 0.311f, 0.041f, 0.361f, "FIRE GUN"},
    {11, -0.296f, 0.238f, 0.041f, 0.291f, "FIRE ITEM"},
    {12, -0.296f, -0.400f, 0.041f, -0.348f, "HUD LAYOUT"},
    {13, -0.296f, -0.260f, 0.041f, -0.206f, "ZOOM IN"},
    {14, -0.296f, -0.326f, 0.041f, -0.277f, "ZOOM OUT"},
    {15, -0.296f, -0.045f, 0.041f, 0.007f, "LOOK RIGHT"},
    {16, -0.296f, -0.117f, 0.041f, -0.065f, "LOOK LEFT"},
    {17, -0.296f, -0.187f, 0.041f, -0.136f, "LOOK BACK"},
    {19, -0.296f, 0.168f, 0.041f, 0.219f, "NEXT WEAPON"},
    {20, -0.296f, 0.095f, 0.041f, 0.147f, "NEXT ITEM"},
};
constexpr int DD_CONTROL_SLOTS = int(sizeof DD_CONTROL_SLOT / sizeof DD_CONTROL_SLOT[0]);
// The menu screens' images and the credits, each written with save.
int DD_write_screens(const std::string &junk,
                     int (*save)(const std::string &path, const std::vector<uint8_t> &bytes));
// The credits: lines ending in CR LF, then '*'.
std::string DD_credits_text();

// The tunnel level under <root>/tunnel: its 91 models and gear10.flt, the
// bank "tunnel.t97" (S10000 .. S10006 and the animations' first frames),
// the animations (FIL.t97 ...), "tunnel.s97", "tun_hint.s97", and the tour
// <root>/track/TUNTRK00.mtk.
int DD_tunnel_model_count();
const char *DD_tunnel_model_file(int index);
int DD_write_tunnel(const std::string &root,
                    int (*save)(const std::string &path, const std::vector<uint8_t> &bytes));

// Level Prairie's world under <dir>/prairie: the models its script
// imports (terrain, tunnel, lake, scenery, trees, masts, blimp, port ring,
// buoy, slow marker), prairie.t97, the animations FIB, LAK, SLO, BIL, INT,
// MMX and IGN (.t97, ANIS) and the sound banks prairie.s97 and pra_hint.s97.
// The fixed ground points of the level (game coordinates, y up): the
// terrain lies DD_GROUND_BELOW under each point that has a height, flat
// within 120 units of it.
struct DD_GroundPoint {
  const char *what;
  float x, y, z;
};
constexpr double DD_GROUND_BELOW = 30;
const DD_GroundPoint *DD_prairie_surface_points(int *count);
const DD_GroundPoint *DD_prairie_tunnel_points(int *count);
// Points placed on the ground by the level (their height is the ground's).
const DD_GroundPoint *DD_prairie_placed_points(int *count);
void DD_prairie_lake(float *x0, float *z0, float *x1, float *z1, float *y);
int DD_prairie_model_count();
const char *DD_prairie_model_file(int index);
// The model of Prairie's file `file` ("bldshad.flt") as written, before
// its bytes: 0, or -1 when the world has no such file.
struct FLTW_Model;
int DD_prairie_model(const char *file, FLTW_Model *out);
int DD_write_prairie(const std::string &dir,
                     int (*save)(const std::string &path, const std::vector<uint8_t> &bytes));
// The sea level (level 4): water/ with its surfaces, models, texture bank
// and animations, sound banks and paths, and track/WATTRK00.mtk. The sea
// floor WATFLR and the water WATER cover the level's box; the cave floor
// WATCAVE lies below the sea floor west of DD_WATER_CAVE_X; the island,
// the radar building and the oil rig are raised flats (rectangles: min x,
// max x, min z, max z) above the water.
constexpr uint32_t DD_WATER_LEVEL = 4;
constexpr double DD_WATER_MIN_X = -220000, DD_WATER_MAX_X = -34000;
constexpr double DD_WATER_MIN_Z = -113000, DD_WATER_MAX_Z = 82726;
// The sea and its floor reach this far beyond the box, under the random
// tank boats' start outside it.
constexpr double DD_WATER_MARGIN = 40000;
constexpr double DD_WATER_SURFACE_Y = 5919.9, DD_WATER_FLOOR_Y = 1000;
constexpr double DD_WATER_CAVE_X = -135000, DD_WATER_CAVE_Y = -3000;
// A single player's sea cave, the object ".../cave" of WATFLR: a trench sinks
// from the sea floor at DD_WATER_SEACAVE_X[0] to the tunnel's mouth at [1];
// the tunnel, its floor at DD_WATER_CAVE_Y and its ceiling at
// DD_WATER_SEACAVE_TOP, runs west to the chimney at [2], which rises back
// to the sea floor from its west wall at [3]. Its rock sides lean out, half
// a unit across for each unit up, from DD_WATER_SEACAVE_Z (min z, max z)
// at the sea floor, where the trench and the chimney open.
constexpr double DD_WATER_SEACAVE_X[4] = {-136000, -148000, -166000, -171000};
constexpr double DD_WATER_SEACAVE_Z[2] = {-24000, -16000};
constexpr double DD_WATER_SEACAVE_TOP = 0;
extern const double DD_WATER_ISLAND[4];
extern const double DD_WATER_WBUILD[4];
extern const double DD_WATER_OILRIG[4];
constexpr double DD_WATER_ISLAND_Y = 6800, DD_WATER_WBUILD_Y = 6100, DD_WATER_OILRIG_Y = 7200;
constexpr int DD_WATER_FISH = 8;
// Paths written: watshk00.. and watsgl00.. (the lists end at the first
// missing number).
constexpr int DD_WATER_SHARK_PATHS = 3, DD_WATER_GLIDE_PATHS = 4;
int DD_water_model_count();
std::string DD_water_model_file(int index);  // "" outside the list
void DD_water_tour(std::vector<uint8_t> *out);
int DD_write_water(const std::string &root,
                   int (*save)(const std::string &path, const std::vector<uint8_t> &bytes));

// The night city (level 3): chicago/ with its surfaces, models, texture
// bank and animations and sound banks, and track/CHITRK00.mtk. The ground
// CHI lies at height 0 over the level's box and DD_CHICAGO_MARGIN beyond
// it, with blocks of buildings between the streets of the lane grid;
// the lake (rectangle: min x, max x, min z, max z) has its bed at
// DD_CHICAGO_LAKE_BED and its water CHIWATER at DD_CHICAGO_WATER_Y.
constexpr uint32_t DD_CHICAGO_LEVEL = 3;
constexpr double DD_CHICAGO_MIN_X = -53422, DD_CHICAGO_MAX_X = 14173;
constexpr double DD_CHICAGO_MIN_Z = -36281, DD_CHICAGO_MAX_Z = 33933;
constexpr double DD_CHICAGO_MARGIN = 60000;
constexpr double DD_CHICAGO_LANE = 6562, DD_CHICAGO_BLOCK = 4000;
constexpr double DD_CHICAGO_LAKE_BED = -2400, DD_CHICAGO_WATER_Y = -534.7;
constexpr double DD_CHICAGO_TOWER_Y = 5000, DD_CHICAGO_FIRE_BLOCK_Y = 1400;
constexpr int DD_CHICAGO_STREET_LIGHTS = 12;
extern const double DD_CHICAGO_LAKE[4];
// Every fixed point of the level that stands over the ground (start,
// signals, trucks, cars, fires, TIME pickups, trees ...).
const DD_GroundPoint *DD_chicago_points(int *count);
int DD_chicago_model_count();
std::string DD_chicago_model_file(int index);  // "" outside the list
void DD_chicago_tour(std::vector<uint8_t> *out);
int DD_write_chicago(const std::string &root,
                     int (*save)(const std::string &path, const std::vector<uint8_t> &bytes));
// Level Canyon (level 2) under <root>/canyon: the ground CANTER over the
// level's box, lowered under every placement of the level's table, the
// water CANWAT by region (757 north of z -59268, 2636.1 east of x 35500,
// 689 elsewhere), the models the level imports with their parts, the bank
// "canyon.t97", the animations, "canyon.s97", "can_hint.s97", and the
// tour <root>/track/CANTRK00.mtk.
int DD_canyon_model_count();
std::string DD_canyon_model_file(int index);  // "" outside the list
int DD_write_canyon(const std::string &root,
                    int (*save)(const std::string &path, const std::vector<uint8_t> &bytes));
// Level Falls (level 6) under <root>/falls: the ground F1 under every
// pickup and the start, the three basins FWAT at -4452, 4121 and 9687,
// FSIDEFLT, FDOME, FSHAD, FBLD (parts br1, sk1, ho1), "falls.t97" and
// the animations, "falls.s97".
int DD_falls_model_count();
std::string DD_falls_model_file(int index);
int DD_write_falls(const std::string &root,
                   int (*save)(const std::string &path, const std::vector<uint8_t> &bytes));

// Writes the whole tree under dir (created when missing). 0, or -1 with a
// message on stderr naming what could not be written.
int DD_write_tree(const char *dir);
