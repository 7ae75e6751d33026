// A hook on the count of frames shown (plat_public.h): called with each
// frame's number as it is shown, before the event pump. How a benchmark
// times a run's frames without touching the game; null removes it.
#pragma once

typedef void (*PLAT_frame_hook_fn)(int frame);
void PLAT_set_frame_hook(PLAT_frame_hook_fn fn);
