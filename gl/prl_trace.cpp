// GL call tracing: the lines of the trace language written for the calls
// that reach the library's master entries (prl_trace.h).

#include "prl_trace.h"

#include <cstdio>
#include <cstring>

#include "plat_public.h"
#include "prl_local.h"

PRL_TraceSink prl_trace_sink;
void *prl_trace_data;

namespace {

FILE *trace_file;

void file_sink(const char *line, void *data) {
  FILE *f = static_cast<FILE *>(data);
  std::fputs(line, f);
  std::fputc('\n', f);
}

void add(PrlTraceArgs *t, const char *fmt, double v) {
  char b[64];
  std::snprintf(b, sizeof b, fmt, v);
  t->line += ' ';
  t->line += b;
}

void add_int(PrlTraceArgs *t, long long v) {
  char b[32];
  std::snprintf(b, sizeof b, " %lld", v);
  t->line += b;
}

void add_hex(std::string *line, const uint8_t *p, size_t n) {
  static const char digits[] = "0123456789abcdef";
  size_t at = line->size();
  line->resize(at + 2 * n);
  for (size_t i = 0; i < n; i++) {
    (*line)[at + 2 * i] = digits[p[i] >> 4];
    (*line)[at + 2 * i + 1] = digits[p[i] & 15];
  }
}

// Bytes per pixel of the byte-typed formats another GL reads; 0 otherwise.
int format_bytes(GLenum format, GLenum type) {
  if (type != GL_UNSIGNED_BYTE) return 0;
  switch (format) {
    case GL_RGBA: return 4;
    case GL_RGB: return 3;
    case GL_LUMINANCE_ALPHA: return 2;
    case GL_LUMINANCE:
    case GL_ALPHA:
    case GL_RED:
    case GL_GREEN:
    case GL_BLUE: return 1;
    default: return 0;
  }
}

// The bytes an image of w x h pixels occupies under the unpack settings.
size_t image_bytes(int w, int h, int bpp) {
  const PrlPixelStore *u = prlGc ? &prlGc->unpack : nullptr;
  int row = (u && u->row_length > 0) ? u->row_length : w;
  int align = (u && u->alignment > 0) ? u->alignment : 4;
  size_t stride = (size_t(row) * size_t(bpp) + size_t(align) - 1) / size_t(align) * size_t(align);
  int skip_rows = u ? u->skip_rows : 0, skip_pixels = u ? u->skip_pixels : 0;
  if (h <= 0 || w <= 0) return 0;
  return stride * size_t(skip_rows + h - 1) + size_t(skip_pixels + w) * size_t(bpp);
}

void image_line(std::string line, int w, int h, GLenum format, GLenum type, const GLvoid *pixels) {
  int bpp = format_bytes(format, type);
  if (!pixels) {
    prl_trace_line(line + " null");
    return;
  }
  if (bpp == 0) {
    prl_trace_line("# " + line + " (pixels in a form the trace does not carry)");
    return;
  }
  line += " hex ";
  add_hex(&line, static_cast<const uint8_t *>(pixels), image_bytes(w, h, bpp));
  prl_trace_line(line);
}

std::string ints(std::initializer_list<long long> v) {
  std::string s;
  char b[32];
  for (long long x : v) {
    std::snprintf(b, sizeof b, " %lld", x);
    s += b;
  }
  return s;
}

}  // namespace

void PRL_trace_set_sink(PRL_TraceSink sink, void *data) {
  prl_trace_sink = sink;
  prl_trace_data = data;
}

int PRL_trace_from_env() {
  const char *path = PLAT_env_get("KROVANE_GL_TRACE");
  if (!path || !*path) return 0;
  if (!trace_file) {
    trace_file = std::fopen(path, "w");
    if (!trace_file) {
      std::fprintf(stderr, "KROVANE_GL_TRACE: cannot write %s\n", path);
      return 0;
    }
  }
  PRL_trace_set_sink(file_sink, trace_file);
  return 1;
}

void prl_trace_line(const std::string &line) {
  if (prl_trace_sink) prl_trace_sink(line.c_str(), prl_trace_data);
}

int prl_trace_float_count(const char *fn, GLenum pname) {
  struct Fixed {
    const char *fn;
    int count;
  };
  static const Fixed fixed[] = {{"glColor4fv", 4},  {"glRasterPos4fv", 4}, {"glNormal3fv", 3},
                                {"glTexCoord2fv", 2}, {"glLoadMatrixf", 16}, {"glMultMatrixf", 16}};
  for (const Fixed &f : fixed)
    if (!std::strcmp(fn, f.fn)) return f.count;
  if (!std::strcmp(fn, "glFogfv")) return pname == GL_FOG_COLOR ? 4 : 1;
  if (!std::strcmp(fn, "glLightModelfv")) return pname == GL_LIGHT_MODEL_AMBIENT ? 4 : 1;
  if (!std::strcmp(fn, "glLightfv"))
    return pname == GL_SPOT_DIRECTION ? 3
           : (pname == GL_AMBIENT || pname == GL_DIFFUSE || pname == GL_SPECULAR ||
              pname == GL_POSITION)
               ? 4
               : 1;
  if (!std::strcmp(fn, "glMaterialfv"))
    return pname == GL_COLOR_INDEXES ? 3 : pname == GL_SHININESS ? 1 : 4;
  if (!std::strcmp(fn, "glTexEnvfv")) return pname == GL_TEXTURE_ENV_COLOR ? 4 : 1;
  if (!std::strcmp(fn, "glTexGenfv"))
    return (pname == GL_OBJECT_PLANE || pname == GL_EYE_PLANE) ? 4 : 1;
  if (!std::strcmp(fn, "glTexParameterfv")) return pname == GL_TEXTURE_BORDER_COLOR ? 4 : 1;
  return 0;
}

void prl_trace_arg(PrlTraceArgs *t, unsigned int v) {
  t->last_enum = v;
  add_int(t, v);
}
void prl_trace_arg(PrlTraceArgs *t, int v) {
  t->last_int = v;
  add_int(t, v);
}
void prl_trace_arg(PrlTraceArgs *t, unsigned short v) { add_int(t, v); }
void prl_trace_arg(PrlTraceArgs *t, unsigned char v) { add_int(t, v); }
void prl_trace_arg(PrlTraceArgs *t, float v) { add(t, "%.9g", double(v)); }
void prl_trace_arg(PrlTraceArgs *t, double v) { add(t, "%.17g", v); }
void prl_trace_arg(PrlTraceArgs *t, const float *v) {
  int n = prl_trace_float_count(t->fn, t->last_enum);
  if (n == 0 || !v) {
    t->expressible = false;
    return;
  }
  for (int i = 0; i < n; i++) add(t, "%.9g", double(v[i]));
}
void prl_trace_arg(PrlTraceArgs *t, const unsigned int *v) {
  // glDeleteTextures: the count went before.
  for (long long i = 0; v && i < t->last_int; i++) add_int(t, v[i]);
}
void prl_trace_arg(PrlTraceArgs *t, const void *) { t->expressible = false; }
void prl_trace_arg(PrlTraceArgs *t, const unsigned char *) { t->expressible = false; }

void prl_trace_tex_image(GLenum target, GLint level, GLint internal, GLsizei width, GLsizei height,
                         GLint border, GLenum format, GLenum type, const GLvoid *pixels) {
  if (!prl_tracing()) return;
  image_line("glTexImage2D" + ints({target, level, internal, width, height, border, format, type}),
             width, height, format, type, pixels);
}

void prl_trace_tex_sub_image(GLenum target, GLint level, GLint x, GLint y, GLsizei width,
                             GLsizei height, GLenum format, GLenum type, const GLvoid *pixels) {
  if (!prl_tracing()) return;
  image_line("glTexSubImage2D" + ints({target, level, x, y, width, height, format, type}), width,
             height, format, type, pixels);
}

void prl_trace_bitmap(GLsizei width, GLsizei height, GLfloat xorig, GLfloat yorig, GLfloat xmove,
                      GLfloat ymove, const GLubyte *bitmap) {
  if (!prl_tracing()) return;
  PrlTraceArgs t;
  t.line = "glBitmap";
  add_int(&t, width);
  add_int(&t, height);
  for (float f : {xorig, yorig, xmove, ymove}) add(&t, "%.9g", double(f));
  if (bitmap && width > 0 && height > 0) {
    t.line += ' ';
    add_hex(&t.line, bitmap, image_bytes((width + 7) / 8, height, 1));
  }
  prl_trace_line(t.line);
}

void prl_trace_call_lists(GLsizei n, GLenum type, const GLvoid *lists) {
  if (!prl_tracing()) return;
  PrlTraceArgs t;
  t.line = "glCallLists";
  add_int(&t, n);
  add_int(&t, type);
  for (GLsizei i = 0; lists && i < n; i++) {
    long long v;
    switch (type) {
      case GL_UNSIGNED_BYTE: v = static_cast<const GLubyte *>(lists)[i]; break;
      case GL_BYTE: v = static_cast<const GLbyte *>(lists)[i]; break;
      case GL_UNSIGNED_SHORT: v = static_cast<const GLushort *>(lists)[i]; break;
      case GL_SHORT: v = static_cast<const GLshort *>(lists)[i]; break;
      case GL_UNSIGNED_INT: v = static_cast<const GLuint *>(lists)[i]; break;
      case GL_INT: v = static_cast<const GLint *>(lists)[i]; break;
      default:
        prl_trace_line("# " + t.line + " (list names of a type the trace does not carry)");
        return;
    }
    add_int(&t, v);
  }
  prl_trace_line(t.line);
}

void prl_trace_frame_end() {
  if (!prl_tracing()) return;
  char b[48];
  std::snprintf(b, sizeof b, "# frame %d", PLAT_frame_count() + 1);
  prl_trace_line(b);
  if (trace_file && prl_trace_data == trace_file) std::fflush(trace_file);
}
