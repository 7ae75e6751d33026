// The settings read against the live GL implementation: the graphics
// context, the GL strings, the texture-object probe, and the GL error report.

#include <cstdio>
#include <cstdlib>

#include "prismel_ext.h"
#include "r_public.h"
#include "rx_env_local.h"
#include "rx_seq_local.h"

namespace {

// Makes a graphics context current, gathers the GL strings and the texture size limit, and passes
// them to RXI_env_read_settings, all between RXI_env_begin and RXI_env_end. A trial texture name
// then confirms or withdraws the texture-object setting. Separately, pending GL errors can be
// drained and printed by name.
struct RXP_GlErrorName {
  GLenum code;
  const char *name;
};

const RXP_GlErrorName rxp_gl_errors[] = {
    {GL_INVALID_ENUM, "GL_INVALID_ENUM"},
    {GL_INVALID_VALUE, "GL_INVALID_VALUE"},
    {GL_INVALID_OPERATION, "GL_INVALID_OPERATION"},
    {GL_STACK_OVERFLOW, "GL_STACK_OVERFLOW"},
    {GL_STACK_UNDERFLOW, "GL_STACK_UNDERFLOW"},
    {GL_OUT_OF_MEMORY, "GL_OUT_OF_MEMORY"},
};

const char *rxp_gl_error_name(GLenum code) {
  for (const RXP_GlErrorName &e : rxp_gl_errors) {
    if (e.code == code) return e.name;
  }
  return "unknown GL error";
}

const char *rxp_gl_string(GLenum name) {
  const GLubyte *s = glGetString(name);
  return s ? reinterpret_cast<const char *>(s) : "";
}

// Bounds the drain in case glGetError never comes back with GL_NO_ERROR.
constexpr int RXP_GL_ERRORS_MAX = 20;

}  // namespace

int RXI_env_init() {
  int state = RXI_env_begin();
  if (state > 0) return 0;
  if (state < 0) return -1;
  // The GL queries below need a current context, so failure here ends the process.
  if (RXI_fbf_make_current() != 0) {
    R_msg_print(stderr, R_MSG_SEV_FATAL, 0, "RXI_env_init: unable to establish graphics context\n");
    fflush(stderr);
    exit(1);
  }
  RXI_EnvGL gl{};
  gl.extensions = rxp_gl_string(GL_EXTENSIONS);
  gl.renderer = rxp_gl_string(GL_RENDERER);
  gl.vendor = rxp_gl_string(GL_VENDOR);
  gl.version = rxp_gl_string(GL_VERSION);
  GLint size = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &size);
  gl.max_texture_size = size;
  RXI_env_read_settings(&gl);
  int objects = 0;
  // The inquiry is answered although the read is still marked in progress, because
  // RXI_env_read_settings has already set done.
  RX_env_inq_value(RX_ENV_CODE_TEXTURE_OBJECT_EXT, &objects);
  if (objects) {
    GLuint name = 0;
    glGenTexturesEXT(1, &name);
    // A name still 0 means that none was generated, so the setting is turned off despite the
    // version or extension string.
    if (name == 0) RXI_env_set_value(RX_ENV_CODE_TEXTURE_OBJECT_EXT, 0);
    else glDeleteTexturesEXT(1, &name);
  }
  RXI_env_end();
  return 0;
}

int RX_gl_check_error(const char *context) {
  GLenum previous = GL_NO_ERROR;
  for (int i = 0; i < RXP_GL_ERRORS_MAX; i++) {
    GLenum e = glGetError();
    if (e == GL_NO_ERROR) break;
    // Only a change of code is printed: two GL_INVALID_ENUM errors followed by GL_INVALID_VALUE
    // give two messages.
    if (e != previous) {
      R_msg_print(stderr, R_MSG_SEV_ERROR, 0, "%s GL error detected: %s\n", context ? context : "",
                  rxp_gl_error_name(e));
    }
    previous = e;
  }
  return 0;
}
