// Threads: a start, a wait for the end and the handle's release, as the
// network pump thread uses them. A handle is checked against the threads
// started before it is used; a stale one does nothing.
#pragma once

#include "win32.h"

typedef DWORD (*LPTHREAD_START_ROUTINE)(void *param);

constexpr DWORD WAIT_OBJECT_0 = 0;
constexpr DWORD WAIT_TIMEOUT = 258;
constexpr DWORD WAIT_FAILED = 0xFFFFFFFF;
constexpr DWORD STILL_ACTIVE = 259;

// Starts start(param) on a new thread: its handle, or null (the security
// and stack arguments are not used; flags must be 0).
HANDLE CreateThread(void *security, size_t stack, LPTHREAD_START_ROUTINE start, void *param,
                    DWORD flags, DWORD *id);
// Waits for the thread's end: INFINITE without a time-out, else up to ms
// of the clock service.
DWORD WaitForSingleObject(HANDLE handle, DWORD ms);
BOOL GetExitCodeThread(HANDLE handle, DWORD *code);
// Releases the handle; a thread still running goes on to its end.
BOOL CloseHandle(HANDLE handle);

// Test hooks: the next count thread starts fail; handles open now.
void W32_test_fail_create_thread(int count);
int W32_test_thread_handles();
