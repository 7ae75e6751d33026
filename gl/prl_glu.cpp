// The GLU subset the toolkit calls: error strings, image scaling with a box
// filter, and mipmap building through glTexImage2D.

#include <cmath>

#include "prl_local.h"

namespace {

int glu_components(GLenum format) {
  int c = prl_format_components(format);
  return c;  // 0 unknown, -1 index formats
}

// Bits per component. An unknown type gives 0, which gluScaleImage turns into GLU_INVALID_ENUM.
int glu_bits(GLenum type) {
  switch (type) {
    case GL_BYTE: case GL_UNSIGNED_BYTE: return 8;
    case GL_SHORT: case GL_UNSIGNED_SHORT: return 16;
    case GL_INT: case GL_UNSIGNED_INT: case GL_FLOAT: return 32;
    case GL_BITMAP: return 1;
    default: return 0;
  }
}

// Without a current context the query is skipped and 4, the GL default, stands. A result below 1
// is raised to 1 because row_stride divides by it.
int query_alignment(GLenum pname) {
  GLint a = 4;
  if (prlGc) glGetIntegerv(pname, &a);
  return a >= 1 ? a : 1;
}

// Rounds the row's bits up to bytes, then the bytes up to a multiple of align. Three 8-bit
// components at width 5 take 15 bytes, so alignment 4 gives a stride of 16.
size_t row_stride(int comps, int bits, int width, int align) {
  size_t bytes = (size_t(comps) * size_t(bits) * size_t(width) + 7) / 8;
  return (bytes + size_t(align) - 1) / size_t(align) * size_t(align);
}

// Signed bytes and shorts map so that both ends of the range are reached: byte 127 reads as 1 and
// -128 as -1. The wider types are fetched with memcpy because p need not be aligned for them.
double read_value(const uint8_t *p, GLenum type) {
  switch (type) {
    case GL_UNSIGNED_BYTE: return p[0] / 255.0;
    case GL_BYTE: return (2.0 * int8_t(p[0]) + 1) / 255.0;
    case GL_UNSIGNED_SHORT: {
      uint16_t v;
      memcpy(&v, p, 2);
      return v / 65535.0;
    }
    case GL_SHORT: {
      int16_t v;
      memcpy(&v, p, 2);
      return (2.0 * v + 1) / 65535.0;
    }
    case GL_UNSIGNED_INT: {
      uint32_t v;
      memcpy(&v, p, 4);
      return v / 4294967296.0;
    }
    case GL_INT: {
      int32_t v;
      memcpy(&v, p, 4);
      return (2.0 * v + 1) / 4294967296.0;
    }
    default: {
      float v;
      memcpy(&v, p, 4);
      return v;
    }
  }
}

// Halves go away from zero, so -2.5 becomes -3; floor(v + 0.5) alone would give -2 and treat the
// two signs differently.
double round_half_away(double v) { return v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5); }

// Inverts the mapping of read_value: a signed byte value of 1 becomes (255 - 1) / 2 = 127 again,
// and -1 becomes -128.
void write_value(uint8_t *p, GLenum type, double v) {
  switch (type) {
    case GL_UNSIGNED_BYTE: p[0] = uint8_t(std::floor(v * 255 + 0.5)); break;
    case GL_BYTE: p[0] = uint8_t(int8_t(round_half_away((v * 255 - 1) / 2))); break;
    case GL_UNSIGNED_SHORT: {
      uint16_t x = uint16_t(std::floor(v * 65535 + 0.5));
      memcpy(p, &x, 2);
      break;
    }
    case GL_SHORT: {
      int16_t x = int16_t(round_half_away((v * 65535 - 1) / 2));
      memcpy(p, &x, 2);
      break;
    }
    case GL_UNSIGNED_INT: {
      double s = std::floor(v * 4294967296.0 + 0.5);
      // A value of 1 scales to 4294967296, one more than uint32_t can hold, so the top saturates
      // and negative results become 0 before the conversion.
      uint32_t x = s >= 4294967295.0 ? 0xFFFFFFFFu : uint32_t(s > 0 ? s : 0);
      memcpy(p, &x, 4);
      break;
    }
    case GL_INT: {
      double s = round_half_away((v * 4294967296.0 - 1) / 2);
      int32_t x = s >= 2147483647.0 ? 2147483647 : (s <= -2147483648.0 ? INT32_MIN : int32_t(s));
      memcpy(p, &x, 4);
      break;
    }
    default: {
      float x = float(v);
      memcpy(p, &x, 4);
    }
  }
}

// Covered fraction of cell k in [a0, a1).
double coverage(int k, double a0, double a1) {
  // Cell k spans [k, k + 1) and its overlap with the interval is its weight: for [1.5, 3) cell 1
  // gives 0.5 and cell 2 gives 1.
  double lo = k > a0 ? k : a0, hi = k + 1 < a1 ? k + 1 : a1;
  return hi > lo ? hi - lo : 0;
}

}  // namespace

extern "C" {

const GLubyte *gluErrorString(GLenum code) {
  switch (code) {
    case GL_NO_ERROR: return (const GLubyte *)"no error";
    case GL_INVALID_ENUM: return (const GLubyte *)"invalid enumerant";
    case GL_INVALID_VALUE: return (const GLubyte *)"invalid value";
    case GL_INVALID_OPERATION: return (const GLubyte *)"invalid operation";
    case GL_STACK_OVERFLOW: return (const GLubyte *)"stack overflow";
    case GL_STACK_UNDERFLOW: return (const GLubyte *)"stack underflow";
    case GL_OUT_OF_MEMORY: return (const GLubyte *)"out of memory";
    default: return (const GLubyte *)"unknown OpenGL error";
  }
}

// Each output pixel is the area-weighted mean of the input pixels under its footprint. Input and
// output must not overlap when scaling, since later output pixels still read the source.
GLint gluScaleImage(GLenum format, GLsizei win, GLsizei hin, GLenum tin, const void *din,
                    GLsizei wout, GLsizei hout, GLenum tout, GLvoid *dout) {
  int comps = glu_components(format);
  if (comps < 0) return GLU_INVALID_VALUE;
  if (comps == 0) return GLU_INVALID_ENUM;
  int bin = glu_bits(tin), bout = glu_bits(tout);
  // Bitmap elements are not pixel values; they are not converted.
  if (!bin || !bout || tin == GL_BITMAP || tout == GL_BITMAP) return GLU_INVALID_ENUM;
  if (win <= 0 || hin <= 0 || wout <= 0 || hout <= 0) return GLU_INVALID_VALUE;
  size_t sin = row_stride(comps, bin, win, query_alignment(GL_UNPACK_ALIGNMENT));
  size_t sout = row_stride(comps, bout, wout, query_alignment(GL_PACK_ALIGNMENT));
  const uint8_t *src = (const uint8_t *)din;
  uint8_t *dst = (uint8_t *)dout;
  // Nothing to filter or convert, so rows are copied. The strides may differ by alignment, but the
  // shorter one still holds a whole row of pixels.
  if (tin == tout && win == wout && hin == hout) {
    for (GLsizei r = 0; r < hout; r++)
      memcpy(dst + r * sout, src + r * sin, sin < sout ? sin : sout);
    return 0;
  }
  int ein = bin / 8, eout = bout / 8;
  // Input cells per output pixel. Scaling width 3 to 2 gives 1.5: output pixel 0 covers [0, 1.5),
  // which is all of cell 0 and half of cell 1.
  double sx = double(win) / wout, sy = double(hin) / hout;
  for (GLsizei row = 0; row < hout; row++) {
    double y0 = row * sy, y1 = (row + 1) * sy;
    int cy0 = int(std::floor(y0)), cy1 = int(std::floor(y1));
    // A footprint ending exactly on a cell edge does not touch the next cell: y1 = 2 makes row 1
    // the last one. The clamp after it catches an edge that rounding pushed past the image.
    if (y1 == std::floor(y1)) cy1--;
    if (cy1 >= hin) cy1 = hin - 1;
    for (GLsizei col = 0; col < wout; col++) {
      double x0 = col * sx, x1 = (col + 1) * sx;
      int cx0 = int(std::floor(x0)), cx1 = int(std::floor(x1));
      if (x1 == std::floor(x1)) cx1--;
      if (cx1 >= win) cx1 = win - 1;
      double area = (x1 - x0) * (y1 - y0);
      for (int c = 0; c < comps; c++) {
        double sum = 0;
        for (int cy = cy0; cy <= cy1; cy++) {
          double wy = coverage(cy, y0, y1);
          for (int cx = cx0; cx <= cx1; cx++)
            sum += wy * coverage(cx, x0, x1) *
                   read_value(src + cy * sin + size_t(cx * comps + c) * ein, tin);
        }
        // The weights add up to the footprint's area, so dividing by it turns the sum into a mean.
        double v = sum / area;
        v = v > 1 ? 1 : (v < -1 ? -1 : v);
        write_value(dst + row * sout + size_t(col * comps + c) * eout, tout, v);
      }
    }
  }
  return 0;
}

GLint gluBuild2DMipmaps(GLenum target, GLint internal, GLsizei width, GLsizei height,
                        GLenum format, GLenum type, const void *data) {
  GlContext *gc = prlGc;
  if (!gc) return GL_INVALID_OPERATION;
  // This range holds the byte, short, int and float types and excludes GL_BITMAP, so the size
  // chosen next can fall back to 4.
  if (type < GL_BYTE || type > GL_FLOAT) return GLU_INVALID_ENUM;
  int bytes = (type == GL_BYTE || type == GL_UNSIGNED_BYTE) ? 1
              : (type == GL_SHORT || type == GL_UNSIGNED_SHORT) ? 2 : 4;
  int comps = glu_components(format);
  if (comps < 0) return GLU_INVALID_VALUE;
  if (comps == 0) return GLU_INVALID_ENUM;
  if (width <= 0 || height <= 0) return GLU_INVALID_VALUE;
  // The pending error is set aside so that an error found at the end must come from the calls made
  // here.
  GLenum saved_error = gc->gl_error;
  gc->gl_error = GL_NO_ERROR;
  // Rounds down to a power of two, at most 256: 300 gives 256 and 100 gives 64.
  auto pow2 = [](GLsizei v) {
    if (v > 256) v = 256;
    GLsizei p = 1;
    while (p * 2 <= v) p *= 2;
    return p;
  };
  GLsizei w = pow2(width), h = pow2(height);
  GLint pack = 4, unpack = 4;
  glGetIntegerv(GL_PACK_ALIGNMENT, &pack);
  glGetIntegerv(GL_UNPACK_ALIGNMENT, &unpack);
  // gluScaleImage writes with the pack alignment and glTexImage2D reads with the unpack alignment.
  // Making them equal lets one stride describe the scratch buffers for both.
  if (pack != unpack) glPixelStorei(GL_PACK_ALIGNMENT, unpack);
  int align = unpack >= 1 ? unpack : 1;
  uint8_t *buf[2] = {nullptr, nullptr};
  const void *image = data;
  GLint result = 0;
  if (w != width || h != height) {
    buf[0] = (uint8_t *)R_malloc(size_t(h) * row_stride(comps, 8 * bytes, w, align));
    result = gluScaleImage(format, width, height, type, data, w, h, type, buf[0]);
    image = buf[0];
  }
  int cur = 0;
  for (GLint level = 0;; level++) {
    glTexImage2D(target, level, internal, w, h, 0, format, type, image);
    // The chain ends after the 1x1 level has been sent. From 256x64 that is levels 0 to 8, with
    // the height staying at 1 from level 6 on.
    if (w <= 1 && h < 2) break;
    GLsizei nw = w / 2 > 0 ? w / 2 : 1, nh = h / 2 > 0 ? h / 2 : 1;
    // The two buffers alternate so that a level is not reduced onto itself. The first reduction of
    // unscaled caller data goes into buf[0], as no scratch buffer is being read yet.
    int next = image == buf[cur] && buf[cur] ? 1 - cur : cur;
    // Each reduction is at most a quarter of the level it comes from, so a
    // buffer sized for the first reduction serves every later one.
    if (!buf[next])
      buf[next] = (uint8_t *)R_malloc(size_t(nh) * row_stride(comps, 8 * bytes, nw, align) + 1);
    // Reduce in the image's own pixel type: the levels go to glTexImage2D
    // with that type, so they must hold values of it.
    GLint r = gluScaleImage(format, w, h, type, image, nw, nh, type, buf[next]);
    if (r && !result) result = r;
    image = buf[next];
    cur = next;
    w = nw;
    h = nh;
  }
  R_free(buf[0]);
  R_free(buf[1]);
  if (pack != unpack) glPixelStorei(GL_PACK_ALIGNMENT, pack);
  // An error raised by the GL calls takes precedence and stays pending; otherwise the earlier
  // error is put back and the first scaling failure, if there was one, is returned.
  if (gc->gl_error != GL_NO_ERROR) return GLint(gc->gl_error);
  gc->gl_error = saved_error;
  return result;
}

}  // extern "C"
