// .3df files read from literal bytes: sizes from the level and aspect lines,
// the byte exchange of the texels, the decoded picture, the image reader,
// the frame headers of animations, and the files that are refused.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "fe_3df.h"
#include "gd_3df.h"
#include "krv_testing.h"
#include "r_public.h"

namespace {

std::string TempPath(const char *name) { return ::testing::TempDir() + "krv_3df_" + name; }

std::string WriteFile(const char *name, const std::string &bytes) {
  std::string path = TempPath(name);
  FILE *f = fopen(path.c_str(), "wb");
  EXPECT_NE(f, nullptr);
  fwrite(bytes.data(), 1, bytes.size(), f);
  fclose(f);
  return path;
}

std::string Header(const char *format, const char *lod, const char *aspect) {
  return std::string("3df v1.0\n# made by hand\n") + format + "\nlod range: " + lod +
         "\naspect ratio: " + aspect + "\n";
}

TdfInfo Sentinel() {
  TdfInfo info;
  memset(&info, 0x5A, sizeof info);
  return info;
}

}  // namespace

// Sizes: the largest level's side over the other aspect part.
TEST(Read3df, AspectAndLevelGiveTheSides) {
  struct Case {
    const char *lod, *aspect;
    uint32_t width, height;
    int aspect_code, small_code;
  } cases[] = {
      {"1 256", "1 8", 32, 256, GR_ASPECT_1x8, GR_LOD_1},
      {"1 256", "8 1", 256, 32, GR_ASPECT_8x1, GR_LOD_1},
      {"4 16", "1 1", 16, 16, GR_ASPECT_1x1, GR_LOD_4},
      {"2 8", "2 1", 8, 4, GR_ASPECT_2x1, GR_LOD_2},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.lod) + " / " + c.aspect);
    std::string bytes = Header("rgb565", c.lod, c.aspect);
    bytes.append(size_t(c.width) * c.height * 2, '\x11');
    std::string path = WriteFile("sides.3df", bytes);
    TdfInfo info = Sentinel();
    ASSERT_EQ(Read3dfFile(path.c_str(), &info), 0);
    EXPECT_EQ(info.header.width, c.width);
    EXPECT_EQ(info.header.height, c.height);
    EXPECT_EQ(info.header.aspect_ratio, c.aspect_code);
    EXPECT_EQ(info.header.small_lod, c.small_code);
    EXPECT_EQ(uint32_t(info.header.large_lod), c.width > c.height ? c.width : c.height);
    EXPECT_EQ(info.header.format, GR_TEXFMT_RGB_565);
    EXPECT_EQ(info.mem_required, c.width * c.height * 2);
    R_free(info.data);
  }
}

// The file's 0xF8 0x00 (high byte first) is pure red in 5-6-5; the top row
// of the file becomes the last row of the image.
TEST(Read3df, RedTopRowDecodesToTheLastRow) {
  std::string bytes = Header("rgb565", "2 2", "1 1");
  bytes += std::string("\xF8\x00\xF8\x00", 4) + std::string(4, '\0');
  std::string path = WriteFile("red.3df", bytes);
  TdfInfo info = Sentinel();
  ASSERT_EQ(Read3dfFile(path.c_str(), &info), 0);
  const uint8_t *d = static_cast<const uint8_t *>(info.data);
  EXPECT_EQ(d[0], 0x00);  // low byte first in memory
  EXPECT_EQ(d[1], 0xF8);
  RX_Image image{};
  image.size = sizeof image;
  ASSERT_EQ(Decode3dfImage(&info, nullptr, &image), 0);
  const uint8_t *p = static_cast<const uint8_t *>(image.pixels);
  const int row = 8;  // 2 x 3 bytes padded to 4
  EXPECT_EQ(std::vector<uint8_t>(p, p + 6), std::vector<uint8_t>(6, 0));
  EXPECT_EQ(std::vector<uint8_t>(p + row, p + row + 6),
            (std::vector<uint8_t>{248, 0, 0, 248, 0, 0}));
  R_free(image.pixels);
  R_free(info.data);
}

// A 1 x 1 8-bit texture has one byte: it is taken alone, nothing is
// written past it.
TEST(Read3df, OddTexelCountTakesTheLastByteAlone) {
  std::string bytes = Header("rgb332", "1 1", "1 1") + "\xE3";
  std::string path = WriteFile("one.3df", bytes);
  TdfInfo info = Sentinel();
  ASSERT_EQ(Read3dfFile(path.c_str(), &info), 0);
  ASSERT_EQ(info.mem_required, 1u);
  EXPECT_EQ(static_cast<const uint8_t *>(info.data)[0], 0xE3);
  R_free(info.data);
}

// Each refused file gives -1 and leaves the record as it was.
TEST(Read3df, RefusedFilesKeepNothing) {
  struct Case {
    const char *what;
    std::string bytes;
  } cases[] = {
      {"version 0", "3df v0\nrgb565\nlod range: 1 1\naspect ratio: 1 1\n\x00\x00"},
      {"unknown format", Header("rgb999", "1 1", "1 1") + std::string(2, '\0')},
      {"argb8888 short of its 4 bytes", Header("argb8888", "1 1", "1 1") + std::string(2, '\0')},
      {"large size 512", Header("rgb565", "1 512", "1 1") + std::string(16, '\0')},
      {"large size 3", Header("rgb565", "1 3", "1 1") + std::string(18, '\0')},
      {"small above large", Header("rgb565", "8 4", "1 1") + std::string(32, '\0')},
      {"aspect 3 1", Header("rgb565", "1 4", "3 1") + std::string(32, '\0')},
      {"short texels", Header("rgb565", "1 4", "1 1") + std::string(31, '\0')},
      {"header only", "3df v1.0\nrgb565\n"},
      {"empty", ""},
  };
  const int verbosity = R_msg_set_verbosity(R_MSG_SEV_FATAL + 1);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    std::string path = WriteFile("bad.3df", c.bytes);
    TdfInfo info = Sentinel(), before = Sentinel();
    EXPECT_EQ(Read3dfFile(path.c_str(), &info), -1);
    EXPECT_EQ(memcmp(&info, &before, sizeof info), 0);
  }
  TdfInfo info = Sentinel();
  EXPECT_EQ(Read3dfFile(TempPath("missing.3df").c_str(), &info), -1);
  R_msg_set_verbosity(verbosity);
}

// An argb8888 file has no decoder, yet its texels are read, 4 bytes each
// with the 16-bit pairs exchanged, and the record keeps its format; the
// image reader then refuses it as a format it does not know.
TEST(Read3df, Argb8888ReadsFourBytesATexel) {
  std::string bytes = Header("argb8888", "1 2", "1 1");
  for (int i = 0; i < 16; i++) bytes += char(i);
  std::string path = WriteFile("argb.3df", bytes);
  const int verbosity = R_msg_set_verbosity(R_MSG_SEV_FATAL + 1);
  TdfInfo info = Sentinel();
  const int kept = info.header.format;
  ASSERT_EQ(Read3dfFile(path.c_str(), &info), 0);
  EXPECT_EQ(info.header.width, 2u);
  EXPECT_EQ(info.header.height, 2u);
  EXPECT_EQ(info.mem_required, 16u);
  EXPECT_EQ(info.header.format, kept);
  const uint8_t *d = static_cast<const uint8_t *>(info.data);
  for (int i = 0; i < 16; i += 2) {
    EXPECT_EQ(d[i], i + 1) << i;
    EXPECT_EQ(d[i + 1], i) << i;
  }
  R_free(info.data);
  RX_ImageRequest request{sizeof request, path.c_str(), 0};
  RX_Image image{};
  image.size = sizeof image;
  EXPECT_EQ(Read3dfScrambledImage(&request, &image), -1);
  EXPECT_EQ(image.status, RX_IMG_STATUS_FAILED);
  EXPECT_EQ(image.pixels, nullptr);
  R_msg_set_verbosity(verbosity);
}

// The ".3df_e" reader decodes with the request's alpha flag; a missing file
// fails with the image's status.
TEST(Read3df, ScrambledImageReader) {
  std::string bytes = Header("i8", "1 2", "1 1") + "\x10\x20\x30\x40";
  std::string path = WriteFile("lum.3df_e", bytes);
  RX_ImageRequest request{sizeof request, path.c_str(), RX_IMG_FLAG_ADD_ALPHA};
  RX_Image image{};
  image.size = sizeof image;
  ASSERT_EQ(Read3dfScrambledImage(&request, &image), 0);
  EXPECT_EQ(image.format, 2);  // luminance widened to luminance-alpha
  const uint8_t *p = static_cast<const uint8_t *>(image.pixels);
  // Stored pairs exchanged: 20 10 40 30; top row (20 10) last.
  EXPECT_EQ((std::vector<uint8_t>{p[0], p[2], p[4], p[6]}), (std::vector<uint8_t>{0x40, 0x30, 0x20, 0x10}));
  EXPECT_EQ(p[1], 0);
  R_free(image.pixels);

  const int verbosity = R_msg_set_verbosity(R_MSG_SEV_FATAL + 1);
  std::string missing = TempPath("missing.3df_e");
  RX_ImageRequest gone{sizeof gone, missing.c_str(), 0};
  RX_Image none{};
  none.size = sizeof none;
  EXPECT_EQ(Read3dfScrambledImage(&gone, &none), -1);
  EXPECT_EQ(none.status, RX_IMG_STATUS_FAILED);
  EXPECT_EQ(none.pixels, nullptr);
  R_msg_set_verbosity(verbosity);
}

// Frame headers of animations: the sides from the aspect parts, the bytes
// after the header, and the headers refused.
TEST(Parse3dfHeader, FrameHeaders) {
  struct Case {
    std::string text;
    int ok;
    uint32_t width, height;
    int format, small_code, large_code, aspect;
  } cases[] = {
      {Header("rgb565", "1 64", "8 1") + "abcd", 1, 64, 8, GR_TEXFMT_RGB_565, GR_LOD_1, GR_LOD_64,
       GR_ASPECT_8x1},
      {Header("i8", "4 16", "1 4") + "ab", 1, 4, 16, GR_TEXFMT_INTENSITY_8, GR_LOD_4, GR_LOD_16,
       GR_ASPECT_1x4},
      {"3df v1\n#a\n#b\nargb4444\nlod range: 8 8\naspect ratio: 1 1\nxy", 1, 8, 8,
       GR_TEXFMT_ARGB_4444, GR_LOD_8, GR_LOD_8, GR_ASPECT_1x1},
      {Header("p8", "1 4", "1 1") + "ab", 0, 0, 0, 0, 0, 0, 0},
      {Header("argb8888", "1 4", "1 1") + "ab", 0, 0, 0, 0, 0, 0, 0},
      {Header("rgb565", "1 300", "1 1") + "ab", 0, 0, 0, 0, 0, 0, 0},
      {Header("rgb565", "1 4", "3 1") + "ab", 0, 0, 0, 0, 0, 0, 0},
      {"3df v1\nrgb565\nlevels: 1 4\naspect ratio: 1 1\nab", 0, 0, 0, 0, 0, 0, 0},
      {"3df v1\nrgb565\nlod range: 1 4\naspect ratio: 1 1", 0, 0, 0, 0, 0, 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    TdfInfo info;
    memset(&info, 0, sizeof info);
    ASSERT_EQ(Parse3dfHeader(c.text.data(), &info, int(c.text.size())), c.ok);
    if (!c.ok) continue;
    EXPECT_EQ(info.header.width, c.width);
    EXPECT_EQ(info.header.height, c.height);
    EXPECT_EQ(info.header.format, c.format);
    EXPECT_EQ(info.header.small_lod, c.small_code);
    EXPECT_EQ(info.header.large_lod, c.large_code);
    EXPECT_EQ(info.header.aspect_ratio, c.aspect);
    EXPECT_EQ(info.mem_required, c.text.size() - c.text.rfind('\n') - 1);
  }
}

// The texels a download reads: every level down to the smallest.
TEST(Parse3dfHeader, ChainBytes) {
  Gu3dfHeader h{};
  h.large_lod = GR_LOD_8;
  h.small_lod = GR_LOD_1;
  h.aspect_ratio = GR_ASPECT_1x1;
  h.format = GR_TEXFMT_RGB_565;
  EXPECT_EQ(Tdf3dfChainBytes(&h), (64u + 16 + 4 + 1) * 2);
  h.aspect_ratio = GR_ASPECT_8x1;  // 8x1, 4x1 (not 4 x 0.5), 2x1, 1x1
  EXPECT_EQ(Tdf3dfChainBytes(&h), (8u + 4 + 2 + 1) * 2);
  h.format = GR_TEXFMT_P_8;
  EXPECT_EQ(Tdf3dfChainBytes(&h), 8u + 4 + 2 + 1);
  h.small_lod = GR_LOD_16;  // smallest above the largest
  EXPECT_EQ(Tdf3dfChainBytes(&h), 0u);
}

// Every format row through our writer and back: the texels come back in
// memory order, the format code and the sides as written.
TEST(Read3df, EveryFormatRowRoundTripsThroughTheWriter) {
  struct Row {
    const char *name;
    int code, bytes;
  } rows[] = {
      {"rgb332", 0, 1},   {"yiq", 1, 1},       {"a8", 2, 1},        {"i8", 3, 1},
      {"ai44", 4, 1},     {"p8", 5, 1},        {"argb8332", 8, 2},  {"ayiq8422", 9, 2},
      {"rgb565", 10, 2},  {"argb1555", 11, 2}, {"argb4444", 12, 2}, {"ai88", 13, 2},
      {"ap88", 14, 2},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    std::vector<uint8_t> texels(size_t(4 * 2 * row.bytes));  // 4 x 2 texels
    for (size_t i = 0; i < texels.size(); i++) texels[i] = uint8_t(0x31 * i + 7);
    std::vector<uint8_t> file;
    ASSERT_EQ(GD_write_3df({row.name, 1, 4, 2, 1, texels.data(), texels.size()}, &file), 0);
    std::string path = WriteFile("row.3df", std::string(file.begin(), file.end()));
    TdfInfo info = Sentinel();
    ASSERT_EQ(Read3dfFile(path.c_str(), &info), 0);
    EXPECT_EQ(info.header.format, row.code);
    EXPECT_EQ(info.header.width, 4u);
    EXPECT_EQ(info.header.height, 2u);
    ASSERT_EQ(info.mem_required, texels.size());
    const uint8_t *d = static_cast<const uint8_t *>(info.data);
    EXPECT_EQ(std::vector<uint8_t>(d, d + texels.size()), texels);
    RX_Image image{};
    image.size = sizeof image;
    EXPECT_EQ(Decode3dfImage(&info, nullptr, &image), 0);
    R_free(image.pixels);
    R_free(info.data);
  }
}

// A scrambled file (written by the fixture script from the container's
// format alone): red then green, 2 x 1.
TEST(Read3df, ScrambledFileDecodes) {
  const std::string path = krv_test::FixturePath("game/red_green.3df_e");
  RX_ImageRequest request{sizeof request, path.c_str(), 0};
  RX_Image image{};
  image.size = sizeof image;
  ASSERT_EQ(Read3dfScrambledImage(&request, &image), 0);
  EXPECT_EQ(image.width, 2);
  EXPECT_EQ(image.height, 1);
  const uint8_t *p = static_cast<const uint8_t *>(image.pixels);
  EXPECT_EQ(std::vector<uint8_t>(p, p + 6), (std::vector<uint8_t>{248, 0, 0, 0, 252, 0}));
  R_free(image.pixels);
}

// The game's Windows-style names reach the file (separators translated).
TEST(Read3df, WindowsStylePath) {
  std::string path = WriteFile("win.3df", Header("rgb332", "1 1", "1 1") + "\x01");
  std::string windows = path;
  for (char &c : windows)
    if (c == '/') c = '\\';
  TdfInfo info = Sentinel();
  ASSERT_EQ(Read3dfFile(windows.c_str(), &info), 0);
  EXPECT_EQ(info.mem_required, 1u);
  R_free(info.data);
}
