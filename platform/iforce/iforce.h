// The force-feedback runtime: loads a project file of named effects and
// makes them on a DirectInput device. The project file is text:
//   KROVANE IFR 1
//   effect NAME TYPE DURATION GAIN  O P N PS NS D  O P N PS NS D
// one effect a line ("#" starts a comment): TYPE is spring, damper,
// inertia or friction; DURATION microseconds or "infinite"; GAIN 0..10000;
// then the two axes' conditions: offset, positive and negative
// coefficients (-10000..10000), positive and negative saturations and dead
// band (0..10000). At most 32 effects with names of 1..31 characters,
// each name once.
#pragma once

#include <cstddef>

#include "dinput.h"

constexpr int IF_EFFECTS_MAX = 32;
constexpr int IF_NAME_MAX = 31;

struct IF_Effect {
  char name[IF_NAME_MAX + 1];
  char type[16];
  DWORD duration;
  DWORD gain;
  DICONDITION condition[2];
};

struct IF_ProjectData {
  int count;
  IF_Effect effect[IF_EFFECTS_MAX];
};

// Reads a project image; 0, or -1 with a reason ("line 3: ...") in error.
int IF_project_parse(const char *text, size_t size, IF_ProjectData *out, char *error,
                     size_t error_size);

struct IF_Project;
typedef IF_Project *HIFORCEPROJECT;

// Null when the file cannot be read or is not a project (reported on
// standard error) or the device is null.
HIFORCEPROJECT IFLoadProjectFile(const char *path, IDirectInputDevice2A *device);
// Makes the effect called name (every effect when name is null) on the
// project's device: a null-terminated list the project owns until it is
// released, or null when there is no such effect or the device refuses it.
IDirectInputEffect **IFCreateEffects(HIFORCEPROJECT project, const char *name, int *count);
// Frees the project and its lists; the effects made stay with their owners.
BOOL IFReleaseProject(HIFORCEPROJECT project);
