// .3df files: the text header and largest level read from a file (plain or
// scrambled), and the header of an animation frame parsed in memory. See
// fe_3df.h.

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "fe_3df.h"
#include "plat_public.h"
#include "r_public.h"

namespace {

constexpr int TDF_LINE_MAX = 32;  // a line read keeps at most 31 characters

struct TdfName {
  const char *name;
  int code;  // -1: known, but no decoder (argb8888)
  int texel_bytes;
};

// Every format name a .3df file may carry.
const TdfName tdf_file_names[] = {
    {"rgb332", GR_TEXFMT_RGB_332, 1},       {"yiq", GR_TEXFMT_YIQ_422, 1},
    {"a8", GR_TEXFMT_ALPHA_8, 1},           {"i8", GR_TEXFMT_INTENSITY_8, 1},
    {"ai44", GR_TEXFMT_ALPHA_INTENSITY_44, 1}, {"p8", GR_TEXFMT_P_8, 1},
    {"argb8332", GR_TEXFMT_ARGB_8332, 2},   {"ayiq8422", GR_TEXFMT_AYIQ_8422, 2},
    {"rgb565", GR_TEXFMT_RGB_565, 2},       {"argb1555", GR_TEXFMT_ARGB_1555, 2},
    {"argb4444", GR_TEXFMT_ARGB_4444, 2},   {"ai88", GR_TEXFMT_ALPHA_INTENSITY_88, 2},
    {"ap88", GR_TEXFMT_AP_88, 2},           {"argb8888", -1, 4},
};

// The formats an animation frame may carry (no palettes, no 32-bit texels).
const char *const tdf_frame_names[] = {"i8",     "a8",     "ai44",     "yiq",      "rgb332", "rgb565",
                                       "argb8332", "argb1555", "ayiq8422", "argb4444", "ai88"};

const TdfName *tdf_name(const char *word) {
  for (const TdfName &n : tdf_file_names)
    if (strcmp(n.name, word) == 0) return &n;
  return nullptr;
}

// Glide's level code of a side in texels, or -1.
int tdf_lod_code(long size) {
  for (int code = 0; code <= GR_LOD_1; code++)
    if (size == (256L >> code)) return code;
  return -1;
}

// Glide's aspect code of a width part and a height part, or -1.
int tdf_aspect_code(long a, long b) {
  static const long pairs[][2] = {{8, 1}, {4, 1}, {2, 1}, {1, 1}, {1, 2}, {1, 4}, {1, 8}};
  for (int code = 0; code < 7; code++)
    if (pairs[code][0] == a && pairs[code][1] == b) return code;
  return -1;
}

// One line as the file reader takes it: up to and including a line break,
// at most TDF_LINE_MAX - 1 characters (a longer line goes on as the next).
// The break is not kept. -1 at the end of the file with nothing read.
int tdf_read_line(R_BIN_READER *r, char *line) {
  int n = 0;
  uint8_t c = 0;
  while (n < TDF_LINE_MAX - 1) {
    if (R_bin_read_byte(r, &c) != 0) break;
    if (c == '\n') {
      line[n] = 0;
      return n;
    }
    line[n++] = char(c);
  }
  line[n] = 0;
  return (n == 0 && r->failed) ? -1 : n;
}

bool tdf_digit(char c) { return c >= '0' && c <= '9'; }

// The version of the first line: a "3" before any digit is taken belongs
// to the word "3df" and is skipped.
long tdf_version(const char *line) {
  long v = 0;
  bool taken = false;
  for (const char *p = line; *p; p++) {
    if (tdf_digit(*p)) {
      if (!taken && *p == '3') continue;
      taken = true;
      if (v < 1000000) v = v * 10 + (*p - '0');
    } else if (taken) {
      break;
    }
  }
  return v;
}

// The index-th decimal number of a line (0 first), or -1.
long tdf_number(const char *line, int index) {
  const char *p = line;
  for (int k = 0; *p; k++) {
    while (*p && !tdf_digit(*p)) p++;
    if (!*p) break;
    long v = 0;
    while (tdf_digit(*p)) {
      if (v < 1000000) v = v * 10 + (*p - '0');
      p++;
    }
    if (k == index) return v;
  }
  return -1;
}

// The first word of a line (blanks and carriage returns trimmed).
void tdf_first_word(const char *line, char *word, size_t cap) {
  while (*line == ' ' || *line == '\t') line++;
  size_t n = 0;
  while (line[n] && line[n] != ' ' && line[n] != '\t' && line[n] != '\r' && n + 1 < cap) {
    word[n] = line[n];
    n++;
  }
  word[n] = 0;
}

int tdf_file_fail(FILE *f, const char *path, const char *what) {
  R_msg_print(stderr, R_MSG_SEV_ERROR, 0, "%s: %s\n", path, what);
  if (f) fclose(f);
  return -1;
}

}  // namespace

uint32_t Tdf3dfChainBytes(const Gu3dfHeader *h) {
  if (!h || h->large_lod < GR_LOD_256 || h->small_lod > GR_LOD_1 || h->small_lod < h->large_lod ||
      h->aspect_ratio < GR_ASPECT_8x1 || h->aspect_ratio > GR_ASPECT_1x8)
    return 0;
  const uint32_t bytes = h->format >= GR_TEXFMT_16BIT ? 2 : 1;
  // Aspect 8x1 .. 1x8: the shorter side is the longer one over 8 .. 1 .. 8.
  static const uint32_t wdiv[] = {1, 1, 1, 1, 2, 4, 8}, hdiv[] = {8, 4, 2, 1, 1, 1, 1};
  uint32_t total = 0;
  for (int lod = h->large_lod; lod <= h->small_lod; lod++) {
    uint32_t side = 256u >> lod;
    uint32_t w = side / wdiv[h->aspect_ratio], hh = side / hdiv[h->aspect_ratio];
    total += (w ? w : 1) * (hh ? hh : 1) * bytes;
  }
  return total;
}

int Read3dfFile(const char *path, TdfInfo *info) {
  if (!path || !info) return -1;
  // The game names its files with Windows paths.
  FILE *f = PLAT_fopen(path, "rb");
  if (!f) return -1;
  R_BIN_READER r{};
  r.stream = f;
  snprintf(r.path, sizeof r.path, "%s", path);
  if (R_bin_open(&r) < 0) return tdf_file_fail(f, path, "3df file unreadable");

  char line[TDF_LINE_MAX];
  if (tdf_read_line(&r, line) < 0 || tdf_version(line) < 1)
    return tdf_file_fail(f, path, "not a 3df file of version 1 or later");
  do {
    if (tdf_read_line(&r, line) < 0) return tdf_file_fail(f, path, "3df header cut short");
  } while (line[0] == '#');
  char word[TDF_LINE_MAX];
  tdf_first_word(line, word, sizeof word);
  const TdfName *format = tdf_name(word);

  char lod_line[TDF_LINE_MAX], aspect_line[TDF_LINE_MAX];
  if (tdf_read_line(&r, lod_line) < 0 || tdf_read_line(&r, aspect_line) < 0)
    return tdf_file_fail(f, path, "3df header cut short");
  const long small = tdf_number(lod_line, 0), large = tdf_number(lod_line, 1);
  // The aspect parts are the line's single digits 1 to 8.
  long parts[2] = {1, 1};
  int taken = 0;
  for (const char *p = aspect_line; *p && taken < 2; p++)
    if (*p >= '1' && *p <= '8') parts[taken++] = *p - '0';

  const int small_code = tdf_lod_code(small), large_code = tdf_lod_code(large);
  const int aspect = tdf_aspect_code(parts[0], parts[1]);
  if (small_code < 0 || large_code < 0 || small > large)
    return tdf_file_fail(f, path, "3df level sizes outside 1 to 256");
  if (aspect < 0) return tdf_file_fail(f, path, "3df aspect ratio unknown");
  if (!format) return tdf_file_fail(f, path, "3df format unknown");
  // argb8888 has no decoder: its texels are read all the same, 4 bytes
  // each, and the record keeps the format it had.
  if (format->code < 0) R_msg_print(stderr, R_MSG_SEV_ERROR, 0, "Here's one!  What is the format?\n");

  const uint32_t width = uint32_t(large / parts[1]), height = uint32_t(large / parts[0]);
  const uint32_t size = width * height * uint32_t(format->texel_bytes);
  uint8_t *data = static_cast<uint8_t *>(R_calloc(size, 1));
  // 16-bit units lie high byte first in the file and low byte first in
  // memory; an odd last byte is taken alone.
  for (uint32_t i = 0; i < size; i += 2) {
    uint8_t pair[2];
    const int n = (i + 1 < size) ? 2 : 1;
    if (R_bin_read_bytes(&r, pair, n) != 0) {
      R_free(data);
      return tdf_file_fail(f, path, "3df texels cut short");
    }
    if (n == 2) {
      data[i] = pair[1];
      data[i + 1] = pair[0];
    } else {
      data[i] = pair[0];
    }
  }
  fclose(f);
  info->header.width = width;
  info->header.height = height;
  info->header.small_lod = small_code;
  info->header.large_lod = int(large);
  info->header.aspect_ratio = aspect;
  if (format->code >= 0) info->header.format = format->code;
  info->data = data;
  info->mem_required = size;
  return 0;
}

int Read3dfScrambledImage(RX_ImageRequest *request, RX_Image *image) {
  if (!image) return -1;
  TdfInfo info;
  memset(&info, 0, sizeof info);
  // A file read without a format (argb8888) is refused by the decoder.
  info.header.format = -1;
  if (!request || Read3dfFile(request->file, &info) != 0) {
    image->status = RX_IMG_STATUS_FAILED;
    return -1;
  }
  const int result = Decode3dfImage(&info, request, image);
  R_free(info.data);
  return result;
}

namespace {

// A bounded cursor over a header held in memory.
struct TdfText {
  const char *p;
  const char *end;
};

void tdf_next_line(TdfText *t) {
  while (t->p < t->end && *t->p != '\n') t->p++;
  if (t->p < t->end) t->p++;
}

bool tdf_blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// A word within the current line; empty at a line break or the end.
void tdf_word(TdfText *t, char *word, size_t cap) {
  while (t->p < t->end && tdf_blank(*t->p)) t->p++;
  size_t n = 0;
  while (t->p < t->end && !tdf_blank(*t->p) && *t->p != '\n') {
    if (n + 1 < cap) word[n++] = *t->p;
    t->p++;
  }
  word[n] = 0;
}

// A decimal number within the current line, or -1.
long tdf_text_number(TdfText *t) {
  char word[16];
  tdf_word(t, word, sizeof word);
  if (!tdf_digit(word[0])) return -1;
  long v = 0;
  for (const char *p = word; tdf_digit(*p); p++)
    if (v < 1000000) v = v * 10 + (*p - '0');
  return v;
}

}  // namespace

int Parse3dfHeader(const char *text, TdfInfo *info, int length) {
  if (!text || !info || length <= 0) return 0;
  TdfText t{text, text + length};
  // The first line, then the comments after it.
  tdf_next_line(&t);
  while (t.p < t.end && *t.p == '#') tdf_next_line(&t);

  char word[32];
  tdf_word(&t, word, sizeof word);
  int format = -1;
  for (const char *name : tdf_frame_names)
    if (strcmp(name, word) == 0) format = tdf_name(name)->code;
  if (format < 0) return 0;

  tdf_next_line(&t);
  tdf_word(&t, word, sizeof word);
  if (strcmp(word, "lod") != 0) return 0;
  tdf_word(&t, word, sizeof word);
  const long small = tdf_text_number(&t), large = tdf_text_number(&t);
  const int small_code = tdf_lod_code(small), large_code = tdf_lod_code(large);
  if (small_code < 0 || large_code < 0 || small > large) return 0;

  tdf_next_line(&t);
  tdf_word(&t, word, sizeof word);
  if (strcmp(word, "aspect") != 0) return 0;
  tdf_word(&t, word, sizeof word);
  const long a = tdf_text_number(&t), b = tdf_text_number(&t);
  const int aspect = tdf_aspect_code(a, b);
  if (aspect < 0) return 0;
  // The texels start on the next line; a header without one has none.
  while (t.p < t.end && *t.p != '\n') t.p++;
  if (t.p >= t.end) return 0;
  t.p++;

  uint32_t width, height;
  if (b < a) {
    width = uint32_t(large);
    height = uint32_t(double(b) / double(a) * double(large));
  } else if (a == b) {
    width = height = uint32_t(large * a);
  } else {
    height = uint32_t(large);
    width = uint32_t(double(a) / double(b) * double(large));
  }
  info->header.width = width;
  info->header.height = height;
  info->header.small_lod = small_code;
  info->header.large_lod = large_code;
  info->header.aspect_ratio = aspect;
  info->header.format = format;
  info->mem_required = uint32_t(t.end - t.p);
  return 1;
}
