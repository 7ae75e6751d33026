// Device start-up, the hardware query, board selection, windows, output
// control and the saved rendering state.
#include <cstdlib>
#include <cstring>
#include <new>

#include "glide_local.h"
#include "glide_raster_local.h"
#include "glide_queue.h"
#include "plat_public.h"

// Owns the device record and takes boards through their life. A profile lists the boards,
// GLD_ensure_device builds them once, grSstSelect or grSstWinOpen makes one current, and opening a
// window gives it buffers that GLD_release_board_buffers takes back. A board and its texture
// memory outlast the window; gld_free_board, reached from a new profile or a reset, ends them.
// Functions here that write a board's rendering state also set state_written, and those that
// replace it whole mark the fog table dirty, because both hold results of the earlier state.
GLD_device gld;

// grGlideGetState and grGlideSetState copy the state through the caller's GrState, so a
// KRV_glide_state that outgrows it has to stop the build.
static_assert(sizeof(KRV_glide_state) <= sizeof(GrState), "GrState holds the state");

// ---------------------------------------------------------------------------
// Tables
// ---------------------------------------------------------------------------

struct GLD_resolution_row {
  int code, width, height;
};
static const GLD_resolution_row gld_resolutions[] = {
    {GR_RESOLUTION_320x200, 320, 200},   {GR_RESOLUTION_320x240, 320, 240},
    {GR_RESOLUTION_400x256, 400, 256},   {GR_RESOLUTION_512x384, 512, 384},
    {GR_RESOLUTION_640x200, 640, 200},   {GR_RESOLUTION_640x350, 640, 350},
    {GR_RESOLUTION_640x400, 640, 400},   {GR_RESOLUTION_640x480, 640, 480},
    {GR_RESOLUTION_800x600, 800, 600},   {GR_RESOLUTION_960x720, 960, 720},
    {GR_RESOLUTION_856x480, 856, 480},   {GR_RESOLUTION_512x256, 512, 256},
    {GR_RESOLUTION_1024x768, 1024, 768}, {GR_RESOLUTION_1280x1024, 1280, 1024},
    {GR_RESOLUTION_1600x1200, 1600, 1200}, {GR_RESOLUTION_400x300, 400, 300},
};

struct GLD_refresh_row {
  int code, hz;
};
static const GLD_refresh_row gld_refreshes[] = {
    {GR_REFRESH_60Hz, 60}, {GR_REFRESH_70Hz, 70},   {GR_REFRESH_72Hz, 72},
    {GR_REFRESH_75Hz, 75}, {GR_REFRESH_80Hz, 80},   {GR_REFRESH_90Hz, 90},
    {GR_REFRESH_100Hz, 100}, {GR_REFRESH_85Hz, 85}, {GR_REFRESH_120Hz, 120},
    {GR_REFRESH_NONE, 60},
};

// What each kind of board reports and allows.
struct GLD_kind_row {
  int kind;
  GrSstType type;
  int windowed;
  int max_width, max_height;
  int can_open;
};
// A row with can_open 0 is still reported by the hardware query; gld_open_problem refuses it
// before its zero size limits are compared.
static const GLD_kind_row gld_kinds[] = {
    {KRV_GLIDE_VOODOO, GR_SSTTYPE_VOODOO, 0, 800, 600, 1},
    {KRV_GLIDE_VOODOO_RUSH, GR_SSTTYPE_SST96, 1, 800, 600, 1},
    {KRV_GLIDE_AT3D, GR_SSTTYPE_AT3D, 1, 0, 0, 0},
    {KRV_GLIDE_VOODOO2, GR_SSTTYPE_Voodoo2, 0, 1024, 768, 1},
    {KRV_GLIDE_BANSHEE, GR_SSTTYPE_Banshee, 1, 1600, 1200, 1},
};

// Null for a kind without a row. gld_profile_ok turns such kinds away, which is why the later
// callers use the result unchecked.
static const GLD_kind_row *gld_kind(int kind) {
  for (const GLD_kind_row &row : gld_kinds)
    if (row.kind == kind) return &row;
  return nullptr;
}

// ---------------------------------------------------------------------------
// Profiles
// ---------------------------------------------------------------------------

static KRV_glide_board_profile gld_make_profile(int kind, int fb_mb, int tmus, int tmu_mb,
                                                int fbi_rev) {
  KRV_glide_board_profile p;
  memset(&p, 0, sizeof p);
  p.kind = kind;
  p.fb_mb = fb_mb;
  p.tmu_count = tmus;
  for (int i = 0; i < tmus && i < GLIDE_NUM_TMU; i++) p.tmu_mb[i] = tmu_mb;
  p.fbi_rev = fbi_rev;
  p.tmu_rev = 1;
  return p;
}

KRV_glide_board_profile KRV_glide_profile_voodoo(int fb_mb, int tmu_mb) {
  return gld_make_profile(KRV_GLIDE_VOODOO, fb_mb, 1, tmu_mb, 2);
}
KRV_glide_board_profile KRV_glide_profile_voodoo2(int fb_mb, int tmu_mb) {
  return gld_make_profile(KRV_GLIDE_VOODOO2, fb_mb, 2, tmu_mb, 4);
}
KRV_glide_board_profile KRV_glide_profile_rush(int fb_mb, int tmu_mb) {
  return gld_make_profile(KRV_GLIDE_VOODOO_RUSH, fb_mb, 1, tmu_mb, 1);
}
KRV_glide_board_profile KRV_glide_profile_banshee(int fb_mb, int tmu_mb) {
  return gld_make_profile(KRV_GLIDE_BANSHEE, fb_mb, 1, tmu_mb, 1);
}

// Tells an explicit choice of no boards from no choice at all. After KRV_glide_set_profile(0,
// nullptr) the device comes up with zero boards; without any call gld_create_boards falls back to
// gld_default_profile.
static bool gld_profile_set_once = false;
static void gld_free_board(GLD_board *b);

// Guards later arithmetic and indexing: tmu_count bounds the loops over tmu[], and sizes are
// megabytes shifted left by 20, so the largest, 16, gives 16,777,216 bytes and fits 32 bits.
static int gld_profile_ok(const KRV_glide_board_profile &p) {
  if (!gld_kind(p.kind)) return 0;
  if (p.fb_mb < 1 || p.fb_mb > 16) return 0;
  if (p.tmu_count < 0 || p.tmu_count > GLIDE_NUM_TMU) return 0;
  for (int i = 0; i < p.tmu_count; i++)
    if (p.tmu_mb[i] < 1 || p.tmu_mb[i] > 16) return 0;
  if (p.reported_texelfx < 0 || p.reported_texelfx > 3) return 0;
  return 1;
}

static void gld_default_profile() {
  gld.profile_count = 1;
  gld.profiles[0] = KRV_glide_profile_voodoo2(4, 2);
}

// Checks every profile before touching the device, so a refused call returns -1 and leaves the
// present boards as they were. The new boards are not built here: clearing initialised leaves that
// to the next GLD_ensure_device.
int KRV_glide_set_profile(int board_count, const KRV_glide_board_profile *boards) {
  if (board_count < 0 || board_count > GLIDE_NUM_SST) return -1;
  if (board_count > 0 && !boards) return -1;
  for (int i = 0; i < board_count; i++)
    if (!gld_profile_ok(boards[i])) return -1;
  // A new set of boards replaces the old one whole.
  for (int i = 0; i < gld.board_count; i++) gld_free_board(gld.boards[i]);
  gld.board_count = 0;
  gld.initialised = 0;
  gld.selected = -1;
  gld.profile_count = board_count;
  for (int i = 0; i < board_count; i++) gld.profiles[i] = boards[i];
  gld_profile_set_once = true;
  return 0;
}

// ---------------------------------------------------------------------------
// Device and boards
// ---------------------------------------------------------------------------

void GLD_state_defaults(KRV_glide_state *s, int width, int height) {
  memset(s, 0, sizeof *s);
  s->render_buffer = GR_BUFFER_BACKBUFFER;
  // The upper clip bounds equal the size, 640 and not 639 for a 640-wide window. A new board is
  // given 0 by 0 until grSstWinOpen sets the defaults again.
  s->clip_max_x = (FxU32)width;
  s->clip_max_y = (FxU32)height;
  s->color_mask_rgb = 1;
  s->depth_mode = GR_DEPTHBUFFER_DISABLE;
  s->depth_function = GR_CMP_LESS;
  s->cc_function = GR_COMBINE_FUNCTION_LOCAL;
  s->cc_local = GR_COMBINE_LOCAL_ITERATED;
  s->cc_other = GR_COMBINE_OTHER_ITERATED;
  s->ac_function = GR_COMBINE_FUNCTION_LOCAL;
  s->ac_local = GR_COMBINE_LOCAL_ITERATED;
  s->ac_other = GR_COMBINE_OTHER_ITERATED;
  s->constant_color = 0xffffffffu;
  s->blend_rgb_sf = GR_BLEND_ONE;
  s->blend_rgb_df = GR_BLEND_ZERO;
  s->blend_alpha_sf = GR_BLEND_ONE;
  s->blend_alpha_df = GR_BLEND_ZERO;
  s->alpha_test_function = GR_CMP_ALWAYS;
  s->dither_mode = GR_DITHER_4x4;
  s->lfb_constant_alpha = 0xff;
  for (KRV_glide_tmu_state &t : s->tmu) {
    t.rgb_function = GR_COMBINE_FUNCTION_LOCAL;
    t.alpha_function = GR_COMBINE_FUNCTION_LOCAL;
    t.min_filter = GR_TEXTUREFILTER_BILINEAR;
    t.mag_filter = GR_TEXTUREFILTER_BILINEAR;
    t.detail_max = 1.0f;
  }
}

static void gld_create_boards() {
  if (!gld_profile_set_once && gld.profile_count == 0) gld_default_profile();
  gld.board_count = gld.profile_count;
  for (int i = 0; i < gld.board_count; i++) {
    GLD_board *b = new (std::nothrow) GLD_board;
    if (!b) abort();
    // Every pointer must begin null: the release and free paths pass them to free() even on a
    // board that never opened a window.
    memset(b, 0, sizeof *b);
    b->profile = gld.profiles[i];
    b->active = 1;
    GLD_state_defaults(&b->state, 0, 0);
    b->state_written = 1;
    b->fog_lut_dirty = 1;
    for (int t = 0; t < b->profile.tmu_count; t++) {
      b->tmu[t].size = (uint32_t)b->profile.tmu_mb[t] << 20;
      b->tmu[t].mem = (uint8_t *)calloc(b->tmu[t].size, 1);
      if (!b->tmu[t].mem) abort();
      // The memset left 0 here, which would name the first cache entry as the current one.
      b->tmu[t].cache.current = -1;
    }
    gld.boards[i] = b;
  }
}

// Returns at once until a new profile or a reset clears initialised. Building selects nothing, and
// GLD_board_at turns the -1 into null.
void GLD_ensure_device() {
  if (gld.initialised) return;
  gld.initialised = 1;
  gld.selected = -1;
  gld_create_boards();
}

GLD_board *GLD_board_at(int index) {
  if (index < 0 || index >= gld.board_count) return nullptr;
  return gld.boards[index];
}

GLD_board *GLD_current() { return GLD_board_at(gld.selected); }

GLD_board *GLD_current_open() {
  GLD_board *b = GLD_current();
  return b && b->open ? b : nullptr;
}

// Frees the board but not its slot in gld.boards, so both callers then zero board_count to put the
// stale pointer out of GLD_board_at's range. The queue is closed before any memory goes.
static void gld_free_board(GLD_board *b) {
  GLD_queue_close(b);
  GLD_release_board_buffers(b);
  GLD_setup_cache_free(b);
  for (GLD_tmu &t : b->tmu) {
    free(t.mem);
    GLD_texcache_free(&t);
  }
  free(b->lock_read.staging);
  free(b->lock_read.snapshot);
  free(b->lock_write.staging);
  free(b->lock_write.snapshot);
  delete b;
}

void KRV_glide_reference_path(int on) { GLD_reference_path = on ? 1 : 0; }

void KRV_glide_four_pixel_spans(int on) { GLD_four_pixel_spans = on ? 1 : 0; }

int KRV_glide_eight_pixel_spans(void) { return GLD_wide_spans_available() && !GLD_four_pixel_spans; }

uint64_t KRV_glide_specialised_triangles(void) { return GLD_specialised_triangles; }

void KRV_glide_reset(void) {
  GLD_reference_path = 0;
  GLD_four_pixel_spans = 0;
  GLD_specialised_triangles = 0;
  for (int i = 0; i < gld.board_count; i++) gld_free_board(gld.boards[i]);
  // Must follow the frees, since it wipes the board pointers. It also sets profile_count to 0, and
  // with gld_profile_set_once cleared the next GLD_ensure_device builds the default board.
  memset(&gld, 0, sizeof gld);
  gld.selected = -1;
  gld_profile_set_once = false;
  GLD_log_reset();
  PLAT_frame_reset();
  PLAT_display_set_window(nullptr);
  GLD_display_end();
}

// ---------------------------------------------------------------------------
// Glide entries
// ---------------------------------------------------------------------------

void grGlideInit(void) {
  GLD_log("grGlideInit()");
  GLD_ensure_device();
}

void grGlideShutdown(void) {
  GLD_log("grGlideShutdown()");
  // Only windows and their buffers end here. initialised stays set, so a later grGlideInit finds
  // the same boards with their texture memory.
  for (int i = 0; i < gld.board_count; i++) GLD_release_board_buffers(gld.boards[i]);
  GLD_display_end();
}

void grGlideGetVersion(char version[80]) {
  GLD_log("grGlideGetVersion(ptr)");
  if (version) strcpy(version, "2.46");
}

void grGlideGetState(GrState *state) {
  GLD_log("grGlideGetState(ptr)");
  GLD_board *b = GLD_current();
  if (!state) return;
  memset(state, 0, sizeof *state);
  if (b) memcpy(state->pad, &b->state, sizeof b->state);
}

void grGlideSetState(const GrState *state) {
  GLD_log("grGlideSetState(ptr)");
  GLD_board *b = GLD_current();
  if (!state || !b) return;
  memcpy(&b->state, state->pad, sizeof b->state);
  b->state_written = 1;
  b->fog_lut_dirty = 1;
  // The copied state can name other texture sources than the resolved ones in tmu[], so each is
  // resolved anew; the fog table is only marked for rebuilding.
  for (int t = 0; t < b->profile.tmu_count; t++) GLD_tex_resolve_source(b, t);
}

static void gld_fill_board_config(GrHwConfiguration *hw, int i, const KRV_glide_board_profile &p) {
  const GLD_kind_row *k = gld_kind(p.kind);
  hw->SSTs[i].type = k->type;
  // A non-zero reported_texelfx replaces only the unit count: a Voodoo2 with two units and a
  // reported 1 shows nTexelfx 1, while tmuConfig still lists the memory of both.
  int texelfx = p.reported_texelfx ? p.reported_texelfx : p.tmu_count;
  // The type written above tells the caller which member of sstBoard to read, so the branches must
  // agree with it. Voodoo, Voodoo2 and Banshee share the last one.
  if (k->type == GR_SSTTYPE_SST96) {
    GrSst96Config_t &c = hw->SSTs[i].sstBoard.SST96Config;
    c.fbRam = p.fb_mb;
    c.nTexelfx = texelfx;
    c.tmuConfig.tmuRev = p.tmu_rev;
    c.tmuConfig.tmuRam = p.tmu_count ? p.tmu_mb[0] : 0;
  } else if (k->type == GR_SSTTYPE_AT3D) {
    hw->SSTs[i].sstBoard.AT3DConfig.rev = p.fbi_rev;
  } else {
    GrVoodooConfig_t &c = hw->SSTs[i].sstBoard.VoodooConfig;
    c.fbRam = p.fb_mb;
    c.fbiRev = p.fbi_rev;
    c.nTexelfx = texelfx;
    c.sliDetect = p.sli ? FXTRUE : FXFALSE;
    for (int t = 0; t < GLIDE_NUM_TMU; t++) {
      c.tmuConfig[t].tmuRev = t < p.tmu_count ? p.tmu_rev : 0;
      c.tmuConfig[t].tmuRam = t < p.tmu_count ? p.tmu_mb[t] : 0;
    }
  }
}

FxBool grSstQueryHardware(GrHwConfiguration *hwconfig) {
  // GLD_should_fail is asked first, so a call with a null pointer also spends an injected failure.
  if (GLD_should_fail("grSstQueryHardware") || !hwconfig) {
    GLD_log("grSstQueryHardware(ptr) -> FAIL");
    return FXFALSE;
  }
  GLD_log("grSstQueryHardware(ptr)");
  GLD_ensure_device();
  memset(hwconfig, 0, sizeof *hwconfig);
  hwconfig->num_sst = gld.board_count;
  for (int i = 0; i < gld.board_count; i++) gld_fill_board_config(hwconfig, i, gld.boards[i]->profile);
  return FXTRUE;
}

FxBool grSstQueryBoards(GrHwConfiguration *hwconfig) {
  GLD_log("grSstQueryBoards(ptr)");
  GLD_ensure_device();
  if (!hwconfig) return FXFALSE;
  memset(hwconfig, 0, sizeof *hwconfig);
  hwconfig->num_sst = gld.board_count;
  return FXTRUE;
}

void grSstSelect(int which_sst) {
  GLD_log("grSstSelect(%d)", which_sst);
  GLD_ensure_device();
  if (which_sst >= 0 && which_sst < gld.board_count) gld.selected = which_sst;
}

static const GLD_resolution_row *gld_resolution(int code) {
  for (const GLD_resolution_row &row : gld_resolutions)
    if (row.code == code) return &row;
  return nullptr;
}

static const GLD_refresh_row *gld_refresh(int code) {
  for (const GLD_refresh_row &row : gld_refreshes)
    if (row.code == code) return &row;
  return nullptr;
}

// Why a window cannot open, or null when it can.
static const char *gld_open_problem(const GLD_board *b, const GLD_resolution_row *res,
                                    const GLD_refresh_row *ref, int color_format,
                                    int origin, int buffers, int aux) {
  const GLD_kind_row *k = gld_kind(b->profile.kind);
  // The order of tests matters: res and ref are null for unknown codes, and res must be ruled out
  // before the size checks read it. The first failing test decides the text returned.
  if (!k->can_open) return "board cannot open a window";
  if (b->open) return "window already open";
  if (!res) return "unknown resolution";
  if (!ref) return "unknown refresh rate";
  if (color_format < GR_COLORFORMAT_ARGB || color_format > GR_COLORFORMAT_BGRA)
    return "unknown colour format";
  if (origin != GR_ORIGIN_UPPER_LEFT && origin != GR_ORIGIN_LOWER_LEFT) return "bad origin";
  if (buffers < 2 || buffers > 3) return "colour buffer count";
  if (aux < 0 || aux > 1) return "auxiliary buffer count";
  if (res->width > k->max_width || res->height > k->max_height) return "resolution too large";
  // Two bytes per pixel for colour and auxiliary buffers alike, counted on the visible width. On 4
  // MB (4,194,304 bytes), 1024 by 768 with two colour buffers needs 3,145,728 and fits; an
  // auxiliary buffer raises that to 4,718,592, which only a board with sli set can hold.
  uint64_t need = (uint64_t)(buffers + aux) * res->width * res->height * 2;
  uint64_t have = (uint64_t)b->profile.fb_mb << 20;
  if (b->profile.sli) have *= 2;
  if (need > have) return "frame-buffer memory too small";
  return nullptr;
}

FxBool grSstWinOpen(void *hWnd, GrScreenResolution_t resolution, GrScreenRefresh_t refresh,
                    GrColorFormat_t color_format, GrOriginLocation_t origin,
                    int num_color_buffers, int num_aux_buffers) {
  GLD_ensure_device();
  GLD_board *b = GLD_current();
  if (!b && gld.board_count > 0) {
    // Board 0 stands in when none was selected, and stays selected even if the open then fails.
    gld.selected = 0;
    b = GLD_current();
  }
  const GLD_resolution_row *res = gld_resolution(resolution);
  const GLD_refresh_row *ref = gld_refresh(refresh);
  const char *problem = nullptr;
  if (GLD_should_fail("grSstWinOpen")) problem = "injected";
  else if (!b) problem = "no board";
  else problem = gld_open_problem(b, res, ref, color_format, origin, num_color_buffers,
                                  num_aux_buffers);
  if (problem) {
    GLD_log("grSstWinOpen(%s, %d, %d, %d, %d, %d, %d) -> FAIL", hWnd ? "ptr" : "null",
            resolution, refresh, color_format, origin, num_color_buffers, num_aux_buffers);
    return FXFALSE;
  }
  GLD_log("grSstWinOpen(%s, %d, %d, %d, %d, %d, %d)", hWnd ? "ptr" : "null", resolution,
          refresh, color_format, origin, num_color_buffers, num_aux_buffers);
  b->width = res->width;
  b->height = res->height;
  // Rows are 1024 or 2048 pixels apart, as on the boards, so a locked frame
  // buffer's stride is not twice the width.
  b->pitch = res->width <= 1024 ? 1024 : 2048;
  b->resolution = resolution;
  b->refresh_hz = ref->hz;
  b->color_format = color_format;
  b->origin = origin;
  b->buffer_count = num_color_buffers;
  b->aux_count = num_aux_buffers;
  // Allocation goes by pitch, not width: a 640 by 480 buffer takes 1024 * 480 = 491,520 pixels, or
  // 983,040 bytes.
  size_t pixels = (size_t)b->pitch * b->height;
  for (int i = 0; i < num_color_buffers; i++) {
    // The old pointers are null by now, since an open board was refused and a release nulls them,
    // so overwriting them leaks nothing.
    b->color[i] = (uint16_t *)calloc(pixels, sizeof(uint16_t));
    if (!b->color[i]) abort();
  }
  if (num_aux_buffers) {
    b->depth = (uint16_t *)calloc(pixels, sizeof(uint16_t));
    if (!b->depth) abort();
  }
  b->front = 0;
  b->pending_count = 0;
  b->frame_count = 0;
  memset(&b->counters, 0, sizeof b->counters);
  GLD_state_defaults(&b->state, b->width, b->height);
  b->state_written = 1;
  b->fog_lut_dirty = 1;
  for (int t = 0; t < b->profile.tmu_count; t++) {
    // The resolved source belongs to the state just replaced. Both serials move on so that set-up
    // made from it counts as stale; the texture memory keeps what was downloaded.
    b->tmu[t].source.valid = 0;
    b->tmu[t].serial++;
    b->tmu[t].texels_serial++;
  }
  GLD_setup_cache_free(b);  // made for the buffers of the window before
  b->open = 1;
  GLD_queue_open(b);
  // Board 0's window is the game window: input goes to it.
  if (gld.selected == 0) PLAT_display_set_window(hWnd);
  // One window on the display: board 0's frames, the game window's.
  if (gld.selected == 0 && GLD_display_wanted()) GLD_display_open(b, gld.selected);
  return FXTRUE;
}

// Works on a board without a window as well, which grGlideShutdown and gld_free_board rely on: the
// pointers are null then and free() ignores them. GLD_sync has to stay ahead of the frees.
void GLD_release_board_buffers(GLD_board *b) {
  GLD_sync(b);
  GLD_display_close(b);
  for (uint16_t *&c : b->color) {
    free(c);
    c = nullptr;
  }
  free(b->depth);
  b->depth = nullptr;
  b->open = 0;
  b->lock_read.active = 0;
  b->lock_write.active = 0;
  GLD_setup_cache_free(b);  // it points into the buffers
}

void grSstWinClose(void) {
  GLD_log("grSstWinClose()");
  GLD_board *b = GLD_current();
  if (b) GLD_release_board_buffers(b);
}

FxU32 grSstScreenWidth(void) {
  GLD_log("grSstScreenWidth()");
  GLD_board *b = GLD_current_open();
  return b ? (FxU32)b->width : 0;
}

FxU32 grSstScreenHeight(void) {
  GLD_log("grSstScreenHeight()");
  GLD_board *b = GLD_current_open();
  return b ? (FxU32)b->height : 0;
}

FxBool grSstControl(FxU32 code) {
  GLD_ensure_device();
  GLD_board *b = GLD_current();
  // Falls back to board 0 as grSstWinOpen does, but without selecting it.
  if (!b && gld.board_count > 0) b = gld.boards[0];
  // Accepts the whole run of codes from GR_CONTROL_ACTIVATE to GR_CONTROL_MOVE. Just two of them
  // change the board; the others succeed with no effect beyond the log line.
  bool known = code >= GR_CONTROL_ACTIVATE && code <= GR_CONTROL_MOVE;
  if (GLD_should_fail("grSstControl") || !b || !known) {
    GLD_log("grSstControl(%u) -> FAIL", code);
    return FXFALSE;
  }
  GLD_log("grSstControl(%u)", code);
  if (code == GR_CONTROL_ACTIVATE) b->active = 1;
  if (code == GR_CONTROL_DEACTIVATE) b->active = 0;
  return FXTRUE;
}

void grSstIdle(void) { GLD_log("grSstIdle()"); }

FxBool grSstIsBusy(void) {
  GLD_log("grSstIsBusy()");
  // Never busy, so a program that polls until the board is idle stops at its first call.
  return FXFALSE;
}

void grSstOrigin(GrOriginLocation_t origin) {
  GLD_log("grSstOrigin(%d)", origin);
  GLD_board *b = GLD_current_open();
  // The origin is a field of the board outside b->state, so grGlideGetState and grGlideSetState do
  // not carry it. Other values leave it unchanged.
  if (b && (origin == GR_ORIGIN_UPPER_LEFT || origin == GR_ORIGIN_LOWER_LEFT)) b->origin = origin;
}

void grGammaCorrectionValue(float value) {
  GLD_log("grGammaCorrectionValue(%g)", value);
  GLD_board *b = GLD_current();
  if (b) b->gamma = value;
}

void grHints(GrHint_t type, FxU32 hint_mask) {
  GLD_log("grHints(%d, %u)", type, hint_mask);
  GLD_board *b = GLD_current();
  if (b && type == GR_HINT_STWHINT) {
    b->state.stw_hint = hint_mask;
    b->state_written = 1;
  }
}

// ---------------------------------------------------------------------------
// Test hooks that read board facts
// ---------------------------------------------------------------------------

const KRV_glide_state *KRV_glide_get_state(void) {
  GLD_board *b = GLD_current();
  // Points at the live state, not a copy: it follows later calls and dangles once a new profile or
  // a reset frees the board.
  return b ? &b->state : nullptr;
}

// gld starts zeroed, so before start-up selected reads 0; the test keeps that from passing for
// board 0.
int KRV_glide_selected_board(void) { return gld.initialised ? gld.selected : -1; }

int KRV_glide_frame_count(int board) {
  GLD_board *b = GLD_board_at(board);
  return b ? b->frame_count : 0;
}

int KRV_glide_output_active(int board) {
  GLD_board *b = GLD_board_at(board);
  return b ? b->active : 0;
}

int KRV_glide_window_open(int board) {
  GLD_board *b = GLD_board_at(board);
  return b ? b->open : 0;
}

int KRV_glide_color_buffer_count(int board) {
  GLD_board *b = GLD_board_at(board);
  // buffer_count keeps its value after a close, hence the test of open.
  return b && b->open ? b->buffer_count : 0;
}

float KRV_glide_gamma(int board) {
  GLD_board *b = GLD_board_at(board);
  return b ? b->gamma : 0.0f;
}

const uint8_t *KRV_glide_tex_memory(int board, int tmu, size_t *size) {
  GLD_board *b = GLD_board_at(board);
  // Cleared first so that a refused call reports 0 bytes with its null pointer.
  if (size) *size = 0;
  if (!b || tmu < 0 || tmu >= b->profile.tmu_count) return nullptr;
  if (size) *size = b->tmu[tmu].size;
  return b->tmu[tmu].mem;
}

KRV_glide_counters KRV_glide_get_counters(int board) {
  GLD_board *b = GLD_board_at(board);
  KRV_glide_counters c;
  memset(&c, 0, sizeof c);
  GLD_sync(b);
  // Opening a window zeroes the counters and closing does not, so the figures of a closed window
  // can still be read.
  return b ? b->counters : c;
}
