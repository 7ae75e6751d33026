// Trail state and arithmetic: see fe_fx_trail.h.

#include "fe_fx_trail.h"

#include <GL/gl.h>

#include <cstring>

#include "rx_math_public.h"

// Keeps a ribbon as a history of left and right edge points and turns it into textured quads.
// TrailStateInit comes first, and TrailFill should give the history a real pose before drawing,
// since zeroed entries lie at the world origin. After that TrailAdvance renews the newest entry
// from each pose and TrailDrawQuads draws what TrailQuadVertices builds. The history holds
// finished points, so later changes of width, roll or offset affect only new samples.
void TrailStateInit(TrailState *t) {
  if (!t) return;
  memset(t, 0, sizeof *t);
  t->header = 1e21;
  t->half_width = 10.0f;
  t->interval = 0.03f;
  for (float &c : t->colour) c = 1.0f;
  t->length = TRAIL_HISTORY;
}

int TrailStateSetLength(TrailState *t, int length) {
  if (!t || length < 2) return 0;
  t->length = length > TRAIL_HISTORY ? TRAIL_HISTORY : length;
  return 1;
}

void TrailSampleEdges(const TrailState *t, const float position[3], const float rotation[3],
                      float left[3], float right[3]) {
  const float angles[3] = {rotation[0], rotation[1], rotation[2] - t->roll};
  float m[9];
  RX_mat3_from_euler(angles, m);
  static const float axes[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  float a[3][3];
  // Sending the unit axes through the matrix gives the object's own axes in world space.
  for (int i = 0; i < 3; i++) RX_vec_mul_mat3(axes[i], m, a[i]);
  const float w = t->half_width, *o = t->offset;
  for (int c = 0; c < 3; c++) {
    const float centre = position[c] + o[1] * a[1][c] + o[2] * a[2][c];
    // The x offset moves both edges alike and keeps the width: with w 10 and an offset of 3 they
    // lie at +13 and -7, still 20 apart.
    left[c] = centre + (w + o[0]) * a[0][c];
    right[c] = centre - (w - o[0]) * a[0][c];
  }
}

int TrailAdvance(TrailState *t, float clock, int paused, const float position[3],
                 const float rotation[3]) {
  if (!t || paused) return 0;
  int shifted = 0;
  if (clock - t->last_sample > t->interval) {
    // The source and target overlap, so this must be memmove. At most one shift happens per call,
    // however long the gap.
    memmove(t->history[1], t->history[0], sizeof t->history[0] * (TRAIL_HISTORY - 1));
    t->last_sample = clock;
    shifted = 1;
  }
  // Runs with or without a shift, so the front of the ribbon stays on the object between samples.
  // It must follow the shift, which saves the old entry 0 first.
  TrailSampleEdges(t, position, rotation, t->history[0][0], t->history[0][1]);
  return shifted;
}

void TrailFill(TrailState *t, const float position[3], const float rotation[3]) {
  if (!t) return;
  TrailSampleEdges(t, position, rotation, t->history[0][0], t->history[0][1]);
  for (int i = 1; i < TRAIL_HISTORY; i++) memcpy(t->history[i], t->history[0], sizeof t->history[0]);
}

namespace {

// Alpha of a history entry of a ribbon of n entries: the last five
// segments fade out in steps of 0.2.
float trail_alpha(int entry, int n) {
  static const float fade[5] = {0.0f, 0.2f, 0.4f, 0.6f, 0.8f};  // by entries from the end
  // Entry must be below n. In a ribbon of 5 entries even the newest is 4 from the end and starts
  // at 0.8.
  const int from_end = n - 1 - entry;
  return from_end >= 5 ? 1.0f : fade[from_end];
}

// A length that came from outside the setter (a zeroed record) draws the
// whole history.
int trail_length(const TrailState *t) {
  return t->length >= 2 && t->length <= TRAIL_HISTORY ? t->length : TRAIL_HISTORY;
}

}  // namespace

int TrailQuadVertices(const TrailState *t, TrailVertex out[TRAIL_QUADS * 4]) {
  // Corner: history entry step (0 near, 1 far), edge (0 left, 1 right), s, t.
  static const int corners[4][4] = {{0, 0, 0, 0}, {0, 1, 1, 0}, {1, 1, 1, 1}, {1, 0, 0, 1}};
  const int n = trail_length(t);
  for (int q = 0; q < n - 1; q++)
    for (int k = 0; k < 4; k++) {
      TrailVertex &v = out[4 * q + k];
      // Neighbouring quads share an entry, and so its points and alpha, which leaves no seam in
      // the fade.
      const int entry = q + corners[k][0];
      memcpy(v.xyz, t->history[entry][corners[k][1]], sizeof v.xyz);
      v.st[0] = float(corners[k][2]);
      v.st[1] = float(corners[k][3]);
      memcpy(v.rgba, t->colour, 3 * sizeof(float));
      v.rgba[3] = trail_alpha(entry, n);
    }
  return n - 1;
}

void TrailDrawQuads(const TrailState *t) {
  if (!t) return;
  TrailVertex v[TRAIL_QUADS * 4];
  const int quads = TrailQuadVertices(t, v);
  glDisable(GL_CULL_FACE);
  glBegin(GL_QUADS);
  for (int i = 0; i < 4 * quads; i++) {
    const TrailVertex &p = v[i];
    glColor4fv(p.rgba);
    glTexCoord2fv(p.st);
    glVertex3fv(p.xyz);
  }
  glEnd();
  glEnable(GL_CULL_FACE);
}
