// Image import: the image record every image importer fills, the request an
// importer is handed, the import front end, and the readers for SGI, BMP,
// GIF, TGA and JPEG files, plus the SGI image library the SGI reader sits on.
//
// Every reader delivers 8-bit samples, rows from the bottom of the picture
// upward (the GL convention), each row padded to a multiple of 4 bytes, the
// components of a pixel interleaved with red first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "rx_public.h"

// ---------------------------------------------------------------------------
// Records
// ---------------------------------------------------------------------------

// Request flags. BMP, GIF, TGA and JPEG honour only ADD_ALPHA; the SGI
// reader honours all four.
enum {
  RX_IMG_FLAG_EXPAND_GREY = 1,  // grey becomes colour
  RX_IMG_FLAG_REDUCE_GREY = 2,  // colour becomes grey
  RX_IMG_FLAG_ADD_ALPHA = 4,    // deliver four (or two) components
  RX_IMG_FLAG_DROP_ALPHA = 8,   // drop an alpha channel the file has
};

// Component layout codes of RX_Image.format.
enum {
  RX_IMG_FORMAT_LUMINANCE = 1,
  RX_IMG_FORMAT_LUMINANCE_ALPHA = 2,
  RX_IMG_FORMAT_RGB = 3,
  RX_IMG_FORMAT_RGBA = 4,
  RX_IMG_FORMAT_3DF = 5,      // pixels holds a .3df description
  RX_IMG_FORMAT_PALETTE = 6,  // colour-indexed, not supported by the front end
};

// Status codes of RX_Image.status.
enum {
  RX_IMG_STATUS_OK = 0,
  RX_IMG_STATUS_FAILED = -1,
  RX_IMG_STATUS_NO_IMPORTER = -2,
};

struct RX_ImageRequest {
  int32_t size;      // sizeof(RX_ImageRequest)
  const char *file;  // path of the image file
  int32_t flags;     // RX_IMG_FLAG_*
};

struct RX_Image {
  int32_t size;        // sizeof(RX_Image), set by the caller
  int32_t status;      // RX_IMG_STATUS_*
  int32_t width;       // pixels
  int32_t height;      // pixels
  int32_t byte_count;  // size of the pixel data
  void *pixels;        // R_malloc'd; owned by whoever receives the image
  int32_t format;      // RX_IMG_FORMAT_*
  int32_t type;        // 0: 8-bit samples
  int32_t spare;
};

// An image importer (RX_ImageImporterFn, rx_public.h) fills the image from
// the request's file and returns 0, or -1 with the image's status set. The
// importer registry binds file endings to importers.

// ---------------------------------------------------------------------------
// Front end
// ---------------------------------------------------------------------------

// Finds the importer registered for the file's ending (or the fallback for
// unknown endings) and runs it. No importer: status -2 and -1.
int RX_imp_import_image(RX_ImageRequest *request, RX_Image *image);

// 0 when path opens for reading, else -1.
int RXI_file_exists(const char *path);

// Bytes of one row (padded to 4) and of the whole picture for a format code
// or GL format and a type code or GL type; either output may be null.
// -1 for an unknown format or type.
int RXI_img_pixel_bytes(int format, int type, int width, int height, int *row_bytes, int *total);

// ---------------------------------------------------------------------------
// Readers
// ---------------------------------------------------------------------------

int RXI_img_import_bmp(RX_ImageRequest *request, RX_Image *image);  // .bmp .bmp_e
int RXI_img_import_gif(RX_ImageRequest *request, RX_Image *image);  // .gif .gif_e
int RXI_img_import_tga(RX_ImageRequest *request, RX_Image *image);  // .tga .tga_e
int RXI_img_import_jpg(RX_ImageRequest *request, RX_Image *image);  // .jpg
int RXI_img_import_sgi(RX_ImageRequest *request, RX_Image *image);  // .rgb .rgba .int .inta

// The same readers over bytes already in memory (a descrambled file body).
// They never read outside [data, data + size).
int RXI_img_decode_bmp(const uint8_t *data, size_t size, int flags, RX_Image *image);
int RXI_img_decode_gif(const uint8_t *data, size_t size, int flags, RX_Image *image);
int RXI_img_decode_tga(const uint8_t *data, size_t size, int flags, RX_Image *image);
int RXI_img_decode_jpg(const uint8_t *data, size_t size, int flags, RX_Image *image);

// Frees an image's pixels and clears the record's results.
void RXI_img_free(RX_Image *image);

// ---------------------------------------------------------------------------
// SGI image library
// ---------------------------------------------------------------------------

// Storage codes: the high byte of the type word.
constexpr uint32_t RXI_IMG_VERBATIM = 0x0000;
constexpr uint32_t RXI_IMG_RLE = 0x0100;
constexpr uint32_t RXI_IMG_TYPE(uint32_t storage, uint32_t bpc) { return storage | bpc; }

// iopen option: read or write the scrambled container.
constexpr uint32_t RXI_IMG_OPT_SCRAMBLED = 0x5e01;

constexpr int RXI_IMG_SGI_MAGIC = 474;
constexpr int RXI_IMG_SGI_HEADER_BYTES = 108;  // stored part of the header
constexpr int RXI_IMG_SGI_DATA_START = 512;    // rows or RLE tables start here

// Access flags of an open image.
enum {
  RXI_IMG_ACCESS_ERROR = 1,  // a row write failed
  RXI_IMG_ACCESS_READ = 4,
  RXI_IMG_ACCESS_RW = 8,
  RXI_IMG_ACCESS_WRITE = 16,
};

struct RXI_ImgFile {
  // Header, in host order.
  uint16_t imagic;
  uint16_t type;  // storage << 8 | bytes per sample
  uint16_t dim;
  uint16_t xsize, ysize, zsize;
  uint32_t min, max;
  uint32_t wastebytes;
  char name[80];
  uint32_t colormap;

  int file;        // unix descriptor, -1 when stdio is used
  uint32_t flags;  // RXI_IMG_ACCESS_*
  int dorev;       // file byte order differs from the one we write
  int x, y, z;
  uint32_t *tmpbuf;  // row buffer: xsize + xsize/64 words
  size_t tmpbuf_bytes;
  uint32_t rleend;     // next free offset for RLE rows
  uint32_t *rowstart;  // ysize * zsize, index y + z * ysize
  int32_t *rowsize;
  int unix_io;     // 1: read/write/lseek on file; 0: stdio on stream
  FILE *stream;
  int own_stream;  // opened by path: closed by iclose
  int own_fd;
  int64_t file_bytes;  // logical size at open for reading (bounds checks)
  // Scrambled container.
  int scrambled;
  uint32_t key;
  int header_length;
  int64_t position;  // logical position (container header excluded)
  char path[256];    // for messages
  char *stream_buffer;  // our buffer for stream, freed after it closes
};

// Buffer size given to every stdio stream the library opens by path (0, the
// default, leaves stdio's own buffer). When a stream cannot have a buffer
// that size and it is above 32768, 32768 and then 16384 are tried, and the
// setting becomes the last size tried.
void RXI_img_set_stream_buffer_size(int bytes);
int RXI_img_inq_stream_buffer_size();

typedef void (*RXI_ImgErrorFn)(const char *message);
// Routes the library's messages; null restores the default (stderr).
void img_set_error_handler(RXI_ImgErrorFn handler);

// Opens by path, else by stdio stream, else by unix descriptor. Mode "w"
// or "W" writes; anything else reads; "+" is refused. The type and sizes
// matter only when writing. Null on failure, with nothing left open.
RXI_ImgFile *iopen(FILE *stream, int fd, const char *path, const char *mode, uint32_t type,
                   uint32_t dim, uint32_t xsize, uint32_t ysize, uint32_t zsize,
                   uint32_t option);
int iclose(RXI_ImgFile *image);
// Writes one row of xsize samples; returns xsize or -1.
int putrow(RXI_ImgFile *image, const uint16_t *buffer, uint32_t y, uint32_t z);
// Reads samples x_start..x_end (inclusive) of a row; returns xsize or -1.
int img_getrow_with_offset(RXI_ImgFile *image, uint16_t *buffer, uint32_t y, uint32_t z,
                           int x_start, int x_end);
int img_seek(RXI_ImgFile *image, uint32_t y, uint32_t z, uint32_t x_offset);

RXI_ImgFile *RXI_img_open_read(const char *path, const char *mode, uint32_t option);
int RXI_img_inq_region_bytes(RXI_ImgFile *image, int flags, int width, int height,
                             int *out_width, int *out_height, int *components, int *row_bytes,
                             int *total);
int RXI_img_read_region_ubyte(RXI_ImgFile *image, int flags, int x, int y, int width, int height,
                              int row_stride, int buffer_size, int *out_width, int *out_height,
                              int *components, uint8_t *buffer);
