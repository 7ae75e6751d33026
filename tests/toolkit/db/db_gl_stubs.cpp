// The GL entries of the toolkit's view modules (textures, materials,
// lights, fog) that the database test program links in with the system
// sequences: it records display lists only, so these do nothing.

#include <GL/gl.h>

extern "C" {
void glBindTextureEXT(GLenum, GLuint) {}
void glCallList(GLuint) {}
void glDetailTexFuncSGIS(GLenum, GLsizei, const GLfloat *) {}
void glDisable(GLenum) {}
void glEnable(GLenum) {}
void glFogf(GLenum, GLfloat) {}
void glFogfv(GLenum, const GLfloat *) {}
void glFogi(GLenum, GLint) {}
void glHint(GLenum, GLenum) {}
void glLightModelfv(GLenum, const GLfloat *) {}
void glLightModeli(GLenum, GLint) {}
void glLightf(GLenum, GLenum, GLfloat) {}
void glLightfv(GLenum, GLenum, const GLfloat *) {}
void glMaterialf(GLenum, GLenum, GLfloat) {}
void glMaterialfv(GLenum, GLenum, const GLfloat *) {}
void glTexEnvf(GLenum, GLenum, GLfloat) {}
void glTexEnvfv(GLenum, GLenum, const GLfloat *) {}
void glTexImage2D(GLenum, GLint, GLint, GLsizei, GLsizei, GLint, GLenum, GLenum, const GLvoid *) {}
void glTexParameterf(GLenum, GLenum, GLfloat) {}
void glTexParameterfv(GLenum, GLenum, const GLfloat *) {}
const GLubyte *gluErrorString(GLenum) { return reinterpret_cast<const GLubyte *>(""); }
GLint gluScaleImage(GLenum, GLsizei, GLsizei, GLenum, const void *, GLsizei, GLsizei, GLenum,
                    GLvoid *) {
  return 1;
}
GLint gluBuild2DMipmaps(GLenum, GLint, GLsizei, GLsizei, GLenum, GLenum, const void *) {
  return 1;
}
}
