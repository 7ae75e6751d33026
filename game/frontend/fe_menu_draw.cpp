// The menus' and dialogs' shapes as plain GL primitives.

#include "fe_menu_draw.h"

#include <GL/gl.h>

#include "rx_txr_public.h"

namespace {

// Plain coloured shapes in normalised screen coordinates, over whatever
// the scene left in the depth buffer: the draw callback runs under the
// instance's own matrices, so each shape sets its own and puts them back.
void menu_colour(float r, float g, float b, float a) {
  // Opens a bracket that MenuDone2D closes: each call here needs one call of that after glEnd, or
  // the attribute and matrix stacks fill up.
  glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT);
  glDisable(GL_TEXTURE_1D);
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_LIGHTING);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  RX_txr_set_current(nullptr);
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  // With both matrices at identity the vertices are clip coordinates, so -1..1 spans the viewport
  // at any screen size.
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  glColor4f(r, g, b, a);
}

}  // namespace

// Pops in each matrix's own mode, since glPopMatrix works on the current mode's stack; the
// modelview mode stays current.
void MenuDone2D() {
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
  glPopAttrib();
}

namespace {

}  // namespace

void MenuFillRect(float x0, float y0, float x1, float y1, float r, float g, float b, float a) {
  menu_colour(r, g, b, a);
  glBegin(GL_QUADS);
  glVertex2f(x0, y0);
  glVertex2f(x1, y0);
  glVertex2f(x1, y1);
  glVertex2f(x0, y1);
  glEnd();
  MenuDone2D();
}

void MenuOutline(float x0, float y0, float x1, float y1, float r, float g, float b, float a) {
  menu_colour(r, g, b, a);
  glBegin(GL_LINE_LOOP);
  glVertex2f(x0, y0);
  glVertex2f(x1, y0);
  glVertex2f(x1, y1);
  glVertex2f(x0, y1);
  glEnd();
  MenuDone2D();
}

void MenuLine(float x0, float y0, float x1, float y1, float r, float g, float b, float a) {
  menu_colour(r, g, b, a);
  glBegin(GL_LINES);
  glVertex2f(x0, y0);
  glVertex2f(x1, y1);
  glEnd();
  MenuDone2D();
}

// xy holds three x, y pairs. Culling is off, so the winding is free: the option screen's two
// arrows wind opposite ways.
void MenuTriangle(const float *xy, float r, float g, float b, float a) {
  menu_colour(r, g, b, a);
  glBegin(GL_TRIANGLES);
  for (int i = 0; i < 3; i++) glVertex2f(xy[2 * i], xy[2 * i + 1]);
  glEnd();
  MenuDone2D();
}

void MenuBevelBox(float x0, float y0, float x1, float y1, const float *fill, int pressed) {
  const float light[3] = {0.9f, 0.9f, 0.9f};
  const float dark[3] = {0.3f, 0.3f, 0.3f};
  const float *top = pressed ? dark : light;
  const float *bottom = pressed ? light : dark;
  // Three rectangles painted over each other make the bevel: the second leaves the first showing
  // as a strip along the left and top, the third leaves the second along the right and bottom. The
  // order matters, as there is no depth test.
  MenuFillRect(x0, y0, x1, y1, top[0], top[1], top[2], 1.0f);
  MenuFillRect(x0 + 0.0032f, y0, x1, y1 - 0.003f, bottom[0], bottom[1], bottom[2], 1.0f);
  MenuFillRect(x0 + 0.0032f, y0 + 0.003f, x1 - 0.0032f, y1 - 0.003f, fill[0], fill[1], fill[2],
               1.0f);
}

// Maps -1..1 to 0..640 across and 0..480 up, cutting the fraction: x 0 gives 320.
int MenuPrintX(float x) { return int(x * 320.0f + 320.0f); }
int MenuPrintY(float y) { return int(y * 240.0f + 240.0f); }
