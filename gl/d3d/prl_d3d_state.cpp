// The state realisers and device-facing executors of the shared library on
// Direct3D. Each executor validates and stores through the core's standard
// form, then makes the device follow; the realisers read the context.

#include "prl_d3d_state.h"

#include <cmath>

// Carries GL state over to Direct3D render states along two paths. Executors hand the caller's
// arguments to the core and then send the matching device values, while realisers read the current
// context and send what it holds. Alpha, blend and cull values pass through cached copies in the
// shared device record; depth and fog values go straight out. After a device is replaced, the
// copies must be reset before new state is set, or values equal to the old ones would not reach
// it.
PrlD3dState prl_d3d_state;

namespace {

struct PrlD3dMap {
  GLenum gl;
  uint32_t d3d;
};

const PrlD3dMap prl_d3d_compare[] = {
    {GL_NEVER, 1},   {GL_LESS, 2},     {GL_EQUAL, 3},  {GL_LEQUAL, 4},
    {GL_GREATER, 5}, {GL_NOTEQUAL, 6}, {GL_GEQUAL, 7}, {GL_ALWAYS, 8},
};

const PrlD3dMap prl_d3d_blend[] = {
    {GL_ZERO, 1},           {GL_ONE, 2},
    {GL_SRC_COLOR, 3},      {GL_ONE_MINUS_SRC_COLOR, 4},
    {GL_SRC_ALPHA, 5},      {GL_ONE_MINUS_SRC_ALPHA, 6},
    {GL_DST_ALPHA, 7},      {GL_ONE_MINUS_DST_ALPHA, 8},
    {GL_DST_COLOR, 9},      {GL_ONE_MINUS_DST_COLOR, 10},
    {GL_SRC_ALPHA_SATURATE, 11},
};

// A linear search that returns 0 when nothing matches. Zero can serve as "no match" because both
// tables number their device values from 1; GL_LEQUAL, for instance, finds 4.
uint32_t lookup(const PrlD3dMap *map, size_t n, GLenum v) {
  for (size_t i = 0; i < n; i++)
    if (map[i].gl == v) return map[i].d3d;
  return 0;
}

void send(uint32_t state, uint32_t value) {
  PrlD3dState *d = &prl_d3d_state;
  if (d->noop || !d->SetRenderState) return;
  d->SetRenderState(d->device, state, value);
}

// Sends through a cached copy: only a value that differs from the copy.
void send_cached(uint32_t *copy, uint32_t state, uint32_t value) {
  // The copy is updated whether or not send passes the value on. A value dropped there therefore
  // counts as sent, and setting it again does nothing until the copy changes or is reset.
  if (*copy == value) return;
  *copy = value;
  send(state, value);
}
void send_cached_flag(uint8_t *copy, uint32_t state, int on) {
  // Reduced to 0 or 1 so that different nonzero arguments compare equal and none can match the
  // reset value 0xFF.
  uint8_t v = on ? 1 : 0;
  if (*copy == v) return;
  *copy = v;
  send(state, v);
}

uint32_t float_bits(float f) {
  uint32_t u;
  // The render state takes a float as its bit pattern, not as a converted number: 1.0f goes out as
  // 0x3F800000.
  memcpy(&u, &f, 4);
  return u;
}

// A colour component times 255, truncated, as a byte of the fog colour.
uint32_t fog_byte(float c) {
  float v = c * 255.0f;
  // Written as a negated comparison so that NaN also ends here and never reaches the integer
  // conversion. A component of 0.5 gives 127.5 and so 127.
  if (!(v > 0.0f)) return 0;
  return v >= 255.0f ? 255u : uint32_t(v);
}

}  // namespace

void prl_d3d_state_reset() {
  PrlD3dState *d = &prl_d3d_state;
  // No comparison, blend or cull value produced here is all ones, and a flag is only 0 or 1, so
  // the next such value differs from its copy and is sent.
  d->alpha_ref = d->alpha_func = d->src_blend = d->dest_blend = d->cull_mode = 0xFFFFFFFFu;
  d->alpha_test_enable = d->blend_enable = 0xFF;
}

uint32_t prl_d3d_compare_func(GLenum func) {
  return lookup(prl_d3d_compare, sizeof prl_d3d_compare / sizeof *prl_d3d_compare, func);
}
uint32_t prl_d3d_blend_factor(GLenum factor) {
  return lookup(prl_d3d_blend, sizeof prl_d3d_blend / sizeof *prl_d3d_blend, factor);
}
uint32_t prl_d3d_alpha_ref(float ref) {
  // Computed in double, so the upper bound below can be compared exactly before the conversion. A
  // reference of 0.5 gives 128, and 1.0 gives 256 rather than 255.
  double v = std::trunc(double(ref) * 256.0);
  if (!(v > 0.0)) return 0;  // negative and NaN references: never passes less
  return v >= 4294967295.0 ? 0xFFFFFFFFu : uint32_t(v);
}

// ---------------------------------------------------------------------------
// Realisers
// ---------------------------------------------------------------------------

void RXP_prl_update_depth_state() {
  const GlContext *gc = prlGc;
  if (gc->a.en.enable & PRL_EN_DEPTH_TEST) {
    send(D3DRENDERSTATE_ZENABLE, 1);
    send(D3DRENDERSTATE_ZWRITEENABLE, gc->a.depth.mask ? 1 : 0);
  } else {
    send(D3DRENDERSTATE_ZENABLE, 0);
    // GL leaves the depth buffer unwritten while the depth test is off, so writes are switched off
    // too. The mask in the context is untouched and applies again once the test is enabled.
    send(D3DRENDERSTATE_ZWRITEENABLE, 0);
  }
}

void RXP_prl_update_fog_state() {
  GlContext *gc = prlGc;
  PrlFogState *f = &gc->a.fog;
  if (!(gc->a.en.enable & PRL_EN_FOG)) {
    // The changed flags stay set on this path, so parameters altered while fog is off are sent
    // when it is next realised as enabled.
    send(D3DRENDERSTATE_FOGENABLE, 0);
    return;
  }
  send(D3DRENDERSTATE_FOGENABLE, 1);
  if (f->params_changed) {
    f->params_changed = 0;
    // The device's fog table runs over depth scaled by the near distance.
    float near_d = gc->persp_near != 0.0f ? gc->persp_near : 1.0f;
    if (f->mode == GL_LINEAR) {
      send(D3DRENDERSTATE_FOGTABLESTART, float_bits(f->start / near_d));
      send(D3DRENDERSTATE_FOGTABLEEND, float_bits(f->end / near_d));
    }
  }
  if (f->color_changed) {
    f->color_changed = 0;
    // Packed with red in bits 16 to 23, green in 8 to 15 and blue in the low byte: (1, 0.5, 0)
    // becomes 0xFF7F00.
    send(D3DRENDERSTATE_FOGCOLOR,
         fog_byte(f->color[0]) << 16 | fog_byte(f->color[1]) << 8 | fog_byte(f->color[2]));
  }
}

void rxp_prl_polygon_cull_state() {
  GlContext *gc = prlGc;
  // The sign is needed even with culling disabled, because it is still stored for the core below.
  // A sign of 1 with handedness set sends D3DCULL_CCW when culling is on, yet stores -1.
  float sign = RXP_prl_cull_sign(gc);
  uint32_t mode = !(gc->a.en.enable & PRL_EN_CULL_FACE) ? D3DCULL_NONE
                  : sign >= 0.0f                         ? D3DCULL_CCW
                                                         : D3DCULL_CW;
  send_cached(&prl_d3d_state.cull_mode, D3DRENDERSTATE_CULLMODE, mode);
  // The core's own face test reads the sign with the projection's
  // handedness included; the device value never does.
  gc->a.polygon.cull_sign = gc->handedness ? -sign : sign;
}

void RXP_prl_realize_glScissor() {
  const GlContext *gc = prlGc;
  const PrlScissorState *s = &gc->a.scissor;
  if (gc->a.en.enable & PRL_EN_SCISSOR_TEST)
    d3dClipWindow(s->x, s->y, s->width, s->height);
  else
    d3dClipWindow(0, 0, prl_d3d_state.window_width, prl_d3d_state.window_height);
}

// Texture state reaches Direct3D through the binding and the renderers.
void RXP_prl_update_texture_state() {}

void RXP_prl_be_alpha_test_enable(int on) {
  send_cached_flag(&prl_d3d_state.alpha_test_enable, D3DRENDERSTATE_ALPHATESTENABLE, on);
}
void RXP_prl_be_blend_enable(int on) {
  send_cached_flag(&prl_d3d_state.blend_enable, D3DRENDERSTATE_ALPHABLENDENABLE, on);
}

// ---------------------------------------------------------------------------
// Executors
// ---------------------------------------------------------------------------

void __glim_AlphaFunc(GLenum func, GLclampf ref) {
  // A nonzero result from the core ends the call before the device or the cached copies are
  // touched.
  if (RXP_prl_std_AlphaFunc(func, ref) != 0) return;
  send_cached(&prl_d3d_state.alpha_ref, D3DRENDERSTATE_ALPHAREF, prl_d3d_alpha_ref(ref));
  send_cached(&prl_d3d_state.alpha_func, D3DRENDERSTATE_ALPHAFUNC, prl_d3d_compare_func(func));
}

void __glim_BlendFunc(GLenum sfactor, GLenum dfactor) {
  if (RXP_prl_std_BlendFunc(sfactor, dfactor) != 0) return;
  send_cached(&prl_d3d_state.src_blend, D3DRENDERSTATE_SRCBLEND, prl_d3d_blend_factor(sfactor));
  send_cached(&prl_d3d_state.dest_blend, D3DRENDERSTATE_DESTBLEND, prl_d3d_blend_factor(dfactor));
}

void __glim_DepthFunc(GLenum func) {
  if (RXP_prl_std_DepthFunc(func) != 0) return;
  // Here checking and storing are separate core calls, with the send between them. The value has
  // no cached copy, so it is sent on every accepted call.
  send(D3DRENDERSTATE_ZFUNC, prl_d3d_compare_func(func));
  RXP_prl_std_DepthFunc_store(func);
}

void __glim_DepthMask(GLboolean flag) {
  RXP_prl_std_DepthMask(flag);
  // With the depth test off the mask is only stored; RXP_prl_update_depth_state sends it when it
  // next runs with the test on.
  if (prlGc->a.en.enable & PRL_EN_DEPTH_TEST) send(D3DRENDERSTATE_ZWRITEENABLE, flag ? 1 : 0);
}

void __glim_DrawBuffer(GLenum mode) {
  if (RXP_prl_std_DrawBuffer(mode) != 0) return;
  bool front = mode == GL_NONE || mode == GL_FRONT_LEFT || mode == GL_FRONT_RIGHT ||
               mode == GL_FRONT || mode == GL_FRONT_AND_BACK;
  d3dSingleBuffer(front ? 1 : 0);
}

void __glim_Clear(GLbitfield mask) {
  // Bits other than colour and depth are ignored.
  d3dBufferClear((mask & GL_COLOR_BUFFER_BIT) ? 1 : 0, (mask & GL_DEPTH_BUFFER_BIT) ? 1 : 0);
}

void __glim_ClearColor(GLclampf r, GLclampf g, GLclampf b, GLclampf a) {
  RXP_prl_std_ClearColor(r, g, b, a);
  d3dClearColor(r, g, b);
}

void __glim_ClearDepth(GLclampd depth) { RXP_prl_std_ClearDepth(depth); }

// The shared library's device has no colour mask: only the context keeps it.
void __glim_ColorMask(GLboolean r, GLboolean g, GLboolean b, GLboolean a) {
  RXP_prl_std_ColorMask(r, g, b, a);
}

void __glim_BindTexture(GLenum target, GLuint name) { RXP_prl_std_BindTexture(target, name); }

void __glim_TexParameterfv(GLenum target, GLenum pname, const GLfloat *params) {
  RXP_prl_std_TexParameterfv(target, pname, params);
}

const GLubyte *__glim_GetString(GLenum name) { return RXP_prl_std_GetString(name); }

// lanthor tells Windows 98 from Windows 95 in its operating-system string.
const int RXP_prl_os_string_tells_win98 = 1;
