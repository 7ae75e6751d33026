// Modal dialogs driven by the dialog script on the fake clock, message
// boxes and their answers, and the user and computer names.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialog_test_controls.h"
#include "plat_public.h"
#include "win32_dialog.h"

namespace {

struct Seen {
  std::vector<std::string> events;
  int timers = 0;
  double first_timer = -1;
};
Seen seen;

INT_PTR record_proc(HWND dlg, UINT message, WPARAM wparam, LPARAM) {
  if (message == WM_INITDIALOG) {
    dialog_test::FillControls(dlg);
    EnableWindow(GetDlgItem(dlg, IDOK), FALSE);
    SetTimer(dlg, 7, 100, nullptr);
    return TRUE;
  }
  if (message == WM_TIMER) {
    if (seen.timers++ == 0) seen.first_timer = PLAT_clock_seconds();
    // The OK button comes alive after the fifth tick.
    if (seen.timers == 5) EnableWindow(GetDlgItem(dlg, IDOK), TRUE);
    return TRUE;
  }
  if (message != WM_COMMAND) return FALSE;
  int id = int(LOWORD(wparam));
  std::string e = dialog_test::DescribeCommand(dlg, wparam);
  if (id == IDOK) {
    e += " at " + std::to_string(int(PLAT_clock_seconds() * 1000 + 0.5));
    EndDialog(dlg, 42);
  } else if (id == IDCANCEL) {
    EndDialog(dlg, IDCANCEL);
  }
  seen.events.push_back(e);
  return TRUE;
}

class DialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PLAT_clock_use_fake(0);
    W32_dialog_reset();
    seen = Seen{};
  }
  void TearDown() override {
    W32_dialog_reset();
    PLAT_clock_use_real();
  }
};

TEST_F(DialogTest, ScriptedActionsTimersAndAClickThatWaitsForItsButton) {
  W32_dialog_script_load_text(
      "# a comment\n"
      "200 100 pick 10 9\n"
      "200 150 text 20 abcdefgh\n"
      "200 160 check 30 1\n"
      "201 0 click 1\n"   // another dialog's line stays
      "200 200 click 1\n");
  INT_PTR r = DialogBoxParamA(nullptr, MAKEINTRESOURCEA(200), nullptr, record_proc, 0);
  EXPECT_EQ(r, 42);
  ASSERT_EQ(seen.events.size(), 4u);
  EXPECT_EQ(seen.events[0], "10/1 data 9");
  EXPECT_EQ(seen.events[1], "20/768 text abcde");  // cut to the edit's limit
  EXPECT_EQ(seen.events[2], "30/0 check 1");
  // OK was disabled until the fifth 100 ms tick: the click waited for it.
  EXPECT_EQ(seen.timers, 5);
  EXPECT_NEAR(seen.first_timer, 0.1, 0.02);
  ASSERT_EQ(seen.events[3].rfind("1/0 at ", 0), 0u);
  int at = std::stoi(seen.events[3].substr(7));
  EXPECT_GE(at, 500);
  EXPECT_LE(at, 530);
  // The other dialog's line is still there for its own opening.
  seen = Seen{};
  EXPECT_EQ(DialogBoxParamA(nullptr, MAKEINTRESOURCEA(201), nullptr, record_proc, 0), 42);
}

TEST_F(DialogTest, HeadlessWithNothingLeftTheDialogIsCancelled) {
  W32_dialog_script_load_text("");
  INT_PTR r = DialogBoxParamA(nullptr, MAKEINTRESOURCEA(300), nullptr,
                              [](HWND dlg, UINT m, WPARAM w, LPARAM) -> INT_PTR {
                                if (m == WM_COMMAND && LOWORD(w) == IDCANCEL) EndDialog(dlg, IDCANCEL);
                                return TRUE;
                              },
                              0);
  EXPECT_EQ(r, IDCANCEL);
  EXPECT_GE(PLAT_clock_seconds(), 2.0);
  EXPECT_EQ(DialogBoxParamA(nullptr, MAKEINTRESOURCEA(300), nullptr, nullptr, 0), -1);
}

TEST_F(DialogTest, StaleHandlesDoNothing) {
  HWND kept = nullptr;
  W32_dialog_script_load_text("400 0 click 1\n");
  static HWND *out;
  out = &kept;
  DialogBoxParamA(nullptr, MAKEINTRESOURCEA(400), nullptr,
                  [](HWND dlg, UINT m, WPARAM, LPARAM) -> INT_PTR {
                    if (m == WM_INITDIALOG) *out = dlg;
                    if (m == WM_COMMAND) EndDialog(dlg, IDOK);
                    return TRUE;
                  },
                  0);
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(GetDlgItem(kept, 1), nullptr);
  EXPECT_FALSE(SetDlgItemTextA(kept, 1, "x"));
  EXPECT_FALSE(EndDialog(kept, 1));
  EXPECT_EQ(SetTimer(kept, 1, 10, nullptr), 0u);
  EXPECT_EQ(SendDlgItemMessageA(kept, 1, LB_GETCOUNT, 0, 0), 0);
}

TEST_F(DialogTest, ListBoxesKeepItemsDataAndSelections) {
  W32_dialog_script_load_text("500 0 select 5 1\n500 10 click 1\n");
  DialogBoxParamA(nullptr, MAKEINTRESOURCEA(500), nullptr,
                  [](HWND dlg, UINT m, WPARAM w, LPARAM) -> INT_PTR {
                    if (m == WM_INITDIALOG) {
                      for (const char *s : {"a", "b", "c"})
                        SendDlgItemMessageA(dlg, 5, LB_ADDSTRING, 0, LPARAM(reinterpret_cast<intptr_t>(s)));
                      SendDlgItemMessageA(dlg, 5, LB_SETITEMDATA, 1, 77);
                      EXPECT_EQ(SendDlgItemMessageA(dlg, 5, LB_SETITEMDATA, 3, 1), LB_ERR);
                      EXPECT_EQ(SendDlgItemMessageA(dlg, 5, LB_GETITEMDATA, 9, 0), LB_ERR);
                    }
                    if (m == WM_COMMAND && LOWORD(w) == 1) {
                      EXPECT_EQ(SendDlgItemMessageA(dlg, 5, LB_GETCURSEL, 0, 0), 1);
                      EXPECT_EQ(SendDlgItemMessageA(dlg, 5, LB_GETSEL, 1, 0), 1);
                      EXPECT_EQ(SendDlgItemMessageA(dlg, 5, LB_GETSEL, 0, 0), 0);
                      char t[8] = "";
                      SendDlgItemMessageA(dlg, 5, LB_GETTEXT, 1, LPARAM(reinterpret_cast<intptr_t>(t)));
                      EXPECT_STREQ(t, "b");
                      EXPECT_EQ(SendDlgItemMessageA(dlg, 5, LB_GETITEMDATA, 1, 0), 77);
                      SendDlgItemMessageA(dlg, 5, LB_RESETCONTENT, 0, 0);
                      EXPECT_EQ(SendDlgItemMessageA(dlg, 5, LB_GETCOUNT, 0, 0), 0);
                      EXPECT_EQ(SendDlgItemMessageA(dlg, 5, LB_GETCURSEL, 0, 0), -1);
                      EndDialog(dlg, IDOK);
                    }
                    return TRUE;
                  },
                  0);
}

TEST_F(DialogTest, MessageBoxesAnswerFromTheScriptThenTheirFirstButton) {
  W32_dialog_script_load_text("box 7\nbox 2\n");
  EXPECT_EQ(MessageBoxA(nullptr, "Sure?", "Ask", MB_YESNO), IDNO);
  EXPECT_EQ(MessageBoxA(nullptr, "Go", "Ask", MB_OKCANCEL), IDCANCEL);
  EXPECT_EQ(MessageBoxA(nullptr, "Sure?", "Ask", MB_YESNO), IDYES);
  EXPECT_EQ(MessageBoxA(nullptr, nullptr, nullptr, MB_OK), IDOK);
  ASSERT_EQ(W32_message_box_count(), 4);
  EXPECT_STREQ(W32_message_box_log(0), "Ask|Sure?|7");
  EXPECT_STREQ(W32_message_box_log(3), "||1");
  EXPECT_EQ(W32_message_box_log(4), nullptr);
}

TEST_F(DialogTest, UserAndComputerNamesReportTheRoomTheyNeed) {
  W32_test_set_names("someone", "host1");
  char small[4];
  DWORD size = sizeof small;
  EXPECT_FALSE(GetUserNameA(small, &size));
  EXPECT_EQ(size, 8u);
  char name[16];
  size = sizeof name;
  ASSERT_TRUE(GetUserNameA(name, &size));
  EXPECT_STREQ(name, "someone");
  EXPECT_EQ(size, 8u);  // with its NUL
  size = sizeof name;
  ASSERT_TRUE(GetComputerNameA(name, &size));
  EXPECT_STREQ(name, "host1");
  EXPECT_EQ(size, 5u);  // without it
  W32_test_set_names("", "");
  size = sizeof name;
  EXPECT_FALSE(GetUserNameA(name, &size));
  EXPECT_FALSE(GetComputerNameA(name, &size));
}

}  // namespace

// Threads: a start, a wait with and without a time-out on the clock
// service, the exit code, a handle released, and a failed start.
#include <atomic>

#include "win32_thread.h"

namespace {

std::atomic<bool> release_thread;

DWORD wait_then_exit(void *param) {
  while (!release_thread) PLAT_clock_yield();
  return DWORD(reinterpret_cast<uintptr_t>(param));
}

TEST(Win32Thread, StartWaitExitCodeAndClose) {
  PLAT_clock_use_fake(0);
  release_thread = false;
  DWORD id = 0;
  HANDLE h = CreateThread(nullptr, 0, wait_then_exit, reinterpret_cast<void *>(uintptr_t(7)), 0, &id);
  ASSERT_NE(h, nullptr);
  EXPECT_NE(id, 0u);
  DWORD code = 0;
  ASSERT_TRUE(GetExitCodeThread(h, &code));
  EXPECT_EQ(code, STILL_ACTIVE);
  // 50 ms of the fake clock pass without the thread ending.
  EXPECT_EQ(WaitForSingleObject(h, 50), WAIT_TIMEOUT);
  EXPECT_GE(PLAT_clock_seconds(), 0.05);
  release_thread = true;
  EXPECT_EQ(WaitForSingleObject(h, INFINITE), WAIT_OBJECT_0);
  ASSERT_TRUE(GetExitCodeThread(h, &code));
  EXPECT_EQ(code, 7u);
  EXPECT_EQ(W32_test_thread_handles(), 1);
  EXPECT_TRUE(CloseHandle(h));
  EXPECT_EQ(W32_test_thread_handles(), 0);
  // The handle is gone.
  EXPECT_FALSE(CloseHandle(h));
  EXPECT_EQ(WaitForSingleObject(h, INFINITE), WAIT_FAILED);
  EXPECT_FALSE(GetExitCodeThread(h, &code));
  PLAT_clock_use_real();
}

TEST(Win32Thread, AHandleClosedWhileItRunsLetsItEndAndStartsCanFail) {
  release_thread = false;
  HANDLE h = CreateThread(nullptr, 0, wait_then_exit, nullptr, 0, nullptr);
  ASSERT_NE(h, nullptr);
  EXPECT_TRUE(CloseHandle(h));
  release_thread = true;  // it ends on its own
  W32_test_fail_create_thread(1);
  EXPECT_EQ(CreateThread(nullptr, 0, wait_then_exit, nullptr, 0, nullptr), nullptr);
  EXPECT_EQ(CreateThread(nullptr, 0, nullptr, nullptr, 0, nullptr), nullptr);
  EXPECT_EQ(CreateThread(nullptr, 0, wait_then_exit, nullptr, 4, nullptr), nullptr);
  EXPECT_EQ(W32_test_thread_handles(), 0);
}

// What another process would bring, at ticks of 100 ms: a chat row at the
// third, a player's name in an edit at the 700th (70 s, past the limit a
// click waits), a button enabled at the 800th; the 10000th cancels.
struct SlowPeer {
  double brought[3];
  std::vector<std::pair<int, double>> commands;
};
SlowPeer peer;

INT_PTR slow_peer_proc(HWND dlg, UINT message, WPARAM wparam, LPARAM) {
  static int ticks;
  if (message == WM_INITDIALOG) {
    ticks = 0;
    EnableWindow(GetDlgItem(dlg, 33), FALSE);
    SetTimer(dlg, 1, 100, nullptr);
    return TRUE;
  }
  if (message == WM_TIMER) {
    ticks++;
    double now = PLAT_clock_seconds();
    if (ticks == 3) {
      SendDlgItemMessageA(dlg, 5, LB_ADDSTRING, 0, LPARAM("<BOB> bob is ready"));
      peer.brought[0] = now;
    } else if (ticks == 700) {
      SetDlgItemTextA(dlg, 20, "CAROL joined");
      peer.brought[1] = now;
    } else if (ticks == 800) {
      EnableWindow(GetDlgItem(dlg, 33), TRUE);
      peer.brought[2] = now;
    } else if (ticks == 10000) {
      EndDialog(dlg, IDCANCEL);
    }
    return TRUE;
  }
  if (message != WM_COMMAND) return FALSE;
  peer.commands.emplace_back(int(LOWORD(wparam)), PLAT_clock_seconds());
  if (LOWORD(wparam) == IDOK) EndDialog(dlg, IDOK);
  return TRUE;
}

TEST_F(DialogTest, LinesAfterAWaitRunOnceTheControlShowsItHoweverLate) {
  peer = SlowPeer{};
  W32_dialog_script_load_text(
      "600 0 wait 5 bob is ready\n"
      "600 0 click 31\n"
      "600 0 wait 20 CAROL\n"
      "600 0 click 32\n"
      "600 0 wait 33\n"
      "600 0 check 33 1\n"
      "600 0 wait 5 nobody says this\n"
      "600 0 click 34\n"
      "601 0 click 1\n");  // another dialog's line is not held by them
  EXPECT_EQ(DialogBoxParamA(nullptr, MAKEINTRESOURCEA(601), nullptr, slow_peer_proc, 0), IDOK);
  ASSERT_EQ(peer.commands.size(), 1u);
  EXPECT_LT(peer.commands[0].second, 0.05);
  peer.commands.clear();
  // Each line comes right after what it waited for; a wait for what never
  // comes holds the lines after it, and keeps the dialog from being
  // cancelled as idle, until the dialog is ended otherwise.
  EXPECT_EQ(DialogBoxParamA(nullptr, MAKEINTRESOURCEA(600), nullptr, slow_peer_proc, 0), IDCANCEL);
  ASSERT_EQ(peer.commands.size(), 3u);
  for (int i = 0; i < 3; i++) {
    EXPECT_EQ(peer.commands[size_t(i)].first, 31 + i);
    EXPECT_GE(peer.commands[size_t(i)].second, peer.brought[i]);
    EXPECT_LT(peer.commands[size_t(i)].second, peer.brought[i] + 0.05);
  }
  EXPECT_GT(peer.brought[1], 69.0);  // later than a click would wait
  EXPECT_GT(PLAT_clock_seconds(), 999.0);
}

}  // namespace
