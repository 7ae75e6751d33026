// Texture images: files found through the search path and read through the
// importer registry, size fitting and scaling, transparency, retention, the
// detail image merged into alpha, and .3df images.

#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "glide.h"
#include "plat_public.h"
#include "r_public.h"
#include "rx_txr_local.h"
#include "view_test_support.h"

using view_test::CountLog;
using view_test::FreeImage;
using view_test::MakeImage;

namespace {

int Grey(int x, int y, int) { return (x * 7 + y * 13) & 0xff; }
int Opaque(int x, int y, int c) { return c == 3 ? 255 : Grey(x, y, c); }
int OneTranslucent(int x, int y, int c) { return c == 3 ? (x == 2 && y == 1 ? 254 : 255) : 0; }

std::string FixtureDir() { return krv_test::FixturePath("image"); }

// The image a reader delivers for a fixture, straight from the registry.
RX_Image Import(const std::string &file, int flags) {
  std::string path = FixtureDir() + "/" + file;
  RX_ImageRequest rq{int32_t(sizeof(RX_ImageRequest)), path.c_str(), flags};
  RX_Image im{};
  im.size = int32_t(sizeof im);
  EXPECT_EQ(RX_imp_import_image(&rq, &im), 0) << file;
  return im;
}

RX_Image Held(RX_Txr *t) {
  RX_Image im{};
  im.size = int32_t(sizeof im);
  EXPECT_EQ(RX_txr_inq_image(t, &im), 0);
  return im;
}

}  // namespace

TEST_F(ViewTest, TextureFileFoundThroughSearchPathAndRegistry) {
  Restart({{"TXTPATH", FixtureDir().c_str()},
           {"RX_ENV_TEXTURE_PWR2_STATE", "0"},
           {"RX_ENV_TEXTURE_MIP_MAP_STATE", "0"}});
  RX_Txr *t = nullptr;
  ASSERT_EQ(RX_txr_create(&t), 0);
  // The path layer matches names without regard to case.
  ASSERT_EQ(RX_txr_set_file(t, "BMP24_7X5.BMP"), 0);
  char name[256], file[RX_TXR_PATH_MAX];
  RX_txr_inq_name(t, name);
  EXPECT_STREQ(name, "bmp24_7x5");
  RX_txr_inq_file(t, file);
  EXPECT_EQ(std::string(file), FixtureDir() + "/bmp24_7x5.bmp");
  char path[RX_TXR_PATH_MAX];
  EXPECT_EQ(RX_txr_inq_path("gif_7x5.gif", path), 1);
  EXPECT_EQ(RX_txr_inq_path("none_such.gif", path), -1);

  ASSERT_EQ(RX_txr_set_retain(t, 1), 0);
  {
    R_msg_set_verbosity(2);
    krv_test::CaptureStreams cap;
    ASSERT_EQ(RX_txr_define(t), 0);
    cap.Stop();
    EXPECT_NE(cap.Out().find("Defining " + FixtureDir() + "/bmp24_7x5.bmp as \"bmp24_7x5\" (7 x 5)"),
              std::string::npos)
        << cap.Out();
  }
  EXPECT_EQ(CountLog("tex_image 0xde1 0 3 7x5 0 0x1907"), 1);
  RX_Image ref = Import("bmp24_7x5.bmp", 0);
  RX_Image got = Held(t);
  EXPECT_EQ(got.width, 7);
  EXPECT_EQ(got.height, 5);
  EXPECT_EQ(got.format, 3);
  ASSERT_EQ(got.byte_count, ref.byte_count);
  EXPECT_EQ(memcmp(got.pixels, ref.pixels, size_t(ref.byte_count)), 0);
  R_free(got.pixels);
  R_free(ref.pixels);
}

TEST_F(ViewTest, TextureFileScaledToPowersOfTwo) {
  Restart({{"TXTPATH", FixtureDir().c_str()}});
  RX_Txr *t = nullptr;
  ASSERT_EQ(RX_txr_create(&t), 0);
  ASSERT_EQ(RX_txr_set_file(t, "jpeg_rgb_16x9.jpg"), 0);
  R_msg_set_verbosity(2);
  krv_test::CaptureStreams cap;
  ASSERT_EQ(RX_txr_define(t), 0);
  cap.Stop();
  EXPECT_NE(cap.Out().find("(16 x 8 <-- 16 x 9)"), std::string::npos) << cap.Out();
  EXPECT_EQ(CountLog("tex_image 0xde1 0 3 16x8"), 1);
}

TEST_F(ViewTest, TextureFileMissing) {
  RX_Txr *t = nullptr;
  ASSERT_EQ(RX_txr_create(&t), 0);
  {
    krv_test::CaptureStreams cap(false, true);
    ASSERT_EQ(RX_txr_set_file(t, "no_such_texture.rgb"), 0);
    cap.Stop();
    EXPECT_NE(cap.Err().find("unable to open texture image: no_such_texture.rgb"), std::string::npos);
    EXPECT_NE(cap.Err().find("    no matching file was found"), std::string::npos);
  }
  char file[RX_TXR_PATH_MAX];
  RX_txr_inq_file(t, file);
  EXPECT_STREQ(file, "no_such_texture.rgb");
  krv_test::CaptureStreams cap(false, true);
  EXPECT_EQ(RX_txr_define(t), -1);
  EXPECT_EQ(RX_txr_define_all(), -1) << "still changed: tried again";
  cap.Stop();
  EXPECT_NE(cap.Err().find("could not read no_such_texture.rgb"), std::string::npos);
  // Its list draws untextured.
  glEnable(GL_TEXTURE_2D);
  RX_txr_set_state_system(1);
  RX_Txr *u = nullptr;
  RX_txr_create(&u);
  EXPECT_EQ(RX_txr_define(u), -1) << "neither file nor image";
  // Empty name clears the file.
  EXPECT_EQ(RX_txr_set_file(t, ""), 0);
  RX_txr_inq_file(t, file);
  EXPECT_STREQ(file, "");
}

TEST_F(ViewTest, TextureSizeFitting) {
  struct Case {
    const char *square;
    const char *limit;
    int w, h, fit_w, fit_h;
  } cases[] = {
      {"0", "0", 300, 200, 256, 128},
      {"0", "0", 1024, 16, 1024, 128},  // aspect limited to 8:1
      {"1", "0", 1024, 16, 16, 16},
      {"0", "256", 1024, 16, 256, 32},
      {"0", "0", 16, 200, 16, 128},
      {"0", "0", 8, 8, 8, 8},
  };
  for (const Case &c : cases) {
    Restart({{"RX_ENV_TEXTURE_SQUARE_STATE", c.square},
             {"RX_ENV_TEXTURE_SIZE_MAX", c.limit},
             {"RX_ENV_TEXTURE_MIP_MAP_STATE", "0"}});
    RX_Txr *t = nullptr;
    ASSERT_EQ(RX_txr_create(&t), 0);
    RX_Image im = MakeImage(c.w, c.h, 3, Grey);
    ASSERT_EQ(RX_txr_set_image(t, &im), 0);
    FreeImage(&im);
    R_msg_set_verbosity(2);
    krv_test::CaptureStreams cap;
    ASSERT_EQ(RX_txr_define(t), 0);
    cap.Stop();
    char line[64];
    snprintf(line, sizeof line, "tex_image 0xde1 0 3 %dx%d ", c.fit_w, c.fit_h);
    EXPECT_EQ(CountLog(line), 1) << c.w << "x" << c.h << " square " << c.square;
    if (c.fit_w != c.w || c.fit_h != c.h) {
      snprintf(line, sizeof line, "(%d x %d <-- %d x %d)", c.fit_w, c.fit_h, c.w, c.h);
      EXPECT_NE(cap.Out().find(line), std::string::npos) << cap.Out();
    }
    RX_Image held = Held(t);
    EXPECT_EQ(held.width, c.fit_w);
    EXPECT_EQ(held.pixels, nullptr) << "retain 0 frees the pixels";
  }
}

TEST_F(ViewTest, TextureTransparencyAndRetain) {
  struct Case {
    int components;
    int (*fn)(int, int, int);
    int alpha;
  } cases[] = {{4, Opaque, 0}, {4, OneTranslucent, 1}, {3, Grey, 0}, {1, Grey, 0}};
  for (const Case &c : cases) {
    RX_Txr *t = nullptr;
    ASSERT_EQ(RX_txr_create(&t), 0);
    RX_Image im = MakeImage(4, 4, c.components, c.fn);
    ASSERT_EQ(RX_txr_set_image(t, &im), 0);
    FreeImage(&im);
    int flag = -1;
    EXPECT_EQ(RX_txr_inq_transparency(t, &flag), 0);
    EXPECT_EQ(flag, c.alpha) << c.components;
  }
  // Retain 0: the pixels go after the definition, the header stays.
  RX_Txr *t = nullptr;
  RX_txr_inq_first(&t);
  krv_test::CaptureStreams cap(false, true);
  ASSERT_EQ(RX_txr_define(t), 0);
  RX_Image held = Held(t);
  EXPECT_EQ(held.pixels, nullptr);
  EXPECT_EQ(held.width, 4);
  EXPECT_EQ(held.format, 4);
  // Retain 1 keeps a copy the caller can take; clearing it frees at once.
  RX_Txr *u = nullptr;
  RX_txr_inq_next(t, &u);
  ASSERT_EQ(RX_txr_set_retain(u, 1), 0);
  ASSERT_EQ(RX_txr_define(u), 0);
  held = Held(u);
  ASSERT_NE(held.pixels, nullptr);
  EXPECT_EQ(static_cast<uint8_t *>(held.pixels)[4 * 6 + 3], 254);
  R_free(held.pixels);
  ASSERT_EQ(RX_txr_set_retain(u, 0), 0);
  held = Held(u);
  EXPECT_EQ(held.pixels, nullptr);
  // A caller record too short for the pixel field gets no pixel copy.
  RX_Image shortrec{};
  shortrec.size = 16;
  EXPECT_EQ(RX_txr_inq_image(t, &shortrec), 0);
  EXPECT_EQ(shortrec.width, 4);
  EXPECT_EQ(shortrec.height, 4);
  EXPECT_EQ(shortrec.byte_count, 0);
  EXPECT_EQ(shortrec.size, 16);
}

TEST_F(ViewTest, TextureImageSmallerThanItsHeaderIsRefused) {
  RX_Txr *t = nullptr;
  ASSERT_EQ(RX_txr_create(&t), 0);
  RX_Image im = MakeImage(8, 8, 3, Grey);
  im.byte_count = 8 * 3 * 4;  // half the rows
  ASSERT_EQ(RX_txr_set_image(t, &im), 0);
  FreeImage(&im);
  krv_test::CaptureStreams cap(false, true);
  EXPECT_EQ(RX_txr_define(t), -1);
  EXPECT_EQ(CountLog("tex_image"), 0);
}

TEST_F(ViewTest, TextureDetailFileBecomesAlpha) {
  Restart({{"TXTPATH", FixtureDir().c_str()},
           {"RX_ENV_TEXTURE_PWR2_STATE", "0"},
           {"RX_ENV_TEXTURE_MIP_MAP_STATE", "0"}});
  // A file texture (read with four components) and an RGB image handed
  // over in memory (widened to RGBA for its alpha).
  RX_Txr *from_file = nullptr, *from_memory = nullptr;
  ASSERT_EQ(RX_txr_create(&from_file), 0);
  ASSERT_EQ(RX_txr_set_file(from_file, "bmp24_7x5.bmp"), 0);
  ASSERT_EQ(RX_txr_create(&from_memory), 0);
  RX_Image im = MakeImage(7, 5, 3, Grey);
  ASSERT_EQ(RX_txr_set_image(from_memory, &im), 0);
  for (RX_Txr *t : {from_file, from_memory}) {
    ASSERT_EQ(RX_txr_set_detail_file(t, "bmp8_16x9.bmp"), 0);
    RX_txr_set_retain(t, 1);
    krv_test::CaptureStreams cap(false, true);
    ASSERT_EQ(RX_txr_define(t), 0);
  }
  RX_Image detail = Import("bmp8_16x9.bmp", 0);
  int drow = (detail.width * 3 + 3) & ~3;
  const uint8_t *dp = static_cast<const uint8_t *>(detail.pixels);
  for (RX_Txr *t : {from_file, from_memory}) {
    RX_Image got = Held(t);
    ASSERT_EQ(got.format, 4);
    const uint8_t *p = static_cast<const uint8_t *>(got.pixels);
    for (int i = 0; i < 5; i++) {
      for (int j = 0; j < 7; j++) {
        const uint8_t *s = dp + (i * detail.height / 5) * drow + (j * detail.width / 7) * 3;
        ASSERT_EQ(p[(i * 7 + j) * 4 + 3], (s[0] + s[1] + s[2]) / 3) << i << "," << j;
      }
    }
    R_free(got.pixels);
  }
  // The colour of the memory image survives the widening.
  RX_Image got = Held(from_memory);
  EXPECT_EQ(static_cast<uint8_t *>(got.pixels)[4 * 8 + 1], Grey(1, 1, 1));
  R_free(got.pixels);
  R_free(detail.pixels);
  FreeImage(&im);
  EXPECT_EQ(CountLog("tex_image 0xde1 0 4 7x5 0 0x1908"), 2);
  // An empty name clears the detail file.
  EXPECT_EQ(RX_txr_set_detail_file(from_file, nullptr), 0);
}

// The merge on its own: a texture's detail image goes into its alpha when
// RXI_txr_import_image runs, and nothing is merged (-1) when the detail
// file cannot be imported as a 1- to 4-component picture.
TEST_F(ViewTest, TextureImportImageMergesTheDetailIntoAlpha) {
  Restart({{"TXTPATH", FixtureDir().c_str()}});
  RX_Txr *t = nullptr;
  ASSERT_EQ(RX_txr_create(&t), 0);
  RX_Image im = MakeImage(4, 2, 4, Opaque);
  ASSERT_EQ(RX_txr_set_image(t, &im), 0);
  FreeImage(&im);
  EXPECT_EQ(RXI_txr_import_image(t), -1);  // no detail file
  ASSERT_EQ(RX_txr_set_detail_file(t, "bmp24_7x5.bmp"), 0);
  ASSERT_EQ(RXI_txr_import_image(t), 0);
  RX_Image detail = Import("bmp24_7x5.bmp", 0);
  const uint8_t *dp = static_cast<const uint8_t *>(detail.pixels);
  const uint8_t *p = static_cast<const uint8_t *>(t->image.pixels);
  int drow = (detail.width * 3 + 3) & ~3;
  for (int i = 0; i < 2; i++)
    for (int j = 0; j < 4; j++) {
      const uint8_t *s = dp + (i * detail.height / 2) * drow + (j * detail.width / 4) * 3;
      EXPECT_EQ(p[(i * 4 + j) * 4 + 3], (s[0] + s[1] + s[2]) / 3) << i << "," << j;
      EXPECT_EQ(p[(i * 4 + j) * 4 + 0], Opaque(j, i, 0)) << i << "," << j;
    }
  R_free(detail.pixels);
  // A detail path that names no picture merges nothing.
  R_free(t->detail_path);
  const char missing[] = "/nonexistent/detail.bmp";
  t->detail_path = static_cast<char *>(R_malloc(sizeof missing));
  memcpy(t->detail_path, missing, sizeof missing);
  uint8_t before[32];
  memcpy(before, t->image.pixels, sizeof before);
  krv_test::CaptureStreams cap;
  EXPECT_EQ(RXI_txr_import_image(t), -1);
  cap.Stop();
  EXPECT_EQ(memcmp(before, t->image.pixels, sizeof before), 0);
  RX_txr_free(t);
}

namespace {

// A .3df importer stand-in: a heap description as the Glide loader gives.
int Import3df(RX_ImageRequest *, RX_Image *image) {
  image->status = 0;
  image->width = 8;
  image->height = 8;
  image->format = 5;
  image->type = 0;
  image->byte_count = 1056;
  image->pixels = R_calloc(1056, 1);
  return 0;
}

}  // namespace

TEST_F(ViewTest, Texture3dfImages) {
  // A 2 x 2 alpha-intensity 8-8 description: each texel's low byte (the
  // intensity) first, its alpha second.
  uint8_t texels[8] = {0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70, 0x80};
  Gu3dfInfo description{};
  description.header = {2, 2, GR_LOD_2, GR_LOD_2, GR_ASPECT_1x1, GR_TEXFMT_ALPHA_INTENSITY_88};
  description.data = texels;
  description.mem_required = sizeof texels;
  RX_Image in{};
  in.size = int32_t(sizeof in);
  in.width = 2;
  in.height = 2;
  in.format = 5;
  in.byte_count = int32_t(sizeof description);
  in.pixels = &description;
  RX_Txr *t = nullptr;
  ASSERT_EQ(RX_txr_create(&t), 0);
  {
    // A description cut short is refused with a message, nothing held.
    krv_test::CaptureStreams cap(false, true);
    in.byte_count = 1056;
    EXPECT_EQ(RX_txr_set_image(t, &in), -1);
    cap.Stop();
    EXPECT_NE(cap.Err().find("3df description refused"), std::string::npos);
    in.byte_count = int32_t(sizeof description);
  }
  ASSERT_EQ(RX_txr_set_image(t, &in), 0);
  RX_Image held = Held(t);
  EXPECT_EQ(held.format, 2);
  EXPECT_EQ(held.width, 2);
  // Bottom-up: the description's top row becomes the second row.
  const uint8_t want[8] = {0x50, 0x60, 0x70, 0x80, 0x10, 0x20, 0x30, 0x40};
  ASSERT_EQ(held.byte_count, 8);
  EXPECT_EQ(memcmp(held.pixels, want, 8), 0);
  R_free(held.pixels);
  EXPECT_EQ(texels[0], 0x10);  // the caller's texels are left as they were

  // A file read as .3df keeps its description; freeing releases its texels.
  krv_test::ScratchDir dir;
  std::string path = dir.Path() + "/stone.3df";
  FILE *f = fopen(path.c_str(), "wb");
  fputs("3df", f);
  fclose(f);
  RX_imp_set_image_importer(".3df", Import3df);
  RX_Txr *u = nullptr;
  ASSERT_EQ(RX_txr_create(&u), 0);
  {
    krv_test::CaptureStreams cap(false, true);
    ASSERT_EQ(RX_txr_set_file(u, path.c_str()), 0);
  }
  int alpha = 0;
  EXPECT_EQ(RX_txr_inq_transparency(u, &alpha), 0);
  EXPECT_EQ(alpha, 1);
  EXPECT_EQ(RX_txr_free(u), 0);
  EXPECT_EQ(view_test::Back().free_info_calls, 1);
}

// Only the header fields wholly inside the caller's size word are taken; a
// pixel pointer cut by the size word counts as none.
TEST_F(ViewTest, TextureImageSizeWordBoundsTheHeader) {
  uint8_t rgb[2 * 8] = {1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12, 0, 0};
  struct Case {
    int32_t size;
    int width;
    bool pixels;
    int format;
  } cases[] = {
      {4, 0, false, 0},
      {12, 2, false, 0},
      {int32_t(offsetof(RX_Image, pixels)) + 4, 2, false, 0},
      {int32_t(offsetof(RX_Image, format)), 2, true, 0},
      {int32_t(sizeof(RX_Image)), 2, true, 3},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.size);
    RX_Image in{};
    in.size = c.size;
    in.width = 2;
    in.height = 2;
    in.byte_count = int32_t(sizeof rgb);
    in.pixels = rgb;
    in.format = 3;
    RX_Txr *t = nullptr;
    ASSERT_EQ(RX_txr_create(&t), 0);
    ASSERT_EQ(RX_txr_set_image(t, &in), 0);
    RX_Image held = Held(t);
    EXPECT_EQ(held.width, c.width);
    EXPECT_EQ(held.format, c.format);
    EXPECT_EQ(held.pixels != nullptr, c.pixels);
    if (held.pixels) {
      EXPECT_EQ(memcmp(held.pixels, rgb, sizeof rgb), 0);
    }
    R_free(held.pixels);
    RX_txr_free(t);
  }
  RX_Image tiny{};
  tiny.size = 3;
  RX_Txr *t = nullptr;
  ASSERT_EQ(RX_txr_create(&t), 0);
  EXPECT_EQ(RX_txr_set_image(t, &tiny), -1);
}
