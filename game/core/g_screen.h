// Full-screen 640 x 480 images between memory, files and the Glide colour
// buffers. A screen image file (.bin) is an uncompressed 16-bit TGA: an
// 18-byte header (not read), then 480 rows of 640 little-endian 1-5-5-5
// pixels, the bottom row first.
#pragma once

#include <cstdint>
#include <cstdio>

constexpr int SCREEN_WIDTH = 640;
constexpr int SCREEN_HEIGHT = 480;
constexpr int SCREEN_ROW_BYTES = SCREEN_WIDTH * 2;
constexpr int SCREEN_IMAGE_BYTES = SCREEN_ROW_BYTES * SCREEN_HEIGHT;  // 614400
constexpr int SCREEN_FILE_HEADER = 18;

// which: 0 the back buffer, 1 the front buffer. 1, or 0 when the buffer
// cannot be locked. Only the part of the image inside the open window is
// moved.
int ClearFrameBuffer(int which);
int BlitScreenImage(const void *pixels, int which);  // 5-6-5, 480 rows of 1280 bytes
int GrabScreenImage(void *pixels, int which);        // into 614400 bytes

// Reads a screen image file into a colour buffer (flags bit 0: back, else
// front), converting to 5-6-5 and turning it upright. 1 when the file was
// read; 0 when the buffer cannot be locked or the file cannot be read or is
// shorter than 18 + 614400 bytes (the buffer is then left untouched).
int LoadScreenImage(const char *path, int flags, int unused);

// The file reader under LoadScreenImage: writes the upright 5-6-5 image
// into rows of stride_pixels, width x height of it (at most 640 x 480).
// 0, or -1 when the stream is not a whole screen image (nothing written).
int ScreenImageRead(FILE *stream, const char *path, uint16_t *dest, int stride_pixels, int width,
                    int height);
