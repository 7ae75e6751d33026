// Force feedback and network play as the game core calls them (the motion
// platform is in svc_motion.cpp). Neither device exists on this platform
// yet: each call does nothing and returns what the device's absence means
// (no network game, no force effects). CD music and the mixer are in svc_cd.cpp.

#include <cstdio>

#include "game_start_public.h"
#include "svc_public.h"

int NetGameActive;
void *MainWindow;

int ForceFeedbackInit() {
  GAME_trace("ForceFeedbackInit");
  GAME_not_built("force feedback: not built yet, no effect is felt");
  return 0;
}
int ForceLoadProject(const char *) { return 0; }
int ForceCreateEffect(const char *, int) { return 0; }
int ForceReleaseProject() { return 0; }
int ForceFeedbackShutdown() {
  GAME_trace("ForceFeedbackShutdown");
  return 0;
}
int ForceEffectStart(int) { return 0; }
int ForceEffectPlay(int slot, float gain) {
  char text[48];
  std::snprintf(text, sizeof text, "ForceEffectPlay %d %.1f", slot, double(gain));
  GAME_trace(text);
  return 0;
}
int SetForceStrength(int) { return 0; }
int ForceActivate(void *, unsigned, uintptr_t, intptr_t) { return 0; }

int NetUpdate() { return 0; }
int NetCleanup() {
  GAME_trace("NetCleanup");
  NetGameActive = 0;
  return 0;
}
int NetCheckGameOver() { return 0; }
int NetSendPosition(const float *, const float *) { return 0; }
