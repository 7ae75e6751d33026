// The 2D text layout: advances, the fixed writer's colon, cells, accents,
// the inverted question mark and clipping to the text band. Expected values
// are worked out here from the font's rules.

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "fe_2d.h"
#include "game_test_support.h"
#include "prl_public.h"

namespace {

std::vector<FeQuad> Layout(int mode, float width, float height, const char *text, float x,
                           float y) {
  std::vector<FeQuad> q(600);
  int n = LayoutText(mode, width, height, text, x, y, q.data(), int(q.size()));
  q.resize(size_t(n));
  return q;
}

float Snap(float v) { return std::floor(v * 240.0f) / 240.0f; }

constexpr float EPS = 1e-6f;

TEST(Text2D, PenPositionsByWriter) {
  // Glyph width 0.7 of the cell; advances in 1/32 of it.
  struct Case {
    const char *name;
    int mode;
    float width;
    const char *text;
    std::vector<float> x0;  // left edge of each glyph quad
  } cases[] = {
      // The clock: each character 0.0382813, the colon then 0.0214912 back.
      {"clock", 1, 0.05f, "1:23", {0.0f, 0.03828125f, 0.0765625f - 0.02149123f,
                                   0.0765625f - 0.02149123f + 0.03828125f}},
      // The space draws nothing and advances 35/32 of the glyph width.
      {"space", 0, 0.05f, "A B", {0.0f, 2 * 0.03828125f}},
      {"narrow", 0, 0.1f, "I.1W", {0.0f, 0.07f * 16 / 32, 0.07f * 29 / 32, 0.07f * 55 / 32}},
      // Lower case has no advance and the cell of A.
      {"lower", 0, 0.1f, "ab", {0.0f, 0.0f}},
  };
  for (const Case &c : cases) {
    std::vector<FeQuad> q = Layout(c.mode, c.width, 0.041f, c.text, 0.0f, 0.0f);
    ASSERT_EQ(q.size(), c.x0.size()) << c.name;
    for (size_t i = 0; i < q.size(); i++) {
      EXPECT_NEAR(q[i].x0, c.x0[i], EPS) << c.name << " " << i;
      EXPECT_NEAR(q[i].x1 - q[i].x0, c.width * 0.7f, EPS) << c.name << " " << i;
    }
  }
  float w = 0;
  MeasureTextFixed(0.05f, "1:23", &w);
  EXPECT_NEAR(w, 4 * 0.03828125f - 0.02149123f, EPS);
  MeasureText(0.05f, "A B", &w);
  EXPECT_NEAR(w, 3 * 0.03828125f, EPS);
  // The centred writers measure an empty text as "0".
  MeasureText(0.05f, "0", &w);
  EXPECT_NEAR(w, 0.03828125f, EPS);
}

TEST(Text2D, RowsSnapToTheScreenLines) {
  std::vector<FeQuad> q = Layout(0, 0.05f, 0.073f, "A", 0.3f, 0.101f);
  ASSERT_EQ(q.size(), 1u);
  EXPECT_NEAR(q[0].y0, Snap(0.101f) - 0.0018f, EPS);
  EXPECT_NEAR(q[0].y1, Snap(0.101f + 0.073f * 1.1347518f) + 0.0018f, EPS);
  EXPECT_FLOAT_EQ(q[0].x0, 0.3f);
}

TEST(Text2D, CellsAccentsAndTheInvertedQuestionMark) {
  struct Case {
    unsigned char code;
    float s0, t0, s1, t1;  // glyph corners: (s0, t0) at the bottom left
    int quads;
  } cases[] = {
      {'A', 0.0f, 0.875f, 0.125f, 1.0f, 1},
      {'Z', 0.125f, 0.5f, 0.25f, 0.625f, 1},
      {'0', 0.25f, 0.5f, 0.375f, 0.625f, 1},
      {'9', 0.375f, 0.375f, 0.5f, 0.5f, 1},
      {'-', 0.0f, 0.25f, 0.125f, 0.375f, 1},
      {'\'', 0.75f, 0.125f, 0.875f, 0.25f, 1},
      {199, 0.625f, 0.125f, 0.75f, 0.25f, 1},
      {201, 0.5f, 0.875f, 0.625f, 1.0f, 2},   // E with an acute
      {209, 0.625f, 0.75f, 0.75f, 0.875f, 2},  // N with a tilde
      {195, 0.0f, 0.875f, 0.125f, 1.0f, 1},   // no accent row: no accent
      {191, 0.625f, 0.5f, 0.5f, 0.375f, 1},   // the cell of "?" turned over
  };
  for (const Case &c : cases) {
    char text[2] = {char(c.code), 0};
    std::vector<FeQuad> q = Layout(0, 0.05f, 0.073f, text, 0.0f, 0.2f);
    ASSERT_EQ(int(q.size()), c.quads) << int(c.code);
    EXPECT_NEAR(q[0].s0, c.s0, EPS) << int(c.code);
    EXPECT_NEAR(q[0].t0, c.t0, EPS) << int(c.code);
    EXPECT_NEAR(q[0].s1, c.s1, EPS) << int(c.code);
    EXPECT_NEAR(q[0].t1, c.t1, EPS) << int(c.code);
    EXPECT_EQ(q[0].top_z, 0.0f) << int(c.code);
  }
  // The accent sits on the glyph, as tall, with its top just in front.
  std::vector<FeQuad> e = Layout(0, 0.05f, 0.073f, "\xC9", 0.0f, 0.2f);
  ASSERT_EQ(e.size(), 2u);
  EXPECT_FLOAT_EQ(e[1].y0, e[0].y1);
  EXPECT_NEAR(e[1].y1, e[0].y1 + (e[0].y1 - e[0].y0), EPS);
  EXPECT_FLOAT_EQ(e[1].s0, 0.375f);
  EXPECT_FLOAT_EQ(e[1].s1, 0.5f);
  EXPECT_FLOAT_EQ(e[1].t0, 0.125f);
  EXPECT_FLOAT_EQ(e[1].t1, 0.25f);
  EXPECT_FLOAT_EQ(e[1].top_z, -0.0000011f);
  // The inverted question mark is set lower by an eighth of the cell height.
  std::vector<FeQuad> a = Layout(0, 0.05f, 0.073f, "?", 0.0f, 0.2f);
  std::vector<FeQuad> b = Layout(0, 0.05f, 0.073f, "\xBF", 0.0f, 0.2f);
  EXPECT_NEAR(b[0].y0, a[0].y0 - 0.073f * 0.125f, EPS);
  EXPECT_NEAR(b[0].y1, a[0].y1 - 0.073f * 0.125f, EPS);
}

TEST(Text2D, BandClipping) {
  // At y 0.74 the glyphs are cut at 0.75, not dropped.
  float gh = 0.041f * 1.1347518f;
  float bottom = Snap(0.74f) - 0.0018f, top = Snap(0.74f + gh) + 0.0018f;
  std::vector<FeQuad> q = Layout(2, 0.031f, 0.041f, "AB", 0.0f, 0.74f);
  ASSERT_EQ(q.size(), 2u);
  EXPECT_FLOAT_EQ(q[0].y1, 0.75f);
  EXPECT_NEAR(q[0].y0, bottom, EPS);
  EXPECT_NEAR(q[0].t1, 1.0f - (top - 0.75f) / ((top - bottom) * 8), EPS);
  EXPECT_NEAR(q[0].t0, 0.875f, EPS);
  // At the bottom edge the lower part goes and the texture moves up.
  float y = -0.66f;
  bottom = Snap(y) - 0.0018f;
  top = Snap(y + gh) + 0.0018f;
  q = Layout(2, 0.031f, 0.041f, "A", 0.0f, y);
  ASSERT_EQ(q.size(), 1u);
  EXPECT_FLOAT_EQ(q[0].y0, -0.65f);
  EXPECT_NEAR(q[0].t0, 0.875f + (-0.65f - bottom) / ((top - bottom) * 8), EPS);
  // Wholly outside: nothing; the unclipped writer draws it anyway.
  EXPECT_EQ(Layout(2, 0.031f, 0.041f, "A", 0.0f, 0.9f).size(), 0u);
  EXPECT_EQ(Layout(2, 0.031f, 0.041f, "A", 0.0f, -0.8f).size(), 0u);
  EXPECT_EQ(Layout(0, 0.031f, 0.041f, "A", 0.0f, 0.9f).size(), 1u);
  // Below the top edge only the accent row pokes out: the glyph stays whole
  // and the accent is cut.
  q = Layout(2, 0.031f, 0.041f, "\xC9", 0.0f, 0.70f);
  ASSERT_EQ(q.size(), 2u);
  EXPECT_LT(q[0].y1, 0.75f);
  EXPECT_FLOAT_EQ(q[1].y1, 0.75f);
}

TEST(Text2D, NullAndLongTexts) {
  EXPECT_EQ(LayoutText(0, 0.05f, 0.05f, nullptr, 0, 0, nullptr, 0), 0);
  // The count is the whole text's even when the output is short.
  FeQuad one[1];
  EXPECT_EQ(LayoutText(0, 0.05f, 0.05f, "ABC", 0, 0, one, 1), 3);
  float w = -1;
  EXPECT_EQ(MeasureText(0.05f, nullptr, &w), 0);
  EXPECT_EQ(w, 0.0f);
}

}  // namespace

namespace {

// What the GL library is asked to draw, call by call, while a test looks.
std::vector<std::string> gl_calls;
void KeepCall(const char *line, void *) { gl_calls.push_back(line); }

std::vector<std::string> TraceOf(void (*draw)()) {
  gl_calls.clear();
  PRL_trace_set_sink(KeepCall, nullptr);
  draw();
  PRL_trace_set_sink(nullptr, nullptr);
  return gl_calls;
}

// The calls from the first glBegin to its glEnd.
std::vector<std::string> Block(const std::vector<std::string> &calls) {
  std::vector<std::string> out;
  bool in = false;
  for (const std::string &c : calls) {
    if (c.rfind("glBegin", 0) == 0) in = true;
    if (in) out.push_back(c);
    if (c.rfind("glEnd", 0) == 0) break;
  }
  return out;
}

std::vector<std::array<float, 3>> Vertices(const std::vector<std::string> &calls) {
  std::vector<std::array<float, 3>> out;
  for (const std::string &c : calls) {
    std::array<float, 3> v{};
    if (std::sscanf(c.c_str(), "glVertex3f %f %f %f", &v[0], &v[1], &v[2]) == 3) out.push_back(v);
  }
  return out;
}

constexpr float W = 0.05f, H = 0.073f, X = -0.4f, Y = 0.2f;
const char kText[] = "A\xC9 \xBF" "9:1";  // an accent, a space, the turned "?", the colon

// Each glyph as the writers place it: rows snapped to the screen lines, the
// pen moved by the proportional advance (fixed: 35/32 of the glyph width,
// less the colon's narrower place).
void GlyphByGlyph(bool fixed) {
  const float gw = W * 0.7f, u = gw / 32.0f;
  const float y0 = Snap(Y) - 0.0018f, y1 = Snap(Y + H * 1.1347518f) + 0.0018f;
  float x = X;
  glBegin(GL_QUADS);
  for (const unsigned char *p = reinterpret_cast<const unsigned char *>(kText); *p; p++) {
    if (*p != ' ') DrawGlyph(*p, x, y0, x + gw, y1, H);
    if (fixed) {
      x += 35.0f * u;
      if (*p == ':') x -= gw * 0.035f / 0.057f;
    } else {
      x += GlyphAdvance(*p) * u;
    }
  }
  glEnd();
}

}  // namespace

// DrawString and DrawStringFixed draw their texts glyph by glyph through
// DrawGlyph: the same quads, vertex for vertex, inside their one block.
TEST(Text2D, TheWritersDrawEveryGlyphWithDrawGlyph) {
  game_test::StartToolkit();
  struct Case {
    const char *name;
    void (*writer)();
    void (*glyphs)();
  } cases[] = {
      {"proportional", [] { DrawString(W, H, kText, X, Y, 1, 1, 1, 1); }, [] { GlyphByGlyph(false); }},
      {"fixed", [] { DrawStringFixed(W, H, kText, X, Y, 1, 1, 1, 1); }, [] { GlyphByGlyph(true); }},
  };
  for (const Case &c : cases) {
    const std::vector<std::string> drawn = Block(TraceOf(c.writer));
    const std::vector<std::string> glyphs = Block(TraceOf(c.glyphs));
    EXPECT_EQ(Vertices(glyphs).size(), 4u * 7u) << c.name;  // six glyphs, one accent
    EXPECT_EQ(drawn, glyphs) << c.name;
  }
  game_test::StopToolkit();
}

// One glyph: its quad, the turned "?" an eighth of the height lower, and
// an accent one row high on top of the glyph with its upper edge in front.
TEST(Text2D, DrawGlyphDrawsTheQuadAndItsAccent) {
  game_test::StartToolkit();
  struct Case {
    int code;
    size_t vertices;
    float shift;  // downward, in heights
  } cases[] = {{'A', 4, 0.0f}, {201, 8, 0.0f}, {191, 4, 0.125f}, {' ', 4, 0.0f}};
  static int code;
  for (const Case &c : cases) {
    code = c.code;
    const auto v = Vertices(Block(TraceOf([] {
      glBegin(GL_QUADS);
      DrawGlyph(code, 0.1f, 0.2f, 0.3f, 0.5f, 0.4f);
      glEnd();
    })));
    ASSERT_EQ(v.size(), c.vertices) << c.code;
    const float y0 = 0.2f - c.shift * 0.4f, y1 = 0.5f - c.shift * 0.4f;
    const float want[4][3] = {{0.1f, y0, 0}, {0.3f, y0, 0}, {0.3f, y1, 0}, {0.1f, y1, 0}};
    for (int i = 0; i < 4; i++)
      for (int k = 0; k < 3; k++) EXPECT_NEAR(v[i][k], want[i][k], 1e-6f) << c.code << " " << i;
    if (c.vertices == 8) {
      const float accent[4][3] = {{0.1f, 0.5f, 0}, {0.3f, 0.5f, 0}, {0.3f, 0.8f, -0.0000011f}, {0.1f, 0.8f, -0.0000011f}};
      for (int i = 0; i < 4; i++)
        for (int k = 0; k < 3; k++) EXPECT_NEAR(v[4 + i][k], accent[i][k], 1e-6f) << "accent " << i;
    }
  }
  game_test::StopToolkit();
}
