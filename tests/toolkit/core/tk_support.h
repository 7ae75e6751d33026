// Test support for the toolkit core: the behaviour of the application
// callbacks (the shared seam's, led here), a step trace shared with the system
// sequences, and a reset that puts the toolkit, the GL library and the
// software Glide device back to a known start for every test.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace tk_test {

// Steps recorded by the sequences' observer and by the callbacks below.
std::vector<std::string> &Trace();
void StartTrace();  // clears the trace and observes the sequences
void StopTrace();

// Behaviour of the application callbacks (null: record and return 0).
struct AppHooks {
  std::function<int()> init, frame, shutdown;
  std::function<int(int, int)> raw_key;
};
AppHooks &Hooks();

// Resets every toolkit module the tests touch, shuts the GL library down and
// resets the Glide device to its known profile: one Voodoo2 board with 4 MB
// of frame buffer and two 2 MB texture units, headless, the call log on.
void ResetToolkit();

// Starts the GL library as the init sequence does (RXI_prl_init); 0 on
// success.
int StartGl();

}  // namespace tk_test
