// Boards, windows, swaps, state and the test hooks of the Glide device.
#include <string>

#include "glide_test_util.h"
#include "krv_testing.h"
#include "plat_public.h"

using namespace glide_test;

// Start has already queried and selected board 0, so this second query only reads the profiles
// back. The type of an entry decides which member of the sstBoard union holds its data, so each
// board's fields are read through the member that matches its type.
TEST(GlideQuery, ReportsEachProfile) {
  KRV_glide_board_profile boards[4] = {
      KRV_glide_profile_voodoo(2, 2), KRV_glide_profile_voodoo2(12, 4),
      KRV_glide_profile_rush(4, 2), KRV_glide_profile_banshee(16, 16)};
  // The sli flag is set by hand before Start hands the array to the device, and comes back as
  // sliDetect.
  boards[1].sli = 1;
  Start(boards, 4);
  GrHwConfiguration hw;
  ASSERT_TRUE(grSstQueryHardware(&hw));
  ASSERT_EQ(hw.num_sst, 4);
  EXPECT_EQ(hw.SSTs[0].type, GR_SSTTYPE_VOODOO);
  EXPECT_EQ(hw.SSTs[0].sstBoard.VoodooConfig.fbRam, 2);
  EXPECT_EQ(hw.SSTs[0].sstBoard.VoodooConfig.nTexelfx, 1);
  EXPECT_EQ(hw.SSTs[0].sstBoard.VoodooConfig.tmuConfig[0].tmuRam, 2);
  EXPECT_EQ(hw.SSTs[1].type, GR_SSTTYPE_Voodoo2);
  EXPECT_EQ(hw.SSTs[1].sstBoard.Voodoo2Config.nTexelfx, 2);
  // The single texture size given to the profile, 4, applies to the second TMU as well as the
  // first.
  EXPECT_EQ(hw.SSTs[1].sstBoard.Voodoo2Config.tmuConfig[1].tmuRam, 4);
  EXPECT_TRUE(hw.SSTs[1].sstBoard.Voodoo2Config.sliDetect);
  EXPECT_EQ(hw.SSTs[2].type, GR_SSTTYPE_SST96);
  EXPECT_EQ(hw.SSTs[2].sstBoard.SST96Config.fbRam, 4);
  EXPECT_EQ(hw.SSTs[2].sstBoard.SST96Config.tmuConfig.tmuRam, 2);
  EXPECT_EQ(hw.SSTs[3].type, GR_SSTTYPE_Banshee);
}

// A reset device has one Voodoo2 board until a profile is set. A refused profile gives -1, while a
// count of zero is a valid set-up.
TEST(GlideQuery, DefaultProfileAndBadProfiles) {
  KRV_glide_reset();
  GrHwConfiguration hw;
  ASSERT_TRUE(grSstQueryHardware(&hw));
  EXPECT_EQ(hw.num_sst, 1);
  EXPECT_EQ(hw.SSTs[0].type, GR_SSTTYPE_Voodoo2);

  KRV_glide_board_profile bad = KRV_glide_profile_voodoo(0, 2);
  EXPECT_EQ(KRV_glide_set_profile(1, &bad), -1);
  bad = KRV_glide_profile_voodoo(4, 2);
  bad.tmu_count = 3;
  EXPECT_EQ(KRV_glide_set_profile(1, &bad), -1);
  EXPECT_EQ(KRV_glide_set_profile(5, &bad), -1);
  // With no boards the null pointer is accepted. The query after it still succeeds and reports
  // zero boards, so a caller has to look at num_sst and not just at the result.
  EXPECT_EQ(KRV_glide_set_profile(0, nullptr), 0);
  ASSERT_TRUE(grSstQueryHardware(&hw));
  EXPECT_EQ(hw.num_sst, 0);
  EXPECT_FALSE(grSstWinOpen(nullptr, GR_RESOLUTION_640x480, 0, 0, 0, 2, 1));
}

// A count of 1 fails the next call of that name and is then used up, so the second query succeeds.
// A name the hooks do not know gives -1.
TEST(GlideQuery, InjectedFailure) {
  KRV_glide_reset();
  ASSERT_EQ(KRV_glide_fail("grSstQueryHardware", 1), 0);
  GrHwConfiguration hw;
  EXPECT_FALSE(grSstQueryHardware(&hw));
  EXPECT_TRUE(grSstQueryHardware(&hw));
  EXPECT_EQ(KRV_glide_fail("grNoSuchCall", 1), -1);
}

// Window and drawing state belong to a board, and the calls that use them take no board number, so
// they act on the selected one. Only board 1 gets a window here, which lets the test tell the two
// apart.
TEST(GlideSelect, EachBoardKeepsItsOwnWindowAndState) {
  KRV_glide_board_profile boards[2] = {KRV_glide_profile_voodoo2(4, 2),
                                       KRV_glide_profile_voodoo(2, 2)};
  Start(boards, 2);
  // Start leaves board 0 selected, so without this the window would open on the wrong board.
  grSstSelect(1);
  ASSERT_TRUE(grSstWinOpen(nullptr, GR_RESOLUTION_512x384, GR_REFRESH_72Hz,
                           GR_COLORFORMAT_ARGB, GR_ORIGIN_LOWER_LEFT, 2, 1));
  grCullMode(GR_CULL_POSITIVE);
  EXPECT_EQ(grSstScreenWidth(), 512u);
  grSstSelect(0);
  EXPECT_EQ(KRV_glide_selected_board(), 0);
  EXPECT_EQ(grSstScreenWidth(), 0u);  // board 0 has no window yet
  EXPECT_EQ(KRV_glide_get_state()->cull_mode, GR_CULL_DISABLE);
  grSstSelect(7);  // ignored
  EXPECT_EQ(KRV_glide_selected_board(), 0);
  // Going back to board 1 finds its cull mode and window size as they were left.
  grSstSelect(1);
  EXPECT_EQ(KRV_glide_get_state()->cull_mode, GR_CULL_POSITIVE);
  EXPECT_EQ(grSstScreenHeight(), 384u);
  EXPECT_TRUE(KRV_glide_window_open(1));
  EXPECT_FALSE(KRV_glide_window_open(0));
}

// A resolution code with the screen size it must give.
struct ResolutionCase {
  int code, width, height;
};

TEST(GlideWindow, OpensAtEveryTableResolutionOnALargeBoard) {
  const ResolutionCase cases[] = {
      {GR_RESOLUTION_320x200, 320, 200},   {GR_RESOLUTION_320x240, 320, 240},
      {GR_RESOLUTION_400x256, 400, 256},   {GR_RESOLUTION_512x384, 512, 384},
      {GR_RESOLUTION_640x200, 640, 200},   {GR_RESOLUTION_640x350, 640, 350},
      {GR_RESOLUTION_640x400, 640, 400},   {GR_RESOLUTION_640x480, 640, 480},
      {GR_RESOLUTION_800x600, 800, 600},   {GR_RESOLUTION_960x720, 960, 720},
      {GR_RESOLUTION_1024x768, 1024, 768}, {GR_RESOLUTION_1280x1024, 1280, 1024},
      {GR_RESOLUTION_1600x1200, 1600, 1200}, {GR_RESOLUTION_856x480, 856, 480},
      {GR_RESOLUTION_512x256, 512, 256},
  };
  // The largest mode needs 1600 * 1200 * 2 = 3840000 bytes a buffer. Two colour buffers and one
  // for depth come to 11520000 bytes, which fits in 16 MB.
  KRV_glide_board_profile p = KRV_glide_profile_banshee(16, 16);
  Start(&p, 1);
  for (const ResolutionCase &c : cases) {
    SCOPED_TRACE(c.code);
    ASSERT_TRUE(grSstWinOpen(nullptr, c.code, GR_REFRESH_60Hz, GR_COLORFORMAT_RGBA,
                             GR_ORIGIN_LOWER_LEFT, 2, 1));
    EXPECT_EQ(grSstScreenWidth(), (FxU32)c.width);
    EXPECT_EQ(grSstScreenHeight(), (FxU32)c.height);
    // A board with an open window refuses another open, so each size has to be closed before the
    // next.
    grSstWinClose();
  }
}

// One attempt to open a window: the board, the arguments and whether it must succeed. The text in
// what names the case when a check fails.
struct OpenCase {
  const char *what;
  KRV_glide_board_profile board;
  int resolution, refresh, buffers;
  bool ok;
};

// The memory cases agree with two bytes a pixel for every colour buffer plus one depth buffer. At
// 640x480 that is 614400 bytes each: double buffering takes 1843200 and fits in 2 MB, triple takes
// 2457600 and needs the 4 MB board. The 16 MB Voodoo still refuses 1024x768, so that limit is the
// board type's and not its memory's.
TEST(GlideWindow, LimitsOfBoardsAndArguments) {
  const OpenCase cases[] = {
      {"2 MB Voodoo 640x480", KRV_glide_profile_voodoo(2, 2), GR_RESOLUTION_640x480, GR_REFRESH_60Hz, 2, true},
      {"2 MB Voodoo 800x600", KRV_glide_profile_voodoo(2, 2), GR_RESOLUTION_800x600, GR_REFRESH_60Hz, 2, false},
      {"4 MB Voodoo 800x600", KRV_glide_profile_voodoo(4, 2), GR_RESOLUTION_800x600, GR_REFRESH_75Hz, 2, true},
      {"Voodoo 1024x768", KRV_glide_profile_voodoo(16, 2), GR_RESOLUTION_1024x768, GR_REFRESH_60Hz, 2, false},
      {"Voodoo2 1024x768", KRV_glide_profile_voodoo2(12, 2), GR_RESOLUTION_1024x768, GR_REFRESH_85Hz, 2, true},
      {"2 MB triple buffering", KRV_glide_profile_voodoo(2, 2), GR_RESOLUTION_640x480, GR_REFRESH_60Hz, 3, false},
      {"4 MB triple buffering", KRV_glide_profile_rush(4, 2), GR_RESOLUTION_640x480, GR_REFRESH_60Hz, 3, true},
      {"unknown resolution", KRV_glide_profile_voodoo2(12, 2), 0x10, GR_REFRESH_60Hz, 2, false},
      {"no resolution", KRV_glide_profile_voodoo2(12, 2), GR_RESOLUTION_NONE, GR_REFRESH_60Hz, 2, false},
      {"unknown refresh", KRV_glide_profile_voodoo2(12, 2), GR_RESOLUTION_640x480, 9, 2, false},
      {"no refresh", KRV_glide_profile_voodoo2(12, 2), GR_RESOLUTION_640x480, GR_REFRESH_NONE, 2, true},
      {"one colour buffer", KRV_glide_profile_voodoo2(12, 2), GR_RESOLUTION_640x480, GR_REFRESH_60Hz, 1, false},
      {"AT3D", {KRV_GLIDE_AT3D, 4, 0, {0, 0}, 1, 0, 0, 0}, GR_RESOLUTION_640x480, GR_REFRESH_60Hz, 2, false},
  };
  for (const OpenCase &c : cases) {
    SCOPED_TRACE(c.what);
    // Start resets the device, so a window left open by a case that succeeded cannot make the next
    // one fail.
    Start(&c.board, 1);
    EXPECT_EQ(grSstWinOpen(nullptr, c.resolution, c.refresh, GR_COLORFORMAT_ARGB,
                           GR_ORIGIN_UPPER_LEFT, c.buffers, 1) != 0,
              c.ok);
    // A refused open must also leave the board without a window.
    EXPECT_EQ(KRV_glide_window_open(0) != 0, c.ok);
  }
}

TEST(GlideWindow, InjectedFailureAndSecondOpen) {
  Open();
  EXPECT_FALSE(grSstWinOpen(nullptr, GR_RESOLUTION_640x480, 0, 0, 0, 2, 1));  // already open
  // The window is closed first so that the next refusal can come only from the injected failure.
  // That failure is used up by one call, and the same arguments then succeed.
  grSstWinClose();
  KRV_glide_fail("grSstWinOpen", 1);
  EXPECT_FALSE(grSstWinOpen(nullptr, GR_RESOLUTION_640x480, 0, 0, 0, 2, 1));
  EXPECT_TRUE(grSstWinOpen(nullptr, GR_RESOLUTION_640x480, 0, 0, 0, 2, 1));
}

TEST(GlideSwap, TripleBufferingRotatesThreeBuffers) {
  // Three colour buffers and depth at 640x480 need 2457600 bytes, so this test takes a board with
  // 4 MB.
  KRV_glide_board_profile p = KRV_glide_profile_rush(4, 2);
  Start(&p, 1);
  ASSERT_TRUE(grSstWinOpen(nullptr, GR_RESOLUTION_640x480, GR_REFRESH_60Hz, GR_COLORFORMAT_ARGB,
                           GR_ORIGIN_UPPER_LEFT, 3, 1));
  EXPECT_EQ(KRV_glide_color_buffer_count(0), 3);
  krv_test::FakeClock clock;
  const GrColor_t colours[3] = {0xffff0000u, 0xff00ff00u, 0xff0000ffu};
  for (GrColor_t c : colours) {
    grBufferClear(c, 0, 0);
    // An interval of 0 does not wait for the display, so the fake clock can stand still through
    // all three swaps.
    grBufferSwap(0);
  }
  // The frame cleared first is the back buffer again, the last one is shown.
  EXPECT_EQ(KRV_glide_pixel(0, GR_BUFFER_FRONTBUFFER, 5, 5), Rgb565(0, 0, 255));
  EXPECT_EQ(KRV_glide_pixel(0, GR_BUFFER_BACKBUFFER, 5, 5), Rgb565(255, 0, 0));
  // Green was cleared second, so it sits behind red in the rotation and would be the back buffer
  // after one more swap.
  EXPECT_EQ(KRV_glide_pixel(0, GR_BUFFER_TRIPLEBUFFER, 5, 5), Rgb565(0, 255, 0));
  EXPECT_EQ(KRV_glide_frame_count(0), 3);
}

TEST(GlideSwap, PendingSwapsFollowTheClock) {
  // The fake clock is in place before the window opens, so no real time enters the swap times. It
  // moves only when the test advances it.
  krv_test::FakeClock clock(1000);
  Open();  // 60 Hz
  // Clock ticks in one refresh; the 60 must match the refresh rate that Open asks for.
  const uint64_t period = PLAT_CLOCK_FREQUENCY / 60;
  EXPECT_EQ(grBufferNumPending(), 0);
  grBufferSwap(1);
  EXPECT_EQ(grBufferNumPending(), 1);
  // The first swap is due one period from now and this one at three periods, because its interval
  // counts from the swap before it.
  grBufferSwap(2);  // shown two periods after the first
  EXPECT_EQ(grBufferNumPending(), 2);
  PLAT_clock_advance(period);
  EXPECT_EQ(grBufferNumPending(), 1);
  // This stops one tick short of the third period. The single tick after it completes the swap, so
  // a swap counts as shown exactly at its due time.
  PLAT_clock_advance(2 * period - 1);
  EXPECT_EQ(grBufferNumPending(), 1);
  PLAT_clock_advance(1);
  EXPECT_EQ(grBufferNumPending(), 0);
  grBufferSwap(0);  // no wait for the display
  EXPECT_EQ(grBufferNumPending(), 0);
}

TEST(GlideSwap, FullQueueWaitsThroughTheClock) {
  krv_test::FakeClock clock;
  Open();
  const uint64_t period = PLAT_CLOCK_FREQUENCY / 60;
  // The fake clock now moves by itself in quarter periods, so a swap that waits can see its due
  // time arrive.
  PLAT_clock_set_auto_step(period / 4);
  for (int i = 0; i < 3; i++) grBufferSwap(1);
  // The count is taken after three swaps have filled the queue, so any growth comes from the
  // fourth one waiting.
  uint64_t yields = PLAT_clock_yield_count();
  grBufferSwap(1);  // the queue is full: the swap waits for the first to show
  EXPECT_GT(PLAT_clock_yield_count(), yields);
  EXPECT_LE(grBufferNumPending(), 3);
  PLAT_clock_set_auto_step(0);
  // With a stopped clock the wait gives up after its bound instead of hanging.
  grBufferSwap(1);
  // A further swap on the stopped clock must also return, and the queue must still hold no more
  // than three.
  grBufferSwap(1);
  EXPECT_LE(grBufferNumPending(), 3);
}

TEST(GlideControl, ActivateDeactivateAndGamma) {
  Open();
  EXPECT_TRUE(grSstControl(GR_CONTROL_DEACTIVATE));
  EXPECT_EQ(KRV_glide_output_active(0), 0);
  EXPECT_TRUE(grSstControl(GR_CONTROL_ACTIVATE));
  EXPECT_EQ(KRV_glide_output_active(0), 1);
  EXPECT_FALSE(grSstControl(99));
  KRV_glide_fail("grSstControl", -1);
  EXPECT_FALSE(grSstControl(GR_CONTROL_ACTIVATE));
  // The injected failure is removed here so that it cannot reach later calls.
  KRV_glide_fail_clear();
  grGammaCorrectionValue(1.7f);
  EXPECT_FLOAT_EQ(KRV_glide_gamma(0), 1.7f);
}

TEST(GlideState, GetAndSetRestoreTheWholeState) {
  Open();
  grCullMode(GR_CULL_NEGATIVE);
  grDepthBufferMode(GR_DEPTHBUFFER_WBUFFER);
  grAlphaBlendFunction(GR_BLEND_SRC_ALPHA, GR_BLEND_ONE_MINUS_SRC_ALPHA, GR_BLEND_ONE, GR_BLEND_ZERO);
  grClipWindow(10, 20, 30, 40);
  GrState saved;
  grGlideGetState(&saved);
  // Each setting is changed after the save, so the checks below pass only if grGlideSetState
  // really puts the old values back.
  grCullMode(GR_CULL_DISABLE);
  grDepthBufferMode(GR_DEPTHBUFFER_DISABLE);
  grClipWindow(0, 0, 640, 480);
  grGlideSetState(&saved);
  const KRV_glide_state *s = KRV_glide_get_state();
  EXPECT_EQ(s->cull_mode, GR_CULL_NEGATIVE);
  EXPECT_EQ(s->depth_mode, GR_DEPTHBUFFER_WBUFFER);
  EXPECT_EQ(s->blend_rgb_df, GR_BLEND_ONE_MINUS_SRC_ALPHA);
  // The last argument of grClipWindow is the lower edge, 40 in the saved state and 480 just before
  // the restore.
  EXPECT_EQ(s->clip_max_y, 40u);
}

TEST(GlideLog, RecordsCallsWithArguments) {
  Open();
  // Logging starts after Open, so the set-up calls stay out and the entries can be checked by
  // index from 0.
  KRV_glide_log_enable(1);
  KRV_glide_log_clear();
  grBufferClear(0x000000ffu, 255, 0xffff);
  grTexCombine(GR_TMU0, 1, 0, 1, 0, 0, 0);
  grFogColorValue(0x80808000u);
  grSstSelect(0);
  KRV_glide_fail("grLfbLock", 1);
  GrLfbInfo_t info;
  grLfbLock(GR_LFB_WRITE_ONLY, GR_BUFFER_BACKBUFFER, 0, 0, 0, &info);
  // Five gr calls were made since the clear. The KRV_glide_fail call between them is not counted.
  ASSERT_EQ(KRV_glide_log_count(), 5);
  // Colours are logged as eight hex digits and other numbers in decimal, so the depth 0xffff reads
  // 65535. Pointers appear as ptr, which keeps the text the same from run to run.
  EXPECT_STREQ(KRV_glide_log_entry(0), "grBufferClear(0x000000ff, 255, 65535)");
  EXPECT_STREQ(KRV_glide_log_entry(1), "grTexCombine(0, 1, 0, 1, 0, 0, 0)");
  EXPECT_STREQ(KRV_glide_log_entry(2), "grFogColorValue(0x80808000)");
  EXPECT_STREQ(KRV_glide_log_find("grSstSelect"), "grSstSelect(0)");
  EXPECT_STREQ(KRV_glide_log_entry(4), "grLfbLock(1, 1, 0, 0, 0, ptr) -> FAIL");
  EXPECT_EQ(KRV_glide_log_entry(5), nullptr);
  // Turning the log off keeps what it holds; only a clear empties it.
  KRV_glide_log_enable(0);
  grSstSelect(0);
  EXPECT_EQ(KRV_glide_log_count(), 5);
  KRV_glide_log_clear();
  EXPECT_EQ(KRV_glide_log_count(), 0);
}

TEST(GlideState, UtilityCombineFunctionsSetTheUnits) {
  Open();
  guColorCombineFunction(GR_COLORCOMBINE_TEXTURE_TIMES_ITRGB);
  guAlphaSource(GR_ALPHASOURCE_TEXTURE_ALPHA_TIMES_ITERATED_ALPHA);
  const KRV_glide_state *s = KRV_glide_get_state();
  // Texture times iterated colour becomes the scale-other function: the other input, the texture,
  // is multiplied by a factor taken from the local input, the iterated colour.
  EXPECT_EQ(s->cc_function, GR_COMBINE_FUNCTION_SCALE_OTHER);
  EXPECT_EQ(s->cc_factor, GR_COMBINE_FACTOR_LOCAL);
  EXPECT_EQ(s->cc_local, GR_COMBINE_LOCAL_ITERATED);
  EXPECT_EQ(s->cc_other, GR_COMBINE_OTHER_TEXTURE);
  EXPECT_EQ(s->ac_function, GR_COMBINE_FUNCTION_SCALE_OTHER);
  EXPECT_EQ(s->ac_other, GR_COMBINE_OTHER_TEXTURE);
  char version[80];
  grGlideGetVersion(version);
  EXPECT_GT(strlen(version), 0u);
}
