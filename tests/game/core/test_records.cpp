/*
 * Checks how game records are told apart from other data hung on an instance, and how a kept
 * instance handle goes stale. A record opens with a double that marks it as an actor or a state
 * record, and the plain tests build blocks in memory and read that mark back. The fixture's tests
 * attach such blocks to a live instance, where the size stated for the block counts as well as its
 * mark. The instance holds the very pointer it was given, so a test detaches a block before
 * freeing it.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "game_public.h"
#include "game_test_support.h"
#include "r_public.h"
#include "rx_db_public.h"

namespace {

// The bytes are spelled out so that a changed mark or byte order shows. As a double 1e20 is
// 0x4415AF1D78B58C40, so with the lowest byte first the block begins 40 8C and ends 15 44.
TEST(GameRecords, HeaderBytesAreTheDoublesLowWordFirst) {
  struct Case {
    double mark;
    unsigned char bytes[8];
  } cases[] = {
      {GAME_ACTOR_MARK, {0x40, 0x8C, 0xB5, 0x78, 0x1D, 0xAF, 0x15, 0x44}},
      {GAME_STATE_MARK, {0x50, 0xEF, 0xE2, 0xD6, 0xE4, 0x1A, 0x4B, 0x44}},
  };
  for (const Case &c : cases) {
    unsigned char block[8] = {};
    GameRecordWriteHeader(block, c.mark);
    EXPECT_EQ(memcmp(block, c.bytes, 8), 0);
  }
  // The allocators have to stamp the same eight bytes as GameRecordWriteHeader, or their records
  // would not be recognised.
  ActorRecord *a = NewActorRecord();
  EXPECT_EQ(memcmp(a, cases[0].bytes, 8), 0);
  void *s = NewGameStateRecord(32);
  EXPECT_EQ(memcmp(s, cases[1].bytes, 8), 0);
  R_free(a);
  R_free(s);
}

TEST(GameRecords, KindComesFromTheFirstDoubleOnly) {
  struct Case {
    double first;
    GameRecordKind kind;
  } cases[] = {
      {1e20, GAME_RECORD_ACTOR}, {1e21, GAME_RECORD_STATE}, {0.0, GAME_RECORD_NONE},
      {1e19, GAME_RECORD_NONE},  {-1e20, GAME_RECORD_NONE}, {1.0000000000000002e20, GAME_RECORD_NONE},
  };
  for (const Case &c : cases) {
    // The second double is the actor mark in every case, so a check that looked past the first
    // would take 0.0 for an actor. The match is exact: 1.0000000000000002e20 is the next double
    // above 1e20, 16384 away, and is no record.
    double block[2] = {c.first, 1e20};
    EXPECT_EQ(GameRecordKindOf(block), c.kind) << c.first;
    EXPECT_EQ(IsActorRecord(block), c.kind == GAME_RECORD_ACTOR);
    EXPECT_EQ(IsGameStateRecord(block), c.kind == GAME_RECORD_STATE);
  }
  EXPECT_EQ(GameRecordKindOf(nullptr), GAME_RECORD_NONE);
}

TEST(GameRecords, NewRecordsAreZeroedBehindTheHeader) {
  ActorRecord *a = NewActorRecord();
  const unsigned char *p = reinterpret_cast<const unsigned char *>(a);
  for (size_t i = 8; i < sizeof(ActorRecord); i++) ASSERT_EQ(p[i], 0) << i;
  EXPECT_GE(ACTOR_RECORD_SIZE, 5864);
  R_free(a);
  // A state record is never smaller than its header.
  void *s = NewGameStateRecord(2);
  EXPECT_TRUE(IsGameStateRecord(s));
  R_free(s);
}

// Gives each test one instance of a definition without user data, so a record found on it is one
// the test attached.
class GameRecordAttach : public ::testing::Test {
 protected:
  void SetUp() override {
    game_test::StartToolkit();
    RX_OBD *d = nullptr;
    ASSERT_EQ(RX_obd_open("ACTOR", &d), 0);
    RX_obd_close(d);
    ASSERT_EQ(RX_obi_instance(d, &obi_), 0);
  }
  void TearDown() override { game_test::StopToolkit(); }
  RX_OBI *obi_ = nullptr;
};

TEST_F(GameRecordAttach, CallbackDataComesBeforeUserData) {
  ActorRecord *a = NewActorRecord();
  void *s = NewGameStateRecord(48);
  RX_obi_set_user_data(obi_, 48, s);
  EXPECT_EQ(GameRecordOf(obi_), s);
  EXPECT_EQ(ActorRecordOf(obi_), nullptr);  // a state record is no actor
  // Both blocks are now attached and both are valid records, so only the order of lookup decides
  // which is returned.
  RX_obi_set_callback_data(obi_, ACTOR_RECORD_SIZE, a);
  EXPECT_EQ(GameRecordOf(obi_), a);
  EXPECT_EQ(ActorRecordOf(obi_), a);
  RX_obi_set_callback_data(obi_, 0, nullptr);
  RX_obi_set_user_data(obi_, 0, nullptr);
  R_free(a);
  R_free(s);
}

TEST_F(GameRecordAttach, ForeignAndShortBlocksAreNoRecords) {
  // Blocks of exactly their stated size on the heap, so that a read past
  // the end of one shows under the address sanitizer.
  auto block = [](double mark, size_t size) {
    void *b = R_calloc(1, size);
    if (size >= sizeof mark) memcpy(b, &mark, sizeof mark);
    return b;
  };
  // The stated size decides, not the allocation: the second case has a whole mark in its 8 bytes
  // but states 4, so it is refused. A state record needs only its header, while an actor mark on
  // less than ACTOR_RECORD_SIZE is not even a game record.
  struct Case {
    const char *what;
    double mark;
    size_t size;       // bytes allocated
    int stated;        // size given to the instance
    bool game, actor;  // expected: a game record, an actor record
  } cases[] = {
      {"foreign double", 3.5, 32, 32, false, false},
      {"shorter than the header", 1e20, 8, 4, false, false},
      {"state record of 8 bytes", 1e21, 8, 8, true, false},
      {"actor mark on 16 bytes", 1e20, 16, 16, false, false},
      {"actor mark, one byte short", 1e20, size_t(ACTOR_RECORD_SIZE) - 1, ACTOR_RECORD_SIZE - 1,
       false, false},
      {"whole actor record", 1e20, size_t(ACTOR_RECORD_SIZE), ACTOR_RECORD_SIZE, true, true},
  };
  for (const Case &c : cases) {
    void *b = block(c.mark, c.size);
    RX_obi_set_callback_data(obi_, c.stated, b);
    EXPECT_EQ(GameRecordOf(obi_), c.game ? b : nullptr) << c.what;
    ActorRecord *a = ActorRecordOf(obi_);
    EXPECT_EQ(a, c.actor ? b : nullptr) << c.what;
    if (a) {
      EXPECT_EQ(a->HitPoints, 0) << c.what;
    }
    RX_obi_set_callback_data(obi_, 0, nullptr);
    R_free(b);
  }
  EXPECT_EQ(GameRecordOf(nullptr), nullptr);
  EXPECT_EQ(ActorRecordOf(nullptr), nullptr);
}

// A kept handle is only as good as its id: once the instance is freed and
// its record recycled for a new one, the old reference names nothing.
TEST_F(GameRecordAttach, KeptHandlesCompareTheirIds) {
  ActorRecord *a = NewActorRecord();
  GameKeepInstance(&a->Smoke, &a->SmokeId, obi_);
  GameKeepInstance(&a->Behaviour.Shot.Target, &a->Behaviour.Shot.TargetId, obi_);
  GameKeepInstance(&PlayerState.Vehicle, &PlayerState.VehicleId, obi_);
  EXPECT_EQ(a->Smoke, obi_);
  EXPECT_NE(a->SmokeId, 0u);
  EXPECT_EQ(GameInstanceLive(a->Smoke, a->SmokeId), obi_);
  EXPECT_EQ(GameInstanceLive(PlayerState.Vehicle, PlayerState.VehicleId), obi_);

  RX_OBD *d = nullptr;
  ASSERT_EQ(RX_obd_inq_by_name("ACTOR", &d), 0);
  // The record was never attached to this instance, so it outlives the free and its old handles
  // can still be compared.
  ASSERT_EQ(RX_obi_free(obi_), 0);
  RX_OBI *again = nullptr;
  ASSERT_EQ(RX_obi_instance(d, &again), 0);
  // Whether or not the new instance took the old record, the old
  // references are stale now.
  EXPECT_EQ(GameInstanceLive(a->Smoke, a->SmokeId), nullptr);
  EXPECT_EQ(GameInstanceLive(a->Behaviour.Shot.Target, a->Behaviour.Shot.TargetId), nullptr);
  EXPECT_EQ(GameInstanceLive(PlayerState.Vehicle, PlayerState.VehicleId), nullptr);
  GameKeepInstance(&a->Attachment[1], &a->AttachmentIds[1], again);
  EXPECT_EQ(GameInstanceLive(a->Attachment[1], a->AttachmentIds[1]), again);
  // Nothing kept: none.
  GameKeepInstance(&a->Missiles[0], &a->MissileIds[0], nullptr);
  EXPECT_EQ(a->Missiles[0], nullptr);
  // Id 0 goes with an empty handle; a live instance's id is nonzero, as checked above.
  EXPECT_EQ(a->MissileIds[0], 0u);
  EXPECT_EQ(GameInstanceLive(nullptr, 5), nullptr);
  obi_ = again;
  // PlayerState is global, so its stale handle is wiped before another test can meet it.
  PlayerState = PlayerStateRecord{};
  R_free(a);
}

}  // namespace
