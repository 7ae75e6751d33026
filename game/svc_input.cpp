// The game's key hook and the frame-time averages. The key hook the toolkit
// calls for every key event hands the event to the handler that the game's
// init chose; before that it does nothing.

#include <cstdlib>

#include "game_start_public.h"
#include "r_public.h"
#include "svc_public.h"

namespace {

int (*svc_key_handler)(int code, int down);
int svc_fail_average;

}  // namespace

struct FrameAverage {
  int samples;
  int count;
  int next;
  float nominal;
  float *values;
};

int InitKeyNames() {
  GAME_trace("InitKeyNames");
  return 0;
}

int GameKeyHandler(int, int) { return 0; }

int SetKeyHandler(int (*fn)(int code, int down)) {
  svc_key_handler = fn;
  return 0;
}

int RawKeyCallback(int code, int value) { return svc_key_handler ? svc_key_handler(code, value) : 0; }

FrameAverage *FrameAverageCreate(int samples, float nominal) {
  if (svc_fail_average || samples <= 0 || samples > 1000) return nullptr;
  FrameAverage *a = static_cast<FrameAverage *>(R_calloc(1, sizeof(FrameAverage)));
  a->values = static_cast<float *>(R_calloc(size_t(samples), sizeof(float)));
  a->samples = samples;
  a->nominal = nominal;
  return a;
}

void FrameAverageFree(FrameAverage *a) {
  if (!a) return;
  R_free(a->values);
  R_free(a);
}

float FrameAverageSample(FrameAverage *a) {
  if (!a) return 0.0f;
  double now = 0.0;
  RX_sys_inq_time(&now);
  float dt = float(now - double(PreviousGameClock + PauseOffset));
  if (!(dt > 0.0f) || dt > 1.0f) dt = a->nominal;
  a->values[a->next] = dt;
  a->next = (a->next + 1) % a->samples;
  if (a->count < a->samples) a->count++;
  float sum = 0.0f;
  for (int i = 0; i < a->count; i++) sum += a->values[i];
  return sum / float(a->count);
}

void SVC_test_fail_frame_average(int fail) { svc_fail_average = fail; }
