// The frame limit of a run without a person at the keyboard
// (KROVANE_MAX_FRAMES), read as text.
#pragma once

// The largest frame limit taken: about 19 days at 60 frames a second.
constexpr long GAME_FRAME_COUNT_MAX = 100000000;

// 1 and *frames set when text is a whole decimal number from 0 to
// GAME_FRAME_COUNT_MAX; 0 and *frames untouched otherwise.
int GAME_parse_frame_count(const char *text, long *frames);
