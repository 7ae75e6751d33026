// Test helpers for the image readers: reference pictures decoded by
// independent tools (PNM and PAM files), and the bytes a reader should
// deliver for them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "image_public.h"

namespace img_test {

// A PNM (P5/P6) or PAM (P7) picture, top row first, samples as stored.
struct RefImage {
  int width = 0, height = 0, depth = 0, maxval = 0;
  std::vector<uint32_t> samples;
  uint32_t At(int row, int col, int comp) const {
    return samples[(size_t(row) * width + col) * depth + comp];
  }
};

bool LoadRef(const std::string &path, RefImage *ref);

enum GreyRule {
  GREY_PLAIN,     // grey output from a grey (or equal-channel) reference
  GREY_WEIGHTED,  // grey built from colour with the SGI reader's weights
};

// The rows a reader delivers for ref with comps components: bottom row
// first, rows padded to 4 bytes (padding left 0; compare with SameImage).
std::vector<uint8_t> Expected(const RefImage &ref, int comps, GreyRule rule, bool gif_gamma);

// Compares the used bytes of every row; returns "" or a description of the
// first difference beyond tolerance.
std::string Compare(const RX_Image &image, const std::vector<uint8_t> &expected, int comps,
                    int tolerance);

}  // namespace img_test
