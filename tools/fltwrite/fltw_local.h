// Internals of the OpenFlight writer: the big-endian record buffer and the
// palettes gathered from the faces before any record is written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "fltw_public.h"

constexpr int FLTW_REVISION = 1610;
constexpr int FLTW_RECORD_MAX = 65535;
constexpr int FLTW_COLORS = 1024;
// A vertex list of one record holds (65,535 - 4) / 4 offsets.
constexpr int FLTW_LIST_MAX = (FLTW_RECORD_MAX - 4) / 4;
// Nodes within nodes: the model's list and 255 node levels make the 256
// levels of push a loader takes.
constexpr int FLTW_NESTING_MAX = 255;

// Record sizes of revision 1610.
enum {
  FLTW_SIZE_HEADER = 320,
  FLTW_SIZE_COLOR_PALETTE = 4228,
  FLTW_SIZE_MATERIAL = 84,
  FLTW_SIZE_TEXTURE = 216,
  FLTW_SIZE_FACE = 80,
  FLTW_SIZE_GROUP = 44,
  FLTW_SIZE_OBJECT = 28,
  // A level of detail ends after its centre: the game's loader reads 72
  // bytes of it, and the transition range and significant size that
  // revision 1610 adds after them are nothing the game uses.
  FLTW_SIZE_LOD = 72,
  FLTW_SIZE_DOF = 384,
  FLTW_SIZE_EXTREF = 216,
  FLTW_SIZE_LIGHT_POINT = 156,
  FLTW_SIZE_MATRIX = 68,
  FLTW_SIZE_REPLICATE = 8,
};

// The output: records are opened, filled field by field at offsets from
// their start, and closed (length checked and stored).
struct FltwOut {
  std::vector<uint8_t> *bytes;
  size_t start;  // of the open record
  int size;      // its fixed size, 0 for a growing one
};

void fltw_begin(FltwOut *o, int opcode, int size);
// Closes the open record; -1 when it exceeds 65,535 bytes.
int fltw_end(FltwOut *o);
void fltw_u8(FltwOut *o, int off, int v);
void fltw_u16(FltwOut *o, int off, int v);
void fltw_u32(FltwOut *o, int off, uint32_t v);
void fltw_f32(FltwOut *o, int off, float v);
void fltw_f64(FltwOut *o, int off, double v);
// Text into a fixed field (the caller checked it fits with its NUL).
void fltw_text(FltwOut *o, int off, const std::string &text, int field);
// Appends raw bytes to a growing record.
void fltw_append(FltwOut *o, const void *data, size_t n);

// What the faces use, in order of first use.
struct FltwPalettes {
  std::vector<uint32_t> colors;             // 0x00BBGGRR per palette entry
  std::vector<int> materials;               // model index per file index
  std::map<int, int> material_index;        // model index -> file index
  std::vector<int> textures;
  std::map<int, int> texture_index;
  std::vector<std::string> vertex_records;  // bytes of each distinct vertex
  std::map<std::string, uint32_t> vertex_offset;  // record bytes -> offset in the palette
  uint32_t vertex_bytes;                    // palette length so far (from its 8-byte head)
};

struct FltwContext {
  const FLTW_Model *model;
  FltwPalettes pal;
  std::string *error;
  std::vector<std::string> path;  // names from the model down, for messages
};

// Records an error at the current place; returns -1.
int fltw_fail(FltwContext *c, const char *format, ...) __attribute__((format(printf, 2, 3)));

// Gathers the palettes from the whole model (checking faces and vertices).
int fltw_gather(FltwContext *c);
// Colour index of a colour (the entry made by fltw_gather), -1 none.
int fltw_color_index(const FltwContext *c, const FLTW_Color &color);
// Offset of a vertex in the vertex palette.
uint32_t fltw_vertex_offset(const FltwContext *c, const FLTW_Vertex &v);
// The bytes of a vertex record.
std::string fltw_vertex_record(const FltwContext *c, const FLTW_Vertex &v);
uint32_t fltw_packed(const uint8_t rgb[3]);
