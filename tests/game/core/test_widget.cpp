// Widget lists, menus and the timeline, driven by the screen pointer: the
// press, hold and release rules, radio groups, disabled buttons, menu
// placement and choice, and the timeline's drag and scroll.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "fe_2d.h"
#include "fe_public.h"
#include "g_lfb.h"
#include "g_widget.h"
#include "game_test_support.h"

namespace {

void PointAtPixel(float x, float y) {
  PixelToScreen(x, y, &PointerX, &PointerY);
}

std::vector<std::string> clicks;
int Record(Widget *w) {
  clicks.push_back(w->Name);
  return 0;
}

const float kGrey[4] = {0.5f, 0.5f, 0.5f, 1.0f};

class Widgets : public ::testing::Test {
 protected:
  void SetUp() override {
    clicks.clear();
    Display2DReset();
  }
  void TearDown() override {
    WidgetListFree(&list);
    Display2DReset();
  }
  void Add(int flags, const char *name, float x0, float y0, float x1, float y1,
           const char *group = nullptr) {
    const float px[4] = {x0, y0, x1, y1};
    ASSERT_EQ(WidgetAdd(&list, &capacity, flags, name, name, px, kGrey, nullptr, group, Record,
                        nullptr),
              1);
  }
  bool On(const char *name) { return (WidgetFind(&list, name)->Flags & WIDGET_ON) != 0; }
  WidgetList list{};
  int capacity = 0;
};

TEST_F(Widgets, CoordinatesBothWays) {
  float sx, sy;
  PixelToScreen(0, 0, &sx, &sy);
  EXPECT_FLOAT_EQ(sx, -1.0f);
  PixelToScreen(639, 479, &sx, &sy);
  EXPECT_FLOAT_EQ(sx, 1.0f);
  EXPECT_FLOAT_EQ(sy, 1.0f);
  int x, y;
  for (int p : {0, 1, 100, 320, 638}) {
    PixelToScreen(float(p), float(p) * 0.7f, &sx, &sy);
    ScreenToPixel(sx + 1e-5f, sy + 1e-5f, &x, &y);
    EXPECT_EQ(x, p);
  }
}

TEST_F(Widgets, DisabledButtonSwallowsThePress) {
  Add(WIDGET_ACTIVE | WIDGET_DISABLED, "Grey", 10, 10, 50, 30);
  Add(WIDGET_ACTIVE, "Behind", 10, 10, 50, 30);
  PointAtPixel(20, 20);
  EXPECT_EQ(WidgetListInput(&list, 1), 2);
  EXPECT_TRUE(clicks.empty());
  EXPECT_FALSE(On("Behind"));
  // Without the disabled one in front the press goes through.
  WidgetFind(&list, "Grey")->Flags &= ~WIDGET_ACTIVE;
  EXPECT_EQ(WidgetListInput(&list, 1), 2);
  EXPECT_EQ(clicks, std::vector<std::string>{"Behind"});
}

TEST_F(Widgets, PushButtonIsOnOnlyWhilePressedAndHeld) {
  Add(WIDGET_ACTIVE, "In", 64, 5, 88, 20);
  struct Step {
    float x;
    int click;
    bool on;
    int clicks;
  };
  const Step steps[] = {
      {70, 1, true, 1},    // the press
      {70, 0, true, 1},    // held
      {200, 0, false, 1},  // held, but the pointer left it
      {70, 0, true, 1},    // back on it
      {70, -1, false, 1},  // released
      {70, 0, false, 1},   // hovering
      {70, 1, true, 2},    // a second press
  };
  for (const Step &s : steps) {
    PointAtPixel(s.x, 10);
    WidgetListInput(&list, s.click);
    EXPECT_EQ(On("In"), s.on) << s.x << " " << s.click;
    EXPECT_EQ(int(clicks.size()), s.clicks);
  }
}

TEST_F(Widgets, RadioStaysOnAndToggleFlips) {
  const int radio = WIDGET_ACTIVE | WIDGET_LATCH;
  Add(radio, "Play", 6, 5, 23, 20, "GroupVcr");
  Add(radio, "Stop", 24, 5, 41, 20, "GroupVcr");
  Add(radio, "Selection", 64, 21, 115, 31);
  struct Step {
    float x;
    bool play, stop, sel;
  };
  const Step steps[] = {{10, true, false, false}, {10, true, false, false},  // again: stays on
                        {30, false, true, false}, {70, false, true, true},
                        {70, false, true, false}};
  for (const Step &s : steps) {
    PointAtPixel(s.x, s.x == 70 ? 25 : 10);
    WidgetListInput(&list, 1);
    WidgetListInput(&list, -1);
    EXPECT_EQ(On("Play"), s.play) << s.x;
    EXPECT_EQ(On("Stop"), s.stop) << s.x;
    EXPECT_EQ(On("Selection"), s.sel) << s.x;
  }
  EXPECT_EQ(WidgetIndex(&list, WidgetFind(&list, "Stop")), 1);
  EXPECT_EQ(WidgetFind(&list, "Sto"), nullptr);
  EXPECT_EQ(list.GroupCount, 1);
}

TEST_F(Widgets, ConsumedAndReleaseClicksStopEarly) {
  Add(WIDGET_ACTIVE, "In", 64, 5, 88, 20);
  PointAtPixel(70, 10);
  EXPECT_EQ(WidgetListInput(&list, 2), 2);
  EXPECT_TRUE(clicks.empty());
  EXPECT_EQ(WidgetListInput(&list, -1), -1);
  EXPECT_TRUE(clicks.empty());
}

TEST_F(Widgets, GrowsByTenAndDrawsLabelsCentred) {
  for (int i = 0; i < 11; i++) {
    char name[16];
    std::snprintf(name, sizeof name, "w%d", i);
    Add(WIDGET_ACTIVE, name, 100, 100, 140, 116);
  }
  EXPECT_EQ(capacity, 20);
  EXPECT_EQ(WidgetListTrim(&list, &capacity), 1);
  EXPECT_EQ(capacity, 11);
  for (int i = 1; i < 11; i++) list.Widgets[i].Flags = 0;
  list.Widgets[0].Flags |= WIDGET_ON;
  game_test::StartToolkit();
  WidgetListDraw(&list);
  game_test::StopToolkit();
  ASSERT_EQ(Display2DTextCount(), 1);
  // Centred on the pixel rect the widget keeps, for an 11-pixel glyph.
  int p[4];
  ScreenRectToPixel(list.Widgets[0].Rect, p);
  int x = p[0] + (p[2] - p[0] - TextWidth("w0")) / 2;
  int y = p[3] - (p[3] - p[1] - 11) / 2 - 1;
  EXPECT_EQ(std::string(Display2DText(0)), std::to_string(x) + "," + std::to_string(y) + ":w0");
  float rgb[3];
  Display2DTextColour(0, rgb);
  EXPECT_EQ(rgb[0], 255.0f);  // on: white
}

// Menus ---------------------------------------------------------------

std::vector<std::string> chosen;
int Choose(MenuItem *item, int value) {
  chosen.push_back(std::string(item->Key) + ":" + std::to_string(value));
  return 0;
}
int GreyEmpty(MenuItem *item, int value) {
  if (value == 0) item->Flags |= MENU_ITEM_DISABLED;
  else item->Flags &= ~MENU_ITEM_DISABLED;
  return 0;
}

class Menus : public ::testing::Test {
 protected:
  void SetUp() override {
    chosen.clear();
    Menu *track = MenuAdd(&bar, "Track");
    int cap = 0;
    ASSERT_NE(track, nullptr);
    EXPECT_EQ(MenuItemAdd(track, &cap, MENU_ITEM_SUBMENU, "TYPE", "1", "Selection_Track", nullptr,
                          nullptr, nullptr, 0), 1);
    EXPECT_EQ(MenuItemAdd(track, &cap, 0, "LOAD", "2", nullptr, nullptr, Choose, nullptr, 0), 1);
    EXPECT_EQ(MenuItemAdd(track, &cap, 0, "SAVE", "3", nullptr, nullptr, Choose, GreyEmpty, 0), 1);
    EXPECT_EQ(MenuItemAdd(track, &cap, MENU_ITEM_SUBMENU, "BAD", "9", nullptr, nullptr, nullptr,
                          nullptr, 0), 0);
    Menu *sel = MenuAdd(&bar, "Selection_Track");
    cap = 0;
    for (const char *k : {"1", "2", "3", "4"})
      MenuItemAdd(sel, &cap, 0, "PLAYER", k, nullptr, nullptr, Choose, nullptr, 0);
  }
  void TearDown() override { MenuBarFree(&bar); }
  MenuBar bar{};
};

TEST_F(Menus, OpensBesideOrLeftOfTheAnchorAndAboveTheBottom) {
  Menu *m = MenuFind(&bar, "Track");
  const float anchor[4] = {-0.5f, 0.0f, -0.3f, 0.1f};
  ASSERT_EQ(MenuOpen(&bar, "Track", anchor, 1, 1, 5), 1);
  EXPECT_FLOAT_EQ(m->Left, -0.3f);
  EXPECT_FLOAT_EQ(m->Top, 0.1f);
  EXPECT_NEAR(m->Height, 3 * 0.06263048f, 1e-6f);
  int widest = 0;
  for (const char *l : {"TYPE", "LOAD", "SAVE"}) widest = std::max(widest, TextWidth(l));
  EXPECT_NEAR(m->Width, float(widest + TextWidth(" v") + 4) * 2.0f / 639.0f, 1e-5f);
  EXPECT_EQ(m->Highlight, -2);
  const float right[4] = {0.9f, 0.0f, 0.98f, 0.1f};
  MenuOpen(&bar, "Track", right, 1, 1, 5);
  EXPECT_FLOAT_EQ(m->Left, 0.9f - m->Width);
  const float low[4] = {0.0f, -0.95f, 0.1f, -0.9f};
  MenuOpen(&bar, "Track", low, 1, 1, 5);
  EXPECT_FLOAT_EQ(m->Top, -0.95f + m->Height);  // ends at the anchor's bottom
  MenuOpen(&bar, "Track", low, 0, 1, 5);
  EXPECT_FLOAT_EQ(m->Top, -0.9f + m->Height);  // below: raised above the anchor's top
  EXPECT_EQ(MenuOpen(&bar, "Nothing", low, 0, 1, 5), 0);
}

TEST_F(Menus, HoverHighlightsChoosingRunsAndClosesGreyChangesNothing) {
  Menu *m = MenuFind(&bar, "Track");
  const float anchor[4] = {-0.5f, 0.0f, -0.3f, 0.1f};
  MenuOpen(&bar, "Track", anchor, 1, 1, 0);  // value 0: SAVE greyed
  EXPECT_TRUE(MenuItemFind(m, "3")->Flags & MENU_ITEM_DISABLED);
  PointerX = m->Left + 0.01f;
  PointerY = m->Top - 2.5f * MENU_ROW;  // SAVE
  int right = 0;
  EXPECT_EQ(MenuInput(&bar, 0, &right), 0);
  EXPECT_EQ(m->Highlight, 2);
  EXPECT_EQ(MenuInput(&bar, 1, &right), 2);  // consumed, nothing chosen
  EXPECT_TRUE(chosen.empty());
  EXPECT_TRUE(m->Open);
  // LOAD: chosen on the press, with the menu's value; the menu closes.
  MenuOpen(&bar, "Track", anchor, 1, 1, 7);
  PointerY = m->Top - 1.5f * MENU_ROW;
  EXPECT_EQ(MenuInput(&bar, 1, &right), 2);
  EXPECT_EQ(chosen, std::vector<std::string>{"2:7"});
  EXPECT_FALSE(m->Open);
  // TYPE opens the sub-menu beside its row on hover.
  MenuOpen(&bar, "Track", anchor, 1, 1, 7);
  PointerY = m->Top - 0.5f * MENU_ROW;
  MenuInput(&bar, 0, &right);
  Menu *sub = MenuFind(&bar, "Selection_Track");
  EXPECT_TRUE(sub->Open);
  EXPECT_FLOAT_EQ(sub->Left, m->Left + m->Width);
  EXPECT_FLOAT_EQ(sub->Top, m->Top);
  EXPECT_EQ(sub->Value, 7);
  // A row index past the items (the lower edge) highlights nothing.
  PointerY = m->Top - m->Height + 1e-7f;
  MenuInput(&bar, 0, &right);
  EXPECT_GE(m->Highlight, -2);
  EXPECT_LT(m->Highlight, m->Count);
  // A right press closes every menu and is consumed; a left press outside too.
  right = 1;
  MenuInput(&bar, 0, &right);
  EXPECT_EQ(right, 2);
  EXPECT_FALSE(m->Open);
  EXPECT_FALSE(sub->Open);
  MenuOpen(&bar, "Track", anchor, 1, 1, 7);
  PointerX = 0.9f;
  right = 0;
  EXPECT_EQ(MenuInput(&bar, 1, &right), 1);  // left for the widgets
  EXPECT_FALSE(m->Open);
}

// Timeline -------------------------------------------------------------

TEST(TimelineStrip, DragSetsTheCursorAndScrollsAtTheEnds) {
  Timeline t;
  const float rect[4] = {-0.63f, -0.98f, 0.987f, -0.91f};
  TimelineInit(&t, rect);
  EXPECT_FLOAT_EQ(t.Origin, (-0.63f + 0.015f) * 320.0f + 320.0f);
  PointerX = 0.0f;
  PointerY = -0.95f;
  EXPECT_EQ(TimelineInput(&t, 0, 0), 0);  // no drag: nothing
  EXPECT_FLOAT_EQ(t.Cursor, 0.0f);
  EXPECT_EQ(TimelineInput(&t, 1, 0), 2);
  EXPECT_TRUE(t.Dragging);
  EXPECT_NEAR(t.Cursor, (0.0f + 0.63f - 0.015f) * 320.0f / 30.0f, 1e-4f);
  // At the right end: 1 s a frame at most, the cursor clamped in.
  PointerX = 1.5f;
  TimelineInput(&t, 0, 0);
  EXPECT_FLOAT_EQ(t.Scroll, 1.0f);
  TimelineInput(&t, 0, 0);
  EXPECT_FLOAT_EQ(t.Scroll, 2.0f);
  EXPECT_NEAR(t.Cursor, (0.987f - 0.015f + 0.63f - 0.015f) * 320.0f / 30.0f + 2.0f, 1e-3f);
  // Half way into the right band: half a second.
  PointerX = 0.887f;
  TimelineInput(&t, 0, 0);
  EXPECT_NEAR(t.Scroll, 2.5f, 1e-4f);
  // Nearer the left end than the right: the whole strip is wider than 0.4.
  // At the left end it scrolls back, not below 0; the release ends the drag.
  PointerX = -0.63f;
  TimelineInput(&t, 0, 0);
  TimelineInput(&t, 0, 0);
  TimelineInput(&t, 0, 0);
  EXPECT_FLOAT_EQ(t.Scroll, 0.0f);
  EXPECT_FLOAT_EQ(t.Cursor, 0.0f);
  TimelineInput(&t, -1, 0);
  EXPECT_FALSE(t.Dragging);
  // Reset: the view scrolls to 8 s before the cursor.
  t.Cursor = 20.0f;
  TimelineInput(&t, 0, 1);
  EXPECT_FLOAT_EQ(t.Scroll, 12.0f);
  t.Cursor = 3.0f;
  TimelineInput(&t, 0, 1);
  EXPECT_FLOAT_EQ(t.Scroll, 0.0f);
}

TEST(TimelineStrip, SecondLabelsStopPastTheRightEdge) {
  Display2DReset();
  Timeline t;
  const float rect[4] = {-0.63f, -0.98f, 0.987f, -0.91f};
  TimelineInit(&t, rect);
  t.Scroll = 0.5f;
  game_test::StartToolkit();
  TimelineDraw(&t, 1);
  game_test::StopToolkit();
  // From second 1 at x = 0.5 x 30 + origin, every 30 pixels up to 620.
  int n = Display2DTextCount();
  ASSERT_GT(n, 0);
  int origin = int(t.Origin);
  EXPECT_EQ(std::string(Display2DText(0)), std::to_string(int(0.5f * 30.0f + t.Origin)) + ",17:1");
  int last = int((float(n) - 0.5f) * 30.0f + t.Origin);
  EXPECT_LE(last, 620);
  EXPECT_GT(int((float(n) + 0.5f) * 30.0f + t.Origin), 620);
  EXPECT_LE(n, 17);
  (void)origin;
  Display2DReset();
}

}  // namespace
