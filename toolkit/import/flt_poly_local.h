// The polygon reader's own records, shared by the face and mesh readers.
#pragma once

#include "flt_local.h"

// Vertices of one polygon: OpenFlight allows up to 65,535 bytes of list,
// so at most 16,383 entries.
constexpr int MGL_POLY_VERTICES_MAX = 16384;

struct MglPoly {
  int count;
  int capacity;
  MglVertex *v;
  // The face's colour, for vertices given none: as shown, and its index
  // or -2 with its packed word.
  float face_rgba[4];
  int face_index;
  uint32_t face_packed;
  // What every stored vertex carries (MGL_VTX_*), with the inconsistency
  // bits, once the first vertex fixed it (tracked set).
  int flags;
  int tracked;
};

// Polygon vertex data flags: what the vertices carry, and what was found
// carried by some vertices and not by others.
enum {
  MGL_VTX_COLOR = 1 << 0,
  MGL_VTX_NORMALS = 1 << 1,
  MGL_VTX_TEXTURE = 1 << 2,
  MGL_VTX_BAD_SHADING = 1 << 20,
  MGL_VTX_BAD_NORMALS = 1 << 21,
  MGL_VTX_BAD_TEXTURE = 1 << 22,
};

// Makes every stored vertex carry what the new flags say: a component
// they drop is taken out of every vertex; one they add is given to the
// vertices without it (the face's colour; normals and texture coordinates
// as -1.0 markers). The flags, with their inconsistency bits, become the
// polygon's.
void mgl_vtx_adjust_vertex_data(int new_flags, MglPoly *poly);

struct PolyLook;
// Adds a vertex to a face of that look: the first vertex fixes what the
// vertices carry (a colour when the face takes its vertices' colours,
// normals, texture coordinates when the face is textured); the first
// later one that carries something else has the stored vertices adjusted
// (mgl_vtx_adjust_vertex_data) and the difference marked, and each vertex
// is stored carrying what the others do.
void mgl_poly_add_vertex(MglPoly *poly, const MglVertex &v, const PolyLook &look);

// How a face is drawn, from its record and directives.
struct PolyLook {
  float color[4];
  int color_index;        // what the face's entry was made from: an index,
  uint32_t color_packed;  // or -2 with the packed word
  int lit;
  MglColor *entry;   // the face's colour entry
  // What the face's entry was made with, for its vertices' own colours.
  int entry_lit, entry_material, entry_retain;
  float entry_transparency;
  int per_vertex_color;
  int smooth;
  int two_sided;
  int wire;
  int points;
  RX_Txr *texture;
  const MglMaterial *material;
  // Directives of the face's subtree.
  int no_draw;       // graphics off: the face makes the surface only
  int mesh;          // tmesh: 1 on, 0 off, -1 as the import
  int no_depth;      // hlhsr off: drawn without the depth test
  float line_width;  // linewidth of wire faces, 0 none
  RX_Geo *surface;   // the surface its faces make (a geometry directive's, else the model's)
  int outline;       // its corners go to the subtree's outline
};

void mgl_poly_add(MglPoly *p, const MglVertex &v);
// The face's colour becomes the polygon's, for vertices given none.
void mgl_poly_face_color(MglPoly *p, const PolyLook &look);
// The look of a face (opcode 5) or a mesh (84, its fields 4 bytes further
// on: shift 4); false when the face is hidden or ignored.
bool mgl_face_look(const FLT_Rec *rec, int shift, const MglLinkState *merged, PolyLook *look);
// Draws a face of at least three corners, feeds the surface and counts it;
// subface_level > 0 for subfaces, -1 to draw again without counting; name
// names the face in messages.
void mgl_face_out(const PolyLook &look, MglPoly *poly, int subface_level, const char *name);
// The records that follow a face or a mesh: comments (its directives, run
// into merged), long name (into name, RX_NAME_SIZE bytes), a matrix
// (converted into matrix) and skipped vectors.
void mgl_face_trailer(char *name, MglLinkState *merged, float *matrix, bool *have_matrix);
// Moves a polygon's vertices (and normals) by a matrix.
void mgl_poly_move(MglPoly *p, const float *m);
