// Internals of the Wavefront importer: the material slots and texture
// entries kept for the whole run (shared by the model and material
// readers), and the per-import reading state.
#pragma once

#include <cstdint>
#include <cstdio>

#include "obj_public.h"
#include "r_public.h"
#include "rx_db_public.h"
#include "rx_geo_public.h"
#include "rx_math_public.h"
#include "rx_mtl_public.h"
#include "rx_txr_public.h"

constexpr int OBJ_LINE_MAX = 20000;
constexpr int OBJ_NAME_SIZE = 256;
constexpr int OBJ_MATERIALS_MAX = 512;
constexpr int OBJ_TEXTURES_MAX = 512;
constexpr int OBJ_LIBRARIES_MAX = 128;
constexpr int OBJ_FACE_VERTICES_MAX = 4096;
constexpr int OBJ_PATH_MAX = 1024;

struct ObjTexture {
  char name[OBJ_NAME_SIZE];
  char *file;
  RX_Txr *txr;
};

struct ObjMaterial {
  char name[OBJ_NAME_SIZE];
  unsigned face;
  float shininess;
  float ambient[4], diffuse[4], emission[4], specular[4];
  RX_Mtl *mtl;
  ObjTexture *texture;
};

// Kept for the run.
struct ObjTables {
  ObjMaterial materials[OBJ_MATERIALS_MAX];
  int material_count;
  ObjTexture textures[OBJ_TEXTURES_MAX];
  int texture_count;
  char *libraries[OBJ_LIBRARIES_MAX];
  int library_count;
  RX_Mtl *default_mtl;
  int current;
  ObjTexture *last_texture;
  RX_Mtl *last_mtl;
  int last_texture_set;  // the last texture was made current (null counts)
  int unsupported, unrecognized;
  int verbose;
  FILE *messages;
  char model_dir[OBJ_PATH_MAX];
};
extern ObjTables obj_tables;

// Growable array of floats, n per element.
struct ObjArray {
  float *data;
  int count, capacity, width;
};

struct ObjRead {
  const RX_ImportRequest *request;
  ObjArray v, vn, vt;
  RX_OBD *top, *object, *group, *face_group;
  char last_group[OBJ_NAME_SIZE];
  int group_counter;
  int *stack;  // faces drawn directly in each open definition
  int stack_count, stack_capacity;
  RX_Geo *surface;
  int groups, triangles;
  int lighting, smoothing, structure;
  float box[6];
  int box_valid;
};

struct ObjFace {
  int count;
  const float *pos[OBJ_FACE_VERTICES_MAX];
  int has_normals;
  const float *normal[OBJ_FACE_VERTICES_MAX];
  int has_uv;
  float uv[OBJ_FACE_VERTICES_MAX][2];
};

// The import being read (one at a time): the state the group and face
// steps work on.
extern ObjRead *obj_reading;

// Expands the file name and opens the first matching file as
// text; path (OBJ_PATH_MAX bytes) gets the path tried. -1 with the open
// failure reported.
int impOpenFile(const char *spec, FILE **fp, char *path);
// The toolkit's allocation, as the readers use it.
void *impMalloc(size_t size);
void *impRealloc(void *block, size_t size);
// Copies a pair; a null destination or source is reported and nothing
// copied.
void impCopyVec2(float *dst, const float *v);
// Reads one line, joining lines that hold a backslash: with blank set the
// backslash becomes a blank and the next line follows it, else the next
// line replaces the backslash. Over-long lines are cut. 0 at end of file.
int obj_read_line(FILE *fp, char *line, int blank);
// The keyword of a line (skipping white space) and the rest; 0 for a line
// to skip.
int obj_split(char *line, char **keyword, char **rest);
int obj_default_slot();
// Pushes the open definition's face count and opens a definition of the
// name with the import's lighting and smoothing.
void impOpenGroup(const char *name, RX_OBD **out);
// Closes an open definition (none: nothing), its face count recorded in
// it, and clears the handle.
void impCloseGroup(RX_OBD **d);
// Draws one polygon with the material slot into the open definition.
void impBuildObject(const ObjFace *face, ObjMaterial *slot);
int obj_face(ObjRead *r, char *args);
