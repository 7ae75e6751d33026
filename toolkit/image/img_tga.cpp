// Truevision TGA reader: colour-mapped and true-colour pictures, plain or
// run-length encoded, in either vertical and horizontal order.
#include <cstring>

#include "image_local.h"

namespace {

struct TgaHeader {
  uint32_t id_length, map_type, image_type;
  uint32_t map_first, map_length, map_entry_bits;
  uint32_t x_origin, y_origin, width, height;
  uint32_t depth, descriptor;
};

struct TgaMap {
  const uint8_t *entries;  // in the file
  uint32_t first, length, entry_bytes;
};

// Decodes one file pixel (bytes B) into red, green, blue, alpha.
void tga_true_colour(const uint8_t *s, uint32_t bytes, uint8_t rgba[4]) {
  rgba[3] = 255;
  if (bytes == 2) {  // A1R5G5B5, the attribute bit ignored
    uint32_t v = s[0] | uint32_t(s[1]) << 8;
    rgba[0] = uint8_t((v >> 7) & 0xF8);
    rgba[1] = uint8_t((v >> 2) & 0xF8);
    rgba[2] = uint8_t((v & 0x1F) << 3);
    return;
  }
  rgba[0] = s[2];
  rgba[1] = s[1];
  rgba[2] = s[0];
  if (bytes == 4) rgba[3] = s[3];
}

void tga_mapped(const uint8_t *s, uint32_t bytes, const TgaMap *map, uint8_t rgba[4]) {
  uint32_t index = bytes == 2 ? (s[0] | uint32_t(s[1]) << 8) : s[0];
  // Indexes are relative to the map's first entry; outside it, black.
  if (index < map->first || index - map->first >= map->length) {
    rgba[0] = rgba[1] = rgba[2] = 0;
    rgba[3] = 255;
    return;
  }
  tga_true_colour(map->entries + size_t(index - map->first) * map->entry_bytes, map->entry_bytes,
                  rgba);
}

struct TgaDecode {
  const TgaHeader *h;
  const TgaMap *map;
  bool mapped;
  uint32_t bytes;  // per file pixel
  RXI_ImgOut *out;
};

// Stores file pixel number i (in file order) into the output.
void tga_store(TgaDecode *d, size_t i, const uint8_t *s) {
  RXI_ImgOut *out = d->out;
  int file_row = int(i / size_t(out->width)), file_col = int(i % size_t(out->width));
  int row = (d->h->descriptor & 0x20) ? out->height - 1 - file_row : file_row;
  int col = (d->h->descriptor & 0x10) ? out->width - 1 - file_col : file_col;
  uint8_t rgba[4];
  if (d->mapped)
    tga_mapped(s, d->bytes, d->map, rgba);
  else
    tga_true_colour(s, d->bytes, rgba);
  memcpy(RXI_img_out_pixel(out, row, col), rgba, size_t(out->comps));
}

int tga_read_pixels(RXI_ImgCursor *c, TgaDecode *d) {
  size_t total = size_t(d->out->width) * size_t(d->out->height);
  if (!(d->h->image_type & 8)) {
    if (RXI_cur_left(c) / d->bytes < total) {
      RXI_img_msg(R_MSG_SEV_ERROR, "TGA pixel data is truncated\n");
      return -1;
    }
    for (size_t i = 0; i < total; i++) tga_store(d, i, c->data + c->pos + i * d->bytes);
    return 0;
  }
  // Run-length packets may run across row ends; a packet that would pass
  // the last pixel is cut there.
  for (size_t i = 0; i < total;) {
    uint32_t header;
    if (!RXI_cur_u8(c, &header)) {
      RXI_img_msg(R_MSG_SEV_ERROR, "TGA run-length data is truncated\n");
      return -1;
    }
    size_t count = (header & 0x7F) + 1;
    size_t need = (header & 0x80) ? d->bytes : count * d->bytes;
    if (RXI_cur_left(c) < need) {
      RXI_img_msg(R_MSG_SEV_ERROR, "TGA run-length data is truncated\n");
      return -1;
    }
    const uint8_t *s = c->data + c->pos;
    for (size_t k = 0; k < count && i < total; k++, i++)
      tga_store(d, i, (header & 0x80) ? s : s + k * d->bytes);
    c->pos += need;
  }
  return 0;
}

bool tga_read_header(RXI_ImgCursor *c, TgaHeader *h) {
  return RXI_cur_u8(c, &h->id_length) && RXI_cur_u8(c, &h->map_type) &&
         RXI_cur_u8(c, &h->image_type) && RXI_cur_le16(c, &h->map_first) &&
         RXI_cur_le16(c, &h->map_length) && RXI_cur_u8(c, &h->map_entry_bits) &&
         RXI_cur_le16(c, &h->x_origin) && RXI_cur_le16(c, &h->y_origin) &&
         RXI_cur_le16(c, &h->width) && RXI_cur_le16(c, &h->height) && RXI_cur_u8(c, &h->depth) &&
         RXI_cur_u8(c, &h->descriptor);
}

// The footer, developer directory and extension area carry nothing the
// picture needs; they are only checked to lie inside the file. Returns the
// end of the pixel data (the footer's start when there is one).
size_t tga_data_end(const uint8_t *data, size_t size) {
  static const char signature[18] = "TRUEVISION-XFILE.";
  if (size < 18 + 26 || memcmp(data + size - 18, signature, 18) != 0) return size;
  size_t footer = size - 26;
  RXI_ImgCursor f = {data, size, footer};
  uint32_t extension, directory;
  RXI_cur_le32(&f, &extension);
  RXI_cur_le32(&f, &directory);
  if (extension != 0 && (extension < 18 || extension >= footer))
    RXI_img_msg(R_MSG_SEV_WARNING, "TGA extension area offset %u is outside the file\n", extension);
  if (directory != 0 && (directory < 18 || directory >= footer))
    RXI_img_msg(R_MSG_SEV_WARNING, "TGA developer directory offset %u is outside the file\n",
                directory);
  return footer;
}

}  // namespace

int RXI_img_decode_tga(const uint8_t *data, size_t size, int flags, RX_Image *image) {
  TgaHeader h;
  RXI_ImgCursor c = {data, tga_data_end(data, size), 0};
  if (!tga_read_header(&c, &h)) {
    RXI_img_msg(R_MSG_SEV_ERROR, "TGA header is truncated\n");
    return RXI_img_fail(image);
  }
  uint32_t kind = h.image_type & 3;
  if (kind == 0 || (h.image_type & ~11u) != 0) {
    RXI_img_msg(R_MSG_SEV_ERROR, "TGA image type %u not supported\n", h.image_type);
    return RXI_img_fail(image);
  }
  if (kind == 3) {
    RXI_img_msg(R_MSG_SEV_ERROR, "Monochrome TGA images not yet supported\n");
    return RXI_img_fail(image);
  }
  TgaMap map = {nullptr, h.map_first, h.map_length, (h.map_entry_bits + 7) / 8};
  if (!RXI_cur_skip(&c, h.id_length)) {
    RXI_img_msg(R_MSG_SEV_ERROR, "TGA image id is truncated\n");
    return RXI_img_fail(image);
  }
  if (h.map_type != 0) {
    map.entries = c.data + c.pos;
    if (!RXI_cur_skip(&c, size_t(h.map_length) * map.entry_bytes)) {
      RXI_img_msg(R_MSG_SEV_ERROR, "TGA colour map is truncated\n");
      return RXI_img_fail(image);
    }
  }
  uint32_t bytes = (h.depth + 7) / 8;
  bool mapped = kind == 1;
  bool ok = mapped ? (h.map_type == 1 && (bytes == 1 || bytes == 2) && map.entry_bytes >= 2 &&
                      map.entry_bytes <= 4)
                   : (bytes >= 2 && bytes <= 4);
  if (!ok) {
    RXI_img_msg(R_MSG_SEV_ERROR, "TGA with %u-bit pixels and a %u-bit colour map not supported\n",
                h.depth, h.map_entry_bits);
    return RXI_img_fail(image);
  }
  // 16- and 32-bit pixels, and maps of 32-bit entries, come with four
  // components.
  bool four = mapped ? map.entry_bytes == 4 : (bytes == 2 || bytes == 4);
  int comps = (four || (flags & RX_IMG_FLAG_ADD_ALPHA)) ? 4 : 3;
  // A run-length packet of 1 + B bytes gives at most 128 pixels.
  int64_t per_byte = (h.image_type & 8) ? 128 : 0;
  if (!(h.image_type & 8) && uint64_t(h.width) * h.height * bytes > RXI_cur_left(&c)) {
    RXI_img_msg(R_MSG_SEV_ERROR, "TGA pixel data is truncated\n");
    return RXI_img_fail(image);
  }
  RXI_ImgOut out;
  if (RXI_img_out_begin(&out, h.width, h.height, comps, RXI_cur_left(&c), per_byte) != 0)
    return RXI_img_fail(image);
  TgaDecode d = {&h, &map, mapped, bytes, &out};
  if (tga_read_pixels(&c, &d) != 0) {
    RXI_img_out_discard(&out);
    return RXI_img_fail(image);
  }
  return RXI_img_out_finish(&out, image);
}

int RXI_img_import_tga(RX_ImageRequest *request, RX_Image *image) {
  uint8_t *data;
  size_t size;
  if (RXI_img_load_file(request->file, &data, &size, RXI_IMG_DESCRAMBLE) != 0)
    return RXI_img_fail(image);
  int result = RXI_img_decode_tga(data, size, request->flags, image);
  R_free(data);
  return result;
}
