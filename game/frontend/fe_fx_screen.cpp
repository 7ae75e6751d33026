// Screen, fog, light and material effects: see fe_fx_screen.h.

#include "fe_fx_screen.h"

#include <cstdio>
#include <cstring>

#include "fe_mission_text.h"
#include "fe_public.h"
#include "g_math.h"
#include "game_start_public.h"
#include "rx_lsr_public.h"
#include "rx_mtl_public.h"

// Runs timed colour effects on the screen, fog, ambient light and materials. A start call fills a
// global record and stamps it with GameClock; EffectsUpdate then steps the records once a tick and
// passes the results to the fog, the light, the materials and the 2D queue. The screen, fog and
// light effects have one record each, so a new start replaces the one running, while material
// flashes take slots from a table. EffectsReset puts them all back to idle.
ScreenFlashRecord ScreenFlash;
FogFlashRecord FogFlash;
LightFadeRecord LightFade;
int LightFadeActive;
// The slots are written out because a zeroed slot would have phase 0, which is FX_FADE_IN and
// counts as in use. The list has 25 entries; if MTL_FLASH_SLOTS grows, it must grow too.
MaterialFlashSlot MaterialFlashes[MTL_FLASH_SLOTS] = {
#define FX_FREE {nullptr, {}, -1, 0, {}, {}}
    FX_FREE, FX_FREE, FX_FREE, FX_FREE, FX_FREE, FX_FREE, FX_FREE, FX_FREE, FX_FREE,
    FX_FREE, FX_FREE, FX_FREE, FX_FREE, FX_FREE, FX_FREE, FX_FREE, FX_FREE, FX_FREE,
    FX_FREE, FX_FREE, FX_FREE, FX_FREE, FX_FREE, FX_FREE, FX_FREE,
#undef FX_FREE
};

namespace {

// The first phase whose time is not 0 (the fade-out when all are).
int fx_first_phase(float fade_in, float hold) {
  // The step loops leave a phase only once the elapsed time exceeds its length, so a phase of
  // length 0 would still be current at elapsed 0 if the flash started there.
  if (fade_in != 0.0f) return FX_FADE_IN;
  if (hold != 0.0f) return FX_HOLD;
  return FX_FADE_OUT;
}

// f is not clamped: 0 gives a, 1 gives b, and callers keep it in between.
void fx_blend(const float *a, const float *b, float f, float *out) {
  for (int c = 0; c < 4; c++) out[c] = a[c] + (b[c] - a[c]) * f;
}

float fx_clamp01(float f) { return f < 0.0f ? 0.0f : (f > 1.0f ? 1.0f : f); }

}  // namespace

void ScreenFlashStart(const float colour[4], float peak, float fade_in, float hold, float fade_out) {
  memcpy(ScreenFlash.colour, colour, sizeof ScreenFlash.colour);
  // The given alpha is dropped; peak sets how strong the flash gets.
  ScreenFlash.colour[3] = 0.0f;
  ScreenFlash.start = GameClock;
  ScreenFlash.fade_in = fade_in;
  ScreenFlash.hold = hold;
  ScreenFlash.fade_out = fade_out;
  ScreenFlash.peak = peak;
  ScreenFlash.phase = fx_first_phase(fade_in, hold);
  ScreenFlash.active = 1;
}

int ScreenFlashStep() {
  ScreenFlashRecord &f = ScreenFlash;
  if (!f.active) return 0;
  // Indexed by phase, so the order must match the FX_ values. With times 0.5, 1 and 0.5, a tick
  // 1.6 s after the start passes two phases and lands 0.1 s into the fade-out.
  const float times[3] = {f.fade_in, f.hold, f.fade_out};
  // Phases that ran out pass their time on to the next.
  while (GameClock - f.start > times[f.phase]) {
    if (f.phase == FX_FADE_OUT) {
      f.active = 0;
      return 0;
    }
    // The start moves by the phase's length, not to the clock, so a long tick does not stretch the
    // flash.
    f.start += times[f.phase];
    f.phase++;
  }
  const float t = GameClock - f.start;
  if (f.phase == FX_FADE_IN)
    f.colour[3] = EaseDistanceCovered(t, f.fade_in, f.peak, 0.0f, 1.0f);
  else if (f.phase == FX_HOLD)
    f.colour[3] = f.peak;
  else
    f.colour[3] = EaseDistanceLeft(t, f.fade_out, f.peak, -1.0f, 0.0f);
  return 1;
}

void LightningFlash(const float colour1[4], const float colour2[4], const float colour3[4],
                    float end1, float end2, float end3, float count, float flash_time,
                    float tail_time) {
  // Written as negated comparisons so that NaN is refused too; the upper limit keeps the
  // conversion of count to int in range.
  if (!(count >= 1.0f) || !(flash_time > 0.0f) || count > 1e6f) return;
  memcpy(FogFlash.colour[0], colour1, sizeof FogFlash.colour[0]);
  memcpy(FogFlash.colour[1], colour2, sizeof FogFlash.colour[1]);
  memcpy(FogFlash.colour[2], colour3, sizeof FogFlash.colour[2]);
  FogFlash.end[0] = end1;
  FogFlash.end[1] = end2;
  FogFlash.end[2] = end3;
  FogFlash.start = GameClock;
  FogFlash.total = flash_time + (tail_time > 0.0f ? tail_time : 0.0f);
  // Four flashes in 2 s give a period of 0.5. The fraction of count still shortens the period: 2.5
  // in 2 s gives 0.8, two whole flashes that end at 1.6 s, and the last colour then holds until
  // the tail begins at 2 s.
  FogFlash.period = flash_time / count;
  FogFlash.tail = tail_time > 0.0f ? tail_time : 0.0f;
  FogFlash.count = int(count);
  FogFlash.active = 1;
}

int FogFlashStep(float now, float colour[4], float *end) {
  FogFlashRecord &f = FogFlash;
  if (!f.active) return 0;
  const float e = now - f.start;
  // The final colour and end are written on this tick although the result is 0, so a caller must
  // use them regardless of the return value.
  if (e > f.total) {
    memcpy(colour, f.colour[2], 4 * sizeof(float));
    *end = f.end[2];
    f.active = 0;
    return 0;
  }
  const bool two_ends = f.end[1] != -1.0f;
  const float linear_end = f.end[0] + (f.end[2] - f.end[0]) * (f.total > 0 ? e / f.total : 1.0f);
  // With a period of 0.5, 1.2 s in gives k = 2, an even flash running from colour 1 to colour 2,
  // 0.4 of the way through.
  const int k = e > 0.0f ? int(e / f.period) : 0;
  if (k + 1 <= f.count) {
    // Flash k: colour 1 to 2 when even, 2 to 1 when odd.
    const int from = k % 2, to = 1 - from;
    const float frac = fx_clamp01((e - float(k) * f.period) / f.period);
    fx_blend(f.colour[from], f.colour[to], frac, colour);
    *end = two_ends ? f.end[from] + (f.end[to] - f.end[from]) * frac : linear_end;
    return 1;
  }
  // The tail, from the colour the last flash ended on towards colour 3;
  // a tail longer than a period stays at colour 3.
  const int from = f.count % 2;
  // The fade takes one period, not the whole tail: with total 3, tail 1 and period 0.5, it is half
  // done at 2.25 s and complete at 2.5 s. The clamp holds it at both ends.
  const float frac = fx_clamp01((e - (f.total - f.tail)) / f.period);
  fx_blend(f.colour[from], f.colour[2], frac, colour);
  *end = two_ends ? f.end[from] + (f.end[2] - f.end[from]) * frac : linear_end;
  return 1;
}

// Leaves start and inverse at 0 for LightFadeStart to fill in its own copy, so one record can be
// kept and started many times.
void LightFadeMake(const float start_colour[4], const float end_colour[4], float duration,
                   LightFadeRecord *record) {
  if (!record) return;
  memset(record, 0, sizeof *record);
  memcpy(record->start_colour, start_colour, sizeof record->start_colour);
  memcpy(record->end_colour, end_colour, sizeof record->end_colour);
  memcpy(record->colour, start_colour, sizeof record->colour);
  record->duration = duration;
}

void LightFadeStart(const LightFadeRecord *record) {
  if (!record) return;
  LightFade = *record;
  LightFade.start = GameClock;
  LightFade.inverse = LightFade.duration > 0.0f ? 1.0f / LightFade.duration : 0.0f;
  LightFadeActive = 1;
}

int LightFadeStep() {
  if (!LightFadeActive) return 0;
  LightFadeRecord &f = LightFade;
  const float t = GameClock - f.start;
  // A fade without duration ends on its first step. The end colour is set exactly and still
  // reaches the light below before 0 is returned.
  if (t > f.duration || f.duration <= 0.0f) {
    memcpy(f.colour, f.end_colour, sizeof f.colour);
    LightFadeActive = 0;
  } else {
    // The share of the start colour still left: 1 s into a 4 s fade it is 3 * 0.25 = 0.75. Alpha
    // is not faded but takes the end value at once.
    const float left = (f.duration - t) * f.inverse;
    for (int c = 0; c < 3; c++)
      f.colour[c] = f.end_colour[c] + (f.start_colour[c] - f.end_colour[c]) * left;
    f.colour[3] = f.end_colour[3];
  }
  if (SunLight) RX_lsr_set_ambient(SunLight, f.colour);
  return LightFadeActive;
}

void MaterialFlashStart(RX_Mtl *material, const float colour1[4], const float colour2[4],
                        const float colour3[4], float fade_in, float hold, float fade_out) {
  for (MaterialFlashSlot &s : MaterialFlashes) {
    // Slots are not matched by material, so one material can hold two; the later slot is stepped
    // last and its colour wins.
    if (s.phase != -1) continue;
    s.material = material;
    memcpy(s.colour[0], colour1, sizeof s.colour[0]);
    memcpy(s.colour[1], colour2, sizeof s.colour[1]);
    memcpy(s.colour[2], colour3, sizeof s.colour[2]);
    s.start = GameClock;
    const float times[3] = {fade_in, hold, fade_out};
    for (int p = 0; p < 3; p++) {
      s.time[p] = times[p];
      s.inverse[p] = times[p] != 0.0f ? 1.0f / times[p] : 0.0f;
    }
    s.phase = fx_first_phase(fade_in, hold);
    return;
  }
  printf("INCREASE MTL FLASH EFFECT!!!\n");
}

namespace {

void fx_material_colour(RX_Mtl *m, const float *rgba) {
  RX_mtl_set_diffuse(m, rgba);
  RX_mtl_set_emission(m, rgba);
  RX_mtl_define(m);
}

// The material's earlier colours are not saved: after the flash it stays at the third colour. The
// loop ensures the time within the phase does not exceed its length, so the blends need no clamp.
void fx_material_step(MaterialFlashSlot &s) {
  while (GameClock - s.start > s.time[s.phase]) {
    if (s.phase == FX_FADE_OUT) {
      fx_material_colour(s.material, s.colour[2]);
      s.phase = -1;
      s.material = nullptr;
      return;
    }
    s.start += s.time[s.phase];
    s.phase++;
  }
  const float t = GameClock - s.start;
  float rgba[4];
  if (s.phase == FX_FADE_IN)
    fx_blend(s.colour[0], s.colour[1], t * s.inverse[0], rgba);
  else if (s.phase == FX_HOLD)
    memcpy(rgba, s.colour[1], sizeof rgba);
  else
    fx_blend(s.colour[1], s.colour[2], t * s.inverse[2], rgba);
  fx_material_colour(s.material, rgba);
}

}  // namespace

void MaterialFlashStepAll() {
  for (MaterialFlashSlot &s : MaterialFlashes)
    if (s.phase != -1) fx_material_step(s);
}

void EffectsReset() {
  ScreenFlash = ScreenFlashRecord{};
  FlashCurve = FlashCurveRecord{};
  FogFlash = FogFlashRecord{};
  LightFade = LightFadeRecord{};
  LightFadeActive = 0;
  for (MaterialFlashSlot &s : MaterialFlashes) {
    s = MaterialFlashSlot{};
    // A default slot has phase 0, which would count as running with a null material.
    s.phase = -1;
  }
}

// One game tick of the effects, in their order; the flashes queue their
// quads for the 2D pass.
int EffectsUpdate() {
  // The flag is tested before the step, which clears it on the last tick, so the closing colour
  // and end still reach the fog.
  if (FogFlash.active) {
    float colour[4], end = 0.0f;
    FogFlashStep(GameClock, colour, &end);
    if (HazeFog) {
      RX_fog_set_color(HazeFog, colour);
      RX_fog_set_end(HazeFog, end);
    }
  }
  LightFadeStep();
  if (MissionTextOn()) QueueDisplay2D(MissionTextDraw);
  if (ScreenFlashStep()) QueueDisplay2D(DrawScreenFlashQuad);
  FlashCurveStep();
  FloatersStep();
  MaterialFlashStepAll();
  return 0;
}
