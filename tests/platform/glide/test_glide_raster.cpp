// Rasterisation: coverage, interpolation, depth, alpha, blending, fog,
// clipping, culling and texturing, checked at known pixels.
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "glide_test_util.h"
#include "plat_public.h"

using namespace glide_test;

namespace {

struct Rgb {
  int r, g, b;
};

Rgb Decode(uint16_t p) {
  int r = (p >> 11) & 31, g = (p >> 5) & 63, b = p & 31;
  return {(r << 3) | (r >> 2), (g << 2) | (g >> 4), (b << 3) | (b >> 2)};
}

// True when the 565 pixel is the expected 8-bit colour within one 565 step.
::testing::AssertionResult Near(uint16_t got, int r, int g, int b) {
  Rgb c = Decode(got);
  if (std::abs(c.r - r) <= 8 && std::abs(c.g - g) <= 4 && std::abs(c.b - b) <= 8)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "got (" << c.r << ", " << c.g << ", " << c.b
                                       << ") expected (" << r << ", " << g << ", " << b << ")";
}

void ClearBlack() {
  grDepthMask(FXTRUE);
  grBufferClear(0, 0, 0xffff);
}

}  // namespace

TEST(GlideRaster, TopLeftRuleCoversEachPixelOnce) {
  Open();
  ClearBlack();
  grAlphaBlendFunction(GR_BLEND_ONE, GR_BLEND_ONE, GR_BLEND_ONE, GR_BLEND_ZERO);
  // Every pixel centre of this quad lies on an edge or on the diagonal.
  Quad(0.5f, 0.5f, 8.5f, 8.5f, 64, 64, 64);
  int inside = 0;
  for (int y = 0; y < 10; y++) {
    for (int x = 0; x < 10; x++) {
      uint16_t p = Back(x, y);
      if (x < 8 && y < 8) {
        EXPECT_EQ(p, Rgb565(64, 64, 64)) << x << "," << y;
        inside++;
      } else {
        EXPECT_EQ(p, 0) << x << "," << y;
      }
    }
  }
  EXPECT_EQ(inside, 64);
}

TEST(GlideRaster, TriangleCoverageAndSnapBias) {
  Open();
  ClearBlack();
  const float bias = 524288.0f;  // drops out: coordinates are taken modulo 4096
  GrVertex a = V(bias + 0, bias + 0, 255, 255, 255), b = V(bias + 4, bias + 0, 255, 255, 255),
           c = V(bias + 0, bias + 4, 255, 255, 255);
  grDrawTriangle(&a, &b, &c);
  // Centres strictly inside x + y < 4, the hypotenuse being a bottom-right edge.
  const int expected_rows[4] = {3, 2, 1, 0};
  for (int y = 0; y < 4; y++)
    for (int x = 0; x < 5; x++)
      EXPECT_EQ(Back(x, y) != 0, x < expected_rows[y]) << x << "," << y;
  EXPECT_EQ(KRV_glide_get_counters(0).pixels, 6u);
}

TEST(GlideRaster, GouraudInterpolationAtKnownPixels) {
  Open();
  ClearBlack();
  GrVertex a = V(0, 0, 255, 0, 0), b = V(64, 0, 0, 255, 0), c = V(0, 64, 0, 0, 255);
  grDrawTriangle(&a, &b, &c);
  const int pts[][2] = {{0, 0}, {15, 31}, {40, 10}, {5, 50}};
  for (const auto &p : pts) {
    double u = (p[0] + 0.5) / 64, v = (p[1] + 0.5) / 64;
    EXPECT_TRUE(Near(Back(p[0], p[1]), (int)(255 * (1 - u - v)), (int)(255 * u), (int)(255 * v)))
        << p[0] << "," << p[1];
  }
}

TEST(GlideRaster, LowerLeftOriginFlipsRows) {
  Open(GR_RESOLUTION_640x480, GR_ORIGIN_LOWER_LEFT);
  ClearBlack();
  Quad(0, 0, 4, 2, 255, 255, 255);
  EXPECT_NE(KRV_glide_pixel(0, GR_BUFFER_BACKBUFFER, 1, 479), 0);
  EXPECT_NE(KRV_glide_pixel(0, GR_BUFFER_BACKBUFFER, 1, 478), 0);
  EXPECT_EQ(KRV_glide_pixel(0, GR_BUFFER_BACKBUFFER, 1, 477), 0);
  EXPECT_NE(KRV_glide_pixel_at(0, GR_BUFFER_BACKBUFFER, 1, 0), 0);
}

struct DepthCase {
  int func;
  bool nearer, equal, farther;  // passes for a fragment nearer, equal, farther
};

TEST(GlideRaster, DepthFunctions) {
  const DepthCase cases[] = {
      {GR_CMP_NEVER, false, false, false}, {GR_CMP_LESS, true, false, false},
      {GR_CMP_EQUAL, false, true, false},  {GR_CMP_LEQUAL, true, true, false},
      {GR_CMP_GREATER, false, false, true}, {GR_CMP_NOTEQUAL, true, false, true},
      {GR_CMP_GEQUAL, false, true, true},  {GR_CMP_ALWAYS, true, true, true},
  };
  Open();
  for (const DepthCase &c : cases) {
    SCOPED_TRACE(c.func);
    const float ooz[3] = {999.0f, 1000.0f, 1001.0f};
    const bool pass[3] = {c.nearer, c.equal, c.farther};
    for (int i = 0; i < 3; i++) {
      grDepthBufferMode(GR_DEPTHBUFFER_ZBUFFER);
      grDepthMask(FXTRUE);
      grBufferClear(0, 0, 1000);
      grDepthBufferFunction(c.func);
      GrVertex v[3] = {V(0, 0, 255, 255, 255), V(8, 0, 255, 255, 255), V(0, 8, 255, 255, 255)};
      for (GrVertex &x : v) x.ooz = ooz[i];
      grDrawTriangle(&v[0], &v[1], &v[2]);
      EXPECT_EQ(Back(1, 1) != 0, pass[i]) << i;
      EXPECT_EQ(Depth(1, 1), pass[i] ? (int)ooz[i] : 1000) << i;
    }
  }
}

TEST(GlideRaster, WBufferStoresFloatingDepthAndMaskHoldsIt) {
  Open();
  grDepthBufferMode(GR_DEPTHBUFFER_WBUFFER);
  grDepthBufferFunction(GR_CMP_LESS);
  ClearBlack();
  Quad(0, 0, 8, 8, 255, 0, 0, 255, 1.0f / 2.0f);  // w = 2
  EXPECT_EQ(Depth(2, 2), 0x1000);
  Quad(0, 0, 8, 8, 0, 255, 0, 255, 1.0f / 3.0f);  // farther: hidden
  EXPECT_TRUE(Near(Back(2, 2), 255, 0, 0));
  Quad(0, 0, 8, 8, 0, 0, 255, 255, 1.0f / 1.5f);  // nearer
  EXPECT_TRUE(Near(Back(2, 2), 0, 0, 255));
  EXPECT_EQ(Depth(2, 2), 0x0800);  // w = 1.5: exponent 0, mantissa 0x800
  grDepthMask(FXFALSE);
  Quad(0, 0, 8, 8, 255, 255, 255, 255, 1.0f);
  EXPECT_TRUE(Near(Back(2, 2), 255, 255, 255));
  EXPECT_EQ(Depth(2, 2), 0x0800);
}

struct AlphaCase {
  int func;
  bool below, equal, above;
};

TEST(GlideRaster, AlphaTestFunctions) {
  const AlphaCase cases[] = {
      {GR_CMP_NEVER, false, false, false}, {GR_CMP_LESS, true, false, false},
      {GR_CMP_EQUAL, false, true, false},  {GR_CMP_LEQUAL, true, true, false},
      {GR_CMP_GREATER, false, false, true}, {GR_CMP_NOTEQUAL, true, false, true},
      {GR_CMP_GEQUAL, false, true, true},  {GR_CMP_ALWAYS, true, true, true},
  };
  Open();
  for (const AlphaCase &c : cases) {
    SCOPED_TRACE(c.func);
    grAlphaTestFunction(c.func);
    grAlphaTestReferenceValue(128);
    const float alpha[3] = {100, 128, 200};
    const bool pass[3] = {c.below, c.equal, c.above};
    for (int i = 0; i < 3; i++) {
      ClearBlack();
      Quad(0, 0, 4, 4, 255, 255, 255, alpha[i]);
      EXPECT_EQ(Back(1, 1) != 0, pass[i]) << alpha[i];
    }
  }
}

struct BlendCase {
  const char *what;
  int sf, df;
  int r, g, b;  // expected for source (100, 200, 40) alpha 128 over (206, 101, 49)
};

TEST(GlideRaster, BlendFactors) {
  // The destination is cleared to (200, 100, 50), which reads back from RGB
  // 565 as (206, 101, 49).
  auto mix = [](int s, int sf, int d, int df) {
    int v = s * sf / 255 + d * df / 255;
    return v > 255 ? 255 : v;
  };
  const int a = 128;
  const BlendCase cases[] = {
      {"one zero", GR_BLEND_ONE, GR_BLEND_ZERO, 100, 200, 40},
      {"zero one", GR_BLEND_ZERO, GR_BLEND_ONE, 206, 101, 49},
      {"alpha", GR_BLEND_SRC_ALPHA, GR_BLEND_ONE_MINUS_SRC_ALPHA, mix(100, a, 206, 255 - a),
       mix(200, a, 101, 255 - a), mix(40, a, 49, 255 - a)},
      {"add", GR_BLEND_ONE, GR_BLEND_ONE, 255, 255, 89},
      {"dst colour", GR_BLEND_DST_COLOR, GR_BLEND_ZERO, mix(100, 206, 0, 0), mix(200, 101, 0, 0),
       mix(40, 49, 0, 0)},
      {"src colour", GR_BLEND_ZERO, GR_BLEND_SRC_COLOR, mix(0, 0, 206, 100), mix(0, 0, 101, 200),
       mix(0, 0, 49, 40)},
      {"one minus dst colour", GR_BLEND_ONE_MINUS_DST_COLOR, GR_BLEND_ZERO, mix(100, 49, 0, 0),
       mix(200, 154, 0, 0), mix(40, 206, 0, 0)},
      {"dst alpha is one", GR_BLEND_DST_ALPHA, GR_BLEND_ONE_MINUS_DST_ALPHA, 100, 200, 40},
      {"saturate", GR_BLEND_ALPHA_SATURATE, GR_BLEND_ONE, 206, 101, 49},
  };
  Open();
  for (const BlendCase &c : cases) {
    SCOPED_TRACE(c.what);
    grAlphaBlendFunction(GR_BLEND_ONE, GR_BLEND_ZERO, GR_BLEND_ONE, GR_BLEND_ZERO);
    grBufferClear(0xffc86432u, 0, 0xffff);
    grAlphaBlendFunction(c.sf, c.df, GR_BLEND_ONE, GR_BLEND_ZERO);
    Quad(0, 0, 4, 4, 100, 200, 40, a);
    EXPECT_TRUE(Near(Back(1, 1), c.r, c.g, c.b));
  }
}

TEST(GlideFog, TableIndexToW) {
  EXPECT_FLOAT_EQ(guFogTableIndexToW(0), 1.0f);
  EXPECT_FLOAT_EQ(guFogTableIndexToW(1), 8.0f / 7.0f);
  EXPECT_FLOAT_EQ(guFogTableIndexToW(4), 2.0f);
  EXPECT_FLOAT_EQ(guFogTableIndexToW(63), 262144.0f / 5.0f);
  GrFog_t table[GR_FOG_TABLE_SIZE];
  guFogGenerateLinear(table, 10.0f, 100.0f);
  EXPECT_EQ(table[0], 0);    // w = 1
  EXPECT_EQ(table[63], 255);
  for (int i = 0; i < GR_FOG_TABLE_SIZE; i++) {
    double w = guFogTableIndexToW(i);
    double f = w <= 10 ? 0 : (w >= 100 ? 1 : (w - 10) / 90);
    EXPECT_NEAR(table[i], f * 255, 1.0) << i;
  }
  guFogGenerateExp(table, 0.01f);
  EXPECT_NEAR(table[20], (1 - std::exp(-0.01 * 32)) * 255, 1.0);
  // Every entry of the exponential tables, from the formulas.
  struct Case {
    void (*make)(GrFog_t *, float);
    float density;
    int square;
  } cases[] = {{guFogGenerateExp, 0.01f, 0}, {guFogGenerateExp, 0.0005f, 0},
               {guFogGenerateExp2, 0.01f, 1}, {guFogGenerateExp2, 0.0003f, 1}};
  for (const Case &c : cases) {
    c.make(table, c.density);
    for (int i = 0; i < GR_FOG_TABLE_SIZE; i++) {
      double d = c.density * guFogTableIndexToW(i);
      EXPECT_NEAR(table[i], (1 - std::exp(c.square ? -d * d : -d)) * 255, 1.0) << c.density << " entry " << i;
    }
  }
}

TEST(GlideFog, TableFogAtKnownDepths) {
  Open();
  ClearBlack();
  GrFog_t table[GR_FOG_TABLE_SIZE];
  for (int i = 0; i < GR_FOG_TABLE_SIZE; i++) table[i] = (GrFog_t)(i * 4);
  grFogTable(table);
  grFogColorValue(0xffffffffu);
  grFogMode(GR_FOG_WITH_TABLE);
  // w exactly at entry 20 (32), and half-way between entries 20 and 21.
  float w20 = guFogTableIndexToW(20), w21 = guFogTableIndexToW(21);
  Quad(0, 0, 4, 4, 0, 0, 0, 255, 1.0f / w20);
  EXPECT_TRUE(Near(Back(1, 1), 80, 80, 80));
  Quad(8, 0, 12, 4, 0, 0, 0, 255, 1.0f / ((w20 + w21) / 2));
  EXPECT_TRUE(Near(Back(9, 1), 82, 82, 82));
  grFogMode(GR_FOG_DISABLE);
  Quad(16, 0, 20, 4, 0, 0, 0, 255, 1.0f / w20);
  EXPECT_EQ(Back(17, 1), 0);
}

TEST(GlideRaster, ClipWindowInBothOrigins) {
  for (int origin : {GR_ORIGIN_UPPER_LEFT, GR_ORIGIN_LOWER_LEFT}) {
    SCOPED_TRACE(origin);
    Open(GR_RESOLUTION_640x480, origin);
    ClearBlack();
    grClipWindow(10, 20, 30, 40);
    Quad(0, 0, 640, 480, 255, 255, 255);
    int count = 0;
    for (int y = 0; y < 480; y++)
      for (int x = 0; x < 640; x++)
        if (KRV_glide_pixel_at(0, GR_BUFFER_BACKBUFFER, x, y)) {
          count++;
          EXPECT_TRUE(x >= 10 && x < 30 && y >= 20 && y < 40) << x << "," << y;
        }
    EXPECT_EQ(count, 400);
    // Clears keep to the clip window too.
    grBufferClear(0xff0000ffu, 0, 0);
    EXPECT_EQ(KRV_glide_pixel_at(0, GR_BUFFER_BACKBUFFER, 5, 5), 0);
    EXPECT_EQ(KRV_glide_pixel_at(0, GR_BUFFER_BACKBUFFER, 15, 25), Rgb565(0, 0, 255));
    // A window past the screen is cut to it.
    grClipWindow(600, 400, 5000, 5000);
    Quad(0, 0, 640, 480, 255, 255, 255);
    EXPECT_NE(KRV_glide_pixel_at(0, GR_BUFFER_BACKBUFFER, 639, 479), 0);
  }
}

TEST(GlideRaster, CullingBySignedArea) {
  Open();
  // Positive area in the coordinates as given: counter-clockwise with y up.
  GrVertex a = V(0, 0, 255, 255, 255), b = V(8, 0, 255, 255, 255), c = V(0, 8, 255, 255, 255);
  struct Case {
    int mode;
    bool positive_drawn, negative_drawn;
  } cases[] = {{GR_CULL_DISABLE, true, true},
               {GR_CULL_NEGATIVE, true, false},
               {GR_CULL_POSITIVE, false, true}};
  for (const Case &k : cases) {
    SCOPED_TRACE(k.mode);
    grCullMode(k.mode);
    ClearBlack();
    grDrawTriangle(&a, &b, &c);
    EXPECT_EQ(Back(1, 1) != 0, k.positive_drawn);
    ClearBlack();
    grDrawTriangle(&a, &c, &b);
    EXPECT_EQ(Back(1, 1) != 0, k.negative_drawn);
  }
  EXPECT_EQ(KRV_glide_get_counters(0).culled, 2u);
}

TEST(GlideRaster, ChromaKeyLinesAndPoints) {
  Open();
  ClearBlack();
  grChromakeyValue(0xff00ff00u);
  grChromakeyMode(GR_CHROMAKEY_ENABLE);
  Quad(0, 0, 4, 4, 0, 255, 0);
  EXPECT_EQ(Back(1, 1), 0);
  Quad(0, 0, 4, 4, 0, 254, 0);
  EXPECT_NE(Back(1, 1), 0);
  grChromakeyMode(GR_CHROMAKEY_DISABLE);
  ClearBlack();
  GrVertex p = V(10.5f, 20.5f, 255, 255, 255), q = V(20.5f, 20.5f, 255, 255, 255);
  grDrawLine(&p, &q);
  EXPECT_NE(Back(10, 20), 0);
  EXPECT_NE(Back(19, 20), 0);
  EXPECT_EQ(Back(20, 20), 0);
  GrVertex pt = V(100.7f, 50.2f, 255, 0, 0);
  grDrawPoint(&pt);
  EXPECT_TRUE(Near(Back(100, 50), 255, 0, 0));
  GrVertex square[4] = {V(30, 30, 0, 0, 255), V(34, 30, 0, 0, 255), V(34, 34, 0, 0, 255),
                        V(30, 34, 0, 0, 255)};
  grDrawPlanarPolygonVertexList(4, square);
  EXPECT_TRUE(Near(Back(33, 33), 0, 0, 255));
}

// ---------------------------------------------------------------------------
// Texturing
// ---------------------------------------------------------------------------

namespace {

// Sets up TMU 0 with a texture whose levels are given, largest first.
void Texture(int large_lod, int small_lod, int aspect, int format, void *data, int filter,
             int mipmap) {
  GrTexInfo info = {small_lod, large_lod, aspect, format, data};
  grTexDownloadMipMap(GR_TMU0, 0, GR_MIPMAPLEVELMASK_BOTH, &info);
  grTexSource(GR_TMU0, 0, GR_MIPMAPLEVELMASK_BOTH, &info);
  grTexFilterMode(GR_TMU0, filter, filter);
  grTexClampMode(GR_TMU0, GR_TEXTURECLAMP_CLAMP, GR_TEXTURECLAMP_CLAMP);
  grTexMipMapMode(GR_TMU0, mipmap, FXFALSE);
  grTexCombine(GR_TMU0, GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_NONE,
               GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_NONE, 0, 0);
  guColorCombineFunction(GR_COLORCOMBINE_DECAL_TEXTURE);
}

// A screen quad (x0..x1, y0..y1) with s running 0..s_max across and t 0..t_max
// down, w growing from w_left to w_right.
void TexQuad(float x0, float y0, float x1, float y1, float s_max, float t_max, float w_left = 1,
             float w_right = 1) {
  GrVertex v[4] = {V(x0, y0), V(x1, y0), V(x1, y1), V(x0, y1)};
  const float s[4] = {0, s_max, s_max, 0}, t[4] = {0, 0, t_max, t_max};
  const float w[4] = {w_left, w_right, w_right, w_left};
  for (int i = 0; i < 4; i++) {
    v[i].oow = 1.0f / w[i];
    v[i].tmuvtx[0].sow = s[i] / w[i];
    v[i].tmuvtx[0].tow = t[i] / w[i];
    v[i].tmuvtx[0].oow = 1.0f / w[i];
    v[i].r = v[i].g = v[i].b = 255;
  }
  grDrawTriangle(&v[0], &v[1], &v[2]);
  grDrawTriangle(&v[0], &v[2], &v[3]);
}

}  // namespace

TEST(GlideTexture, PerspectiveCorrectPointSampling) {
  Open();
  ClearBlack();
  // 8 x 8 RGB 565: red = 32 * column. (t is not checked: a screen rectangle
  // whose w changes across it is not the image of a flat rectangle.)
  uint16_t texels[64];
  for (int y = 0; y < 8; y++)
    for (int x = 0; x < 8; x++) texels[y * 8 + x] = Rgb565(x * 32, 0, 0);
  Texture(GR_LOD_8, GR_LOD_8, GR_ASPECT_1x1, GR_TEXFMT_RGB_565, texels,
          GR_TEXTUREFILTER_POINT_SAMPLED, GR_MIPMAP_DISABLE);
  TexQuad(0, 0, 64, 64, 256, 256, 1.0f, 4.0f);
  int checked = 0;
  for (int x = 0; x < 64; x += 3) {
    // s/w and 1/w are linear on the screen; s is their quotient.
    double f = (x + 0.5) / 64;
    double oow = 1.0 + (0.25 - 1.0) * f, sow = 64.0 * f;
    double u = sow / oow / 32.0;
    if (std::fabs(u - std::floor(u + 0.5)) < 0.02) continue;  // too near a texel edge
    int column = (int)u;
    EXPECT_TRUE(Near(Back(x, 20), column * 32, 0, 0)) << x;
    checked++;
  }
  EXPECT_GT(checked, 15);
  // The affine answer differs: half-way across, perspective gives column 1.
  EXPECT_TRUE(Near(Back(32, 20), 32, 0, 0));
}

TEST(GlideTexture, BilinearBetweenTwoTexels) {
  Open();
  ClearBlack();
  uint8_t texels[4] = {0, 255, 0, 255};  // 2 x 2 intensity: dark left column
  Texture(GR_LOD_2, GR_LOD_2, GR_ASPECT_1x1, GR_TEXFMT_INTENSITY_8, texels,
          GR_TEXTUREFILTER_BILINEAR, GR_MIPMAP_DISABLE);
  TexQuad(0, 0, 64, 64, 256, 256);
  // Pixel 23: u = 23.5 / 32 = 0.734, 0.234 of the way from the first texel
  // centre to the second.
  EXPECT_TRUE(Near(Back(23, 10), 60, 60, 60));
  EXPECT_TRUE(Near(Back(31, 10), 124, 124, 124));  // u = 0.98: nearly half
  EXPECT_TRUE(Near(Back(2, 10), 0, 0, 0));          // clamped at the edge
}

// Loads levels 64 .. 8 in RGB 565 at address 0, point sampled, each one
// solid colour: red, green, blue and white, the colours returned.
static std::array<uint16_t, 4> SolidColourLevels() {
  const std::array<uint16_t, 4> colours = {Rgb565(255, 0, 0), Rgb565(0, 255, 0), Rgb565(0, 0, 255),
                                           Rgb565(255, 255, 255)};
  std::vector<uint16_t> data;
  for (int lod = GR_LOD_64, i = 0; lod <= GR_LOD_8; lod++, i++) {
    int side = 256 >> lod;
    data.insert(data.end(), (size_t)side * side, colours[i]);
  }
  Texture(GR_LOD_64, GR_LOD_8, GR_ASPECT_1x1, GR_TEXFMT_RGB_565, data.data(),
          GR_TEXTUREFILTER_POINT_SAMPLED, GR_MIPMAP_NEAREST);
  return colours;
}

TEST(GlideTexture, MipmapLevelFollowsTheFootprint) {
  Open();
  const std::array<uint16_t, 4> colours = SolidColourLevels();
  struct Case {
    float size;    // quad side in pixels, the texture spanning it once
    float bias;
    int level;     // index into colours
  } cases[] = {{64, 0, 0}, {128, 0, 0}, {32, 0, 1}, {16, 0, 2}, {8, 0, 3}, {4, 0, 3},
               {64, 1.0f, 1}, {16, -1.0f, 1}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.size);
    SCOPED_TRACE(c.bias);
    ClearBlack();
    grTexLodBiasValue(GR_TMU0, c.bias);
    TexQuad(0, 0, c.size, c.size, 256, 256);
    EXPECT_EQ(Back(1, 1), colours[c.level]);
  }
}

// A source named over another keeps none of the other's levels, whichever of
// the two holds more: each draw reads the levels the last source names, from
// the places it names them.
TEST(GlideTexture, SourceNamedAgainReadsOnlyItsOwnLevels) {
  Open();
  const std::array<uint16_t, 4> colours = SolidColourLevels();
  const uint16_t red = colours[0], green = colours[1], blue = colours[2], white = colours[3];
  GrTexInfo all = {GR_LOD_8, GR_LOD_64, GR_ASPECT_1x1, GR_TEXFMT_RGB_565, nullptr};
  // The last two levels alone, named where the 16 x 16 level lies.
  GrTexInfo last_two = {GR_LOD_8, GR_LOD_16, GR_ASPECT_1x1, GR_TEXFMT_RGB_565, nullptr};
  const FxU32 at16 = 64 * 64 * 2 + 32 * 32 * 2;
  struct Case {
    const char *what;
    FxU32 start;
    GrTexInfo *info;
    uint16_t expected[5];  // quads of 64, 32, 16, 8 and 4 pixels
  } cases[] = {
      {"two levels after four", at16, &last_two, {blue, blue, blue, white, white}},
      {"four levels after two", 0, &all, {red, green, blue, white, white}},
      {"two levels again", at16, &last_two, {blue, blue, blue, white, white}},
  };
  const float sizes[5] = {64, 32, 16, 8, 4};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    grTexSource(GR_TMU0, c.start, GR_MIPMAPLEVELMASK_BOTH, c.info);
    for (int k = 0; k < 5; k++) {
      SCOPED_TRACE(sizes[k]);
      ClearBlack();
      TexQuad(0, 0, sizes[k], sizes[k], 256, 256);
      EXPECT_EQ(Back(1, 1), c.expected[k]);
    }
  }
}

TEST(GlideTexture, TwoTmusCombineAndSplitTrilinear) {
  Open();
  ClearBlack();
  // TMU 1 holds a white texture, TMU 0 a grey one; TMU 0 multiplies them
  // (factor: the other's colour via SCALE_OTHER with LOCAL).
  uint8_t white[4] = {255, 255, 255, 255}, grey[4] = {128, 128, 128, 128};
  GrTexInfo w_info = {GR_LOD_2, GR_LOD_2, GR_ASPECT_1x1, GR_TEXFMT_INTENSITY_8, white};
  GrTexInfo g_info = {GR_LOD_2, GR_LOD_2, GR_ASPECT_1x1, GR_TEXFMT_INTENSITY_8, grey};
  grTexDownloadMipMap(GR_TMU1, 0, GR_MIPMAPLEVELMASK_BOTH, &w_info);
  grTexSource(GR_TMU1, 0, GR_MIPMAPLEVELMASK_BOTH, &w_info);
  grTexDownloadMipMap(GR_TMU0, 0, GR_MIPMAPLEVELMASK_BOTH, &g_info);
  grTexSource(GR_TMU0, 0, GR_MIPMAPLEVELMASK_BOTH, &g_info);
  grTexCombine(GR_TMU1, GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_NONE,
               GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_NONE, 0, 0);
  grTexCombine(GR_TMU0, GR_COMBINE_FUNCTION_SCALE_OTHER, GR_COMBINE_FACTOR_LOCAL,
               GR_COMBINE_FUNCTION_SCALE_OTHER, GR_COMBINE_FACTOR_LOCAL, 0, 0);
  guColorCombineFunction(GR_COLORCOMBINE_DECAL_TEXTURE);
  TexQuad(0, 0, 8, 8, 256, 256);
  EXPECT_TRUE(Near(Back(1, 1), 128, 128, 128));

  // Split mipmap chain: even levels (64, 16) on TMU 0, odd (32) on TMU 1,
  // blended by the LOD fraction: a footprint of lod 2.5 mixes 64 and 32 half
  // and half.
  ClearBlack();
  std::vector<uint8_t> chain;
  chain.insert(chain.end(), 64 * 64, 0);     // level 64: black
  chain.insert(chain.end(), 32 * 32, 200);   // level 32
  chain.insert(chain.end(), 16 * 16, 0);     // level 16: black
  GrTexInfo info = {GR_LOD_16, GR_LOD_64, GR_ASPECT_1x1, GR_TEXFMT_INTENSITY_8, chain.data()};
  grTexDownloadMipMap(GR_TMU0, 0, GR_MIPMAPLEVELMASK_EVEN, &info);
  grTexSource(GR_TMU0, 0, GR_MIPMAPLEVELMASK_EVEN, &info);
  grTexDownloadMipMap(GR_TMU1, 0, GR_MIPMAPLEVELMASK_ODD, &info);
  grTexSource(GR_TMU1, 0, GR_MIPMAPLEVELMASK_ODD, &info);
  for (int t = 0; t < 2; t++) {
    grTexMipMapMode(t, GR_MIPMAP_NEAREST, FXTRUE);
    grTexFilterMode(t, GR_TEXTUREFILTER_POINT_SAMPLED, GR_TEXTUREFILTER_POINT_SAMPLED);
  }
  grTexCombine(GR_TMU1, GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_NONE,
               GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_NONE, 0, 0);
  grTexCombine(GR_TMU0, GR_COMBINE_FUNCTION_BLEND, GR_COMBINE_FACTOR_LOD_FRACTION,
               GR_COMBINE_FUNCTION_BLEND, GR_COMBINE_FACTOR_LOD_FRACTION, 0, 0);
  // rho = 256 / size: lod 2.5 at size 256 / 2^2.5 = 45.25 pixels.
  TexQuad(0, 0, 45.25f, 45.25f, 256, 256);
  EXPECT_TRUE(Near(Back(1, 1), 100, 100, 100));
  // At lod 3.5 the levels are 32 (odd) and 16 (even): from the even side the
  // fraction is reversed, and the result is again half of level 32.
  ClearBlack();
  TexQuad(0, 0, 22.63f, 22.63f, 256, 256);
  EXPECT_TRUE(Near(Back(1, 1), 100, 100, 100));
}

TEST(GlideTexture, TexelFormats) {
  struct Case {
    int format;
    uint16_t texel;  // one texel (low byte for 8-bit formats)
    int r, g, b;
  } cases[] = {
      {GR_TEXFMT_RGB_565, 0xf800, 255, 0, 0},
      {GR_TEXFMT_ARGB_1555, 0x83e0, 0, 255, 0},
      {GR_TEXFMT_ARGB_4444, 0xf00f, 0, 0, 255},
      {GR_TEXFMT_INTENSITY_8, 0x80, 128, 128, 128},
      {GR_TEXFMT_ALPHA_8, 0x40, 64, 64, 64},
      {GR_TEXFMT_ALPHA_INTENSITY_44, 0xf8, 136, 136, 136},
      {GR_TEXFMT_ALPHA_INTENSITY_88, 0xff30, 48, 48, 48},
      {GR_TEXFMT_RGB_332, 0xe0, 255, 0, 0},
      {GR_TEXFMT_ARGB_8332, 0xff1c, 0, 255, 0},
      {GR_TEXFMT_P_8, 0x03, 10, 20, 30},
      {GR_TEXFMT_AP_88, 0xff03, 10, 20, 30},
  };
  Open();
  GuTexPalette palette;
  memset(&palette, 0, sizeof palette);
  palette.data[3] = 0xff0a141eu;
  grTexDownloadTable(GR_TMU0, GR_TEXTABLE_PALETTE, &palette);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.format);
    ClearBlack();
    uint16_t words[4] = {c.texel, c.texel, c.texel, c.texel};
    uint8_t bytes[4] = {(uint8_t)c.texel, (uint8_t)c.texel, (uint8_t)c.texel, (uint8_t)c.texel};
    bool wide = c.format >= GR_TEXFMT_16BIT;
    Texture(GR_LOD_2, GR_LOD_2, GR_ASPECT_1x1, c.format, wide ? (void *)words : (void *)bytes,
            GR_TEXTUREFILTER_POINT_SAMPLED, GR_MIPMAP_DISABLE);
    TexQuad(0, 0, 4, 4, 256, 256);
    EXPECT_TRUE(Near(Back(1, 1), c.r, c.g, c.b));
  }
}

TEST(GlideTexture, SourcePastTheTmuMemoryReadsBlack) {
  Open();  // TMUs of 4 MB
  uint16_t texels[4] = {0xffff, 0xffff, 0xffff, 0xffff};
  Texture(GR_LOD_2, GR_LOD_2, GR_ASPECT_1x1, GR_TEXFMT_RGB_565, texels,
          GR_TEXTUREFILTER_POINT_SAMPLED, GR_MIPMAP_DISABLE);
  ClearBlack();
  TexQuad(0, 0, 4, 4, 256, 256);
  EXPECT_EQ(Back(1, 1), 0xffff);
  const FxU32 starts[] = {4u * 1048576 - 7, 0xfffffff8u};
  for (FxU32 start : starts) {
    SCOPED_TRACE(start);
    GrTexInfo info = {GR_LOD_2, GR_LOD_2, GR_ASPECT_1x1, GR_TEXFMT_RGB_565, nullptr};
    grTexSource(GR_TMU0, start, GR_MIPMAPLEVELMASK_BOTH, &info);
    ClearBlack();
    TexQuad(0, 0, 4, 4, 256, 256);
    EXPECT_EQ(Back(1, 1), 0);
  }
  // A source whose mask holds none of its levels.
  GrTexInfo odd_only = {GR_LOD_2, GR_LOD_2, GR_ASPECT_1x1, GR_TEXFMT_RGB_565, nullptr};
  grTexSource(GR_TMU0, 0, GR_MIPMAPLEVELMASK_EVEN, &odd_only);  // LOD_2 (code 7) is odd
  ClearBlack();
  TexQuad(0, 0, 4, 4, 256, 256);
  EXPECT_EQ(Back(1, 1), 0);
}

TEST(GlideTexture, StwHintRoutesCoordinatesToTmu1) {
  Open();
  // TMU 1 holds a 2 x 2 texture, dark left column and white right column;
  // TMU 0 passes TMU 1's colour through.
  uint8_t texels[4] = {0, 255, 0, 255};
  GrTexInfo info = {GR_LOD_2, GR_LOD_2, GR_ASPECT_1x1, GR_TEXFMT_INTENSITY_8, texels};
  grTexDownloadMipMap(GR_TMU1, 0, GR_MIPMAPLEVELMASK_BOTH, &info);
  grTexSource(GR_TMU1, 0, GR_MIPMAPLEVELMASK_BOTH, &info);
  grTexFilterMode(GR_TMU1, GR_TEXTUREFILTER_POINT_SAMPLED, GR_TEXTUREFILTER_POINT_SAMPLED);
  grTexClampMode(GR_TMU1, GR_TEXTURECLAMP_CLAMP, GR_TEXTURECLAMP_CLAMP);
  grTexCombine(GR_TMU1, GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_NONE,
               GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_NONE, 0, 0);
  grTexCombineFunction(GR_TMU0, GR_TEXTURECOMBINE_OTHER);
  guColorCombineFunction(GR_COLORCOMBINE_DECAL_TEXTURE);
  // TMU 0's coordinates point at the dark column, TMU 1's at the white one.
  GrVertex v[3] = {V(0, 0), V(8, 0), V(0, 8)};
  for (GrVertex &x : v) {
    x.tmuvtx[0].sow = 10;
    x.tmuvtx[0].tow = 10;
    x.tmuvtx[1].sow = 250;
    x.tmuvtx[1].tow = 10;
  }
  struct Case {
    FxU32 hint;
    int expected;
  } cases[] = {{GR_STWHINT_ST_DIFF_TMU0, 0}, {GR_STWHINT_ST_DIFF_TMU0 | GR_STWHINT_ST_DIFF_TMU1, 255}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.hint);
    grHints(GR_HINT_STWHINT, c.hint);
    ClearBlack();
    grDrawTriangle(&v[0], &v[1], &v[2]);
    EXPECT_TRUE(Near(Back(1, 1), c.expected, c.expected, c.expected));
  }
}

// Detail texturing as the GL back end sets it up: TMU 1 holds the detail
// texture and hands on (alpha - colour); TMU 0 adds that to its own texel,
// scaled by the detail factor. The factor follows the documented formula
// min(detail_max, (lod_bias - LOD) * 2^detail_scale / 255), LOD counted from
// the texture's largest level; the same triangle is drawn at two depths.
TEST(GlideTexture, DetailFactorFollowsTheLevelOfDetail) {
  Open();
  const int base = 40, detail = 200;  // TMU 0 texel; TMU 1's output
  std::vector<uint8_t> primary(8 * 8, (uint8_t)base);
  std::vector<uint16_t> detail_texels(8 * 8, (uint16_t)(0xff00 | (255 - detail)));
  GrTexInfo p_info = {GR_LOD_8, GR_LOD_8, GR_ASPECT_1x1, GR_TEXFMT_INTENSITY_8, primary.data()};
  GrTexInfo d_info = {GR_LOD_8, GR_LOD_8, GR_ASPECT_1x1, GR_TEXFMT_ALPHA_INTENSITY_88,
                      detail_texels.data()};
  grTexDownloadMipMap(GR_TMU0, 0, GR_MIPMAPLEVELMASK_BOTH, &p_info);
  grTexSource(GR_TMU0, 0, GR_MIPMAPLEVELMASK_BOTH, &p_info);
  grTexDownloadMipMap(GR_TMU1, 0, GR_MIPMAPLEVELMASK_BOTH, &d_info);
  grTexSource(GR_TMU1, 0, GR_MIPMAPLEVELMASK_BOTH, &d_info);
  for (int t = 0; t < 2; t++) {
    grTexFilterMode(t, GR_TEXTUREFILTER_POINT_SAMPLED, GR_TEXTUREFILTER_POINT_SAMPLED);
    grTexMipMapMode(t, GR_MIPMAP_DISABLE, FXFALSE);
  }
  grTexCombine(GR_TMU0, GR_COMBINE_FUNCTION_SCALE_OTHER_ADD_LOCAL, GR_COMBINE_FACTOR_DETAIL_FACTOR,
               GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_ZERO, FXFALSE, FXFALSE);
  grTexCombine(GR_TMU1, GR_COMBINE_FUNCTION_SCALE_MINUS_LOCAL_ADD_LOCAL_ALPHA,
               GR_COMBINE_FACTOR_ONE, GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_ZERO, FXFALSE,
               FXFALSE);
  guColorCombineFunction(GR_COLORCOMBINE_DECAL_TEXTURE);
  struct Case {
    int bias, scale;
    float max;
  } cases[] = {{0, 7, 1.0f}, {0, 6, 1.0f}, {1, 5, 1.0f}, {0, 7, 0.25f}, {-1, 7, 1.0f}};
  // One triangle, s and t spanning the texture once over 32 pixels at depth
  // w = 1: LOD log2(256 / 32) = 3, from the 8-texel level 3 - 5 = -2. At
  // w = 2 it covers 16 pixels (LOD -1), at w = 4 8 pixels (LOD 0).
  const float depths[] = {1, 2, 4};
  for (const Case &c : cases)
    for (float w : depths) {
      SCOPED_TRACE(testing::Message() << "bias " << c.bias << " scale " << c.scale << " max "
                                      << c.max << " w " << w);
      grTexDetailControl(GR_TMU0, c.bias, (FxU8)c.scale, c.max);
      const float side = 32 / w;
      GrVertex v[3] = {V(0, 0), V(side, 0), V(0, side)};
      const float s[3] = {0, 256, 0}, t[3] = {0, 0, 256};
      for (int i = 0; i < 3; i++) {
        v[i].oow = 1 / w;
        for (int u = 0; u < 2; u++) {
          v[i].tmuvtx[u].sow = s[i] / w;
          v[i].tmuvtx[u].tow = t[i] / w;
          v[i].tmuvtx[u].oow = 1 / w;
        }
      }
      ClearBlack();
      grDrawTriangle(&v[0], &v[1], &v[2]);
      double lod = std::log2(256.0 / side) - (double)GR_LOD_8;
      double f = (c.bias - lod) * std::ldexp(1.0, c.scale) / 255.0;
      f = f < 0 ? 0 : (f > c.max ? c.max : f);
      int expected = (int)std::lround(base + detail * f);
      EXPECT_TRUE(Near(Back(2, 2), expected, expected, expected)) << "factor " << f;
    }
}

TEST(GlideFog, IteratedAlphaFogAndConstantColour) {
  Open();
  ClearBlack();
  grFogColorValue(0xff0000ffu);  // blue
  grFogMode(GR_FOG_WITH_ITERATED_ALPHA);
  Quad(0, 0, 4, 4, 255, 0, 0, 255);  // alpha 255: all fog
  EXPECT_TRUE(Near(Back(1, 1), 0, 0, 255));
  Quad(0, 0, 4, 4, 255, 0, 0, 0);  // alpha 0: no fog
  EXPECT_TRUE(Near(Back(1, 1), 255, 0, 0));
  grFogMode(GR_FOG_DISABLE);
  grConstantColorValue(0xff00ff00u);
  guColorCombineFunction(GR_COLORCOMBINE_CCRGB);
  Quad(0, 0, 4, 4, 255, 0, 0);
  EXPECT_TRUE(Near(Back(1, 1), 0, 255, 0));
  grColorMask(FXFALSE, FXFALSE);
  guColorCombineFunction(GR_COLORCOMBINE_ONE);
  Quad(0, 0, 4, 4, 0, 0, 0);
  EXPECT_TRUE(Near(Back(1, 1), 0, 255, 0));  // colour writes masked
  grColorMask(FXTRUE, FXFALSE);
  Quad(0, 0, 4, 4, 0, 0, 0);
  EXPECT_TRUE(Near(Back(1, 1), 255, 255, 255));
}

// Every pixel of the colour and depth buffers outside the clip window
// (in the origin's own rows) still holds the marker.
static ::testing::AssertionResult OutsideClipUntouched(int x0, int y0, int x1, int y1, uint16_t colour,
                                                uint16_t depth) {
  x0 = std::min(x0, 320), x1 = std::min(x1, 320), y0 = std::min(y0, 240), y1 = std::min(y1, 240);
  for (int y = 0; y < 240; y++) {
    for (int x = 0; x < 320; x++) {
      if (x >= x0 && x < x1 && y >= y0 && y < y1) continue;
      uint16_t c = KRV_glide_pixel_at(0, GR_BUFFER_BACKBUFFER, x, y);
      uint16_t d = KRV_glide_pixel_at(0, GR_BUFFER_AUXBUFFER, x, y);
      if (c != colour || d != depth)
        return ::testing::AssertionFailure() << "pixel " << x << "," << y << " outside the clip window (" << x0
                                             << "," << y0 << ")-(" << x1 << "," << y1 << ") changed: colour "
                                             << c << " depth " << d;
    }
  }
  return ::testing::AssertionSuccess();
}

// Random primitives with random state, including coordinates far off the
// screen, wrapped by the 12.4 arithmetic, infinite or not numbers: nothing
// may be written outside the buffers (the sanitizers watch) nor outside the
// clip window (a marker there must survive), and nothing may hang.
TEST(GlideRaster, RandomPrimitivesStayInsideTheBuffers) {
  const uint16_t marker = 0xf81f, depth_marker = 0x1234;
  for (int origin : {GR_ORIGIN_UPPER_LEFT, GR_ORIGIN_LOWER_LEFT}) {
    Open(GR_RESOLUTION_320x240, origin);
    int clip[4] = {0, 0, 0, 0};
    uint64_t drawn = 0;
    std::vector<uint16_t> tex(grTexCalcMemRequired(GR_LOD_1, GR_LOD_64, GR_ASPECT_2x1, GR_TEXFMT_RGB_565));
    for (size_t i = 0; i < tex.size(); i++) tex[i] = (uint16_t)(i * 40503u);
    GrTexInfo info = {GR_LOD_1, GR_LOD_64, GR_ASPECT_2x1, GR_TEXFMT_RGB_565, tex.data()};
    for (int t = 0; t < 2; t++) {
      grTexDownloadMipMap(t, 0, GR_MIPMAPLEVELMASK_BOTH, &info);
      grTexSource(t, 0, GR_MIPMAPLEVELMASK_BOTH, &info);
    }
    grDepthBufferMode(GR_DEPTHBUFFER_WBUFFER);
    grDepthMask(FXTRUE);
    GrFog_t table[GR_FOG_TABLE_SIZE];
    guFogGenerateExp2(table, 0.01f);
    grFogTable(table);
    PLAT_srand(1234);
    const float specials[] = {0.0f, -1.0f, 1e6f, -1e6f, 524288.0f, 4095.9f, 2047.99f, -2048.0f,
                              INFINITY, -INFINITY, NAN, 1e-30f};
    auto coord = [&](float range) {
      int pick = PLAT_rand() % 16;
      if (pick < (int)(sizeof specials / sizeof specials[0]) && PLAT_rand() % 4 == 0)
        return specials[pick];
      return (float)(PLAT_rand() % 1000) / 1000.0f * range * 1.6f - range * 0.3f;
    };
    for (int i = 0; i < 3000; i++) {
      if (i % 50 == 0) {
        if (i > 0) {
          ASSERT_TRUE(OutsideClipUntouched(clip[0], clip[1], clip[2], clip[3], marker, depth_marker));
        }
        grClipWindow(0, 0, 320, 240);
        grColorMask(FXTRUE, FXFALSE);
        grDepthMask(FXTRUE);
        grBufferClear(0xffff00ffu, 0, depth_marker);
        ASSERT_EQ(Back(0, 0), marker);
        grCullMode(PLAT_rand() % 3);
        for (int &c : clip) c = PLAT_rand() % 400;
        clip[1] %= 300, clip[3] %= 300;
        grClipWindow(clip[0], clip[1], clip[2], clip[3]);
        grFogMode(PLAT_rand() % 3);
        grAlphaBlendFunction(PLAT_rand() % 8, PLAT_rand() % 8, GR_BLEND_ONE, GR_BLEND_ZERO);
        guColorCombineFunction(PLAT_rand() % 17);
        guAlphaSource(PLAT_rand() % 4);
        for (int t = 0; t < 2; t++) {
          grTexCombine(t, PLAT_rand() % 17, PLAT_rand() % 14, PLAT_rand() % 17, PLAT_rand() % 14, 0, 0);
          grTexMipMapMode(t, PLAT_rand() % 3, PLAT_rand() % 2);
          grTexFilterMode(t, PLAT_rand() % 2, PLAT_rand() % 2);
          grTexClampMode(t, PLAT_rand() % 2, PLAT_rand() % 2);
          grTexLodBiasValue(t, (float)(PLAT_rand() % 9) - 4.0f);
          grTexDetailControl(t, PLAT_rand() % 4, (FxU8)(PLAT_rand() % 9), 1.0f);
        }
        grHints(GR_HINT_STWHINT, (FxU32)(PLAT_rand() % 128));
        grDepthBufferMode(PLAT_rand() % 5);
        grDepthBiasLevel((FxI16)(PLAT_rand() % 200 - 100));
      }
      GrVertex v[4];
      for (GrVertex &x : v) {
        x = V(coord(320), coord(240), coord(255), coord(255), coord(255), coord(255), coord(1));
        x.ooz = coord(65535);
        for (GrTmuVertex &t : x.tmuvtx) {
          t.sow = coord(512);
          t.tow = coord(512);
          t.oow = coord(1);
        }
      }
      switch (i % 4) {
        case 0: grDrawTriangle(&v[0], &v[1], &v[2]); break;
        case 1: grDrawLine(&v[0], &v[1]); break;
        case 2: grDrawPoint(&v[0]); break;
        default: grDrawPolygonVertexList(4, v); break;
      }
    }
    ASSERT_TRUE(OutsideClipUntouched(clip[0], clip[1], clip[2], clip[3], marker, depth_marker));
    drawn += KRV_glide_get_counters(0).pixels;
    EXPECT_GT(drawn, 1000u);  // the primitives did draw, inside their windows
  }
}
