// Hardware start: the library settings, the board query, one unit per board
// configured from the query and the environment, the refresh and resolution
// tables, and the configuration dump.

#include "glide_local.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "plat_public.h"

namespace {

// Searched in this order; the last row stands for "no refresh", which the
// board opens at its own default rate.
const GlideRefreshRow refresh_table[] = {
    {60, GR_REFRESH_60Hz},  {70, GR_REFRESH_70Hz},   {72, GR_REFRESH_72Hz},
    {75, GR_REFRESH_75Hz},  {80, GR_REFRESH_80Hz},   {90, GR_REFRESH_90Hz},
    {100, GR_REFRESH_100Hz}, {85, GR_REFRESH_85Hz},  {120, GR_REFRESH_120Hz},
    {0, GR_REFRESH_NONE},
};
// The setting "default" and a negative rate both end on this row, 60 Hz. It is a position, so a
// row inserted in front of it would move the default.
constexpr int refresh_default_row = 0;

// Rows need no size order, because the lookup scans the whole table for an exact match. The 0x0
// row fits under each non-negative request, so a size too small for the real rows, such as
// 300x200, gives GR_RESOLUTION_NONE.
const GlideResolutionRow resolution_table[] = {
    {320, 200, GR_RESOLUTION_320x200},   {320, 240, GR_RESOLUTION_320x240},
    {400, 256, GR_RESOLUTION_400x256},   {512, 384, GR_RESOLUTION_512x384},
    {640, 200, GR_RESOLUTION_640x200},   {640, 350, GR_RESOLUTION_640x350},
    {640, 400, GR_RESOLUTION_640x400},   {640, 480, GR_RESOLUTION_640x480},
    {800, 600, GR_RESOLUTION_800x600},   {960, 720, GR_RESOLUTION_960x720},
    {1024, 768, GR_RESOLUTION_1024x768}, {1280, 1024, GR_RESOLUTION_1280x1024},
    {1600, 1200, GR_RESOLUTION_1600x1200}, {856, 480, GR_RESOLUTION_856x480},
    {512, 256, GR_RESOLUTION_512x256},   {0, 0, GR_RESOLUTION_NONE},
};
// Counted from 0, row 7 is 640x480; keep the number in step when rows are inserted above it.
constexpr int resolution_default_row = 7;

// The array length is part of the parameter type, so a table that gains or loses a row stops
// compiling until the count here is changed with it.
constexpr int table_rows(const GlideRefreshRow (&)[10]) { return 10; }
constexpr int table_rows(const GlideResolutionRow (&)[16]) { return 16; }

int glide_initialised;  // grGlideInit runs once per process

// Value of an environment setting when it is set and does not begin with
// "0" (the usual on/off rule of the library's variables).
int EnvOn(const char *name, int unset_value) {
  // A variable that is set but empty counts as on, since its first character is not "0";
  // unset_value is used only when the variable is missing.
  const char *v = PLAT_env_get(name);
  if (!v) return unset_value;
  return v[0] != '0';
}

// Integer setting: nonzero when the whole value parsed.
int EnvInt(const char *name, int base, long *out) {
  const char *v = PLAT_env_get(name);
  if (!v || !*v) return 0;
  char *end = nullptr;
  // strtol reports overflow through errno but does not clear it on success, so an older error
  // would make a good number look bad.
  errno = 0;
  long x = strtol(v, &end, base);
  // On failure *out is left untouched, so a caller that preset its variable, as the one-TMU
  // setting does with 0, keeps that value.
  if (end == v || errno) return 0;
  *out = x;
  return 1;
}

// The swap interval the library starts with: refresh periods each swap
// waits for on the board. KROVANE_SWAP_INTERVAL "0" swaps without waiting
// (what a measurement of frame rates needs); unset, or anything but a whole
// number from 0 to 4, keeps 1.
int SwapIntervalSetting() {
  const char *v = PLAT_env_get("KROVANE_SWAP_INTERVAL");
  // An empty value fails the first comparison, before v[1] is read. "3" gives 3, while "5", "12"
  // and "-1" all give 1.
  if (!v || v[0] < '0' || v[0] > '4' || v[1] != '\0') return 1;
  return v[0] - '0';
}

// Fills in memory, size limits and TMUs for a board that drives the full screen; Voodoo and
// Voodoo2 share it. The size limit follows from the frame buffer memory after SLI doubling: 2 MB
// alone allows 640x480, while an SLI pair of 2 MB boards counts as 4 MB and allows 800x600.
void ConfigPassThroughBoard(GlideUnit *u, const GrVoodooConfig_t &c) {
  u->windowed = 0;
  u->memory_mb = c.fbRam;
  u->sli = 0;
  if (c.sliDetect) {
    u->memory_mb = 2 * c.fbRam;
    u->sli = 1;
  }
  int limit_w = 1024, limit_h = 768;
  if (u->memory_mb < 4) {
    limit_w = 640;
    limit_h = 480;
  } else if (u->memory_mb < 8) {
    limit_w = 800;
    limit_h = 600;
  }
  u->max_width = u->default_width = limit_w;
  u->max_height = u->default_height = limit_h;

  int texelfx = c.nTexelfx;
  // The cap must come before the loop below, which uses this count to index both the unit's and
  // the board's TMU arrays.
  if (texelfx > 2) {
    fprintf(stderr, "Glide's grSstQueryHardware nTexelfx forced from %d to %d\n", texelfx, 2);
    texelfx = 2;
  }
  if (texelfx < 0) texelfx = 0;
  u->tmu_count = texelfx;
  for (int t = 0; t < texelfx; t++) u->tmu[t].memory_mb = c.tmuConfig[t].tmuRam;
  u->tmu_min = 0;

  long v;
  // The minimum must lie below the TMU count: with two TMUs only 1 is accepted, and with one TMU
  // the setting has no effect.
  if (EnvInt("RX_ENV_GLIDE_TMU_MIN", 10, &v) && v > 0 && v < u->tmu_count) {
    u->tmu_min = (int)v;
    fprintf(stderr, "RXL_prl_config_unit: TMU min forced to %d\n", u->tmu_min);
  }
  int count = u->tmu_count;
  // The setting can lower the count but not raise it. With two TMUs, 1, 0 or a negative number
  // leaves one, and 2 or more changes nothing.
  if (EnvInt("RX_ENV_GLIDE_TMU_COUNT", 10, &v) && v < count) {
    count = (v < 1 || v > 2) ? 1 : (int)v;
  }
  // A forced count never leaves the minimum TMU outside the range.
  if (u->tmu_min >= count) u->tmu_min = 0;
  if (count != texelfx) {
    fprintf(stderr, "RXL_prl_config_unit: TMU count forced from %d to %d\n", texelfx, count);
  }
  u->tmu_count = count;
}

// This board draws into a window, so opening the unit looks up a window handle for it. It is
// driven as one TMU however many chips it reports, and the board describes its texture memory
// once, not per chip.
void ConfigSst96(GlideUnit *u, const GrSst96Config_t &c) {
  u->windowed = 1;
  u->memory_mb = c.fbRam;
  u->tmu_count = 1;
  u->sli = 0;
  for (int t = 0; t < c.nTexelfx && t < RXP_GLIDE_MAX_TMUS; t++)
    u->tmu[t].memory_mb = c.tmuConfig.tmuRam;
  // With no chip reported the loop above does not run, yet tmu_count is still 1; without this, TMU
  // 0 would end up with an empty memory pool.
  if (c.nTexelfx < 1) u->tmu[0].memory_mb = c.tmuConfig.tmuRam;
  u->max_width = u->default_width = 640;
  u->max_height = u->default_height = 480;
}

// Replaces the unit's size with the one from the environment, if set. The maximum size must
// already be known, since a request is held against it.
void ApplyResolutionSetting(GlideUnit *u) {
  const char *v = PLAT_env_get("RX_ENV_RESOLUTION_DEFAULT");
  if (!v || !*v) return;
  const GlideResolutionRow *row;
  if (strcasecmp(v, "default") == 0) {
    row = &resolution_table[resolution_default_row];
  } else {
    char *end = nullptr;
    long w = strtol(v, &end, 10);
    const char *p = end;
    // One separator is skipped, so "800x600", "800,600" and "800:600" read alike; strtol passes
    // over blanks itself, so "800 600" works too.
    if (*p == ',' || *p == ':' || *p == 'x' || *p == 'X') p++;
    long h = strtol(p, &end, 10);
    // If either side is too large, both are replaced, so the shape of the request is not kept:
    // "1600x200" on a 1024x768 board becomes 1024x768.
    if (w > u->max_width || h > u->max_height) {
      w = u->max_width;
      h = u->max_height;
    }
    row = RXP_prl_resolution_lookup((int)w, (int)h);
  }
  u->width = row->width;
  u->height = row->height;
  u->resolution_code = row->code;
}

void ApplyRefreshSetting(GlideUnit *u) {
  const char *v = PLAT_env_get("RX_ENV_REFRESH_DEFAULT");
  if (!v || !*v) return;
  const GlideRefreshRow *row;
  if (strcasecmp(v, "default") == 0) {
    row = &refresh_table[refresh_default_row];
  } else {
    // Base 0 also accepts hexadecimal and octal. The limits keep the value intact through the cast
    // to int, and -1 still reaches the lookup as negative, which selects the default row. Text
    // without a number reads as 0 and picks the no-refresh row.
    long hz = strtol(v, nullptr, 0);
    if (hz > 100000) hz = 100000;
    if (hz < -1) hz = -1;
    row = RXP_prl_refresh_lookup((int)hz);
  }
  u->refresh_hz = row->hz;
  u->refresh_code = row->code;
}

// Sets up one unit from the query. The order matters: the board type gives memory, TMU count and
// limits, the pools and default mode are derived from those, the environment then overrides the
// mode, and texture memory is initialised once the pools are known.
void ConfigUnit(GlideUnit *u, const GrHwConfiguration &hw, int i) {
  GrSstType type = hw.SSTs[i].type;
  // The flag is shared by all units: one such board sets it, and only the next hardware start
  // clears it.
  if (type == GR_SSTTYPE_VOODOO && hw.SSTs[i].sstBoard.VoodooConfig.fbiRev > 5)
    rxp_glide_voodoo2_class = 1;
  u->board_type = type;
  if (type == GR_SSTTYPE_VOODOO) {
    ConfigPassThroughBoard(u, hw.SSTs[i].sstBoard.VoodooConfig);
  } else if (type == GR_SSTTYPE_Voodoo2) {
    ConfigPassThroughBoard(u, hw.SSTs[i].sstBoard.Voodoo2Config);
  } else if (type == GR_SSTTYPE_SST96) {
    ConfigSst96(u, hw.SSTs[i].sstBoard.SST96Config);
  } else {
    // A board of another type gets no TMUs, so the pool loop below does nothing for it.
    u->memory_mb = 0;
    u->tmu_count = 0;
    u->sli = 0;
  }
  for (int t = 0; t < u->tmu_count; t++) {
    u->tmu[t].pool_start = 0;
    // Megabytes become bytes: 4 MB gives a pool from 0 to 4194304.
    u->tmu[t].pool_end = (uint32_t)u->tmu[t].memory_mb * 1048576u;
  }
  const GlideResolutionRow *res = RXP_prl_resolution_lookup(u->default_width, u->default_height);
  u->width = res->width;
  u->height = res->height;
  u->resolution_code = res->code;
  const GlideRefreshRow *ref = RXP_prl_refresh_lookup(60);
  u->refresh_hz = ref->hz;
  u->refresh_code = ref->code;
  ApplyRefreshSetting(u);
  ApplyResolutionSetting(u);
  RXP_prl_tmem_init_unit(u);
  u->open = 0;
}

const char *BoardTypeName(int type) {
  static const char *const names[] = {"voodoo", "sst96", "at3d", "voodoo"};
  return type >= 0 && type <= 3 ? names[type] : "(unknown)";
}

// Prints what the query returned, not what the units were given, so forced TMU counts and doubled
// SLI memory do not show here.
void DumpConfig(const GrHwConfiguration &hw) {
  printf("RXL_prl_dump_3dfx: 3DFX configuration:\n");
  printf("    number of boards: %d\n", hw.num_sst);
  for (int i = 0; i < hw.num_sst && i < RXP_GLIDE_MAX_UNITS; i++) {
    int type = hw.SSTs[i].type;
    printf("    board %d:\n", i);
    printf("        board type: %s\n", BoardTypeName(type));
    if (type == GR_SSTTYPE_VOODOO || type == GR_SSTTYPE_Voodoo2) {
      // Both board types are read through the Voodoo member, in line with ConfigPassThroughBoard,
      // which takes either one as the same structure.
      const GrVoodooConfig_t &c = hw.SSTs[i].sstBoard.VoodooConfig;
      printf("        FB RAM: %d MB\n", c.fbRam);
      printf("        Pixelfx (FB) rev: %d\n", c.fbiRev);
      printf("        texelFX chips: %d\n", c.nTexelfx);
      printf("        SLI Detect: %d MB\n", c.sliDetect);
      for (int t = 0; t < c.nTexelfx && t < GLIDE_NUM_TMU; t++) {
        printf("        texelFX chip %d:\n", t);
        printf("            texelFX chip rev: %d\n", c.tmuConfig[t].tmuRev);
        printf("            texelFX chip ram: %d MB\n", c.tmuConfig[t].tmuRam);
      }
    } else if (type == GR_SSTTYPE_SST96) {
      const GrSst96Config_t &c = hw.SSTs[i].sstBoard.SST96Config;
      printf("        FB RAM: %d MB\n", c.fbRam);
      printf("        texelFX chips: %d\n", c.nTexelfx);
      for (int t = 0; t < c.nTexelfx && t < GLIDE_NUM_TMU; t++) {
        printf("        texelFX chip %d:\n", t);
        printf("            texelFX chip rev: %d\n", c.tmuConfig.tmuRev);
        printf("            texelFX chip ram: %d MB\n", c.tmuConfig.tmuRam);
      }
    } else if (type > 3) {
      int first_word;
      memcpy(&first_word, &hw.SSTs[i].sstBoard, sizeof(first_word));
      printf("        board rev: %d\n", first_word);
    }
  }
}

}  // namespace

// An exact rate wins, then the nearest lower one, then the nearest higher: 95 gives 90 and 110
// gives 100. As the zero row lies below every positive rate, 50 gives the no-refresh row and not
// 60.
const GlideRefreshRow *RXP_prl_refresh_lookup(int hz) {
  const int n = table_rows(refresh_table);
  if (hz < 0) return &refresh_table[refresh_default_row];
  const GlideRefreshRow *below = nullptr, *above = nullptr;
  for (int i = 0; i < n; i++) {
    const GlideRefreshRow *r = &refresh_table[i];
    if (r->hz == hz) return r;
    if (r->hz < hz && (!below || r->hz > below->hz)) below = r;
    if (r->hz > hz && (!above || r->hz < above->hz)) above = r;
  }
  if (below) return below;
  if (above) return above;
  return &refresh_table[0];
}

const GlideResolutionRow *RXP_prl_resolution_lookup(int w, int h) {
  const int n = table_rows(resolution_table);
  if (w < 0 || h < 0) return &resolution_table[resolution_default_row];
  const GlideResolutionRow *below = nullptr, *above = nullptr;
  for (int i = 0; i < n; i++) {
    const GlideResolutionRow *r = &resolution_table[i];
    if (r->width == w && r->height == h) return r;
    // A row replaces the best so far only if it is at least as large both ways. For 700x500 the
    // scan reaches 512x384, passes over 640x200 and 640x350 as too low, then takes 640x400 and
    // finally 640x480.
    if (r->width <= w && r->height <= h &&
        (!below || (r->width >= below->width && r->height >= below->height)))
      below = r;
    if (r->width >= w && r->height >= h &&
        (!above || (r->width <= above->width && r->height <= above->height)))
      above = r;
  }
  if (below) return below;
  if (above) return above;
  return &resolution_table[0];
}

// Fills the shared settings and must run before the units are opened, which read the dither, gamma
// and single-buffer values.
void RXL_prl_init_from_env(void) {
  GlideSettings &s = rxp_glide_settings;
  const char *v = PLAT_env_get("PRISMEL_VERBOSITY");
  s.verbosity = (v && *v) ? atoi(v) : 1;
  s.lod_blend = EnvOn("RX_ENV_TEXTURE_LOD_BLEND", 1);
  s.mipmap = EnvOn("RX_ENV_TEXTURE_MIPMAP", 1);
  v = PLAT_env_get("RX_ENV_PRL_VERTEX_POOLING");
  // The sense is reversed here: the flag is set only by a value starting with "0", so an unset
  // variable leaves pooling on.
  s.vertex_pooling_off = v && v[0] == '0';
  s.single_buffer = EnvOn("RX_ENV_SINGLE_BUFFER", 0);
  s.mipmap_dither = EnvOn("RX_ENV_MIPMAP_DITHER", 0);
  s.specular_disable = EnvOn("RX_ENV_SPECULAR_DISABLE", 0);
  s.detail_via_ia = EnvOn("RX_ENV_PRL_DETAIL_VIA_IA", 1);
  long one = 0;
  EnvInt("RX_ENV_TEXTURE_ONE_TMU_EACH", 10, &one);
  s.one_tmu_each = (int)one;
  if (s.one_tmu_each) {
    fprintf(stderr, "RXL_prl_init_from_env: textures forced to reside in a single TMU each\n");
    if (s.one_tmu_each == 2)
      fprintf(stderr, "RXL_prl_init_from_env:     however, tri-linear still allowed\n");
  }
  v = PLAT_env_get("RX_ENV_GAMMA");
  // Zero means no correction was asked for; opening a unit sets the gamma only when it is above
  // zero.
  s.gamma = (v && *v) ? strtof(v, nullptr) : 0.0f;
}

// Returns 0 with unit 0 current and its board selected, or -1 when no board can be used. No screen
// is opened here; that waits for the unit's first use.
int RXP_prl_init_hw(void) {
  if (!glide_initialised) {
    grGlideInit();
    glide_initialised = 1;
  }
  for (int i = 0; i < RXP_GLIDE_MAX_UNITS; i++) rxp_glide_units[i].board = i;
  rxp_glide_unit_count = 0;
  rxp_glide_unit_current = nullptr;
  rxp_glide_voodoo2_class = 0;

  GrHwConfiguration hw;
  memset(&hw, 0, sizeof(hw));
  if (!grSstQueryHardware(&hw)) {
    fprintf(stderr, "RXP_prl_init_hw: grSstQueryHardware failed\n");
    return -1;
  }
  int count = hw.num_sst;
  if (count < 0) {
    fprintf(stderr, "Glide's grSstQueryHardware num_sst returned as %d\n", count);
    return -1;
  }
  if (count > RXP_GLIDE_MAX_UNITS) {
    fprintf(stderr, "Glide's grSstQueryHardware num_sst forced from %d to %d\n", count,
            RXP_GLIDE_MAX_UNITS);
    count = RXP_GLIDE_MAX_UNITS;
  }
  // A board count of zero leaves no unit to drive: nothing can be drawn.
  if (count == 0) return -1;

  RXP_prl_tmem_reset();
  rxp_glide_tmu_free_count = RXP_GLIDE_MAX_TMUS;
  for (int i = 0; i < count; i++) {
    GlideUnit *u = &rxp_glide_units[i];
    // The old texture memory is released before the next line wipes the unit, and the board number
    // is put back after it.
    RXP_prl_tmem_release_unit(u);
    *u = GlideUnit{};
    u->board = i;
    ConfigUnit(u, hw, i);
    int free_tmus = u->tmu_count - u->tmu_min;
    // Keeps the smallest number of usable TMUs over all units: boards with 2 and 1 give 1. The
    // first unit always replaces the starting value.
    if (i == 0 || free_tmus < rxp_glide_tmu_free_count) rxp_glide_tmu_free_count = free_tmus;
  }
  rxp_glide_unit_count = count;
  if (EnvOn("RX_ENV_DUMP_CONFIG", 0)) DumpConfig(hw);

  RXP_prl_glide_select(0);
  rxp_glide_unit_current = &rxp_glide_units[0];
  rxp_glide_swap_interval = SwapIntervalSetting();
  return 0;
}
