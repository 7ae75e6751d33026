#include <gtest/gtest.h>

#include "db_support.h"

using db_test::Gl;

namespace {

class Obd : public ::testing::Test {
 protected:
  void SetUp() override { RXI_obd_init(); }
  void TearDown() override { db_test::Reset(); }
};

TEST_F(Obd, NestedOpenCloseAppendsToParentList) {
  RX_OBD *a = nullptr, *b = nullptr;
  ASSERT_EQ(RX_obd_open("A", &a), 0);
  db_test::Emit("a1");
  ASSERT_EQ(RX_obd_open("B", &b), 0);
  db_test::Emit("b1");
  EXPECT_EQ(RXI_obd_inq_open(0), b);
  ASSERT_EQ(RX_obd_close(b), 0);
  EXPECT_EQ(RXI_obd_inq_open(0), a);
  db_test::Emit("a2");
  ASSERT_EQ(RX_obd_close(a), 0);
  EXPECT_EQ(RXI_obd_inq_open(0), nullptr);
  uint32_t la = 0, lb = 0;
  RXI_obd_inq_current_item(a, &la);
  RXI_obd_inq_current_item(b, &lb);
  ASSERT_NE(la, 0u);
  ASSERT_NE(lb, 0u);
  EXPECT_EQ(Gl().lists[la], (std::vector<std::string>{"a1", "a2"}));
  EXPECT_EQ(Gl().lists[lb], (std::vector<std::string>{"b1"}));
  EXPECT_EQ(db_test::Shape(a), "A(B)");
}

}  // namespace
