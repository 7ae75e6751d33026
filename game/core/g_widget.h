// A small immediate-mode interface drawn over the 3D view of a 640 x 480
// screen (the track editor's): lists of named buttons with toggle and
// radio-group behaviour, pop-up menus with sub-menus, and a timeline strip.
// Widgets are declared in pixels (x 0..639 from the left, y 0..479 from
// the bottom) and kept in normalised coordinates; text goes through the 2D
// display queue.
//
// Click values, from the pointer button of this and the previous frame: 1
// a press, -1 a release, 0 none. A handler that uses a press raises it to 2
// or more, which the handlers after it treat as consumed; each input
// function returns the click as it leaves it.
#pragma once

#include <cstdint>

// Pixels and normalised screen coordinates.
void PixelToScreen(float x, float y, float *sx, float *sy);
void ScreenToPixel(float sx, float sy, int *x, int *y);
void PixelRectToScreen(const float pixels[4], float rect[4]);
void ScreenRectToPixel(const float rect[4], int pixels[4]);

// Shapes at depth -1e-6 in normalised coordinates.
int DrawRect(const float rect[4], const float rgba[4]);
// The filled rect, then its right and bottom edges in the colour and its
// left and top edges in the colour + 1.0 per component.
int DrawBevelRect(const float rect[4], const float rgba[4]);
// Text in the 2D queue's 11-pixel glyphs, colour components 0..255; with
// shadow a black copy one pixel right and one lower goes first.
int DrawTextCentred(const char *text, const float rgba[4], const float rect[4], int shadow);
int DrawTextAt(const char *text, const float rgba[4], int x, int y, int shadow);

// ---------------------------------------------------------------------------
// Widget lists
// ---------------------------------------------------------------------------

enum {
  WIDGET_ACTIVE = 1,    // drawn and hit-tested
  WIDGET_ON = 2,        // pressed or selected
  WIDGET_LATCH = 4,     // stays on: a toggle, or a radio button in its group
  WIDGET_DISABLED = 8,  // drawn grey, swallows presses
};

struct Widget;
typedef int (*WidgetClickFn)(Widget *widget);
// Draws the face content in place of the label.
typedef int (*WidgetDrawFn)(const float rect[4], const float colour[4]);

struct Widget {
  int Flags;
  int Held;  // set while the button that pressed it is held
  char *Label;
  char *Name;
  float Rect[4];  // x0, y0, x1, y1 normalised, y0 the bottom
  float Colour[4];
  float TextColour[4];  // red -1: none given
  int Group;            // -1 none
  WidgetClickFn OnClick;
  WidgetDrawFn OnDraw;
};

struct WidgetGroup {
  char *Name;
  int Count;
  int *Members;
};

struct WidgetList {
  int Count;
  Widget *Widgets;
  int GroupCount;
  WidgetGroup *Groups;
};

// Appends a widget (pixel rect x0, y0, x1, y1), growing the array by 10
// when *capacity is reached, and joins or creates its group. 1, or 0 when
// memory runs out (the list stays as it was).
int WidgetAdd(WidgetList *list, int *capacity, int flags, const char *label, const char *name,
              const float pixels[4], const float colour[4], const float *text_colour,
              const char *group, WidgetClickFn on_click, WidgetDrawFn on_draw);
int WidgetListTrim(WidgetList *list, int *capacity);
int WidgetListFree(WidgetList *list);
Widget *WidgetFind(WidgetList *list, const char *name);
int WidgetIndex(const WidgetList *list, const Widget *widget);
int WidgetGroupSelect(WidgetList *list, Widget *widget);
int WidgetListInput(WidgetList *list, int click);
int WidgetListDraw(const WidgetList *list);

// ---------------------------------------------------------------------------
// Menus
// ---------------------------------------------------------------------------

enum {
  MENU_ITEM_DISABLED = 4,
  MENU_ITEM_TICKED = 8,
  MENU_ITEM_SUBMENU = 0x10,
};

// A menu row is 15 pixels high.
constexpr float MENU_ROW = 30.0f / 479.0f;

struct MenuItem;
typedef int (*MenuItemFn)(MenuItem *item, int value);
typedef int (*MenuItemDrawFn)(const MenuItem *item, const float rect[4], const float colour[4]);

struct MenuItem {
  int Flags;
  float Rect[4];  // where it was last highlighted
  MenuItemFn OnChoose;
  char *Label;
  char *Key;
  char *SubMenu;
  float Colour[4];
  MenuItemFn OnOpen;  // run when its menu opens (to grey it)
  MenuItemDrawFn OnDraw;
  int Value;
};

struct Menu {
  int Open;
  int Count;
  MenuItem *Items;
  float Left, Top;
  float Width, Height;
  char *Name;
  int Highlight;  // -2 none
  int Value;      // handed to the item callbacks
};

struct MenuBar {
  int Count;
  Menu **Menus;
};

// A new closed menu; null when memory runs out. The menu stays where it is
// as more are added.
Menu *MenuAdd(MenuBar *bar, const char *name);
// 1, or 0 when memory runs out or a sub-menu item names no sub-menu.
int MenuItemAdd(Menu *menu, int *capacity, int flags, const char *label, const char *key,
                const char *sub_menu, const float colour[4], MenuItemFn on_choose,
                MenuItemFn on_open, int value);
int MenuTrim(Menu *menu, int *capacity);
Menu *MenuFind(MenuBar *bar, const char *name);
MenuItem *MenuItemFind(Menu *menu, const char *key);
int MenuBarFree(MenuBar *bar);
int MenuOpen(MenuBar *bar, const char *name, const float anchor[4], int beside, int close_sub_menus,
             int value);
int MenuClose(Menu *menu);
// Returns the left click as it leaves it; *right likewise.
int MenuInput(MenuBar *bar, int left, int *right);
int MenuBarDraw(const MenuBar *bar);

// ---------------------------------------------------------------------------
// Timeline
// ---------------------------------------------------------------------------

// 30 pixels to a second.
constexpr float TIMELINE_PIXELS_PER_SECOND = 30.0f;

struct Timeline {
  float Rect[4];
  float Origin;  // pixels: (x0 + 0.015) x 320 + 320
  float Cursor;
  float In;
  float Out;
  float Scroll;  // seconds at the left end
  int Dragging;
};

int TimelineInit(Timeline *timeline, const float rect[4]);
int TimelineInput(Timeline *timeline, int left, int reset);
int TimelineDraw(const Timeline *timeline, int selection);
// The normalised x of a time's mark.
float TimelineMarkX(const Timeline *timeline, float seconds);
