// The GL entries the object database calls: OpenGL 1.1 list functions and
// the GL library's list helpers.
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
