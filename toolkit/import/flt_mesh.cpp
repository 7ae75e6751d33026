// The mesh reader: a mesh record (84) looks like a face, its vertices stand
// in a local vertex pool (85) and its mesh primitives (86) are triangle
// strips, fans, quad strips and indexed polygons over that pool. Each
// triangle or quad is handed on like a face of its own.

#include <cmath>
#include <cstring>

#include "flt_poly_local.h"

namespace {

// The range check in primitive relies on these values being contiguous, with MESH_STRIP lowest and
// MESH_POLYGON highest.
enum { MESH_STRIP = 1, MESH_FAN = 2, MESH_QUAD_STRIP = 3, MESH_POLYGON = 4 };

// Attribute bits of a local vertex pool and their sizes, in the order the
// attributes stand in a vertex.
enum : uint32_t {
  LVP_POSITION = 0x80000000u,
  LVP_COLOR_INDEX = 0x40000000u,
  LVP_RGBA = 0x20000000u,
  LVP_NORMAL = 0x10000000u,
  LVP_UV0 = 0x08000000u,
};

struct LvpField {
  uint32_t bit;
  int size;
};

// The sum of the sizes whose bits are set is the stride of one vertex: position, normal and first
// UV give 24 + 12 + 8 = 44 bytes. Bits without a name here are counted but not decoded; leaving
// one out would shift the vertices after the first.
const LvpField lvp_fields[] = {
    {LVP_POSITION, 24}, {LVP_COLOR_INDEX, 4}, {LVP_RGBA, 4},       {LVP_NORMAL, 12},
    {LVP_UV0, 8},       {0x04000000u, 8},     {0x02000000u, 8},    {0x01000000u, 8},
    {0x00800000u, 8},   {0x00400000u, 8},     {0x00200000u, 8},    {0x00100000u, 8},
};

// A null v means that no pool has been read yet. read_pool allocates the array and
// mgl_mesh_process frees it.
struct LocalPool {
  int count;
  MglVertex *v;
};

// Decodes a local vertex pool; -1 when its count does not fit the record.
int read_pool(const FLT_Rec *r, LocalPool *pool) {
  uint32_t count = flt_u32(r, 4), mask = flt_u32(r, 8);
  int size = 0;
  for (const LvpField &f : lvp_fields)
    if (mask & f.bit) size += f.size;
  // The zero test must come first, as it guards the division. Dividing the record's length, rather
  // than multiplying count by size, keeps a huge count from overflowing: 100 bytes at a stride of
  // 44 hold (100 - 12) / 44 = 2 vertices.
  if (size == 0 || count > uint32_t((r->length - 12) / size)) {
    mgl_warn("%s: local vertex pool of %u vertices does not fit its record\n", mgl.file->path,
             count);
    return -1;
  }
  pool->count = int(count);
  // An empty pool still gets one entry, so that v is not null and the pool counts as read. Zeroed
  // entries leave the has_ flags off for absent attributes.
  pool->v = static_cast<MglVertex *>(R_calloc(count ? count : 1, sizeof(MglVertex)));
  for (int i = 0; i < pool->count; i++) {
    MglVertex &v = pool->v[i];
    int off = 12 + i * size;
    if (mask & LVP_POSITION) {
      double p[3] = {flt_f64(r, off), flt_f64(r, off + 8), flt_f64(r, off + 16)};
      // A rejected coordinate becomes 0 instead of dropping the vertex, which would shift the
      // indices of those after it.
      for (double &c : p)
        if (mgl_fp_check_d(c) < 0) c = 0.0;
      mgl_point_to_toolkit(p[0], p[1], p[2], v.pos);
      off += 24;
    }
    if (mask & LVP_COLOR_INDEX) {
      v.color_index = flt_i32(r, off);
      mgl_color_of_index(v.color_index, v.rgba);
      v.has_color = 1;
      off += 4;
    }
    // Read after the colour index, so the packed colour wins when a vertex carries both.
    if (mask & LVP_RGBA) {  // alpha, blue, green, red
      v.rgba[3] = float(flt_u8(r, off)) / 255.0f;
      v.rgba[2] = float(flt_u8(r, off + 1)) / 255.0f;
      v.rgba[1] = float(flt_u8(r, off + 2)) / 255.0f;
      v.rgba[0] = float(flt_u8(r, off + 3)) / 255.0f;
      v.color_index = -2;
      v.color_packed = flt_u32(r, off);
      v.has_color = 1;
      off += 4;
    }
    if (mask & LVP_NORMAL) {
      float n[3] = {flt_f32(r, off), flt_f32(r, off + 4), flt_f32(r, off + 8)};
      if (mgl_fp_check_f(n[0]) >= 0 && mgl_fp_check_f(n[1]) >= 0 && mgl_fp_check_f(n[2]) >= 0) {
        // Turns the axes from z up to y up: (0, 0, 1) becomes (0, 1, 0). A rejected normal leaves
        // has_normal at 0, yet its 12 bytes are still stepped over.
        v.normal[0] = n[0];
        v.normal[1] = n[2];
        v.normal[2] = -n[1];
        v.has_normal = 1;
      }
      off += 12;
    }
    // The offset need not advance past this last decoded field, since each vertex starts again
    // from its own multiple of the stride.
    if (mask & LVP_UV0) {
      float u = flt_f32(r, off), w = flt_f32(r, off + 4);
      if (mgl_fp_check_f(u) >= 0 && mgl_fp_check_f(w) >= 0) {
        v.uv[0] = u;
        v.uv[1] = w;
        v.has_uv = 1;
      }
    }
  }
  return 0;
}

// Draws one primitive's triangles or quads; -1 for a bad primitive.
int primitive(const FLT_Rec *r, const LocalPool &pool, const PolyLook &look, const float *matrix,
              const char *name) {
  int type = flt_i16(r, 4), isize = flt_i16(r, 6);
  uint32_t count = flt_u32(r, 8);
  if ((isize != 1 && isize != 2 && isize != 4) || count > uint32_t((r->length - 12) / isize) ||
      type < MESH_STRIP || type > MESH_POLYGON) {
    mgl_warn("%s: mesh primitive of type %d with %u indices of %d bytes is invalid\n",
             mgl.file->path, type, count, isize);
    return -1;
  }
  int n = int(count);
  int *index = static_cast<int *>(R_malloc(size_t(n ? n : 1) * sizeof(int)));
  int rc = 0;
  for (int i = 0; i < n; i++) {
    int off = 12 + i * isize;
    uint32_t k = isize == 1 ? flt_u8(r, off) : isize == 2 ? flt_u16(r, off) : flt_u32(r, off);
    // Compared while unsigned, so a 4-byte index too large for an int is caught before the cast
    // below.
    if (k >= uint32_t(pool.count)) rc = -1;
    index[i] = int(k);
  }
  // One bad index rejects the whole primitive before any of its faces is handed on.
  if (rc != 0) {
    mgl_warn("%s: mesh primitive index beyond its %d vertices\n", mgl.file->path, pool.count);
    R_free(index);
    return -1;
  }
  MglPoly poly{};
  // Corners are positions in the index list, not pool indices. The one polygon is refilled for
  // each face, and its storage is freed once at the end.
  auto out = [&](const int *corners, int m) {
    poly.count = 0;
    for (int i = 0; i < m; i++) mgl_poly_add(&poly, pool.v[index[corners[i]]]);
    if (matrix) mgl_poly_move(&poly, matrix);
    if (poly.count >= 3) mgl_face_out(look, &poly, 0, name);
  };
  if (type == MESH_STRIP) {
    // Every other triangle turns the other way round, as GL's strips do.
    for (int i = 0; i + 2 < n; i++) {
      int c[3] = {i, i + 1, i + 2};
      // For i = 1 the corners become 2, 1, 3, which keeps the facing of triangle 0, 1, 2.
      if (i & 1) std::swap(c[0], c[1]);
      out(c, 3);
    }
  } else if (type == MESH_FAN) {
    for (int i = 1; i + 1 < n; i++) {
      int c[3] = {0, i, i + 1};
      out(c, 3);
    }
  } else if (type == MESH_QUAD_STRIP) {
    for (int i = 0; i + 3 < n; i += 2) {
      // The last pair is swapped so the corners run round the outline: six indices give 0, 1, 3, 2
      // and 2, 3, 5, 4. An odd index left over is ignored.
      int c[4] = {i, i + 1, i + 3, i + 2};
      out(c, 4);
    }
  } else {
    int *c = static_cast<int *>(R_malloc(size_t(n ? n : 1) * sizeof(int)));
    for (int i = 0; i < n; i++) c[i] = i;
    out(c, n);
    R_free(c);
  }
  R_free(poly.v);
  R_free(index);
  return 0;
}

}  // namespace

int mgl_mesh_process() {
  FLT_File *f = mgl.file;
  FLT_Rec rec;
  if (mgl_file_next_record(f, &rec) < 0) return -1;
  char name[RX_NAME_SIZE];
  flt_text(&rec, 4, 8, name);
  MglLinkState merged;
  float matrix[16];
  bool have_matrix = false;
  mgl_face_trailer(name, &merged, matrix, &have_matrix);
  PolyLook look{};
  bool shown = mgl_face_look(&rec, 4, &merged, &look);
  LocalPool pool{};
  int rc = 0;
  // The pool stands before the mesh's push or first inside it.
  int depth = 0;
  // Starts from the opcode already in mgl.op; later rounds peek at the next one. A failure in the
  // body ends the loop through rc.
  for (int op = mgl.op; rc == 0; op = mgl_get_rec_op(f)) {
    if (op == FLT_OP_PUSH && depth == 0) {
      depth = 1;
      mgl_skip_record(f);
      continue;
    }
    // Tested before the zero opcode, so running out of records here is no error, while inside the
    // push it returns -1.
    if (depth == 0 && op != FLT_OP_LOCAL_VERTEX_POOL) break;  // a mesh without primitives
    if (op == 0) {
      rc = -1;
      break;
    }
    FLT_Rec r;
    if (mgl_file_next_record(f, &r) < 0) {
      rc = -1;
      break;
    }
    if (op == FLT_OP_PUSH) {
      depth++;
    } else if (op == FLT_OP_POP) {
      if (--depth == 0) {
        // The break skips the loop's own step, so the opcode after the closing pop is fetched here
        // for the caller.
        mgl_get_rec_op(f);
        break;
      }
    } else if (op == FLT_OP_LOCAL_VERTEX_POOL && depth <= 1) {
      if (pool.v) {
        mgl_warn("%s: a mesh with two local vertex pools\n", f->path);
        rc = -1;
      } else {
        rc = read_pool(&r, &pool);
      }
    } else if (op == FLT_OP_MESH_PRIMITIVE && depth == 1) {
      if (!pool.v) {
        mgl_warn("%s: mesh primitive before its local vertex pool\n", f->path);
        // A hidden mesh still has its records consumed, but its primitives are neither checked nor
        // drawn.
        rc = -1;
      } else if (shown) {
        rc = primitive(&r, pool, look, have_matrix ? matrix : nullptr, name);
      }
    }
  }
  R_free(pool.v);
  mgl_link_state_free(&merged);
  return rc;
}
