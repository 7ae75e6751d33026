// Scrambled input files: the header text with its key lines, the key hash
// and the byte-wise XOR descrambling by key and file offset.

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "r_local.h"

namespace {

constexpr uint32_t RI_SCRAMBLE_MULTIPLIER = 0x28929709u;
constexpr uint32_t RI_SCRAMBLE_MASK = 0x92b4d6f8u;
constexpr uint8_t RI_SCRAMBLE_SPECIAL = 0x5d;
constexpr uint32_t RI_SCRAMBLE_DEFAULT_KEY = 0x5e71a3c4u;

constexpr int RI_HEADER_LINE_MAX = 1023;  // characters, line feed excluded

constexpr int RI_SRC_EOF = -1;
constexpr int RI_SRC_ERROR = -2;

// Where the header comes from: a stream, or a descriptor when there is none.
struct RI_SOURCE {
  FILE *stream;
  int fd;
};

int ri_src_getc(RI_SOURCE *src) {
  if (src->stream) {
    int c = getc(src->stream);
    if (c != EOF) return c;
    return ferror(src->stream) ? RI_SRC_ERROR : RI_SRC_EOF;
  }
  unsigned char c;
  for (;;) {
    ssize_t n = read(src->fd, &c, 1);
    if (n == 1) return c;
    if (n == 0) return RI_SRC_EOF;
    if (errno != EINTR) return RI_SRC_ERROR;
  }
}

int ri_header_fail(const char *format, const char *path) {
  R_msg_print(stderr, R_MSG_SEV_ERROR, 0, format, path ? path : "");
  return -1;
}

// Reports why a byte could not be read; always -1.
int ri_header_read_fail(int c, const char *path) {
  if (c == RI_SRC_ERROR) {
    R_msg_print(stderr, R_MSG_SEV_ERROR, 0, "input file %s read failed: %s\n", path ? path : "",
                strerror(errno));
    return -1;
  }
  return ri_header_fail("input file %s header too short\n", path);
}

}  // namespace

uint32_t RXI_text_hash(const char *text, uint32_t hash) {
  if (!text) return hash;
  int state = 0;  // 0 line start, 1 one "-", 2 hashing, 3 skipping
  for (const char *p = text; *p; p++) {
    if (*p == '\n') {
      state = 0;
    } else if (state == 2) {
      // The writer ran where char is signed: bytes above 127 enter the hash
      // sign-extended, and keys of existing files depend on it.
      uint32_t c = (uint32_t)(int32_t)(signed char)*p;
      hash = (hash >> 24) ^ (c | (hash << 1));
    } else if (*p == '-' && state < 2) {
      state++;
    } else {
      state = 3;
    }
  }
  return hash;
}

int64_t R_descramble(uint32_t key, int64_t position, void *buffer, size_t n) {
  if (key == 0) key = RI_SCRAMBLE_DEFAULT_KEY;
  auto *b = static_cast<uint8_t *>(buffer);
  for (size_t i = 0; i < n; i++) {
    uint32_t t = (key + (uint32_t)(position + (int64_t)i)) * RI_SCRAMBLE_MULTIPLIER;
    t ^= RI_SCRAMBLE_MASK;
    if (t == 0) t = RI_SCRAMBLE_SPECIAL;
    b[i] ^= (uint8_t)t;
  }
  return position + (int64_t)n;
}

int R_read_scrambled_header(FILE *stream, int fd, const char *path, int consumed, uint32_t *key,
                            int *magic_kind) {
  RI_SOURCE src = {stream, fd};
  if (!stream && fd < 0) return -1;
  if (consumed < 0 || consumed > R_SCRAMBLED_HEADER_MAX) return -1;
  int bytes = 0;

  if (magic_kind) {
    char magic[4];
    for (int i = 0; i < 4; i++) {
      int c = ri_src_getc(&src);
      if (c < 0) return ri_header_read_fail(c, path);
      magic[i] = (char)c;
    }
    bytes = 4;
    *magic_kind = memcmp(magic, "+*=-", 4) == 0 ? 1 : memcmp(magic, "-=*+", 4) == 0 ? 0 : -1;
  }

  bool hashing = key && *key == 0;
  char line[RI_HEADER_LINE_MAX + 1];
  int length = 0;
  for (;;) {
    int c = ri_src_getc(&src);
    if (c < 0) return ri_header_read_fail(c, path);
    bytes++;
    // The header length is later used as a file offset and a position.
    if (consumed + bytes > R_SCRAMBLED_HEADER_MAX) {
      return ri_header_fail("input file %s header too long\n", path);
    }
    if (c != '\n') {
      if (length >= RI_HEADER_LINE_MAX) {
        return ri_header_fail("input file %s header line too long\n", path);
      }
      line[length++] = (char)c;
      continue;
    }
    line[length] = '\0';
    if (length == 2 && line[0] == '+' && line[1] == '+') break;
    if (hashing && length >= 2 && line[0] == '-' && line[1] == '-') {
      *key = RXI_text_hash(line, *key);
    }
    length = 0;
  }

  // One byte after the end line, then padding to a multiple of 8.
  int c = ri_src_getc(&src);
  if (c < 0) return ri_header_read_fail(c, path);
  bytes++;
  int rest = (consumed + bytes) % 8;
  for (int i = rest ? 8 - rest : 0; i > 0; i--) {
    c = ri_src_getc(&src);
    if (c < 0) return ri_header_read_fail(c, path);
    bytes++;
  }
  return bytes;
}
