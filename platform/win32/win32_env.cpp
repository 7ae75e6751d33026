// The process environment setter.

#include "win32.h"

#include "plat_public.h"

// Sets a process environment variable, refusing a null or empty name.
BOOL SetEnvironmentVariableA(const char *name, const char *value) {
  if (!name || !*name) return FALSE;
  return PLAT_env_set(name, value) == 0 ? TRUE : FALSE;
}
