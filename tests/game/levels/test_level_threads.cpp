// Prairie, the level with the most triangles, played by the game program on
// the board's drawing threads, as a player gets it, rather than inline as
// the other level runs draw (many of them run at once):
// - in the Release tree, the run command's Prairie run on the default
//   threads shows every frame byte for byte as the same run drawn inline;
// - in the ThreadSanitizer tree, a short Prairie run on two drawing threads
//   ends cleanly and ThreadSanitizer reports nothing.
// Each run is bounded by its frames, on the frame clock.

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "krv_testing.h"
#include "level_world.h"

namespace {

namespace fs = std::filesystem;

// Plays the game in the world under an input script for a number of frames,
// with the board's threads as `threads` says (a count, or "" for the
// default: the variable unset), each frame written to out/frames and the
// names drawn to out/draw.log. Returns the program's status (-1: it did not
// end by itself); its output is in out/output.txt.
int Play(const std::string &world, const std::string &script, int frames, const std::string &threads,
         const std::string &out) {
  fs::create_directories(out + "/frames");
  std::string cmd = "cd '" + world + "/run' && env";
  if (threads.empty()) cmd += " -u KROVANE_BOARD_THREADS";
  else cmd += " KROVANE_BOARD_THREADS=" + threads;
  cmd += " KROVANE_DISPLAY=0 KROVANE_SWAP_INTERVAL=0 KROVANE_FRAME_CLOCK=50";
  cmd += " KROVANE_MAX_FRAMES=" + std::to_string(frames);
  cmd += " 'KROVANE_INPUT_SCRIPT=" + script + "'";
  cmd += " 'KROVANE_FRAME_DUMP=" + out + "/frames'";
  cmd += " 'KROVANE_DRAW_LOG=" + out + "/draw.log'";
  cmd += " '" KRV_GAME_PROGRAM "' >'" + out + "/output.txt' 2>&1";
  const int rc = std::system(cmd.c_str());
  return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

// The frames in which the draw log names the HUD: those of play.
int PlayFrames(const std::string &draw_log) {
  std::ifstream in(draw_log);
  std::string line;
  int play = 0;
  while (std::getline(in, line)) play += line.find(" NEW_HUD3D") != std::string::npos ? 1 : 0;
  return play;
}

#if defined(KRV_COMPARE_THREADED_FRAMES)
// The frames a run showed: file name -> a checksum of its bytes.
std::map<std::string, size_t> Frames(const std::string &dir) {
  std::map<std::string, size_t> frames;
  for (const auto &e : fs::directory_iterator(dir))
    frames[e.path().filename().string()] = std::hash<std::string>()(krv_test::ReadFile(e.path().string()));
  return frames;
}

// The run command's Prairie run up to the tunnel world (the hand-run frame
// comparison, bench/game/level_frame_hashes.sh, plays as many): the menus,
// the fight with the tanks, the passages.
constexpr int kPrairieFrames = 861;

TEST(LevelRunsThreads, PrairieOnTheDefaultThreadsShowsEveryFrameAsInline) {
  krv_test::ScratchDir dir;
  const std::string world = krv_level::MakeWorld(dir.File("tree"));
  ASSERT_FALSE(world.empty());
  // Each run plays on a copy of the world as made (a run may save its
  // options and hall of fame there).
  fs::copy(world, dir.File("tree-inline"), fs::copy_options::recursive);
  fs::copy(world, dir.File("tree-threaded"), fs::copy_options::recursive);
  const std::string script = KRV_SCRIPTS_DIR "/demo-game-input.txt";
  // The default is the cores less one: where this process has a single
  // core it would draw inline, and two threads stand in for it.
  cpu_set_t set;
  const bool one_core = sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) < 2;
  const std::string threads = one_core ? "2" : "";

  ASSERT_EQ(Play(dir.File("tree-inline"), script, kPrairieFrames, "0", dir.File("inline")), 0)
      << krv_test::ReadFile(dir.File("inline/output.txt"));
  const auto inline_frames = Frames(dir.File("inline/frames"));
  ASSERT_GE(inline_frames.size(), size_t(kPrairieFrames - 10));
  ASSERT_GT(PlayFrames(dir.File("inline/draw.log")), 300) << "the run did not reach play";
  fs::remove_all(dir.File("inline/frames"));

  ASSERT_EQ(Play(dir.File("tree-threaded"), script, kPrairieFrames, threads, dir.File("threaded")), 0)
      << krv_test::ReadFile(dir.File("threaded/output.txt"));
  const auto threaded_frames = Frames(dir.File("threaded/frames"));

  ASSERT_EQ(threaded_frames.size(), inline_frames.size());
  std::vector<std::string> differ;
  for (const auto &[name, sum] : inline_frames) {
    auto it = threaded_frames.find(name);
    if (it == threaded_frames.end()) differ.push_back(name + " (missing)");
    else if (it->second != sum) differ.push_back(name);
  }
  std::ostringstream first;
  for (size_t i = 0; i < std::min<size_t>(differ.size(), 5); i++) first << " " << differ[i];
  EXPECT_TRUE(differ.empty()) << differ.size() << " of " << inline_frames.size()
                              << " frames differ from the inline run's, first:" << first.str();
}
#endif

#if defined(KRV_THREAD_SANITIZER_RUN)
// Prairie opened from the main menu (the code that opens every level, a
// single game, the first level), the start screen and the mission intro,
// then play: full thrust, turning and firing, through the first tanks.
constexpr int kRaceFrames = 420;

std::string ShortPrairieScript() {
  std::ostringstream s;
  krv_level::OpenEveryLevel(s);
  s << "120 key down Return\n122 key up Return\n"   // single game
       "150 key down Return\n152 key up Return\n"   // the difficulty shown
       "200 key down Return\n202 key up Return\n"   // Prairie, the first cell
       "230 key down Return\n232 key up Return\n"   // the start screen
       "244 key down 0x60\n246 key up 0x60\n"       // fire ends the mission intro
       "330 key down 0xBF\n"                         // full thrust, held
       "330 key down 0x66\n360 key up 0x66\n"       // turn right, onto the tanks
       "336 key down 0x60\n"                         // the guns, held
       "344 key down Return ext\n346 key up Return ext\n";  // a homing missile
  return s.str();
}

TEST(LevelRunsThreads, ShortPrairieRunOnTwoThreadsIsRaceFree) {
  krv_test::ScratchDir dir;
  const std::string world = krv_level::MakeWorld(dir.File("tree"));
  ASSERT_FALSE(world.empty());
  dir.Write("input.txt", ShortPrairieScript());
  const int rc = Play(world, dir.File("input.txt"), kRaceFrames, "2", dir.File("out"));
  const std::string said = krv_test::ReadFile(dir.File("out/output.txt"));
  EXPECT_EQ(said.find("ThreadSanitizer"), std::string::npos) << said;
  EXPECT_EQ(rc, 0) << said;
  EXPECT_GT(PlayFrames(dir.File("out/draw.log")), 60) << "the run did not reach play";
}
#endif

}  // namespace
