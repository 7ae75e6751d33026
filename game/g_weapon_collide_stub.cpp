// Placeholder of the swept collision test for the weapons until the
// segment-test module provides CollisionTest; this file goes when it does.

#include "g_weapon_callees.h"

#include "game_public.h"
#include "game_start_public.h"

CollisionClass *CollisionTest(SegmentHit *result, const float *, const float *, RX_OBI *, int, int,
                              int) {
  GAME_not_built("swept collision tests: not built yet, shots and beams pass through everything");
  if (result) *result = SegmentHit{};
  return nullptr;
}
