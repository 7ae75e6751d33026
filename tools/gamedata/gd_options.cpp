// The defaults of options.dat from their own table: block 1's ranges and
// defaults, the profiles' key and joystick bindings and the unlock mask.

#include "gd_options.h"

namespace {

// Builds the default options image in memory: a first block of 184 bytes, then profile records of
// 172 bytes, then the unlock mask. GD_write_options zeroes the image and fills it, and
// GD_options_set can afterwards change single bytes of the first block.
constexpr int kBlock = 184;
constexpr int kProfile = 172;

// Entry s of kind and entry s of value together describe one of 21 bindings.
struct GD_Profile {
  uint8_t kind[21];
  uint32_t value[21];
  uint8_t dead_zone_first_two;  // the rest 1 (profile 4: all 0)
};

const GD_Profile kProfiles[4] = {
    {{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1},
     {0x35, 0x2c, 0x34, 0x2d, 0xa1, 0x3e, 0x46, 0x3f, 0x45, 0x44, 0x3b, 0x52, 0x1b, 0xa2, 0xa4,
      0x50, 0x49, 0x4a, 0x19, 0xa3, 0xa5},
     1},
    {{1, 1, 1, 1, 1, 1, 4, 4, 4, 4, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1},
     {0x51, 0x4a, 0x50, 0x49, 0xa3, 0xa5, 1, 2, 3, 4, 0, 1, 0x1b, 0x44, 0x45, 0x46, 0x3f, 0x40,
      0x19, 0xa2, 0xa4},
     1},
    {{4, 4, 4, 4, 6, 6, 4, 4, 4, 4, 2, 2, 1, 1, 1, 1, 1, 1, 1, 2, 2},
     {6, 5, 8, 7, 0, 4, 1, 2, 3, 4, 0, 1, 0x1b, 0x44, 0x45, 0x46, 0x3f, 0x40, 0x19, 2, 3},
     8},
    {{4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 2, 2, 1, 1, 1, 1, 1, 1, 1, 2, 2},
     {6, 5, 9, 0xa, 0xc, 0xb, 7, 8, 3, 4, 0, 1, 0x1b, 0x44, 0x45, 0x46, 0x3f, 0x40, 0x19, 2, 3},
     1},
};

}  // namespace

// An offset outside the first block or a short image is ignored silently. Only the low byte is
// kept, so 256 stores 0.
void GD_options_set(std::vector<uint8_t> *image, int offset, int value) {
  if (offset >= 0 && offset < kBlock && image->size() >= kBlock) (*image)[offset] = uint8_t(value);
}

void GD_write_options(std::vector<uint8_t> *out) {
  out->assign(GD_OPTIONS_BYTES, 0);
  uint8_t *b = out->data();
  for (int i = 1; i <= 15; i++) b[i] = 19;  // visibility
  b[19] = 6;                               // gamma
  b[20] = 5;                               // CD volume
  b[21] = 5;                               // sound volume
  b[22] = 3;                               // 32 voices
  b[23] = 1;                               // detail
  for (int i = 0; i < 6; i++) b[25 + i] = uint8_t(i + 1);
  b[176] = 1;  // difficulty
  b[177] = 6;  // force
  b[178] = 1;  // 640 x 480
  b[183] = 1;  // sound on
  for (int p = 0; p < 4; p++) {
    // The four records start at 184, 356, 528 and 700.
    uint8_t *r = b + kBlock + p * kProfile;
    const GD_Profile &d = kProfiles[p];
    for (int s = 0; s < 21; s++) {
      r[s] = d.kind[s];
      // Low byte first; the 21 values fill 24 to 107, right up to the dead zones at 108.
      for (int k = 0; k < 4; k++) r[24 + 4 * s + k] = uint8_t(d.value[s] >> (8 * k));
      r[108 + s] = s < 2 ? d.dead_zone_first_two : 1;
      r[129 + s] = 1;
      r[150 + s] = 1;
    }
  }
  // The fifth record, at 872, stays zero, and the mask follows it at 184 + 5 * 172 = 1044.
  uint8_t *m = b + kBlock + 5 * kProfile;
  m[0] = 0x21;
  m[1] = 0x21;
  m[2] = 0x21;
  m[3] = 0;
}
