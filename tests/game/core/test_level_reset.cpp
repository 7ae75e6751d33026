#include <gtest/gtest.h>

#include <unistd.h>

#include "game_public.h"
#include "game_start_public.h"
#include "game_test_support.h"
#include "krv_testing.h"
#include "r_public.h"
#include "rx_db_public.h"
#include "rx_smo_public.h"
#include "rx_txr_public.h"
#include "lvl_public.h"
#include "fe_public.h"

namespace {

class LevelReset : public ::testing::Test {
 protected:
  void SetUp() override { game_test::StartToolkit(); }
  void TearDown() override { game_test::StopToolkit(); }

  static RX_OBD *Define(const char *name, int user_size) {
    RX_OBD *d = nullptr;
    EXPECT_EQ(RX_obd_open(name, &d), 0);
    RX_obd_close(d);
    if (user_size) RX_obd_set_user_data(d, user_size, nullptr);
    return d;
  }
  static RX_OBI *Instance(RX_OBD *d, int tag = 0) {
    RX_OBI *o = nullptr;
    EXPECT_EQ(RX_obi_instance(d, &o), 0);
    RX_obi_set_user_tag(o, tag);
    return o;
  }
  krv_test::CaptureStreams quiet_;
};

// An instance of a definition with a sized data block holds the toolkit's
// own copy of it: the reset leaves that copy to the instance's free (under
// ASan a second free would end the test).
TEST_F(LevelReset, ToolkitOwnedCopiesAreFreedOnceAndGameRecordsWithTheInstance) {
  RX_OBD *sized = Define("SIZED", 64);
  RX_OBI *copy_holder = Instance(sized);
  int external = 1;
  RX_obi_inq_user_data_external(copy_holder, &external);
  ASSERT_EQ(external, 0);

  // A game record as callback data and as user data (the same block), and
  // one as user data only: each freed once (LeakSanitizer sees any left).
  RX_OBD *plain = Define("ACTOR", 0);
  RX_OBI *both = Instance(plain);
  ActorRecord *a = NewActorRecord();
  RX_obi_set_callback_data(both, ACTOR_RECORD_SIZE, a);
  RX_obi_set_user_data(both, ACTOR_RECORD_SIZE, a);
  RX_OBI *user_only = Instance(plain);
  RX_obi_set_user_data(user_only, 32, NewGameStateRecord(32));

  uint32_t ids[] = {GameInstanceId(copy_holder), GameInstanceId(both), GameInstanceId(user_only)};
  RX_OBI *objs[] = {copy_holder, both, user_only};
  EXPECT_EQ(ResetLevelScene(), 0);
  for (int i = 0; i < 3; i++) EXPECT_EQ(GameInstanceLive(objs[i], ids[i]), nullptr) << i;
  RX_OBI *first = nullptr;
  RX_obi_inq_first(&first);
  EXPECT_EQ(first, nullptr);
}

TEST_F(LevelReset, KeptTagStaysAndKeepRecordsLeavesTheBlock) {
  RX_OBD *plain = Define("ACTOR", 0);
  RX_OBI *kept = Instance(plain, GAME_TAG_KEEP_ON_RESET | 5);
  uint32_t kept_id = GameInstanceId(kept);
  RX_OBI *shared = Instance(plain, GAME_TAG_KEEP_RECORDS);
  static char not_ours[16];  // belongs to someone else: must not be freed
  RX_obi_set_user_data(shared, 16, not_ours);
  uint32_t shared_id = GameInstanceId(shared);
  ResetLevelScene();
  EXPECT_EQ(GameInstanceLive(kept, kept_id), kept);
  EXPECT_EQ(GameInstanceLive(shared, shared_id), nullptr);
}

TEST_F(LevelReset, SmokeGoesThroughTheSmokeFree) {
  RX_OBI *smoke = nullptr;
  ASSERT_EQ(RXU_smk_create(&smoke), 0);
  // The game names its smoke emitters so that a reset finds them.
  RX_obi_set_name(smoke, "SMOKE");
  uint32_t id = GameInstanceId(smoke);
  ResetLevelScene();
  EXPECT_EQ(GameInstanceLive(smoke, id), nullptr);
  EXPECT_EQ(RXU_smk_inq_record(smoke, nullptr), -1);
}

// The free of one instance takes the next one with it: the walk starts
// again from the first instance and still frees everything after it.
RX_OBI *victim;
int FreeVictim(RX_OBI *) {
  RX_OBI *v = victim;
  victim = nullptr;
  if (v) RX_obi_free(v);
  return 0;
}

TEST_F(LevelReset, WalkRestartsWhenTheNextInstanceWentWithTheCurrentOne) {
  RX_OBD *chain = Define("CHAIN", 0);
  RX_obd_set_hooks(chain, nullptr, nullptr, nullptr, nullptr, FreeVictim);
  RX_OBD *plain = Define("PLAIN", 0);
  RX_OBI *kept = Instance(plain, GAME_TAG_KEEP_ON_RESET);
  Instance(chain);
  victim = Instance(plain);
  RX_OBI *last = Instance(plain);
  uint32_t last_id = GameInstanceId(last);
  // Whatever order the toolkit lists them in, the victim must follow the
  // chain for the case to matter.
  RX_OBI *o = nullptr, *after_chain = nullptr;
  for (RX_obi_inq_first(&o); o; RX_obi_inq_next(o, &o)) {
    char n[RX_NAME_SIZE] = "";
    RX_obi_inq_name(o, n);
    if (!strcmp(n, "CHAIN")) RX_obi_inq_next(o, &after_chain);
  }
  ASSERT_EQ(after_chain, victim);
  ResetLevelScene();
  EXPECT_EQ(GameInstanceLive(last, last_id), nullptr);
  RX_OBI *first = nullptr;
  RX_obi_inq_first(&first);
  EXPECT_EQ(first, kept);
  RX_OBI *second = nullptr;
  RX_obi_inq_next(kept, &second);
  EXPECT_EQ(second, nullptr);
}

}  // namespace

namespace {

RX_Txr *MakeTexture(const char *name) {
  RX_Txr *t = nullptr;
  RX_txr_create(&t);
  RX_txr_set_name(t, name);
  return t;
}

int CountTextures(const char *name) {
  int n = 0;
  RX_Txr *t = nullptr;
  for (RX_txr_inq_first(&t); t; RX_txr_inq_next(t, &t)) {
    char got[RX_NAME_SIZE] = "";
    RX_txr_inq_name(t, got);
    n += strcmp(got, name) == 0;
  }
  return n;
}

// A level's texture named like a common one is taken for common and kept;
// what only the level brought goes.
TEST_F(LevelReset, PurgeKeepsTexturesNamedLikeCommonOnes) {
  MakeTexture("SKY");
  MakeTexture("GROUND");
  SnapshotTextures();
  MakeTexture("SKY");
  MakeTexture("LEVELONLY");
  EXPECT_EQ(PurgeLevelTextures(), 0);
  EXPECT_EQ(CountTextures("SKY"), 2);
  EXPECT_EQ(CountTextures("GROUND"), 1);
  EXPECT_EQ(CountTextures("LEVELONLY"), 0);
  FreeTextureSnapshot();
}

int LoadWithTexture() {
  MakeTexture("LEVELTEX");
  return 0;
}
int NothingToDo() { return 0; }

// Switching to the current level again neither unloads nor purges: the
// level's textures stay.
TEST_F(LevelReset, SameLevelAgainKeepsItsTextures) {
  LevelScript saved = LevelScripts[3];
  LevelScripts[3] = {LoadWithTexture, NothingToDo, NothingToDo, NothingToDo, nullptr};
  GAME_reset_level_state();
  InitLevelTable();
  SnapshotTextures();
  // Beside an empty track directory: Chicago has no metatracks.
  krv_test::ScratchDir root;
  root.Write("bin/.keep", "");
  root.Write("track/.keep", "");
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  ASSERT_EQ(chdir(root.File("bin").c_str()), 0);
  SwitchLevel(3, 0);
  ASSERT_EQ(CurrentLevel, 3);
  EXPECT_EQ(CountTextures("LEVELTEX"), 1);
  SwitchLevel(3, 0);
  EXPECT_EQ(CountTextures("LEVELTEX"), 1);
  ASSERT_EQ(chdir(cwd), 0);
  FreeLevelMetatracks(3);
  LevelScripts[3] = saved;
  GAME_reset_level_state();
}

}  // namespace
