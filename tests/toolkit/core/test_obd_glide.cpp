// The object database on the Glide GL library: the clipper switch the draw
// pass uses is the library's own entry, found by name at start-up.

#include <gtest/gtest.h>

#include "prl_local.h"
#include "prl_public.h"
#include "rx_db_public.h"
#include "tk_support.h"

namespace {

class ObdGlide : public ::testing::Test {
 protected:
  void SetUp() override {
    tk_test::ResetToolkit();
    ASSERT_EQ(tk_test::StartGl(), 0);
  }
  void TearDown() override {
    RXI_obd_free_all();
    tk_test::ResetToolkit();
  }
};

TEST_F(ObdGlide, InitKeepsTheLibrarysClipperSwitch) {
  ASSERT_EQ(RXI_obd_init(), 0);
  RX_ClipStateFn fn = RXI_obd_inq_clip_state_fn();
  ASSERT_NE(fn, nullptr);
  EXPECT_EQ(reinterpret_cast<void *>(fn), reinterpret_cast<void *>(&RXI_prl_set_clip_state));
  // Called as the draw pass calls it, through the entry's own type: 0 turns
  // the library's clipper off in the current context, 1 back on.
  auto call = reinterpret_cast<void (*)(int)>(reinterpret_cast<void *>(fn));
  ASSERT_NE(prlGc, nullptr);
  call(0);
  EXPECT_EQ(prlGc->clip_state, 1);
  call(1);
  EXPECT_EQ(prlGc->clip_state, 0);
}

}  // namespace
