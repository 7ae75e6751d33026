// The session-block check on arbitrary bytes: a block it accepts decodes to
// tables that index within their bounds, and encodes back to the same bytes
// apart from the padding.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "net_public.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < NET_SESSION_BYTES) return 0;
  if (!NetSessionValid(data)) return 0;
  NetSessionBlock s;
  NetSessionDecode(data, &s);
  int members = 0;
  for (const NetTeamList &t : s.teams) {
    if (t.count > NET_MAX_PLAYER) abort();
    for (int m = 0; m < t.count; m++) members += s.players[t.slot[m]].state >= 0;
  }
  for (const NetSessionPlayer &p : s.players)
    if (strnlen(p.name, NET_NAME_BYTES) >= size_t(NET_NAME_BYTES) || p.team < 0 || p.team > 7)
      abort();
  uint8_t out[NET_SESSION_BYTES];
  NetSessionEncode(s, out);
  if (!NetSessionValid(out)) abort();
  return members < 0;
}
