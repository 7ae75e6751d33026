#include "imp_test_support.h"

#include <cstdio>
#include <cstring>
#include <unistd.h>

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
int scratch_counter = 0;
}  // namespace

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

Chunk &Chunk::u8(int v) {
  body.push_back(char(v & 0xff));
  return *this;
}
Chunk &Chunk::u16(int v) { return u8(v).u8(v >> 8); }
Chunk &Chunk::u32(uint32_t v) { return u16(int(v & 0xffff)).u16(int(v >> 16)); }
Chunk &Chunk::f32(float v) {
  uint32_t u;
  memcpy(&u, &v, 4);
  return u32(u);
}
Chunk &Chunk::str(const std::string &s) {
  body += s;
  return u8(0);
}
Chunk &Chunk::add(const std::string &child) {
  body += child;
  return *this;
}
std::string Chunk::Done() const {
  Chunk h(0);
  h.u16(id).u32(uint32_t(body.size() + 6));
  return h.body + body;
}

}  // namespace imp_test
