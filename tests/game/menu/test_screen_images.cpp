// The results screens as drawn on the software Glide board: the demo
// builder's images (the single-player results, the death-match and the
// team-play network results) shown as backgrounds, compared with
// ImageMagick's reading of the same .bin files, and the results table's
// print items landing at row 479 - y in their colour.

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
#include "fe_public.h"
#include "fe_switch_public.h"
#include "g_lfb.h"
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
  // Pixels of rows [y0, y1) that differ from ImageMagick's reading of the
  // image by more than the 5-6-5 colour's steps.
  int RowsOff(const std::string &bin, int y0, int y1) {
    std::string want;
    const std::string why = krv_test::ReadScreenWithImageMagick(dir_.File("junk/" + bin), &want);
    if (why == "no convert") {
      if (krv_test::UnderCI()) ADD_FAILURE() << "ImageMagick's convert is missing";
      return 0;
    }
    EXPECT_EQ(why, "");
    if (!why.empty()) return -1;
    int off = 0;
    for (int y = y0; y < y1; y++)
      for (int x = 0; x < W; x++) {
        const uint16_t p = Pixel(x, y);
        const int got[3] = {(p >> 11) << 3, ((p >> 5) & 63) << 2, (p & 31) << 3};
        const uint8_t *c = reinterpret_cast<const uint8_t *>(want.data()) + (y * W + x) * 3;
        for (int k = 0; k < 3; k++)
          if (std::abs(got[k] - int(c[k])) > 10) {
            off++;
            break;
          }
      }
    return off;
  }
  // Whether a pixel of the colour lies in the print item's cell: from its
  // left column over its text's width, on the font's rows from 479 - y down.
  static bool PrintLands(int x, int y, const char *text, uint16_t colour) {
    const int row = H - 1 - y, width = TextWidth(text);
    for (int r = row; r < row + LFB_FONT_ROWS; r++)
      for (int c = x; c < x + width; c++)
        if (r >= 0 && r < H && c >= 0 && c < W && Pixel(c, r) == colour) return true;
    return false;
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
  krv_test::ScratchDir dir_;
  char saved_[4096];
};

// A pixel rectangle [x0, x1) x [y0, y1), rows from the top.
struct Box {
  int x0, y0, x1, y1;
  std::string what;
};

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
    EXPECT_EQ(RowsOff(c.bin, 0, H), 0);
  }
  // The two images differ where the team scores stand.
  EXPECT_GT(RowsOff("netstats.bin", 0, H), 1000);
}

// The single-player results: the background as read by ImageMagick where
// nothing is written over it, and the statistics' print items in blue at
// their rows.
TEST_F(ScreenImages, ResultsShowTheirImageAndTheTableInBlueAtItsRows) {
  GAME_reset_level_state();
  CurrentLevel = 0;
  for (auto &row : LevelStats)
    for (auto &w : row) w.i = 0;
  const int kills[5] = {3, 1, 4, 1, 5};
  for (int i = 0; i < 5; i++) LevelStats[0][i].i = kills[i];
  LevelStats[0][GAME_STATS_KILLS].i = 14;
  LevelStats[0][8].i = 2;
  GratificationEnter(0, 0);
  GratificationFrame();
  // The prints as queued, before the frame draws them.
  std::vector<std::string> prints;
  for (int i = 0; i < Display2DTextCount(); i++) prints.push_back(Display2DText(i));
  ASSERT_FALSE(prints.empty());
  Draw();
  // Above the score texts and below the table, the image stands alone.
  EXPECT_EQ(RowsOff("stats.bin", 0, 12), 0);
  EXPECT_EQ(RowsOff("stats.bin", 400, H), 0);
  int landed = 0;
  for (const std::string &p : prints) {
    int x = 0, y = 0, n = 0;
    ASSERT_EQ(std::sscanf(p.c_str(), "%d,%d:%n", &x, &y, &n), 2) << p;
    const bool hit = PrintLands(x, y, p.c_str() + n, 0x001F);
    EXPECT_TRUE(hit) << p;
    landed += hit;
  }
  EXPECT_EQ(landed, int(prints.size()));
  CurrentLevel = -1;
}

// With players listed, the table's names, counts, totals, team scores and
// the winner's line change the image only inside their own cells, and
// each of them shows.
TEST_F(ScreenImages, NetworkResultsChangeTheImageOnlyWhereTheirItemsStand) {
  std::vector<uint8_t> language;
  DD_scramble_language(DD_english_text(), &language);
  dir_.Write("kv_eng.lgn", std::string(language.begin(), language.end()));
  ASSERT_EQ(LoadLanguage(dir_.File("kv_eng.lgn").c_str()), 1);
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
  std::vector<Box> boxes;
  for (int i = 0; i < Display2DStringCount(); i++)
    if (*Display2DStringText(i)) boxes.push_back(StringBox(i));
  // Names twice, counts, totals, team scores and the winner's line.
  ASSERT_EQ(boxes.size(), 3u * 2 + 9 + 3 + 3 + 1);
  Draw();
  const std::vector<bool> changed = Changed("netstat2.bin");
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
  int outside = 0;
  for (int i = 0; i < W * H; i++) outside += changed[i] && !inside[i];
  EXPECT_EQ(outside, 0);
  NetResetTables();
}

}  // namespace
