// Force-feedback projects as text, one effect a line.

#include "gd_force.h"

#include <cstdio>
#include <cstring>

namespace {

// Each effect pulls both axes; the short ones are jolts, the spring and
// the water drag last until stopped.
const GD_ForceEffect kDemoEffects[] = {
    {"MGun", "damper", 60000, 10000, {{0, 6000, 6000, 10000, 10000, 0}, {0, 6000, 6000, 10000, 10000, 0}}},
    {"Missile", "inertia", 250000, 10000, {{0, 8000, 8000, 10000, 10000, 0}, {0, 8000, 8000, 10000, 10000, 0}}},
    {"Spring", "spring", -1, 10000, {{0, 10000, 10000, 10000, 10000, 500}, {0, 10000, 10000, 10000, 10000, 500}}},
    {"Bounce", "damper", 150000, 10000, {{0, 9000, 9000, 10000, 10000, 0}, {0, 9000, 9000, 10000, 10000, 0}}},
    {"Chainsaw", "friction", 400000, 8000, {{0, 5000, 5000, 8000, 8000, 0}, {0, 5000, 5000, 8000, 8000, 0}}},
    {"Exp1", "inertia", 300000, 10000, {{0, 7000, 7000, 10000, 10000, 0}, {0, 7000, 7000, 10000, 10000, 0}}},
    {"Exp2", "inertia", 500000, 10000, {{0, 9000, 9000, 10000, 10000, 0}, {0, 9000, 9000, 10000, 10000, 0}}},
    {"BigBoom", "inertia", 1000000, 10000, {{0, 10000, 10000, 10000, 10000, 0}, {0, 10000, 10000, 10000, 10000, 0}}},
    {"Water", "damper", -1, 10000, {{0, 0, 0, 10000, 10000, 0}, {0, 0, 0, 10000, 10000, 0}}},
};

// Fields are separated by blanks, so a name with one would shift the rest of its line. The test
// also refuses control characters and '#', which starts the comment line of the project text.
bool gd_name_ok(const char *name) {
  size_t n = name ? strlen(name) : 0;
  if (n == 0 || n > 31) return false;
  for (size_t i = 0; i < n; i++)
    if (name[i] <= ' ' || name[i] == '#') return false;
  return true;
}

}  // namespace

// The text is built aside and assigned at the end, so a bad name leaves out unchanged. A count of
// 0 gives the two heading lines alone.
int GD_write_ifr(const GD_ForceEffect *effects, int count, std::string *out) {
  std::string text = "KROVANE IFR 1\n# name type duration gain, then per axis: offset +coef -coef +sat -sat deadband\n";
  for (int i = 0; i < count; i++) {
    const GD_ForceEffect &e = effects[i];
    if (!gd_name_ok(e.name) || !gd_name_ok(e.type)) return -1;
    // With 31-character names and 64-bit longs the line needs at most 366 bytes with its NUL, so n
    // stays below the buffer's size.
    char line[400];
    int n = snprintf(line, sizeof line, "effect %s %s ", e.name, e.type);
    if (e.duration < 0) n += snprintf(line + n, sizeof line - size_t(n), "infinite");
    else n += snprintf(line + n, sizeof line - size_t(n), "%ld", e.duration);
    n += snprintf(line + n, sizeof line - size_t(n), " %ld", e.gain);
    // Two blanks open each axis, one separates its values: "  0 6000 6000 10000 10000 0" for MGun.
    for (int a = 0; a < 2; a++)
      for (int k = 0; k < 6; k++)
        n += snprintf(line + n, sizeof line - size_t(n), "%s%ld", k == 0 ? "  " : " ", e.condition[a][k]);
    text += line;
    text += '\n';
  }
  *out = text;
  return 0;
}

// Returns the static table itself, which the caller must not free; count must not be null.
const GD_ForceEffect *GD_demo_force_effects(int *count) {
  *count = int(sizeof kDemoEffects / sizeof kDemoEffects[0]);
  return kDemoEffects;
}
