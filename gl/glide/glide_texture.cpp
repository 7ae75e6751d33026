// Glide texture manager, images: glTexImage2D converts a client image into
// the object's board image (every level from the largest on, in the Glide
// layout), places it in a TMU's texture memory and downloads it; the object
// free releases that memory on every unit. Also the game's image
// replacement entry and the shared NCC and palette tables.

#include <cstdio>
#include <cstdlib>
#include <utility>

#include "glide_tex_local.h"
#include "prl_local.h"

namespace {

// Indexed by table kind minus one. Each list is doubly linked and its entries are shared by
// textures through a use count.
GlideTable *table_lists[2];  // NCC tables, palettes
int allocation_failure_reported;

// Internal formats and their texel formats.
struct TexelFormatRow {
  GLint internal;
  int texel_format;
};
// GL_ALPHA maps to a format the texel converters do not produce; convert_level asks them for 8-bit
// intensity instead, which has the same one-byte layout.
const TexelFormatRow texel_formats[] = {
    {1, GR_TEXFMT_INTENSITY_8},
    {GL_DEPTH_COMPONENT, GR_TEXFMT_INTENSITY_8},
    {GL_LUMINANCE, GR_TEXFMT_INTENSITY_8},
    {2, GR_TEXFMT_ALPHA_INTENSITY_88},
    {GL_LUMINANCE_ALPHA, GR_TEXFMT_ALPHA_INTENSITY_88},
    {3, GR_TEXFMT_RGB_565},
    {GL_RGB, GR_TEXFMT_RGB_565},
    {4, GR_TEXFMT_ARGB_4444},
    {GL_RGBA, GR_TEXFMT_ARGB_4444},
    {GL_ALPHA, GR_TEXFMT_ALPHA_8},
};

// Returns -1 for an internal format not in the table, which define_level0 reports as
// GL_INVALID_ENUM.
int texel_format_of(GLint internal) {
  for (const TexelFormatRow &r : texel_formats)
    if (r.internal == internal) return r.texel_format;
  return -1;
}

// Two kinds of refusal: -1 is a known format that cannot be used here and becomes
// GL_INVALID_VALUE, 0 is an unknown one and becomes GL_INVALID_ENUM.
int components_of(GLenum format) {
  switch (format) {
    case 1: case GL_DEPTH_COMPONENT: case GL_RED: case GL_GREEN: case GL_BLUE: case GL_ALPHA:
    case GL_LUMINANCE:
      return 1;
    case 2: case GL_LUMINANCE_ALPHA: return 2;
    case 3: case GL_RGB: case GL_BGR_EXT: return 3;
    case 4: case GL_RGBA: case GL_ABGR_EXT: case GL_BGRA_EXT: return 4;
    case GL_COLOR_INDEX: case GL_STENCIL_INDEX: return -1;
    default: return 0;
  }
}

// The default covers the 32-bit integers and float. It relies on the caller having checked that
// the type lies between GL_BYTE and GL_FLOAT.
int type_bytes(GLenum type) {
  switch (type) {
    case GL_BYTE: case GL_UNSIGNED_BYTE: return 1;
    case GL_SHORT: case GL_UNSIGNED_SHORT: return 2;
    default: return 4;
  }
}

int unit_index(const GlideUnit *u) { return int(u - rxp_glide_units); }

// Offsets of every level from the largest, and the memory each mask needs.
void compute_sizes(GlideTexture *t) {
  uint32_t off = 0;
  for (int lod = 0; lod < RXP_GLIDE_LEVELS; lod++) {
    t->level_offset[lod] = off;
    // Levels larger than the largest one get the running offset, still 0, and take no room.
    if (lod < t->info.largeLod) continue;
    int w, h;
    RXP_glide_level_size(t, lod, &w, &h);
    off += uint32_t(w * h * t->texel_bytes);
  }
  // The image has room for every level down to the last, loaded or not, so loading a smaller one
  // later does not move the others. A 256x256 two-byte texture has its 128x128 level at 131072 and
  // its 64x64 level at 163840.
  t->image_size = off;
  // Board memory, unlike the image, counts only the levels from largeLod to smallLod, so smallLod
  // must be set before this function runs.
  uint32_t sizes[3] = {0, 0, 0};  // both, even, odd
  for (int lod = t->info.largeLod; lod <= t->info.smallLod; lod++) {
    int w, h;
    RXP_glide_level_size(t, lod, &w, &h);
    uint32_t n = uint32_t(w * h * t->texel_bytes);
    sizes[0] += n;
    sizes[(lod & 1) ? 2 : 1] += n;
  }
  static const char *const names[3] = {"size_both", "size_even", "size_odd"};
  static const FxU32 masks[3] = {GR_MIPMAPLEVELMASK_BOTH, GR_MIPMAPLEVELMASK_EVEN,
                                 GR_MIPMAPLEVELMASK_ODD};
  uint32_t *out[3] = {&t->size_both, &t->size_even, &t->size_odd};
  for (int k = 0; k < 3; k++) {
    // The sum over the levels is checked against Glide's own figure and the larger of the two is
    // kept, so a reservation is not smaller than either.
    uint32_t grouped = grTexTextureMemRequired(masks[k], &t->info);
    if (grouped != sizes[k])
      fprintf(stderr, "glTexImage2D: alloc disagreement for %s: grouped vs individual: %ld vs %d\n",
              names[k], long(grouped), int(sizes[k]));
    *out[k] = grouped > sizes[k] ? grouped : sizes[k];
  }
}

// The smallest level the board uses: the largest alone without mipmaps.
int small_lod_of(const TextureObject *obj, const GlideTexture *t) {
  if (obj->min_filter == GL_NEAREST || obj->min_filter == GL_LINEAR) return t->info.largeLod;
  // Takes the smallest level loaded so far, even when levels between it and the largest are still
  // absent.
  int small = t->info.largeLod;
  for (int lod = t->info.largeLod; lod < RXP_GLIDE_LEVELS; lod++)
    if (t->levels_loaded & (1u << lod)) small = lod;
  // Levels below GR_LOD_8 are left out of use. A texture whose largest level is already smaller
  // than that uses this one level.
  if (small > GR_LOD_8) small = t->info.largeLod > GR_LOD_8 ? t->info.largeLod : GR_LOD_8;
  return small;
}

// Each unit's hold of the object goes when its size or split changes.
void free_if_reshaped(TextureObject *obj, GlideTexture *t, uint32_t old_both, uint32_t old_even,
                      uint32_t old_odd, int old_split) {
  // Only growth counts: a smaller image still fits the memory it holds. A split object is judged
  // by its two halves, since each has its own block.
  bool grow = t->split ? (t->size_even > old_even || t->size_odd > old_odd)
                       : t->size_both > old_both;
  if (grow || t->split != old_split) RXP_glide_tex_free_all_units(obj);
}

// Scales (when the board size differs) and converts one level into the
// object's image. False after a recorded error.
bool convert_level(GlideTexture *t, int lod, int target_detail, GLsizei width, GLsizei height,
                   int comps, GLenum format, GLenum type, const GLvoid *pixels) {
  GlContext *gc = prlGc;
  int w, h;
  RXP_glide_level_size(t, lod, &w, &h);
  int align = gc->unpack.alignment > 0 ? gc->unpack.alignment : 1;
  int64_t row = int64_t(width) * comps * type_bytes(type);
  // Rounds the row up to the unpack alignment: 5 pixels of 3 bytes are 15 bytes, and 16 with an
  // alignment of 4.
  row = (row + align - 1) / align * align;
  const void *src = pixels;
  void *scaled = nullptr;
  // The client's level may differ from the board's size for it, in which case it is scaled in its
  // own format and type before conversion.
  if (width != w || height != h) {
    int64_t out_row = (int64_t(w) * comps * type_bytes(type) + align - 1) / align * align;
    scaled = R_malloc(size_t(out_row * h) + 8);
    // gluScaleImage lays out its output by the pack alignment.
    int pack = gc->pack.alignment;
    // Set to the alignment out_row was computed with, so the scaled rows lie where the converter
    // will look for them. The caller's value is put back straight after.
    gc->pack.alignment = align;
    gluScaleImage(format, width, height, type, pixels, w, h, type, scaled);
    gc->pack.alignment = pack;
    src = scaled;
    row = out_row;
  }
  GlideTexelConvertFn conv = RXP_prl_texel_converter(format, type);
  // The converter pads 16-bit rows to an even texel count; convert into a
  // scratch area and copy the rows packed, as the board lays them out.
  int64_t padded = (t->texel_bytes == 2 ? (w + 1) & ~1 : w) * t->texel_bytes;
  uint8_t *scratch = (uint8_t *)R_malloc(size_t(padded * h) + 8);
  int r = conv ? conv(comps, t->texel_format == GR_TEXFMT_ALPHA_8 ? GR_TEXFMT_INTENSITY_8
                                                                  : t->texel_format,
                      w, h, int(row), w, src, scratch + padded * h, scratch)
               : -1;
  R_free(scaled);
  uint8_t *dst = t->image + t->level_offset[lod];
  // Either a refused conversion or a level that would run past the image ends here, before
  // anything is written to the image.
  if (r != 0 || t->level_offset[lod] + uint32_t(w * h * t->texel_bytes) > t->image_size) {
    R_free(scratch);
    fprintf(stderr, "Varnel: glTexImage2D: internal error -- texture image memory exceeded\n");
    prl_error(GL_OUT_OF_MEMORY, "prltxgld", 2701);
    return false;
  }
  // The padding matters for narrow levels: at width 1 a 16-bit scratch row is 4 bytes, of which 2
  // are copied.
  for (int y = 0; y < h; y++)
    memcpy(dst + size_t(y) * size_t(w * t->texel_bytes), scratch + y * padded,
           size_t(w * t->texel_bytes));
  R_free(scratch);
  if (target_detail) {
    // A detail texture adds its difference from mid grey: store it inverted.
    for (int i = 0; i < w * h; i++) {
      if (t->texel_bytes != 2) break;
      uint16_t v;
      memcpy(&v, dst + 2 * i, 2);
      // Alpha becomes about one half and the colour is inverted, as the detail combine in
      // refresh_board takes alpha minus colour. In ARGB 4444, 0xF28A turns into 0x7D75; in the
      // intensity format, 0xFFC8 turns into 0x7F37.
      v = t->texel_format == GR_TEXFMT_ARGB_4444 ? uint16_t(0x7000 | (~v & 0x0fff))
                                                 : uint16_t(0x7f00 | (~v & 0x00ff));
      memcpy(dst + 2 * i, &v, 2);
    }
  }
  return true;
}

// Makes the object's image hold level 0 of the given size and format.
bool define_level0(TextureObject *obj, GlideTexture *t, GLint internal, GLsizei width,
                   GLsizei height, int detail) {
  int gw, gh, aspect, lod;
  // Yields the board's size, aspect and level for the client's size. From here on gw and gh
  // describe the board image, while width and height are kept just to judge later levels.
  if (RXP_prl_size_power_of_2(width, height, &gw, &gh, &aspect, &lod) != 0) {
    prl_error(GL_INVALID_VALUE, "prltxgld", 2117);
    return false;
  }
  int fmt = texel_format_of(internal);
  if (fmt < 0) {
    prl_error(GL_INVALID_ENUM, "prltxgld", 2327);
    return false;
  }
  if (fmt == GR_TEXFMT_ALPHA_8) prl_error(GL_INVALID_ENUM, "prltxgld", 2327);
  // Both formats a detail texture can get have an alpha field, which convert_level needs for its
  // one-half value.
  if (detail)
    fmt = !prl_detail_via_ia && fmt == GR_TEXFMT_RGB_565 ? GR_TEXFMT_ARGB_4444
                                                        : GR_TEXFMT_ALPHA_INTENSITY_88;
  // Compares the shape on the board, not the client's size. When it is the same, the other levels
  // and the memory held stay valid, and only this level needs replacing.
  bool same = obj->defined && t->info.largeLod == lod && t->info.aspectRatio == aspect &&
              t->info.format == fmt && !t->from_3df;
  t->gl_width = width;
  t->gl_height = height;
  t->width = gw;
  t->height = gh;
  t->info.largeLod = lod;
  t->info.aspectRatio = aspect;
  t->info.format = fmt;
  t->texel_format = fmt;
  t->texel_bytes = fmt >= GR_TEXFMT_16BIT ? 2 : 1;
  // The longer side always spans 256 coordinate units: a 256x64 texture gets an s scale of 256 and
  // a t scale of 64.
  int longer = gw > gh ? gw : gh;
  t->s_scale = 256.0f * float(gw) / float(longer);
  t->t_scale = 256.0f * float(gh) / float(longer);
  t->from_3df = 0;
  // A new shape or format makes the old levels meaningless, so they are forgotten and the object's
  // memory is released on all units.
  if (!same) {
    t->levels_loaded = 0;
    RXP_glide_tex_free_all_units(obj);
  }
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// Object records
// ---------------------------------------------------------------------------

GlideTexture *RXP_glide_tex(TextureObject *obj) {
  // The record is created at first use. Zeroed memory gives it no image, no table and no resident
  // slot; only fields whose start value is not zero are set below.
  if (!obj->device_data) {
    GlideTexture *t = (GlideTexture *)R_calloc(1, sizeof(GlideTexture));
    // TMU 0 is a real choice, so -1 stands for no preference.
    t->request_tmu = -1;
    t->mag_filter = GR_TEXTUREFILTER_BILINEAR;
    t->min_filter = GR_TEXTUREFILTER_BILINEAR;
    t->mipmap_mode = GR_MIPMAP_NEAREST;
    t->lod_blend = 1;
    obj->device_data = t;
  }
  return (GlideTexture *)obj->device_data;
}

// Halves the largest size once per level and stops each side at 1: 256x32 six levels down is 4x1.
// lod must not be below largeLod, as the shift count would be negative.
void RXP_glide_level_size(const GlideTexture *t, int lod, int *w, int *h) {
  int k = lod - t->info.largeLod;
  *w = t->width >> k > 0 ? t->width >> k : 1;
  *h = t->height >> k > 0 ? t->height >> k : 1;
}

// ---------------------------------------------------------------------------
// Placement and download
// ---------------------------------------------------------------------------

int RXL_prl_texture_allocate(TextureObject *obj) {
  GlideUnit *u = RXP_glide_open_unit();
  // Without an open unit or an image there is nothing to place. Callers treat -1 as a failed
  // placement.
  if (!u || !obj->defined) return -1;
  GlideTexture *t = RXP_glide_tex(obj);
  int ui = unit_index(u);
  GlideUnitSlot *slot = &t->residency.unit_slot[ui];
  int r;
  if (t->split && u->tmu_count - u->tmu_min > 1) {
    // The larger half is requested first; which half ended up where is worked out after the call.
    bool even_first = t->size_even >= t->size_odd;
    uint32_t first = even_first ? t->size_even : t->size_odd;
    uint32_t second = even_first ? t->size_odd : t->size_even;
    // The unsplit request below passes 0 as its second size, so an empty half is sent as 1 to keep
    // this a request for two parts.
    r = RXP_prl_tmem_alloc(u, &t->residency, first, second ? second : 1, -1);
    if (r == 0) {
      // Part 1 lives on the lower TMU.
      bool swap = slot->tmu[1] < slot->tmu[0];
      if (swap) {
        std::swap(slot->tmu[0], slot->tmu[1]);
        std::swap(slot->node[0], slot->node[1]);
      }
      // Combines the request order with the swap. If the odd half was larger and landed on TMU 1,
      // even_first is false and swap is true, so part 0 holds the even levels and split_kind is 9.
      bool part1_even = even_first != swap;
      slot->split_kind = part1_even ? 9 : 8;
      slot->mask[0] = part1_even ? GR_MIPMAPLEVELMASK_EVEN : GR_MIPMAPLEVELMASK_ODD;
      slot->mask[1] = part1_even ? GR_MIPMAPLEVELMASK_ODD : GR_MIPMAPLEVELMASK_EVEN;
    }
  } else {
    // The allocator is told which TMU to avoid, not which to use, so the wish is inverted: with
    // tmu_min 0, a wish for TMU 1 avoids TMU 0. A wish outside the unit's range avoids nothing.
    int avoid = -1;
    if (u->tmu_count - u->tmu_min > 1 && t->request_tmu >= u->tmu_min &&
        t->request_tmu < u->tmu_count)
      avoid = t->request_tmu == u->tmu_min ? u->tmu_min + 1 : u->tmu_min;
    r = RXP_prl_tmem_alloc(u, &t->residency, t->size_both, 0, avoid);
    if (r == 0) {
      // The first landing place becomes the preference, so after an eviction the object asks for
      // the same TMU again.
      if (t->request_tmu < 0) t->request_tmu = slot->tmu[0];
      slot->split_kind = 1;
      slot->mask[0] = GR_MIPMAPLEVELMASK_BOTH;
      slot->mask[1] = 0;
    }
  }
  if (r != 0) {
    // Reported once per run, since a failing placement may be tried again at later refreshes.
    if (!allocation_failure_reported) {
      allocation_failure_reported = 1;
      fflush(stdout);
      fprintf(stderr, "RXL_prl_texture_allocate: texture memory allocation failure\n");
      fflush(stderr);
    }
    return -1;
  }
  return 0;
}

void RXP_glide_tex_download(TextureObject *obj, GlideUnit *u) {
  RXP_glide_tex_changed();
  GlideTexture *t = RXP_glide_tex(obj);
  GlideUnitSlot *slot = &t->residency.unit_slot[unit_index(u)];
  // Does nothing for an object without a place on this unit or without an image, so placement has
  // to come first.
  if (!slot->resident || !t->image) return;
  t->info.data = t->image;
  // A split object is sent twice, each time with the mask of the levels that TMU holds.
  for (int k = 0; k < 2; k++)
    if (slot->node[k])
      grTexDownloadMipMap(slot->tmu[k], slot->node[k]->start, slot->mask[k], &t->info);
  if (prlGc) {
    GlideContextState *st = RXP_prl_glide_context_state(prlGc);
    st->download_count++;
    st->download_bytes += t->size_both;
  }
}

void RXP_glide_tex_reshape(TextureObject *obj) {
  RXP_glide_tex_changed();
  GlideTexture *t = RXP_glide_tex(obj);
  // A .3df record keeps the levels and sizes its header gave, whatever the filter.
  if (!obj->defined || t->from_3df) return;
  uint32_t both = t->size_both, even = t->size_even, odd = t->size_odd;
  int split = t->split;
  // The order matters: the sizes are summed down to smallLod, and the split below needs smallLod
  // to tell whether there is more than one level.
  t->info.smallLod = small_lod_of(obj, t);
  compute_sizes(t);
  t->split = t->lod_blend && !rxp_glide_settings.one_tmu_each && t->info.smallLod > t->info.largeLod;
  // Any difference releases the memory here, a smaller size included. The next refresh that uses
  // the object places and downloads it again.
  if (both != t->size_both || split != t->split || even != t->size_even || odd != t->size_odd)
    RXP_glide_tex_free_all_units(obj);
}

void RXP_glide_tex_free_all_units(TextureObject *obj) {
  RXP_glide_tex_changed();
  if (!obj->device_data) return;
  GlideTexture *t = (GlideTexture *)obj->device_data;
  for (int i = 0; i < rxp_glide_unit_count && i < RXP_GLIDE_MAX_UNITS; i++) {
    GlideUnit *u = &rxp_glide_units[i];
    if (t->residency.unit_slot[i].resident) RXP_prl_tmem_free_owner(u, &t->residency);
    // Cleared along with the memory, so that in_use_here no longer takes the object for one on the
    // board.
    if (u->tex0 == obj) u->tex0 = nullptr;
    if (u->tex1 == obj) u->tex1 = nullptr;
  }
}

void RXP_prl_tex_free(TextureObject *obj) {
  // Must happen even though the object goes away: refresh records hold object addresses, and a
  // later object at the same address would otherwise look unchanged.
  RXP_glide_tex_changed();
  if (!obj || !obj->device_data) return;
  GlideTexture *t = (GlideTexture *)obj->device_data;
  // The residency is part of the record, so the units have to let go of it, and the table has to
  // be detached, before the record is freed.
  RXP_glide_tex_free_all_units(obj);
  RXP_glide_table_detach(t);
  R_free(t->image);
  R_free(t);
  obj->device_data = nullptr;
}

// ---------------------------------------------------------------------------
// glTexImage2D
// ---------------------------------------------------------------------------

void __glhd_TexImage2D(GLenum target, GLint level, GLint internal, GLsizei width, GLsizei height,
                       GLint border, GLenum format, GLenum type, const GLvoid *pixels) {
  GlContext *gc = prlGc;
  RXP_glide_tex_changed();
  bool detail = target == GL_DETAIL_TEXTURE_2D_SGIS;
  PrlTexUnit *tu = prl_cur_unit(gc);
  TextureObject *obj = tu->bound_obj[detail ? PRL_BIND_DETAIL : PRL_BIND_2D];
  if (!obj) return;
  GlideTexture *t = RXP_glide_tex(obj);
  // Kept from before any change, for free_if_reshaped to compare with once the new sizes are
  // known.
  uint32_t old_both = t->size_both, old_even = t->size_even, old_odd = t->size_odd;
  int old_split = t->split;
  bool whole = false;
  int lod = 0;

  // The toolkit hands a .3df record over as the image's format code, the
  // internal format being whatever its texture asked for.
  if (format == RXP_GLIDE_FORMAT_3DF) {
    if (level != 0) return;
    const Gu3dfInfo *info = (const Gu3dfInfo *)pixels;
    if (!info || width < 1 || height < 1 || !info->data)
      return prl_error(GL_INVALID_VALUE, "prltxgld", 1958);
    const Gu3dfHeader &hd = info->header;
    // Level numbers grow as textures shrink, so the largest level must have the lower number.
    if (hd.large_lod < GR_LOD_256 || hd.small_lod > GR_LOD_1 || hd.large_lod > hd.small_lod ||
        hd.aspect_ratio < GR_ASPECT_8x1 || hd.aspect_ratio > GR_ASPECT_1x8)
      return prl_error(GL_INVALID_VALUE, "prltxgld", 1958);
    t->info.largeLod = hd.large_lod;
    t->info.smallLod = hd.small_lod;
    t->info.aspectRatio = hd.aspect_ratio;
    t->info.format = hd.format;
    t->texel_format = hd.format;
    t->texel_bytes = hd.format >= GR_TEXFMT_16BIT ? 2 : 1;
    t->gl_width = t->width = int(hd.width);
    t->gl_height = t->height = int(hd.height);
    int longer = t->width > t->height ? t->width : t->height;
    t->s_scale = 256.0f * float(t->width) / float(longer);
    t->t_scale = 256.0f * float(t->height) / float(longer);
    t->from_3df = 1;
    t->levels_loaded = 0;
    // A record supplies all its levels at once: levels 0 to 8 set the mask to 0x1FF.
    for (int l = hd.large_lod; l <= hd.small_lod; l++) t->levels_loaded |= 1u << l;
    compute_sizes(t);
    // The record may claim more memory than its levels add up to. Both the image and the board
    // reservation are raised to cover that claim.
    uint32_t need = t->image_size > info->mem_required ? t->image_size : info->mem_required;
    if (t->size_both < info->mem_required) t->size_both = info->mem_required;
    t->image = (uint8_t *)R_realloc(t->image, need);
    memset(t->image, 0, need);
    uint32_t have = 0;
    for (int l = hd.large_lod; l <= hd.small_lod; l++) {
      int w, h;
      RXP_glide_level_size(t, l, &w, &h);
      have += uint32_t(w * h * t->texel_bytes);
    }
    // The texels are already in Glide's layout, so they are copied without conversion. The count
    // stops at the levels' total or at the record's stated size, whichever is less, and the rest
    // of the image stays zero.
    memcpy(t->image, info->data, have < info->mem_required ? have : info->mem_required);
    t->info.data = t->image;
    // Relies on info.format having been set above, as the format decides whether there is a table
    // and of which kind.
    RXP_glide_table_attach(t, &info->table);
    obj->defined = 1;
    whole = true;
    RXP_glide_tex_free_all_units(obj);
  } else {
    if (border != 0) return prl_error(GL_INVALID_VALUE, "prltxgld", 1978);
    int comps = components_of(format);
    if (comps < 0) return prl_error(GL_INVALID_VALUE, "prltxgld", 2077);
    if (comps == 0) return prl_error(GL_INVALID_ENUM, "prltxgld", 2080);
    // Has to come before conversion: type_bytes does not reject a type.
    if (type < GL_BYTE || type > GL_FLOAT) return prl_error(GL_INVALID_ENUM, "prltxgld", 2109);
    if (level == 0) {
      if (width < 1 || height < 1) return prl_error(GL_INVALID_VALUE, "prltxgld", 2117);
      if (!define_level0(obj, t, internal, width, height, detail)) return;
      lod = t->info.largeLod;
    } else {
      if (width < 1 || height < 1) return prl_error(GL_INVALID_VALUE, "prltxgld", 2353);
      // Smaller levels are placed relative to an ordinary level 0, so that one has to be defined
      // first.
      if (!obj->defined || t->from_3df) return prl_error(GL_INVALID_VALUE, "prltxgld", 2362);
      // Levels past the end of the client's chain are dropped without an error. For a 64x16 image,
      // level 5 would be 2x0 and is ignored. The bound of 31 keeps the shift within the width of
      // an int.
      if (level >= 31 || (t->gl_width >> level) < 1 || (t->gl_height >> level) < 1) return;
      lod = t->info.largeLod + level;
      if (lod >= RXP_GLIDE_LEVELS) return;
    }
    // Without pixels the shape recorded above is kept, but no level is marked as loaded and
    // nothing is downloaded.
    if (!pixels) return;
    t->levels_loaded |= 1u << lod;
    t->info.smallLod = small_lod_of(obj, t);
    uint32_t old_image = t->image_size;
    compute_sizes(t);
    // A new total size means the level offsets have moved, so the old contents are cleared rather
    // than kept at wrong places.
    if (!t->image || old_image != t->image_size) {
      t->image = (uint8_t *)R_realloc(t->image, t->image_size);
      if (old_image != t->image_size) memset(t->image, 0, t->image_size);
    }
    t->info.data = t->image;
    if (!convert_level(t, lod, detail, width, height, comps, format, type, pixels)) return;
    obj->defined = 1;
    // A converted image uses no NCC table or palette, so one left from an earlier .3df image is
    // given up.
    RXP_glide_table_detach(t);
  }
  t->split = t->lod_blend && !rxp_glide_settings.one_tmu_each && t->info.smallLod > t->info.largeLod;
  free_if_reshaped(obj, t, old_both, old_even, old_odd, old_split);

  GlideUnit *u = RXP_glide_open_unit();
  // With no unit open the image simply waits in the object; a later refresh places and downloads
  // it.
  if (!u) return;
  GlideUnitSlot *slot = &t->residency.unit_slot[unit_index(u)];
  if (!slot->resident) {
    if (RXL_prl_texture_allocate(obj) != 0) return prl_error(GL_OUT_OF_MEMORY, "prltxgld", 2722);
    // Freshly assigned texture memory holds none of this object's levels, so all of them are sent,
    // not just the new one.
    whole = true;
  }
  if (whole) {
    RXP_glide_tex_download(obj, u);
  } else {
    int w, h;
    RXP_glide_level_size(t, lod, &w, &h);
    // On a split object just one TMU holds a given level: level 3 is odd and goes to the part with
    // the odd mask. An unsplit object's mask covers both parities.
    FxU32 parity = (lod & 1) ? GR_MIPMAPLEVELMASK_ODD : GR_MIPMAPLEVELMASK_EVEN;
    for (int k = 0; k < 2; k++)
      if (slot->node[k] && (slot->mask[k] & parity))
        grTexDownloadMipMapLevel(slot->tmu[k], slot->node[k]->start, lod, t->info.largeLod,
                                 t->info.aspectRatio, t->info.format, slot->mask[k],
                                 t->image + t->level_offset[lod]);
  }
  if (level == 0) RXP_glide_texture_refresh(gc);
}

void __glim_TexSubImage2D(GLenum, GLint, GLint, GLint, GLsizei, GLsizei, GLenum, GLenum,
                          const GLvoid *) {
  prlFunctionNotImplemented(PRL_FN_glTexSubImage2D);
}

// ---------------------------------------------------------------------------
// Shared tables
// ---------------------------------------------------------------------------

void RXP_glide_table_detach(GlideTexture *t) {
  RXP_glide_tex_changed();
  GlideTable *n = t->table;
  t->table = nullptr;
  // Saved before it is reset, because it selects the list to repair when the entry removed is the
  // head.
  int kind = t->table_kind;
  t->table_kind = RXP_GLIDE_TABLE_NONE;
  // The table goes with its last user. An object without a table has nothing further to release.
  if (!n || --n->count > 0) return;
  if (n->prev) n->prev->next = n->next;
  else table_lists[kind - 1] = n->next;
  if (n->next) n->next->prev = n->prev;
  R_free(n);
}

void RXP_glide_table_attach(GlideTexture *t, const void *table) {
  RXP_glide_tex_changed();
  int kind = RXP_GLIDE_TABLE_NONE;
  uint32_t size = 0;
  if (t->info.format == GR_TEXFMT_YIQ_422 || t->info.format == GR_TEXFMT_AYIQ_8422) {
    kind = RXP_GLIDE_TABLE_NCC;
    size = sizeof(GuNccTable);
  } else if (t->info.format == GR_TEXFMT_P_8 || t->info.format == GR_TEXFMT_AP_88) {
    kind = RXP_GLIDE_TABLE_PALETTE;
    size = sizeof(GuTexPalette);
  }
  // The old hold is given up first, even when the new format takes no table.
  RXP_glide_table_detach(t);
  if (kind == RXP_GLIDE_TABLE_NONE || !table) return;
  // Tables are matched by size and content, so textures with equal palettes share one entry and
  // the TMU need not be reloaded between them.
  GlideTable *n = table_lists[kind - 1];
  while (n && !(n->size == size && memcmp(n->data, table, size) == 0)) n = n->next;
  if (!n) {
    // Zeroed memory leaves prev null, as the head of a list needs, and the use count at 0 for the
    // increment below.
    n = (GlideTable *)R_calloc(1, sizeof(GlideTable));
    n->size = size;
    memcpy(n->data, table, size);
    n->next = table_lists[kind - 1];
    if (n->next) n->next->prev = n;
    table_lists[kind - 1] = n;
  }
  n->count++;
  t->table = n;
  t->table_kind = kind;
}

void RXP_glide_table_load(GlideUnit *u, int tmu, const GlideTexture *t) {
  if (!t->table || tmu < 0 || tmu >= RXP_GLIDE_MAX_TMUS) return;
  GlideTmu *m = &u->tmu[tmu];
  const void *data = t->table;
  if (t->table_kind == RXP_GLIDE_TABLE_NCC) {
    if (m->ncc_table[m->ncc_slot] == data) return;
    // Each TMU has two NCC slots, and a new table goes into the one not in use. Two textures that
    // alternate thus each keep a slot, and after the first round only the selection changes.
    int slot = 1 - m->ncc_slot;
    m->ncc_slot = slot;
    if (m->ncc_table[slot] != data) {
      grTexDownloadTable(tmu, slot, (void *)t->table->data);
      m->ncc_table[slot] = data;
    }
    grTexNCCTable(tmu, slot);
  } else if (m->palette != data) {
    // There is a single palette per TMU, so a different one always has to be downloaded over it.
    grTexDownloadTable(tmu, GR_TEXTABLE_PALETTE, (void *)t->table->data);
    m->palette = data;
  }
}

// ---------------------------------------------------------------------------
// The game's image replacement
// ---------------------------------------------------------------------------

int prlGlideTextureSetData(void *, GLuint name, const GrTexInfo *image, const void *table,
                           GrTexInfo *info_out, void *table_out) {
  if (name == 0 || name >= PRL_TEXTURE_MAX_NAME || !__glim_IsTexture(name)) return -1;
  TextureObject *obj = RXP_prl_get_texture_handle(name);
  if (!obj || !obj->defined || !obj->device_data) return -1;
  GlideTexture *t = (GlideTexture *)obj->device_data;
  // The replacement must match the present image in levels, aspect and format, since the sizes,
  // the offsets and the placement are all kept.
  if (image && (image->smallLod != t->info.smallLod || image->largeLod != t->info.largeLod ||
                image->aspectRatio != t->info.aspectRatio || image->format != t->info.format))
    return -1;
  if (info_out) {
    *info_out = t->info;
    info_out->data = t->image;
  }
  // The old table is handed out before the new one is attached, as attaching may free it.
  if (table_out && t->table) memcpy(table_out, t->table->data, t->table->size);
  int result = 0;
  if (image && image->data) {
    // The texels are copied: the caller keeps its buffer, and the object
    // never points into memory it does not own.
    uint32_t n = grTexTextureMemRequired(GR_MIPMAPLEVELMASK_BOTH, &t->info);
    // Bounds the copy by the object's own image, in case Glide's figure is larger.
    if (n > t->image_size) n = t->image_size;
    memcpy(t->image, image->data, n);
  }
  if (table) RXP_glide_table_attach(t, table);
  if ((image && image->data) || table) {
    for (int i = 0; i < rxp_glide_unit_count && i < RXP_GLIDE_MAX_UNITS; i++) {
      GlideUnit *u = &rxp_glide_units[i];
      bool resident = t->residency.unit_slot[i].resident;
      bool in_use = u->tex0 == obj || u->tex1 == obj;
      bool reload = resident && image && image->data;
      // Closed units are skipped, and so are those with neither texels to reload nor a new table
      // for a texture in use there.
      if (!u->open || (!reload && !(table && in_use))) continue;
      // Glide calls go to the current board, so the unit is selected first. A unit that cannot be
      // selected makes the result -1, but the remaining ones are still updated.
      if (RXI_prl_set_unit(i) != 0) {
        result = -1;
        continue;
      }
      if (image && image->data && resident) RXP_glide_tex_download(obj, u);
      if (table && in_use) {
        const GlideUnitSlot &s = t->residency.unit_slot[i];
        RXP_glide_table_load(u, s.tmu[0], t);
        // A split texture is sampled on two TMUs, and each needs the table.
        if (s.node[1]) RXP_glide_table_load(u, s.tmu[1], t);
      }
    }
    // The last unit visited stays the current one.
  }
  return result;
}
