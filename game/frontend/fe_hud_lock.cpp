// The lock-on pass, the target boxes and the lock cursor, run by DrawHud
// (a 2D queue callback) after the frame's behaviours have announced their
// objects: boxes around the targetable objects in view, the target closest
// to the line of sight, and the cursor that glides to it and locks.

#include <cmath>
#include <cstdio>

#include <GL/gl.h>

#include "fe_hud_local.h"
#include "fe_hud_public.h"
#include "fe_public.h"
#include "fe_radar.h"
#include "fe_switch_public.h"
#include "g_items.h"
#include "g_math.h"
#include "game_public.h"
#include "game_start_public.h"
#include "rx_db_public.h"
#include "rx_draw_public.h"
#include "rx_math_public.h"
#include "svc_public.h"
#include "win32.h"

namespace {

constexpr float HUD_BOX_COLOUR[4] = {0.588f, 1.0f, 0.0f, 0.4f};
constexpr float HUD_CURSOR_COLOUR[4] = {0.588f, 1.0f, 0.0f, 0.5f};
constexpr float HUD_SHADOW_COLOUR[4] = {0.294f, 0.5f, 0.0f, 0.5f};
constexpr float HUD_BOX_ARM = 5.0f;

RX_OBI *hud_target;
uint32_t hud_target_id;
float hud_target_point[2];
RX_OBI *hud_locked;
uint32_t hud_locked_id;
float hud_cursor[2];

void hud_colour(const float c[4]) { glColor4f(c[0], c[1], c[2], c[3]); }

// Four corner brackets of a square of half-size h around (x, y), each arm
// pointing inward from its corner.
void hud_brackets(float x, float y, float h, float arm) {
  for (int sx = -1; sx <= 1; sx += 2)
    for (int sy = -1; sy <= 1; sy += 2) {
      float cx = x + float(sx) * h, cy = y + float(sy) * h;
      DrawLine2D(cx, cy, cx - float(sx) * arm, cy);
      DrawLine2D(cx, cy, cx, cy - float(sy) * arm);
    }
}

void hud_cursor_arms(float x, float y) {
  DrawLine2D(x - 6.0f, y, x - 30.0f, y);
  DrawLine2D(x, y - 6.0f, x, y - 30.0f);
  DrawLine2D(x + 6.0f, y, x + 30.0f, y);
  DrawLine2D(x, y + 6.0f, x, y + 30.0f);
}

}  // namespace

int HudProjectTarget(const float centre[3], float eye[3], float screen[2]) {
  if (!MainChannel) return -1;
  float view[16], vp[16], clip[4];
  if (RX_chn_inq_view_matrix(MainChannel, 0, view) != 0 ||
      RX_chn_inq_view_projection_matrix(MainChannel, 0, vp) != 0)
    return -1;
  RX_vec_mul_mat34(centre, view, eye);
  RX_vec_mul_mat4_homog(centre, vp, clip);
  // w is the distance in front of the eye: behind it (or in its plane)
  // nothing is projected.
  if (!(clip[3] > 0.0f)) return -1;
  eye[2] = clip[3];
  screen[0] = 320.0f + 320.0f * clip[0] / clip[3];
  screen[1] = 240.0f + 240.0f * clip[1] / clip[3];
  return 0;
}

int HudTargetBox(RX_OBI *instance, float sx, float sy, float h, float arm) {
  ActorRecord *actor = ActorRecordOf(instance);
  if (!actor) {
    char name[RX_NAME_SIZE + 1] = {};
    RX_obi_inq_name(instance, name);
    char line[RX_NAME_SIZE + 128];
    std::snprintf(line, sizeof line,
                  "\n!!!!!!! THE OBJECT %s WAS TARGETED AND DOESN'T HAVE THE REQUIRED OBJDATA "
                  "!!!!!!!\n",
                  name);
    OutputDebugStringA(line);
    return -1;
  }
  if (actor->SpawnTime < 1.0f) actor->SpawnTime = GameClock;
  float d = GameClock - actor->SpawnTime;
  // A new box shrinks from half-size 200 onto the object in 0.6 s.
  if (d < 0.6f) h += (0.6f - d) * (200.0f - h) / 0.6f;
  hud_brackets(sx, sy, h, arm);
  return 0;
}

int HudLockOnPass() {
  hud_target = nullptr;
  hud_target_id = 0;
  float best = 100000.0f;
  int items = PlayerState.SelectedItems;
  bool armed = (items & ITEM_MISSILE) || (NetGameActive && (items & ITEM_GUN));
  if (armed) {
    hud_colour(HUD_BOX_COLOUR);
    for (int i = 0; i < TargetableCount(); i++) {
      RX_OBI *obi = TargetableAt(i);
      float box[6];
      int state = -1;
      if (RX_obi_inq_bound_world(obi, box, &state) != 0 || state != RX_BOUND_VALID) continue;
      const float centre[3] = {(box[0] + box[1]) * 0.5f, (box[2] + box[3]) * 0.5f,
                               (box[4] + box[5]) * 0.5f};
      if (FastDistance3(centre[0] - PlayerState.Position[0], centre[1] - PlayerState.Position[1],
                        centre[2] - PlayerState.Position[2]) > PlayerState.PlayerRange)
        continue;
      float eye[3], at[2];
      if (HudProjectTarget(centre, eye, at) != 0) continue;
      float sx = at[0], sy = at[1];
      bool in_view = NetGameActive
                         ? sx >= 220.0f && sx <= 420.0f && sy >= 140.0f && sy <= 340.0f
                         : sx >= 0.0f && sx < 640.0f && sy >= 0.0f && sy < 480.0f;
      if (!in_view) continue;
      float h = 300000.0f / eye[2];
      if (h < 8.0f) h = 8.0f;
      if (HudShown) HudTargetBox(obi, sx, sy, h, HUD_BOX_ARM);
      float off = std::fabs(eye[0]) + std::fabs(eye[1]);
      if (off < best) {
        best = off;
        GameKeepInstance(&hud_target, &hud_target_id, obi);
        hud_target_point[0] = sx;
        hud_target_point[1] = sy;
      }
    }
  }
  if (NetGameActive) NetSendTarget(hud_target);
  return 0;
}

int HudLockCursorPass() {
  RX_OBI *target = HudTarget();
  if (TargetableCount() == 0 || !target) {
    hud_locked = nullptr;
    hud_locked_id = 0;
    return 0;
  }
  bool on_target = HudLockedTarget() == target;
  float dt = GameClock - PreviousGameClock;
  int near = LockCursorStep(&hud_cursor[0], &hud_cursor[1], hud_target_point[0],
                            hud_target_point[1], dt, on_target);
  if (near)
    GameKeepInstance(&hud_locked, &hud_locked_id, target);
  else
    hud_locked = nullptr, hud_locked_id = 0;
  if (!HudShown) return 0;
  float x = hud_cursor[0], y = hud_cursor[1];
  hud_colour(HUD_CURSOR_COLOUR);
  if (hud_locked) {
    DrawLine2D(x - 12.0f, y - 20.0f, x - 17.0f, y - 20.0f);
    DrawLine2D(x - 17.0f, y - 20.0f, x - 17.0f, y - 10.0f);
  }
  hud_cursor_arms(x, y);
  hud_colour(HUD_SHADOW_COLOUR);
  hud_cursor_arms(x + 1.0f, y + 1.0f);
  return 0;
}

RX_OBI *HudTarget() { return GameInstanceLive(hud_target, hud_target_id); }
RX_OBI *HudLockedTarget() { return GameInstanceLive(hud_locked, hud_locked_id); }

int HudTargetPoint(float *x, float *y) {
  *x = hud_target_point[0];
  *y = hud_target_point[1];
  return HudTarget() ? 0 : -1;
}

void HudLockCursor(float *x, float *y) {
  *x = hud_cursor[0];
  *y = hud_cursor[1];
}

void HudLockReset() {
  hud_target = hud_locked = nullptr;
  hud_target_id = hud_locked_id = 0;
  hud_cursor[0] = hud_cursor[1] = 0.0f;
}

// The HUD's 2D callback: the lock-on pass, the radar and the lock cursor,
// then both lists are emptied for the next frame.
int DrawHud() {
  HudDrawPauseNote();
  HudLockOnPass();
  DrawRadar();
  HudLockCursorPass();
  ClearTargetLists();
  return 0;
}
