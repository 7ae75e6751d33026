// Recorders: while a display list is open each dispatching entry turns its
// call into one record of the open list. Per-vertex attributes (normal,
// colour, material, texture coordinates) go through a deferral rule so that
// a value set many times between primitives is written once.

#include "prl_local.h"

namespace {

// A fixed-size record built on the stack, then appended in one piece.
struct PrlRec {
  uint8_t b[96];
  uint32_t n = 0;
  PrlRec &u(uint32_t v) {
    prl_put_u32(b + n, v);
    n += 4;
    return *this;
  }
  PrlRec &i(int32_t v) { return u(uint32_t(v)); }
  PrlRec &f(float v) {
    prl_put_f32(b + n, v);
    n += 4;
    return *this;
  }
  PrlRec &d(double v) {
    prl_put_f64(b + n, v);
    n += 8;
    return *this;
  }
  PrlRec &fv(const float *v, int count) {
    for (int k = 0; k < count; k++) f(v[k]);
    return *this;
  }
  void emit(uint32_t op) { prl_list_add_record(op, b, n, nullptr, 0, 0); }
};

float clamp01(float v) { return v > 1.0f ? 1.0f : (v >= 0.0f ? v : 0.0f); }
double clamp01d(double v) { return v > 1.0 ? 1.0 : (v >= 0.0 ? v : 0.0); }

int prl_unpack_alignment(GlContext *gc) {
  int a = gc->unpack.alignment;
  return a >= 1 ? a : 1;
}

uint64_t round_up(uint64_t v, uint64_t a) { return (v + a - 1) / a * a; }

bool prl_warned_teximage, prl_warned_texsubimage;

// Deferral rule shared by the attribute recorders. Returns true when the
// record is to be written now.
bool prl_attr_record_now(GlContext *gc, uint32_t bit) {
  if (gc->in_begin) gc->attr_mask |= bit;
  if (gc->pool_count < 1 || (bit & gc->facelist_mask)) {
    gc->pending_update |= bit;
    return false;
  }
  return true;
}

uint32_t prl_material_bit(GLenum pname) {
  switch (pname) {
    case GL_AMBIENT: return PRL_ATTR_AMBIENT;
    case GL_DIFFUSE: return PRL_ATTR_DIFFUSE;
    case GL_SPECULAR: return PRL_ATTR_SPECULAR;
    case GL_EMISSION: return PRL_ATTR_EMISSION;
    case GL_SHININESS: return PRL_ATTR_SHININESS;
    case GL_AMBIENT_AND_DIFFUSE: return PRL_ATTR_AMBIENT | PRL_ATTR_DIFFUSE;
    default: return 0;
  }
}

// --- State set again -------------------------------------------------------
// Models, the OpenFlight loader's polygons among them, set their whole state
// before every polygon: the culling, the texture and its environment, the
// lighting and the material. Recorded each time, every record would close
// the block of faces before it, and a list would replay one block (and its
// set-up) per polygon. A call that sets what the list itself last set is
// left out instead, and a switch is recorded only when a record or faces
// follow it: one turned off around a polygon and on again after it, with
// no faces between, costs nothing.

// The switches whose second setting is left out: those models set around
// each polygon.
bool prl_set_cap_tracked(GLenum cap) {
  switch (cap) {
    case GL_CULL_FACE: case GL_TEXTURE_2D: case GL_LIGHTING: case GL_DEPTH_TEST: case GL_BLEND:
    case GL_ALPHA_TEST: case GL_FOG:
      return true;
    default:
      return false;
  }
}

// Notes a tracked switch as asked for; it is recorded later, and only
// where it changes what the list has set (prl_list_write_switches).
bool prl_set_want(GLenum cap, bool on) {
  PrlListSet &k = prlGc->dlos.set;
  if (!prl_set_cap_tracked(cap)) return false;
  for (int i = 0; i < k.wants; i++)
    if (k.want[i] == cap) {
      k.want_on[i] = on;
      return true;
    }
  if (k.wants == PrlListSet::kCaps) return false;  // recorded now (more than are tracked)
  k.want[k.wants] = cap;
  k.want_on[k.wants++] = on;
  return true;
}

// Whether the switch is already as asked; records it as set otherwise.
bool prl_set_cap(GLenum cap, bool on) {
  PrlListSet &k = prlGc->dlos.set;
  if (!prl_set_cap_tracked(cap)) return false;
  for (int i = 0; i < k.caps; i++) {
    if (k.cap[i] != cap) continue;
    if (k.cap_on[i] == on) return true;
    k.cap_on[i] = on;
    return false;
  }
  if (k.caps < PrlListSet::kCaps) {
    k.cap[k.caps] = cap;
    k.cap_on[k.caps++] = on;
  }
  return false;
}

// What a called list or a popped attribute group may change (the switches
// asked for before it were written before its record).
void prl_set_forget() { prlGc->dlos.set = PrlListSet{}; }

// The material colours are also changed by colours where colour material
// is on, which the list cannot know of at replay: a colour, or a block of
// faces with colours or material colours of their own, forgets them.
bool prl_pool_sets_material(const GlContext *gc) {
  return gc->pool_count > 0 && (gc->facelist_mask & (PRL_ATTR_COLOR | PRL_ATTR_MATERIAL));
}

// Image bytes of a texture image in the unpack layout; -1 after an error.
int64_t prl_image_bytes(GlContext *gc, GLsizei width, GLsizei height, GLenum format,
                        GLenum type) {
  int comps = prl_format_components(format);
  if (comps < 0) {
    prl_error(GL_INVALID_VALUE, "slctxgen", 120);
    return -1;
  }
  if (comps == 0) {
    prl_error(GL_INVALID_ENUM, "slctxgen", 124);
    return -1;
  }
  int bytes = prl_type_bytes(type);
  if (bytes == 0) {
    prl_error(GL_INVALID_ENUM, "slctxgen", 129);
    return -1;
  }
  if (width <= 0 || height <= 0) return 0;
  uint64_t row = round_up(uint64_t(width) * comps * bytes, prl_unpack_alignment(gc));
  return int64_t(row * uint64_t(height));
}

}  // namespace

bool prl_list_switches_change() {
  const PrlListSet &k = prlGc->dlos.set;
  for (int i = 0; i < k.wants; i++) {
    int known = -1;
    for (int j = 0; j < k.caps; j++)
      if (k.cap[j] == k.want[i]) known = k.cap_on[j];
    if (known != k.want_on[i]) return true;
  }
  return false;
}

void prl_list_write_switches() {
  PrlListSet &k = prlGc->dlos.set;
  if (!k.wants || k.hold) return;
  // Taken off the list first: the records written here come back through
  // RXP_prl_display_list_alloc, which writes the switches still asked for.
  const PrlListSet asked = k;
  k.wants = 0;
  for (int i = 0; i < asked.wants; i++) {
    const bool on = asked.want_on[i] != 0;
    if (prl_set_cap(asked.want[i], on)) continue;
    PrlRec().u(asked.want[i]).emit(on ? RXK_PRL_OP_glEnable : RXK_PRL_OP_glDisable);
  }
}

void prl_list_compile_reset_warnings() {
  prl_warned_teximage = prl_warned_texsubimage = false;
}

int prl_format_components(GLenum format) {
  switch (format) {
    case 1: case GL_DEPTH_COMPONENT: case GL_RED: case GL_GREEN: case GL_BLUE: case GL_ALPHA:
    case GL_LUMINANCE:
      return 1;
    case 2: case GL_LUMINANCE_ALPHA: return 2;
    case 3: case GL_RGB: case GL_BGR_EXT: return 3;
    case 4: case GL_RGBA: case GL_ABGR_EXT: case GL_BGRA_EXT: return 4;
    case GL_COLOR_INDEX: case GL_STENCIL_INDEX: return -1;
    default: return 0;
  }
}

int prl_type_bytes(GLenum type) {
  switch (type) {
    case GL_BYTE: case GL_UNSIGNED_BYTE: return 1;
    case GL_SHORT: case GL_UNSIGNED_SHORT: return 2;
    case GL_INT: case GL_UNSIGNED_INT: case GL_FLOAT: return 4;
    default: return 0;
  }
}

void __gllc_AlphaFunc(GLenum func, GLclampf ref) {
  PrlRec().u(func).f(ref).emit(RXK_PRL_OP_glAlphaFunc);
}
void __gllc_BindTexture(GLenum target, GLuint texture) {
  PrlListSet &k = prlGc->dlos.set;
  const bool known = target == GL_TEXTURE_1D || target == GL_TEXTURE_2D;
  if (known && k.bound_target == target && k.bound == texture) return;
  PrlRec().u(target).u(texture).emit(RXK_PRL_OP_glBindTexture);
  k.bound_target = known ? target : 0;
  k.bound = texture;
}

void __gllc_Bitmap(GLsizei width, GLsizei height, GLfloat xorig, GLfloat yorig, GLfloat xmove,
                   GLfloat ymove, const GLubyte *bitmap) {
  GlContext *gc = prlGc;
  uint64_t bytes = 0;
  if (width > 0 && height > 0)
    bytes = uint64_t(height) * round_up((uint64_t(width) + 7) / 8, prl_unpack_alignment(gc));
  PrlRec r;
  r.i(width).i(height).f(xorig).f(yorig).f(xmove).f(ymove);
  // Bitmap bytes are not padded: the next record may start unaligned.
  prl_list_add_record(RXK_PRL_OP_glBitmap, r.b, r.n, bitmap, bytes, 0);
}

void __gllc_BlendFunc(GLenum sfactor, GLenum dfactor) {
  PrlRec().f(float(sfactor)).f(float(dfactor)).emit(RXK_PRL_OP_glBlendFunc);
}
void __gllc_CallList(GLuint list) {
  PrlRec().u(list).emit(RXK_PRL_OP_glCallList);
  prl_set_forget();
}

void __gllc_CallLists(GLsizei n, GLenum type, const GLvoid *lists) {
  uint32_t size;
  switch (type) {
    case GL_BYTE: case GL_UNSIGNED_BYTE: size = 1; break;
    case GL_SHORT: case GL_UNSIGNED_SHORT: case GL_2_BYTES: size = 2; break;
    case GL_3_BYTES: size = 3; break;
    default: size = 4; break;
  }
  uint64_t bytes = n > 0 ? uint64_t(n) * size : 0;
  PrlRec r;
  r.i(n).u(type);
  prl_list_add_record(RXK_PRL_OP_glCallLists, r.b, r.n, lists, bytes, 1);
  prl_set_forget();
}

void __gllc_Clear(GLbitfield mask) { PrlRec().u(mask).emit(RXK_PRL_OP_glClear); }
void __gllc_ClearColor(GLclampf r, GLclampf g, GLclampf b, GLclampf a) {
  PrlRec().f(clamp01(r)).f(clamp01(g)).f(clamp01(b)).f(clamp01(a)).emit(RXK_PRL_OP_glClearColor);
}
void __gllc_ClearDepth(GLclampd depth) {
  PrlRec().d(clamp01d(depth)).emit(RXK_PRL_OP_glClearDepth);
}
void __gllc_ClearIndex(GLfloat c) { PrlRec().i(int32_t(c)).emit(RXK_PRL_OP_glClearIndex); }
void __gllc_ClearStencil(GLint s) { PrlRec().i(s).emit(RXK_PRL_OP_glClearStencil); }

void __gllc_Color4fv(const GLfloat *v) {
  GlContext *gc = prlGc;
  gc->dlos.set.material = 0;
  // Between the primitives of an open block of faces, a colour makes the
  // colour one of the block's attributes per vertex instead of closing the
  // block: its faces so far all have the colour before this one (a colour
  // that is not per vertex closes the block when it changes), and the
  // vertices that follow hold this one.
  if (!gc->in_begin && gc->pool_count > 0) gc->facelist_mask |= PRL_ATTR_COLOR;
  if (prl_attr_record_now(gc, PRL_ATTR_COLOR)) PrlRec().fv(v, 4).emit(RXK_PRL_OP_glColorfv);
  memcpy(gc->dlos.color, v, sizeof(float) * 4);
  if (gc->dlos.cm_enabled) __gllc_Materialfv(gc->dlos.cm_face, gc->dlos.cm_mode, v);
}

void __gllc_ColorMask(GLboolean r, GLboolean g, GLboolean b, GLboolean a) {
  PrlRec rec;
  rec.b[0] = r;  // four bytes of one word
  rec.b[1] = g;
  rec.b[2] = b;
  rec.b[3] = a;
  rec.n = 4;
  rec.emit(RXK_PRL_OP_glColorMask);
}

void __gllc_ColorMaterial(GLenum face, GLenum mode) {
  PrlRec().u(face).u(mode).emit(RXK_PRL_OP_glColorMaterial);
  prlGc->dlos.set.material = 0;
  prlGc->dlos.cm_face = face;
  prlGc->dlos.cm_mode = mode;
}

void __gllc_CullFace(GLenum mode) { PrlRec().u(mode).emit(RXK_PRL_OP_glCullFace); }

void __gllc_DeleteTextures(GLsizei n, const GLuint *textures) {
  uint64_t bytes = n > 0 ? uint64_t(n) * 4 : 0;
  PrlRec r;
  r.i(n);
  prl_list_add_record(RXK_PRL_OP_glDeleteTextures, r.b, r.n, textures, bytes, 1);
  prlGc->dlos.set.bound_target = 0;
}

void __gllc_DepthFunc(GLenum func) { PrlRec().u(func).emit(RXK_PRL_OP_glDepthFunc); }
void __gllc_DepthMask(GLboolean flag) { PrlRec().u(flag & 0xFF).emit(RXK_PRL_OP_glDepthMask); }
void __gllc_DepthRange(GLclampd n, GLclampd f) {
  PrlRec().d(n).d(f).emit(RXK_PRL_OP_glDepthRange);
}

void __gllc_DetailTexFuncSGIS(GLenum target, GLsizei n, const GLfloat *points) {
  uint64_t bytes = n > 0 ? uint64_t(n) * 8 : 0;
  PrlRec r;
  r.u(target).i(n);
  prl_list_add_record(RXK_PRL_OP_DetailTexFuncSGIS, r.b, r.n, points, bytes, 1);
}

void __gllc_Disable(GLenum cap) {
  if (prl_set_want(cap, false)) return;
  PrlRec().u(cap).emit(RXK_PRL_OP_glDisable);
  prl_set_cap(cap, false);
  if (cap == GL_COLOR_MATERIAL) {
    prlGc->dlos.cm_enabled = 0;
    prlGc->dlos.set.material = 0;
  }
}
void __gllc_Enable(GLenum cap) {
  if (prl_set_want(cap, true)) return;
  PrlRec().u(cap).emit(RXK_PRL_OP_glEnable);
  prl_set_cap(cap, true);
  if (cap == GL_COLOR_MATERIAL) {
    prlGc->dlos.cm_enabled = 1;
    prlGc->dlos.set.material = 0;
  }
}
void __gllc_DrawBuffer(GLenum mode) { PrlRec().u(mode).emit(RXK_PRL_OP_glDrawBuffer); }

void __gllc_Fogfv(GLenum pname, const GLfloat *params) {
  int count = 0;
  switch (pname) {
    case GL_FOG_INDEX: case GL_FOG_DENSITY: case GL_FOG_START: case GL_FOG_END: case GL_FOG_MODE:
      count = 1;
      break;
    case GL_FOG_COLOR: count = 4; break;
  }
  PrlRec().u(pname).i(count).fv(params, count).emit(RXK_PRL_OP_glFogfv);
}

void __gllc_FrontFace(GLenum mode) { PrlRec().u(mode).emit(RXK_PRL_OP_glFrontFace); }
void __gllc_Hint(GLenum target, GLenum mode) {
  PrlRec().f(float(target)).f(float(mode)).emit(RXK_PRL_OP_glHint);
}

void __gllc_LightModelfv(GLenum pname, const GLfloat *params) {
  int count;
  switch (pname) {
    case GL_LIGHT_MODEL_LOCAL_VIEWER: case GL_LIGHT_MODEL_TWO_SIDE: count = 1; break;
    case GL_LIGHT_MODEL_AMBIENT: count = 4; break;
    default: return prl_error(GL_INVALID_ENUM, "slclight", 60);
  }
  PrlRec().u(pname).fv(params, count).emit(RXK_PRL_OP_glLightModelfv);
}

void __gllc_Lightfv(GLenum light, GLenum pname, const GLfloat *params) {
  int count;
  switch (pname) {
    case GL_AMBIENT: case GL_DIFFUSE: case GL_SPECULAR: case GL_POSITION: count = 4; break;
    case GL_SPOT_DIRECTION: count = 3; break;
    case GL_SPOT_EXPONENT: case GL_SPOT_CUTOFF: case GL_CONSTANT_ATTENUATION:
    case GL_LINEAR_ATTENUATION: case GL_QUADRATIC_ATTENUATION:
      count = 1;
      break;
    default: return prl_error(GL_INVALID_ENUM, "slclight", 95);
  }
  PrlRec().u(light).u(pname).fv(params, count).emit(RXK_PRL_OP_glLightfv);
}

void __gllc_LineStipple(GLint factor, GLushort pattern) {
  PrlRec().i(factor).u(pattern).emit(RXK_PRL_OP_glLineStipple);
}
void __gllc_LineWidth(GLfloat width) { PrlRec().f(width).emit(RXK_PRL_OP_glLineWidth); }
void __gllc_ListBase(GLuint base) { PrlRec().u(base).emit(RXK_PRL_OP_glListBase); }
void __gllc_LoadIdentity() { PrlRec().emit(RXK_PRL_OP_glLoadIdentity); }
void __gllc_LoadMatrixf(const GLfloat *m) { PrlRec().fv(m, 16).emit(RXK_PRL_OP_glLoadMatrix); }

void __gllc_Materialfv(GLenum face, GLenum pname, const GLfloat *params) {
  GlContext *gc = prlGc;
  uint32_t bit = prl_material_bit(pname);
  int count = pname == GL_SHININESS ? 1 : 4;
  // The front colours the list has set, given again: nothing to record
  // (and nothing to change in the shadow).
  PrlListSet &k = gc->dlos.set;
  if (prl_pool_sets_material(gc)) k.material = 0;
  if (face == GL_FRONT && bit && (k.material & bit) == bit && !gc->in_begin) {
    bool same = true;
    for (uint32_t b = PRL_ATTR_AMBIENT; b <= PRL_ATTR_SHININESS; b <<= 1)
      if (bit & b) same = same && memcmp(prl_list_shadow_of(gc, b), params, sizeof(float) * size_t(count)) == 0;
    if (same) return;
  }
  // Only the front colours are known; a call for the back or both faces
  // forgets them.
  if (face == GL_FRONT && !gc->in_begin)
    k.material |= bit;
  else
    k.material &= ~bit;
  if (prl_attr_record_now(gc, bit)) {
    float v[4] = {0, 0, 0, 0};
    memcpy(v, params, sizeof(float) * count);
    PrlRec().u(face).u(pname).fv(v, 4).emit(RXK_PRL_OP_glMaterialfv);
  }
  PrlMaterial *m = &gc->dlos.material;
  switch (pname) {
    case GL_AMBIENT: memcpy(m->ambient, params, 16); break;
    case GL_DIFFUSE: memcpy(m->diffuse, params, 16); break;
    case GL_SPECULAR: memcpy(m->specular, params, 16); break;
    case GL_EMISSION: memcpy(m->emission, params, 16); break;
    case GL_SHININESS: m->shininess = params[0]; break;
    case GL_AMBIENT_AND_DIFFUSE:
      memcpy(m->ambient, params, 16);
      memcpy(m->diffuse, params, 16);
      break;
  }
}

void __gllc_MatrixMode(GLenum mode) { PrlRec().u(mode).emit(RXK_PRL_OP_glMatrixMode); }
void __gllc_MultMatrixf(const GLfloat *m) { PrlRec().fv(m, 16).emit(RXK_PRL_OP_glMultMatrix); }

void __gllc_MultiTexCoord4fvSGIS(GLenum target, const GLfloat *v) {
  GlContext *gc = prlGc;
  int set = target == GL_TEXTURE0_SGIS ? 0 : 1;
  uint32_t bit = set ? PRL_ATTR_TEX1 : PRL_ATTR_TEX0;
  if (gc->in_begin) gc->attr_mask |= bit;
  if (gc->pool_count < 1 || (gc->dlos.texcoord_bit & gc->facelist_mask))
    gc->pending_update |= bit;
  else
    PrlRec().u(target).f(v[0]).f(v[1]).f(0).f(1).emit(RXK_PRL_OP_MultiTexCoord4fvSGIS);
  float *t = gc->dlos.texcoord[set];
  t[0] = v[0];
  t[1] = v[1];
  t[2] = 0;
  t[3] = 1;
}

void __gllc_Normal3fv(const GLfloat *v) {
  GlContext *gc = prlGc;
  // As a colour between the primitives of an open block (__gllc_Color4fv).
  if (!gc->in_begin && gc->pool_count > 0) gc->facelist_mask |= PRL_ATTR_NORMAL;
  if (prl_attr_record_now(gc, PRL_ATTR_NORMAL)) PrlRec().fv(v, 3).emit(RXK_PRL_OP_glNormal);
  memcpy(gc->dlos.normal, v, sizeof(float) * 3);
}

void __gllc_PointSize(GLfloat size) { PrlRec().f(size).emit(RXK_PRL_OP_glPointSize); }
void __gllc_PolygonMode(GLenum face, GLenum mode) {
  PrlRec().u(face).u(mode).emit(RXK_PRL_OP_glPolygonMode);
}
void __gllc_PopAttrib() {
  PrlRec().emit(RXK_PRL_OP_glPopAttrib);
  prl_set_forget();
}
void __gllc_PopMatrix() { PrlRec().emit(RXK_PRL_OP_glPopMatrix); }
void __gllc_PushAttrib(GLbitfield mask) { PrlRec().u(mask).emit(RXK_PRL_OP_glPushAttrib); }
void __gllc_PushMatrix() { PrlRec().emit(RXK_PRL_OP_glPushMatrix); }

void __gllc_RasterPos4fv(const GLfloat *v) {
  // The raster colour replays after the colour it follows.
  RXP_prl_flush_update_list(PRL_ATTR_COLOR);
  PrlRec().fv(v, 4).emit(RXK_PRL_OP_glRasterPos4f);
}

void __gllc_ReadBuffer(GLenum mode) { PrlRec().u(mode).emit(RXK_PRL_OP_glReadBuffer); }
void __gllc_Scalef(GLfloat x, GLfloat y, GLfloat z) {
  PrlRec().f(x).f(y).f(z).emit(RXK_PRL_OP_glScale);
}
void __gllc_Scissor(GLint x, GLint y, GLsizei width, GLsizei height) {
  PrlRec().f(float(x)).f(float(y)).f(float(width)).f(float(height)).emit(RXK_PRL_OP_glScissor);
}
void __gllc_SelectTextureSGIS(GLenum target) {
  PrlRec().u(target).emit(RXK_PRL_OP_SelectTextureSGIS);
  // The texture switches, binding and environment known are the other
  // unit's.
  prl_set_forget();
}
void __gllc_SelectTextureCoordSetSGIS(GLenum target) {
  PrlRec().u(target).emit(RXK_PRL_OP_SelectTextureCoordSetSGIS);
  // Later texture coordinates of this list address the selected set.
  prlGc->dlos.texcoord_set = target == GL_TEXTURE0_SGIS ? 0 : 1;
  prlGc->dlos.texcoord_bit = target == GL_TEXTURE0_SGIS ? PRL_ATTR_TEX0 : PRL_ATTR_TEX1;
}
void __gllc_SelectTextureTransformSGIS(GLenum target) {
  PrlRec().u(target).emit(RXK_PRL_OP_SelectTextureTransformSGIS);
}
void __gllc_ShadeModel(GLenum mode) { PrlRec().u(mode).emit(RXK_PRL_OP_glShadeModel); }
void __gllc_StencilFunc(GLenum func, GLint ref, GLuint mask) {
  PrlRec().u(func).i(ref).u(mask).emit(RXK_PRL_OP_glStencilFunc);
}
void __gllc_StencilMask(GLuint mask) { PrlRec().u(mask).emit(RXK_PRL_OP_glStencilMask); }
void __gllc_StencilOp(GLenum fail, GLenum zfail, GLenum zpass) {
  PrlRec().u(fail).u(zfail).u(zpass).emit(RXK_PRL_OP_glStencilOp);
}

void __gllc_TexCoord2fv(const GLfloat *v) {
  GlContext *gc = prlGc;
  if (prl_attr_record_now(gc, gc->dlos.texcoord_bit))
    PrlRec().f(v[0]).f(v[1]).emit(RXK_PRL_OP_glTexCoord2);
  float *t = gc->dlos.texcoord[gc->dlos.texcoord_set];
  t[0] = v[0];
  t[1] = v[1];
  t[2] = 0;
  t[3] = 1;
}

void __gllc_TexEnvfv(GLenum target, GLenum pname, const GLfloat *params) {
  int count;
  switch (pname) {
    case GL_TEXTURE_ENV_MODE: case GL_TEXTURE_ENV_COORD_SET_SGIS: count = 1; break;
    case GL_TEXTURE_ENV_COLOR: count = 4; break;
    default: return;
  }
  PrlListSet &k = prlGc->dlos.set;
  const bool mode = target == GL_TEXTURE_ENV && pname == GL_TEXTURE_ENV_MODE;
  if (mode && k.env_mode_known && memcmp(&k.env_mode, params, sizeof(float)) == 0) return;
  PrlRec().u(target).u(pname).fv(params, count).emit(RXK_PRL_OP_glTexEnvfv);
  if (mode) {
    k.env_mode_known = 1;
    k.env_mode = params[0];
  }
}

void __gllc_TexGenfv(GLenum coord, GLenum pname, const GLfloat *params) {
  int count;
  switch (pname) {
    case GL_TEXTURE_GEN_MODE: count = 1; break;
    case GL_OBJECT_PLANE: case GL_EYE_PLANE: count = 4; break;
    default: return prl_error(GL_INVALID_ENUM, "slctg", 70);
  }
  PrlRec().u(coord).u(pname).fv(params, count).emit(RXK_PRL_OP_glTexGenfv);
}

void __gllc_TexParameterfv(GLenum target, GLenum pname, const GLfloat *params) {
  int count;
  switch (pname) {
    case GL_TEXTURE_BORDER_COLOR: count = 4; break;
    case GL_TEXTURE_MAG_FILTER: case GL_TEXTURE_MIN_FILTER: case GL_TEXTURE_WRAP_S:
    case GL_TEXTURE_WRAP_T: case GL_DETAIL_TEXTURE_LEVEL_SGIS: case GL_DETAIL_TEXTURE_MODE_SGIS:
      count = 1;
      break;
    default: return prl_error(GL_INVALID_ENUM, "slctxgen", 200);
  }
  PrlRec().u(target).u(pname).fv(params, count).emit(RXK_PRL_OP_glTexParameterfv);
}

void __gllc_TexImage2D(GLenum target, GLint level, GLint internalformat, GLsizei width,
                       GLsizei height, GLint border, GLenum format, GLenum type,
                       const GLvoid *pixels) {
  int64_t bytes = prl_image_bytes(prlGc, width, height, format, type);
  if (bytes < 0) return;
  if (!prl_warned_teximage) {
    prl_warned_teximage = true;
    fprintf(stderr, "Prismel: warning: glTexImage2D in display list is inefficient\n");
  }
  PrlRec r;
  r.u(target).i(level).i(internalformat).i(width).i(height).i(border).u(format).u(type);
  prl_list_add_record(RXK_PRL_OP_glTexImage2D, r.b, r.n, pixels, uint64_t(bytes), 1);
}

void __gllc_TexSubImage2D(GLenum target, GLint level, GLint xoffset, GLint yoffset, GLsizei width,
                          GLsizei height, GLenum format, GLenum type, const GLvoid *pixels) {
  int64_t bytes = prl_image_bytes(prlGc, width, height, format, type);
  if (bytes < 0) return;
  if (!prl_warned_texsubimage) {
    prl_warned_texsubimage = true;
    fprintf(stderr, "Prismel: warning: glTexSubImage2D in display list is inefficient\n");
  }
  PrlRec r;
  r.u(target).i(level).i(xoffset).i(yoffset).i(width).i(height).u(format).u(type);
  prl_list_add_record(RXK_PRL_OP_glTexSubImage2D, r.b, r.n, pixels, uint64_t(bytes), 1);
}

void __gllc_Translatef(GLfloat x, GLfloat y, GLfloat z) {
  PrlRec().f(x).f(y).f(z).emit(RXK_PRL_OP_glTranslate);
}
void __gllc_Viewport(GLint x, GLint y, GLsizei width, GLsizei height) {
  PrlRec().f(float(x)).f(float(y)).f(float(width)).f(float(height)).emit(RXK_PRL_OP_glViewport);
}
