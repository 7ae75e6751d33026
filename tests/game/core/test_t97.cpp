/*
 * Tests that write .t97 texture banks with the GD writer, load them with LoadTextureBank and check
 * the textures that result. The fixture runs the toolkit around each test; a test builds entries,
 * has Write save them to a scratch file, loads that file and then looks textures up by name.
 * Entries hold pointers into the test's own arrays, so those arrays must live until Write returns.
 * The cases go from good banks through damaged ones to a quad drawn on the Glide board and read
 * back from its buffer.
 */
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "g_t97.h"
#include "game_test_support.h"
#include "gd_write.h"
#include "glide.h"
#include "glide_public.h"
#include "glide_testhooks.h"
#include "krv_testing.h"
#include "plat_public.h"
#include "r_public.h"
#include "rx_txr_public.h"

namespace {

class TextureBank : public ::testing::Test {
 protected:
  void SetUp() override {
    // Textures keep their pixels after definition, for the checks.
    PLAT_env_set("RX_ENV_TEXTURE_RETAIN", "1");
    game_test::StartToolkit();
  }
  // Undoes SetUp in reverse: the variable is cleared only after the toolkit has stopped, so one
  // setting holds for the toolkit's whole run and does not leak into later tests.
  void TearDown() override {
    game_test::StopToolkit();
    PLAT_env_set("RX_ENV_TEXTURE_RETAIN", nullptr);
  }

  // An 8 x 8 RGB 565 description with the given texels.
  static GD_T97Entry Converted(const char *name, const std::vector<uint8_t> &texels,
                               const uint8_t *table) {
    GD_T97Entry e{};
    e.name = name;
    // Width, height, two levels, aspect and format, 24 bytes in all. The levels must agree with
    // the width and height. Tests for other formats overwrite word 5 afterwards.
    int32_t words[6] = {8, 8, GR_LOD_8, GR_LOD_8, GR_ASPECT_1x1, GR_TEXFMT_RGB_565};
    memcpy(e.info_words, words, sizeof words);
    e.table = table;
    e.texels = texels.data();
    // The size comes from the vector, not from the dimensions, so a test can pass too few bytes
    // and get a short entry. A whole 8 x 8 entry in 565 takes 8 * 8 * 2 = 128.
    e.texel_bytes = texels.size();
    return e;
  }

  // Uses one file name, so a second call in a test replaces the first bank. The checks are EXPECT
  // because ASSERT cannot be used in a function that returns a value.
  std::string Write(const std::vector<GD_T97Entry> &entries) {
    std::vector<uint8_t> bytes;
    EXPECT_EQ(GD_write_t97(entries.data(), int(entries.size()), &bytes), 0);
    std::string path = dir_.File("bank.t97");
    EXPECT_EQ(GD_save(path.c_str(), bytes), 0);
    return path;
  }

  // The picture a texture holds (its pixels stay the texture's).
  static RX_Image Held(const char *name) {
    RX_Txr *t = nullptr;
    RX_Image im{};
    // Filled in before the inquiry. For an unknown name the rest stays zero, so the tests' check
    // on byte_count fails before a null pixel pointer is read.
    im.size = int32_t(sizeof im);
    if (RX_txr_inq_by_name(name, &t) == 0 && t) RX_txr_inq_image(t, &im);
    return im;
  }

  static bool Has(const char *name) {
    RX_Txr *t = nullptr;
    return RX_txr_inq_by_name(name, &t) == 0 && t;
  }

  krv_test::ScratchDir dir_;
};

TEST_F(TextureBank, PlainAndConvertedEntriesBecomeTextures) {
  const uint8_t rgb[2 * 2 * 3] = {255, 0, 0, 0, 255, 0, 0, 0, 255, 9, 9, 9};
  GD_T97Entry plain{};
  plain.name = "sky.RGB";
  plain.width = 2, plain.height = 2, plain.bpp = 3;
  plain.pixels = rgb, plain.pixel_bytes = sizeof rgb;
  std::vector<uint8_t> texels(128, 0);
  texels[0] = 0x34, texels[1] = 0x12;  // little-endian 0x1234
  uint8_t table[1024] = {};
  // A 565 texel needs no table, so this one must not disturb the entry's colours, which are
  // checked below.
  table[0] = 0x78, table[1] = 0x56, table[2] = 0x34, table[3] = 0x12;
  std::string path = Write({plain, Converted("rock.3df", texels, table),
                            Converted("\\d\\wall.b.rgb", texels, nullptr)});
  ASSERT_EQ(LoadTextureBank(path.c_str()), 1);
  // Names lose their directory and last extension: "\d\wall.b.rgb" is found as "wall.b". The case
  // of the extension does not matter, as "sky.RGB" shows.
  EXPECT_TRUE(Has("sky"));
  EXPECT_TRUE(Has("rock"));
  EXPECT_TRUE(Has("wall.b"));  // ".b.rgb" is not ".rgb": a converted entry
  // The converted entry decodes through the .3df module: the little-endian
  // 565 texel 0x1234 at the top left becomes the last row's first pixel.
  RX_Image rock = Held("rock");
  EXPECT_EQ(rock.width, 8);
  EXPECT_EQ(rock.height, 8);
  EXPECT_EQ(rock.format, 3);
  ASSERT_EQ(rock.byte_count, 8 * 8 * 3);
  ASSERT_NE(rock.pixels, nullptr);
  const uint8_t *px = static_cast<const uint8_t *>(rock.pixels);
  // 0x1234 splits into red 2, green 17 and blue 20. Shifted up to 8 bits with zeros below, they
  // give 2 * 8 = 0x10, 17 * 4 = 0x44 and 20 * 8 = 0xA0. A row is 8 * 3 = 24 bytes, so the last one
  // starts at 7 * 24.
  EXPECT_EQ(px[7 * 24 + 0], 0x10);
  EXPECT_EQ(px[7 * 24 + 1], 0x44);
  EXPECT_EQ(px[7 * 24 + 2], 0xA0);
  EXPECT_EQ(px[0], 0);
  R_free(rock.pixels);
  // Rows are padded to 4 bytes for the toolkit: the second row starts at 8.
  FILE *f = fopen(path.c_str(), "rb");
  std::vector<uint8_t> first;
  // Copies the first format 3 image and passes over the later ones, since the vector is then no
  // longer empty. It captures nothing; the vector arrives through user.
  auto keep = [](const char *, const RX_Image *image, void *user) {
    auto *out = static_cast<std::vector<uint8_t> *>(user);
    if (out->empty() && image->format == 3) {
      const uint8_t *p = static_cast<const uint8_t *>(image->pixels);
      out->assign(p, p + image->byte_count);
    }
    return 0;
  };
  // The result here is the number of entries read, where LoadTextureBank gives just 1 or 0.
  EXPECT_EQ(T97ReadBank(f, path.c_str(), keep, &first), 3);
  fclose(f);
  const std::vector<uint8_t> padded = {255, 0, 0, 0, 255, 0, 0, 0, 0, 0, 255, 9, 9, 9, 0, 0};
  EXPECT_EQ(first, padded);
}

TEST_F(TextureBank, MissingBankFailsWithAMessage) {
  krv_test::CaptureStreams capture;
  EXPECT_EQ(LoadTextureBank(dir_.File("none.t97").c_str()), 0);
  capture.Stop();
  EXPECT_NE(capture.Err().find("cannot be opened"), std::string::npos);
}

TEST_F(TextureBank, BrokenBanksStopWithoutHarm) {
  std::vector<uint8_t> texels(128, 0);
  GD_T97Entry good = Converted("ok.3df", texels, nullptr);
  std::vector<uint8_t> bytes;
  ASSERT_EQ(GD_write_t97(&good, 1, &bytes), 0);
  // Each case edits a fresh copy of the good bank, so it has a single fault.
  auto with = [&](auto edit) {
    std::vector<uint8_t> b = bytes;
    edit(&b);
    return b;
  };
  // Writes the value low byte first, one byte at a time, because the entry's words do not lie on
  // 4-byte boundaries.
  auto put32 = [](std::vector<uint8_t> *b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; i++) (*b)[at + size_t(i)] = uint8_t(v >> (8 * i));
  };
  // The offsets follow the one-entry bank: a 4-byte offset table, a 14-byte name, then the info
  // words. So 4 + 14 is the width, 12 further on is word 3, the second level, and 20 further on is
  // word 5, the format.
  struct Case {
    const char *what;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"empty", {}},
      {"table only", {4, 0, 0, 0}},
      {"first offset 0", with([&](auto *b) { put32(b, 0, 0); })},
      {"first offset past the end", with([&](auto *b) { put32(b, 0, 0x7FFFFFF0); })},
      {"negative first offset", with([&](auto *b) { put32(b, 0, 0x80000000u); })},
      {"texels cut short", with([](auto *b) { b->resize(b->size() - 1); })},
      {"width disagrees with the levels", with([&](auto *b) { put32(b, 4 + 14, 16); })},
      {"bad level", with([&](auto *b) { put32(b, 4 + 14 + 12, 99); })},
      {"bad format", with([&](auto *b) { put32(b, 4 + 14 + 20, 0x7FFFFFFF); })},
      {"name without terminator", with([](auto *b) { memset(b->data() + 4, 'x', 14); })},
  };
  for (const Case &c : cases) {
    std::string path = dir_.File("broken.t97");
    ASSERT_EQ(GD_save(path.c_str(), c.bytes), 0);
    krv_test::CaptureStreams capture;
    EXPECT_EQ(LoadTextureBank(path.c_str()), 0) << c.what;
    capture.Stop();
    EXPECT_FALSE(Has("ok")) << c.what;
  }
  // Plain entries whose pixels would run past the file.
  const uint8_t px[4] = {};
  // Claims 200 * 200 * 4 = 160000 bytes of pixels but supplies 4.
  GD_T97Entry plain{};
  plain.name = "p.rgb";
  plain.width = 200, plain.height = 200, plain.bpp = 4;
  plain.pixels = px, plain.pixel_bytes = sizeof px;
  std::string path = Write({plain});
  krv_test::CaptureStreams capture;
  EXPECT_EQ(LoadTextureBank(path.c_str()), 0);
  // Now the product is -2 * 200 * 4 = -1600, which a signed comparison with the file length alone
  // would let through.
  plain.width = -2;
  path = Write({plain});
  EXPECT_EQ(LoadTextureBank(path.c_str()), 0);
  capture.Stop();
  EXPECT_FALSE(Has("p"));
}

TEST_F(TextureBank, EntriesBeforeAFaultStay) {
  // The second entry has 10 of its 128 bytes. Loading stops there: the first texture stays
  // although the call returns 0, and the third is not reached although it is whole. The message
  // counts entries from 0.
  std::vector<uint8_t> texels(128, 0), short_texels(10, 0);
  std::string path = Write({Converted("first.3df", texels, nullptr),
                            Converted("second.3df", short_texels, nullptr),
                            Converted("third.3df", texels, nullptr)});
  krv_test::CaptureStreams capture;
  EXPECT_EQ(LoadTextureBank(path.c_str()), 0);
  capture.Stop();
  EXPECT_TRUE(Has("first"));
  EXPECT_FALSE(Has("second"));
  EXPECT_FALSE(Has("third"));
  EXPECT_NE(capture.Err().find("entry 1: texels run past the entry"), std::string::npos);
}

// The bank carries a palette and an NCC table through to the decoder.
TEST_F(TextureBank, PaletteAndNccEntriesDecodeWithTheirTables) {
  std::vector<uint8_t> texels(64, 0);
  texels[0] = 5;
  uint8_t palette[1024] = {};
  const uint8_t entry5[4] = {0x40, 0x80, 0xFF, 0x00};  // 0x00FF8040 little-endian
  // Palette entries take 4 bytes, so entry 5 starts at 20.
  memcpy(palette + 20, entry5, 4);
  GD_T97Entry p8 = Converted("pal.3df", texels, palette);
  p8.info_words[5] = GR_TEXFMT_P_8;
  // NCC: Y[0] = 100; I[1] = (10, -20, 30); Q[1] = (-200, 0, 200): index 5 is
  // Y[0] + I[1] + Q[1], clamped.
  uint8_t ncc[1024] = {};
  ncc[0] = 100;
  const int16_t i1[3] = {10, -20, 30}, q1[3] = {-200, 0, 200};
  memcpy(ncc + 16 + 6, i1, 6);
  memcpy(ncc + 40 + 6, q1, 6);
  GD_T97Entry yiq = Converted("yiq.3df", texels, ncc);
  yiq.info_words[5] = GR_TEXFMT_YIQ_422;
  std::string path = Write({p8, yiq});
  ASSERT_EQ(LoadTextureBank(path.c_str()), 1);
  struct Case {
    const char *name;
    uint8_t rgb[3];
  } cases[] = {{"pal", {0xFF, 0x80, 0x40}}, {"yiq", {0, 80, 255}}};
  // For "yiq" the sums are 100 + 10 - 200 = -90, 100 - 20 + 0 = 80 and 100 + 30 + 200 = 330, which
  // clamp to 0, 80 and 255.
  for (const Case &c : cases) {
    RX_Image im = Held(c.name);
    ASSERT_EQ(im.byte_count, 8 * 8 * 3) << c.name;
    const uint8_t *px = static_cast<const uint8_t *>(im.pixels) + 7 * 24;
    EXPECT_EQ(px[0], c.rgb[0]) << c.name;
    EXPECT_EQ(px[1], c.rgb[1]) << c.name;
    EXPECT_EQ(px[2], c.rgb[2]) << c.name;
    R_free(im.pixels);
  }
}

// A converted entry made by our bank writer, loaded, defined (mipmapped, by
// default) and drawn over the whole viewport on the Glide board: the .3df's
// top rows (red) land at the top of the screen, its bottom rows (blue) at
// the bottom.
TEST_F(TextureBank, ConvertedEntryDrawsOnTheGlideBoard) {
  std::vector<uint8_t> texels(8 * 8 * 2, 0);
  for (int y = 0; y < 8; y++)
    for (int x = 0; x < 8; x++) {
      uint16_t v = y < 4 ? 0xF800 : 0x001F;  // 565 red, then blue; low byte first
      texels[size_t((y * 8 + x) * 2)] = uint8_t(v);
      texels[size_t((y * 8 + x) * 2 + 1)] = uint8_t(v >> 8);
    }
  // A Voodoo 2 board; its window opens when the first unit is selected.
  game_test::StopToolkit();
  // SetUp has already started the toolkit, so it is taken down and the board reset before the new
  // profile is set; the restart then finds the Voodoo 2.
  RXI_prl_shutdown();
  KRV_glide_reset();
  const KRV_glide_board_profile board = KRV_glide_profile_voodoo2(4, 2);
  ASSERT_EQ(KRV_glide_set_profile(1, &board), 0);
  game_test::StartToolkit();
  ASSERT_EQ(RXI_prl_set_unit(0), 0);
  ASSERT_EQ(RXI_prl_txr_set_state_system(1), 0);  // texturing on, as the game runs
  std::string path = Write({Converted("flag.3df", texels, nullptr)});
  ASSERT_EQ(LoadTextureBank(path.c_str()), 1);
  RX_Txr *t = nullptr;
  ASSERT_EQ(RX_txr_inq_by_name("flag", &t), 0);
  int width = 0, height = 0;
  ASSERT_NE(KRV_glide_buffer(0, GR_BUFFER_BACKBUFFER, &width, &height, nullptr), nullptr);
  glViewport(0, 0, width, height);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_LIGHTING);
  glDisable(GL_CULL_FACE);
  glClearColor(0, 0, 0, 0);
  // Cleared to black, so a quad that failed to draw reads back as 0 and fails the brightness
  // checks.
  glClear(GL_COLOR_BUFFER_BIT);
  ASSERT_EQ(RX_txr_set_current(t), 0);
  glColor3f(1, 1, 1);
  glBegin(GL_QUADS);
  // Texture row 0 is the .3df's bottom row, so t = 0 goes with the lower edge. With identity
  // matrices, -1 to 1 spans the viewport.
  glTexCoord2f(0, 0);
  glVertex2f(-1, -1);
  glTexCoord2f(1, 0);
  glVertex2f(1, -1);
  glTexCoord2f(1, 1);
  glVertex2f(1, 1);
  glTexCoord2f(0, 1);
  glVertex2f(-1, 1);
  glEnd();
  glFinish();
  RX_txr_set_current(nullptr);
  // 248 of 255 modulated by white and dithered to 5 bits: 30 or 31.
  uint16_t top = KRV_glide_pixel(0, GR_BUFFER_BACKBUFFER, width / 2, height / 8);
  // Samples at 1/8 and 7/8 of the height stay well clear of the middle, where filtering may mix
  // red and blue.
  uint16_t bottom = KRV_glide_pixel(0, GR_BUFFER_BACKBUFFER, width / 2, height * 7 / 8);
  EXPECT_GE(top >> 11, 30) << std::hex << top;
  EXPECT_EQ(top & 0x07FF, 0) << std::hex << top;
  EXPECT_GE(bottom & 0x1F, 30) << std::hex << bottom;
  EXPECT_EQ(bottom & 0xFFE0, 0) << std::hex << bottom;
}

}  // namespace
