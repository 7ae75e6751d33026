// Output buffer, byte cursor and file loading shared by the image readers.
#include <cstring>

#include "image_local.h"
#include "plat_public.h"

// Gives the image readers a shared frame: a file is loaded whole into memory, a bounds-checked
// cursor walks the bytes, and pixels collect in an output buffer. A reader begins the output
// first, writes its rows, may flip them, and then either finishes, which hands the buffer to the
// image record, or discards it. When a reader gives up, the fail function resets the record.
int RXI_img_out_begin(RXI_ImgOut *out, int64_t width, int64_t height, int comps,
                      size_t input_bytes, int64_t pixels_per_byte) {
  memset(out, 0, sizeof(*out));
  if (width < 1 || height < 1 || width > RXI_IMG_MAX_DIM || height > RXI_IMG_MAX_DIM) {
    RXI_img_msg(R_MSG_SEV_ERROR, "image size %lldx%lld refused\n", (long long)width,
                (long long)height);
    return -1;
  }
  int64_t pixels = width * height;
  // A small file cannot describe a huge picture: refuse before allocating.
  bool implausible = pixels_per_byte > 0 && pixels > (int64_t)input_bytes * pixels_per_byte;
  // Zero pixels per byte turns the plausibility test off. With 128, an input of 1000 bytes may
  // claim at most 128000 pixels.
  if (pixels > RXI_IMG_MAX_PIXELS || implausible) {
    RXI_img_msg(R_MSG_SEV_ERROR, "image size %lldx%lld refused for %zu bytes of data\n",
                (long long)width, (long long)height, input_bytes);
    return -1;
  }
  // Rounds the row up to a multiple of 4: 5 pixels of 3 components need 15 bytes and get 16.
  int64_t row = (width * comps + 3) & ~int64_t(3);
  out->width = int(width);
  out->height = int(height);
  out->comps = comps;
  out->row_bytes = int(row);
  out->pixels = (uint8_t *)R_malloc(size_t(row * height));
  // The 255 fill is part of the result: the BMP reader never writes alpha, and leaves blank
  // pictures and rows after an early end-of-bitmap code as they are here.
  memset(out->pixels, 255, size_t(row * height));
  return 0;
}

int RXI_img_out_finish(RXI_ImgOut *out, RX_Image *image) {
  // Indexed directly by the component count, which must therefore be 1 to 4.
  static const int32_t format_by_comps[5] = {0, RX_IMG_FORMAT_LUMINANCE,
                                             RX_IMG_FORMAT_LUMINANCE_ALPHA, RX_IMG_FORMAT_RGB,
                                             RX_IMG_FORMAT_RGBA};
  image->width = out->width;
  image->height = out->height;
  image->byte_count = out->row_bytes * out->height;
  image->pixels = out->pixels;
  image->format = format_by_comps[out->comps];
  image->type = 0;
  image->status = RX_IMG_STATUS_OK;
  // The image owns the buffer from here on.
  out->pixels = nullptr;
  return 0;
}

void RXI_img_out_discard(RXI_ImgOut *out) {
  R_free(out->pixels);
  out->pixels = nullptr;
}

// Drops the pixel pointer without freeing it, so call it only while the image owns no buffer. The
// constant -1 lets a reader return the call directly.
int RXI_img_fail(RX_Image *image) {
  image->status = RX_IMG_STATUS_FAILED;
  image->width = 0;
  image->height = 0;
  image->byte_count = 0;
  image->pixels = nullptr;
  return -1;
}

void RXI_img_free(RX_Image *image) {
  if (!image) return;
  R_free(image->pixels);
  image->pixels = nullptr;
  image->byte_count = 0;
  image->width = 0;
  image->height = 0;
}

void RXI_img_out_flip(RXI_ImgOut *out) {
  size_t n = size_t(out->row_bytes);
  uint8_t *tmp = (uint8_t *)R_malloc(n);
  // The middle row of an odd height stays put: of 5 rows, 0 and 4 then 1 and 3 are swapped.
  for (int top = 0, bottom = out->height - 1; top < bottom; top++, bottom--) {
    uint8_t *a = out->pixels + size_t(top) * n;
    uint8_t *b = out->pixels + size_t(bottom) * n;
    memcpy(tmp, a, n);
    memcpy(a, b, n);
    memcpy(b, tmp, n);
  }
  R_free(tmp);
}

bool RXI_cur_u8(RXI_ImgCursor *c, uint32_t *v) {
  *v = 0;
  // A failed read gives 0 and leaves the position unchanged; the wider reads below do the same.
  if (RXI_cur_left(c) < 1) return false;
  *v = c->data[c->pos++];
  return true;
}

bool RXI_cur_le16(RXI_ImgCursor *c, uint32_t *v) {
  *v = 0;
  if (RXI_cur_left(c) < 2) return false;
  *v = uint32_t(c->data[c->pos]) | uint32_t(c->data[c->pos + 1]) << 8;
  c->pos += 2;
  return true;
}

bool RXI_cur_le32(RXI_ImgCursor *c, uint32_t *v) {
  *v = 0;
  if (RXI_cur_left(c) < 4) return false;
  const uint8_t *p = c->data + c->pos;
  *v = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
  c->pos += 4;
  return true;
}

bool RXI_cur_skip(RXI_ImgCursor *c, size_t n) {
  if (RXI_cur_left(c) < n) {
    // A skip that is too long uses up the input, so later reads fail too.
    c->pos = c->size;
    return false;
  }
  c->pos += n;
  return true;
}

bool RXI_cur_seek(RXI_ImgCursor *c, size_t pos) {
  // The end itself is a valid position with nothing left to read. A refused seek does not move,
  // and the BMP reader continues from there.
  if (pos > c->size) return false;
  c->pos = pos;
  return true;
}

int RXI_img_load_file(const char *path, uint8_t **data, size_t *size, RXI_ImgContainer mode) {
  *data = nullptr;
  *size = 0;
  FILE *f = path ? PLAT_fopen(path, "rb") : nullptr;
  if (!f) {
    RXI_img_msg(R_MSG_SEV_ERROR, "Unable to open '%s'\n", path ? path : "(null)");
    return -1;
  }
  R_BIN_READER reader;
  memset(&reader, 0, sizeof(reader));
  reader.stream = f;
  snprintf(reader.path, sizeof(reader.path), "%s", path);
  int start = R_bin_open(&reader);
  long end = -1;
  if (start >= 0 && fseek(f, 0, SEEK_END) == 0) end = ftell(f);
  // The body runs from the offset the open call returned to the end of the file, so a container
  // header is not counted in the size.
  if (start < 0 || end < start || fseek(f, start, SEEK_SET) != 0) {
    RXI_img_msg(R_MSG_SEV_ERROR, "Error reading '%s'\n", path);
    fclose(f);
    return -1;
  }
  reader.position = start;
  // The JPEG reader takes the body after a container header as it is.
  if (mode == RXI_IMG_SKIP_HEADER) reader.scrambled = 0;
  int64_t n = int64_t(end) - start;
  if (n > RXI_IMG_MAX_FILE_BYTES) {
    RXI_img_msg(R_MSG_SEV_ERROR, "'%s' is too large (%lld bytes)\n", path, (long long)n);
    fclose(f);
    return -1;
  }
  // The extra byte keeps the request above zero for an empty body, which loads successfully with
  // size 0.
  uint8_t *buf = (uint8_t *)R_malloc(size_t(n) + 1);
  if (n > 0 && R_bin_read_bytes(&reader, buf, int(n)) != 0) {
    RXI_img_msg(R_MSG_SEV_ERROR, "Error reading '%s'\n", path);
    R_free(buf);
    fclose(f);
    return -1;
  }
  fclose(f);
  *data = buf;
  *size = size_t(n);
  return 0;
}

void RXI_img_msg(int severity, const char *format, ...) {
  va_list args;
  va_start(args, format);
  R_msg_vprint(stdout, severity, 0, 0, format, args);
  va_end(args);
}
