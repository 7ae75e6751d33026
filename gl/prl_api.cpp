// The entry layer: for every call it decides whether the call is recorded
// into the display list being compiled, executed at once, or both. A call
// made while no context is current does nothing.

#include <cmath>
#include <type_traits>

#include "prl_local.h"
#include "prl_trace.h"

namespace {

// Traces the call (prl_trace.h), records it when compiling, then executes
// it when executing.
template <typename... A>
inline void dispatch(const char *name, void (*rec)(A...), void (*exe)(A...),
                     std::type_identity_t<A>... a) {
  // The context pointer is read once and kept in a local, so the flag tests below work on the same
  // context. The argument types are deduced from rec and exe alone, because std::type_identity_t
  // bars deduction from a. Recorder and executor must therefore have identical parameter lists,
  // and the arguments convert to those types as in a plain call.
  GlContext *gc = prlGc;
  // Without a context the call leaves before it is traced, so a trace holds only calls that had a
  // context to act on.
  if (!gc) return;
  // The trace comes ahead of both flag tests, so a call that is only being recorded is traced too.
  // It shows the values handed to dispatch, which for glClearColor means the clamped ones.
  if (prl_tracing()) prl_trace_call(name, a...);
  // The two flags are tested separately, not as alternatives. With both set, the call is recorded
  // first and then executed with the same argument values.
  if (gc->compile_flag) rec(a...);
  if (gc->execute_flag) exe(a...);
}

// The same for the image and name-list calls, which trace themselves.
template <typename... A>
inline void dispatch_untraced(void (*rec)(A...), void (*exe)(A...), std::type_identity_t<A>... a) {
  // Same flow as dispatch, but without a name parameter. The caller must run its own trace
  // function before coming here, or the call goes untraced.
  GlContext *gc = prlGc;
  if (!gc) return;
  if (gc->compile_flag) rec(a...);
  if (gc->execute_flag) exe(a...);
}

// The order of the tests settles the odd input: NaN fails both comparisons and ends as 0. For
// example 1.5 gives 1, -0.25 gives 0 and 0.5 stays 0.5.
float clamp01(float v) { return v > 1.0f ? 1.0f : (v >= 0.0f ? v : 0.0f); }

// Exactly two targets count as texture units, so supporting another unit in the selection entries
// starts with this test.
bool is_unit(GLenum t) { return t == GL_TEXTURE0_SGIS || t == GL_TEXTURE1_SGIS; }

// The checks shared by the three SGIS selection entries.
bool select_ok(GLenum target) {
  // prlGc is read below without a test, so callers must check it first. The target is judged
  // before the glBegin state: a bad target between glBegin and glEnd reports GL_INVALID_ENUM, not
  // GL_INVALID_OPERATION. The comma expression raises the error and then yields false.
  if (!is_unit(target)) return prl_error(GL_INVALID_ENUM, "zormtxr", 60), false;
  if (prlGc->in_begin) return prl_error(GL_INVALID_OPERATION, "zormtxr", 63), false;
  return true;
}

}  // namespace

extern "C" {

// ---------------------------------------------------------------------------
// Dispatching entries
// ---------------------------------------------------------------------------

void glAlphaFunc(GLenum func, GLclampf ref) { dispatch("glAlphaFunc", __gllc_AlphaFunc, __glim_AlphaFunc, func, ref); }
void glBindTexture(GLenum target, GLuint texture) {
  dispatch("glBindTexture", __gllc_BindTexture, __glim_BindTexture, target, texture);
}
// The EXT names forward to the core entry instead of dispatching themselves, so they share its
// recorder and executor and appear in a trace under the core name.
void glBindTextureEXT(GLenum target, GLuint texture) { glBindTexture(target, texture); }
void glBitmap(GLsizei width, GLsizei height, GLfloat xorig, GLfloat yorig, GLfloat xmove,
              GLfloat ymove, const GLubyte *bitmap) {
  prl_trace_bitmap(width, height, xorig, yorig, xmove, ymove, bitmap);
  dispatch_untraced(__gllc_Bitmap, __glim_Bitmap, width, height, xorig, yorig, xmove, ymove, bitmap);
}
void glBlendFunc(GLenum sfactor, GLenum dfactor) {
  dispatch("glBlendFunc", __gllc_BlendFunc, __glim_BlendFunc, sfactor, dfactor);
}
void glCallList(GLuint list) { dispatch("glCallList", __gllc_CallList, __glim_CallList, list); }
void glCallLists(GLsizei n, GLenum type, const GLvoid *lists) {
  // The trace call sits outside dispatch_untraced and so needs its own context test; the helper
  // repeats the test for the recording and executing part.
  if (prlGc) prl_trace_call_lists(n, type, lists);
  dispatch_untraced(__gllc_CallLists, __glim_CallLists, n, type, lists);
}
void glClear(GLbitfield mask) { dispatch("glClear", __gllc_Clear, __glim_Clear, mask); }
void glClearColor(GLclampf r, GLclampf g, GLclampf b, GLclampf a) {
  // Clamping happens before dispatch, so the trace, the display list and the immediate path all
  // get the same values in 0 to 1. A call with (1.5, -1, 0.5, 1) arrives as (1, 0, 0.5, 1).
  dispatch("glClearColor", __gllc_ClearColor, __glim_ClearColor, clamp01(r), clamp01(g), clamp01(b), clamp01(a));
}
void glClearDepth(GLclampd depth) {
  // Clamped in double, ahead of dispatch, so a recorded clear depth is already in 0 to 1 when the
  // list is replayed.
  double d = depth > 1.0 ? 1.0 : (depth >= 0.0 ? depth : 0.0);  // NaN gives 0
  dispatch("glClearDepth", __gllc_ClearDepth, __glim_ClearDepth, d);
}
void glClearIndex(GLfloat c) { dispatch("glClearIndex", __gllc_ClearIndex, __glim_ClearIndex, c); }
void glClearStencil(GLint s) { dispatch("glClearStencil", __gllc_ClearStencil, __glim_ClearStencil, s); }
void glColor4fv(const GLfloat *v) { dispatch("glColor4fv", __gllc_Color4fv, __glim_Color4fv, v); }
void glColorMask(GLboolean r, GLboolean g, GLboolean b, GLboolean a) {
  dispatch("glColorMask", __gllc_ColorMask, __glim_ColorMask, r, g, b, a);
}
void glColorMaterial(GLenum face, GLenum mode) {
  dispatch("glColorMaterial", __gllc_ColorMaterial, __glim_ColorMaterial, face, mode);
}
void glCullFace(GLenum mode) { dispatch("glCullFace", __gllc_CullFace, __glim_CullFace, mode); }
void glDeleteTextures(GLsizei n, const GLuint *textures) {
  dispatch("glDeleteTextures", __gllc_DeleteTextures, __glim_DeleteTextures, n, textures);
}
// Forwards to the core entry, so a change to how textures are deleted need only be made once.
void glDeleteTexturesEXT(GLsizei n, const GLuint *textures) { glDeleteTextures(n, textures); }
void glDepthFunc(GLenum func) { dispatch("glDepthFunc", __gllc_DepthFunc, __glim_DepthFunc, func); }
void glDepthMask(GLboolean flag) { dispatch("glDepthMask", __gllc_DepthMask, __glim_DepthMask, flag); }
void glDepthRange(GLclampd n, GLclampd f) { dispatch("glDepthRange", __gllc_DepthRange, __glim_DepthRange, n, f); }
void glDetailTexFuncSGIS(GLenum target, GLsizei n, const GLfloat *points) {
  // The context has to be tested here as well as in dispatch, because the checks that follow read
  // prlGc and raise errors.
  if (!prlGc) return;
  if (target != GL_TEXTURE_2D) return prl_error(GL_INVALID_ENUM, "zortxgen", 870);
  // Both ends are allowed: n may be 0 or exactly PRL_DETAIL_POINTS. The count is checked before
  // points is handed on, so recorder and executor see only counts within that limit.
  if (n < 0 || n > PRL_DETAIL_POINTS) return prl_error(GL_INVALID_VALUE, "zortxgen", 873);
  // A call that fails one of these checks returns before dispatch. It is neither traced nor
  // recorded, and its error is raised at the call itself, even while a list is being compiled.
  if (prlGc->in_begin) return prl_error(GL_INVALID_OPERATION, "zortxgen", 876);
  dispatch("glDetailTexFuncSGIS", __gllc_DetailTexFuncSGIS, __glim_DetailTexFuncSGIS, target, n, points);
}
void glDisable(GLenum cap) { dispatch("glDisable", __gllc_Disable, __glim_Disable, cap); }
void glDrawBuffer(GLenum mode) { dispatch("glDrawBuffer", __gllc_DrawBuffer, __glim_DrawBuffer, mode); }
void glEnable(GLenum cap) { dispatch("glEnable", __gllc_Enable, __glim_Enable, cap); }
void glFogfv(GLenum pname, const GLfloat *params) { dispatch("glFogfv", __gllc_Fogfv, __glim_Fogfv, pname, params); }
void glFrontFace(GLenum mode) { dispatch("glFrontFace", __gllc_FrontFace, __glim_FrontFace, mode); }
void glHint(GLenum target, GLenum mode) { dispatch("glHint", __gllc_Hint, __glim_Hint, target, mode); }
void glLightModelfv(GLenum pname, const GLfloat *params) {
  dispatch("glLightModelfv", __gllc_LightModelfv, __glim_LightModelfv, pname, params);
}
void glLightfv(GLenum light, GLenum pname, const GLfloat *params) {
  dispatch("glLightfv", __gllc_Lightfv, __glim_Lightfv, light, pname, params);
}
void glLineStipple(GLint factor, GLushort pattern) {
  dispatch("glLineStipple", __gllc_LineStipple, __glim_LineStipple, factor, pattern);
}
void glLineWidth(GLfloat width) { dispatch("glLineWidth", __gllc_LineWidth, __glim_LineWidth, width); }
void glListBase(GLuint base) { dispatch("glListBase", __gllc_ListBase, __glim_ListBase, base); }
void glLoadIdentity() { dispatch("glLoadIdentity", __gllc_LoadIdentity, __glim_LoadIdentity); }
void glLoadMatrixf(const GLfloat *m) { dispatch("glLoadMatrixf", __gllc_LoadMatrixf, __glim_LoadMatrixf, m); }
void glMaterialfv(GLenum face, GLenum pname, const GLfloat *params) {
  dispatch("glMaterialfv", __gllc_Materialfv, __glim_Materialfv, face, pname, params);
}
void glMatrixMode(GLenum mode) { dispatch("glMatrixMode", __gllc_MatrixMode, __glim_MatrixMode, mode); }
void glMultMatrixf(const GLfloat *m) {
  if (!prlGc) return;
  // The glBegin test sits in this entry, so the builders that end here, such as glRotatef,
  // glFrustum and glOrtho, are covered by it and need no test of their own. A refused matrix is
  // not traced or recorded.
  if (prlGc->in_begin) return prl_error(GL_INVALID_OPERATION, "zormatrx", 760);
  dispatch("glMultMatrixf", __gllc_MultMatrixf, __glim_MultMatrixf, m);
}
void glMultiTexCoord4fvSGIS(GLenum target, const GLfloat *v) {
  dispatch("glMultiTexCoord4fvSGIS", __gllc_MultiTexCoord4fvSGIS, __glim_MultiTexCoord4fvSGIS, target, v);
}
void glNormal3fv(const GLfloat *v) { dispatch("glNormal3fv", __gllc_Normal3fv, __glim_Normal3fv, v); }
void glPointSize(GLfloat size) { dispatch("glPointSize", __gllc_PointSize, __glim_PointSize, size); }
void glPolygonMode(GLenum face, GLenum mode) {
  dispatch("glPolygonMode", __gllc_PolygonMode, __glim_PolygonMode, face, mode);
}
void glPopAttrib() { dispatch("glPopAttrib", __gllc_PopAttrib, __glim_PopAttrib); }
void glPopMatrix() { dispatch("glPopMatrix", __gllc_PopMatrix, __glim_PopMatrix); }
void glPushAttrib(GLbitfield mask) { dispatch("glPushAttrib", __gllc_PushAttrib, __glim_PushAttrib, mask); }
void glPushMatrix() { dispatch("glPushMatrix", __gllc_PushMatrix, __glim_PushMatrix); }
void glRasterPos4fv(const GLfloat *v) { dispatch("glRasterPos4fv", __gllc_RasterPos4fv, __glim_RasterPos4fv, v); }
void glReadBuffer(GLenum mode) { dispatch("glReadBuffer", __gllc_ReadBuffer, __glim_ReadBuffer, mode); }
void glScalef(GLfloat x, GLfloat y, GLfloat z) { dispatch("glScalef", __gllc_Scalef, __glim_Scalef, x, y, z); }
void glScissor(GLint x, GLint y, GLsizei width, GLsizei height) {
  dispatch("glScissor", __gllc_Scissor, __glim_Scissor, x, y, width, height);
}
void glSelectTextureSGIS(GLenum target) {
  // The order of the two conditions matters: select_ok reads through prlGc, so the null test must
  // short-circuit ahead of it. On failure select_ok has already raised the error and nothing is
  // dispatched.
  if (prlGc && select_ok(target)) dispatch("glSelectTextureSGIS", __gllc_SelectTextureSGIS, __glim_SelectTextureSGIS, target);
}
void glSelectTextureCoordSetSGIS(GLenum target) {
  // Same gate as glSelectTextureSGIS; only the recorder and executor differ, so the selection
  // entries report the same errors for the same mistakes.
  if (prlGc && select_ok(target))
    dispatch("glSelectTextureCoordSetSGIS", __gllc_SelectTextureCoordSetSGIS, __glim_SelectTextureCoordSetSGIS, target);
}
void glSelectTextureTransformSGIS(GLenum target) {
  if (prlGc && select_ok(target))
    dispatch("glSelectTextureTransformSGIS", __gllc_SelectTextureTransformSGIS, __glim_SelectTextureTransformSGIS, target);
}
void glShadeModel(GLenum mode) { dispatch("glShadeModel", __gllc_ShadeModel, __glim_ShadeModel, mode); }
void glStencilFunc(GLenum func, GLint ref, GLuint mask) {
  dispatch("glStencilFunc", __gllc_StencilFunc, __glim_StencilFunc, func, ref, mask);
}
void glStencilMask(GLuint mask) { dispatch("glStencilMask", __gllc_StencilMask, __glim_StencilMask, mask); }
void glStencilOp(GLenum fail, GLenum zfail, GLenum zpass) {
  dispatch("glStencilOp", __gllc_StencilOp, __glim_StencilOp, fail, zfail, zpass);
}
void glTexCoord2fv(const GLfloat *v) { dispatch("glTexCoord2fv", __gllc_TexCoord2fv, __glim_TexCoord2fv, v); }
void glTexEnvfv(GLenum target, GLenum pname, const GLfloat *params) {
  dispatch("glTexEnvfv", __gllc_TexEnvfv, __glim_TexEnvfv, target, pname, params);
}
void glTexGenfv(GLenum coord, GLenum pname, const GLfloat *params) {
  dispatch("glTexGenfv", __gllc_TexGenfv, __glim_TexGenfv, coord, pname, params);
}
void glTexImage2D(GLenum target, GLint level, GLint internalformat, GLsizei width, GLsizei height,
                  GLint border, GLenum format, GLenum type, const GLvoid *pixels) {
  // The image calls have a trace function of their own that takes the full image description. It
  // runs before the dispatch, so the call is traced whether it is then recorded, executed or both.
  if (prlGc) prl_trace_tex_image(target, level, internalformat, width, height, border, format, type,
                                 pixels);
  dispatch_untraced(__gllc_TexImage2D, __glim_TexImage2D, target, level, internalformat, width,
                    height, border, format, type, pixels);
}
void glTexParameterfv(GLenum target, GLenum pname, const GLfloat *params) {
  dispatch("glTexParameterfv", __gllc_TexParameterfv, __glim_TexParameterfv, target, pname, params);
}
void glTexSubImage2D(GLenum target, GLint level, GLint xoffset, GLint yoffset, GLsizei width,
                     GLsizei height, GLenum format, GLenum type, const GLvoid *pixels) {
  // The guard covers only the trace; dispatch_untraced makes its own context test before it
  // records or executes.
  if (prlGc) prl_trace_tex_sub_image(target, level, xoffset, yoffset, width, height, format, type,
                                     pixels);
  dispatch_untraced(__gllc_TexSubImage2D, __glim_TexSubImage2D, target, level, xoffset, yoffset,
                    width, height, format, type, pixels);
}
void glTexSubImage2DEXT(GLenum target, GLint level, GLint xoffset, GLint yoffset, GLsizei width,
                        GLsizei height, GLenum format, GLenum type, const GLvoid *pixels) {
  // Passes all arguments on unchanged, so tracing, recording and execution are those of the core
  // entry.
  glTexSubImage2D(target, level, xoffset, yoffset, width, height, format, type, pixels);
}
void glTranslatef(GLfloat x, GLfloat y, GLfloat z) {
  dispatch("glTranslatef", __gllc_Translatef, __glim_Translatef, x, y, z);
}
void glViewport(GLint x, GLint y, GLsizei width, GLsizei height) {
  dispatch("glViewport", __gllc_Viewport, __glim_Viewport, x, y, width, height);
}

// ---------------------------------------------------------------------------
// Immediate-only entries (never recorded)
// ---------------------------------------------------------------------------

void glGetBooleanv(GLenum pname, GLboolean *params) { __glim_GetBooleanv(pname, params); }
void glGetIntegerv(GLenum pname, GLint *params) { __glim_GetIntegerv(pname, params); }
void glGetFloatv(GLenum pname, GLfloat *params) { __glim_GetFloatv(pname, params); }
void glGetDoublev(GLenum pname, GLdouble *params) { __glim_GetDoublev(pname, params); }
GLenum glGetError() { return __glim_GetError(); }
const GLubyte *glGetString(GLenum name) {
  // With no current context the result is a null pointer, so callers must test it before using it
  // as a string.
  return prlGc ? __glim_GetString(name) : nullptr;
}
GLboolean glIsEnabled(GLenum cap) { return __glim_IsEnabled(cap); }
// Returns 0 without a context. That is also what OpenGL returns when no lists could be allocated,
// so a caller needs just one failure test.
GLuint glGenLists(GLsizei range) { return prlGc ? __glim_GenLists(range) : 0; }
GLboolean glIsList(GLuint list) { return prlGc ? __glim_IsList(list) : GL_FALSE; }
void glGenTextures(GLsizei n, GLuint *textures) {
  // Without a context the array is left unwritten, so the caller's names keep whatever values they
  // had.
  if (prlGc) __glim_GenTextures(n, textures);
}
void glGenTexturesEXT(GLsizei n, GLuint *textures) { glGenTextures(n, textures); }
GLboolean glIsTexture(GLuint texture) { return prlGc ? __glim_IsTexture(texture) : GL_FALSE; }
GLboolean glIsTextureEXT(GLuint texture) { return glIsTexture(texture); }
GLboolean glAreTexturesResident(GLsizei n, const GLuint *textures, GLboolean *residences) {
  // Without a context the answer is GL_FALSE and residences is not written. A caller that wants
  // the single flags needs a current context.
  return prlGc ? __glim_AreTexturesResident(n, textures, residences) : GL_FALSE;
}
GLboolean glAreTexturesResidentEXT(GLsizei n, const GLuint *textures, GLboolean *residences) {
  return glAreTexturesResident(n, textures, residences);
}
void glGetTexGenfv(GLenum coord, GLenum pname, GLfloat *params) {
  if (prlGc) __glim_GetTexGenfv(coord, pname, params);
}
void glGetTexGeniv(GLenum coord, GLenum pname, GLint *params) {
  if (prlGc) __glim_GetTexGeniv(coord, pname, params);
}
void glGetTexGendv(GLenum coord, GLenum pname, GLdouble *params) {
  if (prlGc) __glim_GetTexGendv(coord, pname, params);
}
void glGetDetailTexFuncSGIS(GLenum target, GLfloat *points) {
  // Mirrors the checks of glDetailTexFuncSGIS apart from the count, which a query does not take.
  // On each early return points stays unwritten.
  if (!prlGc) return;
  if (target != GL_TEXTURE_2D) return prl_error(GL_INVALID_ENUM, "zortxgen", 930);
  if (prlGc->in_begin) return prl_error(GL_INVALID_OPERATION, "zortxgen", 933);
  __glim_GetDetailTexFuncSGIS(target, points);
}
// Without a context the result is 0, the same value a mode change can return when there are no
// hits or feedback values to report.
GLint glRenderMode(GLenum mode) { return prlGc ? __glim_RenderMode(mode) : 0; }
void glFlush() {
  if (prlGc) __glim_Flush();
}
void glFinish() {
  if (prlGc) __glim_Finish();
}
void glPixelStorei(GLenum pname, GLint param) {
  // This entry has no recorder to hand to dispatch, so it makes the context and trace tests
  // itself.
  if (prlGc && prl_tracing()) prl_trace_call("glPixelStorei", pname, param);
  if (prlGc && prlGc->execute_flag) __glim_PixelStorei(pname, param);
}
void glReadPixels(GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type,
                  GLvoid *pixels) {
  if (prlGc && prlGc->execute_flag) __glim_ReadPixels(x, y, width, height, format, type, pixels);
}

// ---------------------------------------------------------------------------
// Material queries
// ---------------------------------------------------------------------------

namespace {

// Returns the value count (0 after an error).
int material_values(GLenum face, GLenum pname, float *out) {
  // Reads prlGc without a null test; both callers return early when there is no context. out must
  // have room for four floats, the largest count returned.
  GlContext *gc = prlGc;
  if (gc->in_begin) return prl_error(GL_INVALID_OPERATION, "zorcolor", 300), 0;
  // Only a single face can be queried, so GL_FRONT_AND_BACK is an error. Both accepted faces read
  // the same material record below, so they give the same values.
  if (face != GL_FRONT && face != GL_BACK) return prl_error(GL_INVALID_ENUM, "zorcolor", 305), 0;
  const PrlMaterial *m = &gc->a.lighting.material;
  switch (pname) {
    // The 16 bytes are four floats of 4 bytes each. The returned count must match what was
    // written, because the callers copy exactly that many values.
    case GL_AMBIENT: memcpy(out, m->ambient, 16); return 4;
    case GL_DIFFUSE: memcpy(out, m->diffuse, 16); return 4;
    case GL_SPECULAR: memcpy(out, m->specular, 16); return 4;
    case GL_EMISSION: memcpy(out, m->emission, 16); return 4;
    // Shininess is one number, so the count is 1; glGetMaterialiv relies on that count.
    case GL_SHININESS: out[0] = m->shininess; return 1;
    // No state is read for the colour indexes: the answer is three zeros.
    case GL_COLOR_INDEXES: out[0] = out[1] = out[2] = 0; return 3;
    // A count of 0 tells the callers that out was not filled, so they copy nothing.
    default: return prl_error(GL_INVALID_ENUM, "zorcolor", 320), 0;
  }
}

}  // namespace

void glGetMaterialfv(GLenum face, GLenum pname, GLfloat *params) {
  if (!prlGc) return;
  // Values go through a local buffer whose elements are unset until material_values fills them, so
  // just the first n may be read. GL_AMBIENT writes four values to params, GL_SHININESS one, and
  // an error leaves params untouched.
  float v[4];
  int n = material_values(face, pname, v);
  for (int i = 0; i < n; i++) params[i] = v[i];
}

void glGetMaterialiv(GLenum face, GLenum pname, GLint *params) {
  if (!prlGc) return;
  float v[4];
  int n = material_values(face, pname, v);
  // Shininess is a plain number, not a colour, so it is rounded rather than scaled: 12.5 gives 13.
  // Testing n as well keeps the unset v[0] from being read after an error.
  if (pname == GL_SHININESS && n == 1) {
    params[0] = GLint(std::lround(v[0]));
    return;
  }
  // Colours map 1.0 to the largest GLint. The product is formed in double because a float cannot
  // hold 2147483647 exactly and would round it up to 2147483648, one too many for a GLint. The
  // cast truncates, so 0.5 gives 1073741823.
  for (int i = 0; i < n; i++) params[i] = GLint(double(v[i]) * 2147483647.0);
}

}  // extern "C"
