// The movie player over arbitrary bytes: the file is opened, decoded and
// played to its end on a fake clock.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

#include "ds_testhooks.h"
#include "plat_public.h"

// Puts the input on disk, because the graph takes a path, then opens and runs it through COM
// interfaces. Each call sets up the clock and COM, and ends by resetting the test state and
// deleting the file, so that inputs start alike.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  // The process id keeps fuzzers running side by side from overwriting each other's file.
  static std::string path = "/tmp/krv_fuzz_movie_" + std::to_string(getpid()) + ".mpg";
  FILE *f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  PLAT_clock_use_fake(0);
  CoInitialize(nullptr);
  IGraphBuilder *g = nullptr;
  CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                   reinterpret_cast<void **>(&g));
  if (g) {
    std::wstring wide(path.begin(), path.end());
    if (g->RenderFile(wide.c_str(), nullptr) == W32_S_OK) {
      IMediaControl *control = nullptr;
      IMediaPosition *position = nullptr;
      g->QueryInterface(IID_IMediaControl, reinterpret_cast<void **>(&control));
      g->QueryInterface(IID_IMediaPosition, reinterpret_cast<void **>(&position));
      control->Run();
      // Ten minutes pass at once; the position query below then polls the graph at the new time.
      PLAT_clock_advance(PLAT_CLOCK_FREQUENCY * 600);
      REFTIME now = 0;
      position->get_CurrentPosition(&now);
      position->Release();
      control->Release();
    }
    g->Release();
  }
  CoUninitialize();
  DSH_test_reset();
  unlink(path.c_str());
  return 0;
}
