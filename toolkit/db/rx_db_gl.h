// The GL entries the object database calls: OpenGL 1.1 list functions and
// the GL library's list helpers.
//
// They are weak references: a program that links no GL library (a test of
// the toolkit's sequences, a tool) still links, and its definitions simply
// get no display lists, as with a GL that has no context. RXP_dls_gl_present
// tells whether the library is there.
#pragma once

#include <GL/gl.h>

#if __has_include("prismel_ext.h")
#include "prismel_ext.h"
#else
extern "C" {
void prlAppendList(GLuint list, GLenum mode);
GLboolean prlIsListNonEmpty(GLuint list);
}
#endif

#pragma weak glGenLists
#pragma weak glNewList
#pragma weak glEndList
#pragma weak glDeleteLists
#pragma weak prlAppendList
#pragma weak prlIsListNonEmpty

inline bool RXP_dls_gl_present() {
  return glGenLists && glNewList && glEndList && glDeleteLists && prlAppendList &&
         prlIsListNonEmpty;
}
