// Stand-ins for the callees of the tracks and the editor: see
// g_track_stubs.h. The tank ground follower is the units' (game/units).

#include "g_track_stubs.h"

#include <cmath>
#include <string>

#include "game_public.h"
#include "game_start_public.h"
#include "rx_db_public.h"
#include "rx_geo_public.h"

namespace {
std::string dialog_answer;
bool dialog_has_answer;
}  // namespace

void FE_test_file_dialog_answer(const char *name) {
  dialog_has_answer = name != nullptr;
  dialog_answer = name ? name : "";
}

int OpenTrackFileDialog(const char *, const char *, const char *, TrackFileDialogFn callback) {
  GAME_not_built("file dialog: not built yet, it answers at once");
  if (callback) callback(dialog_has_answer ? dialog_answer.c_str() : nullptr);
  return 1;
}
int DrawTrackFileDialog() { return 0; }
int TrackFileDialogKeys(int, int) { return 1; }
