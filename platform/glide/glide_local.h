// Internals of the software Glide device: boards, buffers, texture units and
// the records the rasteriser works from.
#pragma once

#include <cstddef>
#include <cstdint>

#include "glide.h"
#include "glide_testhooks.h"

constexpr int GLD_MAX_BUFFERS = 3;
constexpr int GLD_MAX_PENDING = 3;  // swaps the board queues before grBufferSwap waits
constexpr int GLD_LOD_COUNT = 9;

// One texture level as a TMU sees it after grTexSource.
struct GLD_level {
  int present;          // in the source's even/odd mask
  uint32_t offset;      // byte offset in TMU memory
  int width, height;    // texels
  int wmask, hmask;     // width - 1, height - 1 (powers of two)
};

// What grTexSource chose, resolved against the TMU's memory.
struct GLD_source {
  int valid;
  int format;
  int bytes_per_texel;
  int large_lod, small_lod;
  GLD_level level[GLD_LOD_COUNT];
};

// Texels of one texture source converted to 0xAARRGGBB, so the span loop
// reads a texel with one load whatever the format. Keyed by what
// grTexSource names; dropped when a download overlaps its bytes or a table
// it was converted with changes.
constexpr int GLD_TEXCACHE_ENTRIES = 32;

struct GLD_texcache_entry {
  int used;
  uint32_t first, last;       // bytes of TMU memory it was made from, half open
  FxU32 start_address, even_odd;
  int small_lod, large_lod, aspect, format, ncc;
  uint64_t last_use;
  uint32_t *texels;
  size_t capacity;            // texels allocated
  const uint32_t *level[GLD_LOD_COUNT];  // null for a level the source lacks
};

struct GLD_texcache {
  GLD_texcache_entry entry[GLD_TEXCACHE_ENTRIES];
  int current;                // entry of the current source, -1 unknown
  uint64_t clock;             // use counter for eviction
};

struct GLD_tmu {
  uint8_t *mem;
  uint32_t size;
  GuNccTable ncc[2];
  uint32_t ncc_rgb[2][256];  // YIQ index -> 0x00RRGGBB
  uint32_t palette[256];     // 0x00RRGGBB
  GLD_source source;
  GLD_texcache cache;
  uint32_t serial;  // changes whenever the source or its converted texels do
  // Changes whenever converted texels are made, dropped or freed: a set-up
  // made before points at texels that may be others' now.
  uint32_t texels_serial;
};

struct GLD_lfb_lock {
  int active;
  int buffer;
  int write_mode;
  int origin;
  int pipeline;
  int bytes_per_pixel;
  uint32_t stride;       // bytes
  uint8_t *staging;      // what the caller sees
  uint8_t *snapshot;     // staging as it was handed out (write locks)
  size_t capacity;
};

struct GLD_setup_cache;

struct GLD_board {
  KRV_glide_board_profile profile;
  int open;
  int width, height;
  int pitch;             // pixels per buffer row
  int color_format;
  int origin;
  int buffer_count;      // colour buffers
  int aux_count;
  int refresh_hz;
  int resolution;
  uint16_t *color[GLD_MAX_BUFFERS];
  uint16_t *depth;
  int front;             // index of the front buffer in color[]
  uint64_t pending_due[GLD_MAX_PENDING];
  int pending_count;
  int frame_count;
  int active;            // 3D output shown (grSstControl)
  float gamma;
  GLD_tmu tmu[GLIDE_NUM_TMU];
  KRV_glide_state state;
  int fog_lut_dirty;
  uint8_t fog_lut[65536];  // fog alpha by w depth code
  GLD_lfb_lock lock_read, lock_write;
  KRV_glide_counters counters;
  void *window;          // display window when one is shown
  GLD_setup_cache *setup_cache;  // triangle set-up kept while the state holds
  // Set whenever the state is handed out for writing: only then may it
  // differ from the state the kept set-up was made from.
  int state_written;
};

struct GLD_device {
  int initialised;
  int profile_count;
  KRV_glide_board_profile profiles[GLIDE_NUM_SST];
  int board_count;       // boards created from the profile
  int selected;          // -1 before grSstSelect
  GLD_board *boards[GLIDE_NUM_SST];
};

extern GLD_device gld;

// Selected board with an open window, or null.
GLD_board *GLD_current_open();
// Selected board (open or not), or null.
GLD_board *GLD_current();
GLD_board *GLD_board_at(int index);
void GLD_ensure_device();
void GLD_state_defaults(KRV_glide_state *s, int width, int height);

// Call log and failure injection.
// Whether the call log records (tests turn it on); read before the
// arguments of a log line are formed, since most calls are not logged.
extern bool GLD_log_enabled;
inline bool GLD_log_on() { return GLD_log_enabled; }
void GLD_log_line(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
#define GLD_log(...) (GLD_log_enabled ? GLD_log_line(__VA_ARGS__) : (void)0)
bool GLD_should_fail(const char *function);
void GLD_log_reset();

// Colour words in the window's format, unpacked to 8-bit components.
struct GLD_rgba {
  int r, g, b, a;
};
GLD_rgba GLD_unpack_color(int color_format, GrColor_t c);

// Buffers.
uint16_t *GLD_color_buffer(GLD_board *b, int buffer);  // null if none
void GLD_present(GLD_board *b);       // frame dump and display after a swap
void GLD_release_board_buffers(GLD_board *b);

// Texture units.
void GLD_tex_resolve_source(GLD_board *b, int tmu);
void GLD_tex_level_size(int lod, int aspect, int *w, int *h);
int GLD_tex_bytes_per_texel(int format);

// Converted texels of the TMU's current source (null when it has none), and
// the invalidation that downloads and table changes call.
const GLD_texcache_entry *GLD_texcache_current(GLD_board *b, int tmu);
void GLD_texcache_drop_range(GLD_tmu *t, uint64_t first, uint64_t last);
void GLD_texcache_drop_tables(GLD_tmu *t, bool palette);  // palette, or NCC tables
void GLD_texcache_free(GLD_tmu *t);

// Fog.
void GLD_fog_rebuild(GLD_board *b);

// PNG and display.
int GLD_png_write_rgb565(const char *path, const uint16_t *pixels, int width, int height,
                         int pitch);
int GLD_display_wanted();
void GLD_display_open(GLD_board *b, int board_index);
void GLD_display_present(GLD_board *b);
void GLD_display_close(GLD_board *b);
// Closes the program's window (Glide's shutdown and the test reset).
void GLD_display_end();

// Rasteriser.
void GLD_raster_triangle(GLD_board *b, const GrVertex *a, const GrVertex *v1,
                         const GrVertex *v2);
void GLD_raster_line(GLD_board *b, const GrVertex *a, const GrVertex *v1);
void GLD_raster_point(GLD_board *b, const GrVertex *p);
void GLD_setup_cache_free(GLD_board *b);
