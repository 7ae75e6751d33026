// The seal between two players of a session, in one place: key pairs, the
// keys of a pair (with the session password's key mixed in), sealing under
// a counter that never repeats for a key, the replay window over what comes
// in, the host's cookies, and the ledger of public keys a session has seen.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "dplay.h"

constexpr size_t DPW_HEADER = 36;
constexpr size_t DPW_COOKIE = 16;  // the host's cookie for an asker's port
constexpr size_t DPW_KEY = 32;     // a public key or a pair's key
constexpr size_t DPW_TAG = 16;     // a seal's authentication tag

// Bytes after the header that travel in the clear (authenticated with the
// header) in a sealed datagram of a kind: the host's public key for this
// join at the head of its answer to a joiner, nothing in the others.
size_t DPW_clear_bytes(uint8_t kind);

// Seals the written datagram bytes[0, size) in place under key (the
// sequence in its header is the nonce; the header and the kind's clear
// bytes are associated data); returns the sealed size, or 0 when the tag
// would not fit in capacity.
size_t DPW_seal(uint8_t *bytes, size_t size, size_t capacity, const uint8_t key[DPW_KEY]);
// Opens a sealed datagram into out (header and payload in the clear);
// returns its size, or 0 when it does not open under key.
size_t DPW_open(const uint8_t *bytes, size_t size, uint8_t *out, size_t capacity,
                const uint8_t key[DPW_KEY]);
// A pair's keys from our key pair and the other's public key: rx opens
// what the other seals, tx seals what we send. With mix (the session
// password's key), each is a keyed hash of the exchange's key under it, so
// that only holders of the password agree them. False for a public key
// that is not a valid point or is our own.
bool DPW_pair_keys(const uint8_t pk[DPW_KEY], const uint8_t sk[DPW_KEY], const uint8_t other[DPW_KEY],
                   uint8_t rx[DPW_KEY], uint8_t tx[DPW_KEY], const uint8_t *mix = nullptr);
// Makes libsodium ready (once a process); false when it cannot be.
bool DPW_crypto_ready();

// The key of a session password: Argon2id of the password with the
// session's instance id as salt, cheap enough to run once per open.
void DPS_password_key(const char *password, const GUID &session, uint8_t out[DPW_KEY]);

// Which sequence numbers of a sender have come: the highest, and the 64
// below it as bits. A number seen before, or 64 or more below the highest,
// is a replay.
struct DPW_Window {
  uint64_t top = 0;
  uint64_t bits = 0;
  bool fresh(uint64_t n) const;
  void mark(uint64_t n);
};

// One pair of players: its keys, our count of datagrams sealed under tx
// (the next one's nonce is one more) and the window over what it sealed.
// A pair's keys are made once, from a public key the session never paired
// with before (see DPS_Ledger), so no key seals two datagrams under one
// nonce.
struct DPS_Pair {
  uint8_t rx[DPW_KEY] = {};
  uint8_t tx[DPW_KEY] = {};
  uint64_t sent = 0;
  DPW_Window window;
};
// Writes the pair's next sequence number into the written datagram's
// header and seals it; returns the sealed size (0 when it does not fit).
size_t DPS_seal_next(DPS_Pair &pair, uint8_t *bytes, size_t size, size_t capacity);

// The public keys a session has paired with or made (its own, the host's
// key for each join, every player's): a key seen is not paired again,
// whoever sends it. A key paired with our own key pair is kept for the
// session, since pairing it again would give the same pair keys. The keys
// of a host's joins (each joiner's paired with a key pair made for that
// join alone, and that key pair's) are forgettable: once the ledger is
// full the oldest of them gives way, so that joins which never confirm
// cannot fill it and shut out every newcomer; pairing a forgotten one
// again takes another fresh key pair, and the session's players' keys are
// refused by the roster whatever the ledger holds.
class DPS_Ledger {
 public:
  static constexpr size_t kMax = 8192;
  explicit DPS_Ledger(size_t max = kMax) : max_(max) {}
  bool seen(const uint8_t key[DPW_KEY]) const;
  // False (and nothing kept) when the key was seen, or the ledger is full
  // of keys that are not forgettable.
  bool add(const uint8_t key[DPW_KEY], bool forgettable = false);
  // Drops a forgettable key (one of a host's joins that never confirmed);
  // a key kept for the session stays.
  void forget(const uint8_t key[DPW_KEY]);
  void clear() { keys_.clear(); }

 private:
  struct Key {
    std::array<uint8_t, DPW_KEY> bytes;
    bool forgettable;
  };
  size_t max_;
  std::vector<Key> keys_;  // oldest first
};

// The host's cookies: a keyed hash of the asker's port in a period of
// time (its number in the clear), so that a request that gives it back
// comes from someone who hears what is sent to that port. A cookie of the
// last period still holds; an older one is stale; one the host never made
// is spoilt.
enum DPS_CookieCheck { DPS_COOKIE_GOOD, DPS_COOKIE_STALE, DPS_COOKIE_SPOILT };
void DPS_cookie(const uint8_t secret[DPW_KEY], const GUID &session, uint16_t port, uint32_t period,
                uint8_t out[DPW_COOKIE]);
DPS_CookieCheck DPS_cookie_check(const uint8_t secret[DPW_KEY], const GUID &session, uint16_t port,
                                 uint32_t now, const uint8_t cookie[DPW_COOKIE]);
