// The HUD's 3D half: the model NEW_HUD3D in front of the viewer, its parts,
// its colour slots and its layouts, built once by InitHud3D.

#include <cstdio>

#include "fe_hud_groups.h"
#include "fe_hud_local.h"
#include "fe_hud_public.h"
#include "fe_public.h"
#include "fe_radar.h"
#include "fe_switch_public.h"
#include "game_public.h"
#include "game_start_public.h"
#include "lvl_public.h"
#include "rx_db_public.h"

namespace {

// Builds the 3D model, keeps a state record with its parts and switches those parts per layout.
// InitHud3D builds only when HudStateRecord finds no live record. The build fills the colour
// slots, looks up the parts, and hangs the record and UpdateHud3D on the instance. Later calls
// reach the record through the kept instance and its id, so it is found only while the instance
// lives. ReleaseHud3D undoes the build and forgets both.
constexpr int HUD_SORT_CLASS = 100000;
constexpr int HUD3D_RANK = 4;
constexpr int HUD3D_TAG = 0x90000;
constexpr float HUD_SEGMENT_ALPHA = 1.05f;

// Read through GameInstanceLive together with the id below, and cleared together on release.
RX_OBI *hud_instance;
uint32_t hud_instance_id;

struct HudPartPath {
  RX_OBI *HudState::*member;
  const char *path;
};

// Some members share a path, such as compass_ring and compass, and get the result of the same
// search.
const HudPartPath hud_paths[] = {
    {&HudState::compass_ring, ".../compass"}, {&HudState::letter_n, ".../n"},
    {&HudState::letter_w, ".../w"},           {&HudState::letter_s, ".../s"},
    {&HudState::letter_e, ".../e"},           {&HudState::throttle_needle, ".../throt"},
    {&HudState::speed_needle, ".../speed"},   {&HudState::compass, ".../compass"},
    {&HudState::misc, ".../misc"},            {&HudState::left, ".../left"},
    {&HudState::right, ".../right"},          {&HudState::throt, ".../throt"},
    {&HudState::speed, ".../speed"},          {&HudState::cross, ".../cross"},
    {&HudState::cross2, ".../cross2"},
};

// The parts each layout switches on, from layout 1 up; a layout also
// switches on those of the layouts below it.
struct HudLayoutPart {
  int layout;
  RX_OBI *HudState::*member;
};
// Layout 2, for example, switches on cross, compass and cross2.
const HudLayoutPart hud_layout_parts[] = {
    {1, &HudState::cross},  {2, &HudState::compass}, {2, &HudState::cross2},
    {3, &HudState::left},   {3, &HudState::right},   {3, &HudState::misc},
    {3, &HudState::throt},  {3, &HudState::speed},
};

// A part that is not found becomes null, which ApplyHudLayout skips.
RX_OBI *hud_find(RX_OBI *root, const char *path) {
  RX_OBI *part = nullptr;
  return RX_obi_find_child(root, path, &part) == 0 ? part : nullptr;
}

// The segments green, the red mark red, the frames at their rest alphas.
void hud_initial_colours() {
  for (int i = 0; i < HUD_PANEL_FACE_COUNT; i++) {
    HudFaceRole role = HUD_PANEL_FACES[i].role;
    if (role == HUD_FACE_SEGMENT || role == HUD_FACE_REVERSE)
      HudGroupRgba(HudFaceGroup(i).slot, 0.5f, 1.0f, 0.0f, HUD_SEGMENT_ALPHA);
  }
  // Sets the colour of the red mark; its alpha is raised from 1.05 to 1.2 by the last line.
  HudGroupRgba(HudFaceGroup(HUD_THROTTLE_RED).slot, 1.0f, 0.0f, 0.0f, HUD_SEGMENT_ALPHA);
  // HudGroupAlpha writes the fourth float only, so the frames keep the colours of the model's own
  // lists.
  static const float throttle_frames[4] = {0.45f, 0.7f, 0.95f, 0.7f};
  for (int i = 0; i < 4; i++)
    HudGroupAlpha(HudFaceGroup(HUD_THROTTLE_FRAMES[i]).slot, throttle_frames[i]);
  for (int f : HUD_ENERGY_FRAMES) HudGroupAlpha(HudFaceGroup(f).slot, 0.95f);
  HudGroupAlpha(HudFaceGroup(HUD_THROTTLE_RED).slot, 1.2f);
}

// A failure returns -1, which InitHud3D ignores, so the rest of the HUD still starts.
int hud_build_model() {
  RX_OBD *def = nullptr;
  if (RX_obd_inq_by_name("NEW_HUD3D", &def) != 0 || !def) {
    GAME_not_built("HUD: the model NEW_HUD3D is not loaded, only the 2D overlay is drawn");
    return -1;
  }
  RX_OBI *obi = nullptr;
  if (RX_obi_instance(def, &obi) != 0 || !obi) return -1;
  RX_obi_set_name(obi, "NEW_HUD3D");
  RX_obi_set_sort_class(obi, HUD_SORT_CLASS);
  RX_obi_set_sort_rank(obi, HUD3D_RANK);
  RX_obi_set_draw_state(obi, 1);
  RX_obi_set_alpha_state(obi, 1);
  if (MainScene) RX_scn_add_object(MainScene, obi);
  RX_obi_set_user_tag(obi, HUD3D_TAG);
  // HudSlotsFill appends, so old slots go first. Left before right fixes the numbering: with n
  // slots on the left, the right panel starts at slot n. The initial colours need these slots
  // filled.
  HudSlotsClear();
  HudSlotsFill(hud_find(obi, ".../left"));
  HudSlotsFill(hud_find(obi, ".../right"));
  auto *state = static_cast<HudState *>(NewGameStateRecord(sizeof(HudState)));
  if (!state) return -1;
  for (const HudPartPath &p : hud_paths) state->*p.member = hud_find(obi, p.path);
  hud_initial_colours();
  // Attached before the callback, so UpdateHud3D has its record from the first call.
  RX_obi_set_callback_data(obi, int(sizeof(HudState)), state);
  RX_obi_set_callback(obi, UpdateHud3D);
  GameKeepInstance(&hud_instance, &hud_instance_id, obi);
  return 0;
}

}  // namespace

HudState *HudStateRecord() {
  RX_OBI *obi = GameInstanceLive(hud_instance, hud_instance_id);
  if (!obi) return nullptr;
  int size = 0;
  void *data = nullptr;
  if (RX_obi_inq_callback_data(obi, &size, &data) != 0 || !IsGameStateRecord(data)) return nullptr;
  return static_cast<HudState *>(data);
}

int InitHud3D() {
  GAME_trace("InitHud3D");
  if (DebugPrints) std::printf("InitHud3D\n");
  // A second call while the model lives keeps it and only sets up the rest again.
  if (!HudStateRecord()) hud_build_model();
  InitTeleInfoWindow();
  InitHud2D();
  ClearTargetLists();
  ApplyHudLayout();
  return 0;
}

int ApplyHudLayout() {
  HudState *s = HudStateRecord();
  if (!s) return 0;
  if (!HudShown) {
    for (const HudLayoutPart &p : hud_layout_parts)
      if (RX_OBI *part = s->*p.member) RX_obi_set_draw_state(part, 0);
    return 0;
  }
  int layout = GetHudLayout();
  // This branch only switches parts on, and a layout above 3 matches none; parts go off in the
  // hidden branch.
  for (const HudLayoutPart &p : hud_layout_parts)
    if (layout >= p.layout && layout <= 3)
      if (RX_OBI *part = s->*p.member) RX_obi_set_draw_state(part, 1);
  return 0;
}

int ReleaseHud3D() {
  RX_OBI *obi = GameInstanceLive(hud_instance, hud_instance_id);
  // Without a live kept instance, one is looked up by name.
  if (!obi) RX_obi_inq_by_name("NEW_HUD3D", &obi);
  if (obi) RemoveObject(obi);
  hud_instance = nullptr;
  hud_instance_id = 0;
  // The slots point into the model's display lists, so they are dropped before the definition is
  // freed.
  HudSlotsClear();
  return FreeObjectDef("NEW_HUD3D");
}

int FreeHudModel() { return ReleaseHud3D(); }
