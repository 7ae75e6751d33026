// Frame-buffer locks and regions, texture memory, .3df files and frame dumps.
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include "glide_test_util.h"
#include "krv_testing.h"
#include "plat_public.h"

using namespace glide_test;

// ---------------------------------------------------------------------------
// Linear frame buffer
// ---------------------------------------------------------------------------

TEST(GlideLfb, WriteLockStrideAndOrigin) {
  // The window has its origin at the lower left while the first lock asks for upper left, which
  // shows that the lock's own origin decides the row order.
  Open(GR_RESOLUTION_640x480, GR_ORIGIN_LOWER_LEFT);
  grBufferClear(0, 0, 0);
  GrLfbInfo_t info;
  info.size = sizeof info;
  ASSERT_TRUE(grLfbLock(GR_LFB_WRITE_ONLY, GR_BUFFER_BACKBUFFER, GR_LFBWRITEMODE_565,
                        GR_ORIGIN_UPPER_LEFT, FXFALSE, &info));
  EXPECT_EQ(info.strideInBytes, 2048u);  // not twice the width
  EXPECT_EQ(info.writeMode, GR_LFBWRITEMODE_565);
  uint8_t *base = (uint8_t *)info.lfbPtr;
  uint16_t red = Rgb565(255, 0, 0);
  // Offsets are in bytes: row 10, column 5 is 10 * 2048 + 5 * 2 = 20490. Stepping by the screen
  // width instead of the stride would land in the wrong row.
  memcpy(base + 10 * info.strideInBytes + 5 * 2, &red, 2);
  memcpy(base + 479 * info.strideInBytes + 639 * 2, &red, 2);
  // A second write lock on the board is refused until this one ends.
  GrLfbInfo_t other;
  EXPECT_FALSE(grLfbLock(GR_LFB_WRITE_ONLY, GR_BUFFER_BACKBUFFER, GR_LFBWRITEMODE_565,
                         GR_ORIGIN_UPPER_LEFT, FXFALSE, &other));
  // An unlock must name the buffer that was locked. The refusal leaves the lock in place, so the
  // next unlock still succeeds.
  EXPECT_FALSE(grLfbUnlock(GR_LFB_WRITE_ONLY, GR_BUFFER_FRONTBUFFER));
  // The extra GR_LFB_NOIDLE flag does not stop the unlock from matching a lock taken without it.
  EXPECT_TRUE(grLfbUnlock(GR_LFB_WRITE_ONLY | GR_LFB_NOIDLE, GR_BUFFER_BACKBUFFER));
  EXPECT_FALSE(grLfbUnlock(GR_LFB_WRITE_ONLY, GR_BUFFER_BACKBUFFER));
  // Upper-left lock coordinates are memory rows from the top.
  EXPECT_EQ(KRV_glide_pixel(0, GR_BUFFER_BACKBUFFER, 5, 10), red);
  EXPECT_EQ(KRV_glide_pixel(0, GR_BUFFER_BACKBUFFER, 639, 479), red);
  EXPECT_EQ(KRV_glide_pixel(0, GR_BUFFER_BACKBUFFER, 6, 10), 0);

  // A lower-left lock counts rows from the bottom.
  ASSERT_TRUE(grLfbLock(GR_LFB_WRITE_ONLY, GR_BUFFER_BACKBUFFER, GR_LFBWRITEMODE_565,
                        GR_ORIGIN_LOWER_LEFT, FXFALSE, &info));
  // The pointer is taken again from the new lock. Its row 0 is the bottom of the screen, which
  // KRV_glide_pixel, counting from the top, calls row 479.
  base = (uint8_t *)info.lfbPtr;
  uint16_t blue = Rgb565(0, 0, 255);
  memcpy(base + 0 * info.strideInBytes + 7 * 2, &blue, 2);
  ASSERT_TRUE(grLfbUnlock(GR_LFB_WRITE_ONLY, GR_BUFFER_BACKBUFFER));
  EXPECT_EQ(KRV_glide_pixel(0, GR_BUFFER_BACKBUFFER, 7, 479), blue);
}

TEST(GlideLfb, ConstantDepthAndDepthModes) {
  Open();
  // With depth writes on, the clear sets the depth buffer to 0, the value the untouched pixel is
  // checked against below.
  grDepthMask(FXTRUE);
  grBufferClear(0, 0, 0);
  // Pixels in 565 mode carry no depth of their own, so this constant is stored for each one
  // written.
  grLfbConstantDepth(60000);
  GrLfbInfo_t info;
  ASSERT_TRUE(grLfbLock(GR_LFB_WRITE_ONLY, GR_BUFFER_BACKBUFFER, GR_LFBWRITEMODE_565,
                        GR_ORIGIN_UPPER_LEFT, FXFALSE, &info));
  uint16_t white = 0xffff;
  memcpy((uint8_t *)info.lfbPtr + 3 * info.strideInBytes + 4 * 2, &white, 2);
  ASSERT_TRUE(grLfbUnlock(GR_LFB_WRITE_ONLY, GR_BUFFER_BACKBUFFER));
  EXPECT_EQ(Depth(4, 3), 60000);
  EXPECT_EQ(Depth(5, 3), 0);  // untouched pixels keep their depth
  // 32-bit pixels with colour and depth.
  ASSERT_TRUE(grLfbLock(GR_LFB_WRITE_ONLY, GR_BUFFER_BACKBUFFER, GR_LFBWRITEMODE_565_DEPTH,
                        GR_ORIGIN_UPPER_LEFT, FXFALSE, &info));
  // The stride doubles with the pixel size: 1024 pixels a row at four bytes each.
  EXPECT_EQ(info.strideInBytes, 4096u);
  // Depth goes in the upper 16 bits and colour in the lower: 1234 is 0x04d2 and green is 0x07e0,
  // giving 0x04d207e0.
  uint32_t px = (uint32_t)1234 << 16 | Rgb565(0, 255, 0);
  memcpy((uint8_t *)info.lfbPtr + 8 * info.strideInBytes + 9 * 4, &px, 4);
  ASSERT_TRUE(grLfbUnlock(GR_LFB_WRITE_ONLY, GR_BUFFER_BACKBUFFER));
  EXPECT_EQ(Back(9, 8), Rgb565(0, 255, 0));
  EXPECT_EQ(Depth(9, 8), 1234);
}

// The lock is taken with the pixel pipeline on, so its pixels have to pass the same depth test and
// clip window as drawn ones.
TEST(GlideLfb, PixelPipelineAppliesDepthTestAndClip) {
  Open();
  grDepthBufferMode(GR_DEPTHBUFFER_WBUFFER);
  grDepthBufferFunction(GR_CMP_LESS);
  grDepthMask(FXTRUE);
  // Every depth starts at 1000 and the test is "less", so the pixel at 500 passes and the one at
  // 2000 fails.
  grBufferClear(0, 0, 1000);
  grClipWindow(0, 0, 10, 480);
  GrLfbInfo_t info;
  ASSERT_TRUE(grLfbLock(GR_LFB_WRITE_ONLY, GR_BUFFER_BACKBUFFER, GR_LFBWRITEMODE_565_DEPTH,
                        GR_ORIGIN_UPPER_LEFT, FXTRUE, &info));
  uint32_t near_px = (uint32_t)500 << 16 | 0xffff, far_px = (uint32_t)2000 << 16 | 0xffff;
  uint8_t *row = (uint8_t *)info.lfbPtr + 2 * info.strideInBytes;
  memcpy(row + 1 * 4, &near_px, 4);
  memcpy(row + 2 * 4, &far_px, 4);
  memcpy(row + 20 * 4, &near_px, 4);  // outside the clip window
  ASSERT_TRUE(grLfbUnlock(GR_LFB_WRITE_ONLY, GR_BUFFER_BACKBUFFER));
  EXPECT_EQ(Back(1, 2), 0xffff);
  EXPECT_EQ(Depth(1, 2), 500);
  EXPECT_EQ(Back(2, 2), 0);
  // A pixel that fails the test changes neither colour nor depth, so the cleared 1000 is still
  // there.
  EXPECT_EQ(Depth(2, 2), 1000);
  // This pixel's depth of 500 would have passed, so it is the clip window, which ends at x = 10,
  // that kept it out.
  EXPECT_EQ(Back(20, 2), 0);
}

TEST(GlideLfb, ReadLockRegionsAndBadArguments) {
  Open();
  grBufferClear(0xff00ff00u, 0, 0);
  GrLfbInfo_t info;
  ASSERT_TRUE(grLfbLock(GR_LFB_READ_ONLY, GR_BUFFER_BACKBUFFER, GR_LFBWRITEMODE_ANY,
                        GR_ORIGIN_UPPER_LEFT, FXFALSE, &info));
  uint16_t p;
  memcpy(&p, (uint8_t *)info.lfbPtr + 100 * info.strideInBytes + 50 * 2, 2);
  EXPECT_EQ(p, Rgb565(0, 255, 0));
  EXPECT_TRUE(grLfbUnlock(GR_LFB_READ_ONLY, GR_BUFFER_BACKBUFFER));

  // Two rows of three pixels, six bytes a row: red, blue, black, then white, black, black.
  uint16_t src[6] = {Rgb565(255, 0, 0), Rgb565(0, 0, 255), 0, Rgb565(255, 255, 255), 0, 0};
  // The columns fall on x = 638, 639 and 640. A write that runs over the edge is clipped and still
  // succeeds.
  EXPECT_TRUE(grLfbWriteRegion(GR_BUFFER_BACKBUFFER, 638, 10, GR_LFB_SRC_FMT_565, 3, 2, 6, src));
  EXPECT_EQ(Back(638, 10), Rgb565(255, 0, 0));
  EXPECT_EQ(Back(639, 10), Rgb565(0, 0, 255));  // the third column is off the screen
  EXPECT_EQ(Back(638, 11), Rgb565(255, 255, 255));
  uint16_t out[4];
  // Two pixels of two bytes make a stride of 4, so out[2] is the first pixel of the second row.
  EXPECT_TRUE(grLfbReadRegion(GR_BUFFER_BACKBUFFER, 638, 10, 2, 2, 4, out));
  EXPECT_EQ(out[0], Rgb565(255, 0, 0));
  EXPECT_EQ(out[2], Rgb565(255, 255, 255));
  // Reads are not clipped as writes are: a region that reaches x = 640 is refused as a whole.
  EXPECT_FALSE(grLfbReadRegion(GR_BUFFER_BACKBUFFER, 639, 10, 2, 2, 4, out));  // past the edge
  EXPECT_FALSE(grLfbReadRegion(GR_BUFFER_BACKBUFFER, 0, 0, 4, 1, 4, out));     // stride too small
  // Four pixels need eight bytes a row, so a source stride of 2 is refused too.
  EXPECT_FALSE(grLfbWriteRegion(GR_BUFFER_BACKBUFFER, 0, 0, GR_LFB_SRC_FMT_565, 4, 1, 2, src));
  EXPECT_FALSE(grLfbLock(GR_LFB_WRITE_ONLY, GR_BUFFER_BACKBUFFER, 3, GR_ORIGIN_UPPER_LEFT,
                         FXFALSE, &info));  // no write mode 3
  EXPECT_FALSE(grLfbLock(GR_LFB_WRITE_ONLY, GR_BUFFER_BACKBUFFER, 0, GR_ORIGIN_UPPER_LEFT,
                         FXFALSE, nullptr));
  grSstWinClose();
  // A lock needs an open window, even one that only reads.
  EXPECT_FALSE(grLfbLock(GR_LFB_READ_ONLY, GR_BUFFER_BACKBUFFER, 0, 0, FXFALSE, &info));
}

TEST(GlideLfb, WritesPastTheOpenScreenStayInBounds) {
  // A caller that believes the screen is 1280 x 1024 writes whole rows of
  // that size; only the open 640 x 480 part reaches the buffer.
  Open();
  grBufferClear(0, 0, 0);
  GrLfbInfo_t info;
  ASSERT_TRUE(grLfbLock(GR_LFB_WRITE_ONLY, GR_BUFFER_BACKBUFFER, GR_LFBWRITEMODE_565,
                        GR_ORIGIN_UPPER_LEFT, FXFALSE, &info));
  // A row of 1280 pixels is 2560 bytes but the stride is 2048, so the length is cut to the stride.
  // Otherwise the last row would run 512 bytes past its end.
  for (int y = 0; y < 1024; y++) memset((uint8_t *)info.lfbPtr + (size_t)y * info.strideInBytes, 0xff, 1280 * 2 > 2048 ? 2048 : 1280 * 2);
  ASSERT_TRUE(grLfbUnlock(GR_LFB_WRITE_ONLY, GR_BUFFER_BACKBUFFER));
  EXPECT_EQ(Back(639, 479), 0xffff);
}

// ---------------------------------------------------------------------------
// Texture memory
// ---------------------------------------------------------------------------

TEST(GlideTexMemory, SizesAndBounds) {
  // Two TMUs with 2 MB each; the second is left untouched until the checks on refused downloads.
  KRV_glide_board_profile p = KRV_glide_profile_voodoo2(4, 2);
  Start(&p, 1);
  EXPECT_EQ(grTexMinAddress(GR_TMU0), 0u);
  // The highest address is the last usable byte, 2097151, and not the size.
  EXPECT_EQ(grTexMaxAddress(GR_TMU1), 2u * 1048576 - 1);
  EXPECT_EQ(guTexMemQueryAvail(GR_TMU0), 2u * 1048576);
  EXPECT_EQ(guTexMemQueryAvail(GR_TMU2), 0u);
  // Room for 131072 texels, more than the 87381 in the whole chain of levels, so a full download
  // never reads past the data. Each texel lies in memory as 0x34, then 0x12.
  std::vector<uint16_t> data(256 * 256 * 2, 0x1234);
  GrTexInfo info = {GR_LOD_1, GR_LOD_256, GR_ASPECT_1x1, GR_TEXFMT_RGB_565, data.data()};
  // 256x256 .. 1x1 at two bytes: 2 * (65536 + 16384 + ... + 1) = 174762.
  EXPECT_EQ(grTexTextureMemRequired(GR_MIPMAPLEVELMASK_BOTH, &info), 174762u);
  // The even levels are 256, 64, 16, 4 and 1, and the odd ones 128, 32, 8 and 2. Their sizes,
  // 139810 and 34952 bytes, add up to the 174762 of the full chain.
  EXPECT_EQ(grTexTextureMemRequired(GR_MIPMAPLEVELMASK_EVEN, &info),
            2u * (65536 + 4096 + 256 + 16 + 1));
  EXPECT_EQ(grTexTextureMemRequired(GR_MIPMAPLEVELMASK_ODD, &info), 2u * (16384 + 1024 + 64 + 4));
  // At 8x1 the short side is an eighth of the long one, so the levels are 64x8, 32x4, 16x2 and
  // 8x1: 680 bytes at one byte a texel.
  EXPECT_EQ(grTexCalcMemRequired(GR_LOD_8, GR_LOD_64, GR_ASPECT_8x1, GR_TEXFMT_INTENSITY_8),
            64u * 8 + 32 * 4 + 16 * 2 + 8 * 1);
  // With the largest and smallest level swapped there is no valid range, and the size comes back
  // as 0.
  GrTexInfo bad = info;
  bad.largeLod = GR_LOD_1;
  bad.smallLod = GR_LOD_256;
  EXPECT_EQ(grTexTextureMemRequired(GR_MIPMAPLEVELMASK_BOTH, &bad), 0u);

  size_t size = 0;
  const uint8_t *mem = KRV_glide_tex_memory(0, 0, &size);
  ASSERT_NE(mem, nullptr);
  ASSERT_EQ(size, 2u * 1048576);
  // The last byte that fits.
  FxU32 last = (FxU32)size - 174762u;
  // The chain starts at 2097152 - 174762 = 1922390 and ends on the very last byte of the TMU. The
  // two checks look at the low byte of the first texel and the high byte of the last.
  grTexDownloadMipMap(GR_TMU0, last, GR_MIPMAPLEVELMASK_BOTH, &info);
  EXPECT_EQ(mem[last], 0x34);
  EXPECT_EQ(mem[size - 1], 0x12);
  // One byte further is refused whole.
  KRV_glide_log_enable(1);
  // This goes to the TMU that nothing has written yet, so a zero in its last byte shows that no
  // part of the chain was stored.
  grTexDownloadMipMap(GR_TMU1, last + 1, GR_MIPMAPLEVELMASK_BOTH, &info);
  const uint8_t *mem1 = KRV_glide_tex_memory(0, 1, &size);
  EXPECT_EQ(mem1[size - 1], 0);
  // The download call returns nothing, so its refusal can be seen only in the log.
  EXPECT_NE(std::string(KRV_glide_log_find("grTexDownloadMipMap")).find("-> FAIL"), std::string::npos);
  grTexDownloadMipMapLevel(GR_TMU1, (FxU32)size - 100, GR_LOD_8, GR_LOD_8, GR_ASPECT_1x1,
                           GR_TEXFMT_RGB_565, GR_MIPMAPLEVELMASK_BOTH, data.data());
  EXPECT_EQ(mem1[size - 1], 0);  // 128 bytes do not fit in 100
  // An address near the top of the 32-bit range, far above the 2 MB of the TMU. No value is
  // checked after it; the call just has to return.
  grTexDownloadMipMapLevel(GR_TMU1, 0xffffff00u, GR_LOD_8, GR_LOD_8, GR_ASPECT_1x1,
                           GR_TEXFMT_RGB_565, GR_MIPMAPLEVELMASK_BOTH, data.data());
  // A TMU the board lacks.
  grTexDownloadMipMap(GR_TMU2, 0, GR_MIPMAPLEVELMASK_BOTH, &info);
  KRV_glide_log_enable(0);
}

// The address passed with a single level is the start of the whole texture. The level's own place
// is found by adding the sizes of the larger levels that the mask selects.
TEST(GlideTexMemory, LevelDownloadLandsAtItsOffset) {
  KRV_glide_board_profile p = KRV_glide_profile_voodoo(2, 2);
  Start(&p, 1);
  uint8_t level[16 * 16];
  memset(level, 0xab, sizeof level);
  // Odd levels only from 64: 32 (1024 bytes) comes first, then 8.
  grTexDownloadMipMapLevel(GR_TMU0, 100, GR_LOD_8, GR_LOD_64, GR_ASPECT_1x1,
                           GR_TEXFMT_INTENSITY_8, GR_MIPMAPLEVELMASK_ODD, level);
  size_t size;
  const uint8_t *mem = KRV_glide_tex_memory(0, 0, &size);
  // The 32x32 level would fill bytes 100 to 1123, so the 8x8 level takes 1124 to 1187. The bytes
  // on either side must stay 0, although the source array is larger than the 64 bytes copied.
  EXPECT_EQ(mem[100 + 32 * 32 - 1], 0);
  EXPECT_EQ(mem[100 + 32 * 32], 0xab);
  EXPECT_EQ(mem[100 + 32 * 32 + 63], 0xab);
  EXPECT_EQ(mem[100 + 32 * 32 + 64], 0);
}

// ---------------------------------------------------------------------------
// .3df files
// ---------------------------------------------------------------------------

namespace {

// Builds a header in the order the reader expects: version, comment, format, level range and
// aspect. The data follows straight after the last line end. The level range is given smallest
// first.
std::string Header(const std::string &format, const std::string &lods, const std::string &aspect) {
  return "3df v1.0\n# made by hand\n" + format + "\nlod range: " + lods + "\naspect ratio: " +
         aspect + "\n";
}

}  // namespace

TEST(Glide3df, ReadsAGoodFile) {
  krv_test::ScratchDir dir;
  // 4 x 2 rgb565 with two levels (4x2, 2x1): 8 + 2 texels, high byte first.
  std::string body;
  // Texel i is stored as the bytes 0x12 and i, so its value is 0x1200 + i and any slip in position
  // or byte order shows.
  for (int i = 0; i < 10; i++) {
    body += (char)0x12;
    body += (char)i;
  }
  dir.Write("a.3df", Header("rgb565", "2 4", "2 1") + body);
  Gu3dfInfo info;
  memset(&info, 0, sizeof info);
  ASSERT_TRUE(gu3dfGetInfo(dir.File("a.3df").c_str(), &info));
  EXPECT_EQ(info.header.width, 4u);
  EXPECT_EQ(info.header.height, 2u);
  // Levels are named by their longer side, so the 4x2 image is level 4 and the 2x1 image is level
  // 2.
  EXPECT_EQ(info.header.large_lod, GR_LOD_4);
  EXPECT_EQ(info.header.small_lod, GR_LOD_2);
  EXPECT_EQ(info.header.aspect_ratio, GR_ASPECT_2x1);
  EXPECT_EQ(info.header.format, GR_TEXFMT_RGB_565);
  EXPECT_EQ(info.mem_required, 20u);
  // gu3dfGetInfo reports the size and the caller supplies the memory: ten 16-bit texels are the 20
  // bytes asked for. The data pointer must be set before gu3dfLoad.
  std::vector<uint16_t> texels(10);
  info.data = texels.data();
  ASSERT_TRUE(gu3dfLoad(dir.File("a.3df").c_str(), &info));
  EXPECT_EQ(texels[0], 0x1200);
  // The last texel belongs to the smaller level, so this also shows that both levels were loaded.
  EXPECT_EQ(texels[9], 0x1209);
}

TEST(Glide3df, ReadsPaletteAndNccTables) {
  krv_test::ScratchDir dir;
  std::string palette;
  // Each entry is four bytes: 0, i, 1, 2. The explicit length of 1 is needed because a string
  // built from "\x00" alone would be empty.
  for (int i = 0; i < 256; i++) palette += std::string("\x00", 1) + (char)i + (char)1 + (char)2;
  dir.Write("p.3df", Header("p8", "1 1", "1 1") + palette + "\x07");
  Gu3dfInfo info;
  ASSERT_TRUE(gu3dfGetInfo(dir.File("p.3df").c_str(), &info));
  uint8_t texel = 0;
  info.data = &texel;
  ASSERT_TRUE(gu3dfLoad(dir.File("p.3df").c_str(), &info));
  EXPECT_EQ(texel, 7);
  // Entry 5 is the bytes 00 05 01 02, read with the high byte first.
  EXPECT_EQ(info.table.palette.data[5], 0x00050102u);

  std::string ncc;
  // The table starts with 16 two-byte values, i * 16, so entry 3 is 48.
  for (int i = 0; i < 16; i++) ncc += std::string("\x00", 1) + (char)(i * 16);
  // Then come 24 signed values, four sets of three for each of the two colour tables. The bytes ff
  // fe read high byte first are 0xfffe, which is -2 in 16 bits.
  for (int i = 0; i < 24; i++) ncc += std::string("\xff\xfe", 2);  // -2
  dir.Write("y.3df", Header("yiq", "1 1", "1 1") + ncc + std::string(1, '\0'));
  ASSERT_TRUE(gu3dfGetInfo(dir.File("y.3df").c_str(), &info));
  info.data = &texel;
  ASSERT_TRUE(gu3dfLoad(dir.File("y.3df").c_str(), &info));
  EXPECT_EQ(info.table.nccTable.yRGB[3], 48);
  EXPECT_EQ(info.table.nccTable.qRGB[3][2], -2);
}

TEST(Glide3df, RejectsBrokenHeaders) {
  // Exactly the 20 bytes that a 4x2 rgb565 file with two levels needs, so a case using it can fail
  // only through its header.
  const std::string ok_body(20, '\x01');
  // The name shown when a check fails, and the whole content of the file.
  struct Case {
    const char *what;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"no magic", "3dx v1.0\nrgb565\nlod range: 2 4\naspect ratio: 2 1\n" + ok_body},
      {"version below one", "3df v0.9\nrgb565\nlod range: 2 4\naspect ratio: 2 1\n" + ok_body},
      {"version not a number", "3df vx\nrgb565\nlod range: 2 4\naspect ratio: 2 1\n" + ok_body},
      {"unknown format", Header("rgb888", "2 4", "2 1") + ok_body},
      {"argb8888 has no code", Header("argb8888", "2 4", "2 1") + ok_body},
      {"lod not a power of two", Header("rgb565", "3 4", "2 1") + ok_body},
      {"lod above 256", Header("rgb565", "2 512", "2 1") + ok_body},
      {"lods reversed", Header("rgb565", "4 2", "2 1") + ok_body},
      {"lod missing", Header("rgb565", "4", "2 1") + ok_body},
      {"lod trailing text", Header("rgb565", "2 4 x", "2 1") + ok_body},
      {"bad aspect", Header("rgb565", "2 4", "3 1") + ok_body},
      {"aspect 16", Header("rgb565", "2 4", "16 1") + ok_body},
      {"huge number", Header("rgb565", "2 99999999999999999999", "2 1") + ok_body},
      {"texels short", Header("rgb565", "2 4", "2 1") + std::string(19, '\x01')},
      {"palette short", Header("p8", "1 1", "1 1") + std::string(1000, '\x01')},
      {"no line end", "3df v1.0"},
      {"binary header", std::string("3df v1.0\n\0rgb565\n", 18) + ok_body},
      {"comments only", "3df v1.0\n#\n#\n#\n"},
      {"long line", "3df v1.0\n" + std::string(2000, 'a') + "\n"},
  };
  krv_test::ScratchDir dir;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    dir.Write("bad.3df", c.bytes);
    Gu3dfInfo info;
    // The structure starts full of a non-zero pattern, so the reader gets no help from fields that
    // happen to be zero.
    memset(&info, 0x5a, sizeof info);
    EXPECT_FALSE(gu3dfGetInfo(dir.File("bad.3df").c_str(), &info));
  }
  Gu3dfInfo info;
  // A file that does not exist and null arguments end in the same plain failure as a bad file.
  EXPECT_FALSE(gu3dfGetInfo(dir.File("missing.3df").c_str(), &info));
  EXPECT_FALSE(gu3dfGetInfo(nullptr, &info));
  EXPECT_FALSE(gu3dfGetInfo(dir.File("bad.3df").c_str(), nullptr));
}

TEST(Glide3df, LoadChecksTheDescriptionAndInjectedFailures) {
  krv_test::ScratchDir dir;
  // The levels 2x2 and 1x1 at one byte a texel make 4 + 1 = 5 bytes.
  dir.Write("a.3df", Header("i8", "1 2", "1 1") + std::string(5, '\x09'));
  Gu3dfInfo info;
  ASSERT_TRUE(gu3dfGetInfo(dir.File("a.3df").c_str(), &info));
  EXPECT_EQ(info.mem_required, 5u);
  uint8_t texels[5];
  info.data = nullptr;
  EXPECT_FALSE(gu3dfLoad(dir.File("a.3df").c_str(), &info));
  info.data = texels;
  // gu3dfLoad compares the size in the description with what the file holds, so a caller's buffer
  // of four bytes is not overrun by five.
  info.mem_required = 4;  // smaller than the file needs
  EXPECT_FALSE(gu3dfLoad(dir.File("a.3df").c_str(), &info));
  // The right size is put back so that the next refusal comes from the injected failure alone. The
  // call after it succeeds with the same description.
  info.mem_required = 5;
  KRV_glide_fail("gu3dfLoad", 1);
  EXPECT_FALSE(gu3dfLoad(dir.File("a.3df").c_str(), &info));
  EXPECT_TRUE(gu3dfLoad(dir.File("a.3df").c_str(), &info));
  EXPECT_EQ(texels[4], 9);
  KRV_glide_fail("gu3dfGetInfo", 1);
  EXPECT_FALSE(gu3dfGetInfo(dir.File("a.3df").c_str(), &info));
}

// ---------------------------------------------------------------------------
// Frame dump
// ---------------------------------------------------------------------------

namespace {

// Reads an 8-bit RGB PNG with libpng; empty on failure.
std::vector<uint8_t> ReadPng(const std::string &path, int *w, int *h) {
  // Stays empty when the file cannot be opened and when the image is not 8-bit RGB, so callers can
  // test the size alone.
  std::vector<uint8_t> pixels;
  FILE *f = fopen(path.c_str(), "rb");
  if (!f) return pixels;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // Declared before setjmp so that a jump back from libpng does not skip the destructor of a
  // vector made in between.
  std::vector<png_bytep> rows;
  // libpng reports errors by jumping back to this point, where both the read structure and the
  // file are released.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    fclose(f);
    return {};
  }
  png_init_io(png, f);
  png_read_info(png, info);
  *w = (int)png_get_image_width(png, info);
  *h = (int)png_get_image_height(png, info);
  if (png_get_color_type(png, info) == PNG_COLOR_TYPE_RGB && png_get_bit_depth(png, info) == 8) {
    pixels.resize((size_t)*w * *h * 3);
    rows.resize((size_t)*h);
    // The row pointers lead into pixels, so they can be set only after it has its final size; a
    // later resize could move the memory.
    for (int y = 0; y < *h; y++) rows[(size_t)y] = pixels.data() + (size_t)y * *w * 3;
    png_read_image(png, rows.data());
  }
  png_destroy_read_struct(&png, &info, nullptr);
  fclose(f);
  return pixels;
}

}  // namespace

TEST(GlideFrameDump, SwappedFrameIsAPngOfTheClearedColour) {
  krv_test::ScratchDir dir;
  krv_test::FakeClock clock;
  // The variable names the directory for the dumps and is set before the window opens.
  ASSERT_EQ(PLAT_env_set("KROVANE_FRAME_DUMP", dir.Path().c_str()), 0);
  Open(GR_RESOLUTION_320x240);
  grBufferClear(0xff3366ccu, 0, 0);  // (51, 102, 204): exact in RGB 565 up to rounding
  grBufferSwap(1);
  // Cleared before the checks, since a failed ASSERT leaves the test at once and the setting would
  // carry over into later tests.
  PLAT_env_set("KROVANE_FRAME_DUMP", nullptr);
  int w = 0, h = 0;
  // The name holds the board number and a frame number that starts at 1 for the first swap.
  std::vector<uint8_t> px = ReadPng(dir.File("glide_board0_frame000001.png"), &w, &h);
  ASSERT_EQ(w, 320);
  ASSERT_EQ(h, 240);
  ASSERT_EQ(px.size(), 320u * 240 * 3);
  // The 5 and 6 bit values are widened by repeating their top bits below: 6 gives 48 + 1 = 49, 25
  // in green gives 100 + 1 = 101, and 25 in blue gives 200 + 6 = 206.
  for (size_t i = 0; i < px.size(); i += 3) {
    ASSERT_EQ(px[i + 0], 49);   // 51 >> 3 = 6 -> 49
    ASSERT_EQ(px[i + 1], 101);  // 102 >> 2 = 25 -> 101
    ASSERT_EQ(px[i + 2], 206);  // 204 >> 3 = 25 -> 206
  }
  // The hook writes any colour buffer too.
  EXPECT_EQ(KRV_glide_write_png(0, GR_BUFFER_FRONTBUFFER, dir.File("front.png").c_str()), 0);
  // The aux buffer holds depth and not colour, so it cannot be written as a picture. A path that
  // cannot be created gives -1 as well.
  EXPECT_EQ(KRV_glide_write_png(0, GR_BUFFER_AUXBUFFER, dir.File("aux.png").c_str()), -1);
  EXPECT_EQ(KRV_glide_write_png(0, GR_BUFFER_FRONTBUFFER, "/nonexistent/dir/x.png"), -1);
}

// A lock's memory holds the buffer's pixels (colour, or depth for the aux
// buffer) and 0 past the screen, at the end of each row and below the last.
TEST(GlideLfb, LockedMemoryHoldsTheBufferAndZeroPastIt) {
  Open();
  grDepthMask(FXTRUE);
  grBufferClear(0xff00ff00u, 0, 0x1234);
  GrLfbInfo_t info;
  // The lambda holds info by reference, so it follows the pointer and stride of whichever lock was
  // taken last.
  auto at = [&](int x, int y) {
    uint16_t p;
    memcpy(&p, (uint8_t *)info.lfbPtr + (size_t)y * info.strideInBytes + (size_t)x * 2, 2);
    return p;
  };
  ASSERT_TRUE(grLfbLock(GR_LFB_READ_ONLY, GR_BUFFER_BACKBUFFER, GR_LFBWRITEMODE_ANY,
                        GR_ORIGIN_UPPER_LEFT, FXFALSE, &info));
  // The check at x = 640 reads just past the screen, so the row must be longer than 1280 bytes for
  // that pixel to lie in the same row.
  ASSERT_GT(info.strideInBytes, 640u * 2);
  EXPECT_EQ(at(0, 0), Rgb565(0, 255, 0));
  EXPECT_EQ(at(639, 479), Rgb565(0, 255, 0));
  EXPECT_EQ(at(640, 100), 0);
  EXPECT_EQ(at(10, 480), 0);
  // Row 1023 is still part of the lock's memory, although the screen ends at row 479.
  EXPECT_EQ(at(10, 1023), 0);
  EXPECT_TRUE(grLfbUnlock(GR_LFB_READ_ONLY, GR_BUFFER_BACKBUFFER));
  ASSERT_TRUE(grLfbLock(GR_LFB_READ_ONLY, GR_BUFFER_AUXBUFFER, GR_LFBWRITEMODE_ANY,
                        GR_ORIGIN_LOWER_LEFT, FXFALSE, &info));
  // The clear gave every pixel the same depth, so the lower-left row order does not affect the
  // expected value.
  EXPECT_EQ(at(3, 3), 0x1234);
  EXPECT_EQ(at(640, 3), 0);
  EXPECT_TRUE(grLfbUnlock(GR_LFB_READ_ONLY, GR_BUFFER_AUXBUFFER));
  // A write lock left as it was writes nothing back.
  const uint64_t before = KRV_glide_get_counters(0).pixels;
  ASSERT_TRUE(grLfbLock(GR_LFB_WRITE_ONLY, GR_BUFFER_BACKBUFFER, GR_LFBWRITEMODE_565,
                        GR_ORIGIN_UPPER_LEFT, FXFALSE, &info));
  ASSERT_TRUE(grLfbUnlock(GR_LFB_WRITE_ONLY, GR_BUFFER_BACKBUFFER));
  // The pixel counter did not move, so the unlock skipped the unchanged pixels and did not just
  // store the same colour again.
  EXPECT_EQ(KRV_glide_get_counters(0).pixels, before);
  EXPECT_EQ(Back(320, 240), Rgb565(0, 255, 0));
}

// A write lock's unlock writes back exactly the pixels changed in the lock's
// memory, wherever they lie in a row (its first and last pixels, one or two
// inside a run of unchanged ones), in the 16- and the 32-bit modes.
TEST(GlideLfb, UnlockWritesBackEveryChangedPixelAndNoOther) {
  struct Case {
    int mode, bytes;
    uint32_t value;  // a red pixel in the mode's layout
  };
  // The same red in both layouts: two bytes in 565, and four bytes with alpha on top in 8888.
  const Case cases[] = {{GR_LFBWRITEMODE_565, 2, Rgb565(255, 0, 0)},
                        {GR_LFBWRITEMODE_8888, 4, 0xffff0000u}};
  // Both edges of the row, single pixels such as 300, and groups such as 9 to 12. The gap at 637,
  // between two changed pixels, must stay green.
  const int xs[] = {0, 3, 4, 9, 10, 11, 12, 300, 636, 638, 639};
  const int rows[] = {0, 7, 479};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.mode);
    // Open resets the device, so the second mode does not find the red pixels of the first.
    Open();
    grBufferClear(0xff00ff00u, 0, 0);
    GrLfbInfo_t info;
    info.size = sizeof info;
    ASSERT_TRUE(grLfbLock(GR_LFB_WRITE_ONLY, GR_BUFFER_BACKBUFFER, c.mode, GR_ORIGIN_UPPER_LEFT, FXFALSE,
                          &info));
    uint8_t *base = (uint8_t *)info.lfbPtr;
    // The value is a 32-bit field but only c.bytes of it are copied. For 565 these are the first
    // two bytes in memory, which hold the colour on a little-endian machine.
    for (int y : rows)
      for (int x : xs) memcpy(base + (size_t)y * info.strideInBytes + (size_t)x * c.bytes, &c.value, c.bytes);
    // Read after the clear, so that only pixels written by the unlock are counted: 11 columns in 3
    // rows, 33 in all.
    const uint64_t before = KRV_glide_get_counters(0).pixels;
    ASSERT_TRUE(grLfbUnlock(GR_LFB_WRITE_ONLY, GR_BUFFER_BACKBUFFER));
    EXPECT_EQ(KRV_glide_get_counters(0).pixels - before, std::size(xs) * std::size(rows));
    for (int y : rows) {
      for (int x = 0; x < 640; x++) {
        bool written = std::find(std::begin(xs), std::end(xs), x) != std::end(xs);
        ASSERT_EQ(Back(x, y), written ? Rgb565(255, 0, 0) : Rgb565(0, 255, 0)) << x << "," << y;
      }
    }
    // The row below a changed one must stay as it was cleared.
    EXPECT_EQ(Back(5, 8), Rgb565(0, 255, 0));
  }
}
