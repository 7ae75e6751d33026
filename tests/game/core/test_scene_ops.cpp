/*
 * Tests the scene helpers: a counter with state of its own, a list of reserved key codes, the
 * switch between the main and the menu scene, and calls that find objects by name. The first two
 * are called directly. The rest run on a fixture that starts the toolkit and fills the globals
 * MainScene, MainChannel and SunLight before each test. Results are checked by walking the
 * toolkit's own scene and object lists as well as by return values.
 */
#include <gtest/gtest.h>

#include "fe_public.h"
#include "g_scene.h"
#include "game_start_public.h"
#include "game_test_support.h"
#include "krv_testing.h"
#include "lvl_public.h"
#include "rx_db_public.h"
#include "rx_draw_public.h"
#include "rx_lsr_public.h"

namespace {

// The count outlives each call, so the order matters: -1 resets it, 1 adds one and returns the new
// count, and 0 or 7 just read it.
TEST(SceneOps, SharedCounterClearsCountsAndReads) {
  EXPECT_EQ(SharedCounter(-1), 0);
  EXPECT_EQ(SharedCounter(1), 1);
  EXPECT_EQ(SharedCounter(1), 2);
  EXPECT_EQ(SharedCounter(0), 2);
  EXPECT_EQ(SharedCounter(7), 2);
  EXPECT_EQ(SharedCounter(-1), 0);
}

TEST(SceneOps, ReservedKeyCodes) {
  const int reserved[] = {146, 147, 148, 149, 150, 151, 152, 9, 48, 83,
                          8,   14,  15,  22,  23,  30,  31,  38, 39, 46};
  for (int k : reserved) EXPECT_EQ(IntListContains(k), 1) << k;
  // Several of these sit right beside reserved codes: 145 and 153 enclose the run 146 to 152, and
  // 10 follows 9.
  for (int k : {-1, 0, 1, 10, 47, 145, 153, 255}) EXPECT_EQ(IntListContains(k), 0) << k;
}

int CountScenes() {
  int n = 0;
  RX_SCN *s = nullptr;
  for (RX_scn_inq_first(&s); s; RX_scn_inq_next(s, &s)) n++;
  return n;
}

class MenuSceneSwitch : public ::testing::Test {
 protected:
  void SetUp() override {
    game_test::StartToolkit();
    MenuSceneShown = 0;
    MenuScene = nullptr;
    ASSERT_EQ(RX_scn_create(&MainScene), 0);
    ASSERT_EQ(RX_chn_create(&MainChannel), 0);
    RX_chn_set_scene(MainChannel, MainScene);
    RX_lsr_create(&SunLight);
    RX_OBD *d = nullptr;
    RX_obd_open("HUD2D", &d);
    RX_obd_close(d);
    ASSERT_EQ(RX_obi_instance(d, &hud_), 0);
    // Counted after MainScene exists, so a menu scene shows up as exactly one more.
    scenes_ = CountScenes();
  }
  void TearDown() override {
    // Must come first, while channel and main scene still exist: a test may end with the menu
    // scene on.
    SetMenuScene(0);
    RX_chn_free(MainChannel);
    RX_scn_free(MainScene);
    RX_lsr_free(SunLight);
    MainChannel = nullptr;
    MainScene = nullptr;
    SunLight = nullptr;
    game_test::StopToolkit();
  }
  RX_OBI *hud_ = nullptr;
  int scenes_ = 0;
};

bool SceneHolds(RX_SCN *scene, RX_OBI *obi) {
  RX_OBI *o = nullptr;
  for (RX_scn_inq_first_object(scene, &o); o; RX_scn_inq_next_object(scene, o, &o))
    if (o == obi) return true;
  return false;
}

TEST_F(MenuSceneSwitch, OnTwiceMakesOneSceneAndOffFreesIt) {
  EXPECT_EQ(SetMenuScene(1), 0);
  RX_SCN *menu = MenuScene;
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(SetMenuScene(1), 0);
  EXPECT_EQ(MenuScene, menu);
  EXPECT_EQ(CountScenes(), scenes_ + 1);
  EXPECT_EQ(MenuSceneShown, 1);
  RX_SCN *shown = nullptr;
  RX_chn_inq_scene(MainChannel, &shown);
  EXPECT_EQ(shown, menu);
  EXPECT_TRUE(SceneHolds(menu, hud_));

  EXPECT_EQ(SetMenuScene(0), 0);
  EXPECT_EQ(MenuScene, nullptr);
  EXPECT_EQ(MenuSceneShown, 0);
  EXPECT_EQ(CountScenes(), scenes_);
  RX_chn_inq_scene(MainChannel, &shown);
  EXPECT_EQ(shown, MainScene);
  EXPECT_TRUE(SceneHolds(MainScene, hud_));
}

TEST_F(MenuSceneSwitch, WithoutTheHudTheSwitchStillHappensAndSaysSo) {
  RX_obi_free(hud_);
  // The -1 reports the missing HUD object, yet the channel has already moved to the menu scene.
  EXPECT_EQ(SetMenuScene(1), -1);
  RX_SCN *shown = nullptr;
  RX_chn_inq_scene(MainChannel, &shown);
  EXPECT_EQ(shown, MenuScene);
}

TEST_F(MenuSceneSwitch, NamedObjectOperations) {
  RX_OBD *d = nullptr;
  RX_obd_open("CRATE", &d);
  RX_obd_close(d);
  EXPECT_EQ(SetObjectAlpha("CRATE", 0.25f, 1), 0);
  EXPECT_EQ(d->alpha_method, 4);
  EXPECT_FLOAT_EQ(d->alpha_value, 0.25f);
  SetObjectAlpha("CRATE", 0.5f, 0);
  EXPECT_EQ(d->alpha_method, 2);
  EXPECT_EQ(SetObjectAlpha("NOTHING", 0.5f, 0), -1);

  RX_OBI *a = CreateSceneObject("CRATE");
  RX_OBI *b = CreateSceneObject("CRATE");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(CreateSceneObject("NOTHING"), nullptr);
  EXPECT_TRUE(SceneHolds(MainScene, a));
  RX_obi_set_user_tag(a, 0x30);
  RX_obi_set_user_tag(b, 0x40);
  // The tag is matched by bits, not by equality: 0x30 contains 0x10, so a is switched off, while
  // 0x40 does not and b stays on.
  SetStateByTag(0x10, 0);
  int sa = -1, sb = -1;
  RX_obi_inq_state(a, &sa);
  RX_obi_inq_state(b, &sb);
  EXPECT_EQ(sa, 0);
  EXPECT_NE(sb, 0);
  EXPECT_EQ(SetObjectPosition(a, 1, 2, 3), 0);
}

TEST_F(MenuSceneSwitch, FreeObjectDefGivesTheFreesOrTheLookupsResult) {
  RX_OBD *d = nullptr;
  RX_obd_open("GONE", &d);
  RX_obd_close(d);
  EXPECT_EQ(FreeObjectDef("GONE"), 0);
  RX_OBD *again = nullptr;
  RX_obd_inq_by_name("GONE", &again);
  EXPECT_EQ(again, nullptr);
  EXPECT_NE(FreeObjectDef("GONE"), 0);
  EXPECT_NE(FreeObjectDef(""), 0);
}

}  // namespace
