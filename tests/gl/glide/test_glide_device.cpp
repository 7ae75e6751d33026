// Glide device layer: board configuration on several hardware profiles,
// the refresh and resolution tables, unit opening, context binding with the
// two-board save and restore, and the entry-name lookup.

#include <GL/gl.h>

#include <algorithm>
#include <cstring>

#include "glide_test_support.h"

namespace {

using glide_test::GlideBackendTest;

// --- tables -----------------------------------------------------------------

TEST(GlideTables, RefreshLookup) {
  // A request gets the highest rate that does not exceed it: 78 gives 75 and 95 gives 90. Below 60
  // no rate fits, so 50 gives 0 Hz with code 255, while -1 asks for the default of 60. The codes
  // do not follow the order of the rates: 85 Hz has code 7 but 90 Hz has code 5.
  const struct {
    int request, hz, code;
  } cases[] = {
      {60, 60, 0},  {78, 75, 3},  {50, 0, 255}, {0x48, 72, 2}, {-1, 60, 0},
      {0, 0, 255},  {130, 120, 8}, {86, 85, 7},  {95, 90, 5},   {101, 100, 6},
  };
  for (const auto &c : cases) {
    const GlideRefreshRow *r = RXP_prl_refresh_lookup(c.request);
    // A request that fits nothing still yields a row, the one with 0 Hz and code 255, so the
    // result is read without a null check.
    EXPECT_EQ(r->hz, c.hz) << c.request;
    EXPECT_EQ(r->code, c.code) << c.request;
  }
}

TEST(GlideTables, ResolutionLookup) {
  // Both sides of the chosen size have to fit in the request: 700x500 gives 640x480, and 512x300
  // gives 512x256 because 384 lines would be too many. A negative width or height gives 640x480.
  // When nothing fits, as with 100x100, the row is 0x0 with code 255.
  const struct {
    int w, h, rw, rh, code;
  } cases[] = {
      {800, 600, 800, 600, 8},      {700, 500, 640, 480, 7},   {1024, 768, 1024, 768, 12},
      {900, 700, 800, 600, 8},      {856, 480, 856, 480, 10},  {100, 100, 0, 0, 255},
      {-1, 480, 640, 480, 7},       {640, -5, 640, 480, 7},    {2000, 2000, 1600, 1200, 14},
      {512, 300, 512, 256, 11},     {330, 250, 320, 240, 1},   {0, 0, 0, 0, 255},
  };
  for (const auto &c : cases) {
    const GlideResolutionRow *r = RXP_prl_resolution_lookup(c.w, c.h);
    EXPECT_EQ(r->width, c.rw) << c.w << "x" << c.h;
    EXPECT_EQ(r->height, c.rh) << c.w << "x" << c.h;
    EXPECT_EQ(r->code, c.code) << c.w << "x" << c.h;
  }
}

// --- configuration ----------------------------------------------------------

TEST_F(GlideBackendTest, ResolutionSettingOnFourMegabyteBoard) {
  // The separator may be x, X, a colon or a comma. 1024x768 is cut to 800x600, the limit of a 4 MB
  // board, and 700X500 goes down to the next size that fits.
  const struct {
    const char *value;
    int w, h, code;
  } cases[] = {
      {"800x600", 800, 600, 8}, {"1024x768", 800, 600, 8}, {"700X500", 640, 480, 7},
      {"default", 640, 480, 7}, {"512:384", 512, 384, 3}, {"320,240", 320, 240, 1},
  };
  for (const auto &c : cases) {
    // Set before Start1, because the units are configured while the library starts.
    PLAT_env_set("RX_ENV_RESOLUTION_DEFAULT", c.value);
    ASSERT_EQ(Start1(KRV_glide_profile_voodoo2(4, 2)), 0);
    int w = 0, h = 0;
    EXPECT_EQ(RXI_prl_fbf_inq_resolution(0, &w, &h), 0);
    EXPECT_EQ(w, c.w) << c.value;
    EXPECT_EQ(h, c.h) << c.value;
    EXPECT_EQ(rxp_glide_units[0].resolution_code, c.code) << c.value;
    // Each row needs a fresh start, so the library is shut down first and the boards it was using
    // are reset after it.
    RXP_prl_library_shutdown();
    KRV_glide_reset();
  }
}

TEST_F(GlideBackendTest, RefreshSettingAndNoRefreshRowOpens) {
  // The setting goes through the same rounding as the lookup table: 78 gives 75. It is also read
  // as hexadecimal, 0x48 being 72, and the word for the default may be in capitals.
  const struct {
    const char *value;
    int hz, code;
  } cases[] = {{"78", 75, 3}, {"50", 0, 255}, {"0x48", 72, 2}, {"DEFAULT", 60, 0}, {"", 60, 0}};
  for (const auto &c : cases) {
    PLAT_env_set("RX_ENV_REFRESH_DEFAULT", c.value);
    ASSERT_EQ(Start1(KRV_glide_profile_voodoo2(4, 2)), 0);
    int hz = 0;
    EXPECT_EQ(RXI_prl_fbf_inq_refresh(0, &hz), 0);
    EXPECT_EQ(hz, c.hz) << c.value;
    EXPECT_EQ(rxp_glide_units[0].refresh_code, c.code) << c.value;
    // The "no refresh" code opens at the board's own rate.
    EXPECT_EQ(RXI_prl_set_unit(0), 0) << c.value;
    EXPECT_TRUE(KRV_glide_window_open(0)) << c.value;
    RXP_prl_library_shutdown();
    KRV_glide_reset();
  }
}

TEST_F(GlideBackendTest, ScreenLimitsFollowFrameBufferMemory) {
  // Two linked 4 MB boards count as 8 MB and so reach 1024x768, which one such board cannot. The
  // Rush board stays at 640x480 in spite of its 4 MB, so the limit depends on the kind of board as
  // well as on memory.
  const struct {
    KRV_glide_board_profile board;
    int sli;
    int max_w, max_h, memory;
  } cases[] = {
      {KRV_glide_profile_voodoo(2, 2), 0, 640, 480, 2},
      {KRV_glide_profile_voodoo2(4, 2), 0, 800, 600, 4},
      {KRV_glide_profile_voodoo2(8, 4), 0, 1024, 768, 8},
      {KRV_glide_profile_voodoo2(4, 2), 1, 1024, 768, 8},
      {KRV_glide_profile_rush(4, 2), 0, 640, 480, 4},
  };
  for (const auto &c : cases) {
    KRV_glide_board_profile b = c.board;
    b.sli = c.sli;
    ASSERT_EQ(Start1(b), 0);
    const GlideUnit &u = rxp_glide_units[0];
    EXPECT_EQ(u.max_width, c.max_w);
    EXPECT_EQ(u.max_height, c.max_h);
    // With no resolution set, a unit starts at its limit. This differs from the value "default",
    // which gives 640x480 on a board that could show 800x600.
    EXPECT_EQ(u.width, c.max_w);
    EXPECT_EQ(u.memory_mb, c.memory);
    EXPECT_EQ(u.sli, c.sli);
    EXPECT_EQ(u.windowed, b.kind == KRV_GLIDE_VOODOO_RUSH);
    RXP_prl_library_shutdown();
    KRV_glide_reset();
  }
}

TEST_F(GlideBackendTest, TmuForcing) {
  // The board has two TMUs. A count of 5 is more than it has and changes nothing, and 0 is raised
  // to 1. A minimum of 1 is accepted, but 2 would leave no TMU to use and is ignored.
  const struct {
    const char *count, *min;
    int tmus, tmu_min;
    const char *message;
  } cases[] = {
      {"5", nullptr, 2, 0, nullptr},
      {"0", nullptr, 1, 0, "RXL_prl_config_unit: TMU count forced from 2 to 1\n"},
      {"1", nullptr, 1, 0, "RXL_prl_config_unit: TMU count forced from 2 to 1\n"},
      {nullptr, "1", 2, 1, "RXL_prl_config_unit: TMU min forced to 1\n"},
      {nullptr, "2", 2, 0, nullptr},
  };
  for (const auto &c : cases) {
    // Both variables are written for each row, null included, so that no setting is carried over
    // from the row before.
    PLAT_env_set("RX_ENV_GLIDE_TMU_COUNT", c.count);
    PLAT_env_set("RX_ENV_GLIDE_TMU_MIN", c.min);
    krv_test::CaptureStreams cap;
    ASSERT_EQ(Start1(KRV_glide_profile_voodoo2(4, 2)), 0);
    cap.Stop();
    // Each row sets just one of the two strings, and the label picks that one, since a null char
    // pointer must not be streamed.
    EXPECT_EQ(rxp_glide_units[0].tmu_count, c.tmus) << (c.count ? c.count : c.min);
    EXPECT_EQ(rxp_glide_units[0].tmu_min, c.tmu_min);
    // The TMUs below the minimum are not free: two TMUs with a minimum of 1 leave 2 - 1 = 1.
    EXPECT_EQ(rxp_glide_tmu_free_count, c.tmus - c.tmu_min);
    if (c.message) {
      EXPECT_NE(cap.Err().find(c.message), std::string::npos) << cap.Err();
    } else {
      // A setting that changes nothing must not print a message either.
      EXPECT_EQ(cap.Err().find("forced"), std::string::npos) << cap.Err();
    }
    RXP_prl_library_shutdown();
    KRV_glide_reset();
  }
}

TEST_F(GlideBackendTest, TextureMemoryPoolsComeFromTheQuery) {
  // The first argument is the frame buffer memory and the second the memory of each TMU, both in
  // MB.
  ASSERT_EQ(Start1(KRV_glide_profile_voodoo2(4, 4)), 0);
  const GlideUnit &u = rxp_glide_units[0];
  ASSERT_EQ(u.tmu_count, 2);
  for (int t = 0; t < 2; t++) {
    EXPECT_EQ(u.tmu[t].memory_mb, 4);
    EXPECT_EQ(u.tmu[t].pool_end, 4u * 1048576u);
    ASSERT_NE(u.tmu[t].rover, nullptr);
    // The 4 MB pool ends at 4194304, and the first free block covers just half of it, 0x200000 or
    // 2097152 bytes.
    EXPECT_EQ(u.tmu[t].rover->size, 0x200000u);  // cut into 2 MB banks
  }
}

TEST_F(GlideBackendTest, ConfigurationDump) {
  PLAT_env_set("RX_ENV_DUMP_CONFIG", "1");
  krv_test::CaptureStreams cap;
  // Two kinds of board, so that the dump has to print both type names: a Voodoo2 is listed as
  // "voodoo" and a Rush as "sst96".
  ASSERT_EQ(Start({KRV_glide_profile_voodoo2(4, 2), KRV_glide_profile_rush(4, 2)}), 0);
  cap.Stop();
  EXPECT_NE(cap.Out().find("RXL_prl_dump_3dfx: 3DFX configuration:\n"
                           "    number of boards: 2\n"
                           "    board 0:\n"
                           "        board type: voodoo\n"
                           "        FB RAM: 4 MB\n"),
            std::string::npos)
      << cap.Out();
  EXPECT_NE(cap.Out().find("        board type: sst96\n"), std::string::npos);
  EXPECT_NE(cap.Out().find("            texelFX chip ram: 2 MB\n"), std::string::npos);
}

// --- start-up without boards --------------------------------------------------

TEST_F(GlideBackendTest, NoBoardReportsFailureAndGlCallsStaySafe) {
  ASSERT_EQ(KRV_glide_set_profile(0, nullptr), 0);
  EXPECT_EQ(RXI_prl_init(), -1);
  // Starts at -1 so that the 0 expected below has to come from the call.
  int count = -1;
  EXPECT_EQ(RXI_prl_inq_fbf_count(&count), 0);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(RXI_prl_set_unit(0), -1);
  EXPECT_EQ(RXI_prl_init_unit(0), -1);
  // These start at 0, so the -1 values below show that a failed query still writes its outputs.
  int w = 0, h = 0, hz = 0;
  EXPECT_EQ(RXI_prl_fbf_inq_resolution(0, &w, &h), -1);
  EXPECT_EQ(w, -1);
  EXPECT_EQ(h, -1);
  EXPECT_EQ(RXI_prl_fbf_inq_refresh(0, &hz), -1);
  EXPECT_EQ(hz, -1);
  // No context is made and nothing is bound: GL calls find no current
  // context and do nothing, safely.
  EXPECT_EQ(prlGc, nullptr);
  EXPECT_EQ(prl_first_context, nullptr);
  EXPECT_EQ(Count("grTexSource"), 0);
  glBindTexture(GL_TEXTURE_2D, 5);
  glEnable(GL_CULL_FACE);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glViewport(0, 0, 320, 200);
  glClearColor(0.5f, 0.5f, 0.5f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  RXI_prl_swap_buffers(0, 0);
  EXPECT_EQ(RXI_prl_set_passthru_mode(1), 0);
  EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}

TEST_F(GlideBackendTest, HardwareQueryFailure) {
  // Start() would run RXI_prl_init at once, so the board is set up by hand to leave room for
  // arming the failure first.
  ASSERT_EQ(KRV_glide_set_profile(1, std::vector{KRV_glide_profile_voodoo2(4, 2)}.data()), 0);
  KRV_glide_fail("grSstQueryHardware", 1);
  krv_test::CaptureStreams cap;
  EXPECT_EQ(RXI_prl_init(), -1);
  cap.Stop();
  EXPECT_NE(cap.Err().find("RXP_prl_init_hw: grSstQueryHardware failed\n"), std::string::npos);
  // The board exists but its query failed, so no unit may be opened, just as with no board at all.
  EXPECT_EQ(RXI_prl_set_unit(0), -1);
  EXPECT_EQ(prlGc, nullptr);
  EXPECT_EQ(prl_first_context, nullptr);
  // These calls run without a current context; the test passes if they return.
  glDisable(GL_DEPTH_TEST);
  glBegin(GL_TRIANGLES);
  glVertex3f(0, 0, 0);
  glEnd();
}

// With a board the start makes one context per unit, unit 0's current, with
// texture 0 and the detail texture 1 bound.
TEST_F(GlideBackendTest, StartMakesOneContextPerUnitWithTheDefaultBindings) {
  ASSERT_EQ(Start({KRV_glide_profile_voodoo2(4, 2), KRV_glide_profile_voodoo2(4, 2)}), 0);
  ASSERT_NE(prlGc, nullptr);
  int contexts = 0;
  for (GlContext *c = prl_first_context; c; c = c->next) contexts++;
  EXPECT_EQ(contexts, 2);
  EXPECT_EQ(prlGc, rxp_glide_units[0].context);
  // Bindings are kept per texture unit, so they are read from the one selected in the current
  // context.
  const PrlTexUnit *u = &prlGc->a.texture.units[prlGc->a.texture.selected];
  EXPECT_EQ(u->bound_name[PRL_BIND_2D], 0u);
  EXPECT_EQ(u->bound_name[PRL_BIND_DETAIL], 1u);
}

// --- opening units -------------------------------------------------------------

TEST_F(GlideBackendTest, PassThroughBoardOpensWithTwoBuffersAndNoWindow) {
  PLAT_env_set("RX_ENV_COLOR_BUFFERS", "3");
  ASSERT_EQ(Start1(KRV_glide_profile_voodoo2(4, 2)), 0);
  // Only the address matters. A pass-through board has to ignore the window it is offered and open
  // with null.
  int dummy = 1;
  RXI_prl_set_main_window(&dummy);
  EXPECT_EQ(RXI_prl_set_unit(0), 0);
  EXPECT_EQ(KRV_glide_color_buffer_count(0), 2);
  EXPECT_EQ(rxp_glide_units[0].color_buffers, 2);
  ASSERT_EQ(Count("grSstWinOpen"), 1);
  // The arguments after the window are resolution code 8 for 800x600, refresh code 0 for 60 Hz,
  // the colour format, the origin, two colour buffers and one auxiliary buffer. The request for
  // three buffers is not followed here.
  EXPECT_EQ(Calls("grSstWinOpen")[0], "grSstWinOpen(null, 8, 0, 2, 1, 2, 1)");
  EXPECT_EQ(rxp_glide_units[0].width, 800);
  EXPECT_EQ(rxp_glide_units[0].height, 600);
}

TEST_F(GlideBackendTest, WindowedBoardTripleBuffersOnRequest) {
  PLAT_env_set("RX_ENV_COLOR_BUFFERS", "3");
  ASSERT_EQ(Start1(KRV_glide_profile_rush(4, 2)), 0);
  int window = 1;
  RXI_prl_set_main_window(&window);
  krv_test::CaptureStreams cap;
  EXPECT_EQ(RXI_prl_set_unit(0), 0);
  cap.Stop();
  EXPECT_NE(cap.Out().find("Varnel: requesting triple buffering\n"), std::string::npos);
  EXPECT_EQ(KRV_glide_color_buffer_count(0), 3);
  // This board does get the window and three colour buffers; resolution code 7 is its 640x480
  // limit.
  EXPECT_EQ(Calls("grSstWinOpen")[0], "grSstWinOpen(ptr, 7, 0, 2, 1, 3, 1)");
  // Three buffers cleared, with a swap between two clears.
  EXPECT_EQ(Count("grBufferSwap"), 2);
}

TEST_F(GlideBackendTest, WindowedBoardAsksTheSupplierForAWindow) {
  ASSERT_EQ(Start1(KRV_glide_profile_rush(2, 2)), 0);
  // Static, because the callback is a plain function pointer: a lambda that captured locals could
  // not be converted to one.
  static int calls;
  static int window;
  // Statics outlive the test body, so the count is cleared in case the test runs more than once in
  // one process.
  calls = 0;
  RXI_prl_set_main_window_callback([](void **w) {
    calls++;
    *w = &window;
  });
  EXPECT_EQ(RXI_prl_set_unit(0), 0);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(Calls("grSstWinOpen")[0], "grSstWinOpen(ptr, 7, 0, 2, 1, 2, 1)");
}

TEST_F(GlideBackendTest, WindowOpenFailureEndsTheProcess) {
  // In this style the child process runs the test again from its start, so it sets up its own
  // board before it reaches the statement below.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  ASSERT_EQ(Start1(KRV_glide_profile_voodoo2(4, 2)), 0);
  // The failure is armed inside the statement and so exists just in the child. The parent checks
  // for exit code 1 and for the message on stderr, which repeats the arguments of the failed open:
  // no window, resolution 8, refresh 0, two buffers.
  EXPECT_EXIT(
      {
        KRV_glide_fail("grSstWinOpen", 1);
        RXI_prl_set_unit(0);
      },
      ::testing::ExitedWithCode(1),
      "RXP_prl_unit_init: grSstWinOpen failed!\n"
      "    grSstWinOpen params: hWnd = 0x0, res = 0x8, ref = 0x0, ncbufs = 2\n");
}

TEST_F(GlideBackendTest, UnitOpenSetsScreenDefaults) {
  // All three are set before the start; the expectations below read them back from the opened
  // board.
  PLAT_env_set("RX_ENV_GAMMA", "1.7");
  PLAT_env_set("RX_ENV_MIPMAP_DITHER", "1");
  PLAT_env_set("RX_ENV_SINGLE_BUFFER", "1");
  ASSERT_EQ(Start1(KRV_glide_profile_voodoo2(4, 2)), 0);
  EXPECT_EQ(RXI_prl_init_unit(0), 0);
  EXPECT_FLOAT_EQ(KRV_glide_gamma(0), 1.7f);
  EXPECT_EQ(Calls("grHints")[0], "grHints(3, 1)");
  // The clip window covers the whole screen at the size the unit opened with.
  EXPECT_EQ(Calls("grClipWindow")[0], "grClipWindow(0, 0, 800, 600)");
  EXPECT_EQ(Calls("grDepthBufferMode")[0], "grDepthBufferMode(2)");
  // Single buffering makes buffer 0, Glide's front buffer, the drawing target.
  EXPECT_EQ(Calls("grRenderBuffer")[0], "grRenderBuffer(0)");
  EXPECT_EQ(rxp_glide_unit_current, &rxp_glide_units[0]);
  EXPECT_EQ(prlGc, rxp_glide_units[0].context);
}

// --- contexts and the two-board save and restore --------------------------------

TEST_F(GlideBackendTest, TwoBoardsSaveAndRestoreContexts) {
  ASSERT_EQ(Start({KRV_glide_profile_voodoo2(4, 2), KRV_glide_profile_voodoo2(4, 2)}), 0);
  // Kept in locals because a unit drops its context pointer when another unit is selected, as
  // checked further down.
  GlContext *c0 = rxp_glide_units[0].context;
  GlContext *c1 = rxp_glide_units[1].context;
  ASSERT_NE(c0, nullptr);
  ASSERT_NE(c1, nullptr);
  ASSERT_NE(c0, c1);
  EXPECT_EQ(prlGc, c0);
  EXPECT_EQ(RXP_prl_glide_context_state(c0)->unit, nullptr);  // current, bound to no unit

  KRV_glide_log_clear();
  ASSERT_EQ(RXI_prl_set_unit(1), 0);
  EXPECT_EQ(prlGc, c1);
  EXPECT_EQ(KRV_glide_selected_board(), 1);
  EXPECT_TRUE(KRV_glide_window_open(1));
  // Starting the library opened no board, and unit 0 has not been selected yet.
  EXPECT_FALSE(KRV_glide_window_open(0));
  // grConstantColorValue serves as the sign that a context's state was sent to the board in full;
  // c1 has never been on board 1, so this happens once.
  EXPECT_EQ(Count("grConstantColorValue"), 1);
  EXPECT_EQ(Count("grGlideGetState"), 0);  // the start-up context had no board state

  KRV_glide_log_clear();
  ASSERT_EQ(RXI_prl_set_unit(0), 0);
  EXPECT_EQ(prlGc, c0);
  // Leaving board 1 saves its Glide state for c1, once. Board 0 is used for the first time, so
  // c0's state is then sent in full.
  EXPECT_EQ(Count("grGlideGetState"), 1);
  EXPECT_EQ(Count("grConstantColorValue"), 1);
  EXPECT_EQ(rxp_glide_units[1].last_context, c1);
  // The unit lets go of the context but remembers it in last_context, which later tells whether
  // the board still holds that context's state.
  EXPECT_EQ(rxp_glide_units[1].context, nullptr);
  EXPECT_EQ(RXP_prl_glide_context_state(c1)->saved_unit, &rxp_glide_units[1]);
  EXPECT_EQ(KRV_glide_selected_board(), 0);

  KRV_glide_log_clear();
  ASSERT_EQ(RXI_prl_set_unit(1), 0);
  EXPECT_EQ(prlGc, c1);
  EXPECT_EQ(Count("grConstantColorValue"), 0);  // board 1 still holds c1's state
  EXPECT_EQ(Count("grGlideSetState"), 0);
  EXPECT_EQ(rxp_glide_units[1].last_context, c1);

  // Another context uses board 1; c1 then comes back and gets its state.
  GlContext *other = nullptr;
  RXP_prl_context_create(&other);
  KRV_glide_log_clear();
  ASSERT_EQ(RXP_prl_context_make_current(other, &rxp_glide_units[1]), 0);
  // A context new to the board has its state sent in full, which overwrites what c1 had there.
  EXPECT_EQ(Count("grConstantColorValue"), 1);
  KRV_glide_log_clear();
  ASSERT_EQ(RXP_prl_context_make_current(c1, &rxp_glide_units[1]), 0);
  // c1 has a saved state from when it left, so that is put back in one call and nothing is sent
  // piece by piece.
  EXPECT_EQ(Count("grGlideSetState"), 1);
  EXPECT_EQ(Count("grConstantColorValue"), 0);
  // last_context names the context that left the board last, not the one now bound, so it is still
  // the other one here.
  EXPECT_EQ(rxp_glide_units[1].last_context, other);
}

TEST_F(GlideBackendTest, MakeCurrentRejectsAWrongMagicWord) {
  ASSERT_EQ(Start1(KRV_glide_profile_voodoo2(4, 2)), 0);
  ASSERT_EQ(RXI_prl_set_unit(0), 0);
  GlContext *gc = rxp_glide_units[0].context;
  uint32_t magic = gc->magic;
  // The current context is damaged as well, so the switch meets a wrong word on both sides. The
  // call is refused and nothing is left current.
  gc->magic = 0x12345678;
  GlContext *other = nullptr;
  RXP_prl_context_create(&other);
  other->magic = 0;
  EXPECT_EQ(RXP_prl_context_make_current(other, &rxp_glide_units[0]), -1);
  EXPECT_EQ(prlGc, nullptr);
  // Both words are put back before the contexts are used again, here and when the fixture shuts
  // the library down.
  other->magic = magic;
  gc->magic = magic;
  // A null unit is accepted: the context becomes current without being tied to a board.
  EXPECT_EQ(RXP_prl_context_make_current(gc, nullptr), 0);
  EXPECT_EQ(prlGc, gc);
}

TEST_F(GlideBackendTest, UnitWithoutContextGetsItsOwn) {
  ASSERT_EQ(Start1(KRV_glide_profile_voodoo2(4, 2)), 0);
  GlideUnit &u = rxp_glide_units[0];
  u.context = nullptr;  // as after its context was destroyed
  ASSERT_EQ(RXI_prl_init_unit(0), 0);
  // The unit makes a context for itself and records it twice, as own_context and as the one now
  // bound.
  ASSERT_NE(u.own_context, nullptr);
  EXPECT_EQ(prlGc, u.own_context);
  EXPECT_EQ(u.context, u.own_context);
}

// --- resolution and refresh changes ----------------------------------------------

TEST_F(GlideBackendTest, ResolutionChangeClosesOnItsOwnBoard) {
  ASSERT_EQ(Start({KRV_glide_profile_voodoo2(4, 2), KRV_glide_profile_voodoo2(4, 2)}), 0);
  ASSERT_EQ(RXI_prl_set_unit(0), 0);
  ASSERT_EQ(RXI_prl_set_unit(1), 0);
  // From here the log holds just what the size change does. Board 1 is selected at this point.
  KRV_glide_log_clear();
  EXPECT_EQ(RXI_prl_fbf_set_resolution(0, 512, 384), 0);
  auto log = Log();
  ASSERT_EQ(log.size(), 3u);
  // grSstWinClose acts on the selected board, so board 0 has to be selected first. Without the
  // last call, later drawing for unit 1 would go to the wrong board.
  EXPECT_EQ(log[0], "grSstSelect(0)");
  EXPECT_EQ(log[1], "grSstWinClose()");
  EXPECT_EQ(log[2], "grSstSelect(1)");
  EXPECT_FALSE(KRV_glide_window_open(0));
  EXPECT_TRUE(KRV_glide_window_open(1));
  EXPECT_EQ(KRV_glide_selected_board(), 1);

  // The same size again changes nothing; a size above the limit is refused.
  KRV_glide_log_clear();
  EXPECT_EQ(RXI_prl_fbf_set_resolution(1, 800, 600), 0);
  EXPECT_EQ(KRV_glide_log_count(), 0);
  // 1024x768 is above the 800x600 limit of a 4 MB board. The query after it shows that the refused
  // call left the old size alone.
  EXPECT_EQ(RXI_prl_fbf_set_resolution(1, 1024, 768), -1);
  int w, h;
  EXPECT_EQ(RXI_prl_fbf_inq_resolution(1, &w, &h), 0);
  EXPECT_EQ(w, 800);
  // There are just two units, so index 7 is refused.
  EXPECT_EQ(RXI_prl_fbf_set_resolution(7, 640, 480), -1);

  // The next use reopens the board at the new size.
  ASSERT_EQ(RXI_prl_set_unit(0), 0);
  EXPECT_TRUE(KRV_glide_window_open(0));
  EXPECT_EQ(RXI_prl_fbf_inq_resolution(0, &w, &h), 0);
  EXPECT_EQ(w, 512);
  EXPECT_EQ(h, 384);
  int bw = 0, bh = 0, pitch = 0;
  // The buffer itself is checked too, since the unit's own width could change without the board
  // being reopened at that size.
  EXPECT_NE(KRV_glide_buffer(0, GR_BUFFER_BACKBUFFER, &bw, &bh, &pitch), nullptr);
  EXPECT_EQ(bw, 512);
}

TEST_F(GlideBackendTest, RefreshChangeClosesOnItsOwnBoard) {
  // Board 1 is the selected one when the rate changes: closing board 0
  // selects it and comes back; closing board 1 needs no selection.
  const struct {
    int board, hz, code;
    std::vector<std::string> log;
  } cases[] = {
      {0, 72, 2, {"grSstSelect(0)", "grSstWinClose()", "grSstSelect(1)"}},
      {1, 85, 7, {"grSstWinClose()"}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.board);
    KRV_glide_log_enable(1);  // the reset after the previous case turned it off
    ASSERT_EQ(Start({KRV_glide_profile_voodoo2(4, 2), KRV_glide_profile_voodoo2(4, 2)}), 0);
    ASSERT_EQ(RXI_prl_set_unit(0), 0);
    ASSERT_EQ(RXI_prl_set_unit(1), 0);
    // With two boards, 1 - 0 is 1 and 1 - 1 is 0.
    const int other = 1 - c.board;
    KRV_glide_log_clear();
    EXPECT_EQ(RXI_prl_fbf_set_refresh(c.board, c.hz), 0);
    // Compares the whole log, so an extra selection or close would fail the test as well.
    EXPECT_EQ(Log(), c.log);
    EXPECT_FALSE(KRV_glide_window_open(c.board));
    EXPECT_TRUE(KRV_glide_window_open(other));
    EXPECT_EQ(KRV_glide_selected_board(), 1);
    int hz = 0;
    EXPECT_EQ(RXI_prl_fbf_inq_refresh(c.board, &hz), 0);
    EXPECT_EQ(hz, c.hz);
    EXPECT_EQ(RXI_prl_fbf_inq_refresh(other, &hz), 0);
    // The other board keeps the default rate, so the setting belongs to one unit.
    EXPECT_EQ(hz, 60);

    // The next use reopens the board at its new rate, the other untouched.
    KRV_glide_log_clear();
    ASSERT_EQ(RXI_prl_set_unit(c.board), 0);
    EXPECT_TRUE(KRV_glide_window_open(c.board));
    EXPECT_TRUE(KRV_glide_window_open(other));
    // One entry shows that just this board was reopened. The resolution is still code 8 and the
    // third argument is the new rate, so 72 Hz gives "grSstWinOpen(null, 8, 2, 2, 1, 2, 1)".
    EXPECT_EQ(Calls("grSstWinOpen"),
              std::vector<std::string>{"grSstWinOpen(null, 8, " + std::to_string(c.code) +
                                       ", 2, 1, 2, 1)"});
    EXPECT_EQ(Count("grSstWinClose"), 0);
    EXPECT_EQ(rxp_glide_units[other].refresh_code, 0);
    RXP_prl_library_shutdown();
    KRV_glide_reset();
  }
}

TEST_F(GlideBackendTest, RefreshChangeClosesOnlyWhenTheCodeChanges) {
  ASSERT_EQ(Start1(KRV_glide_profile_voodoo2(4, 2)), 0);
  ASSERT_EQ(RXI_prl_set_unit(0), 0);
  // The unit already runs at 60 Hz, code 0, so the board stays open.
  EXPECT_EQ(RXI_prl_fbf_set_refresh(0, 60), 0);
  EXPECT_TRUE(KRV_glide_window_open(0));
  EXPECT_EQ(RXI_prl_fbf_set_refresh(0, 72), 0);
  EXPECT_FALSE(KRV_glide_window_open(0));
  int hz;
  EXPECT_EQ(RXI_prl_fbf_inq_refresh(0, &hz), 0);
  EXPECT_EQ(hz, 72);
  ASSERT_EQ(RXI_prl_set_unit(0), 0);
  EXPECT_TRUE(KRV_glide_window_open(0));
  // The log also holds the first open, so the last entry is the one made at the new rate.
  EXPECT_EQ(Calls("grSstWinOpen").back(), "grSstWinOpen(null, 8, 2, 2, 1, 2, 1)");
  EXPECT_EQ(RXI_prl_fbf_set_refresh(-1, 60), -1);
}

// --- entry names --------------------------------------------------------------

TEST(GlideNames, LookupByExactName) {
  EXPECT_EQ(wglGetProcAddress("RXI_prl_set_clip_state"),
            reinterpret_cast<RXI_prl_proc>(RXI_prl_set_clip_state));
  // Both names lead to the same function, so the caller gets one address whichever it asks for.
  EXPECT_EQ(wglGetProcAddress("glBindTextureEXT"), reinterpret_cast<RXI_prl_proc>(glBindTexture));
  EXPECT_EQ(wglGetProcAddress("glBindTexture"), reinterpret_cast<RXI_prl_proc>(glBindTexture));
  EXPECT_EQ(wglGetProcAddress("RXI_prl_set_unit"), reinterpret_cast<RXI_prl_proc>(RXI_prl_set_unit));
  // Assigning to a typed pointer has the compiler check the signature, which reinterpret_cast
  // alone would not do.
  int (*init)(void) = RXI_prl_init;
  EXPECT_EQ(wglGetProcAddress("RXI_prl_init"), reinterpret_cast<RXI_prl_proc>(init));
  void (*swap)(int, int) = RXI_prl_swap_buffers;
  EXPECT_EQ(wglGetProcAddress("RXI_prl_swap_buffers"), reinterpret_cast<RXI_prl_proc>(swap));
  // The match is exact: a change of case or a trailing blank finds nothing.
  EXPECT_EQ(wglGetProcAddress("rxi_prl_init"), nullptr);
  EXPECT_EQ(wglGetProcAddress("RXI_prl_init "), nullptr);
  // The function can be linked directly, as an earlier test does, but the lookup does not offer
  // it.
  EXPECT_EQ(wglGetProcAddress("glVertex3f"), nullptr);
  EXPECT_EQ(wglGetProcAddress(""), nullptr);
  EXPECT_EQ(wglGetProcAddress(nullptr), nullptr);
  // Calls through the pointer to show that it works. No board was started in this test, and
  // shutting down still answers 0.
  auto shutdown = reinterpret_cast<int (*)(void)>(wglGetProcAddress("RXI_prl_shutdown"));
  ASSERT_NE(shutdown, nullptr);
  EXPECT_EQ(shutdown(), 0);
}

}  // namespace

namespace {

using glide_test::GlideBackendTest;

// Texture deletion makes each context that had the texture bound current
// by itself (the core's own make-current); the back end binds it to its unit
// and the first context comes back on its own board afterwards.
TEST_F(GlideBackendTest, CoreContextSwitchKeepsUnitsConsistent) {
  ASSERT_EQ(Start({KRV_glide_profile_voodoo2(4, 2), KRV_glide_profile_voodoo2(4, 2)}), 0);
  GlContext *c0 = rxp_glide_units[0].context;
  GlContext *c1 = rxp_glide_units[1].context;
  // Texture 5 is bound in both contexts, so deleting it from c0 has to visit c1 as well and then
  // come back.
  ASSERT_EQ(RXI_prl_set_unit(1), 0);
  glBindTexture(GL_TEXTURE_2D, 5);
  ASSERT_EQ(RXI_prl_set_unit(0), 0);
  glBindTexture(GL_TEXTURE_2D, 5);
  GLuint name = 5;
  glDeleteTextures(1, &name);
  EXPECT_EQ(prlGc, c0);
  EXPECT_EQ(RXP_prl_glide_context_state(c0)->unit, &rxp_glide_units[0]);
  // c1 was bound to unit 1 just for the deletion, so it must not keep that unit once c0 is current
  // again.
  EXPECT_EQ(RXP_prl_glide_context_state(c1)->unit, nullptr);
  EXPECT_EQ(rxp_glide_units[0].context, c0);
  // Board 1 was last used by c1, and the unit has to know this to decide whether c1's state must
  // be loaded next time.
  EXPECT_EQ(rxp_glide_units[1].last_context, c1);
  EXPECT_EQ(KRV_glide_selected_board(), 0);
  EXPECT_EQ(glIsTexture(5), GL_FALSE);
  // Both units still select their own contexts.
  ASSERT_EQ(RXI_prl_set_unit(1), 0);
  EXPECT_EQ(prlGc, c1);
  ASSERT_EQ(RXI_prl_set_unit(0), 0);
  EXPECT_EQ(prlGc, c0);
}

// A context destroyed through the core leaves no reference behind in the
// units: the next selection makes a new one.
TEST_F(GlideBackendTest, DestroyedContextIsForgottenByItsUnit) {
  ASSERT_EQ(Start1(KRV_glide_profile_voodoo2(4, 2)), 0);
  ASSERT_EQ(RXI_prl_set_unit(0), 0);
  GlContext *c0 = rxp_glide_units[0].context;
  // The context is destroyed while it is current and bound to unit 0, so both prlGc and the unit
  // have to let go of it.
  ASSERT_EQ(RXP_prl_context_destroy(c0), 0);
  EXPECT_EQ(prlGc, nullptr);
  ASSERT_EQ(RXI_prl_set_unit(0), 0);
  ASSERT_NE(prlGc, nullptr);
  // The unit falls back to a context of its own, because the one made at start-up no longer
  // exists.
  EXPECT_EQ(prlGc, rxp_glide_units[0].own_context);
  // A GL call that records no error shows that the new context can be used, not just that the
  // pointer is set.
  glEnable(GL_DEPTH_TEST);
  EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}

}  // namespace
