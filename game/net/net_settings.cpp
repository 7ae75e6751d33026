// The game settings a network game plays by, from the session's choices,
// and the pump thread that runs the network update during a level load.

#include <atomic>

#include "net_public.h"
#include "plat_public.h"
#include "win32_thread.h"

namespace {

struct ChoiceValue {
  uint8_t choice;
  float value;
};

const ChoiceValue kLevels[] = {{13, 0}, {14, 2}, {15, 3}, {16, 4}, {29, 6}};
const ChoiceValue kTicks[] = {{23, 0.1f}, {25, 0.2f}, {26, 0.3f}, {27, 0.4f}, {28, 0.5f}};
const ChoiceValue kRadar[] = {{17, 0}, {18, 1}, {19, 2}};
const ChoiceValue kBonus[] = {{20, 30}, {21, 15}, {22, 5}};
// The winning choice is looked up here and in kFrags. No number is in both, so at most one limit
// is set: 30 gives a time limit of 1800 and no frag limit, while 12 is in neither and leaves both
// at 0.
const ChoiceValue kTimes[] = {{6, 300}, {7, 600}, {8, 1200}, {30, 1800}};
const ChoiceValue kFrags[] = {{9, 10}, {10, 20}, {11, 30}, {31, 50}, {32, 75}, {33, 100}};

struct WeaponBit {
  uint16_t choice;
  uint32_t bit;
};

const WeaponBit kWeapons[] = {
    {0x04, 0x20000},     // laser
    {0x01, 0x40000},     // booster
    {0x10, 0x1},         // missile
    {0x40, 0x10},        // plasma
    {0x20, 0x8},         // nuke
    {0x08, 0x80000000},  // first aid
};

template <size_t N>
float lookup(const ChoiceValue (&table)[N], uint8_t choice, float missing) {
  for (const ChoiceValue &c : table)
    if (c.choice == choice) return c.value;
  return missing;
}

// Atomic because the pump thread reads it while another thread sets it.
std::atomic<bool> pump_stop;
HANDLE pump;
void (*pump_update)();

DWORD pump_main(void *) {
  while (!pump_stop) {
    pump_update();
    PLAT_clock_sleep_ms(50);
  }
  return 0;
}

}  // namespace

void NetApplySettings() {
  // Resets the whole record, game_state included, so nothing from the last game stays.
  NetSettings = NetSettingsRec{};
  const NetSessionBlock &s = NetSession;
  NetSettings.level = int32_t(lookup(kLevels, s.level, 0));
  NetSettings.team_play = s.mode == 4 ? 0 : 1;
  NetSettings.tick = lookup(kTicks, s.tick, 0.3f);
  NetSettings.radar = int32_t(lookup(kRadar, s.radar, 1));
  NetSettings.bonus = lookup(kBonus, s.bonus, 15);
  NetSettings.time_limit = lookup(kTimes, s.winning, 0);
  NetSettings.frag_limit = int32_t(lookup(kFrags, s.winning, 0));
  NetSettings.weapons = 0x10000;  // the machine gun, always
  for (const WeaponBit &w : kWeapons)
    if (s.weapons & w.choice) NetSettings.weapons |= w.bit;
  NetPickups(nullptr, 0, 0);
}

float NetHeartbeatTime, NetKillTableTime;

// The host sends a heartbeat once the clock has moved by 1 and the kill table after 30; a guest
// uses the same NetHeartbeatTime to space its clock requests.
void NetPeriodicRecords(float clock) {
  if (NetSession.local_state < 2) return;
  if (NetIsHost) {
    if (clock - NetHeartbeatTime >= 1.0f) {
      NetSendHeartbeat(NetSession.sequence, NetScoreSum());
      NetHeartbeatTime = clock;
      if (NetSettings.game_state == 2) NetSendGameOver(&KillTable[0][0]);
    }
    if (clock - NetKillTableTime >= 30.0f) {
      NetSendKillTable(&KillTable[0][0]);
      NetKillTableTime = clock;
    }
    return;
  }
  bool started = NetHooks.mission_started && NetHooks.mission_started();
  if (NetSettings.time_limit != 0 && NetSettings.game_state == 0 &&
      clock - NetHeartbeatTime >= 1.0f && started) {
    NetSendClockRequest();
    NetHeartbeatTime = clock;
  }
}

void NetReceive() { NetReceiveWith(NetHandleMessage, NetHandleSystem); }

int NetPumpThreadStart(void (*update)()) {
  // A pump handle still held refuses a second start until NetPumpThreadStop has cleared it.
  if (!update || pump) return -1;
  // The flag and the callback are set before CreateThread, because the new thread reads them at
  // once.
  pump_stop = false;
  pump_update = update;
  pump = CreateThread(nullptr, 0, pump_main, nullptr, 0, nullptr);
  return pump ? 0 : -1;
}

void NetPumpThreadStop() {
  pump_stop = true;
  if (!pump) return;
  // Waits out the running update and its 50 ms sleep, so the update itself must not call this: the
  // thread would wait for itself.
  WaitForSingleObject(pump, INFINITE);
  CloseHandle(pump);
  pump = nullptr;
}
