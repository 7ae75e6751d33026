/*
 * Checks that the SGI effect textures in the demo tree decode, through ImageMagick, to exactly the
 * RGBA bytes their generators return. Each test writes a whole tree into a scratch directory,
 * calls a picture's generator, runs convert on the matching file under junk/ and compares the two
 * buffers. Both tests skip where convert is not installed.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "dd_public.h"
#include "krv_testing.h"

namespace {

// A command that cannot start yields an empty string and the exit status is dropped, so callers
// notice a failed convert by the size of its output.
std::string Read(const std::string &command) {
  std::string out;
  FILE *p = popen(command.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  pclose(p);
  return out;
}

// The weapons' two SGI textures in the demo tree, as ImageMagick reads them.
TEST(DemoTree, EffectTexturesEqualImageMagicksReading) {
  if (std::system("command -v convert >/dev/null 2>&1") != 0) GTEST_SKIP() << "needs ImageMagick";
  krv_test::ScratchDir root;
  ASSERT_EQ(DD_write_tree(root.Path().c_str()), 0);
  struct Case {
    const char *file;
    void (*make)(std::vector<uint8_t> *);
  } cases[] = {{"rx_trail.rgb", DD_trail_texture}, {"rx_smoke.rgb", DD_smoke_texture}};
  for (const Case &c : cases) {
    std::vector<uint8_t> want;
    c.make(&want);
    ASSERT_EQ(want.size(), size_t(DD_EFFECT_SIZE * DD_EFFECT_SIZE * 4));
    // The rgba:- output at depth 8 is headerless, four bytes a pixel, so it lines up with the
    // generator's buffer.
    std::string got = Read("convert sgi:" + root.File(std::string("junk/") + c.file) +
                           " -depth 8 rgba:- 2>/dev/null");
    // Must stop the test on a mismatch: memcmp below reads want.size() bytes from got.
    ASSERT_EQ(got.size(), want.size()) << c.file;
    EXPECT_EQ(0, std::memcmp(got.data(), want.data(), want.size())) << c.file;
  }
}

// The explosion and fire frames and the bubble, as ImageMagick reads them:
// every frame of both billboards is in the tree and differs from the one
// before it.
TEST(DemoTree, BillboardFramesEqualImageMagicksReading) {
  if (std::system("command -v convert >/dev/null 2>&1") != 0) GTEST_SKIP() << "needs ImageMagick";
  krv_test::ScratchDir root;
  ASSERT_EQ(DD_write_tree(root.Path().c_str()), 0);
  struct Case {
    const char *pattern;
    int frames;
    void (*make)(int, std::vector<uint8_t> *);
  } cases[] = {{"junk/aex%03d.rgb", DD_EXPLOSION_FRAMES, DD_explosion_frame},
               {"junk/fire%02d.rgb", DD_FIRE_FRAMES, DD_fire_frame}};
  for (const Case &c : cases) {
    // Starts empty for each billboard, so frame 0 passes the difference check and later frames are
    // compared with their predecessor only.
    std::vector<uint8_t> before;
    for (int i = 0; i < c.frames; i++) {
      char file[32];
      // Frame 7 gives junk/aex007.rgb or junk/fire07.rgb.
      std::snprintf(file, sizeof file, c.pattern, i);
      std::vector<uint8_t> want;
      c.make(i, &want);
      ASSERT_EQ(want.size(), size_t(DD_EFFECT_SIZE * DD_EFFECT_SIZE * 4));
      std::string got = Read("convert sgi:" + root.File(file) + " -depth 8 rgba:- 2>/dev/null");
      ASSERT_EQ(got.size(), want.size()) << file;
      EXPECT_EQ(0, std::memcmp(got.data(), want.data(), want.size())) << file;
      EXPECT_NE(want, before) << file;
      before = want;
    }
  }
  std::vector<uint8_t> bubble;
  DD_bubble_texture(&bubble);
  std::string got = Read("convert sgi:" + root.File("junk/rx_bubl.rgb") + " -depth 8 rgba:- 2>/dev/null");
  // The bubble is held to its generator's own size, not to DD_EFFECT_SIZE.
  ASSERT_EQ(got.size(), bubble.size());
  EXPECT_EQ(0, std::memcmp(got.data(), bubble.data(), bubble.size()));
}

}  // namespace
