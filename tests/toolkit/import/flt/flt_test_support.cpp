/*
 * Builds small OpenFlight files in memory and runs them, or files on disk, through the toolkit's
 * import command. Rec assembles one record with chained setters, and the helpers built on it
 * return finished records as strings for a test to join in file order. ImportBytes writes such a
 * string to a temporary file and hands it to ImportFile, whose definition tree the last two
 * functions can walk and draw. Start has to run before an import and Stop after it.
 */
#include "flt_test_support.h"

#include <GL/gl.h>

#include <cstdio>
#include <cstring>
#include <vector>
#include <unistd.h>

#include "plat_public.h"
#include "prl_local.h"
#include "prl_rec.h"
#include "r_public.h"
#include "rx_env_local.h"
#include "rx_geo_public.h"
#include "rx_imp_local.h"
#include "rx_mtl_public.h"
#include "rx_public.h"
#include "rx_txr_public.h"

namespace flt_test {

namespace {
GlContext *gc = nullptr;
int scratch_counter = 0;
}  // namespace

void Start() {
  PLAT_env_set("PRISMEL_VERBOSITY", "0");
  R_msg_set_verbosity(4);
  // The GL context is made current before the toolkit's own parts are set up.
  RXP_prl_context_create(&gc);
  RXP_prl_context_make_current(gc);
  RXI_env_reset();
  RXI_imp_init();
  RXI_txr_init();
  RXI_mtl_init();
  RXI_obd_init();
  RXI_geo_init();
}

void Stop() {
  RXI_obd_free_all();
  RXI_geo_free_all();
  RXI_gec_free_all();
  RX_txr_free_all();
  RX_mtl_free_all();
  RXI_imp_exit();
  RXI_mgl_exit();
  RXP_prl_library_shutdown();
}

// At least four bytes, as the opcode and the length that Done fills in take up bytes 0 to 3.
Rec::Rec(int opcode, int length) : bytes(size_t(length < 4 ? 4 : length), '\0') {
  u16(0, opcode);
}
// Writing past the end grows the record, so text may run beyond the length first given.
Rec &Rec::u8(int off, int v) {
  if (bytes.size() < size_t(off + 1)) bytes.resize(size_t(off + 1));
  bytes[size_t(off)] = char(v & 0xff);
  return *this;
}
// Read by each setter as it runs, so it must not change between creating a Rec and calling Done.
bool little_endian = false;

Rec &Rec::u16(int off, int v) {
  return little_endian ? u8(off, v).u8(off + 1, v >> 8) : u8(off, v >> 8).u8(off + 1, v);
}
Rec &Rec::u32(int off, uint32_t v) {
  if (little_endian) return u16(off, int(v & 0xffff)).u16(off + 2, int(v >> 16));
  return u16(off, int(v >> 16)).u16(off + 2, int(v & 0xffff));
}
Rec &Rec::f32(int off, float v) {
  uint32_t u;
  memcpy(&u, &v, 4);
  return u32(off, u);
}
Rec &Rec::f64(int off, double v) {
  uint64_t u;
  memcpy(&u, &v, 8);
  if (little_endian) return u32(off, uint32_t(u)).u32(off + 4, uint32_t(u >> 32));
  return u32(off, uint32_t(u >> 32)).u32(off + 4, uint32_t(u));
}
Rec &Rec::text(int off, const std::string &t) {
  for (size_t i = 0; i < t.size(); i++) u8(off + int(i), t[i]);
  return *this;
}
// Stamps the length into a copy, after any growth, and leaves the Rec itself as it was. The field
// has 16 bits.
std::string Rec::Done() const {
  Rec r = *this;
  r.u16(2, int(r.bytes.size()));
  return r.bytes;
}

std::string Header(int revision, int units) {
  return Rec(1, 320).text(4, "db").u32(12, uint32_t(revision)).u8(62, units).Done();
}
std::string Push() { return Rec(10, 4).Done(); }
std::string Pop() { return Rec(11, 4).Done(); }
std::string Comment(const std::string &text) { return Rec(31, 4).text(4, text).u8(4 + int(text.size()), 0).Done(); }

std::string VertexPool(const float *xyz, int n) {
  // The stored total covers the 8-byte pool record and 40 bytes per vertex: 128 for three.
  std::string out = Rec(67, 8).u32(4, uint32_t(8 + 40 * n)).Done();
  for (int i = 0; i < n; i++)
    out += Rec(68, 40)
               .u16(6, 0x2000)
               .f64(8, xyz[i * 3])
               .f64(16, xyz[i * 3 + 1])
               .f64(24, xyz[i * 3 + 2])
               .u32(36, 0xffffffffu)
               .Done();
  return out;
}

std::string VertexList(const int *indices, int n) {
  Rec r(72, 4 + 4 * n);
  // Vertices are named by byte offset from the start of the pool, so index 2 is 8 + 80 = 88. This
  // must follow the layout in VertexPool.
  for (int i = 0; i < n; i++) r.u32(4 + 4 * i, uint32_t(8 + 40 * indices[i]));
  return r.Done();
}

std::string Polygon(const std::string &name, int color_index) {
  return Rec(5, 84)
      .text(4, name)
      .u16(26, 0xffff)
      .u16(28, 0xffff)
      .u16(30, 0xffff)
      .u32(68, uint32_t(color_index))
      .Done();
}

std::string Group(const std::string &name) { return Rec(2, 44).text(4, name).Done(); }

RX_OBD *ImportFile(const std::string &path, int *result, const std::string &options) {
  void *def = nullptr;
  std::string command = "import file=" + path + " " + options;
  int rc = RX_obd_import_obd(command.c_str(), &def);
  if (result) *result = rc;
  return static_cast<RX_OBD *>(def);
}

RX_OBD *ImportBytes(const std::string &bytes, int *result, const std::string &options) {
  char path[256];
  // The process id and the counter keep parallel runs and repeated calls apart.
  snprintf(path, sizeof path, "/tmp/flt_test_%d_%d.flt", int(getpid()), scratch_counter++);
  FILE *fp = fopen(path, "wb");
  if (!fp) return nullptr;
  fwrite(bytes.data(), 1, bytes.size(), fp);
  fclose(fp);
  RX_OBD *d = ImportFile(path, result, options.empty() ? "name=T" : options);
  remove(path);
  return d;
}

// Visits a parent before its children, and siblings last to first. d must not be null.
void ForEachDefinition(RX_OBD *d, const std::function<void(RX_OBD *)> &visit) {
  std::vector<RX_OBD *> todo{d};
  while (!todo.empty()) {
    RX_OBD *x = todo.back();
    todo.pop_back();
    visit(x);
    for (RX_OBD *c = x->child; c; c = c->next) todo.push_back(c);
  }
}

void CallTreeLists(RX_OBD *d) {
  PRL_rec_clear();
  ForEachDefinition(d, [](RX_OBD *x) {
    uint32_t list = 0;
    RXI_obd_inq_current_item(x, &list);
    // 0 is never a valid display list name in GL, so such definitions are skipped.
    if (list) glCallList(list);
  });
  glFinish();
}

}  // namespace flt_test
