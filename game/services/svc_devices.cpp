// Network play as the game core calls it (force feedback is in
// svc_force.cpp, the motion platform in svc_motion.cpp). The update, the
// position record, the clean-up and the game-over test are the network
// modules' (netplay_*).
// CD music and the mixer are in svc_cd.cpp.

#include <cstdio>

#include "game_start_public.h"
#include "svc_public.h"

int NetGameActive;
void *MainWindow;

