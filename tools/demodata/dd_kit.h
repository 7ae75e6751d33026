// The demo levels' shared model kit: faces, floors, blocks and named parts
// in game space (y up, forward -z; the file's z is the game's y), plain
// models of a body and parts, the texture animations with their bank, and
// synthesised sound banks.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "dd_public.h"
#include "fltw_public.h"
#include "gd_sound.h"
#include "gd_write.h"

namespace ddkit {

struct Rgb {
  int r, g, b;
};

// One flat, lit face of four game-space corners, counter-clockwise seen
// from the side it faces, with its normal.
void dd_quad(FLTW_Node *node, const double (*game)[3], Rgb c, int texture, bool two_sided);
// A level floor: tiles x tiles upward faces at height y over the
// rectangle x0..x1, z0..z1 (game space).
void dd_floor(FLTW_Node *node, double x0, double x1, double z0, double z1, double y, int tiles,
              Rgb c, int texture);
// A box of game-space half sizes about a centre: the top, the bottom and
// the four sides.
void dd_block(FLTW_Node *node, double cx, double cy, double cz, double hx, double hy, double hz,
              Rgb c);
// The named part path a/b/c below list, made when missing; returns its
// group node.
FLTW_Node *dd_part(std::vector<FLTW_Node> *list, const std::string &path);
// Calls part(path, index) for each path of a part list ("a,b/c": ','
// separates the parts, '/' nests them; empty entries are skipped), the
// index counting the parts.
void dd_each_part(const char *parts, const std::function<void(const std::string &, int)> &part);
// The six faces of an axis-aligned box about a centre, top first, each
// wound outward.
void dd_box_faces(double cx, double cy, double cz, double hx, double hy, double hz,
                  double faces[6][4][3]);
// A plain model: a body and the named parts, each a small block of its
// own (parts separated by '/' nest; ',' separates them).
FLTW_Model dd_plain(const char *name, double size, Rgb c, const char *parts);

struct PlainModel {
  const char *file;
  const char *name;
  double size;
  Rgb colour;
  const char *parts;
};

// One model and the file it is written to.
struct BuiltModel {
  std::string file;
  FLTW_Model model;
};

// The texture animations: name, frame count; each frame a 32 x 32 4-4-4-4
// picture of its own colour, the bank holding frame 0 as "<NAME>000".
struct Animation {
  const char *name;
  int frames;
  Rgb colour;
  const char *texture = nullptr;  // frame 0's name in the bank (null: "<name>000")
};
// Frame f of the animation: a 32 x 32 4-4-4-4 picture of its colour.
void dd_anim_frame(const Animation &a, int f, std::vector<uint8_t> *texels);
// A bank entry of one n x n 4-4-4-4 picture (an effect's or animation's
// first frame) named name; it points into texels.
GD_T97Entry dd_effect_entry(const char *name, const std::vector<uint8_t> &texels,
                            int n = DD_EFFECT_SIZE);
// Makes frame f of an animation (dd_anim_frame, or a level's own pictures).
using AnimFrameMaker = void (*)(const Animation &a, int f, std::vector<uint8_t> *texels);
// Adds entries of a level's own to a bank; their pixels live in storage.
using BankExtras = void (*)(std::vector<GD_T97Entry> *entries,
                            std::vector<std::vector<uint8_t>> *storage);
// Writes every animation's "<NAME>.t97" into dir and the bank of their
// first frames (each under "<NAME>000"), then the extras' entries, as bank;
// 0 or -1.
int dd_write_anim_bank(const std::string &dir, const Animation *animations, int count,
                       const char *bank,
                       int (*save)(const std::string &path, const std::vector<uint8_t> &bytes),
                       AnimFrameMaker frame = dd_anim_frame, BankExtras extras = nullptr);

// Sounds of the level and its hints.
struct Sound {
  const char *file_name;
  GD_SynthKind kind;
  double seconds;
};
// Writes every model into dir under its file name; 0, or -1 with a
// message naming the file.
int dd_write_built(const std::string &dir, const std::vector<BuiltModel> &all,
                   int (*save)(const std::string &path, const std::vector<uint8_t> &bytes));
// A level's tour (DD_TOUR_SAMPLES samples): the player from start a step a
// sample at a fixed turn, firing every 32nd, the camera at an offset from
// it with its own turn.
void dd_straight_tour(uint32_t level, const char *name, const float start[3], const float step[3],
                      const float turn[3], const float camera_offset[3],
                      const float camera_turn[3], std::vector<uint8_t> *out);

// A sound bank of the synthesised sounds, each sweeping from the pitch its
// name gives to end_factor times it.
void dd_sound_bank(const Sound *sounds, int count, std::vector<uint8_t> *out,
                   double end_factor = 2.0);

}  // namespace ddkit
