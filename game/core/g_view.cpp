// The viewer's field of view: the command line's zoom times the player's
// view factor, halved or doubled while the player holds the matching
// control, approached a step per call so that a change of zoom glides.

#include <cmath>

#include "game_public.h"
#include "game_start_public.h"
#include "lvl_public.h"
#include "svc_public.h"

float FieldOfViewFactor = 0.9f;
float FieldOfViewBase = 30.0f;

namespace {

constexpr float GAME_FOV_CLOSE = 0.01f;  // nearer than this the factor stays
constexpr float GAME_FOV_STEP_DOWN = 0.05f;
constexpr float GAME_FOV_STEP_UP = 0.1f;
constexpr double GAME_DEGREES = 3.14159265358979323846 / 180.0;

}  // namespace

int UpdateFieldOfView(int force) {
  GAME_trace("UpdateFieldOfView");
  float target = ZoomFactor * PlayerState.ViewFactor;
  if (ControlWord & CONTROL_HALF_FOV) target *= 0.5f;
  if (ControlWord & CONTROL_DOUBLE_FOV) target *= 2.0f;
  if (std::fabs(FieldOfViewFactor - target) > GAME_FOV_CLOSE) {
    FieldOfViewFactor += FieldOfViewFactor > target ? -GAME_FOV_STEP_DOWN : GAME_FOV_STEP_UP;
    force = 1;
  }
  if (force && ViewerCamera) {
    double degrees = double(FieldOfViewFactor * FieldOfViewBase);
    RX_cam_set_field_of_view(ViewerCamera, float(degrees * GAME_DEGREES));
  }
  return 0;
}
