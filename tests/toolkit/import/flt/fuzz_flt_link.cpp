// Fuzz target: any text as the directives of a model comment, run for a
// record under a parent state and merged with it.
#include <cstddef>
#include <cstdint>
#include <string>

#include "flt_local.h"
#include "flt_test_support.h"
#include "r_public.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static bool started = false;
  if (!started) {
    flt_test::Start();
    R_msg_set_verbosity(7);
    started = true;
  }
  std::string text(reinterpret_cast<const char *>(data), size);
  MglLinkState parent, header, own, merged;
  mgl_link_state(&parent, 0);
  mgl_link_state(&header, 0);
  mgl_link_state(&own, 1);
  mgl_link_state(&merged, 1);
  // The first half as the header's directives (merged into the root as the
  // loader does), all of it as a record's under that root.
  std::string half = text.substr(0, text.size() / 2);
  mgl_link_text(half.c_str(), 0, &parent, &header);
  mgl_link_record(&parent, &header, &parent);
  mgl_link_text(text.c_str(), 0, &parent, &own);
  mgl_link_record(&merged, &own, &parent);
  mgl_link_state_free(&merged);
  mgl_link_state_free(&own);
  mgl_link_state_free(&header);
  mgl_link_state_free(&parent);
  return 0;
}
