// The GL library's own interface beyond OpenGL: contexts, start-up, list
// inquiries for the toolkit and the toolkit's block submission.
#pragma once

#include <cstddef>

#include "prismel_ext.h"
#include "prl_block.h"

struct GlContext;

// GL call tracing, a test hook: while a sink is set, every call that
// reaches the library's entries is handed to it as one line of the GL trace
// language (tools/gltrace), ready for another GL to replay; the end of each
// shown frame adds the line "# frame N" with the frame dump's number N.
// Calls another GL cannot make (the SGIS extensions, 3DF texture images)
// are written as comments. Null stops tracing.
typedef void (*PRL_TraceSink)(const char *line, void *data);
void PRL_trace_set_sink(PRL_TraceSink sink, void *data);
// With KROVANE_GL_TRACE naming a file, traces into it (written anew, each
// frame flushed); the library's start-up calls it. 1 when tracing.
int PRL_trace_from_env();

// Contexts and start-up.
int RXP_prl_context_create(GlContext **out);
void RXP_prl_context_init_state(GlContext *gc);
void RXP_prl_init_dlos(GlContext *gc);
int RXP_prl_context_make_current(GlContext *gc);
int RXP_prl_context_destroy(GlContext *gc);
int RXI_prl_init();
// Destroys every context and frees every list and texture object; resets the
// library so that the next context creation starts it again.
void RXP_prl_library_shutdown();
GlContext *RXP_prl_current_context();

// Toolkit list inquiries.
extern "C" int RXK_prl_inq_list_pointer_temp(GLuint list, int offset, void **record);
extern "C" int RXK_prl_inq_list_offset_next_temp(GLuint list, int offset, int *next);
// Name of a display-list record type ("RXK_PRL_OP_FACES" for 3). A type
// without a name is spelt "unknown_op_%3.3d" into `buffer` and `*name` is
// the buffer: the caller's buffer holds RXK_PRL_LE_NAME_BYTES, enough for
// the name of any int, and nothing beyond the name's terminator is
// written. -1 with `*name` empty when an unnamed type has no buffer to go in.
constexpr size_t RXK_PRL_LE_NAME_BYTES = 24;
int RXK_prl_inq_le_name(char *buffer, int type, const char **name);

// Toolkit primitive-block submission (obeys compile and execute flags).
void RXI_prl_dl_faces(const PrimitiveBlock *block);
void RXI_prl_dl_lines(const PrimitiveBlock *block);
void RXI_prl_dl_points(const PrimitiveBlock *block);
void RXI_prl_set_clip_state(int state);

// Support library.
//
// The matrix convention of the whole library: a matrix is 16 floats m0..m15
// in row-major order, used with row vectors. A point (x, y, z, 1) becomes
// (x, y, z, 1) x M, so x' = x m0 + y m4 + z m8 + m12 and so on; the
// translation sits in m12..m14. The memory layout is the one OpenGL hands
// out (column-major with column vectors), so matrices pass between the GL
// entry points and these helpers unchanged.
//
// R_mat_mult is the one matrix product of the library: out = a x b, so that
// transforming by `out` applies `a` first, then `b`. OpenGL's "current
// matrix times M" (glMultMatrixf) is therefore R_mat_mult(M, current), and
// the composite "projection times modelview" is R_mat_mult(modelview,
// projection). `out` may alias either input.
void R_mat_mult(const float *a, const float *b, float *out);
// General 4x4 inverse (cofactors, single precision): 0, or -1 with `out`
// untouched when the matrix is singular.
int R_mat_invert(const float *m, float *out);
int R_mat_inq_if_identity(const float *m);
void R_mat_mult_by_vector_special(const float *p, const float *m, float *out);
void R_mat_mult_by_vector(const float *p, const float *m, float *out);
void R_mat_mult_by_vector_4x4(const float *v, const float *m, float *out);
void mat_multiply_by_vector_notrans(const float *v, const float *m, float *out);
void R_mat_mult_TxB_is_B(const float *t, float *b);
void RI_mat_mult_by_vector4_wo_z(const float *p, const float *m, float *out);
void R_mat_mult_by_vector4(const float *p, const float *m, float *out);
void R_mat_invert_SRT(const float *m, float *out);
int R_mat_compose_R_from_axis(float angle, float x, float y, float z, float *out);
int RXI_sys_inq_os_string(int size, char *buffer, int short_flag);
int R_sleep(unsigned ms);
int R_timer_inq_time(double *seconds);
int time_read_in_seconds(double *seconds);
int time_inq_resolution(double *resolution);
int time_facility_init();
int time_facility_shutdown();
void prl_timer_reset();  // forget the set-up (tests)
// strcasecmp and strncasecmp (ASCII folding only) are the library's own,
// under the C names <strings.h> declares: see prl_support.cpp.
