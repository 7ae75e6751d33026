// Network play inside the game: the position record's timing, chat, spawn
// points, the set-up's rules (Play, teams, choices, the lone-team
// question, net.dat), the error boxes, what received records do, and the
// remote players' models with their smoke and fires.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "fe_2d.h"
#include "fe_fx_public.h"
#include "fe_public.h"
#include "g_registry.h"
#include "g_weapon.h"
#include "game_public.h"
#include "game_start_public.h"
#include "game_test_support.h"
#include "dplay_testhooks.h"
#include "krv_testing.h"
#include "netplay_local.h"
#include "plat_public.h"
#include "rx_db_public.h"
#include "rx_smo_public.h"
#include "svc_public.h"
#include "win32_async.h"
#include "win32_com.h"
#include "win32_dialog.h"
#include "win32_gdi.h"
#include "win32_thread.h"

namespace {

// The records pending in the outgoing buffer, each as its type and bytes.
std::vector<std::vector<uint8_t>> pending() {
  std::vector<std::vector<uint8_t>> out;
  size_t pos = 0;
  NetRecordView v;
  while (NetNextRecord(NetOutBuffer, NetOutPending, &pos, &v)) out.emplace_back(v.rec, v.rec + v.size);
  return out;
}

void put_player(int slot, DPID id, const char *name, int team, int state = 1) {
  NetSessionPlayer &p = NetSession.players[slot];
  p = NetSessionPlayer{};
  p.state = int8_t(state);
  p.id = id;
  std::memcpy(p.name, name, strlen(name));
  p.team = int8_t(team);
  NetTeamList &t = NetSession.teams[team];
  t.slot[t.count++] = uint8_t(slot);
}

class NetPlay : public ::testing::Test {
 protected:
  void SetUp() override {
    gpDirectPlay3A = nullptr;
    NetResetOut();
    NetResetTables();
    NetSession = NetSessionBlock{};
    NetSettings = NetSettingsRec{};
    NetSaved = NetSavedSettings{};
    NetDatDefaults(&NetSaved);
    NetInstallGameHooks();
    NetLocalId = 100;
    NetIsHost = 1;
    NetGameActive = 1;
    GameClock = 10.0f;
    CurrentLevel = -1;
    NetAskLoneTeam = nullptr;
    NetDatSetWriter(capture_dat);
    dat.clear();
    W32_dialog_reset();
    PlayerState = PlayerStateRecord{};
  }
  void TearDown() override {
    NetDatSetWriter(nullptr);
    NetGameActive = 0;
    NetLocalId = 0;
    NetResetOut();
    W32_dialog_reset();
  }
  static int capture_dat(const char *, const void *data, size_t size) {
    const uint8_t *b = static_cast<const uint8_t *>(data);
    dat.assign(b, b + size);
    return 0;
  }
  // Three players in the block: us (host, slot 0), BOB and CAROL.
  void three_players() {
    put_player(0, 100, "ALICE", 0, 2);
    put_player(1, 200, "BOB", 1);
    put_player(2, 300, "CAROL", 2);
    NetSession.mode = 5;
    NetSession.level = 13;
  }
  static std::vector<uint8_t> dat;
  krv_test::CaptureStreams quiet_{false, true};
};
std::vector<uint8_t> NetPlay::dat;

TEST_F(NetPlay, PositionGoesOutOncePerTickAndTheLocalSlotShowsTheVehicle) {
  three_players();
  NetSyncPlayers(1);
  NetPlayer[0].active = 2;
  NetPlayer[0].id = 100;
  NetSettings.tick = 0.3f;
  NetLastPositionTime = -1e9f;
  const float pos[3] = {1, 2, 3}, ori[3] = {0.1f, 0.2f, 0.3f};
  struct Step {
    float clock;
    int sent;
  } steps[] = {{10.0f, 1}, {10.2f, 0}, {10.25f, 0}, {10.5f, 1}, {10.75f, 0}, {11.0f, 1}};
  for (const Step &s : steps) {
    GameClock = s.clock;
    EXPECT_EQ(NetSendPosition(pos, ori), s.sent) << s.clock;
  }
  auto recs = pending();
  ASSERT_EQ(recs.size(), 3u);
  EXPECT_EQ(recs[0][0], NET_REC_POSITION);
  EXPECT_FLOAT_EQ(NetGetFloat(recs[0].data() + 4), 1.0f);
  EXPECT_FLOAT_EQ(NetGetFloat(recs[0].data() + 24), 0.3f);
  EXPECT_FLOAT_EQ(NetPlayer[0].shown.pos[2], 3.0f);
  EXPECT_FLOAT_EQ(NetPlayer[0].shown.ori[1], 0.2f);
  // Not in a network game: nothing.
  NetGameActive = 0;
  GameClock = 20.0f;
  EXPECT_EQ(NetSendPosition(pos, ori), 0);
}

// What the process sees of the session goes to the terminal only when the
// network demos ask for it: a player's terminal stays quiet however long
// the game runs.
TEST_F(NetPlay, TheSessionViewIsPrintedOnlyWhenAskedFor) {
  three_players();
  struct Case {
    const char *value;  // nullptr: unset
    bool printed;
  };
  const Case cases[] = {{nullptr, false}, {"0", false}, {"", false}, {"1", true}};
  for (const Case &c : cases) {
    PLAT_env_set("KROVANE_NET_REPORT", c.value);
    krv_test::CaptureStreams out(true, false);
    NetReportView();
    out.Stop();
    EXPECT_EQ(out.Out().find("net view: local id 100 host 1") != std::string::npos, c.printed)
        << (c.value ? c.value : "unset") << ": " << out.Out();
    if (!c.printed) {
      EXPECT_EQ(out.Out(), "");
    }
  }
  PLAT_env_set("KROVANE_NET_REPORT", nullptr);
}

TEST_F(NetPlay, ChatIsUpperCaseToOneOrAllAndPresetsNeedText) {
  three_players();
  NetSyncPlayers(1);
  for (int i = 0; i < 3; i++) NetPlayer[i].active = 1;
  NetSendChat("hello there", 1, 1);  // slot 1 directly
  NetSendChat("all of you", 8, 0);   // list index 8: everyone
  NetSendChat("to carol", 2, 0);     // list index 2: team 2's member
  auto recs = pending();
  ASSERT_EQ(recs.size(), 3u);
  EXPECT_EQ(NetGet32(recs[0].data() + 4), 200u);
  EXPECT_STREQ(reinterpret_cast<const char *>(recs[0].data() + 9), "HELLO THERE");
  EXPECT_EQ(recs[0][8], 12);  // 11 characters and the NUL
  EXPECT_EQ(NetGet32(recs[1].data() + 4), 0u);
  EXPECT_EQ(NetGet32(recs[2].data() + 4), 300u);
  NetResetOut();
  // A preset: nothing when empty or to ourselves.
  EXPECT_EQ(NetSendPresetChat(0, 8), 0);
  std::strcpy(NetSaved.presets[3], "GO GO GO");
  EXPECT_EQ(NetSendPresetChat(3, 0), 0);  // list index 0 is us
  EXPECT_EQ(NetSendPresetChat(3, 1), 1);
  EXPECT_EQ(NetSendPresetChat(9, 1), 0);
  recs = pending();
  ASSERT_EQ(recs.size(), 1u);
  EXPECT_STREQ(reinterpret_cast<const char *>(recs[0].data() + 9), "GO GO GO");
}

TEST_F(NetPlay, ChatPromptToOurselvesDoesNothingAndTheLineIsShownWhileTyped) {
  three_players();
  NetSyncPlayers(1);
  for (int i = 0; i < 3; i++) NetPlayer[i].active = 1;
  NetChatActive = 0;
  NetChatPrompt(0);
  EXPECT_EQ(NetChatActive, 0);
  Display2DReset();
  NetChatPrompt(1);
  EXPECT_EQ(NetChatActive, 1);
  EXPECT_EQ(NetChatSlot, 1);
  NetChatPoll();
  EXPECT_EQ(Display2DQueueCount(), 1);
  EndTextEntry();
  NetChatActive = 0;
  Display2DReset();
}

TEST_F(NetPlay, SpawnPointsByLevelAndTheNetworkLevelWithoutALoadedOne) {
  float pos[3], ori[3];
  struct Case {
    int level, n, found;
    float x, heading;
  } cases[] = {{0, 0, 1, 30981, 1.69f}, {2, 6, 1, 29434, 0.7f}, {3, 7, 1, 10257, 0.03f},
               {4, 1, 1, -114071, -4.71f}, {6, 4, 1, -43580, -2.55f}, {1, 0, 0, 0, 0},
               {5, 0, 0, 0, 0}, {0, 8, 0, 0, 0}, {0, -1, 0, 0, 0}};
  for (const Case &c : cases) {
    EXPECT_EQ(NetSpawnPose(c.level, c.n, pos, ori), c.found) << c.level << " " << c.n;
    if (!c.found) continue;
    EXPECT_FLOAT_EQ(pos[0], c.x);
    EXPECT_FLOAT_EQ(ori[1], c.heading);
  }
  CurrentLevel = -1;
  NetSettings.level = 2;
  EXPECT_EQ(NetSpawnPoint(3), 0);
  EXPECT_FLOAT_EQ(PlayerState.Position[2], -6104.0f);
  NetSettings.level = 1;  // Tunnel: the player stays
  EXPECT_EQ(NetSpawnPoint(3), -1);
  EXPECT_FLOAT_EQ(PlayerState.Position[2], -6104.0f);
}

TEST_F(NetPlay, PlayWaitsForTheHostAndAsksAboutALoneTeam) {
  three_players();
  // A guest cannot play before the host did.
  NetIsHost = 0;
  EXPECT_EQ(NetDialogPlay(), 0);
  EXPECT_EQ(NetSession.local_state, 0);
  NetSession.started = 1;
  EXPECT_EQ(NetDialogPlay(), 1);
  EXPECT_EQ(NetSession.local_state, 1);
  // The host in team play with one team: the question; no stays.
  NetSession = NetSessionBlock{};
  three_players();
  NetIsHost = 1;
  dat.clear();
  for (int s = 1; s < 3; s++) ASSERT_EQ(NetDialogMoveToTeam(s, 0), 0);
  EXPECT_EQ(NetSession.teams[0].count, 3);
  static int asked;
  static int answer;
  asked = 0;
  answer = 0;
  NetAskLoneTeam = [](const char *, const char *) {
    asked++;
    return answer;
  };
  uint8_t seq = NetSession.sequence;
  EXPECT_EQ(NetDialogPlay(), 0);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(NetSession.local_state, 0);
  EXPECT_EQ(NetSession.started, 0);
  EXPECT_TRUE(dat.empty());
  answer = 1;
  EXPECT_EQ(NetDialogPlay(), 1);
  EXPECT_EQ(NetSession.local_state, 1);
  EXPECT_EQ(NetSession.started, 1);
  EXPECT_EQ(NetSession.sequence, uint8_t(seq + 1));
  // net.dat carries the session's choices.
  ASSERT_EQ(dat.size(), NET_DAT_BYTES);
  EXPECT_EQ(dat[1], 13);  // level
  EXPECT_EQ(dat[2], 5);   // team play
  // Without the hook the question is a message box (its answer: no).
  NetSession.local_state = 0;
  NetAskLoneTeam = nullptr;
  W32_dialog_script_load_text("box 7\n");
  EXPECT_EQ(NetDialogPlay(), 0);
  EXPECT_EQ(W32_message_box_count(), 1);
}

TEST_F(NetPlay, TeamMovesAndChoicesFollowTheModeAndTheHost) {
  three_players();
  NetSession.mode = 4;  // death match: one player a team
  EXPECT_EQ(NetDialogMoveToTeam(1, 0), -1);
  EXPECT_EQ(NetDialogMoveToTeam(1, 5), 0);
  EXPECT_EQ(NetSession.teams[1].count, 0);
  EXPECT_EQ(NetSession.teams[5].count, 1);
  EXPECT_EQ(NetSession.players[1].team, 5);
  EXPECT_EQ(NetDialogMoveToTeam(3, 1), -1);   // an empty entry
  EXPECT_EQ(NetDialogMoveToTeam(1, 8), -1);
  // Team play, all in team 0; switching to death match splits them.
  ASSERT_EQ(NetDialogSetChoice(1, 5), 0);
  ASSERT_EQ(NetDialogMoveToTeam(1, 0), 0);
  ASSERT_EQ(NetDialogMoveToTeam(2, 0), 0);
  EXPECT_EQ(NetSession.teams[0].count, 3);
  ASSERT_EQ(NetDialogSetChoice(1, 4), 0);
  for (int t = 0; t < NET_MAX_PLAYER; t++) EXPECT_LE(NetSession.teams[t].count, 1) << t;
  EXPECT_EQ(NetSession.players[0].team, 0);
  // Choices from their lists only; weapons keep their check-box bits.
  EXPECT_EQ(NetDialogSetChoice(0, 16), 0);
  EXPECT_EQ(NetSession.level, 16);
  EXPECT_EQ(NetDialogSetChoice(0, 17), -1);
  EXPECT_EQ(NetSession.level, 16);
  EXPECT_EQ(NetDialogSetChoice(6, 0xFFFF), 0);
  EXPECT_EQ(NetSession.weapons, 0x7D);
  // A guest changes nothing.
  NetIsHost = 0;
  EXPECT_EQ(NetDialogSetChoice(0, 13), -1);
  EXPECT_EQ(NetDialogMoveToTeam(1, 7), -1);
}

TEST_F(NetPlay, ErrorBoxesNameTheError) {
  NetErrorBox(0);
  NetErrorBox(DPERR_USERCANCEL);
  EXPECT_EQ(W32_message_box_count(), 0);
  NetErrorBox(DPERR_TIMEOUT);
  NetErrorBox(DPERR_INVALIDPARAMS);
  NetErrorBox(HRESULT(0x80001234u));
  ASSERT_EQ(W32_message_box_count(), 3);
  EXPECT_STREQ(W32_message_box_log(0), "|TIMEOUT|1");
  EXPECT_STREQ(W32_message_box_log(1), "|INVALIDPARAM|1");
  EXPECT_STREQ(W32_message_box_log(2), "|Unknown DirectPlay Error|1");
  NetResourceBox(2);
  NetResourceBox(4);
  ASSERT_EQ(W32_message_box_count(), 4);
  EXPECT_STREQ(W32_message_box_log(3), "|Out of memory!|1");
}

// A DirectPlay error's box belongs to the window the player is looking at
// (the set-up dialog, or the game's window), so it comes up over it; the
// resource boxes belong to the main window. With no active window the box
// has no owner.
TEST_F(NetPlay, TheErrorBoxBelongsToTheActiveWindow) {
  WNDCLASSEXA wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = DefWindowProcA;
  wc.lpszClassName = "owner test";
  RegisterClassExA(&wc);
  HWND active = CreateWindowExA(0, "owner test", "a", WS_POPUP, 0, 0, 64, 64, nullptr, nullptr, nullptr, nullptr);
  HWND main = CreateWindowExA(0, "owner test", "m", WS_POPUP, 0, 0, 64, 64, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(active, nullptr);
  ASSERT_NE(main, nullptr);
  void *const saved_main = MainWindow;
  MainWindow = main;
  W32_test_set_focus(nullptr);
  NetErrorBox(DPERR_TIMEOUT);
  W32_test_set_focus(active);
  NetErrorBox(DPERR_TIMEOUT);
  NetResourceBox(1);
  ASSERT_EQ(W32_message_box_count(), 3);
  EXPECT_EQ(W32_message_box_owner(0), nullptr);
  EXPECT_EQ(W32_message_box_owner(1), active);
  EXPECT_EQ(W32_message_box_owner(2), main);

  // The connection dialog, when DirectPlay cannot list its connections,
  // says so through NetErrorBox and closes as cancelled.
  PLAT_clock_use_fake(0);
  W32_test_com_require_init(false);
  W32_dialog_script_load_text("");
  DPLAY_test_fail("EnumConnections", DPERR_UNAVAILABLE, 1);
  EXPECT_EQ(NetConnectionDialog(nullptr), 0);
  ASSERT_EQ(W32_message_box_count(), 4);
  EXPECT_STREQ(W32_message_box_log(3), "|UNAVAILABLE|1");
  EXPECT_EQ(W32_message_box_owner(3), active);
  DPLAY_test_reset();
  NetReleaseDirectPlay();
  W32_test_com_require_init(true);
  PLAT_clock_use_real();

  W32_test_set_focus(nullptr);
  MainWindow = saved_main;
  DestroyWindow(active);
  DestroyWindow(main);
}

// When the DirectPlay object cannot be made, the connection dialog shows
// the failure once and closes as cancelled, with no object left behind.
TEST_F(NetPlay, AFailedCreationShowsOneErrorBox) {
  PLAT_clock_use_fake(0);
  W32_test_com_require_init(false);
  struct Case {
    HRESULT code;
    const char *box;
  } cases[] = {
      {DPERR_OUTOFMEMORY, "|NOMEMORY|1"},
      {W32_REGDB_E_CLASSNOTREG, "|Unknown DirectPlay Error|1"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.box);
    W32_dialog_reset();
    W32_dialog_script_load_text("102 0 click 2\n");
    W32_test_fail_co_create(CLSID_DirectPlay, c.code);
    const int creations = W32_test_co_create_count();
    EXPECT_EQ(NetConnectionDialog(nullptr), 0);
    EXPECT_EQ(W32_test_co_create_count(), creations + 1);
    ASSERT_EQ(W32_message_box_count(), 1);
    EXPECT_STREQ(W32_message_box_log(0), c.box);
    EXPECT_EQ(gpDirectPlay3A, nullptr);
    W32_test_fail_co_create(CLSID_DirectPlay, 0);
  }
  // Once creation works again the dialog opens and no box shows.
  W32_dialog_reset();
  W32_dialog_script_load_text("102 0 click 2\n");
  EXPECT_EQ(NetConnectionDialog(nullptr), 0);
  EXPECT_EQ(W32_message_box_count(), 0);
  EXPECT_EQ(gpDirectPlay3A, nullptr);
  W32_test_com_require_init(true);
  PLAT_clock_use_real();
}

namespace {

// A DirectPlay class whose second and third objects cannot be made.
int directplay_made;
HRESULT second_and_third_fail(const IID &iid, void **out) {
  int n = ++directplay_made;
  if (n == 2 || n == 3) {
    *out = nullptr;
    return DPERR_OUTOFMEMORY;
  }
  return DPLAY_create_instance(CLSID_DirectPlay, iid, out);
}

}  // namespace

// After a failure the connection dialog makes its DirectPlay object again;
// when that cannot be made, the next button press makes it, and only
// then: a press that cannot make it shows the error and leaves the dialog
// open, a press that finds it makes none.
TEST_F(NetPlay, AButtonPressMakesTheDirectPlayObjectOnlyWhenItIsMissing) {
  PLAT_clock_use_fake(0);
  W32_test_com_require_init(false);
  W32_com_register_class(CLSID_DirectPlay, "DirectPlay", second_and_third_fail);
  directplay_made = 0;
  DPLAY_test_fail("InitializeConnection", DPERR_UNAVAILABLE, 1);
  W32_dialog_script_load_text(
      "102 0 click 1067\n"    // Start New Game (the dialog made the first)
      "104 0 click 1\n"       // named: the connection fails, the second is not made
      "102 100 click 1066\n"  // Join: the third is not made either
      "102 200 click 1066\n"  // Join: the fourth, its connection, the session list
      "103 0 click 2\n"       // cancelled: the fifth in its place
      "102 300 click 1066\n"  // Join: the fifth is there
      "103 0 click 2\n"       // cancelled: the sixth
      "102 400 click 2\n");
  EXPECT_EQ(NetConnectionDialog(nullptr), 0);
  EXPECT_EQ(directplay_made, 6);
  ASSERT_EQ(W32_message_box_count(), 2);
  EXPECT_STREQ(W32_message_box_log(0), "|UNAVAILABLE|1");
  EXPECT_STREQ(W32_message_box_log(1), "|NOMEMORY|1");
  EXPECT_EQ(gpDirectPlay3A, nullptr);
  DPLAY_register();
  DPLAY_test_reset();
  W32_test_com_require_init(true);
  PLAT_clock_use_real();
}

TEST_F(NetPlay, CancellingTheConnectionDialogLeavesNoDirectPlay) {
  PLAT_clock_use_fake(0);
  W32_test_com_require_init(false);
  W32_dialog_script_load_text("102 0 click 2\n");
  EXPECT_EQ(NetConnectionDialog(nullptr), 0);
  EXPECT_EQ(gpDirectPlay3A, nullptr);
  // Nothing scripted: headless, the dialog is cancelled the same way.
  W32_dialog_script_load_text("");
  EXPECT_EQ(NetConnectionDialog(nullptr), 0);
  EXPECT_EQ(gpDirectPlay3A, nullptr);
  W32_test_com_require_init(true);
  PLAT_clock_use_real();
}

TEST_F(NetPlay, TheMemoryWarningShowsOnSmallMachinesUntilTickedOff) {
  PLAT_clock_use_fake(0);
  W32_test_com_require_init(false);
  uint64_t memory = TotalPhysicalMemory;
  int loads = LevelLoadCount;
  NetMemoryWarningReset();
  NetMemoryWarningsShown = 0;
  struct Case {
    uint64_t memory;
    int loads;
    const char *script;
    int shown;
  } cases[] = {
      {64u << 20, 5, "102 0 click 2\n", 0},                          // enough memory
      {48u << 20, 1, "102 0 click 2\n", 0},                          // one level load
      {48u << 20, 2, "127 0 click 1\n102 0 click 2\n", 1},           // shown, not ticked
      {32u << 20, 2, "127 0 check 1094 1\n127 0 click 1\n102 0 click 2\n", 2},  // ticked off
      {32u << 20, 3, "102 0 click 2\n", 2},                          // not again
  };
  for (const Case &c : cases) {
    TotalPhysicalMemory = c.memory;
    LevelLoadCount = c.loads;
    W32_dialog_script_load_text(c.script);
    EXPECT_EQ(NetConnectionDialog(nullptr), 0);
    EXPECT_EQ(NetMemoryWarningsShown, c.shown) << c.memory << " " << c.loads;
  }
  TotalPhysicalMemory = memory;
  LevelLoadCount = loads;
  NetMemoryWarningReset();
  W32_test_com_require_init(true);
  PLAT_clock_use_real();
}

TEST_F(NetPlay, PresetsTypedInTheDialogAreKeptInUpperCaseWithTheFontsCharacters) {
  PLAT_clock_use_fake(0);
  W32_dialog_script_load_text(
      "101 0 text 1046 go left!\n"
      "101 0 text 1055 a~b{c}\n"
      "101 0 text 1062 an over-long message that does not fit in forty-five characters\n"
      "101 300 click 2\n");
  EXPECT_EQ(NetMultiplayerDialog(nullptr), 0);
  EXPECT_STREQ(NetSaved.presets[0], "GO LEFT!");
  EXPECT_STREQ(NetSaved.presets[1], "ABC");
  EXPECT_EQ(std::strlen(NetSaved.presets[8]), 45u);
  EXPECT_EQ(std::strncmp(NetSaved.presets[8], "AN OVER-LONG MESSAGE", 20), 0);
  PLAT_clock_use_real();
}

// The multiplayer dialog as a display shows it: every control the dialog
// uses has its place in the window, no two overlap, the colour buttons
// show their teams' colours and each player's row a bar in his.
TEST_F(NetPlay, TheMultiplayerDialogIsLaidOutWithItsTeamColours) {
  PLAT_clock_use_fake(0);
  three_players();
  for (int s = 1; s < 3; s++) ASSERT_EQ(NetDialogMoveToTeam(s, 0), 0);  // one team: Play asks
  static std::vector<std::string> faults;
  static int asked;
  faults.clear();
  asked = 0;
  NetAskLoneTeam = [](const char *, const char *) {
    asked++;
    HWND dlg = W32_dialog_top();
    const int ids[] = {1085, 1081, 1083, 1080, 1082, 1084, 1026, 1027, 1028, 1029, 1030, 1031, 1045,
                       1072, 1073, 1074, 1075, 1076, 1077, 1078, 1079, 1090, 1089, 1091, 1046, 1055,
                       1056, 1057, 1058, 1059, 1060, 1061, 1062, IDOK,  IDCANCEL};
    std::vector<RECT> rects;
    for (int id : ids) {
      RECT r{};
      if (!W32_dialog_control_rect(dlg, id, &r)) faults.push_back("no place for " + std::to_string(id));
      if (r.left < 0 || r.top < 0 || r.right > 640 || r.bottom > 480 || r.left >= r.right)
        faults.push_back("outside the window: " + std::to_string(id));
      for (size_t i = 0; i < rects.size(); i++)
        if (r.left < rects[i].right && rects[i].left < r.right && r.top < rects[i].bottom &&
            rects[i].top < r.bottom)
          faults.push_back(std::to_string(id) + " overlaps " + std::to_string(ids[i]));
      rects.push_back(r);
    }
    std::vector<uint32_t> px(640 * 480);
    if (W32_dialog_render(px.data(), 640, 480) != 1) faults.push_back("not painted");
    auto at = [&](LONG x, LONG y) { return px[size_t(y) * 640 + size_t(x)]; };
    const uint32_t colours[2] = {0xFF0000, 0x00ADFF};
    for (int t = 0; t < 2; t++) {
      RECT r{};
      W32_dialog_control_rect(dlg, 1072 + t, &r);
      if (at((r.left + r.right) / 2, (r.top + r.bottom) / 2) != colours[t])
        faults.push_back("team button " + std::to_string(t));
    }
    // Bitmap 107 behind the controls, not a plain panel.
    if (at(350, 250) == 0x262E3E || at(350, 250) == at(350, 420)) faults.push_back("no bitmap 107");
    RECT list{};
    W32_dialog_control_rect(dlg, 1045, &list);
    for (int row = 0; row < 3; row++) {
      LONG y = list.top + 2 + row * 15 + 7;
      if (at(list.left + 5, y) != colours[0]) faults.push_back("bar of row " + std::to_string(row));
      if (at(list.right - 5, y) == colours[0]) faults.push_back("row " + std::to_string(row) + " all red");
    }
    return 0;  // no: back to the dialog
  };
  W32_dialog_script_load_text("101 0 click 1\n101 100 click 2\n");
  EXPECT_EQ(NetMultiplayerDialog(nullptr), 0);
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(faults.empty()) << faults.front();
  NetAskLoneTeam = nullptr;
  PLAT_clock_use_real();
}

// Each language's dialog resources carry its labels; the memory warning,
// one resource for every language, stays English.
TEST_F(NetPlay, EachLanguagesDialogsHaveItsLabels) {
  PLAT_clock_use_fake(0);
  NetDialogLayoutRegister();
  struct Case {
    int resource, id;
    const char *label;
  } cases[] = {{102, 1066, "&Join Existing Game"}, {123, 1066, "&Rejoindre"}, {124, 1067, "&Neues Spiel"},
               {120, 1091, "Senden"},               {122, IDOK, "Jugar"},      {127, IDOK, "OK"}};
  for (const Case &c : cases) {
    static const Case *now;
    static std::string seen_label;
    now = &c;
    seen_label.assign(1, '?');
    std::string script = std::to_string(c.resource);
    script += " 0 click 2\n";
    W32_dialog_script_load_text(script.c_str());
    DialogBoxParamA(nullptr, MAKEINTRESOURCEA(c.resource), nullptr,
                    [](HWND dlg, UINT m, WPARAM w, LPARAM) -> INT_PTR {
                      if (m == WM_INITDIALOG) {
                        char text[64] = "";
                        GetDlgItemTextA(dlg, now->id, text, sizeof text);
                        seen_label = text;
                      }
                      if (m == WM_COMMAND && LOWORD(w) == IDCANCEL) EndDialog(dlg, IDCANCEL);
                      return TRUE;
                    },
                    0);
    EXPECT_EQ(seen_label, c.label) << c.resource;
  }
  PLAT_clock_use_real();
}

namespace {
int backdrop_class_calls;
LRESULT backdrop_class(HWND, UINT m, WPARAM, LPARAM) { return m == WM_USER ? ++backdrop_class_calls : 0; }
}  // namespace

// Behind the set-up the main window takes the desktop's size and paints
// bitmap 106; the set-up's end gives the size back, the clean-up the
// procedure.
TEST_F(NetPlay, TheMainWindowPaintsTheBackdropWhileTheSetUpRuns) {
  WNDCLASSEXA wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = backdrop_class;
  wc.lpszClassName = "backdrop test";
  RegisterClassExA(&wc);
  HWND w = CreateWindowExA(0, "backdrop test", "t", WS_OVERLAPPEDWINDOW, 10, 20, 300, 200, nullptr, nullptr,
                           nullptr, nullptr);
  ASSERT_NE(w, nullptr);
  backdrop_class_calls = 0;
  NetBackdropShow(w);
  RECT r{};
  GetWindowRect(w, &r);
  EXPECT_EQ(r.right - r.left, GetSystemMetrics(SM_CXSCREEN));
  EXPECT_EQ(r.bottom - r.top, GetSystemMetrics(SM_CYSCREEN));
  HDC dc = CreateCompatibleDC(nullptr);
  BITMAPINFO info{};
  info.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), 640, -480, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void *bits = nullptr;
  HBITMAP bm = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(dc, bm);
  EXPECT_EQ(SendMessageA(w, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0), 1);
  const uint32_t *px = static_cast<const uint32_t *>(bits);
  EXPECT_NE(px[10], 0u);
  EXPECT_NE(px[size_t(470) * 640 + 10], px[10]) << "a gradient";
  EXPECT_EQ(SendMessageA(w, WM_USER, 0, 0), 1) << "other messages reach the window's own procedure";
  NetBackdropRestoreSize();
  GetWindowRect(w, &r);
  EXPECT_EQ(r.left, 10);
  EXPECT_EQ(r.right, 310);
  NetBackdropEnd();
  EXPECT_EQ(SendMessageA(w, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0), 0);
  SelectObject(dc, old);
  DeleteObject(bm);
  DeleteDC(dc);
  DestroyWindow(w);
  UnregisterClassA("backdrop test", nullptr);
}

TEST_F(NetPlay, SkipKeysFollowTheKeysHeldNow) {
  W32_test_keys_reset();
  ArrowKeyBits = 0x10 | 2;  // bits of others stay; a released arrow clears
  SelectKeyBits = 0;
  W32_key_state_set(VK_UP, true);
  W32_key_state_set(VK_RIGHT, true);
  W32_key_state_set(VK_RETURN, true);
  PollSkipKeys();
  EXPECT_EQ(ArrowKeyBits, 0x10 | 1 | 8);
  EXPECT_EQ(SelectKeyBits & 1, 1);
  W32_key_state_set(VK_RETURN, false);
  W32_key_state_set(VK_SPACE, true);
  PollSkipKeys();
  EXPECT_EQ(SelectKeyBits & 1, 1);
  W32_test_keys_reset();
  PollSkipKeys();
  EXPECT_EQ(ArrowKeyBits, 0x10);
  EXPECT_EQ(SelectKeyBits & 1, 0);
  ArrowKeyBits = SelectKeyBits = 0;
}

TEST_F(NetPlay, APumpThreadThatCannotStartIsReported) {
  PLAT_clock_use_fake(0);
  W32_test_fail_create_thread(1);
  EXPECT_EQ(NetPumpThreadStart([] {}), -1);
  NetPumpThreadStop();  // nothing to stop
  EXPECT_EQ(NetPumpThreadStart([] {}), 0);
  EXPECT_EQ(NetPumpThreadStart([] {}), -1);  // one at a time
  NetPumpThreadStop();
  EXPECT_EQ(W32_test_thread_handles(), 0);
  PLAT_clock_use_real();
}

// A received message of one record, framed.
std::vector<uint8_t> message(std::vector<uint8_t> rec) {
  std::vector<uint8_t> m(rec.size() + 4, 0);  // the length, the record, three zero bytes
  m[0] = uint8_t(rec.size());
  for (size_t i = 0; i < rec.size(); i++) m[1 + i] = rec[i];
  return m;
}

TEST_F(NetPlay, ReceivedPositionChatAndDialogChatReachTheGame) {
  three_players();
  NetSyncPlayers(1);
  for (int i = 0; i < 3; i++) NetPlayer[i].active = 1;
  NetSettings.tick = 0.3f;
  NetSession.local_state = 2;
  // Record 5 from BOB: far from the origin, so his pose jumps there.
  std::vector<uint8_t> pos(28, 0);
  pos[0] = NET_REC_POSITION;
  float v[6] = {5805, -545, 9499, -0.15f, 5.53f, 0};
  for (int i = 0; i < 6; i++) std::memcpy(&pos[4 + 4 * i], &v[i], 4);
  auto m = message(pos);
  NetHandleMessage(200, m.data(), m.size() - 3);
  EXPECT_FLOAT_EQ(NetPlayer[1].shown.pos[0], 5805.0f);
  EXPECT_FLOAT_EQ(NetPlayer[1].shown.ori[1], 5.53f);
  EXPECT_FLOAT_EQ(NetPlayer[1].t3, GameClock + 0.3f);
  // Record 11 to everyone: the sender's name and the text.
  std::vector<uint8_t> chat(12 + 2, 0);
  chat[0] = NET_REC_CHAT;
  chat[8] = 3;
  chat[9] = 'H';
  chat[10] = 'I';
  m = message(chat);
  NetHandleMessage(300, m.data(), m.size() - 3);
  EXPECT_STREQ(NetLastPostedLine(), "CAROL : HI");
  // Record 28 in the set-up: a line of the dialog's chat.
  NetSession.local_state = 0;
  int before = NetDialogChatCount();
  chat[0] = NET_REC_DIALOG_CHAT;
  m = message(chat);
  NetHandleMessage(200, m.data(), m.size() - 3);
  ASSERT_EQ(NetDialogChatCount(), before + 1);
  EXPECT_STREQ(NetDialogChatLine(before), "<BOB> HI");
  // Long lines wrap at spaces to the list's 40 characters, and inside a
  // word longer than that.
  before = NetDialogChatCount();
  std::string text = "THE QUICK BROWN FOX JUMPS OVER THE LAZY DOG " + std::string(50, 'Z') + " END";
  std::vector<uint8_t> long_chat(12 + text.size(), 0);
  long_chat[0] = NET_REC_DIALOG_CHAT;
  long_chat[8] = uint8_t(text.size() + 1);
  std::memcpy(&long_chat[9], text.data(), text.size());
  m = message(long_chat);
  NetHandleMessage(200, m.data(), m.size() - 3);
  ASSERT_EQ(NetDialogChatCount(), before + 4);
  EXPECT_STREQ(NetDialogChatLine(before), "<BOB> THE QUICK BROWN FOX JUMPS OVER THE");
  EXPECT_STREQ(NetDialogChatLine(before + 1), "LAZY DOG");
  EXPECT_EQ(std::string(NetDialogChatLine(before + 2)), std::string(40, 'Z'));
  EXPECT_EQ(std::string(NetDialogChatLine(before + 3)), std::string(10, 'Z') + " END");
}

// ---------------------------------------------------------------------------
// Remote models in a toolkit scene
// ---------------------------------------------------------------------------

int smokes, fires, fire_resizes;
float last_fire_size, last_density;

RX_OBI *make_effect() {
  RX_OBI *o = nullptr;
  RX_obi_instance_by_name("FX", &o);
  if (o) RX_scn_add_object(MainScene, o);
  return o;
}

class NetModels : public NetPlay {
 protected:
  void SetUp() override {
    NetPlay::SetUp();
    game_test::StartToolkit();
    RX_scn_create(&MainScene);
    for (const char *name : {"NET_PLAYER00", "NET_PLAYER03", "FX"}) {
      RX_OBD *d = nullptr;
      RX_obd_open(name, &d);
      RX_obd_close(d);
    }
    smokes = fires = fire_resizes = 0;
    NetEffects = NetEffectHooks{};
    NetEffects.attach_smoke = [](RX_OBI *, float) {
      smokes++;
      return make_effect();
    };
    NetEffects.smoke_look = [](RX_OBI *, float, float density) { last_density = density; };
    NetEffects.spawn_fire = [](const float *, float size) {
      fires++;
      last_fire_size = size;
      return make_effect();
    };
    NetEffects.fire_size = [](RX_OBI *, float size) {
      fire_resizes++;
      last_fire_size = size;
    };
  }
  void TearDown() override {
    NetRemoveModels();
    NetEffectsReset();
    ResetLevelScene();
    RX_scn_free(MainScene);
    MainScene = nullptr;
    game_test::StopToolkit();
    NetPlay::TearDown();
  }
  static int live_fires(RX_OBI *model) {
    ActorRecord *r = ActorRecordOf(model);
    int n = 0;
    for (int i = 0; i < 4; i++) n += GameInstanceLive(r->Missiles[i], r->MissileIds[i]) != nullptr;
    return n;
  }
};

TEST_F(NetModels, AModelIsTheTeamsVehicleWithItsRecord) {
  RX_OBI *m = NetPlayerModel(3);
  ASSERT_NE(m, nullptr);
  char name[256] = "";
  RX_obi_inq_name(m, name);
  EXPECT_STREQ(name, "NET_PLAYER");
  float scale[3];
  RX_obi_inq_scale(m, scale);
  EXPECT_FLOAT_EQ(scale[1], 1.7f);
  int sort = 0;
  RX_obi_inq_sort_class(m, &sort);
  EXPECT_EQ(sort, 99);
  ActorRecord *r = ActorRecordOf(m);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->HitPoints, 2000000000);
  EXPECT_EQ(r->MaxHitPoints, 2000000000);
  EXPECT_EQ(r->Damage, 30);
  EXPECT_EQ(NetPlayerModel(5), nullptr);  // no such definition
  EXPECT_EQ(NetPlayerModel(9), nullptr);
  RemoveObject(m);
}

// The model's record holds the size of its box along x, y and z as it
// stands in the world, at the models' scale of 1.7; a model without
// geometry has no size.
TEST_F(NetModels, AModelsRecordHoldsItsBoxExtents) {
  RX_OBD *d = nullptr;
  ASSERT_EQ(RX_obd_inq_by_name("NET_PLAYER03", &d), 0);
  const float box[6] = {-10, 10, -5, 5, -20, 20};
  ASSERT_EQ(RX_obd_set_bound(d, box), 0);
  RX_obd_set_bound_state(d, RX_BOUND_VALID);
  struct Case {
    int team;
    float x, y, z;
  } cases[] = {{3, 20 * 1.7f, 10 * 1.7f, 40 * 1.7f}, {0, 0, 0, 0}};
  for (const Case &c : cases) {
    RX_OBI *m = NetPlayerModel(c.team);
    ASSERT_NE(m, nullptr) << c.team;
    ActorRecord *r = ActorRecordOf(m);
    ASSERT_NE(r, nullptr);
    EXPECT_NEAR(r->Behaviour.Remote.Extent[0], c.x, 1e-3f) << c.team;
    EXPECT_NEAR(r->Behaviour.Remote.Extent[1], c.y, 1e-3f) << c.team;
    EXPECT_NEAR(r->Behaviour.Remote.Extent[2], c.z, 1e-3f) << c.team;
    RemoveObject(m);
  }
}

TEST_F(NetModels, SmokeBelow75AndFiresBelow56ByEnergy) {
  RX_OBI *m = NetPlayerModel(0);
  ASSERT_NE(m, nullptr);
  const float at[3] = {0, 0, 0};
  struct Case {
    int energy, smoke, fires;
  } cases[] = {{80, 0, 0}, {60, 1, 0}, {40, 1, 1}, {0, 1, 4}, {30, 1, 2}, {75, 0, 0}};
  for (const Case &c : cases) {
    NetPlayerDamageEffects(m, c.energy, at);
    ActorRecord *r = ActorRecordOf(m);
    EXPECT_EQ(GameInstanceLive(r->Smoke, r->SmokeId) != nullptr, c.smoke != 0) << c.energy;
    EXPECT_EQ(live_fires(m), c.fires) << c.energy;
  }
  // One smoke made while it lasted; the fires grew by 80 + 90 w.
  EXPECT_EQ(smokes, 1);
  EXPECT_GE(fires, 4);
  NetPlayerDamageEffects(m, 0, at);
  EXPECT_FLOAT_EQ(last_fire_size, 170.0f);
  EXPECT_FLOAT_EQ(last_density, 1.0f);
  RemoveObject(m);
}

// With the effects module's own smoke and fire: the smoke follows the
// vehicle and emits until the energy rises, thicker the lower it is; the
// fires are real fires; both go at 75 percent.
TEST_F(NetModels, TheEffectsModuleSmokesAndBurnsADamagedPlayer) {
  NetEffectsReset();
  LoadExplosionAnims();
  RX_OBI *m = NetPlayerModel(0);
  ASSERT_NE(m, nullptr);
  const float at[3] = {100, 50, 100};
  struct Case {
    int energy, fires;
  } cases[] = {{30, 2}, {60, 0}};
  ActorRecord *r = ActorRecordOf(m);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.energy);
    NetPlayerDamageEffects(m, c.energy, at);
    RX_OBI *smoke = GameInstanceLive(r->Smoke, r->SmokeId);
    ASSERT_NE(smoke, nullptr);
    RX_Smo *rec = nullptr;
    ASSERT_EQ(RXU_smk_inq_record(smoke, &rec), 0);
    const float v = 1.0f - float(c.energy) / 75.0f;
    EXPECT_EQ(rec->duration, 0.0f);
    EXPECT_EQ(rec->source, m);
    EXPECT_FLOAT_EQ(rec->scale[0], 35 + 65 * v);
    EXPECT_FLOAT_EQ(rec->scale[2], 35 + 65 * v);
    EXPECT_FLOAT_EQ(rec->density, 0.6f + 0.4f * v);
    EXPECT_EQ(live_fires(m), c.fires);
    for (int i = 0; i < c.fires; i++) {
      char name[RX_NAME_SIZE] = "";
      RX_obi_inq_name(r->Missiles[i], name);
      EXPECT_STREQ(name, "INITFIRE");
    }
  }
  const uint32_t smoke_id = r->SmokeId;
  RX_OBI *smoke = r->Smoke;
  NetPlayerDamageEffects(m, 75, at);
  EXPECT_EQ(GameInstanceLive(smoke, smoke_id), nullptr);
  EXPECT_EQ(live_fires(m), 0);
  RemoveObject(m);
  FreeExplosionAnims();
}

// A received shot record fires the weapon from the sender's vehicle here:
// his plasma emitter appears in the scene.
TEST_F(NetModels, ARemotePlayersShotLeavesHisVehicle) {
  NetEffectsReset();
  RX_OBD *d = nullptr;
  RX_obd_open("HUD3D", &d);
  RX_obd_close(d);
  three_players();
  NetSyncPlayers(1);
  for (int i = 0; i < 3; i++) NetPlayer[i].active = 1;
  NetSession.local_state = 2;
  RX_OBI *bob = NetPlayerModel(0);
  ASSERT_NE(bob, nullptr);
  NetSetSlotModel(1, bob);
  PlayerState.WeaponsEnabled = 1;
  EnemyFireHold = 0;
  auto plasma_count = [] {
    int n = 0;
    RX_OBI *o = nullptr;
    for (RX_scn_inq_first_object(MainScene, &o); o; RX_scn_inq_next_object(MainScene, o, &o)) {
      char name[RX_NAME_SIZE] = "";
      RX_obi_inq_name(o, name);
      n += std::strcmp(name, "PLASMA") == 0;
    }
    return n;
  };
  auto m = message({uint8_t(NET_REC_FIRE_PLASMA)});
  NetHandleMessage(200, m.data(), m.size() - 3);
  EXPECT_EQ(plasma_count(), 1);
  // From a sender without a vehicle here nothing is fired.
  NetHandleMessage(300, m.data(), m.size() - 3);
  EXPECT_EQ(plasma_count(), 1);
}

// The HUD's lock on another player goes out as a target record: again for
// the same player only after 0.3 s, at once for another one; nothing for a
// target that is no player, nor outside network play.
TEST_F(NetModels, ALockOnAnotherPlayerIsSentAtMostEveryThirdOfASecond) {
  three_players();
  NetSyncPlayers(1);
  for (int i = 0; i < 3; i++) NetPlayer[i].active = 1;
  RX_OBI *bob = NetPlayerModel(0), *carol = NetPlayerModel(3), *thing = make_effect();
  ASSERT_TRUE(bob && carol && thing);
  NetSetSlotModel(1, bob);
  NetSetSlotModel(2, carol);
  NetResetOut();
  struct Step {
    RX_OBI *target;
    float clock;
    int sent;
    DPID id;
  } steps[] = {{bob, 20.0f, 1, 200},   {bob, 20.2f, 0, 0},     {carol, 20.25f, 1, 300},
               {bob, 20.3f, 1, 200},   {bob, 20.55f, 0, 0},    {bob, 20.65f, 1, 200},
               {thing, 21.0f, 0, 0},   {nullptr, 21.0f, 0, 0}};
  size_t records = 0;
  for (const Step &s : steps) {
    SCOPED_TRACE(s.clock);
    GameClock = s.clock;
    EXPECT_EQ(NetSendTarget(s.target), s.sent);
    auto out = pending();
    ASSERT_EQ(out.size(), records + size_t(s.sent));
    records = out.size();
    if (!s.sent) continue;
    ASSERT_EQ(out.back().size(), 8u);
    EXPECT_EQ(out.back()[0], NET_REC_TARGET);
    DPID id = 0;
    std::memcpy(&id, &out.back()[4], 4);
    EXPECT_EQ(id, s.id);
  }
  NetGameActive = 0;
  GameClock = 30.0f;
  EXPECT_EQ(NetSendTarget(carol), 0);
  EXPECT_EQ(pending().size(), records);
}

TEST_F(NetModels, AModelAppearsWithAPoseAndGoesWithItsPlayer) {
  three_players();
  NetSyncPlayers(1);
  for (int i = 0; i < 3; i++) NetPlayer[i].active = 1;
  NetSession.local_state = 2;
  NetPlaceModels();
  EXPECT_EQ(NetSlotModel(1), nullptr);  // no pose yet
  NetStoreSample(1, (const float[3]){5805, -545, 9499}, (const float[3]){-0.15f, 5.53f, 0}, GameClock);
  NetSession.teams[1].count = 1;
  NetTeam[1].count = 1;
  NetTeam[1].members[0] = 1;
  // Team 1 has no definition here; team 0 has.
  NetPlaceModels();
  EXPECT_EQ(NetSlotModel(1), nullptr);
  NetPlayer[1].team = 0;
  NetTeam[0].count = 2;
  NetTeam[0].members[1] = 1;
  NetTeam[1].count = 0;
  NetPlaceModels();
  RX_OBI *m = NetSlotModel(1);
  ASSERT_NE(m, nullptr);
  float p[3];
  RX_obi_inq_position(m, p);
  EXPECT_FLOAT_EQ(p[2], 9499.0f);
  // BOB leaves: his model goes.
  NetSession.players[1] = NetSessionPlayer{};
  NetSession.teams[0].count = 1;
  NetSyncPlayers(0);
  EXPECT_EQ(NetSlotModel(1), nullptr);
  EXPECT_EQ(GameInstanceLive(m, GameInstanceId(m)), nullptr);
}

}  // namespace

namespace {

// A remote player's first position record shows his model where it says,
// from every spawn point of every level: Falls' third point lies within the
// glide distance of the origin and a pitch of 0 is a pose (as received it
// once left the third player at 0,0,0 with no model). Whoever takes a freed
// slot next starts from his own first record, not the last holder's pose.
TEST_F(NetModels, EveryFirstPoseShowsTheModelThereFromEverySpawnPoint) {
  three_players();
  NetSession.players[2].team = 0;  // CAROL's team has a model definition here
  NetSession.teams[2].count = 0;
  NetSession.teams[0].slot[NetSession.teams[0].count++] = 2;
  NetSettings.tick = 0.3f;
  NetSyncPlayers(1);
  NetSession.local_state = 2;
  auto pose_record = [](const float pos[3], const float ori[3]) {
    std::vector<uint8_t> rec(28, 0);
    rec[0] = NET_REC_POSITION;
    std::memcpy(&rec[4], pos, 12);
    std::memcpy(&rec[16], ori, 12);
    return message(rec);
  };
  int shown = 0;
  for (int level : {0, 2, 3, 4, 6}) {
    for (int n = 0; n < NET_MAX_PLAYER; n++) {
      SCOPED_TRACE(::testing::Message() << "level " << level << " spawn point " << n);
      float pos[3], ori[3];
      ASSERT_EQ(NetSpawnPose(level, n, pos, ori), 1);
      NetSyncPlayers(0);  // CAROL's slot is taken
      ASSERT_EQ(NetSlotOfId(300), 2);
      NetPlaceModels();
      EXPECT_EQ(NetSlotModel(2), nullptr);  // no pose yet
      auto m = pose_record(pos, ori);
      NetHandleMessage(300, m.data(), m.size() - 3);
      NetPlaceModels();
      RX_OBI *model = NetSlotModel(2);
      ASSERT_NE(model, nullptr);
      float at[3], turn[3];
      RX_obi_inq_position(model, at);
      RX_obi_inq_rotation(model, turn);
      for (int i = 0; i < 3; i++) {
        EXPECT_FLOAT_EQ(at[i], pos[i]);
        EXPECT_FLOAT_EQ(turn[i], ori[i]);
      }
      shown++;
      // She leaves: the slot is freed with its model.
      NetSessionPlayer carol = NetSession.players[2];
      NetSession.players[2] = NetSessionPlayer{};
      NetSyncPlayers(0);
      EXPECT_EQ(NetSlotModel(2), nullptr);
      NetSession.players[2] = carol;
    }
  }
  EXPECT_EQ(shown, 40);
}

TEST_F(NetModels, ALocalSlotThatGoesFreeOnlyForgetsTheVehicle) {
  three_players();
  RX_OBI *vehicle = nullptr;
  RX_obi_instance_by_name("FX", &vehicle);
  ASSERT_NE(vehicle, nullptr);
  RX_scn_add_object(MainScene, vehicle);
  GameKeepInstance(&PlayerState.Vehicle, &PlayerState.VehicleId, vehicle);
  NetSettings.level = 0;
  NetSyncPlayers(1);
  NetSyncPlayers(0);  // our slot appears: its model is the vehicle, at spawn point 0
  EXPECT_EQ(NetSlotModel(0), vehicle);
  EXPECT_FLOAT_EQ(PlayerState.Position[0], 30981.0f);
  float p[3];
  RX_obi_inq_position(vehicle, p);
  EXPECT_FLOAT_EQ(p[2], 1108.0f);
  // The block says our entry is free (a hostile or stale block): the
  // vehicle stays the player state's.
  NetSession.players[0] = NetSessionPlayer{};
  NetSession.teams[0].count = 0;
  NetSyncPlayers(0);
  EXPECT_EQ(NetSlotModel(0), nullptr);
  EXPECT_EQ(GameInstanceLive(vehicle, PlayerState.VehicleId), vehicle);
  RemoveObject(vehicle);
  PlayerState.Vehicle = nullptr;
}

}  // namespace

// A burning remote vehicle's fires sit on its top, turned by its whole
// orientation: seen in the vehicle's own frame (its matrix in the scene)
// each fire is level with it, however it pitches, heads or rolls.
TEST_F(NetModels, DamageFiresTurnWithTheWholeOrientation) {
  RX_OBI *m = NetPlayerModel(0);
  ASSERT_NE(m, nullptr);
  const float at[3] = {1000, 200, -500};
  NetPlayerDamageEffects(m, 0, at);
  ASSERT_EQ(live_fires(m), 4);
  const float orientations[][3] = {{0, 0, 0}, {0, 1.5707964f, 0}, {0.4f, 2.0f, 0}, {0, 0, 1.5707964f},
                                   {0.3f, -1.1f, 0.7f}};
  for (const auto &ori : orientations) {
    RX_obi_set_position(m, at[0], at[1], at[2]);
    RX_obi_set_rotation(m, ori[0], ori[1], ori[2]);
    NetPlayerFireOffsets(m, at, ori);
    float mat[16];
    ASSERT_EQ(RX_obi_inq_matrix(m, mat), 0);
    ActorRecord *r = ActorRecordOf(m);
    for (int i = 0; i < 4; i++) {
      RX_OBI *fire = GameInstanceLive(r->Missiles[i], r->MissileIds[i]);
      ASSERT_NE(fire, nullptr);
      float p[3];
      RX_obi_inq_position(fire, p);
      const float d[3] = {p[0] - at[0], p[1] - at[1], p[2] - at[2]};
      // Back into the vehicle's frame: rows of the matrix are its (scaled)
      // axes; the offsets are not scaled.
      float local[3];
      for (int j = 0; j < 3; j++) {
        const float *axis = &mat[4 * j];
        float len = std::sqrt(axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2]);
        local[j] = (d[0] * axis[0] + d[1] * axis[1] + d[2] * axis[2]) / len;
      }
      SCOPED_TRACE(testing::Message() << ori[0] << " " << ori[1] << " " << ori[2]);
      EXPECT_NEAR(local[1], 0.0f, 0.05f);
      EXPECT_GE(local[0], -50.05f);
      EXPECT_LE(local[0], 49.05f);
      EXPECT_GE(local[2], 124.95f);
      EXPECT_LE(local[2], 274.05f);
    }
  }
  RemoveObject(m);
}

// A remote player cannot fill the world with shots: at most so many of his
// are in flight at once, however slowly he sends them.
TEST_F(NetModels, ARemotePlayersShotsInFlightAreCapped) {
  NetEffectsReset();
  RX_OBD *d = nullptr;
  RX_obd_open("HUD3D", &d);
  RX_obd_close(d);
  three_players();
  NetSyncPlayers(1);
  for (int i = 0; i < 3; i++) NetPlayer[i].active = 1;
  NetSession.local_state = 2;
  RX_OBI *bob = NetPlayerModel(0);
  ASSERT_NE(bob, nullptr);
  NetSetSlotModel(1, bob);
  PlayerState.WeaponsEnabled = 1;
  EnemyFireHold = 0;
  NetForgetClaims();
  auto shots = [] {
    int n = 0;
    RX_OBI *o = nullptr;
    for (RX_scn_inq_first_object(MainScene, &o); o; RX_scn_inq_next_object(MainScene, o, &o)) {
      char name[RX_NAME_SIZE] = "";
      RX_obi_inq_name(o, name);
      n += std::strcmp(name, "PLASMA") == 0;
    }
    return n;
  };
  std::vector<uint8_t> m = {1, uint8_t(NET_REC_FIRE_PLASMA), 0, 0, 0};
  for (int i = 0; i < 40; i++) {
    NetCheckClock += 1.0f;  // at the plasma gun's rate
    NetHandleMessage(200, m.data(), 2);
  }
  EXPECT_EQ(shots(), 16);
  EXPECT_EQ(NetRefused[1][NET_REFUSE_CAP], 24u);
}

// Locked on by another player: within 0.5 s of the lock, in the odd
// quarter seconds, text 82 is queued centred at (0, 0.2) in the HUD's red
// (1, 0, 0, 0.5); in the even quarters, after 0.5 s, or once the game is
// over, nothing.
TEST_F(NetPlay, TheLockedWarningIsDrawnInTheHudsRed) {
  // The watcher's record: its header, the last lock time, the held voice.
  alignas(16) static uint8_t watch[512];
  std::memset(watch, 0, sizeof watch);
  const float locked_at = 100.0f;
  const int no_voice = -1;
  std::memcpy(watch + 8, &locked_at, sizeof locked_at);
  std::memcpy(watch + 12, &no_voice, sizeof no_voice);
  struct Step {
    float clock;
    int game_state;
    int shown;
  } steps[] = {{100.25f, 0, 1}, {100.49f, 1, 1}, {100.1f, 0, 0}, {100.51f, 0, 0}, {100.25f, 2, 0}};
  for (const Step &s : steps) {
    SCOPED_TRACE(::testing::Message() << s.clock << " state " << s.game_state);
    Display2DReset();
    GameClock = s.clock;
    NetSettings.game_state = s.game_state;
    NetBuoyWatch(nullptr, watch);
    ASSERT_EQ(Display2DStringCount(), s.shown);
    if (!s.shown) continue;
    int kind = 0;
    float box[4], colour[4];
    Display2DStringItem(0, &kind, box, colour);
    EXPECT_EQ(kind, 2);  // centred
    EXPECT_FLOAT_EQ(box[0], 0.0f);
    EXPECT_FLOAT_EQ(box[1], 0.2f);
    EXPECT_FLOAT_EQ(box[2], 0.03f);
    EXPECT_FLOAT_EQ(box[3], 0.045f);
    const float red[4] = {1.0f, 0.0f, 0.0f, 0.5f};
    for (int c = 0; c < 4; c++) EXPECT_FLOAT_EQ(colour[c], red[c]) << c;
  }
  NetSettings.game_state = 0;
  Display2DReset();
}

// While the local buoy runs, its indicator is queued in the quarter
// seconds the LOCKED text leaves free; after 20 s it ends.
TEST_F(NetPlay, TheLocalBuoyShowsItsIndicatorInTheOtherQuarters) {
  three_players();
  NetSyncPlayers(1);
  NetSyncPlayers(0);
  alignas(16) static uint8_t watch[512];
  std::memset(watch, 0, sizeof watch);
  NetSetRadarHide(0, 4);  // the local player dropped a buoy
  Display2DReset();
  GameClock = 100.0f;
  NetBuoyWatch(nullptr, watch);
  EXPECT_EQ(NetGetRadarHide(0), 3);
  struct Step {
    float clock;
    int queued;
  } steps[] = {{100.0f, 1}, {100.25f, 0}, {100.5f, 1}, {110.75f, 0}, {119.5f, 1}, {120.5f, 0}};
  for (const Step &s : steps) {
    Display2DReset();
    GameClock = s.clock;
    NetBuoyWatch(nullptr, watch);
    EXPECT_EQ(Display2DQueueCount(), s.queued) << s.clock;
  }
  EXPECT_EQ(NetGetRadarHide(0), 0);
}
