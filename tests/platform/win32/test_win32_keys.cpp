/*
 * Checks the key state behind GetAsyncKeyState: the down bit, the press that one query reports and
 * clears, and a key press delayed by a number of queries. The state outlives each query, so the
 * tests reset it before they start.
 */
#include <gtest/gtest.h>

#include "win32_async.h"

namespace {

TEST(Win32Keys, AsyncStateHasTheDownBitAndThePressSinceLastQuery) {
  W32_test_keys_reset();
  EXPECT_EQ(GetAsyncKeyState(VK_ESCAPE), 0);
  W32_key_state_set(VK_ESCAPE, true);
  // The result is a signed 16-bit value, negative once the down bit is set; the mask drops the
  // sign extension.
  EXPECT_EQ(GetAsyncKeyState(VK_ESCAPE) & 0xFFFF, 0x8001);
  EXPECT_EQ(GetAsyncKeyState(VK_ESCAPE) & 0xFFFF, 0x8000);
  // Down and up again between two queries: only the press is seen.
  W32_key_state_set(VK_SPACE, true);
  W32_key_state_set(VK_SPACE, false);
  EXPECT_EQ(GetAsyncKeyState(VK_SPACE), 1);
  EXPECT_EQ(GetAsyncKeyState(VK_SPACE), 0);
  for (int bad : {-1, 256, 100000}) {
    W32_key_state_set(bad, true);
    EXPECT_EQ(GetAsyncKeyState(bad), 0) << bad;
  }
  W32_test_keys_reset();
  // The 2 is how many queries still read 0, so the third one sees the press as 0x8001.
  W32_test_script_key_down(VK_RETURN, 2);
  EXPECT_EQ(GetAsyncKeyState(VK_RETURN), 0);
  EXPECT_EQ(GetAsyncKeyState(VK_RETURN), 0);
  EXPECT_EQ(GetAsyncKeyState(VK_RETURN) & 0xFFFF, 0x8001);
  EXPECT_EQ(W32_test_async_key_calls(), 3);
  W32_test_keys_reset();
}

TEST(Win32Keys, SetActiveWindowNeedsAWindow) {
  W32_test_keys_reset();
  EXPECT_EQ(SetActiveWindow(nullptr), nullptr);
  EXPECT_EQ(W32_test_active_window(), nullptr);
}

}  // namespace
