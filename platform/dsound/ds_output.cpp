// The output stream. It is mixed in chunks up to the clock's present:
// sources change only through calls that pump first, so a chunk mixed late
// is the same as one mixed on time. Every frame shown pumps it as well, so
// a sound device is fed on screens that make no sound calls. The stream goes
// to SDL2's audio queue when a device opens and to the dump file when
// KROVANE_AUDIO_DUMP is set.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ds_local.h"
#include "ds_output.h"
#include "plat_public.h"

#ifdef KRV_DSOUND_HAVE_SDL
#include <SDL.h>
#include <dlfcn.h>
#endif

namespace {

constexpr int DSO_MAX_SOURCES = 8;
constexpr int DSO_CHUNK = 1024;  // frames mixed per step
// A device plays what it is given in real time, so whatever the stream mixes
// late (after a long frame: a level loading, a stalled process) would be
// heard late for the rest of the run. When what the device holds and the
// stretch to add would reach the ear more than half a second late, the
// oldest part of the stretch is left out of the device's queue (the dump
// still gets all of it), down to a tenth of a second: a skip, as a starved
// card makes, instead of a lasting lag. Frames slower than that never skip.
constexpr uint64_t DSO_DEVICE_MAX_LAG = DSO_RATE / 2;
constexpr uint64_t DSO_DEVICE_LEAD = DSO_RATE / 10;

// The mix is limited below full scale rather than clipped: when the voices
// together would pass the ceiling the whole stream's gain drops at once to
// just fit, then comes back to 1 over about 50 ms. Quieter mixes pass
// untouched.
constexpr double DSO_CEILING = 32000.0;
constexpr double DSO_LIMIT_RELEASE = 1.0 / (0.05 * DSO_RATE);

struct DSO_Source {
  DSO_Line line;
  DSO_source_fn fn;
  void *user;
};

struct DSO_Stream {
  int open;
  uint64_t origin_ticks;
  uint64_t frames;  // frames mixed so far
  double gain[DSO_LINE_COUNT];
  DSO_Source sources[DSO_MAX_SOURCES];
  int source_count;
  FILE *dump;
  uint64_t dump_bytes;
  uint32_t sdl_device;
  int fake_device;            // test hook: a device that plays in real time
  uint64_t fake_device_end;   // the stream frame at which its queue runs dry
  uint64_t device_frames;     // frames handed to the device
  int capture;
  std::vector<int16_t> captured;
  int32_t acc[DSO_CHUNK * 2];
  int32_t line_acc[DSO_CHUNK * 2];
  int16_t out[DSO_CHUNK * 2];
  double limit_gain = 1.0;  // the limiter's gain, 1 when it holds nothing back
};

DSO_Stream dso = {0, 0, 0, {1.0, 1.0}, {}, 0, nullptr, 0, 0, 0, 0, 0, 0, {}, {}, {}, {}, 1.0};

void dso_put32(uint8_t *p, uint32_t v) {
  for (int i = 0; i < 4; i++) p[i] = uint8_t(v >> (8 * i));
}
void dso_put16(uint8_t *p, uint16_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}

// The 44-byte header of a PCM WAV file holding `data_bytes` of samples.
void dso_wav_header(uint8_t h[44], uint32_t data_bytes) {
  std::memcpy(h, "RIFF", 4);
  dso_put32(h + 4, 36 + data_bytes);
  std::memcpy(h + 8, "WAVEfmt ", 8);
  dso_put32(h + 16, 16);
  dso_put16(h + 20, 1);
  dso_put16(h + 22, 2);
  dso_put32(h + 24, DSO_RATE);
  dso_put32(h + 28, DSO_RATE * 4);
  dso_put16(h + 32, 4);
  dso_put16(h + 34, 16);
  std::memcpy(h + 36, "data", 4);
  dso_put32(h + 40, data_bytes);
}

void dso_dump_sizes() {
  if (!dso.dump) return;
  uint8_t h[44];
  dso_wav_header(h, uint32_t(dso.dump_bytes));
  long here = std::ftell(dso.dump);
  std::fseek(dso.dump, 0, SEEK_SET);
  std::fwrite(h, 1, 44, dso.dump);
  std::fseek(dso.dump, here, SEEK_SET);
  std::fflush(dso.dump);
}

void dso_open_dump() {
  const char *path = PLAT_env_get("KROVANE_AUDIO_DUMP");
  if (!path || !*path) return;
  dso.dump = std::fopen(path, "wb");
  if (!dso.dump) {
    std::fprintf(stderr, "Krovane: cannot write the audio dump %s\n", path);
    return;
  }
  dso.dump_bytes = 0;
  dso_dump_sizes();
  std::fseek(dso.dump, 44, SEEK_SET);
}

#ifdef KRV_DSOUND_HAVE_SDL
// The ALSA library prints its own lines to the terminal when it finds no
// card (eight of them, from inside SDL's search for a device): its error
// handler is set to one that keeps quiet before SDL loads it, and the game
// says once in its own words that it plays without sound.
void dso_alsa_quiet(const char *, int, const char *, int, const char *, ...) {}

void dso_quiet_alsa() {
  using Handler = void (*)(const char *, int, const char *, int, const char *, ...);
  static void *alsa = dlopen("libasound.so.2", RTLD_NOW);  // kept open: SDL loads the same one
  if (!alsa) return;
  auto set_handler = reinterpret_cast<int (*)(Handler)>(dlsym(alsa, "snd_lib_error_set_handler"));
  if (set_handler) set_handler(dso_alsa_quiet);
}

void dso_no_device() {
  std::fprintf(stderr, "Krovane: no sound device (%s): the game plays without sound\n",
               SDL_GetError());
}

// An audio device is tried only where a display is wanted; tests run with
// KROVANE_DISPLAY=0 and never touch the machine's sound card.
void dso_open_device() {
  if (!PLAT_devices_wanted()) return;
  dso_quiet_alsa();
  if (!SDL_WasInit(SDL_INIT_AUDIO) && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    dso_no_device();
    return;
  }
  SDL_AudioSpec want{};
  want.freq = DSO_RATE;
  want.format = AUDIO_S16LSB;
  want.channels = 2;
  want.samples = 1024;
  SDL_AudioSpec have{};
  dso.sdl_device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (dso.sdl_device)
    SDL_PauseAudioDevice(dso.sdl_device, 0);
  else
    dso_no_device();
}
void dso_close_device() {
  if (dso.sdl_device) SDL_CloseAudioDevice(dso.sdl_device);
  dso.sdl_device = 0;
}
void dso_sdl_queue(const int16_t *s, int frames) {
  if (dso.sdl_device) SDL_QueueAudio(dso.sdl_device, s, uint32_t(frames) * 4);
}
uint64_t dso_sdl_queued() {
  return dso.sdl_device ? SDL_GetQueuedAudioSize(dso.sdl_device) / 4 : 0;
}
#else
void dso_open_device() {}
void dso_close_device() {}
void dso_sdl_queue(const int16_t *, int) {}
uint64_t dso_sdl_queued() { return 0; }
#endif

bool dso_device_open() {
#ifdef KRV_DSOUND_HAVE_SDL
  if (dso.sdl_device) return true;
#endif
  return dso.fake_device != 0;
}

// Frames the device holds and has not played yet, at stream frame `now`.
uint64_t dso_device_queued(uint64_t now) {
  if (dso.fake_device) return dso.fake_device_end > now ? dso.fake_device_end - now : 0;
  return dso_sdl_queued();
}

void dso_queue(const int16_t *s, int frames, uint64_t now) {
  dso.device_frames += uint64_t(frames);
  if (dso.fake_device) {
    dso.fake_device_end = (dso.fake_device_end > now ? dso.fake_device_end : now) + uint64_t(frames);
    return;
  }
  dso_sdl_queue(s, frames);
}

int16_t dso_clamp(double v) {
  if (v > 32767.0) return 32767;
  if (v < -32768.0) return -32768;
  return int16_t(std::lrint(v));
}

// Mixes `frames` frames; the first `stale` of them do not go to the device.
void dso_mix_chunk(int frames, int stale, uint64_t now) {
  std::memset(dso.acc, 0, sizeof(int32_t) * 2 * frames);
  for (int line = 0; line < DSO_LINE_COUNT; line++) {
    std::memset(dso.line_acc, 0, sizeof(int32_t) * 2 * frames);
    int any = 0;
    for (int i = 0; i < dso.source_count; i++) {
      if (dso.sources[i].line != line) continue;
      dso.sources[i].fn(dso.line_acc, frames, dso.sources[i].user);
      any = 1;
    }
    if (!any) continue;
    double g = dso.gain[line];
    for (int i = 0; i < 2 * frames; i++) dso.acc[i] += int32_t(std::lrint(dso.line_acc[i] * g));
  }
  for (int i = 0; i < frames; i++) {
    const double left = dso.acc[2 * i], right = dso.acc[2 * i + 1];
    const double peak = std::fmax(std::fabs(left), std::fabs(right));
    double g = dso.limit_gain + (1.0 - dso.limit_gain) * DSO_LIMIT_RELEASE;
    if (g > 0.9999) g = 1.0;
    if (peak * g > DSO_CEILING) g = DSO_CEILING / peak;
    dso.limit_gain = g;
    dso.out[2 * i] = dso_clamp(g == 1.0 ? left : left * g);
    dso.out[2 * i + 1] = dso_clamp(g == 1.0 ? right : right * g);
  }
  if (dso.dump) {
    uint8_t bytes[DSO_CHUNK * 4];
    for (int i = 0; i < 2 * frames; i++) dso_put16(bytes + 2 * i, uint16_t(dso.out[i]));
    std::fwrite(bytes, 1, size_t(frames) * 4, dso.dump);
    dso.dump_bytes += uint64_t(frames) * 4;
  }
  if (dso.capture) dso.captured.insert(dso.captured.end(), dso.out, dso.out + 2 * frames);
  if (stale < frames && dso_device_open()) dso_queue(dso.out + 2 * stale, frames - stale, now);
  dso.frames += uint64_t(frames);
}

}  // namespace

void DSO_open() {
  if (dso.open) return;
  static bool closes_at_exit = (std::atexit(DSO_close) == 0);  // the dump gets its last samples
  (void)closes_at_exit;
  dso.open = 1;
  dso.origin_ticks = PLAT_clock_ticks();
  dso.frames = 0;
  dso_open_dump();
  dso_open_device();
  PLAT_set_audio_pump(DSO_pump);
}

void DSO_pump() {
  if (!dso.open) return;
  uint64_t elapsed = PLAT_clock_ticks() - dso.origin_ticks;
  uint64_t target = (unsigned __int128)elapsed * DSO_RATE / PLAT_CLOCK_FREQUENCY;
  if (target <= dso.frames) return;
  uint64_t todo = target - dso.frames;
  // A clock that jumped far ahead (a stopped process, a test's stepping
  // clock handed back to the real one) is not caught up sample by sample:
  // like a starved card the output skips what it missed beyond a minute.
  constexpr uint64_t DSO_MAX_CATCH_UP = uint64_t(DSO_RATE) * 60;
  if (todo > DSO_MAX_CATCH_UP) {
    dso.frames = target - DSO_MAX_CATCH_UP;
    todo = DSO_MAX_CATCH_UP;
  }
  // The device starts on this stretch once what it holds has played: what
  // would reach the ear more than the allowed lag after its time is stale.
  uint64_t stale = 0;
  if (dso_device_open()) {
    uint64_t lag = dso_device_queued(target) + todo;
    if (lag > DSO_DEVICE_MAX_LAG) stale = lag - DSO_DEVICE_LEAD < todo ? lag - DSO_DEVICE_LEAD : todo;
  }
  while (todo > 0) {
    int n = todo > uint64_t(DSO_CHUNK) ? DSO_CHUNK : int(todo);
    int skip = stale > uint64_t(n) ? n : int(stale);
    dso_mix_chunk(n, skip, target);
    stale -= uint64_t(skip);
    todo -= uint64_t(n);
  }
  dso_dump_sizes();
}

void DSO_add_source(DSO_Line line, DSO_source_fn fn, void *user) {
  DSO_open();
  DSO_pump();
  for (int i = 0; i < dso.source_count; i++)
    if (dso.sources[i].fn == fn && dso.sources[i].user == user) return;
  if (dso.source_count >= DSO_MAX_SOURCES) return;
  dso.sources[dso.source_count++] = DSO_Source{line, fn, user};
}

void DSO_remove_source(DSO_source_fn fn, void *user) {
  DSO_pump();
  for (int i = 0; i < dso.source_count; i++) {
    if (dso.sources[i].fn != fn || dso.sources[i].user != user) continue;
    for (int j = i + 1; j < dso.source_count; j++) dso.sources[j - 1] = dso.sources[j];
    dso.source_count--;
    return;
  }
}

void DSO_set_line_gain(DSO_Line line, double gain) {
  DSO_pump();
  if (gain < 0) gain = 0;
  if (gain > 1) gain = 1;
  dso.gain[line] = gain;
}

double DSO_line_gain(DSO_Line line) { return dso.gain[line]; }

void DSO_close() {
  if (!dso.open) return;
  DSO_pump();
  dso_dump_sizes();
  if (dso.dump) std::fclose(dso.dump);
  dso.dump = nullptr;
  dso_close_device();
  PLAT_set_audio_pump(nullptr);
  dso.open = 0;
}

void DSO_test_reset() {
  DSO_close();
  dso.source_count = 0;
  dso.gain[0] = dso.gain[1] = 1.0;
  dso.limit_gain = 1.0;
  dso.capture = 0;
  dso.captured.clear();
  dso.frames = 0;
  dso.fake_device = 0;
  dso.fake_device_end = 0;
  dso.device_frames = 0;
}

void DSO_test_fake_device(bool on) {
  dso.fake_device = on ? 1 : 0;
  dso.fake_device_end = dso.frames;
  dso.device_frames = 0;
}
uint64_t DSO_test_device_frames() { return dso.device_frames; }
uint64_t DSO_test_device_queued() {
  uint64_t now = (unsigned __int128)(PLAT_clock_ticks() - dso.origin_ticks) * DSO_RATE / PLAT_CLOCK_FREQUENCY;
  return dso_device_queued(now);
}

void DSO_test_capture(bool on) {
  DSO_pump();
  if (on) dso.captured.clear();
  dso.capture = on ? 1 : 0;
}
const std::vector<int16_t> &DSO_test_captured() {
  DSO_pump();
  return dso.captured;
}
uint64_t DSO_test_frames_mixed() {
  DSO_pump();
  return dso.frames;
}
