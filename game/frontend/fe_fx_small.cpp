// Small helpers of the effects: the running average, the delayed random
// explosion and the debug lists of materials and textures.

#include <cstdio>

#include "fe_fx_public.h"
#include "fe_fx_screen.h"
#include "g_trigger.h"
#include "plat_public.h"
#include "rx_mtl_public.h"
#include "rx_public.h"
#include "rx_txr_public.h"
#include "win32.h"

// Holds three separate helpers: a running average, a delayed explosion and two debug lists.
// RunningAverageInit must come before RunningAveragePush; it fills the ring with a starting value
// so early averages are not pulled down, and sets the index to the last slot so the first push
// writes slot 0.
void RunningAverageInit(RunningAverage *ring, float value, int n) {
  if (!ring) return;
  if (n < 1) n = 1;
  if (n > RUNNING_AVERAGE_MAX) n = RUNNING_AVERAGE_MAX;
  for (int i = 0; i < n; i++) ring->values[i] = value;
  ring->n = n;
  ring->sum = float(n) * value;
  ring->index = n - 1;
}

float RunningAveragePush(RunningAverage *ring, float value) {
  if (!ring || ring->n < 1) return value;
  ring->index = ring->index + 1 >= ring->n ? 0 : ring->index + 1;
  // Only the difference from the oldest value is added, so no loop is needed: four values of 2 sum
  // to 8, and pushing 6 gives 12 and an average of 3.
  ring->sum += value - ring->values[ring->index];
  ring->values[ring->index] = value;
  return ring->sum / float(ring->n);
}

int RandomExplosionTrigger(TriggerRecord *t, int) {
  float at[3];
  for (int a = 0; a < 3; a++)
    at[a] = t->Point[a] + (t->Extent[a] - t->Point[a]) * float(PLAT_rand()) / 32767.0f;
  SpawnAnimExplosion(at, 1000.0f, 1);
  return 0;  // once
}

int ScheduleRandomExplosion(const float box[6], float delay, int arg) {
  if (!box) return 0;
  TriggerRecord t{};
  t.Type = 2;
  t.Start = delay;
  t.End = 1000000.0f;
  t.User[0] = uint32_t(arg);
  // Splits the min and max pairs: y, axis 1, reads box[2] and box[3]. Extent thus holds the far
  // corner, not a size, as the trigger's interpolation expects.
  for (int a = 0; a < 3; a++) {
    t.Point[a] = box[2 * a];
    t.Extent[a] = box[2 * a + 1];
  }
  t.Callback = RandomExplosionTrigger;
  return AddTrigger(&t);
}

int ListMaterials() {
  int i = 0;
  RX_Mtl *m = nullptr;
  for (RX_mtl_inq_first(&m); m; RX_mtl_inq_next(m, &m)) {
    char name[RX_NAME_SIZE] = "";
    RX_mtl_inq_name(m, name);
    // The 32 spare bytes hold the number, separators and newline around the name.
    char line[RX_NAME_SIZE + 32];
    std::snprintf(line, sizeof line, "%d : %s\n", i++, name);
    OutputDebugStringA(line);
  }
  return i;
}

int ListTextures() {
  int i = 0;
  RX_Txr *t = nullptr;
  for (RX_txr_inq_first(&t); t; RX_txr_inq_next(t, &t)) {
    char name[RX_NAME_SIZE + 1] = "";
    RX_txr_inq_name(t, name);
    char line[RX_NAME_SIZE + 32];
    std::snprintf(line, sizeof line, "TEXTURE %d : %s\n", i++, name);
    OutputDebugStringA(line);
  }
  return i;
}
