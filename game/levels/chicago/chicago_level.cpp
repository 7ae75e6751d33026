// Level Chicago's script: Load imports the city, its banks and animations;
// Init places the city's scenery, actors, pickups and the player; the
// frame runs the random traffic, the fog by zone and the boost icon;
// Unload frees what Load made.

#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "chicago_bonus.h"
#include "chicago_local.h"
#include "chicago_public.h"
#include "fe_fx_bubble.h"
#include "fe_fx_public.h"
#include "fe_hud_public.h"
#include "fe_public.h"
#include "fe_radar.h"
#include "g_bank.h"
#include "g_collide.h"
#include "g_common.h"
#include "g_file.h"
#include "g_pickup.h"
#include "g_player.h"
#include "g_scene.h"
#include "g_t97.h"
#include "game_public.h"
#include "game_start_public.h"
#include "levels/prairie/prairie_public.h"  // CreateTree, GroupTreesByCell
#include "lvl_public.h"
#include "net_public.h"
#include "rx_geo_public.h"
#include "rx_lsr_public.h"
#include "rx_public.h"
#include "svc_public.h"

// Carries one level from asset import to release, with the Chicago record as the memory shared
// between the stages. LoadChicago fills the animation slots, the police model and the load-time
// detail; InitChicago corrects for a detail setting changed since then, builds the scene and
// stamps the event clocks; ChicagoFrame compares those clocks with GameClock to launch traffic.
// Init relies on the models Load imported, and the frame relies on the clocks and fog ranges Init
// set. UnloadChicago goes by what the record says was loaded, so the record has to survive until
// then.
ChicagoStateRecord Chicago;
int ChicagoLaserHitRequest;
const char *ChicagoImportLog[CHICAGO_IMPORT_LOG];
int ChicagoImportCount;

const char *const ChicagoCommonImports[17] = {
    "import file=chiedge.flt name=CHIEDGE structure=on geometry=on lighting=off shading=on",
    "import file=chi.flt name=CHI structure=on geometry=on lighting=off shading=on",
    "import file=chlite.flt name=CHLITE structure=on geometry=on lighting=off shading=on",
    "import file=chliteon.flt name=CHLITEON structure=on geometry=on lighting=off shading=on",
    "import file=park.flt name=PARK lighting=off",
    "import file=cgt005.flt name=CGT005",
    "import file=search.flt name=SEARCH structure=on lighting=off shading=on",
    "import file=clock.flt name=CLOCK structure=on lighting=off",
    "import file=chtraf.flt name=CHTRAF structure=on geometry=on lighting=off shading=on",
    "import file=meg.flt name=MEG structure=on geometry=on lighting=off shading=on",
    "import file=car1.flt name=CAR1 shading=on",
    "import file=car2.flt name=CAR2 shading=on",
    "import file=car3.flt name=CAR3 shading=on",
    "import file=chblock.flt name=CHBLOCK structure=on",
    "import file=chiwater.flt name=CHIWATER lighting=off shading=on",
    "import file=teleport.flt name=TELEPORT structure=on",
    "import file=chcafe.flt name=CHCAFE structure=on mtl_retain=on",
};

// The single-player models; the helicopter's command ends in a blank.
const char *const ChicagoSingleImports[11] = {
    "import file=chtrain.flt name=CHTRAIN",
    "import file=FTRUCK.flt name=FTRUCK structure=on",
    "import file=FTRUCK2.flt name=FTRUCK2 structure=on",
    "import file=POCAR.flt name=POCAR structure=on",
    "import file=747.flt name=747 structure=on mtl_retain=on lighting=on shading=on",
    "import file=lasgun.flt name=LASGUN structure=on",
    "import file=supercar.flt name=SUPERCAR structure=on geometry=on",
    "import file=plasring.flt name=PORTRING structure=on geometry=on",
    "import file=poheli.flt name=HELI structure=on geometry=on ",
    "import file=time.flt name=TIME structure=on scale=(0.2, 0.2, 0.2)",
    "import file=..\\junk\\bsticon.flt name=BSTICON structure=on scale=(6.0,6.0,6.0)",
};
// Counted from zero: the 17 common commands plus this ninth single-player one make 26. Inserting
// or removing a row above the helicopter's needs this index changed too, or Load would look for
// the police model after the wrong import.
constexpr int CHICAGO_HELI_COMMAND = 8;  // ChicagoSingleImports' row of command 26

const char *const ChicagoUnloadNames[27] = {
    "CHIEDGE", "CHI",   "CHLITE",  "CHLITEON", "PARK",     "CGT005",   "SEARCH",
    "CLOCK",   "CHTRAIN", "CHTRAF", "MEG",     "CAR1",     "CAR2",     "CAR3",
    "FTRUCK",  "FTRUCK2", "POCAR",  "CHBLOCK", "747",      "CHIWATER", "LASGUN",
    "TELEPORT", "SUPERCAR", "PORTRING", "CHCAFE", "HELI", "TIME",
};

namespace {

constexpr const char *LOAD_BANNER = "LOAD CHICAGO-----------------------------------------------------\n";
constexpr const char *INIT_BANNER = "INIT CHICAGO-----------------------------------------------------\n";

// The fields stand in the order BankAdd takes them and are handed over unchanged by
// ChicagoCollisionBank.
struct ChicagoBankRow {
  const char *name;
  uint32_t flags;
  int p1, p2, p3, p4;
};
const ChicagoBankRow chicago_bank[20] = {
    {"HELI", 0x62009, 5, 12, 0, 15000},      {"CHIEDGE", 0x1, 0, 0, 0, 0},
    {"CHI", 0x840001, 0, 0, 0, 0},           {"CHLITEON", 0x1, 0, 0, 0, 0},
    {"SEARCH", 0x1, 0, 0, 0, 0},             {"CHTRAIN", 0x1, 0, 0, 0, 0},
    {"CHTRAF", 0x42009, 3, 7, 0, 1234},      {"MEG", 0x1, 0, 0, 0, 0},
    {"CAR1", 0x9, 3, 7, 0, 1234},            {"CAR2", 0x9, 3, 7, 0, 1234},
    {"CAR3", 0x9, 3, 7, 0, 1234},            {"FTRUCK", 0x40009, 3, 7, 0, 1234},
    {"FTRUCK2", 0x40009, 3, 7, 0, 1234},     {"POCAR", 0x42009, 3, 7, 0, 25000},
    {"SUPERCAR", 0x42009, 10, 20, 0, 400000}, {"CHBLOCK", 0x9, 3, 7, 0, 1234},
    {"747", 0x40009, 10, 15, 0, 0},          {"LASGUN", 0x42009, 3, 7, 0, 5000},
    {"PORTRING", 0xC2009, 10, 24, 0, 150000}, {"TELEPORT", 0x1, 10, 24, 0, 100000},
};

// Animation name, file; the single-player ones first.
struct ChicagoAnimRow {
  const char *texture, *file;
};
// Indexed by ChicagoAnim, so the rows must keep the order of that enum; swapping two here would
// load the wrong file into a slot.
const ChicagoAnimRow chicago_anims[CA_COUNT] = {
    {"ENG000", "ENG.t97"}, {"ROC000", "ROC.t97"}, {"POC000", "POC.t97"}, {"NON000", "NON.t97"},
    {"RVR000", "RVR.t97"}, {"CHB000", "CHB.t97"}, {"IGNITE", "IGN.t97"},
};

// The level light: a pale moon from high in the south-west over a dark
// blue ambient. The direction points toward the moon, as a light's
// position does (south is +z, east +x); pointing down, it stood below the
// horizon and left every face that looks up to the ambient alone.
const float chicago_light_direction[3] = {-0.3f, 0.8f, 0.5f};
const float chicago_light_colour[4] = {0.55f, 0.6f, 0.75f, 1};
const float chicago_light_ambient[4] = {0.25f, 0.25f, 0.32f, 1};
// The moon gives no highlight: a face without a material of its own has no
// shininess, and a highlight would spread evenly over every face that
// looks toward the moon, a pale wash over the vehicles.
const float chicago_light_specular[4] = {0, 0, 0, 1};

// Copied into PlayerState by Init before PlacePlayer; y is the height, and this one lies well
// above CHICAGO_WATER.
const float chicago_start[3] = {-2020, 1466, 22375};
const float chicago_start_turn[3] = {0.05f, -1.81f, 0};

// True for detail 2, 3 and 4 while BillboardMode is 0. Load uses it to decide on the import and
// Init to decide on starting the animation.
int ignite_wanted(int detail) { return detail >= 2 && detail <= 4 && BillboardMode == 0; }

void import_logged(const char *command) {
  // The log keeps the pointer and not a copy, so a command must outlive it, as the literals in the
  // tables do. A single-player load logs 17 + 11 = 28 of the 32 slots; past the limit a command
  // would still run but go unrecorded.
  if (ChicagoImportCount < CHICAGO_IMPORT_LOG) ChicagoImportLog[ChicagoImportCount++] = command;
  GAME_import(command);
}

// Overwrites the slot without freeing what it held, so a caller must know the slot is empty. With
// start at 0 the animation is loaded but left for a later AnisSetPlaying, as CA_IGNITE is.
void load_anim(ChicagoAnim a, int start) {
  AnisLoad(&Chicago.Anims[a], chicago_anims[a].texture, chicago_anims[a].file);
  if (start && Chicago.Anims[a]) AnisSetPlaying(Chicago.Anims[a], 1);
}

// Clearing the slot makes a second call harmless, which lets Unload free CA_IGNITE whether or not
// it was ever loaded.
void free_anim(ChicagoAnim a) {
  if (Chicago.Anims[a]) AnisFree(Chicago.Anims[a]);
  Chicago.Anims[a] = nullptr;
}

void update_anim(ChicagoAnim a) {
  if (Chicago.Anims[a]) AnisUpdate(Chicago.Anims[a]);
}

// The definition named HELI other than common (null when none).
RX_OBD *other_heli(RX_OBD *common) {
  RX_OBD *d = nullptr;
  // The cursor d is both the current definition and the output of the next step; the walk ends
  // when the toolkit hands back null.
  for (RX_obd_inq_first(&d); d; RX_obd_inq_next(d, &d)) {
    // One byte longer than the name limit and zeroed, so a name that fills all RX_NAME_SIZE
    // characters still ends in a null for strcmp.
    char name[RX_NAME_SIZE + 1] = {};
    RX_obd_inq_name(d, name);
    // Both models answer to the same name, so only the pointer tells them apart. With common null,
    // the first HELI found is returned.
    if (d != common && !std::strcmp(name, "HELI")) return d;
  }
  return nullptr;
}

// A null object gives null without a lookup, and c starts as null so that a lookup that writes
// nothing gives null too.
RX_OBI *child_of(RX_OBI *o, const char *path) {
  RX_OBI *c = nullptr;
  if (o) RX_obi_find_child(o, path, &c);
  return c;
}

// Returns null when the object could not be created; Init then skips that object's extra setup and
// goes on with the rest.
RX_OBI *scene_object(const char *name, int flags) {
  RX_OBI *o = CreateSceneObject(name);
  if (o) RX_obi_set_user_tag(o, flags);
  return o;
}

// Does nothing without a HazeFog. The end distance is a separate argument and is used in place of
// the setting's own Range.
void set_fog_from(const FogSetting &f, float end, int mode) {
  if (!HazeFog) return;
  RX_fog_set_color(HazeFog, f.Color);
  RX_fog_set_end(HazeFog, end);
  SetFogMode(HazeFog, mode);
}

}  // namespace

void ChicagoTestReset() {
  // The animations go first, because the next line wipes the only pointers to them.
  for (int a = 0; a < CA_COUNT; a++) free_anim(ChicagoAnim(a));
  Chicago = ChicagoStateRecord{};
  // No zone has the number -1, so the next ChicagoFogByZone sees a change and applies its fog in
  // full.
  Chicago.LastFogZone = -1;
  ChicagoImportCount = 0;
  ChicagoClearPartRoutines();
  BonusSwitch = 0;
  BonusTaken = 0;
  BonusScoreFlag = 1;
}

// ---------------------------------------------------------------------------
// Zones and water
// ---------------------------------------------------------------------------

int ChicagoZoneAt(const float *point) {
  // A missing point counts as above water, and so does one exactly at the surface height. Only
  // lower points reach the tests below.
  if (!point || point[1] >= CHICAGO_WATER) return 1;
  // A rectangle in x and z, edges excluded, that is below the water height yet not under water.
  // For example (-20000, -600, 0) gives 4, while (0, -600, 0) falls through to 2.
  if (point[0] > -39400.0f && point[0] < -6700.0f && point[2] > -13000.0f && point[2] < 20000.0f)
    return 4;
  return 2;
}

// The surface height is reported only for a point already beneath it: (0, -600, 0) gives -534.7.
// Points above the water or in zone 4 get -1000000, a level so low that nothing near the city can
// be under it.
float ChicagoWaterLevelAt(const float *point) {
  return ChicagoZoneAt(point) == 2 ? CHICAGO_WATER : -1000000.0f;
}

// ---------------------------------------------------------------------------
// Collision bank
// ---------------------------------------------------------------------------

int ChicagoCollisionBank() {
  // The old bank is dropped first, so that a second Init builds the table afresh under the same
  // name.
  BankDelete("ICHC_BANK");
  CollisionBank *bank = BankCreate("ICHC_BANK");
  if (!bank) return 0;
  int capacity = 0;
  // The same capacity variable goes through every BankAdd and into BankTrim, so it must start at 0
  // and not be touched in between. A failed add returns at once and leaves the bank untrimmed;
  // Init carries on regardless of the result.
  for (const ChicagoBankRow &r : chicago_bank)
    if (!BankAdd(bank, &capacity, r.name, r.flags, r.p1, r.p2, r.p3, r.p4)) return 0;
  BankTrim(bank, &capacity);
  return 1;
}

// ---------------------------------------------------------------------------
// Load and Unload
// ---------------------------------------------------------------------------

int LoadChicago() {
  // Nonzero means failure. This has to come before the imports, whose file names are relative to
  // the level's directory.
  if (GAME_enter_directory("..\\chicago") != 0) {
    FatalError("LoadChicago");
    return 0;
  }
  if (DebugPrints) std::printf("%s", LOAD_BANNER);
  ChicagoImportCount = 0;
  LoadTextureBank("chicago.t97");
  LoadSoundBank("..\\chicago\\chicago.s97", 1, 1);
  LoadSoundBank("..\\chicago\\chi_hint.s97", 1, 0);
  for (const char *command : ChicagoCommonImports) import_logged(command);
  BubbleInit();
  // Cleared before the branch so that a network load, which imports no police model, leaves
  // nothing for Unload to free.
  Chicago.PoliceHeli = nullptr;
  if (!NetGameActive) {
    for (int i = 0; i < int(std::size(ChicagoSingleImports)); i++) {
      RX_OBD *common = nullptr;
      // Must be asked before the import: afterwards two definitions share the name, and other_heli
      // needs the earlier one to exclude.
      if (i == CHICAGO_HELI_COMMAND) RX_obd_inq_by_name("HELI", &common);
      import_logged(ChicagoSingleImports[i]);
      // The common load's HELI comes first by name: the police model is
      // the one this command added.
      if (i == CHICAGO_HELI_COMMAND) Chicago.PoliceHeli = other_heli(common);
    }
    ChicagoLoadPolicePaths();
    for (ChicagoAnim a : {CA_ENG, CA_ROC, CA_POC}) load_anim(a, 1);
    if (Chicago.Anims[CA_POC]) AnisSetRate(Chicago.Anims[CA_POC], 3.0f);
    Chicago.NoTraffic = 0;
  } else {
    // Unload reads this instead of NetGameActive, so the release matches what was loaded even if
    // the network state has changed by then.
    Chicago.NoTraffic = 1;
  }
  for (ChicagoAnim a : {CA_NON, CA_RVR, CA_CHB}) load_anim(a, 1);
  // Loaded but not started; Init starts it once the detail level is settled.
  if (ignite_wanted(EffectsDetailLevel)) load_anim(CA_IGNITE, 0);
  Chicago.LoadDetail = EffectsDetailLevel;
  return 1;
}

// Frees by name from ChicagoUnloadNames, which covers the common and single-player models except
// BSTICON. After a network load the list still runs in full, including the names that Load did not
// import.
int UnloadChicago() {
  UnloadSoundBanks(1);
  for (const char *name : ChicagoUnloadNames) {
    // Freeing by name could hit the wrong one of the two HELI definitions, so this entry goes by
    // the pointer Load kept.
    if (!std::strcmp(name, "HELI")) {
      // Only the police model: the common one stays for the next level.
      if (Chicago.PoliceHeli) RX_obd_free(Chicago.PoliceHeli);
      Chicago.PoliceHeli = nullptr;
      continue;
    }
    FreeObjectDef(name);
  }
  BubbleRelease();
  if (!Chicago.NoTraffic) {
    // BSTICON is not in the name list, so it is released here, under the same condition that
    // imported it.
    FreeObjectDef("BSTICON");
    ChicagoFreePolicePaths();
    PoliceCarGenerator(0);
    for (ChicagoAnim a : {CA_ENG, CA_ROC, CA_POC}) free_anim(a);
  }
  for (ChicagoAnim a : {CA_NON, CA_RVR, CA_CHB}) free_anim(a);
  // By what Load or Init acted on, not by today's setting.
  free_anim(CA_IGNITE);
  ChicagoClearPartRoutines();
  return 1;
}

// ---------------------------------------------------------------------------
// Init
// ---------------------------------------------------------------------------

int InitChicago() {
  // This call without a box comes before the first CreateTree, and the one with the level's box
  // comes after the last. New trees belong between the two.
  GroupTreesByCell(nullptr, 0);
  if (DebugPrints) std::printf("%s", INIT_BANNER);
  ChicagoCollisionBank();
  if (GAME_enter_directory("..\\chicago") != 0) {
    FatalError("InitChicago");
    return 0;
  }
  const int detail = EffectsDetailLevel;
  // Catches a detail level raised between Load and Init, for example loaded at 1 and started at 3.
  // The slot test keeps an animation that is already there from being overwritten and lost.
  if (detail > 1 && Chicago.LoadDetail <= 1 && BillboardMode == 0 && !Chicago.Anims[CA_IGNITE])
    load_anim(CA_IGNITE, 0);
  // The opposite case: loaded at 3 and started at 1, the animation is no longer needed and is
  // freed.
  if (detail <= 1 && Chicago.LoadDetail > 1 && BillboardMode == 0) free_anim(CA_IGNITE);
  Chicago.LoadDetail = detail;
  const int net = NetGameActive != 0;
  // Has to stay ahead of the placement below, since clearing later would throw away routines
  // registered for the new instances.
  ChicagoClearPartRoutines();

  RX_OBI *edge = scene_object("CHIEDGE", 0x50000);
  if (edge) RX_obi_set_callback(edge, ChicagoPartsCallback);
  scene_object("CHLITEON", 0x40000);
  if (RX_OBI *chi = scene_object("CHI", 0x40000)) {
    ActorRecord *record = NewActorRecord();
    // Unlike a missing scene object, a missing record ends Init here, with the level only partly
    // built.
    if (!record) return 0;
    // The city itself: one hit point and a hook that refuses damage.
    record->HitPoints = 1;
    record->MaxHitPoints = 1;
    record->DamageHook = ChicagoRefuseDamage;
    RX_obi_set_callback_data(chi, ACTOR_RECORD_SIZE, record);
    LevelLampLight(child_of(chi, ".../uplight"));
    SetZoneMaskTree(chi);
  }
  scene_object("CHIWATER", 0x10000);
  if (RX_OBI *meg = scene_object("MEG", 0x40000)) SetZoneMaskTree(meg);
  scene_object("PARK", 0x50000);
  scene_object("CHLITE", 0x50000);
  if (RX_OBI *cafe = scene_object("CHCAFE", 0x50000)) StartCafe(cafe);

  static const float clock_at[3] = {-11700, 380, 17500}, clock_turn[3] = {0, 0, 0};
  PlaceClock(clock_at, clock_turn);
  static const float signals[4][5] = {{-16209, 140, -1868, 1, 0},
                                      {-16209, 140, -3104, -1, 0},
                                      {-16833, 140, -2505, 0, 1},
                                      {-15614, 140, -2505, 0, -1}};
  // The first three columns are the position and the last two the x and z of the direction faced.
  // The four rows face +x, -x, +z and -z around one crossing.
  for (int i = 0; i < 4; i++) PlaceSignal(i, signals[i], signals[i][3], signals[i][4]);

  static const float lights[4][4] = {{12080, 5212, 1401, 0},
                                     {10874, 5212, 1401, 3.14159265f},
                                     {11482, 5212, 923, 1.57079633f},
                                     {11482, 5212, 1849, -1.57079633f}};
  for (int i = 0; i < 4; i++) {
    // Each sweeps about its own facing, starting at its own state.
    const float ax = 0.5f * std::cos(lights[i][3]), az = 0.5f * std::sin(lights[i][3]);
    if (RX_OBI *s = PlaceSearchlight(i, lights[i], ax + 0.3f, az + 0.3f))
      RX_obi_set_rotation_y(s, lights[i][3]);
  }
  PlaceChicagoTeleports();

  static const float tree_z[2][6] = {{25348, 24690, 23390, 22690, 21390, 20690},
                                     {25348, 24690, 24040, 22690, 22090, 20690}};
  // Two rows of trees, at x 1100 and x 5556; the table holds only their z values.
  for (int k = 0; k < 6; k++) CreateTree(1100, tree_z[0][k], 0.45f, 0.45f, 0, "CGT005", 1);
  for (int k = 0; k < 6; k++) CreateTree(5556, tree_z[1][k], 0.45f, 0.45f, 0, "CGT005", 1);
  ChicagoAmbientSounds();
  if (detail > 0) {
    static const float more[7][4] = {{-18274, 11724, 0.5f, 0.5f}, {-18274, 7987, 0.4f, 0.5f},
                                     {-14641, 11724, 0.4f, 0.5f}, {-14641, 7987, 0.6f, 0.6f},
                                     {-14179, 9730, 0.5f, 0.5f},  {-17336, 14474, 0.6f, 0.6f},
                                     {-15293, 14474, 0.6f, 0.6f}};
    for (const auto &t : more) CreateTree(t[0], t[1], t[2], t[3], 0, "CGT005", 1);
    // Nested in the detail test, so a single-player game at detail 0 has none of these trucks,
    // parked cars, fires or smoke either.
    if (!net) {
      static const float trucks[4][4] = {{-26867, 400, -32794, 3.14159265f},
                                         {-45920, 400, -37730, -1.57079633f},
                                         {-39322, 400, -21000, 1.57079633f},
                                         {-35312, 400, -26512, 2.35619449f}};
      for (const auto &t : trucks) PlaceFireTruck(t, t[3]);
      PlaceParkedCars();
      static const float fires[5][4] = {{-43016, 1483, -31805, 900},
                                        {-42665, 1444, -32998, 800},
                                        {-44783, 3136, -31755, 1200},
                                        {-43161, 4983, -31972, 1100},
                                        {-45881, 4078, -36176, 1100}};
      for (const auto &f : fires) SpawnFire(f, f[3], 10000);
      SpawnSmokeColumn(-43161, 5500, -31972, 10000, 10004);
    }
  }
  // The number of scattered trees grows with detail: 3 at level 0, 15 at level 2, 27 at level 4.
  for (int i = 0; i < detail * 6 + 3; i++) {
    const float s = float(RandomInt(30)) * 0.01f + 0.3f;
    // The draws go into variables first because C++ does not fix the order in which call arguments
    // are evaluated. Drawn inside the call, the same random sequence could place the trees
    // differently from one compiler to another.
    const int a = RandomInt(4000);
    const int b = RandomInt(4000);
    CreateTree(float(b) + 1500.0f, float(a) + 21000.0f, s, s, 0, "CGT005", 1);
  }
  PlaceTrafficLight(0, 0);
  // One traffic light at detail 0, three at 1 and five from 2 up.
  if (detail > 0) {
    PlaceTrafficLight(-2, -2);
    PlaceTrafficLight(-4, -4);
  }
  if (detail > 1) {
    PlaceTrafficLight(-6, 0);
    PlaceTrafficLight(-6, -3);
  }
  StartParkBlink();
  StartStreetLights();
  StartMoon();
  if (net) {
    ChicagoNetVariant();
  } else {
    // Row numbers in ChicagoPortRingTable, so seven of its 16 rings are placed.
    for (int row : {0, 3, 4, 7, 10, 13, 15}) PlaceChicagoPortRing(row);
    ChicagoPlaceHeli();
    const float zero[3] = {0, 0, 0};
    for (int i = 0; i < 6; i++) {
      // The pickups form a diagonal line: the first is at x 11050, z -31486, and the sixth at x
      // 8438, z -28876.
      const float at[3] = {11050.0f - 522.4f * float(i), -1269.0f, -31486.0f + 522.0f * float(i)};
      SpawnPickup("TIME", at, zero, OnBonusTouch, 20);
    }
    // Resets the generator, so the frame's first call with 1 starts its clock from this game and
    // not from an earlier one.
    PoliceCarGenerator(0);
    Chicago.AirlinerStopped = 0;
    StartColourPulse(32);
    Chicago.SirenHints = 0;
  }
  // Starting all three at the present time holds back the first events: no random vehicle or train
  // for 4 seconds and no airliner for 25.
  Chicago.LastTraffic = Chicago.LastTrain = Chicago.LastAirliner = GameClock;
  Chicago.BoostIconState = 0;
  if (ignite_wanted(detail)) {
    if (Chicago.Anims[CA_IGNITE]) AnisSetPlaying(Chicago.Anims[CA_IGNITE], 1);
  }
  // The position must be in place before PlacePlayer and before ChicagoFogByZone, which picks the
  // fog from it.
  std::memcpy(PlayerState.Position, chicago_start, sizeof chicago_start);
  std::memcpy(PlayerState.Orientation, chicago_start_turn, sizeof chicago_start_turn);
  PlacePlayer();

  LevelRecord &level = LevelTable[CHICAGO_LEVEL_INDEX];
  const float extra = detail > 3 ? 20000.0f : detail > 2 ? 10000.0f : detail > 1 ? 5000.0f : 0.0f;
  // Computed from BaseRange each time, so repeated Inits do not add up. Detail 2 adds 5000, 3 adds
  // 10000 and 4 or more adds 20000.
  level.Fog[0].Range = level.Fog[0].BaseRange + extra;
  set_fog_from(level.Fog[0], level.Fog[0].Range, 0);
  // The haze shows whatever state the toolkit's fog system was left in.
  RX_sys_set_system_state(0, 1);
  if (SunLight) {
    RX_lsr_set_direction(SunLight, chicago_light_direction);
    RX_lsr_set_color(SunLight, chicago_light_colour);
    RX_lsr_set_ambient(SunLight, chicago_light_ambient);
    RX_lsr_set_specular(SunLight, chicago_light_specular);
  }
  if (!net) {
    SetRadarScale(0, 180000.0f);
    SetRadarScale(1, 50000.0f);
  } else {
    static const float ranges[3][2] = {{22000, 15000}, {130000, 50000}, {300000, 75000}};
    // A setting outside 0 to 2 falls back to the first row and so cannot index past the table. A
    // setting of 1 gives scales of 130000 and 50000.
    const int size = NetSettings.radar >= 0 && NetSettings.radar < 3 ? NetSettings.radar : 0;
    SetRadarScale(0, ranges[size][0]);
    SetRadarScale(1, ranges[size][1]);
  }
  // Forced, because LastFogZone may still hold the same zone from an earlier game, and the new fog
  // would then not be applied. It needs the extended range set above.
  ChicagoFogByZone(1);
  PlayerState.ShakeSetting = 20.0f;
  if (net) PlaceChicagoPickups();
  const float limit = net ? 12000.0f : 900.0f;
  SetMissionTimeLimit(limit);
  UpdateMissionClock(1);
  // The view's base follows the detail: 50 below 2, else 60.
  FieldOfViewBase = detail < 2 ? 50.0f : 60.0f;
  UpdateFieldOfView(1);
  BonusSwitch = 1;
  BonusTaken = 0;
  BonusScoreFlag = !net;
  // Cleared first so that a lookup that finds nothing cannot leave a pointer from an earlier load.
  level.Terrain = nullptr;
  RX_geo_inq_by_name(level.TerrainName, &level.Terrain);
  // The lower corner comes first, then the upper one.
  const float box[6] = {level.Min[0], level.Min[1], level.Min[2],
                        level.Max[0], level.Max[1], level.Max[2]};
  GroupTreesByCell(box, 2);
  return 1;
}

// ---------------------------------------------------------------------------
// Frame, ambience and fog
// ---------------------------------------------------------------------------

int ChicagoTrafficOdds(int detail) {
  // The cap keeps the result at 50 or more; without it a level of 7 would give 200 - 210 = -10, no
  // usable range for RandomInt.
  const int d = detail < 5 ? detail : 5;
  // Each level takes 30 off: 200 at detail 0, 140 at 2 and 50 at 5. Multiplying before dividing
  // keeps the integer result exact.
  return 200 - d * 150 / 5;
}

int ChicagoFrame() {
  if (RandomInt(900) == 0) ChicagoThunder();
  // Outside billboard mode both the current detail and the one last acted on must be above 1, so
  // lowering the setting during play stops the updates without freeing the animation.
  if (Chicago.Anims[CA_IGNITE] && (BillboardMode || (EffectsDetailLevel > 1 && Chicago.LoadDetail > 1)))
    update_anim(CA_IGNITE);
  for (ChicagoAnim a : {CA_NON, CA_RVR, CA_CHB}) update_anim(a);
  ChicagoFogByZone(0);
  if (!NetGameActive) {
    // The draw is made before the clock is looked at, so a lucky draw within 4 seconds of the last
    // launch is simply lost. The gap is a minimum, not a period.
    if (RandomInt(ChicagoTrafficOdds(EffectsDetailLevel)) == 0 && GameClock - Chicago.LastTraffic > 4.0f) {
      LaunchFireTruck();
      Chicago.LastTraffic = GameClock;
    }
    if (RandomInt(500) == 0 && GameClock - Chicago.LastTrain > 4.0f) {
      LaunchTrain();
      Chicago.LastTrain = GameClock;
    }
    // Not random: one leaves every 25 seconds or so until AirlinerStopped is set.
    if (!Chicago.AirlinerStopped && GameClock - Chicago.LastAirliner > 25.0f) {
      static const float from[3] = {-72182, 13000, 0};
      LaunchAirliner(from);
      Chicago.LastAirliner = GameClock;
    }
    PoliceCarGenerator(1);
    if (!MissionOver()) BoostIconFrame();
    SharedCounter(-1);
  }
  // A flag and not a counter, so several hits before this frame give a single burst. It is handled
  // in network games as well.
  if (ChicagoLaserHitRequest) {
    static const float at[3] = {6619, 1194, 28119};
    SpawnLaserHitDebris(at, 50);
    ChicagoLaserHitRequest = 0;
  }
  return 0;
}

int ChicagoAmbientSounds() {
  const LevelRecord &level = LevelTable[CHICAGO_LEVEL_INDEX];
  const float wind[3] = {3000, 30000, level.Max[1] + 100.0f};
  const int voice = LoopSoundAt("WIND", wind, 2);
  // Zero is a usable voice; only a negative number means there is no voice to adjust.
  if (voice >= 0) {
    SetVoiceRange(voice, 80000.0f);
    SetVoiceFalloff(voice, 3);
  }
  static const float fire[3] = {-42117, 1492, -32103};
  const int f = LoopSoundAt("FIRE", fire, 2);
  if (f >= 0) SetVoiceFalloff(f, 2);
  return 1;
}

int ChicagoFogByZone(int force) {
  if (force) Chicago.LastFogZone = -1;
  const int zone = ZoneAt(PlayerState.Position);
  LevelRecord &level = LevelTable[CHICAGO_LEVEL_INDEX];
  // Colour, range and mode are set only when the zone changes, while the height-dependent colour
  // below is refreshed on every call in zone 1.
  if (zone != Chicago.LastFogZone) {
    // Zone 1 takes entry 0 and zone 2 entry 1; any other zone, 4 among them, takes entry 2.
    const FogSetting &f = level.Fog[zone == 1 ? 0 : zone == 2 ? 1 : 2];
    set_fog_from(f, f.Range, zone == 1 ? 2 : 0);
    Chicago.LastFogZone = zone;
  }
  if (zone == 1) {
    // The share of the way up to height 31516, held at 1 above it. At 15758 it is 0.5, which makes
    // the red part 0.08 - 0.07 * 0.5 = 0.045, so the haze darkens as the player climbs.
    float t = PlayerState.Position[1] / 31516.0f;
    if (t > 1.0f) t = 1.0f;
    static const float low[3] = {0.08f, 0.10f, 0.12f}, high[3] = {0.01f, 0.01f, 0.015f};
    // Written into the level table itself, so on the next return to zone 1 the fog first takes the
    // last colour computed here.
    for (int c = 0; c < 3; c++) level.Fog[0].Color[c] = low[c] + (high[c] - low[c]) * t;
    if (HazeFog) RX_fog_set_color(HazeFog, level.Fog[0].Color);
  }
  return zone;
}
