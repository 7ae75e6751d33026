// Shared helpers of the game's tests: a trace of the game's steps, a data
// directory laid out as the program expects it, and a guard that puts the
// working directory back.
#pragma once

#include <string>
#include <vector>

#include "krv_testing.h"

namespace game_test {

std::vector<std::string> &Trace();
void StartTrace();
void StopTrace();
// Index of the first step equal to name at or after from; -1 when absent.
int Find(const std::string &name, int from = 0);

// The language files scrambled as the game stores them.
std::string Scramble(const std::string &plain);
// <root>/bin is the working directory; <root>/junk holds the choice file
// and the English texts; <root>/track is empty.
void MakeDataDir(const krv_test::ScratchDir &root, bool with_choice = true);

class CwdGuard {
 public:
  CwdGuard();
  ~CwdGuard();

 private:
  std::string saved_;
};

}  // namespace game_test
