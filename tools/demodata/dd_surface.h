// Surfaces of the generated worlds: the procedural pictures their ground,
// walls and water are textured with (plain RGB entries of a level's .t97
// bank), and faces, boxes, cylinders and fans in game space (y up) whose
// texture coordinates are laid on each face's own plane, so a wall's
// picture repeats at a fixed size whichever way the wall faces.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dd_kit.h"
#include "fltw_public.h"
#include "gd_write.h"

namespace ddsurf {

using ddkit::Rgb;

// The pictures, each DS_SIZE square, RGB.
constexpr int DS_SIZE = 64;
enum Surface {
  DS_BRICK,    // red-brown bricks in mortar
  DS_PANEL,    // steel wall panels: seams, rivets, a stain
  DS_ROCK,     // banded rock with cracks
  DS_SAND,     // dry ground with pebbles
  DS_GRASS,    // grass in tufts
  DS_WATER,    // rippled water with highlights
  DS_WINDOWS,  // a night facade: rows of windows, most of them lit
  DS_ROAD,     // asphalt with a dashed lane line
  DS_SKY,      // clouds on a blue sky
  DS_STARS,    // a night sky: stars and a faint haze
  DS_HAZARD,   // yellow and black diagonal stripes
  DS_GRATE,    // a floor grating of bars over a dark pit
  DS_LAMP,     // a bright light strip in its frame
  DS_CONCRETE, // concrete slabs with joints
  DS_FAN,      // a fan's blades seen from the front
  DS_ARROW,    // a glowing chevron on dark steel, pointing toward the picture's bottom
  DS_COUNT
};
// The bank entry's name ("SFBRICK.rgb"; the texture is known as "SFBRICK").
const char *ds_entry_name(Surface s);
// The picture, top row first.
void ds_picture(Surface s, std::vector<uint8_t> *rgb);
// Appends an entry per surface to entries; storage keeps the pixels alive
// (the bank keeps a plain picture bottom row first).
void ds_bank_entries(std::vector<GD_T97Entry> *entries, std::vector<std::vector<uint8_t>> *storage);
// The surface's texture index in the model (added when missing).
int ds_texture(FLTW_Model *m, Surface s);

// One face of 3 or 4 game-space corners, counter-clockwise seen from the
// side it faces, lit, its picture repeating every `repeat` units.
void ds_face(FLTW_Node *node, const double (*game)[3], int corners, Rgb c, int texture,
             double repeat, bool two_sided = false);
// A box about a centre with half sizes, all six sides facing out.
void ds_box(FLTW_Node *node, double cx, double cy, double cz, double hx, double hy, double hz,
            Rgb c, int texture = -1, double repeat = 1000);
// An upright cylinder (axis y) of radius r from y0 to y1, sides and caps.
void ds_cylinder(FLTW_Node *node, double cx, double y0, double y1, double cz, double r, int sides,
                 Rgb c, int texture = -1, double repeat = 1000);
// A cylinder along x (axis 0) or z (axis 2) from a to b at (p, q), the
// other two coordinates of its axis (y then the remaining one).
void ds_pipe(FLTW_Node *node, int axis, double a, double b, double y, double other, double r,
             int sides, Rgb c, int texture = -1, double repeat = 1000);
// A cone/roof: an upright pyramid of `sides` from a base ring at y0 to an
// apex at y1.
void ds_spire(FLTW_Node *node, double cx, double y0, double y1, double cz, double r, int sides,
              Rgb c);
// A fan of `blades` blades in the plane facing +z/-z (normal axis 2) or
// +x/-x (axis 0) about a hub, two-sided.
void ds_fan(FLTW_Node *node, int axis, double cx, double cy, double cz, double r, int blades,
            Rgb c);

}  // namespace ddsurf

namespace ddsurf {

// A level's texture bank and animations, as ddkit::dd_write_anim_bank
// writes them, and besides every surface picture; the animations whose
// name a surface stands for (the water "RVR" and "SEA", the falls "FAL", the rock "CRK",
// the road "NON") play that surface drifting a step a frame.
int ds_write_bank(const std::string &dir, const ddkit::Animation *animations, int count,
                  const char *bank,
                  int (*save)(const std::string &path, const std::vector<uint8_t> &bytes));

}  // namespace ddsurf

namespace ddsurf {

// A sky dome about (cx, cy, cz): rings of `sides` two-sided faces from a
// rim of radius r0 at height y0 up through radius r1 at y1 to a cap at
// y2, its picture repeating every `repeat` units.
void ds_dome(FLTW_Node *node, double cx, double cy, double cz, double r0, double y0, double r1,
             double y1, double y2, int sides, Rgb c, int texture, double repeat);

}  // namespace ddsurf
