// The level table and the level switch. Every level is one record of the
// table: its extent, terrain and track names, fog settings and the six
// callbacks through which its script loads, starts, runs and unloads it.
// Resources every level shares are loaded once; the names of the textures
// and materials that exist after that load are recorded, so that a level
// change deletes exactly what the level itself brought.

#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "fe_public.h"
#include "game_public.h"
#include "game_start_public.h"
#include "lvl_public.h"
#include "g_bank.h"
#include "g_common.h"
#include "g_scene.h"
#include "g_screen.h"
#include "g_t97.h"
#include "plat_public.h"
#include "r_public.h"
#include "rx_mtl_public.h"
#include "rx_smo_public.h"
#include "rx_txr_public.h"
#include <GL/gl.h>
#include "svc_public.h"
#include "win32.h"

// Fills the level records, loads and frees what all levels share, and moves the game from one
// level to another. InitLevelTable has to run before SwitchLevel, which refuses a record without a
// Begin callback. LoadCommonJunk ends by recording texture and material names, and the purges
// during a switch free whatever is not among them. A switch resets and unloads the old level,
// purges, loads the new one through BeginLevel, then runs its Reset and Init and rebuilds the
// common bank. CurrentLevel ties these steps together, as BeginLevel takes its record from it.
LevelRecord LevelTable[GAME_LEVELS];
// -1 while no level is loaded; game_current then gives null and SwitchLevel has nothing to unload.
int CurrentLevel = -1;
// Counts completed loads, not restarts of the same level. PlayMenuSound stays silent while it is
// 0.
int LevelLoadCount;
int NetPlayersLoaded;
// Both snapshots own their array and each name in it. Free them before taking new ones, because
// game_snapshot overwrites the pointer.
char **TextureSnapshot;
int TextureSnapshotCount;
char **MaterialSnapshot;
int MaterialSnapshotCount;

namespace {

struct GameLevelRow {
  // The slot in LevelTable, given explicitly because the rows skip 5.
  int index;
  float min[3];
  float max[3];
  const char *terrain;
  const char *track;
  // Three fogs a level, each with four colour components from 0 to 1 and the range of the same
  // index below.
  float fog_color[3][4];
  float fog_range[3];
};

// Colour bytes scaled to 0..1; 15 becomes about 0.059.
constexpr float F15 = 15.0f / 255.0f, F32 = 32.0f / 255.0f, F43 = 43.0f / 255.0f;

// Slot 5 has no row, so its record stays zeroed and SwitchLevel turns it down.
const GameLevelRow game_level_rows[] = {
    {0, {-10000, -3000, -29000}, {32000, 200, 10000}, "PRATER", "PRATRK",
     {{0.9f, 0.9f, 0.9f, 1}, {0, 0, 0, 0}, {0, 0, 0.12f, 1}}, {225000, 0, 10600}},
    {1, {-200000, -22314, -1301067}, {200000, 18648, -61554}, "TUNNEL", "TUNTRK",
     {{0.01f, 0.03f, 0.055f, 1}, {0.055f, 0.09f, 0.13f, 1}, {0.0175f, 0.03f, 0.05f, 1}},
     {12000, 3500, 50000}},
    {2, {-10000, 0, -96000}, {68000, 5789, 26000}, "CANTER", "CANTRK",
     {{0.65f, 0.65f, 0.75f, 1}, {0.01f, 0.05f, 0.07f, 1}, {0, 0, 0, 1}}, {1600000, 11000, 30000}},
    {3, {-53422, -2500, -36281}, {14173, 31516, 33933}, "CHI", "CHITRK",
     {{0.08f, 0.1f, 0.12f, 1}, {0.015f, 0.025f, 0.013f, 1}, {0, 0, 0, 1}}, {24000, 4000, 8000}},
    {4, {-220000, -15000, -113000}, {-34000, 20000, 82726}, "WATER", "WATTRK",
     {{0.16f, 0.22f, 0.37f, 1}, {0, 0.13f, 0.26f, 1}, {0, 0, 0, 0}}, {160000, 11500, 0}},
    {6, {-82000, -10000, -82000}, {82000, 12000, 82000}, "F1", "PRATRK",
     {{0.8f, 0.8f, 0.8f, 1}, {F15, F32, F43, 1}, {0, 0, 0.12f, 1}}, {250000, 11500, 10600}},
};

// Extra surfaces that BeginLevel looks up by level.
struct GameLevelSurfaces {
  int level;
  // Unused places are null, and BeginLevel leaves the matching surface null.
  const char *names[GAME_EXTRA_SURFACES];
};

const GameLevelSurfaces game_level_surfaces[] = {
    {0, {"LAKE", nullptr, nullptr, nullptr, nullptr}},
    {3, {"CHLITEON", nullptr, nullptr, nullptr, nullptr}},
    {4, {"WBUILD", "ISLAND", "OILRIG", "WATER", "WATFLR"}},
};

struct GameBankRow {
  const char *name;
  int flags;
  int p1, p2, p3, points;
};

// TREE, TOWER, CGT005 and CGT011 appear twice with different flags. Both rows are added, so a name
// alone does not identify a row.
const GameBankRow game_common_bank[] = {
    {"TANK", 0x42009, 5, 12, 0, 10000},     {"F22", 0x62009, 5, 12, 0, 20000},
    {"HELI", 0x62009, 5, 12, 0, 15000},     {"BLIMP", 0x9, 5, 12, 0, 1234},
    {"PARABOLA", 0x42009, 5, 12, 0, 5000},  {"TREE", 0x9, 1, 3, 0, 89},
    {"TREE", 0x8, 1, 3, 0, 89},             {"TOWER", 0x9, 5, 10, 0, 1234},
    {"TOWER", 0x8, 5, 10, 0, 1234},         {"VEHICLEA", 0x70001, 0, 0, 0, 0},
    {"KORVATE", 0x2009, 5, 12, 0, 5000},    {"MFB", 0x22009, 2, 5, 0, 3000},
    {"CGT005", 0x9, 1, 3, 0, 1234},         {"CGT011", 0x9, 1, 3, 0, 1234},
    {"CGT005", 0x8, 1, 3, 0, 1234},         {"CGT011", 0x8, 1, 3, 0, 1234},
    {"PATRMISL", 0x1, 5, 15, 0, 1234},      {"PATRIOT", 0x42009, 5, 15, 0, 5000},
    {"BURN", 0x1, 0, 0, 0, 5000},           {"NET_PLAYER", 0x460009, 5, 12, 0, 15000},
};

LevelRecord *game_current() {
  return CurrentLevel >= 0 && CurrentLevel < GAME_LEVELS ? &LevelTable[CurrentLevel] : nullptr;
}

struct GameStep {
  const char *name;
  LevelFn fn;
};

// The trace goes out before the call, so a step that never returns is still named. A missing
// callback counts as a result of 0.
int game_call(LevelFn fn, const char *step) {
  GAME_trace(step);
  return fn ? fn() : 0;
}

// ---------------------------------------------------------------------------
// Name snapshots
// ---------------------------------------------------------------------------

typedef int (*GameNameOfFn)(void *object, char *name);

// Walks any toolkit list through the two callbacks, so textures and materials share the code.
// total sizes the array and also bounds the walk; *count takes the names really copied.
int game_snapshot(char ***out, int *count, int total, void *first, int (*next)(void *, void **),
                  GameNameOfFn name_of) {
  *out = nullptr;
  *count = 0;
  if (total <= 0) return 0;
  *out = static_cast<char **>(R_calloc(size_t(total), sizeof(char *)));
  int n = 0;
  for (void *o = first; o && n < total; next(o, &o)) {
    char *copy = static_cast<char *>(R_calloc(RX_NAME_SIZE, 1));
    name_of(o, copy);
    // The name is cut to fit and always terminated, whatever the inquiry wrote into the last byte.
    copy[RX_NAME_SIZE - 1] = '\0';
    (*out)[n++] = copy;
  }
  *count = n;
  return 0;
}

// Clears pointer and count as well, so a lookup afterwards finds nothing instead of reading freed
// names.
int game_free_snapshot(char ***names, int *count) {
  for (int i = 0; i < *count; i++) R_free((*names)[i]);
  R_free(*names);
  *names = nullptr;
  *count = 0;
  return 0;
}

int game_in_snapshot(char **names, int count, const char *name) {
  if (!name) return 0;
  for (int i = 0; i < count; i++) {
    // A quick test of the first two characters before the whole name.
    if (names[i][0] != name[0] || (name[0] && names[i][1] != name[1])) continue;
    if (std::strcmp(names[i], name) == 0) return 1;
  }
  return 0;
}

int game_txr_next(void *o, void **out) {
  // Starts as null, so an inquiry that fails without setting it ends the walk.
  RX_Txr *n = nullptr;
  int r = RX_txr_inq_next(static_cast<RX_Txr *>(o), &n);
  *out = n;
  return r;
}
int game_txr_name(void *o, char *name) { return RX_txr_inq_name(static_cast<RX_Txr *>(o), name); }
int game_mtl_next(void *o, void **out) {
  RX_Mtl *n = nullptr;
  int r = RX_mtl_inq_next(static_cast<RX_Mtl *>(o), &n);
  *out = n;
  return r;
}
int game_mtl_name(void *o, char *name) { return RX_mtl_inq_name(static_cast<RX_Mtl *>(o), name); }

int game_count(void *first, int (*next)(void *, void **)) {
  int n = 0;
  for (void *o = first; o; next(o, &o)) n++;
  return n;
}

// Draws the one-polygon flat definitions the weapons' hits use.
void game_flat_definition(const char *name, float r, float g, float b) {
  RX_OBD *obd = nullptr;
  if (RX_obd_open(name, &obd) != 0) return;
  // The triangle lies flat in the plane x = 0, so culling is off while it is drawn to keep both
  // sides visible. It is turned on again afterwards, whatever it was before.
  glDisable(GL_CULL_FACE);
  glColor3f(r, g, b);
  glBegin(GL_POLYGON);
  glVertex3f(0.0f, -7.0f, -10.0f);
  glVertex3f(0.0f, 7.0f, -10.0f);
  glVertex3f(0.0f, 7.0f, 10.0f);
  glEnd();
  glEnable(GL_CULL_FACE);
  RX_obd_close(obd);
}

// Frees the blocks the game attached to an instance (callback data, then
// user data unless it is the same block). A block the toolkit owns (the
// copy an instance takes of its definition's sized data, a callback list)
// goes with the instance's own free and is only let go of here.
void game_free_attached_blocks(RX_OBI *obi) {
  void *cb = nullptr, *user = nullptr;
  int size = 0;
  RX_obi_inq_callback_data(obi, &size, &cb);
  // Only a block from outside the toolkit that is not a callback list may be freed here.
  int cb_external = cb && obi->cb_data_external && !obi->cb_data_is_list;
  RX_obi_inq_user_data(obi, &size, &user);
  int user_external = 0;
  RX_obi_inq_user_data_external(obi, &user_external);
  if (cb_external) {
    // The instance lets go of the block before it is freed, so it never points at freed memory.
    RX_obi_set_callback_data(obi, 0, nullptr);
    R_free(cb);
  }
  if (user && user_external) {
    RX_obi_set_user_data(obi, 0, nullptr);
    // When both pointers name one block, the callback branch has dealt with it and a second free
    // would corrupt the heap; the user pointer is still cleared above.
    if (user != cb) R_free(user);
  }
}

}  // namespace

// Changes the working directory of the whole process, so later relative file names start from
// there. Returns 0, or -1 when the path cannot be resolved or entered.
int GAME_enter_directory(const char *path) {
  char resolved[4096];
  if (PLAT_path_resolve(path, resolved, sizeof resolved) != 0) return -1;
  return chdir(resolved) == 0 ? 0 : -1;
}

// Forgets the state without running Unload or freeing level resources. The table is empty
// afterwards, so InitLevelTable has to run again before a switch.
void GAME_reset_level_state() {
  std::memset(LevelTable, 0, sizeof LevelTable);
  CurrentLevel = -1;
  LevelLoadCount = 0;
  NetPlayersLoaded = 0;
  FreeTextureSnapshot();
  FreeMaterialSnapshot();
}

int InitLevelTable() {
  std::memset(LevelTable, 0, sizeof LevelTable);
  for (const GameLevelRow &row : game_level_rows) {
    LevelRecord &l = LevelTable[row.index];
    std::memcpy(l.Min, row.min, sizeof l.Min);
    std::memcpy(l.Max, row.max, sizeof l.Max);
    std::snprintf(l.TerrainName, sizeof l.TerrainName, "%s", row.terrain);
    std::snprintf(l.TrackName, sizeof l.TrackName, "%s", row.track);
    // Scales an offset from the level's minimum to 0..4 across its extent. Level 0 runs from
    // -10000 to 32000 in x, so x = 11000 is an offset of 21000 and gives 2.0. A row's minimum and
    // maximum must differ.
    l.ZoneScaleX = 4.0f / (l.Max[0] - l.Min[0]);
    l.ZoneScaleZ = 4.0f / (l.Max[2] - l.Min[2]);
    for (int f = 0; f < 3; f++) {
      // The base values and the working ones start out equal.
      std::memcpy(l.Fog[f].BaseColor, row.fog_color[f], sizeof l.Fog[f].BaseColor);
      std::memcpy(l.Fog[f].Color, row.fog_color[f], sizeof l.Fog[f].Color);
      l.Fog[f].BaseRange = l.Fog[f].Range = row.fog_range[f];
    }
    // A level without its script keeps no callbacks: switching there would
    // load nothing and leave the game without a world.
    const LevelScript &script = LevelScripts[row.index];
    if (!script.Load) continue;
    // Begin is the same for each level with a script, and SwitchLevel uses it as the mark of a
    // level that can be entered.
    l.Begin = BeginLevel;
    l.Load = script.Load;
    l.Unload = script.Unload;
    l.Init = script.Init;
    l.Reset = script.Reset;
    l.PerFrame = script.PerFrame;
  }
  return 0;
}

// Works on CurrentLevel, so SwitchLevel sets that before calling it.
int BeginLevel() {
  LevelRecord *l = game_current();
  if (!l) return 0;
  // Load comes first: the lookups below find geometry by name, and the level's own exists only
  // after it.
  game_call(l->Load, "level Load");
  // Cleared before the lookup, so a name that is not found leaves null and not the pointer of an
  // earlier load.
  l->Terrain = nullptr;
  RX_geo_inq_by_name(l->TerrainName, &l->Terrain);
  for (const GameLevelSurfaces &s : game_level_surfaces) {
    if (s.level != CurrentLevel) continue;
    for (int i = 0; i < GAME_EXTRA_SURFACES; i++) {
      l->ExtraSurfaces[i] = nullptr;
      if (s.names[i]) RX_geo_inq_by_name(s.names[i], &l->ExtraSurfaces[i]);
    }
  }
  return 0;
}

// Returns 1 when the level is ready and 0 when it is refused or when its metatracks or the common
// bank fail.
int SwitchLevel(int level, int with_network) {
  // Level 5 is an empty slot, a level without its script has no callbacks
  // and any other index names no level: a switch there would run no
  // callbacks and leave the game without a world.
  if (level < 0 || level >= GAME_LEVELS || !LevelTable[level].Begin) {
    std::fprintf(stderr, "Krovane: there is no level %d\n", level);
    return 0;
  }
  ForceEffectPlay(8, 0.0f);
  // Every bank goes, the common one included; LoadCommonBank at the end builds that one again.
  BankFreeAll();
  MessageWindowClear(MessageWindow);
  // Asking for the current level skips unloading and loading and goes straight to Reset and Init,
  // which is how ReloadCurrentLevel restarts it.
  if (level != CurrentLevel) {
    if (LevelRecord *old = game_current()) {
      // Runs while CurrentLevel still names the old level, so callbacks that read it see their own
      // record.
      game_call(old->Reset, "level Reset");
      game_call(old->Unload, "level Unload");
      FreeLevelMetatracks(CurrentLevel);
      GAME_trace("PurgeLevelTextures");
      // After Unload, so the purges deal with whatever the script left behind outside the
      // snapshots.
      PurgeLevelTextures();
      GAME_trace("PurgeLevelMaterials");
      PurgeLevelMaterials();
    }
    OutputDebugStringA("*************Right before Loading**************");
    EmptyHook1();
    EmptyHook2();
    EmptyHook3();
    // Has to precede Begin, as BeginLevel looks its record up through CurrentLevel.
    CurrentLevel = level;
    game_call(LevelTable[level].Begin, "level Begin");
    if (!LoadLevelMetatracks(level)) {
      LevelTable[level].MetatrackCount = 0;
      // Leaves before Reset, Init and the common bank, with CurrentLevel already on the new level.
      return 0;
    }
    LevelLoadCount++;
  }
  if (with_network) LoadNetPlayers();
  // Reset runs on a fresh load as well as on a restart, so Init follows it in both cases.
  game_call(LevelTable[level].Reset, "level Reset");
  game_call(LevelTable[level].Init, "level Init");
  return LoadCommonBank();
}

// With no level loaded CurrentLevel is -1, and SwitchLevel refuses it and returns 0.
int ReloadCurrentLevel() {
  PlayerState.Energy = PlayerState.MaxEnergy;
  PlayerState.PlayerRange = 40000.0f;
  return SwitchLevel(CurrentLevel, 0);
}

// Empties the registries, triggers, voices and lights first, then walks every toolkit instance and
// removes those not tagged to stay. Definitions are left alone, so the same level can start again
// without loading.
int ResetLevelScene() {
  GAME_trace("ResetLevelScene");
  AnisFreeAll();
  ClearObjectRegistry();
  ClearTriggers();
  FloaterListFree();
  CollisionEventsClear();
  StopLevelVoices();
  ReleaseLevelVoices();
  // Also gives back the lights lamps had taken, so LevelLampLight counts from the first one again.
  LocalLightsOff();
  UpdateMissionClock(1);

  // The next instance is taken, with its id, before the current one is
  // acted on; a removal may free more than its own instance (a fire with its
  // smoke), and when the next one went with it the walk starts again from
  // the first instance. Every restart follows a free, so the walk ends.
  RX_OBI *obi = nullptr;
  RX_obi_inq_first(&obi);
  while (obi) {
    RX_OBI *next = nullptr;
    RX_obi_inq_next(obi, &next);
    // Taken while the next instance still exists. The pointer alone could not tell it from a new
    // instance at the same address.
    uint32_t next_id = GameInstanceId(next);
    int tag = 0;
    RX_obi_inq_user_tag(obi, &tag);
    char name[RX_NAME_SIZE] = "";
    RX_obi_inq_name(obi, name);
    if (tag & GAME_TAG_KEEP_ON_RESET) {
      // kept across levels
    } else if (!std::strcmp(name, "ANIM_EXP") || !std::strcmp(name, "FIRE") ||
               !std::strcmp(name, "INITFIRE")) {
      // Fires, smoke and trails go through their own removal functions and not through the plain
      // free below.
      RemoveObject(obi);
    } else if (!std::strcmp(name, "SMOKE")) {
      RXU_smk_free(obi);
    } else if (!std::strcmp(name, "TRAIL_R") || !std::strcmp(name, "TRAIL_L")) {
      TrailDelete(obi);
    } else {
      // Comes before the free, since the blocks are reached through the instance. The tag leaves
      // the blocks alone, but the instance itself still goes.
      if (!(tag & GAME_TAG_KEEP_RECORDS)) game_free_attached_blocks(obi);
      RX_obi_free(obi);
    }
    if (next && !GameInstanceLive(next, next_id)) {
      obi = nullptr;
      RX_obi_inq_first(&obi);
    } else {
      obi = next;
    }
  }
  EmptyHook1();
  EmptyHook2();
  EmptyHook3();
  return 0;
}

// Returns 1 with everything shared in place, or 0 when the directory or the player model is
// missing.
int LoadCommonJunk() {
  GAME_trace("LoadCommonJunk");
  // Makes the shared directory the current one, so the file names below need no path.
  if (GAME_enter_directory("..\\junk") != 0) {
    std::fprintf(stderr, "Krovane: the directory ..\\junk with the game's shared data is missing\n");
    FatalError("LoadCommonJunk");
    return 0;
  }
  if (DebugPrints)
    std::printf("LOAD COMMON JUNK-----------------------------------------------------\n");
  LoadTextureBank("junk.t97");
  // Each step names what it could not load; only the player model is
  // needed to go on.
  static const GameStep steps[] = {
      {"LoadWeapons", LoadWeapons},       {"ImportTank", ImportTank},
      {"LoadExplosionAnims", LoadExplosionAnims}, {"ImportF22", ImportF22},
      {"ImportHeli", ImportHeli},         {"LoadPatriot", LoadPatriot},
      {"ImportParabola", ImportParabola}, {"LoadKorvate", LoadKorvate},
      {"LoadFsmExplosion", LoadFsmExplosion}, {"ImportVehicleA", ImportVehicleA},
      {"LoadCountDownDigits", LoadCountDownDigits}, {"ImportBurn", ImportBurn},
      {"HallOfFameLoad", HallOfFameLoad}, {"LoadOptions", LoadOptions},
      {"InitFontGlyphs", InitFontGlyphs}, {"ImportHudModel", ImportHudModel},
      {"ImportPortals", ImportPortals},
  };
  for (const GameStep &s : steps) game_call(s.fn, s.name);
  game_flat_definition("GLASS_B", 0.8f, 0.8f, 0.8f);
  game_flat_definition("LASER_H", 1.0f, 0.0f, 0.0f);
  game_flat_definition("PLASMA_H", 0.1f, 0.1f, 0.8f);
  GAME_import("import file=splsmall.flt name=SPLSMALL lighting=off scale=(0.6, 0.6, 0.6 )");
  GAME_import("import file=laserpov.flt name=VEA_LASER");
  RX_OBD *trl = nullptr;
  // Opened and closed with nothing in between, which leaves an empty definition of that name.
  if (RX_obd_open("TRL", &trl) == 0) RX_obd_close(trl);
  if (!ImportPlayerModel()) return 0;
  if (DebugPrints) std::printf("LoadCommon OK\n");
  // The snapshots come last so that they cover everything loaded above. A new shared import
  // belongs before this line, or the next level change frees its textures and materials.
  SnapshotTextures();
  SnapshotMaterials();
  return 1;
}

int UnloadCommonJunk() {
  GAME_trace("UnloadCommonJunk");
  UnloadWeapons();
  FreeObjectDef("TANK");
  FreeExplosionAnims();
  FreeObjectDef("F22");
  FreeObjectDef("HELI");
  UnloadPatriot();
  FreeObjectDef("PARABOLA");
  FreeObjectDef("KORVATE");
  FreeFsmExplosion();
  FreeObjectDef("VEHICLEA");
  FreeCountDownDigits();
  FreeObjectDef("BURN");
  FreeFontGlyphs();
  FreeHudModel();
  static const char *const defs[] = {"GLASS_B", "LASER_H",   "PLASMA_H", "SPLSMALL",
                                     "VEA_LASER", "PORTALS", "TRL"};
  for (const char *d : defs) FreeObjectDef(d);
  FreePlayerModel();
  // With the snapshots gone every name counts as the level's own, so a purge after this would free
  // all textures and materials.
  FreeTextureSnapshot();
  FreeMaterialSnapshot();
  return 0;
}

int LoadCommonBank() {
  // An earlier bank of that name goes first, so repeated calls do not pile up rows.
  BankDelete("IJC_BANK");
  CollisionBank *bank = BankCreate("IJC_BANK");
  if (!bank) return 0;
  // Starts at 0 for the new bank; BankAdd and BankTrim share it as the array's size.
  int capacity = 0;
  for (const GameBankRow &r : game_common_bank)
    if (!BankAdd(bank, &capacity, r.name, uint32_t(r.flags), r.p1, r.p2, r.p3, r.points)) return 0;
  BankTrim(bank, &capacity);
  return 1;
}

namespace {

struct GameNetVehicle {
  // Model and definition end in the same number, but the file's number may differ: veh00.flt
  // becomes NVEH05 and NET_PLAYER05.
  const char *file, *model, *definition;
};

const GameNetVehicle game_net_vehicles[] = {
    {"veh00.flt", "NVEH05", "NET_PLAYER05"}, {"veh01.flt", "NVEH00", "NET_PLAYER00"},
    {"veh02.flt", "NVEH02", "NET_PLAYER02"}, {"veh03.flt", "NVEH04", "NET_PLAYER04"},
    {"veh04.flt", "NVEH01", "NET_PLAYER01"}, {"veh05.flt", "NVEH07", "NET_PLAYER07"},
    {"veh06.flt", "NVEH03", "NET_PLAYER03"}, {"veh07.flt", "NVEH06", "NET_PLAYER06"},
};

struct GameNetPickup {
  // The options are appended to the import command as they stand.
  const char *file, *name, *options;
};

const GameNetPickup game_net_pickups[] = {
    {"mislicon.flt", "NET_MISL_WEAP", "structure=on"},
    {"nukeicon.flt", "NET_NUKE_WEAP", "structure=on"},
    {"plas.flt", "NET_PLAS_WEAP", "structure=on"},
    {"bsticon.flt", "NET_BOOS_WEAP", "structure=on"},
    {"lasgunic.flt", "NET_LASE_WEAP", "structure=on"},
    {"bulamo.flt", "NET_BULL_AMO", "structure=on"},
    {"plasamo.flt", "NET_CELL_AMO", "structure=on"},
    {"mislamo.flt", "NET_MISL_AMO", "structure=on"},
    {"nukeamo.flt", "NET_NUKE_AMO", "structure=on"},
    {"amoamo.flt", "NET_DEAD_PLAYER_AMO", "structure=on"},
    {"stlthico.flt", "NET_STEA_BONUS", "structure=on"},
    {"1staid.flt", "NET_FAID_BONUS", "structure=on shading=on"},
};

// The three level-of-detail ranges of a network vehicle's parts ".../1",
// ".../2" and ".../3".
const float game_net_ranges[3][2] = {{0.0f, 3000.0f}, {3000.0f, 24000.0f}, {24000.0f, 1000000.0f}};

}  // namespace

// Does its work once until UnloadNetPlayers clears the flag. The result is 0 on each path, so it
// does not tell a failure.
int LoadNetPlayers() {
  if (NetPlayersLoaded) return 0;
  GAME_trace("LoadNetPlayers");
  RX_OBD *existing = nullptr;
  RX_obd_inq_by_name("NET_PLAYER00", &existing);
  // One definition stands for the whole set: if NET_PLAYER00 exists, nothing is imported and only
  // the flag is set.
  if (!existing) {
    if (GAME_enter_directory("..\\junk") != 0) {
      FatalError("LNP");
      return 0;
    }
    char command[256];
    for (const GameNetVehicle &v : game_net_vehicles) {
      std::snprintf(command, sizeof command, "import file=%s name=%s structure=on shading=on",
                    v.file, v.model);
      GAME_import(command);
      // The final 1 frees the imported model once its parts have moved into the definition.
      MakeNetPlayerLod(v.model, v.definition, 1);
    }
    for (const GameNetPickup &p : game_net_pickups) {
      std::snprintf(command, sizeof command, "import file=%s name=%s %s", p.file, p.name,
                    p.options);
      GAME_import(command);
    }
    LoadNuke();
    // Loaded under number 4, the one UnloadNetPlayers passes to drop it again.
    LoadSoundBank("..\\junk\\multipla.s97", 4, 1);
  }
  NetPlayersLoaded = 1;
  return 0;
}

int UnloadNetPlayers() {
  if (!NetPlayersLoaded) return 1;
  // Only the definitions are named here, because MakeNetPlayerLod is asked to free the source
  // models at load.
  for (const GameNetVehicle &v : game_net_vehicles) FreeObjectDef(v.definition);
  for (const GameNetPickup &p : game_net_pickups) FreeObjectDef(p.name);
  UnloadNuke();
  UnloadSoundBanks(4);
  NetPlayersLoaded = 0;
  return 1;
}

// Builds one definition out of three parts of a model, each shown in its own distance range.
// Returns -1 when the definition cannot be opened or the model is missing, and 0 otherwise, even
// if a part was not found.
int MakeNetPlayerLod(const char *model, const char *definition, int free_source) {
  RX_OBD *lod = nullptr;
  if (RX_obd_open(definition, &lod) != 0 || !lod) return -1;
  // Closed while still empty; the parts are attached to it afterwards.
  RX_obd_close(lod);
  RX_OBD *source = nullptr;
  if (RX_obd_inq_by_name(model, &source) != 0 || !source) {
    std::fprintf(stderr, "Krovane: %s is missing: %s has no model\n", model, definition);
    return -1;
  }
  static const char *const parts[3] = {".../1", ".../2", ".../3"};
  for (int i = 0; i < 3; i++) {
    RX_OBD *part = nullptr;
    RX_obd_find_child(source, parts[i], &part);
    if (!part) {
      // The + 4 skips the ".../" prefix, so the message shows just the part's number.
      std::fprintf(stderr, "Krovane: %s has no part %s\n", model, parts[i] + 4);
      // A missing part leaves its range empty and the others are still attached.
      continue;
    }
    // Detached first, so that freeing the source below does not take the part with it.
    RX_obd_detach_child(part);
    // The ranges meet end to end: a vehicle 5000 away falls in 3000 to 24000 and shows part 2.
    GAME_attach_lod(lod, part, game_net_ranges[i][0], game_net_ranges[i][1]);
  }
  if (free_source) RX_obd_free(source);
  return 0;
}

int SnapshotTextures() {
  RX_Txr *first = nullptr;
  RX_txr_inq_first(&first);
  // The list is walked twice, first to size the array and then to copy the names, so no texture
  // may be created in between.
  int total = game_count(first, game_txr_next);
  return game_snapshot(&TextureSnapshot, &TextureSnapshotCount, total, first, game_txr_next,
                       game_txr_name);
}

int SnapshotMaterials() {
  RX_Mtl *first = nullptr;
  RX_mtl_inq_first(&first);
  int total = game_count(first, game_mtl_next);
  return game_snapshot(&MaterialSnapshot, &MaterialSnapshotCount, total, first, game_mtl_next,
                       game_mtl_name);
}

int FreeTextureSnapshot() { return game_free_snapshot(&TextureSnapshot, &TextureSnapshotCount); }
int FreeMaterialSnapshot() { return game_free_snapshot(&MaterialSnapshot, &MaterialSnapshotCount); }
int InTextureSnapshot(const char *name) {
  return game_in_snapshot(TextureSnapshot, TextureSnapshotCount, name);
}
int InMaterialSnapshot(const char *name) {
  return game_in_snapshot(MaterialSnapshot, MaterialSnapshotCount, name);
}

// Goes by name alone: a level texture that has the name of a shared one is kept.
int PurgeLevelTextures() {
  RX_Txr *t = nullptr;
  RX_txr_inq_first(&t);
  while (t) {
    RX_Txr *next = nullptr;
    // Fetched before the free, because a freed texture can no longer lead to its successor.
    RX_txr_inq_next(t, &next);
    char name[RX_NAME_SIZE] = "";
    RX_txr_inq_name(t, name);
    if (!InTextureSnapshot(name)) RX_txr_free(t);
    t = next;
  }
  return 0;
}

int PurgeLevelMaterials() {
  RX_Mtl *m = nullptr;
  RX_mtl_inq_first(&m);
  while (m) {
    RX_Mtl *next = nullptr;
    RX_mtl_inq_next(m, &next);
    char name[RX_NAME_SIZE] = "";
    RX_mtl_inq_name(m, name);
    // The same rule as for textures: a material whose name is not in the snapshot belongs to the
    // level.
    if (!InMaterialSnapshot(name)) RX_mtl_free(m);
    m = next;
  }
  return 0;
}

namespace {
// Local lights that level lamps hold; local light 0 stays the viewer's own.
int level_lamps_used;
}  // namespace

int LocalLightsOff() {
  // Light 0 goes off too, though no lamp ever takes it.
  for (int i = 0; i < LocalLightCount; i++) RX_lsr_set_state(LocalLights[i], 0);
  level_lamps_used = 0;
  return 0;
}

// Gives a lamp the next free local light and returns its index, or -1 when there is no lamp, light
// or usable position. With four local lights, lamps get 1, 2 and 3 and a fourth lamp gets -1.
int LevelLampLight(RX_OBI *lamp) {
  const int index = 1 + level_lamps_used;
  if (!lamp || index >= LocalLightCount || !LocalLights[index]) return -1;
  // The lamp's geometry may sit anywhere in its model: the light goes to
  // the middle of what is drawn, else to the part's own origin.
  float box[6] = {0, 0, 0, 0, 0, 0}, at[3] = {0, 0, 0}, turn[3] = {0, 0, 0};
  int state = 0;
  if (RX_obi_inq_bound_world(lamp, box, &state) == 0 && state == RX_BOUND_VALID) {
    // The box holds a pair of bounds for each axis, so x comes from entries 0 and 1 and y from 2
    // and 3. Bounds of 10 and 30 put the light at 20.
    for (int k = 0; k < 3; k++) at[k] = 0.5f * (box[2 * k] + box[2 * k + 1]);
  } else if (RX_obi_inq_world_placement(lamp, turn, at) != 0) {
    return -1;
  }
  // Straight up in a narrow cone: the local lights' attenuation is made for
  // a spot, and all round it would wash out every lit model of the level.
  static const float up[3] = {0.0f, 1.0f, 0.0f};
  RX_lsr_set_position(LocalLights[index], at);
  RX_lsr_set_spot_direction(LocalLights[index], up);
  RX_lsr_set_spot_cutoff(LocalLights[index], LEVEL_LAMP_CUTOFF);
  RX_lsr_set_state(LocalLights[index], 1);
  int tag = 0;
  RX_obi_inq_user_tag(lamp, &tag);
  // The bit is added to the tag read just before, so the lamp's other tag bits survive.
  RX_obi_set_user_tag(lamp, tag | 0x10000);  // a lamp stops no shot
  // Counted only after success, so a lamp without a usable position uses up no light.
  level_lamps_used++;
  return index;
}

// Track 2 is the fallback when track 7 cannot be played, and its result is then passed on.
int PlayMenuMusic() {
  if (PlayCdTrack(7) == -1) return PlayCdTrack(2);
  return 0;
}

// Returns 0 without playing when sound is off or no level has been loaded yet, and 1 otherwise.
int PlayMenuSound(const char *name) {
  if (!OptionSound || LevelLoadCount == 0) return 0;
  // The point sits at the world's origin in x and z but at the player's height.
  float point[3] = {0.0f, PlayerState.Position[1], 0.0f};
  // The same sound is started twice, and each voice gets its own range and falloff.
  for (int i = 0; i < 2; i++) {
    int v = PlaySoundAt(name, point, 8);
    SetVoiceFalloff(SetVoiceRange(v, 1000000.0f), 5);
  }
  return 1;
}

int SetFogMode(RX_Fog *fog, int mode) { return RX_fog_set_mode(fog, mode); }
