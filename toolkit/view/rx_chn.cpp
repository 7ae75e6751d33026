// Channels: views drawn into a frame buffer, in a tree. A top-level channel
// hangs in its frame buffer's list; a child takes its rectangle inside its
// parent's. This file keeps the records, their settings and rectangles; the
// views live in rx_chn_view.cpp and the drawing in rx_draw.cpp.

#include <cinttypes>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "plat_public.h"
#include "r_public.h"
#include "rx_db_public.h"
#include "rx_draw_local.h"
#include "rx_lsr_public.h"

namespace {

RX_CHN *rxp_chn_get(RX_CHN *c) { return RXP_chn_ok(c) ? c : nullptr; }

// Base 0 lets strtol accept hexadecimal and octal: 0x10 is 16 and 010 is 8. Text that is not a
// number gives 0, not dflt, which is used only for an unset or empty variable.
int rxp_env_int(const char *name, int dflt) {
  const char *v = PLAT_env_get(name);
  if (!v || !*v) return dflt;
  return int(strtol(v, nullptr, 0));
}

// Appends at the end, so siblings are visited in the order they were attached. The child must not
// be linked elsewhere, as its old links are overwritten.
void rxp_link_child(RX_CHN *parent, RX_CHN *child) {
  child->parent = parent;
  child->prev_sibling = parent->last_child;
  child->next_sibling = nullptr;
  if (parent->last_child) parent->last_child->next_sibling = child;
  else parent->first_child = child;
  parent->last_child = child;
}

void rxp_unlink_child(RX_CHN *child) {
  RX_CHN *p = child->parent;
  if (!p) return;
  if (child->prev_sibling) child->prev_sibling->next_sibling = child->next_sibling;
  else p->first_child = child->next_sibling;
  if (child->next_sibling) child->next_sibling->prev_sibling = child->prev_sibling;
  else p->last_child = child->prev_sibling;
  child->parent = nullptr;
  child->next_sibling = child->prev_sibling = nullptr;
}

// The frame buffer a channel draws into: its own, or its top ancestor's.
RX_FBF *rxp_chn_fbf(const RX_CHN *c) {
  while (c->parent) c = c->parent;
  // Only the top channel's pointer counts; a child's own fbf field is not consulted.
  return c->fbf;
}

// Clears the whole frame buffer once to black in both buffers, so that a
// window owner whose rectangle moved leaves nothing of its old picture.
void rxp_clear_whole(RX_CHN *c) {
  RX_FBF *f = rxp_chn_fbf(c);
  if (!f) return;
  int w = 0, h = 0;
  RXI_fbf_inq_size(f, &w, &h);
  glDrawBuffer(GL_FRONT_AND_BACK);
  // glClear obeys the scissor box, so the box must be widened to the whole buffer first. Of the
  // state changed here only the draw buffer is put back, so later drawing must set its own scissor
  // and clear colour.
  glScissor(0, 0, w, h);
  glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  glDrawBuffer(c->draw_buffer);
}

// Handed to the spl module in RX_chn_create as a hook, hence the untyped channel. It fails both
// for a bad channel and for one without a live scene.
int rxp_scene_of(void *channel, RX_SCN **scene) {
  RX_CHN *c = static_cast<RX_CHN *>(channel);
  *scene = RXP_chn_ok(c) ? RXP_chn_scene(c) : nullptr;
  return *scene ? 0 : -1;
}

}  // namespace

// ---------------------------------------------------------------------------
// References kept across frames
// ---------------------------------------------------------------------------

RX_CAM *RXP_chn_camera(const RX_CHN *c) {
  // The channel does not own its camera, which may be freed at any time. The id is compared as
  // well as the liveness, so another record at the same address is not taken for the old camera.
  if (!c->camera || !RXP_cam_ok(c->camera) || RXI_rec_registered_id(c->camera) != c->camera_id)
    return nullptr;
  return c->camera;
}

RX_SCN *RXP_chn_scene(const RX_CHN *c) {
  if (!c->scene || !RXI_rec_is_live(c->scene, RX_TAG_SCN) ||
      RXI_rec_registered_id(c->scene) != c->scene_id)
    return nullptr;
  return c->scene;
}

RX_Fog *RXP_chn_fog(const RX_CHN *c) {
  // The channel's own fog has precedence; if it is unset or gone, the fog of the scene is used.
  if (c->fog && RXI_rec_is_live(c->fog, RX_TAG_FOG) && RXI_rec_registered_id(c->fog) == c->fog_id)
    return c->fog;
  RX_SCN *s = RXP_chn_scene(c);
  if (!s) return nullptr;
  void *fog = nullptr;
  RX_scn_inq_fog(s, &fog);
  return (fog && RXI_rec_is_live(fog, RX_TAG_FOG)) ? static_cast<RX_Fog *>(fog) : nullptr;
}

// ---------------------------------------------------------------------------
// Rectangles
// ---------------------------------------------------------------------------

void RXP_vp_to_pixels(const float *vp, const int *p, int *out) {
  // Viewports run from -1 to 1 over the parent, and pixel bounds include both ends. In a parent of
  // 0 to 639, hx is 320: the left half (-1, 0) becomes 0 to 319 and the right half (0, 1) becomes
  // 320 to 639. The opposite signs of the 0.5 terms make neighbours meet without overlap or gap.
  float hx = float(p[1] - p[0] + 1) / 2.0f;
  float hy = float(p[3] - p[2] + 1) / 2.0f;
  out[0] = p[0] + int((vp[0] + 1.0f) * hx + 0.5f);
  out[1] = p[0] + int(hx * (vp[1] + 1.0f) - 0.5f);
  out[2] = p[2] + int((vp[2] + 1.0f) * hy + 0.5f);
  out[3] = p[2] + int(hy * (vp[3] + 1.0f) - 0.5f);
}

void RXP_pixels_to_vp(const int *px, const int *p, float *out) {
  float hx = float(p[1] - p[0] + 1) / 2.0f;
  float hy = float(p[3] - p[2] + 1) / 2.0f;
  // A parent with no width would divide by zero, so the channel counts as filling it.
  if (hx == 0.0f) {
    out[0] = -1.0f;
    out[1] = 1.0f;
  } else {
    out[0] = float(px[0] - p[0]) / hx - 1.0f;
    // The added 1 turns the inclusive last pixel into an outer edge: pixel 319 of a 640-wide
    // parent gives 320 / 320 - 1 = 0.
    out[1] = float(px[1] - p[0] + 1) / hx - 1.0f;
  }
  if (hy == 0.0f) {
    out[2] = -1.0f;
    out[3] = 1.0f;
  } else {
    out[2] = float(px[2] - p[2]) / hy - 1.0f;
    out[3] = float(px[3] - p[2] + 1) / hy - 1.0f;
  }
}

void RXP_chn_parent_rect(const RX_CHN *c, int *rect) {
  if (c->parent) {
    memcpy(rect, c->parent->win, sizeof c->win);
    return;
  }
  // A top-level channel without a frame buffer is measured against the first one there is, or
  // against 640 by 480 if there is none, so rectangles exist before attachment.
  RX_FBF *f = c->fbf ? c->fbf : RXI_fbf_inq_first();
  int w = 640, h = 480;
  if (f) RXI_fbf_inq_size(f, &w, &h);
  rect[0] = 0;
  rect[1] = w - 1;
  rect[2] = 0;
  rect[3] = h - 1;
}

// Returns 1 if the window rectangle changed, 0 if not and -1 for a bad channel. Whichever of pvp
// and vp the caller did not set is derived from the other.
int RXI_chn_compute_window_rect(RX_CHN *c) {
  if (!RXP_chn_ok(c)) return -1;
  int p[4];
  RXP_chn_parent_rect(c, p);
  int old[4];
  memcpy(old, c->win, sizeof old);
  if (c->pixel_mode) {
    c->win[0] = p[0] + c->pvp[0];
    c->win[1] = p[0] + c->pvp[1];
    c->win[2] = p[2] + c->pvp[2];
    c->win[3] = p[2] + c->pvp[3];
    RXP_pixels_to_vp(c->win, p, c->vp);
  } else {
    RXP_vp_to_pixels(c->vp, p, c->win);
    // In this mode pvp carries only the size, counted from zero: a window of 320 to 639 gives 0 to
    // 319.
    c->pvp[0] = 0;
    c->pvp[1] = c->win[1] - c->win[0];
    c->pvp[2] = 0;
    c->pvp[3] = c->win[3] - c->win[2];
  }
  c->full_window =
      (c->vp[0] <= -1.0f && c->vp[1] >= 1.0f && c->vp[2] <= -1.0f && c->vp[3] >= 1.0f) ? 1 : 0;
  int w = c->win[1] - c->win[0] + 1, h = c->win[3] - c->win[2] + 1;
  c->aspect = h != 0 ? float(w) / float(h) : 1.0f;
  if (memcmp(old, c->win, sizeof old) != 0) {
    // Children take their rectangles from win, so they are visited only when it moved; the
    // recursion stops at any child that did not change.
    for (RX_CHN *k = c->first_child; k; k = k->next_sibling) RXI_chn_compute_window_rect(k);
    return 1;
  }
  return 0;
}

// ---------------------------------------------------------------------------
// Window configuration
// ---------------------------------------------------------------------------

namespace {

void rxp_constraints(RX_CHN *c) {
  if (rxp_draw.constraints_read) return;
  // The flag is set before the variable is read, so only the first channel to be attached is
  // affected, whether or not the variable exists.
  rxp_draw.constraints_read = 1;
  const char *v = PLAT_env_get("RX_WINDOW_CONSTRAINTS");
  if (!v) return;
  int n = *v ? int(strtol(v, nullptr, 0)) : 1;
  // In left, right, bottom, top order: 1 is the whole parent, 2 the upper right quarter, 3 the
  // lower right, 4 the lower left and 5 the upper left. Other numbers except 0 change nothing.
  static const float kViewports[5][4] = {
      {-1, 1, -1, 1}, {0, 1, 0, 1}, {0, 1, -1, 0}, {-1, 0, -1, 0}, {-1, 0, 0, 1}};
  if (n >= 1 && n <= 5) memcpy(c->vp, kViewports[n - 1], sizeof c->vp);
  else if (n == 0) c->window_constraints = 1;
}

// Opens a channel's window slot; the platform step is empty here, so the
// slot is only marked.
int chn_glx(RX_CHN *c, int slot, RXP_ChnSlot *rec) {
  if (!rec || slot < 0) {
    R_msg_print(stderr, R_MSG_SEV_ERROR, 0, "chn_glx: RXL_chn_create_window failed\n");
    return -1;
  }
  rec->opened = 1;
  // Compares with window_owner, so the owner has to be settled before any slot is opened.
  rec->own_visual = (c->window_owner == c) ? 1 : 0;
  return 0;
}

int rxp_open_slots(RX_CHN *c) {
  if (c->slots_opened) return 0;
  for (int i = c->slot_low; i <= c->slot_high; i++)
    if (chn_glx(c, i, &c->slots[i]) != 0) return -1;
  // Set only once all slots have succeeded, so after a failure the next call tries them all again.
  c->slots_opened = 1;
  return 0;
}

}  // namespace

// The GL defaults every window owner starts from.
int RXI_chn_gl_defaults(RX_CHN *c) {
  if (!RXP_chn_ok(c)) return -1;
  glMatrixMode(GL_MODELVIEW);
  RXI_lsr_init_light_model();
  glDisable(GL_LIGHTING);
  // Smooth shading is preset and stays unless the query stores a zero.
  int shading = 1;
  RX_env_inq_value(RX_ENV_CODE_SHADING_MODEL, &shading);
  glShadeModel(shading ? GL_SMOOTH : GL_FLAT);
  glPolygonMode(GL_FRONT_AND_BACK, c->polygon_mode);
  glCullFace(GL_BACK);
  glEnable(GL_CULL_FACE);
  glDepthRange(0.0, 1.0);
  // Equal depths pass, so geometry drawn again at the same depth replaces what is there.
  glDepthFunc(GL_LEQUAL);
  glEnable(GL_DEPTH_TEST);
  return 0;
}

// Puts a channel and everything below it into a frame buffer. The channel is not checked, so the
// caller must pass a live one, and its parent must have been attached before it.
int RXI_chn_attach_window(RX_CHN *c, RX_FBF *f) {
  c->fbf = f;
  // May replace the viewport, so it has to come before the rectangle is computed.
  rxp_constraints(c);
  int w = 0, h = 0;
  RXI_fbf_inq_size(f, &w, &h);
  c->fbf_height = h;
  // The window owner: the channel itself at the top, else the nearest
  // ancestor with its own window slot.
  RX_CHN *owner = c;
  if (c->parent) {
    owner = c->parent;
    while (owner->parent && owner->window_owner != owner) owner = owner->parent;
  }
  c->window_owner = owner;
  RXI_chn_compute_window_rect(c);
  if (rxp_open_slots(c) != 0) return -1;
  glFlush();
  c->slot_current = 0;
  if (owner == c) {
    int depth = 0;
    glGetIntegerv(GL_DEPTH_BITS, &depth);
    if (c->name[0])
      R_msg_print(stdout, R_MSG_SEV_INFO, 0, "channel \"%s\" window configuration: depth=%d\n",
                  c->name, depth);
    else
      R_msg_print(stdout, R_MSG_SEV_INFO, 0, "channel \"0x%" PRIxPTR "\" window configuration: depth=%d\n",
                  reinterpret_cast<uintptr_t>(c), depth);
    RXI_chn_gl_defaults(c);
    // Asks for one more clear on top of those already pending.
    c->clear_count++;
    // Only a rectangle of at least one pixel each way is set up, since GL refuses negative
    // viewport and scissor sizes.
    if (c->win[1] >= c->win[0] && c->win[3] >= c->win[2]) {
      glDrawBuffer(GL_FRONT_AND_BACK);
      glViewport(c->win[0], c->win[2], c->win[1] - c->win[0] + 1, c->win[3] - c->win[2] + 1);
      glScissor(c->win[0], c->win[2], c->win[1] - c->win[0] + 1, c->win[3] - c->win[2] + 1);
      glEnable(GL_SCISSOR_TEST);
      RXI_chn_clear(c, 0);
      glClearStencil(0);
      glClear(GL_STENCIL_BUFFER_BIT);
    }
    // Undoes the switch to both buffers, which served only the first clear.
    glDrawBuffer(c->draw_buffer);
    // Any state other than 1 is reset to 0 for a window owner.
    if (c->cursor_state != 1) c->cursor_state = 0;
  } else {
    // A child draws inside its owner's window, so it has to use the same buffer.
    c->draw_buffer = owner->draw_buffer;
    RXI_chn_compute_window_rect(c);
  }
  int result = 0;
  // Children come last because they read this channel's window_owner and rectangle. One failing
  // child does not stop its siblings, but it turns the result into -1.
  for (RX_CHN *k = c->first_child; k; k = k->next_sibling)
    if (RXI_chn_attach_window(k, f) != 0) result = -1;
  return result;
}

// Only clears the marks, here and below, so that the slots are opened again at the next
// attachment; rectangles and frame buffer pointers are kept.
void RXP_chn_release_window(RX_CHN *c) {
  for (int i = c->slot_low; i <= c->slot_high; i++) c->slots[i].opened = 0;
  c->slots_opened = 0;
  for (RX_CHN *k = c->first_child; k; k = k->next_sibling) RXP_chn_release_window(k);
}

int RXI_chn_select_window(RX_CHN *c, int slot) {
  // Null stands for the current channel, which may itself be null, so the check comes after.
  if (!c) c = rxp_draw.current;
  if (!RXP_chn_ok(c)) return -1;
  RX_FBF *f = rxp_chn_fbf(c);
  if (f) RXI_fbf_select_unit(f);
  // Slots belong to the window owner, so for a child the range check, the opening and the
  // selection all act on that ancestor.
  RX_CHN *owner = c->window_owner ? c->window_owner : c;
  if (slot < owner->slot_low || slot > owner->slot_high) return -1;
  if (!owner->slots_opened && rxp_open_slots(owner) != 0) return -1;
  owner->slot_current = slot;
  return 0;
}

// ---------------------------------------------------------------------------
// Creation and freeing
// ---------------------------------------------------------------------------

int RX_chn_create(RX_CHN **out) {
  if (!out) return -1;
  *out = nullptr;
  RX_CHN *c = static_cast<RX_CHN *>(RXI_rec_make(nullptr, sizeof(RX_CHN), 0, RX_TAG_CHN));
  c->slot_low = 0;
  c->slot_high = 0;
  // One slot, matching the range 0 to 0 above. Widening the range needs a larger array, because
  // the loops index slots directly.
  c->slots = static_cast<RXP_ChnSlot *>(R_calloc(1, sizeof(RXP_ChnSlot)));
  c->state = 1;
  c->draw_buffer = GL_BACK;
  c->cursor_state = rxp_draw.cursor_default;
  static const float kFull[4] = {-1.0f, 1.0f, -1.0f, 1.0f};
  memcpy(c->vp, kFull, sizeof kFull);
  memcpy(c->area, kFull, sizeof kFull);
  c->near_clip = 0.5f;
  // Must be set before RX_chn_set_far_clip, which measures the distance from it.
  c->far_min = 3600.0f;
  RX_chn_set_far_clip(c, 360000.0f);
  // Comes after RX_chn_set_far_clip on purpose: that call stores 0.02 * 356400 = 7128 as the step,
  // which this line replaces. A later change of either far distance computes the step anew.
  c->far_step = 36.0f;
  c->clear_mode = 1;
  static const float kBlack[4] = {0.0f, 0.0f, 0.0f, 1.0f};
  memcpy(c->clear_color, kBlack, sizeof kBlack);
  c->depth_state = 1;
  c->option = 1;
  c->clear_count = 2;
  c->aspect = 1.0f;
  c->pixel_aspect = 1.0f;
  c->full_window = 1;
  // A channel is its own window owner until it is attached beneath another.
  c->window_owner = c;
  c->adaptive_far = 1;
  c->adapt_rate = 1.0f;
  for (float &e : c->extent) e = 0.0f;
  int mode = rxp_env_int("RX_ENV_POLYGON_MODE", 1);
  // 0 selects lines, 2 selects points and anything else filled polygons.
  c->polygon_mode = mode == 0 ? GL_LINE : mode == 2 ? GL_POINT : GL_FILL;
  // This second list holds every channel whatever its place in the tree; it serves the frame
  // callbacks and RXI_chn_free_all.
  c->prev_all = rxp_draw.chn_last;
  if (rxp_draw.chn_last) rxp_draw.chn_last->next_all = c;
  else rxp_draw.chn_first = c;
  rxp_draw.chn_last = c;
  RXI_spl_set_channel_scene_fn(rxp_scene_of);
  *out = c;
  return 0;
}

// Frees the whole subtree. Each child unlinks itself from this channel as it goes, which is what
// ends the loop over first_child. Cameras, scenes and fogs are only referenced and survive.
int RXI_chn_free(RX_CHN *c) {
  if (!RXP_chn_ok(c)) return -1;
  if (c->parent) rxp_unlink_child(c);
  else if (c->fbf) RX_fbf_detach_channel(c->fbf, c);
  while (c->first_child) RXI_chn_free(c->first_child);
  if (c->prev_all) c->prev_all->next_all = c->next_all;
  else rxp_draw.chn_first = c->next_all;
  if (c->next_all) c->next_all->prev_all = c->prev_all;
  else rxp_draw.chn_last = c->prev_all;
  // Keeps the current pointer from outliving its channel; calls that accept null for the current
  // channel then fail their check.
  if (rxp_draw.current == c) rxp_draw.current = nullptr;
  R_free(c->slots);
  for (RXP_ChnCallback &cb : c->cb)
    if (cb.data && !cb.data_not_owned) R_free(cb.data);
  RXI_rec_retire(c, nullptr, 0);
  return 0;
}

int RX_chn_free(RX_CHN *c) { return RXI_chn_free(c); }

int RXI_chn_free_all() {
  while (rxp_draw.chn_first) {
    // Free from the top of a tree so that children go with their parent.
    RX_CHN *c = rxp_draw.chn_first;
    while (c->parent) c = c->parent;
    // Each pass frees at least one channel, so the list runs empty.
    RXI_chn_free(c);
  }
  rxp_draw.current = nullptr;
  // The shared draw records go only after the last channel.
  RXI_draw_release_records();
  return 0;
}

int RXI_chn_close_all() {
  RXI_chn_free_all();
  rxp_draw.pick_lock = 0;
  return 0;
}

int RX_chn_attach_child(RX_CHN *parent, RX_CHN *child) {
  if (!RXP_chn_ok(parent) || !RXP_chn_ok(child) || parent == child) return -1;
  // A channel can be in one place only: a child that already has a parent or a frame buffer must
  // be released from it first.
  if (child->parent || child->fbf) return -1;
  // Climbs from the new parent to the top. Meeting the child there would close a loop, and walks
  // up or down the tree would never end.
  for (RX_CHN *a = parent; a; a = a->parent)
    if (a == child) return -1;
  rxp_link_child(parent, child);
  // The child owes at least as many clears as its parent; a higher count of its own is kept.
  if (child->clear_count < parent->clear_count) child->clear_count = parent->clear_count;
  RX_FBF *f = rxp_chn_fbf(parent);
  // If the tree is already in a frame buffer, the child's window is opened at once. A failure is
  // reported, but the child stays linked.
  if (f) return RXI_chn_attach_window(child, f);
  RXI_chn_compute_window_rect(child);
  return 0;
}

int RX_chn_remove_child(RX_CHN *parent, RX_CHN *child) {
  if (!RXP_chn_ok(parent) || !RXP_chn_ok(child) || child->parent != parent) return -1;
  // The window is released while the child is still linked; afterwards it is its own owner and can
  // be attached again.
  RXP_chn_release_window(child);
  rxp_unlink_child(child);
  child->fbf = nullptr;
  child->window_owner = child;
  return 0;
}

// Calls the update callback of each parent before those of its children, and tree by tree. A
// callback must not free the channel it is called for, because the walk reads that channel's links
// afterwards.
int RXI_chn_frame_callbacks() {
  struct Walk {
    static void run(RX_CHN *c) {
      const RXP_ChnCallback &cb = c->cb[RX_CHN_CB_UPDATE];
      if (cb.fn) cb.fn(c, cb.data);
      for (RX_CHN *k = c->first_child; k; k = k->next_sibling) run(k);
    }
  };
  // The list also contains children, which are skipped here because the walk from their top
  // channel reaches them.
  for (RX_CHN *c = rxp_draw.chn_first; c; c = c->next_all)
    if (!c->parent) Walk::run(c);
  return 0;
}

// ---------------------------------------------------------------------------
// Settings
// ---------------------------------------------------------------------------

int RX_chn_set_name(RX_CHN *c, const char *name) {
  if (!rxp_chn_get(c) || !name) return -1;
  RXI_rec_set_name(c->name, name);
  return 0;
}

int RX_chn_inq_name(RX_CHN *c, char *name) {
  if (!name) return -1;
  if (!rxp_chn_get(c)) {
    name[0] = '\0';
    return -1;
  }
  RXI_rec_inq_name(c->name, name);
  return 0;
}

int RX_chn_set_state(RX_CHN *c, int v) {
  if (!rxp_chn_get(c)) return -1;
  c->state = v;
  return 0;
}

int RX_chn_set_camera(RX_CHN *c, RX_CAM *cam) {
  if (!rxp_chn_get(c) || !RXP_cam_ok(cam)) return -1;
  c->camera = cam;
  // Noted with the pointer so that RXP_chn_camera can tell whether the camera is still the same
  // record.
  c->camera_id = RXI_rec_registered_id(cam);
  RXP_chn_invalidate_views(c);
  return 0;
}

int RX_chn_set_scene(RX_CHN *c, RX_SCN *s) {
  if (!rxp_chn_get(c)) return -1;
  // Null is accepted and removes the scene; the fog setter works the same way.
  if (s && !RXI_rec_is_live(s, RX_TAG_SCN)) return -1;
  c->scene = s;
  c->scene_id = s ? RXI_rec_registered_id(s) : 0;
  return 0;
}

int RX_chn_set_fog(RX_CHN *c, RX_Fog *fog) {
  if (!rxp_chn_get(c)) return -1;
  if (fog && !RXI_rec_is_live(fog, RX_TAG_FOG)) return -1;
  c->fog = fog;
  c->fog_id = fog ? RXI_rec_registered_id(fog) : 0;
  return 0;
}

int RX_chn_set_near_clip(RX_CHN *c, float d) {
  if (!rxp_chn_get(c)) return -1;
  c->near_clip = d;
  RXP_chn_invalidate_views(c);
  return 0;
}

int RX_chn_set_far_clip(RX_CHN *c, float d) {
  if (!rxp_chn_get(c)) return -1;
  c->far_max = c->far_current = d;
  // A fiftieth of the range: with a minimum of 3600 and a new maximum of 13600 the step is 0.02 *
  // 10000 = 200. The absolute value keeps it positive if the two are given the wrong way round.
  c->far_step = 0.02f * std::fabs(d - c->far_min);
  RXP_chn_invalidate_views(c);
  return 0;
}

// Leaves the far distance in use as it is, so unlike the setter of the maximum it does not
// invalidate the views.
int RX_chn_set_far_clip_min(RX_CHN *c, float d) {
  if (!rxp_chn_get(c)) return -1;
  c->far_min = d;
  c->far_step = 0.02f * std::fabs(c->far_max - d);
  return 0;
}

int RX_chn_set_clear_color(RX_CHN *c, const float *rgba) {
  if (!rxp_chn_get(c) || !rgba) return -1;
  memcpy(c->clear_color, rgba, sizeof c->clear_color);
  return 0;
}

int RX_chn_set_clear_mode(RX_CHN *c, int m) {
  if (!rxp_chn_get(c)) return -1;
  c->clear_mode = m;
  return 0;
}

int RX_chn_set_depth_state(RX_CHN *c, int on) {
  if (!rxp_chn_get(c)) return -1;
  c->depth_state = on;
  return 0;
}

int RX_chn_set_option(RX_CHN *c, int v) {
  if (!rxp_chn_get(c)) return -1;
  c->option = v;
  return 0;
}

namespace {
// Raises descendants to n but never lowers them: with n 2, a child at 1 goes to 2 and a child at 4
// stays. The channel itself takes n exactly, in RX_chn_set_clear_count.
void rxp_raise_clear_count(RX_CHN *c, int n) {
  for (RX_CHN *k = c->first_child; k; k = k->next_sibling) {
    if (k->clear_count < n) k->clear_count = n;
    rxp_raise_clear_count(k, n);
  }
}
}  // namespace

int RX_chn_set_clear_count(RX_CHN *c, int n) {
  if (!rxp_chn_get(c)) return -1;
  c->clear_count = n;
  rxp_raise_clear_count(c, n);
  return 0;
}

int RX_chn_set_pixel_aspect(RX_CHN *c, float v) {
  if (!rxp_chn_get(c)) return -1;
  c->pixel_aspect = v;
  RXP_chn_invalidate_views(c);
  return 0;
}

int RX_chn_set_view_rotation(RX_CHN *c, const float *a) {
  if (!rxp_chn_get(c) || !a) return -1;
  memcpy(c->view_rotation, a, sizeof c->view_rotation);
  RXP_chn_invalidate_views(c);
  return 0;
}

int RX_chn_set_projection_offset(RX_CHN *c, const float *o) {
  if (!rxp_chn_get(c) || !o) return -1;
  c->offset[0] = o[0];
  c->offset[1] = o[1];
  // The offset is a tangent, and its angle is kept alongside: an offset of 1 is about 0.785
  // radians.
  c->offset_angle[0] = std::atan(o[0]);
  c->offset_angle[1] = std::atan(o[1]);
  RXP_chn_invalidate_views(c);
  return 0;
}

int RX_chn_set_area(RX_CHN *c, const float *lrbt) {
  if (!rxp_chn_get(c) || !lrbt) return -1;
  memcpy(c->area, lrbt, sizeof c->area);
  RXP_chn_invalidate_views(c);
  return 0;
}

int RX_chn_set_viewport(RX_CHN *c, const float *lrbt) {
  if (!rxp_chn_get(c) || !lrbt) return -1;
  memcpy(c->vp, lrbt, sizeof c->vp);
  // Makes the viewport fractions the master again, so the window scales with its parent.
  // RX_chn_set_viewport_pixels does the reverse and keeps a fixed pixel size.
  c->pixel_mode = 0;
  int p[4];
  RXP_chn_parent_rect(c, p);
  int px[4];
  RXP_vp_to_pixels(c->vp, p, px);
  c->pvp[0] = px[0] - p[0];
  c->pvp[1] = px[1] - p[0];
  c->pvp[2] = px[2] - p[2];
  c->pvp[3] = px[3] - p[2];
  int changed = RXI_chn_compute_window_rect(c);
  RXP_chn_invalidate_views(c);
  // Only a channel with its own window and a frame buffer clears, and only if its rectangle really
  // moved; a child leaves this to its owner.
  if (changed && c->window_owner == c && rxp_chn_fbf(c)) rxp_clear_whole(c);
  return 0;
}

int RX_chn_set_viewport_pixels(RX_CHN *c, int x, int y, int w, int h) {
  if (!rxp_chn_get(c)) return -1;
  // Asks for at least four clears, keeping a higher count.
  if (c->clear_count < 4) c->clear_count = 4;
  c->pixel_mode = 1;
  c->pvp[0] = x;
  // Bounds include both ends, hence the minus 1: x 100 with w 200 gives 100 to 299. They are
  // relative to the parent's corner, which RXI_chn_compute_window_rect adds.
  c->pvp[1] = x + w - 1;
  c->pvp[2] = y;
  c->pvp[3] = y + h - 1;
  RXI_chn_compute_window_rect(c);
  RXP_chn_invalidate_views(c);
  return 0;
}

int RX_chn_set_cursor_state(RX_CHN *c, int v) {
  if (!rxp_chn_get(c)) return -1;
  c->cursor_state = v;
  return 0;
}

int RX_chn_set_draw_callback(RX_CHN *c, RX_ChnCallbackFn fn) {
  if (!rxp_chn_get(c)) return -1;
  // Replaces only the function; the data and ownership flag of that slot stay as
  // RX_chn_set_callback left them.
  c->cb[RX_CHN_CB_TOP].fn = fn;
  return 0;
}

int RX_chn_set_callback(RX_CHN *c, int slot, RX_ChnCallbackFn fn, void *data, int not_owned) {
  if (!rxp_chn_get(c) || slot < 0 || slot >= RX_CHN_CB_COUNT) return -1;
  RXP_ChnCallback &cb = c->cb[slot];
  // Owned data is freed when another pointer replaces it. Passing the same pointer again keeps the
  // block and only updates the function and the ownership flag.
  if (cb.data && cb.data != data && !cb.data_not_owned) R_free(cb.data);
  cb.fn = fn;
  cb.data = data;
  cb.data_not_owned = not_owned;
  return 0;
}

int RX_chn_set_fov_axis_mode(RX_CHN *c, int mode) {
  if (!rxp_chn_get(c) || mode < 0 || mode > 3) return -1;
  c->fov_axis_mode = mode;
  RXP_chn_invalidate_views(c);
  return 0;
}

int RX_chn_set_adaptive_far(RX_CHN *c, int on, float rate) {
  if (!rxp_chn_get(c)) return -1;
  c->adaptive_far = on;
  c->adapt_rate = rate;
  return 0;
}

int RX_chn_set_swap_state(int v) {
  // Shared by all channels rather than kept in one; the pick lock below is shared too, and
  // RXI_chn_close_all resets that one.
  rxp_draw.swap = v;
  return 0;
}

int RX_chn_set_pick_lock(int v) {
  rxp_draw.pick_lock = v;
  return 0;
}

// ---------------------------------------------------------------------------
// Inquiries
// ---------------------------------------------------------------------------

int RX_chn_inq_camera(RX_CHN *c, RX_CAM **out) {
  if (!out) return -1;
  *out = rxp_chn_get(c) ? RXP_chn_camera(c) : nullptr;
  // The status tells about the channel only: a live channel whose camera is unset or gone gives
  // null with 0, and the scene inquiry behaves alike.
  return rxp_chn_get(c) ? 0 : -1;
}

int RX_chn_inq_scene(RX_CHN *c, RX_SCN **out) {
  if (!out) return -1;
  *out = rxp_chn_get(c) ? RXP_chn_scene(c) : nullptr;
  return rxp_chn_get(c) ? 0 : -1;
}

int RX_chn_inq_near_clip(RX_CHN *c, float *out) {
  if (!out) return -1;
  *out = rxp_chn_get(c) ? c->near_clip : -1.0f;
  return rxp_chn_get(c) ? 0 : -1;
}

int RX_chn_inq_far_clip_max(RX_CHN *c, float *out) {
  if (!out) return -1;
  *out = rxp_chn_get(c) ? c->far_max : -1.0f;
  return rxp_chn_get(c) ? 0 : -1;
}

int RX_chn_inq_frame_buffer(RX_CHN *c, RX_FBF **out) {
  if (!out) return -1;
  *out = (rxp_chn_get(c) && !c->parent) ? c->fbf : nullptr;
  // A child yields null with status 0, since only top-level channels hang in a frame buffer's
  // list.
  return rxp_chn_get(c) ? 0 : -1;
}

int RX_chn_inq_current(RX_CHN **out) {
  if (!out) return -1;
  *out = rxp_draw.current;
  return 0;
}

int RX_chn_inq_viewport(RX_CHN *c, float *lrbt) {
  if (!lrbt) return -1;
  if (!rxp_chn_get(c)) {
    memset(lrbt, 0, 4 * sizeof(float));
    return -1;
  }
  memcpy(lrbt, c->vp, sizeof c->vp);
  return 0;
}

int RX_chn_inq_viewport_pixels(RX_CHN *c, int *x0, int *x1, int *y0, int *y1) {
  // A bad channel reports a full 640 by 480 area along with -1, so callers that ignore the status
  // still get a usable size. Each output pointer may be null.
  int v[4] = {0, 639, 0, 479};
  int rc = -1;
  if (rxp_chn_get(c)) {
    memcpy(v, c->pvp, sizeof v);
    rc = 0;
  }
  if (x0) *x0 = v[0];
  if (x1) *x1 = v[1];
  if (y0) *y0 = v[2];
  if (y1) *y1 = v[3];
  return rc;
}

int RX_chn_inq_window_rect(RX_CHN *c, int *x0, int *x1, int *y0, int *y1) {
  int v[4] = {0, 0, 0, 0};
  int rc = -1;
  if (rxp_chn_get(c)) {
    memcpy(v, c->win, sizeof v);
    rc = 0;
  }
  if (x0) *x0 = v[0];
  if (x1) *x1 = v[1];
  if (y0) *y0 = v[2];
  if (y1) *y1 = v[3];
  return rc;
}

int RX_chn_inq_aspect(RX_CHN *c, float *out) {
  if (!out) return -1;
  *out = rxp_chn_get(c) ? c->aspect : 0.0f;
  return rxp_chn_get(c) ? 0 : -1;
}

int RX_chn_inq_mouse_position(RX_CHN *c, float *x, float *y) {
  float mx = 0.0f, my = 0.0f;
  RXP_win_mouse(&mx, &my);
  if (x) *x = mx;
  if (y) *y = my;
  // The position is written even for a bad channel; the handle affects only the status.
  return rxp_chn_get(c) ? 0 : -1;
}

int RX_chn_inq_clear_count(RX_CHN *c, int *out) {
  if (!out) return -1;
  *out = rxp_chn_get(c) ? c->clear_count : 0;
  return rxp_chn_get(c) ? 0 : -1;
}

int RX_chn_inq_stats(RX_CHN *c, RX_DrawStats *out) {
  if (!out) return -1;
  if (!rxp_chn_get(c)) {
    *out = RX_DrawStats{};
    return -1;
  }
  *out = c->stats;
  return 0;
}

int RX_chn_inq_draw_extent(RX_CHN *c, float *xmin, float *xmax, float *ymin, float *ymax) {
  float e[4] = {0, 0, 0, 0};
  int rc = -1;
  if (rxp_chn_get(c)) {
    memcpy(e, c->extent, sizeof e);
    rc = 0;
  }
  if (xmin) *xmin = e[0];
  if (xmax) *xmax = e[1];
  if (ymin) *ymin = e[2];
  if (ymax) *ymax = e[3];
  return rc;
}

// Takes the four values in the order xmin, xmax, ymin, ymax that RX_chn_inq_draw_extent returns.
// Null means the current channel, so drawing code can report its extent without holding a handle.
int chn_set_rect(RX_CHN *c, const float *extent) {
  if (!c) c = rxp_draw.current;
  if (!RXP_chn_ok(c) || !extent) return -1;
  memcpy(c->extent, extent, sizeof c->extent);
  // Set on every successful call, even when the values are the same as before.
  c->extent_changed = 1;
  return 0;
}
