// Texture banks and the Glide buffer clear, as the common load and the
// first frame call them. Replaced by the file-utility module when it joins
// this branch.
#pragma once

int LoadTextureBank(const char *path);
int ClearFrameBuffer(int which);
