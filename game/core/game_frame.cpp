// The game's per-frame callback, the game ticks and the channel's top
// callback. The first toolkit frame finishes the start-up (the main window
// exists only then); every later frame keeps the game clock and hands the
// frame to the current screen node.

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "fe_public.h"
#include "game_public.h"
#include "game_start_public.h"
#include "lvl_public.h"
#include "fe_switch_public.h"
#include "g_bank.h"
#include "g_player.h"
#include "game_frame_count.h"
#include "g_screen.h"
#include "g_t97.h"
#include "g_weapon.h"
#include "plat_playlog.h"
#include "plat_public.h"
#include "svc_public.h"
#include "win32.h"

float GameClock;
float PauseOffset;
float PreviousGameClock;
int FrameCount;
int GameSilence;
int FirstFrame = 1;
int PreviousZone = -1;
int PlayerTimeState = 1;
int EndOfLevelReached;
int BuoyDisableFlag;
int PortalDebugFlag;
int32_t NoShakeFlag;
float StatsLastTime;
LevelStatWord LevelStats[7][GAME_STATS_WORDS];

void CountKill(int level, const char *what) {
  if (level < 0 || level >= 7) return;
  LevelStats[level][GAME_STATS_KILLS].i++;
  PLAT_play_log("kill", what, LevelStats[level][GAME_STATS_KILLS].i);
}

namespace {

long game_max_frames = -2;  // -2: not read yet, -1: no limit
int game_fps_calls;
uint32_t game_fps_last_ms;
float game_fps;
int game_fps_frame = -2;  // the frame of the overlay's last call

// A run without a person at the keyboard ends after KROVANE_MAX_FRAMES
// frames, through the same quit message a closed window sends.
void game_frame_limit() {
  if (game_max_frames == -2) {
    game_max_frames = -1;
    const char *v = PLAT_env_get("KROVANE_MAX_FRAMES");
    if (v && *v && !GAME_parse_frame_count(v, &game_max_frames))
      std::fprintf(stderr, "Krovane: KROVANE_MAX_FRAMES=%s is not a frame count; ignored\n", v);
  }
  if (game_max_frames >= 0 && FrameCount >= game_max_frames) PostQuitMessage(0);
}

void game_zone_sounds() {
  if (MenuSceneShown) {
    PlayerState.Zone = 8;
    if (ClockWarningVoice != -1) {
      StopVoice(ClockWarningVoice);
      ClockWarningVoice = -1;
    }
    return;
  }
  int zone = ZoneAt(PlayerState.Position);
  PlayerState.Zone = zone;
  if (GameClock - MissionStartTime < 1.0f) {
    PreviousZone = -1;
    return;
  }
  if (zone == PreviousZone) return;
  if (zone == 2) {
    PlaySoundOn("WATDOWN2", GameInstanceLive(PlayerState.Vehicle, PlayerState.VehicleId), 8);
    ForceEffectPlay(8, 1.0f);
  } else if (PreviousZone == 2) {
    PlaySoundOn("WATUP2", GameInstanceLive(PlayerState.Vehicle, PlayerState.VehicleId), 8);
    ForceEffectPlay(8, 0.0f);
  }
  PreviousZone = zone;
}

void game_clock() {
  double t = 0.0;
  RX_sys_inq_time(&t);
  PreviousGameClock = GameClock;
  if (PauseFlag) PauseOffset = float(t) - GameClock;
  GameClock = float(t) - PauseOffset;
}

// The steps every tick variant shares before its own tests.
void game_tick_common(int mission_clock, int move, int copy_pose) {
  LevelRecord *level = CurrentLevel >= 0 && CurrentLevel < GAME_LEVELS ? &LevelTable[CurrentLevel] : nullptr;
  if (level && level->PerFrame) level->PerFrame();
  UpdateFsmExplosion();
  if (mission_clock) UpdateMissionClock(0);
  UpdateCameraShake(&PlayerState);
  UpdateEnergy();
  UpdateTriggers();
  CollisionEventsUpdate();
  EffectsUpdate();
  UpdatePaths();
  if (move) {
    UpdatePlayerMotion();
    // A paused game does not move: its ticks note no pose.
    if (!PauseFlag) PLAT_play_log_pose(PlayerState.Position, PlayerState.Orientation);
  }
  if (copy_pose) {
    for (int i = 0; i < 3; i++) {
      PlayerState.PreviousPose[i] = PlayerState.Position[i];
      PlayerState.PreviousPose[3 + i] = PlayerState.Orientation[i];
    }
  }
  RX_cam_set_item(ViewerCamera, 0, PlayerState.Position, PlayerState.Orientation);
}

}  // namespace

void GAME_reset_frame_state() {
  GameClock = PauseOffset = PreviousGameClock = 0.0f;
  FrameCount = 0;
  FirstFrame = 1;
  PreviousZone = -1;
  PlayerTimeState = 1;
  EndOfLevelReached = 0;
  PortalDebugFlag = 0;
  ExplodeAllShots = 0;
  StatsLastTime = 0.0f;
  for (auto &row : LevelStats)
    for (auto &w : row) w.i = 0;
  game_max_frames = -2;
  game_fps_calls = 0;
  game_fps_frame = -2;
}

int AppFrame() {
  KeyFrameStart();  // a tap the last frame has seen is released now
  if (FirstFrame) {
    MainWindow = GetActiveWindow();
    LoadSoundBanks();
    LoadForceEffects();
    ClearFrameBuffer(0);
    ClearFrameBuffer(1);
    if (CurrentNode && CurrentNode->Enter) CurrentNode->Enter(0, 0);
    FirstFrame = 0;
    game_frame_limit();
    return 0;
  }
  game_zone_sounds();
  FrameCount++;
  game_clock();
  QueueDisplay2D(DrawHud);
  QueueDisplay2D(DrawTargetReticle);
  if (StatsOverlayOn) QueueDisplay2D(DrawStatsOverlay);
  ApplyGamma();
  if (CdEnabled) UpdateCd();
  if (CurrentNode && CurrentNode->Frame) CurrentNode->Frame();
  game_frame_limit();
  return 0;
}

int TakeEndOfLevel() {
  if (!EndOfLevelReached) return 0;
  EndOfLevelReached = 0;
  return 1;
}

int GameFrame() {
  game_tick_common(1, 1, 1);
  if (QuitRequest(0, 0)) return 2;
  if (MissionTimeLeft == 0.0f) {
    PlayerState.Active = 0;
    PlayerTimeState = -1;
    const float *v = PlayerState.Velocity;
    if (std::fabs(v[0]) < 10.0f && std::fabs(v[1]) < 10.0f && std::fabs(v[2]) < 10.0f) {
      PlayerState.WeaponsEnabled = 1;
      PlayerState.SpeedCap = -1.0f;
      PlayerTimeState = 0;
      return -1;
    }
  } else if (PlayerTimeState == -1) {
    PlayerTimeState = 1;
    PlayerState.Active = 1;
  }
  bool level = CurrentLevel >= 0 && CurrentLevel < GAME_LEVELS;
  if (TakeEndOfLevel() == 1) {
    AddScore(75000);
    if (level) LevelStats[CurrentLevel][GAME_STATS_COMPLETION].f = GameClock - MissionStartTime;
    return 1;
  }
  if (GameClock - StatsLastTime > 1.0f) {
    if (level) LevelStats[CurrentLevel][GAME_STATS_SPEED_SUM].f += std::fabs(PlayerState.ForwardSpeed);
    StatsLastTime = GameClock;
  }
  return 0;
}

int GameFrameNet() {
  game_tick_common(1, 1, 1);
  NetSendPosition(PlayerState.Position, PlayerState.Orientation);
  int over = NetCheckGameOver();
  if (over) PlayerState.Active = 0;
  return over;
}

int GameFrameVcr(int move) {
  game_tick_common(0, move, 0);
  return 0;
}

int ChannelTopCallback(RX_CHN *, void *) {
  UpdateSound();
  if (NetGameActive) NetUpdate();
  return 0;
}

int DrawStatsOverlay() {
  QueueDisplay2DPrint(252.0f, 120.0f, 0.0f);
  // The overlay measures its own rate over 50 frames. When it comes on (it
  // was not drawn last frame) that measurement starts afresh, and until it
  // ends the rate shown is the toolkit's running average.
  if (game_fps_frame != FrameCount && game_fps_frame != FrameCount - 1) {
    game_fps_calls = -1;  // this call is the measurement's start
    game_fps_last_ms = PLAT_clock_ms32();
    RX_sys_inq_load(nullptr, nullptr, &game_fps);
  }
  game_fps_frame = FrameCount;
  if (++game_fps_calls % 50 == 0) {
    uint32_t now = PLAT_clock_ms32();
    uint32_t ms = now - game_fps_last_ms;
    game_fps = ms ? 50.0f / (float(ms) / 1000.0f) : 0.0f;
    game_fps_last_ms = now;
  }
  char text[64];
  std::snprintf(text, sizeof text, "%.1f", double(game_fps));
  QueueDisplay2DPrintText(50, 427, text);
  QueueDisplay2DPrintText(75, 427, "fps");
  RX_DrawStats stats{};
  RX_sys_inq_draw_stats(&stats);
  QueueDisplay2DPrintText(110, 427, "polygons drawn:");
  std::snprintf(text, sizeof text, "%d", int(stats.count[3]));
  QueueDisplay2DPrintText(235, 427, text);
  QueueDisplay2DPrintText(330, 427, "polygons total:");
  std::snprintf(text, sizeof text, "%d", int(stats.count[9]));
  QueueDisplay2DPrintText(455, 427, text);
  std::snprintf(text, sizeof text, "TexMem : %d", FreeTextureMemory());
  QueueDisplay2DPrintText(500, 427, text);
  return 0;
}
