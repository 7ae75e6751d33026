// A newcomer's first seconds in each level, played by the Release program on
// the run command's world under input scripts this test writes: the main
// menu's code that opens every level, a single game at a chosen difficulty,
// the level, the start screen and the mission intro; then the player's own
// keys on the frame clock. The play log tells what happened: the enemies'
// hits, the pickups taken, the mission clock running out and the vehicle's
// pose every tick.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "krv_testing.h"
#include "level_world.h"

namespace {

namespace fs = std::filesystem;

// The game's clock moves 50 ms a frame: 20 frames a second.
constexpr int kSecond = 20;
// The frame of the fire press that ends the mission intro: the countdown
// (3, 2, 1, 0 a second apart, then play) starts there.
constexpr int kIntroEnd = 244;
constexpr int kPlay = kIntroEnd + 4 * kSecond + 6;

enum Difficulty { kEasy, kMedium, kHard };

// A level as the menus reach it and as a player meets its first wall.
struct Level {
  const char *name;
  std::vector<const char *> menu;  // keys in the level menu before the choice
  // Before the thrust: the frames a turn key (keypad 4 left, 6 right) is
  // held to face the nearest wall; 0 none.
  const char *turn_key;
  int turn_frames;
  int thrust_frames;  // thrust held, long enough to reach the wall and press on it
};

const Level kLevels[] = {
    {"prairie", {}, nullptr, 0, 0},
    {"water", {"Right", "Right"}, nullptr, 0, 0},
    {"tunnel", {"Down"}, nullptr, 0, 0},
    {"canyon", {"Down", "Right"}, nullptr, 0, 0},
    {"chicago", {"Down", "Right", "Right"}, nullptr, 0, 0},
};

// The levels whose start lies near walls: Tunnel's first bend straight
// ahead, and Canyon's western wall across the canyon's floor.
const Level kWalls[] = {
    {"tunnel", {"Down"}, nullptr, 0, 8 * kSecond},
    {"canyon", {"Down", "Right"}, "0x66", 24, 14 * kSecond},
};

void PrintTo(const Level &level, std::ostream *os) { *os << level.name; }

// The script's lines up to the end of the mission intro.
std::string MenuScript(const Level &level, Difficulty difficulty) {
  std::ostringstream s;
  krv_level::OpenEveryLevel(s);
  // The single game; the difficulty menu shows the options' choice
  // (medium), one up is easy, one down hard.
  s << "120 key down Return\n122 key up Return\n";
  if (difficulty == kEasy) s << "136 key down Up\n138 key up Up\n";
  if (difficulty == kHard) s << "136 key down Down\n138 key up Down\n";
  s << "150 key down Return\n152 key up Return\n";
  int frame = 170;
  for (const char *key : level.menu) {
    s << frame << " key down " << key << "\n" << frame + 2 << " key up " << key << "\n";
    frame += 8;
  }
  s << "200 key down Return\n202 key up Return\n";
  // The start screen takes the enter key, the mission intro ends on fire.
  s << "230 key down Return\n232 key up Return\n";
  s << kIntroEnd << " key down 0x60\n" << kIntroEnd + 2 << " key up 0x60\n";
  return s.str();
}

struct Pose {
  int frame;
  double x, y, z, pitch, yaw, roll;
};

// What the play log says of a respawn: where the vehicle came back, the
// objects switched on around it and the units within a gun's reach.
struct Thing {
  std::string name;
  double x, y, z;
};
struct Respawn {
  int frame;
  double x, y, z;
  std::vector<Thing> near, units;
};
// The vehicle in a tick of the watch after a respawn and what stood near.
struct Watch {
  int frame;
  double x, y, z;
  std::vector<Thing> near;
};

struct PlayLog {
  std::vector<Respawn> respawns;
  std::vector<Watch> watches;
  std::vector<Pose> poses;
  std::vector<std::pair<int, std::string>> hits;     // frame, shooter
  std::vector<std::pair<int, std::string>> pickups;  // frame, the pickup's model
  std::vector<std::pair<int, std::string>> kills;    // frame, what was destroyed
  std::vector<int> clock_outs;                       // frames the mission clock ran out
};

PlayLog ReadPlayLog(const std::string &path) {
  PlayLog log;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string word, colon, event, what;
    int frame = 0;
    if (!(words >> word >> frame >> colon >> event >> what) || word != "frame") continue;
    if (event == "pose") {
      Pose p{frame, 0, 0, 0, 0, 0, 0};
      if (words >> p.x >> p.y >> p.z >> p.pitch >> p.yaw >> p.roll) log.poses.push_back(p);
    } else if (event == "hit") {
      log.hits.emplace_back(frame, what);
    } else if (event == "pickup") {
      log.pickups.emplace_back(frame, what);
    } else if (event == "kill") {
      log.kills.emplace_back(frame, what);
    } else if (event == "clock" && what == "out") {
      log.clock_outs.push_back(frame);
    } else if (event == "respawn") {
      Respawn r{frame, 0, 0, 0, {}, {}};
      if (words >> r.x >> r.y >> r.z) log.respawns.push_back(r);
    } else if (event == "watch") {
      Watch w{frame, 0, 0, 0, {}};
      if (words >> w.x >> w.y >> w.z) log.watches.push_back(w);
    } else if (event == "near" || event == "unit") {
      Thing t{what, 0, 0, 0};
      if (!(words >> t.x >> t.y >> t.z)) continue;
      if (!log.watches.empty() && log.watches.back().frame == frame && event == "near")
        log.watches.back().near.push_back(t);
      else if (!log.respawns.empty() && log.respawns.back().frame == frame)
        (event == "near" ? log.respawns.back().near : log.respawns.back().units).push_back(t);
    }
  }
  return log;
}

// The world the runs share, made once for all the tests of the process.
const std::string &World() {
  static krv_test::ScratchDir dir;
  static const std::string tree = krv_level::MakeWorld(dir.File("tree"));
  return tree;
}

// Plays a script for a number of frames in a world (the shared one by
// default); the run ends through the quit message a closed window sends.
// Returns the play log.
PlayLog Play(const std::string &script, int frames, const std::string &out, std::string *said,
             const std::string &world = World(), const std::string &env = std::string()) {
  fs::create_directories(out);
  {
    std::ofstream f(out + "/input.txt");
    f << script;
  }
  const std::string &tree = world;
  std::string cmd = "cd '" + tree + "/run' && env KROVANE_DISPLAY=0 KROVANE_FRAME_CLOCK=50";
  cmd += " KROVANE_MAX_FRAMES=" + std::to_string(frames);
  cmd += " 'KROVANE_INPUT_SCRIPT=" + out + "/input.txt'";
  cmd += " 'KROVANE_PLAY_LOG=" + out + "/play.log'";
  cmd += " 'KROVANE_CD=" + tree + "/cd'";
  if (!env.empty()) cmd += " " + env;
  cmd += " '" KRV_GAME_PROGRAM "' >'" + out + "/output.txt' 2>&1";
  const int rc = std::system(cmd.c_str());
  *said = krv_test::ReadFile(out + "/output.txt");
  EXPECT_TRUE(WIFEXITED(rc) && WEXITSTATUS(rc) == 0) << *said;
  return ReadPlayLog(out + "/play.log");
}

class LevelStarts : public ::testing::TestWithParam<Level> {};
class LevelWalls : public ::testing::TestWithParam<Level> {};

// Held idle from the countdown, no enemy's shot or touch takes the
// player's energy in the countdown and the first ten seconds of play.
TEST_P(LevelStarts, IdleFromTheCountdownIsNotHitInTheFirstSeconds) {
  const Level &level = GetParam();
  ASSERT_FALSE(World().empty());
  krv_test::ScratchDir dir;
  const int end = kPlay + 10 * kSecond;
  std::string said;
  const PlayLog log = Play(MenuScript(level, kMedium), end + kSecond, dir.File("out"), &said);
  ASSERT_FALSE(log.poses.empty()) << said;
  ASSERT_LT(log.poses.front().frame, kIntroEnd) << "play did not begin before the intro ended";
  ASSERT_GT(log.poses.back().frame, end);
  for (const auto &[frame, shooter] : log.hits)
    EXPECT_GT(frame, end) << shooter << " hit the idle player " << double(frame - kPlay) / kSecond
                          << " s into play";
}

// Left idle, a newcomer is credited with nothing he did not do: however
// the enemies go about the level in its first minute (a submarine leaving
// its base, planes on their runs, boats and tanks on their rounds), none
// of them ends as his kill. On hard, where the units are slowest (one that
// turned too slowly out of Water's base ran into the heavy gun's shield,
// and the idle player had a kill and 200,000 points).
TEST_P(LevelStarts, IdleOnHardIsCreditedWithNoKill) {
  const Level &level = GetParam();
  krv_test::ScratchDir dir;
  // A world of its own: the run saves the options, hard among them.
  const std::string world = krv_level::MakeWorld(dir.File("tree"));
  ASSERT_FALSE(world.empty());
  const int end = kPlay + 60 * kSecond;
  std::string said;
  const PlayLog log = Play(MenuScript(level, kHard), end, dir.File("out"), &said, world);
  ASSERT_FALSE(log.poses.empty()) << said;
  ASSERT_GE(log.poses.back().frame, end - kSecond) << "the run ended early";
  for (const auto &[frame, what] : log.kills)
    ADD_FAILURE() << what << " counted as the idle player's kill " << double(frame - kPlay) / kSecond
                  << " s into play";
}

// The player's racer is about 270 long, nose to pods.
constexpr double kVehicleLength = 270.0;

// The fixed guns by their models' names and the reach of their fire; each
// turns to the player all round (the Patriot fires only along its own
// heading, which the player's heading decides: its whole reach counts).
struct Gun {
  const char *name;
  double reach;
};
const Gun kGuns[] = {{"MGUN", 15000},  {"BIGMGUN", 15000},  {"LASGUN", 15000},
                     {"KORVATE", 15000}, {"PARABOLA", 15000}, {"PATRIOT", 26000}};

// What each level's own scenery is called in the scene (the ground, the
// course, trees, buildings, lights, effects of its own), and the fixed
// guns that the level itself places (x, z): those stay where they are
// whatever our world makes of the land round them.
struct LevelWorld {
  const char *level;
  std::vector<const char *> scenery;  // name prefixes
  std::vector<std::pair<double, double>> own_guns;
  std::vector<const char *> whole;  // scenery by its whole name (Prairie's T is no prefix of TANK's)
};
const LevelWorld kWorlds[] = {
    {"prairie", {"PRATER", "PRATUN", "TRAILL", "LAKE", "BLDSHAD", "TREE", "TOWER", "RADIO", "FINI"},
     {{3213, -17036}, {19290, -21496}, {-436, 10000}, {29278, -12997}, {29919, -17139}, {-8177, 3100},
      {2103, -19696}, {4181, -21360}},
     {"T"}},
    {"water", {"SURFACE", "WATER", "WATFLR", "WATTOP", "WBUILD"}, {}, {}},
    {"tunnel", {"T", "CRUSH", "GAST", "HILL", "SPOT", "INCINER", "B_SPOT", "HUD3D", "SMK"},
     {{56863, -87337}, {56962, -195768}, {52300, -210220}, {50596, -270785}, {60817, -278133},
      {49404, -205611}, {49349, -258458}, {49349, -258903}, {53281, -272710}, {52330, -270236}},
     {}},
    {"canyon", {"CANDOME", "CANTER", "CANWAT", "CANYON", "CBRIDGE"}, {}, {}},
    {"chicago", {"CHIEDGE"}, {}, {}},
};

// Effects and shots in flight, which pass and stand nowhere (a wreck's fire
// burns out).
const char *const kPassing[] = {"ANIM_EXP", "FSM",   "SMOKE", "SMK",    "BULET",  "MISSILE",   "MORTAR", "DEBRIS",
                                "SPARK",    "FIRE",  "TRAIL", "PLASMA", "INITFIRE", "LGN_LASER", "PARTICLES"};
// An aircraft on its run passes the vehicle within a few ticks; one that
// stays this long beside or over it has stopped there.
constexpr int kStaysTicks = 10;
// Tanks that hunt the player drive, by the game's rule, to a point within
// 1000 of him on each axis and wait there for their next retarget: one may
// drive up against an idle player, and the vehicle comes back where its
// death sequence ended, beside the tank that destroyed it. Tanks stand on
// the ground (the level runs see them there) and are not judged here.
const char *const kHunters[] = {"TANK"};

// Left idle on medium, the player is destroyed again and again: by the
// enemies where they reach the start, else by the test hook that destroys
// the vehicle every 15 s it lives. Each time it comes back (where it was,
// carried on by the death's fall), and for 5 s after, no object but the
// ground, the level's scenery and passing effects stands within two
// vehicle lengths of it (around it, above it, under it), and no fixed gun
// of our placing has it within the reach of its fire.
TEST_P(LevelStarts, IdleThroughThreeDeathsComesBackInTheClear) {
  const Level &level = GetParam();
  ASSERT_FALSE(World().empty());
  const LevelWorld *world = nullptr;
  for (const LevelWorld &w : kWorlds)
    if (std::string(w.level) == level.name) world = &w;
  ASSERT_NE(world, nullptr);
  krv_test::ScratchDir dir;
  const int end = kPlay + 70 * kSecond;
  std::string said;
  const PlayLog log = Play(MenuScript(level, kMedium), end, dir.File("out"), &said, World(),
                           "KROVANE_DEATH_EVERY=" + std::to_string(15 * kSecond));
  ASSERT_GE(log.respawns.size(), 3u) << said;
  const auto scenery = [&](const std::string &name) {
    for (const char *p : world->scenery)
      if (name.rfind(p, 0) == 0) return true;
    for (const char *w : world->whole)
      if (name == w) return true;
    for (const char *p : kPassing)
      if (name.rfind(p, 0) == 0) return true;
    return false;
  };
  // The things within two vehicle lengths of the vehicle (around it, above
  // it, under it), by name; hunting tanks aside.
  const auto close = [&](const std::vector<Thing> &near, double x, double y, double z) {
    std::vector<std::string> names;
    for (const Thing &t : near)
      if (!scenery(t.name) && std::find(std::begin(kHunters), std::end(kHunters), t.name) == std::end(kHunters) &&
          std::hypot(t.x - x, t.z - z) < 2 * kVehicleLength && std::fabs(t.y - y) < 2 * kVehicleLength)
        names.push_back(t.name);
    return names;
  };
  const auto clear = [&](const std::vector<Thing> &near, int frame, double x, double y, double z) {
    for (const std::string &name : close(near, x, y, z))
      ADD_FAILURE() << name << " stands by the vehicle as it comes back at frame " << frame << " at (" << x << ", "
                    << y << ", " << z << ")";
  };
  // In the watch: nothing stays by the vehicle for kStaysTicks ticks.
  std::map<std::string, int> stays;
  for (size_t i = 0; i < log.watches.size(); i++) {
    const Watch &w = log.watches[i];
    const bool next_tick = i > 0 && log.watches[i - 1].frame == w.frame - 1;
    std::map<std::string, int> now;
    for (const std::string &name : close(w.near, w.x, w.y, w.z))
      now[name] = next_tick && stays.count(name) ? stays[name] + 1 : 1;
    for (const auto &[name, ticks] : now)
      EXPECT_LT(ticks, kStaysTicks) << name << " stays by the vehicle from frame " << w.frame - ticks + 1
                                    << ", the vehicle at (" << w.x << ", " << w.y << ", " << w.z << ")";
    stays = now;
  }
  EXPECT_GE(log.watches.size(), 3u * 90u) << "the ticks after the respawns were not watched";
  for (const Respawn &r : log.respawns) {
    clear(r.near, r.frame, r.x, r.y, r.z);
    for (const Thing &t : r.units) {
      for (const Gun &g : kGuns) {
        if (t.name.rfind(g.name, 0) != 0) continue;
        bool own = false;
        for (const auto &[x, z] : world->own_guns) own = own || std::hypot(t.x - x, t.z - z) < 50.0;
        const double d = std::hypot(t.x - r.x, t.y - r.y, t.z - r.z);
        EXPECT_TRUE(own || d >= g.reach) << t.name << " at (" << t.x << ", " << t.y << ", " << t.z
                                         << ") reaches the vehicle " << d << " away, come back at frame " << r.frame;
      }
    }
  }
}

// A newcomer who leaves the game alone on easy once the mission intro is
// over: four minutes of play with no key pressed, or until the level's
// mission clock runs out (Tunnel gives 90 s). The enemies may find him and
// destroy him, but about once a minute at most; and each time he comes
// back (where his death's slide ended, by the game's rule) most of the time
// they leave him ten seconds or more before their next hit, rather than
// standing where he comes back and shooting as soon as his dead time is
// over. The figures go to the output (bench/README.md keeps them).
constexpr int kIdleMinutes = 4;
constexpr int kQuietSeconds = 10;

// A pace of play: the frame clock's step and when, if at all, the newcomer
// presses fire once more after the intro (seconds into play).
struct Pace {
  int ms;
  int fire_after;  // -1: never
};

// A script written for the 50 ms clock, its frame numbers moved to another
// step's frames for the same moments of game time.
std::string AtPace(const std::string &script, int ms) {
  std::istringstream in(script);
  std::ostringstream out;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    long frame = 0;
    std::string rest;
    if (!(words >> frame)) continue;
    std::getline(words, rest);
    out << frame * 50 / ms << rest << "\n";
  }
  return out.str();
}

// Leaves the newcomer idle on easy at a pace and judges his deaths.
void ExpectIdleOnEasyDiesAboutOnceAMinuteAtMost(const Level &level, Pace pace) {
  krv_test::ScratchDir dir;
  // A world of its own: the run saves the options, easy among them, which
  // the other tests' menu scripts must find as made.
  const std::string world = krv_level::MakeWorld(dir.File("tree"));
  ASSERT_FALSE(world.empty());
  const int second = 1000 / pace.ms;
  const int play = kPlay * 50 / pace.ms;
  const int end = play + kIdleMinutes * 60 * second;
  std::string script = AtPace(MenuScript(level, kEasy), pace.ms);
  if (pace.fire_after >= 0) {
    const int fire = play + pace.fire_after * second;
    script += std::to_string(fire) + " key down 0x60\n" + std::to_string(fire + 2) + " key up 0x60\n";
  }
  std::string said;
  const PlayLog log = Play(script, end, dir.File("out"), &said, world,
                           "KROVANE_FRAME_CLOCK=" + std::to_string(pace.ms));
  ASSERT_FALSE(log.poses.empty()) << said;
  const int play_end = log.clock_outs.empty() ? end : std::min(end, log.clock_outs.front());
  ASSERT_GE(log.poses.back().frame, play_end - second) << "the run ended early";
  const double seconds = double(play_end - play) / second;

  // Seconds from each respawn to the next hit; a respawn whose next hit
  // never came is judged only when play went on ten seconds after it.
  std::vector<double> quiet;
  int long_enough = 0, deaths = 0;
  for (const Respawn &r : log.respawns) {
    if (r.frame > play_end) break;
    deaths++;
    const auto next = std::find_if(log.hits.begin(), log.hits.end(),
                                   [&](const std::pair<int, std::string> &h) { return h.first > r.frame; });
    const int until = next == log.hits.end() ? play_end : std::min(play_end, next->first);
    if (until == play_end && until - r.frame < kQuietSeconds * second) continue;
    quiet.push_back(double(until - r.frame) / second);
    if (until - r.frame >= kQuietSeconds * second)
      long_enough++;
    else
      std::cout << "respawn at frame " << r.frame << " (" << r.x << ", " << r.y << ", " << r.z << "): hit by "
                << next->second << " " << quiet.back() << " s later\n";
  }
  const int judged = int(quiet.size());
  std::sort(quiet.begin(), quiet.end());
  std::cout << "idle on easy, " << level.name << " at " << pace.ms << " ms a frame";
  if (pace.fire_after >= 0) std::cout << ", fire pressed " << pace.fire_after << " s into play";
  std::cout << ": " << deaths << " deaths in " << seconds << " s of play, " << log.hits.size()
            << " hits; respawn to the next hit";
  if (quiet.empty())
    std::cout << ": none judged\n";
  else
    std::cout << " min " << quiet.front() << " s, median " << quiet[quiet.size() / 2] << " s\n";
  EXPECT_LE(deaths, int(std::ceil(seconds / 60.0))) << "the idle player died more than once a minute";
  EXPECT_TRUE(judged == 0 || 2 * long_enough > judged)
      << long_enough << " of " << judged << " respawns had " << kQuietSeconds << " s before the next hit";
}

TEST_P(LevelStarts, IdleOnEasyDiesAboutOnceAMinuteAtMost) {
  ExpectIdleOnEasyDiesAboutOnceAMinuteAtMost(GetParam(), Pace{50, -1});
}

// The same at a window's pace: a window on a display shows 40 to 60 frames
// a second (its refresh paces the swaps), so every roll the game makes
// once a frame (a shot's near miss, a unit's arrival) comes two to three
// times as often as on the 50 ms clock, and the fire key pressed once after
// the intro, as a newcomer does, draws its own numbers: each level at 50
// frames a second, and Water, where the tank boats find an idle player,
// at 40 too, another random sequence again.
struct IdleRun {
  Level level;
  Pace pace;
};
void PrintTo(const IdleRun &run, std::ostream *os) {
  *os << run.level.name << "_" << run.pace.ms << "ms_fire" << run.pace.fire_after << "s";
}
class LevelStartsAtAWindowsPace : public ::testing::TestWithParam<IdleRun> {};

TEST_P(LevelStartsAtAWindowsPace, IdleOnEasyDiesAboutOnceAMinuteAtMost) {
  ExpectIdleOnEasyDiesAboutOnceAMinuteAtMost(GetParam().level, GetParam().pace);
}

std::vector<IdleRun> IdleRuns() {
  std::vector<IdleRun> runs;
  for (const Level &level : kLevels) {
    runs.push_back({level, Pace{20, 1}});
    if (std::string(level.name) == "water") runs.push_back({level, Pace{25, 3}});
  }
  return runs;
}

// Driven straight into the nearest wall with the thrust held, then the
// reverse held: the vehicle comes free within 3 s, and it never rolls over
// (roll under 45 degrees).
TEST_P(LevelWalls, DrivenIntoAWallReversesFree) {
  const Level &level = GetParam();
  ASSERT_FALSE(World().empty());
  krv_test::ScratchDir dir;
  std::ostringstream s;
  s << MenuScript(level, kMedium);
  int frame = kPlay;
  if (level.turn_key) {
    s << frame << " key down " << level.turn_key << "\n";
    frame += level.turn_frames;
    s << frame << " key up " << level.turn_key << "\n";
  }
  const int thrust = frame + 2;
  const int reverse = thrust + level.thrust_frames;
  const int end = reverse + 3 * kSecond;
  s << thrust << " key down 0xBF\n" << reverse << " key up 0xBF\n";
  // "m" is the reverse (it also opens a typed code, which the driving keys
  // do not disturb).
  s << reverse + 1 << " key down M\n" << end << " key up M\n";
  std::string said;
  const PlayLog log = Play(s.str(), end + 2, dir.File("out"), &said);
  ASSERT_FALSE(log.poses.empty()) << said;

  const auto at = [&](int f) {
    const auto it = std::lower_bound(log.poses.begin(), log.poses.end(), f,
                                     [](const Pose &p, int n) { return p.frame < n; });
    return it == log.poses.end() ? log.poses.back() : *it;
  };
  const auto flat = [](const Pose &a, const Pose &b) { return std::hypot(a.x - b.x, a.z - b.z); };
  const Pose start = at(thrust), pressed = at(reverse), freed = at(end);
  // The thrust carried it off, and in its last second the wall held it:
  // it made under 60% of the way of its fastest second.
  EXPECT_GT(flat(start, pressed), 500.0) << "the thrust did not carry the vehicle off";
  double fastest = 0;
  for (int f = thrust; f + kSecond <= reverse; f++) fastest = std::max(fastest, flat(at(f), at(f + kSecond)));
  const Pose second_before = at(reverse - kSecond);
  EXPECT_LT(flat(second_before, pressed), 0.6 * fastest) << "no wall stopped the vehicle";
  // It backs out: the reverse takes it away from where the wall held it.
  EXPECT_GT(flat(pressed, freed), 300.0) << "the reverse did not free the vehicle";
  for (const Pose &p : log.poses) {
    if (p.frame < thrust || p.frame > end) continue;
    double roll = std::fmod(std::fabs(p.roll), 360.0);
    roll = std::min(roll, 360.0 - roll);
    EXPECT_LT(roll, 45.0) << "frame " << p.frame;
    if (roll >= 45.0) break;
  }
}

// Tunnel's start gate is the course's end: nothing lies north of it. A
// newcomer who holds the reverse from the start ("m", ten seconds) backs
// into its wall and stays in the tunnel: never past the gate's line (the
// first segment's origin, z -66202, with a vehicle's length of play for
// its rear), never below the floor of the tube (the world's 140) nor above
// its ceiling (3074). Without the wall the vehicle left the tunnel into the
// dark and fell out of the world, or hung in it above the course.
TEST(LevelWallsBehind, TunnelReversedFromTheStartStaysInside) {
  ASSERT_FALSE(World().empty());
  krv_test::ScratchDir dir;
  const Level &tunnel = kLevels[2];
  ASSERT_STREQ(tunnel.name, "tunnel");
  const int reverse = kPlay, end = reverse + 10 * kSecond;
  std::ostringstream s;
  s << MenuScript(tunnel, kMedium) << reverse << " key down M\n" << end << " key up M\n";
  std::string said;
  const PlayLog log = Play(s.str(), end + kSecond, dir.File("out"), &said);
  ASSERT_FALSE(log.poses.empty()) << said;
  constexpr double kGate = -66202, kFloor = 140, kCeiling = 3074;
  double northmost = -1e9;
  for (const Pose &p : log.poses) {
    if (p.frame < reverse) continue;
    northmost = std::max(northmost, p.z);
    EXPECT_LT(p.z, kGate + kVehicleLength) << "past the gate at frame " << p.frame << ": (" << p.x << ", " << p.y
                                            << ", " << p.z << ")";
    EXPECT_GT(p.y, kFloor) << "under the floor at frame " << p.frame;
    EXPECT_LT(p.y, kCeiling) << "over the ceiling at frame " << p.frame;
    if (p.z >= kGate + kVehicleLength || p.y <= kFloor || p.y >= kCeiling) break;
  }
  // It did back up to the gate: the start is 800 short of it.
  EXPECT_GT(northmost, kGate - 500) << "the reverse did not carry the vehicle back to the gate";
}

// Tunnel on easy: a newcomer drives the start's bends (the Tunnel run's own
// presses) and stops on the first straight in front of the machine gun at
// the drop (56863, -87337), and lets it shoot. It destroys him, and he
// comes back where his death's slide ended, in front of the gun: clear of
// the gun's box, two vehicle lengths or more from its nearest point. The
// gun's box is the gun's size; one whose muzzle flash stood far off spanned
// the drop and the straight, and the vehicle came back inside it.
TEST(LevelStartsTunnel, ADeathByTheDropsGunComesBackClearOfItsBox) {
  ASSERT_FALSE(World().empty());
  krv_test::ScratchDir dir;
  const Level &tunnel = kLevels[2];
  ASSERT_STREQ(tunnel.name, "tunnel");
  std::ostringstream s;
  s << MenuScript(tunnel, kEasy);
  // Thrust ("/") from the start to the straight, the nose up a little,
  // right twice and left once (keypad 5, 6 and 4) through the bends.
  s << "250 key down 0xBF\n252 key down 0x65\n254 key up 0x65\n306 key down 0x66\n318 key up 0x66\n"
       "344 key down 0x66\n356 key up 0x66\n376 key down 0x64\n397 key up 0x64\n412 key up 0xBF\n";
  const int end = 760;
  std::string said;
  const PlayLog log = Play(s.str(), end, dir.File("out"), &said);
  ASSERT_FALSE(log.poses.empty()) << said;
  ASSERT_FALSE(log.respawns.empty()) << "the gun did not destroy the idle vehicle";
  ASSERT_FALSE(log.hits.empty());
  EXPECT_EQ(log.hits.front().second, "MGUN") << "something else than the gun hit the vehicle first";
  for (const Respawn &r : log.respawns) {
    bool by_gun = false;
    for (const Thing &u : r.units) by_gun = by_gun || (u.name == "MGUN" && std::hypot(u.x - 56863, u.z + 87337) < 50);
    EXPECT_TRUE(by_gun) << "the vehicle came back at frame " << r.frame << " out of the drop's gun's reach";
    for (const Thing &t : r.near) {
      if (t.name != "MGUN") continue;
      const double d = std::hypot(t.x - r.x, t.y - r.y, t.z - r.z);
      EXPECT_GE(d, 2 * kVehicleLength) << "the vehicle came back at frame " << r.frame << " at (" << r.x << ", "
                                       << r.y << ", " << r.z << "), " << d << " from the gun's box";
    }
  }
}

// Tunnel's steering for a newcomer on easy: the Tunnel run's own presses
// (scripts/demo-tunnel-input.txt) after the mission intro, up to a frame.
// On easy the machine gun at the first straight hits the vehicle otherwise
// than on medium, for which the run is steered, and the vehicle comes off
// the drop into the flood 1,100 units further down the tunnel, on the same
// line: its presses from frame 877 on come 7 frames sooner (the time it
// takes to cover that at full thrust), and its left turn at the flooded
// stretch's first bend is held from frame 888 to 894 (on medium it is let
// go for two frames between), which carries the vehicle over the time
// pickup by that stretch's left wall.
std::string TunnelEasySteering(int last) {
  constexpr int kSooner = 7, kFrom = 877, kHeldFrom = 888, kHeldTo = 894;
  std::ifstream in(std::string(KRV_SCRIPTS_DIR) + "/demo-tunnel-input.txt");
  std::ostringstream s;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    int frame = 0;
    std::string key, updown, code;
    if (!(words >> frame >> key >> updown >> code) || key != "key") continue;
    if (frame <= kIntroEnd + 2) continue;  // the menus and the intro: MenuScript's
    if (frame >= kFrom) frame -= kSooner;
    if (frame > last) continue;
    if (updown == "up" && code == "0x64" && frame > kHeldFrom && frame < kHeldTo) continue;
    s << frame << " key " << updown << " " << code << "\n";
  }
  // The script's events are taken in the order of their frames.
  s << kHeldTo << " key up 0x64\n";
  return s.str();
}

// Tunnel on easy, driven along the course: the mission clock gives 90 s and
// each time pickup its value twice (15 s pickups give 30, the 30 s ones 60).
// The course's visibility sections are the stretches a player comes
// through: the first (the start gate, its bends and the machine gun's
// straight, down to the drop into the flood) holds no time pickup; the
// second begins with the 30 s pickup at the drop, the third (the flooded
// stretch) with one by the left wall after its entry. A newcomer who drives
// the course takes both of those on the clock: the clock never runs out
// before them.
TEST(LevelClocks, TunnelOnEasyTakesTheNextSectionsTimePickupsOnTheClock) {
  krv_test::ScratchDir dir;
  // A world of its own: a run that ends saves the options (the difficulty
  // among them), which the other tests' menu scripts must find as made.
  const std::string world = krv_level::MakeWorld(dir.File("tree"));
  ASSERT_FALSE(world.empty());
  struct Pickup {
    const char *what;
    double x, y, z;
  };
  // Where the level places them; a pickup takes the vehicle within 400 of
  // its middle, and the vehicle covers up to 200 in a frame.
  const Pickup kPickups[] = {{"the second section's first", 56540, 162, -93053},
                             {"the third section's first", 73629, 900, -140120}};
  constexpr double kNear = 700.0;
  const int end = 1000;
  const Level &tunnel = kLevels[2];
  ASSERT_STREQ(tunnel.name, "tunnel");
  std::string said;
  const PlayLog log =
      Play(MenuScript(tunnel, kEasy) + TunnelEasySteering(end), end, dir.File("out"), &said, world);
  ASSERT_FALSE(log.poses.empty()) << said;
  ASSERT_GT(log.poses.back().frame, kPlay + 30 * kSecond) << said;

  const auto pose_at = [&](int frame) {
    const auto it = std::lower_bound(log.poses.begin(), log.poses.end(), frame,
                                     [](const Pose &p, int n) { return p.frame < n; });
    return it == log.poses.end() ? log.poses.back() : *it;
  };
  const int first_out = log.clock_outs.empty() ? end + 1 : log.clock_outs.front();
  for (const Pickup &p : kPickups) {
    int taken = 0;
    for (const auto &[frame, what] : log.pickups) {
      const Pose at = pose_at(frame);
      if (what == "TIME" && std::hypot(at.x - p.x, at.y - p.y, at.z - p.z) < kNear) taken = frame;
    }
    EXPECT_GT(taken, 0) << p.what << " time pickup was not taken";
    EXPECT_LT(taken, first_out) << p.what << " time pickup came after the clock ran out";
  }
  EXPECT_TRUE(log.clock_outs.empty()) << "the clock ran out at frame " << first_out;
}

// A newcomer's drive down Tunnel's first hall, with no press tuned to a
// frame: the game's course drive holds the thrust from the start, a turn
// key while the vehicle's heading differs from the course's next segment
// by more than 30 degrees (the course read from the level's data, the
// vehicle's place from its pose), and the nose-up key while the nose points
// more than 10 degrees down. It comes down the hall, through its bends and
// over the drop to the second section's first time pickup, at the drop's
// foot (56540, 162, -93053), before the clock runs out: past the pickup's
// line across the hall, well above the pit's floor (-3126).
void CourseDriveReachesTheFirstTimePickup(Difficulty difficulty) {
  krv_test::ScratchDir dir;
  // A world of its own, as the steered run's: the run saves the options.
  const std::string world = krv_level::MakeWorld(dir.File("tree"));
  ASSERT_FALSE(world.empty());
  const Level &tunnel = kLevels[2];
  ASSERT_STREQ(tunnel.name, "tunnel");
  const int end = kPlay + 40 * kSecond;
  std::string said;
  const PlayLog log = Play(MenuScript(tunnel, difficulty), end, dir.File("out"), &said, world, "KROVANE_COURSE_DRIVE=1");
  ASSERT_FALSE(log.poses.empty()) << said;
  int reached = 0;
  for (const Pose &p : log.poses)
    if (p.z < -93053 && std::fabs(p.x - 57268) < 3600 && p.y > -2000) {
      reached = p.frame;
      break;
    }
  const Pose last = log.poses.back();
  ASSERT_GT(reached, 0) << "the drive did not come to the time pickup at the drop's foot; it ended at (" << last.x
                        << ", " << last.y << ", " << last.z << ") heading " << last.yaw;
  const int first_out = log.clock_outs.empty() ? end + 1 : log.clock_outs.front();
  EXPECT_LT(reached, first_out) << "it came there after the clock ran out";
  // The hall holds it up nowhere for long: it comes there within 30 s.
  EXPECT_LT(reached, kPlay + 30 * kSecond) << "the drive took " << double(reached - kPlay) / kSecond << " s";
}

TEST(LevelClocks, TunnelOnEasyACourseDriveReachesTheSecondSectionsFirstTimePickup) {
  CourseDriveReachesTheFirstTimePickup(kEasy);
}

TEST(LevelClocks, TunnelOnMediumACourseDriveReachesTheSecondSectionsFirstTimePickup) {
  CourseDriveReachesTheFirstTimePickup(kMedium);
}

// Paused with "p" two seconds into play and again four seconds later: the
// held game notes no pose while it waits (its clock stands still), and
// notes one each tick again once it goes on.
TEST(LevelClocks, APausedGameNotesNoPose) {
  ASSERT_FALSE(World().empty());
  krv_test::ScratchDir dir;
  const int pause = kPlay + 2 * kSecond, resume = pause + 4 * kSecond, end = resume + 2 * kSecond;
  std::ostringstream s;
  s << MenuScript(kLevels[0], kMedium);
  s << pause << " key down 0x50\n" << pause + 2 << " key up 0x50\n";
  s << resume << " key down 0x50\n" << resume + 2 << " key up 0x50\n";
  std::string said;
  const PlayLog log = Play(s.str(), end, dir.File("out"), &said);
  ASSERT_FALSE(log.poses.empty()) << said;
  int before = 0, during = 0, after = 0;
  for (const Pose &p : log.poses) {
    if (p.frame >= kPlay && p.frame < pause) before++;
    // A frame's grace at each end: the press is read as its frame begins.
    if (p.frame > pause + 1 && p.frame < resume) during++;
    if (p.frame > resume + 1 && p.frame < end) after++;
  }
  EXPECT_GE(before, pause - kPlay - 1) << "a pose each tick of play";
  EXPECT_EQ(during, 0) << "poses noted while paused";
  EXPECT_GE(after, end - resume - 3) << "no pose once play went on";
}

INSTANTIATE_TEST_SUITE_P(Levels, LevelStarts, ::testing::ValuesIn(kLevels),
                         [](const ::testing::TestParamInfo<Level> &i) { return std::string(i.param.name); });
INSTANTIATE_TEST_SUITE_P(Levels, LevelStartsAtAWindowsPace, ::testing::ValuesIn(IdleRuns()),
                         [](const ::testing::TestParamInfo<IdleRun> &info) {
                           std::ostringstream name;
                           PrintTo(info.param, &name);
                           return name.str();
                         });
INSTANTIATE_TEST_SUITE_P(Levels, LevelWalls, ::testing::ValuesIn(kWalls),
                         [](const ::testing::TestParamInfo<Level> &i) { return std::string(i.param.name); });

}  // namespace
