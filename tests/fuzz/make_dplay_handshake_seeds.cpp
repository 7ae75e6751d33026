// Writes the seeds of fuzz_dplay_handshake: real handshakes between a host
// and a joiner of the DirectPlay stand-in on the tests' wire, each
// recorded as the input that replays it (dplay_handshake_harness.h).
//
//   build/debug/tests/platform/dplay/make_dplay_handshake_seeds tests/fuzz/corpus/dplay_handshake
//
// (built with the tests of tests/platform/dplay/, beside the harness)
//
// The random generator and the clock are fixed, so every run writes the
// same bytes; test_platform_dplay_handshake checks that the committed
// seeds are these.
#include <cstdio>
#include <string>
#include <vector>

#include "dplay_handshake_harness.h"

int main(int argc, char **argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: make_dplay_handshake_seeds <corpus directory>\n");
    return 2;
  }
  for (const DPH_Seed &seed : DPH_seeds()) {
    std::vector<uint8_t> input;
    DPH_Outcome o = DPH_record(seed.script, &input);
    std::string path = std::string(argv[1]) + "/" + seed.name;
    FILE *f = fopen(path.c_str(), "wb");
    if (!f || fwrite(input.data(), 1, input.size(), f) != input.size() || fclose(f) != 0) {
      fprintf(stderr, "make_dplay_handshake_seeds: cannot write %s\n", path.c_str());
      return 1;
    }
    printf("%s: %zu bytes; open 0x%08X, create 0x%08X, rosters %d/%d, messages %d/%d%s\n", seed.name,
           input.size(), unsigned(o.open), unsigned(o.create), o.host_roster, o.joiner_roster, o.host_messages,
           o.joiner_messages, o.joiner_hosts ? ", the joiner hosts" : "");
  }
  return 0;
}
