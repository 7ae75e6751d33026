// Writer of force-feedback project files (text; see platform/iforce/iforce.h
// for the format) and the demo's project with the game's nine effects.
#pragma once

#include <string>

struct GD_ForceEffect {
  const char *name;      // 1..31 characters, no blanks
  const char *type;      // spring, damper, inertia or friction
  long duration;         // microseconds; -1: infinite
  long gain;             // 0..10000
  long condition[2][6];  // per axis: offset, +coefficient, -coefficient, +saturation, -saturation, dead band
};

// The project text. 0, or -1 when a name is empty, too long or has blanks.
int GD_write_ifr(const GD_ForceEffect *effects, int count, std::string *out);

// The demo's "krovane.ifr": MGun, Missile, Spring, Bounce, Chainsaw, Exp1,
// Exp2, BigBoom and Water.
const GD_ForceEffect *GD_demo_force_effects(int *count);
