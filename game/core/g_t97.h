// Texture banks (.t97): many images in one file, each loaded as a defined
// toolkit texture named after its entry.
//
// Layout, little-endian: a table of n signed 32-bit offsets from the start
// of the file to the entries (n = first offset / 4); each entry starts with
// its name, NUL-terminated within 14 bytes. An entry whose extension (from
// the first ".") is ".rgb" holds width, height and bytes per pixel (signed
// 16-bit each) at 14, then the pixels at 20. Any other entry holds a
// 1056-byte .3df description at 14 (width and height, small and large level
// of detail, aspect ratio and format as 32-bit words, a 1024-byte NCC table
// or palette, a 32-bit pointer slot and the texel byte count) and the
// texels at 1070, 16-bit texels little-endian.
#pragma once

#include <cstdio>

#include "image_public.h"

constexpr int T97_NAME_BYTES = 14;
constexpr int T97_PLAIN_HEADER = 20;
constexpr int T97_INFO_BYTES = 1056;
constexpr int T97_CONVERTED_HEADER = 14 + T97_INFO_BYTES;  // 1070

// One entry as the reader hands it on: image is a plain picture (format =
// bytes per pixel, rows padded to 4 bytes as the toolkit expects) or a
// format-5 image whose pixels are a Gu3dfInfo with its texels; both are
// valid only during the call.
typedef int (*T97EntryFn)(const char *texture_name, const RX_Image *image, void *user);

// Reads every entry of a bank from an open stream. Returns the number of
// entries handed on, or -1 with a message when the bank is malformed (an
// entry is checked whole before it is handed on, so a bad entry stops the
// walk without a partial one).
int T97ReadBank(FILE *stream, const char *path, T97EntryFn fn, void *user);

// Loads every entry of the bank as a defined toolkit texture. 1, or 0 when
// the bank cannot be read or is malformed (entries before the fault stay).
int LoadTextureBank(const char *path);
