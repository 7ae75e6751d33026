// Network play as the game core calls it (force feedback is in
// svc_force.cpp, the motion platform in svc_motion.cpp). The update, the
// position record and the clean-up are the network modules' (netplay_*);
// the game-over test is still missing: it reports that the game goes on.
// CD music and the mixer are in svc_cd.cpp.

#include <cstdio>

#include "game_start_public.h"
#include "svc_public.h"

int NetGameActive;
void *MainWindow;

int NetCheckGameOver() { return 0; }
