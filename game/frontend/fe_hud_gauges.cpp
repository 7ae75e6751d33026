// The HUD's gauges: the throttle and speed needles, the throttle bar, the
// energy bar and the compass, set every frame from the player's state by
// turning the model's parts and rewriting its colour slots.

#include <cmath>
#include <initializer_list>

#include "fe_hud_groups.h"
#include "fe_hud_local.h"
#include "fe_switch_public.h"
#include "g_player.h"
#include "game_public.h"
#include "game_start_public.h"
#include "rx_db_public.h"

namespace {

// Radians from rest to the end of the normal range: 0.4119 + 0.4433 = 0.8552, where
// HudSpeedAngle's upper range begins.
constexpr float HUD_NEEDLE_SPAN = 0.44331363f;
constexpr float HUD_NEEDLE_STOP = 1.0334187f;
constexpr float HUD_PLAY = 0.08726647f;      // 5 degrees
constexpr float HUD_SEGMENT_ARC = 0.17453294f;  // 10 degrees
constexpr float HUD_GREEN[4] = {0.5f, 1.0f, 0.0f, 0.5f};
constexpr float HUD_RED[4] = {1.0f, 0.0f, 0.0f, 0.5f};

void hud_face_alpha(int face, float a) { HudGroupAlpha(HudFaceGroup(face).slot, a); }

void hud_throttle(const HudGaugeInput &in, HudState *s) {
  // The sign is turned round, so a negative throttle value swings the needle up from rest and
  // lights the forward faces.
  float a = HudThrottleAngle(-in.throttle);
  if (s->throttle_needle) RX_obi_set_rotation_z(s->throttle_needle, a);
  for (int f : HUD_THROTTLE_FRAMES) hud_face_alpha(f, 0.1f);
  HudGroupRgba(HudFaceGroup(HUD_THROTTLE_RED).slot, HUD_RED[0], HUD_RED[1], HUD_RED[2], 0.1f);
  float d = a - HUD_NEEDLE_REST;
  bool forward = d >= 0.0f;
  const int *faces = forward ? HUD_THROTTLE_FORWARD : HUD_THROTTLE_REVERSE;
  int count = forward ? 3 : 2;
  float alpha[3];
  // Within the 5 degrees of play alpha is left unfilled, so the faces must not be written.
  if (HudThrottleSegments(std::fabs(d), count, alpha))
    for (int i = 0; i < count; i++) hud_face_alpha(faces[i], alpha[i]);
}

void hud_energy(const HudGaugeInput &in) {
  float rgb[3], alpha[HUD_ENERGY_SEGMENTS];
  int lit = HudEnergyBar(in.energy, in.max_energy, in.clock, rgb, alpha);
  for (int f : HUD_ENERGY_FRAMES) HudGroupRgb(HudFaceGroup(f).slot, rgb[0], rgb[1], rgb[2]);
  float n = in.max_energy > 0.0f ? HUD_ENERGY_SEGMENTS * in.energy / in.max_energy : 0.0f;
  for (int i = 0; i < HUD_ENERGY_SEGMENTS; i++) {
    const HudGroupRow row = HudFaceGroup(HUD_ENERGY_FIRST_SEGMENT + i);
    const int16_t *g = row.slot;
    // Only full segments take the new bar colour; the others change alpha alone and keep the
    // colour they had.
    if (lit && i < int(n))
      HudGroupRgba(g, rgb[0], rgb[1], rgb[2], alpha[i]);
    else
      HudGroupAlpha(g, alpha[i]);
  }
}

void hud_compass(const HudGaugeInput &in, HudState *s) {
  if (s->compass_ring) RX_obi_set_rotation_z(s->compass_ring, -in.heading);
  for (RX_OBI *letter : {s->letter_n, s->letter_w, s->letter_s, s->letter_e})
    if (letter) RX_obi_set_rotation_z(letter, in.heading);
}

}  // namespace

// A clock of 0.3 gives 1, on; 0.6 gives 2, off. Testing != 0 also catches the -1 that an odd
// negative number leaves.
int HudBlinkOn(float clock) { return int(std::floor(4.0f * clock)) % 2 != 0; }

// Above 32767 the needle jumps from 0.8552 to the stop. Full reverse comes to 0.4119 - 0.4433,
// below zero, and is held at 0.
float HudThrottleAngle(float t) {
  if (t > 32767.0f) return HUD_NEEDLE_STOP;
  float a = HUD_NEEDLE_REST + t * HUD_NEEDLE_SPAN / 32767.0f;
  return a < 0.0f ? 0.0f : a;
}

// From 110 to 115 the needle holds at 0.8552; above that it creeps to the stop at 330: 222.5 gives
// k = 0.5 and about 0.9443.
float HudSpeedAngle(float v) {
  if (v > 115.0f) {
    float k = (v - 115.0f) / 215.0f;
    float a = 0.8552113f + (k < 1.0f ? k : 1.0f) * 0.17820734f;
    return a < HUD_NEEDLE_STOP ? a : HUD_NEEDLE_STOP;
  }
  if (v > 110.0f) v = 110.0f;
  if (v < -110.0f) v = -110.0f;
  float a = HUD_NEEDLE_REST + v * HUD_NEEDLE_SPAN / 110.0f;
  return a < 0.0f ? 0.0f : a;
}

int HudThrottleSegments(float d, int count, float alpha[3]) {
  if (!(d > HUD_PLAY) || count < 1 || count > 3) return 0;
  static const float steps[3] = {0.65f, 0.9f, 1.15f};
  float k = (d - HUD_PLAY) / HUD_SEGMENT_ARC;
  // The cap keeps whole at 2 or less, so a third segment ends at 0.9 + 0.99 * 0.25 = 1.1475.
  if (k > 2.99f) k = 2.99f;
  int whole = int(k);
  if (whole > count) whole = count;
  for (int i = 0; i < whole; i++) alpha[i] = steps[i];
  float part = (k - int(k)) * 0.25f;
  float next = whole > 0 ? steps[whole - 1] + part : 0.4f + part;
  for (int i = whole; i < count; i++) alpha[i] = next;
  return 1;
}

// Energy 45 of 100 makes n = 5.4: five segments at 1.05, the sixth at 0.1 + 0.4 * 0.95 = 0.48, the
// rest at 0.1. Below five segments the whole bar blinks with the clock; a maximum of zero counts
// as empty.
int HudEnergyBar(float energy, float max_energy, float clock, float rgb[3], float alpha[12]) {
  float f = max_energy > 0.0f ? energy / max_energy : 0.0f;
  float n = HUD_ENERGY_SEGMENTS * f;
  for (int c = 0; c < 3; c++) rgb[c] = HUD_RED[c] + f * (HUD_GREEN[c] - HUD_RED[c]);
  int lit = n >= 5.0f || HudBlinkOn(clock);
  int whole = int(n);
  for (int i = 0; i < HUD_ENERGY_SEGMENTS; i++) {
    if (!lit)
      alpha[i] = 0.1f;
    else if (i < whole)
      alpha[i] = 1.05f;
    else if (i == whole)
      alpha[i] = 0.1f + (n - float(whole)) * 0.95f;
    else
      alpha[i] = 0.1f;
  }
  return lit;
}

void HudGaugeInputRead(HudGaugeInput *in) {
  in->throttle = float(PlayerThrottleInput()) * PlayerState.ThrustScale + PlayerState.BoostOffset;
  in->speed = PlayerState.ForwardSpeed;
  in->energy = float(PlayerState.Energy);
  in->max_energy = float(PlayerState.MaxEnergy);
  in->heading = PlayerState.Orientation[1];
  in->clock = GameClock;
}

// Layout 3 drives every gauge, layout 2 the compass alone; in other layouts, or while the HUD is
// hidden, the parts are left as they were.
int UpdateHud3D(RX_OBI *, void *) {
  HudState *s = HudStateRecord();
  if (!s || !HudShown) return 0;
  HudGaugeInput in;
  HudGaugeInputRead(&in);
  int layout = GetHudLayout();
  if (layout == 3) {
    hud_throttle(in, s);
    if (s->speed_needle) RX_obi_set_rotation_z(s->speed_needle, HudSpeedAngle(in.speed));
    hud_energy(in);
  }
  if (layout == 2 || layout == 3) hud_compass(in, s);
  return 0;
}
