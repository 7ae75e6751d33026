// Texture definition in GL (a texture object plus a short display list, or
// a display list holding the whole image download), the current texture,
// the texture system switch and the module start-up.

#include <cinttypes>
#include <cstring>

#include "plat_public.h"
#include "r_public.h"
#include "rx_env_local.h"
#include "rx_txr_local.h"

namespace {

// The fallback is used only when the inquiry fails; a variable that reads as 0 is returned as 0.
int rxp_env(int code, int fallback) {
  int v = 0;
  return RX_env_inq_value(code, &v) == 0 ? v : fallback;
}

// "0" or "1" from an environment variable; fallback otherwise.
int rxp_env_flag(const char *name, int fallback) {
  const char *v = PLAT_env_get(name);
  if (v && (v[0] == '0' || v[0] == '1')) return v[0] - '0';
  return fallback;
}

// The first rule that applies wins: without the texture extension the plain component count, then
// the texture's own override, then the table entry for the component count.
int rxp_internal_format(const RX_Txr *t) {
  if (!rxi_txr.s.ext_texture) return t->components;
  if (t->override_set) return t->format_override;
  if (t->components >= 1 && t->components <= 4 && rxi_txr.s.format_table[0] == 999) {
    return rxi_txr.s.format_table[t->components];
  }
  return t->components;
}

void rxp_report(const RX_Txr *t) {
  char size[96];
  const RX_Image *im = &t->image;
  // Both sizes are shown only when the image no longer has its file's size, for example " (256 x
  // 256 <-- 200 x 100)".
  if (im->width == t->file_width && im->height == t->file_height) {
    snprintf(size, sizeof size, " (%d x %d)", im->width, im->height);
  } else {
    snprintf(size, sizeof size, " (%d x %d <-- %d x %d)", im->width, im->height, t->file_width,
             t->file_height);
  }
  const char *what = t->file_path ? t->file_path : "<texture>";
  if (t->name[0]) {
    R_msg_print(stdout, R_MSG_SEV_INFO, 0, "Defining %s as \"%s\"%s\n", what, t->name, size);
  } else {
    R_msg_print(stdout, R_MSG_SEV_INFO, 0, "Defining %s <0x%" PRIxPTR ">%s\n", what,
                reinterpret_cast<uintptr_t>(t), size);
  }
}

// A texture that cannot be defined draws untextured.
int rxp_define_failed(RX_Txr *t) {
  bool objects = rxi_txr.s.objects != 0;
  if (objects && rxi_txr.s.bind_back) glBindTextureEXT(t->target, 0);
  if (t->list) {
    // The list is compiled again with nothing but the disable, so calling it cannot replay an
    // earlier image.
    glNewList(t->list, GL_COMPILE);
    glDisable(GL_TEXTURE_2D);
    glEndList();
  }
  if (objects) {
    if (!t->retain && t->object) {
      // Leaves an empty object under the same name.
      glDeleteTexturesEXT(1, &t->object);
      glBindTextureEXT(t->target, t->object);
    }
    if (rxi_txr.s.bind_back) glBindTextureEXT(t->target, 0);
  }
  return -1;
}

}  // namespace

// Does nothing for a texture that is already defined and unchanged, so it can be called freely
// before drawing. On failure, changed and defined are not updated, so a later call tries again.
int RX_txr_define(RX_Txr *t) {
  if (!RXI_txr_check(t)) return -1;
  if (!rxi_txr.s.detail && t->target == RXI_GL_DETAIL_TEXTURE_2D) return 0;
  if (t->defined && !t->changed) return 0;
  // Empties GL's queue of earlier errors, so that the check after the definition reports only
  // errors raised in between.
  while (glGetError() != GL_NO_ERROR) {
  }
  // Pixels already loaded are used as they are. An unchanged, defined texture has returned above,
  // so this only helps one that has not been defined yet.
  bool held = t->image_loaded && !t->changed && t->image.pixels;
  if (!held && RXI_txr_prepare_image(t) != 0) return rxp_define_failed(t);
  t->internal_format = rxp_internal_format(t);
  rxp_report(t);
  if (rxi_txr.s.objects) {
    if (!t->object) glGenTexturesEXT(1, &t->object);
    // Texture parameters and images belong to the bound object, so the bind must precede the load.
    // The display list then only has to bind the object again.
    glBindTextureEXT(t->target, t->object);
    RXI_txr_apply_env(t);
    RXI_txr_load(t);
    if (rxi_txr.s.bind_back) glBindTextureEXT(t->target, 0);
    glNewList(t->list, GL_COMPILE);
    RXI_txr_apply_env(t);
    glBindTextureEXT(t->target, t->object);
  } else {
    glNewList(t->list, GL_COMPILE);
    RXI_txr_apply_env(t);
    // This download is recorded in the list. GL copies the pixels while compiling, which is why
    // they may be freed below.
    RXI_txr_load(t);
  }
  // Belongs to the list opened in either branch above. It is compiled and not executed, so
  // defining a texture does not turn texturing on by itself.
  glEnable(GL_TEXTURE_2D);
  glEndList();
  t->effective = rxi_txr.s.system_on == 1 ? 1 : 0;
  RX_gl_check_error("During texture definition:");
  if (t->image.pixels && !t->retain) RXI_txr_free_pixels(&t->image);
  t->changed = 0;
  t->defined = 1;
  // The definition may have left texture 0 bound, and GL state set from the old definition is out
  // of date, so a texture in use is made current again.
  if (rxi_txr.current_detail == t) {
    RX_txr_set_current_with_detail(rxi_txr.current, t);
  } else if (rxi_txr.current == t) {
    RX_txr_set_current(t);
  }
  return 0;
}

// Goes on after a failure, so one bad texture does not keep the others from being defined; -1
// tells that at least one failed.
int RX_txr_define_all() {
  int rc = 0;
  for (RX_Txr *t = rxi_txr.head; t; t = t->next) {
    if (t->defined && !t->changed) continue;
    if (RX_txr_define(t) != 0) rc = -1;
  }
  return rc;
}

// A null texture turns texturing off. While the system switch is off the call returns 0 and leaves
// the recorded current texture as it was.
int RX_txr_set_current(RX_Txr *t) {
  if (t && !RXI_txr_check(t)) return -1;
  if (rxi_txr.s.system_on != 1) return 0;
  if (t) {
    if (rxi_txr.s.objects) {
      RXI_txr_apply_env(t);
      glBindTextureEXT(GL_TEXTURE_2D, t->object);
      glEnable(GL_TEXTURE_2D);
    } else {
      glCallList(t->list);
    }
  } else {
    glDisable(GL_TEXTURE_2D);
    if (rxi_txr.s.objects && rxi_txr.s.bind_back) glBindTextureEXT(GL_TEXTURE_2D, 0);
  }
  rxi_txr.current = t;
  return 0;
}

int RX_txr_set_current_with_detail(RX_Txr *t, RX_Txr *detail) {
  if (!rxi_txr.s.detail) return RX_txr_set_current(t);
  // Both handles are checked before any GL call or state change, so a refused call leaves the
  // current pair intact.
  if ((t && !RXI_txr_check(t)) || (detail && !RXI_txr_check(detail))) return -1;
  if (rxi_txr.s.system_on != 1) return 0;
  bool objects = rxi_txr.s.objects != 0;
  if (t) {
    if (objects) {
      RXI_txr_apply_env(t);
      glBindTextureEXT(GL_TEXTURE_2D, t->object);
      glEnable(GL_TEXTURE_2D);
      if (detail) glBindTextureEXT(RXI_GL_DETAIL_TEXTURE_2D, detail->object);
      else if (rxi_txr.s.bind_back) glBindTextureEXT(RXI_GL_DETAIL_TEXTURE_2D, 0);
    } else {
      glCallList(t->list);
      if (detail) glCallList(detail->list);
    }
  } else {
    glDisable(GL_TEXTURE_2D);
    if (objects && rxi_txr.s.bind_back) {
      glBindTextureEXT(GL_TEXTURE_2D, 0);
      glBindTextureEXT(RXI_GL_DETAIL_TEXTURE_2D, 0);
    }
    // A detail texture means nothing without a base texture, so it is not recorded as current.
    detail = nullptr;
  }
  rxi_txr.current = t;
  rxi_txr.current_detail = detail;
  return 0;
}

int RX_txr_set_state_system(int state) {
  glDisable(GL_TEXTURE_2D);
  // This must come before system_on changes, because the set-current functions return early when
  // the system is off. Switching on again does not restore the earlier texture.
  if (rxi_txr.s.system_on == 1 && state != 1) RX_txr_set_current_with_detail(nullptr, nullptr);
  rxi_txr.s.system_on = state;
  // Each record mirrors the switch; RX_txr_create and RX_txr_define set effective by the same
  // rule.
  for (RX_Txr *t = rxi_txr.head; t; t = t->next) t->effective = state == 1 ? 1 : 0;
  RXI_prl_txr_set_state_system(state);
  return 0;
}

int RX_txr_inq_state_system(int *state) {
  if (!state) return -1;
  *state = rxi_txr.s.system_on;
  return 0;
}

// Needs a current GL context for the hint and for freeing earlier textures.
int RXI_txr_init() {
  // A restart of the toolkit must not leak the textures of the last run.
  if (rxi_txr.head) RX_txr_free_all();
  rxi_txr.head = rxi_txr.tail = nullptr;
  rxi_txr.current = rxi_txr.current_detail = nullptr;
  RXI_TxrSettings *s = &rxi_txr.s;
  s->format_table[0] = 999;
  for (int i = 1; i <= 4; i++) s->format_table[i] = i;
  glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_FASTEST);
  // Any nonzero value becomes 1, which matters because the switch is tested with == 1.
  s->system_on = rxp_env(RX_ENV_CODE_TEXTURE_STATE, 1) ? 1 : 0;
  s->mipmaps = rxp_env(RX_ENV_CODE_TEXTURE_MIP_MAP_STATE, 1) ? 1 : 0;
  s->size_limit = rxp_env(RX_ENV_CODE_TEXTURE_SIZE_MAX, 0);
  s->power_of_two = rxp_env(RX_ENV_CODE_TEXTURE_PWR2_STATE, 1) ? 1 : 0;
  s->square = rxp_env(RX_ENV_CODE_TEXTURE_SQUARE_STATE, 0) ? 1 : 0;
  s->objects = rxp_env(RX_ENV_CODE_TEXTURE_OBJECT_EXT, 0) ? 1 : 0;
  s->detail = rxp_env(RX_ENV_CODE_SGIS_DETAIL_TEXTURE, 0) ? 1 : 0;
  s->default_retain = rxp_env_flag("RX_ENV_TEXTURE_RETAIN", 0);
  // Binding back to texture 0 applies only to texture objects, so without them the variable is not
  // read.
  s->bind_back = s->objects ? rxp_env_flag("RX_ENV_TEXTURE_BIND_BACK_TO_0", 1) : 0;
  int ext = 0;
  RXI_gl_has_extension("GL_EXT_texture", &ext);
  s->ext_texture = ext;
  return 0;
}
