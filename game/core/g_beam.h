// Beam models: a named definition holding a tube along +z from 0 to 1, a
// thin core inside a wider glow, drawn blended. Beams scale it by their
// width in x and y and by their length in z.
#pragma once

constexpr float BEAM_CORE_RADIUS = 0.5f;
constexpr float BEAM_GLOW_RADIUS = 1.0f;
extern const float BeamDefaultCore[4];  // (1, 0.1, 0.1, 0.1)
extern const float BeamDefaultGlow[4];  // (1, 0.5, 0.2, 0.4)

// Builds the definition of that name with a tube of `segments` sides (at
// least 3) in the core and glow colours (RGBA; null takes the default). 0;
// 0 too when a definition of that name exists (it is kept); -1 for no
// name, too few segments or no definition made.
int BuildBeamModel(const char *name, int segments, const float *core, const float *glow);
