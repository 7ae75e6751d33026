// Internals of the GL library core shared between its modules.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "prl_backend.h"
#include "prl_context.h"
#include "prl_functab.h"
#include "prl_public.h"
#include "r_public.h"

// ---------------------------------------------------------------------------
// Library-wide state (prl_context.cpp)
// ---------------------------------------------------------------------------
extern GlContext *prlGc;
extern GlContext *prl_first_context, *prl_last_context;
extern int prl_lib_initialised;
extern int prl_verbosity;
extern int prl_mipmap_enabled;
extern int prl_pooling_off;
extern int prl_specular_disabled;
extern int prl_detail_via_ia;
extern int prl_print_version;

void RXP_prl_library_startup();

// ---------------------------------------------------------------------------
// Errors (prl_error.cpp)
// ---------------------------------------------------------------------------
void RXP_prl_set_gl_error_fl(GlContext *gc, GLenum code, const char *file, int line);
void RXP_prl_set_gl_error_quiet_fl(GlContext *gc, GLenum code, const char *file, int line);
void RXP_prl_set_gl_error(GlContext *gc, GLenum code);
void RXP_prl_set_gl_error_quiet(GlContext *gc, GLenum code);
const char *RXP_prl_gl_error_name(GLenum code, char *buffer64);
// Records `code` in the current context, naming the raising module and line.
inline void prl_error(GLenum code, const char *module, int line) {
  RXP_prl_set_gl_error_fl(prlGc, code, module, line);
}

// ---------------------------------------------------------------------------
// Function-name table (prl_functab.cpp)
// ---------------------------------------------------------------------------
void RXP_prl_func_tab_init();
int RXP_prl_func_tab_check();  // index of the first row out of order, or -1

// ---------------------------------------------------------------------------
// Display-list table and records (prl_list.cpp)
// ---------------------------------------------------------------------------
enum : uint32_t {
  RXK_PRL_OP_NO_OP = 1,
  RXK_PRL_OP_CALL_VIA_POINTER = 2,
  RXK_PRL_OP_FACES = 3,
  RXK_PRL_OP_LINES = 4,
  RXK_PRL_OP_POINTS = 5,
  RXK_PRL_OP_glAlphaFunc = 6,
  RXK_PRL_OP_glBindTexture = 7,
  RXK_PRL_OP_glBitmap = 8,
  RXK_PRL_OP_glBlendFunc = 9,
  RXK_PRL_OP_glCallList = 10,
  RXK_PRL_OP_glCallLists = 11,
  RXK_PRL_OP_glClear = 12,
  RXK_PRL_OP_glClearColor = 13,
  RXK_PRL_OP_glClearDepth = 14,
  RXK_PRL_OP_glColorfv = 15,
  RXK_PRL_OP_glColorMask = 16,
  RXK_PRL_OP_glColorMaterial = 17,
  RXK_PRL_OP_glCullFace = 18,
  RXK_PRL_OP_glDeleteTextures = 19,
  RXK_PRL_OP_glDepthFunc = 20,
  RXK_PRL_OP_glDepthMask = 21,
  RXK_PRL_OP_glDepthRange = 22,
  RXK_PRL_OP_DetailTexFuncSGIS = 23,
  RXK_PRL_OP_glDisable = 24,
  RXK_PRL_OP_glDrawBuffer = 25,
  RXK_PRL_OP_glEnable = 26,
  RXK_PRL_OP_glEndList = 27,
  RXK_PRL_OP_glFinish = 28,
  RXK_PRL_OP_glFlush = 29,
  RXK_PRL_OP_glFogfv = 30,
  RXK_PRL_OP_glFrontFace = 31,
  RXK_PRL_OP_glHint = 32,
  RXK_PRL_OP_glLightModelfv = 33,
  RXK_PRL_OP_glLightfv = 34,
  RXK_PRL_OP_glLineWidth = 35,
  RXK_PRL_OP_glListBase = 36,
  RXK_PRL_OP_glLoadIdentity = 37,
  RXK_PRL_OP_glLoadMatrix = 38,
  RXK_PRL_OP_glMaterialfv = 39,
  RXK_PRL_OP_glMatrixMode = 40,
  RXK_PRL_OP_MultiTexCoord4fvSGIS = 41,
  RXK_PRL_OP_glMultMatrix = 42,
  RXK_PRL_OP_glNewList = 43,
  RXK_PRL_OP_glNormal = 44,
  RXK_PRL_OP_glPointSize = 45,
  RXK_PRL_OP_glPolygonMode = 46,
  RXK_PRL_OP_glPopAttrib = 47,
  RXK_PRL_OP_glPopMatrix = 48,
  RXK_PRL_OP_glPushAttrib = 49,
  RXK_PRL_OP_glPushMatrix = 50,
  RXK_PRL_OP_glRasterPos4f = 51,
  RXK_PRL_OP_glReadBuffer = 52,
  RXK_PRL_OP_glRotate = 53,
  RXK_PRL_OP_glScale = 54,
  RXK_PRL_OP_glScissor = 55,
  RXK_PRL_OP_SelectTextureCoordSetSGIS = 56,
  RXK_PRL_OP_SelectTextureTransformSGIS = 57,
  RXK_PRL_OP_SelectTextureSGIS = 58,
  RXK_PRL_OP_glShadeModel = 59,
  RXK_PRL_OP_glTexCoord2 = 60,
  RXK_PRL_OP_glTexEnvfv = 61,
  RXK_PRL_OP_glTexImage2D = 62,
  RXK_PRL_OP_glTexParameterfv = 63,
  RXK_PRL_OP_glTranslate = 64,
  RXK_PRL_OP_glViewport = 65,
  RXK_PRL_OP_glClearIndex = 66,
  RXK_PRL_OP_glClearStencil = 67,
  RXK_PRL_OP_glLineStipple = 68,
  RXK_PRL_OP_glStencilFunc = 69,
  RXK_PRL_OP_glStencilMask = 70,
  RXK_PRL_OP_glStencilOp = 71,
  RXK_PRL_OP_glTexGenf = 72,
  RXK_PRL_OP_glTexGenfv = 73,
  RXK_PRL_OP_glTexSubImage2D = 74
};

constexpr uint32_t PRL_LIST_HEADER_BYTES = 16;
constexpr uint32_t PRL_LIST_END_BYTES = 8;
constexpr uint32_t PRL_LIST_MAX_NAME = 0x7FFFFFFFu;
// Largest list buffer the library builds; a record that would pass it
// records GL_OUT_OF_MEMORY instead of allocating.
constexpr uint32_t PRL_LIST_MAX_BYTES = 0x40000000u;
// Most names one glGenLists may reserve.
constexpr int PRL_GENLISTS_MAX = 1 << 20;

// Table entries: 0 unused, 1 reserved without buffer, else a buffer.
constexpr uintptr_t PRL_LIST_RESERVED = 1;

uintptr_t prl_list_entry(uint32_t name);
void prl_list_set_entry(uint32_t name, uintptr_t entry);
uint64_t prl_list_table_size();
void RXP_prl_resize_dl_tab(uint64_t n);
uint32_t prl_list_open_name();
uint32_t prl_list_open_used();
void RXP_prl_list_open(GLuint name, GLenum mode, int append);
void RXP_prl_list_end();
void RXP_prl_list_delete(GLuint first, GLsizei count);
void RXP_prl_display_list_create(GLuint name);
uint8_t *RXP_prl_display_list_alloc(uint32_t n);
uint32_t rxp_prl_display_list_append(uint32_t n, const void *bytes);
void RXP_prl_display_list_az(uint32_t n);
int rxp_prl_add_list_item(const void *record, uint32_t n);
// Appends a record of `payload` bytes after an 8-byte opcode/length head,
// then `extra` bytes, zero padded to a multiple of 4 unless pad is 0.
// Returns 0, or -1 (GL_OUT_OF_MEMORY recorded) when it would be too large.
int prl_list_add_record(uint32_t op, const void *payload, uint32_t payload_bytes,
                        const void *extra, uint64_t extra_bytes, int pad);
int prl_name_search_hint();
void prl_set_name_search_hint(int hint);
void prl_list_free_all();
// Used bytes of a stored list buffer (from its header).
uint32_t prl_list_buffer_used(const uint8_t *buf);

// ---------------------------------------------------------------------------
// Recorders (prl_list_compile.cpp)
// ---------------------------------------------------------------------------
void __gllc_AlphaFunc(GLenum func, GLclampf ref);
void __gllc_BindTexture(GLenum target, GLuint texture);
void __gllc_Bitmap(GLsizei width, GLsizei height, GLfloat xorig, GLfloat yorig, GLfloat xmove,
                   GLfloat ymove, const GLubyte *bitmap);
void __gllc_BlendFunc(GLenum sfactor, GLenum dfactor);
void __gllc_CallList(GLuint list);
void __gllc_CallLists(GLsizei n, GLenum type, const GLvoid *lists);
void __gllc_Clear(GLbitfield mask);
void __gllc_ClearColor(GLclampf r, GLclampf g, GLclampf b, GLclampf a);
void __gllc_ClearDepth(GLclampd depth);
void __gllc_ClearIndex(GLfloat c);
void __gllc_ClearStencil(GLint s);
void __gllc_Color4fv(const GLfloat *v);
void __gllc_ColorMask(GLboolean r, GLboolean g, GLboolean b, GLboolean a);
void __gllc_ColorMaterial(GLenum face, GLenum mode);
void __gllc_CullFace(GLenum mode);
void __gllc_DeleteTextures(GLsizei n, const GLuint *textures);
void __gllc_DepthFunc(GLenum func);
void __gllc_DepthMask(GLboolean flag);
void __gllc_DepthRange(GLclampd n, GLclampd f);
void __gllc_DetailTexFuncSGIS(GLenum target, GLsizei n, const GLfloat *points);
void __gllc_Disable(GLenum cap);
void __gllc_DrawBuffer(GLenum mode);
void __gllc_Enable(GLenum cap);
void __gllc_Fogfv(GLenum pname, const GLfloat *params);
void __gllc_FrontFace(GLenum mode);
void __gllc_Hint(GLenum target, GLenum mode);
void __gllc_LightModelfv(GLenum pname, const GLfloat *params);
void __gllc_Lightfv(GLenum light, GLenum pname, const GLfloat *params);
void __gllc_LineStipple(GLint factor, GLushort pattern);
void __gllc_LineWidth(GLfloat width);
void __gllc_ListBase(GLuint base);
void __gllc_LoadIdentity();
void __gllc_LoadMatrixf(const GLfloat *m);
void __gllc_Materialfv(GLenum face, GLenum pname, const GLfloat *params);
void __gllc_MatrixMode(GLenum mode);
void __gllc_MultMatrixf(const GLfloat *m);
void __gllc_MultiTexCoord4fvSGIS(GLenum target, const GLfloat *v);
void __gllc_Normal3fv(const GLfloat *v);
void __gllc_PointSize(GLfloat size);
void __gllc_PolygonMode(GLenum face, GLenum mode);
void __gllc_PopAttrib();
void __gllc_PopMatrix();
void __gllc_PushAttrib(GLbitfield mask);
void __gllc_PushMatrix();
void __gllc_RasterPos4fv(const GLfloat *v);
void __gllc_ReadBuffer(GLenum mode);
void __gllc_Scalef(GLfloat x, GLfloat y, GLfloat z);
void __gllc_Scissor(GLint x, GLint y, GLsizei width, GLsizei height);
void __gllc_SelectTextureSGIS(GLenum target);
void __gllc_SelectTextureCoordSetSGIS(GLenum target);
void __gllc_SelectTextureTransformSGIS(GLenum target);
void __gllc_ShadeModel(GLenum mode);
void __gllc_StencilFunc(GLenum func, GLint ref, GLuint mask);
void __gllc_StencilMask(GLuint mask);
void __gllc_StencilOp(GLenum fail, GLenum zfail, GLenum zpass);
void __gllc_TexCoord2fv(const GLfloat *v);
void __gllc_TexEnvfv(GLenum target, GLenum pname, const GLfloat *params);
void __gllc_TexGenfv(GLenum coord, GLenum pname, const GLfloat *params);
void __gllc_TexImage2D(GLenum target, GLint level, GLint internalformat, GLsizei width,
                       GLsizei height, GLint border, GLenum format, GLenum type,
                       const GLvoid *pixels);
void __gllc_TexParameterfv(GLenum target, GLenum pname, const GLfloat *params);
void __gllc_TexSubImage2D(GLenum target, GLint level, GLint xoffset, GLint yoffset, GLsizei width,
                          GLsizei height, GLenum format, GLenum type, const GLvoid *pixels);
void __gllc_Translatef(GLfloat x, GLfloat y, GLfloat z);
void __gllc_Viewport(GLint x, GLint y, GLsizei width, GLsizei height);
void prl_list_compile_reset_warnings();

// ---------------------------------------------------------------------------
// Replay (prl_list_replay.cpp)
// ---------------------------------------------------------------------------
void __glim_CallList(GLuint list);
void __glim_CallList_via_pointer(const uint8_t *buffer);
// The toolkit's list replay, a back end's: the same interpreter with the
// record types flagged in `unknown` (75 entries) ending the list as unknown,
// every primitive block handed to `draw_block` with GL_TRIANGLES, GL_LINES
// or GL_POINTS, nested records by name walked in the same style, and, with
// `via_entries`, every call made through the public entries (so that a list
// being compiled records what the replay calls).
struct PrimitiveBlock;
struct PrlReplayStyle {
  const uint8_t *unknown;
  void (*draw_block)(const PrimitiveBlock *block, GLenum mode);
  int via_entries;
};
void prl_replay_records(const uint8_t *buffer, const PrlReplayStyle *style);
void __glim_CallLists(GLsizei n, GLenum type, const GLvoid *lists);
void __glim_ListBase(GLuint base);
GLuint __glim_GenLists(GLsizei range);
GLboolean __glim_IsList(GLuint list);

// ---------------------------------------------------------------------------
// Primitive blocks and face lists (prl_block.cpp, prl_facelist.cpp)
// ---------------------------------------------------------------------------
void RXP_prl_build_dl_faces(const GlVertex *tri);
void RXP_prl_create_dl_faces();
void RXP_prl_flush_static_attrs(uint32_t bits);
void RXP_prl_flush_update_list(uint32_t bits);
void RXP_prl_compute_plane_tri(const float *p1, const float *p2, const float *p3, float *plane);
void rxp_prl_add_list_block(uint32_t type, const PrimitiveBlock *block);
// The switches the open list was asked for and has not recorded: whether
// any of them changes what the list has set, and writing those that do.
bool prl_list_switches_change();
void prl_list_write_switches();
// The open list's copy of one attribute (a PRL_ATTR_* bit).
const float *prl_list_shadow_of(GlContext *gc, uint32_t bit);
// 1: vertex sharing searches the pool from its first vertex instead of
// probing the hash index. The index is only a shortcut and must give the
// same lists; tests switch it off to compare the two.
extern int prl_pool_index_off;
// Block over full GlVertex records, offsets from the attribute mask.
void prl_block_full_layout(PrimitiveBlock *b, uint32_t mask);
// Texture flags of a block of full GlVertex records: the sets the mask
// names, four words each.
uint16_t prl_block_full_tex_flags(uint32_t mask);
// Stores a block of full GlVertex records as a list record (lines, points).
void prl_list_store_vertex_block(uint32_t type, const GlVertex *v, int count, uint32_t mask);

// ---------------------------------------------------------------------------
// Vertex capture (prl_vertex.cpp)
// ---------------------------------------------------------------------------
void prl_vertex_grow(GlContext *gc);
const char *prl_primitive_name(GLenum mode);

// ---------------------------------------------------------------------------
// Executors (prl_state.cpp, prl_matrix.cpp, prl_light.cpp, prl_texenv.cpp,
// prl_attrib.cpp, prl_texture.cpp, prl_query.cpp, prl_raster.cpp)
// ---------------------------------------------------------------------------
void __glim_Enable(GLenum cap);
void __glim_Disable(GLenum cap);
GLboolean __glim_IsEnabled(GLenum cap);
void __glim_DepthRange(GLclampd n, GLclampd f);
void __glim_FrontFace(GLenum mode);
void __glim_CullFace(GLenum mode);
void __glim_PolygonMode(GLenum face, GLenum mode);
void __glim_Hint(GLenum target, GLenum mode);
void __glim_PointSize(GLfloat size);
void __glim_LineWidth(GLfloat width);
void __glim_LineStipple(GLint factor, GLushort pattern);
void __glim_ClearStencil(GLint s);
void __glim_StencilFunc(GLenum func, GLint ref, GLuint mask);
void __glim_StencilMask(GLuint mask);
void __glim_StencilOp(GLenum fail, GLenum zfail, GLenum zpass);
void __glim_ClearIndex(GLfloat c);
void __glim_ReadBuffer(GLenum mode);
void __glim_ReadPixels(GLint x, GLint y, GLsizei w, GLsizei h, GLenum format, GLenum type,
                       GLvoid *pixels);
GLint __glim_RenderMode(GLenum mode);
void __glim_Scissor(GLint x, GLint y, GLsizei width, GLsizei height);
void __glim_Viewport(GLint x, GLint y, GLsizei width, GLsizei height);
void RXP_prl_execute_glScissor(GlContext *gc, GLint x, GLint y, GLsizei w, GLsizei h);
void RXP_prl_execute_glViewport(GlContext *gc, GLint x, GLint y, GLsizei w, GLsizei h);
void RXP_prl_execute_glDepthRange(GlContext *gc, GLclampd n, GLclampd f);
void __glim_Flush();
void __glim_Finish();

void __glim_MatrixMode(GLenum mode);
void __glim_LoadIdentity();
void __glim_LoadMatrixf(const GLfloat *m);
void __glim_MultMatrixf(const GLfloat *m);
void __glim_Translatef(GLfloat x, GLfloat y, GLfloat z);
void __glim_Scalef(GLfloat x, GLfloat y, GLfloat z);
void __glim_PushMatrix();
void __glim_PopMatrix();
void RXP_prl_set_matrix_view(GlContext *gc);
void RXP_prl_set_matrix_proj(GlContext *gc);
void prl_mat_identity(float *m);

void __glim_Lightfv(GLenum light, GLenum pname, const GLfloat *params);
void RXP_prl_glLightfv(GlContext *gc, GLenum light, GLenum pname, const GLfloat *params);
void RXP_prl_update_light_source(int index, int on);
void __glim_LightModelfv(GLenum pname, const GLfloat *params);
void __glim_ShadeModel(GLenum mode);
void __glim_Materialfv(GLenum face, GLenum pname, const GLfloat *params);
void __glex_Materialfv(GLenum face, GLenum pname, const GLfloat *params);
void __glim_ColorMaterial(GLenum face, GLenum mode);
void __glim_Color4fv(const GLfloat *v);
void __glex_Color4fv(const GLfloat *v);
void __glim_Normal3fv(const GLfloat *v);
void RXP_prl_mtl_pre_light_ams(GlContext *gc);
void RXP_prl_mtl_pre_light_amb_one(GlContext *gc, int light);
void RXP_prl_mtl_pre_light_amb(GlContext *gc);
void RXP_prl_mtl_pre_light_dif_one(GlContext *gc, int light);
void RXP_prl_mtl_pre_light_dif(GlContext *gc);
void RXP_prl_mtl_pre_light_spec_one(GlContext *gc, int light);
void RXP_prl_mtl_pre_light_spec(GlContext *gc);
void prl_light_reset_notices();

void __glim_Fogfv(GLenum pname, const GLfloat *params);
void __glim_TexEnvfv(GLenum target, GLenum pname, const GLfloat *params);
void __glim_TexCoord2fv(const GLfloat *v);
void __glim_MultiTexCoord4fvSGIS(GLenum target, const GLfloat *v);
void __glim_SelectTextureSGIS(GLenum target);
void __glim_SelectTextureCoordSetSGIS(GLenum target);
void __glim_SelectTextureTransformSGIS(GLenum target);
void __glim_TexGenfv(GLenum coord, GLenum pname, const GLfloat *params);
void __glim_GetTexGenfv(GLenum coord, GLenum pname, GLfloat *params);
void __glim_GetTexGeniv(GLenum coord, GLenum pname, GLint *params);
void __glim_GetTexGendv(GLenum coord, GLenum pname, GLdouble *params);
void RXP_prl_texgen_update_inverse(GlContext *gc);
void RXP_prl_texgen_compute_vertex(const PrlTexGen *gen, const float *pos, const float *normal,
                                   float *eye, int *eye_valid, float *s, float *t, int unit);

void __glim_PushAttrib(GLbitfield mask);
void __glim_PopAttrib();

void RXP_prl_txr_obj_init();
void RXP_prl_txr_obj_shutdown();
TextureObject *RXP_prl_get_texture_handle(GLuint name);
void __glim_GenTextures(GLsizei n, GLuint *textures);
void __glim_DeleteTextures(GLsizei n, const GLuint *textures);
void RXP_prl_DeleteTexture(GLuint name);
void RXP_prl_txr_object_free(TextureObject *obj);
GLboolean __glim_IsTexture(GLuint texture);
GLboolean __glim_AreTexturesResident(GLsizei n, const GLuint *textures, GLboolean *residences);
void __glim_TexImage2D(GLenum target, GLint level, GLint internalformat, GLsizei width,
                       GLsizei height, GLint border, GLenum format, GLenum type,
                       const GLvoid *pixels);
void __glim_DetailTexFuncSGIS(GLenum target, GLsizei n, const GLfloat *points);
void __glim_GetDetailTexFuncSGIS(GLenum target, GLfloat *points);

void __glim_GetIntegerv(GLenum pname, GLint *values);
void __glim_GetFloatv(GLenum pname, GLfloat *values);
void __glim_GetDoublev(GLenum pname, GLdouble *values);
void __glim_GetBooleanv(GLenum pname, GLboolean *values);
GLenum __glim_GetError();
void prl_query_reset_notices();

void __glim_RasterPos4fv(const GLfloat *v);
void __glim_Bitmap(GLsizei width, GLsizei height, GLfloat xorig, GLfloat yorig, GLfloat xmove,
                   GLfloat ymove, const GLubyte *bitmap);
void __glim_PixelStorei(GLenum pname, GLint param);

// A float parameter as an integer or enum, truncated toward zero. Values
// outside the integer range saturate and NaN gives 0, so a wild float from a
// caller never makes an undefined conversion.
inline int prl_float_to_int(float f) {
  if (!(f == f)) return 0;
  if (f >= 2147483647.0f) return 2147483647;
  if (f <= -2147483648.0f) return INT32_MIN;
  return int(f);
}

// Components per pixel of a pixel format (0 unknown, -1 index formats).
int prl_format_components(GLenum format);
// Bytes per component of a pixel type (0 unknown).
int prl_type_bytes(GLenum type);
