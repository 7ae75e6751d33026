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
// With drawing threads (dd_queue.h) a draw call is set up here, on the
// caller's thread, and each thread shades only its bands of rows.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "dd_raster_local.h"
#include "dd_queue.h"
#include "ddraw_testhooks.h"
#include "glide_queue.h"

using namespace dd_raster;

namespace {

// Test hooks: every triangle through the general spans, and the number of
// triangles the fast spans drew.
bool dd_reference_spans = false;
uint64_t dd_fast_triangles = 0;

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
  // The texels are rewritten in place: no queued triangle may still read
  // them.
  if (s->decoded) DD_sync_all();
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

// passes; any other code passes everything.
int cmp_set(uint32_t func) { return func >= 1 && func <= 8 ? int(func) - 1 : 7; }

float as_float(uint32_t bits) {
  float f;
  memcpy(&f, &bits, 4);
  return f;
}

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
// Any combination of stages, decided at run time (lines and points).
void shade_any(const DD_Setup &s, int x, int y, const DD_Attr &at) {
  typedef void (*Fn)(const DD_Setup &, int, int, const DD_Attr &);
  static const Fn table[DD_F_ALL + 1] = {
      shade_fragment<0>,  shade_fragment<1>,  shade_fragment<2>,  shade_fragment<3>,
      shade_fragment<4>,  shade_fragment<5>,  shade_fragment<6>,  shade_fragment<7>,
      shade_fragment<8>,  shade_fragment<9>,  shade_fragment<10>, shade_fragment<11>,
      shade_fragment<12>, shade_fragment<13>, shade_fragment<14>, shade_fragment<15>,
      shade_fragment<16>, shade_fragment<17>, shade_fragment<18>, shade_fragment<19>,
      shade_fragment<20>, shade_fragment<21>, shade_fragment<22>, shade_fragment<23>,
      shade_fragment<24>, shade_fragment<25>, shade_fragment<26>, shade_fragment<27>,
      shade_fragment<28>, shade_fragment<29>, shade_fragment<30>, shade_fragment<31>,
  };
  table[s.flags](s, x, y, at);
}

const DD_SpanFn dd_span_table[DD_F_ALL + 1] = {
    draw_spans<0>,  draw_spans<1>,  draw_spans<2>,  draw_spans<3>,  draw_spans<4>,  draw_spans<5>,
    draw_spans<6>,  draw_spans<7>,  draw_spans<8>,  draw_spans<9>,  draw_spans<10>, draw_spans<11>,
    draw_spans<12>, draw_spans<13>, draw_spans<14>, draw_spans<15>, draw_spans<16>, draw_spans<17>,
    draw_spans<18>, draw_spans<19>, draw_spans<20>, draw_spans<21>, draw_spans<22>, draw_spans<23>,
    draw_spans<24>, draw_spans<25>, draw_spans<26>, draw_spans<27>, draw_spans<28>, draw_spans<29>,
    draw_spans<30>, draw_spans<31>,
};


bool finite_xy(const DD_TLVertex *v) { return std::isfinite(v->sx) && std::isfinite(v->sy); }

// Window coordinate to 1/16 pixel, rounded to nearest; false for a value
// that is not finite or lies too far out for the coverage arithmetic (a
// million pixels: far beyond any guard band).
bool snap16(float v, int32_t *out) {
  if (!(std::fabs(v) < 1.0e6f)) return false;
  *out = int32_t(std::lrint(v * 16.0f));
  return true;
}

// The triangle's corners, in order, with their attributes, or false when
// it draws nothing (degenerate, culled, off the target's rows).
bool prepare_corners(const DD_Setup &s, const DD_TLVertex *a, const DD_TLVertex *b,
                     const DD_TLVertex *c, DD_Corners *out) {
  const DD_TLVertex *v[3] = {a, b, c};
  int32_t *x = out->x, *y = out->y;
  for (int i = 0; i < 3; i++)
    if (!snap16(v[i]->sx, &x[i]) || !snap16(v[i]->sy, &y[i])) return false;
  int64_t area = int64_t(x[1] - x[0]) * (y[2] - y[0]) - int64_t(x[2] - x[0]) * (y[1] - y[0]);
  if (area == 0) return false;
  uint32_t cull = s.d->rs[D3DRS_CULLMODE];
  // Screen y runs down, so a positive area is a clockwise triangle.
  if ((cull == 2 && area > 0) || (cull == 3 && area < 0)) return false;
  if (area < 0) {
    std::swap(v[1], v[2]);
    std::swap(x[1], x[2]);
    std::swap(y[1], y[2]);
  }
  int64_t r0, r1;
  if (!GLD_edges_rows(y, 0, s.h, &r0, &r1)) return false;
  out->r0 = int32_t(r0);
  out->r1 = int32_t(r1);
  for (int i = 0; i < 3; i++) out->a[i] = attr_of(v[i]);
  if (s.span) dd_fast_triangles++;
  return true;
}

inline void shade_triangle(const DD_Setup &s, DD_Tri &t) {
  if (s.span)
    s.span(s, t);
  else
    dd_span_table[s.flags](s, t);
}

void raster_triangle(const DD_Setup &s, const DD_TLVertex *a, const DD_TLVertex *b,
                     const DD_TLVertex *c) {
  DD_Corners k;
  DD_Tri t;
  if (!prepare_corners(s, a, b, c, &k)) return;
  make_triangle(k, &t);
  shade_triangle(s, t);
}

void raster_line(const DD_Setup &s, const DD_TLVertex *a, const DD_TLVertex *b,
                 const GLD_rows &rows) {
  if (!finite_xy(a) || !finite_xy(b)) return;
  float dx = b->sx - a->sx, dy = b->sy - a->sy;
  int steps = int(std::ceil(std::min(std::max(std::fabs(dx), std::fabs(dy)), 8192.0f)));
  if (steps < 1) steps = 1;
  DD_Attr aa = attr_of(a), ab = attr_of(b);
  for (int i = 0; i < steps; i++) {  // the last pixel is left out
    float t = (float(i) + 0.5f) / float(steps);
    int x = int(std::floor(a->sx + dx * t)), y = int(std::floor(a->sy + dy * t));
    if (x < 0 || y < 0 || x >= s.w || y >= s.h || !rows.owns(y)) continue;
    shade_any(s, x, y, mix3(aa, ab, ab, 1.0f - t, t, 0.0f));
  }
}

void raster_point(const DD_Setup &s, const DD_TLVertex *a, const GLD_rows &rows) {
  if (!finite_xy(a)) return;
  int x = int(std::floor(a->sx)), y = int(std::floor(a->sy));
  if (x < 0 || y < 0 || x >= s.w || y >= s.h || !rows.owns(y)) return;
  shade_any(s, x, y, attr_of(a));
}

constexpr GLD_rows dd_all_rows = {1, 0};

}  // namespace

void DD_test_set_reference_spans(bool on) { dd_reference_spans = on; }
uint64_t DD_test_fast_triangles() { return dd_fast_triangles; }

void DD_raster_primitives(IDirect3DDevice2 *d, uint32_t prim, const DD_TLVertex *v,
                          const uint16_t *idx, DWORD n) {
  DD_Setup s{};
  if (!setup_draw(d, &s)) return;
  auto at = [&](DWORD i) { return &v[idx ? idx[i] : i]; };
  DD_Queue *q = DD_queue_of(d);
  if (q) {
    // Set up here, drawn on the device's threads; the set-up goes into the
    // queue with the first command that draws.
    bool queued = false;
    auto use = [&] {
      if (!queued) DD_queue_setup(q, s);
      queued = true;
    };
    if (prim == 4) {
      for (DWORD i = 0; i + 2 < n; i += 3) {
        DD_Corners k;
        if (!prepare_corners(s, at(i), at(i + 1), at(i + 2), &k)) continue;
        use();
        DD_queue_triangle(q, k);
      }
    } else if (prim == 2) {
      for (DWORD i = 0; i + 1 < n; i += 2) {
        use();
        DD_queue_line(q, *at(i), *at(i + 1));
      }
    } else if (prim == 1) {
      for (DWORD i = 0; i < n; i++) {
        use();
        DD_queue_point(q, *at(i));
      }
    }
    return;
  }
  if (prim == 4) {  // triangle list
    for (DWORD i = 0; i + 2 < n; i += 3) raster_triangle(s, at(i), at(i + 1), at(i + 2));
  } else if (prim == 2) {  // line list
    for (DWORD i = 0; i + 1 < n; i += 2) raster_line(s, at(i), at(i + 1), dd_all_rows);
  } else if (prim == 1) {  // point list
    for (DWORD i = 0; i < n; i++) raster_point(s, at(i), dd_all_rows);
  }
}

void DD_raster_triangle(IDirect3DDevice2 *d, const DD_TLVertex *a, const DD_TLVertex *b,
                        const DD_TLVertex *c) {
  const DD_TLVertex v[3] = {*a, *b, *c};
  DD_raster_primitives(d, 4, v, nullptr, 3);
}

void DD_raster_line(IDirect3DDevice2 *d, const DD_TLVertex *a, const DD_TLVertex *b) {
  const DD_TLVertex v[2] = {*a, *b};
  DD_raster_primitives(d, 2, v, nullptr, 2);
}

void DD_raster_point(IDirect3DDevice2 *d, const DD_TLVertex *a) {
  DD_raster_primitives(d, 1, a, nullptr, 1);
}

// What the drawing threads run: each its own rows of the command.
namespace dd_raster {

void make_triangle(const DD_Corners &c, DD_Tri *out) {
  DD_Tri &t = *out;
  GLD_edges_setup(c.x, c.y, c.r0, c.r1, &t.edges);
  // Attribute planes in pixels, from the first corner.
  const GLD_plane_frame f = GLD_plane_frame_of(c.x, c.y);
  t.x0 = f.x0;
  t.y0 = f.y0;
  t.a0 = c.a[0];
  const float *p0 = &c.a[0].z, *p1 = &c.a[1].z, *p2 = &c.a[2].z;
  float *pdx = &t.dx.z, *pdy = &t.dy.z;
  // Four attributes at a time, each lane the operations of
  // GLD_plane_gradients on one; the rest one by one.
  int k = 0;
  const __m128 fy1 = _mm_set1_ps(f.y1), fy2 = _mm_set1_ps(f.y2), fx1 = _mm_set1_ps(f.x1),
               fx2 = _mm_set1_ps(f.x2), finv = _mm_set1_ps(f.inv);
  for (; k + 4 <= DD_ATTR_COUNT; k += 4) {
    const __m128 c0 = _mm_loadu_ps(p0 + k);
    const __m128 d1 = _mm_sub_ps(_mm_loadu_ps(p1 + k), c0), d2 = _mm_sub_ps(_mm_loadu_ps(p2 + k), c0);
    _mm_storeu_ps(pdx + k, _mm_mul_ps(_mm_sub_ps(_mm_mul_ps(d1, fy2), _mm_mul_ps(d2, fy1)), finv));
    _mm_storeu_ps(pdy + k, _mm_mul_ps(_mm_sub_ps(_mm_mul_ps(d2, fx1), _mm_mul_ps(d1, fx2)), finv));
  }
  for (; k < DD_ATTR_COUNT; k++) GLD_plane_gradients(f, p0[k], p1[k], p2[k], &pdx[k], &pdy[k]);
  t.grad = DD_Grad{t.dx.rhw, t.dy.rhw, t.dx.uw, t.dy.uw, t.dx.vw, t.dy.vw};
}

void draw_triangle_rows(const DD_Setup &s, const DD_Corners &c, const GLD_rows &rows) {
  DD_Tri t;
  make_triangle(c, &t);
  rows.each(t.edges.r0, t.edges.r1, [&](int64_t first, int64_t last) {
    DD_Tri part = t;
    GLD_edges_narrow(&part.edges, first, last);
    shade_triangle(s, part);
  });
}

void draw_line_rows(const DD_Setup &s, const DD_TLVertex &a, const DD_TLVertex &b,
                    const GLD_rows &rows) {
  raster_line(s, &a, &b, rows);
}

void draw_point_rows(const DD_Setup &s, const DD_TLVertex &a, const GLD_rows &rows) {
  raster_point(s, &a, rows);
}

}  // namespace dd_raster
