// What level Tunnel offers the other levels.
#pragma once

// A burst of sparks (the animation ANIM_SPA, made by the tunnel's load) at
// the point; the voice of its sound, or -1 (nothing made) when ANIM_SPA is
// not loaded. Level Water uses it too.
int SpawnSparks(const float *position, float size);
