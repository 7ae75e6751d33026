// Texture objects (GL_EXT_texture_object) for the 1D, 2D and detail
// targets: the table by name, per-unit bindings, texture parameters, the
// front half of glTexImage2D and the detail-texture function.

#include <cmath>

#include "prl_local.h"
#include "prl_texture.h"

namespace {

TextureObject **prl_tex_table;
int prl_tex_size;
int prl_tex_hint;
TextureObject *prl_tex_head, *prl_tex_tail;

TextureObject *create_object(GLuint name) {
  TextureObject *t = (TextureObject *)R_calloc(1, sizeof(TextureObject));
  t->name = name;
  t->min_filter = GL_NEAREST_MIPMAP_LINEAR;
  t->mag_filter = GL_LINEAR;
  t->wrap_s = t->wrap_t = GL_REPEAT;
  t->prev = prl_tex_tail;
  if (prl_tex_tail)
    prl_tex_tail->next = t;
  else
    prl_tex_head = t;
  prl_tex_tail = t;
  return t;
}

void grow_table(int by) {
  int n = prl_tex_size + by;
  prl_tex_table = (TextureObject **)R_realloc(prl_tex_table, sizeof(TextureObject *) * size_t(n));
  memset(prl_tex_table + prl_tex_size, 0, sizeof(TextureObject *) * size_t(n - prl_tex_size));
  prl_tex_size = n;
}

int slot_of(GLenum target) {
  switch (target) {
    case GL_TEXTURE_1D: return PRL_BIND_1D;
    case GL_TEXTURE_2D: return PRL_BIND_2D;
    case GL_DETAIL_TEXTURE_2D_SGIS: return PRL_BIND_DETAIL;
    default: return -1;
  }
}

}  // namespace

TextureObject *RXP_prl_texture_first() { return prl_tex_head; }

void RXP_prl_txr_obj_init() {
  // A repeated start-up keeps the objects that live contexts still bind.
  if (prl_tex_table) return;
  prl_tex_hint = 0;
  grow_table(50);
  prl_tex_table[0] = create_object(0);
}

void RXP_prl_txr_obj_shutdown() {
  while (prl_tex_head) {
    TextureObject *t = prl_tex_head;
    prl_tex_head = t->next;
    RXP_prl_tex_free(t);
    R_free(t);
  }
  prl_tex_tail = nullptr;
  R_free(prl_tex_table);
  prl_tex_table = nullptr;
  prl_tex_size = 0;
  prl_tex_hint = 0;
}

// Names below the table cap are found by index; the few above it (any
// 32-bit name may be bound) live only in the object list and are found by a
// walk, so a name near 2^32 costs one object, not a table of its size.
TextureObject *RXP_prl_find_texture(GLuint name) {
  if (name < PRL_TEXTURE_TABLE_CAP) return int64_t(name) < prl_tex_size ? prl_tex_table[name] : nullptr;
  for (TextureObject *t = prl_tex_head; t; t = t->next)
    if (t->name == name) return t;
  return nullptr;
}

TextureObject *RXP_prl_get_texture_handle(GLuint name) {
  if (name >= PRL_TEXTURE_TABLE_CAP) {
    TextureObject *t = RXP_prl_find_texture(name);
    return t ? t : create_object(name);
  }
  if (int64_t(name) >= prl_tex_size) {
    int64_t by = int64_t(name) - prl_tex_size + 1 + 25;
    if (prl_tex_size + by > int64_t(PRL_TEXTURE_TABLE_CAP)) by = PRL_TEXTURE_TABLE_CAP - prl_tex_size;
    grow_table(int(by));
  }
  if (!prl_tex_table[name]) prl_tex_table[name] = create_object(name);
  return prl_tex_table[name];
}

void __glim_GenTextures(GLsizei n, GLuint *names) {
  if (n <= 0) return;
  // Generated names come from the table. Count the free names above the
  // hint first, so that a request the table cannot satisfy hands out
  // nothing (names bound without glGenTextures may fill the gaps).
  int64_t free_names = int64_t(PRL_TEXTURE_TABLE_CAP) - 1 - prl_tex_hint;
  for (int k = prl_tex_hint + 1; k < prl_tex_size && k < int(PRL_TEXTURE_TABLE_CAP); k++)
    if (prl_tex_table[k]) free_names--;
  if (free_names < int64_t(n)) return prl_error(GL_OUT_OF_MEMORY, "zor_ext", 120);
  int written = 0, k = prl_tex_hint + 1;
  while (written < n) {
    if (k >= prl_tex_size) {
      // k is below the cap, so the table grows by at least one entry.
      int64_t by = int64_t(n - written) + 25;
      if (prl_tex_size + by > int64_t(PRL_TEXTURE_TABLE_CAP)) by = PRL_TEXTURE_TABLE_CAP - prl_tex_size;
      grow_table(int(by));
    }
    if (!prl_tex_table[k]) {
      prl_tex_table[k] = create_object(GLuint(k));
      names[written++] = GLuint(k);
    }
    prl_tex_hint = k++;
  }
}

void RXP_prl_std_BindTexture(GLenum target, GLuint name) {
  GlContext *gc = prlGc;
  TextureObject *obj = RXP_prl_get_texture_handle(name);
  int s = slot_of(target);
  if (s < 0) {
    fprintf(stderr, "glBindTexture: invalid target = %d\n", int(target));
    return;
  }
  PrlTexUnit *u = prl_cur_unit(gc);
  u->bound_name[s] = name;
  u->bound_obj[s] = obj;
  if (s != PRL_BIND_1D) rxp_prl_tex_bind(target, obj);
}

void RXP_prl_txr_object_free(TextureObject *obj) {
  // Unbind the object from both units of every context, so that no unit
  // keeps a pointer to the freed object. 2D and detail bindings are
  // rebound to texture 0 through the executor (never recorded into an open
  // list), with the context current and the unit selected, so that each
  // device lets go of it too.
  static const GLenum targets[PRL_BIND_SLOTS] = {GL_TEXTURE_1D, GL_TEXTURE_2D,
                                                 GL_DETAIL_TEXTURE_2D_SGIS};
  GlContext *first = prlGc, *switched = nullptr;
  for (GlContext *gc = prl_first_context; gc; gc = gc->next) {
    int selected = gc->a.texture.selected;
    for (int k = 0; k < PRL_TEX_UNITS; k++) {
      int unit = k == 0 ? selected : 1 - selected;
      PrlTexUnit *u = &gc->a.texture.units[unit];
      if (u->bound_obj[PRL_BIND_1D] == obj) {
        u->bound_obj[PRL_BIND_1D] = obj->name ? RXP_prl_get_texture_handle(0) : nullptr;
        u->bound_name[PRL_BIND_1D] = 0;
      }
      for (int s = PRL_BIND_2D; s < PRL_BIND_SLOTS; s++) {
        if (u->bound_obj[s] != obj) continue;
        if (!obj->name) {
          u->bound_obj[s] = nullptr;
          u->bound_name[s] = 0;
          continue;
        }
        if (prlGc != gc) {
          RXP_prl_context_make_current(gc);
          switched = gc;
        }
        gc->a.texture.selected = unit;
        __glim_BindTexture(targets[s], 0);
        gc->a.texture.selected = selected;
      }
    }
  }
  if (switched) RXP_prl_context_make_current(first);
  RXP_prl_tex_free(obj);
  if (obj->prev)
    obj->prev->next = obj->next;
  else
    prl_tex_head = obj->next;
  if (obj->next)
    obj->next->prev = obj->prev;
  else
    prl_tex_tail = obj->prev;
  R_free(obj);
}

void RXP_prl_DeleteTexture(GLuint name) {
  TextureObject *obj = RXP_prl_find_texture(name);
  if (!obj) return;
  if (name < PRL_TEXTURE_TABLE_CAP) prl_tex_table[name] = nullptr;
  RXP_prl_txr_object_free(obj);
}

void __glim_DeleteTextures(GLsizei n, const GLuint *names) {
  for (GLsizei i = 0; i < n; i++)
    if (names[i]) RXP_prl_DeleteTexture(names[i]);
}

GLboolean __glim_IsTexture(GLuint name) {
  return name != 0 && RXP_prl_find_texture(name) ? GL_TRUE : GL_FALSE;
}

GLboolean __glim_AreTexturesResident(GLsizei n, const GLuint *names, GLboolean *res) {
  if (n <= 0) return GL_TRUE;
  GLsizei missing = -1;
  for (GLsizei i = 0; i < n && missing < 0; i++)
    if (!RXP_prl_find_texture(names[i])) missing = i;
  if (missing < 0) return GL_TRUE;
  for (GLsizei i = 0; i < missing; i++) res[i] = 1;
  res[missing] = 0;
  for (GLsizei i = missing + 1; i < n; i++)
    if (RXP_prl_find_texture(names[i])) res[i] = 1;
  prl_error(GL_INVALID_OPERATION, "zor_ext", 300);
  return GL_FALSE;
}

void RXP_prl_std_TexParameterfv(GLenum target, GLenum pname, const GLfloat *p) {
  GlContext *gc = prlGc;
  if (gc->in_begin) return prl_error(GL_INVALID_OPERATION, "zortxgen", 479);
  int s = slot_of(target);
  if (s < 0) return prl_error(GL_INVALID_ENUM, "zortxgen", 505);
  PrlTexUnit *u = prl_cur_unit(gc);
  TextureObject *obj = u->bound_obj[s];
  int sel = gc->a.texture.selected, mode = gc->a.texture.detail_combine_mode;
  bool device = s != PRL_BIND_DETAIL || (sel == 0 && mode == 2) || (sel == 1 && mode == 6);
  GLenum v = GLenum(prl_float_to_int(p[0]));
  switch (pname) {
    case GL_TEXTURE_BORDER_COLOR:
      if (obj) memcpy(obj->border_color, p, 16);
      return;
    case GL_TEXTURE_MAG_FILTER:
      if (!obj) return;
      obj->mag_filter = v;
      if (device) RXP_prl_set_texture_filter_mag(obj);
      return;
    case GL_TEXTURE_MIN_FILTER:
      if (!obj) return;
      if (!prl_mipmap_enabled && v != GL_NEAREST && v != GL_LINEAR)
        v = v == GL_NEAREST_MIPMAP_NEAREST ? GL_NEAREST : GL_LINEAR;
      obj->min_filter = v;
      if (device) RXP_prl_set_texture_filter_min(obj);
      return;
    case GL_TEXTURE_WRAP_S:
    case GL_TEXTURE_WRAP_T:
      if (!obj) return;
      (pname == GL_TEXTURE_WRAP_S ? obj->wrap_s : obj->wrap_t) = v;
      if (device) RXP_prl_set_texture_wrap(obj);
      return;
    case GL_DETAIL_TEXTURE_LEVEL_SGIS:
      u->detail_level = prl_float_to_int(p[0]);
      u->detail_factor = float(std::pow(2.0, -double(u->detail_level)));
      return;
    case GL_DETAIL_TEXTURE_MODE_SGIS: u->detail_mode = prl_float_to_int(p[0]); return;
    case 0x8066: case 0x8072: case 0x80BF: case 0x8124: case 0x8125: case 0x8137: case 0x813A:
    case 0x813B: case 0x813C: case 0x813D: case 0x8172: case 0x819A: case 0x819B:
      return;
    default: return prl_error(GL_INVALID_ENUM, "zortxgen", 631);
  }
}

void __glim_TexImage2D(GLenum target, GLint level, GLint internalformat, GLsizei width,
                       GLsizei height, GLint border, GLenum format, GLenum type,
                       const GLvoid *pixels) {
  if (prlGc->in_begin) return prl_error(GL_INVALID_OPERATION, "zortxgen", 802);
  if (target == GL_DETAIL_TEXTURE_2D_SGIS) {
    if (level != 0 || border != 0) return prl_error(GL_INVALID_VALUE, "zortxgen", 816);
  } else if (target != GL_TEXTURE_2D) {
    return prl_error(GL_INVALID_ENUM, "zortxgen", 827);
  }
  if (level < 0) return prl_error(GL_INVALID_VALUE, "zortxgen", 833);
  if (!prl_mipmap_enabled && level > 0) return;
  __glhd_TexImage2D(target, level, internalformat, width, height, border, format, type, pixels);
}

void __glim_DetailTexFuncSGIS(GLenum, GLsizei n, const GLfloat *points) {
  if (n < 0 || n > PRL_DETAIL_POINTS) return prl_error(GL_INVALID_VALUE, "zortxgen", 900);
  PrlTexUnit *u = prl_cur_unit(prlGc);
  u->detail_count = 2 * n;
  if (n) memcpy(u->detail_func, points, sizeof(float) * 2 * size_t(n));
}

void __glim_GetDetailTexFuncSGIS(GLenum, GLfloat *points) {
  PrlTexUnit *u = prl_cur_unit(prlGc);
  memcpy(points, u->detail_func, sizeof(float) * size_t(u->detail_count));
}
