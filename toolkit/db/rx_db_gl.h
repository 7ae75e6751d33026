// The GL entries the object database calls beyond OpenGL 1.1: the GL
// library's list helpers (extend a list built earlier, ask whether a list
// holds records) and the library's entry lookup, declared as the library
// exports them. Every toolkit program links a GL library.
#pragma once

#include <GL/gl.h>

extern "C" {
void prlAppendList(GLuint list, GLenum mode);
GLboolean prlIsListNonEmpty(GLuint list);
// Null for a name the linked back end does not offer.
void (*wglGetProcAddress(const char *name))(void);
}
