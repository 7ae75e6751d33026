/*
 * Turns a reference picture into the bytes a reader should deliver and checks a reader's output
 * against them. LoadRef parses the file into samples, Expected flips, scales and pads them into
 * rows, and Compare reports the first component out of tolerance. Expected and Compare must be
 * given the same comps, since both take the used row width from it.
 */
#include "img_test_support.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "krv_testing.h"

namespace img_test {

namespace {

// Reads the next header token, skipping white space and comments.
std::string Token(const std::string &s, size_t *pos) {
  for (;;) {
    while (*pos < s.size() && isspace((unsigned char)s[*pos])) (*pos)++;
    if (*pos < s.size() && s[*pos] == '#') {
      while (*pos < s.size() && s[*pos] != '\n') (*pos)++;
      continue;
    }
    break;
  }
  size_t start = *pos;
  while (*pos < s.size() && !isspace((unsigned char)s[*pos])) (*pos)++;
  return s.substr(start, *pos - start);
}

uint32_t Scale8(uint32_t v, int maxval) {
  if (maxval == 255) return v;
  if (maxval == 65535) return v >> 8;  // the high byte, as the readers keep
  // Rounds to nearest: with maxval 15, 7 becomes (1785 + 7) / 15 = 119.
  return (v * 255 + maxval / 2) / maxval;
}

}  // namespace

// On false, ref may already hold sizes from the header, so its fields must not be used.
bool LoadRef(const std::string &path, RefImage *ref) {
  std::string s = krv_test::ReadFile(path);
  if (s.size() < 2 || s[0] != 'P') return false;
  size_t pos = 2;
  char kind = s[1];
  if (kind == '5' || kind == '6') {
    ref->depth = kind == '5' ? 1 : 3;
    ref->width = atoi(Token(s, &pos).c_str());
    ref->height = atoi(Token(s, &pos).c_str());
    ref->maxval = atoi(Token(s, &pos).c_str());
    pos++;  // the single white-space byte before the raster
  } else if (kind == '7') {
    for (std::string t; (t = Token(s, &pos)) != "ENDHDR";) {
      // An empty token means the data ended before ENDHDR; without this test the loop would not
      // stop.
      if (t.empty()) return false;
      if (t == "WIDTH") ref->width = atoi(Token(s, &pos).c_str());
      else if (t == "HEIGHT") ref->height = atoi(Token(s, &pos).c_str());
      else if (t == "DEPTH") ref->depth = atoi(Token(s, &pos).c_str());
      else if (t == "MAXVAL") ref->maxval = atoi(Token(s, &pos).c_str());
      else if (t == "TUPLTYPE") Token(s, &pos);
    }
    pos++;
  } else {
    return false;
  }
  size_t n = size_t(ref->width) * ref->height * ref->depth;
  int bytes = ref->maxval > 255 ? 2 : 1;
  // A raster shorter than the header promises fails here; extra bytes after it are ignored.
  if (s.size() < pos + n * bytes) return false;
  ref->samples.resize(n);
  for (size_t i = 0; i < n; i++) {
    const unsigned char *p = (const unsigned char *)s.data() + pos + i * bytes;
    // Two-byte samples are stored high byte first.
    ref->samples[i] = bytes == 2 ? (uint32_t(p[0]) << 8 | p[1]) : p[0];
  }
  return true;
}

std::vector<uint8_t> Expected(const RefImage &ref, int comps, GreyRule rule, bool gif_gamma) {
  // Rounds up to a multiple of 4: width 5 with 3 components gives 18 & ~3 = 16.
  int row_bytes = (ref.width * comps + 3) & ~3;
  std::vector<uint8_t> out(size_t(row_bytes) * ref.height, 0);
  bool ref_grey = ref.depth <= 2, ref_alpha = ref.depth == 2 || ref.depth == 4;
  auto gamma = [&](uint32_t v) -> uint32_t {
    if (!gif_gamma) return v;
    // Works in 16 bits and keeps the high byte: 128 becomes 23307, whose high byte is 91.
    return uint32_t(std::floor(std::pow(v / 255.0, 1.5) * 65535.0 + 0.5)) >> 8;
  };
  for (int row = 0; row < ref.height; row++) {
    int ref_row = ref.height - 1 - row;
    for (int col = 0; col < ref.width; col++) {
      uint32_t c[3];
      for (int k = 0; k < 3; k++)
        c[k] = gamma(Scale8(ref.At(ref_row, col, ref_grey ? 0 : k), ref.maxval));
      // Alpha is scaled but skips the gamma; a reference without alpha counts as opaque.
      uint32_t a = ref_alpha ? Scale8(ref.At(ref_row, col, ref.depth - 1), ref.maxval) : 255;
      uint8_t *p = &out[size_t(row) * row_bytes + size_t(col) * comps];
      if (comps <= 2) {
        uint32_t g = c[0];
        if (rule == GREY_WEIGHTED && !ref_grey) {
          // Each product is rounded by itself before the sum: white gives 72 + 142 + 41 = 255.
          g = (72 * c[0] + 128) / 256 + (143 * c[1] + 128) / 256 + (41 * c[2] + 128) / 256;
          if (g > 255) g = 255;
        }
        p[0] = uint8_t(g);
      } else {
        p[0] = uint8_t(c[0]);
        p[1] = uint8_t(c[1]);
        p[2] = uint8_t(c[2]);
      }
      if (comps == 2 || comps == 4) p[comps - 1] = uint8_t(a);
    }
  }
  return out;
}

std::string Compare(const RX_Image &image, const std::vector<uint8_t> &expected, int comps,
                    int tolerance) {
  // The stride comes from the image under test; the height check avoids dividing by zero for an
  // empty picture.
  int row_bytes = image.height > 0 ? image.byte_count / image.height : 0;
  if (size_t(image.byte_count) != expected.size()) {
    return "byte count " + std::to_string(image.byte_count) + " expected " +
           std::to_string(expected.size());
  }
  const uint8_t *px = (const uint8_t *)image.pixels;
  for (int row = 0; row < image.height; row++) {
    for (int i = 0; i < image.width * comps; i++) {
      size_t at = size_t(row) * row_bytes + i;
      int d = int(px[at]) - int(expected[at]);
      if (d > tolerance || d < -tolerance) {
        char text[160];
        snprintf(text, sizeof(text), "row %d pixel %d component %d: got %d expected %d", row,
                 i / comps, i % comps, px[at], expected[at]);
        return text;
      }
    }
  }
  return "";
}

}  // namespace img_test
