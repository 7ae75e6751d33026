// Internals of the viewing and drawing modules: the frame-buffer, channel
// and camera records, the module state they share, and the GL back end's
// entries (weak, so that programs without the Glide back end still link and
// behave as a back end that answers with defaults).
#pragma once

#include <GL/gl.h>

#include <cstddef>
#include <cstdint>

#include "rx_draw_public.h"
#include "rx_public.h"
#include "rx_rec_local.h"

struct RX_OBI;

// ---------------------------------------------------------------------------
// Frame buffers
// ---------------------------------------------------------------------------

constexpr int RXP_FBF_UNITS_MAX = 8;

struct RX_FBF {
  uint32_t tag, id;
  RX_CHN *first_chn, *last_chn;
  int32_t aspect_valid;
  int32_t width, height;
  float aspect;
  int32_t req_width, req_height;
  int32_t spare;
  int32_t unit_claimed;
  int32_t unit;
  int32_t created;
  RX_FBF *next, *prev;
};

// ---------------------------------------------------------------------------
// Channels
// ---------------------------------------------------------------------------

constexpr int RXP_VIEWS = 10;

struct RXP_ChnCallback {
  RX_ChnCallbackFn fn;
  int32_t word;
  void *data;
  int32_t data_not_owned;
};

// One window slot of the platform window layer; this platform's steps are
// empty, so a slot is only marked opened.
struct RXP_ChnSlot {
  int32_t opened;
  int32_t own_visual;
};

struct RXP_ViewCache {
  float view[16];
  float view_projection[16];
  float projection[16];
  float app_view[16];
  float planes[24];
  float inverse[16];  // of view, while inverse_valid
  int32_t inverse_valid;
};

struct RX_CHN {
  uint32_t tag, id;
  char name[RX_NAME_SIZE];
  int32_t state;
  RX_FBF *fbf;
  RX_CHN *parent;
  RX_CHN *first_child, *last_child;
  RX_CHN *next_sibling, *prev_sibling;
  RX_CHN *next_all, *prev_all;
  RX_CHN *next_fbf, *prev_fbf;
  GLenum draw_buffer;
  int32_t cursor_state;
  int32_t pixel_mode;
  float vp[4];        // normalised left, right, bottom, top in the parent
  int32_t pvp[4];     // pixel x0, x1, y0, y1 relative to the parent
  int32_t win[4];     // absolute x0, x1, y0, y1 in the frame buffer
  float view_rotation[3];
  float offset_angle[2];
  float offset[2];
  float near_clip;
  float far_max, far_current, far_min, far_step;
  int32_t clear_mode;
  float clear_color[4];
  int32_t depth_state;
  int32_t option;
  int32_t clear_count;
  float aspect;
  RX_CAM *camera;
  uint32_t camera_id;
  float pixel_aspect;
  int32_t full_window;
  RX_CHN *window_owner;
  int32_t slot_low, slot_high;
  RXP_ChnSlot *slots;
  int32_t slot_current;
  int32_t slots_opened;
  int32_t fbf_height;
  RXP_ChnCallback cb[RX_CHN_CB_COUNT];
  float area[4];
  RX_SCN *scene;
  uint32_t scene_id;
  RX_Fog *fog;
  uint32_t fog_id;
  int32_t fov_axis_mode;
  RX_DrawStats stats;
  int32_t window_constraints;
  int32_t adaptive_far;
  float adapt_rate;
  // View cache.
  int32_t view_valid[RXP_VIEWS];
  int32_t planes_valid[RXP_VIEWS];
  RXP_ViewCache views[RXP_VIEWS];
  int32_t fog_loaded, fog_enabled, lights_loaded;
  float effective_far;
  GLenum polygon_mode;
  int32_t draw_count;
  int32_t template_stamp[3];
  float template_matrix[3][16];
  // Draw extent (normalised), this walk's and the previous one.
  int32_t extent_changed;
  float extent[4];
  int32_t prev_extent_valid;
  float prev_extent[4];
  int32_t front_cw;
};

// ---------------------------------------------------------------------------
// Cameras
// ---------------------------------------------------------------------------

struct RXP_CamItem {
  RXP_CamItem *next, *prev;
  float position[3];
  float rotation[3];
  int32_t changes;
  int32_t seen;  // change count the caches were built for (0: never)
  float local[16];
  float acc[16];
  float acc_position[3];
  float acc_rotation[3];
};

struct RXP_CamTarget {
  RXP_CamTarget *next, *prev;  // circular
  RX_OBI *instance;
  uint32_t instance_id;
  float size;
};

struct RXP_CamAttach {
  RX_OBI *instance;
  uint32_t instance_id;
  RXP_CamAttach *next;
};

struct RX_CAM {
  uint32_t tag, id;
  char name[RX_NAME_SIZE];
  int32_t state;
  RX_CamCallbackFn callback;
  void *user_data;
  int32_t user_data_not_owned;
  int32_t target_mode;
  int32_t roll_mode;
  int32_t zoom_mode;
  int32_t projection;
  float zoom, zoom_min, zoom_max;
  RX_CamZoomFn zoom_cb;
  float fov, fov_min, fov_ref, fov_max;
  float ortho_size;
  RXP_CamItem *items;
  RXP_CamTarget *targets, *target_current;
  float framing;
  float target_distance;
  float target_point[3];
  RXP_CamAttach *attachments, *attach_current;
  RX_CAM *prev, *next;
  float fixed_target[3];
  int32_t chain_version;  // moves whenever any item's accumulated matrix may change
};

// ---------------------------------------------------------------------------
// Module state shared between the files
// ---------------------------------------------------------------------------

struct RXP_DrawGlobals {
  RX_CHN *chn_first, *chn_last;
  RX_CHN *current;
  RX_FBF *fbf_current;
  int swap;
  int cursor_default;
  int pick_lock;
  int region_update;
  int constraints_read;
  RX_DrawStats totals;
  RX_DrawStats chn_stats;  // counters of the channel in progress
  int chn_in_progress;
};
extern RXP_DrawGlobals rxp_draw;

inline bool RXP_fbf_ok(const RX_FBF *f) { return RXI_rec_is_live(f, RX_TAG_FBF) != 0; }
inline bool RXP_chn_ok(const RX_CHN *c) { return RXI_rec_is_live(c, RX_TAG_CHN) != 0; }
inline bool RXP_cam_ok(const RX_CAM *c) { return RXI_rec_is_live(c, RX_TAG_CAM) != 0; }

// A kept camera or scene reference: the record with the id it had when
// stored; a stale one is absent.
RX_CAM *RXP_chn_camera(const RX_CHN *chn);
RX_SCN *RXP_chn_scene(const RX_CHN *chn);
// The fog that applies to a channel: its own, else its scene's (null when
// none or stale).
RX_Fog *RXP_chn_fog(const RX_CHN *chn);
// The channel's window-rectangle parent: the parent's window rectangle, or
// the frame buffer's whole area.
void RXP_chn_parent_rect(const RX_CHN *chn, int *rect);
// Normalised viewport to pixels against a parent rectangle and back.
void RXP_vp_to_pixels(const float *vp, const int *parent, int *out);
void RXP_pixels_to_vp(const int *px, const int *parent, float *out);
// Channel GL set-up when its window is configured: the window owner gets
// the GL defaults every window starts from.
int RXI_chn_attach_window(RX_CHN *chn, RX_FBF *fbf);
int RXI_chn_gl_defaults(RX_CHN *chn);
void RXP_chn_release_window(RX_CHN *chn);
void RXP_chn_invalidate_views(RX_CHN *chn);
// Field of view split into the two half-angle tangents (x, y) by the axis
// rule; aspect includes the pixel aspect.
void RXP_chn_fov_tangents(const RX_CHN *chn, float fov, float *tx, float *ty);
// The effective far clip computed now.
float RXP_chn_effective_far(RX_CHN *chn);
// The channel's draw extent, stored by the instance walk.
int chn_set_rect(RX_CHN *chn, const float *extent);
// The fixed axis matrix diag(1, 1, -1, 1) every projection is combined with.
const float *RXP_axis_matrix();
// 4x4 helpers: out = a b (row form, a applied first) and the general inverse.
void RXP_mat_mul(const float *a, const float *b, float *out);
int RXP_mat_invert(const float *m, float *out);

// Statistics: counters of the channel in progress.
void RXP_stats_add(int first_counter, const int32_t *values, int n);

// Instance walk entries (the draw pass calls them).
int draw_order_instances(RX_SCN *scn);
int draw_scene_list(RX_SCN *scn);
// The three steps of draw_scene_list, in its order: every instance of the
// scene (drawn at once or deferred), the deferred records, and the alpha and
// clipper state put back.
int draw_walk_instances(RX_SCN *scn);
int draw_flush_deferred();
int draw_end_frame();
int RXI_draw_release_records();

// Camera placement used by the channel views (identity for null).
void RXP_cam_view_matrix(RX_CAM *cam, float *m);

// Mouse position of the pick (normalised in the picked channel).
void RXP_win_mouse(float *x, float *y);

// ---------------------------------------------------------------------------
// The GL back end's own entries
// ---------------------------------------------------------------------------

int RXP_prl_inq_fbf_count(int *count);
int RXP_prl_init_unit(int unit);
int RXP_prl_set_unit(int unit);
int RXP_prl_fbf_set_resolution(int unit, int width, int height);
int RXP_prl_fbf_inq_resolution(int unit, int *width, int *height);
void RXP_prl_swap_buffers();
int RXP_prl_set_passthru_mode(int on);
int RXP_prl_set_main_window(void *window);
int RXP_prl_set_main_window_callback(void (*supplier)(void **window));
void RXP_prl_call_list(GLuint list);
