// JPEG reader through libjpeg. libjpeg reports errors by calling a handler
// that must not return; ours jumps back to the decode function, which is
// kept free of objects with destructors so the jump skips nothing. Warnings
// (corrupt data, a premature end of file) fail the import too: libjpeg would
// otherwise hand back grey filler as if it were the picture.
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>
#include <jerror.h>

#include "image_local.h"

namespace {

struct JpgError {
  jpeg_error_mgr mgr;  // first, so libjpeg's pointer is ours
  jmp_buf jump;
};

[[noreturn]] void jpg_error_exit(j_common_ptr cinfo) {
  JpgError *err = (JpgError *)cinfo->err;
  char text[JMSG_LENGTH_MAX];
  err->mgr.format_message(cinfo, text);
  RXI_img_msg(R_MSG_SEV_ERROR, "JPEG error: %s\n", text);
  longjmp(err->jump, 1);
}

void jpg_emit_message(j_common_ptr cinfo, int level) {
  if (level >= 0) return;  // trace messages
  JpgError *err = (JpgError *)cinfo->err;
  char text[JMSG_LENGTH_MAX];
  err->mgr.format_message(cinfo, text);
  RXI_img_msg(R_MSG_SEV_ERROR, "JPEG data are corrupt: %s\n", text);
  longjmp(err->jump, 1);
}

// One decoded row (top-down) into output row height - 1 - line.
void jpg_store_row(const jpeg_decompress_struct *cinfo, const uint8_t *src, RXI_ImgOut *out,
                   int line) {
  int row = out->height - 1 - line;
  for (int col = 0; col < out->width; col++) {
    uint8_t *p = RXI_img_out_pixel(out, row, col);
    switch (cinfo->out_color_space) {
      case JCS_GRAYSCALE: p[0] = p[1] = p[2] = src[col]; break;
      case JCS_CMYK: {
        // Adobe writes CMYK inverted (0 is full ink); others do not.
        const uint8_t *s = src + 4 * col;
        unsigned c = s[0], m = s[1], y = s[2], k = s[3];
        if (!cinfo->saw_Adobe_marker) {
          c = 255 - c;
          m = 255 - m;
          y = 255 - y;
          k = 255 - k;
        }
        p[0] = uint8_t((c * k + 127) / 255);
        p[1] = uint8_t((m * k + 127) / 255);
        p[2] = uint8_t((y * k + 127) / 255);
        break;
      }
      default: memcpy(p, src + 3 * col, 3); break;
    }
  }
}

}  // namespace

int RXI_img_decode_jpg(const uint8_t *data, size_t size, int flags, RX_Image *image) {
  jpeg_decompress_struct cinfo;
  JpgError err;
  RXI_ImgOut out;
  uint8_t *volatile row = nullptr;
  memset(&out, 0, sizeof(out));
  cinfo.err = jpeg_std_error(&err.mgr);
  err.mgr.error_exit = jpg_error_exit;
  err.mgr.emit_message = jpg_emit_message;
  jpeg_create_decompress(&cinfo);
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&cinfo);
    RXI_img_out_discard(&out);
    R_free(row);
    return RXI_img_fail(image);
  }
  if (size == 0) ERREXIT(&cinfo, JERR_INPUT_EMPTY);
  jpeg_mem_src(&cinfo, data, (unsigned long)size);
  jpeg_read_header(&cinfo, TRUE);
  switch (cinfo.jpeg_color_space) {
    case JCS_GRAYSCALE: cinfo.out_color_space = JCS_GRAYSCALE; break;
    case JCS_CMYK:
    case JCS_YCCK: cinfo.out_color_space = JCS_CMYK; break;
    default: cinfo.out_color_space = JCS_RGB; break;
  }
  // A small file can announce a picture of 65500 x 65500; libjpeg would
  // allocate its buffers before finding the data missing.
  int comps = (flags & RX_IMG_FLAG_ADD_ALPHA) ? 4 : 3;
  if (RXI_img_out_begin(&out, cinfo.image_width, cinfo.image_height, comps, size, 4096) != 0) {
    jpeg_destroy_decompress(&cinfo);
    return RXI_img_fail(image);
  }
  jpeg_start_decompress(&cinfo);
  row = (uint8_t *)R_malloc(size_t(cinfo.output_width) * size_t(cinfo.output_components));
  while (cinfo.output_scanline < cinfo.output_height) {
    int line = int(cinfo.output_scanline);
    JSAMPROW rows[1] = {row};
    if (jpeg_read_scanlines(&cinfo, rows, 1) != 1) ERREXIT(&cinfo, JERR_INPUT_EOF);
    jpg_store_row(&cinfo, row, &out, line);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  R_free(row);
  return RXI_img_out_finish(&out, image);
}

int RXI_img_import_jpg(RX_ImageRequest *request, RX_Image *image) {
  uint8_t *data;
  size_t size;
  // A container header is skipped, but the rest goes to libjpeg as it is
  // (a scrambled body is not descrambled, and fails to decode).
  if (RXI_img_load_file(request->file, &data, &size, RXI_IMG_SKIP_HEADER) != 0)
    return RXI_img_fail(image);
  int result = RXI_img_decode_jpg(data, size, request->flags, image);
  R_free(data);
  return result;
}
