// The attribute stack: glPushAttrib saves groups of state as plain copies,
// glPopAttrib copies them back, repairs the enable bits of each group and
// makes the device follow what changed.

#include "prl_local.h"

namespace {

// Enable bits a group takes back from the saved enable word. Bits that no
// executor sets still travel with their group.
struct PrlAttribGroup {
  GLbitfield mask;
  uint32_t enable_bits;
  void (*copy)(PrlAttribState *dst, const PrlAttribState *src);
};

void cp_accum(PrlAttribState *d, const PrlAttribState *s) {
  memcpy(d->accum_clear, s->accum_clear, sizeof d->accum_clear);
}
void cp_color(PrlAttribState *d, const PrlAttribState *s) { d->colorbuf = s->colorbuf; }
void cp_current(PrlAttribState *d, const PrlAttribState *s) { d->current = s->current; }
void cp_depth(PrlAttribState *d, const PrlAttribState *s) { d->depth = s->depth; }
void cp_eval(PrlAttribState *d, const PrlAttribState *s) {
  d->eval_word = s->eval_word;
  d->en.eval_enable = s->en.eval_enable;
}
void cp_fog(PrlAttribState *d, const PrlAttribState *s) { d->fog = s->fog; }
void cp_hint(PrlAttribState *d, const PrlAttribState *s) { d->hint_word = s->hint_word; }
void cp_lighting(PrlAttribState *d, const PrlAttribState *s) {
  d->lighting = s->lighting;
  d->en.light_enable = s->en.light_enable;
}
void cp_line(PrlAttribState *d, const PrlAttribState *s) { d->line_width = s->line_width; }
void cp_list(PrlAttribState *d, const PrlAttribState *s) { d->list_base = s->list_base; }
void cp_pixel(PrlAttribState *d, const PrlAttribState *s) { d->read_buffer = s->read_buffer; }
void cp_point(PrlAttribState *d, const PrlAttribState *s) { d->point_size = s->point_size; }
void cp_polygon(PrlAttribState *d, const PrlAttribState *s) { d->polygon = s->polygon; }
void cp_stipple(PrlAttribState *d, const PrlAttribState *s) { d->stipple_word = s->stipple_word; }
void cp_scissor(PrlAttribState *d, const PrlAttribState *s) { d->scissor = s->scissor; }
void cp_stencil(PrlAttribState *d, const PrlAttribState *s) { d->stencil = s->stencil; }
void cp_texture(PrlAttribState *d, const PrlAttribState *s) { d->texture = s->texture; }
void cp_transform(PrlAttribState *d, const PrlAttribState *s) {
  d->transform = s->transform;
  d->en.tex_enable_unit = s->en.tex_enable_unit;
}
void cp_viewport(PrlAttribState *d, const PrlAttribState *s) { d->viewport = s->viewport; }

constexpr uint32_t PRL_EN_POLYGON_STIPPLE = 0x2000;
constexpr uint32_t PRL_EN_UNUSED_COLOR = 0x00F00000;  // four bits of the colour group
constexpr uint32_t PRL_EN_UNUSED_EVAL = 0x01000000;
constexpr uint32_t PRL_EN_UNUSED_LIGHT = 0x02000000;
constexpr uint32_t PRL_EN_UNUSED_LINE = 0x04000000;
constexpr uint32_t PRL_EN_UNUSED_POLYGON = 0x38000000;
constexpr uint32_t PRL_EN_UNUSED_TRANSFORM = 0x40000000;

const PrlAttribGroup prl_groups[] = {
    {GL_ACCUM_BUFFER_BIT, 0, cp_accum},
    {GL_COLOR_BUFFER_BIT, PRL_EN_ALPHA_TEST | PRL_EN_BLEND | PRL_EN_UNUSED_COLOR, cp_color},
    {GL_CURRENT_BIT, 0, cp_current},
    {GL_DEPTH_BUFFER_BIT, PRL_EN_DEPTH_TEST, cp_depth},
    {GL_EVAL_BIT, PRL_EN_UNUSED_EVAL, cp_eval},
    {GL_FOG_BIT, PRL_EN_FOG, cp_fog},
    {GL_HINT_BIT, 0, cp_hint},
    {GL_LIGHTING_BIT, PRL_EN_LIGHTING | PRL_EN_COLOR_MATERIAL | PRL_EN_UNUSED_LIGHT, cp_lighting},
    {GL_LINE_BIT, PRL_EN_LINE_SMOOTH | PRL_EN_UNUSED_LINE, cp_line},
    {GL_LIST_BIT, 0, cp_list},
    {GL_PIXEL_MODE_BIT, 0, cp_pixel},
    {GL_POINT_BIT, PRL_EN_POINT_SMOOTH, cp_point},
    {GL_POLYGON_BIT,
     PRL_EN_POLYGON_SMOOTH | PRL_EN_CULL_FACE | PRL_EN_POLYGON_STIPPLE | PRL_EN_UNUSED_POLYGON,
     cp_polygon},
    {GL_POLYGON_STIPPLE_BIT, PRL_EN_POLYGON_STIPPLE, cp_stipple},
    {GL_SCISSOR_BIT, PRL_EN_SCISSOR_TEST, cp_scissor},
    {GL_STENCIL_BUFFER_BIT, PRL_EN_STENCIL_TEST, cp_stencil},
    {GL_TEXTURE_BIT, 0, cp_texture},
    {GL_TRANSFORM_BIT, PRL_EN_UNUSED_TRANSFORM, cp_transform},
    {GL_VIEWPORT_BIT, 0, cp_viewport},
};

}  // namespace

void __glim_PushAttrib(GLbitfield mask) {
  GlContext *gc = prlGc;
  if (gc->in_begin) return prl_error(GL_INVALID_OPERATION, "zorattr", 41);
  if (gc->attrib_depth >= PRL_ATTRIB_DEPTH) return prl_error(GL_STACK_OVERFLOW, "zorattr", 48);
  PrlAttribEntry *e = &gc->attrib_stack[gc->attrib_depth++];
  e->mask = mask;
  for (const PrlAttribGroup &g : prl_groups)
    if (mask & g.mask) g.copy(&e->saved, &gc->a);
  e->saved.en = gc->a.en;
}

void __glim_PopAttrib() {
  GlContext *gc = prlGc;
  if (gc->in_begin) return prl_error(GL_INVALID_OPERATION, "zorattr", 181);
  if (gc->attrib_depth == 0) return prl_error(GL_STACK_UNDERFLOW, "zorattr", 187);
  const PrlAttribEntry *e = &gc->attrib_stack[--gc->attrib_depth];
  uint32_t old_enable = gc->a.en.enable, old_lights = gc->a.en.light_enable;
  uint32_t old_tex2d = *prl_cur_tex_enable(gc) & PRL_TEN_2D;
  GLuint old_bound[PRL_BIND_SLOTS];
  memcpy(old_bound, prl_cur_unit(gc)->bound_name, sizeof old_bound);

  if (e->mask & GL_ENABLE_BIT) gc->a.en = e->saved.en;
  for (const PrlAttribGroup &g : prl_groups) {
    if (!(e->mask & g.mask)) continue;
    g.copy(&gc->a, &e->saved);
    gc->a.en.enable = (gc->a.en.enable & ~g.enable_bits) | (e->saved.en.enable & g.enable_bits);
  }
  if (e->mask & GL_TEXTURE_BIT) {
    uint32_t *w = prl_cur_tex_enable(gc);
    *w = (*w & ~0x3Fu) | (e->saved.en.tex_enable[gc->a.en.tex_enable_unit] & 0x3Fu);
    static const GLenum targets[PRL_BIND_SLOTS] = {GL_TEXTURE_1D, GL_TEXTURE_2D,
                                                   GL_DETAIL_TEXTURE_2D_SGIS};
    // Saved object pointers may name objects deleted since the push: look
    // every binding up again by name.
    for (PrlTexUnit &unit : gc->a.texture.units)
      for (int s = 0; s < PRL_BIND_SLOTS; s++)
        unit.bound_obj[s] = RXP_prl_get_texture_handle(unit.bound_name[s]);
    PrlTexUnit *u = prl_cur_unit(gc);
    for (int s = 0; s < PRL_BIND_SLOTS; s++)
      if (u->bound_name[s] != old_bound[s]) __glim_BindTexture(targets[s], u->bound_name[s]);
  }
  uint32_t changed = old_enable ^ gc->a.en.enable;
  if (changed & PRL_EN_CULL_FACE) rxp_prl_polygon_cull_state();
  if (changed & PRL_EN_DEPTH_TEST) RXP_prl_update_depth_state();
  if (changed & PRL_EN_FOG) RXP_prl_update_fog_state();
  if ((*prl_cur_tex_enable(gc) & PRL_TEN_2D) != old_tex2d) RXP_prl_update_texture_state();
  uint32_t lights = old_lights ^ gc->a.en.light_enable;
  for (int i = 0; i < PRL_MAX_LIGHTS; i++)
    if (lights & (1u << i)) RXP_prl_update_light_source(i, (gc->a.en.light_enable >> i) & 1);
}
