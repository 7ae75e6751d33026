// Colour and depth buffers: clearing, swapping with pending swaps measured
// on the platform clock, frame dumps, and the buffer test hooks.
#include <cstdio>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "glide_queue.h"
#include "plat_public.h"

static int gld_slot(const GLD_board *b, int buffer) {
  switch (buffer) {
    case GR_BUFFER_FRONTBUFFER: return b->front;
    case GR_BUFFER_BACKBUFFER: return (b->front + 1) % b->buffer_count;
    case GR_BUFFER_TRIPLEBUFFER:
      return b->buffer_count == 3 ? (b->front + 2) % b->buffer_count : -1;
    default: return -1;
  }
}

uint16_t *GLD_color_buffer(GLD_board *b, int buffer) {
  if (!b || !b->open) return nullptr;
  int slot = gld_slot(b, buffer);
  return slot < 0 ? nullptr : b->color[slot];
}

static uint16_t gld_pack565(int r, int g, int bl) {
  return (uint16_t)(((r >> 3) << 11) | ((g >> 2) << 5) | (bl >> 3));
}

// Clears the clip window of the render buffer (colour when the colour mask
// allows it) and of the depth buffer (when the depth mask allows it).
// n copies of v from p: eight at a store, a frame's clear being a few
// hundred thousand of them.
static void gld_fill16(uint16_t *p, size_t n, uint16_t v) {
  size_t x = 0;
#if defined(__SSE2__)
  const __m128i v8 = _mm_set1_epi16((short)v);
  for (; x + 8 <= n; x += 8) _mm_storeu_si128((__m128i *)(p + x), v8);
#endif
  for (; x < n; x++) p[x] = v;
}

void grBufferClear(GrColor_t color, GrAlpha_t alpha, FxU16 depth) {
  GLD_log("grBufferClear(0x%08x, %d, %d)", color, alpha, depth);
  GLD_board *b = GLD_current_open();
  if (!b) return;
  const KRV_glide_state &s = b->state;
  int x0 = (int)(s.clip_min_x < (FxU32)b->width ? s.clip_min_x : (FxU32)b->width);
  int x1 = (int)(s.clip_max_x < (FxU32)b->width ? s.clip_max_x : (FxU32)b->width);
  int y0 = (int)(s.clip_min_y < (FxU32)b->height ? s.clip_min_y : (FxU32)b->height);
  int y1 = (int)(s.clip_max_y < (FxU32)b->height ? s.clip_max_y : (FxU32)b->height);
  if (x0 >= x1 || y0 >= y1) return;
  if (b->origin == GR_ORIGIN_LOWER_LEFT) {
    int t = b->height - y1;
    y1 = b->height - y0;
    y0 = t;
  }
  GLD_rgba c = GLD_unpack_color(b->color_format, color);
  GLD_clear cl;
  cl.cbuf = s.color_mask_rgb ? GLD_color_buffer(b, s.render_buffer) : nullptr;
  cl.dbuf = s.depth_mask ? b->depth : nullptr;
  cl.pitch = b->pitch;
  cl.x0 = x0;
  cl.x1 = x1;
  cl.y0 = y0;
  cl.y1 = y1;
  cl.color = gld_pack565(c.r, c.g, c.b);
  cl.depth = depth;
  if (!cl.cbuf && !cl.dbuf) return;
  if (GLD_queue_of(b)) GLD_queue_clear(b, cl);
  else GLD_draw_clear(cl, GLD_rows{1, 0});
}

void GLD_draw_clear(const GLD_clear &c, const GLD_rows &rows) {
  // Whole rows of a buffer without padding are one run of pixels.
  const bool whole = c.x0 == 0 && c.x1 == c.pitch;
  rows.each(c.y0, c.y1 - 1, [&](int64_t first, int64_t last) {
    for (int64_t y = first; y <= last; y++) {
      size_t row = (size_t)y * c.pitch;
      size_t n = (size_t)(c.x1 - c.x0);
      if (whole) {
        n *= (size_t)(last - first + 1);
        y = last;
      }
      if (c.cbuf) gld_fill16(c.cbuf + row + c.x0, n, c.color);
      if (c.dbuf) gld_fill16(c.dbuf + row + c.x0, n, c.depth);
    }
  });
}

// ---------------------------------------------------------------------------
// Swaps
//
// The buffers exchange at once; the swap then stays pending until the
// display would have shown it: swap_interval refresh periods after the
// previous swap was shown, on the platform clock. A board queues at most
// GLD_MAX_PENDING swaps; a swap beyond that waits, through the clock's
// yield, for the oldest to complete (with a bound, so a stopped fake clock
// cannot hang the caller).
// ---------------------------------------------------------------------------

static void gld_retire_swaps(GLD_board *b) {
  uint64_t now = PLAT_clock_ticks();
  int keep = 0;
  for (int i = 0; i < b->pending_count; i++)
    if (b->pending_due[i] > now) b->pending_due[keep++] = b->pending_due[i];
  b->pending_count = keep;
}

void grBufferSwap(int swap_interval) {
  GLD_log("grBufferSwap(%d)", swap_interval);
  GLD_board *b = GLD_current_open();
  if (!b) return;
  gld_retire_swaps(b);
  const int wait_bound = 1000000;
  for (int n = 0; b->pending_count >= GLD_MAX_PENDING && n < wait_bound; n++) {
    PLAT_clock_yield();
    gld_retire_swaps(b);
  }
  if (b->pending_count >= GLD_MAX_PENDING) {  // the clock stood still: drop the oldest
    memmove(b->pending_due, b->pending_due + 1, sizeof(uint64_t) * (GLD_MAX_PENDING - 1));
    b->pending_count--;
  }
  if (swap_interval < 0) swap_interval = 0;
  uint64_t now = PLAT_clock_ticks();
  uint64_t last = b->pending_count ? b->pending_due[b->pending_count - 1] : now;
  uint64_t start = last > now ? last : now;
  uint64_t period = PLAT_CLOCK_FREQUENCY / (uint64_t)(b->refresh_hz > 0 ? b->refresh_hz : 60);
  uint64_t due = start + (uint64_t)swap_interval * period;
  if (due > now) b->pending_due[b->pending_count++] = due;
  b->front = (b->front + 1) % b->buffer_count;
  b->frame_count++;
  // As the boards did, the swap returns once the frame is queued, and the
  // game goes on with the next while the threads draw it; a frame dumped or
  // shown is drawn first.
  const char *dump = PLAT_env_get("KROVANE_FRAME_DUMP");
  if ((dump && *dump) || b->window) GLD_sync(b);
  else GLD_queue_swap(b);
  GLD_present(b);
}

int grBufferNumPending(void) {
  GLD_log("grBufferNumPending()");
  GLD_board *b = GLD_current_open();
  if (!b) return 0;
  gld_retire_swaps(b);
  return b->pending_count;
}

// ---------------------------------------------------------------------------
// Frame dump and presentation
// ---------------------------------------------------------------------------

void GLD_present(GLD_board *b) {
  const char *dir = PLAT_env_get("KROVANE_FRAME_DUMP");
  if (dir && *dir) {
    int index = 0;
    for (int i = 0; i < gld.board_count; i++)
      if (gld.boards[i] == b) index = i;
    char path[4096];
    // Numbered as the frames shown in the game window, one sequence for
    // the whole run (the input script counts frames the same way).
    int n = snprintf(path, sizeof path, "%s/glide_board%d_frame%06d.png", dir, index,
                     PLAT_frame_count() + 1);
    if (n > 0 && (size_t)n < sizeof path)
      GLD_png_write_rgb565(path, b->color[b->front], b->width, b->height, b->pitch);
  }
  if (b->window) GLD_display_present(b);
  PLAT_frame_shown();
}

// ---------------------------------------------------------------------------
// Buffer test hooks
// ---------------------------------------------------------------------------

const uint16_t *KRV_glide_buffer(int board, int buffer, int *width, int *height,
                                 int *pitch_pixels) {
  GLD_board *b = GLD_board_at(board);
  const uint16_t *p = nullptr;
  GLD_sync(b);
  if (b && b->open) {
    if (buffer == GR_BUFFER_AUXBUFFER || buffer == GR_BUFFER_DEPTHBUFFER) p = b->depth;
    else p = GLD_color_buffer(b, buffer);
  }
  if (width) *width = p ? b->width : 0;
  if (height) *height = p ? b->height : 0;
  if (pitch_pixels) *pitch_pixels = p ? b->pitch : 0;
  return p;
}

uint16_t KRV_glide_pixel(int board, int buffer, int x, int y) {
  int w, h, pitch;
  const uint16_t *p = KRV_glide_buffer(board, buffer, &w, &h, &pitch);
  if (!p || x < 0 || y < 0 || x >= w || y >= h) return 0;
  return p[(size_t)y * pitch + x];
}

uint16_t KRV_glide_pixel_at(int board, int buffer, int x, int y) {
  GLD_board *b = GLD_board_at(board);
  if (!b || !b->open) return 0;
  if (b->origin == GR_ORIGIN_LOWER_LEFT) y = b->height - 1 - y;
  return KRV_glide_pixel(board, buffer, x, y);
}

int KRV_glide_write_png(int board, int buffer, const char *path) {
  int w, h, pitch;
  if (buffer == GR_BUFFER_AUXBUFFER || buffer == GR_BUFFER_DEPTHBUFFER || !path) return -1;
  const uint16_t *p = KRV_glide_buffer(board, buffer, &w, &h, &pitch);
  if (!p) return -1;
  return GLD_png_write_rgb565(path, p, w, h, pitch);
}
