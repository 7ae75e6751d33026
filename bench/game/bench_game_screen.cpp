// Speed of the full-screen image load: a 640 x 480 screen image file read,
// turned upright, converted to 5-6-5 and written into the back buffer.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

#include "g_screen.h"
#include "glide.h"
#include "glide_testhooks.h"

namespace {

// Times LoadScreenImage from file to back buffer, with the file access included in each pass. The
// board profile, the 640 x 480 window and a made-up screen file are prepared before the loop and
// so stay out of the time. The process id in the file's name keeps two runs at once apart.
void BM_LoadScreenImage(benchmark::State &state) {
  KRV_glide_reset();
  KRV_glide_board_profile profile = KRV_glide_profile_voodoo2(8, 4);
  KRV_glide_set_profile(1, &profile);
  grGlideInit();
  GrHwConfiguration hw;
  grSstQueryHardware(&hw);
  grSstSelect(0);
  grSstWinOpen(nullptr, GR_RESOLUTION_640x480, GR_REFRESH_60Hz, GR_COLORFORMAT_RGBA,
               GR_ORIGIN_LOWER_LEFT, 2, 1);
  std::string path = "/tmp/krv_bench_screen_" + std::to_string(getpid()) + ".bin";
  std::vector<unsigned char> file(SCREEN_FILE_HEADER + SCREEN_IMAGE_BYTES);
  // Varied bytes, the header's included, in place of a real picture: byte 1 is 2654435761 >> 11
  // cut to 8 bits, 239.
  for (size_t i = 0; i < file.size(); i++) file[i] = (unsigned char)(i * 2654435761u >> 11);
  FILE *f = std::fopen(path.c_str(), "wb");
  std::fwrite(file.data(), 1, file.size(), f);
  std::fclose(f);
  for (auto _ : state) benchmark::DoNotOptimize(LoadScreenImage(path.c_str(), 1, 0));
  state.SetBytesProcessed(int64_t(state.iterations()) * SCREEN_IMAGE_BYTES);
  unlink(path.c_str());
  grGlideShutdown();
}
BENCHMARK(BM_LoadScreenImage)->Unit(benchmark::kMicrosecond);

}  // namespace
