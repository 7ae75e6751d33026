// Texture memory allocator and the size-to-LOD/aspect table.

#include <gtest/gtest.h>

#include <vector>

#include "glide_local.h"

namespace {

// Drives the texture memory allocator with small, known pool sizes, then checks addresses,
// ownership and eviction, and separately checks how image sizes are reduced to Glide sizes. The
// fixture rebuilds unit 0 of the global unit array, and each allocation records its placement in a
// GlideTexResidency that the test holds. Those records stay linked to the allocator's blocks, so a
// later allocation or free can change the record of an earlier texture. Tests that need other
// pools call Configure again before they allocate anything.
constexpr uint32_t MB = 0x100000;

class GlideTmemTest : public ::testing::Test {
 protected:
  void SetUp() override { Configure(2, 4, 4); }
  // The blocks are released while the unit still points at them. Zeroing the global unit comes
  // last, so settings such as tmu_min don't reach the next test.
  void TearDown() override {
    RXP_prl_tmem_release_unit(unit());
    RXP_prl_tmem_reset();
    rxp_glide_units[0] = GlideUnit{};
  }
  GlideUnit *unit() { return &rxp_glide_units[0]; }
  // Releases the old pools before overwriting the unit, because the assignment drops its pointers
  // to them. With one TMU, mb1 is ignored.
  void Configure(int tmus, int mb0, int mb1) {
    RXP_prl_tmem_release_unit(unit());
    RXP_prl_tmem_reset();
    GlideUnit *u = unit();
    *u = GlideUnit{};
    u->tmu_count = tmus;
    int mb[2] = {mb0, mb1};
    for (int t = 0; t < tmus; t++) {
      u->tmu[t].memory_mb = mb[t];
      u->tmu[t].pool_start = 0;
      u->tmu[t].pool_end = mb[t] * MB;
    }
    RXP_prl_tmem_init_unit(u);
  }
  // The blocks of a TMU from the lowest address: {start, size, used}.
  struct Block {
    uint32_t start, size;
    bool used;
  };
  // Walks the circular block list from its lowest address, wherever the rover stands, so tests can
  // index blocks by position. The result is empty if the TMU has no rover.
  std::vector<Block> Ring(int tmu) {
    std::vector<Block> out;
    GlideTmemNode *first = unit()->tmu[tmu].rover;
    if (!first) return out;
    while (first->prev->start < first->start) first = first->prev;
    GlideTmemNode *n = first;
    do {
      out.push_back({n->start, n->size, n->owner != nullptr});
      // EXPECT rather than ASSERT, since a fatal assertion can't be used in a function that
      // returns a value. The limit of 100 blocks below ends the walk if broken links never lead
      // back to the first block.
      EXPECT_EQ(n->next->prev, n);
      n = n->next;
    } while (n != first && out.size() < 100);
    return out;
  }
  // Returns a reference, so each call sees the current state, including an eviction caused by
  // another texture's allocation.
  const GlideUnitSlot &Slot(const GlideTexResidency &r) { return r.unit_slot[0]; }
};

TEST_F(GlideTmemTest, PoolIsCutIntoTwoMegabyteBanks) {
  auto r = Ring(0);
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0].start, 0u);
  EXPECT_EQ(r[0].size, 2 * MB);
  EXPECT_EQ(r[1].start, 2 * MB);
  EXPECT_EQ(r[1].size, 2 * MB);
  EXPECT_EQ(unit()->tmu[0].rover->start, 0u);
}

TEST_F(GlideTmemTest, TextureAboveOneBankNeverFitsAndEvictsNothing) {
  GlideTexResidency a{}, big{};
  ASSERT_EQ(RXP_prl_tmem_alloc(unit(), &a, MB, 0, -1), 0);
  // One byte more than a bank fails even though the pools are larger than that and mostly free: a
  // texture can't span two banks.
  EXPECT_EQ(RXP_prl_tmem_alloc(unit(), &big, 2 * MB + 1, 0, -1), -1);
  EXPECT_FALSE(Slot(big).resident);
  EXPECT_TRUE(Slot(a).resident);
}

TEST_F(GlideTmemTest, SplitsFreeBlockAndMovesRoverPastUsedOne) {
  Configure(1, 4, 0);
  GlideTexResidency a{}, b{}, c{};
  ASSERT_EQ(RXP_prl_tmem_alloc(unit(), &a, 2 * MB, 0, -1), 0);
  ASSERT_EQ(RXP_prl_tmem_alloc(unit(), &b, 2 * MB, 0, -1), 0);
  EXPECT_EQ(Slot(b).node[0]->start, 2 * MB);
  RXP_prl_tmem_free(unit(), Slot(a).node[0]);
  EXPECT_FALSE(Slot(a).resident);
  // Rover: the free 2 MB at 0, then b's used block.
  ASSERT_EQ(unit()->tmu[0].rover->start, 0u);
  ASSERT_EQ(RXP_prl_tmem_alloc(unit(), &c, MB, 0, -1), 0);
  EXPECT_EQ(Slot(c).node[0]->start, 0u);
  EXPECT_EQ(Slot(c).node[0]->size, MB);
  GlideTmemNode *rover = unit()->tmu[0].rover;
  EXPECT_EQ(rover->start, MB);
  EXPECT_EQ(rover->size, MB);
  EXPECT_EQ(rover->owner, nullptr);
}

TEST_F(GlideTmemTest, EvictsOldestAtRoversWithItsSplitPartner) {
  Configure(2, 2, 2);
  GlideTexResidency s{}, t1{}, t2{}, u{};
  ASSERT_EQ(RXP_prl_tmem_alloc(unit(), &s, MB, MB, -1), 0);
  EXPECT_EQ(Slot(s).tmu[0], 0);
  EXPECT_EQ(Slot(s).tmu[1], 1);
  ASSERT_EQ(RXP_prl_tmem_alloc(unit(), &t1, MB, 0, -1), 0);
  ASSERT_EQ(RXP_prl_tmem_alloc(unit(), &t2, MB, 0, -1), 0);
  EXPECT_EQ(Slot(t1).tmu[0], 0);  // equal candidates: the lower TMU
  EXPECT_EQ(Slot(t2).tmu[0], 1);
  EXPECT_LT(Slot(s).stamp, Slot(t1).stamp);

  // Both TMUs are full and both rovers have come round to s, the oldest texture. Evicting it frees
  // 1 MB on each TMU; u takes the half at address 0 of TMU 0, and the other half stays free.
  ASSERT_EQ(RXP_prl_tmem_alloc(unit(), &u, MB, 0, -1), 0);
  EXPECT_FALSE(Slot(s).resident);
  EXPECT_EQ(Slot(s).node[0], nullptr);
  EXPECT_EQ(Slot(s).node[1], nullptr);
  EXPECT_TRUE(Slot(t1).resident);
  EXPECT_TRUE(Slot(t2).resident);
  EXPECT_TRUE(Slot(u).resident);
  EXPECT_EQ(Slot(u).tmu[0], 0);
  EXPECT_EQ(Slot(u).node[0]->start, 0u);
  // The partner's memory on TMU 1 is free again.
  auto r1 = Ring(1);
  ASSERT_EQ(r1.size(), 2u);
  EXPECT_FALSE(r1[0].used);
  EXPECT_TRUE(r1[1].used);
}

TEST_F(GlideTmemTest, FreeBlocksMergeWithinBankOnly) {
  Configure(1, 4, 0);
  GlideTexResidency a{}, b{}, c{}, d{};
  uint32_t half = MB / 2;
  ASSERT_EQ(RXP_prl_tmem_alloc(unit(), &a, half, 0, -1), 0);
  ASSERT_EQ(RXP_prl_tmem_alloc(unit(), &b, half, 0, -1), 0);
  ASSERT_EQ(RXP_prl_tmem_alloc(unit(), &c, half, 0, -1), 0);
  ASSERT_EQ(Ring(0).size(), 5u);  // a b c free(0.5) bank1
  // The freed half megabyte at 0 has b in use after it, so it stays separate. Freeing c joins it
  // to the free 0.5 MB behind it, giving 1 MB.
  RXP_prl_tmem_free(unit(), Slot(a).node[0]);
  RXP_prl_tmem_free(unit(), Slot(c).node[0]);
  auto r = Ring(0);
  ASSERT_EQ(r.size(), 4u);  // free a, b, free c+rest, bank1
  EXPECT_EQ(r[2].size, MB);
  RXP_prl_tmem_free(unit(), Slot(b).node[0]);
  r = Ring(0);
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0].size, 2 * MB);
  EXPECT_FALSE(r[0].used);
  // Two whole banks next to each other stay two blocks.
  ASSERT_EQ(RXP_prl_tmem_alloc(unit(), &a, 2 * MB, 0, -1), 0);
  ASSERT_EQ(RXP_prl_tmem_alloc(unit(), &d, 2 * MB, 0, -1), 0);
  RXP_prl_tmem_free(unit(), Slot(a).node[0]);
  RXP_prl_tmem_free(unit(), Slot(d).node[0]);
  r = Ring(0);
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0].size, 2 * MB);
  EXPECT_EQ(r[1].size, 2 * MB);
}

TEST_F(GlideTmemTest, SplitOnOneTmuBoardFailsWithoutEvicting) {
  Configure(1, 2, 0);
  GlideTexResidency a{}, s{};
  ASSERT_EQ(RXP_prl_tmem_alloc(unit(), &a, MB, 0, -1), 0);
  // The pool still has 1 MB free, so lack of space isn't the cause: the two parts need two
  // different TMUs.
  EXPECT_EQ(RXP_prl_tmem_alloc(unit(), &s, 4096, 4096, -1), -1);
  EXPECT_TRUE(Slot(a).resident);
  EXPECT_FALSE(Slot(s).resident);
}

TEST_F(GlideTmemTest, AvoidAndMinimumTmuAreHonoured) {
  GlideTexResidency a{}, b{};
  ASSERT_EQ(RXP_prl_tmem_alloc(unit(), &a, 4096, 0, 0), 0);
  EXPECT_EQ(Slot(a).tmu[0], 1);
  unit()->tmu_min = 1;
  ASSERT_EQ(RXP_prl_tmem_alloc(unit(), &b, 4096, 0, -1), 0);
  EXPECT_EQ(Slot(b).tmu[0], 1);
  // The minimum rules out TMU 0 and the last argument rules out TMU 1, which leaves no candidate.
  EXPECT_EQ(RXP_prl_tmem_alloc(unit(), &b, 4096, 0, 1), -1);
}

TEST_F(GlideTmemTest, ReplacingAPlacementReleasesTheOldOne) {
  Configure(1, 2, 0);
  GlideTexResidency a{};
  // The pool has room for two such textures, so an old block left in use would show up as a second
  // used one.
  for (int i = 0; i < 10; i++) ASSERT_EQ(RXP_prl_tmem_alloc(unit(), &a, MB, 0, -1), 0);
  auto r = Ring(0);
  int used = 0;
  for (auto &b : r) used += b.used;
  EXPECT_EQ(used, 1);
}

TEST_F(GlideTmemTest, ManyTexturesCycleThroughMemory) {
  // A long run of placements with eviction keeps the ring consistent.
  Configure(2, 2, 2);
  std::vector<GlideTexResidency> tex(40);
  for (int round = 0; round < 3; round++) {
    for (size_t i = 0; i < tex.size(); i++) {
      // Sizes run from 64 KB to 448 KB, and every third texture has a second part of half its
      // size. One round asks for over 9 MB from 4 MB of memory, so evictions must occur.
      uint32_t s1 = (uint32_t)((i % 7) + 1) * 64 * 1024;
      uint32_t s2 = (i % 3 == 0) ? s1 / 2 : 0;
      ASSERT_EQ(RXP_prl_tmem_alloc(unit(), &tex[i], s1, s2, -1), 0) << i;
    }
  }
  for (int t = 0; t < 2; t++) {
    uint32_t total = 0;
    // The sizes must add up to the whole pool, or a split, merge or eviction has lost or
    // duplicated memory.
    for (auto &b : Ring(t)) total += b.size;
    EXPECT_EQ(total, 2 * MB);
  }
  for (auto &t : tex) RXP_prl_tmem_free_owner(unit(), &t);
  for (int t = 0; t < 2; t++) {
    auto r = Ring(t);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_FALSE(r[0].used);
  }
}

struct Pow2Case {
  int w, h, gw, gh, lod, aspect;
};

// Each side drops to a power of two, at most 256, and the shorter side is then raised if the ratio
// exceeds 8 to 1. So 300x20 first gives 256x16, a ratio of 16, and ends as 256x32.
TEST(GlideSizePow2, Table) {
  const Pow2Case cases[] = {
      {300, 20, 256, 32, GR_LOD_256, GR_ASPECT_8x1},
      {100, 100, 64, 64, GR_LOD_64, GR_ASPECT_1x1},
      {16, 128, 16, 128, GR_LOD_128, GR_ASPECT_1x8},
      {64, 16, 64, 16, GR_LOD_64, GR_ASPECT_4x1},
      {1, 1, 1, 1, GR_LOD_1, GR_ASPECT_1x1},
      {256, 256, 256, 256, GR_LOD_256, GR_ASPECT_1x1},
      {1000, 4, 256, 32, GR_LOD_256, GR_ASPECT_8x1},
      {1, 256, 32, 256, GR_LOD_256, GR_ASPECT_1x8},
      {2, 16, 2, 16, GR_LOD_16, GR_ASPECT_1x8},
      {255, 129, 128, 128, GR_LOD_128, GR_ASPECT_1x1},
      {8, 4, 8, 4, GR_LOD_8, GR_ASPECT_2x1},
  };
  for (const auto &c : cases) {
    // Reset for each row, so an output the call leaves unwritten can't pass with the previous
    // row's value.
    int gw = -1, gh = -1, lod = -1, aspect = -1;
    // The call takes aspect before lod, the reverse of their order in Pow2Case.
    ASSERT_EQ(RXP_prl_size_power_of_2(c.w, c.h, &gw, &gh, &aspect, &lod), 0);
    EXPECT_EQ(gw, c.gw) << c.w << "x" << c.h;
    EXPECT_EQ(gh, c.gh) << c.w << "x" << c.h;
    EXPECT_EQ(lod, c.lod) << c.w << "x" << c.h;
    EXPECT_EQ(aspect, c.aspect) << c.w << "x" << c.h;
  }
  int gw, gh, lod, aspect;
  EXPECT_EQ(RXP_prl_size_power_of_2(0, 4, &gw, &gh, &aspect, &lod), -1);
  EXPECT_EQ(RXP_prl_size_power_of_2(4, -2, &gw, &gh, &aspect, &lod), -1);
}

}  // namespace
