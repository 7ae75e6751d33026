// The GL context record: all OpenGL state of one rendering context. Every
// layer of the library works on the current context, prlGc.
#pragma once

#include <cstdint>

#include "prismel_ext.h"
#include "prl_block.h"

constexpr uint32_t PRL_CONTEXT_MAGIC = 0x50524C00u;  // "PRL\0"
constexpr int PRL_MAX_LIGHTS = 8;
constexpr int PRL_ATTRIB_DEPTH = 16;
constexpr int PRL_MODELVIEW_DEPTH = 32;
constexpr int PRL_PROJECTION_DEPTH = 2;
constexpr int PRL_TEXTURE_DEPTH = 2;
constexpr int PRL_TEX_UNITS = 2;
constexpr int PRL_DETAIL_POINTS = 10;
constexpr int PRL_LIST_NESTING = 512;
constexpr int PRL_VIEW_W = 640;
constexpr int PRL_VIEW_H = 480;

struct TextureObject;

// Enable word bits.
enum : uint32_t {
  PRL_EN_ALPHA_TEST = 0x1,
  PRL_EN_BLEND = 0x2,
  PRL_EN_DEPTH_TEST = 0x10,
  PRL_EN_FOG = 0x20,
  PRL_EN_LIGHTING = 0x40,
  PRL_EN_COLOR_MATERIAL = 0x80,
  PRL_EN_LINE_SMOOTH = 0x200,
  PRL_EN_POINT_SMOOTH = 0x400,
  PRL_EN_POLYGON_SMOOTH = 0x800,
  PRL_EN_CULL_FACE = 0x1000,
  PRL_EN_SCISSOR_TEST = 0x4000,
  PRL_EN_STENCIL_TEST = 0x8000
};
// Texture enable word bits (per unit).
enum : uint32_t {
  PRL_TEN_1D = 0x1,
  PRL_TEN_2D = 0x2,
  PRL_TEN_GEN_S = 0x4,
  PRL_TEN_GEN_T = 0x8,
  PRL_TEN_GEN_R = 0x10,
  PRL_TEN_GEN_Q = 0x20
};
// Texture binding slots of a unit.
enum { PRL_BIND_1D = 0, PRL_BIND_2D = 1, PRL_BIND_DETAIL = 2, PRL_BIND_SLOTS = 3 };

struct PrlMaterial {
  float ambient[4], diffuse[4], specular[4], emission[4];
  float shininess;
};

struct PrlLight {
  GLenum name;
  float ambient[4], diffuse[4], specular[4];
  float position[4];  // eye space; w 0 = directional
  float spot_direction[3];  // eye space
  float spot_exponent, spot_cutoff, spot_cos_cutoff;
  float constant_att, linear_att, quadratic_att;
  float obj_spot_direction[3];
  float eye_unit_direction[3];
  float obj_unit_direction[3];
  float obj_position[3];
  float obj_half_vector[3];
  // Pre-lit products of material and light colours.
  float amb_product[3], dif_product[3], dif_alpha, spec_product[3];
  int spec_flag;
};

struct PrlTexGen {
  GLenum mode;
  float object_plane[4];
  float eye_plane[4];
};

struct PrlTexUnit {
  GLenum env_mode;
  float env_color[4];
  int inverse_stale;
  float inverse[2][16];  // transposed inverse of the modelview matrix
  PrlTexGen gen[4];      // S, T, R, Q
  int env_coord_set;
  int detail_level;
  float detail_factor;
  int detail_mode;
  int detail_count;  // floats stored in detail_func
  float detail_func[2 * PRL_DETAIL_POINTS];
  float detail_extra;
  GLuint bound_name[PRL_BIND_SLOTS];
  TextureObject *bound_obj[PRL_BIND_SLOTS];
  GLenum unit_name;
};

// Attribute groups: each is copied whole by push/pop.
struct PrlColorBufferState {
  GLenum alpha_func;
  float alpha_ref;  // as given to glAlphaFunc (not clamped)
  GLenum blend_src, blend_dst;
  GLenum draw_buffer;
  float clear_color[4];
  uint8_t color_mask[4];
};
struct PrlCurrentState {
  float color[4];
  float normal[3];
  float texcoord[PRL_TEX_UNITS][4];
  int texcoord_set;
  uint32_t texcoord_bit;
  float raster_pos[4];
  uint8_t raster_valid;
  float raster_distance;
  float raster_color[4];
  float raster_depth;
};
struct PrlDepthState {
  GLenum func;
  double clear;
  uint8_t mask;
};
struct PrlEnableState {
  uint32_t enable;
  uint32_t light_enable;
  uint32_t eval_enable;
  uint32_t tex_enable[PRL_TEX_UNITS];
  int tex_enable_unit;  // unit whose enable word is current
};
struct PrlFogState {
  float color[4];
  float density, start, end;
  int index;
  GLenum mode;
  int params_changed, color_changed;
};
struct PrlLightingState {
  GLenum cm_mode, cm_face;
  PrlMaterial material;
  float model_ambient[4];
  uint8_t local_viewer, two_side;
  int cached_light;
  int highest_light;  // -1 when none is enabled
  PrlLight lights[PRL_MAX_LIGHTS];
  GLenum shade_model;
  float scene_ambient_product[3];
};
struct PrlPolygonState {
  GLenum cull_mode;
  float cull_sign;
  GLenum front_face;
  GLenum mode_front, mode_back;
};
struct PrlScissorState {
  int x, y, width, height;
};
struct PrlStencilState {
  GLenum func;
  int ref, value_mask;
  GLenum fail, zfail, zpass;
  int clear;
  int write_mask;
};
struct PrlTextureState {
  int available;
  int detail_combine_mode;
  PrlTexUnit units[PRL_TEX_UNITS];
  int selected;
};
struct PrlClipPlane {
  int enabled;
  float coef[4];
};
struct PrlTransformState {
  GLenum matrix_mode;
  PrlClipPlane planes[6];
};
struct PrlViewport {
  int x, y, width, height;
  float x_scale, y_scale, x_offset, y_offset;
  float inv_width, inv_height;
  float near_val, far_val;
  float depth_scale, depth_offset;
};

struct PrlAttribState {
  float accum_clear[4];
  PrlColorBufferState colorbuf;
  PrlCurrentState current;
  PrlDepthState depth;
  PrlEnableState en;
  int eval_word;
  PrlFogState fog;
  int hint_word;
  PrlLightingState lighting;
  float line_width;
  int list_base;
  GLenum read_buffer;
  float point_size;
  PrlPolygonState polygon;
  int stipple_word;
  PrlScissorState scissor;
  PrlStencilState stencil;
  PrlTextureState texture;
  PrlTransformState transform;
  PrlViewport viewport;
};

struct PrlAttribEntry {
  GLbitfield mask;
  PrlAttribState saved;
};

struct PrlPixelStore {
  uint8_t swap_bytes, lsb_first;
  int row_length, skip_rows, skip_pixels, alignment;
};

// State the open list's own records have set, which nothing recorded since
// can have changed unseen (no list called, no attributes popped): a call
// that sets such state to the value it already has records nothing, so the
// faces on either side of it stay in one block.
struct PrlListSet {
  static constexpr int kCaps = 8;
  GLenum cap[kCaps];
  uint8_t cap_on[kCaps];
  int caps;
  // Switches asked for and not yet recorded: written before the next record,
  // or before the next faces where they change what the list has set.
  GLenum want[kCaps];
  uint8_t want_on[kCaps];
  int wants;
  int hold;  // a block of faces and its own records are being written
  GLenum bound_target;  // 0 while no binding is known
  GLuint bound;
  int env_mode_known;
  float env_mode;
  uint32_t material;    // PRL_ATTR_* bits: the material colours set, as in
                        // PrlListShadow::material
};

// List-recording shadows: what the open list has recorded so far.
struct PrlListShadow {
  PrlListSet set;
  int cm_enabled;
  GLenum cm_mode, cm_face;
  float normal[3];
  float texcoord[PRL_TEX_UNITS][4];
  int texcoord_set;
  uint32_t texcoord_bit;
  float color[4];
  PrlMaterial material;
};

struct GlContext {
  uint32_t magic;
  GlContext *next, *prev;
  int attrib_depth;
  PrlAttribEntry attrib_stack[PRL_ATTRIB_DEPTH];
  PrlAttribState a;
  PrlAttribState attrib_scratch;  // the state before a pop (prl_attrib.cpp)

  int clip_state;
  int list_depth;
  GLenum render_mode;

  // Matrix stacks: index of the top, 0 (holding the identity) in a new
  // context.
  float modelview[PRL_MODELVIEW_DEPTH][16];
  int modelview_top;
  float projection[PRL_PROJECTION_DEPTH][16];
  int projection_top;
  int tex_transform_unit;
  float texmat[PRL_TEX_UNITS][PRL_TEXTURE_DEPTH][16];
  int texmat_identity[PRL_TEX_UNITS][PRL_TEXTURE_DEPTH];
  int texmat_top[PRL_TEX_UNITS];
  float composite[16];
  int perspective;
  float persp_near, persp_far;
  float ortho_min, ortho_max;
  int handedness;
  float viewer[3], viewer_unit[3];

  PrlPixelStore pack, unpack;

  // Back-end work area: renderer buffers and per-context device data. The
  // core frees the pointers with R_free when the context goes.
  void *be_work[4];
  int be_work_cap[4];
  int be_flags[8];

  int device_state_pushed;
  void *hdc;
  GLenum gl_error;

  // Vertex capture.
  GLenum prim_mode;
  int vtx_cap, vtx_count;
  GlVertex *vtx;
  int face_scratch_cap;
  PrlFace *face_scratch;
  int index_cap;
  uint32_t *index;
  int asm_cap;
  GlVertex *asm_vtx;
  uint32_t attr_mask;
  uint32_t pooling_mask;
  int in_begin;

  // Face list pending in the open display list.
  int pool_count, pool_cap;
  GlVertex *pool;
  int face_idx_count, face_idx_cap;
  uint32_t *face_idx;
  uint32_t facelist_mask;
  uint32_t pending_update;

  uint8_t compile_flag, execute_flag;
  PrlListShadow dlos;

  // Aligned copy of a list record whose start is not 4-byte aligned.
  uint8_t *replay_scratch;
  uint32_t replay_scratch_cap;
};

// Convenience accessors for the current unit and selections.
inline PrlTexUnit *prl_cur_unit(GlContext *gc) {
  return &gc->a.texture.units[gc->a.texture.selected];
}
inline uint32_t *prl_cur_tex_enable(GlContext *gc) {
  return &gc->a.en.tex_enable[gc->a.en.tex_enable_unit];
}
inline float *prl_cur_texcoord(GlContext *gc) {
  return gc->a.current.texcoord[gc->a.current.texcoord_set];
}
inline float *prl_cur_texmat(GlContext *gc) {
  int u = gc->tex_transform_unit;
  return gc->texmat[u][gc->texmat_top[u]];
}
inline int *prl_cur_texmat_identity(GlContext *gc) {
  int u = gc->tex_transform_unit;
  return &gc->texmat_identity[u][gc->texmat_top[u]];
}
inline float *prl_modelview_top(GlContext *gc) { return gc->modelview[gc->modelview_top]; }
inline float *prl_projection_top(GlContext *gc) { return gc->projection[gc->projection_top]; }
