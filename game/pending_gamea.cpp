// Stand-ins until the file-utility module joins this branch: texture banks
// are not read (and say so), the buffer clear reports that nothing was
// cleared.

#include <cstdio>

#include "pending_gamea.h"

int LoadTextureBank(const char *path) {
  std::fprintf(stderr, "Krovane: texture bank %s not read: no texture bank reader yet\n", path);
  return 0;
}

int ClearFrameBuffer(int) { return 0; }
