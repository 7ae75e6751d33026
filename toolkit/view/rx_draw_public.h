// Viewing and drawing: frame buffers (one per GL back-end unit), channels
// (views drawn into a frame buffer, in a tree), cameras (a chain of
// transform items with a lens), the per-frame draw pass that turns scenes
// into GL calls, the toolkit window with its mouse arena, and the key table.
//
// Status convention: 0 success, -1 bad handle or refused argument; outputs
// are cleared (or set to the documented fallback) on failure.
#pragma once

#include <cstdint>

struct RX_FBF;
struct RX_CHN;
struct RX_CAM;
struct RX_SCN;
struct RX_Fog;

typedef int (*RX_ChnCallbackFn)(RX_CHN *channel, void *data);
typedef int (*RX_CamCallbackFn)(RX_CAM *camera, void *data);
typedef int (*RX_CamZoomFn)(RX_CAM *camera);
typedef int (*RX_KbdCallbackFn)(int code);

// ---------------------------------------------------------------------------
// Draw statistics
// ---------------------------------------------------------------------------

// Thirteen counters: 1..5 geometry of drawn instances (4 = polygons drawn),
// 6 draw records executed, 7..12 totals of every top-level instance walked
// (10 = polygons in the scene), 13 instances visited. Index i holds
// counter i + 1.
constexpr int RX_DRAW_STATS_COUNT = 13;
struct RX_DrawStats {
  int32_t count[RX_DRAW_STATS_COUNT];
};

int RX_sys_inq_draw_stats(RX_DrawStats *out);
int RXI_draw_stats_reset();
int RXI_draw_stats_copy(RX_DrawStats *out);

// ---------------------------------------------------------------------------
// Frame buffers
// ---------------------------------------------------------------------------

int RX_fbf_create(RX_FBF **out);
int RX_fbf_free(RX_FBF *fbf);
int RX_fbf_attach_channel(RX_FBF *fbf, RX_CHN *chn);
int RX_fbf_detach_channel(RX_FBF *fbf, RX_CHN *chn);
int RX_fbf_detach_all(RX_FBF *fbf);
int RX_fbf_set_resolution(RX_FBF *fbf, int width, int height);
int RX_fbf_inq_resolution(RX_FBF *fbf, int *width, int *height);
int RX_fbf_inq_window_size(RX_FBF *fbf, int *width, int *height);
int RX_fbf_inq_unit(RX_FBF *fbf, int *unit);

int RXI_fbf_init();
int RXI_fbf_free_all();
int RXI_fbf_inq_size(RX_FBF *fbf, int *width, int *height);
RX_FBF *RXI_fbf_inq_first();
RX_FBF *RXI_fbf_inq_next(RX_FBF *fbf);
RX_CHN *RXI_fbf_inq_channel(RX_FBF *fbf);
int RXI_fbf_set_state(RX_FBF *fbf, int created);
int RXI_fbf_claim_unit(RX_FBF *fbf, int unit);
int RXI_fbf_select_unit(RX_FBF *fbf);
int RXI_fbf_update_aspect(RX_FBF *fbf);
// The unit count read at start-up (at most 8).
int RXI_fbf_inq_unit_count(int *count);
// The current frame buffer's unit made current (unit 0 when none).
int RXI_fbf_make_current();
// Whether a text is a resolution: two positive numbers (decimal, 0x or 0
// octal) separated by x, "," or ":". -1 (and -1, -1) for anything else.
int RXI_fbf_parse_resolution(const char *text, int *width, int *height);
// The reading RX_fbf_create gives RX_ENV_FBF_RESOLUTION: a width and a
// height separated by x, "," or ":", each number as strtol reads it with
// base 0; a missing or unreadable number is 0.
void RXI_fbf_read_resolution(const char *text, int *width, int *height);

// ---------------------------------------------------------------------------
// Channels
// ---------------------------------------------------------------------------

// Callback slots.
enum {
  RX_CHN_CB_UPDATE = 0,
  RX_CHN_CB_PRE = 1,
  RX_CHN_CB_POST = 2,
  RX_CHN_CB_TOP = 3,
  RX_CHN_CB_TOP2 = 4,
  RX_CHN_CB_CLEAR = 5,
  RX_CHN_CB_COUNT = 6,
};

int RX_chn_create(RX_CHN **out);
int RX_chn_set_name(RX_CHN *chn, const char *name);
int RX_chn_inq_name(RX_CHN *chn, char *name);  // a buffer of 256 bytes
int RX_chn_set_state(RX_CHN *chn, int state);
int RX_chn_set_camera(RX_CHN *chn, RX_CAM *cam);
int RX_chn_set_scene(RX_CHN *chn, RX_SCN *scn);
int RX_chn_set_fog(RX_CHN *chn, RX_Fog *fog);
int RX_chn_set_near_clip(RX_CHN *chn, float d);
int RX_chn_set_far_clip(RX_CHN *chn, float d);
int RX_chn_set_far_clip_min(RX_CHN *chn, float d);
int RX_chn_set_clear_color(RX_CHN *chn, const float *rgba);
int RX_chn_set_clear_mode(RX_CHN *chn, int mode);
int RX_chn_set_depth_state(RX_CHN *chn, int on);
int RX_chn_set_option(RX_CHN *chn, int value);
int RX_chn_set_clear_count(RX_CHN *chn, int n);
int RX_chn_set_pixel_aspect(RX_CHN *chn, float v);
int RX_chn_set_view_rotation(RX_CHN *chn, const float *angles);
int RX_chn_set_projection_offset(RX_CHN *chn, const float *offsets);
int RX_chn_set_area(RX_CHN *chn, const float *lrbt);
int RX_chn_set_viewport(RX_CHN *chn, const float *lrbt);
int RX_chn_set_viewport_pixels(RX_CHN *chn, int x, int y, int w, int h);
int RX_chn_set_cursor_state(RX_CHN *chn, int v);
int RX_chn_set_draw_callback(RX_CHN *chn, RX_ChnCallbackFn fn);
// Any of the six slots, with its data block; data_not_owned 0 hands the
// block to the channel (freed with it).
int RX_chn_set_callback(RX_CHN *chn, int slot, RX_ChnCallbackFn fn, void *data,
                        int data_not_owned);
int RX_chn_set_fov_axis_mode(RX_CHN *chn, int mode);
int RX_chn_set_adaptive_far(RX_CHN *chn, int on, float rate);
int RX_chn_set_swap_state(int v);
int RX_chn_set_pick_lock(int v);
int RX_chn_attach_child(RX_CHN *parent, RX_CHN *child);
int RX_chn_remove_child(RX_CHN *parent, RX_CHN *child);
int RX_chn_free(RX_CHN *chn);

int RX_chn_inq_camera(RX_CHN *chn, RX_CAM **out);
int RX_chn_inq_scene(RX_CHN *chn, RX_SCN **out);
int RX_chn_inq_near_clip(RX_CHN *chn, float *out);
int RX_chn_inq_far_clip_max(RX_CHN *chn, float *out);
int RX_chn_inq_far_clip(RX_CHN *chn, float *out);
int RX_chn_inq_frame_buffer(RX_CHN *chn, RX_FBF **out);
int RX_chn_inq_current(RX_CHN **out);
int RX_chn_inq_viewport(RX_CHN *chn, float *lrbt);
int RX_chn_inq_viewport_pixels(RX_CHN *chn, int *x0, int *x1, int *y0, int *y1);
int RX_chn_inq_window_rect(RX_CHN *chn, int *x0, int *x1, int *y0, int *y1);
int RX_chn_inq_aspect(RX_CHN *chn, float *out);
int RX_chn_inq_mouse_position(RX_CHN *chn, float *x, float *y);
int RX_chn_inq_field_of_view(RX_CHN *chn, float *horizontal, float *vertical);
int RX_chn_inq_view_matrix(RX_CHN *chn, int view, float *m);
int RX_chn_inq_view_projection_matrix(RX_CHN *chn, int view, float *m);
int RX_chn_inq_projection_matrix(RX_CHN *chn, int view, float *m);
int RX_chn_inq_matrix(RX_CHN *chn, float *m);
// The application copy of a view index's view matrix (index 0: the view of
// the channel's camera), recomputed first when stale.
int RX_chn_inq_matrix(RX_CHN *chn, int view, float *m);
// The inverse of a view index's view matrix (the eye's placement in the
// world for view 0), the view recomputed first when stale. -1 (and zeros)
// for a bad handle or index, or a view matrix without an inverse.
int RX_chn_inq_matrix_inverse(RX_CHN *chn, int view, float *m);
float *RXI_chn_matrix_pointer(RX_CHN *chn);
int RX_chn_inq_clear_count(RX_CHN *chn, int *out);
int RX_chn_inq_stats(RX_CHN *chn, RX_DrawStats *out);
int RX_chn_inq_draw_extent(RX_CHN *chn, float *xmin, float *xmax, float *ymin, float *ymax);

int RXI_chn_free(RX_CHN *chn);
int RXI_chn_free_all();
int RXI_chn_close_all();
int RXI_chn_frame_callbacks();
int RXI_chn_compute_window_rect(RX_CHN *chn);
int RXI_chn_select_window(RX_CHN *chn, int slot);
// View-volume planes of a view index (six planes: near, far, left, right,
// bottom, top; outward normals, eye space); null on a bad handle.
const float *chn_inq_projection(RX_CHN *chn, int view);
// Computes those planes now from the view index's projection matrix.
int chn_compute_projection(RX_CHN *chn, int view);

// ---------------------------------------------------------------------------
// Draw pass
// ---------------------------------------------------------------------------

int RXI_chn_frame();
int RXI_chn_draw(RX_CHN *chn, float parent_aspect);
int RXI_chn_clear(RX_CHN *chn, int with_callback);
int RXI_chn_draw_pass(int view);
int RXI_chn_scene_process(RX_CHN *chn);
int RXI_chn_update_view(RX_CHN *chn, int view);
int RXI_chn_cursor(RX_FBF *fbf);
int RXI_fog_off();

// ---------------------------------------------------------------------------
// Cameras
// ---------------------------------------------------------------------------

enum { RX_CAM_PERSPECTIVE = 0, RX_CAM_ORTHOGRAPHIC = 1, RX_CAM_IDENTITY = 2 };
constexpr int RX_CAM_LAST_ITEM = 0x7fff;

int RX_cam_create(RX_CAM **out);
int RX_cam_free(RX_CAM *cam);
int RX_cam_set_name(RX_CAM *cam, const char *name);
int RX_cam_inq_name(RX_CAM *cam, char *name);  // a buffer of 256 bytes
int RX_cam_add_item(RX_CAM *cam);
int RX_cam_set_item_position(RX_CAM *cam, int n, const float *xyz);
int RX_cam_set_item_rotation(RX_CAM *cam, int n, const float *angles);
int RX_cam_set_item(RX_CAM *cam, int n, const float *xyz, const float *angles);
int RX_cam_inq_item(RX_CAM *cam, int n, float *xyz, float *angles);
int RX_cam_inq_item_count(RX_CAM *cam, int *n);
int RX_cam_set_field_of_view(RX_CAM *cam, float radians);
int RX_cam_inq_field_of_view(RX_CAM *cam, float *out);
int RX_cam_inq_reference_fov(RX_CAM *cam, float *out);
int RX_cam_inq_zoom(RX_CAM *cam, float *out);
int RX_cam_inq_projection_kind(RX_CAM *cam, int *out);
int RX_cam_inq_ortho_size(RX_CAM *cam, float *out);
int RX_cam_inq_by_name(const char *name, RX_CAM **out);
int RX_cam_inq_target_point(RX_CAM *cam, float *xyz);
// The camera placement (accumulated matrix of the last item) and the view
// matrix (its inverse).
int RX_cam_inq_placement(RX_CAM *cam, float *m);
int RX_cam_inq_view_matrix(RX_CAM *cam, float *m);

int RX_cam_set_state(RX_CAM *cam, int state);
int RX_cam_set_callback(RX_CAM *cam, RX_CamCallbackFn fn, void *data, int data_not_owned);
int RX_cam_set_target_mode(RX_CAM *cam, int mode);
int RX_cam_set_roll_mode(RX_CAM *cam, int mode);
int RX_cam_set_zoom_mode(RX_CAM *cam, int mode);
int RX_cam_set_zoom_callback(RX_CAM *cam, RX_CamZoomFn fn);
int RX_cam_set_projection_kind(RX_CAM *cam, int kind);
int RX_cam_set_ortho_size(RX_CAM *cam, float half_height);
int RX_cam_set_framing_factor(RX_CAM *cam, float factor);
int RX_cam_set_fixed_target(RX_CAM *cam, const float *xyz);
int RX_cam_add_target(RX_CAM *cam, void *instance, float size);
int RX_cam_next_target(RX_CAM *cam);
int RX_cam_attach(RX_CAM *cam, void *instance);

int RXI_cam_init();
int RXI_cam_frame();
int RXI_cam_free(RX_CAM *cam);
int RXI_cam_free_all();
int RXI_cam_free_items(RX_CAM *cam);
int RXI_cam_update_chain(RX_CAM *cam);
float RXI_cam_target_size(RX_CAM *cam);
int RXI_cam_remove_attachment(RX_CAM *cam, void *instance);

// ---------------------------------------------------------------------------
// Window, mouse arena and keys
// ---------------------------------------------------------------------------

// Toolkit key codes.
enum {
  RX_KEY_MOUSE_RIGHT = 101,
  RX_KEY_MOUSE_MIDDLE = 102,
  RX_KEY_MOUSE_LEFT = 103,
  RX_KEY_CHARACTER = 513,
};

typedef int (*RXL_MsgHookFn)(void *window, unsigned message, uintptr_t wparam, intptr_t lparam,
                             int *handled, intptr_t *result);

int RXL_chn_lid_set_hook(RXL_MsgHookFn fn);
// RX_ENV_CHN_MA_POSITION and RX_ENV_CHN_MA_SIZE: an optional leading letter
// ("c": the client area), an optional "," or ":", then "default" (x or width
// CW_USEDEFAULT), "full" (size only: the screen) or two numbers. A size
// that is not two positive numbers is the screen's. -1 for empty text.
int RXL_chn_lid_parse_position(const char *text, int *client, int *x, int *y);
int RXL_chn_lid_parse_size(const char *text, int screen_w, int screen_h, int *client, int *w,
                           int *h);
int RXL_chn_lid_open();
int RXL_chn_lid_register_class();
int RXL_chn_lid_create_window();
int RXP_chn_lid_win_close();
// The window handle (null when none).
void *RXL_chn_lid_inq_window();
void RXI_win_main_window(void **window);
int RXI_win_init();
int RXI_win_mouse_move(float x, float y);
int RXI_win_inq_raw_mouse(float *x, float *y);
int RXI_win_inq_pick_channel(RX_CHN **out);

int RX_kbd_set_callback(int code, RX_KbdCallbackFn fn);
int RX_kbd_inq_callback(int code, RX_KbdCallbackFn *fn);
int RX_kbd_dispatch(int code);
int RX_kbd_reset();
int RX_kbd_call_hook(int key, int value);
int RXI_kbd_map_key(unsigned virtual_key, int extended);
int RXI_kbd_init();
int RXI_kbd_poll();
int RXI_kbd_exit();
