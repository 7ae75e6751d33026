// Level Canyon's water surface: the lake of the north part, the river of
// the east side and the low basin elsewhere.

#include "lvl_public.h"

float CanyonWaterOffset[2] = {0.0f, 0.0f};

float CanyonWaterLevelAt(const float *point) {
  if (point[2] > -59268.0f) return CanyonWaterOffset[0] + 757.0f;
  if (point[0] >= 35500.0f) return CanyonWaterOffset[1] + 2636.1f;
  return 689.0f;
}
