// Glide .3df textures turned into toolkit images: see fe_3df.h.

#include "fe_3df.h"

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "r_public.h"

namespace {

constexpr int TDF_SIDE_MAX = 256;

// Output layouts (toolkit component codes) and their bytes a pixel.
enum { TDF_OUT_L = 1, TDF_OUT_LA = 2, TDF_OUT_RGB = 3, TDF_OUT_RGBA = 4, TDF_OUT_A = 10 };

// b0, b1: a texel's bytes as they lie in the data (a 16-bit texel low byte
// first, so b1 is its high byte); lut: the 256 RGB triples of the NCC table
// or palette (formats that index one). Writes red, green, blue, alpha (or
// luminance, alpha) in that order. Every layout is read as the Glide board
// reads the same texel, so a texture looks the same whether its texels are
// downloaded to the board or decoded here; components widen by a plain
// shift (5 bits of 31 become 248).
typedef void (*TdfDecodeFn)(uint8_t b0, uint8_t b1, const uint8_t (*lut)[3], uint8_t *out);

void tdf_rgb332(uint8_t b0, uint8_t, const uint8_t (*)[3], uint8_t *o) {
  o[0] = uint8_t(b0 & 0xE0);
  o[1] = uint8_t((b0 << 3) & 0xE0);
  o[2] = uint8_t(b0 << 6);
}
void tdf_lut(uint8_t b0, uint8_t, const uint8_t (*lut)[3], uint8_t *o) { memcpy(o, lut[b0], 3); }
void tdf_byte(uint8_t b0, uint8_t, const uint8_t (*)[3], uint8_t *o) { o[0] = b0; }
void tdf_ai44(uint8_t b0, uint8_t, const uint8_t (*)[3], uint8_t *o) {
  o[0] = uint8_t(b0 << 4);
  o[1] = uint8_t(b0 & 0xF0);
}
// The 8-bit alpha formats keep alpha in the high byte, the colour (332,
// YIQ index, palette index, intensity) in the low byte.
void tdf_argb8332(uint8_t b0, uint8_t b1, const uint8_t (*lut)[3], uint8_t *o) {
  tdf_rgb332(b0, 0, lut, o);
  o[3] = b1;
}
void tdf_alut(uint8_t b0, uint8_t b1, const uint8_t (*lut)[3], uint8_t *o) {
  memcpy(o, lut[b0], 3);
  o[3] = b1;
}
void tdf_rgb565(uint8_t b0, uint8_t b1, const uint8_t (*)[3], uint8_t *o) {
  o[0] = uint8_t(b1 & 0xF8);
  o[1] = uint8_t(((b1 & 7) << 5) | ((b0 >> 5) << 2));
  o[2] = uint8_t(b0 << 3);
}
void tdf_argb1555(uint8_t b0, uint8_t b1, const uint8_t (*)[3], uint8_t *o) {
  o[0] = uint8_t(((b1 >> 2) & 0x1F) << 3);
  o[1] = uint8_t((((b1 & 3) << 3) | (b0 >> 5)) << 3);
  o[2] = uint8_t(b0 << 3);
  o[3] = b1 >= 0x80 ? 0xFF : 0;
}
void tdf_argb4444(uint8_t b0, uint8_t b1, const uint8_t (*)[3], uint8_t *o) {
  o[0] = uint8_t(b1 << 4);
  o[1] = uint8_t(b0 & 0xF0);
  o[2] = uint8_t(b0 << 4);
  o[3] = uint8_t(b1 & 0xF0);
}
void tdf_ai88(uint8_t b0, uint8_t b1, const uint8_t (*)[3], uint8_t *o) {
  o[0] = b0;
  o[1] = b1;
}

enum TdfTable { TDF_NO_TABLE, TDF_NCC, TDF_PALETTE };

struct TdfFormat {
  int code;
  int texel_bytes;
  int layout;
  TdfTable table;
  TdfDecodeFn decode;
};

const TdfFormat tdf_formats[] = {
    {GR_TEXFMT_RGB_332, 1, TDF_OUT_RGB, TDF_NO_TABLE, tdf_rgb332},
    {GR_TEXFMT_YIQ_422, 1, TDF_OUT_RGB, TDF_NCC, tdf_lut},
    {GR_TEXFMT_ALPHA_8, 1, TDF_OUT_A, TDF_NO_TABLE, tdf_byte},
    {GR_TEXFMT_INTENSITY_8, 1, TDF_OUT_L, TDF_NO_TABLE, tdf_byte},
    {GR_TEXFMT_ALPHA_INTENSITY_44, 1, TDF_OUT_LA, TDF_NO_TABLE, tdf_ai44},
    {GR_TEXFMT_P_8, 1, TDF_OUT_RGB, TDF_PALETTE, tdf_lut},
    {GR_TEXFMT_ARGB_8332, 2, TDF_OUT_RGBA, TDF_NO_TABLE, tdf_argb8332},
    {GR_TEXFMT_AYIQ_8422, 2, TDF_OUT_RGBA, TDF_NCC, tdf_alut},
    {GR_TEXFMT_RGB_565, 2, TDF_OUT_RGB, TDF_NO_TABLE, tdf_rgb565},
    {GR_TEXFMT_ARGB_1555, 2, TDF_OUT_RGBA, TDF_NO_TABLE, tdf_argb1555},
    {GR_TEXFMT_ARGB_4444, 2, TDF_OUT_RGBA, TDF_NO_TABLE, tdf_argb4444},
    {GR_TEXFMT_ALPHA_INTENSITY_88, 2, TDF_OUT_LA, TDF_NO_TABLE, tdf_ai88},
    {GR_TEXFMT_AP_88, 2, TDF_OUT_RGBA, TDF_PALETTE, tdf_alut},
};

const TdfFormat *tdf_format(int code) {
  for (const TdfFormat &f : tdf_formats)
    if (f.code == code) return &f;
  return nullptr;
}

int tdf_layout_bytes(int layout) {
  switch (layout) {
    case TDF_OUT_LA: return 2;
    case TDF_OUT_RGB: return 3;
    case TDF_OUT_RGBA: return 4;
    default: return 1;
  }
}

__attribute__((format(printf, 2, 3))) int tdf_refuse(RX_Image *image, const char *format, ...) {
  va_list args;
  va_start(args, format);
  R_msg_vprint(stderr, R_MSG_SEV_ERROR, 0, 0, format, args);
  va_end(args);
  image->status = RX_IMG_STATUS_FAILED;
  return -1;
}

int tdf_clamp(int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

}  // namespace

void BuildYiqTable(TdfInfo *info) {
  if (!info) return;
  // The RGB triples overwrite the table they are made from.
  const GuNccTable ncc = info->table.nccTable;
  uint8_t *out = reinterpret_cast<uint8_t *>(&info->table);
  for (int a = 0; a < 256; a++) {
    int y = ncc.yRGB[a >> 4];
    const FxI16 *i = ncc.iRGB[(a >> 2) & 3];
    const FxI16 *q = ncc.qRGB[a & 3];
    for (int c = 0; c < 3; c++) out[3 * a + c] = uint8_t(tdf_clamp(y + i[c] + q[c]));
  }
}

int Decode3dfImage(const TdfInfo *info, const RX_ImageRequest *request, RX_Image *image) {
  if (!image) return -1;
  if (!info) return tdf_refuse(image, "3df description missing\n");
  const uint32_t w = info->header.width, h = info->header.height;
  if (w < 1 || w > TDF_SIDE_MAX || h < 1 || h > TDF_SIDE_MAX)
    return tdf_refuse(image, "3df description refused: %u x %u texels (sides run from 1 to %u)\n",
                      unsigned(w), unsigned(h), unsigned(TDF_SIDE_MAX));
  const TdfFormat *f = tdf_format(info->header.format);
  if (!f)
    return tdf_refuse(image, "Unrecognized 3df format: 0x%x\n", unsigned(info->header.format));
  const uint32_t need = w * h * uint32_t(f->texel_bytes);
  if (!info->data || info->mem_required < need)
    return tdf_refuse(image, "3df description refused: %u bytes of texel data for %u needed\n",
                      info->data ? unsigned(info->mem_required) : 0u, unsigned(need));

  // Palette and NCC formats look their colours up in one table of triples.
  uint8_t lut[256][3] = {};
  if (f->table == TDF_NCC) {
    TdfInfo copy;
    memcpy(&copy.table, &info->table, sizeof copy.table);
    BuildYiqTable(&copy);
    memcpy(lut, &copy.table, sizeof lut);
  } else if (f->table == TDF_PALETTE) {
    // Palette words are 0xAARRGGBB, as Glide reads them.
    for (int i = 0; i < 256; i++) {
      uint32_t v = info->table.palette.data[i];
      lut[i][0] = uint8_t(v >> 16);
      lut[i][1] = uint8_t(v >> 8);
      lut[i][2] = uint8_t(v);
    }
  }

  int layout = f->layout;
  if (request && (request->flags & RX_IMG_FLAG_ADD_ALPHA)) {
    if (layout == TDF_OUT_RGB) layout = TDF_OUT_RGBA;
    if (layout == TDF_OUT_L) layout = TDF_OUT_LA;
  }
  const int bpp = tdf_layout_bytes(layout);
  const size_t row = (size_t(w) * size_t(bpp) + 3) & ~size_t(3);
  uint8_t *pixels = static_cast<uint8_t *>(R_calloc(row * h, 1));
  const uint8_t *src = static_cast<const uint8_t *>(info->data);
  for (uint32_t y = h; y-- > 0;) {
    uint8_t *out = pixels + row * y;
    for (uint32_t x = 0; x < w; x++, src += f->texel_bytes, out += bpp)
      f->decode(src[0], f->texel_bytes > 1 ? src[1] : 0, lut, out);
  }
  image->status = RX_IMG_STATUS_OK;
  image->width = int32_t(w);
  image->height = int32_t(h);
  image->byte_count = int32_t(row * h);
  image->pixels = pixels;
  image->format = layout;
  image->type = 0;
  return 0;
}

int Convert3dfImage(RX_Image *source, RX_Image *image) {
  // The destination must hold a whole image record: its fields are written.
  if (!image || image->size < int32_t(sizeof(RX_Image))) {
    R_msg_print(stderr, R_MSG_SEV_ERROR, 0, "Unsupported internal image format conversion requested\n");
    if (image && image->size >= int32_t(offsetof(RX_Image, status) + sizeof(int32_t)))
      image->status = RX_IMG_STATUS_FAILED;
    return -1;
  }
  if (!source || source->format != RX_IMG_FORMAT_3DF || image->status != RX_IMG_STATUS_OK ||
      image->pixels) {
    R_msg_print(stderr, R_MSG_SEV_ERROR, 0, "Unsupported internal image format conversion requested\n");
    image->status = RX_IMG_STATUS_FAILED;
    return -1;
  }
  if (!source->pixels || source->byte_count < int32_t(sizeof(TdfInfo)))
    return tdf_refuse(image, "3df description refused: %d bytes where %u are needed\n",
                      source->pixels ? source->byte_count : 0, unsigned(sizeof(TdfInfo)));
  return Decode3dfImage(static_cast<const TdfInfo *>(source->pixels), nullptr, image);
}
