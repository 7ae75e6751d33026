// The reference workload's frame time on Mesa's llvmpipe, for the
// benchmarks that set our rasterisers against it in the same run, and what
// those benchmarks share: the board's drawing threads set for a run and
// the frames timed by the wall clock and the process's CPU time.
// Mesa exports the same gl* names as our library, so the reference player
// draws the frames in a process of its own (on the CPUs this process may
// use: a benchmark run under taskset pins both alike).
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <utility>

#ifndef KRV_REFPLAYER_PATH
#define KRV_REFPLAYER_PATH ""
#endif

#include <time.h>

// Times of a frame in milliseconds: wall-clock, and the CPU time of the
// process (the fairer measure on a machine whose cores are busy). For
// llvmpipe, the median of frames each finished with glFinish, and the mean
// of frames drawn back to back (stream_*: a threaded rasteriser may draw a
// frame while the next is sent); threads is the player's thread count.
struct FrameMs {
  double wall = -1.0, cpu = -1.0;
  double stream_wall = -1.0, stream_cpu = -1.0;
  int threads = 0;
  std::string renderer;
  // The shorter of the two wall-clock times, llvmpipe's best.
  double best_wall() const { return stream_wall > 0.0 && stream_wall < wall ? stream_wall : wall; }
};

// This process's CPU time in milliseconds.
inline double ProcessCpuMs() {
  timespec t;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// The calling thread's CPU time in milliseconds.
inline double ThreadCpuMs() {
  timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// The threads this process runs now (0 when /proc cannot tell).
inline int ProcessThreads() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.compare(0, 8, "Threads:") == 0) return std::atoi(line.c_str() + 8);
  return 0;
}

// The times of a workload frame with a terrain of grid x grid cells over
// frames frames at 640x480, llvmpipe given lp_threads (its LP_NUM_THREADS:
// 0 draws on the player's own thread alone, N on N rasteriser threads
// beside it); negative times and a message in *error when the player is
// missing or fails, or another driver drew.
inline FrameMs LlvmpipeFrameMs(int grid, int frames, std::string *error, int lp_threads = 0) {
  const std::string player = KRV_REFPLAYER_PATH;
  if (player.empty()) {
    *error = "the reference player was not built (OSMesa missing)";
    return {};
  }
  std::string command = "GALLIUM_DRIVER=llvmpipe LP_NUM_THREADS=" + std::to_string(lp_threads) + " '" +
                        player + "' --grid " + std::to_string(grid) + " --time " + std::to_string(frames);
  FILE *out = popen(command.c_str(), "r");
  if (!out) {
    *error = "cannot start " + player;
    return {};
  }
  FrameMs ms;
  char line[256];
  while (std::fgets(line, sizeof line, out)) {
    if (std::sscanf(line, "frame_ms %lf cpu_ms %lf", &ms.wall, &ms.cpu) == 2) continue;
    if (std::sscanf(line, "stream_ms %lf cpu_ms %lf", &ms.stream_wall, &ms.stream_cpu) == 2) continue;
    if (std::sscanf(line, "threads %d", &ms.threads) == 1) continue;
    if (std::strncmp(line, "renderer ", 9) == 0) {
      ms.renderer = line + 9;
      while (!ms.renderer.empty() && (ms.renderer.back() == '\n' || ms.renderer.back() == '\r'))
        ms.renderer.pop_back();
    }
  }
  int status = pclose(out);
  if (status != 0 || !(ms.wall > 0.0) || !(ms.cpu > 0.0)) {
    *error = "the reference player failed: " + command;
    return {};
  }
  if (!ms.renderer.empty() && ms.renderer.find("llvmpipe") == std::string::npos) {
    *error = "the reference player drew with " + ms.renderer + ", not llvmpipe";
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

// The drawing threads the thread-count benchmarks set our rasterisers to
// (KROVANE_BOARD_THREADS, read when a board or device opens): inline, 1, 2,
// 4 and 7 threads, and kDefaultThreads, the variable unset (the cores this
// process may use less one, at most 8). llvmpipe runs beside them on one
// thread (LP_NUM_THREADS=0) and on eight rasteriser threads.
constexpr int kDefaultThreads = -1;
constexpr int kSceneThreads[] = {0, 1, 2, 4, 7, kDefaultThreads};
constexpr int kLlvmpipeThreads[] = {1, 8};
constexpr int kLlvmpipeFrames = 30;

// Our frames timed for a grid: a fixed count, so that each benchmark runs
// once (and times llvmpipe beside it once).
inline int SceneFrames(int grid) { return grid > 95 ? 100 : 250; }

// "threads:N", or "threads:default" for kDefaultThreads.
inline std::string ThreadsName(int threads) {
  return "threads:" + (threads == kDefaultThreads ? std::string("default") : std::to_string(threads));
}

// LP_NUM_THREADS for llvmpipe on threads threads: one thread is the
// player's own (0 rasteriser threads).
inline int LpNumThreads(int threads) { return threads <= 1 ? 0 : threads; }

// llvmpipe's frame on threads threads (1 or 8) for a grid, as measured
// last in this run (by BM_Llvmpipe, or here when it was not run).
inline FrameMs LlvmpipeInRun(int grid, int threads, std::string *error, bool fresh = false) {
  static std::map<std::pair<int, int>, FrameMs> measured;
  auto it = measured.find({grid, threads});
  if (it != measured.end() && !fresh) return it->second;
  FrameMs ms = LlvmpipeFrameMs(grid, kLlvmpipeFrames, error, LpNumThreads(threads));
  if (ms.wall > 0.0) measured[{grid, threads}] = ms;
  return ms;
}

// llvmpipe's frame of the workload on a grid, on the threads of the
// benchmark's second argument: "fps" frames a wall-clock second (the best
// of the two ways of timing), "cpu_ms" CPU time a frame over every thread,
// "frame_ms" and "stream_ms" the two wall-clock times, "threads" the
// player's threads (one of its own, one Mesa keeps besides, and on N
// rasteriser threads, N more and N idle ones for compute work) and
// "lp_num_threads". The time is the frame's, by the wall clock.
inline void BM_Llvmpipe(benchmark::State &state, int grid, int threads) {
  std::string error;
  const FrameMs ms = LlvmpipeInRun(grid, threads, &error, true);
  if (ms.wall < 0.0) {
    state.SkipWithError(error.c_str());
    return;
  }
  for (auto _ : state) state.SetIterationTime(ms.best_wall() / 1e3);
  state.counters["fps"] = 1e3 / ms.best_wall();
  state.counters["cpu_ms"] = ms.cpu;
  state.counters["frame_ms"] = ms.wall;
  state.counters["stream_ms"] = ms.stream_wall;
  state.counters["threads"] = ms.threads;
  state.counters["lp_num_threads"] = LpNumThreads(threads);
}

// BM_Llvmpipe/grid:G/threads:1 and threads:8.
inline void RegisterLlvmpipe(int grid) {
  for (int threads : kLlvmpipeThreads) {
    const std::string name = "BM_Llvmpipe/grid:" + std::to_string(grid) + "/" + ThreadsName(threads);
    benchmark::RegisterBenchmark(name.c_str(), BM_Llvmpipe, grid, threads)
        ->Iterations(1)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
  }
}

// KROVANE_BOARD_THREADS set for a scope (kDefaultThreads: unset), then put
// back as it was.
class ScopedBoardThreads {
 public:
  explicit ScopedBoardThreads(int threads) {
    const char *was = std::getenv(kName);
    had_ = was != nullptr;
    if (had_) was_ = was;
    if (threads == kDefaultThreads)
      unsetenv(kName);
    else
      setenv(kName, std::to_string(threads).c_str(), 1);
  }
  ~ScopedBoardThreads() {
    if (had_)
      setenv(kName, was_.c_str(), 1);
    else
      unsetenv(kName);
  }
  ScopedBoardThreads(const ScopedBoardThreads &) = delete;
  ScopedBoardThreads &operator=(const ScopedBoardThreads &) = delete;

 private:
  static constexpr const char *kName = "KROVANE_BOARD_THREADS";
  bool had_ = false;
  std::string was_;
};

// Runs the loop over frame (one frame drawn and presented), then finish
// (waits until every frame is drawn), and reports: "fps" frames a
// wall-clock second, "cpu_ms" the process's CPU time a frame (every
// thread's), "owner_cpu_ms" the calling thread's (the one that sends the
// frame: when it nears the wall-clock time a frame, the frame waits on it
// and not on the drawing threads), "threads" the drawing threads, and
// against llvmpipe in this run on one and on eight threads, its
// wall-clock times a frame ("llvmpipe1_ms", "llvmpipe8_ms") and theirs
// over ours ("x_llvmpipe1", "x_llvmpipe8"; above 1 ours is faster) and
// llvmpipe's CPU time a frame on eight threads over ours
// ("x_llvmpipe8_cpu"). On a machine whose load moves, llvmpipe on eight
// threads is timed just before and just after our frames and its better
// time taken; on one thread, as BM_Llvmpipe timed it last. Without the
// player, the llvmpipe counters are left out.
template <class Frame, class Finish>
void TimeFramesOnThreads(benchmark::State &state, int grid, int threads, Frame frame, Finish finish) {
  std::string error;
  const FrameMs one = LlvmpipeInRun(grid, 1, &error);
  FrameMs eight = LlvmpipeInRun(grid, 8, &error, true);
  const auto start = std::chrono::steady_clock::now();
  const double cpu_start = ProcessCpuMs(), owner_start = ThreadCpuMs();
  for (auto _ : state) frame();
  finish();
  const double frames = double(state.iterations());
  const double wall =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() / frames;
  const double cpu = (ProcessCpuMs() - cpu_start) / frames;
  state.counters["fps"] = 1e3 / wall;
  state.counters["cpu_ms"] = cpu;
  state.counters["owner_cpu_ms"] = (ThreadCpuMs() - owner_start) / frames;
  const FrameMs after = LlvmpipeInRun(grid, 8, &error, true);
  if (after.wall > 0.0 && (eight.wall < 0.0 || after.best_wall() < eight.best_wall())) eight = after;
  state.counters["threads"] = threads;
  if (one.wall > 0.0) {
    state.counters["llvmpipe1_ms"] = one.best_wall();
    state.counters["x_llvmpipe1"] = one.best_wall() / wall;
  }
  if (eight.wall > 0.0) {
    state.counters["llvmpipe8_ms"] = eight.best_wall();
    state.counters["x_llvmpipe8"] = eight.best_wall() / wall;
    state.counters["x_llvmpipe8_cpu"] = eight.cpu / cpu;
  }
}
