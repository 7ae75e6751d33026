// The software rasteriser of the Direct3D device: transformed-and-lit
// triangles, lines and points into the RGB565 render target and its 16-bit
// Z buffer, with Gouraud colour, perspective-correct texturing (point or
// bilinear), Z test, alpha test, alpha blending and fog as the render
// states say. Pixel centres are at +0.5; shared triangle edges are drawn
// once (top-left rule).

#include <algorithm>
#include <cmath>
#include <cstring>

#include "dd_local.h"

namespace {

// Attributes interpolated across a primitive; u and v are premultiplied by
// rhw so that they interpolate linearly in screen space.
struct DD_Attr {
  float z, rhw, r, g, b, a, fog, uw, vw;
};

DD_Attr attr_of(const DD_TLVertex *v) {
  DD_Attr o;
  o.z = v->sz;
  o.rhw = v->rhw;
  o.a = float((v->color >> 24) & 255) / 255.0f;
  o.r = float((v->color >> 16) & 255) / 255.0f;
  o.g = float((v->color >> 8) & 255) / 255.0f;
  o.b = float(v->color & 255) / 255.0f;
  o.fog = float((v->specular >> 24) & 255) / 255.0f;
  o.uw = v->tu * v->rhw;
  o.vw = v->tv * v->rhw;
  return o;
}

DD_Attr mix3(const DD_Attr &a, const DD_Attr &b, const DD_Attr &c, float l0, float l1, float l2) {
  DD_Attr o;
  const float *pa = &a.z, *pb = &b.z, *pc = &c.z;
  float *po = &o.z;
  for (int i = 0; i < 9; i++) po[i] = pa[i] * l0 + pb[i] * l1 + pc[i] * l2;
  return o;
}

struct DD_Rgba {
  float r, g, b, a;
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

float channel(uint32_t texel, uint32_t mask) {
  if (!mask) return 1.0f;
  uint32_t v = (texel & mask) >> mask_shift(mask);
  return float(v) / float(mask >> mask_shift(mask));
}

DD_Rgba texel_at(const IDirectDrawSurface3 *s, int x, int y) {
  const DDPIXELFORMAT &pf = s->desc.ddpfPixelFormat;
  const uint8_t *row = s->pixels + size_t(y) * size_t(s->desc.lPitch);
  uint32_t t;
  if (pf.dwRGBBitCount == 32)
    memcpy(&t, row + size_t(x) * 4, 4);
  else if (pf.dwRGBBitCount == 8)
    t = row[x];
  else {
    uint16_t h;
    memcpy(&h, row + size_t(x) * 2, 2);
    t = h;
  }
  return DD_Rgba{channel(t, pf.dwRBitMask), channel(t, pf.dwGBitMask), channel(t, pf.dwBBitMask),
                 (pf.dwFlags & DDPF_ALPHAPIXELS) ? channel(t, pf.dwRGBAlphaBitMask) : 1.0f};
}

int address(int i, int n, uint32_t mode) {
  if (mode == D3DTADDRESS_CLAMP) return std::clamp(i, 0, n - 1);
  int m = i % n;
  return m < 0 ? m + n : m;
}

DD_Rgba sample(const IDirect3DDevice2 *d, const IDirectDrawSurface3 *s, float u, float v) {
  int w = int(s->desc.dwWidth), h = int(s->desc.dwHeight);
  uint32_t au = d->rs[D3DRS_TEXTUREADDRESSU], av = d->rs[D3DRS_TEXTUREADDRESSV];
  if (!std::isfinite(u) || !std::isfinite(v)) u = v = 0.0f;
  u = std::clamp(u, -65536.0f, 65536.0f);
  v = std::clamp(v, -65536.0f, 65536.0f);
  float x = u * float(w), y = v * float(h);
  if (d->rs[D3DRS_TEXTUREMAG] != D3DFILTER_LINEAR) {
    return texel_at(s, address(int(std::floor(x)), w, au), address(int(std::floor(y)), h, av));
  }
  x -= 0.5f;
  y -= 0.5f;
  int x0 = int(std::floor(x)), y0 = int(std::floor(y));
  float fx = x - float(x0), fy = y - float(y0);
  DD_Rgba t00 = texel_at(s, address(x0, w, au), address(y0, h, av));
  DD_Rgba t10 = texel_at(s, address(x0 + 1, w, au), address(y0, h, av));
  DD_Rgba t01 = texel_at(s, address(x0, w, au), address(y0 + 1, h, av));
  DD_Rgba t11 = texel_at(s, address(x0 + 1, w, au), address(y0 + 1, h, av));
  auto lerp = [](float a, float b, float t) { return a + (b - a) * t; };
  DD_Rgba o;
  o.r = lerp(lerp(t00.r, t10.r, fx), lerp(t01.r, t11.r, fx), fy);
  o.g = lerp(lerp(t00.g, t10.g, fx), lerp(t01.g, t11.g, fx), fy);
  o.b = lerp(lerp(t00.b, t10.b, fx), lerp(t01.b, t11.b, fx), fy);
  o.a = lerp(lerp(t00.a, t10.a, fx), lerp(t01.a, t11.a, fx), fy);
  return o;
}

bool compare(uint32_t func, float value, float ref) {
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

float blend_factor(uint32_t f, const DD_Rgba &src, const DD_Rgba &dst, int ch) {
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

float as_float(uint32_t bits) {
  float f;
  memcpy(&f, &bits, 4);
  return f;
}

void shade_pixel(IDirect3DDevice2 *d, int x, int y, const DD_Attr &at) {
  IDirectDrawSurface3 *t = d->target;
  IDirectDrawSurface3 *zs = t->attached;
  uint16_t *zp = nullptr;
  uint16_t zval = uint16_t(std::clamp(at.z, 0.0f, 1.0f) * 65535.0f + 0.5f);
  if (d->rs[D3DRS_ZENABLE] && zs && x < int(zs->desc.dwWidth) && y < int(zs->desc.dwHeight)) {
    zp = reinterpret_cast<uint16_t *>(zs->pixels + size_t(y) * size_t(zs->desc.lPitch)) + x;
    if (!compare(d->rs[D3DRS_ZFUNC], float(zval), float(*zp))) return;
  }
  DD_Rgba c{at.r, at.g, at.b, at.a};
  IDirect3DTexture2 *tex = DD_texture_of(d->rs[D3DRS_TEXTUREHANDLE]);
  if (tex && tex->surface && at.rhw != 0.0f) {
    DD_Rgba tx = sample(d, tex->surface, at.uw / at.rhw, at.vw / at.rhw);
    bool tex_alpha = (tex->surface->desc.ddpfPixelFormat.dwFlags & DDPF_ALPHAPIXELS) != 0;
    switch (d->rs[D3DRS_TEXTUREMAPBLEND]) {
      case 1:  // decal
        c = DD_Rgba{tx.r, tx.g, tx.b, c.a};
        break;
      case 2:  // modulate: the texture's alpha only when it has one
        c = DD_Rgba{tx.r * c.r, tx.g * c.g, tx.b * c.b, tex_alpha ? tx.a : c.a};
        break;
      default:  // modulate alpha
        c = DD_Rgba{tx.r * c.r, tx.g * c.g, tx.b * c.b, tx.a * c.a};
        break;
    }
  }
  if (d->rs[D3DRS_ALPHATESTENABLE] &&
      !compare(d->rs[D3DRS_ALPHAFUNC], c.a * 256.0f, float(d->rs[D3DRS_ALPHAREF])))
    return;
  if (d->rs[D3DRS_FOGENABLE]) {
    float f = at.fog;
    if (d->rs[D3DRS_FOGTABLEMODE] != D3DFOG_NONE) {
      float start = as_float(d->rs[D3DRS_FOGTABLESTART]), end = as_float(d->rs[D3DRS_FOGTABLEEND]);
      float depth = at.rhw != 0.0f ? 1.0f / at.rhw : 0.0f;
      f = end != start ? (end - depth) / (end - start) : 1.0f;
    }
    f = std::clamp(f, 0.0f, 1.0f);
    uint32_t fc = d->rs[D3DRS_FOGCOLOR];
    float fr = float((fc >> 16) & 255) / 255.0f, fg = float((fc >> 8) & 255) / 255.0f,
          fb = float(fc & 255) / 255.0f;
    c.r = c.r * f + fr * (1.0f - f);
    c.g = c.g * f + fg * (1.0f - f);
    c.b = c.b * f + fb * (1.0f - f);
  }
  uint16_t *cp = reinterpret_cast<uint16_t *>(t->pixels + size_t(y) * size_t(t->desc.lPitch)) + x;
  if (d->rs[D3DRS_ALPHABLENDENABLE]) {
    uint16_t p = *cp;
    DD_Rgba dst{float((p >> 11) & 31) / 31.0f, float((p >> 5) & 63) / 63.0f,
                float(p & 31) / 31.0f, 1.0f};
    uint32_t sf = d->rs[D3DRS_SRCBLEND], df = d->rs[D3DRS_DESTBLEND];
    DD_Rgba o;
    o.r = c.r * blend_factor(sf, c, dst, 0) + dst.r * blend_factor(df, c, dst, 0);
    o.g = c.g * blend_factor(sf, c, dst, 1) + dst.g * blend_factor(df, c, dst, 1);
    o.b = c.b * blend_factor(sf, c, dst, 2) + dst.b * blend_factor(df, c, dst, 2);
    o.a = c.a;
    c = o;
  }
  auto q = [](float v, int max) { return int(std::clamp(v, 0.0f, 1.0f) * float(max) + 0.5f); };
  *cp = uint16_t(q(c.r, 31) << 11 | q(c.g, 63) << 5 | q(c.b, 31));
  if (zp && d->rs[D3DRS_ZWRITEENABLE]) *zp = zval;
}

bool usable(const IDirect3DDevice2 *d) {
  return d->target && d->target->pixels && d->target->desc.ddpfPixelFormat.dwRGBBitCount == 16;
}

bool finite_xy(const DD_TLVertex *v) { return std::isfinite(v->sx) && std::isfinite(v->sy); }

}  // namespace

void DD_raster_triangle(IDirect3DDevice2 *d, const DD_TLVertex *a, const DD_TLVertex *b,
                        const DD_TLVertex *c) {
  if (!usable(d) || !finite_xy(a) || !finite_xy(b) || !finite_xy(c)) return;
  float area = (b->sx - a->sx) * (c->sy - a->sy) - (c->sx - a->sx) * (b->sy - a->sy);
  if (area == 0.0f) return;
  uint32_t cull = d->rs[D3DRS_CULLMODE];
  // Screen y runs down, so a positive area is a clockwise triangle.
  if ((cull == 2 && area > 0.0f) || (cull == 3 && area < 0.0f)) return;
  if (area < 0.0f) std::swap(b, c), area = -area;
  int w = int(d->target->desc.dwWidth), h = int(d->target->desc.dwHeight);
  float minx = std::min({a->sx, b->sx, c->sx}), maxx = std::max({a->sx, b->sx, c->sx});
  float miny = std::min({a->sy, b->sy, c->sy}), maxy = std::max({a->sy, b->sy, c->sy});
  int x0 = std::max(0, int(std::floor(std::max(minx, -1.0f)))),
      x1 = std::min(w - 1, int(std::ceil(std::min(maxx, float(w)))));
  int y0 = std::max(0, int(std::floor(std::max(miny, -1.0f)))),
      y1 = std::min(h - 1, int(std::ceil(std::min(maxy, float(h)))));
  DD_Attr aa = attr_of(a), ab = attr_of(b), ac = attr_of(c);
  const DD_TLVertex *e0a = b, *e0b = c, *e1a = c, *e1b = a, *e2a = a, *e2b = b;
  // An edge owns its pixels when it is a top edge or a left edge.
  auto top_left = [](const DD_TLVertex *p, const DD_TLVertex *q) {
    float dx = q->sx - p->sx, dy = q->sy - p->sy;
    return (dy == 0.0f && dx > 0.0f) || dy < 0.0f;
  };
  bool tl0 = top_left(e0a, e0b), tl1 = top_left(e1a, e1b), tl2 = top_left(e2a, e2b);
  auto edge = [](const DD_TLVertex *p, const DD_TLVertex *q, float x, float y) {
    return (q->sx - p->sx) * (y - p->sy) - (q->sy - p->sy) * (x - p->sx);
  };
  for (int y = y0; y <= y1; y++) {
    float py = float(y) + 0.5f;
    for (int x = x0; x <= x1; x++) {
      float px = float(x) + 0.5f;
      float w0 = edge(e0a, e0b, px, py), w1 = edge(e1a, e1b, px, py), w2 = edge(e2a, e2b, px, py);
      if (w0 < 0.0f || w1 < 0.0f || w2 < 0.0f) continue;
      if ((w0 == 0.0f && !tl0) || (w1 == 0.0f && !tl1) || (w2 == 0.0f && !tl2)) continue;
      shade_pixel(d, x, y, mix3(aa, ab, ac, w0 / area, w1 / area, w2 / area));
    }
  }
}

void DD_raster_line(IDirect3DDevice2 *d, const DD_TLVertex *a, const DD_TLVertex *b) {
  if (!usable(d) || !finite_xy(a) || !finite_xy(b)) return;
  float dx = b->sx - a->sx, dy = b->sy - a->sy;
  int steps = int(std::ceil(std::min(std::max(std::fabs(dx), std::fabs(dy)), 8192.0f)));
  if (steps < 1) steps = 1;
  DD_Attr aa = attr_of(a), ab = attr_of(b);
  int w = int(d->target->desc.dwWidth), h = int(d->target->desc.dwHeight);
  for (int i = 0; i < steps; i++) {  // the last pixel is left out
    float t = (float(i) + 0.5f) / float(steps);
    int x = int(std::floor(a->sx + dx * t)), y = int(std::floor(a->sy + dy * t));
    if (x < 0 || y < 0 || x >= w || y >= h) continue;
    DD_Attr at = mix3(aa, ab, ab, 1.0f - t, t, 0.0f);
    shade_pixel(d, x, y, at);
  }
}

void DD_raster_point(IDirect3DDevice2 *d, const DD_TLVertex *a) {
  if (!usable(d) || !finite_xy(a)) return;
  int x = int(std::floor(a->sx)), y = int(std::floor(a->sy));
  if (x < 0 || y < 0 || x >= int(d->target->desc.dwWidth) || y >= int(d->target->desc.dwHeight))
    return;
  shade_pixel(d, x, y, attr_of(a));
}
