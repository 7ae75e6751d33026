// Paths from arbitrary keys: every 32 bytes make one key (a list byte, a
// time, four values, tension, continuity and bias, as raw floats: NaN,
// infinities and repeated times included); a list-3 key may carry a float
// array. The path is evaluated in every interpolation mode at times the
// input also chooses, on its own and attached to an instance, then freed.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "plat_public.h"
#include "prl_public.h"
#include "r_public.h"
#include "rx_db_public.h"
#include "rx_pat_local.h"

namespace {

float Float(const uint8_t *p) {
  float f;
  memcpy(&f, p, sizeof f);
  return f;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static GlContext *gc = nullptr;
  if (!gc) {
    PLAT_env_set("PRISMEL_VERBOSITY", "0");
    R_msg_set_verbosity(R_MSG_SEV_FATAL + 1);
    RXP_prl_context_create(&gc);
    RXP_prl_context_make_current(gc);
    RXI_obd_init();
  }
  constexpr size_t key_bytes = 32;
  if (size < 2) return 0;
  const int mode = data[0] % 4;
  const int end_mode = data[1] % 3;
  RX_PAT *p = nullptr;
  if (RXU_pat_create(&p) != 0 || !p) return 0;
  RXU_pat_set_mode(p, mode);
  RXU_pat_set_end_mode(p, end_mode);
  size_t at = 2;
  for (int n = 0; at + key_bytes <= size && n < 64; n++, at += key_bytes) {
    const uint8_t *k = data + at;
    RX_PII *point = nullptr;
    RXU_pii_create(&point);
    RXU_pii_set_time(point, Float(k + 1));
    RXU_pii_set_value(point, Float(k + 5), Float(k + 9), Float(k + 13), Float(k + 17));
    float t = Float(k + 21), c = Float(k + 25), b = Float(k + 28);
    RXU_pii_set_spline(point, &t, &c, &b);
    int list = k[0] % RX_PAT_LISTS;
    if (list == 3) {
      float values[8];
      for (int i = 0; i < 8; i++) values[i] = Float(k + 1 + i * 3);
      RXU_pii_set_array(point, 1 + k[31] % 8, values);
    }
    if (RXU_pat_add_point(p, point, list) != 0) RXU_pii_free(point);
  }
  // Evaluate at times taken from what is left (or a few fixed ones).
  std::vector<float> times = {-1.0f, 0.0f, 0.5f, 1.0f, 1e30f};
  for (; at + 4 <= size && times.size() < 16; at += 4) times.push_back(Float(data + at));
  for (float time : times) {
    RXU_pat_start(p, time, 1.0f);
    RXI_pat_update(nullptr, p);
    float v[4];
    RXU_pat_inq_value(p, 0, v);
  }
  RX_OBD *d = nullptr;
  RX_obd_create(&d);
  RX_obd_close(d);
  if (RXU_pat_attach(p, d) == 0) {
    RX_OBI *o = nullptr;
    RX_obi_instance(d, &o);
    RXI_obi_run_callbacks();
    RX_obi_free(o);
  }
  RXI_pat_free_all();
  RXI_obd_free_all();
  return 0;
}
