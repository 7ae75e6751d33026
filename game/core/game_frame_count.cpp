// Reading the frame limit: kept apart from the frame loop so that it can be
// tried on any text on its own.
#include "game_frame_count.h"

#include <cerrno>
#include <cstdlib>

int GAME_parse_frame_count(const char *text, long *frames) {
  if (!text || !*text) return 0;
  char *end = nullptr;
  errno = 0;
  long n = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || errno == ERANGE || n < 0 || n > GAME_FRAME_COUNT_MAX) return 0;
  *frames = n;
  return 1;
}
