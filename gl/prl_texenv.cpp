// Fog parameters, the texture environment, texture-coordinate generation,
// the current texture coordinates and the SGIS selection of texture units,
// coordinate sets and texture matrices.

#include <cmath>

#include "prl_local.h"

namespace {

int coord_index(GLenum coord) {
  // The result indexes the unit's gen array, so S, T, R, Q must stay 0 to 3; -1 marks an invalid
  // name and has to be caught before indexing.
  switch (coord) {
    case GL_S: return 0;
    case GL_T: return 1;
    case GL_R: return 2;
    case GL_Q: return 3;
    default: return -1;
  }
}

bool is_unit_name(GLenum t) { return t == GL_TEXTURE0_SGIS || t == GL_TEXTURE1_SGIS; }

// A row vector times the (column-order) matrix: out_j = sum_k v_k m[4j + k].
void row_times(const float *v, const float *m, float *out) {
  // out must not overlap v, because each result is written while all of v is still needed.
  for (int j = 0; j < 4; j++)
    out[j] = v[0] * m[4 * j] + v[1] * m[4 * j + 1] + v[2] * m[4 * j + 2] + v[3] * m[4 * j + 3];
}

}  // namespace

void __glim_Fogfv(GLenum pname, const GLfloat *p) {
  GlContext *gc = prlGc;
  if (!gc) return;
  if (gc->in_begin) return prl_error(GL_INVALID_OPERATION, "zorfog", 170);
  PrlFogState *f = &gc->a.fog;
  switch (pname) {
    case GL_FOG_INDEX: f->index = prl_float_to_int(p[0]); break;
    case GL_FOG_DENSITY:
      if (f->density != p[0]) {
        f->density = p[0];
        // The params flag is raised only when the current mode uses the value. A density set under
        // GL_LINEAR is still stored, and a later change of mode raises the flag itself.
        if (f->mode == GL_EXP || f->mode == GL_EXP2) f->params_changed = 1;
      }
      break;
    case GL_FOG_START:
    case GL_FOG_END: {
      float *dst = pname == GL_FOG_START ? &f->start : &f->end;
      if (*dst != p[0]) {
        *dst = p[0];
        if (f->mode == GL_LINEAR) f->params_changed = 1;
      }
      break;
    }
    case GL_FOG_MODE: {
      GLenum mode = GLenum(prl_float_to_int(p[0]));
      if (mode != f->mode) {
        f->mode = mode;
        f->params_changed = 1;
      }
      break;
    }
    case GL_FOG_COLOR:
      // Four floats compared as raw bytes, so 0.0 and -0.0 count as different; the cost is one
      // needless update.
      if (memcmp(f->color, p, 16) != 0) {
        memcpy(f->color, p, 16);
        f->color_changed = 1;
      }
      break;
    default: break;
  }
  // While fog is off the flags simply stay raised. prl_set_cap makes the same update call when fog
  // is turned on.
  if (gc->a.en.enable & PRL_EN_FOG) RXP_prl_update_fog_state();
}

void __glim_TexEnvfv(GLenum target, GLenum pname, const GLfloat *p) {
  GlContext *gc = prlGc;
  if (!gc) return;
  if (gc->in_begin) return prl_error(GL_INVALID_OPERATION, "zortxgen", 385);
  if (target != GL_TEXTURE_ENV) return prl_error(GL_INVALID_ENUM, "zortxgen", 391);
  PrlTexUnit *u = prl_cur_unit(gc);
  switch (pname) {
    case GL_TEXTURE_ENV_MODE: {
      GLenum mode = GLenum(prl_float_to_int(p[0]));
      // Modulate and decal are the modes taken up. With others the unit keeps its mode and no
      // error is raised.
      if (mode == GL_MODULATE || mode == GL_DECAL) {
        u->env_mode = mode;
        RXP_prl_set_texture_env_mode();
      }
      return;
    }
    case GL_TEXTURE_ENV_COLOR: memcpy(u->env_color, p, 16); return;
    case GL_TEXTURE_ENV_COORD_SET_SGIS: u->env_coord_set = prl_float_to_int(p[0]); return;
    default: return prl_error(GL_INVALID_ENUM, "zortxgen", 454);
  }
}

void __glim_TexCoord2fv(const GLfloat *v) {
  GlContext *gc = prlGc;
  // Between begin and end the mask records which attributes the vertices supply. texcoord_bit was
  // worked out when the coordinate set was selected, so no test of the set is needed here.
  if (gc->in_begin) gc->attr_mask |= gc->a.current.texcoord_bit;
  float *t = prl_cur_texcoord(gc);
  t[0] = v[0];
  t[1] = v[1];
}

void __glim_MultiTexCoord4fvSGIS(GLenum target, const GLfloat *v) {
  GlContext *gc = prlGc;
  // Any target other than GL_TEXTURE0_SGIS counts as set 1, without an error. Only the first two
  // of the four components are kept.
  int set = target != GL_TEXTURE0_SGIS ? 1 : 0;
  if (gc->in_begin) gc->attr_mask |= set ? PRL_ATTR_TEX1 : PRL_ATTR_TEX0;
  gc->a.current.texcoord[set][0] = v[0];
  gc->a.current.texcoord[set][1] = v[1];
}

void __glim_SelectTextureSGIS(GLenum target) {
  GlContext *gc = prlGc;
  if (!is_unit_name(target)) return prl_error(GL_INVALID_ENUM, "zormtxr", 126);
  int u = int(target - GL_TEXTURE0_SGIS);
  // The selected unit is held in two places, texture state and enable state. Both must be written
  // together, or enables and parameters would address different units.
  gc->a.texture.selected = u;
  gc->a.en.tex_enable_unit = u;
}

void __glim_SelectTextureCoordSetSGIS(GLenum target) {
  GlContext *gc = prlGc;
  if (!is_unit_name(target)) return prl_error(GL_INVALID_ENUM, "zormtxr", 155);
  int s = int(target - GL_TEXTURE0_SGIS);
  gc->a.current.texcoord_set = s;
  // Kept in step with texcoord_set so that __glim_TexCoord2fv marks the set it writes to.
  gc->a.current.texcoord_bit = s ? PRL_ATTR_TEX1 : PRL_ATTR_TEX0;
}

void __glim_SelectTextureTransformSGIS(GLenum target) {
  GlContext *gc = prlGc;
  if (!is_unit_name(target)) return prl_error(GL_INVALID_ENUM, "zormtxr", 186);
  gc->tex_transform_unit = int(target - GL_TEXTURE0_SGIS);
}

// Refreshes the selected unit's copy of the inverse modelview matrix. To refresh another unit, a
// caller must select it first, as RXP_prl_texgen_compute_vertex does.
void RXP_prl_texgen_update_inverse(GlContext *gc) {
  PrlTexUnit *u = prl_cur_unit(gc);
  float inv[16];
  if (R_mat_invert(prl_modelview_top(gc), inv) == 0) {
    // Stored transposed, so that a plane taken as a row vector is multiplied
    // by the inverse as OpenGL prescribes.
    for (int r = 0; r < 4; r++)
      for (int c = 0; c < 4; c++) u->inverse[0][4 * r + c] = inv[4 * c + r];
    memcpy(u->inverse[1], u->inverse[0], 64);
  }
  // Cleared even when the matrix has no inverse. The previous inverse then stays in use, and the
  // inversion is not tried again until the flag is next raised.
  u->inverse_stale = 0;
}

void __glim_TexGenfv(GLenum coord, GLenum pname, const GLfloat *p) {
  GlContext *gc = prlGc;
  int c = coord_index(coord);
  if (c < 0) return prl_error(GL_INVALID_ENUM, "zortg", 340);
  if (pname == GL_TEXTURE_GEN_MODE) {
    GLenum mode = GLenum(prl_float_to_int(p[0]));
    if (mode != GL_OBJECT_LINEAR && mode != GL_EYE_LINEAR && mode != GL_SPHERE_MAP)
      return prl_error(GL_INVALID_ENUM, "zortg", 357);
    // A sphere map yields two coordinates only, so R and Q (c of 2 and 3) are refused.
    if (mode == GL_SPHERE_MAP && c >= 2) return prl_error(GL_INVALID_ENUM, "zortg", 365);
  } else if (pname != GL_OBJECT_PLANE && pname != GL_EYE_PLANE) {
    return prl_error(GL_INVALID_ENUM, "zortg", 348);
  }
  // Tested after the arguments, so a bad name inside begin/end reports GL_INVALID_ENUM.
  // texgen_query tests in the opposite order.
  if (gc->in_begin) return prl_error(GL_INVALID_OPERATION, "zortg", 371);
  PrlTexUnit *u = prl_cur_unit(gc);
  PrlTexGen *g = &u->gen[c];
  if (pname == GL_TEXTURE_GEN_MODE) {
    g->mode = GLenum(prl_float_to_int(p[0]));
  } else if (pname == GL_OBJECT_PLANE) {
    memcpy(g->object_plane, p, 16);
  } else {
    // The plane is moved to eye space once, here, with the inverse then in force; vertices later
    // use the stored result. Under a modelview that translates by -5 in z, plane (0, 0, 1, 0) is
    // stored as (0, 0, 1, 5), so a vertex at object z = 0, eye z = -5, gets -5 + 5 = 0.
    if (u->inverse_stale) RXP_prl_texgen_update_inverse(gc);
    // plane' = plane x M^-1; the stored copy is the transposed inverse.
    float inv[16];
    // Undoes the transposition of the stored copy, because row_times expects the matrix in column
    // order.
    for (int r = 0; r < 4; r++)
      for (int k = 0; k < 4; k++) inv[4 * k + r] = u->inverse[0][4 * r + k];
    row_times(p, inv, g->eye_plane);
  }
}

namespace {

// Shared lookup of the texgen queries; returns the value count or -1.
int texgen_query(GLenum coord, GLenum pname, float *out, int begin_line, int coord_line,
                 int pname_line) {
  // The three line arguments are only passed on to prl_error, so that each public query reports
  // its own numbers.
  GlContext *gc = prlGc;
  if (gc->in_begin) return prl_error(GL_INVALID_OPERATION, "zortg", begin_line), -1;
  int c = coord_index(coord);
  if (c < 0) return prl_error(GL_INVALID_ENUM, "zortg", coord_line), -1;
  const PrlTexGen *g = &prl_cur_unit(gc)->gen[c];
  switch (pname) {
    case GL_TEXTURE_GEN_MODE: out[0] = float(g->mode); return 1;
    case GL_OBJECT_PLANE: memcpy(out, g->object_plane, 16); return 4;
    case GL_EYE_PLANE: memcpy(out, g->eye_plane, 16); return 4;
    default: return prl_error(GL_INVALID_ENUM, "zortg", pname_line), -1;
  }
}

}  // namespace

void __glim_GetTexGenfv(GLenum coord, GLenum pname, GLfloat *params) {
  float v[4];
  int n = texgen_query(coord, pname, v, 434, 454, 476);
  // After an error n is -1, the loop does not run and the caller's array stays untouched.
  for (int i = 0; i < n; i++) params[i] = v[i];
}
void __glim_GetTexGeniv(GLenum coord, GLenum pname, GLint *params) {
  float v[4];
  int n = texgen_query(coord, pname, v, 490, 510, 532);
  // The cast drops the fraction: a plane component of 0.75 is returned as 0, and -1.5 as -1.
  for (int i = 0; i < n; i++) params[i] = GLint(v[i]);
}
void __glim_GetTexGendv(GLenum coord, GLenum pname, GLdouble *params) {
  float v[4];
  int n = texgen_query(coord, pname, v, 546, 566, 588);
  for (int i = 0; i < n; i++) params[i] = v[i];
}

// The eye position is computed at most once per vertex: the first generator that needs it fills
// eye and sets eye_valid, and later calls reuse it. The caller must clear eye_valid for each new
// vertex. t may be null and is written only for a sphere map, which yields both coordinates in one
// call.
void RXP_prl_texgen_compute_vertex(const PrlTexGen *gen, const float *pos, const float *normal,
                                   float *eye, int *eye_valid, float *s, float *t, int unit) {
  GlContext *gc = prlGc;
  if (gen->mode == GL_OBJECT_LINEAR) {
    const float *p = gen->object_plane;
    *s = p[0] * pos[0] + p[1] * pos[1] + p[2] * pos[2] + p[3];
    return;
  }
  if (!*eye_valid) {
    const float *m = prl_modelview_top(gc);
    float e[4];
    for (int r = 0; r < 4; r++) e[r] = m[r] * pos[0] + m[4 + r] * pos[1] + m[8 + r] * pos[2] + m[12 + r];
    // Divides by w only when it is not 0, and just x, y and z are kept; the eye plane's fourth
    // term is then added as for w = 1.
    if (e[3] != 0)
      for (int k = 0; k < 3; k++) e[k] /= e[3];
    memcpy(eye, e, 12);
    *eye_valid = 1;
  }
  if (gen->mode == GL_EYE_LINEAR) {
    const float *q = gen->eye_plane;
    *s = q[0] * eye[0] + q[1] * eye[1] + q[2] * eye[2] + q[3];
    return;
  }
  // Sphere map.
  float u[3] = {eye[0], eye[1], eye[2]};
  float l2 = u[0] * u[0] + u[1] * u[1] + u[2] * u[2];
  if (l2 != 1 && l2 != 0)
    for (float &c : u) c /= std::sqrt(l2);
  PrlTexUnit *tu = &gc->a.texture.units[unit];
  if (tu->inverse_stale) {
    // The refresh works on the selected unit, so the selection is switched to this unit and put
    // back afterwards; otherwise the wrong unit's inverse would be renewed.
    int saved = gc->a.texture.selected;
    gc->a.texture.selected = unit;
    RXP_prl_texgen_update_inverse(gc);
    gc->a.texture.selected = saved;
  }
  float nv[4] = {normal[0], normal[1], normal[2], 1}, n[4], inv[16];
  for (int r = 0; r < 4; r++)
    for (int k = 0; k < 4; k++) inv[4 * k + r] = tu->inverse[0][4 * r + k];
  // Normals transform by the inverse, as planes do, which keeps them perpendicular to the surface
  // under uneven scaling.
  row_times(nv, inv, n);
  if (n[3] != 0)
    for (int k = 0; k < 3; k++) n[k] /= n[3];
  float n2 = n[0] * n[0] + n[1] * n[1] + n[2] * n[2];
  // The length is normalized here, so the division by n[3] above affects at most the sign, and the
  // reflection below is the same for n and -n.
  if (n2 != 1 && n2 != 0)
    for (int k = 0; k < 3; k++) n[k] /= std::sqrt(n2);
  float d = n[0] * u[0] + n[1] * u[1] + n[2] * u[2];
  // Reflects the unit eye vector about the normal. For u = (0, 0, -1) and n = (0, 0, 1), d is -1
  // and r is (0, 0, 1); then m = 2 * sqrt(4) = 4 and both coordinates come out as 0.5, the centre
  // of the map.
  float r[3] = {u[0] - 2 * d * n[0], u[1] - 2 * d * n[1], u[2] - 2 * d * n[2]};
  float m = 2 * std::sqrt(r[0] * r[0] + r[1] * r[1] + (r[2] + 1) * (r[2] + 1));
  // m is 0 when the reflection points straight along -z, where the formula would divide by zero;
  // the centre of the map is used instead.
  if (m > 0) {
    *s = r[0] / m + 0.5f;
    if (t) *t = r[1] / m + 0.5f;
  } else {
    *s = 0.5f;
    if (t) *t = 0.5f;
  }
}
