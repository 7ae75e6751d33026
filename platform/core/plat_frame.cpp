// The count of frames shown in the game window, the window they belong to,
// and the event pump that each shown frame runs.

#include "plat_public.h"
#include "plat_frame_hook.h"

namespace {

struct PlatFrame {
  int count;
  PLAT_event_pump_fn pump;
  PLAT_audio_pump_fn audio;
  PLAT_frame_hook_fn hook;
  void *window;
  bool pumping;
};

PlatFrame plat_frame;

}  // namespace

int PLAT_frame_count() { return plat_frame.count; }

int PLAT_frame_shown() {
  if (plat_frame.count < 0x7fffffff) plat_frame.count++;
  PLAT_clock_frame_shown();
  if (plat_frame.hook) plat_frame.hook(plat_frame.count);
  if (plat_frame.audio) plat_frame.audio();
  PLAT_draw_log_frame(plat_frame.count);
  PLAT_pump_events();
  return plat_frame.count;
}

void PLAT_frame_reset() { plat_frame.count = 0; }

void PLAT_set_frame_hook(PLAT_frame_hook_fn fn) { plat_frame.hook = fn; }

void PLAT_set_event_pump(PLAT_event_pump_fn fn) { plat_frame.pump = fn; }

void PLAT_set_audio_pump(PLAT_audio_pump_fn fn) { plat_frame.audio = fn; }

void PLAT_pump_events() {
  // A pump that shows a frame itself must not recurse.
  if (!plat_frame.pump || plat_frame.pumping) return;
  plat_frame.pumping = true;
  plat_frame.pump();
  plat_frame.pumping = false;
}

void PLAT_display_set_window(void *window) { plat_frame.window = window; }
void *PLAT_display_window() { return plat_frame.window; }
