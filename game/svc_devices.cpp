// Network play as the game core calls it (force feedback is in
// svc_force.cpp, the motion platform in svc_motion.cpp). It does not exist
// on this platform yet: each call does nothing and returns what its absence
// means (no network game). CD music and the mixer are in svc_cd.cpp.

#include <cstdio>

#include "game_start_public.h"
#include "svc_public.h"

int NetGameActive;
void *MainWindow;

int NetUpdate() { return 0; }
int NetCleanup() {
  GAME_trace("NetCleanup");
  NetGameActive = 0;
  return 0;
}
int NetCheckGameOver() { return 0; }
int NetSendPosition(const float *, const float *) { return 0; }
