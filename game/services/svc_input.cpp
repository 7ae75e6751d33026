// The game's key hook and the running frame-time averages. The key hook the toolkit
// calls for every key event keeps the key bits and mouse buttons, then hands
// the event to the handler that the game's init chose.

#include <cstdint>
#include <cstdlib>

#include "game_start_public.h"
#include "r_public.h"
#include "svc_public.h"
#include "win32.h"

int ControlWord;

namespace {

int (*svc_key_handler)(int code, int down);
int svc_fail_average;

}  // namespace

// A running mean over the last `samples` frame durations. The ring starts
// full of the initial value, so the mean moves from it one sample at a
// time; the sum is kept in double so that it does not drift.
struct FrameAverage {
  int32_t samples;
  float inverse;            // 1 / samples
  float *ring;
  int32_t newest;
  double sum;
  double counter_period;    // seconds per performance-counter tick
  int64_t created_counter;  // the performance counter at creation
};

int SetKeyHandler(int (*fn)(int code, int down)) {
  svc_key_handler = fn;
  return 0;
}

KeyHandlerFn GetKeyHandler() { return svc_key_handler; }

int RawKeyCallback(int code, int down) {
  // While a message is typed the key bits stand still; while a code is
  // typed they follow the keys, so the vehicle stays under control.
  if (!TextEntryActive() || CodeEntryActive) SetKeyDown(code, down);
  else KeyHoldEvent(code, down);
  // Mouse buttons: 103 left, 102 middle, 101 right.
  static const struct {
    int code, bit;
  } kMouse[] = {{103, 1}, {102, 2}, {101, 4}};
  for (const auto &m : kMouse) {
    if (m.code != code) continue;
    if (down) MouseButtons |= m.bit;
    else MouseButtons &= ~m.bit;
  }
  return svc_key_handler ? svc_key_handler(code, down) : 0;
}

FrameAverage *FrameAverageCreate(int samples, float initial) {
  if (svc_fail_average || samples <= 0 || samples > 100000) return nullptr;
  FrameAverage *a = static_cast<FrameAverage *>(R_calloc(1, sizeof(FrameAverage)));
  a->ring = static_cast<float *>(R_calloc(size_t(samples), sizeof(float)));
  a->samples = samples;
  a->inverse = 1.0f / float(samples);
  for (int i = 0; i < samples; i++) a->ring[i] = initial;
  a->sum = double(samples) * double(initial);
  LARGE_INTEGER frequency{}, counter{};
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&counter);
  a->counter_period = frequency.QuadPart > 0 ? 1.0 / double(frequency.QuadPart) : 0.0;
  a->created_counter = counter.QuadPart;
  return a;
}

void FrameAverageFree(FrameAverage *a) {
  if (!a) return;
  R_free(a->ring);
  R_free(a);
}

float FrameAverageSample(FrameAverage *a) {
  if (!a) return 0.0f;
  float sample = GameClock - PreviousGameClock;
  a->newest = a->newest + 1 == a->samples ? 0 : a->newest + 1;
  a->sum -= double(a->ring[a->newest]);
  a->ring[a->newest] = sample;
  a->sum += double(sample);
  return float(a->sum * double(a->inverse));
}

void SVC_test_fail_frame_average(int fail) { svc_fail_average = fail; }
