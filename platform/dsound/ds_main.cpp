// The DirectSound device object, buffer creation and duplication, the call
// log and failure injection.
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "ds_local.h"
#include "ds_output.h"
#include "dsound_testhooks.h"

namespace {

// Creates the device and its buffers, and keeps the global call log, the failures to inject and
// the linked list of live secondary buffers. DirectSoundCreate opens the output and registers
// ds_mix_buffers as its wave source; CreateSoundBuffer and DuplicateSoundBuffer then link new
// buffers into the list that this source walks, and a buffer's last Release unlinks it. Creating
// calls ask ds_injected first and log their result, so tests can force a failure by name and read
// back what happened.
struct DS_Failure {
  HRESULT result;
  int count;
};

std::vector<std::string> ds_calls;
std::map<std::string, DS_Failure> ds_failures;
IDirectSoundBuffer *ds_buffers;  // live secondary buffers

// A format the mixer can read: PCM, 1 or 2 channels, 8 or 16 bits, a rate
// in DirectSound's range and the block alignment those imply.
bool ds_format_ok(const WAVEFORMATEX *f) {
  if (!f || f->wFormatTag != WAVE_FORMAT_PCM) return false;
  if (f->nChannels != 1 && f->nChannels != 2) return false;
  if (f->wBitsPerSample != 8 && f->wBitsPerSample != 16) return false;
  if (f->nSamplesPerSec < DSBFREQUENCY_MIN || f->nSamplesPerSec > DSBFREQUENCY_MAX) return false;
  return f->nBlockAlign == f->nChannels * f->wBitsPerSample / 8;
}

IDirectSoundBuffer *ds_new_buffer() {
  IDirectSoundBuffer *b = new IDirectSoundBuffer{};
  b->refs = 1;
  b->volume = 0;
  b->pan = 0;
  return b;
}

}  // namespace

// A line longer than 255 characters is cut to fit the buffer.
void ds_log(const char *fmt, ...) {
  char line[256];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(line, sizeof line, fmt, ap);
  va_end(ap);
  ds_calls.emplace_back(line);
}

// Each matching call uses up one count: with a count of 2 the next two calls fail and the third
// goes through. A used-up entry stays in the map but has no effect.
HRESULT ds_injected(const char *name) {
  auto it = ds_failures.find(name);
  if (it == ds_failures.end() || it->second.count <= 0) return DS_OK;
  it->second.count--;
  return it->second.result;
}

void ds_link(IDirectSoundBuffer *b) {
  b->next = ds_buffers;
  ds_buffers = b;
}

void ds_unlink(IDirectSoundBuffer *b) {
  // p points at the link that leads to the current buffer, so removing the head needs no special
  // case. A buffer that is not in the list changes nothing.
  for (IDirectSoundBuffer **p = &ds_buffers; *p; p = &(*p)->next) {
    if (*p != b) continue;
    *p = b->next;
    return;
  }
}

int ds_live_count() {
  int n = 0;
  for (IDirectSoundBuffer *b = ds_buffers; b; b = b->next) n++;
  return n;
}

IDirectSoundBuffer *ds_first_buffer() { return ds_buffers; }

HRESULT DirectSoundCreate(const GUID *device, IDirectSound **out, void *outer) {
  HRESULT r = ds_injected("DirectSoundCreate");
  if (r == DS_OK && (!out || outer)) r = DSERR_INVALIDPARAM;
  if (r != DS_OK) {
    // The caller's pointer is nulled on failure, so it cannot be mistaken for a device.
    if (out) *out = nullptr;
    ds_log("DirectSoundCreate(%s)=%#x", device ? "guid" : "default", unsigned(r));
    return r;
  }
  IDirectSound *ds = new IDirectSound{};
  ds->refs = 1;
  *out = ds;
  DSO_open();
  DSO_add_source(DSO_LINE_WAVE, ds_mix_buffers, nullptr);
  ds_log("DirectSoundCreate(%s)=0", device ? "guid" : "default");
  return DS_OK;
}

DWORD IDirectSound::AddRef() { return DWORD(++refs); }

// The device gives up only its own reference to the primary; a caller still holding one keeps that
// buffer alive. Secondary buffers are not touched and stay in the mixer's list until they are
// released themselves.
DWORD IDirectSound::Release() {
  int left = --refs;
  ds_log("IDirectSound::Release()=%d", left);
  if (left > 0) return DWORD(left);
  if (primary) primary->Release();
  delete this;
  return 0;
}

HRESULT IDirectSound::SetCooperativeLevel(HWND hwnd, DWORD level) {
  HRESULT r = ds_injected("SetCooperativeLevel");
  if (r == DS_OK && (level < DSSCL_NORMAL || level > DSSCL_WRITEPRIMARY)) r = DSERR_INVALIDPARAM;
  if (r == DS_OK) {
    window = hwnd;
    coop = level;
  }
  ds_log("SetCooperativeLevel(%u)=%#x", unsigned(level), unsigned(r));
  return r;
}

HRESULT IDirectSound::CreateSoundBuffer(const DSBUFFERDESC *desc, IDirectSoundBuffer **out,
                                        void *outer) {
  HRESULT r = ds_injected("CreateSoundBuffer");
  if (out) *out = nullptr;
  if (r == DS_OK && (!desc || !out || outer || desc->dwSize < sizeof(DSBUFFERDESC)))
    r = DSERR_INVALIDPARAM;
  bool want_primary = r == DS_OK && (desc->dwFlags & DSBCAPS_PRIMARYBUFFER);
  if (r == DS_OK && !want_primary) {
    // The format is checked first because the size test reads its block alignment. With 4-byte
    // frames, 1000 bytes pass as 250 frames and 1002 are refused, so a buffer holds whole frames
    // only.
    if (!ds_format_ok(desc->lpwfxFormat)) r = DSERR_BADFORMAT;
    else if (desc->dwBufferBytes < 4 || desc->dwBufferBytes > 0x0FFFFFFF ||
             desc->dwBufferBytes % desc->lpwfxFormat->nBlockAlign)
      r = DSERR_INVALIDPARAM;
  }
  if (r != DS_OK) {
    ds_log("CreateSoundBuffer(flags=%#x,bytes=%u)=%#x", desc ? unsigned(desc->dwFlags) : 0u,
           desc ? unsigned(desc->dwBufferBytes) : 0u, unsigned(r));
    return r;
  }
  IDirectSoundBuffer *b = ds_new_buffer();
  b->flags = desc->dwFlags;
  if (want_primary) {
    // One primary buffer per device; asking again hands out the same one.
    if (primary) {
      // The new buffer was not linked and has no samples yet, so a plain delete is enough. The
      // caller gets a reference of its own to the existing primary.
      delete b;
      primary->AddRef();
      *out = primary;
      ds_log("CreateSoundBuffer(primary)=0");
      return DS_OK;
    }
    b->primary = 1;
    // The starting format until SetFormat replaces it: 22050 frames of 4 bytes make 88200 bytes
    // per second.
    b->format = WAVEFORMATEX{WAVE_FORMAT_PCM, 2, 22050, 88200, 4, 16, 0};
    b->refs = 2;  // the device keeps one reference
    primary = b;
    *out = b;
    ds_log("CreateSoundBuffer(primary)=0");
    return DS_OK;
  }
  b->format = *desc->lpwfxFormat;
  b->format.cbSize = 0;
  b->frequency = b->format.nSamplesPerSec;
  // Filled with silence, which is 128 for unsigned 8-bit samples and 0 for 16-bit ones. The count
  // of 1 is this buffer's own share.
  b->samples = new DS_Samples{1, std::vector<uint8_t>(desc->dwBufferBytes,
                                                      b->format.wBitsPerSample == 8 ? 128 : 0)};
  // Pumped before linking, so mixing done by this call does not see the new buffer yet.
  DSO_pump();
  ds_link(b);
  *out = b;
  ds_log("CreateSoundBuffer(flags=%#x,bytes=%u,ch=%u,rate=%u,bits=%u)=0", unsigned(desc->dwFlags),
         unsigned(desc->dwBufferBytes), unsigned(b->format.nChannels),
         unsigned(b->format.nSamplesPerSec), unsigned(b->format.wBitsPerSample));
  return DS_OK;
}

// The copy shares the sample bytes, so data written through one is heard in both. Rate, volume and
// pan are copied as they are now and can then change separately; playing state and position are
// not taken over.
HRESULT IDirectSound::DuplicateSoundBuffer(IDirectSoundBuffer *original,
                                           IDirectSoundBuffer **out) {
  HRESULT r = ds_injected("DuplicateSoundBuffer");
  if (out) *out = nullptr;
  if (r == DS_OK && (!original || !out || original->primary)) r = DSERR_INVALIDCALL;
  if (r != DS_OK) {
    ds_log("DuplicateSoundBuffer()=%#x", unsigned(r));
    return r;
  }
  IDirectSoundBuffer *b = ds_new_buffer();
  b->flags = original->flags;
  b->format = original->format;
  b->frequency = original->frequency;
  b->volume = original->volume;
  b->pan = original->pan;
  b->samples = original->samples;
  // Balanced by the decrement in the buffer's Release, so the original may be released before its
  // duplicates.
  b->samples->refs++;
  DSO_pump();
  ds_link(b);
  *out = b;
  ds_log("DuplicateSoundBuffer()=0");
  return DS_OK;
}

// Test hooks.

const std::vector<std::string> &DS_test_log() { return ds_calls; }
void DS_test_clear_log() { ds_calls.clear(); }
// The name must equal the string given to ds_injected, such as "Lock", without arguments. Setting
// it again replaces the earlier result and count.
void DS_test_fail(const char *name, HRESULT result, int count) {
  ds_failures[name] = DS_Failure{result, count};
}
void DS_test_capture(bool on) { DSO_test_capture(on); }
const std::vector<int16_t> &DS_test_captured() { return DSO_test_captured(); }
uint64_t DS_test_frames_mixed() { return DSO_test_frames_mixed(); }
void DS_test_fake_device(bool on) { DSO_test_fake_device(on); }
uint64_t DS_test_device_frames() { return DSO_test_device_frames(); }
uint64_t DS_test_device_queued() { return DSO_test_device_queued(); }
// Duplicates count one each; the primary is not included, as it is never linked.
int DS_test_live_buffers() { return ds_live_count(); }
// Buffers that are still alive stay linked, so the live count carries over a reset.
void DS_test_reset() {
  DSO_test_reset();
  ds_calls.clear();
  ds_failures.clear();
}
