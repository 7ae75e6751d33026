// Internals of the SGI image library: raw reads and writes through stdio or
// a unix descriptor, scrambled or not, and the library's message routing.
#pragma once

#include "image_local.h"

// Formats a message and hands it to the error handler.
void RXI_sgi_error(const char *format, ...) __attribute__((format(printf, 1, 2)));

// Moves to logical offset pos (container header excluded). 0 or -1.
int RXI_sgi_seek(RXI_ImgFile *image, int64_t pos);
// Reads up to n bytes at the current position, descrambled; the count read,
// or -1 on an error.
int64_t RXI_sgi_read(RXI_ImgFile *image, void *buffer, size_t n);
// Writes n bytes, scrambled when the container is on; the count written or
// -1. The caller's bytes are not changed.
int64_t RXI_sgi_write(RXI_ImgFile *image, const void *buffer, size_t n);

// Encodes xsize samples as an RLE row into out; returns the byte count.
size_t rle_compact(const uint16_t *samples, uint32_t count, int bpc, uint8_t *out);

// The stream buffer steps: tries bytes; when that fails and bytes is above
// 32768, tries 32768 and then 16384. Returns the size the stored setting
// becomes: the last one tried.
int RXI_sgi_stream_buffer_steps(int bytes, bool (*try_size)(int bytes, void *context),
                                void *context);
