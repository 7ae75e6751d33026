// The lighting equation and per-vertex lighting. Vertices are lit in the
// object space of the block: the lights, the eye and the viewing direction
// are carried back through the inverse modelview matrix once per call, so
// a vertex costs no normal transform. Products of material and light colours
// come ready from pre-lighting; a vertex that brings its own material makes
// it current and refreshes only the products that changed. A negative facing
// value lights the back side (the normal is turned round).

#include <cmath>

#include "prl_pipe.h"

namespace {

struct PrlShadeState {
  int count;
  PrlShadeLight lights[PRL_MAX_LIGHTS];
  float view_dir[3];  // unit direction towards a non-local viewer
};

PrlShadeState prl_shade;

float dot3(const float *a, const float *b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

void normalize3(float *v) {
  float l2 = dot3(v, v);
  if (l2 != 0.0f && l2 != 1.0f) {
    float l = 1.0f / std::sqrt(l2);
    v[0] *= l;
    v[1] *= l;
    v[2] *= l;
  }
}

// Row vector (x, y, z, w) times the inverse (the GL column-major layout).
void to_object(const float *inv, const float *e, float w, float *o) {
  for (int k = 0; k < 3; k++)
    o[k] = e[0] * inv[k] + e[1] * inv[4 + k] + e[2] * inv[8 + k] + w * inv[12 + k];
}

float clamp01(float c) {
  if (!(c >= 0.0f)) return 0.0f;
  return c > 1.0f ? 1.0f : c;
}

bool same4(const float *a, const float *b) { return memcmp(a, b, 16) == 0; }

// Makes the vertex's own material values current; recomputes the products
// of those that changed.
void take_vertex_material(GlContext *gc, int off_ambient, int off_emission, int off_diffuse,
                          int off_specular, int off_shininess, const float *v) {
  PrlMaterial *m = &gc->a.lighting.material;
  if (off_emission > 0) memcpy(m->emission, v + off_emission, 16);
  if (off_ambient > 0 && !same4(m->ambient, v + off_ambient)) {
    memcpy(m->ambient, v + off_ambient, 16);
    RXP_prl_mtl_pre_light_amb(gc);
  }
  if (off_diffuse > 0 && !same4(m->diffuse, v + off_diffuse)) {
    memcpy(m->diffuse, v + off_diffuse, 16);
    RXP_prl_mtl_pre_light_dif(gc);
  }
  if (off_specular > 0 && !same4(m->specular, v + off_specular)) {
    memcpy(m->specular, v + off_specular, 16);
    RXP_prl_mtl_pre_light_spec(gc);
  }
  if (off_shininess > 0) m->shininess = v[off_shininess];
}

}  // namespace

namespace {

// What the lighting set-up of a call is made from: the modelview matrix and,
// for each enabled light, the eye-space values it carries into object space.
// Consecutive calls (every group of faces of a display list) mostly share
// them, and the inverse and the normalisations are the costly part, so a
// set-up whose inputs match the last one's bit for bit is kept as it is.
struct PrlShadeKey {
  const GlContext *gc;
  uint32_t light_enable;
  int highest;
  float modelview[16];
  struct {
    float position[4], eye_unit_direction[3], spot_cutoff, spot_direction[3];
  } lights[PRL_MAX_LIGHTS];
};

PrlShadeKey prl_shade_key;
bool prl_shade_key_valid;

// Fills the key of the current inputs; the light slots past the enabled ones
// stay zero, so that equal inputs always give equal bytes.
void shade_key(GlContext *gc, PrlShadeKey *k) {
  memset(k, 0, sizeof *k);
  const PrlLightingState *ls = &gc->a.lighting;
  k->gc = gc;
  k->light_enable = gc->a.en.light_enable;
  k->highest = ls->highest_light;
  memcpy(k->modelview, prl_modelview_top(gc), sizeof k->modelview);
  int n = 0;
  for (int i = 0; i <= ls->highest_light && i < PRL_MAX_LIGHTS; i++) {
    if (!((gc->a.en.light_enable >> i) & 1)) continue;
    const PrlLight *L = &ls->lights[i];
    auto &o = k->lights[n++];
    memcpy(o.position, L->position, sizeof o.position);
    memcpy(o.eye_unit_direction, L->eye_unit_direction, sizeof o.eye_unit_direction);
    o.spot_cutoff = L->spot_cutoff;
    memcpy(o.spot_direction, L->spot_direction, sizeof o.spot_direction);
  }
}

// Whether the current inputs are those of the key, compared in place.
bool shade_same(GlContext *gc, const PrlShadeKey *k) {
  const PrlLightingState *ls = &gc->a.lighting;
  if (k->gc != gc || k->light_enable != gc->a.en.light_enable || k->highest != ls->highest_light ||
      memcmp(k->modelview, prl_modelview_top(gc), sizeof k->modelview) != 0)
    return false;
  int n = 0;
  for (int i = 0; i <= ls->highest_light && i < PRL_MAX_LIGHTS; i++) {
    if (!((gc->a.en.light_enable >> i) & 1)) continue;
    const PrlLight *L = &ls->lights[i];
    const auto &o = k->lights[n++];
    if (memcmp(o.position, L->position, sizeof o.position) != 0 ||
        memcmp(o.eye_unit_direction, L->eye_unit_direction, sizeof o.eye_unit_direction) != 0 ||
        memcmp(&o.spot_cutoff, &L->spot_cutoff, sizeof o.spot_cutoff) != 0 ||
        memcmp(o.spot_direction, L->spot_direction, sizeof o.spot_direction) != 0)
      return false;
  }
  return true;
}

}  // namespace

void prl_shade_begin(GlContext *gc) {
  if (prl_shade_key_valid && shade_same(gc, &prl_shade_key)) return;
  shade_key(gc, &prl_shade_key);
  prl_shade_key_valid = true;
  float inv[16];
  R_mat_invert_SRT(prl_modelview_top(gc), inv);
  float vd[3] = {inv[8], inv[9], inv[10]};
  normalize3(vd);
  memcpy(prl_shade.view_dir, vd, sizeof vd);
  const PrlLightingState *ls = &gc->a.lighting;
  int n = 0;
  for (int i = 0; i <= ls->highest_light && i < PRL_MAX_LIGHTS; i++) {
    if (!((gc->a.en.light_enable >> i) & 1)) continue;
    const PrlLight *L = &ls->lights[i];
    PrlShadeLight *s = &prl_shade.lights[n++];
    s->index = i;
    s->directional = L->position[3] == 0.0f;
    if (s->directional) {
      to_object(inv, L->eye_unit_direction, 0.0f, s->dir);
      normalize3(s->dir);
      for (int k = 0; k < 3; k++) s->half[k] = s->dir[k] + vd[k];
      normalize3(s->half);
    } else {
      float e[3] = {L->position[0] / L->position[3], L->position[1] / L->position[3],
                    L->position[2] / L->position[3]};
      to_object(inv, e, 1.0f, s->pos);
    }
    s->spot = L->spot_cutoff != 180.0f;
    if (s->spot) {
      to_object(inv, L->spot_direction, 0.0f, s->spot_dir);
      normalize3(s->spot_dir);
    }
  }
  prl_shade.count = n;
}

void RXP_prl_compute_leq(const float *P, float facing, float *rgba) {
  GlContext *gc = prlGc;
  const PrlLightingState *ls = &gc->a.lighting;
  const float *N = gc->a.current.normal;
  const PrlMaterial *m = &ls->material;
  float col[3];
  for (int k = 0; k < 3; k++) col[k] = ls->scene_ambient_product[k] + m->emission[k];
  bool back = facing < 0.0f;
  for (int li = 0; li < prl_shade.count; li++) {
    const PrlShadeLight *s = &prl_shade.lights[li];
    const PrlLight *L = &ls->lights[s->index];
    float c[3] = {L->amb_product[0], L->amb_product[1], L->amb_product[2]};
    float Ld[3], d = 0.0f, dd = 0.0f;
    if (s->directional) {
      memcpy(Ld, s->dir, sizeof Ld);
    } else {
      for (int k = 0; k < 3; k++) Ld[k] = s->pos[k] - P[k];
      dd = dot3(Ld, Ld);
      if (dd != 0.0f) {
        d = std::sqrt(dd);
        for (float &x : Ld) x /= d;
      }
    }
    float ndl = dot3(N, Ld);
    if (back) ndl = -ndl;
    if (ndl > 0.0f) {
      for (int k = 0; k < 3; k++) c[k] += L->dif_product[k] * ndl;
      if (L->spec_flag) {
        float H[3];
        if (s->directional) {
          memcpy(H, s->half, sizeof H);
        } else {
          for (int k = 0; k < 3; k++) H[k] = prl_shade.view_dir[k] + Ld[k];
          normalize3(H);
        }
        float ndh = dot3(N, H);
        if (back) ndh = -ndh;
        if (ndh > 0.0f) {
          float pw = std::pow(ndh, m->shininess);
          for (int k = 0; k < 3; k++) c[k] += L->spec_product[k] * pw;
        }
      }
    }
    if (s->directional) {
      for (int k = 0; k < 3; k++) col[k] += c[k];
      continue;
    }
    float spot = 1.0f;
    if (s->spot) {
      spot = 0.0f;
      if (ndl > 0.0f) {
        float sd = -dot3(s->spot_dir, Ld);
        if (sd < 0.0f) sd = 0.0f;
        if (sd >= L->spot_cos_cutoff) spot = std::pow(sd, L->spot_exponent);
      }
    }
    if (L->constant_att != 1.0f || L->linear_att != 0.0f || L->quadratic_att != 0.0f) {
      float a = L->constant_att + L->linear_att * d + L->quadratic_att * dd;
      if (a != 1.0f && a != 0.0f) spot /= a;
    }
    for (int k = 0; k < 3; k++) col[k] += spot * c[k];
  }
  for (int k = 0; k < 3; k++) rgba[k] = clamp01(col[k]);
  rgba[3] = clamp01(m->diffuse[3]);
}

void RXP_prl_light_vertex(int off_pos, int off_normal, int off_color, int off_ambient,
                          int off_emission, int off_diffuse, int off_specular, int off_shininess,
                          float facing, const float *v, uint8_t *bgra) {
  float rgba[4];
  RXP_prl_light_vertex_rgba(off_pos, off_normal, off_color, off_ambient, off_emission, off_diffuse,
                            off_specular, off_shininess, facing, v, rgba);
  bgra[0] = prl_color_byte(rgba[2]);
  bgra[1] = prl_color_byte(rgba[1]);
  bgra[2] = prl_color_byte(rgba[0]);
  bgra[3] = prl_color_byte(rgba[3]);
}

void RXP_prl_light_vertex_rgba(int off_pos, int off_normal, int off_color, int off_ambient,
                               int off_emission, int off_diffuse, int off_specular,
                               int off_shininess, float facing, const float *v, float *rgba) {
  GlContext *gc = prlGc;
  if (!(gc->a.en.enable & PRL_EN_LIGHTING)) {
    float *cur = gc->a.current.color;
    if (off_color > 0) memcpy(cur, v + off_color, 16);
    for (int k = 0; k < 4; k++) rgba[k] = clamp01(cur[k]);
  } else {
    if (off_ambient < 0) off_ambient = off_diffuse;
    if (off_normal > 0) memcpy(gc->a.current.normal, v + off_normal, 12);
    if ((off_ambient | off_emission | off_diffuse | off_specular | off_shininess) > 0)
      take_vertex_material(gc, off_ambient, off_emission, off_diffuse, off_specular,
                           off_shininess, v);
    RXP_prl_compute_leq(v + (off_pos > 0 ? off_pos : 0), facing, rgba);
  }
}
