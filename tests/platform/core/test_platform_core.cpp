/*
 * Exercises the platform layer's clock, random numbers, environment, path lookup, atomic writes
 * and its draw and play logs, along with the stream capture the tests use. Much of this is state
 * of the whole process: the clock, the frame count, the environment and the logs. Tests therefore
 * set a variable first, then have the clock read it or reset the log, and put things back at the
 * end so that later tests start clean. Expected times are worked out in clock ticks from
 * PLAT_CLOCK_FREQUENCY, and log texts are compared whole.
 */
#include <gtest/gtest.h>

#include <string>

#include <cstring>
#include <sched.h>
#include <time.h>
#include <filesystem>

#include "krv_testing.h"
#include "plat_playlog.h"
#include "plat_public.h"

TEST(PlatClock, FakeClockMovesOnlyWhenAdvanced) {
  krv_test::FakeClock fake(5000);
  EXPECT_EQ(PLAT_clock_ticks(), 5000u);
  PLAT_clock_advance(PLAT_CLOCK_FREQUENCY / 2);
  EXPECT_DOUBLE_EQ(PLAT_clock_seconds(), (5000.0 + PLAT_CLOCK_FREQUENCY / 2) / PLAT_CLOCK_FREQUENCY);
  // With no automatic step set, a yield is counted but leaves the time alone.
  PLAT_clock_yield();
  EXPECT_EQ(PLAT_clock_ticks(), 5000u + PLAT_CLOCK_FREQUENCY / 2);
  // From here a yield adds 7 ticks, so the next one takes 5000 to 5007 on top of the half second.
  PLAT_clock_set_auto_step(7);
  PLAT_clock_yield();
  EXPECT_EQ(PLAT_clock_ticks(), 5007u + PLAT_CLOCK_FREQUENCY / 2);
  PLAT_clock_sleep_ms(3);
  // Two yields and one sleep: a sleep counts as a single yield, whatever its length.
  EXPECT_EQ(PLAT_clock_yield_count(), 3u);
}

TEST(PlatClock, MillisecondCounterWrapsAt32Bits) {
  // Starts on the last millisecond that 32 bits can hold, at a million ticks each; the ull
  // suffixes keep the product in 64 bits. One more millisecond must give 0.
  krv_test::FakeClock fake(0xFFFFFFFFull * 1000000ull);
  EXPECT_EQ(PLAT_clock_ms32(), 0xFFFFFFFFu);
  PLAT_clock_advance(1000000ull);
  EXPECT_EQ(PLAT_clock_ms32(), 0u);
}

TEST(PlatClock, YieldHookLetsATestEndAWait) {
  krv_test::FakeClock fake;
  int calls = 0;
  // The hook runs once in each yield with the pointer given here. Moving the clock 10 ticks a
  // time, it ends the wait for 100 after ten calls; if nothing moved the fake clock, the loop
  // below would not end.
  PLAT_clock_set_yield_hook([](void *u) { ++*static_cast<int *>(u); PLAT_clock_advance(10); }, &calls);
  while (PLAT_clock_ticks() < 100) PLAT_clock_yield();
  EXPECT_EQ(calls, 10);
}

// The frame clock a whole-program test runs the game on: each frame shown
// moves it a step, a yield a millisecond, a sleep its length; nothing else
// moves it, however long the frame takes. A bad step leaves the clock real.
TEST(PlatClock, FrameClockMovesByFramesAndWaitsOnly) {
  const uint64_t ms = PLAT_CLOCK_FREQUENCY / 1000;
  // The value is in milliseconds and may have a fraction: 16.5 is 16 ms and half of one. Zero, a
  // negative number, 2000, trailing text and an empty value are refused.
  struct Case {
    const char *value;
    bool fake;
    uint64_t step;
  } cases[] = {{"20", true, 20 * ms}, {"16.5", true, 16 * ms + ms / 2}, {"0", false, 0},
               {"-5", false, 0},      {"2000", false, 0},              {"20ms", false, 0},
               {"", false, 0}};
  for (const Case &c : cases) {
    // Back to the real clock first, or the fake clock of the case before would make a refused
    // value look accepted.
    PLAT_clock_use_real();
    ASSERT_EQ(PLAT_env_set("KROVANE_FRAME_CLOCK", c.value), 0);
    krv_test::CaptureStreams capture;
    PLAT_clock_read_environment();
    // Capture ends before the assertions, so that their messages reach the real streams.
    capture.Stop();
    ASSERT_EQ(PLAT_clock_is_fake(), c.fake) << c.value;
    if (!c.fake) {
      // A refused value must be reported on stderr, except the empty one, which is passed over in
      // silence.
      EXPECT_EQ(capture.Err().empty(), !*c.value) << c.value << capture.Err();
      continue;
    }
    uint64_t t0 = PLAT_clock_ticks();
    // The system's own yield, not the platform's: real time may pass here and the frame clock must
    // not notice.
    sched_yield();
    EXPECT_EQ(PLAT_clock_ticks(), t0) << c.value;
    int frame = PLAT_frame_count();
    PLAT_frame_shown();
    PLAT_frame_shown();
    EXPECT_EQ(PLAT_frame_count(), frame + 2);
    EXPECT_EQ(PLAT_clock_ticks(), t0 + 2 * c.step) << c.value;
    PLAT_clock_yield();
    EXPECT_EQ(PLAT_clock_ticks(), t0 + 2 * c.step + ms) << c.value;
    PLAT_clock_sleep_ms(40);
    // Two frames, a yield of 1 ms and a sleep of 40 ms add up. For "20" that is 40 + 41 = 81 ms
    // after t0.
    EXPECT_EQ(PLAT_clock_ticks(), t0 + 2 * c.step + 41 * ms) << c.value;
  }
  // The variable, the clock and the frame count outlive this test, so they are put back before
  // others run.
  PLAT_env_set("KROVANE_FRAME_CLOCK", nullptr);
  PLAT_clock_use_real();
  PLAT_frame_reset();
  uint64_t t0 = PLAT_clock_ticks();
  PLAT_frame_shown();
  EXPECT_GE(PLAT_clock_ticks(), t0);  // the real clock again
  PLAT_frame_reset();
}

// The time of day on a fake clock is midnight plus the clock's seconds, so a
// run on the frame clock shows the same hour at the same frame whenever it
// runs; on the real clock it is the machine's local time.
TEST(PlatClock, TimeOfDayFollowsAFakeClock) {
  const uint64_t s = PLAT_CLOCK_FREQUENCY;
  // The second case is the last tick of the first minute, which must still read 0:00, as seconds
  // are cut off and not rounded. A full day wraps to 0:00, and three days with 7:05 on top read
  // 7:05.
  struct Case {
    uint64_t ticks;
    int hour, minute;
  } cases[] = {{0, 0, 0},
               {59 * s + s - 1, 0, 0},
               {60 * s, 0, 1},
               {(15 * 3600 + 30 * 60 + 59) * s, 15, 30},
               {(23 * 3600 + 59 * 60) * s, 23, 59},
               {24 * 3600 * s, 0, 0},
               {(3 * 24 * 3600 + 7 * 3600 + 5 * 60) * s, 7, 5}};
  for (const Case &c : cases) {
    krv_test::FakeClock fake(c.ticks);
    // Starting at -1 shows up a call that writes nothing, which 0 would hide.
    int hour = -1, minute = -1;
    PLAT_clock_time_of_day(&hour, &minute);
    EXPECT_EQ(hour, c.hour) << c.ticks;
    EXPECT_EQ(minute, c.minute) << c.ticks;
  }
  // The frame clock is a fake clock too: frames move the time it tells.
  PLAT_clock_use_real();
  ASSERT_EQ(PLAT_env_set("KROVANE_FRAME_CLOCK", "500"), 0);
  PLAT_clock_read_environment();
  // The clock has taken the value by now, so the variable can go before an assertion can end the
  // test early.
  PLAT_env_set("KROVANE_FRAME_CLOCK", nullptr);
  ASSERT_TRUE(PLAT_clock_is_fake());
  PLAT_clock_set(0);
  // 240 frames of 500 ms are 120 seconds, so the time told is 0:02.
  for (int i = 0; i < 2 * 120; i++) PLAT_clock_frame_shown();
  int hour = -1, minute = -1;
  PLAT_clock_time_of_day(&hour, &minute);
  EXPECT_EQ(hour, 0);
  EXPECT_EQ(minute, 2);
  // The real clock tells the machine's local time.
  PLAT_clock_use_real();
  const time_t now = time(nullptr);
  tm local{};
  ASSERT_NE(localtime_r(&now, &local), nullptr);
  PLAT_clock_time_of_day(&hour, &minute);
  const int told = hour * 60 + minute, before = local.tm_hour * 60 + local.tm_min;
  // The minute may turn between the two readings, so the next one is accepted too. The remainder
  // covers midnight: 23:59 is 1439, and 1440 becomes 0.
  EXPECT_TRUE(told == before || told == (before + 1) % (24 * 60)) << hour << ":" << minute;
}

TEST(PlatRand, KnownSequenceAndRange) {
  PLAT_srand(1);
  // The classic 15-bit LCG sequence for seed 1.
  const int expected[] = {41, 18467, 6334, 26500, 19169};
  // Seeding fixes the whole sequence, so a change to the generator shows here at once.
  for (int v : expected) EXPECT_EQ(PLAT_rand(), v);
  PLAT_srand(12345);
  for (int i = 0; i < 10000; i++) {
    // ASSERT stops at the first value out of range instead of reporting thousands.
    int r = PLAT_rand();
    ASSERT_GE(r, 0);
    ASSERT_LE(r, PLAT_RAND_MAX);
  }
}

TEST(PlatEnv, SetGetUnsetAndFlags) {
  ASSERT_EQ(PLAT_env_set("KROVANE_TEST_VAR", "abc"), 0);
  EXPECT_STREQ(PLAT_env_get("KROVANE_TEST_VAR"), "abc");
  // The default passed is the opposite of the result expected, here and for "0" below, so the
  // answer must come from the variable. Once it is unset, the default itself comes back.
  EXPECT_TRUE(PLAT_env_flag("KROVANE_TEST_VAR", false));
  PLAT_env_set("KROVANE_TEST_VAR", "0");
  EXPECT_FALSE(PLAT_env_flag("KROVANE_TEST_VAR", true));
  ASSERT_EQ(PLAT_env_set("KROVANE_TEST_VAR", nullptr), 0);
  EXPECT_EQ(PLAT_env_get("KROVANE_TEST_VAR"), nullptr);
  EXPECT_TRUE(PLAT_env_flag("KROVANE_TEST_VAR", true));
  EXPECT_EQ(PLAT_env_set("", "x"), -1);
}

// KROVANE_DISPLAY "0" keeps every device of the machine out; windows also
// need an X or Wayland display.
TEST(PlatEnv, DevicesAndDisplayFollowKrovaneDisplay) {
  // A null pointer means the variable is unset. The last case sets all three to empty strings,
  // which must act as if they were unset; in the fourth, "0" wins over both displays.
  struct Case {
    const char *krovane_display, *x11, *wayland;
    bool devices, display;
  };
  const Case cases[] = {
      {nullptr, nullptr, nullptr, true, false}, {nullptr, ":1", nullptr, true, true},
      {"1", nullptr, "wayland-0", true, true},  {"0", ":1", "wayland-0", false, false},
      {"", "", "", true, false},
  };
  const char *names[3] = {"KROVANE_DISPLAY", "DISPLAY", "WAYLAND_DISPLAY"};
  std::string kept[3];
  // Kept apart from the text, because an unset variable and an empty one must be restored
  // differently.
  bool had[3];
  for (int i = 0; i < 3; i++) {
    const char *v = PLAT_env_get(names[i]);
    had[i] = v != nullptr;
    kept[i] = v ? v : "";
  }
  for (const Case &c : cases) {
    const char *values[3] = {c.krovane_display, c.x11, c.wayland};
    for (int i = 0; i < 3; i++) PLAT_env_set(names[i], values[i]);
    EXPECT_EQ(PLAT_devices_wanted(), c.devices) << (c.krovane_display ? c.krovane_display : "unset");
    EXPECT_EQ(PLAT_display_wanted(), c.display) << (c.x11 ? c.x11 : "no X");
  }
  // The environment belongs to the whole process; a null value removes a variable that was not
  // there before.
  for (int i = 0; i < 3; i++) PLAT_env_set(names[i], had[i] ? kept[i].c_str() : nullptr);
}

TEST(PlatPath, WindowsPathsMatchWithoutRegardToCase) {
  krv_test::ScratchDir dir;
  dir.Write("JUNK/Net.Dat", "x");
  std::filesystem::create_directories(dir.File("Canyon"));
  // Backslashes become slashes, and a part that exists takes the case it has on disk. From the
  // first missing part on, the text stays as written and the call still succeeds. A ".." is kept,
  // not folded away.
  struct Case {
    const char *in;
    const char *out;
  } cases[] = {
      {"\\JUNK\\net.dat", "/JUNK/Net.Dat"},
      {"\\junk\\NET.DAT", "/JUNK/Net.Dat"},
      {"\\canyon\\new.flt", "/Canyon/new.flt"},   // missing leaf kept as written
      {"\\nothere\\Sub\\f.txt", "/nothere/Sub/f.txt"},
      {"\\junk\\..\\junk\\net.dat", "/JUNK/../JUNK/Net.Dat"},
  };
  for (const Case &c : cases) {
    char out[512];
    std::string in = dir.Path() + c.in;
    ASSERT_EQ(PLAT_path_resolve(in.c_str(), out, sizeof out), 0) << c.in;
    EXPECT_EQ(std::string(out), dir.Path() + c.out) << c.in;
  }
  // PLAT_fopen must do the same lookup by itself, given the unresolved path.
  FILE *f = PLAT_fopen((dir.Path() + "\\junk\\NET.dat").c_str(), "rb");
  ASSERT_NE(f, nullptr);
  fclose(f);
}

TEST(PlatPath, RelativePathsAndSmallBuffers) {
  char out[8];
  // The result has 19 characters and a terminator, too long for 8 bytes. The call must fail and
  // leave an empty string, not a shortened path that could name another file.
  EXPECT_EQ(PLAT_path_resolve("..\\nowhere_at_all\\x", out, sizeof out), -1);
  EXPECT_STREQ(out, "");
  char big[64];
  ASSERT_EQ(PLAT_path_resolve("..\\nowhere_at_all\\x", big, sizeof big), 0);
  EXPECT_STREQ(big, "../nowhere_at_all/x");
  EXPECT_EQ(PLAT_path_resolve(nullptr, big, sizeof big), -1);
}

TEST(PlatPath, AtomicWriteReplacesWholeFile) {
  krv_test::ScratchDir dir;
  // Longer than the new contents, so a write over the old bytes would leave a tail behind.
  dir.Write("Options.dat", "old contents that are long");
  // Spelt in another case than the file on disk: the write must find and replace that file, not
  // make a second one beside it.
  std::string path = dir.Path() + "\\options.DAT";
  ASSERT_EQ(PLAT_file_write_atomic(path.c_str(), "new", 3), 0);
  EXPECT_EQ(krv_test::ReadFile(dir.File("Options.dat")), "new");
  int n = 0;
  for (auto &e : std::filesystem::directory_iterator(dir.Path())) { (void)e; n++; }
  EXPECT_EQ(n, 1);  // no temporary left behind
  // The write does not create a missing directory; it fails.
  EXPECT_EQ(PLAT_file_write_atomic((dir.Path() + "/missing_dir/x").c_str(), "a", 1), -1);
}

TEST(CaptureStreams, CapturesBothStreams) {
  krv_test::CaptureStreams cap;
  printf("out %d\n", 1);
  fprintf(stderr, "err %d\n", 2);
  cap.Stop();
  EXPECT_EQ(cap.Out(), "out 1\n");
  EXPECT_EQ(cap.Err(), "err 2\n");
}

TEST(PlatDrawLog, EachFrameShownWritesTheNamesDrawnOnceInTheirOrder) {
  krv_test::ScratchDir dir;
  const std::string path = dir.File("draw.log");
  // Unset, nothing is kept and no file appears.
  PLAT_env_set("KROVANE_DRAW_LOG", nullptr);
  // The reset follows the change of the variable, so the log starts again under the new value.
  PLAT_draw_log_reset();
  PLAT_frame_reset();
  EXPECT_FALSE(PLAT_draw_log_on());
  PLAT_draw_log_note("TANK");
  PLAT_frame_shown();

  ASSERT_EQ(PLAT_env_set("KROVANE_DRAW_LOG", path.c_str()), 0);
  PLAT_draw_log_reset();
  PLAT_frame_reset();
  EXPECT_TRUE(PLAT_draw_log_on());
  PLAT_draw_log_note("SHIP");
  PLAT_draw_log_note("TANK");
  PLAT_draw_log_note("SHIP");
  PLAT_draw_log_note("");
  // The repeated SHIP, the empty name and the null add nothing, so frame 1 lists SHIP and TANK in
  // the order they were first noted.
  PLAT_draw_log_note(nullptr);
  PLAT_frame_shown();
  PLAT_frame_shown();  // a frame that drew no definition
  PLAT_draw_log_note("RIG");
  PLAT_frame_shown();
  PLAT_draw_log_reset();
  PLAT_env_set("KROVANE_DRAW_LOG", nullptr);

  FILE *f = std::fopen(path.c_str(), "r");
  ASSERT_NE(f, nullptr);
  // One byte is held back from the read, so at most 255 characters of the log are taken.
  char text[256] = {};
  size_t n = std::fread(text, 1, sizeof text - 1, f);
  std::fclose(f);
  // Numbering starts at 1 because the frame count was reset, and the frame shown while the log was
  // off is not in it. A frame without names still gets its line.
  EXPECT_EQ(std::string(text, n), "frame 1: SHIP TANK\nframe 2:\nframe 3: RIG\n");
}

TEST(PlatPlayLog, EachEventIsALineWithTheFrameBeingMade) {
  krv_test::ScratchDir dir;
  const std::string path = dir.File("play.log");
  // Unset, nothing is kept.
  PLAT_env_set("KROVANE_PLAY_LOG", nullptr);
  PLAT_play_log_reset();
  EXPECT_FALSE(PLAT_play_log_on());
  PLAT_play_log("kill", "SUB", 1);

  ASSERT_EQ(PLAT_env_set("KROVANE_PLAY_LOG", path.c_str()), 0);
  PLAT_play_log_reset();
  PLAT_frame_reset();
  EXPECT_TRUE(PLAT_play_log_on());
  // No frame has been shown yet, so this belongs to frame 1, the one being made; after two are
  // shown, events belong to frame 3.
  PLAT_play_log("hit", "F22", 1800);
  PLAT_frame_shown();
  PLAT_frame_shown();
  PLAT_play_log("kill", "", 1);     // an unnamed object
  PLAT_play_log("", "SUB", 2);      // no event: nothing
  PLAT_play_log(nullptr, "SUB", 2);
  PLAT_play_log("kill", nullptr, 2);
  // The place is written in whole units and the angles in degrees with one decimal: 1.5707964
  // radians become 90.0 and -0.7853982 become -45.0.
  const float at[3] = {30982.4f, -676.0f, 1109.0f}, turn[3] = {0.0f, 1.5707964f, -0.7853982f};
  PLAT_play_log_pose(at, turn);
  PLAT_play_log_pose(nullptr, turn);  // nothing
  PLAT_play_log_reset();
  PLAT_env_set("KROVANE_PLAY_LOG", nullptr);

  EXPECT_EQ(krv_test::ReadFile(path), "frame 1: hit F22 1800\nframe 3: kill - 1\nframe 3: kill - 2\n"
            "frame 3: pose - 30982 -676 1109 0.0 90.0 -45.0\n");
}

// A respawn's lines name a thing and its place in whole units; an empty
// name is "-", and a line without an event or a point is not written.
TEST(PlatPlayLog, APointLineNamesTheThingAndItsPlace) {
  krv_test::ScratchDir dir;
  const std::string path = dir.File("play.log");
  ASSERT_EQ(PLAT_env_set("KROVANE_PLAY_LOG", path.c_str()), 0);
  PLAT_play_log_reset();
  PLAT_frame_reset();
  // Values are rounded to the nearest unit, not cut off: -746.6 becomes -747, while 30982.4
  // becomes 30982.
  const float at[3] = {30982.4f, -746.6f, 4411.0f};
  PLAT_play_log_point("respawn", "", at);
  PLAT_play_log_point("near", "HELICO07", at);
  PLAT_play_log_point("", "TANK", at);
  PLAT_play_log_point("unit", "TANK", nullptr);
  PLAT_play_log_reset();
  PLAT_env_set("KROVANE_PLAY_LOG", nullptr);
  EXPECT_EQ(krv_test::ReadFile(path), "frame 1: respawn - 30982 -747 4411\nframe 1: near HELICO07 30982 -747 4411\n");
}
