// Pixel-transfer arithmetic and the generated pixel patterns. Nothing here
// calls GL: sizes are worked out from the pixel store the trace set, so that
// the buffer handed to a library is never shorter than what a correct
// library reads.
#include "gltrace_local.h"

#include <cstring>

struct GLT_FormatInfo {
  GLenum format;
  int components;
  // Which RGBA channel each component takes (0 r, 1 g, 2 b, 3 a).
  int channel[4];
};

static const GLT_FormatInfo glt_formats[] = {
    {GL_COLOR_INDEX, 1, {0}},
    {GL_STENCIL_INDEX, 1, {0}},
    {GL_DEPTH_COMPONENT, 1, {0}},
    {GL_RED, 1, {0}},
    {GL_GREEN, 1, {1}},
    {GL_BLUE, 1, {2}},
    {GL_ALPHA, 1, {3}},
    {GL_LUMINANCE, 1, {0}},
    {GL_LUMINANCE_ALPHA, 2, {0, 3}},
    {GL_RGB, 3, {0, 1, 2}},
    {GL_BGR, 3, {2, 1, 0}},
    {GL_RGBA, 4, {0, 1, 2, 3}},
    {GL_BGRA, 4, {2, 1, 0, 3}},
    // Old-style component counts, which some GLU calls take as formats.
    {1, 1, {0}},
    {2, 2, {0, 3}},
    {3, 3, {0, 1, 2}},
    {4, 4, {0, 1, 2, 3}},
};

struct GLT_TypeInfo {
  GLenum type;
  int size;
};

static const GLT_TypeInfo glt_types[] = {
    {GL_BITMAP, 0},        {GL_BYTE, 1}, {GL_UNSIGNED_BYTE, 1}, {GL_SHORT, 2},
    {GL_UNSIGNED_SHORT, 2}, {GL_INT, 4},  {GL_UNSIGNED_INT, 4},  {GL_FLOAT, 4},
};

static const GLT_FormatInfo *glt_format(GLenum format) {
  for (const GLT_FormatInfo &f : glt_formats)
    if (f.format == format) return &f;
  return nullptr;
}

int gltrace_format_components(GLenum format) {
  const GLT_FormatInfo *f = glt_format(format);
  return f ? f->components : -1;
}

int gltrace_type_size(GLenum type) {
  for (const GLT_TypeInfo &t : glt_types)
    if (t.type == type) return t.size;
  return -1;
}

static long long glt_round_up(long long v, long long a) { return a > 1 ? (v + a - 1) / a * a : v; }

// Alignment as a library would apply it; values other than 1, 2, 4, 8 are
// errors there, but the buffer must still be large enough, so take 8.
static long long glt_alignment(const GLT_PixelStore *s) {
  int a = s->alignment;
  return (a == 1 || a == 2 || a == 4 || a == 8) ? a : 8;
}

static bool glt_store_sane(const GLT_PixelStore *s) {
  return s->row_length >= 0 && s->skip_rows >= 0 && s->skip_pixels >= 0 && s->row_length <= GLT_MAX_COUNT &&
         s->skip_rows <= GLT_MAX_COUNT && s->skip_pixels <= GLT_MAX_COUNT;
}

long long gltrace_bitmap_bytes(long long width, long long height, const GLT_PixelStore *store) {
  if (width < 0 || height < 0 || width > GLT_MAX_COUNT || height > GLT_MAX_COUNT || !glt_store_sane(store))
    return -1;
  long long row_pixels = store->row_length > 0 ? store->row_length : width;
  long long row_bytes = glt_round_up((row_pixels + store->skip_pixels + 7) / 8, glt_alignment(store));
  long long total = (store->skip_rows + height) * row_bytes;
  return total > GLT_MAX_IMAGE_BYTES ? -1 : total;
}

long long gltrace_image_bytes(long long width, long long height, GLenum format, GLenum type,
                              const GLT_PixelStore *store) {
  int comps = gltrace_format_components(format);
  int size = gltrace_type_size(type);
  if (comps < 0 || size < 0) return -1;
  if (size == 0) return gltrace_bitmap_bytes(width, height, store);
  if (width < 0 || height < 0 || width > GLT_MAX_COUNT || height > GLT_MAX_COUNT || !glt_store_sane(store))
    return -1;
  long long group = (long long)comps * size;
  long long row_pixels = store->row_length > 0 ? store->row_length : width;
  long long row_bytes = glt_round_up(row_pixels * group, glt_alignment(store));
  // Skipped pixels lie inside the rows; a row longer than row_length is the
  // caller's error but must not read past the buffer either.
  long long last_row = glt_round_up((store->skip_pixels + width) * group, glt_alignment(store));
  long long total = (store->skip_rows + (height > 0 ? height - 1 : 0)) * row_bytes + last_row;
  if (height == 0) total = 0;
  return total > GLT_MAX_IMAGE_BYTES ? -1 : total;
}

// Writes one component value (0..255 from the colour) in the given type.
static void glt_put_component(uint8_t *dst, GLenum type, uint8_t c) {
  switch (type) {
    case GL_UNSIGNED_BYTE: *dst = c; return;
    case GL_BYTE: *dst = (uint8_t)(c >> 1); return;
    default: break;
  }
  if (type == GL_UNSIGNED_SHORT || type == GL_SHORT) {
    uint16_t v = (uint16_t)(c * 257u);
    if (type == GL_SHORT) v >>= 1;
    std::memcpy(dst, &v, 2);
  } else if (type == GL_UNSIGNED_INT || type == GL_INT) {
    uint32_t v = c * 0x01010101u;
    if (type == GL_INT) v >>= 1;
    std::memcpy(dst, &v, 4);
  } else if (type == GL_FLOAT) {
    float v = c / 255.0f;
    std::memcpy(dst, &v, 4);
  }
}

bool gltrace_pattern_fill(const GLT_Pattern *pattern, int width, int height, GLenum format,
                          GLenum type, const GLT_PixelStore *store, std::vector<uint8_t> *buffer,
                          std::string *error) {
  if (pattern->kind == GLT_PATTERN_NULL || pattern->kind == GLT_PATTERN_NONE) return true;
  if (pattern->kind == GLT_PATTERN_HEX) {
    // Bytes exactly as written; what a library reads beyond them is zero.
    size_t n = pattern->bytes.size() < buffer->size() ? pattern->bytes.size() : buffer->size();
    if (n) std::memcpy(buffer->data(), pattern->bytes.data(), n);
    return true;
  }
  const GLT_FormatInfo *f = glt_format(format);
  int size = gltrace_type_size(type);
  if (!f || size <= 0) {
    *error = "solid and checker data need a colour format and a non-bitmap type (use hex)";
    return false;
  }
  long long group = (long long)f->components * size;
  long long row_pixels = store->row_length > 0 ? store->row_length : width;
  long long row_bytes = glt_round_up(row_pixels * group, glt_alignment(store));
  for (int y = 0; y < height; y++) {
    for (int x = 0; x < width; x++) {
      const uint8_t *c = pattern->c0;
      if (pattern->kind == GLT_PATTERN_CHECKER && ((x / pattern->cell + y / pattern->cell) & 1)) c = pattern->c1;
      long long at = (store->skip_rows + (long long)y) * row_bytes + (store->skip_pixels + (long long)x) * group;
      if (at + group > (long long)buffer->size()) continue;  // a row_length shorter than the width
      for (int k = 0; k < f->components; k++) glt_put_component(buffer->data() + at + k * size, type, c[f->channel[k]]);
    }
  }
  return true;
}
