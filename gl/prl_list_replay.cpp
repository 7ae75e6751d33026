// Display-list replay: the interpreter that turns each record back into a
// call through the ordinary entry layer with recording switched off, and
// the immediate forms of glCallList(s), glListBase, glGenLists and glIsList.
//
// Records are read field by field from the buffer; records after a bitmap
// record need not be aligned, so an array argument is copied to aligned
// memory before it is handed on.

#include "prl_local.h"
#include "prl_trace.h"

namespace {

struct PrlReplayRecord {
  const uint8_t *p;  // record start (may be unaligned)
  uint32_t len;
};

// Blend, hint, scissor and viewport records keep their enums and integers as
// floats; a damaged list's NaN or huge value reaches them through
// prl_float_to_int, never through a bare conversion.
float f32(const PrlReplayRecord &r, uint32_t off) { return prl_get_f32(r.p + off); }
uint32_t u32(const PrlReplayRecord &r, uint32_t off) { return prl_get_u32(r.p + off); }
int32_t i32(const PrlReplayRecord &r, uint32_t off) { return int32_t(prl_get_u32(r.p + off)); }
double f64(const PrlReplayRecord &r, uint32_t off) { return prl_get_f64(r.p + off); }

// Copies count floats from the record into out (count bounded by caller).
void floats(const PrlReplayRecord &r, uint32_t off, int count, float *out) {
  for (int k = 0; k < count; k++) out[k] = f32(r, off + 4 * k);
}

// Variable float arrays: a count word then the values; returns false when
// the count does not fit the record.
bool counted_floats(const PrlReplayRecord &r, uint32_t count_off, int max, float *out) {
  int32_t n = i32(r, count_off);
  if (n < 0 || n > max || count_off + 4 + 4 * uint64_t(n) > r.len) return false;
  floats(r, count_off + 4, n, out);
  return true;
}

// Float arrays whose count the record length gives (at most max values).
bool trailing_floats(const PrlReplayRecord &r, uint32_t off, int max, float *out) {
  uint32_t n = (r.len - off) / 4;
  if (n > uint32_t(max)) return false;
  floats(r, off, int(n), out);
  return true;
}

// An aligned view of `bytes` bytes at p; *tmp receives a heap copy to free
// when p is not aligned.
const uint8_t *aligned(const uint8_t *p, uint64_t bytes, uint8_t **tmp) {
  *tmp = nullptr;
  if ((uintptr_t(p) & 3) == 0) return p;
  *tmp = (uint8_t *)R_malloc(bytes ? size_t(bytes) : 1);
  memcpy(*tmp, p, size_t(bytes));
  return *tmp;
}

// Bytes a width x height image (or bitmap, bits_per_pixel 1) takes in the
// current unpack layout; 0 for an empty image.
uint64_t unpacked_bytes(int32_t width, int32_t height, uint64_t bits_per_pixel) {
  if (width <= 0 || height <= 0) return 0;
  uint64_t align = prlGc->unpack.alignment >= 1 ? uint64_t(prlGc->unpack.alignment) : 1;
  uint64_t row = (uint64_t(width) * bits_per_pixel + 7) / 8;
  return (row + align - 1) / align * align * uint64_t(height);
}

// The pixels a texture image record carries after its 40-byte head (width
// and height at width_at, format and type at 32 and 36): null for an empty
// image, false when the format or type is unknown or the
// record holds fewer bytes than its size asks for (a damaged list must not
// make the call read past the record).
bool image_pixels(const PrlReplayRecord &r, uint32_t width_at, const uint8_t **pixels,
                  uint8_t **tmp) {
  *pixels = nullptr;
  *tmp = nullptr;
  int comps = prl_format_components(u32(r, 32));
  int bytes = prl_type_bytes(u32(r, 36));
  if (comps <= 0 || bytes <= 0) return false;
  uint64_t need =
      unpacked_bytes(i32(r, width_at), i32(r, width_at + 4), uint64_t(comps) * bytes * 8);
  if (need > r.len - 40u) return false;
  if (need > 0) *pixels = aligned(r.p + 40, r.len - 40, tmp);
  return true;
}

void bad_record(const PrlReplayRecord &r) {
  fprintf(stderr, "display list record type = %u has an inconsistent payload (length %u)\n",
          u32(r, 0), r.len);
}

typedef bool (*PrlReplayFn)(const PrlReplayRecord &r);

// The toolkit's replay style while one runs (null: the library's own).
const PrlReplayStyle *prl_style;

bool via_entries() { return prl_style && prl_style->via_entries; }

// A call the replay makes straight to its executor, or through the public
// entry while the toolkit's replay records into a list being compiled.
template <typename... A>
void replay_exe(void (*entry)(A...), void (*exe)(A...), A... a) {
  if (via_entries()) return entry(a...);
  exe(a...);
}

void prl_replay_buffer(GlContext *gc, const uint8_t *buf, uint32_t used);

// A replayed call through its entry does what the entry would do with the
// recording switched off: trace it while a trace is written, then execute it
// when the context executes. The calls every group of faces repeats (the
// enables and the texture binding) take the executor straight when no trace
// is written, without the entry's layer.
template <typename... A>
void replay_call(void (*entry)(A...), void (*exe)(A...), A... a) {
  if (prl_tracing() || via_entries()) return entry(a...);
  if (prlGc->execute_flag) exe(a...);
}

bool rp_nop(const PrlReplayRecord &) { return true; }
bool rp_call_by_name(const PrlReplayRecord &r) {
  if (!prl_style) {
    __glim_CallList(u32(r, 8));
    return true;
  }
  // The toolkit's replay walks the nested list itself, in its own style.
  GLuint list = u32(r, 8);
  if (list >= prl_list_table_size() || prl_list_entry(list) <= PRL_LIST_RESERVED) return true;
  GlContext *gc = prlGc;
  if (gc->list_depth >= PRL_LIST_NESTING) {
    fprintf(stderr, "__glim_CallList_via_pointer: display list call stack overflow\n");
    return true;
  }
  gc->list_depth++;
  const uint8_t *buffer = (const uint8_t *)prl_list_entry(list);
  prl_replay_buffer(gc, buffer, prl_list_buffer_used(buffer));
  if (prlGc == gc) gc->list_depth--;
  return true;
}
bool rp_block(const PrlReplayRecord &r) {
  uint8_t *tmp;
  const uint8_t *p = aligned(r.p, r.len, &tmp);
  PrimitiveBlock b;
  bool ok = prl_block_parse(p, r.len, &b) == 0;
  if (ok && prl_style) {
    prl_style->draw_block(&b, b.type == PRL_BLOCK_FACES   ? GL_TRIANGLES
                              : b.type == PRL_BLOCK_LINES ? GL_LINES
                                                          : GL_POINTS);
  } else if (ok) {
    if (b.type == PRL_BLOCK_FACES)
      RXP_prl_dl_faces(&b);
    else if (b.type == PRL_BLOCK_LINES)
      RXP_prl_dl_lines(&b, 1);
    else
      RXP_prl_dl_points(&b);
  }
  // Only a record after a bitmap record is ever copied; the others, every
  // block of every list, need no call to free nothing.
  if (tmp) R_free(tmp);
  return ok;
}
bool rp_alpha_func(const PrlReplayRecord &r) {
  glAlphaFunc(u32(r, 8), f32(r, 12));
  return true;
}
bool rp_bind_texture(const PrlReplayRecord &r) {
  replay_call(glBindTexture, __glim_BindTexture, u32(r, 8), u32(r, 12));
  return true;
}
bool rp_bitmap(const PrlReplayRecord &r) {
  // The bitmap bytes are read bytewise, so they need no alignment; the
  // record must hold as many as its size asks for.
  uint64_t need = unpacked_bytes(i32(r, 8), i32(r, 12), 1);
  if (need > r.len - 32u) return false;
  glBitmap(i32(r, 8), i32(r, 12), f32(r, 16), f32(r, 20), f32(r, 24), f32(r, 28),
           need > 0 ? r.p + 32 : nullptr);
  return true;
}
bool rp_blend_func(const PrlReplayRecord &r) {
  glBlendFunc(GLenum(prl_float_to_int(f32(r, 8))), GLenum(prl_float_to_int(f32(r, 12))));
  return true;
}
bool rp_call_list(const PrlReplayRecord &r) {
  replay_exe(glCallList, __glim_CallList, GLuint(u32(r, 8)));
  return true;
}
bool rp_call_lists(const PrlReplayRecord &r) {
  int32_t n = i32(r, 8);
  GLenum type = u32(r, 12);
  uint64_t size = (type == GL_BYTE || type == GL_UNSIGNED_BYTE) ? 1
                  : (type == GL_SHORT || type == GL_UNSIGNED_SHORT || type == GL_2_BYTES) ? 2
                  : type == GL_3_BYTES ? 3 : 4;
  if (n > 0 && 16 + size * uint64_t(n) > r.len) return false;
  uint8_t *tmp;
  const uint8_t *names = aligned(r.p + 16, n > 0 ? size * uint64_t(n) : 0, &tmp);
  glCallLists(n, type, names);
  R_free(tmp);
  return true;
}
bool rp_clear(const PrlReplayRecord &r) {
  glClear(u32(r, 8));
  return true;
}
bool rp_clear_color(const PrlReplayRecord &r) {
  glClearColor(f32(r, 8), f32(r, 12), f32(r, 16), f32(r, 20));
  return true;
}
bool rp_clear_depth(const PrlReplayRecord &r) {
  glClearDepth(f64(r, 8));
  return true;
}
bool rp_color(const PrlReplayRecord &r) {
  float c[4];
  floats(r, 8, 4, c);
  replay_exe(glColor4fv, __glex_Color4fv, (const GLfloat *)c);
  return true;
}
bool rp_color_mask(const PrlReplayRecord &r) {
  glColorMask(r.p[8], r.p[9], r.p[10], r.p[11]);
  return true;
}
bool rp_color_material(const PrlReplayRecord &r) {
  glColorMaterial(u32(r, 8), u32(r, 12));
  return true;
}
bool rp_cull_face(const PrlReplayRecord &r) {
  glCullFace(u32(r, 8));
  return true;
}
bool rp_delete_textures(const PrlReplayRecord &r) {
  int32_t n = i32(r, 8);
  if (n > 0 && 12 + 4 * uint64_t(n) > r.len) return false;
  uint8_t *tmp;
  const uint8_t *names = aligned(r.p + 12, n > 0 ? 4 * uint64_t(n) : 0, &tmp);
  glDeleteTextures(n, (const GLuint *)names);
  R_free(tmp);
  return true;
}
bool rp_depth_func(const PrlReplayRecord &r) {
  glDepthFunc(u32(r, 8));
  return true;
}
bool rp_depth_mask(const PrlReplayRecord &r) {
  glDepthMask(GLboolean(r.p[8]));
  return true;
}
bool rp_depth_range(const PrlReplayRecord &r) {
  glDepthRange(f64(r, 8), f64(r, 16));
  return true;
}
bool rp_detail_func(const PrlReplayRecord &r) {
  float pts[2 * PRL_DETAIL_POINTS];
  int32_t n = i32(r, 12);
  if (n < 0 || n > PRL_DETAIL_POINTS || 16 + 8 * uint64_t(n) > r.len) return false;
  floats(r, 16, 2 * n, pts);
  glDetailTexFuncSGIS(u32(r, 8), n, pts);
  return true;
}
bool rp_disable(const PrlReplayRecord &r) {
  replay_call(glDisable, __glim_Disable, u32(r, 8));
  return true;
}
bool rp_draw_buffer(const PrlReplayRecord &r) {
  glDrawBuffer(u32(r, 8));
  return true;
}
bool rp_enable(const PrlReplayRecord &r) {
  replay_call(glEnable, __glim_Enable, u32(r, 8));
  return true;
}
bool rp_finish(const PrlReplayRecord &) {
  glFinish();
  return true;
}
bool rp_flush(const PrlReplayRecord &) {
  glFlush();
  return true;
}
bool rp_fog(const PrlReplayRecord &r) {
  float v[4] = {0, 0, 0, 0};
  if (!counted_floats(r, 12, 4, v)) return false;
  glFogfv(u32(r, 8), v);
  return true;
}
bool rp_front_face(const PrlReplayRecord &r) {
  glFrontFace(u32(r, 8));
  return true;
}
bool rp_hint(const PrlReplayRecord &r) {
  glHint(GLenum(prl_float_to_int(f32(r, 8))), GLenum(prl_float_to_int(f32(r, 12))));
  return true;
}
bool rp_light_model(const PrlReplayRecord &r) {
  float v[4] = {0, 0, 0, 0};
  if (!trailing_floats(r, 12, 4, v)) return false;
  glLightModelfv(u32(r, 8), v);
  return true;
}
bool rp_light(const PrlReplayRecord &r) {
  float v[4] = {0, 0, 0, 0};
  if (!trailing_floats(r, 16, 4, v)) return false;
  glLightfv(u32(r, 8), u32(r, 12), v);
  return true;
}
bool rp_line_width(const PrlReplayRecord &r) {
  glLineWidth(f32(r, 8));
  return true;
}
bool rp_list_base(const PrlReplayRecord &r) {
  glListBase(u32(r, 8));
  return true;
}
bool rp_load_identity(const PrlReplayRecord &) {
  glLoadIdentity();
  return true;
}
bool rp_load_matrix(const PrlReplayRecord &r) {
  float m[16];
  floats(r, 8, 16, m);
  glLoadMatrixf(m);
  return true;
}
bool rp_material(const PrlReplayRecord &r) {
  float v[4];
  floats(r, 16, 4, v);
  replay_exe(glMaterialfv, __glex_Materialfv, GLenum(u32(r, 8)), GLenum(u32(r, 12)),
             (const GLfloat *)v);
  return true;
}
bool rp_matrix_mode(const PrlReplayRecord &r) {
  glMatrixMode(u32(r, 8));
  return true;
}
bool rp_multi_texcoord(const PrlReplayRecord &r) {
  float v[4];
  floats(r, 12, 4, v);
  glMultiTexCoord4fvSGIS(u32(r, 8), v);
  return true;
}
bool rp_mult_matrix(const PrlReplayRecord &r) {
  float m[16];
  floats(r, 8, 16, m);
  glMultMatrixf(m);
  return true;
}
bool rp_normal(const PrlReplayRecord &r) {
  float v[3];
  floats(r, 8, 3, v);
  replay_exe(glNormal3fv, __glim_Normal3fv, (const GLfloat *)v);
  return true;
}
bool rp_point_size(const PrlReplayRecord &r) {
  glPointSize(f32(r, 8));
  return true;
}
bool rp_polygon_mode(const PrlReplayRecord &r) {
  glPolygonMode(u32(r, 8), u32(r, 12));
  return true;
}
bool rp_pop_attrib(const PrlReplayRecord &) {
  glPopAttrib();
  return true;
}
bool rp_pop_matrix(const PrlReplayRecord &) {
  glPopMatrix();
  return true;
}
bool rp_push_attrib(const PrlReplayRecord &r) {
  glPushAttrib(u32(r, 8));
  return true;
}
bool rp_push_matrix(const PrlReplayRecord &) {
  glPushMatrix();
  return true;
}
bool rp_raster_pos(const PrlReplayRecord &r) {
  float v[4];
  floats(r, 8, 4, v);
  glRasterPos4fv(v);
  return true;
}
bool rp_read_buffer(const PrlReplayRecord &r) {
  glReadBuffer(u32(r, 8));
  return true;
}
bool rp_rotate(const PrlReplayRecord &r) {
  glRotatef(f32(r, 8), f32(r, 12), f32(r, 16), f32(r, 20));
  return true;
}
bool rp_scale(const PrlReplayRecord &r) {
  glScalef(f32(r, 8), f32(r, 12), f32(r, 16));
  return true;
}
bool rp_scissor(const PrlReplayRecord &r) {
  if (via_entries()) {
    glScissor(prl_float_to_int(f32(r, 8)), prl_float_to_int(f32(r, 12)),
              prl_float_to_int(f32(r, 16)), prl_float_to_int(f32(r, 20)));
    return true;
  }
  RXP_prl_execute_glScissor(prlGc, prl_float_to_int(f32(r, 8)), prl_float_to_int(f32(r, 12)),
                            prl_float_to_int(f32(r, 16)), prl_float_to_int(f32(r, 20)));
  return true;
}
bool rp_select_coord_set(const PrlReplayRecord &r) {
  glSelectTextureCoordSetSGIS(u32(r, 8));
  return true;
}
bool rp_select_transform(const PrlReplayRecord &r) {
  glSelectTextureTransformSGIS(u32(r, 8));
  return true;
}
bool rp_select_texture(const PrlReplayRecord &r) {
  glSelectTextureSGIS(u32(r, 8));
  return true;
}
bool rp_shade_model(const PrlReplayRecord &r) {
  glShadeModel(u32(r, 8));
  return true;
}
bool rp_texcoord(const PrlReplayRecord &r) {
  float v[2] = {f32(r, 8), f32(r, 12)};
  replay_exe(glTexCoord2fv, __glim_TexCoord2fv, (const GLfloat *)v);
  return true;
}
bool rp_tex_env(const PrlReplayRecord &r) {
  float v[4] = {0, 0, 0, 0};
  if (!trailing_floats(r, 16, 4, v)) return false;
  replay_exe(glTexEnvfv, __glim_TexEnvfv, GLenum(u32(r, 8)), GLenum(u32(r, 12)),
             (const GLfloat *)v);
  return true;
}
bool rp_tex_image(const PrlReplayRecord &r) {
  uint8_t *tmp;
  const uint8_t *pixels;
  if (!image_pixels(r, 20, &pixels, &tmp)) return false;
  if (via_entries())
    glTexImage2D(u32(r, 8), i32(r, 12), i32(r, 16), i32(r, 20), i32(r, 24), i32(r, 28),
                 u32(r, 32), u32(r, 36), pixels);
  else
    __glhd_TexImage2D(u32(r, 8), i32(r, 12), i32(r, 16), i32(r, 20), i32(r, 24), i32(r, 28),
                      u32(r, 32), u32(r, 36), pixels);
  R_free(tmp);
  return true;
}
bool rp_tex_parameter(const PrlReplayRecord &r) {
  float v[4] = {0, 0, 0, 0};
  if (!trailing_floats(r, 16, 4, v)) return false;
  glTexParameterfv(u32(r, 8), u32(r, 12), v);
  return true;
}
bool rp_translate(const PrlReplayRecord &r) {
  glTranslatef(f32(r, 8), f32(r, 12), f32(r, 16));
  return true;
}
bool rp_viewport(const PrlReplayRecord &r) {
  if (via_entries()) {
    glViewport(prl_float_to_int(f32(r, 8)), prl_float_to_int(f32(r, 12)),
               prl_float_to_int(f32(r, 16)), prl_float_to_int(f32(r, 20)));
    return true;
  }
  RXP_prl_execute_glViewport(prlGc, prl_float_to_int(f32(r, 8)), prl_float_to_int(f32(r, 12)),
                             prl_float_to_int(f32(r, 16)), prl_float_to_int(f32(r, 20)));
  return true;
}
bool rp_clear_index(const PrlReplayRecord &r) {
  __glim_ClearIndex(float(i32(r, 8)));
  return true;
}
bool rp_clear_stencil(const PrlReplayRecord &r) {
  replay_exe(glClearStencil, __glim_ClearStencil, GLint(i32(r, 8)));
  return true;
}
bool rp_line_stipple(const PrlReplayRecord &r) {
  __glim_LineStipple(i32(r, 8), GLushort(u32(r, 12)));
  return true;
}
bool rp_stencil_func(const PrlReplayRecord &r) {
  replay_exe(glStencilFunc, __glim_StencilFunc, GLenum(u32(r, 8)), GLint(i32(r, 12)),
             GLuint(u32(r, 16)));
  return true;
}
bool rp_stencil_mask(const PrlReplayRecord &r) {
  replay_exe(glStencilMask, __glim_StencilMask, GLuint(u32(r, 8)));
  return true;
}
bool rp_stencil_op(const PrlReplayRecord &r) {
  replay_exe(glStencilOp, __glim_StencilOp, GLenum(u32(r, 8)), GLenum(u32(r, 12)),
             GLenum(u32(r, 16)));
  return true;
}
bool rp_tex_gen(const PrlReplayRecord &r) {
  float v[4] = {0, 0, 0, 0};
  if (!trailing_floats(r, 16, 4, v)) return false;
  replay_exe(glTexGenfv, __glim_TexGenfv, GLenum(u32(r, 8)), GLenum(u32(r, 12)),
             (const GLfloat *)v);
  return true;
}
bool rp_tex_sub_image(const PrlReplayRecord &r) {
  uint8_t *tmp;
  const uint8_t *pixels;
  if (!image_pixels(r, 24, &pixels, &tmp)) return false;
  __glim_TexSubImage2D(u32(r, 8), i32(r, 12), i32(r, 16), i32(r, 20), i32(r, 24), i32(r, 28),
                       u32(r, 32), u32(r, 36), pixels);
  R_free(tmp);
  return true;
}

struct PrlReplayOp {
  PrlReplayFn fn;     // null: unknown record, the list ends
  uint32_t min_len;   // shortest well-formed record
};

// One jump table over the opcodes; index 0 and 27 (end) are handled by the
// interpreter itself.
const PrlReplayOp prl_replay_ops[75] = {
    {nullptr, 0},             {rp_nop, 8},             {rp_call_by_name, 12},
    {rp_block, 48},           {rp_block, 48},          {rp_block, 48},
    {rp_alpha_func, 16},      {rp_bind_texture, 16},   {rp_bitmap, 32},
    {rp_blend_func, 16},      {rp_call_list, 12},      {rp_call_lists, 16},
    {rp_clear, 12},           {rp_clear_color, 24},    {rp_clear_depth, 16},
    {rp_color, 24},           {rp_color_mask, 12},     {rp_color_material, 16},
    {rp_cull_face, 12},       {rp_delete_textures, 12}, {rp_depth_func, 12},
    {rp_depth_mask, 12},      {rp_depth_range, 24},    {rp_detail_func, 16},
    {rp_disable, 12},         {rp_draw_buffer, 12},    {rp_enable, 12},
    {nullptr, 8},             {rp_finish, 8},          {rp_flush, 8},
    {rp_fog, 16},             {rp_front_face, 12},     {rp_hint, 16},
    {rp_light_model, 12},     {rp_light, 16},          {rp_line_width, 12},
    {rp_list_base, 12},       {rp_load_identity, 8},   {rp_load_matrix, 72},
    {rp_material, 32},        {rp_matrix_mode, 12},    {rp_multi_texcoord, 28},
    {rp_mult_matrix, 72},     {rp_nop, 8},             {rp_normal, 20},
    {rp_point_size, 12},      {rp_polygon_mode, 16},   {rp_pop_attrib, 8},
    {rp_pop_matrix, 8},       {rp_push_attrib, 12},    {rp_push_matrix, 8},
    {rp_raster_pos, 24},      {rp_read_buffer, 12},    {rp_rotate, 24},
    {rp_scale, 20},           {rp_scissor, 24},        {rp_select_coord_set, 12},
    {rp_select_transform, 12}, {rp_select_texture, 12}, {rp_shade_model, 12},
    {rp_texcoord, 16},        {rp_tex_env, 16},        {rp_tex_image, 40},
    {rp_tex_parameter, 16},   {rp_translate, 20},      {rp_viewport, 24},
    {rp_clear_index, 12},     {rp_clear_stencil, 12},  {rp_line_stipple, 16},
    {rp_stencil_func, 20},    {rp_stencil_mask, 12},   {rp_stencil_op, 20},
    {nullptr, 0},             {rp_tex_gen, 16},        {rp_tex_sub_image, 40},
};

// Walks one list buffer of `used` bytes (header included when present).
void prl_replay_buffer(GlContext *gc, const uint8_t *buf, uint32_t used) {
  uint32_t pos = 0;
  if (used >= 8 && prl_get_u32(buf) == RXK_PRL_OP_glNewList) pos = prl_get_u32(buf + 4);
  for (;;) {
    if (uint64_t(pos) + 8 > used) {
      fprintf(stderr, "display list ends without an end record at offset %u\n", pos);
      return;
    }
    PrlReplayRecord r = {buf + pos, prl_get_u32(buf + pos + 4)};
    uint32_t op = prl_get_u32(buf + pos);
    if (r.len < 8 || uint64_t(pos) + r.len > used) {
      fprintf(stderr, "display list record type = %u at offset %u has a bad length %u\n", op,
              pos, r.len);
      return;
    }
    if (op == RXK_PRL_OP_glEndList) return;
    const PrlReplayOp *e = op < 75 ? &prl_replay_ops[op] : nullptr;
    if (!e || !e->fn || (prl_style && prl_style->unknown[op])) {
      fprintf(stderr, "unknown display list record type = %d\n", int(op));
      return;
    }
    if (r.len < e->min_len || !e->fn(r)) {
      bad_record(r);
      return;
    }
    // A replayed call may have destroyed the context or deleted this list.
    if (prlGc != gc) return;
    pos += r.len;
  }
}

}  // namespace

void prl_replay_records(const uint8_t *buffer, const PrlReplayStyle *style) {
  GlContext *gc = prlGc;
  if (!gc || !buffer) return;
  const PrlReplayStyle *outer = prl_style;
  prl_style = style;
  uint32_t used = prl_get_u32(buffer) == RXK_PRL_OP_glNewList ? prl_list_buffer_used(buffer) : 0;
  prl_replay_buffer(gc, buffer, used);
  prl_style = outer;
}

void __glim_CallList_via_pointer(const uint8_t *buffer) {
  GlContext *gc = prlGc;
  if (++gc->list_depth > PRL_LIST_NESTING) {
    fprintf(stderr, "__glim_CallList_via_pointer: display list call stack overflow\n");
    gc->list_depth--;
    return;
  }
  uint8_t saved = gc->compile_flag;
  gc->compile_flag = 0;
  // A list called from the toolkit's replay runs in the library's own style.
  const PrlReplayStyle *style = prl_style;
  prl_style = nullptr;
  uint32_t used = prl_get_u32(buffer) == RXK_PRL_OP_glNewList ? prl_list_buffer_used(buffer) : 0;
  prl_replay_buffer(gc, buffer, used);
  prl_style = style;
  gc->compile_flag = saved;
  gc->list_depth--;
}

void __glim_CallList(GLuint list) {
  if (list >= prl_list_table_size()) return;
  uintptr_t e = prl_list_entry(list);
  if (e > PRL_LIST_RESERVED) __glim_CallList_via_pointer((const uint8_t *)e);
}

void __glim_CallLists(GLsizei n, GLenum type, const GLvoid *lists) {
  if (n < 0) return prl_error(GL_INVALID_VALUE, "zor_list", 75);
  if (n == 0 || !lists) return;
  GlContext *gc = prlGc;
  const uint8_t *b = (const uint8_t *)lists;
  for (GLsizei k = 0; k < n; k++) {
    int64_t name;
    switch (type) {
      case GL_BYTE: name = int8_t(b[k]); break;
      case GL_UNSIGNED_BYTE: name = b[k]; break;
      case GL_SHORT: {
        int16_t v;
        memcpy(&v, b + 2 * k, 2);
        name = v;
        break;
      }
      case GL_UNSIGNED_SHORT: {
        uint16_t v;
        memcpy(&v, b + 2 * k, 2);
        name = v;
        break;
      }
      case GL_INT: {
        int32_t v;
        memcpy(&v, b + 4 * k, 4);
        name = v;
        break;
      }
      case GL_UNSIGNED_INT: {
        uint32_t v;
        memcpy(&v, b + 4 * k, 4);
        name = v;
        break;
      }
      case GL_FLOAT: {
        float v;
        memcpy(&v, b + 4 * k, 4);
        name = (v > -4294967296.0f && v < 4294967296.0f) ? int64_t(v) : 0;
        break;
      }
      case GL_2_BYTES: name = b[2 * k] << 8 | b[2 * k + 1]; break;
      case GL_3_BYTES: name = b[3 * k] << 16 | b[3 * k + 1] << 8 | b[3 * k + 2]; break;
      case GL_4_BYTES:
        name = int64_t(uint32_t(b[4 * k]) << 24 | b[4 * k + 1] << 16 | b[4 * k + 2] << 8 |
                       b[4 * k + 3]);
        break;
      default: return;
    }
    __glim_CallList(GLuint(uint32_t(name + gc->a.list_base)));
    if (prlGc != gc) return;
  }
}

void __glim_ListBase(GLuint base) {
  if (prlGc->in_begin) return prl_error(GL_INVALID_OPERATION, "zor_list", 120);
  prlGc->a.list_base = int(base);
}

GLboolean __glim_IsList(GLuint list) {
  if (list == 0 || list >= prl_list_table_size()) return GL_FALSE;
  return prl_list_entry(list) != 0 ? GL_TRUE : GL_FALSE;
}

GLuint __glim_GenLists(GLsizei range) {
  if (range < 0) {
    prl_error(GL_INVALID_VALUE, "zor_list", 140);
    return 0;
  }
  if (range == 0) return 0;
  if (prlGc->in_begin) {
    prl_error(GL_INVALID_OPERATION, "zor_list", 146);
    return 0;
  }
  // Reserving a huge range would need an entry per name: refuse it.
  if (range > PRL_GENLISTS_MAX) {
    prl_error(GL_OUT_OF_MEMORY, "zor_list", 150);
    return 0;
  }
  uint64_t size = prl_list_table_size();
  int64_t hint = prl_name_search_hint();
  uint64_t first = hint + 1 < 1 ? 1 : uint64_t(hint + 1);
  while (first < size && prl_list_entry(uint32_t(first)) != 0) first++;
  prl_set_name_search_hint(int(first - 1));
  uint64_t cand = first, end;
  uint32_t open = prl_list_open_name();
  for (;;) {
    end = cand + uint64_t(range);
    if (open && open >= cand && open < end) {
      cand = uint64_t(open) + 1;
      end = cand + uint64_t(range);
    }
    if (end - 1 > PRL_LIST_MAX_NAME) {
      prl_error(GL_OUT_OF_MEMORY, "zor_list", 165);
      return 0;
    }
    if (end > size) {
      uint64_t grow = size / 8 > uint64_t(range) ? size / 8 : uint64_t(range);
      RXP_prl_resize_dl_tab(size + grow);
      size = prl_list_table_size();
    }
    uint64_t k = cand;
    while (k < end && prl_list_entry(uint32_t(k)) == 0) k++;
    if (k == end) break;
    cand = k + 1;
  }
  for (uint64_t k = cand; k < end; k++) prl_list_set_entry(uint32_t(k), PRL_LIST_RESERVED);
  if (cand == first) prl_set_name_search_hint(int(end - 1));
  return GLuint(cand);
}
