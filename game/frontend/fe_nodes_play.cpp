// The PC set's after-play screens: the results with the time bonus and the
// score code, the hall-of-fame entry, the wait-to-start screen and the
// continue prompt of a run through all levels.

#include <cstdio>
#include <cstring>

#include "fe_2d.h"
#include "fe_clock_local.h"
#include "fe_fame_public.h"
#include "fe_hud_public.h"
#include "g_lfb.h"
#include "fe_menu_local.h"
#include "fe_menu_public.h"
#include "fe_nodes_local.h"
#include "fe_nodes_play.h"
#include "fe_public.h"
#include "fe_switch_public.h"
#include "g_file.h"
#include "g_movie.h"
#include "game_public.h"
#include "game_start_public.h"
#include "lvl_public.h"
#include "net_format.h"
#include "rx_draw_public.h"
#include "svc_public.h"

namespace {

constexpr float PROMPT_RGBA[4] = {1.0f, 0.1f, 0.0f, 1.0f};
constexpr int START_BIT = 0x400;
// Levels count from 0, so a run plays levels 0 to 4; score table 5, one past them, takes the total
// of a whole run.
constexpr int RUN_LAST_LEVEL = 4;
constexpr int CONTINUE_COST = 500000;
// Indexed by CurrentLevel, so it needs one entry for each level that level_ok() accepts.
const char *const kVoiceLines[5] = {"HIN004", "HIN012", "HIN019", "HIN022", "HIN040"};

MenuScreenImage stats_image = {"..\\junk\\stats.bin", 1, 1, nullptr};

// One instance serves all the screens here. Each enter function sets the fields its screen uses,
// and start and the remembered input are overwritten from screen to screen.
struct PlayState {
  float start;
  // Input remembered at a screen's start: presses count on their rising edge.
  int buttons, select;
  // Results.
  int unlocked;
  // Seconds. bonus stays fixed while shown_time runs from it down to 0.
  float bonus, shown_time;
  // score0 is RunningScore on entry; the counting score is worked out from it anew each frame, so
  // rounding does not add up.
  int score0, shown_score, final_score;
  int voice[2];
  int banko;  // the looping voice: -1 none, -2 done
  int select_played;
  // An empty string means that no code is due, and results_draw then prints none.
  char code[11];
  // Hall of fame.
  int run_table, data;
  // Wait-to-start.
  int message;
};
PlayState ps;

// Called on entering a screen, so a button still held from the screen before does not count as a
// press until it is released and pushed again.
void remember_input() {
  ps.buttons = ControlState.buttons;
  ps.select = SelectKeyBits & 1;
}

// A rising fire, start or enter press since the last frame.
bool pressed() {
  // The two low button bits count as one group: going from 1 to 3 is no new press, because one of
  // them was already down.
  const int b = ControlState.buttons, sel = SelectKeyBits & 1;
  const bool hit = ((b & 3) && !(ps.buttons & 3)) || ((b & START_BIT) && !(ps.buttons & START_BIT)) ||
                   (sel && !ps.select);
  // The state is stored on every call, hit or not, so a screen has to call this each frame to see
  // real edges.
  ps.buttons = b;
  ps.select = sel;
  return hit;
}

// Guards the indexing of LevelStats and kVoiceLines; CurrentLevel is -1 when no level is loaded.
bool level_ok() { return CurrentLevel >= 0 && CurrentLevel <= RUN_LAST_LEVEL; }

void prompt(int text, float y, float w) {
  const char *t = TextByIndex(text);
  if (t) QueueDisplay2DStringCentered(w, 0.08f, t, 0.0f, y, PROMPT_RGBA);
}

// The eight-character time: two minute digits, two second digits, tenths
// and hundredths, each digit modulo 10.
void time_text(float seconds, char *out) {
  // Written as a negated test so that a NaN also becomes 0.
  if (!(seconds > 0.0f)) seconds = 0.0f;
  // The cap keeps the conversion to unsigned in range: at most 100,000,000 hundredths.
  if (seconds > 1.0e6f) seconds = 1.0e6f;
  // 83.5 s gives 8350 hundredths: minute 1, second 83 % 60 = 23, fraction 50, so "01:23:50". The
  // caller's buffer needs 9 bytes.
  const unsigned cs = unsigned(seconds * 100.0f);
  const unsigned m = cs / 6000, s = cs / 100 % 60, f = cs % 100;
  const unsigned d[6] = {m / 10 % 10, m % 10, s / 10, s % 10, f / 10, f % 10};
  const char form[9] = {char('0' + d[0]), char('0' + d[1]), ':', char('0' + d[2]), char('0' + d[3]), ':',
                        char('0' + d[4]), char('0' + d[5]), 0};
  std::memcpy(out, form, sizeof form);
}

int stat_i(int level, int word) { return LevelStats[level][word].i; }

// The next level of a run, or the wait-to-start screen.
void after_level(const char *fallback, int arg) {
  // With the counter at 1, level 2 is loaded next and the fallback is not used. With the counter
  // at 4, or outside a run, the fallback node gets arg.
  if (RunFlag && RunLevelCounter != RUN_LAST_LEVEL) {
    RunLevelCounter++;
    LevelToLoad = RunLevelCounter;
    SetMenuScene(0);
    LoadStep(CurrentLevel == LevelToLoad);
    return;
  }
  SetMenuScene(0);
  NodeGo(fallback, arg, 0);
}

// --- results ------------------------------------------------------------------

int results_draw() {
  MenuScreenBlit(&stats_image);
  char text[64];
  time_text(ps.shown_time, text);
  float w = 0.0f;
  MeasureTextFixed(0.06f, text, &w);
  // Subtracting the measured width keeps the right edge at 0.45 however many digits there are.
  DrawStringFixed(0.06f, 0.06f, text, 0.45f - w, 0.775f, 1, 1, 1, 1);
  std::snprintf(text, sizeof text, "%d", ps.shown_score);
  MeasureTextFixed(0.06f, text, &w);
  DrawStringFixed(0.06f, 0.06f, text, 0.45f - w, 0.872f, 1, 1, 1, 1);
  if (level_ok()) {
    std::snprintf(text, sizeof text, "%d", stat_i(CurrentLevel, GAME_STATS_LEVEL_SCORE));
    MeasureTextFixed(0.06f, text, &w);
    DrawStringFixed(0.06f, 0.06f, text, 0.45f - w, 0.643f, 1, 1, 1, 1);
  }
  if (ps.code[0]) DrawStringAligned(0.06f, 0.08f, ps.code, 0.0f, 0.5f, 1, 1, 1, 1);
  return 0;
}

// One print column of the statistics: x is its right edge on the 640 x 480
// print grid.
void stats_column(int x, const int32_t *kills, float measure, float time, int count, int hits,
                  int deaths, int taken, int score) {
  char t[32];
  auto put = [&](int y, const char *s) {
    const int px = x - TextWidth(s);  // right-aligned
    QueueDisplay2DPrintText(px, y, s);
  };
  const int rows[5] = {327, 315, 303, 291, 279};
  // The order only moves rows; the sum below adds all five counts either way.
  const int order[5] = {0, 2, 3, 1, 4};  // kill counts 1, 3, 4, 2, 5
  // Kept in 64 bits so that five large 32-bit counts cannot overflow it.
  int64_t sum = 0;
  for (int i = 0; i < 5; i++) {
    std::snprintf(t, sizeof t, "%d", kills[order[i]]);
    put(rows[i], t);
    sum += kills[i];
  }
  std::snprintf(t, sizeof t, "%lld", (long long)sum);
  put(257, t);
  // The summed measure over the time is an average; a time of 0 prints a plain 0 instead of
  // dividing.
  if (time > 0.0f) std::snprintf(t, sizeof t, "%d %%", int(measure / time));
  else std::snprintf(t, sizeof t, "0");
  put(234, t);
  std::snprintf(t, sizeof t, "%d", count);
  put(211, t);
  // Multiplied in 64 bits before dividing: 30 hits over a sum of 40 gives 75 %.
  if (sum != 0) std::snprintf(t, sizeof t, "%d %%", int(int64_t(hits) * 100 / sum));
  else std::snprintf(t, sizeof t, "0");
  put(188, t);
  time_text(time, t);
  put(165, t);
  std::snprintf(t, sizeof t, "%d", taken);
  put(142, t);
  std::snprintf(t, sizeof t, "%d", deaths);
  put(119, t);
  std::snprintf(t, sizeof t, "%d", score);
  put(94, t);
}

void results_table() {
  if (!level_ok()) return;
  QueueDisplay2DPrint(0.0f, 0.0f, 255.0f);
  // A run shows a column for each level so far, a single game only the level just played.
  const int first = RunFlag ? 0 : CurrentLevel;
  int32_t tk[5] = {0};
  float tm = 0.0f, tt = 0.0f;
  int tc = 0, th = 0, td = 0, tx = 0, ts = 0;
  for (int l = first; l <= CurrentLevel; l++) {
    int32_t k[5];
    for (int i = 0; i < 5; i++) tk[i] += (k[i] = stat_i(l, i));
    const float m = LevelStats[l][GAME_STATS_SPEED_SUM].f, t = LevelStats[l][GAME_STATS_COMPLETION].f;
    const int c = stat_i(l, GAME_STATS_KILLS), h = stat_i(l, GAME_STATS_HITS);
    const int d = stat_i(l, 8), x = stat_i(l, 9), s = stat_i(l, GAME_STATS_LEVEL_SCORE);
    // Columns stand 78 apart: level 0 ends at 202 and level 4 at 514, which leaves 592 for the
    // totals.
    stats_column(202 + 78 * l, k, m, t, c, h, d, x, s);
    tm += m, tt += t, tc += c, th += h, td += d, tx += x, ts += s;
  }
  // The totals pass through the same function, so their average and percentage come from the
  // summed values, not from averaging the columns.
  stats_column(592, tk, tm, tt, tc, th, td, tx, ts);
}

// In a run the score carries the earlier levels: 450000 with a RunTotal of 300000 stores 150000.
// It must therefore be called before RunTotal takes in this level.
void store_level_score(int score) {
  if (level_ok()) LevelStats[CurrentLevel][GAME_STATS_LEVEL_SCORE].i = RunFlag ? score - RunTotal : score;
}

}  // namespace

// Callers divide the time bonus by the square of this, so a second left is worth 250, about 444 or
// 1000 points at difficulty 0, 1 and 2. A setting out of range counts as 1.0.
float DifficultyFactor() {
  static const float kFactor[3] = {2.0f, 1.5f, 1.0f};
  int d = OptionBlock[OPT_DIFFICULTY];
  return d >= 0 && d <= 2 ? kFactor[d] : 1.0f;
}

// Points into the shared state, so the text changes when the results screen is next entered.
const char *ResultsScoreCode() { return ps.code; }

int GratificationEnter(int unlocked, int) {
  MenuSwitches();
  SetScreenMode(1);
  ps.start = GameClock;
  ps.unlocked = unlocked;
  ps.select_played = 0;
  const int hof = PlaySoundOnce("HOF08", nullptr, 10);
  SetVoiceVolume(hof, 0.9f);
  ps.voice[0] = ps.voice[1] = -1;
  if (level_ok())
    for (int &v : ps.voice) v = PlaySoundOnce(kVoiceLines[CurrentLevel], nullptr, 10);
  SetMenuScene(1);
  // The results are seen from where the player stands.
  if (ViewerCamera) RX_cam_set_item(ViewerCamera, 0, PlayerState.Position, PlayerState.Orientation);
  MenuScreenLoad(&stats_image, 1);
  ps.bonus = MissionTimeLeft;
  if (LevelTimeLimit <= 0) ps.bonus = 0.0f;  // no clock, no time left to count
  ps.shown_time = ps.bonus;
  ps.score0 = RunningScore;
  ps.shown_score = RunFlag ? RunningScore - RunTotal : RunningScore;
  const float f = DifficultyFactor();
  // Fixed on entry, since the code is made from the final score while the screen is still counting
  // up. With 100000 points, 40 s left and difficulty 1, the bonus is 40000 / 2.25 and the result
  // 117777.
  ps.final_score = int(float(RunningScore) + ps.bonus * 1000.0f / (f * f));
  std::memset(ps.code, 0, sizeof ps.code);
  if (ScoreCodeDue(CurrentLevel, ps.final_score)) ScoreCode(ps.final_score, ps.code);
  ps.banko = LoopSoundOn("BANKO", nullptr, 10);
  remember_input();
  return 0;
}

int GratificationFrame() {
  const float t = GameClock - ps.start;
  QueueDisplay2D(results_draw);
  results_table();
  if (t <= 5.0f) {
    PlayerState.Orientation[0] *= 0.98f;
    PlayerState.Orientation[2] *= 0.98f;
    // Falls from 1 to 0 over three seconds, then stays at 0 until input is accepted: at 1.5 s a
    // bonus of 40 shows 20 s left and half the points added.
    float c = (3.0f - t) / 3.0f;
    if (c < 0.0f) c = 0.0f;
    ps.shown_time = c * ps.bonus;
    const float f = DifficultyFactor();
    RunningScore = int(float(ps.score0) + (ps.bonus - ps.shown_time) * 1000.0f / (f * f));
    ps.shown_score = RunFlag ? RunningScore - RunTotal : RunningScore;
    store_level_score(RunningScore);
    // The -2 mark makes this happen once, though c stays 0 for the following frames.
    if (c == 0.0f && ps.banko != -2) {
      if (ps.banko >= 0) StopVoice(ps.banko);
      ps.banko = -2;
      PlaySoundOnce("SELECT", nullptr, 10);
      ps.select_played = 1;
    }
    pressed();  // keys before 5 s are ignored
    return 0;
  }
  // Covers a clock that jumped past 5 s before any frame saw the count reach 0.
  if (!ps.select_played) {
    PlaySoundOnce("SELECT", nullptr, 10);
    ps.select_played = 1;
  }
  if (!pressed()) return 0;
  for (int &v : ps.voice) {
    if (v >= 0) StopVoice(v);
    v = -1;
  }
  // The exact result replaces whatever the last counted frame left.
  RunningScore = ps.final_score;
  store_level_score(RunningScore);
  MenuScreenLoad(&stats_image, 0);
  if (RunFlag) {
    // RunningScore becomes this level's share and RunTotal the new sum: 450000 after a total of
    // 300000 leaves 150000 and 450000. The level table below is tested against the share.
    const int old = RunningScore;
    RunningScore -= RunTotal;
    RunTotal = old;
  }
  if (CurrentLevel == RUN_LAST_LEVEL) PlayMovie("..\\movie\\finish.mpg", 0);
  if (ScoreBelow(CurrentLevel, RunningScore)) {
    SetMenuScene(0);
    // In a run the second argument is 0 here, while game_death passes 1; HallOfFameFrame uses that
    // to tell a won level from a death. Outside a run it is the wait screen's message, 1 or 2.
    NodeGo("PCG_Nod_HallOfFame", 0, RunFlag ? 0 : ps.unlocked + 1);
    PlayTransit(CurrentLevel);
    return 0;
  }
  // Reached only if the level's own score earned no place; otherwise HallOfFameFrame makes this
  // test after the name is entered.
  if (RunFlag && CurrentLevel == RUN_LAST_LEVEL && ScoreBelow(5, RunTotal)) {
    SetMenuScene(0);
    NodeGo("PCG_Nod_HallOfFame", 1, 0);
    PlayTransit(CurrentLevel);
    return 0;
  }
  after_level("PCG_Nod_Wait_To_Start", RunFlag ? 0 : ps.unlocked + 1);
  return 0;
}

// --- hall of fame ---------------------------------------------------------------

int HallOfFameEnter(int run_table, int data) {
  MenuSwitches();
  ps.data = data;
  ps.run_table = run_table;
  ps.start = GameClock;
  if (run_table) HallOfFameInsert(5, RunTotal);
  else HallOfFameInsert(CurrentLevel, RunningScore);
  return 0;
}

int HallOfFameFrame() {
  PlayTransit(CurrentLevel);
  SendPlayerMotion(0);
  UpdateInput();
  const int done = NameEntry();
  QueueDisplay2D(HighScoreEntry);
  if (!done) return 0;
  // Tested first, because RunFlag is still set when the run's own entry is finished.
  if (ps.run_table) {
    SetMenuScene(0);
    NodeGo("PCG_Nod_Wait_To_Start", 0, 0);
  } else if (RunFlag && ps.data) {
    SetMenuScene(0);
    NodeGo("PCG_Nod_Continue", 0, 0);
  } else if (RunFlag && RunLevelCounter != RUN_LAST_LEVEL) {
    after_level("PCG_Nod_Wait_To_Start", 0);
  } else if (RunFlag && ScoreBelow(5, RunTotal)) {
    // The node stays current and asks for a second name, now for the run's total; the flag sends
    // the next finish to the first branch.
    ps.run_table = 1;
    ps.start = GameClock;
    HallOfFameInsert(5, RunTotal);
  } else {
    SetMenuScene(0);
    NodeGo("PCG_Nod_Wait_To_Start", ps.data, 0);
  }
  return 0;
}

// --- wait to start -------------------------------------------------------------

int WaitToStartEnter(int kind, int) {
  SetMenuScene(0);
  MenuSwitches();
  PauseOffLocked();
  // The level is used as an index only when valid, else 0 stands in.
  ScoreEventReset(level_ok() ? CurrentLevel : 0);
  ps.start = GameClock;
  ps.message = kind;
  SetScreenMode(GetScreenMode());
  remember_input();
  return 0;
}

int WaitToStartFrame() {
  UpdateInput();  // the fire button is read from the controls, not only enter
  PlayTransit(CurrentLevel);
  SendPlayerMotion(0);
  HallOfFameBrowse();
  if (MenuBlinkOn()) {
    if (ps.message == 1) {
      prompt(100, -0.82f, 0.045f);
      prompt(101, -0.95f, 0.045f);
    } else if (ps.message == 2) {
      prompt(98, -0.82f, 0.045f);
      prompt(99, -0.95f, 0.045f);
    } else {
      const char *t = TextByIndex(74);
      if (t) QueueDisplay2DStringCentered(0.06f, 0.08f, t, 0.0f, -0.95f, PROMPT_RGBA);
    }
  }
  if (pressed()) NodeGo("PCG_Nod_Game", CurrentLevel, 1);
  return 0;
}

// --- continue ------------------------------------------------------------------

int ContinueEnter(int, int) {
  SetMenuScene(0);
  MenuSwitches();
  PauseOffLocked();
  ps.start = GameClock;
  SetScreenMode(GetScreenMode());
  remember_input();
  return 0;
}

int ContinueFrame() {
  SendPlayerMotion(0);
  // The cast drops the fraction: 0.5 s in shows 9, and 10.5 s in still shows 0, as -0.5 becomes 0.
  // The count turns negative at 11 s, which ends the run.
  const int count = int(10.0f - (GameClock - ps.start));
  if (GameClock - ps.start > 11.0f || count < 0) {
    RunFlag = 0;
    NodeGo("PCG_Nod_Wait_To_Start", 0, 0);
    return 0;
  }
  char text[64];
  std::snprintf(text, sizeof text, "%d", count);
  QueueDisplay2DStringCentered(0.1f, 0.1f, text, 0.0f, 0.0f, PROMPT_RGBA);
  if (MenuBlinkOn()) {
    prompt(79, -0.95f, 0.045f);
    if (RunLives > 1) {
      const char *f = TextByIndex(81);
      if (f) {
        const TextFormatArg arg = TextArgInt(RunLives);
        TextFormatBounded(text, 52, f, &arg, 1);  // at most 51 characters
        QueueDisplay2DStringCentered(0.045f, 0.08f, text, 0.0f, 0.87f, PROMPT_RGBA);
      }
    } else {
      prompt(80, 0.87f, 0.045f);
    }
  }
  if (pressed()) {
    // A run starts with 3, so it can be continued three times; a death with none left makes
    // game_death clear RunFlag and skip this screen.
    RunLives--;
    // Never below zero: 700000 becomes 200000 and 300000 becomes 0. The play node then starts
    // RunningScore from this total.
    RunTotal = RunTotal > CONTINUE_COST ? RunTotal - CONTINUE_COST : 0;
    NodeGo("PCG_Nod_Game", CurrentLevel, 1);
  }
  return 0;
}

void PLAY_test_reset() {
  MenuScreenLoad(&stats_image, 0);
  ps = PlayState{};
  // Zeroed handles would pass the v >= 0 tests as real voices, so they are set to -1.
  ps.voice[0] = ps.voice[1] = ps.banko = -1;
}
