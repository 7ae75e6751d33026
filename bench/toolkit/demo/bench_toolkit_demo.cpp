// Whole toolkit frames of the toolkit demo's scene (the reference workload
// as toolkit objects: the frame steps, the instance walk over 65 instances,
// the draw pass, the GL library, its Glide back end and the software
// board), headless, on one core. The counter frames/s sits beside the GL
// reference workload's in bench_glide_scene.
#include <benchmark/benchmark.h>

#include "glide_public.h"
#include "glide_testhooks.h"
#include "plat_public.h"
#include "rx_public.h"
#include "rx_sys_local.h"
#include "tkdemo_scene.h"

namespace {

TKD_Objects bench_scene;
float bench_angle;

}  // namespace

int ParseCommandLine(int, char **) { return 0; }
int UserInit() { return TKD_build(&bench_scene); }
int AppFrame() {
  bench_angle += TKD_CAMERA_STEP;
  TKD_place_camera(&bench_scene, bench_angle);
  return 0;
}
int UserShutdown() { return 0; }
int RawKeyCallback(int, int) { return 0; }

namespace {

void BM_ToolkitDemoFrame(benchmark::State &state) {
  PLAT_env_set("KROVANE_DISPLAY", "0");
  PLAT_env_set("KROVANE_FRAME_DUMP", nullptr);
  PLAT_env_set("KROVANE_INPUT_SCRIPT", nullptr);
  PLAT_env_set("R_ENV_MSG_VERBOSITY", "ERROR");
  KRV_glide_reset();
  RX_sys_set_init_callback(UserInit);
  RX_sys_set_frame_callback(AppFrame);
  RX_sys_set_exit_callback(UserShutdown);
  RXI_sys_init();
  RXI_sys_set_run_state(RX_RUN_RUNNING);
  // Swaps without waiting for the board's 60 Hz retrace: the work of a
  // frame is measured, not the display's pace (the demo keeps the wait).
  prlSwapIntervalSet(0);
  for (int i = 0; i < 3; i++) RXI_sys_frame();  // textures loaded, clears done
  KRV_glide_counters before = KRV_glide_get_counters(0);
  for (auto _ : state) RXI_sys_frame();
  KRV_glide_counters after = KRV_glide_get_counters(0);
  state.counters["frames/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["triangles/s"] =
      benchmark::Counter(double(after.triangles - before.triangles), benchmark::Counter::kIsRate);
  RX_sys_shutdown();
}
BENCHMARK(BM_ToolkitDemoFrame)->Unit(benchmark::kMillisecond);

}  // namespace
