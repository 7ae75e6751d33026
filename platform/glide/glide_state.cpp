// Pixel-pipeline state: combine units, depth, blending, alpha test, fog,
// culling, clipping and masks. Each call records its arguments in the
// selected board's state; the rasteriser reads them when it draws.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "glide_inline.h"
#include "glide_local.h"
#include "glide_queue.h"

// Component shifts of each colour format, as {alpha, red, green, blue}.
struct GLD_format_row {
  int a, r, g, b;
};
// The row number is the colour-format code, so the rows must stay in the order of those codes.
static const GLD_format_row gld_formats[] = {
    {24, 16, 8, 0},   // ARGB
    {24, 0, 8, 16},   // ABGR
    {0, 24, 16, 8},   // RGBA
    {0, 8, 16, 24},   // BGRA
};

// Shifts each component down and masks it to 0 to 255. For example 0x80FF4020 read as ARGB gives a
// 0x80, r 0xFF, g 0x40, b 0x20, while ABGR swaps red and blue to r 0x20, b 0xFF.
GLD_rgba GLD_unpack_color(int color_format, GrColor_t c) {
  // An unknown format is read as ARGB, which also keeps the index inside the four rows.
  if (color_format < 0 || color_format > 3) color_format = GR_COLORFORMAT_ARGB;
  const GLD_format_row &f = gld_formats[color_format];
  GLD_rgba out;
  out.r = (int)((c >> f.r) & 0xff);
  out.g = (int)((c >> f.g) & 0xff);
  out.b = (int)((c >> f.b) & 0xff);
  out.a = (int)((c >> f.a) & 0xff);
  return out;
}

// Gives the setters the selected board's state, or null when no board is selected, so each caller
// must test the result. It sets state_written at once, so the flag goes up even when the setter
// then rejects its argument.
static KRV_glide_state *gld_state() {
  GLD_board *b = GLD_current();
  if (!b) return nullptr;
  b->state_written = 1;
  return &b->state;
}

// The range test relies on the comparison codes running without gaps from NEVER to ALWAYS. Setters
// that use it keep the previous function when the code is outside that range.
static int gld_cmp_ok(int f) { return f >= GR_CMP_NEVER && f <= GR_CMP_ALWAYS; }

// The four selectors are stored without a range check; only invert is normalised, to 0 or 1.
void grColorCombine(GrCombineFunction_t function, GrCombineFactor_t factor,
                    GrCombineLocal_t local, GrCombineOther_t other, FxBool invert) {
  GLD_log("grColorCombine(%d, %d, %d, %d, %d)", function, factor, local, other, invert);
  KRV_glide_state *s = gld_state();
  if (!s) return;
  s->cc_function = function;
  s->cc_factor = factor;
  s->cc_local = local;
  s->cc_other = other;
  s->cc_invert = invert ? 1 : 0;
}

// Writes the ac_ fields only, so the colour unit set by grColorCombine keeps its setting, and the
// reverse.
void grAlphaCombine(GrCombineFunction_t function, GrCombineFactor_t factor,
                    GrCombineLocal_t local, GrCombineOther_t other, FxBool invert) {
  GLD_log("grAlphaCombine(%d, %d, %d, %d, %d)", function, factor, local, other, invert);
  KRV_glide_state *s = gld_state();
  if (!s) return;
  s->ac_function = function;
  s->ac_factor = factor;
  s->ac_local = local;
  s->ac_other = other;
  s->ac_invert = invert ? 1 : 0;
}

// The utility forms set the combine units through these rows:
// {function, factor, local, other, invert}.
struct GLD_combine_row {
  int function, factor, local, other, invert;
};

// Indexed directly by the argument of guColorCombineFunction, so row order is part of the
// interface. TEXTURE_TIMES_CCRGB, for instance, scales other (texture) by a factor of local (the
// constant colour). ONE is made by inverting the ZERO function, and the DELTA0 rows hold the same
// values as their plain forms.
static const GLD_combine_row gld_color_functions[] = {
    /* ZERO */ {GR_COMBINE_FUNCTION_ZERO, GR_COMBINE_FACTOR_NONE, GR_COMBINE_LOCAL_NONE, GR_COMBINE_OTHER_NONE, 0},
    /* CCRGB */ {GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_NONE, GR_COMBINE_LOCAL_CONSTANT, GR_COMBINE_OTHER_NONE, 0},
    /* ITRGB */ {GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_NONE, GR_COMBINE_LOCAL_ITERATED, GR_COMBINE_OTHER_NONE, 0},
    /* ITRGB_DELTA0 */ {GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_NONE, GR_COMBINE_LOCAL_ITERATED, GR_COMBINE_OTHER_NONE, 0},
    /* DECAL_TEXTURE */ {GR_COMBINE_FUNCTION_SCALE_OTHER, GR_COMBINE_FACTOR_ONE, GR_COMBINE_LOCAL_NONE, GR_COMBINE_OTHER_TEXTURE, 0},
    /* TEXTURE_TIMES_CCRGB */ {GR_COMBINE_FUNCTION_SCALE_OTHER, GR_COMBINE_FACTOR_LOCAL, GR_COMBINE_LOCAL_CONSTANT, GR_COMBINE_OTHER_TEXTURE, 0},
    /* TEXTURE_TIMES_ITRGB */ {GR_COMBINE_FUNCTION_SCALE_OTHER, GR_COMBINE_FACTOR_LOCAL, GR_COMBINE_LOCAL_ITERATED, GR_COMBINE_OTHER_TEXTURE, 0},
    /* TEXTURE_TIMES_ITRGB_DELTA0 */ {GR_COMBINE_FUNCTION_SCALE_OTHER, GR_COMBINE_FACTOR_LOCAL, GR_COMBINE_LOCAL_ITERATED, GR_COMBINE_OTHER_TEXTURE, 0},
    /* TEXTURE_TIMES_ITRGB_ADD_ALPHA */ {GR_COMBINE_FUNCTION_SCALE_OTHER_ADD_LOCAL_ALPHA, GR_COMBINE_FACTOR_LOCAL, GR_COMBINE_LOCAL_ITERATED, GR_COMBINE_OTHER_TEXTURE, 0},
    /* TEXTURE_TIMES_ALPHA */ {GR_COMBINE_FUNCTION_SCALE_OTHER, GR_COMBINE_FACTOR_LOCAL_ALPHA, GR_COMBINE_LOCAL_ITERATED, GR_COMBINE_OTHER_TEXTURE, 0},
    /* TEXTURE_TIMES_ALPHA_ADD_ITRGB */ {GR_COMBINE_FUNCTION_SCALE_OTHER_ADD_LOCAL, GR_COMBINE_FACTOR_LOCAL_ALPHA, GR_COMBINE_LOCAL_ITERATED, GR_COMBINE_OTHER_TEXTURE, 0},
    /* TEXTURE_ADD_ITRGB */ {GR_COMBINE_FUNCTION_SCALE_OTHER_ADD_LOCAL, GR_COMBINE_FACTOR_ONE, GR_COMBINE_LOCAL_ITERATED, GR_COMBINE_OTHER_TEXTURE, 0},
    /* TEXTURE_SUB_ITRGB */ {GR_COMBINE_FUNCTION_SCALE_OTHER_MINUS_LOCAL, GR_COMBINE_FACTOR_ONE, GR_COMBINE_LOCAL_ITERATED, GR_COMBINE_OTHER_TEXTURE, 0},
    /* CCRGB_BLEND_ITRGB_ON_TEXALPHA */ {GR_COMBINE_FUNCTION_SCALE_OTHER_MINUS_LOCAL_ADD_LOCAL, GR_COMBINE_FACTOR_TEXTURE_ALPHA, GR_COMBINE_LOCAL_ITERATED, GR_COMBINE_OTHER_CONSTANT, 0},
    /* DIFF_SPEC_A */ {GR_COMBINE_FUNCTION_SCALE_OTHER_ADD_LOCAL_ALPHA, GR_COMBINE_FACTOR_LOCAL, GR_COMBINE_LOCAL_ITERATED, GR_COMBINE_OTHER_TEXTURE, 0},
    /* DIFF_SPEC_B */ {GR_COMBINE_FUNCTION_SCALE_OTHER_ADD_LOCAL, GR_COMBINE_FACTOR_LOCAL_ALPHA, GR_COMBINE_LOCAL_ITERATED, GR_COMBINE_OTHER_TEXTURE, 0},
    /* ONE */ {GR_COMBINE_FUNCTION_ZERO, GR_COMBINE_FACTOR_NONE, GR_COMBINE_LOCAL_NONE, GR_COMBINE_OTHER_NONE, 1},
};

// Indexed by the mode given to guAlphaSource, under the same ordering rule as the colour rows.
static const GLD_combine_row gld_alpha_sources[] = {
    /* CC_ALPHA */ {GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_NONE, GR_COMBINE_LOCAL_CONSTANT, GR_COMBINE_OTHER_NONE, 0},
    /* ITERATED_ALPHA */ {GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_NONE, GR_COMBINE_LOCAL_ITERATED, GR_COMBINE_OTHER_NONE, 0},
    /* TEXTURE_ALPHA */ {GR_COMBINE_FUNCTION_SCALE_OTHER, GR_COMBINE_FACTOR_ONE, GR_COMBINE_LOCAL_NONE, GR_COMBINE_OTHER_TEXTURE, 0},
    /* TEXTURE_ALPHA_TIMES_ITERATED_ALPHA */ {GR_COMBINE_FUNCTION_SCALE_OTHER, GR_COMBINE_FACTOR_LOCAL, GR_COMBINE_LOCAL_ITERATED, GR_COMBINE_OTHER_TEXTURE, 0},
};

// Overwrites the same five fields as grColorCombine, so whichever of the two was called last
// decides the colour unit.
void guColorCombineFunction(GrColorCombineFnc_t function) {
  GLD_log("guColorCombineFunction(%d)", function);
  KRV_glide_state *s = gld_state();
  // The upper bound names the last row of the table; a row added after it stays out of reach until
  // this bound moves too. A rejected value leaves the unit as it was.
  if (!s || function < 0 || function > GR_COLORCOMBINE_ONE) return;
  const GLD_combine_row &r = gld_color_functions[function];
  s->cc_function = r.function;
  s->cc_factor = r.factor;
  s->cc_local = r.local;
  s->cc_other = r.other;
  s->cc_invert = r.invert;
}

// Shares the ac_ fields with grAlphaCombine, so here too the later call wins.
void guAlphaSource(GrAlphaSource_t mode) {
  GLD_log("guAlphaSource(%d)", mode);
  KRV_glide_state *s = gld_state();
  if (!s || mode < 0 || mode > GR_ALPHASOURCE_TEXTURE_ALPHA_TIMES_ITERATED_ALPHA) return;
  const GLD_combine_row &r = gld_alpha_sources[mode];
  s->ac_function = r.function;
  s->ac_factor = r.factor;
  s->ac_local = r.local;
  s->ac_other = r.other;
  s->ac_invert = r.invert;
}

// The colour is kept packed, just as the caller gave it; no component order is applied here.
void grConstantColorValue(GrColor_t value) {
  GLD_log("grConstantColorValue(0x%08x)", value);
  KRV_glide_state *s = gld_state();
  if (s) s->constant_color = value;
}

void grAlphaBlendFunction(GrAlphaBlendFnc_t rgb_sf, GrAlphaBlendFnc_t rgb_df,
                          GrAlphaBlendFnc_t alpha_sf, GrAlphaBlendFnc_t alpha_df) {
  GLD_log("grAlphaBlendFunction(%d, %d, %d, %d)", rgb_sf, rgb_df, alpha_sf, alpha_df);
  KRV_glide_state *s = gld_state();
  if (!s) return;
  s->blend_rgb_sf = rgb_sf;
  s->blend_rgb_df = rgb_df;
  s->blend_alpha_sf = alpha_sf;
  s->blend_alpha_df = alpha_df;
}

// An invalid comparison code leaves the earlier test in force.
void grAlphaTestFunction(GrCmpFnc_t function) {
  GLD_log("grAlphaTestFunction(%d)", function);
  KRV_glide_state *s = gld_state();
  if (s && gld_cmp_ok(function)) s->alpha_test_function = function;
}

void grAlphaTestReferenceValue(GrAlpha_t value) {
  GLD_log("grAlphaTestReferenceValue(%d)", value);
  KRV_glide_state *s = gld_state();
  if (s) s->alpha_test_ref = value;
}

void grAlphaControlsITRGBLighting(FxBool enable) {
  GLD_log("grAlphaControlsITRGBLighting(%d)", enable);
}

void grCullMode(GrCullMode_t mode) {
  GLD_log("grCullMode(%d)", mode);
  KRV_glide_state *s = gld_state();
  if (s && mode >= GR_CULL_DISABLE && mode <= GR_CULL_POSITIVE) s->cull_mode = mode;
}

// Accepts the modes from DISABLE to WBUFFER_COMPARE_TO_BIAS and ignores the rest, keeping the
// current mode.
void grDepthBufferMode(GrDepthBufferMode_t mode) {
  GLD_log("grDepthBufferMode(%d)", mode);
  KRV_glide_state *s = gld_state();
  if (s && mode >= GR_DEPTHBUFFER_DISABLE && mode <= GR_DEPTHBUFFER_WBUFFER_COMPARE_TO_BIAS)
    s->depth_mode = mode;
}

void grDepthBufferFunction(GrCmpFnc_t function) {
  GLD_log("grDepthBufferFunction(%d)", function);
  KRV_glide_state *s = gld_state();
  if (s && gld_cmp_ok(function)) s->depth_function = function;
}

// The level is signed, so the bias can go either way.
void grDepthBiasLevel(FxI16 level) {
  GLD_log("grDepthBiasLevel(%d)", level);
  KRV_glide_state *s = gld_state();
  if (s) s->depth_bias = level;
}

void grDepthMask(FxBool enable) {
  GLD_log("grDepthMask(%d)", enable);
  KRV_glide_state *s = gld_state();
  if (s) s->depth_mask = enable ? 1 : 0;
}

void grColorMask(FxBool rgb, FxBool alpha) {
  GLD_log("grColorMask(%d, %d)", rgb, alpha);
  KRV_glide_state *s = gld_state();
  if (!s) return;
  s->color_mask_rgb = rgb ? 1 : 0;
  s->color_mask_alpha = alpha ? 1 : 0;
}

void grDitherMode(GrDitherMode_t mode) {
  GLD_log("grDitherMode(%d)", mode);
  KRV_glide_state *s = gld_state();
  if (s) s->dither_mode = mode;
}

// Only the front and back buffers can be drawn to; another buffer code leaves the current target
// in place.
void grRenderBuffer(GrBuffer_t buffer) {
  GLD_log("grRenderBuffer(%d)", buffer);
  KRV_glide_state *s = gld_state();
  if (s && (buffer == GR_BUFFER_FRONTBUFFER || buffer == GR_BUFFER_BACKBUFFER))
    s->render_buffer = buffer;
}

// Stored as given; the rasteriser keeps it inside the screen when it draws.
void grClipWindow(FxU32 minx, FxU32 miny, FxU32 maxx, FxU32 maxy) {
  GLD_log("grClipWindow(%u, %u, %u, %u)", minx, miny, maxx, maxy);
  GLD_board *b = GLD_current();
  if (!b) return;
  KRV_glide_state *s = &b->state;
  b->state_written = 1;
  s->clip_min_x = minx;
  s->clip_min_y = miny;
  s->clip_max_x = maxx;
  s->clip_max_y = maxy;
}

void grFogMode(GrFogMode_t mode) {
  GLD_log("grFogMode(%d)", mode);
  KRV_glide_state *s = gld_state();
  if (s) s->fog_mode = mode;
}

void grFogColorValue(GrColor_t fogcolor) {
  GLD_log("grFogColorValue(0x%08x)", fogcolor);
  KRV_glide_state *s = gld_state();
  if (s) s->fog_color = fogcolor;
}

// Copies the caller's entries, so the caller may reuse its array afterwards. A null table is
// logged and otherwise ignored.
void grFogTable(const GrFog_t table[GR_FOG_TABLE_SIZE]) {
  if (GLD_log_on()) {
    // An entry takes at most four characters, a comma and three digits as in ",255", so four per
    // entry plus a little for the terminator holds the whole list.
    char text[GR_FOG_TABLE_SIZE * 4 + 8];
    size_t n = 0;
    for (int i = 0; table && i < GR_FOG_TABLE_SIZE; i++)
      n += (size_t)snprintf(text + n, sizeof text - n, i ? ",%d" : "%d", table[i]);
    // Needed for a null table, where the loop never runs and nothing else has terminated the text.
    text[n] = 0;
    GLD_log("grFogTable({%s})", table ? text : "null");
  }
  // Takes the board directly instead of through gld_state, so that state_written is set only when
  // the table really changes.
  GLD_board *b = GLD_current();
  if (!b || !table) return;
  // The same table again (the GL library gives it every frame) keeps the
  // expansion, which a new one waits for the queued triangles to remake.
  if (memcmp(b->state.fog_table, table, GR_FOG_TABLE_SIZE) == 0) return;
  memcpy(b->state.fog_table, table, GR_FOG_TABLE_SIZE);
  b->state_written = 1;
  // Only a flag is raised here; GLD_fog_rebuild does the costly expansion and clears it. Several
  // new tables before a rebuild therefore cost one expansion.
  b->fog_lut_dirty = 1;
}

void grChromakeyMode(GrChromakeyMode_t mode) {
  GLD_log("grChromakeyMode(%d)", mode);
  KRV_glide_state *s = gld_state();
  if (s) s->chromakey_mode = mode;
}

void grChromakeyValue(GrColor_t value) {
  GLD_log("grChromakeyValue(0x%08x)", value);
  KRV_glide_state *s = gld_state();
  if (s) s->chromakey_value = value;
}

void grLfbConstantAlpha(GrAlpha_t alpha) {
  GLD_log("grLfbConstantAlpha(%d)", alpha);
  KRV_glide_state *s = gld_state();
  if (s) s->lfb_constant_alpha = alpha;
}

void grLfbConstantDepth(FxU16 depth) {
  GLD_log("grLfbConstantDepth(%d)", depth);
  KRV_glide_state *s = gld_state();
  if (s) s->lfb_constant_depth = depth;
}

// ---------------------------------------------------------------------------
// Fog table
//
// Entry i stands for w = 2^(3 + i/4) / (8 - i%4): four steps per octave from
// w = 1 (entry 0) to w = 52428.8 (entry 63). The rasteriser indexes fog by the
// same 4.12 floating depth code the w-buffer stores, through a table of all
// 65536 codes built when the fog table changes.
// ---------------------------------------------------------------------------

float guFogTableIndexToW(int i) {
  // Indices outside the table are clamped to its first or last entry.
  if (i < 0) i = 0;
  if (i >= GR_FOG_TABLE_SIZE) i = GR_FOG_TABLE_SIZE - 1;
  // i >> 2 picks the octave and i & 3 the step within it. Entry 5 gives 2^4 / 7, about 2.286. The
  // steps are even in 1/w, not in w: entries 0 to 3 have 1/w of 1, 7/8, 6/8 and 5/8.
  return (float)(std::ldexp(1.0, 3 + (i >> 2)) / (8 - (i & 3)));
}

// Turns a fog fraction into a byte, rounding to nearest: 0.5 gives 127.5 + 0.5, so 128.
static GrFog_t gld_fog_byte(double f) {
  // Written as a negated test so that NaN also gives 0 instead of reaching the integer cast.
  if (!(f > 0.0)) return 0;
  if (f >= 1.0) return 255;
  return (GrFog_t)(f * 255.0 + 0.5);
}

// Fog is 1 - e^(-density * w) at each entry's w. With density 0.1, entry 0 (w = 1) gives 0.095,
// stored as 24, and entry 4 (w = 2) gives 0.181, stored as 46.
void guFogGenerateExp(GrFog_t fogtable[GR_FOG_TABLE_SIZE], float density) {
  GLD_log("guFogGenerateExp(ptr, %g)", density);
  if (!fogtable) return;
  for (int i = 0; i < GR_FOG_TABLE_SIZE; i++)
    fogtable[i] = gld_fog_byte(1.0 - std::exp(-(double)density * guFogTableIndexToW(i)));
}

// Squares the exponent, so fog starts more slowly than in guFogGenerateExp: with density 0.1,
// entry 4 has d = 0.2 and gives 0.039, stored as 10 rather than 46.
void guFogGenerateExp2(GrFog_t fogtable[GR_FOG_TABLE_SIZE], float density) {
  GLD_log("guFogGenerateExp2(ptr, %g)", density);
  if (!fogtable) return;
  for (int i = 0; i < GR_FOG_TABLE_SIZE; i++) {
    double d = (double)density * guFogTableIndexToW(i);
    fogtable[i] = gld_fog_byte(1.0 - std::exp(-d * d));
  }
}

// Fog rises evenly in w from none at near_z to full at far_z. With near 1 and far 3, entry 4 (w =
// 2) gives 0.5, stored as 128.
void guFogGenerateLinear(GrFog_t fogtable[GR_FOG_TABLE_SIZE], float near_z, float far_z) {
  GLD_log("guFogGenerateLinear(ptr, %g, %g)", near_z, far_z);
  if (!fogtable) return;
  for (int i = 0; i < GR_FOG_TABLE_SIZE; i++) {
    double w = guFogTableIndexToW(i);
    double f;
    // The two limits are tested first, so the division is reached only for w strictly between
    // them. Equal near and far values thus make a hard step and no division by zero.
    if (w <= near_z) f = 0.0;
    else if (w >= far_z) f = 1.0;
    else f = (w - near_z) / ((double)far_z - near_z);
    fogtable[i] = gld_fog_byte(f);
  }
}

// Expands the board's fog table to one byte for every 16-bit depth code, interpolating linearly in
// w between neighbouring entries.
void GLD_fog_rebuild(GLD_board *b) {
  GLD_sync(b);  // queued triangles read the table
  const GrFog_t *t = b->state.fog_table;
  // The table's w at each index, once: the loop below asks for two per code.
  double index_w[GR_FOG_TABLE_SIZE];
  for (int i = 0; i < GR_FOG_TABLE_SIZE; i++) index_w[i] = guFogTableIndexToW(i);
  for (int code = 0; code < 65536; code++) {
    // The top four bits are the exponent and the low twelve the fraction. Code 0x1800 has e = 1
    // and mant = 1.5, so w = 3.
    int e = code >> 12;
    double mant = 1.0 + (code & 0xfff) / 4096.0;  // w / 2^e
    // Finds the last quarter step at or below mant; the steps start at 1, 8/7, 8/6 and 8/5. For
    // mant 1.5 that is k = 2, since 8/6 is below it and 8/5 above, so with e = 1 the entry is 6.
    int k = 0;
    while (k < 3 && 8.0 / (8 - (k + 1)) <= mant) k++;
    int i = 4 * e + k;
    double f;
    // The last entry has no successor to interpolate towards, so codes from its w upwards all take
    // its value.
    if (i >= GR_FOG_TABLE_SIZE - 1) {
      f = t[GR_FOG_TABLE_SIZE - 1];
    } else {
      double w = mant * (double)(1 << e);  // exact, as ldexp
      double w0 = index_w[i], w1 = index_w[i + 1];
      // For w = 3, between entry 6 (2.667) and entry 7 (3.2), frac is 0.625; entries of 100 and
      // 108 would then give 105.
      double frac = (w - w0) / (w1 - w0);
      // Holding frac within 0 to 1 keeps the result between the two entries, and so within a byte.
      if (frac < 0.0) frac = 0.0;
      if (frac > 1.0) frac = 1.0;
      // The entries are promoted to int before the subtraction, so a table that falls from one
      // entry to the next interpolates correctly too.
      f = t[i] + frac * (t[i + 1] - t[i]);
    }
    b->fog_lut[code] = (uint8_t)(f + 0.5);
  }
  // Cleared only once all codes are written, so the flag stays up while the expansion is
  // incomplete.
  b->fog_lut_dirty = 0;
}
