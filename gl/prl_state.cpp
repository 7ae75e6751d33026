// Immediate executors of enables, alpha test and blending, depth, culling
// and polygon modes, hints, stencil, clearing, buffers, scissor, viewport,
// point and line size. Each validates, stores the state in the current
// context and, where the device must follow, calls the back end.

#include "prl_local.h"

namespace {

// A capability's bit in the current unit's texture enable word or in the
// enable word; false for one kept in neither. glIsEnabled reports each as
// stored, as glGetBooleanv does. One switch: every group of faces in a list
// enables three or four of them.
bool prl_find_cap(GLenum cap, uint32_t *tex_bit, uint32_t *bit) {
  *tex_bit = *bit = 0;
  // Texture capabilities fill tex_bit and the rest fill bit, so callers test tex_bit first to
  // learn which word the capability lives in. The texture word belongs to the current unit; the
  // other is shared by the whole context.
  switch (cap) {
    case GL_TEXTURE_1D: *tex_bit = PRL_TEN_1D; return true;
    case GL_TEXTURE_2D: *tex_bit = PRL_TEN_2D; return true;
    case GL_TEXTURE_GEN_S: *tex_bit = PRL_TEN_GEN_S; return true;
    case GL_TEXTURE_GEN_T: *tex_bit = PRL_TEN_GEN_T; return true;
    case GL_TEXTURE_GEN_R: *tex_bit = PRL_TEN_GEN_R; return true;
    case GL_TEXTURE_GEN_Q: *tex_bit = PRL_TEN_GEN_Q; return true;
    case GL_ALPHA_TEST: *bit = PRL_EN_ALPHA_TEST; return true;
    case GL_BLEND: *bit = PRL_EN_BLEND; return true;
    case GL_DEPTH_TEST: *bit = PRL_EN_DEPTH_TEST; return true;
    case GL_FOG: *bit = PRL_EN_FOG; return true;
    case GL_LIGHTING: *bit = PRL_EN_LIGHTING; return true;
    case GL_COLOR_MATERIAL: *bit = PRL_EN_COLOR_MATERIAL; return true;
    case GL_LINE_SMOOTH: *bit = PRL_EN_LINE_SMOOTH; return true;
    case GL_POINT_SMOOTH: *bit = PRL_EN_POINT_SMOOTH; return true;
    case GL_POLYGON_SMOOTH: *bit = PRL_EN_POLYGON_SMOOTH; return true;
    case GL_CULL_FACE: *bit = PRL_EN_CULL_FACE; return true;
    case GL_SCISSOR_TEST: *bit = PRL_EN_SCISSOR_TEST; return true;
    case GL_STENCIL_TEST: *bit = PRL_EN_STENCIL_TEST; return true;
    // Lights are not in this switch. Both callers handle the GL_LIGHT0 range before they get here,
    // so a new caller has to do the same or lights will look unknown.
    default: return false;
  }
}

// Shared body of enable and disable. The new bit is stored first and the back end told afterwards,
// because several of the update calls take no argument and so cannot be handed the new value. A
// capability that prl_find_cap does not know is ignored without an error.
void prl_set_cap(GLenum cap, int on) {
  GlContext *gc = prlGc;
  if (cap >= GL_LIGHT0 && cap < GL_LIGHT0 + PRL_MAX_LIGHTS) {
    int i = int(cap - GL_LIGHT0);
    // One bit for each light: with only light 0 on (old = 1), enabling GL_LIGHT0 + 2 gives bit = 4
    // and a new word of 5.
    uint32_t bit = 1u << i, old = gc->a.en.light_enable;
    gc->a.en.light_enable = on ? old | bit : old & ~bit;
    // A redundant enable or disable leaves the word equal to old and costs no light update.
    if (old != gc->a.en.light_enable) RXP_prl_update_light_source(i, on);
    return;
  }
  uint32_t tex_bit, bit;
  if (!prl_find_cap(cap, &tex_bit, &bit)) return;
  if (tex_bit) {
    uint32_t *w = prl_cur_tex_enable(gc);
    uint32_t old = *w;
    // Returning before the store keeps the bit clear, so glIsEnabled goes on answering false.
    // Disabling passes through and clears the bit as usual.
    if (cap == GL_TEXTURE_1D && on) return;  // 1D texturing is not offered
    // The same early return as for 1D: while no texturing is available the enable leaves no trace
    // in the word, and it is not remembered for later.
    if (cap == GL_TEXTURE_2D && on && !gc->a.texture.available) return;
    *w = on ? old | tex_bit : old & ~tex_bit;
    // Only 2D texturing triggers an update here. The four coordinate-generation bits are just
    // recorded.
    if (cap == GL_TEXTURE_2D && old != *w) RXP_prl_update_texture_state();
    return;
  }
  uint32_t old = gc->a.en.enable;
  gc->a.en.enable = on ? old | bit : old & ~bit;
  // Consulted for depth and fog only. Alpha test, blending, culling and scissor go to the back end
  // on every call, even when the bit already had the wanted value.
  bool changed = old != gc->a.en.enable;
  switch (cap) {
    case GL_ALPHA_TEST: RXP_prl_be_alpha_test_enable(on); break;
    case GL_BLEND: RXP_prl_be_blend_enable(on); break;
    case GL_DEPTH_TEST:
      if (changed) RXP_prl_update_depth_state();
      break;
    case GL_FOG:
      if (changed) RXP_prl_update_fog_state();
      break;
    // Culling and scissor pass no on/off value, so the enable word must already hold the new bit
    // at this point.
    case GL_CULL_FACE: rxp_prl_polygon_cull_state(); break;
    case GL_SCISSOR_TEST: RXP_prl_realize_glScissor(); break;
  }
}

// Relies on the eight comparison names being consecutive in OpenGL, from GL_NEVER (0x0200) to
// GL_ALWAYS (0x0207).
bool is_compare_func(GLenum f) { return f >= GL_NEVER && f <= GL_ALWAYS; }

}  // namespace

void __glim_Enable(GLenum cap) { prl_set_cap(cap, 1); }
void __glim_Disable(GLenum cap) { prl_set_cap(cap, 0); }

// Reads the same words prl_set_cap writes, so an enable that was turned down there reads as false
// here. Without a current context the answer is also false, and no error is raised.
GLboolean __glim_IsEnabled(GLenum cap) {
  GlContext *gc = prlGc;
  if (!gc) return GL_FALSE;
  if (cap >= GL_LIGHT0 && cap < GL_LIGHT0 + PRL_MAX_LIGHTS)
    return (gc->a.en.light_enable >> (cap - GL_LIGHT0)) & 1 ? GL_TRUE : GL_FALSE;
  uint32_t tex_bit, bit;
  if (!prl_find_cap(cap, &tex_bit, &bit)) return GL_FALSE;
  if (tex_bit) return (*prl_cur_tex_enable(gc) & tex_bit) ? GL_TRUE : GL_FALSE;
  return (gc->a.en.enable & bit) ? GL_TRUE : GL_FALSE;
}

// Folds cull mode and winding into one sign: 1 for back faces, -1 for front faces, 0 for both,
// negated when front faces are clockwise. Culling GL_FRONT under GL_CW gives -(-1) = 1, the same
// as GL_BACK under GL_CCW. The enable bit is not consulted, so a caller has to test
// PRL_EN_CULL_FACE itself.
float RXP_prl_cull_sign(const GlContext *gc) {
  float s = gc->a.polygon.cull_mode == GL_BACK ? 1.0f
            : gc->a.polygon.cull_mode == GL_FRONT ? -1.0f : 0.0f;
  return gc->a.polygon.front_face != GL_CCW ? -s : s;
}

// ---------------------------------------------------------------------------
// Standard forms of the executors a back end supplies whole.
// ---------------------------------------------------------------------------

int RXP_prl_std_AlphaFunc(GLenum func, GLclampf ref) {
  // Returns 0 once the state is stored and -1 after recording an error, so that a caller can tell
  // whether to go on to the device. The other standard forms follow the same convention.
  GlContext *gc = prlGc;
  if (gc->in_begin) return prl_error(GL_INVALID_OPERATION, "zoralpha", 202), -1;
  if (!is_compare_func(func)) return prl_error(GL_INVALID_ENUM, "zoralpha", 218), -1;
  gc->a.colorbuf.alpha_func = func;
  // Kept as given; only the device sees it scaled.
  gc->a.colorbuf.alpha_ref = ref;
  return 0;
}

int RXP_prl_std_BlendFunc(GLenum src, GLenum dst) {
  GlContext *gc = prlGc;
  if (gc->in_begin) return prl_error(GL_INVALID_OPERATION, "zoralpha", 269), -1;
  // The factor names run from GL_SRC_COLOR (0x0300) to GL_SRC_ALPHA_SATURATE (0x0308). The source
  // range starts at GL_SRC_ALPHA (0x0302), which shuts out the two source-color factors; the
  // destination range below starts at 0x0300 and takes them.
  if (!(src == GL_ZERO || src == GL_ONE || (src >= GL_SRC_ALPHA && src <= GL_SRC_ALPHA_SATURATE)))
    return prl_error(GL_INVALID_ENUM, "zoralpha", 300), -1;
  if (!(dst == GL_ZERO || dst == GL_ONE || (dst >= GL_SRC_COLOR && dst <= GL_SRC_ALPHA_SATURATE)))
    return prl_error(GL_INVALID_ENUM, "zoralpha", 333), -1;
  // Both factors have passed by now, so a refused call never leaves a new source paired with an
  // old destination.
  gc->a.colorbuf.blend_src = src;
  gc->a.colorbuf.blend_dst = dst;
  return 0;
}

// Validates only. Storing is a separate step, RXP_prl_std_DepthFunc_store, which checks nothing;
// call it only after this has returned 0.
int RXP_prl_std_DepthFunc(GLenum func) {
  if (prlGc->in_begin) return prl_error(GL_INVALID_OPERATION, "zordepth", 132), -1;
  if (!is_compare_func(func)) return prl_error(GL_INVALID_ENUM, "zordepth", 225), -1;
  return 0;
}
void RXP_prl_std_DepthFunc_store(GLenum func) { prlGc->a.depth.func = func; }

int RXP_prl_std_DepthMask(GLboolean flag) {
  prlGc->a.depth.mask = flag;
  return 0;
}

int RXP_prl_std_DrawBuffer(GLenum mode) {
  if (prlGc->in_begin) return prl_error(GL_INVALID_OPERATION, "zorbuf", 45), -1;
  // The mode is stored as given; only the begin/end state is checked here.
  prlGc->a.colorbuf.draw_buffer = mode;
  return 0;
}

int RXP_prl_std_ClearColor(GLclampf r, GLclampf g, GLclampf b, GLclampf a) {
  float *c = prlGc->a.colorbuf.clear_color;
  c[0] = r;
  c[1] = g;
  c[2] = b;
  // Alpha alone is clamped to 0..1; red, green and blue are kept as given. The comparisons are
  // ordered so that a NaN fails both and ends as 0, while 1.5 becomes 1.
  c[3] = a > 1.0f ? 1.0f : (a >= 0.0f ? a : 0.0f);
  return 0;
}

int RXP_prl_std_ClearDepth(GLclampd depth) {
  // Clamped to 0..1 with the same ordering as the clear alpha, so a NaN becomes 0 here too.
  prlGc->a.depth.clear = depth > 1.0 ? 1.0 : (depth >= 0.0 ? depth : 0.0);
  return 0;
}

int RXP_prl_std_ColorMask(GLboolean r, GLboolean g, GLboolean b, GLboolean a) {
  uint8_t *m = prlGc->a.colorbuf.color_mask;
  m[0] = r;
  m[1] = g;
  m[2] = b;
  m[3] = a;
  return 0;
}

// ---------------------------------------------------------------------------
// Core executors.
// ---------------------------------------------------------------------------

void RXP_prl_execute_glDepthRange(GlContext *gc, GLclampd n, GLclampd f) {
  // Errors go to the context passed in, not to prlGc, so this also works for a caller that holds
  // its context explicitly.
  if (gc->in_begin) {
    RXP_prl_set_gl_error_fl(gc, GL_INVALID_OPERATION, "zordepth", 119);
    return;
  }
  PrlViewport *v = &gc->a.viewport;
  v->near_val = float(n);
  v->far_val = float(f);
  // Scale and offset map depth -1..1 onto n..f: for 0 and 1 both are 0.5, so -1 gives 0 and 1
  // gives 1. A reversed range is allowed: n = 1, f = 0 gives scale -0.5 and offset 0.5. The
  // arithmetic is done in double and narrowed last.
  v->depth_scale = float((f - n) * 0.5);
  v->depth_offset = float((f + n) * 0.5);
}

void __glim_DepthRange(GLclampd n, GLclampd f) { RXP_prl_execute_glDepthRange(prlGc, n, f); }

void __glim_FrontFace(GLenum mode) {
  if (prlGc->in_begin) return prl_error(GL_INVALID_OPERATION, "zorface", 131);
  if (mode != GL_CW && mode != GL_CCW) return prl_error(GL_INVALID_ENUM, "zorface", 141);
  prlGc->a.polygon.front_face = mode;
  // The winding flips the sign from RXP_prl_cull_sign, so the cull state is worked out again after
  // the store, just as for a new cull mode.
  rxp_prl_polygon_cull_state();
}

void __glim_CullFace(GLenum mode) {
  if (prlGc->in_begin) return prl_error(GL_INVALID_OPERATION, "zorface", 163);
  if (mode != GL_FRONT && mode != GL_BACK && mode != GL_FRONT_AND_BACK)
    return prl_error(GL_INVALID_ENUM, "zorface", 174);
  prlGc->a.polygon.cull_mode = mode;
  rxp_prl_polygon_cull_state();
}

void __glim_PolygonMode(GLenum face, GLenum mode) {
  PrlPolygonState *p = &prlGc->a.polygon;
  if (prlGc->in_begin) return prl_error(GL_INVALID_OPERATION, "zorface", 205);
  // The mode is checked before the face, so a call with both wrong reports the mode. Either error
  // leaves both stored modes untouched.
  if (mode != GL_POINT && mode != GL_LINE && mode != GL_FILL)
    return prl_error(GL_INVALID_ENUM, "zorface", 216);
  if (face == GL_FRONT)
    p->mode_front = mode;
  else if (face == GL_BACK)
    p->mode_back = mode;
  else if (face == GL_FRONT_AND_BACK)
    p->mode_front = p->mode_back = mode;
  else
    prl_error(GL_INVALID_ENUM, "zorface", 233);
}

void __glim_Hint(GLenum target, GLenum mode) {
  if (prlGc->in_begin) return prl_error(GL_INVALID_OPERATION, "zorhint", 38);
  // The five hint targets are consecutive values, hence the range test. A valid hint is accepted
  // and then dropped; nothing is stored.
  if (target < GL_PERSPECTIVE_CORRECTION_HINT || target > GL_FOG_HINT)
    return prl_error(GL_INVALID_ENUM, "zorhint", 51);
  if (mode != GL_DONT_CARE && mode != GL_FASTEST && mode != GL_NICEST)
    return prl_error(GL_INVALID_ENUM, "zorhint", 62);
}

void __glim_PointSize(GLfloat size) {
  if (prlGc->in_begin) return prl_error(GL_INVALID_OPERATION, "zor_v", 38);
  // Written as a negated comparison so that a NaN is refused along with zero and negative sizes;
  // size <= 0 would let it through. The line width uses the same form.
  if (!(size > 0)) return prl_error(GL_INVALID_VALUE, "zor_v", 44);
  prlGc->a.point_size = size;
}

void __glim_LineWidth(GLfloat width) {
  if (prlGc->in_begin) return prl_error(GL_INVALID_OPERATION, "zorline", 42);
  if (!(width > 0)) return prl_error(GL_INVALID_VALUE, "zorline", 48);
  prlGc->a.line_width = width;
}

void __glim_LineStipple(GLint, GLushort) { prlFunctionNotImplemented(PRL_FN_glLineStipple); }

void __glim_ClearStencil(GLint s) {
  // Like the other stencil calls, this stores the value first and then reports the entry point as
  // not implemented, so the context still holds what was asked for.
  prlGc->a.stencil.clear = s;
  prlFunctionNotImplementedOK(PRL_FN_glClearStencil);
}

void __glim_StencilFunc(GLenum func, GLint ref, GLuint mask) {
  PrlStencilState *s = &prlGc->a.stencil;
  s->func = func;
  s->ref = ref;
  // The cast keeps the bit pattern: a mask of 0xFFFFFFFF is stored as -1.
  s->value_mask = int(mask);
  prlFunctionNotImplementedOK(PRL_FN_glStencilFunc);
}

void __glim_StencilMask(GLuint mask) {
  // Only the low eight bits are kept, so 0x1FF is stored as 0xFF.
  prlGc->a.stencil.write_mask = int(mask & 0xFF);
  prlFunctionNotImplementedOK(PRL_FN_glStencilMask);
}

void __glim_StencilOp(GLenum fail, GLenum zfail, GLenum zpass) {
  PrlStencilState *s = &prlGc->a.stencil;
  s->fail = fail;
  s->zfail = zfail;
  s->zpass = zpass;
  prlFunctionNotImplementedOK(PRL_FN_glStencilOp);
}

void __glim_ClearIndex(GLfloat) { prlFunctionNotImplementedOK(PRL_FN_glClearIndex); }

void __glim_ReadBuffer(GLenum mode) {
  if (prlGc->in_begin) return prl_error(GL_INVALID_OPERATION, "zorrpix", 4094);
  switch (mode) {
    case GL_FRONT_LEFT: case GL_BACK_LEFT: case GL_FRONT: case GL_BACK: case GL_LEFT:
      prlGc->a.read_buffer = mode;
      return;
    // Right and auxiliary buffers are valid names for buffers not offered here, hence
    // GL_INVALID_OPERATION; a value that names no buffer gets GL_INVALID_ENUM. The stored read
    // buffer changes in neither case.
    case GL_FRONT_RIGHT: case GL_RIGHT: return prl_error(GL_INVALID_OPERATION, "zorrpix", 4109);
    case GL_BACK_RIGHT: return prl_error(GL_INVALID_OPERATION, "zorrpix", 4118);
    case GL_AUX0: case GL_AUX1: case GL_AUX2: case GL_AUX3:
      return prl_error(GL_INVALID_OPERATION, "zorrpix", 4124);
    default: return prl_error(GL_INVALID_ENUM, "zorrpix", 4129);
  }
}

void __glim_ReadPixels(GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, GLvoid *) {
  // Records the error and returns without writing to the caller's pixel memory.
  prl_error(GL_INVALID_OPERATION, "zorrpix", 3638);
}

GLint __glim_RenderMode(GLenum mode) {
  prlFunctionNotImplemented(PRL_FN_glRenderMode);
  // GL_RENDER is the only mode accepted. The result is 0 on success and on error alike, so only
  // the GL error tells them apart.
  if (prlGc->in_begin) return prl_error(GL_INVALID_OPERATION, "zorrendr", 50), 0;
  if (mode != GL_RENDER) return prl_error(GL_INVALID_ENUM, "zorrendr", 63), 0;
  prlGc->render_mode = GL_RENDER;
  return 0;
}

void RXP_prl_execute_glScissor(GlContext *gc, GLint x, GLint y, GLsizei w, GLsizei h) {
  // A negative size would reach the device as a clip window that ends
  // before it starts.
  if (w < 0 || h < 0) {
    RXP_prl_set_gl_error_fl(gc, GL_INVALID_VALUE, "zorscis", 40);
    return;
  }
  // The rectangle is stored whether or not the scissor test is on. Enabling the test later calls
  // the same realize function, which takes no arguments, so the store has to come first.
  gc->a.scissor = {x, y, w, h};
  RXP_prl_realize_glScissor();
}
void __glim_Scissor(GLint x, GLint y, GLsizei w, GLsizei h) {
  RXP_prl_execute_glScissor(prlGc, x, y, w, h);
}

void RXP_prl_execute_glViewport(GlContext *gc, GLint x, GLint y, GLsizei w, GLsizei h) {
  PrlViewport *v = &gc->a.viewport;
  if (gc->in_begin) {
    RXP_prl_set_gl_error_fl(gc, GL_INVALID_OPERATION, "zorview", 38);
    return;
  }
  // Both sizes are checked before anything is stored: a refused call leaves
  // the whole viewport record as it was.
  if (w < 0) {
    RXP_prl_set_gl_error_fl(gc, GL_INVALID_VALUE, "zorview", 46);
    return;
  }
  if (h < 0) {
    RXP_prl_set_gl_error_fl(gc, GL_INVALID_VALUE, "zorview", 58);
    return;
  }
  // An empty viewport is legal; its inverse is set to 1 to avoid dividing by zero.
  v->inv_width = w > 0 ? 1.0f / float(w) : 1.0f;
  v->inv_height = h > 0 ? 1.0f / float(h) : 1.0f;
  v->x = x;
  v->y = y;
  v->width = w;
  v->height = h;
  // Half-size and centre map -1..1 onto the window: x = 10 and w = 640 give scale 320 and offset
  // 330, so -1 lands on 10 and 1 on 650.
  v->x_scale = float(w) * 0.5f;
  v->x_offset = float(x) + v->x_scale;
  v->y_scale = float(h) * 0.5f;
  v->y_offset = float(y) + v->y_scale;
}
void __glim_Viewport(GLint x, GLint y, GLsizei w, GLsizei h) {
  RXP_prl_execute_glViewport(prlGc, x, y, w, h);
}

// Both calls are accepted and do nothing.
void __glim_Flush() {}
void __glim_Finish() {}
