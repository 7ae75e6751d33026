// Internals of the mesh builder: attribute blocks, vertices of the position
// tree, corners (rings of one polygon) and the tam record.
#pragma once

#include <cstdint>

#include "flt_public.h"

// Attribute-block flags.
enum : uint32_t {
  TAM_VTA_FLAG_VALID = 0x01,
  TAM_VTA_FLAG_PER_EDGE = 0x02,  // allocated on its own, shared by count
  TAM_VTA_FLAG_CULL_FACE_OFF = 0x04,
  TAM_VTA_FLAG_DEPTH_TESTING_OFF = 0x08,
  TAM_VTA_FLAG_ENABLED_LIGHTING = 0x10,
  TAM_VTA_FLAG_COLOR_PRESENT = 0x20,
  TAM_VTA_FLAG_NORMAL_PRESENT = 0x40,
};

// What one corner carries; compared and shared as a whole.
struct TAM_Vta {
  uint32_t flags;  // low 16 bits
  int32_t refs;    // of a shared block
  float normal[3];
  float st[2];
  RX_Txr *texture;
  RX_Txr *detail;
  RX_Mtl *material;
  float color[4];
  float ambient[4];
  float diffuse[4];
  float emission[4];
  float specular[4];
  float shininess;
};

// A reference-counted polygon path text.
struct TAM_Path {
  int32_t refs;
  char *text;
};

struct TAM_Corner;

struct TAM_Vertex {
  float pos[3];
  TAM_Vta own;
  TAM_Corner *corners;  // most recent first
  int32_t count;
  int32_t emitted;
};

struct TAM_Corner {
  TAM_Vertex *vertex;
  TAM_Corner *next;          // next corner of the same polygon (a ring)
  TAM_Corner *next_of_vertex;
  TAM_Vta *vta;              // the vertex's own block or a shared one
  int32_t emitted;
  TAM_Path *path;
};

struct TAM_Node {
  TAM_Node *left, *right;
  int32_t height;
  TAM_Vertex *vertex;
};

struct TAM_Slot {
  float pos[3];
  TAM_Vta vta;
};

struct TAM {
  uint32_t tag, id;
  int32_t faces, independent, meshes;
  TAM_Node *root;
  TAM_Vta cur;
  int32_t color_material;
  unsigned color_material_mode;
  int32_t nvert;
  unsigned mode;
  TAM_Slot slot[4];
  TAM_Path *path;
};

// Test settings, read once.
struct TAM_Settings {
  int read;
  int polygon_path, print_faces, print_nodes, print_summary, trace_input, trace_output,
      trace_stop_reasons;
};
extern TAM_Settings tam_tst;

bool tam_ok(const TAM *tam);
// Position order: x ascending, then z ascending, then y descending; 0 equal.
int tam_pos_compare(const float *a, const float *b);
bool tam_vta_equal(const TAM_Vta *a, const TAM_Vta *b);
// In-order walk (ascending positions).
typedef void (*TAM_VisitFn)(TAM_Vertex *vertex, TAM *tam);
void tam_walk(TAM_Node *node, TAM_VisitFn fn, TAM *tam);
void tam_print(const char *format, ...) __attribute__((format(printf, 1, 2)));
void tam_print_err(const char *format, ...) __attribute__((format(printf, 1, 2)));
const char *tam_enum_name(unsigned value);

int tam_generate(TAM *tam);
