#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "g_lfb.h"

namespace {

constexpr int W = LFB_SCREEN_WIDTH, H = LFB_SCREEN_HEIGHT;
constexpr uint16_t PAPER = 0x1234;

// A locked buffer of exactly 480 rows: any write outside it is an ASan
// error.
struct Screen {
  explicit Screen(int stride_pixels = W)
      : stride(stride_pixels), pixels(size_t(stride) * H, PAPER) {}
  uint16_t At(int x, int row) const { return pixels[size_t(row) * stride + x]; }
  int Draw(float x, float y, const char *text) {
    return DrawLfbText(x, y, text, pixels.data(), stride * 2);
  }
  int Ink() const {
    int n = 0;
    for (uint16_t p : pixels) n += p != PAPER;
    return n;
  }
  int stride;
  std::vector<uint16_t> pixels;
};

int GlyphInk(unsigned char c, int first_row = 0, int rows = LFB_FONT_ROWS) {
  const LfbFontRecord *f = LfbFontTable();
  int n = 0;
  for (int r = first_row; r < first_row + rows; r++)
    for (int x = f->Start[c]; x < f->Start[c + 1]; x++) n += f->Bitmap[r][x] == 0;
  return n;
}

TEST(LfbText, ColourPacksFiveSixFive) {
  struct Case {
    int r, g, b;
    uint16_t want;
  } cases[] = {{255, 255, 255, 0xFFFF}, {255, 0, 0, 0xF800}, {0, 255, 0, 0x07E0},
               {0, 0, 255, 0x001F},     {7, 3, 7, 0x0000},   {8, 4, 8, 0x0821}};
  for (const Case &c : cases) {
    SetLfbTextColour(c.r, c.g, c.b);
    EXPECT_EQ(LfbTextColour, c.want) << c.r << "," << c.g << "," << c.b;
  }
  SetLfbTextColour(255, 255, 255);
}

TEST(LfbText, FontCoversItsCodesWithinTheBitmap) {
  const LfbFontRecord *f = LfbFontTable();
  for (int c = 0; c <= LFB_LAST_CODE; c++) ASSERT_LE(f->Start[c], f->Start[c + 1]) << c;
  EXPECT_LE(f->Start[LFB_LAST_CODE + 1], LFB_FONT_COLUMNS);
  for (int c = 33; c <= LFB_LAST_CODE; c++)
    EXPECT_GT(GlyphInk(static_cast<unsigned char>(c)), 0) << c;
  EXPECT_EQ(TextWidth("\x01\x1f"), 0);
  EXPECT_GT(TextWidth(" "), 0);
  EXPECT_EQ(TextWidth("AB"), TextWidth("A") + TextWidth("B"));
}

// y counts up from the bottom: y = 0 puts the glyph's top row on the last
// row and the other ten rows would fall below the buffer.
TEST(LfbText, BottomRowKeepsOnlyTheGlyphsTopRow) {
  Screen s;
  SetLfbTextColour(255, 0, 0);
  ASSERT_EQ(s.Draw(0, 0, "l"), 0);
  EXPECT_EQ(s.Ink(), GlyphInk('l', 0, 1));
  EXPECT_GT(s.Ink(), 0);
  for (int x = 0; x < TextWidth("l"); x++) {
    if (s.At(x, H - 1) != PAPER) {
      EXPECT_EQ(s.At(x, H - 1), 0xF800);
    }
  }
  // A text 11 rows up is whole.
  Screen whole;
  whole.Draw(0, 10, "l");
  EXPECT_EQ(whole.Ink(), GlyphInk('l'));
  SetLfbTextColour(255, 255, 255);
}

TEST(LfbText, WritesOnlyInsideTheScreen) {
  struct Case {
    float x, y;
    const char *text;
  } cases[] = {
      {636, 200, "WWW"}, {-3, 200, "WWW"}, {10, 479, "l"}, {10, 485, "l"}, {10, -5, "l"},
      {639.9f, 479.9f, "M"}, {-700, 100, "W"}, {100000, 100, "W"},
  };
  for (const Case &c : cases) {
    Screen s;
    EXPECT_EQ(s.Draw(c.x, c.y, c.text), 0);
    EXPECT_LE(s.Ink(), GlyphInk(static_cast<unsigned char>(c.text[0])) * 3) << c.x << "," << c.y;
  }
  // The far edge: only the columns up to 639 of a glyph started at 636.
  Screen edge;
  edge.Draw(636, 200, "W");
  const LfbFontRecord *f = LfbFontTable();
  int want = 0;
  for (int r = 0; r < LFB_FONT_ROWS; r++)
    for (int col = 0; col < 4 && f->Start['W'] + col < f->Start['W' + 1]; col++)
      want += f->Bitmap[r][f->Start['W'] + col] == 0;
  EXPECT_EQ(edge.Ink(), want);
  // A wider stride: the text stays in the 640 visible columns of each row.
  Screen wide(700);
  wide.Draw(636, 200, "WWW");
  for (int row = 0; row < H; row++)
    for (int x = W; x < 700; x++) ASSERT_EQ(wide.At(x, row), PAPER);
}

// Codes are read unsigned; those past the table draw nothing and advance a
// space's width, whatever their sign as a char.
TEST(LfbText, CodesAboveTheTableAdvanceASpace) {
  const char *high[] = {"\x7b", "\x7f", "\x80", "\xc8", "\xff"};
  for (const char *h : high) {
    EXPECT_EQ(TextWidth(h), TextWidth(" ")) << int(static_cast<unsigned char>(h[0]));
    Screen alone;
    alone.Draw(100, 100, h);
    EXPECT_EQ(alone.Ink(), 0);
    std::string after = std::string(h) + "A";
    Screen s, ref;
    s.Draw(100, 100, after.c_str());
    ref.Draw(100, 100, " A");
    EXPECT_EQ(s.pixels, ref.pixels);
  }
}

TEST(LfbText, MissingArgumentsAreRefused) {
  Screen s;
  EXPECT_EQ(DrawLfbText(0, 100, nullptr, s.pixels.data(), W * 2), -1);
  EXPECT_EQ(DrawLfbText(0, 100, "A", nullptr, W * 2), -1);
  EXPECT_EQ(DrawLfbText(0, 100, "A", s.pixels.data(), W), -1);
  EXPECT_EQ(s.Ink(), 0);
  EXPECT_EQ(TextWidth(nullptr), 0);
}

}  // namespace
