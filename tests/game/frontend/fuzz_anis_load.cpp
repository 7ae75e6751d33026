// ANIS texture animations from arbitrary bytes: the offset table and every
// frame's header and texels are hostile; a loaded record is played through
// its frames (downloads go nowhere) and freed.
#include <cstdint>
#include <cstdio>
#include <vector>

#include "fe_anis.h"
#include "fe_public.h"
#include "game_start_public.h"

namespace {
int NoUpload(const char *, const GrTexInfo *image) {
  // Touch the whole level chain the real download would read.
  volatile uint8_t sink = 0;
  Gu3dfHeader h{};
  h.small_lod = image->smallLod;
  h.large_lod = image->largeLod;
  h.aspect_ratio = image->aspectRatio;
  h.format = image->format;
  const uint8_t *p = static_cast<const uint8_t *>(image->data);
  for (uint32_t i = 0, n = Tdf3dfChainBytes(&h); i < n; i++) sink = sink + p[i];
  return 0;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static bool quiet = (freopen("/dev/null", "w", stdout), FE_test_anis_upload(NoUpload), true);
  (void)quiet;
  std::vector<uint8_t> file(data, data + size);
  AnisRecord *r = nullptr;
  AnisLoadBuffer(&r, "tex", file.data(), file.size(), "fuzz.ani");
  if (r) {
    for (int i = 0; i < r->frames_stored && i < 8; i++) AnisSetFrame(r, i);
    AnisFree(r);
  }
  return 0;
}
