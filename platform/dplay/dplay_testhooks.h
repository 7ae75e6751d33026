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
