// The draw pass: every frame buffer and every channel in it. For a channel:
// viewport, scissor and draw buffer, the adaptive far clip, the clear, the
// projection of each view index the walk asks for, lights and fog, the
// scene, child channels, the channel callbacks; then the cursor and the
// buffer swap of the frame buffer.

#include <cstring>

#include "rx_db_public.h"
#include "rx_draw_local.h"
#include "rx_lsr_public.h"

namespace {

// 19 rows of four bytes. An 11-pixel row needs two bytes; the other two pad it to GL's default
// four-byte row alignment.
constexpr GLubyte kArrow[19 * 4] = {
    0x03, 0x80, 0, 0, 0x03, 0x80, 0, 0, 0x03, 0x80, 0, 0, 0x07, 0x00, 0, 0, 0x87, 0x00, 0, 0,
    0xCE, 0x00, 0, 0, 0xEE, 0x00, 0, 0, 0xFC, 0x00, 0, 0, 0xFF, 0xE0, 0, 0, 0xFF, 0xC0, 0, 0,
    0xFF, 0x80, 0, 0, 0xFF, 0x00, 0, 0, 0xFE, 0x00, 0, 0, 0xFC, 0x00, 0, 0, 0xF8, 0x00, 0, 0,
    0xF0, 0x00, 0, 0, 0xE0, 0x00, 0, 0, 0xC0, 0x00, 0, 0, 0x80, 0x00, 0, 0,
};

const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

void rxp_stats_zero(RX_DrawStats *s) { memset(s, 0, sizeof *s); }

void rxp_stats_accumulate(RX_DrawStats *into, const RX_DrawStats &from) {
  for (int i = 0; i < RX_DRAW_STATS_COUNT; i++) into->count[i] += from.count[i];
}

// Adaptive far clip: under load the far clip steps in towards its minimum,
// with spare time it steps back out to its maximum.
void rxp_adapt_far(RX_CHN *c) {
  int state = 0;
  float l = 0.0f;
  RX_sys_inq_load(&state, &l, nullptr);
  if (state != 1 || c->adaptive_far != 1) {
    c->far_current = c->far_max;
    return;
  }
  if (l < 0.0f) {
    // The step grows with the size of the load value. With far_step 10, adapt_rate 2 and l = -0.5
    // the clip moves in by 30; l = 0.5 moves it out by 30.
    c->far_current -= c->far_step * c->adapt_rate * (1.0f - l);
    if (c->far_current < c->far_min) c->far_current = c->far_min;
  } else if (l > 0.0f) {
    c->far_current += (l + 1.0f) * c->adapt_rate * c->far_step;
    if (c->far_current > c->far_max) c->far_current = c->far_max;
  }
}

// The scissor rectangle of the dirty region: what the last two walks drew,
// once the clear count has run out.
void rxp_dirty_region(RX_CHN *c, int *sc) {
  memcpy(sc, c->win, sizeof c->win);
  if (c->clear_count <= 0 && c->extent_changed) {
    int px[4];
    RXP_vp_to_pixels(c->extent, c->win, px);
    if (c->prev_extent_valid) {
      int pp[4];
      RXP_vp_to_pixels(c->prev_extent, c->win, pp);
      // The union covers the old image, which has to be erased, and the new one. Extents 10 to 50
      // and 30 to 80 give 10 to 80, cut to 10 to 60 by a window ending at 60.
      int u[4] = {px[0] < pp[0] ? px[0] : pp[0], px[1] > pp[1] ? px[1] : pp[1],
                  px[2] < pp[2] ? px[2] : pp[2], px[3] > pp[3] ? px[3] : pp[3]};
      sc[0] = u[0] > c->win[0] ? u[0] : c->win[0];
      sc[1] = u[1] < c->win[1] ? u[1] : c->win[1];
      sc[2] = u[2] > c->win[2] ? u[2] : c->win[2];
      sc[3] = u[3] < c->win[3] ? u[3] : c->win[3];
    }
    // Recorded even on the first change, when no earlier extent exists, so that the next change
    // has something to combine with.
    memcpy(c->prev_extent, c->extent, sizeof c->extent);
    c->prev_extent_valid = 1;
  }
  c->extent_changed = 0;
}

void rxp_viewport(const RX_CHN *c) {
  // Both bounds are inclusive, hence the + 1: pixels 100 to 199 are 100 wide.
  glViewport(c->win[0], c->win[2], c->win[1] - c->win[0] + 1, c->win[3] - c->win[2] + 1);
}

void rxp_scissor(const int *r) {
  // Clipping can leave an empty rectangle, and GL rejects a negative width or height, so both stop
  // at zero.
  int w = r[1] - r[0] + 1, h = r[3] - r[2] + 1;
  glScissor(r[0], r[2], w > 0 ? w : 0, h > 0 ? h : 0);
}

void rxp_call(RX_CHN *c, int slot) {
  const RXP_ChnCallback &cb = c->cb[slot];
  if (cb.fn) cb.fn(c, cb.data);
}

// Front face from the projection: a mirroring projection turns the winding.
GLenum rxp_front_face(const float *m) {
  bool d;
  if (m[3] != 0.0f || m[7] != 0.0f || m[11] != 0.0f) {
    d = m[11] >= 0.0f;
  } else {
    // For a parallel projection the sign of m[14] enters here and again in the return, so it
    // cancels out and the sign of m[10] decides.
    float s = m[14] <= 0.0f ? -1.0f : 1.0f;
    d = s * m[10] < 0.0f;
  }
  bool p = (m[0] >= 0.0f) != (m[5] >= 0.0f);
  p = p != d;
  return p != (m[14] <= 0.0f) ? GL_CCW : GL_CW;
}

// Lights of one channel draw, positions given in view space.
void draw_lights_enable(RX_SCN *scn, const float *view) {
  int lighting = 1;
  RX_env_inq_value(RX_ENV_CODE_LIGHTING_STATE, &lighting);
  if (!lighting) return;
  RXI_lsr_pass_begin();
  RX_SCNLight *list = nullptr;
  if (scn) RX_scn_inq_light_list(scn, &list);
  if (list) {
    // GL transforms a light position by the modelview matrix current when it is set, so the view
    // goes in before the loop. The caller must have selected GL_MODELVIEW.
    glLoadMatrixf(view);
    for (RX_SCNLight *l = list; l; l = l->next) {
      // A light freed since it was added is skipped as absent.
      if (void *light = RXI_scn_light_inq(l)) RXI_lsr_pass_light(static_cast<RX_Lsr *>(light));
    }
  }
  RXI_lsr_pass_end();
}

}  // namespace

// ---------------------------------------------------------------------------
// Statistics
// ---------------------------------------------------------------------------

int RXI_draw_stats_reset() {
  rxp_stats_zero(&rxp_draw.totals);
  rxp_stats_zero(&rxp_draw.chn_stats);
  return 0;
}

int RXI_draw_stats_copy(RX_DrawStats *out) {
  if (!out) return -1;
  *out = rxp_draw.totals;
  return 0;
}

int RX_sys_inq_draw_stats(RX_DrawStats *out) {
  if (!out) return -1;
  *out = rxp_draw.totals;
  // chn_stats keeps its counts after being added to the totals, so the flag is what stops a
  // finished channel from being counted twice.
  if (rxp_draw.chn_in_progress) rxp_stats_accumulate(out, rxp_draw.chn_stats);
  return 0;
}

// first counts from 1: first = 3 with two values adds to count[2] and count[3]. Positions outside
// the table are skipped.
void RXP_stats_add(int first, const int32_t *values, int n) {
  for (int i = 0; i < n; i++) {
    int k = first - 1 + i;
    if (k >= 0 && k < RX_DRAW_STATS_COUNT) rxp_draw.chn_stats.count[k] += values[i];
  }
}

// ---------------------------------------------------------------------------
// The pass
// ---------------------------------------------------------------------------

int RXI_fog_off() {
  glDisable(GL_FOG);
  return 0;
}

int RXI_chn_clear(RX_CHN *c, int with_callback) {
  if (!RXP_chn_ok(c)) return -1;
  // Runs before the clear settings are read, so the callback can still change them, and it runs
  // even when no clear follows.
  if (with_callback) rxp_call(c, RX_CHN_CB_CLEAR);
  // In mode 0 the channel is cleared only while clear_count lasts: a count of 2 gives two cleared
  // draws, then none.
  if (c->clear_mode == 0 && c->clear_count <= 0) return 0;
  if (c->clear_count > 0) c->clear_count--;
  if (c->clear_mode == 3) {
    glClearDepth(1.0);
    glClear(GL_DEPTH_BUFFER_BIT);
    return 0;
  }
  float color[4];
  memcpy(color, c->clear_color, sizeof color);
  RX_Fog *fog = RXP_chn_fog(c);
  int system_on = 0, fog_on = 0;
  RX_fog_inq_state_system(&system_on);
  if (fog) RX_fog_inq_state(fog, &fog_on);
  // Active fog replaces the clear colour, so geometry fading into the fog meets a background of
  // the same colour.
  if (fog && system_on == 1 && fog_on == 1) RX_fog_inq_color(fog, color);
  glClearColor(color[0], color[1], color[2], color[3]);
  if (!c->depth_state) {
    glClear(GL_COLOR_BUFFER_BIT);
  } else {
    glClearDepth(1.0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  }
  return 0;
}

// Prepares GL for one view index of the current channel and leaves GL_MODELVIEW selected. Only the
// projection is loaded for the view itself; the modelview matrix is touched just for the lights.
int RXI_chn_draw_pass(int view) {
  RX_CHN *c = rxp_draw.current;
  if (!RXP_chn_ok(c) || view < 0 || view >= RXP_VIEWS) return -1;
  if (!c->view_valid[view]) RXI_chn_update_view(c, view);
  const RXP_ViewCache *vc = &c->views[view];
  glMatrixMode(GL_PROJECTION);
  glLoadMatrixf(vc->projection);
  glMatrixMode(GL_MODELVIEW);
  GLenum face = rxp_front_face(vc->projection);
  int cw = face == GL_CW ? 1 : 0;
  // front_cw mirrors GL's winding state, so GL is called only on a change. Code that sets the
  // front face elsewhere has to keep the flag in step.
  if (cw != c->front_cw) {
    glFrontFace(face);
    c->front_cw = cw;
  }
  RX_Fog *fog = RXP_chn_fog(c);
  if (view <= 1) {
    if (!c->lights_loaded) {
      // Lights are placed with view 0's matrix even when view 1 is asked for first, so that view
      // may still need computing.
      if (!c->view_valid[0]) RXI_chn_update_view(c, 0);
      draw_lights_enable(RXP_chn_scene(c), c->views[0].view);
      c->lights_loaded = 1;
    }
    if (fog) {
      if (c->fog_loaded) return 0;
      // Fog gets the full far_max rather than the adapted distance, so the stepping far clip does
      // not alter this input.
      RXI_fog_set_channel_far(c->far_max);
      c->fog_enabled = RXI_fog_draw(fog) == 1 ? 1 : 0;
      c->fog_loaded = 1;
      return 0;
    }
  }
  // Reached by overlay views and by channels without fog. Clearing fog_loaded as well makes a
  // later view 0 or 1 set the fog up again.
  if (c->fog_enabled) {
    glDisable(GL_FOG);
    c->fog_enabled = 0;
  }
  c->fog_loaded = 0;
  return 0;
}

int RXI_chn_scene_process(RX_CHN *c) {
  RX_SCN *scn = RXP_chn_scene(c);
  if (!scn) return -1;
  draw_order_instances(scn);
  void *user = nullptr;
  RXI_scn_inq_user_data(scn, &user);
  if (user) RXI_spl_scene_process(c);
  draw_scene_list(scn);
  // Fog and winding go back to their defaults here, so child channels and the later callbacks do
  // not inherit the scene's last view.
  if (c->fog_enabled) {
    glDisable(GL_FOG);
    c->fog_enabled = 0;
  }
  if (c->front_cw) {
    glFrontFace(GL_CCW);
    c->front_cw = 0;
  }
  return 0;
}

int RXI_chn_draw(RX_CHN *c, float parent_aspect) {
  if (!RXP_chn_ok(c)) return -1;
  // An inactive channel or an empty window counts as success, and its children are skipped with
  // it.
  if (c->state != 1 || c->win[1] < c->win[0] || c->win[3] < c->win[2]) return 0;
  // Inquiries trust valid entries while a channel is being drawn, so entries from the previous
  // draw have to go first.
  RXP_chn_invalidate_views(c);
  bool owner = c->window_owner == c;
  if (owner) RXI_chn_select_window(c, 0);
  c->draw_count++;
  RX_CHN *previous = rxp_draw.current;
  rxp_draw.current = c;

  GLint buffer = 0;
  glGetIntegerv(GL_DRAW_BUFFER, &buffer);
  if (GLenum(buffer) != c->draw_buffer) glDrawBuffer(c->draw_buffer);

  rxp_adapt_far(c);
  int scissor[4];
  memcpy(scissor, c->win, sizeof scissor);
  // Without a region update, a child that fills the window relies on the viewport and scissor
  // already set in GL.
  if (rxp_draw.region_update || !c->parent || !c->full_window) {
    if (rxp_draw.region_update) rxp_dirty_region(c, scissor);
    rxp_viewport(c);
    rxp_scissor(scissor);
  }

  float aspect;
  if (c->pixel_mode) {
    int w = c->pvp[1] - c->pvp[0] + 1, h = c->pvp[3] - c->pvp[2] + 1;
    aspect = h != 0 ? float(w) / float(h) : 1.0f;
  } else {
    float dh = c->vp[3] - c->vp[2];
    // The viewport fractions are relative to the parent, so its aspect is multiplied in: half the
    // width at full height under a parent of aspect 2 gives 1.
    aspect = dh != 0.0f ? (c->vp[1] - c->vp[0]) / dh * parent_aspect : parent_aspect;
  }
  if (aspect != c->aspect) c->aspect = aspect;

  c->fog_loaded = c->fog_enabled = c->lights_loaded = 0;
  // Kept in a local so that the enable after the children matches this disable even if a callback
  // changes depth_state.
  bool depth_off = c->depth_state == 0;
  if (depth_off) glDisable(GL_DEPTH_TEST);

  rxp_stats_zero(&rxp_draw.chn_stats);
  rxp_draw.chn_in_progress = 1;
  RXI_chn_clear(c, 1);
  // The dirty rectangle limits just the clear; drawing gets the whole window back.
  if (rxp_draw.region_update) rxp_scissor(c->win);
  rxp_call(c, RX_CHN_CB_PRE);
  if (RXP_chn_scene(c)) RXI_chn_scene_process(c);
  // Saved and added to the totals before the children run, because each child zeroes the shared
  // chn_stats.
  c->stats = rxp_draw.chn_stats;
  rxp_stats_accumulate(&rxp_draw.totals, rxp_draw.chn_stats);
  rxp_draw.chn_in_progress = 0;

  for (RX_CHN *k = c->first_child; k; k = k->next_sibling) {
    // A child's callback may free a later sibling: stop at a dead link.
    if (!RXP_chn_ok(k)) break;
    RXI_chn_draw(k, c->aspect);
  }
  rxp_draw.current = c;
  if (depth_off) glEnable(GL_DEPTH_TEST);

  if (c->cb[RX_CHN_CB_POST].fn) {
    // Children may have moved the viewport and scissor, so the callback gets this channel's own
    // back.
    if (c->first_child) {
      rxp_viewport(c);
      rxp_scissor(c->win);
    }
    rxp_call(c, RX_CHN_CB_POST);
  }
  if (owner) {
    rxp_call(c, RX_CHN_CB_TOP);
    rxp_call(c, RX_CHN_CB_TOP2);
  }
  if (GLenum(buffer) != c->draw_buffer) glDrawBuffer(GLenum(buffer));
  // A callback may have freed the outer channel, so it is checked before being made current again.
  rxp_draw.current = (previous && RXP_chn_ok(previous)) ? previous : nullptr;
  if (owner && rxp_draw.current) RXI_chn_select_window(rxp_draw.current, 0);
  return 0;
}

int RXI_chn_cursor(RX_FBF *f) {
  int w = 0, h = 0;
  if (RX_fbf_inq_window_size(f, &w, &h) != 0) return -1;
  glMatrixMode(GL_PROJECTION);
  glLoadMatrixf(kIdentity);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glViewport(0, 0, w, h);
  glScissor(0, 0, w, h);
  static const GLfloat kRed[3] = {1.0f, 0.0f, 0.0f};
  // GL latches the current colour when the raster position is set, so the colour has to come
  // first.
  glColor3fv(kRed);
  float x = 0.0f, y = 0.0f;
  RXI_win_inq_raw_mouse(&x, &y);
  // With both matrices the identity, x and y are taken as -1 to 1 across the window. A position
  // outside that range is invalid in GL and nothing is drawn.
  glRasterPos2f(x, y);
  glDisable(GL_DEPTH_TEST);
  // Bitmap rows run bottom to top, so an origin of 18 puts the top row of the 19 at the mouse
  // position.
  glBitmap(11, 19, 0.0f, 18.0f, 11.0f, 0.0f, kArrow);
  glEnable(GL_DEPTH_TEST);
  return 0;
}

int RXI_chn_frame() {
  RXI_draw_stats_reset();
  for (RX_FBF *f = RXI_fbf_inq_first(); f; f = RXI_fbf_inq_next(f)) {
    if (!f->first_chn) continue;
    // An unclaimed buffer tries again on every frame.
    if (!f->unit_claimed) RXI_fbf_claim_unit(f, -1);
    // Without a unit of its own a frame buffer would draw into (and swap)
    // whatever unit is selected: it draws nothing.
    if (!f->unit_claimed || f->unit < 0) continue;
    rxp_draw.fbf_current = f;
    RXP_prl_set_unit(f->unit);
    if (!f->aspect_valid) RXI_fbf_update_aspect(f);
    float aspect = f->aspect_valid ? f->aspect : 1.0f;
    for (RX_CHN *c = f->first_chn; c; c = c->next_fbf) RXI_chn_draw(c, aspect);
    // Drawn after all the channels, so that it lies on top, and before the swap, so that it
    // appears in the same frame. The first channel's setting decides for the whole buffer.
    if (f->first_chn && f->first_chn->cursor_state == 1) RXI_chn_cursor(f);
    if (rxp_draw.swap == 1) RXP_prl_swap_buffers();
  }
  rxp_draw.fbf_current = nullptr;
  return 0;
}
