// The big and the small splash (see fe_fx_splash.h). Both run as per-frame
// callbacks, so a splash out of sight still ends on time.

#include "fe_fx_splash.h"

#include <initializer_list>

#include "fe_anis.h"
#include "fe_fx_public.h"
#include "fe_fx_zone.h"
#include "g_file.h"
#include "g_path.h"
#include "g_registry.h"
#include "game_public.h"
#include "game_start_public.h"
#include "lvl_public.h"
#include "r_public.h"
#include "rx_db_public.h"
#include "units/unit_public.h"  // FacePlayerCallback

// Makes splash billboards, turns them to the player each frame and removes them when their time is
// up. The big splash has no timer of its own: BigSplash restarts the shared SplashAnimation, and
// both billboards remove themselves once it stops playing. The small splash keeps phase, start
// time and height in its own record, which SmallSplashCallback uses to stretch and then flatten
// the model.
AnisRecord *SplashAnimation = nullptr;

namespace {

// On null the record still belongs to the caller, which has to free it; on success the instance
// carries it as callback data.
RX_OBI *splash_instance(const char *name, const float point[3], void *record, int size,
                        RX_ObiCallbackFn callback) {
  RX_OBI *obi = nullptr;
  if (!MainScene || RX_obi_instance_by_name(name, &obi) != 0 || !obi) return nullptr;
  RX_obi_set_position(obi, point[0], point[1], point[2]);
  RX_obi_set_user_tag(obi, GAME_TAG_NOT_SOLID);
  RX_obi_set_callback_data(obi, size, record);
  RX_obi_set_callback(obi, callback);
  RX_scn_add_object(MainScene, obi);
  FacePlayerCallback(obi, nullptr);
  return obi;
}

}  // namespace

int BigSplashCallback(RX_OBI *splash, void *data) {
  if (!IsGameStateRecord(data)) return 0;
  int playing = 0;
  AnisIsPlaying(SplashAnimation, &playing);
  if (!playing) {
    RemoveObject(splash);
    return 0;
  }
  FacePlayerCallback(splash, nullptr);
  return 0;
}

int BigSplash(const float *point) {
  AnisRecord *spl = SplashAnimation;
  if (!point || !spl || !MainScene) return 0;
  int playing = 0;
  AnisIsPlaying(spl, &playing);
  if (playing || PlayerState.Zone == 2) return 0;
  RX_OBD *a = nullptr, *b = nullptr;
  if (RX_obd_inq_by_name("SPLBIG", &a) != 0 || !a || RX_obd_inq_by_name("SPLBIGR", &b) != 0 || !b)
    return 0;
  for (const char *name : {"SPLBIG", "SPLBIGR"}) {
    void *record = NewGameStateRecord(sizeof(GameStateRecord));
    RX_OBI *obi = splash_instance(name, point, record, int(sizeof(GameStateRecord)), BigSplashCallback);
    if (!obi) {
      R_free(record);
      continue;
    }
    // Index 6 is the 'R' of "SPLBIGR" but the terminating zero of "SPLBIG", so only the former
    // gets sort class 1.
    if (name[6] == 'R') RX_obi_set_sort_class(obi, 1);
  }
  // The animation has to be running before the callbacks next look at it, or they would take the
  // splash as finished and remove it.
  AnisSetPlaying(spl, 0);
  AnisSetPlaying(spl, 1);
  AnisSetFrame(spl, 0);
  AnisSetLoops(spl, 1);
  return 1;
}

int SmallSplashCallback(RX_OBI *splash, void *data) {
  if (!IsGameStateRecord(data)) return 0;
  auto *s = static_cast<SmallSplashRecord *>(data);
  FacePlayerCallback(splash, nullptr);
  const float t = GameClock - s->PhaseStart;
  if (s->Phase == 0) {
    RX_obi_set_scale(splash, 1.0f, EaseBlend2(0.0f, s->Height, t / 0.1f), 1.0f);
    if (t > 0.1f) {
      s->Phase = 1;
      // The fall is timed from this frame, so a late frame at the end of the rise does not shorten
      // it.
      s->PhaseStart = GameClock;
    }
    return 0;
  }
  RX_obi_set_scale(splash, 1.0f, Lerp(s->Height, 0.0f, t / 0.16f), 1.0f);
  if (t > 0.16f) RemoveObject(splash);
  return 0;
}

int SmallSplash(const float point[3], float size) {
  if (!point) return 0;
  auto *s = static_cast<SmallSplashRecord *>(NewGameStateRecord(sizeof(SmallSplashRecord)));
  if (!s) return 0;
  s->Phase = 0;
  s->PhaseStart = GameClock;
  // A roll of 5 gives 0.5 + 0.7 = 1.2 times size.
  s->Height = (float(RandomInt(13)) * 0.1f + 0.7f) * size;
  RX_OBI *obi = splash_instance("SPLSMALL", point, s, int(sizeof(SmallSplashRecord)), SmallSplashCallback);
  if (!obi) {
    R_free(s);
    return 0;
  }
  // Flat until the first callback, so the model is not seen at full height for a frame.
  RX_obi_set_scale(obi, 1.0f, 0.0f, 1.0f);
  const float flat[3] = {0, 0, 0};
  const float white[4] = {1, 1, 1, 1};
  HaloRingSpawn(point, flat, white);
  return 1;
}
