// glBitmap on Glide: set bits of the bitmap are written with the raster
// colour into the render buffer through the linear frame buffer.

#include <algorithm>
#include <cmath>
#include <cstring>

#include "glide_local.h"
#include "prl_local.h"

namespace {

// The visible part of a bitmap, in window coordinates (lower-left origin).
struct BitmapSpan {
  int x0, x1;        // window columns [x0, x1)
  int y0, y1;        // window rows [y0, y1)
  int skip_cols;     // bitmap columns left of x0
  int skip_rows;     // bitmap rows below y0
};

// Places the bitmap as the GL rule does: its lower-left corner at the floor
// of the raster position less the origin (so a whole-number position puts
// the bottom row on that row, and positions left of or below the window
// move on by whole pixels), then cut to the window and, with the scissor
// test on, to the scissor rectangle. The cut is made here and not by the
// board's clip window: a Voodoo Rush writes past the pixel pipeline, which
// alone honours the clip window, and the clip window stays the scissor's.
bool place(const GlContext *gc, const GlideUnit *u, int width, int height, float xorig,
           float yorig, BitmapSpan *s) {
  const float *rp = gc->a.current.raster_pos;
  double bx = std::floor(double(rp[0]) - xorig), by = std::floor(double(rp[1]) - yorig);
  if (!(bx > -1e9 && bx < 1e9 && by > -1e9 && by < 1e9)) return false;
  int64_t left = int64_t(bx), bottom = int64_t(by);
  int64_t x0 = left, x1 = left + width, y0 = bottom, y1 = bottom + height;
  int64_t cx0 = 0, cy0 = 0, cx1 = u->width, cy1 = u->height;
  if (gc->a.en.enable & PRL_EN_SCISSOR_TEST) {
    const PrlScissorState &sc = gc->a.scissor;
    cx0 = std::max<int64_t>(cx0, sc.x);
    cy0 = std::max<int64_t>(cy0, sc.y);
    cx1 = std::min<int64_t>(cx1, int64_t(sc.x) + sc.width);
    cy1 = std::min<int64_t>(cy1, int64_t(sc.y) + sc.height);
  }
  x0 = std::max(x0, cx0);
  y0 = std::max(y0, cy0);
  x1 = std::min(x1, cx1);
  y1 = std::min(y1, cy1);
  if (x0 >= x1 || y0 >= y1) return false;
  s->x0 = int(x0);
  s->x1 = int(x1);
  s->y0 = int(y0);
  s->y1 = int(y1);
  s->skip_cols = int(x0 - left);
  s->skip_rows = int(y0 - bottom);
  return true;
}

uint16_t pixel565(const float *c) {
  auto q = [](float v, int max) {
    v = v > 1.0f ? 1.0f : (v >= 0.0f ? v : 0.0f);
    return int(v * float(max) + 0.5f);
  };
  return uint16_t(q(c[0], 31) << 11 | q(c[1], 63) << 5 | q(c[2], 31));
}

// Writes the set bits; rows in the lock run from the top of the screen.
void write_bits(const GlContext *gc, const GlideUnit *u, const BitmapSpan &s, int width,
                const GLubyte *bits, const GrLfbInfo_t &info, bool wide) {
  int align = gc->unpack.alignment > 0 ? gc->unpack.alignment : 1;
  size_t stride = size_t((width + 7) / 8);
  stride = (stride + size_t(align) - 1) / size_t(align) * size_t(align);
  uint16_t color = pixel565(gc->a.current.raster_color);
  uint32_t depth = uint32_t(gc->a.current.raster_depth) & 0xffff;
  uint32_t value = wide ? (depth << 16 | color) : color;
  uint8_t *base = (uint8_t *)info.lfbPtr;
  for (int wy = s.y0; wy < s.y1; wy++) {
    const GLubyte *row = bits + size_t(s.skip_rows + (wy - s.y0)) * stride;
    uint8_t *dst = base + size_t(u->height - 1 - wy) * info.strideInBytes;
    for (int wx = s.x0; wx < s.x1; wx++) {
      int col = s.skip_cols + (wx - s.x0);
      if (!(row[col >> 3] & (0x80 >> (col & 7)))) continue;
      if (wide)
        memcpy(dst + size_t(wx) * 4, &value, 4);
      else
        memcpy(dst + size_t(wx) * 2, &color, 2);
    }
  }
}

}  // namespace

void RXP_prl_execute_glBitmap(GLsizei width, GLsizei height, GLfloat xorig, GLfloat yorig,
                              GLfloat xmove, GLfloat ymove, const GLubyte *bits) {
  GlContext *gc = prlGc;
  if (!gc) return;
  if (width < 0 || height < 0) return prl_error(GL_INVALID_VALUE, "zorpixel", 115);
  if (!gc->a.current.raster_valid) return;
  GlideUnit *u = RXP_glide_open_unit();
  BitmapSpan s;
  if (width > 0 && height > 0 && bits && u && place(gc, u, width, height, xorig, yorig, &s)) {
    bool sst96 = u->board_type == GR_SSTTYPE_SST96;
    grLfbConstantAlpha(GrAlpha_t(gc->a.current.raster_color[3] * 255.0f));
    int mode = sst96 ? GR_LFBWRITEMODE_565 : GR_LFBWRITEMODE_565_DEPTH;
    FxBool pipeline = sst96 ? FXFALSE : FXTRUE;
    if (sst96) grLfbConstantDepth(FxU16(uint32_t(gc->a.current.raster_depth) & 0xffff));
    GrLfbInfo_t info = {};
    info.size = sizeof info;
    FxBool ok = grLfbLock(GR_LFB_WRITE_ONLY, u->render_buffer, mode, GR_ORIGIN_UPPER_LEFT,
                          pipeline, &info);
    if (!ok && pipeline) {
      pipeline = FXFALSE;
      ok = grLfbLock(GR_LFB_WRITE_ONLY, u->render_buffer, mode, GR_ORIGIN_UPPER_LEFT, pipeline,
                     &info);
    }
    if (!ok) {
      fprintf(stderr, "glBitmap: grLfbLock failed\n");
      return prl_error(GL_INVALID_OPERATION, "zorpixel", 305);
    }
    write_bits(gc, u, s, width, bits, info, !sst96);
    grLfbUnlock(GR_LFB_WRITE_ONLY | GR_LFB_NOIDLE, u->render_buffer);
  }
  gc->a.current.raster_pos[0] += xmove;
  gc->a.current.raster_pos[1] += ymove;
}
