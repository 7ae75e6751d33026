/*
 * Collects the game's trace steps in one shared list, which StartTrace empties and hooks up and
 * Find searches, and lays out scratch data directories. StopTrace removes the hook but keeps the
 * list, so a test can stop tracing first and search afterwards.
 */
#include "start_test_support.h"

#include <sys/stat.h>
#include <unistd.h>

#include "game_start_public.h"

namespace game_test {

std::vector<std::string> &Trace() {
  static std::vector<std::string> t;
  return t;
}

void StartTrace() {
  Trace().clear();
  GAME_set_trace([](const char *step) { Trace().push_back(step); });
}

void StopTrace() { GAME_set_trace(nullptr); }

int Find(const std::string &name, int from) {
  for (int i = from; i < int(Trace().size()); i++)
    if (Trace()[size_t(i)] == name) return i;
  return -1;
}

std::string Scramble(const std::string &plain) {
  std::string out;
  for (unsigned char b : plain) {
    // Swaps bits 3 and 7 and keeps the rest; the next line inverts all eight. '*' (0x2A) becomes
    // 0xA2, then 0x5D.
    unsigned v = (b & 0x77u) | ((b >> 3) & 1u) << 7 | ((b >> 7) & 1u) << 3;
    out += char(uint8_t(~v));
  }
  return out;
}

void MakeDataDir(const krv_test::ScratchDir &root, bool with_choice) {
  mkdir(root.File("bin").c_str(), 0755);
  mkdir(root.File("junk").c_str(), 0755);
  mkdir(root.File("track").c_str(), 0755);
  // Level Prairie, which the play node starts, enters its own directory.
  mkdir(root.File("prairie").c_str(), 0755);
  if (with_choice) root.Write("junk/kvchoice.lgn", "e");
  root.Write("junk/kv_eng.lgn", Scramble("START\r\n//comment\r\n\r\nLINE\\nTWO\n*"));
}

CwdGuard::CwdGuard() {
  char buf[4096];
  if (getcwd(buf, sizeof buf)) saved_ = buf;
}

CwdGuard::~CwdGuard() {
  // An empty saved_ means getcwd failed, so there is nowhere to return to.
  if (!saved_.empty() && chdir(saved_.c_str()) != 0) {
  }
}

}  // namespace game_test
