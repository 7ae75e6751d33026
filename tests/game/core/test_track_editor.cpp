// The track editor driven by the screen pointer and the mouse buttons: the
// edit buttons (Del, Copy, Paste, the Out clamp), the kind menu, the
// transport states, the play and record steps, the faults the editor
// mends; the tracks' TANK actor on a test ground; and the transit.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "fe_fx_trail.h"
#include "fe_public.h"
#include "fe_menu_public.h"
#include "g_editor.h"
#include "g_track_callees.h"
#include "game_public.h"
#include "game_start_public.h"
#include "game_test_support.h"
#include "gd_track.h"
#include "gd_write.h"
#include "krv_testing.h"
#include "lvl_public.h"
#include "rx_db_public.h"
#include "rx_draw_public.h"
#include "rx_geo_public.h"
#include "svc_public.h"
#include "win32.h"
#include "win32_input.h"
#include "plat_public.h"

namespace {

int resets, inits;
int CountReset() { return ++resets; }
int CountInit() { return ++inits; }
int Nothing() { return 0; }

// A frame of the editor with the mouse buttons held as given.
void Frame(int buttons) {
  MouseButtons = buttons;
  TrackEditorFrame();
}

// Moves the mouse onto a widget's centre and clicks it (a press frame and a
// release frame).
void ClickRect(const float r[4]) {
  RX_chn_set_pick_lock(1);
  RXI_win_mouse_move((r[0] + r[2]) * 0.5f + 0.003f, (r[1] + r[3]) * 0.5f + 0.003f);
  Frame(1);
  Frame(0);
}
void Click(WidgetList *list, const char *name) {
  Widget *w = WidgetFind(list, name);
  ASSERT_NE(w, nullptr) << name;
  ClickRect(w->Rect);
}
// Chooses a menu item of an open menu by its row.
void ChooseRow(const char *menu, int row) {
  Menu *m = MenuFind(&TrackEditor.Menus, menu);
  ASSERT_TRUE(m && m->Open) << menu;
  const float r[4] = {m->Left, m->Top - MENU_ROW * float(row + 1), m->Left + m->Width,
                      m->Top - MENU_ROW * float(row)};
  ClickRect(r);
}

std::vector<TrackSample> Samples(int n, float base = 0.0f) {
  std::vector<TrackSample> s(static_cast<size_t>(n), TrackSample{});
  for (int i = 0; i < n; i++) s[size_t(i)] = {{base + float(i), 0, 0}, {0, 0, 0}, 0};
  return s;
}

void SetTrack(TrackRecord *t, const std::vector<TrackSample> &s, uint32_t kind = TRACK_KIND_PLAYER) {
  TrackFree(t);
  t->KindLevel = kind;
  if (s.empty()) return;
  t->Samples = static_cast<TrackSample *>(std::malloc(s.size() * sizeof(TrackSample)));
  std::memcpy(t->Samples, s.data(), s.size() * sizeof(TrackSample));
  t->Count = t->Capacity = int(s.size());
}

class Editor : public ::testing::Test {
 protected:
  void SetUp() override {
    game_test::StartToolkit();
    RX_scn_create(&MainScene);
    // The actors' models: the helicopter's rotor, the tank's turret and
    // barrel, and the tank's box.
    const char *names[] = {"PLAYER", "HELI", "TANK", "F22", "hblade", "trt", "barrel"};
    RX_OBD *defs[7] = {};
    for (int i = 0; i < 7; i++) {
      RX_obd_open(names[i], &defs[i]);
      RX_obd_close(defs[i]);
    }
    RX_obd_attach_child(defs[5], defs[6]);  // the barrel on the turret
    RX_obd_attach_child(defs[2], defs[5]);  // the turret on the tank
    RX_obd_attach_child(defs[1], defs[4]);  // the rotor on the helicopter
    ASSERT_NE(getcwd(saved_, sizeof saved_), nullptr);
    dir_.Write("bin/.keep", "");
    dir_.Write("track/.keep", "");
    ASSERT_EQ(chdir(dir_.File("bin").c_str()), 0);
    std::memcpy(scripts_, LevelScripts, sizeof scripts_);
    LevelScripts[0] = {Nothing, Nothing, CountInit, CountReset, nullptr};
    GAME_reset_level_state();
    InitLevelTable();
    ASSERT_EQ(SwitchLevel(0, 0), 1);
    PlayerState = PlayerStateRecord{};
    PlayerState.MaxEnergy = 2500;
    MouseButtons = 0;
    PauseFlag = 0;
    resets = inits = 0;
    ASSERT_EQ(InitVcrP(), 1);
    if (!std::getenv("EDITOR_TEST_LOUD")) quiet_ = new krv_test::CaptureStreams;
  }
  void TearDown() override {
    delete quiet_;
    FreeTrackRecorder();
    MouseButtons = 0;
    RXI_win_mouse_move(0, 0);
    RX_chn_set_pick_lock(0);
    FE_test_file_dialog_answer(nullptr);
    for (int l = 0; l < GAME_LEVELS; l++) FreeLevelMetatracks(l);
    GAME_reset_level_state();
    std::memcpy(LevelScripts, scripts_, sizeof scripts_);
    ASSERT_EQ(chdir(saved_), 0);
    game_test::StopToolkit();
  }
  Metatrack &M() { return *TrackEditor.Current; }
  Widget *TrackWidget(int track) { return &TrackEditor.Tracks.Widgets[track + 1]; }
  krv_test::ScratchDir dir_;
  char saved_[4096];
  LevelScript scripts_[LEVEL_SCRIPT_ROWS];
  krv_test::CaptureStreams *quiet_ = nullptr;
};

TEST_F(Editor, BuildsItsPanelsAndMenus) {
  EXPECT_EQ(TrackEditor.Vcr.Count, 10);
  EXPECT_EQ(TrackEditor.Tracks.Count, 21);
  EXPECT_EQ(M().TrackCount, 20);
  EXPECT_STREQ(TrackWidget(0)->Label, "CAMERA");
  EXPECT_STREQ(TrackWidget(7)->Label, "7 : NONE");
  EXPECT_STREQ(WidgetFind(&TrackEditor.Vcr, "Cut")->Label, "Del");
  EXPECT_TRUE(WidgetFind(&TrackEditor.Vcr, "Play")->Flags & WIDGET_DISABLED);
  for (const char *m : {"Metatrack", "Track", "Track_Camera", "Selection_Track"})
    EXPECT_NE(MenuFind(&TrackEditor.Menus, m), nullptr) << m;
  EXPECT_FLOAT_EQ(TrackEditor.Time.Rect[0], -0.63f);
}

// The edit buttons on a track chosen with the pointer: a click on its
// widget selects it (and opens its menu, which the next press closes).
TEST_F(Editor, DelCopyPasteAndTheOutClamp) {
  struct Case {
    const char *what;
    int count;
    float in, out;
    std::vector<const char *> buttons;
    int want_count;
    int probe_index;
    float probe_x;  // sample probe_index's x afterwards
  };
  const std::vector<Case> cases = {
      {"Del 1 s to 2 s of 100", 100, 1.0f, 2.0f, {"Cut"}, 67, 32, 65.0f},
      {"Del with Out past the end", 100, 1.0f, 9.0f, {"Cut"}, 32, 31, 31.0f},
      {"Del with In past the end", 20, 1.0f, 2.0f, {"Cut"}, 20, 19, 19.0f},
      {"Del with In = Out", 100, 1.0f, 1.0f, {"Cut"}, 100, 50, 50.0f},
      {"Copy with Out past the end, Paste at In", 40, 1.0f, 5.0f, {"copy", "Paste"}, 48, 40, 32.0f},
  };
  for (const Case &c : cases) {
    SetTrack(&M().Tracks[3], Samples(c.count));
    Click(&TrackEditor.Tracks, "trk03");
    ASSERT_EQ(M().Selected, 3) << c.what;
    TrackEditor.Time.In = c.in;
    TrackEditor.Time.Out = c.out;
    for (const char *b : c.buttons) Click(&TrackEditor.Vcr, b);
    EXPECT_EQ(M().Tracks[3].Count, c.want_count) << c.what;
    EXPECT_FLOAT_EQ(M().Tracks[3].Samples[c.probe_index].Position[0], c.probe_x) << c.what;
  }
}

// The same Del through the toolkit window, the pointer and the buttons given
// by an input script's mouse lines.
TEST_F(Editor, InputScriptSelectsATrackAndDeletes) {
  PLAT_env_set("KROVANE_INPUT_SCRIPT", nullptr);
  W32_test_reset();
  W32_test_reset_windows();
  PLAT_frame_reset();
  RX_chn_set_pick_lock(1);
  ASSERT_EQ(RXL_chn_lid_open(), 0);
  HWND w = static_cast<HWND>(RXL_chn_lid_inq_window());
  ASSERT_NE(w, nullptr);
  RECT rc{};
  GetClientRect(w, &rc);
  const int cw = rc.right, ch = rc.bottom;
  ASSERT_GT(cw, 100);
  // A widget's centre in client pixels (rows from the top).
  auto at = [&](const Widget *wid) {
    float sx = (wid->Rect[0] + wid->Rect[2]) * 0.5f, sy = (wid->Rect[1] + wid->Rect[3]) * 0.5f;
    int x = int((sx * 0.5f + 0.5f) * float(cw - 1) + 0.5f);
    int y = (ch - 1) - int((sy * 0.5f + 0.5f) * float(ch - 1) + 0.5f);
    return std::to_string(x) + " " + std::to_string(y);
  };
  SetTrack(&M().Tracks[3], Samples(100));
  TrackEditor.Time.In = 1.0f;
  TrackEditor.Time.Out = 2.0f;
  std::string text = "1 move " + at(TrackWidget(3)) + "\n2 button left down\n3 button left up\n" +
                     "4 move " + at(WidgetFind(&TrackEditor.Vcr, "Cut")) +
                     "\n5 button left down\n6 button left up\n";
  ASSERT_EQ(W32_input_script_load_text(text.data(), text.size(), "editor"), 0);
  KeyTapsTestReset();
  for (int f = 0; f < 8; f++) {
    KeyFrameStart();  // as each game frame begins: last frame's taps are released
    PLAT_frame_shown();
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&m);
      DispatchMessageA(&m);
    }
    TrackEditorFrame();
  }
  EXPECT_EQ(M().Selected, 3);
  EXPECT_EQ(M().Tracks[3].Count, 67);
  EXPECT_FLOAT_EQ(M().Tracks[3].Samples[32].Position[0], 65.0f);
  RXP_chn_lid_win_close();
  W32_test_reset();
  W32_test_reset_windows();
}

TEST_F(Editor, PasteTenAtIndexFiveOfTwenty) {
  SetTrack(&M().Tracks[2], Samples(10, 100.0f));
  M().Selected = 2;
  TrackEditor.Time.In = 0.0f;
  TrackEditor.Time.Out = 9.0f / 32.0f;
  ASSERT_EQ(TrackEditorEdit("copy"), 1);
  EXPECT_EQ(TrackEditor.Clipboard.Count, 10);
  SetTrack(&M().Tracks[2], Samples(20));
  TrackEditor.Time.In = 5.0f / 32.0f - 0.01f;  // index 5
  ASSERT_EQ(TrackEditorEdit("Paste"), 1);
  ASSERT_EQ(M().Tracks[2].Count, 30);
  for (int i = 0; i < 30; i++) {
    float want = i < 5 ? float(i) : i < 15 ? 100.0f + float(i - 5) : float(i - 10);
    EXPECT_FLOAT_EQ(M().Tracks[2].Samples[i].Position[0], want) << i;
  }
  // After an edit Out is never before In.
  TrackEditor.Time.Cursor = 3.0f;
  TrackEditor.Time.In = 0.0f;
  TrackEditor.Time.Out = 1.0f;
  TrackEditorEdit("In");
  EXPECT_FLOAT_EQ(TrackEditor.Time.Out, TrackEditor.Time.In);
}

TEST_F(Editor, PlaneOnATankTrackBecomesF22) {
  SetTrack(&M().Tracks[1], Samples(5), TRACK_KIND_TANK);
  TrackLabel(TrackWidget(1), 1);
  EXPECT_STREQ(TrackWidget(1)->Label, "1 : TANK");
  Click(&TrackEditor.Tracks, "trk01");
  EXPECT_TRUE(TrackWidget(1)->Flags & WIDGET_ON);
  // The Track menu opened beside the widget; TYPE opens the kinds on hover.
  Menu *track = MenuFind(&TrackEditor.Menus, "Track");
  ASSERT_TRUE(track->Open);
  RXI_win_mouse_move(track->Left + 0.01f, track->Top - 0.5f * MENU_ROW + 0.003f);
  Frame(0);
  ASSERT_TRUE(MenuFind(&TrackEditor.Menus, "Selection_Track")->Open);
  ChooseRow("Selection_Track", 1);  // PLANE
  EXPECT_EQ(M().Tracks[1].KindLevel, TRACK_KIND_F22);
  EXPECT_STREQ(TrackWidget(1)->Label, "1 : F22");
}

TEST_F(Editor, TransportStates) {
  SetTrack(&M().Tracks[0], Samples(64));
  SetTrack(&M().Tracks[3], Samples(64));
  M().Selected = 3;
  TrackEditor.Time.In = 0.5f;
  TrackEditor.Time.Out = 1.0f;
  WidgetFind(&TrackEditor.Vcr, "Play")->Flags &= ~WIDGET_DISABLED;
  struct Step {
    const char *button;
    int state;
    bool play_disabled, stop_disabled, record_disabled;
  };
  const Step steps[] = {
      {"Play", EDITOR_PLAY_ALL, false, false, true},
      {"Stop", EDITOR_IDLE, false, true, false},
      {"Esume", EDITOR_PLAY_THEN_RECORD, true, false, false},
      {"Stop", EDITOR_IDLE, false, true, false},
      {"Record", EDITOR_RECORD, true, false, false},
      {"Stop", EDITOR_IDLE, false, true, false},
  };
  for (const Step &s : steps) {
    Click(&TrackEditor.Vcr, s.button);
    EXPECT_EQ(TrackEditor.State, s.state) << s.button;
    auto disabled = [](const char *n) {
      return (WidgetFind(&TrackEditor.Vcr, n)->Flags & WIDGET_DISABLED) != 0;
    };
    EXPECT_EQ(disabled("Play"), s.play_disabled) << s.button;
    EXPECT_EQ(disabled("Stop"), s.stop_disabled) << s.button;
    EXPECT_EQ(disabled("Record"), s.record_disabled) << s.button;
  }
  // Recording track 0 plays the others: state -2, weapons off until the
  // control modes turn them on.
  M().Selected = 0;
  ASSERT_EQ(TrackRecordStart(&M()), 1);
  EXPECT_EQ(TrackEditor.State, EDITOR_RECORD_CAMERA);
  EXPECT_EQ(PlayerState.WeaponsEnabled, 0);
  EXPECT_EQ(M().Tracks[0].Count, 0);
  EXPECT_EQ(TrackRecordStart(&M()), 0);  // a state is active
  EXPECT_EQ(TrackPlay(&M(), 1), 0);
}

TEST_F(Editor, PlayingAdvancesOneSampleAFrameAndRestartsAtTheEnd) {
  SetTrack(&M().Tracks[4], Samples(3));
  M().Selected = 4;
  ASSERT_EQ(TrackPlay(&M(), 0), 1);
  EXPECT_EQ(TrackEditor.PanelMode, 1);
  const float want[] = {0, 1, 2, 0, 1};
  for (float x : want) {
    Frame(0);
    EXPECT_FLOAT_EQ(PlayerState.Position[0], x);
  }
  EXPECT_GE(resets, 2);  // the start and one run-out
}

// An In mark at or past the track's end: the pass restarts from sample 0
// and the level restarts once, not on every frame.
TEST_F(Editor, InMarkPastTheEndRestartsFromTheFirstSample) {
  SetTrack(&M().Tracks[5], Samples(10));
  M().Selected = 5;
  TrackEditor.Time.In = 2.0f;
  TrackEditor.Time.Out = 3.0f;
  TrackEditor.SelectionOn = 1;
  ASSERT_EQ(TrackPlay(&M(), 0), 1);
  resets = 0;
  for (int f = 0; f < 5; f++) Frame(0);
  EXPECT_FLOAT_EQ(PlayerState.Position[0], 4.0f);
  EXPECT_EQ(resets, 1);
}

TEST_F(Editor, TrackWidgetsBeyondTheMetatrackAreDisabledAndAFailedLoadKeepsIt) {
  std::vector<GD_TrackSample> s(4, GD_TrackSample{{1, 2, 3}, {0, 0, 0}, 0});
  const GD_Track tracks[2] = {{TRACK_KIND_PLAYER, "c", s.data(), 4}, {TRACK_KIND_HELI, "h", s.data(), 2}};
  std::vector<uint8_t> b;
  GD_write_metatrack(0, "two.mtk", tracks, 2, &b);
  ASSERT_EQ(GD_save(dir_.File("track/two.mtk").c_str(), b), 0);
  FE_test_file_dialog_answer("two.mtk");
  Click(&TrackEditor.Tracks, "Metatrack");
  ChooseRow("Metatrack", 1);  // LOAD
  ASSERT_EQ(M().TrackCount, 2);
  EXPECT_STREQ(TrackWidget(1)->Label, "1 : HELI");
  EXPECT_FALSE(TrackWidget(0)->Flags & WIDGET_DISABLED);
  EXPECT_TRUE(TrackWidget(2)->Flags & WIDGET_DISABLED);
  EXPECT_FALSE(WidgetFind(&TrackEditor.Vcr, "Play")->Flags & WIDGET_DISABLED);
  // A click on a track that does not exist selects nothing.
  M().Selected = 1;
  Click(&TrackEditor.Tracks, "trk05");
  EXPECT_EQ(M().Selected, 1);
  // A broken file: the loaded metatrack stays.
  ASSERT_EQ(GD_save(dir_.File("track/bad.mtk").c_str(), std::vector<uint8_t>{1, 2, 3}), 0);
  FE_test_file_dialog_answer("bad.mtk");
  Click(&TrackEditor.Tracks, "Metatrack");
  ChooseRow("Metatrack", 1);
  ASSERT_NE(TrackEditor.Current, nullptr);
  EXPECT_EQ(M().TrackCount, 2);
  if (quiet_) {
    quiet_->Stop();
    EXPECT_NE(quiet_->Out().find('\a'), std::string::npos);
  }
}

TEST_F(Editor, TrackSaveAndLoadThroughTheMenus) {
  SetTrack(&M().Tracks[2], Samples(6), TRACK_KIND_HELI);
  FE_test_file_dialog_answer("heli.trk");
  Click(&TrackEditor.Tracks, "trk02");
  ChooseRow("Track", 3);  // SAVE
  SetTrack(&M().Tracks[2], {}, 0);
  Click(&TrackEditor.Tracks, "trk02");
  ChooseRow("Track", 1);  // LOAD
  EXPECT_EQ(M().Tracks[2].Count, 6);
  EXPECT_STREQ(TrackWidget(2)->Label, "2 : HELI");
  // A file of another level is refused and the track stays.
  std::vector<uint8_t> b;
  GD_write_track({TRACK_KIND_TANK | 3u, "x", nullptr, 0}, &b);
  ASSERT_EQ(GD_save((std::string(dir_.File("bin")) + "/other.trk").c_str(), b), 0);
  FE_test_file_dialog_answer("other.trk");
  Click(&TrackEditor.Tracks, "trk02");
  ChooseRow("Track", 1);
  EXPECT_EQ(M().Tracks[2].Count, 6);
}

TEST_F(Editor, ActorsFindTheirPartsAndTheRotorTurns) {
  TrackRecord heli{}, tank{};
  heli.KindLevel = TRACK_KIND_HELI;
  tank.KindLevel = TRACK_KIND_TANK;
  ASSERT_EQ(TrackCreateActor(&heli, 0), 1);
  ASSERT_EQ(TrackCreateActor(&tank, 0), 1);
  RX_OBI *h = GameInstanceLive(heli.Object, heli.ObjectId);
  ASSERT_NE(h, nullptr);
  EXPECT_NE(tank.Tank.Turret, nullptr);
  EXPECT_NE(tank.Tank.Barrel, nullptr);
  RX_OBI *rotor = nullptr;
  ASSERT_EQ(RX_obi_find_child(h, ".../hblade", &rotor), 0);
  ASSERT_NE(rotor, nullptr);
  // 1 rad a frame, kept within -pi..pi.
  const float want[] = {1.0f, 2.0f, 3.0f, 4.0f - 6.2831855f};
  for (float y : want) {
    TrackActorUpdate(&heli, 0);
    float r[3];
    RX_obi_inq_rotation(rotor, r);
    EXPECT_NEAR(r[1], y, 1e-5f);
  }
  // Recording a helicopter turns nothing; a track of no kind makes no actor.
  TrackActorUpdate(&heli, 1);
  float r[3];
  RX_obi_inq_rotation(rotor, r);
  EXPECT_NEAR(r[1], 4.0f - 6.2831855f, 1e-5f);
  TrackRecord none{};
  EXPECT_EQ(TrackCreateActor(&none, 0), 1);
  EXPECT_EQ(none.Object, nullptr);
}

// The TANK actor records the player's pose resting on the ground.
TEST_F(Editor, TankTrackIsGluedToTheGround) {
  RX_Geo *ground = nullptr;
  ASSERT_EQ(RX_geo_create(&ground), 0);
  const float quad[2][4][3] = {
      {{-5000, 100, -5000}, {-5000, 100, 5000}, {5000, 100, 5000}, {5000, 100, -5000}},
      {{-5000, 100, -5000}, {5000, 100, -5000}, {5000, 100, 5000}, {-5000, 100, 5000}}};
  for (const auto &poly : quad) {
    RXI_geo_begin(ground);
    for (const auto &v : poly) RXI_geo_add_vertex(ground, v);
    RXI_geo_end(ground);
  }
  RXI_geo_surface_prepare(ground);
  LevelTable[0].Terrain = ground;
  TrackRecord t{};
  t.KindLevel = TRACK_KIND_TANK;
  PlayerState.Position[0] = 10;
  PlayerState.Position[1] = 900;
  PlayerState.Position[2] = -20;
  ASSERT_EQ(TrackRecordSample(&t), 1);
  EXPECT_FLOAT_EQ(t.Samples[0].Position[1], 100.0f);
  EXPECT_FLOAT_EQ(t.Samples[0].Position[0], 10.0f);
  TrackFree(&t);
  LevelTable[0].Terrain = nullptr;
  RX_geo_delete(ground);
}

TEST_F(Editor, EmptyTransitMetatrackAdvancesOnTheNextFrame) {
  FreeLevelMetatracks(0);
  std::vector<GD_TrackSample> s(2, GD_TrackSample{{7, 8, 9}, {0, 0, 0}, 0});
  const GD_Track empty[1] = {{TRACK_KIND_PLAYER, "e", nullptr, 0}};
  const GD_Track full[1] = {{TRACK_KIND_PLAYER, "f", s.data(), 2}};
  std::vector<uint8_t> b;
  GD_write_metatrack(0, "a", empty, 1, &b);
  ASSERT_EQ(GD_save(dir_.File("track/PRATRK00.mtk").c_str(), b), 0);
  b.clear();
  GD_write_metatrack(0, "b", full, 1, &b);
  ASSERT_EQ(GD_save(dir_.File("track/PRATRK01.mtk").c_str(), b), 0);
  ASSERT_EQ(LoadLevelMetatracks(0), 1);
  ASSERT_EQ(LevelTable[0].MetatrackCount, 2);
  TransitReset();
  EXPECT_EQ(InitPlayLevel(0), 1);
  krv_test::FakeClock clock(0);
  PLAT_clock_set_auto_step(PLAT_CLOCK_FREQUENCY / 100);
  struct Step {
    int current;
    float x;
  };
  const Step steps[] = {{0, 0}, {1, 7}, {1, 7}, {1, 7}, {0, 7}, {1, 7}};
  PlayerState.Position[0] = 0;
  for (const Step &st : steps) {
    ASSERT_EQ(PlayTransit(0), 1);
    EXPECT_EQ(LevelTable[0].CurrentMetatrack, st.current);
    EXPECT_FLOAT_EQ(PlayerState.Position[0], st.x);
  }
  PLAT_clock_set_auto_step(0);
  TransitReset();
  EXPECT_EQ(PlayTransit(1), 0);  // no metatracks: nothing
}

}  // namespace

namespace {

// The trail instances of the main scene, by name.
std::vector<std::pair<std::string, RX_OBI *>> SceneTrails() {
  std::vector<std::pair<std::string, RX_OBI *>> out;
  RX_OBI *obi = nullptr;
  for (RX_scn_inq_first_object(MainScene, &obi); obi; RX_scn_inq_next_object(MainScene, obi, &obi)) {
    if (!TrailObjectOf(obi)) continue;
    char name[256] = "";
    RX_obi_inq_name(obi, name);
    out.emplace_back(name, obi);
  }
  return out;
}

}  // namespace

// An F22 actor leaves two trails from its wing tips: "TRAIL_L" and
// "TRAIL_R", 11 entries long, no width, the plane's colour, both following
// the plane; no trail is left unconfigured, and a reused actor adds none.
TEST_F(Editor, F22ActorGetsItsTwoNamedTrails) {
  RX_OBD *trl = nullptr;
  RX_obd_open("TRL", &trl);
  RX_obd_close(trl);
  TrackRecord f22{};
  f22.KindLevel = TRACK_KIND_F22;
  ASSERT_EQ(TrackCreateActor(&f22, 0), 1);
  RX_OBI *plane = GameInstanceLive(f22.Object, f22.ObjectId);
  ASSERT_NE(plane, nullptr);
  auto trails = SceneTrails();
  ASSERT_EQ(trails.size(), 2u);
  struct Want {
    const char *name;
    float offset[3];
  } want[] = {{"TRAIL_L", {18, -6, 150}}, {"TRAIL_R", {-18, -6, 150}}};
  for (size_t i = 0; i < 2; i++) {
    SCOPED_TRACE(want[i].name);
    EXPECT_EQ(trails[i].first, want[i].name);
    const TrailObject *t = TrailObjectOf(trails[i].second);
    EXPECT_EQ(GameInstanceLive(t->object, t->object_id), plane);
    EXPECT_EQ(t->state.length, 11);
    EXPECT_EQ(t->state.half_width, 0.0f);
    for (int k = 0; k < 3; k++) EXPECT_EQ(t->state.offset[k], want[i].offset[k]);
    const float colour[4] = {1.0f, 0.9f, 1.0f, 1.0f};
    for (int k = 0; k < 4; k++) EXPECT_EQ(t->state.colour[k], colour[k]);
  }
  ASSERT_EQ(TrackCreateActor(&f22, 1), 1);
  EXPECT_EQ(SceneTrails().size(), 2u);
  // The trails leave as a level's reset removes them, their records with them.
  for (const auto &trail : SceneTrails()) TrailDelete(trail.second);
  EXPECT_TRUE(SceneTrails().empty());
}
