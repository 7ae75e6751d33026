// The game-core services that the start-up, the frame and the level switch
// call and that are built with their own modules: object paths, tracks,
// the network game's nuke. Here each does what those
// calls need and no more; what cannot happen says so.

#include <cstdio>

#include "game_public.h"
#include "game_start_public.h"
#include "lvl_public.h"
#include "rx_db_public.h"

int UpdatePaths() {
  GAME_not_built("object paths: not built yet, nothing follows a path");
  return 0;
}
// A trail leaves the world as every object does.
int TrailDelete(RX_OBI *obi) {
  GAME_trace("TrailDelete");
  return RemoveObject(obi);
}

// A level's tracks are read by the track module; without it no metatrack
// can be loaded, which is a failure of the level change.
int LoadMetatracks(int level) {
  GAME_trace("LoadMetatracks");
  std::fprintf(stderr, "Krovane: the tracks of level %d cannot be loaded: no track reader\n", level);
  return 0;
}
int FreeMetatracks(int) {
  GAME_trace("FreeMetatracks");
  return 0;
}

int FreeTrackRecorder() {
  GAME_not_built("track recorder: not built yet, nothing was recorded");
  return 0;
}

int LoadNuke() {
  GAME_trace("LoadNuke");
  GAME_not_built("nuke: not built yet, network games have no nuke");
  return 0;
}
int UnloadNuke() { return 0; }
