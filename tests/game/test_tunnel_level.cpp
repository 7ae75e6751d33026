// Level Tunnel on the generated data: the load imports the level's models,
// the init lays the course, the frames switch the sections, and the unload
// frees what the load made.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "dd_public.h"
#include "g_bank.h"
#include "g_player.h"
#include "g_registry.h"
#include "g_trigger.h"
#include "g_track.h"
#include "game_public.h"
#include "game_start_public.h"
#include "game_test_support.h"
#include "krv_testing.h"
#include "levels/tunnel/tun_local.h"
#include "fe_public.h"
#include "levels/tunnel/tunnel_needs.h"
#include "lvl_public.h"
#include "rx_db_public.h"
#include "fe_fx_screen.h"
#include "rx_lsr_public.h"
#include "rx_mtl_public.h"

namespace {

class TunnelLevel : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(getcwd(cwd_, sizeof cwd_), cwd_);
    dir_ = root_.File("data");
    krv_test::CaptureStreams quiet;
    ASSERT_EQ(DD_write_tree(dir_.c_str()), 0);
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
  EXPECT_EQ(PlayerSpeedCap, 10.0f);
  EXPECT_EQ(CrusherCrackTime, t);
  EXPECT_LT(PlayerState.Energy, energy);  // 500 a second
  CrusherDraw(crusher, nullptr);
  EXPECT_EQ(CrusherCrackTime, t);  // "CRACK" at most every 3 s
  // Away from it the piston goes down and nothing is capped.
  PlayerState.Position[0] = gx + 5000.0f;
  CrusherDraw(crusher, nullptr);
  RX_obi_inq_position_y(piston, &y);
  EXPECT_LT(y, 180.0f);
  EXPECT_EQ(PlayerSpeedCap, -1.0f);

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
  PlayerPush[0] = PlayerPush[1] = PlayerPush[2] = 0;
  FanFrame(fan, fan_data);
  const float strength = static_cast<FanRecord *>(fan_data)->Strength;
  EXPECT_EQ(std::fabs(PlayerPush[1]), strength);
  EXPECT_EQ(PlayerPush[1], TunnelSequence[fan_at] == 43 ? -strength : strength);
  FanFrame(fan, fan_data);  // the same push, not twice
  EXPECT_EQ(std::fabs(PlayerPush[1]), strength);
  PlayerState.Position[1] = hi[1] + 1.0f;
  FanFrame(fan, fan_data);
  EXPECT_EQ(PlayerPush[1], 0.0f);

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
  PlayerPush[0] = PlayerPush[1] = PlayerPush[2] = 0;
  PlayerSpeedCap = -1.0f;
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

}  // namespace
