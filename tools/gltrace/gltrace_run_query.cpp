// Query runners: glGet* and friends. Each prints the arguments as written
// followed by the values, e.g. "GL_VIEWPORT 0 0 64 64".
#include "gltrace_local.h"

#include <cstring>
#include <type_traits>

// Values a query writes, for the names that write more than one. The names
// of the different query families do not collide, so one table serves all.
struct GLT_PnameCount {
  // The lookup key, compared for equality by glt_count.
  GLenum pname;
  int count;
};

// Names that write a single value are left out, because glt_count falls back to 1. A name that
// writes more and has no row still runs, but only its first value is printed, so support for a new
// multi-value name starts here.
static const GLT_PnameCount glt_counts[] = {
    // glGet*
    {GL_CURRENT_COLOR, 4},
    {GL_CURRENT_TEXTURE_COORDS, 4},
    {GL_CURRENT_NORMAL, 3},
    {GL_CURRENT_RASTER_COLOR, 4},
    {GL_CURRENT_RASTER_TEXTURE_COORDS, 4},
    {GL_CURRENT_RASTER_POSITION, 4},
    {GL_POINT_SIZE_RANGE, 2},
    {GL_LINE_WIDTH_RANGE, 2},
    {GL_ALIASED_POINT_SIZE_RANGE, 2},
    {GL_ALIASED_LINE_WIDTH_RANGE, 2},
    {GL_POLYGON_MODE, 2},
    {GL_LIGHT_MODEL_AMBIENT, 4},
    {GL_FOG_COLOR, 4},
    {GL_DEPTH_RANGE, 2},
    {GL_ACCUM_CLEAR_VALUE, 4},
    {GL_VIEWPORT, 4},
    {GL_MODELVIEW_MATRIX, 16},
    {GL_PROJECTION_MATRIX, 16},
    {GL_TEXTURE_MATRIX, 16},
    {GL_SCISSOR_BOX, 4},
    {GL_COLOR_CLEAR_VALUE, 4},
    {GL_COLOR_WRITEMASK, 4},
    {GL_BLEND_COLOR, 4},
    {GL_MAX_VIEWPORT_DIMS, 2},
    {GL_MAP1_GRID_DOMAIN, 2},
    {GL_MAP2_GRID_DOMAIN, 4},
    {GL_MAP2_GRID_SEGMENTS, 2},
    // glGetLight*, glGetMaterial*
    {GL_AMBIENT, 4},
    {GL_DIFFUSE, 4},
    {GL_SPECULAR, 4},
    {GL_POSITION, 4},
    {GL_SPOT_DIRECTION, 3},
    {GL_EMISSION, 4},
    {GL_AMBIENT_AND_DIFFUSE, 4},
    {GL_COLOR_INDEXES, 3},
    // glGetTexEnv*, glGetTexGen*, glGetTexParameter*
    {GL_TEXTURE_ENV_COLOR, 4},
    {GL_OBJECT_PLANE, 4},
    {GL_EYE_PLANE, 4},
    {GL_TEXTURE_BORDER_COLOR, 4},
};

// Room the query buffer has: more than any name writes, so a library that
// writes too many values cannot run over it.
constexpr int GLT_QUERY_ROOM = 64;

// A linear scan where the first matching row wins. GL_VIEWPORT gives 4 and GL_DEPTH_RANGE gives 2,
// while an unlisted name such as GL_DEPTH_TEST gives 1.
static int glt_count(GLenum pname) {
  for (const GLT_PnameCount &c : glt_counts)
    if (c.pname == pname) return c.count;
  return 1;
}

// Echoes the line's own words first, then appends the values to the same output line. The count
// must not exceed the array behind values; the largest row in glt_counts is 16, well inside
// GLT_QUERY_ROOM.
template <typename T>
static void glt_print(GLT_Exec *ex, const GLT_Line *line, const T *values, int count) {
  gltrace_out_words(ex, line);
  for (int i = 0; i < count; i++) {
    // The branch is picked at compile time from T. GLboolean is a character type in C++, so
    // widening it to long long makes GL_TRUE print as 1 and not as a raw byte.
    if constexpr (std::is_floating_point_v<T>) gltrace_out_float(ex, values[i]);
    else gltrace_out_int(ex, (long long)values[i]);
  }
  gltrace_out_end(ex);
}

// Enum names and plain numbers both arrive as integers in value.i. There is no bounds check on k:
// the line must already hold the items its runner asks for.
static GLenum glt_enum(const GLT_Line *line, size_t k) { return (GLenum)line->items[k].value.i; }

// pname is the last item for every query below.
template <typename T, typename Call>
static int glt_query(GLT_Exec *ex, const GLT_Line *line, Call call) {
  T values[GLT_QUERY_ROOM];
  for (T &v : values) v = 0;  // a library that writes less prints zeros
  // The caller's lambda makes the one GL call, reading its leading arguments from the line and
  // writing into this buffer. That leaves the zero fill, the count and the printing the same for
  // every query family.
  call(values);
  // The count follows the last item, not what the library really wrote. For "GL_LIGHT0
  // GL_SPOT_DIRECTION" the last item is GL_SPOT_DIRECTION, so 3 values are printed.
  glt_print(ex, line, values, glt_count(glt_enum(line, line->items.size() - 1)));
  // A GL error does not stop the run. A query that GL rejects leaves the buffer alone, so zeros
  // are printed and the error waits for gltrace_run_get_error.
  return 0;
}

// GL converts the state to booleans, so any nonzero value comes out as 1: a viewport of 0 0 64 64
// prints as 0 0 1 1.
int gltrace_run_get_booleanv(GLT_Exec *ex, const GLT_Line *line) {
  return glt_query<GLboolean>(ex, line, [&](GLboolean *v) { glGetBooleanv(glt_enum(line, 0), v); });
}
// Colour state read as integers is scaled by GL to the full integer range, not rounded: a clear
// colour component of 1.0 prints as 2147483647.
int gltrace_run_get_integerv(GLT_Exec *ex, const GLT_Line *line) {
  return glt_query<GLint>(ex, line, [&](GLint *v) { glGetIntegerv(glt_enum(line, 0), v); });
}
int gltrace_run_get_floatv(GLT_Exec *ex, const GLT_Line *line) {
  return glt_query<GLfloat>(ex, line, [&](GLfloat *v) { glGetFloatv(glt_enum(line, 0), v); });
}
int gltrace_run_get_doublev(GLT_Exec *ex, const GLT_Line *line) {
  return glt_query<GLdouble>(ex, line, [&](GLdouble *v) { glGetDoublev(glt_enum(line, 0), v); });
}
// Item 0 is the light and item 1 the pname. The material, texture environment, texture generation
// and texture parameter runners below use the same two-item layout, with the target, face or
// coordinate first.
int gltrace_run_get_lightfv(GLT_Exec *ex, const GLT_Line *line) {
  return glt_query<GLfloat>(ex, line, [&](GLfloat *v) { glGetLightfv(glt_enum(line, 0), glt_enum(line, 1), v); });
}
int gltrace_run_get_lightiv(GLT_Exec *ex, const GLT_Line *line) {
  return glt_query<GLint>(ex, line, [&](GLint *v) { glGetLightiv(glt_enum(line, 0), glt_enum(line, 1), v); });
}
int gltrace_run_get_materialfv(GLT_Exec *ex, const GLT_Line *line) {
  return glt_query<GLfloat>(ex, line,
                            [&](GLfloat *v) { glGetMaterialfv(glt_enum(line, 0), glt_enum(line, 1), v); });
}
int gltrace_run_get_materialiv(GLT_Exec *ex, const GLT_Line *line) {
  return glt_query<GLint>(ex, line, [&](GLint *v) { glGetMaterialiv(glt_enum(line, 0), glt_enum(line, 1), v); });
}
int gltrace_run_get_tex_envfv(GLT_Exec *ex, const GLT_Line *line) {
  return glt_query<GLfloat>(ex, line, [&](GLfloat *v) { glGetTexEnvfv(glt_enum(line, 0), glt_enum(line, 1), v); });
}
int gltrace_run_get_tex_enviv(GLT_Exec *ex, const GLT_Line *line) {
  return glt_query<GLint>(ex, line, [&](GLint *v) { glGetTexEnviv(glt_enum(line, 0), glt_enum(line, 1), v); });
}
int gltrace_run_get_tex_genfv(GLT_Exec *ex, const GLT_Line *line) {
  return glt_query<GLfloat>(ex, line, [&](GLfloat *v) { glGetTexGenfv(glt_enum(line, 0), glt_enum(line, 1), v); });
}
int gltrace_run_get_tex_geniv(GLT_Exec *ex, const GLT_Line *line) {
  return glt_query<GLint>(ex, line, [&](GLint *v) { glGetTexGeniv(glt_enum(line, 0), glt_enum(line, 1), v); });
}
int gltrace_run_get_tex_gendv(GLT_Exec *ex, const GLT_Line *line) {
  return glt_query<GLdouble>(ex, line,
                             [&](GLdouble *v) { glGetTexGendv(glt_enum(line, 0), glt_enum(line, 1), v); });
}
int gltrace_run_get_tex_parameterfv(GLT_Exec *ex, const GLT_Line *line) {
  return glt_query<GLfloat>(ex, line,
                            [&](GLfloat *v) { glGetTexParameterfv(glt_enum(line, 0), glt_enum(line, 1), v); });
}
int gltrace_run_get_tex_parameteriv(GLT_Exec *ex, const GLT_Line *line) {
  return glt_query<GLint>(ex, line,
                          [&](GLint *v) { glGetTexParameteriv(glt_enum(line, 0), glt_enum(line, 1), v); });
}
// The mipmap level sits between the target and the pname. It is a plain number, so it is cast to
// GLint instead of going through glt_enum, and the pname is still the last item, as glt_query
// needs.
int gltrace_run_get_tex_level_parameterfv(GLT_Exec *ex, const GLT_Line *line) {
  return glt_query<GLfloat>(ex, line, [&](GLfloat *v) {
    glGetTexLevelParameterfv(glt_enum(line, 0), (GLint)line->items[1].value.i, glt_enum(line, 2), v);
  });
}
int gltrace_run_get_tex_level_parameteriv(GLT_Exec *ex, const GLT_Line *line) {
  return glt_query<GLint>(ex, line, [&](GLint *v) {
    glGetTexLevelParameteriv(glt_enum(line, 0), (GLint)line->items[1].value.i, glt_enum(line, 2), v);
  });
}

// This one does not use glt_query, because its last item is the plane and not a pname: glt_count
// would find no row for GL_CLIP_PLANE0 and print one value. A plane equation has four
// coefficients, so the count is fixed.
int gltrace_run_get_clip_plane(GLT_Exec *ex, const GLT_Line *line) {
  GLdouble eq[GLT_QUERY_ROOM] = {0};
  glGetClipPlane(glt_enum(line, 0), eq);
  glt_print(ex, line, eq, 4);
  return 0;
}

int gltrace_run_get_polygon_stipple(GLT_Exec *ex, const GLT_Line *) {
  // GL writes the 32 by 32 bit pattern using its current pack state, so the size has to be worked
  // out from the same state; ex->pack must therefore agree with what GL has been told. With GL's
  // default packing that is 32 rows of 4 bytes, 128 in all.
  long long bytes = gltrace_bitmap_bytes(32, 32, &ex->pack);
  if (bytes < 0) return gltrace_fail(ex, "pack state out of range");
  // Bytes that GL skips because of the pack state print as zeros. The 16 extra bytes are room only
  // and are not part of the output.
  std::vector<uint8_t> buf((size_t)bytes + 16, 0);
  glGetPolygonStipple(buf.data());
  gltrace_out_word(ex, "polygonstipple");
  gltrace_out_hex(ex, buf.data(), (size_t)bytes);
  gltrace_out_end(ex);
  return 0;
}

int gltrace_run_get_error(GLT_Exec *ex, const GLT_Line *) {
  gltrace_out_word(ex, "error");
  // glGetError clears the flag it reports, so this line changes what a later error query prints.
  gltrace_out_word(ex, gltrace_error_name(glGetError()));
  gltrace_out_end(ex);
  return 0;
}

int gltrace_run_get_string(GLT_Exec *ex, const GLT_Line *line) {
  const GLubyte *s = glGetString(glt_enum(line, 0));
  gltrace_out_words(ex, line);
  // glGetString returns null when it fails, and a std::string must not be built from a null
  // pointer.
  gltrace_out_word(ex, s ? std::string((const char *)s) : std::string("(null)"));
  gltrace_out_end(ex);
  return 0;
}
