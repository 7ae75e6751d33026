// Writers of .3df files and ANIS animations: see gd_3df.h.

#include "gd_3df.h"

#include <cstdio>
#include <cstring>

// Builds both file types in memory, appending to the caller's vector and keeping what it already
// holds; bad arguments are refused before anything is added.
int GD_write_3df(const GD_3dfImage &image, std::vector<uint8_t> *out) {
  if (!out || !image.format || (!image.texels && image.texel_bytes)) return -1;
  char header[160];
  const int n = snprintf(header, sizeof header, "3df v1.0\n%s\nlod range: %d %d\naspect ratio: %d %d\n",
                         image.format, image.small_size, image.large_size, image.aspect_a,
                         image.aspect_b);
  if (n < 0 || size_t(n) >= sizeof header) return -1;
  out->insert(out->end(), header, header + n);
  size_t i = 0;
  // Stops before an odd last byte: 12 34 56 becomes 34 12 56.
  for (; i + 1 < image.texel_bytes; i += 2) {
    out->push_back(image.texels[i + 1]);
    out->push_back(image.texels[i]);
  }
  if (i < image.texel_bytes) out->push_back(image.texels[i]);
  return 0;
}

int GD_write_anis(const std::vector<std::vector<uint8_t>> &frames, std::vector<uint8_t> *out) {
  if (!out || frames.empty() || frames.size() > 500) return -1;
  const size_t base = out->size();
  out->resize(base + 4 * frames.size(), 0);
  for (size_t i = 0; i < frames.size(); i++) {
    // Counted from the start of this file, not of the vector, and pointing at the frame's prefix.
    // With two frames the table takes 8 bytes, so the first offset is 8.
    const uint32_t offset = uint32_t(out->size() - base);
    for (int k = 0; k < 4; k++) (*out)[base + 4 * i + size_t(k)] = uint8_t(offset >> (8 * k));
    char prefix[14] = {};
    snprintf(prefix, sizeof prefix, "frame%03u", unsigned(i));
    out->insert(out->end(), prefix, prefix + sizeof prefix);
    out->insert(out->end(), frames[i].begin(), frames[i].end());
  }
  return 0;
}
