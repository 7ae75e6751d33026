// Importing a 20,000-triangle model: a 100 x 100 grid of lit, coloured
// squares the OpenFlight writer makes, through the mesh builder and
// without it.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "fltw_public.h"
#include "prl_local.h"
#include "r_public.h"
#include "rx_db_public.h"
#include "rx_env_local.h"
#include "rx_geo_public.h"
#include "rx_imp_local.h"
#include "rx_mtl_public.h"
#include "rx_public.h"
#include "rx_txr_public.h"

namespace {

// Times the import of a generated OpenFlight grid. GridFile writes the model once and StartToolkit
// brings the toolkit up once, both remembered in statics, so later calls reuse them. The two
// benchmarks share Import and differ only in the tmesh option.
const std::string &GridFile() {
  static std::string path;
  if (!path.empty()) return path;
  // A writable array, because mkdtemp replaces the X characters in place.
  char dir[] = "/tmp/krv_bench_flt_XXXXXX";
  if (!mkdtemp(dir)) abort();
  path = std::string(dir) + "/grid.flt";
  FLTW_Model m = fltw_sample_grid(100);
  std::string error;
  if (fltw_write_file(&m, path.c_str(), &error) != 0) {
    fprintf(stderr, "%s\n", error.c_str());
    abort();
  }
  return path;
}

void StartToolkit() {
  static bool started = false;
  if (started) return;
  // The flag stops the init calls below from running again when the library calls a benchmark
  // repeatedly.
  started = true;
  setenv("KROVANE_DISPLAY", "0", 1);
  R_msg_set_verbosity(5);
  GlContext *gc = nullptr;
  RXP_prl_context_create(&gc);
  RXP_prl_context_make_current(gc);
  RXI_env_reset();
  RXI_imp_init();
  RXI_txr_init();
  RXI_mtl_init();
  RXI_obd_init();
  RXI_geo_init();
}

void Import(benchmark::State &state, const char *options) {
  StartToolkit();
  const std::string &file = GridFile();
  std::string command = "import file=" + file + " name=GRID " + options;
  int triangles = 0;
  for (auto _ : state) {
    void *def = nullptr;
    // A zero return with no object also counts as failure, so the calls below get a real object.
    if (RX_obd_import_obd(command.c_str(), &def) != 0 || !def) {
      state.SkipWithError("import failed");
      break;
    }
    RX_obd_inq_total_count(static_cast<RX_OBD *>(def), 4, &triangles);
    // Freed each iteration so that models don't pile up; this cost is part of the time.
    RX_obd_free(static_cast<RX_OBD *>(def));
  }
  state.counters["triangles"] = triangles;
  state.SetItemsProcessed(state.iterations() * 20000);
}

void BM_ImportGridMeshed(benchmark::State &state) { Import(state, "tmesh=on"); }
void BM_ImportGridPlain(benchmark::State &state) { Import(state, "tmesh=off"); }

BENCHMARK(BM_ImportGridMeshed)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportGridPlain)->Unit(benchmark::kMillisecond);

}  // namespace
