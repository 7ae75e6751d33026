// Texture parameters and environment settings: the ordered lists a texture
// keeps, the value arrays, the target, and their loading into GL during a
// definition.

#include <cstring>

#include "r_public.h"
#include "rx_txr_local.h"

namespace {

// Takes its own copy of the values, so the caller's array may be temporary. The count must be at
// least 1; the public setters check that.
RXI_TxrValue *rxp_new_value(GLenum pname, int count, const float *values) {
  RXI_TxrValue *v = static_cast<RXI_TxrValue *>(R_calloc(1, sizeof(RXI_TxrValue)));
  v->pname = pname;
  v->count = count;
  v->values = static_cast<float *>(R_malloc(sizeof(float) * size_t(count)));
  memcpy(v->values, values, sizeof(float) * size_t(count));
  return v;
}

void rxp_free_value(RXI_TxrValue *v) {
  R_free(v->values);
  R_free(v);
}

// The link is cleared first because v may have just come from the middle of a list. A null tail
// means the list is empty, and v then becomes its head as well.
void rxp_append(RXI_TxrList *l, RXI_TxrValue *v) {
  v->next = nullptr;
  if (l->tail) l->tail->next = v;
  else l->head = v;
  l->tail = v;
  l->count++;
}

// Unlinks v from l (prev is its predecessor or null).
void rxp_unlink(RXI_TxrList *l, RXI_TxrValue *prev, RXI_TxrValue *v) {
  // The predecessor must be the true one. When v is the only entry, prev is null and both head and
  // tail end up null.
  if (prev) prev->next = v->next;
  else l->head = v->next;
  if (l->tail == v) l->tail = prev;
  v->next = nullptr;
  l->count--;
}

// A null predecessor comes back both for a match at the head and for no match, so callers must
// test the returned entry.
RXI_TxrValue *rxp_find(RXI_TxrList *l, GLenum pname, RXI_TxrValue **prev) {
  RXI_TxrValue *p = nullptr;
  for (RXI_TxrValue *v = l->head; v; p = v, v = v->next) {
    if (v->pname == pname) {
      *prev = p;
      return v;
    }
  }
  *prev = nullptr;
  return nullptr;
}

// Compares bytes, not numbers, so 0.0 and -0.0 count as different. The new array must hold at
// least v->count values.
bool rxp_differs(const RXI_TxrValue *v, const float *values) {
  return memcmp(v->values, values, sizeof(float) * size_t(v->count)) != 0;
}

// Stores one entry. move_to_end: parameters move to the end of their list
// when set again (their order is the order GL receives them in); an
// environment entry keeps its place.
void rxp_store(RX_Txr *t, RXI_TxrList *l, GLenum pname, int count, const float *values,
               bool move_to_end) {
  RXI_TxrValue *prev = nullptr;
  RXI_TxrValue *v = rxp_find(l, pname, &prev);
  if (v && v->count == count) {
    // Both facts must be taken before the copy and the relinking, which would destroy them.
    bool differs = rxp_differs(v, values);
    bool was_last = l->tail == v;
    memcpy(v->values, values, sizeof(float) * size_t(count));
    // A move counts as a change even with equal values, since GL will receive the parameters in
    // another order. Setting A again in A, B, C gives B, C, A.
    if (move_to_end && !was_last) {
      rxp_unlink(l, prev, v);
      rxp_append(l, v);
      t->changed = 1;
    } else if (differs) {
      t->changed = 1;
    }
    return;
  }
  // A different count needs a block of another size, so the entry is rebuilt and goes to the end
  // whatever move_to_end says.
  if (v) {
    rxp_unlink(l, prev, v);
    rxp_free_value(v);
  }
  rxp_append(l, rxp_new_value(pname, count, values));
  t->changed = 1;
}

// Filters arrive as floats; GL enum values are small enough for a float to hold exactly, so the
// cast back loses nothing.
bool rxp_is_detail_filter(float value) {
  GLenum e = GLenum(value);
  return e == RXI_GL_LINEAR_DETAIL || e == RXI_GL_LINEAR_DETAIL_ALPHA ||
         e == RXI_GL_LINEAR_DETAIL_COLOR;
}

bool rxp_is_sharpen_filter(float value) {
  GLenum e = GLenum(value);
  return e == RXI_GL_LINEAR_SHARPEN || e == RXI_GL_LINEAR_SHARPEN_ALPHA ||
         e == RXI_GL_LINEAR_SHARPEN_COLOR;
}

void rxp_free_list(RXI_TxrList *l) {
  for (RXI_TxrValue *v = l->head; v;) {
    // The link has to be read before the entry that holds it is freed.
    RXI_TxrValue *next = v->next;
    rxp_free_value(v);
    v = next;
  }
  *l = RXI_TxrList{};
}

struct RXP_MinFilterMap {
  GLenum from, to;
};

// Minification filters when mipmaps are not allowed.
const RXP_MinFilterMap rxp_min_plain[] = {
    {GL_NEAREST, GL_NEAREST},
    {GL_LINEAR, GL_LINEAR},
    {GL_NEAREST_MIPMAP_NEAREST, GL_NEAREST},
    {GL_NEAREST_MIPMAP_LINEAR, GL_NEAREST},
};

// Filters absent from the table become GL_LINEAR, so GL_LINEAR_MIPMAP_LINEAR loses its mipmaps but
// stays smooth.
GLenum rxp_plain_min_filter(GLenum f) {
  for (const RXP_MinFilterMap &m : rxp_min_plain) {
    if (m.from == f) return m.to;
  }
  return GL_LINEAR;
}

}  // namespace

// Goes through the ordinary setters, so the record must already pass RXI_txr_check, and it ends up
// marked changed if a value is new.
void RXI_txr_set_defaults(RX_Txr *t) {
  const float repeat = float(GL_REPEAT);
  RXI_txr_set_params(t, GL_TEXTURE_WRAP_S, 1, &repeat);
  RXI_txr_set_params(t, GL_TEXTURE_WRAP_T, 1, &repeat);
  RXI_txr_set_param(t, GL_TEXTURE_MIN_FILTER, float(GL_LINEAR_MIPMAP_LINEAR));
  RXI_txr_set_param(t, GL_TEXTURE_MAG_FILTER, float(GL_LINEAR));
  const float border[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  RXI_txr_set_params(t, GL_TEXTURE_BORDER_COLOR, 4, border);
  const float mode = float(GL_MODULATE);
  RXI_txr_set_env(t, GL_TEXTURE_ENV_MODE, 1, &mode);
  const float color[4] = {0.0f, 0.0f, 0.0f, 1.0f};
  RXI_txr_set_env(t, GL_TEXTURE_ENV_COLOR, 4, color);
}

// Empties both lists and leaves them ready for use; the attribute arrays are not touched.
void RXI_txr_free_values(RX_Txr *t) {
  rxp_free_list(&t->params);
  rxp_free_list(&t->env);
}

int RXI_txr_set_param(RX_Txr *t, unsigned pname, float value) {
  return RXI_txr_set_params(t, pname, 1, &value);
}

int RXI_txr_set_params(RX_Txr *t, unsigned pname, int count, const float *values) {
  if (!RXI_txr_check(t) || !values || count < 1 || count > RXI_TXR_PARAM_VALUES_MAX) return -1;
  // Works on a copy because filter values may be replaced below. The count check above keeps it
  // within this buffer.
  float v[RXI_TXR_PARAM_VALUES_MAX];
  memcpy(v, values, sizeof(float) * size_t(count));
  if (!rxi_txr.s.detail) {
    // With detail textures off, these settings are dropped but still reported as success.
    if (pname == RXI_GL_DETAIL_TEXTURE_LEVEL || pname == RXI_GL_DETAIL_TEXTURE_MODE) return 0;
  }
  if (pname == GL_TEXTURE_MAG_FILTER) {
    for (int i = 0; i < count; i++) {
      // Detail filters give way to GL_LINEAR only when detail textures are off; sharpen filters do
      // so in either case.
      if (!rxi_txr.s.detail && rxp_is_detail_filter(v[i])) v[i] = float(GL_LINEAR);
      if (rxp_is_sharpen_filter(v[i])) v[i] = float(GL_LINEAR);
    }
  }
  rxp_store(t, &t->params, pname, count, v, true);
  return 0;
}

int RXI_txr_set_env(RX_Txr *t, GLenum pname, int count, const float *values) {
  if (!RXI_txr_check(t) || !values || count < 1 || count > RXI_TXR_PARAM_VALUES_MAX) return -1;
  rxp_store(t, &t->env, pname, count, values, false);
  // The mode is also kept outside the list, because RXI_txr_apply_env reads it from there.
  if (pname == GL_TEXTURE_ENV_MODE) t->env_mode = int(values[0]);
  return 0;
}

int RX_txr_set_env_mode(RX_Txr *t, float mode) {
  return RXI_txr_set_env(t, GL_TEXTURE_ENV_MODE, 1, &mode);
}

int RX_txr_set_attr_array(RX_Txr *t, int kind, int count, const float *values) {
  if (!RXI_txr_check(t) || kind < 0 || kind >= RXI_TXR_ARRAYS) return -1;
  // Refused arguments leave the stored array as it was. A count of zero or less is accepted and
  // unsets the array.
  if (count > RXI_TXR_ARRAY_VALUES_MAX || (count > 0 && !values)) return -1;
  RXI_TxrArray *a = &t->arrays[kind];
  // The old array goes before the new values are copied, so values must not point into it.
  R_free(a->values);
  a->values = nullptr;
  a->count = -1;
  if (count > 0) {
    a->values = static_cast<float *>(R_malloc(sizeof(float) * size_t(count)));
    memcpy(a->values, values, sizeof(float) * size_t(count));
    a->count = count;
  }
  t->changed = 1;
  return 0;
}

int RX_txr_set_target(RX_Txr *t, int level, unsigned target) {
  if (!RXI_txr_check(t) || level != 0) return -1;
  if (target != GL_TEXTURE_2D && target != RXI_GL_DETAIL_TEXTURE_2D) return -1;
  // The comparison must come before the assignment, or a new target would never mark the texture
  // changed.
  if (target != t->target) t->changed = 1;
  t->target = target;
  return 0;
}

void RXI_txr_apply_env(const RX_Txr *t) {
  glTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, float(t->env_mode));
  // The environment colour is used by GL_BLEND, so it is skipped for other modes. GL reads four
  // floats, hence the count test.
  if (GLenum(t->env_mode) != GL_BLEND) return;
  for (const RXI_TxrValue *v = t->env.head; v; v = v->next) {
    if (v->pname == GL_TEXTURE_ENV_COLOR && v->count == 4) {
      glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, v->values);
      break;
    }
  }
}

void RXI_txr_load(RX_Txr *t) {
  bool detail_target = t->target == RXI_GL_DETAIL_TEXTURE_2D;
  // A detail texture is loaded only when detail textures are on; otherwise nothing is sent to GL.
  if (detail_target && !rxi_txr.s.detail) return;
  bool mipmapped = false;
  if (!detail_target) {
    GLenum min = GL_LINEAR, mag = GL_LINEAR;
    for (const RXI_TxrValue *v = t->params.head; v; v = v->next) {
      // The two filters are held back until the mipmap setting has been applied, while other
      // parameters go out in list order. For an entry with several values, the last one counts.
      if (v->pname == GL_TEXTURE_MIN_FILTER) min = GLenum(v->values[v->count - 1]);
      else if (v->pname == GL_TEXTURE_MAG_FILTER) mag = GLenum(v->values[v->count - 1]);
      else glTexParameterfv(t->target, v->pname, v->values);
    }
    if (!rxi_txr.s.mipmaps) {
      min = rxp_plain_min_filter(min);
      if (mag != GL_NEAREST) mag = GL_LINEAR;
    }
    // Decided from the final filter: with mipmaps off, GL_LINEAR_MIPMAP_LINEAR has become
    // GL_LINEAR and one level is loaded. A detail target keeps false.
    mipmapped = min != GL_NEAREST && min != GL_LINEAR;
    glTexParameterf(t->target, GL_TEXTURE_MIN_FILTER, float(min));
    glTexParameterf(t->target, GL_TEXTURE_MAG_FILTER, float(mag));
    const RXI_TxrArray *f = &t->arrays[0];
    if (rxi_txr.s.detail && f->count > 0 && f->values) {
      // The function is stored as pairs of floats, so 8 values are passed as 4 points.
      glDetailTexFuncSGIS(t->target, f->count / 2, f->values);
    }
  }
  const RX_Image *im = &t->image;
  // A .3df image is handed over with its own format and type and returns early, so no mipmaps are
  // built for it here.
  if (im->format == RX_IMG_FORMAT_3DF) {
    glTexImage2D(t->target, 0, t->internal_format, im->width, im->height, 0, RXI_GL_FORMAT_3DF,
                 GLenum(im->type), im->pixels);
    return;
  }
  GLenum format = RXI_txr_pixel_format(t->components);
  if (mipmapped) {
    GLint rc = gluBuild2DMipmaps(t->target, t->internal_format, im->width, im->height, format,
                                 GL_UNSIGNED_BYTE, im->pixels);
    RX_gl_check_error("After gluBuild2DMipmaps:");
    // A GLU failure is only reported; the caller gets no status from this function.
    if (rc != 0) {
      const GLubyte *s = gluErrorString(GLenum(rc));
      R_msg_print(stderr, R_MSG_SEV_ERROR, 0, "In call to gluBuild2DMipmaps: GL or GLU error: %s\n",
                  s ? reinterpret_cast<const char *>(s) : "unknown");
    }
    return;
  }
  glTexImage2D(t->target, 0, t->internal_format, im->width, im->height, 0, format,
               GL_UNSIGNED_BYTE, im->pixels);
  RX_gl_check_error("After glTexImage2D setup:");
}
