// The file list dialog over a scratch folder: the listing (at most 500,
// sorted, lower case, over-long names left out), the directory search
// under it, scrolling and clicks on rows.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "fe_2d.h"
#include "fe_menu_public.h"
#include "fe_public.h"
#include "game_test_support.h"
#include "krv_testing.h"
#include "svc_public.h"
#include "win32_find.h"

namespace {

std::vector<std::string> picked;

class FileDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    game_test::StartToolkit();
    ASSERT_NE(getcwd(saved_, sizeof saved_), nullptr);
    dir_.Write("run/.keep", "");
    ASSERT_EQ(chdir(dir_.File("run").c_str()), 0);
    picked.clear();
  }
  void TearDown() override {
    TrackFileDialogKeys(0, 0);
    EndTextEntry();
    MouseButtons = 0;
    ASSERT_EQ(chdir(saved_), 0);
  }
  void Files(int n, const char *ext) {
    for (int i = 0; i < n; i++) {
      char name[64];
      std::snprintf(name, sizeof name, "Tracks/T%04d.%s", (i * 7919) % 10000, ext);
      dir_.Write(name, "x");
    }
  }
  // The screen pointer is another module's; clicks need it.
  static bool PointerBuilt() {
    PointerX = PointerY = 0.0f;
    return PointerInRect(-1.0f, -1.0f, 1.0f, 1.0f) != 0;
  }
  static int Done(const char *name) {
    picked.push_back(name);
    return 0;
  }
  krv_test::ScratchDir dir_;
  char saved_[4096];
};

TEST_F(FileDialog, NoDialogGivesTwo) { EXPECT_EQ(TrackFileDialogKeys(1, 0), 2); }

TEST_F(FileDialog, SixHundredFilesListFiveHundredSorted) {
  Files(600, "TRK");
  dir_.Write("Tracks/other.txt", "x");
  ASSERT_EQ(OpenTrackFileDialog("LOAD", "..\\tracks", "trk", Done), 1);
  ASSERT_EQ(FileDialogCount(), 500);
  for (int i = 1; i < 500; i++) ASSERT_LT(std::string(FileDialogEntry(i - 1)), FileDialogEntry(i));
  EXPECT_EQ(std::string(FileDialogEntry(0)).substr(0, 1), "t");  // lower case
  EXPECT_EQ(std::string(FileDialogEntry(0)).substr(5), ".trk");
  EXPECT_EQ(W32_test_find_open_count(), 0);
}

TEST_F(FileDialog, LongNamesAreLeftOut) {
  Files(3, "trk");
  dir_.Write("Tracks/" + std::string(130, 'a') + ".trk", "x");
  ASSERT_EQ(OpenTrackFileDialog("LOAD", "..\\tracks", "trk", Done), 1);
  EXPECT_EQ(FileDialogCount(), 3);
}

TEST_F(FileDialog, FindFilesMatchesWithoutCase) {
  dir_.Write("Tracks/A.TRK", "12345");
  dir_.Write("Tracks/b.trk", "x");
  dir_.Write("Tracks/c.trx", "x");
  WIN32_FIND_DATAA data;
  HANDLE h = FindFirstFileA("..\\TRACKS\\*.trk", &data);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  std::vector<std::string> names = {data.cFileName};
  while (FindNextFileA(h, &data)) names.push_back(data.cFileName);
  EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
  EXPECT_TRUE(FindClose(h));
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"A.TRK", "b.trk"}));
  EXPECT_EQ(FindFirstFileA("..\\tracks\\*.zzz", &data), INVALID_HANDLE_VALUE);
  EXPECT_EQ(FindFirstFileA("..\\nowhere\\*.trk", &data), INVALID_HANDLE_VALUE);
}

TEST_F(FileDialog, TenFilesKeepRowZeroAndRowsAnswerClicks) {
  Files(10, "trk");
  ASSERT_EQ(OpenTrackFileDialog("LOAD", "..\\tracks", "trk", Done), 1);
  if (!PointerBuilt()) GTEST_SKIP() << "the screen pointer is not built in this tree";
  // A click on the down arrow and one on the track below the thumb.
  PointerX = -0.236f;
  PointerY = -0.47f;
  TrackFileDialogKeys(1, 0);
  TrackFileDialogKeys(0, 0);
  PointerY = -0.4f;
  TrackFileDialogKeys(1, 0);
  TrackFileDialogKeys(0, 0);
  EXPECT_EQ(FileDialogFirst(), 0);
  // Each row: its name in the edit line; below the last, nothing.
  PointerX = 0.1f;
  for (int k = 0; k < 10; k++) {
    PointerY = 0.6f - 0.052f * k - 0.026f;
    TrackFileDialogKeys(1, 0);
    TrackFileDialogKeys(0, 0);
    EXPECT_EQ(FileDialogHighlight(), k);
    EXPECT_STREQ(FileDialogEditLine(), FileDialogEntry(k));
  }
  PointerY = 0.6f - 0.052f * 15;
  TrackFileDialogKeys(1, 0);
  TrackFileDialogKeys(0, 0);
  EXPECT_EQ(FileDialogHighlight(), 9);
  // A second click on the highlighted row confirms it.
  PointerY = 0.6f - 0.052f * 9 - 0.026f;
  EXPECT_EQ(TrackFileDialogKeys(1, 0), 1);
  EXPECT_EQ(picked, std::vector<std::string>{FileDialogEntry(9)});
}

// The print items of a drawn dialog: the title line in white on the title
// bar, the title and text 121 in black as the two buttons' labels, each at
// its pixel as queued.
TEST_F(FileDialog, TitleAndButtonLabelsAtTheirPixels) {
  Files(2, "trk");
  ASSERT_EQ(OpenTrackFileDialog("LOAD", "..\\tracks", "trk", Done), 1);
  Display2DReset();
  DrawTrackFileDialog();
  const char *cancel = TextByIndex(121);
  struct Item {
    std::string text;
    float x, y, grey;
  } const want[] = {
      {"LOAD *.trk", 229.0f, 401.76f, 255.0f},
      {"LOAD", 289.6f, 90.0f, 0.0f},
      {cancel ? cancel : "CANCEL", 383.36f, 90.0f, 0.0f},
  };
  ASSERT_GE(Display2DTextCount(), 3);
  for (int i = 0; i < 3; i++) {
    SCOPED_TRACE(want[i].text);
    const std::string item = Display2DText(i);
    EXPECT_EQ(item.substr(item.find(':') + 1), want[i].text);
    float xy[2] = {0, 0}, rgb[3] = {-1, -1, -1};
    ASSERT_EQ(Display2DTextAt(i, xy), 0);
    EXPECT_FLOAT_EQ(xy[0], want[i].x);
    EXPECT_FLOAT_EQ(xy[1], want[i].y);
    ASSERT_EQ(Display2DTextColour(i, rgb), 0);
    for (float v : rgb) EXPECT_FLOAT_EQ(v, want[i].grey);
  }
  float none[2];
  EXPECT_EQ(Display2DTextAt(Display2DTextCount(), none), -1);
  Display2DReset();
}

}  // namespace
