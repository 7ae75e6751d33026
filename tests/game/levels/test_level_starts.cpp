// A newcomer's first seconds in each level, played by the Release program on
// the run command's world under input scripts this test writes: the main
// menu's code that opens every level, a single game at a chosen difficulty,
// the level, the start screen and the mission intro; then the player's own
// keys on the frame clock. The play log tells what happened: the enemies'
// hits and the vehicle's pose every tick.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "krv_testing.h"

namespace {

namespace fs = std::filesystem;

// The game's clock moves 50 ms a frame: 20 frames a second.
constexpr int kSecond = 20;
// The frame of the fire press that ends the mission intro: the countdown
// (3, 2, 1, 0 a second apart, then play) starts there.
constexpr int kIntroEnd = 244;
constexpr int kPlay = kIntroEnd + 4 * kSecond + 6;

enum Difficulty { kEasy, kMedium };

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
  s << "30 focus in\n40 move 320 240\n";
  // "m", then MARBLEHOUSES: every level open.
  int frame = 50;
  for (const char *key : {"0x4D", "0x4D", "0x41", "0x52", "0x42", "0x4C", "0x45", "0x48", "0x4F", "0x55",
                          "0x53", "0x45", "0x53"}) {
    s << frame << " key down " << key << "\n" << frame + 1 << " key up " << key << "\n";
    frame += 4;
  }
  // The single game; the difficulty menu shows the options' choice
  // (medium), one up is easy.
  s << "120 key down Return\n122 key up Return\n";
  if (difficulty == kEasy) s << "136 key down Up\n138 key up Up\n";
  s << "150 key down Return\n152 key up Return\n";
  frame = 170;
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

struct PlayLog {
  std::vector<Pose> poses;
  std::vector<std::pair<int, std::string>> hits;  // frame, shooter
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
    }
  }
  return log;
}

// The world the runs share: the generated data and the start-up films,
// made once for all the tests of the process.
const std::string &World() {
  static krv_test::ScratchDir dir;
  static const std::string tree = [] {
    const std::string t = dir.File("tree");
    if (std::system(("'" KRV_MAKE_DEMO_DATA "' '" + t + "' >/dev/null 2>&1").c_str()) != 0) return std::string();
    if (std::system(("bash '" KRV_SCRIPTS_DIR "/make-demo-movies' '" + t + "' >/dev/null 2>&1").c_str()) != 0)
      return std::string();
    return t;
  }();
  return tree;
}

// Plays a script for a number of frames; the run ends through the quit
// message a closed window sends. Returns the play log.
PlayLog Play(const std::string &script, int frames, const std::string &out, std::string *said) {
  fs::create_directories(out);
  {
    std::ofstream f(out + "/input.txt");
    f << script;
  }
  const std::string tree = World();
  std::string cmd = "cd '" + tree + "/run' && env KROVANE_DISPLAY=0 KROVANE_FRAME_CLOCK=50";
  cmd += " KROVANE_MAX_FRAMES=" + std::to_string(frames);
  cmd += " 'KROVANE_INPUT_SCRIPT=" + out + "/input.txt'";
  cmd += " 'KROVANE_PLAY_LOG=" + out + "/play.log'";
  cmd += " 'KROVANE_CD=" + tree + "/cd'";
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

INSTANTIATE_TEST_SUITE_P(Levels, LevelStarts, ::testing::ValuesIn(kLevels),
                         [](const ::testing::TestParamInfo<Level> &i) { return std::string(i.param.name); });
INSTANTIATE_TEST_SUITE_P(Levels, LevelWalls, ::testing::ValuesIn(kWalls),
                         [](const ::testing::TestParamInfo<Level> &i) { return std::string(i.param.name); });

}  // namespace
