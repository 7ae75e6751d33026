// Windows BMP reader: 1, 4, 8 and 24 bits uncompressed, RLE8 and RLE4, with
// the 12-byte core header or a 40-byte (or longer) info header. Other
// compressions and other uncompressed depths give the picture's size filled
// with 255, as the reader has always delivered them. A 1-bit picture is
// black (clear bit) and white (set bit): its palette is not used. Info
// headers of other sizes are refused: their fields cannot be located, and
// an empty picture would pass for a successful read.
#include <cstring>

#include "image_local.h"

namespace {

enum { BMP_RGB = 0, BMP_RLE8 = 1, BMP_RLE4 = 2 };

struct BmpInfo {
  int64_t width;
  int64_t height;  // positive: rows run bottom-up, as we deliver them
  bool top_down;
  uint32_t bits;
  uint32_t compression;
  bool blank;  // no decoder for this compression or depth
  uint32_t pixel_offset;
  uint8_t palette[256][3];  // red, green, blue; unused entries stay black
};

// The uncompressed depths this reader decodes.
const uint32_t bmp_rgb_depths[] = {1, 4, 8, 24};

// A picture the reader has no decoder for: left blank (255).
bool bmp_is_blank(uint32_t bits, uint32_t compression) {
  if (compression == BMP_RLE8 || compression == BMP_RLE4) return false;
  if (compression != BMP_RGB) return true;
  for (uint32_t d : bmp_rgb_depths)
    if (d == bits) return false;
  return true;
}

// name is the file name for messages.
int bmp_read_header(RXI_ImgCursor *c, BmpInfo *info, const char *name) {
  uint32_t magic, file_size, reserved, header_size;
  if (!RXI_cur_le16(c, &magic) || !RXI_cur_le32(c, &file_size) || !RXI_cur_le32(c, &reserved) ||
      !RXI_cur_le32(c, &info->pixel_offset)) {
    RXI_img_msg(R_MSG_SEV_ERROR, "Error reading BMP header information!\n");
    return -1;
  }
  if (magic != 0x4D42) {
    RXI_img_msg(R_MSG_SEV_ERROR, "%s is not a BMP-format file!\n", name);
    return -1;
  }
  size_t header_start = c->pos;
  if (!RXI_cur_le32(c, &header_size)) {
    RXI_img_msg(R_MSG_SEV_ERROR, "Error reading BMP header information!\n");
    return -1;
  }
  uint32_t colours_used = 0;
  uint32_t entry_bytes = 4;
  if (header_size == 12) {  // core header: 16-bit sizes, 3-byte palette entries
    uint32_t w, h, planes;
    if (!RXI_cur_le16(c, &w) || !RXI_cur_le16(c, &h) || !RXI_cur_le16(c, &planes) ||
        !RXI_cur_le16(c, &info->bits)) {
      RXI_img_msg(R_MSG_SEV_ERROR, "Error reading BMP header information!\n");
      return -1;
    }
    info->width = w;
    info->height = h;
    info->compression = BMP_RGB;
    entry_bytes = 3;
  } else if (header_size >= 40 && header_size <= 124) {
    uint32_t w, h, planes, image_size, xres, yres, important;
    if (!RXI_cur_le32(c, &w) || !RXI_cur_le32(c, &h) || !RXI_cur_le16(c, &planes) ||
        !RXI_cur_le16(c, &info->bits) || !RXI_cur_le32(c, &info->compression) ||
        !RXI_cur_le32(c, &image_size) || !RXI_cur_le32(c, &xres) || !RXI_cur_le32(c, &yres) ||
        !RXI_cur_le32(c, &colours_used) || !RXI_cur_le32(c, &important)) {
      RXI_img_msg(R_MSG_SEV_ERROR, "Error reading BMP header information!\n");
      return -1;
    }
    info->width = int32_t(w);
    info->height = int32_t(h);
  } else {
    RXI_img_msg(R_MSG_SEV_ERROR, "BMP info header of %u bytes not supported\n", header_size);
    return -1;
  }
  info->blank = bmp_is_blank(info->bits, info->compression);
  // Top-down pictures (negative height) are legal for uncompressed data.
  info->top_down = info->height < 0;
  if (info->top_down) {
    if (info->compression == BMP_RLE8 || info->compression == BMP_RLE4) {
      RXI_img_msg(R_MSG_SEV_ERROR, "compressed BMP cannot be top-down\n");
      return -1;
    }
    info->height = -info->height;
  }
  // The palette follows the info header: colours-used entries, or all
  // 2^bits when that is 0. Only pictures of 8 bits or fewer use it, and
  // they cannot index past 2^bits entries: a larger count (up to
  // 0xFFFFFFFF) is capped there. The palette ends where the pixels start:
  // entries the file does not hold before the pixel offset are not read
  // and stay black, as do indexes past the palette.
  memset(info->palette, 0, sizeof(info->palette));
  size_t header_end = header_start + header_size;
  if (!RXI_cur_seek(c, header_end)) {
    RXI_img_msg(R_MSG_SEV_ERROR, "Error reading BMP header information!\n");
    return -1;
  }
  if (info->pixel_offset < header_end) {
    RXI_img_msg(R_MSG_SEV_ERROR, "BMP pixel offset %u is inside the header\n",
                info->pixel_offset);
    return -1;
  }
  // Deeper pictures have a palette only when colours-used says so.
  uint64_t most = info->bits <= 8 ? uint64_t(1) << info->bits : 256;
  uint64_t entries = colours_used == 0 && info->bits <= 8 ? most : colours_used;
  if (entries > most) entries = most;
  size_t palette_end = info->pixel_offset < c->size ? info->pixel_offset : c->size;
  uint64_t held = (palette_end - header_end) / entry_bytes;
  if (entries > held) entries = held;
  for (uint64_t i = 0; i < entries; i++) {
    const uint8_t *e = c->data + c->pos + i * entry_bytes;
    info->palette[i][0] = e[2];
    info->palette[i][1] = e[1];
    info->palette[i][2] = e[0];
  }
  return 0;
}

void bmp_put_index(RXI_ImgOut *out, const BmpInfo *info, int row, int col, uint32_t index) {
  uint8_t *p = RXI_img_out_pixel(out, row, col);
  const uint8_t *e = info->palette[index & 255];
  p[0] = e[0];
  p[1] = e[1];
  p[2] = e[2];
}

int bmp_read_rgb(RXI_ImgCursor *c, const BmpInfo *info, RXI_ImgOut *out) {
  size_t stride = ((size_t(info->width) * info->bits + 31) / 32) * 4;
  for (int row = 0; row < out->height; row++) {
    const uint8_t *src = c->data + c->pos + size_t(row) * stride;
    for (int col = 0; col < out->width; col++) {
      uint8_t *p = RXI_img_out_pixel(out, row, col);
      switch (info->bits) {
        case 1: {  // black and white whatever the palette holds
          uint8_t v = ((src[col >> 3] >> (7 - (col & 7))) & 1) ? 255 : 0;
          p[0] = p[1] = p[2] = v;
          break;
        }
        case 4: bmp_put_index(out, info, row, col, (src[col >> 1] >> ((col & 1) ? 0 : 4)) & 15); break;
        case 8: bmp_put_index(out, info, row, col, src[col]); break;
        case 24: {
          const uint8_t *s = src + size_t(col) * 3;
          p[0] = s[2];
          p[1] = s[1];
          p[2] = s[0];
          break;
        }
      }
    }
  }
  return 0;
}

// Decodes one RLE row into indexes (one per byte). 0, or -1 with the reason
// printed; *end_of_bitmap is set by the end-of-bitmap code.
int bmp_rle_row(RXI_ImgCursor *c, bool rle4, uint8_t *row, size_t row_size, bool *end_of_bitmap) {
  size_t n = 0;
  const char *name = rle4 ? "rle4" : "rle8";
  for (;;) {
    uint32_t count, value;
    if (!RXI_cur_u8(c, &count) || !RXI_cur_u8(c, &value)) {
      RXI_img_msg(R_MSG_SEV_ERROR, "No End of Scan line code!\n");
      return -1;
    }
    if (count > 0) {  // a run of one value (RLE4: two alternating nibbles)
      if (n + count > row_size) {
        RXI_img_msg(R_MSG_SEV_ERROR, "%s overflow! by 0x%x\n", name, unsigned(n + count - row_size));
        return -1;
      }
      for (uint32_t i = 0; i < count; i++)
        row[n++] = uint8_t(rle4 ? ((i & 1) ? value & 15 : value >> 4) : value);
      continue;
    }
    if (value == 0 || value == 1) {  // end of line, end of bitmap
      *end_of_bitmap = value == 1;
      return 0;
    }
    if (value == 2) {
      RXI_img_msg(R_MSG_SEV_ERROR, "Delta Escape not yet supported!\n");
      return -1;
    }
    // Absolute run of value pixels, padded to a 16-bit boundary.
    size_t bytes = rle4 ? (value + 1) / 2 : value;
    if (n + value > row_size) {
      RXI_img_msg(R_MSG_SEV_ERROR, "%s overflow! by 0x%x\n", name, unsigned(n + value - row_size));
      return -1;
    }
    if (RXI_cur_left(c) < bytes + (bytes & 1)) {
      RXI_img_msg(R_MSG_SEV_ERROR, "No End of Scan line code!\n");
      return -1;
    }
    const uint8_t *src = c->data + c->pos;
    for (uint32_t i = 0; i < value; i++)
      row[n++] = uint8_t(rle4 ? ((i & 1) ? src[i / 2] & 15 : src[i / 2] >> 4) : src[i]);
    c->pos += bytes + (bytes & 1);
  }
}

int bmp_read_rle(RXI_ImgCursor *c, const BmpInfo *info, RXI_ImgOut *out) {
  bool rle4 = info->compression == BMP_RLE4;
  // Bytes a pixel at the file's depth (at least one, at most four) for each
  // pixel of the width, and room for two more: some encoders pad odd rows.
  uint32_t bits = info->bits < 8 ? 8 : info->bits > 32 ? 32 : info->bits;
  size_t row_size = size_t((bits + 7) / 8) * size_t(out->width) + 2;
  uint8_t *row = (uint8_t *)R_malloc(row_size);
  bool end_of_bitmap = false;
  int result = 0;
  for (int y = 0; y < out->height && !end_of_bitmap; y++) {
    memset(row, 0, row_size);
    if (bmp_rle_row(c, rle4, row, row_size, &end_of_bitmap) != 0) {
      RXI_img_msg(R_MSG_SEV_ERROR, "Error decoding scan line.\n");
      result = -1;
      break;
    }
    for (int x = 0; x < out->width; x++) bmp_put_index(out, info, y, x, row[x]);
  }
  R_free(row);
  return result;
}

// The reader; name is the file name for messages.
int bmp_decode(const uint8_t *data, size_t size, int flags, RX_Image *image, const char *name) {
  RXI_ImgCursor c = {data, size, 0};
  BmpInfo info;
  if (bmp_read_header(&c, &info, name) != 0) return RXI_img_fail(image);
  // A pixel offset past the end is reported and the pixels are read from
  // where the header ended.
  if (!RXI_cur_seek(&c, info.pixel_offset))
    R_msg_print_cont(stdout, R_MSG_SEV_WARNING, 0, "WARNING: At %ld, should be %d\n", long(c.pos),
                     int(info.pixel_offset));
  int comps = (flags & RX_IMG_FLAG_ADD_ALPHA) ? 4 : 3;
  bool rle = info.compression == BMP_RLE8 || info.compression == BMP_RLE4;
  if (info.width < 1 || info.height < 1 || info.width > RXI_IMG_MAX_DIM ||
      info.height > RXI_IMG_MAX_DIM) {
    RXI_img_msg(R_MSG_SEV_ERROR, "BMP size %lldx%lld refused\n", (long long)info.width,
                (long long)info.height);
    return RXI_img_fail(image);
  }
  RXI_ImgOut out;
  if (info.blank) {
    // Nothing is read: the size alone is the picture. A blank picture is
    // held to what a file of this size could encode at best, as RLE is.
    if (RXI_img_out_begin(&out, info.width, info.height, comps, c.size, 128) != 0)
      return RXI_img_fail(image);
    return RXI_img_out_finish(&out, image);
  }
  // Uncompressed rows must all be in the file. An RLE pair gives at most
  // 255 pixels and every row needs its two-byte end code.
  size_t stride = ((size_t(info.width) * info.bits + 31) / 32) * 4;
  bool short_data = rle ? size_t(info.height) > RXI_cur_left(&c) / 2 + 1
                        : RXI_cur_left(&c) / stride < size_t(info.height);
  if (short_data) {
    RXI_img_msg(R_MSG_SEV_ERROR, "BMP pixel data is truncated\n");
    return RXI_img_fail(image);
  }
  if (RXI_img_out_begin(&out, info.width, info.height, comps, RXI_cur_left(&c), rle ? 128 : 0) != 0)
    return RXI_img_fail(image);
  int result = rle ? bmp_read_rle(&c, &info, &out) : bmp_read_rgb(&c, &info, &out);
  if (result != 0) {
    RXI_img_out_discard(&out);
    return RXI_img_fail(image);
  }
  if (info.top_down) RXI_img_out_flip(&out);
  return RXI_img_out_finish(&out, image);
}

}  // namespace

int RXI_img_decode_bmp(const uint8_t *data, size_t size, int flags, RX_Image *image) {
  return bmp_decode(data, size, flags, image, "(data in memory)");
}

int RXI_img_import_bmp(RX_ImageRequest *request, RX_Image *image) {
  uint8_t *data;
  size_t size;
  if (RXI_img_load_file(request->file, &data, &size, RXI_IMG_DESCRAMBLE) != 0)
    return RXI_img_fail(image);
  int result = bmp_decode(data, size, request->flags, image, request->file);
  if (result != 0 && image->status == RX_IMG_STATUS_FAILED)
    RXI_img_msg(R_MSG_SEV_ERROR, "unable to read BMP file '%s'\n", request->file);
  R_free(data);
  return result;
}
