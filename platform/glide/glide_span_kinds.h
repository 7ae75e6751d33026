// The mode kinds the specialised triangle spans are made for, and how the
// chooser (glide_span.cpp) finds them: one family of span functions per
// shade kind, depth kind and fog kind, each compiled in a file of its own
// (glide_span_family.cpp.in) so that the variants build in parallel.
#pragma once

#include "glide_raster_local.h"

// How the colour and alpha combine units use the texture.
constexpr int GLD_SK_ITERATED = 0;      // rgb and alpha iterated, no texture
constexpr int GLD_SK_DECAL = 1;         // rgb texture, alpha iterated
constexpr int GLD_SK_DECAL_ALPHA = 2;   // rgb texture, alpha texture times iterated
constexpr int GLD_SK_MODULATE_RGB = 3;  // rgb texture times iterated, alpha iterated
constexpr int GLD_SK_MODULATE = 4;      // rgb and alpha texture times iterated
constexpr int GLD_SK_REPLACE = 5;       // rgb and alpha texture
constexpr int GLD_SK_MODULATE_RGB_TEXTURE_ALPHA = 6;  // rgb texture times iterated, alpha texture
constexpr int GLD_SK_COUNT = 7;
// Depth: none, z (1/z from the vertices) or w (floating code of w).
constexpr int GLD_DM_NONE = 0, GLD_DM_Z = 1, GLD_DM_W = 2, GLD_DM_COUNT = 3;
// Fog: none, by iterated alpha, by the table (indexed by the w code).
constexpr int GLD_FG_NONE = 0, GLD_FG_ITERATED = 1, GLD_FG_TABLE = 2, GLD_FG_COUNT = 3;
// Blending: none, source alpha over, additive.
constexpr int GLD_BL_NONE = 0, GLD_BL_ALPHA = 1, GLD_BL_ADD = 2, GLD_BL_COUNT = 3;

// The span functions of one shade kind, depth kind and fog kind, indexed
// by blend kind * 2, plus one when the chroma key or the alpha test is on.
constexpr int GLD_FAMILY_SIZE = GLD_BL_COUNT * 2;

// Defined (explicitly instantiated) in the family files only, so that the
// chooser never expands the span templates itself.
template <int SK, int DM, int FG>
const GLD_tri_fn *GLD_span_family();
// The same spans eight pixels at a time, for processors with AVX2 (x86-64
// only; glide_span_wide.h).
template <int SK, int DM, int FG>
const GLD_tri_fn *GLD_span_wide_family();
