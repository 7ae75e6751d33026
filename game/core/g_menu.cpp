// Pop-up menus and the timeline strip: see g_widget.h.

#include <GL/gl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "fe_2d.h"
#include "fe_public.h"
#include "g_lfb.h"
#include "g_widget.h"

namespace {

// Pop-up menus and a scrolling timeline strip, both worked in screen units that run from -1 to 1
// with y upward. A MenuBar owns separately allocated menus and each menu owns an array of items;
// sub-menus are linked by name and looked up when needed. MenuOpen lays a menu out and marks it
// open, MenuInput finds the row under the pointer and opens or chooses from it, and MenuBarDraw
// paints whatever is open. The timeline keeps a scroll offset and a cursor in seconds, which
// TimelineInput changes during a drag and TimelineDraw turns into positions.
constexpr float MNU_DEPTH = -1e-6f;
constexpr int MNU_GROW = 10;
// Turns a width in pixels into screen units, the full width of 2 being spread over 639 pixel
// steps.
constexpr float MNU_PIXEL_X = 2.0f / 639.0f;
// Sub-menus are followed at most this deep, so that menus naming each
// other cannot loop.
constexpr int MNU_MAX_DEPTH = 8;

// The copy belongs to the caller and is released with free. Null comes back both for a null string
// and when memory runs out.
char *mnu_copy(const char *s) {
  if (!s) return nullptr;
  size_t n = std::strlen(s);
  char *c = static_cast<char *>(std::malloc(n + 1));
  if (c) std::memcpy(c, s, n + 1);
  return c;
}

// Closes the whole chain below m by following item names through MenuFind. An item naming its own
// menu is skipped, and names that match no menu are ignored.
void mnu_close_subs(MenuBar *bar, Menu *m, int depth) {
  if (depth > MNU_MAX_DEPTH) return;
  for (int i = 0; i < m->Count; i++) {
    const MenuItem &it = m->Items[i];
    if (!(it.Flags & MENU_ITEM_SUBMENU)) continue;
    Menu *sub = MenuFind(bar, it.SubMenu);
    if (!sub || sub == m) continue;
    sub->Open = 0;
    mnu_close_subs(bar, sub, depth + 1);
  }
}

bool mnu_inside(const Menu &m) {
  return PointerInRect(m.Left, m.Top - m.Height, m.Left + m.Width, m.Top) != 0;
}

// Fills r as left, bottom, right, top, the order DrawRect and the anchor of MenuOpen use. Rows
// count downward from Top: row 2 reaches from Top - 2 * MENU_ROW to Top - 3 * MENU_ROW.
void mnu_row_rect(const Menu &m, int row, float r[4]) {
  r[0] = m.Left;
  r[2] = m.Left + m.Width;
  r[3] = m.Top - MENU_ROW * float(row);
  r[1] = r[3] - MENU_ROW;
}

void mnu_triangle(float x, float y, float size, const float c[4]) {
  glBegin(GL_TRIANGLES);
  glColor4f(c[0], c[1], c[2], c[3]);
  glVertex3f(x, y + size, MNU_DEPTH);
  glVertex3f(x, y - size, MNU_DEPTH);
  glVertex3f(x + size, y, MNU_DEPTH);
  glEnd();
}

// GL_LINES takes its vertices in pairs, so the low corner of the tick is given twice to join the
// short stroke to the long one.
void mnu_tick(float x, float y, float size, const float c[4]) {
  glBegin(GL_LINES);
  glColor4f(c[0], c[1], c[2], c[3]);
  glVertex3f(x, y, MNU_DEPTH);
  glVertex3f(x + size * 0.4f, y - size, MNU_DEPTH);
  glVertex3f(x + size * 0.4f, y - size, MNU_DEPTH);
  glVertex3f(x + size, y + size, MNU_DEPTH);
  glEnd();
}

}  // namespace

// The bar stores pointers, so a Menu returned here stays valid when later additions move the
// pointer array. On any failure the bar keeps its old contents. Names are not checked for
// duplicates; MenuFind gives the menu added first.
Menu *MenuAdd(MenuBar *bar, const char *name) {
  if (!bar || !name) return nullptr;
  Menu *m = static_cast<Menu *>(std::calloc(1, sizeof(Menu)));
  if (!m) return nullptr;
  m->Name = mnu_copy(name);
  void *p = m->Name ? std::realloc(bar->Menus, sizeof(Menu *) * size_t(bar->Count + 1)) : nullptr;
  if (!p) {
    std::free(m->Name);
    std::free(m);
    return nullptr;
  }
  bar->Menus = static_cast<Menu **>(p);
  // -2 means that no row is highlighted.
  m->Highlight = -2;
  bar->Menus[bar->Count++] = m;
  return m;
}

// The item count lives in the menu but the capacity is kept by the caller, who must pass the same
// variable for every item of one menu. All strings are copied. Returns 1 when the item was added,
// else 0 with the items unchanged.
int MenuItemAdd(Menu *menu, int *capacity, int flags, const char *label, const char *key,
                const char *sub_menu, const float colour[4], MenuItemFn on_choose,
                MenuItemFn on_open, int value) {
  if (!menu || !capacity) return 0;
  if ((flags & MENU_ITEM_SUBMENU) && !sub_menu) return 0;
  if (menu->Count >= *capacity) {
    // With a full array of 10 this gives 20, and places 10 to 19 are then zeroed. The array may
    // move, which makes earlier MenuItem pointers stale.
    int grown = *capacity + MNU_GROW;
    void *p = std::realloc(menu->Items, sizeof(MenuItem) * size_t(grown));
    if (!p) return 0;
    menu->Items = static_cast<MenuItem *>(p);
    std::memset(menu->Items + *capacity, 0, sizeof(MenuItem) * MNU_GROW);
    *capacity = grown;
  }
  // The item is put together in a local and appended only once all its copies exist, so a failed
  // allocation leaves no half-filled row behind.
  MenuItem it{};
  it.Flags = flags;
  it.Label = mnu_copy(label ? label : "");
  it.Key = mnu_copy(key ? key : "");
  it.SubMenu = (flags & MENU_ITEM_SUBMENU) ? mnu_copy(sub_menu) : nullptr;
  if (!it.Label || !it.Key || ((flags & MENU_ITEM_SUBMENU) && !it.SubMenu)) {
    std::free(it.Label);
    std::free(it.Key);
    std::free(it.SubMenu);
    return 0;
  }
  if (colour) std::memcpy(it.Colour, colour, sizeof it.Colour);
  else it.Colour[3] = 1.0f;
  it.OnChoose = on_choose;
  it.OnOpen = on_open;
  it.Value = value;
  menu->Items[menu->Count++] = it;
  return 1;
}

// Gives back the spare places once a menu is complete. An empty menu is left alone because realloc
// to size 0 may free the block. After a failure the old array and capacity still hold.
int MenuTrim(Menu *menu, int *capacity) {
  if (menu->Count == 0 || menu->Count == *capacity) return 1;
  void *p = std::realloc(menu->Items, sizeof(MenuItem) * size_t(menu->Count));
  if (!p) return 0;
  menu->Items = static_cast<MenuItem *>(p);
  *capacity = menu->Count;
  return 1;
}

Menu *MenuFind(MenuBar *bar, const char *name) {
  if (!bar || !name) return nullptr;
  for (int i = 0; i < bar->Count; i++)
    if (std::strcmp(bar->Menus[i]->Name, name) == 0) return bar->Menus[i];
  return nullptr;
}

// The result points into the item array, so it is good only until MenuItemAdd or MenuTrim moves
// that array.
MenuItem *MenuItemFind(Menu *menu, const char *key) {
  if (!menu || !key) return nullptr;
  for (int i = 0; i < menu->Count; i++)
    if (std::strcmp(menu->Items[i].Key, key) == 0) return &menu->Items[i];
  return nullptr;
}

// Frees what the bar owns but not the MenuBar itself, which is reset to empty and can be filled
// again.
int MenuBarFree(MenuBar *bar) {
  if (!bar) return 0;
  for (int i = 0; i < bar->Count; i++) {
    Menu *m = bar->Menus[i];
    for (int k = 0; k < m->Count; k++) {
      std::free(m->Items[k].Label);
      std::free(m->Items[k].Key);
      std::free(m->Items[k].SubMenu);
    }
    std::free(m->Items);
    std::free(m->Name);
    std::free(m);
  }
  std::free(bar->Menus);
  *bar = MenuBar{};
  return 0;
}

int MenuClose(Menu *menu) {
  if (menu) {
    menu->Open = 0;
    menu->Highlight = -2;
  }
  return 0;
}

// The anchor is left, bottom, right, top. With beside set the menu stands to the right of the
// anchor with tops level, as a sub-menu does; otherwise it hangs below the anchor. Returns 0 when
// no menu has that name.
int MenuOpen(MenuBar *bar, const char *name, const float anchor[4], int beside,
             int close_sub_menus, int value) {
  Menu *m = MenuFind(bar, name);
  if (!m) return 0;
  if (close_sub_menus) mnu_close_subs(bar, m, 0);
  int widest = 0;
  // Each label is measured with room for a mark at its right, so the width does not depend on
  // which items carry one.
  int arrow = TextWidth(" v");
  for (int i = 0; i < m->Count; i++) {
    int w = TextWidth(m->Items[i].Label) + arrow;
    if (w > widest) widest = w;
  }
  // The 4 extra pixels match the indent at which MenuBarDraw starts the label. A widest row of 96
  // pixels gives 100 * 2 / 639, about 0.313.
  m->Width = float(widest + 4) * MNU_PIXEL_X;
  m->Height = MENU_ROW * float(m->Count);
  if (beside) {
    m->Left = anchor[2];
    m->Top = anchor[3];
    // Past the right screen edge the menu flips to the left side of the anchor.
    if (m->Left + m->Width > 1.0f) m->Left = anchor[0] - m->Width;
  } else {
    m->Left = anchor[0];
    m->Top = anchor[1];
  }
  // A menu that would run off the bottom is moved up: beside an anchor their lower edges are lined
  // up, otherwise it stands on top of the anchor. Beside an anchor from -0.9 to -0.8, a height of
  // 0.5 would end at -1.3, so Top becomes -0.4 and the bottom -0.9.
  if (m->Top - m->Height < -1.0f) m->Top = (beside ? anchor[1] : anchor[3]) + m->Height;
  m->Open = 1;
  m->Highlight = -2;
  m->Value = value;
  // The callbacks run last, when the menu is already open and measured. A label changed here does
  // not alter the width until the next MenuOpen.
  for (int i = 0; i < m->Count; i++)
    if (m->Items[i].OnOpen) m->Items[i].OnOpen(&m->Items[i], value);
  return 1;
}

// left is 1 for a press and becomes 2 once a menu has taken it; -1 also chooses an item. A left
// above 1 or any right input closes all menus, and a right press of 1 is handed back as 2. The
// return value is the left state for whatever handles input next.
int MenuInput(MenuBar *bar, int left, int *right) {
  int r = right ? *right : 0;
  if (left > 1 || r != 0) {
    for (int i = 0; i < bar->Count; i++) MenuClose(bar->Menus[i]);
    if (r == 1 && right) *right = 2;
    return left;
  }
  // The menu under the pointer takes the input; the last opened lies on top.
  Menu *hit = nullptr;
  // Searched from the last menu in the bar to the first, the reverse of the drawing order in
  // MenuBarDraw, so the menu painted on top wins.
  for (int i = bar->Count - 1; i >= 0 && !hit; i--)
    if (bar->Menus[i]->Open && mnu_inside(*bar->Menus[i])) hit = bar->Menus[i];
  if (!hit) {
    // A press beside the menus closes them and is left for what lies there.
    if (left == 1)
      for (int i = 0; i < bar->Count; i++) MenuClose(bar->Menus[i]);
    return left;
  }
  Menu &m = *hit;
  // Distance below the top edge in rows: 2.5 rows down gives index 2.
  float f = (m.Top - PointerY) / MENU_ROW;
  int index = f >= 0.0f && f < float(m.Count) ? int(f) : -1;
  // At the menu's lower edge rounding can name a row past the last: no row.
  m.Highlight = index >= 0 && index < m.Count ? index : -2;
  if (m.Highlight >= 0) {
    MenuItem &it = m.Items[index];
    // A disabled row is still highlighted but does nothing else, so a sub-menu already open stays
    // open while the pointer crosses it.
    if (!(it.Flags & MENU_ITEM_DISABLED)) {
      mnu_close_subs(bar, &m, 0);
      // Stored before the item is used, since MenuOpen takes this rectangle as its anchor.
      mnu_row_rect(m, index, it.Rect);
      if (it.Flags & MENU_ITEM_SUBMENU) {
        // Runs on every call while the pointer rests on the item, so the OnOpen callbacks of the
        // sub-menu repeat too. The value given to the parent is passed down.
        MenuOpen(bar, it.SubMenu, it.Rect, 1, 1, m.Value);
      } else if (left == 1 || left == -1) {
        int value = m.Value;
        // Closed before the callback, so that a callback may open the menu again. Nothing in the
        // menu is touched once OnChoose returns.
        MenuClose(&m);
        if (it.OnChoose) it.OnChoose(&it, value);
      }
    }
  }
  if (left == 1) left = 2;
  return left;
}

int MenuBarDraw(const MenuBar *bar) {
  static const float face[4] = {0.9f, 0.9f, 0.9f, 0.85f};
  static const float lit[4] = {0.0f, 0.0f, 0.0f, 0.85f};
  static const float shadow[4] = {0.0f, 0.0f, 0.0f, 0.3f};
  for (int i = 0; i < bar->Count; i++) {
    const Menu &m = *bar->Menus[i];
    if (!m.Open) continue;
    const float box[4] = {m.Left, m.Top - m.Height, m.Left + m.Width, m.Top};
    DrawBevelRect(box, face);
    for (int k = 0; k < m.Count; k++) {
      const MenuItem &it = m.Items[k];
      float row[4];
      mnu_row_rect(m, k, row);
      bool disabled = (it.Flags & MENU_ITEM_DISABLED) != 0;
      // Item colours run from 0 to 1, text colours from 0 to 255.
      float text[4] = {it.Colour[0] * 255.0f, it.Colour[1] * 255.0f, it.Colour[2] * 255.0f, 255.0f};
      if (k == m.Highlight) {
        float fill[4] = {lit[0], lit[1], lit[2], disabled ? 0.3f : lit[3]};
        DrawRect(row, fill);
        if (!disabled) text[0] = text[1] = text[2] = 255.0f;
      }
      // Placed after the highlight so that grey wins over white on a disabled row.
      if (disabled) text[0] = text[1] = text[2] = 150.0f;
      // OnDraw replaces only the label; the tick or arrow below is still drawn.
      if (it.OnDraw) {
        it.OnDraw(&it, row, text);
      } else {
        int p[4];
        ScreenRectToPixel(row, p);
        DrawTextAt(it.Label, text, p[0] + 4, p[3] - 4, 0);
      }
      float mark_x = row[2] - 0.03f, mark_y = (row[1] + row[3]) * 0.5f;
      const float ink[4] = {text[0] / 255.0f, text[1] / 255.0f, text[2] / 255.0f, 1.0f};
      if (it.Flags & MENU_ITEM_TICKED) {
        // The shadow goes first, slightly right and down, so the mark covers it. A ticked item
        // shows no sub-menu arrow.
        mnu_tick(mark_x + 0.0032f, mark_y - 0.0032f, 0.015f, shadow);
        mnu_tick(mark_x, mark_y, 0.015f, ink);
      } else if (it.Flags & MENU_ITEM_SUBMENU) {
        mnu_triangle(mark_x + 0.0032f, mark_y - 0.0032f, 0.015f, shadow);
        mnu_triangle(mark_x, mark_y, 0.015f, ink);
      }
    }
  }
  return 0;
}

// The strip is cleared before rect is read, so rect must not point into t.
int TimelineInit(Timeline *t, const float rect[4]) {
  *t = Timeline{};
  std::memcpy(t->Rect, rect, sizeof t->Rect);
  // Pixel column at which the time Scroll appears. A left edge of -1 gives -0.985 * 320 + 320 =
  // 4.8.
  t->Origin = (rect[0] + 0.015f) * 640.0f * 0.5f + 320.0f;
  return 0;
}

// A drag starts with a press inside the strip and goes on wherever the pointer moves, until left
// is -1. The press is returned as 2 to show it was taken.
int TimelineInput(Timeline *t, int left, int reset) {
  if (reset) {
    t->Dragging = 0;
    // Brings the cursor into view with up to 8 seconds before it.
    t->Scroll = t->Cursor - 8.0f;
    if (t->Scroll < 0.0f) t->Scroll = 0.0f;
  }
  const float x0 = t->Rect[0], x1 = t->Rect[2];
  if (left == 1 && PointerInRect(t->Rect[0], t->Rect[1], t->Rect[2], t->Rect[3])) {
    t->Dragging = 1;
    left = 2;
  }
  if (!t->Dragging) return left;
  // Within 0.2 of an end the view scrolls, faster nearer the end, at most
  // a second a frame (the pointer may lie beyond the strip).
  if (PointerX - x0 < 0.2f) {
    // At 0.05 from the end the step is 1 - 0.05 / 0.2 = 0.75 seconds for this call.
    float step = 1.0f - (PointerX - x0) / 0.2f;
    t->Scroll -= step > 1.0f ? 1.0f : step;
    if (t->Scroll < 0.0f) t->Scroll = 0.0f;
  } else if (x1 - PointerX < 0.2f) {
    float step = 1.0f - (x1 - PointerX) / 0.2f;
    t->Scroll += step > 1.0f ? 1.0f : step;
  }
  float x = PointerX;
  if (x < x0 + 0.015f) x = x0 + 0.015f;
  if (x > x1 - 0.015f) x = x1 - 0.015f;
  // The inverse of TimelineMarkX, using the scroll just updated. The two must change together or
  // the cursor leaves the pointer.
  float time = (x - x0 - 0.015f) * 320.0f / TIMELINE_PIXELS_PER_SECOND + t->Scroll;
  t->Cursor = time < 0.0f ? 0.0f : time;
  // Cleared last, so the release position still sets the cursor.
  if (left == -1) t->Dragging = 0;
  return left;
}

float TimelineMarkX(const Timeline *t, float seconds) {
  return ((seconds - t->Scroll) * TIMELINE_PIXELS_PER_SECOND + t->Origin - 320.0f) / 320.0f;
}

// A negative In or Out gets no mark. The cursor is drawn after the marks and the band so that it
// stays visible over them.
int TimelineDraw(const Timeline *t, int selection) {
  static const float strip[4] = {0.0f, 0.0f, 0.0f, 0.4f};
  static const float mark[4] = {0.0f, 0.0f, 1.0f, 0.8f};
  static const float band[4] = {0.0f, 0.0f, 1.0f, 0.4f};
  static const float cursor[4] = {1.0f, 0.0f, 0.0f, 0.8f};
  const float x0 = t->Rect[0], x1 = t->Rect[2];
  DrawRect(t->Rect, strip);
  auto draw_mark = [&](float seconds, const float *colour) {
    float x = TimelineMarkX(t, seconds);
    if (x < x0 - 0.01f || x > x1 + 0.01f) return;
    const float r[4] = {x - 0.002f, -0.97f, x + 0.002f, -0.92f};
    DrawRect(r, colour);
  };
  if (t->In >= 0.0f) draw_mark(t->In, mark);
  if (t->Out >= 0.0f) draw_mark(t->Out, mark);
  if (selection) {
    float a = TimelineMarkX(t, t->In), b = TimelineMarkX(t, t->Out);
    if (a < x0) a = x0;
    if (b > x1) b = x1;
    // False when the selection lies wholly outside the strip or its ends are reversed.
    if (a < b) {
      const float r[4] = {a, t->Rect[1], b, t->Rect[3]};
      DrawRect(r, band);
    }
  }
  draw_mark(t->Cursor, cursor);
  static const float grey[4] = {100.0f, 100.0f, 100.0f, 255.0f};
  // Rounds up to the first whole second in view: 3.4 gives 4, while exactly 3 stays 3.
  int second = int(t->Scroll + 0.99f);
  for (int i = 0; i < 17; i++, second++) {
    float px = (float(second) - t->Scroll) * TIMELINE_PIXELS_PER_SECOND + t->Origin;
    if (px > 620.0f) break;
    char text[16];
    std::snprintf(text, sizeof text, "%d", second);
    DrawTextAt(text, grey, int(px), 17, 0);
  }
  return 0;
}
