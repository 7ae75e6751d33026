// SGI image library: row access, verbatim or run-length encoded, one or two
// bytes per sample.
#include <cstring>

#include "img_sgi_local.h"

namespace {

// The type word packs two things: the low byte is the bytes per sample, the high part the storage,
// 1 for run-length and 0 for verbatim. 0x0102 is an encoded image of two-byte samples.
int sgi_bpc(const RXI_ImgFile *image) { return image->type & 0xFF; }
bool sgi_is_rle(const RXI_ImgFile *image) { return (image->type >> 8) == 1; }

// Row and channel as the image's dimension sees them.
void sgi_clamp_row(const RXI_ImgFile *image, uint32_t *y, uint32_t *z) {
  // A two-dimensional image has one channel and a one-dimensional one a single row as well, so a
  // larger index is folded to 0 instead of being refused.
  if (image->dim < 3) *z = 0;
  if (image->dim < 2) *y = 0;
}

// With swap set the first byte is the high one: bytes 12 34 in hex give 0x1234, and 0x3412 without
// it.
uint32_t sgi_sample(const uint8_t *p, int bpc, int swap) {
  if (bpc == 1) return p[0];
  return swap ? (uint32_t(p[0]) << 8 | p[1]) : (p[0] | uint32_t(p[1]) << 8);
}

// Writes the low byte first, the order sgi_sample reads when swap is 0. With one byte per sample
// the high half is dropped.
void sgi_put_sample(uint8_t *p, uint32_t v, int bpc) {
  p[0] = uint8_t(v);
  if (bpc == 2) p[1] = uint8_t(v >> 8);
}

// Expands one encoded row into at most xsize samples. -1 when a run passes
// the row or the encoded bytes end without the end code.
int sgi_rle_expand(const RXI_ImgFile *image, const uint8_t *in, size_t in_bytes, uint16_t *out) {
  int bpc = sgi_bpc(image), s = image->dorev;
  size_t pos = 0, n = 0, xsize = image->xsize;
  for (;;) {
    // Both this break and those below lead to the missing end code error after the loop.
    if (pos + bpc > in_bytes) break;
    uint32_t pixel = sgi_sample(in + pos, bpc, s);
    pos += bpc;
    // A code is as wide as a sample, but its low byte alone matters: seven bits of count and a
    // flag bit. A count of 0 is the end code and the one successful way out.
    size_t count = pixel & 0x7F;
    if (count == 0) return 0;
    // Tested before either kind of run is written, so neither loop below can pass the end of out.
    if (n + count > xsize) {
      RXI_sgi_error("img_rle_expand: run passes the end of the row: %s\n", image->path);
      return -1;
    }
    // With the flag set, count separate samples follow; without it, one sample to repeat. 83 hex
    // takes three samples from the input, 03 takes one and writes it three times.
    if (pixel & 0x80) {
      if (pos + count * bpc > in_bytes) break;
      for (size_t i = 0; i < count; i++, pos += bpc) out[n++] = uint16_t(sgi_sample(in + pos, bpc, s));
    } else {
      if (pos + bpc > in_bytes) break;
      uint16_t v = uint16_t(sgi_sample(in + pos, bpc, s));
      pos += bpc;
      for (size_t i = 0; i < count; i++) out[n++] = v;
    }
  }
  RXI_sgi_error("img_rle_expand: row data end without an end code: %s\n", image->path);
  return -1;
}

}  // namespace

// Encodes count samples and returns the bytes written, end code included. Samples 5 5 5 5 7 8 at
// one byte each become 04 05 82 07 08 00 in hex. The size of out is not checked, so the caller
// must provide room for the encoded row, which can be longer than the plain one.
size_t rle_compact(const uint16_t *samples, uint32_t count, int bpc, uint8_t *out) {
  size_t o = 0, i = 0, end = count;
  auto emit = [&](uint32_t v) {
    sgi_put_sample(out + o, v, bpc);
    o += bpc;
  };
  while (i < end) {
    // A literal run lasts until three equal samples start.
    size_t start = i;
    while (i < end && !(i + 2 < end && samples[i] == samples[i + 1] && samples[i] == samples[i + 2])) i++;
    for (size_t left = i - start; left > 0;) {
      // The count has seven bits, so long runs are split: 300 literal samples go out as 126, 126
      // and 48, each with its own code.
      size_t todo = left > 126 ? 126 : left;
      emit(uint32_t(0x80 | todo));
      for (size_t k = 0; k < todo; k++) emit(samples[start++]);
      left -= todo;
    }
    // The literals reached the end of the row, so there is no repeated run to write.
    if (i >= end) break;
    uint16_t v = samples[i];
    start = i;
    while (i < end && samples[i] == v) i++;
    for (size_t left = i - start; left > 0;) {
      size_t todo = left > 126 ? 126 : left;
      emit(uint32_t(todo));
      emit(v);
      left -= todo;
    }
  }
  emit(0);
  return o;
}

// Moves the file to the start of a row, or to a sample within a verbatim row. The image's recorded
// position changes only after all the checks have passed.
int img_seek(RXI_ImgFile *image, uint32_t y, uint32_t z, uint32_t x_offset) {
  sgi_clamp_row(image, &y, &z);
  if (y >= image->ysize || z >= image->zsize) {
    RXI_sgi_error("img_seek: row number out of range\n");
    return -1;
  }
  if (x_offset >= image->xsize) {
    RXI_sgi_error("img_seek: row offset out of range\n");
    return -1;
  }
  if (image->dim < 1 || image->dim > 3) {
    RXI_sgi_error("img_seek: weird dim\n");
    return -1;
  }
  int64_t offset;
  if (sgi_is_rle(image)) {
    // Encoded samples have no fixed place in the file, so only the start of such a row can be
    // found.
    if (x_offset != 0) {
      RXI_sgi_error("img_seek: row offset invalid\n");
      return -1;
    }
    offset = image->rowstart[y + size_t(z) * image->ysize];
  } else if ((image->type >> 8) == 0) {
    // Rows lie channel after channel. In a 100 by 50 image of one-byte samples, sample 3 of row 2
    // in channel 1 is 3 + 100 * (2 + 50) = 5203 bytes past the data start.
    offset = RXI_IMG_SGI_DATA_START +
             int64_t(sgi_bpc(image)) *
                 (x_offset + int64_t(image->xsize) * (y + int64_t(image->ysize) * z));
  } else {
    RXI_sgi_error("img_seek: weird image type\n");
    return -1;
  }
  image->x = int(x_offset);
  image->y = int(y);
  image->z = int(z);
  return RXI_sgi_seek(image, offset);
}

// Stores one row of xsize samples and returns xsize, or -1. The row is built in tmpbuf, which
// reading uses too, so nothing kept there survives the call.
int putrow(RXI_ImgFile *image, const uint16_t *buffer, uint32_t y, uint32_t z) {
  if (!image || !(image->flags & RXI_IMG_ACCESS_WRITE)) return -1;
  int bpc = sgi_bpc(image);
  if (bpc != 1 && bpc != 2) {
    RXI_sgi_error("putrow: weird bpp\n");
    return -1;
  }
  sgi_clamp_row(image, &y, &z);
  if (y >= image->ysize || z >= image->zsize) {
    RXI_sgi_error("putrow: row number out of range\n");
    return -1;
  }
  uint32_t xsize = image->xsize;
  for (uint32_t i = 0; i < xsize; i++) {
    // The range follows what is stored, which for one-byte images is the low byte.
    uint32_t v = bpc == 1 ? buffer[i] & 0xFF : buffer[i];
    if (v < image->min) image->min = v;
    if (v > image->max) image->max = v;
  }
  uint8_t *raw = (uint8_t *)image->tmpbuf;
  size_t bytes;
  if (sgi_is_rle(image)) {
    bytes = rle_compact(buffer, xsize, bpc, raw);
    size_t index = y + size_t(z) * image->ysize;
    // An encoded row is added at the end of the data, even when it replaces an earlier one, whose
    // bytes are then counted as waste. A size of -1 marks a row not yet written. Replacing 40
    // bytes by 55 with rleend at 1000 adds 40 to the waste and moves rleend to 1055.
    if (image->rowsize[index] != -1) image->wastebytes += uint32_t(image->rowsize[index]);
    image->rowstart[index] = image->rleend;
    image->rowsize[index] = int32_t(bytes);
    // SIZE_MAX carries a failed seek to the shared error path below and keeps rleend where it was.
    if (RXI_sgi_seek(image, image->rleend) != 0) bytes = SIZE_MAX;
    image->rleend += uint32_t(bytes == SIZE_MAX ? 0 : bytes);
  } else if ((image->type >> 8) == 0) {
    for (uint32_t i = 0; i < xsize; i++) sgi_put_sample(raw + size_t(i) * bpc, buffer[i], bpc);
    bytes = size_t(xsize) * bpc;
    if (img_seek(image, y, z, 0) != 0) bytes = SIZE_MAX;
  } else {
    RXI_sgi_error("putrow: weird image type\n");
    return -1;
  }
  // A short write counts as a failure, and the error flag stays set in the image.
  if (bytes == SIZE_MAX || RXI_sgi_write(image, raw, bytes) != int64_t(bytes)) {
    image->flags |= RXI_IMG_ACCESS_ERROR;
    RXI_sgi_error("putrow: write of row failed: %s\n", image->path);
    return -1;
  }
  return int(xsize);
}

// Reads samples x_start to x_end, both included, with the first one at buffer[0]. An encoded row
// ignores x_end and is expanded whole, so its buffer must hold xsize samples. Success returns
// xsize, not the number of samples read.
int img_getrow_with_offset(RXI_ImgFile *image, uint16_t *buffer, uint32_t y, uint32_t z,
                           int x_start, int x_end) {
  if (!image || !(image->flags & RXI_IMG_ACCESS_READ)) return -1;
  if (x_start < 0) x_start = 0;
  if (x_end >= int(image->xsize)) x_end = int(image->xsize) - 1;
  // After clamping, this catches a reversed range and one that lies wholly outside the row.
  if (x_start > x_end) {
    RXI_sgi_error("img_getrow_with_offset: row read request out of range\n");
    return -1;
  }
  int bpc = sgi_bpc(image);
  if (bpc != 1 && bpc != 2) {
    RXI_sgi_error("getrow: weird bpp\n");
    return -1;
  }
  uint8_t *raw = (uint8_t *)image->tmpbuf;
  if (sgi_is_rle(image)) {
    if (x_start != 0) {
      RXI_sgi_error("img_rle_expand_with_offset: non-zero offset not yet implemented\n");
      return -1;
    }
    // img_seek folds the indexes again, but the table lookup below needs them folded and checked
    // first.
    sgi_clamp_row(image, &y, &z);
    if (y >= image->ysize || z >= image->zsize) {
      RXI_sgi_error("img_seek: row number out of range\n");
      return -1;
    }
    size_t index = y + size_t(z) * image->ysize;
    int64_t start = image->rowstart[index];
    int64_t size = image->rowsize[index];
    // The row must lie in the file and fit the row buffer.
    if (size < 0 || size_t(size) > image->tmpbuf_bytes ||
        (image->file_bytes >= 0 && start + size > image->file_bytes)) {
      RXI_sgi_error("getrow: bad row start or length: %s\n", image->path);
      return -1;
    }
    if (img_seek(image, y, z, 0) != 0 || RXI_sgi_read(image, raw, size_t(size)) != size) {
      RXI_sgi_error("getrow: read of row failed: %s\n", image->path);
      return -1;
    }
    return sgi_rle_expand(image, raw, size_t(size), buffer) == 0 ? int(image->xsize) : -1;
  }
  if ((image->type >> 8) != 0) {
    RXI_sgi_error("getrow: weird image type\n");
    return -1;
  }
  size_t count = size_t(x_end - x_start + 1);
  if (img_seek(image, y, z, uint32_t(x_start)) != 0 ||
      RXI_sgi_read(image, raw, count * bpc) != int64_t(count * bpc)) {
    RXI_sgi_error("getrow: read of row failed: %s\n", image->path);
    return -1;
  }
  // One-byte samples are widened to 16 bits, so callers handle both sample sizes alike.
  for (size_t i = 0; i < count; i++) buffer[i] = uint16_t(sgi_sample(raw + i * bpc, bpc, image->dorev));
  return int(image->xsize);
}
