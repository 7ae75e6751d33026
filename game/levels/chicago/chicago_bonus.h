// The TIME pickups' touch: the bonus the levels Chicago and Canyon place.
#pragma once

struct TriggerRecord;

// The switches the bonus reads: the level's bonus switch (clear: a touch
// does nothing), the taken flag it sets, whether the value counts, the
// last value granted, and whether the message window is told.
extern int BonusSwitch;
extern int BonusTaken;
extern int BonusScores;
extern int LastBonus;
extern int BonusMessages;

// The trigger's object is the pickup, User[0] its value (seconds). 1 keeps
// the trigger (the switch is clear, or the pickup is not shown); 0 when
// the bonus was taken: the pickup goes, "BUOY" plays, the value is added
// to the mission clock and kept as the last bonus, 2000 points are scored
// and the texts 0 and 1 are posted.
int OnBonusTouch(TriggerRecord *trigger, int index);
