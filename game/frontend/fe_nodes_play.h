// The PC set's play and results screens: the results' score and score
// code, and the state the play, results, hall-of-fame, wait-to-start and
// continue nodes share.
#pragma once

// Writes the code of value into text (11 bytes: 10 characters and a NUL)
// on levels 0 ('R') and 2 ('N') and returns 1; on other levels the text is
// left as it was and 0 returned.
int ScoreCode(int value, char *text);
// Nonzero when the final score reaches the level's code threshold (500000
// on level 0, 1200000 on level 2, compared unsigned; no code elsewhere).
int ScoreCodeDue(int level, int final_score);
// The difficulty factor of the time bonus: 2.0, 1.5, 1.0 for difficulties
// 0, 1, 2.
float DifficultyFactor();
// The score code of the last results screen ("" when none).
const char *ResultsScoreCode();
void PLAY_test_reset();
