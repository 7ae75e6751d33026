// Light points: each light point record becomes a light string (tag LTS) in
// a light group (tag LTG). A group is an object definition of its own whose
// draw callback draws its strings' lights as points: only within their
// visibility distance and sectors, sized in pixels by their distance,
// pulsing on the toolkit's clock, and through fog as far as they burn.

#include <cmath>
#include <cstdio>
#include <cstring>

#include "flt_gl.h"
#include "flt_local.h"
#include "rx_math_public.h"
#include "rx_rec_local.h"

namespace {

MGL_LTG *ltg_head;

constexpr float MGL_PI_F = 3.14159265358979f;

// How much of a directional light is seen along d (light to eye): all of
// it well within half its lobes of its direction (in azimuth about the up
// axis and in elevation; a bidirectional one also of the opposite
// direction), fading to none over the falloff angle inside the lobe's edge,
// none outside.
float lobe_share(const MGL_LTS *s, const float *n, const float *d) {
  if (s->directionality == 0 || (n[0] == 0.0f && n[1] == 0.0f && n[2] == 0.0f)) return 1.0f;
  auto angles = [](const float *v, float *azim, float *elev) {
    *azim = std::atan2(v[0], -v[2]) * 180.0f / MGL_PI_F;
    *elev = std::atan2(v[1], std::sqrt(v[0] * v[0] + v[2] * v[2])) * 180.0f / MGL_PI_F;
  };
  float da, de;
  angles(d, &da, &de);
  float best = 0.0f;
  for (int side = 0; side < (s->directionality == 2 ? 2 : 1); side++) {
    float m[3] = {side ? -n[0] : n[0], side ? -n[1] : n[1], side ? -n[2] : n[2]};
    float na, ne;
    angles(m, &na, &ne);
    float a = std::fabs(std::remainder(da - na, 360.0f)), e = std::fabs(de - ne);
    // Degrees left to each edge; the nearer edge decides.
    float left = std::fmin(s->lobe_h * 0.5f - a, s->lobe_v * 0.5f - e);
    if (left < 0.0f) continue;
    float share = s->falloff > 0.0f ? std::fmin(1.0f, left / s->falloff) : 1.0f;
    best = std::fmax(best, share);
  }
  return best;
}

bool in_range(float v, const float *range) {
  if (range[0] == 0.0f && range[1] == 0.0f) return true;  // not given: all round
  return v >= range[0] && v <= range[1];
}

// The scene's fog as the GL library holds it.
struct Fog {
  GLint mode;
  float start, end, density;
  float color[4];
};

Fog fog_now() {
  Fog f{};
  glGetIntegerv(GL_FOG_MODE, &f.mode);
  glGetFloatv(GL_FOG_START, &f.start);
  glGetFloatv(GL_FOG_END, &f.end);
  glGetFloatv(GL_FOG_DENSITY, &f.density);
  glGetFloatv(GL_FOG_COLOR, f.color);
  return f;
}

// The share of a colour that fog leaves at an eye depth (1 clear, 0 all fog).
float fog_share(const Fog &f, float depth) {
  float share = 1.0f;
  if (f.mode == GL_LINEAR)
    share = f.end > f.start ? (f.end - depth) / (f.end - f.start) : 1.0f;
  else if (f.mode == GL_EXP)
    share = std::exp(-f.density * depth);
  else if (f.mode == GL_EXP2)
    share = std::exp(-(f.density * depth) * (f.density * depth));
  if (!(share >= 0.0f)) return 0.0f;
  return share > 1.0f ? 1.0f : share;
}

// The pulse colour at a time: the light's own colour times an intensity,
// or the pulse's colour; none of either (no pulses) leaves it as it is.
void pulse_at(const MGL_LTS *s, double t, const float *base, float *out) {
  memcpy(out, base, 4 * sizeof(float));
  if (s->pulse_count <= 0 || !s->pulses) return;
  double total = 0;
  for (int i = 0; i < s->pulse_count; i++) total += std::fmax(0.0, double(s->pulses[i * 5 + 4]));
  if (!(total > 0)) return;
  double at = std::fmod(t + double(s->phase), total);
  if (at < 0) at += total;
  int k = 0;
  for (; k < s->pulse_count - 1; k++) {
    double d = std::fmax(0.0, double(s->pulses[k * 5 + 4]));
    if (at < d) break;
    at -= d;
  }
  const float *p = &s->pulses[k * 5];
  if (s->pulse_rgba) {
    memcpy(out, p, 4 * sizeof(float));
  } else {
    for (int c = 0; c < 3; c++) out[c] = base[c] * p[0];
  }
}

void lts_free(MGL_LTS *s) {
  R_free(s->normals);
  R_free(s->points);
  R_free(s->colors);
  R_free(s->pulses);
  RXI_rec_unregister(s);
  s->tag = 0;
  R_free(s);
}

}  // namespace

MGL_LTG *mgl_ltg_create(const char *name) {
  MGL_LTG *g = static_cast<MGL_LTG *>(R_calloc(1, sizeof(MGL_LTG)));
  g->tag = RX_TAG_LTG;
  int id = 0;
  RX_id_next(&id);
  g->id = uint32_t(id);
  RXI_rec_register(g);
  snprintf(g->name, sizeof g->name, "%s", name ? name : "");
  g->state = 1;
  g->anim_state = 1;
  g->next = ltg_head;
  ltg_head = g;
  return g;
}

MGL_LTS *mgl_lts_add(MGL_LTG *g, const char *name) {
  MGL_LTS *s = static_cast<MGL_LTS *>(R_calloc(1, sizeof(MGL_LTS)));
  s->tag = RX_TAG_LTS;
  int id = 0;
  RX_id_next(&id);
  s->id = uint32_t(id);
  RXI_rec_register(s);
  snprintf(s->name, sizeof s->name, "%s", name ? name : "");
  s->state = 1;
  MGL_LTS **end = &g->first;
  while (*end) end = &(*end)->next;
  *end = s;
  return s;
}

void mgl_lts_add_point(MGL_LTS *s, const float *xyz, const float *rgba, const float *normal) {
  if (s->count == s->capacity) {
    s->capacity = s->capacity ? s->capacity * 2 : 8;
    s->points = static_cast<float *>(R_realloc(s->points, size_t(s->capacity) * 3 * sizeof(float)));
    s->colors = static_cast<float *>(R_realloc(s->colors, size_t(s->capacity) * 4 * sizeof(float)));
    s->normals = static_cast<float *>(R_realloc(s->normals, size_t(s->capacity) * 3 * sizeof(float)));
  }
  memcpy(s->points + s->count * 3, xyz, 3 * sizeof(float));
  memcpy(s->colors + s->count * 4, rgba, 4 * sizeof(float));
  const float none[3] = {0, 0, 0};
  memcpy(s->normals + s->count * 3, normal ? normal : none, 3 * sizeof(float));
  s->count++;
}

void mgl_ltg_free_all() {
  while (ltg_head) {
    MGL_LTG *g = ltg_head;
    ltg_head = g->next;
    while (g->first) {
      MGL_LTS *s = g->first;
      g->first = s->next;
      lts_free(s);
    }
    RXI_rec_unregister(g);
    g->tag = 0;
    R_free(g);
  }
}

MGL_LTG *mgl_ltg_find(const char *name) {
  for (MGL_LTG *g = ltg_head; g; g = g->next)
    if (!strcmp(g->name, name)) return g;
  return nullptr;
}

int mgl_ltg_draw(RX_OBI *, void *data) {
  const MglLtgRef *ref = static_cast<const MglLtgRef *>(data);
  if (!ref) return 0;
  MGL_LTG *g = ref->group;
  if (!g || !RXI_rec_is_live(g, RX_TAG_LTG) || g->id != ref->id || !g->state) return 0;
  float mv[16], pr[16];
  GLint vp[4] = {0, 0, 0, 0};
  glGetFloatv(GL_MODELVIEW_MATRIX, mv);
  glGetFloatv(GL_PROJECTION_MATRIX, pr);
  glGetIntegerv(GL_VIEWPORT, vp);
  double now = 0;
  RX_sys_inq_time(&now);
  // The eye in the group's frame: the modelview is a rotation and a
  // translation (and a uniform scale) of it.
  float scale2 = mv[0] * mv[0] + mv[1] * mv[1] + mv[2] * mv[2];
  if (!(scale2 > 0)) return 0;
  float eye[3];
  for (int i = 0; i < 3; i++)
    eye[i] = -(mv[i * 4 + 0] * mv[12] + mv[i * 4 + 1] * mv[13] + mv[i * 4 + 2] * mv[14]) / scale2;
  GLboolean fog = glIsEnabled(GL_FOG), lighting = glIsEnabled(GL_LIGHTING),
            texture = glIsEnabled(GL_TEXTURE_2D);
  glDisable(GL_LIGHTING);
  glDisable(GL_TEXTURE_2D);
  float pixels_per_unit = float(vp[3]) * 0.5f * std::fabs(pr[5]);
  // A light that burns through the fog even part way is drawn without the
  // library's fog: its colour is fogged here as if it stood nearer the eye
  // by its burn-through share.
  Fog scene_fog{};
  if (fog) scene_fog = fog_now();
  for (MGL_LTS *s = g->first; s; s = s->next) {
    if (!s->state) continue;
    bool burns = fog && s->fog_burn > 0.0f;
    float burn = std::fmin(s->fog_burn, 1.0f);
    if (burns) glDisable(GL_FOG);
    for (int i = 0; i < s->count; i++) {
      const float *p = s->points + i * 3;
      float d[3] = {eye[0] - p[0], eye[1] - p[1], eye[2] - p[2]};
      float dist = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]) * std::sqrt(scale2);
      if (s->dist > 0.0f && dist > s->dist) continue;
      // Sectors, in degrees, of the direction from the light to the eye:
      // azimuth about the up axis from -z, elevation above the ground.
      float azim = std::atan2(d[0], -d[2]) * 180.0f / MGL_PI_F;
      float elev = std::atan2(d[1], std::sqrt(d[0] * d[0] + d[2] * d[2])) * 180.0f / MGL_PI_F;
      if (!in_range(azim, s->azim) || !in_range(elev, s->elev)) continue;
      float seen = lobe_share(s, s->normals + i * 3, d);
      if (!(seen > 0.0f)) continue;
      float size = s->pix_min;
      if (s->size > 0.0f && dist > 0.0f) size = s->size * pixels_per_unit / dist;
      if (size < s->pix_min) size = s->pix_min;
      if (s->pix_max > 0.0f && size > s->pix_max) size = s->pix_max;
      if (!(size >= 1.0f)) size = 1.0f;
      float c[4];
      if (g->anim_state)
        pulse_at(s, now, s->colors + i * 4, c);
      else
        memcpy(c, s->colors + i * 4, sizeof c);
      for (int k = 0; k < 3; k++) c[k] *= seen;
      if (burns) {
        // Eye depth, as the library fogs by it.
        float depth = -(mv[2] * p[0] + mv[6] * p[1] + mv[10] * p[2] + mv[14]);
        float share = fog_share(scene_fog, std::fmax(depth, 0.0f) * (1.0f - burn));
        for (int k = 0; k < 3; k++) c[k] = c[k] * share + scene_fog.color[k] * (1.0f - share);
      }
      glPointSize(size);
      glBegin(GL_POINTS);
      glColor4fv(c);
      glVertex3fv(p);
      glEnd();
    }
    if (burns) glEnable(GL_FOG);
  }
  glPointSize(1.0f);
  if (lighting) glEnable(GL_LIGHTING);
  if (texture) glEnable(GL_TEXTURE_2D);
  return 0;
}

// ---------------------------------------------------------------------------
// Light points: each record a light string in a light group, a definition
// of its own drawn by the group's callback.
// ---------------------------------------------------------------------------

namespace {

float finite_or(float v, float dflt) { return std::isfinite(v) ? v : dflt; }

// A direction through the placement (its rotation part), unit length.
void transform_direction(const float *v, float *out) {
  for (int j = 0; j < 3; j++)
    out[j] = v[0] * mgl.place[j] + v[1] * mgl.place[4 + j] + v[2] * mgl.place[8 + j];
  float len = std::sqrt(out[0] * out[0] + out[1] * out[1] + out[2] * out[2]);
  if (len > 0.0f && std::isfinite(len))
    for (int j = 0; j < 3; j++) out[j] /= len;
}

// The string's settings: the record's, then its directives.
void lts_settings(MGL_LTS *s, const FLT_Rec *rec, const MglLinkState *m) {
  s->pix_min = finite_or(flt_f32(rec, 56), 1.0f);
  s->pix_max = finite_or(flt_f32(rec, 60), 0.0f);
  s->size = finite_or(flt_f32(rec, 64), 0.0f);
  auto on = [m](int code) { return mgl_link_on(m, code, 0); };
  if (on(MGL_CODE_LTS_SIZE_PIXEL_MIN)) s->pix_min = finite_or(m->pix_min, s->pix_min);
  if (on(MGL_CODE_LTS_SIZE_PIXEL_MAX)) s->pix_max = finite_or(m->pix_max, s->pix_max);
  if (on(MGL_CODE_LTS_SIZE)) s->size = finite_or(m->lts_size, s->size);
  if (on(MGL_CODE_LTS_DIST)) s->dist = finite_or(m->lts_dist, 0.0f) * mgl.unit_scale;
  if (on(MGL_CODE_LTS_AZIM_SECTORS)) memcpy(s->azim, m->azim, sizeof s->azim);
  if (on(MGL_CODE_LTS_ELEV_SECTORS)) memcpy(s->elev, m->elev, sizeof s->elev);
  if (on(MGL_CODE_LTS_FOG_BURN_THRU)) s->fog_burn = finite_or(m->fog_burn, 0.0f);
  if (on(MGL_CODE_LTS_FALLOFF_ANGLE)) s->falloff = std::fmax(finite_or(m->falloff, 0.0f), 0.0f);
  if (on(MGL_CODE_LTS_PHASE_SHIFT)) s->phase = finite_or(m->phase_shift, 0.0f);
  if (on(MGL_CODE_LTS_PULSES) && m->pulses && m->pulse_count > 0) {
    s->pulse_count = m->pulse_count;
    s->pulse_rgba = m->pulse_rgba;
    size_t n = size_t(m->pulse_count) * 5 * sizeof(float);
    s->pulses = static_cast<float *>(R_malloc(n));
    memcpy(s->pulses, m->pulses, n);
  }
  int dir = flt_i32(rec, 96);
  s->directionality = dir == 1 || dir == 2 ? dir : 0;
  s->lobe_h = finite_or(flt_f32(rec, 100), 360.0f);
  s->lobe_v = finite_or(flt_f32(rec, 104), 360.0f);
  s->size *= mgl.unit_scale;
  if (s->pix_min < 1.0f) s->pix_min = 1.0f;
  if (s->pix_min > 64.0f) s->pix_min = 64.0f;
  if (s->pix_max > 0.0f && s->pix_max < s->pix_min) s->pix_max = s->pix_min;
  s->state = mgl_link_on(m, MGL_CODE_LTS_STATE, 1);
}

}  // namespace

int mgl_lpt_process() {
  FLT_File *f = mgl.file;
  FLT_Rec rec;
  if (mgl_file_next_record(f, &rec) < 0) return -1;
  char name[RX_NAME_SIZE];
  flt_text(&rec, 4, 8, name);
  char *text = nullptr;
  int op = mgl_get_rec_op(f);
  while (op == FLT_OP_COMMENT || op == FLT_OP_LONG_ID) {
    if (op == FLT_OP_COMMENT) {
      mgl_read_comments(&text);
    } else {
      FLT_Rec lr;
      if (mgl_file_next_record(f, &lr) < 0) break;
      flt_text(&lr, 4, RX_NAME_SIZE - 1, name);
    }
    op = mgl_get_rec_op(f);
  }
  MglLinkState own, merged;
  mgl_link_state(&own, mgl.depth + 1);
  mgl_link_state(&merged, mgl.depth + 1);
  mgl_record_directives(text, &own);
  R_free(text);
  mgl_link_record(&merged, &own, mgl.link);
  mgl_link_state_free(&own);
  bool enabled = mgl_link_on(&merged, MGL_CODE_LTS_ENABLE, 1) &&
                 !mgl_link_on(&merged, MGL_CODE_IGNORE, 0);
  char group_name[RX_NAME_SIZE], string_name[RX_NAME_SIZE];
  snprintf(group_name, sizeof group_name, "%s",
           merged.lts_group_name && *merged.lts_group_name ? merged.lts_group_name : name);
  snprintf(string_name, sizeof string_name, "%s",
           merged.lts_name && *merged.lts_name ? merged.lts_name : name);
  int rc = 0;
  RX_OBD *d = nullptr;
  MGL_LTS *s = nullptr;
  // Records that name the same group beside each other share it: their
  // strings join the group made first, in its definition.
  MGL_LTG *shared = nullptr;
  RX_OBD *open = static_cast<RX_OBD *>(RXI_obd_inq_open(1));
  bool named = merged.lts_group_name && *merged.lts_group_name;
  MGL_LTG *before = enabled && named && open ? mgl_ltg_find(group_name) : nullptr;
  if (before) {
    RX_OBD *gd = before->definition;
    if (gd && RXI_rec_is_live(gd, RX_TAG_OBD) && gd->id == before->definition_id &&
        gd->parent == open)
      shared = before;
  }
  bool joined = shared != nullptr;
  if (joined) {
    d = shared->definition;
    s = mgl_lts_add(shared, string_name);
    lts_settings(s, &rec, &merged);
  } else if (enabled) {
    d = mgl_def_open(group_name);
    MGL_LTG *g = mgl_ltg_create(group_name);
    g->definition = d;
    g->definition_id = d ? d->id : 0;
    g->state = mgl_link_on(&merged, MGL_CODE_LTS_GROUP_STATE, 1);
    g->anim_state = mgl_link_on(&merged, MGL_CODE_LTS_GROUP_ANIM_STATE, 1);
    s = mgl_lts_add(g, string_name);
    lts_settings(s, &rec, &merged);
    // The instances' data: the group with its id, copied to each.
    void *block = nullptr;
    int size = 0;
    RX_obd_set_user_data2(d, int(sizeof(MglLtgRef)), nullptr);
    RX_obd_inq_user_data2(d, &size, &block);
    if (block && size >= int(sizeof(MglLtgRef)))
      *static_cast<MglLtgRef *>(block) = MglLtgRef{g, g->id};
    RX_obd_set_draw_callback(d, mgl_ltg_draw);
  }
  if (op == FLT_OP_PUSH) {
    mgl_skip_record(f);
    int depth = 1;
    while (depth > 0) {
      op = mgl_get_rec_op(f);
      FLT_Rec r;
      if (op == 0 || mgl_file_next_record(f, &r) < 0) {
        rc = -1;
        break;
      }
      if (op == FLT_OP_PUSH) depth++;
      if (op == FLT_OP_POP) depth--;
      if (op != FLT_OP_VERTEX_LIST || !s) continue;
      for (int off = 4; off + 4 <= r.length; off += 4) {
        FLT_Rec vr;
        MglVertex v;
        mgl.vertex_number = (off - 4) / 4 + 1;
        if (mgl_pool_record(flt_u32(&r, off), &vr) != 0 || mgl_vertex_decode(&vr, &v) != 0)
          continue;
        float p[3];
        RX_vec_mul_mat34(v.pos, mgl.place, p);
        float c[4] = {1, 1, 1, 1};
        if (v.has_color) memcpy(c, v.rgba, sizeof c);
        float n[3];
        if (v.has_normal) transform_direction(v.normal, n);
        mgl_lts_add_point(s, p, c, v.has_normal ? n : nullptr);
        float box[6] = {p[0], p[0], p[1], p[1], p[2], p[2]};
        if (d->bound.own_state == RX_BOUND_VALID) {
          for (int a = 0; a < 3; a++) {
            box[a * 2] = std::fmin(box[a * 2], d->bound.own_box[a * 2]);
            box[a * 2 + 1] = std::fmax(box[a * 2 + 1], d->bound.own_box[a * 2 + 1]);
          }
        }
        RX_obd_set_bound(d, box);
      }
    }
    mgl_get_rec_op(f);
  }
  if (d) {
    RX_obd_add_count(d, MGL_COUNT_VERTICES, s ? s->count : 0);
    if (!joined) mgl_def_close(d);
  }
  mgl_link_state_free(&merged);
  return rc;
}
