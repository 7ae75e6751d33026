// The hall of fame: six best-score tables of 999 entries (levels 0 to 4 and
// table 5 for a run through all levels), kept in hof.dat, with the
// insertion of a new score, the typing of its name and the browsing of the
// tables on the waiting screens.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int HOF_TABLES = 6;
constexpr int HOF_ENTRIES = 999;
constexpr int HOF_NAME_BYTES = 8;
constexpr int HOF_SCORES_BYTES = HOF_TABLES * HOF_ENTRIES * 4;  // 23976
constexpr size_t HOF_FILE_BYTES = size_t(HOF_SCORES_BYTES) + HOF_TABLES * HOF_ENTRIES * HOF_NAME_BYTES;
static_assert(HOF_FILE_BYTES == 71928, "hof.dat is 71928 bytes");
constexpr const char *HOF_FILE_PATH = "..\\junk\\hof.dat";

// The tables, best first.
extern int32_t HofScores[HOF_TABLES][HOF_ENTRIES];
extern char HofNames[HOF_TABLES][HOF_ENTRIES][HOF_NAME_BYTES];

// The display state the table display reads.
struct HofDisplay {
  int table;        // 0..5
  int entry;        // highlighted entry 0..998
  int cursor;       // characters typed
  float scroll;     // 0.2 per entry
  float start;      // game clock
  int letter;       // alphabet index x 100
  int state;        // 0 idle, 1 typing a name, 2 showing the table
  int shown;        // browsing: the table is shown
  float shown_time;   // browsing: last activity while shown
  float hidden_time;  // browsing: when it was hidden
};
extern HofDisplay HofState;
constexpr const char *HOF_ALPHABET = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-+ ";

// Every score 0, every name seven dashes and a NUL.
void HallOfFameDefaults();
// The tables from a hof.dat image of any length: what it lacks keeps its
// default, and byte 7 of every name read is 0.
void HallOfFameDecode(const uint8_t *data, size_t size);
// The tables as hof.dat's 71928 bytes.
void HallOfFameEncode(uint8_t *out);
int HallOfFameLoad();
// 1 when saved; 0 when the file could not be written (the old one stays).
int HallOfFameSave();

// Nonzero when the score enters the table (beats entry 998); 0 for a
// table outside 0..5.
int ScoreBelow(int table, int score);
// Places an entering score and starts its name entry; -1 for a table
// outside 0..5 or a score that does not enter, else the entry's place.
int HallOfFameInsert(int table, int score);
int ScoreEventReset(int table);
// Every frame of the hall-of-fame screens: 1 when the player has finished.
int NameEntry();
// The escape key leaves the screen while a name is typed: the name typed so
// far stands (an empty one becomes the unclaimed entries' dashes) and the
// entry is finished and saved, as Return would; 1 when an entry was open.
int NameEntryEscape();
// Every frame of the waiting screen: 1 on a press.
int HallOfFameBrowse();
// The table display (a 2D queue callback).
int HighScoreEntry();

// Tests: the next n saves fail; everything back to its start.
void HOF_test_fail_save(int n);
void HOF_test_reset();

// The table display's shapes, in normalised coordinates. The band forms
// clip to the text band (-0.65..0.75) and return 0 when nothing shows.
int DrawBandBox(float x0, float y0, float x1, float y1, const float *fill, const float *border);
int DrawArrowLine(float x0, float y, float x1, const float *colour);
int DrawBevelBox(float x0, float y0, float x1, float y1, float border, const float *colour);
int DrawBandBevelBox(float x0, float y0, float x1, float y1, float border, const float *colour);
int DrawArrowHead(float x, float y, float size, const float *colour);
