// GL state on Glide: the executors the back end supplies whole (depth,
// alpha test, blending, colour mask, draw buffer, clear values) and the
// realisers the core calls when depth, culling, fog, scissor and the alpha
// and blend enables change. All act on the current context and the current
// unit's board; none selects a board.

#include <cmath>

#include "glide_local.h"
#include "prl_local.h"

namespace {

// GL blend factors and their Glide codes; anything else is GR_BLEND_ONE.
struct GlideBlendRow {
  GLenum gl;
  int code;
};
const GlideBlendRow blend_rows[] = {
    {GL_ZERO, GR_BLEND_ZERO},
    {GL_ONE, GR_BLEND_ONE},
    {GL_SRC_ALPHA, GR_BLEND_SRC_ALPHA},
    {GL_ONE_MINUS_SRC_ALPHA, GR_BLEND_ONE_MINUS_SRC_ALPHA},
    {GL_DST_ALPHA, GR_BLEND_DST_ALPHA},
    {GL_ONE_MINUS_DST_ALPHA, GR_BLEND_ONE_MINUS_DST_ALPHA},
    {GL_SRC_COLOR, GR_BLEND_SRC_COLOR},
    {GL_DST_COLOR, GR_BLEND_DST_COLOR},
    {GL_ONE_MINUS_SRC_COLOR, GR_BLEND_ONE_MINUS_SRC_COLOR},
    {GL_ONE_MINUS_DST_COLOR, GR_BLEND_ONE_MINUS_DST_COLOR},
    {GL_SRC_ALPHA_SATURATE, GR_BLEND_ALPHA_SATURATE},
};

float clamp01(float v) { return v > 1.0f ? 1.0f : (v >= 0.0f ? v : 0.0f); }

bool is_compare_func(GLenum f) { return f >= GL_NEVER && f <= GL_ALWAYS; }

bool is_front_buffer(GLenum mode) {
  return mode == GL_NONE || mode == GL_FRONT_LEFT || mode == GL_FRONT_RIGHT || mode == GL_FRONT ||
         mode == GL_FRONT_AND_BACK;
}

void restore_color_mask(const GlContext *gc) {
  const uint8_t *m = gc->a.colorbuf.color_mask;
  grColorMask(m[0] && m[1] && m[2], m[3]);
}

// One clear of the render buffer with the masks the bits ask for.
void clear_once(const GlContext *gc, bool color, bool depth) {
  GrColor_t c = RXP_glide_pack_rgba(gc->a.colorbuf.clear_color);
  FxU16 d = FxU16(gc->a.depth.clear * 65535.0);
  if (color && depth) {
    grColorMask(FXTRUE, FXTRUE);
    grDepthMask(FXTRUE);
    grBufferClear(c, 255, d);
    restore_color_mask(gc);
    grDepthMask(gc->a.depth.mask);
  } else if (color) {
    grDepthMask(FXFALSE);
    grBufferClear(c, 255, d);
    grDepthMask(gc->a.depth.mask);
  } else if (depth) {
    grColorMask(FXFALSE, FXFALSE);
    grBufferClear(c, 255, d);
    restore_color_mask(gc);
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// Shared helpers
// ---------------------------------------------------------------------------

GrColor_t RXP_glide_pack_rgba(const float c[4]) {
  uint32_t r = uint32_t(clamp01(c[0]) * 255.0f), g = uint32_t(clamp01(c[1]) * 255.0f);
  uint32_t b = uint32_t(clamp01(c[2]) * 255.0f), a = uint32_t(clamp01(c[3]) * 255.0f);
  return (r << 24) | (g << 16) | (b << 8) | a;
}

namespace {

void wrange_of(const GlContext *gc, float *scale, float *offset) {
  if (!gc->perspective) {
    float n = -1.0f, f = 1.0f;
    *offset = (65528.0f * n - f) / (n - f);
    *scale = -65527.0f / (n - f);
    return;
  }
  float n = gc->persp_near, f = gc->persp_far;
  // The eye distance is used unchanged while it fits the buffer's range.
  if (n >= 1.0f && f <= 65528.0f) {
    *scale = 1.0f;
    *offset = 0.0f;
    return;
  }
  float off = n != f ? (65528.0f * n - f) / (n - f) : 0.0f;
  if (off > 0.0f) {
    *offset = off;
    *scale = -65527.0f / (n - f);
  } else {
    *offset = 0.0f;
    *scale = f > 0.0f ? 65528.0f / f : 1.0f;
  }
}

// The last range and what it was made from: every group of faces asks twice
// (the fog check and the renderer's set-up), and the projection seldom
// changes between them.
struct WRangeMemo {
  bool valid;
  int perspective;
  float near_d, far_d;
  float scale, offset;
} wrange_memo;

}  // namespace

void RXP_glide_wrange(const GlContext *gc, float *scale, float *offset) {
  WRangeMemo &m = wrange_memo;
  // Bit for bit: a near of -0 or a NaN must not pass for another value.
  if (m.valid && m.perspective == gc->perspective &&
      (!gc->perspective || (memcmp(&m.near_d, &gc->persp_near, sizeof(float)) == 0 &&
                            memcmp(&m.far_d, &gc->persp_far, sizeof(float)) == 0))) {
    *scale = m.scale;
    *offset = m.offset;
    return;
  }
  wrange_of(gc, scale, offset);
  m = WRangeMemo{true, gc->perspective, gc->persp_near, gc->persp_far, *scale, *offset};
}

int RXP_glide_cmp_code(GLenum func) {
  return is_compare_func(func) ? int(func - GL_NEVER) : GR_CMP_ALWAYS;
}

int RXP_glide_blend_code(GLenum factor) {
  for (const GlideBlendRow &r : blend_rows)
    if (r.gl == factor) return r.code;
  return GR_BLEND_ONE;
}

// A disabled alpha test lets every fragment pass, whatever function the
// context holds; the function reaches the board only while the test is on.
void RXP_glide_send_alpha_test(const GlContext *gc) {
  if (!RXP_glide_open_unit()) return;
  if (gc->a.en.enable & PRL_EN_ALPHA_TEST) {
    grAlphaTestReferenceValue(GrAlpha_t(clamp01(gc->a.colorbuf.alpha_ref) * 255.0f));
    grAlphaTestFunction(RXP_glide_cmp_code(gc->a.colorbuf.alpha_func));
  } else {
    grAlphaTestFunction(GR_CMP_ALWAYS);
  }
}

// Likewise blending: ONE/ZERO (the fragment replaces the pixel) while off.
void RXP_glide_send_blend(const GlContext *gc) {
  if (!RXP_glide_open_unit()) return;
  if (gc->a.en.enable & PRL_EN_BLEND)
    grAlphaBlendFunction(RXP_glide_blend_code(gc->a.colorbuf.blend_src),
                         RXP_glide_blend_code(gc->a.colorbuf.blend_dst), GR_BLEND_ONE,
                         GR_BLEND_ZERO);
  else
    grAlphaBlendFunction(GR_BLEND_ONE, GR_BLEND_ZERO, GR_BLEND_ONE, GR_BLEND_ZERO);
}

// ---------------------------------------------------------------------------
// Realisers
// ---------------------------------------------------------------------------

void RXP_prl_update_depth_state() {
  GlContext *gc = prlGc;
  if (!gc || !RXP_glide_open_unit()) return;
  if (gc->a.en.enable & PRL_EN_DEPTH_TEST) {
    grDepthBufferMode(GR_DEPTHBUFFER_WBUFFER);
    grDepthMask(gc->a.depth.mask);
  } else {
    grDepthBufferMode(GR_DEPTHBUFFER_DISABLE);
    grDepthMask(FXFALSE);
  }
}

void rxp_prl_polygon_cull_state() {
  GlContext *gc = prlGc;
  if (!gc) return;
  float sign = RXP_prl_cull_sign(gc);
  gc->a.polygon.cull_sign = sign;
  if (RXP_glide_open_unit()) {
    if (!(gc->a.en.enable & PRL_EN_CULL_FACE))
      grCullMode(GR_CULL_DISABLE);
    else
      grCullMode(sign >= 0.0f ? GR_CULL_NEGATIVE : GR_CULL_POSITIVE);
  }
  if (gc->handedness) gc->a.polygon.cull_sign = -sign;
}

void RXP_prl_update_fog_state() {
  GlContext *gc = prlGc;
  if (!gc || !RXP_glide_open_unit()) return;
  PrlFogState *f = &gc->a.fog;
  if (!(gc->a.en.enable & PRL_EN_FOG)) {
    grFogMode(GR_FOG_DISABLE);
    return;
  }
  grFogMode(GR_FOG_WITH_TABLE);
  if (f->params_changed) {
    f->params_changed = 0;
    float scale, offset;
    RXP_glide_wrange(gc, &scale, &offset);
    GlideContextState *st = RXP_prl_glide_context_state(gc);
    st->fog_scale = scale;
    st->fog_offset = offset;
    GrFog_t table[GR_FOG_TABLE_SIZE] = {};
    switch (f->mode) {
      case GL_EXP: guFogGenerateExp(table, f->density / scale); break;
      case GL_EXP2: guFogGenerateExp2(table, f->density / scale); break;
      case GL_LINEAR:
        // Both ends go through the same mapping into the board's w.
        guFogGenerateLinear(table, f->start * scale + offset, f->end * scale + offset);
        break;
      default: break;
    }
    grFogTable(table);
  }
  if (f->color_changed) {
    f->color_changed = 0;
    grFogColorValue(RXP_glide_pack_rgba(f->color));
  }
}

void RXP_glide_fog_check(GlContext *gc) {
  if (!(gc->a.en.enable & PRL_EN_FOG)) return;
  float scale, offset;
  RXP_glide_wrange(gc, &scale, &offset);
  GlideContextState *st = RXP_prl_glide_context_state(gc);
  if (scale == st->fog_scale && offset == st->fog_offset) return;
  gc->a.fog.params_changed = 1;
  RXP_prl_update_fog_state();
}

void RXP_prl_realize_glScissor() {
  GlContext *gc = prlGc;
  GlideUnit *u = RXP_glide_open_unit();
  if (!gc || !u) return;
  if (gc->a.en.enable & PRL_EN_SCISSOR_TEST) {
    const PrlScissorState *s = &gc->a.scissor;
    int x0 = s->x < 0 ? 0 : s->x, y0 = s->y < 0 ? 0 : s->y;
    int64_t x1 = int64_t(s->x) + s->width, y1 = int64_t(s->y) + s->height;
    if (x1 < x0) x1 = x0;
    if (y1 < y0) y1 = y0;
    if (x1 > u->width) x1 = u->width;
    if (y1 > u->height) y1 = u->height;
    grClipWindow(FxU32(x0 < u->width ? x0 : u->width), FxU32(y0 < u->height ? y0 : u->height),
                 FxU32(x1), FxU32(y1));
  } else {
    grClipWindow(0, 0, FxU32(u->width), FxU32(u->height));
  }
}

void RXP_prl_be_alpha_test_enable(int) {
  if (prlGc) RXP_glide_send_alpha_test(prlGc);
}

void RXP_prl_be_blend_enable(int) {
  if (prlGc) RXP_glide_send_blend(prlGc);
}

// ---------------------------------------------------------------------------
// Executors
// ---------------------------------------------------------------------------

void __glim_DepthFunc(GLenum func) {
  GlContext *gc = prlGc;
  if (gc->in_begin) return prl_error(GL_INVALID_OPERATION, "zordepth", 124);
  if (!is_compare_func(func)) return prl_error(GL_INVALID_ENUM, "zordepth", 177);
  if (RXP_glide_open_unit()) grDepthBufferFunction(RXP_glide_cmp_code(func));
  gc->a.depth.func = func;
}

void __glim_DepthMask(GLboolean flag) {
  GlContext *gc = prlGc;
  gc->a.depth.mask = flag;
  if ((gc->a.en.enable & PRL_EN_DEPTH_TEST) && RXP_glide_open_unit()) grDepthMask(flag);
}

void __glim_AlphaFunc(GLenum func, GLclampf ref) {
  GlContext *gc = prlGc;
  // The context keeps the reference as given (queries, attribute pops and
  // the state push all see it unchanged); only the board gets it scaled.
  if (RXP_prl_std_AlphaFunc(func, ref) != 0) return;
  RXP_glide_send_alpha_test(gc);
}

void __glim_BlendFunc(GLenum src, GLenum dst) {
  GlContext *gc = prlGc;
  if (gc->in_begin) return prl_error(GL_INVALID_OPERATION, "zoralpha", 265);
  if (!(src == GL_ZERO || src == GL_ONE || (src >= GL_SRC_ALPHA && src <= GL_SRC_ALPHA_SATURATE)))
    return prl_error(GL_INVALID_ENUM, "zoralpha", 296);
  if (!(dst == GL_ZERO || dst == GL_ONE || (dst >= GL_SRC_COLOR && dst <= GL_SRC_ALPHA_SATURATE)))
    return prl_error(GL_INVALID_ENUM, "zoralpha", 329);
  gc->a.colorbuf.blend_src = src;
  gc->a.colorbuf.blend_dst = dst;
  RXP_glide_send_blend(gc);
}

void __glim_ColorMask(GLboolean r, GLboolean g, GLboolean b, GLboolean a) {
  GlContext *gc = prlGc;
  uint8_t *m = gc->a.colorbuf.color_mask;
  m[0] = r;
  m[1] = g;
  m[2] = b;
  m[3] = a;
  if (RXP_glide_open_unit()) grColorMask(r && g && b, FXFALSE);
}

void __glim_DrawBuffer(GLenum mode) {
  GlContext *gc = prlGc;
  if (gc->in_begin) return prl_error(GL_INVALID_OPERATION, "zorbuf", 45);
  gc->a.colorbuf.draw_buffer = mode;
  GlideUnit *u = RXP_glide_open_unit();
  if (!u) return;
  bool back = !is_front_buffer(mode);
  int buffer = back && !rxp_glide_settings.single_buffer ? GR_BUFFER_BACKBUFFER
                                                         : GR_BUFFER_FRONTBUFFER;
  grRenderBuffer(buffer);
  u->render_buffer = buffer;
}

void __glim_ClearColor(GLclampf r, GLclampf g, GLclampf b, GLclampf a) {
  float *c = prlGc->a.colorbuf.clear_color;
  c[0] = clamp01(r);
  c[1] = clamp01(g);
  c[2] = clamp01(b);
  c[3] = clamp01(a);
}

void __glim_ClearDepth(GLclampd d) {
  prlGc->a.depth.clear = d > 1.0 ? 1.0 : (d >= 0.0 ? d : 0.0);
}

void __glim_Clear(GLbitfield mask) {
  GlContext *gc = prlGc;
  GlideUnit *u = RXP_glide_open_unit();
  if (!gc || !u) return;
  bool color = mask & GL_COLOR_BUFFER_BIT, depth = mask & GL_DEPTH_BUFFER_BIT;
  if (!color && !depth) return;
  if (!u->windowed && gc->a.colorbuf.draw_buffer == GL_FRONT_AND_BACK) {
    grRenderBuffer(GR_BUFFER_BACKBUFFER);
    clear_once(gc, color, depth);
    grRenderBuffer(GR_BUFFER_FRONTBUFFER);
  }
  clear_once(gc, color, depth);
}

// ---------------------------------------------------------------------------
// Whole-state push
// ---------------------------------------------------------------------------

// A new context draws into the front buffer of a unit that has no other,
// else into the back buffer.
[[gnu::noinline]] void rxp_prl_context_init_draw_buffer(GlContext *gc) {
  const GlideUnit *u = rxp_glide_unit_current;
  gc->a.colorbuf.draw_buffer = u && u->color_buffers <= 1 ? GL_FRONT : GL_BACK;
}

void RXP_prl_context_init_hw() {
  GlContext *gc = prlGc;
  GlideUnit *u = RXP_glide_open_unit();
  if (!gc || !u) return;
  RXP_glide_tex_changed();
  if (!gc->device_state_pushed) {
    // A unit with no back buffer makes the context draw into the front
    // one; otherwise the context keeps its draw buffer, which the
    // application may have chosen before this first push.
    if (u->color_buffers <= 1) rxp_prl_context_init_draw_buffer(gc);
    RXP_prl_execute_glViewport(gc, 0, 0, u->width, u->height);
    gc->device_state_pushed = 1;
  }
  const PrlScissorState s = gc->a.scissor;
  RXP_prl_execute_glScissor(gc, s.x, s.y, s.width, s.height);

  grColorMask(FXTRUE, FXTRUE);
  grDepthMask(FXTRUE);
  grRenderBuffer(GR_BUFFER_FRONTBUFFER);
  grBufferClear(0, 255, 0xffff);
  grRenderBuffer(GR_BUFFER_BACKBUFFER);
  grBufferClear(0, 255, 0xffff);

  __glim_DrawBuffer(gc->a.colorbuf.draw_buffer);
  restore_color_mask(gc);
  rxp_prl_polygon_cull_state();
  __glim_DepthFunc(gc->a.depth.func);
  // The enables are part of the board state as much as the functions.
  RXP_prl_update_depth_state();
  __glim_DepthMask(gc->a.depth.mask);
  RXP_glide_send_alpha_test(gc);
  RXP_glide_send_blend(gc);
  gc->a.fog.params_changed = gc->a.fog.color_changed = 1;
  RXP_prl_update_fog_state();

  grConstantColorValue(0xffffffff);
  guColorCombineFunction(GR_COLORCOMBINE_ITRGB);
  guAlphaSource(GR_ALPHASOURCE_ITERATED_ALPHA);
  GlideContextState *st = RXP_prl_glide_context_state(gc);
  st->texture_mode = 0;
  u->texture_combine_active = 0;
  u->tex0 = u->tex1 = nullptr;

  // The context keeps its bindings; the board gets their texture state.
  // (Binding again by name would bring back an object that is being
  // deleted, when the deletion is what made this context current.)
  RXP_prl_update_texture_state();
}
