// Prairie's world objects: trees and their shadows grouped by grid cell,
// the scatter groups, the circling blimp, the train, the sound triggers,
// the village's hidden launchers, the units and the house's smoke.

#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "fe_anis.h"
#include "fe_fx_public.h"
#include "fe_public.h"
#include "g_collide.h"
#include "g_common.h"
#include "g_file.h"
#include "g_registry.h"
#include "g_scene.h"
#include "g_trigger.h"
#include "game_public.h"
#include "game_start_public.h"
#include "lvl_public.h"
#include "prairie_local.h"
#include "prairie_needs.h"
#include "prairie_public.h"
#include "r_public.h"
#include "rx_db_public.h"
#include "rx_smo_public.h"
#include "svc_public.h"

// Places the level's trees, masts and finish marker, starts its moving scenery, and arms the
// village's hidden launchers. Trees from the fixed table wait in PrairieTrees until
// GroupTreesByCell hangs them under one parent per grid cell; scattered trees get their own parent
// at once and skip that table. The train, blimp and cloud then run from callbacks that work out
// their motion from GameClock and stand still under PauseFlag. The launchers and the house's smoke
// are found again by their registry names, so those strings must match wherever they are used.
RX_OBI *PrairieTrees[PRAIRIE_TREE_SLOTS];
// Counts slots handed out, including ones GroupTreesByCell has since set to null; only its reset
// branch lowers it, so readers must skip null slots.
int PrairieTreeCount;

namespace {

// A tree, tower or mast: x, z, scale across, scale up, shadow, definition.
struct TreeRow {
  float x, z, sx, sy;
  int shadow;
  const char *name;
  int above;  // placed when the detail level is above this (-1: always)
};
const TreeRow kTrees[] = {
    {29500, 2400, 1.0f, 1.0f, 1, "TREE", -1},      {28800, 300, 1.2f, 1.1f, 1, "TREE015A", -1},
    {27400, -1500, 1.0f, 1.3f, 1, "TREE009B", -1}, {25500, 800, 0.9f, 1.0f, 1, "TREE", -1},
    {5200, -18600, 1.1f, 1.2f, 1, "TREE015A", -1}, {3600, -18900, 1.0f, 1.0f, 1, "TREE", -1},
    {4900, -20500, 1.0f, 1.1f, 1, "TREE009B", -1}, {15500, -23600, 1.2f, 1.2f, 1, "TREE015A", -1},
    {9900, -4900, 1.0f, 1.0f, 1, "TREE", -1},     {20000, -9000, 1.0f, 1.0f, 0, "TOWER", -1},
    {12000, -12000, 1.0f, 1.0f, 0, "TOWER", -1},  {-4000, -8000, 1.0f, 1.0f, 0, "TOWER", -1},
    // The trees that the detail level adds, some only above 1, 2 or 3.
    {30200, -3000, 1.1f, 1.0f, 1, "TREE", 0},     {26500, -6500, 1.0f, 1.2f, 1, "TREE015A", 1},
    {22500, 1500, 1.0f, 1.0f, 1, "TREE009B", 2},  {18500, -2500, 1.1f, 1.2f, 1, "TREE", 3},
};
// The masts: x, y, z.
const float kMasts[3][3] = {{25665, -400, -9855}, {10166, -150, -25621}, {-6698, -364, -1965}};

// The finish marker.
const float kFinish[3] = {236, -1700, -21860};

// Scatter groups: x, z, scale, definition, count. The table makes 80.
struct ScatterRow {
  float x, z, scale;
  const char *name;
  int count;
};
// Nothing here is random, so a row gives the same group centre on each load. Row 9 is column 1,
// row 1: x = -8000 + 5000 + 333 = -2667, z = -27500 + 3800 + 477 = -23223, scale 0.9, "TREE", 10
// trees.
ScatterRow scatter_row(int i) {
  // Spread over the fields, away from the start: a fixed pattern of the
  // level's data, eight columns by ten rows.
  static const char *const kinds[3] = {"TREE", "TREE015A", "TREE009B"};
  ScatterRow r;
  r.x = -8000.0f + float(i % 8) * 5000.0f + float((i * 37) % 900);
  r.z = -27500.0f + float(i / 8) * 3800.0f + float((i * 53) % 700);
  r.scale = 0.9f + float(i % 3) * 0.15f;
  r.name = kinds[i % 3];
  r.count = i % 7 == 0 ? 6 : 10;
  return r;
}
constexpr int PRAIRIE_SCATTERS = 80;

void add_to_main(RX_OBI *obi) {
  if (obi && MainScene) RX_scn_add_object(MainScene, obi);
}

// Makes an object whose job is to run a callback. On null the data was not taken over, so the
// caller still has to free it, as StartTrain does.
RX_OBI *carrier(RX_ObiCallbackFn fn, void *data, int size) {
  RX_OBI *obi = nullptr;
  if (RX_obi_instance_by_name("HUD3D", &obi) != 0 || !obi) return nullptr;
  if (data) RX_obi_set_callback_data(obi, size, data);
  RX_obi_set_callback(obi, fn);
  RX_obi_set_user_tag(obi, GAME_TAG_NOT_SOLID);
  add_to_main(obi);
  return obi;
}

float ground_at(float x, float z) {
  float p[3] = {x, 0.0f, z};
  return PlaceOnGround(p, 0.0f);
}

// The train: its two objects and the start of its pass.
struct TrainState {
  double Header;
  RX_OBI *Train;
  RX_OBI *Lights;
  float Start;
  // Latch for the sound, since the train spends several frames inside the stretch that triggers
  // it.
  int Played;
};

}  // namespace

int PrairieHasDefinition(const char *name) {
  RX_OBD *d = nullptr;
  return RX_obd_inq_by_name(name, &d) == 0 && d;
}

int PrairieTrainCallback(RX_OBI *carrier_obi, void *data) {
  auto *s = static_cast<TrainState *>(data);
  if (!s || PauseFlag) return 0;
  // Position comes from the time since the start, not from frame steps: 3300 units a second, so
  // the sound's stretch begins after about 1.06 s and the pass ends after about 4.5 s.
  float x = (GameClock - s->Start) * 3300.0f;
  for (RX_OBI *o : {s->Train, s->Lights})
    if (o) {
      float t[3] = {0, 0, 0};
      RX_obi_inq_position(o, t);
      RX_obi_set_position(o, x, t[1], t[2]);
    }
  if (x > 3500.0f && x < 5000.0f && !s->Played) {
    static const float at[3] = {29986, -794, 1210};
    PlaySoundAt("TRAIN00", at, 5);
    s->Played = 1;
  }
  // The train and its lights are children of T, not of the carrier, so they are switched off here
  // separately; removing the carrier alone would leave them standing at the end of the track.
  if (x > 15000.0f) {
    for (RX_OBI *o : {s->Train, s->Lights})
      if (o) RX_obi_set_state(o, 0);
    RemoveObject(carrier_obi);
  }
  return 0;
}

namespace {

// Searches below the first object named "T" only; the result is null when there is no such object
// or the path finds nothing, and callers must test for it.
RX_OBI *t_child(const char *path) {
  RX_OBI *obi = nullptr;
  for (RX_obi_inq_first(&obi); obi; RX_obi_inq_next(obi, &obi)) {
    char n[RX_NAME_SIZE] = "";
    RX_obi_inq_name(obi, n);
    if (std::strcmp(n, "T")) continue;
    RX_OBI *child = nullptr;
    RX_obi_find_child(obi, path, &child);
    return child;
  }
  return nullptr;
}

}  // namespace

// The box is read as min x at 0, min z at 2, max x at 3 and max z at 5; the heights at 1 and 4 are
// ignored. A null box or n of 0 empties the table instead of grouping. A box 30000 wide with n = 3
// gives cells 10000 wide.
int GroupTreesByCell(const float *box, int n) {
  if (!box || n <= 0) {
    std::memset(PrairieTrees, 0, sizeof PrairieTrees);
    PrairieTreeCount = 0;
    return 0;
  }
  const float w = (box[3] - box[0]) / float(n), d = (box[5] - box[2]) / float(n);
  for (int i = 0; i < n; i++)
    for (int j = 0; j < n; j++) {
      const float x0 = box[0] + float(j) * w, x1 = x0 + w;
      const float z0 = box[2] + float(i) * d, z1 = z0 + d;
      RX_OBI *group = nullptr;
      for (int k = 0; k < PrairieTreeCount; k++) {
        RX_OBI *tree = PrairieTrees[k];
        if (!tree) continue;
        float t[3] = {0, 0, 0};
        RX_obi_inq_position(tree, t);
        // Both edges count as inside, so a tree on a shared edge fits two cells; the first one
        // visited takes it, because its slot is then null. Trees outside the box stay in the
        // table.
        if (t[0] < x0 || t[0] > x1 || t[2] < z0 || t[2] > z1) continue;
        if (!group) {
          // Made at the first tree found, so empty cells cost no object.
          group = CreateSceneObject("HUD3D");
          if (!group) return 0;
          RX_obi_set_name(group, "TREE_DUMMY");
          RX_obi_set_sort_class(group, 200);
        }
        RX_obi_attach_child(group, tree);
        PrairieTrees[k] = nullptr;
      }
      if (group) SetZoneMaskTree(group);
    }
  return 1;
}

namespace {

// A tree with its shadow. In Falls (level 3) every tree stands at 0; in
// Canyon (level 2) a pair stands at its fixed height whatever the ground
// under it, while a single tree keeps the ground's height.
int tree_pair(float x, float z, float sx, float sy, int shadow, const char *name,
              RX_OBI **tree_out, RX_OBI **shadow_out, int pair) {
  if (tree_out) *tree_out = nullptr;
  if (shadow_out) *shadow_out = nullptr;
  float p[3] = {x, 0.0f, z};
  PlaceOnGround(p, 0.0f);
  if (CurrentLevel == 3) p[1] = 0.0f;
  if (CurrentLevel == 2 && pair) p[1] = PRAIRIE_CANYON_TREE_HEIGHT;
  RX_OBI *tree = nullptr;
  if (RX_obi_instance_by_name(name, &tree) != 0 || !tree) return 0;
  RX_obi_set_position(tree, p[0], p[1], p[2]);
  RX_obi_set_scale(tree, sx, sy, sx);
  if (std::strcmp(name, "TOWER")) RX_obi_set_draw_callback(tree, FacePlayerCallback);
  add_to_main(tree);
  if (tree_out) *tree_out = tree;
  // Only level 0 gets shadows, whatever the caller asks for, so shadow_out can stay null even with
  // shadow set.
  if (shadow && CurrentLevel == 0) {
    RX_OBI *s = nullptr;
    if (RX_obi_instance_by_name("TREESHAD", &s) == 0 && s) {
      // Tilted to the slope: the ground 460 along x and 30 back along z.
      float dx = ground_at(x + 460.0f, z) - p[1];
      float dz = ground_at(x, z - 30.0f) - p[1];
      RX_obi_set_position(s, p[0], p[1] + 5.0f, p[2]);
      RX_obi_set_scale(s, 1.4f * sy, sy, sx);
      // Height differences become angles: ground 46 higher at 460 along x gives atan(0.1), about
      // 0.1 radians around z. Flat ground gives no tilt.
      RX_obi_set_rotation(s, std::atan2(dz, 30.0f), 0.0f, std::atan2(dx, 460.0f));
      RX_obi_set_user_tag(s, GAME_TAG_NOT_SOLID);
      add_to_main(s);
      if (shadow_out) *shadow_out = s;
    }
  }
  return 1;
}

}  // namespace

int CreateTreePair(float x, float z, float sx, float sy, int shadow, const char *name,
                   RX_OBI **tree_out, RX_OBI **shadow_out) {
  return tree_pair(x, z, sx, sy, shadow, name, tree_out, shadow_out, 1);
}

RX_OBI *CreateTree(float x, float z, float sx, float sy, int shadow, const char *name,
                   int register_it) {
  RX_OBI *tree = nullptr;
  tree_pair(x, z, sx, sy, shadow, name, &tree, nullptr, 0);
  // With the table full the tree still stands in the scene and is returned; it just is not grouped
  // by cell.
  if (tree && register_it && PrairieTreeCount < PRAIRIE_TREE_SLOTS)
    PrairieTrees[PrairieTreeCount++] = tree;
  return tree;
}

int ScatterTrees(float x, float z, float sx, float sy, int shadow, const char *name, int count) {
  RX_OBI *group = CreateSceneObject("HUD3D");
  if (!group) return 0;
  for (int i = 0; i < count; i++) {
    float tx = x - 800.0f + float(RandomInt(1600));
    float tz = z - 800.0f + float(RandomInt(1600));
    // Width and height are drawn separately, so proportions vary too. A draw of 3 with sx 1.2
    // gives (0.6 + 0.3) * 1.2 = 1.08.
    float ax = (0.6f + float(RandomInt(6)) / 10.0f) * sx;
    float ay = (0.6f + float(RandomInt(6)) / 10.0f) * sy;
    RX_OBI *tree = nullptr, *s = nullptr;
    // The pair form hands back the shadow, so it can join the group with its tree. It also leaves
    // PrairieTrees alone: the 80 scatter rows ask for 752 trees, far more than its 150 slots.
    CreateTreePair(tx, tz, ax, ay, shadow, name, &tree, &s);
    for (RX_OBI *o : {tree, s})
      if (o) RX_obi_attach_child(group, o);
  }
  RX_obi_set_sort_class(group, 200);
  SetZoneMaskTree(group);
  return 1;
}

int PlacePrairieTrees() {
  // The table's last column is compared with the detail level: at level 2 the rows marked -1, 0
  // and 1 pass, 14 of the 16 trees.
  for (const TreeRow &t : kTrees)
    if (EffectsDetailLevel > t.above) CreateTree(t.x, t.z, t.sx, t.sy, t.shadow, t.name, 1);
  // The finish marker by the church, where the portal ring will take the
  // player out.
  if (RX_OBI *fini = CreateSceneObject(PrairieHasDefinition("FINI") ? "FINI" : "HUD3D")) {
    // The name is set by hand because the fallback object comes from another definition; a search
    // for "FINI" finds the marker either way.
    RX_obi_set_name(fini, "FINI");
    RX_obi_set_position(fini, kFinish[0], kFinish[1], kFinish[2]);
    RX_obi_set_user_tag(fini, GAME_TAG_NOT_SOLID);
    SetZoneMask(fini);
  }
  for (const float *m : kMasts) {
    RX_OBI *mast = nullptr;
    if (RX_obi_instance_by_name("RADIO", &mast) != 0 || !mast) continue;
    RX_obi_set_position(mast, m[0], m[1], m[2]);
    add_to_main(mast);
    SetZoneMask(mast);
  }
  for (int i = 0; i < PRAIRIE_SCATTERS; i++) {
    ScatterRow r = scatter_row(i);
    ScatterTrees(r.x, r.z, r.scale, r.scale, 1, r.name, r.count);
  }
  return 1;
}

int BlimpCallback(RX_OBI *blimp, void *) {
  if (PauseFlag) return 0;
  // One circle of radius 8000 takes 2 pi * 18, about 113 s; the minus sign sets the direction. The
  // quarter turn added to the heading below keeps the blimp along its path.
  float a = GameClock / -18.0f;
  RX_obi_set_position(blimp, 10354.0f + 8000.0f * std::sin(a), 150.0f,
                         -12305.0f + 8000.0f * std::cos(a));
  RX_obi_set_rotation(blimp, 0.0f, a + 1.57075f, 0.0f);
  // Renewed each frame because the blimp keeps moving.
  SetZoneMask(blimp);
  return 0;
}

int StartBlimp() {
  RX_OBI *obi = nullptr;
  for (RX_obi_inq_first(&obi); obi; RX_obi_inq_next(obi, &obi)) {
    char n[RX_NAME_SIZE] = "";
    RX_obi_inq_name(obi, n);
    if (!std::strcmp(n, "BLIMP")) break;
  }
  if (!obi) return 0;
  RX_obi_set_callback(obi, BlimpCallback);
  // Run once by hand so that the blimp is already on its circle before the sound is attached,
  // unless the game is paused.
  BlimpCallback(obi, nullptr);
  if (BillboardMode == 2) LoopSoundOn("INTEL0", obi, 2);
  else if (BillboardMode == 3 || BillboardMode == 4) LoopSoundOn("MMX", obi, 2);
  return 1;
}

int StartTrain() {
  auto *s = static_cast<TrainState *>(R_calloc(1, sizeof(TrainState)));
  if (!s) return 0;
  s->Header = 1e21;
  s->Train = t_child(".../tra");
  s->Lights = t_child(".../tralit");
  s->Start = GameClock;
  // Either of the two parts may be null here; the callback skips a missing one.
  if (!carrier(PrairieTrainCallback, s, int(sizeof *s))) {
    R_free(s);
    return 0;
  }
  return 1;
}

int PlaceBirdCalls() {
  struct Call {
    const char *sound;
    float period;
    float at[3];
  };
  static const Call calls[2] = {{"CORBAC", 5.0f, {9538, -1060, -4238}},
                                {"ROOSTER", 8.0f, {4190, -1378, -18560}}};
  for (const Call &c : calls) {
    TriggerRecord t{};
    t.Type = 1;
    t.Kind = 0x80000000u | 4u;
    t.End = 1000000.0f;
    t.Period = c.period;
    t.Callback = TriggerPlaySound;
    std::snprintf(t.Sound, sizeof t.Sound, "%s", c.sound);
    std::memcpy(t.Point, c.at, sizeof t.Point);
    t.Extent[0] = 4000.0f;
    // Stops at the first trigger that cannot be added; one added before it stays.
    if (!AddTrigger(&t)) return 0;
  }
  return 1;
}

int PlaceKorvateTargets() {
  TriggerRecord t{};
  t.Type = 1;
  t.Kind = 0x80000000u | 4u;
  t.End = 1000000.0f;
  t.Callback = KorvateTargetCallback;
  static const float at[3] = {4079, -1550, -18396};
  std::memcpy(t.Point, at, sizeof t.Point);
  t.Extent[0] = 6000.0f;
  AddTrigger(&t);
  RX_OBI *barn = CreateKorvate(2103, -19696, 75);
  RX_OBI *church = CreateKorvate(4181, -21360, 37);
  if (barn) {
    // Both launchers start switched off and wait under their registry names until wake_launcher
    // takes them up.
    RX_obi_set_state(barn, 0);
    RegisterObject(barn, "BARN_KORVATE", nullptr);
  }
  if (church) {
    RX_obi_set_state(church, 0);
    RegisterObject(church, "CHURCH_KORVATE", nullptr);
  }
  return 1;
}

namespace {

// The building over a hidden launcher blows up and the launcher wakes; with
// the building gone already the launcher goes too.
void wake_launcher(const char *entry_name, const char *building_path) {
  int index = 0;
  RegistryEntry *entry = FindObjectByName(entry_name, &index);
  if (!entry) return;
  // The entry is read before it is unregistered, and the id is checked along with the pointer, so
  // a launcher that is already gone comes back as null.
  RX_OBI *launcher = GameInstanceLive(entry->Object, entry->ObjectId);
  UnregisterObjectAt(index);
  if (RX_OBI *building = t_child(building_path)) {
    ExplodeObject(building, 5, 12, 1, 0);
    if (launcher) RX_obi_set_state(launcher, 1);
  } else if (launcher) {
    RemoveObject(launcher);
  }
}

}  // namespace

// The registry serves as the progress marker: wake_launcher removes the barn's name, so later
// calls pass on to the church. If the barn woke at 40.0, the church follows on the first call
// after 41.5. The result is 1 while work remains and 0 once the church is done.
int KorvateTargetCallback(TriggerRecord *, int) {
  if (!Prairie.BeeperSet) return 1;
  int index = 0;
  if (FindObjectByName("BARN_KORVATE", &index)) {
    wake_launcher("BARN_KORVATE", ".../br1");
    Prairie.BarnWoke = GameClock;
    return 1;
  }
  if (GameClock - Prairie.BarnWoke <= 1.5f) return 1;
  if (!FindObjectByName("CHURCH_KORVATE", &index)) return 1;
  wake_launcher("CHURCH_KORVATE", ".../chu");
  return 0;
}

int CloudSpinCallback(RX_OBI *cloud, void *) {
  if (PauseFlag) return 0;
  float r[3] = {0, 0, 0};
  RX_obi_inq_rotation(cloud, r);
  // Adds to the current angle, so the cloud keeps its starting rotation; at 0.02 radians a second
  // a full turn takes about 314 s.
  RX_obi_set_rotation(cloud, r[0], r[1] + (GameClock - PreviousGameClock) * 0.02f, r[2]);
  return 0;
}

int MomHouseRemoved(RegistryEntry *entry, int index) {
  int smoke_index = 0;
  if (RegistryEntry *smoke = FindObjectByName("MOM_SMOKE", &smoke_index)) {
    RX_OBI *obi = smoke->Object;
    UnregisterObjectAt(smoke_index);
    // Removing a lower entry moves the later ones down by one: with the smoke at 3 and the house
    // at 7, the house is now at 6. Without this step the wrong entry would be unregistered below.
    if (smoke_index < index) index--;
    if (obi) RXU_smk_free(obi);
  }
  (void)entry;
  UnregisterObjectAt(index);
  return 1;
}
