// The colour pulse: the HUD's colour slot 0 blends between red and blue
// every half second, and the radar draws its kind-32 markers in it. The
// effect is a state record on an instance of the empty definition HUD3D.

#include <cstring>

#include "fe_hud_local.h"
#include "fe_hud_public.h"
#include "game_public.h"
#include "game_start_public.h"
#include "rx_db_public.h"

namespace {

constexpr float HUD_PULSE_A[4] = {1.0f, 0.0f, 0.0f, 0.75f};
constexpr float HUD_PULSE_B[4] = {0.0f, 0.0f, 1.0f, 0.75f};
constexpr float HUD_PULSE_HALF = 0.5f;
constexpr int HUD_PULSE_TAG = 0x10000;

struct HudPulse {
  double header;  // 1e21
  int direction;  // 1: from A to B
  float start;
};

// Without the HUD's slots the pulse keeps its own colour.
float hud_pulse_colour[4] = {HUD_PULSE_A[0], HUD_PULSE_A[1], HUD_PULSE_A[2], HUD_PULSE_A[3]};

// Slot 0 while the HUD model lives (its lists hold the slots).
float *hud_pulse_slot() { return HudStateRecord() ? HudSlot(0) : nullptr; }

void hud_pulse_set(const float c[4]) {
  std::memcpy(hud_pulse_colour, c, sizeof hud_pulse_colour);
  if (float *slot = hud_pulse_slot()) std::memcpy(slot, c, sizeof hud_pulse_colour);
}

int hud_pulse_frame(RX_OBI *, void *data) {
  auto *p = static_cast<HudPulse *>(data);
  if (!IsGameStateRecord(p)) return 0;
  HudPulseStep(&p->direction, &p->start, GameClock);
  return 0;
}

}  // namespace

void HudPulseStep(int *direction, float *start, float now) {
  const float *from = *direction == 1 ? HUD_PULSE_A : HUD_PULSE_B;
  const float *to = *direction == 1 ? HUD_PULSE_B : HUD_PULSE_A;
  float c[4];
  if (now - *start > HUD_PULSE_HALF) {
    hud_pulse_set(to);
    *start = now;
    *direction = *direction == 1 ? 0 : 1;
    return;
  }
  float t = (now - *start) / HUD_PULSE_HALF;
  for (int i = 0; i < 4; i++) c[i] = from[i] + t * (to[i] - from[i]);
  hud_pulse_set(c);
}

void HudPulseColour(float out[4]) {
  const float *slot = hud_pulse_slot();
  std::memcpy(out, slot ? slot : hud_pulse_colour, sizeof hud_pulse_colour);
}

int StartColourPulse(int kind) {
  if (kind != 32) return -1;
  RX_OBI *obi = nullptr;
  if (RX_obi_instance_by_name("HUD3D", &obi) != 0 || !obi) return -1;
  auto *p = static_cast<HudPulse *>(NewGameStateRecord(sizeof(HudPulse)));
  if (!p) return -1;
  p->direction = 1;
  p->start = GameClock;
  RX_obi_set_callback_data(obi, int(sizeof(HudPulse)), p);
  RX_obi_set_callback(obi, hud_pulse_frame);
  if (MainScene) RX_scn_add_object(MainScene, obi);
  RX_obi_set_user_tag(obi, HUD_PULSE_TAG);
  return 0;
}
