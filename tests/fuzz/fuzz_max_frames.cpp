// The game's frame limit (KROVANE_MAX_FRAMES) read from any text. A taken
// value lies in range and comes from a text of digits only (after blanks
// and a sign); a refused one leaves the limit as it was.
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "game_frame_count.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::string text(reinterpret_cast<const char *>(data), size);
  text = text.c_str();  // the environment holds C strings
  long frames = -7;
  if (!GAME_parse_frame_count(text.c_str(), &frames)) {
    if (frames != -7) abort();
    return 0;
  }
  if (frames < 0 || frames > GAME_FRAME_COUNT_MAX) abort();
  size_t at = 0;
  while (at < text.size() && std::isspace(uint8_t(text[at]))) at++;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) at++;
  if (at == text.size()) abort();
  for (; at < text.size(); at++)
    if (!std::isdigit(uint8_t(text[at]))) abort();
  return 0;
}
