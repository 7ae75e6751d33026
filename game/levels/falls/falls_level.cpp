// Level Falls' script: the valley's models, animations and sounds, its
// network pickups, the dome that follows the player, and the fog that
// changes as the player goes into and out of the water.

#include <cstdio>
#include <cstring>
#include <iterator>
#include <initializer_list>

#include "falls_pickups.h"
#include "falls_public.h"
#include "fe_anis.h"
#include "fe_fx_bubble.h"
#include "fe_public.h"
#include "fe_radar.h"
#include "g_bank.h"
#include "g_collide.h"
#include "g_common.h"
#include "g_player.h"
#include "g_scene.h"
#include "g_t97.h"
#include "game_public.h"
#include "game_start_public.h"
#include "lvl_public.h"
#include "net_public.h"
#include "netplay_public.h"
#include "rx_db_public.h"
#include "rx_lsr_public.h"
#include "rx_geo_public.h"
#include "fe_fx_public.h"
#include "svc_public.h"

// Runs one level from loading to unloading around the shared Falls record. LoadFalls enters the
// level's directory, imports the models and starts the animations; InitFalls then puts the
// objects, pickups, sounds, light and player in place; FallsFrame advances the animations, moves
// the dome and switches the fog; UnloadFalls frees what was loaded. The fog follows FallsZoneAt,
// whose basin borders are repeated in FallsWaterLevelAt, so a change to a basin belongs in both.
FallsState Falls = {nullptr, nullptr, nullptr, nullptr, nullptr, 0, -1};

namespace {

// Far below the lowest surface, -4452, so a height in the valley compared with it comes out above
// the water.
constexpr float NO_WATER = -1000000.0f;
constexpr int FALLS_LEVEL = 6;

const char *const kImports[] = {
    "import file=f1.flt name=F1 structure=on lighting=off geometry=on shading=on",
    "import file=fside.flt name=FSIDEFLT lighting=off geometry=on shading=on",
    "import file=fwat.flt lighting=off name=FWAT",
    "import file=fdome.flt lighting=off name=FDOME",
    "import file=fshad.flt lighting=off name=FSHAD",
    "import file=fbld.flt lighting=on geometry=on structure=on name=FBLD",
};
// Holds the names given by name= in kImports; a model added there needs its name here too, or
// UnloadFalls leaves its definition behind.
const char *const kDefinitions[] = {"F1", "FSIDEFLT", "FWAT", "FDOME", "FSHAD", "FBLD"};

const BankClassRow kBank[] = {{"F1", 1, 0, 0, 0, 0},   {"FSIDEFLT", 1, 0, 0, 0, 0},
                         {"br1", 8, 5, 10, 0, 0}, {"sk1", 8, 5, 10, 0, 0},
                         {"ho1", 8, 5, 10, 0, 0}, {"FBLD", 1, 0, 0, 0, 0}};

// Pairs of x and z; FallsWaterfallSounds puts them all at height 6000.
const float kWaterfalls[6][2] = {{18540, -14000}, {13450, -16000}, {10300, -16000},
                                 {7000, -16000},  {2000, -16000},  {16450, 9300}};

// The line between the band's two basins: the upper basin's side of it is
// where 340900 x - 337800 z passes 11315955712, too large for a float's
// exact sum.
bool upper_side(float x, float z) {
  // Works in double because the products reach billions. At x 18000, z -15000 the result is
  // -112755712, the lower basin; at x 19000 it is 228144288, the upper one.
  return 340900.0 * double(x) - 337800.0 * double(z) - 11315955712.0 >= 0.0;
}

// Clears the pointer as well, so a record that was not loaded or is already freed is passed over.
void free_anis(AnisRecord **r) {
  if (*r) AnisFree(*r);
  *r = nullptr;
}

// Record 0 is the air fog and record 1 the under-water fog, the reverse of the values kept in
// Falls.Fog.
void set_fog(int record) {
  if (!HazeFog) return;
  const FogSetting &fog = LevelTable[FALLS_LEVEL].Fog[record];
  RX_fog_set_color(HazeFog, fog.Color);
  RX_fog_set_end(HazeFog, fog.Range);
}

}  // namespace

// Frees the animations before the record is overwritten, or their pointers would be lost.
void FallsTestReset() {
  free_anis(&Falls.Waterfall);
  free_anis(&Falls.Falling);
  free_anis(&Falls.Foam);
  free_anis(&Falls.Billboard);
  Falls = FallsState{nullptr, nullptr, nullptr, nullptr, nullptr, 0, -1};
}

// Tests the height first, then takes the valley in strips of z: past -13267 the surface is 4121,
// before -16676 it is 9687, and the band between is shared by both basins.
int FallsZoneAt(const float *point) {
  const float x = point[0], y = point[1], z = point[2];
  if (y > 9687.0f) return 1;
  // This height counts as water at any x and z, so the test stands before the box limits.
  if (y <= -4452.0f) return 2;
  if (x <= -3850.0f || x >= 43500.0f) return 1;
  if (z <= -40792.0f || z >= 8776.0f) return 1;
  if (z > -13267.0f) {
    if (y > 4121.0f) return 1;
    return x < 23758.0f ? 2 : 1;
  }
  if (z >= -16676.0f) {
    if (x < 16670.0f) return y <= 4121.0f ? 2 : 1;
    // Heights over 9687 are gone by now, so the upper basin's side is water outright; on the other
    // side 4121 decides. At y 5000, z -15000 the point is in air at x 18000 and in water at x
    // 19000.
    return x >= 20048.0f || upper_side(x, z) || y <= 4121.0f ? 2 : 1;
  }
  return x > -3150.0f ? 2 : 1;
}

// Ignores the point's height and gives the surface at its x and z, leaving the comparison to the
// caller.
float FallsWaterLevelAt(const float *point) {
  const float x = point[0], z = point[2];
  if (x <= -3850.0f || x >= 43500.0f) return NO_WATER;
  if (z <= -40792.0f) return NO_WATER;
  // Beyond the 4121 basin only the part past x 14618 has water, the lowest of the three surfaces.
  if (z > 8776.0f) return x > 14618.0f ? -4452.0f : NO_WATER;
  if (z > -13267.0f) return x >= 23758.0f ? NO_WATER : 4121.0f;
  if (z >= -16676.0f) {
    if (x < 16670.0f) return 4121.0f;
    if (x >= 20048.0f) return 9687.0f;
    return upper_side(x, z) ? 9687.0f : 4121.0f;
  }
  return x > -3150.0f ? 9687.0f : NO_WATER;
}

int LoadFalls() {
  // The imports and animations name their files without a path, so the directory is entered first;
  // a failure returns before a bank or model is loaded.
  if (GAME_enter_directory("..\\falls") != 0) {
    FatalError("LoadFalls");
    return 0;
  }
  std::printf("INIT FALLS-----------------------------------------------------\n");
  LoadTextureBank("falls.t97");
  LoadSoundBank("..\\falls\\falls.s97", 1, 1);
  for (const char *command : kImports) GAME_import(command);
  AnisLoad(&Falls.Waterfall, "FWA000", "FWA.t97");
  AnisSetPlaying(Falls.Waterfall, 1);
  AnisLoad(&Falls.Falling, "WFL000", "WFL.t97");
  AnisSetPlaying(Falls.Falling, 1);
  AnisLoad(&Falls.Foam, "FFL000", "FFL.t97");
  AnisSetPlaying(Falls.Foam, 1);
  BubbleInit();
  // Both tables are indexed by BillboardMode 1 to 4; another mode loads no billboard and leaves
  // the pointer as it was.
  static const char *const kTexture[5] = {nullptr, "INT000", "INT000", "INT000", "IGNITE"};
  static const char *const kFile[5] = {nullptr, "BIL.t97", "INT.t97", "MMX.t97", "IGN.t97"};
  if (BillboardMode >= 1 && BillboardMode <= 4)
    AnisLoad(&Falls.Billboard, kTexture[BillboardMode], kFile[BillboardMode]);
  return 1;
}

int UnloadFalls() {
  for (const char *name : kDefinitions) FreeObjectDef(name);
  free_anis(&Falls.Waterfall);
  free_anis(&Falls.Falling);
  free_anis(&Falls.Foam);
  free_anis(&Falls.Billboard);
  BubbleRelease();
  UnloadSoundBanks(1);
  return 1;
}

int FallsCollisionBank() {
  return BankBuild("IFC_BANK", kBank, int(std::size(kBank)), nullptr);
}

// The index moves on only for rows the mask lets through, so it depends on the mask: the first
// NET_STEA_BONUS row gets 61 with both bits set and 41 with neither.
int FallsPickups(unsigned weapons) {
  int index = 0;
  for (const FallsPickupRow &row : kFallsPickups) {
    if (!std::strcmp(row.name, "NET_BOOS_WEAP") && !(weapons & 0x40000u)) continue;
    if (!std::strcmp(row.name, "NET_FAID_BONUS") && !(weapons & 0x80000000u)) continue;
    const float at[3] = {row.x, row.y, row.z};
    const float turn[3] = {0, 0, 0};
    CreateNetPickup(row.name, index++, at, turn, OnNetPickup, row.kind);
  }
  return index;
}

int FallsWaterfallSounds() {
  for (const auto &w : kWaterfalls) {
    const float at[3] = {w[0], 6000.0f, w[1]};
    const int voice = LoopSoundAt("WATERFAL", at, 5);
    // A negative voice means no loop was started, so there is nothing to give a range.
    if (voice >= 0) SetVoiceRange(voice, 75000.0f);
  }
  return 1;
}

// Changes the fog only on a crossing. From -1, air changes nothing because InitFalls has set
// record 0; going under sets record 1 and state 0, and coming up sets record 0 and state 1.
int FallsFogUpdate(int reset) {
  if (reset) {
    Falls.Fog = -1;
    return 0;
  }
  if (FallsZoneAt(PlayerState.Position) == 1) {
    if (Falls.Fog != 0) return 0;
    set_fog(0);
    Falls.Fog = 1;
    return 1;
  }
  if (Falls.Fog == 0) return 0;
  set_fog(1);
  Falls.Fog = 0;
  return 1;
}

int FallsNetworkRadar(int setting) {
  static const float kRadar[3][2] = {{22000, 15000}, {130000, 50000}, {200000, 75000}};
  if (setting < 0 || setting >= 3) return 0;
  SetRadarScale(0, kRadar[setting][0]);
  SetRadarScale(1, kRadar[setting][1]);
  return 1;
}

int InitFalls() {
  FallsCollisionBank();
  for (const char *name : {"FSIDEFLT", "F1", "FDOME", "FSHAD", "FBLD", "FWAT"}) {
    RX_OBI *obi = CreateSceneObject(name);
    if (!obi) continue;
    SetZoneMaskTree(obi);
    if (!std::strcmp(name, "FDOME")) {
      // The id is kept with the pointer so that FallsFrame can tell whether this same dome still
      // lives.
      Falls.Dome = obi;
      Falls.DomeId = GameInstanceId(obi);
    }
    if (!std::strcmp(name, "FDOME") || !std::strcmp(name, "FSHAD") || !std::strcmp(name, "FWAT"))
      RX_obi_set_user_tag(obi, GAME_TAG_NOT_SOLID);
  }
  LevelRecord &l = LevelTable[FALLS_LEVEL];
  // Cleared first, so a lookup that finds nothing does not leave a pointer from an earlier load.
  l.Terrain = nullptr;
  RX_geo_inq_by_name(l.TerrainName, &l.Terrain);
  FallsPickups(NetSettings.weapons);
  FallsWaterfallSounds();
  if (HazeFog) SetFogMode(HazeFog, 2);
  // The air fog has to be in place before the reset further down, since state -1 is taken as air.
  set_fog(0);
  if (SunLight) {
    static const float direction[3] = {1.0f, 0.0f, 0.5f};
    static const float colour[4] = {0.85f, 0.6f, 0.345f, 0.0f};
    static const float ambient[4] = {0.172f, 0.176f, 0.1935f, 0.0f};
    RX_lsr_set_direction(SunLight, direction);
    RX_lsr_set_ambient(SunLight, colour);
    RX_lsr_set_diffuse(SunLight, colour);
    RX_lsr_set_specular(SunLight, colour);
    RX_lsr_set_ambient(SunLight, ambient);
  }
  FallsFogUpdate(1);
  // By FallsZoneAt this start is under water, so the first FallsFogUpdate(0) made there sets fog
  // record 1.
  std::memcpy(PlayerState.Position, kFallsStart, sizeof kFallsStart);
  PlayerState.Orientation[0] = PlayerState.Orientation[1] = PlayerState.Orientation[2] = 0.0f;
  PlacePlayer();
  SetMissionTimeLimit(90.0f);
  UpdateMissionClock(1);
  PlayerState.ShakeSetting = 0.0f;
  FallsNetworkRadar(NetSettings.radar);
  FieldOfViewBase = EffectsDetailLevel != 0 ? 50.0f : 30.0f;
  UpdateFieldOfView(1);
  NoTunnelling = 1;
  return 1;
}

int FallsFrame() {
  AnisUpdate(Falls.Waterfall);
  AnisUpdate(Falls.Falling);
  AnisUpdate(Falls.Foam);
  // Follows the player in x and z only and keeps its height; a dome that is gone is skipped.
  if (RX_OBI *dome = GameInstanceLive(Falls.Dome, Falls.DomeId)) {
    RX_obi_set_position_x(dome, PlayerState.Position[0]);
    RX_obi_set_position_z(dome, PlayerState.Position[2]);
  }
  if (BillboardMode) AnisUpdate(Falls.Billboard);
  FallsFogUpdate(0);
  return 1;
}
