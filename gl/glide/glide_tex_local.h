// The Glide texture manager's own records: the Glide half of a texture
// object (its converted image, sizes, realised filters and placement) and
// the shared NCC and palette tables.
#pragma once

#include "glide_local.h"
#include "prl_texture.h"

constexpr int RXP_GLIDE_LEVELS = GR_LOD_1 + 1;  // LOD codes 0 (256) .. 8 (1)
constexpr int RXP_GLIDE_FORMAT_3DF = 5;         // texture image holding a .3df record

// A reference-counted copy of an NCC table (112 bytes) or palette (1024).
struct GlideTable {
  GlideTable *next, *prev;
  int count;
  uint32_t size;
  uint8_t data[1024];
};

enum { RXP_GLIDE_TABLE_NONE = 0, RXP_GLIDE_TABLE_NCC = 1, RXP_GLIDE_TABLE_PALETTE = 2 };

struct GlideTexture {
  GlideTexResidency residency;  // placement per unit (the allocator's owner)
  GrTexInfo info;               // data points into `image`
  int texel_format, texel_bytes;
  uint32_t size_both, size_even, size_odd;
  uint32_t level_offset[RXP_GLIDE_LEVELS];  // bytes from the start, by LOD code
  int gl_width, gl_height;                  // level 0 as given
  int width, height;                        // level 0 on the board (powers of two)
  float s_scale, t_scale;                   // 256 on the longer side
  uint32_t levels_loaded;                   // bit per LOD code
  // Realised state.
  int mipmap_mode, min_filter, mag_filter, clamp_s, clamp_t;
  int lod_blend, detail_mag;
  int split, request_tmu;
  int table_kind;
  GlideTable *table;
  uint8_t *image;
  uint32_t image_size;
  int from_3df;
};

// The Glide half of an object, created on first use.
GlideTexture *RXP_glide_tex(TextureObject *obj);
// Width and height of a level of the object's board image.
void RXP_glide_level_size(const GlideTexture *t, int lod, int *w, int *h);
// Downloads the whole image to the object's place on the current unit.
void RXP_glide_tex_download(TextureObject *obj, GlideUnit *u);
// Places the object on the current unit (allocation). 0, or -1 when the
// memory cannot hold it.
int RXL_prl_texture_allocate(TextureObject *obj);
// Recomputes the levels in use, the sizes and the split after a filter
// change; the object leaves every unit when its shape changed.
void RXP_glide_tex_reshape(TextureObject *obj);
// Frees the object's texture memory on every unit.
void RXP_glide_tex_free_all_units(TextureObject *obj);
// Shared tables: attach by the object's format, detach, and load on a TMU.
void RXP_glide_table_attach(GlideTexture *t, const void *table);
void RXP_glide_table_detach(GlideTexture *t);
void RXP_glide_table_load(GlideUnit *u, int tmu, const GlideTexture *t);
// Realises the minification and magnification filters and the wrap modes
// of an object (the board follows when the object is in use there).
void RXP_glide_realize_min(TextureObject *obj);
void RXP_glide_realize_mag(TextureObject *obj);
void RXP_glide_realize_wrap(TextureObject *obj);
// Assigns TMUs, places and downloads the bound textures, and sets the
// combine units of the current board. A call whose inputs (the context,
// its texture enables, bindings and environment modes, the state system)
// are those of the unit's last refresh, with no texture or board change
// since (RXP_glide_tex_changed), finds the board as that refresh left it
// and does nothing: display lists bind their texture and set its
// environment at every group of faces, mostly unchanged.
void RXP_glide_texture_refresh(GlContext *gc);
// Whether texture unit `unit` of the context draws with a texture on Glide.
int RXP_glide_unit_used(const GlContext *gc, int unit);
