// File services of the game: see g_file.h.

#include "g_file.h"

#include <cstdlib>
#include <cstring>

#include "plat_public.h"


// Wraps the C file calls and sets up readers for the game's binary formats. Open, read, write and
// close accept null and then do nothing or return null or 0. ReadWholeFile and GameReaderOpen
// measure the stream first and refuse one over the size limit.
FILE *FileOpen(const char *path, int mode) {
  if (!path) return nullptr;
  return PLAT_fopen(path, mode == 1 ? "wb+" : "rb");
}

size_t FileRead(FILE *file, void *buffer, size_t n) {
  if (!file || !buffer) return 0;
  return fread(buffer, 1, n, file);
}

size_t FileWrite(FILE *file, const void *buffer, size_t n) {
  if (!file || !buffer) return 0;
  return fwrite(buffer, 1, n, file);
}

void FileClose(FILE *file) {
  if (file) fclose(file);
}

namespace {

long gfile_length(FILE *f) {
  if (fseek(f, 0, SEEK_END) != 0) return -1;
  // The end position is the length; the seek after it leaves the stream at its start for the
  // reading that follows.
  long n = ftell(f);
  if (fseek(f, 0, SEEK_SET) != 0) return -1;
  return n;
}

}  // namespace

void *ReadWholeFile(const char *path, size_t *length) {
  if (length) *length = 0;
  FILE *f = FileOpen(path, 0);
  if (!f) return nullptr;
  long n = gfile_length(f);
  if (n < 0 || n > GAME_FILE_MAX) {
    FileClose(f);
    return nullptr;
  }
  // One byte more than the file, so that an empty file still gives a buffer.
  void *buffer = malloc(size_t(n) + 1);
  // A short read counts as failure, so callers never get part of a file.
  if (buffer && FileRead(f, buffer, size_t(n)) != size_t(n)) {
    free(buffer);
    buffer = nullptr;
  }
  FileClose(f);
  if (buffer && length) *length = size_t(n);
  return buffer;
}

int RandomInt(int n) {
  if (n == 0) return 0;
  return PLAT_rand() % n;
}

char *IntToString(int value) {
  static char text[16];
  snprintf(text, sizeof text, "%d", value);
  return text;
}

int GameReaderOpen(R_BIN_READER *reader, FILE *stream, const char *path, long *body_length) {
  *body_length = 0;
  // Cleared before the tests, so a failed call leaves no old values.
  memset(reader, 0, sizeof *reader);
  if (!stream) return -1;
  long n = gfile_length(stream);
  if (n < 0 || n > GAME_FILE_MAX) return -1;
  reader->stream = stream;
  snprintf(reader->path, sizeof reader->path, "%s", path ? path : "");
  int header = R_bin_open(reader);
  // A file of 1000 bytes with a header of 20 has a body of 980.
  if (header < 0 || header > n) return -1;
  *body_length = n - header;
  return 0;
}

int GameReaderSeek(R_BIN_READER *reader, long offset) {
  // Body offset 100 behind a 20-byte header is file position 120.
  long at = long(reader->header_length) + offset;
  if (offset < 0 || fseek(reader->stream, at, SEEK_SET) != 0) return -1;
  reader->position = int(at);
  reader->failed = 0;
  return 0;
}
