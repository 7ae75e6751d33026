// The SGI image library: writing and reading back verbatim and RLE images,
// the scrambled container, byte order, and broken files.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "image_public.h"
#include "img_sgi_local.h"
#include "krv_testing.h"
#include "plat_public.h"

namespace {

// Values change every three columns and every seventh sample is 200, so a row mixes short repeats
// with single samples for the run-length code. Row 0 of channel 0, seven wide at 8 bits, is 200,
// 0, 0, 1, 1, 1, 2. The y and z terms shift the pattern, so that a row fetched from a neighbouring
// place does not compare equal.
std::vector<uint16_t> Row(int xsize, int y, int z, int bpc) {
  std::vector<uint16_t> row(static_cast<size_t>(xsize));
  for (int x = 0; x < xsize; x++) {
    uint32_t v = uint32_t(x * 37 + y * 11 + z * 71) % 7 == 0 ? 200 : uint32_t(x / 3 + y * 5 + z * 50);
    // At two bytes per sample, v * 257 puts v in both bytes and the 3 makes them differ, so
    // swapped bytes would show: 200 becomes 51403, which is 0xC8CB. v must stay below 255 for the
    // result to fit in 16 bits.
    row[size_t(x)] = uint16_t(bpc == 2 ? v * 257 + 3 : v);
  }
  return row;
}

// A failed ASSERT here returns from this helper only and the calling test goes on, so callers
// still check that the file opens. The dimension argument is 3 even when z is 1.
void WriteImage(const std::string &path, uint32_t storage, int bpc, int x, int y, int z,
                uint32_t option) {
  RXI_ImgFile *img = iopen(nullptr, -1, path.c_str(), "w", RXI_IMG_TYPE(storage, uint32_t(bpc)),
                           3, uint32_t(x), uint32_t(y), uint32_t(z), option);
  ASSERT_NE(img, nullptr);
  for (int zz = 0; zz < z; zz++)
    for (int yy = 0; yy < y; yy++)
      ASSERT_EQ(putrow(img, Row(x, yy, zz, bpc).data(), uint32_t(yy), uint32_t(zz)), x);
  // The callers open the path again right away, so a close that fails must show up here and not as
  // a puzzling read error later.
  ASSERT_EQ(iclose(img), 0);
}

struct RoundTrip {
  uint32_t storage;
  int bpc;
  int x, y, z;
  // Goes to both the writer and the reader, because a scrambled file does not open without the
  // same option.
  uint32_t option;
};

class SgiRoundTrip : public ::testing::TestWithParam<RoundTrip> {};

TEST_P(SgiRoundTrip, RowsReadBackAsWritten) {
  const RoundTrip &c = GetParam();
  krv_test::ScratchDir dir;
  std::string path = dir.File("round.rgb");
  WriteImage(path, c.storage, c.bpc, c.x, c.y, c.z, c.option);
  RXI_ImgFile *img = RXI_img_open_read(path.c_str(), "r", c.option);
  ASSERT_NE(img, nullptr);
  EXPECT_EQ(img->xsize, c.x);
  EXPECT_EQ(img->ysize, c.y);
  EXPECT_EQ(img->zsize, c.z);
  // The writer uses the byte order that the reader takes as its own, so nothing has to be swapped.
  EXPECT_EQ(img->dorev, 0);
  std::vector<uint16_t> got(size_t(c.x));
  for (int z = 0; z < c.z; z++)
    for (int y = 0; y < c.y; y++) {
      // The last argument is the index of the last column, not a count: 0 to c.x - 1 yields c.x
      // samples, which is also the return value.
      ASSERT_EQ(img_getrow_with_offset(img, got.data(), uint32_t(y), uint32_t(z), 0, c.x - 1), c.x);
      EXPECT_EQ(got, Row(c.x, y, z, c.bpc)) << "row " << y << " channel " << z;
    }
  EXPECT_EQ(iclose(img), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, SgiRoundTrip,
    ::testing::Values(RoundTrip{RXI_IMG_VERBATIM, 1, 7, 5, 3, 0}, RoundTrip{RXI_IMG_RLE, 1, 7, 5, 3, 0},
                      RoundTrip{RXI_IMG_VERBATIM, 2, 7, 5, 4, 0}, RoundTrip{RXI_IMG_RLE, 2, 300, 3, 1, 0},
                      RoundTrip{RXI_IMG_RLE, 1, 1, 1, 1, 0},
                      RoundTrip{RXI_IMG_RLE, 1, 7, 5, 3, RXI_IMG_OPT_SCRAMBLED},
                      RoundTrip{RXI_IMG_VERBATIM, 2, 9, 2, 1, RXI_IMG_OPT_SCRAMBLED}),
    [](const ::testing::TestParamInfo<RoundTrip> &info) {
      const RoundTrip &c = info.param;
      // Test names must be unique within the suite. The suffix keeps rle_8bit_7x5x3 and
      // rle_8bit_7x5x3_scrambled apart, as they differ in nothing but the option.
      return std::string(c.storage == RXI_IMG_RLE ? "rle" : "verbatim") + "_" +
             std::to_string(c.bpc * 8) + "bit_" + std::to_string(c.x) + "x" + std::to_string(c.y) +
             "x" + std::to_string(c.z) + (c.option ? "_scrambled" : "");
    });

TEST(Sgi, ContainerHeaderIsWrittenAndNeeded) {
  krv_test::ScratchDir dir;
  std::string path = dir.File("s.rgb_e");
  WriteImage(path, RXI_IMG_RLE, 1, 7, 5, 3, RXI_IMG_OPT_SCRAMBLED);
  std::string bytes = krv_test::ReadFile(path);
  ASSERT_EQ(bytes.substr(0, 4), "-=*+");
  RXI_ImgFile *img = RXI_img_open_read(path.c_str(), "r", RXI_IMG_OPT_SCRAMBLED);
  ASSERT_NE(img, nullptr);
  EXPECT_EQ(img->scrambled, 1);
  EXPECT_EQ(img->header_length % 8, 0);
  // The end line, one NUL byte, then padding to a multiple of 8.
  size_t end_line = bytes.find("++\n");
  ASSERT_NE(end_line, std::string::npos);
  // The 4 covers the three characters of the end line and the NUL. Together with the multiple of 8
  // checked above, the two bounds leave one possible length: an end line at 30 gives 34 to 41, so
  // 40.
  EXPECT_GE(size_t(img->header_length), end_line + 4);
  EXPECT_LT(size_t(img->header_length), end_line + 4 + 8);
  EXPECT_EQ(bytes[end_line + 3], '\0');
  iclose(img);
  krv_test::CaptureStreams capture;
  EXPECT_EQ(RXI_img_open_read(path.c_str(), "r", 0), nullptr);  // without the option: bad magic
  capture.Stop();
  EXPECT_NE(capture.Err().find("bad magic number"), std::string::npos);
}

TEST(Sgi, BigEndianFileAndOurOwnGiveTheSamePixels) {
  // The netpbm file is big-endian (01 DA); write the same rows ourselves.
  std::string theirs = krv_test::FixturePath("image/sgi_rgb_verbatim_7x5.rgb");
  ASSERT_EQ(krv_test::ReadFile(theirs).substr(0, 2), std::string("\x01\xDA", 2));
  RXI_ImgFile *in = RXI_img_open_read(theirs.c_str(), "r", 0);
  ASSERT_NE(in, nullptr);
  EXPECT_EQ(in->dorev, 1);
  krv_test::ScratchDir dir;
  std::string ours = dir.File("ours.rgb");
  // The size comes from the source file but the storage is run-length, so the comparison at the
  // end covers a change of storage as well as of byte order.
  RXI_ImgFile *out = iopen(nullptr, -1, ours.c_str(), "w", RXI_IMG_TYPE(RXI_IMG_RLE, 1), 3,
                           in->xsize, in->ysize, in->zsize, 0);
  ASSERT_NE(out, nullptr);
  std::vector<uint16_t> row(in->xsize);
  for (uint32_t z = 0; z < in->zsize; z++)
    for (uint32_t y = 0; y < in->ysize; y++) {
      ASSERT_GT(img_getrow_with_offset(in, row.data(), y, z, 0, in->xsize - 1), 0);
      ASSERT_GT(putrow(out, row.data(), y, z), 0);
    }
  iclose(in);
  ASSERT_EQ(iclose(out), 0);
  ASSERT_EQ(krv_test::ReadFile(ours).substr(0, 2), std::string("\xDA\x01", 2));
  RX_Image a = {}, b = {};
  RX_ImageRequest ra = {sizeof(RX_ImageRequest), theirs.c_str(), 0};
  RX_ImageRequest rb = {sizeof(RX_ImageRequest), ours.c_str(), 0};
  ASSERT_EQ(RXI_img_import_sgi(&ra, &a), 0);
  ASSERT_EQ(RXI_img_import_sgi(&rb, &b), 0);
  // The sizes have to match before memcmp, which reads a.byte_count bytes from both buffers.
  ASSERT_EQ(a.byte_count, b.byte_count);
  EXPECT_EQ(memcmp(a.pixels, b.pixels, size_t(a.byte_count)), 0);
  RXI_img_free(&a);
  RXI_img_free(&b);
}

TEST(Sgi, RewrittenRleRowAddsWaste) {
  krv_test::ScratchDir dir;
  std::string path = dir.File("w.rgb");
  RXI_ImgFile *img = iopen(nullptr, -1, path.c_str(), "w", RXI_IMG_TYPE(RXI_IMG_RLE, 1), 2, 8, 2, 1, 0);
  ASSERT_NE(img, nullptr);
  // Eight equal samples encode as one repeat run and the end code, 08 09 00, so the row takes 3
  // bytes.
  std::vector<uint16_t> row(8, 9);
  ASSERT_EQ(putrow(img, row.data(), 0, 0), 8);
  int32_t first = img->rowsize[0];
  EXPECT_EQ(img->wastebytes, 0u);
  // Writing the same row again leaves the first encoding unused in the file, and its 3 bytes are
  // counted as waste. Row 1 below is written for the first time and completes the image before the
  // close.
  ASSERT_EQ(putrow(img, row.data(), 0, 0), 8);
  EXPECT_EQ(img->wastebytes, uint32_t(first));
  ASSERT_EQ(putrow(img, row.data(), 1, 0), 8);
  EXPECT_EQ(iclose(img), 0);
}

TEST(Sgi, RleReadFromNonZeroOffsetFails) {
  std::string path = krv_test::FixturePath("image/sgi_rgb_rle_16x9.rgb");
  RXI_ImgFile *img = RXI_img_open_read(path.c_str(), "r", 0);
  ASSERT_NE(img, nullptr);
  std::vector<uint16_t> row(img->xsize);
  krv_test::CaptureStreams capture;
  // Starts at column 1. For run-length rows the reader takes only column 0 as the start; other
  // starts give -1 and a message instead of samples.
  EXPECT_EQ(img_getrow_with_offset(img, row.data(), 0, 0, 1, img->xsize - 1), -1);
  capture.Stop();
  EXPECT_NE(capture.Err().find("non-zero offset not yet implemented"), std::string::npos);
  iclose(img);
}

TEST(Sgi, AddedAlphaIsOpaqueAndFormatsFollowChannels) {
  std::string path = krv_test::FixturePath("image/sgi_rgb_verbatim_7x5.rgb");
  RX_ImageRequest request = {sizeof(RX_ImageRequest), path.c_str(), RX_IMG_FLAG_ADD_ALPHA};
  RX_Image image = {};
  ASSERT_EQ(RXI_img_import_sgi(&request, &image), 0);
  EXPECT_EQ(image.format, RX_IMG_FORMAT_RGBA);
  // Seven pixels of four bytes make 28 bytes a row with no padding, 140 in all. The loop below
  // looks at byte 3 of each of the 35 pixels, the last one being byte 139.
  EXPECT_EQ(image.byte_count, 28 * 5);
  for (int i = 0; i < 35; i++) EXPECT_EQ(((uint8_t *)image.pixels)[i * 4 + 3], 255);
  RXI_img_free(&image);
}

TEST(Sgi, UnixDescriptorInputReadsTheSame) {
  std::string path = krv_test::FixturePath("image/sgi_rgb_rle_16x9.rgb");
  RX_ImageRequest request = {sizeof(RX_ImageRequest), path.c_str(), 0};
  RX_Image a = {}, b = {};
  ASSERT_EQ(RXI_img_import_sgi(&request, &a), 0);
  PLAT_env_set("RX_ENV_IMG_VIA_UNIX_IO", "1");
  int rc = RXI_img_import_sgi(&request, &b);
  // The variable is removed before rc is checked, because a failed ASSERT leaves the test at once
  // and the tests after it would then run with the setting still on.
  PLAT_env_set("RX_ENV_IMG_VIA_UNIX_IO", nullptr);
  ASSERT_EQ(rc, 0);
  EXPECT_EQ(memcmp(a.pixels, b.pixels, size_t(a.byte_count)), 0);
  RXI_img_free(&a);
  RXI_img_free(&b);
}

// The stream buffer steps: the size asked for; when that cannot be had and
// it is above 32768, 32768 and then 16384; the setting becomes the last
// size tried.
TEST(Sgi, StreamBufferSizeStepsDown) {
  // The result is the last size tried, even if that one was refused too: with 1000 available,
  // 65536 ends at 16384. The 1 << 30 stands for a stream that takes whatever is asked.
  struct Case {
    int asked;
    int largest;  // the largest buffer the stream can have
    std::vector<int> tried;
    int result;
  } cases[] = {
      {65536, 1 << 30, {65536}, 65536},
      {65536, 40000, {65536, 32768}, 32768},
      {65536, 20000, {65536, 32768, 16384}, 16384},
      {65536, 1000, {65536, 32768, 16384}, 16384},
      {32769, 32768, {32769, 32768}, 32768},
      {32768, 20000, {32768}, 32768},  // not above 32768: no smaller step
      {20000, 1000, {20000}, 20000},
      {4096, 4096, {4096}, 4096},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.asked) + " asked, " + std::to_string(c.largest) + " available");
    struct Stream {
      int largest;
      std::vector<int> tried;
    } stream{c.largest, {}};
    // The callback is a plain function pointer, so the lambda can capture nothing and reaches its
    // Stream through the context argument. It records each size before answering, which keeps
    // refused sizes in the list as well.
    int result = RXI_sgi_stream_buffer_steps(
        c.asked,
        [](int bytes, void *context) {
          Stream *s = static_cast<Stream *>(context);
          s->tried.push_back(bytes);
          return bytes <= s->largest;
        },
        &stream);
    EXPECT_EQ(stream.tried, c.tried);
    EXPECT_EQ(result, c.result);
  }
}

// Streams opened with a buffer of their own read and write what the default
// buffer does; the setting stays where it was set when the buffer is had.
TEST(Sgi, StreamBufferSizeKeepsWhatIsReadAndWritten) {
  // The setting outlives a single call and is shared by the tests in this process. This test
  // relies on finding the default 0 and puts it back at the end.
  ASSERT_EQ(RXI_img_inq_stream_buffer_size(), 0);
  std::string path = krv_test::FixturePath("image/sgi_rgb_rle_16x9.rgb");
  RX_ImageRequest request = {sizeof(RX_ImageRequest), path.c_str(), 0};
  RX_Image plain = {};
  ASSERT_EQ(RXI_img_import_sgi(&request, &plain), 0);
  for (int size : {1, 512, 65536}) {
    SCOPED_TRACE(size);
    RXI_img_set_stream_buffer_size(size);
    RX_Image buffered = {};
    ASSERT_EQ(RXI_img_import_sgi(&request, &buffered), 0);
    ASSERT_EQ(buffered.byte_count, plain.byte_count);
    EXPECT_EQ(memcmp(plain.pixels, buffered.pixels, size_t(plain.byte_count)), 0);
    RXI_img_free(&buffered);
    krv_test::ScratchDir dir;
    std::string out = dir.File("buffered.rgb");
    WriteImage(out, RXI_IMG_RLE, 1, 33, 4, 3, 0);
    // The file was written through the sized buffer but is read back with the default one, so an
    // error that writing and reading had in common could not cancel out. The size is set again
    // afterwards.
    RXI_img_set_stream_buffer_size(0);
    RXI_ImgFile *img = RXI_img_open_read(out.c_str(), "r", 0);
    ASSERT_NE(img, nullptr);
    std::vector<uint16_t> got(33);
    for (int z = 0; z < 3; z++)
      for (int y = 0; y < 4; y++) {
        ASSERT_EQ(img_getrow_with_offset(img, got.data(), uint32_t(y), uint32_t(z), 0, 32), 33);
        EXPECT_EQ(got, Row(33, y, z, 1));
      }
    EXPECT_EQ(iclose(img), 0);
    RXI_img_set_stream_buffer_size(size);
    EXPECT_EQ(RXI_img_inq_stream_buffer_size(), size);
  }
  RXI_img_set_stream_buffer_size(0);
  RXI_img_free(&plain);
}

// Covers a null path, the unsupported mode r+ and an input file that does not exist. One capture
// spans the three calls, and each refusal is told from the others by its own message.
TEST(Sgi, OpenRefusals) {
  krv_test::CaptureStreams capture;
  EXPECT_EQ(iopen(nullptr, -1, nullptr, "r", 0, 0, 0, 0, 0, 0), nullptr);
  EXPECT_EQ(iopen(nullptr, -1, "x.rgb", "r+", 0, 0, 0, 0, 0, 0), nullptr);
  EXPECT_EQ(RXI_img_open_read("/nonexistent/x.rgb", "r", 0), nullptr);
  capture.Stop();
  EXPECT_NE(capture.Err().find("iopen: no file specified"), std::string::npos);
  EXPECT_NE(capture.Err().find("iopen: read/write mode not supported"), std::string::npos);
  EXPECT_NE(capture.Err().find("iopen: can't open input file"), std::string::npos);
}

// A big-endian header followed by the given bytes at offset 108.
std::string SgiHeader(int storage, int bpc, int dim, int x, int y, int z) {
  std::string h(108, '\0');
  auto be16 = [&](int at, int v) {
    h[size_t(at)] = char(v >> 8);
    h[size_t(at) + 1] = char(v);
  };
  // High byte first: 474 is 0x01DA and gives the bytes 01 DA.
  be16(0, 474);
  h[2] = char(storage);
  h[3] = char(bpc);
  be16(4, dim);
  be16(6, x);
  be16(8, y);
  be16(10, z);
  return h + std::string(512 - 108, '\0');
}

std::string Be32(uint32_t v) {
  // The braces build the string from four separate chars, so zero bytes are kept: 520 gives 00 00
  // 02 08.
  return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
}

TEST(Sgi, BrokenFilesFail) {
  // One row of four 8-bit samples. It needs one start and one length of four bytes each after the
  // header, so row data begins at 512 + 8 = 520, the start used by the cases that are meant to get
  // as far as decoding.
  std::string rle = SgiHeader(1, 1, 2, 4, 1, 1);
  // Each entry breaks one thing. VerbatimTruncated needs 105 bytes of samples and has 3;
  // RleTablesNotInFile would need 65535 * 4 * 8 bytes of tables and has 64. In RunPastRowEnd the
  // code 09 repeats nine samples into a row of four, in LiteralPastData the code 84 announces four
  // samples with one byte left, and NoEndCode stops after two samples without the closing 0. The
  // explicit string lengths keep the embedded NUL bytes.
  struct {
    const char *name;
    std::string bytes;
  } cases[] = {
      {"BadMagic", std::string(600, 'x')},
      {"ShortHeader", SgiHeader(0, 1, 2, 4, 1, 1).substr(0, 50)},
      {"ZeroSize", SgiHeader(0, 1, 2, 0, 1, 1)},
      {"VerbatimTruncated", SgiHeader(0, 1, 3, 7, 5, 3) + "abc"},
      {"WeirdBpc", SgiHeader(0, 3, 2, 4, 1, 1) + std::string(16, 'a')},
      {"RleTablesNotInFile", SgiHeader(1, 1, 3, 4, 65535, 4) + std::string(64, '\0')},
      {"RowStartPastEnd", rle + Be32(1u << 30) + Be32(4) + std::string("\x04\x01\0", 3)},
      {"RowSizeTooBig", rle + Be32(520) + Be32(1u << 20) + std::string("\x04\x01\0", 3)},
      {"RunPastRowEnd", rle + Be32(520) + Be32(3) + std::string("\x09\x01\0", 3)},
      {"LiteralPastData", rle + Be32(520) + Be32(2) + std::string("\x84\x01", 2)},
      {"NoEndCode", rle + Be32(520) + Be32(2) + std::string("\x02\x01", 2)},
  };
  krv_test::ScratchDir dir;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = dir.File(std::string(c.name) + ".rgb");
    dir.Write(std::string(c.name) + ".rgb", c.bytes);
    RX_ImageRequest request = {sizeof(RX_ImageRequest), path.c_str(), 0};
    RX_Image image = {};
    krv_test::CaptureStreams capture;
    EXPECT_EQ(RXI_img_import_sgi(&request, &image), -1);
    capture.Stop();
    EXPECT_EQ(image.status, RX_IMG_STATUS_FAILED);
    // A failed import hands over no pixels, so the loop has nothing to free.
    EXPECT_EQ(image.pixels, nullptr);
    EXPECT_NE(capture.Err().find("RXI_img_import_sgi"), std::string::npos) << capture.Err();
  }
}

// Storage codes other than verbatim and run-length are refused when the
// header is read, whatever the sides ask for.
TEST(Sgi, UnknownStorageCodeIsRefusedAtOpen) {
  krv_test::ScratchDir dir;
  for (int storage : {2, 0x80, 0xFF}) {
    SCOPED_TRACE(storage);
    // The sides are as large as the fields allow and the file ends after 108 bytes. That is still
    // enough to count as a full header, so the refusal comes from the storage code and not from a
    // short read.
    dir.Write("s.rgb", SgiHeader(storage, 1, 3, 65535, 65535, 4).substr(0, 108));
    std::string path = dir.File("s.rgb");
    krv_test::CaptureStreams capture;
    EXPECT_EQ(RXI_img_open_read(path.c_str(), "r", 0), nullptr);
    RX_ImageRequest request = {sizeof(RX_ImageRequest), path.c_str(), 0};
    RX_Image image = {};
    EXPECT_EQ(RXI_img_import_sgi(&request, &image), -1);
    capture.Stop();
    EXPECT_EQ(image.pixels, nullptr);
    EXPECT_NE(capture.Err().find("iopen: unknown storage code"), std::string::npos) << capture.Err();
  }
}

TEST(Sgi, EveryTruncationOfAFixtureIsSafe) {
  krv_test::ScratchDir dir;
  for (const char *name : {"sgi_rgb16_rle_7x5.rgb", "im_rgba_7x5.rgba"}) {
    std::string whole = krv_test::ReadFile(krv_test::FixturePath(std::string("image/") + name));
    // Cuts at multiples of 7, starting with an empty file and staying below the full size, so each
    // import has to fail.
    for (size_t n = 0; n < whole.size(); n += 7) {
      dir.Write("t.rgb", whole.substr(0, n));
      std::string path = dir.File("t.rgb");
      RX_ImageRequest request = {sizeof(RX_ImageRequest), path.c_str(), 0};
      RX_Image image = {};
      krv_test::CaptureStreams capture;
      int rc = RXI_img_import_sgi(&request, &image);
      capture.Stop();
      EXPECT_EQ(rc, -1) << n;
      // Freeing after a failed import has to work too, on an image that was zeroed beforehand.
      RXI_img_free(&image);
    }
  }
}

// The RLE encoding of one row: literal runs (0x80 | n) until three equal
// samples start a repeat run (n, value), runs of at most 126, a 0 at the
// end; putrow stores each RLE row as rle_compact encodes it.
TEST(SgiRle, CompactEncodesRuns) {
  struct Case {
    std::vector<uint16_t> samples;
    int bpc;
    std::vector<uint8_t> bytes;
  };
  // Two equal samples stay literal (82 04 04), and an empty row is the end code alone. 130 equal
  // samples split into runs of 126 and 4. With two bytes per sample the counts and the end code
  // are two bytes wide as well, low byte first.
  std::vector<Case> cases = {
      {{5, 5, 5, 1, 2, 3}, 1, {0x03, 5, 0x83, 1, 2, 3, 0}},
      {{1, 2, 2, 2, 2}, 1, {0x81, 1, 0x04, 2, 0}},
      {{7}, 1, {0x81, 7, 0}},
      {{4, 4}, 1, {0x82, 4, 4, 0}},
      {{}, 1, {0}},
      {std::vector<uint16_t>(130, 9), 1, {126, 9, 4, 9, 0}},
      {{0x1234, 0x1234, 0x1234}, 2, {3, 0, 0x34, 0x12, 0, 0}},
  };
  std::vector<uint16_t> ramp(130);
  for (int i = 0; i < 130; i++) ramp[size_t(i)] = uint16_t(i);
  // 130 differing samples make one literal run of the full 126, code 0xFE, and a second of the
  // remaining four, code 0x84.
  std::vector<uint8_t> ramp_bytes = {0x80 | 126};
  for (int i = 0; i < 126; i++) ramp_bytes.push_back(uint8_t(i));
  ramp_bytes.insert(ramp_bytes.end(), {0x84, 126, 127, 128, 129, 0});
  cases.push_back({ramp, 1, ramp_bytes});
  for (const Case &c : cases) {
    SCOPED_TRACE(c.samples.size());
    // Filled with 0xEE so that an end code that was never written cannot pass for a 0 already in
    // the buffer.
    std::vector<uint8_t> out(c.samples.size() * 2 * 2 + 4, 0xEE);
    size_t n = rle_compact(c.samples.data(), uint32_t(c.samples.size()), c.bpc, out.data());
    ASSERT_EQ(n, c.bytes.size());
    EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + long(n)), c.bytes);
  }
  krv_test::ScratchDir dir;
  std::string path = dir.File("row.bw");
  RXI_ImgFile *img = iopen(nullptr, -1, path.c_str(), "w", RXI_IMG_TYPE(RXI_IMG_RLE, 1), 2, 6, 1, 1, 0);
  ASSERT_NE(img, nullptr);
  ASSERT_EQ(putrow(img, cases[0].samples.data(), 0, 0), 6);
  // The row table holds the encoded size and not the sample count: six samples take 7 bytes here,
  // end code included.
  EXPECT_EQ(img->rowsize[0], int32_t(cases[0].bytes.size()));
  ASSERT_EQ(iclose(img), 0);
}

}  // namespace
