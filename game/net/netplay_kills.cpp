// Kills in a network game: the accounting that every process does the same
// way (team scores and the kill table), the local player's death report and
// respawn, the host's game-over test and the statistics screen.

#include <cmath>
#include <cstdio>
#include <cstring>

#include "fe_2d.h"
#include "fe_public.h"
#include "g_file.h"
#include "g_math.h"
#include "game_public.h"
#include "game_start_public.h"
#include "net_format.h"
#include "netplay_local.h"
#include "rx_db_public.h"
#include "svc_public.h"

namespace {

constexpr float kGameOverWait = 10.0f;
constexpr float kSpawnClearance = 800.0f;
constexpr int kTopScoreEnd = 120;

int8_t saturate(int v) { return int8_t(v > 127 ? 127 : (v < -128 ? -128 : v)); }

bool slot_ok(int slot) { return slot >= 0 && slot < NET_MAX_PLAYER; }

int team_of(int slot) {
  int t = NetPlayer[slot].team;
  return t >= 0 && t < NET_MAX_PLAYER ? t : -1;
}

const char *text_or_empty(int index) {
  const char *t = TextByIndex(index);
  return t ? t : "";
}

void copy3(float *to, const float *from) { std::memcpy(to, from, 3 * sizeof(float)); }

}  // namespace

int NetLocalSlot() {
  for (int i = 0; i < NET_MAX_PLAYER; i++)
    if (NetPlayer[i].active && NetPlayer[i].id == NetLocalId) return i;
  return -1;
}

void NetKillAccount(int victim, int killer) {
  if (!slot_ok(victim) || !slot_ok(killer)) return;
  int vt = team_of(victim), kt = team_of(killer);
  char line[128];
  TextFormatArg args[2];
  int text;
  if (vt >= 0 && vt == kt) {
    NetTeam[kt].score = saturate(NetTeam[kt].score - 1);
    if (killer == victim) {
      text = 10;
      args[0] = TextArgString(NetPlayer[victim].name);
    } else {
      text = 47;
      args[0] = TextArgString(NetPlayer[killer].name);
      args[1] = TextArgString(NetPlayer[victim].name);
    }
  } else {
    if (kt >= 0) NetTeam[kt].score = saturate(NetTeam[kt].score + 1);
    text = 11;
    args[0] = TextArgString(NetPlayer[killer].name);
    args[1] = TextArgString(NetPlayer[victim].name);
  }
  TextFormatBounded(line, sizeof line, text_or_empty(text), args, text == 10 ? 1 : 2);
  NetPost(line, kt < 0 ? 0 : kt);
  KillTable[victim][killer] = saturate(KillTable[victim][killer] + 1);
}

int NetRespawn() {
  int n = RandomInt(NET_MAX_PLAYER);
  // Every point is tried once; when all are blocked the last one tried stays.
  for (int tried = 1;; tried++) {
    if (NetSpawnPoint(n) != 0) return -1;  // no table: the player stays where he died
    bool blocked = false;
    for (const NetPlayerRec &p : NetPlayer) {
      float d = FastDistance3(PlayerState.Position[0] - p.shown.pos[0],
                              PlayerState.Position[1] - p.shown.pos[1],
                              PlayerState.Position[2] - p.shown.pos[2]);
      if (d < kSpawnClearance) blocked = true;
    }
    if (!blocked || tried == NET_MAX_PLAYER) break;
    n = (n + 1) % NET_MAX_PLAYER;
  }
  NetSettleLocalPose();
  return n;
}

void NetSettleLocalPose() {
  int me = NetLocalSlot();
  if (me >= 0) {
    copy3(NetPlayer[me].shown.pos, PlayerState.Position);
    copy3(NetPlayer[me].shown.ori, PlayerState.Orientation);
  }
  copy3(PlayerState.PreviousPose, PlayerState.Position);
  copy3(PlayerState.PreviousPose + 3, PlayerState.Orientation);
  // The others hear of the new place at once, in the message that says why
  // he moved: after a death's records the pose of the new life, so that a
  // death that follows in the next frame still comes after a life.
  if (NetGameActive) {
    NetWritePosition(PlayerState.Position, PlayerState.Orientation);
    NetLastPositionTime = GameClock;
  }
}

namespace {
// When this player last died, of a hit or a script: a scripted death waits
// out the life after any death, as the others count one death a life.
float g_last_own_death = -1e9f;
}  // namespace

int NetSendKillBySlot(int killer) {
  if (NetSettings.game_state >= 2) return 0;
  int v = NetLocalSlot();
  // Dropped from the session: nobody to count or tell, the player only moves.
  if (v >= 0) {
    g_last_own_death = GameClock;
    // Where this life ended goes first: what he touched since his last
    // pose, and the shots that hit him, are measured against it.
    NetWritePosition(PlayerState.Position, PlayerState.Orientation);
    NetSendDeadAmmo();
    int k = slot_ok(killer) && NetPlayer[killer].active ? killer : v;
    NetKillAccount(v, k);
    NetSendKill(NetPlayer[k].id);
    RX_OBI *vehicle = GameInstanceLive(PlayerState.Vehicle, PlayerState.VehicleId);
    if (vehicle) SetVoiceRange(PlaySoundOn("KILL3", vehicle, 8), 200000.0f);
  }
  // On a level without spawn points he lives on where he died: that is his
  // new life's pose.
  if (NetRespawn() < 0) NetSettleLocalPose();
  return 1;
}

int NetSendKill(RX_OBI *killer) { return NetSendKillBySlot(NetSlotOfModel(killer)); }

namespace {

constexpr int kQueuedDeaths = 64;
// A scripted death waits this long after the one before, and the killer's
// licence this long, so that the others have what it takes.
constexpr float kScriptedLife = 0.5f;
constexpr float kLicenceSeen = 0.3f;
// A series of scripted deaths keeps within the pace every machine holds a
// player's deaths to.
static_assert(kScriptedLife >= NET_DEATH_INTERVAL);
// The killer's shot is this recent here: well within the seconds the
// others give it, however late they hear of it or of the death.
constexpr float kScriptedShot = 2.0f;

struct ScriptedDeaths {
  int killer[kQueuedDeaths];
  int count;
  float last_death = -1e9f;
  float licensed_since = -1.0f;  // when the first one's killer was first seen able to kill
};
ScriptedDeaths g_scripted;

}  // namespace

int NetQueueScriptedDeath(int killer) {
  if (g_scripted.count == kQueuedDeaths) return 0;
  g_scripted.killer[g_scripted.count++] = killer;
  return 1;
}

void NetServeScriptedDeaths() {
  ScriptedDeaths &q = g_scripted;
  if (!q.count) return;
  if (!NetGameActive || NetSession.local_state != 2 || NetSettings.game_state >= 2) {
    if (NetSettings.game_state >= 2) q = ScriptedDeaths{};  // nothing more to die of
    return;
  }
  const int me = NetLocalSlot();
  const int k = q.killer[0];
  if (me < 0) return;
  // A new game's clock may start below the last death's.
  if (GameClock < q.last_death) q.last_death = -1e9f;
  if (GameClock < g_last_own_death) g_last_own_death = -1e9f;
  const float last_death = std::fmax(q.last_death, g_last_own_death);
  if (GameClock - last_death < kScriptedLife || NetLastPositionTime < last_death) return;
  if (slot_ok(k) && k != me && NetPlayer[k].active) {
    if (!NetShotLicensed(k, me, kScriptedShot)) {
      q.licensed_since = -1.0f;
      return;
    }
    if (q.licensed_since < 0.0f || GameClock < q.licensed_since) q.licensed_since = GameClock;
    if (GameClock - q.licensed_since < kLicenceSeen) return;
  }
  std::memmove(q.killer, q.killer + 1, sizeof(int) * size_t(q.count - 1));
  q.count--;
  q.licensed_since = -1.0f;
  q.last_death = GameClock;
  std::printf("Krovane: scripted death by slot %d\n", k);
  std::fflush(stdout);
  NetSendKillBySlot(k);
}

void NetReportResult() {
  std::printf("Krovane: net result: scores");
  for (const NetTeamRec &t : NetTeam) std::printf(" %d", t.score);
  std::printf(" kills");
  for (auto &row : KillTable)
    for (int8_t k : row) std::printf(" %d", k);
  std::printf("\n");
  std::fflush(stdout);
}

int NetCheckGameOver() {
  if (!NetIsHost) return NetSettings.game_state == 2 ? 2 : 0;
  if (NetSettings.game_state < 2) {
    int top = NetTopTeamScore();
    bool timed_out = NetSettings.time_limit > 0.0f && MissionTimeLeft <= 0.0f;
    bool frags = NetSettings.frag_limit > 0 && top >= NetSettings.frag_limit;
    // A score that reaches the byte's ceiling ends the game the same way.
    if (!timed_out && !frags && top < kTopScoreEnd) return 0;
    NetSettings.game_state = 2;
    NetSettings.game_over_time = GameClock;
    NetSendGameOver(&KillTable[0][0]);
    int8_t scores[NET_MAX_PLAYER];
    for (int t = 0; t < NET_MAX_PLAYER; t++) scores[t] = NetTeam[t].score;
    NetSendTeamScores(scores);
    std::printf("Krovane: network game over (top score %d)\n", top);
    std::fflush(stdout);
    return 1;
  }
  if (NetSettings.game_state == 3 || GameClock - NetSettings.game_over_time > kGameOverWait) {
    NetSettings.game_state = 3;
    return 2;
  }
  return 1;
}

// ---------------------------------------------------------------------------
// The statistics screen
// ---------------------------------------------------------------------------

namespace {

constexpr float kStatsCharW = 0.03f, kStatsCharH = 0.045f;
const float kBlack[4] = {0, 0, 0, 1};

float ndc_x(float px) { return px / 320.0f - 1.0f; }
float ndc_y(float py) { return py / 240.0f - 1.0f; }

// The string item's width: the 2D text advances one character width a letter.
void right_aligned(const char *text, float px, float py, const float *colour) {
  float w = kStatsCharW * float(std::strlen(text));
  QueueDisplay2DString(kStatsCharW, kStatsCharH, text, ndc_x(px) - w, ndc_y(py), colour);
}

void centred(const char *text, float px, float py, const float *colour) {
  QueueDisplay2DStringCentered(kStatsCharW, kStatsCharH, text, ndc_x(px), ndc_y(py), colour);
}

// String items take components 0..1, as the team records keep them.
void team_colour(int team, float out[4]) { std::memcpy(out, NetTeam[team].colour, 4 * sizeof(float)); }

int listed_players(int slots[NET_MAX_PLAYER]) {
  int n = 0;
  for (int t = 0; t < NET_MAX_PLAYER; t++) {
    int count = NetTeam[t].count < 0 ? 0 : (NetTeam[t].count > NET_MAX_PLAYER ? NET_MAX_PLAYER : NetTeam[t].count);
    for (int m = 0; m < count && n < NET_MAX_PLAYER; m++)
      if (NetTeam[t].members[m] < NET_MAX_PLAYER) slots[n++] = NetTeam[t].members[m];
  }
  return n;
}

}  // namespace

int DrawNetStats() {
  int slots[NET_MAX_PLAYER];
  int n = listed_players(slots);
  float colour[4];
  char text[32];
  for (int i = 0; i < n; i++) {
    int t = team_of(slots[i]);
    team_colour(t < 0 ? 0 : t, colour);
    centred(NetPlayer[slots[i]].name, 121.0f + 59.0f * float(i), 314.0f, colour);
    centred(NetPlayer[slots[i]].name, 60.0f, 288.0f - 25.0f * float(i), colour);
  }
  for (int c = 0; c < n; c++) {
    int total = 0;
    for (int r = 0; r < n; r++) {
      int count = KillTable[slots[c]][slots[r]];
      total += count;
      bool same = team_of(slots[c]) == team_of(slots[r]);
      std::snprintf(text, sizeof text, same && count != 0 ? "-%d" : "%d", count);
      right_aligned(text, 145.0f + 59.0f * float(c), 288.0f - 25.0f * float(r), kBlack);
    }
    int t = team_of(slots[c]);
    team_colour(t < 0 ? 0 : t, colour);
    std::snprintf(text, sizeof text, "%d", total);
    right_aligned(text, 145.0f + 59.0f * float(c), 88.0f, colour);
  }
  for (int r = 0; r < n; r++) {
    int t = team_of(slots[r]);
    if (t < 0) continue;
    team_colour(t, colour);
    std::snprintf(text, sizeof text, "%d", NetTeam[t].score);
    right_aligned(text, 617.0f, 288.0f - 25.0f * float(r), colour);
  }
  // The winner among the teams with members: the first with the best score.
  int best = -1, ties = 0;
  for (int t = 0; t < NET_MAX_PLAYER; t++) {
    if (NetTeam[t].count <= 0) continue;
    if (best < 0 || NetTeam[t].score > NetTeam[best].score) {
      best = t;
      ties = 0;
    } else if (NetTeam[t].score == NetTeam[best].score) {
      ties++;
    }
  }
  if (best < 0) return 0;
  if (ties > 0) return QueueDisplay2DStringCentered(0.06f, 0.07f, text_or_empty(97), 0.0f, 0.7f, kBlack);
  int over = NetCheckGameOver() != 0;
  int index;
  const char *name;
  if (NetSettings.team_play) {
    index = over ? 85 : 86;
    name = NetTeamNames[best];
  } else {
    index = over ? 87 : 88;
    int first = NetTeam[best].members[0];
    name = first < NET_MAX_PLAYER ? NetPlayer[first].name : "";
  }
  char line[128];
  TextFormatArg arg = TextArgString(name);
  TextFormatBounded(line, sizeof line, text_or_empty(index), &arg, 1);
  team_colour(best, colour);
  return QueueDisplay2DStringCentered(0.06f, 0.07f, line, 0.0f, 0.7f, colour);
}
