// Internals shared by the maths module's files.
#pragma once

// pi/2 and pi as the float constants the angle extraction returns.
#define RXM_HALF_PI 1.57079632679489661923f
#define RXM_PI 3.14159265358979323846f

// atan2 that gives 0 when both arguments are exactly 0, whatever their
// signs (the C library would give +-0 or +-pi there).
float RXM_atan2(float y, float x);

// Row-form rotation Rz(z) Rx(x) Ry(y) of Euler angles into a 3x3.
void RXM_rotation_rows(const float *angles, float *r);

// Euler angles of a row-form 3x3 rotation r. When r01 and r11 are both
// exactly 0 (x at +-pi/2, heading and roll on one axis) the heading is read
// from row0_singular's elements 0 and 2 and the roll is 0; callers pass r
// itself there unless they have rescaled rows.
void RXM_euler_from_rows(const float *r, const float *row0_singular, float *angles);

// The upper 3x3 of a 4x4, as is or transposed.
void RXM_mat4_upper(const float *m, float *r);
void RXM_mat4_upper_transposed(const float *m, float *r);
