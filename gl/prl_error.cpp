// GL error setters: every layer records errors through these. Only the last
// error is kept until glGetError reads it.

#include "prl_local.h"

namespace {

// Stores an error code in the given context and, in the setters that are not quiet, names it on
// stderr when prl_verbosity is above 0. With a null context all of them, quiet ones included,
// print a message whatever the verbosity and store nothing. The _fl forms put the caller's file
// and line in the message.
struct PrlErrorName {
  GLenum code;
  const char *name;
};

const PrlErrorName prl_error_names[] = {
    {GL_NO_ERROR, "GL_NO_ERROR"},
    {GL_INVALID_ENUM, "GL_INVALID_ENUM"},
    {GL_INVALID_VALUE, "GL_INVALID_VALUE"},
    {GL_INVALID_OPERATION, "GL_INVALID_OPERATION"},
    {GL_STACK_OVERFLOW, "GL_STACK_OVERFLOW"},
    {GL_STACK_UNDERFLOW, "GL_STACK_UNDERFLOW"},
    {GL_OUT_OF_MEMORY, "GL_OUT_OF_MEMORY"},
};

}  // namespace

// Returns a constant string for a listed code, else buffer64, which must hold 64 bytes and outlive
// the use of the result: 0x1234 gives "unknown_gl_error_0x1234".
const char *RXP_prl_gl_error_name(GLenum code, char *buffer64) {
  for (const PrlErrorName &e : prl_error_names)
    if (e.code == code) return e.name;
  snprintf(buffer64, 64, "unknown_gl_error_0x%x", code);
  return buffer64;
}

void RXP_prl_set_gl_error_fl(GlContext *gc, GLenum code, const char *file, int line) {
  if (!gc) {
    fprintf(stderr, "File %s, line %d: no rendering context\n", file, line);
    return;
  }
  // GL_NO_ERROR is stored without a message, which clears a pending error.
  if (code != GL_NO_ERROR && prl_verbosity > 0) {
    char buf[64];
    fprintf(stderr, "File %s, line %d: setting gl error: %s\n", file, line,
            RXP_prl_gl_error_name(code, buf));
  }
  gc->gl_error = code;
}

void RXP_prl_set_gl_error_quiet_fl(GlContext *gc, GLenum code, const char *file, int line) {
  if (!gc) {
    fprintf(stderr, "File %s, line %d: no rendering context\n", file, line);
    return;
  }
  gc->gl_error = code;
}

void RXP_prl_set_gl_error(GlContext *gc, GLenum code) {
  if (!gc) {
    fprintf(stderr, "RXP_prl_set_gl_error: no rendering context\n");
    return;
  }
  if (code != GL_NO_ERROR && prl_verbosity > 0) {
    char buf[64];
    fprintf(stderr, "RXP_prl_set_gl_error: setting gl error: %s\n",
            RXP_prl_gl_error_name(code, buf));
  }
  gc->gl_error = code;
}

void RXP_prl_set_gl_error_quiet(GlContext *gc, GLenum code) {
  if (!gc) {
    fprintf(stderr, "RXP_prl_set_gl_error: no rendering context\n");
    return;
  }
  gc->gl_error = code;
}
