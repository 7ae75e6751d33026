// Shared set-up of the effect, font and path tests: the toolkit's object
// database, textures and materials over the GL core with its recording back
// end, one context current, and a fake clock that drives the frame
// statistics, so that a test steps frames of a chosen length.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "krv_testing.h"
#include "prl_public.h"
#include "prl_rec.h"

class FxTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Advances the clock by seconds and records a frame in the statistics,
  // so that the average frame time becomes that length.
  void Step(double seconds);
  // Step, then every instance's per-frame callback and the path pass.
  void Frame(double seconds);
  // Log lines since the last clear that start with prefix.
  static std::vector<std::string> Log(const std::string &prefix);

  GlContext *gc = nullptr;
  std::unique_ptr<krv_test::FakeClock> clock_;
};
