// Directory search under the platform's names: a pattern "folder\*.ext"
// (the last component may hold '*' and '?', matched without regard to
// case) over the path layer. Names are given without their folder.
#pragma once

#include <cstdint>

#include "win32.h"

inline HANDLE const INVALID_HANDLE_VALUE = reinterpret_cast<HANDLE>(~uintptr_t(0));
constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x10;
constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x80;
constexpr DWORD ERROR_FILE_NOT_FOUND = 2;
constexpr DWORD ERROR_NO_MORE_FILES = 18;
constexpr int W32_MAX_PATH = 260;

struct WIN32_FIND_DATAA {
  DWORD dwFileAttributes;
  DWORD nFileSizeHigh;
  DWORD nFileSizeLow;
  char cFileName[W32_MAX_PATH];
};

// A search handle, or INVALID_HANDLE_VALUE when nothing matches or the
// folder cannot be read (GetLastError says which). A name of
// W32_MAX_PATH bytes or more is skipped.
HANDLE FindFirstFileA(const char *pattern, WIN32_FIND_DATAA *data);
BOOL FindNextFileA(HANDLE search, WIN32_FIND_DATAA *data);
BOOL FindClose(HANDLE search);
// Searches opened and not yet closed (a test hook).
int W32_test_find_open_count();
