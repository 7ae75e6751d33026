// The laser beam's phases, lengths, pose and burn; plasma emitters and
// bolts; the nuke's blast.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>

#include "fe_public.h"
#include "g_collide.h"
#include "g_registry.h"
#include "game_public.h"
#include "game_start_public.h"
#include "krv_testing.h"
#include "lvl_public.h"
#include "svc_public.h"
#include "weapon_test_support.h"

using weapon_test::Distance;
using weapon_test::RecordOf;
using weapon_test::wlog;

namespace {

const float kAt[3] = {0, 1000, 0};
const float kLevel[3] = {0, 0, 0};
const float kOffset[3] = {50, -50, 0};

class Beam : public weapon_test::World {
 protected:
  void SetUp() override {
    World::SetUp();
    GameClock = PreviousGameClock = 0.0f;  // phase times land exactly
  }
  float ScaleZ(RX_OBI *o) {
    float s[3];
    RX_obi_inq_scale(o, s);
    return s[2];
  }
};

// Duration 0.8: phases of 0.1, 0.4 and 0.3 s; the beam grows to a twentieth
// of its range, then to all of it, then shrinks to nothing.
TEST_F(Beam, PhasesAndLengths) {
  RX_OBI *b = CreateProjectile("VEA_LASER", kAt, kLevel, vehicle_, kOffset, 1500, 0.8f, 40000,
                               15.0f, -1, 0);
  ASSERT_NE(b, nullptr);
  float s[3];
  RX_obi_inq_scale(b, s);
  EXPECT_FLOAT_EQ(s[0], 15.0f);
  EXPECT_FLOAT_EQ(s[2], 0.0f);
  struct Step {
    float dt;
    int phase;
    float length;
  } steps[] = {
      {0.05f, 0, 0.05f * 0.05f * 40000 / 0.1f},  // 1000
      {0.0625f, 1, 0.0f},                       // past 0.1: phase 1 starts at 0
      {0.25f, 1, 0.25f * 40000 / 0.4f},         // 25000
      {0.1875f, 2, 40000.0f},                   // past 0.4: phase 2 at full length
      {0.15f, 2, 0.5f * 40000},                 // half way down
      {0.25f, 3, 0.0f},                         // past 0.3: gone
  };
  ActorRecord *r = RecordOf(b);
  for (const Step &st : steps) {
    Frame(st.dt);
    if (st.phase == 3) {
      EXPECT_EQ(CountInstances("VEA_LASER"), 0);
      break;
    }
    EXPECT_EQ(r->Behaviour.Beam.Phase, st.phase);
    EXPECT_NEAR(ScaleZ(b), st.length, 1.0f) << st.dt;
  }
  int lasers = 0;
  for (const auto &c : wlog.sounds) lasers += c.name == "LASER";
  EXPECT_EQ(lasers, 1);  // once, in the second phase
  EXPECT_EQ(wlog.Count("smoke"), 2 * 2);  // two frames of phase 2 at detail 2
}

// The beam sits at the shooter's muzzle, points forward and burns by the
// second what it touches, shortened to the contact.
TEST_F(Beam, PoseBurnAndShortening) {
  RX_OBI *armour = Place("ARMOUR", 50, 950, -5000, 100);
  ActorRecord *ar = NewActorRecord();
  ar->MaxHitPoints = ar->HitPoints = 100000;
  RX_obi_set_user_data(armour, ACTOR_RECORD_SIZE, ar);
  RX_OBI *b = CreateProjectile("VEA_LASER", kAt, kLevel, vehicle_, kOffset, 1000, 0.8f, 40000,
                               15.0f, -1, 0);
  Frame(0.25f);  // into phase 1
  Frame(0.25f);  // 0.15 into phase 1: 15000 long, reaching the armour
  float p[3];
  RX_obi_inq_position(b, p);
  EXPECT_FLOAT_EQ(p[0], 50.0f);
  EXPECT_FLOAT_EQ(p[1], 950.0f);
  EXPECT_NEAR(ScaleZ(b), 4900.0f, 1.0f);  // the armour's near face
  EXPECT_EQ(ar->HitPoints, 100000 - 250);  // 0.25 s at 1000 per second
  const weapon_test::Effect *d = wlog.Last("laser_debris");
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->count, 2 * 15 + 15);
  EXPECT_EQ(LevelStats[4][WEAPON_STATS_HITS].i, 1);
  // Debris at most every 0.3 s; one hit counted per beam.
  Frame(0.125f);
  EXPECT_EQ(wlog.Count("laser_debris"), 1);
  Frame(0.25f);
  EXPECT_EQ(wlog.Count("laser_debris"), 2);
  EXPECT_EQ(LevelStats[4][WEAPON_STATS_HITS].i, 1);
  // The beam goes with its shooter.
  RX_OBI *enemy = Place("THING", 0, 0, 90000, 10);
  RX_OBI *e = CreateProjectile("VEA_LASER", kAt, kLevel, enemy, kOffset, 1000, 0.8f, 40000, 15.0f,
                               -1, 0);
  ASSERT_NE(e, nullptr);
  RemoveObject(enemy);
  Frame(0.01f);
  EXPECT_EQ(CountInstances("VEA_LASER"), 1);
}

TEST_F(Beam, SideProbesTakeTurns) {
  const float small[6] = {-1, 1, -1, 1, -1, 1};  // the beam starts outside the vehicle
  RX_obi_set_bound(vehicle_, small);
  RX_OBI *b = CreateProjectile("VEA_LASER", kAt, kLevel, vehicle_, kOffset, 1000, 0.8f, 40000,
                               15.0f, 2, 0);
  ActorRecord *r = RecordOf(b);
  wlog.segments.clear();
  for (int i = 0; i < 4; i++) Frame(0.01f);
  ASSERT_EQ(wlog.segments.size(), 8u);  // the beam and one probe a frame
  EXPECT_EQ(r->Behaviour.Beam.SideProbeCounter, 0);
  // The four probes lie 15 to the right, left, up and down of the beam.
  for (int i = 0; i < 4; i++) {
    const auto &beam = wlog.segments[2 * i], &probe = wlog.segments[2 * i + 1];
    const float a[3] = {beam[0], beam[1], beam[2]}, c[3] = {probe[0], probe[1], probe[2]};
    EXPECT_NEAR(Distance(a, c), 15.0f, 1e-3) << i;
  }
}

// What a hit destroys can take the beam with it (a laser gun removed takes
// its beam): the hit ends there with its debris thrown once, and nothing of
// the beam is touched after it. As written its freed record was read, which
// the sanitizer stopped in the Canyon run when a laser gun's beam (whose
// shooter is the gun's aiming part) burnt down its own gun. For the beam and
// for a side probe, on either side.
RX_OBI *doomed_beam;
uint32_t doomed_beam_id;
int take_the_beam(RegistryEntry *, int index) {
  UnregisterObjectAt(index);
  if (RX_OBI *b = GameInstanceLive(doomed_beam, doomed_beam_id)) RemoveObject(b);
  return 0;
}

TEST_F(Beam, AHitThatTakesTheBeamWithItEndsThere) {
  CollideHooks.Explode = [](RX_OBI *o, int, int, int, int) { return RemoveObject(o); };
  struct Case {
    float x, half;
    int probe;
  } cases[] = {{50, 100, -1}, {65, 5, 2}, {35, 5, 2}};  // the beam runs along x = 50
  for (const Case &c : cases) {
    SCOPED_TRACE(c.x);
    RX_OBI *mount = Place("THING", c.x, 950, -5000, c.half);
    RX_OBI *b = CreateProjectile("VEA_LASER", kAt, kLevel, vehicle_, kOffset, 1000, 0.8f, 40000,
                                 15.0f, c.probe, 0);
    ASSERT_NE(b, nullptr);
    doomed_beam = b;
    doomed_beam_id = GameInstanceId(b);
    ASSERT_NE(RegisterObject(mount, "MOUNT", take_the_beam), nullptr);
    const int debris = wlog.Count("laser_debris");
    for (int i = 0; i < 20 && GameInstanceLive(b, doomed_beam_id); i++) Frame(0.05f);
    EXPECT_EQ(GameInstanceLive(b, doomed_beam_id), nullptr);
    EXPECT_EQ(CountInstances("VEA_LASER"), 0);
    EXPECT_EQ(wlog.Count("laser_debris"), debris + 1);  // the hit that ended it
  }
}

// Single-player settings: period 0.3, duration 0.7, bolt life 1.0.
TEST_F(Beam, PlasmaEmitterTimingAndBoltFade) {
  const float scale[3] = {1, 1, 10};
  RX_OBI *e = FirePlasma(vehicle_, nullptr, nullptr, kOffset, scale, 9000, 1000, 0, 0, 0.3f,
                         nullptr, 0);
  ASSERT_NE(e, nullptr);
  char name[256] = "";
  RX_obi_inq_name(e, name);
  EXPECT_STREQ(name, "FIRE_PLASMA");
  auto *rec = static_cast<PlasmaEmitter *>(GameRecordOf(e));
  int bolts_seen[8];
  const float times[8] = {0.0625f, 0.125f, 0.3125f, 0.375f, 0.625f, 0.6875f, 0.75f, 0.8125f};
  float last = 0.0f;
  for (int i = 0; i < 8; i++) {
    Frame(times[i] - last);
    last = times[i];
    bolts_seen[i] = CountInstances("HUD3D") - (i < 6 ? 1 : 0);
  }
  // Bolts at 0.0625 (the first at once), 0.375 and 0.6875; the emitter
  // goes after 0.7.
  EXPECT_EQ(bolts_seen[0], 1);
  EXPECT_EQ(bolts_seen[2], 1);
  EXPECT_EQ(bolts_seen[3], 2);
  EXPECT_EQ(bolts_seen[5], 3);
  EXPECT_EQ(LevelStats[4][WEAPON_STATS_PLASMA].i, 3);
  (void)rec;
  // A bolt's alpha and colour value over its life.
  RX_OBI *o = nullptr;
  RX_obi_inq_first(&o);
  PlasmaBolt *bolt = nullptr;
  for (; o && !bolt; RX_obi_inq_next(o, &o)) {
    void *d = GameRecordOf(o);
    if (IsGameStateRecord(d) && std::fabs(static_cast<PlasmaBolt *>(d)->StartTime - 0.0625f) < 1e-6f)
      bolt = static_cast<PlasmaBolt *>(d);
  }
  ASSERT_NE(bolt, nullptr);
  EXPECT_FLOAT_EQ(bolt->Alpha, 2.0f - 2.0f * 0.75f);
  EXPECT_FLOAT_EQ(bolt->ColourValue, 800.0f * 0.75f - 200.0f);
  Frame(0.25f);  // 1.0 s old: still there
  Frame(0.0625f);  // past its life
  EXPECT_EQ(CountInstances("HUD3D"), 2);  // the two later bolts
}

TEST_F(Beam, PlasmaBoltBlastsEverySecondFrame) {
  RX_OBI *t = Place("THING", 0, 800, -1000, 50);
  const float scale[3] = {2, 2, 10};
  const float at[3] = {0, 800, 0};
  FirePlasma(vehicle_, at, kLevel, nullptr, scale, 10000, 500, 0.05f, 1.0f, 0.3f, nullptr, 0);
  Frame(0.01f);  // the bolt leaves
  EXPECT_EQ(HitEventCount, 0);
  int frames = 0;
  while (HitEventCount == 0 && frames < 40) {
    Frame(0.01f);
    frames++;
  }
  ASSERT_EQ(HitEventCount, 1);
  EXPECT_EQ(HitEvents[0].Object, t);
  EXPECT_EQ(HitEvents[0].Kind, 0x10000010u);
  EXPECT_EQ(HitEvents[0].Delay, 0.0f);
  EXPECT_EQ(frames % 2, 1);  // found on a second frame
  EXPECT_EQ(wlog.Count("laser_debris"), 1);
  EXPECT_EQ(LevelStats[4][WEAPON_STATS_HITS].i, 1);
}

TEST_F(Beam, NukeBlastSteps) {
  struct Case {
    int flags;
    float distance;
    bool shake;
  } cases[] = {{3, 2000, true}, {0, 5000, false}, {1, 20000, false}};
  for (const Case &c : cases) {
    wlog = weapon_test::Log{};
    const float point[3] = {0, 1000, -c.distance};
    EXPECT_EQ(DetonateNuke(point, 2500, c.flags), 0);
    ASSERT_EQ(wlog.Count("blast:NUKE_TEX/0"), 1);
    EXPECT_FLOAT_EQ(wlog.Last("blast:NUKE_TEX/0")->size, 6.0f);
    ASSERT_EQ(wlog.whiteout.size(), 1u);
    EXPECT_NEAR(wlog.whiteout[0], 1.0f - std::fmin(c.distance, 10000.0f) / 10000.0f, 1e-5);
    EXPECT_EQ(wlog.shakes, c.shake ? 1 : 0);
    EXPECT_EQ(wlog.Count("debris"), (c.flags & 2) ? 1 : 0);
    int booms = 0;
    for (const auto &s : wlog.sounds) booms += s.name == "EXP09" && s.range == 170000.0f;
    EXPECT_EQ(booms, 3);
    EXPECT_EQ(CountInstances("NUKE"), 1);
    RX_OBI *o = nullptr;
    RX_obi_inq_first(&o);
    for (; o; RX_obi_inq_next(o, &o)) {
      RX_OBD *d = nullptr;
      char name[256] = "";
      RX_obi_inq_definition(o, &d);
      RX_obd_inq_name(d, name);
      int shown = -1;
      RX_obi_inq_draw_state(o, &shown);
      float s[3];
      RX_obi_inq_scale(o, s);
      if (std::string(name) == "NUKE") {
        EXPECT_EQ(shown, c.flags & 1);
        EXPECT_FLOAT_EQ(s[0], 2500.0f);
      }
      if (std::string(name) == "HUD3D") {
        EXPECT_EQ(shown != 0, (c.flags & 2) != 0);
      }
    }
    Frame(1.0f);
    EXPECT_EQ(CountInstances("NUKE"), 1);
    Frame(0.75f);  // past 1.5 s: model and blast go
    EXPECT_EQ(CountInstances("NUKE"), 0);
    EXPECT_EQ(CountInstances("HUD3D"), 0);
  }
}

// A nuke's area hit sets the blast off through the collision module.
TEST_F(Beam, AreaBlastWithEffectFlagsDetonates) {
  const float point[3] = {0, 0, -30000};
  CollideAround(point, 1000, 1.5f, 100, 0, 3, nullptr, 1);
  EXPECT_EQ(wlog.Count("blast:NUKE_TEX/0"), 1);
  EXPECT_EQ(CountInstances("NUKE"), 1);
}

}  // namespace

namespace {

class CwdKeeper {
 public:
  CwdKeeper() { saved_ = getcwd(buffer_, sizeof buffer_) != nullptr; }
  ~CwdKeeper() {
    if (saved_) {
      EXPECT_EQ(chdir(buffer_), 0);
    }
  }

 private:
  char buffer_[4096];
  bool saved_;
};

// Without the junk folder the game cannot go on; with it and no files the
// nuke is missing and says so.
TEST_F(Beam, LoadNukeNeedsTheJunkFolder) {
  krv_test::ScratchDir root;
  CwdKeeper keep;
  ASSERT_EQ(mkdir((root.Path() + "/work").c_str(), 0755), 0);
  ASSERT_EQ(chdir((root.Path() + "/work").c_str()), 0);
  static int status = 1;
  GAME_set_exit([](int s) { status = s; });
  krv_test::CaptureStreams cap;
  EXPECT_EQ(LoadNuke(), 0);
  cap.Stop();
  EXPECT_EQ(status, -1);
  EXPECT_NE(cap.Out().find("LoadNuke"), std::string::npos);
  status = 1;
  ASSERT_EQ(mkdir((root.Path() + "/junk").c_str(), 0755), 0);
  krv_test::CaptureStreams cap2;
  EXPECT_EQ(LoadNuke(), 0);  // nothing to import: not loaded
  cap2.Stop();
  GAME_set_exit(nullptr);
  EXPECT_EQ(status, 1);  // not fatal
  EXPECT_EQ(NukeAnimation, nullptr);
}

TEST_F(Beam, UnloadNukeFreesItsDefinitions) {
  RX_OBD *d = nullptr;
  RX_obd_open("NUKE_TEX", &d);
  RX_obd_close(d);
  UnloadNuke();
  for (const char *name : {"NUKE", "MISLNUKE", "NUKE_TEX"}) {
    RX_OBD *left = nullptr;
    RX_obd_inq_by_name(name, &left);
    EXPECT_EQ(left, nullptr) << name;
  }
}

}  // namespace
