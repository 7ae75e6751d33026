// Recording implementations of the back-end operations.

#include "prl_rec.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "prl_backend.h"
#include "prl_context.h"
#include "prl_local.h"
#include "prl_texture.h"

namespace {

std::vector<std::string> rec_log;
std::vector<PrlRecBlock> rec_blocks;
std::vector<std::vector<uint8_t>> rec_bitmaps;

void logf(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
void logf(const char *fmt, ...) {
  char buf[512];
  va_list ap;
  va_start(ap, fmt);
  vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  rec_log.push_back(buf);
}

[[maybe_unused]] void keep_block(const char *what, const PrimitiveBlock *b) {
  PrlRecBlock r;
  r.header = *b;
  r.header.vertices = nullptr;
  r.header.faces = nullptr;
  if (b->vertices && b->vertex_count > 0)
    r.vertices.assign(b->vertices, b->vertices + size_t(b->vertex_count) * size_t(b->stride));
  if (b->faces && b->face_count > 0) r.faces.assign(b->faces, b->faces + b->face_count);
  r.clip_state = prlGc ? prlGc->clip_state : -1;
  rec_blocks.push_back(r);
  logf("%s type=%u faces=%d verts=%d stride=%d flags=0x%x", what, b->type, b->face_count,
       b->vertex_count, b->stride, b->flags);
}

}  // namespace

const std::vector<std::string> &PRL_rec_log() { return rec_log; }
void PRL_rec_clear() {
  rec_log.clear();
  rec_blocks.clear();
  rec_bitmaps.clear();
}
std::vector<std::string> PRL_rec_find(const std::string &prefix) {
  std::vector<std::string> out;
  for (const std::string &s : rec_log)
    if (s.compare(0, prefix.size(), prefix) == 0) out.push_back(s);
  return out;
}
const std::vector<PrlRecBlock> &PRL_rec_blocks() { return rec_blocks; }
const std::vector<std::vector<uint8_t>> &PRL_rec_bitmaps() { return rec_bitmaps; }

#ifndef PRL_REC_D3D_STATE
// Realisers.
void RXP_prl_update_depth_state() {
  logf("depth_state test=%d mask=%d", (prlGc->a.en.enable & PRL_EN_DEPTH_TEST) ? 1 : 0,
       prlGc->a.depth.mask);
}
void RXP_prl_update_fog_state() {
  PrlFogState *f = &prlGc->a.fog;
  logf("fog_state on=%d params=%d color=%d", (prlGc->a.en.enable & PRL_EN_FOG) ? 1 : 0,
       f->params_changed, f->color_changed);
  f->params_changed = f->color_changed = 0;
}
void rxp_prl_polygon_cull_state() {
  GlContext *gc = prlGc;
  float s = RXP_prl_cull_sign(gc);
  logf("cull_state on=%d sign=%g", (gc->a.en.enable & PRL_EN_CULL_FACE) ? 1 : 0, double(s));
  gc->a.polygon.cull_sign = gc->handedness ? -s : s;
}
void RXP_prl_realize_glScissor() {
  PrlScissorState *s = &prlGc->a.scissor;
  logf("scissor on=%d %d %d %d %d", (prlGc->a.en.enable & PRL_EN_SCISSOR_TEST) ? 1 : 0, s->x, s->y,
       s->width, s->height);
}
void RXP_prl_update_texture_state() { logf("texture_state"); }

void RXP_prl_be_alpha_test_enable(int on) { logf("alpha_test_enable %d", on); }
void RXP_prl_be_blend_enable(int on) { logf("blend_enable %d", on); }
#endif
void rxp_prl_tex_bind(GLenum target, TextureObject *obj) {
  logf("tex_bind 0x%x %u", target, obj ? obj->name : 0u);
}
void RXP_prl_set_texture_env_mode() { logf("tex_env_mode 0x%x", prl_cur_unit(prlGc)->env_mode); }
void RXP_prl_set_texture_filter_min(TextureObject *obj) {
  logf("tex_filter_min %u 0x%x", obj->name, obj->min_filter);
}
void RXP_prl_set_texture_filter_mag(TextureObject *obj) {
  logf("tex_filter_mag %u 0x%x", obj->name, obj->mag_filter);
}
void RXP_prl_set_texture_wrap(TextureObject *obj) {
  logf("tex_wrap %u 0x%x 0x%x", obj->name, obj->wrap_s, obj->wrap_t);
}
void __glhd_TexImage2D(GLenum target, GLint level, GLint internalformat, GLsizei width,
                       GLsizei height, GLint border, GLenum format, GLenum type,
                       const GLvoid *pixels) {
  unsigned first = pixels ? *(const unsigned char *)pixels : 0u;
  logf("tex_image 0x%x %d %d %dx%d %d 0x%x 0x%x first=%u", target, level, internalformat, width,
       height, border, format, type, first);
}
void __glim_TexSubImage2D(GLenum target, GLint level, GLint xoffset, GLint yoffset, GLsizei width,
                          GLsizei height, GLenum format, GLenum type, const GLvoid *pixels) {
  unsigned first = pixels ? *(const unsigned char *)pixels : 0u;
  logf("tex_sub_image 0x%x %d %d %d %dx%d 0x%x 0x%x first=%u", target, level, xoffset, yoffset,
       width, height, format, type, first);
}
void RXP_prl_tex_free(TextureObject *obj) { logf("tex_free %u", obj->name); }
void RXP_prl_execute_glBitmap(GLsizei width, GLsizei height, GLfloat xorig, GLfloat yorig,
                              GLfloat xmove, GLfloat ymove, const GLubyte *bitmap) {
  logf("bitmap %dx%d %g %g %g %g first=%u", width, height, double(xorig), double(yorig),
       double(xmove), double(ymove), bitmap ? unsigned(bitmap[0]) : 0u);
  // Rows as the default unpack alignment lays them: whole 4-byte words.
  size_t bytes = bitmap && width > 0 && height > 0 ? size_t((width + 31) / 32 * 4) * size_t(height) : 0;
  rec_bitmaps.emplace_back(bitmap, bitmap + bytes);
  PrlCurrentState *c = &prlGc->a.current;
  if (c->raster_valid) {
    c->raster_pos[0] += xmove;
    c->raster_pos[1] += ymove;
  }
}
// Built without these when the pipeline's own renderers (the Direct3D
// emission) draw the blocks into the recording device instead.
#ifndef PRL_REC_NO_BLOCK_DRAW
void RXP_prl_dl_faces(const PrimitiveBlock *block) { keep_block("faces", block); }
void RXP_prl_dl_lines(const PrimitiveBlock *block, int mode) {
  (void)mode;
  keep_block("lines", block);
}
void RXP_prl_dl_points(const PrimitiveBlock *block) { keep_block("points", block); }
#endif
int RXP_prl_device_bind(GlContext *gc) {
  logf("device_bind %p", (void *)gc);
  return 0;
}
// The state push of make-current: one line with everything the push
// sends, the alpha reference exactly as the context holds it.
void RXP_prl_context_init_hw() {
  const GlContext *gc = prlGc;
  const PrlAttribState *a = &gc->a;
  const PrlTexUnit *u = &a->texture.units[a->texture.selected];
  logf("init_hw bind=%u cull=%d scissor=%d %d %d %d %d viewport=%d %d %d %d alpha=0x%x %.9g "
       "blend=0x%x 0x%x draw=0x%x depth=%d 0x%x %d",
       u->bound_name[PRL_BIND_2D], (a->en.enable & PRL_EN_CULL_FACE) ? 1 : 0,
       (a->en.enable & PRL_EN_SCISSOR_TEST) ? 1 : 0, a->scissor.x, a->scissor.y, a->scissor.width,
       a->scissor.height, a->viewport.x, a->viewport.y, a->viewport.width, a->viewport.height,
       a->colorbuf.alpha_func, double(a->colorbuf.alpha_ref), a->colorbuf.blend_src,
       a->colorbuf.blend_dst, a->colorbuf.draw_buffer, (a->en.enable & PRL_EN_DEPTH_TEST) ? 1 : 0,
       a->depth.func, a->depth.mask);
}
int RXI_prl_swap_buffers() {
  logf("swap");
  return 0;
}

#ifndef PRL_REC_D3D_STATE
// The executors this back end takes whole: the standard forms plus a log
// line for the device effect.
void __glim_AlphaFunc(GLenum func, GLclampf ref) {
  // The device takes the reference scaled to 0..256, truncated.
  if (RXP_prl_std_AlphaFunc(func, ref) == 0)
    logf("alpha_func 0x%x %.9g device_ref=%.0f", func, double(ref), std::trunc(double(ref) * 256.0));
}
void __glim_BlendFunc(GLenum s, GLenum d) {
  if (RXP_prl_std_BlendFunc(s, d) == 0) logf("blend_func 0x%x 0x%x", s, d);
}
void __glim_DepthFunc(GLenum func) {
  if (RXP_prl_std_DepthFunc(func) != 0) return;
  logf("depth_func 0x%x", func);
  RXP_prl_std_DepthFunc_store(func);
}
void __glim_DepthMask(GLboolean flag) {
  RXP_prl_std_DepthMask(flag);
  if (prlGc->a.en.enable & PRL_EN_DEPTH_TEST) logf("depth_mask %d", flag);
}
void __glim_DrawBuffer(GLenum mode) {
  if (RXP_prl_std_DrawBuffer(mode) == 0) logf("draw_buffer 0x%x", mode);
}
void __glim_Clear(GLbitfield mask) {
  logf("clear color=%d depth=%d", (mask & GL_COLOR_BUFFER_BIT) ? 1 : 0,
       (mask & GL_DEPTH_BUFFER_BIT) ? 1 : 0);
}
void __glim_ClearColor(GLclampf r, GLclampf g, GLclampf b, GLclampf a) {
  RXP_prl_std_ClearColor(r, g, b, a);
  logf("clear_color %g %g %g", double(r), double(g), double(b));
}
void __glim_ClearDepth(GLclampd depth) { RXP_prl_std_ClearDepth(depth); }
void __glim_ColorMask(GLboolean r, GLboolean g, GLboolean b, GLboolean a) {
  RXP_prl_std_ColorMask(r, g, b, a);
  logf("color_mask %d %d %d %d", r, g, b, a);
}
void __glim_BindTexture(GLenum target, GLuint name) { RXP_prl_std_BindTexture(target, name); }
void __glim_TexParameterfv(GLenum target, GLenum pname, const GLfloat *params) {
  RXP_prl_std_TexParameterfv(target, pname, params);
}
const GLubyte *__glim_GetString(GLenum name) { return RXP_prl_std_GetString(name); }

// As lanthor: the operating-system string tells Windows 98 from 95.
const int RXP_prl_os_string_tells_win98 = 1;

#endif

// The recording back end's library start-up: the library and one current
// context, as the shared library's first context creation does. The Glide
// back end has its own (one context per board).
int RXI_prl_init() {
  RXP_prl_library_startup();
  RXP_prl_context_create(&prlGc);
  return 0;
}

// The recording back end offers no entries by name: every lookup answers
// null, as the Glide back end does for a name it does not know, so callers
// exercise their path without the entry (the toolkit's clipper switch).
extern "C" void (*wglGetProcAddress(const char *))(void) { return nullptr; }
