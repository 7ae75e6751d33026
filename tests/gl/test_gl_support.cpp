// Support library: matrix helpers, the timer on the platform clock, the
// operating-system string, image scaling and case-folding compares.

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <strings.h>

#include <cmath>
#include <string>

#include "gl_test_util.h"
#include "prl_timer.h"
#include "win32.h"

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

// Without a performance counter the timer runs on the multimedia timer's
// 32-bit milliseconds, which wrap; without its 1 ms period either, the
// set-up fails and every reading reports the failure.
TEST(GlSupport, TimerFallsBackToTheMultimediaTimer) {
  // 100 ms before the millisecond count wraps at 2^32.
  krv_test::FakeClock clock(((1ull << 32) - 100) * (PLAT_CLOCK_FREQUENCY / 1000));
  prl_timer_reset();
  W32_test_fail_performance_counter(true);
  krv_test::CaptureStreams cap(false, true);
  double s0 = -1, s1 = -1, res = 0;
  ASSERT_EQ(0, R_timer_inq_time(&s0));
  cap.Stop();
  EXPECT_EQ("timer: time_init_clock_hp_win32: QueryPerformanceFrequency failed\n", cap.Err());
  PLAT_clock_advance(PLAT_CLOCK_FREQUENCY * 3 / 10);
  ASSERT_EQ(0, R_timer_inq_time(&s1));
  EXPECT_NEAR(0.3, s1 - s0, 1e-9);
  EXPECT_EQ(0, time_inq_resolution(&res));
  EXPECT_DOUBLE_EQ(1e9, res);
  EXPECT_EQ(0, time_facility_shutdown());
  prl_timer_reset();

  W32_test_fail_time_begin_period(true);
  krv_test::CaptureStreams cap2(false, true);
  EXPECT_EQ(-1, time_facility_init());
  cap2.Stop();
  EXPECT_EQ(
      "timer: time_init_clock_hp_win32: QueryPerformanceFrequency failed\n"
      "timer: time_init_clock_regular: timeBeginPeriod failed\n",
      cap2.Err());
  PLAT_clock_advance(PLAT_CLOCK_FREQUENCY);
  s1 = -1;
  EXPECT_EQ(-1, R_timer_inq_time(&s1));
  EXPECT_EQ(0.0, s1);
  EXPECT_EQ(-1, time_inq_resolution(&res));
  EXPECT_DOUBLE_EQ(1e10, res);
  W32_test_fail_performance_counter(false);
  W32_test_fail_time_begin_period(false);
  prl_timer_reset();
}

struct CaseCase {
  const char *a, *b;
  size_t n;  // 0: the whole strings
  int sign;
};
const CaseCase case_cases[] = {
    {"Default", "dEFAULT", 0, 0},
    {"abc", "abd", 0, -1},
    {"ABCx", "abcy", 3, 0},
    {"ABCx", "abcy", 4, -1},
    {"b", "A", 0, 1},
    {"ab", "abc", 0, -1},     // a string's end sorts first
    {"ab\0x", "AB\0y", 5, 0},  // nothing after a NUL is looked at
    {"[", "{", 0, -1},          // only letters fold: '[' and '{' stay apart
    {"\xC9", "\xE9", 0, -1},  // bytes above ASCII never fold
    {"Z", "a", 0, 1},
    {"", "", 0, 0},
    {"x", "y", 0, -1},
};

int Sign(int v) { return v < 0 ? -1 : v > 0 ? 1 : 0; }

void CaseFoldingTestAnchor() {}

TEST(GlSupport, CaseFoldingCompare) {
  for (const CaseCase &c : case_cases) {
    SCOPED_TRACE(std::string(c.a) + " / " + c.b);
    int r = c.n ? strncasecmp(c.a, c.b, c.n) : strcasecmp(c.a, c.b);
    EXPECT_EQ(c.sign, Sign(r));
  }
}

// The compares the program calls by the C names are the library's, not the
// C library's: their address lies in this program.
TEST(GlSupport, CaseFoldingComparesAreTheLibrarysOwn) {
  Dl_info self{}, mine{}, mine_n{};
  ASSERT_NE(0, dladdr(reinterpret_cast<void *>(&CaseFoldingTestAnchor), &self));
  ASSERT_NE(0, dladdr(reinterpret_cast<void *>(&strcasecmp), &mine));
  ASSERT_NE(0, dladdr(reinterpret_cast<void *>(&strncasecmp), &mine_n));
  EXPECT_STREQ(self.dli_fname, mine.dli_fname);
  EXPECT_STREQ(self.dli_fname, mine_n.dli_fname);
}

TEST(GlSupport, OsString) {
  char buf[80];
  EXPECT_EQ(-1, RXI_sys_inq_os_string(79, buf, 1));
  EXPECT_EQ(0, RXI_sys_inq_os_string(80, buf, 1));
  EXPECT_STREQ("Win95", buf);
}

// The system's name and version as the library describes it, from the
// version record the platform reports.
TEST(GlSupport, OsStringNamesTheSystem) {
  struct Case {
    DWORD platform, major, minor, build;
    std::string service_pack;
    int short_flag;
    const char *text;
    int result;
  };
  const std::string sp58(58, 'x'), sp59(59, 'x');
  const Case cases[] = {
      {1, 4, 0, 0x040003B6, "", 0, "Win95 4.0 build 950", 0},
      {1, 4, 0, 0x040003B6, "", 1, "Win95", 0},
      // The family keeps the version in the build's high word: not printed.
      {1, 4, 10, 0x040A07CE, " A ", 0, "Win98 4.10 build 1998 A", 0},
      {1, 4, 10, 0x040A07CE, " A ", 1, "Win98", 0},
      {2, 4, 0, 1381, "Service Pack 3", 0, "WinNT 4.0 build 1381 Service Pack 3", 0},
      {2, 5, 1, 70000, "  ", 0, "WinNT 5.1 build 70000", 0},
      {0, 1, 30, 0, "", 0, "Win32s 1.30 build 0", 0},
      {7, 6, 0, 1, "", 1, "Win32_unknown", 0},
      // 20 characters of name and version, a blank and the service pack: 79
      // characters fit the 80-byte buffer, 80 do not and leave the pack out.
      {2, 4, 0, 1381, sp58, 0, nullptr, 0},
      {2, 4, 0, 1381, sp59, 0, "WinNT 4.0 build 1381", -1},
  };
  for (const Case &c : cases) {
    W32_test_set_version(c.platform, c.major, c.minor, c.build, c.service_pack.c_str());
    char buf[80] = {};
    std::string want = c.text ? c.text : "WinNT 4.0 build 1381 " + c.service_pack;
    EXPECT_EQ(c.result, RXI_sys_inq_os_string(80, buf, c.short_flag)) << want;
    EXPECT_EQ(want, buf);
  }
  W32_test_reset_version();
  // A failing version query and a short buffer.
  char buf[80] = "x";
  EXPECT_EQ(-1, RXI_sys_inq_os_string(79, buf, 0));
  EXPECT_STREQ("x", buf);
  W32_test_fail_get_version(true);
  EXPECT_EQ(-1, RXI_sys_inq_os_string(80, buf, 1));
  EXPECT_STREQ("Win32", buf);
  W32_test_reset_version();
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
