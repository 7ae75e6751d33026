// The play log: with KROVANE_PLAY_LOG naming a file, the game adds a line
// "frame N: EVENT WORD ..." for each event of play a whole-program test must
// count but cannot see in a picture (the player's energy falling under an
// enemy's shot, an enemy destroyed by the player, a pickup the player took,
// the mission clock running out).
// N is the number the frame dump will give the frame being made, as in the
// draw log. Each tick of play also notes the vehicle's pose, "frame N: pose
// - X Y Z PITCH YAW ROLL" (whole units, degrees), so that a test can follow
// where the player went and how it sat; a paused game notes none.

#include <cstdio>

#include "plat_public.h"
#include "plat_playlog.h"

namespace {

struct PlayLog {
  bool checked;  // the variable was read
  FILE *file;
};

PlayLog play_log;

FILE *play_log_file() {
  if (!play_log.checked) {
    play_log.checked = true;
    const char *path = PLAT_env_get("KROVANE_PLAY_LOG");
    if (path && *path) {
      play_log.file = std::fopen(path, "w");
      if (!play_log.file) std::fprintf(stderr, "Krovane: cannot write the play log %s\n", path);
    }
  }
  return play_log.file;
}

}  // namespace

bool PLAT_play_log_on() { return play_log_file() != nullptr; }

void PLAT_play_log(const char *event, const char *what, int value) {
  FILE *f = play_log_file();
  if (!f || !event || !*event) return;
  std::fprintf(f, "frame %d: %s %s %d\n", PLAT_frame_count() + 1, event, what && *what ? what : "-",
               value);
  // A test reads the log once the program has ended, however it ended.
  std::fflush(f);
}

void PLAT_play_log_pose(const float *position, const float *orientation) {
  FILE *f = play_log_file();
  if (!f || !position || !orientation) return;
  constexpr double kDegrees = 57.29577951308232;
  std::fprintf(f, "frame %d: pose - %.0f %.0f %.0f %.1f %.1f %.1f\n", PLAT_frame_count() + 1, double(position[0]),
               double(position[1]), double(position[2]), double(orientation[0]) * kDegrees,
               double(orientation[1]) * kDegrees, double(orientation[2]) * kDegrees);
  std::fflush(f);
}

void PLAT_play_log_reset() {
  if (play_log.file) std::fclose(play_log.file);
  play_log = PlayLog{};
}

void PLAT_play_log_point(const char *event, const char *what, const float *xyz) {
  FILE *f = play_log_file();
  if (!f || !event || !*event || !xyz) return;
  std::fprintf(f, "frame %d: %s %s %.0f %.0f %.0f\n", PLAT_frame_count() + 1, event, what && *what ? what : "-",
               double(xyz[0]), double(xyz[1]), double(xyz[2]));
  std::fflush(f);
}
