// The display window of the DirectDraw stand-in: with a display (and
// KROVANE_DISPLAY not "0") every frame that reaches the primary surface is
// shown in a window of the frame's size. Headless runs skip all of it.
#pragma once

#include <cstdint>

void DD_display_show(const uint16_t *rgb565, int width, int height, int pitch_pixels);
// Whether frames are shown (decided at the first call).
bool DD_display_wanted();
// Closes the window (the last DirectDraw object is gone).
void DD_display_close();
