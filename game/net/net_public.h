// Network play: the game's message records, their framing, the replicated
// session block and net.dat. The record writers here (NetSend*) append one
// record each to the outgoing buffer. Four records have game senders of
// that name which add the timing and state around them (the position's
// tick, the shots' game check, the buoy's radar state); their bare writers
// here are NetWrite*.
#pragma once

#include <cstddef>
#include <cstdint>

#include "dplay.h"

constexpr int NET_MAX_PLAYER = 8;
constexpr size_t NET_OUT_BUFFER = 32000;   // outgoing and receive buffer
constexpr size_t NET_FLUSH_PENDING = 16000;  // send once more than this is pending
constexpr size_t NET_SESSION_BYTES = 248;
constexpr size_t NET_KILL_TABLE_BYTES = 64;
constexpr size_t NET_DAT_BYTES = 432;
constexpr int NET_PRESETS = 9;
constexpr size_t NET_PRESET_BYTES = 46;  // 45 characters and a NUL
constexpr int NET_NAME_BYTES = 8;        // 7 characters and a NUL
constexpr int NET_RECEIVE_ERRORS = 8;    // receive errors that end one pass

// Record types.
enum NetRecordType : uint8_t {
  NET_REC_DAMAGE = 3,
  NET_REC_KILL,
  NET_REC_POSITION,
  NET_REC_FIRE_BULLET,
  NET_REC_FIRE_LASER,
  NET_REC_FIRE_MISSILE,
  NET_REC_FIRE_PLASMA,
  NET_REC_FIRE_NUKE,
  NET_REC_CHAT,
  NET_REC_ENERGY,
  NET_REC_TEAM_SCORES,
  NET_REC_PICKUP_TAKEN,
  NET_REC_TARGET,
  NET_REC_SESSION,
  NET_REC_KILL_TABLE,
  NET_REC_HEARTBEAT,
  NET_REC_SESSION_REQUEST,
  NET_REC_SCORE_REQUEST,
  NET_REC_DEAD_AMMO,
  NET_REC_PICKUP_VALUE,
  NET_REC_DROP_BUOY,
  NET_REC_CLOCK_REQUEST,
  NET_REC_CLOCK_REPLY,
  NET_REC_GAME_OVER,
  NET_REC_STATS_ACK,
  NET_REC_DIALOG_CHAT,
  NET_REC_LAST = NET_REC_DIALOG_CHAT
};

// ---------------------------------------------------------------------------
// The session block (248 bytes on the wire, in record 16).
// ---------------------------------------------------------------------------

struct NetTeamList {
  uint8_t count;
  uint8_t slot[NET_MAX_PLAYER];
};

struct NetSessionPlayer {
  int8_t state;  // 0 free, 1 player, 2 host
  DPID id;
  char name[NET_NAME_BYTES];
  int8_t team;
};

struct NetSessionBlock {
  int8_t local_state;  // never taken from a received copy
  uint8_t started;
  uint8_t kept;  // only kept in net.dat
  uint8_t level, mode, tick, radar, bonus, winning;
  uint8_t unused;
  uint16_t weapons;
  uint8_t sequence;
  NetTeamList teams[NET_MAX_PLAYER];
  NetSessionPlayer players[NET_MAX_PLAYER];
};

void NetSessionEncode(const NetSessionBlock &s, uint8_t out[NET_SESSION_BYTES]);
void NetSessionDecode(const uint8_t in[NET_SESSION_BYTES], NetSessionBlock *s);
// A received block is taken only whole and valid: states 0..2, teams and
// member slots 0..7, member counts 0..8, names with a NUL in their 8 bytes,
// choices from their lists. Returns 1 when valid.
int NetSessionValid(const uint8_t in[NET_SESSION_BYTES]);
// Whether a choice number belongs to its list; list: 0 level, 1 mode,
// 2 tick, 3 radar, 4 bonus, 5 winning.
int NetChoiceValid(int list, int choice);

// ---------------------------------------------------------------------------
// Outgoing buffer and record writers.
// ---------------------------------------------------------------------------

extern IDirectPlay3A *gpDirectPlay3A;
extern DPID NetLocalId;
extern int NetIsHost;
extern NetSessionBlock NetSession;
extern uint8_t NetOutBuffer[NET_OUT_BUFFER];
extern size_t NetOutPending;  // bytes written since the last send

// Writes the length part of a record of length bytes (type byte to end) and
// returns the zeroed record, its type byte first. A record that would not
// fit flushes the pending bytes first. Returns null for a length of 0 or
// one that could not fit the buffer even when empty.
uint8_t *NetRecord(size_t length);
// Sends the pending bytes to all players (nothing without DirectPlay or with
// nothing pending), prints a failure's name, and empties the buffer.
void NetFlush();
// Records sent, by type, since the program started (what the network demo
// compares with a capture of the wire).
extern uint32_t NetSentCount[NET_REC_LAST + 1];
void NetResetOut();

void NetSendKill(DPID killer);
void NetWritePosition(const float position[3], const float orientation[3]);
void NetSendFireBullet(DPID target);
void NetWriteFireLaser();
void NetSendFireMissile(DPID target);
void NetWriteFirePlasma();
void NetSendFireNuke(DPID target);
// Records 11 and 28: the text is cut to 254 characters.
void NetSendChat(DPID addressee, const char *text);
void NetSendDialogChat(const char *text);
void NetSendEnergy(int percent);
void NetSendTeamScores(const int8_t scores[NET_MAX_PLAYER]);
void NetSendPickupTaken(int index);
void NetSendTarget(DPID target);
void NetSendSession(const NetSessionBlock &s);
void NetSendKillTable(const int8_t table[NET_KILL_TABLE_BYTES]);
void NetSendHeartbeat(uint8_t sequence, uint16_t score_sum);
void NetSendSessionRequest();
void NetSendScoreRequest();
void NetSendDeadAmmo(int index, DPID owner, const uint8_t ammo[4], const float position[3]);
void NetSendPickupValue(int index, DPID dropper);
void NetWriteDropBuoy();
void NetSendClockRequest();
void NetSendClockReply(float remaining);
void NetSendGameOver(const int8_t table[NET_KILL_TABLE_BYTES]);
void NetSendStatsAck();

// ---------------------------------------------------------------------------
// Reading a received message.
// ---------------------------------------------------------------------------

struct NetRecordView {
  uint8_t type;
  const uint8_t *rec;  // the type byte; the record's fields follow it
  size_t length;       // the record's framed length
  size_t size;         // bytes the record's fields take (the reader's step)
  int known;           // a type 3..28 whose fields are all there
};

// Reads the record at *pos of a message of size bytes. Returns 0 at the
// message's end (a zero length or type, the bytes run out, or a record runs
// past the message); else 1 with rec filled and *pos on the next record.
// A type outside 3..28, or a known type shorter than its fields, comes back
// with known 0 and is stepped over by its length.
int NetNextRecord(const uint8_t *msg, size_t size, size_t *pos, NetRecordView *rec);

// Little-endian field readers on a record (the caller has its size).
uint16_t NetGet16(const uint8_t *p);
uint32_t NetGet32(const uint8_t *p);
float NetGetFloat(const uint8_t *p);

// The receive loop: takes at most the messages queued when it began; a
// message over 32000 bytes is read into a larger buffer and dropped; an
// error other than DPERR_NOMESSAGES is named and the loop goes on, until
// NET_RECEIVE_ERRORS errors end the pass.
// Game messages get three zero bytes after their end. After each message
// the pending bytes are sent when more than 16000 wait.
typedef void (*NetGameMessageFn)(DPID from, const uint8_t *msg, size_t size);
typedef void (*NetSystemMessageFn)(const uint8_t *msg, size_t size);
void NetReceiveWith(NetGameMessageFn game, NetSystemMessageFn system);
// Prints a DirectPlay error's name through the debug output.
void NetErrorName(HRESULT code);
// The error's name without "DPERR_" (the first of two) into out; null for
// a code that is no DirectPlay error.
const char *NetErrorShortName(HRESULT code, char *out, size_t size);

// ---------------------------------------------------------------------------
// net.dat
// ---------------------------------------------------------------------------

struct NetSavedSettings {
  NetSessionBlock choices;  // bytes 2..11 of the block
  char presets[NET_PRESETS][NET_PRESET_BYTES];
  char name[NET_NAME_BYTES];
};

constexpr const char *NET_DAT_PATH = "..\\JUNK\\net.dat";

void NetDatDefaults(NetSavedSettings *s);
// Reads the file's bytes: under 432 bytes gives the defaults, a choice
// outside its list takes its default, a text without its NUL is cut.
void NetDatDecode(const uint8_t *bytes, size_t size, NetSavedSettings *s);
void NetDatEncode(const NetSavedSettings &s, uint8_t out[NET_DAT_BYTES]);
// 0 when read (a missing file gives the defaults and 1).
int NetDatRead(const char *path, NetSavedSettings *s);
// Written whole through a temporary file and a rename: 0 on success.
int NetDatWrite(const char *path, const NetSavedSettings &s);
// Test hook: the function that writes the file (null: the platform's).
typedef int (*NetDatWriteFn)(const char *path, const void *data, size_t size);
void NetDatSetWriter(NetDatWriteFn fn);

// ---------------------------------------------------------------------------
// Players, teams, kill table and settings that the records act on.
// ---------------------------------------------------------------------------

struct NetPose {
  float pos[3];
  float ori[3];  // Euler angles in radians
};

struct NetPlayerRec {
  int8_t active;  // the session entry's state: 0 none, 1 player, 2 host
  DPID id;
  void *model;  // the player's scene instance; none until created
  // S1 and S2: the displayed poses at the last two receipts; S3: the newest
  // received pose; their times (S3's the expected one); what the model shows.
  NetPose s1, s2, s3;
  float t1, t2, t3;
  NetPose shown;
  // A position record has come since the slot was taken: until then the
  // poses above are no one's (zero, or the last holder's).
  uint8_t posed;
  char name[NET_NAME_BYTES];
  int8_t team;
  int32_t radar_hide;
  uint8_t stats_flag;
};

struct NetTeamRec {
  float colour[4];
  int8_t count;
  uint8_t members[NET_MAX_PLAYER];
  int8_t score;
};

struct NetSettingsRec {
  int32_t level;
  int32_t team_play;
  float tick;
  int32_t radar;
  float bonus;
  float time_limit;
  int32_t frag_limit;
  uint32_t weapons;
  int32_t game_state;  // 0 running, 1 clock from the host, 2 game over, 3 statistics
  float game_over_time;
  float game_clock;
};

extern NetPlayerRec NetPlayer[NET_MAX_PLAYER];
extern NetTeamRec NetTeam[NET_MAX_PLAYER];
extern int8_t KillTable[NET_MAX_PLAYER][NET_MAX_PLAYER];
extern NetSettingsRec NetSettings;

int NetSlotOfId(DPID id);  // the active slot with that id, -1 if none
// Refreshes the player and team tables from the session block (nothing once
// the game is over); returns the number of slots handled.
int NetSyncPlayers(int reset);
// Clears the tables and the kill table when network play starts.
void NetResetTables();
uint16_t NetScoreSum();    // scores of the teams with members
int NetSlotOfModel(const void *model);  // the active slot showing it, -1
void *NetModelOfId(DPID id);            // the model of the slot with that id, active or not
NetTeamRec *NetTeamOfObject(const void *model);  // the team of the model's player, or null
int NetTopTeamScore();  // the best score of a team with members; 0 when all are below 0
int NetGetRadarHide(int slot);  // 0 for a slot out of range
void NetSetRadarHide(int slot, int state);  // ignored for a slot out of range
// The slot of the (n+1)-th player met walking teams 0..7 and their members
// in order; -1 for n = 8 (everyone) and when there are fewer.
int NetPlayerByListIndex(int n);
void NetSetPlayerState(int state);
// Enters a player in the session block: the first free entry (state 2 for
// the local id, else 1) and the first team without members. Returns the
// slot, or -1 when no free entry or empty team exists.
int NetEnterPlayer(DPID id, const char *name);

// What applying records does outside the network tables: the game fills
// these in; a missing one is skipped.
struct NetGameHooks {
  void (*damage_local)(int amount);                                   // 3
  void (*kill)(int victim_slot, DPID killer);                         // 4
  void (*store_sample)(int slot, const float pos[3], const float ori[3]);  // 5
  void (*fire)(int slot, uint32_t weapon, DPID target);               // 6..10
  void (*chat)(int slot, const char *text);                           // 11
  void (*damage_effects)(int slot, int percent);                      // 12
  void (*pickup_taken)(int slot, int index);                          // 14
  void (*lock_notify)();                                              // 15
  void (*local_slot_present)(int slot);  // NetSyncPlayers: the local player's slot appeared
  void (*slot_freed)(int slot);          // NetSyncPlayers: a slot's player left
  void (*dialog_refresh)();              // the session block changed in the set-up dialog
  void (*dialog_drop_player)(DPID id);
  void (*dialog_take_host)();
  void (*dead_ammo)(const uint8_t rec[24]);                           // 21
  void (*pickup_value)(int slot, int index, DPID dropper);            // 22
  int (*mission_started)();         // the game clock is past the mission start
  float (*mission_remaining)();     // 24: the answer
  void (*clock_reply)(float remaining);                               // 25
  void (*dialog_chat)(DPID from, const char *text);                   // 28
  void (*error_box)(HRESULT code);  // NetErrorBox: a DirectPlay error for the player
  void (*resource_box)(int id);     // NetResourceBox: 1 network, 2 memory, 3 dialogs
  // A message from slot's player (-1: none) is about to be handled: what
  // its records claim is measured against what came before it.
  void (*message_begin)(int slot);
};
extern NetGameHooks NetHooks;

// ---------------------------------------------------------------------------
// What a sender may say. Every record is checked against what its sender
// can do: the host's records only from the host, shots at their weapon's
// rate, a kill only as the victim's word about himself once per life and
// no faster than lives can be taken, a drop only in the sender's own name
// once per death and within its share of the drops, damage no more than
// one hit of a weapon it has fired, a pickup only within reach of where it
// was before the message, requests answered once per interval. Refusals
// are counted per sender slot (NET_MAX_PLAYER: a sender without one) and
// kind, and each kind is said once a sender, in its name, through the
// debug output.
// ---------------------------------------------------------------------------

enum NetRefusal : uint8_t {
  NET_REFUSE_HOST_ONLY,  // a host's record from another player
  NET_REFUSE_RATE,       // shots or damage faster than the weapon allows
  NET_REFUSE_KILL,       // a death with no life between, past the pace, or by one who could not hurt him
  NET_REFUSE_DROP,       // a drop in another's name or twice for one death
  NET_REFUSE_DAMAGE,     // more damage than one hit of the sender's weapons
  NET_REFUSE_PICKUP,     // a pickup the sender was never near
  NET_REFUSE_REQUEST,    // a request asked again too soon
  NET_REFUSE_CAP,        // past the shots a player may have in flight
  NET_REFUSE_OVERSIZE,   // a message larger than any of the game's
  NET_REFUSE_KINDS
};
constexpr float NET_REQUEST_INTERVAL = 0.5f;  // seconds between answers to one sender
constexpr int NET_MAX_DAMAGE = 12000;         // the laser's, the most any weapon deals
// The fastest a vehicle goes, in units a second: full thrust (32765) with
// the boost's offset (32767.5) and the Water arena's thrust scale (1.35),
// times 2.16, a tenth of it smoothed in each tick, over 130000, kept by the
// damping of 0.951 a tick, 30 ticks a second: 7830 ahead; 2050 aside and
// 1130 up or down with it; 8200 in all, rounded up.
constexpr float NET_TOP_SPEED = 8200.0f;
// How long after a shot's flight its hit may still kill: the victim's
// death comes after the hit, and its record after that.
constexpr float NET_KILL_WINDOW = 5.0f;
// How fast one player's deaths may come, measured on the receiving
// machine's clock, whoever he says ended each life. The game brings a dead
// vehicle back the tick after its death, so its rules set no shortest life:
// what spaces a player's deaths is the fire that has to take a full
// vehicle's energy again where he came back, a spawn point clear of every
// player. The heaviest honest fire measured killed one player 330 times in
// 300 s. A death's share comes back in half a second, near twice that pace
// and as soon as the scripted deaths of the tests and demos come, and a
// player may have NET_DEATH_BURST at once: the deaths of several lives that
// a busy machine reads together, or a life that lasted a frame.
constexpr float NET_DEATH_INTERVAL = 0.5f;
constexpr int NET_DEATH_BURST = 6;
extern uint32_t NetRefused[NET_MAX_PLAYER + 1][NET_REFUSE_KINDS];
// The game clock that the checks measure rates by (the update sets it).
extern float NetCheckClock;
const char *NetRefusalName(int kind);
// Counts a refusal for a sender's slot (-1: none).
void NetRefuse(int slot, int kind);
// Counts a refusal of a message from a player, outside the records' checks.
void NetRefuseFrom(DPID from, int kind);
// Forgets the counts and what each sender did (a new game).
void NetResetChecks();
// A shot of slot's player (weapon 0x10000, 0x20000, 1, 0x10 or 8; the
// target's id or 0), fired now from where this machine shows him, the
// way his newest orientation points: noted so that the hits and kills he
// is said to make can be held to it. The local player's shots are noted
// as they are written.
void NetNoteShot(int slot, uint32_t weapon, DPID target);
// 1 when shooter's player may have hurt victim's lately: a shot of his in
// the last seconds (its flight and NET_KILL_WINDOW) could have reached
// him, or the two vehicles are close enough to have rammed.
int NetHitLicensed(int shooter, int victim);
// The same by a shot alone, fired no more than within seconds ago.
int NetShotLicensed(int shooter, int victim, float within);
// The id of the session's host as the session block names it, 0 if none.
DPID NetHostId();

// Applies one game message (size bytes, three zero bytes readable after
// it) from a sender, and one DirectPlay system message.
void NetHandleMessage(DPID from, const uint8_t *msg, size_t size);
void NetHandleSystem(const uint8_t *msg, size_t size);
// Settles host records held back from the player next in line to host
// (the update calls it each frame, and the report before it counts);
// returns the records still held.
int NetJudgeHeldRecords();

// Rebuilds NetSettings from the session block's choices (the whole record
// is zeroed first, so the game state becomes 0).
void NetApplySettings();
// One receive pass applying what arrives: NetReceiveWith the handlers above.
void NetReceive();

// The pump thread that keeps the session answered while the main thread
// loads a level: it runs update, then waits 50 ms on the clock service,
// until stopped. Start returns 0, or -1 when it cannot start (or runs).
int NetPumpThreadStart(void (*update)());
void NetPumpThreadStop();

// ---------------------------------------------------------------------------
// The lobby start and releasing DirectPlay.
// ---------------------------------------------------------------------------

extern IDirectPlayLobbyA *gpDirectPlayLobby;
extern GUID NetSessionInstance;             // the lobby's session
extern char NetPlayerName[NET_NAME_BYTES];  // the local player's short name

// Asks the lobby for its connection settings: 0 when the game was not
// lobbied (an ordinary start), 1 when it is now in the lobby's session with
// its local player created, -1 when that failed (the error was shown).
int LobbyConnect();
// The DirectPlay part of leaving network play: the lobby is released; the
// local player is destroyed if one exists, the session closed and the
// object released.
void NetReleaseDirectPlay();

// Dead reckoning (in krv_game: it measures with the game's distance).
// A position record for a slot at the given game clock: the newest sample;
// a jump of more than 10000 is taken at once.
void NetStoreSample(int slot, const float pos[3], const float ori[3], float clock);
// Moves every active player with a model along the cubic from its last
// displayed pose towards the newest received one.
void NetDeadReckon(float clock);

// The update's periodic records (from local state 2 on), on the game clock:
// the host's heartbeat every second (with the game-over record while the
// game is over) and kill table every 30 s; a guest's clock request every
// second while a time limit runs, the game is on and the mission started.
void NetPeriodicRecords(float clock);
extern float NetHeartbeatTime, NetKillTableTime;  // when each was last sent

// ---------------------------------------------------------------------------
// Network pickups: the kinds (a pickup's touch trigger value) and the
// replacement of the weapons the set-up switched off.
// ---------------------------------------------------------------------------

enum NetPickupKind {
  NET_PICKUP_MISSILE_LAUNCHER = 1,
  NET_PICKUP_PLASMA_GUN = 2,
  NET_PICKUP_LASER = 3,
  NET_PICKUP_NUKE_LAUNCHER = 4,
  NET_PICKUP_BOOSTER = 5,
  NET_PICKUP_MISSILES = 10,
  NET_PICKUP_CELLS = 11,
  NET_PICKUP_NUKES = 12,
  NET_PICKUP_BULLETS = 13,
  NET_PICKUP_DEAD_PLAYER = 14,
  NET_PICKUP_ENERGY = 20,
  NET_PICKUP_BUOY = 21,
};
constexpr int NET_PICKUPS = 250;       // indexes 0..249 that the levels give
constexpr int NET_DEAD_PICKUPS = 100;  // dead players' ammunition
constexpr int NET_DEAD_SHARE = NET_DEAD_PICKUPS / NET_MAX_PLAYER;  // one player's drops at most
constexpr size_t NET_DEAD_AMMO_BYTES = 24;  // record 21 with its type byte

// With no name: rebuilds the lists of enabled weapons and ammunition from
// the settings' weapon bits and restarts the turn (NetApplySettings does).
// With a name buffer of size bytes: the kind to use for a level's pickup of
// that kind; a switched-off weapon or its ammunition is replaced by the
// next enabled one in turn, its definition name written into the buffer.
int NetPickups(char *name, size_t size, int kind);
