/*
 * Brings the toolkit up and down for import tests, runs imports from a path or from bytes in
 * memory, and turns the resulting definition tree into plain values that a test can compare.
 * Import calls belong between the start and stop functions, which make and shut down the context.
 * The readers walk the tree, take each definition's current display list and decode its records
 * directly, without drawing. The chunk builder at the end works the other way, assembling
 * little-endian binary input that can be passed to the import as bytes.
 */
#include "imp_test_support.h"

#include <cstdio>
#include <cstring>
#include <unistd.h>

#include <GL/gl.h>

#include "flt_public.h"
#include "image_public.h"
#include "obj_public.h"
#include "plat_public.h"
#include "prl_local.h"
#include "r_public.h"
#include "rx_env_local.h"
#include "rx_geo_public.h"
#include "rx_imp_local.h"
#include "rx_mtl_public.h"
#include "rx_pat_local.h"
#include "rx_public.h"
#include "rx_txr_public.h"

namespace imp_test {

namespace {
GlContext *gc = nullptr;
// Not reset by Start, so file names stay distinct across all imports of one process.
int scratch_counter = 0;
}  // namespace

// The context is made and current before the modules are initialised. Verbosity is set both in the
// environment and by a direct call.
void Start() {
  PLAT_env_set("PRISMEL_VERBOSITY", "0");
  R_msg_set_verbosity(4);
  RXP_prl_context_create(&gc);
  RXP_prl_context_make_current(gc);
  RXI_env_reset();
  RXI_imp_init();
  RXI_txr_init();
  RXI_mtl_init();
  RXI_obd_init();
  RXI_geo_init();
  RXI_imp_obj_reset();
}

// Definitions go before the geometry, textures and materials, and the library is shut down last,
// after everything else has been released.
void Stop() {
  RXI_pat_free_all();
  RXI_obd_free_all();
  RXI_geo_free_all();
  RXI_gec_free_all();
  RX_txr_free_all();
  RX_mtl_free_all();
  RXI_imp_exit();
  RXI_mgl_exit();
  RXI_imp_obj_reset();
  RXP_prl_library_shutdown();
}

// The return code reaches the caller through result, which may be null; a non-zero code gives a
// null definition whatever the import left in def.
RX_OBD *ImportFile(const std::string &path, int *result, const std::string &options) {
  void *def = nullptr;
  std::string command = "import file=" + path + " " + options;
  int rc = RX_obd_import_obd(command.c_str(), &def);
  if (result) *result = rc;
  return rc == 0 ? static_cast<RX_OBD *>(def) : nullptr;
}

RX_OBD *ImportBytes(const std::string &bytes, const std::string &ending, int *result,
                    const std::string &options) {
  char path[256];
  // The process id keeps test programs running at the same time apart, the counter successive
  // calls within one.
  snprintf(path, sizeof path, "/tmp/imp_test_%d_%d%s", int(getpid()), scratch_counter++,
           ending.c_str());
  FILE *fp = fopen(path, "wb");
  if (!fp) return nullptr;
  fwrite(bytes.data(), 1, bytes.size(), fp);
  fclose(fp);
  RX_OBD *d = ImportFile(path, result, options.empty() ? "name=T" : options);
  remove(path);
  return d;
}

// Searches direct children only and returns the first whose name matches exactly, or null.
RX_OBD *Child(RX_OBD *d, const char *name) {
  RX_OBD *c = nullptr;
  for (RX_obd_inq_child(d, &c); c; RX_obd_inq_sibling(c, &c)) {
    char n[RX_NAME_SIZE];
    RX_obd_inq_name(c, n);
    if (strcmp(n, name) == 0) return c;
  }
  return nullptr;
}

int TotalCount(RX_OBD *d, int kind) {
  int v = 0;
  RX_obd_update(d);
  RX_obd_inq_total_count(d, kind, &v);
  return v;
}

namespace {

// Appends the triangles of a list and of the lists it calls. The diffuse array acts as the current
// GL material: it is shared through the recursion, so a colour set in a called list still holds
// after the call. Depth 8 is the last level read, which also ends a list that calls itself.
void list_tris(uint32_t list, float *diffuse, std::vector<Tri> *out, int depth) {
  void *record = nullptr;
  if (depth > 8 || RXK_prl_inq_list_pointer_temp(list, 0, &record) != 0 || !record) return;
  int offset = 0;
  // The offset advances before each read, so the record at offset 0 is only checked for existence
  // and never decoded.
  while (RXK_prl_inq_list_offset_next_temp(list, offset, &offset) == 0) {
    if (RXK_prl_inq_list_pointer_temp(list, offset, &record) != 0 || !record) break;
    const uint8_t *r = static_cast<const uint8_t *>(record);
    uint32_t op = prl_get_u32(r);
    if (op == RXK_PRL_OP_glCallList) {
      list_tris(prl_get_u32(r + 8), diffuse, out, depth + 1);
    } else if (op == RXK_PRL_OP_glMaterialfv) {
      uint32_t face = prl_get_u32(r + 8), pname = prl_get_u32(r + 12);
      if ((face == GL_FRONT || face == GL_FRONT_AND_BACK) &&
          (pname == GL_DIFFUSE || pname == GL_AMBIENT_AND_DIFFUSE))
        for (int i = 0; i < 4; i++) diffuse[i] = prl_get_f32(r + 16 + 4 * i);
    } else if (op == RXK_PRL_OP_FACES) {
      PrimitiveBlock b;
      if (prl_block_parse(r, prl_get_u32(r + 4), &b) != 0) continue;
      // Without an index list, each three consecutive vertices form a triangle: 7 vertices give 2
      // triangles, and the last vertex is ignored.
      int n = b.face_count > 0 ? b.face_count : b.vertex_count / 3;
      for (int f = 0; f < n; f++) {
        Tri t;
        for (int k = 0; k < 3; k++) {
          uint32_t i = b.face_count > 0 ? b.faces[f].idx[k] : uint32_t(3 * f + k);
          const float *v = b.vertices + size_t(i) * size_t(b.stride) + b.off_pos;
          for (int c = 0; c < 3; c++) t.pos[3 * k + c] = v[c];
        }
        // A material given while vertices were pooled travels in them
        // (an offset of 0 means the block has no such words).
        if (b.off_diffuse > 0) {
          // The first corner's colour stands for the whole triangle. It also overwrites the
          // running diffuse, so later blocks without their own colour inherit it.
          uint32_t i = b.face_count > 0 ? b.faces[f].idx[0] : uint32_t(3 * f);
          const float *v = b.vertices + size_t(i) * size_t(b.stride) + b.off_diffuse;
          memcpy(diffuse, v, sizeof t.colour);
        }
        memcpy(t.colour, diffuse, sizeof t.colour);
        out->push_back(t);
      }
    }
  }
}

// Visits a definition before its children, in sibling order, so the material left by one list
// carries into the next.
void tree_tris(RX_OBD *d, float *diffuse, std::vector<Tri> *out) {
  uint32_t list = 0;
  RXI_obd_inq_current_item(d, &list);
  if (list) list_tris(list, diffuse, out, 0);
  RX_OBD *c = nullptr;
  for (RX_obd_inq_child(d, &c); c; RX_obd_inq_sibling(c, &c)) tree_tris(c, diffuse, out);
}

// Yields three floats per stored vertex, in block order rather than per face corner. Called lists
// are not followed here.
void list_normals(uint32_t list, std::vector<float> *out) {
  void *record = nullptr;
  if (RXK_prl_inq_list_pointer_temp(list, 0, &record) != 0 || !record) return;
  int offset = 0;
  while (RXK_prl_inq_list_offset_next_temp(list, offset, &offset) == 0) {
    if (RXK_prl_inq_list_pointer_temp(list, offset, &record) != 0 || !record) break;
    const uint8_t *r = static_cast<const uint8_t *>(record);
    PrimitiveBlock b;
    if (prl_get_u32(r) != RXK_PRL_OP_FACES || prl_block_parse(r, prl_get_u32(r + 4), &b) != 0) continue;
    for (int i = 0; i < b.vertex_count; i++) {
      const float *v = b.vertices + size_t(i) * size_t(b.stride);
      // A block without normals contributes zeros, which keeps the output at three floats per
      // vertex.
      for (int k = 0; k < 3; k++) out->push_back(b.off_normal > 0 ? v[b.off_normal + k] : 0.0f);
    }
  }
}

void tree_normals(RX_OBD *d, std::vector<float> *out) {
  uint32_t list = 0;
  RXI_obd_inq_current_item(d, &list);
  if (list) list_normals(list, out);
  RX_OBD *c = nullptr;
  for (RX_obd_inq_child(d, &c); c; RX_obd_inq_sibling(c, &c)) tree_normals(c, out);
}

}  // namespace

std::vector<Tri> Triangles(RX_OBD *d) {
  std::vector<Tri> out;
  // This is OpenGL's default diffuse material, reported for triangles that no material precedes.
  float diffuse[4] = {0.8f, 0.8f, 0.8f, 1.0f};
  tree_tris(d, diffuse, &out);
  return out;
}

std::vector<float> VertexNormals(RX_OBD *d) {
  std::vector<float> out;
  tree_normals(d, &out);
  return out;
}

// Describes the definition's own list in record order, with neither children nor called lists: "M
// r g b a" for a front diffuse material, "F n" for a block of n triangles. A test can thus check
// that a material comes before its faces.
std::vector<std::string> ListOps(RX_OBD *d) {
  std::vector<std::string> out;
  uint32_t list = 0;
  void *record = nullptr;
  RXI_obd_inq_current_item(d, &list);
  if (!list || RXK_prl_inq_list_pointer_temp(list, 0, &record) != 0 || !record) return out;
  int offset = 0;
  while (RXK_prl_inq_list_offset_next_temp(list, offset, &offset) == 0) {
    if (RXK_prl_inq_list_pointer_temp(list, offset, &record) != 0 || !record) break;
    const uint8_t *r = static_cast<const uint8_t *>(record);
    char c[96];
    uint32_t op = prl_get_u32(r);
    if (op == RXK_PRL_OP_glMaterialfv) {
      uint32_t face = prl_get_u32(r + 8), pname = prl_get_u32(r + 12);
      if ((face == GL_FRONT || face == GL_FRONT_AND_BACK) && pname == GL_DIFFUSE) {
        snprintf(c, sizeof c, "M %.3f %.3f %.3f %.3f", prl_get_f32(r + 16), prl_get_f32(r + 20),
                 prl_get_f32(r + 24), prl_get_f32(r + 28));
        out.push_back(c);
      }
    } else if (op == RXK_PRL_OP_FACES) {
      PrimitiveBlock b;
      if (prl_block_parse(r, prl_get_u32(r + 4), &b) != 0) continue;
      snprintf(c, sizeof c, "F %d", b.face_count > 0 ? b.face_count : b.vertex_count / 3);
      out.push_back(c);
    }
  }
  return out;
}

std::vector<std::string> FaceColours(RX_OBD *d) {
  std::vector<std::string> out;
  for (const Tri &t : Triangles(d)) {
    char c[64];
    snprintf(c, sizeof c, "%.3f %.3f %.3f %.3f", t.colour[0], t.colour[1], t.colour[2], t.colour[3]);
    out.push_back(c);
  }
  return out;
}

// Writes the hierarchy as nested text: a root r with children a and b, where b holds c, gives "r(a
// b(c))".
std::string Tree(RX_OBD *d) {
  char n[RX_NAME_SIZE];
  RX_obd_inq_name(d, n);
  std::string s = n;
  RX_OBD *c = nullptr;
  RX_obd_inq_child(d, &c);
  if (c) {
    s += "(";
    for (bool first = true; c; RX_obd_inq_sibling(c, &c), first = false) {
      if (!first) s += ' ';
      s += Tree(c);
    }
    s += ")";
  }
  return s;
}

Chunk &Chunk::u8(int v) {
  body.push_back(char(v & 0xff));
  return *this;
}
// Low byte first: 0x1234 is stored as 34 12. The wider writers build on this one and so keep the
// same order.
Chunk &Chunk::u16(int v) { return u8(v).u8(v >> 8); }
Chunk &Chunk::u32(uint32_t v) { return u16(int(v & 0xffff)).u16(int(v >> 16)); }
Chunk &Chunk::f32(float v) {
  uint32_t u;
  memcpy(&u, &v, 4);
  return u32(u);
}
// Adds a terminating NUL after the text.
Chunk &Chunk::str(const std::string &s) {
  body += s;
  return u8(0);
}
Chunk &Chunk::add(const std::string &child) {
  body += child;
  return *this;
}
// The length field counts its own six header bytes, two of id and four of length, so a 4-byte body
// is recorded as 10. Nested chunks must be finished before they are added, since their length is
// fixed here.
std::string Chunk::Done() const {
  Chunk h(0);
  h.u16(id).u32(uint32_t(body.size() + 6));
  return h.body + body;
}

}  // namespace imp_test
