// The link seam of toolkit test programs: the game's callbacks, and (in
// krv_tk_test_seam) the Glide back end's entries answered as by a GL library
// with one unit and no device. Tests observe and steer both through the
// records below; TkSeamReset() returns them to their defaults.
#pragma once

#include <vector>

namespace tk_seam {

// The game's callbacks. A null hook answers 0; trace, when set, is told the
// name of every callback as it is called.
struct AppHooks {
  int (*parse)(int argc, char **argv) = nullptr;
  int (*init)() = nullptr;
  int (*frame)() = nullptr;
  int (*shutdown)() = nullptr;
  int (*raw_key)(int code, int value) = nullptr;
  void (*trace)(const char *callback) = nullptr;
  std::vector<int> raw_keys;  // code, value pairs the raw key callback got
};
AppHooks &App();

// What the toolkit asked of the back end, and what the back end answers.
struct BackEnd {
  int unit_count = 1;                 // answer of RXI_prl_inq_fbf_count
  int width = 640, height = 480;      // the resolution, shared by all units
  std::vector<int> set_unit;          // RXI_prl_set_unit arguments
  std::vector<int> init_unit;         // RXI_prl_init_unit arguments
  int swaps = 0;                      // RXI_prl_swap_buffers(a, b) calls
  std::vector<int> passthru;          // RXI_prl_set_passthru_mode arguments
  std::vector<void *> main_window;    // RXI_prl_set_main_window arguments
  void (*supplier)(void **) = nullptr;  // the last window supplier given
  std::vector<int> state_system;      // RXI_prl_txr_set_state_system arguments
  int free_info_calls = 0;            // RXI_prl_glide_3df_free_info calls
  int shutdowns = 0;                  // RXI_prl_shutdown calls
  std::vector<int> clip_calls;        // ClipSwitch arguments
};
BackEnd &Back();

// The clipper switch the Glide back end hands out by name: recorded, then
// passed to the GL core. Tests give it to the object database themselves,
// since the recording back end offers no entries by name.
void ClipSwitch(int on);

// Both records back to their defaults.
void Reset();

}  // namespace tk_seam
