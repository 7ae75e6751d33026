// Texture memory per TMU: sizes, downloads (refused past the end of the
// TMU's memory), NCC tables and palettes, texture sources and texel fetch.
#include <cstdio>
#include <cstring>

#include "glide_local.h"
#include "glide_queue.h"

// Gives the unit's memory and caches, or null when no board is selected or the number lies outside
// the board's tmu_count. Callers take null as a failed or ignored call, so the bounds check is
// made here before b->tmu is indexed.
static GLD_tmu *gld_tmu(int tmu) {
  GLD_board *b = GLD_current();
  if (!b || tmu < 0 || tmu >= b->profile.tmu_count) return nullptr;
  return &b->tmu[tmu];
}

// Accepts units up to GLIDE_NUM_TMU, not just those the board has, so settings for an absent unit
// are still recorded. state_written is set here, before the caller has checked its other
// arguments, so a call that then rejects its mode has marked the state as written too.
static KRV_glide_tmu_state *gld_tmu_state(int tmu) {
  GLD_board *b = GLD_current();
  if (!b || tmu < 0 || tmu >= GLIDE_NUM_TMU) return nullptr;
  b->state_written = 1;
  return &b->state.tmu[tmu];
}

struct GLD_format_size_row {
  int format, bytes;  // 0: reserved
};
// Indexed directly by the format number. The format column is not compared at lookup, so the rows
// must stay in the numeric order of the GR_TEXFMT values.
static const GLD_format_size_row gld_format_sizes[] = {
    {GR_TEXFMT_RGB_332, 1},   {GR_TEXFMT_YIQ_422, 1},    {GR_TEXFMT_ALPHA_8, 1},
    {GR_TEXFMT_INTENSITY_8, 1}, {GR_TEXFMT_ALPHA_INTENSITY_44, 1}, {GR_TEXFMT_P_8, 1},
    {GR_TEXFMT_RSVD0, 0},     {GR_TEXFMT_RSVD1, 0},      {GR_TEXFMT_ARGB_8332, 2},
    {GR_TEXFMT_AYIQ_8422, 2}, {GR_TEXFMT_RGB_565, 2},    {GR_TEXFMT_ARGB_1555, 2},
    {GR_TEXFMT_ARGB_4444, 2}, {GR_TEXFMT_ALPHA_INTENSITY_88, 2}, {GR_TEXFMT_AP_88, 2},
    {GR_TEXFMT_RSVD2, 0},
};

// Zero stands for both an out-of-range number and a reserved format; gld_level_args_ok relies on
// that to refuse either.
int GLD_tex_bytes_per_texel(int format) {
  if (format < 0 || format > GR_TEXFMT_RSVD2) return 0;
  return gld_format_sizes[format].bytes;
}

// Kept in the caller's registers: a size written through pointers and read
// straight back as one wider load stalls on the stores.
static inline void gld_level_dims(int lod, int aspect, int &w, int &h) {
  int longest = 256 >> lod;
  // Aspect numbers run from 0 (8x1) to 6 (1x8), so d runs from 3 to -3 and its sign tells which
  // side is the longer. For lod 3 and aspect 1, longest is 32 and d is 2, giving 32x8.
  int d = 3 - aspect;  // log2(width / height)
  if (d >= 0) {
    w = longest;
    // The short side stops at one texel: lod 7 with aspect 0 has longest 2, and 2 >> 3 would give
    // a height of 0.
    h = longest >> d ? longest >> d : 1;
  } else {
    h = longest;
    w = longest >> -d ? longest >> -d : 1;
  }
}

void GLD_tex_level_size(int lod, int aspect, int *w, int *h) {
  gld_level_dims(lod, aspect, *w, *h);
}

// LOD numbers grow as the levels shrink (0 is 256 texels, 8 is one), hence large_lod <= small_lod.
// Passing this check also keeps the shifts in gld_level_dims in range and the texel size above
// zero.
static bool gld_level_args_ok(int small_lod, int large_lod, int aspect, int format) {
  return large_lod >= GR_LOD_256 && small_lod <= GR_LOD_1 && large_lod <= small_lod &&
         aspect >= GR_ASPECT_8x1 && aspect <= GR_ASPECT_1x8 && GLD_tex_bytes_per_texel(format) > 0;
}

// Levels are split by the parity of their number: the even half holds sizes 256, 64, 16, 4 and 1,
// the odd half 128, 32, 8 and 2.
static bool gld_in_mask(int lod, FxU32 mask) {
  return (mask & ((lod & 1) ? GR_MIPMAPLEVELMASK_ODD : GR_MIPMAPLEVELMASK_EVEN)) != 0;
}

static uint32_t gld_level_bytes(int lod, int aspect, int format) {
  int w, h;
  GLD_tex_level_size(lod, aspect, &w, &h);
  return (uint32_t)(w * h * GLD_tex_bytes_per_texel(format));
}

// Bytes of the levels from large_lod down to (not including) stop_lod that
// the mask holds.
static uint32_t gld_levels_bytes(int large_lod, int stop_lod, int aspect, int format, FxU32 mask) {
  uint32_t total = 0;
  // Leaving out stop_lod lets one sum serve two uses: small_lod + 1 gives the size of a whole
  // mipmap, and a level's own number gives its offset within one. For square 16-bit levels 0 and 1
  // this is 131072 + 32768 = 163840 bytes, or 131072 with the even mask.
  for (int lod = large_lod; lod < stop_lod; lod++)
    if (gld_in_mask(lod, mask)) total += gld_level_bytes(lod, aspect, format);
  return total;
}

// Formatted only for the call log: the game names a source before most
// primitives, and the text would cost more than the call.
static const char *gld_info_text(const GrTexInfo *info, char *buf, size_t n) {
  // The arguments of GLD_log are evaluated before the call, so the test for an enabled log has to
  // be made here to save the formatting.
  if (!GLD_log_on()) return "";
  if (!info) return "null";
  // Four ints of up to 11 characters with the punctuation and terminator need at most 53 bytes,
  // which fits the callers' 64-byte buffers.
  snprintf(buf, n, "{%d, %d, %d, %d}", info->smallLod, info->largeLod, info->aspectRatio,
           info->format);
  return buf;
}

FxU32 grTexMinAddress(GrChipID_t tmu) {
  GLD_log("grTexMinAddress(%d)", tmu);
  return 0;
}

FxU32 grTexMaxAddress(GrChipID_t tmu) {
  GLD_log("grTexMaxAddress(%d)", tmu);
  GLD_tmu *t = gld_tmu(tmu);
  // The last byte's address, not the size: 2097152 bytes of memory give 2097151. A missing unit
  // gives 0.
  return t ? t->size - 1 : 0;
}

FxU32 grTexCalcMemRequired(GrLOD_t small_lod, GrLOD_t large_lod, GrAspectRatio_t aspect,
                           GrTextureFormat_t format) {
  GLD_log("grTexCalcMemRequired(%d, %d, %d, %d)", small_lod, large_lod, aspect, format);
  if (!gld_level_args_ok(small_lod, large_lod, aspect, format)) return 0;
  // The sum stops before its second argument, so small_lod + 1 includes the smallest level. A
  // square 8-bit mipmap from 256 down to 1 needs 87381 bytes.
  return gld_levels_bytes(large_lod, small_lod + 1, aspect, format, GR_MIPMAPLEVELMASK_BOTH);
}

FxU32 grTexTextureMemRequired(FxU32 even_odd_mask, GrTexInfo *info) {
  char text[64];
  GLD_log("grTexTextureMemRequired(%u, %s)", even_odd_mask, gld_info_text(info, text, sizeof text));
  if (!info || !gld_level_args_ok(info->smallLod, info->largeLod, info->aspectRatio, info->format))
    return 0;
  return gld_levels_bytes(info->largeLod, info->smallLod + 1, info->aspectRatio, info->format,
                          even_odd_mask);
}

FxU32 guTexMemQueryAvail(GrChipID_t tmu) {
  GLD_log("guTexMemQueryAvail(%d)", tmu);
  // This device has no utility allocator handing out memory, so all of it
  // is available.
  GLD_tmu *t = gld_tmu(tmu);
  return t ? t->size : 0;
}

// A download may have overwritten the texels the unit's current source reads. Resolving again
// derives the levels from the unchanged state, but it also resets cache.current and moves the
// serial on, so the next triangle builds its set-up anew.
static void gld_resolve_after_download(int tmu) {
  GLD_board *b = GLD_current();
  if (b && tmu >= 0 && tmu < b->profile.tmu_count && b->state.tmu[tmu].sourced)
    GLD_tex_resolve_source(b, tmu);
}

void grTexDownloadMipMap(GrChipID_t tmu, FxU32 start_address, FxU32 even_odd_mask,
                         GrTexInfo *info) {
  GLD_sync(GLD_current());  // no queued triangle samples the old texels
  char text[64];
  GLD_tmu *t = gld_tmu(tmu);
  bool ok = t && info && info->data &&
            gld_level_args_ok(info->smallLod, info->largeLod, info->aspectRatio, info->format) &&
            (even_odd_mask & GR_MIPMAPLEVELMASK_BOTH) != 0;
  uint32_t need = ok ? gld_levels_bytes(info->largeLod, info->smallLod + 1, info->aspectRatio,
                                        info->format, even_odd_mask)
                     : 0;
  // Added in 64 bits because a start address near the top of the 32-bit range would wrap to a
  // small sum and pass. A mipmap ending exactly at the end of memory is accepted. The leading ok
  // keeps a null t from being read.
  ok = ok && (uint64_t)start_address + need <= t->size;
  GLD_log("grTexDownloadMipMap(%d, %u, %u, %s)%s", tmu, start_address, even_odd_mask,
          gld_info_text(info, text, sizeof text), ok ? "" : " -> FAIL");
  // The whole size is checked before the first copy, so a refused download leaves the texture
  // memory untouched.
  if (!ok) return;
  const uint8_t *src = (const uint8_t *)info->data;
  uint32_t dst = start_address;
  for (int lod = info->largeLod; lod <= info->smallLod; lod++) {
    uint32_t n = gld_level_bytes(lod, info->aspectRatio, info->format);
    // The caller's data holds all levels from largeLod to smallLod, while the TMU stores just
    // those in the mask, packed together. src therefore advances past skipped levels and dst does
    // not. With square 8-bit levels 0 to 2 and the even mask, level 2 is read from byte 81920 of
    // the data and written at start_address + 65536.
    if (gld_in_mask(lod, even_odd_mask)) {
      memcpy(t->mem + dst, src, n);
      // The range is half-open: its end is one past the last byte written.
      GLD_texcache_drop_range(t, dst, (uint64_t)dst + n);
      dst += n;
    }
    src += n;
  }
  gld_resolve_after_download(tmu);
}

// Common body of the whole-level and partial downloads; name is the text the call log shows.
// start_address is where the whole mipmap begins, not this level, whose place is computed from
// large_lod and the mask.
static void gld_download_level(const char *name, GrChipID_t tmu, FxU32 start_address,
                               GrLOD_t this_lod, GrLOD_t large_lod, GrAspectRatio_t aspect,
                               GrTextureFormat_t format, FxU32 even_odd_mask, void *data,
                               int start_row, int end_row) {
  GLD_sync(GLD_current());  // no queued triangle samples the old texels
  GLD_tmu *t = gld_tmu(tmu);
  // this_lod takes the place of the smallest level in the check, so it may not be larger than
  // large_lod's level. A level the mask leaves out is refused as a failure rather than skipped.
  bool ok = t && data && gld_level_args_ok(this_lod, large_lod, aspect, format) &&
            gld_in_mask(this_lod, even_odd_mask);
  int w = 0, h = 0;
  if (ok) GLD_tex_level_size(this_lod, aspect, &w, &h);
  // A negative end row means the last row, so this has to follow the size lookup. The log line
  // then shows the resolved row, such as 63 for a level 64 high.
  if (end_row < 0) end_row = h - 1;
  ok = ok && start_row >= 0 && start_row <= end_row && end_row < h;
  uint32_t row_bytes = ok ? (uint32_t)(w * GLD_tex_bytes_per_texel(format)) : 0;
  // Counts the larger levels the mask holds, the same packing grTexDownloadMipMap uses, so levels
  // sent singly land where a full download puts them. For square 16-bit texels with large_lod 0,
  // this_lod 2 and the even mask, the offset is 131072; row 10 of 128-byte rows adds 1280.
  uint32_t offset = ok ? gld_levels_bytes(large_lod, this_lod, aspect, format, even_odd_mask) : 0;
  uint64_t first = (uint64_t)start_address + offset + (uint64_t)start_row * row_bytes;
  uint64_t count = (uint64_t)(end_row - start_row + 1) * row_bytes;
  // If an earlier check failed, row_bytes is 0 and first and count mean nothing; ok keeps them
  // from being used.
  ok = ok && first + count <= t->size;
  GLD_log("%s(%d, %u, %d, %d, %d, %d, %u, %s, %d, %d)%s", name, tmu, start_address, this_lod,
          large_lod, aspect, format, even_odd_mask, data ? "ptr" : "null", start_row, end_row,
          ok ? "" : " -> FAIL");
  if (!ok) return;
  // Partial downloads take the rows of the level from start_row on, as the
  // data pointer addresses them.
  memcpy(t->mem + first, (const uint8_t *)data + (size_t)start_row * row_bytes, (size_t)count);
  GLD_texcache_drop_range(t, first, first + count);
  gld_resolve_after_download(tmu);
}

void grTexDownloadMipMapLevel(GrChipID_t tmu, FxU32 start_address, GrLOD_t this_lod,
                              GrLOD_t large_lod, GrAspectRatio_t aspect_ratio,
                              GrTextureFormat_t format, FxU32 even_odd_mask, void *data) {
  gld_download_level("grTexDownloadMipMapLevel", tmu, start_address, this_lod, large_lod,
                     aspect_ratio, format, even_odd_mask, data, 0, -1);
}

void grTexDownloadMipMapLevelPartial(GrChipID_t tmu, FxU32 start_address, GrLOD_t this_lod,
                                     GrLOD_t large_lod, GrAspectRatio_t aspect_ratio,
                                     GrTextureFormat_t format, FxU32 even_odd_mask, void *data,
                                     int start_row, int end_row) {
  gld_download_level("grTexDownloadMipMapLevelPartial", tmu, start_address, this_lod, large_lod,
                     aspect_ratio, format, even_odd_mask, data, start_row, end_row);
}

static int gld_clamp255(int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

// Expands an NCC table into 256 ready colours, 0x00RRGGBB. The top four bits of the texel byte
// pick the y entry, the next two the i row and the lowest two the q row: 0xb6 takes y 11, i 1 and
// q 2. It must run again whenever t->ncc[which] changes.
static void gld_ncc_build(GLD_tmu *t, int which) {
  const GuNccTable &n = t->ncc[which];
  for (int v = 0; v < 256; v++) {
    int y = n.yRGB[v >> 4];
    const FxI16 *i = n.iRGB[(v >> 2) & 3];
    const FxI16 *q = n.qRGB[v & 3];
    // The i and q entries are signed, so a sum can fall outside 0..255 and would spill into the
    // neighbouring channels without the clamp.
    int r = gld_clamp255(y + i[0] + q[0]);
    int g = gld_clamp255(y + i[1] + q[1]);
    int b = gld_clamp255(y + i[2] + q[2]);
    t->ncc_rgb[which][v] = (uint32_t)(r << 16 | g << 8 | b);
  }
}

void grTexDownloadTable(GrChipID_t tmu, GrTexTable_t type, void *data) {
  GLD_sync(GLD_current());  // no queued triangle samples the old texels
  GLD_log("grTexDownloadTable(%d, %d, %s)", tmu, type, data ? "ptr" : "null");
  GLD_tmu *t = gld_tmu(tmu);
  if (!t || !data) return;
  // The type doubles as the index into t->ncc and t->ncc_rgb, so the two NCC types must stay 0 and
  // 1. A type that is neither of these nor the palette is ignored.
  if (type == GR_TEXTABLE_NCC0 || type == GR_TEXTABLE_NCC1) {
    memcpy(&t->ncc[type], data, sizeof(GuNccTable));
    // The expansion reads t->ncc, so it comes after the copy.
    gld_ncc_build(t, type);
    GLD_texcache_drop_tables(t, false);
  } else if (type == GR_TEXTABLE_PALETTE) {
    const GuTexPalette *p = (const GuTexPalette *)data;
    // The top byte of each entry is dropped, leaving 24-bit colours.
    for (int i = 0; i < 256; i++) t->palette[i] = p->data[i] & 0xffffff;
    GLD_texcache_drop_tables(t, true);
  }
}

void grTexNCCTable(GrChipID_t tmu, GrNCCTable_t table) {
  GLD_log("grTexNCCTable(%d, %d)", tmu, table);
  KRV_glide_tmu_state *s = gld_tmu_state(tmu);
  // Any other table number leaves the earlier choice in place.
  if (s && (table == GR_NCCTABLE_NCC0 || table == GR_NCCTABLE_NCC1)) s->ncc_table = table;
}

// Turns the recorded source state into the per-level record in the unit's source. The arrays are
// indexed before tmu is checked, so callers must pass a number within them.
void GLD_tex_resolve_source(GLD_board *b, int tmu) {
  GLD_source &src = b->tmu[tmu].source;
  const KRV_glide_tmu_state &s = b->state.tmu[tmu];
  // Done before the validity checks, so that a source which turns out unusable also displaces the
  // one used before.
  b->tmu[tmu].cache.current = -1;
  b->tmu[tmu].serial++;
  const GrTexInfo &info = s.info;
  if (!s.sourced || tmu >= b->profile.tmu_count ||
      !gld_level_args_ok(info.smallLod, info.largeLod, info.aspectRatio, info.format) ||
      (s.even_odd & GR_MIPMAPLEVELMASK_BOTH) == 0) {
    memset(&src, 0, sizeof src);
    return;
  }
  // Each level's fields are written once, zero outside the source's levels:
  // a source is resolved at every texture change, and clearing the whole
  // record first (a string store) cost more than the levels themselves.
  const int bpt = GLD_tex_bytes_per_texel(info.format);
  // Kept in 64 bits so that the sum cannot wrap before it is compared with the memory size below.
  uint64_t offset = s.start_address;
  int present = 0;
  for (int lod = 0; lod < GLD_LOD_COUNT; lod++) {
    GLD_level &lv = src.level[lod];
    if (lod < info.largeLod || lod > info.smallLod) {
      lv = GLD_level{};
      continue;
    }
    int w, h;
    gld_level_dims(lod, info.aspectRatio, w, h);
    lv.width = w;
    lv.height = h;
    // Sides are powers of two, so side minus one works as a wrap mask: 64 gives 63, and a side of
    // 1 gives 0.
    lv.wmask = w - 1;
    lv.hmask = h - 1;
    // A level outside the mask keeps its dimensions but takes no memory, so offset stays put. This
    // must match how the downloads pack levels, or the later ones would be read from the wrong
    // place.
    if (!gld_in_mask(lod, s.even_odd)) {
      lv.present = 0;
      lv.offset = 0;
      continue;
    }
    lv.present = 1;
    lv.offset = (uint32_t)offset;
    offset += (uint32_t)(w * h * bpt);
    present++;
  }
  // A source that would read past the TMU's memory, or holds no level, is
  // not used: the unit then reads as transparent black.
  if (!present || offset > b->tmu[tmu].size) {
    memset(&src, 0, sizeof src);
    return;
  }
  src.format = info.format;
  src.bytes_per_texel = bpt;
  src.large_lod = info.largeLod;
  src.small_lod = info.smallLod;
  src.valid = 1;
}

void grTexSource(GrChipID_t tmu, FxU32 start_address, FxU32 even_odd_mask, GrTexInfo *info) {
  char text[64];
  GLD_log("grTexSource(%d, %u, %u, %s)", tmu, start_address, even_odd_mask,
          gld_info_text(info, text, sizeof text));
  GLD_board *b = GLD_current();
  if (!b || !info || tmu < 0 || tmu >= GLIDE_NUM_TMU) return;
  KRV_glide_tmu_state &s = b->state.tmu[tmu];
  // The same source again (the GL library names it before each primitive)
  // would resolve to the same levels; resolving moves the unit's serial,
  // which would make the next triangle build its set-up anew.
  if (s.sourced && s.start_address == start_address && s.even_odd == even_odd_mask &&
      s.info.smallLod == info->smallLod && s.info.largeLod == info->largeLod &&
      s.info.aspectRatio == info->aspectRatio && s.info.format == info->format)
    return;
  // Set after the early return, so naming the same source again does not count as a state change.
  b->state_written = 1;
  s.start_address = start_address;
  s.even_odd = even_odd_mask;
  s.info = *info;
  // The caller's texel pointer is not kept; resolving needs just the levels, aspect and format.
  s.info.data = nullptr;
  s.sourced = 1;
  // For a unit the board lacks, the state is recorded but there is nothing to resolve.
  if (tmu < b->profile.tmu_count) GLD_tex_resolve_source(b, tmu);
}

void grTexCombine(GrChipID_t tmu, GrCombineFunction_t rgb_function, GrCombineFactor_t rgb_factor,
                  GrCombineFunction_t alpha_function, GrCombineFactor_t alpha_factor,
                  FxBool rgb_invert, FxBool alpha_invert) {
  GLD_log("grTexCombine(%d, %d, %d, %d, %d, %d, %d)", tmu, rgb_function, rgb_factor,
          alpha_function, alpha_factor, rgb_invert, alpha_invert);
  KRV_glide_tmu_state *s = gld_tmu_state(tmu);
  if (!s) return;
  s->rgb_function = rgb_function;
  s->rgb_factor = rgb_factor;
  s->alpha_function = alpha_function;
  s->alpha_factor = alpha_factor;
  // Functions and factors are stored as given, while the inverts are reduced to 0 or 1.
  s->rgb_invert = rgb_invert ? 1 : 0;
  s->alpha_invert = alpha_invert ? 1 : 0;
}

// The utility form's rows: {rgb function, rgb factor, alpha function, alpha
// factor, invert}.
struct GLD_tex_combine_row {
  int rf, rfac, af, afac, invert;
};
// Indexed by the GR_TEXTURECOMBINE value, so the order must follow those constants and ONE must
// stay last, as the range check in grTexCombineFunction ends there. ONE is made as zero with the
// invert set.
static const GLD_tex_combine_row gld_tex_combines[] = {
    /* ZERO */ {GR_COMBINE_FUNCTION_ZERO, GR_COMBINE_FACTOR_NONE, GR_COMBINE_FUNCTION_ZERO, GR_COMBINE_FACTOR_NONE, 0},
    /* DECAL */ {GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_NONE, GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_NONE, 0},
    /* OTHER */ {GR_COMBINE_FUNCTION_SCALE_OTHER, GR_COMBINE_FACTOR_ONE, GR_COMBINE_FUNCTION_SCALE_OTHER, GR_COMBINE_FACTOR_ONE, 0},
    /* ADD */ {GR_COMBINE_FUNCTION_SCALE_OTHER_ADD_LOCAL, GR_COMBINE_FACTOR_ONE, GR_COMBINE_FUNCTION_SCALE_OTHER_ADD_LOCAL, GR_COMBINE_FACTOR_ONE, 0},
    /* MULTIPLY */ {GR_COMBINE_FUNCTION_SCALE_OTHER, GR_COMBINE_FACTOR_LOCAL, GR_COMBINE_FUNCTION_SCALE_OTHER, GR_COMBINE_FACTOR_LOCAL, 0},
    /* SUBTRACT */ {GR_COMBINE_FUNCTION_SCALE_OTHER_MINUS_LOCAL, GR_COMBINE_FACTOR_ONE, GR_COMBINE_FUNCTION_SCALE_OTHER_MINUS_LOCAL, GR_COMBINE_FACTOR_ONE, 0},
    /* DETAIL */ {GR_COMBINE_FUNCTION_BLEND, GR_COMBINE_FACTOR_ONE_MINUS_DETAIL_FACTOR, GR_COMBINE_FUNCTION_BLEND, GR_COMBINE_FACTOR_ONE_MINUS_DETAIL_FACTOR, 0},
    /* DETAIL_OTHER */ {GR_COMBINE_FUNCTION_BLEND, GR_COMBINE_FACTOR_DETAIL_FACTOR, GR_COMBINE_FUNCTION_BLEND, GR_COMBINE_FACTOR_DETAIL_FACTOR, 0},
    /* TRILINEAR_ODD */ {GR_COMBINE_FUNCTION_BLEND, GR_COMBINE_FACTOR_ONE_MINUS_LOD_FRACTION, GR_COMBINE_FUNCTION_BLEND, GR_COMBINE_FACTOR_ONE_MINUS_LOD_FRACTION, 0},
    /* TRILINEAR_EVEN */ {GR_COMBINE_FUNCTION_BLEND, GR_COMBINE_FACTOR_LOD_FRACTION, GR_COMBINE_FUNCTION_BLEND, GR_COMBINE_FACTOR_LOD_FRACTION, 0},
    /* ONE */ {GR_COMBINE_FUNCTION_ZERO, GR_COMBINE_FACTOR_NONE, GR_COMBINE_FUNCTION_ZERO, GR_COMBINE_FACTOR_NONE, 1},
};

void grTexCombineFunction(GrChipID_t tmu, GrTextureCombineFnc_t function) {
  GLD_log("grTexCombineFunction(%d, %d)", tmu, function);
  KRV_glide_tmu_state *s = gld_tmu_state(tmu);
  if (!s || function < 0 || function > GR_TEXTURECOMBINE_ONE) return;
  const GLD_tex_combine_row &r = gld_tex_combines[function];
  s->rgb_function = r.rf;
  s->rgb_factor = r.rfac;
  s->alpha_function = r.af;
  s->alpha_factor = r.afac;
  // A row has a single invert, applied to both colour and alpha; separate inverts need
  // grTexCombine.
  s->rgb_invert = r.invert;
  s->alpha_invert = r.invert;
}

void grTexFilterMode(GrChipID_t tmu, GrTextureFilterMode_t minfilter_mode,
                     GrTextureFilterMode_t magfilter_mode) {
  GLD_log("grTexFilterMode(%d, %d, %d)", tmu, minfilter_mode, magfilter_mode);
  KRV_glide_tmu_state *s = gld_tmu_state(tmu);
  if (!s) return;
  // Any non-zero mode is taken as bilinear, so the state holds one of two values.
  s->min_filter = minfilter_mode ? GR_TEXTUREFILTER_BILINEAR : GR_TEXTUREFILTER_POINT_SAMPLED;
  s->mag_filter = magfilter_mode ? GR_TEXTUREFILTER_BILINEAR : GR_TEXTUREFILTER_POINT_SAMPLED;
}

void grTexClampMode(GrChipID_t tmu, GrTextureClampMode_t s_clampmode,
                    GrTextureClampMode_t t_clampmode) {
  GLD_log("grTexClampMode(%d, %d, %d)", tmu, s_clampmode, t_clampmode);
  KRV_glide_tmu_state *s = gld_tmu_state(tmu);
  if (!s) return;
  // As with the filters, any non-zero mode counts as clamp.
  s->clamp_s = s_clampmode ? GR_TEXTURECLAMP_CLAMP : GR_TEXTURECLAMP_WRAP;
  s->clamp_t = t_clampmode ? GR_TEXTURECLAMP_CLAMP : GR_TEXTURECLAMP_WRAP;
}

void grTexMipMapMode(GrChipID_t tmu, GrMipMapMode_t mode, FxBool lod_blend) {
  GLD_log("grTexMipMapMode(%d, %d, %d)", tmu, mode, lod_blend);
  KRV_glide_tmu_state *s = gld_tmu_state(tmu);
  // An unknown mode drops the whole call, so lod_blend keeps its earlier value as well.
  if (!s || mode < GR_MIPMAP_DISABLE || mode > GR_MIPMAP_NEAREST_DITHER) return;
  s->mipmap_mode = mode;
  s->lod_blend = lod_blend ? 1 : 0;
}

void grTexLodBiasValue(GrChipID_t tmu, float bias) {
  GLD_log("grTexLodBiasValue(%d, %g)", tmu, bias);
  KRV_glide_tmu_state *s = gld_tmu_state(tmu);
  if (s) s->lod_bias = bias;
}

void grTexDetailControl(GrChipID_t tmu, int lod_bias, FxU8 detail_scale, float detail_max) {
  GLD_log("grTexDetailControl(%d, %d, %d, %g)", tmu, lod_bias, detail_scale, detail_max);
  KRV_glide_tmu_state *s = gld_tmu_state(tmu);
  if (!s) return;
  s->detail_bias = lod_bias;
  // The scale is capped at 7, so 9 is stored as 7; being unsigned, it needs no lower bound. The
  // bias and maximum are stored unchecked.
  s->detail_scale = detail_scale > 7 ? 7 : detail_scale;
  s->detail_max = detail_max;
}
