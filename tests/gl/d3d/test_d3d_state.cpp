// GL state on Direct3D: the render states each executor sends, through the
// cached copies, and the frame operations it calls.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plat_public.h"
#include "prl_d3d_state.h"
#include "prl_rec.h"

namespace {

// Every render state sent, and every frame operation called, in order.
std::vector<std::string> sent;

// SetUp puts this in prl_d3d_state.SetRenderState, so each state that gets past the cached copies
// leaves one line in sent.
long rec_set_render_state(void *, uint32_t state, uint32_t value) {
  sent.push_back("rs " + std::to_string(state) + " " + std::to_string(value));
  return 0;
}

}  // namespace

// This and the three functions after it have external linkage, unlike the recorder above, so calls
// from other translation units under these names land here and only leave a text in sent.
void d3dClipWindow(int x, int y, int w, int h) {
  sent.push_back("clip " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(w) +
                 " " + std::to_string(h));
}
int d3dSingleBuffer(int on) {
  sent.push_back("single " + std::to_string(on));
  return -1;
}
int d3dBufferClear(int color, int depth) {
  sent.push_back("clear " + std::to_string(color) + " " + std::to_string(depth));
  return 0;
}
void d3dClearColor(float r, float g, float b) {
  char buf[64];
  snprintf(buf, sizeof buf, "clear_color %g %g %g", double(r), double(g), double(b));
  sent.push_back(buf);
}

namespace {

std::string RS(uint32_t state, uint32_t value) {
  return "rs " + std::to_string(state) + " " + std::to_string(value);
}

// Direct3D takes float states as the raw 32 bits of the float, so the expected value is copied bit
// for bit: 1.0f is 0x3F800000, where a cast would give 1.
uint32_t Bits(float f) {
  uint32_t u;
  memcpy(&u, &f, 4);
  return u;
}

class D3dState : public ::testing::Test {
 protected:
  void SetUp() override {
    PLAT_env_set("PRISMEL_VERBOSITY", "0");
    RXP_prl_context_create(&gc);
    RXP_prl_context_make_current(gc);
    // The state record is a global that outlives a test, so it is zeroed first. The recorder goes
    // in before the reset, and sent is emptied last so that nothing the reset sends shows up in a
    // test.
    prl_d3d_state = PrlD3dState{};
    prl_d3d_state.SetRenderState = rec_set_render_state;
    prl_d3d_state.window_width = 800;
    prl_d3d_state.window_height = 600;
    prl_d3d_state_reset();
    sent.clear();
  }
  void TearDown() override {
    RXP_prl_library_shutdown();
    PRL_rec_clear();
  }
  GlContext *gc = nullptr;
};

TEST_F(D3dState, DepthTestSendsOnChangeOnly) {
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_DEPTH_TEST);
  // ZWRITEENABLE carries depth test and write mask combined: both on gives 1 here, test off gives
  // 0 below, and test on with mask 0 gives 0 as well.
  EXPECT_EQ((std::vector<std::string>{RS(D3DRENDERSTATE_ZENABLE, 1), RS(D3DRENDERSTATE_ZWRITEENABLE, 1)}),
            sent);
  sent.clear();
  glDisable(GL_DEPTH_TEST);  // the write mask is on, yet writing goes off
  EXPECT_EQ((std::vector<std::string>{RS(D3DRENDERSTATE_ZENABLE, 0), RS(D3DRENDERSTATE_ZWRITEENABLE, 0)}),
            sent);
  sent.clear();
  glDepthMask(0);  // test off: only the context changes
  EXPECT_TRUE(sent.empty());
  glEnable(GL_DEPTH_TEST);
  EXPECT_EQ((std::vector<std::string>{RS(D3DRENDERSTATE_ZENABLE, 1), RS(D3DRENDERSTATE_ZWRITEENABLE, 0)}),
            sent);
  sent.clear();
  glDepthFunc(GL_GEQUAL);
  EXPECT_EQ((std::vector<std::string>{RS(D3DRENDERSTATE_ZFUNC, 7)}), sent);
}

TEST_F(D3dState, AlphaAndBlendGoThroughTheirCopies) {
  glAlphaFunc(GL_GREATER, 0.5f);
  glAlphaFunc(GL_GREATER, 0.5f);
  glEnable(GL_ALPHA_TEST);
  glEnable(GL_ALPHA_TEST);
  // The reference is scaled by 256, so 0.5 is sent as 128, while the context keeps the float
  // itself, as the query below shows.
  EXPECT_EQ((std::vector<std::string>{RS(D3DRENDERSTATE_ALPHAREF, 128), RS(D3DRENDERSTATE_ALPHAFUNC, 5),
                                      RS(D3DRENDERSTATE_ALPHATESTENABLE, 1)}),
            sent);
  float ref = 0;
  glGetFloatv(GL_ALPHA_TEST_REF, &ref);
  EXPECT_EQ(0.5f, ref);
  sent.clear();
  glAlphaFunc(GL_GREATER, -3e30f);  // far out of range: a sound device value
  EXPECT_EQ((std::vector<std::string>{RS(D3DRENDERSTATE_ALPHAREF, 0)}), sent);

  sent.clear();
  // While noop is set, the factors go into the copies without being sent. The last call of the
  // test then finds the destination factor unchanged and sends the source factor alone.
  prl_d3d_state.noop = 1;
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  EXPECT_TRUE(sent.empty());
  prl_d3d_state.noop = 0;
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);  // the copies already hold it
  EXPECT_TRUE(sent.empty());
  glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  EXPECT_EQ((std::vector<std::string>{RS(D3DRENDERSTATE_SRCBLEND, 2)}), sent);
}

TEST_F(D3dState, MappingTables) {
  // Both lists stand in the order of Direct3D's codes, which start at 1, so index i must map to i
  // + 1: GL_LESS at index 1 gives 2, GL_SRC_ALPHA at index 4 gives 5.
  const GLenum funcs[] = {GL_NEVER, GL_LESS, GL_EQUAL, GL_LEQUAL, GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
  for (uint32_t i = 0; i < 8; i++) EXPECT_EQ(i + 1, prl_d3d_compare_func(funcs[i]));
  const GLenum factors[] = {GL_ZERO, GL_ONE, GL_SRC_COLOR, GL_ONE_MINUS_SRC_COLOR, GL_SRC_ALPHA,
                            GL_ONE_MINUS_SRC_ALPHA, GL_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA, GL_DST_COLOR,
                            GL_ONE_MINUS_DST_COLOR, GL_SRC_ALPHA_SATURATE};
  for (uint32_t i = 0; i < 11; i++) EXPECT_EQ(i + 1, prl_d3d_blend_factor(factors[i]));
  EXPECT_EQ(256u, prl_d3d_alpha_ref(1.0f));
  EXPECT_EQ(0xFFFFFFFFu, prl_d3d_alpha_ref(1e30f));
}

TEST_F(D3dState, CullModeAndSign) {
  glMatrixMode(GL_PROJECTION);
  glOrtho(0, 640, 0, 480, -1, 1);  // the usual handedness
  sent.clear();
  glEnable(GL_CULL_FACE);
  EXPECT_EQ((std::vector<std::string>{RS(D3DRENDERSTATE_CULLMODE, D3DCULL_CCW)}), sent);
  sent.clear();
  glCullFace(GL_FRONT_AND_BACK);  // sign 0: still counter-clockwise, unchanged
  EXPECT_TRUE(sent.empty());
  glCullFace(GL_FRONT);
  EXPECT_EQ((std::vector<std::string>{RS(D3DRENDERSTATE_CULLMODE, D3DCULL_CW)}), sent);
  EXPECT_EQ(-1.0f, gc->a.polygon.cull_sign);
  sent.clear();
  // A mirrored projection flips the core's sign, never the device's mode.
  glLoadIdentity();
  // glOrtho multiplies onto the current matrix, hence the identity before it. Bottom 480 and top 0
  // negate the y scale, which is the mirroring.
  glOrtho(0, 640, 480, 0, -1, 1);
  EXPECT_TRUE(sent.empty());
  EXPECT_EQ(1.0f, gc->a.polygon.cull_sign);
  glDisable(GL_CULL_FACE);
  EXPECT_EQ((std::vector<std::string>{RS(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE)}), sent);
}

TEST_F(D3dState, FogTableAndColour) {
  glMatrixMode(GL_PROJECTION);
  glFrustum(-1, 1, -1, 1, 2, 100);
  sent.clear();  // the handedness changed: culling was realised
  glFogi(GL_FOG_MODE, GL_LINEAR);
  glFogf(GL_FOG_START, 10);
  glFogf(GL_FOG_END, 50);
  const float color[4] = {1, 0.5f, 0, 1};
  glFogfv(GL_FOG_COLOR, color);
  EXPECT_TRUE(sent.empty());  // fog off: only the context
  glEnable(GL_FOG);
  // Start and end are divided by the context's near distance and sent as float bits. In the
  // colour, 0.5 * 255 is 127.5, cut to 0x7F, and the fourth component is left out.
  const std::vector<std::string> expected = {
      RS(D3DRENDERSTATE_FOGENABLE, 1), RS(D3DRENDERSTATE_FOGTABLESTART, Bits(10.0f / gc->persp_near)),
      RS(D3DRENDERSTATE_FOGTABLEEND, Bits(50.0f / gc->persp_near)),
      RS(D3DRENDERSTATE_FOGCOLOR, 0xFF7F00u)};
  EXPECT_EQ(expected, sent);
  sent.clear();
  glFogf(GL_FOG_DENSITY, 3);  // linear fog: the table stays
  EXPECT_EQ((std::vector<std::string>{RS(D3DRENDERSTATE_FOGENABLE, 1)}), sent);
}

TEST_F(D3dState, FrameOperations) {
  glScissor(10, 20, 30, 40);
  glEnable(GL_SCISSOR_TEST);
  glDisable(GL_SCISSOR_TEST);
  glClear(GL_STENCIL_BUFFER_BIT);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glClearColor(0.25f, 0.5f, 0.75f, 1);
  glDrawBuffer(GL_FRONT);
  glDrawBuffer(GL_BACK);
  glColorMask(0, 0, 0, 0);
  // With the test off, glScissor clips to the whole 800 by 600 window. A stencil-only clear still
  // calls the clear, with both arguments 0, and glColorMask adds no entry.
  const std::vector<std::string> expected = {
      "clip 0 0 800 600", "clip 10 20 30 40", "clip 0 0 800 600", "clear 0 0", "clear 1 1",
      "clear_color 0.25 0.5 0.75", "single 1", "single 0"};
  EXPECT_EQ(expected, sent);
}

TEST_F(D3dState, AttributePopResendsRestoredStates) {
  glAlphaFunc(GL_LESS, 0.25f);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE);
  glPushAttrib(GL_COLOR_BUFFER_BIT);
  glAlphaFunc(GL_GREATER, 0.75f);
  glBlendFunc(GL_ONE, GL_ZERO);
  // Emptied just before the pop, so only the restored values are seen: 0.25 * 256 is 64, less is
  // 2, source alpha is 5 and one is 2.
  sent.clear();
  glPopAttrib();
  const std::vector<std::string> expected = {
      RS(D3DRENDERSTATE_ALPHAREF, 64), RS(D3DRENDERSTATE_ALPHAFUNC, 2),
      RS(D3DRENDERSTATE_SRCBLEND, 5), RS(D3DRENDERSTATE_DESTBLEND, 2)};
  EXPECT_EQ(expected, sent);
}

}  // namespace
