// The network results screen (PCG_Nod_Network_Stat): the kill table and
// the winner while the host's game-over wait runs and the statistics
// exchange completes; then network play ends, and a game started by a
// lobby leaves the program once a fire, start or enter press comes, any
// other goes back to the main menu. Opened by the escape key during play,
// a press returns to the main menu, whose resume goes back into the game.
// The background is the death-match or the team-play table's image.

#include <cstdio>
#include <cstdlib>

#include "fe_2d.h"
#include "fe_menu_local.h"
#include "fe_menu_public.h"
#include "fe_nodes_local.h"
#include "fe_public.h"
#include "fe_switch_public.h"
#include "game_start_public.h"
#include "lvl_public.h"
#include "netplay_public.h"
#include "svc_public.h"
#include "win32.h"
#include "win32_input.h"

namespace {

struct NetStatScreen {
  int exchange;     // NetCheckGameOver's answer; 3 once network play ended
  int from_escape;  // opened by the escape key during play
  int from_menu;
  float start;
  int last_buttons;  // the input state, for rising presses
  int last_select;
  int ended;         // the program was told to end
};

NetStatScreen g_stat;

MenuScreenImage g_death_match_image = {"..\\junk\\netstats.bin", 1, 1, nullptr};
MenuScreenImage g_team_image = {"..\\junk\\netstat2.bin", 1, 1, nullptr};
MenuScreenImage *g_image = &g_death_match_image;

const float kPressColour[4] = {1.0f, 0.1f, 0.0f, 1.0f};

int results_draw() {
  MenuScreenBlit(g_image);
  DrawNetStats();
  bool blink = (long long)(GameClock * 4.0f) % 2 != 0;
  if ((g_stat.exchange >= 2 || g_stat.from_escape) && blink)
    QueueDisplay2DStringCentered(0.06f, 0.08f, TextByIndex(76), 0.0f, -0.95f, kPressColour);
  return 0;
}

bool rising_press() {
  int buttons = ControlState.buttons & (3 | 0x400);
  int select = SelectKeyBits & 1;
  bool rising = (buttons & ~g_stat.last_buttons) != 0 || (select && !g_stat.last_select);
  g_stat.last_buttons = buttons;
  g_stat.last_select = select;
  return rising;
}

}  // namespace

int NetworkStatEnter(int from_escape, int from_menu) {
  SetMenuScene(1);
  MenuSwitches();
  // Opened by the escape key, the pause it locked on is let go here: the
  // results wait on the game clock.
  PauseOffLocked();
  g_stat = NetStatScreen{};
  g_stat.from_escape = from_escape;
  g_stat.from_menu = from_menu;
  g_stat.start = GameClock;
  SetScreenMode(1);
  g_image = NetSettings.team_play == 1 ? &g_team_image : &g_death_match_image;
  MenuScreenLoad(g_image, 1);
  if (from_escape) NetSetPlayerState(3);
  g_stat.last_buttons = ControlState.buttons & (3 | 0x400);
  g_stat.last_select = SelectKeyBits & 1;
  g_stat.exchange = 1;
  return 0;
}

int NetworkStatFrame() {
  // The screen says "press fire": the fire button is read from the
  // controls, which nothing else reads while the results are shown.
  UpdateInput();
  PollSkipKeys();
  QueueDisplay2D(results_draw);
  if (g_stat.from_escape) UpdateMissionClock(0);
  if (g_stat.exchange < 2) {
    g_stat.exchange = NetCheckGameOver();
    if (g_stat.exchange) g_stat.from_escape = 0;
  }
  if (g_stat.exchange <= 1 && !g_stat.from_escape) return 0;
  if (g_stat.exchange == 2) {
    std::printf("Krovane: network statistics shown\n");
    NetReportResult();
    NetCleanup();
    NetGameActive = 0;
    g_stat.exchange = 3;
    g_stat.from_escape = g_stat.from_menu = 0;
  }
  bool press = rising_press();
  if (g_stat.from_menu && !g_stat.from_escape) return 0;
  if (!press || g_stat.ended) return 0;
  MenuScreenLoad(g_image, 0);
  if (g_stat.exchange == 3) {
    if (LobbyStart) {
      // A lobby's game ends with the program, successfully.
      g_stat.ended = 1;
      NodesEndProgram(0);
      return 0;
    }
    // The game is over: nothing to escape back into.
    EscapeBlocked = 1;
    PcEscapeForget();
  }
  const int from_escape = g_stat.from_escape, from_menu = g_stat.from_menu;
  NodeEnter("PCG_Nod_Main_Menu", from_escape, from_menu);
  PlayMenuMusic();
  if (NetGameActive) NetSetPlayerState(4);
  NodeSetCurrent("PCG_Nod_Main_Menu");
  return 0;
}

namespace {

// The network demos' input scripts die on cue: "netkill SLOT" reports the
// local player killed by that slot's player, as a death in play does, once
// that player could have hurt him (the network update serves it).
int parse_netkill(int argc, char **argv, int *arg, const char **reason) {
  return NetScriptSlot(argc, argv, arg, reason, "netkill wants a slot 0..7");
}

void post_netkill(HWND, const int *arg) {
  if (!NetGameActive || NetSession.local_state != 2) return;
  NetQueueScriptedDeath(arg[0]);
}

// The script must know the line before it reads its file: the kind is
// added when the program starts.
const bool netkill_kind_added = W32_input_script_add_kind("netkill", parse_netkill, post_netkill) == 0;

}  // namespace

int NetStatExchangeState() { return g_stat.exchange; }
