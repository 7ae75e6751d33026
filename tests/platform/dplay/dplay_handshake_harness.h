// A host and a joiner of the DirectPlay stand-in in one process, on the
// tests' wire (no sockets, no threads), going the same way on every run:
// the random generator is a fixed stream and the clock a fake one. The
// joiner finds the session, joins it and creates its player through the
// stand-in's own calls; what reaches either object comes from an input of
// frames, or, while recording, from what the other sent, written down as
// the input that replays it. With DPH_MEMBER a third player joins before
// the input starts (what it and the host send each other is handed over
// as it comes, the same on every run) and hears nothing after.
//
// An input: a set-up byte (DPH_Setup bits), then frames
//   op (u8), n (u16, little-endian), then n bytes for a datagram or a message
//   op & 7: 0 a datagram to the host, 1 a datagram to the joiner,
//           2 the clock moves n milliseconds on, 3 n seconds on,
//           4 the host's game sends the bytes to the joiner's player,
//           5 the joiner's game sends them to the host's (to every player
//             with op bit 3),
//           6 the joiner leaves the session, 7 the host leaves it
//   (op >> 3) & 3, for a datagram, the port it comes from: 0 the other
//           object's, 1 the member's (DPH_MEMBER; else a port of the
//           session range with no one at it), 2 the receiver's own, 3 a
//           port outside the range
// Each step of the joiner's waits takes the next frame (past the last, the
// clock moves 10 s on, which ends any wait); clock frames at the head when
// one of its calls starts pass before the call; what a frame asks of the
// joiner's game while one of its calls waits is not done (a game calls
// one thing at a time); the frames left after its calls run in order. A
// frame cut short ends the input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "dplay.h"

enum DPH_Setup : uint8_t {
  DPH_HOST_PASSWORD = 1,    // the session has a password
  DPH_JOINER_PASSWORD = 2,  // the joiner gives one: the session's ...
  DPH_OTHER_PASSWORD = 4,   // ... or another
  DPH_FULL = 8,             // the session holds the host alone
  DPH_MEMBER = 16,          // another player joined before the joiner, and is silent since
  // While recording, without DPH_MEMBER: the member's port answers the
  // joiner's discovery for the session before the host, then each of its
  // requests with a fresh cookie and nothing more (the joiner passes it
  // over for the host). A replay has its answers in the input.
  DPH_IMPOSTOR = 32,
};

enum DPH_Op : uint8_t {
  DPH_TO_HOST,
  DPH_TO_JOINER,
  DPH_CLOCK_MS,
  DPH_CLOCK_S,
  DPH_HOST_SENDS,
  DPH_JOINER_SENDS,
  DPH_JOINER_LEAVES,
  DPH_HOST_LEAVES,
};
constexpr uint8_t DPH_TO_ALL = 8;  // with DPH_JOINER_SENDS

// How a run ended.
struct DPH_Outcome {
  HRESULT open = 1;    // the joiner's Open(DPOPEN_JOIN); 1: not called (no session found)
  HRESULT create = 1;  // its CreatePlayer; 1: not called
  int host_roster = 0, joiner_roster = 0;
  int host_messages = 0, joiner_messages = 0;  // what each game received, system messages too
  bool joiner_hosts = false;
  bool operator==(const DPH_Outcome &) const = default;
};

// A recording: the set-up, and what happens besides the join.
struct DPH_Script {
  uint8_t setup;
  bool twice;        // every datagram is handed in twice, as a wire may repeat it
  uint16_t pause_s;  // seconds between finding the session and joining it
  // Frames run after the join (op, text): the games' messages and leaving.
  std::vector<std::pair<uint8_t, const char *>> after;
};

DPH_Outcome DPH_replay(const uint8_t *input, size_t size);
DPH_Outcome DPH_record(const DPH_Script &script, std::vector<uint8_t> *input);

// The fuzz target's seeds: real handshakes, one file each.
struct DPH_Seed {
  const char *name;
  DPH_Script script;
};
const std::vector<DPH_Seed> &DPH_seeds();
