// Material pulses on HUD3D elements: a per-frame callback swings a
// material's emission between two colours; removing the marker can give
// the material its emission back.

#include <cmath>
#include <cstring>

#include "fe_fx_screen.h"
#include "fe_public.h"
#include "g_file.h"
#include "game_public.h"
#include "game_start_public.h"
#include "lvl_public.h"
#include "r_public.h"
#include "rx_db_public.h"
#include "rx_mtl_public.h"

namespace {

// Swings a material's emission between two colours from a record kept as the callback data of a
// HUD3D instance. HudMarkerCreate fills the record and HudMarkerPulse advances its phase every
// frame and writes the blend to the material; the remaining calls find the record through
// fx_marker. The marker only points at the material, which must therefore outlive it.
struct HudMarkerState {
  double header;  // 1e21 (a game state record)
  RX_Mtl *material;
  float start;
  float colour1[4];
  float colour2[4];
  float restore[4];  // restore[1] == 2: nothing to restore
  float diffuse[4];  // read at creation
  float rate;
  float phase;
};

// The check recognises a game state record, not a marker in particular, so pass only instances
// made by HudMarkerCreate.
HudMarkerState *fx_marker(RX_OBI *obi) {
  void *data = nullptr;
  RX_obi_inq_callback_data(obi, nullptr, &data);
  return IsGameStateRecord(data) ? static_cast<HudMarkerState *>(data) : nullptr;
}

// A colour component normally lies between 0 and 1, so a green of 2 can serve as the mark for no
// restore colour.
bool fx_restores(const HudMarkerState *m) { return m->restore[1] != 2.0f; }

}  // namespace

RX_OBI *HudMarkerCreate(RX_Mtl *material, const float colour1[4], const float colour2[4],
                        const float restore_emission[4], float rate) {
  if (!material || !colour1 || !colour2) return nullptr;
  auto *m = static_cast<HudMarkerState *>(NewGameStateRecord(sizeof(HudMarkerState)));
  if (!m) return nullptr;
  RX_OBI *obi = nullptr;
  if (RX_obi_instance_by_name("HUD3D", &obi) != 0 || !obi) {
    R_free(m);
    return nullptr;
  }
  m->material = material;
  m->start = GameClock - float(RandomInt(101)) * 0.01f;
  std::memcpy(m->colour1, colour1, sizeof m->colour1);
  std::memcpy(m->colour2, colour2, sizeof m->colour2);
  if (restore_emission)
    std::memcpy(m->restore, restore_emission, sizeof m->restore);
  else
    m->restore[1] = 2.0f;
  // Read once here; each pulse writes this diffuse back, so a later change to the material's
  // diffuse lasts only until the next pulse.
  RX_mtl_inq_diffuse(material, m->diffuse);
  m->rate = rate;
  RX_obi_set_callback_data(obi, int(sizeof(HudMarkerState)), m);
  RX_obi_set_callback(obi, HudMarkerPulse);
  RX_obi_set_user_tag(obi, GAME_TAG_NOT_SOLID);
  if (MainScene) RX_scn_add_object(MainScene, obi);
  return obi;
}

int HudMarkerSet(RX_OBI *marker, float rate) {
  HudMarkerState *m = fx_marker(marker);
  if (!m) return -1;
  // The phase is accumulated, so a new rate changes the speed from the next pulse without a jump
  // in colour.
  m->rate = rate;
  return 0;
}

float HudMarkerRate(RX_OBI *marker) {
  HudMarkerState *m = fx_marker(marker);
  return m ? m->rate : -1.0f;
}

int HudMarkerRemove(RX_OBI *marker) {
  HudMarkerState *m = fx_marker(marker);
  if (!m) return -1;
  // The material is restored before RemoveObject, because the record holding the colours belongs
  // to the instance.
  if (fx_restores(m)) {
    RX_mtl_set_emission(m->material, m->restore);
    RX_mtl_set_diffuse(m->material, m->diffuse);
    RX_mtl_define(m->material);
  }
  return RemoveObject(marker);
}

int HudMarkerPulse(RX_OBI *, void *data) {
  if (PauseFlag || !IsGameStateRecord(data)) return 0;
  HudMarkerState *m = static_cast<HudMarkerState *>(data);
  m->phase += (GameClock - PreviousGameClock) * m->rate;
  // Maps the sine from -1..1 to 0..1: phase 0 gives the midpoint, a quarter turn gives colour2 and
  // three quarters give colour1. A full swing takes 2 pi / rate seconds.
  const float s = (std::sin(m->phase) + 1.0f) * 0.5f;
  float colour[4];
  for (int k = 0; k < 4; k++) colour[k] = m->colour1[k] + s * (m->colour2[k] - m->colour1[k]);
  RX_mtl_set_emission(m->material, colour);
  RX_mtl_set_diffuse(m->material, m->diffuse);
  RX_mtl_define(m->material);
  return 0;
}
