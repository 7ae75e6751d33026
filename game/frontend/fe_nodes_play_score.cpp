// The score code of the results screen: ten characters of a 32-character
// alphabet from the final score's bits, with a level letter in front and
// three check characters at the end. Only levels 0 and 2 give a code.

#include <cstdint>

#include "fe_nodes_play.h"
#include "game_start_public.h"

namespace {

constexpr const char *SCORE_ALPHABET = "123456ABCDEFGHIJKLMN9PQRSTUVWXYZ";
// The final score a level must reach for a code (0: the level gives none).
constexpr uint32_t kCodeThreshold[5] = {500000, 0, 1200000, 0, 0};

}  // namespace

int ScoreCode(int value, char *text) {
  if (CurrentLevel == 0) text[0] = 'R';
  else if (CurrentLevel == 2) text[0] = 'N';
  else return 0;
  const int32_t v = value;
  const int shifts[5] = {20, 15, 10, 5, 0};
  for (int i = 0; i < 5; i++) text[1 + i] = SCORE_ALPHABET[(v >> shifts[i]) & 31];
  text[6] = SCORE_ALPHABET[(v >> 12) & 31];
  text[7] = SCORE_ALPHABET[(v >> 14) & 31];
  text[8] = SCORE_ALPHABET[(v >> 3) & 31];
  text[9] = SCORE_ALPHABET[((v >> 12) + (v >> 14) + (v >> 3)) & 31];
  text[10] = 0;
  return 1;
}

int ScoreCodeDue(int level, int final_score) {
  if (level < 0 || level > 4) return 0;
  return kCodeThreshold[level] != 0 && uint32_t(final_score) >= kCodeThreshold[level];
}
