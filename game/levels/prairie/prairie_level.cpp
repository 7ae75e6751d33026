// Level Prairie's script: Load imports the level's models, banks and
// animations; Init places the world, the units and the player; the frame
// runs the animations and the buoy messages; Unload frees what Load made.

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <iterator>

#include "fe_anis.h"
#include "fe_fx_public.h"
#include "fe_message_window.h"
#include "fe_public.h"
#include "fe_radar.h"
#include "g_bank.h"
#include "g_collide.h"
#include "g_common.h"
#include "g_player.h"
#include "g_registry.h"
#include "g_scene.h"
#include "g_t97.h"
#include "game_public.h"
#include "game_start_public.h"
#include "lvl_public.h"
#include "prairie_local.h"
#include "prairie_needs.h"
#include "prairie_public.h"
#include "rx_db_public.h"
#include "rx_geo_public.h"
#include "rx_lsr_public.h"
#include "svc_public.h"

// Takes the level through its life in four calls that depend on their order: LoadPrairie brings in
// models, sounds and animations, InitPrairie builds the world from them and places the player,
// PrairieFrame keeps it moving, and UnloadPrairie frees it. The Prairie record and the animation
// pointers carry the state between them, a null pointer meaning not loaded. A network game gets
// pickups and the world sync; a game without one gets the blimp, targets, units, buoys and random
// planes.
PrairieState Prairie;
AnisRecord *PrairieTalk;
AnisRecord *PrairieLake;
AnisRecord *PrairieBillboard;
// Loaded by LoadSlowZones, so it stays null in a network game.
AnisRecord *PrairieSlow;
// The load commands in the order they were given, from the latest LoadPrairie on.
std::vector<std::string> PrairieLoadLog;

namespace {

const char *const kImports[] = {
    "import file=prater.flt name=PRATER structure=on geometry=on lighting=off shading=on",
    "import file=t.flt name=T structure=on geometry=on",
    "import file=trail.flt name=TRAILL structure=on geometry=on",
    "import file=lake.flt name=LAKE geometry=on",
    "import file=bldshad.flt name=BLDSHAD",
    "import file=tower.flt name=TOWER",
    "import file=tree.flt name=TREE",
    "import file=treeshad.flt name=TREESHAD",
    "import file=tree015a.flt name=TREE015A",
    "import file=tree009b.flt name=TREE009B",
    "import file=radio.flt name=RADIO structure=on scale=(0.5, 0.5, 0.5)",
    "import file=pratun.flt name=PRATUN structure=on geometry=on position=(0.0, -4000.0, 0.0)",
};
// The names given in kImports, for UnloadPrairie; a model added to one list belongs in the other.
const char *const kDefinitions[] = {"PRATER",   "T",        "TRAILL",   "LAKE",
                                    "BLDSHAD",  "TOWER",    "TREE",     "TREESHAD",
                                    "TREE015A", "TREE009B", "RADIO",    "PRATUN"};

// The billboard by the command line's mode (0 none, 1 -animal, 2 -intel,
// 3 -mmx, 4 -bilboard); row 0 is the detail-level billboard without a mode.
struct BillboardRow {
  // A null sound means the billboard is silent.
  const char *texture, *file, *sound;
  float rate;  // 0: as loaded
};
const BillboardRow kBillboards[5] = {
    {"IGNITE", "IGN.t97", nullptr, 0.0f}, {"INT000", "BIL.t97", nullptr, 0.0f},
    {"INT000", "INT.t97", "INTEL0", 15.05f}, {"INT000", "MMX.t97", "MMX", 14.0f},
    {"IGNITE", "IGN.t97", "MMX", 15.0f},
};
const float kBillboardPoint[3] = {17641, -1272, -17649};

// The collision bank: prefix, class flags, four parameters.
const BankClassRow kBank[] = {
    {"tra", 0, 5, 15, 0, 567},          {"chu", 8, 5, 15, 0, 567},
    {"ho1", 8, 5, 10, 0, 567},          {"ho2", 8, 5, 10, 0, 567},
    {"ho3", 8, 5, 10, 0, 567},          {"br1", 8, 5, 15, 0, 567},
    {"br2", 8, 5, 10, 0, 567},          {"br3", 8, 5, 10, 0, 567},
    {"mom", 8, 5, 15, 0, 567},          {"mo2", 8, 5, 10, 0, 567},
    {"sk1", 8, 5, 10, 0, 567},          {"sk2", 8, 5, 10, 0, 567},
    {"sg1", 8, 3, 1, 0, 567},           {"sg2", 8, 3, 1, 0, 567},
    {"bil", 8, 5, 5, 0, 1234},          {"wat", 8, 5, 8, 0, 1234},
    {"RADIO", 0x2009, 5, 12, 0, 1234},  {"TREE015A", 9, 1, 3, 0, 89},
    {"TREE009B", 9, 1, 3, 0, 89},       {"TREE015A", 8, 1, 3, 0, 89},
    {"TREE009B", 8, 1, 3, 0, 89},       {"PORTRING", 0xC2009, 10, 24, 0, 100000},
    {"PRATUN", 1, 0, 0, 0, 0},          {"PRATER", 1, 0, 0, 0, 0},
    {"T", 1, 0, 0, 0, 1234},            {"MISLNUKE", 0x80022081u, 0, 0, 0, 1234},
};

// T's sky parts: turned slowly when there is detail, else switched off.
const char *const kSkyParts[] = {".../cloud", ".../sun", ".../bevclou", ".../mnt"};

const float kStart[3] = {30982, -676, 1109};
const float kStartTurn[3] = {-0.15f, 1.69f, 0.0f};

// A mode from the command line asks for the billboard at any detail level; without one the detail
// has to be 2 to 4.
int billboard_wanted(int detail) { return BillboardMode != 0 || (detail >= 2 && detail <= 4); }

void load_billboard() {
  // A mode outside 1 to 4 falls back to row 0. InitPrairie picks its row by the same rule, so that
  // rate and sound fit the texture loaded here.
  const BillboardRow &b = kBillboards[BillboardMode >= 1 && BillboardMode <= 4 ? BillboardMode : 0];
  PrairieAnisLoad(&PrairieBillboard, b.texture, b.file);
}

void free_anis(AnisRecord **r) {
  if (*r) AnisFree(*r);
  *r = nullptr;
}

void set_world_parts(RX_OBI *obi, int tag) {
  if (obi) RX_obi_set_user_tag(obi, tag);
}

}  // namespace

int PrairieImport(const char *command) {
  // Logged before the import runs, so a command that fails is in the log too.
  PrairieLoadLog.push_back(command);
  return GAME_import(command);
}

void PrairieAnisLoad(AnisRecord **out, const char *texture, const char *file) {
  PrairieLoadLog.push_back(std::string("anis ") + texture + " " + file);
  AnisLoad(out, texture, file);
}

int PrairieNetWorldState() { return PlayerState.Zone == 4 ? 0 : 1; }

void PrairieTestReset() {
  free_anis(&PrairieTalk);
  free_anis(&PrairieLake);
  free_anis(&PrairieBillboard);
  free_anis(&PrairieSlow);
  // The animations are freed first, while the tree list and count are cleared together so that
  // they agree.
  Prairie = PrairieState{};
  PrairieLoadLog.clear();
  PrairieTreeCount = 0;
  std::memset(PrairieTrees, 0, sizeof PrairieTrees);
}

int LoadPrairie() {
  // Later loads name their files without a path and rely on this directory; when it cannot be
  // entered, nothing is loaded.
  if (GAME_enter_directory("..\\prairie") != 0) {
    FatalError("LoadPrairie");
    return 0;
  }
  std::printf("INIT PRAIRIE-----------------------------------------------------\n");
  PrairieLoadLog.clear();
  static const char *const kSounds[2] = {"..\\prairie\\prairie.s97", "..\\prairie\\pra_hint.s97"};
  PrairieLoadLog.push_back("bank prairie.t97");
  LoadTextureBank("prairie.t97");
  for (int i = 0; i < 2; i++) {
    PrairieLoadLog.push_back(std::string("sounds ") + kSounds[i]);
    LoadSoundBank(kSounds[i], 1, i == 0);  // the hints on first use
  }
  for (const char *command : kImports) PrairieImport(command);
  // Remembered for UnloadPrairie, which has to free what was loaded here even if NetGameActive has
  // changed since.
  Prairie.NetLoaded = NetGameActive != 0;
  if (!Prairie.NetLoaded) {
    PrairieImport("import file=blimp.flt name=BLIMP scale=(1.5, 1.5, 1.5)");
    // ImportPortRing does not go through PrairieImport, so its command is logged by hand.
    PrairieLoadLog.push_back(PORTRING_IMPORT);
    ImportPortRing();
    LoadSlowZones();
  }
  PrairieAnisLoad(&PrairieTalk, "FIB000", "FIB.t97");
  PrairieAnisLoad(&PrairieLake, "LAK000", "LAK.t97");
  // The lake runs from now on; the talk animation is left to InitTalkAnimation in InitPrairie.
  AnisSetPlaying(PrairieLake, 1);
  Prairie.Detail = EffectsDetailLevel;
  if (billboard_wanted(Prairie.Detail)) load_billboard();
  return 1;
}

int UnloadPrairie() {
  for (const char *name : kDefinitions) FreeObjectDef(name);
  if (!Prairie.NetLoaded) {
    FreeObjectDef("BLIMP");
    FreeObjectDef("PORTRING");
    FreeSlowZones();
  }
  free_anis(&PrairieTalk);
  // By what Load and Init prepared, not by today's detail level: the
  // options may have changed it while the level was loaded.
  free_anis(&PrairieBillboard);
  free_anis(&PrairieLake);
  UnloadSoundBanks(1);
  return 1;
}

int PrairieCollisionBank() {
  return BankBuild("IPC_BANK", kBank, int(std::size(kBank)), NetGameActive ? "MISLNUKE" : nullptr);
}

namespace {

// The trees are grouped in a 2 x 2 grid over the terrain as it stands in
// the world (its box is x0, x1, y0, y1, z0, z1; the grouping takes the two
// corners).
void group_trees_over(RX_OBI *terrain) {
  float world[6] = {0, 0, 0, 0, 0, 0};
  int state = -1;
  // Without a valid world box no cells can be laid out, and the trees stay ungrouped.
  if (!terrain || RX_obi_inq_bound_world(terrain, world, &state) != 0 || state != RX_BOUND_VALID) return;
  // Turns the pairs of low and high values into the low corner followed by the high corner: 0, 10,
  // 1, 11, 2, 12 becomes 0, 1, 2, 10, 11, 12.
  const float box[6] = {world[0], world[2], world[4], world[1], world[3], world[5]};
  GroupTreesByCell(box, 2);
}

}  // namespace

int InitPrairie() {
  // Called without a box before any tree is placed; the real grouping is the last step of this
  // function.
  GroupTreesByCell(nullptr, 0);
  PrairieCollisionBank();
  // Entered again because the billboard may be loaded just below, by a file name without a path.
  if (GAME_enter_directory("..\\prairie") != 0) {
    FatalError("InitCanyon");
    return 0;
  }
  // The billboard follows the detail level when no mode chose it.
  if (!BillboardMode) {
    // The detail level may have changed since LoadPrairie: above 1 a missing billboard is loaded
    // now, at 1 or below a loaded one is freed. PrairieBillboard itself tells which, so it is not
    // loaded twice.
    int now = EffectsDetailLevel;
    if (now > 1 && !PrairieBillboard) load_billboard();
    if (now <= 1) free_anis(&PrairieBillboard);
  }
  // PrairieFrame compares this with the level of the moment.
  Prairie.Detail = EffectsDetailLevel;
  const int net = NetGameActive != 0;

  RX_OBI *terrain = CreateSceneObject("PRATER");
  RX_OBI *t = CreateSceneObject("T");
  if (t) {
    for (const char *path : kSkyParts) {
      RX_OBI *part = nullptr;
      RX_obi_find_child(t, path, &part);
      // A part the model does not have is passed over.
      if (!part) continue;
      set_world_parts(part, GAME_TAG_NOT_SOLID);
      if (EffectsDetailLevel) RX_obi_set_callback(part, CloudSpinCallback);
      else RX_obi_set_state(part, 0);
    }
  }
  RX_OBI *trail = CreateSceneObject("TRAILL");
  RX_OBI *lake = CreateSceneObject("LAKE");
  CreateSceneObject("BLDSHAD");
  if (!net) CreateSceneObject("BLIMP");
  RX_OBI *tunnel = CreateSceneObject("PRATUN");
  // Made now but switched off, since the player starts in the open and the tunnel was imported
  // 4000 units down.
  if (tunnel) RX_obi_set_state(tunnel, 0);
  for (RX_OBI *o : {terrain, t, trail, lake, tunnel})
    if (o) SetZoneMaskTree(o);

  if (t) {
    RX_OBI *mom = nullptr;
    RX_obi_find_child(t, ".../mom", &mom);
    // Registered so that MomHouseRemoved is called when the house goes.
    if (mom) RegisterObject(mom, "MOM_HOUSE", MomHouseRemoved);
  }
  if (LevelRecord *l = &LevelTable[0]) {
    std::snprintf(l->TerrainName, sizeof l->TerrainName, "%s", "PRATER");
    // Cleared first, so that a failed lookup does not leave the terrain of an earlier load.
    l->Terrain = nullptr;
    RX_geo_inq_by_name("PRATER", &l->Terrain);
  }
  // A pause or a light fade left over from earlier play would otherwise carry into the level.
  PauseFlag = 0;
  ExplosionLightFadeOn = 0;

  PlaceBirdCalls();
  PlacePassages();
  if (PrairieTalk) InitTalkAnimation(PrairieTalk);
  StartTrain();

  if (!net) {
    PlaceKorvateTargets();
    PlacePrairieUnits();
  }
  PlacePrairieTrees();
  // The smoke is registered under a name without a removal callback, so that other code can find
  // it.
  if (RX_OBI *smoke = SpawnSmokePuff(4490, -1337, -17940, 1000.0f))
    RegisterObject(smoke, "MOM_SMOKE", nullptr);

  PrairieSetLight(1);
  // The open sky's haze, or the last level's would stay.
  if (HazeFog) {
    const FogSetting &fog = LevelTable[0].Fog[0];
    SetFogMode(HazeFog, 2);
    RX_fog_set_color(HazeFog, fog.Color);
    RX_fog_set_end(HazeFog, fog.Range);
  }

  static const float barn[3] = {16185, -1052, -24497};
  LoopSoundAt("BARN00", barn, 2);
  // These quieter surroundings are left out at detail level 0, while the barn's loop above plays
  // at any level.
  if (EffectsDetailLevel) {
    static const float birds[2][3] = {{-8690, -1847, 1607}, {17506, -1213, 2081}};
    static const float water[3] = {28676, -1176, -24246};
    LoopSoundAt("BIRD03", birds[0], 2);
    LoopSoundAt("BIRD03", birds[1], 2);
    LoopSoundAt("WATER04", water, 2);
  }
  if (PrairieBillboard) {
    // With mode 3 this is the row with rate 14 and a sound; with mode 0 it is row 0, which has no
    // sound and keeps the rate it was loaded with.
    const BillboardRow &b = kBillboards[BillboardMode >= 1 && BillboardMode <= 4 ? BillboardMode : 0];
    if (BillboardMode >= 2 && b.sound) LoopSoundAt(b.sound, kBillboardPoint, 5);
    if (b.rate > 0.0f) AnisSetRate(PrairieBillboard, b.rate);
    AnisSetPlaying(PrairieBillboard, 1);
  }
  // The buoys need the models that LoadSlowZones imported, and those are loaded only without a
  // network game.
  if (!net) PlaceSlowZones();
  else PrairiePickups();

  // Set back here because the record outlives the level and would keep the counts of the last
  // play.
  Prairie.PlanesAlive = 0;
  Prairie.BeeperSet = 0;
  Prairie.BarnWoke = 0.0f;
  // Starts the wait for the next buoy message at the moment the level begins.
  Prairie.LastMessage = GameClock;
  Prairie.Text8Posted = 0;
  // Position and direction are written before PlacePlayer so that it finds the start in place.
  std::memcpy(PlayerState.Position, kStart, sizeof kStart);
  std::memcpy(PlayerState.Orientation, kStartTurn, sizeof kStartTurn);
  PlacePlayer();
  // Without a network game the buoys extend this limit by 10 each, 50 for the five.
  SetMissionTimeLimit(net ? 1200.0f : 240.0f);
  UpdateMissionClock(1);
  PrairieSetRadar();
  PlayerState.ShakeSetting = 10.0f;
  FieldOfViewBase = EffectsDetailLevel == 0 ? 30.0f : EffectsDetailLevel == 1 ? 40.0f : 50.0f;
  UpdateFieldOfView(1);
  // Passed 1 once the player has been placed; PrairieFrame passes 0 from then on.
  PrairieWorldSync(1);
  // Comes last because it needs the terrain in the world and the trees already placed.
  group_trees_over(terrain);
  return 1;
}

int PrairieFrame() {
  // Without a mode both the current detail level and the one at Init have to be above 1, so
  // lowering the detail during play stops the animation while the record stays loaded.
  if (PrairieBillboard && (BillboardMode || (EffectsDetailLevel > 1 && Prairie.Detail > 1)))
    AnisUpdate(PrairieBillboard);
  if (PrairieLake) AnisUpdate(PrairieLake);
  // The rest belongs to buoys and planes, which a network game does not have.
  if (NetGameActive) {
    PrairieWorldSync(0);
    return 0;
  }
  if (PrairieSlow) AnisUpdate(PrairieSlow);
  // Draws its chance on each frame, so planes come more often at a higher frame rate.
  LaunchRandomPlane();
  PrairieBuoyMessages();
  return 0;
}
