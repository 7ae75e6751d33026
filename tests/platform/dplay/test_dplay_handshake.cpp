// The seeds of fuzz_dplay_handshake are real handshakes: each committed
// file is what recording its script writes today, and replayed it ends as
// the recording did, past the host's cookie and the pair's seal. A change
// to the handshake that leaves them behind fails here, and
// make_dplay_handshake_seeds writes them anew.
#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "dplay.h"
#include "dplay_handshake_harness.h"

void PrintTo(const DPH_Outcome &o, std::ostream *os) {
  char text[160];
  snprintf(text, sizeof text, "{open 0x%08X, create 0x%08X, rosters %d/%d, messages %d/%d, joiner hosts %d}",
           unsigned(o.open), unsigned(o.create), o.host_roster, o.joiner_roster, o.host_messages,
           o.joiner_messages, int(o.joiner_hosts));
  *os << text;
}

namespace {

std::vector<uint8_t> read_seed(const std::string &name) {
  std::vector<uint8_t> bytes;
  std::string path = std::string(KROVANE_HANDSHAKE_SEEDS) + "/" + name;
  if (FILE *f = fopen(path.c_str(), "rb")) {
    int c;
    while ((c = fgetc(f)) != EOF) bytes.push_back(uint8_t(c));
    fclose(f);
  }
  return bytes;
}

// How each recording ends: {open, create, host's roster, joiner's roster,
// messages the host's game and the joiner's got, whether the joiner hosts}.
const struct {
  const char *name;
  DPH_Outcome outcome;
} kExpected[] = {
    // The host hears of the joiner and gets its two messages; the joiner
    // gets the host's two.
    {"join", {DP_OK, DP_OK, 2, 2, 3, 2, false}},
    {"join_password", {DP_OK, DP_OK, 2, 2, 2, 1, false}},
    // The host's answer does not open under the joiner's password: the
    // joiner stays pending on the host, and its game hears nothing.
    {"join_wrong_password", {DP_OK, DPERR_INVALIDPASSWORD, 2, 0, 0, 0, false}},
    {"join_full", {DPERR_NONEWPLAYERS, 1, 1, 0, 0, 0, false}},
    // The cookie went stale while the joiner waited: a fresh one, then in.
    {"join_stale_cookie", {DP_OK, DP_OK, 2, 2, 2, 0, false}},
    // Every datagram twice: each message counts once; the joiner leaves.
    {"join_repeated", {DP_OK, DP_OK, 1, 0, 3, 0, false}},
    // The host leaves after its message: the joiner hosts alone.
    {"join_host_leaves", {DP_OK, DP_OK, 0, 1, 0, 3, true}},
    // A third player in the roster: the joiner pairs with it too; the host
    // hears of both joiners and gets the message to everyone.
    {"join_third_player", {DP_OK, DP_OK, 3, 3, 3, 1, false}},
    // A port that answered the discovery first hands out fresh cookies
    // only: the joiner passes it over and joins the host.
    {"join_past_an_impostor", {DP_OK, DP_OK, 2, 2, 2, 1, false}},
};

}  // namespace

TEST(DplayHandshakeSeeds, AreTodaysRecordingsAndReplayAsRecorded) {
  ASSERT_EQ(DPH_seeds().size(), std::size(kExpected));
  for (size_t i = 0; i < std::size(kExpected); i++) {
    const DPH_Seed &seed = DPH_seeds()[i];
    ASSERT_STREQ(seed.name, kExpected[i].name);
    std::vector<uint8_t> recorded;
    EXPECT_EQ(DPH_record(seed.script, &recorded), kExpected[i].outcome) << seed.name;
    std::vector<uint8_t> committed = read_seed(seed.name);
    EXPECT_TRUE(committed == recorded)
        << seed.name << ": the committed seed (" << committed.size() << " bytes) is not today's recording ("
        << recorded.size() << " bytes); write them anew with <build>/tests/platform/dplay/"
        << "make_dplay_handshake_seeds tests/fuzz/corpus/dplay_handshake";
    EXPECT_EQ(DPH_replay(committed.data(), committed.size()), kExpected[i].outcome) << seed.name;
  }
}
