// Raster position (placed by the current matrices, viewport and depth range,
// coloured lit or unlit), glBitmap and the pixel-store modes.

#include <cmath>

#include "prl_local.h"

namespace {

// Places the raster position and colour that bitmaps are drawn with, and stores the pixel-store
// modes. __glim_RasterPos4fv transforms a point with the composite matrix, rejects it when it is
// clipped, and otherwise writes position, depth and colour to the current state, calling lit_color
// when lighting is on. lit_color works in object space and reads light vectors and colour products
// prepared beforehand, so these must be up to date before the call. __glim_PixelStorei checks a
// value before storing it.
bool prl_pixelstore_notice;

// Ordered so that NaN fails both tests and gives 0.
float clamp01(float v) { return v > 1.0f ? 1.0f : (v >= 0.0f ? v : 0.0f); }

float dot3(const float *a, const float *b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// The lit raster colour of an object-space point with the current normal.
void lit_color(GlContext *gc, const float *pos, float *out) {
  const PrlLightingState *ls = &gc->a.lighting;
  const PrlMaterial *mat = &ls->material;
  const float *n = gc->a.current.normal;
  float rgb[3];
  for (int k = 0; k < 3; k++) rgb[k] = ls->scene_ambient_product[k] + mat->emission[k];
  for (int i = 0; i <= ls->highest_light && i < PRL_MAX_LIGHTS; i++) {
    if (!((gc->a.en.light_enable >> i) & 1)) continue;
    const PrlLight *L = &ls->lights[i];
    float a[3] = {L->amb_product[0], L->amb_product[1], L->amb_product[2]};
    float dir[3], d = 0;
    bool positional = L->position[3] != 0;
    if (positional) {
      for (int k = 0; k < 3; k++) dir[k] = L->obj_position[k] - pos[k];
      d = std::sqrt(dot3(dir, dir));
      // A light exactly at the point leaves dir zero; the dot product is then 0 and the diffuse
      // and specular parts are skipped.
      if (d != 0)
        for (float &c : dir) c /= d;
    } else {
      memcpy(dir, L->obj_unit_direction, sizeof dir);
    }
    float in = dot3(n, dir);
    if (in > 0) {
      for (int k = 0; k < 3; k++) a[k] += in * L->dif_product[k];
      if (L->spec_flag) {
        float h[3];
        if (!positional) {
          memcpy(h, L->obj_half_vector, sizeof h);
        } else {
          for (int k = 0; k < 3; k++) h[k] = dir[k] + gc->viewer_unit[k];
          float hl = std::sqrt(dot3(h, h));
          if (hl != 0)
            for (float &c : h) c /= hl;
        }
        float kk = dot3(n, h);
        if (kk > 0) {
          float f = std::pow(kk, mat->shininess);
          for (int k = 0; k < 3; k++) a[k] += f * L->spec_product[k];
        }
      }
    }
    // Only positional lights have a cone or attenuation, and e scales the light's whole sum,
    // ambient included. A cutoff of 180 means no cone; with a cone, a point facing away from the
    // light gets nothing from it.
    if (positional) {
      float e = 1.0f;
      if (L->spot_cutoff != 180.0f) {
        if (in > 0) {
          float s = -dot3(L->obj_spot_direction, dir);
          if (s < 0) s = 0;
          e = s >= L->spot_cos_cutoff ? std::pow(s, L->spot_exponent) : 0.0f;
        } else {
          e = 0.0f;
        }
      }
      if (L->constant_att != 1.0f || L->linear_att != 0 || L->quadratic_att != 0) {
        float att = L->constant_att + L->linear_att * d + L->quadratic_att * d * d;
        // With constant 1, linear 0.5, quadratic 0 and d = 2, att is 2 and the light is halved. A
        // factor of 0 is skipped to avoid dividing by it.
        if (att != 1.0f && att != 0.0f) e /= att;
      }
      for (int k = 0; k < 3; k++) rgb[k] += e * a[k];
    } else {
      for (int k = 0; k < 3; k++) rgb[k] += a[k];
    }
  }
  for (int k = 0; k < 3; k++) out[k] = clamp01(rgb[k]);
  out[3] = clamp01(mat->diffuse[3]);
}

}  // namespace

void __glim_RasterPos4fv(const GLfloat *v) {
  GlContext *gc = prlGc;
  PrlCurrentState *cur = &gc->a.current;
  float p[3] = {v[0], v[1], v[2]}, c[4];
  R_mat_mult_by_vector4(p, gc->composite, c);
  cur->raster_valid = 1;
  bool out = c[0] < -c[3] || c[0] > c[3] || c[1] < -c[3] || c[1] > c[3];
  // Depth is tested on w against the near and far limits in perspective, and on z otherwise.
  if (gc->perspective)
    out = out || c[3] < gc->persp_near || c[3] > gc->persp_far;
  else
    out = out || c[2] < gc->ortho_min || c[2] > gc->ortho_max;
  // A clipped point changes only raster_valid: position, depth and colour keep their earlier
  // values.
  if (out) {
    cur->raster_valid = 0;
    return;
  }
  const PrlViewport *vp = &gc->a.viewport;
  float h = gc->perspective ? 1.0f / c[3] : 1.0f;
  cur->raster_pos[0] = h * vp->x_scale * c[0] + vp->x_offset;
  cur->raster_pos[1] = h * vp->y_scale * c[1] + vp->y_offset;
  cur->raster_pos[2] = h * c[2] * vp->depth_scale + vp->depth_offset;
  cur->raster_pos[3] = c[3];
  cur->raster_distance = c[3];
  // The depth of bitmap points in the 4.12 floating-point form.
  float src = gc->perspective ? c[3] : c[2];
  uint32_t bits;
  memcpy(&bits, &src, 4);
  // Keeps 12 mantissa bits and takes the bias of 127 off the exponent above them: 1.0 gives 0, 2.0
  // gives 0x1000 and 3.0 gives 0x1800.
  uint32_t depth = (((bits >> 11) & 0xFF000u) - 0x7F000u) | ((bits >> 11) & 0xFFFu);
  cur->raster_depth = float(depth);
  if (gc->a.en.enable & PRL_EN_LIGHTING) {
    // Takes the object-space p, not the clip-space c, because lit_color compares it with light
    // positions in object space.
    lit_color(gc, p, cur->raster_color);
  } else {
    for (int k = 0; k < 4; k++) cur->raster_color[k] = clamp01(cur->color[k]);
  }
}

void __glim_Bitmap(GLsizei width, GLsizei height, GLfloat xorig, GLfloat yorig, GLfloat xmove,
                   GLfloat ymove, const GLubyte *bitmap) {
  RXP_prl_execute_glBitmap(width, height, xorig, yorig, xmove, ymove, bitmap);
}

void __glim_PixelStorei(GLenum pname, GLint value) {
  GlContext *gc = prlGc;
  bool unpack = pname >= GL_UNPACK_SWAP_BYTES && pname <= GL_UNPACK_ALIGNMENT;
  bool pack = pname >= GL_PACK_SWAP_BYTES && pname <= GL_PACK_ALIGNMENT;
  if (!unpack && !pack) {
    prl_error(GL_INVALID_OPERATION, "zorpixel", 695);
    if (!prl_pixelstore_notice) {
      prl_pixelstore_notice = true;
      fprintf(stderr, "glPixelStorei: Not currently implemented for 0x%x\n", pname);
    }
    return;
  }
  // The names of each group are consecutive, so field runs from 0 to 5: GL_PACK_SKIP_ROWS becomes
  // 3.
  int field = int(pname - (unpack ? GL_UNPACK_SWAP_BYTES : GL_PACK_SWAP_BYTES));
  // Row strides are rounded up to the alignment and offsets grow with the
  // row length and skips: only the alignments OpenGL allows, and no
  // negative lengths, ever reach the code that lays out pixel rows.
  bool bad = field == 5 ? (value != 1 && value != 2 && value != 4 && value != 8)
                        : (field >= 2 && value < 0);
  if (bad) return prl_error(GL_INVALID_VALUE, "zorpixel", 690);
  PrlPixelStore *s = unpack ? &gc->unpack : &gc->pack;
  switch (field) {
    case 0: s->swap_bytes = uint8_t(value); break;
    case 1: s->lsb_first = uint8_t(value); break;
    case 2: s->row_length = value; break;
    case 3: s->skip_rows = value; break;
    case 4: s->skip_pixels = value; break;
    default: s->alignment = value; break;
  }
}
