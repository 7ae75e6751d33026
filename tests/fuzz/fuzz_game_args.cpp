// The game's command line: any text split into words as the program's
// start-up does, then parsed as the game's options. Usage requests print to
// stdout and exit through the replaceable exit, which returns here.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "game_start_public.h"
#include "rx_public.h"
#include "r_public.h"

namespace {

void KeepRunning(int) {}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static bool started = [] {
    R_msg_set_verbosity(R_MSG_SEV_FATAL + 1);
    if (!freopen("/dev/null", "w", stdout)) abort();
    GAME_set_exit(KeepRunning);
    return true;
  }();
  (void)started;
  std::string text(reinterpret_cast<const char *>(data), size);
  text = text.c_str();
  int argc = 0;
  char **argv = nullptr;
  if (RI_prs_parse_command_line(text.c_str(), &argc, &argv) != 0) return 0;
  GAME_reset_settings();
  ParseCommandLine(argc, argv);
  if (!(ZoomFactor >= 0.1f && ZoomFactor <= 9.99f)) __builtin_trap();
  R_free(argv);
  GAME_reset_settings();
  return 0;
}
