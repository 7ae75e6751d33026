// Environment access.

#include "plat_public.h"

#include <cstdlib>

const char *PLAT_env_get(const char *name) {
  if (!name || !*name) return nullptr;
  return getenv(name);
}

int PLAT_env_set(const char *name, const char *value) {
  if (!name || !*name) return -1;
  if (!value) return unsetenv(name) == 0 ? 0 : -1;
  return setenv(name, value, 1) == 0 ? 0 : -1;
}

bool PLAT_env_flag(const char *name, bool dflt) {
  const char *v = PLAT_env_get(name);
  if (!v || !*v) return dflt;
  return !(v[0] == '0' && v[1] == '\0');
}
