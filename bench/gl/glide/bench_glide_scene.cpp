// Frames of whole scenes through the GL core, the Glide back end and the
// software board on one core: the end-to-end test scene, and the reference
// workload (a lit, textured, fogged terrain of about 18,000 triangles and a
// ring of 64 cubes, all from display lists) at 640x480. The counters give
// the rasteriser's triangles and pixels per second.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "glide_local.h"
#include "glide_testhooks.h"
#include "glide_thread_hooks.h"
#include "krv_scene.h"
#include "gltrace_public.h"
#include "plat_public.h"
#include "prl_local.h"
#include "../llvmpipe_frame.h"

#ifndef KROVANE_FIXTURES_DIR
#define KROVANE_FIXTURES_DIR "tests/fixtures"
#endif

namespace {

bool OpenBoard() {
  PLAT_env_set("KROVANE_DISPLAY", "0");
  KRV_glide_reset();
  if (RXI_prl_init() != 0) return false;
  if (RXI_prl_fbf_set_resolution(0, 640, 480) != 0 || RXI_prl_init_unit(0) != 0) return false;
  RXI_prl_txr_set_state_system(1);
  static GLT_Glu glu;
  glu.build_2d_mipmaps = gluBuild2DMipmaps;
  glu.scale_image = gluScaleImage;
  gltrace_set_glu(&glu);
  return true;
}

void CloseBoard() {
  gltrace_set_glu(nullptr);
  RXP_prl_library_shutdown();
  KRV_glide_reset();
}

void Report(benchmark::State &state, const KRV_glide_counters &before) {
  KRV_glide_counters after = KRV_glide_get_counters(0);
  state.counters["frames/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["triangles/s"] =
      benchmark::Counter(double(after.triangles - before.triangles), benchmark::Counter::kIsRate);
  state.counters["pixels/s"] =
      benchmark::Counter(double(after.pixels - before.pixels), benchmark::Counter::kIsRate);
}

// Light 0 from above and ahead, linear fog from 40 to fog_end, and the
// benchmarks' frustum out to far; the modelview matrix current after.
void LightAndFog(float fog_end, double far) {
  glEnable(GL_LIGHT0);
  float pos[4] = {0.3f, 1, 0.5f, 0};
  glLightfv(GL_LIGHT0, GL_POSITION, pos);
  glFogi(GL_FOG_MODE, GL_LINEAR);
  glFogf(GL_FOG_START, 40);
  glFogf(GL_FOG_END, fog_end);
  glEnable(GL_FOG);
  glMatrixMode(GL_PROJECTION);
  glFrustum(-0.8, 0.8, -0.6, 0.6, 1, far);
  glMatrixMode(GL_MODELVIEW);
}

// The end-to-end test scene, its textures made once, every frame's calls
// played from the parsed trace.
void BM_TestScene(benchmark::State &state) {
  std::string path = std::string(KROVANE_FIXTURES_DIR) + "/gl/glide_scene.txt";
  GLT_Trace all, frame;
  std::string error, out;
  if (gltrace_parse_file(path, &all, &error) != 0 || !OpenBoard()) {
    state.SkipWithError(("cannot start: " + error).c_str());
    return;
  }
  gltrace_run(&all, &out, &error);
  for (const GLT_Line &l : all.lines) {
    std::string name = gltrace_func_name(l.func);
    if (name != "gluBuild2DMipmaps" && name != "glTexImage2D") frame.lines.push_back(l);
  }
  KRV_glide_counters before = KRV_glide_get_counters(0);
  for (auto _ : state) {
    out.clear();
    gltrace_run(&frame, &out, &error);
  }
  Report(state, before);
  CloseBoard();
}
BENCHMARK(BM_TestScene)->Unit(benchmark::kMillisecond);

GLuint BuildTerrain(int n) {
  GLuint list = glGenLists(1);
  glNewList(list, GL_COMPILE);
  const float white[4] = {1, 1, 1, 1};
  glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, white);
  float size = 200.0f, cell = size / float(n);
  auto height = [](float x, float z) { return 3.0f * std::sin(x * 0.07f) * std::cos(z * 0.05f); };
  for (int j = 0; j < n; j++) {
    glBegin(GL_TRIANGLE_STRIP);
    for (int i = 0; i <= n; i++) {
      for (int k = 1; k >= 0; k--) {
        float x = -size / 2 + float(i) * cell, z = -float(j + k) * cell;
        float y = height(x, z);
        float dx = height(x + 0.5f, z) - height(x - 0.5f, z);
        float dz = height(x, z + 0.5f) - height(x, z - 0.5f);
        float len = std::sqrt(dx * dx + 1 + dz * dz);
        glNormal3f(-dx / len, 1 / len, -dz / len);
        glTexCoord2f(x * 0.1f, z * 0.1f);
        glVertex3f(x, y, z);
      }
    }
    glEnd();
  }
  glEndList();
  return list;
}

GLuint BuildCube() {
  static const float f[6][3] = {{0, 0, 1}, {0, 0, -1}, {1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}};
  GLuint list = glGenLists(1);
  glNewList(list, GL_COMPILE);
  glBegin(GL_QUADS);
  for (const auto &n : f) {
    glNormal3fv(n);
    // Two axes across the face, corners counter-clockwise seen from outside.
    float a[3], b[3];
    if (n[0] != 0) { a[0] = 0; a[1] = 0; a[2] = -n[0]; b[0] = 0; b[1] = 1; b[2] = 0; }
    else if (n[1] != 0) { a[0] = 1; a[1] = 0; a[2] = 0; b[0] = 0; b[1] = 0; b[2] = -n[1]; }
    else { a[0] = n[2]; a[1] = 0; a[2] = 0; b[0] = 0; b[1] = 1; b[2] = 0; }
    const float s[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (const auto &c : s)
      glVertex3f(n[0] + c[0] * a[0] + c[1] * b[0], n[1] + c[0] * a[1] + c[1] * b[1],
                 n[2] + c[0] * a[2] + c[1] * b[2]);
  }
  glEnd();
  glEndList();
  return list;
}

// The reference workload of the design notes.
void BM_TerrainAndCubes(benchmark::State &state) {
  if (!OpenBoard()) {
    state.SkipWithError("no board");
    return;
  }
  std::vector<uint8_t> texels(64 * 64 * 3);
  for (int y = 0; y < 64; y++)
    for (int x = 0; x < 64; x++) {
      uint8_t *p = &texels[size_t(y * 64 + x) * 3];
      bool on = ((x / 8) + (y / 8)) & 1;
      p[0] = on ? 90 : 120;
      p[1] = on ? 150 : 180;
      p[2] = on ? 70 : 90;
    }
  glBindTexture(GL_TEXTURE_2D, 1);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  gluBuild2DMipmaps(GL_TEXTURE_2D, GL_RGB, 64, 64, GL_RGB, GL_UNSIGNED_BYTE, texels.data());
  GLuint terrain = BuildTerrain(int(state.range(0)));
  GLuint cube = BuildCube();
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_CULL_FACE);
  glEnable(GL_LIGHTING);
  LightAndFog(190, 200);
  KRV_glide_counters before = KRV_glide_get_counters(0);
  for (auto _ : state) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glLoadIdentity();
    glRotatef(10, 1, 0, 0);
    glTranslatef(0, -8, 0);
    glEnable(GL_TEXTURE_2D);
    glCallList(terrain);
    glDisable(GL_TEXTURE_2D);
    for (int k = 0; k < 64; k++) {
      float a = float(k) * 6.2831853f / 64.0f;
      glPushMatrix();
      glTranslatef(30 * std::cos(a), 5, -60 + 30 * std::sin(a));
      glCallList(cube);
      glPopMatrix();
    }
  }
  Report(state, before);
  CloseBoard();
}
BENCHMARK(BM_TerrainAndCubes)->Arg(95)->Unit(benchmark::kMillisecond);

// A list of the shape the toolkit compiles for a level's models: each group
// of faces is one small textured, lit quad after the culling, texture and
// lighting enables, the texture environment, the binding and the material
// colours. The quads stand on a grid around the viewer, alternately facing
// it and turned away, most of them outside the view or far and small, so the
// frame measures the library's set-up per group rather than the board's
// spans. Its 25,600 groups a frame make that set-up stand out far more than
// in a level: Prairie's timed frames replay about 480 groups holding about
// 28,000 faces, of which about 5,500 pass the facing and view tests, and the
// state records before the groups take well under 1% of the frame's CPU.
void BM_SmallGroups(benchmark::State &state) {
  if (!OpenBoard()) {
    state.SkipWithError("no board");
    return;
  }
  std::vector<uint8_t> texels(16 * 16 * 3, 160);
  glBindTexture(GL_TEXTURE_2D, 1);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, 16, 16, 0, GL_RGB, GL_UNSIGNED_BYTE, texels.data());
  const int side = int(state.range(0));
  GLuint list = glGenLists(1);
  glNewList(list, GL_COMPILE);
  const float ambient[4] = {0.8f, 0.2f, 0.1f, 1}, specular[4] = {0.5f, 0.5f, 0.5f, 1},
              emission[4] = {0, 0, 0, 1}, shininess = 0;
  for (int i = 0; i < side; i++)
    for (int j = 0; j < side; j++) {
      glEnable(GL_CULL_FACE);
      glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
      glBindTexture(GL_TEXTURE_2D, 1);
      glEnable(GL_TEXTURE_2D);
      glEnable(GL_LIGHTING);
      glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, ambient);
      glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, ambient);
      glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, specular);
      glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, emission);
      glMaterialfv(GL_FRONT_AND_BACK, GL_SHININESS, &shininess);
      float x = float(i - side / 2) * 8, z = -float(j) * 8 - 4, d = ((i + j) & 1) ? 1.0f : -1.0f;
      glBegin(GL_QUADS);
      glNormal3f(0, 0, d);
      glTexCoord2f(0, 0);
      glVertex3f(x, 0, z);
      glTexCoord2f(1, 0);
      glVertex3f(x + d, 0, z);
      glTexCoord2f(1, 1);
      glVertex3f(x + d, 1, z);
      glTexCoord2f(0, 1);
      glVertex3f(x, 1, z);
      glEnd();
    }
  glEndList();
  glEnable(GL_DEPTH_TEST);
  LightAndFog(400, 1000);
  glLoadIdentity();
  glTranslatef(0, -2, 0);
  KRV_glide_counters before = KRV_glide_get_counters(0);
  for (auto _ : state) {
    glClear(GL_DEPTH_BUFFER_BIT);
    glCallList(list);
  }
  state.counters["groups/s"] =
      benchmark::Counter(double(state.iterations()) * side * side, benchmark::Counter::kIsRate);
  Report(state, before);
  CloseBoard();
}
BENCHMARK(BM_SmallGroups)->Arg(160)->Unit(benchmark::kMillisecond);

// The reference workload from the one C scene source that the reference
// player and liblanthor's bench draw too.
void BM_ReferenceScene(benchmark::State &state) {
  if (!OpenBoard()) {
    state.SkipWithError("no board");
    return;
  }
  KrvScene scene;
  krv_scene_init(&scene, KRV_SCENE_GRID, 640, 480);
  prlSwapIntervalSet(0);  // no waiting for the emulated retrace
  KRV_glide_counters before = KRV_glide_get_counters(0);
  for (auto _ : state) {
    krv_scene_frame(&scene);
    RXI_prl_swap_buffers();
  }
  Report(state, before);
  krv_scene_free(&scene);
  CloseBoard();
}
BENCHMARK(BM_ReferenceScene)->Unit(benchmark::kMillisecond);

// The reference workload against Mesa's llvmpipe on one thread, in the
// same run: the argument is the terrain's grid (95 the scene's size, 190
// four times its triangles). x_llvmpipe is llvmpipe's CPU time for a frame
// over ours (x_llvmpipe_wall the same by the clock on the wall).
void BM_ReferenceSceneVsLlvmpipe(benchmark::State &state) {
  const int grid = int(state.range(0));
  std::string error;
  const FrameMs llvmpipe = LlvmpipeFrameMs(grid, 15, &error);
  if (llvmpipe.cpu < 0.0) {
    state.SkipWithError(error.c_str());
    return;
  }
  if (!OpenBoard()) {
    state.SkipWithError("no board");
    return;
  }
  KrvScene scene;
  krv_scene_init(&scene, grid, 640, 480);
  prlSwapIntervalSet(0);
  krv_scene_frame(&scene);  // textures and lists made ready
  RXI_prl_swap_buffers();
  TimeFramesAgainstLlvmpipe(state, llvmpipe, [&] {
    krv_scene_frame(&scene);
    RXI_prl_swap_buffers();
  });
  krv_scene_free(&scene);
  CloseBoard();
}
BENCHMARK(BM_ReferenceSceneVsLlvmpipe)->Arg(KRV_SCENE_GRID)->Arg(2 * KRV_SCENE_GRID)->Unit(benchmark::kMillisecond);

// The reference workload with the board's drawing threads set when it
// opens (KROVANE_BOARD_THREADS: inline, 1, 2, 4, 7, and unset for the
// default), beside llvmpipe on one and on eight threads in the same run;
// the counters are TimeFramesOnThreads's ("threads" the board's threads).
// Give the run cores of its own:
//   taskset -c 0-7 build/release/bench/gl/glide/bench_glide_scene --benchmark_filter='Llvmpipe/|GlideScene/'
void BM_GlideScene(benchmark::State &state, int grid, int threads) {
  ScopedBoardThreads set(threads);
  if (!OpenBoard()) {
    state.SkipWithError("no board");
    return;
  }
  KrvScene scene;
  krv_scene_init(&scene, grid, 640, 480);
  prlSwapIntervalSet(0);
  krv_scene_frame(&scene);  // textures and lists made ready
  RXI_prl_swap_buffers();
  glFinish();
  TimeFramesOnThreads(
      state, grid, KRV_glide_board_thread_count(0),
      [&] {
        krv_scene_frame(&scene);
        RXI_prl_swap_buffers();
      },
      [] { glFinish(); });
  krv_scene_free(&scene);
  CloseBoard();
}

// For the scene's grid and four times its triangles: llvmpipe on one and
// eight threads, then ours on each count of threads.
const bool registered = [] {
  for (int grid : {KRV_SCENE_GRID, 2 * KRV_SCENE_GRID}) {
    RegisterLlvmpipe(grid);
    for (int threads : kSceneThreads) {
      const std::string name = "BM_GlideScene/grid:" + std::to_string(grid) + "/" + ThreadsName(threads);
      benchmark::RegisterBenchmark(name.c_str(), BM_GlideScene, grid, threads)
          ->Iterations(SceneFrames(grid))
          ->UseRealTime()
          ->MeasureProcessCPUTime()
          ->Unit(benchmark::kMillisecond);
    }
  }
  return true;
}();

}  // namespace
