// Converter and builder entries: the many typed variants of an OpenGL
// function are reduced to one master entry, which then dispatches.

#include <cmath>

#include "prl_local.h"

namespace {

// Scales of the integer colour and normal forms (a plain scale, no clamp).
inline float sb(GLbyte c) { return float(c) / 127.0f; }
// The positive end maps to exactly 1, while -32768 lands slightly below -1 because the divisor is
// 32767.
inline float ss(GLshort c) { return float(c) / 32767.0f; }
// The division is done in double because a float cannot represent 2147483647 exactly. Only the
// result is narrowed: 2147483647 gives 1 and 0 gives 0.
inline float si(GLint c) { return float(double(c) / 2147483647.0); }
// Unsigned forms cover 0 to 1: 255 gives 1, 51 gives 0.2 and 0 gives 0.
inline float ub(GLubyte c) { return float(c) / 255.0f; }
inline float us(GLushort c) { return float(c) / 65535.0f; }
// Uses double for the same reason as si: the divisor needs 32 significant bits and a float has 24.
inline float ui(GLuint c) { return float(double(c) / 4294967295.0); }

// The other glColor variants end here, already scaled to float. The array lives only until
// glColor4fv returns, so whatever receives the pointer must copy the values it wants to keep.
void color4(float r, float g, float b, float a) {
  const float v[4] = {r, g, b, a};
  glColor4fv(v);
}

// Collects the raster position variants into the four-value form. The callers supply the defaults,
// z = 0 and w = 1, and w is passed on without dividing.
void raster4(float x, float y, float z, float w) {
  const float v[4] = {x, y, z, w};
  glRasterPos4fv(v);
}

// Carries all four coordinates to the master entry. The target is not checked here, so a wrong one
// travels on unchanged.
void multi4(GLenum target, float s, float t, float r, float q) {
  const float v[4] = {s, t, r, q};
  glMultiTexCoord4fvSGIS(target, v);
}

}  // namespace

extern "C" {

// Colours.
void glColor3b(GLbyte r, GLbyte g, GLbyte b) { color4(sb(r), sb(g), sb(b), 1); }
// The three-component forms supply alpha as a literal 1, after scaling. It must not go through sb,
// which would turn 1 into 1/127.
void glColor3bv(const GLbyte *v) { color4(sb(v[0]), sb(v[1]), sb(v[2]), 1); }
void glColor3s(GLshort r, GLshort g, GLshort b) { color4(ss(r), ss(g), ss(b), 1); }
void glColor3sv(const GLshort *v) { color4(ss(v[0]), ss(v[1]), ss(v[2]), 1); }
void glColor3i(GLint r, GLint g, GLint b) { color4(si(r), si(g), si(b), 1); }
void glColor3iv(const GLint *v) { color4(si(v[0]), si(v[1]), si(v[2]), 1); }
// Float colours are passed on as given, with neither scale nor clamp, so 2.0 reaches glColor4fv as
// 2.0.
void glColor3f(GLfloat r, GLfloat g, GLfloat b) { color4(r, g, b, 1); }
// Reads exactly three elements. The pointer cannot simply be handed to glColor4fv, which takes
// four values.
void glColor3fv(const GLfloat *v) { color4(v[0], v[1], v[2], 1); }
// Doubles are already in colour units and are only narrowed to float.
void glColor3d(GLdouble r, GLdouble g, GLdouble b) { color4(float(r), float(g), float(b), 1); }
void glColor3dv(const GLdouble *v) { color4(float(v[0]), float(v[1]), float(v[2]), 1); }
void glColor3ub(GLubyte r, GLubyte g, GLubyte b) { color4(ub(r), ub(g), ub(b), 1); }
void glColor3ubv(const GLubyte *v) { color4(ub(v[0]), ub(v[1]), ub(v[2]), 1); }
void glColor3us(GLushort r, GLushort g, GLushort b) { color4(us(r), us(g), us(b), 1); }
void glColor3usv(const GLushort *v) { color4(us(v[0]), us(v[1]), us(v[2]), 1); }
void glColor3ui(GLuint r, GLuint g, GLuint b) { color4(ui(r), ui(g), ui(b), 1); }
void glColor3uiv(const GLuint *v) { color4(ui(v[0]), ui(v[1]), ui(v[2]), 1); }
// In the four-component integer forms alpha is scaled like the other channels, so an alpha of 127
// here means 1.0.
void glColor4b(GLbyte r, GLbyte g, GLbyte b, GLbyte a) { color4(sb(r), sb(g), sb(b), sb(a)); }
void glColor4bv(const GLbyte *v) { color4(sb(v[0]), sb(v[1]), sb(v[2]), sb(v[3])); }
void glColor4s(GLshort r, GLshort g, GLshort b, GLshort a) { color4(ss(r), ss(g), ss(b), ss(a)); }
void glColor4sv(const GLshort *v) { color4(ss(v[0]), ss(v[1]), ss(v[2]), ss(v[3])); }
void glColor4i(GLint r, GLint g, GLint b, GLint a) { color4(si(r), si(g), si(b), si(a)); }
void glColor4iv(const GLint *v) { color4(si(v[0]), si(v[1]), si(v[2]), si(v[3])); }
void glColor4f(GLfloat r, GLfloat g, GLfloat b, GLfloat a) { color4(r, g, b, a); }
void glColor4d(GLdouble r, GLdouble g, GLdouble b, GLdouble a) {
  color4(float(r), float(g), float(b), float(a));
}
void glColor4dv(const GLdouble *v) { color4(float(v[0]), float(v[1]), float(v[2]), float(v[3])); }
void glColor4ub(GLubyte r, GLubyte g, GLubyte b, GLubyte a) { color4(ub(r), ub(g), ub(b), ub(a)); }
void glColor4ubv(const GLubyte *v) { color4(ub(v[0]), ub(v[1]), ub(v[2]), ub(v[3])); }
void glColor4us(GLushort r, GLushort g, GLushort b, GLushort a) {
  // Each channel is divided by 65535, so (65535, 0, 0, 65535) becomes opaque red (1, 0, 0, 1).
  color4(us(r), us(g), us(b), us(a));
}
void glColor4usv(const GLushort *v) { color4(us(v[0]), us(v[1]), us(v[2]), us(v[3])); }
void glColor4ui(GLuint r, GLuint g, GLuint b, GLuint a) { color4(ui(r), ui(g), ui(b), ui(a)); }
void glColor4uiv(const GLuint *v) { color4(ui(v[0]), ui(v[1]), ui(v[2]), ui(v[3])); }

// Normals.
void glNormal3f(GLfloat x, GLfloat y, GLfloat z) {
  // The by-value and converted normal forms meet here. The vector's length is left as it is;
  // nothing in this path normalises it.
  const float v[3] = {x, y, z};
  glNormal3fv(v);
}
void glNormal3d(GLdouble x, GLdouble y, GLdouble z) { glNormal3f(float(x), float(y), float(z)); }
void glNormal3dv(const GLdouble *v) { glNormal3f(float(v[0]), float(v[1]), float(v[2])); }
// Integer normals are scaled like signed colours, so (0, 0, 127) becomes (0, 0, 1). Vertex
// coordinates, by contrast, are converted without a scale.
void glNormal3b(GLbyte x, GLbyte y, GLbyte z) { glNormal3f(sb(x), sb(y), sb(z)); }
void glNormal3bv(const GLbyte *v) { glNormal3f(sb(v[0]), sb(v[1]), sb(v[2])); }
void glNormal3s(GLshort x, GLshort y, GLshort z) { glNormal3f(ss(x), ss(y), ss(z)); }
void glNormal3sv(const GLshort *v) { glNormal3f(ss(v[0]), ss(v[1]), ss(v[2])); }
// Scaled by the largest GLint, so an integer normal of (0, 0, 1) is almost zero in length, not a
// unit vector.
void glNormal3i(GLint x, GLint y, GLint z) { glNormal3f(si(x), si(y), si(z)); }
void glNormal3iv(const GLint *v) { glNormal3f(si(v[0]), si(v[1]), si(v[2])); }

// Vertices.
void glVertex2s(GLshort x, GLshort y) { glVertex3f(x, y, 0); }
// Coordinates keep their numeric value, so 5 becomes 5.0, and the two-component forms add z = 0.
void glVertex2sv(const GLshort *v) { glVertex3f(v[0], v[1], 0); }
// A float has 24 significant bits, so integers beyond 16777216 may be rounded: 16777217 becomes
// 16777216.
void glVertex2i(GLint x, GLint y) { glVertex3f(float(x), float(y), 0); }
void glVertex2iv(const GLint *v) { glVertex3f(float(v[0]), float(v[1]), 0); }
void glVertex2f(GLfloat x, GLfloat y) { glVertex3f(x, y, 0); }
void glVertex2fv(const GLfloat *v) { glVertex3f(v[0], v[1], 0); }
void glVertex2d(GLdouble x, GLdouble y) { glVertex3f(float(x), float(y), 0); }
void glVertex2dv(const GLdouble *v) { glVertex3f(float(v[0]), float(v[1]), 0); }
void glVertex3fv(const GLfloat *v) { glVertex3f(v[0], v[1], v[2]); }
void glVertex3s(GLshort x, GLshort y, GLshort z) { glVertex3f(x, y, z); }
void glVertex3sv(const GLshort *v) { glVertex3f(v[0], v[1], v[2]); }
void glVertex3i(GLint x, GLint y, GLint z) { glVertex3f(float(x), float(y), float(z)); }
void glVertex3iv(const GLint *v) { glVertex3f(float(v[0]), float(v[1]), float(v[2])); }
// Precision drops to float before the vertex goes on, so large double coordinates lose their small
// offsets here.
void glVertex3d(GLdouble x, GLdouble y, GLdouble z) { glVertex3f(float(x), float(y), float(z)); }
void glVertex3dv(const GLdouble *v) { glVertex3f(float(v[0]), float(v[1]), float(v[2])); }
void glVertex4f(GLfloat x, GLfloat y, GLfloat z, GLfloat w) {
  // glVertex3f takes no w, so the division happens here: (2, 4, 6, 2) becomes (1, 2, 3). For w = 0
  // the coordinates pass undivided, which avoids a division by zero but drops the
  // point-at-infinity meaning.
  if (w != 0)
    glVertex3f(x / w, y / w, z / w);
  else
    glVertex3f(x, y, z);
}
void glVertex4fv(const GLfloat *v) { glVertex4f(v[0], v[1], v[2], v[3]); }
void glVertex4s(GLshort x, GLshort y, GLshort z, GLshort w) { glVertex4f(x, y, z, w); }
void glVertex4sv(const GLshort *v) { glVertex4f(v[0], v[1], v[2], v[3]); }
void glVertex4i(GLint x, GLint y, GLint z, GLint w) {
  // All four values are converted first, so the division in glVertex4f is a float division and
  // never an integer one: (1, 0, 0, 2) gives x = 0.5.
  glVertex4f(float(x), float(y), float(z), float(w));
}
void glVertex4iv(const GLint *v) { glVertex4f(float(v[0]), float(v[1]), float(v[2]), float(v[3])); }
void glVertex4d(GLdouble x, GLdouble y, GLdouble z, GLdouble w) {
  // w is narrowed before glVertex4f compares it with 0. A double as small as 1e-50 becomes 0 as a
  // float and so takes the undivided path.
  glVertex4f(float(x), float(y), float(z), float(w));
}
void glVertex4dv(const GLdouble *v) {
  glVertex4f(float(v[0]), float(v[1]), float(v[2]), float(v[3]));
}

// Raster positions.
void glRasterPos2s(GLshort x, GLshort y) { raster4(x, y, 0, 1); }
// Supplies z = 0 and w = 1. Integer raster positions, like vertices, are converted without a
// scale.
void glRasterPos2sv(const GLshort *v) { raster4(v[0], v[1], 0, 1); }
void glRasterPos2i(GLint x, GLint y) { raster4(float(x), float(y), 0, 1); }
void glRasterPos2iv(const GLint *v) { raster4(float(v[0]), float(v[1]), 0, 1); }
void glRasterPos2f(GLfloat x, GLfloat y) { raster4(x, y, 0, 1); }
void glRasterPos2fv(const GLfloat *v) { raster4(v[0], v[1], 0, 1); }
void glRasterPos2d(GLdouble x, GLdouble y) { raster4(float(x), float(y), 0, 1); }
void glRasterPos2dv(const GLdouble *v) { raster4(float(v[0]), float(v[1]), 0, 1); }
void glRasterPos3s(GLshort x, GLshort y, GLshort z) { raster4(x, y, z, 1); }
void glRasterPos3sv(const GLshort *v) { raster4(v[0], v[1], v[2], 1); }
void glRasterPos3i(GLint x, GLint y, GLint z) { raster4(float(x), float(y), float(z), 1); }
void glRasterPos3iv(const GLint *v) { raster4(float(v[0]), float(v[1]), float(v[2]), 1); }
void glRasterPos3f(GLfloat x, GLfloat y, GLfloat z) { raster4(x, y, z, 1); }
void glRasterPos3fv(const GLfloat *v) { raster4(v[0], v[1], v[2], 1); }
void glRasterPos3d(GLdouble x, GLdouble y, GLdouble z) { raster4(float(x), float(y), float(z), 1); }
void glRasterPos3dv(const GLdouble *v) { raster4(float(v[0]), float(v[1]), float(v[2]), 1); }
// Unlike glVertex4s, this keeps w as the fourth value: (2, 4, 6, 2) reaches glRasterPos4fv
// unchanged.
void glRasterPos4s(GLshort x, GLshort y, GLshort z, GLshort w) { raster4(x, y, z, w); }
void glRasterPos4sv(const GLshort *v) { raster4(v[0], v[1], v[2], v[3]); }
void glRasterPos4i(GLint x, GLint y, GLint z, GLint w) {
  raster4(float(x), float(y), float(z), float(w));
}
void glRasterPos4iv(const GLint *v) { raster4(float(v[0]), float(v[1]), float(v[2]), float(v[3])); }
void glRasterPos4f(GLfloat x, GLfloat y, GLfloat z, GLfloat w) { raster4(x, y, z, w); }
void glRasterPos4d(GLdouble x, GLdouble y, GLdouble z, GLdouble w) {
  // Only narrows to float. Any handling of w, including w = 0, is left to the receiver of the four
  // values.
  raster4(float(x), float(y), float(z), float(w));
}
void glRasterPos4dv(const GLdouble *v) {
  raster4(float(v[0]), float(v[1]), float(v[2]), float(v[3]));
}

// Texture coordinates: 3-forms drop r; 4-forms divide s and t by q.
void glTexCoord2f(GLfloat s, GLfloat t) {
  // The coordinate forms without a target argument meet here, reduced to s and t. The array is
  // valid only during the call.
  const float v[2] = {s, t};
  glTexCoord2fv(v);
}
static void texcoord4(float s, float t, float q) {
  // q does not travel further, so it is applied here: s = 2, t = 4, q = 4 gives (0.5, 1). With q =
  // 0 the pair passes undivided, which avoids a division by zero.
  if (q != 0)
    glTexCoord2f(s / q, t / q);
  else
    glTexCoord2f(s, t);
}
// The one-component forms set t to 0. Integer texture coordinates are not scaled, so 1 means 1.0.
void glTexCoord1s(GLshort s) { glTexCoord2f(s, 0); }
void glTexCoord1sv(const GLshort *v) { glTexCoord2f(v[0], 0); }
void glTexCoord1i(GLint s) { glTexCoord2f(float(s), 0); }
void glTexCoord1iv(const GLint *v) { glTexCoord2f(float(v[0]), 0); }
void glTexCoord1f(GLfloat s) { glTexCoord2f(s, 0); }
void glTexCoord1fv(const GLfloat *v) { glTexCoord2f(v[0], 0); }
void glTexCoord1d(GLdouble s) { glTexCoord2f(float(s), 0); }
void glTexCoord1dv(const GLdouble *v) { glTexCoord2f(float(v[0]), 0); }
void glTexCoord2s(GLshort s, GLshort t) { glTexCoord2f(s, t); }
void glTexCoord2sv(const GLshort *v) { glTexCoord2f(v[0], v[1]); }
void glTexCoord2i(GLint s, GLint t) { glTexCoord2f(float(s), float(t)); }
void glTexCoord2iv(const GLint *v) { glTexCoord2f(float(v[0]), float(v[1])); }
void glTexCoord2d(GLdouble s, GLdouble t) { glTexCoord2f(float(s), float(t)); }
void glTexCoord2dv(const GLdouble *v) { glTexCoord2f(float(v[0]), float(v[1])); }
// The r parameter is unnamed because it is ignored; the signature must still take it to match the
// OpenGL function.
void glTexCoord3s(GLshort s, GLshort t, GLshort) { glTexCoord2f(s, t); }
void glTexCoord3sv(const GLshort *v) { glTexCoord2f(v[0], v[1]); }
void glTexCoord3i(GLint s, GLint t, GLint) { glTexCoord2f(float(s), float(t)); }
void glTexCoord3iv(const GLint *v) { glTexCoord2f(float(v[0]), float(v[1])); }
void glTexCoord3f(GLfloat s, GLfloat t, GLfloat) { glTexCoord2f(s, t); }
void glTexCoord3fv(const GLfloat *v) { glTexCoord2f(v[0], v[1]); }
void glTexCoord3d(GLdouble s, GLdouble t, GLdouble) { glTexCoord2f(float(s), float(t)); }
void glTexCoord3dv(const GLdouble *v) { glTexCoord2f(float(v[0]), float(v[1])); }
void glTexCoord4s(GLshort s, GLshort t, GLshort, GLshort q) { texcoord4(s, t, q); }
// q is element 3. Element 2 is r, which is skipped, so the indexes 0, 1, 3 are deliberate.
void glTexCoord4sv(const GLshort *v) { texcoord4(v[0], v[1], v[3]); }
void glTexCoord4i(GLint s, GLint t, GLint, GLint q) { texcoord4(float(s), float(t), float(q)); }
void glTexCoord4iv(const GLint *v) { texcoord4(float(v[0]), float(v[1]), float(v[3])); }
void glTexCoord4f(GLfloat s, GLfloat t, GLfloat, GLfloat q) { texcoord4(s, t, q); }
void glTexCoord4fv(const GLfloat *v) { texcoord4(v[0], v[1], v[3]); }
void glTexCoord4d(GLdouble s, GLdouble t, GLdouble, GLdouble q) {
  // As with glVertex4d, q is narrowed before the test for 0, so the float value decides whether
  // the pair is divided.
  texcoord4(float(s), float(t), float(q));
}
void glTexCoord4dv(const GLdouble *v) { texcoord4(float(v[0]), float(v[1]), float(v[3])); }

// SGIS multitexture coordinates.
void glMultiTexCoord1dSGIS(GLenum t, GLdouble s) { multi4(t, float(s), 0, 0, 1); }
// Missing coordinates take the OpenGL defaults: t = 0, r = 0 and q = 1.
void glMultiTexCoord1dvSGIS(GLenum t, const GLdouble *v) { multi4(t, float(v[0]), 0, 0, 1); }
void glMultiTexCoord1fSGIS(GLenum t, GLfloat s) { multi4(t, s, 0, 0, 1); }
void glMultiTexCoord1fvSGIS(GLenum t, const GLfloat *v) { multi4(t, v[0], 0, 0, 1); }
void glMultiTexCoord1iSGIS(GLenum t, GLint s) { multi4(t, float(s), 0, 0, 1); }
void glMultiTexCoord1ivSGIS(GLenum t, const GLint *v) { multi4(t, float(v[0]), 0, 0, 1); }
void glMultiTexCoord1sSGIS(GLenum t, GLshort s) { multi4(t, s, 0, 0, 1); }
void glMultiTexCoord1svSGIS(GLenum t, const GLshort *v) { multi4(t, v[0], 0, 0, 1); }
// The second coordinate is called u in this group because t already names the texture target.
void glMultiTexCoord2dSGIS(GLenum t, GLdouble s, GLdouble u) { multi4(t, float(s), float(u), 0, 1); }
void glMultiTexCoord2dvSGIS(GLenum t, const GLdouble *v) { multi4(t, float(v[0]), float(v[1]), 0, 1); }
void glMultiTexCoord2fSGIS(GLenum t, GLfloat s, GLfloat u) { multi4(t, s, u, 0, 1); }
void glMultiTexCoord2fvSGIS(GLenum t, const GLfloat *v) { multi4(t, v[0], v[1], 0, 1); }
void glMultiTexCoord2iSGIS(GLenum t, GLint s, GLint u) { multi4(t, float(s), float(u), 0, 1); }
void glMultiTexCoord2ivSGIS(GLenum t, const GLint *v) { multi4(t, float(v[0]), float(v[1]), 0, 1); }
void glMultiTexCoord2sSGIS(GLenum t, GLshort s, GLshort u) { multi4(t, s, u, 0, 1); }
void glMultiTexCoord2svSGIS(GLenum t, const GLshort *v) { multi4(t, v[0], v[1], 0, 1); }
void glMultiTexCoord3dSGIS(GLenum t, GLdouble s, GLdouble u, GLdouble r) {
  // Here r is kept, unlike in the glTexCoord3 forms, because the master entry for these calls
  // takes four coordinates.
  multi4(t, float(s), float(u), float(r), 1);
}
void glMultiTexCoord3dvSGIS(GLenum t, const GLdouble *v) {
  multi4(t, float(v[0]), float(v[1]), float(v[2]), 1);
}
void glMultiTexCoord3fSGIS(GLenum t, GLfloat s, GLfloat u, GLfloat r) { multi4(t, s, u, r, 1); }
void glMultiTexCoord3fvSGIS(GLenum t, const GLfloat *v) { multi4(t, v[0], v[1], v[2], 1); }
void glMultiTexCoord3iSGIS(GLenum t, GLint s, GLint u, GLint r) {
  multi4(t, float(s), float(u), float(r), 1);
}
void glMultiTexCoord3ivSGIS(GLenum t, const GLint *v) {
  multi4(t, float(v[0]), float(v[1]), float(v[2]), 1);
}
void glMultiTexCoord3sSGIS(GLenum t, GLshort s, GLshort u, GLshort r) { multi4(t, s, u, r, 1); }
void glMultiTexCoord3svSGIS(GLenum t, const GLshort *v) { multi4(t, v[0], v[1], v[2], 1); }
void glMultiTexCoord4dSGIS(GLenum t, GLdouble s, GLdouble u, GLdouble r, GLdouble q) {
  // q is passed on rather than divided out, so (2, 4, 0, 4) arrives as those four values, where
  // glTexCoord4d would reduce it to (0.5, 1).
  multi4(t, float(s), float(u), float(r), float(q));
}
void glMultiTexCoord4dvSGIS(GLenum t, const GLdouble *v) {
  multi4(t, float(v[0]), float(v[1]), float(v[2]), float(v[3]));
}
void glMultiTexCoord4fSGIS(GLenum t, GLfloat s, GLfloat u, GLfloat r, GLfloat q) {
  multi4(t, s, u, r, q);
}
void glMultiTexCoord4iSGIS(GLenum t, GLint s, GLint u, GLint r, GLint q) {
  multi4(t, float(s), float(u), float(r), float(q));
}
void glMultiTexCoord4ivSGIS(GLenum t, const GLint *v) {
  multi4(t, float(v[0]), float(v[1]), float(v[2]), float(v[3]));
}
void glMultiTexCoord4sSGIS(GLenum t, GLshort s, GLshort u, GLshort r, GLshort q) {
  multi4(t, s, u, r, q);
}
void glMultiTexCoord4svSGIS(GLenum t, const GLshort *v) { multi4(t, v[0], v[1], v[2], v[3]); }

// Parameter converters.
void glFogf(GLenum pname, GLfloat param) { glFogfv(pname, &param); }
// The scalar integer form converts without a scale. Enum values such as GL_LINEAR survive the trip
// through float exactly, as they are far below 16777216.
void glFogi(GLenum pname, GLint param) {
  float f = float(param);
  glFogfv(pname, &f);
}
void glFogiv(GLenum pname, const GLint *params) {
  // Starting from zeros means the elements that a name does not use have a defined value when the
  // array is passed on.
  float v[4] = {0, 0, 0, 0};
  // Only the colour is scaled, so 2147483647 gives 1.0. The names from GL_FOG_INDEX to GL_FOG_MODE
  // are consecutive values covering index, density, start, end and mode, so a range test finds
  // them; each takes one unscaled number.
  if (pname == GL_FOG_COLOR)
    for (int i = 0; i < 4; i++) v[i] = si(params[i]);
  else if (pname >= GL_FOG_INDEX && pname <= GL_FOG_MODE)
    v[0] = float(params[0]);
  // A name outside both cases is still forwarded, with four zeros, so it is left to the master
  // entry to judge the name.
  glFogfv(pname, v);
}

// The by-value parameter serves as a one-element array; its address is valid until the call
// returns.
void glLightf(GLenum light, GLenum pname, GLfloat param) { glLightfv(light, pname, &param); }
void glLighti(GLenum light, GLenum pname, GLint param) {
  float f = float(param);
  glLightfv(light, pname, &f);
}
void glLightiv(GLenum light, GLenum pname, const GLint *params) {
  float v[4] = {0, 0, 0, 0};
  switch (pname) {
    // Colours are fractions, so the integer range is mapped to -1 to 1. Mixing this case up with
    // the next would turn a position of 10 into almost 0.
    case GL_AMBIENT: case GL_DIFFUSE: case GL_SPECULAR:
      for (int i = 0; i < 4; i++) v[i] = si(params[i]);
      break;
    // A position is in coordinate units and keeps its numbers. All four are copied, since w tells
    // a directional light (0) from a positional one.
    case GL_POSITION:
      for (int i = 0; i < 4; i++) v[i] = float(params[i]);
      break;
    // The direction has three components, so just three integers are read from the caller; v[3]
    // stays 0.
    case GL_SPOT_DIRECTION:
      for (int i = 0; i < 3; i++) v[i] = float(params[i]);
      break;
    // These names take a single number in its own unit, so a cutoff of 45 stays 45.0 and only
    // params[0] is read.
    case GL_SPOT_EXPONENT: case GL_SPOT_CUTOFF: case GL_CONSTANT_ATTENUATION:
    case GL_LINEAR_ATTENUATION: case GL_QUADRATIC_ATTENUATION:
      v[0] = float(params[0]);
      break;
    default: return;  // ignored without error
  }
  glLightfv(light, pname, v);
}

void glLightModelf(GLenum pname, GLfloat param) { glLightModelfv(pname, &param); }
void glLightModeli(GLenum pname, GLint param) {
  float f = float(param);
  glLightModelfv(pname, &f);
}
void glLightModeliv(GLenum pname, const GLint *params) {
  float v[4] = {0, 0, 0, 0};
  // The ambient colour is scaled and read as four values. Other names are treated as one plain
  // number and forwarded, including names this function does not know.
  if (pname == GL_LIGHT_MODEL_AMBIENT)
    for (int i = 0; i < 4; i++) v[i] = si(params[i]);
  else
    v[0] = float(params[0]);
  glLightModelfv(pname, v);
}

void glMaterialf(GLenum face, GLenum pname, GLfloat param) { glMaterialfv(face, pname, &param); }
void glMateriali(GLenum face, GLenum pname, GLint param) {
  float f = float(param);
  glMaterialfv(face, pname, &f);
}
void glMaterialiv(GLenum face, GLenum pname, const GLint *params) {
  float v[4] = {0, 0, 0, 0};
  // Shininess is an exponent and keeps its value, so 64 stays 64.0. Scaling it like a colour would
  // make it nearly 0.
  if (pname == GL_SHININESS)
    v[0] = float(params[0]);
  else
    for (int i = 0; i < 4; i++) v[i] = si(params[i]);
  glMaterialfv(face, pname, v);
}

void glTexEnvf(GLenum target, GLenum pname, GLfloat param) { glTexEnvfv(target, pname, &param); }
void glTexEnvi(GLenum target, GLenum pname, GLint param) {
  float f = float(param);
  glTexEnvfv(target, pname, &f);
}
void glTexEnviv(GLenum target, GLenum pname, const GLint *params) {
  float v[4] = {0, 0, 0, 0};
  // Must come before the name check, whose error branch would otherwise raise an error with no
  // context current.
  if (!prlGc) return;
  // The mode is an enum sent as a float, so it must not be scaled; the colour must be. Another
  // name is refused here and never reaches glTexEnvfv, so such a call is not recorded in a list
  // either.
  if (pname == GL_TEXTURE_ENV_MODE)
    v[0] = float(params[0]);
  else if (pname == GL_TEXTURE_ENV_COLOR)
    for (int i = 0; i < 4; i++) v[i] = si(params[i]);
  else
    return prl_error(GL_INVALID_ENUM, "zortxgen", 470);
  glTexEnvfv(target, pname, v);
}

void glTexParameterf(GLenum target, GLenum pname, GLfloat param) {
  // Passes the address of its own parameter as a one-element array, as the other scalar forms in
  // this group do.
  glTexParameterfv(target, pname, &param);
}
void glTexParameteri(GLenum target, GLenum pname, GLint param) {
  float f = float(param);
  glTexParameterfv(target, pname, &f);
}
void glTexParameteriv(GLenum target, GLenum pname, const GLint *params) {
  float v[4] = {0, 0, 0, 0};
  // Keeps a call without a context silent, because the name check below can raise an error.
  if (!prlGc) return;
  // The border colour is scaled to floats. The range covers the consecutive names for the
  // magnification filter, minification filter, wrap S and wrap T, each one enum value. Other names
  // end in GL_INVALID_ENUM before anything is dispatched.
  if (pname == GL_TEXTURE_BORDER_COLOR)
    for (int i = 0; i < 4; i++) v[i] = si(params[i]);
  else if (pname >= GL_TEXTURE_MAG_FILTER && pname <= GL_TEXTURE_WRAP_T)
    v[0] = float(params[0]);
  else
    return prl_error(GL_INVALID_ENUM, "zortxgen", 650);
  glTexParameterfv(target, pname, v);
}

// The generation mode is one enum and a plane has four coefficients. A name that is not the mode
// counts as a plane, so four values are read for it.
static int texgen_count(GLenum pname) { return pname == GL_TEXTURE_GEN_MODE ? 1 : 4; }
void glTexGenf(GLenum coord, GLenum pname, GLfloat param) { glTexGenfv(coord, pname, &param); }
void glTexGend(GLenum coord, GLenum pname, GLdouble param) {
  float f = float(param);
  glTexGenfv(coord, pname, &f);
}
void glTexGeni(GLenum coord, GLenum pname, GLint param) {
  float f = float(param);
  glTexGenfv(coord, pname, &f);
}
void glTexGendv(GLenum coord, GLenum pname, const GLdouble *params) {
  float v[4] = {0, 0, 0, 0};
  // The count limits how far the caller's array is read: a mode query name may come with just one
  // value behind the pointer. The rest of v stays 0.
  for (int i = 0; i < texgen_count(pname); i++) v[i] = float(params[i]);
  glTexGenfv(coord, pname, v);
}
void glTexGeniv(GLenum coord, GLenum pname, const GLint *params) {
  float v[4] = {0, 0, 0, 0};
  // Plane coefficients are converted without a scale, so the integer plane (1, 0, 0, 0) means
  // exactly s = x.
  for (int i = 0; i < texgen_count(pname); i++) v[i] = float(params[i]);
  glTexGenfv(coord, pname, v);
}

void glLoadMatrixd(const GLdouble *m) {
  float f[16];
  // Element order is kept, so the column-major layout of the caller's matrix carries over.
  for (int i = 0; i < 16; i++) f[i] = float(m[i]);
  glLoadMatrixf(f);
}
void glMultMatrixd(const GLdouble *m) {
  float f[16];
  for (int i = 0; i < 16; i++) f[i] = float(m[i]);
  // Ends in glMultMatrixf, which makes the context and glBegin checks, so none are needed before
  // the conversion.
  glMultMatrixf(f);
}
void glTranslated(GLdouble x, GLdouble y, GLdouble z) { glTranslatef(float(x), float(y), float(z)); }
void glScaled(GLdouble x, GLdouble y, GLdouble z) { glScalef(float(x), float(y), float(z)); }
// The conversion rule for fractions lies in prl_float_to_int. The result goes to glPixelStorei, so
// this form is not recorded in a list either.
void glPixelStoref(GLenum pname, GLfloat param) { glPixelStorei(pname, prl_float_to_int(param)); }

// Builders.
void glRotatef(GLfloat angle, GLfloat x, GLfloat y, GLfloat z) {
  // A zero angle returns before the axis is looked at, so it raises no error even with a zero
  // axis, and no identity matrix is recorded or multiplied.
  if (!prlGc || angle == 0) return;
  float m[16];
  // A negative result means no matrix could be built from the axis. The function then raises the
  // error and stops, so the contents of m are not used.
  if (R_mat_compose_R_from_axis(angle, x, y, z, m) < 0)
    return prl_error(GL_INVALID_VALUE, "zormatrx", 700);
  glMultMatrixf(m);
}
void glRotated(GLdouble angle, GLdouble x, GLdouble y, GLdouble z) {
  // The angle is narrowed before the zero test in glRotatef, so an angle too small for a float
  // counts as 0 and does nothing.
  glRotatef(float(angle), float(x), float(y), float(z));
}

// Lets glFrustum and glOrtho do their arithmetic in double and round to float once at the end, so
// differences such as r - l do not lose digits on the way.
static void mult_double(const double *m) {
  float f[16];
  for (int i = 0; i < 16; i++) f[i] = float(m[i]);
  glMultMatrixf(f);
}

void glFrustum(GLdouble l, GLdouble r, GLdouble b, GLdouble t, GLdouble n, GLdouble f) {
  // Elements not set below must be 0. The layout is column-major: m[8] to m[11] form the third
  // column and m[12] to m[15] the fourth.
  double m[16] = {0};
  m[0] = 2 * n / (r - l);
  m[5] = 2 * n / (t - b);
  // These terms shift an off-centre view volume. For a symmetric one, such as l = -1 and r = 1,
  // the sum is 0 and the term vanishes.
  m[8] = (r + l) / (r - l);
  m[9] = (t + b) / (t - b);
  // Together with m[14] this maps depth to -1 at the near plane and 1 at the far plane. With n = 1
  // and f = 3, m[10] = -2 and m[14] = -3: z = -1 gives -1 / 1 = -1, and z = -3 gives 3 / 3 = 1.
  m[10] = -(f + n) / (f - n);
  // Makes the resulting w equal to -z, which causes the perspective divide. m[15] must stay 0 for
  // this.
  m[11] = -1;
  m[14] = -2 * f * n / (f - n);
  mult_double(m);
}

void glOrtho(GLdouble l, GLdouble r, GLdouble b, GLdouble t, GLdouble n, GLdouble f) {
  double m[16] = {0};
  // Scale and offset work as a pair with m[12]. With l = 0 and r = 640, m[0] is 0.003125 and m[12]
  // is -1, so x = 0 maps to -1 and x = 640 maps to 1.
  m[0] = 2 / (r - l);
  m[5] = 2 / (t - b);
  // The minus sign is there because the view looks down negative z. With n = 1 and f = 3, m[10] =
  // -1 and m[14] = -2, so z = -1 maps to -1 and z = -3 maps to 1.
  m[10] = -2 / (f - n);
  m[12] = -(r + l) / (r - l);
  m[13] = -(t + b) / (t - b);
  m[14] = -(f + n) / (f - n);
  // Keeps w at 1, so unlike glFrustum there is no division by depth.
  m[15] = 1;
  mult_double(m);
}

static void rect(float x1, float y1, float x2, float y2) {
  // The corners run around the edge starting at (x1, y1). With x1 < x2 and y1 < y2 that is
  // counterclockwise; swapping one pair reverses it, which matters for face culling. The order
  // must not zigzag, or the polygon would cross itself.
  glBegin(GL_POLYGON);
  glVertex2f(x1, y1);
  glVertex2f(x2, y1);
  glVertex2f(x2, y2);
  glVertex2f(x1, y2);
  glEnd();
}
void glRects(GLshort x1, GLshort y1, GLshort x2, GLshort y2) { rect(x1, y1, x2, y2); }
// a and b are opposite corners, each an x and y pair, so two elements are read from each array.
void glRectsv(const GLshort *a, const GLshort *b) { rect(a[0], a[1], b[0], b[1]); }
void glRecti(GLint x1, GLint y1, GLint x2, GLint y2) {
  // Corners are converted without a scale, and glVertex2f places them at z = 0.
  rect(float(x1), float(y1), float(x2), float(y2));
}
void glRectiv(const GLint *a, const GLint *b) {
  rect(float(a[0]), float(a[1]), float(b[0]), float(b[1]));
}
void glRectf(GLfloat x1, GLfloat y1, GLfloat x2, GLfloat y2) { rect(x1, y1, x2, y2); }
void glRectfv(const GLfloat *a, const GLfloat *b) { rect(a[0], a[1], b[0], b[1]); }
void glRectd(GLdouble x1, GLdouble y1, GLdouble x2, GLdouble y2) {
  rect(float(x1), float(y1), float(x2), float(y2));
}
void glRectdv(const GLdouble *a, const GLdouble *b) {
  // Narrowed to float like the other double forms, so two corners that differ only beyond float
  // precision fall together and the rectangle has no area.
  rect(float(a[0]), float(a[1]), float(b[0]), float(b[1]));
}

}  // extern "C"
