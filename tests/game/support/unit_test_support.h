// Models for the enemy-unit tests, written by the OpenFlight writer and
// read back by the game's own import strings, on top of the weapon tests'
// small world.
#pragma once

#include <string>
#include <vector>

#include "weapon_test_support.h"

namespace unit_test {

struct Part {
  const char *name;
  float centre[3];  // model units (file axes: z up)
  float half;
};

// Writes file (in dir) holding one group of box-shaped object parts.
void WriteModel(const std::string &dir, const char *file, const char *name,
                const std::vector<Part> &parts);

class Units : public weapon_test::World {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Runs fn with the scratch directory as the working directory.
  int InDir(int (*fn)());
  // Flat ground at height h over the current level.
  void Ground(float h);
  krv_test::ScratchDir dir_;
  std::string old_dir_;
};

}  // namespace unit_test
