// The instance walk: every instance tree of a scene, depth first, with
// switch masks, level of detail, billboards (templates), distance scaling
// and view-volume culling. Each visible instance's geometry and callbacks
// are drawn at once or deferred (translucent objects) to the end of the
// scene. Alpha-test and blend state is cached, and the GL library's clipper
// is switched off for geometry that lies wholly inside the view volume.

#include <cmath>
#include <cstring>
#include <initializer_list>

#include "plat_public.h"
#include "r_public.h"
#include "rx_db_local.h"
#include "rx_draw_local.h"
#include "rx_math_public.h"

namespace {

// Alpha state codes and cache bits.
constexpr uint32_t A_TEST_OFF = 0x1, A_TEST_ON = 0x2, A_TEST_UNDET = 0x4;
constexpr uint32_t A_BLEND_OFF = 0x10, A_BLEND_ON = 0x20, A_BLEND_UNDET = 0x40;
constexpr uint16_t CODE_PLAIN = 273, CODE_TEST = 274, CODE_BLEND = 289, CODE_TEST_BLEND = 290;

enum : uint8_t { MODE_LOADED = 0, MODE_PLACE = 1, MODE_OFFSET = 2 };
enum : uint8_t { SKIP_GEOMETRY = 1, SKIP_CALLBACK = 2 };

struct RXP_DrawRec {
  RXP_DrawRec *next;
  RX_OBI *obi;
  uint32_t obi_id;
  float alpha;
  uint16_t code;
  uint8_t flags;  // bit 0: wholly inside the view volume
  uint8_t mode_pre, mode_geo, skip;
  int view;
  float place[16];
  float offset_place[16];
};

struct RXP_Context {
  int view;
  float view_matrix[16];
  float view_projection[16];
  float projection[16];
  float size_factor;  // -1 until computed
};

struct RXP_WalkState {
  float scale;
  int inside;
  int rotated;  // the instance or an ancestor turns its frame
  int alpha_state;
  int alpha_method;
  float alpha_value;
};

struct RXP_Walk {
  RXP_DrawRec *free_list;
  RXP_DrawRec *deferred_first, *deferred_last;
  uint32_t alpha_cache;
  float alpha_value;
  int current_view;
  int clip_off;
  float extent[4];
  RX_CHN *chn;
};

RXP_Walk rxp_walk;

const float kEmptyExtent[4] = {10.0f, -10.0f, 10.0f, -10.0f};
const float kFullExtent[4] = {-1.0f, 1.0f, -1.0f, 1.0f};
const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

bool rxp_alive(RX_OBI *o, uint32_t id) { return RXP_obi_ok(o) && o->id == id; }

RXP_DrawRec *draw_record_alloc() {
  RXP_DrawRec *r = rxp_walk.free_list;
  if (r) {
    rxp_walk.free_list = r->next;
    memset(r, 0, sizeof *r);
  } else {
    r = static_cast<RXP_DrawRec *>(R_calloc(1, sizeof(RXP_DrawRec)));
  }
  return r;
}

void rxp_record_release(RXP_DrawRec *r) {
  r->next = rxp_walk.free_list;
  rxp_walk.free_list = r;
}

void rxp_clip_state(int on) {
  RX_ClipStateFn fn = RXI_obd_inq_clip_state_fn();
  if (!fn) return;
  // The library's entry takes the switch and returns nothing; it was found
  // by name, so it is called through its own type.
  reinterpret_cast<void (*)(int)>(reinterpret_cast<void *>(fn))(on);
  rxp_walk.clip_off = on ? 0 : 1;
}

void draw_alpha_state(uint16_t code, float value) {
  uint32_t cache = rxp_walk.alpha_cache;
  if (code & A_TEST_OFF) {
    if (cache & (A_TEST_ON | A_TEST_UNDET)) glDisable(GL_ALPHA_TEST);
    rxp_walk.alpha_value = 0.0f;
  } else if (code & A_TEST_ON) {
    if (!(cache & A_TEST_ON) || (cache & A_TEST_UNDET) || value != rxp_walk.alpha_value) {
      if (RXI_obd_inq_env_afunction()) {
        GLenum fn = value == 0.0f ? GL_NOTEQUAL : value == 1.0f ? GL_GEQUAL : GL_GREATER;
        glAlphaFunc(fn, value);
      } else {
        glAlphaFunc(GL_NOTEQUAL, 0.0f);
      }
      glEnable(GL_ALPHA_TEST);
      rxp_walk.alpha_value = value;
    }
  }
  if (code & A_BLEND_OFF) {
    if (cache & (A_BLEND_ON | A_BLEND_UNDET)) {
      glBlendFunc(GL_ONE, GL_ZERO);
      glDisable(GL_BLEND);
    }
  } else if (code & A_BLEND_ON) {
    if (!(cache & A_BLEND_ON) || (cache & A_BLEND_UNDET)) {
      glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
      glEnable(GL_BLEND);
    }
  }
  rxp_walk.alpha_cache = code;
}

void rxp_load(const RXP_DrawRec *r, uint8_t mode) {
  if (mode == MODE_PLACE) glLoadMatrixf(r->place);
  else if (mode == MODE_OFFSET) glLoadMatrixf(r->offset_place);
}

// The display list an instance draws: its override list when it has one,
// else the current list of its own stack; 0 for none.
GLuint rxp_geometry(const RX_OBI *o, bool *alternative) {
  *alternative = false;
  const RX_DLS *ov = o->override_stack;
  if (ov && ov->top >= 0 && ov->lists[ov->top] != 0) {
    *alternative = true;
    return ov->lists[ov->top];
  }
  const RX_DLS *s = o->stack;
  if (s && s->top >= 0) return s->lists[s->top];
  return 0;
}

// The draw log's names for an instance drawn: its definition's and, for a
// part of a bigger object, the definition of the object's top instance.
void draw_log_note(const RX_OBI *o) {
  const RX_OBD *d = o->definition;
  if (d && d->id == o->definition_id) PLAT_draw_log_note(d->name);
  const RX_OBI *top = o;
  while (top->parent) top = top->parent;
  if (top != o && top->definition && top->definition->id == top->definition_id)
    PLAT_draw_log_note(top->definition->name);
}

void draw_instance_record(RXP_DrawRec *r) {
  RX_OBI *o = r->obi;
  if (!rxp_alive(o, r->obi_id)) return;
  if (r->view != rxp_walk.current_view) {
    rxp_walk.current_view = r->view;
    RXI_chn_draw_pass(r->view);
  }
  if (!(r->skip & SKIP_GEOMETRY)) {
    if (r->code != rxp_walk.alpha_cache || r->alpha != rxp_walk.alpha_value)
      draw_alpha_state(r->code, r->alpha);
    if (o->pre_draw_cb) {
      rxp_load(r, r->mode_pre);
      o->pre_draw_cb(o, o->user_data);
      if (!rxp_alive(o, r->obi_id)) return;
    }
    const int32_t one = 1;
    RXP_stats_add(6, &one, 1);
    if (RXI_obd_inq_clip_state_fn()) {
      if (r->flags & 1) {
        if (!rxp_walk.clip_off) rxp_clip_state(0);
      } else if (rxp_walk.clip_off) {
        rxp_clip_state(1);
      }
    }
    bool alternative = false;
    GLuint list = rxp_geometry(o, &alternative);
    if (list) {
      if (PLAT_draw_log_on()) draw_log_note(o);
      rxp_load(r, r->mode_geo);
      if (alternative) RXP_prl_call_list(list);
      else glCallList(list);
      RXP_stats_add(1, &o->own_counts[1], 5);
    }
  }
  if (!(r->skip & SKIP_CALLBACK) && o->post_draw_cb) {
    if (r->code != rxp_walk.alpha_cache || r->alpha != rxp_walk.alpha_value)
      draw_alpha_state(r->code, r->alpha);
    rxp_load(r, r->mode_pre);
    o->post_draw_cb(o, o->user_data);
  }
}

// ---------------------------------------------------------------------------
// Tests of one instance
// ---------------------------------------------------------------------------

void rxp_widen(const float *e) {
  float *x = rxp_walk.extent;
  if (e[0] < x[0]) x[0] = e[0];
  if (e[1] > x[1]) x[1] = e[1];
  if (e[2] < x[2]) x[2] = e[2];
  if (e[3] > x[3]) x[3] = e[3];
}

// 0 culled, 1 visible, 2 wholly inside.
int draw_view_volume_test(RX_OBI *o, const float *m) {
  const float *b = o->bound.box;
  float c[8][4];
  for (int i = 0; i < 8; i++) {
    float p[3] = {b[(i & 1) ? 1 : 0], b[(i & 2) ? 3 : 2], b[(i & 4) ? 5 : 4]};
    for (int j = 0; j < 4; j++)
      c[i][j] = p[0] * m[j] + p[1] * m[4 + j] + p[2] * m[8 + j] + m[12 + j];
  }
  for (int axis = 0; axis < 3; axis++) {
    bool all_low = true, all_high = true;
    for (int i = 0; i < 8; i++) {
      if (!(c[i][axis] < -c[i][3])) all_low = false;
      if (!(c[i][axis] > c[i][3])) all_high = false;
    }
    if (all_low || all_high) return 0;
  }
  if (!o->parent) {
    // A corner at or behind the eye plane has no place on the screen (x/w
    // flips over): the box may cover any of it, so the extent is the whole
    // channel.
    bool behind = false;
    for (int i = 0; i < 8; i++) behind = behind || !(c[i][3] > 0.0f);
    if (behind) {
      rxp_widen(kFullExtent);
    } else {
      for (int i = 0; i < 8; i++) {
        float iw = 1.0f / c[i][3];
        float e[4] = {c[i][0] * iw, c[i][0] * iw, c[i][1] * iw, c[i][1] * iw};
        rxp_widen(e);
      }
    }
  }
  if (o->child || RXI_obd_inq_clip_state_fn()) {
    for (int i = 0; i < 8; i++)
      for (int axis = 0; axis < 3; axis++)
        if (c[i][axis] < -c[i][3] || c[i][axis] > c[i][3]) return 1;
    return 2;
  }
  return 1;
}

float rxp_size_factor(RXP_Context *ctx) {
  if (ctx->size_factor >= 0.0f) return ctx->size_factor;
  const float *m = ctx->view_projection;
  float k;
  if (m[1] != 0.0f || m[4] != 0.0f || m[8] != 0.0f || m[9] != 0.0f) {
    float a = m[9] * m[9] + m[5] * m[5] + m[1] * m[1];
    float b = m[0] * m[0] + m[8] * m[8] + m[4] * m[4];
    float ka = a > 0.0f ? 8.434378f / a : 0.0f, kb = b > 0.0f ? 5.398044f / b : 0.0f;
    k = std::sqrt(ka > kb ? ka : kb);
  } else {
    float ka = m[5] != 0.0f ? 2.9042f / m[5] : 0.0f, kb = m[0] != 0.0f ? 2.3233693f / m[0] : 0.0f;
    k = ka > kb ? ka : kb;
  }
  ctx->size_factor = k;
  return k;
}

bool draw_lod_test(RX_OBI *o, RXP_Context *ctx, float d2, float scale) {
  if (!o->lod_state) return true;
  float k = rxp_size_factor(ctx);
  float n = o->lod_near, f = o->lod_far;
  int load_state = 0;
  float load_scale = 1.0f;
  RX_sys_inq_lod_load(&load_state, &load_scale);
  int sys_state = 0;
  float l = 0.0f;
  RX_sys_inq_load(&sys_state, &l, nullptr);
  if (load_state && o->lod_adapt == 1 && sys_state == 1) {
    float step = o->lod_adapt_rate * load_scale * l;
    step = step < -0.2f ? -0.2f : step > 0.2f ? 0.2f : step;
    o->lod_adapt_factor += step;
    if (o->lod_adapt_factor < o->lod_adapt_min) o->lod_adapt_factor = o->lod_adapt_min;
    if (o->lod_adapt_factor > 1.0f) o->lod_adapt_factor = 1.0f;
    float fn = o->lod_adapt_factor * n, ff = o->lod_adapt_factor * f;
    n = n < fn ? n : fn;
    f = f < ff ? f : ff;
  }
  float fs = k * scale;
  if (ctx->view_projection[11] != 0.0f) {
    float v = fs * fs * d2;
    return n * n <= v && v < f * f;
  }
  return n <= fs && fs < f;
}

// A billboard: the object turned about its template position to face the
// eye, axial (about its template axis) or about a point. Built in the
// object's own frame from the eye position seen there.
bool rxp_template(RX_OBI *o, const float *modelview, float *t) {
  float inv[16];
  if (RXP_mat_invert(modelview, inv) != 0) return false;
  const float *tp = o->template_position;
  float eye[3] = {inv[12] - tp[0], inv[13] - tp[1], inv[14] - tp[2]};
  float x[3], y[3], z[3];
  if (o->template_mode == 1) {
    memcpy(y, o->template_unit_axis, sizeof y);
    RX_vec_cross(y, eye, x);
    float len = 0.0f;
    RX_vec_length(x, &len);
    if (len == 0.0f) return false;
    for (float &v : x) v /= len;
    RX_vec_cross(x, y, z);
  } else {
    float len = 0.0f;
    RX_vec_length(eye, &len);
    if (len == 0.0f) return false;
    for (int i = 0; i < 3; i++) z[i] = eye[i] / len;
    // Up in the eye's frame, brought into the object's frame, keeps the
    // billboard upright on the screen.
    float up[3] = {inv[4], inv[5], inv[6]};
    RX_vec_cross(up, z, x);
    RX_vec_length(x, &len);
    if (len == 0.0f) return false;
    for (float &v : x) v /= len;
    RX_vec_cross(z, x, y);
  }
  // Rows are the turned axes; rotation about the template position.
  float r[16] = {x[0], x[1], x[2], 0, y[0], y[1], y[2], 0, z[0], z[1], z[2], 0, 0, 0, 0, 1};
  float p[3] = {tp[0], tp[1], tp[2]};
  float rp[3];
  for (int j = 0; j < 3; j++) rp[j] = p[0] * r[j] + p[1] * r[4 + j] + p[2] * r[8 + j];
  r[12] = tp[0] - rp[0];
  r[13] = tp[1] - rp[1];
  r[14] = tp[2] - rp[2];
  memcpy(t, r, sizeof r);
  return true;
}

// The rotation a billboard shares with every other unturned one of its
// mode in this channel draw, built from view 0 once per draw: point
// billboards turn square to the screen, axial ones about the world's y axis
// toward the eye's back axis. False when none can be built (looking straight
// down the axis).
bool rxp_shared_template(int mode, float *t) {
  RX_CHN *c = rxp_walk.chn;
  if (!RXP_chn_ok(c) || mode < 1 || mode > 2) return false;
  if (c->template_stamp[mode] == c->draw_count) {
    memcpy(t, c->template_matrix[mode], 16 * sizeof(float));
    return true;
  }
  if (!c->view_valid[0]) RXI_chn_update_view(c, 0);
  const float *v = c->views[0].view;
  // Columns of the view's rotation are the eye's axes in the world.
  float x[3] = {v[0], v[4], v[8]}, y[3] = {v[1], v[5], v[9]}, z[3] = {v[2], v[6], v[10]};
  if (mode == 1) {
    float len = std::sqrt(z[0] * z[0] + z[2] * z[2]);
    if (len < 1e-6f) return false;
    z[0] /= len;
    z[1] = 0.0f;
    z[2] /= len;
    y[0] = 0.0f;
    y[1] = 1.0f;
    y[2] = 0.0f;
    RX_vec_cross(y, z, x);
  } else {
    for (float *a : {x, y, z}) {
      float len = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
      if (len < 1e-6f) return false;
      for (int i = 0; i < 3; i++) a[i] /= len;
    }
  }
  float r[16] = {x[0], x[1], x[2], 0, y[0], y[1], y[2], 0, z[0], z[1], z[2], 0, 0, 0, 0, 1};
  memcpy(c->template_matrix[mode], r, sizeof r);
  c->template_stamp[mode] = c->draw_count;
  memcpy(t, r, sizeof r);
  return true;
}

// Whether an instance's own matrix turns its frame (any term off the
// diagonal of its rotation-and-scale part).
bool rxp_turns(const RX_OBI *o, const float *local) {
  if (o->identity) return false;
  return local[1] != 0.0f || local[2] != 0.0f || local[4] != 0.0f || local[6] != 0.0f ||
         local[8] != 0.0f || local[9] != 0.0f;
}

float rxp_distance_scale(const RX_OBI *o, float d) {
  float a = o->fade_range[0], b = o->fade_range[1], c = o->fade_range[2];
  float r;
  if (d <= a) r = d;
  else if (d >= b) r = c;
  else r = (b > a) ? a + (c - a) * (d - a) / (b - a) : c;
  return r != 0.0f ? d / r : 1.0f;
}

void draw_instance(RX_OBI *first, RXP_Context *ctx, const float *parent_place,
                   const float *parent_view_projection, const RXP_WalkState *in);

// One instance and its subtree. Its own matrix (turned to face the eye for
// a template, scaled with distance) goes in front of the parent placement
// (P, loaded for drawing) and of the parent view-projection (M, for the
// view-volume test); both are handed down to the children.
void rxp_draw_one(RX_OBI *o, RXP_Context *ctx, const float *parent_place,
                  const float *parent_view_projection, const RXP_WalkState *in, bool *lod_drawn) {
  RXP_WalkState st = *in;
  if (o->alpha_method) st.alpha_method = o->alpha_method;
  if (o->alpha_value >= 0.0f) st.alpha_value = o->alpha_value;
  st.scale = o->scale_factor * in->scale;
  if (o->alpha_state != 2) st.alpha_state = o->alpha_state;
  if (o->state != 1 || o->draw_state != 1) return;
  if (o->lod_state && lod_drawn && *lod_drawn && o->parent && o->parent->lod_group == 0) return;

  float place[16];
  const float *local = RXP_obi_local_matrix(o);
  st.rotated = in->rotated || rxp_turns(o, local);
  // The instance's own matrix as drawn; none for the identity placement.
  float own[16];
  bool has_own = !o->identity;
  if (has_own) memcpy(own, local, sizeof own);
  if (has_own) RXP_mat_mul(own, parent_place, place);
  else memcpy(place, parent_place, sizeof place);

  float d2 = -1.0f;
  auto eye_distance2 = [&]() {
    const float *c = o->bound.lod_center;
    float e[3];
    for (int j = 0; j < 3; j++)
      e[j] = c[0] * place[j] + c[1] * place[4 + j] + c[2] * place[8 + j] + place[12 + j];
    return e[0] * e[0] + e[1] * e[1] + e[2] * e[2];
  };
  if (o->lod_state) {
    d2 = eye_distance2();
    if (!draw_lod_test(o, ctx, d2, st.scale)) return;
    if (lod_drawn) *lod_drawn = true;
  }

  int template_state = 1;
  RXI_obd_inq_template_switches(&template_state, nullptr);
  if ((o->template_mode == 1 || o->template_mode == 2) && template_state) {
    float t[16];
    o->shared_template_use =
        o->shared_template_flag && !st.rotated && rxp_shared_template(o->template_mode, t);
    if (o->shared_template_use || rxp_template(o, place, t)) {
      RXP_mat_mul(t, place, place);
      if (has_own) RXP_mat_mul(t, own, own);
      else memcpy(own, t, sizeof own);
      has_own = true;
    }
  }

  RX_CAM *cam = RXP_chn_camera(rxp_walk.chn);
  if (o->fade_state == 1 && ctx->view <= 1 && (!cam || cam->projection == RX_CAM_PERSPECTIVE)) {
    if (d2 < 0.0f) d2 = eye_distance2();
    float s = rxp_distance_scale(o, std::sqrt(d2));
    o->fade = s;
    if (s != 1.0f) {
      if (!has_own) memcpy(own, kIdentity, sizeof own);
      has_own = true;
      for (int i = 0; i < 12; i++)
        if ((i & 3) != 3) {
          place[i] *= s;
          own[i] *= s;
        }
    }
  }

  int inside = in->inside;
  if (!inside && o->bound.dirty) RXP_obi_compute_bound(o);
  int visible = 1;
  float mvp[16];
  if (has_own) RXP_mat_mul(own, parent_view_projection, mvp);
  else memcpy(mvp, parent_view_projection, sizeof mvp);
  if (inside || o->bound.state == RX_BOUND_EMPTY) {
    visible = 1;
  } else if (o->bound.state != RX_BOUND_VALID) {
    if (!o->parent) rxp_widen(kFullExtent);
  } else {
    visible = draw_view_volume_test(o, mvp);
    if (visible == 2) inside = 1;
  }
  if (!visible) return;
  st.inside = inside;

  bool dummy = false;
  GLuint list = rxp_geometry(o, &dummy);
  bool has_geometry = list != 0;
  bool deferred = o->deferred != 0;
  uint32_t id = o->id;
  if (has_geometry || o->pre_draw_cb || o->post_draw_cb) {
    RXP_DrawRec *r = draw_record_alloc();
    r->obi = o;
    r->obi_id = id;
    r->alpha = st.alpha_value;
    if (st.alpha_state == 1) {
      switch (st.alpha_method) {
        case 0: case 4: case 5: case 6: r->code = CODE_TEST_BLEND; break;
        case 2: r->code = CODE_TEST; break;
        case 3: r->code = CODE_BLEND; break;
        default: r->code = CODE_PLAIN; break;
      }
    } else {
      r->code = CODE_PLAIN;
    }
    r->view = ctx->view;
    r->flags = inside ? 1 : 0;
    r->mode_geo = MODE_PLACE;
    r->mode_pre = o->origin_offset_set ? MODE_OFFSET : MODE_PLACE;
    memcpy(r->place, place, sizeof place);
    memcpy(r->offset_place, place, sizeof place);
    if (o->origin_offset_set) {
      const float *off = o->origin_offset;
      for (int j = 0; j < 3; j++)
        r->offset_place[12 + j] += off[0] * place[j] + off[1] * place[4 + j] + off[2] * place[8 + j];
    }
    if (!deferred) {
      r->skip = SKIP_CALLBACK;
      draw_instance_record(r);
      rxp_record_release(r);
    } else {
      RXP_DrawRec *second = nullptr;
      if (o->post_draw_cb && o->child) {
        r->skip = SKIP_CALLBACK;
        second = draw_record_alloc();
        *second = *r;
        second->next = nullptr;
        second->skip = SKIP_GEOMETRY;
      }
      r->next = nullptr;
      if (rxp_walk.deferred_last) rxp_walk.deferred_last->next = r;
      else rxp_walk.deferred_first = r;
      rxp_walk.deferred_last = r;
      if (second) {
        if (!rxp_alive(o, id)) return;
        if (o->child) draw_instance(o->child, ctx, place, mvp, &st);
        second->next = nullptr;
        if (rxp_walk.deferred_last) rxp_walk.deferred_last->next = second;
        else rxp_walk.deferred_first = second;
        rxp_walk.deferred_last = second;
        const int32_t one = 1;
        RXP_stats_add(13, &one, 1);
        return;
      }
    }
  }
  // A callback may have freed the instance; its subtree went with it.
  if (!rxp_alive(o, id)) return;
  if (o->child) draw_instance(o->child, ctx, place, mvp, &st);
  if (!deferred && o->post_draw_cb && rxp_alive(o, id)) {
    float *m = place;
    float off[16];
    if (o->origin_offset_set) {
      memcpy(off, place, sizeof off);
      for (int j = 0; j < 3; j++)
        off[12 + j] += o->origin_offset[0] * place[j] + o->origin_offset[1] * place[4 + j] +
                       o->origin_offset[2] * place[8 + j];
      m = off;
    }
    if (rxp_walk.current_view != ctx->view) {
      rxp_walk.current_view = ctx->view;
      RXI_chn_draw_pass(ctx->view);
    }
    glLoadMatrixf(m);
    o->post_draw_cb(o, o->user_data);
  }
  const int32_t one = 1;
  RXP_stats_add(13, &one, 1);
}

// The given instance and each following sibling, with their subtrees.
void draw_instance(RX_OBI *first, RXP_Context *ctx, const float *parent_place,
                   const float *parent_view_projection, const RXP_WalkState *in) {
  RX_OBI *parent = first ? first->parent : nullptr;
  bool has_masks = parent && parent->switch_masks && parent->switch_index >= 0 &&
                   parent->switch_index < parent->switch_count && parent->switch_words > 0;
  bool lod_drawn = false;
  int n = 0;
  for (RX_OBI *o = first; o; n++) {
    uint32_t id = o->id;
    RX_OBI *next = o->next;
    uint32_t next_id = next ? next->id : 0;
    bool process = true;
    if (has_masks && n < parent->switch_words * 32) {
      const uint32_t *mask = parent->switch_masks + parent->switch_index * parent->switch_words;
      process = (mask[n / 32] >> (n % 32)) & 1u;
    }
    if (process) rxp_draw_one(o, ctx, parent_place, parent_view_projection, in, &lod_drawn);
    // A callback may have freed or moved siblings: the instance's own link
    // is current while it lives; else the sibling noted before it.
    if (rxp_alive(o, id)) o = o->next;
    else o = (next && rxp_alive(next, next_id)) ? next : nullptr;
  }
}

bool rxp_less(const RX_OBI *a, const RX_OBI *b) {
  if (a->sort_class != b->sort_class) return a->sort_class < b->sort_class;
  return a->sort_rank < b->sort_rank;
}

}  // namespace

int draw_order_instances(RX_SCN *scn) {
  if (!RXI_rec_is_live(scn, RX_TAG_SCN)) return -1;
  RX_SCNNode *node = scn->first ? scn->first->next : nullptr;
  while (node) {
    RX_SCNNode *next = node->next;
    RX_OBI *o = node->instance;
    if (rxp_alive(o, node->instance_id)) {
      RX_SCNNode *at = node->prev;
      while (at && rxp_alive(at->instance, at->instance_id) && rxp_less(o, at->instance))
        at = at->prev;
      if (at != node->prev) {
        // Unlink the node and insert it after `at` (at the front when null).
        node->prev->next = node->next;
        if (node->next) node->next->prev = node->prev;
        else scn->last = node->prev;
        node->prev = at;
        node->next = at ? at->next : scn->first;
        if (at) at->next = node;
        else scn->first = node;
        node->next->prev = node;
      }
    }
    node = next;
  }
  return 0;
}

int draw_scene_list(RX_SCN *scn) {
  rxp_walk.alpha_cache = A_TEST_UNDET | A_BLEND_UNDET | 0x400;
  rxp_walk.alpha_value = -1.0f;
  rxp_walk.current_view = -1;
  rxp_walk.clip_off = 0;
  int rc = draw_walk_instances(scn);
  draw_flush_deferred();
  draw_end_frame();
  return rc;
}

int draw_walk_instances(RX_SCN *scn) {
  rxp_walk.chn = rxp_draw.current;
  memcpy(rxp_walk.extent, kEmptyExtent, sizeof kEmptyExtent);
  RX_CHN *c = rxp_draw.current;
  if (!RXP_chn_ok(c) || !RXP_scn_ok(scn)) return -1;

  RXP_Context ctx{};
  ctx.view = -1;
  RX_SCNNode *node = scn->first;
  while (node) {
    // The scene keeps the walk's next node: a callback that removes it (or
    // any run of nodes) moves it on to the first node still listed.
    scn->walk_next = node->next;
    RX_OBI *o = node->instance;
    if (!rxp_alive(o, node->instance_id)) {
      RXI_scn_remove_node(scn, node);
      node = scn->walk_next;
      continue;
    }
    if (o->state == 1 && o->draw_state == 1) {
      int view = (o->sort_rank >= 0 && o->sort_rank < RXP_VIEWS) ? o->sort_rank : 0;
      if (view != ctx.view) {
        if (!c->view_valid[view]) RXI_chn_update_view(c, view);
        chn_inq_projection(c, view);
        ctx.view = view;
        memcpy(ctx.view_matrix, c->views[view].view, sizeof ctx.view_matrix);
        memcpy(ctx.view_projection, c->views[view].view_projection, sizeof ctx.view_projection);
        memcpy(ctx.projection, c->views[view].projection, sizeof ctx.projection);
      }
      ctx.size_factor = -1.0f;
      RXP_WalkState st{1.0f, 0, 0, 2, 0, 0.0f};
      uint32_t id = o->id;
      draw_instance(o, &ctx, ctx.view_matrix, ctx.view_projection, &st);
      if (rxp_alive(o, id)) RXP_stats_add(7, &o->total_counts[1], 6);
    }
    // The walk's callbacks may have changed the scene list.
    node = RXP_scn_ok(scn) ? scn->walk_next : nullptr;
  }
  if (RXP_scn_ok(scn)) scn->walk_next = nullptr;
  chn_set_rect(c, rxp_walk.extent);
  return 0;
}

// Deferred records, first in first out.
int draw_flush_deferred() {
  RXP_DrawRec *r = rxp_walk.deferred_first;
  rxp_walk.deferred_first = rxp_walk.deferred_last = nullptr;
  while (r) {
    RXP_DrawRec *n = r->next;
    draw_instance_record(r);
    rxp_record_release(r);
    r = n;
  }
  return 0;
}

// Alpha test and blending off, the clipper on again, as the scene found them.
int draw_end_frame() {
  if (rxp_walk.alpha_cache & (A_TEST_ON | A_BLEND_ON | 0x200)) draw_alpha_state(CODE_PLAIN, 0.0f);
  if (rxp_walk.clip_off) rxp_clip_state(1);
  return 0;
}

int RXI_draw_release_records() {
  while (rxp_walk.free_list) {
    RXP_DrawRec *n = rxp_walk.free_list->next;
    R_free(rxp_walk.free_list);
    rxp_walk.free_list = n;
  }
  return 0;
}
