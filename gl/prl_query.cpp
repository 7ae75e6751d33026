// State queries: glGetIntegerv, glGetFloatv, glGetDoublev and glGetBooleanv
// share one table of parameter names; they differ in which names they know
// and in how a value is converted. Also glGetError.

#include "prl_local.h"

namespace {

// Answers the glGet calls and hands out the recorded error and the library strings. Each getter
// passes its query kind to lookup, which scans prl_queries for the name, refuses it if a flag bars
// that kind, and lets the row's q_ function fill a PrlQueryValue. The values travel as doubles
// tagged with a conversion, so the q_ functions need not know which getter asked. A new parameter
// name needs a table row, and a case wherever its q_ function switches on the name.
enum PrlConv { PRL_Q_INT, PRL_Q_FLOAT, PRL_Q_COLOR };
// PRL_Q_NO_BOOL bars glGetBooleanv alone, while PRL_Q_INT_ONLY bars every kind but the integer
// query. They are bits in PrlQuery::flags; 0 lets all four getters answer.
enum : int { PRL_Q_NO_BOOL = 1, PRL_Q_INT_ONLY = 2 };

// One answer on its way from a q_ function to a getter. Only the first count entries of v are set,
// so a getter must stop there. A double holds every 32-bit integer and every float exactly, so
// enums and bit masks survive until the getter converts them.
struct PrlQueryValue {
  int count;
  PrlConv conv;
  double v[16];
};

typedef void (*PrlQueryFn)(GlContext *gc, GLenum pname, PrlQueryValue *q);

struct PrlQuery {
  GLenum pname;
  int flags;
  PrlQueryFn fn;
};

// Copies n floats; n must be at most 16, the room in v. The tag matters to the integer query
// alone, which scales PRL_Q_COLOR values and truncates PRL_Q_FLOAT ones.
void put(PrlQueryValue *q, PrlConv conv, int n, const float *v) {
  q->conv = conv;
  q->count = n;
  for (int i = 0; i < n; i++) q->v[i] = v[i];
}
void put1(PrlQueryValue *q, PrlConv conv, double v) {
  q->conv = conv;
  q->count = 1;
  q->v[0] = v;
}

void q_current_color(GlContext *gc, GLenum, PrlQueryValue *q) { put(q, PRL_Q_COLOR, 4, gc->a.current.color); }
void q_current_normal(GlContext *gc, GLenum, PrlQueryValue *q) { put(q, PRL_Q_COLOR, 3, gc->a.current.normal); }
void q_raster_color(GlContext *gc, GLenum, PrlQueryValue *q) {
  put(q, PRL_Q_COLOR, 4, gc->a.current.raster_color);
}
void q_raster_pos(GlContext *gc, GLenum, PrlQueryValue *q) { put(q, PRL_Q_FLOAT, 4, gc->a.current.raster_pos); }
void q_raster_valid(GlContext *gc, GLenum, PrlQueryValue *q) {
  put1(q, PRL_Q_INT, gc->a.current.raster_valid);
}
void q_raster_distance(GlContext *gc, GLenum, PrlQueryValue *q) {
  put1(q, PRL_Q_FLOAT, gc->a.current.raster_distance);
}

// Maps a capability name to its bit in the enable word. GL_SCISSOR_TEST has no case and relies on
// the default, so a new row using q_enable needs its own case here or it would report the scissor
// test.
uint32_t enable_bit(GLenum cap) {
  switch (cap) {
    case GL_POINT_SMOOTH: return PRL_EN_POINT_SMOOTH;
    case GL_LINE_SMOOTH: return PRL_EN_LINE_SMOOTH;
    case GL_POLYGON_SMOOTH: return PRL_EN_POLYGON_SMOOTH;
    case GL_CULL_FACE: return PRL_EN_CULL_FACE;
    case GL_LIGHTING: return PRL_EN_LIGHTING;
    case GL_COLOR_MATERIAL: return PRL_EN_COLOR_MATERIAL;
    case GL_FOG: return PRL_EN_FOG;
    case GL_DEPTH_TEST: return PRL_EN_DEPTH_TEST;
    case GL_STENCIL_TEST: return PRL_EN_STENCIL_TEST;
    case GL_ALPHA_TEST: return PRL_EN_ALPHA_TEST;
    case GL_BLEND: return PRL_EN_BLEND;
    default: return PRL_EN_SCISSOR_TEST;
  }
}
void q_enable(GlContext *gc, GLenum p, PrlQueryValue *q) {
  put1(q, PRL_Q_INT, (gc->a.en.enable & enable_bit(p)) ? 1 : 0);
}
void q_texture_2d(GlContext *gc, GLenum, PrlQueryValue *q) {
  put1(q, PRL_Q_INT, (*prl_cur_tex_enable(gc) & PRL_TEN_2D) ? 1 : 0);
}
// Relies on GL_LIGHT0 to GL_LIGHT7 being consecutive: GL_LIGHT3 shifts the mask right by 3 and
// keeps the lowest bit. The table lists only these eight, so the shift stays within 0 to 7.
void q_light(GlContext *gc, GLenum p, PrlQueryValue *q) {
  put1(q, PRL_Q_INT, (gc->a.en.light_enable >> (p - GL_LIGHT0)) & 1);
}
void q_point_size(GlContext *gc, GLenum, PrlQueryValue *q) { put1(q, PRL_Q_FLOAT, gc->a.point_size); }
void q_point_range(GlContext *, GLenum, PrlQueryValue *q) { put1(q, PRL_Q_FLOAT, 512); }
void q_point_gran(GlContext *, GLenum, PrlQueryValue *q) { put1(q, PRL_Q_FLOAT, 0.125); }
void q_line_width(GlContext *gc, GLenum, PrlQueryValue *q) { put1(q, PRL_Q_FLOAT, gc->a.line_width); }
void q_list_base(GlContext *gc, GLenum, PrlQueryValue *q) { put1(q, PRL_Q_INT, gc->a.list_base); }
void q_polygon_mode(GlContext *gc, GLenum, PrlQueryValue *q) {
  q->conv = PRL_Q_INT;
  q->count = 2;
  q->v[0] = gc->a.polygon.mode_front;
  q->v[1] = gc->a.polygon.mode_back;
}
void q_enum(GlContext *gc, GLenum p, PrlQueryValue *q) {
  GLenum v = 0;
  switch (p) {
    case GL_CULL_FACE_MODE: v = gc->a.polygon.cull_mode; break;
    case GL_FRONT_FACE: v = gc->a.polygon.front_face; break;
    case GL_SHADE_MODEL: v = gc->a.lighting.shade_model; break;
    case GL_DEPTH_FUNC: v = gc->a.depth.func; break;
    case GL_MATRIX_MODE: v = gc->a.transform.matrix_mode; break;
    case GL_ALPHA_TEST_FUNC: v = gc->a.colorbuf.alpha_func; break;
    case GL_DRAW_BUFFER: v = gc->a.colorbuf.draw_buffer; break;
    case GL_RENDER_MODE: v = gc->render_mode; break;
    case GL_BLEND_SRC: v = gc->a.colorbuf.blend_src; break;
    case GL_BLEND_DST: v = gc->a.colorbuf.blend_dst; break;
  }
  put1(q, PRL_Q_INT, v);
}
// Depths count as colour values in the integer query, so a range of 0 to 1 reads as 0 and
// 2147483647.
void q_depth_range(GlContext *gc, GLenum, PrlQueryValue *q) {
  float v[2] = {gc->a.viewport.near_val, gc->a.viewport.far_val};
  put(q, PRL_Q_COLOR, 2, v);
}
void q_depth_mask(GlContext *gc, GLenum, PrlQueryValue *q) { put1(q, PRL_Q_INT, gc->a.depth.mask); }
void q_stencil(GlContext *gc, GLenum p, PrlQueryValue *q) {
  const PrlStencilState *s = &gc->a.stencil;
  double v = 0;
  switch (p) {
    case GL_STENCIL_CLEAR_VALUE: v = s->clear; break;
    case GL_STENCIL_FUNC: v = s->func; break;
    case GL_STENCIL_VALUE_MASK: v = s->value_mask; break;
    case GL_STENCIL_FAIL: v = s->fail; break;
    case GL_STENCIL_PASS_DEPTH_FAIL: v = s->zfail; break;
    case GL_STENCIL_PASS_DEPTH_PASS: v = s->zpass; break;
    case GL_STENCIL_REF: v = s->ref; break;
    case GL_STENCIL_WRITEMASK: v = s->write_mask; break;
  }
  put1(q, PRL_Q_INT, v);
}
void q_viewport(GlContext *gc, GLenum, PrlQueryValue *q) {
  const PrlViewport *v = &gc->a.viewport;
  q->conv = PRL_Q_INT;
  q->count = 4;
  q->v[0] = v->x;
  q->v[1] = v->y;
  q->v[2] = v->width;
  q->v[3] = v->height;
}
// A name other than modelview or projection means the texture matrix. The sixteen floats go out in
// stored order, which is already the layout OpenGL hands out, so no transpose is needed.
void q_matrix(GlContext *gc, GLenum p, PrlQueryValue *q) {
  const float *m = p == GL_MODELVIEW_MATRIX    ? prl_modelview_top(gc)
                   : p == GL_PROJECTION_MATRIX ? prl_projection_top(gc)
                                               : prl_cur_texmat(gc);
  put(q, PRL_Q_FLOAT, 16, m);
}
void q_attrib_depth(GlContext *gc, GLenum, PrlQueryValue *q) { put1(q, PRL_Q_INT, gc->attrib_depth); }
// The reference is a colour value: the integer query scales it like one.
void q_alpha_ref(GlContext *gc, GLenum, PrlQueryValue *q) {
  put1(q, PRL_Q_COLOR, gc->a.colorbuf.alpha_ref);
}
void q_scissor(GlContext *gc, GLenum, PrlQueryValue *q) {
  const PrlScissorState *s = &gc->a.scissor;
  q->conv = PRL_Q_INT;
  q->count = 4;
  q->v[0] = s->x;
  q->v[1] = s->y;
  q->v[2] = s->width;
  q->v[3] = s->height;
}
void q_color_mask(GlContext *gc, GLenum, PrlQueryValue *q) {
  q->conv = PRL_Q_INT;
  q->count = 4;
  for (int i = 0; i < 4; i++) q->v[i] = gc->a.colorbuf.color_mask[i];
}
// The six names of each direction are consecutive and v lists the fields in the same order, so the
// distance from the first name is the index: GL_PACK_SKIP_PIXELS is 4 past GL_PACK_SWAP_BYTES and
// reads skip_pixels. __glim_PixelStorei numbers the fields the same way.
void q_pixel_store(GlContext *gc, GLenum p, PrlQueryValue *q) {
  bool unpack = p >= GL_UNPACK_SWAP_BYTES && p <= GL_UNPACK_ALIGNMENT;
  const PrlPixelStore *s = unpack ? &gc->unpack : &gc->pack;
  GLenum base = unpack ? GL_UNPACK_SWAP_BYTES : GL_PACK_SWAP_BYTES;
  double v[6] = {double(s->swap_bytes), double(s->lsb_first), double(s->row_length),
                 double(s->skip_rows), double(s->skip_pixels), double(s->alignment)};
  put1(q, PRL_Q_INT, v[p - base]);
}
// Fog parameters as glFog stored them; the colour converts like other colours.
void q_fog(GlContext *gc, GLenum p, PrlQueryValue *q) {
  const PrlFogState *f = &gc->a.fog;
  switch (p) {
    case GL_FOG_COLOR: put(q, PRL_Q_COLOR, 4, f->color); break;
    case GL_FOG_INDEX: put1(q, PRL_Q_INT, f->index); break;
    case GL_FOG_DENSITY: put1(q, PRL_Q_FLOAT, f->density); break;
    case GL_FOG_START: put1(q, PRL_Q_FLOAT, f->start); break;
    case GL_FOG_END: put1(q, PRL_Q_FLOAT, f->end); break;
    default: put1(q, PRL_Q_INT, f->mode); break;
  }
}
// Limits of the library and the bit depths it reports, none read from the context. Table names
// without a case here, GL_STENCIL_BITS and the three accumulation sizes, keep the initial 0.
void q_constant(GlContext *, GLenum p, PrlQueryValue *q) {
  double v = 0;
  switch (p) {
    case GL_MAX_LIGHTS: v = PRL_MAX_LIGHTS; break;
    case GL_MAX_TEXTURE_SIZE: v = 256; break;
    case GL_MAX_ATTRIB_STACK_DEPTH: v = PRL_ATTRIB_DEPTH; break;
    case GL_MAX_LIST_NESTING: v = PRL_LIST_NESTING; break;
    case GL_SUBPIXEL_BITS: v = 1; break;
    case GL_RED_BITS: case GL_BLUE_BITS: v = 5; break;
    case GL_GREEN_BITS: v = 6; break;
    case GL_DEPTH_BITS: v = 16; break;
    case GL_MAX_TEXTURES_SGIS: case GL_MAX_TEXTURE_COORD_SETS_SGIS: v = 2; break;
  }
  put1(q, PRL_Q_INT, v);
}
// The context stores these selections as indices from 0, while the caller expects an enum, so
// index 1 reads as GL_TEXTURE0_SGIS + 1.
void q_selection(GlContext *gc, GLenum p, PrlQueryValue *q) {
  int v = p == GL_SELECTED_TEXTURE_SGIS         ? gc->a.texture.selected
          : p == GL_SELECTED_TEXTURE_COORD_SET_SGIS ? gc->a.current.texcoord_set
                                                : gc->tex_transform_unit;
  put1(q, PRL_Q_INT, GL_TEXTURE0_SGIS + v);
}

// Searched from the top, and the first row with the name decides, so a second row for the same
// name would never be reached. Flags are 0 unless some getter must refuse the name.
const PrlQuery prl_queries[] = {
    {GL_CURRENT_COLOR, 0, q_current_color},
    {GL_CURRENT_NORMAL, 0, q_current_normal},
    {GL_CURRENT_RASTER_COLOR, 0, q_raster_color},
    {GL_CURRENT_RASTER_POSITION, 0, q_raster_pos},
    {GL_CURRENT_RASTER_POSITION_VALID, 0, q_raster_valid},
    {GL_CURRENT_RASTER_DISTANCE, 0, q_raster_distance},
    {GL_POINT_SMOOTH, 0, q_enable},
    {GL_LINE_SMOOTH, 0, q_enable},
    {GL_POLYGON_SMOOTH, 0, q_enable},
    {GL_CULL_FACE, 0, q_enable},
    {GL_LIGHTING, 0, q_enable},
    {GL_COLOR_MATERIAL, 0, q_enable},
    {GL_FOG, 0, q_enable},
    {GL_FOG_COLOR, 0, q_fog},
    {GL_FOG_INDEX, 0, q_fog},
    {GL_FOG_DENSITY, 0, q_fog},
    {GL_FOG_START, 0, q_fog},
    {GL_FOG_END, 0, q_fog},
    {GL_FOG_MODE, 0, q_fog},
    {GL_DEPTH_TEST, 0, q_enable},
    {GL_STENCIL_TEST, 0, q_enable},
    {GL_ALPHA_TEST, 0, q_enable},
    {GL_BLEND, 0, q_enable},
    {GL_SCISSOR_TEST, 0, q_enable},
    {GL_TEXTURE_2D, 0, q_texture_2d},
    {GL_LIGHT0, 0, q_light},
    {GL_LIGHT1, 0, q_light},
    {GL_LIGHT2, 0, q_light},
    {GL_LIGHT3, 0, q_light},
    {GL_LIGHT4, 0, q_light},
    {GL_LIGHT5, 0, q_light},
    {GL_LIGHT6, 0, q_light},
    {GL_LIGHT7, 0, q_light},
    {GL_POINT_SIZE, 0, q_point_size},
    {GL_POINT_SIZE_RANGE, PRL_Q_NO_BOOL, q_point_range},
    {GL_POINT_SIZE_GRANULARITY, PRL_Q_NO_BOOL, q_point_gran},
    {GL_LINE_WIDTH, 0, q_line_width},
    {GL_MAX_LIST_NESTING, PRL_Q_NO_BOOL, q_constant},
    {GL_LIST_BASE, 0, q_list_base},
    {GL_POLYGON_MODE, 0, q_polygon_mode},
    {GL_CULL_FACE_MODE, 0, q_enum},
    {GL_FRONT_FACE, 0, q_enum},
    {GL_SHADE_MODEL, 0, q_enum},
    {GL_DEPTH_FUNC, 0, q_enum},
    {GL_MATRIX_MODE, 0, q_enum},
    {GL_ALPHA_TEST_FUNC, 0, q_enum},
    {GL_DRAW_BUFFER, 0, q_enum},
    {GL_RENDER_MODE, 0, q_enum},
    {GL_BLEND_SRC, PRL_Q_INT_ONLY, q_enum},
    {GL_BLEND_DST, PRL_Q_INT_ONLY, q_enum},
    {GL_DEPTH_RANGE, 0, q_depth_range},
    {GL_DEPTH_WRITEMASK, 0, q_depth_mask},
    {GL_STENCIL_CLEAR_VALUE, 0, q_stencil},
    {GL_STENCIL_FUNC, 0, q_stencil},
    {GL_STENCIL_VALUE_MASK, 0, q_stencil},
    {GL_STENCIL_FAIL, 0, q_stencil},
    {GL_STENCIL_PASS_DEPTH_FAIL, 0, q_stencil},
    {GL_STENCIL_PASS_DEPTH_PASS, 0, q_stencil},
    {GL_STENCIL_REF, 0, q_stencil},
    {GL_STENCIL_WRITEMASK, 0, q_stencil},
    {GL_VIEWPORT, 0, q_viewport},
    {GL_MODELVIEW_MATRIX, PRL_Q_NO_BOOL, q_matrix},
    {GL_PROJECTION_MATRIX, PRL_Q_NO_BOOL, q_matrix},
    {GL_TEXTURE_MATRIX, PRL_Q_NO_BOOL, q_matrix},
    {GL_ATTRIB_STACK_DEPTH, 0, q_attrib_depth},
    {GL_ALPHA_TEST_REF, 0, q_alpha_ref},
    {GL_SCISSOR_BOX, PRL_Q_NO_BOOL, q_scissor},
    {GL_COLOR_WRITEMASK, 0, q_color_mask},
    {GL_UNPACK_SWAP_BYTES, 0, q_pixel_store},
    {GL_UNPACK_LSB_FIRST, 0, q_pixel_store},
    {GL_UNPACK_ROW_LENGTH, 0, q_pixel_store},
    {GL_UNPACK_SKIP_ROWS, 0, q_pixel_store},
    {GL_UNPACK_SKIP_PIXELS, 0, q_pixel_store},
    {GL_UNPACK_ALIGNMENT, 0, q_pixel_store},
    {GL_PACK_SWAP_BYTES, 0, q_pixel_store},
    {GL_PACK_LSB_FIRST, 0, q_pixel_store},
    {GL_PACK_ROW_LENGTH, 0, q_pixel_store},
    {GL_PACK_SKIP_ROWS, 0, q_pixel_store},
    {GL_PACK_SKIP_PIXELS, 0, q_pixel_store},
    {GL_PACK_ALIGNMENT, 0, q_pixel_store},
    {GL_MAX_LIGHTS, 0, q_constant},
    {GL_MAX_TEXTURE_SIZE, 0, q_constant},
    {GL_MAX_ATTRIB_STACK_DEPTH, 0, q_constant},
    {GL_SUBPIXEL_BITS, 0, q_constant},
    {GL_RED_BITS, 0, q_constant},
    {GL_GREEN_BITS, 0, q_constant},
    {GL_BLUE_BITS, 0, q_constant},
    {GL_DEPTH_BITS, 0, q_constant},
    {GL_STENCIL_BITS, 0, q_constant},
    {GL_ACCUM_RED_BITS, 0, q_constant},
    {GL_ACCUM_GREEN_BITS, 0, q_constant},
    {GL_ACCUM_BLUE_BITS, 0, q_constant},
    {GL_SELECTED_TEXTURE_SGIS, 0, q_selection},
    {GL_SELECTED_TEXTURE_COORD_SET_SGIS, 0, q_selection},
    {GL_SELECTED_TEXTURE_TRANSFORM_SGIS, 0, q_selection},
    {GL_MAX_TEXTURES_SGIS, 0, q_constant},
    {GL_MAX_TEXTURE_COORD_SETS_SGIS, 0, q_constant},
};

// lookup uses these as indices into its lines, names and flags arrays, so the order here and there
// must agree.
enum PrlQueryKind { PRL_QK_INT, PRL_QK_FLOAT, PRL_QK_DOUBLE, PRL_QK_BOOL };

// One flag for each getter that prints a notice; once set, later unknown names in that getter
// print nothing but still raise the error. glGetDoublev has none because it never prints.
bool prl_notice_int, prl_notice_float, prl_notice_bool;

// Looks the name up for one query kind; false (and the error) when unknown.
bool lookup(PrlQueryKind kind, GLenum pname, PrlQueryValue *q) {
  GlContext *gc = prlGc;
  for (const PrlQuery &e : prl_queries) {
    if (e.pname != pname) continue;
    // A barred kind leaves the loop and ends in the same error path as an unknown name, so
    // glGetFloatv with GL_BLEND_SRC raises GL_INVALID_ENUM.
    if (kind != PRL_QK_INT && (e.flags & PRL_Q_INT_ONLY)) break;
    if (kind == PRL_QK_BOOL && (e.flags & PRL_Q_NO_BOOL)) break;
    e.fn(gc, pname, q);
    return true;
  }
  static const int lines[4] = {432, 811, 1190, 1727};
  static const char *const names[4] = {"glGetIntegerv", "glGetFloatv", nullptr, "glGetBooleanv"};
  bool *flags[4] = {&prl_notice_int, &prl_notice_float, nullptr, &prl_notice_bool};
  prl_error(GL_INVALID_ENUM, "zor_get", lines[kind]);
  if (names[kind] && !*flags[kind]) {
    *flags[kind] = true;
    fprintf(stderr, "%s: Not currently implemented for 0x%x\n", names[kind], pname);
  }
  return false;
}

// Truncation toward zero that cannot overflow: values past the integer range
// (an unclamped colour, a huge raster position) saturate, NaN gives 0, and an
// enum above 2^31 keeps its bit pattern.
GLint prl_query_int(double v, bool bits_ok) {
  // NaN is the one value unequal to itself; it must be caught before the casts, because converting
  // NaN to an integer is undefined in C++.
  if (!(v == v)) return 0;
  // The range tests come before the cast to uint32_t, which is undefined outside that type's
  // range, and the last test lets only whole numbers through. 4294967295 with bits_ok becomes -1;
  // without it the same value saturates to 2147483647.
  if (bits_ok && v >= 2147483648.0 && v < 4294967296.0 && v == double(uint32_t(v))) return GLint(uint32_t(v));
  if (v >= 2147483647.0) return 2147483647;
  if (v <= -2147483648.0) return INT32_MIN;
  return GLint(v);
}

}  // namespace

void prl_query_reset_notices() { prl_notice_int = prl_notice_float = prl_notice_bool = false; }

// With no current context, values is left unwritten. An unknown name writes a single 0, however
// many values the caller expected.
void __glim_GetIntegerv(GLenum pname, GLint *values) {
  if (!prlGc) return;
  PrlQueryValue q;
  if (!lookup(PRL_QK_INT, pname, &q)) {
    values[0] = 0;
    return;
  }
  // Colours are scaled so that 1.0 reaches the largest integer; 0.5 becomes 1073741823.5 and
  // truncates to 1073741823. Bit patterns are allowed for PRL_Q_INT alone, so an unclamped colour
  // of 2.0 saturates instead of turning into -2.
  for (int i = 0; i < q.count; i++)
    values[i] = q.conv == PRL_Q_COLOR ? prl_query_int(q.v[i] * 2147483647.0, false)
                                      : prl_query_int(q.v[i], q.conv == PRL_Q_INT);
}

void __glim_GetFloatv(GLenum pname, GLfloat *values) {
  if (!prlGc) return;
  PrlQueryValue q;
  if (!lookup(PRL_QK_FLOAT, pname, &q)) {
    values[0] = 0;
    return;
  }
  for (int i = 0; i < q.count; i++) values[i] = GLfloat(q.v[i]);
}

void __glim_GetDoublev(GLenum pname, GLdouble *values) {
  if (!prlGc) return;
  PrlQueryValue q;
  if (!lookup(PRL_QK_DOUBLE, pname, &q)) {
    values[0] = 0;
    return;
  }
  // Goes through float first, so the double query returns exactly what glGetFloatv would, widened.
  for (int i = 0; i < q.count; i++) values[i] = float(q.v[i]);
}

void __glim_GetBooleanv(GLenum pname, GLboolean *values) {
  if (!prlGc) return;
  PrlQueryValue q;
  if (!lookup(PRL_QK_BOOL, pname, &q)) {
    values[0] = 0;
    return;
  }
  for (int i = 0; i < q.count; i++) values[i] = float(q.v[i]) != 0.0f ? GL_TRUE : GL_FALSE;
}

// Reading the error also clears it, so a second call returns GL_NO_ERROR until another error is
// recorded.
GLenum __glim_GetError() {
  GlContext *gc = prlGc;
  if (!gc) return GL_NO_ERROR;
  GLenum e = gc->gl_error;
  gc->gl_error = GL_NO_ERROR;
  return e;
}

// Needs no context. The strings are literals with static lifetime, so the caller must not free or
// change them; an unknown name records no error.
const GLubyte *RXP_prl_std_GetString(GLenum name) {
  switch (name) {
    case GL_VENDOR: return (const GLubyte *)"unspecified_vendor";
    case GL_RENDERER: return (const GLubyte *)"PRL";
    case GL_VERSION: return (const GLubyte *)"1.1";
    case GL_EXTENSIONS: return (const GLubyte *)"GL_EXT_texture_object";
    default: return (const GLubyte *)"";
  }
}
