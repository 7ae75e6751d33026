// Full-screen images: see g_screen.h.

#include "g_screen.h"

#include <cstring>

#include "g_file.h"
#include "glide.h"
#include "r_public.h"

namespace {

GrBuffer_t screen_buffer(int which) { return which == 1 ? GR_BUFFER_FRONTBUFFER : GR_BUFFER_BACKBUFFER; }

// The part of a 640 x 480 image that lies inside the open window.
void screen_extent(int *width, int *height) {
  int w = int(grSstScreenWidth()), h = int(grSstScreenHeight());
  *width = w < SCREEN_WIDTH ? w : SCREEN_WIDTH;
  *height = h < SCREEN_HEIGHT ? h : SCREEN_HEIGHT;
  if (*width < 0) *width = 0;
  if (*height < 0) *height = 0;
}

bool screen_lock(GrLock_t type, int which, GrLfbInfo_t *info) {
  memset(info, 0, sizeof *info);
  info->size = int32_t(sizeof *info);
  return grLfbLock(type, screen_buffer(which), GR_LFBWRITEMODE_ANY, GR_ORIGIN_UPPER_LEFT, FXFALSE,
                   info) != FXFALSE &&
         info->lfbPtr;
}

}  // namespace

int ClearFrameBuffer(int which) {
  GrLfbInfo_t info;
  if (!screen_lock(GR_LFB_WRITE_ONLY, which, &info)) return 0;
  // The whole visible area of the window: a screen-mode size larger than
  // the open window would run past the buffer.
  int w = int(grSstScreenWidth()), h = int(grSstScreenHeight());
  uint8_t *row = static_cast<uint8_t *>(info.lfbPtr);
  for (int y = 0; y < h; y++, row += info.strideInBytes) memset(row, 0, size_t(w) * 2);
  grLfbUnlock(GR_LFB_WRITE_ONLY, screen_buffer(which));
  return 1;
}

int BlitScreenImage(const void *pixels, int which) {
  if (!pixels) return 0;
  grLfbConstantDepth(60000);
  GrLfbInfo_t info;
  if (!screen_lock(GR_LFB_WRITE_ONLY, which, &info)) return 0;
  int w, h;
  screen_extent(&w, &h);
  const uint8_t *src = static_cast<const uint8_t *>(pixels);
  uint8_t *dst = static_cast<uint8_t *>(info.lfbPtr);
  for (int y = 0; y < h; y++, src += SCREEN_ROW_BYTES, dst += info.strideInBytes)
    memcpy(dst, src, size_t(w) * 2);
  grLfbUnlock(GR_LFB_WRITE_ONLY, screen_buffer(which));
  return 1;
}

int GrabScreenImage(void *pixels, int which) {
  if (!pixels) return 0;
  GrLfbInfo_t info;
  if (!screen_lock(GR_LFB_READ_ONLY, which, &info)) return 0;
  int w, h;
  screen_extent(&w, &h);
  uint8_t *dst = static_cast<uint8_t *>(pixels);
  const uint8_t *src = static_cast<const uint8_t *>(info.lfbPtr);
  for (int y = 0; y < h; y++, dst += SCREEN_ROW_BYTES, src += info.strideInBytes)
    memcpy(dst, src, size_t(w) * 2);
  grLfbUnlock(GR_LFB_READ_ONLY, screen_buffer(which));
  return 1;
}

int ScreenImageRead(FILE *stream, const char *path, uint16_t *dest, int stride_pixels, int width,
                    int height) {
  R_BIN_READER reader;
  long length = 0;
  if (!dest || GameReaderOpen(&reader, stream, path, &length) != 0 ||
      length < SCREEN_FILE_HEADER + SCREEN_IMAGE_BYTES)
    return -1;
  if (width > SCREEN_WIDTH) width = SCREEN_WIDTH;
  if (height > SCREEN_HEIGHT) height = SCREEN_HEIGHT;
  // File rows run bottom-up: file row 479 is the top of the screen.
  uint8_t row[SCREEN_ROW_BYTES];
  for (int y = 0; y < height; y++) {
    long file_row = SCREEN_HEIGHT - 1 - y;
    if (GameReaderSeek(&reader, SCREEN_FILE_HEADER + file_row * SCREEN_ROW_BYTES) != 0 ||
        R_bin_read_bytes(&reader, row, SCREEN_ROW_BYTES) != 0)
      return -1;
    uint16_t *out = dest + long(y) * stride_pixels;
    for (int x = 0; x < width; x++) {
      unsigned p = unsigned(row[2 * x]) | unsigned(row[2 * x + 1]) << 8;
      // 1-5-5-5 to 5-6-5: red and green up one bit, the new green low bit 0.
      out[x] = uint16_t(((p >> 5) << 6) | (p & 0x1F));
    }
  }
  return 0;
}

int LoadScreenImage(const char *path, int flags, int unused) {
  (void)unused;
  int which = (flags & 1) ? 0 : 1;
  grLfbConstantDepth(60000);
  GrLfbInfo_t info;
  if (!screen_lock(GR_LFB_WRITE_ONLY, which, &info)) return 0;
  int w, h;
  screen_extent(&w, &h);
  FILE *f = FileOpen(path, 0);
  int ok = 0;
  if (f) {
    // The length is checked before the first pixel is written, so a short
    // file leaves the buffer as it was.
    ok = ScreenImageRead(f, path, static_cast<uint16_t *>(info.lfbPtr),
                         int(info.strideInBytes / 2), w, h) == 0;
    FileClose(f);
  }
  if (!ok)
    R_msg_print(stderr, R_MSG_SEV_WARNING, 0, "screen image %s cannot be read\n", path ? path : "");
  grLfbUnlock(GR_LFB_WRITE_ONLY, screen_buffer(which));
  return ok;
}
