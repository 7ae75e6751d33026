// A hit on the player's vehicle as the force log shows it: both hit
// effects start with a gain of damage / 1500, saturating at 1500.

#include <string>
#include <vector>

#include "dinput_testhooks.h"
#include "gd_force.h"
#include "plat_public.h"
#include "player_fixture.h"

namespace {

using player_test::Player;

// Runs hits on the player against a force feedback setup built afresh for each test, and judges
// them by the text log it writes. SetUp writes the demo effects to a project file in a scratch
// directory, loads it and creates nine effects from it. A test notes the log's length, deals
// damage, then reads only the lines added since.
class PlayerForce : public Player {
 protected:
  void SetUp() override {
    Player::SetUp();
    ForceTestReset();
    DI_test_reset();
    log_ = dir_.File("force.log");
    PLAT_env_set("KROVANE_FORCE_LOG", log_.c_str());
    int count = 0;
    const GD_ForceEffect *demo = GD_demo_force_effects(&count);
    std::string text;
    ASSERT_EQ(GD_write_ifr(demo, count, &text), 0);
    dir_.Write("krovane.ifr", text);
    ASSERT_EQ(ForceFeedbackInit(), 1);
    // The effects are created by name while the project is loaded, so the release has to come
    // after the loop.
    ForceLoadProject(dir_.File("krovane.ifr").c_str());
    const char *names[9] = {"MGun", "Missile", "Spring", "Bounce", "Chainsaw",
                            "Exp1", "Exp2",    "BigBoom", "Water"};
    for (int i = 0; i < 9; i++) ForceCreateEffect(names[i], i);
    ForceReleaseProject();
    SetForceStrength(1.0f);
  }
  void TearDown() override {
    ForceTestReset();
    DI_test_reset();
    PLAT_env_set("KROVANE_FORCE_LOG", nullptr);
    Player::TearDown();
  }
  // The gain settings logged since `from` (a start sets its own full gain
  // first).
  std::vector<std::string> Gains(size_t from) {
    std::string all = krv_test::ReadFile(log_);
    std::vector<std::string> lines, out;
    size_t at = 0, nl;
    // Only lines ended by a newline are kept, the same ones LogLines counts, so its result is a
    // valid start index here.
    while ((nl = all.find('\n', at)) != std::string::npos) {
      lines.push_back(all.substr(at, nl - at));
      at = nl + 1;
    }
    for (size_t i = from; i < lines.size(); i++)
      if (lines[i].find("SetParameters") == 0 && lines[i].find(" flags=0x4 gain=") != std::string::npos)
        out.push_back(lines[i]);
    return out;
  }
  size_t LogLines() {
    std::string all = krv_test::ReadFile(log_);
    size_t n = 0;
    for (char c : all) n += c == '\n';
    return n;
  }
  krv_test::ScratchDir dir_;
  std::string log_;
};

TEST_F(PlayerForce, HitStrengthSaturatesAt1500) {
  struct Case {
    int damage;
    const char *gain;
  };
  // 750 / 1500 of the full 10000 gives 5000, and 3000 is held at 10000. The trailing space keeps
  // "gain=1000 " from matching a gain of 10000.
  const Case cases[] = {{750, "gain=5000 "}, {1500, "gain=10000 "}, {3000, "gain=10000 "},
                        {150, "gain=1000 "}};
  for (const Case &c : cases) {
    // Refilled for each case so that even the 3000 hit is not a death.
    PlayerState.Energy = 100000;
    PlayerState.MaxEnergy = 100000;
    size_t from = LogLines();
    DamagePlayer(&PlayerState, c.damage, nullptr);
    std::vector<std::string> g = Gains(from);
    ASSERT_EQ(g.size(), 2u) << c.damage;
    EXPECT_NE(g[0].find("effect=6 "), std::string::npos) << g[0];
    EXPECT_NE(g[1].find("effect=7 "), std::string::npos) << g[1];
    for (const std::string &line : g) EXPECT_NE(line.find(c.gain), std::string::npos) << line;
  }
  // The quiet form starts no effect.
  size_t from = LogLines();
  DamagePlayerQuiet(&PlayerState, 1500, nullptr);
  // Comparing the whole line count catches any logged call, not just a gain setting.
  EXPECT_EQ(LogLines(), from);
}

}  // namespace
