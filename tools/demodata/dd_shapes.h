// The demo data builder's shapes shared by the levels' worlds: flat faces,
// floors, blocks, named parts and plain models in game coordinates (y up,
// forward -z; the file's z is up), the texture animations' frames, the
// sound banks, and the writing of a level's models, animations and bank.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "fltw_public.h"
#include "gd_sound.h"

namespace dd {

struct Rgb {
  int r, g, b;
};

// One flat, lit face of four game-space corners, counter-clockwise seen
// from the side it faces (texture -1: none).
void dd_quad(FLTW_Node *node, const double (*game)[3], Rgb c, int texture, bool two_sided);
// tiles x tiles upward faces at height y over x0..x1, z0..z1.
void dd_floor(FLTW_Node *node, double x0, double x1, double z0, double z1, double y, int tiles,
              Rgb c, int texture);
// A box of half sizes about a centre.
void dd_block(FLTW_Node *node, double cx, double cy, double cz, double hx, double hy, double hz,
              Rgb c);
// The named part path a/b/c below list, made when missing.
FLTW_Node *dd_part(std::vector<FLTW_Node> *list, const std::string &path);
// A body block and the named parts (',' separates them, '/' nests).
FLTW_Model dd_plain(const char *name, double size, Rgb c, const char *parts);

struct BuiltModel {
  std::string file;
  FLTW_Model model;
};

// A texture animation: name, frame count, colour; frame 0 is "<NAME>000".
struct Animation {
  const char *name;
  int frames;
  Rgb colour;
};

void dd_anim_frame(const Animation &a, int f, std::vector<uint8_t> *texels);

struct Sound {
  const char *file_name;
  GD_SynthKind kind;
  double seconds;
};

void dd_sound_bank(const Sound *sounds, int count, std::vector<uint8_t> *out);

// Writes the models, each animation's "<NAME>.t97" and the bank of the
// animations' first frames into dir; 0 or -1.
int dd_write_level_files(const std::string &dir, const std::vector<BuiltModel> &all,
                         const Animation *animations, int count, const char *bank,
                         int (*save)(const std::string &path, const std::vector<uint8_t> &bytes));

}  // namespace dd
