// Small numeric functions shared by movement, camera, weapons and level
// scripts: vector builders, fast distance estimates, angle wrapping, motion
// profiles for timed moves, joystick response curves, a 4 x 4 inverse and
// float quantisation to 8 mantissa bits. All on 32-bit floats unless said.
#pragma once

float *SetVector(float *v, float x, float y, float z);
// Each writes one static vector and returns it; the next call of the same
// function overwrites it, so two vectors can be built for one call.
float *TempVector(float x, float y, float z);
float *TempVector2(float x, float y, float z);

// Octagonal distance estimates: the larger component plus a third of the
// smaller.
float FastDistance2(float dx, float dz);
float FastDistance3(float dx, float dy, float dz);

void WrapAngle(float *angle);          // into [-pi, pi]
void WrapAnglePositive(float *angle);  // into [0, 2 pi)
void WrapAngles3(float *angles);

// Timed moves over T seconds of a distance d, with start speed u and end
// speed w. Left: the distance still to go (|d| at 0, 0 at T); Covered: the
// distance covered (0 at 0, |d| at T). Both carry the sign of d.
float EaseDistanceLeft(float t, float T, float d, float u, float w);
float EaseDistanceCovered(float t, float T, float d, float u, float w);

// Joystick curves. AxisBlend mixes a quadratic and a linear share c (in
// percent) of a; AxisResponse maps a deviation beyond the dead zone to
// 0..32765 raised to the power count + 1 and scaled by gain.
int AxisBlend(int a, int b, int c);
float AxisResponse(int value, int dead_zone, int count, float gain);

// Row-major 4 x 4 inverse: 0, or -1 when |determinant| < 0.00001 (the
// output then holds the unscaled adjugate). in and out may be the same.
int InvertMatrix(const float *in, float *out);

// Keep sign, exponent and 8 mantissa bits: magnitude rounded up, toward
// minus infinity, toward plus infinity.
float QuantizeFloat(float value);
float QuantizeFloatDown(float value);
float QuantizeFloatUp(float value);
