/*
 * Checks that the game's file helpers resolve backslashed paths in any letter case to the real
 * files, and what they return for missing files, empty files and null handles. A separate test
 * covers the random number helper and the integer formatter.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "g_file.h"
#include "gd_write.h"
#include "krv_testing.h"
#include "plat_public.h"

namespace {

// Runs a test inside <scratch>/run so that "..\DATA\..." paths resolve.
class GameFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(getcwd(saved_, sizeof saved_), nullptr);
    // Writing a file here also creates the run directory that the chdir below enters.
    dir_.Write("run/.keep", "");
    dir_.Write("Data/Hello.Txt", "hello bytes");
    ASSERT_EQ(chdir(dir_.File("run").c_str()), 0);
  }
  void TearDown() override { ASSERT_EQ(chdir(saved_), 0); }
  krv_test::ScratchDir dir_;
  char saved_[4096];
};

TEST_F(GameFiles, WindowsPathsOpenReadAndWrite) {
  FILE *f = FileOpen("..\\DATA\\hello.txt", 0);
  ASSERT_NE(f, nullptr);
  char buf[32] = {};
  // The buffer is larger than the file, so the count is the bytes really read; the zero fill ends
  // the string for the comparison.
  EXPECT_EQ(FileRead(f, buf, sizeof buf), 11u);
  EXPECT_STREQ(buf, "hello bytes");
  FileClose(f);
  f = FileOpen("..\\data\\new.dat", 1);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(FileWrite(f, "abc", 3), 3u);
  FileClose(f);
  EXPECT_EQ(krv_test::ReadFile(dir_.File("Data/new.dat")), "abc");
  EXPECT_EQ(FileOpen("..\\data\\missing.dat", 0), nullptr);
  EXPECT_EQ(FileRead(nullptr, buf, 3), 0u);
  FileClose(nullptr);
}

TEST_F(GameFiles, ReadWholeFile) {
  size_t n = 0;
  char *p = static_cast<char *>(ReadWholeFile("..\\data\\HELLO.TXT", &n));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(n, 11u);
  EXPECT_EQ(memcmp(p, "hello bytes", 11), 0);
  free(p);
  dir_.Write("Data/empty", "");
  p = static_cast<char *>(ReadWholeFile("..\\data\\empty", &n));
  // An empty file still gives a pointer to free, so null is left to mean that the read failed.
  EXPECT_NE(p, nullptr);
  EXPECT_EQ(n, 0u);
  free(p);
  EXPECT_EQ(ReadWholeFile("..\\data\\none", &n), nullptr);
  EXPECT_EQ(n, 0u);
}

TEST(GameFileUtil, RandomIntAndIntToString) {
  PLAT_srand(7);
  int first = PLAT_rand();
  PLAT_srand(7);
  EXPECT_EQ(RandomInt(0), 0);  // draws nothing
  // This matches the first draw after seeding only because RandomInt(0) did not advance the
  // generator.
  EXPECT_EQ(RandomInt(1000), first % 1000);
  for (int i = 0; i < 100; i++) {
    int v = RandomInt(3);
    EXPECT_TRUE(v >= 0 && v < 3);
  }
  // The smallest int is written as a subtraction because 2147483648 does not fit in an int.
  char *a = IntToString(-2147483647 - 1);
  EXPECT_STREQ(a, "-2147483648");
  EXPECT_EQ(IntToString(42), a);  // the same buffer
  EXPECT_STREQ(a, "42");
}

}  // namespace
