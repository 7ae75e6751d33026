// The game program's start-up, frame and level switching: the settings the
// command line fills, the toolkit objects the game's init makes, the game
// clock, and the level table.
#pragma once

#include <cstdint>

#include "rx_db_public.h"
#include "rx_draw_public.h"
#include "rx_geo_public.h"
#include "rx_lsr_public.h"
#include "rx_public.h"

// ---------------------------------------------------------------------------
// Settings from the command line
// ---------------------------------------------------------------------------

extern int StartLevel;  // -1 no choice; UserInit makes it 0
extern float ZoomFactor;
extern int StickFlip;
extern int ScreenPosition;
extern int BillboardMode;
extern int LobbyStart;
extern int ArcadeMode;
extern int InputKind;
extern int RecordMode;
extern uint16_t MotionPortBase;
extern int DebugPrints;
extern float MouseYFactor;
extern float MouseSensitivityX;
extern float MouseSensitivityY;
extern int CdEnabled;
extern int SoundEnabled;
extern uint64_t TotalPhysicalMemory;

// Puts every setting back to its value before the command line was read.
void GAME_reset_settings();

// ---------------------------------------------------------------------------
// Objects made by UserInit
// ---------------------------------------------------------------------------

constexpr int GAME_LOCAL_LIGHTS = 10;

extern RX_FBF *MainFrameBuffer;
extern RX_SCN *MainScene;
extern RX_SCN *MenuScene;
extern RX_Fog *HazeFog;
extern RX_CHN *MainChannel;
extern RX_CAM *ViewerCamera;
extern RX_Lsr *SunLight;
extern RX_Lsr *LocalLights[GAME_LOCAL_LIGHTS];
extern int LocalLightCount;
extern struct FrameAverage *FrameAverages[2];

// ---------------------------------------------------------------------------
// Start-up, init and shutdown
// ---------------------------------------------------------------------------

// The program entry: the start arguments of the platform's entry point.
int WinMain(void *instance, void *previous, const char *command_line, int show);
void PrintUsage();
// The program's arguments from argv[1] on joined into one command line that
// the toolkit's split turns back into the same words (blanks, tabs, both
// quotes and empty arguments included). A heap block for R_free.
char *GAME_join_command_line(int argc, char **argv);
int FatalError(const char *text);
int LoadSoundBanks();
int LoadForceEffects();
int WindowMessageHook(void *window, unsigned message, uintptr_t wparam, intptr_t lparam,
                      int *handled, intptr_t *result);
int InitPlayerAndHud();

// The process end that PrintUsage and FatalError use; tests replace it so
// that the ending can be observed without the process going away.
typedef void (*GAME_ExitFn)(int status);
void GAME_set_exit(GAME_ExitFn fn);
void GAME_exit(int status);

// Says once per process, on the error stream, that a piece of the game is
// missing and what the player misses: "Krovane: <what>" (the HUD's model
// when its file did not load). The caller returns what the absence means,
// never a success.
void GAME_not_built(const char *what);

// A trace of the game's steps (start-up, shutdown, level changes and the
// services they call), for tests: null switches it off.
typedef void (*GAME_TraceFn)(const char *step);
void GAME_set_trace(GAME_TraceFn fn);
void GAME_trace(const char *step);

// ---------------------------------------------------------------------------
// Frame and game tick
// ---------------------------------------------------------------------------

extern float GameClock;
extern float PauseOffset;
extern float PreviousGameClock;
extern int FrameCount;
extern int FirstFrame;
// The game's silence flag: set while the player's death is shown.
extern int GameSilence;
extern int PreviousZone;
extern int PlayerTimeState;
extern int EndOfLevelReached;
// The buoy-disable flag (buoys neither beep nor are picked up while it is
// set) and the portal debug flag (the next drawn buoy opens the portals).
extern int BuoyDisableFlag;
extern int PortalDebugFlag;
// The no-shake flag: buoys and other level pieces leave the camera still
// while it is set (Water's underwater view sets it).
extern int32_t NoShakeFlag;
extern float StatsLastTime;

constexpr int GAME_STATS_WORDS = 15;
constexpr int GAME_STATS_SPEED_SUM = 6;
constexpr int GAME_STATS_KILLS = 7;
constexpr int GAME_STATS_COMPLETION = 12;
// The hits the player's weapons scored, apart from the kills of word 7.
constexpr int GAME_STATS_HITS = 10;
// The level's score, stored by the results screen (a word the game leaves free).
constexpr int GAME_STATS_LEVEL_SCORE = 13;
union LevelStatWord {
  float f;
  int32_t i;
};
extern LevelStatWord LevelStats[7][GAME_STATS_WORDS];
// One more kill in level's statistics, `what` (an object or class name) noted
// in the play log.
void CountKill(int level, const char *what);

int GameFrame();
int GameFrameNet();
int GameFrameVcr(int move);
int TakeEndOfLevel();
int ChannelTopCallback(RX_CHN *chn, void *data);
int DrawStatsOverlay();
void GAME_reset_frame_state();

// ---------------------------------------------------------------------------
// Level table
// ---------------------------------------------------------------------------

constexpr int GAME_LEVELS = 7;
constexpr int GAME_EXTRA_SURFACES = 5;

struct FogSetting {
  float BaseColor[4];
  float Color[4];
  float BaseRange;
  float Range;
};

typedef int (*LevelFn)();

struct LevelRecord {
  float Min[3];
  float Max[3];
  char TerrainName[16];
  RX_Geo *Terrain;
  RX_Geo *ExtraSurfaces[GAME_EXTRA_SURFACES];
  float ZoneScaleX;
  float ZoneScaleZ;
  char TrackName[16];
  void *Metatracks;
  int MetatrackCount;
  int CurrentMetatrack;
  FogSetting Fog[3];
  LevelFn Begin;
  LevelFn Load;
  LevelFn Unload;
  LevelFn Init;
  LevelFn Reset;
  LevelFn PerFrame;
};

extern LevelRecord LevelTable[GAME_LEVELS];
extern int CurrentLevel;
extern int LevelLoadCount;
extern int NetPlayersLoaded;
extern char **TextureSnapshot;
extern int TextureSnapshotCount;
extern char **MaterialSnapshot;
extern int MaterialSnapshotCount;

int InitLevelTable();
int BeginLevel();
int SwitchLevel(int level, int with_network);
int ReloadCurrentLevel();
int ResetLevelScene();
int LoadCommonJunk();
int UnloadCommonJunk();
int LoadCommonBank();
int LoadNetPlayers();
int UnloadNetPlayers();
int MakeNetPlayerLod(const char *model, const char *definition, int free_source);
int SnapshotTextures();
int SnapshotMaterials();
int FreeTextureSnapshot();
int FreeMaterialSnapshot();
int InTextureSnapshot(const char *name);
int InMaterialSnapshot(const char *name);
int PurgeLevelTextures();
int PurgeLevelMaterials();
int LocalLightsOff();  // also gives back the lamps' lights
// The shared light set-up of a level's lamp part: the next free local
// light (1 upward) shines straight up from the middle of the lamp in a
// cone of LEVEL_LAMP_CUTOFF radians, switched on until the level's reset;
// the part stops no shot. The light's index, or -1 when none is free or
// the part is missing.
constexpr float LEVEL_LAMP_CUTOFF = 0.7853982f;  // 45 degrees
int LevelLampLight(RX_OBI *lamp);
int PlayMenuMusic();
int PlayMenuSound(const char *name);
int SetFogMode(RX_Fog *fog, int mode);
// Enters a directory given as a game path ("..\junk"); 0 or -1.
int GAME_enter_directory(const char *path);
void GAME_reset_level_state();
