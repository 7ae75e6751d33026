// The screen pointer of the menus, dialogs and the track editor: the
// toolkit's normalised mouse position, read once a frame, a box test and a
// small arrow drawn over the picture.

#include <GL/gl.h>

#include "fe_public.h"
#include "game_start_public.h"
#include "rx_draw_public.h"
#include "rx_txr_public.h"
#include "win32.h"

float PointerX;
float PointerY;

// The arrow's tip sits a little inside the spot the mouse names, so that the
// tip itself is what the eye takes for the position.
constexpr float FE_POINTER_INSET = 0.003f;

int UpdatePointer() {
  float x = 0.0f, y = 0.0f;
  RX_chn_inq_mouse_position(MainChannel, &x, &y);
  PointerX = x - FE_POINTER_INSET;
  PointerY = y - FE_POINTER_INSET;
  return 0;
}

int PointerInRect(float x0, float y0, float x1, float y1) {
  return x0 < PointerX && PointerX < x1 && y0 < PointerY && PointerY < y1;
}

namespace {
// One pixel coordinate: -1..1 over size pixels, the far edge kept on the
// last pixel.
int fe_to_pixel(float p, int size) {
  int v = int((p + 1.0f) * float(size) / 2.0f);
  return v == size ? v - 1 : v;
}
}  // namespace

int PointerToPixels(int width, int height, int *x, int *y) {
  if (x) *x = fe_to_pixel(PointerX, width);
  if (y) *y = fe_to_pixel(PointerY, height);
  return 0;
}

int DrawPointer() {
  const float x = PointerX, y = PointerY;
  const float corners[3][2] = {{x, y}, {x, y - 0.04f}, {x + 0.025f, y - 0.029f}};
  glDisable(GL_TEXTURE_1D);
  glDisable(GL_TEXTURE_2D);
  RX_txr_set_current(nullptr);
  glBegin(GL_TRIANGLES);
  glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
  for (const auto &c : corners) glVertex3f(c[0], c[1], -1e-6f);
  glEnd();
  glBegin(GL_LINES);
  glColor4f(0.0f, 0.0f, 0.0f, 1.0f);
  for (int i = 0; i < 3; i++) {
    const float *a = corners[i], *b = corners[(i + 1) % 3];
    glVertex3f(a[0], a[1], -1e-6f);
    glVertex3f(b[0], b[1], -1e-6f);
  }
  glEnd();
  return 0;
}

int ShowPointer(int show) { return ShowCursor(show ? TRUE : FALSE); }
