// The DirectInput object, the one force-feedback joystick and its effects.
// Each call appends a line to the force log:
//   CALL object=ID [arguments] [gain=G dir=A,B cond0=O,P,N,PS,NS,D cond1=...] -> RESULT
// so that a test (or a person) can read what the game asked the stick to do.

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "dinput.h"
#include "dinput_testhooks.h"
#include "plat_public.h"

// Answers DirectInput calls from a few fields of memory and records them as text, without touching
// a real device. A caller makes the DirectInput object, enumerates, creates the device, sets its
// data format and then makes effects, which keep private copies of their parameter blocks. The
// shared state in dis holds the log, the injected failure, the count of live objects and the last
// ids given. An open log stands for an attached joystick: without one, enumeration offers nothing
// and CreateDevice fails. Objects are reference counted and delete themselves when the count
// reaches zero.
const DIDATAFORMAT c_dfDIJoystick = {sizeof(DIDATAFORMAT), 80};

namespace {

struct DI_State {
  FILE *log;
  // Tells "not tried yet" from "tried, no log", since log is null in both cases.
  bool log_opened;  // KROVANE_FORCE_LOG looked at
  DI_FailPoint fail;
  bool no_force;
  int live;
  // Last ids handed out. They are incremented before use, so the first object gets 1 and a logged
  // id of 0 means nothing was made.
  int next_device, next_effect;
};

DI_State dis = {nullptr, false, DI_FAIL_NONE, false, 0, 0, 0};

FILE *di_log() {
  if (!dis.log_opened) {
    // Set before the attempt, so an unset variable or a file that cannot be opened is not tried
    // again, nor the message repeated, until DI_test_reset.
    dis.log_opened = true;
    const char *path = PLAT_env_get("KROVANE_FORCE_LOG");
    if (path && *path) {
      dis.log = fopen(path, "a");
      if (!dis.log)
        fprintf(stderr, "KROVANE_FORCE_LOG: cannot open %s; no force-feedback joystick\n", path);
    }
  }
  return dis.log;
}

// The joystick is attached when its calls have somewhere to go.
bool di_attached() { return di_log() != nullptr; }

__attribute__((format(printf, 1, 2))) void di_line(const char *format, ...) {
  FILE *f = di_log();
  if (!f) return;
  va_list ap;
  va_start(ap, format);
  vfprintf(f, format, ap);
  va_end(ap);
  fputc('\n', f);
  // Flushed line by line, so that the log can be read while the program runs and survives a crash.
  fflush(f);
}

// Appends to out (size bytes, n used); text past the end is cut.
__attribute__((format(printf, 4, 5))) void di_append(char *out, size_t size, size_t *n,
                                                     const char *format, ...) {
  // Also keeps size - *n below from wrapping round, because *n can pass size.
  if (*n >= size) return;
  va_list ap;
  va_start(ap, format);
  int w = vsnprintf(out + *n, size - *n, format, ap);
  va_end(ap);
  // vsnprintf returns the length the whole text needed, not what fitted. With size 256 and *n 250,
  // a 10-character text stores 5 characters and the terminator, *n becomes 260, and later calls
  // add nothing.
  if (w > 0) *n += size_t(w);
}

// The parts of an effect's parameters that the flags name, as log words.
void di_params(char *out, size_t size, const DIEFFECT *p, DWORD flags) {
  size_t n = 0;
  // Leaves an empty string when no flag matches. Each part starts with its own space, so callers
  // print the result straight after the type.
  out[0] = '\0';
  if (flags & DIEP_GAIN) di_append(out, size, &n, " gain=%u", unsigned(p->dwGain));
  if ((flags & DIEP_DIRECTION) && p->rglDirection) {
    di_append(out, size, &n, " dir=");
    for (DWORD a = 0; a < p->cAxes && a < 2; a++)
      di_append(out, size, &n, a ? ",%d" : "%d", int(p->rglDirection[a]));
  }
  if ((flags & DIEP_TYPESPECIFICPARAMS) && p->lpvTypeSpecificParams) {
    const DICONDITION *c = static_cast<const DICONDITION *>(p->lpvTypeSpecificParams);
    // Whole conditions only: 48 bytes give 2, and a partial one at the end is not read.
    DWORD count = p->cbTypeSpecificParams / sizeof(DICONDITION);
    for (DWORD a = 0; a < count && a < 2; a++)
      di_append(out, size, &n, " cond%u=%d,%d,%d,%u,%u,%d", unsigned(a), int(c[a].lOffset),
                int(c[a].lPositiveCoefficient), int(c[a].lNegativeCoefficient),
                unsigned(c[a].dwPositiveSaturation), unsigned(c[a].dwNegativeSaturation),
                int(c[a].lDeadBand));
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// DirectInput

HRESULT DirectInputCreateA(HINSTANCE, DWORD version, IDirectInputA **out, void *) {
  // With nowhere to put a result the call returns before the log line, as CreateDevice,
  // QueryInterface and CreateEffect do too.
  if (!out) return DIERR_INVALIDPARAM;
  *out = nullptr;
  HRESULT r = DI_OK;
  // The injected failure is tested ahead of the arguments, so a test gets its error whatever
  // version it passes.
  if (dis.fail == DI_FAIL_CREATE) r = DIERR_GENERIC;
  else if (version < DIRECTINPUT_VERSION_5) r = DIERR_OLDDIRECTINPUTVERSION;
  if (r == DI_OK) {
    *out = new IDirectInputA{1};
    dis.live++;
  }
  di_line("DirectInputCreate version=0x%04X -> %d", unsigned(version), int(r));
  return r;
}

DWORD IDirectInputA::AddRef() { return DWORD(++refs); }

DWORD IDirectInputA::Release() {
  // Kept in a local because refs cannot be read once the object has deleted itself.
  int left = --refs;
  di_line("Release directinput refs=%d", left);
  if (left == 0) {
    dis.live--;
    delete this;
  }
  return DWORD(left);
}

HRESULT IDirectInputA::EnumDevices(DWORD type, LPDIENUMDEVICESCALLBACKA callback, void *ref,
                                   DWORD flags) {
  HRESULT r = dis.fail == DI_FAIL_ENUM ? DIERR_GENERIC : callback ? DI_OK : DIERR_INVALIDPARAM;
  // Type 0 asks for every kind of device. With no joystick attached the call still succeeds, and
  // the callback is simply not run.
  bool offer = r == DI_OK && di_attached() && (type == 0 || type == DIDEVTYPE_JOYSTICK);
  // Logged before the callback runs, so that calls made inside it appear after this line.
  di_line("EnumDevices type=%u flags=0x%X devices=%d -> %d", unsigned(type), unsigned(flags),
          offer ? 1 : 0, int(r));
  if (offer) {
    DIDEVICEINSTANCEA d{};
    d.dwSize = sizeof d;
    d.dwDevType = DIDEVTYPE_JOYSTICK;
    snprintf(d.tszInstanceName, sizeof d.tszInstanceName, "Krovane force joystick");
    snprintf(d.tszProductName, sizeof d.tszProductName, "Krovane force joystick");
    // The callback's answer to stop or go on is not needed, as there is just one device to offer.
    callback(&d, ref);
  }
  return r;
}

// The GUID is ignored: any value, null included, gives the same joystick.
HRESULT IDirectInputA::CreateDevice(const GUID *, IDirectInputDeviceA **out, void *) {
  if (!out) return DIERR_INVALIDPARAM;
  *out = nullptr;
  HRESULT r = DI_OK;
  if (dis.fail == DI_FAIL_CREATE_DEVICE) r = DIERR_GENERIC;
  else if (!di_attached()) r = DIERR_DEVICENOTREG;
  int id = 0;
  if (r == DI_OK) {
    id = ++dis.next_device;
    *out = new IDirectInputDevice2A{1, id, false, false, nullptr};
    dis.live++;
  }
  di_line("CreateDevice device=%d -> %d", id, int(r));
  return r;
}

// ---------------------------------------------------------------------------
// The joystick

DWORD IDirectInputDevice2A::AddRef() { return DWORD(++refs); }

DWORD IDirectInputDevice2A::Release() {
  int left = --refs;
  di_line("Release device=%d refs=%d", id, left);
  if (left == 0) {
    dis.live--;
    delete this;
  }
  return DWORD(left);
}

HRESULT IDirectInputDevice2A::QueryInterface(int iid, void **out) {
  if (!out) return DIERR_INVALIDPARAM;
  *out = nullptr;
  HRESULT r = DI_OK;
  // Only the second interface can be made to fail; asking for the first still works with the hook
  // set.
  if (iid == IID_IDirectInputDevice2A && dis.fail == DI_FAIL_QUERY_INTERFACE) r = DIERR_NOINTERFACE;
  else if (iid != IID_IDirectInputDeviceA && iid != IID_IDirectInputDevice2A) r = DIERR_NOINTERFACE;
  if (r == DI_OK) {
    // Both interfaces are this same object, so the pointer handed out shares its count and needs
    // its own Release.
    AddRef();
    *out = this;
  }
  di_line("QueryInterface device=%d iid=%d -> %d", id, iid, int(r));
  return r;
}

HRESULT IDirectInputDevice2A::SetDataFormat(const DIDATAFORMAT *format) {
  // The format is recognised by address, not by contents, so a copy of c_dfDIJoystick is refused.
  HRESULT r = dis.fail == DI_FAIL_DATA_FORMAT ? DIERR_GENERIC
              : format == &c_dfDIJoystick    ? DI_OK
                                             : DIERR_INVALIDPARAM;
  if (r == DI_OK) data_format = true;
  di_line("SetDataFormat device=%d format=%s -> %d", id,
          format == &c_dfDIJoystick ? "joystick" : "other", int(r));
  return r;
}

HRESULT IDirectInputDevice2A::SetCooperativeLevel(HWND w, DWORD flags) {
  // Exactly one of exclusive/non-exclusive and of foreground/background.
  bool excl = flags & DISCL_EXCLUSIVE, nonexcl = flags & DISCL_NONEXCLUSIVE;
  bool fore = flags & DISCL_FOREGROUND, back = flags & DISCL_BACKGROUND;
  HRESULT r = DI_OK;
  // A pair is bad when both or neither of its flags are set. Flags 0x5 (exclusive, foreground)
  // pass; 0x3 and 0 fail.
  if (dis.fail == DI_FAIL_COOPERATIVE_LEVEL) r = DIERR_GENERIC;
  else if (excl == nonexcl || fore == back) r = DIERR_INVALIDPARAM;
  if (r == DI_OK) window = w;
  di_line("SetCooperativeLevel device=%d flags=0x%X -> %d", id, unsigned(flags), int(r));
  return r;
}

HRESULT IDirectInputDevice2A::Acquire() {
  // A data format must have been set first. Acquiring again gives DI_NOEFFECT, which is 1 and not
  // an error code.
  HRESULT r = data_format ? (acquired ? DI_NOEFFECT : DI_OK) : DIERR_INVALIDPARAM;
  if (data_format) acquired = true;
  di_line("Acquire device=%d -> %d", id, int(r));
  return r;
}

HRESULT IDirectInputDevice2A::Unacquire() {
  // Worked out before the flag is cleared, or the result would be DI_NOEFFECT each time.
  HRESULT r = acquired ? DI_OK : DI_NOEFFECT;
  acquired = false;
  di_line("Unacquire device=%d -> %d", id, int(r));
  return r;
}

HRESULT IDirectInputDevice2A::GetCapabilities(DIDEVCAPS *caps) {
  // The caller must fill in dwSize beforehand; a block of another size is left unwritten.
  if (!caps || caps->dwSize != sizeof(DIDEVCAPS)) {
    di_line("GetCapabilities device=%d -> %d", id, int(DIERR_INVALIDPARAM));
    return DIERR_INVALIDPARAM;
  }
  // Read at each call, so the hook also affects devices already made: 0x101 with force feedback,
  // 0x1 without.
  caps->dwFlags = DIDC_ATTACHED | (dis.no_force ? 0 : DIDC_FORCEFEEDBACK);
  caps->dwDevType = DIDEVTYPE_JOYSTICK;
  caps->dwAxes = 2;
  caps->dwButtons = 8;
  caps->dwPOVs = 1;
  di_line("GetCapabilities device=%d flags=0x%X -> 0", id, unsigned(caps->dwFlags));
  return DI_OK;
}

HRESULT IDirectInputDevice2A::CreateEffect(const char *type, const DIEFFECT *p,
                                           IDirectInputEffect **out, void *) {
  if (!out) return DIERR_INVALIDPARAM;
  *out = nullptr;
  HRESULT r = DI_OK;
  // Without force feedback the arguments are not looked at. Otherwise the block must describe two
  // axes with exactly two conditions, which the fixed-size copies below rely on.
  if (dis.no_force) r = DIERR_DEVICENOTREG;
  else if (!type || !p || p->dwSize != sizeof(DIEFFECT) || p->cAxes != 2 ||
           p->cbTypeSpecificParams != 2 * sizeof(DICONDITION) || !p->lpvTypeSpecificParams)
    r = DIERR_INVALIDPARAM;
  char words[256] = "";
  int eid = 0;
  if (r == DI_OK) {
    IDirectInputEffect *e = new IDirectInputEffect{};
    e->refs = 1;
    e->id = eid = ++dis.next_effect;
    e->device = this;
    // Cuts a long type name to 31 characters and the terminator.
    snprintf(e->type, sizeof e->type, "%s", type);
    // Copies the caller's pointers as well; they are replaced below, since the caller's arrays may
    // be gone when the effect is next used.
    e->params = *p;
    for (int a = 0; a < 2; a++) {
      // Without an axis list the two entries become 0 and 4.
      e->axes[a] = p->rgdwAxes ? p->rgdwAxes[a] : DWORD(a * 4);
      e->direction[a] = p->rglDirection ? p->rglDirection[a] : 0;
    }
    memcpy(e->condition, p->lpvTypeSpecificParams, sizeof e->condition);
    e->params.rgdwAxes = e->axes;
    e->params.rglDirection = e->direction;
    // The envelope is not copied, so its pointer is dropped rather than kept into the caller's
    // memory.
    e->params.lpEnvelope = nullptr;
    e->params.lpvTypeSpecificParams = e->condition;
    dis.live++;
    *out = e;
    // Logged from the stored copy, so a missing direction shows as dir=0,0.
    di_params(words, sizeof words, &e->params, DIEP_GAIN | DIEP_DIRECTION | DIEP_TYPESPECIFICPARAMS);
  }
  di_line("CreateEffect device=%d effect=%d type=%s%s -> %d", id, eid, type ? type : "(null)",
          words, int(r));
  return r;
}

// ---------------------------------------------------------------------------
// Effects

DWORD IDirectInputEffect::Release() {
  int left = --refs;
  di_line("Release effect=%d refs=%d", id, left);
  if (left == 0) {
    dis.live--;
    delete this;
  }
  return DWORD(left);
}

// Keeps no playing state: starting twice, or stopping an effect that was not started, also
// succeeds.
HRESULT IDirectInputEffect::Start(DWORD iterations, DWORD flags) {
  di_line("Start effect=%d type=%s iterations=%u flags=0x%X -> 0", id, type, unsigned(iterations),
          unsigned(flags));
  return DI_OK;
}

HRESULT IDirectInputEffect::Stop() {
  di_line("Stop effect=%d type=%s -> 0", id, type);
  return DI_OK;
}

HRESULT IDirectInputEffect::GetParameters(DIEFFECT *p, DWORD flags) {
  HRESULT r = DI_OK;
  // A buffer larger than two conditions is accepted here, and its size field is then set to what
  // was written. SetParameters wants the exact size.
  if (!p || p->dwSize != sizeof(DIEFFECT)) r = DIERR_INVALIDPARAM;
  else if ((flags & DIEP_TYPESPECIFICPARAMS) &&
           (!p->lpvTypeSpecificParams || p->cbTypeSpecificParams < sizeof condition))
    r = DIERR_INVALIDPARAM;
  char words[256] = "";
  if (r == DI_OK) {
    if (flags & DIEP_GAIN) p->dwGain = params.dwGain;
    if (flags & DIEP_DURATION) p->dwDuration = params.dwDuration;
    if (flags & DIEP_TYPESPECIFICPARAMS) {
      memcpy(p->lpvTypeSpecificParams, condition, sizeof condition);
      p->cbTypeSpecificParams = sizeof condition;
    }
    // A null direction pointer is passed over without an error, and dwFlags then stays as the
    // caller had it.
    if ((flags & DIEP_DIRECTION) && p->rglDirection) {
      for (DWORD a = 0; a < p->cAxes && a < 2; a++) p->rglDirection[a] = direction[a];
      p->dwFlags = params.dwFlags;
    }
    // Logs the caller's block after filling, so the line shows what the caller received.
    di_params(words, sizeof words, p, flags);
  }
  di_line("GetParameters effect=%d type=%s flags=0x%X%s -> %d", id, type, unsigned(flags), words,
          int(r));
  return r;
}

HRESULT IDirectInputEffect::SetParameters(const DIEFFECT *p, DWORD flags) {
  HRESULT r = DI_OK;
  // Everything is checked before anything is stored, so a refused call leaves the effect
  // unchanged. A gain of 10000 passes and 10001 does not.
  if (!p || p->dwSize != sizeof(DIEFFECT)) r = DIERR_INVALIDPARAM;
  else if ((flags & DIEP_TYPESPECIFICPARAMS) &&
           (!p->lpvTypeSpecificParams || p->cbTypeSpecificParams != sizeof condition))
    r = DIERR_INVALIDPARAM;
  else if ((flags & DIEP_DIRECTION) && (!p->rglDirection || p->cAxes != 2))
    r = DIERR_INVALIDPARAM;
  else if ((flags & DIEP_GAIN) && p->dwGain > DI_FFNOMINALMAX)
    r = DIERR_INVALIDPARAM;
  char words[256] = "";
  if (r == DI_OK) {
    if (flags & DIEP_GAIN) params.dwGain = p->dwGain;
    if (flags & DIEP_DURATION) params.dwDuration = p->dwDuration;
    // params already points at this array, so copying into it is enough.
    if (flags & DIEP_TYPESPECIFICPARAMS) memcpy(condition, p->lpvTypeSpecificParams, sizeof condition);
    if (flags & DIEP_DIRECTION) {
      direction[0] = p->rglDirection[0];
      direction[1] = p->rglDirection[1];
      // These flags say how the direction values are to be read, so they change together with
      // them.
      params.dwFlags = p->dwFlags;
    }
    di_params(words, sizeof words, p, flags);
  }
  di_line("SetParameters effect=%d type=%s flags=0x%X%s -> %d", id, type, unsigned(flags), words,
          int(r));
  return r;
}

// ---------------------------------------------------------------------------
// Test hooks

void DI_test_fail(DI_FailPoint point) { dis.fail = point; }
void DI_test_no_force_feedback(bool on) { dis.no_force = on; }

void DI_test_reset() {
  if (dis.log) fclose(dis.log);
  // The live count is carried over, because objects still held will lower it when released;
  // starting from zero would make it negative.
  int live = dis.live;
  dis = DI_State{nullptr, false, DI_FAIL_NONE, false, live, 0, 0};
}

int DI_test_live_objects() { return dis.live; }
