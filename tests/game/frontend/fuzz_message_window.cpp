// Message window posts of arbitrary bytes over a moving clock.

#include <cstddef>
#include <cstdint>
#include <string>

#include "fe_2d.h"
#include "fe_message_window.h"
#include "fe_public.h"
#include "game_start_public.h"

// Builds a window from the first three bytes, then posts the rest line by line. The clock moves
// 1.2 seconds between posts, in four drawn steps.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 3) return 0;
  static const float colours[8] = {1, 1, 1, 1, 1, 0, 0, 1};
  FeMessageWindow *w = MessageWindowCreate("Fuzz", 0.04f, 0.05f, 0, 0, 2, colours, data[0] & 1,
                                           data[0] & 2, 1.0f + data[1], 0.5f, 0.1f, data[2] % 80,
                                           1 + data[0] % 16, "");
  if (!w) return 0;
  // The clock is global, so each input must restart it to replay alike.
  GameClock = 1.0f;
  std::string all(reinterpret_cast<const char *>(data + 3), size - 3);
  size_t at = 0;
  // With <=, empty text or a trailing newline still posts an empty line.
  while (at <= all.size()) {
    size_t end = all.find('\n', at);
    if (end == std::string::npos) end = all.size();
    std::string line = all.substr(at, end - at);
    // Ranges from -64 to 191: 'A' (65) gives 1.
    MessageWindowPost(w, line.c_str(), line.empty() ? 0 : static_cast<unsigned char>(line[0]) - 64);
    for (int i = 0; i < 4; i++) {
      GameClock += 0.3f;
      Display2DReset();
      MessageWindowDraw(w);
    }
    at = end + 1;
  }
  MessageWindowFree(w);
  Display2DReset();
  return 0;
}
