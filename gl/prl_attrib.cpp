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

// Makes the device follow every restored state that differs from what it
// had before the pop. The executors re-store the same values and tell the
// device through whatever form the back end gives them, so the device
// matches the context again whichever back end is linked.
void prl_pop_realise(GlContext *gc, const PrlAttribState *before) {
  const PrlAttribState *a = &gc->a;
  uint32_t changed = before->en.enable ^ a->en.enable;
  const PrlColorBufferState *c0 = &before->colorbuf, *c = &a->colorbuf;
  if (changed & PRL_EN_ALPHA_TEST) RXP_prl_be_alpha_test_enable((a->en.enable & PRL_EN_ALPHA_TEST) != 0);
  if (changed & PRL_EN_BLEND) RXP_prl_be_blend_enable((a->en.enable & PRL_EN_BLEND) != 0);
  if (c->alpha_func != c0->alpha_func || memcmp(&c->alpha_ref, &c0->alpha_ref, sizeof(float)) != 0)
    __glim_AlphaFunc(c->alpha_func, c->alpha_ref);
  if (c->blend_src != c0->blend_src || c->blend_dst != c0->blend_dst)
    __glim_BlendFunc(c->blend_src, c->blend_dst);
  if (c->draw_buffer != c0->draw_buffer) __glim_DrawBuffer(c->draw_buffer);
  if (memcmp(c->clear_color, c0->clear_color, sizeof c->clear_color) != 0)
    __glim_ClearColor(c->clear_color[0], c->clear_color[1], c->clear_color[2], c->clear_color[3]);
  if (memcmp(c->color_mask, c0->color_mask, sizeof c->color_mask) != 0)
    __glim_ColorMask(c->color_mask[0], c->color_mask[1], c->color_mask[2], c->color_mask[3]);

  if (changed & PRL_EN_DEPTH_TEST) RXP_prl_update_depth_state();
  if (a->depth.func != before->depth.func) __glim_DepthFunc(a->depth.func);
  if (a->depth.mask != before->depth.mask) __glim_DepthMask(a->depth.mask);

  const PrlPolygonState *p0 = &before->polygon, *p = &a->polygon;
  if ((changed & PRL_EN_CULL_FACE) || p->cull_mode != p0->cull_mode ||
      p->front_face != p0->front_face || p->cull_sign != p0->cull_sign)
    rxp_prl_polygon_cull_state();

  if ((changed & PRL_EN_SCISSOR_TEST) || memcmp(&a->scissor, &before->scissor, sizeof a->scissor) != 0)
    RXP_prl_realize_glScissor();

  PrlFogState *f = &gc->a.fog;
  const PrlFogState *f0 = &before->fog;
  if (f->density != f0->density || f->start != f0->start || f->end != f0->end || f->mode != f0->mode)
    f->params_changed = 1;
  if (memcmp(f->color, f0->color, sizeof f->color) != 0) f->color_changed = 1;
  if ((changed & PRL_EN_FOG) || ((a->en.enable & PRL_EN_FOG) && (f->params_changed || f->color_changed)))
    RXP_prl_update_fog_state();
}

void __glim_PopAttrib() {
  GlContext *gc = prlGc;
  if (gc->in_begin) return prl_error(GL_INVALID_OPERATION, "zorattr", 181);
  if (gc->attrib_depth == 0) return prl_error(GL_STACK_UNDERFLOW, "zorattr", 187);
  const PrlAttribEntry *e = &gc->attrib_stack[--gc->attrib_depth];
  // The state before the pop, to tell the device only what changed. Kept
  // per context: a pop may rebind textures, which never pops again.
  PrlAttribState *before = &gc->attrib_scratch;
  *before = gc->a;
  uint32_t old_lights = gc->a.en.light_enable;
  uint32_t old_tex2d = *prl_cur_tex_enable(gc) & PRL_TEN_2D;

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
    // Rebind what differs in either unit, the current one first; a bind
    // acts on the selected unit, so select each in turn.
    int selected = gc->a.texture.selected;
    for (int k = 0; k < PRL_TEX_UNITS; k++) {
      int unit = k == 0 ? selected : 1 - selected;
      const GLuint *was = before->texture.units[unit].bound_name;
      for (int s = 0; s < PRL_BIND_SLOTS; s++) {
        GLuint name = gc->a.texture.units[unit].bound_name[s];
        if (name == was[s]) continue;
        gc->a.texture.selected = unit;
        __glim_BindTexture(targets[s], name);
        gc->a.texture.selected = selected;
      }
    }
  }
  if (e->mask & GL_LIGHTING_BIT) {
    // The restored lights carry object-space values of the modelview at
    // push time; derive them again from their eye-space values.
    RXP_prl_set_matrix_view(gc);
  }
  prl_pop_realise(gc, before);
  if ((*prl_cur_tex_enable(gc) & PRL_TEN_2D) != old_tex2d) RXP_prl_update_texture_state();
  uint32_t lights = old_lights ^ gc->a.en.light_enable;
  for (int i = 0; i < PRL_MAX_LIGHTS; i++)
    if (lights & (1u << i)) RXP_prl_update_light_source(i, (gc->a.en.light_enable >> i) & 1);
}
