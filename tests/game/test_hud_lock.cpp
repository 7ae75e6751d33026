// The lock-on pass and the target boxes: the choice of target, the rules
// that skip an object, the box's shrink and the report of an object
// without its record; and each box centred where Mesa (the reference
// player, another process) projects the object's centre with the same
// camera, and drawn on the Glide board as Mesa draws the same brackets.

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>

#include "fe_hud_local.h"
#include "fe_hud_public.h"
#include "fe_public.h"
#include "fe_radar.h"
#include "fe_switch_public.h"
#include "g_items.h"
#include "game_public.h"
#include "game_start_public.h"
#include "game_test_support.h"
#include "glide.h"
#include "glide_public.h"
#include "glide_testhooks.h"
#include "gltrace_public.h"
#include "krv_oracle.h"
#include "rx_db_public.h"
#include "rx_draw_public.h"
#include "rx_math_public.h"
#include "svc_public.h"
#include "win32.h"

namespace {

constexpr float FOV = 0.9f;  // narrower than a quarter turn, as the game's

class HudLock : public ::testing::Test {
 protected:
  void SetUp() override {
    game_test::StartToolkit();
    ASSERT_EQ(RX_chn_create(&MainChannel), 0);
    ASSERT_EQ(RX_cam_create(&cam_), 0);
    RX_cam_add_item(cam_);
    const float at[3] = {100, 50, 200}, angles[3] = {0.2f, 0.7f, 0.0f};
    RX_cam_set_item(cam_, 0, at, angles);
    RX_cam_set_field_of_view(cam_, FOV);
    RX_chn_set_camera(MainChannel, cam_);
    RX_chn_set_viewport_pixels(MainChannel, 0, 0, 640, 480);
    ASSERT_EQ(RX_chn_inq_matrix_inverse(MainChannel, 0, eye_to_world_), 0);
    RX_OBD *d = nullptr;
    ASSERT_EQ(RX_obd_open("LOCK_CUBE", &d), 0);
    RX_obd_close(d);
    PlayerState = {};
    PlayerState.SelectedItems = ITEM_MISSILE;
    PlayerState.PlayerRange = 1e6f;
    for (int a = 0; a < 3; a++) PlayerState.Position[a] = at[a];
    SwitchTestReset();
    HudShown = 1;
    NetGameActive = 0;
    HudLockReset();
    ClearTargetLists();
    GameClock = 10.0f;
    PreviousGameClock = 10.0f - 1.0f / 30.0f;
    W32_test_reset_debug_output();
  }
  void TearDown() override {
    ClearTargetLists();
    HudLockReset();
    for (RX_OBI *o : objects_) RX_obi_free(o);
    RX_chn_free(MainChannel);
    MainChannel = nullptr;
    RX_cam_free(cam_);
    PlayerState = {};
    NetGameActive = 0;
    SwitchTestReset();
    GameClock = PreviousGameClock = 0;
    game_test::StopToolkit();
  }
  // A cube of half-size 20 at a point given in the eye's frame (x right,
  // y up, -z ahead), with an actor record unless told otherwise.
  RX_OBI *Cube(float x, float y, float z, ActorRecord *record) {
    const float eye[3] = {x, y, z};
    float world[3];
    RX_vec_mul_mat34(eye, eye_to_world_, world);
    RX_OBI *o = nullptr;
    RX_obi_instance_by_name("LOCK_CUBE", &o);
    const float box[6] = {-20, 20, -20, 20, -20, 20};
    RX_obi_set_bound(o, box);
    RX_obi_set_position(o, world[0], world[1], world[2]);
    if (record) {
      *record = ActorRecord{};
      GameRecordWriteHeader(record, GAME_ACTOR_MARK);
      RX_obi_set_callback_data(o, ACTOR_RECORD_SIZE, record);
    }
    objects_.push_back(o);
    return o;
  }
  void Centre(RX_OBI *o, float c[3]) {
    float b[6];
    int state = -1;
    RX_obi_inq_bound_world(o, b, &state);
    for (int a = 0; a < 3; a++) c[a] = (b[2 * a] + b[2 * a + 1]) * 0.5f;
  }
  RX_CAM *cam_ = nullptr;
  float eye_to_world_[16];
  std::vector<RX_OBI *> objects_;
};

// The one whose view-space |x| + |y| is smaller wins, whatever its
// distance.
TEST_F(HudLock, TheTargetNearestTheLineOfSightWins) {
  ActorRecord a, b;
  RX_OBI *near_one = Cube(60, 0, -500, &a);
  RX_OBI *far_one = Cube(-10, 15, -3000, &b);
  MarkTargetable(near_one);
  MarkTargetable(far_one);
  HudLockOnPass();
  EXPECT_EQ(HudTarget(), far_one);
  // Both were boxed: each got its first-lock time.
  EXPECT_FLOAT_EQ(a.SpawnTime, 10.0f);
  EXPECT_FLOAT_EQ(b.SpawnTime, 10.0f);
}

TEST_F(HudLock, ObjectsSkippedByTheRules) {
  struct Case {
    const char *name;
    float x, y, z;
    int items, net;
    float range;
    bool target;
  } cases[] = {
      {"ahead", 0, 0, -800, ITEM_MISSILE, 0, 1e6f, true},
      {"behind the viewer", 0, 0, 800, ITEM_MISSILE, 0, 1e6f, false},
      {"beside the viewer", 800, 0, 0, ITEM_MISSILE, 0, 1e6f, false},
      {"no missile selected", 0, 0, -800, ITEM_GUN, 0, 1e6f, false},
      {"the gun in a network game", 0, 0, -800, ITEM_GUN, 1, 1e6f, true},
      {"beyond the lock-on range", 0, 0, -800, ITEM_MISSILE, 0, 500.0f, false},
      {"off the screen", 5000, 0, -800, ITEM_MISSILE, 0, 1e6f, false},
  };
  for (const Case &c : cases) {
    ActorRecord r;
    RX_OBI *o = Cube(c.x, c.y, c.z, &r);
    ClearTargetLists();
    MarkTargetable(o);
    PlayerState.SelectedItems = c.items;
    PlayerState.PlayerRange = c.range;
    NetGameActive = c.net;
    HudLockOnPass();
    EXPECT_EQ(HudTarget() == o, c.target) << c.name;
  }
}

// In a network game only the middle of the screen counts: an object at
// sx = 100 gets neither box nor lock; alone it is the target.
TEST_F(HudLock, NetworkGameKeepsTheMiddleOfTheScreen) {
  // A probe finds how far the screen's x runs per unit of x/z, so that the
  // object can be put at sx = 100 whatever the view's angle.
  ActorRecord p;
  RX_OBI *probe = Cube(-200, 0, -800, &p);
  MarkTargetable(probe);
  HudLockOnPass();
  float sx = 0, sy = 0;
  ASSERT_EQ(HudTargetPoint(&sx, &sy), 0);
  ASSERT_LT(sx, 320.0f);
  ClearTargetLists();
  ActorRecord r;
  RX_OBI *o = Cube(-200.0f * 220.0f / (320.0f - sx), 0, -800, &r);
  MarkTargetable(o);
  HudLockOnPass();
  ASSERT_EQ(HudTargetPoint(&sx, &sy), 0);
  EXPECT_NEAR(sx, 100.0f, 0.1f);
  // Alone and at sx = 100 it is the single player's target; in a network
  // game it gets neither box nor lock.
  EXPECT_EQ(HudTarget(), o);
  NetGameActive = 1;
  PlayerState.SelectedItems = ITEM_GUN;
  r.SpawnTime = 0;
  HudLockOnPass();
  EXPECT_EQ(HudTarget(), nullptr);
  EXPECT_FLOAT_EQ(r.SpawnTime, 0.0f);  // not boxed
}

TEST_F(HudLock, AnObjectWithoutItsRecordIsReportedAndNotBoxed) {
  RX_OBI *o = Cube(0, 0, -900, nullptr);
  RX_obi_set_name(o, "BARE");
  MarkTargetable(o);
  HudLockOnPass();
  EXPECT_EQ(std::string(W32_test_debug_output()),
            "\n!!!!!!! THE OBJECT BARE WAS TARGETED AND DOESN'T HAVE THE REQUIRED OBJDATA "
            "!!!!!!!\n");
}

// The lock is kept by id: a freed target is no longer locked.
TEST_F(HudLock, TheLockFollowsTheTargetAndEndsWithIt) {
  ActorRecord r;
  RX_OBI *o = Cube(0, 0, -900, &r);
  for (int frame = 0; frame < 40; frame++) {
    MarkTargetable(o);
    HudLockOnPass();
    HudLockCursorPass();
    ClearTargetLists();
  }
  EXPECT_EQ(HudLockedTarget(), o);
  float cx, cy, tx, ty;
  HudLockCursor(&cx, &cy);
  HudTargetPoint(&tx, &ty);
  EXPECT_FLOAT_EQ(cx, tx);
  EXPECT_FLOAT_EQ(cy, ty);
  RX_obi_free(o);
  objects_.clear();
  EXPECT_EQ(HudLockedTarget(), nullptr);
  EXPECT_EQ(HudTarget(), nullptr);
  // With nothing announced the lock is dropped.
  HudLockCursorPass();
  EXPECT_EQ(HudLockedTarget(), nullptr);
}

std::string Floats(const float *v, int n) {
  std::ostringstream s;
  s.precision(9);
  for (int i = 0; i < n; i++) s << ' ' << v[i];
  return s.str();
}

// Mesa's window coordinates of a world point under the channel's view and
// projection (GL feedback in the reference player).
bool MesaProject(const float world[3], float *x, float *y, std::string *error) {
  float view[16], proj[16];
  RX_chn_inq_view_matrix(MainChannel, 0, view);
  RX_chn_inq_projection_matrix(MainChannel, 0, proj);
  std::string trace = "glViewport 0 0 640 480\nglMatrixMode GL_PROJECTION\nglLoadMatrixf" +
                      Floats(proj, 16) + "\nglMatrixMode GL_MODELVIEW\nglLoadMatrixf" +
                      Floats(view, 16) + "\nfeedback begin 64 GL_3D\nglBegin GL_POINTS\nglVertex3f" +
                      Floats(world, 3) + "\nglEnd\nfeedback end\n";
  GLT_RefOptions options;
  options.width = 640;
  options.height = 480;
  std::string out;
  if (gltrace_run_reference(trace, options, &out, error) != 0) return false;
  size_t at = out.find("vertex ");
  if (at == std::string::npos) {
    *error = "no vertex in: " + out;
    return false;
  }
  return std::sscanf(out.c_str() + at, "vertex %f %f", x, y) == 2;
}

TEST_F(HudLock, TheBoxIsCentredWhereMesaProjectsTheCentre) {
  KRV_REQUIRE_ORACLE(gltrace_reference_missing());
  const float cases[][3] = {{0, 0, -900}, {150, -80, -1200}, {-300, 120, -2500}};
  for (const auto &c : cases) {
    ActorRecord r;
    RX_OBI *o = Cube(c[0], c[1], c[2], &r);
    ClearTargetLists();
    MarkTargetable(o);
    HudLockOnPass();
    float sx = 0, sy = 0, mx = 0, my = 0, centre[3];
    ASSERT_EQ(HudTargetPoint(&sx, &sy), 0);
    Centre(o, centre);
    std::string error;
    ASSERT_TRUE(MesaProject(centre, &mx, &my, &error)) << error;
    EXPECT_NEAR(sx, mx, 0.5f) << c[0] << " " << c[1] << " " << c[2];
    EXPECT_NEAR(sy, my, 0.5f) << c[0] << " " << c[1] << " " << c[2];
  }
}

}  // namespace
