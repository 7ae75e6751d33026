// The join handshake and the seal of the DirectPlay stand-in, host and
// joiner both, on arbitrary datagrams: each input is a run of the two on
// the tests' wire (dplay_handshake_harness.h), whose frames reach the
// host's and the joiner's handling of discovery, cookies, join requests
// and answers, sealed datagrams and the replay window. Its seeds are real
// handshakes, so that a mutation starts past the cookie and the seal.
#include <cstdint>
#include <cstdlib>

#include "dplay.h"
#include "dplay_handshake_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  DPH_Outcome o = DPH_replay(data, size);
  // Whatever comes, a roster holds no more than a session's players.
  if (o.host_roster > int(NET_DPLAY_MAX_PLAYERS) || o.joiner_roster > int(NET_DPLAY_MAX_PLAYERS)) abort();
  return 0;
}
