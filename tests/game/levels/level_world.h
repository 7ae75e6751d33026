// What the whole-program level tests share: the run command's world, and
// the first lines of an input script that open every level from the main
// menu. The including program defines KRV_MAKE_DEMO_DATA and KRV_SCRIPTS_DIR.
#pragma once

#include <cstdlib>
#include <sstream>
#include <string>

namespace krv_level {

// The run command's world under a directory: the generated data and the
// start-up films (test pictures). Empty when it could not be made.
inline std::string MakeWorld(const std::string &tree) {
  if (std::system(("'" KRV_MAKE_DEMO_DATA "' '" + tree + "' >/dev/null 2>&1").c_str()) != 0) return std::string();
  if (std::system(("bash '" KRV_SCRIPTS_DIR "/make-demo-movies' '" + tree + "' >/dev/null 2>&1").c_str()) != 0)
    return std::string();
  return tree;
}

// Focus, the mouse at the middle, then "m" and MARBLEHOUSES typed in the
// main menu from frame 50 on, which opens every level (done by frame 110).
inline void OpenEveryLevel(std::ostringstream &s) {
  s << "30 focus in\n40 move 320 240\n";
  int frame = 50;
  for (const char *key : {"0x4D", "0x4D", "0x41", "0x52", "0x42", "0x4C", "0x45", "0x48", "0x4F", "0x55",
                          "0x53", "0x45", "0x53"}) {
    s << frame << " key down " << key << "\n" << frame + 1 << " key up " << key << "\n";
    frame += 4;
  }
}

}  // namespace krv_level
