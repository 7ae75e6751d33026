// Glide .3df textures turned into toolkit images.
//
// A .3df description in memory is the Glide SDK's information record
// (Gu3dfInfo): width, height, the level-of-detail range, aspect ratio and
// format codes, a 1024-byte NCC table or palette, and a pointer to the texels
// of every level, the largest first, row after row from the top, each 16-bit
// texel low byte first. Texture banks deliver such records as images of
// format 5, and the toolkit hands them to Convert3dfImage by name.
#pragma once

#include <cstdint>

#include "glide.h"
#include "image_public.h"

typedef Gu3dfInfo TdfInfo;

// The toolkit's conversion of a format-5 image: source->pixels holds a
// TdfInfo (source->byte_count at least its size); image is a zeroed record
// whose size word covers the whole record. 0 with the decoded picture in image, or -1 with a
// message and image->status -1 (nothing allocated).
int Convert3dfImage(RX_Image *source, RX_Image *image);

// Decodes the largest level of info into image: status, width, height, one
// of the layouts luminance (1), luminance-alpha (2), RGB (3), RGBA (4) or
// alpha (10), byte count and a new R_malloc'd pixel buffer. Rows run from
// the bottom of the picture up (the .3df top row becomes the last row), each
// padded to a multiple of 4 bytes as every toolkit image is. A request whose
// flags ask for an alpha channel widens RGB to RGBA and luminance to
// luminance-alpha (the added alpha is 0). A description whose sides are not
// 1 to 256, whose texels are missing or shorter than width x height texels,
// or whose format has no decoder is refused: -1, status -1, a message.
// info is not changed.
int Decode3dfImage(const TdfInfo *info, const RX_ImageRequest *request, RX_Image *image);

// Turns the record's NCC table into 256 RGB triples (768 bytes) in place:
// entry a = Y[a >> 4] + I[(a >> 2) & 3] + Q[a & 3] per component, clamped
// to 0..255.
void BuildYiqTable(TdfInfo *info);

// Reads a .3df file (plain or scrambled) into info: width and height,
// small_lod the Glide code of the smallest level, large_lod the largest
// level's side in texels, aspect and format codes, and a new R_calloc'd
// buffer of the largest level's texels (data, mem_required), each pair of
// bytes exchanged from the file's order. 0, or -1 when the file is missing,
// short, of a version below 1, or names a size, aspect pair or format the
// reader does not know; then info is left as it was and nothing is kept.
int Read3dfFile(const char *path, TdfInfo *info);

// The image reader of ".3df_e" files: Read3dfFile, then Decode3dfImage with
// the request (its alpha flag honoured). 0, or -1 with image->status -1.
int Read3dfScrambledImage(RX_ImageRequest *request, RX_Image *image);

// Parses the text header of a 3df frame held in memory (length bytes, not
// NUL-terminated): width, height, LOD and aspect codes, format, and
// mem_required = the bytes after the header. 1 when the header is valid,
// else 0 (info may then be partly written).
int Parse3dfHeader(const char *text, TdfInfo *info, int length);

// Bytes of the texels of every level from the largest down to the smallest
// that the header names (what a texture download reads), or 0 for codes
// outside Glide's tables.
uint32_t Tdf3dfChainBytes(const Gu3dfHeader *header);
