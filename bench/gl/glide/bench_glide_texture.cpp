// Texture conversion and texture-memory placement on the Glide back end:
// the work of every glTexImage2D and of every texture that comes back into
// a full texture memory.

#include <benchmark/benchmark.h>

#include <GL/gl.h>

#include <vector>

#include "glide_local.h"
#include "plat_public.h"

namespace {

// The converter is looked up once, before the loop, so only the conversion itself is timed.
void BM_ConvertRgbaTo4444(benchmark::State &state) {
  const int side = (int)state.range(0);
  std::vector<uint8_t> src((size_t)side * side * 4);
  PLAT_srand(1);
  for (auto &b : src) b = (uint8_t)PLAT_rand();
  std::vector<uint16_t> dst((size_t)side * side);
  GlideTexelConvertFn fn = RXP_prl_texel_converter(GL_RGBA, GL_UNSIGNED_BYTE);
  for (auto _ : state) {
    // A source row is given in bytes and a destination row in texels: for side 64, 256 and 64.
    // dst's end is passed as well as its start.
    fn(4, GR_TEXFMT_ARGB_4444, side, side, side * 4, side, src.data(), dst.data() + dst.size(),
       dst.data());
    benchmark::DoNotOptimize(dst.data());
  }
  state.SetItemsProcessed(state.iterations() * side * side);
}
BENCHMARK(BM_ConvertRgbaTo4444)->Arg(64)->Arg(256);

void BM_ConvertRgbTo565(benchmark::State &state) {
  const int side = (int)state.range(0);
  std::vector<uint8_t> src((size_t)side * side * 3);
  PLAT_srand(2);
  for (auto &b : src) b = (uint8_t)PLAT_rand();
  std::vector<uint16_t> dst((size_t)side * side);
  GlideTexelConvertFn fn = RXP_prl_texel_converter(GL_RGB, GL_UNSIGNED_BYTE);
  for (auto _ : state) {
    fn(3, GR_TEXFMT_RGB_565, side, side, side * 3, side, src.data(), dst.data() + dst.size(),
       dst.data());
    benchmark::DoNotOptimize(dst.data());
  }
  // Items are texels, so side 64 counts 4096 an iteration.
  state.SetItemsProcessed(state.iterations() * side * side);
}
BENCHMARK(BM_ConvertRgbTo565)->Arg(64)->Arg(256);

// A working set larger than texture memory: every placement evicts.
void BM_PlaceWithEviction(benchmark::State &state) {
  GlideUnit *u = &rxp_glide_units[0];
  *u = GlideUnit{};
  u->tmu_count = 2;
  for (int t = 0; t < 2; t++) {
    u->tmu[t].memory_mb = 2;
    // 2u << 20 is 2097152 bytes, the same 2 MB as memory_mb.
    u->tmu[t].pool_end = 2u << 20;
  }
  RXP_prl_tmem_init_unit(u);
  std::vector<GlideTexResidency> tex(200);
  size_t i = 0;
  for (auto _ : state) {
    GlideTexResidency *t = &tex[i++ % tex.size()];
    // i has already moved on, so the sizes run 64K, 128K, 32K. As 200 is not a multiple of 3, a
    // record asks for another size on its next turn: tex[0] 64K, then 32K.
    uint32_t size = 32768u << (i % 3);
    benchmark::DoNotOptimize(RXP_prl_tmem_alloc(u, t, size, i % 4 ? 0 : size / 2, -1));
  }
  // Released while the records in tex, whose addresses the allocator was given, still exist.
  RXP_prl_tmem_release_unit(u);
  RXP_prl_tmem_reset();
}
BENCHMARK(BM_PlaceWithEviction);

}  // namespace
