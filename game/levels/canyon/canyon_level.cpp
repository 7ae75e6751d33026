// Level Canyon's script: Load imports the level's models, banks and
// animations (the enemies' only outside a network game); Init places the
// world, the units, the pickups and the player; the frame runs the
// animations; Reset removes the level's breakable parts; Unload frees what
// Load made.

#include <cstdio>
#include <cstring>
#include <iterator>

#include "canyon_public.h"
#include "fe_anis.h"
#include "fe_fx_bubble.h"
#include "fe_fx_public.h"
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
#include "levels/chicago/chicago_bonus.h"
#include "levels/falls/falls_public.h"
#include "lvl_public.h"
#include "net_public.h"
#include "rx_db_public.h"
#include "rx_draw_public.h"
#include "rx_lsr_public.h"
#include "svc_public.h"
#include "units/unit_sub.h"
#include "units/unit_portring.h"
#include "units/unit_public.h"

// Takes the level through its life: load, set up, run each frame, reset and free. LoadCanyon
// imports the models and animations and notes in Canyon whether enemies were skipped and which
// detail level it used. InitCanyon then builds the collision bank, places the world and sets fog,
// radar, bonuses and clock, so it must follow a load. UnloadCanyon goes by the notes in Canyon,
// not by the current options, to free what that load made. NetGameActive must not change between
// Load and Init, because each reads it to decide on enemies.
CanyonState Canyon;
// These pointers are null while nothing is loaded, and free_anis sets them back to null. The glow,
// billboard and detail may stay null after a load, depending on game mode and options.
AnisRecord *CanyonFalls;
AnisRecord *CanyonSea;
AnisRecord *CanyonGlow;
AnisRecord *CanyonBillboard;
AnisRecord *CanyonDetail;

// Declared here by hand because the public header does not have it; the signature must match the
// definition.
int CanyonPlaceWorld();  // canyon_actors.cpp

namespace {

// The models every game on Canyon has.
const char *const kWorldImports[] = {
    "import file=candome.flt name=CANDOME lighting=off",
    "import file=canter.flt name=CANTER structure=on geometry=on shading=on lighting=off",
    "import file=canyon.flt name=CANYON structure=on geometry=on",
    "import file=cancave.flt name=CANCAVE structure=on geometry=on shading=on",
    "import file=prop.flt name=PROP geometry=on structure=on scale=(0.90, 0.90, 1.0)",
    "import file=canwat.flt name=CANWAT shading=on",
    "import file=hill.flt name=HILL geometry=on shading=on",
    "import file=lights.flt name=LIGHTS lighting=off",
    "import file=cgt005.flt name=CGT005",
    "import file=cgt011.flt name=CGT011",
    "import file=tower.flt name=TOWER",
    "import file=paa.flt name=PAA scale=(0.1,0.1,0.1)",
    "import file=canwin.flt name=CANWIN structure=on geometry=on shading=on",
    "import file=aex002.flt name=AEX002 mtl_retain=on",
    "import file=cbridge.flt name=CBRIDGE structure=on geometry=on",
};
// The props and enemies, outside network games; the blimp's and the
// machine gun's levels of detail follow their rows.
const char *const kEnemyImports[] = {
    "import file=grate.flt name=GRATE",
    "import file=crate.flt name=CRATE",
    "import file=blimp.flt name=BLIMP_HIGH scale=(1.5, 1.5, 1.5) structure=on",
    "import file=truck.flt name=TRUCK",
    "import file=force.flt name=FORCE structure=on geometry=on",
    "import file=..\\junk\\plas.flt name=PLASMA scale=(3.0, 3.0, 3.0) structure=on",
    "import file=mine.flt name=MINE",
    "import file=mgun.flt name=MGUN_HIGH structure=on scale=(0.63, 0.63, 0.63)",
    "import file=lasgun.flt name=LASGUN structure=on",
    "import file=shield.flt name=SUB_SHIELD mtl_retain=on",
    "import file=time.flt name=TIME structure=on scale=(0.2, 0.2, 0.2)",
    "import file=torp.flt name=TORP",
};
// Kept out of the tables above because the detail level decides whether these two are imported.
const char *const kDetailImport = "import file=cdetail.flt name=CDETAIL structure=on geometry=on";
const char *const kBirdImport = "import file=birdanim.flt name=BIRD structure=on";

// One list serves both kinds of game, so after a network load it also names models that were not
// imported, such as TRUCK. BLIMP and MGUN are the names of the finished level-of-detail objects,
// not of the _HIGH imports. PORTRING comes from ImportPortRing. CDETAIL and BIRD are freed apart,
// by detail level.
const char *const kFrees[] = {"CANDOME", "CANTER", "CANYON",   "CANCAVE", "PROP",   "GRATE",
                              "CANWAT",  "HILL",   "LIGHTS",   "CGT005",  "CGT011", "TOWER",
                              "CRATE",   "PAA",    "BLIMP",    "TRUCK",   "FORCE",  "CANWIN",
                              "PLASMA",  "MINE",   "MGUN",     "LASGUN",  "SUB_SHIELD", "TIME",
                              "PORTRING", "AEX002", "CBRIDGE", "TORP"};

// Rows name whole objects, such as CANYON, as well as single parts, such as pr1, door, hoo and
// sht, which other code looks up as children. A part renamed in a model needs its row here renamed
// too.
const BankClassRow kBank[] = {
    {"PROP", 0x40001, 2, 5, 0, 3000},        {"GRATE", 0x1, 1, 3, 0, 1234},
    {"fal", 0x0, 1, 3, 0, 1234},             {"CANWAT", 0x1, 2, 5, 0, 3000},
    {"HILL", 0x1, 0, 0, 0, 0},               {"CRATE", 0x9, 2, 5, 0, 1234},
    {"TRUCK", 0x6009, 5, 12, 0, 2000},       {"CANWIN", 0x100041, 0, 0, 0, 10},
    {"MINE", 0x62009, 5, 10, 0, 2000},       {"MISLNUKE", 0x80022081u, 0, 0, 0, 5000},
    {"MGUN", 0x42009, 3, 7, 0, 5000},        {"LASGUN", 0x42009, 3, 7, 0, 5000},
    {"PORTRING", 0xC2009, 10, 24, 0, 100000}, {"HOVTNK", 0x42009, 5, 12, 0, 10000},
    {"air", 0x2008, 5, 10, 0, 567},          {"boa", 0x8, 5, 10, 0, 567},
    {"fr0", 0x8, 5, 10, 3, 567},             {"fr1", 0x8, 5, 10, 5, 567},
    {"fr2", 0x8, 5, 10, 4, 567},             {"fr3", 0x8, 5, 10, 3, 567},
    {"fr4", 0x8, 5, 10, 4, 567},             {"fr5", 0x8, 5, 10, 3, 567},
    {"gt1", 0x8, 5, 10, 4, 567},             {"gt2", 0x8, 5, 10, 6, 567},
    {"gt3", 0x8, 5, 10, 7, 567},             {"gt4", 0x8, 5, 10, 5, 567},
    {"gt5", 0x8, 5, 10, 4, 567},             {"gt6", 0x8, 5, 10, 3, 567},
    {"gt7", 0x8, 5, 10, 3, 567},             {"gt8", 0x8, 5, 10, 3, 567},
    {"gt9", 0x8, 5, 10, 3, 567},             {"g10", 0x8, 5, 10, 3, 567},
    {"g11", 0x8, 5, 10, 3, 567},             {"g12", 0x8, 5, 10, 3, 567},
    {"pn1", 0x8, 5, 10, 0, 567},             {"pn2", 0x8, 5, 10, 0, 567},
    {"pn3", 0x8, 5, 10, 0, 567},             {"pr1", 0x8, 5, 10, 0, 567},
    {"pr2", 0x8, 5, 10, 0, 567},             {"se1", 0x8, 5, 10, 0, 567},
    {"se2", 0x8, 5, 10, 0, 567},             {"CBRIDGE", 0x1, 0, 0, 0, 0},
    {"cdoor", 0x2008, 5, 10, 0, 567},        {"door", 0xE0002008u, 5, 10, 0, 567},
    {"sht", 0x42008, 2, 3, 0, 567},          {"hoo", 0x40008, 2, 3, 0, 567},
    {"inn", 0x0, 2, 3, 0, 567},              {"FORCE", 0x1, 0, 0, 0, 0},
    {"CANTER", 0x1, 0, 0, 0, 0},             {"CANCAVE", 0x1, 0, 0, 0, 0},
    {"CANYON", 0x1, 0, 0, 0, 1234},          {"SUB_SHIELD", 0x240001, 0, 0, 0, 0},
    {"SUB", 0x42009, 10, 20, 0, 1234},       {"BIRD", 0x1, 0, 0, 0, 0},
};

// Takes the address of the pointer so it can be cleared, which makes a second call on the same
// slot do nothing.
void free_anis(AnisRecord **r) {
  if (*r) AnisFree(*r);
  *r = nullptr;
}

// The path starts from a sibling directory, so this also works when the level's own directory is
// already current.
int enter_level_directory() {
  if (GAME_enter_directory("..\\canyon") == 0) return 1;
  FatalError("LoadCanyon");
  return 0;
}

// The billboard of the command line's mode: 1 -animal, 2 -intel, 3 -mmx,
// 4 -bilboard.
void load_billboard() {
  // Both tables are indexed directly by the mode, with slot 0 as filler. Mode 2, for example,
  // loads texture INT000 from INT.t97.
  static const char *const kTexture[5] = {nullptr, "INT000", "INT000", "INT000", "IGNITE"};
  static const char *const kFile[5] = {nullptr, "BIL.t97", "INT.t97", "MMX.t97", "IGN.t97"};
  // Any other mode leaves the slot alone; for mode 0, LoadCanyon may fill it later with IGNITE.
  if (BillboardMode >= 1 && BillboardMode <= 4)
    AnisLoad(&CanyonBillboard, kTexture[BillboardMode], kFile[BillboardMode]);
}

// A missing object or child is passed over quietly. CanyonReset relies on this in network games,
// where FORCE is not created.
void remove_child(const char *object, const char *path) {
  RX_OBI *obi = nullptr;
  if (RX_obi_inq_by_name(object, &obi) != 0 || !obi) return;
  RX_OBI *child = nullptr;
  if (RX_obi_find_child(obi, path, &child) == 0 && child) RemoveObject(child);
}

}  // namespace

// Frees the animations and clears the records only; models and sound banks stay as they are.
void CanyonTestReset() {
  free_anis(&CanyonFalls);
  free_anis(&CanyonSea);
  free_anis(&CanyonGlow);
  free_anis(&CanyonBillboard);
  free_anis(&CanyonDetail);
  Canyon = CanyonState{};
  for (CanyonMachine &m : CanyonMachines) m = CanyonMachine{};
}

int LoadCanyon() {
  // Must come first, because the texture bank and most imports below are given as bare file names.
  if (!enter_level_directory()) return 0;
  if (DebugPrints)
    std::printf("LOAD CANYON-----------------------------------------------------\n");
  LoadTextureBank("canyon.t97");
  LoadSoundBank("..\\canyon\\canyon.s97", 1, 1);
  LoadSoundBank("..\\canyon\\can_hint.s97", 1, 0);
  for (const char *command : kWorldImports) GAME_import(command);
  if (NetGameActive) {
    Canyon.EnemiesSkipped = 1;
  } else {
    for (const char *command : kEnemyImports) {
      GAME_import(command);
      // The row is recognised by the text of its command, so renaming BLIMP_HIGH in the table
      // alone would leave no BLIMP to place. The same holds for MGUN_HIGH and MGUN.
      if (std::strstr(command, "BLIMP_HIGH")) GAME_lod_from_box("BLIMP", 25000.0f, 95000.0f, nullptr);
      if (std::strstr(command, "MGUN_HIGH")) GAME_lod_from_box("MGUN", 18000.0f, 42000.0f, "mov2");
    }
    ImportPortRing();
    AnisLoad(&CanyonGlow, "GLO000", "GLO.t97");
    LoadHoverTank();
    ImportSub(1);
    LoadNuke();
    // Entered again so that the bare file names below are found even if one of the unit loaders
    // changed the directory.
    if (!enter_level_directory()) return 0;
    Canyon.EnemiesSkipped = 0;
  }
  AnisLoad(&CanyonFalls, "FAL000", "FAL.t97");
  // The falls and the sea start playing here; the other three are started by CanyonPlaceWorld.
  AnisSetPlaying(CanyonFalls, 1);
  AnisLoad(&CanyonSea, "SEA000", "SEA.t97");
  AnisSetPlaying(CanyonSea, 1);
  load_billboard();
  BubbleInit();
  const int detail = EffectsDetailLevel;
  // Level 4 brings the bird and the detail model, levels 2 and 3 the detail model alone, and lower
  // levels neither.
  if (detail >= 2 && detail <= 4) {
    if (detail == 4) GAME_import(kBirdImport);
    GAME_import(kDetailImport);
    // Only for mode 0, as in the other modes load_billboard has already filled this slot.
    if (BillboardMode == 0) AnisLoad(&CanyonBillboard, "IGNITE", "IGN.t97");
  }
  // Starts one level lower than the models above, so at level 1 this animation is the only extra.
  if (detail >= 1 && detail <= 4) AnisLoad(&CanyonDetail, "PAA000", "PAA.t97");
  // Kept because CanyonPlaceWorld and UnloadCanyon must both match what was imported here, even if
  // the option changes meanwhile.
  Canyon.LoadDetail = detail;
  return 1;
}

int UnloadCanyon() {
  for (const char *name : kFrees) FreeObjectDef(name);
  free_anis(&CanyonFalls);
  free_anis(&CanyonSea);
  // The billboard slot holds the mode's animation or the detail's IGNITE.
  free_anis(&CanyonBillboard);
  // Tests the note left by Load, not NetGameActive, which may have changed by the time the level
  // is unloaded.
  if (!Canyon.EnemiesSkipped) {
    free_anis(&CanyonGlow);
    UnloadNuke();
    // The beams the laser guns and the port ring made for themselves.
    FreeObjectDef("LGN_LASER");
    FreeObjectDef("RING_LASER");
  }
  UnloadHoverTank();
  UnloadSub();
  // By the detail level Load ran with: the options may have changed it
  // since.
  if (Canyon.LoadDetail == 4) FreeObjectDef("BIRD");
  if (Canyon.LoadDetail >= 2 && Canyon.LoadDetail <= 4) FreeObjectDef("CDETAIL");
  free_anis(&CanyonDetail);
  UnloadSoundBanks(1);
  // Pairs with the BubbleInit call in LoadCanyon.
  BubbleRelease();
  return 1;
}

// The table's length is taken from the array, so rows can be added without changing a count.
// InitCanyon goes on whatever this returns.
int CanyonCollisionBank() {
  return BankBuild("ICC_BANK", kBank, int(std::size(kBank)), NetGameActive ? "MISLNUKE" : nullptr);
}

// The two parts are found through their named objects, and this is done before ResetLevelScene is
// called.
int CanyonReset() {
  remove_child("CANYON", ".../hoo");
  remove_child("FORCE", ".../sht");
  // The channel may not exist, so it is tested before its far clip is set.
  if (MainChannel) RX_chn_set_far_clip(MainChannel, 200000.0f);
  return ResetLevelScene();
}

int InitCanyon() {
  CanyonCollisionBank();
  CanyonPlaceWorld();
  // Row 2 is the one whose Terrain pointer CanyonPlaceWorld has just filled in.
  const LevelRecord &l = LevelTable[2];
  // Without a fog object the level simply runs with no haze; the colour and range come from the
  // row's first fog entry.
  if (HazeFog) {
    SetFogMode(HazeFog, 2);
    RX_fog_set_color(HazeFog, l.Fog[0].Color);
    RX_fog_set_end(HazeFog, l.Fog[0].Range);
  }
  // A network game takes its radar setting from the session's settings, while a single player gets
  // two fixed scales.
  if (NetGameActive) {
    FallsNetworkRadar(NetSettings.radar);
  } else {
    SetRadarScale(0, 180000.0f);
    SetRadarScale(1, 50000.0f);
  }
  PlayerState.ShakeSetting = 30.0f;
  NoTunnelling = 1;
  // The TIME pickups can be taken; their time counts outside network games.
  BonusSwitch = 1;
  // Cleared on each Init so that pickups taken in an earlier run do not count in this one.
  BonusTaken = 0;
  BonusScoreFlag = !NetGameActive;
  // This reads the current option, not Canyon.LoadDetail, and gives 30 at level 0 and 50
  // otherwise. The base must be set before UpdateFieldOfView is called.
  FieldOfViewBase = EffectsDetailLevel == 0 ? 30.0f : 50.0f;
  UpdateFieldOfView(1);
  SetMissionTimeLimit(600.0f);
  UpdateMissionClock(1);
  return 1;
}

int CanyonFrame() {
  AnisUpdate(CanyonFalls);
  AnisUpdate(CanyonSea);
  // The glow is loaded only with the enemies, so a network game has none to advance.
  if (!NetGameActive) AnisUpdate(CanyonGlow);
  AnisUpdate(CanyonBillboard);
  AnisUpdate(CanyonDetail);
  // CanyonRunMachines does its own check for a paused or frozen game, so none is needed here.
  CanyonRunMachines();
  return 1;
}
