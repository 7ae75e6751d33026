// Light sources and fog. Each light source holds one GL light (GL_LIGHT0 +
// slot) for its whole life; the draw pass loads the lights of the scene it
// draws and switches the other slots off. A fog is described by a density
// function of distance from which its start and end follow.
//
// Status convention: 0 success, -1 bad handle, null array or refused
// argument.
#pragma once

struct RX_Lsr;
struct RX_Fog;

// ---------------------------------------------------------------------------
// Light sources
// ---------------------------------------------------------------------------

int RX_lsr_create(RX_Lsr **out);
int RX_lsr_free(RX_Lsr *l);
int RX_lsr_free_all();

int RX_lsr_set_ambient(RX_Lsr *l, const float *rgba);
int RX_lsr_set_diffuse(RX_Lsr *l, const float *rgba);
int RX_lsr_set_specular(RX_Lsr *l, const float *rgba);
int RX_lsr_set_color(RX_Lsr *l, const float *rgba);
int RX_lsr_set_direction(RX_Lsr *l, const float *xyz);  // w = 0
int RX_lsr_set_position(RX_Lsr *l, const float *xyz);   // w = 1
int RX_lsr_set_spot_direction(RX_Lsr *l, const float *xyz);
int RX_lsr_set_spot_exponent(RX_Lsr *l, float exponent);
int RX_lsr_set_spot_cutoff(RX_Lsr *l, float radians);  // kept within 0..pi
// which: GL_CONSTANT_ATTENUATION, GL_LINEAR_ATTENUATION or
// GL_QUADRATIC_ATTENUATION.
int RX_lsr_set_attenuation(RX_Lsr *l, unsigned which, float value);
int RX_lsr_set_name(RX_Lsr *l, const char *name);
int RX_lsr_set_state(RX_Lsr *l, int state);  // 1 on

int RX_lsr_inq_ambient(RX_Lsr *l, float *rgba);
int RX_lsr_inq_diffuse(RX_Lsr *l, float *rgba);
int RX_lsr_inq_specular(RX_Lsr *l, float *rgba);
int RX_lsr_inq_position(RX_Lsr *l, float *xyzw);
int RX_lsr_inq_spot_cutoff(RX_Lsr *l, float *radians);
// Constant, linear and quadratic attenuation.
int RX_lsr_inq_attenuation(RX_Lsr *l, float *factors);
int RX_lsr_inq_name(RX_Lsr *l, char *name);  // a buffer of 256 bytes
int RX_lsr_inq_state(RX_Lsr *l, int *state);
int RX_lsr_inq_slot(RX_Lsr *l, int *slot);
int RX_lsr_inq_valid(RX_Lsr *l, int *flag);
int RX_lsr_inq_first(RX_Lsr **out);
int RX_lsr_inq_next(RX_Lsr *l, RX_Lsr **out);
int RX_lsr_define(RX_Lsr *l);

// The light pass of one scene, run by the draw pass while lighting is
// allowed: begin, one call per light source on the scene's list, end.
int RXI_lsr_pass_begin();
int RXI_lsr_pass_light(RX_Lsr *l);
int RXI_lsr_pass_end();
// Highest slot in use (-1 when none) and the slot bytes (tests, the pass).
int RXI_lsr_inq_slots(int *highest, int *count);
int RXI_lsr_inq_slot_state(int slot, int *in_use, int *enabled, int *lit);

int RXI_lsr_init();
int RXI_lsr_exit();
int RXI_lsr_init_light_model();

// ---------------------------------------------------------------------------
// Fog
// ---------------------------------------------------------------------------

constexpr int RX_FOG_POINTS_MAX = 12;

int RX_fog_create(RX_Fog **out);
int RX_fog_free(RX_Fog *f);
int RXI_fog_free_all();

int RX_fog_set_start(RX_Fog *f, float distance);
int RX_fog_set_end(RX_Fog *f, float distance);
int RX_fog_set_function(RX_Fog *f, int count, const float *distances, const float *values);
int RX_fog_reset_function(RX_Fog *f);
int RX_fog_set_color(RX_Fog *f, const float *rgba);
int RX_fog_set_mode(RX_Fog *f, int mode);  // 0 linear, 1 exp, 2 exp2 or the GL enums
int RX_fog_set_name(RX_Fog *f, const char *name);
int RX_fog_set_state(RX_Fog *f, int state);  // 1 on
int RX_fog_set_state_system(int state);
int RX_fog_inq_state_system(int *state);

int RX_fog_inq_start(RX_Fog *f, float *distance);
int RX_fog_inq_end(RX_Fog *f, float *distance);  // -1.0 on failure
int RX_fog_inq_function(RX_Fog *f, int *count, float *distances, float *values);
int RX_fog_inq_color(RX_Fog *f, float *rgba);
int RX_fog_inq_mode(RX_Fog *f, int *mode);    // -1 on failure
int RX_fog_inq_state(RX_Fog *f, int *state);  // 0 on failure
int RX_fog_inq_name(RX_Fog *f, char *name);   // a buffer of 256 bytes
int RX_fog_inq_by_name(const char *name, RX_Fog **out);
int RX_fog_inq_first(RX_Fog **out);
int RX_fog_inq_next(RX_Fog *f, RX_Fog **out);
int RX_fog_inq_fade(RX_Fog *f, float *factor);
int RXI_fog_inq_effective_end(RX_Fog *f, float *end, int *valid);

// The per-frame fade, run by the frame step.
int RXI_fog_frame();
// Loads the fog into GL: 1 when fog was set up, 0 when nothing was done,
// -1 on a bad handle.
int RXI_fog_draw(RX_Fog *f);
// The current channel's far clipping distance, which a linear fog starting
// beyond it is skipped for; the draw pass sets it before drawing fog.
int RXI_fog_set_channel_far(float far_distance);
// The far clipping distance a channel gets from its fog: the effective end
// when it lies between near and far, else far.
int RXI_fog_inq_far_clip(RX_Fog *f, float near_distance, float far_distance, float *out);

int RXI_fog_init();
