// SGI image library: reading a region into interleaved 8-bit samples, and
// the SGI image importer on top of it.
#include <cstring>

#include "img_sgi_local.h"

namespace {

// Output components for an image and request flags: from zsize (at most 4),
// alpha dropped or added, then colour reduced to grey or grey expanded.
int sgi_components(const RXI_ImgFile *image, int flags) {
  // Channels past the fourth are ignored. Drop wins when both alpha flags are set, and reduce wins
  // over expand. The colour step sees the count the alpha step left: four channels with drop and
  // reduce go 4, 3, 1.
  int c = image->zsize > 4 ? 4 : image->zsize;
  if (flags & RX_IMG_FLAG_DROP_ALPHA) {
    if (c == 2 || c == 4) c--;
  } else if (flags & RX_IMG_FLAG_ADD_ALPHA) {
    if (c == 1 || c == 3) c++;
  }
  if (flags & RX_IMG_FLAG_REDUCE_GREY) {
    if (c >= 3) c -= 2;
  } else if (flags & RX_IMG_FLAG_EXPAND_GREY) {
    if (c <= 2) c += 2;
  }
  return c;
}

// One channel row read from the file, and where its samples go.
struct SgiRead {
  int y;        // image row
  int channel;  // image channel
  // Stays 0 for verbatim images, whose reads are not sorted.
  uint32_t start;  // file offset of an RLE row, for the read order
};

// Shell sort by file offset with the gaps 1, 4, 13, 40 ..., so RLE rows are
// read front to back.
void sgi_sort_reads(SgiRead *reads, size_t n) {
  // For n = 10 the loop stops at gap 4. Dividing by three then steps back down the same series, 4
  // then 1, and 1 / 3 = 0 ends the sort.
  size_t gap = 1;
  while (gap < n / 3) gap = 3 * gap + 1;
  for (; gap > 0; gap /= 3) {
    for (size_t i = gap; i < n; i++) {
      SgiRead t = reads[i];
      size_t j = i;
      // Larger offsets move up one gap at a time until t fits. Rows with equal offsets may change
      // places, which does no harm because every read carries its own row and channel.
      for (; j >= gap && reads[j - gap].start > t.start; j -= gap) reads[j] = reads[j - gap];
      reads[j] = t;
    }
  }
}

// Grey weights 0.28, 0.56, 0.16 in 256ths.
const uint32_t sgi_grey_weight[3] = {72, 143, 41};

}  // namespace

// Computes the size of the buffer that RXI_img_read_region_ubyte needs. A width or height of zero
// or less stands for the whole image side. The output pointers may be null and are written only on
// success.
int RXI_img_inq_region_bytes(RXI_ImgFile *image, int flags, int width, int height,
                             int *out_width, int *out_height, int *components, int *row_bytes,
                             int *total) {
  if (!image) return -1;
  if (width <= 0) width = image->xsize;
  if (height <= 0) height = image->ysize;
  int c = sgi_components(image, flags);
  // Rows are padded to a multiple of four bytes: 5 pixels of 3 components take 15 bytes and become
  // 16. The sum is done in 64 bits because the total has to be compared with the int limit before
  // it is narrowed.
  int64_t row = (int64_t(width) * c + 3) & ~int64_t(3);
  int64_t all = row * height;
  if (all > INT32_MAX) return -1;
  if (out_width) *out_width = width;
  if (out_height) *out_height = height;
  if (components) *components = c;
  if (row_bytes) *row_bytes = int(row);
  if (total) *total = int(all);
  return 0;
}

// Lists the channel rows the region needs, reads them in file order and scatters each one into the
// interleaved buffer. On failure the output pointers stay unwritten, but the buffer may already be
// partly filled.
int RXI_img_read_region_ubyte(RXI_ImgFile *image, int flags, int x, int y, int width, int height,
                              int row_stride, int buffer_size, int *out_width, int *out_height,
                              int *components, uint8_t *buffer) {
  if (!image || !buffer) return -1;
  // Here a missing size means from x or y to the far edge. An origin past that edge gives a size
  // of zero or less, which the range check below refuses.
  if (width <= 0) width = int(image->xsize) - x;
  if (height <= 0) height = int(image->ysize) - y;
  int c = sgi_components(image, flags);
  if (x < 0 || y < 0 || width <= 0 || height <= 0 || x + width > image->xsize ||
      y + height > image->ysize) {
    RXI_sgi_error("RXI_img_read_region_ubyte: region outside the image: %s\n", image->path);
    return -1;
  }
  // The last row needs its pixels but not its padding: 5 by 2 pixels of 3 components with stride
  // 16 need 16 + 15 = 31 bytes.
  if (row_stride < width * c ||
      int64_t(row_stride) * (height - 1) + int64_t(width) * c > buffer_size) {
    RXI_sgi_error("RXI_img_read_region_ubyte: buffer too small: %s\n", image->path);
    return -1;
  }
  int src = image->zsize > 4 ? 4 : image->zsize;
  bool src_grey = src <= 2, src_alpha = src == 2 || src == 4;
  bool out_grey = c <= 2, out_alpha = c == 2 || c == 4;
  // Source channels wanted: colour (one or three) and alpha.
  int colour_channels = src_grey ? 1 : 3;
  // Alpha is the last source channel, 1 for grey with alpha and 3 for colour with alpha. -1 means
  // it is either not wanted or not in the file.
  int alpha_channel = (out_alpha && src_alpha) ? src - 1 : -1;
  int per_row = colour_channels + (alpha_channel >= 0 ? 1 : 0);
  // One entry per row and channel: an RGBA file read without alpha takes three reads a row, so the
  // alpha rows are not touched at all.
  size_t n = size_t(height) * per_row;
  SgiRead *reads = (SgiRead *)R_malloc(n * sizeof(SgiRead));
  size_t k = 0;
  for (int row = 0; row < height; row++) {
    for (int ch = 0; ch < per_row; ch++) {
      SgiRead *r = &reads[k++];
      r->y = y + row;
      r->channel = ch < colour_channels ? ch : alpha_channel;
      // The offset table holds all rows of channel 0, then all rows of channel 1, and so on.
      r->start = (image->type >> 8) == 1
                     ? image->rowstart[size_t(r->y) + size_t(r->channel) * image->ysize]
                     : 0;
    }
  }
  if ((image->type >> 8) == 1) sgi_sort_reads(reads, n);
  // Grey built from colour is summed term by term, so those bytes start at
  // 0; an alpha the file lacks is opaque.
  for (int row = 0; row < height; row++) {
    // This must come before the reads, since after sorting any channel of a row may arrive first.
    // Padding between rows is left as the caller had it.
    uint8_t *line = buffer + size_t(row) * row_stride;
    for (int col = 0; col < width; col++) {
      uint8_t *p = line + size_t(col) * c;
      if (out_grey && !src_grey) p[0] = 0;
      if (out_alpha && !src_alpha) p[c - 1] = 255;
    }
  }
  // A full row even for a narrow region, because an encoded row is expanded from its first sample.
  uint16_t *samples = (uint16_t *)R_malloc(size_t(image->xsize) * sizeof(uint16_t));
  int bpc = image->type & 0xFF;
  int result = 0;
  for (size_t i = 0; i < n && result == 0; i++) {
    const SgiRead *r = &reads[i];
    // img_getrow_with_offset refuses an encoded row with a non-zero start, so such rows are read
    // from 0 and the first x samples are skipped below. Verbatim rows start at x directly.
    int first = (image->type >> 8) == 1 ? 0 : x;
    if (img_getrow_with_offset(image, samples, uint32_t(r->y), uint32_t(r->channel), first,
                               x + width - 1) < 0) {
      result = -1;
      break;
    }
    const uint16_t *s = samples + (x - first);
    // The row comes from the entry, not from the loop count, because sorting may have mixed the
    // rows.
    uint8_t *line = buffer + size_t(r->y - y) * row_stride;
    for (int col = 0; col < width; col++) {
      // Two-byte samples keep their high byte.
      uint32_t v = bpc == 2 ? s[col] >> 8 : s[col] & 0xFF;
      uint8_t *p = line + size_t(col) * c;
      // Alpha goes to the last output byte whatever its source channel: reducing RGBA to grey with
      // alpha puts channel 3 into byte 1.
      if (r->channel == alpha_channel && alpha_channel >= 0) {
        p[c - 1] = uint8_t(v);
      } else if (out_grey && !src_grey) {
        // The weights add up to 256 and each term is rounded by itself, so the channels may come
        // in any order. White gives 72 + 142 + 41 = 255.
        uint32_t sum = p[0] + (sgi_grey_weight[r->channel] * v + 128) / 256;
        p[0] = uint8_t(sum > 255 ? 255 : sum);
      } else if (!out_grey && src_grey) {
        p[0] = p[1] = p[2] = uint8_t(v);
      } else {
        // Source and output are both grey or both colour here, so the channel number is also the
        // byte position.
        p[r->channel] = uint8_t(v);
      }
    }
  }
  R_free(samples);
  R_free(reads);
  if (result != 0) return -1;
  if (out_width) *out_width = width;
  if (out_height) *out_height = height;
  if (components) *components = c;
  return 0;
}

namespace {

// The message is passed as an argument, not as the format, so a percent sign in a file path is
// printed as it stands.
void sgi_to_error_stream(const char *message) {
  R_msg_print(stderr, R_MSG_SEV_ERROR, 0, "%s", message);
}

}  // namespace

// Reads the whole picture into a new buffer and hands it to the image. The error handler is set
// for the length of the call and cleared on success and failure alike.
int RXI_img_import_sgi(RX_ImageRequest *request, RX_Image *image) {
  img_set_error_handler(sgi_to_error_stream);
  RXI_ImgFile *file = RXI_img_open_read(request->file, "r", RXI_IMG_OPT_SCRAMBLED);
  uint8_t *pixels = nullptr;
  int width = 0, height = 0, comps = 0, row_bytes = 0, total = 0;
  int result = -1;
  if (!file) {
    RXI_sgi_error("RXI_img_import_sgi: RXI_img_open_read returned failure\n");
  } else {
    // Row access uses channel 0 alone when dim is below 3 and row 0 alone when it is below 2.
    // Setting dim from the channel count lets every row and channel be reached.
    file->dim = file->zsize == 1 ? 2 : 3;
    int bpc = file->type & 0xFF;
    // Sizes come from the file: the picture must be one we would deliver.
    int64_t pixels_in = int64_t(file->xsize) * file->ysize;
    if (RXI_img_inq_region_bytes(file, request->flags & 15, 0, 0, &width, &height, &comps,
                                 &row_bytes, &total) != 0 ||
        pixels_in > RXI_IMG_MAX_PIXELS || (bpc != 1 && bpc != 2)) {
      RXI_sgi_error("RXI_img_import_sgi: RXI_img_inq_region_bytes failed\n");
    } else if ((file->type >> 8) == 0 && file->file_bytes >= 0 &&
               int64_t(file->xsize) * file->ysize * file->zsize * bpc >
                   file->file_bytes - RXI_IMG_SGI_DATA_START) {
      // A verbatim picture has a known size, so it is checked before memory is taken. Encoded rows
      // are checked one by one as they are read.
      RXI_sgi_error("RXI_img_import_sgi: image data are truncated: %s\n", file->path);
    } else {
      pixels = (uint8_t *)R_malloc(size_t(total));
      // The read fills just the pixels, so the padding at the end of each row keeps the value 255.
      memset(pixels, 255, size_t(total));
      if (RXI_img_read_region_ubyte(file, request->flags & 15, 0, 0, width, height, row_bytes,
                                    total, &width, &height, &comps, pixels) != 0)
        RXI_sgi_error("RXI_img_import_sgi: RXI_img_read_region_ubyte failed\n");
      else
        result = 0;
    }
    // A failed close is reported but does not discard a picture that was read.
    if (iclose(file) != 0) RXI_sgi_error("RXI_img_import_sgi: iclose returned failure\n");
  }
  img_set_error_handler(nullptr);
  if (result != 0) {
    R_free(pixels);
    return RXI_img_fail(image);
  }
  // Indexed by the component count, 1 to 4; entry 0 fills the place before them.
  static const int32_t format_by_comps[5] = {RX_IMG_FORMAT_LUMINANCE, RX_IMG_FORMAT_LUMINANCE,
                                             RX_IMG_FORMAT_LUMINANCE_ALPHA, RX_IMG_FORMAT_RGB,
                                             RX_IMG_FORMAT_RGBA};
  image->width = width;
  image->height = height;
  image->byte_count = total;
  // The image owns the buffer from here on. It is freed above only when the import failed.
  image->pixels = pixels;
  image->type = 0;
  image->format = format_by_comps[comps];
  image->status = RX_IMG_STATUS_OK;
  return 0;
}
