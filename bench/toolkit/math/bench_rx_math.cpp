// Point-times-matrix and matrix products: the per-vertex and per-object
// costs of the transform path.
#include <benchmark/benchmark.h>

#include <vector>

#include "rx_math_public.h"

namespace {

// Times the toolkit's vector and matrix routines. The point benchmarks share RunPoints, which
// sends 4096 four-float points through one matrix from MakeInputs and reports points per second.
// The matrix benchmarks time one call per iteration.
const int kPoints = 4096;

// Fills pts with x, y, z, 1 and m, which needs room for 16 floats. The cycle lengths 97, 31 and 53
// share no factor, so no point repeats within the 4096.
void MakeInputs(std::vector<float> *pts, float *m) {
  pts->resize(4 * kPoints);
  for (int i = 0; i < kPoints; i++) {
    (*pts)[4 * i] = (float)(i % 97) * 0.25f - 12.0f;
    (*pts)[4 * i + 1] = (float)(i % 31) * 0.5f;
    (*pts)[4 * i + 2] = (float)(i % 53) * -0.75f;
    (*pts)[4 * i + 3] = 1.0f;
  }
  const float s[3] = {1.5f, 1.0f, 0.5f}, e[3] = {0.3f, -1.1f, 0.7f}, t[3] = {5, -6, 7};
  RXI_mat_transform_point(s, e, t, m);
  float p[16];
  RXI_mat_perspective_z(1.0f, 1000.0f, p);
  // Leaves the product in m, so the points meet a perspective matrix, not a plain affine one.
  RXI_mat_mult(m, p);
}

using PointFn = int (*)(const float *, const float *, float *);

void RunPoints(benchmark::State &state, PointFn fn) {
  std::vector<float> pts, out(4 * kPoints);
  float m[16];
  MakeInputs(&pts, m);
  for (auto _ : state) {
    for (int i = 0; i < kPoints; i++) fn(&pts[4 * i], m, &out[4 * i]);
    benchmark::DoNotOptimize(out.data());
    // With the pointer exposed above, this makes the compiler treat the results as read, so the
    // stores must happen.
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kPoints);
}

void BM_VecMulMat4Xyw(benchmark::State &state) { RunPoints(state, RX_vec_mul_mat4_xyw); }
void BM_VecMulMat4Homog(benchmark::State &state) { RunPoints(state, RX_vec_mul_mat4_homog); }
void BM_VecMulMat4(benchmark::State &state) { RunPoints(state, RX_vec_mul_mat4); }
void BM_VecMulMat34(benchmark::State &state) { RunPoints(state, RX_vec_mul_mat34); }

void BM_MatMult(benchmark::State &state) {
  float a[16], b[16];
  // Unit scale, a small turn and no translation: a gathers rotations over millions of iterations
  // without its values growing.
  const float s[3] = {1, 1, 1}, e[3] = {0.01f, 0.02f, 0.03f}, t[3] = {0, 0, 0};
  RXI_mat_transform_point(s, e, t, b);
  RXI_mat_identity(a);
  for (auto _ : state) {
    RXI_mat_mult(a, b);
    benchmark::DoNotOptimize(a);
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_Mat4MultInto(benchmark::State &state) {
  float a[16], b[16];
  const float s[3] = {1, 1, 1}, e[3] = {0.01f, 0.02f, 0.03f}, t[3] = {0, 0, 0};
  RXI_mat_transform_point(s, e, t, a);
  // Starts from identity, so repeated products stay rotations here too.
  RXI_mat_identity(b);
  for (auto _ : state) {
    RXI_mat4_mult_into(a, b);
    benchmark::DoNotOptimize(b);
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_MatFromEuler(benchmark::State &state) {
  float m[16];
  float e[3] = {0.3f, -1.1f, 0.7f};
  const float s[3] = {1, 2, 3}, t[3] = {4, 5, 6};
  for (auto _ : state) {
    RXI_mat_from_euler(s, e, t, m);
    // Changes the input each time so the compiler can't reuse an earlier result; the step is large
    // enough to alter a float near 1.1.
    e[1] += 1e-6f;
    benchmark::DoNotOptimize(m);
  }
  state.SetItemsProcessed(state.iterations());
}

}  // namespace

BENCHMARK(BM_VecMulMat4Xyw);
BENCHMARK(BM_VecMulMat4Homog);
BENCHMARK(BM_VecMulMat4);
BENCHMARK(BM_VecMulMat34);
BENCHMARK(BM_MatMult);
BENCHMARK(BM_Mat4MultInto);
BENCHMARK(BM_MatFromEuler);
