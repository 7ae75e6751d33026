// The 2D text writer: see fe_2d.h. The font ALPHABET is an 8 x 8 grid of
// cells; each string is one texture bind and one GL_QUADS block.

#include <cmath>
#include <cstring>

#include <GL/gl.h>

#include "fe_2d.h"
#include "rx_txr_public.h"

namespace {

constexpr float FE_CELL = 0.125f;
constexpr float FE_BAND_LOW = -0.65f;
constexpr float FE_BAND_HIGH = 0.75f;
constexpr float FE_ACCENT_Z = -0.0000011f;
constexpr float FE_COLON_BACK = 0.035f / 0.057f;  // of the glyph width

struct FeCell {
  signed char column, row;
};

struct FeAccent {
  float s0, s1, t0, t1;
};

struct FeFont {
  FeCell cells[256];
  unsigned char advance[256];
  signed char accent[256];  // index into fe_accents, -1 for none
};

const FeAccent fe_accents[] = {
    {0.25f, 0.375f, 0.125f, 0.25f},      // grave
    {0.375f, 0.5f, 0.125f, 0.25f},       // acute
    {0.40625f, 0.53125f, 0.125f, 0.25f}, // acute over the narrow i
    {0.75f, 0.875f, 0.25f, 0.375f},      // diaeresis
    {0.875f, 1.0f, 0.25f, 0.375f},       // tilde
};

struct FeCodes {
  const char *codes;  // bytes, NUL-terminated
  int value;
};

FeFont fe_build_font() {
  FeFont f;
  std::memset(&f, 0, sizeof f);
  std::memset(f.accent, -1, sizeof f.accent);
  for (int i = 0; i < 26; i++) f.cells['A' + i] = {static_cast<signed char>(i % 8), static_cast<signed char>(i / 8)};
  for (int d = 0; d < 10; d++)
    f.cells['0' + d] = {static_cast<signed char>((26 + d) % 8), static_cast<signed char>((26 + d) / 8)};
  struct Fixed {
    int code, column, row;
  };
  static const Fixed fixed[] = {{'?', 4, 4}, {',', 5, 4}, {'.', 6, 4}, {':', 7, 4}, {'-', 0, 5},
                                {'+', 1, 5}, {'\'', 6, 6}, {199, 5, 6}, {223, 1, 6}, {191, 4, 4}};
  for (const Fixed &c : fixed)
    f.cells[c.code] = {static_cast<signed char>(c.column), static_cast<signed char>(c.row)};
  struct Alias {
    int letter;
    const unsigned char codes[5];
  };
  static const Alias aliases[] = {{'A', {192, 193, 196}}, {'E', {200, 201}},
                                  {'I', {204, 205, 237}}, {'N', {209}},
                                  {'O', {210, 211, 214, 243}}, {'U', {217, 218, 220, 250}}};
  for (const Alias &a : aliases)
    for (unsigned char c : a.codes)
      if (c) f.cells[c] = f.cells[a.letter];

  static const unsigned char wide[] = {' ', '+', ',', '-', '0', '2', '3', '4', '5', '6', '7', '8',
                                       '9', ':', '?', 191, 192, 193, 196, 199, 200, 201, 209, 210,
                                       211, 214, 217, 218, 220, 223, 225, 243, 250};
  for (unsigned char c : wide) f.advance[c] = 35;
  for (int c = 'A'; c <= 'Z'; c++) f.advance[c] = c == 'I' ? 16 : 35;
  f.advance[(unsigned char)'1'] = 26;
  static const unsigned char narrow[] = {'\'', 204, 205, 237};
  for (unsigned char c : narrow) f.advance[c] = 16;
  f.advance[(unsigned char)'.'] = 13;

  struct AccentRow {
    int accent;
    const unsigned char codes[9];
  };
  static const AccentRow rows[] = {{0, {192, 200, 204, 210, 217}},
                                   {1, {193, 201, 205, 211, 218, 225, 243, 250}},
                                   {2, {237}},
                                   {3, {196, 214, 220}},
                                   {4, {209}}};
  for (const AccentRow &r : rows)
    for (unsigned char c : r.codes)
      if (c) f.accent[c] = static_cast<signed char>(r.accent);
  return f;
}

const FeFont &fe_font() {
  static const FeFont font = fe_build_font();
  return font;
}

float fe_snap(float v) { return std::floor(v * 240.0f) / 240.0f; }

// Cuts a quad to the band; false when it lies wholly outside. The texture
// coordinates move by the cut's share of one cell.
bool fe_clip_band(FeQuad *q) {
  float bottom = q->y0, top = q->y1, h = top - bottom;
  if (bottom > FE_BAND_HIGH || top < FE_BAND_LOW || !(h > 0.0f)) return false;
  if (top > FE_BAND_HIGH) {
    q->t1 -= (top - FE_BAND_HIGH) / (h * 8.0f);
    q->y1 = FE_BAND_HIGH;
  }
  if (bottom < FE_BAND_LOW) {
    q->t0 += (FE_BAND_LOW - bottom) / (h * 8.0f);
    q->y0 = FE_BAND_LOW;
  }
  return true;
}

void fe_put(FeQuad *out, int max, int *n, const FeQuad &q) {
  if (*n < max && out) out[*n] = q;
  (*n)++;
}

// The glyph of a code between x0 and x1, rows y0 to y1, and its accent
// between ay0 and ay1; mode 2 clips both to the band.
void fe_glyph(unsigned char code, float x0, float y0, float x1, float y1, float ay0, float ay1,
              float height, bool band, FeQuad *out, int max, int *n) {
  const FeFont &f = fe_font();
  FeCell c = f.cells[code];
  float sl = c.column * FE_CELL, tt = 1.0f - c.row * FE_CELL;
  FeQuad g{x0, y0, x1, y1, sl, tt - FE_CELL, sl + FE_CELL, tt, 0.0f};
  if (code == 191) {
    // The inverted question mark: the cell turned half a turn, set lower.
    g.s0 = sl + FE_CELL;
    g.s1 = sl;
    g.t0 = tt;
    g.t1 = tt - FE_CELL;
    g.y0 -= height * 0.125f;
    g.y1 -= height * 0.125f;
  }
  if (!band || fe_clip_band(&g)) fe_put(out, max, n, g);
  if (f.accent[code] < 0) return;
  const FeAccent &a = fe_accents[int(f.accent[code])];
  FeQuad q{x0, ay0, x1, ay1, a.s0, a.t0, a.s1, a.t1, FE_ACCENT_Z};
  if (!band || fe_clip_band(&q)) fe_put(out, max, n, q);
}

void fe_emit(const FeQuad &q) {
  glTexCoord2f(q.s0, q.t0);
  glVertex3f(q.x0, q.y0, 0.0f);
  glTexCoord2f(q.s1, q.t0);
  glVertex3f(q.x1, q.y0, 0.0f);
  glTexCoord2f(q.s1, q.t1);
  glVertex3f(q.x1, q.y1, q.top_z);
  glTexCoord2f(q.s0, q.t1);
  glVertex3f(q.x0, q.y1, q.top_z);
}

// The glyph row of a text at y, snapped to the 480 screen lines.
void fe_rows(float y, float height, float *y0, float *y1) {
  *y0 = fe_snap(y) - 0.0018f;
  *y1 = fe_snap(y + height * 1.1347518f) + 0.0018f;
}

// Moves the pen past a code: the fixed writer (mode 1) steps the width of
// "9" and takes the colon's narrower place back.
void fe_step(int mode, unsigned char code, float gw, float *x) {
  const float u = gw / 32.0f;
  if (mode == 1) {
    *x += 35.0f * u;
    if (code == ':') *x -= gw * FE_COLON_BACK;
  } else {
    *x += fe_font().advance[code] * u;
  }
}

constexpr int FE_QUADS_MAX = 2 * FE_ITEM_TEXT;

// The band writer: its quads are cut to the band, so they are laid out
// first (in pieces of whole glyphs for a long text) and drawn as cut.
void fe_draw_band(float width, float height, const char *text, float x, float y) {
  FeQuad quads[FE_QUADS_MAX];
  const size_t len = std::strlen(text);
  const float gw = width * 0.7f;
  char piece[FE_ITEM_TEXT];
  for (size_t at = 0; at < len;) {
    size_t take = len - at < FE_ITEM_TEXT - 1 ? len - at : FE_ITEM_TEXT - 1;
    std::memcpy(piece, text + at, take);
    piece[take] = '\0';
    int n = LayoutText(2, width, height, piece, x, y, quads, FE_QUADS_MAX);
    for (int i = 0; i < n && i < FE_QUADS_MAX; i++) fe_emit(quads[i]);
    for (size_t i = 0; i < take; i++) fe_step(2, uint8_t(piece[i]), gw, &x);
    at += take;
  }
}

int fe_draw(int mode, float width, float height, const char *text, float x, float y, float red,
            float green, float blue, float alpha) {
  if (!text) return -1;
  glColor4f(red, green, blue, alpha);
  RX_Txr *font = nullptr;
  RX_txr_inq_by_name("ALPHABET", &font);
  RX_txr_set_current(font);
  glBegin(GL_QUADS);
  if (mode == 2) {
    fe_draw_band(width, height, text, x, y);
  } else {
    const float gw = width * 0.7f;
    float y0 = 0.0f, y1 = 0.0f;
    fe_rows(y, height, &y0, &y1);
    for (const unsigned char *p = reinterpret_cast<const unsigned char *>(text); *p; p++) {
      if (*p != ' ') DrawGlyph(*p, x, y0, x + gw, y1, height);
      fe_step(mode, *p, gw, &x);
    }
  }
  glEnd();
  RX_txr_set_current(nullptr);
  return 0;
}

}  // namespace

int GlyphAdvance(unsigned char code) { return fe_font().advance[code]; }

int DrawGlyph(int code, float x0, float y0, float x1, float y1, float height) {
  FeQuad quads[2];
  int n = 0;
  const float accent_top = y1 + (y1 - y0);  // the accent sits on the glyph, one row high
  fe_glyph(uint8_t(code), x0, y0, x1, y1, y1, accent_top, height, false, quads, 2, &n);
  for (int i = 0; i < n; i++) fe_emit(quads[i]);
  return n;
}

int LayoutText(int mode, float width, float height, const char *text, float x, float y,
               FeQuad *out, int max) {
  if (!text) return 0;
  const float gw = width * 0.7f, gh = height * 1.1347518f;
  float y0 = 0.0f, y1 = 0.0f;
  fe_rows(y, height, &y0, &y1);
  bool band = mode == 2;
  // The band writer's accent row is snapped like the glyph row.
  float ay1 = band ? fe_snap(y1 + gh) + 0.0018f : y1 + (y1 - y0);
  if (band && (y0 > FE_BAND_HIGH || y1 < FE_BAND_LOW) && (y1 > FE_BAND_HIGH || ay1 < FE_BAND_LOW))
    return 0;
  int n = 0;
  for (const unsigned char *p = reinterpret_cast<const unsigned char *>(text); *p; p++) {
    if (*p != ' ') fe_glyph(*p, x, y0, x + gw, y1, y1, ay1, height, band, out, max, &n);
    fe_step(mode, *p, gw, &x);
  }
  return n;
}

int MeasureText(float width, const char *text, float *out) {
  float u = width * 0.7f / 32.0f, w = 0.0f;
  for (const unsigned char *p = reinterpret_cast<const unsigned char *>(text ? text : ""); *p; p++)
    w += GlyphAdvance(*p) * u;
  if (out) *out = w;
  return 0;
}

int MeasureTextFixed(float width, const char *text, float *out) {
  float gw = width * 0.7f, w = 0.0f;
  for (const unsigned char *p = reinterpret_cast<const unsigned char *>(text ? text : ""); *p; p++) {
    w += 35.0f * gw / 32.0f;
    if (*p == ':') w -= gw * FE_COLON_BACK;
  }
  if (out) *out = w;
  return 0;
}

int DrawString(float width, float height, const char *text, float x, float y, float red,
               float green, float blue, float alpha) {
  return fe_draw(0, width, height, text, x, y, red, green, blue, alpha);
}

int DrawStringFixed(float width, float height, const char *text, float x, float y, float red,
                    float green, float blue, float alpha) {
  return fe_draw(1, width, height, text, x, y, red, green, blue, alpha);
}

int DrawStringAt(float width, float height, const char *text, float x, float y, float red,
                 float green, float blue, float alpha) {
  return fe_draw(2, width, height, text, x, y, red, green, blue, alpha);
}

int DrawStringAligned(float width, float height, const char *text, float x, float y, float red,
                      float green, float blue, float alpha) {
  if (!text) return -1;
  float w = 0.0f;
  MeasureText(width, *text ? text : "0", &w);
  return DrawString(width, height, text, x - w * 0.5f, y, red, green, blue, alpha);
}

int DrawStringAtCentered(float width, float height, const char *text, float x, float y,
                         float red, float green, float blue, float alpha) {
  if (!text) return -1;
  float w = 0.0f;
  MeasureText(width, *text ? text : "0", &w);
  return DrawStringAt(width, height, text, x - w * 0.5f, y, red, green, blue, alpha);
}
