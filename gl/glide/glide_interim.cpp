// Interim forms of the back-end operations that the Glide state, texture and
// rasteriser modules supply. They keep the library linkable and the context
// state right (the core's standard executors), and send the few Glide calls
// the device layer and its tests rely on: the whole-state push clears both
// buffers and sets the combine units, a clear clears. Each function here is
// removed when its module takes it over.

#include <cstring>

#include "glide_local.h"
#include "prl_local.h"

namespace {

inline GlideUnit *OpenUnit() {
  GlideUnit *u = rxp_glide_unit_current;
  return u && u->open ? u : nullptr;
}

GrColor_t Packed(const float c[4]) {
  uint32_t r = (uint32_t)(c[0] * 255.0f), g = (uint32_t)(c[1] * 255.0f);
  uint32_t b = (uint32_t)(c[2] * 255.0f), a = (uint32_t)(c[3] * 255.0f);
  return (r << 24) | (g << 16) | (b << 8) | a;
}

}  // namespace

void RXP_prl_update_depth_state() {}
void RXP_prl_update_fog_state() {}
void rxp_prl_polygon_cull_state() {
  if (prlGc) prlGc->a.polygon.cull_sign = RXP_prl_cull_sign(prlGc);
}
void RXP_prl_realize_glScissor() {}
void RXP_prl_update_texture_state() {}
void RXP_prl_be_alpha_test_enable(int) {}
void RXP_prl_be_blend_enable(int) {}
void rxp_prl_tex_bind(GLenum, TextureObject *) {}
void RXP_prl_set_texture_env_mode() {}
void RXP_prl_set_texture_filter_min(TextureObject *) {}
void RXP_prl_set_texture_filter_mag(TextureObject *) {}
void RXP_prl_set_texture_wrap(TextureObject *) {}
void __glhd_TexImage2D(GLenum, GLint, GLint, GLsizei, GLsizei, GLint, GLenum, GLenum,
                       const GLvoid *) {}
void __glim_TexSubImage2D(GLenum, GLint, GLint, GLint, GLsizei, GLsizei, GLenum, GLenum,
                          const GLvoid *) {}
void RXP_prl_tex_free(TextureObject *) {}
void RXP_prl_execute_glBitmap(GLsizei, GLsizei, GLfloat, GLfloat, GLfloat, GLfloat,
                              const GLubyte *) {}
void RXP_prl_dl_faces(const PrimitiveBlock *) {}
void RXP_prl_dl_lines(const PrimitiveBlock *, int) {}
void RXP_prl_dl_points(const PrimitiveBlock *) {}

void RXP_prl_context_init_hw() {
  if (!OpenUnit()) return;
  grColorMask(FXTRUE, FXTRUE);
  grDepthMask(FXTRUE);
  grRenderBuffer(GR_BUFFER_FRONTBUFFER);
  grBufferClear(0, 255, 0xffff);
  grRenderBuffer(GR_BUFFER_BACKBUFFER);
  grBufferClear(0, 255, 0xffff);
  grConstantColorValue(0xffffffff);
  guColorCombineFunction(GR_COLORCOMBINE_ITRGB);
  guAlphaSource(GR_ALPHASOURCE_ITERATED_ALPHA);
}

void __glim_AlphaFunc(GLenum func, GLclampf ref) { RXP_prl_std_AlphaFunc(func, ref); }
void __glim_BlendFunc(GLenum s, GLenum d) { RXP_prl_std_BlendFunc(s, d); }
void __glim_DepthFunc(GLenum func) {
  if (RXP_prl_std_DepthFunc(func) == 0) RXP_prl_std_DepthFunc_store(func);
}
void __glim_DepthMask(GLboolean flag) { RXP_prl_std_DepthMask(flag); }
void __glim_DrawBuffer(GLenum mode) { RXP_prl_std_DrawBuffer(mode); }
void __glim_Clear(GLbitfield mask) {
  if (!prlGc || !OpenUnit() || !(mask & GL_COLOR_BUFFER_BIT)) return;
  grBufferClear(Packed(prlGc->a.colorbuf.clear_color), 255,
                (FxU16)(prlGc->a.depth.clear * 65535.0));
}
void __glim_ClearColor(GLclampf r, GLclampf g, GLclampf b, GLclampf a) {
  RXP_prl_std_ClearColor(r, g, b, a);
}
void __glim_ClearDepth(GLclampd depth) { RXP_prl_std_ClearDepth(depth); }
void __glim_ColorMask(GLboolean r, GLboolean g, GLboolean b, GLboolean a) {
  RXP_prl_std_ColorMask(r, g, b, a);
}
void __glim_BindTexture(GLenum target, GLuint name) { RXP_prl_std_BindTexture(target, name); }
void __glim_TexParameterfv(GLenum target, GLenum pname, const GLfloat *params) {
  RXP_prl_std_TexParameterfv(target, pname, params);
}
const GLubyte *__glim_GetString(GLenum name) { return RXP_prl_std_GetString(name); }
