// The OpenFlight record stream: the file read whole (plain, with a 0xFFFF
// prefix, or scrambled), the check of the first record and the byte order,
// the classification of the next record with the skipping of the records the
// loader ignores, and bounds-checked field reads.

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "flt_local.h"

namespace {

// Loads an OpenFlight file whole into memory and hands it out record by record. mgl_file_open only
// checks the path; mgl_file_open_check must then load the bytes and settle their order. Reads take
// from a small look-ahead buffer before the file data, and calls that inspect a record head in
// place first give that buffer back (flt_settle). mgl_get_rec_op finds the next opcode and leaves
// the position at its head, so the caller then reads or skips that record. Record bytes keep the
// file's order until mgl_file_close; the flt_ field readers convert them on use.
int flt_unknown_reports;  // over the whole run

// No accepted value is another accepted value with its bytes exchanged (1 becomes 256, 31 becomes
// 7936), so at most one byte order can match. A value added here must keep that true.
bool flt_first_word(unsigned w) { return w == 1 || w == 31 || w == 617 || w == 690; }

// A set swap means high byte first, whatever the host: bytes 00 01 give 1 with it and 256 without.
// There is no bounds check, so the caller makes sure that two bytes remain.
unsigned flt_word16(const FLT_File *f, size_t at) {
  const uint8_t *p = f->data + at;
  return f->swap ? unsigned(p[0] << 8 | p[1]) : unsigned(p[1] << 8 | p[0]);
}

// Reads the rest of a stream into a heap block (capped).
uint8_t *flt_slurp(FILE *fp, size_t *size) {
  size_t cap = 65536, n = 0;
  uint8_t *buf = static_cast<uint8_t *>(R_malloc(cap));
  for (;;) {
    // The limit is tested only when the block is full; until then the block doubles, from 64 KB to
    // 128 KB and so on.
    if (n == cap) {
      if (cap >= size_t(FLT_FILE_MAX)) {
        R_free(buf);
        return nullptr;
      }
      cap *= 2;
      buf = static_cast<uint8_t *>(R_realloc(buf, cap));
    }
    size_t got = fread(buf + n, 1, cap - n, fp);
    n += got;
    if (got == 0) break;
  }
  // fread returns 0 both at the end and on an error, so only ferror tells a complete file from a
  // broken read. An empty file yields a block with size 0, not null.
  if (ferror(fp)) {
    R_free(buf);
    return nullptr;
  }
  *size = n;
  return buf;
}

}  // namespace

// ---------------------------------------------------------------------------
// Fields
// ---------------------------------------------------------------------------

namespace {

// Comparing with length - n, not adding off + n, keeps a huge offset from overflowing. A field
// longer than the record makes the right side negative and fails.
bool flt_has(const FLT_Rec *r, int off, int n) {
  return r && r->bytes && off >= 0 && n >= 0 && off <= r->length - n;
}

// Builds the value from its most significant byte down, so the host's own order never matters:
// bytes 12 34 (hex) give 0x1234 with swap and 0x3412 without. A field that is not wholly inside
// the record reads as 0, which lets callers read fields that shorter records lack.
uint64_t flt_uint(const FLT_Rec *r, int off, int n) {
  if (!flt_has(r, off, n)) return 0;
  uint64_t v = 0;
  for (int i = 0; i < n; i++) {
    int k = r->swap ? i : n - 1 - i;
    v = (v << 8) | r->bytes[off + k];
  }
  return v;
}

}  // namespace

uint8_t flt_u8(const FLT_Rec *r, int off) { return uint8_t(flt_uint(r, off, 1)); }
int16_t flt_i16(const FLT_Rec *r, int off) { return int16_t(uint16_t(flt_uint(r, off, 2))); }
uint16_t flt_u16(const FLT_Rec *r, int off) { return uint16_t(flt_uint(r, off, 2)); }
int32_t flt_i32(const FLT_Rec *r, int off) { return int32_t(uint32_t(flt_uint(r, off, 4))); }
uint32_t flt_u32(const FLT_Rec *r, int off) { return uint32_t(flt_uint(r, off, 4)); }

float flt_f32(const FLT_Rec *r, int off) {
  uint32_t u = flt_u32(r, off);
  float f;
  // Copies the bit pattern, since a cast would convert the integer's value. A field outside the
  // record has all bits zero and so reads as 0.0.
  memcpy(&f, &u, 4);
  return f;
}

double flt_f64(const FLT_Rec *r, int off) {
  uint64_t u = flt_uint(r, off, 8);
  double d;
  memcpy(&d, &u, 8);
  return d;
}

// Stops at a zero byte, after n characters or at the record's end, whichever comes first. The
// terminator comes on top of n, so out needs n + 1 bytes.
void flt_text(const FLT_Rec *r, int off, int n, char *out) {
  int k = 0;
  for (; k < n && flt_has(r, off + k, 1) && r->bytes[off + k]; k++) out[k] = char(r->bytes[off + k]);
  out[k] = '\0';
}

// ---------------------------------------------------------------------------
// Files
// ---------------------------------------------------------------------------

struct FLT_RecordBlock {
  // Newest block first; flt_record_room tries only this first one, and mgl_file_close follows the
  // chain to free them all.
  FLT_RecordBlock *next;
  size_t used, size;
  uint8_t bytes[1];
};

namespace {

constexpr size_t FLT_BLOCK_SIZE = 256 * 1024;

// Room for one record that stays until the file closes.
uint8_t *flt_record_room(FLT_File *f, size_t n) {
  FLT_RecordBlock *b = f->blocks;
  // Blocks are never moved or grown, because records already handed out point into them. What is
  // left of the older block stays unused.
  if (!b || b->size - b->used < n) {
    size_t size = n > FLT_BLOCK_SIZE ? n : FLT_BLOCK_SIZE;
    b = static_cast<FLT_RecordBlock *>(R_malloc(sizeof(FLT_RecordBlock) + size));
    b->next = f->blocks;
    b->used = 0;
    b->size = size;
    f->blocks = b;
  }
  uint8_t *at = b->bytes + b->used;
  // Rounds up to 8 bytes, so a 13-byte record takes 16.
  b->used += (n + 7) & ~size_t(7);
  // The rounding can pass the end of a block whose size is no multiple of 8. Without this clamp
  // the unsigned size - used above would wrap to a huge number and seem to offer room.
  if (b->used > b->size) b->used = b->size;
  return at;
}

}  // namespace

FLT_File *mgl_file_open(const char *path) {
  if (!path) return nullptr;
  FILE *fp = fopen(path, "rb");
  if (!fp) return nullptr;
  // The open was only a test that the file can be read; mgl_file_open_check opens it again to load
  // it.
  fclose(fp);
  FLT_File *f = static_cast<FLT_File *>(R_calloc(1, sizeof(FLT_File)));
  size_t n = strlen(path);
  f->path = static_cast<char *>(R_malloc(n + 1));
  memcpy(f->path, path, n + 1);
  // An entry of -1 tells mgl_file_bs_stream that no record is in progress and that the next byte
  // starts a head.
  f->cursor.entry = -1;
  return f;
}

// Also frees the record blocks, so the bytes of every FLT_Rec read from this file become invalid
// here.
void mgl_file_close(FLT_File *file) {
  if (!file) return;
  for (FLT_RecordBlock *b = file->blocks, *next; b; b = next) {
    next = b->next;
    R_free(b);
  }
  R_free(file->data);
  R_free(file->path);
  R_free(file);
}

// Reads past the look-ahead, straight from the loaded data. A short read fills the rest of the
// buffer with zeros and returns the real count, so the end of the file gives 0 and not -1; the
// counters advance by the real count alone.
int mgl_file_read_direct(FLT_File *f, void *buffer, int length) {
  if (!f || !f->data || length < 0) return -1;
  uint8_t *out = static_cast<uint8_t *>(buffer);
  size_t left = f->pos < f->size ? f->size - f->pos : 0;
  int n = size_t(length) < left ? length : int(left);
  if (n > 0) memcpy(out, f->data + f->pos, size_t(n));
  if (n < length) memset(out + n, 0, size_t(length - n));
  f->pos += size_t(n);
  f->total += n;
  f->logical += n;
  return n;
}

// Serves the look-ahead first and the file data for what is left. swapped receives how many of the
// leading bytes the layout walk has already seen, so that mgl_file_read_field does not have them
// walked twice.
int mgl_file_read_raw(FLT_File *f, void *buffer, int length, int *swapped) {
  if (swapped) *swapped = 0;
  if (!f || length < 0) return -1;
  uint8_t *out = static_cast<uint8_t *>(buffer);
  int have = f->look_fill - f->look_pos;
  int from_look = have < length ? have : length;
  if (from_look > 0) {
    memcpy(out, f->look + f->look_pos, size_t(from_look));
    f->look_pos += from_look;
    f->logical += from_look;
    int seen = f->cursor.look_swapped < from_look ? f->cursor.look_swapped : from_look;
    if (seen < 0) seen = 0;
    f->cursor.look_swapped -= seen;
    if (swapped) *swapped = seen;
    if (f->look_pos == f->look_fill) f->look_pos = f->look_fill = 0;
  }
  if (from_look == length) return length;
  int n = mgl_file_read_direct(f, out + from_look, length - from_look);
  if (n < 0) return from_look > 0 ? from_look : -1;
  return from_look + n;
}

// Puts bytes in front of those still waiting, so they are the next to be read. Only logical goes
// back; pos stays, since the bytes now wait in the look-ahead. When they don't fit, nothing is
// changed.
int mgl_file_unread(FLT_File *f, const void *bytes, int length) {
  if (!f || length < 0) return -1;
  int have = f->look_fill - f->look_pos;
  if (have + length > int(sizeof f->look)) {
    mgl_error("mgl_file_unread: file: %s: record %d: not enough room in lookahead buffer\n",
              f->path, f->record);
    return -1;
  }
  // The waiting bytes go through a copy because their old and new places in the buffer can
  // overlap.
  uint8_t keep[sizeof f->look];
  memcpy(keep, f->look + f->look_pos, size_t(have));
  memcpy(f->look, bytes, size_t(length));
  memcpy(f->look + length, keep, size_t(have));
  f->look_pos = 0;
  f->look_fill = have + length;
  f->logical -= length;
  return length;
}

// Gives back length bytes, then tops up the look-ahead until at least wanted bytes wait, and
// returns how many do. With 2 waiting, 4 given back and 10 wanted, 4 more are read from the file.
int mgl_file_min_look(FLT_File *f, const void *bytes, int length, int wanted) {
  if (!f || length < 0 || wanted < 0) return -1;
  int have = f->look_fill - f->look_pos;
  int want = wanted > have + length ? wanted : have + length;
  if (want > int(sizeof f->look)) {
    mgl_error("mgl_file_min_look: file: %s: record %d: not enough room in lookahead buffer\n",
              f->path, f->record);
    return -1;
  }
  if (length > 0 && mgl_file_unread(f, bytes, length) < 0) return -1;
  have = f->look_fill - f->look_pos;
  // Moves the waiting bytes to the front, so that the free space behind them is enough for the
  // check made above.
  if (f->look_pos > 0) {
    memmove(f->look, f->look + f->look_pos, size_t(have));
    f->look_pos = 0;
    f->look_fill = have;
  }
  if (have < want) {
    int n = mgl_file_read_direct(f, f->look + have, want - have);
    if (n < want - have)
      mgl_error("mgl_file_min_look: file: %s: record %d: record contains partial field\n", f->path,
                f->record);
    // What was read now waits in the look-ahead (zeros beyond the end).
    f->logical -= want - have;
    f->look_fill = want;
  }
  return f->look_fill - f->look_pos;
}

// The read that keeps the layout walk in step: while bswap is set, each piece passes through
// mgl_file_bs_stream. That walk only checks, so the buffer still holds the file's byte order.
int mgl_file_read_field(FLT_File *f, void *buffer, int length) {
  int swapped = 0;
  int n = mgl_file_read_raw(f, buffer, length, &swapped);
  if (n > 0 && f->bswap != 0 &&
      mgl_file_bs_stream(f, static_cast<uint8_t *>(buffer), n, swapped) != 0)
    return -1;
  return n;
}

// Reads the bytes and drops them, instead of moving pos, so that the layout walk sees them too.
// Returns the count passed, which is less than length when the file ends first.
int mgl_file_skip(FLT_File *f, int length) {
  if (!f || length < 0) return -1;
  uint8_t piece[512];
  int done = 0;
  while (done < length) {
    int n = length - done < int(sizeof piece) ? length - done : int(sizeof piece);
    int got = mgl_file_read_field(f, piece, n);
    if (got < 0) return -1;
    done += got;
    if (got < n) break;
  }
  return done;
}

namespace {

// The look-ahead's bytes are the file's bytes just before the position:
// giving them back lets a record be addressed in the file again.
void flt_settle(FLT_File *f) {
  int have = f->look_fill - f->look_pos;
  if (have > 0 && size_t(have) <= f->pos) {
    // Only pos and total go back; logical already leaves out the bytes that wait in the
    // look-ahead.
    f->pos -= size_t(have);
    f->total -= have;
    f->cursor.look_swapped = 0;
  }
  f->look_pos = f->look_fill = 0;
}

}  // namespace

// Run it once, after mgl_file_open and before any record call. Returns the kind of file: 1 plain,
// 2 with the 0xFFFF prefix, 3 scrambled; -1 on failure. The loaded data belongs to f from the
// moment it is stored, so mgl_file_close is still needed after a later failure.
int mgl_file_open_check(FLT_File *f) {
  if (!f) return -1;
  FILE *fp = fopen(f->path, "rb");
  if (!fp) return -1;
  R_BIN_READER r{};
  r.stream = fp;
  snprintf(r.path, sizeof r.path, "%s", f->path);
  int header = R_bin_open(&r);
  if (header < 0) {
    fclose(fp);
    mgl_error("%s: bad scrambled file header\n", f->path);
    return -1;
  }
  size_t size = 0;
  uint8_t *data = flt_slurp(fp, &size);
  fclose(fp);
  if (!data) {
    mgl_error("%s: file cannot be read or is larger than %ld bytes\n", f->path, FLT_FILE_MAX);
    return -1;
  }
  // Must come before the first record is examined, since prefix and byte order can be recognised
  // only in the descrambled bytes.
  if (header > 0) R_descramble(r.key, header, data, size);
  f->data = data;
  f->size = size;
  f->pos = 0;
  f->kind = header > 0 ? 3 : 1;
  // The first record's first eight bytes, raw; a 0xFFFF prefix is passed.
  uint8_t first[8];
  if (mgl_file_read_raw(f, first, 8, nullptr) < 8 || f->size < 8) {
    mgl_error("Multigen file does not begin with header record\n");
    return -1;
  }
  // With the prefix the first record starts at byte 8: 12 bytes are read and the last 4 given
  // back, so flt_settle moves pos from 12 to 8. Without it all 8 are given back and pos returns to
  // 0.
  if (first[0] == 0xFF && first[1] == 0xFF) {
    f->kind = 2;
    if (mgl_file_read_raw(f, first, 4, nullptr) < 4 || f->size < 12) return -1;
    if (mgl_file_unread(f, first, 4) < 0) return -1;
  } else if (mgl_file_unread(f, first, 8) < 0) {
    return -1;
  }
  mgl_file_init_rtab();
  // The first two bytes read in both orders, low byte first and high byte first; neither depends
  // on the machine.
  unsigned host = unsigned(f->look[0] | f->look[1] << 8);
  unsigned swapped = unsigned(f->look[0] << 8 | f->look[1]);
  f->swap = 0;
  f->bswap = 0;
  if (!flt_first_word(host)) {
    if (!flt_first_word(swapped)) {
      mgl_error("Multigen file does not begin with header record\n");
      return -1;
    }
    f->swap = 1;
    f->bswap = 1;
  }
  const char *test = getenv("RXI_ENV_MGL_BSWAP_TEST");
  // Any setting that does not begin with '0' turns on the layout walk for low-byte-first files.
  // swap stays 0, so the fields read the same as before.
  if (f->bswap == 0 && test && (!*test || test[0] != '0')) {
    mgl_error("mglink: forced byte-swap test mode\n");
    f->bswap = 2;
  }
  // The look-ahead must be emptied and the cursor reset together, so that the walk begins exactly
  // at the first record's head.
  flt_settle(f);
  f->cursor = FLT_SwapCursor{};
  f->cursor.entry = -1;
  return f->kind;
}

// With opcode 0 the whole head comes from the stream; otherwise the caller has already taken the
// two opcode bytes, and they are rebuilt in the file's order. Returns the record bytes stored, not
// counting zero fill. Example: an 80-byte record in a 64-byte buffer returns 64 and skips 16; in a
// 100-byte buffer it returns 80 and zeroes 20.
int mgl_file_read_record(FLT_File *f, void *buffer, int size, int opcode) {
  if (!f || !f->data || size < 0) return -1;
  uint8_t *out = static_cast<uint8_t *>(buffer);
  uint8_t head[4];
  int op = 0, len = 0;
  if (opcode == 0) {
    if (mgl_file_read_field(f, head, 4) < 4) {
      mgl_error("mgl_file_read_record: file: %s: record %d: file ends in the middle of record\n",
                f->path, f->record);
      return -1;
    }
    op = f->swap ? head[0] << 8 | head[1] : head[1] << 8 | head[0];
  } else {
    op = opcode;
    if (f->swap) {
      head[0] = uint8_t(opcode >> 8);
      head[1] = uint8_t(opcode);
    } else {
      head[0] = uint8_t(opcode);
      head[1] = uint8_t(opcode >> 8);
    }
    if (mgl_file_read_field(f, head + 2, 2) < 2) {
      mgl_error("mgl_file_read_record: file: %s: record %d: file ends in the middle of record\n",
                f->path, f->record);
      return -1;
    }
  }
  len = f->swap ? head[2] << 8 | head[3] : head[3] << 8 | head[2];
  op = mgl_opcode_map(op);
  if (len < 4) {
    mgl_error("mgl file %s: record %d: record type %d has invalid length %d\n", f->path, f->record,
              op, len);
    return -1;
  }
  int keep = len;
  if (len > size) {
    mgl_error("mgl_file_read_record: file: %s: record %d: %s: reclen = %d exceeds expected = %d, "
              "opcode = %d\n",
              f->path, f->record, mgl_opcode_inq_name(op), len, size, op);
    keep = size;
  }
  memcpy(out, head, size_t(keep < 4 ? keep : 4));
  int stored = keep < 4 ? keep : 4;
  if (keep > 4) {
    int n = mgl_file_read_field(f, out + 4, keep - 4);
    if (n < keep - 4) {
      mgl_error("mgl_file_read_record: file: %s: record %d: file ends in the middle of record\n",
                f->path, f->record);
      return -1;
    }
    stored = keep;
  } else if (keep < 4 && size < 4) {
    stored = keep;
  }
  // The rest of a record longer than the buffer.
  if (len > keep) {
    // The 4 head bytes have been read even if the buffer is smaller than a head, so they never
    // count as remaining.
    int rest = len - (keep > 4 ? keep : 4);
    if (mgl_file_skip(f, rest) < rest) {
      mgl_error("mgl_file_read_record: file: %s: record %d: file ends in the middle of record\n",
                f->path, f->record);
      return -1;
    }
  }
  if (stored < size) memset(out + stored, 0, size_t(size - stored));
  return stored;
}

int mgl_file_next_record(FLT_File *f, FLT_Rec *rec) { return mgl_file_next_record_max(f, rec, 0); }

// Reads the record at the position into room that lasts as long as the file. A size of 0 takes the
// record's own length. rec is cleared first, so after a failure its fields all read as 0.
int mgl_file_next_record_max(FLT_File *f, FLT_Rec *rec, int size) {
  *rec = FLT_Rec{};
  if (!f || !f->data) return -1;
  flt_settle(f);
  if (f->pos + 4 > f->size) {
    mgl_error("mgl_file_read_record: file: %s: record %d: file ends in the middle of record\n",
              f->path, f->record);
    return -1;
  }
  int len = int(flt_word16(f, f->pos + 2));
  // Rejects a cut-off record before any room is taken. A length below 4 is let through here,
  // because mgl_file_read_record reports it.
  if (len >= 4 && f->pos + size_t(len) > f->size) {
    mgl_error("mgl_file_read_record: file: %s: record %d: file ends in the middle of record\n",
              f->path, f->record);
    return -1;
  }
  // A reader that knows its record's size reads that much: a longer record
  // is cut to it (and said so), a shorter one reads as zeros beyond its end.
  size_t room = size > 0 ? size_t(size) : len >= 4 ? size_t(len) : 4;
  uint8_t *buffer = flt_record_room(f, room);
  int n = mgl_file_read_record(f, buffer, int(room), 0);
  if (n < 0) return -1;
  rec->op = mgl_opcode_map(int(f->swap ? buffer[0] << 8 | buffer[1] : buffer[1] << 8 | buffer[0]));
  // Holds the stored bytes only, so the field readers return 0 for anything beyond a short record.
  rec->length = n;
  rec->bytes = buffer;
  rec->swap = f->swap;
  return n;
}

int mgl_read_ignored(FLT_File *f, int size) {
  FLT_Rec rec;
  return mgl_file_next_record_max(f, &rec, size) < 0 ? -1 : 0;
}

// Passes the record at the position without storing it. Its length is checked first, so on a bad
// or cut-off record the position stays at the head.
int mgl_skip_record(FLT_File *f) {
  if (!f || !f->data) return -1;
  flt_settle(f);
  if (f->pos + 4 > f->size) {
    mgl_error("mgl_file_read_record: file: %s: record %d: file ends in the middle of record\n",
              f->path, f->record);
    return -1;
  }
  int len = int(flt_word16(f, f->pos + 2));
  if (len < 4) {
    mgl_error("mgl file %s: record %d: record type %d has invalid length %d\n", f->path, f->record,
              mgl_opcode_map(int(flt_word16(f, f->pos))), len);
    return -1;
  }
  if (f->pos + size_t(len) > f->size) {
    mgl_error("mgl_file_read_record: file: %s: record %d: file ends in the middle of record\n",
              f->path, f->record);
    return -1;
  }
  return mgl_file_skip(f, len) == len ? 0 : -1;
}

// Peeks: the returned record is still unread, and its opcode is also left in mgl.op, which is 0 at
// the end or on an error. Records passed over are consumed. Each call counts the record it
// returns, so calling again without reading it raises f->record once more.
int mgl_get_rec_op(FLT_File *f) {
  mgl.op = 0;
  if (!f || !f->data) return 0;
  flt_settle(f);
  bool after_skipped = false;
  bool ext_pending = false;
  for (;;) {
    // Two bytes are enough to return a wanted opcode; the length is needed only for a record to be
    // passed over, and is checked for further down.
    if (f->pos + 2 > f->size) return 0;
    int raw = int(flt_word16(f, f->pos));
    int op = mgl_opcode_map(raw);
    f->record++;
    bool skip = false;
    if (op == FLT_OP_PUSH_EXTENSION || op == FLT_OP_PUSH_ATTRIBUTE) {
      // The depth is kept in the file and not in a local, so it carries over from one call to the
      // next.
      f->skip_depth++;
      skip = true;
    } else if (op == FLT_OP_POP_EXTENSION || op == FLT_OP_POP_ATTRIBUTE) {
      if (f->skip_depth > 0) f->skip_depth--;
      skip = true;
    } else if (f->skip_depth > 0 || (ext_pending && op == FLT_OP_PUSH)) {
      skip = true;
      if (op == FLT_OP_PUSH) f->skip_depth++;
      if (op == FLT_OP_POP) f->skip_depth--;
    } else if (op == FLT_OP_LONG_ID && after_skipped) {
      skip = true;
    }
    ext_pending = false;
    int cat = skip ? FLT_CAT_IGNORED : mgl_opcode_inq_class(op);
    if (cat == FLT_CAT_NORMAL) {
      mgl.op = op;
      return op;
    }
    if (f->pos + 4 > f->size) return 0;
    int len = int(flt_word16(f, f->pos + 2));
    if (cat == FLT_CAT_UNKNOWN || cat == FLT_CAT_OBSOLETE) {
      flt_unknown_reports++;
      // Five records are reported in full, the sixth brings the closing notice, and later ones are
      // passed silently.
      if (flt_unknown_reports <= 5) {
        mgl_warn("mgl file %s: record %d: %s: %s record type \"%s\" (= %d) of length %d\n",
                 f->path, f->record, mgl.model_name, mgl_opcode_category_word(cat),
                 mgl_opcode_inq_name(op), op, len);
      } else if (flt_unknown_reports == 6) {
        mgl_warn("mgl: further 'unrecognized record types' will be ignored\n");
      }
    }
    if (len <= 4) {
      mgl_error("mgl file %s: record %d: %s: record type %d has invalid length %d\n", f->path,
                f->record, mgl.model_name, op, len);
      return 0;
    }
    if (f->pos + size_t(len) > f->size) {
      mgl_error("mgl_file_read_record: file: %s: record %d: file ends in the middle of record\n",
                f->path, f->record);
      // Moving to the end makes later calls stop at once and not report the same record again.
      f->pos = f->size;
      return 0;
    }
    // An extension's children (push ... pop) are skipped with it.
    if (op == FLT_OP_EXTENSION) ext_pending = true;
    uint8_t piece[4096];
    for (int left = len; left > 0;) {
      int n = left < int(sizeof piece) ? left : int(sizeof piece);
      if (mgl_file_read_field(f, piece, n) < n) return 0;
      left -= n;
    }
    after_skipped = true;
  }
}

// Passes a push, everything below it and the matching pop. For push, face, push, pop, pop the
// depth runs 1, 1, 2, 1, 0. The next record is looked for only while depth is above 0, so the
// position ends right after the last pop. A file that ends earlier gives -1.
int mgl_discard_inferiors(FLT_File *f) {
  if (mgl_get_rec_op(f) != FLT_OP_PUSH) {
    mgl_error("mgl_discard_inferiors: unexpected record type = %d\n", mgl.op);
    return -1;
  }
  int depth = 0;
  do {
    // Copied before the skip, because depth must follow the record just passed.
    int op = mgl.op;
    if (mgl_skip_record(f) != 0) return -1;
    if (op == FLT_OP_PUSH) depth++;
    if (op == FLT_OP_POP) depth--;
    if (depth > 0 && mgl_get_rec_op(f) == 0) return -1;
  } while (depth > 0);
  return 0;
}

// The count spans all files, so without this call a later file's unknown records may go
// unreported.
void mgl_reset_unknown_reports() { flt_unknown_reports = 0; }
