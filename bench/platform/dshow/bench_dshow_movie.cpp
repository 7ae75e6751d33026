// Speed of the movie player: one 640 x 480 MPEG-1 frame decoded, turned to
// RGB and shown (the clock moves one frame's time each iteration). The
// movie is made with the ffmpeg tool at start; without it the benchmark
// reports an error.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <unistd.h>

#include "ds_testhooks.h"
#include "plat_public.h"

namespace {

// Times playback of a generated four-second clip through a DirectShow filter graph. The benchmark
// makes the movie, puts the platform clock under its own control and opens a Player, then steps
// the clock by one frame's time and asks for the position. Once the position reaches the duration,
// the graph is closed and built again with timing paused.
struct Player {
  IGraphBuilder *graph = nullptr;
  IMediaControl *control = nullptr;
  IMediaPosition *position = nullptr;
  REFTIME duration = 0;

  bool Open(const std::string &path) {
    CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                     reinterpret_cast<void **>(&graph));
    if (!graph) return false;
    // Widens byte by byte, which is right only for ASCII paths such as the one built below.
    std::wstring wide(path.begin(), path.end());
    if (graph->RenderFile(wide.c_str(), nullptr) != W32_S_OK) return false;
    graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void **>(&control));
    graph->QueryInterface(IID_IMediaPosition, reinterpret_cast<void **>(&position));
    position->get_Duration(&duration);
    return control->Run() == W32_S_OK;
  }
  // The null checks and the reset let this follow a partial Open or another Close.
  void Close() {
    if (position) position->Release();
    if (control) control->Release();
    if (graph) graph->Release();
    *this = Player{};
  }
};

void BM_MovieFrame(benchmark::State &state) {
  std::string path = "/tmp/krv_bench_movie_" + std::to_string(getpid()) + ".mpg";
  std::string cmd = "ffmpeg -v error -y -f lavfi -i testsrc=size=640x480:rate=25 -t 4 "
                    "-c:v mpeg1video -b:v 1500k " + path;
  if (std::system(cmd.c_str()) != 0) {
    state.SkipWithError("the ffmpeg tool is needed to make the movie");
    return;
  }
  PLAT_env_set("KROVANE_FRAME_DUMP", nullptr);
  PLAT_clock_use_fake(0);
  CoInitialize(nullptr);
  Player p;
  p.Open(path);
  // The count is a running total; frames shown by the first Open fall outside it.
  const int start = DSH_test_frames_presented();
  for (auto _ : state) {
    REFTIME now = 0;
    PLAT_clock_advance(PLAT_CLOCK_FREQUENCY / 25);
    p.position->get_CurrentPosition(&now);
    // At 25 steps a second, four seconds last about 100 iterations between reopens.
    if (now >= p.duration) {
      state.PauseTiming();
      p.Close();
      p.Open(path);
      state.ResumeTiming();
    }
  }
  state.counters["frames"] = DSH_test_frames_presented() - start;
  p.Close();
  CoUninitialize();
  PLAT_clock_use_real();
  unlink(path.c_str());
}
BENCHMARK(BM_MovieFrame)->Unit(benchmark::kMillisecond);

}  // namespace
