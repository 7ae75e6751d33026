// The TIME pickups' touch callback of level Chicago.
#pragma once

#include "g_trigger.h"

// The pickup's value (seconds) goes to the mission time left and shows as
// the last time bonus; 2000 points; texts 0 and 1 in the message window.
// 1 keeps the trigger (nothing taken), 0 ends it.
int OnBonusTouch(TriggerRecord *trigger, int index);

// The game words the callback reads and sets: the bonus switch (pickups
// can be taken; the Init of each level with TIME pickups sets it), the
// bonus-taken flag (set at every touch while the switch is on) and the
// score flag (the value goes to the mission clock; single player only).
extern int BonusSwitch;
extern int BonusTaken;
extern int BonusScoreFlag;
