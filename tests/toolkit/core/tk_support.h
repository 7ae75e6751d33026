// Test support for the toolkit core: the application callbacks every
// toolkit test program supplies, a step trace shared with the system
// sequences, and a GL double that answers the few GL and back-end entries
// the core calls (strings, limits, the error queue, texture names, units).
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

// GL double.
struct GlDouble {
  std::string vendor = "Krovane", renderer = "Glide software", version = "1.1.0 Prismel";
  std::string extensions = "GL_EXT_texture_object GL_SGIS_detail_texture";
  int max_texture_size = 256;
  int max_lights = 8;
  unsigned gen_name = 1;  // name glGenTexturesEXT hands out (0: none)
  int set_unit_result = 0;
  int units = 1;
  std::vector<unsigned> errors;  // queue read by glGetError
  int gen_calls = 0, delete_calls = 0;
};
GlDouble &Gl();

// Resets every toolkit module the tests touch.
void ResetToolkit();

}  // namespace tk_test
