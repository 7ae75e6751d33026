// The network update the channel's top callback runs once per frame in a
// network game (and the pump thread while a level loads): receive and
// apply, the periodic records, the other players' motion, the score list
// and the chat line, then send. Also the game's answers to received
// records, the local pose record, the network game clock and spawn points.

#include <algorithm>
#include <bitset>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "fe_message_window.h"
#include "fe_public.h"
#include "game_public.h"
#include "game_start_public.h"
#include "g_math.h"
#include "g_registry.h"
#include "levels/teleport_public.h"
#include "netplay_local.h"
#include "plat_public.h"
#include "rx_db_public.h"
#include "svc_public.h"
#include "win32_input.h"

float NetLastPositionTime = -1e9f;

namespace {

struct SpawnPoint {
  float pos[3];
  float ori[3];
};

struct LevelSpawns {
  int level;
  SpawnPoint point[NET_MAX_PLAYER];
};

// Tunnel and the empty slot have no table: a player stays where he is.
const LevelSpawns kSpawns[] = {
    {0,
     {{{30981, -776, 1108}, {-0.09f, 1.69f, 0}},
      {{5805, -545, 9499}, {-0.15f, 5.53f, 0}},
      {{-4999, -351, -28593}, {-0.12f, -2.87f, 0}},
      {{12612, -693, -27601}, {-0.21f, -2.69f, 0}},
      {{30916, -784, -18248}, {-0.16f, -3.79f, 0}},
      {{29190, -688, -5466}, {-0.15f, -4.61f, 0}},
      {{-9800, -625, -9465}, {-0.07f, 5.22f, 0}},
      {{21678, -203, 9900}, {-0.02f, 0.26f, 0}}}},
    {2,
     {{{63540, 3497, -42109}, {0, -3.3f, 0}},
      {{56797, 2193, -92009}, {-0.1f, 2.9f, 0}},
      {{21291, 1292, -57325}, {0.11f, 2.34f, 0}},
      {{13598, 3566, -6104}, {0, 0.54f, 0}},
      {{53651, 3500, 12796}, {0.33f, -4.97f, 0}},
      {{-5838, 3323, -94182}, {-0.23f, 2.33f, 0}},
      {{29434, 535, -33110}, {-0.07f, 0.7f, 0.04f}},
      {{32783, 1901, -73007}, {-0.05f, 1.5f, 0}}}},
    {3,
     {{{10981, -1153, -37677}, {0.07f, -3.96f, 0}},
      {{-49444, 467, -3149}, {0.24f, -1.56f, 0}},
      {{-52519, 348, 32837}, {0, 4.7f, 0}},
      {{5029, 295, 24919}, {0.22f, 0.74f, 0}},
      {{-5271, 8086, -32924}, {-0.35f, 4.06f, 0}},
      {{-36970, 2774, -17744}, {-0.22f, 0.48f, 0}},
      {{-37600, 22570, 15066}, {-1.4f, 1.47f, 0}},
      {{10257, 451, 7998}, {0.28f, 0.03f, 0}}}},
    {4,
     {{{-159295, 7948, -58455}, {-0.39f, -0.28f, 0}},
      {{-114071, 3432, -50809}, {0.38f, -4.71f, 0}},
      {{-106846, 5189, -4309}, {-0.03f, -0.26f, 0}},
      {{-168175, 6066, 234}, {0.11f, -1.59f, 0}},
      {{-43113, 12350, -47777}, {-0.21f, 1.9f, 0}},
      {{-179738, 5339, 39232}, {-0.05f, -0.85f, 0}},
      {{-139771, 7491, 49658}, {0, 0, 0}},
      {{136264, 6868, 42946}, {0, 5.4f, 0}}}},
    {6,
     {{{-38025, 11619, 3728}, {0, -1.34f, 0}},
      {{34835, 7093, 3695}, {-0.13f, 0.97f, 0}},
      {{65, 3406, -660}, {0.22f, 4.62f, 0}},
      {{-1281, 12000, -19300}, {-0.26f, 3.57f, 0}},
      {{-43580, 11950, -43370}, {-0.12f, -2.55f, 0}},
      {{26025, 11877, 40555}, {-0.2f, 0.5f, 0}},
      {{47600, 10970, 28130}, {0.13f, 2.78f, 0}},
      {{38826, 11793, -35523}, {0, 2.1f, 0}}}},
};

void copy3(float *to, const float *from) { std::memcpy(to, from, 3 * sizeof(float)); }

// The vehicle shows the player state's pose.
void place_vehicle() {
  RX_OBI *v = GameInstanceLive(PlayerState.Vehicle, PlayerState.VehicleId);
  if (!v) return;
  RX_obi_set_position(v, PlayerState.Position[0], PlayerState.Position[1], PlayerState.Position[2]);
  RX_obi_set_rotation(v, PlayerState.Orientation[0], PlayerState.Orientation[1],
                      PlayerState.Orientation[2]);
}

int local_slot() {
  for (int i = 0; i < NET_MAX_PLAYER; i++)
    if (NetPlayer[i].active && NetPlayer[i].id == NetLocalId) return i;
  return -1;
}

// ---------------------------------------------------------------------------
// What received records do in the game
// ---------------------------------------------------------------------------

void hook_damage_local(int amount) {
  DamagePlayer(&PlayerState, amount, GameInstanceLive(PlayerState.Vehicle, PlayerState.VehicleId));
}

// The other players this player has killed (a test counts them in the play
// log, as a single player's destroyed enemies).
int kills_by(int killer) {
  int n = 0;
  for (int v = 0; v < NET_MAX_PLAYER; v++)
    if (v != killer) n += KillTable[v][killer];
  return n;
}

// A death of each player came after his newest pose (the pickup claims'
// anchors below).
bool g_reborn[NET_MAX_PLAYER];

// Where each player was when his message began, and when that pose came;
// reborn when he died since: he starts again at one of the level's spawn
// points (or where he died, on a level without them).
struct Anchor {
  bool posed;
  float pos[3];
  float time;
  bool reborn;
};
Anchor g_anchor[NET_MAX_PLAYER];

void hook_kill(int victim, DPID killer) {
  // A death told in the message being read counts for the claims that
  // follow it there: he takes what lies by the spawn point he came back at.
  if (victim >= 0 && victim < NET_MAX_PLAYER) g_reborn[victim] = g_anchor[victim].reborn = true;
  // A killer who is no active player changes nothing.
  int k = NetSlotOfId(killer);
  if (k >= 0) NetKillAccount(victim, k);
  if (k >= 0 && k != victim && k == local_slot()) {
    // The log's words are split at spaces: a space in the name is written "_".
    char name[NET_NAME_BYTES + 1] = "";
    std::snprintf(name, sizeof name, "%.*s", NET_NAME_BYTES, NetPlayer[victim].name);
    for (char *c = name; *c; c++)
      if (*c == ' ') *c = '_';
    PLAT_play_log("kill", name, kills_by(k));
  }
  if (NetSession.local_state != 2) return;
  RX_OBI *model = NetSlotModel(victim);
  if (!model) return;
  if (NetEffects.explode) NetEffects.explode(model);
  int voice = PlaySoundOn("KILL3", model, 8);
  SetVoiceRange(voice, 200000.0f);
}

// ---------------------------------------------------------------------------
// Pickups taken by others: a player takes what he touches, so a claim
// counts only once a pose of his has shown him near the pickup, and only
// when the pose he had before the claim's message could have reached it
// since, at the vehicle's top speed: a pose sent with the claim proves
// nothing. A claim can come a moment before the pose that shows him there:
// it waits for his poses a little while before it is refused. The two need
// not hold at once: messages a slow machine reads together come at one
// time here, so the way from the earlier pose is judged as time goes on,
// while the claimer has driven on past the pickup, but only for a moment
// past the claim's coming: the way is what the vehicle's top speed covers
// in the time from the earlier pose to the claim, however long a silence
// that time holds.
// ---------------------------------------------------------------------------

constexpr float kPickupReach = 3000.0f;  // the touch radius and a tick's travel
constexpr float kClaimWait = 2.0f;
// How long after a claim came the way to it may still be driven: messages
// a slow machine reads together, or late.
constexpr float kClaimLate = 1.0f;
constexpr int kClaims = 4;
constexpr int kTeleportsMeasured = 16;  // more than any level places

float g_pose_time[NET_MAX_PLAYER];  // when each player's newest pose came

struct Claim {
  bool live;
  bool dead_drop;  // a dead player's ammunition (index and dropper)
  int index;
  DPID dropper;
  float time;
  Anchor from;  // the claimer's pose before the claim's message
  // What a pose since has shown him near: a level pickup (bit 0), or the
  // entries of the dead players' table that hold the drop.
  std::bitset<NET_DEAD_PICKUPS> seen;
};
Claim g_claims[NET_MAX_PLAYER][kClaims];

void hook_message_begin(int slot) {
  if (slot < 0 || slot >= NET_MAX_PLAYER) return;
  Anchor &a = g_anchor[slot];
  a.posed = NetPlayer[slot].posed;
  copy3(a.pos, NetPlayer[slot].s3.pos);
  a.time = g_pose_time[slot];
  a.reborn = g_reborn[slot];
}

float distance(const float a[3], const float b[3]) {
  return FastDistance3(a[0] - b[0], a[1] - b[1], a[2] - b[2]);
}

// The shortest way from where a claimer started to a place: from his pose,
// or after a death from the nearest spawn point; and by the level's
// teleports, whose entries need only be come near to be driven through and
// whose exits put him at once at the paired teleport, one after another.
float way_from(const Anchor &a, const float at[3]) {
  float starts[1 + NET_MAX_PLAYER][3];
  int n = 1;
  copy3(starts[0], a.pos);
  int level = CurrentLevel >= 0 ? CurrentLevel : NetSettings.level;
  for (int k = 0; a.reborn && k < NET_MAX_PLAYER; k++) {
    float ori[3];
    if (!NetSpawnPose(level, k, starts[n], ori)) break;
    n++;
  }
  const TeleportRow *rows = nullptr;
  const int count = std::min(TeleportRowsInPlay(&rows), kTeleportsMeasured);
  // The way to each teleport's exit (its row's place), relaxed once a
  // teleport more can be driven through on the way.
  float to_exit[kTeleportsMeasured];
  for (int r = 0; r < count; r++) to_exit[r] = 1e30f;
  for (int round = 0; round < count; round++) {
    bool better = false;
    for (int r = 0; r < count; r++) {
      const int exit = rows[r].destination;
      if (exit < 0 || exit >= count) continue;
      float in = 1e30f;
      for (int i = 0; i < n; i++) in = std::fmin(in, distance(starts[i], rows[r].position));
      for (int e = 0; e < count; e++)
        if (to_exit[e] < 1e30f) in = std::fmin(in, to_exit[e] + distance(rows[e].position, rows[r].position));
      in = std::fmax(0.0f, in - TELEPORT_FIRE_DISTANCE);
      if (in < to_exit[exit]) {
        to_exit[exit] = in;
        better = true;
      }
    }
    if (!better) break;
  }
  float best = 1e30f;
  for (int i = 0; i < n; i++) best = std::fmin(best, distance(starts[i], at));
  for (int e = 0; e < count; e++) best = std::fmin(best, to_exit[e] + distance(rows[e].position, at));
  return best;
}

// What a claim may mean, with a key each (its bit in seen): the level's
// pickup of its index; or every entry holding the dropper's index and id,
// oldest first (he used the index again before the taking of his old drop
// came here). How many.
int claimed_objects(const Claim &c, RX_OBI *objs[NET_DEAD_PICKUPS], int keys[NET_DEAD_PICKUPS]) {
  if (!c.dead_drop) {
    objs[0] = NetPickupInstance(c.index);
    keys[0] = 0;
    return objs[0] ? 1 : 0;
  }
  int entries[NET_DEAD_PICKUPS];
  int n = 0;
  for (int i = 0, found = NetDeadAmmoEntries(c.index, c.dropper, entries); i < found; i++) {
    RX_OBI *obi = nullptr;
    if (!NetDeadAmmoEntry(entries[i], nullptr, nullptr, &obi) || !obi) continue;
    objs[n] = obi;
    keys[n++] = entries[i];
  }
  return n;
}

// 1 when the claim was settled (taken, or nothing left to take), 0 when the
// claimer has not been seen near it yet, or could not have come there from
// where he was before the claim in the time since.
int settle_claim(int slot, Claim &c) {
  RX_OBI *objs[NET_DEAD_PICKUPS];
  int keys[NET_DEAD_PICKUPS];
  int n = claimed_objects(c, objs, keys);
  if (!n) return 1;
  const float *p = NetPlayer[slot].s3.pos;
  float until = std::fmin(GameClock, c.time + kClaimLate);
  float travel = NET_TOP_SPEED * std::fmax(0.0f, until - c.from.time);
  for (int i = 0; i < n; i++) {
    float at[3] = {0, 0, 0};
    RX_obi_inq_position(objs[i], at);
    if (NetPlayer[slot].posed && FastDistance3(p[0] - at[0], p[1] - at[1], p[2] - at[2]) <= kPickupReach)
      c.seen.set(size_t(keys[i]));
    if (!c.seen.test(size_t(keys[i])) || !c.from.posed) continue;
    if (way_from(c.from, at) > kPickupReach + travel) continue;
    if (c.dead_drop) NetDeadAmmoTakenAt(keys[i]);
    else NetPickupTakenBy(NetSlotModel(slot), c.index);
    return 1;
  }
  return 0;
}

void claim(int slot, bool dead_drop, int index, DPID dropper) {
  if (slot < 0 || slot >= NET_MAX_PLAYER) return;
  Claim c{true, dead_drop, index, dropper, GameClock, g_anchor[slot], {}};
  if (settle_claim(slot, c)) return;
  for (Claim &w : g_claims[slot])
    if (w.live && w.dead_drop == dead_drop && w.index == index && w.dropper == dropper) return;
  for (Claim &w : g_claims[slot])
    if (!w.live) {
      w = c;
      return;
    }
  NetRefuse(slot, NET_REFUSE_PICKUP);  // more claims waiting than anyone could make
}

void settle_claims(int slot) {
  for (Claim &c : g_claims[slot]) {
    if (!c.live) continue;
    if (settle_claim(slot, c)) {
      c.live = false;
    } else if (!(GameClock - c.time < kClaimWait)) {
      c.live = false;
      NetRefuse(slot, NET_REFUSE_PICKUP);
    }
  }
}

// A remote player's shots in flight, so that no one fills the world with them.
constexpr int kShotsInFlight = 16;
struct Shots {
  RX_OBI *obi[kShotsInFlight];
  uint32_t id[kShotsInFlight];
};
Shots g_shots[NET_MAX_PLAYER];

void hook_store_sample(int slot, const float pos[3], const float ori[3]) {
  NetStoreSample(slot, pos, ori, GameClock);
  if (slot < 0 || slot >= NET_MAX_PLAYER) return;
  g_pose_time[slot] = GameClock;
  g_reborn[slot] = false;
  settle_claims(slot);
}

void hook_fire(int slot, uint32_t weapon, DPID target) {
  RX_OBI *shooter = NetSlotModel(slot);
  if (!shooter) return;
  Shots &shots = g_shots[slot];
  int free_at = -1;
  for (int i = 0; i < kShotsInFlight && free_at < 0; i++)
    if (!shots.obi[i] || !GameInstanceLive(shots.obi[i], shots.id[i])) free_at = i;
  if (free_at < 0) {
    NetRefuse(slot, NET_REFUSE_CAP);
    return;
  }
  RX_OBI *aim = nullptr;
  if (target) {
    int t = -1;
    for (int i = 0; i < NET_MAX_PLAYER && t < 0; i++)
      if (NetPlayer[i].id == target) t = i;
    if (t >= 0) aim = NetSlotModel(t);
  }
  RX_OBI *shot = nullptr;
  if (NetEffects.fire_weapon)
    shot = NetEffects.fire_weapon(shooter, aim, weapon, NetPlayer[slot].shown.pos, NetPlayer[slot].s3.ori);
  shots.obi[free_at] = shot;
  shots.id[free_at] = shot ? GameInstanceId(shot) : 0;
}

void hook_chat(int slot, const char *text) {
  char line[128];
  std::snprintf(line, sizeof line, "%s : %s", NetPlayer[slot].name, text);
  NetPost(line, NetPlayer[slot].team);
}

void hook_damage_effects(int slot, int percent) {
  RX_OBI *model = NetSlotModel(slot);
  if (model) NetPlayerDamageEffects(model, percent, NetPlayer[slot].shown.pos);
}

void hook_pickup(int slot, int index) { claim(slot, false, index, 0); }

void hook_local_present(int slot) {
  NetPlayerRec &p = NetPlayer[slot];
  p.model = GameInstanceLive(PlayerState.Vehicle, PlayerState.VehicleId);
  NetSetSlotModel(slot, static_cast<RX_OBI *>(p.model));
  NetSpawnPoint(slot);
  copy3(p.shown.pos, PlayerState.Position);
  copy3(p.shown.ori, PlayerState.Orientation);
  copy3(PlayerState.PreviousPose, PlayerState.Position);
  copy3(PlayerState.PreviousPose + 3, PlayerState.Orientation);
}

// The network demos' scripted players stay as long as the player they
// play against: "netclose SLOT" closes the window (as a script's close line
// does) once slot SLOT's player has left the session, at once if he has.
int g_close_after = -1;

void close_window() {
  std::printf("Krovane: netclose: slot %d is gone, closing at frame %d\n", g_close_after, PLAT_frame_count());
  std::fflush(stdout);
  g_close_after = -1;
  W32_input_post_close(W32_input_target());
}

int parse_netclose(int argc, char **argv, int *arg, const char **reason) {
  return NetScriptSlot(argc, argv, arg, reason, "netclose wants a slot 0..7");
}

void post_netclose(HWND, const int *arg) {
  g_close_after = arg[0];
  if (!NetGameActive || !NetPlayer[arg[0]].active) close_window();
}

// The script must know the line before it reads its file.
const bool netclose_kind_added = W32_input_script_add_kind("netclose", parse_netclose, post_netclose) == 0;

void hook_slot_freed(int slot) {
  if (slot == g_close_after) close_window();
  RX_OBI *model = NetSlotModel(slot);
  // The local vehicle belongs to the player state: only forget it.
  bool local = model && model == GameInstanceLive(PlayerState.Vehicle, PlayerState.VehicleId);
  if (model && !local) RemoveObject(model);
  NetSetSlotModel(slot, nullptr);
  if (slot >= 0 && slot < NET_MAX_PLAYER) g_anchor[slot] = Anchor{};
  std::printf("Krovane: network slot %d left\n", slot);
  std::fflush(stdout);  // the network demo waits for this line
}

void hook_dead_ammo(const uint8_t *rec) { NetDeadAmmoReceived(rec); }

void hook_pickup_value(int slot, int index, DPID dropper) { claim(slot, true, index, dropper); }

int hook_mission_started() { return GameClock > MissionStartTime; }
float hook_mission_remaining() { return MissionTimeLeft; }

void hook_clock_reply(float remaining) {
  MissionStartTime = remaining - NetGetTimeLimit() + GameClock - PauseOffset + NetSettings.game_clock;
}

}  // namespace

void NetInstallGameHooks() {
  NetHooks = NetGameHooks{};
  NetHooks.damage_local = hook_damage_local;
  NetHooks.kill = hook_kill;
  NetHooks.store_sample = hook_store_sample;
  NetHooks.message_begin = hook_message_begin;
  NetHooks.fire = hook_fire;
  NetHooks.chat = hook_chat;
  NetHooks.damage_effects = hook_damage_effects;
  NetHooks.pickup_taken = hook_pickup;
  NetHooks.lock_notify = NetLockNotify;
  NetHooks.local_slot_present = hook_local_present;
  NetHooks.slot_freed = hook_slot_freed;
  NetHooks.dialog_refresh = NetDialogRefreshHook;
  NetHooks.dialog_drop_player = NetDialogDropPlayerHook;
  NetHooks.dialog_take_host = NetDialogTakeHostHook;
  NetHooks.dead_ammo = hook_dead_ammo;
  NetHooks.pickup_value = hook_pickup_value;
  NetHooks.mission_started = hook_mission_started;
  NetHooks.mission_remaining = hook_mission_remaining;
  NetHooks.clock_reply = hook_clock_reply;
  NetHooks.dialog_chat = NetDialogChatHook;
  NetHooks.error_box = NetErrorBox;
  NetHooks.resource_box = NetResourceBox;
}

void NetForgetClaims() {
  for (auto &row : g_claims)
    for (Claim &c : row) c = Claim{};
  std::memset(g_shots, 0, sizeof g_shots);
  for (Anchor &a : g_anchor) a = Anchor{};
  for (float &t : g_pose_time) t = 0.0f;
  for (bool &r : g_reborn) r = false;
}

int NetUpdate() {
  static int was_host = -1;
  NetCheckClock = GameClock;
  NetReceive();
  NetJudgeHeldRecords();
  if (was_host == 0 && NetIsHost) {
    std::printf("Krovane: this machine hosts the session now\n");
    std::fflush(stdout);
  }
  was_host = NetIsHost;
  if (NetSession.local_state == 4) {
    UpdateMissionClock(0);
    NetCheckGameOver();
  }
  NetPeriodicRecords(GameClock);
  // Every few seconds of play the process says what it sees.
  static float last_view = -1e9f;
  if (NetSession.local_state >= 2 && GameClock - last_view >= 4.0f) {
    last_view = GameClock;
    NetReportView();
  }
  if (NetSession.local_state >= 2 && NetSettings.game_state < 2 && !PauseFlag) {
    NetDeadReckon(GameClock);
    NetPlaceModels();
    NetChatPoll();
    NetServeScriptedDeaths();
  }
  NetFlush();
  return 0;
}

int NetSendPosition(const float *position, const float *orientation) {
  if (!NetGameActive || !position || !orientation) return 0;
  // The local slot shows where the vehicle is: placing the models never
  // pulls it back.
  int me = local_slot();
  if (me >= 0) {
    copy3(NetPlayer[me].shown.pos, position);
    copy3(NetPlayer[me].shown.ori, orientation);
  }
  if (!(GameClock - NetLastPositionTime > NetSettings.tick)) return 0;
  NetWritePosition(position, orientation);
  NetLastPositionTime = GameClock;
  return 1;
}

namespace {
DPID last_target;
float last_target_time;
}  // namespace

int NetSendTarget(RX_OBI *target) {
  if (!NetGameActive) return 0;
  int slot = NetSlotOfModel(target);
  if (slot < 0 || slot == local_slot()) return 0;  // not another player
  const DPID id = NetPlayer[slot].id;
  // The same lock is repeated at most every 0.3 s (a clock that went back
  // belongs to a new game).
  const float since = GameClock - last_target_time;
  if (id == last_target && since >= 0.0f && since < 0.3f) return 0;
  NetSendTarget(id);
  last_target = id;
  last_target_time = GameClock;
  return 1;
}

void NetSetGameClock(float value) { NetSettings.game_clock = value; }
float NetGetGameClock() { return NetSettings.game_clock; }
float NetGetTimeLimit() { return NetSettings.time_limit; }

int NetSpawnPose(int level, int n, float pos[3], float ori[3]) {
  if (n < 0 || n >= NET_MAX_PLAYER) return 0;
  for (const LevelSpawns &l : kSpawns)
    if (l.level == level) {
      copy3(pos, l.point[n].pos);
      copy3(ori, l.point[n].ori);
      return 1;
    }
  return 0;
}

int NetSpawnPoint(int n) {
  float pos[3], ori[3];
  // A network game that plays without its level still spawns by its table.
  int level = CurrentLevel >= 0 ? CurrentLevel : NetSettings.level;
  if (!NetSpawnPose(level, n, pos, ori)) return -1;
  copy3(PlayerState.Position, pos);
  copy3(PlayerState.Orientation, ori);
  place_vehicle();
  return 0;
}

int NetScriptSlot(int argc, char **argv, int *arg, const char **reason, const char *wants) {
  char *end = nullptr;
  long slot = argc == 1 ? std::strtol(argv[0], &end, 10) : -1;
  if (argc != 1 || *end || slot < 0 || slot >= NET_MAX_PLAYER) {
    *reason = wants;
    return -1;
  }
  arg[0] = int(slot);
  return 0;
}
