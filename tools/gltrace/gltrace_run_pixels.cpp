// Runners that hand pixel data to GL or read it back: texture images,
// bitmaps, stipples, glDrawPixels/glReadPixels, the pixel store the layouts
// follow, and the GLU image functions.
#include "gltrace_local.h"

#include <algorithm>
#include <cmath>

// Turns trace lines that carry or fetch pixels into GL and GLU calls with buffers sized for them.
// The pixel store runners mirror each accepted setting in ex->unpack or ex->pack. Upload runners
// lay out their data by the unpack copy, while read-back runners size and print their buffers by
// the pack copy, so a store line affects the image lines after it. GLU functions are reached
// through this table, which gltrace_set_glu has to fill before a GLU line can run.
static GLT_Glu glt_glu;

// The table is copied, so the caller's may go away afterwards. Null empties it, and GLU lines then
// fail with a message.
void gltrace_set_glu(const GLT_Glu *glu) { glt_glu = glu ? *glu : GLT_Glu{}; }

static long long glt_i(const GLT_Line *line, size_t k) { return line->items[k].value.i; }
static GLenum glt_e(const GLT_Line *line, size_t k) { return (GLenum)line->items[k].value.i; }

// ---------------------------------------------------------------------------
// Pixel store
// ---------------------------------------------------------------------------

struct GLT_StoreField {
  GLenum pname;
  bool pack;
  int GLT_PixelStore::*field;
};

// Unpack and pack rows share the same members; the flag picks the struct. GL_PACK_ALIGNMENT with 4
// sets ex->pack.alignment to 4 and leaves ex->unpack alone.
static const GLT_StoreField glt_store_fields[] = {
    {GL_UNPACK_ALIGNMENT, false, &GLT_PixelStore::alignment},
    {GL_UNPACK_ROW_LENGTH, false, &GLT_PixelStore::row_length},
    {GL_UNPACK_SKIP_ROWS, false, &GLT_PixelStore::skip_rows},
    {GL_UNPACK_SKIP_PIXELS, false, &GLT_PixelStore::skip_pixels},
    {GL_PACK_ALIGNMENT, true, &GLT_PixelStore::alignment},
    {GL_PACK_ROW_LENGTH, true, &GLT_PixelStore::row_length},
    {GL_PACK_SKIP_ROWS, true, &GLT_PixelStore::skip_rows},
    {GL_PACK_SKIP_PIXELS, true, &GLT_PixelStore::skip_pixels},
};

// Follows the values a correct library accepts; a rejected value leaves the
// library's state, and so ours, as it was.
static void glt_track_store(GLT_Exec *ex, GLenum pname, long long v) {
  for (const GLT_StoreField &f : glt_store_fields) {
    if (f.pname != pname) continue;
    // Alignment takes only 1, 2, 4 or 8, so 3 changes nothing here. The other fields take zero and
    // up.
    bool ok = f.field == &GLT_PixelStore::alignment ? (v == 1 || v == 2 || v == 4 || v == 8)
                                                     : (v >= 0 && v <= GLT_MAX_COUNT);
    // Through a named reference: g++ 12 writes "(c ? a : b).*m = v" into a
    // temporary copy.
    GLT_PixelStore &store = f.pack ? ex->pack : ex->unpack;
    if (ok) store.*f.field = (int)v;
  }
}

int gltrace_run_pixel_storei(GLT_Exec *ex, const GLT_Line *line) {
  glPixelStorei(glt_e(line, 0), (GLint)glt_i(line, 1));
  // Runs for a rejected value too; glt_track_store does its own range check.
  glt_track_store(ex, glt_e(line, 0), glt_i(line, 1));
  return 0;
}

int gltrace_run_pixel_storef(GLT_Exec *ex, const GLT_Line *line) {
  double v = line->items[1].value.d;
  glPixelStoref(glt_e(line, 0), (GLfloat)v);
  // The test comes first because lround has no defined result for NaN, infinity or a value outside
  // long. Within it, 3.6 is tracked as 4.
  if (std::isfinite(v) && std::fabs(v) < 1e9) glt_track_store(ex, glt_e(line, 0), std::lround(v));
  return 0;
}

// ---------------------------------------------------------------------------
// Building and dumping images
// ---------------------------------------------------------------------------

// The buffer for a w x h image of the line's pixel data. *pixels is null for
// "null" data. Sizes the library would reject (negative, unknown format)
// still get a small zeroed buffer, so a library that reads anyway stays
// inside it.
static int glt_image(GLT_Exec *ex, const GLT_Line *line, long long w, long long h, GLenum format, GLenum type,
                     const GLT_PixelStore *store, std::vector<uint8_t> *buf, const void **pixels) {
  *pixels = nullptr;
  if (line->data.kind == GLT_PATTERN_NULL) return 0;
  long long bytes = gltrace_image_bytes(w, h, format, type, store);
  // A negative byte count can mean a size over the limit or arguments GL itself should reject.
  // Only the first, where format, type and size all make sense, fails the trace; the second goes
  // on to GL with a small buffer so that its error behaviour can be seen.
  bool known = gltrace_format_components(format) > 0 && gltrace_type_size(type) >= 0 && w >= 0 && h >= 0;
  if (bytes < 0 && known) return gltrace_fail(ex, "image too large");
  if (bytes < 0) bytes = 0;
  // Hex data may be longer than the image needs; growing the buffer makes room for the copy.
  if (line->data.kind == GLT_PATTERN_HEX && (long long)line->data.bytes.size() > bytes)
    bytes = (long long)line->data.bytes.size();
  // The 16 spare bytes also keep data() from being null for an empty image, which GL would take as
  // "no data".
  buf->assign((size_t)bytes + 16, 0);
  std::string why;
  if (known && !gltrace_pattern_fill(&line->data, (int)w, (int)h, format, type, store, buf, &why))
    return gltrace_fail(ex, why);
  // Without a usable layout there is nothing to fill by, so hex bytes go in as they stand.
  if (!known && line->data.kind == GLT_PATTERN_HEX && !line->data.bytes.empty())
    std::copy(line->data.bytes.begin(), line->data.bytes.end(), buf->begin());
  *pixels = buf->data();
  return 0;
}

// Prints an image read back under the pack store: one "row Y HEX" line per
// row, the bytes of the row's pixels only.
static void glt_dump_rows(GLT_Exec *ex, const std::vector<uint8_t> &buf, long long w, long long h, GLenum format,
                          GLenum type) {
  int comps = gltrace_format_components(format), size = gltrace_type_size(type);
  if (comps <= 0 || size <= 0 || w <= 0 || h <= 0) return;
  long long group = (long long)comps * size;
  // Row stride: the bytes of an image one row taller, minus one image.
  long long with_row = gltrace_image_bytes(w, h + 1, format, type, &ex->pack);
  long long without = gltrace_image_bytes(w, h, format, type, &ex->pack);
  long long stride = with_row - without;
  for (long long y = 0; y < h; y++) {
    // For 3 pixels of RGB bytes at alignment 4, a row holds 9 bytes and the stride is 12. With
    // skip_rows 1 and skip_pixels 2, row 0 starts at 1 * 12 + 2 * 3 = 18, and 9 bytes are printed
    // from there, without the padding.
    long long at = (ex->pack.skip_rows + y) * stride + ex->pack.skip_pixels * group;
    // Ends the dump instead of reading outside the buffer.
    if (at < 0 || at + w * group > (long long)buf.size()) break;
    gltrace_out_word(ex, "row");
    gltrace_out_int(ex, y);
    gltrace_out_hex(ex, buf.data() + at, (size_t)(w * group));
    gltrace_out_end(ex);
  }
}

// ---------------------------------------------------------------------------
// Runners
// ---------------------------------------------------------------------------

int gltrace_run_tex_image_2d(GLT_Exec *ex, const GLT_Line *line) {
  std::vector<uint8_t> buf;
  const void *pixels;
  // The item numbers follow the GL parameter order: 3 and 4 are width and height, 6 and 7 format
  // and type. GL copies the pixels during the call, so the local buffer may go when the runner
  // returns.
  if (glt_image(ex, line, glt_i(line, 3), glt_i(line, 4), glt_e(line, 6), glt_e(line, 7), &ex->unpack, &buf,
                &pixels))
    return -1;
  glTexImage2D(glt_e(line, 0), (GLint)glt_i(line, 1), (GLint)glt_i(line, 2), (GLsizei)glt_i(line, 3),
               (GLsizei)glt_i(line, 4), (GLint)glt_i(line, 5), glt_e(line, 6), glt_e(line, 7), pixels);
  return 0;
}

int gltrace_run_tex_image_1d(GLT_Exec *ex, const GLT_Line *line) {
  std::vector<uint8_t> buf;
  const void *pixels;
  // A 1D image is laid out as a single row, hence the height of 1.
  if (glt_image(ex, line, glt_i(line, 3), 1, glt_e(line, 5), glt_e(line, 6), &ex->unpack, &buf, &pixels)) return -1;
  glTexImage1D(glt_e(line, 0), (GLint)glt_i(line, 1), (GLint)glt_i(line, 2), (GLsizei)glt_i(line, 3),
               (GLint)glt_i(line, 4), glt_e(line, 5), glt_e(line, 6), pixels);
  return 0;
}

int gltrace_run_tex_sub_image_2d(GLT_Exec *ex, const GLT_Line *line) {
  std::vector<uint8_t> buf;
  const void *pixels;
  // The second offset moves width and height to items 4 and 5, one later than in glTexImage2D.
  if (glt_image(ex, line, glt_i(line, 4), glt_i(line, 5), glt_e(line, 6), glt_e(line, 7), &ex->unpack, &buf,
                &pixels))
    return -1;
  glTexSubImage2D(glt_e(line, 0), (GLint)glt_i(line, 1), (GLint)glt_i(line, 2), (GLint)glt_i(line, 3),
                  (GLsizei)glt_i(line, 4), (GLsizei)glt_i(line, 5), glt_e(line, 6), glt_e(line, 7), pixels);
  return 0;
}

int gltrace_run_tex_sub_image_1d(GLT_Exec *ex, const GLT_Line *line) {
  std::vector<uint8_t> buf;
  const void *pixels;
  if (glt_image(ex, line, glt_i(line, 3), 1, glt_e(line, 4), glt_e(line, 5), &ex->unpack, &buf, &pixels)) return -1;
  glTexSubImage1D(glt_e(line, 0), (GLint)glt_i(line, 1), (GLint)glt_i(line, 2), (GLsizei)glt_i(line, 3),
                  glt_e(line, 4), glt_e(line, 5), pixels);
  return 0;
}

int gltrace_run_draw_pixels(GLT_Exec *ex, const GLT_Line *line) {
  std::vector<uint8_t> buf;
  const void *pixels;
  if (glt_image(ex, line, glt_i(line, 0), glt_i(line, 1), glt_e(line, 2), glt_e(line, 3), &ex->unpack, &buf,
                &pixels))
    return -1;
  glDrawPixels((GLsizei)glt_i(line, 0), (GLsizei)glt_i(line, 1), glt_e(line, 2), glt_e(line, 3), pixels);
  return 0;
}

int gltrace_run_read_pixels(GLT_Exec *ex, const GLT_Line *line) {
  long long w = glt_i(line, 2), h = glt_i(line, 3);
  GLenum format = glt_e(line, 4), type = glt_e(line, 5);
  long long bytes = gltrace_image_bytes(w, h, format, type, &ex->pack);
  // The same split as in glt_image: too large fails here, while invalid arguments still reach
  // glReadPixels.
  if (bytes < 0 && gltrace_format_components(format) > 0 && gltrace_type_size(type) >= 0 && w >= 0 && h >= 0)
    return gltrace_fail(ex, "image too large");
  // Zeroed, so bytes GL leaves unwritten print as 00 on each run instead of as random memory.
  std::vector<uint8_t> buf((size_t)(bytes < 0 ? 0 : bytes) + 16, 0);
  glReadPixels((GLint)glt_i(line, 0), (GLint)glt_i(line, 1), (GLsizei)w, (GLsizei)h, format, type, buf.data());
  gltrace_out_word(ex, "glReadPixels");
  gltrace_out_words(ex, line);
  gltrace_out_end(ex);
  glt_dump_rows(ex, buf, w, h, format, type);
  return 0;
}

// Bit images: a null pointer stays null (glBitmap of size 0 takes one).
static const GLubyte *glt_bits(const GLT_Line *line, long long w, long long h, const GLT_PixelStore *store,
                               std::vector<uint8_t> *buf) {
  if (line->data.kind == GLT_PATTERN_NULL) return nullptr;
  long long bytes = gltrace_bitmap_bytes(w, h, store);
  if (bytes < 0) bytes = 0;
  // The larger of the two sizes wins: short data is followed by zero bits, and long data still
  // fits.
  if ((long long)line->data.bytes.size() > bytes) bytes = (long long)line->data.bytes.size();
  buf->assign((size_t)bytes + 16, 0);
  std::copy(line->data.bytes.begin(), line->data.bytes.end(), buf->begin());
  return buf->data();
}

int gltrace_run_bitmap(GLT_Exec *ex, const GLT_Line *line) {
  long long w = glt_i(line, 0), h = glt_i(line, 1);
  // Negative sizes count as zero for this check only, so that glBitmap gets to see and reject
  // them; a negative result then means too large.
  if (gltrace_bitmap_bytes(w < 0 ? 0 : w, h < 0 ? 0 : h, &ex->unpack) < 0) return gltrace_fail(ex, "bitmap too large");
  std::vector<uint8_t> buf;
  const GLubyte *bits = glt_bits(line, w, h, &ex->unpack, &buf);
  glBitmap((GLsizei)w, (GLsizei)h, (GLfloat)line->items[2].value.d, (GLfloat)line->items[3].value.d,
           (GLfloat)line->items[4].value.d, (GLfloat)line->items[5].value.d, bits);
  return 0;
}

int gltrace_run_polygon_stipple(GLT_Exec *ex, const GLT_Line *line) {
  std::vector<uint8_t> buf;
  // A stipple has a fixed size of 32 x 32 bits, which is 128 bytes when the rows are tightly
  // packed.
  const GLubyte *bits = glt_bits(line, 32, 32, &ex->unpack, &buf);
  glPolygonStipple(bits);
  return 0;
}

// ---------------------------------------------------------------------------
// GLU
// ---------------------------------------------------------------------------

static int glt_no_glu(GLT_Exec *ex, const GLT_Line *line) {
  // Fails the line, and with it the run, so a missing GLU function is not passed over silently.
  return gltrace_fail(ex, std::string(gltrace_func_name(line->func)) + " is not available in this player");
}

static double glt_d(const GLT_Line *line, size_t k) { return line->items[k].value.d; }

int gltrace_run_glu_perspective(GLT_Exec *ex, const GLT_Line *line) {
  if (!glt_glu.perspective) return glt_no_glu(ex, line);
  glt_glu.perspective(glt_d(line, 0), glt_d(line, 1), glt_d(line, 2), glt_d(line, 3));
  return 0;
}

int gltrace_run_glu_ortho_2d(GLT_Exec *ex, const GLT_Line *line) {
  if (!glt_glu.ortho_2d) return glt_no_glu(ex, line);
  glt_glu.ortho_2d(glt_d(line, 0), glt_d(line, 1), glt_d(line, 2), glt_d(line, 3));
  return 0;
}

int gltrace_run_glu_look_at(GLT_Exec *ex, const GLT_Line *line) {
  if (!glt_glu.look_at) return glt_no_glu(ex, line);
  glt_glu.look_at(glt_d(line, 0), glt_d(line, 1), glt_d(line, 2), glt_d(line, 3), glt_d(line, 4), glt_d(line, 5),
                  glt_d(line, 6), glt_d(line, 7), glt_d(line, 8));
  return 0;
}

int gltrace_run_glu_build_2d_mipmaps(GLT_Exec *ex, const GLT_Line *line) {
  if (!glt_glu.build_2d_mipmaps) return glt_no_glu(ex, line);
  std::vector<uint8_t> buf;
  const void *pixels;
  if (glt_image(ex, line, glt_i(line, 2), glt_i(line, 3), glt_e(line, 4), glt_e(line, 5), &ex->unpack, &buf,
                &pixels))
    return -1;
  // The result is printed even when it is an error code; it does not fail the trace.
  GLint r = glt_glu.build_2d_mipmaps(glt_e(line, 0), (GLint)glt_i(line, 1), (GLsizei)glt_i(line, 2),
                                     (GLsizei)glt_i(line, 3), glt_e(line, 4), glt_e(line, 5), pixels);
  gltrace_out_word(ex, "gluBuild2DMipmaps");
  gltrace_out_int(ex, r);
  gltrace_out_end(ex);
  return 0;
}

int gltrace_run_glu_scale_image(GLT_Exec *ex, const GLT_Line *line) {
  if (!glt_glu.scale_image) return glt_no_glu(ex, line);
  GLenum format = glt_e(line, 0);
  long long wout = glt_i(line, 4), hout = glt_i(line, 5);
  GLenum typeout = glt_e(line, 6);
  std::vector<uint8_t> in;
  const void *pixels;
  // The input follows the unpack store and the output below the pack store. Both share one format,
  // but each has its own type.
  if (glt_image(ex, line, glt_i(line, 1), glt_i(line, 2), format, glt_e(line, 3), &ex->unpack, &in, &pixels))
    return -1;
  long long bytes = gltrace_image_bytes(wout, hout, format, typeout, &ex->pack);
  if (bytes < 0 && gltrace_format_components(format) > 0 && gltrace_type_size(typeout) >= 0 && wout >= 0 &&
      hout >= 0)
    return gltrace_fail(ex, "output image too large");
  std::vector<uint8_t> out((size_t)(bytes < 0 ? 0 : bytes) + 16, 0);
  GLint r = glt_glu.scale_image(format, (GLsizei)glt_i(line, 1), (GLsizei)glt_i(line, 2), glt_e(line, 3), pixels,
                                (GLsizei)wout, (GLsizei)hout, typeout, out.data());
  gltrace_out_word(ex, "gluScaleImage");
  gltrace_out_int(ex, r);
  gltrace_out_end(ex);
  glt_dump_rows(ex, out, wout, hout, format, typeout);
  return 0;
}

int gltrace_run_glu_error_string(GLT_Exec *ex, const GLT_Line *line) {
  if (!glt_glu.error_string) return glt_no_glu(ex, line);
  const GLubyte *s = glt_glu.error_string(glt_e(line, 0));
  gltrace_out_word(ex, "gluErrorString");
  gltrace_out_words(ex, line);
  // The quotes mark where a message with spaces begins and ends. A null result is printed as
  // (null), since building a string from it is undefined.
  gltrace_out_word(ex, s ? std::string("\"") + (const char *)s + "\"" : std::string("(null)"));
  gltrace_out_end(ex);
  return 0;
}
