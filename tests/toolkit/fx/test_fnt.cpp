// Fonts: the default font's glyph lists, glBitmap calls with their sizes,
// origins and advances when a string is drawn, metrics, fonts of another
// size, the heap buffer for large glyphs, and GDI failures.

#include <GL/gl.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "bdf_face.h"
#include "fx_support.h"
#include "rx_fnt_local.h"
#include "win32_gdi.h"

namespace {

// Glyph lists built from the built-in 5 x 7 face (the font file made
// unreadable); FontFace below builds them from the misc-fixed face.
class Fonts : public FxTest {
 protected:
  void SetUp() override {
    FxTest::SetUp();
    W32_test_gdi_reset();
    krv_test::CaptureStreams quiet;
    W32_test_gdi_font_file(face_file_);
    W32_test_gdi_face(nullptr, nullptr, nullptr, nullptr);
  }
  void TearDown() override {
    W32_test_gdi_reset();
    W32_test_gdi_font_file(nullptr);
    FxTest::TearDown();
  }
  const char *face_file_ = "/nonexistent/face.pcf.gz";
  // The glBitmap calls that drawing text makes.
  std::vector<std::string> Draw(RX_Fnt *f, const char *text, int expect = 0) {
    PRL_rec_clear();
    glRasterPos2f(0, 0);
    EXPECT_EQ(RX_fnt_string(f, text), expect);
    return Log("bitmap ");
  }
};

TEST_F(Fonts, DefaultFontHasAListForEveryCode) {
  RXI_fnt_init();
  RX_Fnt *f = nullptr;
  ASSERT_EQ(RX_fnt_inq_default(&f), 0);
  int defined = 0;
  RX_fnt_inq_defined(f, &defined);
  EXPECT_EQ(defined, 1);
  unsigned base = 0;
  int count = 0, glyphs = 0;
  RX_fnt_inq_lists(f, &base, &count, &glyphs);
  EXPECT_NE(base, 0u);
  EXPECT_EQ(count, 256);
  EXPECT_EQ(glyphs, 224);  // 32 to 255
  int ascent = 0, descent = 0, width = 0;
  RX_fnt_inq_metrics(f, &ascent, &descent, &width);
  EXPECT_EQ(ascent, 8);
  EXPECT_EQ(descent, 2);
  EXPECT_EQ(width, 6);
  EXPECT_EQ(glIsList(base + 'A'), GL_TRUE);
  // Start-up again and the post-init check keep one default font.
  RXI_fnt_ensure_default();
  RX_Fnt *again = nullptr;
  RX_fnt_inq_default(&again);
  EXPECT_EQ(again, f);
}

TEST_F(Fonts, StringsDrawCroppedGlyphsWithTheirAdvances) {
  RXI_fnt_init();
  RX_Fnt *f = nullptr;
  RX_fnt_inq_default(&f);
  // 'H' fills 5 x 7 above the baseline; its bottom row is #...#.
  // 'i' is 3 wide, one column in; 'g' hangs 2 rows below the baseline; a
  // space moves only; a newline (below the first code) draws nothing.
  std::vector<std::string> calls = Draw(f, "Hi g\n");
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_EQ(calls[0], "bitmap 5x7 0 0 6 0 first=136");
  EXPECT_EQ(calls[1], "bitmap 3x7 -1 0 6 0 first=224");
  EXPECT_EQ(calls[2], "bitmap 0x0 0 0 6 0 first=0");
  EXPECT_EQ(calls[3], "bitmap 5x7 0 2 6 0 first=112");
  EXPECT_TRUE(Draw(f, "").empty());
  // The list base is restored after the string.
  GLint list_base = -1;
  glGetIntegerv(GL_LIST_BASE, &list_base);
  EXPECT_EQ(list_base, 0);
}

TEST_F(Fonts, UndefinedFontsAreRefused) {
  RX_Fnt *f = nullptr;
  RX_fnt_create(&f);
  krv_test::CaptureStreams cap;
  EXPECT_TRUE(Draw(f, "x", -1).empty());
  cap.Stop();
  EXPECT_NE(cap.Err().find("RX_fnt_string: attempt to use font that needs call to RX_fnt_define"),
            std::string::npos);
  int word = 0;
  EXPECT_EQ(RX_fnt_define(reinterpret_cast<RX_Fnt *>(&word)), -1);
  EXPECT_EQ(RX_fnt_free(reinterpret_cast<RX_Fnt *>(&word)), -1);
  EXPECT_EQ(RX_fnt_free(f), 0);
  EXPECT_EQ(RX_fnt_free(f), -1);
}

TEST_F(Fonts, LargeFontGlyphsUseTheHeapBuffer) {
  HFONT big = CreateFontA(-60, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
  RX_Fnt *f = nullptr;
  RX_fnt_create(&f);
  RX_fnd_set_font_id(f, big);
  ASSERT_EQ(RX_fnt_define(f), 0);
  int ascent = 0, descent = 0, width = 0;
  RX_fnt_inq_metrics(f, &ascent, &descent, &width);
  EXPECT_EQ(width, 36);
  std::vector<std::string> calls = Draw(f, "\xDB");  // the full block
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0], "bitmap 36x60 0 12 36 0 first=255");
  RX_fnt_free(f);
  DeleteObject(big);
}

TEST_F(Fonts, CropUsesTheLocalBufferUpTo400Bytes) {
  // A 100 x 40 DIB, every pixel set.
  const int stride = 16, rows = 40;
  std::vector<uint8_t> dib(size_t(stride * rows), 0xFF);
  RXWI_GlyphBuf buf{};
  RXWI_Glyph g{};
  ASSERT_EQ(RXWI_fnt_crop(dib.data(), stride, 100, rows, 100, 0, 10, &buf, &g), 0);
  EXPECT_EQ(g.w, 100);
  EXPECT_EQ(g.h, 40);
  EXPECT_EQ(g.yorig, 10.0f);
  EXPECT_EQ(g.bits, buf.heap);  // 16 bytes x 40 rows
  ASSERT_EQ(RXWI_fnt_crop(dib.data(), stride, 100, 10, 20, 0, 2, &buf, &g), 0);
  EXPECT_EQ(g.bits, buf.local);  // 4 bytes x 10 rows
  EXPECT_EQ(g.w, 20);
  // Advances wider than the bitmap read only what it holds.
  ASSERT_EQ(RXWI_fnt_crop(dib.data(), stride, 100, 10, 500, 0, 2, &buf, &g), 0);
  EXPECT_EQ(g.w, 100);
  EXPECT_EQ(g.xmove, 500.0f);
  free(buf.heap);
}

TEST_F(Fonts, GdiFailuresFailTheDefinition) {
  RX_Fnt *f = nullptr;
  RX_fnt_create(&f);
  {
    W32_test_gdi_fail("CreateCompatibleDC", 1);
    krv_test::CaptureStreams cap;
    EXPECT_EQ(RX_fnt_define(f), -1);
    cap.Stop();
    EXPECT_NE(cap.Err().find("RX_fnt_define: CreateCompatibleDC failed"), std::string::npos);
  }
  {
    // The fifth glyph fails: the lists already built stay, the font counts
    // as defined, the definition reports the failure.
    W32_test_gdi_fail("TextOutA", 5);
    krv_test::CaptureStreams cap;
    EXPECT_EQ(RX_fnt_define(f), -1);
    cap.Stop();
    EXPECT_NE(cap.Err().find("get_font_bitmap_one: TextOut for bitmap failed"),
              std::string::npos);
    int defined = 0;
    RX_fnt_inq_defined(f, &defined);
    EXPECT_EQ(defined, 1);
    EXPECT_EQ(Draw(f, "!$").size(), 1u);  // '$' (the fifth) got no glyph
  }
  {
    // A failed extent still gives the character its list, with the
    // average advance.
    RX_fnd_set_font_id(f, nullptr);
    RX_fnt_set_font_name(f, "Times");
    W32_test_gdi_fail("GetTextExtentPoint32A", 34);  // 'A'
    krv_test::CaptureStreams cap;
    EXPECT_EQ(RX_fnt_define(f), 0);
    cap.Stop();
    EXPECT_NE(cap.Err().find("GetTextExtentPoint32 for 1 failed, code = 87 = 0x57"),
              std::string::npos);
    EXPECT_NE(cap.Err().find("Font selection via font_name not supported"),
              std::string::npos);
    std::vector<std::string> calls = Draw(f, "A");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0], "bitmap 5x7 0 0 6 0 first=136");
  }
  RX_fnt_free(f);
}

TEST_F(Fonts, FreeingTheDefaultFontDeletesItsLists) {
  RXI_fnt_init();
  RX_Fnt *f = nullptr;
  RX_fnt_inq_default(&f);
  unsigned base = 0;
  RX_fnt_inq_lists(f, &base, nullptr, nullptr);
  int live = W32_test_gdi_live_objects();
  EXPECT_EQ(RX_fnt_free(f), 0);
  EXPECT_EQ(glIsList(base + 'A'), GL_FALSE);
  EXPECT_EQ(RX_fnt_inq_default(&f), -1);
  EXPECT_EQ(W32_test_gdi_live_objects(), live - 1);  // its device context
}

// The default font over the misc-fixed face: every glyph list of the codes
// 32 to 255 holds the glBitmap that the face's BDF form (made by pcf2bdf)
// gives, cropped to its set pixels, the codes mapped to characters through
// code page 1252 by iconv; undefined codes show the default character.
class FontFace : public Fonts {
 protected:
  FontFace() { face_file_ = nullptr; }
};

TEST_F(FontFace, EveryGlyphListIsTheBdfGlyph) {
  bdf_face::Face face = bdf_face::Read();
  ASSERT_GT(face.glyphs.size(), 1000u) << "pcf2bdf gave no glyphs";
  ASSERT_TRUE(face.glyphs.count(face.default_char));
  RXI_fnt_init();
  RX_Fnt *f = nullptr;
  ASSERT_EQ(RX_fnt_inq_default(&f), 0);
  int ascent = 0, descent = 0, width = 0;
  RX_fnt_inq_metrics(f, &ascent, &descent, &width);
  EXPECT_EQ(ascent, 12);
  EXPECT_EQ(descent, 3);
  EXPECT_EQ(width, 9);
  int mapped = 0;
  for (int code = 32; code < 256; code++) {
    SCOPED_TRACE(code);
    if (face.glyphs.count(bdf_face::Cp1252(code))) mapped++;
    bdf_face::Bitmap want = bdf_face::ToBitmap(bdf_face::ForByte(face, code));
    char text[2] = {char(code), 0};
    std::vector<std::string> calls = Draw(f, text);
    ASSERT_EQ(calls.size(), 1u);
    char line[128];
    snprintf(line, sizeof line, "bitmap %dx%d %d %d %d 0 ", want.w, want.h, want.xorig, want.yorig,
             want.xmove);
    EXPECT_EQ(calls[0].rfind(line, 0), 0u) << calls[0];
    ASSERT_EQ(PRL_rec_bitmaps().size(), 1u);
    EXPECT_EQ(PRL_rec_bitmaps()[0], want.bits);
  }
  EXPECT_GE(mapped, 224 - 6);  // all but the undefined codes and DEL
}

// Every GDI failure of a definition prints its message and fails the
// definition, but for the mapping mode and a character's extent, which are
// reported and passed over. (Without the glyph set-up's text metrics the
// bitmap has no size and cannot be made.)
TEST_F(Fonts, EachInjectedGdiFailurePrintsItsMessage) {
  struct Case {
    const char *function;
    int nth;  // the call that fails, counted from the definition's start
    const char *message;
    int result;
  } cases[] = {
      {"CreateCompatibleDC", 1, "RX_fnt_define: CreateCompatibleDC failed\n", -1},
      {"CreateCompatibleDC", 2, "RXWI_fnt_UseFontBitmaps: CreateCompatibleDC failed\n", -1},
      {"GetCurrentObject", 1, "RXWI_fnt_UseFontBitmaps: GetCurrentObject for hdc font failed\n", -1},
      {"SelectObject", 2, "RXWI_fnt_UseFontBitmaps: SelectObject for font failed\n", -1},
      {"SetMapMode", 1, "SetMapMode failed\n", 0},
      {"GetTextMetricsA", 2, "get_font_bitmap_init: GetTextMetrics failed\n", -1},
      {"CreateDIBSection", 1, "get_font_bitmap_init: CreateDIBSection failed\n", -1},
      {"SelectObject", 3, "get_font_bitmap_init: SelectObject for bitmap failed\n", -1},
      {"GetTextExtentPoint32A", 2, "get_font_bitmap_one: GetTextExtentPoint32 for 1 failed", 0},
      {"TextOutA", 3, "get_font_bitmap_one: TextOut for bitmap failed\n", -1},
      {"GdiFlush", 1, "get_font_bitmap_one: GdiFlush failed\n", -1},
      {"SelectObject", 4, "get_font_bitmap_cleanup: SelectObject for bitmap failed\n", -1},
      {"DeleteObject", 1, "DeleteObject for bitmap failed\n", -1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.function << " #" << c.nth);
    RX_Fnt *f = nullptr;
    RX_fnt_create(&f);
    W32_test_gdi_reset();
    W32_test_gdi_fail(c.function, c.nth);
    krv_test::CaptureStreams cap;
    int rc = RX_fnt_define(f);
    cap.Stop();
    W32_test_gdi_reset();
    EXPECT_NE(cap.Err().find(c.message), std::string::npos) << cap.Err();
    EXPECT_EQ(rc, c.result);
    RX_fnt_free(f);
  }
}

}  // namespace
