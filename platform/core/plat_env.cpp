// Environment access.

#include "plat_public.h"

#include <cstdlib>

// Reads and sets environment variables by name; the flag and display checks are built on the
// lookup, which gives null for an unset variable or an empty name.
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
  // Only the exact text 0 turns a flag off; 00 or no counts as on.
  return !(v[0] == '0' && v[1] == '\0');
}

bool PLAT_devices_wanted() { return PLAT_env_flag("KROVANE_DISPLAY", true); }

bool PLAT_display_wanted() {
  if (!PLAT_devices_wanted()) return false;
  const char *x11 = PLAT_env_get("DISPLAY");
  const char *wayland = PLAT_env_get("WAYLAND_DISPLAY");
  return (x11 && *x11) || (wayland && *wayland);
}
