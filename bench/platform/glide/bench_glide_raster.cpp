// Speed of the Glide device's rasteriser: triangles and pixels per second
// for the kinds of frames the game draws.
#include <benchmark/benchmark.h>

#include <cmath>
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

// Small textured triangles, the source named anew before each one, as
// where a level's groups of faces each bind their own texture: two whole
// mipmap chains on TMU 0, named in turn, each naming resolves the levels and
// makes the next triangle build its set-up again.
void BM_SourceChangePerTriangle(benchmark::State &state) {
  OpenBoard();
  Texture();
  GrTexInfo info = {GR_LOD_1, GR_LOD_256, GR_ASPECT_1x1, GR_TEXFMT_RGB_565, g_texture.data()};
  const FxU32 second = grTexTextureMemRequired(GR_MIPMAPLEVELMASK_BOTH, &info);
  grTexDownloadMipMap(GR_TMU0, second, GR_MIPMAPLEVELMASK_BOTH, &info);
  const int n = 40;  // 3,200 triangles of about 48 pixels
  std::vector<GrVertex> grid = Grid(n);
  for (auto _ : state) {
    grBufferClear(0, 0, 0xffff);
    int k = 0;
    for (int j = 0; j < n; j++) {
      for (int i = 0; i < n; i++) {
        const GrVertex *a = &grid[(size_t)j * (n + 1) + i], *b = a + 1;
        const GrVertex *c = &grid[(size_t)(j + 1) * (n + 1) + i], *d = c + 1;
        grTexSource(GR_TMU0, (k++ & 1) ? second : 0, GR_MIPMAPLEVELMASK_BOTH, &info);
        grDrawTriangle(a, b, d);
        grTexSource(GR_TMU0, (k++ & 1) ? second : 0, GR_MIPMAPLEVELMASK_BOTH, &info);
        grDrawTriangle(a, d, c);
      }
    }
  }
  KRV_glide_counters c = KRV_glide_get_counters(0);
  Report(state, c.triangles, c.pixels);
}
BENCHMARK(BM_SourceChangePerTriangle)->Unit(benchmark::kMillisecond);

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

// ---------------------------------------------------------------------------
// The reference workload: a lit (vertex colour), textured, fogged terrain of
// 95 x 95 cells (18,050 triangles) seen in perspective from above, with a
// ring of 64 textured cubes standing on it, 640 x 480 with a w-buffer. The
// vertices are what the GL back end hands the device: projected, lit and
// clipped to the screen.
// ---------------------------------------------------------------------------

struct Camera {
  float height, cos_pitch, sin_pitch, focal;
};

const Camera kCamera = {40.0f, std::cos(0.25f), std::sin(0.25f), 554.0f};

float TerrainHeight(float x, float z) {
  return 6.0f * std::sin(x * 0.05f) * std::cos(z * 0.043f) + 3.0f * std::sin((x + z) * 0.11f);
}

// World point to a device vertex; false when it lies behind the near plane.
bool Project(float x, float y, float z, float s, float t, float light, GrVertex *out) {
  const Camera &c = kCamera;
  float yc = y - c.height;
  float zc = z * c.cos_pitch - yc * c.sin_pitch;  // pitched down
  float yv = z * c.sin_pitch + yc * c.cos_pitch;
  if (zc < 1.0f) return false;
  memset(out, 0, sizeof *out);
  float oow = 1.0f / zc;
  out->x = 320.0f + c.focal * x * oow + 524288.0f;
  out->y = 240.0f + c.focal * yv * oow + 524288.0f;
  out->r = 230.0f * light;
  out->g = 220.0f * light;
  out->b = 190.0f * light;
  out->a = 255.0f;
  out->oow = oow;
  out->tmuvtx[0].sow = s * oow;
  out->tmuvtx[0].tow = t * oow;
  out->tmuvtx[0].oow = oow;
  return true;
}

float Lambert(float nx, float ny, float nz) {
  float len = std::sqrt(nx * nx + ny * ny + nz * nz);
  float d = (0.4f * nx + 0.8f * ny - 0.3f * nz) / (len * 0.9434f);
  return 0.3f + 0.7f * (d > 0.0f ? d : 0.0f);
}

struct Scene {
  std::vector<GrVertex> terrain;  // (n + 1) x (n + 1), rows far to near
  std::vector<GrVertex> cubes;    // 36 vertices (12 triangles) per cube
  int n;
};

// The terrain (n x n cells) covers the view's trapezoid from z 4 to 600, a
// little wider than the screen, so every vertex stays in the 12.4 range.
Scene BuildScene(int n_cells) {
  Scene sc;
  sc.n = n_cells;
  const int n = sc.n;
  sc.terrain.resize((size_t)(n + 1) * (n + 1));
  for (int j = 0; j <= n; j++) {
    float z = 4.0f + 596.0f * (float)j / (float)n;
    for (int i = 0; i <= n; i++) {
      float x = (-1.0f + 2.0f * (float)i / (float)n) * (0.65f * z + 10.0f);
      float y = TerrainHeight(x, z);
      float e = 0.5f;
      float nx = TerrainHeight(x - e, z) - TerrainHeight(x + e, z);
      float nz = TerrainHeight(x, z - e) - TerrainHeight(x, z + e);
      Project(x, y, z, x * 4.0f, z * 4.0f, Lambert(nx, 2.0f * e, nz),
              &sc.terrain[(size_t)j * (n + 1) + i]);
    }
  }
  static const float corner[8][3] = {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
                                     {-1, -1, 1},  {1, -1, 1},  {1, 1, 1},  {-1, 1, 1}};
  static const int face[6][4] = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4},
                                 {3, 7, 6, 2}, {0, 4, 7, 3}, {1, 2, 6, 5}};
  static const float normal[6][3] = {{0, 0, -1}, {0, 0, 1}, {0, -1, 0}, {0, 1, 0}, {-1, 0, 0}, {1, 0, 0}};
  static const float st[4][2] = {{0, 0}, {64, 0}, {64, 64}, {0, 64}};
  for (int k = 0; k < 64; k++) {
    float ang = 6.2831853f * (float)k / 64.0f;
    float cx = 90.0f * std::sin(ang), cz = 220.0f + 90.0f * std::cos(ang);
    float cy = TerrainHeight(cx, cz) + 4.0f;
    for (int f = 0; f < 6; f++) {
      float light = Lambert(normal[f][0], normal[f][1], normal[f][2]);
      GrVertex q[4];
      bool ok = true;
      for (int m = 0; m < 4; m++) {
        const float *p = corner[face[f][m]];
        ok = ok && Project(cx + 4 * p[0], cy + 4 * p[1], cz + 4 * p[2], st[m][0], st[m][1], light, &q[m]);
      }
      if (!ok) continue;
      const int tri[6] = {0, 1, 2, 0, 2, 3};
      for (int m : tri) sc.cubes.push_back(q[m]);
    }
  }
  return sc;
}

// 256 x 256 grass-like RGB 565 chain at 0, 64 x 64 crate-like chain after it.
void SceneTextures(GrTexInfo *terrain, GrTexInfo *cube) {
  *terrain = {GR_LOD_1, GR_LOD_256, GR_ASPECT_1x1, GR_TEXFMT_RGB_565, nullptr};
  *cube = {GR_LOD_1, GR_LOD_64, GR_ASPECT_1x1, GR_TEXFMT_RGB_565, nullptr};
  static std::vector<uint16_t> tt, ct;
  tt.assign(grTexTextureMemRequired(GR_MIPMAPLEVELMASK_BOTH, terrain) / 2, 0);
  for (size_t i = 0; i < tt.size(); i++) {
    uint32_t h = (uint32_t)i * 2654435761u;
    int g = 120 + (int)(h >> 27), r = 60 + (int)((h >> 22) & 31), b = 40 + (int)((h >> 17) & 15);
    tt[i] = (uint16_t)(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
  }
  ct.assign(grTexTextureMemRequired(GR_MIPMAPLEVELMASK_BOTH, cube) / 2, 0);
  for (size_t i = 0; i < ct.size(); i++) ct[i] = (i & 8) ? 0xb5a0 : 0x8c40;
  terrain->data = tt.data();
  cube->data = ct.data();
  grTexDownloadMipMap(GR_TMU0, 0, GR_MIPMAPLEVELMASK_BOTH, terrain);
  grTexDownloadMipMap(GR_TMU0, 256 * 1024, GR_MIPMAPLEVELMASK_BOTH, cube);
}

void BM_ReferenceScene(benchmark::State &state) {
  OpenBoard();
  GrFog_t table[GR_FOG_TABLE_SIZE];
  guFogGenerateLinear(table, 150.0f, 600.0f);
  grFogTable(table);
  grFogColorValue(0xa0b0c0ffu);
  grFogMode(GR_FOG_WITH_TABLE);
  GrTexInfo terrain, cube;
  SceneTextures(&terrain, &cube);
  grTexFilterMode(GR_TMU0, GR_TEXTUREFILTER_BILINEAR, GR_TEXTUREFILTER_BILINEAR);
  grTexMipMapMode(GR_TMU0, GR_MIPMAP_NEAREST, FXFALSE);
  grTexClampMode(GR_TMU0, GR_TEXTURECLAMP_WRAP, GR_TEXTURECLAMP_WRAP);
  grTexCombine(GR_TMU0, GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_NONE,
               GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_NONE, 0, 0);
  guColorCombineFunction(GR_COLORCOMBINE_TEXTURE_TIMES_ITRGB);
  grHints(GR_HINT_STWHINT, 0);
  Scene sc = BuildScene((int)state.range(0));
  const int n = sc.n;
  for (auto _ : state) {
    grBufferClear(0xa0b0c0ffu, 0, 0xffff);
    grTexSource(GR_TMU0, 0, GR_MIPMAPLEVELMASK_BOTH, &terrain);
    // Near rows first, as a front-to-back terrain walk draws them.
    for (int j = n - 1; j >= 0; j--) {
      for (int i = 0; i < n; i++) {
        const GrVertex *a = &sc.terrain[(size_t)j * (n + 1) + i], *b = a + 1;
        const GrVertex *c = a + (n + 1), *d = c + 1;
        grDrawTriangle(a, b, d);
        grDrawTriangle(a, d, c);
      }
    }
    grTexSource(GR_TMU0, 256 * 1024, GR_MIPMAPLEVELMASK_BOTH, &cube);
    for (size_t k = 0; k + 2 < sc.cubes.size(); k += 3)
      grDrawTriangle(&sc.cubes[k], &sc.cubes[k + 1], &sc.cubes[k + 2]);
    grBufferSwap(0);
  }
  KRV_glide_counters c = KRV_glide_get_counters(0);
  Report(state, c.triangles, c.pixels);
  state.counters["culled"] = benchmark::Counter((double)c.culled, benchmark::Counter::kAvgIterations);
  state.counters["fps"] = benchmark::Counter((double)state.iterations(), benchmark::Counter::kIsRate);
}
// 95: the reference workload (18,050 terrain triangles); 190: four times as
// many, smaller triangles over the same pixels.
BENCHMARK(BM_ReferenceScene)->Arg(95)->Arg(190)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------------------
// A corridor seen down its length, as the game's tunnel draws it: a square
// tube of large wall triangles, trilinear over the two TMUs on shared
// coordinates (TMU 0 the even levels, TMU 1 the odd ones), modulated by the
// vertex colour, fogged by the table, w-buffered; the far segments first,
// so every wall pixel is shaded, then the tube once more a little nearer,
// drawn over it again (what the tunnel's overlapping walls cost).
// ---------------------------------------------------------------------------

void CorridorTextures(std::vector<uint16_t> *texels) {
  GrTexInfo info = {GR_LOD_1, GR_LOD_64, GR_ASPECT_1x1, GR_TEXFMT_RGB_565, nullptr};
  texels->assign(grTexTextureMemRequired(GR_MIPMAPLEVELMASK_BOTH, &info) / 2, 0);
  for (size_t i = 0; i < texels->size(); i++) (*texels)[i] = (uint16_t)(i * 2654435761u >> 9);
  info.data = texels->data();
  for (int tmu = 0; tmu < 2; tmu++) {
    const FxU32 parity = tmu == 0 ? GR_MIPMAPLEVELMASK_EVEN : GR_MIPMAPLEVELMASK_ODD;
    grTexDownloadMipMap(tmu, 0, parity, &info);
    grTexSource(tmu, 0, parity, &info);
    grTexFilterMode(tmu, GR_TEXTUREFILTER_BILINEAR, GR_TEXTUREFILTER_BILINEAR);
    grTexClampMode(tmu, GR_TEXTURECLAMP_WRAP, GR_TEXTURECLAMP_WRAP);
    grTexMipMapMode(tmu, GR_MIPMAP_NEAREST, FXTRUE);
  }
  grTexCombine(GR_TMU0, GR_COMBINE_FUNCTION_BLEND, GR_COMBINE_FACTOR_LOD_FRACTION,
               GR_COMBINE_FUNCTION_BLEND, GR_COMBINE_FACTOR_LOD_FRACTION, 0, 0);
  grTexCombine(GR_TMU1, GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_NONE,
               GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_NONE, 0, 0);
  guColorCombineFunction(GR_COLORCOMBINE_TEXTURE_TIMES_ITRGB);
  guAlphaSource(GR_ALPHASOURCE_TEXTURE_ALPHA_TIMES_ITERATED_ALPHA);
  grHints(GR_HINT_STWHINT, 0);
}

// The walls of a tube 12.8 x 9.6 wide (times `size`) from depth z0 to z1
// in `segments` pieces, far first, 96 texels a unit along and across.
std::vector<GrVertex> Corridor(float size, float z0, float z1, int segments) {
  std::vector<GrVertex> tris;
  auto vertex = [](float x, float y, float z, float s, float t, float shade) {
    GrVertex g;
    memset(&g, 0, sizeof g);
    const float oow = 1.0f / z;
    g.x = 320.0f + 400.0f * x * oow + 524288.0f;
    g.y = 240.0f + 400.0f * y * oow + 524288.0f;
    g.r = 220.0f * shade;
    g.g = 200.0f * shade;
    g.b = 180.0f * shade;
    g.a = 255.0f;
    g.oow = oow;
    g.tmuvtx[0].sow = 96.0f * s * oow;
    g.tmuvtx[0].tow = 96.0f * t * oow;
    g.tmuvtx[0].oow = oow;
    g.tmuvtx[1] = g.tmuvtx[0];
    return g;
  };
  // Each wall: its two edges across the tube (x, y at both ends).
  const float hx = 6.4f * size, hy = 4.8f * size;
  const float wall[4][4] = {{-hx, -hy, hx, -hy}, {hx, -hy, hx, hy}, {hx, hy, -hx, hy}, {-hx, hy, -hx, -hy}};
  for (int k = segments - 1; k >= 0; k--) {
    const float za = z0 + (z1 - z0) * (float)k / (float)segments;
    const float zb = z0 + (z1 - z0) * (float)(k + 1) / (float)segments;
    for (int w = 0; w < 4; w++) {
      const float *e = wall[w];
      const float across = w % 2 ? 2 * hy : 2 * hx, shade = 0.6f + 0.1f * (float)w;
      GrVertex a = vertex(e[0], e[1], za, 0, za, shade), b = vertex(e[2], e[3], za, across, za, shade);
      GrVertex c = vertex(e[2], e[3], zb, across, zb, shade), d = vertex(e[0], e[1], zb, 0, zb, shade);
      for (const GrVertex &v : {a, b, c, a, c, d}) tris.push_back(v);
    }
  }
  return tris;
}

void BM_CorridorTrilinear(benchmark::State &state) {
  OpenBoard();
  GrFog_t table[GR_FOG_TABLE_SIZE];
  guFogGenerateLinear(table, 20.0f, 300.0f);
  grFogTable(table);
  grFogColorValue(0x20304050u);
  grFogMode(GR_FOG_WITH_TABLE);
  grCullMode(GR_CULL_DISABLE);
  std::vector<uint16_t> texels;
  CorridorTextures(&texels);
  const std::vector<GrVertex> far = Corridor(1.0f, 8.0f, 300.0f, 12), near = Corridor(0.95f, 7.6f, 200.0f, 8);
  for (auto _ : state) {
    grBufferClear(0x20304050u, 0, 0xffff);
    for (const std::vector<GrVertex> *tube : {&far, &near})
      for (size_t k = 0; k + 2 < tube->size(); k += 3)
        grDrawTriangle(&(*tube)[k], &(*tube)[k + 1], &(*tube)[k + 2]);
    grBufferSwap(0);
  }
  KRV_glide_counters c = KRV_glide_get_counters(0);
  Report(state, c.triangles, c.pixels);
  state.counters["fps"] = benchmark::Counter((double)state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CorridorTrilinear)->Unit(benchmark::kMillisecond);

}  // namespace
