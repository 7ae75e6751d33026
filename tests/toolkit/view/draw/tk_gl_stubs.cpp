// Empty GL entries for toolkit test programs that link no GL library: the
// system sequences reach the drawing modules, which call GL. Every entry is
// weak, so a test's own definition (which records or answers) wins.

#include <GL/gl.h>

// The linker takes an ordinary definition over a weak one without reporting a duplicate, so a test
// can replace single entries and keep the rest. A new stub needs this mark too, or it would clash
// with a test's own version.
#define TK_WEAK __attribute__((weak))

extern "C" {
TK_WEAK void glAlphaFunc(GLenum, GLclampf) {}
TK_WEAK void glBindTextureEXT(GLenum, GLuint) {}
TK_WEAK void glBitmap(GLsizei, GLsizei, GLfloat, GLfloat, GLfloat, GLfloat, const GLubyte *) {}
TK_WEAK void glBlendFunc(GLenum, GLenum) {}
TK_WEAK void glCallList(GLuint) {}
TK_WEAK void glClear(GLbitfield) {}
TK_WEAK void glClearColor(GLclampf, GLclampf, GLclampf, GLclampf) {}
TK_WEAK void glClearDepth(GLclampd) {}
TK_WEAK void glClearStencil(GLint) {}
TK_WEAK void glColor3fv(const GLfloat *) {}
TK_WEAK void glCullFace(GLenum) {}
TK_WEAK void glDeleteTexturesEXT(GLsizei, const GLuint *) {}
TK_WEAK void glDepthFunc(GLenum) {}
TK_WEAK void glDepthRange(GLclampd, GLclampd) {}
TK_WEAK void glDetailTexFuncSGIS(GLenum, GLsizei, const GLfloat *) {}
TK_WEAK void glDisable(GLenum) {}
TK_WEAK void glDrawBuffer(GLenum) {}
TK_WEAK void glEnable(GLenum) {}
TK_WEAK void glFlush() {}
TK_WEAK void glFogf(GLenum, GLfloat) {}
TK_WEAK void glFogfv(GLenum, const GLfloat *) {}
TK_WEAK void glFogi(GLenum, GLint) {}
TK_WEAK void glFrontFace(GLenum) {}
// Hands out 1 to n, so three names are 1, 2 and 3, and none is 0, which GL reserves for the
// default texture. Counting restarts on each call: names differ only within one call.
TK_WEAK void glGenTexturesEXT(GLsizei n, GLuint *names) {
  for (GLsizei i = 0; i < n; i++) names[i] = GLuint(i + 1);
}
// Reporting no error lets a loop that reads errors until none is left end at once.
TK_WEAK GLenum glGetError() { return GL_NO_ERROR; }
// Writes one value whatever is asked. A query that yields several, such as GL_VIEWPORT, has only
// its first element set, so a test that reads the others must define its own entry.
TK_WEAK void glGetIntegerv(GLenum, GLint *params) {
  if (params) *params = 0;
}
// Returns a valid pointer and not null, so callers can search or print the result as a C string.
TK_WEAK const GLubyte *glGetString(GLenum) { return reinterpret_cast<const GLubyte *>(""); }
TK_WEAK void glHint(GLenum, GLenum) {}
TK_WEAK void glLightModelfv(GLenum, const GLfloat *) {}
TK_WEAK void glLightModeli(GLenum, GLint) {}
TK_WEAK void glLightf(GLenum, GLenum, GLfloat) {}
TK_WEAK void glLightfv(GLenum, GLenum, const GLfloat *) {}
TK_WEAK void glLoadIdentity() {}
TK_WEAK void glLoadMatrixf(const GLfloat *) {}
TK_WEAK void glMaterialf(GLenum, GLenum, GLfloat) {}
TK_WEAK void glMaterialfv(GLenum, GLenum, const GLfloat *) {}
TK_WEAK void glMatrixMode(GLenum) {}
TK_WEAK void glPolygonMode(GLenum, GLenum) {}
TK_WEAK void glRasterPos2f(GLfloat, GLfloat) {}
TK_WEAK void glScissor(GLint, GLint, GLsizei, GLsizei) {}
TK_WEAK void glShadeModel(GLenum) {}
TK_WEAK void glTexEnvf(GLenum, GLenum, GLfloat) {}
TK_WEAK void glTexEnvfv(GLenum, GLenum, const GLfloat *) {}
TK_WEAK void glTexImage2D(GLenum, GLint, GLint, GLsizei, GLsizei, GLint, GLenum, GLenum,
                          const GLvoid *) {}
TK_WEAK void glTexParameterf(GLenum, GLenum, GLfloat) {}
TK_WEAK void glTexParameterfv(GLenum, GLenum, const GLfloat *) {}
TK_WEAK void glViewport(GLint, GLint, GLsizei, GLsizei) {}
TK_WEAK const GLubyte *gluErrorString(GLenum) { return reinterpret_cast<const GLubyte *>(""); }
// Zero is GLU's success code. The output image is left untouched, so its contents are whatever the
// caller put there.
TK_WEAK GLint gluScaleImage(GLenum, GLsizei, GLsizei, GLenum, const void *, GLsizei, GLsizei,
                            GLenum, GLvoid *) {
  return 0;
}
// Also reports success, though no mipmap level is built or passed to glTexImage2D.
TK_WEAK GLint gluBuild2DMipmaps(GLenum, GLint, GLsizei, GLsizei, GLenum, GLenum, const void *) {
  return 0;
}
}
