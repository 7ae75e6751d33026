// Big-endian record buffer of the OpenFlight writer.

#include <cstring>

#include "fltw_local.h"

namespace {

// Stores the low n bytes of v, most significant first, at off from the open record's start: 0x1234
// with n = 2 becomes 12 34. A write past the end lengthens the record, and any gap reads as zero.
void put(FltwOut *o, int off, uint64_t v, int n) {
  size_t at = o->start + size_t(off);
  if (o->bytes->size() < at + size_t(n)) o->bytes->resize(at + size_t(n), 0);
  for (int i = 0; i < n; i++) (*o->bytes)[at + size_t(i)] = uint8_t(v >> (8 * (n - 1 - i)));
}

}  // namespace

// A new record starts at the buffer's current end, so the one before must be complete. At least
// four bytes are reserved, for the opcode and the length that fltw_end fills in.
void fltw_begin(FltwOut *o, int opcode, int size) {
  o->start = o->bytes->size();
  o->size = size;
  o->bytes->resize(o->start + size_t(size > 4 ? size : 4), 0);
  put(o, 0, uint64_t(opcode), 2);
}

int fltw_end(FltwOut *o) {
  // Measured from the buffer rather than taken from size, so appended bytes count too.
  size_t length = o->bytes->size() - o->start;
  if (length > size_t(FLTW_RECORD_MAX)) return -1;
  put(o, 2, length, 2);
  return 0;
}

void fltw_u8(FltwOut *o, int off, int v) { put(o, off, uint64_t(uint8_t(v)), 1); }
void fltw_u16(FltwOut *o, int off, int v) { put(o, off, uint64_t(uint16_t(v)), 2); }
void fltw_u32(FltwOut *o, int off, uint32_t v) { put(o, off, v, 4); }

void fltw_f32(FltwOut *o, int off, float v) {
  uint32_t u;
  memcpy(&u, &v, 4);
  put(o, off, u, 4);
}

void fltw_f64(FltwOut *o, int off, double v) {
  uint64_t u;
  memcpy(&u, &v, 8);
  put(o, off, u, 8);
}

void fltw_text(FltwOut *o, int off, const std::string &text, int field) {
  for (int i = 0; i < field; i++)
    put(o, off + i, i < int(text.size()) ? uint8_t(text[size_t(i)]) : 0, 1);
}

void fltw_append(FltwOut *o, const void *data, size_t n) {
  const uint8_t *p = static_cast<const uint8_t *>(data);
  o->bytes->insert(o->bytes->end(), p, p + n);
}
