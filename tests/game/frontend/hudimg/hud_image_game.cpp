// The game program with a fixture level in the level table's first row:
// flat ground and three cubes, written by our OpenFlight writer when the
// level loads. Its per-frame callback makes the HUD show what the image
// test looks at: layout 1, then layout 3 with the score and weapon panel,
// the cubes as lock-on targets and radar markers, a message window post, a
// mission text and a frame-buffer print, all with accented capitals. It
// prints "fixture: <what> <frame>" lines so the test knows which dumped
// frame shows what.

#include <cstdio>
#include <string>

#include "fe_message_window.h"
#include "fe_mission_text.h"
#include "fe_public.h"
#include "fe_radar.h"
#include "fe_2d.h"
#include "fe_hud_local.h"
#include "fe_hud_public.h"
#include "fe_switch_public.h"
#include "fltw_public.h"
#include "g_collide.h"
#include "g_common.h"
#include "g_items.h"
#include "g_player.h"
#include "g_scene.h"
#include "game_public.h"
#include "game_start_public.h"
#include "lvl_public.h"
#include "plat_public.h"
#include "r_public.h"
#include "rx_db_public.h"
#include "rx_geo_public.h"

namespace {

constexpr int kCubes = 3;
// Cube centres in the file's axes (x right, y ahead, z up), in feet.
const double kCubeAt[kCubes][3] = {{0, 2600, 150}, {-900, 4200, 150}, {1300, 6000, 150}};
const int kRadarKind[kCubes] = {1, 4, 64};

RX_OBI *cubes[kCubes];
uint32_t cube_ids[kCubes];
int play_frames;

void quad(FLTW_Node *o, const double (&q)[4][3], int r, int g, int b) {
  FLTW_Face &f = fltw_add_face(o, nullptr);
  fltw_face_color(&f, r, g, b);
  f.draw_type = FLTW_DRAW_SOLID_TWO_SIDED;
  for (const auto &v : q) fltw_face_vertex(&f, v[0], v[1], v[2]);
}

int write_models() {
  std::string error;
  FLTW_Model ground;
  ground.name = "fixground";
  ground.units = 4;
  FLTW_Node &g = fltw_add_node(&ground.nodes, FLTW_OBJECT, "ground");
  // Tiles of two greens, so that the ground moves visibly under the view.
  for (int i = -8; i < 8; i++)
    for (int j = -8; j < 8; j++) {
      const double s = 2500, x = i * s, y = j * s;
      const double q[4][3] = {{x, y, 0}, {x + s, y, 0}, {x + s, y + s, 0}, {x, y + s, 0}};
      bool dark = (i + j) & 1;
      quad(&g, q, dark ? 60 : 90, dark ? 110 : 150, 60);
    }
  if (fltw_write_file(&ground, "fixground.flt", &error) != 0) {
    std::fprintf(stderr, "fixture: %s\n", error.c_str());
    return -1;
  }
  FLTW_Model cube;
  cube.name = "fixcube";
  cube.units = 4;
  FLTW_Node &c = fltw_add_node(&cube.nodes, FLTW_OBJECT, "cube");
  const double h = 150;
  const double faces[6][4][3] = {
      {{-h, -h, -h}, {h, -h, -h}, {h, -h, h}, {-h, -h, h}}, {{-h, h, -h}, {h, h, -h}, {h, h, h}, {-h, h, h}},
      {{-h, -h, -h}, {-h, h, -h}, {-h, h, h}, {-h, -h, h}}, {{h, -h, -h}, {h, h, -h}, {h, h, h}, {h, -h, h}},
      {{-h, -h, h}, {h, -h, h}, {h, h, h}, {-h, h, h}},     {{-h, -h, -h}, {h, -h, -h}, {h, h, -h}, {-h, h, -h}}};
  const int shade[6] = {230, 200, 170, 170, 250, 120};
  for (int i = 0; i < 6; i++) quad(&c, faces[i], shade[i], shade[i] / 3, 40);
  if (fltw_write_file(&cube, "fixcube.flt", &error) != 0) {
    std::fprintf(stderr, "fixture: %s\n", error.c_str());
    return -1;
  }
  return 0;
}

int FixtureLoad() {
  if (GAME_enter_directory("..\\junk") != 0 || write_models() != 0) {
    FatalError("FixtureLoad");
    return 0;
  }
  GAME_import("import file=fixground.flt name=PRATER structure=on geometry=on lighting=off");
  GAME_import("import file=fixcube.flt name=FIXCUBE structure=on lighting=off");
  return 1;
}

int FixtureUnload() {
  FreeObjectDef("PRATER");
  FreeObjectDef("FIXCUBE");
  return 1;
}

int FixtureInit() {
  RX_OBI *ground = CreateSceneObject("PRATER");
  if (ground) SetZoneMaskTree(ground);
  LevelRecord &l = LevelTable[0];
  l.Terrain = nullptr;
  RX_geo_inq_by_name("PRATER", &l.Terrain);
  for (int i = 0; i < kCubes; i++) {
    RX_OBI *cube = CreateSceneObject("FIXCUBE");
    if (!cube) continue;
    // File (x, y, z) is the scene's (x, z, -y).
    RX_obi_set_position(cube, float(kCubeAt[i][0]), float(kCubeAt[i][2]), float(-kCubeAt[i][1]));
    ActorRecord *actor = NewActorRecord();
    if (actor) RX_obi_set_callback_data(cube, ACTOR_RECORD_SIZE, actor);
    GameKeepInstance(&cubes[i], &cube_ids[i], cube);
  }
  SetPlayerTransform(0, 60, 0, 0, 0, 0);
  SetMissionTimeLimit(240.0f);
  UpdateMissionClock(1);
  SetRadarScale(1, 8000.0f);
  SetRadarScale(0, 40000.0f);
  PlayerState.PlayerRange = 40000.0f;
  play_frames = 0;
  return 1;
}

void note(const char *what) { std::printf("fixture: %s %d\n", what, PLAT_frame_count() + 1); }

int FixtureFrame() {
  for (int i = 0; i < kCubes; i++)
    if (RX_OBI *cube = GameInstanceLive(cubes[i], cube_ids[i])) {
      MarkTargetable(cube);
      RadarAddObject(cube, kRadarKind[i]);
    }
  // A frame-buffer print in yellow, every frame.
  QueueDisplay2DPrint(255, 255, 0);
  QueueDisplay2DPrintText(24, 300, "\xC9T\xC9 479");
  if (!PlayerState.Active || GameClock - LevelStartTime < 0.0f) return 1;
  PlayerState.SelectedItems |= ITEM_MISSILE;
  int n = play_frames++;
  // Layout 1 for the first 40 frames of play (the countdown's end sets 3:
  // hiding the HUD switches its parts off, showing it puts layout 1's on).
  if (n < 40 && GetHudLayout() != 1) {
    ShowHud(0);
    SetHudLayout(1);
    ShowHud(1);
  }
  // 35 frames in (more than half a second at the board's 60 Hz): the
  // countdown's last sweep (0.5 to 1.5 s after the digit 0, play starting
  // at 1 s) is over, so this frame shows layout 1 alone; the sweep has its
  // own comparison.
  if (n == 35) note("layout1");
  // The window types 25 characters a second: 0.6 s after the post its
  // line is more than half out and stays for a second more. The mission
  // text types 20 a second: 1.2 s after it began, its first line is out
  // however fast the frames come.
  static float posted = -1.0f, text_shown = -1.0f;
  if (n == 50 && MessageWindow) {
    MessageWindowPost(static_cast<FeMessageWindow *>(MessageWindow),
                      "\xC9QUIPE \xC0 L'\xC9" "COUTE, ESPA\xD1" "A", 0);
    posted = GameClock;
  }
  // ... on a frame on which the blinking panels are on: the time bonus
  // granted with layout 3 (shown for 6 s) and the mission clock above it,
  // which blinks while a bonus shows.
  if (posted >= 0.0f && GameClock - posted >= 0.6f && GameClock - text_shown >= 1.2f &&
      HudBlinkOn(GameClock)) {
    note("layout3");
    posted = -1.0f;
  }
  if (n == 40) {
    text_shown = GameClock;
    SetHudLayout(3);
    HudTimeBonus(30 | (60 << 16));
    static const float white[4] = {1, 1, 1, 1};
    MissionTextShow(-0.9f, 0.55f, 0.2f, white,
                    "MISSION: D\xC9TRUISEZ LES TROIS CUBES \xC0 L'HORIZON AVANT LA NUIT.", 20.0f,
                    0.04f, 0.06f, 0.07f, 40.0f);
  }
  return 1;
}

}  // namespace

int main(int argc, char **argv) {
  LevelScripts[0] = {FixtureLoad, FixtureUnload, FixtureInit, ResetLevelScene, FixtureFrame};
  LevelZoneFns[0] = nullptr;
  LevelWaterFns[0] = nullptr;
  char *line = GAME_join_command_line(argc, argv);
  int status = WinMain(nullptr, nullptr, line, 1);
  R_free(line);
  return status;
}
