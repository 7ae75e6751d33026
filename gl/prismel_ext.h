// Prismel's additions to the OpenGL 1.1 interface: the SGIS multitexture and
// detail-texture extensions, the EXT texture-object aliases, the GLU subset
// the toolkit uses, and the library's own list helpers. Standard names and
// constants come from <GL/gl.h>.
#pragma once

#include <GL/gl.h>

#ifndef GL_TEXTURE0_SGIS
// The eight names stand or fall on GL_TEXTURE0_SGIS alone: a gl.h that defines that one must
// supply the other seven too, because none is tested separately.
#define GL_SELECTED_TEXTURE_SGIS 0x83C0
#define GL_SELECTED_TEXTURE_COORD_SET_SGIS 0x83C1
#define GL_SELECTED_TEXTURE_TRANSFORM_SGIS 0x83C2
#define GL_MAX_TEXTURES_SGIS 0x83C3
#define GL_MAX_TEXTURE_COORD_SETS_SGIS 0x83C4
#define GL_TEXTURE_ENV_COORD_SET_SGIS 0x83C5
// The two texture targets are consecutive, so subtracting this value from a target gives a
// zero-based index: 0x83C7 - 0x83C6 = 1.
#define GL_TEXTURE0_SGIS 0x83C6
#define GL_TEXTURE1_SGIS 0x83C7
#endif
#ifndef GL_DETAIL_TEXTURE_2D_SGIS
#define GL_DETAIL_TEXTURE_2D_SGIS 0x8095
#endif
#ifndef GL_DETAIL_TEXTURE_LEVEL_SGIS
// The mode name shares the level name's guard, while GL_DETAIL_TEXTURE_2D_SGIS has its own, so a
// gl.h with just the target still gets these two.
#define GL_DETAIL_TEXTURE_LEVEL_SGIS 0x809A
#define GL_DETAIL_TEXTURE_MODE_SGIS 0x809B
#endif
#ifndef GL_BGR_EXT
// Same value as GL_BGR in OpenGL 1.2, so either spelling selects the same format; GL_BGRA_EXT
// matches GL_BGRA likewise.
#define GL_BGR_EXT 0x80E0
#endif
#ifndef GL_BGRA_EXT
#define GL_BGRA_EXT 0x80E1
#endif
#ifndef GL_ABGR_EXT
#define GL_ABGR_EXT 0x8000
#endif

// These two have no guard, so a GLU header included beside this one must define them with
// identical text. The values lie well above GL's own error codes (0x0500 onwards), which lets
// gluErrorString take either kind in one argument.
#define GLU_INVALID_ENUM 100900
#define GLU_INVALID_VALUE 100901

#ifdef __cplusplus
extern "C" {
#endif

// EXT texture-object aliases (exported).
GLboolean glAreTexturesResidentEXT(GLsizei n, const GLuint *textures, GLboolean *residences);
void glBindTextureEXT(GLenum target, GLuint texture);
void glDeleteTexturesEXT(GLsizei n, const GLuint *textures);
void glGenTexturesEXT(GLsizei n, GLuint *textures);
GLboolean glIsTextureEXT(GLuint texture);
void glTexSubImage2DEXT(GLenum target, GLint level, GLint xoffset, GLint yoffset, GLsizei width,
                        GLsizei height, GLenum format, GLenum type, const GLvoid *pixels);

// SGIS multitexture and detail texture.
void glSelectTextureSGIS(GLenum target);
void glSelectTextureCoordSetSGIS(GLenum target);
void glSelectTextureTransformSGIS(GLenum target);
// n counts control points, not floats: each point is a level-of-detail and scale pair, so n = 4
// reads 8 floats.
void glDetailTexFuncSGIS(GLenum target, GLsizei n, const GLfloat *points);
// No buffer size is passed, so the caller must provide room for two floats for each point of the
// current function.
void glGetDetailTexFuncSGIS(GLenum target, GLfloat *points);
// Coordinates a variant lacks follow the glTexCoord defaults t = 0, r = 0, q = 1, so a 2f call
// with (0.5, 0.25) means (0.5, 0.25, 0, 1).
void glMultiTexCoord1dSGIS(GLenum target, GLdouble s);
void glMultiTexCoord1dvSGIS(GLenum target, const GLdouble *v);
void glMultiTexCoord1fSGIS(GLenum target, GLfloat s);
void glMultiTexCoord1fvSGIS(GLenum target, const GLfloat *v);
// Integer coordinates are converted without normalising, as in glTexCoord: 3 means 3.0.
void glMultiTexCoord1iSGIS(GLenum target, GLint s);
void glMultiTexCoord1ivSGIS(GLenum target, const GLint *v);
void glMultiTexCoord1sSGIS(GLenum target, GLshort s);
void glMultiTexCoord1svSGIS(GLenum target, const GLshort *v);
void glMultiTexCoord2dSGIS(GLenum target, GLdouble s, GLdouble t);
void glMultiTexCoord2dvSGIS(GLenum target, const GLdouble *v);
void glMultiTexCoord2fSGIS(GLenum target, GLfloat s, GLfloat t);
void glMultiTexCoord2fvSGIS(GLenum target, const GLfloat *v);
void glMultiTexCoord2iSGIS(GLenum target, GLint s, GLint t);
void glMultiTexCoord2ivSGIS(GLenum target, const GLint *v);
void glMultiTexCoord2sSGIS(GLenum target, GLshort s, GLshort t);
void glMultiTexCoord2svSGIS(GLenum target, const GLshort *v);
void glMultiTexCoord3dSGIS(GLenum target, GLdouble s, GLdouble t, GLdouble r);
void glMultiTexCoord3dvSGIS(GLenum target, const GLdouble *v);
void glMultiTexCoord3fSGIS(GLenum target, GLfloat s, GLfloat t, GLfloat r);
void glMultiTexCoord3fvSGIS(GLenum target, const GLfloat *v);
void glMultiTexCoord3iSGIS(GLenum target, GLint s, GLint t, GLint r);
void glMultiTexCoord3ivSGIS(GLenum target, const GLint *v);
void glMultiTexCoord3sSGIS(GLenum target, GLshort s, GLshort t, GLshort r);
void glMultiTexCoord3svSGIS(GLenum target, const GLshort *v);
void glMultiTexCoord4dSGIS(GLenum target, GLdouble s, GLdouble t, GLdouble r, GLdouble q);
void glMultiTexCoord4dvSGIS(GLenum target, const GLdouble *v);
void glMultiTexCoord4fSGIS(GLenum target, GLfloat s, GLfloat t, GLfloat r, GLfloat q);
void glMultiTexCoord4fvSGIS(GLenum target, const GLfloat *v);
void glMultiTexCoord4iSGIS(GLenum target, GLint s, GLint t, GLint r, GLint q);
void glMultiTexCoord4ivSGIS(GLenum target, const GLint *v);
void glMultiTexCoord4sSGIS(GLenum target, GLshort s, GLshort t, GLshort r, GLshort q);
void glMultiTexCoord4svSGIS(GLenum target, const GLshort *v);

// Library list helpers: extend a list built earlier, ask whether it holds records.
void prlAppendList(GLuint list, GLenum mode);
// Differs from glIsList, which is also true for a list compiled with nothing between glNewList and
// glEndList.
GLboolean prlIsListNonEmpty(GLuint list);

// Unimplemented-function reporting (index = row of the function-name table).
void prlFunctionNotImplemented(int index);
// Callers pass row numbers, so inserting or reordering table rows shifts the meaning of existing
// indices.
void prlFunctionNotImplementedOK(int index);

// GLU subset.
const GLubyte *gluErrorString(GLenum error);
// Returns 0 on success, otherwise an error code for gluErrorString. The caller allocates dataOut,
// including the row padding set by glPixelStore: 5x2 RGB bytes at pack alignment 4 take 16 bytes a
// row, not 15.
GLint gluScaleImage(GLenum format, GLsizei wIn, GLsizei hIn, GLenum typeIn, const void *dataIn,
                    GLsizei wOut, GLsizei hOut, GLenum typeOut, GLvoid *dataOut);
GLint gluBuild2DMipmaps(GLenum target, GLint internalFormat, GLsizei width, GLsizei height,
                        GLenum format, GLenum type, const void *data);

#ifdef __cplusplus
}
#endif
