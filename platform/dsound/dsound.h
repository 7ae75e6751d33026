// DirectSound as the game uses it: one device object, a primary buffer
// whose format is recorded, and static secondary buffers of 8 or 16 bits,
// mono or stereo, at any rate. Buffers are mixed into one 22050 Hz 16-bit
// stereo stream (ds_output.h) that goes to an SDL2 audio device when one
// opens, and otherwise advances with the platform clock. Interfaces are
// records with the methods used. Test hooks are in dsound_testhooks.h.
#pragma once

#include <cstdint>

#include "win32.h"

struct GUID;
struct DS_Samples;

typedef int32_t HRESULT;

constexpr HRESULT DS_OK = 0;
constexpr HRESULT DSERR_GENERIC = HRESULT(0x80004005u);
constexpr HRESULT DSERR_INVALIDPARAM = HRESULT(0x80070057u);
constexpr HRESULT DSERR_OUTOFMEMORY = HRESULT(0x8007000Eu);
constexpr HRESULT DSERR_NODRIVER = HRESULT(0x88780078u);
constexpr HRESULT DSERR_UNSUPPORTED = HRESULT(0x80004001u);
constexpr HRESULT DSERR_INVALIDCALL = HRESULT(0x88780032u);
constexpr HRESULT DSERR_BADFORMAT = HRESULT(0x88780064u);
constexpr HRESULT DSERR_PRIOLEVELNEEDED = HRESULT(0x88780046u);

constexpr DWORD DSSCL_NORMAL = 1;
constexpr DWORD DSSCL_PRIORITY = 2;
constexpr DWORD DSSCL_EXCLUSIVE = 3;
constexpr DWORD DSSCL_WRITEPRIMARY = 4;

constexpr DWORD DSBCAPS_PRIMARYBUFFER = 0x1;
constexpr DWORD DSBCAPS_STATIC = 0x2;
constexpr DWORD DSBCAPS_LOCHARDWARE = 0x4;
constexpr DWORD DSBCAPS_LOCSOFTWARE = 0x8;
constexpr DWORD DSBCAPS_CTRLFREQUENCY = 0x20;
constexpr DWORD DSBCAPS_CTRLPAN = 0x40;
constexpr DWORD DSBCAPS_CTRLVOLUME = 0x80;

constexpr DWORD DSBPLAY_LOOPING = 0x1;
constexpr DWORD DSBSTATUS_PLAYING = 0x1;
constexpr DWORD DSBSTATUS_BUFFERLOST = 0x2;
constexpr DWORD DSBSTATUS_LOOPING = 0x4;

constexpr DWORD DSBLOCK_FROMWRITECURSOR = 0x1;
constexpr DWORD DSBLOCK_ENTIREBUFFER = 0x2;

constexpr LONG DSBVOLUME_MIN = -10000;
constexpr LONG DSBVOLUME_MAX = 0;
constexpr LONG DSBPAN_LEFT = -10000;
constexpr LONG DSBPAN_RIGHT = 10000;
constexpr DWORD DSBFREQUENCY_MIN = 100;
constexpr DWORD DSBFREQUENCY_MAX = 100000;

constexpr uint16_t WAVE_FORMAT_PCM = 1;

struct WAVEFORMATEX {
  uint16_t wFormatTag;
  uint16_t nChannels;
  DWORD nSamplesPerSec;
  DWORD nAvgBytesPerSec;
  uint16_t nBlockAlign;
  uint16_t wBitsPerSample;
  uint16_t cbSize;
};

// The caller sets dwSize to sizeof(DSBUFFERDESC).
struct DSBUFFERDESC {
  DWORD dwSize;
  DWORD dwFlags;
  DWORD dwBufferBytes;
  DWORD dwReserved;
  WAVEFORMATEX *lpwfxFormat;
};

struct IDirectSoundBuffer {
  int refs;
  int primary;
  DWORD flags;
  WAVEFORMATEX format;     // primary: the format set; secondary: its samples
  DS_Samples *samples;     // shared with duplicates; null for the primary
  DWORD frequency;
  LONG volume;             // hundredths of a decibel, -10000..0
  LONG pan;                // hundredths of a decibel, negative to the left
  int playing;
  int looping;
  double position;         // in sample frames of the source
  int locked;
  IDirectSoundBuffer *next;  // list of live buffers the mixer walks

  DWORD AddRef();
  DWORD Release();
  HRESULT GetCaps(void *caps);
  HRESULT SetFormat(const WAVEFORMATEX *fmt);
  HRESULT GetFormat(WAVEFORMATEX *fmt, DWORD size, DWORD *written);
  HRESULT Lock(DWORD offset, DWORD bytes, void **part1, DWORD *bytes1, void **part2,
               DWORD *bytes2, DWORD flags);
  HRESULT Unlock(void *part1, DWORD bytes1, void *part2, DWORD bytes2);
  HRESULT Play(DWORD reserved1, DWORD priority, DWORD flags);
  HRESULT Stop();
  HRESULT GetStatus(DWORD *status);
  HRESULT GetFrequency(DWORD *hz);
  HRESULT SetFrequency(DWORD hz);
  HRESULT GetVolume(LONG *v);
  HRESULT SetVolume(LONG v);
  HRESULT GetPan(LONG *p);
  HRESULT SetPan(LONG p);
  HRESULT GetCurrentPosition(DWORD *play, DWORD *write);
  HRESULT SetCurrentPosition(DWORD pos);
};
typedef IDirectSoundBuffer *LPDIRECTSOUNDBUFFER;

struct IDirectSound {
  int refs;
  HWND window;
  DWORD coop;
  IDirectSoundBuffer *primary;

  DWORD AddRef();
  DWORD Release();
  HRESULT SetCooperativeLevel(HWND hwnd, DWORD level);
  HRESULT CreateSoundBuffer(const DSBUFFERDESC *desc, IDirectSoundBuffer **out, void *outer);
  HRESULT DuplicateSoundBuffer(IDirectSoundBuffer *original, IDirectSoundBuffer **out);
};
typedef IDirectSound *LPDIRECTSOUND;

HRESULT DirectSoundCreate(const GUID *device, IDirectSound **out, void *outer);
