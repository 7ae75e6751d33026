// .3df descriptions as a texture bank hands them over, from arbitrary bytes:
// six little-endian 32-bit header words (width, height, small and large
// level of detail, aspect ratio, format), a 1024-byte table, then texels.
// The description never claims more texels than follow it (the pointer and
// count are the bank reader's to get right); everything else is hostile.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fe_3df.h"
#include "r_public.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static bool quiet = (R_msg_set_verbosity(R_MSG_SEV_FATAL + 1), true);
  (void)quiet;
  constexpr size_t head = 24 + 1024;
  if (size < head) return 0;
  TdfInfo info;
  memset(&info, 0, sizeof info);
  uint32_t w[6];
  for (int i = 0; i < 6; i++)
    w[i] = uint32_t(data[4 * i]) | uint32_t(data[4 * i + 1]) << 8 |
           uint32_t(data[4 * i + 2]) << 16 | uint32_t(data[4 * i + 3]) << 24;
  info.header.width = w[0];
  info.header.height = w[1];
  info.header.small_lod = int(w[2]);
  info.header.large_lod = int(w[3]);
  info.header.aspect_ratio = int(w[4]);
  info.header.format = int(w[5]);
  memcpy(&info.table, data + 24, 1024);
  // An exact-size copy, so that a read past the texels shows.
  std::vector<uint8_t> texels(data + head, data + size);
  info.data = texels.empty() ? nullptr : texels.data();
  info.mem_required = FxU32(texels.size());

  RX_Image source{};
  source.size = int32_t(sizeof source);
  source.format = RX_IMG_FORMAT_3DF;
  source.byte_count = int32_t(sizeof info);
  source.pixels = &info;
  RX_Image out{};
  out.size = int32_t(sizeof out);
  if (Convert3dfImage(&source, &out) == 0) {
    const uint8_t *p = static_cast<const uint8_t *>(out.pixels);
    unsigned sum = 0;
    for (int i = 0; i < out.byte_count; i++) sum += p[i];
    if (out.width < 1 || out.width > 256 || out.height < 1 || out.height > 256) __builtin_trap();
    (void)sum;
    R_free(out.pixels);
  } else if (out.pixels || out.status != -1) {
    __builtin_trap();
  }
  return 0;
}
