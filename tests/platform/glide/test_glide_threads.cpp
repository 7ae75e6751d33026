// The board drawing on threads against the board drawing inline: the same
// random script of state changes, triangles of every mode, lines, points,
// clears, frame-buffer reads and writes, texture downloads, table changes
// and swaps must give the same reads, the same buffers and the same counts.
#include <sched.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "glide_test_util.h"
#include "glide_thread_hooks.h"
#include "plat_public.h"

using namespace glide_test;

namespace {

struct Lcg {
  uint32_t state;
  uint32_t Next() {
    state = state * 1664525u + 1013904223u;
    return state >> 8;
  }
  int Pick(int n) { return (int)(Next() % (uint32_t)n); }
  float Range(float lo, float hi) { return lo + (hi - lo) * (float)Next() / 16777216.0f; }
};

// Threads chosen for one test and given back afterwards.
struct Threads {
  explicit Threads(int n) { KRV_glide_board_threads(n); }
  ~Threads() { KRV_glide_board_threads(-1); }
};

uint32_t Hash(uint32_t h, const void *data, size_t bytes) {
  const uint8_t *p = (const uint8_t *)data;
  for (size_t i = 0; i < bytes; i++) h = (h ^ p[i]) * 16777619u;
  return h;
}

// What a run shows: everything read back as it went, then the buffers.
struct Shown {
  std::vector<uint32_t> reads;
  std::vector<uint16_t> buffers;
  KRV_glide_counters counters;
};

const int kFormats[] = {GR_TEXFMT_RGB_565,   GR_TEXFMT_ARGB_4444, GR_TEXFMT_ARGB_1555,
                        GR_TEXFMT_P_8,       GR_TEXFMT_AP_88,     GR_TEXFMT_ARGB_8332,
                        GR_TEXFMT_INTENSITY_8, GR_TEXFMT_YIQ_422, GR_TEXFMT_ALPHA_INTENSITY_88};
constexpr int kFormatCount = sizeof kFormats / sizeof kFormats[0];
constexpr FxU32 kTexSlot = 64 * 1024;  // texture memory per format

GrTexInfo Chain(int format, std::vector<uint8_t> *data, uint32_t salt) {
  GrTexInfo info = {GR_LOD_1, GR_LOD_64, GR_ASPECT_1x1, format, nullptr};
  data->resize(grTexTextureMemRequired(GR_MIPMAPLEVELMASK_BOTH, &info));
  for (size_t i = 0; i < data->size(); i++)
    (*data)[i] = (uint8_t)((((uint32_t)i + salt) * 2654435761u) >> 13);
  info.data = data->data();
  return info;
}

void Tables(Lcg &rng) {
  GuTexPalette palette;
  for (uint32_t &c : palette.data) c = rng.Next();
  GuNccTable ncc;
  memset(&ncc, 0, sizeof ncc);
  for (FxU8 &y : ncc.yRGB) y = (FxU8)rng.Pick(256);
  for (auto &i : ncc.iRGB)
    for (FxI16 &v : i) v = (FxI16)(rng.Pick(256) - 128);
  for (auto &q : ncc.qRGB)
    for (FxI16 &v : q) v = (FxI16)(rng.Pick(256) - 128);
  for (int tmu = 0; tmu < 2; tmu++) {
    grTexDownloadTable(tmu, GR_TEXTABLE_PALETTE, &palette);
    grTexDownloadTable(tmu, GR_TEXTABLE_NCC0, &ncc);
  }
}

void Fog(Lcg &rng) {
  GrFog_t table[GR_FOG_TABLE_SIZE];
  guFogGenerateLinear(table, rng.Range(0.5f, 4.0f), rng.Range(20.0f, 80.0f));
  grFogTable(table);
}

// A texture source of the given format on TMU 0 (both parities) or, for
// the trilinear pair, the even levels on TMU 0 and the odd ones on TMU 1.
void Source(int f, bool pair) {
  std::vector<uint8_t> data;
  GrTexInfo info = Chain(kFormats[f], &data, 0);
  info.data = nullptr;
  if (pair) {
    grTexSource(GR_TMU0, kTexSlot * f, GR_MIPMAPLEVELMASK_EVEN, &info);
    grTexSource(GR_TMU1, kTexSlot * f, GR_MIPMAPLEVELMASK_ODD, &info);
  } else {
    grTexSource(GR_TMU0, kTexSlot * f, GR_MIPMAPLEVELMASK_BOTH, &info);
  }
}

void Mode(Lcg &rng) {
  static const int blends[][2] = {{GR_BLEND_ONE, GR_BLEND_ZERO},
                                  {GR_BLEND_SRC_ALPHA, GR_BLEND_ONE_MINUS_SRC_ALPHA},
                                  {GR_BLEND_ONE, GR_BLEND_ONE},
                                  {GR_BLEND_DST_COLOR, GR_BLEND_ZERO},
                                  {GR_BLEND_ONE_MINUS_DST_ALPHA, GR_BLEND_SRC_COLOR}};
  // Mostly the modes the spans specialise, now and then any.
  static const int combines[] = {GR_COLORCOMBINE_ITRGB, GR_COLORCOMBINE_DECAL_TEXTURE,
                                 GR_COLORCOMBINE_TEXTURE_TIMES_ITRGB};
  guColorCombineFunction(rng.Pick(4) ? combines[rng.Pick(3)] : rng.Pick(0x11));
  guAlphaSource(rng.Pick(4));
  const bool pair = rng.Pick(3) == 0;
  const int f = rng.Pick(kFormatCount);
  Source(f, pair);
  const int filter = rng.Pick(2) ? GR_TEXTUREFILTER_BILINEAR : GR_TEXTUREFILTER_POINT_SAMPLED;
  const int clamp = rng.Pick(2) ? GR_TEXTURECLAMP_WRAP : GR_TEXTURECLAMP_CLAMP;
  for (int tmu = 0; tmu < 2; tmu++) {
    grTexFilterMode(tmu, filter, rng.Pick(4) ? filter : GR_TEXTUREFILTER_POINT_SAMPLED);
    grTexClampMode(tmu, clamp, clamp);
    grTexMipMapMode(tmu, rng.Pick(4) ? GR_MIPMAP_NEAREST : GR_MIPMAP_DISABLE, pair);
    grTexLodBiasValue(tmu, rng.Pick(4) ? 0.0f : rng.Range(-1.0f, 1.0f));
  }
  if (pair) {
    const int factor = rng.Pick(2) ? GR_COMBINE_FACTOR_LOD_FRACTION : GR_COMBINE_FACTOR_ONE_MINUS_LOD_FRACTION;
    grTexCombine(GR_TMU0, GR_COMBINE_FUNCTION_BLEND, factor, GR_COMBINE_FUNCTION_BLEND, factor, 0, 0);
    grTexCombine(GR_TMU1, GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_NONE,
                 GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_NONE, 0, 0);
  } else if (rng.Pick(5)) {
    grTexCombine(GR_TMU0, GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_NONE,
                 GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_NONE, 0, 0);
  } else {  // the general texture combine, detail factor and all
    grTexCombine(GR_TMU0, rng.Pick(0x11), rng.Pick(0xe), rng.Pick(0x11), rng.Pick(0xe), rng.Pick(2),
                 rng.Pick(2));
  }
  const int fog = rng.Pick(3);
  grFogMode(fog == 0 ? GR_FOG_DISABLE : (fog == 1 ? GR_FOG_WITH_ITERATED_ALPHA : GR_FOG_WITH_TABLE));
  grFogColorValue(rng.Next());
  const int b = rng.Pick(5);
  grAlphaBlendFunction(blends[b][0], blends[b][1], GR_BLEND_ONE, GR_BLEND_ZERO);
  grDepthBufferMode(rng.Pick(5));
  grDepthBufferFunction(rng.Pick(3) ? GR_CMP_LESS : rng.Pick(8));
  grDepthBiasLevel((FxI16)(rng.Pick(4) ? 0 : rng.Pick(2000)));
  grDepthMask(rng.Pick(5) != 0);
  grColorMask(rng.Pick(8) != 0, FXFALSE);
  grAlphaTestFunction(rng.Pick(2) ? GR_CMP_ALWAYS : rng.Pick(8));
  grAlphaTestReferenceValue((GrAlpha_t)rng.Pick(256));
  grChromakeyValue(rng.Next());
  grChromakeyMode(rng.Pick(4) == 0 ? GR_CHROMAKEY_ENABLE : GR_CHROMAKEY_DISABLE);
  grConstantColorValue(rng.Next());
  grCullMode(rng.Pick(3));
  if (rng.Pick(4) == 0)
    grClipWindow(rng.Pick(200), rng.Pick(200), 300 + rng.Pick(341), 250 + rng.Pick(231));
  else
    grClipWindow(0, 0, 640, 480);
}

GrVertex Vertex(Lcg &rng, float cx, float cy, float reach) {
  const float w = rng.Range(1.0f, 60.0f);
  GrVertex v = V(cx + rng.Range(-reach, reach), cy + rng.Range(-reach, reach), rng.Range(0, 255),
                 rng.Range(0, 255), rng.Range(0, 255), rng.Range(0, 255), 1.0f / w);
  v.ooz = rng.Range(0.0f, 65535.0f);
  v.tmuvtx[0].sow = rng.Range(-200.0f, 400.0f) / w;
  v.tmuvtx[0].tow = rng.Range(-200.0f, 400.0f) / w;
  v.tmuvtx[1].sow = v.tmuvtx[0].sow * rng.Range(0.8f, 1.25f);
  v.tmuvtx[1].tow = v.tmuvtx[0].tow * rng.Range(0.8f, 1.25f);
  return v;
}

// A frame-buffer read through a lock: the whole back buffer's hash.
uint32_t LockedRead(int buffer) {
  GrLfbInfo_t info;
  memset(&info, 0, sizeof info);
  if (!grLfbLock(GR_LFB_READ_ONLY, buffer, GR_LFBWRITEMODE_565, GR_ORIGIN_UPPER_LEFT, FXFALSE, &info))
    return 1;
  uint32_t h = 2166136261u;
  for (int y = 0; y < 480; y++) h = Hash(h, (const uint8_t *)info.lfbPtr + (size_t)y * info.strideInBytes, 640 * 2);
  grLfbUnlock(GR_LFB_READ_ONLY, buffer);
  return h;
}

Shown Play(int threads, uint32_t seed, int steps) {
  Threads use(threads);
  Open(GR_RESOLUTION_640x480);
  EXPECT_EQ(KRV_glide_board_thread_count(0), threads);
  Lcg rng = {seed};
  Shown out;
  std::vector<uint8_t> data;
  for (int f = 0; f < kFormatCount; f++) {
    GrTexInfo info = Chain(kFormats[f], &data, 0);
    grTexDownloadMipMap(GR_TMU0, kTexSlot * f, GR_MIPMAPLEVELMASK_BOTH, &info);
    grTexDownloadMipMap(GR_TMU1, kTexSlot * f, GR_MIPMAPLEVELMASK_BOTH, &info);
  }
  Tables(rng);
  Fog(rng);
  grBufferClear(0, 0, 0xffff);
  Mode(rng);
  for (int step = 0; step < steps; step++) {
    const int what = rng.Pick(20);
    if (what < 8) {  // triangles, large and small
      const int n = 1 + rng.Pick(12);
      for (int k = 0; k < n; k++) {
        const float cx = rng.Range(-10.0f, 650.0f), cy = rng.Range(-10.0f, 490.0f);
        const float reach = rng.Pick(4) ? rng.Range(2.0f, 40.0f) : rng.Range(40.0f, 400.0f);
        GrVertex v[3] = {Vertex(rng, cx, cy, reach), Vertex(rng, cx, cy, reach), Vertex(rng, cx, cy, reach)};
        grDrawTriangle(&v[0], &v[1], &v[2]);
      }
    } else if (what < 11) {
      Mode(rng);
    } else if (what == 11) {  // lines and points, then triangles again
      const float cx = rng.Range(0.0f, 640.0f), cy = rng.Range(0.0f, 480.0f);
      GrVertex a = Vertex(rng, cx, cy, 200.0f), b = Vertex(rng, cx, cy, 200.0f);
      grDrawLine(&a, &b);
      grDrawPoint(&a);
    } else if (what == 12) {
      grBufferClear(rng.Next(), 0, (FxU16)rng.Pick(65536));
    } else if (what == 13) {
      out.reads.push_back(LockedRead(rng.Pick(2) ? GR_BUFFER_BACKBUFFER : GR_BUFFER_FRONTBUFFER));
    } else if (what == 14) {  // pixels written through the pipeline and read back
      uint16_t pixels[16 * 8];
      for (uint16_t &p : pixels) p = (uint16_t)rng.Next();
      grLfbWriteRegion(GR_BUFFER_BACKBUFFER, rng.Pick(600), rng.Pick(460), GR_LFBWRITEMODE_565, 16, 8,
                       32, pixels);
      uint16_t back[32 * 4];
      grLfbReadRegion(GR_BUFFER_BACKBUFFER, rng.Pick(600), rng.Pick(470), 32, 4, 64, back);
      out.reads.push_back(Hash(2166136261u, back, sizeof back));
    } else if (what == 15) {  // new texels over a source queued triangles use
      const int f = rng.Pick(kFormatCount);
      GrTexInfo info = Chain(kFormats[f], &data, rng.Next());
      grTexDownloadMipMap(rng.Pick(2), kTexSlot * f, GR_MIPMAPLEVELMASK_BOTH, &info);
    } else if (what == 16) {
      Tables(rng);
    } else if (what == 17) {
      Fog(rng);
    } else {
      grBufferSwap(0);
      out.reads.push_back(LockedRead(GR_BUFFER_FRONTBUFFER));
    }
  }
  for (int buffer : {GR_BUFFER_FRONTBUFFER, GR_BUFFER_BACKBUFFER, GR_BUFFER_AUXBUFFER}) {
    int w = 0, h = 0, pitch = 0;
    const uint16_t *p = KRV_glide_buffer(0, buffer, &w, &h, &pitch);
    for (int y = 0; p && y < h; y++) out.buffers.insert(out.buffers.end(), p + (size_t)y * pitch, p + (size_t)y * pitch + w);
  }
  out.counters = KRV_glide_get_counters(0);
  return out;
}

void ExpectSame(const Shown &want, const Shown &got) {
  EXPECT_EQ(got.reads, want.reads);
  ASSERT_EQ(got.buffers.size(), want.buffers.size());
  size_t off = 0, first = 0;
  for (size_t i = 0; i < got.buffers.size(); i++)
    if (got.buffers[i] != want.buffers[i] && off++ == 0) first = i;
  EXPECT_EQ(off, 0u) << "first at buffer " << first / (640 * 480) << " x " << first % 640 << " y "
                     << first / 640 % 480;
  EXPECT_EQ(got.counters.pixels, want.counters.pixels);
  EXPECT_EQ(got.counters.triangles, want.counters.triangles);
  EXPECT_EQ(got.counters.lines, want.counters.lines);
  EXPECT_EQ(got.counters.points, want.counters.points);
}

}  // namespace

TEST(GlideThreads, ThreadedBoardDrawsWhatTheInlineBoardDraws) {
  for (uint32_t seed : {1u, 2u}) {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    const Shown want = Play(0, seed, 300);
    EXPECT_GT(want.counters.pixels, 640u * 480u / 2) << "the script drew too little to compare";
    EXPECT_GT(want.reads.size(), 20u);
    for (int threads : {1, 2, 3, 7}) {
      SCOPED_TRACE(testing::Message() << threads << " threads");
      ExpectSame(want, Play(threads, seed, 300));
    }
  }
}

// The threads follow the setting: changed while a window is open, kept
// across a reset, and given back to the environment's choice.
TEST(GlideThreads, ThreadCountFollowsTheSetting) {
  {
    Threads use(0);
    Open(GR_RESOLUTION_320x240);
    EXPECT_EQ(KRV_glide_board_thread_count(0), 0);
    KRV_glide_board_threads(3);
    EXPECT_EQ(KRV_glide_board_thread_count(0), 3);
    Quad(0, 0, 40, 40, 255, 0, 0);
    EXPECT_EQ(Back(39, 39), Rgb565(255, 0, 0));
    KRV_glide_board_threads(0);  // what was queued is drawn first
    EXPECT_EQ(KRV_glide_board_thread_count(0), 0);
    EXPECT_EQ(Back(20, 20), Rgb565(255, 0, 0));
    KRV_glide_board_threads(2);
    Open(GR_RESOLUTION_320x240);
    EXPECT_EQ(KRV_glide_board_thread_count(0), 2);
  }
  KRV_glide_reset();
}

// KROVANE_BOARD_THREADS as the board reads it when a window opens: unset or
// a negative count, the cores the process may run on less one (at most 8);
// a count as given; "0" or text that is no count, inline.
TEST(GlideThreads, ThreadCountFromTheEnvironment) {
  int cores = 0;
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) cores = CPU_COUNT(&set);
  if (cores <= 0) cores = (int)std::thread::hardware_concurrency();
  const int spare = cores - 1 < 0 ? 0 : (cores - 1 > 8 ? 8 : cores - 1);
  const char *had = PLAT_env_get("KROVANE_BOARD_THREADS");
  const std::string kept = had ? had : "";
  const struct {
    const char *value;  // null: unset
    int threads;
  } cases[] = {{nullptr, spare}, {"", spare}, {"-1", spare}, {"-5", spare}, {"0", 0},
               {"1", 1},         {"3", 3},    {"3x", 0},     {"many", 0}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.value ? c.value : "(unset)");
    ASSERT_EQ(PLAT_env_set("KROVANE_BOARD_THREADS", c.value), 0);
    Threads use(-1);
    Open(GR_RESOLUTION_320x240);
    EXPECT_EQ(KRV_glide_board_thread_count(0), c.threads);
    Quad(0, 0, 40, 40, 0, 255, 0);
    EXPECT_EQ(Back(39, 39), Rgb565(0, 255, 0));
  }
  PLAT_env_set("KROVANE_BOARD_THREADS", had ? kept.c_str() : nullptr);
  KRV_glide_reset();
}

namespace {

// An 8x8 texture of one 16-bit texel value at `start` on TMU 0, sourced.
void SolidTexture(FxU32 start, int format, uint16_t texel) {
  std::vector<uint16_t> texels(64, texel);
  std::vector<uint8_t> bytes(64, (uint8_t)texel);
  GrTexInfo info = {GR_LOD_8, GR_LOD_8, GR_ASPECT_1x1, format,
                    format == GR_TEXFMT_P_8 ? (void *)bytes.data() : (void *)texels.data()};
  grTexDownloadMipMap(GR_TMU0, start, GR_MIPMAPLEVELMASK_BOTH, &info);
  grTexSource(GR_TMU0, start, GR_MIPMAPLEVELMASK_BOTH, &info);
}

// Names again a source SolidTexture downloaded.
void Resource(FxU32 start, int format) {
  GrTexInfo info = {GR_LOD_8, GR_LOD_8, GR_ASPECT_1x1, format, nullptr};
  grTexSource(GR_TMU0, start, GR_MIPMAPLEVELMASK_BOTH, &info);
}

void Palette(uint32_t index1) {
  GuTexPalette palette;
  for (uint32_t &c : palette.data) c = 0;
  palette.data[1] = index1;
  grTexDownloadTable(GR_TMU0, GR_TEXTABLE_PALETTE, &palette);
}

// A textured 8x8 square at (x, y), at w = 4; the pixel read at its middle.
uint16_t Square(int x, int y) {
  GrVertex v[4] = {V((float)x, (float)y), V((float)x + 8, (float)y), V((float)x + 8, (float)y + 8),
                   V((float)x, (float)y + 8)};
  for (GrVertex &p : v) {
    p.oow = p.tmuvtx[0].oow = 0.25f;
    p.tmuvtx[0].sow = p.tmuvtx[0].tow = 8.0f;
  }
  grDrawTriangle(&v[0], &v[1], &v[2]);
  grDrawTriangle(&v[0], &v[2], &v[3]);
  return Back(x + 4, y + 4);
}

}  // namespace

// The board keeps the set-ups of the states it drew with lately and takes
// them again when a state comes back: what a set-up taken again draws must
// follow whatever changed meanwhile outside the state (texels downloaded
// over its source, the palette, the fog table's expansion, converted
// texels made for other sources in its place), inline and on threads.
TEST(GlideThreads, SetUpsTakenAgainFollowTexelsTablesAndFog) {
  for (int threads : {0, 3}) {
    SCOPED_TRACE(testing::Message() << threads << " threads");
    Threads use(threads);
    Open(GR_RESOLUTION_640x480);
    grDitherMode(GR_DITHER_DISABLE);
    grBufferClear(0, 0, 0xffff);
    grTexFilterMode(GR_TMU0, GR_TEXTUREFILTER_POINT_SAMPLED, GR_TEXTUREFILTER_POINT_SAMPLED);
    grTexMipMapMode(GR_TMU0, GR_MIPMAP_DISABLE, FXFALSE);
    grTexCombine(GR_TMU0, GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_NONE,
                 GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_NONE, 0, 0);
    // The decal the specialised spans draw from converted texels.
    guColorCombineFunction(GR_COLORCOMBINE_DECAL_TEXTURE);
    guAlphaSource(GR_ALPHASOURCE_ITERATED_ALPHA);
    const uint16_t red = Rgb565(255, 0, 0), green = Rgb565(0, 255, 0), blue = Rgb565(0, 0, 255);

    // New texels over a source between two uses of its set-up.
    SolidTexture(0, GR_TEXFMT_RGB_565, red);
    EXPECT_EQ(Square(0, 0), red);
    SolidTexture(4096, GR_TEXFMT_RGB_565, green);
    EXPECT_EQ(Square(10, 0), green);
    Resource(0, GR_TEXFMT_RGB_565);
    EXPECT_EQ(Square(20, 0), red);
    Resource(4096, GR_TEXFMT_RGB_565);
    EXPECT_EQ(Square(30, 0), green);
    SolidTexture(0, GR_TEXFMT_RGB_565, blue);
    EXPECT_EQ(Square(40, 0), blue);
    Resource(4096, GR_TEXFMT_RGB_565);
    EXPECT_EQ(Square(50, 0), green);

    // A new palette between two uses of a paletted source's set-up.
    Palette(0xff0000);
    SolidTexture(8192, GR_TEXFMT_P_8, 1);
    EXPECT_EQ(Square(0, 10), red);
    Resource(4096, GR_TEXFMT_RGB_565);
    EXPECT_EQ(Square(10, 10), green);
    Palette(0xffffff);
    Resource(8192, GR_TEXFMT_P_8);
    EXPECT_EQ(Square(20, 10), Rgb565(255, 255, 255));

    // Fog tables in turn: the set-up taken again draws with its own table.
    GrFog_t thick[GR_FOG_TABLE_SIZE], none[GR_FOG_TABLE_SIZE];
    for (int i = 0; i < GR_FOG_TABLE_SIZE; i++) {
      thick[i] = 255;
      none[i] = 0;
    }
    grFogColorValue(0x00ffff00u);
    grFogMode(GR_FOG_WITH_TABLE);
    Resource(0, GR_TEXFMT_RGB_565);
    grFogTable(thick);
    const uint16_t fogged = Square(0, 20);
    EXPECT_NE(fogged, blue);
    grFogTable(none);
    EXPECT_EQ(Square(10, 20), blue);
    grFogTable(thick);
    EXPECT_EQ(Square(20, 20), fogged);
    grFogMode(GR_FOG_DISABLE);

    // More sources than the converted texels kept, drawn as points (whose
    // set-ups are not kept): each one's texels are made in some other's
    // place, the kept triangle set-up's among them.
    for (int i = 0; i < 40; i++)
      SolidTexture(16384 + 256 * (FxU32)i, GR_TEXFMT_RGB_565, (uint16_t)(i * 1237 + 77));
    Resource(0, GR_TEXFMT_RGB_565);
    EXPECT_EQ(Square(0, 30), blue);
    for (int i = 0; i < 40; i++) {
      Resource(16384 + 256 * (FxU32)i, GR_TEXFMT_RGB_565);
      GrVertex p = V(12.0f * (float)i + 0.5f, 50.5f);
      p.oow = p.tmuvtx[0].oow = 0.25f;
      grDrawPoint(&p);
      EXPECT_EQ(Back(12 * i, 50), (uint16_t)(i * 1237 + 77)) << "source " << i;
    }
    Resource(0, GR_TEXFMT_RGB_565);
    EXPECT_EQ(Square(10, 30), blue);
  }
  KRV_glide_reset();
}
