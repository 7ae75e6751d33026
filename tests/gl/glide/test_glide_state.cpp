// GL state on Glide: what each executor and realiser leaves on the board,
// the whole-state push, clears, strings and bitmaps.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "glide_test_support.h"
#include "win32.h"

namespace {

using glide_test::GlideBackendTest;

class GlideStateTest : public GlideBackendTest {
 protected:
  void Open(KRV_glide_board_profile board = KRV_glide_profile_voodoo2(4, 2)) {
    ASSERT_EQ(Start1(board), 0);
    ASSERT_EQ(RXI_prl_fbf_set_resolution(0, 640, 480), 0);
    ASSERT_EQ(RXI_prl_init_unit(0), 0);
    KRV_glide_log_clear();
  }
  static const KRV_glide_state &S() { return *KRV_glide_get_state(); }
};

// Blending and the alpha test reach the board only while enabled; disabled
// stages pass every fragment unchanged.
TEST_F(GlideStateTest, BlendAndAlphaTestFollowTheirEnables) {
  Open();
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glAlphaFunc(GL_GREATER, 0.5f);
  EXPECT_EQ(S().blend_rgb_sf, GR_BLEND_ONE);
  EXPECT_EQ(S().blend_rgb_df, GR_BLEND_ZERO);
  EXPECT_EQ(S().alpha_test_function, GR_CMP_ALWAYS);
  glEnable(GL_BLEND);
  glEnable(GL_ALPHA_TEST);
  EXPECT_EQ(S().blend_rgb_sf, GR_BLEND_SRC_ALPHA);
  EXPECT_EQ(S().blend_rgb_df, GR_BLEND_ONE_MINUS_SRC_ALPHA);
  EXPECT_EQ(S().alpha_test_function, GR_CMP_GREATER);
  EXPECT_EQ(S().alpha_test_ref, 127);
  glBlendFunc(GL_ONE, GL_SRC_ALPHA_SATURATE);  // accepted
  EXPECT_EQ(S().blend_rgb_df, GR_BLEND_ALPHA_SATURATE);
  glDisable(GL_BLEND);
  glDisable(GL_ALPHA_TEST);
  EXPECT_EQ(S().blend_rgb_sf, GR_BLEND_ONE);
  EXPECT_EQ(S().blend_rgb_df, GR_BLEND_ZERO);
  EXPECT_EQ(S().alpha_test_function, GR_CMP_ALWAYS);
}

TEST_F(GlideStateTest, BadArgumentsRecordErrorsAndKeepState) {
  Open();
  struct Case {
    void (*call)();
    GLenum error;
  } cases[] = {
      {[] { glBlendFunc(GL_SRC_COLOR, GL_ZERO); }, GL_INVALID_ENUM},
      {[] { glBlendFunc(GL_ONE, GL_SRC_ALPHA_SATURATE + 1); }, GL_INVALID_ENUM},
      {[] { glAlphaFunc(GL_NEVER - 1, 0.0f); }, GL_INVALID_ENUM},
      {[] { glDepthFunc(GL_ALWAYS + 1); }, GL_INVALID_ENUM},
      {[] { glBitmap(-1, 1, 0, 0, 0, 0, nullptr); }, GL_INVALID_VALUE},
  };
  for (const Case &c : cases) {
    KRV_glide_log_clear();
    c.call();
    EXPECT_EQ(glGetError(), c.error);
    EXPECT_EQ(KRV_glide_log_count(), 0);
  }
  EXPECT_EQ(prlGc->a.colorbuf.blend_src, GLenum(GL_ONE));
  EXPECT_EQ(prlGc->a.depth.func, GLenum(GL_LESS));
}

// The push restores every state the board may have lost: the depth-test
// and fog enables with their modes, and the alpha reference as given.
TEST_F(GlideStateTest, StatePushSendsEnablesAndTheAlphaReference) {
  Open();
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_FOG);
  glEnable(GL_ALPHA_TEST);
  glAlphaFunc(GL_GEQUAL, 0.75f);
  grDepthBufferMode(GR_DEPTHBUFFER_DISABLE);
  grFogMode(GR_FOG_DISABLE);
  grAlphaTestFunction(GR_CMP_ALWAYS);
  grAlphaTestReferenceValue(0);
  RXP_prl_context_init_hw();
  EXPECT_EQ(S().depth_mode, GR_DEPTHBUFFER_WBUFFER);
  EXPECT_EQ(S().depth_mask, 1);
  EXPECT_EQ(S().fog_mode, GR_FOG_WITH_TABLE);
  EXPECT_EQ(S().alpha_test_function, GR_CMP_GEQUAL);
  EXPECT_EQ(S().alpha_test_ref, 191);
}

// The context keeps the alpha reference as the caller gave it; only the
// board's copy is scaled to 0..255 (and clamped there).
TEST_F(GlideStateTest, AlphaReferenceIsKeptAsGiven) {
  Open();
  glEnable(GL_ALPHA_TEST);
  // The integer query scales the reference to the full integer range.
  struct {
    float ref;
    GLint integer;
    int board;
  } cases[] = {{0.5f, 1073741823, 127},
               {0.25f, 536870911, 63},
               {0.999f, 2145336191, 254},
               {1.5f, 2147483647, 255},
               {-0.5f, -1073741823, 0}};
  for (const auto &c : cases) {
    glAlphaFunc(GL_GREATER, c.ref);
    GLfloat f = -1;
    GLdouble d = -1;
    GLint i = -1;
    glGetFloatv(GL_ALPHA_TEST_REF, &f);
    glGetDoublev(GL_ALPHA_TEST_REF, &d);
    glGetIntegerv(GL_ALPHA_TEST_REF, &i);
    EXPECT_EQ(f, c.ref);
    EXPECT_EQ(d, double(c.ref));
    EXPECT_EQ(i, c.integer) << c.ref;
    EXPECT_EQ(S().alpha_test_ref, c.board) << c.ref;
  }
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// A pop that restores only the reference must reach the board: the value
// pushed differs from the one replaced even where both truncate to 0.
TEST_F(GlideStateTest, AttributePopRestoresTheScaledReference) {
  Open();
  glEnable(GL_ALPHA_TEST);
  glAlphaFunc(GL_GREATER, 0.5f);
  glPushAttrib(GL_COLOR_BUFFER_BIT);
  glAlphaFunc(GL_GREATER, 0.25f);
  EXPECT_EQ(S().alpha_test_ref, 63);
  glPopAttrib();
  EXPECT_EQ(S().alpha_test_ref, 127);
  EXPECT_EQ(S().alpha_test_function, GR_CMP_GREATER);
  GLfloat f = -1;
  glGetFloatv(GL_ALPHA_TEST_REF, &f);
  EXPECT_EQ(f, 0.5f);
  // The state push re-sends the restored reference unchanged.
  grAlphaTestReferenceValue(0);
  RXP_prl_context_init_hw();
  EXPECT_EQ(S().alpha_test_ref, 127);
}

TEST_F(GlideStateTest, DepthMaskReachesTheBoardOnlyWithTheDepthTest) {
  Open();
  glDepthMask(GL_FALSE);
  EXPECT_EQ(Count("grDepthMask"), 0);
  glEnable(GL_DEPTH_TEST);
  EXPECT_EQ(S().depth_mask, 0);
  glDepthMask(GL_TRUE);
  EXPECT_EQ(S().depth_mask, 1);
  glDisable(GL_DEPTH_TEST);
  EXPECT_EQ(S().depth_mode, GR_DEPTHBUFFER_DISABLE);
  EXPECT_EQ(S().depth_mask, 0);
}

// Linear fog maps start and end alike into the board's w when the depth
// scale is not 1 (a near plane below 1).
TEST_F(GlideStateTest, LinearFogScalesBothEnds) {
  Open();
  glMatrixMode(GL_PROJECTION);
  glFrustum(-0.5, 0.5, -0.5, 0.5, 0.5, 100);
  glMatrixMode(GL_MODELVIEW);
  float scale, offset;
  RXP_glide_wrange(prlGc, &scale, &offset);
  ASSERT_FLOAT_EQ(offset, 0.0f);
  ASSERT_NEAR(scale, 655.28f, 0.01f);
  glFogi(GL_FOG_MODE, GL_LINEAR);
  glFogf(GL_FOG_START, 10);
  glFogf(GL_FOG_END, 50);
  glEnable(GL_FOG);
  GrFog_t want[GR_FOG_TABLE_SIZE];
  guFogGenerateLinear(want, 10 * scale, 50 * scale);
  EXPECT_EQ(memcmp(S().fog_table, want, sizeof want), 0);
  // A later projection with another mapping rebuilds the table at the next
  // draw.
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glFrustum(-1, 1, -1, 1, 1, 1000);  // near exactly 1: the eye distance as it is
  RXP_glide_fog_check(prlGc);
  guFogGenerateLinear(want, 10, 50);
  EXPECT_EQ(memcmp(S().fog_table, want, sizeof want), 0);
}

// Each GL fog mode's table, entry by entry, against its formula in eye
// distance: the board's w at entry i is eye distance * scale + offset, so
// an exponential density is divided by the scale and linear ends are
// multiplied by it. Under a frustum with its near plane at 0.5 the scale is
// about 655; at 1 it is 1.
TEST_F(GlideStateTest, FogTablesFollowTheFormulasInEyeDistance) {
  struct Case {
    GLenum mode;
    float a, b;  // density, or start and end
    double near_plane;
  } cases[] = {
      {GL_LINEAR, 10, 50, 0.5}, {GL_LINEAR, 2, 300, 1},   {GL_EXP, 0.05f, 0, 0.5},
      {GL_EXP, 0.01f, 0, 1},    {GL_EXP2, 0.03f, 0, 0.5}, {GL_EXP2, 0.004f, 0, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.mode) + " " + std::to_string(c.a) + " near " + std::to_string(c.near_plane));
    Open();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glFrustum(-c.near_plane, c.near_plane, -c.near_plane, c.near_plane, c.near_plane, 100);
    glMatrixMode(GL_MODELVIEW);
    float scale, offset;
    RXP_glide_wrange(prlGc, &scale, &offset);
    glFogi(GL_FOG_MODE, c.mode);
    if (c.mode == GL_LINEAR) {
      glFogf(GL_FOG_START, c.a);
      glFogf(GL_FOG_END, c.b);
    } else {
      glFogf(GL_FOG_DENSITY, c.a);
    }
    glEnable(GL_FOG);
    RXP_glide_fog_check(prlGc);
    for (int i = 0; i < GR_FOG_TABLE_SIZE; i++) {
      double z = (guFogTableIndexToW(i) - offset) / scale;  // eye distance
      double f = c.mode == GL_LINEAR ? (z - c.a) / (c.b - c.a)
                 : c.mode == GL_EXP  ? 1 - std::exp(-c.a * z)
                                     : 1 - std::exp(-(c.a * z) * (c.a * z));
      f = f < 0 ? 0 : f > 1 ? 1 : f;
      EXPECT_NEAR(S().fog_table[i], f * 255, 1.01) << "entry " << i << " at eye distance " << z;
    }
    glDisable(GL_FOG);
  }
}

TEST_F(GlideStateTest, WRangeMapping) {
  Open();
  float scale, offset;
  glMatrixMode(GL_PROJECTION);
  // Each projection in turn, then back to earlier ones: each gets its own
  // mapping again, not the last one's.
  const auto ortho = [&] {
    glLoadIdentity();
    glOrtho(-1, 1, -1, 1, -1, 1);
    RXP_glide_wrange(prlGc, &scale, &offset);
    EXPECT_FLOAT_EQ(scale * -1 + offset, 1.0f);
    EXPECT_FLOAT_EQ(scale * 1 + offset, 65528.0f);
  };
  const auto frustum = [&] {
    glLoadIdentity();
    glFrustum(-1, 1, -1, 1, 1, 1000);
    RXP_glide_wrange(prlGc, &scale, &offset);
    EXPECT_EQ(scale, 1.0f);
    EXPECT_EQ(offset, 0.0f);
  };
  ortho();
  frustum();
  glLoadIdentity();
  glFrustum(-1, 1, -1, 1, 0.1, 10000);
  RXP_glide_wrange(prlGc, &scale, &offset);
  EXPECT_NEAR(scale * 0.1f + offset, 1.0f, 1e-2);
  EXPECT_NEAR(scale * 10000.0f + offset, 65528.0f, 150.0f);
  frustum();
  ortho();
}

// The eye distance is the w-buffer value as it stands exactly while the
// near plane is at 1 or beyond and the far plane at 65528 or nearer.
TEST_F(GlideStateTest, WRangeIdentityBounds) {
  Open();
  const struct {
    float n, f;
    bool identity;
  } cases[] = {
      {1.0f, 65528.0f, true},
      {1.0f, 1000.0f, true},
      {50.0f, 65528.0f, true},
      {std::nextafter(1.0f, 0.0f), 1000.0f, false},
      {1.0f, std::nextafter(65528.0f, 1e9f), false},
      {0.5f, 100.0f, false},
  };
  float saved_n = prlGc->persp_near, saved_f = prlGc->persp_far;
  int saved_p = prlGc->perspective;
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << c.n << " " << c.f);
    prlGc->perspective = 1;
    prlGc->persp_near = c.n;
    prlGc->persp_far = c.f;
    float scale = 0, offset = 0;
    RXP_glide_wrange(prlGc, &scale, &offset);
    EXPECT_EQ(scale == 1.0f && offset == 0.0f, c.identity);
    if (!c.identity) {
      EXPECT_NEAR(scale * c.f + offset, 65528.0f, 1.0f);
    }
  }
  prlGc->persp_near = saved_n;
  prlGc->persp_far = saved_f;
  prlGc->perspective = saved_p;
}

// A new context draws into the front buffer of a unit with one colour
// buffer, else into the back buffer; the first push of its state sets it.
TEST_F(GlideStateTest, NewContextDrawBufferByTheUnitsBuffers) {
  Open();
  EXPECT_EQ(prlGc->a.colorbuf.draw_buffer, GLenum(GL_BACK));
  GlideUnit *u = rxp_glide_unit_current;
  ASSERT_NE(u, nullptr);
  const struct {
    int buffers;
    GLenum want;
  } cases[] = {{1, GL_FRONT}, {0, GL_FRONT}, {2, GL_BACK}, {3, GL_BACK}};
  int saved = u->color_buffers;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.buffers);
    u->color_buffers = c.buffers;
    prlGc->a.colorbuf.draw_buffer = GL_NONE;
    rxp_prl_context_init_draw_buffer(prlGc);
    EXPECT_EQ(prlGc->a.colorbuf.draw_buffer, c.want);
  }
  u->color_buffers = saved;
  rxp_glide_unit_current = nullptr;  // no current unit: the back buffer
  prlGc->a.colorbuf.draw_buffer = GL_NONE;
  rxp_prl_context_init_draw_buffer(prlGc);
  EXPECT_EQ(prlGc->a.colorbuf.draw_buffer, GLenum(GL_BACK));
  rxp_glide_unit_current = u;
}

// The first push of a context's state keeps a draw buffer chosen before
// it; only a unit without a back buffer turns it to the front buffer.
TEST_F(GlideStateTest, FirstPushKeepsTheDrawBufferChosenBefore) {
  const struct {
    int buffers;   // the unit's colour buffers at the push
    GLenum given;  // glDrawBuffer before the push; GL_NONE: not called
    GLenum want;
    int render;    // the board's render buffer after the push
  } cases[] = {
      {2, GL_NONE, GL_BACK, GR_BUFFER_BACKBUFFER},
      {2, GL_FRONT, GL_FRONT, GR_BUFFER_FRONTBUFFER},
      {2, GL_BACK, GL_BACK, GR_BUFFER_BACKBUFFER},
      {2, GL_FRONT_AND_BACK, GL_FRONT_AND_BACK, GR_BUFFER_FRONTBUFFER},
      {1, GL_NONE, GL_FRONT, GR_BUFFER_FRONTBUFFER},
      {1, GL_BACK, GL_FRONT, GR_BUFFER_FRONTBUFFER},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::to_string(c.buffers) + " buffers, given " + std::to_string(c.given));
    ASSERT_EQ(Start1(KRV_glide_profile_voodoo2(4, 2)), 0);
    ASSERT_NE(prlGc, nullptr);
    if (c.given != GL_NONE) glDrawBuffer(c.given);
    ASSERT_EQ(RXI_prl_fbf_set_resolution(0, 640, 480), 0);
    ASSERT_EQ(RXI_prl_init_unit(0), 0);  // the first push
    if (c.buffers != rxp_glide_units[0].color_buffers) {
      // Pushed again as the first push onto a unit of that many buffers.
      rxp_glide_units[0].color_buffers = c.buffers;
      prlGc->device_state_pushed = 0;
      if (c.given != GL_NONE) prlGc->a.colorbuf.draw_buffer = c.given;
      RXP_prl_context_init_hw();
    }
    GLint drawn = 0;
    glGetIntegerv(GL_DRAW_BUFFER, &drawn);
    EXPECT_EQ(GLenum(drawn), c.want);
    EXPECT_EQ(S().render_buffer, c.render);
    EXPECT_EQ(rxp_glide_units[0].render_buffer, c.render);
    RXP_prl_library_shutdown();
    KRV_glide_reset();
    KRV_glide_log_enable(1);
  }
}

TEST_F(GlideStateTest, CullModeFollowsFaceAndMode) {
  Open();
  glEnable(GL_CULL_FACE);
  EXPECT_EQ(S().cull_mode, GR_CULL_NEGATIVE);
  glCullFace(GL_FRONT);
  EXPECT_EQ(S().cull_mode, GR_CULL_POSITIVE);
  glFrontFace(GL_CW);
  EXPECT_EQ(S().cull_mode, GR_CULL_NEGATIVE);
  glCullFace(GL_FRONT_AND_BACK);
  EXPECT_EQ(S().cull_mode, GR_CULL_NEGATIVE);
  glDisable(GL_CULL_FACE);
  EXPECT_EQ(S().cull_mode, GR_CULL_DISABLE);
}

// Every group of faces in a list enables culling again. Said again with
// nothing changed it must keep what the mode, the front face and the
// projection's handedness made of the culling since it was first said: the
// faces drawn and the board's mode are those of the same state reached with
// culling enabled last.
TEST_F(GlideStateTest, CullingEnabledAgainKeepsWhatModeFaceAndProjectionMade) {
  Open();
  // Which of a counter-clockwise and a clockwise triangle reach the board,
  // and the board's mode.
  auto drawn = [] {
    std::string out;
    for (int cw = 0; cw < 2; cw++) {
      KRV_glide_log_clear();
      glBegin(GL_TRIANGLES);
      glVertex3f(-0.5f, -0.5f, 0);
      glVertex3f(cw ? 0.0f : 0.5f, cw ? 0.5f : -0.5f, 0);
      glVertex3f(cw ? 0.5f : 0.0f, cw ? -0.5f : 0.5f, 0);
      glEnd();
      out += Count("grDrawTriangle") ? (cw ? " cw" : " ccw") : "";
    }
    return out + " mode " + std::to_string(S().cull_mode);
  };
  auto reset = [] {
    glDisable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CCW);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
  };
  struct Change {
    const char *what;
    void (*apply)();
  };
  const Change changes[] = {
      {"front faces culled", [] { glCullFace(GL_FRONT); }},
      {"clockwise front faces", [] { glFrontFace(GL_CW); }},
      {"mirrored projection",
       [] {
         glMatrixMode(GL_PROJECTION);
         glScalef(-1, 1, 1);
         glMatrixMode(GL_MODELVIEW);
       }},
  };
  for (const Change &c : changes) {
    reset();
    glEnable(GL_CULL_FACE);
    const std::string before = drawn();
    c.apply();
    glEnable(GL_CULL_FACE);
    const std::string again = drawn();
    reset();
    c.apply();
    glEnable(GL_CULL_FACE);
    EXPECT_EQ(again, drawn()) << c.what;
    EXPECT_NE(again, before) << c.what;
  }
}

TEST_F(GlideStateTest, ClearColourIsClampedAndPacked) {
  Open();
  glClearColor(2, -1, 0.5f, 1);
  const float *c = prlGc->a.colorbuf.clear_color;
  EXPECT_EQ(c[0], 1.0f);
  EXPECT_EQ(c[1], 0.0f);
  EXPECT_EQ(c[2], 0.5f);
  EXPECT_EQ(RXP_glide_pack_rgba(c), 0xFF007FFFu);
  KRV_glide_log_clear();
  glClear(GL_COLOR_BUFFER_BIT);
  EXPECT_EQ(Calls("grBufferClear")[0], "grBufferClear(0xff007fff, 255, 65535)");
}

// A depth-only clear keeps the colour buffer and restores the colour mask
// with the stored alpha flag.
TEST_F(GlideStateTest, DepthClearWritesNoColour) {
  Open();
  glClearColor(1, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  uint16_t before = KRV_glide_pixel_at(0, GR_BUFFER_BACKBUFFER, 5, 5);
  glClearColor(0, 1, 0, 1);
  KRV_glide_log_clear();
  glClear(GL_DEPTH_BUFFER_BIT);
  EXPECT_EQ(KRV_glide_pixel_at(0, GR_BUFFER_BACKBUFFER, 5, 5), before);
  std::vector<std::string> masks = Calls("grColorMask");
  ASSERT_EQ(masks.size(), 2u);
  EXPECT_EQ(masks[0], "grColorMask(0, 0)");
  EXPECT_EQ(masks[1], "grColorMask(1, 1)");
  EXPECT_EQ(S().color_mask_rgb, 1);
}

TEST_F(GlideStateTest, DrawBufferHonoursSingleBuffering) {
  PLAT_env_set("RX_ENV_SINGLE_BUFFER", "1");
  Open();
  glDrawBuffer(GL_BACK);
  EXPECT_EQ(S().render_buffer, GR_BUFFER_FRONTBUFFER);
  EXPECT_EQ(rxp_glide_units[0].render_buffer, GR_BUFFER_FRONTBUFFER);
}

TEST_F(GlideStateTest, StringsDescribeTheBoard) {
  Open(KRV_glide_profile_voodoo2(4, 2));
  std::string r = (const char *)glGetString(GL_RENDERER);
  EXPECT_NE(r.find("/type:Voodoo2/fb:4/tmu:2+2"), std::string::npos) << r;
  EXPECT_EQ(r.rfind("Glide:", 0), 0u);
  EXPECT_EQ(std::string((const char *)glGetString(GL_VERSION)).rfind("1.1 Glide ", 0), 0u);
  EXPECT_STREQ((const char *)glGetString(GL_EXTENSIONS),
               "GL_EXT_texture_object GL_SGIS_detail_texture GL_RXS_texture_lod_bias "
               "GL_RXS_pixel_packing_5_6_5");
  EXPECT_STREQ((const char *)glGetString(0x1234), "");
}

// The renderer string starts with the system's description; the game's
// library calls a Windows 98 system "Win95" too.
TEST_F(GlideStateTest, RendererNamesTheSystem) {
  Open(KRV_glide_profile_voodoo2(4, 2));
  struct {
    DWORD platform, minor, build;
    const char *start;
  } cases[] = {
      {VER_PLATFORM_WIN32_WINDOWS, 0, 0x040003B6, "Glide:\"Win95 4.0 build 950\"/type:"},
      {VER_PLATFORM_WIN32_WINDOWS, 10, 0x040A07CE, "Glide:\"Win95 4.10 build 1998\"/type:"},
      {VER_PLATFORM_WIN32_NT, 0, 1381, "Glide:\"WinNT 4.0 build 1381\"/type:"},
  };
  for (const auto &c : cases) {
    W32_test_set_version(c.platform, 4, c.minor, c.build, "");
    std::string r = (const char *)glGetString(GL_RENDERER);
    EXPECT_EQ(r.rfind(c.start, 0), 0u) << r;
  }
  W32_test_reset_version();
}

// The vendor counts the board's memory and its TMUs, those kept out of
// texturing by RX_ENV_GLIDE_TMU_MIN among them.
TEST_F(GlideStateTest, VendorByBoardMemoryAndTmus) {
  KRV_glide_board_profile two = KRV_glide_profile_voodoo(2, 2);
  two.tmu_count = 2;
  two.tmu_mb[1] = 2;
  const struct {
    KRV_glide_board_profile board;
    const char *tmu_min;
    const char *vendor;
  } cases[] = {
      {KRV_glide_profile_voodoo(2, 2), nullptr, "3DFX Hardware"},
      {KRV_glide_profile_voodoo(4, 2), nullptr, "Halvorn"},
      {two, nullptr, "Halvorn"},
      {two, "1", "Halvorn"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.vendor);
    PLAT_env_set("RX_ENV_GLIDE_TMU_MIN", c.tmu_min);
    Open(c.board);
    EXPECT_STREQ((const char *)glGetString(GL_VENDOR), c.vendor);
    RXP_prl_library_shutdown();
    KRV_glide_reset();
  }
  PLAT_env_set("RX_ENV_GLIDE_TMU_MIN", nullptr);
}

// Bitmaps land where the GL rule puts them: the bottom row on the raster
// row, columns left of the window dropped, nothing past the bitmap's width.
TEST_F(GlideStateTest, BitmapPlacement) {
  Open();
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glMatrixMode(GL_PROJECTION);
  glOrtho(0, 640, 0, 480, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glColor4f(1, 1, 1, 1);
  glRasterPos2f(2.5f, 0.0f);
  const GLubyte bits[2] = {0xff, 0x81};  // bottom row full, top row ends only
  glBitmap(8, 2, 4, 0, 8, 0, bits);      // starts 2 columns left of the window
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
  auto px = [](int x, int y) { return KRV_glide_pixel_at(0, GR_BUFFER_BACKBUFFER, x, y); };
  for (int x = 0; x < 6; x++) EXPECT_EQ(px(x, 0), 0xffff) << x;
  EXPECT_EQ(px(6, 0), 0);
  EXPECT_EQ(px(5, 1), 0xffff);
  for (int x = 0; x < 5; x++) EXPECT_EQ(px(x, 1), 0) << x;
  EXPECT_EQ(px(0, 2), 0);
  EXPECT_FLOAT_EQ(prlGc->a.current.raster_pos[0], 10.5f);
}

// A bitmap at a whole-number raster position has its bottom row on that
// row (at row 0 it is not lost below the screen), and with the scissor test
// on it is cut to the scissor box on every board, the Voodoo Rush's writes
// (which bypass the pixel pipeline) too; the clip window is left as the
// scissor set it.
TEST_F(GlideStateTest, BitmapRowsAndScissorOnEveryBoard) {
  const KRV_glide_board_profile boards[] = {KRV_glide_profile_voodoo2(4, 2),
                                            KRV_glide_profile_rush(4, 2)};
  for (const KRV_glide_board_profile &board : boards) {
    SCOPED_TRACE(board.kind);
    Open(board);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glOrtho(0, 640, 0, 480, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glColor4f(1, 1, 1, 1);
    glDrawBuffer(GL_BACK);
    const int drawn = rxp_glide_units[0].render_buffer;
    auto px = [&](int x, int y) { return KRV_glide_pixel_at(0, drawn, x, y); };
    GLubyte bits[8];
    std::memset(bits, 0xff, sizeof bits);
    glRasterPos2f(100, 0);
    glBitmap(8, 8, 0, 0, 0, 0, bits);
    EXPECT_EQ(px(100, 0), 0xffff);
    EXPECT_EQ(px(100, 7), 0xffff);
    EXPECT_EQ(px(100, 8), 0);

    glScissor(10, 10, 4, 4);
    glEnable(GL_SCISSOR_TEST);
    const KRV_glide_state before = S();
    glRasterPos2f(8, 8);
    glBitmap(8, 8, 0, 0, 0, 0, bits);
    EXPECT_EQ(px(10, 10), 0xffff);
    EXPECT_EQ(px(13, 13), 0xffff);
    EXPECT_EQ(px(9, 10), 0);
    EXPECT_EQ(px(10, 9), 0);
    EXPECT_EQ(px(14, 13), 0);
    EXPECT_EQ(px(13, 14), 0);
    EXPECT_EQ(S().clip_min_x, before.clip_min_x);
    EXPECT_EQ(S().clip_min_y, before.clip_min_y);
    EXPECT_EQ(S().clip_max_x, before.clip_max_x);
    EXPECT_EQ(S().clip_max_y, before.clip_max_y);
    glDisable(GL_SCISSOR_TEST);
    RXP_prl_library_shutdown();
    KRV_glide_reset();
  }
}

TEST_F(GlideStateTest, BitmapLockFailureKeepsTheRasterPosition) {
  Open();
  glMatrixMode(GL_PROJECTION);
  glOrtho(0, 640, 0, 480, -1, 1);
  glRasterPos2f(10, 10);
  KRV_glide_fail("grLfbLock", -1);
  const GLubyte bits[1] = {0xff};
  krv_test::CaptureStreams cap;
  glBitmap(8, 1, 0, 0, 8, 0, bits);
  EXPECT_EQ(glGetError(), GLenum(GL_INVALID_OPERATION));
  EXPECT_FLOAT_EQ(prlGc->a.current.raster_pos[0], 10.0f);
  cap.Stop();
  EXPECT_NE(cap.Err().find("glBitmap: grLfbLock failed\n"), std::string::npos);
  KRV_glide_fail_clear();
}

}  // namespace
