// The demo data builder's worlds of the sea, the falls and the prairie,
// each written whole into memory: how long a level's generated world (its
// models, texture bank, animations and sounds) takes to make.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "dd_public.h"

namespace {

size_t Bytes = 0;

int Count(const std::string &, const std::vector<uint8_t> &bytes) {
  Bytes += bytes.size();
  return 0;
}

void BM_DemoWorld(benchmark::State &state) {
  const int level = int(state.range(0));
  for (auto _ : state) {
    Bytes = 0;
    int r = level == 0 ? DD_write_water("w", Count)
            : level == 1 ? DD_write_falls("w", Count)
                         : DD_write_prairie("w/prairie", Count);
    benchmark::DoNotOptimize(r);
  }
  state.counters["bytes"] = double(Bytes);
  state.SetLabel(level == 0 ? "water" : level == 1 ? "falls" : "prairie");
}
BENCHMARK(BM_DemoWorld)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace
