// The 2D display queue: capacities and overflow messages, drain order,
// defaults, and the frame-buffer prints on the software Glide board.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fe_2d.h"
#include "g_lfb.h"
#include "game_test_support.h"
#include "glide.h"
#include "glide_testhooks.h"
#include "win32.h"

namespace {

// Runs the 2D display queue against the software Glide board: callbacks, strings and frame-buffer
// prints are queued, then drained by the two flush calls. Each test starts from an empty queue, an
// empty debug output, white text and a black 640 x 480 back buffer. The print tests compare what
// the flush left on the board with a picture made by calling the frame-buffer writer directly on
// plain memory. The text colour is global and outlives a frame, so both the fixture and the helper
// that builds the expected picture put it back.
class Queue2D : public ::testing::Test {
 protected:
  void SetUp() override {
    Display2DReset();
    W32_test_reset_debug_output();
    KRV_glide_reset();
    grGlideInit();
    grSstSelect(0);
    ASSERT_TRUE(grSstWinOpen(nullptr, GR_RESOLUTION_640x480, GR_REFRESH_60Hz,
                             GR_COLORFORMAT_ARGB, GR_ORIGIN_UPPER_LEFT, 2, 1));
    SetLfbTextColour(255, 255, 255);
    Clear();
  }
  void TearDown() override {
    Display2DReset();
    // Drops a call failure injected by a test, so that it cannot reach the next test's lock.
    KRV_glide_fail_clear();
    KRV_glide_reset();
    SetLfbTextColour(255, 255, 255);
  }
  // The back buffer as the board holds it, 640 x 480.
  static std::vector<uint16_t> Back() {
    int w = 0, h = 0, pitch = 0;
    const uint16_t *p = KRV_glide_buffer(0, GR_BUFFER_BACKBUFFER, &w, &h, &pitch);
    std::vector<uint16_t> out;
    // With no buffer the result is empty, which cannot equal an expected picture of 640 x 480
    // pixels.
    if (!p) return out;
    // The pitch counts pixels here and may exceed 640; copying row by row packs the rows, so index
    // i is row i / 640.
    for (int y = 0; y < 480; y++) out.insert(out.end(), p + y * pitch, p + y * pitch + 640);
    return out;
  }
  static void Clear() {
    GrLfbInfo_t info;
    std::memset(&info, 0, sizeof info);
    // Glide wants the structure's size filled in before the lock.
    info.size = sizeof info;
    ASSERT_TRUE(grLfbLock(GR_LFB_WRITE_ONLY, GR_BUFFER_BACKBUFFER, GR_LFBWRITEMODE_565,
                          GR_ORIGIN_UPPER_LEFT, FXFALSE, &info));
    // The stride is in bytes, unlike the pitch in Back(), so the pointer is stepped as bytes and
    // only the visible 640 pixels of two bytes are zeroed.
    for (int y = 0; y < 480; y++)
      std::memset(static_cast<uint8_t *>(info.lfbPtr) + y * info.strideInBytes, 0, 640 * 2);
    grLfbUnlock(GR_LFB_WRITE_ONLY, GR_BUFFER_BACKBUFFER);
  }
  // What the frame-buffer writer itself puts on a black screen.
  static std::vector<uint16_t> Expected(
      const std::vector<std::pair<uint16_t, std::vector<std::pair<int, std::string>>>> &runs,
      int y) {
    std::vector<uint16_t> px(640 * 480, 0);
    // The writer takes its colour from this global, and the queue's next frame inherits it;
    // without the restore below, building an expected picture would change the frame under test.
    uint16_t keep = LfbTextColour;
    for (const auto &run : runs) {
      LfbTextColour = run.first;
      // y goes in as it was queued, because the writer itself turns it into a row from the top:
      // 100 starts at row 379.
      for (const auto &t : run.second) DrawLfbText(float(t.first), float(y), t.second.c_str(), px.data(), 640 * 2);
    }
    LfbTextColour = keep;
    return px;
  }
  static int Count(const std::string &text, const std::string &what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
    return n;
  }
};

int cb_calls;
// How many strings were still queued when the callback ran, which shows the order of the drain.
int cb_strings_pending;
int CountingCallback() {
  cb_calls++;
  cb_strings_pending = Display2DStringCount();
  return 0;
}

// These wrappers give the queue functions one signature, so that a table of cases can fill each of
// them in the same loop.
int QueueCallback() { return QueueDisplay2D(CountingCallback); }
int QueuePrintColour() { return QueueDisplay2DPrint(1, 2, 3); }
int QueuePrintText() { return QueueDisplay2DPrintText(1, 2, "X"); }
int QueueString() { return QueueDisplay2DString(0, 0, "A", 0, 0, nullptr); }
int QueueCentred() { return QueueDisplay2DStringCentered(0, 0, "A", 0, 0, nullptr); }
int QueueBand() { return QueueDisplay2DStringBand(0, 0, "A", 0, 0, nullptr); }

TEST_F(Queue2D, CapacitiesAndOverflowMessages) {
  const std::string bang(28, '!');
  struct Case {
    const char *name;
    int (*queue)();
    int capacity;
    std::string message;
  } cases[] = {
      {"callback", QueueCallback, 40, "INCREASE 2D_DISPLAY_QUEUE " + bang + "\n"},
      {"print colour", QueuePrintColour, 300, "INCREASE 2D_DISPLAY_QUEUE D3D PRINT " + bang + "\n"},
      {"print text", QueuePrintText, 300, "INCREASE 2D_DISPLAY_QUEUE D3D PRINT " + bang + "\n"},
      {"string", QueueString, 40, "INCREASE 2D_DISPLAY_QUEUE PRINT STR " + bang + "\n"},
      {"centred", QueueCentred, 40, "INCREASE 2D_DISPLAY_QUEUE PRINT STR CENTERED" + bang + "\n"},
      {"band", QueueBand, 40, "INCREASE 2D_DISPLAY_QUEUE PRINT STR CENTERED" + bang + "\n"},
  };
  for (const Case &c : cases) {
    // The string kinds share one table, so items left from the case before would shift the slot
    // numbers expected below.
    Display2DReset();
    W32_test_reset_debug_output();
    // Each call returns the slot it filled, counting from 0, so a table of 40 gives 0 to 39.
    for (int i = 0; i < c.capacity; i++) ASSERT_EQ(c.queue(), i) << c.name;
    EXPECT_STREQ(W32_test_debug_output(), "") << c.name;
    // Full: -1 (0 would be the first slot), one line per dropped item.
    EXPECT_EQ(c.queue(), -1) << c.name;
    EXPECT_EQ(c.queue(), -1) << c.name;
    EXPECT_EQ(std::string(W32_test_debug_output()), c.message + c.message) << c.name;
  }
  // The first 40 callbacks still run, and the table is empty afterwards.
  Display2DReset();
  cb_calls = 0;
  for (int i = 0; i < 41; i++) QueueCallback();
  FlushDisplay2D();
  EXPECT_EQ(cb_calls, 40);
  EXPECT_EQ(Display2DQueueCount(), 0);
  // A second flush must run nothing: callbacks left in the table would raise the count to 80.
  FlushDisplay2D();
  EXPECT_EQ(cb_calls, 40);
}

TEST_F(Queue2D, StringDefaultsAndCallbacksBeforeStrings) {
  // The strings draw through the GL library, which opens the board itself.
  KRV_glide_reset();
  game_test::StartToolkit();
  const float red[4] = {1, 0, 0, 0.25f};
  // Zero width and height and a null colour ask for the defaults checked below.
  ASSERT_EQ(QueueDisplay2DString(0, 0, "AB", -0.5f, 0.25f, nullptr), 0);
  // Slot 1, not 0: centred strings go into the same table as left-aligned ones.
  ASSERT_EQ(QueueDisplay2DStringCentered(0.05f, 0.07f, "C", 0, 0, red), 1);
  int kind = 0;
  float box[4], colour[4];
  ASSERT_EQ(Display2DStringItem(0, &kind, box, colour), 0);
  EXPECT_EQ(kind, 1);
  // The box holds x, y, then the width and height of one character cell.
  EXPECT_FLOAT_EQ(box[0], -0.5f);
  EXPECT_FLOAT_EQ(box[1], 0.25f);
  EXPECT_FLOAT_EQ(box[2], 0.031f);
  EXPECT_FLOAT_EQ(box[3], 0.041f);
  const float fallback[4] = {0.5f, 0.7f, 1.0f, 0.7f};
  for (int i = 0; i < 4; i++) EXPECT_FLOAT_EQ(colour[i], fallback[i]) << i;
  ASSERT_EQ(Display2DStringItem(1, &kind, box, colour), 0);
  EXPECT_EQ(kind, 2);
  EXPECT_FLOAT_EQ(box[2], 0.05f);
  EXPECT_FLOAT_EQ(colour[3], 0.25f);
  EXPECT_EQ(Display2DStringItem(2, &kind, box, colour), -1);
  // Queued after the strings, the callback still runs before them.
  cb_calls = 0;
  // Starts at a value no count can have, so a callback that never ran is not taken for one that
  // saw an empty table.
  cb_strings_pending = -1;
  QueueCallback();
  FlushDisplay2D();
  EXPECT_EQ(cb_calls, 1);
  EXPECT_EQ(cb_strings_pending, 2);
  EXPECT_EQ(Display2DStringCount(), 0);
  game_test::StopToolkit();
}

TEST_F(Queue2D, LongTextKeeps255Bytes) {
  std::string longer(300, 'W');
  QueueDisplay2DPrintText(3, 4, longer.c_str());
  ASSERT_NE(Display2DText(0), nullptr);
  // The limit covers the text alone; with the "3,4:" before it the item is 259 characters long.
  EXPECT_EQ(std::string(Display2DText(0)), "3,4:" + std::string(255, 'W'));
}

TEST_F(Queue2D, PrintColourHoldsAcrossFramesAtRowFromBottom) {
  // Frame 1: red, two texts; both red, written at row 479 - y.
  QueueDisplay2DPrint(255, 0, 0);
  QueueDisplay2DPrintText(10, 100, "AB");
  QueueDisplay2DPrintText(200, 100, "CD");
  ASSERT_EQ(FlushDisplay2DPrint(), 0);
  // 0xF800 is full red in 5-6-5.
  std::vector<uint16_t> want = Expected({{0xF800, {{10, "AB"}, {200, "CD"}}}}, 100);
  std::vector<uint16_t> got = Back();
  ASSERT_EQ(got.size(), want.size());
  EXPECT_TRUE(got == want);
  // The glyphs' top row is row 479 - 100 counted from the top; the rest
  // lies below it.
  int ink_rows_low = 480, ink_rows_high = -1;
  for (int i = 0; i < 640 * 480; i++)
    if (got[size_t(i)]) {
      ink_rows_low = std::min(ink_rows_low, i / 640);
      ink_rows_high = std::max(ink_rows_high, i / 640);
    }
  EXPECT_GE(ink_rows_low, 379);
  EXPECT_LT(ink_rows_high, 379 + LFB_FONT_ROWS);
  EXPECT_EQ(Display2DTextCount(), 0);

  // Frame 2: no colour item; the red stays.
  Clear();
  QueueDisplay2DPrintText(10, 100, "AB");
  FlushDisplay2DPrint();
  EXPECT_TRUE(Back() == Expected({{0xF800, {{10, "AB"}}}}, 100));

  // Frame 3: a new colour; components beyond 0..255 are held to it.
  Clear();
  QueueDisplay2DPrint(-5, 1000, 0);
  QueueDisplay2DPrintText(10, 100, "AB");
  FlushDisplay2DPrint();
  // (-5, 1000, 0) is held to (0, 255, 0), which is 0x07E0 in 5-6-5.
  EXPECT_TRUE(Back() == Expected({{0x07E0, {{10, "AB"}}}}, 100));
}

TEST_F(Queue2D, EmptyTableTakesNoLockAndAFailedLockDropsTheFrame) {
  KRV_glide_log_enable(1);
  // Logging starts after SetUp, so the lock taken by its Clear() is not counted.
  KRV_glide_log_clear();
  FlushDisplay2DPrint();
  EXPECT_STREQ(KRV_glide_log_find("grLfbLock"), "");

  KRV_glide_fail("grLfbLock", 1);
  QueueDisplay2DPrint(255, 0, 0);
  QueueDisplay2DPrintText(10, 100, "AB");
  EXPECT_EQ(FlushDisplay2DPrint(), -1);
  EXPECT_EQ(Count(W32_test_debug_output(), "lock failed\n"), 1);
  // The failed frame's items are discarded, not kept for another try.
  EXPECT_EQ(Display2DTextCount(), 0);
  for (uint16_t p : Back()) ASSERT_EQ(p, 0);
  // The lost colour item never took effect; the next frame draws in white.
  QueueDisplay2DPrintText(10, 100, "AB");
  EXPECT_EQ(FlushDisplay2DPrint(), 0);
  EXPECT_TRUE(Back() == Expected({{0xFFFF, {{10, "AB"}}}}, 100));
  // Two locks, the failed one and the good one, but a single unlock: a lock that failed must not
  // be released.
  EXPECT_EQ(Count(KRV_glide_log_find("grLfbLock"), "grLfbLock"), 2);
  EXPECT_EQ(Count(KRV_glide_log_find("grLfbUnlock"), "grLfbUnlock"), 1);
  KRV_glide_log_enable(0);
}

}  // namespace

TEST_F(Queue2D, TextItemsCarryTheColourQueuedBeforeThem) {
  float rgb[3] = {-1, -1, -1};
  QueueDisplay2DPrintText(1, 1, "white");  // nothing queued yet
  QueueDisplay2DPrint(10, 20, 30);
  QueueDisplay2DPrintText(2, 2, "a");
  QueueDisplay2DPrintText(3, 3, "b");
  QueueDisplay2DPrint(100, 150, 200);
  QueueDisplay2DPrintText(4, 4, "c");
  struct Case {
    int index;
    const char *text;
    float r, g, b;
  };
  const Case cases[] = {{0, "1,1:white", 255, 255, 255},
                        {1, "2,2:a", 10, 20, 30},
                        {2, "3,3:b", 10, 20, 30},
                        {3, "4,4:c", 100, 150, 200}};
  for (const Case &c : cases) {
    // The index counts texts only; the two colour items between them take no number.
    ASSERT_EQ(Display2DTextColour(c.index, rgb), 0) << c.index;
    EXPECT_STREQ(Display2DText(c.index), c.text);
    // The colour comes back exactly as queued, not rounded to the board's 5-6-5 steps, where a red
    // of 10 would become 8.
    EXPECT_EQ(rgb[0], c.r);
    EXPECT_EQ(rgb[1], c.g);
    EXPECT_EQ(rgb[2], c.b);
  }
  EXPECT_EQ(Display2DTextColour(4, rgb), -1);
  // The next frame's text keeps the last colour.
  FlushDisplay2DPrint();
  QueueDisplay2DPrintText(5, 5, "d");
  ASSERT_EQ(Display2DTextColour(0, rgb), 0);
  // 150 is the green of (100, 150, 200), queued before the flush; a return to white would give
  // 255.
  EXPECT_EQ(rgb[1], 150.0f);
}
