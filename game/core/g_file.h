// File services of the game: open, read, write and close through the path
// layer (the game names files with Windows paths relative to the working
// directory), whole-file reads, random integers and integer text, and the
// binary reader set-up the game's file formats share.
#pragma once

#include <cstddef>
#include <cstdio>

#include "r_public.h"

// Mode 1 opens with "wb+", any other mode "rb". Null when it cannot open.
FILE *FileOpen(const char *path, int mode);
size_t FileRead(FILE *file, void *buffer, size_t n);
size_t FileWrite(FILE *file, const void *buffer, size_t n);
void FileClose(FILE *file);

// The largest file ReadWholeFile and the game's readers accept.
constexpr long GAME_FILE_MAX = 256L << 20;

// A new buffer (release with free) holding the whole file, its length in
// *length when given; null when the file cannot be opened or read, is
// larger than GAME_FILE_MAX, or the buffer cannot be allocated.
void *ReadWholeFile(const char *path, size_t *length = nullptr);

// PLAT_rand() modulo n; 0 for n 0 without drawing a number.
int RandomInt(int n);
// The value in decimal in one static buffer, overwritten by the next call.
char *IntToString(int value);

// Starts the base library's reader on an open stream and finds the length
// of the body (the bytes after a scrambled header, or the whole file).
// 0, or -1 when the stream is not a readable file.
int GameReaderOpen(R_BIN_READER *reader, FILE *stream, const char *path, long *body_length);
// Moves the reader to a body offset; 0 or -1.
int GameReaderSeek(R_BIN_READER *reader, long offset);

// The game's debug prints ("debug" on the command line).
extern int DebugPrints;
