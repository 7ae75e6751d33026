/*
 * Exercises the allocation calls in normal use and, in child processes, their fatal exit when
 * memory cannot be had. For each row of kFatalCases the child arms RI_mem_fail_after, makes one
 * allocation that succeeds, and then runs the row's call, which must print its exact message and
 * exit with status 1.
 */
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <cstring>

#include "r_local.h"

using ::testing::Eq;
using ::testing::ExitedWithCode;

TEST(RMem, AllocatorsGiveUsableBlocks) {
  auto *z = static_cast<unsigned char *>(R_calloc(7, 9));
  for (int i = 0; i < 63; i++) ASSERT_EQ(z[i], 0) << i;
  auto *m = static_cast<char *>(R_malloc(0));  // zero bytes is still a block
  ASSERT_NE(m, nullptr);
  auto *r = static_cast<char *>(R_realloc(nullptr, 4));
  // Four bytes include the NUL, so the block must still read as a string after it grows to 4096.
  memcpy(r, "abc", 4);
  r = static_cast<char *>(R_realloc(r, 4096));
  EXPECT_STREQ(r, "abc");
  R_free(z);
  R_free(m);
  R_free(r);
  R_free(nullptr);
}

void *g_keep;  // reachable, so the leak checker stays quiet in the child

struct FatalCase {
  const char *name;
  void (*call)();
  const char *message;
};

const FatalCase kFatalCases[] = {
    {"malloc", [] { R_malloc(100); }, "R_malloc: Fatal: failed to allocate 100 bytes\n"},
    {"calloc", [] { R_calloc(10, 12); }, "R_calloc: Fatal: failed to allocate 120 bytes\n"},
    // realloc reports with the R_malloc message.
    {"realloc", [] { R_realloc(nullptr, 33); }, "R_malloc: Fatal: failed to allocate 33 bytes\n"},
};

TEST(RMemDeathTest, FailureEndsWithStatusOneAndExactMessage) {
  // The threadsafe style starts the test program afresh for each child instead of going on from a
  // bare fork.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const FatalCase &c : kFatalCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EXIT(
        {
          RI_mem_fail_after(1);
          g_keep = R_malloc(8);  // the first allocation still succeeds
          c.call();
        },
        ExitedWithCode(1), Eq(std::string(c.message)));
  }
}

TEST(RMemDeathTest, OverflowingCallocIsFatalNotWrapped) {
  // The product does not fit in size_t: wrapped, it would be SIZE_MAX / 2 - 2 and look like an
  // ordinary request. The message must give SIZE_MAX instead.
  EXPECT_EXIT(R_calloc(SIZE_MAX / 2, 3), ExitedWithCode(1),
              Eq("R_calloc: Fatal: failed to allocate " + std::to_string(SIZE_MAX) + " bytes\n"));
}
