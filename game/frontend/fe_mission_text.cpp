// The mission text: one block of word-wrapped text, typed out at a rate
// over the game clock and kept for a display time once whole. Drawn through
// the 2D queue by MissionTextDraw.

#include <cstring>

#include "fe_mission_text.h"
#include "fe_2d.h"
#include "game_start_public.h"

namespace {

struct FeMissionText {
  char text[FE_MISSION_TEXT_BYTES];
  int begin[FE_MISSION_LINES], end[FE_MISSION_LINES];
  int lines;
  float x, y, right, width, height, step, rate;
  float colour[4];
  float start, completed, display;
  int on;
};

FeMissionText fe_mission;

// The width of text[from, to) as the proportional writer measures it.
float fe_width(const char *text, int from, int to) {
  float u = fe_mission.width * 0.7f / 32.0f, w = 0.0f;
  for (int i = from; i < to; i++) w += GlyphAdvance(static_cast<unsigned char>(text[i])) * u;
  return w;
}

bool fe_break(char c) { return c == '\r' || c == '\n'; }

void fe_line(int begin, int end) {
  fe_mission.begin[fe_mission.lines] = begin;
  fe_mission.end[fe_mission.lines++] = end;
}

// Words are taken one at a time, each with the spaces before it. A word
// that would pass the right limit begins a new line, the spaces between
// the lines passed over; a word too wide even for an empty line takes that
// line alone. A line break in the text (the language file's CR LF, or a
// lone CR or LF) ends its line where it stands and is not drawn.
void fe_wrap() {
  const char *t = fe_mission.text;
  int len = int(std::strlen(t));
  int pos = 0, line_begin = 0;
  fe_mission.lines = 0;
  while (pos < len && fe_mission.lines < FE_MISSION_LINES) {
    if (fe_break(t[pos])) {
      fe_line(line_begin, pos);
      pos++;
      if (pos < len && fe_break(t[pos]) && t[pos] != t[pos - 1]) pos++;
      line_begin = pos;
      continue;
    }
    int word_end = pos;
    while (word_end < len && t[word_end] == ' ') word_end++;
    while (word_end < len && t[word_end] != ' ' && !fe_break(t[word_end])) word_end++;
    bool empty = pos == line_begin;
    if (empty || fe_mission.x + fe_width(t, line_begin, word_end) <= fe_mission.right) {
      pos = word_end;
      continue;
    }
    fe_line(line_begin, pos);
    while (pos < len && t[pos] == ' ') pos++;
    line_begin = pos;
  }
  if (line_begin < len && fe_mission.lines < FE_MISSION_LINES) fe_line(line_begin, len);
}

int fe_revealed() {
  float n = (GameClock - fe_mission.start) * fe_mission.rate;
  if (!(n > 0.0f)) return 0;
  return n >= float(FE_MISSION_TEXT_BYTES) ? FE_MISSION_TEXT_BYTES : int(n);
}

}  // namespace

int MissionTextShow(float x, float y, float right, const float *colour, const char *text,
                    float display, float width, float height, float step, float rate) {
  std::memset(&fe_mission, 0, sizeof fe_mission);
  if (!text) return -1;
  size_t n = strnlen(text, FE_MISSION_TEXT_BYTES - 1);
  std::memcpy(fe_mission.text, text, n);
  fe_mission.text[n] = '\0';
  fe_mission.x = x;
  fe_mission.y = y;
  fe_mission.right = right;
  fe_mission.width = width;
  fe_mission.height = height;
  fe_mission.step = step;
  fe_mission.rate = rate;
  fe_mission.display = display;
  static const float white[4] = {1, 1, 1, 1};
  std::memcpy(fe_mission.colour, colour ? colour : white, sizeof fe_mission.colour);
  fe_mission.start = GameClock;
  fe_mission.on = 1;
  fe_wrap();
  return 0;
}

int MissionTextOff() {
  fe_mission.on = 0;
  return 0;
}

int MissionTextOn() { return fe_mission.on; }
int MissionTextLineCount() { return fe_mission.lines; }

int MissionTextVisible(int line, char *out, int size) {
  if (out && size > 0) out[0] = '\0';
  if (!fe_mission.on || line < 0 || line >= fe_mission.lines) return -1;
  int n = fe_revealed();
  int b = fe_mission.begin[line], e = fe_mission.end[line];
  if (n <= b) return -1;  // not reached yet
  int to = n < e ? n : e;
  int len = to - b;
  if (out && size > 0) {
    if (len > size - 1) len = size - 1;
    std::memcpy(out, fe_mission.text + b, size_t(len));
    out[len] = '\0';
  }
  return to - b;
}

int MissionTextDraw() {
  if (!fe_mission.on) return 0;
  char piece[FE_MISSION_TEXT_BYTES];
  for (int i = 0; i < fe_mission.lines; i++) {
    if (MissionTextVisible(i, piece, sizeof piece) < 0) break;
    DrawString(fe_mission.width, fe_mission.height, piece, fe_mission.x,
               fe_mission.y - float(i) * fe_mission.step, fe_mission.colour[0],
               fe_mission.colour[1], fe_mission.colour[2], fe_mission.colour[3]);
  }
  bool whole = fe_mission.lines == 0 || fe_revealed() >= fe_mission.end[fe_mission.lines - 1];
  if (whole && fe_mission.completed == 0.0f) fe_mission.completed = GameClock;
  if (whole && GameClock - fe_mission.completed > fe_mission.display) fe_mission.on = 0;
  return 0;
}
