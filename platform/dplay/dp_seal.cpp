// The seal between two players of a session: see dp_seal.h. Everything
// here is a few lines over libsodium, so that a reader can check the
// whole of it in one sitting.

#include "dp_seal.h"

#include <sodium.h>

#include <algorithm>
#include <cassert>
#include <cstring>

namespace {

// The nonce of a sealed datagram: its sequence number (header +28).
void seal_nonce(const uint8_t *header, uint8_t nonce[crypto_aead_xchacha20poly1305_ietf_NPUBBYTES]) {
  // The sequence number fills only the first 8 bytes, so the rest must be zeroed or the two ends
  // would derive different nonces.
  memset(nonce, 0, crypto_aead_xchacha20poly1305_ietf_NPUBBYTES);
  memcpy(nonce, header + 28, 8);
}

constexpr uint8_t kAddReplyKind = 6;  // DPW_ADD_REPLY

}  // namespace

size_t DPW_clear_bytes(uint8_t kind) { return kind == kAddReplyKind ? DPW_KEY : 0; }

size_t DPW_seal(uint8_t *bytes, size_t size, size_t capacity, const uint8_t key[DPW_KEY]) {
  static_assert(DPW_TAG == crypto_aead_xchacha20poly1305_ietf_ABYTES);
  static_assert(DPW_KEY == crypto_aead_xchacha20poly1305_ietf_KEYBYTES);
  if (size < DPW_HEADER) return 0;
  // Byte 4 of the header is the kind. For kind 6 the clear part is 36 + 32 = 68 bytes; for other
  // kinds it is the 36-byte header alone.
  size_t ad = DPW_HEADER + DPW_clear_bytes(bytes[4]);
  // capacity < size is tested before the subtraction, which would otherwise wrap around and let a
  // short buffer pass.
  if (size < ad || capacity < size || capacity - size < DPW_TAG) return 0;
  uint8_t nonce[crypto_aead_xchacha20poly1305_ietf_NPUBBYTES];
  seal_nonce(bytes, nonce);
  unsigned long long sealed = 0;
  // Encrypts in place and appends the tag: 100 bytes of kind 6 keep 68 in the clear, encrypt 32
  // and return 116.
  crypto_aead_xchacha20poly1305_ietf_encrypt(bytes + ad, &sealed, bytes + ad, size - ad, bytes, ad, nullptr,
                                             nonce, key);
  return ad + size_t(sealed);
}

size_t DPW_open(const uint8_t *bytes, size_t size, uint8_t *out, size_t capacity,
                const uint8_t key[DPW_KEY]) {
  if (size < DPW_HEADER) return 0;
  size_t ad = DPW_HEADER + DPW_clear_bytes(bytes[4]);
  // The first test guarantees that size - DPW_TAG cannot wrap in the second.
  if (size < ad + DPW_TAG || capacity < size - DPW_TAG) return 0;
  uint8_t nonce[crypto_aead_xchacha20poly1305_ietf_NPUBBYTES];
  seal_nonce(bytes, nonce);
  unsigned long long opened = 0;
  if (crypto_aead_xchacha20poly1305_ietf_decrypt(out + ad, &opened, nullptr, bytes + ad, size - ad, bytes, ad,
                                                 nonce, key) != 0)
    return 0;
  // The clear bytes reach out only after the tag has vouched for them along with the payload.
  memcpy(out, bytes, ad);
  return ad + size_t(opened);
}

bool DPW_pair_keys(const uint8_t pk[DPW_KEY], const uint8_t sk[DPW_KEY], const uint8_t other[DPW_KEY],
                   uint8_t rx[DPW_KEY], uint8_t tx[DPW_KEY], const uint8_t *mix) {
  static_assert(DPW_KEY == crypto_kx_PUBLICKEYBYTES && DPW_KEY == crypto_kx_SESSIONKEYBYTES);
  // The smaller public key takes the client's side of the exchange.
  int order = sodium_compare(pk, other, DPW_KEY);
  // Equal keys give neither side a role, so our own key coming back is refused here.
  if (order == 0) return false;
  // Both ends compare the same two keys and so take opposite roles, which makes one end's rx the
  // other's tx.
  int rc = order < 0 ? crypto_kx_client_session_keys(rx, tx, pk, sk, other)
                     : crypto_kx_server_session_keys(rx, tx, pk, sk, other);
  if (rc != 0) return false;
  if (mix) {
    uint8_t raw[DPW_KEY];
    // The hash reads from a copy because its output overwrites the key it is derived from.
    memcpy(raw, rx, DPW_KEY);
    crypto_generichash(rx, DPW_KEY, raw, DPW_KEY, mix, DPW_KEY);
    memcpy(raw, tx, DPW_KEY);
    crypto_generichash(tx, DPW_KEY, raw, DPW_KEY, mix, DPW_KEY);
    sodium_memzero(raw, sizeof raw);
  }
  return true;
}

bool DPW_crypto_ready() {
  static const bool ready = sodium_init() >= 0;
  return ready;
}

void DPS_password_key(const char *password, const GUID &session, uint8_t out[DPW_KEY]) {
  static_assert(crypto_pwhash_SALTBYTES == sizeof(GUID));
  uint8_t salt[crypto_pwhash_SALTBYTES];
  memcpy(salt, &session, sizeof salt);
  // The interactive limits' passes with a quarter of their memory: a join
  // stays quick on a busy machine, a guess still costs 16 MB of work.
  if (crypto_pwhash(out, DPW_KEY, password, strlen(password), salt, crypto_pwhash_OPSLIMIT_INTERACTIVE,
                    crypto_pwhash_MEMLIMIT_INTERACTIVE / 4, crypto_pwhash_ALG_ARGON2ID13) != 0) {
    // Out of memory: a key no one else derives, so that nothing joins.
    randombytes_buf(out, DPW_KEY);
  }
}

// Bit 0 of bits stands for top itself and bit k for top - k. With top at 100, 37 is 63 back and
// can still be fresh, while 36 is 64 back and is refused.
bool DPW_Window::fresh(uint64_t n) const {
  if (n == 0) return false;
  if (n > top) return true;
  uint64_t back = top - n;
  if (back >= 64) return false;
  return !(bits & (uint64_t(1) << back));
}

// Call only for an n that fresh() accepted: an older one could shift by 64 or more, which is
// undefined.
void DPW_Window::mark(uint64_t n) {
  if (n > top) {
    uint64_t shift = n - top;
    // From top 100 with bits 1, marking 103 shifts by 3 and gives binary 1001: 103 at bit 0, 100
    // at bit 3. A shift of 64 or more is undefined, hence the explicit 0.
    bits = shift >= 64 ? 0 : bits << shift;
    bits |= 1;
    top = n;
    return;
  }
  bits |= uint64_t(1) << (top - n);
}

size_t DPS_seal_next(DPS_Pair &pair, uint8_t *bytes, size_t size, size_t capacity) {
  if (size < DPW_HEADER) return 0;
  uint64_t seq = pair.sent + 1;
  // Each datagram under tx takes a nonce none before it took.
  assert(seq > pair.sent);
  // The count advances before sealing, so a failed seal leaves a gap in the sequence instead of a
  // number used twice.
  pair.sent = seq;
  // Little-endian, into the last 8 header bytes. This must precede DPW_seal, which takes its nonce
  // from them and authenticates them.
  for (int i = 0; i < 8; i++) bytes[28 + i] = uint8_t(seq >> (8 * i));
  return DPW_seal(bytes, size, capacity, pair.tx);
}

bool DPS_Ledger::seen(const uint8_t key[DPW_KEY]) const {
  for (const Key &k : keys_)
    if (sodium_memcmp(k.bytes.data(), key, DPW_KEY) == 0) return true;
  return false;
}

bool DPS_Ledger::add(const uint8_t key[DPW_KEY], bool forgettable) {
  if (seen(key)) return false;
  if (keys_.size() >= max_) {
    // Keys are appended at the back and erasing keeps their order, so the first forgettable one
    // found is the oldest.
    auto oldest = std::find_if(keys_.begin(), keys_.end(), [](const Key &k) { return k.forgettable; });
    if (oldest == keys_.end()) return false;
    keys_.erase(oldest);
  }
  Key k{{}, forgettable};
  memcpy(k.bytes.data(), key, DPW_KEY);
  keys_.push_back(k);
  return true;
}

void DPS_Ledger::forget(const uint8_t key[DPW_KEY]) {
  std::erase_if(keys_, [key](const Key &k) {
    return k.forgettable && sodium_memcmp(k.bytes.data(), key, DPW_KEY) == 0;
  });
}

void DPS_cookie(const uint8_t secret[DPW_KEY], const GUID &session, uint16_t port, uint32_t period,
                uint8_t out[DPW_COOKIE]) {
  uint8_t what[2 + 4 + 16];
  what[0] = uint8_t(port);
  what[1] = uint8_t(port >> 8);
  // The period goes both into the hashed input and, readable, into the cookie's first 4 bytes,
  // from which the check recovers it.
  for (int i = 0; i < 4; i++) what[2 + i] = out[i] = uint8_t(period >> (8 * i));
  memcpy(what + 6, &session, 16);
  // The remaining 12 bytes are the hash keyed with secret, binding port, period and session
  // together.
  crypto_generichash(out + 4, DPW_COOKIE - 4, what, sizeof what, secret, DPW_KEY);
}

DPS_CookieCheck DPS_cookie_check(const uint8_t secret[DPW_KEY], const GUID &session, uint16_t port,
                                 uint32_t now, const uint8_t cookie[DPW_COOKIE]) {
  uint32_t period = uint32_t(cookie[0]) | uint32_t(cookie[1]) << 8 | uint32_t(cookie[2]) << 16 |
                    uint32_t(cookie[3]) << 24;
  uint8_t want[DPW_COOKIE];
  DPS_cookie(secret, session, port, period, want);
  // The cookie is rebuilt from the period it claims, so altering that period breaks the match.
  // Ruling out a future period here also keeps the subtraction below from wrapping.
  if (sodium_memcmp(want, cookie, DPW_COOKIE) != 0 || period > now) return DPS_COOKIE_SPOILT;
  // With now at 10, periods 10 and 9 are good and 8 is stale.
  return now - period <= 1 ? DPS_COOKIE_GOOD : DPS_COOKIE_STALE;
}
