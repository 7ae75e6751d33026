// Applying received records and DirectPlay system messages. Which records
// apply depends on the local network state and on being host: one table
// says it. Every field is read within its record (the reader guarantees
// the record's size), every slot and team from outside is checked, and a
// received session block is taken only whole and valid.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "net_public.h"
#include "plat_public.h"
#include "win32.h"

NetPlayerRec NetPlayer[NET_MAX_PLAYER];
NetTeamRec NetTeam[NET_MAX_PLAYER];
int8_t KillTable[NET_MAX_PLAYER][NET_MAX_PLAYER];
NetSettingsRec NetSettings;
NetGameHooks NetHooks;
uint32_t NetRefused[NET_MAX_PLAYER + 1][NET_REFUSE_KINDS];
float NetCheckClock;

namespace {

// A budget refilled on this machine's clock, one every interval up to a
// burst; it starts full, and full again when the clock went back (a new
// game's).
struct Bucket {
  float held;
  float time;  // when it was last filled
  bool started;
};

// Takes one from the bucket when one is due now.
bool bucket_take(Bucket &b, float interval, float burst) {
  float since = NetCheckClock - b.time;
  if (!b.started || since < 0.0f) {
    b.held = burst;
    b.started = true;
  } else {
    b.held = std::fmin(burst, b.held + since / interval);
  }
  b.time = NetCheckClock;
  if (b.held < 0.999f) return false;  // one due now is not lost to rounding
  b.held = std::fmax(0.0f, b.held - 1.0f);
  return true;
}

// What one sender did, for the checks; reset when another id takes the slot.
struct Guard {
  DPID id;
  Bucket shots[5];  // each weapon's shots in hand
  Bucket deaths;    // the deaths he may tell now
  float damage_time;
  bool dead;        // a kill was taken and no pose has come since
  bool dropped;     // a drop was taken since the last kill
  float answered[4];  // when requests 19, 20, 24 and record 26 were last answered
  int repeats[4];     // their requests since, within the interval, not answered
  uint32_t said;      // the refusal kinds said through the debug output, a bit each
};
Guard g_guard[NET_MAX_PLAYER + 1];
DPID g_host_gone;  // a host that left: its successor's block is taken
float g_host_heard;  // when the host's last message came
// A host silent this long has gone, though the connection may not know it
// yet: another player's host records are then his successor's, not taken
// until his block is, but not refused.
constexpr float kHostSilent = 2.0f;

// Host records from the player the connection hands the session to should
// the host leave, held back since `since`: the host tells each player in
// turn that he leaves, so his successor's first records may come before
// that. Taken once the leaving makes him host, refused (each record once)
// should the host stay and talk past the time a silent host is given. One
// player is next in line, so one sender's records are held; the last of
// each kind is kept (a later one says all an earlier one did), in the order
// they came.
constexpr size_t kKeptBytes = 255;  // a host record's fields: the session block's 252 the most
struct Held {
  DPID from;
  int records;  // held since `since`, the kept ones among them
  float since;
  uint32_t stamp;
  struct Kept {
    uint32_t stamp;  // 0: none
    uint8_t size;
    uint8_t bytes[kKeptBytes];
  } kept[NET_REC_LAST + 1];
};
Held g_held;

Guard &guard_of(int slot, DPID from) {
  Guard &g = g_guard[slot >= 0 && slot < NET_MAX_PLAYER ? slot : NET_MAX_PLAYER];
  if (g.id != from) {
    g = Guard{};
    g.id = from;
    for (float &t : g.answered) t = -1e9f;
    g.damage_time = -1e9f;
  }
  return g;
}

// The sender of the message being handled (for the refusals' report).
DPID g_sender;
// Senders without a slot whose refusal kinds were said (a bit each).
std::pair<DPID, uint32_t> g_said_outside[16];

// Each weapon's shortest interval between two shots and the shots a
// player can fire at once (well below the ammunition he can hold).
struct ShotRule {
  uint32_t weapon;
  float interval;
  float burst;
};
const ShotRule kShotRules[5] = {
    {0x10000, 0.2f, 6},  // machine gun
    {0x20000, 1.0f, 2},  // laser
    {0x1, 0.2f, 6},      // missile: one a press
    {0x10, 0.8f, 2},     // plasma
    {0x8, 1.6f, 2},      // nuke
};

// Each weapon's shot in network play: how far it goes, how long after it
// was fired its hit can still come (its flight, rounded up), what one hit
// does, how far off the way it was fired a hit may lie (the laser's beam
// and the plasma gun's bolts follow their shooter's turns, 2 radians a
// second at most, while they last), whether it turns toward a named
// target, and how far round its end it still hurts. The laser burns 12000
// a second: one hit is one frame's share, here of a frame as slow as a
// quarter second. Every player holds the machine gun.
struct Reach {
  float reach;
  float flight;
  int hit;
  float cone;   // radians either side of the way it was fired
  bool homes;   // turns toward the target its record names
  float blast;  // its blast or its bolts' touch round the way
};
const Reach kReach[5] = {
    {20000, 1.0f, 200, 0.6f, true, 0},      // machine gun: 27000 a second, turning 0.45 toward its target
    {40000, 1.0f, 3000, 1.6f, false, 0},    // laser: a beam of two thirds of a second
    {40000, 10.0f, 400, 0.8f, true, 0},     // missile: 40000, starting at a fifth of 5000 a second
    {37500, 3.5f, 2000, 2.2f, false, 300},  // plasma: bolts of 2.5 s at 15000, made for 1 s
    {18000, 6.0f, 3000, 0.8f, true, 5000},  // nuke: 18000 from half of 7000 a second, its blast 5000 round
};
// How far a player's place as this machine shows it may lie from where he
// is (dead reckoning, a tick's travel, the vehicle's size).
constexpr float kPoseSlack = 3000.0f;
// Two vehicles near enough to have rammed each other.
constexpr float kRamReach = 6000.0f;

// A shot as this machine saw it fired: from where, which way, at whom, and
// whether the one hit it licenses was taken.
struct Shot {
  float time;
  float from[3];
  float dir[3];
  int8_t weapon;  // -1: no shot
  int8_t target;  // the slot its record names, -1 none
  uint8_t near;   // the slots it could reach when it was fired, a bit each
  bool used;
};
constexpr int kShotLog = 24;
struct ShotLog {
  DPID id;
  int next;
  Shot shot[kShotLog];
};
ShotLog g_log[NET_MAX_PLAYER];

ShotLog &log_of(int slot) {
  ShotLog &l = g_log[slot];
  if (l.id != NetPlayer[slot].id) {
    l = ShotLog{};
    l.id = NetPlayer[slot].id;
    for (Shot &s : l.shot) s.weapon = -1;
  }
  return l;
}

float length3(const float d[3]) { return std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]); }

// Where a slot's player is as this machine knows it: the place shown and
// the newest received (the local player's, the vehicle's).
int places_of(int slot, const float *out[2]) {
  const NetPlayerRec &p = NetPlayer[slot];
  if (!p.active) return 0;
  if (p.id == NetLocalId) {
    out[0] = p.shown.pos;
    return 1;
  }
  if (!p.posed) return 0;
  out[0] = p.shown.pos;
  out[1] = p.s3.pos;
  return 2;
}

// Whether a shot could have hit a player at this place, the given time
// after it was fired: within its reach and near the way it went, the way
// widened by what the player (at the top speed) and the shot's blast add.
bool reaches(const Shot &s, const float p[3], float since, bool homing) {
  const Reach &w = kReach[s.weapon];
  float d[3] = {p[0] - s.from[0], p[1] - s.from[1], p[2] - s.from[2]};
  float dist = length3(d);
  float slack = kPoseSlack + NET_TOP_SPEED * std::fmin(std::fmax(since, 0.0f), w.flight) + w.blast;
  if (!(dist <= w.reach + slack)) return false;  // a place that is no number reaches nothing
  if (homing || dist <= slack) return true;
  float along = d[0] * s.dir[0] + d[1] * s.dir[1] + d[2] * s.dir[2];
  if (along >= dist * std::cos(w.cone)) return true;
  float off = std::sqrt(std::fmax(0.0f, dist * dist - along * along));
  return along > 0.0f && off <= slack;
}

// Whether a shot licenses a hit on slot's player now.
bool licenses(const Shot &s, int slot, float window) {
  if (s.weapon < 0) return false;
  float since = NetCheckClock - s.time;
  if (since < 0.0f || since > window) return false;
  if (s.near & (1u << slot)) return true;
  bool homing = kReach[s.weapon].homes && s.target == slot;
  const float *at[2];
  int n = places_of(slot, at);
  for (int i = 0; i < n; i++)
    if (reaches(s, at[i], since, homing)) return true;
  return false;
}

// A weapon's row in the tables above; -1 for none of the five.
int weapon_index(uint32_t weapon) {
  for (int w = 0; w < 5; w++)
    if (kShotRules[w].weapon == weapon) return w;
  return -1;
}

// Whether an answer to this sender's request may go now (and notes it).
// Within the interval the answer just sent serves a request, which goes
// unanswered; an honest player's requests may come that close together (one
// crossing our answer, a dialog's timer and a heartbeat's asking at once, a
// few held up while a join storm or a level load keeps this machine busy,
// its clock standing still), so only past a few such repeats in one
// interval is it refused as a flood.
constexpr int kHonestRepeats = 3;

bool may_answer(int slot, DPID from, int which) {
  Guard &g = guard_of(slot, from);
  float since = NetCheckClock - g.answered[which];
  if (since >= 0.0f && since < NET_REQUEST_INTERVAL) {
    if (++g.repeats[which] > kHonestRepeats) NetRefuse(slot, NET_REFUSE_REQUEST);
    return false;
  }
  g.answered[which] = NetCheckClock;
  g.repeats[which] = 0;
  return true;
}

// Our own requests and acknowledgements go at most once per interval too,
// whatever the host's records ask.
bool may_ask(float *last) {
  float since = NetCheckClock - *last;
  if (since >= 0.0f && since < NET_REQUEST_INTERVAL) return false;
  *last = NetCheckClock;
  return true;
}
float g_asked[3] = {-1e9f, -1e9f, -1e9f};  // 19, 20, 27

const float kTeamColours[NET_MAX_PLAYER][4] = {
    {1, 0, 0, 0.8f},    {0, 0.68f, 1, 0.8f}, {1, 0, 1, 0.8f},    {1, 0.5f, 0, 0.8f},
    {0.45f, 1, 0, 0.8f}, {1, 1, 0, 0.8f},    {0.45f, 0, 1, 0.8f}, {0, 1, 0.85f, 0.8f},
};

enum When : uint8_t { IN_PLAY, FROM_PLAY, ANY_STATE, IN_SETUP };
enum Who : uint8_t { ANYONE, HOST_ONLY, GUEST_ONLY };

struct Received {
  DPID from;
  int slot;  // the sender's active slot or -1
  const uint8_t *rec;
};

typedef void (*ApplyFn)(const Received &r);

struct Rule {
  uint8_t type;
  When when;
  Who who;
  bool needs_slot;  // ignored from a sender without an active slot
  ApplyFn apply;
};

int local_state() { return NetSession.local_state; }

bool finite3(const uint8_t *p) {
  for (int i = 0; i < 3; i++)
    if (!std::isfinite(NetGetFloat(p + 4 * i))) return false;
  return true;
}

void get3(const uint8_t *p, float out[3]) {
  for (int i = 0; i < 3; i++) out[i] = NetGetFloat(p + 4 * i);
}

// Damage to the local player counts only against a shot of the sender's
// that could have hit him (fired toward him from where the sender was,
// within the weapon's reach and flight), each shot licensing one hit.
void apply_damage(const Received &r) {
  if (NetGet32(r.rec + 4) != NetLocalId) return;
  int amount = NetGet16(r.rec + 8);
  Guard &g = guard_of(r.slot, r.from);
  int me = NetSlotOfId(NetLocalId);
  Shot *licence = nullptr;
  if (amount <= NET_MAX_DAMAGE && r.slot >= 0 && me >= 0) {
    ShotLog &l = log_of(r.slot);
    for (Shot &s : l.shot)
      if (!s.used && s.weapon >= 0 && kReach[s.weapon].hit >= amount &&
          licenses(s, me, kReach[s.weapon].flight) && (!licence || s.time < licence->time))
        licence = &s;
  }
  if (!licence) {
    NetRefuse(r.slot, NET_REFUSE_DAMAGE);
    return;
  }
  // No more often than the fastest weapon fires.
  float since = NetCheckClock - g.damage_time;
  if (since >= 0.0f && since < kShotRules[0].interval) {
    NetRefuse(r.slot, NET_REFUSE_RATE);
    return;
  }
  licence->used = true;
  g.damage_time = NetCheckClock;
  if (NetHooks.damage_local) NetHooks.damage_local(amount);
}

// The sender tells of his own death: once a life (a pose of his next life
// has come since his last death), in another's name only when that player
// hurt him in the seconds before (a shot of his that could have reached
// him, or his vehicle close enough to ram), and no faster than lives can be
// taken. One life has no shortest length here: a player under heavy fire
// dies again the moment he is back, and a busy machine reads the messages
// of several of his lives at once. Over a stretch his deaths keep the pace
// of NET_DEATH_INTERVAL with NET_DEATH_BURST at once, on this machine's
// clock: else one who poses beside another before each of his deaths
// scores that other a point a death, a game's frags in one message. The
// pace holds his deaths by his own hand too: each lowers his team's score
// and shows an explosion and a line everywhere.
void apply_kill(const Received &r) {
  if (NetSettings.game_state >= 2) return;
  Guard &g = guard_of(r.slot, r.from);
  int killer = NetSlotOfId(NetGet32(r.rec + 4));
  if (g.dead || (killer >= 0 && killer != r.slot && !NetHitLicensed(killer, r.slot)) ||
      !bucket_take(g.deaths, NET_DEATH_INTERVAL, NET_DEATH_BURST)) {
    NetRefuse(r.slot, NET_REFUSE_KILL);
    return;
  }
  g.dead = true;
  g.dropped = false;
  if (NetHooks.kill) NetHooks.kill(r.slot, NetGet32(r.rec + 4));
}

void apply_position(const Received &r) {
  if (!finite3(r.rec + 4) || !finite3(r.rec + 16)) return;
  float pos[3], ori[3];
  get3(r.rec + 4, pos);
  get3(r.rec + 16, ori);
  guard_of(r.slot, r.from).dead = false;
  if (NetHooks.store_sample) NetHooks.store_sample(r.slot, pos, ori);
}

void fire(const Received &r, uint32_t weapon, DPID target) {
  Guard &g = guard_of(r.slot, r.from);
  for (int w = 0; w < 5; w++) {
    if (kShotRules[w].weapon != weapon) continue;
    if (!bucket_take(g.shots[w], kShotRules[w].interval, kShotRules[w].burst)) {
      NetRefuse(r.slot, NET_REFUSE_RATE);
      return;
    }
  }
  NetNoteShot(r.slot, weapon, target);
  if (NetHooks.fire) NetHooks.fire(r.slot, weapon, target);
}
void apply_bullet(const Received &r) { fire(r, 0x10000, NetGet32(r.rec + 4)); }
void apply_laser(const Received &r) { fire(r, 0x20000, 0); }
void apply_missile(const Received &r) { fire(r, 0x1, NetGet32(r.rec + 4)); }
void apply_plasma(const Received &r) { fire(r, 0x10, 0); }
void apply_nuke(const Received &r) { fire(r, 0x8, NetGet32(r.rec + 4)); }

bool to_us(const uint8_t *rec) {
  DPID to = NetGet32(rec + 4);
  return to == 0 || to == NetLocalId;
}

void apply_chat(const Received &r) {
  if (to_us(r.rec) && NetHooks.chat) NetHooks.chat(r.slot, reinterpret_cast<const char *>(r.rec + 9));
}

void apply_energy(const Received &r) {
  if (NetHooks.damage_effects) NetHooks.damage_effects(r.slot, int8_t(r.rec[1]));
}

void apply_scores(const Received &r) {
  for (int t = 0; t < NET_MAX_PLAYER; t++) NetTeam[t].score = int8_t(r.rec[1 + t]);
}

void apply_pickup(const Received &r) {
  if (NetHooks.pickup_taken) NetHooks.pickup_taken(r.slot, NetGet16(r.rec + 2));
}

void apply_target(const Received &r) {
  if (NetGet32(r.rec + 4) == NetLocalId && NetHooks.lock_notify) NetHooks.lock_notify();
}

void session_changed() {
  if (local_state() >= 2) NetSyncPlayers(0);
  else if (local_state() == 0 && NetHooks.dialog_refresh) NetHooks.dialog_refresh();
}

void apply_session(const Received &r) {
  const uint8_t *block = r.rec + 4;
  if (block[12] == NetSession.sequence) return;
  if (!NetSessionValid(block)) return;  // only whole and valid
  // The host's block names its sender as host.
  NetSessionBlock check;
  NetSessionDecode(block, &check);
  bool names_sender = false;
  for (const NetSessionPlayer &p : check.players)
    if (p.state == 2 && p.id == r.from) names_sender = true;
  if (!names_sender) {
    NetRefuse(r.slot, NET_REFUSE_HOST_ONLY);
    return;
  }
  int8_t keep = NetSession.local_state;
  NetSessionDecode(block, &NetSession);
  NetSession.local_state = keep;
  session_changed();
}

void apply_kill_table(const Received &r) { memcpy(KillTable, r.rec + 1, NET_KILL_TABLE_BYTES); }

void apply_heartbeat(const Received &r) {
  if (r.rec[1] != NetSession.sequence && may_ask(&g_asked[0])) NetSendSessionRequest();
  if (NetScoreSum() != NetGet16(r.rec + 2) && may_ask(&g_asked[1])) NetSendScoreRequest();
}

void apply_session_request(const Received &r) {
  if (NetSession.started && may_answer(r.slot, r.from, 0)) NetSendSession(NetSession);
}

void apply_score_request(const Received &r) {
  if (!may_answer(r.slot, r.from, 1)) return;
  int8_t scores[NET_MAX_PLAYER];
  for (int t = 0; t < NET_MAX_PLAYER; t++) scores[t] = NetTeam[t].score;
  NetSendTeamScores(scores);
}

// A dying player drops what he carried: in his own name, once a death.
void apply_dead_ammo(const Received &r) {
  if (!finite3(r.rec + 12)) return;  // no place: no drop, and no death used up
  Guard &g = guard_of(r.slot, r.from);
  if (NetGet32(r.rec + 4) != r.from || g.dropped) {
    NetRefuse(r.slot, NET_REFUSE_DROP);
    return;
  }
  g.dropped = true;
  if (NetHooks.dead_ammo) NetHooks.dead_ammo(r.rec);
}

void apply_pickup_value(const Received &r) {
  if (NetHooks.pickup_value) NetHooks.pickup_value(r.slot, NetGet16(r.rec + 2), NetGet32(r.rec + 4));
}

void apply_buoy(const Received &r) { NetSetRadarHide(r.slot, 2); }

bool mission_started() { return NetHooks.mission_started && NetHooks.mission_started(); }

void apply_clock_request(const Received &r) {
  if (mission_started() && NetHooks.mission_remaining && may_answer(r.slot, r.from, 2))
    NetSendClockReply(NetHooks.mission_remaining());
}

void apply_clock_reply(const Received &r) {
  float remaining = NetGetFloat(r.rec + 4);
  if (!std::isfinite(remaining) || !mission_started()) return;
  if (NetHooks.clock_reply) NetHooks.clock_reply(remaining);
  NetSettings.game_state = 1;
}

void apply_game_over(const Received &r) {
  memcpy(KillTable, r.rec + 1, NET_KILL_TABLE_BYTES);
  NetSettings.game_state = 2;
  if (may_ask(&g_asked[2])) NetSendStatsAck();
}

void apply_stats_ack(const Received &r) {
  NetPlayer[r.slot].stats_flag = 1;
  for (const NetPlayerRec &p : NetPlayer)
    if (p.active && p.id != NetLocalId && !p.stats_flag) return;
  NetSettings.game_state = 3;
}

void apply_dialog_chat(const Received &r) {
  if (to_us(r.rec) && NetHooks.dialog_chat)
    NetHooks.dialog_chat(r.from, reinterpret_cast<const char *>(r.rec + 9));
}

const Rule kRules[] = {
    {NET_REC_DAMAGE, IN_PLAY, ANYONE, false, apply_damage},
    {NET_REC_KILL, FROM_PLAY, ANYONE, true, apply_kill},
    {NET_REC_POSITION, FROM_PLAY, ANYONE, true, apply_position},
    {NET_REC_FIRE_BULLET, IN_PLAY, ANYONE, true, apply_bullet},
    {NET_REC_FIRE_LASER, IN_PLAY, ANYONE, true, apply_laser},
    {NET_REC_FIRE_MISSILE, IN_PLAY, ANYONE, true, apply_missile},
    {NET_REC_FIRE_PLASMA, IN_PLAY, ANYONE, true, apply_plasma},
    {NET_REC_FIRE_NUKE, IN_PLAY, ANYONE, true, apply_nuke},
    {NET_REC_CHAT, IN_PLAY, ANYONE, true, apply_chat},
    {NET_REC_ENERGY, IN_PLAY, ANYONE, true, apply_energy},
    {NET_REC_TEAM_SCORES, FROM_PLAY, GUEST_ONLY, false, apply_scores},
    {NET_REC_PICKUP_TAKEN, FROM_PLAY, ANYONE, true, apply_pickup},
    {NET_REC_TARGET, IN_PLAY, ANYONE, false, apply_target},
    {NET_REC_SESSION, ANY_STATE, GUEST_ONLY, false, apply_session},
    {NET_REC_KILL_TABLE, FROM_PLAY, GUEST_ONLY, false, apply_kill_table},
    {NET_REC_HEARTBEAT, FROM_PLAY, GUEST_ONLY, false, apply_heartbeat},
    {NET_REC_SESSION_REQUEST, ANY_STATE, HOST_ONLY, false, apply_session_request},
    {NET_REC_SCORE_REQUEST, FROM_PLAY, HOST_ONLY, false, apply_score_request},
    {NET_REC_DEAD_AMMO, FROM_PLAY, ANYONE, true, apply_dead_ammo},
    {NET_REC_PICKUP_VALUE, FROM_PLAY, ANYONE, true, apply_pickup_value},
    {NET_REC_DROP_BUOY, IN_PLAY, ANYONE, false, apply_buoy},
    {NET_REC_CLOCK_REQUEST, FROM_PLAY, HOST_ONLY, false, apply_clock_request},
    {NET_REC_CLOCK_REPLY, FROM_PLAY, GUEST_ONLY, false, apply_clock_reply},
    {NET_REC_GAME_OVER, ANY_STATE, GUEST_ONLY, false, apply_game_over},
    {NET_REC_STATS_ACK, FROM_PLAY, HOST_ONLY, true, apply_stats_ack},
    {NET_REC_DIALOG_CHAT, IN_SETUP, ANYONE, false, apply_dialog_chat},
};
static_assert(sizeof kRules / sizeof kRules[0] == NET_REC_LAST - NET_REC_DAMAGE + 1);

bool state_allows(When when) {
  switch (when) {
    case IN_PLAY: return local_state() == 2;
    case FROM_PLAY: return local_state() >= 2;
    case IN_SETUP: return local_state() == 0;
    default: return true;
  }
}

// Takes a slot out of its team's member list, only when it is in it.
void leave_team(int slot) {
  int t = NetSession.players[slot].team;
  if (t < 0 || t >= NET_MAX_PLAYER) return;
  NetTeamList &team = NetSession.teams[t];
  int n = team.count > NET_MAX_PLAYER ? NET_MAX_PLAYER : team.count;
  for (int m = 0; m < n; m++) {
    if (team.slot[m] != slot) continue;
    memmove(team.slot + m, team.slot + m + 1, size_t(n - m - 1));
    team.slot[n - 1] = 0;
    team.count = uint8_t(n - 1);
    return;
  }
}

void free_entry(int slot) {
  leave_team(slot);
  NetSession.players[slot] = NetSessionPlayer{};
}

int entry_of_id(DPID id) {
  for (int i = 0; i < NET_MAX_PLAYER; i++)
    if (NetSession.players[i].state != 0 && NetSession.players[i].id == id) return i;
  return -1;
}

void announce_session(int step) {
  NetSession.sequence = uint8_t(NetSession.sequence + step);
  NetSendSession(NetSession);
  if (local_state() >= 2) NetSyncPlayers(0);
}

}  // namespace

int NetSlotOfId(DPID id) {
  for (int i = 0; i < NET_MAX_PLAYER; i++)
    if (NetPlayer[i].active && NetPlayer[i].id == id) return i;
  return -1;
}

uint16_t NetScoreSum() {
  uint16_t sum = 0;
  for (const NetTeamRec &t : NetTeam)
    if (t.count > 0) sum = uint16_t(sum + t.score);
  return sum;
}

int NetSlotOfModel(const void *model) {
  for (int i = 0; i < NET_MAX_PLAYER; i++)
    if (model && NetPlayer[i].active && NetPlayer[i].model == model) return i;
  return -1;
}

void *NetModelOfId(DPID id) {
  for (NetPlayerRec &p : NetPlayer)
    if (p.id == id) return p.model;
  return nullptr;
}

NetTeamRec *NetTeamOfObject(const void *model) {
  int slot = NetSlotOfModel(model);
  if (slot < 0) return nullptr;
  int team = NetPlayer[slot].team;
  return team >= 0 && team < NET_MAX_PLAYER ? &NetTeam[team] : nullptr;
}

int NetTopTeamScore() {
  int best = 0;
  for (const NetTeamRec &t : NetTeam)
    if (t.count > 0 && t.score > best) best = t.score;
  return best;
}

int NetGetRadarHide(int slot) {
  return slot >= 0 && slot < NET_MAX_PLAYER ? NetPlayer[slot].radar_hide : 0;
}

void NetSetRadarHide(int slot, int state) {
  if (slot >= 0 && slot < NET_MAX_PLAYER) NetPlayer[slot].radar_hide = state;
}

int NetPlayerByListIndex(int n) {
  if (n < 0 || n == NET_MAX_PLAYER) return -1;
  int seen = 0;
  for (const NetTeamRec &t : NetTeam) {
    int count = t.count < 0 ? 0 : (t.count > NET_MAX_PLAYER ? NET_MAX_PLAYER : t.count);
    for (int m = 0; m < count; m++)
      if (seen++ == n) return t.members[m] < NET_MAX_PLAYER ? t.members[m] : -1;
  }
  return -1;
}

void NetSetPlayerState(int state) { NetSession.local_state = int8_t(state); }

void NetResetTables() {
  memset(NetPlayer, 0, sizeof NetPlayer);
  memset(NetTeam, 0, sizeof NetTeam);
  memset(KillTable, 0, sizeof KillTable);
  NetHeartbeatTime = NetKillTableTime = 0;
  NetResetChecks();
}

int NetSyncPlayers(int reset) {
  if (NetSettings.game_state >= 2) return 0;
  if (reset) {
    memset(NetTeam, 0, sizeof NetTeam);
    for (int t = 0; t < NET_MAX_PLAYER; t++) memcpy(NetTeam[t].colour, kTeamColours[t], sizeof kTeamColours[t]);
  }
  for (int i = 0; i < NET_MAX_PLAYER; i++) {
    const NetTeamList &list = NetSession.teams[i];
    NetTeam[i].count = int8_t(list.count > NET_MAX_PLAYER ? NET_MAX_PLAYER : list.count);
    memcpy(NetTeam[i].members, list.slot, NET_MAX_PLAYER);
    const NetSessionPlayer &e = NetSession.players[i];
    if (!reset && NetPlayer[i].active != e.state) {
      if (!NetPlayer[i].active && e.state && e.id == NetLocalId) {
        if (NetHooks.local_slot_present) NetHooks.local_slot_present(i);
      } else if (NetPlayer[i].active && !e.state) {
        if (NetHooks.slot_freed) NetHooks.slot_freed(i);
        if (NetTeam[i].count == 0) NetTeam[i].score = 0;
        for (int j = 0; j < NET_MAX_PLAYER; j++) KillTable[i][j] = KillTable[j][i] = 0;
      }
      // Whoever takes the slot next starts from his own first record.
      if (!e.state) NetPlayer[i].posed = 0;
      NetPlayer[i].active = e.state;
    }
    NetPlayer[i].id = e.id;
    memset(NetPlayer[i].name, 0, NET_NAME_BYTES);
    memcpy(NetPlayer[i].name, e.name, strnlen(e.name, NET_NAME_BYTES - 1));
    NetPlayer[i].team = e.team;
  }
  return NET_MAX_PLAYER;
}

int NetEnterPlayer(DPID id, const char *name) {
  int slot = -1, team = -1;
  for (int i = 0; i < NET_MAX_PLAYER && slot < 0; i++)
    if (NetSession.players[i].state == 0) slot = i;
  for (int t = 0; t < NET_MAX_PLAYER && team < 0; t++)
    if (NetSession.teams[t].count == 0) team = t;
  if (slot < 0 || team < 0) return -1;
  NetSessionPlayer &e = NetSession.players[slot];
  e = NetSessionPlayer{};
  e.state = id == NetLocalId ? 2 : 1;
  e.id = id;
  if (name) memcpy(e.name, name, strnlen(name, NET_NAME_BYTES - 1));
  e.team = int8_t(team);
  NetSession.teams[team].count = 1;
  NetSession.teams[team].slot[0] = uint8_t(slot);
  return slot;
}

const char *NetRefusalName(int kind) {
  static const char *const kNames[NET_REFUSE_KINDS] = {"host-only", "rate",    "kill", "drop",    "damage",
                                                       "pickup",    "request", "cap",  "oversize"};
  return kind >= 0 && kind < NET_REFUSE_KINDS ? kNames[kind] : "?";
}

void NetRefuse(int slot, int kind) {
  if (kind < 0 || kind >= NET_REFUSE_KINDS) return;
  int row = slot >= 0 && slot < NET_MAX_PLAYER ? slot : NET_MAX_PLAYER;
  NetRefused[row][kind]++;
  // Each kind is said once a sender, in the sender's name: a slot's by the
  // slot's player, one outside the game by its name in the session.
  uint32_t bit = 1u << kind;
  uint32_t *said = nullptr;
  if (row < NET_MAX_PLAYER) {
    said = &g_guard[row].said;
  } else {
    for (auto &o : g_said_outside)
      if (o.first == g_sender || o.first == 0) {
        o.first = g_sender;
        said = &o.second;
        break;
      }
    if (!said) return;  // past the senders the table holds: counted, not said
  }
  if (*said & bit) return;
  *said |= bit;
  char name[NET_NAME_BYTES + 32] = "";
  if (row < NET_MAX_PLAYER) {
    std::snprintf(name, sizeof name, "%.*s", NET_NAME_BYTES, NetPlayer[row].name);
  } else if (!gpDirectPlay3A || !DPLAY_player_name(gpDirectPlay3A, g_sender, name, sizeof name)) {
    std::snprintf(name, sizeof name, "id %u", unsigned(g_sender));
  }
  char line[256];
  if (row < NET_MAX_PLAYER)
    std::snprintf(line, sizeof line,
                  "Krovane: network slot %d (%s) sends records it may not (%s); refused and counted\n", row,
                  name, NetRefusalName(kind));
  else
    std::snprintf(line, sizeof line,
                  "Krovane: a sender outside the game (%s) sends records it may not (%s); refused and counted\n",
                  name, NetRefusalName(kind));
  // Said in standard error whatever the debug output's setting (which,
  // set, puts it there already).
  OutputDebugStringA(line);
  if (!PLAT_env_get("KROVANE_DEBUG_OUTPUT")) std::fputs(line, stderr);
}

void NetRefuseFrom(DPID from, int kind) {
  g_sender = from;
  int slot = NetSlotOfId(from);
  if (slot >= 0) guard_of(slot, from);
  NetRefuse(slot, kind);
}

void NetNoteShot(int slot, uint32_t weapon, DPID target) {
  int w = weapon_index(weapon);
  if (slot < 0 || slot >= NET_MAX_PLAYER || w < 0 || !NetPlayer[slot].active) return;
  const NetPlayerRec &p = NetPlayer[slot];
  bool local = p.id == NetLocalId;
  if (!local && !p.posed) return;  // from nowhere known: it licenses nothing
  ShotLog &l = log_of(slot);
  Shot &s = l.shot[l.next];
  l.next = (l.next + 1) % kShotLog;
  s = Shot{};
  s.weapon = int8_t(w);
  s.time = NetCheckClock;
  // Fired from the place shown, the way of the newest orientation (a
  // vehicle of pitch p and heading h goes along (-sin h cos p, sin p,
  // -cos h cos p)), as the shot's flight on this machine does.
  const float *ori = local ? p.shown.ori : p.s3.ori;
  std::memcpy(s.from, p.shown.pos, sizeof s.from);
  s.dir[0] = -std::sin(ori[1]) * std::cos(ori[0]);
  s.dir[1] = std::sin(ori[0]);
  s.dir[2] = -std::cos(ori[1]) * std::cos(ori[0]);
  s.target = int8_t(target ? NetSlotOfId(target) : -1);
  for (int v = 0; v < NET_MAX_PLAYER; v++) {
    if (v == slot) continue;
    const float *at[2];
    int n = places_of(v, at);
    for (int i = 0; i < n; i++)
      if (reaches(s, at[i], 0.0f, kReach[w].homes && s.target == v)) s.near |= uint8_t(1u << v);
  }
}

int NetShotLicensed(int shooter, int victim, float within) {
  if (shooter < 0 || shooter >= NET_MAX_PLAYER || victim < 0 || victim >= NET_MAX_PLAYER) return 0;
  const ShotLog &l = log_of(shooter);
  for (const Shot &s : l.shot)
    if (s.weapon >= 0 && licenses(s, victim, std::fmin(within, kReach[s.weapon].flight + NET_KILL_WINDOW)))
      return 1;
  return 0;
}

int NetHitLicensed(int shooter, int victim) {
  if (shooter < 0 || shooter >= NET_MAX_PLAYER || victim < 0 || victim >= NET_MAX_PLAYER) return 0;
  const ShotLog &l = log_of(shooter);
  for (const Shot &s : l.shot)
    if (s.weapon >= 0 && licenses(s, victim, kReach[s.weapon].flight + NET_KILL_WINDOW)) return 1;
  // Rammed: the two vehicles close together.
  const float *a[2], *b[2];
  int na = places_of(shooter, a), nb = places_of(victim, b);
  for (int i = 0; i < na; i++)
    for (int j = 0; j < nb; j++) {
      float d[3] = {a[i][0] - b[j][0], a[i][1] - b[j][1], a[i][2] - b[j][2]};
      if (length3(d) <= kRamReach) return 1;
    }
  return 0;
}

void NetResetChecks() {
  memset(NetRefused, 0, sizeof NetRefused);
  for (Guard &g : g_guard) g = Guard{};
  for (ShotLog &l : g_log) {
    l = ShotLog{};
    for (Shot &shot : l.shot) shot.weapon = -1;
  }
  for (auto &o : g_said_outside) o = {};
  for (float &t : g_asked) t = -1e9f;
  g_host_gone = 0;
  g_host_heard = NetCheckClock;
  g_held = Held{};
}

DPID NetHostId() {
  for (const NetSessionPlayer &p : NetSession.players)
    if (p.state == 2) return p.id;
  return 0;
}

namespace {

// The host's records come from the host. Before a guest knows the host, or
// once the host it knew has left, a session block that names its sender as
// host is taken (apply_session checks the naming) only from the session's
// host as the connection knows it: the player whose sealed answer admitted
// this one, or the one its roster made host after him. Another player's
// block posing as host to a newcomer is refused.
bool from_host(DPID from, uint8_t type) {
  DPID host = NetHostId();
  if (host && from == host) return true;
  if (type != NET_REC_SESSION) return false;
  if (!gpDirectPlay3A) return host == 0 || host == g_host_gone;  // no connection to ask (the records alone)
  // The connection's host: also when the block we hold still names the
  // host before him (his first block came before we heard the old one go).
  DPID admitted = DPLAY_host_id(gpDirectPlay3A);
  return admitted != 0 && from == admitted;
}

// The connection names the sender host while the block we hold names
// another, or the host we know has left or fallen silent: the host changed
// and his block went by before we knew (or is still to come). His records are not taken, nor refused:
// the block is asked for again.
bool host_changed_to(DPID from) {
  DPID host = NetHostId();
  if (!host || from == host) return false;
  if (host == g_host_gone) return true;  // he left: whoever follows him has not sent his block yet
  float silent = NetCheckClock - g_host_heard;
  if (silent > kHostSilent) return true;
  return gpDirectPlay3A && from != 0 && DPLAY_host_id(gpDirectPlay3A) == from;
}

// The player the connection hands the session to should the host the
// block names leave: the one the handover itself names
// (DPLAY_next_host_id), in play or in the set-up, whether or not the game
// has given him a slot yet. A newcomer that knows no host from the block
// waits for no one's leaving: it takes the block of the host that admitted
// it alone.
bool next_host(DPID from) {
  return gpDirectPlay3A && from != 0 && NetHostId() != 0 && DPLAY_next_host_id(gpDirectPlay3A) == from;
}

void hold(DPID from, const NetRecordView &v);
void judge_held(bool now);
void handle_records(DPID from, const uint8_t *msg, size_t size);
void handle_system(const uint8_t *msg, size_t size);

}  // namespace

int NetJudgeHeldRecords() {
  judge_held(false);
  return g_held.records;
}

void NetHandleMessage(DPID from, const uint8_t *msg, size_t size) {
  // What the sender held back sent before goes first: the host may have
  // been seen leaving since.
  judge_held(false);
  handle_records(from, msg, size);
}

namespace {

void handle_records(DPID from, const uint8_t *msg, size_t size) {
  int slot = NetSlotOfId(from);
  g_sender = from;
  if (from && from == NetHostId()) g_host_heard = NetCheckClock;
  if (slot >= 0) guard_of(slot, from);  // the slot's checks are this sender's from now on
  if (NetHooks.message_begin) NetHooks.message_begin(slot);
  size_t pos = 0;
  NetRecordView v;
  while (NetNextRecord(msg, size, &pos, &v)) {
    if (!v.known) continue;
    const Rule &rule = kRules[v.type - NET_REC_DAMAGE];
    if (!state_allows(rule.when)) continue;
    if (rule.who == HOST_ONLY && !NetIsHost) continue;
    if (rule.who == GUEST_ONLY && NetIsHost) continue;
    if (rule.who == GUEST_ONLY && !from_host(from, v.type)) {
      if (host_changed_to(from)) {
        if (local_state() >= 2 && may_ask(&g_asked[0])) NetSendSessionRequest();
      } else if (next_host(from)) {
        hold(from, v);
      } else {
        NetRefuse(slot, NET_REFUSE_HOST_ONLY);
      }
      continue;
    }
    if (rule.needs_slot && slot < 0) continue;
    rule.apply(Received{from, slot, v.rec});
  }
}

// Holds back a host record of the player next in line. Should the one
// next in line have changed, the other's held records are judged first.
void hold(DPID from, const NetRecordView &v) {
  if (g_held.records && g_held.from != from) judge_held(true);
  if (!g_held.records) {
    g_held = Held{};
    g_held.from = from;
    g_held.since = NetCheckClock;
  }
  g_held.records++;
  if (v.size > kKeptBytes) return;  // no host record is this long: counted, not kept
  Held::Kept &k = g_held.kept[v.type];
  k.stamp = ++g_held.stamp;
  k.size = uint8_t(v.size);
  memcpy(k.bytes, v.rec, v.size);
}

// The held records, taken: as a message of their sender's, in the order
// they came, through the checks every record goes through (his block is
// taken from the connection's host, the rest once it names him host).
void take_held() {
  const Held h = g_held;
  g_held = Held{};
  std::vector<uint8_t> msg;
  for (uint32_t stamp = 1; stamp <= h.stamp; stamp++)
    for (const Held::Kept &k : h.kept)
      if (k.stamp == stamp) {
        msg.push_back(k.size);
        msg.insert(msg.end(), k.bytes, k.bytes + k.size);
      }
  const size_t size = msg.size();
  msg.insert(msg.end(), 3, 0);  // as every received message ends
  DPID sender = g_sender;
  handle_records(h.from, msg.data(), size);
  g_sender = sender;
}

// Settles the held records: taken once the host left or fell silent (his
// successor's block then comes from the connection's host); dropped once
// their sender is the host the block names (what he sent since says it
// all); refused, each once, once the host had his time to be seen leaving
// and did not, or at once when `now` (the next in line changed). A clock
// that went back (a new game's) ends the hold too.
void judge_held(bool now) {
  if (!g_held.records) return;
  const DPID from = g_held.from;
  if (from == NetHostId()) {
    g_held = Held{};
  } else if (host_changed_to(from)) {
    take_held();
  } else if (now || NetCheckClock - g_held.since > kHostSilent || NetCheckClock < g_held.since) {
    const int records = g_held.records;
    g_held = Held{};
    DPID sender = g_sender;
    g_sender = from;
    int slot = NetSlotOfId(from);
    if (slot >= 0) guard_of(slot, from);
    for (int i = 0; i < records; i++) NetRefuse(slot, NET_REFUSE_HOST_ONLY);
    g_sender = sender;
  }
}

}  // namespace

void NetHandleSystem(const uint8_t *msg, size_t size) {
  handle_system(msg, size);
  // The host's leaving makes what his successor sent before it came his.
  judge_held(false);
}

namespace {

void handle_system(const uint8_t *msg, size_t size) {
  if (!msg || size < sizeof(DWORD)) return;  // a short system message is ignored
  DWORD type;
  memcpy(&type, msg, sizeof type);
  if (type == DPSYS_CREATEPLAYERORGROUP) {
    DPMSG_CREATEPLAYERORGROUP m;
    if (!NetIsHost || size < sizeof m) return;
    memcpy(&m, msg, sizeof m);
    if (m.dwPlayerType != DPPLAYERTYPE_PLAYER || entry_of_id(m.dpId) >= 0) return;
    // The name is followed only inside the message.
    char name[NET_NAME_BYTES] = "";
    const char *p = m.dpnName.lpszShortNameA;
    const char *base = reinterpret_cast<const char *>(msg);
    if (p && p >= base && p < base + size) {
      size_t n = strnlen(p, size_t(base + size - p));
      memcpy(name, p, n < NET_NAME_BYTES - 1 ? n : NET_NAME_BYTES - 1);
    }
    if (NetEnterPlayer(m.dpId, name) < 0) return;
    if (local_state() == 0 && NetHooks.dialog_refresh) NetHooks.dialog_refresh();
    announce_session(1);
  } else if (type == DPSYS_DESTROYPLAYERORGROUP) {
    DPMSG_DESTROYPLAYERORGROUP m;
    if (size < sizeof m) return;
    memcpy(&m, msg, sizeof m);
    // A guest notes the host's leaving: the next host's block is taken.
    if (!NetIsHost && m.dpId && m.dpId == NetHostId()) g_host_gone = m.dpId;
    if (!NetIsHost) return;
    int slot = m.dwPlayerType == DPPLAYERTYPE_PLAYER ? entry_of_id(m.dpId) : -1;
    if (slot < 0) return;  // nobody to remove
    free_entry(slot);
    if (local_state() == 0 && NetHooks.dialog_drop_player) NetHooks.dialog_drop_player(m.dpId);
    announce_session(1);
  } else if (type == DPSYS_HOST) {
    if (NetIsHost) return;
    for (int i = 0; i < NET_MAX_PLAYER; i++)
      if (NetSession.players[i].state == 2) free_entry(i);
    int me = entry_of_id(NetLocalId);
    if (me >= 0) NetSession.players[me].state = 2;
    if (local_state() != 0) NetSession.started = 1;
    else if (NetHooks.dialog_take_host) NetHooks.dialog_take_host();
    NetIsHost = 1;
    announce_session(10);
  }
}

}  // namespace
