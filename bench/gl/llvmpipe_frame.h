// The reference workload's frame time on Mesa's llvmpipe with one thread,
// for the benchmarks that set our rasterisers against it in the same run.
// Mesa exports the same gl* names as our library, so the reference player
// draws the frames in a process of its own (on the CPUs this process may
// use: a benchmark run under taskset pins both alike).
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#ifndef KRV_REFPLAYER_PATH
#define KRV_REFPLAYER_PATH ""
#endif

#include <time.h>

// Median times of a frame in milliseconds: wall-clock, and the CPU time
// of the process (the fairer measure on a machine whose cores are busy).
struct FrameMs {
  double wall = -1.0, cpu = -1.0;
};

// This process's CPU time in milliseconds.
inline double ProcessCpuMs() {
  timespec t;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// The median times of a workload frame with a terrain of grid x grid
// cells over frames frames at 640x480; negative times and a message in
// *error when the player is missing or fails.
inline FrameMs LlvmpipeFrameMs(int grid, int frames, std::string *error) {
  const std::string player = KRV_REFPLAYER_PATH;
  if (player.empty()) {
    *error = "the reference player was not built (OSMesa missing)";
    return {};
  }
  std::string command = "GALLIUM_DRIVER=llvmpipe LP_NUM_THREADS=0 '" + player + "' --grid " +
                        std::to_string(grid) + " --time " + std::to_string(frames);
  FILE *out = popen(command.c_str(), "r");
  if (!out) {
    *error = "cannot start " + player;
    return {};
  }
  FrameMs ms;
  char line[256];
  while (std::fgets(line, sizeof line, out))
    if (std::sscanf(line, "frame_ms %lf cpu_ms %lf", &ms.wall, &ms.cpu) == 2) break;
  while (std::fgets(line, sizeof line, out)) {
  }
  int status = pclose(out);
  if (status != 0 || !(ms.wall > 0.0) || !(ms.cpu > 0.0)) {
    *error = "the reference player failed: " + command;
    return {};
  }
  return ms;
}

// Runs the benchmark's loop over frame (which draws and presents one frame)
// and reports its CPU time a frame beside llvmpipe's, and both ratios.
template <class Frame>
void TimeFramesAgainstLlvmpipe(benchmark::State &state, const FrameMs &llvmpipe, Frame frame) {
  const auto start = std::chrono::steady_clock::now();
  const double cpu_start = ProcessCpuMs();
  for (auto _ : state) frame();
  const double frames = double(state.iterations());
  const double wall =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() / frames;
  const double cpu = (ProcessCpuMs() - cpu_start) / frames;
  state.counters["cpu_ms"] = cpu;
  state.counters["llvmpipe_cpu_ms"] = llvmpipe.cpu;
  state.counters["x_llvmpipe"] = llvmpipe.cpu / cpu;
  state.counters["x_llvmpipe_wall"] = llvmpipe.wall / wall;
}
