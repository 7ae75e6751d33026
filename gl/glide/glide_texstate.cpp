// Glide texture manager, state: binding, texture parameters and their
// Glide filters, and the texture-state refresh that hands the board's TMUs
// to the textures in use, places and downloads them, and sets the colour
// and texture combine units and the routing mode the renderers read.

#include <cmath>
#include <cstdio>

#include "glide_tex_local.h"
#include "prl_local.h"

namespace {

// One row turns a GL minification filter into the three settings RXP_glide_realize_min stores: the
// mipmap mode, the filter within a level and whether neighbouring levels are blended.
struct MinFilterRow {
  GLenum gl;
  int mipmap, filter, blend;
};
// GL_LINEAR_MIPMAP_LINEAR has no row: the values RXP_glide_realize_min starts from (nearest level,
// bilinear, blend 1) are its setting, and they also serve a filter not listed here.
const MinFilterRow min_rows[] = {
    {GL_NEAREST, GR_MIPMAP_DISABLE, GR_TEXTUREFILTER_POINT_SAMPLED, 0},
    {GL_LINEAR, GR_MIPMAP_DISABLE, GR_TEXTUREFILTER_BILINEAR, 0},
    {GL_NEAREST_MIPMAP_NEAREST, GR_MIPMAP_NEAREST, GR_TEXTUREFILTER_POINT_SAMPLED, 0},
    {GL_LINEAR_MIPMAP_NEAREST, GR_MIPMAP_NEAREST, GR_TEXTUREFILTER_BILINEAR, 0},
    {GL_NEAREST_MIPMAP_LINEAR, GR_MIPMAP_NEAREST, GR_TEXTUREFILTER_POINT_SAMPLED, 1},
};

// Three consecutive values, both ends included. RXP_glide_realize_mag keeps the answer in
// detail_mag, from which refresh_board chooses the detail modes 2 and 6.
bool is_detail_mag(GLenum f) { return f >= 0x8097 && f <= 0x8099; }

// What a unit's last refresh was made from; `changes` counts the calls of
// RXP_glide_tex_changed.
struct RefreshInputs {
  const GlContext *gc;
  uint32_t changes;
  int state_system;
  int enable[2];
  // Objects are compared by address, so a change inside a bound object goes unnoticed unless its
  // writer also calls RXP_glide_tex_changed.
  const TextureObject *bound[2], *detail[2];
  GLenum env[2];
};

// Raising this count makes every unit's record stale at once. It is compared for equality only,
// not for order.
uint32_t tex_changes;
RefreshInputs last_refresh[RXP_GLIDE_MAX_UNITS];
bool last_refresh_valid[RXP_GLIDE_MAX_UNITS];

// Has to cover the same fields as same_as_last: an input that only one of the two reads either
// lets a change pass unseen or forces needless refreshes.
RefreshInputs refresh_inputs(const GlContext *gc, const GlideContextState *st) {
  RefreshInputs in{};
  in.gc = gc;
  in.changes = tex_changes;
  in.state_system = st->state_system;
  for (int i = 0; i < 2; i++) {
    const PrlTexUnit &tu = gc->a.texture.units[i];
    in.enable[i] = gc->a.en.tex_enable[i] & PRL_TEN_2D;
    in.bound[i] = tu.bound_obj[PRL_BIND_2D];
    in.detail[i] = tu.bound_obj[PRL_BIND_DETAIL];
    in.env[i] = tu.env_mode;
  }
  return in;
}

// Whether the inputs of a refresh are those of unit ui's last one, read
// straight from the state: building the inputs first and comparing the copy
// stalled on its own fresh stores, at every texture bind and environment
// call of a display list.
bool same_as_last(int ui, const GlContext *gc, const GlideContextState *st) {
  // An index outside the records answers false, so such a unit is refreshed at every call.
  if (ui < 0 || ui >= RXP_GLIDE_MAX_UNITS || !last_refresh_valid[ui]) return false;
  const RefreshInputs &l = last_refresh[ui];
  if (l.gc != gc || l.changes != tex_changes || l.state_system != st->state_system) return false;
  for (int i = 0; i < 2; i++) {
    const PrlTexUnit &tu = gc->a.texture.units[i];
    if (l.enable[i] != int(gc->a.en.tex_enable[i] & PRL_TEN_2D) ||
        l.bound[i] != tu.bound_obj[PRL_BIND_2D] || l.detail[i] != tu.bound_obj[PRL_BIND_DETAIL] ||
        l.env[i] != tu.env_mode)
      return false;
  }
  return true;
}

void remember_refresh(int ui, RefreshInputs in) {
  if (ui < 0 || ui >= RXP_GLIDE_MAX_UNITS) return;
  // Takes the count as it stands at the end of the refresh. Placing and downloading raise it on
  // the way; with the count from the start, a refresh that downloaded would never match and the
  // next call would repeat it.
  in.changes = tex_changes;
  last_refresh[ui] = in;
  last_refresh_valid[ui] = true;
}

// STW hint of each routing mode.
const FxU32 mode_hints[8] = {4, 30, 22, 6, 30, 30, 22, 6};

// Valid only for an element of rxp_glide_units. The same index selects the unit's refresh record
// and its slot in each texture's residency.
int unit_index(const GlideUnit *u) { return int(u - rxp_glide_units); }

// Keeps what a refresh was made from, unless something it did (placing a
// texture evicts others, a download) is itself a change.
void remember_refresh(int ui, RefreshInputs in);

// The object's TMUs follow its realised filters when it is in use there.
bool in_use_here(TextureObject *obj, GlideUnit **unit) {
  GlContext *gc = prlGc;
  GlideUnit *u = RXP_glide_open_unit();
  if (!gc || !u || !obj->device_data) return false;
  GlideTexture *t = (GlideTexture *)obj->device_data;
  if (!t->residency.unit_slot[unit_index(u)].resident) return false;
  if (!(gc->a.en.tex_enable[0] & PRL_TEN_2D) && !(gc->a.en.tex_enable[1] & PRL_TEN_2D))
    return false;
  // tex0 and tex1 name what the last refresh put on the board. An object that is merely resident
  // gets no register writes; its stored settings are applied by source() when a refresh next uses
  // it.
  if (u->tex0 != obj && u->tex1 != obj) return false;
  *unit = u;
  return true;
}

// Calls f with the TMU of part 0, and with that of part 1 when the object is split over two. Does
// nothing when the object is not in use on the open unit.
template <typename F>
void each_tmu(TextureObject *obj, F f) {
  GlideUnit *u;
  if (!in_use_here(obj, &u)) return;
  const GlideUnitSlot &s = ((GlideTexture *)obj->device_data)->residency.unit_slot[unit_index(u)];
  f(s.tmu[0]);
  if (s.node[1]) f(s.tmu[1]);
}

// Sources one part of an object on a TMU with its own settings.
void source(GlideUnit *u, int tmu, TextureObject *obj, int part) {
  GlideTexture *t = RXP_glide_tex(obj);
  const GlideUnitSlot &s = t->residency.unit_slot[unit_index(u)];
  // Placing one texture of a pair may have evicted the other.
  if (!s.resident || !s.node[part]) return;
  // info is handed to Glide as a whole, so its data pointer is first set to the current image,
  // which a reallocation may have moved.
  t->info.data = t->image;
  grTexSource(tmu, s.node[part]->start, s.mask[part], &t->info);
  grTexClampMode(tmu, t->clamp_s, t->clamp_t);
  grTexFilterMode(tmu, t->min_filter, t->mag_filter);
  grTexMipMapMode(tmu, t->mipmap_mode, t->lod_blend);
  RXP_glide_table_load(u, tmu, t);
}

// Scales the incoming colour and alpha by one, so the TMU hands on what the next higher TMU
// produced and adds nothing of its own. refresh_board uses it for TMUs that hold no texture of the
// current mode.
void pass_upstream(int tmu) {
  grTexMipMapMode(tmu, GR_MIPMAP_DISABLE, FXFALSE);
  grTexCombine(tmu, GR_COMBINE_FUNCTION_SCALE_OTHER, GR_COMBINE_FACTOR_ONE,
               GR_COMBINE_FUNCTION_SCALE_OTHER, GR_COMBINE_FACTOR_ONE, FXFALSE, FXFALSE);
}

// Makes the object resident on the unit, on TMU `want` when given.
bool place(GlideUnit *u, TextureObject *obj, int want) {
  GlideTexture *t = RXP_glide_tex(obj);
  GlideUnitSlot *s = &t->residency.unit_slot[unit_index(u)];
  // A split object occupies two TMUs, so a wish for one is ignored. Otherwise an object on the
  // wrong TMU is released on all units and the wish is left in request_tmu for the allocator: want
  // 1 with the texture on TMU 0 frees it and places it anew.
  if (want >= 0 && !t->split) {
    if (s->resident && s->tmu[0] != want) RXP_glide_tex_free_all_units(obj);
    t->request_tmu = want;
  }
  // Already resident means already downloaded, so a repeated call costs nothing.
  if (s->resident) return true;
  if (RXL_prl_texture_allocate(obj) != 0) return false;
  RXP_glide_tex_download(obj, u);
  return true;
}

void realize_combine(GlContext *gc, GlideUnit *u, int used0, int used1) {
  GlideContextState *st = RXP_prl_glide_context_state(gc);
  if (st->state_system && (used0 || used1)) {
    // With both units in use, the environment mode of unit 0 decides.
    const PrlTexUnit *tu = &gc->a.texture.units[used0 ? 0 : 1];
    if (tu->env_mode == GL_DECAL) {
      guColorCombineFunction(GR_COLORCOMBINE_DECAL_TEXTURE);
    } else {
      guColorCombineFunction(GR_COLORCOMBINE_TEXTURE_TIMES_ITRGB);
      grAlphaCombine(GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_ZERO,
                     GR_COMBINE_LOCAL_CONSTANT, GR_COMBINE_OTHER_CONSTANT, FXFALSE);
    }
    guAlphaSource(GR_ALPHASOURCE_TEXTURE_ALPHA_TIMES_ITERATED_ALPHA);
    // The next refresh reads this flag to choose whether the combine is set before or after the
    // TMUs.
    u->texture_combine_active = 1;
  } else {
    guColorCombineFunction(GR_COLORCOMBINE_ITRGB);
    guAlphaSource(GR_ALPHASOURCE_ITERATED_ALPHA);
    u->texture_combine_active = 0;
  }
}

}  // namespace

int RXP_glide_unit_used(const GlContext *gc, int unit) {
  if (!(gc->a.en.tex_enable[unit] & PRL_TEN_2D)) return 0;
  // Reads the work slot directly and treats a null one as a unit not in use.
  const GlideContextState *st =
      (const GlideContextState *)gc->be_work[RXP_GLIDE_CONTEXT_WORK];
  if (!st || !st->state_system) return 0;
  const TextureObject *obj = gc->a.texture.units[unit].bound_obj[PRL_BIND_2D];
  return obj && obj->defined && obj->device_data;
}

void RXP_glide_tex_changed() { tex_changes++; }

namespace {

// The refresh proper, once its inputs are known to differ from the last.
[[gnu::noinline]] void refresh_board(GlContext *gc, GlideUnit *u) {
  GlideContextState *st = RXP_prl_glide_context_state(gc);
  const int ui = unit_index(u);
  const RefreshInputs in = refresh_inputs(gc, st);
  // The record stays invalid until remember_refresh runs at one of the two exits, so a refresh
  // that is only half done cannot be taken for the current state.
  if (ui >= 0 && ui < RXP_GLIDE_MAX_UNITS) last_refresh_valid[ui] = false;
  int used[2] = {RXP_glide_unit_used(gc, 0), RXP_glide_unit_used(gc, 1)};
  // The primary texture comes from unit 0 when that is used, otherwise from unit 1. If neither is
  // used, primary stays null and the mode stays 0.
  int p = used[0] ? 0 : 1;
  TextureObject *primary = used[p] ? gc->a.texture.units[p].bound_obj[PRL_BIND_2D] : nullptr;
  TextureObject *detail = nullptr, *second = nullptr;
  // tmu_count serves as the end index here, not as the number available: with tmu_min 1 and
  // tmu_count 2 there is one TMU to use.
  int avail = u->tmu_count - u->tmu_min;
  int mode = 0;
  if (primary) {
    GlideTexture *t = RXP_glide_tex(primary);
    TextureObject *d = gc->a.texture.units[p].bound_obj[PRL_BIND_DETAIL];
    // Modes 1 to 3 are plain, detail and split for a primary on unit 0, and 5 to 7 the same for
    // unit 1. Mode 4 is both units together.
    int base = p == 0 ? 0 : 4;
    // The order of these tests is the priority: detail goes before a level split, and a split
    // before the second unit's texture. With a single TMU everything falls to the plain mode.
    if (t->detail_mag && d && d->defined && d->device_data && avail > 1) {
      mode = base + 2;
      detail = d;
    } else if (t->split && avail > 1) {
      mode = base + 3;
    } else if (p == 0 && used[1] && avail > 1) {
      mode = 4;
      second = gc->a.texture.units[1].bound_obj[PRL_BIND_2D];
    } else {
      mode = base + 1;
    }
  }
  int t0 = u->tmu_min;
  // Placement: a pair of textures needs its own TMUs, in order.
  bool ok = true;
  if (mode == 1 || mode == 5 || mode == 3 || mode == 7) {
    ok = place(u, primary, -1);
  } else if (mode != 0) {
    TextureObject *other = detail ? detail : second;
    // Placing the second texture may evict the first, so the first is placed again. When it is
    // still resident on t0 that last call returns at once.
    ok = place(u, primary, t0) && place(u, other, t0 + 1) && place(u, primary, t0);
  }
  // A failed placement draws untextured instead of sampling memory that was not filled.
  if (!ok) mode = 0;
  // While the board draws untextured the colour combine is set before the
  // TMUs; once it draws with a texture the TMUs are set first and the
  // combine after them. Every refresh sets the combine: turning texturing
  // off takes the texture out of the colour, a new environment mode is seen.
  const int combine0 = mode != 0 && used[0], combine1 = mode != 0 && used[1];
  const bool combine_first = !u->texture_combine_active;
  if (combine_first) realize_combine(gc, u, combine0, combine1);
  grHints(GR_HINT_STWHINT, mode_hints[mode]);
  // __glim_TexParameterfv reads the mode to tell whether the bound detail texture is on the board.
  st->texture_mode = mode;
  // Cleared first so that in mode 0 no object counts as in use and later parameter calls write no
  // TMU registers.
  u->tex0 = u->tex1 = nullptr;
  if (mode == 0) {
    if (!combine_first) realize_combine(gc, u, combine0, combine1);
    // Mode 0 after a failed placement is remembered too, so placing is tried again once an input
    // or the change count differs.
    remember_refresh(ui, in);
    return;
  }

  GlideTexture *t = RXP_glide_tex(primary);
  const GlideUnitSlot &s = t->residency.unit_slot[unit_index(u)];
  int first = s.tmu[0];
  u->tex0 = primary;
  u->tex1 = detail ? detail : second;
  // A plain texture may sit above tmu_min. With tmu_min 0 and the texture on TMU 1, TMU 0 has to
  // pass the result through.
  for (int tmu = u->tmu_min; tmu < first; tmu++) pass_upstream(tmu);
  int last = first;
  switch (mode) {
    case 2:
    case 6:
      // The lower TMU adds the detail TMU's output, weighted by the detail factor, to the
      // primary's own colour. Alpha comes from the primary alone.
      grTexCombine(first, GR_COMBINE_FUNCTION_SCALE_OTHER_ADD_LOCAL,
                   GR_COMBINE_FACTOR_DETAIL_FACTOR, GR_COMBINE_FUNCTION_LOCAL,
                   GR_COMBINE_FACTOR_ZERO, FXFALSE, FXFALSE);
      // Gives alpha minus colour. convert_level stores detail texels inverted with an alpha near
      // one half, so a two-byte intensity texel of 200 is held as 55 with alpha 127, and 127 - 55
      // = 72 is its distance above 128.
      grTexCombine(first + 1, GR_COMBINE_FUNCTION_SCALE_MINUS_LOCAL_ADD_LOCAL_ALPHA,
                   GR_COMBINE_FACTOR_ONE, GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_ZERO,
                   FXFALSE, FXFALSE);
      break;
    case 3:
    case 7: {
      // split_kind 9 means the first TMU holds the even levels and 8 the odd ones. The blend
      // weight is mirrored to match, otherwise the fade between levels would run backwards.
      int f = s.split_kind == 9 ? GR_COMBINE_FACTOR_LOD_FRACTION
                                : GR_COMBINE_FACTOR_ONE_MINUS_LOD_FRACTION;
      grTexCombine(first, GR_COMBINE_FUNCTION_BLEND, f, GR_COMBINE_FUNCTION_BLEND, f, FXFALSE,
                   FXFALSE);
      grTexCombine(first + 1, GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_ZERO,
                   GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_ZERO, FXFALSE, FXFALSE);
      break;
    }
    case 4:
      // Multiplies the two units' textures: 0.5 on unit 0 and 0.5 on unit 1 give 0.25.
      grTexCombine(first, GR_COMBINE_FUNCTION_SCALE_OTHER, GR_COMBINE_FACTOR_LOCAL,
                   GR_COMBINE_FUNCTION_SCALE_OTHER, GR_COMBINE_FACTOR_LOCAL, FXFALSE, FXFALSE);
      grTexCombine(first + 1, GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_ZERO,
                   GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_ZERO, FXFALSE, FXFALSE);
      break;
    default:
      grTexCombine(first, GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_ZERO,
                   GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_ZERO, FXFALSE, FXFALSE);
      break;
  }
  source(u, first, primary, 0);
  // A second node means the primary is split and its remaining levels sit on the other TMU.
  // Otherwise a second TMU is sourced only when there is a detail or second-unit texture.
  if (s.node[1]) {
    source(u, s.tmu[1], primary, 1);
    last = s.tmu[1];
  } else if (u->tex1) {
    const GlideUnitSlot &s2 = RXP_glide_tex(u->tex1)->residency.unit_slot[unit_index(u)];
    source(u, s2.tmu[0], u->tex1, 0);
    last = s2.tmu[0];
  }
  for (int tmu = last + 1; tmu < u->tmu_count; tmu++) pass_upstream(tmu);
  // Only the detail modes use the detail factor in their combine, so its control is set for them
  // alone.
  if (mode == 2 || mode == 6) grTexDetailControl(0, 0, 7, 1.0f);
  if (!combine_first) realize_combine(gc, u, combine0, combine1);
  remember_refresh(ui, in);
}

}  // namespace

// Every texture binding and environment call of a display list asks; the
// answer is nearly always that nothing changed, so that test stands alone
// in front of the refresh proper.
void RXP_glide_texture_refresh(GlContext *gc) {
  GlideUnit *u = RXP_glide_open_unit();
  if (!gc || !u) return;
  const GlideContextState *st = (const GlideContextState *)gc->be_work[RXP_GLIDE_CONTEXT_WORK];
  if (st && same_as_last(unit_index(u), gc, st)) return;
  refresh_board(gc, u);
}

// ---------------------------------------------------------------------------
// Filters
// ---------------------------------------------------------------------------

void RXP_glide_realize_min(TextureObject *obj) {
  // Raised before any work, so that a refresh called further down is not skipped as unchanged.
  RXP_glide_tex_changed();
  GlideTexture *t = RXP_glide_tex(obj);
  int mip = GR_MIPMAP_NEAREST, filter = GR_TEXTUREFILTER_BILINEAR, blend = 1;
  for (const MinFilterRow &r : min_rows)
    if (r.gl == obj->min_filter) {
      mip = r.mipmap;
      filter = r.filter;
      blend = r.blend;
    }
  // A defined object whose largest level is the only one loaded has nothing to blend with. For
  // largeLod 2 the test is levels_loaded == 4.
  if (obj->defined && t->info.smallLod == t->info.largeLod && t->levels_loaded == (1u << t->info.largeLod))
    blend = 0;
  // Blending levels takes two TMUs. Where they cannot be had it is dropped, with dithering between
  // levels as the substitute if the settings ask for it.
  if (rxp_glide_tmu_free_count < 2 || !rxp_glide_settings.lod_blend ||
      rxp_glide_settings.one_tmu_each == 1) {
    if (blend && rxp_glide_settings.mipmap_dither) mip = GR_MIPMAP_NEAREST_DITHER;
    blend = 0;
  }
  // Turning blending or mipmapping on or off changes which levels are needed and whether they are
  // split, and so the memory held. Other changes are register writes, made at the end.
  bool reshaped = blend != t->lod_blend || (mip == GR_MIPMAP_DISABLE) != (t->mipmap_mode == GR_MIPMAP_DISABLE);
  // Stored before RXP_glide_tex_reshape, which reads lod_blend to decide on the split.
  t->min_filter = filter;
  t->mipmap_mode = mip;
  t->lod_blend = blend;
  if (reshaped) {
    RXP_glide_tex_reshape(obj);
    GlContext *gc = prlGc;
    // Units that belong to another context cannot be refreshed from here, so they are only marked
    // for a reload.
    for (int i = 0; i < rxp_glide_unit_count && i < RXP_GLIDE_MAX_UNITS; i++)
      if (rxp_glide_units[i].context != gc) rxp_glide_units[i].texture_reload = 1;
    if (gc && prl_cur_unit(gc)->bound_obj[PRL_BIND_2D] == obj) RXP_glide_texture_refresh(gc);
    return;
  }
  each_tmu(obj, [&](int tmu) {
    grTexFilterMode(tmu, t->min_filter, t->mag_filter);
    grTexMipMapMode(tmu, t->mipmap_mode, t->lod_blend);
  });
}

void RXP_glide_realize_mag(TextureObject *obj) {
  RXP_glide_tex_changed();
  GlideTexture *t = RXP_glide_tex(obj);
  t->mag_filter = obj->mag_filter == GL_NEAREST ? GR_TEXTUREFILTER_POINT_SAMPLED
                                                : GR_TEXTUREFILTER_BILINEAR;
  int detail = is_detail_mag(obj->mag_filter);
  // Detail texturing selects a different routing mode, so switching it needs a full refresh and
  // not just a filter write.
  if (detail != t->detail_mag) {
    t->detail_mag = detail;
    if (prlGc) RXP_glide_texture_refresh(prlGc);
    return;
  }
  each_tmu(obj, [&](int tmu) { grTexFilterMode(tmu, t->min_filter, t->mag_filter); });
}

void RXP_glide_realize_wrap(TextureObject *obj) {
  RXP_glide_tex_changed();
  GlideTexture *t = RXP_glide_tex(obj);
  t->clamp_s = obj->wrap_s == GL_CLAMP ? GR_TEXTURECLAMP_CLAMP : GR_TEXTURECLAMP_WRAP;
  t->clamp_t = obj->wrap_t == GL_CLAMP ? GR_TEXTURECLAMP_CLAMP : GR_TEXTURECLAMP_WRAP;
  each_tmu(obj, [&](int tmu) { grTexClampMode(tmu, t->clamp_s, t->clamp_t); });
}

// The core's names for the same operations.
void RXP_prl_set_texture_filter_min(TextureObject *obj) { RXP_glide_realize_min(obj); }
void RXP_prl_set_texture_filter_mag(TextureObject *obj) { RXP_glide_realize_mag(obj); }
void RXP_prl_set_texture_wrap(TextureObject *obj) { RXP_glide_realize_wrap(obj); }
void RXP_prl_set_texture_env_mode() { RXP_glide_texture_refresh(prlGc); }
void RXP_prl_update_texture_state() { RXP_glide_texture_refresh(prlGc); }
// The arguments are not used: the refresh reads the bindings from the context, so they must be
// stored there before this call.
void rxp_prl_tex_bind(GLenum, TextureObject *) { RXP_glide_texture_refresh(prlGc); }

// ---------------------------------------------------------------------------
// Executors
// ---------------------------------------------------------------------------

void __glim_BindTexture(GLenum target, GLuint name) {
  GlContext *gc = prlGc;
  int slot = target == GL_TEXTURE_1D ? PRL_BIND_1D
             : target == GL_TEXTURE_2D ? PRL_BIND_2D
             : target == GL_DETAIL_TEXTURE_2D_SGIS ? PRL_BIND_DETAIL : -1;
  if (slot < 0) {
    fprintf(stderr, "glBindTexture: invalid target = %d\n", int(target));
    return;
  }
  TextureObject *obj = RXP_prl_get_texture_handle(name);
  if (!obj) return prl_error(GL_OUT_OF_MEMORY, "zor_ext", 150);
  PrlTexUnit *tu = prl_cur_unit(gc);
  tu->bound_name[slot] = name;
  tu->bound_obj[slot] = obj;
  // The refresh looks at the 2D and detail bindings only, so a 1D binding cannot change its
  // outcome.
  if (slot != PRL_BIND_1D) RXP_glide_texture_refresh(gc);
}

void __glim_TexParameterfv(GLenum target, GLenum pname, const GLfloat *p) {
  GlContext *gc = prlGc;
  if (gc->in_begin) return prl_error(GL_INVALID_OPERATION, "zortxgen", 480);
  int slot = target == GL_TEXTURE_1D ? PRL_BIND_1D
             : target == GL_TEXTURE_2D ? PRL_BIND_2D
             : target == GL_DETAIL_TEXTURE_2D_SGIS ? PRL_BIND_DETAIL : -1;
  if (slot < 0) return prl_error(GL_INVALID_ENUM, "zortxgen", 506);
  PrlTexUnit *tu = prl_cur_unit(gc);
  TextureObject *obj = tu->bound_obj[slot];
  GlideContextState *st = RXP_prl_glide_context_state(gc);
  int sel = gc->a.texture.selected;
  // A detail object's parameters reach the board only while the selected unit draws in its detail
  // mode, 2 for unit 0 and 6 for unit 1. Otherwise they are just kept in the object.
  bool device = slot != PRL_BIND_DETAIL || (sel == 0 && st->texture_mode == 2) ||
                (sel == 1 && st->texture_mode == 6);
  GLenum v = GLenum(prl_float_to_int(p[0]));
  switch (pname) {
    case GL_TEXTURE_BORDER_COLOR:
      if (obj) memcpy(obj->border_color, p, 16);
      return;
    case GL_TEXTURE_MAG_FILTER:
      if (!obj) return;
      obj->mag_filter = v;
      if (device) RXP_glide_realize_mag(obj);
      return;
    case GL_TEXTURE_MIN_FILTER:
      if (!obj) return;
      // With mipmapping switched off the filter is reduced before it is stored, so small_lod_of
      // sees it as well. GL_NEAREST_MIPMAP_NEAREST becomes GL_NEAREST and every other mipmap
      // filter GL_LINEAR.
      if (!rxp_glide_settings.mipmap && v != GL_NEAREST && v != GL_LINEAR)
        v = v == GL_NEAREST_MIPMAP_NEAREST ? GL_NEAREST : GL_LINEAR;
      obj->min_filter = v;
      if (device) RXP_glide_realize_min(obj);
      return;
    case GL_TEXTURE_WRAP_S:
    case GL_TEXTURE_WRAP_T:
      if (!obj) return;
      (pname == GL_TEXTURE_WRAP_S ? obj->wrap_s : obj->wrap_t) = v;
      if (device) RXP_glide_realize_wrap(obj);
      return;
    case GL_DETAIL_TEXTURE_LEVEL_SGIS:
    case GL_DETAIL_TEXTURE_MODE_SGIS: {
      if (pname == GL_DETAIL_TEXTURE_LEVEL_SGIS) {
        tu->detail_level = prl_float_to_int(p[0]);
        // Each level doubles or halves the factor: level -2 gives 4.0, level 1 gives 0.5.
        tu->detail_factor = float(std::pow(2.0, -double(tu->detail_level)));
      } else {
        tu->detail_mode = prl_float_to_int(p[0]);
      }
      GlideUnit *u = RXP_glide_open_unit();
      RXP_glide_tex_changed();
      fprintf(stderr, "Set the detail control\n");
      if (u) grTexDetailControl(u->tmu_min, 0, 7, 0.5f);
      return;
    }
    case 0xF001:
      if (obj) {
        // The bias value follows the switch; only the vector form carries
        // it, so it is read only when the switch is on.
        obj->device_words[0] = p[0] == 1.0f;
        // The float's bits are copied unchanged into the word. With the switch off, the word keeps
        // its earlier value.
        if (p[0] == 1.0f) memcpy(&obj->device_words[1], &p[1], sizeof(float));
      }
      return;
    // These names are accepted without effect, so they raise no GL_INVALID_ENUM.
    case 0x8066: case 0x8072: case 0x80BF: case 0x8124: case 0x8125: case 0x8137: case 0x813A:
    case 0x813B: case 0x813C: case 0x813D: case 0x8172: case 0x819A: case 0x819B:
      return;
    default: return prl_error(GL_INVALID_ENUM, "zortxgen", 632);
  }
}

int RXI_prl_txr_set_state_system(int on) {
  GlContext *gc = prlGc;
  if (!gc) return 0;
  // Exactly 1 turns it on and any other value turns it off. The flag is one of the refresh inputs,
  // so the call below notices a change by itself.
  RXP_prl_glide_context_state(gc)->state_system = on == 1;
  RXP_glide_texture_refresh(gc);
  return 0;
}
