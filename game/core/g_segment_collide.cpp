// The swept collision test of a moving object against the main scene.

#include <cmath>

#include "g_bank.h"
#include "g_collide.h"
#include "g_segment.h"
#include "game_public.h"
#include "game_start_public.h"
#include "rx_db_public.h"

namespace {

bool at_world_origin(RX_OBI *obi) {
  float rotation[3], position[3];
  if (!obi || RX_obi_inq_world_placement(obi, rotation, position) != 0) return false;
  for (int k = 0; k < 3; k++)
    if (rotation[k] != 0.0f || position[k] != 0.0f) return false;
  return true;
}

}  // namespace

CollisionClass *CollisionTest(SegmentHit *result, const float *from, const float *to,
                              RX_OBI *tester, int exclude, int any_hit, int exclude_tester) {
  if (!result) return nullptr;
  *result = SegmentHit{};
  if (!from || !to) return nullptr;
  // The tester is left out by its tag for the search alone.
  int tag = 0;
  const bool hide = exclude_tester && tester && RX_obi_inq_user_tag(tester, &tag) == 0;
  if (hide) RX_obi_set_user_tag(tester, tag | GAME_TAG_NOT_SOLID);
  SceneSegmentTest(MainScene, from, to, SEGMENT_END | SEGMENT_PARTS | SEGMENT_SURFACES,
                   exclude | GAME_TAG_NOT_SOLID, result);
  if (hide) RX_obi_set_user_tag(tester, tag);
  if (!result->HitFlag) return nullptr;
  if (tester && result->Object == tester) {
    *result = SegmentHit{};  // the mover never hits itself
    return nullptr;
  }
  char part_name[RX_NAME_SIZE] = "";
  if (result->Part) RX_obi_inq_name(result->Part, part_name);
  CollisionClass *cls = ObjectCollisionClass(result->Object, result->Part ? part_name : nullptr);
  if (!cls && !any_hit) return nullptr;
  RX_OBI *chosen = (!cls || (cls->Flags & CLASS_FIRST_OF_PAIR)) ? result->Object : result->Part;
  if (!chosen) chosen = result->Object;
  // Ground at the world's origin: the class counts, the hit does not.
  if (result->Cell && at_world_origin(chosen)) {
    result->HitFlag = 0;
    return cls;
  }
  // The point on the segment at the hit's distance.
  float d[3] = {to[0] - from[0], to[1] - from[1], to[2] - from[2]};
  float length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  if (length > 0.0f)
    for (int k = 0; k < 3; k++) result->Point[k] = from[k] + d[k] * result->Distance / length;
  result->HitFlag = 1;
  return cls;
}
