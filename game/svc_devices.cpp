// CD music, force feedback, the motion platform and network play as the
// game core calls them. None of these devices exists on this platform:
// each call does nothing and returns what the device's absence means
// (PlayCdTrack -1, no network game, no force effects).

#include <cstdio>

#include "game_start_public.h"
#include "svc_public.h"

int NetGameActive;
void *MainWindow;

int StopCd() {
  GAME_trace("StopCd");
  return 0;
}
int PlayCdTrack(int) {
  GAME_not_built("CD music: not built yet, no track plays");
  return -1;
}
int UpdateCd() { return 0; }

// No mixer: the read returns 0 and the write changes nothing.
int GetCdVolume(int, int) {
  GAME_not_built("mixer volumes: not built yet, volumes are neither read nor restored");
  return 0;
}
int SetCdVolume(int, int) {
  GAME_trace("SetCdVolume");
  return 0;
}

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

int MotionPortOpen() {
  GAME_trace("MotionPortOpen");
  std::fprintf(stderr, "Krovane: motion platform: no serial port on this platform (base 0x%X)\n",
               unsigned(MotionPortBase));
  return 0;
}

int NetUpdate() { return 0; }
int NetCleanup() {
  GAME_trace("NetCleanup");
  NetGameActive = 0;
  return 0;
}
int NetCheckGameOver() { return 0; }
int NetSendPosition(const float *, const float *) { return 0; }
