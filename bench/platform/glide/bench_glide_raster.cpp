// Speed of the Glide device's rasteriser: triangles and pixels per second
// for the kinds of frames the game draws.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "glide.h"
#include "glide_testhooks.h"
#include "plat_public.h"

namespace {

void OpenBoard() {
  KRV_glide_reset();
  KRV_glide_board_profile p = KRV_glide_profile_voodoo2(8, 4);
  KRV_glide_set_profile(1, &p);
  grGlideInit();
  GrHwConfiguration hw;
  grSstQueryHardware(&hw);
  grSstSelect(0);
  grSstWinOpen(nullptr, GR_RESOLUTION_640x480, GR_REFRESH_60Hz, GR_COLORFORMAT_RGBA,
               GR_ORIGIN_LOWER_LEFT, 2, 1);
  grDepthBufferMode(GR_DEPTHBUFFER_WBUFFER);
  grDepthBufferFunction(GR_CMP_LESS);
  grDepthMask(FXTRUE);
  grCullMode(GR_CULL_NEGATIVE);
}

void Fog() {
  GrFog_t table[GR_FOG_TABLE_SIZE];
  guFogGenerateLinear(table, 10.0f, 400.0f);
  grFogTable(table);
  grFogColorValue(0x8090a0ffu);
  grFogMode(GR_FOG_WITH_TABLE);
}

std::vector<uint16_t> g_texture;

// A 256 x 256 RGB 565 texture with its whole mipmap chain on TMU 0.
void Texture() {
  GrTexInfo info = {GR_LOD_1, GR_LOD_256, GR_ASPECT_1x1, GR_TEXFMT_RGB_565, nullptr};
  g_texture.assign(grTexTextureMemRequired(GR_MIPMAPLEVELMASK_BOTH, &info) / 2, 0);
  for (size_t i = 0; i < g_texture.size(); i++) g_texture[i] = (uint16_t)(i * 2654435761u >> 7);
  info.data = g_texture.data();
  grTexDownloadMipMap(GR_TMU0, 0, GR_MIPMAPLEVELMASK_BOTH, &info);
  grTexSource(GR_TMU0, 0, GR_MIPMAPLEVELMASK_BOTH, &info);
  grTexFilterMode(GR_TMU0, GR_TEXTUREFILTER_BILINEAR, GR_TEXTUREFILTER_BILINEAR);
  grTexMipMapMode(GR_TMU0, GR_MIPMAP_NEAREST, FXFALSE);
  grTexClampMode(GR_TMU0, GR_TEXTURECLAMP_WRAP, GR_TEXTURECLAMP_WRAP);
  grTexCombine(GR_TMU0, GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_NONE,
               GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_NONE, 0, 0);
  guColorCombineFunction(GR_COLORCOMBINE_TEXTURE_TIMES_ITRGB);
  grHints(GR_HINT_STWHINT, GR_STWHINT_W_DIFF_TMU0 | GR_STWHINT_ST_DIFF_TMU0);
}

// A terrain-like grid of n x n cells (two triangles each) covering the
// screen, in perspective: w grows towards the top.
std::vector<GrVertex> Grid(int n) {
  std::vector<GrVertex> v((size_t)(n + 1) * (n + 1));
  for (int j = 0; j <= n; j++) {
    for (int i = 0; i <= n; i++) {
      GrVertex &g = v[(size_t)j * (n + 1) + i];
      memset(&g, 0, sizeof g);
      float w = 2.0f + 300.0f * (float)j / (float)n;
      g.x = 640.0f * (float)i / (float)n + 524288.0f;
      g.y = 480.0f * (float)j / (float)n + 524288.0f;
      g.r = 200.0f;
      g.g = 150.0f + 100.0f * (float)(i & 1);
      g.b = 100.0f;
      g.a = 255.0f;
      g.oow = 1.0f / w;
      g.tmuvtx[0].sow = 64.0f * (float)i * g.oow;
      g.tmuvtx[0].tow = 64.0f * (float)j * g.oow;
      g.tmuvtx[0].oow = g.oow;
    }
  }
  return v;
}

void DrawGrid(const std::vector<GrVertex> &v, int n) {
  for (int j = 0; j < n; j++) {
    for (int i = 0; i < n; i++) {
      const GrVertex *a = &v[(size_t)j * (n + 1) + i], *b = a + 1;
      const GrVertex *c = &v[(size_t)(j + 1) * (n + 1) + i], *d = c + 1;
      grDrawTriangle(a, b, d);
      grDrawTriangle(a, d, c);
    }
  }
}

void Report(benchmark::State &state, uint64_t triangles, uint64_t pixels) {
  state.counters["triangles"] = benchmark::Counter((double)triangles, benchmark::Counter::kIsRate);
  state.counters["pixels"] = benchmark::Counter((double)pixels, benchmark::Counter::kIsRate);
}

// About 18,000 triangles over a 640 x 480 frame, as the reference terrain.
void BM_TerrainGouraudFog(benchmark::State &state) {
  OpenBoard();
  Fog();
  const int n = 95;
  std::vector<GrVertex> grid = Grid(n);
  for (auto _ : state) {
    grBufferClear(0, 0, 0xffff);
    DrawGrid(grid, n);
  }
  KRV_glide_counters c = KRV_glide_get_counters(0);
  Report(state, c.triangles, c.pixels);
}
BENCHMARK(BM_TerrainGouraudFog)->Unit(benchmark::kMillisecond);

void BM_TerrainTexturedFog(benchmark::State &state) {
  OpenBoard();
  Fog();
  Texture();
  const int n = 95;
  std::vector<GrVertex> grid = Grid(n);
  for (auto _ : state) {
    grBufferClear(0, 0, 0xffff);
    DrawGrid(grid, n);
  }
  KRV_glide_counters c = KRV_glide_get_counters(0);
  Report(state, c.triangles, c.pixels);
}
BENCHMARK(BM_TerrainTexturedFog)->Unit(benchmark::kMillisecond);

// Large triangles: pure span-loop throughput with blending.
void BM_FullScreenBlend(benchmark::State &state) {
  OpenBoard();
  Texture();
  grAlphaBlendFunction(GR_BLEND_SRC_ALPHA, GR_BLEND_ONE_MINUS_SRC_ALPHA, GR_BLEND_ONE, GR_BLEND_ZERO);
  grDepthBufferMode(GR_DEPTHBUFFER_DISABLE);
  const int n = 1;
  std::vector<GrVertex> grid = Grid(n);
  for (GrVertex &g : grid) g.a = 128;
  for (auto _ : state) DrawGrid(grid, n);
  KRV_glide_counters c = KRV_glide_get_counters(0);
  Report(state, c.triangles, c.pixels);
}
BENCHMARK(BM_FullScreenBlend)->Unit(benchmark::kMillisecond);

}  // namespace
