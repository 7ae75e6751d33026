/*
 * Exercises the record layer through a small record type of its own: tags, ids, validity checks,
 * retirement, reuse and names. A record is made with a tag, registered under its address and id,
 * tested for validity by handle, then retired. Retiring onto a caller's free list lets the next
 * make reuse the memory, while a null list keeps nothing for reuse. The registry is shared between
 * the tests, so each one retires what it makes and compares counts with a starting value.
 */
#include <gtest/gtest.h>

#include <sys/mman.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "rx_rec_local.h"

namespace {

// The header comes first, so a pointer to the record is also a pointer to its header.
struct TestRecord {
  RX_RecordHeader h;
  char name[RX_NAME_SIZE];
  TestRecord *next_sibling;
};

// Byte offset of the link field, passed to make, retire and release so they can work on a record
// type they don't know.
constexpr size_t kLink = offsetof(TestRecord, next_sibling);

TEST(Records, TagsSpellTheirLettersFromTheTopByte) {
  EXPECT_EQ(RX_TAG_OBI, 0x4f424900u);
  EXPECT_EQ(RX_TAG_OBD, 0x4f424400u);
  EXPECT_EQ(RX_TAG_SCN, 0x53434e00u);
}

TEST(Records, IdsRiseByOneAndEveryRecordGetsAFreshOne) {
  int a = 0, b = 0;
  RX_id_next(&a);
  RX_id_next(&b);
  EXPECT_EQ(b, a + 1);
  void *free_list = nullptr;
  auto *r1 = static_cast<TestRecord *>(RXI_rec_make(&free_list, sizeof(TestRecord), kLink, RX_TAG_OBI));
  auto *r2 = static_cast<TestRecord *>(RXI_rec_make(&free_list, sizeof(TestRecord), kLink, RX_TAG_OBI));
  EXPECT_NE(r1->h.id, r2->h.id);
  EXPECT_EQ(r2->h.id, r1->h.id + 1);
  RXI_rec_retire(r1, nullptr, kLink);
  RXI_rec_retire(r2, nullptr, kLink);
}

TEST(Records, ValidityComesFromTheRegistryNotFromReadingMemory) {
  void *free_list = nullptr;
  auto *r = static_cast<TestRecord *>(RXI_rec_make(&free_list, sizeof(TestRecord), kLink, RX_TAG_OBI));
  // Starts at a value that is neither answer, so the 1 below must have been written by the call.
  int flag = -1;
  EXPECT_EQ(RX_obi_inq_valid(r, &flag), 0);
  EXPECT_EQ(flag, 1);
  EXPECT_EQ(RX_obi_is_valid(r), 1);
  // Two bytes past a real record, null, and unmapped memory.
  EXPECT_EQ(RX_obi_inq_valid(reinterpret_cast<char *>(r) + 2, &flag), 0);
  EXPECT_EQ(flag, 0);
  EXPECT_EQ(RX_obi_inq_valid(nullptr, &flag), 0);
  EXPECT_EQ(flag, 0);
  // Reading a PROT_NONE page faults, so getting an answer at all shows that the check never
  // dereferences the handle.
  void *page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(page, MAP_FAILED);
  EXPECT_EQ(RX_obi_inq_valid(page, &flag), 0);
  EXPECT_EQ(flag, 0);
  munmap(page, 4096);
  // The right record of the wrong kind.
  EXPECT_EQ(RX_scn_inq_valid(r, &flag), 0);
  EXPECT_EQ(flag, 0);
  RXI_rec_retire(r, &free_list, kLink);
  RXI_rec_free_list_release(&free_list, kLink);
}

TEST(Records, ARetiredRecordIsStaleUntilReusedAndTheIdTellsTheNewObject) {
  void *free_list = nullptr;
  auto *r = static_cast<TestRecord *>(RXI_rec_make(&free_list, sizeof(TestRecord), kLink, RX_TAG_OBI));
  uint32_t old_id = r->h.id;
  RXI_rec_retire(r, &free_list, kLink);
  // The header can still be read here because the memory is held on the free list.
  EXPECT_EQ(r->h.tag, 0u);
  EXPECT_EQ(RX_obi_is_valid(r), 0);
  auto *again = static_cast<TestRecord *>(RXI_rec_make(&free_list, sizeof(TestRecord), kLink, RX_TAG_OBI));
  EXPECT_EQ(again, r);  // last in, first out
  EXPECT_EQ(RX_obi_is_valid(again), 1);
  EXPECT_NE(again->h.id, old_id);
  EXPECT_EQ(again->next_sibling, nullptr);  // filled with zeros
  // A header overwritten with another id no longer matches its registration.
  again->h.id = old_id;
  EXPECT_EQ(RX_obi_is_valid(again), 0);
  // Puts the registered id back so that header and registration agree again before the record is
  // retired.
  again->h.id = RXI_rec_registered_id(again);
  RXI_rec_retire(again, &free_list, kLink);
  RXI_rec_free_list_release(&free_list, kLink);
  EXPECT_EQ(free_list, nullptr);
}

TEST(Records, RegistryKeepsManyRecordsThroughGrowthAndRemoval) {
  const int n = 2000;
  TestRecord *recs[n];
  int before = RXI_rec_live_count();
  for (int i = 0; i < n; i++) {
    recs[i] = static_cast<TestRecord *>(RXI_rec_make(nullptr, sizeof(TestRecord), kLink, RX_TAG_SCN));
  }
  // Retires the even indices 0 to 1998, so 1000 of the 2000 remain and each odd one must still be
  // found among the gaps.
  for (int i = 0; i < n; i += 2) RXI_rec_retire(recs[i], nullptr, kLink);
  for (int i = 1; i < n; i += 2) ASSERT_EQ(RXI_rec_is_live(recs[i], RX_TAG_SCN), 1) << i;
  EXPECT_EQ(RXI_rec_live_count(), before + n / 2);
  for (int i = 1; i < n; i += 2) RXI_rec_retire(recs[i], nullptr, kLink);
  EXPECT_EQ(RXI_rec_live_count(), before);
}

// The draw walk tests one handle several times in a row; each answer must
// still hold after the table grows (its slots move), after another record is
// retired, and once the tested record itself is retired and its memory reused.
TEST(Records, RepeatedTestsOfOneHandleFollowGrowthAndRetirement) {
  void *free_list = nullptr;
  auto make = [&](uint32_t tag) {
    return static_cast<TestRecord *>(RXI_rec_make(&free_list, sizeof(TestRecord), kLink, tag));
  };
  TestRecord *r = make(RX_TAG_OBI), *other = make(RX_TAG_OBI);
  EXPECT_EQ(RX_obi_is_valid(r), 1);
  EXPECT_EQ(RX_obi_is_valid(r), 1);
  std::vector<TestRecord *> many;
  // Enough new registrations to make the table grow between two tests of the same handle.
  for (int i = 0; i < 3000; i++) many.push_back(make(RX_TAG_SCN));
  EXPECT_EQ(RX_obi_is_valid(r), 1);
  // Asking for another tag right after a successful test must fail: an earlier yes holds only for
  // the tag it was given for.
  EXPECT_EQ(RXI_rec_is_live(r, RX_TAG_SCN), 0);
  RXI_rec_retire(other, nullptr, kLink);
  EXPECT_EQ(RX_obi_is_valid(other), 0);
  EXPECT_EQ(RX_obi_is_valid(r), 1);
  uint32_t old_id = r->h.id;
  RXI_rec_retire(r, &free_list, kLink);
  EXPECT_EQ(RX_obi_is_valid(r), 0);
  // Asked twice, so that a repeated no is covered as well as the first one after retirement.
  EXPECT_EQ(RX_obi_is_valid(r), 0);
  // The same memory made into a record of another kind.
  TestRecord *again = make(RX_TAG_SCN);
  ASSERT_EQ(again, r);
  // The address is live again but under the other tag, so the old kind of handle must not come
  // back to life.
  EXPECT_EQ(RX_obi_is_valid(again), 0);
  EXPECT_EQ(RXI_rec_is_live(again, RX_TAG_SCN), 1);
  EXPECT_NE(again->h.id, old_id);
  RXI_rec_retire(again, &free_list, kLink);
  EXPECT_EQ(RXI_rec_is_live(again, RX_TAG_SCN), 0);
  for (TestRecord *m : many) RXI_rec_retire(m, nullptr, kLink);
  RXI_rec_free_list_release(&free_list, kLink);
}

TEST(Records, NamesKeep255CharactersAndAlwaysEnd) {
  TestRecord r{};
  // 300 characters exceed the field, so the copy must cut at 255 and leave room for the
  // terminating zero.
  std::string longer(300, 'x');
  RXI_rec_set_name(r.name, longer.c_str());
  EXPECT_EQ(strlen(r.name), 255u);
  char out[RX_NAME_SIZE];
  RXI_rec_inq_name(r.name, out);
  EXPECT_EQ(std::string(out), std::string(255, 'x'));
}

}  // namespace
