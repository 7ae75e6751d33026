// The enemies of Prairie and Water at play on the generated worlds: the
// shared models and the player's vehicle loaded as the game loads them,
// the level started as a game starts it, then frames of the game tick with
// the player held at a place; the units must move, aim and fire, and their
// shots must reach the player.

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "demo_tree_cache.h"
#include "fe_fx_public.h"
#include "fe_fx_zone.h"
#include "fe_public.h"
#include "g_bank.h"
#include "g_common.h"
#include "g_player.h"
#include "g_registry.h"
#include "g_trigger.h"
#include "g_weapon.h"
#include "game_public.h"
#include "game_start_public.h"
#include "game_test_support.h"
#include "krv_testing.h"
#include "levels/prairie/prairie_local.h"
#include "levels/prairie/prairie_public.h"
#include "levels/water/water_base.h"
#include "levels/water/water_local.h"
#include "lvl_public.h"
#include "rx_db_public.h"
#include "plat_public.h"
#include "rx_lsr_public.h"
#include "svc_public.h"
#include "units/unit_air.h"
#include "units/unit_heli.h"

namespace {

using game_test::DefinitionName;
using game_test::SceneObjects;

// What the shots of a run did: the definitions of the units whose shots
// flew, and those whose shots hurt the player.
struct Fire {
  std::set<std::string> shooters;
  std::set<std::string> hurt_by;
  std::map<RX_OBI *, int> shots_by;  // shots seen in flight, by shooter
  std::map<RX_OBI *, std::vector<float>> first_shot;  // its position and angles when first seen
} fire;

int (*real_damage)(PlayerStateRecord *, int, RX_OBI *) = nullptr;
int SeeDamage(PlayerStateRecord *p, int damage, RX_OBI *shooter) {
  if (shooter) fire.hurt_by.insert(DefinitionName(shooter));
  return real_damage(p, damage, shooter);
}

bool IsShot(RX_OBI *obi) {
  static const std::set<std::string> kShots = {"BULET", "MISSILE", "PATRMISL"};
  return kShots.count(DefinitionName(obi)) != 0;
}

// Notes every shot in flight by its shooter.
void SeeShots() {
  for (RX_OBI *o : SceneObjects(MainScene)) {
    if (!IsShot(o)) continue;
    int size = 0;
    void *data = nullptr;
    RX_obi_inq_callback_data(o, &size, &data);
    if (!IsActorRecord(data)) continue;
    const ActorShotBlock &s = static_cast<ActorRecord *>(data)->Behaviour.Shot;
    RX_OBI *shooter = GameInstanceLive(s.Shooter, s.ShooterId);
    if (!shooter || shooter == PlayerState.Vehicle) continue;
    fire.shooters.insert(DefinitionName(shooter));
    fire.shots_by[shooter]++;
    if (!fire.first_shot.count(shooter)) {
      std::vector<float> pose(6);
      RX_obi_inq_position(o, &pose[0]);
      RX_obi_inq_rotation(o, &pose[3]);
      fire.first_shot[shooter] = pose;
    }
  }
}

// The scene's instances of a definition.
std::vector<RX_OBI *> Instances(const char *definition) {
  std::vector<RX_OBI *> out;
  for (RX_OBI *o : SceneObjects(MainScene))
    if (DefinitionName(o) == definition) out.push_back(o);
  return out;
}

struct Start {
  RX_OBI *obi;
  uint32_t id;
  float at[3];
};
std::vector<Start> Starts(const char *definition) {
  std::vector<Start> out;
  for (RX_OBI *o : Instances(definition)) {
    Start s{o, GameInstanceId(o), {0, 0, 0}};
    RX_obi_inq_position(o, s.at);
    out.push_back(s);
  }
  return out;
}

float Moved(const Start &s) {
  RX_OBI *o = GameInstanceLive(s.obi, s.id);
  if (!o) return -1.0f;
  float p[3];
  RX_obi_inq_position(o, p);
  return std::hypot(p[0] - s.at[0], p[2] - s.at[2]);
}

// The game started on a level of the demo tree with its shared models and
// the player's vehicle, the clock under the test's hand. The level is
// loaded once for its suite; each test starts from where the last left it.
class LevelPlay : public ::testing::Test {
 protected:
  static void Open(int level) {
    ASSERT_EQ(getcwd(cwd_, sizeof cwd_), cwd_);
    root_ = new krv_test::ScratchDir;
    const std::string dir = root_->File("data");
    {
      krv_test::CaptureStreams quiet;
      ASSERT_EQ(game_test::WriteDemoTree(dir), 0);
    }
    game_test::StartToolkit();
    ASSERT_EQ(chdir((dir + "/run").c_str()), 0);
    RX_scn_create(&MainScene);
    RXI_lsr_init();
    RX_fog_create(&HazeFog);
    RX_lsr_create(&SunLight);
    GAME_reset_frame_state();
    PlayerTestReset();
    PrairieTestReset();
    InitLevelTable();
    ClearTriggers();
    RX_OBD *carrier = nullptr;
    if (RX_obd_open("HUD3D", &carrier) == 0) RX_obd_close(carrier);
    NetGameActive = 0;
    OptionDifficulty = 1.0f;
    EffectsDetailLevel = 2;
    PLAT_srand(46);
    GameClock = PreviousGameClock = 100.0f;
    krv_test::CaptureStreams quiet;
    ASSERT_EQ(LoadCommonJunk(), 1);
    InitVehicleA();
    CurrentLevel = -1;
    // As a single-player game starts the level.
    ASSERT_EQ(StartGame(level, 0), 1);
    ASSERT_EQ(CurrentLevel, level);
    PlayerState.WeaponsEnabled = 1;  // in play: past the countdown
    PlayerState.Active = 1;
    std::memcpy(held_, PlayerState.Position, sizeof held_);
  }
  static void Close() {
    ExplodeAllShots = 0;
    {
      krv_test::CaptureStreams quiet;
      if (CurrentLevel >= 0) {
        LevelRecord &l = LevelTable[CurrentLevel];
        if (l.Reset) l.Reset();
        if (l.Unload) l.Unload();
      }
      PurgeLevelTextures();
      PurgeLevelMaterials();
      BankFreeAll();
      ClearTriggers();
      ClearObjectRegistry();
      if (RX_OBI *v = PlayerVehicle()) RX_obi_free(v);
      UnloadCommonJunk();
    }
    PrairieTestReset();
    PlayerTestReset();
    CurrentLevel = -1;
    RX_fog_free(HazeFog);
    HazeFog = nullptr;
    RX_lsr_free(SunLight);
    SunLight = nullptr;
    RXI_lsr_exit();
    RX_scn_free(MainScene);
    MainScene = nullptr;
    GameClock = PreviousGameClock = 0.0f;
    game_test::StopToolkit();
    EXPECT_EQ(chdir(cwd_), 0);
    delete root_;
    root_ = nullptr;
  }
  void SetUp() override {
    real_damage = WeaponHooks.DamagePlayer;
    WeaponHooks.DamagePlayer = SeeDamage;
    fire = Fire{};
    PlayerState.Energy = PlayerState.MaxEnergy;
    lowest_ = PlayerState.Energy;
  }
  void TearDown() override { WeaponHooks.DamagePlayer = real_damage; }
  // One tick of the game with the player held where it is; the lowest
  // energy is kept.
  void Tick() {
    PreviousGameClock = GameClock;
    GameClock += 1.0f / 30.0f;
    std::memcpy(PlayerState.Position, held_, sizeof held_);
    PlacePlayer();
    PlayerState.Zone = ZoneAt(PlayerState.Position);
    LevelRecord &l = LevelTable[CurrentLevel];
    if (l.PerFrame) l.PerFrame();
    RXI_obi_run_callbacks();
    UpdateTriggers();
    EffectsUpdate();
    SeeShots();
    if (PlayerState.Energy < lowest_) lowest_ = PlayerState.Energy;
  }
  void Run(float seconds) {
    krv_test::CaptureStreams quiet;
    for (int i = 0; i < int(seconds * 30.0f); i++) Tick();
  }
  static void Hold(float x, float y, float z) {
    held_[0] = x;
    held_[1] = y;
    held_[2] = z;
  }
  static krv_test::ScratchDir *root_;
  static char cwd_[4096];
  static float held_[3];
  int lowest_ = 0;
};
krv_test::ScratchDir *LevelPlay::root_;
char LevelPlay::cwd_[4096];
float LevelPlay::held_[3];

class PrairiePlay : public LevelPlay {
 protected:
  static void SetUpTestSuite() { Open(0); }
  static void TearDownTestSuite() { Close(); }
};

class WaterPlay : public LevelPlay {
 protected:
  static void SetUpTestSuite() { Open(4); }
  static void TearDownTestSuite() { Close(); }
};

// The moving units' tables: two tanks with routes of 13 and 6 records, a
// helicopter with 7, two helicopters and five tanks with one each.
TEST_F(PrairiePlay, TanksAndHelicoptersHaveTheirWaypointTables) {
  std::multiset<int> tanks, helis;
  for (RX_OBI *t : Instances("TANK")) tanks.insert(ActorRecordOf(t)->Behaviour.Tank.WaypointCount);
  for (RX_OBI *h : Instances("HELI")) helis.insert(HeliBlockOf(UnitRecordOf(h))->Air.WaypointCount);
  EXPECT_EQ(tanks, (std::multiset<int>{13, 6, 1, 1, 1, 1, 1}));
  EXPECT_EQ(helis, (std::multiset<int>{7, 1, 1}));
}

// Held at Prairie's start, the player is left alone for the countdown and
// the first ten seconds of play (14 s), and no tank's shell nor
// helicopter's missile reaches him for 40 s more: the tanks and the
// helicopters keep to their fields, none within its fire range of a player
// who waits there (the launchers that the level itself places stand where
// they stand). Taken into the western fields, by the field tank's loop and
// inside the northern helicopter's guard, he is met within 40 s: the tanks
// on their routes and the helicopters have left their places, the field
// tank fires at him and shots reach him. The five roaming tanks hold
// still, as the game holds a roaming tank that the player has not drawn
// (no draw runs here).
TEST_F(PrairiePlay, TanksAndHelicoptersDriveFlyAndHitThePlayer) {
  const std::vector<Start> tanks = Starts("TANK"), helis = Starts("HELI");
  EXPECT_EQ(tanks.size(), 7u);
  EXPECT_EQ(helis.size(), 3u);
  Run(14.0f);
  EXPECT_TRUE(fire.hurt_by.empty()) << "hit in the first 14 s by " << *fire.hurt_by.begin();
  EXPECT_EQ(lowest_, PlayerState.MaxEnergy);
  Run(40.0f);
  EXPECT_EQ(fire.hurt_by.count("TANK"), 0u) << "a tank's shell reached the player at the start";
  EXPECT_EQ(fire.hurt_by.count("HELI"), 0u) << "a helicopter's missile reached the player at the start";
  float fields[3] = {6000, 0, 2000};
  fields[1] = PlaceOnGround(fields, 0.0f) + 400.0f;
  Hold(fields[0], fields[1], fields[2]);
  float last_shell = 0;
  for (const Start &t : tanks) last_shell = std::max(last_shell, ActorRecordOf(t.obi)->Behaviour.Tank.LastShot);
  const float held_from = GameClock;
  Run(40.0f);
  int routed = 0, roaming = 0;
  for (const Start &t : tanks) {
    const int count = ActorRecordOf(t.obi)->Behaviour.Tank.WaypointCount;
    if (count > 1) {
      routed++;
      EXPECT_GT(Moved(t), 500.0f) << "the tank from " << t.at[0] << ", " << t.at[2];
    } else {
      roaming++;
      EXPECT_EQ(Moved(t), 0.0f) << "the roaming tank from " << t.at[0] << ", " << t.at[2];
    }
  }
  EXPECT_EQ(routed, 2);
  EXPECT_EQ(roaming, 5);
  for (const Start &h : helis)
    EXPECT_GT(Moved(h), 500.0f) << "the helicopter from " << h.at[0] << ", " << h.at[2];
  // The field tank's shells (the tank notes its last) flew at him, and
  // shots hit him.
  for (const Start &t : tanks) last_shell = std::max(last_shell, ActorRecordOf(t.obi)->Behaviour.Tank.LastShot);
  EXPECT_GT(last_shell, held_from) << "no tank fired at the player in the fields";
  EXPECT_FALSE(fire.hurt_by.empty());
  EXPECT_LT(lowest_, PlayerState.MaxEnergy);
}

// Held at Water's start, the planes fly (they roam the eastern sea) but
// never fire at him, not in 40 s: none comes within its fire range of the
// start. Over the eastern sea, among them, one that has him ahead fires
// within 40 s.
TEST_F(WaterPlay, PlanesFlyAndFire) {
  const std::vector<Start> planes = Starts("F22");
  EXPECT_EQ(planes.size(), 6u);
  Run(14.0f);
  EXPECT_EQ(fire.hurt_by.count("F22"), 0u);
  EXPECT_EQ(lowest_, PlayerState.MaxEnergy);
  Run(6.0f);
  for (const Start &p : planes)
    EXPECT_GT(Moved(p), 5000.0f) << "the plane from " << p.at[0] << ", " << p.at[2];
  Run(20.0f);
  EXPECT_EQ(fire.shooters.count("F22"), 0u) << "a plane fired at the player at the start";
  Hold(-75000.0f, WATER_SURFACE + 6000.0f, -10000.0f);
  Run(40.0f);
  EXPECT_EQ(fire.shooters.count("F22"), 1u);
}

// The radar building's launchers stand above the sea and hold their fire
// until the player comes within their range.
TEST_F(WaterPlay, BaseLaunchersFireWhenThePlayerComesWithinRange) {
  std::vector<RX_OBI *> launchers;
  int index = -1;
  for (RegistryEntry *e = FindObjectByName("EI_KORVATE", &index); e;
       e = FindObjectByNameNext("EI_KORVATE", &index))
    launchers.push_back(e->Object);
  ASSERT_EQ(launchers.size(), 4u);
  float at[3];
  RX_obi_inq_position(launchers[0], at);
  EXPECT_GT(at[1], WATER_SURFACE);
  EXPECT_EQ(DefinitionName(launchers[0]), "KORVATE");
  // Beyond their range (15000) over the sea, then within it.
  Hold(at[0] + 20000.0f, at[1] + 1500.0f, at[2]);
  Run(5.0f);
  for (RX_OBI *l : launchers) EXPECT_EQ(fire.shots_by.count(l), 0u);
  Hold(at[0] + 8000.0f, at[1] + 1500.0f, at[2]);
  Run(5.0f);
  int firing = 0;
  for (RX_OBI *l : launchers) firing += fire.shots_by.count(l) != 0;
  EXPECT_EQ(firing, 4);
}

// The cave's three cylinder zones push a player inside them: the mouth
// over the trench and the tunnel's last stretch toward their centres, the
// chimney's water round its centre.
TEST_F(WaterPlay, CaveZonesPush) {
  struct Case {
    int zone;
    float at[3];
    float push[2];  // x, z
  };
  const Case cases[] = {{0, {-139000, 1500, -20000}, {-17, 0}},
                        {1, {-168500, -1000, -21000}, {3, 0}},
                        {2, {-164500, -1500, -20000}, {-3, 0}}};
  for (const Case &c : cases) {
    Hold(c.at[0], c.at[1], c.at[2]);
    Run(0.1f);
    ASSERT_EQ(Water.cave_active, 1);
    RX_OBI *zone = Water.cave_zones[c.zone];
    ASSERT_NE(zone, nullptr);
    int size = 0;
    void *data = nullptr;
    RX_obi_inq_callback_data(zone, &size, &data);
    ASSERT_NE(data, nullptr);
    const CylinderZoneState *z = static_cast<const CylinderZoneState *>(data);
    EXPECT_NEAR(z->last[0], c.push[0], 1e-3f) << c.zone;
    EXPECT_NEAR(z->last[2], c.push[1], 1e-3f) << c.zone;
  }
  Hold(-145803, 6262, -29124);  // back at the start, out of the cave
  Run(0.1f);
  EXPECT_EQ(Water.cave_active, 0);
}

// The tank boat turns its turret and barrel to a player within its range
// and fires from the barrel's muzzle toward the player.
TEST_F(WaterPlay, TankBoatAimsAndFiresAtThePlayer) {
  std::vector<RX_OBI *> boats = Instances("BOATTNK");
  ASSERT_FALSE(boats.empty());
  // The level's own boat, placed at (-157143, 39649): the random traffic
  // may have added others by now.
  RX_OBI *boat = nullptr;
  float at[3], nearest = 1e30f;
  for (RX_OBI *b : boats) {
    float p[3];
    RX_obi_inq_position(b, p);
    const float d = std::hypot(p[0] + 157143.0f, p[2] - 39649.0f);
    if (d < nearest) {
      nearest = d;
      boat = b;
    }
  }
  RX_obi_inq_position(boat, at);
  Hold(at[0] + 6000.0f, at[1] + 800.0f, at[2] + 3000.0f);
  for (int i = 0; i < 15 * 30 && !fire.shots_by.count(boat); i++) {
    krv_test::CaptureStreams quiet;
    Tick();
  }
  ASSERT_EQ(fire.shots_by.count(boat), 1u);
  const std::vector<float> &shot = fire.first_shot[boat];
  RX_obi_inq_position(boat, at);
  EXPECT_LT(std::hypot(shot[0] - at[0], shot[2] - at[2]), 1500.0f);  // from the boat
  // Its heading toward the player (SafeAtan2(-dx, -dz) is the game's).
  const float dx = held_[0] - shot[0], dz = held_[2] - shot[2];
  float off = std::atan2(-dx, -dz) - shot[4];
  off = std::remainder(off, 6.2831853f);
  EXPECT_LT(std::fabs(off), 0.3f);
  EXPECT_GT(shot[3], 0.0f);  // lobbed upward
}

// The kill-all switch blows the tank boat up and takes it away.
TEST_F(WaterPlay, TankBoatExplodesWithTheKillAllSwitch) {
  std::vector<Start> boats = Starts("BOATTNK");
  ASSERT_FALSE(boats.empty());
  ExplodeAllShots = 1;
  Run(0.1f);
  ExplodeAllShots = 0;
  for (const Start &b : boats) EXPECT_EQ(GameInstanceLive(b.obi, b.id), nullptr);
  EXPECT_TRUE(Instances("BOATTNK").empty());
}

}  // namespace
