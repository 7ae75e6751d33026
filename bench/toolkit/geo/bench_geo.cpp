// Height and hit queries on a terrain surface of about 20,000 triangles:
// the per-vehicle ground queries and the per-shot segment test.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "rx_geo_public.h"

namespace {

// Times ground and hit queries on one shared height-field surface. Terrain builds it on the first
// call and returns the same one afterwards, before any timed loop starts, while Track supplies
// repeatable query points as a flat list of x, z pairs. The benchmarks differ in what they ask of
// the surface: face, height, attitude, segment hit or a fresh generation.
constexpr int kSide = 100;  // 100 x 100 quads = 20,000 triangles

// The three terms add up to at most 6 + 4 + 1 = 11, so heights stay within -11 to 11. The shots
// rely on this by starting at 20.
float TerrainHeight(float x, float z) {
  return 6 * std::sin(x * 0.05f) + 4 * std::cos(z * 0.07f) + std::sin((x + z) * 0.3f);
}

RX_Geo *Terrain() {
  static RX_Geo *s = nullptr;
  if (s) return s;
  RXI_geo_init();
  RX_geo_create(&s);
  for (int i = 0; i < kSide; i++)
    for (int j = 0; j < kSide; j++) {
      // Quads are 4 units wide, so the terrain spans 0 to 400 in x and z.
      float x0 = i * 4.f, x1 = x0 + 4, z0 = j * 4.f, z1 = z0 + 4;
      // Corners run so that the face normal points up (+y). Neighbouring quads compute shared
      // corners from equal coordinates, so their edges meet.
      const float p[4][3] = {{x0, TerrainHeight(x0, z0), z0},
                             {x0, TerrainHeight(x0, z1), z1},
                             {x1, TerrainHeight(x1, z1), z1},
                             {x1, TerrainHeight(x1, z0), z0}};
      RXI_geo_begin(s);
      for (const auto &v : p) RXI_geo_add_vertex(s, v);
      RXI_geo_end(s);
    }
  // Comes after the loop, once every quad has been added.
  RXI_geo_surface_prepare(s);
  return s;
}

// A fixed walk of points over the terrain (a vehicle driving about).
std::vector<float> Track(int n) {
  std::vector<float> xz;
  // The fixed seed gives the same points on every run, so timings compare.
  uint32_t r = 12345;
  for (int i = 0; i < n; i++) {
    r = r * 1664525u + 1013904223u;
    // The shift binds before the mask, so bits 8 to 23 are used. 32768 gives 200, and the largest
    // value, 65535, stays just below 400, inside the terrain.
    xz.push_back(float(r >> 8 & 0xffff) / 65536.0f * kSide * 4);
    r = r * 1664525u + 1013904223u;
    xz.push_back(float(r >> 8 & 0xffff) / 65536.0f * kSide * 4);
  }
  return xz;
}

void BM_FaceAndHeight(benchmark::State &state) {
  RX_Geo *s = Terrain();
  std::vector<float> xz = Track(4096);
  size_t i = 0;
  for (auto _ : state) {
    RX_GeoFace *f = nullptr;
    float h = 0;
    RX_geo_inq_face_xz(s, nullptr, xz[i], xz[i + 1], &f);
    RX_geo_face_inq_height(f, xz[i], xz[i + 1], &h);
    benchmark::DoNotOptimize(h);
    // The list holds 8192 floats; stepping by 2 and wrapping keeps i on an x.
    i = (i + 2) % xz.size();
  }
}
BENCHMARK(BM_FaceAndHeight);

// A vehicle moving in small steps: the hint face answers most queries.
void BM_FaceWithHint(benchmark::State &state) {
  RX_Geo *s = Terrain();
  RX_GeoFace *f = nullptr;
  float x = 10, z = 10;
  for (auto _ : state) {
    x += 0.05f;
    z += 0.03f;
    // A step of 0.05 crosses a 4-unit quad in about 80 iterations, so the last face is usually
    // near. After a wrap the hint is far from the new point.
    if (x > 390) x = 10;
    if (z > 390) z = 10;
    RX_geo_inq_face_xz(s, f, x, z, &f);
    float h = 0;
    RX_geo_face_inq_height(f, x, z, &h);
    benchmark::DoNotOptimize(h);
  }
}
BENCHMARK(BM_FaceWithHint);

void BM_FaceBelowPoint(benchmark::State &state) {
  RX_Geo *s = Terrain();
  std::vector<float> xz = Track(4096);
  size_t i = 0;
  for (auto _ : state) {
    const float p[3] = {xz[i], 100000.0f, xz[i + 1]};
    RX_GeoFace *f = nullptr;
    RX_geo_inq_face(s, p, &f);
    benchmark::DoNotOptimize(f);
    i = (i + 2) % xz.size();
  }
}
BENCHMARK(BM_FaceBelowPoint);

void BM_Attitude(benchmark::State &state) {
  RX_Geo *s = Terrain();
  RX_GeoFace *f = nullptr;
  // Looked up once outside the loop, so only the attitude query is timed.
  RX_geo_inq_face_xz(s, nullptr, 123, 77, &f);
  float heading = 0;
  for (auto _ : state) {
    float pitch, roll;
    RX_geo_face_inq_attitude(f, heading, &pitch, &roll);
    benchmark::DoNotOptimize(pitch);
    heading += 0.01f;
  }
}
BENCHMARK(BM_Attitude);

// Shots: segments of the given length fired downward at a slant.
void BM_SegmentHit(benchmark::State &state) {
  RX_Geo *s = Terrain();
  std::vector<float> xz = Track(4096);
  const float len = float(state.range(0));
  size_t i = 0;
  int hits = 0;
  for (auto _ : state) {
    const float a[3] = {xz[i], 20, xz[i + 1]};
    // The end drops by 0.6 of the length. Length 10 ends at 14, above the highest ground, so it
    // cannot hit; 50 ends at -10 and 200 at -100. Long shots may also run past the terrain's edge.
    const float b[3] = {xz[i] + len * 0.8f, 20 - len * 0.6f, xz[i + 1] + len * 0.1f};
    RX_GeoFace *f = nullptr;
    float t;
    RX_geo_inq_segment_hit(s, a, b, &f, nullptr, &t);
    hits += f != nullptr;
    i = (i + 2) % xz.size();
  }
  state.counters["hit_rate"] = double(hits) / double(state.iterations());
}
BENCHMARK(BM_SegmentHit)->Arg(10)->Arg(50)->Arg(200);

void BM_Prepare(benchmark::State &state) {
  RX_Geo *s = Terrain();
  for (auto _ : state) RXI_geo_generate_surface(s);
}
BENCHMARK(BM_Prepare)->Unit(benchmark::kMillisecond);

}  // namespace

// The game's callbacks, which every program that links the toolkit supplies.
int ParseCommandLine(int, char **) { return 0; }
int UserInit() { return 0; }
int AppFrame() { return 0; }
int UserShutdown() { return 0; }
int RawKeyCallback(int, int) { return 0; }
