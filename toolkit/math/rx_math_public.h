// Varnel's small linear-algebra library: 3-vectors, planes, boxes, 3x3 and
// 4x4 matrices, Euler angles and quaternions, all in 32-bit floats.
//
// Conventions shared by every caller (object placement, cameras, surfaces,
// paths, importers, the GL library and the game):
//   - y is up; an object faces -z at heading 0.
//   - Vector: float[3] (x, y, z).
//   - Plane: float[4] (a, b, c, d); p is on it when a x + b y + c z + d = 0.
//   - Box: float[6] (min x, max x, min y, max y, min z, max z).
//   - 3x3 matrix: float[9], row-major.
//   - 4x4 matrix: float[16], row-major. Points are row vectors on the left,
//     p' = p M, so the translation is the fourth row (elements 12, 13, 14)
//     and a product A B applies A first. A "placement" is a 4x4 whose fourth
//     column is (0, 0, 0, 1); the "mat34" functions take such a 4x4.
//   - Euler angles: float[3] radians (x pitch, y heading, z roll); the
//     rotation is Rz(z) Rx(x) Ry(y) in the row-vector convention ("row form").
//     The "column form" is its transpose, used for viewing matrices.
//   - Quaternion: float[4] (x, y, z, w), w last.
//
// Every function writes its results through pointer arguments and returns 0
// unless its comment says otherwise. Outputs may alias inputs.
#pragma once

// ---------------------------------------------------------------- vectors

int RX_vec_dot(const float *a, const float *b, float *out);
int RXI_vec_dot(const float *a, const float *b, float *out);
int RX_vec_length(const float *v, float *out);
int RXI_vec_length(const float *v, float *out);
// out = v / |v|; a vector of length exactly 0 or 1 is copied unchanged.
int RX_vec_normalize(const float *v, float *out);
// out = v / |v|; when the length is 0, out is left untouched.
int RXI_vec_normalize(const float *v, float *out);
int RX_vec_scale(const float *v, float s, float *out);
int RX_vec_cross(const float *a, const float *b, float *out);
int RXI_vec_add(const float *a, const float *b, float *out);
// out = v; a null v gives (0, 0, 0) and -1.
int RX_vec_copy(const float *v, float *out);
// Returns nonzero when any component differs.
int RX_vec_differ(const float *a, const float *b);
// Elevation atan2(y, horizontal length), heading -atan2(x, z) (so that a
// caller's yaw of pi - heading faces the vector), and the length.
int RX_vec_to_heading_pitch(const float *v, float *pitch, float *heading, float *length);

// ------------------------------------------------------- planes and boxes

// Plane through p0, p1, p2 with normal normalise((p1 - p0) x (p2 - p1));
// -1 (and a zero plane) when the points are collinear or coincide.
int RX_plane_from_points(float *plane, const float *p0, const float *p1, const float *p2);
// y of the plane above (x, z); 0 for a vertical plane (b exactly 0).
int RX_plane_height_at(const float *plane, float x, float z, float *y);
int RX_box_union(const float *a, const float *b, float *out);
// Eight corners through the affine part of m (no divide), re-bounded.
int RX_box_transform(const float *box, const float *m, float *out);

// ----------------------------------------------------------- 3x3 matrices

int RX_mat3_from_euler(const float *angles, float *m);    // row form
int RX_mat3_from_euler_t(const float *angles, float *m);  // column form
int RX_mat3_to_euler(const float *m, float *angles);      // row form
int RX_mat3_mul(float *a, const float *b);                // A := A B
int RX_vec_mul_mat3(const float *v, const float *m, float *out);

// ------------------------------------------------- points times a 4x4

// p M + translation row, for a placement.
int RX_vec_mul_mat34(const float *p, const float *m, float *out);
// (x, y, z, 1) M, with x, y, z divided by w unless w is exactly 1 or 0.
int RX_vec_mul_mat4(const float *p, const float *m, float *out);
// (x, y, z, 1) M into out[0], out[1] and out[3]; out[2] is not written.
int RX_vec_mul_mat4_xyw(const float *p, const float *m, float *out);
// (x, y, z, 1) M into all four of out, no divide.
int RX_vec_mul_mat4_homog(const float *p, const float *m, float *out);

// ----------------------------------------------------------- 4x4 matrices

int RXI_mat_identity(float *m);
int RXI_mat4_from_scale(const float *s, float *m);
// The base matrix is the identity with m22 = -1.
int RXI_mat4_init_base(void);
int RXI_mat4_load_base(float *m);
// Row-form rotation, zero translation.
int RXI_mat34_from_euler(const float *angles, float *m);
// Column-form rotation, zero translation (camera update and channel view).
int RXI_mat4_from_euler(const float *angles, float *m);
int RXI_mat4_from_euler_view(const float *angles, float *m);
// Row-form rotation with translation row pos.
int RXI_mat_from_euler_position(const float *angles, const float *pos, float *m);
// Placement: row i of the row-form rotation times scale[i], translation pos.
int RXI_mat_from_euler(const float *scale, const float *angles, const float *pos, float *m);
int RXI_mat_compose(const float *scale, const float *angles, const float *pos, float *m);
int RXI_mat_transform_point(const float *scale, const float *angles, const float *pos, float *m);
// Viewing matrix of an eye at pos with angles: column-form rotation and the
// translation row (-pos) times it.
int RXI_mat34_from_euler_position(const float *angles, const float *pos, float *m);
// Columns 0, 1, 2 are the axes, each normalised like RX_vec_normalize.
int RXI_mat3_from_axes(const float *xaxis, const float *yaxis, const float *zaxis, float *m);
int RXI_mat_mult(float *a, const float *b);        // A := A B
int RXI_mat4_mult_into(const float *a, float *b);  // B := A B
// Identity, then m22 = (f + n) / (f - n), m32 = 2 f n / (f - n), m23 = -1,
// m33 = 0. -1 (identity left) when f - n or n is exactly 0.
int RXI_mat_perspective_z(float n, float f, float *m);
// Identity, then m22 = 2 / (f - n), m32 = (f + n) / (f - n). -1 (identity
// left) when f - n is exactly 0.
int RXI_mat_ortho_z(float n, float f, float *m);

// ------------------------------------------------- inquiries and Euler angles

int RX_mat4_inq_translation(const float *m, float *t);
// Lengths of rows 0, 1 and 2.
int RX_mat4_inq_scale(const float *m, float *s);
// Scale, row-form Euler angles and translation of a placement; -1 when a row
// has length 0 (the angles and translation are still filled). Any output may
// be null.
int RX_mat4_decompose(const float *m, float *scale, float *angles, float *pos);
int RXI_mat_extract_scale(const float *m, float *scale, float *angles, float *pos);
int RX_mat4_to_euler(const float *m, float *angles);                // row form
int RXI_mat34_to_euler(const float *m, float *angles, float *pos);  // row form
int RXI_mat4_to_euler(const float *m, float *angles);               // column form
int RXI_mat_extract_rotation(const float *m, float *angles);        // column form

// ------------------------------------------------------------ quaternions

// (x, y, z) = axis sin(angle / 2), w = cos(angle / 2); the axis is normalised
// unless its squared length is exactly 0 or 1.
int RXI_quat_from_axis_angle(const float *axis, float angle, float *q);
// q / |q|; a zero quaternion is reported on stderr and copied unchanged.
int RI_quat_normalize(const float *q, float *out);
// Normalised product: vector a.w b.v + b.w a.v + b.v x a.v, scalar
// a.w b.w - a.v . b.v.
int RXI_quat_mult(const float *a, const float *b, float *out);
// Quaternion of Euler angles, the inverse of RXI_quat_to_euler; a null or
// zero record gives the identity.
int RXI_quat_from_rotation_record(const float *angles, float *q);
int RXI_quat_to_euler(const float *q, float *angles);
