// The tunnel's zones and water, the flood with its fog and light, the
// doppler sound points and the magma sound.

#include <cmath>

#include "fe_anis.h"
#include "fe_fx_screen.h"
#include "fe_public.h"
#include "game_public.h"
#include "game_start_public.h"
#include "lvl_public.h"
#include "rx_db_public.h"
#include "rx_lsr_public.h"
#include "svc_public.h"
#include "tun_local.h"

// Raises the tunnel's water over time and switches sprays, fog and light as the player passes
// between zones. TunnelWaterHeight also bounds zone 2, so the rising flood itself can change the
// zone of a point. UpdateTunnelFlood finds a change by comparing with TunnelLastZone. Two smaller
// updates start sounds from the player's z, one stepping DopplerCursor through a list, the other
// holding a loop in MagmaVoice.
float TunnelWaterHeight;
int TunnelLastZone = -1;
const float *DopplerCursor = DopplerPoints;
int MagmaVoice = -1;

int TunnelZoneAt(const float *point) {
  if (point[2] < -1273200.0f) return 4;
  // Zone 2 is a band of z capped by the surface: at height 500, y 619 in the band is zone 2 and y
  // 620 is zone 1.
  if (-183837.0f < point[2] && point[2] < -113133.0f && TunnelWaterHeight + 120.0f > point[1])
    return 2;
  return 1;
}

float TunnelWaterLevelAt(const float *point) {
  return ZoneAt(point) == 2 ? TunnelWaterHeight + 120.0f : -1000000.0f;
}

namespace {

void set_fog(const FogSetting &f, bool second_colour) {
  if (!HazeFog) return;
  RX_fog_set_color(HazeFog, second_colour ? f.Color : f.BaseColor);
  RX_fog_set_end(HazeFog, f.Range);
}

void set_light(const float direction[3], const float diffuse[3], const float ambient[3]) {
  if (!SunLight) return;
  const float d[4] = {diffuse[0], diffuse[1], diffuse[2], 1.0f};
  const float a[4] = {ambient[0], ambient[1], ambient[2], 1.0f};
  RX_lsr_set_direction(SunLight, direction);
  RX_lsr_set_diffuse(SunLight, d);
  RX_lsr_set_ambient(SunLight, a);
}

void sprays(int on) {
  SetSpraysOn(on);
  AnisSetPlaying(TunnelAnims[ANIM_SPR], on);
}

}  // namespace

int UpdateTunnelFlood(int force) {
  const float f = (GameClock - PreviousGameClock) * 30.0f;
  // Forgetting the last zone makes the comparison below differ, so fog and light are set again.
  if (force == 1) TunnelLastZone = -1;
  const int zone = ZoneAt(PlayerState.Position);
  const bool changed = zone != TunnelLastZone;
  // The height stands still at 0 and at the full value, so a flood begins when other code sets
  // something else.
  if (TunnelWaterHeight != 0.0f && TunnelWaterHeight != TUNNEL_WATER_FULL) {
    // f counts thirtieths of a clock unit, so 0.45 is a rise of 13.5 per unit and 0.05 one of 1.5.
    const float rate = OptionDifficulty == 1.0f ? 0.45f : OptionDifficulty == 1.5f ? 0.3f : 0.05f;
    TunnelWaterHeight += f * rate;
    RX_OBI *twat = nullptr, *move = nullptr;
    if (RX_obi_inq_by_name("TWAT", &twat) == 0 && twat &&
        RX_obi_find_child(twat, ".../move", &move) == 0 && move)
      RX_obi_set_position_y(move, TunnelWaterHeight);
    if (zone == 1) SetSprayHeight(TunnelWaterHeight);
    if (changed && zone == 1) sprays(1);
    if (changed && zone == 2) sprays(0);
    if (TunnelWaterHeight >= 1250.0f) {
      // The full value closes this block for later frames. The sprays go off last, overriding a
      // switch-on above.
      TunnelWaterHeight = TUNNEL_WATER_FULL;
      sprays(0);
    }
  }
  const LevelRecord &l = LevelTable[1];
  static const float kWarm[4] = {0.9f, 0.4f, 0.1f, 1.0f}, kCool[4] = {0.45f, 0.45f, 0.65f, 1.0f};
  static const float kDir[3] = {0.8f, 0.5f, 0.0f}, kDiffuse[3] = {0.45f, 0.45f, 0.65f},
                     kAmbient[3] = {0.45f, 0.45f, 0.45f};
  if (changed) {
    if (zone == 1 || zone == 2) {
      LightFadeMake(kWarm, kCool, 0.3f, &LightFade);
      LightFadeActive = 1;
      set_fog(l.Fog[zone == 1 ? 0 : 1], zone == 1);
      set_light(kDir, kDiffuse, kAmbient);
    } else {
      static const float up[3] = {0, 1, 0}, red[3] = {1.0f, 0.02f, 0.01f},
                         dim[3] = {0.07f, 0.12f, 0.2f};
      LightFadeActive = 0;
      set_fog(l.Fog[2], false);
      set_light(up, red, dim);
    }
    TunnelLastZone = zone;
  }
  if (zone == 4 && SunLight) {
    // The end room's light turns: x and z round the clock, y kept.
    float d[3] = {std::cos(3.14f * GameClock), 1.0f, std::sin(3.14f * GameClock)};
    RX_lsr_set_direction(SunLight, d);
  }
  return 1;
}

int PlayTunnelDoppler() {
  if (!DopplerCursor) DopplerCursor = DopplerPoints;
  // The cursor moves on as soon as a point sounds, or that point would sound again in every frame
  // within 500 of it.
  if (std::fabs(PlayerState.Position[2] - *DopplerCursor) < 500.0f) {
    PlaySoundOn(std::fabs(PlayerState.Velocity[2]) < 140.0f ? "DOPLER7" : "DOPLER4",
                PlayerState.Vehicle, 5);
    DopplerCursor++;
    if (*DopplerCursor == -1.0f) DopplerCursor = DopplerPoints;
  }
  return 1;
}

int UpdateTunnelMagma() {
  const float z = PlayerState.Position[2];
  const bool inside = -520501.0f < z && z < -482197.0f;
  // A negative voice means no loop is held, so a failed start is tried again on the next call
  // inside the stretch.
  if (inside && MagmaVoice < 0) {
    static const float at[3] = {0, -7035, 0};
    MagmaVoice = LoopSoundAt("MAGMA", at, 2);
    if (MagmaVoice >= 0) {
      SetVoiceRange(MagmaVoice, 50000.0f);
      SetVoiceFalloff(MagmaVoice, 2);
    } else {
      MagmaVoice = -1;
    }
  } else if (!inside && MagmaVoice >= 0) {
    StopVoice(MagmaVoice);
    MagmaVoice = -1;
  }
  return 1;
}
