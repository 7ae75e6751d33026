// Level Tunnel on the generated data: the load imports the level's models,
// the init lays the course, the frames switch the sections, and the unload
// frees what the load made.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "dd_public.h"
#include "board_view.h"
#include "demo_tree_cache.h"
#include "g_bank.h"
#include "g_player.h"
#include "g_registry.h"
#include "g_segment.h"
#include "g_trigger.h"
#include "g_track.h"
#include "game_public.h"
#include "game_start_public.h"
#include "game_test_support.h"
#include "krv_testing.h"
#include "levels/tunnel/tun_local.h"
#include "fe_public.h"
#include "lvl_public.h"
#include "rx_db_public.h"
#include "fe_fx_screen.h"
#include "fe_fx_public.h"
#include "svc_public.h"
#include "fe_clock_local.h"
#include "fe_message_window.h"
#include "g_math.h"
#include "rx_ani_public.h"
#include "g_path.h"
#include "fe_fx_zone.h"
#include "rx_lsr_public.h"
#include "rx_mtl_public.h"

namespace {

class TunnelLevel : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(getcwd(cwd_, sizeof cwd_), cwd_);
    dir_ = root_.File("data");
    krv_test::CaptureStreams quiet;
    ASSERT_EQ(game_test::WriteDemoTree(dir_), 0);
    game_test::StartToolkit();
    ASSERT_EQ(chdir((dir_ + "/run").c_str()), 0);
    saved_level_ = CurrentLevel;
    CurrentLevel = 1;
    InitLevelTable();
  }
  void TearDown() override {
    CurrentLevel = saved_level_;
    game_test::StopToolkit();
    EXPECT_EQ(chdir(cwd_), 0);
  }
  bool Shown(int segment) {
    int state = -1;
    RX_obi_inq_state(TunnelSegments[segment], &state);
    return state != 0;
  }
  krv_test::ScratchDir root_;
  std::string dir_;
  char cwd_[4096];
  int saved_level_ = 0;
};

TEST_F(TunnelLevel, LoadInitFramesAndUnload) {
  krv_test::CaptureStreams cap;
  // The overlays' container, the HUD's empty shared definition.
  RX_OBD *hud3d = nullptr;
  ASSERT_EQ(RX_obd_open("HUD3D", &hud3d), 0);
  RX_obd_close(hud3d);
  ASSERT_EQ(LoadTunnel(), 1);
  cap.Stop();
  EXPECT_NE(cap.Out().find("INIT TUNNEL---"), std::string::npos);
  EXPECT_EQ(cap.Err().find("could not"), std::string::npos) << cap.Err();
  for (const char *name : {"TSML", "TUNL5R", "CRUSHCON", "TWAREH", "LASGUNIC", "TSMLSA2", "000"}) {
    RX_OBD *d = nullptr;
    RX_obd_inq_by_name(name, &d);
    EXPECT_NE(d, nullptr) << name;
  }
  // The lamps the crushers light are the model's retained materials.
  for (const char *name : {"CRUSHCON/47", "CRUSHCON/56", "CRUSHTWO/17", "GASTANK/29"}) {
    RX_Mtl *m = nullptr;
    RX_mtl_inq_by_name(name, &m);
    EXPECT_NE(m, nullptr) << name;
  }

  krv_test::CaptureStreams quiet;
  GameClock = PreviousGameClock = 100.0f;
  ASSERT_EQ(InitTunnel(), 1);
  EXPECT_EQ(TunnelSegmentCount, TUNNEL_SEGMENTS);
  for (int s = 0; s < TUNNEL_SEGMENTS; s++) ASSERT_NE(TunnelSegments[s], nullptr) << s;
  // One overlay container per ten overlaid segments.
  int overlaid = 0;
  for (int s = 0; s < TUNNEL_SEGMENTS; s++) overlaid += TunnelOverlayFor(TunnelSequence[s]) != nullptr;
  EXPECT_EQ(TunnelOverlayContainers, (overlaid + 9) / 10);
  EXPECT_EQ(TunnelWaterHeight, 0.0f);
  EXPECT_EQ(TunnelLastZone, 1);

  // The first frame shows section 0 (the start override) with margin 6.
  TunnelFrame();
  EXPECT_EQ(TunnelSection, 0);
  EXPECT_TRUE(Shown(0));
  EXPECT_TRUE(Shown(15));
  EXPECT_FALSE(Shown(16));
  // In section 8 (segments 340..367) the margin is 10; not before 0.5 s.
  float p[3];
  RX_obi_inq_position(TunnelSegments[350], p);
  PlayerState.Position[0] = p[0];
  PlayerState.Position[2] = p[2];
  PlayerState.Position[1] = 782;
  GameClock += 0.4f;
  TunnelFrame();
  EXPECT_EQ(TunnelSection, 0);
  GameClock += 0.2f;
  TunnelFrame();
  EXPECT_EQ(TunnelSection, 8);
  EXPECT_FALSE(Shown(330));
  EXPECT_TRUE(Shown(331));
  EXPECT_TRUE(Shown(376));
  EXPECT_FALSE(Shown(377));
  EXPECT_FALSE(Shown(0));
  // The override boxes win over the search: sections 4 and 1.
  struct Override {
    float x, z;
    int section;
  };
  for (Override o : {Override{80000, -280000, 4}, Override{50000, -100000, 1},
                     Override{45000, -66900, 0}}) {
    PlayerState.Position[0] = o.x;
    PlayerState.Position[2] = o.z;
    GameClock += 0.5f;
    TunnelFrame();
    EXPECT_EQ(TunnelSection, o.section) << o.x << " " << o.z;
    const int lo = TunnelSections[o.section], hi = TunnelSections[o.section + 1];
    EXPECT_TRUE(Shown(lo));
    EXPECT_TRUE(Shown(hi + 5));
    EXPECT_FALSE(Shown(hi + 6));
    if (lo >= 6) {
      EXPECT_FALSE(Shown(lo - 6));
    }
  }
  // Nowhere: no section and no override keeps the set shown.
  PlayerState.Position[0] = 45000;
  PlayerState.Position[2] = -5000000.0f;
  GameClock += 0.5f;
  TunnelFrame();
  EXPECT_EQ(TunnelSection, 0);
  EXPECT_TRUE(Shown(0));
  PlayerState.Position[2] = -100000.0f;
  // The height clamp: the level's bounds in the tunnel, the end room's
  // below its entry.
  PlayerState.Position[1] = 1e6f;
  TunnelFrame();
  EXPECT_EQ(PlayerState.Position[1], LevelTable[1].Max[1]);
  PlayerState.Position[2] = -1280000.0f;
  PlayerState.Position[1] = 1e6f;
  TunnelFrame();
  EXPECT_EQ(PlayerState.Position[1], 3823.0f);
  PlayerState.Position[1] = -1e6f;
  TunnelFrame();
  EXPECT_EQ(PlayerState.Position[1], -1455.0f);

  TunnelReset();
  UnloadTunnel();
  quiet.Stop();
  for (const char *name : {"TSML", "CRUSHCON", "LASGUNIC", "CRUSHTWA"}) {
    RX_OBD *d = nullptr;
    RX_obd_inq_by_name(name, &d);
    EXPECT_EQ(d, nullptr) << name;
  }
  BankDelete("ITC_BANK");
}

// The level switch reaches Tunnel: its load, reset and init run on the
// generated data, frames play, and leaving it again unloads it.
TEST_F(TunnelLevel, SwitchPlaysFramesAndLeaves) {
  RX_OBD *hud3d = nullptr;
  ASSERT_EQ(RX_obd_open("HUD3D", &hud3d), 0);
  RX_obd_close(hud3d);
  krv_test::CaptureStreams quiet;
  CurrentLevel = -1;
  GAME_reset_level_state();
  InitLevelTable();
  ASSERT_NE(LevelTable[1].Begin, nullptr);
  SwitchLevel(1, 0);
  ASSERT_EQ(CurrentLevel, 1);
  EXPECT_EQ(TunnelSegmentCount, TUNNEL_SEGMENTS);
  GameClock = PreviousGameClock = 5.0f;
  for (int frame = 0; frame < 60; frame++) {
    PreviousGameClock = GameClock;
    GameClock += 1.0f / 30.0f;
    PlayerState.Position[2] -= 100.0f;  // driving forward from the start
    ASSERT_EQ(LevelTable[1].PerFrame(), 1);
  }
  EXPECT_EQ(TunnelSection, 0) << PlayerState.Position[0] << " " << PlayerState.Position[2] << " "
                              << (GameInstanceLive(TunnelSegments[0], TunnelSegmentIds[0]) != nullptr);
  LevelTable[1].Reset();
  LevelTable[1].Unload();
  FreeLevelMetatracks(1);
  quiet.Stop();
  RX_OBD *d = nullptr;
  RX_obd_inq_by_name("TSML", &d);
  EXPECT_EQ(d, nullptr);
  GAME_reset_level_state();
}

// The dressing: the counters' roles along the course, the same dressing on
// a second build, and the doors' timelines.
TEST_F(TunnelLevel, DressingRolesAndDoors) {
  RX_OBD *hud3d = nullptr;
  ASSERT_EQ(RX_obd_open("HUD3D", &hud3d), 0);
  RX_obd_close(hud3d);
  krv_test::CaptureStreams quiet;
  ASSERT_EQ(LoadTunnel(), 1);
  GameClock = PreviousGameClock = 200.0f;
  for (int build = 0; build < 2; build++) {
    if (build) ResetLevelScene();
    ASSERT_EQ(InitTunnel(), 1);
    EXPECT_EQ(SrtDoorCount, 0);
    EXPECT_EQ(EndDoorCount, 0);
    EXPECT_EQ(FanCount, 0);
    EXPECT_EQ(HillCount, 0);
    EXPECT_EQ(BreakableDoorCount, 0);
    EXPECT_EQ(CanCount, 0);
    // The TSMLSRT doors in course order: flood door, two-stage, plain.
    std::vector<int> srt, end;
    for (int s = 0; s < TUNNEL_SEGMENTS; s++) {
      if (TunnelSequence[s] == 10) srt.push_back(s);
      if (TunnelSequence[s] == 9) end.push_back(s);
    }
    ASSERT_EQ(srt.size(), 20u);
    int size = 0;
    void *data = nullptr;
    RX_obi_inq_user_data(TunnelSegments[srt[0]], &size, &data);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(static_cast<DoorRecord *>(data)->Flood, 1) << build;
    data = nullptr;
    RX_obi_inq_user_data(TunnelSegments[srt[2]], &size, &data);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(static_cast<DoorRecord *>(data)->Flood, 0);
    data = nullptr;
    RX_obi_inq_user_data(TunnelSegments[srt[3]], &size, &data);
    EXPECT_EQ(data, nullptr);  // the fourth along has no door
    // The second TSMLEND closes behind the player.
    RX_ObiCallbackFn fn = nullptr;
    RX_obi_inq_callback(TunnelSegments[end[1]], &fn);
    EXPECT_EQ(fn, ClosingDoorFrame);
    // The sprays are registered and off until the flood.
    int index = -1;
    EXPECT_NE(FindObjectByNameNext("WAT_SPRAY", &index), nullptr);
  }

  // The flood door: far away nothing; within 5000 the flood starts and the
  // halves open by 50 a second up to 468.
  int first_srt = 0;
  while (TunnelSequence[first_srt] != 10) first_srt++;
  RX_OBI *door = TunnelSegments[first_srt];
  int size = 0;
  void *data = nullptr;
  RX_obi_inq_user_data(door, &size, &data);
  float p[3];
  RX_obi_inq_position(door, p);
  PlayerState.Position[0] = p[0];
  PlayerState.Position[1] = p[1];
  PlayerState.Position[2] = p[2] + 6000.0f;
  ProximityDoorDraw(door, data);
  EXPECT_EQ(TunnelWaterHeight, 0.0f);
  PlayerState.Position[2] = p[2] + 4000.0f;
  ProximityDoorDraw(door, data);
  EXPECT_EQ(TunnelWaterHeight, 1.0f);
  GameClock += 2.0f;
  ProximityDoorDraw(door, data);
  RX_OBI *dnd = nullptr;
  ASSERT_EQ(RX_obi_find_child(door, ".../dnd", &dnd), 0);
  float y = 0;
  RX_obi_inq_position_y(dnd, &y);
  EXPECT_NEAR(y, 100.0f, 1e-3f);
  GameClock += 20.0f;
  ProximityDoorDraw(door, data);
  RX_obi_inq_position_y(dnd, &y);
  EXPECT_FLOAT_EQ(y, 468.00003f);

  // The closing door: idle until the player passes its z, then closes at
  // 100 a second and stays shut.
  DoorRecord closing{};
  closing.LimitZ = -255435.0f;
  closing.Voice = -1;
  PlayerState.Position[2] = -250000.0f;
  ClosingDoorFrame(door, &closing);
  EXPECT_EQ(closing.Start, 0.0f);
  PlayerState.Position[2] = -256000.0f;
  ClosingDoorFrame(door, &closing);
  EXPECT_EQ(closing.Start, GameClock);
  GameClock += 1.0f;
  ClosingDoorFrame(door, &closing);
  RX_obi_inq_position_y(dnd, &y);
  EXPECT_NEAR(y, 368.00003f, 1e-3f);
  GameClock += 10.0f;
  ClosingDoorFrame(door, &closing);
  RX_obi_inq_position_y(dnd, &y);
  EXPECT_FLOAT_EQ(y, 0.0f);
  EXPECT_EQ(closing.Start, -1.0f);

  TunnelWaterHeight = 0;
  TunnelReset();
  UnloadTunnel();
  BankDelete("ITC_BANK");
}

int FirstOfKind(int kind) {
  for (int s = 0; s < TUNNEL_SEGMENTS; s++)
    if (TunnelSequence[s] == kind) return s;
  return -1;
}

// The machinery: a crusher piston resting on the vehicle, the gears' turn
// per draw, a fan's push inside its box only, the two-stage door.
TEST_F(TunnelLevel, Machinery) {
  RX_OBD *hud3d = nullptr;
  ASSERT_EQ(RX_obd_open("HUD3D", &hud3d), 0);
  RX_obd_close(hud3d);
  krv_test::CaptureStreams quiet;
  ASSERT_EQ(LoadTunnel(), 1);
  const float saved_difficulty = OptionDifficulty;
  OptionDifficulty = 1.0f;
  GameClock = PreviousGameClock = 300.0f;
  ASSERT_EQ(InitTunnel(), 1);

  // Crusher: piston 0 of the four stands above 160 and would come down.
  RX_OBI *crusher = TunnelSegments[FirstOfKind(24)];
  ASSERT_EQ(crusher->pre_draw_cb, CrusherDraw);
  float p[3], r[3];
  RX_obi_inq_position(crusher, p);
  RX_obi_inq_rotation(crusher, r);
  const float gx = p[0] + 1530.0f * std::cos(r[1]) - 1000.0f * std::sin(r[1]);
  const float gz = p[2] - 1530.0f * std::sin(r[1]) - 1000.0f * std::cos(r[1]);
  RX_OBI *piston = nullptr;
  ASSERT_EQ(RX_obi_find_child(crusher, ".../0sm", &piston), 0);
  // Find a clock where piston 0 goes from above 160 to below 180.
  float t = 0;
  for (t = 0; t < 10; t += 0.01f)
    if (450.0f * std::sin(2.0f * t + 3) < 170.0f && 450.0f * std::sin(2.0f * (t - 0.05f) + 3) > 200.0f)
      break;
  ASSERT_LT(t, 10.0f);
  PlayerState.Position[0] = gx;
  PlayerState.Position[2] = gz;
  PlayerState.Energy = PlayerState.MaxEnergy = 100000;
  PlayerState.Active = 1;
  PlayerDeadFlag = 0;
  GameClock = t - 0.05f;
  CrusherDraw(crusher, nullptr);
  float y = 0;
  RX_obi_inq_position_y(piston, &y);
  EXPECT_GT(y, 200.0f);
  PreviousGameClock = GameClock;
  GameClock = t;
  CrusherCrackTime = -1e9f;
  const int energy = PlayerState.Energy;
  CrusherDraw(crusher, nullptr);
  RX_obi_inq_position_y(piston, &y);
  EXPECT_EQ(y, 180.0f);
  EXPECT_EQ(PlayerState.SpeedCap, 10.0f);
  EXPECT_EQ(CrusherCrackTime, t);
  EXPECT_LT(PlayerState.Energy, energy);  // 500 a second
  CrusherDraw(crusher, nullptr);
  EXPECT_EQ(CrusherCrackTime, t);  // "CRACK" at most every 3 s
  // Away from it the piston goes down and nothing is capped.
  PlayerState.Position[0] = gx + 5000.0f;
  CrusherDraw(crusher, nullptr);
  RX_obi_inq_position_y(piston, &y);
  EXPECT_LT(y, 180.0f);
  EXPECT_EQ(PlayerState.SpeedCap, -1.0f);

  // Gears turn by their spin each draw.
  RX_OBI *gear = nullptr;
  for (RX_obi_inq_first(&gear); gear; RX_obi_inq_next(gear, &gear)) {
    if (gear->pre_draw_cb == GearDraw) break;
  }
  ASSERT_NE(gear, nullptr);
  int size = 0;
  void *data = nullptr;
  RX_obi_inq_user_data(gear, &size, &data);
  RX_obi_inq_rotation(gear, r);
  GearDraw(gear, data);
  float r2[3];
  RX_obi_inq_rotation(gear, r2);
  EXPECT_NEAR(r2[2] - r[2], -0.09f, 1e-5f);

  // A fan pushes while the vehicle is inside its box, and lets go the
  // next frame after it left.
  int fan_at = -1;
  for (int s = 0; s < TUNNEL_SEGMENTS && fan_at < 0; s++)
    if (TunnelSequence[s] == 43 || TunnelSequence[s] == 55) fan_at = s;  // up or down
  ASSERT_GE(fan_at, 0);
  RX_OBI *fan = TunnelSegments[fan_at];
  RX_obi_set_state(fan, 1);
  void *fan_data = nullptr;
  RX_obi_inq_callback_data(fan, &size, &fan_data);
  ASSERT_NE(fan_data, nullptr);
  float lo[3], hi[3];
  ASSERT_TRUE(TunnelFanBounds(fan, lo, hi));
  for (int a = 0; a < 3; a++) PlayerState.Position[a] = (lo[a] + hi[a]) / 2;
  PlayerState.ExternalVelocity[0] = PlayerState.ExternalVelocity[1] = PlayerState.ExternalVelocity[2] = 0;
  FanFrame(fan, fan_data);
  const float strength = static_cast<FanRecord *>(fan_data)->Strength;
  EXPECT_EQ(std::fabs(PlayerState.ExternalVelocity[1]), strength);
  EXPECT_EQ(PlayerState.ExternalVelocity[1], TunnelSequence[fan_at] == 43 ? -strength : strength);
  FanFrame(fan, fan_data);  // the same push, not twice
  EXPECT_EQ(std::fabs(PlayerState.ExternalVelocity[1]), strength);
  PlayerState.Position[1] = hi[1] + 1.0f;
  FanFrame(fan, fan_data);
  EXPECT_EQ(PlayerState.ExternalVelocity[1], 0.0f);

  // The two-stage door: closes at 50/3 a second past z -210766, opens at
  // 100 a second past its limit even before it has shut.
  DoorRecord two{};
  two.LimitZ = -212521.0f;
  two.Voice = -1;
  RX_OBI *door = TunnelSegments[FirstOfKind(10)];
  RX_OBI *dnd = nullptr;
  ASSERT_EQ(RX_obi_find_child(door, ".../dnd", &dnd), 0);
  GameClock = 400.0f;
  PlayerState.Position[2] = -200000.0f;
  TwoStageDoorFrame(door, &two);
  EXPECT_EQ(two.Mode, 0);
  PlayerState.Position[2] = -211000.0f;
  TwoStageDoorFrame(door, &two);
  EXPECT_EQ(two.Mode, 1);
  GameClock += 3.0f;
  TwoStageDoorFrame(door, &two);
  RX_obi_inq_position_y(dnd, &y);
  EXPECT_NEAR(y, 468.00003f - 50.0f, 1e-2f);
  PlayerState.Position[2] = -213000.0f;
  TwoStageDoorFrame(door, &two);
  EXPECT_EQ(two.Mode, 2);
  GameClock += 1.0f;
  TwoStageDoorFrame(door, &two);
  RX_obi_inq_position_y(dnd, &y);
  EXPECT_NEAR(y, 100.0f, 1e-2f);
  GameClock += 10.0f;
  TwoStageDoorFrame(door, &two);
  EXPECT_EQ(two.Start, -1.0f);
  RX_obi_inq_position_y(dnd, &y);
  EXPECT_FLOAT_EQ(y, 468.00003f);

  OptionDifficulty = saved_difficulty;
  PlayerState.ExternalVelocity[0] = PlayerState.ExternalVelocity[1] = PlayerState.ExternalVelocity[2] = 0;
  PlayerState.SpeedCap = -1.0f;
  TunnelReset();
  UnloadTunnel();
  BankDelete("ITC_BANK");
}

// The breakable door: holes (none within 216 of another), the break after
// 10, 6 or 5 of them by the difficulty, once only; the first door along the
// course rises from the start.
TEST_F(TunnelLevel, BreakableDoor) {
  RX_OBD *hud3d = nullptr;
  ASSERT_EQ(RX_obd_open("HUD3D", &hud3d), 0);
  RX_obd_close(hud3d);
  krv_test::CaptureStreams quiet;
  ASSERT_EQ(LoadTunnel(), 1);
  const float saved_difficulty = OptionDifficulty;
  GameClock = PreviousGameClock = 500.0f;
  ASSERT_EQ(InitTunnel(), 1);
  std::vector<int> doors;
  for (int s = 0; s < TUNNEL_SEGMENTS; s++)
    if (TunnelSequence[s] == 32) doors.push_back(s);
  ASSERT_EQ(doors.size(), 6u);
  std::vector<ActorRecord *> records;
  for (int s : doors) {
    int size = 0;
    void *data = nullptr;
    RX_obi_inq_user_data(TunnelSegments[s], &size, &data);
    ASSERT_NE(data, nullptr) << s;
    records.push_back(static_cast<ActorRecord *>(data));
    EXPECT_EQ(records.back()->DamageHook, BreakableDoorHit);
    EXPECT_EQ(records.back()->HitPoints, 1);
  }
  EXPECT_EQ(BreakableDoorOf(records[0])->Start, 500.0f);
  for (size_t i = 1; i < records.size(); i++) EXPECT_EQ(BreakableDoorOf(records[i])->Start, 0.0f);

  RX_OBD *shot_def = nullptr;
  ASSERT_EQ(RX_obd_open("SHOT", &shot_def), 0);
  RX_obd_close(shot_def);
  RX_OBI *shot = nullptr;
  ASSERT_EQ(RX_obi_instance(shot_def, &shot), 0);
  struct Case {
    float difficulty;
    int limit;
  };
  int which = 1;
  for (Case c : {Case{1.0f, 10}, Case{1.5f, 6}, Case{2.0f, 5}}) {
    OptionDifficulty = c.difficulty;
    EXPECT_EQ(BreakableDoorLimit(), c.limit);
    RX_OBI *seg = TunnelSegments[doors[size_t(which)]];
    BreakableDoorState *d = BreakableDoorOf(records[size_t(which)]);
    which++;
    float p[3];
    RX_obi_inq_position(seg, p);
    // Two shots at nearly the same spot make one hole.
    RX_obi_set_position(shot, p[0], p[1] + 100.0f, p[2]);
    BreakableDoorHit(seg, nullptr, records[size_t(which - 1)], nullptr, 10, shot);
    RX_obi_set_position(shot, p[0] + 100.0f, p[1] + 100.0f, p[2]);
    BreakableDoorHit(seg, nullptr, records[size_t(which - 1)], nullptr, 10, shot);
    EXPECT_EQ(d->HoleCount, 1);
    // Without a hitter nothing happens.
    BreakableDoorHit(seg, nullptr, records[size_t(which - 1)], nullptr, 10, nullptr);
    EXPECT_EQ(d->HoleCount, 1);
    for (int k = 1; k < c.limit; k++) {
      RX_obi_set_position(shot, p[0], p[1] + 100.0f + 300.0f * float(k), p[2]);
      BreakableDoorHit(seg, nullptr, records[size_t(which - 1)], nullptr, 10, shot);
    }
    EXPECT_EQ(d->HoleCount, c.limit);
    EXPECT_EQ(d->Broken, 0);
    BreakableDoorHit(seg, nullptr, records[size_t(which - 1)], nullptr, 10, shot);
    EXPECT_EQ(d->Broken, 1);
    RX_OBI *wrecks = nullptr;
    int count = 0;
    for (RX_obi_inq_first(&wrecks); wrecks; RX_obi_inq_next(wrecks, &wrecks)) {
      char name[RX_NAME_SIZE + 1] = {};
      RX_obi_inq_name(wrecks, name);
      count += std::strcmp(name, "TDWNDEXP") == 0;
    }
    // A later hit breaks nothing more.
    BreakableDoorHit(seg, nullptr, records[size_t(which - 1)], nullptr, 10, shot);
    int again = 0;
    for (RX_obi_inq_first(&wrecks); wrecks; RX_obi_inq_next(wrecks, &wrecks)) {
      char name[RX_NAME_SIZE + 1] = {};
      RX_obi_inq_name(wrecks, name);
      again += std::strcmp(name, "TDWNDEXP") == 0;
    }
    EXPECT_EQ(again, count);
    EXPECT_GE(count, 1);
  }
  // The rise: 1000 a second at difficulty 1, up to 2520.
  OptionDifficulty = 1.0f;
  RX_OBI *first = TunnelSegments[doors[0]];
  RX_OBI *door = nullptr;
  ASSERT_EQ(RX_obi_find_child(first, ".../door", &door), 0);
  GameClock = 501.0f;
  BreakableDoorDraw(first, records[0]);
  float y = 0;
  RX_obi_inq_position_y(door, &y);
  EXPECT_NEAR(y, -1000.0f, 1e-2f);
  GameClock = 510.0f;
  BreakableDoorDraw(first, records[0]);
  RX_obi_inq_position_y(door, &y);
  EXPECT_FLOAT_EQ(y, -2520.0f);

  OptionDifficulty = saved_difficulty;
  TunnelReset();
  UnloadTunnel();
  BankDelete("ITC_BANK");
}

// The crane's stages and the warehouse doors' fog blend.
TEST_F(TunnelLevel, CraneStagesAndFog) {
  RX_OBD *hud3d = nullptr;
  ASSERT_EQ(RX_obd_open("HUD3D", &hud3d), 0);
  RX_obd_close(hud3d);
  krv_test::CaptureStreams quiet;
  ASSERT_EQ(LoadTunnel(), 1);
  GameClock = PreviousGameClock = 600.0f;
  ASSERT_EQ(InitTunnel(), 1);
  RX_OBI *hall = TunnelSegments[FirstOfKind(49)];
  int size = 0;
  void *data = nullptr;
  RX_obi_inq_callback_data(hall, &size, &data);
  ASSERT_NE(data, nullptr);
  CraneRecord *c = static_cast<CraneRecord *>(data);
  ASSERT_NE(c->Hook, nullptr);
  ASSERT_NE(c->Carriage, nullptr);
  // Outside [-257000, -21000] the crane rests.
  PlayerState.Position[2] = -10000.0f;
  CraneFrame(hall, c);
  EXPECT_EQ(c->StageTime, 0.0f);
  PlayerState.Position[0] = 0;
  PlayerState.Position[2] = -100000.0f;
  CraneFrame(hall, c);  // stage 0 begins now
  GameClock += 2.1f;
  CraneFrame(hall, c);
  EXPECT_EQ(c->Stage, 1);
  GameClock += 2.0f;
  CraneFrame(hall, c);
  float y = 0;
  RX_obi_inq_position_y(c->Hook, &y);
  EXPECT_NEAR(y, 1000.0f, 1.0f);  // half way down by the cosine blend
  GameClock += 2.1f;
  CraneFrame(hall, c);
  EXPECT_EQ(c->Stage, 2);
  GameClock += 10.1f;
  CraneFrame(hall, c);
  EXPECT_EQ(c->Stage, 3);
  EXPECT_FLOAT_EQ(c->CarriageX, -40000.0f);
  // The hook went along with the carriage, once: it hangs from it here.
  float carriage_at[3], hook_at[3];
  RX_obi_inq_world_placement(c->Carriage, nullptr, carriage_at);
  RX_obi_inq_world_placement(c->Hook, nullptr, hook_at);
  EXPECT_NEAR(hook_at[0] - carriage_at[0], 0.0f, 1.0f);
  EXPECT_EQ(TunnelHangsFrom(c->Hook, c->Carriage), 1);
  EXPECT_EQ(TunnelHangsFrom(c->Hook, hall), 1);
  EXPECT_EQ(TunnelHangsFrom(c->Carriage, c->Hook), 0);
  EXPECT_EQ(TunnelHangsFrom(c->Hook, nullptr), 0);
  // Door two closes behind the player and the fog goes to the hall's.
  PlayerState.Position[2] = -214000.0f;
  CraneFrame(hall, c);
  EXPECT_EQ(c->DoorTwoStart, GameClock);
  GameClock += 5.0f;
  CraneFrame(hall, c);
  RX_OBI *dndoor2 = nullptr;
  ASSERT_EQ(RX_obi_find_child(hall, ".../dndoor2", &dndoor2), 0);
  RX_obi_inq_position_y(dndoor2, &y);
  EXPECT_FLOAT_EQ(y, 0.0f);
  EXPECT_FLOAT_EQ(LevelTable[1].Fog[0].Range, 26000.0f);
  TunnelReset();
  UnloadTunnel();
  BankDelete("ITC_BANK");
  InitLevelTable();
}

// The cans: each gets a proximity trigger at its row's point; armed, the
// door slides, the gun rises after 1.6 s and wakes after 2.5 s.
TEST_F(TunnelLevel, CanGunRisesAndWakes) {
  RX_OBD *hud3d = nullptr;
  ASSERT_EQ(RX_obd_open("HUD3D", &hud3d), 0);
  RX_obd_close(hud3d);
  krv_test::CaptureStreams quiet;
  ASSERT_EQ(LoadTunnel(), 1);
  ClearTriggers();
  GameClock = PreviousGameClock = 700.0f;
  ASSERT_EQ(InitTunnel(), 1);
  int cans = 0;
  for (int i = 0; i < TriggerCount; i++)
    if (Triggers[i].Callback == CanArmed) {
      cans++;
      EXPECT_EQ(Triggers[i].Kind, 4u);
      EXPECT_EQ(Triggers[i].Extent[0] == 3000.0f || Triggers[i].Extent[0] == 1200.0f, true);
    }
  EXPECT_EQ(cans, 3);
  // The first can along the course holds row 0's trigger.
  RX_OBI *can = TunnelSegments[FirstOfKind(41)];
  for (int i = 0; i < TriggerCount; i++)
    if (Triggers[i].Data == can) {
      EXPECT_EQ(Triggers[i].Point[0], 62930.0f);
    }
  // A stand-in gun with its actor record.
  RX_OBD *gun_def = nullptr;
  ASSERT_EQ(RX_obd_open("GUNSTANDIN", &gun_def), 0);
  RX_obd_close(gun_def);
  RX_OBI *gun = nullptr;
  ASSERT_EQ(RX_obi_instance(gun_def, &gun), 0);
  ActorRecord *a = NewActorRecord();
  a->Passive = 1;
  RX_obi_set_callback_data(gun, ACTOR_RECORD_SIZE, a);
  RX_obi_set_position(gun, 0, 0, 0);
  TriggerRecord t{};
  t.Data = can;
  t.Object = gun;
  EXPECT_EQ(CanArmed(&t, 0), 0);  // the trigger ends
  RX_ObiCallbackFn fn = nullptr;
  RX_obi_inq_callback(can, &fn);
  ASSERT_EQ(fn, CanFrame);
  int size = 0;
  void *data = nullptr;
  RX_obi_inq_callback_data(can, &size, &data);
  float y = 0;
  for (int frame = 1; frame <= 90; frame++) {  // three seconds
    PreviousGameClock = GameClock;
    GameClock = 700.0f + float(frame) / 30.0f;
    CanFrame(can, data);
    RX_obi_inq_position_y(gun, &y);
    if (frame == 45) {
      EXPECT_EQ(y, 0.0f);  // 1.5 s: not yet
    }
    if (frame == 60) {
      EXPECT_GT(y, 0.0f);  // 2 s: rising
      EXPECT_EQ(a->Passive, 1);
    }
  }
  EXPECT_EQ(a->Passive, 0);
  fn = nullptr;
  RX_obi_inq_callback(can, &fn);
  EXPECT_EQ(fn, nullptr);
  TunnelReset();
  UnloadTunnel();
  BankDelete("ITC_BANK");
}

// The light at each zone change and the turning light of the end room.
TEST_F(TunnelLevel, LightByZone) {
  RX_Lsr *saved = SunLight;
  RXI_lsr_init();
  ASSERT_EQ(RX_lsr_create(&SunLight), 0);
  TunnelWaterHeight = 0;
  PlayerState.Position[1] = 782;
  PlayerState.Position[2] = -80000.0f;
  GameClock = PreviousGameClock = 10.0f;
  UpdateTunnelFlood(1);
  float d[4];
  RX_lsr_inq_diffuse(SunLight, d);
  EXPECT_FLOAT_EQ(d[0], 0.45f);
  EXPECT_FLOAT_EQ(d[2], 0.65f);
  EXPECT_EQ(LightFadeActive, 1);
  PlayerState.Position[2] = -1280000.0f;
  GameClock = 10.25f;
  UpdateTunnelFlood(0);
  RX_lsr_inq_diffuse(SunLight, d);
  EXPECT_FLOAT_EQ(d[0], 1.0f);
  EXPECT_FLOAT_EQ(d[1], 0.02f);
  EXPECT_EQ(LightFadeActive, 0);
  float pos[4];
  RX_lsr_inq_position(SunLight, pos);
  const float len = std::sqrt(pos[0] * pos[0] + pos[1] * pos[1] + pos[2] * pos[2]);
  ASSERT_GT(len, 0.0f);
  // The direction turns with the clock: x : z = cos(3.14 t) : sin(3.14 t).
  EXPECT_NEAR(std::atan2(pos[2], pos[0]), std::atan2(std::sin(3.14f * 10.25f), std::cos(3.14f * 10.25f)),
              1e-3f);
  EXPECT_EQ(pos[3], 0.0f);
  RX_lsr_free(SunLight);
  SunLight = saved;
  LightFadeActive = 0;
}


// Loads the level and lays the course at the clock t, difficulty 1.0.
class TunnelScript : public TunnelLevel {
 protected:
  void SetUp() override {
    TunnelLevel::SetUp();
    if (HasFatalFailure()) return;
    // The shared definitions the level's script instances (the common
    // junk's): empty ones do here.
    for (const char *name : {"HUD3D", "PORTALS", "KORVATE"}) {
      RX_OBD *d = nullptr;
      ASSERT_EQ(RX_obd_open(name, &d), 0);
      RX_obd_close(d);
    }
    saved_difficulty_ = OptionDifficulty;
    OptionDifficulty = 1.0f;
    saved_light_ = SunLight;
    RXI_lsr_init();
    ASSERT_EQ(RX_lsr_create(&SunLight), 0);
    saved_fog_ = HazeFog;
    ASSERT_EQ(RX_fog_create(&HazeFog), 0);
    if (!getenv("TUNNEL_TEST_LOUD")) quiet_ = new krv_test::CaptureStreams;
    ASSERT_EQ(LoadTunnel(), 1);
    GameClock = PreviousGameClock = 1000.0f;
    ASSERT_EQ(InitTunnel(), 1);
    PlayerState.Energy = PlayerState.MaxEnergy = 1000000;
    PlayerState.Active = 1;
    PlayerDeadFlag = 0;
  }
  void TearDown() override {
    TunnelReset();
    UnloadTunnel();
    BankDelete("ITC_BANK");
    ClearTriggers();
    ClearObjectRegistry();
    delete quiet_;
    RX_lsr_free(SunLight);
    SunLight = saved_light_;
    HazeFog = saved_fog_;
    OptionDifficulty = saved_difficulty_;
    for (float &v : PlayerState.ExternalVelocity) v = 0;
    PlayerState.SpeedCap = -1.0f;
    EndOfLevelReached = 0;
    TunnelLevel::TearDown();
  }
  // One frame of dt seconds.
  void Step(float dt) {
    PreviousGameClock = GameClock;
    GameClock += dt;
  }
  void At(float x, float y, float z) {
    PlayerState.Position[0] = x;
    PlayerState.Position[1] = y;
    PlayerState.Position[2] = z;
  }
  float Rotation(RX_OBI *obi, const char *child) {
    RX_OBI *c = TunnelChild(obi, child);
    float r[3] = {};
    if (c) RX_obi_inq_rotation(c, r);
    return r[1];
  }
  float saved_difficulty_ = 1.0f;
  RX_Lsr *saved_light_ = nullptr;
  RX_Fog *saved_fog_ = nullptr;
  krv_test::CaptureStreams *quiet_ = nullptr;
};

std::vector<RX_OBI *> AllInstances() {
  std::vector<RX_OBI *> all;
  RX_OBI *o = nullptr;
  for (RX_obi_inq_first(&o); o; RX_obi_inq_next(o, &o)) all.push_back(o);
  return all;
}

int LiveSegments() {
  int n = 0;
  for (int s = 0; s < TUNNEL_SEGMENTS; s++) n += GameInstanceLive(TunnelSegments[s], TunnelSegmentIds[s]) != nullptr;
  return n;
}

// The end room driven by the player's z under an injected clock: entry,
// darkening, the arms folding, barrels, the fight with one teardown, the
// sweep and the core, the targets and the portal.
TEST_F(TunnelScript, EndRoomScript) {
  RX_OBI *end = nullptr;
  ASSERT_EQ(RX_obi_inq_by_name("TUNEND", &end), 0);
  ASSERT_EQ(end->pre_draw_cb, TunnelEndDraw);
  void *data = nullptr;
  RX_obi_inq_user_data(end, nullptr, &data);
  ASSERT_TRUE(IsActorRecord(data));
  ActorRecord *record = static_cast<ActorRecord *>(data);
  EXPECT_EQ(record->DamageHook, TunnelEndHit);
  EXPECT_EQ(record->Zone, 4);
  TunnelEndState *s = TunnelEndStateOf(record);
  EXPECT_EQ(TunnelEndTargetsLeft, 6);
  EXPECT_EQ(TunnelEndArmsPending, 1);
  for (int n = 0; n < 6; n++) {
    EXPECT_NE(s->Beams[n], nullptr) << n;
    EXPECT_NE(s->Targets[n], nullptr) << n;
    EXPECT_NE(s->Markers[n], nullptr) << n;
    EXPECT_EQ(s->Health[n], 2000);
    EXPECT_FLOAT_EQ(s->Extension[n], -float(n) / 5.0f);
  }
  RX_OBI *zone = GameInstanceLive(s->PullZone, s->PullZoneId);
  ASSERT_NE(zone, nullptr);
  void *zd = nullptr;
  RX_obi_inq_callback_data(zone, nullptr, &zd);
  CylinderZoneState *cz = static_cast<CylinderZoneState *>(zd);
  EXPECT_FLOAT_EQ(cz->inner, 7000.0f);
  EXPECT_FLOAT_EQ(cz->s3, 2.5f);

  // Before the room nothing happens.
  At(46200, 782, -1270000);
  TunnelEndDraw(end, data);
  EXPECT_EQ(s->RoomTime, 0.0f);
  // Entry: the room door starts, the room darkens over half a second.
  At(46200, 782, -1273100);
  Step(1.0f / 30);
  TunnelEndDraw(end, data);
  EXPECT_EQ(s->RoomTime, GameClock);
  RX_OBI *room = nullptr;
  ASSERT_EQ(RX_obi_inq_by_name("TUNENDRM", &room), 0);
  EXPECT_EQ(room->callback, RoomDoorFrame);
  const LevelRecord &l = LevelTable[1];
  Step(0.25f);
  TunnelEndDraw(end, data);
  float fog[4];
  RX_fog_inq_color(HazeFog, fog);
  for (int c = 0; c < 3; c++)
    EXPECT_NEAR(fog[c], l.Fog[0].Color[c] + 0.5f * (l.Fog[2].Color[c] - l.Fog[0].Color[c]), 1e-5f);
  float fog_end = 0;
  RX_fog_inq_end(HazeFog, &fog_end);
  EXPECT_NEAR(fog_end, l.Fog[0].Range + 0.5f * (l.Fog[2].Range - l.Fog[0].Range), 1e-2f);
  // The room door opens at 200 a second.
  void *dd = nullptr;
  RX_obi_inq_callback_data(room, nullptr, &dd);
  RoomDoorFrame(room, dd);
  float y = 0;
  RX_obi_inq_position_y(TunnelChild(room, ".../dndoor"), &y);
  EXPECT_NEAR(y, 200.0f * (0.25f), 1e-2f);

  // The arms fold in over 2 s; the view widens.
  At(46200, 782, -1276100);
  TunnelEndDraw(end, data);
  EXPECT_EQ(s->ArmsTime, GameClock);
  Step(0.5f);
  TunnelEndDraw(end, data);
  const float a = 0.21f - 0.21f * 0.5f;
  EXPECT_NEAR(Rotation(end, ".../aaa"), a, 1e-5f);
  EXPECT_NEAR(Rotation(end, ".../bbb"), -a, 1e-5f);
  EXPECT_NEAR(Rotation(end, ".../ctarget"), a, 1e-5f);
  EXPECT_NEAR(Rotation(end, ".../art"), 0.21f, 1e-5f);
  EXPECT_NEAR(Rotation(end, ".../alt"), a, 1e-5f);
  EXPECT_NEAR(Rotation(end, ".../blt"), -0.21f, 1e-5f);
  EXPECT_NEAR(Rotation(end, ".../brt"), -a, 1e-5f);
  EXPECT_EQ(PlayerState.ViewFactor, 1.8f);

  // Barrels roll in past z -1276819 and blow up at the room's far side.
  At(46200, 782, -1276900);
  TunnelEndDraw(end, data);
  EXPECT_EQ(s->BarrelsRolled, 1);
  std::vector<RX_OBI *> barrels;
  for (RX_OBI *o : AllInstances())
    if (o->callback == BarrelFrame) barrels.push_back(o);
  ASSERT_EQ(barrels.size(), 3u);
  RX_OBI *barrel = barrels[0];
  const uint32_t barrel_id = GameInstanceId(barrel);
  float bp[3];
  RX_obi_inq_position(barrel, bp);
  Step(0.1f);
  BarrelFrame(barrel, nullptr);
  float bp2[3];
  RX_obi_inq_position(barrel, bp2);
  EXPECT_NEAR(bp2[2], bp[2] - 385.0f, 0.5f);
  for (int i = 0; i < 200 && GameInstanceLive(barrel, barrel_id); i++) {
    Step(0.1f);
    BarrelFrame(barrel, nullptr);
  }
  EXPECT_EQ(GameInstanceLive(barrel, barrel_id), nullptr);

  // Hits before the fight change nothing.
  SegmentHit hit{};
  hit.Object = end;
  hit.Part = s->Targets[0];
  EXPECT_EQ(TunnelEndHit(end, nullptr, data, &hit, 500, nullptr), 0);
  EXPECT_EQ(s->Health[0], 2000);

  // The fight: 2 s of unfolding, then one teardown.
  At(46200, 782, -1284100);
  TunnelEndDraw(end, data);
  EXPECT_EQ(s->FightTime, GameClock);
  EXPECT_EQ(LiveSegments(), TUNNEL_SEGMENTS);
  Step(1.0f);
  TunnelEndDraw(end, data);
  EXPECT_NEAR(Rotation(end, ".../art"), 0.0f, 1e-5f);
  EXPECT_EQ(s->RoomStarted, 0);
  Step(1.1f);
  TunnelEndDraw(end, data);
  EXPECT_EQ(s->RoomStarted, 1);
  EXPECT_EQ(TunnelEndArmsPending, 0);
  EXPECT_EQ(LiveSegments(), 0);
  room = nullptr;
  RX_obi_inq_by_name("TUNENDRM", &room);
  EXPECT_EQ(room, nullptr);
  const float spin = s->SpinTime;
  Step(1.0f / 30);
  TunnelEndDraw(end, data);
  EXPECT_EQ(s->SpinTime, spin);  // torn down once

  // The sweep: a beam touching the vehicle for 1 s takes 1000 and caps its
  // speed at 10; away from every beam the cap goes.
  const float angle = 0.3f, d = 8000.0f;
  At(46200 + d * std::cos(angle), 2190, -1291066 + d * std::sin(angle));
  int energy = PlayerState.Energy;
  for (int i = 0; i < 8; i++) {
    Step(0.125f);
    EXPECT_EQ(BeamHitTest(0, 10000, angle, angle, 2190, 0, 1000), 1);
  }
  EXPECT_EQ(energy - PlayerState.Energy, 1000);
  EXPECT_EQ(PlayerState.SpeedCap, 10.0f);
  EXPECT_EQ(BeamHitTest(0, 10000, angle + 0.3f, angle, 2190, 0, 1000), 0);  // off the beam
  EXPECT_EQ(BeamHitTest(0, 10000, angle, angle, 2600, 0, 1000), 0);         // above it
  EXPECT_EQ(BeamHitTest(9000, 10000, angle, angle, 2190, 0, 1000), 0);      // inside its reach
  At(46200, 20000, -1291066 + 9000);
  Step(1.0f / 30);
  TunnelEndDraw(end, data);
  EXPECT_EQ(PlayerState.SpeedCap, -1.0f);
  // The core hurts within 2500 of the centre.
  At(46200 + 1250, 20000, -1291066);
  energy = PlayerState.Energy;
  Step(0.125f);
  TunnelEndDraw(end, data);
  EXPECT_NEAR(energy - PlayerState.Energy, 0.5f * 1500.0f * 0.125f, 1.0f);

  // Targets: markers by health, the pull zone, the wave, the light and fog.
  hit.Part = s->Targets[0];
  TunnelEndHit(end, nullptr, data, &hit, 500, nullptr);
  EXPECT_EQ(s->Health[0], 1500);
  EXPECT_FLOAT_EQ(HudMarkerRate(s->Markers[0]), 1.0f + 27.0f * 0.25f);
  hit.Part = end;  // not a target
  TunnelEndHit(end, nullptr, data, &hit, 5000, nullptr);
  for (int n = 0; n < 6; n++) {
    hit.Part = s->Targets[n];
    TunnelEndHit(end, nullptr, data, &hit, 2000, nullptr);
    const int left = 5 - n;
    EXPECT_EQ(TunnelEndTargetsLeft, left);
    EXPECT_EQ(s->Targets[n], nullptr);
    EXPECT_EQ(s->Beams[n], nullptr);
    const float gone = 1.0f - float(left) / 6.0f;
    EXPECT_FLOAT_EQ(s->WaveRate, gone * 4.0f + 1.0f);
    if (left > 0) {
      EXPECT_FLOAT_EQ(cz->s3, 2.5f + 3.5f * gone);
      EXPECT_FLOAT_EQ(cz->s2, 2.5f);
    }
    float ambient[4];
    RX_lsr_inq_ambient(SunLight, ambient);
    EXPECT_NEAR(ambient[2], 0.05f * float(left), 1e-6f);
    RX_fog_inq_end(HazeFog, &fog_end);
    EXPECT_NEAR(fog_end, (1.0f - 0.1f * float(6 - left)) * 23500.0f, 1e-2f);
    RX_fog_inq_color(HazeFog, fog);
    const float v = 0.05f * (float(6 - left) * 10.0f / 6.0f) + 0.05f;
    EXPECT_NEAR(fog[0], 0.35f * v, 1e-6f);
    EXPECT_NEAR(fog[2], (1.0f - 0.1f * float(6 - left)) * v, 1e-6f);
  }
  EXPECT_FLOAT_EQ(s->WaveRate, 5.0f);
  float ambient[4];
  RX_lsr_inq_ambient(SunLight, ambient);
  EXPECT_EQ(ambient[0], 0.0f);
  for (RX_OBI *p : s->Pillars) EXPECT_EQ(p, nullptr);

  // The portal ends the level within 5 s even away from it.
  RX_OBI *portal = nullptr;
  ASSERT_EQ(RX_obi_inq_by_name("PORTALS", &portal), 0);
  void *pd = nullptr;
  RX_obi_inq_callback_data(portal, nullptr, &pd);
  At(46200, 1700, -1291066 + 50000);
  EndOfLevelReached = 0;
  PortalFrame(portal, pd);
  Step(4.9f);
  PortalFrame(portal, pd);
  EXPECT_EQ(EndOfLevelReached, 0);
  Step(0.2f);
  PortalFrame(portal, pd);
  EXPECT_EQ(EndOfLevelReached, 1);
  // Near it, the growing sphere reaches the player first.
  EndOfLevelReached = 0;
  static_cast<PortalRecord *>(pd)->Start = GameClock;
  At(46200, 1700, -1291066 + 3000);
  Step(1.0f);
  PortalFrame(portal, pd);
  EXPECT_EQ(EndOfLevelReached, 0);
  Step(0.5f);
  PortalFrame(portal, pd);
  EXPECT_EQ(EndOfLevelReached, 1);
  EXPECT_EQ(static_cast<PortalRecord *>(pd)->Reached, GameClock);
}

std::vector<std::string> g_steps;
void record_step(const char *step) { g_steps.push_back(step); }

TEST_F(TunnelScript, ResetRemovesTheTargets) {
  RX_OBI *end = nullptr;
  ASSERT_EQ(RX_obi_inq_by_name("TUNEND", &end), 0);
  // The six targets go before the scene does.
  g_steps.clear();
  GAME_set_trace(record_step);
  TunnelReset();
  GAME_set_trace(nullptr);
  int removed = 0;
  for (const std::string &step : g_steps) {
    if (step == "ResetLevelScene") break;
    removed += step == "RemoveObject";
  }
  EXPECT_EQ(removed, 6);
  GameClock = PreviousGameClock = 1000.0f;
  ASSERT_EQ(InitTunnel(), 1);
}

// The hazards: gas tank, pipe, rocks, lava, spots, smoke and sparks.
TEST_F(TunnelScript, GasTankBurnsOnce) {
  int index = -1;
  RegistryEntry *e = FindObjectByNameNext("GAS_TANK", &index);
  ASSERT_NE(e, nullptr);
  RX_OBI *tank = e->Object;
  RX_OBI *segment = tank;
  for (RX_OBI *p = nullptr; RX_obi_inq_parent(segment, &p) == 0 && p && p != segment;) segment = p;
  const int before = RegistryCount;
  ASSERT_EQ(e->Destroy(e, index), 1);
  EXPECT_EQ(RegistryCount, before - 1);
  RX_OBI *fire = TunnelChild(segment, ".../fca");
  ASSERT_NE(fire, nullptr);
  int on = 0;
  RX_obi_inq_state(fire, &on);
  EXPECT_EQ(on, 1);
  EXPECT_EQ(segment->callback, GasFireFrame);
  void *gd = nullptr;
  RX_obi_inq_callback_data(segment, nullptr, &gd);
  ASSERT_EQ(static_cast<GasTankRecord *>(gd)->Fire, fire);
  // The player ahead of the tank, along its heading.
  float sp[3], sr[3];
  RX_obi_inq_position(segment, sp);
  RX_obi_inq_rotation(segment, sr);
  At(sp[0] + 3000.0f * std::sin(sr[1]), sp[1], sp[2] + 3000.0f * std::cos(sr[1]));
  const int energy = PlayerState.Energy;
  FlashCurveActive(0);
  for (int i = 0; i < 120; i++) {
    Step(1.0f / 30);
    GasFireFrame(fire, gd);
  }
  EXPECT_EQ(energy - PlayerState.Energy, 1500);
  EXPECT_EQ(static_cast<GasTankRecord *>(gd)->HitDone, 1);
  EXPECT_EQ(FlashCurve.times[1], 0.3f);  // the burn flash
}

TEST_F(TunnelScript, PipeBurstsInOrder) {
  RX_OBI *pipe = TunnelSegments[FirstOfKind(66)];
  ASSERT_EQ(pipe->callback, PipeFrame);
  void *data = nullptr;
  RX_obi_inq_callback_data(pipe, nullptr, &data);
  PipeState *p = PipeStateOf(static_cast<ActorRecord *>(data));
  // A hit before the pipe is armed does nothing.
  PipeHit(pipe, nullptr, data, nullptr, 10, nullptr);
  EXPECT_EQ(p->Start, 0.0f);
  TriggerRecord armed{};
  armed.Data = data;
  EXPECT_EQ(PipeArmed(&armed, 0), 0);
  EXPECT_EQ(p->State, 2);
  PipeHit(pipe, nullptr, data, nullptr, 10, nullptr);
  EXPECT_EQ(p->State, 1);
  const float start = p->Start;
  // Strictly in order, one event a frame however far the time ran.
  GameClock = start + 1.2f;
  PipeFrame(pipe, data);
  EXPECT_EQ(p->Event, 1);
  PipeFrame(pipe, data);
  EXPECT_EQ(p->Event, 2);
  // The eased moves.
  const float f = EaseDistanceCovered(0.2f, 0.4f, 1.0f, 0.0f, 1.0f);
  float pos[3];
  RX_obi_inq_position(TunnelChild(pipe, ".../piea01"), pos);
  EXPECT_NEAR(pos[1], -2220.0f * f, 0.5f);  // the clock's float steps
  EXPECT_EQ(p->RockMade, 0);
  GameClock = start + 1.9f;
  PipeFrame(pipe, data);
  EXPECT_EQ(p->RockMade, 1);
  ASSERT_NE(GameInstanceLive(p->Rock, p->RockId), nullptr);
  RX_OBI *rock = p->Rock;
  const uint32_t rock_id = p->RockId;
  // The fire at 4.5 s pushes the vehicle west.
  At(50000, 600, -278000);  // west of x 57000
  GameClock = start + 4.6f;
  const int energy = PlayerState.Energy;
  PipeFrame(pipe, data);
  EXPECT_EQ(p->FireShown, 1);
  EXPECT_EQ(PlayerState.ExternalVelocity[0], -5.0f);
  EXPECT_EQ(p->PartsHidden, 0);
  GameClock = start + 5.1f;
  PipeFrame(pipe, data);
  EXPECT_EQ(p->PartsHidden, 1);
  int state = 1;
  RX_obi_inq_state(TunnelChild(pipe, ".../pief02"), &state);
  EXPECT_EQ(state, 0);
  EXPECT_EQ(GameInstanceLive(rock, rock_id), nullptr);
  // The fire front reaches the player once; west of 57000 it never heals.
  for (int i = 0; i < 200 && !p->DamageDone; i++) {
    Step(1.0f / 30);
    PipeFrame(pipe, data);
  }
  EXPECT_EQ(p->DamageDone, 1);
  EXPECT_LE(PlayerState.Energy, energy);
  EXPECT_EQ(energy - PlayerState.Energy, 0);
  EXPECT_LT(p->Event, 16);
}

TEST_F(TunnelScript, RocksPopAndHurtByDistance) {
  const float at[3] = {100000, 0, -100000}, rot[3] = {0, 0, 0};
  RX_OBI *rock = CreateRollingRock(at, rot, 3.0f, 2);
  ASSERT_NE(rock, nullptr);
  void *data = nullptr;
  RX_obi_inq_user_data(rock, nullptr, &data);
  RockRecord *r = static_cast<RockRecord *>(data);
  float sc[3];
  RX_obi_inq_scale(rock, sc);
  EXPECT_EQ(sc[0], 0.0f);
  // Idle far away; the approach starts the cycle.
  At(100000 + 5000, 0, -100000);
  RockDraw(rock, data);
  EXPECT_EQ(r->StageTime, 0.0f);
  At(100000 + 1000, 0, -100000);
  Step(1.0f / 30);
  RockDraw(rock, data);
  EXPECT_EQ(r->StageTime, GameClock);
  Step(1.1f);
  RockDraw(rock, data);
  EXPECT_EQ(r->Stage, 1);
  Step(1.1f);
  RockDraw(rock, data);
  EXPECT_EQ(r->Stage, 2);
  Step(0.5f);
  RockDraw(rock, data);
  RX_obi_inq_scale(rock, sc);
  EXPECT_NEAR(sc[0], 0.7f * 3.0f, 1e-4f);
  // Leaving and coming back within the cycle does not restart it.
  At(100000 + 9000, 0, -100000);
  Step(1.0f);
  RockDraw(rock, data);
  At(100000 + 1000, 0, -100000);
  Step(0.1f);
  RockDraw(rock, data);
  EXPECT_EQ(r->Stage, 2);
  Step(3.0f);
  RockDraw(rock, data);
  EXPECT_EQ(r->Stage, 3);
  Step(2.1f);
  RockDraw(rock, data);
  EXPECT_EQ(r->Stage, 4);
  EXPECT_EQ(r->StageTime, 0.0f);
  // Damage grows with the distance, up to 2000.
  const float still_at[3] = {200000, 0, -100000};
  RX_OBI *still = CreateRollingRock(still_at, rot, 1.0f, 0);
  void *sd = nullptr;
  RX_obi_inq_user_data(still, nullptr, &sd);
  int hurt[2];
  for (int i = 0; i < 2; i++) {
    At(200000 + (i ? 1500.0f : 500.0f), 0, -100000);
    const int e0 = PlayerState.Energy;
    PreviousGameClock = GameClock;
    GameClock += 0.5f;
    RockDraw(still, sd);
    hurt[i] = e0 - PlayerState.Energy;
  }
  EXPECT_EQ(hurt[0], int(750.0f * 500.0f * 0.001f * 0.5f));
  EXPECT_EQ(hurt[1], int(750.0f * 1500.0f * 0.001f * 0.5f));
  // Its own loop goes with it.
  RemoveObject(still);
}

TEST_F(TunnelScript, LavaSpotsSmokeAndSparks) {
  // Lava: 350 a second just below -3994, 700 at -5994, truncated a frame.
  RX_OBI *pit = TunnelSegments[FirstOfKind(39)];
  ASSERT_EQ(pit->pre_draw_cb, LavaDraw);
  struct Case {
    float y;
    int per_frame;
  };
  for (Case c : {Case{-4000.0f, 11}, Case{-5994.0f, 23}, Case{-3994.0f, 0}}) {
    At(0, c.y, -500000);
    const int e0 = PlayerState.Energy;
    Step(1.0f / 30);
    LavaDraw(pit, nullptr);
    EXPECT_EQ(e0 - PlayerState.Energy, c.per_frame) << c.y;
  }
  EXPECT_EQ(HintLava, 1);
  // A swaying spot eases toward its target.
  RX_OBI *spot = nullptr;
  for (RX_OBI *o : AllInstances())
    if (o->pre_draw_cb == SpotSway) spot = o;
  ASSERT_NE(spot, nullptr);
  void *sd = nullptr;
  RX_obi_inq_user_data(spot, nullptr, &sd);
  SpotRecord *sr = static_cast<SpotRecord *>(sd);
  sr->Target[0] = sr->Base[0] + 0.3f;
  float r0[3], r1[3];
  RX_obi_inq_rotation(spot, r0);
  Step(1.0f / 30);
  SpotSway(spot, sd);
  RX_obi_inq_rotation(spot, r1);
  EXPECT_NEAR(r1[0] - r0[0], (sr->Target[0] - r0[0]) / 15.0f, 1e-4f);
  // No smoke at detail 0.
  const int detail = EffectsDetailLevel;
  EffectsDetailLevel = 0;
  const float at[3] = {0, 0, 0};
  EXPECT_EQ(CreateSmokeSource(at, 1.0f, 1), nullptr);
  EffectsDetailLevel = detail;
  // Sparks end themselves; without ANIM_SPA nothing is made.
  RX_OBD *spa = nullptr;
  ASSERT_EQ(RX_obd_inq_by_name("ANIM_SPA", &spa), 0);
  const int n0 = RegistryCount;
  SpawnSparks(at, 2.0f);
  RX_OBI *spark = nullptr;
  for (RX_OBI *o : AllInstances())
    if (o->definition == spa) spark = o;
  ASSERT_NE(spark, nullptr);
  RX_Ani *ani = nullptr;
  ASSERT_EQ(RXU_ani_inq_record(spark, &ani), 0);
  EXPECT_EQ(ani->on_end, ScheduleRemoval);
  EXPECT_EQ(ani->cycles, 1);
  EXPECT_EQ(RegistryCount, n0);
  FreeSparkAnim();
  EXPECT_EQ(SpawnSparks(at, 1.0f), -1);
}


std::vector<TriggerRecord> TriggersWith(TriggerFn fn) {
  std::vector<TriggerRecord> out;
  for (int i = 0; i < TriggerCount; i++)
    if (Triggers[i].Callback == fn) out.push_back(Triggers[i]);
  return out;
}

// The incinerator: keys 2 s per 3281 units, both triggers, the start
// between keys, the fade, the tint and damage by the axis distance, the
// second run with the hint counted.
TEST_F(TunnelScript, IncineratorRuns) {
  ASSERT_NE(IncineratorPath, nullptr);
  const PathFollower *path = IncineratorPath;
  ASSERT_EQ(path->Count, TUNNEL_SEGMENTS);
  for (int k = 0; k + 1 < path->Count; k++)
    ASSERT_NEAR(path->Keys[k + 1].Time - path->Keys[k].Time,
                2.0f * TunnelKinds[TunnelSequence[k]].Length / 3281.0f, 1e-2f) << k;
  EXPECT_FLOAT_EQ(IncineratorKeyTime(53.5f), (path->Keys[53].Time + path->Keys[54].Time) / 2.0f);
  EXPECT_EQ(IncineratorKeyTime(5000.0f), path->Keys[0].Time);
  EXPECT_EQ(IncineratorKeyTime(-2.0f), path->Keys[0].Time);
  std::vector<TriggerRecord> starts = TriggersWith(IncineratorStart);
  ASSERT_EQ(starts.size(), 2u);
  EXPECT_EQ(starts[0].User[3], 0u);
  EXPECT_EQ(starts[1].User[3], 1u);
  RX_OBI *flame = nullptr;
  GetPathObject(IncineratorPath, &flame);
  ASSERT_NE(flame, nullptr);
  int state = 1;
  RX_obi_inq_state(flame, &state);
  EXPECT_EQ(state, 0);
  EXPECT_EQ(IsPathPlaying(IncineratorPath), 0);

  MissionStartTime = GameClock - 100.0f;
  EXPECT_EQ(IncineratorStart(&starts[0], 0), 1);
  EXPECT_EQ(IsPathPlaying(IncineratorPath), 1);
  float t = 0;
  GetPathPosition(IncineratorPath, &t);
  EXPECT_FLOAT_EQ(t, IncineratorKeyTime(53.5f));
  EXPECT_FLOAT_EQ(IncineratorPath->Speed, 0.8f);
  RX_obi_inq_state(flame, &state);
  EXPECT_EQ(state, 1);
  EXPECT_EQ(HintIncinerator, 0);
  std::vector<TriggerRecord> fades = TriggersWith(IncineratorFade);
  ASSERT_EQ(fades.size(), 1u);
  EXPECT_FLOAT_EQ(fades[0].Start, 100.0f + 81.34f - 1.5f);
  // A trigger while it runs changes nothing.
  EXPECT_EQ(IncineratorStart(&starts[1], 0), 1);
  GetPathPosition(IncineratorPath, &t);
  EXPECT_FLOAT_EQ(t, IncineratorKeyTime(53.5f));

  // Tint and damage by the distance along the flame's facing axis.
  float p[3], r[3];
  RX_obi_inq_position(flame, p);
  RX_obi_inq_rotation(flame, r);
  const float axis[3] = {std::sin(r[1]) * std::cos(r[0]), -std::sin(r[0]), std::cos(r[1]) * std::cos(r[0])};
  At(p[0] + 375.0f * axis[0], p[1] + 375.0f * axis[1], p[2] + 375.0f * axis[2]);
  int energy = PlayerState.Energy;
  Step(0.1f);
  IncineratorFrame(flame, nullptr);
  EXPECT_EQ(energy - PlayerState.Energy, int(0.5f * 3750.0f * 0.1f));
  EXPECT_NEAR(FlashCurve.colour[3], 0.5f, 1e-3f);
  EXPECT_EQ(HintIncinerator, 1);
  At(p[0] + 6000.0f, p[1], p[2]);  // too far: nothing
  energy = PlayerState.Energy;
  IncineratorFrame(flame, nullptr);
  EXPECT_EQ(energy, PlayerState.Energy);

  // The fade: 1.5 s of alpha, then off and stopped.
  TriggerRecord fade = fades[0];
  EXPECT_EQ(IncineratorFade(&fade, 0), 1);
  Step(0.75f);
  EXPECT_EQ(IncineratorFade(&fade, 0), 1);
  RX_Mtl *m = nullptr;
  ASSERT_EQ(RX_mtl_inq_by_name("INCINER/0", &m), 0);
  float diffuse[4];
  RX_mtl_inq_diffuse(m, diffuse);
  EXPECT_NEAR(diffuse[3], 0.5f, 1e-4f);
  Step(0.8f);
  EXPECT_EQ(IncineratorFade(&fade, 0), 0);
  EXPECT_EQ(IsPathPlaying(IncineratorPath), 0);
  RX_obi_inq_state(flame, &state);
  EXPECT_EQ(state, 0);

  // The second run starts at its own key with the hint counted.
  HintIncinerator = 0;
  EXPECT_EQ(IncineratorStart(&starts[1], 0), 1);
  GetPathPosition(IncineratorPath, &t);
  EXPECT_FLOAT_EQ(t, IncineratorKeyTime(199.5f));
  EXPECT_EQ(HintIncinerator, 1);
}

// The boost pads: the same entry twice does nothing, the exit ends the
// boost, control bit 0 suspends it and 3.7 s later it resumes.
TEST_F(TunnelScript, BoostPads) {
  ASSERT_EQ(LoadLanguage("../junk/kv_eng.lgn"), 1);
  // The pads' texts are the language file's own, not its stand-ins.
  for (int text = 29; text <= 32; text++) {
    ASSERT_NE(TextByIndex(text), nullptr) << text;
    EXPECT_NE(std::string(TextByIndex(text)).rfind("TEXT ", 0), 0u) << text;
  }
  static const float colour[4] = {1, 1, 1, 1};
  FeMessageWindow *window = MessageWindowCreate("TUNTEST", 0.5f, 0.1f, 0, 0, 1, colour, 0, 0, 30.0f,
                                                 3.0f, 0.5f, 80, 16, nullptr);
  ASSERT_NE(window, nullptr);
  void *saved_window = MessageWindow;
  MessageWindow = window;
  std::vector<TriggerRecord> pads = TriggersWith(BoostPadEvent);
  ASSERT_EQ(pads.size(), 5u);  // the timed one and four pads
  TriggerRecord timer = pads[0], entry = pads[1], exit = pads[2];
  EXPECT_EQ(timer.Type, 2u);
  ASSERT_NE(entry.Data, nullptr);
  EXPECT_EQ(static_cast<BoostPadRecord *>(entry.Data)->Id, 10);
  EXPECT_EQ(static_cast<BoostPadRecord *>(exit.Data)->Id, 11);
  EXPECT_EQ(entry.OwnsData, 1u);

  BoostPadEvent(&entry, 0);
  EXPECT_EQ(BoostPads.State, 1);
  EXPECT_EQ(BoostPads.Current.Id, 10);
  EXPECT_EQ(PlayerState.ViewFactor, 1.8f);
  EXPECT_EQ(PlayerState.Damping[1], 0.5f);
  EXPECT_EQ(HintBoost, 1);
  EXPECT_EQ(MessageWindowLineCount(window), 1);  // text 29
  PlayerState.ViewFactor = 1.0f;
  BoostPadEvent(&entry, 0);  // the same pad again: nothing
  EXPECT_EQ(PlayerState.ViewFactor, 1.0f);
  EXPECT_EQ(MessageWindowLineCount(window), 1);

  // Control bit 0 stops the vehicle and suspends the boost.
  PlayerState.Velocity[2] = -80.0f;
  const int saved_control = ControlWord;
  ControlWord = 1;
  BoostPadEvent(&timer, 0);
  ControlWord = 0;
  EXPECT_EQ(BoostPads.State, 3);
  EXPECT_EQ(PlayerState.Velocity[2], 0.0f);
  Step(1.0f / 30);
  BoostPadEvent(&timer, 0);  // texts 31 and 32
  EXPECT_EQ(MessageWindowLineCount(window), 3);
  Step(0.7f);
  BoostPadEvent(&timer, 0);
  EXPECT_EQ(BoostPads.Stage, 2);
  Step(2.9f);
  BoostPadEvent(&timer, 0);
  EXPECT_EQ(BoostPads.State, 3);
  Step(0.2f);
  BoostPadEvent(&timer, 0);
  EXPECT_EQ(BoostPads.State, 1);
  EXPECT_EQ(BoostPads.Current.Id, 10);

  // The exit pad ends it and holds the vehicle for its frames.
  BoostPadEvent(&exit, 0);
  EXPECT_EQ(BoostPads.State, 4);
  EXPECT_EQ(PlayerState.ViewFactor, 1.5f);
  EXPECT_EQ(PlayerState.Damping[1], 0.951f);
  for (int i = 0; i < 10; i++) {
    PlayerState.Velocity[0] = 5.0f;
    BoostPadEvent(&timer, 0);
    EXPECT_EQ(PlayerState.Velocity[0], 0.0f);
  }
  EXPECT_EQ(BoostPads.State, 0);
  ControlWord = saved_control;
  MessageWindow = saved_window;
  MessageWindowFree(window);
  FreeLanguage();
}

// Event triggers place their units by the difficulty, once each.
TEST_F(TunnelScript, EventTriggersPlaceUnits) {
  RX_OBD *korvate = nullptr;
  ASSERT_EQ(RX_obd_inq_by_name("KORVATE", &korvate), 0);
  std::vector<TriggerRecord> events = TriggersWith(TunnelEventTrigger);
  ASSERT_EQ(events.size(), 9u);
  for (int e = 0; e < 9; e++) {
    EXPECT_EQ(events[e].User[0], uint32_t(e + 1));
    EXPECT_EQ(events[e].Extent[0], 2000.0f);
  }
  auto count = [](RX_OBD *d) {
    int n = 0;
    for (RX_OBI *o : AllInstances()) n += o->definition == d;
    return n;
  };
  struct Case {
    float difficulty;
    int korvates;
  };
  for (Case c : {Case{1.0f, 3}, Case{1.5f, 2}, Case{2.0f, 1}}) {
    OptionDifficulty = c.difficulty;
    const int before = count(korvate);
    EXPECT_EQ(TunnelEventTrigger(&events[5], 0), 0);  // event 6: the trigger goes
    EXPECT_EQ(count(korvate) - before, c.korvates) << c.difficulty;
  }
  // Every event's units at each difficulty.
  RX_OBD *lasgun = nullptr, *bigmgun = nullptr;
  ASSERT_EQ(RX_obd_inq_by_name("LASGUN", &lasgun), 0);
  ASSERT_EQ(RX_obd_inq_by_name("BIGMGUN", &bigmgun), 0);
  struct Units {
    int korvates[3];  // at 1.0, 1.5 and 2.0
    int lasguns, bigmguns;
  };
  const Units placed[9] = {{{0, 0, 0}, 1, 0}, {{0, 0, 0}, 1, 0}, {{0, 0, 0}, 1, 0},
                           {{0, 0, 0}, 1, 0}, {{2, 2, 1}, 0, 0}, {{3, 2, 1}, 0, 0},
                           {{1, 1, 1}, 1, 0}, {{0, 0, 0}, 0, 1}, {{0, 0, 0}, 0, 1}};
  const float factors[3] = {1.0f, 1.5f, 2.0f};
  for (int f = 0; f < 3; f++)
    for (int e = 0; e < 9; e++) {
      OptionDifficulty = factors[f];
      // One walk over the instances before and after counts all three.
      auto units = [&](int out[3]) {
        out[0] = out[1] = out[2] = 0;
        RX_OBI *o = nullptr;
        for (RX_obi_inq_first(&o); o; RX_obi_inq_next(o, &o)) {
          out[0] += o->definition == korvate;
          out[1] += o->definition == lasgun;
          out[2] += o->definition == bigmgun;
        }
      };
      int before[3], after[3];
      units(before);
      EXPECT_EQ(TunnelEventTrigger(&events[e], 0), 0);  // each fires once
      units(after);
      EXPECT_EQ(after[0] - before[0], placed[e].korvates[f]) << "event " << e + 1 << " at " << factors[f];
      EXPECT_EQ(after[1] - before[1], placed[e].lasguns) << "event " << e + 1;
      EXPECT_EQ(after[2] - before[2], placed[e].bigmguns) << "event " << e + 1;
    }
  TriggerRecord bad = events[0];
  bad.User[0] = 10;
  const size_t all = AllInstances().size();
  EXPECT_EQ(TunnelEventTrigger(&bad, 0), 0);
  EXPECT_EQ(AllInstances().size(), all);
}

// The places the level marks with proximity triggers answer the player
// driving into them through the game tick's trigger update, not only when
// called: a pad's sphere starts and ends the boost, an event point places
// its units and goes, the pipe's sphere arms it. Far from them nothing
// happens.
TEST_F(TunnelScript, ProximityTriggersFireWhereThePlayerDrives) {
  MissionStartTime = GameClock - 10.0f;
  const float saved[3] = {PlayerState.Position[0], PlayerState.Position[1], PlayerState.Position[2]};
  struct Case {
    TriggerFn fn;
    float at[3];
    size_t left_after;  // triggers of that callback still there
  };
  const Case cases[] = {{BoostPadEvent, {82868, 841, -324379 - 3000}, 5},
                        {TunnelEventTrigger, {81304, -1540 + 1500, -530894}, 8},
                        {PipeArmed, {58912, 620 - 2900, -277347}, 0}};
  for (const Case &c : cases) {
    const size_t before = TriggersWith(c.fn).size();
    At(c.at[0] + 9000.0f, c.at[1], c.at[2]);  // beside it, outside the sphere
    Step(1.0f / 30);
    UpdateTriggers();
    EXPECT_EQ(TriggersWith(c.fn).size(), before);
    EXPECT_EQ(BoostPads.State, 0);
    At(c.at[0], c.at[1], c.at[2]);
    Step(1.0f / 30);
    UpdateTriggers();
    EXPECT_EQ(TriggersWith(c.fn).size(), c.left_after) << c.at[2];
    if (c.fn == BoostPadEvent) {
      EXPECT_EQ(BoostPads.State, 1);
      EXPECT_EQ(BoostPads.Current.Id, 10);
      At(82868, 841, -506599 + 3000);  // the exit pad
      Step(1.0f / 30);
      UpdateTriggers();
      EXPECT_EQ(BoostPads.State, 4);
      EXPECT_EQ(BoostPads.Current.Id, 11);
      BoostPadEvent(nullptr, -1);
    }
  }
  At(saved[0], saved[1], saved[2]);
}

// A time pickup spins about its own middle: its trigger follows the
// middle of its bounds, which stays over the place the level spawned it
// however it turns (a pickup drawn off its origin circled its place and
// was seldom met).
TEST_F(TunnelScript, TimePickupsSpinAboutTheirPlace) {
  std::vector<TriggerRecord> times = TriggersWith(TimePickupTaken);
  ASSERT_EQ(times.size(), size_t(TUNNEL_TIME_PICKUPS));
  for (const TriggerRecord &t : times) {
    RX_OBI *obi = GameInstanceLive(t.Object, t.ObjectId);
    ASSERT_NE(obi, nullptr);
    float place[3];
    RX_obi_inq_position(obi, place);
    for (float turn : {0.0f, 1.0f, 2.5f}) {
      RX_obi_set_rotation_y(obi, turn);
      float box[6];
      int state = 0;
      ASSERT_EQ(RX_obi_inq_bound_world(obi, box, &state), 0);
      EXPECT_NEAR((box[0] + box[1]) / 2, place[0], 50.0f) << place[2];
      EXPECT_NEAR((box[4] + box[5]) / 2, place[2], 50.0f) << place[2];
      EXPECT_NEAR((box[2] + box[3]) / 2, place[1], 400.0f) << place[2];
    }
  }
}

int g_bonus_word = -1;
int note_bonus(int word) {
  g_bonus_word = word;
  return 0;
}

// Time and laser pickups, and the hint timer.
TEST_F(TunnelScript, PickupsAndHintTimer) {
  std::vector<TriggerRecord> times = TriggersWith(TimePickupTaken);
  ASSERT_EQ(times.size(), size_t(TUNNEL_TIME_PICKUPS));
  TriggerRecord time = times[2];
  ASSERT_EQ(time.User[0], 15u);
  const int saved_over = MissionClock.over;
  MissionClock.over = 0;  // no game yet: the pickup stays
  EXPECT_EQ(TimePickupTaken(&time, 0), 1);
  MissionClock.over = 1;
  OptionDifficulty = 1.5f;
  PlayerHooks.PenaltyNotice = note_bonus;
  const float bonus = MissionClock.bonus_total;
  EXPECT_EQ(TimePickupTaken(&time, 0), 0);
  EXPECT_FLOAT_EQ(MissionClock.bonus_total - bonus, 22.5f);
  EXPECT_EQ(g_bonus_word, 22);
  EXPECT_EQ(GameInstanceLive(time.Object, time.ObjectId), nullptr);
  PlayerHooksReset();

  std::vector<TriggerRecord> lasers = TriggersWith(LaserPickupTaken);
  ASSERT_EQ(lasers.size(), 1u);
  PlayerState.OwnedItems = 0;
  EXPECT_EQ(LaserPickupTaken(&lasers[0], 0), 0);
  EXPECT_NE(PlayerState.OwnedItems & 0x20000, 0);
  MissionClock.over = saved_over;

  TriggerRecord hint{};
  hint.Type = 2;
  PlayerState.Active = 0;
  EXPECT_EQ(StartHintTimer(&hint, 0), 1);
  EXPECT_EQ(hint.Start, 0.0f);
  PlayerState.Active = 1;
  MissionStartTime = GameClock - 10.0f;
  EXPECT_EQ(StartHintTimer(&hint, 0), 1);
  EXPECT_FLOAT_EQ(hint.Start, 15.0f);
  EXPECT_EQ(StartHintTimer(&hint, 0), 0);
}


// The level switched in with the player placed at the end room's entry:
// frames of the level with the room's draw script, the fight played through
// to the portal ending the level, and the level left clean. Three frames go
// through the real draw pass and are dumped: at the entry, in the fight and
// at the portal; each shows the level, and no two are the same. The last
// frames of the arms' unfolding go through the pass too: the script tears
// the course down inside it.
TEST_F(TunnelLevel, EndRoomPlayedThrough) {
  const std::string frames = root_.File("frames");
  ASSERT_EQ(std::system(("mkdir -p '" + frames + "'").c_str()), 0);
  game_test::BoardView view(frames);
  // The common junk's definitions the room instances: empty ones do here.
  for (const char *name : {"HUD3D", "PORTALS"}) {
    RX_OBD *d = nullptr;
    ASSERT_EQ(RX_obd_open(name, &d), 0);
    RX_obd_close(d);
  }
  krv_test::CaptureStreams quiet;
  const float saved_difficulty = OptionDifficulty;
  OptionDifficulty = 1.0f;
  CurrentLevel = -1;
  GAME_reset_level_state();
  InitLevelTable();
  SwitchLevel(1, 0);
  quiet.Stop();
  ASSERT_EQ(CurrentLevel, 1);
  RX_OBI *end = nullptr;
  ASSERT_EQ(RX_obi_inq_by_name("TUNEND", &end), 0);
  void *data = nullptr;
  RX_obi_inq_user_data(end, nullptr, &data);
  TunnelEndState *s = TunnelEndStateOf(static_cast<ActorRecord *>(data));
  PlayerState.Energy = PlayerState.MaxEnergy = 10000000;
  PlayerState.Active = 1;
  PlayerDeadFlag = 0;
  GameClock = PreviousGameClock = 5.0f;
  PlayerState.Position[0] = 46200.0f;
  PlayerState.Position[1] = 782.0f;
  PlayerState.Position[2] = -1272000.0f;
  for (float &a : PlayerState.Orientation) a = 0.0f;
  EndOfLevelReached = 0;
  bool fired = false;
  RX_OBI *portal = nullptr;
  enum { kEntry, kFight, kPortal, kShots };
  std::string shot[kShots];
  int fight_frames = 0, portal_frames = 0;
  bool torn_in_pass = false;
  int frame = 0;
  for (; frame < 30 * 60 && !EndOfLevelReached; frame++) {
    PreviousGameClock = GameClock;
    GameClock += 1.0f / 30.0f;
    if (PlayerState.Position[2] > -1286000.0f) PlayerState.Position[2] -= 150.0f;
    ASSERT_EQ(LevelTable[1].PerFrame(), 1);
    UpdateTriggers();
    // The room in view: the draw pass runs its script. A dumped frame is
    // drawn by the real pass (which calls the script if the room is drawn);
    // the others call the script as the pass would.
    int take = -1;
    if (s->RoomTime > 0.0f && shot[kEntry].empty()) take = kEntry;
    if (s->RoomStarted && !fired && ++fight_frames == 10) take = kFight;
    if (portal && ++portal_frames == 15) take = kPortal;
    // The last frames of the arms' unfolding are drawn by the pass, so that
    // the teardown of the course behind the player runs inside it.
    const bool unfolding = s->FightTime > 0.0f && !s->RoomStarted && GameClock - s->FightTime > 1.9f;
    if (take >= 0) {
      shot[take] = view.Shoot();
      EXPECT_GT(game_test::LitPixels(shot[take]), 640 * 480 / 100) << "frame " << take << " shows only the clear colour";
    } else if (unfolding) {
      view.Shoot();
      torn_in_pass = s->RoomStarted != 0;
    } else {
      TunnelEndDraw(end, data);
    }
    if (s->RoomStarted && !fired && fight_frames >= 10) {
      fired = true;
      for (int n = 0; n < 6; n++) {
        SegmentHit hit{};
        hit.Object = end;
        hit.Part = s->Targets[n];
        TunnelEndHit(end, nullptr, data, &hit, 2000, nullptr);
      }
      EXPECT_EQ(TunnelEndTargetsLeft, 0);
      ASSERT_EQ(RX_obi_inq_by_name("PORTALS", &portal), 0);
      ASSERT_NE(portal, nullptr);
    }
    if (portal) {
      void *pd = nullptr;
      RX_obi_inq_callback_data(portal, nullptr, &pd);
      PortalFrame(portal, pd);
    }
  }
  EXPECT_TRUE(fired);
  EXPECT_EQ(EndOfLevelReached, 1);
  EXPECT_GT(s->RoomTime, 0.0f);
  EXPECT_EQ(LiveSegments(), 0);  // torn down behind the player
  EXPECT_TRUE(torn_in_pass);
  EXPECT_LT(frame, 30 * 60);
  for (int a = 0; a < kShots; a++) {
    ASSERT_FALSE(shot[a].empty()) << "frame " << a << " not dumped";
    for (int b = a + 1; b < kShots; b++)
      EXPECT_GT(game_test::DifferingPixels(shot[a], shot[b]), 640 * 480 / 200) << "frames " << a << " and " << b;
  }
  EndOfLevelReached = 0;
  LevelTable[1].Reset();
  LevelTable[1].Unload();
  FreeLevelMetatracks(1);
  GAME_reset_level_state();
  OptionDifficulty = saved_difficulty;
  ClearTriggers();
}

// The generated course is one open tube: from the player's start through
// the start's bends to the first long straight, the line along the
// course's middle (3133 units right of the segments' origins, at the
// start's height) meets nothing, and across it, on either side, a wall
// stands about 3600 units away. A model in the wrong units or turned the
// wrong way puts a wall across that line.
TEST_F(TunnelLevel, StartOfTheCourseIsOneOpenTube) {
  krv_test::CaptureStreams quiet;
  RX_scn_create(&MainScene);  // the scene the course is laid in and probed
  RX_OBD *hud3d = nullptr;
  ASSERT_EQ(RX_obd_open("HUD3D", &hud3d), 0);
  RX_obd_close(hud3d);
  ASSERT_EQ(LoadTunnel(), 1);
  GameClock = PreviousGameClock = 100.0f;
  ASSERT_EQ(InitTunnel(), 1);
  // A frame at the start shows the start's section.
  PlayerState.Position[0] = 43974.0f;
  PlayerState.Position[1] = 782.0f;
  PlayerState.Position[2] = -67000.0f;
  TunnelFrame();
  quiet.Stop();
  for (int s = 0; s <= 10; s++) ASSERT_TRUE(Shown(s)) << s;
  static TunnelSegmentPose poses[TUNNEL_SEGMENTS];
  ASSERT_EQ(TunnelLayPoses(TunnelSequence, poses, TUNNEL_SEGMENTS), TUNNEL_SEGMENTS);
  constexpr float kMiddle = 3133.0f, kHeight = 782.0f;
  auto middle = [&](int s, float *p) {
    const float h = poses[s].Rotation[1];
    p[0] = poses[s].Position[0] + kMiddle * std::cos(h);
    p[1] = kHeight;
    p[2] = poses[s].Position[2] - kMiddle * std::sin(h);
  };
  float from[3] = {43974.0f, kHeight, -67000.0f};  // the player's start
  for (int s = 3; s <= 9; s++) {
    float to[3];
    middle(s, to);
    SegmentHit hit{};
    CollisionTest(&hit, from, to, nullptr, 0, 1, 0);
    EXPECT_EQ(hit.HitFlag, 0) << "segment " << s << " at " << hit.Point[0] << " " << hit.Point[2];
    // Square across the course a little into the segment (clear of the
    // joint's seam), both ways.
    const float h = poses[s].Rotation[1];
    const float at[3] = {to[0] - 200.0f * std::sin(h), kHeight, to[2] - 200.0f * std::cos(h)};
    for (int side = -1; side <= 1; side += 2) {
      const float out[3] = {at[0] + side * 5000.0f * std::cos(h), kHeight,
                            at[2] - side * 5000.0f * std::sin(h)};
      SegmentHit wall{};
      CollisionTest(&wall, at, out, nullptr, 0, 1, 0);
      ASSERT_EQ(wall.HitFlag, 1) << "segment " << s << " side " << side;
      const float d = std::hypot(wall.Point[0] - at[0], wall.Point[2] - at[2]);
      EXPECT_GT(d, 3000.0f) << "segment " << s << " side " << side;
      EXPECT_LT(d, 3700.0f) << "segment " << s << " side " << side;
    }
    std::memcpy(from, to, sizeof from);
  }
  TunnelReset();
  UnloadTunnel();
  BankDelete("ITC_BANK");
  RX_scn_free(MainScene);
  MainScene = nullptr;
}

// The course alone (no units, which would meet the probes) laid in its
// scene with every segment shown, for probes anywhere along it.
class TunnelCourse : public TunnelLevel {
 protected:
  void SetUp() override {
    TunnelLevel::SetUp();
    krv_test::CaptureStreams quiet;
    RX_scn_create(&MainScene);
    RX_OBD *hud3d = nullptr;
    ASSERT_EQ(RX_obd_open("HUD3D", &hud3d), 0);
    RX_obd_close(hud3d);
    ASSERT_EQ(LoadTunnel(), 1);
    GameClock = PreviousGameClock = 100.0f;
    ASSERT_EQ(TunnelCollisionBank(), 1);
    ASSERT_EQ(BuildTunnelTrack(), 1);
    for (int s = 0; s < TUNNEL_SEGMENTS; s++) RX_obi_set_state(TunnelSegments[s], 1);
    ASSERT_EQ(TunnelLayPoses(TunnelSequence, poses_, TUNNEL_SEGMENTS), TUNNEL_SEGMENTS);
  }
  void TearDown() override {
    {
      krv_test::CaptureStreams quiet;
      TunnelReset();
      UnloadTunnel();
      BankDelete("ITC_BANK");
      RX_scn_free(MainScene);
      MainScene = nullptr;
    }
    TunnelLevel::TearDown();
  }
  // What a segment from `from` to `to` meets first: its height (or
  // distance), or NAN when nothing.
  static bool Hit(const float *from, const float *to, float *point = nullptr) {
    SegmentHit hit{};
    CollisionTest(&hit, from, to, nullptr, 0, 1, 0);
    if (hit.HitFlag && point) std::memcpy(point, hit.Point, sizeof hit.Point);

    return hit.HitFlag != 0;
  }
  // The point `along` a straight segment and `across` from its origins'
  // line, at world height y.
  void At(int s, float along, float across, float y, float *p) const {
    const float h = poses_[s].Rotation[1];
    p[0] = poses_[s].Position[0] - along * std::sin(h) + across * std::cos(h);
    p[1] = y;
    p[2] = poses_[s].Position[2] - along * std::cos(h) - across * std::sin(h);
  }
  // The floor's height under a point, looked for from `top` down (under
  // the deep tunnel's roof there).
  static float FloorUnder(const float *p, float top = 2500.0f) {
    const float from[3] = {p[0], top, p[2]}, to[3] = {p[0], -9000.0f, p[2]};
    float at[3] = {0, NAN, 0};
    Hit(from, to, at);
    return at[1];
  }
  int First(int kind, int nth = 0) const {
    for (int s = 0; s < TUNNEL_SEGMENTS; s++)
      if (TunnelSequence[s] == kind && nth-- == 0) return s;
    return -1;
  }
  static TunnelSegmentPose poses_[TUNNEL_SEGMENTS];
};
TunnelSegmentPose TunnelCourse::poses_[TUNNEL_SEGMENTS];

// Every unit, pickup, pad and event point the level places stands inside
// the course's tube: a wall on either hand, none within reach of the point
// itself, a floor below and a roof above.
// The units stand where the level's tables put them; the course was laid
// to pass there.
TEST_F(TunnelCourse, EveryPlacedUnitStandsInsideTheTube) {
  struct Unit {
    const char *what;
    float p[3];
  };
  std::vector<Unit> units = {
      {"machine gun", {56863, 1329, -87337}},      {"laser pickup", {55794, -2922, -92991}},
      {"Korvate", {49404, -642, -205611}},          {"laser gun", {56962, 1299, -195768}},
      {"laser gun", {52300, 1299, -210220}},        {"Korvate", {49349, -224, -258458}},
      {"Korvate", {49349, -584, -258903}},          {"Korvate", {53281, -96, -272710}},
      {"laser gun", {50596, 1299, -270785}},        {"laser gun", {60817, 1299, -278133}},
      {"hanging gun", {52330, 4.48f, -270236}},     {"rolling rock", {54046, -2450, -225066}},
      {"rolling rock", {43062, -2450, -226888}},    {"incinerator", {68041, 600, -114468}},
      {"incinerator", {71328, 600, -277100}},       {"pipe", {58912, 620, -277347}},
      {"boost pad", {82868, 841, -324379}},         {"boost pad", {82868, 841, -506599}},
      {"boost pad", {40011, 682, -528341}},         {"boost pad", {40011, 682, -1235888}},
      {"event", {81304, -1540, -530894}},            {"event", {81635, -2641, -538010}},
      {"event", {76426, -2545, -540567}},            {"event", {55610, -2517, -510431}},
      {"event", {81610, -2646, -540519}},            {"event", {74606, -2436, -527257}},
      {"event", {58266, -2402, -500326}},            {"event", {57046, -2479, -519560}},
      {"event", {38463, -2443, -501438}},            {"event gun", {81426, -1424, -536952}},
      {"event gun", {78609, -1424, -541907}},        {"event gun", {74951, -1424, -528880}},
      {"event gun", {56296, -1424, -504567}},        {"event Korvate", {77375, -3714, -541132}},
      {"event Korvate", {75073, -3714, -536591}},    {"event Korvate", {69321, -3714, -522085}},
      {"event Korvate", {64788, -2980, -522693}},    {"event Korvate", {64788, -2980, -521443}},
      {"event Korvate", {50547, -3714, -497768}},    {"event gun", {43246, -1424, -497789}},
      {"event big gun", {56869, -2710, -510901}},    {"event big gun", {37667, -2710, -509578}}};
  for (int i = 0; i < 3; i++)  // the cans' triggers, at the height of the way
    units.push_back({"can", {CanGunPlacement[i][0], 782, CanGunPlacement[i][2]}});
  for (int i = 0; i < 8; i++)  // the rolling rocks along the hall's far side
    units.push_back({"rolling rock", {24653, -2450, -227388.0f - 2000.0f * float(i)}});
  for (int i = 1; i <= 5; i++)
    for (float z : {-227388.0f, -242388.0f}) units.push_back({"rolling rock", {24653.0f - 1500.0f * float(i), -2450, z}});
  for (int i = 0; i < TUNNEL_TIME_PICKUPS - 6; i++) {  // the last six are the end room's
    const TunnelTimePickup &t = TunnelTimePickups[i];
    units.push_back({"time pickup", {t.Position[0], t.Position[1], t.Position[2]}});
  }
  for (const Unit &u : units) {
    // The course's heading where it passes nearest the point: the tube's
    // walls stand square to it.
    int seg = -1;
    float best = 1e30f;
    for (int s = 0; s + 1 < TUNNEL_SEGMENTS; s++) {
      if (TunnelKinds[TunnelSequence[s]].Length <= 0) continue;
      for (int half = 0; half < 2; half++) {
        const TunnelSegmentPose &q = poses_[s + half];
        const float h = q.Rotation[1];
        const float d = std::hypot(q.Position[0] + 3133.0f * std::cos(h) - u.p[0],
                                   q.Position[2] - 3133.0f * std::sin(h) - u.p[2]);
        if (d < best) best = d, seg = s + half;
      }
    }
    ASSERT_GE(seg, 0);
    const float h = poses_[seg].Rotation[1];
    const float right[3] = {std::cos(h), 0, -std::sin(h)};
    const float *p = u.p;
    const float reach[4][3] = {{right[0] * 45000, 0, right[2] * 45000},
                               {-right[0] * 45000, 0, -right[2] * 45000},
                               {0, -9000, 0},
                               {0, 9000, 0}};
    for (const auto &r : reach) {
      const float to[3] = {p[0] + r[0], p[1] + r[1], p[2] + r[2]};
      float at[3];
      if (!Hit(p, to, at)) {
        ADD_FAILURE() << u.what << " at z " << u.p[2] << ": nothing toward " << r[0] << " " << r[1];
        continue;
      }
      EXPECT_GT(std::hypot(at[0] - p[0], at[1] - p[1], at[2] - p[2]), 100.0f)
          << u.what << " at z " << u.p[2] << " toward " << r[0] << " " << r[1];
    }
  }
}

// The heights along the course: the rise lifts the floor, the first
// stretch's pit holds the laser pickup's depth, the lava pit lies below
// where the level burns the vehicle, the gear trench below the gears'
// wheels (at 4014 below the origins, 1500 in radius); the first two start
// and end at the common floor, the lava pit at the deep tunnel's, 3,970
// lower (TSMLOPEN leads down to it, TSMLEND2 back up). The rocks lead down
// to the low tunnel (940 lower),
// the warehouse's hall sinks below the rolling rocks and reaches far to
// the left, and the "down end" climbs back to the common floor.
TEST_F(TunnelCourse, FloorsRiseAndDrop) {
  float p[3];
  const int rise = First(29);
  ASSERT_GE(rise, 0);
  At(rise, 1, 3133, 0, p);
  const float start = FloorUnder(p);
  At(rise, 1640, 3133, 0, p);
  EXPECT_NEAR(FloorUnder(p) - start, 900.0f, 20.0f);
  At(rise, 3280, 3133, 0, p);
  EXPECT_NEAR(FloorUnder(p), start, 40.0f);
  EXPECT_NEAR(start, 140.0f, 1.0f);
  struct Pit {
    int kind;
    float along, below;
  };
  for (Pit pit : {Pit{13, 6500, -2922}, Pit{38, 5500, -3994 - 1000}, Pit{36, 1640, 1474 - 4014 - 1500}}) {
    const int s = First(pit.kind);
    ASSERT_GE(s, 0) << pit.kind;
    const float rim = pit.kind == 38 ? -3830.0f : 140.0f;
    At(s, pit.along, 3133, 0, p);
    EXPECT_LT(FloorUnder(p, rim + 1500), pit.below) << TunnelKinds[pit.kind].Name;
    At(s, 1, 3133, 0, p);
    EXPECT_NEAR(FloorUnder(p, rim + 1500), rim, 40.0f) << TunnelKinds[pit.kind].Name;
  }
  struct Ramp {
    int kind;
    float at_start, at_end;
  };
  for (Ramp r : {Ramp{11, 140, -800}, Ramp{25, -800, -800}, Ramp{17, -800, 140}, Ramp{41, -800, -800},
                 Ramp{54, 140, -3830}, Ramp{16, -3830, -3830}, Ramp{33, -3830, 140}}) {
    const int s = First(r.kind);
    ASSERT_GE(s, 0) << r.kind;
    At(s, 1, 3133, 0, p);
    EXPECT_NEAR(FloorUnder(p, r.at_start + 1500), r.at_start, 40.0f) << TunnelKinds[r.kind].Name;
    At(s, TunnelKinds[r.kind].Length - 1, 3133, 0, p);
    EXPECT_NEAR(FloorUnder(p, r.at_end + 1500), r.at_end, 40.0f) << TunnelKinds[r.kind].Name;
  }
  const int hall = First(49);
  ASSERT_GE(hall, 0);
  for (float across : {3133.0f, 3133.0f - 30000.0f, 3133.0f + 4000.0f}) {
    At(hall, 20000, across, 0, p);
    EXPECT_LT(FloorUnder(p), -2450.0f - 300.0f) << across;
    EXPECT_GT(FloorUnder(p), -4000.0f) << across;
  }
}

// The doors close the tube and open as the level moves their parts: the
// breakable door's slab fills the tube from the floor to its lintel and
// sinks below the floor; a small tunnel's gate shuts to a slot at the
// vehicle's height and opens into floor and roof. What they close is
// drawn: the course's solid surface, fixed where it was imported, leaves
// the way through open (a door shut there would bar it for good).
TEST_F(TunnelCourse, DoorsCloseTheTubeAndOpen) {
  constexpr float kFloor = 140.0f, kRoof = 3074.0f;
  // A part's height span in the world, and that it lies across the tube.
  auto span = [](RX_OBI *segment, const char *part, float *lo, float *hi) {
    RX_OBI *child = nullptr;
    ASSERT_EQ(RX_obi_find_child(segment, part, &child), 0) << part;
    float box[6];
    int state = 0;
    ASSERT_EQ(RX_obi_inq_bound_world(child, box, &state), 0) << part;
    *lo = box[2], *hi = box[3];  // the box: least and most x, y, z in turn
    EXPECT_GT(box[1] - box[0], 7000.0f) << part;  // the tube's whole width
  };
  auto passes = [&](int s, float y) {
    float a[3], b[3];
    At(s, -600, 3133, y, a);
    At(s, 600, 3133, y, b);
    return !Hit(a, b);
  };
  // The second breakable door along (the first rises from the start).
  const int door = First(32, 1);
  ASSERT_GE(door, 0);
  float lo = 0, hi = 0;
  span(TunnelSegments[door], ".../door", &lo, &hi);
  EXPECT_NEAR(lo, kFloor, 30.0f);
  EXPECT_NEAR(hi, kFloor + 2520.0f, 30.0f);
  EXPECT_TRUE(passes(door, 782.0f));
  int size = 0;
  void *data = nullptr;
  RX_obi_inq_user_data(TunnelSegments[door], &size, &data);
  ASSERT_NE(data, nullptr);
  At(door, -3000, 3133, 782, PlayerState.Position);
  BreakableDoorDraw(TunnelSegments[door], data);
  GameClock += 2.6f * OptionDifficulty;
  BreakableDoorDraw(TunnelSegments[door], data);
  span(TunnelSegments[door], ".../door", &lo, &hi);
  EXPECT_LE(hi, kFloor + 1.0f);

  // A gate no role moves (the fourth along): shut at the floor and the
  // roof, the slot between at the vehicle's height; with its halves moved
  // open, clear of the way.
  const int gate = First(10, 3);
  ASSERT_GE(gate, 0);
  float up_lo, up_hi, dn_lo, dn_hi;
  span(TunnelSegments[gate], ".../dnd", &up_lo, &up_hi);
  span(TunnelSegments[gate], ".../upd", &dn_lo, &dn_hi);
  EXPECT_NEAR(dn_lo, kFloor, 30.0f);
  EXPECT_NEAR(up_hi, kRoof, 30.0f);
  EXPECT_GT(up_lo, 1200.0f);
  EXPECT_LT(dn_hi, 600.0f);
  EXPECT_TRUE(passes(gate, 782.0f));
  RX_OBI *dnd = nullptr, *upd = nullptr;
  ASSERT_EQ(RX_obi_find_child(TunnelSegments[gate], ".../dnd", &dnd), 0);
  ASSERT_EQ(RX_obi_find_child(TunnelSegments[gate], ".../upd", &upd), 0);
  RX_obi_set_position_y(dnd, 468.00003f);
  RX_obi_set_position_y(upd, -468.00003f);
  span(TunnelSegments[gate], ".../dnd", &up_lo, &up_hi);
  span(TunnelSegments[gate], ".../upd", &dn_lo, &dn_hi);
  EXPECT_LT(dn_hi, kFloor);
  EXPECT_GT(up_lo, 1800.0f);
}

}  // namespace

// The fans turn in their walls, roof or floor, the low tunnel's can
// hatches lie flush and the deep tunnel's gas tank stands by its wall:
// along the course's middle, at the heights the vehicle drives, nothing
// stands across the way at any fan, can or tank (a fan housing across the
// tube once stopped the vehicle dead, and so did the tank in the middle).
TEST_F(TunnelCourse, FansCansAndTanksLeaveTheWayOpen) {
  int checked = 0;
  for (int s = 0; s + 1 < TUNNEL_SEGMENTS; s++) {
    const int k = TunnelSequence[s];
    const bool fan = k == 42 || k == 43 || k == 55 || k == 56;
    const bool tank = k == 18;
    if (!fan && !tank && k != 41) continue;
    // A fan or a tank is drawn at the next segment's place; a can is its
    // own.
    int at = s;
    while ((fan || tank) && at < TUNNEL_SEGMENTS && TunnelKinds[TunnelSequence[at]].Length <= 0) at++;
    ASSERT_LT(at, TUNNEL_SEGMENTS);
    const float floor = k == 41 ? -800.0f : tank ? -3830.0f : 140.0f;
    for (float above : {400.0f, 900.0f, 1700.0f}) {
      float a[3], b[3];
      At(at, fan ? -1500.0f : 200.0f, 3133, floor + above, a);
      At(at, fan ? 1500.0f : 3000.0f, 3133, floor + above, b);
      EXPECT_FALSE(Hit(a, b)) << TunnelKinds[k].Name << " at segment " << s << ", " << above << " up";
    }
    checked++;
  }
  EXPECT_EQ(checked, 7 + 3 + 1);
}

namespace {

// Each boost pad's trigger has its drawn pad under it: the segment laid
// there carries the BOOSTPAD plate on the floor of the tube, within the
// trigger's sphere, and the course lays that kind nowhere else.
TEST_F(TunnelCourse, EveryBoostPadIsDrawnWhereItsTriggerLies) {
  const float pads[4][3] = {
      {82868, 841, -324379}, {82868, 841, -506599}, {40011, 682, -528341}, {40011, 682, -1235888}};
  std::vector<int> carriers;
  for (int s = 0; s < TUNNEL_SEGMENTS; s++) {
    RX_OBI *plate = nullptr;
    if (RX_obi_find_child(TunnelSegments[s], ".../BOOSTPAD", &plate) == 0 && plate) carriers.push_back(s);
  }
  ASSERT_EQ(carriers.size(), 4u);
  for (int i = 0; i < 4; i++) {
    RX_OBI *plate = nullptr;
    ASSERT_EQ(RX_obi_find_child(TunnelSegments[carriers[size_t(i)]], ".../BOOSTPAD", &plate), 0);
    float box[6];
    int state = 0;
    ASSERT_EQ(RX_obi_inq_bound_world(plate, box, &state), 0);
    const float centre[3] = {(box[0] + box[1]) / 2, (box[2] + box[3]) / 2, (box[4] + box[5]) / 2};
    const float *p = pads[i];
    // Under the sphere's middle and inside its radius.
    EXPECT_LT(std::hypot(centre[0] - p[0], centre[1] - p[1], centre[2] - p[2]), 3200.0f) << i;
    EXPECT_GT(box[1] - box[0], 3000.0f) << i;  // across most of the floor
    EXPECT_LE(box[0], p[0]) << i;
    EXPECT_GE(box[1], p[0]) << i;
    // On the floor: the floor's height under the pad's middle, open above.
    float at[3] = {centre[0], 0, centre[2]};
    EXPECT_NEAR(FloorUnder(at), 140.0f, 40.0f) << i;
    EXPECT_NEAR(box[3], 165.0f, 30.0f) << i;
    const float up[3] = {centre[0], 300.0f, centre[2]}, roof[3] = {centre[0], 2900.0f, centre[2]};
    EXPECT_FALSE(Hit(up, roof)) << i;
  }
  // From each entry pad to its exit pad the course runs without a bend,
  // so that a boosting vehicle crosses it.
  for (int pair = 0; pair < 2; pair++)
    for (int s = carriers[size_t(2 * pair)]; s < carriers[size_t(2 * pair + 1)]; s++)
      EXPECT_EQ(TunnelKinds[TunnelSequence[s]].Turn, 0.0f) << "segment " << s;
}

}  // namespace
