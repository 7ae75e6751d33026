// Units under the real draw pass: the dish aims only while drawn, and the
// units' own hooks may remove objects of the scene being drawn (themselves
// by the kill-all, another unit, hundreds of them) while every remaining
// instance is drawn in that frame and the next (ASan checks the pass).

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <vector>

#include "fe_fx_public.h"
#include "fe_public.h"
#include "g_math.h"
#include "g_registry.h"
#include "g_weapon.h"
#include "game_public.h"
#include "game_start_public.h"
#include "glide_public.h"
#include "glide_testhooks.h"
#include "krv_testing.h"
#include "plat_public.h"
#include "prl_public.h"
#include "r_public.h"
#include "rx_db_public.h"
#include "rx_draw_public.h"
#include "rx_env_local.h"
#include "rx_lsr_public.h"
#include "rx_mtl_public.h"
#include "rx_sys_local.h"
#include "rx_txr_public.h"
#include "units/unit_public.h"

namespace {

// A definition drawing one small triangle, with parts under it.
void Model(const char *name, std::initializer_list<const char *> parts) {
  RX_OBD *d = nullptr;
  RX_obd_open(name, &d);
  glBegin(GL_TRIANGLES);
  glColor3f(1.0f, 0.0f, 0.0f);
  glVertex3f(-1.0f, -1.0f, 0.0f);
  glVertex3f(1.0f, -1.0f, 0.0f);
  glVertex3f(0.0f, 1.0f, 0.0f);
  glEnd();
  // The parts are opened while the parent is still open, which is what puts them under it; each is
  // closed at once and so has no geometry of its own.
  for (const char *p : parts) {
    RX_OBD *c = nullptr;
    RX_obd_open(p, &c);
    RX_obd_close(c);
  }
  RX_obd_close(d);
  // Lowest and highest value for each axis in turn. The triangle is flat at z 0, so the box is
  // given a depth of 0.1 on either side.
  const float box[6] = {-1, 1, -1, 1, -0.1f, 0.1f};
  RX_obd_set_bound(d, box);
}

// Used as UnitExplode while a test runs: an exploding unit is only removed, and only when the
// caller asks for it.
int explode_remove(RX_OBI *obi, int, int, int remove, int) {
  if (remove) RemoveObject(obi);
  return 1;
}

std::vector<RX_OBI *> victims;
// The list is swapped into a local before anything is removed, so each victim is removed once. The
// hook runs again on the next frame and then finds an empty list instead of pointers to freed
// objects.
int RemoveVictims(RX_OBI *, void *) {
  std::vector<RX_OBI *> v;
  v.swap(victims);
  for (RX_OBI *o : v) RemoveObject(o);
  return 0;
}

class UnitsDraw : public ::testing::Test {
 protected:
  void SetUp() override {
    if (getenv("UNITS_VERBOSE")) quiet_.Stop();
    PLAT_env_set("PRISMEL_VERBOSITY", "0");
    PLAT_env_set("R_ENV_MSG_VERBOSITY", "ERROR");
    PLAT_env_set("KROVANE_FRAME_DUMP", nullptr);
    RI_msg_reset();
    RXI_sys_reset_record();
    RXI_env_reset();
    KRV_glide_reset();
    const KRV_glide_board_profile board = KRV_glide_profile_voodoo2(4, 2);
    ASSERT_EQ(KRV_glide_set_profile(1, &board), 0);
    ASSERT_EQ(RXI_prl_init(), 0);
    RXI_fbf_init();
    RXI_win_init();
    RXI_scn_init();
    RXI_mtl_init();
    RXI_lsr_init();
    RXI_obd_init();
    RXI_cam_init();
    RXI_kbd_init();
    RXI_txr_init();
    RXI_fog_init();
    ASSERT_EQ(RX_fbf_create(&fbf_), 0);
    ASSERT_EQ(RX_fbf_set_resolution(fbf_, 640, 480), 0);
    RX_scn_create(&MainScene);
    RX_cam_create(&cam_);
    RX_chn_create(&chn_);
    RX_chn_set_camera(chn_, cam_);
    RX_chn_set_scene(chn_, MainScene);
    ASSERT_EQ(RX_fbf_attach_channel(fbf_, chn_), 0);
    // The aiming test looks up ".../xrot" below a dish, so this definition must have that part.
    Model("PARABOLA", {"xrot", "yrot"});
    Model("TANK", {"trt", "barrel"});
    CurrentLevel = 0;
    PlayerState = PlayerStateRecord{};
    PlayerState.WeaponsEnabled = 1;
    PlayerState.Position[2] = 16000.0f;  // aiming range, not firing range
    // Both clocks start equal; the first Frame then makes a step of 0.1, from 10.0 to 10.1.
    GameClock = PreviousGameClock = 10.0f;
    PauseFlag = 0;
    ExplodeAllShots = 0;
    UnitExplode = explode_remove;
  }
  void TearDown() override {
    // The hook is a global that outlives the fixture, so the real function is put back.
    UnitExplode = ExplodeObject;
    ExplodeAllShots = 0;
    ResetLevelScene();
    ClearObjectRegistry();
    RX_scn_free(MainScene);
    MainScene = nullptr;
    PlayerState = PlayerStateRecord{};
    GameClock = PreviousGameClock = 0.0f;
    RXI_obd_free_all();
    RXI_scn_free_all();
    RXI_cam_free_all();
    RXI_lsr_exit();
    RX_mtl_free_all();
    RX_txr_free_all();
    RXI_chn_free_all();
    RXP_chn_lid_win_close();
    RXI_fbf_free_all();
    RXI_fog_free_all();
    RXP_prl_library_shutdown();
    KRV_glide_reset();
    RXI_env_reset();
  }
  // The clock moves before the callbacks and the drawing, so a unit drawn in this frame records
  // the same GameClock that a test reads after the call.
  void Frame() {
    PreviousGameClock = GameClock;
    GameClock += 0.1f;
    RXI_obi_run_callbacks();
    RXI_cam_frame();
    RXI_chn_frame();
  }
  // Reads the tank's actor record, so the tank must still be alive.
  static float Drawn(RX_OBI *tank) { return ActorRecordOf(tank)->Behaviour.Tank.LastDrawn; }
  RX_OBI *Tank(float x, float z) {
    const float p[3] = {x, 0, z}, r[3] = {0, 0, 0};
    return CreateTank(p, r, 0.0f);
  }
  RX_FBF *fbf_ = nullptr;
  RX_CHN *chn_ = nullptr;
  RX_CAM *cam_ = nullptr;
  krv_test::CaptureStreams quiet_{false, true};
};

TEST_F(UnitsDraw, OnlyADrawnDishAims) {
  // The camera keeps the pose it was created with: z -10 lies in its view and z 10 behind it.
  RX_OBI *seen = CreateParabola(0, -10, 0.0f);
  RX_OBI *behind = CreateParabola(0, 10, 0.0f);
  ASSERT_TRUE(seen && behind);
  PlaceUnit(seen, TempVector(0, 0, -10), nullptr, -1);
  PlaceUnit(behind, TempVector(0, 0, 10), nullptr, -1);
  RX_OBI *a = nullptr, *b = nullptr;
  RX_obi_find_child(seen, ".../xrot", &a);
  RX_obi_find_child(behind, ".../xrot", &b);
  // Five frames give the drawn dish 0.5 of clock time to turn.
  for (int i = 0; i < 5; i++) Frame();
  float ra[3], rb[3];
  RX_obi_inq_rotation(a, ra);
  RX_obi_inq_rotation(b, rb);
  EXPECT_NE(ra[1], 0.0f);  // turned toward the player
  EXPECT_EQ(rb[0], 0.0f);
  EXPECT_EQ(rb[1], 0.0f);
}

TEST_F(UnitsDraw, HooksRemovingObjectsInsideThePass) {
  struct Case {
    const char *what;
    int extra;        // tanks the first hook removes besides B
    bool kill_all;    // the dishes explode themselves in their hooks
  } cases[] = {{"A frees B", 0, false}, {"A frees 500", 500, false}, {"kill-all in the pass", 0, true}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    RX_OBI *A = Tank(-2, -10);
    RX_obi_set_draw_callback(A, RemoveVictims);
    RX_OBI *B = Tank(-1, -10);
    RX_OBI *C = Tank(1, -10);
    RX_OBI *D = Tank(2, -10);
    RX_OBI *dish = CreateParabola(0, -12, 0.0f);
    PlaceUnit(dish, TempVector(0, 0, -12), nullptr, -1);
    // The ids are taken while the objects live, because afterwards the pointer alone cannot tell
    // whether its object is still there.
    const uint32_t dish_id = GameInstanceId(dish), b_id = GameInstanceId(B);
    victims = {B};
    // The extra tanks stand in 20 columns from x -1.0 to 0.9; index 19 gives 1.9 - 1 = 0.9, and
    // index 20 starts again at -1.0.
    for (int i = 0; i < c.extra; i++) victims.push_back(Tank(float(i % 20) * 0.1f - 1, -11));
    ExplodeAllShots = c.kill_all;
    Frame();
    ExplodeAllShots = 0;
    if (c.kill_all) {
      EXPECT_EQ(GameInstanceLive(dish, dish_id), nullptr);
      EXPECT_EQ(GameInstanceLive(C, GameInstanceId(C)), nullptr);  // tanks explode too
      // The second frame and the removals below need C and the dish, which are gone here.
      continue;
    }
    EXPECT_EQ(GameInstanceLive(B, b_id), nullptr);
    EXPECT_FLOAT_EQ(Drawn(C), GameClock);
    EXPECT_FLOAT_EQ(Drawn(D), GameClock);
    // The victims list is empty by now, so this frame removes nothing and shows that the survivors
    // are still drawn after the removals.
    Frame();
    EXPECT_FLOAT_EQ(Drawn(C), GameClock);
    EXPECT_FLOAT_EQ(Drawn(D), GameClock);
    // B is left out because the hook has already removed it; the others go so that the next case
    // starts without them.
    for (RX_OBI *o : {A, C, D, dish}) RemoveObject(o);
  }
}

}  // namespace
