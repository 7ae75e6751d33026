/*
 * Checks the message queue, the timers, the version query and the environment calls through their
 * Win32 functions, with test hooks to reset state, install a window procedure and force failures.
 * Messages go in by posting, come out by peeking with optional window and range filters, and then
 * pass through translation and dispatch. The queue outlives a single test, so its fixture resets
 * it before and after each one. The timer and version tests have no fixture and must undo their
 * own forced failures and settings before they end.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "krv_testing.h"
#include "plat_public.h"
#include "win32.h"

namespace {

class Win32Queue : public ::testing::Test {
 protected:
  void SetUp() override { W32_test_reset(); }
  void TearDown() override { W32_test_reset(); }
};

TEST_F(Win32Queue, MessagesComeOutInPostingOrderAndQuitWaitsForTheRest) {
  PostQuitMessage(3);
  PostMessageA(nullptr, WM_USER, 1, 0);
  PostMessageA(nullptr, WM_USER + 1, 2, 0);
  MSG m;
  // PM_NOREMOVE leaves the message queued, so the next peek returns the same one, with wParam 1.
  ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(m.message, WM_USER);
  ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.wParam, 1u);
  ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, WM_USER + 1);
  ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, WM_QUIT);
  EXPECT_EQ(m.wParam, 3u);
  EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(Win32Queue, RangeFilterSkipsOtherMessages) {
  PostMessageA(nullptr, WM_USER, 0, 0);
  PostMessageA(nullptr, WM_KEYDOWN, 'A', 0);
  MSG m;
  // WM_USER was posted first but lies outside the range; it stays queued and is the one message
  // counted below.
  ASSERT_TRUE(PeekMessageA(&m, nullptr, WM_KEYDOWN, WM_KEYUP, PM_REMOVE));
  EXPECT_EQ(m.message, WM_KEYDOWN);
  EXPECT_EQ(W32_test_queue_count(), 1);
}

// With two windows' messages waiting, a peek for one window takes the
// first of that window's and leaves the other's in place; a peek for no
// window takes either.
TEST_F(Win32Queue, WindowFilterTakesOnlyThatWindowsMessages) {
  // Plain numbers serve as handles and no window is created, so the filter has to work on the
  // handle value alone.
  HWND a = reinterpret_cast<HWND>(uintptr_t(0x1000)), b = reinterpret_cast<HWND>(uintptr_t(0x2000));
  PostMessageA(a, WM_USER, 1, 0);
  PostMessageA(b, WM_USER, 2, 0);
  PostMessageA(a, WM_USER, 3, 0);
  MSG m;
  ASSERT_TRUE(PeekMessageA(&m, b, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.hwnd, b);
  EXPECT_EQ(m.wParam, 2u);
  EXPECT_FALSE(PeekMessageA(&m, b, 0, 0, PM_REMOVE));
  EXPECT_EQ(W32_test_queue_count(), 2);
  // Messages 1 and 3 remain, both for a. This peek combines both filters and removes nothing, so
  // the unfiltered peek after it still finds 1.
  ASSERT_TRUE(PeekMessageA(&m, a, WM_USER, WM_USER, PM_NOREMOVE));
  EXPECT_EQ(m.wParam, 1u);
  ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.hwnd, a);
  EXPECT_EQ(m.wParam, 1u);
  ASSERT_TRUE(PeekMessageA(&m, a, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.wParam, 3u);
  EXPECT_EQ(W32_test_queue_count(), 0);
}

// Returning the message number lets the dispatch result show which message arrived.
LRESULT CountingProc(HWND, UINT msg, WPARAM, LPARAM) { return LRESULT(msg); }

TEST_F(Win32Queue, TranslateAddsTheCharacterAndDispatchCallsTheWindowProcedure) {
  W32_test_set_window_proc(nullptr, CountingProc);
  PostMessageA(nullptr, WM_KEYDOWN, 'Q', 0);
  MSG m;
  ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
  // The character is queued as a separate message and m stays the key-down, which is what gets
  // dispatched. Without Shift, 'Q' becomes 'q'. That WM_CHAR is only peeked, so the dispatch count
  // ends at 1.
  EXPECT_TRUE(TranslateMessage(&m));
  EXPECT_EQ(DispatchMessageA(&m), LRESULT(WM_KEYDOWN));
  ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, WM_CHAR);
  EXPECT_EQ(m.wParam, WPARAM('q'));
  EXPECT_EQ(W32_test_dispatch_count(), 1);
}

TEST(Win32Timers, CountersFollowThePlatformClock) {
  krv_test::FakeClock fake(5ull * PLAT_CLOCK_FREQUENCY);
  LARGE_INTEGER f, c;
  ASSERT_TRUE(QueryPerformanceFrequency(&f));
  ASSERT_TRUE(QueryPerformanceCounter(&c));
  // Dividing by the reported frequency gives whole seconds, whatever that frequency is.
  EXPECT_EQ(c.QuadPart / f.QuadPart, 5);
  EXPECT_EQ(GetTickCount(), 5000u);
  EXPECT_EQ(timeGetTime(), 5000u);
  EXPECT_EQ(timeBeginPeriod(1), TIMERR_NOERROR);
  W32_test_fail_performance_counter(true);
  W32_test_fail_time_begin_period(true);
  // The counter's failure hook makes the frequency query fail as well.
  EXPECT_FALSE(QueryPerformanceFrequency(&f));
  EXPECT_EQ(timeBeginPeriod(1), TIMERR_NOCANDO);
  W32_test_fail_performance_counter(false);
  W32_test_fail_time_begin_period(false);
  FILETIME a, b, k, u;
  EXPECT_TRUE(GetProcessTimes(GetCurrentProcess(), &a, &b, &k, &u));
}

TEST(Win32Version, ReportsWindows95UnlessATestSetsAnother) {
  OSVERSIONINFOA v{};
  v.dwOSVersionInfoSize = sizeof v;
  ASSERT_TRUE(GetVersionExA(&v));
  EXPECT_EQ(v.dwPlatformId, VER_PLATFORM_WIN32_WINDOWS);
  EXPECT_EQ(v.dwMajorVersion, 4u);
  EXPECT_EQ(v.dwMinorVersion, 0u);
  // Only the low word is the build number; Windows 95 keeps the major and minor version in the
  // high word.
  EXPECT_EQ(v.dwBuildNumber & 0xFFFF, 950u);
  EXPECT_STREQ(v.szCSDVersion, "");
  W32_test_set_version(VER_PLATFORM_WIN32_NT, 4, 0, 1381, "Service Pack 3");
  ASSERT_TRUE(GetVersionExA(&v));
  EXPECT_EQ(v.dwPlatformId, VER_PLATFORM_WIN32_NT);
  EXPECT_EQ(v.dwBuildNumber, 1381u);
  EXPECT_STREQ(v.szCSDVersion, "Service Pack 3");
  EXPECT_EQ(v.dwOSVersionInfoSize, sizeof v);
  W32_test_fail_get_version(true);
  EXPECT_FALSE(GetVersionExA(&v));
  // This restores the default version and also ends the forced failure, as the last call shows.
  W32_test_reset_version();
  // One byte short of the structure is refused, and the error code tells this apart from the
  // forced failure.
  v.dwOSVersionInfoSize = sizeof v - 1;
  EXPECT_FALSE(GetVersionExA(&v));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  v.dwOSVersionInfoSize = sizeof v;
  ASSERT_TRUE(GetVersionExA(&v));
  EXPECT_EQ(v.dwPlatformId, VER_PLATFORM_WIN32_WINDOWS);
}

TEST(Win32Env, SetEnvironmentVariableSetsAndRemoves) {
  ASSERT_TRUE(SetEnvironmentVariableA("KROVANE_W32_TEST", "v"));
  EXPECT_STREQ(getenv("KROVANE_W32_TEST"), "v");
  // A null value removes the variable, so getenv returns null and not an empty string.
  ASSERT_TRUE(SetEnvironmentVariableA("KROVANE_W32_TEST", nullptr));
  EXPECT_EQ(getenv("KROVANE_W32_TEST"), nullptr);
  EXPECT_FALSE(SetEnvironmentVariableA("", "x"));
}

}  // namespace
