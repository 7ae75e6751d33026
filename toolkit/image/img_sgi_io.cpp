// SGI image library: opening and closing images, the 512-byte header and
// the raw I/O underneath, including the scrambled container.
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "img_sgi_local.h"
#include "plat_public.h"

namespace {

// Fallback target of sgi_handler: the text goes to stderr exactly as formatted, so each message
// has to bring its own newline.
void sgi_default_handler(const char *message) { fputs(message, stderr); }

// One handler serves the whole process, not one per image. It never becomes null, because
// img_set_error_handler turns a null argument back into the default, so RXI_sgi_error can call it
// unchecked.
RXI_ImgErrorFn sgi_handler = sgi_default_handler;

// Buffer size for the stdio streams the library opens; 0 leaves stdio's own.
int sgi_stream_buffer_size = 0;

// Gives stream a buffer of its own of the given size; false when it cannot
// be had. The buffer is kept in the image and freed after the stream closes.
bool sgi_try_stream_buffer(int bytes, void *context) {
  RXI_ImgFile *image = static_cast<RXI_ImgFile *>(context);
  char *buffer = static_cast<char *>(malloc(size_t(bytes)));
  if (!buffer) return false;
  // With _IOFBF stdio keeps using this memory until the stream is closed. It may be freed here
  // only because setvbuf refused it; once accepted it belongs to the image.
  if (setvbuf(image->stream, buffer, _IOFBF, size_t(bytes)) != 0) {
    free(buffer);
    return false;
  }
  image->stream_buffer = buffer;
  return true;
}

// Largest RLE table (rows x channels) accepted when the file size is not
// known; otherwise both tables must fit in the file.
constexpr int64_t SGI_MAX_TABLE_ROWS = int64_t(1) << 22;

// Scrambled chunks are copied out of the caller's data in pieces this big.
constexpr size_t SGI_SCRAMBLE_CHUNK = 5120;

// The container header this library writes: the key lines are a notice.
const char sgi_banner[] =
    "\n\n\n\n"
    "-- Krovane image data: not for redistribution\n"
    "-- scrambled by the toolkit image library\n"
    "\n"
    "++\n";

// Stores the low byte first whatever the host's byte order, so 0x0102 becomes 02 01. Bits above
// the low 16 are dropped, which put32 relies on when it passes the whole value for its lower half.
void put16(uint8_t *p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}
void put32(uint8_t *p, uint32_t v) {
  put16(p, v);
  put16(p + 2, v >> 16);
}
// Without swap the first byte is the low one; with swap it is the high one. The bytes 01 DA
// therefore give 0xDA01 without swap and 0x01DA with it.
uint32_t get16(const uint8_t *p, int swap) {
  return swap ? (uint32_t(p[0]) << 8 | p[1]) : (p[0] | uint32_t(p[1]) << 8);
}
uint32_t get32(const uint8_t *p, int swap) {
  return swap ? (get16(p, 1) << 16 | get16(p + 2, 1)) : (get16(p, 0) | get16(p + 2, 0) << 16);
}

// Raw I/O at the file level, under the container.
int64_t sgi_file_read(RXI_ImgFile *image, void *buffer, size_t n) {
  if (image->unix_io) {
    size_t done = 0;
    // A descriptor may deliver fewer bytes than asked for, as a pipe does, so reading goes on
    // until n bytes are in or the end is reached. A count below n therefore means end of file, not
    // a partial read.
    while (done < n) {
      ssize_t r = read(image->file, (char *)buffer + done, n - done);
      if (r < 0 && errno == EINTR) continue;
      if (r < 0) return -1;
      if (r == 0) break;
      done += size_t(r);
    }
    return int64_t(done);
  }
  size_t r = fread(buffer, 1, n, image->stream);
  // fread returns a short count both at end of file and on an error; ferror tells them apart, so a
  // truncated file yields its count and a failing one yields -1.
  if (r < n && ferror(image->stream)) return -1;
  return int64_t(r);
}

int64_t sgi_file_write(RXI_ImgFile *image, const void *buffer, size_t n) {
  if (image->unix_io) {
    size_t done = 0;
    while (done < n) {
      ssize_t r = write(image->file, (const char *)buffer + done, n - done);
      if (r < 0 && errno == EINTR) continue;
      // A result of zero counts as failure as well, since retrying without progress could loop
      // forever.
      if (r <= 0) return -1;
      done += size_t(r);
    }
    return int64_t(done);
  }
  size_t r = fwrite(buffer, 1, n, image->stream);
  return r == n ? int64_t(r) : -1;
}

int sgi_file_seek(RXI_ImgFile *image, int64_t offset) {
  if (image->unix_io) return lseek(image->file, off_t(offset), SEEK_SET) < 0 ? -1 : 0;
  return fseeko(image->stream, off_t(offset), SEEK_SET);
}

// Gives the physical size, container header included, or -1 for pipes, devices and streams without
// a descriptor. sgi_open_read takes -1 as "size unknown" and falls back to a fixed limit for the
// RLE tables.
int64_t sgi_file_size(RXI_ImgFile *image) {
  struct stat st;
  int fd = image->unix_io ? image->file : fileno(image->stream);
  if (fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  return int64_t(st.st_size);
}

// Also cleans up after a failed open, when only some members are set. The stream has to be closed
// before stream_buffer is freed, because fclose still flushes through that memory. Streams and
// descriptors passed in by the caller are left open, as their own_ flags are 0.
void sgi_release(RXI_ImgFile *image) {
  if (image->own_stream && image->stream) fclose(image->stream);
  if (image->own_fd && image->file >= 0) close(image->file);
  free(image->stream_buffer);
  R_free(image->tmpbuf);
  R_free(image->rowstart);
  R_free(image->rowsize);
  R_free(image);
}

// Always packs little-endian, whatever the host, and zeroes the bytes that no field covers. Both
// the open and the close of a written image use it, so the two headers have the same layout.
void sgi_pack_header(const RXI_ImgFile *image, uint8_t h[RXI_IMG_SGI_HEADER_BYTES]) {
  memset(h, 0, RXI_IMG_SGI_HEADER_BYTES);
  put16(h + 0, image->imagic);
  put16(h + 2, image->type);
  put16(h + 4, image->dim);
  put16(h + 6, image->xsize);
  put16(h + 8, image->ysize);
  put16(h + 10, image->zsize);
  put32(h + 12, image->min);
  put32(h + 16, image->max);
  put32(h + 20, image->wastebytes);
  memcpy(h + 24, image->name, 80);
  put32(h + 104, image->colormap);
}

void sgi_unpack_header(RXI_ImgFile *image, const uint8_t h[RXI_IMG_SGI_HEADER_BYTES]) {
  // dorev must already be set from the magic number, since it decides the byte order of every
  // number below.
  int s = image->dorev;
  image->imagic = uint16_t(get16(h + 0, s));
  image->type = uint16_t(get16(h + 2, s));
  image->dim = uint16_t(get16(h + 4, s));
  image->xsize = uint16_t(get16(h + 6, s));
  image->ysize = uint16_t(get16(h + 8, s));
  image->zsize = uint16_t(get16(h + 10, s));
  image->min = get32(h + 12, s);
  image->max = get32(h + 16, s);
  image->wastebytes = get32(h + 20, s);
  memcpy(image->name, h + 24, 80);
  // The file need not terminate the name, so the last of the 80 bytes is overwritten to keep it a
  // valid C string.
  image->name[79] = 0;
  image->colormap = get32(h + 104, s);
}

// Must run before anything else is written. It uses sgi_file_write because the container header
// itself stays unscrambled; only after it succeeds are scrambled and header_length set, and from
// then on logical offset 0 lies just behind this header.
int sgi_write_container(RXI_ImgFile *image) {
  size_t text = sizeof(sgi_banner) - 1;
  // Rounds up to a multiple of 8: the banner has 96 characters, so 4 + 96 + 1 = 101 becomes 104. A
  // longer banner must still fit the 128-byte array below.
  size_t total = (4 + text + 1 + 7) & ~size_t(7);  // magic, banner, its NUL, padding
  uint8_t header[128];
  memset(header, 0, sizeof(header));
  memcpy(header, "-=*+", 4);
  memcpy(header + 4, sgi_banner, text);
  if (sgi_file_write(image, header, total) != int64_t(total)) {
    RXI_sgi_error("iopen: error on write of container header: %s: %s\n", image->path,
                  strerror(errno));
    return -1;
  }
  image->scrambled = 1;
  // The key is derived from the banner text, so changing the banner changes the key of the files
  // written from then on.
  image->key = RXI_text_hash(sgi_banner, 0);
  image->header_length = int(total);
  return 0;
}

int sgi_read_container(RXI_ImgFile *image) {
  uint8_t magic[4];
  int64_t got = sgi_file_read(image, magic, 4);
  // The marker is accepted in either byte order. A file without it is no error: it is rewound and
  // read as a plain image, with scrambled and header_length left at 0.
  if (got == 4 && (memcmp(magic, "-=*+", 4) == 0 || memcmp(magic, "+*=-", 4) == 0)) {
    uint32_t key = 0;
    int n = R_read_scrambled_header(image->unix_io ? nullptr : image->stream,
                                    image->unix_io ? image->file : -1, image->path, 4, &key,
                                    nullptr);
    if (n < 0) return -1;
    image->scrambled = 1;
    image->key = key;
    // The 4 marker bytes were consumed before the call, so they are added to the length it
    // returned.
    image->header_length = 4 + n;
    return 0;
  }
  // Puts back the bytes used for the marker test. Input that cannot seek, such as a pipe, fails
  // here.
  if (sgi_file_seek(image, 0) != 0) {
    RXI_sgi_error("iopen: file %s seek error: %s\n", image->path, strerror(errno));
    return -1;
  }
  return 0;
}

// Sets exactly one of file and stream, along with its own_ flag, depending on unix_io. Messages
// name the path as the caller gave it, not the resolved one.
int sgi_open_file(RXI_ImgFile *image, const char *path, bool writing) {
  char resolved[1024];
  if (PLAT_path_resolve(path, resolved, sizeof(resolved)) != 0)
    snprintf(resolved, sizeof(resolved), "%s", path);
  if (image->unix_io) {
    int flags = writing ? (O_WRONLY | O_CREAT | O_TRUNC) : O_RDONLY;
    image->file = open(resolved, flags, 0666);
    image->own_fd = image->file >= 0;
  } else {
    image->stream = fopen(resolved, writing ? "wb" : "rb");
    image->own_stream = image->stream != nullptr;
    // Before any I/O on the stream, as stdio wants.
    if (image->stream && sgi_stream_buffer_size > 0)
      sgi_stream_buffer_size =
          RXI_sgi_stream_buffer_steps(sgi_stream_buffer_size, sgi_try_stream_buffer, image);
  }
  if (image->file < 0 && !image->stream) {
    RXI_sgi_error(writing ? "iopen: can't open output file: %s: %s\n"
                          : "iopen: can't open input file: %s: %s\n",
                  path, strerror(errno));
    return -1;
  }
  return 0;
}

int sgi_alloc_tables(RXI_ImgFile *image, size_t rows) {
  image->rowstart = (uint32_t *)R_calloc(rows, sizeof(uint32_t));
  image->rowsize = (int32_t *)R_calloc(rows, sizeof(int32_t));
  return 0;
}

int sgi_open_write(RXI_ImgFile *image, uint32_t type, uint32_t dim, uint32_t xsize,
                   uint32_t ysize, uint32_t zsize, uint32_t option) {
  // The high byte of type is the storage, 0 verbatim or 1 run-length, and the low byte the bytes
  // per sample, 1 or 2; 0x0101 is thus run-length with one byte. Sides are limited to 65535
  // because the header stores them in 16 bits.
  if ((type >> 8) > 1 || ((type & 0xFF) != 1 && (type & 0xFF) != 2) || xsize < 1 ||
      xsize > 65535 || ysize > 65535 || zsize > 65535) {
    RXI_sgi_error("iopen: invalid image type or size: %s\n", image->path);
    return -1;
  }
  if (dim > 3) dim = 3;
  image->imagic = RXI_IMG_SGI_MAGIC;
  image->type = uint16_t(type);
  image->xsize = uint16_t(xsize);
  image->ysize = uint16_t(dim > 1 && ysize > 0 ? ysize : 1);
  image->zsize = uint16_t(dim > 2 && zsize > 0 ? zsize : 1);
  // dim is recomputed from the sides actually stored, so a request for 3 dimensions with 640 x 480
  // x 1 is recorded as 2. A zsize above 1 gives 3 even when ysize is 1.
  image->dim = image->zsize != 1 ? 3 : (image->ysize == 1 ? 1 : 2);
  // min starts above any 16-bit sample and max at 0, so the first sample compared against them can
  // replace both.
  image->min = 10000000;
  image->max = 0;
  snprintf(image->name, sizeof(image->name), "no name");
  image->wastebytes = 0;
  image->flags = RXI_IMG_ACCESS_WRITE;
  if ((option & RXI_IMG_OPT_SCRAMBLED) == RXI_IMG_OPT_SCRAMBLED && sgi_write_container(image) != 0)
    return -1;
  // The whole 512-byte header area is written, so rows never leave a hole.
  uint8_t header[RXI_IMG_SGI_DATA_START];
  memset(header, 0, sizeof(header));
  sgi_pack_header(image, header);
  int64_t wrote = RXI_sgi_write(image, header, sizeof(header));
  if (wrote < 0) {
    RXI_sgi_error("iopen: error on write of image header: %s: %s\n", image->path, strerror(errno));
    return -1;
  }
  if (wrote != int64_t(sizeof(header))) {
    RXI_sgi_error("iopen: invalid byte count writing of image header: %s: expected: %d vs actual: %d\n",
                  image->path, int(sizeof(header)), int(wrote));
    return -1;
  }
  if ((image->type >> 8) == 1) {
    size_t rows = size_t(image->ysize) * image->zsize;
    sgi_alloc_tables(image, rows);
    // No row can have -1 bytes, so this value stays distinct from a real size. If it is still
    // there at close it goes into the file as 0xFFFFFFFF.
    for (size_t i = 0; i < rows; i++) image->rowsize[i] = -1;
    // First byte behind the two tables, where row data can begin. With 480 rows and 3 channels
    // there are 1440 entries per table, so it is the data start plus 11520.
    image->rleend = uint32_t(RXI_IMG_SGI_DATA_START + 2 * rows * 4);
  }
  return 0;
}

// Loads one table of 32-bit entries through a raw buffer, because their byte order follows the
// file. A short read is an error, and the table is filled only when all bytes arrived.
int sgi_read_table(RXI_ImgFile *image, const char *what, int64_t at, size_t rows, uint32_t *table) {
  size_t bytes = rows * 4;
  uint8_t *raw = (uint8_t *)R_malloc(bytes);
  if (RXI_sgi_seek(image, at) != 0) {
    RXI_sgi_error("iopen: seek for %s: %s: %s\n", what, image->path, strerror(errno));
    R_free(raw);
    return -1;
  }
  int64_t got = RXI_sgi_read(image, raw, bytes);
  if (got < 0) {
    RXI_sgi_error("iopen: error on read of %s: %s: %s\n", what, image->path, strerror(errno));
  } else if (got != int64_t(bytes)) {
    RXI_sgi_error("iopen: invalid byte count reading %s: %s expected: %d vs actual: %d\n", what,
                  image->path, int(bytes), int(got));
  } else {
    for (size_t i = 0; i < rows; i++) table[i] = get32(raw + 4 * i, image->dorev);
  }
  R_free(raw);
  return got == int64_t(bytes) ? 0 : -1;
}

int sgi_open_read(RXI_ImgFile *image, uint32_t option) {
  image->flags = RXI_IMG_ACCESS_READ;
  if ((option & RXI_IMG_OPT_SCRAMBLED) == RXI_IMG_OPT_SCRAMBLED && sgi_read_container(image) != 0)
    return -1;
  int64_t size = sgi_file_size(image);
  // Leaves the container header out, so file_bytes compares directly with logical offsets; -1
  // keeps meaning unknown.
  image->file_bytes = size < 0 ? -1 : size - image->header_length;
  uint8_t header[RXI_IMG_SGI_HEADER_BYTES];
  // Needed even for a plain file: it sets the logical position to 0, which descrambling depends
  // on, wherever the marker test or the caller left the file.
  if (RXI_sgi_seek(image, 0) != 0) {
    RXI_sgi_error("iopen: seek for image header: %s: %s\n", image->path, strerror(errno));
    return -1;
  }
  int64_t got = RXI_sgi_read(image, header, sizeof(header));
  if (got < 0) {
    RXI_sgi_error("iopen: error on read of image header: %s: %s\n", image->path, strerror(errno));
    return -1;
  }
  if (got != int64_t(sizeof(header))) {
    RXI_sgi_error("iopen: invalid byte count reading image header: %s expected: %d vs actual: %d\n",
                  image->path, int(sizeof(header)), int(got));
    return -1;
  }
  // Our own files are little-endian; the usual SGI files are big-endian.
  uint32_t magic = get16(header, 0);
  if (magic == RXI_IMG_SGI_MAGIC) {
    image->dorev = 0;
  } else if (magic == 0xDA01) {
    image->dorev = 1;
  } else {
    RXI_sgi_error("iopen: bad magic number in image file: %s: %x\n", image->path, magic);
    return -1;
  }
  sgi_unpack_header(image, header);
  if (image->dim > 3) image->dim = 3;
  if (image->xsize == 0 || image->ysize == 0 || image->zsize == 0) {
    RXI_sgi_error("iopen: image size is zero: %s\n", image->path);
    return -1;
  }
  // Only verbatim (0) and run-length (1) storage can be read; refuse any
  // other code here, before the sides can ask for a large buffer.
  if ((image->type >> 8) > 1) {
    RXI_sgi_error("iopen: unknown storage code %d in image file: %s\n", int(image->type >> 8),
                  image->path);
    return -1;
  }
  if ((image->type >> 8) == 1) {
    size_t rows = size_t(image->ysize) * image->zsize;
    // Both tables must be in the file before they are allocated.
    bool too_big = image->file_bytes >= 0
                       ? int64_t(rows) * 8 > image->file_bytes - RXI_IMG_SGI_DATA_START
                       : int64_t(rows) > SGI_MAX_TABLE_ROWS;
    if (too_big) {
      RXI_sgi_error("iopen: memory allocation failed for rle tables: %s\n", image->path);
      return -1;
    }
    sgi_alloc_tables(image, rows);
    if (sgi_read_table(image, "rowstart", RXI_IMG_SGI_DATA_START, rows, image->rowstart) != 0 ||
        sgi_read_table(image, "rowsize", RXI_IMG_SGI_DATA_START + int64_t(rows) * 4, rows,
                       (uint32_t *)image->rowsize) != 0)
      return -1;
    image->rleend = uint32_t(RXI_IMG_SGI_DATA_START + 2 * rows * 4);
  }
  return 0;
}

}  // namespace

int RXI_sgi_stream_buffer_steps(int bytes, bool (*try_size)(int bytes, void *context),
                                void *context) {
  // For 65536 the tries are 65536, 32768, 16384. A request of 32768 or less is tried once and
  // returned even if it failed, so the stored setting then stays as it was.
  if (try_size(bytes, context) || bytes <= 32768) return bytes;
  if (try_size(32768, context)) return 32768;
  try_size(16384, context);
  return 16384;
}

// Affects only streams opened later by path. The stored value may shrink afterwards, since
// sgi_open_file replaces it with the last size tried, and RXI_img_inq_stream_buffer_size reports
// that.
void RXI_img_set_stream_buffer_size(int bytes) { sgi_stream_buffer_size = bytes > 0 ? bytes : 0; }

int RXI_img_inq_stream_buffer_size() { return sgi_stream_buffer_size; }

void img_set_error_handler(RXI_ImgErrorFn handler) {
  sgi_handler = handler ? handler : sgi_default_handler;
}

// The text is cut at 1023 characters. Callers pass strerror(errno) as an argument, so it is
// evaluated before anything here can change errno.
void RXI_sgi_error(const char *format, ...) {
  char text[1024];
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof(text), format, args);
  va_end(args);
  sgi_handler(text);
}

int RXI_sgi_seek(RXI_ImgFile *image, int64_t pos) {
  // A failed seek leaves position unchanged. Raw seeks that bypass this function would put
  // position out of step with the file and garble scrambled data.
  if (pos < 0 || sgi_file_seek(image, image->header_length + pos) != 0) return -1;
  image->position = pos;
  return 0;
}

int64_t RXI_sgi_read(RXI_ImgFile *image, void *buffer, size_t n) {
  int64_t got = sgi_file_read(image, buffer, n);
  if (got <= 0) return got;
  // The scrambling depends on the physical offset, container header included, so any part can be
  // read on its own as long as position is right. It must be applied before position moves on.
  if (image->scrambled)
    R_descramble(image->key, image->header_length + image->position, buffer, size_t(got));
  image->position += got;
  return got;
}

int64_t RXI_sgi_write(RXI_ImgFile *image, const void *buffer, size_t n) {
  int64_t done = 0;
  if (!image->scrambled) {
    done = sgi_file_write(image, buffer, n);
  } else {
    uint8_t chunk[SGI_SCRAMBLE_CHUNK];
    while (size_t(done) < n) {
      size_t k = n - size_t(done) < sizeof(chunk) ? n - size_t(done) : sizeof(chunk);
      memcpy(chunk, (const uint8_t *)buffer + done, k);
      // The same routine serves writing and reading, so applying it twice at one offset has to
      // restore the bytes. The offset includes done because position is advanced only after the
      // loop.
      R_descramble(image->key, image->header_length + image->position + done, chunk, k);
      if (sgi_file_write(image, chunk, k) != int64_t(k)) return -1;
      done += int64_t(k);
    }
  }
  if (done > 0) image->position += done;
  return done;
}

RXI_ImgFile *iopen(FILE *stream, int fd, const char *path, const char *mode, uint32_t type,
                   uint32_t dim, uint32_t xsize, uint32_t ysize, uint32_t zsize,
                   uint32_t option) {
  // When several sources are given, path wins over stream and stream over fd.
  if (!path && !stream && fd < 0) {
    RXI_sgi_error("iopen: no file specified\n");
    return nullptr;
  }
  if (mode && strchr(mode, '+')) {
    RXI_sgi_error("iopen: read/write mode not supported\n");
    return nullptr;
  }
  // Only the first letter counts, and a null mode or any other letter opens for reading.
  bool writing = mode && (mode[0] == 'w' || mode[0] == 'W');
  RXI_ImgFile *image = (RXI_ImgFile *)R_calloc(1, sizeof(RXI_ImgFile));
  // The zeroed struct would otherwise hold descriptor 0, which is a valid one.
  image->file = -1;
  if (path) {
    snprintf(image->path, sizeof(image->path), "%s", path);
    const char *via = PLAT_env_get("RX_ENV_IMG_VIA_UNIX_IO");
    image->unix_io = via && strcmp(via, "1") == 0;
    if (sgi_open_file(image, path, writing) != 0) {
      sgi_release(image);
      return nullptr;
    }
  } else if (stream) {
    snprintf(image->path, sizeof(image->path), "(file_handle_%p)", (void *)stream);
    image->stream = stream;
  } else {
    snprintf(image->path, sizeof(image->path), "(file_descriptor_%d)", fd);
    image->file = fd;
    image->unix_io = 1;
  }
  int result = writing ? sgi_open_write(image, type, dim, xsize, ysize, zsize, option)
                       : sgi_open_read(image, option);
  if (result != 0) {
    sgi_release(image);
    return nullptr;
  }
  // Room for a verbatim row of two-byte samples and for the longest RLE
  // encoding of a row (a count per 126 samples and the end code).
  image->tmpbuf_bytes = (size_t(image->xsize) + image->xsize / 64 + 2) * 4;
  image->tmpbuf = (uint32_t *)R_malloc(image->tmpbuf_bytes);
  return image;
}

RXI_ImgFile *RXI_img_open_read(const char *path, const char *mode, uint32_t option) {
  return iopen(nullptr, -1, path, mode ? mode : "r", 0, 0, 0, 0, 0, option);
}

// Frees the image whatever the outcome, so the pointer is dead afterwards even when -1 is
// returned.
int iclose(RXI_ImgFile *image) {
  if (!image) return -1;
  int result = 0;
  if (image->flags & RXI_IMG_ACCESS_WRITE) {
    uint8_t header[RXI_IMG_SGI_HEADER_BYTES];
    sgi_pack_header(image, header);
    // Written a second time because header fields may have changed since the open; the target
    // therefore has to be seekable.
    if (RXI_sgi_seek(image, 0) != 0 || RXI_sgi_write(image, header, sizeof(header)) != int64_t(sizeof(header))) {
      RXI_sgi_error("iclose: error on write of image header\n");
      result = -1;
    }
    if (result == 0 && (image->type >> 8) == 1) {
      size_t rows = size_t(image->ysize) * image->zsize;
      uint8_t *raw = (uint8_t *)R_malloc(rows * 4);
      for (size_t i = 0; i < rows; i++) put32(raw + 4 * i, image->rowstart[i]);
      if (RXI_sgi_seek(image, RXI_IMG_SGI_DATA_START) != 0 ||
          RXI_sgi_write(image, raw, rows * 4) != int64_t(rows * 4)) {
        RXI_sgi_error("iclose: error on write of rowstart\n");
        result = -1;
      }
      for (size_t i = 0; i < rows && result == 0; i++) put32(raw + 4 * i, uint32_t(image->rowsize[i]));
      // No seek is needed: the write of rowstart left the position at the start of rowsize. The
      // raw buffer is reused, as both tables have the same size.
      if (result == 0 && RXI_sgi_write(image, raw, rows * 4) != int64_t(rows * 4)) {
        RXI_sgi_error("iclose: error on write of rowsize\n");
        result = -1;
      }
      R_free(raw);
    }
  }
  int closed = 0;
  if (image->own_stream) {
    // Buffered bytes may only reach the disk here, so a failure counts as a failed write. Clearing
    // the own_ flag keeps sgi_release from closing the stream a second time.
    closed = fclose(image->stream);
    image->own_stream = 0;
  } else if (image->stream) {
    closed = fflush(image->stream);
  }
  if (image->own_fd) {
    closed = close(image->file);
    image->own_fd = 0;
  }
  sgi_release(image);
  if (result == 0 && closed != 0) result = -1;
  return result;
}
