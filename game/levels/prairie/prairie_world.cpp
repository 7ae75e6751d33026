// Prairie's two worlds and the player in them: the zone query, the clamp
// and the ground contact, the five passages between the surface and the
// tunnel world, the switch of terrain, light and fog that goes with them,
// the radar and the buoy messages.

#include <cstdio>
#include <cstring>

#include "fe_fx_public.h"
#include "fe_fx_screen.h"
#include "fe_message_window.h"
#include "fe_public.h"
#include "fe_radar.h"
#include "g_player.h"
#include "g_trigger.h"
#include "game_public.h"
#include "game_start_public.h"
#include "lvl_public.h"
#include "net_format.h"
#include "net_public.h"
#include "prairie_local.h"
#include "prairie_needs.h"
#include "prairie_public.h"
#include "rx_db_public.h"
#include "rx_geo_public.h"
#include "rx_lsr_public.h"
#include "svc_public.h"

namespace {

constexpr float PRAIRIE_TUNNEL_TOP = -2600.0f;
constexpr float PRAIRIE_CLEARANCE = 40.0f;  // least height over the ground
constexpr float PRAIRIE_CEILING = 200.5f;
constexpr float PRAIRIE_PROBE_LIFT = 80.0f;

// Light of the open sky and of the tunnel world: colour, ambient.
const float kSurfaceLight[2][4] = {{1.0f, 0.95f, 0.85f, 1}, {0.45f, 0.45f, 0.5f, 1}};
const float kTunnelLight[2][4] = {{0.35f, 0.35f, 0.45f, 1}, {0.12f, 0.12f, 0.18f, 1}};
// The sun's direction points toward it, as a light's position does: high
// over the prairie, on the side where the sky shows its disc (north-east:
// +x and -z). Pointing down, it stood below the horizon and left the
// ground, the roofs and the tunnel floor to the ambient alone.
const float kSunDirection[3] = {0.45f, 0.8f, -0.4f};

// The passages: code, centre, radius; where each code puts the player.
struct Passage {
  int code;
  float at[3];
  float radius;
};
const Passage kPassages[] = {
    {1, {-2395, -1607, -21639}, 200}, {2, {29589, -1275, -14324}, 150},
    {5, {31311, -810, 1203}, 89},     {3, {30304, -4798, 1108}, 650},
    {4, {13718, -4490, 1147}, 650},
};
struct Arrival {
  int fade;  // 1 on, 0 off, -1 unchanged
  float at[3];
  float turn[3];
  int surface;
};
const Arrival kArrivals[6] = {
    {0, {0, 0, 0}, {0, 0, 0}, 1},
    {1, {29087, -5057, 1298}, {0.325f, 1.537f, 0.018f}, 0},
    {1, {16697, -4781, 1057}, {0.275f, -1.605f, -0.132f}, 0},
    {0, {-1597, -1583, -21713}, {-0.016f, -1.494f, -0.076f}, 1},
    {0, {28715, -1306, -14288}, {-0.027f, -4.724f, -0.0305f}, 1},
    {-1, {-1597, -1583, -21713}, {-0.016f, -1.494f, -0.076f}, 1},
};
// The explosion light fade the passages prepare: from a flash of fire
// to the light of the world the player arrives in.
const float kPassageFlash[4] = {0.9f, 0.4f, 0.1f, 1.0f};
constexpr float PRAIRIE_PASSAGE_FADE = 0.3f;

float ground_under(const float *point) {
  float p[3] = {point[0], point[1], point[2]};
  return PlaceOnGround(p, 0.0f);
}

RX_OBI *level_object(const char *name) {
  RX_OBI *obi = nullptr;
  for (RX_obi_inq_first(&obi); obi; RX_obi_inq_next(obi, &obi)) {
    char n[RX_NAME_SIZE] = "";
    RX_obi_inq_name(obi, n);
    if (!std::strcmp(n, name)) return obi;
  }
  return nullptr;
}

}  // namespace

int PrairieZoneAt(const float *point) { return point[1] > PRAIRIE_TUNNEL_TOP ? 1 : 4; }

int PrairieClampPlayer() {
  float *p = PlayerState.Position;
  if (p[0] < -10000.0f) p[0] = -10000.0f;
  if (p[0] > 32000.0f) p[0] = 32000.0f;
  if (p[2] < -29000.0f) p[2] = -29000.0f;
  if (p[2] > 10000.0f) p[2] = 10000.0f;
  float ground = ground_under(p);
  if (p[1] < ground + PRAIRIE_CLEARANCE) p[1] = ground + PRAIRIE_CLEARANCE;
  if (p[1] > PRAIRIE_CEILING && ground < PRAIRIE_CEILING) p[1] = PRAIRIE_CEILING;
  return PlacePlayer();
}

int PrairieGroundContact(const float *front, const float *back) {
  ClampToLevelBounds();
  return PlayerProbesOverGround(front, back, PRAIRIE_PROBE_LIFT, LevelTable[0].Max[1]);
}

void PrairieSetLight(int surface) {
  if (!SunLight) return;
  const float(*light)[4] = surface ? kSurfaceLight : kTunnelLight;
  RX_lsr_set_direction(SunLight, kSunDirection);
  RX_lsr_set_color(SunLight, light[0]);
  RX_lsr_set_ambient(SunLight, light[1]);
  // No highlight: a face without a material of its own has no shininess,
  // and a highlight would spread evenly over every face that looks toward
  // the light, washing the leaves, the roofs and the shadows pale.
  static const float no_highlight[4] = {0, 0, 0, 1};
  RX_lsr_set_specular(SunLight, no_highlight);
}

int PrairieSetWorld(int surface, int thunder) {
  LevelRecord &l = LevelTable[0];
  const char *name = surface ? "PRATER" : "PRATUN";
  std::snprintf(l.TerrainName, sizeof l.TerrainName, "%s", name);
  l.Terrain = nullptr;
  RX_geo_inq_by_name(name, &l.Terrain);
  if (RX_OBI *o = level_object("PRATUN")) RX_obi_set_state(o, surface ? 0 : 1);
  if (RX_OBI *o = level_object("PRATER")) RX_obi_set_state(o, surface ? 1 : 0);
  if (RX_OBI *o = level_object("T")) RX_obi_set_state(o, surface ? 1 : 0);
  PrairieSetLight(surface);
  const FogSetting &fog = l.Fog[surface ? 0 : 2];
  if (HazeFog) {
    RX_fog_set_color(HazeFog, fog.Color);
    RX_fog_set_end(HazeFog, fog.Range);
  }
  if (thunder) {
    // A few white flashes over the world's own fog, which it ends in.
    static const float white[4] = {1, 1, 1, 1};
    LightningFlash(white, fog.Color, fog.Color, fog.Range * 0.5f, fog.Range, fog.Range, 3.0f, 0.6f,
                   0.4f);
    PlaySoundOn("THUNDER", PlayerVehicle(), 8);
  }
  return 1;
}

int PrairieWorldSync(int reset) {
  if (reset) {
    Prairie.WorldState = -1;
    return 0;
  }
  int state = PrairieNetWorldState();
  if (state == Prairie.WorldState) return 0;
  PrairieSetWorld(state, 0);
  Prairie.WorldState = state;
  return 1;
}

int PlacePassages() {
  for (const Passage &p : kPassages) {
    TriggerRecord t{};
    t.Type = 1;
    t.Kind = 0x80000000u | 2u;
    t.Start = 0.0f;
    t.End = 1000000.0f;
    t.User[0] = uint32_t(p.code);
    t.Callback = PrairiePassageCallback;
    std::memcpy(t.Point, p.at, sizeof t.Point);
    t.Extent[0] = p.radius;
    std::snprintf(t.Name, sizeof t.Name, "PASSAGE%d", p.code);
    if (!AddTrigger(&t)) return 0;
  }
  return 1;
}

int PrairiePassageCallback(TriggerRecord *trigger, int) {
  int code = trigger ? int(trigger->User[0]) : 0;
  if (code < 1 || code > 5) return 1;
  const Arrival &a = kArrivals[code];
  const float(*arrival_light)[4] = a.surface ? kSurfaceLight : kTunnelLight;
  LightFadeMake(kPassageFlash, arrival_light[1], PRAIRIE_PASSAGE_FADE, &ExplosionLightFade);
  if (a.fade >= 0) ExplosionLightFadeOn = a.fade;
  if (code == 1 || code == 2) Prairie.BuoysAtEntry = Prairie.BuoysLeft;
  if ((code == 3 || code == 4) && Prairie.BuoysAtEntry != Prairie.BuoysLeft) {
    SendPassageHelis(code);
    Prairie.BuoysAtEntry = Prairie.BuoysLeft;
  }
  std::memcpy(PlayerState.Position, a.at, sizeof a.at);
  std::memcpy(PlayerState.Orientation, a.turn, sizeof a.turn);
  std::memcpy(PlayerState.PreviousPose, a.at, sizeof a.at);
  PlacePlayer();
  PrairieSetWorld(a.surface, 1);
  return 1;
}

void PrairieSetRadar() {
  // Each pair: the extent the radar's face shows (which 0), then the range
  // of its inner ring (which 1), as every level gives them.
  static const float net_radar[3][2] = {{22000, 15000}, {130000, 50000}, {200000, 75000}};
  float extent = 175000.0f, range = 75000.0f;
  if (NetGameActive) {
    int s = NetSettings.radar;
    if (s < 0 || s > 2) s = 1;
    extent = net_radar[s][0];
    range = net_radar[s][1];
  }
  SetRadarScale(0, extent);
  SetRadarScale(1, range);
}

void PrairieBuoyMessages() {
  if (Prairie.BuoysLeft <= 0) {
    if (!Prairie.Text8Posted && MessageWindow && TextByIndex(8)) {
      MessageWindowPost(static_cast<FeMessageWindow *>(MessageWindow), TextByIndex(8), 0);
      Prairie.Text8Posted = 1;
    }
    return;
  }
  if (GameClock - Prairie.LastMessage < 20.0f) return;
  PrairiePostBuoysLeft();
}
