// The talking head of level Prairie: the level's animation plays in
// sequences picked by weight while its screen is drawn (a short one mostly,
// a longer one now and then), and the third sequence when the player fires
// in front of the screen.

#include "fe_anis.h"
#include "fe_public.h"
#include "fe_switch_public.h"
#include "g_file.h"
#include "g_math.h"
#include "g_trigger.h"
#include "game_public.h"
#include "game_start_public.h"
#include "rx_db_public.h"
#include "svc_public.h"

namespace {

// Runs the head as a small state machine stepped by its draw callback, all of it held in the
// AnisRecord. A start_time of -1 asks for a weighted pick, a current_sequence of -1 means idle,
// and loop_limit serves as a flag that the cue sequence is wanted. Sequences run on GameClock, so
// time goes on while the screen is not drawn. Once the cue sequence ends, playing is cleared and
// the callback does nothing more until it is set again.
constexpr int TALK_USER_TAG = 0x100000;  // its record stays through a level reset
constexpr int TALK_CUE_SEQUENCE = 2;
const AnisSequence talk_sequences[3] = {{0, 18, 80}, {19, 63, 20}, {64, 84, 0}};

float talk_last_voice = -1e9f;

void talk_begin(AnisRecord *r, int sequence) {
  const AnisSequence &s = r->sequences[sequence];
  r->current_sequence = sequence;
  r->start_time = GameClock;
  r->frames_loop = s.last - s.first + 1;
}

// Weights are stacked into bands: with 80, 20 and 0 a roll of 79 picks the first and 80 picks the
// second. The cue's weight of 0 adds no band, so a roll cannot pick it.
int talk_pick(const AnisRecord *r) {
  const int roll = RandomInt(100);
  int band = 0;
  for (int i = 0; i < r->sequence_count; i++) {
    band += r->sequences[i].weight;
    if (roll < band) return i;
  }
  return 0;
}

void talk_voice() {
  const float *p = PlayerState.Position;
  if (!CheatFlag3()) return;
  if (FastDistance3(p[0] - 32000.0f, p[1] + 1242.0f, p[2] + 22959.0f) > 2500.0f) return;
  if (GameClock - talk_last_voice < 30.0f) return;
  // Set before the sounds are tried, so a failed voice also waits out the 30 seconds.
  talk_last_voice = GameClock;
  const float at[3] = {0.0f, p[1], 0.0f};
  for (int i = 0; i < 2; i++) {
    const int voice = PlaySoundAt(TALK_VOICE_SOUND, at, 10);
    if (voice < 0) continue;
    SetVoiceRange(voice, 1000000.0f);
    SetVoiceFalloff(voice, 5);
  }
}

}  // namespace

int InitTalkAnimation(AnisRecord *r) {
  if (!r) return 0;
  RX_OBI *screen = nullptr, *child = nullptr;
  if (RX_obi_inq_by_name("T", &screen) != 0 || !screen ||
      RX_obi_find_child(screen, ".../hey", &child) != 0 || !child)
    return 0;
  AnisSetPlaying(r, 1);
  r->start_time = -1.0f;
  r->sequence_count = 3;
  r->current_sequence = -1;
  r->sequences = talk_sequences;
  // The callback tests for this mark before it uses the record.
  r->header = GAME_STATE_MARK;
  r->loop_limit = 0;  // the cue flag
  talk_last_voice = -1e9f;
  RX_obi_set_user_tag(child, TALK_USER_TAG);
  RX_obi_set_user_data(child, int(sizeof(AnisRecord)), r);
  RX_obi_set_draw_callback(child, TalkAnimationCallback);
  return 1;
}

int TalkAnimationCallback(RX_OBI *child, void *) {
  void *data = nullptr;
  RX_obi_inq_user_data(child, nullptr, &data);
  if (!IsGameStateRecord(data)) return 0;
  AnisRecord *r = static_cast<AnisRecord *>(data);
  if (!r->playing || PauseFlag || !r->sequences) return 0;
  bool active = true;
  if (r->start_time == -1.0f) {
    talk_begin(r, talk_pick(r));
  } else if (r->current_sequence < 0 && r->loop_limit) {
    talk_begin(r, TALK_CUE_SEQUENCE);
    r->loop_limit = 0;
  } else if (r->current_sequence < 0) {
    active = false;
    // Idle since start_time, which was set when the last sequence ended. The pick itself happens
    // on the next draw.
    if (RandomInt(101) < 4 || GameClock - r->start_time > 15.0f) r->start_time = -1.0f;
  }
  // Firing only raises the flag: a sequence under way plays to its end first. The last test keeps
  // the cue from asking for itself again.
  if ((ControlState.buttons & 3) && PlayerNearFlat(32000.0f, -22845.0f, 1800.0f, 1) &&
      r->current_sequence != TALK_CUE_SEQUENCE)
    r->loop_limit = 1;
  if (active) {
    const AnisSequence &s = r->sequences[r->current_sequence];
    // At a rate of 10, the sequence from 19 shows frame 44 after 2.5 seconds; at 4.5 seconds it
    // reaches 64, past its last, and is held at 63.
    int frame = s.first + int((GameClock - r->start_time) * r->rate);
    if (frame > s.last) {
      frame = s.last;
      if (r->current_sequence == TALK_CUE_SEQUENCE) {
        r->playing = 0;
      } else if (r->loop_limit) {
        talk_begin(r, TALK_CUE_SEQUENCE);
        r->loop_limit = 0;
      } else {
        r->start_time = GameClock;
        r->current_sequence = -1;
      }
    }
    AnisSetFrame(r, frame);
  }
  talk_voice();
  return 0;
}
