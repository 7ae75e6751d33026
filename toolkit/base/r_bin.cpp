// The binary reader: plain or scrambled files, values assembled byte by
// byte from little-endian order so that reads agree on every host.

#include <climits>
#include <cstring>

#include "r_local.h"

// Reads exactly n bytes. A short read descrambles what it got, moves the
// position by that much (so it matches the stream) and marks the reader
// failed; every later read then fails too.
static int ri_bin_take(R_BIN_READER *r, void *buffer, int n) {
  if (!r || !r->stream || r->failed || n < 0 || (n > 0 && !buffer)) return -1;
  if (r->position < 0 || r->position > INT_MAX - n) {
    r->failed = 1;
    return -1;
  }
  size_t got = fread(buffer, 1, (size_t)n, r->stream);
  if (r->scrambled) R_descramble(r->key, r->position, buffer, got);
  r->position += (int)got;
  if (got != (size_t)n) {
    r->failed = 1;
    return -1;
  }
  return 0;
}

int R_bin_open(R_BIN_READER *reader) {
  if (!reader || !reader->stream) return -1;
  reader->scrambled = 0;
  reader->key = 0;
  reader->header_length = 0;
  reader->position = 0;
  reader->failed = 0;
  char magic[4];
  if (fread(magic, 1, 4, reader->stream) != 4) return -1;
  if (memcmp(magic, "-=*+", 4) != 0 && memcmp(magic, "+*=-", 4) != 0) {
    return fseek(reader->stream, 0, SEEK_SET) == 0 ? 0 : -1;
  }
  reader->path[R_BIN_PATH_MAX - 1] = '\0';
  int n = R_read_scrambled_header(reader->stream, -1, reader->path, 4, &reader->key, nullptr);
  if (n < 0) {
    reader->key = 0;
    return -1;
  }
  reader->scrambled = 1;
  reader->header_length = n + 4;
  reader->position = reader->header_length;
  return reader->header_length;
}

int R_bin_read_bytes(R_BIN_READER *reader, void *buffer, int n) {
  return ri_bin_take(reader, buffer, n);
}

int R_bin_read_byte(R_BIN_READER *reader, uint8_t *value) {
  uint8_t b;
  if (!value || ri_bin_take(reader, &b, 1) != 0) return -1;
  *value = b;
  return 0;
}

int R_bin_read_short(R_BIN_READER *reader, int16_t *value) {
  uint8_t b[2];
  if (!value || ri_bin_take(reader, b, 2) != 0) return -1;
  *value = (int16_t)(uint16_t)(b[0] | (b[1] << 8));
  return 0;
}

static uint32_t ri_le32(const uint8_t *b) {
  return (uint32_t)b[0] | ((uint32_t)b[1] << 8) | ((uint32_t)b[2] << 16) | ((uint32_t)b[3] << 24);
}

int R_bin_read_int(R_BIN_READER *reader, int32_t *value) {
  uint8_t b[4];
  if (!value || ri_bin_take(reader, b, 4) != 0) return -1;
  *value = (int32_t)ri_le32(b);
  return 0;
}

int R_bin_read_float(R_BIN_READER *reader, float *value) {
  uint8_t b[4];
  if (!value || ri_bin_take(reader, b, 4) != 0) return -1;
  uint32_t bits = ri_le32(b);
  static_assert(sizeof bits == sizeof *value);
  memcpy(value, &bits, sizeof bits);
  return 0;
}

int R_bin_read_string(R_BIN_READER *reader, char *buffer, int n) {
  if (!buffer || n < 1) return -1;
  for (int i = 0; i < n; i++) {
    uint8_t c;
    if (ri_bin_take(reader, &c, 1) != 0) {
      buffer[i < n - 1 ? i : n - 1] = '\0';
      return -1;
    }
    // The last byte of the buffer always holds the terminator; a string
    // that fills it loses its n-th character.
    buffer[i] = i < n - 1 ? (char)c : '\0';
    if (c == 0) break;
  }
  return 0;
}
