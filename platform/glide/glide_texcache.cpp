// Converted texture sources: every level of a source as 0xAARRGGBB texels,
// made once when a source is first drawn with and kept until a download
// overwrites its bytes (or a palette or NCC table it depends on changes).
// The span loop then samples any format with plain 32-bit loads.
#include <cstdlib>
#include <cstring>

#include "glide_inline.h"
#include "glide_local.h"
#include "glide_queue.h"

// Supplies a texture unit's current source as 32-bit texels, converting it only when no cached
// entry fits. GLD_texcache_current tries the entry used last, then the others, and on a miss
// converts into a free entry or the least recently used one. An entry is found by the texture
// state it was made from and dropped by the byte range it was read from. Dropping only clears its
// used mark, so the buffer serves the next conversion; GLD_texcache_free releases the buffers.
static bool gld_is_yiq(int format) {
  return format == GR_TEXFMT_YIQ_422 || format == GR_TEXFMT_AYIQ_8422;
}

static bool gld_is_palette(int format) { return format == GR_TEXFMT_P_8 || format == GR_TEXFMT_AP_88; }

static bool gld_entry_matches(const GLD_texcache_entry &e, const KRV_glide_tmu_state &st, int ncc) {
  return e.used && e.start_address == st.start_address && e.even_odd == st.even_odd &&
         e.small_lod == st.info.smallLod && e.large_lod == st.info.largeLod &&
         e.aspect == st.info.aspectRatio && e.format == st.info.format && e.ncc == ncc;
}

static void gld_convert(const GLD_tmu *t, const GLD_source &src, const KRV_glide_tmu_state &st,
                        int ncc, GLD_texcache_entry *e) {
  size_t total = 0;
  // The half-open byte range over all present levels, including gaps between them. With no level
  // present it ends up as first 0xFFFFFFFF and last 0, which no drop range overlaps.
  uint64_t first = UINT64_MAX, last = 0;
  for (int lod = src.large_lod; lod <= src.small_lod; lod++) {
    const GLD_level &lv = src.level[lod];
    if (!lv.present) continue;
    size_t n = (size_t)lv.width * (size_t)lv.height;
    total += n;
    if (lv.offset < first) first = lv.offset;
    uint64_t end = (uint64_t)lv.offset + n * (size_t)src.bytes_per_texel;
    if (end > last) last = end;
  }
  // The buffer only grows: a smaller source reuses it and leaves capacity alone.
  if (total > e->capacity) {
    free(e->texels);
    e->texels = (uint32_t *)malloc(total * sizeof(uint32_t));
    if (!e->texels) abort();
    e->capacity = total;
  }
  uint32_t *out = e->texels;
  // Levels that are not present keep a null pointer.
  memset(e->level, 0, sizeof e->level);
  for (int lod = src.large_lod; lod <= src.small_lod; lod++) {
    const GLD_level &lv = src.level[lod];
    if (!lv.present) continue;
    e->level[lod] = out;
    uint32_t n = (uint32_t)(lv.width * lv.height);
    for (uint32_t i = 0; i < n; i++)
      out[i] = GLD_tex_fetch(t, src.format, lv.offset + i * (uint32_t)src.bytes_per_texel, ncc < 0 ? 0 : ncc);
    out += n;
  }
  e->used = 1;
  e->first = (uint32_t)first;
  e->last = (uint32_t)last;
  e->start_address = st.start_address;
  e->even_odd = st.even_odd;
  e->small_lod = st.info.smallLod;
  e->large_lod = st.info.largeLod;
  e->aspect = st.info.aspectRatio;
  e->format = st.info.format;
  e->ncc = ncc;
}

const GLD_texcache_entry *GLD_texcache_current(GLD_board *b, int tmu) {
  if (tmu < 0 || tmu >= b->profile.tmu_count) return nullptr;
  GLD_tmu *t = &b->tmu[tmu];
  const GLD_source &src = t->source;
  if (!src.valid) return nullptr;
  const KRV_glide_tmu_state &st = b->state.tmu[tmu];
  // Formats without an NCC table use -1, so selecting another table does not make their entries
  // miss.
  int ncc = gld_is_yiq(src.format) ? st.ncc_table : -1;
  GLD_texcache &c = t->cache;
  c.clock++;
  if (c.current >= 0 && gld_entry_matches(c.entry[c.current], st, ncc)) {
    c.entry[c.current].last_use = c.clock;
    return &c.entry[c.current];
  }
  int pick = -1;
  for (int i = 0; i < GLD_TEXCACHE_ENTRIES && pick < 0; i++)
    if (gld_entry_matches(c.entry[i], st, ncc)) pick = i;
  if (pick < 0) {
    // A free entry, else the one unused for longest.
    pick = 0;
    for (int i = 0; i < GLD_TEXCACHE_ENTRIES; i++) {
      const GLD_texcache_entry &e = c.entry[i];
      if (!e.used) {
        pick = i;
        break;
      }
      if (e.last_use < c.entry[pick].last_use) pick = i;
    }
    // Must come before the conversion, which overwrites or frees the old texels.
    GLD_sync(b);  // a queued triangle may still sample the entry
    gld_convert(t, src, st, ncc, &c.entry[pick]);
    t->texels_serial++;
  }
  c.current = pick;
  c.entry[pick].last_use = c.clock;
  return &c.entry[pick];
}

void GLD_texcache_drop_range(GLD_tmu *t, uint64_t first, uint64_t last) {
  for (GLD_texcache_entry &e : t->cache.entry)
    if (e.used && first < e.last && e.first < last) e.used = 0;
  t->cache.current = -1;
  t->serial++;
  t->texels_serial++;
}

void GLD_texcache_drop_tables(GLD_tmu *t, bool palette) {
  for (GLD_texcache_entry &e : t->cache.entry)
    if (e.used && (palette ? gld_is_palette(e.format) : gld_is_yiq(e.format))) e.used = 0;
  t->cache.current = -1;
  t->serial++;
  t->texels_serial++;
}

void GLD_texcache_free(GLD_tmu *t) {
  for (GLD_texcache_entry &e : t->cache.entry) free(e.texels);
  // Clears the freed pointers and capacities too, so a later conversion allocates afresh.
  memset(&t->cache, 0, sizeof t->cache);
  t->cache.current = -1;
  t->texels_serial++;
}
