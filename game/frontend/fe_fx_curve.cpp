// The flash colour curve and the two full-screen flash quads that the 2D
// queue draws over the view.

#include <GL/gl.h>

#include <cstring>

#include "fe_fx_screen.h"
#include "fe_public.h"
#include "game_start_public.h"

FlashCurveRecord FlashCurve;

namespace {

void fx_quad(const float colour[4]) {
  glColor4f(colour[0], colour[1], colour[2], colour[3]);
  glBegin(GL_QUADS);
  glVertex3f(-1.0f, -1.0f, 0.0f);
  glVertex3f(1.0f, -1.0f, 0.0f);
  glVertex3f(1.0f, 1.0f, 0.0f);
  glVertex3f(-1.0f, 1.0f, 0.0f);
  glEnd();
}

}  // namespace

void FlashCurveSetColours(const float *colours) {
  FlashCurve.colours = colours;
  FlashCurve.active = 0;
}

void FlashCurveSetTimes(const float *times) {
  FlashCurve.times = times;
  FlashCurve.active = 0;
}

void FlashCurveActive(int on) {
  FlashCurve.active = on && FlashCurve.colours && FlashCurve.times;
  if (FlashCurve.active) FlashCurve.start = GameClock;
}

void ScreenFlashColour(const float colour[4]) {
  if (colour) std::memcpy(FlashCurve.colour, colour, sizeof FlashCurve.colour);
}

// Walks the time keys up to the first one past the elapsed time e and
// blends between it and the one before; the curve ends with its keys.
int FlashCurveStep() {
  FlashCurveRecord &c = FlashCurve;
  if (!c.active) return 0;
  const float e = GameClock - c.start;
  int i = 0;
  while (c.times[i] != -1.0f && c.times[i] <= e) i++;
  if (c.times[i] == -1.0f) {
    c.active = 0;
    return 0;
  }
  const float t0 = i ? c.times[i - 1] : c.times[0], t1 = c.times[i];
  const float *k0 = c.colours + 4 * (i ? i - 1 : 0), *k1 = c.colours + 4 * i;
  if (i == 0)  // a clock set back before the start holds the first key
    std::memcpy(c.colour, k0, sizeof c.colour);
  else if (t1 != t0)
    for (int k = 0; k < 4; k++) c.colour[k] = k0[k] + (k1[k] - k0[k]) * (e - t0) / (t1 - t0);
  QueueDisplay2D(DrawFlashQuad);
  return 1;
}

int DrawFlashQuad() {
  fx_quad(FlashCurve.colour);
  return 0;
}

int DrawScreenFlashQuad() {
  fx_quad(ScreenFlash.colour);
  return 0;
}
