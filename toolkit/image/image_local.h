// Internals shared by the image readers: the output buffer every reader
// fills, the bounds-checked byte cursor they parse with, loading a (possibly
// scrambled) file into memory, and the size caps that keep a hostile file
// from reaching the allocators with an absurd size.
#pragma once

#include <cstdarg>

#include "image_public.h"
#include "r_public.h"
#include "rx_imp_local.h"

// No picture dimension above this is accepted, and no picture holds more
// pixels than RXI_IMG_MAX_PIXELS (256 MB at four components).
constexpr int64_t RXI_IMG_MAX_DIM = 65535;
constexpr int64_t RXI_IMG_MAX_PIXELS = int64_t(1) << 26;
constexpr int64_t RXI_IMG_MAX_FILE_BYTES = int64_t(1) << 28;

// The picture being built: height rows of row_bytes, bottom row first.
struct RXI_ImgOut {
  int width;
  int height;
  int comps;
  int row_bytes;
  uint8_t *pixels;
};

// Checks the size against the caps and, when pixels_per_byte is not 0,
// against what input_bytes of file data can plausibly hold (a compressed
// format cannot expand beyond its best ratio); then allocates the rows and
// fills them with 255, so alpha no reader sets is opaque. 0 or -1.
int RXI_img_out_begin(RXI_ImgOut *out, int64_t width, int64_t height, int comps,
                      size_t input_bytes, int64_t pixels_per_byte);
inline uint8_t *RXI_img_out_pixel(RXI_ImgOut *out, int row, int col) {
  return out->pixels + size_t(row) * size_t(out->row_bytes) + size_t(col) * size_t(out->comps);
}
// Hands the rows to the image (format from the component count), status 0.
int RXI_img_out_finish(RXI_ImgOut *out, RX_Image *image);
void RXI_img_out_discard(RXI_ImgOut *out);
// Status -1, no pixels; returns -1.
int RXI_img_fail(RX_Image *image);
// Reverses the order of the rows (top-down sources).
void RXI_img_out_flip(RXI_ImgOut *out);

// A read-only view of the input with a position; reads past the end fail
// and leave the value 0.
struct RXI_ImgCursor {
  const uint8_t *data;
  size_t size;
  size_t pos;
};

inline size_t RXI_cur_left(const RXI_ImgCursor *c) { return c->pos < c->size ? c->size - c->pos : 0; }
bool RXI_cur_u8(RXI_ImgCursor *c, uint32_t *v);
bool RXI_cur_le16(RXI_ImgCursor *c, uint32_t *v);
bool RXI_cur_le32(RXI_ImgCursor *c, uint32_t *v);
bool RXI_cur_skip(RXI_ImgCursor *c, size_t n);
bool RXI_cur_seek(RXI_ImgCursor *c, size_t pos);  // pos up to size

// What RXI_img_load_file does with a scrambled container ("_e" input).
enum RXI_ImgContainer {
  // The binary reader skips the header and descrambles the body (BMP, GIF,
  // TGA).
  RXI_IMG_DESCRAMBLE,
  // The binary reader skips the header; the rest of the stream is handed on
  // as it is, not descrambled (JPEG).
  RXI_IMG_SKIP_HEADER,
};

// Opens path ("rb"), lets the binary reader skip a container header (and
// descramble the body, per mode), and reads the rest into a heap block
// (R_free). 0, or -1 with the unopenable / unreadable message printed.
int RXI_img_load_file(const char *path, uint8_t **data, size_t *size, RXI_ImgContainer mode);

// Reader messages: standard output with the toolkit prefix.
void RXI_img_msg(int severity, const char *format, ...) __attribute__((format(printf, 2, 3)));
