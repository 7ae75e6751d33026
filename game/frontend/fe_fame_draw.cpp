// The hall-of-fame table on screen: a title bar, then the table's rows as
// boxed place numbers, names and scores scrolling through a clipped band,
// and the new entry's name while it is typed.

#include <GL/gl.h>

#include <cstdio>
#include <cstring>

#include "fe_2d.h"
#include "fe_fame_public.h"
#include "fe_hud_public.h"
#include "fe_menu_public.h"
#include "fe_public.h"
#include "game_start_public.h"
#include "rx_fnt_public.h"

namespace {

// Each call to HighScoreEntry draws one frame of the table straight from HofState, HofNames and
// HofScores and changes none of them. It draws the title bar first, sets the scissor box for the
// rows, and puts the full window back at the end. Row boxes are also cut to the band by their own
// arithmetic, so a half-scrolled box loses the edge that lies outside. HofState.scroll places the
// rows, and HofState.state decides how many appear and how the new entry looks.
constexpr float BAND_TOP = 0.75f;
constexpr float BAND_BOTTOM = -0.65f;

const float kFill[4] = {0.0f, 0.0f, 0.0f, 0.8f};
const float kBorder[4] = {0.9f, 0.57f, 0.22f, 0.8f};
const float kBevel[4] = {0.0f, 0.0f, 0.0f, 0.7f};
const float kTitle[4] = {0.9f, 0.57f, 0.22f, 1.0f};
const float kName[4] = {1.0f, 0.5f, 0.0f, 1.0f};
const float kWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};
const float kScore[4] = {0.67f, 0.67f, 0.975f, 1.0f};

// Scissor boxes and full windows of the five screen modes, in pixels.
const int kScissor[5][4] = {
    {160, 140, 320, 190}, {0, 40, 640, 380}, {0, 50, 800, 475}, {0, 64, 1024, 608}, {0, 85, 1280, 810}};
// Indexed by the same mode as kScissor, so the two tables must keep the same order.
const int kWindow[5][2] = {{320, 210}, {640, 420}, {800, 525}, {1024, 672}, {1280, 896}};

// By digit count of the place number: the box's left edge and the text's x.
const float kPlaceBox[3] = {-0.485f, -0.53f, -0.585f};
// Each text starts 0.02 right of its box's left edge. The boxes share the right edge -0.4, so
// longer numbers widen them leftwards.
const float kPlaceText[3] = {-0.465f, -0.51f, -0.565f};

int fame_mode() {
  // The result indexes kScissor and kWindow, so a mode outside 0 to 4 falls back to 1, the 640 by
  // 420 window.
  int m = GetScreenMode();
  return m < 0 || m > 4 ? 1 : m;
}

void fame_quad(float x0, float y0, float x1, float y1, float z) {
  glBegin(GL_POLYGON);
  glVertex3f(x0, y0, z);
  glVertex3f(x1, y0, z);
  glVertex3f(x1, y1, z);
  glVertex3f(x0, y1, z);
  glEnd();
}

void fame_rows_shown(int *out_limit) {
  const HofDisplay &s = HofState;
  // While a name is typed the rows appear ten a second: 0.35 seconds after the start, 3 are drawn.
  // Otherwise nine suffice, because the first counted row is at 0.9 or lower and a tenth would be
  // at -0.9 or lower, outside the band.
  int n = s.state == 1 ? int((GameClock - s.start) * 10.0f) : 9;
  *out_limit = n;
}

}  // namespace

int DrawBandBox(float x0, float y0, float x1, float y1, const float *fill, const float *border) {
  if (y0 >= BAND_TOP || y1 < BAND_BOTTOM) return 0;
  // The cuts are noted before y0 and y1 are overwritten, since the outline needs them later. A box
  // from 0.7 to 0.82 is filled up to 0.75 and gets no top line, so it seems to run on past the
  // band.
  const bool cut_top = y1 >= BAND_TOP, cut_bottom = y0 <= BAND_BOTTOM;
  if (cut_top) y1 = BAND_TOP;
  if (cut_bottom) y0 = BAND_BOTTOM;
  glColor4fv(fill);
  // The outline's glVertex2f calls put it at z 0, so this small offset keeps the fill out of its
  // plane.
  fame_quad(x0, y0, x1, y1, -0.000002f);
  glColor4fv(border);
  glBegin(GL_LINES);
  glVertex2f(x0, y0);
  glVertex2f(x0, y1);
  glVertex2f(x1, y0);
  glVertex2f(x1, y1);
  if (!cut_top) {
    glVertex2f(x0, y1);
    glVertex2f(x1, y1);
  }
  if (!cut_bottom) {
    glVertex2f(x0, y0);
    glVertex2f(x1, y0);
  }
  glEnd();
  return 1;
}

int DrawArrowLine(float x0, float y, float x1, const float *colour) {
  // The barbs step back from x1, which is the tip. Equal ends count as pointing left.
  const float back = x1 > x0 ? -0.05f : 0.05f;
  glColor4fv(colour);
  glBegin(GL_LINES);
  glVertex2f(x0, y);
  glVertex2f(x1, y);
  glVertex2f(x1, y);
  glVertex2f(x1 + back, y + 0.05f);
  glVertex2f(x1, y);
  glVertex2f(x1 + back, y - 0.05f);
  glEnd();
  return 0;
}

int DrawBevelBox(float x0, float y0, float x1, float y1, float border, const float *colour) {
  float light[4], dark[4];
  for (int k = 0; k < 3; k++) {
    light[k] = colour[k] * 2.0f > 1.0f ? 1.0f : colour[k] * 2.0f;
    dark[k] = colour[k] * 0.5f;
  }
  light[3] = dark[3] = colour[3];
  glColor4fv(colour);
  fame_quad(x0 + border, y0 + border, x1 - border, y1 - border, 0.0f);
  glColor4fv(light);  // top and left
  fame_quad(x0, y1 - border, x1, y1, 0.0f);
  fame_quad(x0, y0, x0 + border, y1 - border, 0.0f);
  glColor4fv(dark);  // bottom and right
  fame_quad(x0 + border, y0, x1, y0 + border, 0.0f);
  fame_quad(x1 - border, y0 + border, x1, y1 - border, 0.0f);
  return 0;
}

int DrawBandBevelBox(float x0, float y0, float x1, float y1, float border, const float *colour) {
  if (y0 >= BAND_TOP || y1 < BAND_BOTTOM) return 0;
  // Here the box itself is shortened, so unlike DrawBandBox it keeps a bevelled edge where the
  // band cuts it.
  if (y1 > BAND_TOP) y1 = BAND_TOP;
  if (y0 < BAND_BOTTOM) y0 = BAND_BOTTOM;
  return DrawBevelBox(x0, y0, x1, y1, border, colour);
}

int DrawArrowHead(float x, float y, float size, const float *colour) {
  const float dir = x < 0.0f ? -1.0f : 1.0f;  // the heads point outward
  // Two triangles sharing the tip and the notch: the upper from the top
  // corner, the lower from the bottom corner.
  const float tip_x = x + dir * 0.95f * size, tip_y = y - 0.11f * size;
  const float notch_x = x + dir * 0.59f * size, notch_y = y + 0.31f * size;
  const float back_x = x + dir * 0.365f * size;
  glColor4fv(colour);
  // The notch makes the whole head concave, and GL_POLYGON needs convex shapes, hence the two
  // parts.
  glBegin(GL_POLYGON);
  glVertex2f(tip_x, tip_y);
  glVertex2f(back_x, y + 1.0f * size);
  glVertex2f(notch_x, notch_y);
  glEnd();
  glBegin(GL_POLYGON);
  glVertex2f(tip_x, tip_y);
  glVertex2f(notch_x, notch_y);
  glVertex2f(back_x, y - 0.82f * size);
  glEnd();
  return 0;
}

int HighScoreEntry() {
  const HofDisplay &s = HofState;
  // The table number indexes the names and scores below, so one out of range shows table 0.
  const int table = s.table >= 0 && s.table < HOF_TABLES ? s.table : 0;
  // Title bar.
  DrawBevelBox(-0.97f, 0.81f, 0.97f, 0.93f, 0.01f, kBevel);
  char title[128];
  if (table > 4) {
    std::snprintf(title, sizeof title, "%s", TextByIndex(148));
  } else {
    // Tables 0 to 4 take texts 143 to 147 after the common text 142; table 2 uses 142 and 145.
    std::snprintf(title, sizeof title, "%s - %s", TextByIndex(142), TextByIndex(143 + table));
  }
  DrawStringAligned(0.055f, 0.1f, title, 0.0f, 0.82f, kTitle[0], kTitle[1], kTitle[2], kTitle[3]);
  const float heads[4] = {-0.8f, -0.65f, 0.65f, 0.8f};
  for (float x : heads) DrawArrowHead(x, 0.87f, 0.065f, kBorder);

  const int mode = fame_mode();
  glScissor(kScissor[mode][0], kScissor[mode][1], kScissor[mode][2], kScissor[mode][3]);
  int limit = 0;
  fame_rows_shown(&limit);
  // The parity flips every quarter second: clock 10.25 gives 41 and hides, 10.5 gives 42 and
  // shows.
  const bool hide_new = s.state != 0 && (int(GameClock * 4.0f) & 1);
  int drawn = 0;
  for (int i = 0; i < HOF_ENTRIES && drawn < limit; i++) {
    // HallOfFameInsert scrolls a new entry to the fourth row: entry 10 gets scroll 1.4, so y is
    // 0.6 - 2.0 + 1.4 = 0.
    const float y = 0.6f - 0.2f * float(i) + s.scroll;
    // Rows above the view are passed without counting towards the limit. The rows run downwards,
    // so the first one below ends the loop.
    if (y > 0.9f) continue;
    if (y < -0.9f) break;
    drawn++;
    const int place = i + 1;
    const int digits = place < 10 ? 1 : place < 100 ? 2 : 3;
    DrawBandBox(kPlaceBox[digits - 1], y, -0.4f, y + 0.12f, kFill, kBorder);
    DrawBandBevelBox(-0.3f, y, 0.3f, y + 0.12f, 0.01f, kBevel);
    DrawBandBox(0.31f, y, 0.72f, y + 0.12f, kFill, kBorder);
    const float ty = y + 0.02f;
    const bool is_new = i == s.entry;
    char name[HOF_NAME_BYTES + 1];
    std::memcpy(name, HofNames[table][i], HOF_NAME_BYTES);
    name[HOF_NAME_BYTES] = 0;
    if (is_new && s.state == 1) {
      DrawStringAtCentered(0.07f, 0.08f, name, 0.0f, ty, 1, 1, 1, 1);
      // Typing sets letter to 3600, index 36, so a dash marks the next free place.
      const int li = s.letter / 100;
      char letter[2] = {li >= 0 && li < 39 ? HOF_ALPHABET[li] : ' ', 0};
      if (GameFont) RX_fnt_string(GameFont, letter);
      float w = 0.0f;
      MeasureText(0.07f, name, &w);
      // The name is centred on 0, so half its width is its right end, where the next letter
      // belongs.
      DrawStringAt(0.07f, 0.08f, letter, w * 0.5f, ty, kWhite[0], kWhite[1], kWhite[2], kWhite[3]);
    } else {
      DrawStringAtCentered(0.07f, 0.08f, name, 0.0f, ty, kName[0], kName[1], kName[2], kName[3]);
    }
    // The name is already drawn by now, so only the place number and score blink.
    if (is_new && hide_new) continue;
    char text[16];
    std::snprintf(text, sizeof text, "%d", place);
    DrawStringAt(0.06f, 0.07f, text, kPlaceText[digits - 1], ty, 1, 1, 1, 1);
    // The remainder keeps the text to seven digits: 12345678 shows as 2345678, while the stored
    // score is unchanged.
    std::snprintf(text, sizeof text, "%07d", int(HofScores[table][i] % 10000000));
    DrawStringAtCentered(0.07f, 0.07f, text, 0.516f, ty, kScore[0], kScore[1], kScore[2], kScore[3]);
  }
  // Without this, later drawing would inherit the rows' scissor box.
  glScissor(0, 0, kWindow[mode][0], kWindow[mode][1]);
  return 0;
}
