#include <gtest/gtest.h>

#include <cstring>

#include "fe_public.h"
#include "g_registry.h"
#include "g_trigger.h"
#include "game_public.h"
#include "game_start_public.h"
#include "game_test_support.h"
#include "krv_testing.h"
#include "lvl_public.h"
#include "r_public.h"
#include "rx_db_public.h"
#include "rx_smo_public.h"

namespace {

class Registry_ : public ::testing::Test {
 protected:
  void SetUp() override {
    game_test::StartToolkit();
    plain_ = Define("PLAIN", 0);
    GameClock = PreviousGameClock = 0.0f;
    MissionStartTime = 0.0f;
    PlayerState = PlayerStateRecord{};
  }
  void TearDown() override {
    ResetLevelScene();
    EXPECT_EQ(TriggerCount, 0);
    EXPECT_EQ(RegistryCount, 0);
    GameClock = PreviousGameClock = 0.0f;
    game_test::StopToolkit();
  }
  static RX_OBD *Define(const char *name, int user_size) {
    RX_OBD *d = nullptr;
    EXPECT_EQ(RX_obd_open(name, &d), 0);
    RX_obd_close(d);
    if (user_size) RX_obd_set_user_data(d, user_size, nullptr);
    return d;
  }
  RX_OBI *Instance(RX_OBD *d = nullptr) {
    RX_OBI *o = nullptr;
    EXPECT_EQ(RX_obi_instance(d ? d : plain_, &o), 0);
    return o;
  }
  static TriggerRecord Periodic(TriggerFn fn, float period = 0.0f) {
    TriggerRecord t{};
    t.Type = 2;
    t.End = 1e6f;
    t.Period = period;
    t.Callback = fn;
    return t;
  }
  static bool Live(RX_OBI *o, uint32_t id) { return GameInstanceLive(o, id) == o; }
  RX_OBD *plain_ = nullptr;
  krv_test::CaptureStreams quiet_;
};

// ---------------------------------------------------------------------------
// Registry
// ---------------------------------------------------------------------------

TEST_F(Registry_, NamesObjectsAndIndexes) {
  RX_OBI *a = Instance(), *b = Instance();
  ASSERT_NE(RegisterObject(a, "GATE", nullptr), nullptr);
  ASSERT_NE(RegisterObject(b, "GAZEBO", nullptr), nullptr);
  ASSERT_NE(RegisterObject(b, "GATE", nullptr), nullptr);
  int i = 99;
  EXPECT_EQ(FindObjectByName("GATE", &i), &Registry[0]);
  EXPECT_EQ(i, 0);
  EXPECT_EQ(FindObjectByNameNext("GATE", &i), &Registry[2]);
  EXPECT_EQ(i, 2);
  EXPECT_EQ(FindObjectByNameNext("GATE", &i), nullptr);
  EXPECT_EQ(i, 2);  // untouched when nothing is found
  EXPECT_EQ(FindObjectByName("gate", &i), nullptr);  // case-sensitive
  EXPECT_EQ(FindObjectByName("GA", &i), nullptr);    // whole names only
  EXPECT_EQ(FindObjectEntry(b, &i), &Registry[1]);
  EXPECT_EQ(FindObjectByKeyNext(b, &i), &Registry[2]);
  EXPECT_EQ(Registry[1].Word, 0u);
  EXPECT_EQ(Registry[1].Owner, nullptr);
  // By object when given, else by name; the first match goes and the later
  // entries move down.
  EXPECT_EQ(UnregisterObject(b, "GATE"), 1);
  EXPECT_EQ(RegistryCount, 2);
  EXPECT_STREQ(Registry[1].Name, "GATE");
  EXPECT_EQ(UnregisterObject(nullptr, "GATE"), 1);
  EXPECT_EQ(Registry[0].Object, b);
  EXPECT_EQ(UnregisterObject(nullptr, "NONE"), 0);
  EXPECT_EQ(UnregisterObjectAt(5), 0);
  EXPECT_EQ(UnregisterObjectAt(0), 1);
  EXPECT_EQ(RegistryCount, 0);
}

TEST_F(Registry_, LongNamesAndGrowthFailureMakeNoEntry) {
  RX_OBI *a = Instance();
  char name27[28], name28[29];
  std::memset(name27, 'N', 27);
  name27[27] = 0;
  std::memset(name28, 'N', 28);
  name28[28] = 0;
  EXPECT_EQ(RegisterObject(a, name28, nullptr), nullptr);
  EXPECT_EQ(RegisterObject(a, nullptr, nullptr), nullptr);
  EXPECT_EQ(RegistryCount, 0);
  ASSERT_NE(RegisterObject(a, name27, nullptr), nullptr);
  EXPECT_STREQ(Registry[0].Name, name27);
  GAME_test_fail_registry_growth(1);
  EXPECT_EQ(RegisterObject(a, "X", nullptr), nullptr);
  EXPECT_EQ(RegistryCount, 1);
  ClearObjectRegistry();
  EXPECT_EQ(RegistryCount, 0);
  EXPECT_EQ(Registry, nullptr);
}

// An entry stands for the instance it was registered with: once that
// instance is gone (freed behind the registry's back) its handle no longer
// finds the entry.
TEST_F(Registry_, EntryOfAFreedInstanceIsNotFoundByItsHandle) {
  RX_OBI *a = Instance();
  RegisterObject(a, "A", nullptr);
  RX_obi_free(a);
  int i = -1;
  EXPECT_EQ(FindObjectEntry(a, &i), nullptr);
  EXPECT_EQ(UnregisterObject(a, nullptr), 0);
  EXPECT_EQ(RemoveObject(a), -1);
  EXPECT_EQ(RegistryCount, 1);
}

// ---------------------------------------------------------------------------
// RemoveObject
// ---------------------------------------------------------------------------

int destroyed;
void *destroy_owner_ref;
int destroy_adds_triggers;
int OwnerDestroy(RegistryEntry *entry, int index) {
  destroyed++;
  EXPECT_EQ(*static_cast<void **>(entry->Owner), destroy_owner_ref);
  *static_cast<void **>(entry->Owner) = nullptr;
  // Adding triggers and entries moves the arrays; the entry handed in must
  // stay readable until the callback returns (ASan checks).
  for (int i = 0; i < destroy_adds_triggers; i++) {
    TriggerRecord t{};
    t.Type = 2;
    t.End = 1e6f;
    AddTrigger(&t);
    RegisterObject(nullptr, "FILLER", nullptr);
  }
  entry->Word = 7;
  UnregisterObjectAt(index);
  EXPECT_STREQ(entry->Name, "OWNED");
  return 1;
}

TEST_F(Registry_, RemoveObjectTellsTheRegistryAndDropsItsFirstTrigger) {
  for (int adds : {0, 40}) {
    destroyed = 0;
    destroy_adds_triggers = adds;
    RX_OBI *o = Instance();
    uint32_t id = GameInstanceId(o);
    void *ref = o;
    destroy_owner_ref = o;
    RegistryEntry *e = RegisterObject(o, "OWNED", OwnerDestroy);
    ASSERT_NE(e, nullptr);
    e->Owner = &ref;
    TriggerRecord first = Periodic(nullptr), second = Periodic(nullptr);
    first.Object = second.Object = o;
    first.WithObject = second.WithObject = 1;
    first.OwnsData = 1;
    first.Data = R_malloc(24);  // released with the trigger (LeakSanitizer)
    ASSERT_EQ(AddTrigger(&first), 1);
    ASSERT_EQ(AddTrigger(&second), 1);
    EXPECT_EQ(RemoveObject(o), 0);
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(ref, nullptr);
    EXPECT_FALSE(Live(o, id));
    // Only the first trigger of the object went.
    EXPECT_EQ(TriggerCount, 1 + adds);
    EXPECT_EQ(Triggers[0].Data, nullptr);
    EXPECT_EQ(RegistryCount, adds);
    ClearTriggers();
    ClearObjectRegistry();
  }
}

TEST_F(Registry_, FirstTriggerWithoutWithObjectKeepsThemAll) {
  RX_OBI *o = Instance();
  TriggerRecord a = Periodic(nullptr), b = Periodic(nullptr);
  a.Object = b.Object = o;
  b.WithObject = 1;
  AddTrigger(&a);
  AddTrigger(&b);
  EXPECT_EQ(RemoveObjectTrigger(Instance()), 0);
  EXPECT_EQ(RemoveObjectTrigger(o), 1);
  EXPECT_EQ(TriggerCount, 2);
  RemoveObject(o);
  EXPECT_EQ(TriggerCount, 2);
}

// The game attached the record as both blocks: it is released once.
TEST_F(Registry_, RecordSharedByBothBlocksIsFreedOnce) {
  RX_OBI *o = Instance();
  ActorRecord *r = NewActorRecord();
  RX_obi_set_callback_data(o, ACTOR_RECORD_SIZE, r);
  RX_obi_set_user_data(o, ACTOR_RECORD_SIZE, r);
  uint32_t id = GameInstanceId(o);
  EXPECT_EQ(RemoveObject(o), 0);
  EXPECT_FALSE(Live(o, id));
}

// The record an instance holds as its copy of the definition's block is
// the toolkit's: its effects go, the block goes with the instance's own
// free (a second free would end the test under ASan).
TEST_F(Registry_, ToolkitCopyOfTheDefinitionsRecordReleasesItsEffectsOnly) {
  RX_OBD *d = Define("UNIT", ACTOR_RECORD_SIZE);
  void *def_block = nullptr;
  int size = 0;
  RX_obd_inq_user_data(d, &size, &def_block);
  GameRecordWriteHeader(def_block, GAME_ACTOR_MARK);
  RX_OBI *o = Instance(d);
  ActorRecord *r = ActorRecordOf(o);
  ASSERT_NE(r, nullptr);
  ASSERT_NE(static_cast<void *>(r), def_block);
  RX_OBI *trail = Instance(), *sub = Instance(), *smoke = nullptr;
  ASSERT_EQ(RXU_smk_create(&smoke), 0);
  GameKeepInstance(&r->Attachment[0], &r->AttachmentIds[0], trail);
  GameKeepInstance(&r->Missiles[2], &r->MissileIds[2], sub);
  GameKeepInstance(&r->Smoke, &r->SmokeId, smoke);
  uint32_t ids[] = {GameInstanceId(o), GameInstanceId(trail), GameInstanceId(sub),
                    GameInstanceId(smoke)};
  RX_OBI *objs[] = {o, trail, sub, smoke};
  EXPECT_EQ(RemoveObject(o), 0);
  for (int i = 0; i < 4; i++) EXPECT_FALSE(Live(objs[i], ids[i])) << i;
  // The definition's own block is untouched.
  EXPECT_TRUE(IsActorRecord(def_block));
}

// A record's handle to an attachment that has gone (and whose place a new
// instance may hold) is not acted on.
TEST_F(Registry_, GoneAttachmentIsLeftAlone) {
  RX_OBI *o = Instance();
  ActorRecord *r = NewActorRecord();
  RX_obi_set_callback_data(o, ACTOR_RECORD_SIZE, r);
  RX_OBI *trail = Instance();
  GameKeepInstance(&r->Attachment[1], &r->AttachmentIds[1], trail);
  r->AttachmentIds[1] += 1000;  // an id the handle no longer has
  uint32_t trail_id = GameInstanceId(trail);
  RemoveObject(o);
  EXPECT_TRUE(Live(trail, trail_id));
}

// A removal at the level reset takes the next root with it (the record's
// attachment): the walk starts again and the reset ends clean.
TEST_F(Registry_, LevelResetWhenARemovalFreesTheNextRoot) {
  RX_OBI *exp = Instance();
  RX_obi_set_name(exp, "ANIM_EXP");
  RX_OBI *next = Instance();
  RX_OBI *after = Instance();
  ActorRecord *r = NewActorRecord();
  RX_obi_set_callback_data(exp, ACTOR_RECORD_SIZE, r);
  GameKeepInstance(&r->Attachment[0], &r->AttachmentIds[0], next);
  uint32_t after_id = GameInstanceId(after);
  RX_OBI *o = nullptr, *following = nullptr;
  RX_obi_inq_first(&o);
  for (; o; RX_obi_inq_next(o, &o))
    if (o == exp) RX_obi_inq_next(o, &following);
  ASSERT_EQ(following, next);
  EXPECT_EQ(ResetLevelScene(), 0);
  EXPECT_FALSE(Live(after, after_id));
  RX_OBI *first = nullptr;
  RX_obi_inq_first(&first);
  EXPECT_EQ(first, nullptr);
}

// ---------------------------------------------------------------------------
// Triggers
// ---------------------------------------------------------------------------

int fired;
int Count(TriggerRecord *, int) { return ++fired; }
int Once(TriggerRecord *, int) {
  ++fired;
  return 0;
}

TEST_F(Registry_, EndedTriggerGoesWithoutRunning) {
  fired = 0;
  TriggerRecord t = Periodic(Count);
  t.End = 5.0f;
  AddTrigger(&t);
  MissionStartTime = 10.0f;
  GameClock = 15.5f;  // mission time 5.5
  UpdateTriggers();
  EXPECT_EQ(fired, 0);
  EXPECT_EQ(TriggerCount, 0);
}

TEST_F(Registry_, PeriodsAndStartTimeOnTheGameClock) {
  fired = 0;
  TriggerRecord every = Periodic(Count), slow = Periodic(Count, 5.0f), late = Periodic(Count);
  late.Start = 100.0f;
  AddTrigger(&every);
  AddTrigger(&slow);
  AddTrigger(&late);
  struct Step {
    float clock;
    int every, slow;
  } steps[] = {{10.0f, 1, 1}, {10.0f, 2, 1}, {12.0f, 3, 1}, {14.9f, 4, 1}, {15.0f, 5, 2},
               {15.0f, 6, 2}, {19.0f, 7, 2}, {20.0f, 8, 3}};
  for (const Step &s : steps) {
    GameClock = s.clock;
    UpdateTriggers();
    EXPECT_EQ(Triggers[0].Last, s.clock);
    // fired counts all; the record's Last shows which ran.
    EXPECT_EQ(Triggers[1].Last, s.slow == 1 ? 10.0f : s.slow == 2 ? 15.0f : 20.0f) << s.clock;
  }
  EXPECT_EQ(fired, 8 + 3);
  EXPECT_EQ(Triggers[2].Last, 0.0f);  // not yet started
  // A callback's 0 removes its trigger at once.
  TriggerRecord once = Periodic(Once);
  AddTrigger(&once);
  UpdateTriggers();
  EXPECT_EQ(TriggerCount, 3);
}

// A callback that adds triggers moves the array: it still writes its own
// record, the walk reaches the added ones, and a 0 removes the right one.
int grow_by;
int Grower(TriggerRecord *t, int) {
  for (int i = 0; i < grow_by; i++) {
    TriggerRecord added{};
    added.Type = 2;
    added.End = 1e6f;
    added.Callback = Count;
    AddTrigger(&added);
  }
  t->User[0]++;
  std::strcpy(t->Name, "GREW");
  return t->User[0] < 2;
}

TEST_F(Registry_, CallbackThatAddsTriggersKeepsItsRecord) {
  fired = 0;
  grow_by = 30;
  TriggerRecord g = Periodic(Grower);
  AddTrigger(&g);
  GameClock = 1.0f;
  UpdateTriggers();
  ASSERT_EQ(TriggerCount, 31);
  EXPECT_EQ(Triggers[0].User[0], 1u);
  EXPECT_STREQ(Triggers[0].Name, "GREW");
  EXPECT_EQ(fired, 30);  // the added ones ran in the same pass
  grow_by = 0;
  GameClock = 2.0f;
  UpdateTriggers();
  EXPECT_EQ(TriggerCount, 30);  // the grower returned 0 and went
  int i = -1;
  EXPECT_EQ(FindTriggerByName("GREW", &i), 0);
  EXPECT_EQ(i, -1);
}

TEST_F(Registry_, ProximityShapes) {
  PlayerState.Position[0] = 10.0f;
  PlayerState.Position[1] = 0.0f;
  PlayerState.Position[2] = 0.0f;
  const float min[3] = {10, -1, -1}, max[3] = {20, 0, 1}, out[3] = {10.001f, -1, -1};
  EXPECT_EQ(PlayerInBox(min, max), 1);  // bounds inclusive
  EXPECT_EQ(PlayerInBox(out, max), 0);
  struct Case {
    float point[3], radius;
    int sphere, near;
  } cases[] = {
      {{0, 0, 0}, 10.0f, 0, 0},    // on the cube's face: strict
      {{0, 0, 0}, 10.01f, 0, 1},
      {{2, 7, 7}, 8.5f, 0, 1},     // inside the cube, outside the sphere
      {{2, 7, 7}, 8.5f, 1, 0},
      {{2, 0, 0}, 8.01f, 1, 1},
  };
  for (const Case &c : cases)
    EXPECT_EQ(PlayerNear(c.point, c.radius, c.sphere), c.near) << c.point[0] << " " << c.radius;
  PlayerState.Position[1] = 500.0f;  // height does not count on the ground plane
  EXPECT_EQ(PlayerNearFlat(4, 4, 7.3f, 1), 1);
  EXPECT_EQ(PlayerNearFlat(4, 4, 7.2f, 1), 0);
  EXPECT_EQ(PlayerNearFlat(4, 4, 6.01f, 0), 1);
  EXPECT_EQ(PlayerNearFlat(4, 4, 6.0f, 0), 0);

  fired = 0;
  TriggerRecord box{}, ball{}, odd{};
  box.Type = ball.Type = odd.Type = 1;
  box.Kind = 1;
  std::memcpy(box.Point, min, sizeof min);
  std::memcpy(box.Extent, max, sizeof max);
  ball.Kind = 0x80000004u;  // circle on the ground plane
  ball.Point[0] = 4;
  ball.Point[2] = 4;
  ball.Extent[0] = 7.3f;
  odd.Kind = 9;
  for (TriggerRecord *t : {&box, &ball, &odd}) {
    t->End = 1e6f;
    t->Callback = Count;
    AddTrigger(t);
  }
  PlayerState.Position[1] = 0.0f;
  UpdateTriggers();
  EXPECT_EQ(fired, 2);
}

// Kind 3 follows its object's bound; with the object gone it never fires
// and never reads it.
TEST_F(Registry_, ObjectProximityAndGoneObjects) {
  fired = 0;
  RX_OBI *o = Instance();
  TriggerRecord near{};
  near.Type = 1;
  near.Kind = 0x80000003u;
  near.End = 1e6f;
  near.Extent[0] = 1e5f;
  near.Object = o;
  near.Callback = Count;
  AddTrigger(&near);
  TriggerRecord removal{};
  removal.Type = 4;
  removal.Kind = 2;
  removal.End = 1e6f;
  removal.Object = Instance();
  removal.Callback = Count;
  AddTrigger(&removal);
  UpdateTriggers();
  EXPECT_EQ(fired, 1);
  EXPECT_EQ(TriggerCount, 1);  // the removal acted and went
  RX_obi_free(o);              // behind the trigger's back
  TriggerRecord late = removal;
  late.Object = o;
  AddTrigger(&late);
  GameClock = 1.0f;
  UpdateTriggers();
  EXPECT_EQ(fired, 1);
  EXPECT_EQ(TriggerCount, 1);  // the removal of a gone object is dropped
}

// Kind 3 takes its point from the centre of the object's world box.
TEST_F(Registry_, ObjectProximityUsesTheBoxCentre) {
  fired = 0;
  RX_OBI *o = Instance();
  const float box[6] = {100, 200, 0, 10, -50, -30};  // x, y and z ranges
  RX_obi_set_bound(o, box);
  TriggerRecord near{};
  near.Type = 1;
  near.Kind = 0x80000003u;
  near.End = 1e6f;
  near.Extent[0] = 1.0f;
  near.Object = o;
  near.Callback = Count;
  AddTrigger(&near);
  PlayerState.Position[0] = 150.5f;
  PlayerState.Position[1] = 5.0f;
  PlayerState.Position[2] = -40.0f;
  UpdateTriggers();
  EXPECT_EQ(fired, 1);
  EXPECT_FLOAT_EQ(Triggers[0].Point[0], 150.0f);
  EXPECT_FLOAT_EQ(Triggers[0].Point[1], 5.0f);
  EXPECT_FLOAT_EQ(Triggers[0].Point[2], -40.0f);
}

// Type 4 kind 2 on a projectile removes it with its record and trails, and
// the trigger, in one tick; kind 1 frees a smoke emitter.
TEST_F(Registry_, TimedRemovalTakesTheProjectileAndItsTrails) {
  RX_OBI *shot = Instance(), *trail = Instance(), *smoke = nullptr;
  ASSERT_EQ(RXU_smk_create(&smoke), 0);
  ActorRecord *r = NewActorRecord();
  RX_obi_set_callback_data(shot, ACTOR_RECORD_SIZE, r);
  GameKeepInstance(&r->Attachment[0], &r->AttachmentIds[0], trail);
  uint32_t ids[] = {GameInstanceId(shot), GameInstanceId(trail), GameInstanceId(smoke)};
  TriggerRecord t{}, s{};
  t.Type = s.Type = 4;
  t.Kind = 2;
  s.Kind = 1;
  t.End = s.End = 1e6f;
  t.Object = shot;
  t.WithObject = 1;  // RemoveObject drops it first: still one removal
  s.Object = smoke;
  AddTrigger(&t);
  AddTrigger(&s);
  TriggerRecord other = Periodic(nullptr);
  AddTrigger(&other);
  UpdateTriggers();
  EXPECT_FALSE(Live(shot, ids[0]));
  EXPECT_FALSE(Live(trail, ids[1]));
  EXPECT_FALSE(Live(smoke, ids[2]));
  EXPECT_EQ(TriggerCount, 1);
  EXPECT_EQ(Triggers[0].Type, 2u);
}

int ZoneFired(TriggerRecord *t, int) {
  fired++;
  EXPECT_TRUE(IsActorRecord(t->Data));
  return 1;
}

TEST_F(Registry_, ZoneChangeTriggers) {
  fired = 0;
  TriggerRecord player{};
  player.Type = 3;
  player.Kind = 1;
  player.End = 1e6f;
  player.Callback = Count;
  AddTrigger(&player);
  UpdateTriggers();
  EXPECT_EQ(fired, 0);
  PlayerState.Zone = 2;
  PlayerState.PreviousZone = 1;
  UpdateTriggers();
  EXPECT_EQ(fired, 1);
  RemoveTriggerAt(0);

  // Kind 2: only an actor record as data; fires when the object's zone
  // differs from the last one, once.
  fired = 0;
  RX_OBI *o = Instance();
  ActorRecord *r = NewActorRecord();
  RX_obi_set_callback_data(o, ACTOR_RECORD_SIZE, r);
  r->PreviousZone = -12345;
  static char not_a_record[64];
  TriggerRecord obj{};
  obj.Type = 3;
  obj.Kind = 2;
  obj.End = 1e6f;
  obj.Object = o;
  obj.Callback = ZoneFired;
  TriggerRecord wrong = obj;
  wrong.Data = not_a_record;
  obj.Data = r;
  AddTrigger(&obj);
  AddTrigger(&wrong);
  UpdateTriggers();
  EXPECT_EQ(fired, 1);
  EXPECT_EQ(r->Zone, r->PreviousZone);
  UpdateTriggers();
  EXPECT_EQ(fired, 1);
  // With the object gone its freed record is never read (ASan checks).
  r->PreviousZone = -12345;
  RX_obi_set_callback_data(o, 0, nullptr);
  R_free(r);
  RX_obi_free(o);
  UpdateTriggers();
  EXPECT_EQ(fired, 1);
}

TEST_F(Registry_, RemovalByNameObjectAndClearReleaseOwnedData) {
  RX_OBI *o = Instance();
  TriggerRecord a = Periodic(nullptr), b = Periodic(nullptr);
  std::strcpy(a.Name, "ALPHA");
  a.OwnsData = 1;
  a.Data = R_malloc(16);
  b.Object = o;
  b.OwnsData = 1;
  b.Data = R_malloc(16);
  AddTrigger(&a);
  AddTrigger(&b);
  int i = -1;
  EXPECT_EQ(FindTriggerByObject(o, &i), 1);
  EXPECT_EQ(i, 1);
  EXPECT_EQ(RemoveTrigger(nullptr, "BETA"), 0);
  EXPECT_EQ(RemoveTrigger(nullptr, "ALPHA"), 1);
  EXPECT_EQ(RemoveTrigger(o, nullptr), 1);
  EXPECT_EQ(TriggerCount, 0);
  TriggerRecord c = Periodic(nullptr);
  c.OwnsData = 1;
  c.Data = R_malloc(16);
  AddTrigger(&c);
  ClearTriggers();  // LeakSanitizer sees anything not released
  EXPECT_EQ(TriggerCount, 0);
}

TEST_F(Registry_, FloaterListAddsAndRemoves) {
  RX_OBI *a = Instance(), *b = Instance();
  EXPECT_EQ(FloaterListAdd(a, 0, 0), 0);
  EXPECT_EQ(FloaterListAdd(a, 1, 0), 1);
  EXPECT_EQ(FloaterListAdd(b, 1, 1), 1);
  EXPECT_EQ(FloaterListAdd(a, 0, 0), 1);
  EXPECT_EQ(FloaterListAdd(a, 0, 0), 0);
  RemoveObject(b);  // takes it off the list
  EXPECT_EQ(FloaterListAdd(b, 0, 0), 0);
}

}  // namespace
