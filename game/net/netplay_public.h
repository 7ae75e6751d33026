// Network play inside the game: the per-frame network update, the other
// players' vehicles and their effects, the chat line, spawn points, the
// start of network play (NetStart, NetSetup, the multiplayer set-up) and
// its end. The records, framing and session block are net_public.h's.
#pragma once

#include <cstdint>

#include "net_public.h"

struct RX_OBI;

// ---------------------------------------------------------------------------
// The update and the game's answers to received records
// ---------------------------------------------------------------------------

// Fills NetHooks with the game's answers (damage, samples, shots, chat,
// effects, the clock, the set-up dialog); NetStart does it, tests too.
void NetInstallGameHooks();
// Sends the local pose (record 5) when more than the tick interval has
// passed since the last one: 1 when sent.
// (NetUpdate, NetCleanup, NetSendPosition are declared in svc_public.h.)
extern float NetLastPositionTime;

// The network game clock of the settings (the HUD's mission clock).
void NetSetGameClock(float value);
float NetGetGameClock();
// The settings' time limit in seconds, 0 for none.
float NetGetTimeLimit();
// Copies spawn point n (0..7) of the current level into the player state
// and places the vehicle; 0, or -1 when the level has no table.
int NetSpawnPoint(int n);
// Spawn point n of a level: 1 with the pose, 0 for a level without a table.
int NetSpawnPose(int level, int n, float pos[3], float ori[3]);

// ---------------------------------------------------------------------------
// The other players' vehicles
// ---------------------------------------------------------------------------

// The model of a remote player of that team ("NET_PLAYER0<team>" named
// "NET_PLAYER"), in the main scene; null when it cannot be made.
RX_OBI *NetPlayerModel(int team);
// The live model of a slot (null when it has none or it went away).
RX_OBI *NetSlotModel(int slot);
void NetSetSlotModel(int slot, RX_OBI *model);
int NetPlayerRadarCallback(RX_OBI *model, void *data);
int NetPlayerDrawCallback(RX_OBI *model, void *data);
// Smoke below 75 percent, fires below 56 (record 12).
void NetPlayerDamageEffects(RX_OBI *model, int percent, const float position[3]);
void NetPlayerFireOffsets(RX_OBI *model, const float position[3], const float orientation[3]);
// Places every active slot's model at its displayed pose, making the
// remote ones on first sight: the in-play part of the update. The score
// list is queued beside it.
void NetPlaceModels();

// The effects the remote vehicles use, made by the effects module (a test
// may replace them; a null entry shows nothing).
struct NetEffectHooks {
  RX_OBI *(*attach_smoke)(RX_OBI *model, float rate);
  void (*smoke_look)(RX_OBI *smoke, float scale, float density);
  RX_OBI *(*spawn_fire)(const float position[3], float size);
  void (*fire_size)(RX_OBI *fire, float size);
  void (*explode)(RX_OBI *model);  // record 4: the victim's vehicle
  // A remote player's shot: weapon 0x10000, 0x20000, 1, 0x10 or 8; the
  // shot made, or null.
  RX_OBI *(*fire_weapon)(RX_OBI *shooter, RX_OBI *target, uint32_t weapon, const float pos[3],
                      const float ori[3]);
};
extern NetEffectHooks NetEffects;
// Puts the effects module's entries back.
void NetEffectsReset();

// The LOCKED warning and the buoy states.
void NetStartLockWatch();
void NetLockNotify();
int NetBuoyWatch(RX_OBI *watcher, void *data);
extern float NetLastLockTime;

// ---------------------------------------------------------------------------
// Chat
// ---------------------------------------------------------------------------

void NetChatPrompt(int list_index);
void NetChatPoll();
// direct 0: number is a list index; else a slot (-1 everyone).
void NetSendChat(const char *text, int number, int direct);
int NetSendPresetChat(int preset, int list_index);
extern int NetChatActive;
extern int NetChatSlot;
// The preset messages of net.dat and the local name.
extern NetSavedSettings NetSaved;
// The network message window ("NetTeleInfo") and its read-back.
extern struct FeMessageWindow *NetMessageWindow;
// Posts a line to the network message window in a team's colour (and to
// the standard output, where the network demo reads what each saw).
void NetPost(const char *line, int colour);
// Test hook: the last line posted to the network message window.
const char *NetLastPostedLine();

// ---------------------------------------------------------------------------
// Start and end of network play
// ---------------------------------------------------------------------------

// 0 when the set-up succeeded (in a session, Play pressed), 1 when
// cancelled or failed.
int NetStart();
// The keys held now into the menu bits: ArrowKeyBits 1 up, 2 down, 4 left,
// 8 right; SelectKeyBits bit 0 while space or return is held (after the
// dialogs, and the movie screens).
int PollSkipKeys();
// 1 when in a session and Play was pressed.
int NetSetup(void *instance, void *window);
// The multiplayer set-up's logic (the dialog's controls call these).
void NetDialogOpen();
// One 100 ms timer tick: the update, and the guest's session request on
// every fifth tick while the game has not started.
void NetDialogTick();
// The local player presses Play: 1 when the dialog ends (the lone-team
// question answered yes, or not asked), 0 when it stays open.
int NetDialogPlay();
void NetDialogSendChat(const char *text);
// The chat list's lines (the newest last) and their count.
int NetDialogChatCount();
const char *NetDialogChatLine(int index);
// The session block's choices read from a control: list 0 level .. 5
// winning (choice numbers), 6 the weapon bits; host only: the sequence
// byte goes up and record 16 goes out. 0, or -1 when refused.
int NetDialogSetChoice(int list, int value);
// Host: the player in slot moves to team. 0, or -1 when refused.
int NetDialogMoveToTeam(int slot, int team);
// Lone-team question (text 57, caption 58): 1 yes, 0 no.
typedef int (*NetAskFn)(const char *text, const char *caption);
extern NetAskFn NetAskLoneTeam;

// Brings the pump thread around a level load in a network game, then the
// lock watcher and the network game clock: the network half of starting a
// network game, before the vehicle is set up.
int NetGameBegin(int level);
// Once the vehicle stands ready: local state 2 and the players refreshed.
int NetGameJoin();

// A network game's start, by the player vehicle's module (it runs
// NetGameBegin, then NetGameJoin last): the level to load, the start flags.
int StartNetGame(int level, int flags);
// The exchange state of PCG_Nod_Network_Stat, the results after a network
// game (fe_net_stat.cpp): 1 waiting, 2 statistics due, 3 network play ended.
int NetStatExchangeState();

// ---------------------------------------------------------------------------
// Pickups (the kinds and the replacement names are net_public.h's)
// ---------------------------------------------------------------------------

struct TriggerRecord;
typedef int (*TriggerFn)(TriggerRecord *trigger, int index);

// Whether taking a pickup posts its texts to the message window.
extern int NetPickupMessages;
// A level's pickup under a shared index (0..249): the definition (or the
// enabled weapon replacing it), spinning, bobbing and growing to full size
// in a second, with a touch trigger of radius 400. Null when the index is
// outside 0..249 or it cannot be made.
RX_OBI *CreateNetPickup(const char *name, int index, const float pos[3], const float rot[3],
                        TriggerFn touch, int kind);
// A dead player's ammunition in the first free of the 100 entries, keeping
// the record copy (owned from then on), the dropper's index (-1: the entry
// number) and id. The entry, or -1 when the table is full or it cannot be
// made (the record then stays the caller's).
int CreateDeadAmmoPickup(const char *name, int index, const float pos[3], const float rot[3],
                         TriggerFn touch, int kind, uint8_t *record, DPID owner);
// The touch callback of both kinds: 0 when taken, 1 when it stays.
int OnNetPickup(TriggerRecord *trigger, int index);
// Another player took it (records 14 and 22): 1 when one went here.
int NetPickupTakenBy(RX_OBI *model, int index);
// Record 22 names the dropper's index and id; two entries may hold them
// (the dropper used the index again before this machine heard of the
// taking): the oldest goes.
int NetDeadAmmoTakenBy(RX_OBI *model, int index, DPID owner);
// The same for one entry of the dead players' table: 1 when one went.
int NetDeadAmmoTakenAt(int entry);
// The entries holding a dropper's index and id, oldest first; how many.
int NetDeadAmmoEntries(int index, DPID owner, int entries[NET_DEAD_PICKUPS]);
// The local player died: half his ammunition (record 21 and the local
// pickup); 0 when he carried none.
int NetSendDeadAmmo();
// A record 21 from another player (24 bytes from its type byte): the entry
// made, or -1 when refused (an absent or local owner, a place that is no
// number) or it could not be made. A drop under an index of his that lies
// here still makes a second entry.
int NetDeadAmmoReceived(const uint8_t *rec);
int NetPickupAnimate(RX_OBI *obi, void *data);
// Dead players' records freed (a game's start, the network clean-up); the
// reset also forgets the level's pickups (tests).
void NetClearDeadAmmo();
void NetFreeDeadAmmo();
void NetResetPickups();
// Read-back: a level pickup's presence and instance; a dead player's
// entry (1 with its dropper's index, id and instance when present).
int NetPickupPresent(int index);
RX_OBI *NetPickupInstance(int index);
int NetDeadAmmoEntry(int entry, int *index, DPID *owner, RX_OBI **obi);

// ---------------------------------------------------------------------------
// Kills, respawn, game end and statistics
// ---------------------------------------------------------------------------

// The local player's slot, -1 when he has none (dropped from the session).
int NetLocalSlot();
// Scores and kill table for a kill of victim by killer (slots; the same
// for a player killed by himself or by a fall), and the message.
// Scores and counts stop at -128 and 127.
void NetKillAccount(int victim, int killer);
// The local player died, killed by that model or by none.
int NetSendKill(RX_OBI *killer);
// The same with the killer's slot (-1 or an empty slot: none).
int NetSendKillBySlot(int killer);
// The network demos' scripted deaths ("netkill SLOT"): each is queued and
// served in order by the network update, as a death in play would come:
// by another player only once a recent shot of his could have hurt this
// one (seen a moment, so that the others have it too),
// and each after a pose of the life before went out and half a second
// passed, so that every machine takes it. 1 when queued.
int NetQueueScriptedDeath(int killer);
void NetServeScriptedDeaths();
// Prints the team scores and the kill table (what the network demos compare).
void NetReportResult();
// A free spawn point for the local player: the point taken, or -1 on a
// level without spawn points (the player stays).
int NetRespawn();
// The statistics screen for one frame through the 2D display queue.
int DrawNetStats();
// The network demos' input script lines that name a player slot
// ("netkill SLOT", "netclose SLOT"): 0 with the slot 0..7 in arg[0], or -1
// with the reason set to wants (the line's own message).
int NetScriptSlot(int argc, char **argv, int *arg, const char **reason, const char *wants);
