// .3df texture files.
//
// Layout: a text header of lines ending in "\n" (a "\r" before it is
// allowed) - "3df v<version>" with a version of at least 1, any number of
// "#" comment lines, the format name, "lod range: <small> <large>" and
// "aspect ratio: <w> <h>" - then, for the NCC formats, 16 Y values and the
// 4 x 3 I and Q values as 16-bit numbers, for the palette formats 256
// palette words of 32 bits, and last every level from the largest down,
// rows from the top. Every number after the header is stored high byte
// first. Each field is checked; a file that does not match gets FXFALSE.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "glide_local.h"
#include "plat_public.h"

constexpr long GLD_3DF_MAX_FILE = 4 << 20;  // far above the largest texture
constexpr size_t GLD_3DF_MAX_HEADER = 1024;
constexpr size_t GLD_3DF_NCC_BYTES = (16 + 12 + 12) * 2;
constexpr size_t GLD_3DF_PALETTE_BYTES = 256 * 4;

struct GLD_3df_format_row {
  const char *name;
  int format;
};
static const GLD_3df_format_row gld_3df_formats[] = {
    {"rgb332", GR_TEXFMT_RGB_332},       {"yiq", GR_TEXFMT_YIQ_422},
    {"a8", GR_TEXFMT_ALPHA_8},           {"i8", GR_TEXFMT_INTENSITY_8},
    {"ai44", GR_TEXFMT_ALPHA_INTENSITY_44}, {"p8", GR_TEXFMT_P_8},
    {"argb8332", GR_TEXFMT_ARGB_8332},   {"ayiq8422", GR_TEXFMT_AYIQ_8422},
    {"rgb565", GR_TEXFMT_RGB_565},       {"argb1555", GR_TEXFMT_ARGB_1555},
    {"argb4444", GR_TEXFMT_ARGB_4444},   {"ai88", GR_TEXFMT_ALPHA_INTENSITY_88},
    {"ap88", GR_TEXFMT_AP_88},
};

struct GLD_3df_aspect_row {
  int w, h, aspect;
};
static const GLD_3df_aspect_row gld_3df_aspects[] = {
    {8, 1, GR_ASPECT_8x1}, {4, 1, GR_ASPECT_4x1}, {2, 1, GR_ASPECT_2x1}, {1, 1, GR_ASPECT_1x1},
    {1, 2, GR_ASPECT_1x2}, {1, 4, GR_ASPECT_1x4}, {1, 8, GR_ASPECT_1x8},
};

struct GLD_3df_file {
  unsigned char *bytes;
  size_t size;
  size_t body;  // offset of the first byte after the header
  Gu3dfHeader header;
  size_t table_bytes;
  FxU32 mem_required;
};

static int gld_lod_code(long size) {
  for (int lod = GR_LOD_256; lod <= GR_LOD_1; lod++)
    if (size == (256 >> lod)) return lod;
  return -1;
}

// Next header line into out (without its end); false at the end of the
// header area or for an over-long line.
static bool gld_next_line(const GLD_3df_file &f, size_t *pos, char *out, size_t cap) {
  size_t limit = f.size < GLD_3DF_MAX_HEADER ? f.size : GLD_3DF_MAX_HEADER;
  size_t n = 0;
  while (*pos < limit) {
    char c = (char)f.bytes[(*pos)++];
    if (c == '\n') {
      if (n > 0 && out[n - 1] == '\r') n--;
      out[n] = 0;
      return true;
    }
    if (c == 0 || n + 1 >= cap) return false;
    out[n++] = c;
  }
  return false;
}

// Reads "<label> <a> <b>" with two positive decimal integers and nothing after.
static bool gld_two_numbers(const char *line, const char *label, long *a, long *b) {
  size_t n = strlen(label);
  if (strncmp(line, label, n) != 0) return false;
  const char *p = line + n;
  char *end;
  long *outs[2] = {a, b};
  for (long *out : outs) {
    while (*p == ' ' || *p == '\t') p++;
    if (!isdigit((unsigned char)*p)) return false;
    *out = strtol(p, &end, 10);
    if (end - p > 4) return false;
    p = end;
  }
  while (*p == ' ' || *p == '\t') p++;
  return *p == 0;
}

static bool gld_parse_header(GLD_3df_file *f) {
  size_t pos = 0;
  char line[128];
  if (!gld_next_line(*f, &pos, line, sizeof line)) return false;
  if (strncmp(line, "3df v", 5) != 0) return false;
  char *end;
  double version = strtod(line + 5, &end);
  if (end == line + 5 || *end != 0 || !(version >= 1.0) || version > 99.0) return false;
  do {
    if (!gld_next_line(*f, &pos, line, sizeof line)) return false;
  } while (line[0] == '#');
  int format = -1;
  for (const GLD_3df_format_row &row : gld_3df_formats)
    if (strcasecmp(line, row.name) == 0) format = row.format;
  if (format < 0) return false;
  long small_size, large_size, aw, ah;
  if (!gld_next_line(*f, &pos, line, sizeof line) ||
      !gld_two_numbers(line, "lod range:", &small_size, &large_size))
    return false;
  if (!gld_next_line(*f, &pos, line, sizeof line) ||
      !gld_two_numbers(line, "aspect ratio:", &aw, &ah))
    return false;
  int small_lod = gld_lod_code(small_size), large_lod = gld_lod_code(large_size);
  if (small_lod < 0 || large_lod < 0 || large_lod > small_lod) return false;
  int aspect = -1;
  for (const GLD_3df_aspect_row &row : gld_3df_aspects)
    if (row.w == aw && row.h == ah) aspect = row.aspect;
  if (aspect < 0) return false;
  int w, h;
  GLD_tex_level_size(large_lod, aspect, &w, &h);
  f->header.width = (FxU32)w;
  f->header.height = (FxU32)h;
  f->header.small_lod = small_lod;
  f->header.large_lod = large_lod;
  f->header.aspect_ratio = aspect;
  f->header.format = format;
  f->body = pos;
  bool ncc = format == GR_TEXFMT_YIQ_422 || format == GR_TEXFMT_AYIQ_8422;
  bool pal = format == GR_TEXFMT_P_8 || format == GR_TEXFMT_AP_88;
  f->table_bytes = ncc ? GLD_3DF_NCC_BYTES : (pal ? GLD_3DF_PALETTE_BYTES : 0);
  FxU32 total = 0;
  int bpt = GLD_tex_bytes_per_texel(format);
  for (int lod = large_lod; lod <= small_lod; lod++) {
    GLD_tex_level_size(lod, aspect, &w, &h);
    total += (FxU32)(w * h * bpt);
  }
  f->mem_required = total;
  return f->body + f->table_bytes + total <= f->size;
}

static bool gld_read_file(const char *filename, GLD_3df_file *f) {
  memset(f, 0, sizeof *f);
  if (!filename) return false;
  FILE *fp = PLAT_fopen(filename, "rb");
  if (!fp) return false;
  bool ok = fseek(fp, 0, SEEK_END) == 0;
  long size = ok ? ftell(fp) : -1;
  ok = ok && size > 0 && size <= GLD_3DF_MAX_FILE && fseek(fp, 0, SEEK_SET) == 0;
  if (ok) {
    f->bytes = (unsigned char *)malloc((size_t)size);
    ok = f->bytes && fread(f->bytes, 1, (size_t)size, fp) == (size_t)size;
    f->size = (size_t)size;
  }
  fclose(fp);
  ok = ok && gld_parse_header(f);
  if (!ok) {
    free(f->bytes);
    f->bytes = nullptr;
  }
  return ok;
}

FxBool gu3dfGetInfo(const char *filename, Gu3dfInfo *info) {
  GLD_3df_file f;
  bool ok = info && !GLD_should_fail("gu3dfGetInfo") && gld_read_file(filename, &f);
  GLD_log("gu3dfGetInfo(\"%s\", %s)%s", filename ? filename : "", info ? "ptr" : "null",
          ok ? "" : " -> FAIL");
  if (!ok) return FXFALSE;
  info->header = f.header;
  info->mem_required = f.mem_required;
  free(f.bytes);
  return FXTRUE;
}

static int gld_be16(const unsigned char *p) { return p[0] << 8 | p[1]; }

FxBool gu3dfLoad(const char *filename, Gu3dfInfo *info) {
  GLD_3df_file f;
  bool ok = info && info->data && !GLD_should_fail("gu3dfLoad") && gld_read_file(filename, &f);
  // The file must still be the one gu3dfGetInfo described.
  if (ok && (memcmp(&f.header, &info->header, sizeof f.header) != 0 ||
             info->mem_required < f.mem_required)) {
    free(f.bytes);
    ok = false;
  }
  GLD_log("gu3dfLoad(\"%s\", %s)%s", filename ? filename : "", info ? "ptr" : "null",
          ok ? "" : " -> FAIL");
  if (!ok) return FXFALSE;
  const unsigned char *p = f.bytes + f.body;
  if (f.table_bytes == GLD_3DF_NCC_BYTES) {
    GuNccTable &t = info->table.nccTable;
    memset(&t, 0, sizeof t);
    for (int i = 0; i < 16; i++, p += 2) {
      int y = gld_be16(p);
      t.yRGB[i] = (FxU8)(y > 255 ? 255 : y);
    }
    for (int i = 0; i < 12; i++, p += 2) t.iRGB[i / 3][i % 3] = (FxI16)gld_be16(p);
    for (int i = 0; i < 12; i++, p += 2) t.qRGB[i / 3][i % 3] = (FxI16)gld_be16(p);
  } else if (f.table_bytes == GLD_3DF_PALETTE_BYTES) {
    for (int i = 0; i < 256; i++, p += 4)
      info->table.palette.data[i] = (FxU32)p[0] << 24 | (FxU32)p[1] << 16 | (FxU32)p[2] << 8 | p[3];
  }
  unsigned char *dst = (unsigned char *)info->data;
  if (GLD_tex_bytes_per_texel(f.header.format) == 2) {
    for (FxU32 i = 0; i < f.mem_required; i += 2) {
      uint16_t v = (uint16_t)gld_be16(p + i);
      memcpy(dst + i, &v, 2);
    }
  } else {
    memcpy(dst, p, f.mem_required);
  }
  free(f.bytes);
  return FXTRUE;
}
