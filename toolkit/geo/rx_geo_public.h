// Geometry surfaces and polygon decomposition.
//
// A surface (tag SUR) is the toolkit's ground and collision model: triangles
// (faces) in the surface's own frame, and a grid of cells over its x/z
// extent that says quickly which faces lie over a point. Model loaders feed
// it polygon by polygon (begin, add vertex ..., end) and prepare it when the
// model is finished; the game asks for the face under a point, the ground
// height there, the attitude of a body resting on a face, and tests
// segments against faces. y is up; the grid lies in the x/z plane.
//
// The records are public because the game's segment tests walk the cell
// grid themselves (bounds, rows, columns, the six planes and face list of
// each cell). Everything else goes through the functions.
//
// Status convention: 0 on success, -1 on a bad handle or argument, with the
// outputs cleared; a query that finds nothing gives a null face and 0.
#pragma once

#include <cstdint>

struct RX_OBD;  // object definition (owner of faces)
struct RX_OBI;  // object instance (owner of faces)

// ---------------------------------------------------------------------------
// Polygon records
// ---------------------------------------------------------------------------

// A vertex position or a three-value attribute (normal, colour).
struct RX_PolyNode3 {
  float v[3];
  RX_PolyNode3 *next;
};

// A two-value attribute (texture coordinates).
struct RX_PolyNode2 {
  float v[2];
  RX_PolyNode2 *next;
};

// A planar polygon as a vertex list with optional per-vertex attributes. An
// attribute list takes part in a decomposition only when it has at least as
// many nodes as there are positions.
struct RX_Polygon {
  uint32_t attributes[6];  // carried unchanged into every piece cut from it
  int32_t vertex_count;
  void *name_record;       // the loader's group record, carried likewise
  RX_PolyNode3 *positions;
  RX_PolyNode3 *vectors1;
  RX_PolyNode3 *vectors2;
  RX_PolyNode2 *pairs;
  RX_Polygon *next;        // next polygon of a result list
};

// A new polygon with the default attribute words (1.0f, 0, 1.0f, 5, 0, 1).
RX_Polygon *poly_polygon_alloc();
// Deep copy; the count is recomputed from the positions. Null for null.
RX_Polygon *copy_polygon(const RX_Polygon *polygon);
// Frees the polygon's lists and the record (null is ignored).
void poly_polygon_free(RX_Polygon *polygon);
// Frees every polygon of a result list.
void poly_polygon_list_free(RX_Polygon *first);
// A copy of one three-value node with a null link; null for null.
RX_PolyNode3 *vertex_copy(const RX_PolyNode3 *node);

// Cuts a planar polygon into triangles: a list of sub-polygons in output
// order (triangles; a polygon that is degenerate after repeated vertices are
// dropped may come back with two vertices). Null for a null polygon, fewer
// than three vertices, or more than POLY_VERTICES_MAX vertices (with a
// message on the error stream).
RX_Polygon *poly_decompose_polygon(const RX_Polygon *polygon);
// Cuts every polygon of four or more vertices of a list in halves along the
// diagonal from vertex 0 to vertex n/2, again and again, down to triangles.
// Returns a new list; the input list is left as it is.
RX_Polygon *poly_split_halves(const RX_Polygon *first);

constexpr int POLY_VERTICES_MAX = 256;
constexpr int POLY_STRIDE_MAX = 11;  // floats per vertex: 3 + 3 + 3 + 2

// The array decomposer. vertices holds count vertices of stride floats each
// (position first). Sub-polygons are written one after another into
// out_vertices (capacity vertices of stride floats); out_sizes[i] holds the
// size of the sub-polygon that starts at output vertex i and 0 at the other
// vertices. *out_total receives the number of output vertices. name names
// the polygon in messages (null means ""). More than POLY_VERTICES_MAX
// vertices: the surplus is dropped with a message. Returns 0, or -1 (total
// 0) for bad arguments.
int pgd_polygon_decompose_3(int stride, int count, const float *vertices, int capacity,
                            const char *name, int *out_total, float *out_vertices,
                            int *out_sizes);

// Gaussian elimination with partial pivoting in place. Each of the rows
// holds unknowns coefficients then rhs_columns right-hand values; rows are
// row_stride floats apart. The solutions end up in the right-hand columns
// of the first unknowns rows. -1 when singular or the shape is impossible.
int geo_solve_linear(int row_stride, int unknowns, int rhs_columns, int rows, float *matrix);

// ---------------------------------------------------------------------------
// Surfaces
// ---------------------------------------------------------------------------

struct RX_Geo;

// One triangle of a surface, in the surface's frame. Its winding decides
// which side is up: the queries accept only faces whose normal
// (v1 - v0) x (v2 - v0) points up.
struct RX_GeoFace {
  float v[3][3];
  void *name_record;   // the loader's group record when the face was made
  RX_OBD *definition;  // owning definition when the face was made
  RX_GeoFace *next;    // next face of the surface, in the order made
  RX_Geo *surface;
  RX_OBI *instance;    // owning instance when the face was made
};

// A node of a cell's face list.
struct RX_GeoFaceRef {
  RX_GeoFace *face;
  RX_GeoFaceRef *next;
};

// One cell of the grid: its box (y over the whole surface), the six planes
// of the box with outward normals (x-min, x-max, y-min, y-max, z-min, z-max)
// and the faces that overlap it in x/z.
struct RX_GeoCell {
  float box[6];
  float planes[6][4];
  int32_t face_count;
  RX_GeoFaceRef *head;
  RX_GeoFaceRef *tail;
};

struct RX_GeoFaceChunk;
struct RX_GeoRefChunk;

struct RX_Geo {
  uint32_t tag;  // RX_GEO_TAG while alive, 0 once freed
  uint32_t id;   // always 0: surfaces take no id
  char name[256];
  int32_t generate;   // build the cell array when prepared (default 1)
  int32_t generated;  // a cell array was built since polygon input last ran
  RX_OBD *definition;
  RX_Polygon pending;  // the polygon being assembled
  RX_PolyNode3 *pending_last;
  RX_GeoFace *faces;
  RX_GeoFace *last_face;
  RX_PolyNode3 *free_vertices;  // recycled vertex nodes
  void *name_record;
  int32_t face_count;
  float bounds[6];          // min x, max x, min y, max y, min z, max z
  float side_planes[4][4];  // grid sides x-min, x-max, z-min, z-max, outward
  float extent_sums[3];     // sums of the x, y, z extents of the polygons
  int32_t rows;             // cells along z
  int32_t columns;          // cells along x
  RX_GeoCell *cells;        // rows x columns, index row * columns + column
  RX_Geo *next;
  RX_Geo *previous;
  float polygon_bounds[6];  // of the pending polygon
  float translation[3];
  float rotation[3];  // radians; only the y angle is honoured by the queries
  float scale[3];
  float inverse[16];   // world to surface frame
  float forward[16];   // surface frame to world: scale, rotation, translation
  float rotation_matrix[16];
  int32_t identity;    // 1 when the three matrices are identity
  int32_t rotated[3];  // 1 when that angle is nonzero
  RX_OBI *instance;
  // Storage of faces and cell list nodes, owned by the surface.
  RX_GeoFaceChunk *face_chunks;
  RX_GeoRefChunk *ref_chunks;
};

constexpr uint32_t RX_GEO_TAG = 0x53555200u;  // "SUR"
constexpr int32_t RX_GEO_CELL_BYTES_DEFAULT = 2000000;

// Start-up and shutdown steps of the toolkit.
int RXI_geo_init();
int RXI_geo_free_all();
// Cell-array size limit and report threshold in bytes; 0 (or less) means
// the default of 2,000,000.
int RXI_geo_set_cell_bytes_max(int32_t bytes);
int RXI_geo_set_cell_bytes_warn(int32_t bytes);

int RX_geo_create(RX_Geo **out);
// The surface of that name, made when none exists; an existing one loses
// its cell array (its faces stay).
int RX_geo_create_named(const char *name, RX_Geo **out);
// The first surface of that name in the order made; *out null when none.
int RX_geo_inq_by_name(const char *name, RX_Geo **out);
int RX_geo_set_name(RX_Geo *surface, const char *name);
int RX_geo_delete(RX_Geo *surface);
int RX_geo_set_generate(RX_Geo *surface, int flag);
int RX_geo_set_obd(RX_Geo *surface, RX_OBD *definition);
int RXI_geo_set_name_record(RX_Geo *surface, void *record);
// 1 when surface is a live surface of this module, else 0. Reads nothing
// through the pointer unless it is one.
int RXI_geo_is_valid(const RX_Geo *surface);

// Placement of the surface in the world. Only rotation about y is honoured
// by the queries; x and z angles are kept with a message.
int RX_geo_set_translation(RX_Geo *surface, float x, float y, float z);
int RX_geo_set_rotation(RX_Geo *surface, float x, float y, float z);
int RX_geo_set_scale(RX_Geo *surface, float x, float y, float z);

// Polygon input: begin, one add per vertex, end (which makes the faces).
int RXI_geo_begin(RX_Geo *surface);
int RXI_geo_add_vertex(RX_Geo *surface, const float *point);
// The importers' name for the same step: the point joins the polygon begun.
int RXI_geo_add_face(RX_Geo *surface, const float *point);
int RXI_geo_end(RX_Geo *surface);
// Builds the cell array (when the generate flag is 1).
int RXI_geo_surface_prepare(RX_Geo *surface);
int RXI_geo_generate_surface(RX_Geo *surface);
// Frees the cell array; returns the surface, or null for a bad one.
RX_Geo *RXI_geo_reset(RX_Geo *surface);

// The upward face under world (x, z); the hint face is tried first. A face
// found through the grid moves to the front of its cell's list.
int RX_geo_inq_face_xz(RX_Geo *surface, RX_GeoFace *hint, float x, float z, RX_GeoFace **out);
// The highest upward face at or below the world point.
int RX_geo_inq_face(RX_Geo *surface, const float *point, RX_GeoFace **out);
// World height of the face's plane at world (x, z).
int RX_geo_face_inq_height(const RX_GeoFace *face, float x, float z, float *height);
// Pitch and roll (radians) of a body with the world heading resting on the
// face; heading 0 looks along -z.
int RX_geo_face_inq_attitude(const RX_GeoFace *face, float heading, float *pitch, float *roll);

// The first face (either side) that the segment from start to end (world
// points) meets: the face, the world point and the segment parameter t in
// [0, 1]. Nothing met: null face, 0.
int RX_geo_inq_segment_hit(RX_Geo *surface, const float *start, const float *end,
                           RX_GeoFace **out_face, float *out_point, float *out_t);

// Face helpers for loops over cell lists: the face must come from a live
// surface; only null is refused (-1).
int RXP_geo_tri_copy(const RX_GeoFace *face, float *out9);
int RXP_geo_tri_inq_normal(const RX_GeoFace *face, float *out);  // unit, world
// 1 when the point (surface frame) lies in the prism over the face.
int RXP_geo_tri_inq_contains(const RX_GeoFace *face, const float *point, int *inside);
int RXP_geo_tri_inq_obd(const RX_GeoFace *face, RX_OBD **out);
int RXP_geo_tri_inq_obi(const RX_GeoFace *face, RX_OBI **out);
