// Writer of SGI images (.rgb), as the weapons' trail and smoke textures
// are stored: uncompressed, one byte a channel, 1 to 4 channels.
#pragma once

#include <cstdint>
#include <vector>

// pixels: width x height x channels bytes, interleaved, top row first.
// 0, or -1 for a size or channel count the format cannot hold.
int GD_write_sgi(const uint8_t *pixels, int width, int height, int channels,
                 std::vector<uint8_t> *out);
