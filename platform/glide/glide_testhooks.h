// Test hooks of the software Glide device. Not part of the Glide interface:
// tests use them to choose the emulated boards, to observe buffers, texture
// memory and calls, and to make chosen calls fail.
#pragma once

#include <cstddef>
#include <cstdint>

#include "glide.h"

// ---------------------------------------------------------------------------
// Hardware profiles
// ---------------------------------------------------------------------------

enum KRV_glide_board_kind {
  KRV_GLIDE_VOODOO = 0,       // pass-through board, GR_SSTTYPE_VOODOO
  KRV_GLIDE_VOODOO_RUSH = 1,  // windowed board, GR_SSTTYPE_SST96
  KRV_GLIDE_AT3D = 2,         // GR_SSTTYPE_AT3D (answers the query, cannot open)
  KRV_GLIDE_VOODOO2 = 3,      // pass-through board, GR_SSTTYPE_Voodoo2
  KRV_GLIDE_BANSHEE = 4,      // windowed board, GR_SSTTYPE_Banshee
};

struct KRV_glide_board_profile {
  int kind;             // KRV_glide_board_kind
  int fb_mb;            // frame-buffer memory in megabytes (1..16)
  int tmu_count;        // emulated texture units, 0..GLIDE_NUM_TMU
  int tmu_mb[GLIDE_NUM_TMU];  // texture memory per unit in megabytes (1..16)
  int fbi_rev;          // reported pixel chip revision
  int tmu_rev;          // reported texel chip revision
  int sli;              // reported SLI flag
  int reported_texelfx; // nTexelfx the query reports; 0 = tmu_count
};

// Ready-made boards: a Voodoo (fb_mb, one TMU of tmu_mb), a Voodoo2 (two TMUs),
// a Voodoo Rush (windowed, one TMU) and a Banshee (windowed, one TMU).
KRV_glide_board_profile KRV_glide_profile_voodoo(int fb_mb, int tmu_mb);
KRV_glide_board_profile KRV_glide_profile_voodoo2(int fb_mb, int tmu_mb);
KRV_glide_board_profile KRV_glide_profile_rush(int fb_mb, int tmu_mb);
KRV_glide_board_profile KRV_glide_profile_banshee(int fb_mb, int tmu_mb);

// Sets the boards the device emulates (1..GLIDE_NUM_SST; 0 means "no board":
// the query succeeds with num_sst 0). Takes effect at the next grGlideInit or
// grSstQueryHardware after a reset. Returns 0, or -1 for a bad profile.
// The default is one Voodoo2 with 4 MB of frame buffer and two 2 MB TMUs.
int KRV_glide_set_profile(int board_count, const KRV_glide_board_profile *boards);

// Frees every buffer and texture memory, forgets windows, state, locks,
// pending swaps, the call log, injected failures and the profile.
void KRV_glide_reset(void);

// ---------------------------------------------------------------------------
// Observing buffers (rows top first, whatever the window's origin)
// ---------------------------------------------------------------------------

// Buffer: GR_BUFFER_FRONTBUFFER, GR_BUFFER_BACKBUFFER, GR_BUFFER_TRIPLEBUFFER
// (the third colour buffer in swap order) or GR_BUFFER_AUXBUFFER /
// GR_BUFFER_DEPTHBUFFER. Returns the first pixel and the row pitch in pixels,
// or null when the board has no open window or no such buffer.
const uint16_t *KRV_glide_buffer(int board, int buffer, int *width, int *height,
                                 int *pitch_pixels);
// One pixel in memory coordinates (row 0 at the top); 0 when out of range.
uint16_t KRV_glide_pixel(int board, int buffer, int x, int y);
// One pixel in the window's own coordinates (its origin).
uint16_t KRV_glide_pixel_at(int board, int buffer, int x, int y);
// Writes a colour buffer as an 8-bit RGB PNG. 0 on success, -1 on failure.
int KRV_glide_write_png(int board, int buffer, const char *path);

// With KROVANE_FRAME_DUMP naming a directory, every grBufferSwap writes the
// new front buffer there as "glide_board<B>_frame<NNNNNN>.png" (B the board,
// NNNNNN the frame count since the window opened, from 000001).

// With on non-zero, every triangle is shaded by the general per-pixel
// pipeline instead of the span functions specialised per mode; used to show
// that both give the same pixels. Off after KRV_glide_reset.
void KRV_glide_reference_path(int on);
// With on non-zero, the specialised spans shade four pixels at a time even
// where the processor has AVX2 for eight; off after KRV_glide_reset. Both
// must give the general pipeline's pixels.
void KRV_glide_four_pixel_spans(int on);
// Whether the specialised spans now shade eight pixels at a time.
int KRV_glide_eight_pixel_spans(void);
// Triangles shaded by a specialised span function since the last reset.
uint64_t KRV_glide_specialised_triangles(void);

// Frames swapped on the board since its window opened.
int KRV_glide_frame_count(int board);
// 3D output active (grSstControl), window open, colour buffers in use.
int KRV_glide_output_active(int board);
int KRV_glide_window_open(int board);
int KRV_glide_color_buffer_count(int board);
// Last value given to grGammaCorrectionValue on the board (0 before any).
float KRV_glide_gamma(int board);

// Texture memory of a TMU (null and 0 for a TMU the board lacks).
const uint8_t *KRV_glide_tex_memory(int board, int tmu, size_t *size);

// Drawing counters of the selected board since the window opened.
struct KRV_glide_counters {
  uint64_t triangles;      // triangles that reached the rasteriser
  uint64_t culled;         // triangles dropped by the cull mode
  uint64_t pixels;         // pixels written to the colour or depth buffer
  uint64_t lines, points;
};
KRV_glide_counters KRV_glide_get_counters(int board);

// ---------------------------------------------------------------------------
// Failure injection and call log
// ---------------------------------------------------------------------------

// Makes the next `count` calls of the named function fail (count -1: every
// call until cleared; 0 clears). Functions that can fail: grSstQueryHardware,
// grSstWinOpen, grSstControl, grLfbLock, grLfbUnlock, grLfbWriteRegion,
// grLfbReadRegion, gu3dfGetInfo, gu3dfLoad. Returns -1 for another name.
int KRV_glide_fail(const char *function, int count);
void KRV_glide_fail_clear(void);

// The call log records every Glide call with its arguments as one line of
// text, e.g. "grSstSelect(1)", "grBufferClear(0x000000ff, 255, 65535)",
// "grTexCombine(0, 1, 0, 1, 0, 0, 0)", "grFogColorValue(0x80808000)".
// Integers are decimal, colour words 0x%08x, floats %g, pointers "ptr" or
// "null", records in braces with their fields ("{8, 0, 3, 10}" for a
// GrTexInfo: small LOD, large LOD, aspect, format). Failing calls are logged
// with " -> FAIL" appended.
void KRV_glide_log_enable(int on);
void KRV_glide_log_clear(void);
int KRV_glide_log_count(void);
const char *KRV_glide_log_entry(int index);  // null when out of range
// Every entry whose name (text before "(") equals `function`, joined by "\n".
// The returned text lives until the next log call.
const char *KRV_glide_log_find(const char *function);

// ---------------------------------------------------------------------------
// Current rendering state of the selected board, as the calls left it.
// ---------------------------------------------------------------------------

struct KRV_glide_tmu_state {
  FxU32 start_address;
  FxU32 even_odd;
  GrTexInfo info;            // data not used
  int sourced;               // grTexSource has been called
  int rgb_function, rgb_factor, alpha_function, alpha_factor;
  int rgb_invert, alpha_invert;
  int min_filter, mag_filter;
  int clamp_s, clamp_t;
  int mipmap_mode, lod_blend;
  float lod_bias;
  int detail_bias, detail_scale;
  float detail_max;
  int ncc_table;             // table selected by grTexNCCTable
};

struct KRV_glide_state {
  int render_buffer;
  FxU32 clip_min_x, clip_min_y, clip_max_x, clip_max_y;
  int color_mask_rgb, color_mask_alpha, depth_mask;
  int depth_mode, depth_function, depth_bias;
  int cull_mode;
  int cc_function, cc_factor, cc_local, cc_other, cc_invert;
  int ac_function, ac_factor, ac_local, ac_other, ac_invert;
  GrColor_t constant_color;  // as given (window colour format)
  int blend_rgb_sf, blend_rgb_df, blend_alpha_sf, blend_alpha_df;
  int alpha_test_function, alpha_test_ref;
  int fog_mode;
  GrColor_t fog_color;
  GrFog_t fog_table[GR_FOG_TABLE_SIZE];
  int chromakey_mode;
  GrColor_t chromakey_value;
  int dither_mode;
  FxU32 stw_hint;
  int lfb_constant_alpha, lfb_constant_depth;
  KRV_glide_tmu_state tmu[GLIDE_NUM_TMU];
};
// Null before grGlideInit.
const KRV_glide_state *KRV_glide_get_state(void);
// The board grSstSelect chose (-1 before any).
int KRV_glide_selected_board(void);
