// The OpenFlight record stream: the file read whole (plain, with a 0xFFFF
// prefix, or scrambled), the check of the first record and the byte order,
// the classification of the next record with the skipping of the records the
// loader ignores, and bounds-checked field reads.

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "flt_local.h"

namespace {

int flt_unknown_reports;  // over the whole run

bool flt_first_word(unsigned w) { return w == 1 || w == 31 || w == 617 || w == 690; }

unsigned flt_word16(const FLT_File *f, size_t at) {
  const uint8_t *p = f->data + at;
  return f->swap ? unsigned(p[0] << 8 | p[1]) : unsigned(p[1] << 8 | p[0]);
}

// Reads the rest of a stream into a heap block (capped).
uint8_t *flt_slurp(FILE *fp, size_t *size) {
  size_t cap = 65536, n = 0;
  uint8_t *buf = static_cast<uint8_t *>(R_malloc(cap));
  for (;;) {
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

bool flt_has(const FLT_Rec *r, int off, int n) {
  return r && r->bytes && off >= 0 && n >= 0 && off <= r->length - n;
}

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
  memcpy(&f, &u, 4);
  return f;
}

double flt_f64(const FLT_Rec *r, int off) {
  uint64_t u = flt_uint(r, off, 8);
  double d;
  memcpy(&d, &u, 8);
  return d;
}

void flt_text(const FLT_Rec *r, int off, int n, char *out) {
  int k = 0;
  for (; k < n && flt_has(r, off + k, 1) && r->bytes[off + k]; k++) out[k] = char(r->bytes[off + k]);
  out[k] = '\0';
}

// ---------------------------------------------------------------------------
// Files
// ---------------------------------------------------------------------------

FLT_File *mgl_file_open(const char *path) {
  if (!path) return nullptr;
  FILE *fp = fopen(path, "rb");
  if (!fp) return nullptr;
  fclose(fp);
  FLT_File *f = static_cast<FLT_File *>(R_calloc(1, sizeof(FLT_File)));
  size_t n = strlen(path);
  f->path = static_cast<char *>(R_malloc(n + 1));
  memcpy(f->path, path, n + 1);
  return f;
}

void mgl_file_close(FLT_File *file) {
  if (!file) return;
  R_free(file->data);
  R_free(file->path);
  R_free(file);
}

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
  if (header > 0) R_descramble(r.key, header, data, size);
  f->data = data;
  f->size = size;
  f->pos = 0;
  f->kind = header > 0 ? 3 : 1;
  if (f->size < 8) {
    mgl_error("Multigen file does not begin with header record\n");
    return -1;
  }
  if (f->data[0] == 0xFF && f->data[1] == 0xFF) {
    f->kind = 2;
    f->pos = 8;
    if (f->size < 12) return -1;
  }
  f->swap = 0;
  if (!flt_first_word(flt_word16(f, f->pos))) {
    f->swap = 1;
    if (!flt_first_word(flt_word16(f, f->pos))) {
      mgl_error("Multigen file does not begin with header record\n");
      return -1;
    }
  }
  return f->kind;
}

int mgl_file_read_record(FLT_File *f, FLT_Rec *rec) {
  *rec = FLT_Rec{};
  if (!f || !f->data || f->pos + 4 > f->size) {
    if (f) mgl_error("mgl_file_read_record: file: %s: record %d: file ends in the middle of record\n",
                     f->path, f->record);
    return -1;
  }
  int op = int(flt_word16(f, f->pos));
  int len = int(flt_word16(f, f->pos + 2));
  if (len < 4) {
    mgl_error("mgl file %s: record %d: record type %d has invalid length %d\n", f->path,
              f->record, op, len);
    return -1;
  }
  if (f->pos + size_t(len) > f->size) {
    mgl_error("mgl_file_read_record: file: %s: record %d: file ends in the middle of record\n",
              f->path, f->record);
    return -1;
  }
  rec->op = mgl_opcode_map(op);
  rec->length = len;
  rec->bytes = f->data + f->pos;
  rec->swap = f->swap;
  f->pos += size_t(len);
  return len;
}

int mgl_file_skip_record(FLT_File *f) {
  FLT_Rec rec;
  return mgl_file_read_record(f, &rec) < 0 ? -1 : 0;
}

int mgl_get_rec_op(FLT_File *f) {
  mgl.op = 0;
  if (!f || !f->data) return 0;
  bool after_skipped = false;
  bool ext_pending = false;
  for (;;) {
    if (f->pos + 2 > f->size) return 0;
    int raw = int(flt_word16(f, f->pos));
    int op = mgl_opcode_map(raw);
    f->record++;
    bool skip = false;
    if (op == FLT_OP_PUSH_EXTENSION || op == FLT_OP_PUSH_ATTRIBUTE) {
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
      f->pos = f->size;
      return 0;
    }
    // An extension's children (push ... pop) are skipped with it.
    if (op == FLT_OP_EXTENSION) ext_pending = true;
    f->pos += size_t(len);
    after_skipped = true;
  }
}

int mgl_discard_inferiors(FLT_File *f) {
  if (mgl_get_rec_op(f) != FLT_OP_PUSH) {
    mgl_error("mgl_discard_inferiors: unexpected record type = %d\n", mgl.op);
    return -1;
  }
  int depth = 0;
  do {
    int op = mgl.op;
    if (mgl_file_skip_record(f) != 0) return -1;
    if (op == FLT_OP_PUSH) depth++;
    if (op == FLT_OP_POP) depth--;
    if (depth > 0 && mgl_get_rec_op(f) == 0) return -1;
  } while (depth > 0);
  return 0;
}

void mgl_reset_unknown_reports() { flt_unknown_reports = 0; }
