// The targetable and radar lists, the radar and the lock cursor's glide:
// see fe_radar.h.

#include "fe_radar.h"

#include <cmath>
#include <cstring>

#include <GL/gl.h>

#include "fe_hud_local.h"
#include "fe_switch_public.h"
#include "fe_view_public.h"
#include "net_public.h"
#include "rx_db_public.h"
#include "rx_txr_public.h"
#include "win32.h"

namespace {

// Collects the frame's objects in two fixed lists, draws the radar ones as coloured GL quads and
// steps the lock cursor. DrawRadar takes each radar entry through its world position, ViewToWorld,
// RadarPlace and RadarMarker, and skips the entry when one of the steps yields nothing to draw.
// SetRadarScale changes the shared scale values that RadarPlace reads. Entries stay until
// ClearTargetLists, while the cursor's position is held by the caller.
struct FeRadarEntry {
  int kind;
  RX_OBI *instance;
};

// The extra slot leaves room for the null at index FE_TARGETABLE_MAX when the list is full.
RX_OBI *fe_targetable[FE_TARGETABLE_MAX + 1];  // ended by a null entry
int fe_targetable_count;
FeRadarEntry fe_radar[FE_RADAR_MAX];
int fe_radar_count;

constexpr float FE_RADAR_RIM = 0.31f;
constexpr float FE_RADAR_X = 0.54f, FE_RADAR_Y = -0.403f;

float fe_range = 1.0f, fe_scale = 1.0f;
float fe_inner = FE_RADAR_RIM, fe_inner_factor = 0.29f / FE_RADAR_RIM;

void fe_recompute() {
  fe_inner = fe_range * FE_RADAR_RIM * fe_scale;
  // With a zero radius only a distance of exactly 0 counts as near, and it stays at the centre.
  fe_inner_factor = fe_inner != 0.0f ? 0.29f / fe_inner : 0.0f;
}

struct FeMarker {
  int kind;
  int diamond;
  float colour[4];
  float half;
};

const FeMarker fe_markers[] = {
    {1, 0, {0.0f, 0.9f, 0.0f, 0.75f}, 0.008f},  {2, 1, {0.5f, 0.5f, 1.0f, 0.75f}, 0.01f},
    {4, 0, {1.0f, 0.0f, 0.0f, 0.75f}, 0.0045f}, {8, 0, {0.0f, 0.0f, 0.0f, 0.75f}, 0.006f},
    {16, 0, {1.0f, 1.0f, 1.0f, 0.75f}, 0.0045f}, {32, 1, {1.0f, 0.0f, 0.0f, 0.75f}, 0.01f},
    {64, 0, {1.0f, 1.0f, 0.0f, 0.75f}, 0.0088f}, {128, 1, {0.0f, 0.0f, 0.0f, 0.75f}, 0.012f},
};

// With dt 0.02 the steps are 9.6 and 1.8: a gap of 20 closes by 9.6, a gap of 5 by 1.8, and a gap
// of 1 closes fully, so the target is never overshot.
float fe_glide(float c, float t, float dt) {
  float e = std::fabs(t - c), fast = 480.0f * dt, slow = 90.0f * dt;
  float step = e > fast ? fast : e > slow ? slow : e;
  return t > c ? c + step : c - step;
}

}  // namespace

int MarkTargetable(RX_OBI *instance) {
  if (fe_targetable_count < FE_TARGETABLE_MAX) {
    fe_targetable[fe_targetable_count++] = instance;
    fe_targetable[fe_targetable_count] = nullptr;
  }
  return 0;
}

void *RadarAddObject(RX_OBI *instance, int kind) {
  if (!HudShown || GetHudLayout() < 2 || GetHudLayout() > 3) return nullptr;
  if (fe_radar_count >= FE_RADAR_MAX) return nullptr;
  fe_radar[fe_radar_count] = {kind, instance};
  // The pointer is to a slot of the static array, which is reused once the lists are cleared.
  return &fe_radar[fe_radar_count++];
}

int TargetableCount() { return fe_targetable_count; }
RX_OBI *TargetableAt(int index) {
  return index >= 0 && index < fe_targetable_count ? fe_targetable[index] : nullptr;
}
int RadarCount() { return fe_radar_count; }

void ClearTargetLists() {
  fe_targetable_count = 0;
  fe_targetable[0] = nullptr;
  fe_radar_count = 0;
}

int SetRadarScale(int which, float value) {
  if (which == 1)
    fe_range = value;
  else if (which == 0 && value != 0.0f)
    fe_scale = 1.0f / value;
  else
    return -1;
  fe_recompute();
  return 0;
}

int RadarPlace(const float view[3], int kind, float out[2], int *out_kind) {
  // Height is ignored. Negating z puts negative view z above the centre, where the disc's tick
  // points.
  float rx = view[0] * fe_scale, ry = -view[2] * fe_scale;
  float d = std::sqrt(rx * rx + ry * ry);
  // Written as a negated test so that a NaN distance is rejected too.
  if (!(d <= FE_RADAR_RIM)) return -1;
  // Squeezed only after d is taken, so the range tests stay circular. With rx 0.2, ry 0 and an
  // inner radius of 0.1, rx becomes 0.156 and then 0.2418, which is the disc's edge at 0.78 *
  // 0.31.
  rx *= 0.78f;
  if (d > fe_inner) {
    rx *= FE_RADAR_RIM / d;
    ry *= FE_RADAR_RIM / d;
    if (kind != 32 && kind != 64) kind = 8;
  } else {
    rx *= fe_inner_factor;
    ry *= fe_inner_factor;
  }
  out[0] = rx + FE_RADAR_X;
  out[1] = ry + FE_RADAR_Y;
  *out_kind = kind;
  return 0;
}

int RadarMarker(int kind, float x, float y, float corners[8], float colour[4]) {
  for (const FeMarker &m : fe_markers) {
    if (m.kind != kind) continue;
    float h = m.half;
    const float square[8] = {x - h, y - h, x + h, y - h, x + h, y + h, x - h, y + h};
    const float diamond[8] = {x, y - h, x + h, y, x, y + h, x - h, y};
    std::memcpy(corners, m.diamond ? diamond : square, sizeof square);
    std::memcpy(colour, m.colour, sizeof m.colour);
    return 0;
  }
  return -1;
}

namespace {

// The radar's face under its markers, shown with the radar (the HUD shown
// in layout 2 or 3), even with nothing in range: a dark translucent disc
// out to the rim, its rim and the inner ring where the near objects end.
// Across, the disc is 0.78 times its height, as the markers are placed, so
// it is round on a 4:3 screen.
void RadarDisc() {
  constexpr int SEGMENTS = 48;
  auto ring = [](float r, GLenum mode) {
    glBegin(mode);
    if (mode == GL_TRIANGLE_FAN) glVertex2f(FE_RADAR_X, FE_RADAR_Y);
    // The last step repeats the first point, which closes the fan and the line strips.
    for (int i = 0; i <= SEGMENTS; i++) {
      float a = 6.2831853f * float(i) / float(SEGMENTS);
      glVertex2f(FE_RADAR_X + r * 0.78f * std::cos(a), FE_RADAR_Y + r * std::sin(a));
    }
    glEnd();
  };
  glColor4f(0.0f, 0.12f, 0.0f, 0.45f);
  ring(FE_RADAR_RIM, GL_TRIANGLE_FAN);
  glColor4f(0.5f, 1.0f, 0.0f, 0.5f);
  ring(FE_RADAR_RIM, GL_LINE_STRIP);
  glColor4f(0.5f, 1.0f, 0.0f, 0.25f);
  ring(0.29f, GL_LINE_STRIP);
  // The player at the centre: a short tick pointing ahead.
  glBegin(GL_LINES);
  glVertex2f(FE_RADAR_X, FE_RADAR_Y);
  glVertex2f(FE_RADAR_X, FE_RADAR_Y + 0.03f);
  glEnd();
}

}  // namespace

int DrawRadar() {
  glDisable(GL_TEXTURE_2D);
  RX_txr_set_current(nullptr);
  if (HudShown && (GetHudLayout() == 2 || GetHudLayout() == 3)) RadarDisc();
  for (int i = 0; i < fe_radar_count; i++) {
    float pos[3], view[3], at[2], corners[8], colour[4];
    int kind = 0;
    if (RX_obi_inq_position(fe_radar[i].instance, pos) != 0) continue;
    ViewToWorld(pos, view);
    if (RadarPlace(view, fe_radar[i].kind, at, &kind) != 0) continue;
    if (RadarMarker(kind, at[0], at[1], corners, colour) != 0) continue;
    // This tests the kind RadarPlace returned, so a 128 moved out to the rim is already 8 and
    // needs no team.
    if (kind == 32) HudPulseColour(colour);
    if (kind == 128) {
      const NetTeamRec *team = NetTeamOfObject(fe_radar[i].instance);
      if (!team) {
        OutputDebugStringA("*********** Got a wrong net player ( radar )\n");
        continue;
      }
      // Three floats only: the marker's own alpha of 0.75 stays.
      std::memcpy(colour, team->colour, 3 * sizeof(float));
    }
    glColor4f(colour[0], colour[1], colour[2], colour[3]);
    glBegin(GL_QUADS);
    for (int c = 0; c < 4; c++) glVertex2f(corners[2 * c], corners[2 * c + 1]);
    glEnd();
  }
  return 0;
}

int LockCursorStep(float *cx, float *cy, float tx, float ty, float dt, int locked_on_target) {
  if (locked_on_target) {
    *cx = tx;
    *cy = ty;
    return 1;
  }
  // Measured before the glide, so a cursor that comes within 4 pixels in this step reports it on
  // the next call.
  bool near = std::fabs(tx - *cx) < 4.0f && std::fabs(ty - *cy) < 4.0f;
  *cx = fe_glide(*cx, tx, dt);
  *cy = fe_glide(*cy, ty, dt);
  return near ? 1 : 0;
}
