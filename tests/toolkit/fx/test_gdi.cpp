// The GDI text stand-in: metrics of the stock and sized fonts, text drawn
// into a one-bit DIB section at the baseline, stale handles, refused
// bitmaps and injected failures.

#include <gtest/gtest.h>

#include <cstring>

#include "krv_testing.h"
#include "win32_gdi.h"

namespace {

// Each test must delete what it creates: the live object count taken at the end of SetUp has to
// come back by TearDown.
class Gdi : public ::testing::Test {
 protected:
  // These tests draw with the built-in face (a font file that cannot be
  // read); GdiFace below checks the misc-fixed face.
  void SetUp() override {
    W32_test_gdi_reset();
    krv_test::CaptureStreams quiet;
    W32_test_gdi_font_file("/nonexistent/face.pcf.gz");
    // Asks for the face with no outputs wanted, so that the message about the unreadable file
    // comes while quiet holds the streams and not in the middle of a test.
    W32_test_gdi_face(nullptr, nullptr, nullptr, nullptr);
    live_ = W32_test_gdi_live_objects();
  }
  void TearDown() override {
    // Compared before the reset, so that the count is what the test itself left.
    EXPECT_EQ(W32_test_gdi_live_objects(), live_);  // nothing leaked
    W32_test_gdi_reset();
    W32_test_gdi_font_file(nullptr);
  }
  // Makes a one-bit bitmap whose pixels the caller reads through bits. The positive height stores
  // the bottom row first, and each row is padded to a multiple of 4 bytes.
  static HBITMAP Dib(HDC dc, int w, int h, void **bits) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = w;
    info.bmiHeader.biHeight = h;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 1;
    // Entry 0 stays black from the zeroed struct, so a set bit is a white pixel.
    info.bmiColors[1] = RGBQUAD{255, 255, 255, 0};
    return CreateDIBSection(dc, &info, DIB_RGB_COLORS, bits, nullptr, 0);
  }
  int live_ = 0;
};

TEST_F(Gdi, StockAndSizedFontMetrics) {
  HDC dc = CreateCompatibleDC(nullptr);
  ASSERT_NE(dc, nullptr);
  ASSERT_NE(SelectObject(dc, GetStockObject(SYSTEM_FIXED_FONT)), nullptr);
  TEXTMETRICA tm{};
  ASSERT_TRUE(GetTextMetricsA(dc, &tm));
  EXPECT_EQ(tm.tmHeight, 10);
  EXPECT_EQ(tm.tmAscent, 8);
  EXPECT_EQ(tm.tmDescent, 2);
  EXPECT_EQ(tm.tmMaxCharWidth, 6);
  EXPECT_EQ(tm.tmFirstChar, 32);
  EXPECT_EQ(tm.tmLastChar, 255);
  SIZE ext{};
  ASSERT_TRUE(GetTextExtentPoint32A(dc, "abc", 3, &ext));
  // Three characters of 6 pixels each.
  EXPECT_EQ(ext.cx, 18);
  EXPECT_EQ(ext.cy, 10);
  // A negative height asks for a character height of 60. The 6 x 10 face grows six times: width
  // 36, ascent 6 x 8 = 48.
  HFONT big = CreateFontA(-60, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0, "Courier");
  ASSERT_NE(big, nullptr);
  HGDIOBJ old = SelectObject(dc, big);
  ASSERT_TRUE(GetTextMetricsA(dc, &tm));
  EXPECT_EQ(tm.tmHeight, 60);
  EXPECT_EQ(tm.tmMaxCharWidth, 36);
  EXPECT_EQ(tm.tmAscent, 48);
  EXPECT_FALSE(DeleteObject(big));  // still selected
  // The old font has to go back in first; only then does the deletion succeed.
  SelectObject(dc, old);
  EXPECT_TRUE(DeleteObject(big));
  EXPECT_TRUE(DeleteDC(dc));
}

TEST_F(Gdi, TextAtTheBaselineLandsInTheBottomUpDib) {
  HDC dc = CreateCompatibleDC(nullptr);
  void *bits = nullptr;
  HBITMAP dib = Dib(dc, 6, 10, &bits);
  ASSERT_NE(dib, nullptr);
  HGDIOBJ old = SelectObject(dc, dib);
  SetTextAlign(dc, TA_BASELINE);
  SetBkMode(dc, OPAQUE);
  SetTextColor(dc, RGB(255, 255, 255));
  SetBkColor(dc, RGB(0, 0, 0));
  // With baseline alignment y names the baseline, so 8, the ascent, puts the glyph's top row on
  // device row 0.
  ASSERT_TRUE(TextOutA(dc, 0, 8, "g", 1));
  uint16_t glyph[16];
  W32_test_gdi_glyph('g', glyph);
  const uint8_t *p = static_cast<const uint8_t *>(bits);
  // Six one-bit pixels fit in one byte, and the padding makes the row step 4: device row 0 is at
  // byte 36, row 9 at byte 0.
  for (int y = 0; y < 10; y++) {
    // Device row y is DIB row 9 - y; the glyph's bit 15 is the DIB's bit 7.
    EXPECT_EQ(p[(9 - y) * 4], uint8_t(glyph[y] >> 8)) << "row " << y;
  }
  // Guards the loop above from passing on an empty descender: rows 8 and 9 are the two below the
  // baseline.
  EXPECT_NE(glyph[9], 0);  // 'g' hangs below the baseline
  SelectObject(dc, old);
  EXPECT_TRUE(DeleteObject(dib));
  DeleteDC(dc);
}

TEST_F(Gdi, StaleHandlesAndRefusedBitmaps) {
  HDC dc = CreateCompatibleDC(nullptr);
  DeleteDC(dc);
  TEXTMETRICA tm{};
  EXPECT_FALSE(GetTextMetricsA(dc, &tm));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_FALSE(DeleteDC(dc));
  HDC ok = CreateCompatibleDC(nullptr);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = 8;
  info.bmiHeader.biHeight = 8;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 8;
  // Starts as a non-null value, so that the null found afterwards shows the refused call cleared
  // it.
  void *bits = reinterpret_cast<void *>(1);
  EXPECT_EQ(CreateDIBSection(ok, &info, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr);
  EXPECT_EQ(bits, nullptr);
  info.bmiHeader.biBitCount = 1;
  // One bit per pixel is accepted elsewhere in these tests, so here the width of 1048576 pixels is
  // the reason for the refusal.
  info.bmiHeader.biWidth = 1 << 20;
  EXPECT_EQ(CreateDIBSection(ok, &info, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr);
  DeleteDC(ok);
}

TEST_F(Gdi, InjectedFailureHitsTheChosenCallOnce) {
  HDC dc = CreateCompatibleDC(nullptr);
  // The count starts when the failure is set: the first call passes, the second fails, and the
  // third passes again because the failure is used up.
  W32_test_gdi_fail("TextOutA", 2);
  EXPECT_TRUE(TextOutA(dc, 0, 0, "a", 1));
  EXPECT_FALSE(TextOutA(dc, 0, 0, "a", 1));
  EXPECT_TRUE(TextOutA(dc, 0, 0, "a", 1));
  W32_test_gdi_fail("CreateCompatibleDC", 1);
  EXPECT_EQ(CreateCompatibleDC(nullptr), nullptr);
  DeleteDC(dc);
}

// The face read from the misc-fixed file: 9 x 15, ascent 12, descent 3;
// a missing file gives the built-in 6 x 10 face with a message.
TEST(GdiFace, MiscFixedMetricsAndTheFallback) {
  // Null selects the misc-fixed file again, whatever path was set before.
  W32_test_gdi_font_file(nullptr);
  int w = 0, h = 0, a = 0, d = 0;
  // The result tells the source of the face: 1 when it was read from the file, 0 for the built-in
  // one.
  ASSERT_EQ(W32_test_gdi_face(&w, &h, &a, &d), 1);
  EXPECT_EQ(w, 9);
  EXPECT_EQ(h, 15);
  EXPECT_EQ(a, 12);
  EXPECT_EQ(d, 3);
  HDC dc = CreateCompatibleDC(nullptr);
  TEXTMETRICA tm{};
  ASSERT_TRUE(GetTextMetricsA(dc, &tm));
  EXPECT_EQ(tm.tmHeight, 15);
  EXPECT_EQ(tm.tmAscent, 12);
  EXPECT_EQ(tm.tmDescent, 3);
  EXPECT_EQ(tm.tmMaxCharWidth, 9);
  SIZE ext{};
  // Bytes above 127 count as one character each, so three bytes give 3 x 9 = 27.
  ASSERT_TRUE(GetTextExtentPoint32A(dc, "\x80\xE9z", 3, &ext));
  EXPECT_EQ(ext.cx, 27);
  DeleteDC(dc);
  krv_test::CaptureStreams cap;
  W32_test_gdi_font_file("/nonexistent/face.pcf.gz");
  EXPECT_EQ(W32_test_gdi_face(&w, &h, &a, &d), 0);
  cap.Stop();
  EXPECT_NE(cap.Err().find("cannot read the font /nonexistent/face.pcf.gz"), std::string::npos);
  EXPECT_EQ(w, 6);
  EXPECT_EQ(h, 10);
  // The path is shared by the whole process and this test has no fixture to restore it, so it does
  // so itself.
  W32_test_gdi_font_file(nullptr);
}

}  // namespace
