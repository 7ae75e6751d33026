// The draw log: with KROVANE_DRAW_LOG naming a file, every frame shown adds
// one line to it, "frame N: NAME NAME ...", the names of the object
// definitions whose geometry the scene draw drew for that frame, each once,
// in the order first drawn. N is the number the frame dump gives the same
// frame, so a test can tell what a player saw in each picture.

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "plat_public.h"

namespace {

struct DrawLog {
  bool checked;  // the variable was read
  FILE *file;
  std::vector<std::string> names;  // this frame's, each once
};

DrawLog draw_log;

FILE *draw_log_file() {
  if (!draw_log.checked) {
    draw_log.checked = true;
    const char *path = PLAT_env_get("KROVANE_DRAW_LOG");
    if (path && *path) {
      draw_log.file = std::fopen(path, "w");
      if (!draw_log.file) std::fprintf(stderr, "Krovane: cannot write the draw log %s\n", path);
    }
  }
  return draw_log.file;
}

}  // namespace

bool PLAT_draw_log_on() { return draw_log_file() != nullptr; }

void PLAT_draw_log_note(const char *name) {
  if (!name || !*name || !draw_log_file()) return;
  for (const std::string &n : draw_log.names)
    if (n == name) return;
  draw_log.names.emplace_back(name);
}

void PLAT_draw_log_frame(int frame) {
  FILE *f = draw_log_file();
  if (!f) return;
  std::fprintf(f, "frame %d:", frame);
  for (const std::string &n : draw_log.names) std::fprintf(f, " %s", n.c_str());
  std::fputc('\n', f);
  // A test reads the log once the program has ended, however it ended.
  std::fflush(f);
  draw_log.names.clear();
}

void PLAT_draw_log_reset() {
  if (draw_log.file) std::fclose(draw_log.file);
  draw_log = DrawLog{};
}
