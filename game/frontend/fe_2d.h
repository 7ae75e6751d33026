// The 2D display queue and the 2D text writer. Everything 2D that the game
// shows over the 3D picture is queued during the frame and drawn by the
// HUD2D instance's draw callback (DrawHudOverlay), which empties the queue
// once per drawn frame: callbacks, then GL strings, then frame-buffer prints
// under one back-buffer lock.
#pragma once

typedef int (*Display2DFn)();

constexpr int FE_CALLBACKS_MAX = 40;
constexpr int FE_STRINGS_MAX = 40;
constexpr int FE_PRINTS_MAX = 300;
constexpr int FE_ITEM_TEXT = 256;  // a longer text keeps 255 bytes and its NUL

// Queueing. QueueDisplay2D returns the callback's slot, or -1 when the
// table is full (the callback is then dropped with a line to the debugger).
int QueueDisplay2D(Display2DFn fn);
// A colour item: the 5-6-5 colour of the text items after it, which stays
// for later frames until the next colour item. Components 0..255.
int QueueDisplay2DPrint(float red, float green, float blue);
// A frame-buffer text item: x the left column, y the row counted from the
// bottom of the 640 x 480 screen (the writer truncates both).
int QueueDisplay2DPrintText(float x, float y, const char *text);
// GL string items in normalised device coordinates; width or height 0 take
// 0.031 and 0.041, a null colour (four floats) 0.5, 0.7, 1.0, 0.7.
int QueueDisplay2DString(float width, float height, const char *text, float x, float y,
                         const float *colour);
int QueueDisplay2DStringCentered(float width, float height, const char *text, float x, float y,
                                 const float *colour);
int QueueDisplay2DStringBand(float width, float height, const char *text, float x, float y,
                             const float *colour);

// Draining: callbacks in queue order, then the string items.
int FlushDisplay2D();
// The print items under one back-buffer lock; nothing is locked when the
// table is empty, and a failed lock loses that frame's items.
int FlushDisplay2DPrint();

// Lines in 640 x 480 pixels, y up, in the current GL colour.
int DrawLine2D(float x1, float y1, float x2, float y2);
// End points as offsets from the screen centre, turned by (cos, sin); lines
// of 3 pixels or less (|dx| + |dy|) are not drawn.
int DrawRotatedLine2D(float x1, float y1, float x2, float y2, float cos_a, float sin_a);

// Read-back for tests: pending callbacks, and the pending frame-buffer text
// items as "x,y:text".
int Display2DQueueCount();
int Display2DStringCount();
int Display2DTextCount();
// A pending string item: its kind, x, y, width, height and colour; -1 when
// there is no such item.
int Display2DStringItem(int index, int *kind, float box[4], float colour[4]);
const char *Display2DStringText(int index);
const char *Display2DText(int index);
// A pending text item's position as queued: 0, or -1 when there is no such
// item.
int Display2DTextAt(int index, float xy[2]);
// The colour (components 0..255 as queued) a pending text item takes: the
// last colour item queued before it, in this frame or an earlier one. -1
// when there is no such item.
int Display2DTextColour(int index, float rgb[3]);
// Runs FlushDisplay2D (the prints stay queued).
int Display2DFlush();
void Display2DReset();

// 2D text with the ALPHABET font: cells in normalised units, x the left
// edge (the centre for the centred forms), y the bottom of the cells.
int DrawString(float width, float height, const char *text, float x, float y, float red,
               float green, float blue, float alpha);
int DrawStringFixed(float width, float height, const char *text, float x, float y, float red,
                    float green, float blue, float alpha);
int DrawStringAligned(float width, float height, const char *text, float x, float y, float red,
                      float green, float blue, float alpha);
// Clipped to the text band, y from -0.65 to 0.75.
int DrawStringAt(float width, float height, const char *text, float x, float y, float red,
                 float green, float blue, float alpha);
int DrawStringAtCentered(float width, float height, const char *text, float x, float y,
                         float red, float green, float blue, float alpha);
int MeasureText(float width, const char *text, float *out);
int MeasureTextFixed(float width, const char *text, float *out);

// One glyph as the writers lay it out: the quad, its texture corners
// (s0, t0 at (x0, y0); s1, t1 at (x1, y1)) and whether an accent quad
// follows. Exposed so that tests and the fixed and band writers share it.
struct FeQuad {
  float x0, y0, x1, y1;
  float s0, t0, s1, t1;
  float top_z;  // depth of the two upper vertices (accents lie just in front)
};
// The quads of a text as DrawString (mode 0), DrawStringFixed (1) or
// DrawStringAt (2) lays them out; writes at most max quads and returns how
// many the text makes. Mode 2 returns 0 when nothing of the string lies in
// the band.
int LayoutText(int mode, float width, float height, const char *text, float x, float y,
               FeQuad *out, int max);
// The advance of a code in 1/32 of the glyph width.
int GlyphAdvance(unsigned char code);
// One glyph quad from (x0, y0) to (x1, y1) and, for an accented code, its
// accent one row above; drawn inside the caller's open GL_QUADS block with
// ALPHABET current (DrawString and DrawStringFixed call it per character).
// height is the text's cell height (the inverted question mark sits lower
// by an eighth of it). Returns the quads drawn.
int DrawGlyph(int code, float x0, float y0, float x1, float y1, float height);
