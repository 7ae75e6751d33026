// The reference workload through liblanthor.so on one core: the C scene
// source (tests/scene) on a 640x480 window, each frame presented with
// SwapBuffers, as an application linked with the library alone runs it.
// Counters: frames, triangles sent and window pixels per second.
#include <GL/gl.h>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "krv_scene.h"
#include "lanthor.h"
#include "../llvmpipe_frame.h"

namespace {

LRESULT bench_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  d3dMsgSet(hwnd, message, wparam, lparam);
  return DefWindowProcA(hwnd, message, wparam, lparam);
}

struct BenchWindow {
  HWND window = nullptr;
  HDC dc = nullptr;
  HGLRC rc = nullptr;
};

bool Open(BenchWindow *w, int width, int height) {
  setenv("KROVANE_DISPLAY", "0", 1);
  unsetenv("KROVANE_FRAME_DUMP");
  static bool registered;
  if (!registered) {
    WNDCLASSEXA wc;
    memset(&wc, 0, sizeof wc);
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = bench_proc;
    wc.lpszClassName = "lanthor_bench";
    if (!RegisterClassExA(&wc)) return false;
    registered = true;
  }
  RECT r = {0, 0, width, height};
  AdjustWindowRect(&r, WS_OVERLAPPEDWINDOW, FALSE);
  w->window =
      CreateWindowExA(0, "lanthor_bench", "bench", WS_OVERLAPPEDWINDOW, 0, 0, r.right - r.left,
                      r.bottom - r.top, nullptr, nullptr, nullptr, nullptr);
  w->dc = GetDC(w->window);
  w->rc = wglCreateContext(w->dc);
  return w->rc && wglMakeCurrent(w->dc, w->rc) == TRUE;
}

void Close(BenchWindow *w) {
  wglDeleteContext(w->rc);
  ReleaseDC(w->window, w->dc);
  DestroyWindow(w->window);
  d3dRelease();
}

// The reference workload; the argument is the machine: 0 the fog-table
// hardware device, 1 "RGB Emulation".
void BM_LanthorReferenceScene(benchmark::State &state) {
  setenv("KROVANE_D3D_PROFILE", state.range(0) == 0 ? "fogtable" : "emulation", 1);
  BenchWindow w;
  if (!Open(&w, 640, 480)) {
    state.SkipWithError("no context");
    return;
  }
  KrvScene scene;
  krv_scene_init(&scene, KRV_SCENE_GRID, 640, 480);
  for (auto _ : state) {
    krv_scene_frame(&scene);
    SwapBuffers(w.dc);
  }
  double frames = double(state.iterations());
  state.counters["frames/s"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
  state.counters["triangles/s"] =
      benchmark::Counter(frames * double(krv_scene_triangles(&scene)), benchmark::Counter::kIsRate);
  state.counters["pixels/s"] =
      benchmark::Counter(frames * 640.0 * 480.0, benchmark::Counter::kIsRate);
  krv_scene_free(&scene);
  Close(&w);
}
BENCHMARK(BM_LanthorReferenceScene)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The reference workload against Mesa's llvmpipe on one thread, in the
// same run, on the fog-table device: the argument is the terrain's grid
// (95 the scene's size, 190 four times its triangles). x_llvmpipe is
// llvmpipe's CPU time for a frame over ours (x_llvmpipe_wall the same by
// the clock on the wall).
void BM_LanthorVsLlvmpipe(benchmark::State &state) {
  const int grid = int(state.range(0));
  std::string error;
  const FrameMs llvmpipe = LlvmpipeFrameMs(grid, 15, &error);
  if (llvmpipe.cpu < 0.0) {
    state.SkipWithError(error.c_str());
    return;
  }
  setenv("KROVANE_D3D_PROFILE", "fogtable", 1);
  BenchWindow w;
  if (!Open(&w, 640, 480)) {
    state.SkipWithError("no context");
    return;
  }
  KrvScene scene;
  krv_scene_init(&scene, grid, 640, 480);
  krv_scene_frame(&scene);  // textures and lists made ready
  SwapBuffers(w.dc);
  TimeFramesAgainstLlvmpipe(state, llvmpipe, [&] {
    krv_scene_frame(&scene);
    SwapBuffers(w.dc);
  });
  krv_scene_free(&scene);
  Close(&w);
}
BENCHMARK(BM_LanthorVsLlvmpipe)->Arg(KRV_SCENE_GRID)->Arg(2 * KRV_SCENE_GRID)->Unit(benchmark::kMillisecond);

// The reference workload on the fog-table device with the device's drawing
// threads set when it opens (KROVANE_BOARD_THREADS: inline, 1, 2, 4, 7, and
// unset for the default), beside llvmpipe on one and on eight threads in
// the same run; the counters are TimeFramesOnThreads's, "threads" the
// threads the process gained from opening the window to the first frame
// drawn (the library tells an application no count). Give the run cores of
// its own:
//   taskset -c 0-7 build/release/bench/gl/d3d/bench_lanthor_scene --benchmark_filter='Llvmpipe/|LanthorScene/'
void BM_LanthorScene(benchmark::State &state, int grid, int threads) {
  ScopedBoardThreads set(threads);
  setenv("KROVANE_D3D_PROFILE", "fogtable", 1);
  const int before = ProcessThreads();
  BenchWindow w;
  if (!Open(&w, 640, 480)) {
    state.SkipWithError("no context");
    return;
  }
  KrvScene scene;
  krv_scene_init(&scene, grid, 640, 480);
  krv_scene_frame(&scene);  // textures and lists made ready
  SwapBuffers(w.dc);
  glFinish();
  const int drawing = ProcessThreads() - before;
  TimeFramesOnThreads(
      state, grid, drawing > 0 ? drawing : 0,
      [&] {
        krv_scene_frame(&scene);
        SwapBuffers(w.dc);
      },
      [] { glFinish(); });
  krv_scene_free(&scene);
  Close(&w);
}

// For the scene's grid and four times its triangles: llvmpipe on one and
// eight threads, then ours on each count of threads.
const bool registered = [] {
  for (int grid : {KRV_SCENE_GRID, 2 * KRV_SCENE_GRID}) {
    RegisterLlvmpipe(grid);
    for (int threads : kSceneThreads) {
      const std::string name = "BM_LanthorScene/grid:" + std::to_string(grid) + "/" + ThreadsName(threads);
      benchmark::RegisterBenchmark(name.c_str(), BM_LanthorScene, grid, threads)
          ->Iterations(SceneFrames(grid))
          ->UseRealTime()
          ->MeasureProcessCPUTime()
          ->Unit(benchmark::kMillisecond);
    }
  }
  return true;
}();

}  // namespace
