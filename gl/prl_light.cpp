// Lights, the light model, the front material, colour-material tracking,
// the current colour and normal, and the shade model. Lights are kept in eye
// space and in the object space of the current modelview matrix; the
// products of material and light colours are refreshed whenever a colour
// changes (pre-lighting).

#include <cmath>

#include "prl_local.h"

namespace {

// Set once the unsupported light-model message has been printed, so it appears once until
// prl_light_reset_notices clears it.
bool prl_light_model_notice;

void mul3(float *out, const float *a, const float *b) {
  out[0] = a[0] * b[0];
  out[1] = a[1] * b[1];
  out[2] = a[2] * b[2];
}

// Tests bit i of the enable mask, so light 2 is on when the mask has the value 4 set.
bool light_on(GlContext *gc, int i) { return (gc->a.en.light_enable >> i) & 1; }

}  // namespace

void prl_light_reset_notices() { prl_light_model_notice = false; }

// ---------------------------------------------------------------------------
// Pre-lighting
// ---------------------------------------------------------------------------

void RXP_prl_mtl_pre_light_ams(GlContext *gc) {
  // The part of the ambient light that belongs to no single light; it has to be refreshed when
  // either the material ambient or the model ambient changes.
  PrlLightingState *l = &gc->a.lighting;
  mul3(l->scene_ambient_product, l->material.ambient, l->model_ambient);
}

void RXP_prl_mtl_pre_light_amb_one(GlContext *gc, int i) {
  PrlLightingState *l = &gc->a.lighting;
  mul3(l->lights[i].amb_product, l->material.ambient, l->lights[i].ambient);
}

// Lights that are off are skipped and may keep stale products. That is harmless because
// RXP_prl_update_light_source recomputes a light's products when it is switched on.
void RXP_prl_mtl_pre_light_amb(GlContext *gc) {
  for (int i = 0; i <= gc->a.lighting.highest_light; i++)
    if (light_on(gc, i)) RXP_prl_mtl_pre_light_amb_one(gc, i);
  RXP_prl_mtl_pre_light_ams(gc);
}

void RXP_prl_mtl_pre_light_dif_one(GlContext *gc, int i) {
  PrlLightingState *l = &gc->a.lighting;
  mul3(l->lights[i].dif_product, l->material.diffuse, l->lights[i].diffuse);
  // The product covers only red, green and blue; alpha is taken from the material diffuse colour
  // alone, whatever the light's own alpha.
  l->lights[i].dif_alpha = l->material.diffuse[3];
}

void RXP_prl_mtl_pre_light_dif(GlContext *gc) {
  for (int i = 0; i <= gc->a.lighting.highest_light; i++)
    if (light_on(gc, i)) RXP_prl_mtl_pre_light_dif_one(gc, i);
}

// spec_flag tells whether the light adds any specular at all: a black material or a black light
// gives a zero product and clears it.
void RXP_prl_mtl_pre_light_spec_one(GlContext *gc, int i) {
  PrlLight *L = &gc->a.lighting.lights[i];
  if (prl_specular_disabled) {
    L->spec_flag = 0;
    return;
  }
  mul3(L->spec_product, gc->a.lighting.material.specular, L->specular);
  L->spec_flag = L->spec_product[0] != 0 || L->spec_product[1] != 0 || L->spec_product[2] != 0;
}

void RXP_prl_mtl_pre_light_spec(GlContext *gc) {
  PrlLightingState *l = &gc->a.lighting;
  if (!prl_specular_disabled)
    for (int i = 0; i <= l->highest_light; i++)
      if (light_on(gc, i)) RXP_prl_mtl_pre_light_spec_one(gc, i);
  // This second pass also visits lights that are off and runs when specular is disabled, so the
  // flags up to highest_light agree with the switch and the stored products.
  for (int i = 0; i <= l->highest_light; i++) {
    const float *p = l->lights[i].spec_product;
    l->lights[i].spec_flag = !prl_specular_disabled && (p[0] != 0 || p[1] != 0 || p[2] != 0);
  }
}

// ---------------------------------------------------------------------------
// Lights
// ---------------------------------------------------------------------------

void RXP_prl_glLightfv(GlContext *gc, GLenum light, GLenum pname, const GLfloat *p) {
  if (gc->in_begin) return RXP_prl_set_gl_error_fl(gc, GL_INVALID_OPERATION, "zorlight", 85);
  if (light < GL_LIGHT0 || light >= GL_LIGHT0 + PRL_MAX_LIGHTS)
    return RXP_prl_set_gl_error_fl(gc, GL_INVALID_ENUM, "zorlight", 92);
  int i = int(light - GL_LIGHT0);
  PrlLight *L = &gc->a.lighting.lights[i];
  // GL transforms positions and spot directions by the modelview in force at the time of this
  // call, so the top matrix is read here.
  const float *m = prl_modelview_top(gc);
  switch (pname) {
    case GL_AMBIENT:
      // The colour is four floats, 16 bytes. The refresh goes over all enabled lights rather than
      // just this one; if this light is off, its product waits until it is enabled.
      memcpy(L->ambient, p, 16);
      RXP_prl_mtl_pre_light_amb(gc);
      break;
    case GL_DIFFUSE:
      memcpy(L->diffuse, p, 16);
      RXP_prl_mtl_pre_light_dif(gc);
      break;
    case GL_SPECULAR:
      memcpy(L->specular, p, 16);
      RXP_prl_mtl_pre_light_spec(gc);
      break;
    case GL_POSITION:
      if (p[3] != 0) {
        // A homogeneous position: the point is (x, y, z) / w.
        R_mat_mult_by_vector_4x4(p, m, L->position);
        // Dividing by w gives the object-space point: (2, 4, 6, 2) is stored as (1, 2, 3). With w
        // equal to 1 the values are copied unchanged.
        for (int k = 0; k < 3; k++) L->obj_position[k] = p[3] == 1.0f ? p[k] : p[k] / p[3];
      } else {
        mat_multiply_by_vector_notrans(p, m, L->position);
        // A zero w marks the light as directional, and the products of the transform must not
        // leave another value there.
        L->position[3] = 0;
        float l2 = L->position[0] * L->position[0] + L->position[1] * L->position[1] +
                   L->position[2] * L->position[2];
        // The factor is taken from the length of the eye-space vector and applied to the
        // object-space one as well. A zero vector keeps the factor 1 instead of dividing by zero.
        float f = (l2 != 1.0f && l2 != 0.0f) ? 1.0f / std::sqrt(l2) : 1.0f;
        float h2 = 0;
        for (int k = 0; k < 3; k++) {
          L->eye_unit_direction[k] = L->position[k] * f;
          L->obj_unit_direction[k] = p[k] * f;
          // The half vector is the sum of the light and viewer directions, normalised below. If
          // the two are opposite, such as (0, 0, -1) and (0, 0, 1), the sum is zero and is left as
          // it is.
          L->obj_half_vector[k] = L->obj_unit_direction[k] + gc->viewer_unit[k];
          h2 += L->obj_half_vector[k] * L->obj_half_vector[k];
        }
        if (h2 != 0) {
          float h = std::sqrt(h2);
          for (float &c : L->obj_half_vector) c /= h;
        }
      }
      break;
    case GL_SPOT_DIRECTION:
      mat_multiply_by_vector_notrans(p, m, L->spot_direction);
      memcpy(L->obj_spot_direction, p, 12);
      break;
    case GL_SPOT_EXPONENT:
      if (p[0] < 0 || p[0] > 128) return RXP_prl_set_gl_error_fl(gc, GL_INVALID_VALUE, "zorlight", 251);
      L->spot_exponent = p[0];
      break;
    case GL_SPOT_CUTOFF:
      // Valid values are 0 to 90, or exactly 180 for no cone. Writing the test as a negated
      // acceptance also rejects NaN, for which each comparison is false.
      if (!((p[0] >= 0 && p[0] <= 90) || p[0] == 180))
        return RXP_prl_set_gl_error_fl(gc, GL_INVALID_VALUE, "zorlight", 260);
      L->spot_cutoff = p[0];
      // The cosine is kept so that a cone test can compare it with a dot product: 60 degrees gives
      // 0.5, and 180 is set to exactly -1.
      L->spot_cos_cutoff = p[0] == 180 ? -1.0f : float(std::cos(p[0] * 0.017453292519943295));
      break;
    case GL_CONSTANT_ATTENUATION:
      if (p[0] < 0) return RXP_prl_set_gl_error_fl(gc, GL_INVALID_VALUE, "zorlight", 272);
      L->constant_att = p[0];
      break;
    case GL_LINEAR_ATTENUATION:
      if (p[0] < 0) return RXP_prl_set_gl_error_fl(gc, GL_INVALID_VALUE, "zorlight", 280);
      L->linear_att = p[0];
      break;
    case GL_QUADRATIC_ATTENUATION:
      if (p[0] < 0) return RXP_prl_set_gl_error_fl(gc, GL_INVALID_VALUE, "zorlight", 288);
      L->quadratic_att = p[0];
      break;
    default: return RXP_prl_set_gl_error_fl(gc, GL_INVALID_ENUM, "zorlight", 294);
  }
}

void __glim_Lightfv(GLenum light, GLenum pname, const GLfloat *params) {
  RXP_prl_glLightfv(prlGc, light, pname, params);
}

// The enable bit must already have its new value when this is called, because the search for the
// new highest light reads the mask. Switching on refreshes all three products, which may have gone
// stale while the light was off.
void RXP_prl_update_light_source(int index, int on) {
  GlContext *gc = prlGc;
  PrlLightingState *l = &gc->a.lighting;
  if (on) {
    if (l->highest_light < index) l->highest_light = index;
    RXP_prl_mtl_pre_light_amb_one(gc, index);
    RXP_prl_mtl_pre_light_dif_one(gc, index);
    RXP_prl_mtl_pre_light_spec_one(gc, index);
  } else if (index == l->highest_light) {
    // Only losing the top light moves the bound. With lights 0, 2 and 5 on, switching off 5 leaves
    // 2; when no light remains the result is -1 and the product loops do nothing.
    int i = index;
    while (i >= 0 && !light_on(gc, i)) i--;
    l->highest_light = i;
  }
}

void __glim_LightModelfv(GLenum pname, const GLfloat *params) {
  GlContext *gc = prlGc;
  if (gc->in_begin) return prl_error(GL_INVALID_OPERATION, "zorlight", 317);
  switch (pname) {
    case GL_LIGHT_MODEL_AMBIENT:
      memcpy(gc->a.lighting.model_ambient, params, 16);
      RXP_prl_mtl_pre_light_ams(gc);
      return;
    case GL_LIGHT_MODEL_LOCAL_VIEWER:
    case GL_LIGHT_MODEL_TWO_SIDE:
      // Zero asks for the behaviour already in place and is accepted silently. Other values raise
      // GL_INVALID_ENUM each time, though the message is printed once.
      if (params[0] == 0) return;
      if (!prl_light_model_notice) {
        prl_light_model_notice = true;
        fprintf(stderr, "glLightModelfv: unimplemented parameter value attempted\n");
      }
      return prl_error(GL_INVALID_ENUM, "zorlight", pname == GL_LIGHT_MODEL_LOCAL_VIEWER ? 338 : 346);
    default: return prl_error(GL_INVALID_ENUM, "zorlight", 350);
  }
}

void __glim_ShadeModel(GLenum mode) { prlGc->a.lighting.shade_model = mode; }

namespace {

// Stores a material colour; true when it changed. The products of the
// enabled lights always match the current material (every light switched on
// gets its own afresh), so a colour that comes again, as display lists give
// it at every group of faces, needs none of them recomputed.
bool store_colour(float *dst, const GLfloat *v) {
  // The bytes are compared, so 0.0 and -0.0 count as different; that costs a needless refresh but
  // no wrong product.
  if (memcmp(dst, v, 16) == 0) return false;
  memcpy(dst, v, 16);
  return true;
}

}  // namespace

// Stores the value without checking its range or marking attr_mask; __glim_Materialfv does both
// before coming here.
void __glex_Materialfv(GLenum face, GLenum pname, const GLfloat *params) {
  (void)face;
  GlContext *gc = prlGc;
  PrlMaterial *m = &gc->a.lighting.material;
  switch (pname) {
    case GL_AMBIENT:
      if (store_colour(m->ambient, params)) RXP_prl_mtl_pre_light_amb(gc);
      break;
    case GL_DIFFUSE:
      if (store_colour(m->diffuse, params)) RXP_prl_mtl_pre_light_dif(gc);
      break;
    case GL_SPECULAR:
      if (store_colour(m->specular, params)) RXP_prl_mtl_pre_light_spec(gc);
      break;
    // Emission and shininess enter none of the stored products, so nothing has to be refreshed.
    case GL_EMISSION: memcpy(m->emission, params, 16); break;
    case GL_SHININESS: m->shininess = params[0]; break;
    case GL_AMBIENT_AND_DIFFUSE:
      // The two colours are compared separately, so if only one of them differs from the new
      // value, only its products are recomputed.
      if (store_colour(m->diffuse, params)) RXP_prl_mtl_pre_light_dif(gc);
      if (store_colour(m->ambient, params)) RXP_prl_mtl_pre_light_amb(gc);
      break;
    default: prl_error(GL_INVALID_ENUM, "zorcolor", 188);
  }
}

void __glim_Materialfv(GLenum face, GLenum pname, const GLfloat *params) {
  GlContext *gc = prlGc;
  if (face != GL_FRONT && face != GL_FRONT_AND_BACK) return prl_error(GL_INVALID_ENUM, "zorcolor", 207);
  if (pname == GL_SHININESS && (params[0] < 0 || params[0] > 128))
    return prl_error(GL_INVALID_VALUE, "zorcolor", 215);
  // Between glBegin and glEnd the changed attributes are recorded as bits. The combined parameter
  // sets both the ambient and the diffuse bit, matching the two colours that get stored.
  if (gc->in_begin) {
    switch (pname) {
      case GL_AMBIENT: gc->attr_mask |= PRL_ATTR_AMBIENT; break;
      case GL_DIFFUSE: gc->attr_mask |= PRL_ATTR_DIFFUSE; break;
      case GL_SPECULAR: gc->attr_mask |= PRL_ATTR_SPECULAR; break;
      case GL_EMISSION: gc->attr_mask |= PRL_ATTR_EMISSION; break;
      case GL_SHININESS: gc->attr_mask |= PRL_ATTR_SHININESS; break;
      case GL_AMBIENT_AND_DIFFUSE: gc->attr_mask |= PRL_ATTR_AMBIENT | PRL_ATTR_DIFFUSE; break;
    }
  }
  __glex_Materialfv(face, pname, params);
}

// Only the face and mode are remembered. The material itself follows at the next colour call made
// while PRL_EN_COLOR_MATERIAL is set.
void __glim_ColorMaterial(GLenum face, GLenum mode) {
  if (face != GL_FRONT && face != GL_FRONT_AND_BACK) return prl_error(GL_INVALID_ENUM, "zorcolor", 104);
  if (mode != GL_AMBIENT && mode != GL_DIFFUSE && mode != GL_SPECULAR && mode != GL_EMISSION &&
      mode != GL_AMBIENT_AND_DIFFUSE)
    return prl_error(GL_INVALID_ENUM, "zorcolor", 116);
  prlGc->a.lighting.cm_face = face;
  prlGc->a.lighting.cm_mode = mode;
}

void __glim_Color4fv(const GLfloat *v) {
  GlContext *gc = prlGc;
  if (gc->in_begin) gc->attr_mask |= PRL_ATTR_COLOR;
  memcpy(gc->a.current.color, v, 16);
  // Tracking goes through the checked material entry, so inside glBegin the colour call marks the
  // material bits as well as PRL_ATTR_COLOR.
  if (gc->a.en.enable & PRL_EN_COLOR_MATERIAL)
    __glim_Materialfv(gc->a.lighting.cm_face, gc->a.lighting.cm_mode, v);
}

// Same as __glim_Color4fv but without touching attr_mask, also on the way through the material.
void __glex_Color4fv(const GLfloat *v) {
  GlContext *gc = prlGc;
  memcpy(gc->a.current.color, v, 16);
  if (gc->a.en.enable & PRL_EN_COLOR_MATERIAL)
    __glex_Materialfv(gc->a.lighting.cm_face, gc->a.lighting.cm_mode, v);
}

// The three floats are stored as given; no normalisation happens here.
void __glim_Normal3fv(const GLfloat *v) {
  GlContext *gc = prlGc;
  if (gc->in_begin) gc->attr_mask |= PRL_ATTR_NORMAL;
  memcpy(gc->a.current.normal, v, 12);
}
