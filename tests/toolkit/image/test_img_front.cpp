// The import front end over the toolkit's importer registry, and the
// pixel-size function.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "image_public.h"
#include "krv_testing.h"
#include "rx_imp_local.h"

namespace {

// Filled by PaletteImporter, which as a plain function has no object to keep a log in; SetUp
// empties it so that one test's calls don't show up in the next.
std::vector<std::string> g_calls;

// Logs the name and claims a palette image without opening the file or supplying pixels, so the
// names passed to it need not exist.
int PaletteImporter(RX_ImageRequest *request, RX_Image *image) {
  g_calls.push_back(std::string("palette:") + request->file);
  image->format = RX_IMG_FORMAT_PALETTE;
  image->status = 0;
  return 0;
}

// The registry starts with its default rows in every test.
class ImageFront : public ::testing::Test {
 protected:
  void SetUp() override {
    RXI_imp_exit();
    g_calls.clear();
  }
  // Drops the importers a test registered, so that they don't outlive it in the shared registry.
  void TearDown() override { RXI_imp_exit(); }
};

TEST_F(ImageFront, RoutesByEndingIgnoringCase) {
  krv_test::ScratchDir dir;
  dir.Write("PIC.BMP", krv_test::ReadFile(krv_test::FixturePath("image/bmp24_7x5.bmp")));
  std::string path = dir.File("PIC.BMP");
  RX_ImageRequest request = {sizeof(RX_ImageRequest), path.c_str(), 0};
  RX_Image image = {};
  ASSERT_EQ(RX_imp_import_image(&request, &image), 0);
  EXPECT_EQ(image.status, 0);
  EXPECT_EQ(image.width, 7);
  EXPECT_EQ(image.height, 5);
  RXI_img_free(&image);
}

// Both fixtures are 7 pixels wide, so the width shows that a reader decoded the copy under its
// changed name.
TEST_F(ImageFront, DefaultEndingsReachTheirReaders) {
  const struct {
    const char *fixture;
    const char *name;
  } cases[] = {
      {"image/gif_7x5.gif", "a.GIF_E"},
      {"image/bmp24_7x5.bmp", "b.bmp_e"},
  };
  for (const auto &c : cases) {
    krv_test::ScratchDir dir;
    dir.Write(c.name, krv_test::ReadFile(krv_test::FixturePath(c.fixture)));
    std::string path = dir.File(c.name);
    RX_ImageRequest request = {sizeof(RX_ImageRequest), path.c_str(), 0};
    RX_Image image = {};
    EXPECT_EQ(RX_imp_import_image(&request, &image), 0) << c.name;
    EXPECT_EQ(image.width, 7) << c.name;
    RXI_img_free(&image);
  }
}

// The .pnm ending has no row of its own, so the file reaches the fallback reader, whose complaint
// about the magic number shows which path was taken.
TEST_F(ImageFront, UnknownEndingGoesToTheFallbackAndFailsThere) {
  std::string path = krv_test::FixturePath("image/bmp24_7x5.bmp.ref.pnm");
  RX_ImageRequest request = {sizeof(RX_ImageRequest), path.c_str(), 0};
  RX_Image image = {};
  krv_test::CaptureStreams capture;
  EXPECT_EQ(RX_imp_import_image(&request, &image), -1);
  capture.Stop();
  EXPECT_EQ(image.status, RX_IMG_STATUS_FAILED);
  EXPECT_NE(capture.Err().find("bad magic number"), std::string::npos);
}

// The return value is -1 here as it is for a failed read, so the status is what tells the two
// apart.
TEST_F(ImageFront, NoImporterGivesStatusMinusTwo) {
  ASSERT_EQ(RX_imp_set_image_importer("", nullptr), 0);  // no fallback
  RX_ImageRequest request = {sizeof(RX_ImageRequest), "picture.png", 0};
  RX_Image image = {};
  krv_test::CaptureStreams capture;
  EXPECT_EQ(RX_imp_import_image(&request, &image), -1);
  capture.Stop();
  EXPECT_EQ(image.status, RX_IMG_STATUS_NO_IMPORTER);
  EXPECT_NE(capture.Err().find("no image importer for file: picture.png: "), std::string::npos);
}

// Registering .BMP takes over y.bmp, so case is ignored for registered endings too. The palette
// message is a report and not a failure: the import still returns 0.
TEST_F(ImageFront, RegisteredImporterReplacesAReaderAndPaletteIsReported) {
  ASSERT_EQ(RX_imp_set_image_importer(".BMP", PaletteImporter), 0);
  ASSERT_EQ(RX_imp_set_image_importer(".pal", PaletteImporter), 0);
  for (const char *name : {"x.pal", "y.bmp"}) {
    RX_ImageRequest request = {sizeof(RX_ImageRequest), name, 0};
    RX_Image image = {};
    krv_test::CaptureStreams capture;
    EXPECT_EQ(RX_imp_import_image(&request, &image), 0) << name;
    capture.Stop();
    EXPECT_NE(capture.Err().find("color palettes not yet supported"), std::string::npos) << name;
  }
  EXPECT_EQ(g_calls, (std::vector<std::string>{"palette:x.pal", "palette:y.bmp"}));
}

// 0 means the file exists and -1 that it doesn't, so the result reads backwards as a truth value.
TEST_F(ImageFront, FileExists) {
  EXPECT_EQ(RXI_file_exists(krv_test::FixturePath("image/gif_7x5.gif").c_str()), 0);
  EXPECT_EQ(RXI_file_exists("/nonexistent/file"), -1);
}

// A row is width times components times sample size, rounded up to 4 bytes: 3 RGB pixels of single
// bytes take 9, padded to 12, and 2 rows make 24. The format may be a GL constant or a small
// number such as a component count.
TEST_F(ImageFront, PixelBytes) {
  struct {
    int format, type, width, height, row, total;
  } cases[] = {
      {0x1907, 0x1401, 3, 2, 12, 24},   // GL_RGB, GL_UNSIGNED_BYTE
      {6, 0, 3, 1, 4, 4},               // palette: one component
      {4, 0, 5, 2, 20, 40},
      {3, 0, 5, 2, 16, 32},
      {0x190A, 0x1403, 3, 1, 12, 12},   // GL_LUMINANCE_ALPHA, GL_UNSIGNED_SHORT
      {1, 2, 33, 2, 8, 16},             // bitmap: 33 bits -> 5 bytes -> 8
      {0x1908, 0x1406, 1, 1, 16, 16},   // GL_RGBA, GL_FLOAT
  };
  for (const auto &c : cases) {
    // Starting at -1 makes a result that was never written fail the comparison.
    int row = -1, total = -1;
    EXPECT_EQ(RXI_img_pixel_bytes(c.format, c.type, c.width, c.height, &row, &total), 0);
    EXPECT_EQ(row, c.row) << c.format << " " << c.type;
    EXPECT_EQ(total, c.total);
  }
  EXPECT_EQ(RXI_img_pixel_bytes(5, 0, 1, 1, nullptr, nullptr), -1);
  EXPECT_EQ(RXI_img_pixel_bytes(3, 0x1234, 1, 1, nullptr, nullptr), -1);
  // Null outputs are accepted, so the two failures above come from format 5 and type 0x1234.
  EXPECT_EQ(RXI_img_pixel_bytes(3, 0, 1, 1, nullptr, nullptr), 0);
}

}  // namespace
