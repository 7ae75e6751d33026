// GL contexts: creation with the default state, make-current, destruction,
// and the library's one-time start-up with its environment options.

#include "prl_local.h"
#include <initializer_list>

#include "plat_public.h"

// Builds, switches and tears down the records that the GL layers reach through prlGc. The first
// creation runs the library start-up; each creation then zeroes a record, fills in the default
// state, links it at the tail of a doubly linked list and hands it out without making it current.
// Make-current checks the magic number, binds the device and only then publishes the context in
// prlGc. Shutdown destroys contexts from the head of the list and clears the start-up flag, so a
// later creation starts the library again.
GlContext *prlGc;
// Ends of the list of live contexts; both are null when it is empty.
GlContext *prl_first_context, *prl_last_context;
int prl_lib_initialised;
int prl_verbosity = 1;
int prl_mipmap_enabled = 1;
int prl_pooling_off;
int prl_specular_disabled;
int prl_detail_via_ia = 1;
// -1 until the environment has been asked, then 0 or 1.
int prl_print_version = -1;

GlContext *RXP_prl_current_context() { return prlGc; }

namespace {

// Decimal number spelt by the leading digits of s (0 when there are none).
int prl_leading_number(const char *s) {
  // The bound is tested before each step, so v is at most 99999999 * 10 + 9 = 999999999 and cannot
  // overflow: "1234567890" stops at 123456789, and "2x" gives 2.
  int v = 0;
  while (*s >= '0' && *s <= '9' && v < 100000000) v = v * 10 + (*s++ - '0');
  return v;
}

void prl_read_environment() {
  const char *s = PLAT_env_get("PRISMEL_VERBOSITY");
  // Unset or empty means 1. A value that does not start with a digit reads as 0, which silences
  // the error messages.
  prl_verbosity = (!s || !*s) ? 1 : prl_leading_number(s);
  s = PLAT_env_get("RX_ENV_TEXTURE_MIPMAP");
  // Only a leading '0' turns this off; unset or empty leaves it on.
  prl_mipmap_enabled = !(s && s[0] == '0');
  s = PLAT_env_get("RX_ENV_PRL_VERTEX_POOLING");
  prl_pooling_off = (s && s[0] == '0');
  s = PLAT_env_get("RX_ENV_SPECULAR_DISABLE");
  // An empty value disables specular too, because its first character is the terminator and not
  // '0'.
  prl_specular_disabled = (s && s[0] != '0');
  s = PLAT_env_get("RX_ENV_PRL_DETAIL_VIA_IA");
  prl_detail_via_ia = !(s && s[0] == '0');
  PRL_trace_from_env();
}

void prl_version_print() {
  // The variable is read once and the answer kept, but with the answer 1 the strings are printed
  // at each context creation.
  if (prl_print_version < 0) {
    const char *s = PLAT_env_get("RX_ENV_PRL_PRINT_VERSION");
    prl_print_version = (s && s[0] != '0') ? 1 : 0;
  }
  if (prl_print_version != 1) return;
  // The strings do not depend on the context; ask the back end's answer.
  printf("Prismel: GL_VENDOR = %s\n", (const char *)__glim_GetString(GL_VENDOR));
  printf("Prismel: GL_RENDERER = %s\n", (const char *)__glim_GetString(GL_RENDERER));
  printf("Prismel: GL_VERSION = %s\n", (const char *)__glim_GetString(GL_VERSION));
  printf("Prismel: GL_EXTENSIONS = %s\n", (const char *)__glim_GetString(GL_EXTENSIONS));
}

void set4(float *d, float a, float b, float c, float e) {
  d[0] = a;
  d[1] = b;
  d[2] = c;
  d[3] = e;
}

// Fills both the live material and the list-recording shadow, so the two start out with equal
// colours.
void prl_init_material(PrlMaterial *m) {
  set4(m->ambient, 0.2f, 0.2f, 0.2f, 1.0f);
  set4(m->diffuse, 0.8f, 0.8f, 0.8f, 1.0f);
  set4(m->specular, 0, 0, 0, 1);
  set4(m->emission, 0, 0, 0, 1);
  m->shininess = 0;
}

void prl_init_lights(GlContext *gc) {
  static const float ambient[4] = {0, 0, 0, 1}, white[4] = {1, 1, 1, 1};
  // The w of 0 makes the light directional, shining along the z axis.
  static const float position[4] = {0, 0, 1, 0}, spot_dir[3] = {0, 0, -1};
  // A cutoff of 180 degrees is OpenGL's value for a light that spreads in all directions, not a
  // spot.
  static const float zero = 0, cutoff = 180, one = 1;
  PrlLightingState *l = &gc->a.lighting;
  for (int i = 0; i < PRL_MAX_LIGHTS; i++) {
    GLenum light = GLenum(GL_LIGHT0 + i);
    l->lights[i].name = light;
    l->cached_light = -1;
    gc->a.en.light_enable &= ~(1u << i);
    RXP_prl_glLightfv(gc, light, GL_AMBIENT, ambient);
    RXP_prl_glLightfv(gc, light, GL_DIFFUSE, white);
    RXP_prl_glLightfv(gc, light, GL_SPECULAR, white);
    RXP_prl_glLightfv(gc, light, GL_POSITION, position);
    RXP_prl_glLightfv(gc, light, GL_SPOT_DIRECTION, spot_dir);
    RXP_prl_glLightfv(gc, light, GL_SPOT_EXPONENT, &zero);
    RXP_prl_glLightfv(gc, light, GL_SPOT_CUTOFF, &cutoff);
    RXP_prl_glLightfv(gc, light, GL_CONSTANT_ATTENUATION, &one);
    RXP_prl_glLightfv(gc, light, GL_LINEAR_ATTENUATION, &zero);
    RXP_prl_glLightfv(gc, light, GL_QUADRATIC_ATTENUATION, &zero);
  }
  l->cached_light = -1;
}

void prl_init_tex_unit(PrlTexUnit *u, GLenum unit_name) {
  u->env_mode = GL_MODULATE;
  set4(u->env_color, 0, 0, 0, 1);
  prl_mat_identity(u->inverse[0]);
  prl_mat_identity(u->inverse[1]);
  for (PrlTexGen &g : u->gen) {
    g.mode = GL_EYE_LINEAR;
    set4(g.object_plane, 0, 0, 0, 0);
    set4(g.eye_plane, 0, 0, 0, 0);
  }
  // s is generated from x. The planes of r and q keep the zeros set in the loop.
  set4(u->gen[0].object_plane, 1, 0, 0, 0);
  set4(u->gen[0].eye_plane, 1, 0, 0, 0);
  // t is generated from y, as OpenGL defines it.
  set4(u->gen[1].object_plane, 0, 1, 0, 0);
  set4(u->gen[1].eye_plane, 0, 1, 0, 0);
  u->detail_level = -4;
  u->detail_factor = 16.0f;
  u->detail_mode = GL_ADD;
  // Counts floats, not points: the four values below are the pairs (0, 0) and (-4, 1), in an array
  // with room for 2 * PRL_DETAIL_POINTS = 20.
  u->detail_count = 4;
  set4(u->detail_func, 0, 0, -4.0f, 1.0f);
  u->detail_extra = 4.0f;
  // Name 0 has an object of its own, and the unit's slots all start out pointing at it.
  TextureObject *t0 = RXP_prl_get_texture_handle(0);
  for (int s = 0; s < PRL_BIND_SLOTS; s++) {
    u->bound_name[s] = 0;
    u->bound_obj[s] = t0;
  }
  u->unit_name = unit_name;
}

// Appends at the tail. With an empty list the new context becomes both first and last.
void prl_link_context(GlContext *gc) {
  gc->prev = prl_last_context;
  gc->next = nullptr;
  if (prl_last_context)
    prl_last_context->next = gc;
  else
    prl_first_context = gc;
  prl_last_context = gc;
}

// A missing neighbour means gc is at that end, so the end pointer moves instead; removing the sole
// context leaves both ends null.
void prl_unlink_context(GlContext *gc) {
  if (gc->prev)
    gc->prev->next = gc->next;
  else
    prl_first_context = gc->next;
  if (gc->next)
    gc->next->prev = gc->prev;
  else
    prl_last_context = gc->prev;
  gc->next = gc->prev = nullptr;
}

// Takes the pointer's address so that the field itself is cleared once its memory is freed.
void prl_free_array(void **p) {
  R_free(*p);
  *p = nullptr;
}

}  // namespace

// Runs before a context's state is filled in, which depends on the options read here and looks up
// texture object 0.
void RXP_prl_library_startup() {
  prl_read_environment();
  RXP_prl_func_tab_init();
  RXP_prl_txr_obj_init();
  prl_lib_initialised = 1;
}

// Gives the shadow the same colour, normal, texture coordinates and material as the current state
// of a new context. It touches gc->dlos alone: pending faces and pending_update stay as they are.
void RXP_prl_init_dlos(GlContext *gc) {
  PrlListShadow *s = &gc->dlos;
  // Zeroes the record: no switches known or wanted, and a bound_target of 0, meaning no binding is
  // known.
  s->set = PrlListSet{};
  s->cm_enabled = 0;
  s->cm_mode = GL_AMBIENT_AND_DIFFUSE;
  s->cm_face = GL_FRONT_AND_BACK;
  s->normal[0] = 0;
  s->normal[1] = 0;
  s->normal[2] = 1;
  set4(s->texcoord[0], 0, 0, 0, 1);
  set4(s->texcoord[1], 0, 0, 0, 1);
  s->texcoord_set = 0;
  s->texcoord_bit = PRL_ATTR_TEX0;
  set4(s->color, 1, 1, 1, 1);
  prl_init_material(&s->material);
}

// Expects a zeroed record: fields such as the enable word and the texture enable words are not set
// here, and modelview_top is used for the lights before it is assigned.
void RXP_prl_context_init_state(GlContext *gc) {
  PrlAttribState *a = &gc->a;
  gc->compile_flag = 0;
  // With these two flags calls are executed at once and not recorded.
  gc->execute_flag = 1;
  gc->gl_error = GL_NO_ERROR;
  // The option is copied at creation, so changing it later does not reach existing contexts.
  gc->pooling_mask = prl_pooling_off ? uint32_t(PRL_ATTR_NO_SHARING) : 0u;

  // Accumulation clear value.
  set4(a->accum_clear, 0, 0, 0, 0);
  // Colour-buffer group.
  a->colorbuf.alpha_func = GL_ALWAYS;
  a->colorbuf.alpha_ref = 0.0f;
  a->colorbuf.blend_src = GL_ONE;
  a->colorbuf.blend_dst = GL_ZERO;
  a->colorbuf.draw_buffer = GL_BACK;
  set4(a->colorbuf.clear_color, 0, 0, 0, 0);
  memset(a->colorbuf.color_mask, 1, 4);
  // Current group.
  set4(a->current.color, 1, 1, 1, 1);
  a->current.normal[0] = 0;
  a->current.normal[1] = 0;
  a->current.normal[2] = 1;
  set4(a->current.texcoord[0], 0, 0, 0, 1);
  set4(a->current.texcoord[1], 0, 0, 0, 1);
  a->current.texcoord_set = 0;
  a->current.texcoord_bit = PRL_ATTR_TEX0;
  set4(a->current.raster_pos, 0, 0, 0, 1);
  a->current.raster_valid = 1;
  a->current.raster_distance = 0;
  set4(a->current.raster_color, 1, 1, 1, 1);
  // Depth group.
  a->depth.func = GL_LESS;
  a->depth.clear = 1.0;
  a->depth.mask = 1;
  // Fog group.
  set4(a->fog.color, 0, 0, 0, 0);
  a->fog.density = 1.0f;
  a->fog.start = 0;
  a->fog.end = 1.0f;
  a->fog.mode = GL_EXP;
  // Lighting group with the eight lights.
  a->lighting.cm_mode = GL_AMBIENT_AND_DIFFUSE;
  a->lighting.cm_face = GL_FRONT_AND_BACK;
  prl_init_material(&a->lighting.material);
  set4(a->lighting.model_ambient, 0.2f, 0.2f, 0.2f, 1.0f);
  a->lighting.highest_light = -1;
  a->lighting.shade_model = GL_SMOOTH;
  // The light executor carries positions through the modelview matrix,
  // which the matrix step below has not set yet: without an identity here
  // the default directional lights would have no direction.
  prl_mat_identity(prl_modelview_top(gc));
  prl_init_lights(gc);
  RXP_prl_mtl_pre_light_ams(gc);
  // Line width, list base, (empty step), point size.
  a->line_width = 1.0f;
  a->list_base = 0;
  a->point_size = 1.0f;
  // Front face, cull face and polygon modes. A new context culls back faces
  // once culling is enabled, as OpenGL defines it.
  a->polygon.cull_mode = GL_BACK;
  a->polygon.front_face = GL_CCW;
  a->polygon.mode_front = GL_FILL;
  a->polygon.mode_back = GL_FILL;
  // The call gets only the context, so cull mode and front face are stored before it.
  a->polygon.cull_sign = RXP_prl_cull_sign(gc);
  // Scissor box.
  a->scissor = {0, 0, PRL_VIEW_W, PRL_VIEW_H};
  // Stencil group.
  a->stencil.func = GL_ALWAYS;
  a->stencil.ref = 0;
  a->stencil.value_mask = 0;
  a->stencil.fail = a->stencil.zfail = a->stencil.zpass = GL_KEEP;
  a->stencil.clear = 0;
  a->stencil.write_mask = 255;
  // Texture units and selection.
  a->texture.available = 1;
  prl_init_tex_unit(&a->texture.units[0], GL_TEXTURE0_SGIS);
  prl_init_tex_unit(&a->texture.units[1], GL_TEXTURE1_SGIS);
  a->texture.selected = 0;
  a->en.tex_enable_unit = 0;
  // Matrix mode and clip planes.
  a->transform.matrix_mode = GL_MODELVIEW;
  memset(a->transform.planes, 0, sizeof a->transform.planes);
  // Attribute stack.
  gc->attrib_depth = 0;
  // Pixel store.
  gc->pack = {0, 0, 0, 0, 0, 4};
  gc->unpack = {0, 0, 0, 0, 0, 4};
  // Render mode and clip state.
  gc->render_mode = GL_RENDER;
  gc->clip_state = 0;
  // Matrices, viewport and depth range.
  // Every stack starts at its bottom entry holding the identity, so the
  // whole depth is there for pushes (31 on the modelview stack, 1 on the
  // projection and texture stacks).
  for (float *m : gc->modelview) prl_mat_identity(m);
  for (float *m : gc->projection) prl_mat_identity(m);
  gc->modelview_top = 0;
  gc->projection_top = 0;
  for (int u = 0; u < PRL_TEX_UNITS; u++) {
    for (int l = 0; l < PRL_TEXTURE_DEPTH; l++) {
      prl_mat_identity(gc->texmat[u][l]);
      // This flag describes the matrix in the same entry, so the two have to change together.
      gc->texmat_identity[u][l] = 1;
    }
    gc->texmat_top[u] = 0;
  }
  gc->tex_transform_unit = 0;
  gc->ortho_min = -1.0f;
  gc->ortho_max = 1.0f;
  RXP_prl_set_matrix_proj(gc);
  RXP_prl_set_matrix_view(gc);
  gc->in_begin = 0;
  RXP_prl_execute_glViewport(gc, 0, 0, PRL_VIEW_W, PRL_VIEW_H);
  RXP_prl_execute_glDepthRange(gc, 0.0, 1.0);
  RXP_prl_init_dlos(gc);
}

int RXP_prl_context_create(GlContext **out) {
  if (!prl_lib_initialised) RXP_prl_library_startup();
  // Besides the default state, the zeroing gives the growable arrays their start: null pointers
  // with capacity 0.
  GlContext *gc = (GlContext *)R_calloc(1, sizeof(GlContext));
  gc->magic = PRL_CONTEXT_MAGIC;
  RXP_prl_context_init_state(gc);
  prl_link_context(gc);
  *out = gc;
  prl_version_print();
  return 0;
}

// Returns 0 on success, also for null, which leaves no context current. A record with the wrong
// magic gives -1 and likewise leaves none current.
int RXP_prl_context_make_current(GlContext *gc) {
  if (gc && gc->magic != PRL_CONTEXT_MAGIC) {
    prlGc = nullptr;
    return -1;
  }
  // Making the current context current again does not repeat the device binding or the hardware
  // set-up.
  if (gc == prlGc) return 0;
  prlGc = nullptr;
  if (!gc) return 0;
  RXP_prl_device_bind(gc);
  prlGc = gc;
  // Takes no context argument, so prlGc has to be set by now.
  RXP_prl_context_init_hw();
  return 0;
}

int RXP_prl_context_destroy(GlContext *gc) {
  if (!gc || gc->magic != PRL_CONTEXT_MAGIC) return -1;
  // Otherwise prlGc would go on pointing at the freed record.
  if (gc == prlGc) RXP_prl_context_make_current(nullptr);
  prl_free_array((void **)&gc->pool);
  gc->pool_count = gc->pool_cap = 0;
  prl_free_array((void **)&gc->face_idx);
  gc->face_idx_count = gc->face_idx_cap = 0;
  prl_free_array((void **)&gc->vtx);
  gc->vtx_count = gc->vtx_cap = 0;
  for (int i = 0; i < 4; i++) {
    prl_free_array(&gc->be_work[i]);
    gc->be_work_cap[i] = 0;
  }
  // Must come before the record is freed, since its links are needed to join the neighbours.
  prl_unlink_context(gc);
  prl_free_array((void **)&gc->face_scratch);
  gc->face_scratch_cap = 0;
  prl_free_array((void **)&gc->index);
  gc->index_cap = 0;
  prl_free_array((void **)&gc->asm_vtx);
  gc->asm_cap = 0;
  prl_free_array((void **)&gc->replay_scratch);
  gc->magic = 0;
  R_free(gc);
  return 0;
}

// The loop ends because each destroy unlinks the head. Contexts go before the texture objects,
// which their units point at.
void RXP_prl_library_shutdown() {
  while (prl_first_context) RXP_prl_context_destroy(prl_first_context);
  prl_list_free_all();
  RXP_prl_txr_obj_shutdown();
  prlGc = nullptr;
  prl_lib_initialised = 0;
  // These zeros are not the start-up defaults; the next start-up reads the environment options
  // again.
  prl_verbosity = 0;
  prl_mipmap_enabled = 0;
  prl_pooling_off = 0;
  prl_pool_index_off = 0;
  prl_specular_disabled = 0;
  prl_detail_via_ia = 0;
  prl_print_version = -1;  // decided again by the next creation
}
