// Texture banks: see g_t97.h.

#include "g_t97.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "g_file.h"
#include "glide.h"
#include "r_public.h"
#include "rx_txr_public.h"

namespace {

// Most entries one bank may hold: the table alone then fills 256 KB.
constexpr int T97_ENTRIES_MAX = 65536;

// State shared by one pass over a bank. The entry readers all move the same reader, so each one
// seeks to an absolute position before it reads. The path only serves the messages.
struct T97Walk {
  R_BIN_READER reader;
  long length;        // body bytes
  const char *path;
};

// Returns -1 so that a caller can report and leave in one statement.
int t97_fail(const T97Walk *w, const char *what, int index) {
  R_msg_print(stderr, R_MSG_SEV_ERROR, 0, "texture bank %s: entry %d: %s\n", w->path, index, what);
  return -1;
}

// The end of an entry: the nearest entry start after it, or the file end.
long t97_entry_end(const std::vector<int32_t> &offsets, long start, long length) {
  // The table need not be sorted, so every offset is looked at. With offsets 12, 500, 200 and a
  // length of 900, the entry at 12 ends at 200 and the one at 500 ends at 900. Entries that share
  // an offset get the same end, since only a greater offset counts.
  long end = length;
  for (int32_t o : offsets)
    if (o > start && o < end) end = o;
  return end;
}

// Reads an uncompressed picture into a padded buffer and hands it to fn. The buffer is local, so
// fn has to take what it needs before it returns.
int t97_plain(T97Walk *w, int index, long start, long end, const char *texture, T97EntryFn fn,
              void *user) {
  int16_t width, height, bpp;
  if (end - start < T97_PLAIN_HEADER || GameReaderSeek(&w->reader, start + T97_NAME_BYTES) != 0 ||
      R_bin_read_short(&w->reader, &width) != 0 || R_bin_read_short(&w->reader, &height) != 0 ||
      R_bin_read_short(&w->reader, &bpp) != 0)
    return t97_fail(w, "image header cut short", index);
  // The sizes are signed in the file, so zero and negative values are turned away before they
  // enter the size arithmetic.
  if (width <= 0 || height <= 0 || bpp < 1 || bpp > 4)
    return t97_fail(w, "bad image size or pixel depth", index);
  long row = long(width) * bpp;
  long bytes = row * height;
  if (bytes > end - start - T97_PLAIN_HEADER) return t97_fail(w, "pixels run past the entry", index);
  // The toolkit reads rows padded to 4 bytes; the bank stores them packed.
  long padded = (row + 3) & ~3L;
  // A 3 pixel wide image at 3 bytes per pixel has rows of 9 bytes in the file and 12 in memory.
  // The zero fill gives the 3 padding bytes a fixed value.
  std::vector<uint8_t> pixels(size_t(padded * height), 0);
  for (int y = 0; y < height; y++)
    if (R_bin_read_bytes(&w->reader, pixels.data() + y * padded, int(row)) != 0)
      return t97_fail(w, "pixels cut short", index);
  RX_Image image{};
  image.size = int32_t(sizeof(RX_Image));
  image.width = width;
  image.height = height;
  image.byte_count = int32_t(pixels.size());
  image.pixels = pixels.data();
  image.format = bpp;
  fn(texture, &image, user);
  return 0;
}

// Width and height that a level-of-detail range and aspect ratio describe.
void t97_lod_size(int large_lod, int aspect, uint32_t *width, uint32_t *height) {
  // A large_lod of 2 gives a side of 64. An aspect two steps below GR_ASPECT_1x1 then makes it 64
  // by 16, and two steps above makes it 16 by 64.
  uint32_t side = 256u >> large_lod;
  *width = *height = side;
  if (aspect < GR_ASPECT_1x1) *height = side >> (GR_ASPECT_1x1 - aspect);
  if (aspect > GR_ASPECT_1x1) *width = side >> (aspect - GR_ASPECT_1x1);
  // A narrow shape at the smallest levels shifts down to 0, but a texture side is at least 1.
  if (*width == 0) *width = 1;
  if (*height == 0) *height = 1;
}

bool t97_is_ncc(int format) { return format == GR_TEXFMT_YIQ_422 || format == GR_TEXFMT_AYIQ_8422; }

int t97_read_table(R_BIN_READER *r, int format, GuTexTable *table) {
  uint8_t raw[1024];
  if (R_bin_read_bytes(r, raw, sizeof raw) != 0) return -1;
  auto u16 = [&](int at) { return uint16_t(raw[at] | raw[at + 1] << 8); };
  auto u32 = [&](int at) { return uint32_t(u16(at)) | uint32_t(u16(at + 2)) << 16; };
  if (t97_is_ncc(format)) {
    GuNccTable *t = &table->nccTable;
    memcpy(t->yRGB, raw, 16);
    for (int i = 0; i < 12; i++) {
      // Twelve values fill four rows of three: i = 7 goes to [2][1].
      t->iRGB[i / 3][i % 3] = int16_t(u16(16 + 2 * i));
      t->qRGB[i / 3][i % 3] = int16_t(u16(40 + 2 * i));
      t->packed_data[i] = u32(64 + 4 * i);
    }
  } else {
    for (int i = 0; i < 256; i++) table->palette.data[i] = u32(4 * i);
  }
  return 0;
}

// Rebuilds a Gu3dfInfo from its stored fields. Nothing is allocated for the texels until the
// description has been checked against itself and against the bytes of the entry.
int t97_converted(T97Walk *w, int index, long start, long end, const char *texture, T97EntryFn fn,
                  void *user) {
  R_BIN_READER *r = &w->reader;
  Gu3dfInfo info;
  memset(&info, 0, sizeof info);
  int32_t words[6];
  if (end - start < T97_CONVERTED_HEADER || GameReaderSeek(r, start + T97_NAME_BYTES) != 0)
    return t97_fail(w, "description cut short", index);
  for (int32_t &v : words)
    if (R_bin_read_int(r, &v) != 0) return t97_fail(w, "description cut short", index);
  // The words are taken in file order, where the small level of detail comes before the large one.
  info.header.width = uint32_t(words[0]);
  info.header.height = uint32_t(words[1]);
  info.header.small_lod = words[2];
  info.header.large_lod = words[3];
  info.header.aspect_ratio = words[4];
  info.header.format = words[5];
  // Both words are read to move the reader on: 14 + 24 + 1024 + 8 = 1070, where the texels start.
  // The stored pointer is never used as an address.
  int32_t pointer_slot, stored_bytes;
  if (t97_read_table(r, words[5], &info.table) != 0 || R_bin_read_int(r, &pointer_slot) != 0 ||
      R_bin_read_int(r, &stored_bytes) != 0)
    return t97_fail(w, "description cut short", index);
  // The texel count comes from the levels the description names, never
  // from the stored count alone, and must agree with its width and height.
  FxU32 need = grTexCalcMemRequired(info.header.small_lod, info.header.large_lod,
                                    info.header.aspect_ratio, info.header.format);
  uint32_t lw = 0, lh = 0;
  // The level and aspect go into the shifts of t97_lod_size only after the toolkit has given a
  // nonzero size for them.
  if (need != 0) t97_lod_size(info.header.large_lod, info.header.aspect_ratio, &lw, &lh);
  if (need == 0 || lw != info.header.width || lh != info.header.height)
    return t97_fail(w, "bad texture description", index);
  if (long(need) > end - start - T97_CONVERTED_HEADER)
    return t97_fail(w, "texels run past the entry", index);
  std::vector<uint8_t> texels(need);
  if (R_bin_read_bytes(r, texels.data(), int(need)) != 0)
    return t97_fail(w, "texels cut short", index);
  // These formats have two bytes per texel. Each pair is put into the byte order of the host,
  // which changes nothing on a little-endian machine.
  if (info.header.format >= GR_TEXFMT_16BIT) {
    for (size_t i = 0; i + 1 < texels.size(); i += 2) {
      uint16_t v = uint16_t(texels[i] | texels[i + 1] << 8);
      memcpy(&texels[i], &v, 2);
    }
  }
  (void)stored_bytes;
  info.data = texels.data();
  info.mem_required = need;
  RX_Image image{};
  image.size = int32_t(sizeof(RX_Image));
  image.width = int32_t(info.header.width);
  image.height = int32_t(info.header.height);
  // The byte count is that of the description, not of the texels; their size travels in
  // mem_required.
  image.byte_count = int32_t(sizeof(Gu3dfInfo));
  image.pixels = &info;
  image.format = RX_IMG_FORMAT_3DF;
  fn(texture, &image, user);
  return 0;
}

// Checks the offset and the name of one entry, then picks the reader by extension.
int t97_entry(T97Walk *w, const std::vector<int32_t> &offsets, int index, T97EntryFn fn,
              void *user) {
  long start = offsets[size_t(index)];
  // An entry cannot start inside the offset table: with 3 entries the lowest valid offset is 12.
  if (start < long(offsets.size()) * 4 || start >= w->length)
    return t97_fail(w, "offset outside the file", index);
  long end = t97_entry_end(offsets, start, w->length);
  char name[T97_NAME_BYTES + 1] = {};
  // When the next entry starts less than 14 bytes on, only the bytes up to it are read; the rest
  // of the array stays zero.
  int name_bytes = int(end - start < T97_NAME_BYTES ? end - start : T97_NAME_BYTES);
  if (GameReaderSeek(&w->reader, start) != 0 ||
      R_bin_read_bytes(&w->reader, name, name_bytes) != 0)
    return t97_fail(w, "name cut short", index);
  if (strnlen(name, T97_NAME_BYTES) >= size_t(T97_NAME_BYTES))
    return t97_fail(w, "name without its terminator", index);
  char texture[256];
  if (R_path_base_name(name, int(sizeof texture), texture, nullptr) != 0 || !texture[0])
    return t97_fail(w, "no texture name", index);
  // The first dot decides, so "a.b.rgb" is read as a converted entry, as is a name with no dot.
  const char *dot = strchr(name, '.');
  if (dot && R_str_equal_nocase(dot, ".rgb") == 0)
    return t97_plain(w, index, start, end, texture, fn, user);
  return t97_converted(w, index, start, end, texture, fn, user);
}

struct T97Load {
  int defined;
};

// Callback for T97ReadBank, with a T97Load as user. The name is set before the texture is defined,
// and a texture whose image is refused is not defined.
int t97_define(const char *texture_name, const RX_Image *image, void *user) {
  RX_Txr *t = nullptr;
  if (RX_txr_create(&t) != 0) return -1;
  RX_txr_set_name(t, texture_name);
  if (RX_txr_set_image(t, image) == 0) RX_txr_define(t);
  static_cast<T97Load *>(user)->defined++;
  return 0;
}

}  // namespace

// The stream stays the caller's to close. Entries are handed on as the walk goes, so those before
// a bad one have already reached fn.
int T97ReadBank(FILE *stream, const char *path, T97EntryFn fn, void *user) {
  T97Walk w;
  w.path = path ? path : "";
  if (GameReaderOpen(&w.reader, stream, w.path, &w.length) != 0) {
    R_msg_print(stderr, R_MSG_SEV_ERROR, 0, "texture bank %s: cannot be read\n", w.path);
    return -1;
  }
  int32_t first;
  if (R_bin_read_int(&w.reader, &first) != 0) return t97_fail(&w, "no offset table", 0);
  // The first entry follows the table directly, so its offset also gives the table size: 12 means
  // 3 entries. A bank therefore has at least one.
  if (first < 4 || first > w.length || first / 4 > T97_ENTRIES_MAX)
    return t97_fail(&w, "bad offset table", 0);
  std::vector<int32_t> offsets(size_t(first / 4));
  offsets[0] = first;
  for (size_t i = 1; i < offsets.size(); i++)
    if (R_bin_read_int(&w.reader, &offsets[i]) != 0) return t97_fail(&w, "offset table cut short", int(i));
  int handed = 0;
  for (int i = 0; i < int(offsets.size()); i++) {
    if (t97_entry(&w, offsets, i, fn, user) != 0) return -1;
    handed++;
  }
  return handed;
}

// Opens and closes the stream around the walk; the count of entries is reduced to success or
// failure.
int LoadTextureBank(const char *path) {
  if (DebugPrints) printf("BANK %s \n", path ? path : "");
  FILE *f = FileOpen(path, 0);
  if (!f) {
    R_msg_print(stderr, R_MSG_SEV_ERROR, 0, "texture bank %s: cannot be opened\n", path ? path : "");
    return 0;
  }
  T97Load load{0};
  int n = T97ReadBank(f, path, t97_define, &load);
  FileClose(f);
  if (DebugPrints) printf("-------------------------------------------------\n");
  return n < 0 ? 0 : 1;
}
