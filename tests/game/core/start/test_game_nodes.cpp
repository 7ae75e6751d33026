/*
 * Checks the screen node table: adding rows, finding them by name, and building the PC and VCR
 * sets. The table, its row count and the current node are globals, while the capacity belongs to
 * whoever adds the rows and starts at 0 with an empty table. The tests therefore pass one capacity
 * variable through a run of adds, and each starts from a reset table. Growth failures are injected
 * through a test hook to see what a refused row leaves behind.
 */
#include <gtest/gtest.h>

#include <iterator>
#include <string>

#include "fe_public.h"
#include "game_start_public.h"

namespace {

// Only the addresses of these two stubs matter: the tests compare them with what a row stored.
int Enter(int, int) { return 0; }
int Frame() { return 0; }

class NodeTableTest : public ::testing::Test {
 protected:
  void SetUp() override { NodeTableReset(); }
  // Runs even when an ASSERT ends a test early, so an armed growth failure cannot reach the next
  // test.
  void TearDown() override {
    FE_test_fail_node_grow(0);
    NodeTableReset();
  }
};

TEST_F(NodeTableTest, GrowsTenRowsAtATime) {
  struct Case {
    int rows;      // rows added to an empty table
    int capacity;  // the build's capacity afterwards
  } cases[] = {{0, 0}, {1, 10}, {10, 10}, {11, 20}, {25, 30}};
  for (const Case &c : cases) {
    // The table and the caller's capacity must go back to empty together, or the capacity would
    // count rows of the previous case.
    NodeTableReset();
    int capacity = 0;
    for (int i = 0; i < c.rows; i++) {
      std::string name = "N";
      name += std::to_string(i);
      ASSERT_EQ(NodeAdd(&capacity, name.c_str(), Enter, Frame, nullptr), 1);
    }
    EXPECT_EQ(NodeCount, c.rows);
    EXPECT_EQ(capacity, c.capacity) << c.rows;
    for (int i = 0; i < c.rows; i++) {
      ScreenNode *n = NodeFind(std::string("N").append(std::to_string(i)).c_str());
      ASSERT_NE(n, nullptr) << i;
      EXPECT_EQ(n, &NodeTable[i]);
      EXPECT_EQ(n->Enter, Enter);
      EXPECT_EQ(n->Frame, Frame);
      EXPECT_EQ(n->Leave, nullptr);
    }
  }
  // Room for one more row: nothing grows.
  int capacity = 30;
  // The last case left 25 rows in room for 30, so 30 is the capacity that matches the table here.
  EXPECT_EQ(NodeTableGrow(&capacity), 1);
  EXPECT_EQ(capacity, 30);
}

TEST_F(NodeTableTest, FindIsExactAndTakesTheFirstRow) {
  int capacity = 0;
  ASSERT_EQ(NodeAdd(&capacity, "Nod_Game", Enter, Frame, nullptr), 1);
  ASSERT_EQ(NodeAdd(&capacity, "Nod_Gratification", nullptr, Frame, nullptr), 1);
  // A duplicate name is accepted as a new row, but lookups keep returning row 0.
  ASSERT_EQ(NodeAdd(&capacity, "Nod_Game", nullptr, nullptr, nullptr), 1);
  // "N" begins every other name, so a prefix match would return row 0 instead of row 3.
  ASSERT_EQ(NodeAdd(&capacity, "N", nullptr, nullptr, nullptr), 1);
  struct Case {
    const char *name;
    int row;  // -1: none
  } cases[] = {
      {"Nod_Game", 0}, {"Nod_Gratification", 1}, {"nod_game", -1}, {"Nod_Gam", -1},
      {"Nod_Games", -1}, {"N", 3}, {"", -1}, {nullptr, -1},
  };
  for (const Case &c : cases) {
    ScreenNode *n = NodeFind(c.name);
    EXPECT_EQ(n, c.row < 0 ? nullptr : &NodeTable[c.row]) << (c.name ? c.name : "(null)");
  }
}

TEST_F(NodeTableTest, BadNamesAndFailedGrowthLeaveTheTableAsItWas) {
  int capacity = 0;
  // 27 characters and the terminator take 28 bytes; a name of 28 characters is refused.
  const std::string longest(27, 'x');
  ASSERT_EQ(NodeAdd(&capacity, longest.c_str(), Enter, Frame, nullptr), 1);
  EXPECT_STREQ(NodeTable[0].Name, longest.c_str());
  EXPECT_EQ(NodeAdd(&capacity, std::string(28, 'y').c_str(), Enter, Frame, nullptr), 0);
  EXPECT_EQ(NodeAdd(&capacity, nullptr, Enter, Frame, nullptr), 0);
  EXPECT_EQ(NodeCount, 1);
  // Fill the first ten rows, then the growth to twenty fails.
  for (int i = 1; i < 10; i++) ASSERT_EQ(NodeAdd(&capacity, "R", Enter, Frame, nullptr), 1);
  FE_test_fail_node_grow(1);
  EXPECT_EQ(NodeAdd(&capacity, "LAST", Enter, Frame, nullptr), 0);
  EXPECT_EQ(NodeCount, 10);
  // Were the capacity already 20, the next add would skip the growth and write row 10 beyond the
  // ten that exist.
  EXPECT_EQ(capacity, 10);
  EXPECT_EQ(NodeFind("LAST"), nullptr);
  EXPECT_EQ(NodeFind(longest.c_str()), &NodeTable[0]);
  // The armed failure was used up by the refused add, so the same growth now succeeds.
  EXPECT_EQ(NodeAdd(&capacity, "LAST", Enter, Frame, nullptr), 1);
  EXPECT_EQ(NodeFind("LAST"), &NodeTable[10]);
}

TEST_F(NodeTableTest, PcSetInTableOrderAndResetForgetsIt) {
  ScreenNode *start = BuildPcNodes();
  ASSERT_NE(start, nullptr);
  const char *const rows[] = {
      "PCG_Nod_Escape",       "PCG_Nod_Logo",          "PCG_Nod_Legal",
      "PCG_Nod_Main_Menu",    "PCG_Nod_Option_Menu",   "PCG_Nod_Control_Menu",
      "PCG_Nod_Difficulty_Menu", "PCG_Nod_Level_Menu", "PCG_Nod_Credit",
      "PCG_Nod_Load",         "PCG_Nod_Game",          "PCG_Nod_Game_Network",
      "PCG_Nod_Network_Stat", "PCG_Nod_Gratification", "PCG_Nod_HallOfFame",
      "PCG_Nod_Wait_To_Start", "PCG_Nod_Continue"};
  // Stops the test on a wrong count, since the loop below indexes the expected names by NodeCount.
  ASSERT_EQ(NodeCount, int(std::size(rows)));
  for (int i = 0; i < NodeCount; i++) EXPECT_STREQ(NodeTable[i].Name, rows[i]);
  EXPECT_EQ(start, NodeFind("PCG_Nod_Logo"));
  // The menu nodes hand over through their own leave callbacks.
  for (const char *menu : {"PCG_Nod_Main_Menu", "PCG_Nod_Option_Menu", "PCG_Nod_Control_Menu",
                           "PCG_Nod_Difficulty_Menu", "PCG_Nod_Level_Menu", "PCG_Nod_Credit"})
    EXPECT_NE(NodeFind(menu)->Leave, nullptr) << menu;
  CurrentNode = start;
  NodeTableReset();
  EXPECT_EQ(NodeCount, 0);
  EXPECT_EQ(NodeFind("PCG_Nod_Logo"), nullptr);
  EXPECT_EQ(CurrentNode, nullptr);
  // A set whose table cannot grow is no set.
  FE_test_fail_node_grow(1);
  EXPECT_EQ(BuildPcNodes(), nullptr);
}

TEST_F(NodeTableTest, VcrSetStartsAtPlayback) {
  ScreenNode *start = BuildVcrNodes();
  ASSERT_NE(start, nullptr);
  ASSERT_EQ(NodeCount, 2);
  EXPECT_STREQ(NodeTable[0].Name, "Nod_Escape");
  EXPECT_STREQ(NodeTable[1].Name, "Nod_VcrP");
  EXPECT_EQ(start, &NodeTable[1]);
  FE_test_fail_node_grow(1);
  // No reset precedes this second build, so null also shows that it grows the table afresh instead
  // of using room left by the first.
  EXPECT_EQ(BuildVcrNodes(), nullptr);
}

}  // namespace
