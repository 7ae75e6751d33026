// The run command's level runs as a player meets them: the Release program
// plays each level on the run command's world under its own input script,
// and the test looks at what came out of it: the frames shown, the names
// the scene draw drew in each of them (the draw log), the mixed sound, the
// events of play it noted (the play log) and how the run ended.

#include <gtest/gtest.h>
#include <png.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "krv_testing.h"

namespace {

namespace fs = std::filesystem;

// Another player of a network game: a process without hooks beside the
// recorded one, under its own input script.
struct OtherPlayer {
  const char *name;
  const char *input;             // under scripts/
  std::vector<std::string> env;
};

struct LevelRun {
  const char *name;
  const char *input;                  // under scripts/
  std::vector<std::string> env;       // beside the hooks
  std::vector<std::string> args;
  std::vector<std::string> landmarks; // definitions a player must see
  bool music;                         // the level plays its CD track
  std::vector<std::string> enemies;   // the level's kinds of enemy; empty: no fight is checked
  std::vector<OtherPlayer> others;    // the network game's other players
  bool pickup;                        // the run takes a pickup
};

// The landmark and enemy names are the definitions the level imports for
// them. Falls has no enemies of the game's own: its fight is with the other
// players of the network game, BOB and CAROL, whose vehicles are their
// teams' models (NET_PLAYER01 for team 1, ...). Falls (level 6) plays no
// music: the options give levels 0 to 5 tracks 2 to 7 and every other level
// track 1, the disc's data track.
// A single player's run advances the game's clock 50 ms a frame, so a script
// steers alike however fast the machine draws; the network game keeps the
// real clock its peers share.
#define KRV_FRAME_CLOCK "KROVANE_FRAME_CLOCK=50"

const LevelRun kRuns[] = {
    // Prairie: the terrain, the sky (BLDSHAD), the village and its scenery
    // (T), the radio masts, the lake, the lookout towers (their part), the
    // tunnel world (PRATUN) and the three passages the run goes through
    // (their mouths and the tunnel's way up are parts of their own).
    {"prairie", "demo-game-input.txt", {KRV_FRAME_CLOCK}, {},
     {"PRATER", "BLDSHAD", "RADIO", "T", "TANK", "LAKE", "lookout", "PRATUN", "passage5", "passage1", "passage4"},
     true, {"TANK", "F22", "HELI", "PORTRING", "KORVATE"}, {}, true},
    // Tunnel's course: its tubes (the wide TUNL pieces and the small
    // TSML), a door, a fan, the crusher room (CRUSHROOM) and its pistons
    // (CRUSHCON), the cans, the warehouse that carries the crane (TWAREH),
    // the pipe, the boost pads' glowing plates (BOOSTPAD), whose boosts
    // carry the run down the long straights, and the end room: its hall
    // (TUNENDWL), its entry (TUNENDRM) and its machine (TUNEND).
    {"tunnel", "demo-tunnel-input.txt", {KRV_FRAME_CLOCK}, {},
     {"TUNL1", "TUNL2", "TUNL3", "TUNL4", "TSML", "TDWNDOOR", "TFANL", "CRUSHROOM", "CRUSHCON", "TUNL2CAN", "TWAREH",
      "TPIPE", "BOOSTPAD", "TUNENDWL", "TUNENDRM", "TUNEND"},
     true, {"LASGUN", "MGUN", "KORVATE", "BIGMGUN"}, {}, true},
    // Water: the sea's surface (WATTOP, SURFACE), the island, the oil rig,
    // the ship, the airliner's wreck, a shark, the sea base's halls (WINTNOT), its tower (WINT) and its
    // target complex (WINTTRGT), which show only from inside the halls;
    // then under the sea, the sea floor (WATFLR), a school of fish (each
    // fish's body is a "fish") and the sea cave under the floor (the floor's
    // "cave") with its seaweed (each frond a "frond").
    {"water", "demo-water-input.txt", {KRV_FRAME_CLOCK}, {},
     {"WATTOP", "SURFACE", "ISLAND", "OILRIG", "SHIP", "747WAT", "SHARKANI", "WINT", "WINTNOT", "WINTTRGT", "WATFLR",
      "fish", "cave", "frond"}, true,
     {"F22", "HELI", "SUB", "MINI_SUB", "BOATTNK", "WGUN", "LASGUN"}, {}, true},
    // Chicago: the city's streets and blocks (CHI), their lit windows, the
    // lake, the traffic, a searchlight, the clock, the park and a train,
    // which its run stops beside once out of the lake.
    {"chicago", "demo-chicago-input.txt", {KRV_FRAME_CLOCK}, {},
     {"CHI", "CHLITEON", "CHIWATER", "CHTRAF", "SEARCH", "CLOCK", "PARK", "CHTRAIN"}, true,
     {"HELI", "LASGUN", "PORTRING", "F22", "TANK"}, {}, true},
    // Canyon: the terrain (CANTER) and its cliffs (CANYON), the falls
    // (the canyon's "falls"), the dome, the water, the cave's arch, the
    // tower on it, the bridge the run drives under, the grate, the crates,
    // the blimp, the truck and the lake's mines.
    {"canyon", "demo-canyon-input.txt", {KRV_FRAME_CLOCK}, {},
     {"CANYON", "CANTER", "falls", "CANDOME", "CANWAT", "CANCAVE", "TOWER", "CBRIDGE", "GRATE", "CRATE", "BLIMP",
      "TRUCK", "MINE"},
     true,
     {"HELI", "HOVTNK", "LASGUN", "MGUN", "PORTRING", "SUB", "F22"}, {}, true},
    // Falls: the sky dome, the water, the cliffs and the buildings, and of
    // the water's parts the waterfalls and the three basins.
    {"falls",
     "demo-falls-input.txt",
     {"KROVANE_DPLAY_PORTS=" KRV_FALLS_PORTS, "KROVANE_LOBBY=create,FALLS,ALICE",
      "KROVANE_DIALOG_SCRIPT=" KRV_SCRIPTS_DIR "/demo-falls-dialog.txt"},
     {"-lobby"},
     {"FDOME", "FWAT", "FSIDEFLT", "FBLD", "falls", "lowbasin", "midbasin", "highbasin"},
     false,
     {"NET_PLAYER01", "NET_PLAYER02", "NET_PLAYER03", "NET_PLAYER04", "NET_PLAYER05", "NET_PLAYER06",
      "NET_PLAYER07"},
     {{"bob", "demo-falls-bob-input.txt", {"KROVANE_DIALOG_SCRIPT=" KRV_SCRIPTS_DIR "/demo-falls-bob-dialog.txt"}},
      {"carol", "demo-falls-carol-input.txt", {"KROVANE_DIALOG_SCRIPT=" KRV_SCRIPTS_DIR "/demo-falls-carol-dialog.txt"}}},
     true},
};

// A failure names the level, not the record's bytes.
void PrintTo(const LevelRun &run, std::ostream *os) { *os << run.name; }

// ---------------------------------------------------------------------------
// What a run leaves
// ---------------------------------------------------------------------------

struct Frame {
  int number;
  std::string path;
};

std::vector<Frame> FramesIn(const std::string &dir) {
  std::vector<Frame> frames;
  for (const auto &e : fs::directory_iterator(dir)) {
    const std::string name = e.path().filename().string();
    const size_t at = name.find("_frame");
    if (name.rfind("glide_board0", 0) != 0 || at == std::string::npos) continue;
    frames.push_back({std::atoi(name.c_str() + at + 6), e.path().string()});
  }
  std::sort(frames.begin(), frames.end(),
            [](const Frame &a, const Frame &b) { return a.number < b.number; });
  return frames;
}

// The draw log: frame number -> the names drawn in it.
std::map<int, std::set<std::string>> ReadDrawLog(const std::string &path) {
  std::map<int, std::set<std::string>> log;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string word;
    int frame = 0;
    if (!(words >> word) || word != "frame" || !(words >> frame)) continue;
    words >> word;  // the colon after the number
    auto &names = log[frame];
    while (words >> word) names.insert(word);
  }
  return log;
}

// The play log: the events of play in the order noted, "frame N: EVENT
// WHAT VALUE" each.
struct PlayEvent {
  int frame;
  std::string event, what;
  int value;
};

std::vector<PlayEvent> ReadPlayLog(const std::string &path) {
  std::vector<PlayEvent> events;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string word, colon;
    PlayEvent e{};
    if (words >> word >> e.frame >> colon >> e.event >> e.what >> e.value && word == "frame")
      events.push_back(e);
  }
  return events;
}

// The standard deviation of the luminance (0..1) in the view above the HUD's
// panel; -1 when the picture cannot be read.
double ViewLuminanceSpread(const std::string &path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return -1;
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return -1;
  const int width = int(image.width);
  const int rows = int(image.height) * 2 / 3;  // the panel fills the bottom third
  double sum = 0, squares = 0;
  for (int y = 0; y < rows; y++)
    for (int x = 0; x < width; x++) {
      const uint8_t *p = &rgb[(size_t(y) * width + x) * 3];
      const double l = (0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2]) / 255.0;
      sum += l;
      squares += l * l;
    }
  const double n = double(rows) * width;
  const double mean = sum / n;
  return std::sqrt(std::max(0.0, squares / n - mean * mean));
}

struct Sound {
  int rate = 0, channels = 0;
  std::vector<int16_t> samples;  // interleaved
};

Sound ReadWave(const std::string &path) {
  Sound s;
  const std::string bytes = krv_test::ReadFile(path);
  auto u32 = [&](size_t at) {
    return uint32_t(uint8_t(bytes[at])) | uint32_t(uint8_t(bytes[at + 1])) << 8 |
           uint32_t(uint8_t(bytes[at + 2])) << 16 | uint32_t(uint8_t(bytes[at + 3])) << 24;
  };
  size_t at = 12;
  while (at + 8 <= bytes.size()) {
    const std::string id = bytes.substr(at, 4);
    const size_t size = u32(at + 4);
    if (id == "fmt " && at + 24 <= bytes.size()) {
      s.channels = uint8_t(bytes[at + 10]);
      s.rate = int(u32(at + 12));
    } else if (id == "data") {
      const size_t n = std::min(size, bytes.size() - at - 8) / 2;
      s.samples.resize(n);
      for (size_t i = 0; i < n; i++)
        s.samples[i] = int16_t(uint16_t(uint8_t(bytes[at + 8 + 2 * i])) |
                               uint16_t(uint8_t(bytes[at + 9 + 2 * i])) << 8);
      break;
    }
    at += 8 + size + (size & 1);
  }
  return s;
}

// The samples at full scale, either way.
size_t FullScaleSamples(const Sound &s) {
  return size_t(std::count_if(s.samples.begin(), s.samples.end(),
                              [](int16_t v) { return v >= 32767 || v <= -32767; }));
}

// The demo CD's tracks are tunes in equal temperament (A at 440 Hz): bass,
// chords and melody sound on its notes, while the game's own sounds have
// pitches of their own and its blasts are noise. The share of a stretch of
// sound (the left channel) that lies on the notes from E1 (41 Hz) to A6
// (1760 Hz), at most 1 (the lowest notes lie closer together than a short
// stretch tells apart).
double MusicShare(const Sound &s, size_t first, size_t count) {
  double total = 0;
  for (size_t i = 0; i < count; i++) {
    const double v = s.samples[(first + i) * s.channels];
    total += v * v;
  }
  if (total <= 0) return 0;
  double notes = 0;
  for (int midi = 28; midi <= 93; midi++) {
    const double w = 2 * M_PI * 440.0 * std::pow(2.0, (midi - 69) / 12.0) / s.rate;
    const double c = 2 * std::cos(w);
    double a = 0, b = 0;
    for (size_t i = 0; i < count; i++) {
      const double v = s.samples[(first + i) * s.channels] + c * a - b;
      b = a;
      a = v;
    }
    notes += (a * a + b * b - c * a * b) * 2 / double(count);
  }
  return std::min(1.0, notes / total);
}

// Another player's process: started in the background by the shell that
// runs the level; its output goes to out/NAME.txt, its status to out/NAME.rc
// once it has ended. It shares the recorded run's network settings and
// program arguments, and ends by its own script; should that never come,
// after its frames.
std::string OtherCommand(const LevelRun &run, const OtherPlayer &o, const std::string &out) {
  std::string cmd = "{ env KROVANE_DISPLAY=0 KROVANE_MAX_FRAMES=20000";
  cmd += " 'KROVANE_INPUT_SCRIPT=" KRV_SCRIPTS_DIR "/" + std::string(o.input) + "'";
  for (const std::string &e : run.env)
    if (e.rfind("KROVANE_DPLAY_PORTS=", 0) == 0) cmd += " '" + e + "'";
  for (const std::string &e : o.env) cmd += " '" + e + "'";
  cmd += " '" KRV_GAME_PROGRAM "'";
  for (const std::string &a : run.args) cmd += " '" + a + "'";
  cmd += " >'" + out + "/" + o.name + ".txt' 2>&1; echo $? >'" + out + "/" + o.name + ".rc'; } & ";
  return cmd;
}

// Plays the level: the recorded run (its status is returned) and, once it
// is under way, the network game's other players, whose ends are waited for.
int RunLevel(const LevelRun &run, const std::string &tree, const std::string &out) {
  std::string cmd = "cd '" + tree + "/run' || exit 1; { env KROVANE_DISPLAY=0";
  cmd += " 'KROVANE_INPUT_SCRIPT=" KRV_SCRIPTS_DIR "/" + std::string(run.input) + "'";
  cmd += " 'KROVANE_FRAME_DUMP=" + out + "/frames'";
  cmd += " 'KROVANE_DRAW_LOG=" + out + "/draw.log'";
  cmd += " 'KROVANE_AUDIO_DUMP=" + out + "/sound.wav'";
  cmd += " 'KROVANE_PLAY_LOG=" + out + "/play.log'";
  cmd += " 'KROVANE_CD=" + tree + "/cd'";
  for (const std::string &e : run.env) cmd += " '" + e + "'";
  cmd += " '" KRV_GAME_PROGRAM "'";
  for (const std::string &a : run.args) cmd += " '" + a + "'";
  cmd += " >'" + out + "/output.txt' 2>&1; echo $? >'" + out + "/rc'; } & ";
  // The others join the session the recorded run creates through the
  // set-up dialogs, whose session list waits for it however late it comes.
  for (const OtherPlayer &o : run.others) cmd += OtherCommand(run, o, out);
  cmd += "wait";
  const int rc = std::system(cmd.c_str());
  if (!WIFEXITED(rc) || WEXITSTATUS(rc) != 0) return -1;
  const std::string status = krv_test::ReadFile(out + "/rc");
  return status.empty() ? -1 : std::atoi(status.c_str());
}

// The frame of the input script's "close" line: a run that reaches it did
// not end through the game's own quit question.
int CloseFrame(const std::string &script) {
  std::ifstream in(script);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    int frame = 0;
    std::string what;
    if (words >> frame >> what && what == "close") return frame;
  }
  return 0;
}

class LevelRuns : public ::testing::TestWithParam<LevelRun> {};

TEST_P(LevelRuns, ShowsTheLevelAndEndsThroughTheQuitQuestion) {
  const LevelRun &run = GetParam();
  krv_test::ScratchDir dir;
  const std::string tree = dir.File("tree"), out = dir.File("out");
  // The run command's world but for its films: the generated data, with test
  // pictures for the start-up films (no film tool to run). The films come
  // before play and a run follows the clock they leave; the run command's
  // drawn films last as long as these, so its runs take the same course.
  ASSERT_EQ(std::system(("'" KRV_MAKE_DEMO_DATA "' '" + tree + "' >/dev/null 2>&1").c_str()), 0);
  ASSERT_EQ(std::system(("bash '" KRV_SCRIPTS_DIR "/make-demo-movies' '" + tree + "' >/dev/null 2>&1").c_str()),
            0);
  fs::create_directories(out + "/frames");
  ASSERT_EQ(RunLevel(run, tree, out), 0) << krv_test::ReadFile(out + "/output.txt");
  // The other players ended cleanly once the recorded one had left.
  for (const OtherPlayer &o : run.others) {
    const std::string said = krv_test::ReadFile(out + "/" + o.name + ".txt");
    EXPECT_EQ(krv_test::ReadFile(out + "/" + o.name + ".rc"), "0\n") << o.name << ":\n" << said;
    EXPECT_NE(said.find("Krovane: netclose:"), std::string::npos) << o.name << " ended before the others had left";
  }

  // (e) The game's own quit question ended it, before the script's close.
  const std::vector<Frame> frames = FramesIn(out + "/frames");
  ASSERT_FALSE(frames.empty());
  const int close = CloseFrame(std::string(KRV_SCRIPTS_DIR) + "/" + run.input);
  if (close > 0) {
    EXPECT_LT(frames.back().number, close) << "the run ended by its close line";
  }
  EXPECT_EQ(krv_test::ReadFile(out + "/output.txt").find("GL error"), std::string::npos);

  // (a) Play frames (those that show the HUD) are seldom featureless.
  const auto log = ReadDrawLog(out + "/draw.log");
  int play = 0, featureless = 0;
  for (const Frame &f : frames) {
    auto it = log.find(f.number);
    if (it == log.end() || !it->second.count("NEW_HUD3D")) continue;
    play++;
    const double spread = ViewLuminanceSpread(f.path);
    ASSERT_GE(spread, 0) << f.path;
    if (spread < 0.03) featureless++;
  }
  ASSERT_GT(play, 100);
  EXPECT_LT(featureless * 100, play * 15) << featureless << " of " << play << " play frames";

  // (b) Each landmark is drawn in at least ten frames.
  for (const std::string &name : run.landmarks) {
    int seen = 0;
    for (const auto &[frame, names] : log) seen += names.count(name) ? 1 : 0;
    EXPECT_GE(seen, 10) << name;
  }

  // (c) A fight: two kinds of enemy drawn in at least ten frames each, an
  // enemy's shot that took the player's energy, an enemy the player destroyed.
  if (!run.enemies.empty()) {
    int kinds = 0;
    std::string drawn;
    for (const std::string &name : run.enemies) {
      int seen = 0;
      for (const auto &[frame, names] : log) seen += names.count(name) ? 1 : 0;
      drawn += " " + name + ":" + std::to_string(seen);
      kinds += seen >= 10 ? 1 : 0;
    }
    EXPECT_GE(kinds, 2) << "frames drawn:" << drawn;
    const std::vector<PlayEvent> events = ReadPlayLog(out + "/play.log");
    const auto count = [&](const char *event) {
      return std::count_if(events.begin(), events.end(), [&](const PlayEvent &e) { return e.event == event; });
    };
    EXPECT_GT(count("hit"), 0) << "no enemy's shot took the player's energy";
    EXPECT_GT(count("kill"), 0) << "the player destroyed no enemy";
  }

  // The tour takes a pickup on its way (the play log's "pickup" line).
  if (run.pickup) {
    const std::vector<PlayEvent> events = ReadPlayLog(out + "/play.log");
    EXPECT_TRUE(std::any_of(events.begin(), events.end(), [](const PlayEvent &e) { return e.event == "pickup"; }))
        << "the run took no pickup";
  }

  // (d) No sample at full scale; music where the level plays it.
  const Sound sound = ReadWave(out + "/sound.wav");
  ASSERT_GT(sound.rate, 0);
  ASSERT_GT(sound.channels, 0);
  EXPECT_EQ(FullScaleSamples(sound), 0u);
  if (run.music) {
    // Eighth seconds, most of them inside one note wherever the notes fall
    // against the windows (a quarter second straddles every other change of
    // a half-second melody when the two are out of step). The sound is mixed
    // on the clock, not by frames: from the first note heard (the front
    // end's own track) music goes on but for the loads between the screens.
    const size_t window = size_t(sound.rate) / 8, length = sound.samples.size() / sound.channels;
    int windows = 0, musical = 0;
    bool started = false;
    for (size_t at = 0; at + window <= length; at += window) {
      const bool music = MusicShare(sound, at, window) > 0.3;
      started = started || music;
      if (!started) continue;
      windows++;
      musical += music ? 1 : 0;
    }
    EXPECT_GT(musical * 2, windows) << musical << " of " << windows << " eighth seconds carry music";
  }
}

// Two minutes in the main menu at the loudest settings: the menus hold the
// game's clock, so their track is played once and never started again; it
// lasts long enough that a player idling in the menus keeps hearing it, and
// nothing reaches full scale. The options file sets both volumes to 10 and
// keeps every byte before them at its default.
TEST(MenuSession, TwoMinutesInTheMenusKeepTheirMusicAtTheLoudestSettings) {
  krv_test::ScratchDir dir;
  const std::string tree = dir.File("tree"), out = dir.File("out");
  ASSERT_EQ(std::system(("'" KRV_MAKE_DEMO_DATA "' '" + tree + "' >/dev/null 2>&1").c_str()), 0);
  ASSERT_EQ(std::system(("bash '" KRV_SCRIPTS_DIR "/make-demo-movies' '" + tree + "' >/dev/null 2>&1").c_str()),
            0);
  std::string options(22, '\0');
  for (int level = 1; level <= 15; level++) options[level] = 19;  // visibility
  options[19] = 6;                                                 // gamma
  options[20] = 10;                                                // music
  options[21] = 10;                                                // sound
  {
    std::ofstream f(tree + "/junk/options.dat", std::ios::binary);
    f << options;
  }
  fs::create_directories(out);
  {
    std::ofstream f(out + "/input.txt");
    f << "30 focus in\n40 move 320 240\n";
  }
  // 50 ms a frame: the films, then more than two minutes of the main menu.
  const std::string cmd = "cd '" + tree + "/run' && env KROVANE_DISPLAY=0 KROVANE_FRAME_CLOCK=50 KROVANE_MAX_FRAMES=3000"
                          " 'KROVANE_INPUT_SCRIPT=" + out + "/input.txt' 'KROVANE_AUDIO_DUMP=" + out +
                          "/sound.wav' 'KROVANE_CD=" + tree + "/cd' '" KRV_GAME_PROGRAM "' >'" + out +
                          "/output.txt' 2>&1";
  const int rc = std::system(cmd.c_str());
  ASSERT_TRUE(WIFEXITED(rc) && WEXITSTATUS(rc) == 0) << krv_test::ReadFile(out + "/output.txt");

  const Sound sound = ReadWave(out + "/sound.wav");
  ASSERT_GT(sound.rate, 0);
  ASSERT_GT(sound.channels, 0);
  EXPECT_EQ(FullScaleSamples(sound), 0u);
  // From the menu's first note, 120 s in eighth seconds.
  const size_t window = size_t(sound.rate) / 8, length = sound.samples.size() / sound.channels;
  size_t first = 0;
  while (first + window <= length && MusicShare(sound, first, window) <= 0.3) first += window;
  ASSERT_LE(first + 960 * window, length) << "less than two minutes of menus after the first note";
  int musical = 0;
  for (int i = 0; i < 960; i++) musical += MusicShare(sound, first + i * window, window) > 0.3 ? 1 : 0;
  EXPECT_GT(musical * 10, 960 * 9) << musical << " of 960 eighth seconds carry music";
}

INSTANTIATE_TEST_SUITE_P(Levels, LevelRuns, ::testing::ValuesIn(kRuns),
                         [](const ::testing::TestParamInfo<LevelRun> &i) {
                           return std::string(i.param.name);
                         });

}  // namespace
