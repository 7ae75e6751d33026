// GL call traces: a small text language of OpenGL 1.1 calls, its parser, and
// a runner that plays a trace on whatever GL context is current.
//
// The same trace runs on our own GL library (in the test programs) and on
// Mesa's OSMesa (in the reference player, a separate program), and the two
// outputs - query values, feedback vertices, frames - are compared. This
// module names the standard gl* functions only; the program that links it
// decides which library answers them.
//
// The language, one call per line ('#' starts a comment):
//   glLightfv GL_LIGHT0 GL_POSITION 1 2 3 0     a GL call; enums by name,
//   glClear GL_COLOR_BUFFER_BIT|GL_DEPTH_BUFFER_BIT  number or a|b|c
//   get glGetIntegerv GL_VIEWPORT               prints "GL_VIEWPORT 0 0 64 64"
//   geterror                                    prints "error GL_NO_ERROR"
//   feedback begin 4096 GL_3D_COLOR_TEXTURE ... feedback end
//   teximage GL_TEXTURE_2D 0 GL_RGBA 8 8 0 GL_RGBA GL_UNSIGNED_BYTE
//            checker 2 ff0000ff 0000ffff
//   bitmap 8 1 0 0 8 0 81
// gltrace_funcs.inc lists every function and directive with its arguments.
//
// Output: one line per printed result, the arguments echoed as written.
// Values are printed as integers, or for float and double queries with
// "%.9g" (negative zero as 0):
//   GL_VIEWPORT 0 0 64 64                  get (and every glGet* row)
//   GL_LIGHT0 GL_DIFFUSE 1 1 1 1           getlight, getmaterial, gettex...
//   error GL_INVALID_ENUM                  geterror
//   glIsEnabled GL_LIGHTING 1              calls that return a value
//   glGenTextures 2 1 2                    the count, then the names
//   feedback 35                            feedback end: the value count,
//   GL_POLYGON_TOKEN 3                       then each token (with its
//   vertex x y z r g b a s t r q             count) and vertex, window
//                                            coordinates first
//   select 1 / hit NAMES ZMIN ZMAX N..     select end
//   glReadPixels 0 0 2 1 GL_RGBA GL_UNSIGNED_BYTE / row 0 xff0000ff00ff00ff
//                                          readpixels, gluScaleImage: one
//                                          line of bytes per row, laid out
//                                          by the trace's pack settings
// Pixel data handed to GL (teximage, glDrawPixels, gluBuild2DMipmaps) is laid
// out by the unpack settings the trace made with glPixelStore.
#pragma once

#include <GL/gl.h>

#include <cstdint>
#include <string>
#include <vector>

// ---------------------------------------------------------------------------
// Parsed traces
// ---------------------------------------------------------------------------

// One number as read: integer items use i, float items use d. A name or an
// integer literal sets both.
struct GLT_Value {
  long long i = 0;
  double d = 0.0;
};

// One argument item: a scalar value, or the elements of an array item.
struct GLT_Item {
  GLT_Value value;
  std::vector<GLT_Value> array;
};

enum GLT_PatternKind {
  GLT_PATTERN_NONE,     // the line has no pixel data
  GLT_PATTERN_NULL,     // a null pointer
  GLT_PATTERN_SOLID,    // every pixel c0
  GLT_PATTERN_CHECKER,  // cells of `cell` pixels, c0 where the cell's x+y is even
  GLT_PATTERN_HEX,      // bytes exactly as given, at the start of the buffer
};

struct GLT_Pattern {
  GLT_PatternKind kind = GLT_PATTERN_NONE;
  int cell = 1;
  uint8_t c0[4] = {0, 0, 0, 0};  // r, g, b, a
  uint8_t c1[4] = {0, 0, 0, 0};
  std::vector<uint8_t> bytes;
};

struct GLT_Line {
  int line_no = 0;
  int func = -1;                   // row of the function table
  std::vector<std::string> words;  // the arguments as written, for echoes
  std::vector<GLT_Item> items;     // one per signature item
  GLT_Pattern data;                // P and X items
  std::string text;                // T item
};

struct GLT_Trace {
  std::vector<GLT_Line> lines;
};

// Parses a whole trace. Returns 0, or -1 with *error holding the first fault
// as "line N: ..." (e.g. "line 3: unknown function glFoo"); the trace is left
// empty on failure.
int gltrace_parse(const std::string &text, GLT_Trace *trace, std::string *error);
int gltrace_parse_file(const std::string &path, GLT_Trace *trace, std::string *error);

// Name of a function-table row (for messages), and the row of a name, -1 when
// unknown.
const char *gltrace_func_name(int func);
int gltrace_func_find(const std::string &name);

// The value of a GL enum name ("GL_LIGHT0"); false when unknown.
bool gltrace_enum_value(const std::string &name, long long *value);

// ---------------------------------------------------------------------------
// Running
// ---------------------------------------------------------------------------

// Plays a parsed trace on the current GL context, appending the printed lines
// to *output. Returns 0, or -1 with *error set ("line N: ...") when a line
// could not be carried out (e.g. a GLU call the program did not provide);
// the output holds what was printed before that line.
int gltrace_run(const GLT_Trace *trace, std::string *output, std::string *error);
// Parses and plays a text.
int gltrace_run_text(const std::string &text, std::string *output, std::string *error);

// The GLU functions a program offers. GLU is optional: our GL library carries
// only part of it, and the trace module must link without it. Rows calling a
// missing (null) function fail with "line N: gluX is not available".
struct GLT_Glu {
  void (*perspective)(GLdouble fovy, GLdouble aspect, GLdouble znear, GLdouble zfar) = nullptr;
  void (*ortho_2d)(GLdouble left, GLdouble right, GLdouble bottom, GLdouble top) = nullptr;
  void (*look_at)(GLdouble ex, GLdouble ey, GLdouble ez, GLdouble cx, GLdouble cy, GLdouble cz,
                  GLdouble ux, GLdouble uy, GLdouble uz) = nullptr;
  GLint (*build_2d_mipmaps)(GLenum target, GLint internal_format, GLsizei width, GLsizei height,
                            GLenum format, GLenum type, const void *data) = nullptr;
  GLint (*scale_image)(GLenum format, GLsizei win, GLsizei hin, GLenum typein, const void *datain,
                       GLsizei wout, GLsizei hout, GLenum typeout, GLvoid *dataout) = nullptr;
  const GLubyte *(*error_string)(GLenum error) = nullptr;
};
// Copies the record; null clears it.
void gltrace_set_glu(const GLT_Glu *glu);

// ---------------------------------------------------------------------------
// Comparing outputs
// ---------------------------------------------------------------------------

// Compares two outputs line by line and word by word. Words that are both
// numbers match when |a - b| <= tolerance * max(1, |a|, |b|); other words
// must be equal. Returns true when they match; otherwise *report names the
// first difference ("line 2 word 3: expected 0.5, got 0.75").
bool gltrace_compare_output(const std::string &expected, const std::string &actual,
                            double tolerance, std::string *report);

// ---------------------------------------------------------------------------
// Images
// ---------------------------------------------------------------------------

// 8-bit RGBA pixels, rows from the top of the picture down.
struct GLT_Image {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;
};

// Reads any PNG (palette, grey, 16-bit and alpha-less ones are expanded to
// 8-bit RGBA). Returns 0, or -1 with *error set.
int gltrace_png_read(const std::string &path, GLT_Image *image, std::string *error);
int gltrace_png_write(const std::string &path, const GLT_Image *image, std::string *error);

struct GLT_CompareOptions {
  int tolerance = 0;          // largest per-channel difference that still matches
  double max_share = 0.0;     // share of pixels (0..1) allowed to differ more
  bool ignore_alpha = false;  // e.g. for a 16-bit RGB device
  bool quantize_565 = false;  // compare both at 5-6-5 bits
};

struct GLT_CompareResult {
  bool same_size = false;
  long long pixels = 0;
  long long differing = 0;  // pixels with a channel beyond the tolerance
  int worst_x = -1, worst_y = -1, worst_diff = 0;
  uint8_t worst_a[4] = {0, 0, 0, 0};
  uint8_t worst_b[4] = {0, 0, 0, 0};
  std::string report;       // one line: counts and the worst pixel
};

// True when the images have one size and at most max_share of the pixels
// differ beyond the tolerance.
bool gltrace_image_compare(const GLT_Image *a, const GLT_Image *b, const GLT_CompareOptions *options,
                           GLT_CompareResult *result);

// ---------------------------------------------------------------------------
// The reference player (OSMesa, its own process)
// ---------------------------------------------------------------------------

struct GLT_RefOptions {
  int width = 64;
  int height = 64;
  bool depth16 = false;  // a 16-bit depth buffer instead of 24 bits
  std::string png_path;  // when set, the final frame is written there
};

// True when the build holds the reference player.
bool gltrace_reference_available();
// Empty when the reference player can run; otherwise says what is missing.
std::string gltrace_reference_missing();
// Runs the trace in the reference player. Returns 0 when it played the whole
// trace (*output = its printed lines), else -1 with *error holding the
// player's message or the reason it could not run.
int gltrace_run_reference(const std::string &trace, const GLT_RefOptions &options,
                          std::string *output, std::string *error = nullptr);

// Plays the trace on the current context and in the reference player and
// compares the two outputs (gltrace_compare_output). True when they match;
// otherwise *report says why (a failed run or the first difference). With
// options.png_path set, the reference frame is written there for an image
// comparison by the caller.
bool gltrace_check_against_reference(const std::string &trace, const GLT_RefOptions &options,
                                     double tolerance, std::string *report);
