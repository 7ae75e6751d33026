// The game program's start: the command line, the game's init callback that
// builds the frame buffer, scene, fog, channel, camera and lights, and the
// shutdown that undoes it in order.

#include <GL/gl.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "fe_menu_public.h"
#include "fe_public.h"
#include "game_public.h"
#include "game_start_public.h"
#include "lvl_public.h"
#include "g_bank.h"
#include "g_screen.h"
#include "g_t97.h"
#include "r_public.h"
#include "svc_public.h"
#include "win32.h"

// The settings from here to SoundEnabled start at the values GAME_reset_settings puts back, so a
// changed default has to be changed in both places. StartLevel is -1 while no level has been asked
// for; UserInit turns that into 0 as one of its last steps.
int StartLevel = -1;
float ZoomFactor = 1.0f;
int StickFlip;
int ScreenPosition;
int BillboardMode;
int LobbyStart;
int ArcadeMode;
int InputKind;
int RecordMode;
// The I/O base of the motion base's serial port. It starts at the value -com1 gives, so that
// option matters only after another port has been set.
uint16_t MotionPortBase = 0x3F8;
int DebugPrints;
float MouseYFactor = 1.0f;
float MouseSensitivityX = 1.0f;
float MouseSensitivityY = 1.0f;
int CdEnabled;
int SoundEnabled = 1;
uint64_t TotalPhysicalMemory;

RX_FBF *MainFrameBuffer;
RX_SCN *MainScene;
RX_SCN *MenuScene;
RX_Fog *HazeFog;
RX_CHN *MainChannel;
RX_CAM *ViewerCamera;
RX_Lsr *SunLight;
// Slots 0 to LocalLightCount - 1 hold lights that exist. Loops over the lights must stop at the
// count and not at GAME_LOCAL_LIGHTS, because creation can end early.
RX_Lsr *LocalLights[GAME_LOCAL_LIGHTS];
int LocalLightCount;
FrameAverage *FrameAverages[2];

namespace {

GAME_TraceFn game_trace_fn;
GAME_ExitFn game_exit_fn;
// The line volumes as UserInit found them, kept so that UserShutdown can put the player's own
// mixer settings back.
int game_cd_volume;
int game_wave_volume;

// ---------------------------------------------------------------------------
// Command-line options: one row per option word, compared in table order.
// ---------------------------------------------------------------------------

enum GameOptKind { OPT_INT, OPT_FLOAT, OPT_PORT, OPT_USAGE, OPT_ZOOM, OPT_MOUSE };

// The kind decides how setting is cast and which value is used: OPT_INT and OPT_PORT store ivalue,
// OPT_FLOAT stores fvalue, and OPT_ZOOM and OPT_MOUSE read the next argument. The setting is an
// untyped pointer, so a kind that does not match the variable's type writes the wrong size or
// format without a compiler error; MotionPortBase is 16 bits wide and needs OPT_PORT.
struct GameOption {
  const char *word;
  GameOptKind kind;
  void *setting;
  int ivalue;
  float fvalue;
};

// Words are written without the dash and must match exactly, case included. Several rows may share
// one setting, and the last such option on the command line then wins: "-left -right" leaves
// ScreenPosition at 3. The level letters do not follow the level numbers, and -h picks level 3,
// while help is -?.
const GameOption game_options[] = {
    {"p", OPT_INT, &StartLevel, 0, 0.0f},
    {"c", OPT_INT, &StartLevel, 2, 0.0f},
    {"t", OPT_INT, &StartLevel, 1, 0.0f},
    {"w", OPT_INT, &StartLevel, 4, 0.0f},
    {"h", OPT_INT, &StartLevel, 3, 0.0f},
    {"zoom", OPT_ZOOM, &ZoomFactor, 0, 0.0f},
    {"sbflip", OPT_INT, &StickFlip, 1, 0.0f},
    {"?", OPT_USAGE, nullptr, 0, 0.0f},
    {"center", OPT_INT, &ScreenPosition, 1, 0.0f},
    {"left", OPT_INT, &ScreenPosition, 2, 0.0f},
    {"right", OPT_INT, &ScreenPosition, 3, 0.0f},
    {"animal", OPT_INT, &BillboardMode, 1, 0.0f},
    {"intel", OPT_INT, &BillboardMode, 2, 0.0f},
    {"mmx", OPT_INT, &BillboardMode, 3, 0.0f},
    {"bilboard", OPT_INT, &BillboardMode, 4, 0.0f},
    {"lobby", OPT_INT, &LobbyStart, 1, 0.0f},
    {"brannoc", OPT_INT, &ArcadeMode, 1, 0.0f},
    {"gci", OPT_INT, &InputKind, 2, 0.0f},
    {"record", OPT_INT, &RecordMode, 1, 0.0f},
    {"com1", OPT_PORT, &MotionPortBase, 0x3F8, 0.0f},
    {"com2", OPT_PORT, &MotionPortBase, 0x2F8, 0.0f},
    {"com3", OPT_PORT, &MotionPortBase, 0x3E8, 0.0f},
    {"debug", OPT_INT, &DebugPrints, 1, 0.0f},
    {"minvert", OPT_FLOAT, &MouseYFactor, 0, -1.0f},
    {"msx", OPT_MOUSE, &MouseSensitivityX, 0, 0.0f},
    {"msy", OPT_MOUSE, &MouseSensitivityY, 0, 0.0f},
};

const char *const game_usage[] = {
    " USAGE : ravik [options]\n",
    "\t-? : help\n",
    "\t-bilboard : play the Krovane bilboard\n",
    "\t-brannoc : motion base control for Brannoc Inc.\n",
    "\t-gci    : gci arcade joystick control\n",
    " \t-com1-3\t: select com port (motion base)\n",
    "\t-debug  : additional prints for debug\n",
    "\t-zoom [nb]: ( nb = 10 -> 999 ) Change zoom setting ( 100 = default ) \n",
    "\t-minvert: Invert mouse Y\n",
    "\t-mxs [-10.0 to 10.0] : Mouse sensitivity in X\n",
    "\t-mys [-10.0 to 10.0] : Mouse sensitivity in Y\n",
};

// A mouse value is a number text ("2", "0.5", "-4"), held to -10..10; a
// negative one divides (-4 gives 0.25). Anything else (an empty text, a
// word, trailing characters, "nan") leaves the setting as it was.
void game_mouse_factor(const char *text, float *setting) {
  char *end = nullptr;
  float v = std::strtof(text, &end);
  // The end pointer must have moved and must stand on the terminator, which rejects "" and "2x".
  // NaN needs its own test because it would pass through the comparisons below unchanged.
  if (end == text || *end != '\0' || std::isnan(v)) return;
  if (v > 10.0f) v = 10.0f;
  if (v < -10.0f) v = -10.0f;
  // The clamp comes before the division, so the strongest slowdown is -10, giving 0.1. A result
  // from this branch is positive, so a negative value slows the mouse and does not invert it.
  if (v < 0.0f) v = 1.0f / -v;
  *setting = v;
}

// Applies one option; a valued option consumes the next argument (*i moves
// on). Returns 1 when it took a value: that value is only a value and is
// not compared with the option words.
int game_apply_option(const GameOption &o, int argc, char **argv, int *i) {
  switch (o.kind) {
    case OPT_INT: *static_cast<int *>(o.setting) = o.ivalue; break;
    case OPT_FLOAT: *static_cast<float *>(o.setting) = o.fvalue; break;
    case OPT_PORT: *static_cast<uint16_t *>(o.setting) = uint16_t(o.ivalue); break;
    case OPT_USAGE: PrintUsage(); break;
    case OPT_ZOOM:
    case OPT_MOUSE: {
      // A valued option at the end of the line changes nothing and takes no argument.
      if (*i + 1 >= argc || !argv[*i + 1]) return 0;
      // Moving the caller's index here keeps the value from being read as an option. In "-msx
      // -minvert" the second word is the value of -msx: it is not a number, so the sensitivity
      // stays, and the mouse is not inverted either.
      const char *value = argv[++*i];
      if (o.kind == OPT_ZOOM) {
        // The text is a percentage: "150" gives 1.5. A word without leading digits reads as 0 and
        // is raised to 10, giving 0.1, unlike a bad mouse value, which leaves its setting alone.
        long n = std::strtol(value, nullptr, 10);
        if (n < 10) n = 10;
        if (n > 999) n = 999;
        ZoomFactor = float(n) / 100.0f;
      } else {
        game_mouse_factor(value, static_cast<float *>(o.setting));
      }
      return 1;
    }
  }
  return 0;
}

// Traces a step before running it, so that a trace shows steps in the
// order they begin.
int game_step(const char *name, int (*fn)()) {
  GAME_trace(name);
  // A null function counts as a step that succeeds, so a level table entry may leave its Reset or
  // Unload empty.
  return fn ? fn() : 0;
}

}  // namespace

// Prints a message once per distinct text. The pointer is kept and not the text, so callers must
// pass strings that live as long as the program, such as literals. Once 128 messages are
// remembered, a new one is still printed but no longer suppressed when it repeats.
void GAME_not_built(const char *what) {
  static const char *told[128];
  static int told_count;
  if (!what) return;
  for (int i = 0; i < told_count; i++)
    if (told[i] == what || std::strcmp(told[i], what) == 0) return;
  if (told_count < int(sizeof told / sizeof told[0])) told[told_count++] = what;
  std::fprintf(stderr, "Krovane: %s\n", what);
}

void GAME_set_trace(GAME_TraceFn fn) { game_trace_fn = fn; }
void GAME_trace(const char *step) {
  if (game_trace_fn) game_trace_fn(step);
}
void GAME_set_exit(GAME_ExitFn fn) { game_exit_fn = fn; }
// With an exit handler set this returns to the caller, so code after a call must be ready to run.
// Without one, the open output streams are flushed and the process ends here.
void GAME_exit(int status) {
  if (game_exit_fn) {
    game_exit_fn(status);
    return;
  }
  std::fflush(nullptr);
  std::exit(status);
}

void GAME_reset_settings() {
  StartLevel = -1;
  ZoomFactor = 1.0f;
  StickFlip = ScreenPosition = BillboardMode = LobbyStart = ArcadeMode = InputKind = 0;
  RecordMode = DebugPrints = 0;
  MotionPortBase = 0x3F8;
  MouseYFactor = MouseSensitivityX = MouseSensitivityY = 1.0f;
  CdEnabled = 0;
  SoundEnabled = 1;
}

void PrintUsage() {
  for (const char *line : game_usage) std::fputs(line, stdout);
  // If an exit handler is set, control comes back and ParseCommandLine goes on with the arguments
  // after -?.
  GAME_exit(0);
}

// Resets the CD and sound switches and leaves the other settings as they stand, so a second parse
// adds to the first unless GAME_reset_settings runs between them. Unknown words and arguments
// without a dash are passed over, and the result is 0 in every case.
int ParseCommandLine(int argc, char **argv) {
  CdEnabled = 0;
  SoundEnabled = 1;
  for (int i = 1; i < argc; i++) {
    if (!argv[i] || argv[i][0] != '-') continue;
    // The word is taken before the table loop because a valued option moves i while the loop is
    // still running.
    const char *word = argv[i] + 1;
    for (const GameOption &o : game_options)
      if (std::strcmp(word, o.word) == 0 && game_apply_option(o, argc, argv, &i)) break;
  }
  return 0;
}

// Gives ForceActivate a look at the window messages and then reports the message as not handled
// with a zero result. Either output pointer may be null.
int WindowMessageHook(void *window, unsigned message, uintptr_t wparam, intptr_t,
                      int *handled, intptr_t *result) {
  ForceActivate(window, message, wparam);
  if (handled) *handled = 0;
  if (result) *result = 0;
  return 0;
}

int InitPlayerAndHud() {
  InitVehicleA();
  InitCountDownObject();
  InitHud3D();
  return 0;
}

namespace {

// Makes the sun and as many local lights as can be had. MainScene must exist already, since the
// local lights join it here; the sun is added later by UserInit.
int game_make_lights() {
  static const float sun_dir[3] = {-1.0f, 0.370522f, 0.0f};
  static const float sun_col[4] = {0.85f, 0.6f, 0.345f, 1.0f};
  static const float sun_amb[4] = {0.172f, 0.176f, 0.1935f, 1.0f};
  static const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
  static const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  static const float origin[3] = {0.0f, 0.0f, 0.0f};
  if (RX_lsr_create(&SunLight) == 0) {
    RX_lsr_set_name(SunLight, "SUN");
    RX_lsr_set_direction(SunLight, sun_dir);
    RX_lsr_set_ambient(SunLight, sun_col);
    RX_lsr_set_diffuse(SunLight, sun_col);
    RX_lsr_set_specular(SunLight, sun_col);
    RX_lsr_set_ambient(SunLight, sun_amb);
  }
  LocalLightCount = 0;
  for (int i = 0; i < GAME_LOCAL_LIGHTS; i++) {
    RX_Lsr *l = nullptr;
    // The GL light slots are few: the first light that cannot be made ends
    // the loop and the count says how many exist.
    if (RX_lsr_create(&l) != 0 || !l) break;
    char name[32];
    std::snprintf(name, sizeof name, "%s%02d", "LOCAL_LIGHT", i);
    RX_lsr_set_position(l, origin);
    RX_lsr_set_ambient(l, black);
    RX_lsr_set_diffuse(l, white);
    RX_lsr_set_specular(l, white);
    RX_lsr_set_spot_exponent(l, 128.0f);
    // The angle is written as degrees turned into radians and comes to pi. A cutoff of 180 degrees
    // is GL's setting for a light that shines in all directions, not in a cone.
    RX_lsr_set_spot_cutoff(l, 180.0f * 3.14159265358979f / 180.0f);
    // By GL's formula the factor at distance d is 1 / (0.01 + 0.00001 d): 100 at the light, 50 at
    // 1,000 units and 1 at 99,000. The light therefore stays strong over the large distances of a
    // level.
    RX_lsr_set_attenuation(l, GL_CONSTANT_ATTENUATION, 0.01f);
    RX_lsr_set_attenuation(l, GL_LINEAR_ATTENUATION, 1e-5f);
    RX_lsr_set_attenuation(l, GL_QUADRATIC_ATTENUATION, 0.0f);
    LocalLights[i] = l;
    RX_lsr_set_name(l, name);
    RX_lsr_set_state(l, 0);
    RX_scn_add_light(MainScene, l);
    LocalLightCount++;
  }
  return 0;
}

}  // namespace

// Builds the display objects first, then joins them, then loads shared data and chooses the first
// screen node. It returns 0 when the game can run and -1 when the effects, the nodes or a frame
// average cannot be made; what was built before such a failure is not undone here.
int UserInit() {
  GAME_trace("UserInit");
  RXL_chn_lid_set_hook(WindowMessageHook);
  ShowCursor(FALSE);

  RX_fbf_create(&MainFrameBuffer);
  RX_fbf_set_resolution(MainFrameBuffer, 640, 480);
  RX_scn_create(&MainScene);

  static const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
  RX_fog_create(&HazeFog);
  RX_fog_set_mode(HazeFog, 2);
  RX_fog_set_name(HazeFog, "HAZE");
  RX_fog_set_color(HazeFog, black);
  RX_sys_set_system_state(0, 1);

  static const float viewport[4] = {-1.0f, 1.0f, -1.0f, 1.0f};
  static const float area[4] = {-1.0f, 1.0f, -0.78f, 0.78f};
  RX_chn_create(&MainChannel);
  RX_chn_set_name(MainChannel, "Krovane");
  RX_chn_set_option(MainChannel, 0);
  RX_chn_set_near_clip(MainChannel, 0.8f);
  RX_chn_set_far_clip(MainChannel, 250000.0f);
  // The haze starts at the same distance as the near clip plane set above; change the two
  // together.
  RX_fog_set_start(HazeFog, 0.8f);
  RX_chn_set_viewport(MainChannel, viewport);
  RX_chn_set_clear_color(MainChannel, black);
  GAME_trace("channel");

  RX_cam_create(&ViewerCamera);
  RX_cam_set_name(ViewerCamera, "VIEWER");
  RX_cam_set_item(ViewerCamera, 0, PlayerState.Position, PlayerState.Orientation);
  RX_cam_add_item(ViewerCamera);
  GAME_trace("camera");

  // The lights come after the scene is created and before the block that joins sun, fog, camera
  // and scene to the channel, since that block uses SunLight.
  game_make_lights();
  GAME_trace("lights");

  RX_scn_add_light(MainScene, SunLight);
  RX_scn_set_fog(MainScene, HazeFog);
  RX_chn_set_camera(MainChannel, ViewerCamera);
  RX_chn_set_scene(MainChannel, MainScene);
  RX_fbf_attach_channel(MainFrameBuffer, MainChannel);
  RX_chn_set_draw_callback(MainChannel, ChannelTopCallback);
  RX_chn_set_area(MainChannel, area);
  MenuScene = nullptr;  // made while a menu is shown (SetMenuScene)

  // The second argument 1 reads the volume; UserShutdown passes 0 to set it. The reading has to
  // come before anything in the game changes the volumes.
  game_cd_volume = CdLineVolume(0, 1);
  game_wave_volume = WaveLineVolume(0, 1);

  game_step("InitLevelTable", InitLevelTable);
  BuildBindingLabels();
  LoadCommonJunk();
  InitPlayerAndHud();

  // ParseCommandLine leaves CdEnabled at 0, so it is the music volume that turns the CD on.
  if (GetMusicVolume() != 0) {
    CdEnabled = 1;
    StopCd();
  }
  if (ArcadeMode == 1) MotionPortOpen();

  UpdateFieldOfView(1);
  if (EffectsInit() == 0) return -1;
  AnisListReset();

  ScreenNode *first = nullptr;
  // Arcade mode takes precedence over recording when both options are given, and it installs no
  // Escape callback here. The two other modes install different handlers for key 27, the Escape
  // code.
  if (ArcadeMode == 1) {
    first = BuildArcadeNodes();
  } else if (RecordMode) {
    first = BuildVcrNodes();
    RX_kbd_set_callback(27, OnEscapeKey);
  } else {
    first = BuildPcNodes();
    RX_kbd_set_callback(27, OnEscapeKeyPc);
  }
  if (!first) return -1;
  CurrentNode = first;

  FrameAverages[0] = FrameAverageCreate(15, 1.0f / 30.0f);
  if (!FrameAverages[0]) return -1;
  FrameAverages[1] = FrameAverageCreate(15, 1.0f / 30.0f);
  if (!FrameAverages[1]) return -1;

  // From here on, no level option and -p look the same. Code that must tell them apart has to run
  // before this line.
  if (StartLevel == -1) StartLevel = 0;
  InitKeyNames();
  SetKeyHandler(GameKeyHandler);
  MEMORYSTATUS ms{};
  GlobalMemoryStatus(&ms);
  TotalPhysicalMemory = ms.dwTotalPhys;
  GAME_trace("UserInit done");
  return 0;
}

// Takes the game down from the level outward: network play, the level's objects, sound, the
// level's own data, then the shared banks, tables and options. Steps that depend on a mode or a
// loaded level are guarded by the same flags that started them.
int UserShutdown() {
  GAME_trace("UserShutdown");
  ShowCursor(TRUE);
  SetMenuScene(0);
  std::printf("\n\n\nKrovane V1.2\n");
  std::printf("Varnel scene toolkit, Prismel GL library\n");

  // Network play may have ended already (the results screen), its models
  // still loaded.
  if (NetGameActive) NetCleanup();
  if (NetPlayersLoaded) UnloadNetPlayers();
  // CurrentLevel may lie outside the table when no level is loaded, so the range is tested before
  // it is used as an index. The same answer decides on both the reset here and the unload below.
  bool level = CurrentLevel >= 0 && CurrentLevel < GAME_LEVELS;
  if (level) game_step("level Reset", LevelTable[CurrentLevel].Reset);
  // A game played without its level leaves its objects (effects, pickups)
  // with their records: they go as a level's would.
  else ResetLevelScene();
  ForceFeedbackShutdown();
  // Music and sound stop between the level's Reset and its Unload, so the level's data is released
  // after the sound system has been shut down.
  StopCd();
  SoundShutdown();
  if (level) {
    game_step("level Unload", LevelTable[CurrentLevel].Unload);
    FreeLevelMetatracks(CurrentLevel);
    game_step("PurgeLevelTextures", PurgeLevelTextures);
    game_step("PurgeLevelMaterials", PurgeLevelMaterials);
  }
  GAME_trace("BankFreeAll");
  BankFreeAll();
  if (RecordMode) FreeTrackRecorder();

  NodeTableReset();
  FrameAverageFree(FrameAverages[0]);
  FrameAverageFree(FrameAverages[1]);
  // The pointers are cleared so that nothing can use or free the averages again through them.
  FrameAverages[0] = FrameAverages[1] = nullptr;
  FloaterListFree();
  MessageWindowFree(MessageWindow);
  MessageWindow = nullptr;
  game_step("UnloadCommonJunk", UnloadCommonJunk);
  AnisFreeAll();
  FreeLanguage();
  UnloadSoundBanks(7);
  HallOfFameSave();

  // A screen mode 0 chosen in this run is not stored: the file's own
  // options are read back before writing.
  if (OptionScreenMode == 0 && !OptionScreenModeZeroRead) {
    BuildBindingLabels();
    LoadOptions();
  }
  OptionsFile();

  // Puts back the volumes read in UserInit. This follows the sound shutdown and the saving of the
  // options, so the restored values are the last ones the game sets.
  SetCdVolume(game_cd_volume, 0);
  WaveLineVolume(game_wave_volume, 0);
  // Ends what ComStart began in WinMain, leaving COM available to the steps above.
  ComEnd();
  OutputDebugStringA("\n****************Exiting...*********************\n");
  EmptyHook1();
  EmptyHook2();
  EmptyHook3();
  GlideActivate(0);
  return 0;
}

// Names the failing function, runs the whole shutdown and exits with -1. The shutdown comes first
// because GAME_exit normally does not return; the return value serves callers when an exit handler
// is set.
int FatalError(const char *text) {
  std::printf("Error in function %s.\n", text ? text : "");
  UserShutdown();
  GAME_exit(-1);
  return -1;
}

int LoadSoundBanks() {
  SoundInit();
  // The paths are relative, so the working directory must be a sibling of the junk directory.
  LoadSoundBank("..\\junk\\junk.s97", 2, 1);
  LoadSoundBank("..\\junk\\load.s97", 2, 0);
  LoadSoundBank("..\\junk\\eastern.s97", 2, 0);
  return 0;
}

int LoadForceEffects() {
  // An effect's position here is the number it is created under and later started by: 2 is Spring
  // and 8 is Water. Reordering the list changes which effects the calls below start, and a longer
  // list needs a larger loop bound.
  static const char *const effects[] = {"MGun",     "Missile", "Spring", "Bounce", "Chainsaw",
                                        "Exp1",     "Exp2",    "BigBoom", "Water"};
  ForceFeedbackInit();
  ForceLoadProject("..\\junk\\krovane.ifr");
  for (int i = 0; i < 9; i++) ForceCreateEffect(effects[i], i);
  // The project file is needed just while effects are created from it, so it is released before
  // the first one starts.
  ForceReleaseProject();
  ForceEffectStart(2);
  ForceEffectStart(8);
  ForceEffectPlay(8, 0.0f);
  // Without a device the options cannot keep a force level: it goes back
  // to 0, the middle of its range.
  if (SetForceStrength(GetForceLevel()) == -1) SetForceLevel(0.0f);
  return 0;
}

namespace {

// True for characters that may stand unquoted. Backslashes count as plain, so a path without
// spaces is copied as it is.
bool game_plain_char(char c) {
  return c != ' ' && c != '\t' && c != '\n' && c != '\r' && c != '\v' && c != '\f' &&
         c != '"' && c != '\'';
}

// Appends one argument so that the toolkit's split gives it back whole: a
// plain word as it is; otherwise runs of quoted text, each double quote
// inside single quotes and everything else inside double quotes (adjacent
// quoted runs join into one word). An empty argument is "".
size_t game_quote_arg(const char *arg, char *out) {
  size_t n = 0;
  // With a null output this only counts, so the same code measures and writes and the two passes
  // cannot disagree on the length. No terminator is written or counted.
  auto put = [&](char c) {
    if (out) out[n] = c;
    n++;
  };
  bool plain = *arg != '\0';
  for (const char *p = arg; *p; p++)
    if (!game_plain_char(*p)) plain = false;
  if (plain) {
    for (const char *p = arg; *p; p++) put(*p);
    return n;
  }
  if (!*arg) {
    put('"');
    put('"');
    return n;
  }
  // For the text say "hi" the runs are "say ", '"', "hi" and '"': 8 characters and 8 quotes, 16 in
  // all. The quote is chosen from the run's first character, so each pass takes at least one
  // character and the loop ends.
  for (const char *p = arg; *p;) {
    char quote = *p == '"' ? '\'' : '"';
    put(quote);
    while (*p && (*p == '"') == (quote == '\'')) put(*p++);
    put(quote);
  }
  return n;
}

}  // namespace

// Joins the arguments after the program name into one line, in a block from R_malloc that the
// caller must release. A null argument becomes an empty quoted one, which keeps the positions of
// those after it; with no arguments the line is empty.
char *GAME_join_command_line(int argc, char **argv) {
  // One byte for the terminator, then a byte per argument for its separator. For -zoom 150 that is
  // 1 + 6 + 4 = 11, one more than the 10 used, because the first argument has no space before it.
  size_t size = 1;
  for (int i = 1; i < argc; i++) size += game_quote_arg(argv[i] ? argv[i] : "", nullptr) + 1;
  char *line = static_cast<char *>(R_malloc(size));
  size_t n = 0;
  for (int i = 1; i < argc; i++) {
    if (i > 1) line[n++] = ' ';
    n += game_quote_arg(argv[i] ? argv[i] : "", line + n);
  }
  line[n] = '\0';
  return line;
}

// Splits the command line, settles the language and COM, and then hands control to the toolkit's
// main loop until the game ends. The argument array is freed on each way out, before GAME_exit
// where that is called, since that call may end the process.
int WinMain(void *instance, void *previous, const char *command_line, int show) {
  RX_sys_set_start_args(instance, previous, command_line, show);
  int argc = 0;
  char **argv = nullptr;
  if (RI_prs_parse_command_line(command_line ? command_line : "", &argc, &argv) == -1)
    std::fprintf(stderr, "WinMain: unable to parse command line\n");
  if (!ChooseLanguage()) {
    R_free(argv);
    GAME_exit(0);
    return 0;
  }
  if (!ComStart()) {
    std::fprintf(stderr, "Krovane: COM could not be started\n");
    R_free(argv);
    GAME_exit(0);
    return 0;
  }
  int r = RX_sys_main_loop(argc, argv);
  R_free(argv);
  // A loop result of -1 becomes exit status 1; other results count as a normal end and give 0.
  return r == -1 ? 1 : 0;
}
