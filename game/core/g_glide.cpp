// COM for the main thread and the Glide screen: switching the board's 3D
// output on and off, its screen size and free texture memory, and gamma,
// which is handed to the board once, at the start of the next frame.

#include <cstdint>

#include "game_start_public.h"
#include "glide.h"
#include "lvl_public.h"
#include "win32.h"

float PendingGamma = -1.0f;

int ComStart() {
  GAME_trace("ComStart");
  return CoInitialize(nullptr) < 0 ? 0 : 1;
}

int ComEnd() {
  GAME_trace("ComEnd");
  CoUninitialize();
  return 0;
}

// A windowed board (type 1) shares the screen with the desktop and has no
// output to switch; every other board is activated or deactivated.
int GlideActivate(int on) {
  GAME_trace(on ? "GlideActivate 1" : "GlideActivate 0");
  GrHwConfiguration hw{};
  if (!grSstQueryHardware(&hw) || hw.num_sst < 1) return 0;
  if (hw.SSTs[0].type == GR_SSTTYPE_SST96) return 0;
  return grSstControl(on ? GR_CONTROL_ACTIVATE : GR_CONTROL_DEACTIVATE) ? 1 : 0;
}

int GetScreenSize(int *width, int *height) {
  int w = int(grSstScreenWidth());
  int h = int(grSstScreenHeight());
  if (width) *width = w;
  if (height) *height = h;
  return 0;
}

int FreeTextureMemory() { return int(guTexMemQueryAvail(GR_TMU0)); }

int SetGamma(float value) {
  PendingGamma = value;
  return 0;
}

int ApplyGamma() {
  if (!(PendingGamma >= 0.0f)) return 0;
  grGammaCorrectionValue(PendingGamma);
  PendingGamma = -1.0f;
  return 1;
}
