// The blast billboard that the explosions call. (PlaceOnGround is the
// units'; the splashes are in fe_fx_splash.cpp.)

#include "fe_fx_public.h"
#include "game_public.h"
#include "game_start_public.h"
#include "lvl_public.h"
#include "rx_db_public.h"
#include "rx_geo_public.h"

// The blast billboard waits hidden until its start, shows at its size
// while it burns and goes when it is over.
int BlastTimerCallback(RX_OBI *obi, void *data) {
  if (!IsGameStateRecord(data)) return 0;
  const BlastTimerRecord *t = static_cast<const BlastTimerRecord *>(data);
  if (GameClock >= t->EndTime) {
    RemoveObject(obi);
    return 0;
  }
  RX_obi_set_draw_state(obi, GameClock >= t->BeginTime ? 1 : 0);
  return 0;
}

namespace {

// A blast billboard made from the named definition (a path such as
// "NUKE_TEX/0" names a part of a model).
RX_OBI *blast_billboard(const char *template_name, const float point[3], float size, float delay,
                        float duration) {
  RX_OBI *obi = nullptr;
  if (!template_name || !point || !MainScene ||
      RX_obi_instance_by_name(template_name, &obi) != 0 || !obi)
    return nullptr;
  auto *t = static_cast<BlastTimerRecord *>(NewGameStateRecord(sizeof(BlastTimerRecord)));
  if (!t) {
    RX_obi_free(obi);
    return nullptr;
  }
  t->Size = size;
  t->StartTime = GameClock;
  t->BeginTime = GameClock + delay;
  t->EndTime = t->BeginTime + duration;
  RX_obi_set_user_tag(obi, GAME_TAG_NOT_SOLID);
  RX_obi_set_position(obi, point[0], point[1], point[2]);
  RX_obi_set_scale(obi, size, size, size);
  RX_obi_set_draw_state(obi, delay > 0.0f ? 0 : 1);
  RX_obi_set_callback(obi, BlastTimerCallback);
  RX_obi_set_callback_data(obi, int(sizeof(BlastTimerRecord)), t);
  RX_scn_add_object(MainScene, obi);
  return obi;
}

}  // namespace

RX_OBI *SpawnBlastOn(const float point[3], float size, float delay, float duration) {
  return blast_billboard("AEX002", point, size, delay, duration);
}

int SpawnBlastAt(const char *template_name, const float *point, float size, float delay,
                 float duration) {
  return blast_billboard(template_name, point, size, delay, duration) ? 1 : 0;
}
