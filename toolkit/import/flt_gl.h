// The OpenGL entries the loader and its mesh builder call, and the one GL
// query it makes. Every program that links the toolkit links a GL library.
#pragma once

#include <GL/gl.h>

// The stencil depth of the current context: 0 when the context has none.
inline GLint flt_gl_stencil_bits() {
  GLint bits = 0;
  glGetIntegerv(GL_STENCIL_BITS, &bits);
  return bits;
}
