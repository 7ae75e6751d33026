// The mission text over arbitrary bytes: wrapping and the visible parts
// stay inside the text whatever it holds.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fe_mission_text.h"
#include "game_start_public.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 2) return 0;
  // The first two bytes choose the right limit and the cell width.
  float right = -1.0f + data[0] / 64.0f;
  float cell = 0.001f + data[1] / 1000.0f;
  std::string text(reinterpret_cast<const char *>(data + 2), size - 2);
  GameClock = 0.0f;
  MissionTextShow(-1.0f, 0.9f, right, nullptr, text.c_str(), 1.0f, cell, cell, 0.05f, 1e6f);
  GameClock = 1000.0f;
  size_t len = std::strlen(text.c_str());
  if (len > FE_MISSION_TEXT_BYTES - 1) len = FE_MISSION_TEXT_BYTES - 1;
  size_t total = 0;
  char buf[FE_MISSION_TEXT_BYTES];
  for (int i = 0; i < MissionTextLineCount(); i++) {
    int n = MissionTextVisible(i, buf, sizeof buf);
    if (n < 0 || size_t(n) != std::strlen(buf)) std::abort();
    total += size_t(n);
  }
  if (MissionTextLineCount() > FE_MISSION_LINES || total > len) std::abort();
  MissionTextOff();
  return 0;
}
