// Runners for feedback and selection modes, call lists and texture names.
#include "gltrace_local.h"

#include <cstring>
#include <memory>

// ---------------------------------------------------------------------------
// Feedback and selection buffers
//
// GL keeps the buffer pointer after the call and writes into it whenever the
// context is in that mode again, even in a later trace. So the buffers live
// for the whole process: one grows when a trace asks for more, and the old
// ones are kept, never freed while a context might still name them.
// ---------------------------------------------------------------------------

template <typename T>
struct GLT_Pool {
  std::vector<std::unique_ptr<T[]>> kept;
  size_t capacity = 0;
};

template <typename T>
static T *glt_pool_get(GLT_Pool<T> *pool, long long size) {
  size_t want = size < 16 ? 16 : (size_t)size;
  if (want > pool->capacity) {
    pool->kept.push_back(std::make_unique<T[]>(want));
    pool->capacity = want;
  }
  T *buf = pool->kept.back().get();
  std::memset(buf, 0, pool->capacity * sizeof(T));
  return buf;
}

static GLT_Pool<GLfloat> glt_feedback_pool;
static GLT_Pool<GLuint> glt_select_pool;

static long long glt_i(const GLT_Line *line, size_t k) { return line->items[k].value.i; }

int gltrace_run_feedback_buffer(GLT_Exec *ex, const GLT_Line *line) {
  long long size = glt_i(line, 0);
  if (size > GLT_MAX_COUNT) return gltrace_fail(ex, "feedback buffer too large");
  GLfloat *buf = glt_pool_get(&glt_feedback_pool, size);
  glFeedbackBuffer((GLsizei)size, (GLenum)glt_i(line, 1), buf);
  // A call the library rejects (in feedback mode, bad type) keeps the old
  // buffer there; follow only what it accepts.
  if (ex->render_mode != GL_FEEDBACK && size >= 0) {
    ex->feedback = buf;
    ex->feedback_size = (int)size;
    ex->feedback_type = (GLenum)glt_i(line, 1);
  }
  return 0;
}

int gltrace_run_select_buffer(GLT_Exec *ex, const GLT_Line *line) {
  long long size = glt_i(line, 0);
  if (size > GLT_MAX_COUNT) return gltrace_fail(ex, "selection buffer too large");
  GLuint *buf = glt_pool_get(&glt_select_pool, size);
  glSelectBuffer((GLsizei)size, buf);
  if (ex->render_mode != GL_SELECT && size >= 0) {
    ex->select = buf;
    ex->select_size = (int)size;
  }
  return 0;
}

struct GLT_TokenName {
  int token;
  const char *name;
  int vertices;  // vertices that follow; -1: a count follows, then that many
};

static const GLT_TokenName glt_tokens[] = {
    {GL_POINT_TOKEN, "GL_POINT_TOKEN", 1},
    {GL_LINE_TOKEN, "GL_LINE_TOKEN", 2},
    {GL_LINE_RESET_TOKEN, "GL_LINE_RESET_TOKEN", 2},
    {GL_POLYGON_TOKEN, "GL_POLYGON_TOKEN", -1},
    {GL_BITMAP_TOKEN, "GL_BITMAP_TOKEN", 1},
    {GL_DRAW_PIXEL_TOKEN, "GL_DRAW_PIXEL_TOKEN", 1},
    {GL_COPY_PIXEL_TOKEN, "GL_COPY_PIXEL_TOKEN", 1},
    {GL_PASS_THROUGH_TOKEN, "GL_PASS_THROUGH_TOKEN", 0},
};

// Values per feedback vertex: window coordinates, then RGBA colour and
// texture coordinates where the type has them.
struct GLT_FeedbackType {
  GLenum type;
  int values;
};

static const GLT_FeedbackType glt_feedback_types[] = {
    {GL_2D, 2}, {GL_3D, 3}, {GL_3D_COLOR, 7}, {GL_3D_COLOR_TEXTURE, 11}, {GL_4D_COLOR_TEXTURE, 12},
};

// Prints "feedback COUNT", then one line per token and one "vertex ..." line
// per vertex. A count below 0 means the buffer overflowed: the whole buffer
// is printed then.
static void glt_dump_feedback(GLT_Exec *ex, GLint count) {
  gltrace_out_word(ex, "feedback");
  gltrace_out_int(ex, count);
  gltrace_out_end(ex);
  int per_vertex = 0;
  for (const GLT_FeedbackType &t : glt_feedback_types)
    if (t.type == ex->feedback_type) per_vertex = t.values;
  int n = count < 0 ? ex->feedback_size : count;
  if (n > ex->feedback_size) n = ex->feedback_size;
  const GLfloat *v = ex->feedback;
  if (!v || per_vertex == 0) return;
  int at = 0;
  while (at < n) {
    int token = (int)v[at++];
    const GLT_TokenName *tn = nullptr;
    for (const GLT_TokenName &t : glt_tokens)
      if (t.token == token) tn = &t;
    if (!tn) {
      gltrace_out_word(ex, "unknown-token");
      gltrace_out_int(ex, token);
      gltrace_out_end(ex);
      return;
    }
    gltrace_out_word(ex, tn->name);
    int vertices = tn->vertices;
    if (tn->token == GL_PASS_THROUGH_TOKEN && at < n) gltrace_out_float(ex, v[at++]);
    if (vertices < 0) {
      vertices = at < n ? (int)v[at++] : 0;
      gltrace_out_int(ex, vertices);
    }
    gltrace_out_end(ex);
    for (int k = 0; k < vertices; k++) {
      if (at + per_vertex > n) {
        gltrace_out_word(ex, "truncated");
        gltrace_out_end(ex);
        return;
      }
      gltrace_out_word(ex, "vertex");
      for (int c = 0; c < per_vertex; c++) gltrace_out_float(ex, v[at++]);
      gltrace_out_end(ex);
    }
  }
}

// Prints "select HITS", then per hit "hit NAMES ZMIN ZMAX NAME...".
static void glt_dump_select(GLT_Exec *ex, GLint hits) {
  gltrace_out_word(ex, "select");
  gltrace_out_int(ex, hits);
  gltrace_out_end(ex);
  const GLuint *v = ex->select;
  int n = ex->select_size;
  if (!v) return;
  int at = 0;
  for (int h = 0; h < hits && at + 3 <= n; h++) {
    GLuint names = v[at];
    if (names > (GLuint)(n - at - 3)) break;
    gltrace_out_word(ex, "hit");
    for (GLuint k = 0; k < names + 3; k++) gltrace_out_int(ex, v[at + k]);
    gltrace_out_end(ex);
    at += 3 + (int)names;
  }
}

// Only a mode the library knows takes effect, and not between glBegin and
// glEnd; ask it rather than guess.
static void glt_track_mode(GLT_Exec *ex) {
  GLint now = GL_RENDER;
  glGetIntegerv(GL_RENDER_MODE, &now);
  ex->render_mode = (GLenum)now;
}

// glRenderMode: prints "glRenderMode MODE RESULT", and the buffer when it
// leaves feedback or selection mode.
static void glt_render_mode(GLT_Exec *ex, GLenum mode, const GLT_Line *echo, bool quiet) {
  GLenum leaving = ex->render_mode;
  GLint r = glRenderMode(mode);
  glt_track_mode(ex);
  if (!quiet && echo) {
    gltrace_out_word(ex, "glRenderMode");
    gltrace_out_words(ex, echo);
    gltrace_out_int(ex, r);
    gltrace_out_end(ex);
  }
  if (leaving == GL_FEEDBACK && ex->render_mode != GL_FEEDBACK) glt_dump_feedback(ex, r);
  if (leaving == GL_SELECT && ex->render_mode != GL_SELECT) glt_dump_select(ex, r);
}

int gltrace_run_render_mode(GLT_Exec *ex, const GLT_Line *line) {
  glt_render_mode(ex, (GLenum)glt_i(line, 0), line, false);
  return 0;
}

int gltrace_run_feedback_begin(GLT_Exec *ex, const GLT_Line *line) {
  if (gltrace_run_feedback_buffer(ex, line)) return -1;
  glt_render_mode(ex, GL_FEEDBACK, nullptr, true);
  return 0;
}

// The end directives always print the buffer, even when the library under
// test did not report the mode it was asked for: the output shows it.
int gltrace_run_feedback_end(GLT_Exec *ex, const GLT_Line *) {
  GLint r = glRenderMode(GL_RENDER);
  glt_track_mode(ex);
  glt_dump_feedback(ex, r);
  return 0;
}

int gltrace_run_select_begin(GLT_Exec *ex, const GLT_Line *line) {
  if (gltrace_run_select_buffer(ex, line)) return -1;
  glt_render_mode(ex, GL_SELECT, nullptr, true);
  return 0;
}

int gltrace_run_select_end(GLT_Exec *ex, const GLT_Line *) {
  GLint r = glRenderMode(GL_RENDER);
  glt_track_mode(ex);
  glt_dump_select(ex, r);
  return 0;
}

// ---------------------------------------------------------------------------
// Call lists and texture names
// ---------------------------------------------------------------------------

// The list names, encoded in the type the line gives. The 2-, 3- and
// 4-byte types take each name as a big-endian number of that many bytes.
int gltrace_run_call_lists(GLT_Exec *, const GLT_Line *line) {
  GLsizei n = (GLsizei)glt_i(line, 0);
  GLenum type = (GLenum)glt_i(line, 1);
  const std::vector<GLT_Value> &names = line->items[2].array;
  std::vector<uint8_t> buf(names.size() * 4 + 16, 0);
  for (size_t i = 0; i < names.size(); i++) {
    long long v = names[i].i;
    uint8_t *p = buf.data();
    switch (type) {
      case GL_BYTE:
      case GL_UNSIGNED_BYTE: p[i] = (uint8_t)v; break;
      case GL_SHORT:
      case GL_UNSIGNED_SHORT: { uint16_t s = (uint16_t)v; std::memcpy(p + 2 * i, &s, 2); break; }
      case GL_INT:
      case GL_UNSIGNED_INT: { uint32_t u = (uint32_t)v; std::memcpy(p + 4 * i, &u, 4); break; }
      case GL_FLOAT: { float f = (float)names[i].d; std::memcpy(p + 4 * i, &f, 4); break; }
      case GL_2_BYTES: p[2 * i] = (uint8_t)(v >> 8); p[2 * i + 1] = (uint8_t)v; break;
      case GL_3_BYTES: p[3 * i] = (uint8_t)(v >> 16); p[3 * i + 1] = (uint8_t)(v >> 8); p[3 * i + 2] = (uint8_t)v; break;
      case GL_4_BYTES:
        for (int b = 0; b < 4; b++) p[4 * i + b] = (uint8_t)(v >> (24 - 8 * b));
        break;
      default: break;  // the library reports the type
    }
  }
  glCallLists(n, type, buf.data());
  return 0;
}

// Prints "glGenTextures N NAME...".
int gltrace_run_gen_textures(GLT_Exec *ex, const GLT_Line *line) {
  long long n = glt_i(line, 0);
  std::vector<GLuint> names((size_t)(n > 0 ? n : 0) + 16, 0);
  glGenTextures((GLsizei)n, names.data());
  gltrace_out_word(ex, "glGenTextures");
  gltrace_out_words(ex, line);
  for (long long i = 0; i < n; i++) gltrace_out_int(ex, names[(size_t)i]);
  gltrace_out_end(ex);
  return 0;
}

// Prints "glAreTexturesResident N NAME... RESULT FLAG...".
int gltrace_run_are_textures_resident(GLT_Exec *ex, const GLT_Line *line) {
  long long n = glt_i(line, 0);
  const std::vector<GLT_Value> &in = line->items[1].array;
  std::vector<GLuint> names(in.size() + 16, 0);
  for (size_t i = 0; i < in.size(); i++) names[i] = (GLuint)in[i].i;
  std::vector<GLboolean> flags((size_t)(n > 0 ? n : 0) + 16, 0);
  GLboolean r = glAreTexturesResident((GLsizei)n, names.data(), flags.data());
  gltrace_out_word(ex, "glAreTexturesResident");
  gltrace_out_words(ex, line);
  gltrace_out_int(ex, r);
  for (long long i = 0; i < n; i++) gltrace_out_int(ex, flags[(size_t)i]);
  gltrace_out_end(ex);
  return 0;
}
