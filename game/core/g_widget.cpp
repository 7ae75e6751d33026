// Widget lists and the shared drawing helpers: see g_widget.h.

#include "g_widget.h"

#include <GL/gl.h>

#include <cstdlib>
#include <cstring>

#include "fe_2d.h"
#include "fe_public.h"
#include "g_lfb.h"

namespace {

// Builds lists of buttons, hit-tests them against the pointer and draws them with OpenGL quads,
// lines and queued 2D text. WidgetAdd turns a pixel rectangle into normalised coordinates once;
// input and drawing then work on those, and only text placement goes back to pixels. Each frame
// WidgetListInput updates the on and held state that WidgetListDraw turns into colours. Groups
// refer to widgets by index, because growing or trimming the array can move it. The caller keeps
// the array's capacity and passes the same variable to WidgetAdd and WidgetListTrim.
constexpr float WGT_DEPTH = -1e-6f;
constexpr int WGT_GLYPH_HEIGHT = 11;
constexpr int WGT_GROW = 10;

// A null string becomes an empty one, so a stored label or name is never null and WidgetFind can
// read its first character. The copy belongs to the widget or group and goes with std::free; null
// means memory ran out.
char *wgt_copy(const char *s) {
  if (!s) s = "";
  size_t n = std::strlen(s);
  char *c = static_cast<char *>(std::malloc(n + 1));
  if (c) std::memcpy(c, s, n + 1);
  return c;
}

void wgt_vertex(float x, float y) { glVertex3f(x, y, WGT_DEPTH); }

// The group of that name, created when missing; -1 when memory runs out.
int wgt_group(WidgetList *list, const char *name, int member) {
  int g = 0;
  while (g < list->GroupCount && std::strcmp(list->Groups[g].Name, name) != 0) g++;
  if (g == list->GroupCount) {
    void *p = std::realloc(list->Groups, sizeof(WidgetGroup) * size_t(g + 1));
    if (!p) return -1;
    list->Groups = static_cast<WidgetGroup *>(p);
    WidgetGroup &n = list->Groups[g];
    // The fresh slot is zeroed because realloc leaves it undefined: Members has to be null and
    // Count 0 for the realloc below to start the member array.
    n = WidgetGroup{};
    n.Name = wgt_copy(name);
    if (!n.Name) return -1;
    // Counted only once the name exists, so a failed copy leaves no nameless group for the strcmp
    // above to meet.
    list->GroupCount++;
  }
  WidgetGroup &grp = list->Groups[g];
  void *p = std::realloc(grp.Members, sizeof(int) * size_t(grp.Count + 1));
  if (!p) return -1;
  grp.Members = static_cast<int *>(p);
  grp.Members[grp.Count++] = member;
  return g;
}

}  // namespace

void PixelToScreen(float x, float y, float *sx, float *sy) {
  *sx = x / 639.0f * 2.0f - 1.0f;
  *sy = y / 479.0f * 2.0f - 1.0f;
}

// The conversion truncates: the screen centre 0, 0 gives 319.5 and 239.5, hence pixel 319, 239.
void ScreenToPixel(float sx, float sy, int *x, int *y) {
  *x = int((sx + 1.0f) * 639.0f * 0.5f);
  *y = int((sy + 1.0f) * 479.0f * 0.5f);
}

void PixelRectToScreen(const float p[4], float r[4]) {
  PixelToScreen(p[0], p[1], &r[0], &r[1]);
  PixelToScreen(p[2], p[3], &r[2], &r[3]);
}

void ScreenRectToPixel(const float r[4], int p[4]) {
  ScreenToPixel(r[0], r[1], &p[0], &p[1]);
  ScreenToPixel(r[2], r[3], &p[2], &p[3]);
}

// No matrix or blend state is set here: the caller's current transform must leave normalised
// coordinates as they are, and the alpha shows only with blending on.
int DrawRect(const float r[4], const float c[4]) {
  glBegin(GL_QUADS);
  glColor4f(c[0], c[1], c[2], c[3]);
  wgt_vertex(r[0], r[1]);
  wgt_vertex(r[2], r[1]);
  wgt_vertex(r[2], r[3]);
  wgt_vertex(r[0], r[3]);
  glEnd();
  return 0;
}

int DrawBevelRect(const float r[4], const float c[4]) {
  DrawRect(r, c);
  glBegin(GL_LINES);
  glColor3f(c[0], c[1], c[2]);
  wgt_vertex(r[2], r[1]);  // right
  wgt_vertex(r[2], r[3]);
  wgt_vertex(r[0], r[1]);  // bottom
  wgt_vertex(r[2], r[1]);
  // OpenGL clamps the sum to 1, so with components of 0 or more the edge comes out white.
  // glColor3f also sets alpha to 1, which keeps the edges solid round a translucent face.
  glColor3f(c[0] + 1.0f, c[1] + 1.0f, c[2] + 1.0f);
  wgt_vertex(r[0], r[1]);  // left
  wgt_vertex(r[0], r[3]);
  wgt_vertex(r[0], r[3]);  // top
  wgt_vertex(r[2], r[3]);
  glEnd();
  return 0;
}

int DrawTextAt(const char *text, const float c[4], int x, int y, int shadow) {
  if (!text) return -1;
  if (shadow) {
    QueueDisplay2DPrint(0.0f, 0.0f, 0.0f);
    QueueDisplay2DPrintText(x + 1, y - 1, text);
  }
  QueueDisplay2DPrint(c[0], c[1], c[2]);
  QueueDisplay2DPrintText(x, y, text);
  return 0;
}

int DrawTextCentred(const char *text, const float c[4], const float rect[4], int shadow) {
  if (!text) return -1;
  int p[4];
  ScreenRectToPixel(rect, p);
  int x = p[0] + (p[2] - p[0] - TextWidth(text)) / 2;
  // For a rect 200 to 230 high this gives 230 - (30 - 11) / 2 - 1 = 220. Across, a 40-pixel text
  // in 100 to 200 starts at 100 + 60 / 2 = 130.
  int y = p[3] - (p[3] - p[1] - WGT_GLYPH_HEIGHT) / 2 - 1;
  return DrawTextAt(text, c, x, y, shadow);
}

int WidgetAdd(WidgetList *list, int *capacity, int flags, const char *label, const char *name,
              const float pixels[4], const float colour[4], const float *text_colour,
              const char *group, WidgetClickFn on_click, WidgetDrawFn on_draw) {
  if (!list || !capacity || !pixels || !colour) return 0;
  if (list->Count >= *capacity) {
    int grown = *capacity + WGT_GROW;
    void *p = std::realloc(list->Widgets, sizeof(Widget) * size_t(grown));
    if (!p) return 0;
    list->Widgets = static_cast<Widget *>(p);
    // Only the new slots are cleared; *capacity still holds the old size here.
    std::memset(list->Widgets + *capacity, 0, sizeof(Widget) * WGT_GROW);
    *capacity = grown;
  }
  Widget w{};
  w.Flags = flags;
  w.Label = wgt_copy(label);
  w.Name = wgt_copy(name);
  if (!w.Label || !w.Name) {
    std::free(w.Label);
    std::free(w.Name);
    return 0;
  }
  PixelRectToScreen(pixels, w.Rect);
  std::memcpy(w.Colour, colour, sizeof w.Colour);
  // A red of -1 marks a missing text colour, which WidgetListDraw then replaces with black.
  if (text_colour) std::memcpy(w.TextColour, text_colour, sizeof w.TextColour);
  else w.TextColour[0] = -1.0f;
  w.Group = -1;
  if (group) {
    // The index passed is the slot the widget takes below, so nothing may be appended in between.
    w.Group = wgt_group(list, group, list->Count);
    if (w.Group < 0) {
      std::free(w.Label);
      std::free(w.Name);
      return 0;
    }
  }
  w.OnClick = on_click;
  w.OnDraw = on_draw;
  list->Widgets[list->Count++] = w;
  return 1;
}

int WidgetListTrim(WidgetList *list, int *capacity) {
  // An empty list is left alone, since realloc to size 0 may free the block while the list still
  // points at it.
  if (list->Count == 0 || list->Count == *capacity) return 1;
  void *p = std::realloc(list->Widgets, sizeof(Widget) * size_t(list->Count));
  if (!p) return 0;
  list->Widgets = static_cast<Widget *>(p);
  *capacity = list->Count;
  return 1;
}

// The caller's capacity is not touched and must go back to 0 before the list is filled again;
// otherwise WidgetAdd skips the allocation and writes through a null array.
int WidgetListFree(WidgetList *list) {
  if (!list) return 0;
  for (int i = 0; i < list->Count; i++) {
    std::free(list->Widgets[i].Label);
    std::free(list->Widgets[i].Name);
  }
  std::free(list->Widgets);
  for (int g = 0; g < list->GroupCount; g++) {
    std::free(list->Groups[g].Name);
    std::free(list->Groups[g].Members);
  }
  std::free(list->Groups);
  *list = WidgetList{};
  return 0;
}

// The pointer returned holds only until the next WidgetAdd or WidgetListTrim, either of which may
// move the array.
Widget *WidgetFind(WidgetList *list, const char *name) {
  if (!list || !name || !name[0]) return nullptr;
  for (int i = 0; i < list->Count; i++) {
    const char *n = list->Widgets[i].Name;
    // The first two characters tell most names apart at once.
    if (n[0] != name[0] || (n[0] && n[1] != name[1])) continue;
    if (std::strcmp(n, name) == 0) return &list->Widgets[i];
  }
  return nullptr;
}

int WidgetIndex(const WidgetList *list, const Widget *w) {
  if (!list || !w || w < list->Widgets || w >= list->Widgets + list->Count) return -1;
  return int(w - list->Widgets);
}

// Clears the whole group before setting the chosen one, so exactly one member is on afterwards. 0
// means the widget has no group and nothing changed.
int WidgetGroupSelect(WidgetList *list, Widget *w) {
  if (!w || w->Group < 0 || w->Group >= list->GroupCount) return 0;
  const WidgetGroup &g = list->Groups[w->Group];
  for (int i = 0; i < g.Count; i++) list->Widgets[g.Members[i]].Flags &= ~WIDGET_ON;
  w->Flags |= WIDGET_ON;
  return 1;
}

int WidgetListInput(WidgetList *list, int click) {
  for (int i = 0; i < list->Count; i++) {
    Widget &w = list->Widgets[i];
    if (!(w.Flags & WIDGET_ACTIVE)) continue;
    // A plain button's on state lasts one frame: it is cleared here and set again below while the
    // button is held with the pointer over it.
    if ((w.Flags & WIDGET_ON) && !(w.Flags & WIDGET_LATCH)) w.Flags &= ~WIDGET_ON;
    if (click != 0) w.Held = 0;
  }
  // A release, or a press already consumed, ends here with the held marks cleared above.
  if (click != 0 && click != 1) return click;
  bool found = false;
  for (int i = 0; i < list->Count; i++) {
    Widget &w = list->Widgets[i];
    if (!(w.Flags & WIDGET_ACTIVE)) continue;
    // Only the first active widget under the pointer reacts; the later ones just lose their hold.
    if (found) {
      w.Held = 0;
      continue;
    }
    if (!PointerInRect(w.Rect[0], w.Rect[1], w.Rect[2], w.Rect[3])) continue;
    found = true;
    if (w.Flags & WIDGET_DISABLED) {
      // A disabled widget still consumes the press, so nothing behind it gets it.
      if (click == 1) click = 2;
    } else if (w.Held) {
      if (!(w.Flags & WIDGET_LATCH)) w.Flags |= WIDGET_ON;
    } else if (click != 0) {
      w.Held = 1;
      if (!(w.Flags & WIDGET_LATCH)) w.Flags |= WIDGET_ON;
      else if (w.Group < 0) w.Flags ^= WIDGET_ON;
      else if (!(w.Flags & WIDGET_ON)) WidgetGroupSelect(list, &w);
      if (w.OnClick) w.OnClick(&w);
      // The press goes from 1 to 2, which later handlers read as consumed.
      click += 1;
    } else {
      w.Held = 0;
    }
  }
  return click;
}

int WidgetListDraw(const WidgetList *list) {
  static const float on_face[4] = {0.0f, 0.0f, 0.0f, 0.85f};
  for (int i = 0; i < list->Count; i++) {
    const Widget &w = list->Widgets[i];
    if (!(w.Flags & WIDGET_ACTIVE)) continue;
    float face[4], text[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    bool on = (w.Flags & WIDGET_ON) != 0;
    std::memcpy(face, on ? on_face : w.Colour, sizeof face);
    if (on) text[0] = text[1] = text[2] = 1.0f;
    else if (w.TextColour[0] != -1.0f) std::memcpy(text, w.TextColour, sizeof text);
    // Applied after the on state, so a disabled widget is grey whether it is on or not.
    if (w.Flags & WIDGET_DISABLED) {
      face[3] = 0.3f;
      text[0] = text[1] = text[2] = 0.6f;
    }
    DrawBevelRect(w.Rect, face);
    if (w.OnDraw) {
      w.OnDraw(w.Rect, text);
    } else {
      // The 2D queue takes components from 0 to 255, while an OnDraw callback gets them from 0 to
      // 1.
      const float c255[4] = {text[0] * 255.0f, text[1] * 255.0f, text[2] * 255.0f,
                             text[3] * 255.0f};
      DrawTextCentred(w.Label, c255, w.Rect, 0);
    }
  }
  return 0;
}
