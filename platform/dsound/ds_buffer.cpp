// Sound buffer methods and the mixing of playing buffers into the stream.
#include <cmath>
#include <cstring>

#include "ds_local.h"
#include "ds_output.h"

// Turns the bytes and settings of sound buffers into a stereo stream, and checks the calls that
// change them. ds_mix_buffers walks the list that starts at ds_first_buffer and adds each playing
// buffer into the caller's accumulator; the methods set the playing, looping, position, volume,
// pan and frequency fields that this mixing reads. Methods that change or report playback call
// DSO_pump first, so whatever it mixes still uses the settings from before the call. Most methods
// carry one result through their checks: the injected failure comes first, later checks run only
// while it is DS_OK, and the outcome is logged.
IDirectSoundBuffer *ds_first_buffer();

namespace {

DWORD ds_frames(const IDirectSoundBuffer *b) {
  return DWORD(b->samples->bytes.size() / b->format.nBlockAlign);
}

// Hundredths of a decibel to an amplitude factor; -10000 is silence.
double ds_gain(LONG hundredths) {
  // Dividing by 2000 combines hundredths with 20 dB per factor of ten: -2000 gives 0.1 and -600
  // about 0.5. The floor is handled apart because the power would give 0.00001 there, not zero.
  if (hundredths <= DSBVOLUME_MIN) return 0.0;
  return std::pow(10.0, double(hundredths) / 2000.0);
}

// Channel c of frame f of a buffer of CHANNELS channels of BITS bits, as a
// 16-bit value.
template <int BITS, int CHANNELS>
inline int32_t ds_sample(const uint8_t *data, DWORD f, int c) {
  const uint8_t *p = data + size_t(f) * size_t(CHANNELS * BITS / 8) + size_t(c * BITS / 8);
  // 8-bit samples are unsigned around 128, so 0 becomes -32768, 128 becomes 0 and 255 becomes
  // 32512. 16-bit samples are read low byte first, and the cast to int16_t restores the sign.
  if constexpr (BITS == 8) return (int32_t(p[0]) - 128) << 8;
  return int16_t(uint16_t(p[0] | (p[1] << 8)));
}

// Mixes `frames` frames of b into the stereo accumulator from b->position
// onward, stepping by the buffer's rate; the format is fixed per call, so
// each frame reads its samples without asking again.
template <int BITS, int CHANNELS>
void ds_mix_format(IDirectSoundBuffer *b, DWORD n, int32_t *acc, int frames, double gl, double gr) {
  const uint8_t *data = b->samples->bytes.data();
  // Source frames per output frame: a buffer at half of DSO_RATE steps by 0.5, so each of its
  // frames spans two output frames.
  const double step = double(b->frequency) / DSO_RATE;
  double pos = b->position;
  for (int i = 0; i < frames; i++) {
    if (pos >= n) {
      if (!b->looping) {
        b->playing = 0;
        pos = 0;
        break;
      }
      // Keeps the fraction across the loop point: with 100 frames, 100.5 continues at 0.5. fmod
      // also copes with a step longer than the whole buffer.
      pos = std::fmod(pos, double(n));
    }
    DWORD f0 = DWORD(pos);
    double frac = pos - f0;
    // The neighbour for interpolation. After the last frame it is frame 0 when looping, which
    // joins the ends, and otherwise the last frame itself, so nothing is read past the data.
    DWORD f1 = f0 + 1 < n ? f0 + 1 : (b->looping ? 0 : f0);
    for (int c = 0; c < 2; c++) {
      const int from = CHANNELS == 1 ? 0 : c;
      double s0 = ds_sample<BITS, CHANNELS>(data, f0, from), s1 = ds_sample<BITS, CHANNELS>(data, f1, from);
      // At position 2.5 this is the mean of frames 2 and 3.
      double s = s0 + (s1 - s0) * frac;
      acc[2 * i + c] += int32_t(std::lrint(s * (c == 0 ? gl : gr)));
    }
    pos += step;
  }
  // Catches a buffer that ends exactly with this block, so it counts as stopped now and not only
  // at the next mix. Position returns to 0, so another Play starts from the beginning.
  if (b->playing && pos >= n && !b->looping) {
    b->playing = 0;
    pos = 0;
  }
  b->position = pos;
}

void ds_mix_one(IDirectSoundBuffer *b, int32_t *acc, int frames) {
  DWORD n = ds_frames(b);
  // An empty buffer must stop here, since fmod by zero frames would turn the position into NaN.
  if (n == 0) {
    b->playing = 0;
    return;
  }
  double g = ds_gain(b->volume);
  // Pan only weakens the opposite side: a pan of 600 leaves the right at full gain and brings the
  // left to about half.
  double gl = g * (b->pan > 0 ? ds_gain(-b->pan) : 1.0);
  double gr = g * (b->pan < 0 ? ds_gain(b->pan) : 1.0);
  const bool eight = b->format.wBitsPerSample == 8;
  if (b->format.nChannels == 1)
    (eight ? ds_mix_format<8, 1> : ds_mix_format<16, 1>)(b, n, acc, frames, gl, gr);
  else
    (eight ? ds_mix_format<8, 2> : ds_mix_format<16, 2>)(b, n, acc, frames, gl, gr);
}

}  // namespace

// Adds to acc without clearing or clamping it. A buffer that has run out stays in the list,
// silent, until its last Release.
void ds_mix_buffers(int32_t *acc, int frames, void *) {
  for (IDirectSoundBuffer *b = ds_first_buffer(); b; b = b->next)
    if (b->playing && !b->primary) ds_mix_one(b, acc, frames);
}

DWORD IDirectSoundBuffer::AddRef() { return DWORD(++refs); }

// The order matters for a secondary buffer: it leaves the mixer's list before its samples may go,
// and the samples go only with the last duplicate using them. A primary is not in that list and
// has no samples.
DWORD IDirectSoundBuffer::Release() {
  int left = --refs;
  if (!primary) ds_log("Release()=%d", left);
  if (left > 0) return DWORD(left);
  if (!primary) {
    DSO_pump();
    ds_unlink(this);
    if (--samples->refs <= 0) delete samples;
  }
  delete this;
  return 0;
}

HRESULT IDirectSoundBuffer::GetCaps(void *) { return DS_OK; }

// Only the primary accepts a format, and the mixing here does not read it: buffers are resampled
// to DSO_RATE whatever is set. GetFormat and GetFrequency report it back.
HRESULT IDirectSoundBuffer::SetFormat(const WAVEFORMATEX *fmt) {
  HRESULT r = ds_injected("SetFormat");
  if (r == DS_OK && !primary) r = DSERR_INVALIDCALL;
  if (r == DS_OK && (!fmt || fmt->wFormatTag != WAVE_FORMAT_PCM || fmt->nChannels < 1 ||
                     fmt->nChannels > 2 || (fmt->wBitsPerSample != 8 && fmt->wBitsPerSample != 16) ||
                     fmt->nBlockAlign != fmt->nChannels * fmt->wBitsPerSample / 8))
    r = DSERR_BADFORMAT;
  if (r == DS_OK) format = *fmt;
  ds_log("SetFormat(ch=%u,rate=%u,bits=%u,align=%u,avg=%u)=%#x", fmt ? unsigned(fmt->nChannels) : 0u,
         fmt ? unsigned(fmt->nSamplesPerSec) : 0u, fmt ? unsigned(fmt->wBitsPerSample) : 0u,
         fmt ? unsigned(fmt->nBlockAlign) : 0u, fmt ? unsigned(fmt->nAvgBytesPerSec) : 0u,
         unsigned(r));
  return r;
}

HRESULT IDirectSoundBuffer::GetFormat(WAVEFORMATEX *fmt, DWORD size, DWORD *written) {
  if (!fmt || size < sizeof(WAVEFORMATEX)) return DSERR_INVALIDPARAM;
  *fmt = format;
  if (written) *written = sizeof(WAVEFORMATEX);
  return DS_OK;
}

// A static buffer is locked from `offset` for `bytes`; a span that runs
// past the end continues at the start in the second part.
HRESULT IDirectSoundBuffer::Lock(DWORD offset, DWORD bytes, void **part1, DWORD *bytes1,
                                 void **part2, DWORD *bytes2, DWORD flags) {
  HRESULT r = ds_injected("Lock");
  DWORD size = primary ? 0 : DWORD(samples->bytes.size());
  // The entire-buffer flag wins over the write cursor flag, and both replace the offset passed in.
  if (flags & DSBLOCK_ENTIREBUFFER) {
    offset = 0;
    bytes = size;
  } else if (flags & DSBLOCK_FROMWRITECURSOR) {
    offset = DWORD(position) * format.nBlockAlign;
  }
  if (r == DS_OK && (primary || locked)) r = DSERR_INVALIDCALL;
  if (r == DS_OK && (!part1 || !bytes1 || offset >= size || bytes == 0 || bytes > size))
    r = DSERR_INVALIDPARAM;
  if (r == DS_OK) {
    uint8_t *base = samples->bytes.data();
    // With 1000 bytes, offset 900 and 300 wanted, part one is 100 bytes at 900 and part two 200
    // bytes at the start. The checks above ensure offset < size, so the subtraction cannot wrap.
    DWORD first = bytes <= size - offset ? bytes : size - offset;
    *part1 = base + offset;
    *bytes1 = first;
    if (part2) *part2 = first < bytes ? base : nullptr;
    if (bytes2) *bytes2 = bytes - first;
    locked = 1;
  }
  ds_log("Lock(%u,%u)=%#x", unsigned(offset), unsigned(bytes), unsigned(r));
  return r;
}

HRESULT IDirectSoundBuffer::Unlock(void *part1, DWORD bytes1, void *part2, DWORD bytes2) {
  HRESULT r = ds_injected("Unlock");
  if (r == DS_OK && !locked) r = DSERR_INVALIDCALL;
  if (r == DS_OK) {
    // A primary never gets here, because Lock refuses it and so never sets locked; samples
    // therefore exists.
    const uint8_t *base = samples->bytes.data();
    size_t size = samples->bytes.size();
    const uint8_t *p1 = static_cast<const uint8_t *>(part1);
    if (!p1 || p1 < base || p1 + bytes1 > base + size) r = DSERR_INVALIDPARAM;
    // Lock only ever continues at the start of the data, so a second part must begin exactly
    // there.
    if (part2 && (part2 != base || bytes2 > size)) r = DSERR_INVALIDPARAM;
  }
  // Wrong pointers still end the lock, while an injected failure with another code leaves it held.
  if (r == DS_OK || r == DSERR_INVALIDPARAM) locked = 0;
  ds_log("Unlock(%u,%u)=%#x", unsigned(bytes1), unsigned(bytes2), unsigned(r));
  return r;
}

// Position is left alone, so playing after Stop resumes where it stopped, and calling this on a
// playing buffer only changes its looping. The primary accepts the call without effect.
HRESULT IDirectSoundBuffer::Play(DWORD, DWORD, DWORD flags) {
  HRESULT r = ds_injected("Play");
  if (r == DS_OK && !primary) {
    DSO_pump();
    playing = 1;
    looping = (flags & DSBPLAY_LOOPING) ? 1 : 0;
  }
  ds_log("Play(%s)=%#x", (flags & DSBPLAY_LOOPING) ? "loop" : "once", unsigned(r));
  return r;
}

HRESULT IDirectSoundBuffer::Stop() {
  HRESULT r = ds_injected("Stop");
  if (r == DS_OK && !primary) {
    DSO_pump();
    playing = 0;
  }
  ds_log("Stop()=%#x", unsigned(r));
  return r;
}

HRESULT IDirectSoundBuffer::GetStatus(DWORD *status) {
  HRESULT r = ds_injected("GetStatus");
  if (r == DS_OK && !status) r = DSERR_INVALIDPARAM;
  if (r == DS_OK) {
    // A one-shot buffer may reach its end during this pump, so the flags are read after it.
    DSO_pump();
    *status = primary ? DSBSTATUS_PLAYING
                      : (playing ? DSBSTATUS_PLAYING | (looping ? DSBSTATUS_LOOPING : 0) : 0);
  }
  return r;
}

HRESULT IDirectSoundBuffer::GetFrequency(DWORD *hz) {
  if (!hz) return DSERR_INVALIDPARAM;
  *hz = primary ? format.nSamplesPerSec : frequency;
  return DS_OK;
}

HRESULT IDirectSoundBuffer::SetFrequency(DWORD hz) {
  HRESULT r = ds_injected("SetFrequency");
  if (r == DS_OK && (primary || !(flags & DSBCAPS_CTRLFREQUENCY))) r = DSERR_INVALIDCALL;
  // Replaced before the range check and the log, so the log shows the restored rate, not 0.
  if (r == DS_OK && hz == 0) hz = format.nSamplesPerSec;  // 0 restores the original rate
  if (r == DS_OK && (hz < DSBFREQUENCY_MIN || hz > DSBFREQUENCY_MAX)) r = DSERR_INVALIDPARAM;
  if (r == DS_OK) {
    DSO_pump();
    frequency = hz;
  }
  ds_log("SetFrequency(%u)=%#x", unsigned(hz), unsigned(r));
  return r;
}

HRESULT IDirectSoundBuffer::GetVolume(LONG *v) {
  if (!v) return DSERR_INVALIDPARAM;
  *v = volume;
  return DS_OK;
}

HRESULT IDirectSoundBuffer::SetVolume(LONG v) {
  HRESULT r = ds_injected("SetVolume");
  // Control must have been requested in the creation flags, which duplicates inherit.
  if (r == DS_OK && !(flags & DSBCAPS_CTRLVOLUME)) r = DSERR_INVALIDCALL;
  if (r == DS_OK && (v < DSBVOLUME_MIN || v > DSBVOLUME_MAX)) r = DSERR_INVALIDPARAM;
  if (r == DS_OK) {
    DSO_pump();
    volume = v;
  }
  ds_log("SetVolume(%d)=%#x", int(v), unsigned(r));
  return r;
}

HRESULT IDirectSoundBuffer::GetPan(LONG *p) {
  if (!p) return DSERR_INVALIDPARAM;
  *p = pan;
  return DS_OK;
}

HRESULT IDirectSoundBuffer::SetPan(LONG p) {
  HRESULT r = ds_injected("SetPan");
  if (r == DS_OK && !(flags & DSBCAPS_CTRLPAN)) r = DSERR_INVALIDCALL;
  if (r == DS_OK && (p < DSBPAN_LEFT || p > DSBPAN_RIGHT)) r = DSERR_INVALIDPARAM;
  if (r == DS_OK) {
    DSO_pump();
    pan = p;
  }
  ds_log("SetPan(%d)=%#x", int(p), unsigned(r));
  return r;
}

HRESULT IDirectSoundBuffer::GetCurrentPosition(DWORD *play, DWORD *write) {
  if (primary) return DSERR_INVALIDCALL;
  DSO_pump();
  // Drops the fraction of a frame: position 10.7 with 4-byte frames gives 40. Play and write
  // cursors are reported as the same place.
  DWORD at = DWORD(position) * format.nBlockAlign;
  if (play) *play = at;
  if (write) *write = at;
  return DS_OK;
}

HRESULT IDirectSoundBuffer::SetCurrentPosition(DWORD pos) {
  if (primary || pos >= samples->bytes.size()) return DSERR_INVALIDPARAM;
  DSO_pump();
  // Integer division rounds down to a whole frame: byte 7 with 4-byte frames is frame 1.
  position = double(pos / format.nBlockAlign);
  return DS_OK;
}
