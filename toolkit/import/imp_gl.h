// The OpenGL entries the 3D Studio and Wavefront importers call. Weak
// references, as in the object database: a program that links the toolkit
// without a GL library still links, and an import then builds definitions
// without recording anything into them.
#pragma once

#include <GL/gl.h>

#pragma weak glBegin
#pragma weak glEnd
#pragma weak glVertex3fv
#pragma weak glColor4fv
#pragma weak glNormal3fv
#pragma weak glTexCoord2fv
#pragma weak glMaterialf
#pragma weak glMaterialfv
#pragma weak glEnable
#pragma weak glDisable
#pragma weak glBlendFunc
#pragma weak glPointSize

inline void imp_glBegin(GLenum m) { if (glBegin) glBegin(m); }
inline void imp_glEnd() { if (glEnd) glEnd(); }
inline void imp_glVertex3fv(const GLfloat *v) { if (glVertex3fv) glVertex3fv(v); }
inline void imp_glColor4fv(const GLfloat *v) { if (glColor4fv) glColor4fv(v); }
inline void imp_glNormal3fv(const GLfloat *v) { if (glNormal3fv) glNormal3fv(v); }
inline void imp_glTexCoord2fv(const GLfloat *v) { if (glTexCoord2fv) glTexCoord2fv(v); }
inline void imp_glMaterialf(GLenum f, GLenum p, GLfloat v) { if (glMaterialf) glMaterialf(f, p, v); }
inline void imp_glMaterialfv(GLenum f, GLenum p, const GLfloat *v) {
  if (glMaterialfv) glMaterialfv(f, p, v);
}
inline void imp_glEnable(GLenum c) { if (glEnable) glEnable(c); }
inline void imp_glDisable(GLenum c) { if (glDisable) glDisable(c); }
inline void imp_glBlendFunc(GLenum s, GLenum d) { if (glBlendFunc) glBlendFunc(s, d); }
inline void imp_glPointSize(GLfloat s) { if (glPointSize) glPointSize(s); }
