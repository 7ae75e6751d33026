// Project files: their reader, and the effects made from them.

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <vector>

#include "iforce.h"
#include "plat_public.h"

// Turns the text of a force project into DirectInput effects. IFLoadProjectFile reads the file and
// has IF_project_parse check all of it before returning a handle, which holds a reference on the
// device. IFCreateEffects can then be called repeatedly, and each list it returns is remembered in
// the handle. IFReleaseProject frees those arrays and drops the device reference, but does not
// release the effects in them.
struct IF_Project {
  IF_ProjectData data;
  IDirectInputDevice2A *device;
  std::vector<IDirectInputEffect **> lists;
};

namespace {

constexpr size_t IF_LINE_MAX = 512;
constexpr size_t IF_FILE_MAX = 64 * 1024;
// The keyword, name, type, duration and gain, then six values for each of two axes: 5 + 12 = 17.
constexpr int IF_WORDS = 17;
const char *const kTypes[] = {"spring", "damper", "inertia", "friction"};

// Takes a whole word as a decimal number within lo..hi; out is untouched on failure.
bool if_number(const char *t, long lo, long hi, long *out) {
  if (!t || !*t) return false;
  // strtol reports overflow only through errno and does not clear it on success.
  errno = 0;
  char *end = nullptr;
  long v = strtol(t, &end, 10);
  // A remaining character refuses words such as "12ms".
  if (*end || errno == ERANGE || v < lo || v > hi) return false;
  *out = v;
  return true;
}

// One "effect" line's words (after the keyword); null, or the reason.
const char *if_effect(char **w, IF_Effect *e, const IF_ProjectData &seen) {
  *e = IF_Effect{};
  size_t len = strlen(w[0]);
  if (len == 0 || len > size_t(IF_NAME_MAX)) return "effect name of 1..31 characters wanted";
  for (int i = 0; i < seen.count; i++)
    if (strcmp(seen.effect[i].name, w[0]) == 0) return "effect name given twice";
  memcpy(e->name, w[0], len + 1);
  bool known = false;
  for (const char *t : kTypes) {
    if (strcasecmp(t, w[1]) == 0) {
      // Stores the table's lower-case spelling, so "Spring" in the file becomes "spring".
      snprintf(e->type, sizeof e->type, "%s", t);
      known = true;
    }
  }
  if (!known) return "type must be spring, damper, inertia or friction";
  long v = 0;
  // INFINITE is 0xFFFFFFFF, so the number 4294967295 is refused below and only the word can ask
  // for an endless effect.
  if (strcasecmp(w[2], "infinite") == 0) e->duration = INFINITE;
  else if (if_number(w[2], 0, LONG_MAX, &v) && v < long(INFINITE)) e->duration = DWORD(v);
  else return "duration must be microseconds or infinite";
  if (!if_number(w[3], 0, 10000, &v)) return "gain must be 0..10000";
  e->gain = DWORD(v);
  for (int a = 0; a < 2; a++) {
    // Here w[0] is the name, so axis 0 takes w[4] to w[9] and axis 1 takes w[10] to w[15].
    char **c = w + 4 + a * 6;
    long f[6];
    for (int k = 0; k < 6; k++) {
      bool signed_field = k < 3;
      if (!if_number(c[k], signed_field ? -10000 : 0, 10000, &f[k]))
        return "condition values out of range";
    }
    e->condition[a] = DICONDITION{LONG(f[0]), LONG(f[1]), LONG(f[2]), DWORD(f[3]), DWORD(f[4]),
                                  LONG(f[5])};
  }
  return nullptr;
}

}  // namespace

// The text needs no terminating NUL. Parsing stops at the first bad line, and out is written only
// when the whole text is good.
int IF_project_parse(const char *text, size_t size, IF_ProjectData *out, char *error,
                     size_t error_size) {
  IF_ProjectData data{};
  bool header = false;
  int line = 0;
  size_t i = 0;
  const char *reason = nullptr;
  while (i < size && !reason) {
    line++;
    size_t start = i;
    while (i < size && text[i] != '\n') i++;
    size_t len = i - start;
    if (i < size) i++;
    // Measured before the comment is cut off, so a long comment counts too; 512 bytes still fit
    // buf with its NUL.
    if (len > IF_LINE_MAX) {
      reason = "line too long";
      break;
    }
    char buf[IF_LINE_MAX + 1];
    memcpy(buf, text + start, len);
    buf[len] = '\0';
    // The string functions below would stop at such a byte and silently ignore the rest of the
    // line.
    if (memchr(buf, '\0', len)) {
      reason = "NUL byte in the line";
      break;
    }
    if (char *hash = strchr(buf, '#')) *hash = '\0';
    // One slot more than a valid line needs: a line with too many words stops at n = 18 and fails
    // the count check.
    char *w[IF_WORDS + 1];
    int n = 0;
    for (char *save = nullptr, *t = strtok_r(buf, " \t\r\v\f", &save); t;
         t = strtok_r(nullptr, " \t\r\v\f", &save)) {
      if (n > IF_WORDS) break;
      w[n++] = t;
    }
    // Blank and comment lines are allowed even before the header, and still count in the line
    // number.
    if (n == 0) continue;
    if (!header) {
      if (n == 3 && strcmp(w[0], "KROVANE") == 0 && strcmp(w[1], "IFR") == 0 &&
          strcmp(w[2], "1") == 0)
        header = true;
      else
        reason = "not a force project (\"KROVANE IFR 1\" expected)";
      continue;
    }
    if (strcmp(w[0], "effect") != 0 || n != IF_WORDS) {
      reason = "\"effect\" and 16 values expected";
      continue;
    }
    if (data.count >= IF_EFFECTS_MAX) {
      reason = "more than 32 effects";
      continue;
    }
    IF_Effect e;
    reason = if_effect(w + 1, &e, data);
    if (!reason) data.effect[data.count++] = e;
  }
  // Reached when the text has nothing but blank or comment lines. A header without effects is a
  // valid project.
  if (!reason && !header) {
    reason = "empty file";
    line = 1;
  }
  if (reason) {
    if (error && error_size) snprintf(error, error_size, "line %d: %s", line, reason);
    return -1;
  }
  *out = data;
  return 0;
}

HIFORCEPROJECT IFLoadProjectFile(const char *path, IDirectInputDevice2A *device) {
  if (!path || !device) return nullptr;
  FILE *f = PLAT_fopen(path, "rb");
  if (!f) {
    fprintf(stderr, "force project %s: cannot be read\n", path);
    return nullptr;
  }
  // The extra byte tells a file of exactly 64 KiB from a larger one without asking for its size.
  std::vector<char> bytes(IF_FILE_MAX + 1);
  size_t n = fread(bytes.data(), 1, bytes.size(), f);
  fclose(f);
  IF_Project *p = new IF_Project{};
  char error[128];
  if (n > IF_FILE_MAX) {
    fprintf(stderr, "force project %s: larger than 64 KiB\n", path);
  } else if (IF_project_parse(bytes.data(), n, &p->data, error, sizeof error) != 0) {
    fprintf(stderr, "force project %s: %s\n", path, error);
  } else {
    p->device = device;
    // Taken only on success, so the failure path can delete the project without a Release.
    device->AddRef();
    return p;
  }
  delete p;
  return nullptr;
}

IDirectInputEffect **IFCreateEffects(HIFORCEPROJECT p, const char *name, int *count) {
  if (count) *count = 0;
  if (!p) return nullptr;
  std::vector<IDirectInputEffect *> made;
  for (int i = 0; i < p->data.count; i++) {
    const IF_Effect &e = p->data.effect[i];
    // Names are unique within a project, so a given name matches at most one effect.
    if (name && strcmp(name, e.name) != 0) continue;
    // With DIEFF_OBJECTOFFSETS these are byte offsets into the joystick state: X at 0 and Y at 4.
    DWORD axes[2] = {0, 4};
    LONG direction[2] = {0, 0};
    DICONDITION cond[2] = {e.condition[0], e.condition[1]};
    DIEFFECT params{};
    params.dwSize = sizeof params;
    params.dwFlags = DIEFF_CARTESIAN | DIEFF_OBJECTOFFSETS;
    params.dwDuration = e.duration;
    params.dwGain = e.gain;
    // No button triggers the effect.
    params.dwTriggerButton = 0xFFFFFFFF;
    params.cAxes = 2;
    params.rgdwAxes = axes;
    params.rglDirection = direction;
    params.cbTypeSpecificParams = sizeof cond;
    params.lpvTypeSpecificParams = cond;
    IDirectInputEffect *made_one = nullptr;
    // An effect the device refuses is skipped, so the list can be shorter than the project; if
    // none is made, the result is null.
    if (p->device->CreateEffect(e.type, &params, &made_one, nullptr) == DI_OK) made.push_back(made_one);
  }
  if (made.empty()) return nullptr;
  IDirectInputEffect **list = new IDirectInputEffect *[made.size() + 1];
  for (size_t i = 0; i < made.size(); i++) list[i] = made[i];
  list[made.size()] = nullptr;
  p->lists.push_back(list);
  if (count) *count = int(made.size());
  return list;
}

// Lists from IFCreateEffects are invalid after this, so callers must take the effect pointers they
// still need out of them first.
BOOL IFReleaseProject(HIFORCEPROJECT p) {
  if (!p) return 0;
  for (IDirectInputEffect **list : p->lists) delete[] list;
  if (p->device) p->device->Release();
  delete p;
  return 1;
}
