// Starting and ending network play: NetStart around the set-up, NetSetup
// with the lobby start or the connection dialogs, the error boxes, the
// network half of a network game's start and NetCleanup.

#include <sys/resource.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "fe_message_window.h"
#include "fe_public.h"
#include "game_public.h"
#include "game_start_public.h"
#include "lvl_public.h"
#include "netplay_local.h"
#include "plat_public.h"
#include "svc_public.h"
#include "win32.h"
#include "win32_async.h"
#include "win32_dialog.h"

char NetTeamNames[NET_MAX_PLAYER][30];

namespace {

int key_send_preset(int message, int recipient) { return NetSendPresetChat(message, recipient); }
int key_chat_prompt(int recipient) {
  NetChatPrompt(recipient);
  return 0;
}

// The default name for the language when neither the file nor the system
// gives one.
const char *kDefaultNames[] = {"Name", "Name", "Nom", "Name", "Nome", "Nombre"};

void choose_name() {
  if (NetSaved.name[0]) return;
  char name[256];
  DWORD size = sizeof name;
  if (!GetUserNameA(name, &size) || !name[0]) {
    size = sizeof name;
    if (!GetComputerNameA(name, &size) || !name[0]) {
      int lang = GetLanguage();
      std::snprintf(name, sizeof name, "%s", kDefaultNames[lang >= 1 && lang <= 5 ? lang : 0]);
    }
  }
  std::memset(NetSaved.name, 0, sizeof NetSaved.name);
  std::memcpy(NetSaved.name, name, strnlen(name, NET_NAME_BYTES - 1));
}

void update_from_pump() { NetUpdate(); }

}  // namespace

void NetErrorBox(HRESULT code) {
  if (code >= 0 || code == DPERR_USERCANCEL) return;
  char text[64];
  const char *shown;
  if (code == DPERR_NONEWPLAYERS) shown = TextByIndex(104);
  else shown = NetErrorShortName(code, text, sizeof text) ? text : "Unknown DirectPlay Error";
  // Over whichever window the player looks at: a set-up dialog or the game.
  HWND owner = static_cast<HWND>(GetActiveWindow());
  MessageBoxA(owner, shown ? shown : "", TextByIndex(49), MB_OK | MB_ICONERROR);
}

void NetResourceBox(int id) {
  static const char *const kTexts[] = {
      nullptr,
      "Can't initialize the network layer.  Your computer may be out of memory, or not set up "
      "properly.",
      "Out of memory!",
      "Can't display networking dialogs.  You might be out of memory.",
  };
  if (id < 1 || id > 3) return;
  MessageBoxA(static_cast<HWND>(MainWindow), kTexts[id], TextByIndex(49), MB_OK | MB_ICONERROR);
}

int NetStart() {
  GAME_trace("NetStart");
  NetResetOut();
  NetResetTables();
  NetSettings = NetSettingsRec{};
  NetSession = NetSessionBlock{};
  NetSyncPlayers(1);  // the teams' colours
  NetInstallGameHooks();
  KeyChatHooks keys{key_send_preset, key_chat_prompt};
  KeySetChatHooks(&keys);
  if (!NetMessageWindow) {
    float colours[NET_MAX_PLAYER][4];
    for (int t = 0; t < NET_MAX_PLAYER; t++) std::memcpy(colours[t], NetTeam[t].colour, sizeof colours[t]);
    NetMessageWindow = MessageWindowCreate("NetTeleInfo", 0.031f, 0.041f, 0.25f, -0.971f, NET_MAX_PLAYER,
                                           &colours[0][0], 1, 1, 30.0f, 3.0f, 0.1f, 60, 16, "TRANSIT");
  }
  for (int t = 0; t < NET_MAX_PLAYER; t++) {
    const char *name = TextByIndex(89 + t);
    std::snprintf(NetTeamNames[t], sizeof NetTeamNames[t], "%s", name ? name : "");
  }
  GlideActivate(0);
  int ok = NetSetup(nullptr, MainWindow);
  GlideActivate(1);
  PollSkipKeys();
  return ok ? 0 : 1;
}

int PollSkipKeys() {
  struct ArrowKey {
    int vk, bit;
  };
  static const ArrowKey kArrows[] = {{VK_UP, 1}, {VK_DOWN, 2}, {VK_LEFT, 4}, {VK_RIGHT, 8}};
  for (const ArrowKey &a : kArrows) {
    if (GetAsyncKeyState(a.vk) & 0x8000) ArrowKeyBits |= a.bit;
    else ArrowKeyBits &= ~a.bit;
  }
  bool select = (GetAsyncKeyState(VK_SPACE) & 0x8000) || (GetAsyncKeyState(VK_RETURN) & 0x8000);
  if (select) SelectKeyBits |= 1;
  else SelectKeyBits &= ~1;
  return 0;
}

int NetSetup(void *instance, void *window) {
  NetIsHost = 1;
  NetSession = NetSessionBlock{};
  NetDatRead(NET_DAT_PATH, &NetSaved);
  const NetSessionBlock &c = NetSaved.choices;
  NetSession.kept = c.kept;
  NetSession.level = c.level;
  NetSession.mode = c.mode;
  NetSession.tick = c.tick;
  NetSession.radar = c.radar;
  NetSession.bonus = c.bonus;
  NetSession.winning = c.winning;
  NetSession.unused = c.unused;
  NetSession.weapons = c.weapons;
  NetBackdropShow(window);
  choose_name();
  ShowCursor(TRUE);
  int lobby = LobbyConnect();
  int ok = 0;
  if (lobby >= 0) {
    if (lobby == 1) std::memcpy(NetSaved.name, NetPlayerName, sizeof NetSaved.name);
    ok = lobby == 1 || NetConnectionDialog(instance) == 1;
    if (ok) ok = NetMultiplayerDialog(instance) == 1;
    if (!ok) NetReleaseDirectPlay();
  }
  ShowCursor(FALSE);
  NetBackdropRestoreSize();
  return ok;
}

// What this process saw of the session, for the network demos to compare.
// Only when KROVANE_NET_REPORT asks for it: a player's terminal is not
// filled with these lines every few seconds of a network game.
void NetReportView() {
  if (!PLAT_env_flag("KROVANE_NET_REPORT", false)) return;
  std::printf("Krovane: net view: local id %u host %d\n", unsigned(NetLocalId), NetIsHost);
  for (int i = 0; i < NET_MAX_PLAYER; i++) {
    const NetPlayerRec &p = NetPlayer[i];
    if (!p.active) continue;
    std::printf("Krovane: net view: slot %d id %u name %s team %d pos %.1f %.1f %.1f model %d\n",
                i, unsigned(p.id), p.name, p.team, double(p.shown.pos[0]), double(p.shown.pos[1]),
                double(p.shown.pos[2]), NetSlotModel(i) ? 1 : 0);
  }
  int kills = 0;
  for (const auto &row : KillTable)
    for (int8_t k : row) kills += k;
  std::printf("Krovane: net view: scores %d %d %d %d %d %d %d %d kills %d state %d\n", NetTeam[0].score,
              NetTeam[1].score, NetTeam[2].score, NetTeam[3].score, NetTeam[4].score, NetTeam[5].score,
              NetTeam[6].score, NetTeam[7].score, kills, NetSettings.game_state);
  std::printf("Krovane: net sent:");
  for (int t = NET_REC_DAMAGE; t <= NET_REC_LAST; t++)
    if (NetSentCount[t]) std::printf(" %d:%u", t, unsigned(NetSentCount[t]));
  std::printf("\n");
  // What was refused, by sender slot (8: no slot) and kind, and the
  // datagrams the connection dropped.
  NetJudgeHeldRecords();
  std::printf("Krovane: net refused:");
  for (int i = 0; i <= NET_MAX_PLAYER; i++)
    for (int k = 0; k < NET_REFUSE_KINDS; k++)
      if (NetRefused[i][k]) std::printf(" %d:%s:%u", i, NetRefusalName(k), unsigned(NetRefused[i][k]));
  // The connection's own refusals of joins and answers (from outside the game).
  char joins[256];
  DPLAY_refusal_report(gpDirectPlay3A, joins, sizeof joins);
  std::printf("%s\n", joins);
  std::vector<char> drops(DPLAY_DROP_REPORT_MAX);  // the whole line, however many ports
  uint64_t dropped = DPLAY_drop_report(gpDirectPlay3A, drops.data(), drops.size());
  std::printf("Krovane: net dropped: %llu%s%s\n", static_cast<unsigned long long>(dropped),
              dropped ? " " : "", drops.data());
  // The process's peak memory, so that a run can bound it.
  rusage use{};
  getrusage(RUSAGE_SELF, &use);
  std::printf("Krovane: net memory: peak %ld KB\n", use.ru_maxrss);
  std::fflush(stdout);
}

int NetCleanup() {
  GAME_trace("NetCleanup");
  if (gpDirectPlay3A) NetReportView();
  NetBackdropEnd();
  NetRemoveModels();
  NetFreeDeadAmmo();
  MessageWindowFree(NetMessageWindow);
  NetMessageWindow = nullptr;
  NetReleaseDirectPlay();
  KeySetChatHooks(nullptr);
  NetChatActive = 0;
  NetGameActive = 0;
  return 0;
}

int NetGameBegin(int level) {
  GAME_trace("NetGameBegin");
  NetApplySettings();
  // The session stays answered while the level loads.
  int pumping = NetPumpThreadStart(update_from_pump) == 0;
  if (!pumping) NetResourceBox(1);
  int switched = SwitchLevel(level, 0);
  if (pumping) NetPumpThreadStop();
  if (switched != 1) std::fprintf(stderr, "Krovane: the network game plays without level %d\n", level);
  LoadNetPlayers();
  NetStartLockWatch();
  NetSetGameClock(NetGetTimeLimit());
  NetLastPositionTime = -1e9f;
  NetForgetClaims();
  return switched == 1 ? 1 : 0;
}

int NetGameJoin() {
  GAME_trace("NetGameJoin");
  NetSetPlayerState(2);
  NetSyncPlayers(0);
  NetGameActive = 1;
  return 0;
}

