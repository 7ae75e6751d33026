// The mission text: a block of word-wrapped text typed out over the game
// clock. MissionTextDraw is a 2D queue callback, queued each frame while
// MissionTextOn().
#pragma once

constexpr int FE_MISSION_TEXT_BYTES = 2500;  // a longer text keeps 2499 bytes
constexpr int FE_MISSION_LINES = 56;         // lines beyond are not shown

// Shows a text from (x, y), wrapping words before the right limit; lines
// step down by step; rate characters a second; gone display seconds after
// it is whole. colour is four floats (null: white).
int MissionTextShow(float x, float y, float right, const float *colour, const char *text,
                    float display, float width, float height, float step, float rate);
int MissionTextOff();
int MissionTextOn();
int MissionTextDraw();
int MissionTextLineCount();
// The part of a line shown now, copied to out; its length, or -1 when the
// line is not reached yet (or there is no such line).
int MissionTextVisible(int line, char *out, int size);
