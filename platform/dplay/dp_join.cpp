// The join handshake, both sides:
//
//   joiner                                   host
//   ENUM_REQ  nonce ------------------------> (stateless)
//             <---------------------------- ENUM_REPLY  nonce, cookie, info
//   JOIN_REQ  nonce, cookie ----------------> (stateless)
//             <---------------------------- JOIN_REPLY  nonce, cookie, result, info
//   ADD_REQ   nonce, cookie, key, name -----> a key pair made for this join,
//                                            a pending slot
//             <---------------------------- ADD_REPLY   host's key | sealed roster
//   PING      sealed -----------------------> confirmed: everyone hears of it
//             <---------------------------- PING        sealed
//
// A request whose cookie does not hold gets a fresh cookie back
// (COOKIE_REPLY), and the joiner asks again with it. The joiner keeps the
// first answer to each request that came from the host's port; a second,
// different one is refused and reported ("two hosts answered"), and so is
// a second port answering its discovery for the same session. Without a
// secret shared beforehand, one who answers first stands in the middle;
// with the session's password mixed into every pair's keys, no one without
// it can: his answers do not open. A joiner whose first answerer gives no
// answer that opens (answers that do not, silence, fresh cookies only)
// asks every other port that answered its discovery, in the order they
// answered, before it takes its password for wrong or the session for
// gone.

#include <sodium.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "dp_local.h"
#include "plat_public.h"

namespace {

// A cookie holds for its period of this long and the next (real time, so
// that it does not depend on how the game's clock runs).
constexpr double kCookieSeconds = 60.0;
// Joins accepted from one address a second, and its joins pending at once.
constexpr int kJoinsPerSecond = 2;
constexpr int kPendingPerAddress = 2;
// How long a joiner waits for an answer to a request, fresh cookies
// included, how often it asks again meanwhile (in the wait's steps of about
// a millisecond), and how many fresh cookies it takes for one request.
constexpr uint32_t kAnswerWaitMs = 4000;
constexpr uint32_t kAskAgainSteps = 250;
constexpr int kCookieTries = 4;
// How long it waits instead while other ports that answered its discovery
// are still to be asked: a host answers a request on loopback in
// milliseconds, even on a loaded machine, and each silent port that
// answered first costs this much (the last one asked gets the full wait).
constexpr uint32_t kNextAnswererWaitMs = 1000;
// A session's first answerer that has not answered our discovery for this
// long (real time) has gone (a host that left, another hosting now): a
// new port answering for the session takes its place unreported.
constexpr double kAnswererGoneSeconds = 2.0;

uint32_t cookie_period() { return uint32_t(DP_real_seconds() / kCookieSeconds); }

bool ours(const DP_Session *s, const DPW_Datagram &d) {
  return s->open && DPW_guid_equal(d.guid, s->instance);
}

// The name an unsealed request gives, for a report: anyone may send it, so
// it is said as claimed, and only its printable characters (it goes to a
// terminal).
std::string claimed(const char *name) {
  std::string out;
  for (size_t i = 0; i < DPW_PLAYER_NAME && name[i]; i++)
    out += name[i] >= 0x20 && name[i] < 0x7F && name[i] != '"' ? name[i] : '?';
  return out.empty() ? out : "the request calling itself \"" + out + "\"";
}

// ---------------------------------------------------------------------------
// Host.
// ---------------------------------------------------------------------------

// Whether a request's cookie holds for its port. When it does not, a fresh
// one goes back (smaller than the request), and one the host never made is
// refused as spoilt.
bool cookie_holds(DP_Session *s, const DPW_Datagram &d, uint16_t src) {
  DPS_CookieCheck c = DPS_cookie_check(s->cookie_secret, s->instance, src, cookie_period(), d.cookie);
  if (c == DPS_COOKIE_GOOD) return true;
  DP_drop(s, src, DP_DROP_COOKIE);
  if (c == DPS_COOKIE_SPOILT) DP_refuse(s, src, nullptr, DP_REFUSE_COOKIE);
  DPW_Datagram r = DP_header(s, DPW_COOKIE_REPLY);
  memcpy(r.nonce, d.nonce, DPW_NONCE);
  DPS_cookie(s->cookie_secret, s->instance, src, cookie_period(), r.cookie);
  DP_send_to(s, src, r);
  return false;
}

// The joins an address may still start: a few a second on the clock
// service, and a few pending at once.
bool address_may_join(DP_Session *s, uint32_t address) {
  int pending = int(std::count_if(s->players.begin(), s->players.end(), [address](const DP_Player &p) {
    return !p.local && !p.confirmed && p.address == address;
  }));
  if (pending >= kPendingPerAddress) return false;
  double now = PLAT_clock_seconds();
  for (DP_JoinRate &r : s->join_rates)
    if (r.address == address) {
      if (now - r.second >= 1.0 || now < r.second) r = DP_JoinRate{address, now, 0};
      return r.count < kJoinsPerSecond;
    }
  return true;
}

void count_join(DP_Session *s, uint32_t address) {
  for (DP_JoinRate &r : s->join_rates)
    if (r.address == address) {
      r.count++;
      return;
    }
  if (s->join_rates.size() >= 64) s->join_rates.erase(s->join_rates.begin());
  s->join_rates.push_back(DP_JoinRate{address, PLAT_clock_seconds(), 1});
}

// Whether a joiner's public key is one the session knows: a player's, the
// host's own or one it made for a join, or any seen before.
bool key_known(const DP_Session *s, const uint8_t key[DPW_KEY]) {
  if (s->ledger.seen(key) || sodium_memcmp(key, s->public_key, DPW_KEY) == 0) return true;
  for (const DP_Player &p : s->players)
    if (sodium_memcmp(p.entry.key, key, DPW_KEY) == 0 ||
        (!sodium_is_zero(p.join_key, DPW_KEY) && sodium_memcmp(p.join_key, key, DPW_KEY) == 0))
      return true;
  return false;
}

// The host's answer to a joiner, sealed for it: its id and the roster with
// each player's public key (the host's being the one made for this join),
// from which it agrees a key with each. The first answer names the players
// confirmed then; a repeat of the request (one that crossed the answer, or
// asked again while the answer was slow) gets the same players again, not
// those confirmed since: the joiner keeps its first answer, and the ones
// it was not told of come to it when it confirms. Told them in a repeat it
// ignores, it would never hear of them, and would hand the session to
// someone else than the rest do should the host leave.
void send_add_reply(DP_Session *s, DP_Player &p, const uint8_t nonce[DPW_NONCE]) {
  DPW_Datagram r = DP_header(s, DPW_ADD_REPLY);
  memcpy(r.key, p.join_key, DPW_KEY);
  memcpy(r.nonce, nonce, DPW_NONCE);
  r.new_id = p.entry.id;
  if (p.told.empty()) {
    for (const DP_Player &o : s->players)
      if (o.confirmed || o.entry.id == p.entry.id) p.told.push_back(o.entry.id);
  }
  for (DPID id : p.told) {
    const DP_Player *o = DP_find_player(s, id);
    if (!o) continue;  // left since
    DPW_Entry &e = r.entries[r.entry_count++];
    e = o->entry;
    if (o->local) memcpy(e.key, p.join_key, DPW_KEY);
  }
  DP_send_sealed(s, p, r);
}

}  // namespace

void DPJ_on_enum_request(DP_Session *s, const DPW_Datagram &d, uint16_t src, uint32_t) {
  // Answered at once and remembered nowhere: the request is as large as
  // the answer, and the cookie in it is for the asker's port only.
  if (!s->open || !s->is_host || !DPW_guid_equal(d.guid, s->info.application)) return;
  DPW_Datagram r = DP_header(s, DPW_ENUM_REPLY);
  memcpy(r.nonce, d.nonce, DPW_NONCE);
  DPS_cookie(s->cookie_secret, s->instance, src, cookie_period(), r.cookie);
  DP_fill_info(s, &r);
  DP_send_to(s, src, r);
}

void DPJ_on_join_request(DP_Session *s, const DPW_Datagram &d, uint16_t src, uint32_t) {
  if (!ours(s, d) || !s->is_host) {
    DP_drop(s, src, DP_DROP_STRANGER);
    return;
  }
  if (!cookie_holds(s, d, src)) return;
  DPW_Datagram r = DP_header(s, DPW_JOIN_REPLY);
  memcpy(r.nonce, d.nonce, DPW_NONCE);
  DPS_cookie(s->cookie_secret, s->instance, src, cookie_period(), r.cookie);
  DP_fill_info(s, &r);
  r.result = s->players.size() >= s->info.max_players && DP_oldest_pending(s) == s->players.end()
                 ? DPERR_NONEWPLAYERS
                 : DP_OK;
  DP_send_to(s, src, r);
}

void DPJ_on_add_request(DP_Session *s, const DPW_Datagram &d, uint16_t src, uint32_t address) {
  if (!ours(s, d) || !s->is_host) {
    DP_drop(s, src, DP_DROP_STRANGER);
    return;
  }
  if (!cookie_holds(s, d, src)) return;
  auto again = std::find_if(s->players.begin(), s->players.end(),
                            [src](const DP_Player &p) { return !p.local && p.entry.port == src; });
  if (again != s->players.end()) {
    // A player who has joined does not ask again; a pending joiner asking
    // again with its key gets the same answer; with a new key it starts
    // afresh.
    bool same = sodium_memcmp(again->entry.key, d.key, DPW_KEY) == 0;
    if (again->confirmed) {
      if (!same) DP_drop(s, src, DP_DROP_UNASKED);  // the same: a repeat that crossed our answer
      return;
    }
    if (same) {
      send_add_reply(s, *again, d.nonce);
      return;
    }
    DP_forget_join(s, *again);
    s->players.erase(again);
  }
  if (!address_may_join(s, address)) {
    DP_drop(s, src, DP_DROP_BUSY);  // it asks again
    return;
  }
  bool known = key_known(s, d.key);
  if (known) DP_refuse(s, src, nullptr, DP_REFUSE_SAME_KEY, claimed(d.name));
  if (!known && s->players.size() >= s->info.max_players) {
    // A slot held by a joiner that never confirmed goes to this one.
    auto pending = DP_oldest_pending(s);
    if (pending != s->players.end()) {
      DP_forget_join(s, *pending);
      s->players.erase(pending);
    }
  }
  // A key pair of the host's for this join alone: whatever key the joiner
  // sends, the pair's keys are new.
  DP_Player p{};
  p.entry.port = src;
  p.address = address;
  memcpy(p.entry.key, d.key, DPW_KEY);
  uint8_t join_secret[DPW_KEY];
  crypto_kx_keypair(p.join_key, join_secret);
  bool paired = DP_pair_with(s, &p, p.join_key, join_secret);
  sodium_memzero(join_secret, sizeof join_secret);
  // Refused: a key the session knows (its keys with us are new all the
  // same), or no slot. The answer holds no slot, and the joiner's key is
  // kept only with a slot: a refused joiner asking again is no key reuse.
  HRESULT refused = known                                        ? DPERR_ACCESSDENIED
                    : s->players.size() >= s->info.max_players ? DPERR_NONEWPLAYERS
                                                               : DP_OK;
  if (!paired || !s->ledger.add(p.join_key, true) || (refused == DP_OK && !s->ledger.add(d.key, true))) {
    DP_drop(s, src, DP_DROP_MALFORMED);  // not a key, or past every key a session keeps
    return;
  }
  count_join(s, address);
  if (refused != DP_OK) {
    DPW_Datagram r = DP_header(s, DPW_ADD_REPLY);
    memcpy(r.key, p.join_key, DPW_KEY);
    memcpy(r.nonce, d.nonce, DPW_NONCE);
    r.result = refused;
    DP_send_sealed(s, p, r);
    return;
  }
  p.entry.id = DP_next_id(s);
  p.entry.order = s->next_order++;
  memcpy(p.entry.name, d.name, sizeof p.entry.name);
  p.confirmed = false;
  s->players.push_back(p);
  send_add_reply(s, s->players.back(), d.nonce);
}

// ---------------------------------------------------------------------------
// Joiner.
// ---------------------------------------------------------------------------

namespace {

// What an answer says, but for its cookie's period (a repeat across a
// period's end carries the next one).
void digest(const DPW_Datagram &d, uint8_t out[DPW_KEY]) {
  crypto_generichash_state h;
  crypto_generichash_init(&h, nullptr, 0, DPW_KEY);
  uint32_t result = uint32_t(d.result);
  crypto_generichash_update(&h, &d.kind, 1);
  crypto_generichash_update(&h, reinterpret_cast<const uint8_t *>(&result), 4);
  crypto_generichash_update(&h, d.cookie + 4, DPW_COOKIE - 4);
  crypto_generichash_update(&h, d.key, DPW_KEY);
  uint32_t fixed[3] = {d.info.max_players, d.info.flags, d.new_id};
  crypto_generichash_update(&h, reinterpret_cast<const uint8_t *>(fixed), sizeof fixed);
  crypto_generichash_update(&h, reinterpret_cast<const uint8_t *>(d.info.name), sizeof d.info.name);
  crypto_generichash_final(&h, out, DPW_KEY);
}

// The request an answer from src gives the nonce of: ours, from the
// host's port (the last JOIN_REQ or ADD_REQ), or none.
DPJ_Request *asked(DP_Session *s, const DPW_Datagram &d, uint16_t src) {
  DPJ_Joiner &j = s->join;
  if (j.state == DPJ_IDLE || src != s->host_port || !DPW_guid_equal(d.guid, s->instance)) return nullptr;
  for (DPJ_Request *r : {&j.join_req, &j.add_req})
    if (sodium_memcmp(d.nonce, r->nonce, DPW_NONCE) == 0) return r;
  return nullptr;
}

// An answer to one of our requests, from the host's port: true when it is
// the first (to be acted on). A repeat is ignored; a different one is
// refused and reported.
bool first_answer(DP_Session *s, DPJ_Request *r, const DPW_Datagram &d, uint16_t src) {
  if (!r) {
    DP_drop(s, src, DP_DROP_UNASKED);
    return false;
  }
  uint8_t print[DPW_KEY];
  digest(d, print);
  if (!r->answered) {
    r->answered = true;
    memcpy(r->answer, print, DPW_KEY);
    return true;
  }
  if (sodium_memcmp(print, r->answer, DPW_KEY) != 0) DP_refuse(s, src, nullptr, DP_REFUSE_TWO_HOSTS);
  return false;
}

// Sends the request of the joiner's state (a JOIN_REQ while asking, an
// ADD_REQ while adding) with its nonce and our cookie.
void ask(DP_Session *s, const char *name) {
  DPJ_Joiner &j = s->join;
  bool joining = j.state == DPJ_ASKING;
  DPW_Datagram req = DP_header(s, joining ? DPW_JOIN_REQ : DPW_ADD_REQ);
  memcpy(req.nonce, (joining ? j.join_req : j.add_req).nonce, DPW_NONCE);
  memcpy(req.cookie, j.cookie, DPW_COOKIE);
  if (req.kind == DPW_ADD_REQ) {
    memcpy(req.key, s->public_key, DPW_KEY);
    snprintf(req.name, sizeof req.name, "%s", name);
  }
  DP_send_to(s, s->host_port, req);
}

// One request and the first answer to it, taking fresh cookies as they
// come, within *left milliseconds in all (what it waited is taken off);
// DP_OK when an answer other than a fresh cookie came.
HRESULT request(DP_Session *s, std::unique_lock<std::mutex> &lock, DPJ_State state, const char *name,
                uint32_t *left) {
  DPJ_Joiner &j = s->join;
  DPJ_Request &r = state == DPJ_ASKING ? j.join_req : j.add_req;
  j.unopened = false;
  for (int tries = 0; tries < kCookieTries && *left > 0; tries++) {
    j.state = state;
    r = DPJ_Request{};
    randombytes_buf(r.nonce, DPW_NONCE);
    j.retry = false;
    ask(s, name);
    // The wait ends on the clock or after as many steps: what it used is
    // the larger of the two.
    const double start = PLAT_clock_seconds();
    uint32_t steps = 0;
    bool answered = DP_wait(s, lock, *left, [&r] { return r.answered; },
                            [s, name, &steps](uint32_t step) {
                              steps = step + 1;
                              if (step && step % kAskAgainSteps == 0) ask(s, name);
                            });
    const double ms = (PLAT_clock_seconds() - start) * 1000.0;
    const uint32_t used = std::max(steps, ms >= *left ? *left : ms > 0 ? uint32_t(ms) : 0u);
    *left -= std::min(*left, used);
    if (!answered) return DPERR_TIMEOUT;
    if (!j.retry) return DP_OK;
  }
  return DPERR_TIMEOUT;
}

// How long the next request may wait for its answer: a short while when
// other answerers are still to be asked after the one asked now.
uint32_t answer_wait(const DPJ_Joiner &j) {
  return j.next < j.answerers.size() ? kNextAnswererWaitMs : kAnswerWaitMs;
}

// Moves the join to the next answerer not asked yet (its port and cookie
// become the ones we ask with) and asks it to let us in (JOIN_REQ); DP_OK
// with its answer's result in the joiner's.
HRESULT ask_next(DP_Session *s, std::unique_lock<std::mutex> &lock, uint32_t *left) {
  DPJ_Joiner &j = s->join;
  const DP_Answerer &a = j.answerers[j.next++];
  s->host_port = a.port;
  memcpy(j.cookie, a.cookie, DPW_COOKIE);
  j.asked += (j.asked.empty() ? "" : ", ") + std::to_string(a.port);
  *left = answer_wait(j);
  return request(s, lock, DPJ_ASKING, "", left);
}

// Says on standard error why a join asked every answerer in vain, naming
// the ports asked: answers came that did not open under our keys, or none
// came at all.
void say_unjoined(const DPJ_Joiner &j, bool unopened) {
  if (unopened)
    fprintf(stderr,
            "dplay: no answer to our join opened under our keys (from port %s): a wrong password, or "
            "answers that did not come from the session's host\n",
            j.asked.c_str());
  else
    fprintf(stderr,
            "dplay: no answer to our join came (from port %s): the session's host has gone, or ports "
            "that answered our discovery without being its host\n",
            j.asked.c_str());
}

// Another port answering our discovery for a session that one port
// answers already: both cannot be its host (one who has heard the
// session's id answers for it, to stand in the middle of the join that
// asks him). Reported naming both ports and counted once a port, whichever
// came first; kept, so that a join that gets no opening answer from the
// first asks it too. The table holds every port of the range; one past it
// is dropped.
void another_answerer(DP_Session *s, DP_FoundSession &f, const DPW_Datagram &d, uint16_t src) {
  for (int i = 0; i < f.other_count; i++)
    if (f.others[i].port == src) {
      memcpy(f.others[i].cookie, d.cookie, DPW_COOKIE);
      return;
    }
  if (f.other_count >= DP_OTHER_ANSWERERS) {
    DP_drop(s, src, DP_DROP_UNASKED);
    return;
  }
  DP_Answerer &a = f.others[f.other_count++];
  a.port = src;
  memcpy(a.cookie, d.cookie, DPW_COOKIE);
  char detail[96];
  snprintf(detail, sizeof detail, "the session's discovery from ports %u (first) and %u", unsigned(f.port),
           unsigned(src));
  DP_refuse(s, src, nullptr, DP_REFUSE_TWO_HOSTS, detail);
}

// One ADD_REQ to the port we join through, under a key pair for this
// request alone (never one the host has seen), within *left milliseconds;
// *unopened is set when answers came from that port that our keys do not
// open.
HRESULT add_request(DP_Session *s, std::unique_lock<std::mutex> &lock, const char *name, uint32_t *left,
                    bool *unopened) {
  crypto_kx_keypair(s->public_key, s->secret_key);
  s->ledger.add(s->public_key);
  HRESULT hr = request(s, lock, DPJ_ADDING, name, left);
  if (s->join.unopened) *unopened = true;
  return hr;
}

}  // namespace

void DPJ_on_enum_reply(DP_Session *s, const DPW_Datagram &d, uint16_t src, uint32_t) {
  // Only while we enumerate, only an answer to our own nonce from a port
  // we asked; a session stays at the port that first answered for it, with
  // the cookie that came first.
  uint16_t first = 0, last = 0;
  DP_port_range(&first, &last);
  if (!s->enum_asked || sodium_memcmp(d.nonce, s->enum_nonce, DPW_NONCE) != 0 ||
      DP_real_seconds() > s->enum_until || src < first || src > last || src == s->port) {
    DP_drop(s, src, DP_DROP_UNASKED);
    return;
  }
  double now = PLAT_clock_seconds(), real = DP_real_seconds();
  // The session as this answer gives it, its port the first answerer.
  auto first_at = [&](DP_FoundSession &f) {
    f = DP_FoundSession{};
    f.instance = d.guid;
    f.port = src;
    f.info = d.info;
    memcpy(f.cookie, d.cookie, DPW_COOKIE);
    f.seen = now;
    f.heard = real;
  };
  for (DP_FoundSession &f : s->found)
    if (DPW_guid_equal(f.instance, d.guid)) {
      if (f.port == src) {
        f.info = d.info;
        f.seen = now;
        f.heard = real;
      } else if (real - f.heard > kAnswererGoneSeconds) {
        first_at(f);
      } else {
        another_answerer(s, f, d, src);
      }
      return;
    }
  if (s->found.size() < 64) first_at(s->found.emplace_back());
}

void DPJ_on_join_reply(DP_Session *s, const DPW_Datagram &d, uint16_t src, uint32_t) {
  DPJ_Request *r = asked(s, d, src);
  if (r != &s->join.join_req) r = nullptr;
  if (!first_answer(s, r, d, src)) return;
  memcpy(s->join.cookie, d.cookie, DPW_COOKIE);
  s->join.result = d.result;
  s->info = d.info;
}

void DPJ_on_cookie_reply(DP_Session *s, const DPW_Datagram &d, uint16_t src, uint32_t) {
  if (!first_answer(s, asked(s, d, src), d, src)) return;
  memcpy(s->join.cookie, d.cookie, DPW_COOKIE);
  s->join.retry = true;
}

void DPJ_on_add_reply(DP_Session *s, const uint8_t *bytes, size_t size, uint16_t src) {
  static thread_local std::vector<uint8_t> plain(DPW_MAX_DATAGRAM);
  DPJ_Joiner &j = s->join;
  if (j.state < DPJ_ADDING || src != s->host_port || size < DPW_HEADER + DPW_KEY) {
    DP_drop(s, src, DP_DROP_UNASKED);
    return;
  }
  // The host's key for our join heads the answer; our pair with it must
  // open the rest.
  const uint8_t *mix = s->has_password ? s->password_key : nullptr;
  DP_Player host{};
  size_t n = 0;
  if (DPW_pair_keys(s->public_key, s->secret_key, bytes + DPW_HEADER, host.pair.rx, host.pair.tx, mix))
    n = DPW_open(bytes, size, plain.data(), plain.size(), host.pair.rx);
  DPW_Datagram d;
  if (!n) {
    j.unopened = true;
    DP_drop(s, src, DP_DROP_SEAL);
    return;
  }
  if (DPW_parse(plain.data(), n, &d) != 0) {
    DP_drop(s, src, DP_DROP_MALFORMED);
    return;
  }
  DPJ_Request *r = asked(s, d, src);
  if (r != &j.add_req) r = nullptr;
  if (!first_answer(s, r, d, src)) return;
  host.pair.window.mark(d.seq);
  memcpy(j.host_key, d.key, DPW_KEY);
  j.result = d.result;
  j.new_id = d.new_id;
  if (d.result != DP_OK) return;
  // The roster: the host that answered is the one whose key opened this,
  // at the port we asked; everyone else's keys come from theirs.
  s->players.clear();
  bool host_named = false;
  for (int i = 0; i < d.entry_count; i++) {
    DP_Player p{};
    p.entry = d.entries[i];
    p.local = p.entry.id == d.new_id;
    if (p.local) {
      memcpy(p.entry.key, s->public_key, DPW_KEY);
    } else if (p.entry.is_host) {
      if (p.entry.port != src || sodium_memcmp(p.entry.key, d.key, DPW_KEY) != 0 || !s->ledger.add(d.key))
        continue;
      p.pair = host.pair;
      host_named = true;
    } else if (s->ledger.seen(p.entry.key) || !DP_pair_with(s, &p) || !s->ledger.add(p.entry.key)) {
      continue;
    }
    s->players.push_back(p);
    s->next_order = std::max(s->next_order, p.entry.order + 1);
  }
  if (!host_named) {
    s->players.clear();
    j.result = DPERR_CANTCREATEPLAYER;
    return;
  }
  j.state = DPJ_ADDED;
}

void DPJ_on_host_ping(DP_Session *s) {
  if (s->join.state == DPJ_ADDED) s->join.state = DPJ_CONFIRMED;
}

HRESULT DPJ_join(DP_Session *s, std::unique_lock<std::mutex> &lock, const DP_FoundSession &found) {
  s->instance = found.instance;
  s->info = found.info;
  s->join = DPJ_Joiner{};
  DPJ_Joiner &j = s->join;
  j.answerers.push_back(DP_Answerer{found.port, {}});
  memcpy(j.answerers[0].cookie, found.cookie, DPW_COOKIE);
  j.answerers.insert(j.answerers.end(), found.others, found.others + found.other_count);
  // One that says nothing (or only hands out fresh cookies) is passed over
  // for the next, and so is a refusal, which anyone may send: it ends the
  // join only when no one lets us in.
  HRESULT hr = DPERR_TIMEOUT, refused = DP_OK;
  uint32_t left = 0;
  while (hr != DP_OK && j.next < j.answerers.size()) {
    hr = ask_next(s, lock, &left);
    if (hr == DP_OK) hr = j.result;
    if (hr != DP_OK && hr != DPERR_TIMEOUT && refused == DP_OK) refused = hr;
  }
  if (hr != DP_OK && refused != DP_OK) hr = refused;
  if (hr == DPERR_TIMEOUT) say_unjoined(j, false);
  j.state = hr == DP_OK ? DPJ_IN : DPJ_IDLE;
  return hr;
}

HRESULT DPJ_add(DP_Session *s, std::unique_lock<std::mutex> &lock, const char *name, DPID *id) {
  DPJ_Joiner &j = s->join;
  if (j.state != DPJ_IN) return DPERR_INVALIDOBJECT;
  // Where the join stands, for a failed call to leave it as it found it.
  const uint16_t first_port = s->host_port;
  uint8_t first_cookie[DPW_COOKIE];
  memcpy(first_cookie, j.cookie, DPW_COOKIE);
  const size_t first_next = j.next;
  const std::string first_asked = j.asked;
  bool unopened = false;
  uint32_t left = answer_wait(j);
  HRESULT hr = add_request(s, lock, name, &left, &unopened);
  // No answer that opens under our keys: a wrong password, or a port that
  // answered our discovery without being the session's host (answers that
  // do not open, silence, or fresh cookies only). The other ports that
  // answered for the session are asked in turn before the join gives up;
  // a refusal to let us in ends it only when no one else does.
  HRESULT refused = DP_OK;
  while (hr == DPERR_TIMEOUT && j.next < j.answerers.size()) {
    HRESULT in = ask_next(s, lock, &left);
    if (in == DP_OK) in = j.result;
    if (in != DP_OK && in != DPERR_TIMEOUT && refused == DP_OK) refused = in;
    if (in != DP_OK) continue;
    // The last answerer waits as long for each request as the only one.
    if (j.next == j.answerers.size()) left = kAnswerWaitMs;
    hr = add_request(s, lock, name, &left, &unopened);
  }
  if (hr == DPERR_TIMEOUT) {
    say_unjoined(j, unopened);
    if (unopened && (s->has_password || (s->info.flags & DPSESSION_PASSWORDREQUIRED)))
      hr = DPERR_INVALIDPASSWORD;
    else if (refused != DP_OK)
      hr = refused;
  }
  if (hr == DP_OK) hr = j.result;
  if (hr != DP_OK) {
    s->players.clear();
    s->host_port = first_port;
    memcpy(j.cookie, first_cookie, DPW_COOKIE);
    j.next = first_next;
    j.asked = first_asked;
    j.state = DPJ_IN;
    return hr;
  }
  // The host keeps the slot only once we confirm with a sealed ping; its
  // ping back says everyone else has heard of us, so our messages reach
  // them.
  s->local_id = j.new_id;
  auto ping_host = [s] {
    for (DP_Player &p : s->players)
      if (p.entry.is_host && !p.local) DP_send_sealed(s, p, DP_header(s, DPW_PING));
  };
  for (DP_Player &p : s->players) p.missed_rounds = 0;
  ping_host();
  bool acked = DP_wait(s, lock, kAnswerWaitMs, [s] { return s->join.state == DPJ_CONFIRMED; },
                       [&ping_host](uint32_t step) {
                         if (step && step % kAskAgainSteps == 0) ping_host();
                       });
  if (!acked) {
    s->local_id = 0;
    s->players.clear();
    j.state = DPJ_IN;
    return DPERR_TIMEOUT;
  }
  *id = s->local_id;
  return DP_OK;
}
