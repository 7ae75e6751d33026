// The system version. The stand-in reports the Windows 95 system the game
// was made for, so names built from the version read as they did there;
// tests set other versions through the hooks.

#include <cstdio>
#include <cstring>

#include "win32.h"

namespace {

struct W32_Version {
  OSVERSIONINFOA info;
  bool fail;
};

W32_Version w32_default_version() {
  W32_Version v{};
  v.info.dwOSVersionInfoSize = sizeof(OSVERSIONINFOA);
  v.info.dwMajorVersion = 4;
  v.info.dwMinorVersion = 0;
  v.info.dwBuildNumber = 0x040003B6;  // 4.0 in the high word, build 950
  v.info.dwPlatformId = VER_PLATFORM_WIN32_WINDOWS;
  return v;
}

W32_Version w32v = w32_default_version();

}  // namespace

BOOL GetVersionExA(OSVERSIONINFOA *info) {
  if (!info) return FALSE;
  if (info->dwOSVersionInfoSize < sizeof(OSVERSIONINFOA)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  if (w32v.fail) return FALSE;
  DWORD size = info->dwOSVersionInfoSize;
  *info = w32v.info;
  info->dwOSVersionInfoSize = size;
  return TRUE;
}

void W32_test_set_version(DWORD platform_id, DWORD major, DWORD minor, DWORD build,
                          const char *csd_version) {
  OSVERSIONINFOA &i = w32v.info;
  i.dwPlatformId = platform_id;
  i.dwMajorVersion = major;
  i.dwMinorVersion = minor;
  i.dwBuildNumber = build;
  snprintf(i.szCSDVersion, sizeof i.szCSDVersion, "%s", csd_version ? csd_version : "");
}

void W32_test_fail_get_version(bool fail) { w32v.fail = fail; }

void W32_test_reset_version() { w32v = w32_default_version(); }
