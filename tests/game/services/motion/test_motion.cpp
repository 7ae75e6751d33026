// The motion base's serial output: the packets in the serial file, decoded
// by an independent script; the UART's programming as a terminal sees it;
// and what a transmitter that never empties costs.

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/types.h>
#include <limits>
#include <string>
#include <vector>

#include "game_public.h"
#include "game_start_public.h"
#include "krv_testing.h"
#include "plat_public.h"
#include "portio.h"
#include "portio_testhooks.h"
#include "svc_public.h"

namespace {

// Output of a shell command, and its exit status.
std::string Shell(const std::string &cmd, int *status = nullptr) {
  std::string out;
  FILE *p = popen(cmd.c_str(), "r");
  if (!p) return out;
  char buf[512];
  while (fgets(buf, sizeof buf, p)) out += buf;
  int st = pclose(p);
  if (status) *status = st;
  return out;
}

class Motion : public ::testing::Test {
 protected:
  void SetUp() override {
    PIO_test_reset();
    serial = dir.File("serial.bin");
    PLAT_env_set("KROVANE_SERIAL", serial.c_str());
    MotionPortBase = 0x3F8;
    ArcadeMode = 1;
    for (float &h : MotionHeld) h = 0;
  }
  void TearDown() override {
    PIO_test_reset();
    PLAT_env_set("KROVANE_SERIAL", nullptr);
    ArcadeMode = 0;
  }
  // The packets as the decoder reads them; a stray byte fails the test.
  std::vector<std::string> Packets() {
    int status = 0;
    std::string out = Shell("python3 " KRV_MOTION_DECODER " " + serial, &status);
    EXPECT_EQ(status, 0) << "the decoder found bytes outside whole packets";
    std::vector<std::string> lines;
    size_t at = 0, nl;
    while ((nl = out.find('\n', at)) != std::string::npos) {
      lines.push_back(out.substr(at, nl - at));
      at = nl + 1;
    }
    return lines;
  }
  krv_test::ScratchDir dir;
  std::string serial;
};

TEST_F(Motion, PacketsCarryTheHeldAnglesAndTheirDecay) {
  MotionPortOpen();
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Step {
    float a1, a2, a3;
    int refresh;
    const char *want;
  };
  const Step steps[] = {
      {0.5f, -0.5f, 1.0f, 1, "24576 40960 49152"},
      {-1.0f, 0.0f, 1.0f / 16384, 1, "16384 0 3"},
      {nan, inf, -inf, 1, "0 0 0"},       // not finite: sent as 0
      {1e30f, -1e30f, 2.0f, 1, "0 0 32768"},  // past 64 bits: no low bits left
      {0.5f, 0.0f, 0.0f, 1, "24576 0 0"},
  };
  std::vector<std::string> want;
  for (const Step &s : steps) {
    EXPECT_EQ(MotionSendAxes(9, 9, 9, s.a1, s.a2, s.a3, s.refresh), 0);
    want.push_back(s.want);
  }
  // Between games the held values decay: 0.5 × 0.98^10 after ten frames.
  for (int i = 0; i < 10; i++) EXPECT_EQ(MotionSendAxes(0, 0, 0, 7, 7, 7, 0), 0);
  EXPECT_NEAR(MotionHeld[0], 0.5 * std::pow(0.98, 10), 1e-6);
  std::vector<std::string> got = Packets();
  ASSERT_EQ(got.size(), want.size() + 10);
  for (size_t i = 0; i < want.size(); i++) EXPECT_EQ(got[i], want[i]) << "packet " << i;
  EXPECT_EQ(got.back(), "20080 0 0");
}

TEST_F(Motion, PlayerMotionFollowsTheOrientationOnlyWithTheMotionBase) {
  PlayerState.Position[0] = 100;
  PlayerState.Orientation[0] = 0.5f;
  PlayerState.Orientation[1] = -0.5f;
  PlayerState.Orientation[2] = 1.0f;
  ArcadeMode = 0;
  EXPECT_EQ(SendPlayerMotion(1), 0);
  EXPECT_EQ(PIO_test_bytes_sent(), 0u);
  ArcadeMode = 1;
  EXPECT_EQ(SendPlayerMotion(1), 0);
  EXPECT_EQ(SendPlayerMotion(0), 0);
  EXPECT_EQ(PIO_test_bytes_sent(), 20u);
  std::vector<std::string> got = Packets();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0], "24576 40960 49152");
  EXPECT_EQ(got[1], "24084 41452 48168");  // × 0.98, truncated toward zero
  PlayerState = PlayerStateRecord{};
}

TEST_F(Motion, PortProgrammingKeepsTheOtherBitsAndPicksTheBase) {
  for (unsigned short base : {0x3F8, 0x2F8, 0x3E8}) {
    MotionPortBase = base;
    _outp(base + PIO_LCR, 0x7C);  // break, parity and two stop bits set
    MotionPortOpen();
    EXPECT_EQ(PIO_test_divisor(base), 6) << std::hex << base;
    EXPECT_EQ(PIO_test_line_control(base), 0x43) << std::hex << base;  // break kept; 8N1
  }
}

TEST_F(Motion, StalledTransmitterCostsAtMostTheBoundAndDropsThePacket) {
  krv_test::FakeClock clock(1000);
  PLAT_clock_set_auto_step(100000);  // 0.1 ms a yield
  MotionPortOpen();
  PIO_test_stall(true);
  uint64_t start = PLAT_clock_ticks();
  EXPECT_EQ(MotionSendAxes(0, 0, 0, 0.5f, 0.5f, 0.5f, 1), -1);
  uint64_t spent = PLAT_clock_ticks() - start;
  EXPECT_GE(spent, MOTION_BYTE_WAIT);
  EXPECT_LE(spent, MOTION_BYTE_WAIT + 100000);  // one byte's wait, not ten
  EXPECT_EQ(PIO_test_bytes_sent(), 0u);
  EXPECT_EQ(MotionHeld[0], 0.5f);  // held all the same
  // The port recovers: the next packet goes out whole.
  PIO_test_stall(false);
  EXPECT_EQ(MotionSendAxes(0, 0, 0, 0.5f, -0.5f, 1.0f, 1), 0);
  std::vector<std::string> got = Packets();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0], "24576 40960 49152");
  PLAT_clock_set_auto_step(0);
}

TEST_F(Motion, UnsetSerialSendsNowhere) {
  PLAT_env_set("KROVANE_SERIAL", nullptr);
  MotionPortOpen();
  EXPECT_EQ(MotionSendAxes(0, 0, 0, 0.5f, 0, 0, 1), 0);
  EXPECT_EQ(PIO_test_bytes_sent(), 10u);
  EXPECT_EQ(krv_test::ReadFile(serial), "");
}

// A terminal the UART writes to is set to the divisor's speed and the line
// format: a pseudo-terminal made by socat, read back with stty.
TEST_F(Motion, TerminalTakesTheSpeedAndLineFormat) {
  if (Shell("command -v socat").empty()) GTEST_SKIP() << "socat is not installed";
  // The shell prints its pid and becomes socat, which reports the pty's
  // name once it exists.
  FILE *p = popen("echo $$; exec socat -d -d PTY,raw,echo=0 SYSTEM:'cat >/dev/null' 2>&1", "r");
  ASSERT_NE(p, nullptr);
  char line[512];
  ASSERT_TRUE(fgets(line, sizeof line, p));
  pid_t pid = pid_t(atol(line));
  std::string pty;
  while (pty.empty() && fgets(line, sizeof line, p)) {
    const char *at = strstr(line, "PTY is ");
    if (at) {
      pty = at + 7;
      while (!pty.empty() && (pty.back() == '\n' || pty.back() == '\r')) pty.pop_back();
    }
  }
  ASSERT_FALSE(pty.empty());
  PLAT_env_set("KROVANE_SERIAL", pty.c_str());
  // The words stty prints, each between spaces.
  auto settings = [&pty] {
    std::string words = " ";
    words += Shell("stty -F " + pty + " -a");
    words += " ";
    for (char &c : words)
      if (c == '\n' || c == ';') c = ' ';
    return words;
  };
  // 9600 baud and two stop bits before the game programs the port. (A
  // pseudo-terminal keeps 8-bit words without parity whatever it is told,
  // so only speed and stop bits can be seen changing here.)
  _outp(0x3F8 + PIO_LCR, 0x80 | 0x04);
  _outp(0x3F8 + PIO_THR, 12);
  _outp(0x3F8 + PIO_IER, 0);
  _outp(0x3F8 + PIO_LCR, 0x04);
  std::string before = settings();
  for (const char *want : {" speed 9600 baud ", " cstopb "})
    EXPECT_NE(before.find(want), std::string::npos) << want << " in " << before;
  MotionPortOpen();
  EXPECT_EQ(MotionSendAxes(0, 0, 0, 0.5f, 0, 0, 1), 0);
  std::string after = settings();
  for (const char *want : {" speed 19200 baud ", " cs8 ", " -parenb ", " -cstopb "})
    EXPECT_NE(after.find(want), std::string::npos) << want << " in " << after;
  PIO_test_reset();
  kill(pid, SIGTERM);
  pclose(p);
}

}  // namespace
