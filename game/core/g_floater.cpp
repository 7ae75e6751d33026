// The floating-object list: objects that bob on water. An entry keeps the
// pose the object had when it was added, three random phases and the start
// time; the bobbing itself is the effects' frame step.

#include <cstring>

#include "fe_mission_text.h"
#include "fe_public.h"
#include "g_file.h"
#include "game_public.h"
#include "game_start_public.h"
#include "r_public.h"
#include "rx_db_public.h"

struct FloaterEntry {
  RX_OBI *Object;
  uint32_t ObjectId;
  int32_t Mode;
  float Phase[3];
  float BaseRotationX;
  float BaseRotationZ;
  float BaseHeight;
  float StartTime;
};

FloaterEntry *Floaters;
int FloaterCount;

int FloaterListAdd(RX_OBI *obi, int add, int mode) {
  if (!obi) return 0;
  if (add) {
    void *grown = R_realloc(Floaters, sizeof(FloaterEntry) * size_t(FloaterCount + 1));
    if (!grown) return 0;
    Floaters = static_cast<FloaterEntry *>(grown);
    FloaterEntry &e = Floaters[FloaterCount++];
    std::memset(&e, 0, sizeof e);
    e.Object = obi;
    e.ObjectId = GameInstanceId(obi);
    e.Mode = mode;
    for (float &p : e.Phase) p = float(RandomInt(601)) * 0.01f;
    float rot[3] = {0, 0, 0}, pos[3] = {0, 0, 0};
    RX_obi_inq_rotation(obi, rot);
    RX_obi_inq_position(obi, pos);
    e.BaseRotationX = rot[0];
    e.BaseRotationZ = rot[2];
    e.BaseHeight = pos[1];
    e.StartTime = GameClock;
    return 1;
  }
  for (int i = 0; i < FloaterCount; i++) {
    if (Floaters[i].Object != obi || GameInstanceLive(obi, Floaters[i].ObjectId) != obi) continue;
    std::memmove(&Floaters[i], &Floaters[i + 1], sizeof(FloaterEntry) * size_t(FloaterCount - i - 1));
    if (--FloaterCount == 0) {
      R_free(Floaters);
      Floaters = nullptr;
    }
    return 1;
  }
  return 0;
}

// The mission text that this also switches off belongs to the front end's
// text module, which has none up yet.
int FloaterListFree() {
  R_free(Floaters);
  Floaters = nullptr;
  FloaterCount = 0;
  MissionTextOff();  // the level's mission text goes with its floaters
  return 0;
}
