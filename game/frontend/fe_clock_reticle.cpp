// The countdown's sweep: at each tick four orange rays turn a quarter turn
// about the screen's centre in half a second, with two square frames
// growing behind them.

#include <GL/gl.h>

#include <cmath>

#include "fe_2d.h"
#include "fe_clock_local.h"
#include "fe_public.h"
#include "game_start_public.h"
#include "svc_public.h"

namespace {

constexpr float RET_CX = 320.0f, RET_CY = 240.0f;
constexpr float RET_RAY = 400.0f;
constexpr float RET_FRAME = 325.0f;
constexpr float RET_PI = 3.14159265358979f;

typedef int (*RetLineFn)(float, float, float, float);
typedef int (*RetTurnedFn)(float, float, float, float, float, float);
RetLineFn ret_line = DrawLine2D;
RetTurnedFn ret_turned = DrawRotatedLine2D;

// The four sides of a square of half-size s, each bar from -0.6 s to 0.6 s.
void ret_frame(float s, float cos_a, float sin_a) {
  const float b = 0.6f * s;
  ret_turned(-b, s, b, s, cos_a, sin_a);
  ret_turned(-b, -s, b, -s, cos_a, sin_a);
  ret_turned(-s, -b, -s, b, cos_a, sin_a);
  ret_turned(s, -b, s, b, cos_a, sin_a);
}

}  // namespace

int DrawTargetReticle() {
  const float t = GameClock - MissionClock.sweep_start;
  if (PauseFlag || t > 4.0f) return 0;
  glColor4f(1.0f, 0.627f, 0.0f, 1.0f);
  if (t > 0.415f && t < 0.535f) PlaySoundOn("TARGET00", nullptr, 2);
  if (t < 0.5f || t >= 1.5f) return 0;
  float p = (t - 0.5f) * 2.0f;
  if (p > 1.0f) p = 1.0f;
  const float a = p * RET_PI / 2.0f;
  const float s = std::sin(a), c = std::cos(a);
  ret_line(RET_CX, RET_CY, RET_CX - RET_RAY * s, RET_CY + RET_RAY * c);
  ret_line(RET_CX, RET_CY, RET_CX + RET_RAY * s, RET_CY - RET_RAY * c);
  ret_line(RET_CX, RET_CY, RET_CX - RET_RAY * c, RET_CY - RET_RAY * s);
  ret_line(RET_CX, RET_CY, RET_CX + RET_RAY * c, RET_CY + RET_RAY * s);
  ret_frame(RET_FRAME * p, c, s);
  const float q = p - 0.4f;
  ret_frame(RET_FRAME * (q > 0.0f ? q : 0.0f), c, s);
  return 0;
}

void RETICLE_test_set_writers(int (*line)(float, float, float, float),
                              int (*turned)(float, float, float, float, float, float)) {
  ret_line = line ? line : DrawLine2D;
  ret_turned = turned ? turned : DrawRotatedLine2D;
}
