// Internals of the trace module: the function table's parse side, signature
// items, pixel-store arithmetic and the runner's state.
#pragma once

#include "gltrace_public.h"

#include <string>
#include <vector>

// ---------------------------------------------------------------------------
// Function table (parse side)
// ---------------------------------------------------------------------------

enum {
  GLT_FLAG_QUERY = 1,  // may be written "get <fn> ..."
};

struct GLT_FuncDesc {
  const char *name;
  const char *sig;       // null for an alias
  const char *alias_of;  // the row an alias stands for
  int flags;
};

int gltrace_func_count();
const GLT_FuncDesc *gltrace_func_desc(int func);

// One signature item as unpacked from the signature text.
struct GLT_SigItem {
  char kind;      // the signature letter
  int count;      // fixed array size, 0 when not fixed
  bool optional;  // after a '?'
};

bool gltrace_kind_is_array(char kind);
// Unpacks a signature; false (and *error set) when it is malformed.
bool gltrace_sig_items(const char *sig, std::vector<GLT_SigItem> *items, std::string *error);

// ---------------------------------------------------------------------------
// Pixel transfer arithmetic
// ---------------------------------------------------------------------------

struct GLT_PixelStore {
  int alignment = 4;
  int row_length = 0;
  int skip_rows = 0;
  int skip_pixels = 0;
};

// Components of a pixel format (-1 when unknown) and bytes of a component
// type (-1 when unknown; 0 for GL_BITMAP).
int gltrace_format_components(GLenum format);
int gltrace_type_size(GLenum type);

// Bytes a GL library reads or writes for a width x height image under the
// given pixel store, or -1 when the format or type is unknown or the size is
// negative or beyond the trace cap.
long long gltrace_image_bytes(long long width, long long height, GLenum format, GLenum type,
                              const GLT_PixelStore *store);
// Bytes of a glBitmap or glPolygonStipple bit image (1 bit per pixel).
long long gltrace_bitmap_bytes(long long width, long long height, const GLT_PixelStore *store);

// Fills *buffer (already sized by gltrace_image_bytes, zeroed) with the
// pattern laid out as the pixel store says. False with *error when the
// pattern cannot be written in that format and type.
bool gltrace_pattern_fill(const GLT_Pattern *pattern, int width, int height, GLenum format,
                          GLenum type, const GLT_PixelStore *store, std::vector<uint8_t> *buffer,
                          std::string *error);

// Largest image buffer a trace may ask for.
constexpr long long GLT_MAX_IMAGE_BYTES = 64ll << 20;
// Largest count of an N item, and of feedback or selection buffers.
constexpr long long GLT_MAX_COUNT = 1 << 20;

// ---------------------------------------------------------------------------
// Runner state
// ---------------------------------------------------------------------------

struct GLT_Exec {
  std::string *out = nullptr;
  std::string error;
  const GLT_Line *line = nullptr;
  // The pixel store as set by the trace; images and bitmaps are laid out by
  // it so that a library reading them correctly reads the intended picture.
  GLT_PixelStore unpack;
  GLT_PixelStore pack;
  // Render mode the trace switched to, and the buffers it gave for it.
  GLenum render_mode = GL_RENDER;
  GLfloat *feedback = nullptr;
  int feedback_size = 0;
  GLenum feedback_type = GL_3D;
  GLuint *select = nullptr;
  int select_size = 0;
};

typedef int (*GLT_RunFn)(GLT_Exec *ex, const GLT_Line *line);

// Output helpers: each appends a word to the current output line;
// gltrace_out_end ends the line.
void gltrace_out_word(GLT_Exec *ex, const std::string &word);
void gltrace_out_int(GLT_Exec *ex, long long v);
void gltrace_out_float(GLT_Exec *ex, double v);
void gltrace_out_words(GLT_Exec *ex, const GLT_Line *line);  // the arguments as written
void gltrace_out_hex(GLT_Exec *ex, const uint8_t *bytes, size_t count);  // "x0a1b.."
void gltrace_out_end(GLT_Exec *ex);
// Records a failure of the current line; returns -1 for the runner to return.
int gltrace_fail(GLT_Exec *ex, const std::string &message);
// Name of a GL error code ("GL_INVALID_ENUM"), or its number.
std::string gltrace_error_name(GLenum code);

// Runners with their own code, named by gltrace_funcs.inc.
#define GLT_GL(fn, sig)
#define GLT_RUN(fn, sig, runner) int runner(GLT_Exec *ex, const GLT_Line *line);
#define GLT_QUERY(fn, sig, runner) int runner(GLT_Exec *ex, const GLT_Line *line);
#define GLT_DIR(name, sig, runner) int runner(GLT_Exec *ex, const GLT_Line *line);
#define GLT_ALIAS(name, target)
#include "gltrace_funcs.inc"
#undef GLT_GL
#undef GLT_RUN
#undef GLT_QUERY
#undef GLT_DIR
#undef GLT_ALIAS
