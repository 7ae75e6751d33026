// GIF reader (87a and 89a). Colours pass through a gamma of 1.5; with
// several images in the file the last one is delivered. The decoder keeps
// its state on the stack, so several may run at once.
#include <cmath>
#include <cstring>

#include "image_local.h"

namespace {

struct GifPalette {
  uint8_t rgb[256][3];  // unused entries stay black, so any index is safe
  bool present;
};

struct GifImage {
  int width, height;
  bool interlaced;
  bool controlled;  // a graphic control extension came before the image
  bool transparent;
  uint32_t transparent_index;
  uint8_t *indexes;  // width x height, top row first, in GIF row order
};

// floor((v/255)^1.5 x 65535 + 0.5), high byte.
void gif_gamma_table(uint8_t table[256]) {
  for (int v = 0; v < 256; v++)
    table[v] = uint8_t(unsigned(std::floor(std::pow(v / 255.0, 1.5) * 65535.0 + 0.5)) >> 8);
}

bool gif_read_palette(RXI_ImgCursor *c, uint32_t packed, GifPalette *pal) {
  size_t entries = size_t(2) << (packed & 7);
  if (RXI_cur_left(c) < entries * 3) return false;
  memset(pal->rgb, 0, sizeof(pal->rgb));
  memcpy(pal->rgb, c->data + c->pos, entries * 3);
  c->pos += entries * 3;
  pal->present = true;
  return true;
}

// Skips data sub-blocks up to the zero-length one; false when the file ends.
bool gif_skip_sub_blocks(RXI_ImgCursor *c) {
  for (;;) {
    uint32_t n;
    if (!RXI_cur_u8(c, &n)) return false;
    if (n == 0) return true;
    if (!RXI_cur_skip(c, n)) return false;
  }
}

// Variable-length-code LZW over the image's sub-blocks, one index per pixel.
// Pixels the data do not reach stay 0.
struct GifLzw {
  RXI_ImgCursor *c;
  size_t block_left;
  bool data_end;
  uint32_t bit_buffer;
  int bit_count;
  uint16_t prefix[4096];
  uint8_t suffix[4096];
  uint8_t stack[4097];
};

int gif_next_code(GifLzw *z, int width) {
  while (z->bit_count < width) {
    if (z->data_end) return -1;
    if (z->block_left == 0) {
      uint32_t n;
      if (!RXI_cur_u8(z->c, &n) || n == 0) {
        z->data_end = true;
        return -1;
      }
      z->block_left = n;
    }
    uint32_t byte;
    if (!RXI_cur_u8(z->c, &byte)) {
      z->data_end = true;
      return -1;
    }
    z->block_left--;
    z->bit_buffer |= byte << z->bit_count;
    z->bit_count += 8;
  }
  int code = int(z->bit_buffer & ((1u << width) - 1));
  z->bit_buffer >>= width;
  z->bit_count -= width;
  return code;
}

void gif_decode_raster(RXI_ImgCursor *c, int min_size, uint8_t *out, size_t total) {
  GifLzw *z = (GifLzw *)R_calloc(1, sizeof(GifLzw));
  z->c = c;
  const int clear = 1 << min_size, eoi = clear + 1;
  int width = min_size + 1, next = clear + 2, old = -1;
  uint8_t first = 0;
  size_t n = 0;
  bool saw_eoi = false;
  for (int code; (code = gif_next_code(z, width)) >= 0;) {
    if (code == clear) {
      width = min_size + 1;
      next = clear + 2;
      old = -1;
      continue;
    }
    if (code == eoi) {
      saw_eoi = true;
      break;
    }
    if (code > next || (code == next && old < 0)) {
      RXI_img_msg(R_MSG_SEV_WARNING, "code %d to large for %d\n", code, next);
      break;
    }
    // Unwind the string of code onto the stack, last pixel first.
    int sp = 0, cur = code;
    if (code == next) {  // the KwKwK case: old string plus its own first pixel
      z->stack[sp++] = first;
      cur = old;
    }
    while (cur >= clear) {
      z->stack[sp++] = z->suffix[cur];
      cur = z->prefix[cur];
    }
    z->stack[sp++] = uint8_t(cur);
    first = uint8_t(cur);
    if (n + size_t(sp) > total) {
      RXI_img_msg(R_MSG_SEV_WARNING, "GIF raster full before eoi code\n");
      while (n < total) out[n++] = z->stack[--sp];
      break;
    }
    while (sp > 0) out[n++] = z->stack[--sp];
    if (old >= 0 && next < 4096) {
      z->prefix[next] = uint16_t(old);
      z->suffix[next] = first;
      next++;
      if (next == (1 << width) && width < 12) width++;
    }
    old = code;
  }
  (void)saw_eoi;
  if (n != total) {
    RXI_img_msg(R_MSG_SEV_WARNING, "warning: wrong rastersize: %zu bytes\n", n);
    R_msg_print_cont(stdout, R_MSG_SEV_WARNING, 0, "     instead of %zu bytes\n", total);
  }
  // Whatever follows the end code up to the block terminator is skipped.
  if (!z->data_end) {
    if (z->block_left && !RXI_cur_skip(c, z->block_left)) z->data_end = true;
    if (!z->data_end) gif_skip_sub_blocks(c);
  }
  R_free(z);
}

// Where picture row r (top row 0) lies in the decoded data: interlaced
// data hold every 8th row from 0, every 8th from 4, every 4th from 2 and
// every 2nd from 1, pass after pass.
int gif_source_row(int r, int height, bool interlaced) {
  if (!interlaced) return r;
  static const int start[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
  int offset = 0;
  for (int pass = 0; pass < 4; pass++) {
    if (r >= start[pass] && (r - start[pass]) % step[pass] == 0)
      return offset + (r - start[pass]) / step[pass];
    if (start[pass] < height) offset += (height - start[pass] + step[pass] - 1) / step[pass];
  }
  return r;
}

int gif_read_image(RXI_ImgCursor *c, const GifPalette *global, GifImage *img,
                   GifPalette *used) {
  uint32_t left, top, w, h, packed;
  if (!RXI_cur_le16(c, &left) || !RXI_cur_le16(c, &top) || !RXI_cur_le16(c, &w) ||
      !RXI_cur_le16(c, &h) || !RXI_cur_u8(c, &packed)) {
    RXI_img_msg(R_MSG_SEV_ERROR, "GIF image descriptor is truncated\n");
    return -1;
  }
  *used = *global;
  if (packed & 0x80) {
    RXI_img_msg(R_MSG_SEV_DETAIL, "Using GIF local colors: %d\n", 2 << (packed & 7));
    if (!gif_read_palette(c, packed, used)) {
      RXI_img_msg(R_MSG_SEV_ERROR, "GIF local color table is truncated\n");
      return -1;
    }
  }
  if (!used->present) {
    RXI_img_msg(R_MSG_SEV_ERROR, "No colormap present for GIF image\n");
    return -1;
  }
  uint32_t min_size;
  if (!RXI_cur_u8(c, &min_size) || min_size < 1 || min_size > 8) {
    RXI_img_msg(R_MSG_SEV_ERROR, "GIF code size %u is not valid\n", min_size);
    return -1;
  }
  if (w == 0 || h == 0) {
    RXI_img_msg(R_MSG_SEV_ERROR, "GIF image size %ux%u refused\n", w, h);
    return -1;
  }
  // One code of at least two bits gives at most 4096 pixels; a table built
  // from scratch gives a few million from its first kilobytes.
  int64_t pixels = int64_t(w) * h;
  if (pixels > RXI_IMG_MAX_PIXELS || pixels > int64_t(RXI_cur_left(c)) * 4096 + (1 << 23)) {
    RXI_img_msg(R_MSG_SEV_ERROR, "GIF image size %ux%u refused\n", w, h);
    return -1;
  }
  img->width = int(w);
  img->height = int(h);
  img->interlaced = (packed & 0x40) != 0;
  img->indexes = (uint8_t *)R_calloc(size_t(pixels), 1);
  gif_decode_raster(c, int(min_size), img->indexes, size_t(pixels));
  return 0;
}

int gif_deliver(const GifImage *img, const GifPalette *pal, int comps, RX_Image *image) {
  uint8_t gamma[256];
  gif_gamma_table(gamma);
  RXI_ImgOut out;
  if (RXI_img_out_begin(&out, img->width, img->height, comps, 0, 0) != 0) return -1;
  for (int row = 0; row < out.height; row++) {
    int src_row = gif_source_row(out.height - 1 - row, out.height, img->interlaced);
    const uint8_t *src = img->indexes + size_t(src_row) * size_t(img->width);
    for (int col = 0; col < out.width; col++) {
      uint8_t *p = RXI_img_out_pixel(&out, row, col);
      const uint8_t *e = pal->rgb[src[col]];
      p[0] = gamma[e[0]];
      p[1] = gamma[e[1]];
      p[2] = gamma[e[2]];
      if (comps == 4) p[3] = (img->transparent && src[col] == img->transparent_index) ? 0 : 255;
    }
  }
  return RXI_img_out_finish(&out, image);
}

}  // namespace

int RXI_img_decode_gif(const uint8_t *data, size_t size, int flags, RX_Image *image) {
  RXI_ImgCursor c = {data, size, 0};
  if (size < 6 || memcmp(data, "GIF", 3) != 0) {
    RXI_img_msg(R_MSG_SEV_ERROR, "GIF specified file is not a GIF file\n");
    return RXI_img_fail(image);
  }
  if (memcmp(data + 3, "87a", 3) != 0 && memcmp(data + 3, "89a", 3) != 0) {
    RXI_img_msg(R_MSG_SEV_ERROR, "Unknown GIF type\n");
    return RXI_img_fail(image);
  }
  c.pos = 6;
  uint32_t screen_w, screen_h, packed, background, aspect;
  if (!RXI_cur_le16(&c, &screen_w) || !RXI_cur_le16(&c, &screen_h) || !RXI_cur_u8(&c, &packed) ||
      !RXI_cur_u8(&c, &background) || !RXI_cur_u8(&c, &aspect)) {
    RXI_img_msg(R_MSG_SEV_ERROR, "GIF screen descriptor is truncated\n");
    return RXI_img_fail(image);
  }
  GifPalette *global = (GifPalette *)R_calloc(2, sizeof(GifPalette));
  GifPalette *used = global + 1;
  if ((packed & 0x80) && !gif_read_palette(&c, packed, global)) {
    RXI_img_msg(R_MSG_SEV_ERROR, "GIF global color table is truncated\n");
    R_free(global);
    return RXI_img_fail(image);
  }
  // Only the last image is delivered: an earlier one is freed as soon as
  // the next one is decoded. A graphic control extension (its transparency
  // and the components it decides) belongs to the image after it.
  GifImage last = {}, pending = {};
  GifPalette *last_pal = (GifPalette *)R_calloc(1, sizeof(GifPalette));
  bool have_image = false, failed = false;
  for (bool done = false; !done && !failed;) {
    uint32_t block;
    if (!RXI_cur_u8(&c, &block)) break;  // no trailer: keep what we have
    switch (block) {
      case 0x3B: done = true; break;
      case 0x00: break;
      case 0x21: {
        uint32_t label;
        if (!RXI_cur_u8(&c, &label)) {
          done = true;
          break;
        }
        if (label == 0xF9 && RXI_cur_left(&c) >= 5 && c.data[c.pos] >= 4) {
          uint32_t gce_packed = c.data[c.pos + 1];
          pending.controlled = true;
          pending.transparent = (gce_packed & 1) != 0;
          pending.transparent_index = c.data[c.pos + 4];
        }
        if (!gif_skip_sub_blocks(&c)) done = true;
        break;
      }
      case 0x2C: {
        GifImage img = pending;
        pending = GifImage{};
        if (gif_read_image(&c, global, &img, used) != 0) {
          failed = true;
          break;
        }
        R_free(last.indexes);
        last = img;
        *last_pal = *used;
        have_image = true;
        break;
      }
      default:
        RXI_img_msg(R_MSG_SEV_ERROR, "Illegal GIF block type\n");
        failed = true;
        break;
    }
  }
  int result = -1;
  if (!failed && !have_image) RXI_img_msg(R_MSG_SEV_ERROR, "GIF file holds no image\n");
  if (!failed && have_image) {
    // A graphic control extension decides the components whatever the
    // request said: four with a transparent colour, three without.
    int comps = last.controlled ? (last.transparent ? 4 : 3)
                                : ((flags & RX_IMG_FLAG_ADD_ALPHA) ? 4 : 3);
    result = gif_deliver(&last, last_pal, comps, image);
  }
  R_free(last.indexes);
  R_free(last_pal);
  R_free(global);
  return result == 0 ? 0 : RXI_img_fail(image);
}

int RXI_img_import_gif(RX_ImageRequest *request, RX_Image *image) {
  uint8_t *data;
  size_t size;
  if (RXI_img_load_file(request->file, &data, &size, RXI_IMG_DESCRAMBLE) != 0)
    return RXI_img_fail(image);
  int result = RXI_img_decode_gif(data, size, request->flags, image);
  R_free(data);
  return result;
}
