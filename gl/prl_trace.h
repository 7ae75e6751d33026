// GL call tracing inside the library: the entries hand their calls here
// and, while a sink is set, each becomes one line of the GL trace language
// (tools/gltrace). Only the master entries trace: a typed variant reaches
// its master (glColor3f through glColor4fv), and a list being replayed runs
// below the entries, so every call is written once, in the form that has
// the same effect on another GL.
#pragma once

#include <GL/gl.h>

#include <cstring>
#include <string>
#include <type_traits>

#include "prl_public.h"

extern PRL_TraceSink prl_trace_sink;
extern void *prl_trace_data;

inline bool prl_tracing() { return prl_trace_sink != nullptr; }

// Writes one line (without its newline).
void prl_trace_line(const std::string &line);

// The number of floats an array argument of `fn` holds, given the call's
// parameter name (its last enum before the array); 0 when the call has no
// such form.
int prl_trace_float_count(const char *fn, GLenum pname);

// Argument formatting for the generic entries.
struct PrlTraceArgs {
  std::string line;
  const char *fn = "";
  GLenum last_enum = 0;
  long long last_int = 0;
  bool expressible = true;
};
void prl_trace_arg(PrlTraceArgs *t, unsigned int v);
void prl_trace_arg(PrlTraceArgs *t, int v);
void prl_trace_arg(PrlTraceArgs *t, unsigned short v);
void prl_trace_arg(PrlTraceArgs *t, unsigned char v);
void prl_trace_arg(PrlTraceArgs *t, float v);
void prl_trace_arg(PrlTraceArgs *t, double v);
void prl_trace_arg(PrlTraceArgs *t, const float *v);
void prl_trace_arg(PrlTraceArgs *t, const unsigned int *v);
void prl_trace_arg(PrlTraceArgs *t, const void *v);
void prl_trace_arg(PrlTraceArgs *t, const unsigned char *v);

template <typename... A>
void prl_trace_call(const char *fn, A... a) {
  if (!prl_tracing()) return;
  PrlTraceArgs t;
  t.fn = fn;
  t.line = fn;
  t.expressible = std::strstr(fn, "SGIS") == nullptr;
  (prl_trace_arg(&t, a), ...);
  // A call another GL cannot make (an extension, a pixel format of our
  // own) stays in the trace as a comment, so a reader sees what is missing.
  prl_trace_line(t.expressible ? t.line : "# " + t.line);
}

// The image calls: the pixels the library reads (which applies only the
// unpack alignment), laid out for another GL under the traced unpack
// settings.
void prl_trace_tex_image(GLenum target, GLint level, GLint internal, GLsizei width, GLsizei height,
                         GLint border, GLenum format, GLenum type, const GLvoid *pixels);
void prl_trace_tex_sub_image(GLenum target, GLint level, GLint x, GLint y, GLsizei width,
                             GLsizei height, GLenum format, GLenum type, const GLvoid *pixels);
void prl_trace_bitmap(GLsizei width, GLsizei height, GLfloat xorig, GLfloat yorig, GLfloat xmove,
                      GLfloat ymove, const GLubyte *bitmap);
void prl_trace_call_lists(GLsizei n, GLenum type, const GLvoid *lists);
// The end of a frame: "# frame N" with the number the frame dump gives it.
void prl_trace_frame_end();
