// Bitmaps on Direct3D: every set bit becomes one transformed, lit point at
// the raster position's depth and colour, sent in batches of 36.

#include <cstring>

#include "prl_backend.h"
#include "prl_d3d.h"
#include "prl_d3d_device.h"
#include "prl_local.h"

namespace {

// Draws a one-bit image by gathering its set bits into a small vertex array on the stack, which
// goes to the device each time it fills and once more at the end. Depth and colour are worked out
// once before the loop, since one bitmap's points share them. Without a 16-bit back buffer the
// drawing is skipped, yet the raster position still moves on.
constexpr int D3D_BITMAP_BATCH = 36;

void send_points(D3DTLVERTEX *v, int count, int line) {
  DeviceState *ds = d3dContext;
  if (count == 0 || !ds || !ds->device || ds->noop_selected || !ds->ops || !ds->ops->DrawPrimitive)
    return;
  HRESULT r =
      ds->ops->DrawPrimitive(ds->device, D3DPT_POINTLIST, D3DVT_TLVERTEX, v, DWORD(count), 0);
  if (r != DD_OK) prlDebugStringEx("zorpixel", line, D3D_REPORT_DATE, r);
}

uint8_t colour_byte(float c) {
  float v = c * 255.0f;
  if (!(v > 0.0f)) return 0;
  return v >= 255.0f ? 255 : uint8_t(v);
}

// The device depth and reciprocal w of the raster position, worked out as
// the face renderer works them out for a vertex at that place, so that the
// depth test treats bitmap points and faces alike.
void raster_depth(const GlContext *gc, float *sz, float *rhw) {
  const PrlCurrentState *c = &gc->a.current;
  if (gc->perspective) {
    float n = gc->persp_near, f = gc->persp_far;
    // With near 1 and far 5, a is 1.25: a point at w = 1 gets depth 0 and rhw 1, one at w = 5 gets
    // depth 1 and rhw 0.2.
    float a = f != n ? f / (f - n) : 1.0f;
    float w = c->raster_pos[3] != 0.0f ? c->raster_pos[3] : 1.0f;
    *sz = a - a * n / w;
    *rhw = n / w;
  } else {
    const PrlViewport *vp = &gc->a.viewport;
    float cz =
        vp->depth_scale != 0.0f ? (c->raster_pos[2] - vp->depth_offset) / vp->depth_scale : 0.0f;
    *sz = *rhw = 0.5f + 0.48f * cz;
  }
}

}  // namespace

void RXP_prl_execute_glBitmap(GLsizei width, GLsizei height, GLfloat xorig, GLfloat yorig,
                              GLfloat xmove, GLfloat ymove, const GLubyte *bitmap) {
  GlContext *gc = prlGc;
  if (!gc) return;
  if (width < 0 || height < 0) {
    prl_error(GL_INVALID_VALUE, "zorpixel", 433);
    return;
  }
  PrlCurrentState *c = &gc->a.current;
  if (!c->raster_valid) return;
  DeviceState *ds = d3dContext;
  bool draw = width > 0 && height > 0 && bitmap && ds && ds->back && ds->device;
  if (draw) {
    DDSURFACEDESC bd{};
    bd.dwSize = sizeof bd;
    draw = ds->back->GetSurfaceDesc(&bd) == DD_OK && bd.ddpfPixelFormat.dwRGBBitCount == 16;
  }
  if (draw) {
    d3dTextureSync(0);  // bitmap points are never textured
    int align = gc->unpack.alignment > 0 ? gc->unpack.alignment : 1;
    int row_bytes = (width + 7) / 8;
    // Rows are padded to the unpack alignment: a width of 10 needs 2 bytes, which alignment 4
    // rounds up to 4.
    row_bytes = (row_bytes + align - 1) / align * align;
    int left = int(c->raster_pos[0] - xorig), bottom = int(c->raster_pos[1] - yorig);
    float sz, rhw;
    raster_depth(gc, &sz, &rhw);
    uint32_t colour = uint32_t(colour_byte(c->raster_color[3])) << 24 |
                      uint32_t(colour_byte(c->raster_color[0])) << 16 |
                      uint32_t(colour_byte(c->raster_color[1])) << 8 |
                      colour_byte(c->raster_color[2]);
    D3DTLVERTEX batch[D3D_BITMAP_BATCH];
    int n = 0;
    for (int row = 0; row < height; row++) {
      // GL counts rows upwards and the device downwards, so on a height of 480 GL row 0 lands on
      // device row 479.
      int device_row = ds->height - 1 - (bottom + row);
      if (device_row < 0 || device_row >= ds->height) continue;
      const GLubyte *bits = bitmap + size_t(row) * size_t(row_bytes);
      for (int col = 0; col < width; col++) {
        int x = left + col;
        if (x < 0 || x >= ds->width) continue;
        // The leftmost pixel is the highest bit: column 10 is tested in byte 1 with mask 0x20.
        if (!(bits[col >> 3] & (0x80 >> (col & 7)))) continue;
        D3DTLVERTEX &v = batch[n];
        memset(&v, 0, sizeof v);
        v.sx = float(x);
        v.sy = float(device_row);
        v.sz = sz;
        v.rhw = rhw;
        memcpy(&v.color, &colour, 4);
        v.specular[3] = 255;
        if (++n == D3D_BITMAP_BATCH) {
          send_points(batch, n, 546);
          n = 0;
        }
      }
    }
    send_points(batch, n, 576);
  }
  c->raster_pos[0] += xmove;
  c->raster_pos[1] += ymove;
}
