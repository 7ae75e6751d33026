// Level Water's objects under an injected clock and a seeded generator:
// the splashes (in any level), the ship and its time bonuses, the nuke
// tokens, the oil rig's collapse, the wreck, the fish schools, the base's
// gun, shields and targets, and the battle-sub chain.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "dd_public.h"
#include "fe_anis.h"
#include "fe_clock_local.h"
#include "fe_fx_screen.h"
#include "fe_fx_splash.h"
#include "fe_message_window.h"
#include "fe_public.h"
#include "g_common.h"
#include "fe_fx_bubble.h"
#include "g_items.h"
#include "g_path.h"
#include "g_pickup.h"
#include "g_registry.h"
#include "g_trigger.h"
#include "g_weapon_callees.h"
#include "game_start_public.h"
#include "levels/water/water_base.h"
#include "levels/water/water_life.h"
#include "levels/water/water_local.h"
#include "levels/water/water_scenery.h"
#include "levels/water/water_ship.h"
#include "lvl_public.h"
#include "unit_air.h"
#include "unit_sub.h"
#include "rx_db_public.h"
#include "unit_test_support.h"

using unit_test::Part;

namespace {

// Path of the running case's temporary directory, copied in SetUp. Model and the language file of
// the token case build their file names from it.
std::string g_dir;

// Fixture for the level's parts, which keep their state in globals. SetUp puts those globals back
// to known values after the base class has set up its own, and the cases then drive the parts
// either by running Frame or by calling a touch, hit or draw callback directly with a record they
// have looked up.
class WaterParts : public unit_test::Units {
 protected:
  void SetUp() override {
    Units::SetUp();
    g_dir = dir_.Path();
    // The three records outlive a case, so without these assignments tokens, hints, broken tanks
    // or released subs from one case would show up in the next.
    Water = WaterState{};
    WaterBase = WaterBaseState{};
    WaterSubs = BattleSubState{};
    // The assignment above leaves 0 here, so the -1 has to follow it.
    WaterSubs.ambience_voice = -1;
    // Many expected figures depend on this factor. At 2.0 the leak with two broken tanks takes
    // 217.5 a second, at 1.0 it takes 435. A case that wants another difficulty sets its own
    // before it creates objects, since hit points and totals are read after creation.
    OptionDifficulty = 2.0f;
    PlayerState.Active = 1;
    PlayerState.Zone = 1;
    RunningScore = 0;
    EffectsDetailLevel = 2;  // what these cases were measured at
  }
  void TearDown() override {
    WaterReset();  // the parts' own records go with the level's reset
    // The animation record belongs to a unique_ptr local to the test body and has already been
    // freed when TearDown runs. The global must not carry that pointer into the next case.
    SplashAnimation = nullptr;
    EffectsDetailLevel = 1;  // the game's default
    ClearTriggers();
    Units::TearDown();
  }
  // Writes a model of small boxes, one a part, and imports it.
  void Model(const char *name, const std::vector<std::string> &parts) {
    std::vector<Part> p;
    float x = 0;
    // x grows before it is used, so the parts stand at 30, 60, 90 and so on along x and their
    // boxes do not share a place. A model asked for without parts gets a single one named "body".
    for (const std::string &s : parts) p.push_back({s.c_str(), {x += 30.0f, 0, 0}, 10});
    if (p.empty()) p.push_back({"body", {0, 0, 0}, 10});
    const std::string file = std::string(name) + ".flt";
    unit_test::WriteModel(g_dir, file.c_str(), name, p);
    char command[200];
    std::snprintf(command, sizeof command, "import file=%s name=%s structure=on", file.c_str(), name);
    // The lambda given to InDir captures nothing, so the command reaches it through a static
    // member. It has to be filled before InDir runs and stay unchanged until the import returns.
    command_ = command;
    ASSERT_EQ(InDir([] { return GAME_import(command_.c_str()); }), 1) << name;
  }
  // Both ends are included: "r%02d" from 1 to 4 gives r01, r02, r03 and r04, and 0 to 9 gives ten
  // names. A name longer than 31 characters would be cut by the buffer.
  static std::vector<std::string> Numbered(const char *fmt, int from, int to) {
    std::vector<std::string> out;
    for (int i = from; i <= to; i++) {
      char n[32];
      std::snprintf(n, sizeof n, fmt, i);
      out.push_back(n);
    }
    return out;
  }
  static int State(RX_OBI *o) {
    // Starting from -1 makes an unwritten result differ from both 0 (hidden) and 1 (shown), so
    // such a comparison fails instead of passing by chance.
    int s = -1;
    RX_obi_inq_state(o, &s);
    return s;
  }
  // Finds the trigger that belongs to an object, so a case can call its touch function without
  // moving the player into it. The result points into the shared Triggers table and is good only
  // while that entry stands; null means the object has no trigger.
  static TriggerRecord *TriggerOf(RX_OBI *o) {
    int i = 0;
    return FindTriggerByObject(o, &i) ? &Triggers[i] : nullptr;
  }
  static std::string command_;
};
std::string WaterParts::command_;

// ---------------------------------------------------------------------------
// Splashes
// ---------------------------------------------------------------------------

TEST_F(WaterParts, SplashesNeedTheirModelsAndAnimation) {
  const float at[3] = {10, 0, 10};
  // A level without the splash models: neither splash is made.
  EXPECT_EQ(SmallSplash(at, 1.0f), 0);
  auto spl = std::make_unique<AnisRecord>();
  spl->frames_loop = 10;
  spl->rate = 15.0f;
  SplashAnimation = spl.get();
  // One need is missing at a time. Here the animation is set but the two models are absent;
  // further down the models exist and the animation pointer is null. Both must refuse, and the
  // count shows that a refusal leaves no half-made splash behind.
  EXPECT_EQ(BigSplash(at), 0);
  EXPECT_EQ(CountInstances("SPLBIG"), 0);
  SplashAnimation = nullptr;
  Model("SPLBIG", {"b"});
  Model("SPLBIGR", {"r"});
  EXPECT_EQ(BigSplash(at), 0);  // no splash animation in this level
}

TEST_F(WaterParts, BigSplashRefusedWhilePlayingOrUnderWaterAndGoesWithTheAnimation) {
  Model("SPLBIG", {"b"});
  Model("SPLBIGR", {"r"});
  auto spl = std::make_unique<AnisRecord>();
  spl->frames_loop = 10;
  spl->rate = 15.0f;
  SplashAnimation = spl.get();
  const float at[3] = {10, 0, 10};
  // Zone 2 is under water. The refusal is tried first, while nothing plays, so it can come only
  // from the zone and not from a splash already running.
  PlayerState.Zone = 2;
  EXPECT_EQ(BigSplash(at), 0);
  PlayerState.Zone = 1;
  ASSERT_EQ(BigSplash(at), 1);
  EXPECT_EQ(CountInstances("SPLBIG"), 1);
  EXPECT_EQ(CountInstances("SPLBIGR"), 1);
  int playing = 0;
  AnisIsPlaying(spl.get(), &playing);
  EXPECT_EQ(playing, 1);
  EXPECT_EQ(spl->loop_limit, 1);
  EXPECT_EQ(BigSplash(at), 0);  // the first still plays
  EXPECT_EQ(CountInstances("SPLBIG"), 1);
  // Out of sight the splash still runs its callback; it goes when SPL stops.
  for (RX_OBI *o = nullptr; RX_scn_inq_first_object(MainScene, &o) == 0 && o;) {
    RX_obi_set_draw_state(o, 0);
    break;
  }
  Frame(0.05f);
  EXPECT_EQ(CountInstances("SPLBIG"), 1);
  // The end of the animation, not elapsed time, removes the splash. The 0.05 s frame before this
  // line left it in place, and a frame of the same length after it takes both the splash and its
  // ring model away, because the callback has to run once more to notice.
  AnisSetPlaying(spl.get(), 0);
  Frame(0.05f);
  EXPECT_EQ(CountInstances("SPLBIG"), 0);
  EXPECT_EQ(CountInstances("SPLBIGR"), 0);
}

TEST_F(WaterParts, SmallSplashRisesThenFallsAndGoes) {
  Model("SPLSMALL", {"s"});
  const float at[3] = {0, 0, 0};
  ASSERT_EQ(SmallSplash(at, 2.0f), 1);
  RX_OBI *s = nullptr;
  RX_scn_inq_first_object(MainScene, &s);
  // Walks the scene comparing definition names, since the splash is made inside SmallSplash and no
  // pointer to it comes back. If nothing matches, s ends as null and the assertion below stops the
  // case before its callback data is read.
  for (; s; RX_scn_inq_next_object(MainScene, s, &s)) {
    RX_OBD *d = nullptr;
    char n[RX_NAME_SIZE] = "";
    RX_obi_inq_definition(s, &d);
    RX_obd_inq_name(d, n);
    if (!std::strcmp(n, "SPLSMALL")) break;
  }
  ASSERT_NE(s, nullptr);
  void *data = nullptr;
  RX_obi_inq_callback_data(s, nullptr, &data);
  auto *r = static_cast<SmallSplashRecord *>(data);
  // The height varies from splash to splash within 0.7 to 1.9 times the size passed in, here 1.4
  // to 3.8. The later checks therefore scale from the height read back from the record.
  EXPECT_GE(r->Height, 0.7f * 2.0f);
  EXPECT_LE(r->Height, 1.9f * 2.0f + 1e-4f);
  const float h = r->Height;
  Frame(0.05f);
  float scale[3];
  RX_obi_inq_scale(s, scale);
  // A frame of 0.05 s gives t 0.5, so the rise lasts 0.1 s. The factor is 0.5 + 0.25 - 0.125 =
  // 0.625 of the height. The next frame brings the total to 0.11 s, past the end of the rise, and
  // the phase changes to 1.
  EXPECT_NEAR(scale[1], h * (0.5f + 0.25f - 0.125f), 1e-3f);  // t + t^2 - t^3 at t 0.5
  EXPECT_EQ(scale[0], 1.0f);
  Frame(0.06f);
  EXPECT_EQ(r->Phase, 1);
  Frame(0.08f);
  RX_obi_inq_scale(s, scale);
  // 0.08 s into the fall the splash is at half its height, and 0.09 s more finishes the fall and
  // removes it.
  EXPECT_NEAR(scale[1], h * 0.5f, 1e-3f);
  Frame(0.09f);
  EXPECT_EQ(CountInstances("SPLSMALL"), 0);
}

// ---------------------------------------------------------------------------
// Ship, pickups
// ---------------------------------------------------------------------------

TEST_F(WaterParts, ShipLapsAndTurretBonusByDifficulty) {
  float a[3], b[3];
  WaterShipPlace(10.0f, a);
  // One lap lasts 2 x pi x 63, about 395.8 s, so the places at 10 s and at 405.8 s must agree. The
  // tolerance of 5 units absorbs the rounding of the angle.
  WaterShipPlace(10.0f + 2.0f * 3.14159265f * 63.0f, b);
  EXPECT_NEAR(a[0], b[0], 5.0f);
  EXPECT_NEAR(a[1], b[1], 5.0f);
  Model("SHIP", {"t0", "t1", "t2", "t3", "t4", "g1", "g2", "g3", "g4", "d1", "d2", "d3", "d4"});
  struct Case {
    float factor, added;
  };
  // The trigger carries 30 in User[0] at either difficulty, and the time added follows the factor:
  // 45 / 2.0 and 22.5 / 1.0 both come to 22.5 for each unit of factor. The score of 2000 does not
  // depend on it.
  for (const Case c : {Case{2.0f, 45.0f}, Case{1.0f, 22.5f}}) {
    OptionDifficulty = c.factor;
    ASSERT_EQ(CreateShip(), 1);
    RX_OBI *ship = nullptr;
    RX_obi_inq_by_name("SHIP", &ship);
    RX_OBI *turret = WaterPart(ship, ".../t2");
    ASSERT_NE(turret, nullptr);
    TriggerRecord *t = TriggerOf(turret);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->User[0], 30u);
    const float before = MissionClock.bonus_total;
    const int score = RunningScore;
    PlayerState.Active = 0;
    // With play stopped the touch returns 1 and must leave the clock and the score alone. The
    // totals were read before this call, so a bonus given here would show up as a double amount in
    // the checks below.
    EXPECT_EQ(TimeBonusTouched(t, 0), 1);  // not while play is not running
    PlayerState.Active = 1;
    EXPECT_EQ(TimeBonusTouched(t, 0), 0);
    EXPECT_FLOAT_EQ(MissionClock.bonus_total - before, c.added);
    EXPECT_EQ(RunningScore - score, 2000);
    // The turrets go first because WaterPart finds them through the ship. Clearing the triggers as
    // well keeps the second pass from finding an entry of the first ship when it looks up its own
    // turret.
    for (const std::string &t : Numbered(".../t%d", 0, 4)) RemoveObject(WaterPart(ship, t.c_str()));
    RemoveObject(ship);
    ClearTriggers();
  }
}

TEST_F(WaterParts, FiveTokensGiveTheNuke) {
  for (int n = 1; n <= 5; n++) Model(("NUKEICO" + std::to_string(n)).c_str(), {"i"});
  // The game's English texts and a message window: each token posts its
  // own text and the reminder (39 or 40), the fifth its text, 41 and 4.
  ASSERT_GE(DD_english_text_count(), 42);
  // The texts go through the same road as in the game: scrambled, written to a file and loaded by
  // LoadLanguage. TextByIndex and the reminder texts below then have something to return.
  std::vector<uint8_t> lgn;
  DD_scramble_language(DD_english_text(), &lgn);
  const std::string lgn_path = g_dir + "/kv_eng.lgn";
  {
    FILE *f = std::fopen(lgn_path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(std::fwrite(lgn.data(), 1, lgn.size(), f), lgn.size());
    std::fclose(f);
  }
  ASSERT_EQ(LoadLanguage(lgn_path.c_str()), 1);
  static const float colour[4] = {1, 1, 1, 1};
  FeMessageWindow *window = MessageWindowCreate("WATTEST", 0.5f, 0.1f, 0, 0, 1, colour, 0, 0, 30.0f,
                                                 3.0f, 0.5f, 80, 16, nullptr);
  ASSERT_NE(window, nullptr);
  // The touch function posts to the global window, so the test's own window is put there for the
  // duration. At the end the old pointer is restored before the window is freed; the other order
  // would leave the global pointing at freed memory.
  void *saved_window = MessageWindow;
  MessageWindow = window;
  const float at[3] = {0, 0, 0}, zero[3] = {0, 0, 0};
  Water.tokens = 0;
  for (int n = 1; n <= 5; n++) {
    const int lines = MessageWindowLineCount(window);
    RX_OBI *tok = SpawnPickup(("NUKEICO" + std::to_string(n)).c_str(), at, zero, NukeTokenTouched, n);
    ASSERT_NE(tok, nullptr);
    TriggerRecord *t = TriggerOf(tok);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(NukeTokenTouched(t, 0), 0);
    EXPECT_EQ(Water.tokens, n);
    EXPECT_EQ((PlayerState.OwnedItems & ITEM_NUKE) != 0, n == 5);
    // Counted as a difference because the window keeps earlier lines. Tokens 1 to 4 add their own
    // text and a reminder, which makes 2 lines; the fifth adds 3 and leaves WaterReminderText
    // nothing to say, hence its 0.
    EXPECT_EQ(MessageWindowLineCount(window) - lines, n < 5 ? 2 : 3) << n;
    char text[256];
    EXPECT_EQ(WaterReminderText(Water.tokens, text, sizeof text), n < 5 ? 1 : 0);
    if (n < 4) {
      // The reminder names the tokens still to be found: after the first it must contain 4, after
      // the third 2. With one left, a separate text without a count takes over.
      EXPECT_NE(std::strstr(text, std::to_string(5 - n).c_str()), nullptr) << text;  // text 39
    } else if (n == 4) {
      EXPECT_STREQ(text, TextByIndex(40));
    }
  }
  EXPECT_EQ(Water.hint_029, 1);
  // SetUp put the score at 0, so this is the sum over all five tokens.
  EXPECT_EQ(RunningScore, 50000);
  MessageWindow = saved_window;
  MessageWindowFree(window);
  FreeLanguage();
}

// ---------------------------------------------------------------------------
// Oil rig and wreck
// ---------------------------------------------------------------------------

TEST_F(WaterParts, OilRigCollapsesThroughSixPhasesAndScoresOnce) {
  std::vector<std::string> rig, refl;
  for (const char *p : WaterRigPartNames) {
    // The table holds names with a leading ".../" for the lookup below an object, while the model
    // writer wants the bare part name. Adding 4 steps over those four characters. The reflection
    // gets all parts but chn.
    rig.push_back(p + 4);
    if (std::strcmp(p, ".../chn")) refl.push_back(p + 4);
  }
  Model("OILRIG", rig);
  Model("WREFLOIL", refl);
  RX_OBI *o = nullptr;
  RX_obi_instance_by_name("OILRIG", &o);
  // The rig has to stand in the scene before CreateOilRig, which is handed no pointer and must
  // find the object itself.
  RX_scn_add_object(MainScene, o);
  ASSERT_EQ(CreateOilRig(), 1);
  EXPECT_EQ(State(WaterRig.parts[0][RIG_BADPYL]), 0);
  EXPECT_EQ(State(WaterRig.parts[0][RIG_CHN]), 0);
  ActorRecord *r = WaterRig.record;
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->HitPoints, 2500);
  EXPECT_EQ(OilRigHit(o, nullptr, r, nullptr, 1000, nullptr), 1);  // takes the damage
  // A hit callback that returns 1 leaves it to its caller to take the damage off, so the test does
  // that by hand. That leaves 2500 - 1000 = 1500, and the next hit of 1600 is more than enough to
  // start the collapse.
  r->HitPoints -= 1000;
  EXPECT_EQ(OilRigHit(o, nullptr, r, nullptr, 1600, nullptr), 0);  // destroyed: handled here
  EXPECT_EQ(WaterRig.state, 1);
  EXPECT_EQ(OilRigHit(o, nullptr, r, nullptr, 5000, nullptr), 0);  // ignored while collapsing
  std::vector<int> phases;
  // Read after the destroying hit, so the 7500 checked below are earned during the collapse and
  // not at the hit. The third hit, which was ignored, must not add to them.
  const int score = RunningScore;
  // 600 frames of 1/30 s make 20 s. OilRigFrame is called by hand after each Frame. A phase is
  // noted only when it changes, so the list would show one that was skipped, repeated or taken out
  // of order.
  for (int i = 0; i < 600; i++) {
    Frame(1.0f / 30.0f);
    OilRigFrame();
    if (phases.empty() || phases.back() != WaterRig.state) phases.push_back(WaterRig.state);
  }
  EXPECT_EQ(phases, (std::vector<int>{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(RunningScore - score, 7500);
  EXPECT_EQ(WaterRig.script, 12);  // every scripted effect fired once
  EXPECT_EQ(State(WaterRig.parts[0][RIG_TWR]), 0);
  EXPECT_EQ(State(WaterRig.parts[0][RIG_TOPOUT]), 1);
  EXPECT_EQ(LevelStats[WATER_LEVEL_INDEX][GAME_STATS_KILLS].i, 1);
}

TEST_F(WaterParts, RotateAboutZKeepsThePivot) {
  Model("CUBE2", {"p"});
  RX_OBI *o = nullptr;
  RX_obi_instance_by_name("CUBE2", &o);
  const float pivot[2] = {100, 50};
  RotateAboutZ(o, pivot, 0.0f, nullptr);
  float p[3];
  RX_obi_inq_position(o, p);
  EXPECT_NEAR(p[0], 0.0f, 1e-3f);
  EXPECT_NEAR(p[1], 0.0f, 1e-3f);
  const float off[3] = {1, 2, 3};
  // Half a turn about (100, 50) carries the origin to (200, 100), and the offset is added after
  // the rotation: (201, 102, 3). Were the offset turned too, x and y would come out as 199 and 98.
  RotateAboutZ(o, pivot, 3.14159265f, off);
  RX_obi_inq_position(o, p);
  EXPECT_NEAR(p[0], 201.0f, 1e-2f);
  EXPECT_NEAR(p[1], 102.0f, 1e-2f);
  EXPECT_NEAR(p[2], 3.0f, 1e-3f);
  // The object was never added to the scene, so no scene reset would free it.
  RX_obi_free(o);
}

TEST_F(WaterParts, WreckBreaksSinksAndYieldsTheFifthToken) {
  Model("747WAT", {"bac", "bod", "box"});
  Model("FLOAT", {"f"});
  Model("NUKEICO1", {"i"});
  ASSERT_EQ(CreateWreck(), 1);
  ActorRecord *r = ActorRecordOf(WaterWreck);
  WreckState *w = WreckOf(r);
  ASSERT_NE(w, nullptr);
  // The wreck switches its look by distance. At 39000 from it the part bac is shown and box
  // hidden, and at 41000 it is the other way round, so the limit lies between the two.
  PlayerState.Position[0] = -97862.0f + 39000.0f;
  PlayerState.Position[2] = 38401.0f;
  Frame(0.1f);
  EXPECT_EQ(State(w->bac), 1);
  EXPECT_EQ(State(w->box), 0);
  PlayerState.Position[0] = -97862.0f + 41000.0f;
  Frame(0.1f);
  EXPECT_EQ(State(w->bac), 0);
  EXPECT_EQ(State(w->box), 1);
  EXPECT_EQ(WreckHit(WaterWreck, nullptr, r, nullptr, 100, nullptr), 1);
  r->HitPoints -= 100;
  EXPECT_EQ(WreckHit(WaterWreck, nullptr, r, nullptr, 1400, nullptr), 0);
  EXPECT_EQ(w->state, 1);
  EXPECT_EQ(Water.hint_032, 1);
  EXPECT_EQ(WreckHit(WaterWreck, nullptr, r, nullptr, 1400, nullptr), 0);  // ignored from now
  // The list starts with 1 because the hit above has already set that state. The 1200 frames cover
  // 40 s, enough for the sinking and settling, after which the token must be there exactly once.
  std::vector<int> states{1};
  for (int i = 0; i < 40 * 30; i++) {
    Frame(1.0f / 30.0f);
    if (states.back() != w->state) states.push_back(w->state);
  }
  EXPECT_EQ(states, (std::vector<int>{1, 2, 3, 4, 5}));
  EXPECT_EQ(w->bursts, 3 + 2);  // at detail 2
  EXPECT_EQ(CountInstances("NUKEICO1"), 1);
}

// The sinking wreck's bubble bursts by detail: none at 0, three and two at
// 1 and 2, four and three at 3 and 4.
TEST_F(WaterParts, WreckBubbleBurstsByDetail) {
  Model("747WAT", {"bac", "bod", "box"});
  Model("NUKEICO1", {"i"});
  ASSERT_EQ(CreateWreck(), 1);
  WreckState *w = WreckOf(ActorRecordOf(WaterWreck));
  ASSERT_NE(w, nullptr);
  struct Case {
    int detail, after_sinking, after_settling;
  };
  for (const Case c : {Case{0, 0, 0}, Case{1, 3, 2}, Case{2, 3, 2}, Case{3, 4, 3}, Case{4, 4, 3}}) {
    EffectsDetailLevel = c.detail;
    w->bursts = 0;
    w->state = 3;
    // Moving the start back makes the current stage look 7 s old, so a single short frame
    // completes it and there is no need to play the whole sinking. The same trick with 10 s ends
    // stage 4. The state and the burst count are set back first because the same wreck serves all
    // five cases.
    w->start = GameClock - 7.0f;
    Frame(0.1f);
    EXPECT_EQ(w->state, 4);
    EXPECT_EQ(w->bursts, c.after_sinking) << c.detail;
    w->start = GameClock - 10.0f;
    Frame(0.1f);
    EXPECT_EQ(w->state, 5);
    EXPECT_EQ(w->bursts, c.after_sinking + c.after_settling) << c.detail;
  }
}

TEST_F(WaterParts, BubbleBurstsRiseByDetail) {
  ASSERT_EQ(BubbleInit(), 1);
  const float at[3] = {0, -500, 0};
  // Indexed by detail level. The ceiling is the burst's own height plus the rise: at detail 0 it
  // stays at -500, at detail 4 it is -500 + 700 = 200. Even at detail 0 an emitter object is
  // returned.
  const float rise[5] = {0, 400, 500, 600, 700};
  for (int detail = 0; detail <= 4; detail++) {
    EffectsDetailLevel = detail;
    RX_OBI *e = BubbleBurst(at, 2.0f);
    ASSERT_NE(e, nullptr);
    void *data = nullptr;
    RX_obi_inq_callback_data(e, nullptr, &data);
    const auto *b = static_cast<const BubbleEmitterState *>(data);
    EXPECT_FLOAT_EQ(b->ceiling, -500.0f + rise[detail]) << detail;
    EXPECT_FLOAT_EQ(b->life, 2.0f);
  }
  // The scene is emptied first, so no emitter is left in it when BubbleRelease runs.
  ResetLevelScene();
  BubbleRelease();
}

// ---------------------------------------------------------------------------
// Fish
// ---------------------------------------------------------------------------

class Fish : public WaterParts {
 protected:
  void SetUp() override {
    WaterParts::SetUp();
    // Eight kinds of fish with ten frames each. The parts carry the kind in their name: kind 3 has
    // FISH0300 to FISH0309.
    for (int k = 0; k < 8; k++) {
      char name[16];
      std::snprintf(name, sizeof name, "FISH%02d", k);
      Model(name, Numbered((std::string(name) + "%02d").c_str(), 0, 9));
    }
    PlayerState.Zone = 2;
    PlayerState.Position[0] = PlayerState.Position[1] = PlayerState.Position[2] = 0.0f;
  }
  // Lower x, y, z, then upper x, y, z, so box_[a] and box_[a + 3] bound the same axis.
  const float box_[6] = {-5000, -3000, -5000, 5000, 3000, 5000};
};

TEST_F(Fish, AtMostSeventyFiveAndKindsByFractions) {
  const float all_zero[8] = {0, 0, 0, 0, 0, 0, 0, 0};
  RX_OBI *school = CreateFishSchool(box_, 100, 1.0f, all_zero, nullptr);
  ASSERT_NE(school, nullptr);
  FishSchool *s = FishSchoolOf(school);
  EXPECT_EQ(s->count, 75);
  // Fractions summing above 1: the list stops at the fish count.
  const float over[8] = {0.5f, 0.5f, 0.5f, 0, 0, 0, 0, 0.5f};
  FishSchool *t = FishSchoolOf(CreateFishSchool(box_, 10, 1.0f, over, nullptr));
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->count, 10);
  // Half of 10 is 5 fish of kind 0, then 5 of kind 1, and the school is full. The shares of kinds
  // 2 and 7 are dropped, and the entry after the last fish reads -1. Without the stop the list
  // would run to 20 entries for 10 fish.
  const int want[10] = {0, 0, 0, 0, 0, 1, 1, 1, 1, 1};
  for (int i = 0; i < 10; i++) EXPECT_EQ(t->kinds[i], want[i]) << i;
  EXPECT_EQ(t->kinds[10], -1);
  // Each fish shows one frame of its ten.
  for (int i = 0; i < t->count; i++) {
    int on = 0;
    for (RX_OBI *f : t->fish[i].frames) on += State(f) == 1;
    EXPECT_EQ(on, 1);
  }
}

TEST_F(Fish, ScatterOnlyWhenFastAndNearThenGone) {
  const float fr[8] = {1, 0, 0, 0, 0, 0, 0, 0};
  RX_OBI *school = CreateFishSchool(box_, 20, 1.0f, fr, nullptr);
  FishSchool *s = FishSchoolOf(school);
  ASSERT_NE(s, nullptr);
  PlayerState.Velocity[0] = 100.0f;  // not above 100
  // Speed is tested strictly: 100 does nothing even at distance 10. At 101 the distance of 3500
  // still refuses. The following frame lets the school measure its own distance to the player, who
  // is near, and the flight begins.
  EXPECT_EQ(ScatterFish(s, 10.0f), 0);
  PlayerState.Velocity[0] = 101.0f;
  EXPECT_EQ(ScatterFish(s, 3500.0f), 0);
  Frame(0.1f);
  EXPECT_EQ(s->state, 2);  // near: the school flees
  const float fled = s->flee_start;
  EXPECT_EQ(s->speed, 5500.0f);
  while (GameClock - fled < 4.9f) Frame(0.1f);
  // The school's carrier counts as a HUD3D instance. The loop ends between 4.9 and 5.0 s after the
  // flight began, with the school still there; the 0.2 s frame then passes 5 s and everything is
  // removed.
  EXPECT_EQ(CountInstances("HUD3D"), 1);
  Frame(0.2f);
  EXPECT_EQ(CountInstances("HUD3D"), 0);  // fish and school removed
}

TEST_F(Fish, DrawnAndMovedOnlyUnderWaterWithinReach) {
  const float fr[8] = {1, 0, 0, 0, 0, 0, 0, 0};
  RX_OBI *school = CreateFishSchool(box_, 10, 1.0f, fr, nullptr);
  FishSchool *s = FishSchoolOf(school);
  const float centre = s->centre[0];
  PlayerState.Zone = 1;
  Frame(0.5f);
  int draw = -1;
  RX_obi_inq_draw_state(school, &draw);
  EXPECT_EQ(draw, 0);
  // The centre is the sign of movement. It stays put while the player is above the water and again
  // when the player is under water but far out of reach, and changes once both conditions hold.
  EXPECT_EQ(s->centre[0], centre);
  PlayerState.Zone = 2;
  PlayerState.Position[0] = 10000000.0f;
  Frame(0.5f);
  EXPECT_EQ(s->centre[0], centre);
  PlayerState.Position[0] = 0.0f;
  Frame(0.5f);
  RX_obi_inq_draw_state(school, &draw);
  EXPECT_EQ(draw, 1);
  EXPECT_NE(s->centre[0], centre);
  // The school keeps to its box. Its carrier stays unturned at the origin:
  // the fish stand at their places in the world and each turns itself, so
  // a turned carrier would swing them all about the origin.
  for (int i = 0; i < 600; i++) {
    Frame(0.05f);
    for (int a = 0; a < 3; a++) {
      EXPECT_GE(s->centre[a], box_[a] - 1.0f);
      EXPECT_LE(s->centre[a], box_[a + 3] + 1.0f);
    }
    // Set to 1 so that a rotation that was not written fails the check below instead of passing as
    // zero.
    float turn[3] = {1, 1, 1};
    RX_obi_inq_rotation(school, turn);
    for (float v : turn) ASSERT_EQ(v, 0.0f) << "frame " << i;
  }
}

TEST_F(Fish, SchoolsByDetail) {
  EXPECT_EQ(WaterFishSchoolCount(4), 29);
  EXPECT_LT(WaterFishSchoolCount(0), WaterFishSchoolCount(2));
  EffectsDetailLevel = 4;
  EXPECT_EQ(PlaceFishSchools(), 29);
}

// ---------------------------------------------------------------------------
// Base
// ---------------------------------------------------------------------------

TEST_F(WaterParts, GunAimTurnsAtItsRateAndClampsItsPitch) {
  WaterGun g{};
  g.pitch_rate = g.heading_rate = 1.5f;
  WaterGunAim(&g, -1.0f, 3.0f, 0.1f);
  // Both angles start at 0 and turn at 1.5 a second, so 0.1 s gives a step of 0.15 towards the
  // target whatever the distance still to go.
  EXPECT_NEAR(g.pitch, -0.15f, 1e-5f);
  EXPECT_NEAR(g.heading, 0.15f, 1e-5f);
  // Ten seconds are more than the 2 s the heading needs to cover 3.0. The pitch target of -1 lies
  // beyond the gun's range, so the pitch stops at its limit, while the heading arrives.
  for (int i = 0; i < 100; i++) WaterGunAim(&g, -1.0f, 3.0f, 0.1f);
  EXPECT_FLOAT_EQ(g.pitch, WGUN_PITCH_MIN);
  EXPECT_NEAR(g.heading, 3.0f, 1e-5f);
  // Across pi the short way round.
  WaterGunAim(&g, 2.0f, -3.0f, 0.1f);
  // From 3.0 to -3.0 the short way leads across pi and is about 0.28 long, against 6.0 back
  // through zero. The absolute value accepts the heading whether it is kept at 3.15 or wrapped to
  // -3.13; a turn the wrong way would give 2.85.
  EXPECT_GT(std::fabs(g.heading), 3.0f);
  for (int i = 0; i < 100; i++) WaterGunAim(&g, 2.0f, -3.0f, 0.1f);
  EXPECT_FLOAT_EQ(g.pitch, WGUN_PITCH_MAX);
}

// Fixture with the whole target complex: four tanks, four radiators and their intact and broken
// looks, the wall shields, the gun and its shield. gun_ and g_ are the gun object and the state
// behind its actor record; both are good until the gun is removed.
class Base : public WaterParts {
 protected:
  void SetUp() override {
    WaterParts::SetUp();
    std::vector<std::string> t;
    for (const char *fmt : {"tnk%02d", "exp%02d", "good%02d", "r%02d", "a%02d"})
      for (const std::string &s : Numbered(fmt, 1, 4)) t.push_back(s);
    t.push_back("r05");  // numbers outside 1 to 4 are no targets
    t.push_back("tnk00");
    Model("WINTTRGT", t);
    Model("WSHIELD", Numbered("sh%d", 0, 3));
    Model("WGUN", {"off", "base", "xro", "yro", "flash", "yy1", "yy2", "recoil"});
    Model("PORTALS", {"p"});
    Model("SUB_SHIELD", {"dome"});
    ASSERT_EQ(CreateWallShields(), 1);
    ASSERT_EQ(CreateWaterGun(), 1);
    ASSERT_EQ(CreateTargetComplex(), 1);
    gun_ = WaterBase.gun;
    g_ = WaterGunOf(ActorRecordOf(gun_));
    ASSERT_NE(g_, nullptr);
  }
  // Calls the hit callback for one part with that part's own record. Nothing is taken off the hit
  // points here, in contrast to the rig and wreck cases, so what builds up between two hits on a
  // radiator is the work of WaterTargetHit.
  int Hit(const char *part, int damage) {
    RX_OBI *p = WaterPart(WaterBase.target, part);
    EXPECT_NE(p, nullptr) << part;
    return WaterTargetHit(p, nullptr, ActorRecordOf(p), nullptr, damage, nullptr);
  }
  RX_OBI *gun_ = nullptr;
  WaterGun *g_ = nullptr;
};

TEST_F(Base, RadiatorsAndTanksCountOnceAndAllEightStartTheSweep) {
  EXPECT_EQ(g_->modes, WGUN_SWEEP);
  // Four radiators and four tanks. The two extra parts, r05 and tnk00, exist in the model but must
  // neither count nor react.
  EXPECT_EQ(WaterBase.remaining, 8);
  EXPECT_EQ(Hit(".../r05", 5000), 0);
  EXPECT_EQ(Hit(".../tnk00", 5000), 0);
  EXPECT_EQ(WaterBase.remaining, 8);
  Hit(".../r01", 1000);
  EXPECT_FLOAT_EQ(WaterBase.marker_option[0], 13.0f);
  Hit(".../r01", 1000);
  EXPECT_EQ(WaterBase.radiator_broken[0], 1);
  EXPECT_EQ(WaterBase.remaining, 7);
  const int score = RunningScore;
  Hit(".../r01", 5000);  // broken already: nothing changes
  EXPECT_EQ(WaterBase.remaining, 7);
  EXPECT_EQ(RunningScore, score);
  Hit(".../tnk02", 10);  // a tank before its radiator counts both
  EXPECT_EQ(WaterBase.remaining, 5);
  EXPECT_EQ(WaterBase.radiator_broken[1], 1);
  EXPECT_FLOAT_EQ(WaterBase.broken_tanks, 1.0f);
  EXPECT_NE(WaterBase.leak, nullptr);
  EXPECT_EQ(State(WaterPart(WaterBase.target, ".../exp02")), 1);
  EXPECT_EQ(State(WaterPart(WaterBase.target, ".../good02")), 0);
  Hit(".../tnk02", 10);
  EXPECT_EQ(WaterBase.remaining, 5);
  // Radiator 1 is already broken, so this tank takes off one, from 5 to 4, where tank 2 with its
  // whole radiator took off two.
  Hit(".../tnk01", 10);
  EXPECT_EQ(WaterBase.remaining, 4);
  // Each of these tanks takes its radiator along, so the count falls 4, 2, 0 within this loop. The
  // radiator hits that follow strike broken parts and must not push it below zero.
  for (const char *p : {".../tnk03", ".../tnk04"}) Hit(p, 10);
  for (const char *p : {".../r03", ".../r04"}) Hit(p, 3000);
  EXPECT_EQ(WaterBase.remaining, 0);
  // Reaching zero drops the last wall shield and takes away the gun's aim and immunity, leaving it
  // sweeping.
  EXPECT_EQ(g_->modes & (WGUN_AIM | WGUN_IMMUNE), 0);
  EXPECT_NE(g_->modes & WGUN_SWEEP, 0);
  EXPECT_EQ(State(WaterPart(WaterBase.wshield, ".../sh3")), 0);
}

TEST_F(Base, GunSweepsWhenIdleAndFiresOnceOnTarget) {
  const float base = g_->heading;
  Frame(0.5f);
  EXPECT_GT(g_->heading, base);
  Frame(0.6f);  // the swing out ends after 1 s
  // 0.5 + 0.6 s passes the 1 s of the outward swing, which is 0.2618 radians or 15 degrees. The
  // way back is a third of that, 5 degrees, so the gun drifts round over several swings instead of
  // returning to its start.
  EXPECT_NEAR(g_->heading, base + 0.2618f, 1e-3f);
  Frame(0.6f);  // and the swing back after 0.5 s more
  EXPECT_NEAR(g_->heading, base + 0.2618f - 0.08727f, 1e-3f);
  EXPECT_EQ(CountInstances("BULET"), 0);
  // Aiming and firing at a player in its zone.
  SetWaterGunModes(gun_, 1, 1, 1, -1, 0);
  PlayerState.Zone = 1;
  PlayerState.Position[0] = 3000.0f;
  PlayerState.Position[1] = 500.0f;
  PlayerState.Position[2] = 3000.0f;
  // Steps until the first shell appears, for 3 s at most. Stopping in that very frame matters,
  // because the checks below ask whether the gun was on target when it fired.
  for (int i = 0; i < 90 && CountInstances("BULET") == 0; i++) Frame(1.0f / 30.0f);
  EXPECT_EQ(CountInstances("BULET"), 1);  // the shell
  float tp = 0, th = 0;
  WaterGunTarget(gun_, PlayerState.Position, &tp, &th);
  EXPECT_NEAR(g_->heading, th, WGUN_ON_TARGET);
  EXPECT_NEAR(g_->pitch, tp, WGUN_ON_TARGET);
  // At factor 2.0 the period is 1.6 s, so one further frame of 1/30 s must not bring a second
  // shell.
  Frame(1.0f / 30.0f);
  EXPECT_EQ(CountInstances("BULET"), 1);  // the fire period is 0.8 x factor
}

TEST_F(Base, LeakDamageGrowsWithBrokenTanks) {
  OptionDifficulty = 1.0f;
  // The rate rises evenly from 120 with no broken tank to 750 with four, 157.5 a tank: 120 + 2 x
  // 157.5 = 435. The result is divided by the difficulty factor, which is 1.0 here.
  EXPECT_FLOAT_EQ(WaterLeakRate(0), 120.0f);
  EXPECT_FLOAT_EQ(WaterLeakRate(4), 750.0f);
  EXPECT_FLOAT_EQ(WaterLeakRate(2), 435.0f);
}

// The leak made by the first broken tank takes energy each frame while the
// player is in its box, more with every broken tank, none outside it.
TEST_F(Base, LeakCallbackHurtsInsideItsBoxByBrokenTanks) {
  Hit(".../tnk01", 10);
  ASSERT_NE(WaterBase.leak, nullptr);
  PlayerState.Active = 1;
  // Far more energy than the four steps can take, so the loss is not cut short by reaching zero.
  PlayerState.MaxEnergy = PlayerState.Energy = 100000;
  const float inside[3] = {-156000.0f, 7000.0f, -51500.0f};
  std::memcpy(PlayerState.Position, inside, sizeof inside);
  struct Step {
    const char *tank;  // broken before the frame, or none
    bool inside;
    float dt;
  };
  for (const Step st : {Step{nullptr, true, 0.1f}, Step{".../tnk02", true, 0.1f},
                        Step{nullptr, false, 0.5f}, Step{nullptr, true, 0.02f}}) {
    if (st.tank) Hit(st.tank, 10);
    PlayerState.Position[0] = st.inside ? inside[0] : -140000.0f;
    const int before = PlayerState.Energy;
    Frame(st.dt);
    // Taken from the clocks rather than from st.dt, so the truncation to whole points matches. One
    // tank at factor 2.0 gives 138.75 x 0.1 = 13.875, hence 13. The 0.5 s spent outside are not
    // made up afterwards: the last step costs 217.5 x 0.02 = 4.35, hence 4.
    const float dt = GameClock - PreviousGameClock;
    const int want = st.inside ? int(dt * WaterLeakRate(WaterBase.broken_tanks)) : 0;
    EXPECT_EQ(before - PlayerState.Energy, want) << WaterBase.broken_tanks << " " << st.inside;
  }
  // At factor 2.0 with two tanks broken: 217.5 a second, 21 in 0.1 s.
  EXPECT_FLOAT_EQ(WaterLeakRate(2), 217.5f);
}

// The radar box raises the alarm (a 1.3 s light fade) and wakes the
// building's laser gun 2 s later in mission time; a gun destroyed before
// then is never reached.
TEST_F(Base, AlarmWakesTheLaserGunTwoSecondsLaterUnlessItIsGone) {
  Model("LASGUN", {"mov"});
  for (bool destroyed_first : {false, true}) {
    SCOPED_TRACE(destroyed_first ? "destroyed first" : "standing");
    // The second pass needs a fresh start: without these resets the alarm would still be on and
    // the old triggers would still be there.
    ClearTriggers();
    WaterBase.alarm = 0;
    LightFadeActive = 0;
    // Makes mission time and the game clock differ by a known amount. A wake-up set in one and
    // compared in the other would be 40 s off, which equal clocks would hide.
    MissionStartTime = GameClock - 40.0f;  // the level began 40 s ago
    ASSERT_EQ(CreateRadarBuilding(), 1);
    RX_OBI *laser = WaterBase.laser;
    ASSERT_NE(laser, nullptr);
    ActorRecord *r = ActorRecordOf(laser);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->Passive, 1);  // asleep until the alarm
    if (destroyed_first) {
      RemoveObject(laser);  // the unit code tells the level it went
      EXPECT_EQ(WaterBase.laser, nullptr);
    }
    PlayerState.Position[0] = -149000.0f;  // inside the radar's box
    PlayerState.Position[1] = 7000.0f;
    PlayerState.Position[2] = -48500.0f;
    Frame(0.1f);
    EXPECT_EQ(WaterBase.alarm, 1);
    EXPECT_EQ(LightFadeActive, 1);
    const float fade_start = LightFade.start;
    EXPECT_FLOAT_EQ(LightFade.duration, 1.3f);
    Frame(0.1f);
    EXPECT_EQ(LightFade.start, fade_start);  // the alarm starts once
    // With the frame above this makes 1.9 s since the alarm, and the gun must still be asleep. The
    // 0.15 s frame then goes past 2 s. In the pass without a gun the same moment must go by
    // without touching the removed object.
    for (int i = 0; i < 18; i++) Frame(0.1f);  // 1.9 s after the alarm
    if (!destroyed_first) {
      EXPECT_EQ(r->Passive, 1);
    }
    Frame(0.15f);
    if (!destroyed_first) {
      EXPECT_EQ(r->Passive, 0);  // awake
      EXPECT_EQ(WaterBase.laser, laser);
      RemoveObject(laser);
    }
    EXPECT_EQ(WaterBase.laser, nullptr);
    EXPECT_EQ(Water.relaunch, 1);
  }
}

// An alarm runs as long as its light fade; a player still in the box
// after that sets off the next one, one who has left does not.
TEST_F(Base, AlarmSoundsAgainOnceItHasEnded) {
  ClearTriggers();
  WaterBase.alarm = 0;
  LightFadeActive = 0;
  MissionStartTime = GameClock - 40.0f;
  ASSERT_EQ(CreateRadarBuilding(), 1);
  const float box[3] = {-149000.0f, 7000.0f, -48500.0f};  // the radar's box, in both alarm boxes
  std::memcpy(PlayerState.Position, box, sizeof box);
  Frame(0.1f);
  ASSERT_EQ(WaterBase.alarm, 1);
  const float first = WaterBase.alarm_start;
  struct Step {
    float dt;
    bool inside, again;
  };
  // The fade lasts 1.3 s. At 1.1 s the alarm still runs, at 1.4 s it has ended and starts anew.
  // The third step outlasts the second alarm with the player outside, so nothing starts; the
  // fourth, back inside, sets it off at once.
  for (const Step st : {Step{1.1f, true, false}, Step{0.3f, true, true},
                        Step{1.4f, false, false}, Step{0.1f, true, true}}) {
    PlayerState.Position[0] = st.inside ? box[0] : -120000.0f;
    const float before = WaterBase.alarm_start;
    Frame(st.dt);
    EXPECT_EQ(WaterBase.alarm_start != before, st.again) << GameClock - first;
    if (st.again) {
      EXPECT_EQ(LightFade.start, GameClock);
    }
  }
}

TEST_F(Base, OnlyThePlayersBigAreaBlastBreaksTheGunShield) {
  RX_OBI *shield = WaterBase.sub_shield;
  ActorRecord *r = ActorRecordOf(shield);
  ASSERT_NE(r, nullptr);
  SegmentHit contact{};
  // One condition is broken at a time: a contact point marks a projectile, 4500 is not above the
  // limit, and a null shooter is not the player. Every call returns 0, so the flash time is what
  // tells a refused hit from an accepted one.
  EXPECT_EQ(GunShieldHit(shield, nullptr, r, &contact, 100000, vehicle_), 0);  // a projectile
  EXPECT_EQ(WaterBase.shield_flash, 0.0f);
  EXPECT_EQ(GunShieldHit(shield, nullptr, r, nullptr, 4500, vehicle_), 0);
  EXPECT_EQ(WaterBase.shield_flash, 0.0f);
  EXPECT_EQ(GunShieldHit(shield, nullptr, r, nullptr, 9000, nullptr), 0);  // not the player's
  EXPECT_EQ(WaterBase.shield_flash, 0.0f);
  EXPECT_EQ(GunShieldHit(shield, nullptr, r, nullptr, 4501, vehicle_), 0);
  // The accepted hit starts a delay. The gun is enabled and aims at once, but the shield is still
  // there after 1 s and is gone after 2.1 s, and the gun has its fire mode by then.
  EXPECT_EQ(WaterBase.shield_flash, GameClock);
  EXPECT_EQ(g_->enabled, 1);
  EXPECT_NE(g_->modes & WGUN_AIM, 0);
  Frame(1.0f);
  EXPECT_EQ(CountInstances("SUB_SHIELD"), 1);
  Frame(1.1f);
  EXPECT_EQ(CountInstances("SUB_SHIELD"), 0);
  EXPECT_NE(g_->modes & WGUN_FIRE, 0);
}

TEST_F(Base, GunTakesDamageUntilDestroyedThenOpensThePortal) {
  ActorRecord *r = ActorRecordOf(gun_);
  EXPECT_EQ(r->HitPoints, 25000);
  // Only the fourth mode is changed, the one for immunity. While it is 1 even 100000 points leave
  // the gun standing; the next two calls then use the same record with it switched off.
  SetWaterGunModes(gun_, -1, -1, -1, 1, -1);
  EXPECT_EQ(WaterGunHit(gun_, nullptr, r, nullptr, 100000, nullptr), 0);  // immune
  SetWaterGunModes(gun_, -1, -1, -1, 0, -1);
  EXPECT_EQ(WaterGunHit(gun_, nullptr, r, nullptr, 1000, nullptr), 1);
  EXPECT_EQ(WaterGunHit(gun_, nullptr, r, nullptr, 30000, nullptr), 0);
  EXPECT_EQ(g_->destroyed, 2);
  EXPECT_EQ(CountInstances("PORTALS"), 1);
  EXPECT_EQ(State(g_->off), 1);
  // A hit on the wreckage must neither open a second portal nor score again; the total below is
  // for one destruction.
  EXPECT_EQ(WaterGunHit(gun_, nullptr, r, nullptr, 30000, nullptr), 0);
  EXPECT_EQ(RunningScore, 350000);
}

TEST_F(Base, LaserWakesOnlyWhileItsPointerIsSet) {
  // A local object plays the gun's part. WaterLaserGone has to clear the pointer, since a later
  // wake-up would otherwise follow it to an object that has ended with this case.
  RX_OBI fake_gun{};
  WaterBase.laser = &fake_gun;
  WaterLaserGone(&fake_gun);
  EXPECT_EQ(WaterBase.laser, nullptr);
  EXPECT_EQ(WaterLaserWake(nullptr, 0), 0);  // reaches no removed gun
}

// ---------------------------------------------------------------------------
// Battle subs and scenery
// ---------------------------------------------------------------------------

TEST_F(WaterParts, BattleSubsBeforeTheLeaderSails) {
  Model("WATFLR", {"not"});
  RX_OBI *floor = nullptr;
  RX_obi_instance_by_name("WATFLR", &floor);
  RX_scn_add_object(MainScene, floor);
  struct Case {
    float factor;
    int total, placed;
  };
  for (const Case c : {Case{2.0f, 3, 1}, Case{1.5f, 4, 2}, Case{1.0f, 6, 2}}) {
    OptionDifficulty = c.factor;
    // The previous pass ended with this part hidden, so it is shown again before the next count
    // starts.
    RX_obi_set_state(WaterPart(floor, ".../not"), 1);
    WaterSubs = BattleSubState{};
    Water.hint_028 = 0;
    EXPECT_EQ(WaterBattleSubTotal(c.factor), c.total);
    // A call without a registry entry sets the chain up: it fills in the number remaining, makes
    // the spawner and places the first subs. Real kills come through the registry, as in the loop
    // below.
    BattleSubDestroyed(nullptr, -1);
    EXPECT_EQ(WaterSubs.remaining, c.total);
    SubSpawner *s = SubSpawnerOf(WaterSubs.spawner);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->released, c.placed);
    for (int k = 1; k <= c.total; k++) {
      RX_OBI *sub = Place("THING", 0, 0, 0);
      // Any object registered under this name with this callback counts as a battle sub. Removing
      // it runs BattleSubDestroyed, which is how the chain learns of a kill. The way out in the
      // floor opens at the last one: at factor 2.0 after kill 3, not after 2.
      RegisterObject(sub, "MINI_SUB_BATTLE", BattleSubDestroyed);
      RemoveObject(sub);
      EXPECT_EQ(State(WaterPart(floor, ".../not")), k == c.total ? 0 : 1) << c.factor << " " << k;
    }
    EXPECT_EQ(Water.hint_028, 1);
    // Looked up with its id because the pointer alone cannot tell whether the spawner has gone. No
    // frame runs in this case, so the subs it owes pile up in waiting, one fewer than the kills.
    if (SubSpawner *left = SubSpawnerOf(GameInstanceLive(WaterSubs.spawner, WaterSubs.spawner_id))) {
      EXPECT_EQ(left->waiting, c.total - 1);
      RemoveObject(WaterSubs.spawner);
    }
  }
}

TEST_F(WaterParts, SpawnerStopsAtTheTotalAndLaterKillsAreSafe) {
  Model("MINI_SUB2", {"h"});
  struct Case {
    float factor;
    int total;  // 2 of them placed by Init
  };
  for (const Case c : {Case{1.5f, 4}, Case{1.0f, 6}}) {
    SCOPED_TRACE(c.factor);
    OptionDifficulty = c.factor;
    WaterSubs = BattleSubState{};
    BattleSubDestroyed(nullptr, -1);
    SubSpawner *s = SubSpawnerOf(WaterSubs.spawner);
    ASSERT_NE(s, nullptr);
    // More than are left to come: with 2 placed, totals of 4 and 6 leave 2 and 4. The cap must
    // therefore come from the total. 40 frames of 0.5 s are 20 s, enough for four releases 4 s
    // apart.
    s->waiting = 5;
    for (int i = 0; i < 40; i++) Frame(0.5f);
    // The rest rise one every 4 s and the spawner goes at the total.
    EXPECT_EQ(GameInstanceLive(WaterSubs.spawner, WaterSubs.spawner_id), nullptr);
    RX_OBI *sub = Place("THING", 0, 0, 0);
    RegisterObject(sub, "MINI_SUB_BATTLE", BattleSubDestroyed);
    RemoveObject(sub);  // a kill after the spawner has gone
    // The late kill is still counted although the spawner that would answer it has gone.
    EXPECT_EQ(WaterSubs.remaining, c.total - 1);
    ResetLevelScene();
    ClearObjectRegistry();
  }
}

TEST_F(WaterParts, SubsRiseFromTheHoleAsBattleSubs) {
  ASSERT_EQ(InDir(ImportMiniSub), 1);
  OptionDifficulty = 1.0f;
  BattleSubDestroyed(nullptr, -1);
  SubSpawner *s = SubSpawnerOf(WaterSubs.spawner);
  ASSERT_NE(s, nullptr);
  s->waiting = 1;
  Frame(2.0f);
  EXPECT_EQ(CountInstances("MINI_SUB"), 0);  // 4 s between releases
  Frame(2.5f);
  ASSERT_EQ(CountInstances("MINI_SUB"), 1);
  EXPECT_EQ(s->waiting, 0);
  // Two were placed at the start at factor 1.0, and this is the third. The sub needs a further 4 s
  // to rise and is not registered as a battle sub until then, so shooting rules tied to that name
  // do not apply on the way up.
  EXPECT_EQ(s->released, 3);
  Frame(2.0f);
  int battle = 0;
  for (int i = 0; i < RegistryCount; i++) battle += !std::strcmp(Registry[i].Name, "MINI_SUB_BATTLE");
  EXPECT_EQ(battle, 0);  // still rising
  Frame(2.5f);
  for (int i = 0; i < RegistryCount; i++) battle += !std::strcmp(Registry[i].Name, "MINI_SUB_BATTLE");
  EXPECT_EQ(battle, 1);
  EXPECT_EQ(CountInstances("MINI_SUB"), 1);  // the rising model made way for the real one
}

TEST_F(WaterParts, CavitateLaunchesAfterThreeAndTwentySecondsAndNotAfterItsEnd) {
  ASSERT_EQ(InDir([] { return ImportSub(1); }), 1);
  Model("WSHIELD", Numbered("sh%d", 0, 3));
  ASSERT_EQ(LaunchCavitate(1), 1);
  RX_OBI *sub = WaterBase.cavitate;
  ASSERT_NE(sub, nullptr);
  // Refused while the first launch is under way, so a second call cannot replace the sub or its
  // timer.
  EXPECT_EQ(LaunchCavitate(0), 0);  // one launch at a time
  Frame(3.1f);
  EXPECT_EQ(WaterBase.cavitate_phase, 1);
  float p[3];
  RX_obi_inq_position(sub, p);
  EXPECT_FLOAT_EQ(p[0], -161911.0f);  // held at its launch place
  // 3.1 + 19 = 22.1 s, still short of the 3 + 20 s of the launch. The 1.1 s frame after that
  // reaches 23.2 s, when the sub sails and its timer object is gone.
  for (int i = 0; i < 19; i++) Frame(1.0f);
  EXPECT_EQ(WaterBase.cavitate_phase, 1);
  Frame(1.1f);
  EXPECT_EQ(WaterBase.cavitate_phase, 2);
  EXPECT_EQ(GameInstanceLive(WaterBase.launch_timer, WaterBase.launch_timer_id), nullptr);
  EXPECT_EQ(ActorRecordOf(sub)->HitPoints, 50000);
  // Destroyed, then the alarm's relaunch: nothing happens.
  CavitateDestroyed(sub);
  EXPECT_EQ(WaterBase.cavitate, nullptr);
  EXPECT_EQ(LaunchCavitate(0), 0);
  EXPECT_EQ(RunningScore, 100000);
}

TEST_F(WaterParts, DinghiesAtCornersAndAlongEdges) {
  Model("DINGY", {"d"});
  // One at each of the four corners and seven along each of the four edges make 32. With 0 the
  // corners remain.
  EXPECT_EQ(PlaceDinghies(7), 4 + 4 * 7);
  EXPECT_EQ(CountInstances("HUD3D"), 4);  // one group an edge
  EXPECT_EQ(PlaceDinghies(0), 4);
}

TEST_F(WaterParts, ParticlesComeBackBeyondThreeThousand) {
  RX_OBI *p = Place("HUD3D", 0, 0, 0);
  PlayerState.Position[0] = 2000.0f;
  ParticleCallback(p, nullptr);
  float at[3];
  RX_obi_inq_position(p, at);
  EXPECT_EQ(at[0], 0.0f);  // near enough: it only drifts
  EXPECT_LE(std::fabs(at[1]), 0.5f);
  PlayerState.Position[0] = 3100.0f;
  ParticleCallback(p, nullptr);
  RX_obi_inq_position(p, at);
  // Measured from the player's new place, not from the origin. A particle left more than 3000
  // behind is put back around the player, at least 1500 off so that it does not appear close by.
  const float d = std::sqrt((at[0] - 3100.0f) * (at[0] - 3100.0f) + at[1] * at[1] + at[2] * at[2]);
  EXPECT_GE(d, 1500.0f - 1.0f);
  EXPECT_LE(d, 4200.0f);
}

TEST_F(WaterParts, SharksCircleAndPathSharksNeedDetail) {
  Model("SHARKANI", Numbered("shark%02d", 0, 7));
  Model("SGLANIM", Numbered("sgl%02d", 0, 7));
  // Shark A circles the wreck in the draw pass, shark B the far bay every
  // frame: radius, height and heading along the circle.
  struct Circle {
    int (*create)();
    int (*hook)(RX_OBI *, void *);
    float cx, cz, radius, y, rate, heading_offset;
  };
  const Circle circles[] = {
      {CreateCircleSharkA, CircleSharkADraw, -97854.0f, 38494.0f, 5000.0f, 5864.9f, 0.1f,
       3.0f * 3.14159265f / 2.0f},
      {CreateCircleSharkB, CircleSharkBCallback, -152956.0f, 28348.0f, 13600.0f, 839.0f, -0.1f,
       3.14159265f / 2.0f}};
  for (const Circle &c : circles) {
    // Both sharks share one model name, and the lookup by name could otherwise return the shark of
    // the previous circle.
    ResetLevelScene();
    ASSERT_EQ(c.create(), 1);
    RX_OBI *shark = nullptr;
    RX_obi_inq_by_name("SHARKANI", &shark);
    ASSERT_NE(shark, nullptr);
    for (float t : {100.0f, 137.5f}) {
      // With both clocks equal no time has passed for the frame, so the place must follow from the
      // clock alone. At 100 s shark A stands at angle 10 and shark B at -10, one circling against
      // the other.
      GameClock = PreviousGameClock = t;
      c.hook(shark, nullptr);
      const float a = t * c.rate;
      float p[3], rot[3];
      RX_obi_inq_position(shark, p);
      RX_obi_inq_rotation(shark, rot);
      EXPECT_NEAR(p[0], std::sin(a) * c.radius + c.cx, 1.0f) << c.radius;
      EXPECT_NEAR(p[2], std::cos(a) * c.radius + c.cz, 1.0f) << c.radius;
      EXPECT_FLOAT_EQ(p[1], c.y);
      EXPECT_NEAR(rot[1], a + c.heading_offset, 1e-4f);
    }
    // Paused, it stays where it is.
    PauseFlag = 1;
    // Ten seconds would turn either shark by one radian, so a hook that ignored the pause would
    // move it visibly.
    GameClock += 10.0f;
    float before[3], after[3];
    RX_obi_inq_position(shark, before);
    c.hook(shark, nullptr);
    RX_obi_inq_position(shark, after);
    EXPECT_EQ(before[0], after[0]);
    PauseFlag = 0;
  }
  ResetLevelScene();
  // Two paths of each kind, the third slot empty: gliders at any detail,
  // path sharks only above detail 0, each riding its own path.
  PathFollower *paths[4] = {};
  for (PathFollower *&p : paths) {
    ASSERT_EQ(NewPath(&p), 0);
    const float a[3] = {0, 0, 0}, b[3] = {1000, 0, 0}, angles[3] = {0, 0, 0};
    AddPathKey(p, a, angles, 0.0f, 0);
    AddPathKey(p, b, angles, 10.0f, 0);
  }
  Water.glide_paths[0] = paths[0];
  Water.glide_paths[1] = paths[1];
  Water.shark_paths[0] = paths[2];
  Water.shark_paths[1] = paths[3];
  struct Case {
    int detail, gliders, sharks;
  };
  for (const Case c : {Case{0, 2, 0}, Case{2, 2, 2}, Case{4, 2, 2}}) {
    SCOPED_TRACE(c.detail);
    EffectsDetailLevel = c.detail;
    EXPECT_EQ(CreateGliders(), c.gliders);
    EXPECT_EQ(CreatePathSharks(), c.sharks);
    EXPECT_EQ(CountInstances("SGLANIM"), c.gliders);
    EXPECT_EQ(CountInstances("SHARKANI"), c.sharks);
    for (int i = 0; i < 4; i++) {
      if (i >= 2 && c.sharks == 0) continue;
      RX_OBI *rider = nullptr;
      GetPathObject(paths[i], &rider);
      ASSERT_NE(rider, nullptr) << i;
      EXPECT_EQ(IsPathPlaying(paths[i]), 1);
      EXPECT_FLOAT_EQ(paths[i]->Speed, i < 2 ? 0.4f : 0.5f);
      EXPECT_EQ(paths[i]->Loops, 100000);
      RX_OBD *d = nullptr;
      char name[RX_NAME_SIZE] = "";
      RX_obi_inq_definition(rider, &d);
      RX_obd_inq_name(d, name);
      EXPECT_STREQ(name, i < 2 ? "SGLANIM" : "SHARKANI");
    }
    ResetLevelScene();
  }
  for (PathFollower *p : paths) DeletePath(p);
  // The level state still holds the deleted paths. Clearing the slots keeps WaterReset, which
  // TearDown runs next, from meeting them.
  for (PathFollower *&p : Water.glide_paths) p = nullptr;
  for (PathFollower *&p : Water.shark_paths) p = nullptr;
}

TEST_F(WaterParts, BaseZonesAndTheDome) {
  struct Case {
    float p[3];
    int zone;
  };
  const Case cases[] = {{{-160000, 7000, -50000}, 1}, {{-150000, 7000, -45000}, 1},
                        {{-156000, 9000, -51000}, 2}, {{-156350, 9500, -51670}, 2},
                        {{-100000, 7000, 0}, 0},      {{-160000, 5919.9f, -50000}, 0},
                        {{-156350, 12000, -40000}, 0}};
  for (const Case &c : cases) EXPECT_EQ(WaterBaseZone(c.p), c.zone) << c.p[0] << " " << c.p[1];
  // What shows where: the halls hide the outside and the surface; WINT
  // shows in zone 2, WINTNOT only from the dome; above the water the
  // outside comes back.
  for (const char *n : {"WINT", "WINTNOT", "SURFACE", "ISLAND"}) {
    Model(n, {"p"});
    RX_OBI *o = nullptr;
    RX_obi_instance_by_name(n, &o);
    RX_scn_add_object(MainScene, o);
  }
  struct Shown {
    float p[3];
    int wint, wintnot, surface, island;
  };
  // The rows run in this order on the same four objects, so they also check the way back: the
  // surface and the island hidden by the first row must reappear in the second, and WINTNOT,
  // hidden there, must return in the dome.
  const Shown shown[] = {{{-160000, 7000, -50000}, 1, 1, 0, 0},   // the halls
                         {{-158000, 9000, -53000}, 1, 0, 1, 1},   // the hall above, not the dome
                         {{-151350, 12000, -51670}, 1, 1, 1, 1},  // the dome
                         {{-100000, 7000, 0}, 0, 0, 1, 1}};       // outside, above the water
  for (const Shown &c : shown) {
    std::memcpy(PlayerState.Position, c.p, sizeof c.p);
    EXPECT_EQ(WaterBaseVisibility(1), 1);
    EXPECT_EQ(State(WaterFind("WINT")), c.wint) << c.p[0];
    EXPECT_EQ(State(WaterFind("WINTNOT")), c.wintnot) << c.p[0];
    EXPECT_EQ(State(WaterFind("SURFACE")), c.surface) << c.p[0];
    EXPECT_EQ(State(WaterFind("ISLAND")), c.island) << c.p[0];
  }
  EXPECT_TRUE(WaterInDome(shown[2].p));
  EXPECT_FALSE(WaterInDome(shown[1].p));
}

TEST_F(WaterParts, BuildingChunksByStrength) {
  struct Case {
    int hp, max, chunks;
  };
  // Twelve chunks for 12000 points make about one for each 1000 lost, but the last comes early:
  // 901 points left give 11 and 900 give 12. One lost point shows none. At zero or below the
  // result stays 12, the number of chunks there are.
  for (const Case c : {Case{12000, 12000, 0}, Case{11999, 12000, 0}, Case{11800, 12000, 1}, Case{6000, 12000, 6},
                       Case{900, 12000, 12}, Case{901, 12000, 11}, Case{0, 12000, 12},
                       Case{-50, 12000, 12}})
    EXPECT_EQ(WaterBuildingChunks(c.hp, c.max), c.chunks) << c.hp;
}

// The radar building crumbles chunk by chunk as it takes hits and leaves
// its ruin; it takes the damage until it handles its own destruction.
TEST_F(WaterParts, BuildingCrumblesByHitsAndLeavesItsRuin) {
  OptionDifficulty = 1.0f;
  std::vector<std::string> parts = Numbered("c%02d", 1, 12);
  for (const char *p : {"whatslef", "cment", "rd1", "rd2"}) parts.push_back(p);
  Model("WBUILD", parts);
  ASSERT_EQ(CreateWaterBuildings(), 1);
  RX_OBI *build = WaterFind("WBUILD");
  ASSERT_NE(build, nullptr);
  RX_OBI *cment = WaterPart(build, ".../cment");
  ActorRecord *r = ActorRecordOf(cment);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->HitPoints, 12000);
  EXPECT_EQ(State(WaterSubs.ruin), 0);
  // Counts the chunks now visible and skips a null entry. It reads the objects afresh at each
  // call, so it can be used before and after a hit.
  auto shown = [&] {
    int n = 0;
    for (int i = 0; i < 12; i++) n += WaterSubs.chunk[i] && State(WaterSubs.chunk[i]) == 1;
    return n;
  };
  EXPECT_EQ(shown(), 0);
  RX_OBI *parent = nullptr;
  RX_obi_inq_parent(WaterSubs.chunk[0], &parent);
  EXPECT_EQ(parent, cment);  // the chunks hang below the building's body
  EXPECT_EQ(BuildingHit(cment, nullptr, r, nullptr, 6000, nullptr), 1);
  r->HitPoints -= 6000;  // what the collision code does with a 1
  // No call was made since the hit returned, so BuildingHit itself worked out the strength after
  // the damage, 12000 - 6000, and showed six chunks although the record still held the old value.
  EXPECT_EQ(shown(), 6);
  EXPECT_EQ(Water.hint_031, 1);
  EXPECT_EQ(BuildingHit(cment, nullptr, r, nullptr, 7000, nullptr), 0);
  // Nothing is subtracted by the test after a 0, so the callback has to set the points to zero
  // itself. 7000 against the 6000 left must not leave a negative value.
  EXPECT_EQ(r->HitPoints, 0);
  EXPECT_EQ(shown(), 12);
  EXPECT_EQ(State(WaterSubs.ruin), 1);
  EXPECT_EQ(BuildingHit(cment, nullptr, r, nullptr, 100, nullptr), 0);  // a ruin takes no more
}

TEST_F(WaterParts, AmbienceByHeightAndDrift) {
  // The surface height itself, 5919.9, already counts as under water. The next change lies between
  // 5600 and 5599. Deeper down the drift decides: 0 gives 3, while 11 gives 2.
  EXPECT_EQ(WaterAmbienceFor(6000.0f, 0.0f), 0);
  EXPECT_EQ(WaterAmbienceFor(5919.9f, 0.0f), 1);
  EXPECT_EQ(WaterAmbienceFor(5600.0f, 0.0f), 1);
  EXPECT_EQ(WaterAmbienceFor(5599.0f, 0.0f), 3);
  EXPECT_EQ(WaterAmbienceFor(3000.0f, 11.0f), 2);
}

}  // namespace
