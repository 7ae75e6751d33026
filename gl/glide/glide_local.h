// Internals of the GL library's Glide back end: the board units, the texture
// memory allocator, the texel converters and the pass-through switch.
#pragma once

#include <cstdint>

#include <GL/gl.h>

#include "glide.h"
#include "glide_public.h"

struct GlContext;
struct TextureObject;

constexpr int RXP_GLIDE_MAX_UNITS = 4;  // the most boards a query may report
constexpr int RXP_GLIDE_MAX_TMUS = 2;
constexpr uint32_t RXP_GLIDE_TMEM_BANK = 0x200000;  // texture memory bank: 2 MB
constexpr int RXP_GLIDE_CONTEXT_WORK = 3;  // context work slot holding GlideContextState

// ---------------------------------------------------------------------------
// Texture memory (allocator)
// ---------------------------------------------------------------------------

struct GlideTexResidency;

// One block of a TMU's texture memory, free (no owner) or used. The blocks
// of one TMU form a circular list in address order.
struct GlideTmemNode {
  GlideTmemNode *next;
  GlideTmemNode *prev;
  GlideTexResidency *owner;
  int tmu;
  uint32_t start;
  uint32_t size;
};

// Where one texture lives on one unit.
struct GlideUnitSlot {
  int resident;
  int tmu[2];            // first and second TMU
  uint32_t mask[2];      // even/odd level masks of the two parts
  int split_kind;        // 1 one TMU; 8 or 9 even/odd split
  GlideTmemNode *node[2];
  uint32_t stamp;        // allocation stamp: smaller is older
};

// The placement record a texture object carries, one slot per unit.
struct GlideTexResidency {
  GlideUnitSlot unit_slot[RXP_GLIDE_MAX_UNITS];
};

// ---------------------------------------------------------------------------
// Units
// ---------------------------------------------------------------------------

struct GlideTmu {
  int memory_mb;
  uint32_t pool_start;
  uint32_t pool_end;
  GlideTmemNode *rover;     // where the next search begins
  // Table state kept by the texture manager.
  int ncc_slot;             // NCC slot in use (0 or 1)
  const void *ncc_table[2]; // table held in each NCC slot
  const void *palette;      // palette last downloaded
};

struct GlideUnit {
  int open;
  int board;
  GlContext *context;
  GlContext *last_context;
  GlContext *own_context;
  int windowed;
  int memory_mb;
  int tmu_count;
  int tmu_min;
  GlideTmu tmu[RXP_GLIDE_MAX_TMUS];
  int refresh_hz, refresh_code;
  int max_width, max_height;
  int default_width, default_height;
  int width, height, resolution_code;
  int render_buffer;
  int sli;
  int board_type;
  int passthru_ready;
  int passthru_ignore;
  int passthru_countdown;
  int passthru_mode;
  double passthru_time;
  TextureObject *tex0;
  TextureObject *tex1;
  int texture_combine_active;
  int texture_reload;
  int color_buffers;
};

// Back-end additions to a context: the unit it is bound to, the unit it was
// last released on, and the board state saved at that release.
struct GlideContextState {
  GlideUnit *unit;
  GlideUnit *saved_unit;
  GrState glide_state;
  // Depth-to-W scale and offset the fog table was built with.
  float fog_scale, fog_offset;
  // Texture manager: routing mode 0..7, state-system flag, downloads.
  int texture_mode;
  int state_system;
  int download_count;
  long long download_bytes;
};

extern GlideUnit rxp_glide_units[RXP_GLIDE_MAX_UNITS];
extern int rxp_glide_unit_count;
extern GlideUnit *rxp_glide_unit_current;
extern int rxp_glide_tmu_free_count;  // least (tmu_count - tmu_min) over units
extern int rxp_glide_voodoo2_class;   // a Voodoo board of a later revision seen

// Settings read once at start-up.
struct GlideSettings {
  int verbosity;
  int lod_blend;
  int mipmap;
  int vertex_pooling_off;
  int single_buffer;
  int mipmap_dither;
  int specular_disable;
  int detail_via_ia;
  int one_tmu_each;
  float gamma;
};
extern GlideSettings rxp_glide_settings;
extern int rxp_glide_swap_interval;
extern int rxp_glide_pending_limit;

GlideUnit *RXP_prl_glide_unit(int unit);  // null for a number out of range
// grSstSelect, remembering the board selected so that a step that must act
// on another board can put the selection back.
void RXP_prl_glide_select(int board);
extern int rxp_glide_selected_board;  // -1 before any selection

// The current unit when its screen is open, else null.
inline GlideUnit *RXP_glide_open_unit() {
  GlideUnit *u = rxp_glide_unit_current;
  return u && u->open ? u : nullptr;
}
// A colour of four floats as an RGBA word (red in the top byte), each
// component times 255, truncated.
GrColor_t RXP_glide_pack_rgba(const float c[4]);
// The w-range mapping of the current projection: device w = scale * W +
// offset lies in 1 .. 65528 for the view volume.
void RXP_glide_wrange(const GlContext *gc, float *scale, float *offset);
// Glide comparison and blend codes of GL values.
int RXP_glide_cmp_code(GLenum func);
int RXP_glide_blend_code(GLenum factor);
// Sends the alpha-test and blend state the context holds, honouring the
// enables (a disabled stage passes everything through).
void RXP_glide_send_alpha_test(const GlContext *gc);
void RXP_glide_send_blend(const GlContext *gc);
// Rebuilds the fog table when the projection's w mapping moved since it was
// built (the renderers call this before drawing).
void RXP_glide_fog_check(GlContext *gc);

// The game's replacement of a texture's image and table (see the texture
// manager). 0, or -1 for a bad name, a mismatching image or a unit that
// could not be selected.
int prlGlideTextureSetData(void *ignored, GLuint name, const GrTexInfo *image, const void *table,
                           GrTexInfo *info_out, void *table_out);

// The toolkit's list replay (glide_replay.cpp): a list buffer from its
// first record; a primitive block by the mode of its record type; the
// elements of a block through the public entries, as the batch draw makes
// them while a list is being compiled.
struct PrimitiveBlock;
void rxp_prl_list_replay(const uint8_t *record);
void rxp_prl_list_draw_batch(const PrimitiveBlock *block, GLenum mode);
void rxp_prl_list_draw_elements(const PrimitiveBlock *block, GLenum mode);

// Sets the per-process settings from the environment.
void RXL_prl_init_from_env(void);
// The library's start (settings, tables, boards): step 1 of RXI_prl_init.
int rxp_prl_library_init_once(void);
// Hardware start: query, configure each unit. 0 or -1.
int RXP_prl_init_hw(void);
// Opens the unit's screen if it is closed. 0 or -1.
int RXP_prl_unit_init(GlideUnit *unit);
// Binds a context to a unit (the current unit, or unit 0, when unit is null).
int RXP_prl_context_make_current(GlContext *context, GlideUnit *unit);
GlideContextState *RXP_prl_glide_context_state(GlContext *context);
// The default draw buffer of a new context, by the current unit's buffers.
void rxp_prl_context_init_draw_buffer(GlContext *context);

// Refresh and resolution tables.
struct GlideRefreshRow {
  int hz;
  int code;
};
struct GlideResolutionRow {
  int width, height;
  int code;
};
const GlideRefreshRow *RXP_prl_refresh_lookup(int hz);
const GlideResolutionRow *RXP_prl_resolution_lookup(int width, int height);

// Pass-through.
void RXP_prl_passthru_setup(GlideUnit *unit);
void RXP_prl_passthru_wait(GlideUnit *unit);
void RXP_prl_passthru_stamp(GlideUnit *unit);
void RXP_prl_set_passthru_state(GlideUnit *unit, int state);
double RXP_prl_glide_now(void);

// Notes a change the texture refresh cannot see in the GL state: a
// texture's image, filters, tables or placement, a board opened, closed or
// given other state (see RXP_glide_texture_refresh).
void RXP_glide_tex_changed();

// Texture memory.
void RXP_prl_tmem_reset(void);                 // spare list and stamp counter
void RXP_prl_tmem_init_unit(GlideUnit *unit);  // cut each TMU's pool into banks
void RXP_prl_tmem_release_unit(GlideUnit *unit);
// Places one texture: part 1 (size1 bytes), part 2 (size2, 0 for none), part
// 1 avoiding TMU `avoid` (-1 for none). Evicts the oldest textures at the
// rovers until both parts fit. On success fills the owner's slot of this
// unit (tmu, node, stamp, resident) and returns 0; -1 when it cannot fit.
int RXP_prl_tmem_alloc(GlideUnit *unit, GlideTexResidency *owner, uint32_t size1,
                       uint32_t size2, int avoid);
// Releases a block and the owner's whole placement on the unit.
void RXP_prl_tmem_free(GlideUnit *unit, GlideTmemNode *node);
// Releases whatever the owner holds on the unit.
void RXP_prl_tmem_free_owner(GlideUnit *unit, GlideTexResidency *owner);
uint32_t RXP_prl_tmem_stamp_counter(void);

// Size to power of two, Glide LOD and aspect. -1 for a side below 1.
int RXP_prl_size_power_of_2(int width, int height, int *gl_width, int *gl_height,
                            int *aspect, int *lod);

// Texel converters.
typedef int (*GlideTexelConvertFn)(int components, int texel_format, int width, int height,
                                   int src_stride, int dst_stride, const void *src,
                                   void *dst_end, void *dst);
GlideTexelConvertFn RXP_prl_texel_converter(unsigned format, unsigned type);
int RXP_prl_texel_format_supported(int texel_format);
