// Key bits and names, and the display switches with their locks.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "fe_public.h"
#include "fe_switch_public.h"
#include "g_scene.h"
#include "g_weapon.h"
#include "game_start_public.h"
#include "svc_public.h"

namespace {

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
  for (int code = 1; code < KEY_CODES; code++) {
    const char *name = nullptr;
    GetKeyName(code, &name);
    named += name[0] != '\0';
  }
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
    EXPECT_STREQ(name, c.stored ? c.stored : (c.code == 15 ? "" : "unchanged")) << c.code;
  }
  // The neighbour of a full or cut entry keeps its own name.
  SetKeyName("next", 14);
  SetKeyName("overlong!", 13);
  const char *name = nullptr;
  GetKeyName(14, &name);
  EXPECT_STREQ(name, "next");
  KeyTestReset();
}

std::vector<std::string> g_calls;
int CounterReset() {
  g_calls.push_back("counter");
  return 7;
}
int ApplyLayout() {
  g_calls.push_back("layout " + std::to_string(GetHudLayout()) + " shown " + std::to_string(HudShown));
  return 0;
}
int Texturing(int on) {
  g_calls.push_back(on ? "texture on" : "texture off");
  return 0;
}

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
  EXPECT_EQ(ToggleFreeze(), 1);  // the freeze on its own
  EXPECT_EQ(PauseFlag, 0);
  EXPECT_EQ(ToggleFreeze(), 0);
}

// With the game's own services, pausing starts the shared unit count
// afresh; unpausing leaves it.
TEST_F(Switches, PausingClearsTheSharedUnitCount) {
  SwitchSetHooks(nullptr);
  SharedCounter(-1);
  SharedCounter(1);
  SharedCounter(1);
  EXPECT_EQ(SetPause(0), 0);
  EXPECT_EQ(SharedCounter(0), 2);
  EXPECT_EQ(SetPause(1), 0);  // the counter's result after its reset
  EXPECT_EQ(SharedCounter(0), 0);
  SharedCounter(1);
  SetPause(SWITCH_TOGGLE);  // off
  EXPECT_EQ(SharedCounter(0), 1);
  SetPause(0);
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
  EXPECT_EQ(g_calls, (std::vector<std::string>{"layout 2 shown 0", "layout 2 shown 1",
                                                "layout 3 shown 1", "layout 0 shown 0"}));
  g_calls.clear();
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
  EXPECT_EQ(QuitRequest(0, 5), 0);
  EXPECT_EQ(QuitRequest(1, 1), 1);
  EXPECT_EQ(QuitRequest(0, 0), 1);
  EXPECT_EQ(QuitRequest(1, 0), 0);  // a game start clears it
  EXPECT_EQ(CheatFlag3(), 0);
}

// The game key handler behind the raw hook, as a player presses keys.
class GameKeys : public ::testing::Test {
 protected:
  void SetUp() override {
    KeyTestReset();
    TextEntryTestReset();
    KeyHandlerTestReset();
    SwitchTestReset();
    SwitchHooks h = {CounterReset, ApplyLayout, Texturing};
    SwitchSetHooks(&h);
    SetKeyHandler(GameKeyHandler);
    NetGameActive = 0;
    GameClock = 100;
    sent.clear();
    KeyChatHooks chat = {Send, Prompt};
    KeySetChatHooks(&chat);
  }
  void TearDown() override {
    SetKeyHandler(nullptr);
    KeyTestReset();
    TextEntryTestReset();
    KeyHandlerTestReset();
    SwitchTestReset();
    NetGameActive = 0;
    InputKind = 0;
  }
  // A key held over a frame's start, so that its release is not a tap the
  // next frame must still see.
  void Press(int code) {
    RawKeyCallback(code, 1);
    KeyFrameStart();
    RawKeyCallback(code, 0);
  }
  static int Send(int message, int recipient) {
    sent.push_back("send " + std::to_string(message) + " to " + std::to_string(recipient));
    return 0;
  }
  static int Prompt(int recipient) {
    sent.push_back("prompt " + std::to_string(recipient));
    return 0;
  }
  static std::vector<std::string> sent;
};
std::vector<std::string> GameKeys::sent;

TEST_F(GameKeys, TypedCodesSetTheirFlags) {
  Press(44);  // "m"
  EXPECT_EQ(TextEntryActive(), 1);
  EXPECT_EQ(CodeEntryActive, 1);
  RawKeyCallback(10, 1);  // "Q", held while the code goes on
  EXPECT_EQ(IsKeyDown(10), 1);  // the key bits keep following the keys
  KeyFrameStart();
  RawKeyCallback(20, 1);  // "Z"
  RawKeyCallback(10, 0);
  EXPECT_EQ(IsKeyDown(10), 0);
  EXPECT_EQ(CodeFlagHidden, 0);
  Press(29);  // "V"
  EXPECT_EQ(CodeFlagHidden, 1);
  EXPECT_EQ(CheatFlag3(), 1);
  EXPECT_EQ(TextEntryActive(), 0);
  EXPECT_EQ(CodeEntryActive, 0);
  EXPECT_EQ(AllLevelsUnlocked, 0);
}

TEST_F(GameKeys, AKeyThatStartsNoCodeEndsTheEntryAndActs) {
  Press(44);
  Press(48);  // "p": "P" begins no code
  EXPECT_EQ(TextEntryActive(), 0);
  EXPECT_EQ(PauseFlag, 1);  // and "p" pauses as usual
  Press(44);
  Press(44);  // "m" again, typed: "M" begins the first code
  EXPECT_EQ(TextEntryActive(), 1);
  for (int k : {11, 24, 36, 42, 17, 27, 41, 33, 12, 17, 12}) Press(k);  // ARBLEHOUSES
  EXPECT_EQ(AllLevelsUnlocked, 1);
  EXPECT_EQ(TextEntryActive(), 0);
  // A key that adds nothing (F2) ends the entry and still acts.
  Press(44);
  Press(148);
  EXPECT_EQ(TextEntryActive(), 0);
  EXPECT_EQ(ControlProfileInUse, 1);
}

TEST_F(GameKeys, MenuBitsPauseStatsAndProfiles) {
  RawKeyCallback(81, 1);
  RawKeyCallback(80, 1);
  RawKeyCallback(83, 1);
  EXPECT_EQ(ArrowKeyBits, 0x9);
  EXPECT_EQ(SelectKeyBits, 1);
  KeyFrameStart();  // held over a frame: their releases count at once
  RawKeyCallback(81, 0);
  RawKeyCallback(83, 0);
  EXPECT_EQ(ArrowKeyBits, 0x8);
  EXPECT_EQ(SelectKeyBits, 0);
  // During a code the menu bits keep still; they follow again afterwards.
  Press(44);
  RawKeyCallback(74, 1);  // ends the entry ("down" types nothing), then sets its bit
  EXPECT_EQ(ArrowKeyBits, 0xA);
  Press(9);
  EXPECT_EQ(StatsOverlayOn, 1);
  Press(48);
  Press(48);
  EXPECT_EQ(PauseFlag, 0);
  struct Case {
    int code, kind, profile;
  };
  const Case cases[] = {{147, 0, 0}, {151, 0, 4}, {152, 3, 4}, {149, 0, 2}};
  for (const Case &c : cases) {
    InputKind = 2;
    Press(c.code);
    EXPECT_EQ(InputKind, c.kind) << c.code;
    EXPECT_EQ(ControlProfileInUse, c.profile) << c.code;
  }
}

// "F12" sets the portal debug flag only in a game started with the debug
// option; other keys leave it alone.
TEST_F(GameKeys, TheDebugKeysOpenThePortalsAndKillAllOnlyWithTheDebugOption) {
  const int debug = DebugPrints;
  struct Case {
    int debug, code, portal, kill_all;
  };
  for (const Case &c : {Case{0, 157, 0, 0}, Case{0, 156, 0, 0}, Case{1, 156, 0, 1},
                        Case{1, 157, 1, 0}, Case{1, 155, 0, 0}}) {
    DebugPrints = c.debug;
    PortalDebugFlag = ExplodeAllShots = 0;
    Press(c.code);
    EXPECT_EQ(PortalDebugFlag, c.portal) << c.debug << " " << c.code;
    EXPECT_EQ(ExplodeAllShots, c.kill_all) << c.debug << " " << c.code;
  }
  ExplodeAllShots = 0;
  // While a code is typed "F12" adds nothing: the entry ends and the key acts.
  PortalDebugFlag = 0;
  Press(44);
  Press(157);
  EXPECT_EQ(TextEntryActive(), 0);
  EXPECT_EQ(PortalDebugFlag, 1);
  PortalDebugFlag = 0;
  DebugPrints = debug;
}

TEST_F(GameKeys, ChatKeysInANetworkGame) {
  Press(15);  // "3" outside a network game: nothing
  EXPECT_EQ(ChatRecipient, -1);
  NetGameActive = 1;
  Press(48);
  EXPECT_EQ(PauseFlag, 0);  // no pause in a network game
  Press(15);  // "3": recipient 2
  GameClock += 4.9f;
  Press(23);  // "5": preset 4 to 2
  EXPECT_EQ(ChatRecipient, -1);
  Press(15);
  GameClock += 6;
  Press(23);  // too late: "5" picks 4 instead
  EXPECT_EQ(ChatRecipient, 4);
  Press(39);  // "9": preset 8 to 4
  Press(46);  // "0": everyone
  EXPECT_EQ(ChatRecipient, 8);
  Press(146);  // F1: a free line to everyone
  Press(146);  // no recipient: nothing
  EXPECT_EQ(sent, (std::vector<std::string>{"send 4 to 2", "send 8 to 4", "prompt 8"}));
}

}  // namespace
