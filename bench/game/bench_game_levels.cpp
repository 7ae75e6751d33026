// Whole frames of each level on the generated world: the game plays the
// level's committed input script (scripts/demo-<level>-input.txt) headless
// at 640x480 with refresh pacing off (KROVANE_SWAP_INTERVAL=0) on the frame
// clock (KROVANE_FRAME_CLOCK=50 unless set: every run draws the same
// frames), and the frames of a fixed stretch of driving are timed. The time is per frame;
// the counters give frames a second (of the clock, "fps", and of the
// process's CPU time, "cpu_fps", which a busy machine does not lower; and
// of the game's own thread's CPU time, "owner_cpu_fps": with drawing
// threads, the bound on the frames a second once they keep up with it) and
// the share of the CPU time each layer took over the stretch: game logic (the game's libraries), the toolkit's
// walk of the scene, the GL library (transform, lighting, clipping, set-up)
// and the board's rasterisation; "other" is the platform and the C library;
// "tris" and "pixels" are the triangles the board rasterised and the pixels
// it wrote a frame.
//
// The shares come from a profiling timer that samples the program counter
// about a thousand times a second of CPU time; each sample is charged to the
// library that defines the function it falls in (by the symbols of the
// static libraries the program is linked from). Each level runs in a child
// process of its own, since the game keeps its state in globals; the game
// runs on the calling thread and the board's drawing threads (the samples
// and the CPU time count them all).
//
// Each level runs with 0, 1, 2, 4 and 7 drawing threads; give the run cores
// of its own, one more than the threads:
//   taskset -c 0-7 build/release/bench/game/bench_game_levels
// and on one core for the inline figures alone:
//   taskset -c 2 build/release/bench/game/bench_game_levels --benchmark_filter=threads:0
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/time.h>
#include <time.h>
#include <sys/wait.h>
#include <ucontext.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "dd_public.h"
#include "glide_testhooks.h"
#include "game_start_public.h"
#include "plat_frame_hook.h"
#include "plat_public.h"

extern "C" void krv_bench_levels_anchor() {}

namespace {

// A level's run: its input script, the arguments and settings it needs, and
// the frames of driving that are timed (after the level has loaded and its
// intro has ended, before the quit question).
struct LevelRun {
  const char *name;
  const char *script;  // under scripts/
  int first, last;
  const char *command_line;
  std::vector<std::pair<const char *, std::string>> env;
};

enum Layer { kGame, kToolkit, kGl, kRaster, kOther, kLayers };
const char *const kLayerNames[kLayers] = {"game", "toolkit", "gl", "raster", "other"};

// The static libraries of each layer, "|" between them (CMake passes their
// paths).
const char *const kLayerLibraries[kLayers - 1] = {KRV_BENCH_GAME_LIBS, KRV_BENCH_TOOLKIT_LIBS,
                                                   KRV_BENCH_GL_LIBS, KRV_BENCH_RASTER_LIBS};

// --- the sampler ---------------------------------------------------------

constexpr size_t kMaxSamples = 1 << 20;
uintptr_t *samples;
volatile size_t sample_count;
volatile sig_atomic_t sampling;

void OnProfileTick(int, siginfo_t *, void *context) {
  if (!sampling || sample_count >= kMaxSamples) return;
  const ucontext_t *uc = static_cast<const ucontext_t *>(context);
#if defined(__x86_64__)
  samples[sample_count] = uintptr_t(uc->uc_mcontext.gregs[REG_RIP]);
#elif defined(__aarch64__)
  samples[sample_count] = uintptr_t(uc->uc_mcontext.pc);
#else
  samples[sample_count] = 0;
#endif
  sample_count = sample_count + 1;
}

void ProfileTimer(bool on) {
  itimerval t{};
  if (on) t.it_interval.tv_usec = t.it_value.tv_usec = 1000;
  setitimer(ITIMER_PROF, &t, nullptr);
}

// --- symbols -------------------------------------------------------------

// Runs nm on a file: (address, name) of each defined function.
std::vector<std::pair<uintptr_t, std::string>> Functions(const std::string &file) {
  std::vector<std::pair<uintptr_t, std::string>> out;
  std::string command = "nm --defined-only '" + file + "' 2>/dev/null";
  FILE *p = popen(command.c_str(), "r");
  if (!p) return out;
  char line[4096];
  while (fgets(line, sizeof line, p)) {
    char type = 0;
    unsigned long long address = 0;
    char name[4000];
    if (sscanf(line, "%llx %c %3999s", &address, &type, name) != 3) continue;
    if (type != 'T' && type != 't' && type != 'W' && type != 'w') continue;
    out.emplace_back(uintptr_t(address), name);
  }
  pclose(p);
  return out;
}

// The layer of each sample, counted; with KROVANE_BENCH_PROFILE set to a
// file, the functions the samples fell in are written there too, most
// sampled first (what the shares are made of, for the timed frames alone).
std::vector<uint64_t> ChargeSamples(const uintptr_t *pcs, size_t n) {
  std::unordered_map<std::string, int> layer_of;
  for (int layer = 0; layer < kLayers - 1; layer++) {
    std::string list = kLayerLibraries[layer];
    for (size_t at = 0; at <= list.size();) {
      size_t end = list.find('|', at);
      if (end == std::string::npos) end = list.size();
      for (auto &f : Functions(list.substr(at, end - at))) layer_of.emplace(f.second, layer);
      at = end + 1;
    }
  }
  // Named by process id: "/proc/self" would be nm's own.
  auto program = Functions("/proc/" + std::to_string(getpid()) + "/exe");
  std::sort(program.begin(), program.end());
  // Where the program was loaded: the anchor's address against its symbol.
  intptr_t bias = 0;
  for (auto &f : program)
    if (f.second == "krv_bench_levels_anchor")
      bias = intptr_t(reinterpret_cast<uintptr_t>(&krv_bench_levels_anchor)) - intptr_t(f.first);
  std::vector<uint64_t> counts(kLayers, 0);
  std::unordered_map<std::string, uint64_t> by_function;
  for (size_t i = 0; i < n; i++) {
    uintptr_t pc = uintptr_t(intptr_t(pcs[i]) - bias);
    auto it = std::upper_bound(program.begin(), program.end(), std::make_pair(pc, std::string()),
                               [](const auto &a, const auto &b) { return a.first < b.first; });
    int layer = kOther;
    if (it != program.begin()) {
      auto found = layer_of.find(std::prev(it)->second);
      if (found != layer_of.end()) layer = found->second;
      by_function[std::prev(it)->second]++;
    } else {
      by_function["(outside the program)"]++;
    }
    counts[size_t(layer)]++;
  }
  if (const char *path = getenv("KROVANE_BENCH_PROFILE")) {
    std::vector<std::pair<uint64_t, std::string>> top;
    for (auto &f : by_function) top.emplace_back(f.second, f.first);
    std::sort(top.rbegin(), top.rend());
    if (FILE *f = fopen(path, "w")) {
      for (auto &t : top)
        fprintf(f, "%6.2f%% %8llu %s\n", n ? 100.0 * double(t.first) / double(n) : 0.0,
                (unsigned long long)t.first, t.second.c_str());
      fclose(f);
    }
  }
  return counts;
}

// --- the child -----------------------------------------------------------

const LevelRun *child_run;
int child_pipe = -1;
double first_wall;
double first_cpu;
double first_owner_cpu;
KRV_glide_counters first_counters;

// The CPU time the process has had: on a machine whose cores other work
// shares, frames per CPU second say what a core of its own would give.
double CpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

// The CPU time of the calling thread alone: the game's own (the owner of the
// board's queue), which the drawing threads wait on once they draw faster
// than it feeds them.
double ThreadCpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

// The machine's own clock: the game's runs on frames (see RunChild).
double WallSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

void OnFrame(int frame) {
  if (frame == child_run->first) {
    sample_count = 0;
    sampling = 1;
    first_wall = WallSeconds();
    first_cpu = CpuSeconds();
    first_owner_cpu = ThreadCpuSeconds();
    first_counters = KRV_glide_get_counters(0);
    return;
  }
  if (frame != child_run->last) return;
  const double wall = WallSeconds() - first_wall;
  const double cpu = CpuSeconds() - first_cpu;
  const double owner_cpu = ThreadCpuSeconds() - first_owner_cpu;
  const KRV_glide_counters counters = KRV_glide_get_counters(0);
  sampling = 0;
  ProfileTimer(false);
  std::vector<uint64_t> counts = ChargeSamples(samples, sample_count);
  char line[256];
  int n = snprintf(line, sizeof line, "%d %.9f %.9f %.9f %llu %llu %llu %llu %llu %llu %llu\n",
                   child_run->last - child_run->first, wall, cpu, owner_cpu,
                   (unsigned long long)counts[kGame], (unsigned long long)counts[kToolkit],
                   (unsigned long long)counts[kGl], (unsigned long long)counts[kRaster],
                   (unsigned long long)counts[kOther],
                   (unsigned long long)(counters.triangles - first_counters.triangles),
                   (unsigned long long)(counters.pixels - first_counters.pixels));
  if (n > 0 && write(child_pipe, line, size_t(n)) != n) _exit(3);
  _exit(0);
}

[[noreturn]] void RunChild(const LevelRun &run, const std::string &tree, int pipe) {
  child_run = &run;
  child_pipe = pipe;
  // The game's messages would flood the benchmark's table.
  int null = open("/dev/null", O_WRONLY);
  if (null >= 0) {
    dup2(null, 1);
    dup2(null, 2);
  }
  if (chdir((tree + "/run").c_str()) != 0) _exit(2);
  const std::string script = std::string(KROVANE_SOURCE_DIR) + "/scripts/" + run.script;
  PLAT_env_set("KROVANE_DISPLAY", "0");
  PLAT_env_set("KROVANE_SWAP_INTERVAL", "0");
  // On the frame clock every run draws the same frames, so that two builds
  // are timed on the same work; a step given in the environment is kept.
  if (!getenv("KROVANE_FRAME_CLOCK")) PLAT_env_set("KROVANE_FRAME_CLOCK", "50");
  PLAT_env_set("KROVANE_INPUT_SCRIPT", script.c_str());
  PLAT_env_set("KROVANE_MAX_FRAMES", std::to_string(run.last + 1).c_str());
  for (const auto &e : run.env) {
    std::string value = e.second;
    if (value.rfind("@/", 0) == 0) value = std::string(KROVANE_SOURCE_DIR) + value.substr(1);
    PLAT_env_set(e.first, value.c_str());
  }
  samples = static_cast<uintptr_t *>(calloc(kMaxSamples, sizeof(uintptr_t)));
  struct sigaction sa {};
  sa.sa_sigaction = OnProfileTick;
  sa.sa_flags = SA_SIGINFO | SA_RESTART;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGPROF, &sa, nullptr);
  PLAT_set_frame_hook(OnFrame);
  ProfileTimer(true);
  WinMain(nullptr, nullptr, run.command_line, 1);
  _exit(4);  // the run ended before its last timed frame
}

// --- the benchmark -------------------------------------------------------

// The generated world, written once for all levels.
const std::string &Tree() {
  static std::string dir;
  if (dir.empty()) {
    dir = (std::filesystem::temp_directory_path() /
           ("krv_bench_levels_" + std::to_string(getpid())))
              .string();
    int saved = dup(1);
    int null = open("/dev/null", O_WRONLY);
    if (null >= 0) dup2(null, 1);
    int result = DD_write_tree(dir.c_str());
    fflush(stdout);
    if (saved >= 0) dup2(saved, 1);
    if (result != 0) dir = "/nonexistent";
    std::atexit([] {
      std::error_code ec;
      if (dir != "/nonexistent") std::filesystem::remove_all(dir, ec);
    });
  }
  return dir;
}

void BM_LevelFrames(benchmark::State &state, LevelRun run) {
  const std::string &tree = Tree();
  for (auto _ : state) {
    int fds[2];
    if (pipe(fds) != 0) {
      state.SkipWithError("pipe failed");
      return;
    }
    fflush(nullptr);
    pid_t child = fork();
    if (child == 0) {
      close(fds[0]);
      RunChild(run, tree, fds[1]);
    }
    close(fds[1]);
    std::string text;
    char buf[256];
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) text.append(buf, size_t(n));
    close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    int frames = 0;
    double seconds = 0, cpu = 0, owner_cpu = 0;
    unsigned long long c[kLayers] = {}, triangles = 0, pixels = 0;
    if (sscanf(text.c_str(), "%d %lf %lf %lf %llu %llu %llu %llu %llu %llu %llu", &frames, &seconds,
               &cpu, &owner_cpu, &c[0], &c[1], &c[2], &c[3], &c[4], &triangles, &pixels) != 11 ||
        frames <= 0 || seconds <= 0 || cpu <= 0 || owner_cpu <= 0) {
      state.SkipWithError(("the run ended early (status " + std::to_string(status) + ")").c_str());
      return;
    }
    state.SetIterationTime(seconds / frames);
    state.counters["fps"] = frames / seconds;
    state.counters["cpu_fps"] = frames / cpu;
    state.counters["owner_cpu_fps"] = frames / owner_cpu;
    unsigned long long total = 0;
    for (unsigned long long v : c) total += v;
    for (int l = 0; l < kLayers; l++)
      state.counters[std::string(kLayerNames[l]) + "%"] = total ? 100.0 * double(c[l]) / double(total) : 0.0;
    state.counters["samples"] = double(total);
    // What the board drew a frame: triangles rasterised, pixels written
    // (over the 307,200 of the screen: the overdraw that reached the buffers).
    state.counters["tris"] = double(triangles) / frames;
    state.counters["pixels"] = double(pixels) / frames;
  }
}

const char *const kFallsPorts = "47340-47349";

// Each level with the board drawing inline (0) and on 1, 2, 4 and 7
// drawing threads (KROVANE_BOARD_THREADS): frames a wall-clock second
// ("fps") and CPU seconds a frame (1 / "cpu_fps", every thread's time).
const int kBoardThreads[] = {0, 1, 2, 4, 7};

const bool registered = [] {
  const LevelRun levels[] = {
      {"prairie", "demo-game-input.txt", 500, 860, "", {}},
      {"tunnel", "demo-tunnel-input.txt", 300, 1090, "", {}},
      {"water", "demo-water-input.txt", 300, 1090, "", {}},
      {"chicago", "demo-chicago-input.txt", 300, 1130, "", {}},
      {"canyon", "demo-canyon-input.txt", 300, 1090, "", {}},
      {"falls", "demo-falls-input.txt", 300, 990, "-lobby",
       {{"KROVANE_DPLAY_PORTS", kFallsPorts},
        {"KROVANE_LOBBY", "create,FALLS,ALICE"},
        {"KROVANE_DIALOG_SCRIPT", "@/scripts/demo-falls-alone-dialog.txt"}}},
  };
  for (const LevelRun &level : levels)
    for (int threads : kBoardThreads) {
      LevelRun run = level;
      run.env.emplace_back("KROVANE_BOARD_THREADS", std::to_string(threads));
      const std::string name = std::string("BM_LevelFrames/") + level.name + "/threads:" + std::to_string(threads);
      benchmark::RegisterBenchmark(name.c_str(), BM_LevelFrames, run)
          ->Iterations(1)
          ->UseManualTime()
          ->Unit(benchmark::kMillisecond);
    }
  return true;
}();

}  // namespace
