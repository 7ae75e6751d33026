// Inside the mission's start and clock: the countdown object's switches and
// the state the clock keeps, for the front end's own files and tests.
#pragma once

struct AnisRecord;
extern AnisRecord *CountDownAnimation;

// Shows (1) or hides (0) the countdown square; the digit it shows.
void CountDownShow(int on);
int CountDownShown();
void CountDownFrame(int digit);

// The mission clock's state.
struct MissionClockState {
  float tick;         // game clock of the last countdown tick; -1 once the clock runs
  int digit;          // next digit to show
  float sweep_start;  // the last tick's sweep
  float bonus_total;  // seconds added by time bonuses
  int intro_voice[2];
  int fire_latch;     // fire was down when the intro began
  int intro_shown;    // the intro's sound and text are out
  int over;           // the countdown has ended (at once in network games)
};
extern MissionClockState MissionClock;

// Tests: the sweep's line writers (null: DrawLine2D, DrawRotatedLine2D).
void RETICLE_test_set_writers(int (*line)(float, float, float, float),
                              int (*turned)(float, float, float, float, float, float));
