// Test hooks of the DirectPlay stand-in: not part of DirectPlay.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dplay.h"

// Forget failures, the call log and the dropped count.
void DPLAY_test_reset();
// The next count calls of method ("Open", "Send", "Receive", "CreatePlayer",
// "GetConnectionSettings", ...) fail with code.
void DPLAY_test_fail(const char *method, HRESULT code, int count = 1);
// One line per call, "Method(arguments) -> result".
std::vector<std::string> DPLAY_test_log();
void DPLAY_test_clear_log();
// Datagrams received and thrown away: malformed, from a non-player, out of
// order, or past the receive queue's bounds.
uint64_t DPLAY_test_dropped();
// The UDP port an object is bound to (0 before its connection is ready).
uint16_t DPLAY_test_port(IDirectPlay3A *dp);
// Keep-alive rounds the object's I/O thread has run.
uint64_t DPLAY_test_rounds(IDirectPlay3A *dp);
// Messages waiting in the object's receive queue.
int DPLAY_test_queued(IDirectPlay3A *dp);
// Whether the object is the session's host now.
bool DPLAY_test_is_host(IDirectPlay3A *dp);
// Stops the object's I/O thread and closes its socket without telling the
// session, as if its process had died.
void DPLAY_test_crash(IDirectPlay3A *dp);
// Hands the object a datagram as if it had come from a port of this
// machine: a forged source port, which any machine on a LAN can send.
void DPLAY_test_inject(IDirectPlay3A *dp, const void *bytes, size_t size, uint16_t from_port);
// A datagram (header and payload in the clear) sealed as the object seals
// what it sends to player id, with its next sequence number for it (empty
// when it has no such player).
std::vector<uint8_t> DPLAY_test_seal(IDirectPlay3A *dp, DPID id, const void *bytes, size_t size);
// The object's public key in the session it is in.
std::vector<uint8_t> DPLAY_test_public_key(IDirectPlay3A *dp);
// The players on the object's roster, pending joiners included.
int DPLAY_test_roster(IDirectPlay3A *dp);
// The session's instance id the object is in (zero before it opens one).
GUID DPLAY_test_instance(IDirectPlay3A *dp);

// A player of a roster given outright (DPLAY_test_open_roster).
struct DPLAY_TestPlayer {
  DPID id;
  uint32_t order;  // the join order the host gave it: the smallest of the others hosts after the host
  bool host;
  const char *name;
};
// Opens a session on a fresh object whose roster is the given players, in
// the order listed, `local` being the object's own: no socket, no I/O
// thread, no handshake and no keys, so what it sends reaches no one. For
// tests of what a roster decides (the host, his successor, the system
// messages of a leaving) and of the game above it. DPERR_INVALIDPARAMS for
// no players or more than a session holds, an id 0 or one twice, other
// than one host, or `local` not among them; DPERR_ALREADYINITIALIZED
// for an object whose connection is ready.
HRESULT DPLAY_test_open_roster(IDirectPlay3A *dp, const DPLAY_TestPlayer *players, int count, DPID local);
// A player of the object's roster (not its own) leaves, as his leave
// datagram makes him: the destroy message is queued, and when he hosted
// his successor hosts.
void DPLAY_test_leave(IDirectPlay3A *dp, DPID id);

// An in-process wire in place of the sockets, so that a test or a fuzz
// target runs a session on one thread and every run of it goes the same
// way. On the wire, each datagram an object sends goes to send() instead of
// a socket; an object waiting for an answer calls step() at each step of
// its wait (its lock released) instead of sleeping, and step() hands
// datagrams in with DPLAY_test_inject or moves the clock service on; and
// the stand-in's real time (cookie periods, how long enumeration replies
// count) is the clock service's. A session password's key comes from
// password_key() when it is set: a fuzz target keeps the keys it had made
// rather than pay the key's 16 MB of hashing on every run.
struct DPLAY_TestWire {
  void (*send)(void *user, IDirectPlay3A *from, uint16_t to_port, const uint8_t *bytes, size_t size);
  void (*step)(void *user, IDirectPlay3A *waiting);
  void *user;
  void (*password_key)(void *user, const char *password, const GUID &session, uint8_t out[32]);
};
// Puts every object on the wire (null: back on the sockets). Set it while
// no object has an I/O thread.
void DPLAY_test_use_wire(const DPLAY_TestWire *wire);
// Readies the object's connection at port on the wire, as
// InitializeConnection does on a socket: no socket, no I/O thread.
HRESULT DPLAY_test_connect_wire(IDirectPlay3A *dp, uint16_t port);
