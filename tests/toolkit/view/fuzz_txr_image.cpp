// Image records handed to a texture, from arbitrary bytes: the first bytes
// fill the header up to a size word of their choosing, the rest are the
// pixels (or, for format 5, a .3df header, table and texels). Byte counts
// never claim more memory than follows (that is the caller's contract); the
// size word, sides, formats and descriptions are hostile.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fe_3df.h"
#include "plat_public.h"
#include "prl_public.h"
#include "r_public.h"
#include "rx_txr_public.h"

namespace {

int32_t Word(const uint8_t *p) {
  return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 |
                 uint32_t(p[3]) << 24);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static GlContext *gc = nullptr;
  if (!gc) {
    PLAT_env_set("PRISMEL_VERBOSITY", "0");
    R_msg_set_verbosity(R_MSG_SEV_FATAL + 1);
    RXP_prl_context_create(&gc);
    RXP_prl_context_make_current(gc);
    RXI_txr_init();
  }
  constexpr size_t head = 24;
  if (size < head) return 0;
  RX_Image in{};
  in.size = int32_t(data[0]) % int32_t(sizeof(RX_Image) + 1);
  in.status = Word(data + 4);
  in.width = Word(data + 8);
  in.height = Word(data + 12);
  in.format = Word(data + 16) % 8;
  in.type = Word(data + 20);
  std::vector<uint8_t> body(data + head, data + size);
  TdfInfo info;
  memset(&info, 0, sizeof info);
  std::vector<uint8_t> texels;
  if (in.format == RX_IMG_FORMAT_3DF && body.size() >= 24 + 1024) {
    info.header.width = uint32_t(Word(body.data()));
    info.header.height = uint32_t(Word(body.data() + 4));
    info.header.format = Word(body.data() + 20);
    memcpy(&info.table, body.data() + 24, 1024);
    texels.assign(body.begin() + 24 + 1024, body.end());
    info.data = texels.empty() ? nullptr : texels.data();
    info.mem_required = FxU32(texels.size());
    in.pixels = &info;
    in.byte_count = int32_t(sizeof info) - int32_t(data[1] & 1);  // sometimes cut short
  } else {
    in.pixels = body.empty() ? nullptr : body.data();
    in.byte_count = int32_t(body.size());
  }
  RX_Txr *t = nullptr;
  if (RX_txr_create(&t) != 0) return 0;
  RX_txr_set_image(t, &in);
  RX_Image held{};
  held.size = int32_t(sizeof held);
  RX_txr_inq_image(t, &held);
  R_free(held.pixels);
  RX_txr_free(t);
  return 0;
}
