// The span functions specialised per mode (four and eight pixels at a time) against
// the general per-pixel pipeline: the same triangles drawn both ways must
// give exactly the same pixels and the same depth buffer.
#include <cstdlib>
#include <vector>

#include "glide_test_util.h"

using namespace glide_test;

namespace {

// Deterministic numbers for the geometry (a fixed LCG keeps the scene the
// same on every run and for both paths).
struct Lcg {
  uint32_t state;
  float Next(float lo, float hi) {
    state = state * 1664525u + 1013904223u;
    return lo + (hi - lo) * (float)(state >> 8) / 16777216.0f;
  }
};

struct Mode {
  const char *name;
  int color_combine;   // GR_COLORCOMBINE_*
  int alpha_source;    // GR_ALPHASOURCE_*
  int fog;             // GR_FOG_*
  int sf, df;          // blend
  int depth;           // GR_DEPTHBUFFER_*
  int depth_func;
  int filter;
  int format;
  int clamp;
  int alpha_func;      // GR_CMP_*, reference 96
  int chroma;
  // Trilinear over two TMUs: 0 for one TMU, else the factor TMU 0 blends
  // with (GR_COMBINE_FACTOR_LOD_FRACTION or its inverse); TMU 0 holds the
  // even levels, TMU 1 the odd ones.
  int pair_factor = 0;
  // TMU 1 on TMU 0's coordinates, as the GL back end gives them (the spans
  // then divide and choose the level of detail once for both).
  int shared_coords = 0;
  // TMU 1's filter where it is not TMU 0's (-1: the same), so that the two
  // TMUs on shared coordinates choose their runs each for itself.
  int filter1 = -1;
};

const Mode kModes[] = {
    {"modulate_fog_table_blend", GR_COLORCOMBINE_TEXTURE_TIMES_ITRGB,
     GR_ALPHASOURCE_TEXTURE_ALPHA_TIMES_ITERATED_ALPHA, GR_FOG_WITH_TABLE, GR_BLEND_SRC_ALPHA,
     GR_BLEND_ONE_MINUS_SRC_ALPHA, GR_DEPTHBUFFER_WBUFFER, GR_CMP_LESS, GR_TEXTUREFILTER_BILINEAR,
     GR_TEXFMT_ARGB_4444, GR_TEXTURECLAMP_WRAP, GR_CMP_ALWAYS, 0},
    {"modulate_fog_table_opaque", GR_COLORCOMBINE_TEXTURE_TIMES_ITRGB,
     GR_ALPHASOURCE_ITERATED_ALPHA, GR_FOG_WITH_TABLE, GR_BLEND_ONE, GR_BLEND_ZERO,
     GR_DEPTHBUFFER_WBUFFER, GR_CMP_LEQUAL, GR_TEXTUREFILTER_BILINEAR, GR_TEXFMT_RGB_565,
     GR_TEXTURECLAMP_WRAP, GR_CMP_ALWAYS, 0},
    {"decal_iterated_fog_additive_z", GR_COLORCOMBINE_DECAL_TEXTURE, GR_ALPHASOURCE_ITERATED_ALPHA,
     GR_FOG_WITH_ITERATED_ALPHA, GR_BLEND_ONE, GR_BLEND_ONE, GR_DEPTHBUFFER_ZBUFFER, GR_CMP_GEQUAL,
     GR_TEXTUREFILTER_POINT_SAMPLED, GR_TEXFMT_P_8, GR_TEXTURECLAMP_CLAMP, GR_CMP_ALWAYS, 0},
    {"decal_alpha_test_chroma", GR_COLORCOMBINE_DECAL_TEXTURE,
     GR_ALPHASOURCE_TEXTURE_ALPHA_TIMES_ITERATED_ALPHA, GR_FOG_DISABLE, GR_BLEND_ONE, GR_BLEND_ZERO,
     GR_DEPTHBUFFER_WBUFFER, GR_CMP_LESS, GR_TEXTUREFILTER_BILINEAR, GR_TEXFMT_ARGB_1555,
     GR_TEXTURECLAMP_CLAMP, GR_CMP_GREATER, 1},
    {"gouraud_fog_blend_nodepth", GR_COLORCOMBINE_ITRGB, GR_ALPHASOURCE_ITERATED_ALPHA,
     GR_FOG_WITH_TABLE, GR_BLEND_SRC_ALPHA, GR_BLEND_ONE_MINUS_SRC_ALPHA, GR_DEPTHBUFFER_DISABLE,
     GR_CMP_LESS, GR_TEXTUREFILTER_BILINEAR, GR_TEXFMT_RGB_565, GR_TEXTURECLAMP_WRAP,
     GR_CMP_ALWAYS, 0},
    {"gouraud_wbuffer", GR_COLORCOMBINE_ITRGB, GR_ALPHASOURCE_ITERATED_ALPHA, GR_FOG_DISABLE,
     GR_BLEND_ONE, GR_BLEND_ZERO, GR_DEPTHBUFFER_WBUFFER, GR_CMP_LESS, GR_TEXTUREFILTER_BILINEAR,
     GR_TEXFMT_RGB_565, GR_TEXTURECLAMP_WRAP, GR_CMP_ALWAYS, 0},
    {"replace_rgba_alpha_blend", GR_COLORCOMBINE_DECAL_TEXTURE, GR_ALPHASOURCE_TEXTURE_ALPHA,
     GR_FOG_WITH_TABLE, GR_BLEND_SRC_ALPHA, GR_BLEND_ONE_MINUS_SRC_ALPHA, GR_DEPTHBUFFER_WBUFFER,
     GR_CMP_LEQUAL, GR_TEXTUREFILTER_BILINEAR, GR_TEXFMT_ARGB_4444, GR_TEXTURECLAMP_WRAP,
     GR_CMP_ALWAYS, 0},
    {"modulate_rgb_texture_alpha_test", GR_COLORCOMBINE_TEXTURE_TIMES_ITRGB,
     GR_ALPHASOURCE_TEXTURE_ALPHA, GR_FOG_DISABLE, GR_BLEND_ONE, GR_BLEND_ZERO,
     GR_DEPTHBUFFER_WBUFFER, GR_CMP_LESS, GR_TEXTUREFILTER_BILINEAR, GR_TEXFMT_AP_88,
     GR_TEXTURECLAMP_CLAMP, GR_CMP_GEQUAL, 0},
    {"modulate_rgb_point_z_alpha_test", GR_COLORCOMBINE_TEXTURE_TIMES_ITRGB,
     GR_ALPHASOURCE_ITERATED_ALPHA, GR_FOG_DISABLE, GR_BLEND_ONE, GR_BLEND_ZERO,
     GR_DEPTHBUFFER_ZBUFFER, GR_CMP_LESS, GR_TEXTUREFILTER_POINT_SAMPLED, GR_TEXFMT_ARGB_8332,
     GR_TEXTURECLAMP_WRAP, GR_CMP_LEQUAL, 0},
    {"trilinear_modulate_fog_table", GR_COLORCOMBINE_TEXTURE_TIMES_ITRGB,
     GR_ALPHASOURCE_ITERATED_ALPHA, GR_FOG_WITH_TABLE, GR_BLEND_ONE, GR_BLEND_ZERO,
     GR_DEPTHBUFFER_WBUFFER, GR_CMP_LESS, GR_TEXTUREFILTER_BILINEAR, GR_TEXFMT_RGB_565,
     GR_TEXTURECLAMP_WRAP, GR_CMP_ALWAYS, 0, GR_COMBINE_FACTOR_LOD_FRACTION},
    {"trilinear_inverse_blend_alpha", GR_COLORCOMBINE_TEXTURE_TIMES_ITRGB,
     GR_ALPHASOURCE_TEXTURE_ALPHA_TIMES_ITERATED_ALPHA, GR_FOG_DISABLE, GR_BLEND_SRC_ALPHA,
     GR_BLEND_ONE_MINUS_SRC_ALPHA, GR_DEPTHBUFFER_ZBUFFER, GR_CMP_LEQUAL, GR_TEXTUREFILTER_BILINEAR,
     GR_TEXFMT_ARGB_4444, GR_TEXTURECLAMP_CLAMP, GR_CMP_GREATER, 0,
     GR_COMBINE_FACTOR_ONE_MINUS_LOD_FRACTION},
    {"trilinear_point_decal", GR_COLORCOMBINE_DECAL_TEXTURE, GR_ALPHASOURCE_ITERATED_ALPHA,
     GR_FOG_DISABLE, GR_BLEND_ONE, GR_BLEND_ZERO, GR_DEPTHBUFFER_WBUFFER, GR_CMP_LESS,
     GR_TEXTUREFILTER_POINT_SAMPLED, GR_TEXFMT_P_8, GR_TEXTURECLAMP_WRAP, GR_CMP_ALWAYS, 0,
     GR_COMBINE_FACTOR_LOD_FRACTION},
    {"trilinear_shared_modulate_fog_table", GR_COLORCOMBINE_TEXTURE_TIMES_ITRGB,
     GR_ALPHASOURCE_ITERATED_ALPHA, GR_FOG_WITH_TABLE, GR_BLEND_ONE, GR_BLEND_ZERO,
     GR_DEPTHBUFFER_WBUFFER, GR_CMP_LESS, GR_TEXTUREFILTER_BILINEAR, GR_TEXFMT_RGB_565,
     GR_TEXTURECLAMP_WRAP, GR_CMP_ALWAYS, 0, GR_COMBINE_FACTOR_LOD_FRACTION, 1},
    {"trilinear_shared_inverse_blend_alpha", GR_COLORCOMBINE_TEXTURE_TIMES_ITRGB,
     GR_ALPHASOURCE_TEXTURE_ALPHA_TIMES_ITERATED_ALPHA, GR_FOG_DISABLE, GR_BLEND_SRC_ALPHA,
     GR_BLEND_ONE_MINUS_SRC_ALPHA, GR_DEPTHBUFFER_WBUFFER, GR_CMP_LEQUAL, GR_TEXTUREFILTER_BILINEAR,
     GR_TEXFMT_ARGB_4444, GR_TEXTURECLAMP_WRAP, GR_CMP_ALWAYS, 0,
     GR_COMBINE_FACTOR_ONE_MINUS_LOD_FRACTION, 1},
    {"trilinear_shared_clamp", GR_COLORCOMBINE_TEXTURE_TIMES_ITRGB, GR_ALPHASOURCE_ITERATED_ALPHA,
     GR_FOG_WITH_TABLE, GR_BLEND_ONE, GR_BLEND_ZERO, GR_DEPTHBUFFER_WBUFFER, GR_CMP_LESS,
     GR_TEXTUREFILTER_BILINEAR, GR_TEXFMT_RGB_565, GR_TEXTURECLAMP_CLAMP, GR_CMP_ALWAYS, 0,
     GR_COMBINE_FACTOR_LOD_FRACTION, 1},
    {"trilinear_shared_mixed_filters", GR_COLORCOMBINE_TEXTURE_TIMES_ITRGB,
     GR_ALPHASOURCE_ITERATED_ALPHA, GR_FOG_WITH_TABLE, GR_BLEND_ONE, GR_BLEND_ZERO,
     GR_DEPTHBUFFER_WBUFFER, GR_CMP_LESS, GR_TEXTUREFILTER_BILINEAR, GR_TEXFMT_RGB_565,
     GR_TEXTURECLAMP_WRAP, GR_CMP_ALWAYS, 0, GR_COMBINE_FACTOR_LOD_FRACTION, 1,
     GR_TEXTUREFILTER_POINT_SAMPLED},
};

// A 64 x 64 texture with its whole chain, texels from a hash so that every
// filtering and addressing slip shows.
std::vector<uint8_t> TextureChain(int format, GrTexInfo *info) {
  *info = {GR_LOD_1, GR_LOD_64, GR_ASPECT_1x1, format, nullptr};
  std::vector<uint8_t> data(grTexTextureMemRequired(GR_MIPMAPLEVELMASK_BOTH, info));
  for (size_t i = 0; i < data.size(); i++) data[i] = (uint8_t)(((uint32_t)i * 2654435761u) >> 13);
  return data;
}

void SetMode(const Mode &m, std::vector<uint8_t> *texels) {
  GrTexInfo info;
  *texels = TextureChain(m.format, &info);
  info.data = texels->data();
  GuTexPalette palette;
  for (int i = 0; i < 256; i++) palette.data[i] = (uint32_t)i * 0x00010307u;
  grTexDownloadTable(GR_TMU0, GR_TEXTABLE_PALETTE, &palette);
  if (m.pair_factor) {
    grTexDownloadTable(GR_TMU1, GR_TEXTABLE_PALETTE, &palette);
    for (int tmu = 0; tmu < 2; tmu++) {
      FxU32 parity = tmu == 0 ? GR_MIPMAPLEVELMASK_EVEN : GR_MIPMAPLEVELMASK_ODD;
      grTexDownloadMipMap(tmu, 0, parity, &info);
      grTexSource(tmu, 0, parity, &info);
      const int filter = tmu == 1 && m.filter1 >= 0 ? m.filter1 : m.filter;
      grTexFilterMode(tmu, filter, filter);
      grTexClampMode(tmu, m.clamp, m.clamp);
      grTexMipMapMode(tmu, GR_MIPMAP_NEAREST, FXTRUE);
    }
    grTexCombine(GR_TMU0, GR_COMBINE_FUNCTION_BLEND, m.pair_factor, GR_COMBINE_FUNCTION_BLEND,
                 m.pair_factor, 0, 0);
    grTexCombine(GR_TMU1, GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_NONE,
                 GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_NONE, 0, 0);
  } else {
    grTexDownloadMipMap(GR_TMU0, 0, GR_MIPMAPLEVELMASK_BOTH, &info);
    grTexSource(GR_TMU0, 0, GR_MIPMAPLEVELMASK_BOTH, &info);
    grTexFilterMode(GR_TMU0, m.filter, m.filter);
    grTexClampMode(GR_TMU0, m.clamp, m.clamp);
    grTexMipMapMode(GR_TMU0, GR_MIPMAP_NEAREST, FXFALSE);
    grTexCombine(GR_TMU0, GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_NONE,
                 GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_NONE, 0, 0);
  }
  guColorCombineFunction(m.color_combine);
  guAlphaSource(m.alpha_source);
  GrFog_t table[GR_FOG_TABLE_SIZE];
  guFogGenerateLinear(table, 2.0f, 40.0f);
  grFogTable(table);
  grFogColorValue(0xff406080u);
  grFogMode(m.fog);
  grAlphaBlendFunction(m.sf, m.df, GR_BLEND_ONE, GR_BLEND_ZERO);
  grDepthBufferMode(m.depth);
  grDepthBufferFunction(m.depth_func);
  grDepthMask(FXTRUE);
  grAlphaTestFunction(m.alpha_func);
  grAlphaTestReferenceValue(96);
  grChromakeyValue(0xff000000u);
  grChromakeyMode(m.chroma ? GR_CHROMAKEY_ENABLE : GR_CHROMAKEY_DISABLE);
}

// Overlapping triangles in perspective over a 320 x 240 window, depth from
// w (or from ooz for the z-buffer).
void DrawScene(const Mode &m, int triangles, float reach) {
  // Cleared to the far end of whichever way the depth test passes.
  grBufferClear(0x00302010u, 0, (m.depth_func & GR_CMP_GREATER) ? 0 : 0xffff);
  Lcg rng = {12345u};
  // Large triangles (across the window, or within reach of a point), then
  // small ones whose rows are a few pixels long (the spans' ends, where a
  // group of four pixels is cut short).
  for (int k = 0; k < triangles; k++) {
    GrVertex v[3];
    const bool small = k >= triangles / 2;
    const float cx = rng.Next(-4.0f, 324.0f), cy = rng.Next(-4.0f, 244.0f);
    for (GrVertex &p : v) {
      float w = rng.Next(1.0f, 60.0f);
      float r = small ? 5.0f : reach;
      float x = r > 0 ? cx + rng.Next(-r, r) : rng.Next(-20.0f, 340.0f);
      float y = r > 0 ? cy + rng.Next(-r, r) : rng.Next(-20.0f, 260.0f);
      p = V(x, y, rng.Next(0, 255),
            rng.Next(0, 255), rng.Next(0, 255), rng.Next(0, 255), 1.0f / w);
      p.ooz = rng.Next(0.0f, 65535.0f);
      p.tmuvtx[0].sow = rng.Next(-200.0f, 400.0f) / w;
      p.tmuvtx[0].tow = rng.Next(-200.0f, 400.0f) / w;
      if (m.pair_factor && m.shared_coords) {
        p.tmuvtx[1] = p.tmuvtx[0];
      } else if (m.pair_factor) {
        // TMU 1 on coordinates of its own, near TMU 0's, so the pair's
        // levels of detail differ now and then.
        p.tmuvtx[1].sow = p.tmuvtx[0].sow * rng.Next(0.8f, 1.25f);
        p.tmuvtx[1].tow = p.tmuvtx[0].tow * rng.Next(0.8f, 1.25f);
      }
    }
    grDrawTriangle(&v[0], &v[1], &v[2]);
  }
}

std::vector<uint16_t> Grab(int buffer) {
  int w = 0, h = 0, pitch = 0;
  const uint16_t *p = KRV_glide_buffer(0, buffer, &w, &h, &pitch);
  std::vector<uint16_t> out;
  for (int y = 0; p && y < h; y++) out.insert(out.end(), p + (size_t)y * pitch, p + (size_t)y * pitch + w);
  return out;
}

// Draws the scene through the general pipeline and through the
// specialised spans, four pixels at a time and (where the processor has
// AVX2) eight, and compares the colour and depth buffers pixel for pixel.
void ExpectSamePixels(const Mode &m, int triangles, float reach, int min_changed) {
  std::vector<uint8_t> texels;
  Open(GR_RESOLUTION_320x240);
  SetMode(m, &texels);
  KRV_glide_reference_path(1);
  DrawScene(m, triangles, reach);
  std::vector<uint16_t> want = Grab(GR_BUFFER_BACKBUFFER), want_depth = Grab(GR_BUFFER_AUXBUFFER);
  EXPECT_EQ(KRV_glide_specialised_triangles(), 0u);
  KRV_glide_reference_path(0);
  for (int four = 1; four >= 0; four--) {
    KRV_glide_four_pixel_spans(four);
    if (!four && !KRV_glide_eight_pixel_spans()) break;  // no AVX2 here
    SCOPED_TRACE(four ? "four pixels at a time" : "eight pixels at a time");
    const uint64_t before = KRV_glide_specialised_triangles();
    DrawScene(m, triangles, reach);
    EXPECT_GT(KRV_glide_specialised_triangles(), before) << "no specialised span for this mode";
    std::vector<uint16_t> got = Grab(GR_BUFFER_BACKBUFFER), got_depth = Grab(GR_BUFFER_AUXBUFFER);
    ASSERT_EQ(got.size(), want.size());
    ASSERT_GT(got.size(), 0u);
    int off = 0, changed = 0, first_off = -1;
    for (size_t i = 0; i < got.size(); i++) {
      if (got[i] != want[i] && off++ == 0) first_off = (int)i;
      if (want[i] != 0x3102) changed++;  // not the clear colour
    }
    EXPECT_EQ(off, 0) << "first at x " << first_off % 320 << " y " << first_off / 320 << ": "
                      << (first_off >= 0 ? got[(size_t)first_off] : 0) << " for "
                      << (first_off >= 0 ? want[(size_t)first_off] : 0);
    EXPECT_GT(changed, min_changed) << "the scene drew too little to compare";
    EXPECT_EQ(got_depth, want_depth);
  }
  KRV_glide_four_pixel_spans(0);
}

}  // namespace

TEST(GlideSpan, SpecialisedSpansMatchTheGeneralPipeline) {
  for (const Mode &m : kModes) {
    SCOPED_TRACE(m.name);
    ExpectSamePixels(m, 400, 0.0f, 320 * 240 / 4);
  }
}

// Every combination the spans are specialised for: each way of combining
// texture and iterated colour, each depth kind, fog kind and blend, with
// the tests (chroma key and alpha test) off and on; the textured ones
// alternately from one TMU and from the trilinear pair.
TEST(GlideSpan, EverySpecialisedModeMatchesTheGeneralPipeline) {
  struct Shade {
    int color_combine, alpha_source;
  };
  const Shade shades[] = {
      {GR_COLORCOMBINE_ITRGB, GR_ALPHASOURCE_ITERATED_ALPHA},
      {GR_COLORCOMBINE_DECAL_TEXTURE, GR_ALPHASOURCE_ITERATED_ALPHA},
      {GR_COLORCOMBINE_DECAL_TEXTURE, GR_ALPHASOURCE_TEXTURE_ALPHA_TIMES_ITERATED_ALPHA},
      {GR_COLORCOMBINE_TEXTURE_TIMES_ITRGB, GR_ALPHASOURCE_ITERATED_ALPHA},
      {GR_COLORCOMBINE_TEXTURE_TIMES_ITRGB, GR_ALPHASOURCE_TEXTURE_ALPHA_TIMES_ITERATED_ALPHA},
      {GR_COLORCOMBINE_DECAL_TEXTURE, GR_ALPHASOURCE_TEXTURE_ALPHA},
      {GR_COLORCOMBINE_TEXTURE_TIMES_ITRGB, GR_ALPHASOURCE_TEXTURE_ALPHA},
  };
  const int depths[][2] = {{GR_DEPTHBUFFER_DISABLE, GR_CMP_ALWAYS},
                           {GR_DEPTHBUFFER_ZBUFFER, GR_CMP_GEQUAL},
                           {GR_DEPTHBUFFER_WBUFFER, GR_CMP_LESS}};
  const int fogs[] = {GR_FOG_DISABLE, GR_FOG_WITH_ITERATED_ALPHA, GR_FOG_WITH_TABLE};
  const int blends[][2] = {{GR_BLEND_ONE, GR_BLEND_ZERO},
                           {GR_BLEND_SRC_ALPHA, GR_BLEND_ONE_MINUS_SRC_ALPHA},
                           {GR_BLEND_ONE, GR_BLEND_ONE}};
  int index = 0;
  for (const Shade &sh : shades)
    for (const auto &d : depths)
      for (int fog : fogs)
        for (const auto &b : blends)
          for (int tests = 0; tests < 2; tests++, index++) {
            const bool textured = sh.color_combine != GR_COLORCOMBINE_ITRGB;
            Mode m = {"", sh.color_combine, sh.alpha_source, fog, b[0], b[1], d[0], d[1],
                      index % 3 ? GR_TEXTUREFILTER_BILINEAR : GR_TEXTUREFILTER_POINT_SAMPLED,
                      GR_TEXFMT_ARGB_4444, index % 4 ? GR_TEXTURECLAMP_WRAP : GR_TEXTURECLAMP_CLAMP,
                      tests ? GR_CMP_GEQUAL : GR_CMP_ALWAYS, tests};
            if (textured && index % 2) {
              m.pair_factor = index % 4 == 1 ? GR_COMBINE_FACTOR_LOD_FRACTION
                                             : GR_COMBINE_FACTOR_ONE_MINUS_LOD_FRACTION;
              m.shared_coords = index % 8 < 4;
            }
            SCOPED_TRACE(testing::Message() << "shade " << (&sh - shades) << " depth " << d[0]
                                            << " fog " << fog << " blend " << b[0] << "," << b[1]
                                            << " tests " << tests << " pair " << m.pair_factor);
            ExpectSamePixels(m, 160, 40.0f, 320 * 240 / 20);
          }
}

// A download over a source the span loop has converted must be seen.
TEST(GlideSpan, DownloadReplacesConvertedTexels) {
  Open(GR_RESOLUTION_320x240);
  uint16_t red[4] = {0xf800, 0xf800, 0xf800, 0xf800}, blue[4] = {0x001f, 0x001f, 0x001f, 0x001f};
  GrTexInfo info = {GR_LOD_2, GR_LOD_2, GR_ASPECT_1x1, GR_TEXFMT_RGB_565, red};
  grTexDownloadMipMap(GR_TMU0, 0, GR_MIPMAPLEVELMASK_BOTH, &info);
  grTexSource(GR_TMU0, 0, GR_MIPMAPLEVELMASK_BOTH, &info);
  grTexCombine(GR_TMU0, GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_NONE,
               GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_NONE, 0, 0);
  guColorCombineFunction(GR_COLORCOMBINE_DECAL_TEXTURE);
  GrVertex v[4] = {V(0, 0), V(8, 0), V(8, 8), V(0, 8)};
  grDrawTriangle(&v[0], &v[1], &v[2]);
  EXPECT_EQ(Back(6, 1), 0xf800);
  info.data = blue;
  grTexDownloadMipMapLevel(GR_TMU0, 0, GR_LOD_2, GR_LOD_2, GR_ASPECT_1x1, GR_TEXFMT_RGB_565,
                           GR_MIPMAPLEVELMASK_BOTH, blue);
  grDrawTriangle(&v[0], &v[1], &v[2]);
  EXPECT_EQ(Back(6, 1), 0x001f);
  // A palette change reaches a paletted source already converted.
  uint8_t index[4] = {7, 7, 7, 7};
  GrTexInfo pinfo = {GR_LOD_2, GR_LOD_2, GR_ASPECT_1x1, GR_TEXFMT_P_8, index};
  grTexDownloadMipMap(GR_TMU0, 1024, GR_MIPMAPLEVELMASK_BOTH, &pinfo);
  grTexSource(GR_TMU0, 1024, GR_MIPMAPLEVELMASK_BOTH, &pinfo);
  GuTexPalette palette;
  memset(&palette, 0, sizeof palette);
  palette.data[7] = 0x00ff0000u;
  grTexDownloadTable(GR_TMU0, GR_TEXTABLE_PALETTE, &palette);
  grDrawTriangle(&v[0], &v[1], &v[2]);
  EXPECT_EQ(Back(6, 1), 0xf800);
  palette.data[7] = 0x0000ff00u;
  grTexDownloadTable(GR_TMU0, GR_TEXTABLE_PALETTE, &palette);
  grDrawTriangle(&v[0], &v[1], &v[2]);
  EXPECT_EQ(Back(6, 1), 0x07e0);
  // Back to the first source: its texels are the blue ones.
  grTexSource(GR_TMU0, 0, GR_MIPMAPLEVELMASK_BOTH, &info);
  grDrawTriangle(&v[0], &v[1], &v[2]);
  EXPECT_EQ(Back(6, 1), 0x001f);
  EXPECT_GT(KRV_glide_specialised_triangles(), 0u);
}

// The set-up kept between triangles follows every change that matters: a
// state call, a buffer swap, a window opened again with other buffers.
TEST(GlideSpan, KeptSetUpFollowsStateBuffersAndWindows) {
  Open(GR_RESOLUTION_320x240);
  grBufferClear(0, 0, 0xffff);
  Quad(0, 0, 8, 8, 255, 0, 0);
  EXPECT_EQ(Back(2, 2), Rgb565(255, 0, 0));
  grColorMask(FXFALSE, FXFALSE);
  Quad(0, 0, 8, 8, 0, 255, 0);
  EXPECT_EQ(Back(2, 2), Rgb565(255, 0, 0));  // the mask held the colour
  grColorMask(FXTRUE, FXFALSE);
  grBufferSwap(0);  // the old back buffer is now the front one
  grBufferClear(0, 0, 0xffff);
  Quad(0, 0, 8, 8, 0, 0, 255);
  EXPECT_EQ(Back(2, 2), Rgb565(0, 0, 255));
  EXPECT_EQ(KRV_glide_pixel(0, GR_BUFFER_FRONTBUFFER, 2, 2), Rgb565(255, 0, 0));
  grSstWinClose();
  ASSERT_TRUE(grSstWinOpen(nullptr, GR_RESOLUTION_640x480, GR_REFRESH_60Hz, GR_COLORFORMAT_ARGB,
                           GR_ORIGIN_UPPER_LEFT, 2, 1));
  grBufferClear(0, 0, 0xffff);
  Quad(600, 400, 610, 410, 0, 255, 0);
  EXPECT_EQ(Back(605, 405), Rgb565(0, 255, 0));
  EXPECT_EQ(Back(2, 2), 0);
}

// Naming the source already named (as the GL library does before each
// primitive) keeps drawing its current texels, and is still logged; a
// source that differs in any field is resolved anew.
TEST(GlideSpan, NamingTheSameSourceAgainKeepsItsTexels) {
  Open(GR_RESOLUTION_320x240);
  uint16_t red[4] = {0xf800, 0xf800, 0xf800, 0xf800}, blue[4] = {0x001f, 0x001f, 0x001f, 0x001f};
  uint16_t mixed[4] = {0x7c00, 0x7c00, 0x7c00, 0x7c00};  // RGB565 dark red-green, ARGB1555 red
  GrTexInfo info = {GR_LOD_2, GR_LOD_2, GR_ASPECT_1x1, GR_TEXFMT_RGB_565, red};
  grTexDownloadMipMap(GR_TMU0, 0, GR_MIPMAPLEVELMASK_BOTH, &info);
  grTexSource(GR_TMU0, 0, GR_MIPMAPLEVELMASK_BOTH, &info);
  grTexCombine(GR_TMU0, GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_NONE,
               GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_NONE, 0, 0);
  guColorCombineFunction(GR_COLORCOMBINE_DECAL_TEXTURE);
  GrVertex v[3] = {V(0, 0), V(8, 0), V(8, 8)};
  grDrawTriangle(&v[0], &v[1], &v[2]);
  EXPECT_EQ(Back(6, 1), 0xf800);
  KRV_glide_log_enable(1);
  KRV_glide_log_clear();
  grTexSource(GR_TMU0, 0, GR_MIPMAPLEVELMASK_BOTH, &info);
  grTexSource(GR_TMU0, 0, GR_MIPMAPLEVELMASK_BOTH, &info);
  EXPECT_EQ(KRV_glide_log_count(), 2);
  KRV_glide_log_enable(0);
  grDrawTriangle(&v[0], &v[1], &v[2]);
  EXPECT_EQ(Back(6, 1), 0xf800);
  // New texels at the same address, then the same source named again.
  grTexDownloadMipMapLevel(GR_TMU0, 0, GR_LOD_2, GR_LOD_2, GR_ASPECT_1x1, GR_TEXFMT_RGB_565,
                           GR_MIPMAPLEVELMASK_BOTH, blue);
  grTexSource(GR_TMU0, 0, GR_MIPMAPLEVELMASK_BOTH, &info);
  grDrawTriangle(&v[0], &v[1], &v[2]);
  EXPECT_EQ(Back(6, 1), 0x001f);
  // The same bytes read in another format.
  grTexDownloadMipMapLevel(GR_TMU0, 0, GR_LOD_2, GR_LOD_2, GR_ASPECT_1x1, GR_TEXFMT_RGB_565,
                           GR_MIPMAPLEVELMASK_BOTH, mixed);
  grTexSource(GR_TMU0, 0, GR_MIPMAPLEVELMASK_BOTH, &info);
  grDrawTriangle(&v[0], &v[1], &v[2]);
  EXPECT_EQ(Back(6, 1), 0x7c00);
  info.format = GR_TEXFMT_ARGB_1555;
  grTexSource(GR_TMU0, 0, GR_MIPMAPLEVELMASK_BOTH, &info);
  grDrawTriangle(&v[0], &v[1], &v[2]);
  EXPECT_EQ(Back(6, 1), 0xf800);
  // A level range the memory does not hold leaves the unit unsourced.
  info.largeLod = GR_LOD_256;
  info.smallLod = GR_LOD_1;
  grTexSource(GR_TMU0, 4u << 20, GR_MIPMAPLEVELMASK_BOTH, &info);
  grBufferClear(0, 0, 0xffff);
  grDrawTriangle(&v[0], &v[1], &v[2]);
  EXPECT_EQ(Back(6, 1), 0);
}
