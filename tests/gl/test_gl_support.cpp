// Support library: matrix helpers, the timer on the platform clock, image
// scaling and case-folding compares.

#include <gtest/gtest.h>

#include <cmath>

#include "gl_test_util.h"
#include "prl_timer.h"

TEST(GlSupport, RotationAboutCoordinateAxes) {
  float m[16], out[3];
  const float p[3] = {1, 0, 0};
  ASSERT_EQ(0, R_mat_compose_R_from_axis(90, 0, 0, 1, m));
  R_mat_mult_by_vector_special(p, m, out);
  EXPECT_NEAR(0, out[0], 1e-6);
  EXPECT_NEAR(1, out[1], 1e-6);
  ASSERT_EQ(0, R_mat_compose_R_from_axis(90, 0, 0, -1, m));
  R_mat_mult_by_vector_special(p, m, out);
  EXPECT_NEAR(-1, out[1], 1e-6);
  EXPECT_EQ(-1, R_mat_compose_R_from_axis(30, 0, 0, 0, m));
  EXPECT_EQ(1, R_mat_inq_if_identity(m));
}

TEST(GlSupport, RotationAboutAnyAxisMatchesAxisAngle) {
  // 120 degrees about (1,1,1) cycles the coordinate axes: x -> y.
  float m[16], out[3];
  const float p[3] = {1, 0, 0};
  ASSERT_EQ(0, R_mat_compose_R_from_axis(120, 1, 1, 1, m));
  R_mat_mult_by_vector_special(p, m, out);
  EXPECT_NEAR(0, out[0], 1e-5);
  EXPECT_NEAR(1, out[1], 1e-5);
  EXPECT_NEAR(0, out[2], 1e-5);
}

TEST(GlSupport, InvertScaleRotationTranslation) {
  float r[16], inv[16];
  R_mat_compose_R_from_axis(90, 0, 0, 1, r);
  r[12] = 5;
  R_mat_invert_SRT(r, inv);
  float p[3] = {1, 2, 3}, q[3], back[3];
  R_mat_mult_by_vector_special(p, r, q);
  R_mat_mult_by_vector_special(q, inv, back);
  for (int i = 0; i < 3; i++) EXPECT_NEAR(p[i], back[i], 1e-5);
  float s[16] = {2, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  R_mat_invert_SRT(s, inv);
  EXPECT_EQ(0.5f, inv[0]);
}

TEST(GlSupport, TimerCountsWrapOnlyOnLargeFall) {
  PrlTimer t;
  prl_timer_setup(&t, 32, 1000.0, 0xFFFFFF00u);
  EXPECT_EQ(0.0, prl_timer_step(&t, 0xFFFFFF00u));
  // The counter wraps: 0x200 ticks pass.
  EXPECT_DOUBLE_EQ(0x200 / 1000.0, prl_timer_step(&t, 0x100));
  EXPECT_EQ(1, t.wraps);
  // A small fall is not a wrap and time does not go back.
  EXPECT_DOUBLE_EQ(0x200 / 1000.0, prl_timer_step(&t, 0xF0));
  EXPECT_EQ(1, t.wraps);
  EXPECT_DOUBLE_EQ(0x210 / 1000.0, prl_timer_step(&t, 0x110));
}

TEST(GlSupport, TimerFollowsThePlatformClock) {
  krv_test::FakeClock clock(1000);
  prl_timer_reset();
  double s0 = -1, s1 = -1, res = 0;
  ASSERT_EQ(0, R_timer_inq_time(&s0));
  PLAT_clock_advance(PLAT_CLOCK_FREQUENCY / 4);
  ASSERT_EQ(0, R_timer_inq_time(&s1));
  EXPECT_DOUBLE_EQ(0.25, s1 - s0);
  EXPECT_EQ(0, time_inq_resolution(&res));
  EXPECT_DOUBLE_EQ(1000.0, res);
  prl_timer_reset();
}

TEST(GlSupport, CaseFoldingCompare) {
  EXPECT_EQ(0, prl_strcasecmp("Default", "dEFAULT"));
  EXPECT_LT(prl_strcasecmp("abc", "abd"), 0);
  EXPECT_EQ(0, prl_strncasecmp("ABCx", "abcy", 3));
  EXPECT_GT(prl_strcasecmp("b", "A"), 0);
}

TEST(GlSupport, OsString) {
  char buf[80];
  EXPECT_EQ(-1, RXI_sys_inq_os_string(79, buf, 1));
  EXPECT_EQ(0, RXI_sys_inq_os_string(80, buf, 1));
  EXPECT_STREQ("Win95", buf);
}

TEST_F(GlTest, ScaleImageAveragesBoxes) {
  GLubyte in[16], out[4] = {};
  for (int i = 0; i < 16; i++) in[i] = GLubyte(i * 10);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  ASSERT_EQ(0, gluScaleImage(GL_LUMINANCE, 4, 4, GL_UNSIGNED_BYTE, in, 2, 2, GL_UNSIGNED_BYTE, out));
  // Top-left block: 0, 10, 40, 50 -> 25.
  EXPECT_EQ((std::vector<GLubyte>{25, 45, 105, 125}), std::vector<GLubyte>(out, out + 4));
  EXPECT_EQ(GLU_INVALID_VALUE, gluScaleImage(GL_COLOR_INDEX, 4, 4, GL_UNSIGNED_BYTE, in, 2, 2,
                                             GL_UNSIGNED_BYTE, out));
  EXPECT_EQ(GLU_INVALID_ENUM,
            gluScaleImage(0x1234, 4, 4, GL_UNSIGNED_BYTE, in, 2, 2, GL_UNSIGNED_BYTE, out));
}

TEST_F(GlTest, ScaleImageCopiesEqualSizeWithPadding) {
  const GLubyte in[8] = {1, 2, 3, 0, 4, 5, 6, 0};  // 3-byte rows padded to 4
  GLubyte out[8] = {9, 9, 9, 9, 9, 9, 9, 9};
  ASSERT_EQ(0, gluScaleImage(GL_RGB, 1, 2, GL_UNSIGNED_BYTE, in, 1, 2, GL_UNSIGNED_BYTE, out));
  EXPECT_EQ((std::vector<GLubyte>{1, 2, 3, 0, 4, 5, 6, 0}), std::vector<GLubyte>(out, out + 8));
}

TEST_F(GlTest, Build2DMipmapsLoadsEveryLevel) {
  std::vector<GLubyte> img(300 * 100 * 3 + 400, 128);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  EXPECT_EQ(0, gluBuild2DMipmaps(GL_TEXTURE_2D, 3, 300, 100, GL_RGB, GL_UNSIGNED_BYTE, img.data()));
  std::vector<std::string> levels = PRL_rec_find("tex_image");
  ASSERT_EQ(9u, levels.size());
  EXPECT_EQ(0u, levels[0].find("tex_image 0xde1 0 3 256x64"));
  EXPECT_EQ(0u, levels[8].find("tex_image 0xde1 8 3 1x1"));
  EXPECT_EQ(GLU_INVALID_ENUM,
            gluBuild2DMipmaps(GL_TEXTURE_2D, 3, 4, 4, GL_RGB, GL_BITMAP, img.data()));
  EXPECT_STREQ("invalid enumerant", (const char *)gluErrorString(GL_INVALID_ENUM));
  EXPECT_STREQ("unknown OpenGL error", (const char *)gluErrorString(100900));
}
