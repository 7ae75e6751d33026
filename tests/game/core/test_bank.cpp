#include <gtest/gtest.h>

#include <string>

#include "g_bank.h"
#include "krv_testing.h"

namespace {

class Bank : public ::testing::Test {
 protected:
  void TearDown() override { BankFreeAll(); }
};

// Builds a bank the way a level's builder does.
void Build(const char *name, std::initializer_list<std::pair<const char *, uint32_t>> rows) {
  BankDelete(name);
  CollisionBank *bank = BankCreate(name);
  ASSERT_NE(bank, nullptr);
  int capacity = 0;
  int points = 0;
  for (const auto &row : rows)
    if (!BankAdd(bank, &capacity, row.first, row.second, 1, 2, 3, ++points)) break;
  BankTrim(bank, &capacity);
  EXPECT_EQ(capacity, bank->Count);
}

TEST_F(Bank, AddGrowsByTenAndKeepsTheRows) {
  CollisionBank *bank = BankCreate("ICC_BANK");
  int capacity = 0;
  for (int i = 0; i < 25; i++) {
    std::string name = "OBJ" + std::to_string(i);
    ASSERT_EQ(BankAdd(bank, &capacity, name.c_str(), 0x8 | 0x2000, i, i + 1, i + 2, 10 * i), 1);
    EXPECT_EQ(capacity, (i / 10 + 1) * 10);
  }
  EXPECT_EQ(bank->Count, 25);
  BankTrim(bank, &capacity);
  EXPECT_EQ(capacity, 25);
  CollisionClass *c = BankFindPair("x", "OBJ24");
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->Flags, 0x8u | 0x2000u);
  EXPECT_EQ(c->Param3, 26);
  EXPECT_EQ(c->Points, 240);
}

TEST_F(Bank, PairSideFollowsFlagOne) {
  Build("B", {{"A", CLASS_FIRST_OF_PAIR | CLASS_REMOVE}, {"A", CLASS_EXPLODE}});
  CollisionBank *bank = BankFind("B", nullptr);
  EXPECT_EQ(BankFindPair("A", "Q"), &bank->Classes[0]);
  EXPECT_EQ(BankFindPair("Q", "A"), &bank->Classes[1]);
  EXPECT_EQ(BankFindPair("Q", "Q"), nullptr);
  // Whole names only: a prefix or a longer name does not match.
  Build("C", {{"TANK", 0}});
  EXPECT_EQ(BankFindPair("x", "TAN"), nullptr);
  EXPECT_EQ(BankFindPair("x", "TANKS"), nullptr);
  EXPECT_NE(BankFindPair("x", "TANK"), nullptr);
  EXPECT_EQ(BankFindPair(nullptr, nullptr), nullptr);
}

TEST_F(Bank, FirstCreatedBankWins) {
  Build("LEVEL", {{"ROCK", 0x4}});
  Build("COMMON", {{"ROCK", 0x8}});
  CollisionClass *c = BankFindPair("x", "ROCK");
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->Flags, 0x4u);
}

TEST_F(Bank, DeleteOfTheMiddleKeepsTheOrder) {
  Build("ONE", {{"A", 0}});
  Build("TWO", {{"B", 0}});
  Build("THREE", {{"C", 0}});
  BankDelete("TWO");
  ASSERT_EQ(BankCount, 2);
  EXPECT_STREQ(CollisionBanks[0].Name, "ONE");
  EXPECT_STREQ(CollisionBanks[1].Name, "THREE");
  int index = 7;
  EXPECT_EQ(BankFind("TWO", &index), nullptr);
  EXPECT_EQ(index, -1);
  EXPECT_NE(BankFind("THREE", &index), nullptr);
  EXPECT_EQ(index, 1);
  EXPECT_EQ(BankFindPair("x", "B"), nullptr);
  BankDelete("NONE");  // nothing happens
  EXPECT_EQ(BankCount, 2);
  BankFreeAll();
  EXPECT_EQ(BankCount, 0);
  EXPECT_EQ(BankFindPair("x", "A"), nullptr);
}

TEST_F(Bank, NamesThatDoNotFitAreRefused) {
  krv_test::CaptureStreams capture;
  EXPECT_EQ(BankCreate("SIXTEEN_CHARS_XX"), nullptr);
  EXPECT_EQ(BankCreate(nullptr), nullptr);
  EXPECT_EQ(BankCount, 0);
  CollisionBank *bank = BankCreate("FIFTEEN_CHARS_X");
  ASSERT_NE(bank, nullptr);
  int capacity = 0;
  EXPECT_EQ(BankAdd(bank, &capacity, "A_NAME_OF_16_CHR", 4, 0, 0, 0, 0), 0);
  EXPECT_EQ(bank->Count, 0);
  EXPECT_EQ(BankAdd(bank, &capacity, "A_NAME_OF_15_CH", 4, 0, 0, 0, 0), 1);
  EXPECT_EQ(bank->Count, 1);
  capture.Stop();
  EXPECT_NE(capture.Err().find("is not 1 to 15 characters"), std::string::npos);
}

TEST_F(Bank, StaleCapacityCannotOverrunTheClasses) {
  // A builder that kept its capacity variable from an earlier bank.
  CollisionBank *bank = BankCreate("STALE");
  int capacity = 40;
  for (int i = 0; i < 45; i++) ASSERT_EQ(BankAdd(bank, &capacity, "X", 0, 0, 0, 0, 0), 1);
  EXPECT_GE(bank->Capacity, bank->Count);
  // A capacity below the count never shrinks the array.
  capacity = 0;
  ASSERT_EQ(BankGrow(bank, &capacity), 1);
  EXPECT_GT(capacity, bank->Count);
}

TEST_F(Bank, QuickMatchComparesTwoCharacters) {
  struct Case {
    const char *name, *text;
    int match;
  } cases[] = {
      {"AB", "ABX", 1},   // the third character is not looked at
      {"ABC", "ABX", 1},  // nor when the name has one
      {"AB", "AC", 0},    // the second one is
      {"AB", "BB", 0},    // and the first
      {"AB", "A", 0},     // a shorter text ends before the name's second
      {"A", "A", 1},      // a one-character name is not read past its end
      {"A", "AB", 0},
      {"", "", 1},
  };
  for (const Case &k : cases) {
    CollisionClass c{};
    strcpy(c.Name, k.name);
    EXPECT_EQ(NameQuickMatch(k.text, &c), k.match) << k.name << " / " << k.text;
  }
  // The quick match only filters: the lookup still needs the whole name.
  Build("QUICK", {{"ABC", 0}, {"ABX", 0}});
  CollisionClass *found = BankFindPair(nullptr, "ABX");
  ASSERT_NE(found, nullptr);
  EXPECT_STREQ(found->Name, "ABX");
  EXPECT_EQ(BankFindPair(nullptr, "ABD"), nullptr);
}

TEST_F(Bank, HooksLeaveTheBanksAlone) {
  Build("HOOKED", {{"ONE", 0}, {"TWO", 0}});
  EmptyHook1();
  EmptyHook2();
  EmptyHook3();
  EXPECT_EQ(BankCount, 1);
  CollisionClass *two = BankFindPair(nullptr, "TWO");
  ASSERT_NE(two, nullptr);
  EXPECT_EQ(two->Points, 2);
}

}  // namespace
