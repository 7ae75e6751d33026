// The OpenGL entries the loader and its mesh builder call. They are weak
// references, as in the object database: a program that links the toolkit
// without a GL library (a tool, a test of the toolkit's sequences) still
// links, and the loader then builds definitions without drawing anything.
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
#pragma weak glCallList
#pragma weak glColorMask
#pragma weak glDepthMask
#pragma weak glLineWidth
#pragma weak glMultMatrixf
#pragma weak glPolygonMode
#pragma weak glPopMatrix
#pragma weak glPushMatrix
#pragma weak glStencilFunc
#pragma weak glStencilOp
#pragma weak glGetIntegerv
#pragma weak glPointSize

inline void flt_glBegin(GLenum m) { if (glBegin) glBegin(m); }
inline void flt_glEnd() { if (glEnd) glEnd(); }
inline void flt_glVertex3fv(const GLfloat *v) { if (glVertex3fv) glVertex3fv(v); }
inline void flt_glColor4fv(const GLfloat *v) { if (glColor4fv) glColor4fv(v); }
inline void flt_glNormal3fv(const GLfloat *v) { if (glNormal3fv) glNormal3fv(v); }
inline void flt_glTexCoord2fv(const GLfloat *v) { if (glTexCoord2fv) glTexCoord2fv(v); }
inline void flt_glMaterialf(GLenum f, GLenum p, GLfloat v) { if (glMaterialf) glMaterialf(f, p, v); }
inline void flt_glMaterialfv(GLenum f, GLenum p, const GLfloat *v) {
  if (glMaterialfv) glMaterialfv(f, p, v);
}
inline void flt_glEnable(GLenum c) { if (glEnable) glEnable(c); }
inline void flt_glDisable(GLenum c) { if (glDisable) glDisable(c); }
inline void flt_glBlendFunc(GLenum s, GLenum d) { if (glBlendFunc) glBlendFunc(s, d); }
inline void flt_glCallList(GLuint l) { if (glCallList) glCallList(l); }
inline void flt_glColorMask(GLboolean r, GLboolean g, GLboolean b, GLboolean a) {
  if (glColorMask) glColorMask(r, g, b, a);
}
inline void flt_glDepthMask(GLboolean f) { if (glDepthMask) glDepthMask(f); }
inline void flt_glLineWidth(GLfloat w) { if (glLineWidth) glLineWidth(w); }
inline void flt_glMultMatrixf(const GLfloat *m) { if (glMultMatrixf) glMultMatrixf(m); }
inline void flt_glPolygonMode(GLenum f, GLenum m) { if (glPolygonMode) glPolygonMode(f, m); }
inline void flt_glPopMatrix() { if (glPopMatrix) glPopMatrix(); }
inline void flt_glPushMatrix() { if (glPushMatrix) glPushMatrix(); }
inline void flt_glStencilFunc(GLenum f, GLint r, GLuint m) { if (glStencilFunc) glStencilFunc(f, r, m); }
inline void flt_glStencilOp(GLenum a, GLenum b, GLenum c) { if (glStencilOp) glStencilOp(a, b, c); }
inline void flt_glPointSize(GLfloat s) { if (glPointSize) glPointSize(s); }
// 0 when there is no GL library or no context answers.
inline GLint flt_gl_stencil_bits() {
  GLint bits = 0;
  if (glGetIntegerv) glGetIntegerv(GL_STENCIL_BITS, &bits);
  return bits;
}

// The texture and material modules are weak references too: a program
// without GL does not link them, and imports nothing that would call them.
#pragma weak RX_txr_define_all
#pragma weak RX_txr_create
#pragma weak RX_txr_set_name
#pragma weak RX_txr_set_file
#pragma weak RX_txr_inq_by_name
#pragma weak RX_txr_set_current
#pragma weak RX_txr_set_current_with_detail
#pragma weak RX_txr_inq_valid
#pragma weak RX_txr_inq_name
#pragma weak RXI_txr_set_param
#pragma weak RX_txr_set_env_mode
#pragma weak RX_mtl_set_current
#pragma weak RX_mtl_inq_ambient
#pragma weak RX_mtl_inq_diffuse
#pragma weak RX_mtl_inq_emission
#pragma weak RX_mtl_inq_specular
#pragma weak RX_mtl_inq_shininess
#pragma weak RX_mtl_inq_name
#pragma weak RX_sys_inq_units
#pragma weak RX_env_inq_value
