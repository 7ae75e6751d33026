// Every fixture made by an independent tool, read with several request
// flags and compared pixel by pixel with an independent decoder's output.
#include <gtest/gtest.h>

#include "img_test_support.h"
#include "krv_testing.h"

namespace {

using img_test::GREY_PLAIN;
using img_test::GREY_WEIGHTED;

// One row is one import: importer reads file with flags, and the result is held against the
// reference. A file may appear again with other flags, but the pair of file and flags must be
// unique, because CaseName builds the test's name from those two.
struct FixtureCase {
  const char *file;
  RX_ImageImporterFn importer;
  int flags;
  // Compared with the image's format field, and also the basis for the expected row length and the
  // expected pixels.
  int format;      // components delivered
  int tolerance;   // 0 unless the reference decoder rounds differently
  bool gif_gamma;  // the GIF reader's gamma of 1.5 applies to the reference
  // Weighted goes with the rows whose flags include 2, where colour is reduced to grey; the other
  // rows give the plain rule.
  img_test::GreyRule grey;
};

// The .ref.pam name is taken when that file reads as non-empty; otherwise the .ref.pnm name is
// returned unchecked and LoadRef finds out whether it can be read. The pointer refers to the
// static string, so the next call overwrites it and a caller must use or copy it first.
const char *RefName(const std::string &file) {
  static std::string name;
  std::string base = krv_test::FixturePath("image/" + file);
  name = krv_test::ReadFile(base + ".ref.pam").empty() ? base + ".ref.pnm" : base + ".ref.pam";
  return name.c_str();
}

// The effect of the flags can be read off the rows. On the SGI RGB file 0 gives 3 components, 4
// adds alpha for 4, 2 gives grey for 1, and 6, being 2 and 4 together, gives 2. On the grey file 1
// widens to 3 and 5 to 4; on the RGBA file 8 drops alpha for 3.
const FixtureCase kCases[] = {
    // SGI, netpbm: verbatim and RLE, grey and colour, 16-bit samples.
    {"sgi_rgb_verbatim_7x5.rgb", RXI_img_import_sgi, 0, 3, 0, false, GREY_PLAIN},
    {"sgi_rgb_verbatim_7x5.rgb", RXI_img_import_sgi, 4, 4, 0, false, GREY_PLAIN},
    {"sgi_rgb_verbatim_7x5.rgb", RXI_img_import_sgi, 2, 1, 0, false, GREY_WEIGHTED},
    {"sgi_rgb_verbatim_7x5.rgb", RXI_img_import_sgi, 6, 2, 0, false, GREY_WEIGHTED},
    {"sgi_rgb_rle_16x9.rgb", RXI_img_import_sgi, 0, 3, 0, false, GREY_PLAIN},
    {"sgi_rgb_rle_16x9.rgb", RXI_img_import_sgi, 2, 1, 0, false, GREY_WEIGHTED},
    {"sgi_grey_rle_7x5.bw", RXI_img_import_sgi, 0, 1, 0, false, GREY_PLAIN},
    {"sgi_grey_rle_7x5.bw", RXI_img_import_sgi, 1, 3, 0, false, GREY_PLAIN},
    {"sgi_grey_rle_7x5.bw", RXI_img_import_sgi, 5, 4, 0, false, GREY_PLAIN},
    {"sgi_grey_rle_7x5.bw", RXI_img_import_sgi, 4, 2, 0, false, GREY_PLAIN},
    {"sgi_rgb16_verbatim_7x5.rgb", RXI_img_import_sgi, 0, 3, 0, false, GREY_PLAIN},
    {"sgi_rgb16_rle_7x5.rgb", RXI_img_import_sgi, 0, 3, 0, false, GREY_PLAIN},
    // SGI, ImageMagick: 1, 3 and 4 channels, 16-bit samples.
    {"im_grey_7x5.bw", RXI_img_import_sgi, 0, 1, 0, false, GREY_PLAIN},
    {"im_rgb_rle_7x5.rgb", RXI_img_import_sgi, 0, 3, 0, false, GREY_PLAIN},
    {"im_rgba_7x5.rgba", RXI_img_import_sgi, 0, 4, 0, false, GREY_PLAIN},
    {"im_rgba_7x5.rgba", RXI_img_import_sgi, 8, 3, 0, false, GREY_PLAIN},
    {"im_rgba_rle_7x5.rgba", RXI_img_import_sgi, 0, 4, 0, false, GREY_PLAIN},
    {"im_rgba_rle_7x5.rgba", RXI_img_import_sgi, 2, 2, 0, false, GREY_WEIGHTED},
    {"im_rgb16_7x5.rgb", RXI_img_import_sgi, 0, 3, 0, false, GREY_PLAIN},
    // BMP: 1 (black and white whatever the palette), 4, 8 and 24 bits, RLE8.
    {"bmp1_7x5.bmp", RXI_img_import_bmp, 0, 3, 0, false, GREY_PLAIN},
    {"bmp4_7x5.bmp", RXI_img_import_bmp, 0, 3, 0, false, GREY_PLAIN},
    {"bmp4_7x5.bmp", RXI_img_import_bmp, 4, 4, 0, false, GREY_PLAIN},
    {"bmp8_16x9.bmp", RXI_img_import_bmp, 0, 3, 0, false, GREY_PLAIN},
    {"bmp24_7x5.bmp", RXI_img_import_bmp, 0, 3, 0, false, GREY_PLAIN},
    {"bmp24_7x5.bmp", RXI_img_import_bmp, 4, 4, 0, false, GREY_PLAIN},
    {"bmp24_16x9.bmp", RXI_img_import_bmp, 0, 3, 0, false, GREY_PLAIN},
    {"bmprle8_16x9.bmp", RXI_img_import_bmp, 0, 3, 0, false, GREY_PLAIN},
    {"bmprle8_7x5.bmp", RXI_img_import_bmp, 4, 4, 0, false, GREY_PLAIN},
    // BMP, OS/2: the 12-byte core header with 3-byte palette entries.
    {"bmpos2_8_16x9.bmp", RXI_img_import_bmp, 0, 3, 0, false, GREY_PLAIN},
    {"bmpos2_8_16x9.bmp", RXI_img_import_bmp, 4, 4, 0, false, GREY_PLAIN},
    {"bmpos2_24_7x5.bmp", RXI_img_import_bmp, 0, 3, 0, false, GREY_PLAIN},
    // GIF: plain, interlaced, transparent (four components whatever asked).
    {"gif_7x5.gif", RXI_img_import_gif, 0, 3, 0, true, GREY_PLAIN},
    {"gif_7x5.gif", RXI_img_import_gif, 4, 4, 0, true, GREY_PLAIN},
    {"gif_interlaced_16x9.gif", RXI_img_import_gif, 0, 3, 0, true, GREY_PLAIN},
    {"gif_transparent_7x5.gif", RXI_img_import_gif, 0, 4, 0, true, GREY_PLAIN},
    // TGA: plain, run-length, colour-mapped, 32 bits with alpha.
    {"tga_rgb_7x5.tga", RXI_img_import_tga, 0, 3, 0, false, GREY_PLAIN},
    {"tga_rgb_7x5.tga", RXI_img_import_tga, 4, 4, 0, false, GREY_PLAIN},
    {"tga_rgb_rle_16x9.tga", RXI_img_import_tga, 0, 3, 0, false, GREY_PLAIN},
    {"tga_rgb_rle_16x9.tga", RXI_img_import_tga, 4, 4, 0, false, GREY_PLAIN},
    {"tga_cmap_7x5.tga", RXI_img_import_tga, 0, 3, 0, false, GREY_PLAIN},
    {"tga_cmap_rle_16x9.tga", RXI_img_import_tga, 0, 3, 0, false, GREY_PLAIN},
    {"tga32_7x5.tga", RXI_img_import_tga, 0, 4, 0, false, GREY_PLAIN},
    {"tga32_rle_7x5.tga", RXI_img_import_tga, 0, 4, 0, false, GREY_PLAIN},
    // JPEG: grey, colour, progressive, CMYK converted to RGB.
    {"jpeg_grey_7x5.jpg", RXI_img_import_jpg, 0, 3, 0, false, GREY_PLAIN},
    {"jpeg_rgb_16x9.jpg", RXI_img_import_jpg, 0, 3, 0, false, GREY_PLAIN},
    {"jpeg_rgb_16x9.jpg", RXI_img_import_jpg, 4, 4, 0, false, GREY_PLAIN},
    {"jpeg_progressive_7x5.jpg", RXI_img_import_jpg, 0, 3, 0, false, GREY_PLAIN},
    {"jpeg_cmyk_7x5.jpg", RXI_img_import_jpg, 0, 3, 2, false, GREY_PLAIN},
};

class ImageFixture : public ::testing::TestWithParam<FixtureCase> {};

TEST_P(ImageFixture, MatchesReferenceDecoder) {
  const FixtureCase &c = GetParam();
  img_test::RefImage ref;
  ASSERT_TRUE(img_test::LoadRef(RefName(c.file), &ref)) << c.file;
  std::string path = krv_test::FixturePath(std::string("image/") + c.file);
  RX_ImageRequest request = {sizeof(RX_ImageRequest), path.c_str(), c.flags};
  RX_Image image = {};
  image.size = sizeof(RX_Image);
  // A failed import ends the test here, since the comparison further down needs pixels.
  ASSERT_EQ(c.importer(&request, &image), 0) << c.file;
  EXPECT_EQ(image.status, RX_IMG_STATUS_OK);
  EXPECT_EQ(image.width, ref.width);
  EXPECT_EQ(image.height, ref.height);
  EXPECT_EQ(image.format, c.format);
  // This holds for the 16-bit SGI files too: they arrive as one byte per component, as the byte
  // count below assumes.
  EXPECT_EQ(image.type, 0);
  // Rows are padded to a multiple of 4 bytes: 7 pixels of 3 components take 21 bytes, rounded up
  // to 24, and 5 rows give 120.
  EXPECT_EQ(image.byte_count, ((ref.width * c.format + 3) & ~3) * ref.height);
  std::vector<uint8_t> expected = img_test::Expected(ref, c.format, c.grey, c.gif_gamma);
  EXPECT_EQ(img_test::Compare(image, expected, c.format, c.tolerance), "") << c.file;
  // The checks since the import are EXPECTs, which don't return, so the pixels are released after
  // a mismatch as well.
  RXI_img_free(&image);
}

// GoogleTest rejects dots in parameter names, so they become underscores: bmp4_7x5.bmp with flags
// 4 is named bmp4_7x5_bmp_flags4. The suffix keeps rows for the same file apart.
std::string CaseName(const ::testing::TestParamInfo<FixtureCase> &info) {
  std::string name = info.param.file;
  // The cast matters because isalnum is undefined for a negative char.
  for (char &ch : name)
    if (!isalnum((unsigned char)ch)) ch = '_';
  return name + "_flags" + std::to_string(info.param.flags);
}

INSTANTIATE_TEST_SUITE_P(Readers, ImageFixture, ::testing::ValuesIn(kCases), CaseName);

}  // namespace
