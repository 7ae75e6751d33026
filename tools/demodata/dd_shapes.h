// Shapes and procedural textures for the generated worlds: textured
// faces, boxes, tubes, balls and height fields in game space (y up, the
// file's z), shaded by a fixed sun so that unlit imports still show their
// form; and tileable pictures (sand, rock, grass, waves, planks, plates,
// windows, scales ...) for the levels' texture banks and animations.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "dd_kit.h"
#include "fltw_public.h"

namespace ddkit {

struct Pt {
  double x, y, z;
};

// How a face looks: its colour (multiplied by the texture where there is
// one), the texture's index in the model (-1: none), how many game units
// one repeat of the texture covers, and whether both sides show.
struct Look {
  Rgb c;
  int tex = -1;
  double scale = 1000;
  bool two_sided = false;
};

// One face of n game-space corners, counter-clockwise seen from the side
// it faces; its colour darkened by how much it turns from the sun.
void ds_poly(FLTW_Node *node, const Pt *corners, int n, const Look &look);
void ds_quad(FLTW_Node *node, Pt a, Pt b, Pt c, Pt d, const Look &look);
void ds_tri(FLTW_Node *node, Pt a, Pt b, Pt c, const Look &look);
// A box from (x0, y0, z0) to (x1, y1, z1), faces outward (no bottom when
// bottom is false: a box standing on something).
void ds_box(FLTW_Node *node, double x0, double y0, double z0, double x1, double y1, double z1,
            const Look &look, bool bottom = true);
// A tube from a to b, radius r0 at a and r1 at b (0: a point), with caps.
void ds_tube(FLTW_Node *node, Pt a, Pt b, double r0, double r1, int sides, const Look &look,
             bool caps = true);
// A ball of radii (rx, ry, rz) about c, from latitude lat0 to lat1 in
// degrees (-90..90: the whole ball, 0..90: a dome); inward faces look in.
void ds_ball(FLTW_Node *node, Pt c, double rx, double ry, double rz, int rings, int segments,
             const Look &look, double lat0 = -90, double lat1 = 90, bool inward = false);
// A height field of nx x nz cells over x0..x1, z0..z1, two triangles a
// cell, its colour per cell from colour(x, y, z) at the cell's centre.
void ds_grid(FLTW_Node *node, double x0, double x1, double z0, double z1, int nx, int nz,
             const std::function<double(double, double)> &height,
             const std::function<Rgb(double, double, double)> &colour, int tex, double scale);
// A sky: a dome of radius r about (cx, cy, cz) seen from inside, its
// rings shading from horizon to zenith. Nothing of it lies below its
// centre: far away the depth buffer cannot tell the sky from the land, so
// whichever is drawn later wins, and the sky must not cover land there.
void ds_sky(FLTW_Node *node, Pt c, double r, Rgb horizon, Rgb zenith, int tex);

// The procedural pictures.
enum DtPattern {
  DT_NOISE,    // soft cloudy noise between a and b
  DT_ROCK,     // ridged noise with dark cracks
  DT_GRASS,    // noise with light and dark blades
  DT_WAVES,    // crossing swells with light crests
  DT_PLANKS,   // boards with grain and seams
  DT_PLATES,   // metal panels with seams and rivets
  DT_WINDOWS,  // a wall of lit and dark windows
  DT_SCALES,   // overlapping scales, lighter on the belly
  DT_STRIPES,  // soft bands across
  DT_LEAVES,   // fronds: dark veins on green
  DT_FOAM,     // falling water: bright streaks on blue
  DT_CLOUD,    // white puffs on sky
  DT_DOT,      // a soft round spot, clear around it (kept with alpha)
};
struct TextureDef {
  const char *name;  // the bank entry's name ("wsand.rgb"), at most 13 characters
  DtPattern pattern;
  Rgb a, b;
  uint32_t seed;
};
constexpr int DT_SIZE = 64;
// The picture, size square, RGB (RGBA for DT_DOT), rows as the bank keeps
// them; frame moves the pattern along (animations), tileable in both
// directions.
void dt_picture(DtPattern pattern, Rgb a, Rgb b, uint32_t seed, int size, double frame,
                std::vector<uint8_t> *rgb);

// A texture animation drawn from a pattern: "<name>.t97", frames of 32 x
// 32 4-4-4-4 texels, the bank holding frame 0 as texture (null:
// "<name>000").
struct PatternAnim {
  const char *name;
  int frames;
  DtPattern pattern;
  Rgb a, b;
  const char *texture = nullptr;
};
// Writes every animation's file and the level bank: the animations' first
// frames and the plain textures. 0 or -1.
int dt_write_level_bank(const std::string &dir, const PatternAnim *anims, int anim_count,
                        const TextureDef *textures, int texture_count, const char *bank,
                        int (*save)(const std::string &path, const std::vector<uint8_t> &bytes));
// The texture's index in the model, by its bank entry's name.
int dt_use(FLTW_Model *model, const TextureDef &texture);

}  // namespace ddkit
