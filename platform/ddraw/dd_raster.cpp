// The software rasteriser of the Direct3D device: transformed-and-lit
// triangles, lines and points into the RGB565 render target and its 16-bit
// Z buffer, with Gouraud colour, perspective-correct texturing (point,
// bilinear and the four mip-map filters), Z test, alpha test, alpha
// blending and fog as the render states say. Triangle coverage is the
// Glide board's (glide_edges.h): corners at 1/16 pixel, pixel centres at
// +0.5, shared edges drawn once (top-left rule); so are the attribute
// planes, their values at a span's first pixel, the depth comparison and
// the fraction between mip levels (glide_span_core.h). Colour, depth
// values, fog and blending follow this device's own rules.
//
// Speed: the render states are read once per draw call into a set-up
// record, texture levels are decoded once into ARGB8888 texels (again only
// when the surface's pixels change) and sampled as the Glide board samples
// its own (glide_sample.h), triangles are walked span by span with the
// attributes stepped along the row, and the span loop is specialised for
// the combination of depth test, texture, fog, blending and alpha test.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include <emmintrin.h>

#include "dd_local.h"
#include "glide_edges.h"
#include "glide_sample.h"
#include "glide_span_core.h"
#include "ddraw_testhooks.h"

namespace {

// Test hooks: every triangle through the general spans, and the number of
// triangles the fast spans drew.
bool dd_reference_spans = false;
uint64_t dd_fast_triangles = 0;

// Attributes interpolated across a primitive; u and v are premultiplied by
// rhw so that they interpolate linearly in screen space.
struct DD_Attr {
  float z, rhw, r, g, b, a, fog, uw, vw;
};
constexpr int DD_ATTR_COUNT = 9;

DD_Attr attr_of(const DD_TLVertex *v) {
  constexpr float k = 1.0f / 255.0f;
  DD_Attr o;
  o.z = v->sz;
  o.rhw = v->rhw;
  o.a = float((v->color >> 24) & 255) * k;
  o.r = float((v->color >> 16) & 255) * k;
  o.g = float((v->color >> 8) & 255) * k;
  o.b = float(v->color & 255) * k;
  o.fog = float((v->specular >> 24) & 255) * k;
  o.uw = v->tu * v->rhw;
  o.vw = v->tv * v->rhw;
  return o;
}

inline DD_Attr mix3(const DD_Attr &a, const DD_Attr &b, const DD_Attr &c, float l0, float l1,
                    float l2) {
  DD_Attr o;
  const float *pa = &a.z, *pb = &b.z, *pc = &c.z;
  float *po = &o.z;
  for (int i = 0; i < DD_ATTR_COUNT; i++) po[i] = pa[i] * l0 + pb[i] * l1 + pc[i] * l2;
  return o;
}

struct DD_Rgba {
  float r, g, b, a;
};

// ---------------------------------------------------------------------------
// Textures: each level decoded once into ARGB8888 texels
// ---------------------------------------------------------------------------

constexpr int DD_MAX_LEVELS = 12;

struct DD_Level {
  const uint32_t *texels;
  int w, h;
  float fw, fh;
  int wmask, hmask;  // size - 1 for a power of two (wrapping by a mask), else -1
  GLD_run run;       // bilinear and repeating, for a power-of-two level
};

struct DD_Texture {
  DD_Level level[DD_MAX_LEVELS];
  int levels;
};

int mask_shift(uint32_t m) {
  if (!m) return 0;
  int s = 0;
  while (!(m & 1)) {
    m >>= 1;
    s++;
  }
  return s;
}

// One channel of a texel as 0..255, rounded; a channel without a mask
// reads as 255.
struct DD_Channel {
  uint32_t mask;
  int shift;
  uint32_t max;
};

DD_Channel channel_of(uint32_t mask) {
  DD_Channel c{mask, mask_shift(mask), 1};
  if (mask) c.max = mask >> c.shift;
  return c;
}

inline uint32_t channel(uint32_t texel, const DD_Channel &c) {
  if (!c.mask) return 255;
  return (((texel & c.mask) >> c.shift) * 255 + c.max / 2) / c.max;
}

// The level's texels as ARGB8888, decoded when the surface changed since.
const uint32_t *decoded_level(IDirectDrawSurface3 *s) {
  if (s->decoded && s->decoded_version == s->version) return static_cast<const uint32_t *>(s->decoded);
  int w = int(s->desc.dwWidth), h = int(s->desc.dwHeight);
  if (!s->decoded) {
    s->decoded = malloc(sizeof(uint32_t) * size_t(w) * size_t(h));
    if (!s->decoded) abort();
  }
  const DDPIXELFORMAT &pf = s->desc.ddpfPixelFormat;
  DD_Channel cr = channel_of(pf.dwRBitMask), cg = channel_of(pf.dwGBitMask),
             cb = channel_of(pf.dwBBitMask),
             ca = channel_of((pf.dwFlags & DDPF_ALPHAPIXELS) ? pf.dwRGBAlphaBitMask : 0);
  uint32_t *out = static_cast<uint32_t *>(s->decoded);
  for (int y = 0; y < h; y++) {
    const uint8_t *row = s->pixels + size_t(y) * size_t(s->desc.lPitch);
    for (int x = 0; x < w; x++) {
      uint32_t t;
      if (pf.dwRGBBitCount == 32) {
        memcpy(&t, row + size_t(x) * 4, 4);
      } else if (pf.dwRGBBitCount == 8) {
        t = row[x];
      } else {
        uint16_t hw;
        memcpy(&hw, row + size_t(x) * 2, 2);
        t = hw;
      }
      out[size_t(y) * size_t(w) + size_t(x)] =
          channel(t, ca) << 24 | channel(t, cr) << 16 | channel(t, cg) << 8 | channel(t, cb);
    }
  }
  s->decoded_version = s->version;
  return out;
}

bool texture_setup(IDirect3DTexture2 *tex, DD_Texture *out) {
  out->levels = 0;
  if (!tex || !tex->surface || !tex->surface->pixels) return false;
  for (IDirectDrawSurface3 *s = tex->surface; s && out->levels < DD_MAX_LEVELS; s = s->back) {
    DD_Level &l = out->level[out->levels++];
    l.texels = decoded_level(s);
    l.w = int(s->desc.dwWidth);
    l.h = int(s->desc.dwHeight);
    l.fw = float(l.w);
    l.fh = float(l.h);
    l.wmask = (l.w & (l.w - 1)) == 0 ? l.w - 1 : -1;
    l.hmask = (l.h & (l.h - 1)) == 0 ? l.h - 1 : -1;
    l.run = GLD_run{l.texels, l.w, l.wmask, l.hmask, l.wmask >= 0 ? __builtin_ctz(unsigned(l.w)) : 0,
                    1, 0, 0, _mm_setr_ps(l.fw, l.fh, 0.0f, 0.0f)};
  }
  return out->levels > 0;
}

// A texel index inside the level: clamped, or wrapped (by the mask when
// the size is a power of two).
inline int address(int i, int n, int mask, bool clamp) {
  if (clamp) return i < 0 ? 0 : i >= n ? n - 1 : i;
  if (mask >= 0) return i & mask;
  int m = i % n;
  return m < 0 ? m + n : m;
}

// ---------------------------------------------------------------------------
// The set-up of one draw call
// ---------------------------------------------------------------------------

enum : int {
  DD_F_Z = 1,       // depth test (and write when enabled)
  DD_F_TEX = 2,     // textured
  DD_F_FOG = 4,     // fog
  DD_F_BLEND = 8,   // alpha blending
  DD_F_ATEST = 16,  // alpha test
  DD_F_ALL = 31
};

struct DD_Setup;
struct DD_Tri;
typedef void (*DD_SpanFn)(const DD_Setup &, DD_Tri &);

struct DD_Setup {
  DD_SpanFn span;  // the fast span for these modes, or null
  IDirect3DDevice2 *d;
  uint8_t *cbuf;
  size_t cpitch;
  uint8_t *zbuf;
  size_t zpitch;
  int zw, zh;
  int w, h;
  int flags;
  uint32_t zfunc;
  int zcmp;  // zfunc as the outcomes it passes (GLD_cmp_bits)
  bool zwrite;
  DD_Texture tex;
  bool tex_alpha;
  uint32_t map_blend;
  uint32_t mag, min;
  bool clamp_u, clamp_v;
  bool need_lod;  // the level of detail decides the filter or the level
  uint32_t alpha_func;
  float alpha_ref;
  bool fog_table;
  float fog_start, fog_end;
  float fog_r, fog_g, fog_b;
  uint32_t sf, df;
};

// A comparison code (never 1 .. always 8) as the set of outcomes it
// passes; any other code passes everything.
int cmp_set(uint32_t func) { return func >= 1 && func <= 8 ? int(func) - 1 : 7; }

float as_float(uint32_t bits) {
  float f;
  memcpy(&f, &bits, 4);
  return f;
}

DD_SpanFn fast_span(const DD_Setup &s);

bool setup_draw(IDirect3DDevice2 *d, DD_Setup *s) {
  IDirectDrawSurface3 *t = d->target;
  if (!t || !t->pixels || t->desc.ddpfPixelFormat.dwRGBBitCount != 16) return false;
  const uint32_t *rs = d->rs;
  s->d = d;
  s->cbuf = t->pixels;
  s->cpitch = size_t(t->desc.lPitch);
  s->w = int(t->desc.dwWidth);
  s->h = int(t->desc.dwHeight);
  s->flags = 0;
  IDirectDrawSurface3 *zs = t->attached;
  if (rs[D3DRS_ZENABLE] && zs && zs->pixels) {
    s->flags |= DD_F_Z;
    s->zbuf = zs->pixels;
    s->zpitch = size_t(zs->desc.lPitch);
    s->zw = int(zs->desc.dwWidth);
    s->zh = int(zs->desc.dwHeight);
    s->zfunc = rs[D3DRS_ZFUNC];
    s->zcmp = cmp_set(s->zfunc);
    s->zwrite = rs[D3DRS_ZWRITEENABLE] != 0;
  }
  IDirect3DTexture2 *tex = DD_texture_of(rs[D3DRS_TEXTUREHANDLE]);
  if (texture_setup(tex, &s->tex)) {
    s->flags |= DD_F_TEX;
    s->tex_alpha = (tex->surface->desc.ddpfPixelFormat.dwFlags & DDPF_ALPHAPIXELS) != 0;
    s->map_blend = rs[D3DRS_TEXTUREMAPBLEND];
    s->mag = rs[D3DRS_TEXTUREMAG] == D3DFILTER_LINEAR ? D3DFILTER_LINEAR : D3DFILTER_NEAREST;
    s->min = rs[D3DRS_TEXTUREMIN] >= 1 && rs[D3DRS_TEXTUREMIN] <= 6 ? rs[D3DRS_TEXTUREMIN] : s->mag;
    s->clamp_u = rs[D3DRS_TEXTUREADDRESSU] == D3DTADDRESS_CLAMP;
    s->clamp_v = rs[D3DRS_TEXTUREADDRESSV] == D3DTADDRESS_CLAMP;
    // The level of detail matters when minifying picks another filter than
    // magnifying, or when there are levels to choose from.
    bool mip = s->min >= 3 && s->tex.levels > 1;
    s->need_lod =
        mip || (s->min != s->mag && s->min <= 2) ||
        (s->min >= 3 && s->tex.levels == 1 &&
         ((s->min == 3 || s->min == 5) ? s->mag != D3DFILTER_NEAREST : s->mag != D3DFILTER_LINEAR));
  }
  if (rs[D3DRS_ALPHATESTENABLE]) {
    s->flags |= DD_F_ATEST;
    s->alpha_func = rs[D3DRS_ALPHAFUNC];
    s->alpha_ref = float(rs[D3DRS_ALPHAREF]);
  }
  if (rs[D3DRS_FOGENABLE]) {
    s->flags |= DD_F_FOG;
    s->fog_table = rs[D3DRS_FOGTABLEMODE] != D3DFOG_NONE;
    s->fog_start = as_float(rs[D3DRS_FOGTABLESTART]);
    s->fog_end = as_float(rs[D3DRS_FOGTABLEEND]);
    uint32_t fc = rs[D3DRS_FOGCOLOR];
    s->fog_r = float((fc >> 16) & 255) / 255.0f;
    s->fog_g = float((fc >> 8) & 255) / 255.0f;
    s->fog_b = float(fc & 255) / 255.0f;
  }
  if (rs[D3DRS_ALPHABLENDENABLE]) {
    s->flags |= DD_F_BLEND;
    s->sf = rs[D3DRS_SRCBLEND];
    s->df = rs[D3DRS_DESTBLEND];
  }
  s->span = dd_reference_spans ? nullptr : fast_span(*s);
  return true;
}

// ---------------------------------------------------------------------------
// Per-pixel stages
// ---------------------------------------------------------------------------

inline bool compare(uint32_t func, float value, float ref) {
  switch (func) {
    case 1: return false;
    case 2: return value < ref;
    case 3: return value == ref;
    case 4: return value <= ref;
    case 5: return value > ref;
    case 6: return value != ref;
    case 7: return value >= ref;
    default: return true;
  }
}

inline uint32_t texel(const DD_Level &l, int x, int y, const DD_Setup &s) {
  return l.texels[size_t(address(y, l.h, l.hmask, s.clamp_v)) * size_t(l.w) +
                  size_t(address(x, l.w, l.wmask, s.clamp_u))];
}

// Four floats in one register, for the colour arithmetic.
typedef float DD_V4 __attribute__((vector_size(16)));

// A sample's 16-bit lanes b, g, r, a (0..255) as r, g, b, a in 0..1: the
// one conversion every span uses.
inline DD_V4 texel_floats(__m128i c) {
  __m128 f = _mm_cvtepi32_ps(_mm_unpacklo_epi16(c, _mm_setzero_si128()));
  f = _mm_mul_ps(_mm_shuffle_ps(f, f, _MM_SHUFFLE(3, 0, 1, 2)), _mm_set1_ps(1.0f / 255.0f));
  DD_V4 v;
  memcpy(&v, &f, sizeof v);
  return v;
}

// floor for the clamped coordinate range (|v| well inside int).
inline int floor_int(float v) {
  int i = int(v);
  return v < float(i) ? i - 1 : i;
}

// Point or bilinear sample of a level at (u, v), as 16-bit lanes b, g, r,
// a: the texels and weights of the Glide board's sampler, with this
// device's addressing (clamped or wrapped, any size).
__attribute__((always_inline)) inline __m128i sample_level(const DD_Setup &s, const DD_Level &l,
                                                           float u, float v, bool linear) {
  float x = u * l.fw, y = v * l.fh;
  if (!linear) return gld_texel16(texel(l, floor_int(x), floor_int(y), s));
  x -= 0.5f;
  y -= 0.5f;
  __m128i f = gld_floor_fixed(_mm_setr_ps(x, y, 0.0f, 0.0f));
  int x0 = _mm_cvtsi128_si32(f) >> 8, y0 = _mm_cvtsi128_si32(_mm_shuffle_epi32(f, 1)) >> 8;
  size_t xa = size_t(address(x0, l.w, l.wmask, s.clamp_u));
  size_t xb = size_t(address(x0 + 1, l.w, l.wmask, s.clamp_u));
  size_t ya = size_t(address(y0, l.h, l.hmask, s.clamp_v)) * size_t(l.w);
  size_t yb = size_t(address(y0 + 1, l.h, l.hmask, s.clamp_v)) * size_t(l.w);
  __m128i w = gld_bilinear_weights(_mm_and_si128(f, _mm_set1_epi32(255)));
  return gld_bilerp(l.texels[ya + xa], l.texels[ya + xb], l.texels[yb + xa], l.texels[yb + xb],
                    _mm_shuffle_epi32(w, 0x00), _mm_shuffle_epi32(w, 0x55));
}

// The blend weights of the finer of two levels toward the coarser by the
// fraction f (0..1) of the level of detail.
inline __m128i mip_weight(float f) { return gld_blend_weight(GLD_lod_fraction255(f)); }

// Brings far-out and undefined texture coordinates into range (the same
// test turns NaN into 0).
inline void coords_in_range(float *u, float *v) {
  if (!(*u >= -65536.0f && *u <= 65536.0f) || !(*v >= -65536.0f && *v <= 65536.0f)) {
    if (!std::isfinite(*u) || !std::isfinite(*v)) *u = *v = 0.0f;
    *u = std::clamp(*u, -65536.0f, 65536.0f);
    *v = std::clamp(*v, -65536.0f, 65536.0f);
  }
}

// Samples at (u, v) with the level of detail lod (log2 of texels per pixel
// on level 0): magnification below or at 0, else the minification filter.
__attribute__((always_inline)) inline DD_V4 sample(const DD_Setup &s, float u, float v, float lod) {
  coords_in_range(&u, &v);
  const DD_Texture &t = s.tex;
  __m128i c;
  if (!(lod > 0.0f)) {
    c = sample_level(s, t.level[0], u, v, s.mag == D3DFILTER_LINEAR);
  } else if (s.min <= 2) {
    c = sample_level(s, t.level[0], u, v, s.min == 2);
  } else if (s.min <= 4) {  // the nearest level
    int n = std::min(int(lod + 0.5f), t.levels - 1);
    c = sample_level(s, t.level[n], u, v, s.min == 4);
  } else {  // between the two nearest levels
    bool linear = s.min == 6;
    int n = int(lod);
    float f = lod - float(n);
    if (n >= t.levels - 1) {
      c = sample_level(s, t.level[t.levels - 1], u, v, linear);
    } else {
      c = sample_level(s, t.level[n], u, v, linear);
      if (f != 0.0f) c = gld_blend8(c, sample_level(s, t.level[n + 1], u, v, linear), mip_weight(f));
    }
  }
  return texel_floats(c);
}

inline float blend_factor(uint32_t f, const DD_Rgba &src, const DD_Rgba &dst, int ch) {
  const float s[4] = {src.r, src.g, src.b, src.a}, d[4] = {dst.r, dst.g, dst.b, dst.a};
  switch (f) {
    case 1: return 0.0f;
    case 2: return 1.0f;
    case 3: return s[ch];
    case 4: return 1.0f - s[ch];
    case 5: return src.a;
    case 6: return 1.0f - src.a;
    case 7: return 1.0f;  // the target has no alpha: it reads as one
    case 8: return 0.0f;
    case 9: return d[ch];
    case 10: return 1.0f - d[ch];
    case 11: return ch == 3 ? 1.0f : std::min(src.a, 1.0f - dst.a);
    default: return 1.0f;
  }
}

inline int quantise(float v, int max) { return int(std::clamp(v, 0.0f, 1.0f) * float(max) + 0.5f); }

// Screen gradients of the attributes, for the level of detail.
struct DD_Grad {
  float drhw_dx, drhw_dy, duw_dx, duw_dy, dvw_dx, dvw_dy;
};

// log2 of a positive finite float, to within a few thousandths: the
// exponent, and a cubic through the mantissa.
inline float fast_log2(float v) {
  uint32_t bits;
  memcpy(&bits, &v, 4);
  float e = float(int((bits >> 23) & 255) - 127);
  uint32_t mbits = (bits & 0x007FFFFFu) | 0x3F800000u;
  float m;
  memcpy(&m, &mbits, 4);  // 1 <= m < 2
  return e + ((0.15392465f * m - 1.02955839f) * m + 3.01085099f) * m - 2.13388663f;
}

// log2 of the larger texel footprint of a pixel on level 0, at texture
// coordinates (u, v) with 1/rhw inv.
inline float level_of_detail(const DD_Setup &s, const DD_Grad &g, float u, float v, float inv) {
  const DD_Level &l0 = s.tex.level[0];
  float dudx = (g.duw_dx - u * g.drhw_dx) * inv * l0.fw,
        dvdx = (g.dvw_dx - v * g.drhw_dx) * inv * l0.fh;
  float dudy = (g.duw_dy - u * g.drhw_dy) * inv * l0.fw,
        dvdy = (g.dvw_dy - v * g.drhw_dy) * inv * l0.fh;
  float rx = dudx * dudx + dvdx * dvdx, ry = dudy * dudy + dvdy * dvdy;
  float rho2 = std::max(rx, ry);
  return rho2 > 0.0f && rho2 < 1e30f ? 0.5f * fast_log2(rho2) : rho2 > 0.0f ? 64.0f : -1.0f;
}

// One fragment through every stage the flags name, at the level of detail
// lod (0 where there is none to work out: lines and points).
template <int F>
__attribute__((always_inline)) inline void shade(const DD_Setup &s, int x, int y, const DD_Attr &at,
                                                 float lod) {
  uint16_t *zp = nullptr;
  uint16_t zval = 0;
  if (F & DD_F_Z) {
    if (x < s.zw && y < s.zh) {
      zval = uint16_t(std::clamp(at.z, 0.0f, 1.0f) * 65535.0f + 0.5f);
      zp = reinterpret_cast<uint16_t *>(s.zbuf + size_t(y) * s.zpitch) + x;
      if (!GLD_cmp_bits(s.zcmp, zval, *zp)) return;
    }
  }
  DD_Rgba c{at.r, at.g, at.b, at.a};
  // 1/rhw: the texture coordinates' divisor and the fog table's depth.
  float inv = ((F & DD_F_TEX) || (F & DD_F_FOG)) && at.rhw != 0.0f ? 1.0f / at.rhw : 0.0f;
  if ((F & DD_F_TEX) && at.rhw != 0.0f) {
    DD_V4 tx = sample(s, at.uw * inv, at.vw * inv, lod);
    switch (s.map_blend) {
      case 1:  // decal
        c = DD_Rgba{tx[0], tx[1], tx[2], c.a};
        break;
      case 2:  // modulate: the texture's alpha only when it has one
        c = DD_Rgba{tx[0] * c.r, tx[1] * c.g, tx[2] * c.b, s.tex_alpha ? tx[3] : c.a};
        break;
      default:  // modulate alpha
        c = DD_Rgba{tx[0] * c.r, tx[1] * c.g, tx[2] * c.b, tx[3] * c.a};
        break;
    }
  }
  if ((F & DD_F_ATEST) && !compare(s.alpha_func, c.a * 256.0f, s.alpha_ref)) return;
  if (F & DD_F_FOG) {
    float f = at.fog;
    if (s.fog_table) {
      float depth = inv;
      f = s.fog_end != s.fog_start ? (s.fog_end - depth) / (s.fog_end - s.fog_start) : 1.0f;
    }
    f = std::clamp(f, 0.0f, 1.0f);
    c.r = c.r * f + s.fog_r * (1.0f - f);
    c.g = c.g * f + s.fog_g * (1.0f - f);
    c.b = c.b * f + s.fog_b * (1.0f - f);
  }
  uint16_t *cp = reinterpret_cast<uint16_t *>(s.cbuf + size_t(y) * s.cpitch) + x;
  if (F & DD_F_BLEND) {
    uint16_t p = *cp;
    DD_Rgba dst{float((p >> 11) & 31) / 31.0f, float((p >> 5) & 63) / 63.0f, float(p & 31) / 31.0f,
                1.0f};
    DD_Rgba o;
    o.r = c.r * blend_factor(s.sf, c, dst, 0) + dst.r * blend_factor(s.df, c, dst, 0);
    o.g = c.g * blend_factor(s.sf, c, dst, 1) + dst.g * blend_factor(s.df, c, dst, 1);
    o.b = c.b * blend_factor(s.sf, c, dst, 2) + dst.b * blend_factor(s.df, c, dst, 2);
    o.a = c.a;
    c = o;
  }
  *cp = uint16_t(quantise(c.r, 31) << 11 | quantise(c.g, 63) << 5 | quantise(c.b, 31));
  if ((F & DD_F_Z) && zp && s.zwrite) *zp = zval;
}

// Any combination of stages, decided at run time (lines and points).
void shade_any(const DD_Setup &s, int x, int y, const DD_Attr &at) {
  typedef void (*Fn)(const DD_Setup &, int, int, const DD_Attr &, float);
  static const Fn table[DD_F_ALL + 1] = {
#define DD_SHADE(n) \
  [](const DD_Setup &a, int b, int c, const DD_Attr &d, float e) { shade<n>(a, b, c, d, e); }
      DD_SHADE(0),  DD_SHADE(1),  DD_SHADE(2),  DD_SHADE(3),  DD_SHADE(4),  DD_SHADE(5),
      DD_SHADE(6),  DD_SHADE(7),  DD_SHADE(8),  DD_SHADE(9),  DD_SHADE(10), DD_SHADE(11),
      DD_SHADE(12), DD_SHADE(13), DD_SHADE(14), DD_SHADE(15), DD_SHADE(16), DD_SHADE(17),
      DD_SHADE(18), DD_SHADE(19), DD_SHADE(20), DD_SHADE(21), DD_SHADE(22), DD_SHADE(23),
      DD_SHADE(24), DD_SHADE(25), DD_SHADE(26), DD_SHADE(27), DD_SHADE(28), DD_SHADE(29),
      DD_SHADE(30), DD_SHADE(31),
#undef DD_SHADE
  };
  table[s.flags](s, x, y, at, 0.0f);
}

// ---------------------------------------------------------------------------
// Triangles
// ---------------------------------------------------------------------------

// A triangle ready for shading: its coverage (shared with the Glide
// board's rasteriser) and its attribute planes, value a0 at the pixel point
// (x0, y0), changing by dx per pixel along a row and dy down a column.
struct DD_Tri {
  GLD_edges edges;
  float x0, y0;
  DD_Attr a0, dx, dy;
  DD_Grad grad;
};

// The attributes at the centre of pixel (x, y).
inline DD_Attr attr_at(const DD_Tri &t, int x, int y) {
  const float cx = GLD_pixel_offset(x, t.x0), cy = GLD_pixel_offset(y, t.y0);
  DD_Attr o;
  const float *pa = &t.a0.z, *px = &t.dx.z, *py = &t.dy.z;
  float *po = &o.z;
  for (int i = 0; i < DD_ATTR_COUNT; i++) po[i] = GLD_plane_at(pa[i], px[i], py[i], cx, cy);
  return o;
}

// Calls span(y, first x, last x) for every row of the triangle inside the
// target.
template <class F>
inline void walk_spans(const DD_Setup &s, DD_Tri &t, F &&span) {
  GLD_walk_edges(t.edges, 0, s.w, [&](int64_t row, int64_t xl, int count) {
    span(int(row), int(xl), int(xl) + count - 1);
  });
}

template <int F>
void draw_spans(const DD_Setup &s, DD_Tri &t) {
  walk_spans(s, t, [&](int y, int xl, int xr) {
    // The attributes at the span's first pixel, then stepped along it.
    DD_Attr at = attr_at(t, xl, y);
    float *pa = &at.z;
    const float *pd = &t.dx.z;
    // The level of detail changes slowly along a span: it is worked out
    // for the first pixel of each run of GLD_LOD_RUN pixels.
    float lod = 0.0f;
    int run = 0;
    for (int x = xl; x <= xr; x++) {
      if ((F & DD_F_TEX) && s.need_lod && run-- == 0) {
        run = GLD_LOD_RUN - 1;
        if (at.rhw != 0.0f) {
          float inv = 1.0f / at.rhw;
          lod = level_of_detail(s, t.grad, at.uw * inv, at.vw * inv, inv);
        }
      }
      shade<F>(s, x, y, at, lod);
      for (int k = 0; k < DD_ATTR_COUNT; k++) pa[k] += pd[k];
    }
  });
}

const DD_SpanFn dd_span_table[DD_F_ALL + 1] = {
    draw_spans<0>,  draw_spans<1>,  draw_spans<2>,  draw_spans<3>,  draw_spans<4>,  draw_spans<5>,
    draw_spans<6>,  draw_spans<7>,  draw_spans<8>,  draw_spans<9>,  draw_spans<10>, draw_spans<11>,
    draw_spans<12>, draw_spans<13>, draw_spans<14>, draw_spans<15>, draw_spans<16>, draw_spans<17>,
    draw_spans<18>, draw_spans<19>, draw_spans<20>, draw_spans<21>, draw_spans<22>, draw_spans<23>,
    draw_spans<24>, draw_spans<25>, draw_spans<26>, draw_spans<27>, draw_spans<28>, draw_spans<29>,
    draw_spans<30>, draw_spans<31>,
};

// ---------------------------------------------------------------------------
// Fast spans for the scenes drawn most: depth-tested (by any function),
// fogged, Gouraud or textured with trilinear (or plain bilinear) filtering
// from repeating power-of-two levels, no blending nor alpha test. Every
// mode decision but the depth function (one shift, see GLD_cmp_bits) is
// made at compile time, the attributes stay in registers
// and both levels are sampled at once; the operations on each value are
// those of shade<F> and sample() in the same order, so the pixels are the
// ones the general spans give.
// ---------------------------------------------------------------------------

inline DD_V4 as_v4(__m128 v) {
  DD_V4 o;
  memcpy(&o, &v, sizeof o);
  return o;
}

// The levels a run of pixels sharing one level of detail samples with
// min 6 (linear between linear levels) and mag linear: level n alone, or
// blended toward level n + 1 by the weights w.
struct DD_TriRun {
  const GLD_run *a;
  GLD_pair_run pair;
  bool two;
  __m128i w;
};

inline void trilinear_run(const DD_Texture &t, float lod, DD_TriRun *r) {
  int n = 0;
  float f = 0.0f;
  r->two = false;
  if (lod > 0.0f) {
    n = int(lod);
    f = lod - float(n);
    if (n >= t.levels - 1)
      n = t.levels - 1;
    else
      r->two = f != 0.0f;
  }
  r->a = &t.level[n].run;
  if (r->two) {
    r->pair = gld_pair_run(t.level[n].run, t.level[n + 1].run);
    r->w = mip_weight(f);
  }
}

// sample() for min 6 and mag linear at the run's level of detail, from
// repeating power-of-two levels: both levels at once through the Glide
// board's pair sampler.
__attribute__((always_inline)) inline DD_V4 sample_trilinear(const DD_TriRun &r, float u, float v) {
  coords_in_range(&u, &v);
  __m128 uv = _mm_setr_ps(u, v, 0.0f, 0.0f);
  if (!r.two) return texel_floats(gld_sample(*r.a, _mm_mul_ps(uv, r.a->scale)));
  return texel_floats(gld_sample_pair(r.pair, uv, uv, r.w));
}

// TEX: textured (trilinear, map blend MB); FOGT: fog by the table on
// 1/rhw, else by the vertices' fog.
template <bool TEX, int MB, bool FOGT>
void draw_spans_fast(const DD_Setup &s, DD_Tri &t) {
  const int zcmp = s.zcmp;
  const __m128 fogc = _mm_setr_ps(s.fog_r, s.fog_g, s.fog_b, 0.0f);
  const __m128 qmax = _mm_setr_ps(31.0f, 63.0f, 31.0f, 0.0f);
  const float fog_span = s.fog_end - s.fog_start;
  const __m128 dcol = _mm_setr_ps(t.dx.r, t.dx.g, t.dx.b, t.dx.a);
  DD_TriRun tr{};
  walk_spans(s, t, [&](int y, int xl, int xr) {
    DD_Attr at = attr_at(t, xl, y);
    // The attributes in registers, each stepped by its own delta as the
    // general spans step them.
    float z = at.z, rhw = at.rhw, fog = at.fog, uw = at.uw, vw = at.vw;
    __m128 col = _mm_setr_ps(at.r, at.g, at.b, at.a);
    uint16_t *zp = reinterpret_cast<uint16_t *>(s.zbuf + size_t(y) * s.zpitch) + xl;
    uint16_t *cp = reinterpret_cast<uint16_t *>(s.cbuf + size_t(y) * s.cpitch) + xl;
    float lod = 0.0f;
    int run = 0;
    for (int x = xl; x <= xr; x++, zp++, cp++) {
      if (TEX && run-- == 0) {
        run = GLD_LOD_RUN - 1;
        if (s.need_lod && rhw != 0.0f) {
          float inv = 1.0f / rhw;
          lod = level_of_detail(s, t.grad, uw * inv, vw * inv, inv);
        }
        trilinear_run(s.tex, lod, &tr);
      }
      uint16_t zval = uint16_t(std::clamp(z, 0.0f, 1.0f) * 65535.0f + 0.5f);
      if (GLD_cmp_bits(zcmp, zval, *zp)) {
        float inv = rhw != 0.0f ? 1.0f / rhw : 0.0f;
        __m128 vc = col;
        if (TEX && rhw != 0.0f) {
          DD_V4 tx = sample_trilinear(tr, uw * inv, vw * inv);
          DD_V4 c = as_v4(col);
          if (MB == 1) {
            c = DD_V4{tx[0], tx[1], tx[2], c[3]};
          } else {
            DD_V4 m = tx * c;
            c = DD_V4{m[0], m[1], m[2], MB == 2 ? (s.tex_alpha ? tx[3] : c[3]) : m[3]};
          }
          memcpy(&vc, &c, sizeof vc);
        }
        float f = fog;
        if (FOGT) f = s.fog_end != s.fog_start ? (s.fog_end - inv) / fog_span : 1.0f;
        f = std::clamp(f, 0.0f, 1.0f);
        __m128 vf = _mm_set1_ps(f), vg = _mm_set1_ps(1.0f - f);
        vc = _mm_add_ps(_mm_mul_ps(vc, vf), _mm_mul_ps(fogc, vg));
        vc = _mm_min_ps(_mm_max_ps(vc, _mm_setzero_ps()), _mm_set1_ps(1.0f));
        __m128i q = _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(vc, qmax), _mm_set1_ps(0.5f)));
        int qr = _mm_cvtsi128_si32(q), qg = _mm_cvtsi128_si32(_mm_shuffle_epi32(q, 0x55)),
            qb = _mm_cvtsi128_si32(_mm_shuffle_epi32(q, 0xaa));
        *cp = uint16_t(qr << 11 | qg << 5 | qb);
        if (s.zwrite) *zp = zval;
      }
      z += t.dx.z;
      rhw += t.dx.rhw;
      col = _mm_add_ps(col, dcol);
      fog += t.dx.fog;
      uw += t.dx.uw;
      vw += t.dx.vw;
    }
  });
}

// The fast span for the set-up, or null when its modes have none.
DD_SpanFn fast_span(const DD_Setup &s) {
  if ((s.flags & ~DD_F_TEX) != (DD_F_Z | DD_F_FOG)) return nullptr;
  if (s.zw < s.w || s.zh < s.h) return nullptr;
  if (!(s.flags & DD_F_TEX)) {
    static const DD_SpanFn plain[2] = {draw_spans_fast<false, 0, false>,
                                       draw_spans_fast<false, 0, true>};
    return plain[s.fog_table];
  }
  // Linear between linear levels, or bilinear from level 0 alone (minifying
  // as magnifying: the level of detail stays 0).
  if ((s.min != 6 && s.min != 2) || s.mag != D3DFILTER_LINEAR || s.clamp_u || s.clamp_v)
    return nullptr;
  for (int i = 0; i < s.tex.levels; i++)
    if (s.tex.level[i].wmask < 0 || s.tex.level[i].hmask < 0) return nullptr;
  int mb = s.map_blend == 1 ? 0 : s.map_blend == 2 ? 1 : 2;
  static const DD_SpanFn textured[3][2] = {
      {draw_spans_fast<true, 1, false>, draw_spans_fast<true, 1, true>},
      {draw_spans_fast<true, 2, false>, draw_spans_fast<true, 2, true>},
      {draw_spans_fast<true, 4, false>, draw_spans_fast<true, 4, true>}};
  return textured[mb][s.fog_table];
}

bool finite_xy(const DD_TLVertex *v) { return std::isfinite(v->sx) && std::isfinite(v->sy); }

// Window coordinate to 1/16 pixel, rounded to nearest; false for a value
// that is not finite or lies too far out for the coverage arithmetic (a
// million pixels: far beyond any guard band).
bool snap16(float v, int32_t *out) {
  if (!(std::fabs(v) < 1.0e6f)) return false;
  *out = int32_t(std::lrint(v * 16.0f));
  return true;
}

void raster_triangle(const DD_Setup &s, const DD_TLVertex *a, const DD_TLVertex *b,
                     const DD_TLVertex *c) {
  const DD_TLVertex *v[3] = {a, b, c};
  int32_t x[3], y[3];
  for (int i = 0; i < 3; i++)
    if (!snap16(v[i]->sx, &x[i]) || !snap16(v[i]->sy, &y[i])) return;
  int64_t area = int64_t(x[1] - x[0]) * (y[2] - y[0]) - int64_t(x[2] - x[0]) * (y[1] - y[0]);
  if (area == 0) return;
  uint32_t cull = s.d->rs[D3DRS_CULLMODE];
  // Screen y runs down, so a positive area is a clockwise triangle.
  if ((cull == 2 && area > 0) || (cull == 3 && area < 0)) return;
  if (area < 0) {
    std::swap(v[1], v[2]);
    std::swap(x[1], x[2]);
    std::swap(y[1], y[2]);
  }
  DD_Tri t;
  if (!GLD_edges_setup(x, y, 0, s.h, &t.edges)) return;
  // Attribute planes in pixels, from the first corner.
  const GLD_plane_frame f = GLD_plane_frame_of(x, y);
  t.x0 = f.x0;
  t.y0 = f.y0;
  DD_Attr a1 = attr_of(v[1]), a2 = attr_of(v[2]);
  t.a0 = attr_of(v[0]);
  const float *p0 = &t.a0.z, *p1 = &a1.z, *p2 = &a2.z;
  float *pdx = &t.dx.z, *pdy = &t.dy.z;
  for (int k = 0; k < DD_ATTR_COUNT; k++)
    GLD_plane_gradients(f, p0[k], p1[k], p2[k], &pdx[k], &pdy[k]);
  t.grad = DD_Grad{t.dx.rhw, t.dy.rhw, t.dx.uw, t.dy.uw, t.dx.vw, t.dy.vw};
  if (s.span) {
    dd_fast_triangles++;
    s.span(s, t);
  } else {
    dd_span_table[s.flags](s, t);
  }
}

void raster_line(const DD_Setup &s, const DD_TLVertex *a, const DD_TLVertex *b) {
  if (!finite_xy(a) || !finite_xy(b)) return;
  float dx = b->sx - a->sx, dy = b->sy - a->sy;
  int steps = int(std::ceil(std::min(std::max(std::fabs(dx), std::fabs(dy)), 8192.0f)));
  if (steps < 1) steps = 1;
  DD_Attr aa = attr_of(a), ab = attr_of(b);
  for (int i = 0; i < steps; i++) {  // the last pixel is left out
    float t = (float(i) + 0.5f) / float(steps);
    int x = int(std::floor(a->sx + dx * t)), y = int(std::floor(a->sy + dy * t));
    if (x < 0 || y < 0 || x >= s.w || y >= s.h) continue;
    shade_any(s, x, y, mix3(aa, ab, ab, 1.0f - t, t, 0.0f));
  }
}

void raster_point(const DD_Setup &s, const DD_TLVertex *a) {
  if (!finite_xy(a)) return;
  int x = int(std::floor(a->sx)), y = int(std::floor(a->sy));
  if (x < 0 || y < 0 || x >= s.w || y >= s.h) return;
  shade_any(s, x, y, attr_of(a));
}

}  // namespace

void DD_test_set_reference_spans(bool on) { dd_reference_spans = on; }
uint64_t DD_test_fast_triangles() { return dd_fast_triangles; }

void DD_raster_primitives(IDirect3DDevice2 *d, uint32_t prim, const DD_TLVertex *v,
                          const uint16_t *idx, DWORD n) {
  DD_Setup s;
  if (!setup_draw(d, &s)) return;
  auto at = [&](DWORD i) { return &v[idx ? idx[i] : i]; };
  if (prim == 4) {  // triangle list
    for (DWORD i = 0; i + 2 < n; i += 3) raster_triangle(s, at(i), at(i + 1), at(i + 2));
  } else if (prim == 2) {  // line list
    for (DWORD i = 0; i + 1 < n; i += 2) raster_line(s, at(i), at(i + 1));
  } else if (prim == 1) {  // point list
    for (DWORD i = 0; i < n; i++) raster_point(s, at(i));
  }
}

void DD_raster_triangle(IDirect3DDevice2 *d, const DD_TLVertex *a, const DD_TLVertex *b,
                        const DD_TLVertex *c) {
  DD_Setup s;
  if (setup_draw(d, &s)) raster_triangle(s, a, b, c);
}

void DD_raster_line(IDirect3DDevice2 *d, const DD_TLVertex *a, const DD_TLVertex *b) {
  DD_Setup s;
  if (setup_draw(d, &s)) raster_line(s, a, b);
}

void DD_raster_point(IDirect3DDevice2 *d, const DD_TLVertex *a) {
  DD_Setup s;
  if (setup_draw(d, &s)) raster_point(s, a);
}
