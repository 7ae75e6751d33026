// The image import front end: the importer lookup by file ending and the
// pixel-size function textures use to size their buffers.
#include "image_local.h"
#include "plat_public.h"

// Runs the importer that matches a file, and works out how many bytes a picture needs for a given
// format and type. The import presets an OK status, lets the importer fill the record and passes
// its result back unchanged. The size function translates both codes through lookup tables that
// accept small codes as well as GL enumerants, then pads each row to 4 bytes.
int RX_imp_import_image(RX_ImageRequest *request, RX_Image *image) {
  if (!request || !image) return -1;
  RX_ImageImporterFn importer = nullptr;
  RXI_imp_inq_image_importer(request->file, &importer);
  if (!importer) {
    R_msg_print(stderr, R_MSG_SEV_ERROR, 0, "no image importer for file: %s: ",
                request->file ? request->file : "(null)");
    image->status = RX_IMG_STATUS_NO_IMPORTER;
    return -1;
  }
  image->status = RX_IMG_STATUS_OK;
  int result = importer(request, image);
  // A palette image only draws a warning: the call still returns 0 and the caller still receives
  // the pixels.
  if (result == 0 && image->format == RX_IMG_FORMAT_PALETTE)
    R_msg_print(stderr, R_MSG_SEV_WARNING, 0,
                "RX_imp_import_image: color palettes not yet supported \n");
  return result;
}

int RXI_file_exists(const char *path) {
  // Opening is the test, so a file that exists but cannot be read counts as missing.
  FILE *f = path ? PLAT_fopen(path, "rb") : nullptr;
  if (!f) return -1;
  fclose(f);
  return 0;
}

namespace {

// GL enumerants the pixel-size function knows (values of the OpenGL 1.1
// interface and its packed-pixel extension).
enum {
  IMG_GL_BYTE = 0x1400,
  IMG_GL_UNSIGNED_BYTE = 0x1401,
  IMG_GL_SHORT = 0x1402,
  IMG_GL_UNSIGNED_SHORT = 0x1403,
  IMG_GL_INT = 0x1404,
  IMG_GL_UNSIGNED_INT = 0x1405,
  IMG_GL_FLOAT = 0x1406,
  IMG_GL_DEPTH_COMPONENT = 0x1902,
  IMG_GL_RED = 0x1903,
  IMG_GL_GREEN = 0x1904,
  IMG_GL_BLUE = 0x1905,
  IMG_GL_ALPHA = 0x1906,
  IMG_GL_RGB = 0x1907,
  IMG_GL_RGBA = 0x1908,
  IMG_GL_LUMINANCE = 0x1909,
  IMG_GL_LUMINANCE_ALPHA = 0x190A,
  IMG_GL_BITMAP = 0x1A00,
  IMG_GL_UNSIGNED_BYTE_3_3_2_EXT = 0x8032,
  IMG_GL_UNSIGNED_SHORT_4_4_4_4_EXT = 0x8033,
  IMG_GL_UNSIGNED_SHORT_5_5_5_1_EXT = 0x8034,
  IMG_GL_UNSIGNED_INT_8_8_8_8_EXT = 0x8035,
  IMG_GL_UNSIGNED_INT_10_10_10_2_EXT = 0x8036,
};

struct ImgCode {
  int code;
  int value;
};

// Components per pixel. Format code 5, the .3df description, has no entry and is therefore
// refused.
const ImgCode img_components[] = {
    {1, 1}, {6, 1}, {7, 1}, {8, 1}, {9, 1}, {10, 1}, {12, 1},
    {IMG_GL_DEPTH_COMPONENT, 1}, {IMG_GL_RED, 1}, {IMG_GL_GREEN, 1}, {IMG_GL_BLUE, 1},
    {IMG_GL_ALPHA, 1}, {IMG_GL_LUMINANCE, 1},
    {2, 2}, {IMG_GL_LUMINANCE_ALPHA, 2},
    {3, 3}, {IMG_GL_RGB, 3},
    {4, 4}, {11, 4}, {IMG_GL_RGBA, 4},
};

// Bits per sample. Code 0 is the type the readers store in a finished image.
const ImgCode img_bits[] = {
    {0, 8}, {1, 8}, {8, 8}, {IMG_GL_BYTE, 8}, {IMG_GL_UNSIGNED_BYTE, 8},
    {IMG_GL_UNSIGNED_BYTE_3_3_2_EXT, 8},
    {2, 1}, {IMG_GL_BITMAP, 1},
    {3, 16}, {4, 16}, {9, 16}, {10, 16}, {IMG_GL_SHORT, 16}, {IMG_GL_UNSIGNED_SHORT, 16},
    {IMG_GL_UNSIGNED_SHORT_4_4_4_4_EXT, 16}, {IMG_GL_UNSIGNED_SHORT_5_5_5_1_EXT, 16},
    {5, 32}, {6, 32}, {7, 32}, {11, 32}, {12, 32}, {IMG_GL_INT, 32}, {IMG_GL_UNSIGNED_INT, 32},
    {IMG_GL_FLOAT, 32}, {IMG_GL_UNSIGNED_INT_8_8_8_8_EXT, 32},
    {IMG_GL_UNSIGNED_INT_10_10_10_2_EXT, 32},
};

template <size_t N>
int img_lookup(const ImgCode (&table)[N], int code) {
  for (const ImgCode &c : table)
    if (c.code == code) return c.value;
  // No table holds the value 0, so it can stand for an unknown code.
  return 0;
}

}  // namespace

int RXI_img_pixel_bytes(int format, int type, int width, int height, int *row_bytes, int *total) {
  int comps = img_lookup(img_components, format);
  int bits = img_lookup(img_bits, type);
  if (comps == 0 || bits == 0 || width < 0 || height < 0) return -1;
  // Rounds bits up to whole bytes before padding: 10 one-component pixels of 1 bit take 2 bytes,
  // then 4.
  int64_t row = (int64_t(width) * comps * bits + 7) / 8;
  row = (row + 3) & ~int64_t(3);
  int64_t all = row * height;
  // On every failure the outputs are left untouched.
  if (all > INT32_MAX) return -1;
  if (row_bytes) *row_bytes = int(row);
  if (total) *total = int(all);
  return 0;
}
