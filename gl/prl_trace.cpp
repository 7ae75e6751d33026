// GL call tracing: the lines of the trace language written for the calls
// that reach the library's master entries (prl_trace.h).

#include "prl_trace.h"

#include <cstdio>
#include <cstring>
#include <vector>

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

uint64_t round_up(uint64_t v, uint64_t a) { return (v + a - 1) / a * a; }

// The most bytes an image may take once laid out for another GL: a huge row
// length or skip must not make the tracer allocate without end.
constexpr uint64_t kTraceImageMax = uint64_t(64) << 20;

// Appends " " and the hex of an image of w x h pixels of `bits` bits each
// (1 for a bitmap, whole bytes otherwise), laid out so that another GL
// reading it under the traced unpack settings finds the pixels this library
// used. The library reads rows of whole bytes padded to the unpack
// alignment, a bitmap's most significant bit first, and applies no other
// unpack setting; another GL applies the row length, the skips and, to
// bitmaps, LSB first as well. Under plain settings the caller's bytes go out
// as they are; under others the pixels are moved to where that GL looks for
// them. The caller's buffer is never read past what the library reads.
// False when the layout would be too large.
bool add_pixels(std::string *line, uint64_t w, uint64_t h, uint64_t bits, const uint8_t *src) {
  static const PrlPixelStore kNoContext = {0, 0, 0, 0, 0, 4};
  const PrlPixelStore *u = prlGc ? &prlGc->unpack : &kNoContext;
  const uint64_t align = uint64_t(u->alignment >= 1 ? u->alignment : 1);
  const uint64_t row = (w * bits + 7) / 8;
  const uint64_t stride = round_up(row, align);
  const uint64_t read = stride * (h - 1) + row;
  *line += ' ';
  if (u->row_length <= 0 && u->skip_rows <= 0 && u->skip_pixels <= 0 && !(bits == 1 && u->lsb_first)) {
    add_hex(line, src, size_t(read));
    return true;
  }
  const uint64_t their_row = u->row_length > 0 ? uint64_t(u->row_length) : w;
  const uint64_t their_stride = round_up((their_row * bits + 7) / 8, align);
  const uint64_t skip_rows = uint64_t(u->skip_rows > 0 ? u->skip_rows : 0);
  const uint64_t skip_bits = uint64_t(u->skip_pixels > 0 ? u->skip_pixels : 0) * bits;
  const uint64_t size = their_stride * (skip_rows + h - 1) + (skip_bits + w * bits + 7) / 8;
  if (read > kTraceImageMax || size > kTraceImageMax) return false;
  std::vector<uint8_t> out(size_t(size), 0);
  for (uint64_t y = 0; y < h; y++) {
    const uint8_t *from = src + y * stride;
    uint8_t *to = out.data() + (skip_rows + y) * their_stride;
    if (bits % 8 == 0) {
      memcpy(to + skip_bits / 8, from, size_t(row));
      continue;
    }
    for (uint64_t x = 0; x < w; x++) {
      if (!(from[x / 8] & (0x80 >> (x % 8)))) continue;
      uint64_t k = skip_bits + x;
      to[k / 8] |= uint8_t(u->lsb_first ? 1u << (k % 8) : 0x80u >> (k % 8));
    }
  }
  add_hex(line, out.data(), out.size());
  return true;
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
  std::string words = line;
  line += " hex";
  if (w > 0 && h > 0 &&
      !add_pixels(&line, uint64_t(w), uint64_t(h), uint64_t(bpp) * 8, static_cast<const uint8_t *>(pixels))) {
    prl_trace_line("# " + words + " (too large for the trace under these unpack settings)");
    return;
  }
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
  if (bitmap && width > 0 && height > 0 &&
      !add_pixels(&t.line, uint64_t(width), uint64_t(height), 1, bitmap)) {
    prl_trace_line("# " + t.line + " (too large for the trace under these unpack settings)");
    return;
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
