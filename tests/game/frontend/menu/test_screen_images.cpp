// The results screens and the continue prompt as drawn on the software
// Glide board: the demo builder's images (the single-player results, the
// death-match and the team-play network results) shown as backgrounds and
// compared with ImageMagick's reading of the same .bin files; the texts and
// print items change the picture only inside their own cells (prints at
// row 479 - y in their colour), and each of them shows.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "dd_public.h"
#include "fe_2d.h"
#include "fe_fame_public.h"
#include "fe_menu_public.h"
#include "fe_nodes_local.h"
#include "fe_nodes_play.h"
#include "fe_public.h"
#include "fe_switch_public.h"
#include "g_lfb.h"
#include "g_screen.h"
#include "game_start_public.h"
#include "game_test_support.h"
#include "gd_write.h"
#include "glide.h"
#include "glide_testhooks.h"
#include "krv_testing.h"
#include "lvl_public.h"
#include "net_public.h"
#include "netplay_public.h"
#include "glide_public.h"
#include "plat_public.h"
#include "rx_db_public.h"
#include "rx_txr_public.h"
#include "svc_public.h"
#include "win32_gdi.h"

namespace {

constexpr int W = 640, H = 480;

int save_file(const std::string &path, const std::vector<uint8_t> &bytes) {
  return GD_save(path.c_str(), bytes);
}

class ScreenImages : public ::testing::Test {
 protected:
  void SetUp() override {
    PLAT_env_set("PRISMEL_VERBOSITY", "0");
    KRV_glide_reset();
    const KRV_glide_board_profile board = KRV_glide_profile_voodoo2(4, 2);
    ASSERT_EQ(KRV_glide_set_profile(1, &board), 0);
    ASSERT_EQ(RXI_prl_init(), 0);
    ASSERT_EQ(RXI_prl_fbf_set_resolution(0, W, H), 0);
    ASSERT_EQ(RXI_prl_init_unit(0), 0);
    RXI_obd_init();
    RXI_txr_init();
    ASSERT_NE(getcwd(saved_, sizeof saved_), nullptr);
    dir_.Write("run/.keep", "");
    dir_.Write("junk/.keep", "");
    ASSERT_EQ(DD_write_screens(dir_.File("junk"), save_file), 0);
    std::vector<uint8_t> language;
    DD_scramble_language(DD_english_text(), &language);
    dir_.Write("kv_eng.lgn", std::string(language.begin(), language.end()));
    ASSERT_EQ(LoadLanguage(dir_.File("kv_eng.lgn").c_str()), 1);
    ASSERT_EQ(chdir(dir_.File("run").c_str()), 0);
    OPT_test_reset();
    MENU_test_reset();
    NODES_test_reset();
    Display2DReset();
    ControlState = ControlStateRecord{};
    GameClock = 0.0f;
  }
  void TearDown() override {
    MENU_test_reset();
    NODES_test_reset();
    NodeTableReset();
    Display2DReset();
    NetGameActive = 0;
    NetSettings = NetSettingsRec{};
    CurrentLevel = -1;
    ASSERT_EQ(chdir(saved_), 0);
    game_test::StopToolkit();
    KRV_glide_reset();
  }
  // One drawn frame: the queued callbacks and strings, then the prints.
  void Draw() {
    FlushDisplay2D();
    FlushDisplay2DPrint();
  }
  static uint16_t Pixel(int x, int y) {
    int w = 0, h = 0, pitch = 0;
    const uint16_t *p = KRV_glide_buffer(0, GR_BUFFER_BACKBUFFER, &w, &h, &pitch);
    return p && x < w && y < h ? p[y * pitch + x] : 0xDEAD;
  }
  // Which pixels differ from ImageMagick's reading of the image by more
  // than the 5-6-5 colour's steps (empty when ImageMagick is missing).
  std::vector<bool> Changed(const std::string &bin) {
    std::string want;
    const std::string why = krv_test::ReadScreenWithImageMagick(dir_.File("junk/" + bin), &want);
    if (!why.empty()) {
      if (why != "no convert" || krv_test::UnderCI()) ADD_FAILURE() << why;
      return {};
    }
    std::vector<bool> changed(W * H);
    for (int y = 0; y < H; y++)
      for (int x = 0; x < W; x++) {
        const uint16_t p = Pixel(x, y);
        const int got[3] = {(p >> 11) << 3, ((p >> 5) & 63) << 2, (p & 31) << 3};
        const uint8_t *c = reinterpret_cast<const uint8_t *>(want.data()) + (y * W + x) * 3;
        for (int k = 0; k < 3; k++) changed[y * W + x] = changed[y * W + x] || std::abs(got[k] - int(c[k])) > 10;
      }
    return changed;
  }
  // Which pixels are not the colour the back buffer was filled with.
  static std::vector<bool> ChangedFrom(uint16_t colour) {
    std::vector<bool> changed(W * H);
    for (int y = 0; y < H; y++)
      for (int x = 0; x < W; x++) changed[y * W + x] = Pixel(x, y) != colour;
    return changed;
  }
  static void Fill(uint16_t colour) {
    std::vector<uint16_t> px(W * H, colour);
    BlitScreenImage(px.data(), 0);
  }
  // How many pixels of the image changed: 0 when ImageMagick is missing.
  int Off(const std::string &bin) {
    const std::vector<bool> changed = Changed(bin);
    return int(std::count(changed.begin(), changed.end(), true));
  }
  krv_test::ScratchDir dir_;
  char saved_[4096];
};

// A pixel rectangle [x0, x1) x [y0, y1), rows from the top.
struct Box {
  int x0, y0, x1, y1;
  std::string what;
};

// A print item's cell: from its left column over its text's width, on the
// font's rows from 479 - y down.
Box PrintBox(const std::string &item) {
  int x = 0, y = 0, n = 0;
  if (std::sscanf(item.c_str(), "%d,%d:%n", &x, &y, &n) != 2) return {0, 0, 0, 0, "bad " + item};
  const char *text = item.c_str() + n;
  return {x, H - 1 - y, x + TextWidth(text), H - 1 - y + LFB_FONT_ROWS, text};
}

// A string the screen draws itself, in normalised coordinates: from left
// to right, its cells from y up by height.
Box TextBox(float left, float right, float y, float height, const std::string &what) {
  return {int((left + 1.0f) * 320.0f) - 2, int((1.0f - (y + 1.2f * height)) * 240.0f) - 2,
          int((right + 1.0f) * 320.0f) + 2, int((1.0f - y) * 240.0f) + 2, what};
}

// The queued string items with a text.
std::vector<Box> QueuedStringBoxes();

// Every item changed some pixel of its box, and no pixel changed outside
// the boxes.
void ExpectChangesOnlyInside(const std::vector<bool> &changed, const std::vector<Box> &boxes) {
  if (changed.empty()) return;
  std::vector<bool> inside(W * H);
  for (const Box &b : boxes) {
    int n = 0;
    for (int y = std::max(b.y0, 0); y < std::min(b.y1, H); y++)
      for (int x = std::max(b.x0, 0); x < std::min(b.x1, W); x++) {
        inside[y * W + x] = true;
        n += changed[y * W + x];
      }
    EXPECT_GT(n, 0) << "nothing drawn for \"" << b.what << "\" at " << b.x0 << "," << b.y0;
  }
  int outside = 0, first = -1;
  for (int i = 0; i < W * H; i++)
    if (changed[i] && !inside[i]) {
      if (first < 0) first = i;
      outside++;
    }
  EXPECT_EQ(outside, 0) << "first at " << first % W << "," << first / W;
}

// Where a queued string item may draw: its glyph cells from its reference
// point (the left edge, or the centre for the centred kinds), in pixels.
Box StringBox(int index) {
  int kind = 0;
  float b[4], colour[4];
  Display2DStringItem(index, &kind, b, colour);
  const char *text = Display2DStringText(index);
  const float n = float(std::strlen(text));
  float left = b[0], right = b[0] + n * b[2];
  if (kind != 1) left = b[0] - n * b[2] * 0.5f, right = b[0] + n * b[2] * 0.5f;
  const int x0 = int((left + 1.0f) * 320.0f) - 2, x1 = int((right + 1.0f) * 320.0f) + 2;
  const int y0 = int((1.0f - (b[1] + 1.2f * b[3])) * 240.0f) - 2, y1 = int((1.0f - b[1]) * 240.0f) + 2;
  return {x0, y0, x1, y1, text};
}

std::vector<Box> QueuedStringBoxes() {
  std::vector<Box> boxes;
  for (int i = 0; i < Display2DStringCount(); i++)
    if (*Display2DStringText(i)) boxes.push_back(StringBox(i));
  return boxes;
}

// The network results show the death-match or the team-play image by the
// game's mode; with nobody listed and nothing blinking, the frame is the
// image.
TEST_F(ScreenImages, NetworkResultsShowTheImageOfTheGamesMode) {
  struct Case {
    int team_play;
    const char *bin;
  } cases[] = {{0, "netstats.bin"}, {1, "netstat2.bin"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.bin);
    NetSettings = NetSettingsRec{};
    NetSettings.team_play = c.team_play;
    NetworkStatEnter(0, 0);
    NetworkStatFrame();
    Draw();
    EXPECT_EQ(Off(c.bin), 0);
  }
  // The two images differ where the team scores stand.
  if (!Changed("netstats.bin").empty()) {
    EXPECT_GT(Off("netstats.bin"), 1000);
  }
}

// The results opened from the escape key say "press fire to go on": the
// fire key (keypad 0 in the first keyboard profile) goes on to the main
// menu; with nothing pressed they stay.
TEST_F(ScreenImages, FireGoesOnFromTheNetworkResults) {
  ASSERT_NE(BuildPcNodes(), nullptr);
  ResetControlProfiles(1);
  SelectControlProfile(0);
  InputKind = 0;
  constexpr int kKeypad0 = 0x52;
  const struct {
    bool fire;
    const char *node;
  } cases[] = {{false, "PCG_Nod_Network_Stat"}, {true, "PCG_Nod_Main_Menu"}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.fire ? "fire" : "nothing");
    KeyTestReset();
    ControlState = ControlStateRecord{};
    NetSettings = NetSettingsRec{};
    ASSERT_EQ(NodeGo("PCG_Nod_Network_Stat", 1, 1), 1);
    NetworkStatFrame();
    if (c.fire) SetKeyDown(kKeypad0, 1);
    for (int frame = 0; frame < 3 && CurrentNode == NodeFind("PCG_Nod_Network_Stat"); frame++)
      NetworkStatFrame();
    EXPECT_EQ(CurrentNode, NodeFind(c.node));
    Display2DReset();
  }
  KeyTestReset();
  ResetControlProfiles(1);
}

// With players listed, the table's names, counts, totals, team scores and
// the winner's line change the image only inside their own cells, and
// each of them shows.
TEST_F(ScreenImages, NetworkResultsChangeTheImageOnlyWhereTheirItemsStand) {
  NetResetTables();
  NetSettings = NetSettingsRec{};
  NetSettings.team_play = 1;
  const float colours[2][4] = {{1.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 1.0f, 1.0f}};
  const char *names[3] = {"ANN", "BOB", "CAT"};
  const int teams[3] = {0, 1, 1};
  for (int slot = 0; slot < 3; slot++) {
    NetPlayer[slot].active = 1;
    std::strcpy(NetPlayer[slot].name, names[slot]);
    NetPlayer[slot].team = int8_t(teams[slot]);
    NetTeamRec &t = NetTeam[teams[slot]];
    t.members[t.count++] = uint8_t(slot);
  }
  for (int t = 0; t < 2; t++) std::memcpy(NetTeam[t].colour, colours[t], sizeof colours[t]);
  NetTeam[0].score = 3;
  NetTeam[1].score = 1;
  KillTable[0][1] = 2;
  KillTable[0][2] = 1;
  KillTable[1][0] = 1;
  NetworkStatEnter(0, 0);
  NetworkStatFrame();
  // The items the results' draw queues, read before the frame draws them.
  DrawNetStats();
  const std::vector<Box> boxes = QueuedStringBoxes();
  // Names twice, counts, totals, team scores and the winner's line.
  ASSERT_EQ(boxes.size(), 3u * 2 + 9 + 3 + 3 + 1);
  Draw();
  ExpectChangesOnlyInside(Changed("netstat2.bin"), boxes);
  NetResetTables();
}

// The single-player results: the statistics' print items in blue at their
// rows and the time, score, level score and score code at theirs; the
// image everywhere else.
TEST_F(ScreenImages, ResultsChangeTheImageOnlyWhereTheirItemsStand) {
  GAME_reset_level_state();
  CurrentLevel = 0;
  for (auto &row : LevelStats)
    for (auto &w : row) w.i = 0;
  const int kills[5] = {3, 1, 4, 1, 5};
  for (int i = 0; i < 5; i++) LevelStats[0][i].i = kills[i];
  LevelStats[0][GAME_STATS_KILLS].i = 14;
  LevelStats[0][8].i = 2;
  RunningScore = 600000;  // a score code on level 0
  GratificationEnter(0, 0);
  ASSERT_STRNE(ResultsScoreCode(), "");
  GratificationFrame();
  std::vector<Box> boxes;
  for (int i = 0; i < Display2DTextCount(); i++) boxes.push_back(PrintBox(Display2DText(i)));
  ASSERT_EQ(boxes.size(), 2u * 13);  // the level's column and the totals
  const std::vector<Box> prints = boxes;
  // The three numbers end at x 0.45; the code is centred.
  boxes.push_back(TextBox(0.45f - 0.06f * 10, 0.45f, 0.872f, 0.06f, "score"));
  boxes.push_back(TextBox(0.45f - 0.06f * 10, 0.45f, 0.775f, 0.06f, "time"));
  boxes.push_back(TextBox(0.45f - 0.06f * 10, 0.45f, 0.643f, 0.06f, "level score"));
  boxes.push_back(TextBox(-0.06f * 5, 0.06f * 5, 0.5f, 0.08f, ResultsScoreCode()));
  Draw();
  ExpectChangesOnlyInside(Changed("stats.bin"), boxes);
  for (const Box &b : prints) {
    int blue = 0;
    for (int y = b.y0; y < b.y1; y++)
      for (int x = b.x0; x < b.x1; x++) blue += Pixel(x, y) == 0x001F;
    EXPECT_GT(blue, 0) << b.what << " at " << b.x0 << "," << b.y0;
  }
  RunningScore = 0;
  CurrentLevel = -1;
}

// The continue prompt of a run over the game's picture: the count, text 79
// and the lives left (text 81 as a format) where they are queued, blinking.
TEST_F(ScreenImages, ContinuePromptDrawsOnlyItsItems) {
  const uint16_t ground = 0x0841;
  RunFlag = 1;
  RunLives = 3;
  ContinueEnter(0, 0);
  GameClock = 0.3f;  // 9 s left, the blink on
  ContinueFrame();
  const std::vector<Box> boxes = QueuedStringBoxes();
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_EQ(boxes[0].what, "9");
  Fill(ground);
  Draw();
  ExpectChangesOnlyInside(ChangedFrom(ground), boxes);
  // The blink off: the count alone.
  GameClock = 0.55f;
  ContinueFrame();
  const std::vector<Box> count = QueuedStringBoxes();
  ASSERT_EQ(count.size(), 1u);
  Fill(ground);
  Draw();
  ExpectChangesOnlyInside(ChangedFrom(ground), count);
  RunFlag = 0;
}

}  // namespace

namespace {

// The controls screen: the image's binding boxes stand where the menu's
// cursor rows are, each with its action's name beside it, and the screen
// prints each binding inside its own box (the frame-buffer font's rows
// within the box's rows, not below its bottom edge).
TEST_F(ScreenImages, ControlsScreenPrintsEachBindingInsideItsNamedBox) {
  BuildBindingLabels();  // the default profiles and their labels
  ASSERT_EQ(ControlMenuScreen(1), 1);
  ControlMenuDraw();
  auto px_x = [](float x) { return int((x + 1.0f) * 320.0f); };
  auto px_row = [](float y) { return int((1.0f - y) * 240.0f); };
  std::vector<Box> prints;
  for (int i = 0; i < Display2DTextCount(); i++) prints.push_back(PrintBox(Display2DText(i)));
  ASSERT_EQ(DD_CONTROL_SLOTS, 20);
  Draw();
  for (const DD_ControlSlot &s : DD_CONTROL_SLOT) {
    SCOPED_TRACE(s.action);
    const MenuCell &m = MenuItems[21 + s.slot];
    EXPECT_FLOAT_EQ(s.x0, m.x0);
    EXPECT_FLOAT_EQ(s.y0, m.y0);
    EXPECT_FLOAT_EQ(s.x1, m.x1);
    EXPECT_FLOAT_EQ(s.y1, m.y1);
    const Box cell = {px_x(s.x0), px_row(s.y1), px_x(s.x1), px_row(s.y0), s.action};
    // The binding's print: the one whose left edge is in this box's columns
    // and whose rows start in its rows.
    const Box *print = nullptr;
    for (const Box &b : prints)
      if (b.x0 >= cell.x0 && b.x0 < cell.x1 && b.y0 >= cell.y0 - LFB_FONT_ROWS && b.y0 < cell.y1)
        print = &b;
    ASSERT_NE(print, nullptr) << "no binding printed";
    EXPECT_GE(print->y0, cell.y0) << print->what;
    EXPECT_LE(print->y1, cell.y1 + 1) << print->what;
    EXPECT_LE(print->x1, cell.x1) << print->what;
    // The action's name in the image's light ink, right of the box.
    int ink = 0;
    for (int y = cell.y0; y < cell.y1; y++)
      for (int x = cell.x1 + 4; x < cell.x1 + 40; x++) {
        const uint16_t p = Pixel(x, y);
        ink += (p >> 11) >= 28 && ((p >> 5) & 63) >= 52;
      }
    EXPECT_GT(ink, 8) << "no name beside the box";
  }
  // No name runs into a box or the axis panel: none of the names' ink
  // inside them.
  std::vector<Box> keep_clear = {{px_x(0.399f) - 2, px_row(0.705f) - 2, px_x(0.857f) + 2, px_row(0.090f) + 2, "AXIS"}};
  for (const DD_ControlSlot &s : DD_CONTROL_SLOT)
    keep_clear.push_back({px_x(s.x0) - 2, px_row(s.y1) - 2, px_x(s.x1) + 2, px_row(s.y0) + 2, s.action});
  for (const Box &b : keep_clear) {
    int ink = 0;
    for (int y = b.y0; y < b.y1; y++)
      for (int x = b.x0; x < b.x1; x++) {
        const uint16_t p = Pixel(x, y);
        ink += (p >> 11) >= 28 && ((p >> 5) & 63) >= 52 && (p & 31) < 28;
      }
    EXPECT_EQ(ink, 0) << "a name runs into " << b.what;
  }
  ControlMenuScreen(0);
}

}  // namespace

namespace {

// The level menu blinks its title ("CHOOSE A LEVEL") in black, centred at
// y 0.9 and 0.045 high: the image under it is light wherever the title's
// letters can fall, so the title can be read.
TEST_F(ScreenImages, LevelMenuTitleStandsOnALightStrip) {
  std::string rgb;
  const std::string why = krv_test::ReadScreenWithImageMagick(dir_.File("junk/level.bin"), &rgb);
  if (!why.empty()) {
    if (why != "no convert" || krv_test::UnderCI()) ADD_FAILURE() << why;
    GTEST_SKIP() << why;
  }
  const int x0 = int((1.0f - 0.35f) * 320.0f), x1 = int((1.0f + 0.35f) * 320.0f);
  const int y0 = int((1.0f - 0.93f) * 240.0f), y1 = int((1.0f - 0.86f) * 240.0f);
  int dark = 0;
  for (int y = y0; y <= y1; y++)
    for (int x = x0; x <= x1; x++) {
      const uint8_t *c = reinterpret_cast<const uint8_t *>(rgb.data()) + (y * W + x) * 3;
      const double luma = (0.299 * c[0] + 0.587 * c[1] + 0.114 * c[2]) / 255.0;
      dark += luma < 0.6;
    }
  EXPECT_EQ(dark, 0) << "of the title's area, rows " << y0 << ".." << y1;
}

// The level menu marks the chosen cell with a one-pixel red outline on the
// cell's bounds, the cells being 0.666 wide and 0.67 high from (-0.997,
// 0.72): two pixels to either side of every cell's outline the image is
// dark, with no bright cell edge beside it, so the outline can be seen.
TEST_F(ScreenImages, LevelMenuCursorRunsOnDarkGutters) {
  std::string rgb;
  const std::string why = krv_test::ReadScreenWithImageMagick(dir_.File("junk/level.bin"), &rgb);
  if (!why.empty()) {
    if (why != "no convert" || krv_test::UnderCI()) ADD_FAILURE() << why;
    GTEST_SKIP() << why;
  }
  int checked = 0, bright = 0;
  auto look = [&](int x, int y) {
    if (x < 0 || x >= W || y < 0 || y >= H) return;
    const uint8_t *c = reinterpret_cast<const uint8_t *>(rgb.data()) + (y * W + x) * 3;
    checked++;
    if ((0.299 * c[0] + 0.587 * c[1] + 0.114 * c[2]) / 255.0 >= 0.2) bright++;
  };
  for (int cell = 0; cell < 6; cell++) {
    const int column = cell % 3, row = cell / 3;
    const int x0 = int((0.666f * float(column) - 0.997f + 1.0f) * 320.0f);
    const int x1 = int((0.666f * float(column) - 0.333f + 1.0f) * 320.0f);
    const int y0 = int((1.0f - (0.72f - 0.67f * float(row))) * 240.0f);
    const int y1 = int((1.0f - (0.05f - 0.67f * float(row))) * 240.0f);
    for (int d : {-2, 2}) {
      for (int y = y0; y <= y1; y++) {
        look(x0 + d, y);
        look(x1 + d, y);
      }
      for (int x = x0; x <= x1; x++) {
        look(x, y0 + d);
        look(x, y1 + d);
      }
    }
  }
  EXPECT_GT(checked, 6000);
  EXPECT_EQ(bright, 0) << "of " << checked << " pixels beside the cells' outlines";
}

}  // namespace

namespace {

// A word as the GDI stand-in's fixed font draws it: the rows of its inked
// pixels, cropped to them ('#' inked).
std::vector<std::string> FixedFontWord(const char *text) {
  constexpr int bw = 256, bh = 32, stride = bw / 8;
  std::vector<std::string> rows;
  HDC dc = CreateCompatibleDC(nullptr);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = bw;
  info.bmiHeader.biHeight = -bh;  // top-down
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 1;
  info.bmiHeader.biCompression = BI_RGB;
  info.bmiColors[1] = RGBQUAD{255, 255, 255, 0};
  void *bits = nullptr;
  HBITMAP bitmap = dc ? CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0) : nullptr;
  if (bitmap && bits) {
    SelectObject(dc, bitmap);
    SelectObject(dc, GetStockObject(SYSTEM_FIXED_FONT));
    SetTextColor(dc, RGB(255, 255, 255));
    SetBkColor(dc, RGB(0, 0, 0));
    TextOutA(dc, 0, 0, text, int(std::strlen(text)));
    GdiFlush();
    const uint8_t *b = static_cast<const uint8_t *>(bits);
    for (int y = 0; y < bh; y++) {
      std::string row(bw, '.');
      for (int x = 0; x < bw; x++)
        if ((b[y * stride + (x >> 3)] >> (7 - (x & 7))) & 1) row[x] = '#';
      rows.push_back(row);
    }
  }
  if (bitmap) DeleteObject(bitmap);
  if (dc) DeleteDC(dc);
  return rows;
}

// The smallest rectangle of a picture's rows that holds every '#'.
std::vector<std::string> Crop(const std::vector<std::string> &rows) {
  int x0 = 1 << 30, x1 = -1, y0 = 1 << 30, y1 = -1;
  for (int y = 0; y < int(rows.size()); y++)
    for (int x = 0; x < int(rows[y].size()); x++)
      if (rows[y][x] == '#') x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
  std::vector<std::string> out;
  for (int y = y0; y <= y1; y++) out.push_back(rows[y].substr(x0, x1 - x0 + 1));
  return out;
}

// Each row of the difficulty screen is named for what choosing it does: the
// menu's cursor marks the row, and the label beside the mark names the
// difficulty the choice sets (twice the energy and half the enemies' rate
// of fire is the easy one). A newcomer who takes the row the screen calls
// EASY plays the easy game.
TEST_F(ScreenImages, DifficultyRowsNameTheDifficultyTheyChoose) {
  std::string image;
  const std::string why = krv_test::ReadScreenWithImageMagick(dir_.File("junk/solo.bin"), &image);
  if (!why.empty()) {
    if (why != "no convert" || krv_test::UnderCI()) ADD_FAILURE() << why;
    GTEST_SKIP() << why;
  }
  ASSERT_EQ(DifficultyMenuScreen(1), 1);
  const struct {
    float factor;
    const char *name;
  } kNames[] = {{2.0f, "EASY"}, {1.5f, "NORMAL"}, {1.0f, "HARD"}};
  for (int difficulty = 0; difficulty < 3; difficulty++) {
    SCOPED_TRACE("difficulty " + std::to_string(difficulty));
    OptionBlock[OPT_DIFFICULTY] = int8_t(difficulty);
    MenuKeys(1);
    SelectKeyBits = 1;  // the choice, in the frame that draws the screen
    DifficultyMenuDraw();
    SelectKeyBits = 0;
    Draw();
    ASSERT_EQ(DifficultyMenuResult, 1);
    DifficultyMenuResult = 0;
    const char *name = nullptr;
    for (const auto &n : kNames)
      if (OptionDifficulty == n.factor) name = n.name;
    ASSERT_NE(name, nullptr) << "factor " << OptionDifficulty;
    // The mark: what the frame shows over the image.
    const std::vector<bool> changed = Changed("solo.bin");
    int y0 = H, y1 = -1, x1 = -1;
    for (int y = 0; y < H; y++)
      for (int x = 0; x < W; x++)
        if (changed[y * W + x]) y0 = std::min(y0, y), y1 = std::max(y1, y), x1 = std::max(x1, x);
    ASSERT_GE(y1, y0) << "no mark drawn";
    // The label on the mark's rows, right of it: the image's light ink.
    std::vector<std::string> label;
    for (int y = y0; y <= y1; y++) {
      std::string row(W - x1 - 1, '.');
      for (int x = x1 + 1; x < W; x++) {
        const uint8_t *c = reinterpret_cast<const uint8_t *>(image.data()) + (y * W + x) * 3;
        if (c[0] >= 230 && c[1] >= 215 && c[2] >= 175) row[x - x1 - 1] = '#';
      }
      label.push_back(row);
    }
    EXPECT_EQ(Crop(label), Crop(FixedFontWord(name))) << "the marked row is not labelled " << name;
  }
  DifficultyMenuScreen(0);
}

// The main menu pauses the game's clock, and the level menu is reached from
// it: its title blinks on the tick count, a quarter second on and off,
// instead of standing shown or hidden with the clock.
TEST_F(ScreenImages, LevelMenuTitleBlinksWhileTheGameClockStands) {
  krv_test::FakeClock clock{0};
  GameClock = 7.0f;  // stands: int(7 x 4) is even
  const uint16_t ground = 0x0841;
  std::vector<int> inked;  // pixels the title's row changed
  for (int ms = 0; ms < 1000; ms += 125) {
    PLAT_clock_set(uint64_t(ms) * (PLAT_CLOCK_FREQUENCY / 1000));
    Fill(ground);
    LevelMenuDraw();
    int n = 0;
    for (int y = 10; y < 40; y++)
      for (int x = 160; x < 480; x++) n += Pixel(x, y) != ground;
    inked.push_back(n);
  }
  // 0, 125: off; 250, 375: on; 500, 625: off; 750, 875: on.
  for (int i = 0; i < 8; i++) {
    const bool on = (i / 2) % 2 == 1;
    if (on) EXPECT_GT(inked[i], 100) << i * 125 << " ms";
    else EXPECT_EQ(inked[i], 0) << i * 125 << " ms";
  }
}

}  // namespace
