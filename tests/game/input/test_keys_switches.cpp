// Key bits and names, and the display switches with their locks.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "fe_public.h"
#include "fe_switch_public.h"
#include "game_start_public.h"
#include "svc_public.h"

namespace {

// The bits and LastKeyDown are separate: releasing key 10, which was never pressed, clears
// LastKeyDown while 44 keeps its bit. Codes -1, 170 and 1000 lie outside the table, so their
// presses set neither.
TEST(Keys, BitsFollowTheKeysAndTheLastPress) {
  KeyTestReset();
  EXPECT_EQ(IsKeyDown(44), 0);
  SetKeyDown(44, 1);
  SetKeyDown(169, 1);
  EXPECT_EQ(LastKeyDown, 169);
  EXPECT_EQ(IsKeyDown(44), 1);
  EXPECT_EQ(IsKeyDown(169), 1);
  EXPECT_EQ(IsKeyDown(45), 0);
  SetKeyDown(10, 0);  // any release clears the last press
  EXPECT_EQ(LastKeyDown, 0);
  EXPECT_EQ(IsKeyDown(44), 1);
  for (int code : {-1, 170, 1000}) {
    SetKeyDown(code, 1);
    EXPECT_EQ(IsKeyDown(code), 0) << code;
  }
  EXPECT_EQ(LastKeyDown, 0);  // codes outside the table change nothing
  KeyTestReset();
}

TEST(Keys, InitKeyNamesFillsTheTable) {
  KeyTestReset();
  InitKeyNames();
  struct Case {
    int code;
    const char *name;
  };
  const Case cases[] = {
      {3, "ctrl"},      {4, "capslock"}, {10, "q"},     {43, ";"},         {45, "comma"},
      {50, "quote"},    {57, "bkslash"}, {66, ". num"}, {82, "ret num"},   {83, "space"},
      {146, "F1"},      {155, ""},       {156, "F11"},  {165, "pg down"},  {169, "+ num"},
      {1, ""},          {55, ""},        {160, ""},     {167, ""},         {168, "* num"},
  };
  for (const Case &c : cases) {
    const char *name = nullptr;
    ASSERT_EQ(GetKeyName(c.code, &name), 1) << c.code;
    EXPECT_STREQ(name, c.name) << c.code;
  }
  int named = 0;
  // Code 0 is outside the table, and GetKeyName leaves the pointer alone for such codes, so
  // starting at 0 would read through null.
  for (int code = 1; code < KEY_CODES; code++) {
    const char *name = nullptr;
    GetKeyName(code, &name);
    named += name[0] != '\0';
  }
  // The total catches a name gained or lost at a code the cases above do not list.
  EXPECT_EQ(named, 91);
  KeyTestReset();
}

TEST(Keys, SetKeyNameCopiesAtMostEightCharacters) {
  KeyTestReset();
  struct Case {
    const char *name;
    int code;
    int result;
    const char *stored;  // null: code outside the table
  };
  // The result counts the stored characters and the terminator: "fire" gives 5, and anything of
  // eight characters or more gives 9. An empty name is stored and gives 1, while 0 means the call
  // was refused for its code or its null name.
  const Case cases[] = {
      {"fire", 12, 5, "fire"},
      {"12345678", 12, 9, "12345678"},        // a full entry
      {"a-much-longer-name", 13, 9, "a-much-l"},  // cut, not overrun
      {"", 14, 1, ""},
      {"x", 0, 0, nullptr},
      {"x", 170, 0, nullptr},
      {"x", -3, 0, nullptr},
      {nullptr, 15, 0, nullptr},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(SetKeyName(c.name, c.code), c.result) << c.code;
    const char *name = "unchanged";
    GetKeyName(c.code, &name);
    // A code outside the table leaves the caller's pointer as it was. Code 15 is inside it, so
    // after the refused null name its entry still reads as empty.
    EXPECT_STREQ(name, c.stored ? c.stored : (c.code == 15 ? "" : "unchanged")) << c.code;
  }
  // The neighbour of a full or cut entry keeps its own name.
  SetKeyName("next", 14);
  // Written after entry 14 on purpose: a ninth character running over would spoil the name already
  // there.
  SetKeyName("overlong!", 13);
  const char *name = nullptr;
  GetKeyName(14, &name);
  EXPECT_STREQ(name, "next");
  KeyTestReset();
}

std::vector<std::string> g_calls;
// SetPause returns this 7 when it switches the pause on, which tells that path from the ones
// returning 0.
int CounterReset() {
  g_calls.push_back("counter");
  return 7;
}
// Records the layout and the shown flag as they stand during the call, so the log also proves that
// both were updated before the hook ran.
int ApplyLayout() {
  g_calls.push_back("layout " + std::to_string(GetHudLayout()) + " shown " + std::to_string(HudShown));
  return 0;
}
int Texturing(int on) {
  g_calls.push_back(on ? "texture on" : "texture off");
  return 0;
}

// The hooks are set after the reset and write to g_calls, so a test can check which calls reached
// the toolkit side and in what order. InputKind is put back separately in TearDown.
class Switches : public ::testing::Test {
 protected:
  void SetUp() override {
    SwitchTestReset();
    SwitchHooks h = {CounterReset, ApplyLayout, Texturing};
    SwitchSetHooks(&h);
    g_calls.clear();
  }
  void TearDown() override {
    SwitchTestReset();
    InputKind = 0;
  }
};

TEST_F(Switches, PauseTogglesLocksAndFreezes) {
  EXPECT_EQ(SetPause(SWITCH_TOGGLE), 7);  // on: the shared counter is reset
  EXPECT_EQ(PauseFlag, 1);
  EXPECT_EQ(BehaviourFreeze, 1);
  EXPECT_EQ(SetPause(SWITCH_TOGGLE), 0);
  EXPECT_EQ(PauseFlag, 0);
  EXPECT_EQ(BehaviourFreeze, 0);
  // One entry for two toggles: only switching the pause on resets the counter.
  EXPECT_EQ(g_calls, std::vector<std::string>{"counter"});
  LockPauseSwitch(1);
  SetPause(SWITCH_TOGGLE);
  SetPause(1);
  EXPECT_EQ(PauseFlag, 0);  // locked: nothing
  LockPauseSwitch(0);
  SetPause(5);  // a caller's own value
  EXPECT_EQ(PauseFlag, 5);
  EXPECT_EQ(SetPause(SWITCH_TOGGLE), 0);
  EXPECT_EQ(PauseFlag, 5);  // toggling leaves it alone
  SetPause(0);
  // Flips BehaviourFreeze without touching PauseFlag, whereas SetPause moves the two together.
  EXPECT_EQ(ToggleFreeze(), 1);  // the freeze on its own
  EXPECT_EQ(PauseFlag, 0);
  EXPECT_EQ(ToggleFreeze(), 0);
}

TEST_F(Switches, HudLayoutCyclesAndTheLockHoldsIt) {
  SetHudLayout(2);
  ShowHud(1);
  CycleHudLayout();
  EXPECT_EQ(GetHudLayout(), 3);
  EXPECT_EQ(HudShown, 1);
  CycleHudLayout();  // 3 wraps to 0 and hides the HUD
  EXPECT_EQ(GetHudLayout(), 0);
  EXPECT_EQ(HudShown, 0);
  // Setting the layout and showing the HUD each call the hook once. The wrap from 3 to 0 also
  // calls it just once, with the HUD already hidden.
  EXPECT_EQ(g_calls, (std::vector<std::string>{"layout 2 shown 0", "layout 2 shown 1",
                                                "layout 3 shown 1", "layout 0 shown 0"}));
  g_calls.clear();
  // The lock stops ShowHud as well as the cycling, and the hook is not called for either.
  LockHudSwitch(1);
  ShowHud(1);
  CycleHudLayout();
  EXPECT_EQ(HudShown, 0);
  EXPECT_EQ(GetHudLayout(), 0);
  EXPECT_TRUE(g_calls.empty());
  LockHudSwitch(0);
  ShowHud(1);
  EXPECT_EQ(HudShown, 1);
}

TEST_F(Switches, TexturingLockStatsInputKindAndQuit) {
  // The first argument is simply handed back, even while the switch is locked, so the return value
  // does not tell whether the change was made. Only g_calls shows that: four calls leave three
  // entries.
  EXPECT_EQ(SetTexturing(9, 1), 9);
  EXPECT_EQ(SetTexturing(9, 0), 9);
  EXPECT_EQ(LockTexturingSwitch(4, 1), 4);
  EXPECT_EQ(SetTexturing(9, 1), 9);  // locked: the toolkit is not told
  LockTexturingSwitch(4, 0);
  SetTexturing(0, 1);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"texture on", "texture off", "texture on"}));
  EXPECT_EQ(ToggleStatsOverlay(), 1);
  EXPECT_EQ(StatsOverlayOn, 1);
  EXPECT_EQ(ToggleStatsOverlay(), 0);
  SetInputKind(3);
  EXPECT_EQ(InputKind, 3);
  // A nonzero first argument stores the second; zero only reads. So (0, 5) leaves the flag at 0,
  // (1, 1) sets it, (0, 0) still answers 1 and (1, 0) clears it.
  EXPECT_EQ(QuitRequest(0, 5), 0);
  EXPECT_EQ(QuitRequest(1, 1), 1);
  EXPECT_EQ(QuitRequest(0, 0), 1);
  EXPECT_EQ(QuitRequest(1, 0), 0);  // a game start clears it
  EXPECT_EQ(CheatFlag3(), 0);
}

}  // namespace
