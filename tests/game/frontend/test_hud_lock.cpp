// The lock-on pass and the target boxes: the choice of target, the rules
// that skip an object, the box's shrink and the report of an object
// without its record; and each box centred where Mesa (the reference
// player, another process) projects the object's centre with the same
// camera, and drawn on the Glide board as Mesa draws the same brackets.

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cmath>
#include <cstdlib>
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
#include "krv_testing.h"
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

namespace {

// The lock-on pass drawn by our GL library on the Glide board against Mesa
// drawing the brackets and the locked cursor where it projects the cubes.
class HudLockImage : public HudLock {
 protected:
  void SetUp() override {
    RXI_prl_shutdown();
    KRV_glide_reset();
    const KRV_glide_board_profile board = KRV_glide_profile_voodoo2(4, 2);
    ASSERT_EQ(KRV_glide_set_profile(1, &board), 0);
    HudLock::SetUp();
    ASSERT_EQ(RXI_prl_set_unit(0), 0);
  }
  void TearDown() override {
    HudLock::TearDown();
    RXI_prl_shutdown();
    KRV_glide_reset();
  }
  static std::string State(int w, int h) {
    return "glViewport 0 0 " + std::to_string(w) + " " + std::to_string(h) + "\n" +
           "glDisable GL_DEPTH_TEST\nglDisable GL_LIGHTING\nglDisable GL_CULL_FACE\n"
           "glDisable GL_TEXTURE_2D\nglEnable GL_BLEND\n"
           "glBlendFunc GL_SRC_ALPHA GL_ONE_MINUS_SRC_ALPHA\n";
  }
  // The 2D frame is normalised: whatever the board's size, it fills it.
  static void OurState(int w, int h) {
    glViewport(0, 0, w, h);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glDisable(GL_CULL_FACE);
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
  }
  static GLT_Image Board() {
    GLT_Image im;
    int w = 0, h = 0, pitch = 0;
    const uint16_t *p = KRV_glide_buffer(0, GR_BUFFER_BACKBUFFER, &w, &h, &pitch);
    if (!p) return im;
    im.width = w;
    im.height = h;
    for (int y = 0; y < h; y++)
      for (int x = 0; x < w; x++) {
        uint16_t v = p[y * pitch + x];
        int r = (v >> 11) & 31, g = (v >> 5) & 63, b = v & 31;
        im.rgba.insert(im.rgba.end(), {uint8_t(r * 255 / 31), uint8_t(g * 255 / 63),
                                       uint8_t(b * 255 / 31), 255});
      }
    return im;
  }
};

// Pixels of a that are lit but have no pixel of their colour in b at the
// same place or one step away.
int Unmatched(const GLT_Image &a, const GLT_Image &b) {
  int n = 0;
  auto at = [](const GLT_Image &im, int x, int y) { return &im.rgba[size_t(y * im.width + x) * 4]; };
  for (int y = 0; y < a.height; y++)
    for (int x = 0; x < a.width; x++) {
      const uint8_t *p = at(a, x, y);
      if (p[0] < 16 && p[1] < 16 && p[2] < 16) continue;
      bool found = false;
      for (int dy = -1; dy <= 1 && !found; dy++)
        for (int dx = -1; dx <= 1 && !found; dx++) {
          int u = x + dx, v = y + dy;
          if (u < 0 || v < 0 || u >= b.width || v >= b.height) continue;
          const uint8_t *q = at(b, u, v);
          found = std::abs(p[0] - q[0]) <= 24 && std::abs(p[1] - q[1]) <= 24 &&
                  std::abs(p[2] - q[2]) <= 24;
        }
      n += !found;
    }
  return n;
}

// A line in the 640 x 480 frame as the 2D lines are given to GL.
void TraceLine(std::ostringstream *t, float x1, float y1, float x2, float y2) {
  *t << "glVertex2f " << (x1 - 320) / 320 << ' ' << (y1 - 240) / 240 << '\n'
     << "glVertex2f " << (x2 - 320) / 320 << ' ' << (y2 - 240) / 240 << '\n';
}

TEST_F(HudLockImage, BoxesAndTheLockedCursorMatchMesa) {
  KRV_REQUIRE_ORACLE(gltrace_reference_missing());
  int w = 0, h = 0;
  ASSERT_NE(KRV_glide_buffer(0, GR_BUFFER_BACKBUFFER, &w, &h, nullptr), nullptr);
  ActorRecord a, b;
  RX_OBI *first = Cube(-40, 10, -3000, &a);
  RX_OBI *second = Cube(500, -300, -6000, &b);
  // Boxed long ago: no shrinking box.
  a.SpawnTime = b.SpawnTime = 2.0f;
  // Frames until the cursor holds the lock, then the one compared.
  for (int frame = 0; frame < 60; frame++) {
    OurState(w, h);
    MarkTargetable(first);
    MarkTargetable(second);
    DrawHud();
  }
  ASSERT_EQ(HudLockedTarget(), first);
  glFinish();
  GLT_Image ours = Board();

  // Mesa: the two boxes where it projects the centres, with the half-sizes
  // of their distances, and the locked cursor on the first.
  std::ostringstream t;
  t << State(w, h) << "glClearColor 0 0 0 0\nglClear GL_COLOR_BUFFER_BIT\n"
    << "glColor4f 0.588 1 0 0.4\nglBegin GL_LINES\n";
  float p[2][2];
  const float distance[2] = {3000, 6000};
  RX_OBI *cubes[2] = {first, second};
  for (int i = 0; i < 2; i++) {
    float centre[3];
    Centre(cubes[i], centre);
    std::string error;
    ASSERT_TRUE(MesaProject(centre, &p[i][0], &p[i][1], &error)) << error;
    float half = 300000.0f / distance[i];
    for (int sx = -1; sx <= 1; sx += 2)
      for (int sy = -1; sy <= 1; sy += 2) {
        float cx = p[i][0] + sx * half, cy = p[i][1] + sy * half;
        TraceLine(&t, cx, cy, cx - sx * 5.0f, cy);
        TraceLine(&t, cx, cy, cx, cy - sy * 5.0f);
      }
  }
  t << "glEnd\n";
  float x = p[0][0], y = p[0][1];
  t << "glColor4f 0.588 1 0 0.5\nglBegin GL_LINES\n";
  TraceLine(&t, x - 12, y - 20, x - 17, y - 20);
  TraceLine(&t, x - 17, y - 20, x - 17, y - 10);
  for (float d : {0.0f, 1.0f}) {
    if (d > 0) t << "glEnd\nglColor4f 0.294 0.5 0 0.5\nglBegin GL_LINES\n";
    TraceLine(&t, x + d - 6, y + d, x + d - 30, y + d);
    TraceLine(&t, x + d, y + d - 6, x + d, y + d - 30);
    TraceLine(&t, x + d + 6, y + d, x + d + 30, y + d);
    TraceLine(&t, x + d, y + d + 6, x + d, y + d + 30);
  }
  t << "glEnd\nglFinish\n";
  krv_test::ScratchDir dir;
  GLT_RefOptions options;
  options.width = w;
  options.height = h;
  options.png_path = dir.File("mesa.png");
  std::string out, error;
  ASSERT_EQ(gltrace_run_reference(t.str(), options, &out, &error), 0) << error;
  GLT_Image mesa;
  ASSERT_EQ(gltrace_png_read(options.png_path, &mesa, &error), 0) << error;
  // Lit pixels on each side, so that an empty picture cannot match.
  auto lit = [](const GLT_Image &im) {
    long n = 0;
    for (size_t i = 0; i < im.rgba.size(); i += 4) n += im.rgba[i + 1] > 40;
    return n;
  };
  EXPECT_GT(lit(mesa), 200);
  EXPECT_GT(lit(ours), 200);
  // The two rasterisers may put a line lying on a pixel edge one pixel
  // apart: a lit pixel matches when the other picture has the same colour
  // (within a few 5-6-5 steps) at it or a neighbour. A box or cursor two
  // pixels off leaves whole lines unmatched.
  EXPECT_LE(Unmatched(ours, mesa), 12);
  EXPECT_LE(Unmatched(mesa, ours), 12);
  if (HasFailure()) {
    std::string keep = std::string(::testing::TempDir()) + "hud_lock_";
    gltrace_png_write(keep + "ours.png", &ours, &error);
    gltrace_png_write(keep + "mesa.png", &mesa, &error);
  }
}

}  // namespace
