// Message windows: see fe_message_window.h.

#include "fe_message_window.h"

#include <cstdlib>
#include <cstring>

#include "fe_2d.h"
#include "fe_public.h"
#include "g_trigger.h"
#include "game_start_public.h"
#include "svc_public.h"

// Shows posted lines in turn at one place on the screen: each is typed out, held, slid one line
// away and faded. MessageWindowPost fills the next free slot and sees that a trigger of the
// window's name exists; its callback runs MessageWindowDraw, which moves the window from state to
// state by GameClock and draws it. Slot 0 holds the line being typed or slid, slot 1 the fading
// one while there is one, later slots those waiting. A start time of zero means that its state is
// not running.
struct FeMessageLine {
  char *text;
  int colour;
};

struct FeMessageWindow {
  char name[25];
  char sound[25];
  float x, y;
  int centred;
  float width, height;
  int upward;
  float rate;
  int colour_count;
  float *colours;
  int line_length;
  int capacity;
  FeMessageLine *lines;
  int count;
  float typing_start, shown_start, slide_start;
  float slide_time, display_time, fade_part;
  float sounded;  // the typing start whose sound has played
};

namespace {

constexpr float FE_TRIGGER_LIFE = 10000.0f;

// Cuts to 24 bytes, which with the terminator fill the 25-byte name fields; null becomes an empty
// name.
void fe_copy_name(char *dst, const char *src) {
  size_t n = strnlen(src ? src : "", 24);
  std::memcpy(dst, src ? src : "", n);
  dst[n] = '\0';
}

void fe_line(const FeMessageWindow *w, int slot, int chars, float y, float alpha_scale) {
  const FeMessageLine &l = w->lines[slot];
  float colour[4];
  std::memcpy(colour, w->colours + 4 * l.colour, sizeof colour);
  colour[3] *= alpha_scale;
  char cut[FE_ITEM_TEXT];
  size_t n = std::strlen(l.text);
  if (chars >= 0 && size_t(chars) < n) n = size_t(chars);
  if (n > FE_ITEM_TEXT - 1) n = FE_ITEM_TEXT - 1;
  std::memcpy(cut, l.text, n);
  cut[n] = '\0';
  if (w->centred)
    QueueDisplay2DStringCentered(w->width, w->height, cut, w->x, y, colour);
  else
    QueueDisplay2DString(w->width, w->height, cut, w->x, y, colour);
}

// A live trigger of that name (one whose callback was not taken away).
TriggerRecord *fe_find_trigger(const char *name) {
  for (int i = 0; i < TriggerCount; i++)
    if (Triggers[i].Callback && std::strncmp(Triggers[i].Name, name, sizeof Triggers[i].Name) == 0)
      return &Triggers[i];
  return nullptr;
}

int fe_trigger_draw(TriggerRecord *trigger, int) {
  if (trigger && trigger->Data) MessageWindowDraw(static_cast<FeMessageWindow *>(trigger->Data));
  return 1;
}

}  // namespace

FeMessageWindow *MessageWindowCreate(const char *name, float width, float height, float x,
                                     float y, int colour_count, const float *colours,
                                     int centred, int upward, float rate, float display,
                                     float slide, int line_length, int capacity,
                                     const char *sound) {
  if (colour_count < 1 || !colours || capacity < 1 || line_length < 0 || capacity > 4096 ||
      line_length > 4096)
    return nullptr;
  // Zeroed memory leaves the start times idle and the pointers null, so MessageWindowFree can take
  // a window that is only partly built.
  FeMessageWindow *w = static_cast<FeMessageWindow *>(std::calloc(1, sizeof *w));
  if (!w) return nullptr;
  fe_copy_name(w->name, name);
  fe_copy_name(w->sound, sound);
  w->x = x;
  w->y = y;
  w->centred = centred;
  w->width = width;
  w->height = height;
  w->upward = upward;
  w->rate = rate;
  w->display_time = display;
  w->slide_time = slide;
  w->fade_part = 0.5f;
  w->line_length = line_length;
  w->capacity = capacity;
  w->colour_count = colour_count;
  w->colours = static_cast<float *>(std::malloc(sizeof(float) * 4 * size_t(colour_count)));
  w->lines = static_cast<FeMessageLine *>(std::calloc(size_t(capacity), sizeof(FeMessageLine)));
  bool ok = w->colours && w->lines;
  for (int i = 0; ok && i < capacity; i++) {
    w->lines[i].text = static_cast<char *>(std::calloc(size_t(line_length) + 1, 1));
    ok = w->lines[i].text != nullptr;
  }
  if (!ok) {
    MessageWindowFree(w);
    return nullptr;
  }
  std::memcpy(w->colours, colours, sizeof(float) * 4 * size_t(colour_count));
  return w;
}

int MessageWindowPost(FeMessageWindow *w, const char *text, int colour) {
  if (!w || w->count >= w->capacity) return -1;
  // Checked on every post, so a window whose trigger has gone gets a new one. Windows alive
  // together need different names, or the second finds the first's trigger and adds none.
  if (!fe_find_trigger(w->name)) {
    TriggerRecord t;
    std::memset(&t, 0, sizeof t);
    t.Type = 2;
    t.Start = 0.0f;
    t.End = FE_TRIGGER_LIFE;
    t.Callback = fe_trigger_draw;
    t.Data = w;
    fe_copy_name(t.Name, w->name);
    AddTrigger(&t);
  }
  // After a slide the fading line sits in slot 1; if it is the only one counted, the new text goes
  // to slot 0. Otherwise the filled slots run from 0 and count is the next free one.
  int slot = w->count == 1 && w->shown_start != 0.0f ? 0 : w->count;
  FeMessageLine &l = w->lines[slot];
  size_t n = strnlen(text ? text : "", size_t(w->line_length));
  std::memcpy(l.text, text ? text : "", n);
  l.text[n] = '\0';
  l.colour = colour >= 0 && colour < w->colour_count ? colour : 0;
  w->count++;
  // During a slide the new line only waits; MessageWindowDraw starts its typing when the slide
  // ends.
  if (w->typing_start == 0.0f && w->slide_start == 0.0f) w->typing_start = GameClock;
  return 0;
}

int MessageWindowDraw(FeMessageWindow *w) {
  if (!w) return -1;
  float now = GameClock, h = w->height * 1.1f, dir = w->upward ? 1.0f : -1.0f;
  if (w->slide_start != 0.0f) {
    float t = now - w->slide_start;
    // With height 0.1, h is 0.11, so halfway through the slide the line stands 0.055 from its
    // place. A zero slide_time fails this test at t 0 and skips the division.
    if (t < w->slide_time) {
      if (w->count > 0) fe_line(w, 0, -1, w->y + dir * t * h / w->slide_time, 1.0f);
      return 0;
    }
    w->slide_start = 0.0f;
    w->shown_start = now;
    // Swapping whole records frees slot 0 for the next line and keeps each text buffer in the
    // array once for MessageWindowFree. A window of one slot has no place to fade the line, which
    // just stays counted until its display time is over.
    if (w->capacity > 1) {
      FeMessageLine keep = w->lines[0];
      w->lines[0] = w->lines[1];
      w->lines[1] = keep;
    }
    if (w->count > 1) w->typing_start = now;
  }
  if (w->shown_start != 0.0f) {
    float t = now - w->shown_start, half = w->display_time * w->fade_part;
    if (t >= w->display_time) {
      w->shown_start = 0.0f;
      if (w->count > 0) w->count--;
      // If A is typing, B has faded and C waits, count drops from 3 to 2 and the slots go from A B
      // C to A C B, so the filled ones are again 0 and 1.
      if (w->count > 1 && w->capacity > 2) {
        // The faded line's slot goes to the end.
        FeMessageLine faded = w->lines[1];
        std::memmove(&w->lines[1], &w->lines[2], sizeof(FeMessageLine) * size_t(w->capacity - 2));
        w->lines[w->capacity - 1] = faded;
      }
    } else if (w->capacity > 1) {
      // Full alpha for the first half, then a straight fall: with a display time of 4, half is 2
      // and at t 3 the scale is 0.5.
      float scale = t > half && half > 0.0f ? 1.0f - (t - half) / half : 1.0f;
      fe_line(w, 1, -1, w->y + dir * h, scale);
    }
  }
  if (w->typing_start != 0.0f && w->count > 0) {
    if (w->sounded != w->typing_start) {
      w->sounded = w->typing_start;
      if (w->sound[0]) PlaySoundOn(w->sound, nullptr, 2);
    }
    float d = now - w->typing_start;
    int len = int(std::strlen(w->lines[0].text));
    float typed = d * w->rate;
    int n = typed >= float(len) ? len : typed > 0.0f ? int(typed) : 0;
    // A line of 20 characters at rate 10 with display time 3 starts to slide after 5.01. It waits
    // longer while another line fades, since the end of the slide needs slot 1.
    if (w->rate > 0.0f && d >= w->display_time + float(len) / w->rate + 0.01f &&
        w->shown_start == 0.0f) {
      w->slide_start = now;
      w->typing_start = 0.0f;
    }
    fe_line(w, 0, n, w->y, 1.0f);
  }
  return 0;
}

int MessageWindowLineCount(const FeMessageWindow *w) { return w ? w->count : 0; }

// Texts and trigger stay; with count at 0 the next post takes slot 0 and starts typing at once.
int MessageWindowClear(void *window) {
  FeMessageWindow *w = static_cast<FeMessageWindow *>(window);
  if (!w) return 0;
  w->count = 0;
  w->typing_start = w->shown_start = w->slide_start = 0.0f;
  return 0;
}

int MessageWindowFree(void *window) {
  FeMessageWindow *w = static_cast<FeMessageWindow *>(window);
  if (!w) return 0;
  // The window's trigger goes first: it would draw the freed window, and a
  // new window of this name would never get a trigger of its own.
  for (int i = 0; i < TriggerCount; i++)
    if (Triggers[i].Data == w && Triggers[i].Callback == fe_trigger_draw) {
      Triggers[i].Callback = nullptr;
      Triggers[i].Data = nullptr;
      Triggers[i].End = 0.0f;
    }
  // The array is null if its allocation failed in MessageWindowCreate; texts not yet allocated are
  // null, which free accepts.
  if (w->lines)
    for (int i = 0; i < w->capacity; i++) std::free(w->lines[i].text);
  std::free(w->lines);
  std::free(w->colours);
  std::free(w);
  return 0;
}
