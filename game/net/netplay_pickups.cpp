// Network pickups: the weapon, ammunition, energy and buoy pickups that a
// network level places under indexes every player shares, and the
// ammunition a dead player drops. Taking one tells the others (records 14
// and 22) so that it vanishes everywhere; the level's pickups come back
// after the bonus interval of the settings.

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "g_file.h"
#include "g_items.h"
#include "g_math.h"
#include "g_path.h"
#include "g_pickup.h"
#include "g_player.h"
#include "g_trigger.h"
#include "g_registry.h"
#include "game_public.h"
#include "game_start_public.h"
#include "fe_public.h"
#include "netplay_local.h"
#include "plat_public.h"
#include "r_public.h"
#include "rx_db_public.h"
#include "svc_public.h"
#include "win32_input.h"

int NetPickupMessages = 1;

namespace {

constexpr float kTouchRadius = 400.0f;
// How far above a pickup a scripted approach stops: out of its touch, and
// within the reach a claim is measured by.
constexpr float kApproach = 2000.0f;
constexpr float kForever = 1000000.0f;
constexpr float kFullScale = 4.0f;
constexpr int kPickupTag = 0x10000;

struct NetPickupEntry {
  int present;
  RX_OBI *obi;
  uint32_t obi_id;
};

struct DeadAmmoEntry {
  int present;
  RX_OBI *obi;
  uint32_t obi_id;
  uint8_t *record;  // the owned copy of the record 21 that made it
  int index;        // the dropper's index
  DPID owner;
  uint32_t born;    // the order the drops came in
};

// The animation block in the actor record's behaviour bytes.
struct PickupAnim {
  float spawn_time;
  int growing;
  float start;
  float phase;
  float base_height;
};
static_assert(sizeof(PickupAnim) <= ACTOR_BEHAVIOUR_BYTES, "fits the behaviour block");

NetPickupEntry g_pickups[NET_PICKUPS];
DeadAmmoEntry g_dead[NET_DEAD_PICKUPS];
uint32_t g_born;

// The network demos' input scripts move the player on cue: "netgoto pickup
// N" onto the level's pickup N, "netgoto dead" onto the first drop of
// another player, "netgoto facing SLOT AHEAD SIDE" onto the spot AHEAD units
// in front of slot SLOT's player and SIDE units to his right, turned to face
// him (so that scripted players meet him wherever he is; one near the spot
// already stays), "netgoto back" to where the last move started. "netgoto
// pickup N near" and "netgoto dead near" stop kApproach units above it,
// out of its touch: a claim counts only when the pose before it could have
// reached the pickup, so a script comes near first, as driving would (a
// move onto it from afar stops there too). The
// pickup's trigger takes it in the next frame, as driving there would. A
// move that cannot be made yet is skipped: scripts repeat it. The player
// goes onto a level's pickup once, and only when every other player plays
// already (his pose has come): a pickup taken while another still loads
// the level would stay on his, and one that came back stays for all to see.
struct ScriptedMove {
  int saved;
  float pose[6];
  bool went[NET_PICKUPS];
};
ScriptedMove g_move;

RX_OBI *vehicle() { return GameInstanceLive(PlayerState.Vehicle, PlayerState.VehicleId); }

void play_taken() { PlaySoundOn("BUOY", vehicle(), 8); }

// Every process says what happens to the shared pickups, with the mission
// time, so that the network demos can compare the processes' views.
void report(const char *format, ...) {
  std::printf("Krovane: net pickup ");
  va_list args;
  va_start(args, format);
  std::vprintf(format, args);
  va_end(args);
  std::printf(" at %.2f\n", double(GameClock - MissionStartTime));
  std::fflush(stdout);
}

// The trigger keeps the pickup's place in User[2..4]: its Point follows
// the bobbing instance.
void store_place(TriggerRecord *t, const float pos[3]) { std::memcpy(&t->User[2], pos, 3 * sizeof(float)); }
void load_place(const TriggerRecord &t, float pos[3]) { std::memcpy(pos, &t.User[2], 3 * sizeof(float)); }

void copy_name(char *to, size_t size, const char *from) {
  std::memset(to, 0, size);
  std::memcpy(to, from, strnlen(from, size - 1));
}

int respawn(TriggerRecord *t, int) {
  char name[sizeof t->Name + 1] = {};
  std::memcpy(name, t->Name, sizeof t->Name);
  float pos[3];
  load_place(*t, pos);
  const float zero[3] = {0, 0, 0};
  if (CreateNetPickup(name, int(t->User[1]), pos, zero, OnNetPickup, int(t->User[0])))
    report("%d back", int(t->User[1]));
  return 0;
}

// The timed trigger that brings a level's pickup back after the bonus
// interval of mission time.
int add_respawn(const TriggerRecord &touch) {
  TriggerRecord t{};
  t.Type = 2;
  t.Start = GameClock - MissionStartTime + NetSettings.bonus;
  t.End = kForever;
  t.Callback = respawn;
  t.User[0] = touch.User[0];
  t.User[1] = touch.User[1];
  std::memcpy(&t.User[2], &touch.User[2], 3 * sizeof(uint32_t));
  std::memcpy(t.Name, touch.Name, sizeof t.Name);
  return AddTrigger(&t);
}

RX_OBI *make_instance(const char *name, const float pos[3], const float rot[3]) {
  RX_OBI *obi = nullptr;
  if (RX_obi_instance_by_name(name, &obi) != 0 || !obi) return nullptr;
  RX_obi_set_position(obi, pos[0], pos[1], pos[2]);
  RX_obi_set_rotation(obi, rot[0], rot[1], rot[2]);
  RX_obi_set_user_tag(obi, kPickupTag);
  RX_obi_set_callback(obi, NetPickupAnimate);
  RX_scn_add_object(MainScene, obi);
  return obi;
}

// The actor record with its animation block, as the instance's callback
// data; false when it cannot be allocated.
bool attach_record(RX_OBI *obi, float base_height) {
  ActorRecord *record = NewActorRecord();
  if (!record) return false;
  PickupAnim *a = reinterpret_cast<PickupAnim *>(record->Behaviour.Bytes);
  a->spawn_time = GameClock;
  a->growing = 1;
  a->start = GameClock;
  a->phase = float(RandomInt(601)) * 0.01f;
  a->base_height = base_height;
  RX_obi_set_callback_data(obi, ACTOR_RECORD_SIZE, record);
  return true;
}

int add_touch(RX_OBI *obi, const char *name, int index, const float pos[3], TriggerFn touch, int kind) {
  TriggerRecord t{};
  t.Type = 1;
  t.Kind = 3;  // around the object's bound centre
  t.Start = 0.0f;
  t.End = kForever;
  t.WithObject = 1;
  t.Object = obi;
  t.Callback = touch;
  t.User[0] = uint32_t(kind);
  t.User[1] = uint32_t(index);
  store_place(&t, pos);
  copy_name(t.Name, sizeof t.Name, name);
  std::memcpy(t.Point, pos, sizeof t.Point);
  t.Extent[0] = kTouchRadius;
  return AddTrigger(&t);
}

void post_text(int index) {
  if (!NetPickupMessages) return;
  const char *text = TextByIndex(index);
  if (text) NetPost(text, 1);
}

// What touching a kind gives: ammunition (-1 none) by amount up to its
// maximum, and a weapon or item bit not yet owned, with their texts.
struct Gain {
  int kind;
  int ammo;
  int amount;
  int item;
  int ammo_text;
  int item_text[2];
};

const Gain kGains[] = {
    {NET_PICKUP_MISSILE_LAUNCHER, PLAYER_AMMO_MISSILES, 10, ITEM_MISSILE, 14, {4, 0}},
    {NET_PICKUP_PLASMA_GUN, PLAYER_AMMO_PLASMA, 40, ITEM_PLASMA, 5, {4, 0}},
    {NET_PICKUP_LASER, -1, 0, ITEM_LASER, 0, {15, 3}},
    {NET_PICKUP_NUKE_LAUNCHER, PLAYER_AMMO_NUKES, 2, ITEM_NUKE, 16, {4, 0}},
    {NET_PICKUP_BOOSTER, -1, 0, ITEM_BOOST, 0, {17, 3}},
    {NET_PICKUP_MISSILES, PLAYER_AMMO_MISSILES, 10, 0, 19, {0, 0}},
    {NET_PICKUP_CELLS, PLAYER_AMMO_PLASMA, 40, 0, 20, {0, 0}},
    {NET_PICKUP_NUKES, PLAYER_AMMO_NUKES, 2, 0, 21, {0, 0}},
    {NET_PICKUP_BULLETS, PLAYER_AMMO_BULLETS, 30, 0, 18, {0, 0}},
    {NET_PICKUP_BUOY, PLAYER_AMMO_BUOYS, 1, ITEM_BUOY, 23, {3, 0}},
};

bool add_ammo(int kind, int amount) {
  int32_t &n = PlayerState.Ammo[kind];
  int32_t limit = PlayerState.AmmoLimit[kind];
  if (n >= limit) return false;
  n = n + amount > limit ? limit : n + amount;
  return true;
}

bool apply_gain(const Gain &g) {
  bool ammo = g.ammo >= 0 && add_ammo(g.ammo, g.amount);
  if (ammo && g.ammo_text) post_text(g.ammo_text);
  bool item = g.item && !(PlayerState.OwnedItems & g.item);
  if (item) {
    PlayerState.OwnedItems |= g.item;
    for (int text : g.item_text)
      if (text) post_text(text);
    ActivateItem(g.item);
  }
  return ammo || item;
}

bool gain_energy() {
  if (PlayerState.Energy >= PlayerState.MaxEnergy || PlayerState.MaxEnergy <= 0) return false;
  int e = PlayerState.Energy + 650;
  PlayerState.Energy = e > PlayerState.MaxEnergy ? PlayerState.MaxEnergy : e;
  post_text(22);
  NetSendEnergy(int(int64_t(PlayerState.Energy) * 100 / PlayerState.MaxEnergy));
  return true;
}

void gain_dead_ammo(const uint8_t *record) {
  static const int kOrder[4] = {PLAYER_AMMO_BULLETS, PLAYER_AMMO_MISSILES, PLAYER_AMMO_PLASMA,
                                PLAYER_AMMO_NUKES};
  for (int i = 0; i < 4; i++)
    if (record[8 + i]) add_ammo(kOrder[i], record[8 + i]);
  post_text(24);
}

bool entry_ok(int e) { return e >= 0 && e < NET_DEAD_PICKUPS; }

void clear_dead(DeadAmmoEntry &d) {
  R_free(d.record);
  d = DeadAmmoEntry{};
}

// The entries of one dropper's index, oldest first; how many.
int find_dead_all(int index, DPID owner, int entries[NET_DEAD_PICKUPS]) {
  int n = 0;
  for (int e = 0; e < NET_DEAD_PICKUPS; e++)
    if (g_dead[e].present && g_dead[e].index == index && g_dead[e].owner == owner) {
      int at = n++;
      while (at > 0 && g_dead[entries[at - 1]].born > g_dead[e].born) {
        entries[at] = entries[at - 1];
        at--;
      }
      entries[at] = e;
    }
  return n;
}

// A record 22 names the dropper's index and id only. A dropper uses an
// index again once his drop there was taken, and the taking may come after
// his new drop: the oldest of the entries is the one it means.
int find_dead(int index, DPID owner) {
  int entries[NET_DEAD_PICKUPS];
  return find_dead_all(index, owner, entries) ? entries[0] : -1;
}

// A drop that goes without being taken: its instance and trigger too.
void remove_dead(DeadAmmoEntry &d) {
  RX_OBI *obi = GameInstanceLive(d.obi, d.obi_id);
  if (obi) {
    RemoveTrigger(obi, nullptr);
    RemoveObject(obi);
  }
  clear_dead(d);
}

bool finite_place(const uint8_t *rec) {
  for (int i = 0; i < 3; i++)
    if (!std::isfinite(NetGetFloat(rec + 12 + 4 * i))) return false;
  return true;
}

}  // namespace

int NetPickupAnimate(RX_OBI *obi, void *data) {
  ActorRecord *record = IsActorRecord(data) ? static_cast<ActorRecord *>(data) : nullptr;
  if (!record) return 0;
  float dt = GameClock - PreviousGameClock;
  if (dt == 0.0f) return 0;
  PickupAnim *a = reinterpret_cast<PickupAnim *>(record->Behaviour.Bytes);
  float rot[3] = {0, 0, 0};
  RX_obi_inq_rotation(obi, rot);
  RX_obi_set_rotation_y(obi, rot[1] + 3.5f * dt);
  RX_obi_set_position_y(obi, a->base_height + 50.0f * TimeCurve(a->phase, 2.0f, a->start));
  int glow = (long long)(GameClock * 4.0f) % 2 != 0;
  RX_OBI *part = nullptr;
  if (RX_obi_find_child(obi, ".../glow", &part) == 0 && part) RX_obi_set_state(part, glow);
  part = nullptr;
  if (RX_obi_find_child(obi, ".../dark", &part) == 0 && part) RX_obi_set_state(part, !glow);
  if (!a->growing) return 0;
  float t = GameClock - a->spawn_time;
  if (t <= 1.0f) {
    float s = CosineBlend(0.0f, kFullScale, t);
    RX_obi_set_scale(obi, s, s, s);
    return 0;
  }
  // Grown: from now on the pickup moves only while it is drawn.
  RX_obi_set_scale(obi, kFullScale, kFullScale, kFullScale);
  a->growing = 0;
  RX_obi_set_callback(obi, nullptr);
  RX_obi_set_user_data(obi, ACTOR_RECORD_SIZE, record);
  RX_obi_set_draw_callback(obi, NetPickupAnimate);
  return 0;
}

RX_OBI *CreateNetPickup(const char *name, int index, const float pos[3], const float rot[3],
                        TriggerFn touch, int kind) {
  if (!name || !pos || !rot || index < 0 || index >= NET_PICKUPS) return nullptr;
  char def[32];
  copy_name(def, sizeof def, name);
  kind = NetPickups(def, sizeof def, kind);
  RX_OBI *obi = make_instance(def, pos, rot);
  if (!obi) return nullptr;
  if (!attach_record(obi, pos[1])) return nullptr;  // the instance stays, without a record
  g_pickups[index] = NetPickupEntry{1, obi, GameInstanceId(obi)};
  add_touch(obi, def, index, pos, touch, kind);
  return obi;
}

int CreateDeadAmmoPickup(const char *name, int index, const float pos[3], const float rot[3],
                         TriggerFn touch, int kind, uint8_t *record, DPID owner) {
  if (!name || !pos || !rot) return -1;
  int e = 0;
  while (e < NET_DEAD_PICKUPS && g_dead[e].present) e++;
  if (e == NET_DEAD_PICKUPS) return -1;
  RX_OBI *obi = make_instance(name, pos, rot);
  if (!obi) return -1;
  if (!attach_record(obi, pos[1])) {
    RemoveObject(obi);
    return -1;
  }
  if (index < 0) index = e;
  g_dead[e] = DeadAmmoEntry{1, obi, GameInstanceId(obi), record, index, owner, ++g_born};
  add_touch(obi, name, e, pos, touch, kind);
  return e;
}

int OnNetPickup(TriggerRecord *t, int) {
  if (!t) return 1;
  int kind = int(t->User[0]);
  int index = int(t->User[1]);
  bool gained = false;
  if (kind == NET_PICKUP_DEAD_PLAYER) {
    if (!entry_ok(index) || !g_dead[index].present) return 0;  // already gone
    if (g_dead[index].record) gain_dead_ammo(g_dead[index].record);
    gained = true;
  } else if (kind == NET_PICKUP_ENERGY) {
    gained = gain_energy();
  } else {
    for (const Gain &g : kGains)
      if (g.kind == kind) gained = apply_gain(g);
  }
  if (!gained) return 1;
  RX_OBI *obi = GameInstanceLive(t->Object, t->ObjectId);
  if (kind == NET_PICKUP_DEAD_PLAYER) {
    DeadAmmoEntry &d = g_dead[index];
    report("dead %d of %u taken here", d.index, unsigned(d.owner));
    NetSendPickupValue(d.index, d.owner);
    clear_dead(d);
  } else {
    if (index >= 0 && index < NET_PICKUPS) g_pickups[index] = NetPickupEntry{};
    report("%d taken here", index);
    NetSendPickupTaken(index);
  }
  TriggerRecord touch = *t;
  NotePickupTaken(obi);
  if (obi) RemoveObject(obi);
  if (kind != NET_PICKUP_DEAD_PLAYER) add_respawn(touch);
  play_taken();
  return 0;
}

int NetPickupTakenBy(RX_OBI *, int index) {
  if (index < 0 || index >= NET_PICKUPS || !g_pickups[index].present) return 0;
  RX_OBI *obi = GameInstanceLive(g_pickups[index].obi, g_pickups[index].obi_id);
  g_pickups[index] = NetPickupEntry{};
  int at = -1;
  if (obi && FindTriggerByObject(obi, &at)) {
    TriggerRecord touch = Triggers[at];
    RemoveTriggerAt(at);
    add_respawn(touch);
  }
  // Without its trigger the pickup just goes: there is nothing to bring back.
  if (obi) RemoveObject(obi);
  report("%d taken by another", index);
  play_taken();
  return 1;
}

int NetDeadAmmoTakenBy(RX_OBI *, int index, DPID owner) {
  return NetDeadAmmoTakenAt(find_dead(index, owner));
}

int NetDeadAmmoTakenAt(int entry) {
  if (!entry_ok(entry) || !g_dead[entry].present) return 0;
  report("dead %d of %u taken by another", g_dead[entry].index, unsigned(g_dead[entry].owner));
  remove_dead(g_dead[entry]);
  play_taken();
  return 1;
}

int NetDeadAmmoEntries(int index, DPID owner, int entries[NET_DEAD_PICKUPS]) {
  return find_dead_all(index, owner, entries);
}

int NetSendDeadAmmo() {
  const int32_t *a = PlayerState.Ammo;
  const int kinds[4] = {PLAYER_AMMO_BULLETS, PLAYER_AMMO_MISSILES, PLAYER_AMMO_PLASMA,
                        PLAYER_AMMO_NUKES};
  uint8_t counts[4];
  bool any = false;
  for (int i = 0; i < 4; i++) {
    int half = a[kinds[i]] > 0 ? a[kinds[i]] / 2 : 0;
    counts[i] = uint8_t(half > 255 ? 255 : half);
    any = any || counts[i];
  }
  if (!any) return 0;
  const float *pos = PlayerState.Position;
  uint8_t *copy = static_cast<uint8_t *>(R_calloc(1, NET_DEAD_AMMO_BYTES));
  int entry = -1;
  if (copy) {
    copy[0] = NET_REC_DEAD_AMMO;
    copy[1] = 0xFF;
    std::memcpy(copy + 4, &NetLocalId, 4);
    std::memcpy(copy + 8, counts, 4);
    std::memcpy(copy + 12, pos, 12);
    const float zero[3] = {0, 0, 0};
    entry = CreateDeadAmmoPickup("NET_DEAD_PLAYER_AMO", -1, pos, zero, OnNetPickup,
                                 NET_PICKUP_DEAD_PLAYER, copy, NetLocalId);
    if (entry < 0) {
      R_free(copy);
    } else {
      copy[1] = uint8_t(entry);
      report("dead %d of %u dropped", entry, unsigned(NetLocalId));
    }
  }
  NetSendDeadAmmo(entry, NetLocalId, counts, pos);
  return 1;
}

int NetDeadAmmoReceived(const uint8_t *rec) {
  if (!rec) return -1;
  DPID owner = NetGet32(rec + 4);
  int index = rec[1];
  // Only a present player's drop, at a real place.
  if (NetSlotOfId(owner) < 0 || owner == NetLocalId || !finite_place(rec)) return -1;
  // A drop under an index of his that lies here still is a second entry:
  // his entry was taken and used again, and the taking, still to come
  // here, removes the old one (the oldest of the index, find_dead).
  // Each player's drops lying about hold at most his share of the table,
  // so that one player's cannot crowd out everyone else's: the oldest of
  // his untaken drops gives way to the new one, so that a long game shows
  // every player's latest drops.
  for (;;) {
    int held = 0, oldest = -1;
    for (int e = 0; e < NET_DEAD_PICKUPS; e++) {
      const DeadAmmoEntry &d = g_dead[e];
      if (!d.present || d.owner != owner) continue;
      held++;
      if (oldest < 0 || d.born < g_dead[oldest].born) oldest = e;
    }
    if (held < NET_DEAD_SHARE) break;
    report("dead %d of %u gave way", g_dead[oldest].index, unsigned(owner));
    remove_dead(g_dead[oldest]);
  }
  uint8_t *copy = static_cast<uint8_t *>(R_malloc(NET_DEAD_AMMO_BYTES));
  if (!copy) return -1;
  std::memcpy(copy, rec, NET_DEAD_AMMO_BYTES);
  float pos[3];
  for (int i = 0; i < 3; i++) pos[i] = NetGetFloat(rec + 12 + 4 * i);
  const float zero[3] = {0, 0, 0};
  int e = CreateDeadAmmoPickup("NET_DEAD_PLAYER_AMO", index, pos, zero, OnNetPickup,
                               NET_PICKUP_DEAD_PLAYER, copy, owner);
  if (e < 0) R_free(copy);
  else report("dead %d of %u dropped", index, unsigned(owner));
  return e;
}

// A new game's level has none of the old game's drops: their records go.
void NetClearDeadAmmo() { NetFreeDeadAmmo(); }

void NetFreeDeadAmmo() {
  for (DeadAmmoEntry &d : g_dead) clear_dead(d);
}

void NetResetPickups() {
  NetFreeDeadAmmo();
  g_move = ScriptedMove{};
  for (NetPickupEntry &p : g_pickups) p = NetPickupEntry{};
}

int NetPickupPresent(int index) {
  return index >= 0 && index < NET_PICKUPS && g_pickups[index].present;
}

RX_OBI *NetPickupInstance(int index) {
  if (!NetPickupPresent(index)) return nullptr;
  return GameInstanceLive(g_pickups[index].obi, g_pickups[index].obi_id);
}

int NetDeadAmmoEntry(int entry, int *index, DPID *owner, RX_OBI **obi) {
  if (!entry_ok(entry) || !g_dead[entry].present) return 0;
  if (index) *index = g_dead[entry].index;
  if (owner) *owner = g_dead[entry].owner;
  if (obi) *obi = GameInstanceLive(g_dead[entry].obi, g_dead[entry].obi_id);
  return 1;
}

namespace {

enum { GOTO_PICKUP, GOTO_DEAD, GOTO_BACK, GOTO_FACING };

constexpr int kFacingReach = 30000;  // the farthest "facing" spot, ahead or aside
constexpr float kFacingNear = 1000.0f;

bool whole(const char *text, long low, long high, int *out) {
  char *end = nullptr;
  long n = std::strtol(text, &end, 10);
  if (end == text || *end || n < low || n > high) return false;
  *out = int(n);
  return true;
}

int parse_netgoto(int argc, char **argv, int *arg, const char **reason) {
  *reason = "netgoto wants pickup 0..249 [near], dead [near], back or facing SLOT AHEAD SIDE";
  // A trailing "near": above the pickup, out of its touch.
  arg[2] = 0;
  if (argc >= 2 && !std::strcmp(argv[argc - 1], "near") && std::strcmp(argv[0], "facing") != 0) {
    arg[2] = 1;
    argc--;
  }
  if (argc == 4 && !std::strcmp(argv[0], "facing")) {
    arg[0] = GOTO_FACING;
    int slot = 0, ahead = 0, side = 0;
    if (!whole(argv[1], 0, NET_MAX_PLAYER - 1, &slot) || !whole(argv[2], 1, kFacingReach, &ahead) ||
        !whole(argv[3], -kFacingReach, kFacingReach, &side))
      return -1;
    // The slot and the offset aside share a word: the event has three.
    arg[1] = slot + NET_MAX_PLAYER * (side + kFacingReach);
    arg[2] = ahead;
    return 0;
  }
  if (argc == 2 && !std::strcmp(argv[0], "pickup")) {
    char *end = nullptr;
    long n = std::strtol(argv[1], &end, 10);
    if (end == argv[1] || *end || n < 0 || n >= NET_PICKUPS) return -1;
    arg[0] = GOTO_PICKUP;
    arg[1] = int(n);
    return 0;
  }
  if (argc != 1) return -1;
  if (!std::strcmp(argv[0], "dead")) arg[0] = GOTO_DEAD;
  else if (!std::strcmp(argv[0], "back")) arg[0] = GOTO_BACK;
  else return -1;
  return 0;
}

bool all_others_play() {
  for (const NetPlayerRec &p : NetPlayer)
    if (p.active && p.id != NetLocalId && !(p.t2 > 0.0f)) return false;
  return true;
}

RX_OBI *first_foreign_drop() {
  for (const DeadAmmoEntry &d : g_dead)
    if (d.present && d.owner != NetLocalId) return GameInstanceLive(d.obi, d.obi_id);
  return nullptr;
}

// The spot in front of another player, turned to face him; false while he
// has sent no pose (or is this player).
bool facing_spot(int slot, float ahead, float side, float pos[3], float ori[3]) {
  const NetPlayerRec &p = NetPlayer[slot];
  if (!p.active || !p.posed || p.id == NetLocalId) return false;
  // A vehicle of heading h moves along (-sin h, 0, -cos h); its right is
  // (cos h, 0, -sin h).
  const float h = p.shown.ori[1], s = std::sin(h), c = std::cos(h);
  pos[0] = p.shown.pos[0] - ahead * s + side * c;
  pos[1] = p.shown.pos[1];
  pos[2] = p.shown.pos[2] - ahead * c - side * s;
  ori[0] = ori[2] = 0.0f;
  ori[1] = std::atan2(pos[0] - p.shown.pos[0], pos[2] - p.shown.pos[2]);
  return true;
}

void post_netgoto(HWND, const int *arg) {
  if (!NetGameActive || NetSession.local_state != 2) return;
  float *pose = PlayerState.Position;
  if (arg[0] == GOTO_FACING) {
    float pos[3], ori[3];
    if (!facing_spot(arg[1] % NET_MAX_PLAYER, float(arg[2]), float(arg[1] / NET_MAX_PLAYER - kFacingReach),
                     pos, ori)) {
      std::printf("Krovane: netgoto: nothing to go to yet at frame %d\n", PLAT_frame_count());
      std::fflush(stdout);
      return;
    }
    // Near the spot already: the player stays, and does not jump about as
    // the other's pose wavers.
    if (FastDistance3(pose[0] - pos[0], pose[1] - pos[1], pose[2] - pos[2]) < kFacingNear) return;
    if (!g_move.saved) {
      std::memcpy(g_move.pose, pose, 3 * sizeof(float));
      std::memcpy(g_move.pose + 3, PlayerState.Orientation, 3 * sizeof(float));
      g_move.saved = 1;
    }
    std::memcpy(pose, pos, sizeof pos);
    std::memcpy(PlayerState.Orientation, ori, sizeof ori);
    // The player arrives standing: no speed is carried from where he was.
    std::memset(PlayerState.Velocity, 0, sizeof PlayerState.Velocity);
    std::memset(PlayerState.AngularRates, 0, sizeof PlayerState.AngularRates);
  } else if (arg[0] == GOTO_BACK) {
    if (!g_move.saved) return;
    std::memcpy(pose, g_move.pose, 3 * sizeof(float));
    std::memcpy(PlayerState.Orientation, g_move.pose + 3, 3 * sizeof(float));
    g_move.saved = 0;
  } else {
    const bool pickup = arg[0] == GOTO_PICKUP;
    RX_OBI *obi = pickup ? NetPickupInstance(arg[1]) : first_foreign_drop();
    bool near = arg[2] == 1;
    if (pickup && (g_move.went[arg[1]] || !all_others_play())) obi = nullptr;
    int at = -1;
    if (!obi || !FindTriggerByObject(obi, &at)) {
      std::printf("Krovane: netgoto: nothing to go to yet at frame %d\n", PLAT_frame_count());
      std::fflush(stdout);
      return;
    }
    if (!g_move.saved) {
      std::memcpy(g_move.pose, pose, 3 * sizeof(float));
      std::memcpy(g_move.pose + 3, PlayerState.Orientation, 3 * sizeof(float));
      g_move.saved = 1;
    }
    // The trigger's point is the pickup's centre as its last test saw it.
    const float *point = Triggers[at].Point;
    // Onto it only from near it: a player who has not come near yet (the
    // pickup came after the script's "near" line) comes near first.
    if (!near && FastDistance3(pose[0] - point[0], pose[1] - point[1], pose[2] - point[2]) > 2.0f * kApproach)
      near = true;
    if (pickup && !near) g_move.went[arg[1]] = true;
    std::memcpy(pose, point, 3 * sizeof(float));
    if (near) pose[1] += kApproach;
  }
  std::printf("Krovane: netgoto: at %.0f %.0f %.0f at frame %d\n", double(pose[0]), double(pose[1]),
              double(pose[2]), PLAT_frame_count());
  std::fflush(stdout);
  PlacePlayer();
  NetSettleLocalPose();
}

// The script must know the line before it reads its file.
const bool netgoto_kind_added = W32_input_script_add_kind("netgoto", parse_netgoto, post_netgoto) == 0;

}  // namespace
