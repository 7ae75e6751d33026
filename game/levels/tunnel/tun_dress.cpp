// The tunnel's segment dressing: by its definition name each laid segment
// gets its machinery. Segments are dressed from the last one back, so a
// counter value c names the (n - c)-th such segment along the course; the
// course holds exactly n of each, so every build brings the counters back
// to 0. Doors here; the rest of the machinery lives with its own module.

#include <cmath>
#include <cstring>
#include <initializer_list>

#include "fe_anis.h"
#include "fe_public.h"
#include "g_math.h"
#include "g_registry.h"
#include "game_public.h"
#include "game_start_public.h"
#include "lvl_public.h"
#include "rx_db_public.h"
#include "rx_public.h"
#include "svc_public.h"
#include "tun_local.h"

// Matches a laid segment's definition name, then moves it, adds objects or sounds, or attaches the
// record and hook that will run it. DressTunnelSegment picks a door's role or a placement row from
// a counter, so the order in which segments arrive decides what each one gets. The door hooks then
// run from their DoorRecord, which holds the start time and the voice. Sprays are registered under
// one shared name so that the flood door can switch them together, and the fan animations are
// loaded, updated and freed as a set.
int SrtDoorCount, EndDoorCount, FanCount, HillCount, BreakableDoorCount, CanCount;

// Rows run in course order: sideways offset a, offset b, then the fan's strength. Fans of the L
// and R kinds ignore the first value.
const float FanPlacement[7][3] = {{0, -900, 4.0f},    {3120, -900, 3.2f}, {3120, -900, 3.0f},
                                  {0, -900, 4.0f},    {0, -900, 4.0f},    {0, -900, 6.0f},
                                  {3120, -900, 3.5f}};
const float HillPlacement[7][2] = {{0, -900},   {0, -900},   {0, 1100},  {0, 500},
                                   {500, -1900}, {-800, 1900}, {100, -1200}};

AnisRecord *FanAnims[3];

namespace {

// Travel of each door half from shut, at 0, to fully open.
constexpr float DOOR_OPEN = 468.00003f;

struct Pose {
  float x, y, z, h;
};

Pose pose_of(RX_OBI *obi) {
  float p[3] = {}, r[3] = {};
  RX_obi_inq_position(obi, p);
  RX_obi_inq_rotation(obi, r);
  return Pose{p[0], p[1], p[2], r[1]};
}

// A placement row (a, b) moves an object from the segment by x += a cos h -
// b sin h, z += -a sin h - b cos h.
void move_by(RX_OBI *obi, float a, float b, float dy) {
  Pose p = pose_of(obi);
  // At heading 0 the hill row {500, -1900} adds 500 to x and 1900 to z, because b is subtracted.
  RX_obi_set_position(obi, p.x + a * std::cos(p.h) - b * std::sin(p.h), p.y + dy,
                      p.z - a * std::sin(p.h) - b * std::cos(p.h));
}

void set_child_y(RX_OBI *obi, const char *path, float y) {
  RX_OBI *child = nullptr;
  if (RX_obi_find_child(obi, path, &child) == 0 && child) RX_obi_set_position_y(child, y);
}

// The two halves part in opposite directions from 0, so one number describes the whole door.
void halves(RX_OBI *obi, float open) {
  set_child_y(obi, ".../dnd", open);
  set_child_y(obi, ".../upd", -open);
}

// A range of 0 leaves the voices at the range they started with.
void play_three(const char *name, const float *at, float range) {
  for (int i = 0; i < 3; i++) {
    int v = PlaySoundAt(name, at, 8);
    if (v >= 0 && range > 0) SetVoiceRange(v, range);
  }
}

// The caller has to keep the returned voice if the loop is ever to be stopped; a negative value
// means there is none.
int loop_at(const char *name, const float *at, int priority, float range) {
  int v = LoopSoundAt(name, at, priority);
  if (v >= 0 && range > 0) SetVoiceRange(v, range);
  return v;
}

DoorRecord *new_door() {
  DoorRecord *d = static_cast<DoorRecord *>(NewGameStateRecord(sizeof(DoorRecord)));
  // Only Voice is set here. The hooks read a Start of 0 as still waiting, so they depend on the
  // record arriving zeroed.
  if (d) d->Voice = -1;
  return d;
}

void proximity_door(RX_OBI *obi, int flood) {
  DoorRecord *d = new_door();
  if (!d) return;
  d->Flood = flood;
  RX_obi_set_user_data(obi, int(sizeof(DoorRecord)), d);
  RX_obi_set_draw_callback(obi, ProximityDoorDraw);
}

}  // namespace

int ProximityDoorDraw(RX_OBI *obi, void *data) {
  DoorRecord *d = static_cast<DoorRecord *>(data);
  if (!obi || !d) return 0;
  const Pose p = pose_of(obi);
  const float at[3] = {p.x, p.y, p.z};
  if (d->Start == 0.0f &&
      FastDistance3(PlayerState.Position[0] - p.x, PlayerState.Position[1] - p.y,
                    PlayerState.Position[2] - p.z) < 5000.0f) {
    // Setting Start closes this block for good, so the flood and the sprays are switched on once.
    d->Start = GameClock;
    if (d->Flood == 1) {
      TunnelWaterHeight = 1.0f;  // the flood starts
      SetSpraysOn(1);
      AnisSetPlaying(TunnelAnims[ANIM_SPR], 1);
    }
    d->Voice = loop_at("DOOR1", at, 8, 70000.0f);
  }
  if (d->Start == 0.0f) return 0;
  // At 50 units a second the door needs 9.36 s to open, however often it is drawn.
  float o = (GameClock - d->Start) * 50.0f;
  if (o > DOOR_OPEN) {
    o = DOOR_OPEN;
    // Clearing Voice makes the closing sound play once, although this branch is reached on every
    // later draw. If the loop never started, the closing sound is skipped too.
    if (d->Voice >= 0) {
      StopVoice(d->Voice);
      d->Voice = -1;
      play_three("DOOR_END", at, 0);
    }
  }
  halves(obi, o);
  return 0;
}

int ClosingDoorFrame(RX_OBI *obi, void *data) {
  DoorRecord *d = static_cast<DoorRecord *>(data);
  // Start has three meanings: 0 waits for the player, a clock time means moving, and -1 means
  // finished.
  if (!obi || !d || d->Start == -1.0f) return 0;
  static const float at[3] = {50415, 500, -257833};
  if (PlayerState.Position[2] < d->LimitZ && d->Start == 0.0f) {
    d->Start = GameClock;
    d->Voice = loop_at("DOOR1", at, 8, 60000.0f);
  }
  if (d->Start == 0.0f) return 0;
  // At 100 units a second the full travel takes 4.68 s.
  float progress = (GameClock - d->Start) * 100.0f;
  if (progress >= DOOR_OPEN) {
    progress = DOOR_OPEN;
    // Start is marked finished before the last placement below, which still runs in this call and
    // leaves the halves exactly at their end.
    d->Start = -1.0f;
    if (d->Voice >= 0) StopVoice(d->Voice);
    d->Voice = -1;
    play_three("DOOR_END", at, 60000.0f);
  }
  // Mode 1 opens and other values close: after 2 s progress is 200, so a closing half still stands
  // 268 from shut.
  halves(obi, d->Mode == 1 ? progress : DOOR_OPEN - progress);
  return 0;
}

int DressTunnelSegment(RX_OBI *obi) {
  if (!obi) return 0;
  char name[RX_NAME_SIZE + 1] = {};
  RX_obi_inq_name(obi, name);
  // This pose is read before anything moves, so the offsets below start from where the segment was
  // laid.
  const Pose p = pose_of(obi);
  if (!std::strcmp(name, "GASTANK")) DressGasTank(obi);
  if (!std::strcmp(name, "CRUSHCON") || !std::strcmp(name, "CRUSHTWO")) {
    RX_obi_set_draw_callback(obi, CrusherDraw);
    const float at[3] = {p.x + 1530.0f * std::cos(p.h) - 2200.0f * std::sin(p.h), p.y - 2300.0f,
                         p.z - 1530.0f * std::sin(p.h) - 2200.0f * std::cos(p.h)};
    LoopSoundAt("PISTON0", at, 2);
  }
  if (!std::strcmp(name, "TSMLSRT")) {
    // c keeps the value from before the step: 19 belongs to the twentieth segment dressed, the
    // first along the course. Values 0 to 16 attach no door.
    const int c = SrtDoorCount;
    SrtDoorCount = (SrtDoorCount + 1) % 20;
    if (c == 19) {
      proximity_door(obi, 1);  // the flood door, the first along the course
    } else if (c == 18) {
      DoorRecord *d = new_door();
      if (d) {
        d->LimitZ = -212521.0f;
        RX_obi_set_callback_data(obi, int(sizeof(DoorRecord)), d);
        RX_obi_set_callback(obi, TwoStageDoorFrame);
      }
      // The door is set open even if no record could be made.
      halves(obi, DOOR_OPEN);
    } else if (c == 17) {
      proximity_door(obi, 0);
    }
  }
  if (!std::strcmp(name, "TSMLEND")) {
    const int c = EndDoorCount;
    EndDoorCount = (EndDoorCount + 1) % 20;
    // The first of these on the course is only set open; it gets no record or hook.
    if (c == 19) {
      halves(obi, DOOR_OPEN);
    } else if (c == 18) {
      DoorRecord *d = new_door();
      if (d) {
        d->LimitZ = -255435.0f;
        d->Mode = 0;
        RX_obi_set_callback_data(obi, int(sizeof(DoorRecord)), d);
        RX_obi_set_callback(obi, ClosingDoorFrame);
      }
      halves(obi, DOOR_OPEN);
    } else if (c == 17) {
      proximity_door(obi, 0);
    }
  }
  if (!std::strcmp(name, "TWAT")) RX_obi_set_user_tag(obi, 0x10000);
  if (!std::strcmp(name, "TDWNGEAR")) {
    // The offset spreads the two gears across the segment. At heading 0 difficulty 2 puts them at
    // x offsets -198 and 3258, while the default case gives 324 and 2736.
    const float off = OptionDifficulty == 2.0f ? -210.0f : OptionDifficulty == 1.5f ? 30.0f : 80.0f;
    const float rot[3] = {0, p.h, 0};
    const float g1[3] = {p.x - 300.0f * std::sin(p.h) + 1.8f * (off + 100.0f) * std::cos(p.h),
                         p.y - 4014.0f,
                         p.z - 300.0f * std::cos(p.h) - 1.8f * (off + 100.0f) * std::sin(p.h)};
    const float g2[3] = {p.x - 3000.0f * std::sin(p.h) + 1.8f * (1600.0f - off) * std::cos(p.h),
                         p.y - 4014.0f,
                         p.z - 3000.0f * std::cos(p.h) - 1.8f * (1600.0f - off) * std::sin(p.h)};
    for (const float *g : {g1, g2})
      if (RX_OBI *gear = CreateGear(g, rot, 10, 1.0f, 1.0f, -0.09f)) RX_obi_set_sort_class(gear, 90);
  }
  if (!std::strcmp(name, "TFANL") || !std::strcmp(name, "TFANR") || !std::strcmp(name, "TFANU") ||
      !std::strcmp(name, "TFAND")) {
    // The last fan on the course is dressed first and takes row 6. The counter wraps at 7, which
    // keeps k within 0 to 6.
    const int k = 6 - FanCount;
    const bool side = name[4] == 'L' || name[4] == 'R';
    if (side) {
      const float b = FanPlacement[k][1];
      // Side fans use only the b offset and are also lowered by 816.
      RX_obi_set_position(obi, p.x - b * std::sin(p.h), p.y - 816.00006f, p.z - b * std::cos(p.h));
    } else {
      move_by(obi, FanPlacement[k][0], FanPlacement[k][1], 0);
    }
    FanRecord *f = static_cast<FanRecord *>(NewGameStateRecord(sizeof(FanRecord)));
    // The name's fifth letter gives the kind: U is 1, D is 2, L is 3 and R is 4.
    f->Kind = name[4] == 'U' ? 1 : name[4] == 'D' ? 2 : name[4] == 'L' ? 3 : 4;
    RX_obi_find_child(obi, ".../fan", &f->Blade);
    f->Strength = FanPlacement[k][2];
    RX_obi_set_callback_data(obi, int(sizeof(FanRecord)), f);
    RX_obi_set_callback(obi, FanFrame);
    RX_obi_set_sort_class(obi, 120);
    float at[3];
    // The position is read again because the fan has moved since p was taken, and the sound
    // belongs at the new place.
    RX_obi_inq_position(obi, at);
    LoopSoundAt("FAN", at, 2);
    FanCount = (FanCount + 1) % 7;
  }
  if (!std::strcmp(name, "TSMLSPRAY")) {
    // SetSprayHeight and SetSpraysOn find the segment by this registered name, not by its
    // definition name.
    RegisterObject(obi, "WAT_SPRAY", nullptr);
    RX_obi_set_user_tag(obi, 0x10000);
    RX_obi_set_state(obi, 0);
    RX_obi_set_sort_class(obi, 110);
    const float at[3] = {p.x, p.y + 1000.0f, p.z};
    LoopSoundAt("SPRAY", at, 5);
  }
  if (!std::strcmp(name, "TDWNDOOR")) {
    // The flag is true only when the counter is 5, for the sixth door dressed, which is the first
    // along the course.
    DressBreakableDoor(obi, 5 - BreakableDoorCount == 0);
    BreakableDoorCount = (BreakableDoorCount + 1) % 6;
  }
  if (!std::strcmp(name, "TUNL2CAN")) {
    // The counter is turned round so that the can's row follows course order: the first can
    // dressed takes row 2.
    PlaceCanGun(obi, 2 - CanCount);
    CanCount = (CanCount + 1) % 3;
  }
  if (!std::strcmp(name, "HILLRT") || !std::strcmp(name, "HILLLT")) {
    const int k = 6 - HillCount;
    move_by(obi, HillPlacement[k][0], HillPlacement[k][1], 0);
    HillCount = (HillCount + 1) % 7;
  }
  if (!std::strcmp(name, "TPIPE")) DressPipe(obi);
  if (!std::strcmp(name, "TWAREH")) {
    DressCrane(obi);
    // The second door pair starts open because CraneFrame shuts it behind the player; the first
    // pair is left alone, as CraneFrame opens it from 0.
    set_child_y(obi, ".../dndoor2", DOOR_OPEN);
    set_child_y(obi, ".../updoor2", -DOOR_OPEN);
  }
  if (!std::strcmp(name, "TROCKETS") || !std::strcmp(name, "TROCKETE")) {
    RX_obi_set_user_tag(obi, 0x10000);
    RX_obi_set_sort_class(obi, 8000);
  }
  if (!std::strcmp(name, "TDWNPIT2")) DressLava(obi);
  return 1;
}

int SetSprayHeight(float height) {
  // The search begins at -1 and carries its place in index, so the loop walks through each entry
  // of that name.
  int index = -1;
  for (RegistryEntry *e = FindObjectByNameNext("WAT_SPRAY", &index); e;
       e = FindObjectByNameNext("WAT_SPRAY", &index))
    if (e->Object) set_child_y(e->Object, ".../splash", height);
  return 1;
}

int SetSpraysOn(int on) {
  int index = -1;
  for (RegistryEntry *e = FindObjectByNameNext("WAT_SPRAY", &index); e;
       e = FindObjectByNameNext("WAT_SPRAY", &index))
    if (e->Object) RX_obi_set_draw_state(e->Object, on);
  return 1;
}

int ImportGear() { return RX_obd_import("import file=gear10.flt name=GEAR10"); }
int FreeGear() { return FreeObjectDef("GEAR10"); }

int LoadFanAnims() {
  static const char *const kFiles[3][2] = {
      {"FAN000", "FAN.t97"}, {"FNA000", "FNA.t97"}, {"FCA000", "FCA.t97"}};
  for (int i = 0; i < 3; i++) {
    // The old pointer is dropped, not freed, so FreeFanAnims has to run before a second load.
    FanAnims[i] = nullptr;
    AnisLoad(&FanAnims[i], kFiles[i][0], kFiles[i][1]);
  }
  for (int i = 0; i < 2; i++) {
    AnisSetRate(FanAnims[i], 30.0f);
    AnisSetPlaying(FanAnims[i], 1);
  }
  // The third animation gets half the rate and, unlike the first two, is not started here.
  AnisSetRate(FanAnims[2], 15.0f);
  return 1;
}

int FreeFanAnims() {
  // The reference lets the null reach the array itself, so no freed record stays listed there.
  for (AnisRecord *&a : FanAnims) {
    AnisFree(a);
    a = nullptr;
  }
  return 1;
}

int UpdateFanAnims() {
  for (AnisRecord *a : FanAnims) AnisUpdate(a);
  return 1;
}
