// The GL library's entries beyond OpenGL 1.1 that the texture, material,
// light and fog modules call (texture objects, the detail-texture function,
// the GLU subset), declared as the GL library exports them, and the GL
// back end's own texture entries.
#pragma once

#include <GL/gl.h>

extern "C" {
void glBindTextureEXT(GLenum target, GLuint texture);
void glDeleteTexturesEXT(GLsizei n, const GLuint *textures);
void glGenTexturesEXT(GLsizei n, GLuint *textures);
void glDetailTexFuncSGIS(GLenum target, GLsizei n, const GLfloat *points);
const GLubyte *gluErrorString(GLenum error);
GLint gluScaleImage(GLenum format, GLsizei wIn, GLsizei hIn, GLenum typeIn, const void *dataIn,
                    GLsizei wOut, GLsizei hOut, GLenum typeOut, GLvoid *dataOut);
GLint gluBuild2DMipmaps(GLenum target, GLint internalFormat, GLsizei width, GLsizei height,
                        GLenum format, GLenum type, const void *data);
}

// Glide back end: the texture system state of the current unit, and the
// release of the texels a .3df description points to.
int RXI_prl_txr_set_state_system(int state);
int RXI_prl_glide_3df_free_info(void *description);

// SGIS detail and sharpen texture values.
constexpr GLenum RXI_GL_DETAIL_TEXTURE_2D = 0x8095;
constexpr GLenum RXI_GL_LINEAR_DETAIL = 0x8097;
constexpr GLenum RXI_GL_LINEAR_DETAIL_ALPHA = 0x8098;
constexpr GLenum RXI_GL_LINEAR_DETAIL_COLOR = 0x8099;
constexpr GLenum RXI_GL_DETAIL_TEXTURE_LEVEL = 0x809A;
constexpr GLenum RXI_GL_DETAIL_TEXTURE_MODE = 0x809B;
constexpr GLenum RXI_GL_LINEAR_SHARPEN = 0x80AD;
constexpr GLenum RXI_GL_LINEAR_SHARPEN_ALPHA = 0x80AE;
constexpr GLenum RXI_GL_LINEAR_SHARPEN_COLOR = 0x80AF;
// The toolkit's image format code for .3df data, handed to glTexImage2D.
constexpr GLenum RXI_GL_FORMAT_3DF = 5;
