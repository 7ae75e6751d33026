// The 2D display queue: see fe_2d.h. Three fixed tables, filled during the
// frame and emptied by the HUD overlay's draw callback; nothing allocated.

#include <cstdio>
#include <cstring>

#include <GL/gl.h>

#include "fe_2d.h"
#include "g_lfb.h"
#include "glide.h"
#include "rx_txr_public.h"
#include "win32.h"

namespace {

// Collects 2D draw requests during a frame and replays them in bulk. The queue functions fill the
// next free slot of a table by value, texts included, so a caller may reuse its buffers at once.
// FlushDisplay2D runs the callbacks and then sends the strings to the GL writers;
// FlushDisplay2DPrint replays colour and text items in queue order. The counters alone decide
// which slots are live, so a table is emptied by zeroing its counter. The Display2D readers look
// at pending items without removing them.
struct FeStringItem {
  int kind;  // 1 plain, 2 centred, 3 centred and clipped to the band
  float x, y, width, height;
  float colour[4];
  char text[FE_ITEM_TEXT];
};

// Colour changes and texts share one table so that their relative order survives until the flush.
// The colour stored in a text item serves Display2DTextColour only; drawing takes its colour from
// the kind 1 items.
struct FePrintItem {
  int kind;  // 0 text, 1 colour change
  float x, y;
  float red, green, blue;
  char text[FE_ITEM_TEXT];
};

Display2DFn fe_callbacks[FE_CALLBACKS_MAX];
// Each counter is also the index of the next free slot; slots at or beyond it hold leftovers from
// earlier frames.
int fe_callback_count;
FeStringItem fe_strings[FE_STRINGS_MAX];
int fe_string_count;
FePrintItem fe_prints[FE_PRINTS_MAX];
int fe_print_count;
// The colour the text items take: the last colour item queued, kept across
// frames as the writer keeps it (white until the first).
float fe_print_colour[3] = {255.0f, 255.0f, 255.0f};

const char fe_msg_callbacks[] = "INCREASE 2D_DISPLAY_QUEUE !!!!!!!!!!!!!!!!!!!!!!!!!!!!\n";
const char fe_msg_prints[] = "INCREASE 2D_DISPLAY_QUEUE D3D PRINT !!!!!!!!!!!!!!!!!!!!!!!!!!!!\n";
const char fe_msg_string[] = "INCREASE 2D_DISPLAY_QUEUE PRINT STR !!!!!!!!!!!!!!!!!!!!!!!!!!!!\n";
const char fe_msg_centred[] =
    "INCREASE 2D_DISPLAY_QUEUE PRINT STR CENTERED!!!!!!!!!!!!!!!!!!!!!!!!!!!!\n";

// Copies a caller's text; a text of 256 bytes or more keeps 255 and its NUL.
void fe_copy_text(char *dst, const char *src) {
  if (!src) src = "";
  // The bounded length stops at 255, so a 300-character text gives n = 255 and the NUL lands in
  // the last byte, dst[255].
  size_t n = strnlen(src, FE_ITEM_TEXT - 1);
  std::memcpy(dst, src, n);
  dst[n] = '\0';
}

int fe_queue_string(int kind, float width, float height, const char *text, float x, float y,
                    const float *colour) {
  if (fe_string_count >= FE_STRINGS_MAX) {
    OutputDebugStringA(kind == 1 ? fe_msg_string : fe_msg_centred);
    return -1;
  }
  static const float fe_default_colour[4] = {0.5f, 0.7f, 1.0f, 0.7f};
  FeStringItem *s = &fe_strings[fe_string_count];
  s->kind = kind;
  s->x = x;
  s->y = y;
  // Each size falls back on its own: width 0 with height 0.05 stores 0.031 and 0.05.
  s->width = width == 0.0f ? 0.031f : width;
  s->height = height == 0.0f ? 0.041f : height;
  std::memcpy(s->colour, colour ? colour : fe_default_colour, sizeof s->colour);
  fe_copy_text(s->text, text);
  return fe_string_count++;
}

// A colour component truncated to an integer within 0..255: a value out of
// range would spill into the neighbouring fields of the 5-6-5 word.
int fe_component(float v) {
  // The negated test also sends NaN to 0, since NaN fails every comparison and has no defined
  // conversion to int. 254.9 becomes 254.
  if (!(v > 0.0f)) return 0;
  return v >= 255.0f ? 255 : int(v);
}

typedef int (*FeStringWriter)(float, float, const char *, float, float, float, float, float,
                              float);
// Writers by string kind; kind 0 and unknown kinds draw nothing.
const FeStringWriter fe_writers[] = {nullptr, DrawString, DrawStringAligned, DrawStringAtCentered};

}  // namespace

int QueueDisplay2D(Display2DFn fn) {
  if (fe_callback_count >= FE_CALLBACKS_MAX) {
    OutputDebugStringA(fe_msg_callbacks);
    return -1;
  }
  // Refused here because the flush calls each entry without a null check.
  if (!fn) return -1;
  fe_callbacks[fe_callback_count] = fn;
  return fe_callback_count++;
}

int QueueDisplay2DPrint(float red, float green, float blue) {
  if (fe_print_count >= FE_PRINTS_MAX) {
    OutputDebugStringA(fe_msg_prints);
    return -1;
  }
  FePrintItem *p = &fe_prints[fe_print_count];
  p->kind = 1;
  p->x = p->y = 0.0f;
  p->red = red;
  p->green = green;
  p->blue = blue;
  p->text[0] = '\0';
  // Reached only once the item is stored, so a colour dropped by a full table does not alter what
  // later texts record.
  fe_print_colour[0] = red;
  fe_print_colour[1] = green;
  fe_print_colour[2] = blue;
  return fe_print_count++;
}

int QueueDisplay2DPrintText(float x, float y, const char *text) {
  if (fe_print_count >= FE_PRINTS_MAX) {
    OutputDebugStringA(fe_msg_prints);
    return -1;
  }
  FePrintItem *p = &fe_prints[fe_print_count];
  p->kind = 0;
  p->x = x;
  p->y = y;
  p->red = fe_print_colour[0];
  p->green = fe_print_colour[1];
  p->blue = fe_print_colour[2];
  fe_copy_text(p->text, text);
  return fe_print_count++;
}

int QueueDisplay2DString(float width, float height, const char *text, float x, float y,
                         const float *colour) {
  return fe_queue_string(1, width, height, text, x, y, colour);
}
int QueueDisplay2DStringCentered(float width, float height, const char *text, float x, float y,
                                 const float *colour) {
  return fe_queue_string(2, width, height, text, x, y, colour);
}
int QueueDisplay2DStringBand(float width, float height, const char *text, float x, float y,
                             const float *colour) {
  return fe_queue_string(3, width, height, text, x, y, colour);
}

int FlushDisplay2D() {
  // A callback may queue more callbacks or strings; the counters are read
  // afresh so those draw too, up to the capacities.
  for (int i = 0; i < fe_callback_count; i++) fe_callbacks[i]();
  // Zeroed only after the loop, so a callback queued by a running one lands behind it and is still
  // reached. A lone callback that queues itself each time runs 40 times, until the full table
  // refuses it.
  fe_callback_count = 0;
  for (int i = 0; i < fe_string_count; i++) {
    const FeStringItem *s = &fe_strings[i];
    // Guards the table lookup: fe_writers has a null entry at 0 and ends at 3.
    if (s->kind < 1 || s->kind > 3) continue;
    fe_writers[s->kind](s->width, s->height, s->text, s->x, s->y, s->colour[0], s->colour[1],
                        s->colour[2], s->colour[3]);
  }
  fe_string_count = 0;
  return 0;
}

int FlushDisplay2DPrint() {
  if (fe_print_count == 0) return 0;
  grLfbConstantDepth(0xFFFF);
  GrLfbInfo_t info;
  std::memset(&info, 0, sizeof info);
  // Has to follow the memset, which would clear it, and precede the lock, which takes the
  // structure as input.
  info.size = 20;
  if (grLfbLock(GR_LFB_WRITE_ONLY, GR_BUFFER_BACKBUFFER, GR_LFBWRITEMODE_565,
                GR_ORIGIN_UPPER_LEFT, FXFALSE, &info) == FXFALSE ||
      !info.lfbPtr) {
    OutputDebugStringA("lock failed\n");
    // Emptied on failure too, otherwise old frames' items would pile up until the table refused
    // new ones.
    fe_print_count = 0;
    return -1;
  }
  for (int i = 0; i < fe_print_count; i++) {
    const FePrintItem *p = &fe_prints[i];
    if (p->kind == 1)
      SetLfbTextColour(fe_component(p->red), fe_component(p->green), fe_component(p->blue));
    else if (p->kind == 0)
      DrawLfbText(p->x, p->y, p->text, info.lfbPtr, int(info.strideInBytes));
  }
  grLfbUnlock(GR_LFB_WRITE_ONLY, GR_BUFFER_BACKBUFFER);
  fe_print_count = 0;
  return 0;
}

// Maps pixels to -1..1: x 0, 320, 640 give -1, 0, 1. It must not be called inside an open glBegin
// block, where glDisable is an error.
int DrawLine2D(float x1, float y1, float x2, float y2) {
  glDisable(GL_TEXTURE_1D);
  glDisable(GL_TEXTURE_2D);
  RX_txr_set_current(nullptr);
  glBegin(GL_LINES);
  glVertex2f((x1 - 320.0f) / 320.0f, (y1 - 240.0f) / 240.0f);
  glVertex2f((x2 - 320.0f) / 320.0f, (y2 - 240.0f) / 240.0f);
  glEnd();
  return 0;
}

// With cos 0 and sin 1, the offset (100, 0) ends at pixel (320, 340), a quarter turn
// anticlockwise.
int DrawRotatedLine2D(float x1, float y1, float x2, float y2, float cos_a, float sin_a) {
  float ax = 320.0f + x1 * cos_a - y1 * sin_a, ay = 240.0f + x1 * sin_a + y1 * cos_a;
  float bx = 320.0f + x2 * cos_a - y2 * sin_a, by = 240.0f + x2 * sin_a + y2 * cos_a;
  float dx = bx - ax, dy = by - ay;
  // Measured after the turn, so the angle matters: a 3-pixel line is dropped when level but drawn
  // at 45 degrees, where the sum is about 4.2.
  if ((dx < 0 ? -dx : dx) + (dy < 0 ? -dy : dy) <= 3.0f) return 0;
  return DrawLine2D(ax, ay, bx, by);
}

int Display2DQueueCount() { return fe_callback_count; }
int Display2DStringCount() { return fe_string_count; }

int Display2DStringItem(int index, int *kind, float box[4], float colour[4]) {
  if (index < 0 || index >= fe_string_count) return -1;
  const FeStringItem *s = &fe_strings[index];
  if (kind) *kind = s->kind;
  if (box) {
    box[0] = s->x;
    box[1] = s->y;
    box[2] = s->width;
    box[3] = s->height;
  }
  if (colour) std::memcpy(colour, s->colour, sizeof s->colour);
  return 0;
}

const char *Display2DStringText(int index) {
  return index >= 0 && index < fe_string_count ? fe_strings[index].text : nullptr;
}

int Display2DTextCount() {
  int n = 0;
  for (int i = 0; i < fe_print_count; i++) n += fe_prints[i].kind == 0;
  return n;
}

// The result lives in one static buffer that the next successful call overwrites.
const char *Display2DText(int index) {
  static char line[FE_ITEM_TEXT + 32];
  for (int i = 0; i < fe_print_count; i++) {
    // The index counts text items only, as the short circuit leaves it alone on colour items: in
    // colour, text, colour, text, index 1 finds slot 3.
    if (fe_prints[i].kind != 0 || index-- != 0) continue;
    std::snprintf(line, sizeof line, "%d,%d:%s", int(fe_prints[i].x), int(fe_prints[i].y),
                  fe_prints[i].text);
    return line;
  }
  return nullptr;
}

// Writes xy only when the item is found.
int Display2DTextAt(int index, float xy[2]) {
  for (int i = 0; i < fe_print_count; i++) {
    if (fe_prints[i].kind != 0 || index-- != 0) continue;
    xy[0] = fe_prints[i].x;
    xy[1] = fe_prints[i].y;
    return 0;
  }
  return -1;
}

int Display2DTextColour(int index, float rgb[3]) {
  for (int i = 0; i < fe_print_count; i++) {
    if (fe_prints[i].kind != 0 || index-- != 0) continue;
    rgb[0] = fe_prints[i].red;
    rgb[1] = fe_prints[i].green;
    rgb[2] = fe_prints[i].blue;
    return 0;
  }
  return -1;
}

int Display2DFlush() { return FlushDisplay2D(); }

// Discards pending items undrawn and returns the recorded colour to white, which the flushes leave
// as it is.
void Display2DReset() {
  fe_callback_count = 0;
  fe_string_count = 0;
  fe_print_count = 0;
  fe_print_colour[0] = fe_print_colour[1] = fe_print_colour[2] = 255.0f;
}
