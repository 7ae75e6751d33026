// Path key files (".mmm") from arbitrary bytes: the count and every key are
// hostile. Whatever loads is played for a few ticks of different lengths
// on an object, over two passes, and freed. The reader says why it refused
// a file on standard error, where the sanitizers' reports go too
// (-close_fd_mask=2 quietens a campaign without losing them).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "g_path.h"
#include "game_start_public.h"
#include "game_test_support.h"
#include "rx_db_public.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static RX_OBI *object = [] {
    game_test::StartToolkit();
    RX_OBD *d = nullptr;
    RX_obd_open("FUZZBOAT", &d);
    RX_obd_close(d);
    RX_OBI *o = nullptr;
    RX_obi_instance(d, &o);
    return o;
  }();
  std::vector<uint8_t> file(data, data + size);
  PathFollower *f = nullptr;
  if (NewPath(&f) != 0) return 0;
  LoadPathKeysBuffer(f, file.data(), file.size(), "fuzz.mmm");
  SetPathObject(f, object);
  SetPathLoop(f, 2);
  SetPathPlaying(f, 1);
  GameClock = PreviousGameClock = 0.0f;
  for (float dt : {0.0f, 0.016f, 0.5f, 3.0f, 1e6f}) {
    PreviousGameClock = GameClock;
    GameClock += dt;
    UpdatePaths();
  }
  DeletePath(f);
  return 0;
}
