// Level Tunnel's script: the load and unload of its models, banks and
// animations, the init that lays the course, and the per-frame work.

#include <cstdio>

#include "fe_anis.h"
#include "fe_fx_bubble.h"
#include "fe_fx_public.h"
#include "fe_fx_screen.h"
#include "fe_public.h"
#include "g_bank.h"
#include "g_player.h"
#include "g_t97.h"
#include "g_trigger.h"
#include "game_public.h"
#include "game_start_public.h"
#include "lvl_public.h"
#include "rx_lsr_public.h"
#include "rx_public.h"
#include "svc_public.h"
#include "tun_local.h"

// Takes the level through load, init, per-frame work, reset and unload. LoadTunnel brings in the
// models, sounds and animation clips, and InitTunnel then builds the collision bank, lays the
// track and sets the player, fog and timers. TunnelFrame advances the clips and keeps the player
// within the height bounds, so it needs both to have run. UnloadTunnel releases what LoadTunnel
// loaded, and also the track and course drive that InitTunnel started. These clip slots are shared
// by load, frame and unload, where a null slot means the clip is not loaded.
AnisRecord *TunnelAnims[TUNNEL_ANIMS];

namespace {

// Printed by LoadTunnel as well as InitTunnel, so seeing it on stdout does not tell which of the
// two was reached.
constexpr const char *kInitText = "INIT TUNNEL-----------------------------------------------------\n";

// The model imports, in order, exactly as the import layer gets them.
const char *const kImports[] = {
    "import file=crushcon.flt name=CRUSHCON structure=on geometry=on shading=on mtl_retain=on",
    "import file=crush3.flt name=CRUSHROOM shading=on structure=on geometry=on",
    "import file=crush4.flt name=CRUSHROOM2 shading=on structure=on geometry=on",
    "import file=crushtwo.flt name=CRUSHTWO structure=on geometry=on shading=on mtl_retain=on",
    "import file=tunl1.flt name=TUNL1 structure=on geometry=on",
    "import file=tunl2.flt name=TUNL2 structure=on geometry=on",
    "import file=tunl3.flt name=TUNL3 structure=on geometry=on",
    "import file=tunl4.flt name=TUNL4 structure=on geometry=on",
    "import file=tunl5r.flt name=TUNL5R structure=on geometry=on",
    "import file=tunl6l.flt name=TUNL6L structure=on geometry=on",
    "import file=tsml.flt name=TSML structure=on geometry=on",
    "import file=tsmlr.flt name=TSMLR structure=on geometry=on",
    "import file=tsmll.flt name=TSMLL structure=on geometry=on",
    "import file=tsmlend.flt name=TSMLEND structure=on geometry=on shading=on",
    "import file=tsmlsrt.flt name=TSMLSRT structure=on geometry=on shading=on",
    "import file=trock.flt name=TROCK structure=on geometry=on shading=on",
    "import file=tdwnsrt.flt name=TDWNSRT structure=on geometry=on shading=on",
    "import file=tdwnsrt2.flt name=TDWNSRT2 structure=on geometry=on shading=on",
    "import file=gast.flt name=GAST structure=on geometry=on shading=on",
    "import file=tdwnend.flt name=TDWNEND structure=on geometry=on shading=on",
    "import file=gastank.flt name=GASTANK structure=on geometry=on shading=on mtl_retain=on",
    "import file=tsmlup.flt name=TSMLUP structure=on geometry=on shading=on",
    "import file=tsmlrt.flt name=TSMLRT structure=on geometry=on shading=on",
    "import file=tsmllt.flt name=TSMLLT structure=on geometry=on shading=on",
    "import file=tsmldn.flt name=TSMLDN structure=on geometry=on shading=on",
    "import file=tsmlup2.flt name=TSMLUP2 structure=on geometry=on shading=on",
    "import file=tsmlrt2.flt name=TSMLRT2 structure=on geometry=on shading=on",
    "import file=tsmllt2.flt name=TSMLLT2 structure=on geometry=on shading=on",
    "import file=tsmldn2.flt name=TSMLDN2 structure=on geometry=on shading=on",
    "import file=tsmlup3.flt name=TSMLUP3 structure=on geometry=on shading=on",
    "import file=tsmlrt3.flt name=TSMLRT3 structure=on geometry=on shading=on",
    "import file=tsmllt3.flt name=TSMLLT3 structure=on geometry=on shading=on",
    "import file=tsmldn3.flt name=TSMLDN3 structure=on geometry=on shading=on",
    "import file=tdwnbit.flt name=TDWNBIT structure=on geometry=on shading=on",
    "import file=tunl4f.flt name=TUNL4F structure=on geometry=on",
    "import file=tdwnr.flt name=TDWNR structure=on geometry=on shading=on",
    "import file=tdwnl.flt name=TDWNL structure=on geometry=on shading=on",
    "import file=tsmlrise.flt name=TSMLRISE structure=on geometry=on",
    "import file=tdwndoor.flt name=TDWNDOOR structure=on geometry=on shading=on",
    "import file=tsmlend2.flt name=TSMLEND2 structure=on geometry=on shading=on",
    "import file=tsmlsrt2.flt name=TSMLSRT2 structure=on geometry=on shading=on",
    "import file=topen.flt name=TSMLOPEN geometry=on shading=on",
    "import file=tfence.flt name=TFENCE structure=on geometry=on shading=on",
    "import file=tdwngear.flt name=TDWNGEAR structure=on geometry=on shading=on",
    "import file=tstart.flt name=TSTART structure=on geometry=on shading=on",
    "import file=tdwnpit.flt name=TDWNPIT structure=on geometry=on shading=on",
    "import file=tdwnpit2.flt name=TDWNPIT2 structure=on geometry=on shading=on",
    "import file=tdwnpit3.flt name=TDWNPIT3 structure=on geometry=on",
    "import file=twat.flt name=TWAT structure=on",
    "import file=inciner.flt name=INCINER geometry=on mtl_retain=on",
    "import file=tfanl.flt name=TFANL geometry=on shading=on structure=on",
    "import file=tfanu.flt name=TFANU geometry=on shading=on structure=on",
    "import file=tfanr.flt name=TFANR geometry=on shading=on structure=on",
    "import file=tfand.flt name=TFAND geometry=on shading=on structure=on",
    "import file=trock2.flt name=TROCK2 geometry=on shading=on structure=on",
    "import file=spot2.flt name=SPOT2 geometry=on shading=on scale=(10, 50, 10 )",
    "import file=tbar1.flt name=TBAR1 geometry=on",
    "import file=smk.flt name=SMK structure=on",
    "import file=tpipe.flt name=TPIPE structure=on",
    "import file=tunend.flt name=TUNEND structure=on geometry=on shading=on mtl_retain=on",
    "import file=tunendrm.flt name=TUNENDRM structure=on geometry=on shading=on",
    "import file=tunendwl.flt name=TUNENDWL structure=on geometry=on shading=on",
    "import file=tunl2can.flt name=TUNL2CAN structure=on geometry=on shading=on",
    "import file=tungun.flt name=BIGMGUN structure=on geometry=on scale=(0.85, 0.85, 0.85)",
    "import file=mgun.flt name=MGUN structure=on scale=(0.63, 0.63, 0.63)",
    "import file=000.flt name=000 structure=on geometry=on ",
    "import file=111.flt name=111 structure=on geometry=on ",
    "import file=222.flt name=222 structure=on geometry=on ",
    "import file=333.flt name=333 structure=on geometry=on ",
    "import file=444.flt name=444 structure=on geometry=on ",
    "import file=thilllt.flt name=HILLLT geometry=on",
    "import file=thillrt.flt name=HILLRT geometry=on",
    "import file=spray.flt name=TSMLSPRAY structure=on geometry=on",
    "import file=twareh.flt name=TWAREH structure=on geometry=on shading=on",
    "import file=tsmle2wh.flt name=TSMLE2WH structure=on geometry=on shading=on",
    "import file=tsmls2wh.flt name=TSMLS2WH structure=on geometry=on shading=on",
    "import file=lasgun.flt name=LASGUN structure=on",
    "import file=..\\junk\\lasgunic.flt name=LASGUNIC structure=on scale=(5.0,5.0,5.0)",
    "import file=roc.flt name=ROC structure=on",
    "import file=time.flt name=TIME structure=on scale=(0.2, 0.2, 0.2)",
    "import file=trockets.flt name=TROCKETS",
    "import file=trockete.flt name=TROCKETE",
    "import file=tdwndexp.flt name=TDWNDEXP geometry=on structure=on shading=on",
    "import file=barel.flt name=BAREL",
    "import file=tsmlsa.flt name=TSMLSA geometry=on ",
    "import file=tsmlla.flt name=TSMLLA geometry=on ",
    "import file=tsmlra.flt name=TSMLRA geometry=on ",
    "import file=tsmlrsa.flt name=TSMLRSA geometry=on ",
    "import file=tsmlsa2.flt name=TSMLSA2 geometry=on ",
    "import file=crushcoa.flt name=CRUSHCOA structure=on geometry=on",
    "import file=crushtwa.flt name=CRUSHTWA structure=on geometry=on",
};
// TunnelImportCommand hands these strings out by index, 0 to 90. A model added here also needs its
// definition name in kFrees, and both asserted counts must go up together.
static_assert(sizeof kImports / sizeof kImports[0] == 91, "the level imports 91 models");

// The definitions freed by the unload, in order.
const char *const kFrees[] = {
    "CRUSHCON", "CRUSHROOM", "CRUSHROOM2", "CRUSHTWO", "TUNL1",    "TUNL2",     "TUNL3",
    "TUNL4",    "TUNL5R",    "TUNL6L",     "TSML",     "TSMLR",    "TSMLL",     "TSMLEND",
    "TSMLSRT",  "TROCK",     "TDWNSRT",    "TDWNSRT2", "GAST",     "TDWNEND",   "GASTANK",
    "TSMLUP",   "TSMLRT",    "TSMLLT",     "TSMLDN",   "TSMLUP2",  "TSMLRT2",   "TSMLLT2",
    "TSMLDN2",  "TSMLUP3",   "TSMLRT3",    "TSMLLT3",  "TSMLDN3",  "TDWNBIT",   "TUNL4F",
    "TDWNR",    "TDWNL",     "TSMLRISE",   "TDWNDOOR", "TSMLEND2", "TSMLSRT2",  "TSMLOPEN",
    "TFENCE",   "TDWNGEAR",  "TSTART",     "TDWNPIT",  "TDWNPIT2", "TDWNPIT3",  "TWAT",
    "INCINER",  "TFANL",     "TFANU",      "TFANR",    "TFAND",    "TROCK2",    "SPOT2",
    "TBAR1",    "SMK",       "TPIPE",      "TUNEND",   "TUNENDRM", "TUNENDWL",  "TUNL2CAN",
    "BIGMGUN",  "MGUN",      "000",        "111",      "222",      "333",       "444",
    "HILLLT",   "HILLRT",    "TSMLSPRAY",  "TWAREH",   "TSMLE2WH", "TSMLS2WH",  "LASGUN",
    "LASGUNIC", "ROC",       "TIME",       "TROCKETS", "TROCKETE", "TDWNDEXP",  "BAREL",
    "TSMLSA",   "TSMLLA",    "TSMLRA",     "TSMLRSA",  "TSMLSA2",  "CRUSHCOA",  "CRUSHTWA",
};
// Names here are the name= values of the imports, not the file names: topen.flt is freed as
// TSMLOPEN and tungun.flt as BIGMGUN. The assert compares only the count, so a misspelt or
// repeated name still compiles.
static_assert(sizeof kFrees / sizeof kFrees[0] == 91, "the unload frees the 91 models");

// Pairs a texture name with the clip file that feeds it. Both strings go to AnisLoad in this
// order.
struct AnimFile {
  const char *texture, *file;
};
// Indexed by the ANIM_ constants in step with TunnelAnims, so a row cannot move without its
// constant. SMK has to stay last: the load and unload loops stop at ANIM_SMK and treat that slot
// on its own.
const AnimFile kAnims[TUNNEL_ANIMS] = {
    {"FIL000", "FIL.t97"}, {"SPR000", "SPR.t97"}, {"FW4000", "FW4.t97"}, {"LAV000", "LAV.t97"},
    {"BEM000", "BEM.t97"}, {"PCP000", "PCP.t97"}, {"NO2000", "NO2.t97"}, {"SMK000", "SMK.t97"},
};

// One collision class, handed to BankAdd field by field in this order. The names cover imported
// models, such as TUNL1, as well as names that no import defines, such as fnc01 and pip03.
struct BankRow {
  const char *name;
  // Unsigned because the TDWNDOOR row sets bit 31 (0xB8042009). A signed int could not hold that
  // value, and the braced initializer would be rejected as narrowing.
  uint32_t flags;
  int p1, p2, p3, points;
};

// The level's collision classes, in order.
const BankRow kBank[] = {
    {"pip01hn", 0x2002, 0, 0, 0, 1234}, {"piph", 0x2002, 0, 0, 0, 1234},
    {"pipgo", 0x2002, 0, 0, 0, 1234},   {"pip01j", 0x2002, 0, 0, 0, 1234},
    {"pip03", 0x2002, 0, 0, 0, 1234},   {"pil", 0x8, 5, 0, 0, 1234},
    {"piloi", 0x8, 5, 0, 0, 1234},      {"pil13", 0x8, 5, 0, 0, 1234},
    {"pil14", 0x8, 5, 0, 0, 1234},      {"pil01gg", 0x8, 5, 0, 0, 1234},
    {"pil11", 0x8, 5, 0, 0, 1234},      {"pil12", 0x8, 5, 0, 0, 1234},
    {"pil02dee", 0x8, 5, 0, 0, 1234},   {"pil09", 0x8, 5, 0, 0, 1234},
    {"pil10", 0x8, 5, 0, 0, 1234},      {"pil02yy", 0x8, 5, 0, 0, 1234},
    {"pil01sgw", 0x8, 5, 0, 0, 1234},   {"fnc01", 0x2004, 0, 0, 0, 0},
    {"fnc02", 0x2004, 0, 0, 0, 0},      {"fnc03", 0x2004, 0, 0, 0, 0},
    {"fnc04", 0x2004, 0, 0, 0, 0},      {"fnc05", 0x2004, 0, 0, 0, 0},
    {"fnc06", 0x2004, 0, 0, 0, 0},      {"fnc07", 0x2004, 0, 0, 0, 0},
    {"fnc08", 0x2004, 0, 0, 0, 0},      {"fnc09", 0x2004, 0, 0, 0, 0},
    {"fnc10", 0x2004, 0, 0, 0, 0},      {"fnc11", 0x2004, 0, 0, 0, 0},
    {"TUNL1", 1, 0, 0, 0, 0},           {"TUNL2", 1, 0, 0, 0, 0},
    {"TUNL3", 1, 0, 0, 0, 0},           {"TUNL4", 1, 0, 0, 0, 0},
    {"TUNL5R", 1, 0, 0, 0, 0},          {"TUNL6L", 1, 0, 0, 0, 0},
    {"TSML", 1, 0, 0, 0, 0},            {"TSMLR", 1, 0, 0, 0, 0},
    {"TUNLL", 1, 0, 0, 0, 0},           {"TSMLEND", 1, 0, 0, 0, 0},
    {"TSMLSRT", 1, 0, 0, 0, 0},         {"TROCK", 1, 0, 0, 0, 0},
    {"TSMLRT", 1, 0, 0, 0, 0},          {"TSMLLT", 1, 0, 0, 0, 0},
    {"TSMLDN", 1, 0, 0, 0, 0},          {"TSMLUP", 1, 0, 0, 0, 0},
    {"TSMLRT2", 1, 0, 0, 0, 0},         {"TSMLLT2", 1, 0, 0, 0, 0},
    {"TSMLDN2", 1, 0, 0, 0, 0},         {"TSMLUP2", 1, 0, 0, 0, 0},
    {"TSMLRT3", 1, 0, 0, 0, 0},         {"TSMLLT3", 1, 0, 0, 0, 0},
    {"TSMLDN3", 1, 0, 0, 0, 0},         {"TSMLUP3", 1, 0, 0, 0, 0},
    {"TSMLEND2", 1, 0, 0, 0, 0},        {"TSMLSRT2", 1, 0, 0, 0, 0},
    {"TDWNBIT", 1, 0, 0, 0, 0},         {"TUNL4F", 1, 0, 0, 0, 0},
    {"TDWNR", 1, 0, 0, 0, 0},           {"TDWNL", 1, 0, 0, 0, 0},
    {"TDWPIT", 1, 0, 0, 0, 0},          {"TDWPIT2", 1, 0, 0, 0, 0},
    {"TSMLRISE", 1, 0, 0, 0, 0},        {"GAST", 1, 0, 0, 0, 0},
    {"TDWNSRT", 1, 0, 0, 0, 0},         {"TDWNSRT2", 1, 0, 0, 0, 0},
    {"TDWN", 1, 0, 0, 0, 0},            {"TDWNEND", 1, 0, 0, 0, 0},
    {"CRUSHROOM", 1, 0, 0, 0, 0},       {"CRUSHROOM2", 1, 0, 0, 0, 0},
    {"TSMLOPEN", 1, 0, 0, 0, 0},        {"tank", 0x2004, 0, 0, 0, 5000},
    {"GASTANK", 1, 0, 0, 0, 0},         {"TDWNGEAR", 1, 0, 0, 0, 0},
    {"TDWNDOOR", 0xB8042009u, 5, 10, 0, 1234},
    {"d01", 0x2008, 2, 5, 0, 1234},     {"d02", 0x2008, 2, 5, 0, 1234},
    {"d03", 0x2008, 2, 5, 0, 1234},     {"d04", 0x2008, 2, 5, 0, 1234},
    {"TBAR1", 0x2009, 3, 7, 0, 1234},   {"TPIPE", 0x42009, 3, 7, 0, 1234},
    {"TWAREH", 1, 0, 0, 0, 0},          {"TSMLS2WH", 1, 0, 0, 0, 0},
    {"TSMLE2WH", 1, 0, 0, 0, 0},        {"HILLRT", 1, 0, 0, 0, 0},
    {"HILLLT", 1, 0, 0, 0, 0},          {"TSMLSPRAY", 1, 0, 0, 0, 0},
    {"GEAR10", 1, 0, 0, 0, 0},          {"CRUSHCON", 1, 0, 0, 0, 0},
    {"CRUSHTWO", 1, 0, 0, 0, 0},        {"TUNL2CAN", 1, 0, 0, 0, 0},
    {"BIGMGUN", 0x42009, 3, 7, 0, 10000}, {"MGUN", 0x42009, 3, 7, 0, 5000},
    {"LASGUN", 0x42009, 3, 7, 0, 5000}, {"TUNEND", 0x40001, 0, 0, 0, 0},
    {"TUNENDWL", 1, 0, 0, 0, 0},        {"TUNENDRM", 1, 0, 0, 0, 0},
    {"TSMLSA", 0, 0, 0, 0, 0},          {"TSMLLA", 0, 0, 0, 0, 0},
    {"TSMLRA", 0, 0, 0, 0, 0},          {"TSMLRSA", 0, 0, 0, 0, 0},
    {"TSMLSA2", 0, 0, 0, 0, 0},         {"CRUSHCOA", 0, 0, 0, 0, 0},
    {"CRUSHTWA", 0, 0, 0, 0, 0},
};
// This count is independent of the 91 imports, since the rows are not one per model. Change it
// whenever a class is added or removed.
static_assert(sizeof kBank / sizeof kBank[0] == 102, "the tunnel's bank has 102 classes");

// Reads the setting afresh at each call. It decides whether LoadTunnel loads the SMK clip and
// whether TunnelFrame advances it.
bool detailed() { return EffectsDetailLevel != 0; }

}  // namespace

// Gives null for any index outside 0 to 90, so a caller can count up from 0 until it gets null.
// The text is a static literal and must not be freed or changed.
const char *TunnelImportCommand(int index) {
  return index >= 0 && index < int(sizeof kImports / sizeof kImports[0]) ? kImports[index] : nullptr;
}

// Rebuilds the level's collision bank from kBank. Returns 1 when every row went in, and 0 when the
// bank could not be created or a row was refused.
int TunnelCollisionBank() {
  // InitTunnel calls this on each start, so a bank left under the same name by an earlier run goes
  // first.
  BankDelete("ITC_BANK");
  CollisionBank *bank = BankCreate("ITC_BANK");
  if (!bank) return 0;
  // One running value for the whole build: each BankAdd gets its address and BankTrim gets it
  // last. It must start at 0 and must not be reset between rows.
  int capacity = 0;
  for (const BankRow &r : kBank)
    if (!BankAdd(bank, &capacity, r.name, r.flags, r.p1, r.p2, r.p3, r.points)) return 0;
  // Reached only when all rows are in, because the loop returns at the first refused row.
  BankTrim(bank, &capacity);
  return 1;
}

// Brings in everything the level needs before InitTunnel can place it. It returns 1 whenever it
// returns, as a directory that cannot be entered goes to FatalError instead.
int LoadTunnel() {
  // Has to come first: the texture bank, the models and the clips below are given by bare or
  // relative file names, which depend on the current directory.
  if (GAME_enter_directory("..\\tunnel") != 0) FatalError("LoadTunnel");
  std::fputs(kInitText, stdout);
  LoadTextureBank("tunnel.t97");
  LoadSoundBank("..\\tunnel\\tunnel.s97", 1, 1);
  LoadSoundBank("..\\tunnel\\tun_hint.s97", 1, 0);
  for (const char *command : kImports) RX_obd_import(command);
  BuildSpotCone();
  BuildIncineratorPath();
  ImportGear();
  LoadFanAnims();
  // Clears all the slots, SMK included, before loading any. Without detail the SMK slot then stays
  // null, which UnloadTunnel counts on when it frees that slot unconditionally.
  for (int a = 0; a < TUNNEL_ANIMS; a++) TunnelAnims[a] = nullptr;
  // Loads the clips before SMK and starts each at once. SMK is left out because it depends on the
  // detail setting.
  for (int a = 0; a < ANIM_SMK; a++) {
    AnisLoad(&TunnelAnims[a], kAnims[a].texture, kAnims[a].file);
    AnisSetPlaying(TunnelAnims[a], 1);
  }
  // Must follow the loop, since the NO2 record does not exist until AnisLoad has filled its slot.
  AnisSetRate(TunnelAnims[ANIM_NO2], 10.0f);
  BubbleInit();
  // Unlike the clips in the loop above, this one is not set playing here.
  if (detailed()) AnisLoad(&TunnelAnims[ANIM_SMK], kAnims[ANIM_SMK].texture, kAnims[ANIM_SMK].file);
  BuildSparkAnim();
  return 1;
}

// Undoes LoadTunnel in much the same order as it loaded, then drops the two things InitTunnel set
// up: the track and the course drive.
int UnloadTunnel() {
  for (const char *name : kFrees) FreeObjectDef(name);
  FreeSpotCone();
  DeleteIncineratorPath();
  FreeGear();
  FreeFanAnims();
  // Each slot is nulled right after its free, so no dangling pointer is left behind and a second
  // unload would pass only nulls to AnisFree.
  for (int a = 0; a < ANIM_SMK; a++) {
    AnisFree(TunnelAnims[a]);
    TunnelAnims[a] = nullptr;
  }
  BubbleRelease();
  AnisFree(TunnelAnims[ANIM_SMK]);  // loaded only with detail; null is ignored
  TunnelAnims[ANIM_SMK] = nullptr;
  FreeSparkAnim();
  UnloadSoundBanks(1);
  // Pairs with BuildTunnelTrack, and the stop below with TunnelCourseDriveStart. Both starts are
  // in InitTunnel, not in LoadTunnel.
  FreeTunnelTrack();
  TunnelCourseDriveStop();
  return 1;
}

// Sets up one run of the level on top of what LoadTunnel loaded. Counters, cursors and voice
// handles are written explicitly, so a second start does not inherit values from the first.
int InitTunnel() {
  static const float haze[4] = {0.01f, 0.03f, 0.055f, 1.0f};
  // The fog object may be absent, in which case both fog steps are skipped. The dark colour and
  // the 32000 end set here hold only while the level is being built: the second block replaces
  // them with the level table's values. Mode 2 is set only here and is not touched again below.
  if (HazeFog) {
    RX_fog_set_color(HazeFog, haze);
    RX_fog_set_end(HazeFog, 32000.0f);
    SetFogMode(HazeFog, 2);
  }
  std::fputs(kInitText, stdout);
  TunnelCollisionBank();  // a failed bank leaves the level without its classes
  BuildTunnelTrack();
  CreateTunnelEnd();
  // Light cones, smoke, the units, the event points, the pickups, rocks.
  PlaceTunnelUnits();
  // The player's start.
  PlayerState.Position[0] = 43974.0f;
  PlayerState.Position[1] = 782.0f;
  PlayerState.Position[2] = -67000.0f;
  PlayerState.Orientation[0] = -0.08f;
  PlayerState.Orientation[1] = 0.0f;
  PlayerState.Orientation[2] = 0.0f;
  // Has to follow the six writes above. TunnelFrame makes the same call after it changes the
  // player's height.
  PlacePlayer();
  CreateIncinerator();
  PlaceIncineratorTriggers();
  PlaceBoostPads();
  // Zeroed before UpdateTunnelFlood(1) further down, so the flood starts from a known height
  // rather than from one left by an earlier run.
  TunnelWaterHeight = 0.0f;
  NoTunnelling = 1;
  SetMissionTimeLimit(90.0f);
  PlayerState.ShakeSetting = 30.0f;
  PlayerState.ViewFactor = 1.5f;
  // Rewinds the cursor to the first point. PlayTunnelDoppler runs every frame, and without this a
  // restart would carry on from where the last run stopped.
  DopplerCursor = DopplerPoints;
  TunnelSectionCheckTime = GameClock - 1.0f;  // the first frame sets the sections
  // The argument is 1 here at the start and 0 in TunnelFrame, which sets the initial call apart
  // from the frame updates.
  UpdateTunnelFlood(1);
  // The same row supplies the height bounds that TunnelFrame clamps to, so the fog and the bounds
  // both follow entry 1 of the table.
  const LevelRecord &l = LevelTable[1];
  if (HazeFog) {
    RX_fog_set_color(HazeFog, l.Fog[0].Color);
    RX_fog_set_end(HazeFog, l.Fog[0].Range);
  }
  static const float smoke[2][3] = {{45546, 0, -68967}, {52956, 0, -77334}};
  CreateSmokeSource(smoke[0], 1.0f, 10);
  CreateSmokeSource(smoke[1], 1.0f, 20);
  // The base is written first so that the update on the next line works from 50 and not from the
  // previous value.
  FieldOfViewBase = 50.0f;
  UpdateFieldOfView(1);
  // Voice handles count as live from 0 up, as the door code in tun_machines.cpp also tests, so -1
  // means no voice. A handle kept from an earlier run could by now belong to another sound.
  MagmaVoice = -1;
  // The test stops at the first false part: in a net game the sound is not even asked for.
  // Otherwise the hint timer is added only when the sound call returns exactly 1.
  if (!NetGameActive && PlayMenuSound("JUSTTESTING") == 1) AddTunnelTimer(StartHintTimer);
  // Lets FanFrame play its fan hint again. That code sets the flag the first time it sees a push
  // on the player, so the hint comes once per start.
  HintFan = 0;
  TunnelCourseDriveStart();
  return 1;
}

// Takes the six targets off the end room before the general scene reset, and passes on that
// reset's result instead of a fixed 1.
int TunnelReset() {
  RX_OBI *end = nullptr;
  // The lookup must both succeed and give an object. If there is no TUNEND instance the targets
  // are skipped and the scene is still reset.
  if (RX_obi_inq_by_name("TUNEND", &end) == 0 && end) {
    static const char *const targets[] = {".../atarget", ".../btarget", ".../ctarget",
                                          ".../dtarget", ".../etarget", ".../ftarget"};
    // Each target is looked up on its own, so one that is already gone does not keep the others
    // from being removed.
    for (const char *t : targets) {
      RX_OBI *child = nullptr;
      if (RX_obi_find_child(end, t, &child) == 0 && child) RemoveObject(child);
    }
  }
  return ResetLevelScene();
}

// Runs the level's work for one frame. The height clamp comes after the flood and visibility
// updates, so those see the player's height as it was before clamping.
int TunnelFrame() {
  PlayTunnelDoppler();
  UpdateFanAnims();
  // The SMK slot is advanced only with detail on, matching the condition under which LoadTunnel
  // fills it.
  for (int a = 0; a < TUNNEL_ANIMS; a++)
    if (a != ANIM_SMK || detailed()) AnisUpdate(TunnelAnims[a]);
  UpdateTunnelFlood(0);
  UpdateTunnelVisibility();
  // The height clamp: the level's bounds along the tunnel, the end room's
  // own below its entry.
  float lo = LevelTable[1].Min[1], hi = LevelTable[1].Max[1];
  // The course runs towards negative z, from -67000 at the start, so a smaller z means farther in.
  // Both bounds are replaced together: in the end room a height of 4000 becomes 3823 and one of
  // -2000 becomes -1455.
  if (PlayerState.Position[2] < TUNNEL_END_ROOM_Z) lo = -1455.0f, hi = 3823.0f;
  // A reference, so the clamp on the next line writes straight into PlayerState, and PlacePlayer
  // then works from the clamped height.
  float &y = PlayerState.Position[1];
  y = y < lo ? lo : (y > hi ? hi : y);
  PlacePlayer();
  UpdateTunnelMagma();
  return 1;
}

// Leaves the player untouched and returns 0. The height limit is applied in TunnelFrame instead.
int TunnelClampPlayer() { return 0; }
