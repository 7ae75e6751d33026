// The front end as the game core calls it: screen nodes, texts, options and
// the hall of fame, the HUD and its 2D queue, the mission clock and score,
// screen effects and texture animations. The full front end is built with
// its own modules; what is here serves the game core's calls.
#pragma once

#include "fe_2d.h"
#include "rx_draw_public.h"

struct RX_OBI;

// Screen nodes
struct ScreenNode {
  char Name[28];
  int (*Enter)(int a, int b);
  int (*Frame)();
  int (*Leave)();
};
extern ScreenNode *CurrentNode;
// The node table: NodeCount rows. A build resets it, adds its rows and
// cuts it to size; the start node it returns (null on failure) and every
// node found are rows of it.
extern ScreenNode *NodeTable;
extern int NodeCount;
ScreenNode *BuildArcadeNodes();
ScreenNode *BuildVcrNodes();
ScreenNode *BuildPcNodes();
// Frees the table; no node is current afterwards.
int NodeTableReset();
// Makes room for one more row: *capacity (the build's own count, from 0)
// grows by ten rows when full. 1, or 0 when the table cannot grow.
int NodeTableGrow(int *capacity);
// Appends a row; 0 when the table cannot grow or the name does not fit
// (27 characters at most).
int NodeAdd(int *capacity, const char *name, int (*enter)(int, int), int (*frame)(),
            int (*leave)());
// Cuts the table to its row count: the first row, or null when it is empty
// or cannot be cut.
ScreenNode *NodeShrink();
// The first row of that exact name, or null.
ScreenNode *NodeFind(const char *name);
// Test hook: the next `count` growths of the node table fail.
void FE_test_fail_node_grow(int count);
int OnEscapeKey(int code);
int OnEscapeKeyPc(int code);

// Texts
int ChooseLanguage();
int LoadLanguage(const char *path);
const char *TextByIndex(int index);
int GetLanguage();
int FreeLanguage();
int TextCount();
// The language file's scrambling, undone in place over at most length
// bytes: each byte's bits 3 and 7 exchanged, then all bits inverted. Stops
// at the first byte that becomes '*', the end of the text, and returns its
// position; -1 when the text has no '*' (it then ends with the buffer).
long UnscrambleText(char *buffer, long length);
// The next entry of a text at or after p and before end: line ends and
// "//" comment lines are skipped, '*' ends the text. Returns the entry's
// start with its length, or null when no entry is left.
const char *NextTextLine(const char *p, const char *end, int *length);
// The number of entries NextTextLine finds.
int CountTextLines(const char *text, const char *end);

// Options and the hall of fame
extern int OptionScreenMode;
extern int OptionScreenModeZeroRead;
extern int OptionSound;
extern float OptionDifficulty;
extern int PauseFlag;
extern int BehaviourFreeze;
extern int StatsOverlayOn;
extern int MusicVolume;
int BuildBindingLabels();
int LoadOptions();
int OptionsFile();
int GetMusicVolume();
float GetForceLevel();
int HallOfFameLoad();
int HallOfFameSave();

// HUD and the 2D queue
extern int MenuSceneShown;
int DrawHud();
int DrawTargetReticle();
int HudOption(int index, int value);
int HudOptionValue(int index);
// Builds the HUD; its 2D half is the instance HUD2D in the main scene,
// whose draw callback DrawHudOverlay empties the 2D queue every frame.
int InitHud3D();
int InitHud2D();
int DrawHudOverlay(RX_OBI *instance, void *data);
RX_OBI *Hud2DInstance();
int InitCountDownObject();

// The front end's shared models and pictures, loaded by the common load
// and freed by the common unload.
int LoadExplosionAnims();
int FreeExplosionAnims();
int LoadFsmExplosion();
int FreeFsmExplosion();
int LoadCountDownDigits();
int FreeCountDown();
// The screen pointer: the toolkit's normalised mouse position, read once a
// frame by UpdatePointer into PointerX and PointerY.
extern float PointerX;
extern float PointerY;
int UpdatePointer();
// Nonzero when the pointer lies strictly inside the box.
int PointerInRect(float x0, float y0, float x1, float y1);
// A white arrow with a black outline, its tip at the pointer.
int DrawPointer();
// The pointer in pixels of a width x height screen (0 at the left and the
// bottom).
int PointerToPixels(int width, int height, int *x, int *y);
// Shows (1) or hides (0) the system's own cursor.
int ShowPointer(int show);

int InitFontGlyphs();
int FreeFontGlyphs();
int FreeHudModel();

// Mission clock and score
extern float MissionStartTime;
extern float MissionTimeLeft;
extern int ClockWarningVoice;
extern int RunningScore;
// MissionClockStart begins the intro (the clock's reference 5000 s ahead);
// UpdateMissionClock runs once per game tick: the intro until fire, the
// countdown, then the remaining time (MissionTimeLeft, never below 0).
int MissionClockStart();
int UpdateMissionClock(int reset);
// The intro's frame: 1 once fire is pressed (after a release when it was
// held as the intro began); reset 1 starts it over.
int MissionIntro(int reset);
// A time bonus (seconds, a loss below 0) added to the remaining time.
int MissionAddTime(float seconds);
// The level's time limit (seconds; 0 none), which the next mission start
// counts down from; the remaining time takes it at once.
void SetMissionTimeLimit(float seconds);
// Nonzero once the countdown has ended (at once in a network game).
int MissionOver();
// The sweep drawn by DrawTargetReticle starts now.
int StartReticleSweep();
// A debug print of a labelled vector: "LABEL   x=... y=... z=...".
void PrintVector(const char *label, const float *vector);
void CLOCK_test_reset();
int AddScore(int points);

// Effects, floaters, texture animations, the message window
int EffectsInit();
int EffectsUpdate();
int UpdateFsmExplosion();
// Floating objects: add 1 lists the instance (mode 0 bobs it in place,
// other modes leave the values to its own behaviour); add 0 takes it off,
// 0 when it was not listed.
int FloaterListAdd(struct RX_OBI *obi, int add, int mode);
int FloaterListFree();
int AnisListReset();
int AnisFreeAll();
int MessageWindowClear(void *window);
int MessageWindowFree(void *window);
extern void *MessageWindow;
// Test hook: EffectsInit reports a failure.
void FE_test_fail_effects(int fail);
void FE_reset();
