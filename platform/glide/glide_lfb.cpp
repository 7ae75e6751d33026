// Linear frame buffer: locks, region writes and reads.
//
// A lock hands out a staging copy of the buffer laid out as the boards did
// (rows 1024 or 2048 pixels apart, so the stride is not twice the width, in
// the origin the caller asked for). A write lock remembers what it handed
// out; at unlock every pixel the caller changed is written to the buffer,
// either directly or through the pixel pipeline. The staging area spans at
// least 1024 rows plus one, the board's frame-buffer address window, so a
// caller that writes a larger screen than the open one stays in bounds.
#include <cstdlib>
#include <cstring>

#include "glide_raster_local.h"
#include "glide_queue.h"

// Moves pixels between the caller's memory and the board's colour and depth buffers, either
// through a lock and its unlock or in one region call. The mode table gives the size and content
// of a pixel, and gld_encode and gld_decode convert between that layout and the buffers' 16 bits.
// grLfbLock fills a staging copy, plus a snapshot when writing; grLfbUnlock hands both to
// gld_apply_write, which stores what differs. The board keeps one read lock and one write lock,
// which can be active together. The public entries call GLD_sync before touching a buffer, so that
// queued drawing is finished first.
struct GLD_write_mode_row {
  int mode;
  int bytes;      // per pixel
  // A mode without colour is the one kind a depth buffer accepts; see the checks in grLfbLock.
  int has_color;
  int has_depth;
};
static const GLD_write_mode_row gld_write_modes[] = {
    {GR_LFBWRITEMODE_565, 2, 1, 0},       {GR_LFBWRITEMODE_555, 2, 1, 0},
    {GR_LFBWRITEMODE_1555, 2, 1, 0},      {GR_LFBWRITEMODE_888, 4, 1, 0},
    {GR_LFBWRITEMODE_8888, 4, 1, 0},      {GR_LFBWRITEMODE_565_DEPTH, 4, 1, 1},
    {GR_LFBWRITEMODE_555_DEPTH, 4, 1, 1}, {GR_LFBWRITEMODE_1555_DEPTH, 4, 1, 1},
    {GR_LFBWRITEMODE_ZA16, 2, 0, 1},
};

// The result points into the static table and stays valid. An unlisted mode gives null, which the
// lock and the region write turn into a failure; gld_apply_write needs no test, as its mode was
// found here at the lock.
static const GLD_write_mode_row *gld_write_mode(int mode) {
  for (const GLD_write_mode_row &row : gld_write_modes)
    if (row.mode == mode) return &row;
  return nullptr;
}

// The top bits are repeated at the bottom so that full scale stays full scale: 31 becomes 248 | 7
// = 255, and 16 becomes 132. Shifting right by 3 (by 2 for six bits) gives the first value back.
static int gld_expand5(int v) { return (v << 3) | (v >> 2); }
static int gld_expand6(int v) { return (v << 2) | (v >> 4); }

// A written pixel decoded to 8-bit colour, alpha and depth.
struct GLD_lfb_pixel {
  int r, g, b, a;
  int depth;  // -1: none given
};

static GLD_lfb_pixel gld_decode(int mode, uint32_t v, int constant_alpha) {
  // These defaults stand wherever the mode carries no such part: the constant alpha for modes
  // without alpha, and depth -1, which tells the callers to choose for themselves.
  GLD_lfb_pixel p = {0, 0, 0, constant_alpha, -1};
  uint32_t c16 = v & 0xffff;
  switch (mode) {
    case GR_LFBWRITEMODE_565:
    case GR_LFBWRITEMODE_565_DEPTH:
      p.r = gld_expand5((int)(c16 >> 11) & 31);
      p.g = gld_expand6((int)(c16 >> 5) & 63);
      p.b = gld_expand5((int)c16 & 31);
      break;
    case GR_LFBWRITEMODE_555:
    case GR_LFBWRITEMODE_1555:
    case GR_LFBWRITEMODE_555_DEPTH:
    case GR_LFBWRITEMODE_1555_DEPTH:
      p.r = gld_expand5((int)(c16 >> 10) & 31);
      p.g = gld_expand5((int)(c16 >> 5) & 31);
      p.b = gld_expand5((int)c16 & 31);
      if (mode == GR_LFBWRITEMODE_1555 || mode == GR_LFBWRITEMODE_1555_DEPTH)
        p.a = (c16 & 0x8000) ? 255 : 0;
      break;
    case GR_LFBWRITEMODE_888:
    case GR_LFBWRITEMODE_8888:
      p.r = (int)(v >> 16) & 0xff;
      p.g = (int)(v >> 8) & 0xff;
      p.b = (int)v & 0xff;
      if (mode == GR_LFBWRITEMODE_8888) p.a = (int)(v >> 24);
      break;
    case GR_LFBWRITEMODE_ZA16:
      p.depth = (int)c16;
      break;
    default:
      break;
  }
  // Tests the modes with depth as one range of codes, so it relies on those constants being
  // adjacent with the others outside. Depth is the high half of the word, colour the low half.
  if (mode >= GR_LFBWRITEMODE_565_DEPTH && mode <= GR_LFBWRITEMODE_1555_DEPTH)
    p.depth = (int)(v >> 16);
  return p;
}

// Buffer pixel (RGB 565 or depth) in the lock's pixel format.
static uint32_t gld_encode(int mode, uint16_t color, uint16_t depth) {
  // The buffer holds no alpha, so modes with alpha read as opaque. Five-bit modes drop green's
  // lowest bit: 32 becomes 16, which would decode to 132 and pack as 33. The unlock avoids that
  // drift by skipping pixels whose encoded value is unchanged.
  int r = (color >> 11) & 31, g = (color >> 5) & 63, b = color & 31;
  switch (mode) {
    case GR_LFBWRITEMODE_555:
    case GR_LFBWRITEMODE_1555:
      return (uint32_t)((r << 10) | ((g >> 1) << 5) | b) | (mode == GR_LFBWRITEMODE_1555 ? 0x8000u : 0u);
    case GR_LFBWRITEMODE_888:
    case GR_LFBWRITEMODE_8888:
      return (mode == GR_LFBWRITEMODE_8888 ? 0xff000000u : 0u) |
             (uint32_t)(gld_expand5(r) << 16 | gld_expand6(g) << 8 | gld_expand5(b));
    case GR_LFBWRITEMODE_565_DEPTH:
      return color | (uint32_t)depth << 16;
    case GR_LFBWRITEMODE_555_DEPTH:
    case GR_LFBWRITEMODE_1555_DEPTH:
      return (uint32_t)((r << 10) | ((g >> 1) << 5) | b) |
             (mode == GR_LFBWRITEMODE_1555_DEPTH ? 0x8000u : 0u) | (uint32_t)depth << 16;
    case GR_LFBWRITEMODE_ZA16:
      return depth;
    default:
      return color;
  }
}

// Copied with memcpy because a caller's row may start at any address. Sizes other than 2 are read
// as 4 bytes, matching the table.
static uint32_t gld_load(const uint8_t *p, int bytes) {
  if (bytes == 2) {
    uint16_t v;
    memcpy(&v, p, 2);
    return v;
  }
  uint32_t v;
  memcpy(&v, p, 4);
  return v;
}

static void gld_store(uint8_t *p, int bytes, uint32_t v) {
  if (bytes == 2) {
    uint16_t s = (uint16_t)v;
    memcpy(p, &s, 2);
  } else {
    memcpy(p, &v, 4);
  }
}

// With a height of 480 and a lower-left origin, row 0 is memory row 479 and row 479 is memory row
// 0; the mapping is its own inverse.
static int gld_memory_row(const GLD_board *b, int origin, int y) {
  return origin == GR_ORIGIN_LOWER_LEFT ? b->height - 1 - y : y;
}

// Null means that the board has no such buffer, and the public entries report it as a failure.
static uint16_t *gld_lock_buffer(GLD_board *b, int buffer) {
  if (buffer == GR_BUFFER_AUXBUFFER || buffer == GR_BUFFER_DEPTHBUFFER) return b->depth;
  return GLD_color_buffer(b, buffer);
}

FxBool grLfbLock(GrLock_t type, GrBuffer_t buffer, GrLfbWriteMode_t write_mode,
                 GrOriginLocation_t origin, FxBool pixel_pipeline, GrLfbInfo_t *info) {
  GLD_sync(GLD_current());  // the drawing queued comes first
  GLD_board *b = GLD_current_open();
  bool write = (type & GR_LFB_WRITE_ONLY) != 0;
  GLD_lfb_lock *lock = b ? (write ? &b->lock_write : &b->lock_read) : nullptr;
  // A read lock ignores write_mode: it gives 565 for colour and, by the next test, ZA16 for depth.
  // A write lock asking for any mode gets 565.
  int mode = write ? (write_mode == GR_LFBWRITEMODE_ANY ? GR_LFBWRITEMODE_565 : write_mode)
                   : GR_LFBWRITEMODE_565;
  bool aux = buffer == GR_BUFFER_AUXBUFFER || buffer == GR_BUFFER_DEPTHBUFFER;
  if (!write && aux) mode = GR_LFBWRITEMODE_ZA16;
  const GLD_write_mode_row *wm = gld_write_mode(mode);
  if (origin == GR_ORIGIN_ANY && b) origin = b->origin;
  // The order matters: lock is null without a board, and the failure hook is asked last, when the
  // request is otherwise valid. A lock of the same kind still active is refused, since its staging
  // copy is in use.
  bool ok = b && info && !lock->active && wm && gld_lock_buffer(b, buffer) &&
            (origin == GR_ORIGIN_UPPER_LEFT || origin == GR_ORIGIN_LOWER_LEFT) &&
            (aux ? !wm->has_color : true) && !GLD_should_fail("grLfbLock");
  GLD_log("grLfbLock(%d, %d, %d, %d, %d, %s)%s", type, buffer, write_mode, origin,
          pixel_pipeline, info ? "ptr" : "null", ok ? "" : " -> FAIL");
  if (!ok) return FXFALSE;
  lock->buffer = buffer;
  lock->write_mode = mode;
  lock->origin = origin;
  lock->pipeline = pixel_pipeline ? 1 : 0;
  lock->bytes_per_pixel = wm->bytes;
  lock->stride = (uint32_t)(b->pitch * wm->bytes);
  int rows = b->height > 1024 ? b->height : 1024;
  size_t need = (size_t)lock->stride * (size_t)(rows + 1);
  // The staging memory is kept between locks and only grows. At a pitch of 1024 and 2 bytes a
  // pixel, 1025 rows need 2099200 bytes. Nothing is carried over on growth, as the copy is rebuilt
  // below, but a pointer from an earlier lock is then no longer valid.
  if (lock->capacity < need) {
    free(lock->staging);
    free(lock->snapshot);
    lock->staging = (uint8_t *)malloc(need);
    lock->snapshot = (uint8_t *)malloc(need);
    if (!lock->staging || !lock->snapshot) abort();
    lock->capacity = need;
  }
  // The board's rows are filled below; what lies past them reads as 0.
  const size_t filled = (size_t)lock->stride * (size_t)b->height;
  const size_t row_bytes = (size_t)b->width * (size_t)wm->bytes;
  memset(lock->staging + filled, 0, need - filled);
  const uint16_t *cbuf = aux ? nullptr : GLD_color_buffer(b, buffer);
  // Modes whose encoding is the buffer's own 16 bits are copied a row at a
  // time (a frame's lock copies the whole screen).
  const uint16_t *same = nullptr;
  // Kept apart from the pointer because a ZA16 lock on a board without a depth buffer still takes
  // the fast path, with rows of zeros.
  bool copy = false;
  if (wm->bytes == 2 && mode == GR_LFBWRITEMODE_565) same = cbuf, copy = true;
  if (wm->bytes == 2 && mode == GR_LFBWRITEMODE_ZA16) same = b->depth, copy = true;
  for (int y = 0; y < b->height; y++) {
    size_t m = (size_t)gld_memory_row(b, origin, y) * b->pitch;
    uint8_t *dst = lock->staging + (size_t)y * lock->stride;
    // The staging memory is reused, so the gap right of the picture must be cleared too: 640
    // pixels of 2 bytes in a 2048-byte stride leave 768 bytes.
    if (row_bytes < lock->stride) memset(dst + row_bytes, 0, lock->stride - row_bytes);
    if (copy) {
      if (same) memcpy(dst, same + m, row_bytes);
      else memset(dst, 0, row_bytes);
      continue;
    }
    for (int x = 0; x < b->width; x++) {
      uint16_t c = cbuf ? cbuf[m + x] : 0;
      uint16_t d = b->depth ? b->depth[m + x] : 0;
      gld_store(dst + (size_t)x * wm->bytes, wm->bytes, gld_encode(mode, c, d));
    }
  }
  // Only the board's pixels are compared at the unlock.
  if (write) memcpy(lock->snapshot, lock->staging, filled);
  // Set once the copies are ready; it stays set until a matching unlock.
  lock->active = 1;
  info->lfbPtr = lock->staging;
  info->strideInBytes = lock->stride;
  // The caller learns the mode and origin actually chosen, which matters when it asked for any.
  info->writeMode = mode;
  info->origin = origin;
  return FXTRUE;
}

// Compares staging with snapshot over the board's width and height, so whatever the caller wrote
// beyond them is dropped. Changed pixels go through the pixel pipeline if the lock asked for it,
// otherwise straight to the buffers.
static void gld_apply_write(GLD_board *b, GLD_lfb_lock *lock) {
  const GLD_write_mode_row *wm = gld_write_mode(lock->write_mode);
  bool aux = lock->buffer == GR_BUFFER_AUXBUFFER || lock->buffer == GR_BUFFER_DEPTHBUFFER;
  uint16_t *cbuf = aux ? nullptr : GLD_color_buffer(b, lock->buffer);
  const KRV_glide_state &s = b->state;
  GLD_setup ps;
  bool pipeline = lock->pipeline && GLD_setup_begin(b, &ps);
  if (lock->pipeline && !pipeline) return;  // clip window empty: nothing passes
  if (pipeline) {
    // Aims the pipeline at the locked buffer, whichever one the state draws to, and turns fog off.
    // A depth lock has no colour buffer, so colour writing is off for it.
    ps.cbuf = cbuf;
    ps.color_write = s.color_mask_rgb && cbuf;
    ps.fog = 0;
  }
  const int bytes = wm->bytes;  // 2 or 4
  const size_t row_bytes = (size_t)b->width * (size_t)bytes;
  for (int y = 0; y < b->height; y++) {
    int row = gld_memory_row(b, lock->origin, y);
    size_t m = (size_t)row * b->pitch;
    const uint8_t *now = lock->staging + (size_t)y * lock->stride;
    const uint8_t *was = lock->snapshot + (size_t)y * lock->stride;
    if (memcmp(now, was, row_bytes) == 0) continue;  // a row left as it was
    for (int x = 0; x < b->width; x++) {
      size_t off = (size_t)x * (size_t)bytes;
      // Bytes left as they were are passed over 64, then eight at a time: a
      // picture drawn over part of a row leaves the rest of it alone.
      if (off + 64 <= row_bytes && memcmp(now + off, was + off, 64) == 0) {
        // 64 bytes are 32 pixels of 2 bytes or 16 of 4; one less is added because the loop adds
        // the last.
        x += 64 / bytes - 1;
        continue;
      }
      if (off + 8 <= row_bytes) {
        uint64_t a, c;
        memcpy(&a, now + off, 8);
        memcpy(&c, was + off, 8);
        if (a == c) {
          x += 8 / bytes - 1;
          continue;
        }
      }
      const uint32_t v = gld_load(now + off, bytes);
      // A pixel rewritten with the value it already had counts as untouched: it is not stored,
      // tested by the pipeline or counted.
      if (v == gld_load(was + off, bytes)) continue;
      GLD_lfb_pixel p = gld_decode(lock->write_mode, v, s.lfb_constant_alpha);
      if (pipeline) {
        int depth = p.depth >= 0 ? p.depth : s.lfb_constant_depth;
        GLD_pipeline_lfb_pixel(&ps, wm->has_color, x, row, p.r, p.g, p.b, p.a, depth);
        continue;
      }
      if (wm->has_color && cbuf)
        cbuf[m + x] = (uint16_t)(((p.r >> 3) << 11) | ((p.g >> 2) << 5) | (p.b >> 3));
      // A depth that came with the pixel is stored whatever the depth mask says; the constant
      // depth is stored only if the mask allows it.
      if (b->depth) {
        if (p.depth >= 0) b->depth[m + x] = (uint16_t)p.depth;
        else if (s.depth_mask) b->depth[m + x] = (uint16_t)s.lfb_constant_depth;
      }
      // Direct writes are counted here one by one; those of the pipeline are added after the loop
      // from its own count.
      b->counters.pixels++;
    }
  }
  if (pipeline) b->counters.pixels += ps.written;
}

FxBool grLfbUnlock(GrLock_t type, GrBuffer_t buffer) {
  GLD_sync(GLD_current());  // the drawing queued comes first
  GLD_board *b = GLD_current_open();
  bool write = (type & GR_LFB_WRITE_ONLY) != 0;
  GLD_lfb_lock *lock = b ? (write ? &b->lock_write : &b->lock_read) : nullptr;
  // The buffer must be the one that was locked. A failed unlock leaves the lock active and its
  // changes unapplied, so the caller can try again.
  bool ok = lock && lock->active && lock->buffer == buffer && !GLD_should_fail("grLfbUnlock");
  GLD_log("grLfbUnlock(%d, %d)%s", type, buffer, ok ? "" : " -> FAIL");
  if (!ok) return FXFALSE;
  if (write) gld_apply_write(b, lock);
  lock->active = 0;
  return FXTRUE;
}

// Source formats share the write-mode codes and layouts.
FxBool grLfbWriteRegion(GrBuffer_t dst_buffer, FxU32 dst_x, FxU32 dst_y,
                        GrLfbSrcFmt_t src_format, FxU32 src_width, FxU32 src_height,
                        FxI32 src_stride, void *src_data) {
  GLD_sync(GLD_current());  // the drawing queued comes first
  GLD_board *b = GLD_current_open();
  const GLD_write_mode_row *wm = gld_write_mode(src_format);
  bool aux = dst_buffer == GR_BUFFER_AUXBUFFER || dst_buffer == GR_BUFFER_DEPTHBUFFER;
  // The stride may be negative, for a source stored bottom up; its size is taken in 64 bits, where
  // negating the lowest 32-bit value cannot overflow. A depth buffer accepts ZA16 alone, a colour
  // buffer any format with colour.
  bool ok = b && wm && src_data && gld_lock_buffer(b, dst_buffer) &&
            (aux ? src_format == GR_LFB_SRC_FMT_ZA16 : wm->has_color) &&
            (uint64_t)(src_stride < 0 ? -(int64_t)src_stride : src_stride) >=
                (uint64_t)src_width * wm->bytes &&
            !GLD_should_fail("grLfbWriteRegion");
  GLD_log("grLfbWriteRegion(%d, %u, %u, %d, %u, %u, %d, %s)%s", dst_buffer, dst_x, dst_y,
          src_format, src_width, src_height, src_stride, src_data ? "ptr" : "null",
          ok ? "" : " -> FAIL");
  if (!ok) return FXFALSE;
  uint16_t *cbuf = aux ? nullptr : GLD_color_buffer(b, dst_buffer);
  const uint8_t *src = (const uint8_t *)src_data;
  for (FxU32 i = 0; i < src_height; i++) {
    uint64_t y = (uint64_t)dst_y + i;
    // A region reaching past the board is cut off, not refused: 20 rows from row 470 of 480 write
    // ten. The 64-bit sum keeps a huge start from wrapping round to a small one.
    if (y >= (uint64_t)b->height) break;
    size_t m = (size_t)gld_memory_row(b, b->origin, (int)y) * b->pitch;
    // With a negative stride, src_data is the first row and later rows lie at lower addresses,
    // hence the signed product.
    const uint8_t *row = src + (ptrdiff_t)i * src_stride;
    for (FxU32 j = 0; j < src_width; j++) {
      uint64_t x = (uint64_t)dst_x + j;
      if (x >= (uint64_t)b->width) break;
      GLD_lfb_pixel p = gld_decode(src_format, gld_load(row + (size_t)j * wm->bytes, wm->bytes),
                                   b->state.lfb_constant_alpha);
      if (cbuf)
        cbuf[m + x] = (uint16_t)(((p.r >> 3) << 11) | ((p.g >> 2) << 5) | (p.b >> 3));
      // Unlike the unlock, a region without depth leaves the depth buffer alone; the constant
      // depth is not used.
      if (b->depth && p.depth >= 0) b->depth[m + x] = (uint16_t)p.depth;
    }
  }
  return FXTRUE;
}

FxBool grLfbReadRegion(GrBuffer_t src_buffer, FxU32 src_x, FxU32 src_y, FxU32 src_width,
                       FxU32 src_height, FxU32 dst_stride, void *dst_data) {
  GLD_sync(GLD_current());  // the drawing queued comes first
  GLD_board *b = GLD_current_open();
  const uint16_t *buf = b ? gld_lock_buffer(b, src_buffer) : nullptr;
  // Unlike the region write, the rectangle must lie wholly on the board: 41 pixels from x 600 of
  // 640 fail. The 64-bit sums cannot wrap.
  bool ok = buf && dst_data && (uint64_t)src_x + src_width <= (uint64_t)b->width &&
            (uint64_t)src_y + src_height <= (uint64_t)b->height &&
            (uint64_t)dst_stride >= (uint64_t)src_width * 2 && !GLD_should_fail("grLfbReadRegion");
  GLD_log("grLfbReadRegion(%d, %u, %u, %u, %u, %u, %s)%s", src_buffer, src_x, src_y, src_width,
          src_height, dst_stride, dst_data ? "ptr" : "null", ok ? "" : " -> FAIL");
  if (!ok) return FXFALSE;
  uint8_t *dst = (uint8_t *)dst_data;
  for (FxU32 i = 0; i < src_height; i++) {
    size_t m = (size_t)gld_memory_row(b, b->origin, (int)(src_y + i)) * b->pitch;
    // Pixels leave in the buffer's own 16 bits, colour as 565 or raw depth. The source offset
    // counts pixels and the destination stride counts bytes; bytes between the rows are left
    // untouched.
    memcpy(dst + (size_t)i * dst_stride, buf + m + src_x, (size_t)src_width * 2);
  }
  return FXTRUE;
}
