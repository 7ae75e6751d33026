/*
 * Checks how selecting an item sets the player's damage, range and speed, and how cycling moves
 * through the owned items of one group. The inputs are globals: the player state, the net game
 * flag, the difficulty and the level. The fixture therefore resets them before each test and puts
 * the level back afterwards.
 */
#include <gtest/gtest.h>

#include "fe_public.h"
#include "g_items.h"
#include "game_public.h"
#include "game_start_public.h"
#include "svc_public.h"

namespace {

class Items : public ::testing::Test {
 protected:
  void SetUp() override {
    PlayerState = PlayerStateRecord{};
    NetGameActive = 0;
    OptionDifficulty = 1.0f;
    saved_level_ = CurrentLevel;
    CurrentLevel = 0;
  }
  void TearDown() override {
    NetGameActive = 0;
    OptionDifficulty = 1.0f;
    CurrentLevel = saved_level_;
  }
  int saved_level_ = -1;
};

TEST_F(Items, ValuesByGameKindDifficultyAndLevel) {
  // ActivateItem ignores items that are not owned, so the table needs both groups owned in full.
  PlayerState.OwnedItems = ITEM_PRIMARY_MASK | ITEM_SECONDARY_MASK;
  // Difficulty scales damage outside net games only: the gun's 300 is 200 times 1.5, while its net
  // row stays at 200. Speed grows with the level: the missile has 8000 at level 2 and 12000 at
  // level 3.
  struct Case {
    int net, level;
    float difficulty;
    int item, damage;
    float range, speed;
  } cases[] = {
      {0, 0, 1.5f, ITEM_GUN, 300, 20000, 0},
      {1, 0, 1.5f, ITEM_GUN, 200, 20000, 0},
      {0, 1, 0.5f, ITEM_LASER, 750, 40000, 0},
      {1, 1, 0.5f, ITEM_LASER, 12000, 40000, 0},
      {0, 2, 1.0f, ITEM_MISSILE, 500, 25000, 8000},
      {0, 3, 1.0f, ITEM_MISSILE, 500, 25000, 12000},
      {1, 3, 1.0f, ITEM_MISSILE, 400, 40000, 5000},
      {0, 4, 1.2f, ITEM_NUKE, 18000, 18000, 10500},
      {1, 0, 1.2f, ITEM_NUKE, 3000, 18000, 7000},
      {0, 0, 1.0f, ITEM_PLASMA, 1000, 18000, 9000},  // keeps the range it had
      {0, 6, 1.0f, ITEM_PLASMA, 1000, 18000, 13500},
      {1, 6, 1.0f, ITEM_PLASMA, 2000, 18000, 15000},
  };
  // The player state carries over from row to row, so order matters: the first plasma row expects
  // the 18000 range left by the nuke.
  for (const Case &c : cases) {
    NetGameActive = c.net;
    CurrentLevel = c.level;
    OptionDifficulty = c.difficulty;
    ActivateItem(c.item);
    bool primary = (c.item & ITEM_PRIMARY_MASK) != 0;
    EXPECT_EQ(primary ? PlayerState.PrimaryDamage : PlayerState.SecondaryDamage, c.damage) << c.item;
    EXPECT_FLOAT_EQ(primary ? PlayerState.PrimaryRange : PlayerState.SecondaryRange, c.range) << c.item;
    if (!primary) {
      EXPECT_FLOAT_EQ(PlayerState.SecondarySpeed, c.speed) << c.item;
    }
  }
}

TEST_F(Items, SelectionPerGroupAndCycling) {
  PlayerState.OwnedItems = ITEM_GUN | ITEM_BUOY | ITEM_MISSILE;
  EXPECT_EQ(CycleItem(1), 0);  // nothing selected: nothing to cycle from
  // The return value is the selection as it was before the call, first 0 and then the gun.
  EXPECT_EQ(ActivateItem(ITEM_GUN), 0);
  EXPECT_EQ(ActivateItem(ITEM_MISSILE), ITEM_GUN);
  EXPECT_EQ(ActivateItem(ITEM_LASER), ITEM_GUN | ITEM_MISSILE);  // not owned
  EXPECT_EQ(PlayerState.SelectedItems, ITEM_GUN | ITEM_MISSILE);
  // Argument 1 cycles the primary group and 0 the secondary one; the other group's selection stays
  // as it is.
  CycleItem(1);  // skips laser and boost, not owned
  EXPECT_EQ(PlayerState.SelectedItems, ITEM_BUOY | ITEM_MISSILE);
  CycleItem(1);  // wraps
  EXPECT_EQ(PlayerState.SelectedItems, ITEM_GUN | ITEM_MISSILE);
  EXPECT_EQ(CycleItem(0), 0);  // the only secondary item: unchanged
  EXPECT_EQ(PlayerState.SelectedItems, ITEM_GUN | ITEM_MISSILE);
  PlayerState.OwnedItems |= ITEM_NUKE;
  CycleItem(0);
  EXPECT_EQ(PlayerState.SelectedItems, ITEM_GUN | ITEM_NUKE);
  CycleItem(0);
  EXPECT_EQ(PlayerState.SelectedItems, ITEM_GUN | ITEM_MISSILE);
}

}  // namespace
