// Internals of the 3D Studio importer: the in-memory model the chunk walk
// fills (materials, named objects with meshes, key-frame nodes with tracks)
// and the working state of the build that turns it into definitions.
#pragma once

#include <cstdint>
#include <cstdio>

#include "i3ds_public.h"
#include "r_public.h"
#include "rx_db_public.h"
#include "rx_geo_public.h"
#include "rx_mtl_public.h"
#include "rx_pat_local.h"
#include "rx_txr_public.h"

constexpr int I3DS_MTL_NAME = 60;
constexpr int I3DS_OBJ_NAME = 32;
constexpr int I3DS_FILE_NAME = 1024;
constexpr int I3DS_DEF_NAME = 32;
constexpr int I3DS_MSTACK_LEVELS = 32;
constexpr int I3DS_SORT_BLOCK = 2048;
// Containers nest through the table (a named object inside a mesh inside a
// named object ...); deeper files are refused rather than recursed into.
constexpr int I3DS_WALK_DEPTH_MAX = 64;
// Deeper key-frame hierarchies are refused: every level becomes a pair of
// nested definitions.
constexpr int I3DS_NODE_DEPTH_MAX = 256;

#include <cstring>

// Copies a string into a buffer of size bytes, cut to fit and terminated.
inline void i3ds_copy(char *dst, size_t size, const char *src) {
  size_t n = strnlen(src, size - 1);
  memcpy(dst, src, n);
  dst[n] = '\0';
}

enum { I3DS_KIND_CAMERA = 0, I3DS_KIND_MESH = 1, I3DS_KIND_LIGHT = 2, I3DS_KIND_DUMMY = 3 };

struct I3dsMaterial {
  char name[I3DS_MTL_NAME];
  uint16_t ambient[3], diffuse[3], specular[3];
  RX_Mtl *mtl;
  float shininess;
  float alpha;
  char texture[I3DS_FILE_NAME];
  uint16_t tiling;
  float u_scale, v_scale, u_offset, v_offset;
  char opacity[I3DS_FILE_NAME];
  uint16_t opacity_tiling;
  int two_sided;
  RX_Txr *txr;
  I3dsMaterial *next;
};

struct I3dsSmooth {
  float sum[3];
  I3dsSmooth *next;
  uint32_t mask;
};

struct I3dsVertex {
  float pos[3];
  I3dsSmooth smooth;  // first entry lives in the vertex
  float uv[2];
};

struct I3dsFace {
  uint16_t v[3];
  float normal[3];
  I3dsMaterial *material;
  uint32_t smoothing;
};

struct I3dsObject {
  char name[I3DS_OBJ_NAME];
  int kind;
  float origin[3];
  int vertex_count;
  I3dsVertex *vertices;
  int face_count;
  I3dsFace *faces;
  int has_mapping;
  uint16_t map_type;
  float map_extent;
  float axes[12];  // X, Y, Z axes and origin
  float scale[3];
  I3dsObject *next;
};

struct I3dsKey {
  float value[4];
  float tension, continuity, bias;
  uint32_t frame;
};

struct I3dsTrack {
  uint16_t flags;
  int32_t count;
  I3dsKey *keys;
};

struct I3dsNode {
  char name[I3DS_OBJ_NAME];
  I3dsObject *object;
  RX_OBD *definition;
  RX_OBD *artic;
  uint16_t flags;
  float matrix[16];
  I3dsTrack *track[3];  // position, rotation, scale
  float pivot[3];
  I3dsNode *parent;
  int has_children;
  int depth;
  int own_defs;  // the node has its own definitions (structure, within the depth limit)
  I3dsNode *next;
};

enum { I3DS_TRACK_POS = 0, I3DS_TRACK_ROT = 1, I3DS_TRACK_SCL = 2 };

// index: what the parent field of a later node header names it by (its
// place in file order, or the id a node-id chunk gave it).
struct I3dsAncestor {
  uint16_t index;
  I3dsNode *node;
  I3dsAncestor *below;
};

struct I3dsMatrixStack {
  float m[I3DS_MSTACK_LEVELS][16];
  void *tag[I3DS_MSTACK_LEVELS];
  int top;
};

struct I3dsFacePair {
  I3dsFace *face;
  I3dsNode *node;
};

struct I3dsChunk {
  int32_t position;
  uint16_t id;
  uint32_t length;
};

struct I3dsState {
  R_BIN_READER reader;
  int64_t file_size;
  FILE *messages;
  float master_scale;
  char def_name[I3DS_DEF_NAME];
  char base_name[128];
  I3dsObject *objects;
  I3dsMaterial *materials;
  I3dsNode *node_head, *node_tail, *current_node;
  uint16_t node_counter;
  int pending_node_id;  // from a node-id chunk before the node header, else -1
  I3dsAncestor *ancestry;
  I3dsMatrixStack mstack;
  // Options.
  int geometry, structure, lighting, mtl_retain, texture, hlhsr;
  int smooth_polygon, smooth_line, smooth_point;
  int depth_limit;  // -1 when none
  const RX_ImportRequest *request;
  int walk_depth;
  // Build.
  I3dsMaterial *last_material;
  int cull_disabled;
  int prim_open;
  int alpha;
  float box[6];
  int box_valid;
  RX_Mtl *defmat;
  RX_Geo *surface;
  float uv[3][2];
  int restart;
};

// Reading.
int imp3dsOpenFile(I3dsState *s);
int imp3dsReadChunks(I3dsState *s, uint16_t parent);
// The header of the chunk at the reader's position into c (its position,
// id and length); -1 when the file ends inside it.
int imp3dsReadChunkHeader(I3dsState *s, I3dsChunk *c);
void imp3dsCloseFile(I3dsState *s);
// Bytes left in the chunk being read (from the reader's position).
int64_t i3ds_chunk_left(const I3dsState *s);
void imp3dsFreeState(I3dsState *s);

// Handler signature of the chunk table.
typedef int (*I3dsHandler)(I3dsState *s, const I3dsChunk *chunk);

// Key-frame handlers.
int imp3dsReadNodeHeader(I3dsState *s, const I3dsChunk *c);
int imp3dsReadInstanceName(I3dsState *s, const I3dsChunk *c);
int i3ds_read_node_id(I3dsState *s, const I3dsChunk *c);
int imp3dsReadPivot(I3dsState *s, const I3dsChunk *c);
int imp3dsReadPositionTrack(I3dsState *s, const I3dsChunk *c);
int imp3dsReadRotationTrack(I3dsState *s, const I3dsChunk *c);
int imp3dsReadScaleTrack(I3dsState *s, const I3dsChunk *c);
void i3ds_default_nodes(I3dsState *s);
int imp3dsBuildPaths(I3dsState *s);
// Folds a static node's definition into its parent, its articulation
// wrapper freed.
void imp3dsFoldNode(I3dsNode *n);

// Mesh steps.
int imp3dsInitState(I3dsState *s);
int imp3dsDefaultMaterial(I3dsState *s);
int imp3dsCreateTextures(I3dsState *s);
int imp3dsBuildTransforms(I3dsState *s);
int imp3dsSmoothNormals(I3dsState *s);
int i3ds_build(I3dsState *s, RX_OBD **top);
// Face emission: the global GL state, one face pair into the receiving
// definition (restart: its material is emitted again), one corner of it.
void imp3dsEmitFaceStart(I3dsState *s);
void imp3dsEmitFaces(I3dsState *s, const I3dsFacePair *pair, RX_OBD *receiver, int restart);
void imp3dsEmitVertex(I3dsState *s, const I3dsFacePair *pair, int corner, int textured);

// Matrix stack.
void mstackCreate(I3dsMatrixStack *ms);
int mstackPush(I3dsMatrixStack *ms);
int mstackPop(I3dsMatrixStack *ms);
void mstackPopToTag(I3dsMatrixStack *ms, void *tag);
void mstackMultiply(I3dsMatrixStack *ms, const float *x);
void mstackLoadIdentity(I3dsMatrixStack *ms);
void mstackSetTag(I3dsMatrixStack *ms, void *tag);
void mstackTop(const I3dsMatrixStack *ms, float *m, void **tag);
typedef int (*I3dsPairCompare)(const I3dsFacePair *a, const I3dsFacePair *b);
void mstackShellSort(int count, I3dsFacePair **pairs, I3dsPairCompare compare);

// Row-vector helpers: out = p x M (with divide), out = A x B.
void i3ds_point_mul(const float *p, const float *m, float *out);
void i3ds_mat_mul(const float *a, const float *b, float *out);
// Placement of scale, Euler angles and position.
void i3ds_placement(const float *scale, const float *angles, const float *pos, float *m);
