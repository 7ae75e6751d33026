// Texture images: reading the file through the image importers, merging a
// detail image into the alpha channel, fitting the size to what GL takes,
// scaling, and the transparency flag.

#include <cstring>

#include "r_public.h"
#include "rx_txr_local.h"

namespace {

// Component counts by image format code 1..12.
const int rxp_components[13] = {3, 1, 2, 3, 4, 4, 1, 1, 1, 1, 1, 4, 1};

struct RXP_PixelFormat {
  int components;
  GLenum format;
};

const RXP_PixelFormat rxp_pixel_formats[] = {
    {1, GL_LUMINANCE},
    {2, GL_LUMINANCE_ALPHA},
    {3, GL_RGB},
    {4, GL_RGBA},
};

// Rows are padded up to a multiple of four bytes, the alignment GL expects by default. Three
// components at width 5 take 15 bytes, so the row is 16.
int rxp_row_bytes(int components, int width) { return (components * width + 3) & ~3; }

// Gives the largest power of two not above v: 100 becomes 64 and 64 stays 64. Zero and negative
// values come back unchanged.
int rxp_largest_pwr2(int v) {
  if (v <= 0) return v;
  // Comparing with v / 2 instead of doubling p first keeps p from overflowing when v is near the
  // int maximum.
  int p = 1;
  while (p <= v / 2) p *= 2;
  return p;
}

// Bytes a picture of this size and layout needs; -1 when it cannot be held.
int64_t rxp_picture_bytes(int components, int width, int height) {
  if (width <= 0 || height <= 0) return -1;
  // Widening before the multiplication keeps a very wide row from wrapping in int. A 5 x 2 picture
  // of three components needs 16 * 2 = 32 bytes.
  int64_t row = (int64_t(components) * width + 3) & ~int64_t(3);
  return row * height;
}

// Rewrites a 1- to 3-component picture as RGBA so that a detail image can
// go into its alpha channel.
void rxp_expand_rgba(RX_Image *im, int components) {
  int w = im->width, h = im->height;
  // Only the source rows can carry padding; four bytes per pixel is already a multiple of four.
  int src_row = rxp_row_bytes(components, w), dst_row = w * 4;
  uint8_t *dst = static_cast<uint8_t *>(R_malloc(size_t(dst_row) * size_t(h)));
  const uint8_t *src = static_cast<const uint8_t *>(im->pixels);
  for (int i = 0; i < h; i++) {
    const uint8_t *s = src + size_t(i) * size_t(src_row);
    uint8_t *d = dst + size_t(i) * size_t(dst_row);
    for (int j = 0; j < w; j++, s += components, d += 4) {
      if (components == 3) {
        d[0] = s[0], d[1] = s[1], d[2] = s[2], d[3] = 255;
      } else {
        // Grey goes into all three colour channels. A second component is taken over as alpha;
        // without one the pixel becomes opaque.
        d[0] = d[1] = d[2] = s[0];
        d[3] = components == 2 ? s[1] : 255;
      }
    }
  }
  // Pixels, byte count and format must change together, because later steps derive the component
  // count from the format.
  R_free(im->pixels);
  im->pixels = dst;
  im->byte_count = dst_row * h;
  im->format = RX_IMG_FORMAT_RGBA;
}

// Scales the image to w x h; keeps the old size when GLU refuses.
void rxp_scale(RX_Txr *t, int w, int h) {
  RX_Image *im = &t->image;
  GLenum format = RXI_txr_pixel_format(t->components);
  int total = 0;
  // The output size is settled before anything is touched, so a failure here leaves the image as
  // it was.
  if (RXI_img_pixel_bytes(int(format), GL_UNSIGNED_BYTE, w, h, nullptr, &total) != 0 || total <= 0) {
    return;
  }
  void *out = R_calloc(size_t(total), 1);
  GLint rc = gluScaleImage(format, im->width, im->height, GL_UNSIGNED_BYTE, im->pixels, w, h,
                           GL_UNSIGNED_BYTE, out);
  if (rc != 0) {
    const GLubyte *s = gluErrorString(GLenum(rc));
    R_msg_print(stderr, R_MSG_SEV_ERROR, 0, "GLU error scaling image: %s\n",
                s ? reinterpret_cast<const char *>(s) : "unknown");
    R_free(out);
    return;
  }
  // The old pixels are given up only once scaling has succeeded; the header then has to describe
  // the new buffer.
  R_free(im->pixels);
  im->pixels = out;
  im->byte_count = total;
  im->width = w;
  im->height = h;
}

// A .3df image counts as having alpha without a look at its texels, since its pixel pointer leads
// to a description. For two or four components, one alpha byte below 255 is enough.
int rxp_has_alpha(const RX_Image *im, int components) {
  if (im->format == RX_IMG_FORMAT_3DF) return 1;
  if (components != 2 && components != 4) return 0;
  int row = rxp_row_bytes(components, im->width);
  const uint8_t *px = static_cast<const uint8_t *>(im->pixels);
  for (int i = 0; i < im->height; i++) {
    const uint8_t *p = px + size_t(i) * size_t(row) + size_t(components - 1);
    for (int j = 0; j < im->width; j++, p += components) {
      if (*p != 255) return 1;
    }
  }
  return 0;
}

// Common exit for a file that failed to load: drops the pixels, clears the sizes and returns -1
// for the caller to pass on. The record must have a file path, as it is printed.
int rxp_fail_read(RX_Txr *t) {
  R_msg_print(stderr, R_MSG_SEV_ERROR, 0, "could not read %s\n", t->file_path);
  RXI_txr_free_pixels(&t->image);
  t->image.width = t->image.height = 0;
  t->components = t->internal_format = 0;
  return -1;
}

}  // namespace

// The mean intensity of the detail image, sampled at the texture's pixels,
// becomes the texture's alpha.
int RXI_txr_import_image(RX_Txr *t) {
  if (!t || !t->detail_path) return -1;
  RX_ImageRequest rq{int32_t(sizeof(RX_ImageRequest)), t->detail_path, 0};
  RX_Image d{};
  d.size = int32_t(sizeof(RX_Image));
  // Only format codes 1 to 4 are accepted, which are the plain layouts of one to four components.
  if (RX_imp_import_image(&rq, &d) != 0 || !d.pixels || d.format < 1 || d.format > 4) {
    RXI_txr_free_pixels(&d);
    return -1;
  }
  int dc = rxp_components[d.format];
  int64_t need = rxp_picture_bytes(dc, d.width, d.height);
  RX_Image *im = &t->image;
  int tc = RXI_txr_components_of(im->format);
  if (need < 0 || need > d.byte_count || im->width <= 0 || im->height <= 0) {
    RXI_txr_free_pixels(&d);
    return -1;
  }
  // After this the texture has four bytes per pixel and no row padding, which the index in the
  // loop below relies on.
  if (tc != 4) rxp_expand_rgba(im, tc);
  int src_row = rxp_row_bytes(dc, d.width);
  uint8_t *px = static_cast<uint8_t *>(im->pixels);
  const uint8_t *src = static_cast<const uint8_t *>(d.pixels);
  for (int i = 0; i < im->height; i++) {
    // Picks the nearest lower detail row. With 4 detail rows and 8 texture rows, rows 0 to 7 read
    // 0, 0, 1, 1, 2, 2, 3, 3, so the index stays below the detail height.
    int si = int(int64_t(i) * d.height / im->height);
    for (int j = 0; j < im->width; j++) {
      int sj = int(int64_t(j) * d.width / im->width);
      const uint8_t *s = src + size_t(si) * size_t(src_row) + size_t(sj) * size_t(dc);
      int sum = 0;
      // The mean covers every component, a detail image's own alpha included, and rounds down: 10,
      // 20 and 40 give 23. It replaces whatever alpha the texture had.
      for (int k = 0; k < dc; k++) sum += s[k];
      px[(size_t(i) * size_t(im->width) + size_t(j)) * 4 + 3] = uint8_t(sum / dc);
    }
  }
  RXI_txr_free_pixels(&d);
  return 0;
}

void RXI_txr_free_pixels(RX_Image *image) {
  if (!image->pixels) return;
  // A .3df description owns the texels it points to.
  if (image->format == RX_IMG_FORMAT_3DF) RXI_prl_glide_3df_free_info(image->pixels);
  R_free(image->pixels);
  image->pixels = nullptr;
}

// Codes outside 1 to 12 are treated as three components, so the table is not indexed out of range.
int RXI_txr_components_of(int format) {
  if (format < 1 || format > 12) return 3;
  return rxp_components[format];
}

GLenum RXI_txr_pixel_format(int components) {
  for (const RXP_PixelFormat &f : rxp_pixel_formats) {
    if (f.components == components) return f.format;
  }
  return GL_RGBA;
}

// The steps build on each other: limit, power of two, square, then aspect ratio. With no limit,
// 1000 x 300 becomes 512 x 256, and 256 x 256 if squares are required.
void RXI_txr_fit_size(int *w, int *h) {
  int limit = rxi_txr.s.size_limit;
  if (limit > 0) {
    if (*w > limit) *w = limit;
    if (*h > limit) *h = limit;
  }
  if (rxi_txr.s.power_of_two) {
    *w = rxp_largest_pwr2(*w);
    *h = rxp_largest_pwr2(*h);
  }
  if (rxi_txr.s.square) {
    int m = *w < *h ? *w : *h;
    *w = *h = m;
  }
  // Keeps the sides within a ratio of 8 to 1 by raising the shorter one: 1024 x 64 becomes 1024 x
  // 128.
  if (float(*w) < float(*h / 8)) *w = *h / 8;
  else if (float(*h) < float(*w / 8)) *h = *w / 8;
}

int RXI_txr_prepare_image(RX_Txr *t) {
  RX_Image *im = &t->image;
  if (!t->image_supplied) {
    if (!t->file_path) {
      R_msg_print(stderr, R_MSG_SEV_ERROR, 0,
                  "unable to define a texture because filename was never specified\n");
      return -1;
    }
    // This has to precede the header reset, because the release reads the old format to decide
    // what the pixels own.
    RXI_txr_free_pixels(im);
    *im = RX_Image{};
    im->size = int32_t(sizeof(RX_Image));
    if (RXI_file_exists(t->file_path) != 0) return rxp_fail_read(t);
    RX_ImageRequest rq{int32_t(sizeof(RX_ImageRequest)), t->file_path,
                       t->detail_path ? RX_IMG_FLAG_ADD_ALPHA : 0};
    if (RX_imp_import_image(&rq, im) != 0 || !im->pixels) return rxp_fail_read(t);
  } else if (!im->pixels) {
    R_msg_print(stderr, R_MSG_SEV_ERROR, 0,
                "unable to define a texture because image data was never specified\n");
    return -1;
  }
  // The pixels must hold the picture the header describes, or GL would
  // read past them.
  if (im->format != RX_IMG_FORMAT_3DF) {
    int64_t need = rxp_picture_bytes(RXI_txr_components_of(im->format), im->width, im->height);
    if (need < 0 || need > im->byte_count) {
      R_msg_print(stderr, R_MSG_SEV_ERROR, 0, "texture image of %s has a bad size (%d x %d, %d bytes)\n",
                  t->file_path ? t->file_path : t->name, im->width, im->height, im->byte_count);
      // A picture read from file is discarded here, while one supplied by the application stays in
      // the record.
      if (!t->image_supplied) return rxp_fail_read(t);
      return -1;
    }
    // The result is ignored on purpose of continuing: if the merge fails, the texture goes on with
    // its own alpha.
    if (t->detail_path) RXI_txr_import_image(t);
  }
  // Read after the merge, which may have turned the picture into RGBA. The file size below is
  // noted before scaling changes it.
  t->components = RXI_txr_components_of(im->format);
  t->internal_format = t->components;
  t->file_width = im->width;
  t->file_height = im->height;
  if (im->format != RX_IMG_FORMAT_3DF) {
    int w = im->width, h = im->height;
    RXI_txr_fit_size(&w, &h);
    if (w > 0 && h > 0 && (w != im->width || h != im->height)) rxp_scale(t, w, h);
  }
  t->has_alpha = rxp_has_alpha(im, t->components);
  if (!t->list) {
    R_msg_print(stderr, R_MSG_SEV_ERROR, 0, "Null display list for %s\n",
                t->file_name ? t->file_name : t->name);
    return -1;
  }
  // The flags change only when all steps succeeded. Clearing defined makes any earlier GL
  // definition count as out of date.
  t->changed = 0;
  t->image_loaded = 1;
  t->defined = 0;
  return 0;
}

int RX_txr_inq_transparency(RX_Txr *t, int *flag) {
  if (flag) *flag = 0;
  if (!RXI_txr_check(t)) return -1;
  // Transparency is known only from the pixels, so an inquiry may read the file and scale the
  // image first.
  if ((!t->image_loaded || t->changed) && RXI_txr_prepare_image(t) != 0) return -1;
  if (flag) *flag = t->has_alpha;
  return 0;
}
