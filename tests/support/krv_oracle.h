// Tests compared with an outside program (the OSMesa reference player, a
// decoder) need that program. On a developer's machine a missing one skips
// the test with the reason; under continuous integration (the CI variable
// set, as every CI service does) it fails the test instead, naming what is
// missing, so a runner without the oracle cannot pass by skipping.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "krv_testing.h"

// `missing` is empty when the oracle is there, else what is missing. Use in
// SetUp or at the top of a test body: it returns from the function.
#define KRV_REQUIRE_ORACLE(missing)                                                  \
  do {                                                                               \
    const std::string krv_missing_ = (missing);                                      \
    if (!krv_missing_.empty()) {                                                     \
      if (krv_test::UnderCI()) GTEST_FAIL() << "oracle missing under CI: " << krv_missing_; \
      GTEST_SKIP() << krv_missing_;                                                  \
    }                                                                                \
  } while (0)
