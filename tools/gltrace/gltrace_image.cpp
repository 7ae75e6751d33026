// PNG reading and writing (libpng) and the frame comparison.
#include "gltrace_local.h"

#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

// Largest side of a picture we read; frames are at most a few thousand.
constexpr png_uint_32 GLT_MAX_PNG_SIDE = 16384;

// Reads a picture through libpng's simplified interface and converts it to RGBA, four bytes a
// pixel. The image is filled only after the last step has succeeded, so a failure leaves it
// unchanged.
int gltrace_png_read(const std::string &path, GLT_Image *image, std::string *error) {
  FILE *f = std::fopen(path.c_str(), "rb");
  if (!f) {
    if (error) *error = "cannot open " + path;
    return -1;
  }
  png_image img;
  // libpng expects this structure zeroed and its version set before the first call.
  std::memset(&img, 0, sizeof img);
  img.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_stdio(&img, f)) {
    if (error) *error = path + ": " + img.message;
    std::fclose(f);
    return -1;
  }
  // Checked before the pixels are allocated, which bounds the buffer at 16384 * 16384 * 4 bytes,
  // or 1 GiB. The read has begun, so giving up here means freeing libpng's state as well as
  // closing the file.
  if (img.width == 0 || img.height == 0 || img.width > GLT_MAX_PNG_SIDE || img.height > GLT_MAX_PNG_SIDE) {
    if (error) *error = path + ": picture size out of range";
    png_image_free(&img);
    std::fclose(f);
    return -1;
  }
  // Must come before PNG_IMAGE_SIZE, which works out the buffer size from the format.
  img.format = PNG_FORMAT_RGBA;
  std::vector<uint8_t> pixels((size_t)PNG_IMAGE_SIZE(img));
  if (!png_image_finish_read(&img, nullptr, pixels.data(), 0, nullptr)) {
    if (error) *error = path + ": " + img.message;
    png_image_free(&img);
    std::fclose(f);
    return -1;
  }
  std::fclose(f);
  image->width = (int)img.width;
  image->height = (int)img.height;
  image->rgba = std::move(pixels);
  return 0;
}

int gltrace_png_write(const std::string &path, const GLT_Image *image, std::string *error) {
  // libpng takes only a pointer and reads width * height * 4 bytes from it, so the buffer must
  // have exactly that size.
  if (image->width <= 0 || image->height <= 0 ||
      image->rgba.size() != (size_t)image->width * (size_t)image->height * 4) {
    if (error) *error = "bad image for " + path;
    return -1;
  }
  png_image img;
  std::memset(&img, 0, sizeof img);
  img.version = PNG_IMAGE_VERSION;
  img.width = (png_uint_32)image->width;
  img.height = (png_uint_32)image->height;
  img.format = PNG_FORMAT_RGBA;
  if (!png_image_write_to_file(&img, path.c_str(), 0, image->rgba.data(), 0, nullptr)) {
    if (error) *error = path + ": " + img.message;
    return -1;
  }
  return 0;
}

// Drops the bits a 5-6-5 device does not keep, the way its readback fills
// them: the top bits repeated.
static void glt_quantize_565(const uint8_t in[4], uint8_t out[4]) {
  // All three are read before any output is written, so in and out may be the same array. Example:
  // red 200 becomes 25, then 200 | 6 = 206.
  uint8_t r = in[0] >> 3, g = in[1] >> 2, b = in[2] >> 3;
  out[0] = (uint8_t)(r << 3 | r >> 2);
  out[1] = (uint8_t)(g << 2 | g >> 4);
  out[2] = (uint8_t)(b << 3 | b >> 2);
  out[3] = in[3];
}

// Counts the pixels whose largest channel difference exceeds the tolerance and passes when their
// share is small enough. Null options mean the defaults, and a null result just skips the details.
// The report is filled on a pass as well as on a failure.
bool gltrace_image_compare(const GLT_Image *a, const GLT_Image *b, const GLT_CompareOptions *options,
                           GLT_CompareResult *result) {
  GLT_CompareResult r;
  GLT_CompareOptions opt = options ? *options : GLT_CompareOptions{};
  char line[256];
  // Checking the buffer sizes here too keeps the copies in the loop below within both images.
  if (a->width != b->width || a->height != b->height || a->width <= 0 || a->height <= 0 ||
      a->rgba.size() != (size_t)a->width * a->height * 4 || b->rgba.size() != (size_t)b->width * b->height * 4) {
    std::snprintf(line, sizeof line, "sizes differ: %dx%d against %dx%d", a->width, a->height, b->width, b->height);
    r.report = line;
    if (result) *result = r;
    return false;
  }
  r.same_size = true;
  r.pixels = (long long)a->width * a->height;
  int channels = opt.ignore_alpha ? 3 : 4;
  for (int y = 0; y < a->height; y++) {
    for (int x = 0; x < a->width; x++) {
      size_t at = ((size_t)y * a->width + x) * 4;
      uint8_t pa[4], pb[4];
      std::memcpy(pa, &a->rgba[at], 4);
      std::memcpy(pb, &b->rgba[at], 4);
      if (opt.quantize_565) {
        glt_quantize_565(pa, pa);
        glt_quantize_565(pb, pb);
      }
      int diff = 0;
      for (int c = 0; c < channels; c++) {
        int d = std::abs((int)pa[c] - (int)pb[c]);
        if (d > diff) diff = d;
      }
      if (diff > opt.tolerance) r.differing++;
      // Only a larger difference replaces the worst one, so among equals the first in row order
      // stays. It is recorded even when within the tolerance.
      if (diff > r.worst_diff) {
        r.worst_diff = diff;
        r.worst_x = x;
        r.worst_y = y;
        // The stored colours come from the original pixels, not the 5-6-5 ones. They can therefore
        // look further apart than the difference reported: red 200 and 206 both reduce to 206.
        std::memcpy(r.worst_a, &a->rgba[at], 4);
        std::memcpy(r.worst_b, &b->rgba[at], 4);
      }
    }
  }
  // The limit itself still passes. For 640 x 480 and a share of 0.001 it is 307.2, so 307
  // differing pixels pass and 308 fail.
  bool ok = (double)r.differing <= opt.max_share * (double)r.pixels;
  if (r.worst_x < 0) {
    std::snprintf(line, sizeof line, "%dx%d: identical", a->width, a->height);
  } else {
    std::snprintf(line, sizeof line,
                  "%dx%d: %lld of %lld pixels differ by more than %d; worst at (%d,%d) from top: "
                  "%02x%02x%02x%02x against %02x%02x%02x%02x (difference %d)",
                  a->width, a->height, r.differing, r.pixels, opt.tolerance, r.worst_x, r.worst_y, r.worst_a[0],
                  r.worst_a[1], r.worst_a[2], r.worst_a[3], r.worst_b[0], r.worst_b[1], r.worst_b[2], r.worst_b[3],
                  r.worst_diff);
  }
  r.report = line;
  if (result) *result = r;
  return ok;
}
