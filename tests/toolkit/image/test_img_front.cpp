// The import front end over a stand-in registry (the real registry is its
// own module), and the pixel-size function.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "image_public.h"
#include "krv_testing.h"

namespace {

bool g_has_fallback = true;

int PaletteImporter(RX_ImageRequest *, RX_Image *image) {
  image->format = RX_IMG_FORMAT_PALETTE;
  image->status = 0;
  return 0;
}

}  // namespace

// Stand-in for the importer registry: endings matched without regard to
// case, the SGI reader as the fallback.
int RXI_imp_inq_image_importer(const char *file, RXI_ImgImporterFn *function) {
  struct Entry {
    const char *ending;
    RXI_ImgImporterFn fn;
  } table[] = {{".bmp", RXI_img_import_bmp}, {".gif", RXI_img_import_gif},
               {".tga", RXI_img_import_tga}, {".jpg", RXI_img_import_jpg},
               {".pal", PaletteImporter}};
  *function = nullptr;
  size_t n = file ? strlen(file) : 0;
  for (const Entry &e : table) {
    size_t k = strlen(e.ending);
    if (n >= k && strcasecmp(file + n - k, e.ending) == 0) *function = e.fn;
  }
  if (!*function && g_has_fallback) *function = RXI_img_import_sgi;
  return 0;
}

namespace {

TEST(ImageFront, RoutesByEndingIgnoringCase) {
  krv_test::ScratchDir dir;
  dir.Write("PIC.BMP", krv_test::ReadFile(krv_test::FixturePath("image/bmp24_7x5.bmp")));
  std::string path = dir.File("PIC.BMP");
  RX_ImageRequest request = {sizeof(RX_ImageRequest), path.c_str(), 0};
  RX_Image image = {};
  ASSERT_EQ(RX_imp_import_image(&request, &image), 0);
  EXPECT_EQ(image.status, 0);
  EXPECT_EQ(image.width, 7);
  RXI_img_free(&image);
}

TEST(ImageFront, UnknownEndingGoesToTheFallbackAndFailsThere) {
  std::string path = krv_test::FixturePath("image/bmp24_7x5.bmp.ref.pnm");
  RX_ImageRequest request = {sizeof(RX_ImageRequest), path.c_str(), 0};
  RX_Image image = {};
  krv_test::CaptureStreams capture;
  EXPECT_EQ(RX_imp_import_image(&request, &image), -1);
  capture.Stop();
  EXPECT_EQ(image.status, RX_IMG_STATUS_FAILED);
  EXPECT_NE(capture.Err().find("bad magic number"), std::string::npos);
}

TEST(ImageFront, NoImporterGivesStatusMinusTwo) {
  g_has_fallback = false;
  RX_ImageRequest request = {sizeof(RX_ImageRequest), "picture.png", 0};
  RX_Image image = {};
  krv_test::CaptureStreams capture;
  EXPECT_EQ(RX_imp_import_image(&request, &image), -1);
  capture.Stop();
  g_has_fallback = true;
  EXPECT_EQ(image.status, RX_IMG_STATUS_NO_IMPORTER);
  EXPECT_NE(capture.Err().find("no image importer for file: picture.png: "), std::string::npos);
}

TEST(ImageFront, PaletteResultIsReportedButSucceeds) {
  RX_ImageRequest request = {sizeof(RX_ImageRequest), "x.pal", 0};
  RX_Image image = {};
  krv_test::CaptureStreams capture;
  EXPECT_EQ(RX_imp_import_image(&request, &image), 0);
  capture.Stop();
  EXPECT_NE(capture.Err().find("color palettes not yet supported"), std::string::npos);
}

TEST(ImageFront, FileExists) {
  EXPECT_EQ(RXI_file_exists(krv_test::FixturePath("image/gif_7x5.gif").c_str()), 0);
  EXPECT_EQ(RXI_file_exists("/nonexistent/file"), -1);
}

TEST(ImageFront, PixelBytes) {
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
    int row = -1, total = -1;
    EXPECT_EQ(RXI_img_pixel_bytes(c.format, c.type, c.width, c.height, &row, &total), 0);
    EXPECT_EQ(row, c.row) << c.format << " " << c.type;
    EXPECT_EQ(total, c.total);
  }
  EXPECT_EQ(RXI_img_pixel_bytes(5, 0, 1, 1, nullptr, nullptr), -1);
  EXPECT_EQ(RXI_img_pixel_bytes(3, 0x1234, 1, 1, nullptr, nullptr), -1);
  EXPECT_EQ(RXI_img_pixel_bytes(3, 0, 1, 1, nullptr, nullptr), 0);
}

}  // namespace
