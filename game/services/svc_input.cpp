// The game's key hook and the running frame-time averages. The key hook the toolkit
// calls for every key event keeps the key bits and mouse buttons, then hands
// the event to the handler that the game's init chose.

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "game_start_public.h"
#include "r_public.h"
#include "svc_public.h"
#include "win32.h"

int ControlWord;

namespace {

int (*svc_key_handler)(int code, int down);
int svc_fail_average;

// Keys pressed since the last frame began, those of them whose release
// came before a frame saw them down, and the releases that the frame now
// running has seen down and that the next frame start hands on: a tap
// shorter than a frame still counts as a press.
constexpr int TAP_WORDS = (KEY_CODES + 31) / 32;
uint32_t svc_pressed_in_frame[TAP_WORDS];
uint32_t svc_release_held[TAP_WORDS];
uint32_t svc_release_ready[TAP_WORDS];

bool tap_bit(const uint32_t *bits, int code) { return (bits[code >> 5] >> (code & 31)) & 1; }

int deliver_key(int code, int down) {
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
  if (code < 0 || code >= KEY_CODES) return deliver_key(code, down);
  const uint32_t bit = 1u << (code & 31);
  uint32_t &pressed = svc_pressed_in_frame[code >> 5], &held = svc_release_held[code >> 5];
  uint32_t &ready = svc_release_ready[code >> 5];
  if (!down) {
    if (pressed & bit) {
      held |= bit;  // handed on two frame starts from now
      return 0;
    }
    ready &= ~bit;
    return deliver_key(code, 0);
  }
  if ((held | ready) & bit) {
    // Pressed again: the earlier tap ends first.
    held &= ~bit;
    ready &= ~bit;
    deliver_key(code, 0);
  }
  pressed |= bit;
  return deliver_key(code, 1);
}

void KeyFrameStart() {
  uint32_t ready[TAP_WORDS];
  std::memcpy(ready, svc_release_ready, sizeof ready);
  std::memcpy(svc_release_ready, svc_release_held, sizeof svc_release_ready);
  std::memset(svc_release_held, 0, sizeof svc_release_held);
  std::memset(svc_pressed_in_frame, 0, sizeof svc_pressed_in_frame);
  for (int code = 0; code < KEY_CODES; code++)
    if (tap_bit(ready, code)) deliver_key(code, 0);
}

void KeyTapsTestReset() {
  std::memset(svc_release_held, 0, sizeof svc_release_held);
  std::memset(svc_release_ready, 0, sizeof svc_release_ready);
  std::memset(svc_pressed_in_frame, 0, sizeof svc_pressed_in_frame);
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
