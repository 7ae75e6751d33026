// Level Water: the level's Load, Unload, Reset, Init and per-frame
// callbacks, its collision bank, its water surface and zones, and the
// waves' draw hook. The network game builds an arena (teleports, network
// pickups, no enemies); the single-player game the enemies, the nuke
// tokens, hints and random traffic.

#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <iterator>

#include "fe_fx_bubble.h"
#include "fe_fx_public.h"
#include "fe_fx_zone.h"
#include "fe_message_window.h"
#include "fe_public.h"
#include "g_bank.h"
#include "g_collide.h"
#include "g_common.h"
#include "g_file.h"
#include "g_pickup.h"
#include "g_player.h"
#include "g_scene.h"
#include "g_t97.h"
#include "g_weapon.h"
#include "g_weapon_callees.h"
#include "fe_radar.h"
#include "game_public.h"
#include "game_start_public.h"
#include "lvl_public.h"
#include "net_format.h"
#include "rx_mtl_public.h"
#include "svc_public.h"
#include "water_local.h"
#include "water_public.h"
#include "water_base.h"
#include "water_needs.h"
#include "water_ship.h"
#include "water_scenery.h"

WaterState Water;

namespace {
// The player's start: its height over the sea and its pitch.
constexpr float kWaterStartHeight = 6262.0f;
constexpr float kWaterStartPitch = 0.04f;
}  // namespace

namespace {

constexpr const char *WATER_BANNER = "INIT WATER-----------------------------------------------------";

// The collision bank's rows; `games` says in which game a row exists.
enum { BOTH = 3, SINGLE = 1, NET = 2 };
struct WaterBankRow {
  const char *name;
  uint32_t flags;
  int p1, p2, p3, points;
  int games;
};
const WaterBankRow water_bank[] = {
    {"WATFLR", 0x1, 0, 0, 0, 0, BOTH},          {"WATER", 0x1, 0, 0, 0, 0, BOTH},
    {"box1", 0x2008, 5, 7, 0, 1234, BOTH},      {"box2", 0x2008, 5, 7, 0, 1234, BOTH},
    {"box3", 0x2008, 5, 7, 0, 1234, BOTH},      {"box4", 0x2008, 5, 7, 0, 1234, BOTH},
    {"box5", 0x2008, 5, 7, 0, 1234, BOTH},      {"box6", 0x2008, 5, 7, 0, 1234, BOTH},
    {"box7", 0x2008, 5, 7, 0, 1234, BOTH},      {"WINT", 0x1, 0, 0, 0, 0, BOTH},
    {"ISLAND", 0x1, 0, 0, 0, 0, BOTH},          {"WATCAVE", 0x1, 0, 0, 0, 0, BOTH},
    {"cment", 0x40008, 7, 15, 0, 10000, BOTH},  {"tw1", 0x2008, 5, 10, 0, 1234, BOTH},
    {"tw2", 0x2008, 5, 10, 0, 1234, BOTH},      {"rd1", 0x2008, 5, 10, 0, 1234, BOTH},
    {"rd2", 0x2008, 5, 10, 0, 1234, BOTH},      {"WBUILD", 0x1, 0, 0, 0, 0, BOTH},
    {"SHARK", 0x1, 0, 0, 0, 0, BOTH},           {"SHIP", 0x1, 0, 0, 0, 0, BOTH},
    {"OILRIG", 0x42001, 0, 0, 0, 0, BOTH},      {"SUB", 0x42101, 1000, 1000, 0, 200000, BOTH},
    {"MINI_SUB", 0x62009, 5, 12, 0, 25000, BOTH},
    {"MINI_SUB_HOLE", 0x2009, 5, 12, 0, 25000, BOTH},
    {"MISLNUKE", 0x80022081u, 0, 0, 0, 5000, SINGLE},
    {"747WAT", 0x40009, 10, 15, 0, 0, BOTH},    {"sh0", 0x40004, 0, 0, 0, 0, BOTH},
    {"sh1", 0x40004, 0, 0, 0, 0, BOTH},         {"sh2", 0x40004, 0, 0, 0, 0, BOTH},
    {"sh3", 0x40004, 0, 0, 0, 0, BOTH},         {"WSHIELD", 0x1, 0, 0, 0, 0, BOTH},
    {"SUB_SHIELD", 0x240005, 0, 0, 0, 0, BOTH}, {"WGUN", 0x18042009, 10, 15, 0, 0, BOTH},
    {"LASGUN", 0x42009, 3, 7, 0, 5000, BOTH},   {"tnk01", 0x8042008, 7, 15, 0, 0, BOTH},
    {"tnk02", 0x8042008, 7, 15, 0, 0, BOTH},    {"tnk03", 0x8042008, 7, 15, 0, 0, BOTH},
    {"tnk04", 0x8042008, 7, 15, 0, 0, BOTH},    {"r01", 0x8042008, 7, 15, 0, 0, BOTH},
    {"r02", 0x8042008, 7, 15, 0, 0, BOTH},      {"r03", 0x8042008, 7, 15, 0, 0, BOTH},
    {"r04", 0x8042008, 7, 15, 0, 0, BOTH},      {"WINTTRGT", 0x18040009, 10, 20, 0, 0, BOTH},
    {"BOATTNK", 0x42009, 5, 12, 0, 15000, BOTH},
    // The ten wall prefixes of the base.
    {"nn", 0x40004, 0, 0, 0, 0, BOTH},          {"CELING", 0x40004, 0, 0, 0, 0, BOTH},
    {"FLOOR", 0x40004, 0, 0, 0, 0, BOTH},       {"XTENSHUN", 0x40004, 0, 0, 0, 0, BOTH},
    {"ee", 0x40004, 0, 0, 0, 0, BOTH},          {"e", 0x40004, 0, 0, 0, 0, BOTH},
    {"ss", 0x40004, 0, 0, 0, 0, BOTH},          {"w", 0x40004, 0, 0, 0, 0, BOTH},
    {"ww", 0x40004, 0, 0, 0, 0, BOTH},          {"n", 0x40004, 0, 0, 0, 0, BOTH},
    {"WINTNOT", 0x1, 0, 0, 0, 0, BOTH},         {"ding", 0x0, 0, 0, 0, 0, BOTH},
    {"DINGY", 0x1, 0, 0, 0, 0, BOTH},           {"PALM", 0x9, 3, 6, 0, 89, BOTH},
    {"TELEPORT", 0x1, 10, 24, 0, 100000, NET},  {"MULTIBLK", 0x1, 10, 24, 0, 100000, NET},
};

const char *const water_common_imports[] = {
    "import file=watflr.flt name=WATFLR structure=on geometry=on lighting=on shading=on",
    "import file=water.flt name=WATER structure=on geometry=on lighting=off shading=on",
    "import file=wattop.flt name=WATTOP structure=on geometry=on lighting=off",
    "import file=island.flt name=ISLAND structure=on geometry=on shading=on lighting=on",
    "import file=wint.flt name=WINT structure=on geometry=on lighting=on shading=on",
    ("import file=winttrgt.flt name=WINTTRGT structure=on geometry=on lighting=off shading=on "
     "mtl_retain=on"),
    "import file=watcave.flt name=WATCAVE structure=on geometry=on shading=on lighting=on",
    "import file=surface.flt name=SURFACE structure=on mtl_retain=on lighting=off shading=on",
    "import file=ship.flt name=SHIP structure=on geometry=on lighting=on",
    "import file=wshiprfl.flt name=REFLEXION_SHIP lighting=on",
    "import file=wbuild.flt name=WBUILD structure=on geometry=on lighting=off shading=on",
    "import file=wreflect.flt name=WREFLECT structure=on lighting=off shading=on",
    "import file=wreflsky.flt name=WREFLSKY lighting=off",
    "import file=oilrig.flt name=OILRIG structure=on geometry=on lighting=off shading=on",
    "import file=wrefloil.flt name=WREFLOIL structure=on lighting=off shading=on",
    "import file=sglanim.flt name=SGLANIM structure=on lighting=on",
    "import file=splbig.flt name=SPLBIG lighting=on",
    "import file=splbigr.flt name=SPLBIGR lighting=on",
    "import file=wgun.flt name=WGUN geometry=on structure=on lighting=on",
    "import file=particle.flt name=PARTICLE lighting=off",
};
const char *const water_after_particle[] = {
    "import file=aex002.flt name=AEX002 mtl_retain=on",
    "import file=palm.flt name=PALM",
    "import file=dingy.flt name=DINGY",
};
const char *const water_net_imports[] = {
    "import file=teleport.flt name=TELEPORT structure=on scale=(0.5,0.5,0.5)",
    "import file=multiblk.flt name=MULTIBLK geometry=on shading=on",
};
const char *const water_single_imports[] = {
    "import file=float.flt name=FLOAT lighting=off shading=on",
    "import file=wshield.flt name=WSHIELD structure=on geometry=on lighting=off",
    "import file=shield.flt name=SUB_SHIELD mtl_retain=on geometry=on lighting=on",
    "import file=sharkani.flt name=SHARKANI structure=on lighting=on",
    "import file=747WAT.flt name=747WAT structure=on geometry=on lighting=on",
    "import file=boattnk.flt name=BOATTNK structure=on lighting=on",
    "import file=wintnot.flt name=WINTNOT geometry=on structure=on lighting=off",
};
const char *const water_single_imports2[] = {
    "import file=lasgun.flt name=LASGUN structure=on",
    "import file=time.flt name=TIME structure=on scale=(0.2, 0.2, 0.2)",
    "import file=nukeico1.flt name=NUKEICO1 structure=on",
    "import file=nukeico2.flt name=NUKEICO2 structure=on",
    "import file=nukeico3.flt name=NUKEICO3 structure=on",
    "import file=nukeico4.flt name=NUKEICO4 structure=on",
    "import file=nukeico5.flt name=NUKEICO5 structure=on",
    "import file=torp.flt name=TORP",
    "import file=wed.flt name=WED geometry=on",
};
const char *const water_fish_files[8] = {"fish01", "fish06", "fish08", "fish12",
                                         "fish14", "fish15", "fish18", "fish21"};

// The animations' names and rates (0: the loader's own rate); SPL loads
// stopped.
struct WaterAnimRow {
  const char *name;
  float rate;
};
const WaterAnimRow water_anims[WA_COUNT] = {
    {"WTL", 0}, {"WAV", 8}, {"BTP", 0}, {"MST", 0}, {"PRP", 30},
    {"WFL", 12}, {"SPL", 20}, {"GLO", 0}, {"FW4", 0}, {"WED", 0},
};

void water_import_all(const char *const *list, int count) {
  for (int i = 0; i < count; i++) RX_obd_import(list[i]);
}

// Reads the numbered path files into the slots until the first file that
// does not open.
void water_read_paths(PathFollower **slots, int count, const char *format) {
  for (int i = 0; i < count; i++) slots[i] = nullptr;
  for (int i = 0; i < count; i++) {
    char file[32];
    std::snprintf(file, sizeof file, format, i);
    PathFollower *p = nullptr;
    if (NewPath(&p) != 0 || !p) return;
    // A missing file ends the list without a word; a broken one is said.
    FILE *f = FileOpen(file, 0);
    if (f) FileClose(f);
    if (!f || LoadPathKeys(p, file) < 0) {
      DeletePath(p);
      return;
    }
    slots[i] = p;
  }
}

void water_delete_paths(PathFollower **slots, int count) {
  for (int i = 0; i < count && slots[i]; i++) {
    DeletePath(slots[i]);
    slots[i] = nullptr;
  }
}

void water_load_anim(WaterAnim a, int start) {
  char texture[8], file[16];
  std::snprintf(texture, sizeof texture, "%s000", water_anims[a].name);
  std::snprintf(file, sizeof file, "%s.t97", water_anims[a].name);
  AnisLoad(&Water.anims[a], texture, file);
  if (water_anims[a].rate > 0) AnisSetRate(Water.anims[a], water_anims[a].rate);
  AnisSetPlaying(Water.anims[a], start);
}

// Creates an instance tagged to stay out of the collision searches.
RX_OBI *water_tagged(const char *name) {
  RX_OBI *o = CreateSceneObject(name);
  if (o) RX_obi_set_user_tag(o, 0x10000);
  return o;
}

}  // namespace

RX_OBI *WaterFind(const char *name) {
  RX_OBI *o = nullptr;
  RX_obi_inq_by_name(name, &o);
  return o;
}

RX_OBI *WaterPart(RX_OBI *o, const char *path) {
  RX_OBI *c = nullptr;
  if (o) RX_obi_find_child(o, path, &c);
  return c;
}

void WaterShow(RX_OBI *o, int on) {
  if (o) RX_obi_set_state(o, on);
}

void WaterHide(RX_OBI *o) {
  if (!o) return;
  RX_obi_set_state(o, 0);
  RX_obi_set_user_tag(o, GAME_TAG_NOT_SOLID);
}

// ---------------------------------------------------------------------------
// Surface and zones
// ---------------------------------------------------------------------------

float WaterWaterLevelAt(const float *) { return WATER_SURFACE; }

int WaterZoneAt(const float *point) { return point && point[1] > WATER_SURFACE ? 1 : 2; }

int WaterWaveShown(float clock, int n) {
  const long b = long(clock * 20.0f);
  for (long k = 0; k < 4; k++)
    if (n == int((b + k) % 29)) return 1;
  return 0;
}

int WaterWaveCallback(RX_OBI *water, void *) {
  for (int n = 1; n <= WATER_WAVE_FRAMES; n++) {
    char path[32];
    std::snprintf(path, sizeof path, ".../%02d", n);
    if (RX_OBI *c = WaterPart(water, path)) RX_obi_set_state(c, WaterWaveShown(GameClock, n));
  }
  return 0;
}

// ---------------------------------------------------------------------------
// Collision bank
// ---------------------------------------------------------------------------

int WaterCollisionBank() {
  BankDelete("IWC_BANK");
  CollisionBank *bank = BankCreate("IWC_BANK");
  if (!bank) return 0;
  const int game = NetGameActive ? NET : SINGLE;
  int capacity = 0;
  int ok = 1;
  for (const WaterBankRow &r : water_bank) {
    if (!(r.games & game)) continue;
    if (!BankAdd(bank, &capacity, r.name, r.flags, r.p1, r.p2, r.p3, r.points)) {
      ok = 0;
      break;
    }
  }
  BankTrim(bank, &capacity);
  return ok;
}

// ---------------------------------------------------------------------------
// Load and Unload
// ---------------------------------------------------------------------------

int LoadWater() {
  if (GAME_enter_directory("..\\water") != 0) FatalError("LoadWater");
  if (DebugPrints) std::printf("%s\n", WATER_BANNER);
  LoadTextureBank("water.t97");
  LoadSoundBank("..\\water\\water.s97", 1, 1);
  LoadSoundBank("..\\water\\wat_hint.s97", 1, 0);
  water_import_all(water_common_imports, int(std::size(water_common_imports)));
  SetObjectAlpha("PARTICLE", 0.2f, 1);
  water_import_all(water_after_particle, int(std::size(water_after_particle)));
  if (NetGameActive) {
    water_import_all(water_net_imports, int(std::size(water_net_imports)));
    Water.net_set = 1;
  } else {
    water_import_all(water_single_imports, int(std::size(water_single_imports)));
    ImportSub(2);
    ImportMiniSub();
    water_import_all(water_single_imports2, int(std::size(water_single_imports2)));
    water_load_anim(WA_FW4, 0);
    if (Water.anims[WA_FW4]) AnisSetFrame(Water.anims[WA_FW4], Water.anims[WA_FW4]->frames_stored - 1);
    water_load_anim(WA_WED, 1);
    LoadNuke();
    if (GAME_enter_directory("..\\water") != 0) FatalError("LoadWater");
    water_read_paths(Water.shark_paths, WATER_SHARK_PATHS, "watshk%02d.mmm");
    Water.net_set = 0;
  }
  for (int k = 0; k < 8; k++) {
    char command[96];
    std::snprintf(command, sizeof command, "import file=%s.flt name=FISH%.2d structure=on",
                  water_fish_files[k], k);
    RX_obd_import(command);
  }
  for (int k = 0; k < 8; k++) {
    char name[16];
    std::snprintf(name, sizeof name, "%s%.2d", "FISH", k);
    SetObjectAlpha(name, 0.5f, 0);
  }
  for (int a = WA_WTL; a <= WA_GLO; a++) water_load_anim(WaterAnim(a), a != WA_SPL);
  SplashAnimation = Water.anims[WA_SPL];
  BubbleInit();
  water_read_paths(Water.glide_paths, WATER_GLIDE_PATHS, "watsgl%02d.mmm");
  return 1;
}

const char *const WaterUnloadNames[] = {
    "WATFLR",   "WATER",    "ISLAND",   "WINT",     "WINTTRGT", "WINTNOT",        "WATCAVE",
    "WATTOP",   "SURFACE",  "FISH00",   "FISH01",   "FISH02",   "FISH03",         "FISH04",
    "FISH05",   "FISH06",   "FISH07",   "SHARK",    "SHIP",     "REFLEXION_SHIP", "WBUILD",
    "WREFLECT", "WREFLSKY", "OILRIG",   "WREFLOIL", "SPLBIG",   "SPLBIGR",        "747WAT",
    "SGLANIM",  "SHARKANI", "WSHIELD",  "SUB_SHIELD", "WGUN",   "LASGUN",         "TIME",
    "WED",      "NUKEICO1", "NUKEICO2", "NUKEICO3", "NUKEICO4", "NUKEICO5",       "AEX002",
    "TORP",     "PALM",     "DINGY",    "PARTICLE", "AEX002",   "FLOAT",          "BOATTNK",
};
const int WaterUnloadNameCount = int(std::size(WaterUnloadNames));

int UnloadWater() {
  for (const char *name : WaterUnloadNames) FreeObjectDef(name);
  UnloadMiniSub();
  UnloadSub();
  SplashAnimation = nullptr;
  for (int a = WA_WTL; a <= WA_GLO; a++) {
    AnisFree(Water.anims[a]);
    Water.anims[a] = nullptr;
  }
  if (!Water.net_set) {
    AnisFree(Water.anims[WA_FW4]);
    AnisFree(Water.anims[WA_WED]);
    Water.anims[WA_FW4] = Water.anims[WA_WED] = nullptr;
    UnloadNuke();
    water_delete_paths(Water.shark_paths, WATER_SHARK_PATHS);
  }
  FreeObjectDef("TELEPORT");
  FreeObjectDef("MULTIBLK");
  UnloadSoundBanks(1);
  BubbleRelease();
  water_delete_paths(Water.glide_paths, WATER_GLIDE_PATHS);
  return 1;
}

// ---------------------------------------------------------------------------
// Reset, Init, Frame
// ---------------------------------------------------------------------------

namespace {

// The level's parts that hold records of their own (turret pickups, damage
// records, spinning dishes) give them back before the scene goes: the
// scene's reset frees only what its top objects hold.
void water_remove_part_records(RX_OBI *obi) {
  RX_OBI *child = nullptr;
  RX_obi_inq_child(obi, &child);
  while (child) {
    RX_OBI *next = nullptr;
    RX_obi_inq_sibling(child, &next);
    water_remove_part_records(child);
    if (GameRecordOf(child)) RemoveObject(child);
    child = next;
  }
}

}  // namespace

int WaterReset() {
  for (const char *name : {"WBUILD", "SHIP", "OILRIG", "WSHIELD", "WINTTRGT", "WINTNOT"})
    if (RX_OBI *o = WaterFind(name)) water_remove_part_records(o);
  ResetLevelScene();
  return 1;
}

void WaterEnemyCounts(float factor, int *subs, int *planes, int *helis) {
  *subs = factor == 2.0f ? 1 : 2;
  int n = 0;
  while (float(n) < 6.0f / factor) n++;
  *planes = n;
  *helis = factor == 1.0f ? 5 : factor == 1.5f ? 4 : 3;
}

namespace {

// Level data: the random rectangles (min x, max x, min y, max y, min z,
// max z) of the battle mini subs and the planes, over open water. The
// planes start over the eastern sea, far enough from the player's start
// (-145803, -29124) that none comes within its fire range (25000) before
// the countdown and the first ten seconds of play are over: at 2900 a
// second, 14 s take one 40600 nearer.
const float water_sub_box[6] = {-130000, -60000, 2000, 5000, -60000, 40000};
const float water_plane_box[6] = {-75000, -36000, 12000, 16000, -80000, 60000};
// The planes' one waypoint: they roam the eastern sea, the oil rig's, the
// wreck's and the base's waters, from one random point of it to the next,
// and fire at the player ahead of them within their range (25000). Its
// western edge lies 30800 east of the start, beyond that range with room
// for a plane's turns, so a newcomer who waits at the start is not met
// there; planes that made their attack runs at the player wherever he was
// came to him at the start, destroyed him, and went on with their runs at
// the place he came back. The first point lies in the middle of it.
const Waypoint water_plane_way = {WP_KIND_TRAVEL | WP_ROAM,
                                  0, 0, 0, 0, 0,
                                  {-75000, 12000, -10000},
                                  {0, 0, 0},
                                  {-115000, 9000, -80000},
                                  {-36000, 16000, 60000}};
// Helicopters, from the hardest setting's first: each over 51000 from the
// player's start, its fire range (30000) and 14 s at 1500 a second.
const float water_heli_points[5][3] = {{-80000, 9000, -30000}, {-90000, 9000, 20000},
                                       {-85000, 9000, -60000}, {-70000, 9000, 0},
                                       {-95000, 9000, 30000}};
const float water_palms[21][2] = {
    {-124000, -19000}, {-122000, -17000}, {-120000, -15000}, {-118000, -13000},
    {-116000, -11000}, {-114000, -9000},  {-112000, -7000},  {-110000, -5000},
    {-108000, -3000},  {-106000, -1000},  {-124000, -1000},  {-122000, -3000},
    {-120000, -5000},  {-118000, -7000},  {-116000, -9000},  {-114000, -11000},
    {-112000, -13000}, {-110000, -15000}, {-108000, -17000}, {-106000, -19000},
    {-115000, -10000},
};
// Light colours above the water (colour, ambient).
const float water_light_above[2][4] = {{1.0f, 0.95f, 0.85f, 1}, {0.35f, 0.38f, 0.45f, 1}};

// A random point of a rectangle; below its top, at a random height between
// the larger of ground + 500 and its floor, and the top.
void water_random_point(const float box[6], float out[3]) {
  out[0] = box[0] + float(RandomInt(1001)) * 0.001f * (box[1] - box[0]);
  out[2] = box[4] + float(RandomInt(1001)) * 0.001f * (box[5] - box[4]);
  out[1] = WATER_SURFACE - 10.0f;
  PlaceOnGround(out, 1);
  out[1] += 500.0f;
  if (out[1] < box[3]) {
    const float low = out[1] > box[2] ? out[1] : box[2];
    out[1] = low + float(RandomInt(1001)) * 0.001f * (box[3] - low);
  }
}

void water_single_player(float factor) {
  CreateWallShields();
  CreateWaterGun();
  CreateRadarBuilding();
  CreateTargetComplex();
  LaunchCavitate(1);
  CreateWreck();
  CreateTankBoat(-157143, 39649);
  CreateCircleSharkA();
  CreatePathSharks();
  CreateCircleSharkB();
  const float zero[3] = {0, 0, 0};
  const float time_points[2][3] = {{-118000, 6400, -25000}, {-75000, 6400, 30000}};
  for (const auto &p : time_points) SpawnPickup("TIME", p, zero, TimeBonusTouched, 20);
  struct Token {
    const char *name;
    int value;
    float at[3];
  };
  const Token tokens[4] = {{"NUKEICO5", 5, {-115000, 7300, -12000}},
                           {"NUKEICO2", 2, {-89000, 7700, 17000}},
                           {"NUKEICO3", 3, {-149000, 6600, -49000}},
                           {"NUKEICO4", 4, {-100000, 3000, 10000}}};
  for (const Token &t : tokens) SpawnPickup(t.name, t.at, zero, NukeTokenTouched, t.value);
  BattleSubDestroyed(nullptr, -1);
  int subs = 0, planes = 0, helis = 0;
  WaterEnemyCounts(factor, &subs, &planes, &helis);
  const float rotation[3] = {0, 0, 0};
  for (int i = 0; i < subs; i++) {
    float p[3];
    water_random_point(water_sub_box, p);
    if (RX_OBI *s = CreateMiniSub(p, rotation))
      RegisterObject(s, "MINI_SUB_BATTLE", BattleSubDestroyed);
  }
  const float sub_points[3][3] = {{-100000, 3500, -40000}, {-90000, 3500, 0},
                                  {-110000, 3500, 30000}};
  // Their ways: the leader waits at its first point until the battle subs
  // are gone; the others patrol five points.
  static const float patrol[5][3] = {{-100000, 3500, -40000}, {-85000, 3200, -20000},
                                     {-90000, 3000, 5000},    {-110000, 3300, 30000},
                                     {-120000, 3500, -10000}};
  for (int i = 0; i < 3; i++) {
    RX_OBI *s = CreateSub(sub_points[i], rotation, 1, 1, 0, "CAVITATE");
    if (!s) continue;
    Waypoint way[5] = {};
    const int n = i == 0 ? 1 : 5;
    for (int k = 0; k < n; k++) {
      way[k].Flags = WP_KIND_TRAVEL;
      std::memcpy(way[k].Target, i == 0 ? sub_points[0] : patrol[(k + i) % 5], sizeof way[k].Target);
    }
    SetSubWaypoints(s, way, n);
    SetSubParams(s, i == 0 ? CavitateLeaderDestroyed : nullptr, factor * 5.0f * 1.2f, 50000);
    if (ActorRecord *r = ActorRecordOf(s)) r->HitPoints = r->MaxHitPoints = 50000;
    if (i == 0) GameKeepInstance(&WaterSubs.leader, &WaterSubs.leader_id, s);
  }
  for (int i = 0; float(i) < 6.0f / factor; i++) {
    float p[3];
    water_random_point(water_plane_box, p);
    if (RX_OBI *pl = CreatePlane(p, rotation)) {
      SetPlaneWaypoints(pl, &water_plane_way, 1);
      SetPlaneParams(pl, -1.0f, 1500, factor * 1.5f, 25000);
    }
  }
  for (int i = 5 - helis; i < 5; i++)
    if (RX_OBI *h = CreateHeli(water_heli_points[i], rotation))
      SetHeliParams(h, -1.0f, 2000, factor * 1.5f, 30000);
}

}  // namespace

int InitWater() {
  std::printf("%s\n", WATER_BANNER);
  WaterBase = WaterBaseState{};
  WaterSubs = BattleSubState{};
  WaterWreck = nullptr;
  WaterCollisionBank();
  LevelRecord &level = LevelTable[WATER_LEVEL_INDEX];
  if (RX_OBI *top = water_tagged("WATTOP"))
    if (GetDetailLevel() == 0) RX_obi_set_state(WaterPart(top, ".../cloud"), 0);
  water_tagged("WREFLSKY");
  if (RX_OBI *r = water_tagged("WREFLECT"))
    if (GetDetailLevel() == 0) RX_obi_set_draw_state(r, 0);
  if (RX_OBI *r = water_tagged("WREFLOIL"))
    if (GetDetailLevel() == 0) RX_obi_set_draw_state(r, 0);
  if (NetGameActive) WaterPlaceNetPickups();
  water_tagged("SURFACE");
  if (RX_OBI *w = CreateSceneObject("WATER")) {
    RX_obi_set_draw_callback(w, WaterWaveCallback);
    SetZoneMaskTree(w);
  }
  for (const char *name : {"WATFLR", "ISLAND"})
    if (RX_OBI *o = CreateSceneObject(name)) SetZoneMaskTree(o);
  if (RX_OBI *wint = CreateSceneObject("WINT")) {
    SetZoneMaskTree(wint);
    for (const char *part : {".../black", ".../waterer"})
      if (RX_OBI *c = WaterPart(wint, part)) RX_obi_set_user_tag(c, 0x10000);
  }
  if (RX_OBI *cave = CreateSceneObject("WATCAVE")) {
    if (NetGameActive) {
      RX_OBI *blk = CreateSceneObject("MULTIBLK");
      for (RX_OBI *o : {cave, blk}) {
        if (!o) continue;
        RX_obi_set_position(o, 300000, 15388, 0);
        RX_obi_set_sort_class(o, 99);
      }
    }
    SetZoneMaskTree(cave);
    RX_obi_set_state(cave, 0);
  }
  CreateSceneObject("OILRIG");
  CreateWaterBuildings();
  WaterAmbience(nullptr, nullptr);
  if (RX_OBI *hud = CreateSceneObject("HUD3D")) {
    RX_obi_set_callback(hud, WaterAmbience);
    WaterAmbience(hud, nullptr);
  }
  const float wind[3] = {WATER_SURFACE, 17000.0f, level.Max[1] + 100.0f};
  const int voice = LoopSoundAt("WIND", wind, 2);
  if (voice >= 0) {
    SetVoiceRange(voice, 30000.0f);
    SetVoiceFalloff(voice, 3);
  }
  CreateShip();
  CreateOilRig();
  CreateGliders();
  if (GetDetailLevel() != 0)
    for (const auto &p : water_palms) {
      const float at[3] = {p[0], 0, p[1]};
      CreatePalm(at);
    }
  if (NetGameActive) {
    WaterNetBase();
    WaterPlaceTeleports();
    PlayerState.ThrustScale = 1.35f;
  } else {
    water_single_player(OptionDifficulty);
  }
  RX_Mtl *mtl = nullptr;
  RX_mtl_inq_by_name("SURFACE/0", &mtl);
  if (mtl) RX_mtl_inq_diffuse(mtl, Water.surface_diffuse);
  PlaceDinghies(7);
  WaterMediumSwitch(1);
  if (GetDetailLevel() != 0) CreateParticles();
  AnisSetPlaying(Water.anims[WA_SPL], 0);
  Water.tokens = 0;
  for (int32_t &c : WaterTrafficCounts) c = 0;
  PlaceFishSchools();
  SetPlayerTransform(-145803.0f, kWaterStartHeight, -29124.0f, kWaterStartPitch, 1.62f, 0.0f);
  level.Terrain = nullptr;
  RX_geo_inq_by_name(level.TerrainName, &level.Terrain);
  if (HazeFog) RX_fog_set_mode(HazeFog, 0);
  if (SunLight) {
    // The direction points toward the sun, as a light's position does: high,
    // toward the sea's sun highlight (118000 along x and 20000 back along z
    // from the player). From below the horizon it left every face that looks
    // up (the island, the sea floor) to the ambient alone: under water, black.
    const float direction[3] = {0.59f, 0.8f, -0.1f};
    RX_lsr_set_direction(SunLight, direction);
    WaterSetSun(water_light_above[0], water_light_above[1]);
  }
  SetMissionTimeLimit(NetGameActive ? 12000.0f : 840.0f);
  if (!NetGameActive) {
    SetRadarScale(0, 300000.0f);
    SetRadarScale(1, 75000.0f);
    if (AnisRecord *fw4 = Water.anims[WA_FW4]) {
      AnisSetFrame(fw4, fw4->frames_stored - 1);
      AnisSetPlaying(fw4, 0);
    }
  } else {
    static const float ranges[3][2] = {{22000, 15000}, {150000, 50000}, {400000, 85000}};
    // The variant is the session's radar-range choice.
    const int v = NetSettings.radar >= 0 && NetSettings.radar < 3 ? NetSettings.radar : 0;
    SetRadarScale(0, ranges[v][0]);
    SetRadarScale(1, ranges[v][1]);
  }
  PlayerState.ShakeSetting = 30.0f;
  FieldOfViewBase = GetDetailLevel() != 0 ? 50.0f : 30.0f;
  UpdateFieldOfView(1);
  if (LocalLightCount > 0 && LocalLights[0]) {
    RX_lsr_set_state(LocalLights[0], 0);
    const float start[3] = {-145803.0f, 6262.0f, -29124.0f};
    RX_lsr_set_position(LocalLights[0], start);
    RX_lsr_set_spot_cutoff(LocalLights[0], 0.8727f);
  }
  Water.saved_bounds[0] = level.Min[0];
  Water.saved_bounds[1] = level.Max[0];
  Water.saved_bounds[2] = level.Min[1];
  Water.saved_bounds[3] = level.Max[1];
  Water.saved_bounds[4] = level.Min[2];
  Water.saved_bounds[5] = level.Max[2];
  if (!NetGameActive) {
    if (PlayMenuSound("JUSTTESTING")) WaterAddHintTriggers();
    Water.hint_023 = Water.hint_028 = Water.hint_029 = Water.hint_031 = Water.hint_032 = 0;
  }
  Water.last_reminder = GameClock;
  Water.player_active = PlayerState.Active;
  return 1;
}

void WaterSurfaceAfterDeath() {
  PlayerStateRecord &p = PlayerState;
  if (p.Active && !Water.player_active && p.Position[1] <= WATER_SURFACE) {
    p.Position[1] = kWaterStartHeight;
    p.Velocity[1] = 0.0f;
    p.FallSpeed = 0.0f;
    p.Orientation[0] = kWaterStartPitch;
    PlacePlayer();
  }
  Water.player_active = p.Active;
}

// The reminder of the tokens still to collect: text 39 with the number
// left, or text 40 for the last one; none when all five are in.
int WaterReminderText(int collected, char *out, size_t size) {
  out[0] = '\0';
  if (collected >= 5) return 0;
  if (collected == 4) {
    std::snprintf(out, size, "%s", TextByIndex(40) ? TextByIndex(40) : "");
  } else {
    const TextFormatArg arg = TextArgInt(5 - collected);
    TextFormatBounded(out, size, TextByIndex(39) ? TextByIndex(39) : "", &arg, 1);
  }
  return 1;
}

int WaterFrame() {
  WaterMediumSwitch(0);
  WaterSunHighlight();
  WaterBaseVisibility(0);
  for (int a = WA_WTL; a <= WA_GLO; a++) AnisUpdate(Water.anims[a]);
  if (NetGameActive) {
    if (LocalLightCount > 0 && LocalLights[0] && Water.net_cave) LocalLightPlace(0);
    return 1;
  }
  AnisUpdate(Water.anims[WA_FW4]);
  WaterSurfaceAfterDeath();
  OilRigFrame();
  SpawnWaterTraffic();
  if (Water.tokens < 5 && GameClock - Water.last_reminder > 30.0f && PlayerState.Active && MessageWindow) {
    char text[256];
    if (WaterReminderText(Water.tokens, text, sizeof text)) {
      MessageWindowPost(static_cast<FeMessageWindow *>(MessageWindow), text, 0);
      Water.last_reminder = GameClock;
    }
  }
  if (Water.relaunch) {
    LaunchCavitate(0);
    Water.relaunch = 0;
  }
  if (!Water.hint_023 && PlayerState.Energy < 1250) {
    PlayMenuSound("HIN023");
    Water.hint_023 = 1;
  }
  if (Water.cave_active && LocalLightCount > 0 && LocalLights[0]) LocalLightPlace(0);
  return 1;
}
