// Triangle shading specialised per state combination. The modes the game
// draws with most (Gouraud or textured: decal, replace or modulated; z, w
// or no depth; table or iterated fog; alpha or additive blending; alpha test
// and chroma key on or off) each get a row and span loop with every mode
// decision made at compile time, chosen from a table when the state changes
// (the set-up is kept on the board meanwhile). They compute what the general
// pipeline in glide_pixel.cpp computes, so the pixels are the same: the
// floating-point steps are the same operations in the same order (only a
// texel coordinate beyond 2^22 texels may land on another texel, see
// gld_floor_fixed), and the 8-bit colour arithmetic runs four components at
// a time in 16-bit lanes, where every intermediate of the general formulas
// fits (see gld_mul8). Textures are read from the ARGB8888 copies of
// glide_texcache.cpp, from one TMU or from the pair that blends two
// neighbouring levels by the LOD fraction (trilinear filtering split over
// the TMUs). Anything else goes through the general pipeline, as does every
// mode on a machine without SSE2.
#include <array>
#include <utility>

#include "glide_shade.h"
#include "glide_span_kinds.h"

int GLD_reference_path = 0;
int GLD_four_pixel_spans = 0;
uint64_t GLD_specialised_triangles = 0;

#if defined(__SSE2__)
// The families by shade kind, depth kind and fog kind.
template <size_t... I>
constexpr std::array<const GLD_tri_fn *(*)(), sizeof...(I)> gld_family_getters(std::index_sequence<I...>) {
  return {GLD_span_family<(int)I / (GLD_DM_COUNT * GLD_FG_COUNT), (int)I / GLD_FG_COUNT % GLD_DM_COUNT,
                          (int)I % GLD_FG_COUNT>...};
}

static const GLD_tri_fn *gld_family(int sk, int dm, int fg) {
  static constexpr auto getters =
      gld_family_getters(std::make_index_sequence<GLD_SK_COUNT * GLD_DM_COUNT * GLD_FG_COUNT>());
  return getters[(size_t)((sk * GLD_DM_COUNT + dm) * GLD_FG_COUNT + fg)]();
}

#if defined(__x86_64__)
template <size_t... I>
constexpr std::array<const GLD_tri_fn *(*)(), sizeof...(I)> gld_wide_family_getters(std::index_sequence<I...>) {
  return {GLD_span_wide_family<(int)I / (GLD_DM_COUNT * GLD_FG_COUNT), (int)I / GLD_FG_COUNT % GLD_DM_COUNT,
                               (int)I % GLD_FG_COUNT>...};
}

static const GLD_tri_fn *gld_wide_family(int sk, int dm, int fg) {
  static constexpr auto getters =
      gld_wide_family_getters(std::make_index_sequence<GLD_SK_COUNT * GLD_DM_COUNT * GLD_FG_COUNT>());
  return getters[(size_t)((sk * GLD_DM_COUNT + dm) * GLD_FG_COUNT + fg)]();
}
#endif

int GLD_wide_spans_available(void) {
#if defined(__x86_64__)
  static const int avx2 = __builtin_cpu_supports("avx2") ? 1 : 0;
  return avx2;
#else
  return 0;
#endif
}
#else
int GLD_wide_spans_available(void) { return 0; }
#endif  // __SSE2__

// Combine modes to span kinds: [colour kind][alpha kind], -1 for none.
static const int gld_shade_kinds[4][4] = {
    /* GLD_CC_GENERIC */ {-1, -1, -1, -1},
    /* GLD_CC_ITERATED */ {-1, GLD_SK_ITERATED, -1, -1},
    /* GLD_CC_TEXTURE */ {-1, GLD_SK_DECAL, GLD_SK_DECAL_ALPHA, GLD_SK_REPLACE},
    /* GLD_CC_TEXTURE_TIMES_ITERATED */
    {-1, GLD_SK_MODULATE_RGB, GLD_SK_MODULATE, GLD_SK_MODULATE_RGB_TEXTURE_ALPHA},
};

static int gld_depth_kind(int mode) {
  switch (mode) {
    case GR_DEPTHBUFFER_DISABLE: return GLD_DM_NONE;
    case GR_DEPTHBUFFER_ZBUFFER:
    case GR_DEPTHBUFFER_ZBUFFER_COMPARE_TO_BIAS: return GLD_DM_Z;
    case GR_DEPTHBUFFER_WBUFFER:
    case GR_DEPTHBUFFER_WBUFFER_COMPARE_TO_BIAS: return GLD_DM_W;
    default: return -1;
  }
}

static int gld_blend_kind(const GLD_setup *s) {
  if (!s->blend) return GLD_BL_NONE;
  if (s->sf == GR_BLEND_SRC_ALPHA && s->df == GR_BLEND_ONE_MINUS_SRC_ALPHA) return GLD_BL_ALPHA;
  if (s->sf == GR_BLEND_ONE && s->df == GR_BLEND_ONE) return GLD_BL_ADD;
  return -1;
}

// TMU 0 blends its texel toward TMU 1's by the LOD fraction (or one minus
// it), colour and alpha alike; TMU 1 passes its own texel.
static bool gld_is_lod_blend_pair(const GLD_tmu_setup &T, const GLD_tmu_setup &U) {
  bool factor = T.rgb_factor == GR_COMBINE_FACTOR_LOD_FRACTION ||
                T.rgb_factor == GR_COMBINE_FACTOR_ONE_MINUS_LOD_FRACTION;
  return T.kind == GLD_TMU_GENERIC && !T.rgb_invert && !T.alpha_invert && !T.need_detail &&
         T.rgb_fn == GR_COMBINE_FUNCTION_BLEND && T.alpha_fn == GR_COMBINE_FUNCTION_BLEND &&
         factor && T.alpha_factor == T.rgb_factor && U.kind == GLD_TMU_LOCAL && U.sample &&
         U.need_lod == T.need_lod;  // one run counter serves both
}

GLD_tri_fn GLD_tri_choose(GLD_setup *s) {
#if !defined(__SSE2__)
  return GLD_tri_general;
#endif
  if (GLD_reference_path || !s->color_write) return GLD_tri_general;
  if ((s->depth_func & ~7) || (s->alpha_func & ~7)) return GLD_tri_general;
  int dm = gld_depth_kind(s->depth_mode), bl = gld_blend_kind(s);
  int sk = gld_shade_kinds[s->cc_kind & 3][s->ac_kind & 3];
  if (dm < 0 || bl < 0 || sk < 0) return GLD_tri_general;
  if (sk != GLD_SK_ITERATED) {
    // One texture unit sampling its own texels and passing them on, or the
    // trilinear pair.
    GLD_tmu_setup &T = s->tmu[0], &U = s->tmu[1];
    if (!s->need_texture || !T.active || !T.sample) return GLD_tri_general;
    bool pair = U.active && gld_is_lod_blend_pair(T, U);
    if (!pair && (T.kind != GLD_TMU_LOCAL || U.active)) return GLD_tri_general;
    T.cache = GLD_texcache_current(s->b, 0);
    if (!T.cache) return GLD_tri_general;
    GLD_choose_level(T, T.lod);
    if (pair) {
      U.cache = GLD_texcache_current(s->b, 1);
      if (!U.cache) return GLD_tri_general;
      GLD_choose_level(U, U.lod);
    }
  }
#if defined(__SSE2__)
  int tests = s->chroma || s->alpha_func != GR_CMP_ALWAYS;
#if defined(__x86_64__)
  if (!GLD_four_pixel_spans && GLD_wide_spans_available()) return gld_wide_family(sk, dm, s->fog)[bl * 2 + tests];
#endif
  return gld_family(sk, dm, s->fog)[bl * 2 + tests];
#else
  return GLD_tri_general;
#endif
}
