// The Glide texture manager (images, filters, placement, the game's image
// replacement, .3df files), points on textured state, and the toolkit's
// list replay and walk.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <algorithm>
#include <functional>
#include <vector>

#include "glide_tex_local.h"
#include "glide_test_support.h"

namespace {

using glide_test::GlideBackendTest;

class GlideTextureTest : public GlideBackendTest {
 protected:
  void Open(KRV_glide_board_profile board = KRV_glide_profile_voodoo2(4, 2)) {
    ASSERT_EQ(Start1(board), 0);
    ASSERT_EQ(RXI_prl_fbf_set_resolution(0, 640, 480), 0);
    ASSERT_EQ(RXI_prl_init_unit(0), 0);
    ASSERT_EQ(RXI_prl_txr_set_state_system(1), 0);
    KRV_glide_log_clear();
  }
  static GlideTexture *Tex(GLuint name) {
    return (GlideTexture *)RXP_prl_get_texture_handle(name)->device_data;
  }
  static void Image(GLuint name, int w, int h, uint8_t value = 200) {
    std::vector<uint8_t> px(size_t(w) * h * 3, value);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, w, h, 0, GL_RGB, GL_UNSIGNED_BYTE, px.data());
  }
};

TEST_F(GlideTextureTest, ImageSizeFormatAndScales) {
  Open();
  glBindTexture(GL_TEXTURE_2D, 3);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  Image(3, 64, 16);
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
  GlideTexture *t = Tex(3);
  EXPECT_EQ(t->info.format, GR_TEXFMT_RGB_565);
  EXPECT_EQ(t->info.aspectRatio, GR_ASPECT_4x1);
  EXPECT_EQ(t->info.largeLod, GR_LOD_64);
  EXPECT_EQ(t->info.smallLod, GR_LOD_64);
  EXPECT_FLOAT_EQ(t->s_scale, 256.0f);
  EXPECT_FLOAT_EQ(t->t_scale, 64.0f);
  EXPECT_EQ(t->size_both, 64u * 16u * 2u);
  EXPECT_TRUE(t->residency.unit_slot[0].resident);
  EXPECT_EQ(Count("grTexDownloadMipMap"), 1);
  // A bad border, format or type is refused and changes nothing.
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, 8, 8, 1, GL_RGB, GL_UNSIGNED_BYTE, nullptr);
  EXPECT_EQ(glGetError(), GLenum(GL_INVALID_VALUE));
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, 8, 8, 0, GL_COLOR_INDEX, GL_UNSIGNED_BYTE, nullptr);
  EXPECT_EQ(glGetError(), GLenum(GL_INVALID_VALUE));
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, 8, 8, 0, GL_RGB, GL_BITMAP, nullptr);
  EXPECT_EQ(glGetError(), GLenum(GL_INVALID_ENUM));
  glTexImage2D(GL_TEXTURE_2D, 0, 7, 8, 8, 0, GL_RGB, GL_UNSIGNED_BYTE, nullptr);
  EXPECT_EQ(glGetError(), GLenum(GL_INVALID_ENUM));
  EXPECT_EQ(t->info.largeLod, GR_LOD_64);
}

TEST_F(GlideTextureTest, TrilinearFilterOnOneTmuBecomesNearestMipmapping) {
  PLAT_env_set("RX_ENV_MIPMAP_DITHER", "1");
  Open(KRV_glide_profile_voodoo(4, 2));
  glBindTexture(GL_TEXTURE_2D, 4);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  GlideTexture *t = Tex(4);
  EXPECT_EQ(t->min_filter, GR_TEXTUREFILTER_BILINEAR);
  EXPECT_EQ(t->mipmap_mode, GR_MIPMAP_NEAREST_DITHER);
  EXPECT_EQ(t->lod_blend, 0);
}

// On two TMUs a trilinear texture is split into its even and odd levels.
TEST_F(GlideTextureTest, TrilinearTextureSplitsOverTwoTmus) {
  Open();
  glBindTexture(GL_TEXTURE_2D, 5);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  std::vector<uint8_t> px(32 * 32 * 3, 90);
  EXPECT_EQ(gluBuild2DMipmaps(GL_TEXTURE_2D, GL_RGB, 32, 32, GL_RGB, GL_UNSIGNED_BYTE, px.data()),
            0);
  glEnable(GL_TEXTURE_2D);
  GlideTexture *t = Tex(5);
  EXPECT_EQ(t->split, 1);
  const GlideUnitSlot &s = t->residency.unit_slot[0];
  ASSERT_TRUE(s.resident);
  EXPECT_NE(s.tmu[0], s.tmu[1]);
  EXPECT_EQ(RXP_prl_glide_context_state(prlGc)->texture_mode, 3);
  EXPECT_EQ(KRV_glide_get_state()->stw_hint, 6u);
  // The state system off: no texture on the board.
  RXI_prl_txr_set_state_system(0);
  EXPECT_EQ(RXP_prl_glide_context_state(prlGc)->texture_mode, 0);
  EXPECT_EQ(KRV_glide_get_state()->cc_function, GR_COMBINE_FUNCTION_LOCAL);
}

// A filter or wrap change of the bound texture reaches its TMU at once,
// with texturing on unit 0 and unit 1 off; with texturing off it waits.
TEST_F(GlideTextureTest, BoundTextureParametersReachTheTmuWithUnitOneOff) {
  Open();
  glBindTexture(GL_TEXTURE_2D, 8);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  Image(8, 32, 32);
  glEnable(GL_TEXTURE_2D);
  const GlideUnitSlot &s = Tex(8)->residency.unit_slot[0];
  ASSERT_TRUE(s.resident);
  const KRV_glide_tmu_state &tmu = KRV_glide_get_state()->tmu[s.tmu[0]];
  EXPECT_EQ(tmu.mag_filter, GR_TEXTUREFILTER_BILINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  EXPECT_EQ(tmu.mag_filter, GR_TEXTUREFILTER_POINT_SAMPLED);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  EXPECT_EQ(tmu.min_filter, GR_TEXTUREFILTER_POINT_SAMPLED);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
  EXPECT_EQ(tmu.clamp_s, GR_TEXTURECLAMP_CLAMP);
  EXPECT_EQ(tmu.clamp_t, GR_TEXTURECLAMP_WRAP);
  glDisable(GL_TEXTURE_2D);
  int calls = Count("grTexFilterMode");
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  EXPECT_EQ(Count("grTexFilterMode"), calls);
}

// The game's image replacement copies the texels; a mismatching image is
// refused whole.
TEST_F(GlideTextureTest, SetDataCopiesTheTexels) {
  Open();
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  Image(6, 8, 8);
  GrTexInfo info;
  ASSERT_EQ(prlGlideTextureSetData(nullptr, 6, nullptr, nullptr, &info, nullptr), 0);
  EXPECT_EQ(info.largeLod, GR_LOD_8);
  std::vector<uint16_t> texels(64, 0x1234);
  GrTexInfo image = info;
  image.data = texels.data();
  image.aspectRatio = GR_ASPECT_2x1;
  EXPECT_EQ(prlGlideTextureSetData(nullptr, 6, &image, nullptr, nullptr, nullptr), -1);
  EXPECT_NE(*(uint16_t *)Tex(6)->image, 0x1234);
  image.aspectRatio = info.aspectRatio;
  int downloads = Count("grTexDownloadMipMap");
  ASSERT_EQ(prlGlideTextureSetData(nullptr, 6, &image, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(Count("grTexDownloadMipMap"), downloads + 1);
  EXPECT_NE((void *)Tex(6)->image, (void *)texels.data());
  texels.assign(64, 0);  // the caller may reuse its buffer
  EXPECT_EQ(*(uint16_t *)Tex(6)->image, 0x1234);
  EXPECT_EQ(prlGlideTextureSetData(nullptr, 0, &image, nullptr, nullptr, nullptr), -1);
  EXPECT_EQ(prlGlideTextureSetData(nullptr, 999, &image, nullptr, nullptr, nullptr), -1);
}

// Replacing an image resident on another unit selects that unit to load
// it, and leaves it selected.
TEST_F(GlideTextureTest, SetDataLeavesTheLastUnitItLoadedSelected) {
  ASSERT_EQ(Start({KRV_glide_profile_voodoo2(4, 2), KRV_glide_profile_voodoo2(4, 2)}), 0);
  ASSERT_EQ(RXI_prl_set_unit(1), 0);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  Image(6, 8, 8);
  glEnable(GL_TEXTURE_2D);
  ASSERT_TRUE(Tex(6)->residency.unit_slot[1].resident);
  ASSERT_EQ(RXI_prl_set_unit(0), 0);
  ASSERT_EQ(rxp_glide_unit_current, &rxp_glide_units[0]);
  GrTexInfo info;
  ASSERT_EQ(prlGlideTextureSetData(nullptr, 6, nullptr, nullptr, &info, nullptr), 0);
  EXPECT_EQ(rxp_glide_unit_current, &rxp_glide_units[0]);  // nothing to load
  std::vector<uint16_t> texels(64, 0x1234);
  GrTexInfo image = info;
  image.data = texels.data();
  ASSERT_EQ(prlGlideTextureSetData(nullptr, 6, &image, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(rxp_glide_unit_current, &rxp_glide_units[1]);
}

// Float parameters far outside the integer range, or NaN, where an integer
// or enum is expected: converted as the core converts them (saturated, NaN
// as 0), never by an undefined conversion.
TEST_F(GlideTextureTest, WildFloatParametersConvertSafely) {
  Open();
  Image(4, 8, 8);
  glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, std::nanf(""));
  EXPECT_EQ(0u, prlGc->a.texture.units[0].bound_obj[PRL_BIND_2D]->mag_filter);
  glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, 1e30f);
  EXPECT_EQ(GLenum(2147483647), prlGc->a.texture.units[0].bound_obj[PRL_BIND_2D]->wrap_s);
  glTexParameterf(GL_TEXTURE_2D, GL_DETAIL_TEXTURE_LEVEL_SGIS, 1e20f);
  EXPECT_EQ(2147483647, prlGc->a.texture.units[0].detail_level);
  EXPECT_EQ(0.0f, prlGc->a.texture.units[0].detail_factor);
  glTexParameterf(GL_TEXTURE_2D, GL_DETAIL_TEXTURE_MODE_SGIS, -1e20f);
  EXPECT_EQ(INT32_MIN, prlGc->a.texture.units[0].detail_mode);
}

// Two identical palettes share one table; deleting one texture keeps the
// other's.
TEST_F(GlideTextureTest, SharedPalettes) {
  Open();
  uint32_t palette[256];
  for (int i = 0; i < 256; i++) palette[i] = 0xff000000u | uint32_t(i);
  GlideTexture a = {}, b = {};
  a.info.format = b.info.format = GR_TEXFMT_P_8;
  RXP_glide_table_attach(&a, palette);
  RXP_glide_table_attach(&b, palette);
  ASSERT_NE(a.table, nullptr);
  EXPECT_EQ(a.table, b.table);
  EXPECT_EQ(a.table->count, 2);
  RXP_glide_table_detach(&a);
  ASSERT_NE(b.table, nullptr);
  EXPECT_EQ(b.table->count, 1);
  EXPECT_EQ(b.table->data[4], 1);
  RXP_glide_table_detach(&b);
}

const uint8_t k3dfFile[] = "3df v1.0\nrgb565\nlod range: 2 4\naspect ratio: 2 1\n"
                           "\x12\x34\x12\x34\x12\x34\x12\x34\x12\x34\x12\x34\x12\x34\x12\x34"
                           "\x56\x78\x56\x78";

TEST_F(GlideTextureTest, Import3dfAndUseIt) {
  Open();
  krv_test::ScratchDir dir;
  dir.Write("t.3df", std::string((const char *)k3dfFile, sizeof k3dfFile - 1));
  std::string path = dir.File("t.3df");
  struct {
    int32_t size;
    const char *file;
    int32_t flags;
  } request = {0, path.c_str(), 0};
  struct {
    int32_t size, status, width, height, byte_count;
    void *pixels;
    int32_t format, type, spare;
  } result = {};
  ASSERT_EQ(RXI_prl_glide_3df_import(&request, &result), 0);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.width, 4);
  EXPECT_EQ(result.height, 2);
  EXPECT_EQ(result.format, 5);
  Gu3dfInfo *info = (Gu3dfInfo *)result.pixels;
  ASSERT_NE(info, nullptr);
  glBindTexture(GL_TEXTURE_2D, 8);
  // As the toolkit defines a .3df texture: the record as the format code 5,
  // the texture's own internal format beside it.
  glTexImage2D(GL_TEXTURE_2D, 0, 3, result.width, result.height, 0, 5, 0, info);
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
  GlideTexture *t = Tex(8);
  EXPECT_EQ(t->info.largeLod, GR_LOD_4);
  EXPECT_EQ(t->info.smallLod, GR_LOD_2);
  EXPECT_EQ(t->info.format, GR_TEXFMT_RGB_565);
  EXPECT_EQ(memcmp(t->image, info->data, 20), 0);
  EXPECT_EQ(RXI_prl_glide_3df_free_info(info), 0);
  EXPECT_EQ(info->data, nullptr);
  R_free(info);

  request.file = "/nonexistent/x.3df";
  krv_test::CaptureStreams cap;
  EXPECT_EQ(RXI_prl_glide_3df_import(&request, &result), -1);
  EXPECT_EQ(result.status, -1);
  cap.Stop();
  EXPECT_EQ(cap.Err().rfind("RXI_prl_glide_3df_import: open failed: /nonexistent/x.3df: ", 0), 0u);
  // A file that is present but broken.
  dir.Write("bad.3df", "3df v1.0\nrgb565\n");
  path = dir.File("bad.3df");
  request.file = path.c_str();
  krv_test::CaptureStreams cap2;
  EXPECT_EQ(RXI_prl_glide_3df_import(&request, &result), -1);
  cap2.Stop();
  EXPECT_NE(cap2.Err().find("import open failed"), std::string::npos);
}

// A point drawn with texturing on leaves defined TMU fields: no offset and
// its own depth.
TEST_F(GlideTextureTest, PointsCarryDefinedTmuFields) {
  Open();
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  Image(9, 8, 8);
  glEnable(GL_TEXTURE_2D);
  glMatrixMode(GL_PROJECTION);
  glFrustum(-1, 1, -1, 1, 1, 1000);  // near comes out at exactly 1: w is the depth
  KRV_glide_log_clear();
  glBegin(GL_POINTS);
  glVertex3f(0, 0, -4);
  glEnd();
  std::vector<std::string> p = Calls("grDrawPoint");
  ASSERT_EQ(p.size(), 1u);
  EXPECT_NE(p[0].find("0.25, 0, 0, 0.25, 0, 0, 0.25}"), std::string::npos) << p[0];
}

// Faces reach Glide in window coordinates plus the snap bias, with colours
// clamped to 0..255 and the w-range depth; a face cut by the clipper is a
// fan whose diagonals are not antialiased.
TEST_F(GlideTextureTest, FaceVerticesAndClippedSmoothFans) {
  Open();
  glOrtho(-1, 1, -1, 1, -1, 1);
  glColor4f(2, -1, 0.5f, 1);
  KRV_glide_log_clear();
  glBegin(GL_TRIANGLES);
  glVertex3f(0, 0, -1);   // the centre; eye z -1 is clip z +1: w 65528
  glVertex3f(0.5f, 0, 1);  // clip z -1: w 1
  glVertex3f(0, 0.5f, 0);
  glEnd();
  std::vector<std::string> t = Calls("grDrawTriangle");
  ASSERT_EQ(t.size(), 1u);
  EXPECT_EQ(t[0].rfind("grDrawTriangle({524608, 524528, 0, 255, 0, 127.5, 0, 255, 1.52607e-05,", 0),
            0u)
      << t[0];
  EXPECT_NE(t[0].find("{524768, 524528, 0, 255, 0, 127.5, 0, 255, 1, "), std::string::npos) << t[0];

  glEnable(GL_POLYGON_SMOOTH);
  KRV_glide_log_clear();
  glBegin(GL_TRIANGLES);  // one corner past the right edge: a quadrilateral
  glVertex3f(0, 0, 0);
  glVertex3f(2, 0, 0);
  glVertex3f(0, 0.5f, 0);
  glEnd();
  std::vector<std::string> aa = Calls("grAADrawTriangle");
  ASSERT_EQ(aa.size(), 2u);
  EXPECT_NE(aa[0].find("}, 1, 1, 0)"), std::string::npos) << aa[0];
  EXPECT_NE(aa[1].find("}, 0, 1, 1)"), std::string::npos) << aa[1];
}

// Colours reach Glide as each component clamped to [0, 1] times 255, kept
// as floats, on faces, lines and points alike; a vertex the clipper makes
// carries the colour interpolated at its edge parameter.
TEST_F(GlideTextureTest, ColoursAreClampedTimes255AsFloats) {
  Open();
  glOrtho(-1, 1, -1, 1, -1, 1);
  const struct {
    float in[4];
    const char *out;  // red, green, blue of the vertex text, then alpha
  } cases[] = {
      {{0.5f, 0.3f, 0.1f, 0.25f}, "127.5, 76.5, 25.5, 0, 63.75,"},
      {{2.0f, -1.0f, 1.0f, 0.0f}, "255, 0, 255, 0, 0,"},
      {{1.0f / 255.0f, 0.999f, 0.0f, 1.0f}, "1, 254.745, 0, 0, 255,"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.out);
    glColor4fv(c.in);
    KRV_glide_log_clear();
    glBegin(GL_TRIANGLES);
    glVertex3f(0, 0, 0);
    glVertex3f(0.5f, 0, 0);
    glVertex3f(0, 0.5f, 0);
    glEnd();
    glBegin(GL_LINES);
    glVertex3f(0, 0, 0);
    glVertex3f(0.5f, 0.5f, 0);
    glEnd();
    glBegin(GL_POINTS);
    glVertex3f(0.25f, 0.25f, 0);
    glEnd();
    for (const char *fn : {"grDrawTriangle", "grDrawLine", "grDrawPoint"}) {
      std::vector<std::string> t = Calls(fn);
      ASSERT_EQ(t.size(), 1u) << fn;
      EXPECT_NE(t[0].find(std::string(", 0, ") + c.out), std::string::npos) << t[0];
    }
  }
  // Red 0 to 1 along an edge the right plane cuts halfway: the made vertex
  // has red 127.5, not a byte.
  KRV_glide_log_clear();
  glBegin(GL_TRIANGLES);
  glColor4f(0, 0, 0, 1);
  glVertex3f(0, -0.5f, 0);
  glColor4f(1, 0, 0, 1);
  glVertex3f(2, -0.5f, 0);
  glColor4f(0, 0, 0, 1);
  glVertex3f(0, 0.5f, 0);
  glEnd();
  std::string all;
  for (const std::string &t : Calls("grDrawTriangle")) all += t;
  EXPECT_NE(all.find("{524928, 524408, 0, 127.5, 0, 0, 0, 255,"), std::string::npos) << all;
}

// A block's texture, fog and lighting set-up waits for its first face that
// is neither turned away nor wholly outside the view: a face drawn after such
// faces of its block reaches the board exactly as when it is the block's
// only face, lit, textured and fogged.
TEST_F(GlideTextureTest, FaceAfterSkippedFacesOfItsBlockIsDrawnAsAlone) {
  Open();
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  Image(5, 8, 8);
  glEnable(GL_TEXTURE_2D);
  glMatrixMode(GL_PROJECTION);
  glFrustum(-1, 1, -1, 1, 1, 100);
  glMatrixMode(GL_MODELVIEW);
  glEnable(GL_LIGHTING);
  glEnable(GL_LIGHT0);
  glEnable(GL_FOG);
  glFogi(GL_FOG_MODE, GL_LINEAR);
  glFogf(GL_FOG_START, 2);
  glFogf(GL_FOG_END, 50);
  glEnable(GL_CULL_FACE);
  struct Case {
    const char *what;
    void (*skipped)();
  };
  const Case cases[] = {
      {"alone", nullptr},
      {"after a face turned away",
       [] {
         glNormal3f(0, 0, 1);
         glTexCoord2f(0.5f, 0.5f);
         glVertex3f(-1, -1, -5);
         glVertex3f(0, 1, -5);
         glVertex3f(1, -1, -5);
       }},
      {"after a face beyond the right plane",
       [] {
         glNormal3f(1, 0, 0);
         glTexCoord2f(0.25f, 0.75f);
         glVertex3f(20, -1, -5);
         glVertex3f(22, -1, -5);
         glVertex3f(21, 1, -5);
       }},
      {"after both",
       [] {
         glNormal3f(0, 1, 0);
         glVertex3f(-1, -1, -6);
         glVertex3f(0, 1, -6);
         glVertex3f(1, -1, -6);
         glVertex3f(20, -1, -6);
         glVertex3f(22, -1, -6);
         glVertex3f(21, 1, -6);
       }},
  };
  std::string alone;
  for (const Case &c : cases) {
    glNewList(1, GL_COMPILE);
    glBegin(GL_TRIANGLES);
    if (c.skipped) c.skipped();
    glNormal3f(0, 0, 1);
    glTexCoord2f(0, 0);
    glVertex3f(-1, -1, -4);
    glTexCoord2f(1, 0);
    glVertex3f(1, -1, -4);
    glTexCoord2f(0, 1);
    glVertex3f(0, 1, -4);
    glEnd();
    glEndList();
    // A face drawn before under other state leaves other set-up behind.
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_LIGHTING);
    glDisable(GL_FOG);
    glBegin(GL_TRIANGLES);
    glVertex3f(-1, -1, -9);
    glVertex3f(1, -1, -9);
    glVertex3f(0, 1, -9);
    glEnd();
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_LIGHTING);
    glEnable(GL_FOG);
    KRV_glide_log_clear();
    glCallList(1);
    std::vector<std::string> t = Calls("grDrawTriangle");
    ASSERT_EQ(t.size(), 1u) << c.what;
    if (!c.skipped) alone = t[0];
    EXPECT_EQ(t[0], alone) << c.what;
  }
}

// A list's block whose faces all turn away is passed over before anything
// is set up for it. Each input of the facing test changed between two calls
// of the list shows in the second, and a block damaged among turned-away
// faces still ends the list as it does when it is drawn.
TEST_F(GlideTextureTest, ListBlockTurnedAwayFollowsEachCullingInput) {
  Open();
  glMatrixMode(GL_PROJECTION);
  glFrustum(-1, 1, -1, 1, 1, 100);
  glMatrixMode(GL_MODELVIEW);
  glEnable(GL_CULL_FACE);
  glNewList(1, GL_COMPILE);
  glBegin(GL_TRIANGLES);  // both clockwise from the eye: their backs face it
  glVertex3f(-1, -1, -4);
  glVertex3f(0, 1, -4);
  glVertex3f(1, -1, -4);
  glVertex3f(-1, -1, -5);
  glVertex3f(0, 1, -5);
  glVertex3f(1, -1, -5);
  glEnd();
  glEndList();
  struct Case {
    const char *what;
    void (*set)();
    void (*reset)();
    int triangles;
  };
  const Case cases[] = {
      {"backs culled", [] {}, [] {}, 0},
      {"culling off", [] { glDisable(GL_CULL_FACE); }, [] { glEnable(GL_CULL_FACE); }, 2},
      {"fronts culled", [] { glCullFace(GL_FRONT); }, [] { glCullFace(GL_BACK); }, 2},
      {"clockwise in front", [] { glFrontFace(GL_CW); }, [] { glFrontFace(GL_CCW); }, 2},
      {"seen from behind",
       [] {
         glTranslatef(0, 0, -9);
         glRotatef(180, 0, 1, 0);
       },
       [] { glLoadIdentity(); }, 2},
  };
  for (const Case &c : cases) {
    KRV_glide_log_clear();
    glCallList(1);
    EXPECT_EQ(Count("grDrawTriangle"), 0) << c.what << ": before";
    c.set();
    KRV_glide_log_clear();
    glCallList(1);
    EXPECT_EQ(Count("grDrawTriangle"), c.triangles) << c.what;
    c.reset();
  }

  void *p = nullptr;
  ASSERT_EQ(0, RXK_prl_inq_list_pointer_temp(1, 16, &p));
  uint8_t *rec = (uint8_t *)p;
  ASSERT_EQ(prl_get_u32(rec), PRL_BLOCK_FACES);
  ASSERT_EQ(prl_get_u32(rec + 8), 2u);
  prl_put_u32(rec + 48 + 28, 7);  // the second face names a vertex past the block's
  for (bool cull : {true, false}) {
    if (!cull) glDisable(GL_CULL_FACE);
    KRV_glide_log_clear();
    krv_test::CaptureStreams cap(false, true);
    glCallList(1);
    cap.Stop();
    EXPECT_EQ(Count("grDrawTriangle"), 0) << cull;
    EXPECT_NE(std::string::npos, cap.Err().find("inconsistent payload")) << cull;
  }
}

// ---------------------------------------------------------------------------
// The toolkit's replay and list walk
// ---------------------------------------------------------------------------

void DrawSomething() {
  glEnable(GL_DEPTH_TEST);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glFrustum(-1, 1, -0.75, 0.75, 1, 100);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glColor4f(0.8f, 0.4f, 0.2f, 1);
  glBegin(GL_TRIANGLES);
  glVertex3f(-2, -1, -5);
  glVertex3f(2, -1, -5);
  glVertex3f(0, 2, -6);
  glEnd();
  glColor4f(0.1f, 0.9f, 0.1f, 1);
  glBegin(GL_LINES);
  glVertex3f(-3, 0, -4);
  glVertex3f(3, 0.5f, -4);
  glVertex3f(-3, -1, -4);
  glVertex3f(3, -0.5f, -4);
  glEnd();
  glPointSize(3);
  glBegin(GL_POINTS);
  glVertex3f(1, 1, -3);
  glVertex3f(-1, 1, -3);
  glEnd();
}

std::vector<uint16_t> Frame() {
  int w, h, pitch;
  const uint16_t *p = KRV_glide_buffer(0, GR_BUFFER_BACKBUFFER, &w, &h, &pitch);
  std::vector<uint16_t> out;
  for (int y = 0; p && y < h; y++) out.insert(out.end(), p + size_t(y) * pitch, p + size_t(y) * pitch + w);
  return out;
}

// A list's texture binding, environment and enable records, its own or a
// called list's: each of them changed between two blocks of one list shows
// in the second block as when the calls are made one by one, and a list that
// only changes them leaves the board as those calls would.
TEST_F(GlideTextureTest, ListTextureStateShowsInTheNextBlock) {
  Open();
  Image(5, 8, 8, 200);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  Image(6, 8, 8, 40);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glOrtho(-1, 1, -1, 1, -1, 1);
  glColor4f(0.5f, 1, 0.25f, 1);
  auto reset = [] {
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glBindTexture(GL_TEXTURE_2D, 5);
    glEnable(GL_TEXTURE_2D);
  };
  auto tri = [](float x) {
    glBegin(GL_TRIANGLES);
    glTexCoord2f(0, 0);
    glVertex3f(x - 0.2f, -0.2f, 0);
    glTexCoord2f(1, 0);
    glVertex3f(x + 0.2f, -0.2f, 0);
    glTexCoord2f(0, 1);
    glVertex3f(x, 0.2f, 0);
    glEnd();
  };
  struct Case {
    const char *what;
    void (*change)();
    bool shows;
  };
  const Case cases[] = {
      {"binding", [] { glBindTexture(GL_TEXTURE_2D, 6); }, true},
      {"environment", [] { glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_DECAL); }, true},
      {"texturing off", [] { glDisable(GL_TEXTURE_2D); }, true},
      {"binding and back",
       [] {
         glBindTexture(GL_TEXTURE_2D, 6);
         glBindTexture(GL_TEXTURE_2D, 5);
       },
       false},
  };
  const size_t left = 240 * 640 + 128, right = 240 * 640 + 512, middle = 240 * 640 + 320;
  for (const Case &c : cases) {
    reset();
    glClear(GL_COLOR_BUFFER_BIT);
    tri(-0.6f);
    c.change();
    tri(0.6f);
    reset();
    c.change();
    tri(0);
    std::vector<uint16_t> one_by_one = Frame();

    glNewList(1, GL_COMPILE);
    tri(-0.6f);
    c.change();
    tri(0.6f);
    glEndList();
    glNewList(2, GL_COMPILE);
    c.change();
    glEndList();
    reset();
    glClear(GL_COLOR_BUFFER_BIT);
    glCallList(1);
    reset();
    glCallList(2);
    tri(0);
    std::vector<uint16_t> listed = Frame();

    glNewList(3, GL_COMPILE);
    tri(-0.6f);
    glCallList(2);
    tri(0.6f);
    glEndList();
    glNewList(4, GL_COMPILE);
    glCallList(2);
    glEndList();
    reset();
    glClear(GL_COLOR_BUFFER_BIT);
    glCallList(3);
    reset();
    glCallList(4);
    tri(0);
    std::vector<uint16_t> called = Frame();
    ASSERT_EQ(one_by_one.size(), size_t(640 * 480)) << c.what;
    EXPECT_TRUE(listed == one_by_one) << c.what;
    EXPECT_TRUE(called == one_by_one) << c.what;
    EXPECT_EQ(one_by_one[left] != one_by_one[right], c.shows) << c.what;
    EXPECT_EQ(one_by_one[middle], one_by_one[right]) << c.what;
  }
}

TEST_F(GlideTextureTest, ToolkitReplayDrawsWhatCallListDraws) {
  Open();
  glNewList(1, GL_COMPILE);
  DrawSomething();
  glEndList();
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glCallList(1);
  std::vector<uint16_t> a = Frame();
  KRV_glide_counters c1 = KRV_glide_get_counters(0);
  EXPECT_GT(c1.lines, 0u);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  EXPECT_EQ(RXI_prl_call_list(1), 0);
  std::vector<uint16_t> b = Frame();
  KRV_glide_counters c2 = KRV_glide_get_counters(0);
  EXPECT_EQ(c2.lines - c1.lines, c1.lines);
  EXPECT_EQ(c2.triangles - c1.triangles, c1.triangles);
  ASSERT_EQ(a.size(), b.size());
  EXPECT_TRUE(a == b);
  // Lists 0 and 1-as-reserved and names past the table draw nothing.
  EXPECT_EQ(RXI_prl_call_list(0), 0);
  EXPECT_EQ(RXI_prl_call_list(12345678), 0);
}

// The record types of a list, in order (header and end record included).
std::vector<uint32_t> ListTypes(GLuint list) {
  std::vector<uint32_t> types;
  int offset = 0;
  for (int guard = 0; guard < 10000; guard++) {
    void *rec = nullptr;
    if (RXK_prl_inq_list_pointer(list, offset, &rec) != 0 || !rec) break;
    types.push_back(prl_get_u32((const uint8_t *)rec));
    int next = 0;
    if (RXK_prl_inq_list_offset(list, offset, &next) != 0) break;
    offset = next;
  }
  return types;
}

// Colours, normals and materials changed between primitives, and state
// calls that repeat what the list last set, give the same frame, byte for
// byte, drawn at once and from a list: the list keeps them per vertex in
// one block and records each state change once.
void LitPrimitives() {
  glEnable(GL_LIGHTING);
  glEnable(GL_LIGHT0);
  const float light[4] = {0.3f, 0.5f, 1.0f, 0.0f};
  glLightfv(GL_LIGHT0, GL_POSITION, light);
  for (int i = 0; i < 6; i++) {
    float x = -2.4f + 0.8f * float(i);
    const float diffuse[4] = {0.2f + 0.13f * float(i), 0.9f - 0.1f * float(i), 0.4f, 1.0f};
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, diffuse);
    glEnable(GL_LIGHTING);  // as the list last set it
    glNormal3f(0.1f * float(i), 0.2f, 1.0f);
    glBegin(GL_TRIANGLES);
    glVertex3f(x, -1, -5);
    glNormal3f(0, 0, 1);
    glVertex3f(x + 0.7f, -1, -5);
    glVertex3f(x + 0.3f, 1, -5.5f);
    glEnd();
  }
  glDisable(GL_LIGHTING);
  for (int i = 0; i < 4; i++) {
    glColor4f(0.25f * float(i), 1.0f - 0.2f * float(i), 0.5f, 1.0f);
    glBegin(GL_TRIANGLES);
    glVertex3f(-2.0f + float(i), -2.0f, -6);
    glColor4f(1, 1, 1, 1);
    glVertex3f(-1.4f + float(i), -2.0f, -6);
    glVertex3f(-1.7f + float(i), -1.2f, -6);
    glEnd();
  }
}

TEST_F(GlideTextureTest, ListOfChangingAttributesDrawsTheFrameOfTheCalls) {
  Open();
  glEnable(GL_DEPTH_TEST);
  glMatrixMode(GL_PROJECTION);
  glFrustum(-1, 1, -0.75, 0.75, 1, 100);
  glMatrixMode(GL_MODELVIEW);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  LitPrimitives();
  std::vector<uint16_t> calls = Frame();
  glNewList(3, GL_COMPILE);
  LitPrimitives();
  glEndList();
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glCallList(3);
  std::vector<uint16_t> listed = Frame();
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  ASSERT_EQ(RXI_prl_call_list(3), 0);
  std::vector<uint16_t> toolkit = Frame();
  ASSERT_EQ(calls.size(), size_t(640 * 480));
  EXPECT_TRUE(listed == calls);
  EXPECT_TRUE(toolkit == calls);
}

// Two faces that share an edge and face opposite ways (a front face on the
// right, a back face on the left), every vertex with the normal towards the
// viewer: lit, the shared vertices are bright on the front face and dark on
// the back one. The toolkit's replay of the block gives the frame of the
// faces sent one by one through the entries, whichever face comes first,
// with lighting on or off and culling on or off.
TEST_F(GlideTextureTest, ToolkitReplayOfFacesSharingAVertexEqualsFaceByFace) {
  Open();
  const float pos[4][3] = {{0, -1, -5}, {0, 1, -5}, {1, 0, -5}, {-1, 0, -5}};
  const uint32_t front[3] = {0, 2, 1}, back[3] = {0, 3, 1};
  float verts[4 * 6];
  for (int i = 0; i < 4; i++) {
    for (int k = 0; k < 3; k++) verts[i * 6 + k] = pos[i][k];
    verts[i * 6 + 3] = 0;
    verts[i * 6 + 4] = 0;
    verts[i * 6 + 5] = 1;
  }
  const struct {
    bool front_first, lighting, cull;
  } cases[] = {
      {true, true, false}, {false, true, false}, {true, false, false},
      {true, true, true},  {false, true, true},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.front_first ? "front first" : "back first") +
                 (c.lighting ? ", lit" : ", unlit") + (c.cull ? ", culled" : ""));
    PrlFace faces[2];
    const uint32_t *order[2] = {c.front_first ? front : back, c.front_first ? back : front};
    for (int f = 0; f < 2; f++) {
      for (int k = 0; k < 3; k++) faces[f].idx[k] = order[f][k];
      RXP_prl_compute_plane_tri(pos[order[f][0]], pos[order[f][1]], pos[order[f][2]], faces[f].plane);
    }
    PrimitiveBlock block = {};
    block.type = PRL_BLOCK_FACES;
    block.face_count = 2;
    block.faces = faces;
    block.vertex_count = 4;
    block.stride = 6;
    block.off_pos = 0;
    block.off_normal = 3;
    block.off_tex = block.off_color = block.off_ambient = block.off_diffuse = -1;
    block.off_emission = block.off_specular = block.off_shininess = -1;
    block.vertices = verts;
    glNewList(9, GL_COMPILE);
    RXI_prl_dl_faces(&block);
    glEndList();

    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glFrustum(-1, 1, -0.75, 0.75, 1, 100);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    const float light[4] = {0, 0, 1, 0};
    glLightfv(GL_LIGHT0, GL_POSITION, light);
    glEnable(GL_LIGHT0);
    if (c.lighting) glEnable(GL_LIGHTING); else glDisable(GL_LIGHTING);
    if (c.cull) glEnable(GL_CULL_FACE); else glDisable(GL_CULL_FACE);
    glColor4f(0.8f, 0.6f, 0.4f, 1.0f);

    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    ASSERT_EQ(RXI_prl_call_list(9), 0);
    std::vector<uint16_t> replayed = Frame();

    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    for (const uint32_t *face : order) {
      glBegin(GL_TRIANGLES);
      for (int k = 0; k < 3; k++) {
        glNormal3fv(verts + face[k] * 6 + 3);
        glVertex3fv(verts + face[k] * 6);
      }
      glEnd();
    }
    std::vector<uint16_t> one_by_one = Frame();
    ASSERT_EQ(one_by_one.size(), size_t(640 * 480));
    EXPECT_TRUE(replayed == one_by_one);
    // Near the shared edge, on either side of it: the front face is lit,
    // the back face gets the ambient light only (or is culled).
    const size_t row = 240 * 640, right = row + 320 + 8, left = row + 320 - 8;
    if (c.lighting) {
      EXPECT_NE(one_by_one[left], one_by_one[right]);
    }
    glDeleteLists(9, 1);
  }
  glDisable(GL_LIGHTING);
  glDisable(GL_CULL_FACE);
}

// A list compiled while the toolkit's replay runs records what the replay
// calls, not a call of the replayed list, and draws nothing under
// GL_COMPILE. Its blocks come from the elements sent one by one through the
// entries; replayed, they give the frame the blocks drawn at once give.
TEST_F(GlideTextureTest, ToolkitReplayIntoACompiledListRecordsItsCalls) {
  Open();
  glNewList(1, GL_COMPILE);
  DrawSomething();
  glEndList();
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  ASSERT_EQ(RXI_prl_call_list(1), 0);
  std::vector<uint16_t> at_once = Frame();

  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  std::vector<uint16_t> cleared = Frame();
  KRV_glide_counters before = KRV_glide_get_counters(0);
  glNewList(2, GL_COMPILE);
  ASSERT_EQ(RXI_prl_call_list(1), 0);
  glEndList();
  KRV_glide_counters after = KRV_glide_get_counters(0);
  EXPECT_EQ(after.triangles, before.triangles);
  EXPECT_EQ(after.lines, before.lines);
  EXPECT_TRUE(Frame() == cleared);

  std::vector<uint32_t> types = ListTypes(2);
  EXPECT_EQ(std::count(types.begin(), types.end(), uint32_t(RXK_PRL_OP_glCallList)), 0);
  EXPECT_GT(std::count(types.begin(), types.end(), uint32_t(RXK_PRL_OP_FACES)), 0);
  EXPECT_GT(std::count(types.begin(), types.end(), uint32_t(RXK_PRL_OP_LINES)), 0);
  EXPECT_GT(std::count(types.begin(), types.end(), uint32_t(RXK_PRL_OP_POINTS)), 0);

  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glCallList(2);
  std::vector<uint16_t> one_by_one = Frame();
  ASSERT_EQ(one_by_one.size(), at_once.size());
  EXPECT_TRUE(one_by_one == at_once);
}

// Record types the toolkit's replay does not replay end it with the
// unknown-type message: nothing after them is drawn. The library's own
// replay goes past them.
TEST_F(GlideTextureTest, ToolkitReplayStopsAtTypesItDoesNotReplay) {
  Open();
  const std::vector<uint8_t> texels(4 * 4 * 3, 255);
  const struct {
    int type;
    std::function<void()> record;
  } cases[] = {
      {RXK_PRL_OP_glClearIndex, [] { glClearIndex(1.0f); }},
      {RXK_PRL_OP_glLineStipple, [] { glLineStipple(1, 0xF0F0); }},
      {RXK_PRL_OP_glTexSubImage2D,
       [&] { glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 4, 4, GL_RGB, GL_UNSIGNED_BYTE, texels.data()); }},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.type);
    glNewList(7, GL_COMPILE);
    c.record();
    DrawSomething();
    glEndList();
    glGetError();
    KRV_glide_counters c0 = KRV_glide_get_counters(0);
    krv_test::CaptureStreams cap;
    ASSERT_EQ(RXI_prl_call_list(7), 0);
    cap.Stop();
    KRV_glide_counters c1 = KRV_glide_get_counters(0);
    EXPECT_EQ(c1.triangles, c0.triangles);
    EXPECT_NE(cap.Err().find("unknown display list record type = " + std::to_string(c.type) + "\n"),
              std::string::npos)
        << cap.Err();
    glCallList(7);
    KRV_glide_counters c2 = KRV_glide_get_counters(0);
    EXPECT_GT(c2.triangles, c1.triangles);
  }
}

TEST_F(GlideTextureTest, ListWalk) {
  Open();
  GLuint base = glGenLists(2);
  glNewList(base, GL_COMPILE);
  glEnable(GL_FOG);
  glEndList();
  void *rec = (void *)1;
  EXPECT_EQ(RXK_prl_inq_list_pointer(base + 1, 0, &rec), 0);  // reserved, empty
  EXPECT_EQ(rec, nullptr);
  EXPECT_EQ(RXK_prl_inq_list_pointer(base, -1, &rec), -1);
  int next = -1;
  ASSERT_EQ(RXK_prl_inq_list_offset(base, 0, &next), 0);
  ASSERT_EQ(RXK_prl_inq_list_pointer(base, next, &rec), 0);
  EXPECT_EQ(prl_get_u32((const uint8_t *)rec), uint32_t(RXK_PRL_OP_glEnable));
  ASSERT_EQ(RXK_prl_inq_list_offset(base, next, &next), 0);  // the end record
  EXPECT_EQ(RXK_prl_inq_list_offset(base, next, &next), -1);
  EXPECT_EQ(next, 0);
  char buffer[RXK_PRL_LE_NAME_BYTES];
  const char *name = nullptr;
  EXPECT_EQ(RXK_prl_inq_le_name(buffer, 56, &name), 0);
  EXPECT_STREQ(name, "unknown_op_056");
}

// The board's texture state as the refresh sets it: each TMU's source,
// filters, clamps and combine, the colour and alpha combine, the STW hint.
std::vector<int> BoardTextureState() {
  const KRV_glide_state *s = KRV_glide_get_state();
  std::vector<int> v = {s->cc_function, s->cc_factor, s->cc_local,    s->cc_other,
                        s->cc_invert,   s->ac_function, s->ac_factor, s->ac_local,
                        s->ac_other,    s->ac_invert,   int(s->stw_hint)};
  for (const KRV_glide_tmu_state &t : s->tmu) {
    for (int x : {int(t.start_address), int(t.even_odd), int(t.info.smallLod),
                  int(t.info.largeLod), int(t.info.aspectRatio), int(t.info.format), t.sourced,
                  t.rgb_function, t.rgb_factor, t.alpha_function, t.alpha_factor, t.min_filter,
                  t.mag_filter, t.clamp_s, t.clamp_t, t.mipmap_mode, t.lod_blend, t.ncc_table})
      v.push_back(x);
  }
  return v;
}

// A refresh whose inputs are those of the last one leaves the board alone
// (display lists bind their texture again at every group of faces), and
// every change between two refreshes still reaches the board: after each
// step the board holds what a refresh from scratch gives.
TEST_F(GlideTextureTest, RefreshSkipsOnlyWhenTheBoardIsAsItLeftIt) {
  Open(KRV_glide_profile_voodoo2(4, 1));
  Image(1, 64, 64, 50);
  Image(2, 32, 32, 150);
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, 1);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);

  // The same binding and environment again: nothing reaches the board.
  KRV_glide_log_clear();
  glBindTexture(GL_TEXTURE_2D, 1);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  glEnable(GL_TEXTURE_2D);
  EXPECT_EQ(KRV_glide_log_count(), 0);

  struct Step {
    const char *what;
    void (*run)();
  };
  const Step steps[] = {
      {"another texture", [] { glBindTexture(GL_TEXTURE_2D, 2); }},
      {"back to the first", [] { glBindTexture(GL_TEXTURE_2D, 1); }},
      {"decal", [] { glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_DECAL); }},
      {"modulate", [] { glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE); }},
      {"texturing off", [] { glDisable(GL_TEXTURE_2D); }},
      {"texturing on", [] { glEnable(GL_TEXTURE_2D); }},
      {"nearest", [] { glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST); }},
      {"clamp", [] { glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP); }},
      {"mipmaps", [] {
         glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
         std::vector<uint8_t> px(16 * 16 * 3, 77);
         gluBuild2DMipmaps(GL_TEXTURE_2D, GL_RGB, 16, 16, GL_RGB, GL_UNSIGNED_BYTE, px.data());
       }},
      {"a new image", [] { Image(1, 128, 32, 20); }},
      {"state system off", [] { RXI_prl_txr_set_state_system(0); }},
      {"state system on", [] { RXI_prl_txr_set_state_system(1); }},
      {"deleted while bound", [] {
         GLuint one = 1;
         glDeleteTextures(1, &one);
         glBindTexture(GL_TEXTURE_2D, 2);
       }},
      {"texture memory filled past the bound one", [] {
         // 1 MB a TMU: these push texture 2 out of its place.
         for (GLuint n = 10; n < 30; n++) Image(n, 256, 256, uint8_t(n));
         glBindTexture(GL_TEXTURE_2D, 2);
       }},
  };
  for (const Step &step : steps) {
    SCOPED_TRACE(step.what);
    step.run();
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    // What a display list does before its faces: bind the texture it draws
    // with again.
    const GLuint bound = prl_cur_unit(prlGc)->bound_name[PRL_BIND_2D];
    glBindTexture(GL_TEXTURE_2D, bound);
    const std::vector<int> after = BoardTextureState();
    // A refresh from scratch: through a texture never defined (which takes
    // texturing off the board) and back.
    glBindTexture(GL_TEXTURE_2D, 99);
    glBindTexture(GL_TEXTURE_2D, bound);
    EXPECT_EQ(after, BoardTextureState());
    if (bound && RXP_prl_get_texture_handle(bound)->device_data) {
      EXPECT_TRUE(Tex(bound)->residency.unit_slot[0].resident);
    }
  }
}


// Index of the first logged call that starts with `prefix`, -1 when none.
int LogIndex(const char *prefix) {
  for (int i = 0; i < KRV_glide_log_count(); i++)
    if (std::strncmp(KRV_glide_log_entry(i), prefix, std::strlen(prefix)) == 0) return i;
  return -1;
}

// The colour combine is set before the TMUs only while the board draws
// untextured; with a texture combine in place the TMUs come first. Every
// refresh still sets the combine: the environment mode and texturing off
// reach the board.
TEST_F(GlideTextureTest, CombineGoesFirstOnlyWhileTheBoardDrawsUntextured) {
  Open(KRV_glide_profile_voodoo2(4, 2));
  Image(1, 64, 64, 50);
  Image(2, 32, 32, 150);
  glBindTexture(GL_TEXTURE_2D, 1);
  glDisable(GL_TEXTURE_2D);
  ASSERT_EQ(rxp_glide_units[0].texture_combine_active, 0);

  struct Step {
    const char *what;
    void (*run)();
    const char *combine;  // the colour combine sent
    bool combine_first;   // before the TMU sources
    int active_after;
  };
  const Step steps[] = {
      {"texturing on", [] { glEnable(GL_TEXTURE_2D); }, "guColorCombineFunction(6)", true, 1},
      {"decal", [] { glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_DECAL); },
       "guColorCombineFunction(4)", false, 1},
      {"another texture", [] { glBindTexture(GL_TEXTURE_2D, 2); }, "guColorCombineFunction(4)",
       false, 1},
      {"modulate", [] { glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE); },
       "guColorCombineFunction(6)", false, 1},
      {"texturing off", [] { glDisable(GL_TEXTURE_2D); }, "guColorCombineFunction(2)", false, 0},
      {"texturing on again", [] { glEnable(GL_TEXTURE_2D); }, "guColorCombineFunction(6)", true,
       1},
  };
  for (const Step &step : steps) {
    SCOPED_TRACE(step.what);
    KRV_glide_log_clear();
    step.run();
    const int combine = LogIndex(step.combine), hint = LogIndex("grHints(");
    const int source = LogIndex("grTexSource(");
    ASSERT_GE(combine, 0);
    ASSERT_GE(hint, 0);
    EXPECT_EQ(LogIndex("guColorCombineFunction("), combine);
    EXPECT_EQ(combine < hint, step.combine_first);
    if (source >= 0) {
      EXPECT_EQ(combine < source, step.combine_first);
    }
    EXPECT_EQ(rxp_glide_units[0].texture_combine_active, step.active_after);
  }
}

}  // namespace
