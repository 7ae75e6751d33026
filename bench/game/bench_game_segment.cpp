// Segment tests per second over the reference terrain (about 18,000
// triangles): shots (segments of 150 units across the ground, parts and
// surfaces, as the swept test asks) and the vehicle's probes (short drops
// onto the ground), with a ring of 64 boxes beside it in the scene.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "g_segment.h"
#include "game_public.h"
#include "glide_public.h"
#include "plat_public.h"
#include "rx_db_public.h"
#include "rx_geo_public.h"
#include "rx_txr_public.h"

namespace {

// Builds one scene of rolling ground and floating boxes, then times SceneSegmentTest on it with
// two kinds of segment. Both benchmarks share the scene, which the first to run builds, and both
// draw their start points from Shots, whose fixed seed gives them the same 4,096. Height shapes
// the ground and also sets the start of each shot above it, so the two must stay in step.
constexpr int kSide = 95;  // 95 x 95 squares, two triangles each: 18,050
constexpr float kCell = 8.0f;

// The three waves add up to at most 12 + 8 + 2 = 22 either way, which keeps the ground below the
// boxes, whose undersides are at 35.
float Height(float x, float z) {
  return 12 * std::sin(x * 0.02f) + 8 * std::cos(z * 0.03f) + 2 * std::sin((x + z) * 0.15f);
}

// Built on the first call and kept for the life of the process, so the benchmarks must leave it as
// they found it.
RX_SCN *Scene() {
  static RX_SCN *scene = nullptr;
  if (scene) return scene;
  PLAT_env_set("PRISMEL_VERBOSITY", "0");
  RXI_prl_init();
  RXI_obd_init();
  RXI_txr_init();
  RXI_geo_init();
  RX_scn_create(&scene);
  RX_OBD *ground = nullptr;
  RX_obd_open("GROUND", &ground);
  RX_obd_close(ground);
  RX_Geo *g = nullptr;
  RX_geo_create(&g);
  RX_geo_set_obd(g, ground);
  // The y range starts inside out (low 1e9, high -1e9) so that the first vertex replaces both
  // ends; x and z are known at once, 0 to 760.
  float box[6] = {0, kSide * kCell, 1e9f, -1e9f, 0, kSide * kCell};
  for (int i = 0; i < kSide; i++)
    for (int j = 0; j < kSide; j++) {
      float x0 = i * kCell, x1 = x0 + kCell, z0 = j * kCell, z1 = z0 + kCell;
      const float p[4][3] = {{x0, Height(x0, z0), z0}, {x0, Height(x0, z1), z1},
                             {x1, Height(x1, z1), z1}, {x1, Height(x1, z0), z0}};
      // Both triangles share the diagonal 0-2 and are wound so that their normals, by the
      // right-hand rule, point up.
      static const int kTris[2][3] = {{0, 1, 2}, {0, 2, 3}};
      for (const int *tri : kTris) {
        RXI_geo_begin(g);
        for (int k = 0; k < 3; k++) {
          RXI_geo_add_vertex(g, p[tri[k]]);
          box[2] = std::fmin(box[2], p[tri[k]][1]);
          box[3] = std::fmax(box[3], p[tri[k]][1]);
        }
        RXI_geo_end(g);
      }
    }
  RXI_geo_surface_prepare(g);
  RX_obd_set_surface(ground, g);
  RX_obd_set_bound(ground, box);
  RX_OBI *obi = nullptr;
  RX_obi_instance(ground, &obi);
  RX_scn_add_object(scene, obi);
  // The ring of boxes: solid by their boxes alone.
  RX_OBD *cube = nullptr;
  RX_obd_open("CUBE", &cube);
  RX_obd_close(cube);
  const float cb[6] = {-5, 5, -5, 5, -5, 5};
  RX_obd_set_bound(cube, cb);
  for (int i = 0; i < 64; i++) {
    RX_OBI *c = nullptr;
    RX_obi_instance(cube, &c);
    // Steps of 5.625 degrees on a circle of radius 300 about the ground's middle (380, 380), so
    // the ring spans 80 to 680 and stays over the ground.
    float a = float(i) * 6.2831853f / 64;
    RX_obi_set_position(c, 380 + 300 * std::cos(a), 40, 380 + 300 * std::sin(a));
    RX_scn_add_object(scene, c);
  }
  return scene;
}

struct Seg {
  float a[3], b[3];
};

std::vector<Seg> Shots(int n) {
  std::vector<Seg> v;
  uint32_t r = 777;
  auto next = [&r] {
    r = r * 1664525u + 1013904223u;
    // Bits 8 to 23 of the state, giving 0 up to but not including 1.
    return float(r >> 8 & 0xffff) / 65536.0f;
  };
  const float side = kSide * kCell;
  for (int i = 0; i < n; i++) {
    Seg s;
    s.a[0] = next() * side;
    s.a[2] = next() * side;
    s.a[1] = Height(s.a[0], s.a[2]) + 5 + 20 * next();
    float h = next() * 6.2831853f;
    s.b[0] = s.a[0] + 150 * std::cos(h);
    s.b[2] = s.a[2] + 150 * std::sin(h);
    // The end is 150 away across the ground and up to 30 lower; for a start near the edge it can
    // lie beyond the ground.
    s.b[1] = s.a[1] - 30 * next();
    v.push_back(s);
  }
  return v;
}

void BM_ShotSegments(benchmark::State &state) {
  RX_SCN *scene = Scene();
  std::vector<Seg> shots = Shots(4096);
  size_t i = 0;
  int64_t hits = 0;
  for (auto _ : state) {
    SegmentHit hit;
    SceneSegmentTest(scene, shots[i].a, shots[i].b, SEGMENT_END | SEGMENT_PARTS | SEGMENT_SURFACES, 0, &hit);
    hits += hit.HitFlag;
    i = (i + 1) % shots.size();
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["hit_share"] = double(hits) / double(state.iterations());
}
BENCHMARK(BM_ShotSegments);

void BM_GroundProbes(benchmark::State &state) {
  RX_SCN *scene = Scene();
  std::vector<Seg> shots = Shots(4096);
  size_t i = 0;
  for (auto _ : state) {
    const Seg &s = shots[i];
    // The start is 5 to 25 above the ground, so a drop of 40 ends some 15 to 35 below it and the
    // probe crosses the surface.
    const float b[3] = {s.a[0], s.a[1] - 40, s.a[2]};
    SegmentHit hit;
    SceneSegmentTest(scene, s.a, b, SEGMENT_END | SEGMENT_SURFACES, 0, &hit);
    benchmark::DoNotOptimize(hit.Distance);
    i = (i + 1) % shots.size();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GroundProbes);

}  // namespace
