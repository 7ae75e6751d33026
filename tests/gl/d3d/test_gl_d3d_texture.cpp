// Textures on the Direct3D device: sizes, formats, conversion, levels,
// sub-images, eviction and drawing.

#include <GL/gl.h>

#include <cstring>
#include <vector>

#include "d3d_test_util.h"

namespace {

// Uploads small images through GL and checks what the device ends up holding. The fixture's
// helpers make a bound texture and read one stored 16-bit texel back. The tests compare those
// texels, the surface description, the handle in the device's render state, or the calls and video
// memory the test driver records. A test that needs other device limits installs its driver before
// MakeCurrent, and one that counts calls clears the log just before the call it measures.
class D3dTextureTest : public D3dTest {
 protected:
  GLuint NewTexture() {
    GLuint name = 0;
    // With GL's default alignment of 4, a row of two RGB texels (6 bytes) would be read as 8 and
    // the second row would start in the wrong place.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);  // the test images have packed rows
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    return name;
  }
  // Gives 0xDEAD when the texture or level is unknown, so a failed lookup shows up as a mismatch.
  // The level must hold data of its own, because the lookup can succeed and still hand back a null
  // pointer.
  uint16_t Texel(GLuint name, int level, int x, int y) {
    void *data = nullptr;
    if (prlD3dTextureInqData(name, level, &data) != 0) return 0xDEAD;
    DDSURFACEDESC d;
    prlD3dTextureInqFormat(name, &d);
    int w = int(d.dwWidth) >> level;
    // Stored rows are padded to 8 bytes: one texel takes (2 + 7) & ~7 = 8 bytes, four take 8 and
    // sixteen take 32.
    int row = (w * 2 + 7) & ~7;
    uint16_t v;
    memcpy(&v, static_cast<uint8_t *>(data) + size_t(y) * size_t(row) + size_t(x) * 2, 2);
    return v;
  }
};

// Each side goes down to the power of two below it on its own, 300 to 256 and 100 to 64, so the
// shape may change.
TEST_F(D3dTextureTest, SizesRoundDownToPowersOfTwo) {
  MakeCurrent();
  GLuint name = NewTexture();
  std::vector<uint8_t> img(300 * 100 * 3, 200);
  glTexImage2D(GL_TEXTURE_2D, 0, 3, 300, 100, 0, GL_RGB, GL_UNSIGNED_BYTE, img.data());
  DDSURFACEDESC d;
  ASSERT_EQ(prlD3dTextureInqFormat(name, &d), 0);
  EXPECT_EQ(d.dwWidth, 256u);
  EXPECT_EQ(d.dwHeight, 64u);
  EXPECT_EQ(d.dwFlags, 0x21007u);
  EXPECT_EQ(d.ddpfPixelFormat.dwRBitMask, 0xF800u);
  // Name 0 and a name that was never made are both refused.
  EXPECT_EQ(prlD3dTextureInqFormat(0, &d), -1);
  EXPECT_EQ(prlD3dTextureInqFormat(12345, &d), -1);
}

TEST_F(D3dTextureTest, SquareOnlyDeviceMakesSquares) {
  DD_TestDriver drv = DD_test_default_driver();
  // The capability has to be in the driver before MakeCurrent, which sets up the device the upload
  // then uses.
  drv.devices[1].texture_caps |= D3DPTEXTURECAPS_SQUAREONLY;
  DD_test_set_drivers({drv});
  MakeCurrent();
  GLuint name = NewTexture();
  std::vector<uint8_t> img(300 * 100 * 3, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, 3, 300, 100, 0, GL_RGB, GL_UNSIGNED_BYTE, img.data());
  DDSURFACEDESC d;
  ASSERT_EQ(prlD3dTextureInqFormat(name, &d), 0);
  EXPECT_EQ(d.dwWidth, 256u);
  // The height follows the width's 256 instead of stopping at 64, as it does for the same image on
  // the default driver.
  EXPECT_EQ(d.dwHeight, 256u);
}

TEST_F(D3dTextureTest, ConversionTurnsTheImageUpsideDown) {
  MakeCurrent();
  GLuint name = NewTexture();
  // Row 0 (GL's bottom) red, row 1 blue.
  const uint8_t img[2 * 2 * 4] = {255, 0, 0, 255, 255, 0, 0, 255, 0, 0, 255, 255, 0, 0, 255, 255};
  glTexImage2D(GL_TEXTURE_2D, 0, 4, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, img);
  EXPECT_EQ(Texel(name, 0, 0, 1), 0xFF00);  // 4444: alpha F, red F
  // GL's upper row is the device's row 0: alpha F, no red, no green, blue F.
  EXPECT_EQ(Texel(name, 0, 0, 0), 0xF00F);
  const uint8_t la[2] = {0x80, 0xFF};
  glTexImage2D(GL_TEXTURE_2D, 0, 2, 1, 1, 0, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE, la);
  // Luminance 0x80 keeps its top four bits, 8, in red, green and blue, and the alpha 0xFF becomes
  // the leading F.
  EXPECT_EQ(Texel(name, 0, 0, 0), 0xF888);
  // Each texel keeps its own alpha: luminance and alpha pairs, GL's bottom
  // row first, land a row higher on the device.
  const uint8_t la4[8] = {0x10, 0x00, 0x20, 0x40, 0x30, 0x80, 0xF0, 0xC0};
  glTexImage2D(GL_TEXTURE_2D, 0, 2, 2, 2, 0, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE, la4);
  EXPECT_EQ(Texel(name, 0, 0, 1), 0x0111);
  // The pair 0x20, 0x40 gives alpha 4 and three colour nibbles of 2. A mix-up of the two bytes or
  // of neighbouring texels would change these digits.
  EXPECT_EQ(Texel(name, 0, 1, 1), 0x4222);
  EXPECT_EQ(Texel(name, 0, 0, 0), 0x8333);
  EXPECT_EQ(Texel(name, 0, 1, 0), 0xCFFF);
  const uint8_t bgr[3] = {255, 0, 0};
  glTexImage2D(GL_TEXTURE_2D, 0, 3, 1, 1, 0, GL_BGR_EXT, GL_UNSIGNED_BYTE, bgr);
  // The first byte is blue in this order, so 255 lands in the low five bits. Read as RGB it would
  // have come out as red, 0xF800.
  EXPECT_EQ(Texel(name, 0, 0, 0), 0x001F);
}

TEST_F(D3dTextureTest, AlphaImagesUseAFormatWithoutAlpha) {
  MakeCurrent();
  GLuint name = NewTexture();
  // NewTexture sets an alignment of 1, so the 2 x 2 upload takes only the first four of these
  // bytes.
  const uint8_t a[8] = {255, 255, 255, 255, 255, 255, 255, 255};  // rows of 4 bytes
  glTexImage2D(GL_TEXTURE_2D, 0, 1, 2, 2, 0, GL_ALPHA, GL_UNSIGNED_BYTE, a);
  DDSURFACEDESC d;
  ASSERT_EQ(prlD3dTextureInqFormat(name, &d), 0);
  EXPECT_EQ(d.ddpfPixelFormat.dwFlags & DDPF_ALPHAPIXELS, 0u);
}

TEST_F(D3dTextureTest, BadArgumentsRecordErrorsAndKeepTheTexture) {
  MakeCurrent();
  GLuint name = NewTexture();
  const uint8_t px[4] = {1, 2, 3, 4};
  glTexImage2D(GL_TEXTURE_2D, 0, 4, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, px);
  // Empties the error flag, so that each check below sees the error of the call just before it.
  glGetError();
  testing::internal::CaptureStderr();
  glTexImage2D(GL_TEXTURE_2D, 0, 4, 1, 1, 0, GL_RGBA, GL_FLOAT, px);
  EXPECT_EQ(glGetError(), GLenum(GL_INVALID_ENUM));
  glTexImage2D(GL_TEXTURE_2D, 0, 4, 0, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, px);
  EXPECT_EQ(glGetError(), GLenum(GL_INVALID_VALUE));
  glTexImage2D(GL_TEXTURE_2D, 0, 4, 1, 1, 0, 5, GL_UNSIGNED_BYTE, px);
  EXPECT_EQ(glGetError(), GLenum(GL_INVALID_ENUM));
  std::string err = testing::internal::GetCapturedStderr();
  // The capture spans all three bad uploads, so this only shows that the message was printed
  // during one of them.
  EXPECT_NE(err.find("Attempting to load a 3DF"), std::string::npos);
  DDSURFACEDESC d;
  // The 1 x 1 texture from the first upload must still be there after the refused ones.
  EXPECT_EQ(prlD3dTextureInqFormat(name, &d), 0);
}

TEST_F(D3dTextureTest, LevelTwoAfterLevelZeroMakesAThreeLevelChain) {
  MakeCurrent();
  GLuint name = NewTexture();
  std::vector<uint8_t> img(8 * 8 * 3, 255), small(2 * 2 * 3, 0);
  glTexImage2D(GL_TEXTURE_2D, 0, 3, 8, 8, 0, GL_RGB, GL_UNSIGNED_BYTE, img.data());
  // 2 x 2 is the size level 2 has under an 8 x 8 base (8, 4, 2), so the chain has to count three
  // levels although level 1 was never given.
  glTexImage2D(GL_TEXTURE_2D, 2, 3, 2, 2, 0, GL_RGB, GL_UNSIGNED_BYTE, small.data());
  DDSURFACEDESC d;
  ASSERT_EQ(prlD3dTextureInqFormat(name, &d), 0);
  EXPECT_EQ(d.dwMipMapCount, 3u);
  void *p = nullptr;
  EXPECT_EQ(prlD3dTextureInqData(name, 2, &p), 0);
  // The same p is passed again, so the null checked next has to be written by this call and cannot
  // be a leftover of the level 2 lookup.
  EXPECT_EQ(prlD3dTextureInqData(name, 1, &p), 0);
  EXPECT_EQ(p, nullptr);  // level 1 holds no data of its own
  EXPECT_EQ(prlD3dTextureInqData(name, 3, &p), -1);
}

TEST_F(D3dTextureTest, SubImageScalesItsSizeNotItsOffsets) {
  MakeCurrent();
  GLuint name = NewTexture();
  std::vector<uint8_t> img(16 * 8 * 3, 0);
  glTexImage2D(GL_TEXTURE_2D, 0, 3, 16, 8, 0, GL_RGB, GL_UNSIGNED_BYTE, img.data());
  std::vector<uint8_t> sub(2 * 1 * 3, 255);
  glTexSubImage2D(GL_TEXTURE_2D, 0, 3, 2, 2, 1, GL_RGB, GL_UNSIGNED_BYTE, sub.data());
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
  // GL's row 2 counted from the bottom is device row 8 - 1 - 2 = 5. The two new texels start at
  // column 3, so columns 3 and 4 turn white and column 5 stays black.
  EXPECT_EQ(Texel(name, 0, 3, 8 - 1 - 2), 0xFFFF);
  EXPECT_EQ(Texel(name, 0, 4, 8 - 1 - 2), 0xFFFF);
  EXPECT_EQ(Texel(name, 0, 5, 8 - 1 - 2), 0x0000);
  // Offset 15 plus width 2 ends at 17, past the 16 columns.
  glTexSubImage2D(GL_TEXTURE_2D, 0, 15, 0, 2, 1, GL_RGB, GL_UNSIGNED_BYTE, sub.data());
  EXPECT_EQ(glGetError(), GLenum(GL_INVALID_VALUE));
}

TEST_F(D3dTextureTest, FullVideoMemoryEvictsTheOldestTextures) {
  DD_TestDriver drv = DD_test_default_driver();
  // The 64x48 back buffer and Z buffer, and two 64x64 16-bit textures.
  const DWORD frame = 2 * 64 * 2 * 48;
  // The frame takes 12288 bytes and each texture 8192, so the limit is 28672 and the third texture
  // fits only once another has left.
  drv.video_memory = frame + 2 * 64 * 64 * 2;
  DD_test_set_drivers({drv});
  MakeCurrent(64, 48);
  std::vector<uint8_t> img(64 * 64 * 3, 9);
  GLuint names[3];
  for (GLuint &n : names) {
    n = NewTexture();
    glTexImage2D(GL_TEXTURE_2D, 0, 3, 64, 64, 0, GL_RGB, GL_UNSIGNED_BYTE, img.data());
    glBindTexture(GL_TEXTURE_2D, n);
  }
  // Memory is exactly full again: two textures are resident after three uploads.
  EXPECT_EQ(DD_test_video_memory_used(), frame + 2u * 64 * 64 * 2);
  // The texture bound last must still have a device handle after the eviction.
  EXPECT_NE(d3dContext->device->rs[D3DRS_TEXTUREHANDLE], 0u);
}

TEST_F(D3dTextureTest, SetDataSwapsLevelBuffers) {
  MakeCurrent();
  GLuint name = NewTexture();
  std::vector<uint8_t> img(4 * 4 * 3, 0);
  glTexImage2D(GL_TEXTURE_2D, 0, 3, 4, 4, 0, GL_RGB, GL_UNSIGNED_BYTE, img.data());
  void *old_level = nullptr;
  // Four rows of four 16-bit texels, 8 bytes each, which is already the padded row size that Texel
  // expects.
  void *fresh = calloc(4 * 8, 1);
  memset(fresh, 0xFF, 4 * 8);
  void *news[1] = {fresh}, *olds[1] = {nullptr};
  EXPECT_EQ(prlD3dTextureSetData(name, 1, 0, news, olds), 0);
  old_level = olds[0];
  EXPECT_NE(old_level, nullptr);
  // The replaced buffer now belongs to the caller, while the new one stays with the texture and
  // must not be freed here.
  free(old_level);
  EXPECT_EQ(Texel(name, 0, 1, 1), 0xFFFF);
  EXPECT_EQ(prlD3dTextureSetData(name, 1, -1, news, olds), -1);
}

// New levels are copied into the texture's surfaces in place, level by
// level under a lock, and the video copy is loaded from the system one: no
// surface is made anew and the handle stays.
TEST_F(D3dTextureTest, SetDataCopiesIntoTheSurfacesInPlace) {
  MakeCurrent();
  GLuint name = NewTexture();
  std::vector<uint8_t> img(4 * 4 * 3, 0);
  glTexImage2D(GL_TEXTURE_2D, 0, 3, 4, 4, 0, GL_RGB, GL_UNSIGNED_BYTE, img.data());
  // Binding after the upload puts the texture's handle in the render state, where it can be
  // compared after the swap.
  glBindTexture(GL_TEXTURE_2D, name);
  uint32_t handle = d3dContext->device->rs[D3DRS_TEXTUREHANDLE];
  ASSERT_NE(handle, 0u);
  // Drops the calls made by the upload and the bind, so the counts below belong to SetData alone.
  DD_test_clear_log();
  void *fresh = calloc(4 * 8, 1);
  memset(fresh, 0xFF, 4 * 8);
  void *news[1] = {fresh}, *olds[1] = {nullptr};
  ASSERT_EQ(prlD3dTextureSetData(name, 1, 0, news, olds), 0);
  free(olds[0]);
  EXPECT_EQ(DD_test_count("CreateSurface"), 0);
  // One lock because this texture has one level.
  EXPECT_EQ(DD_test_count("Lock"), 1);
  EXPECT_EQ(DD_test_count("Texture.Load"), 1);
  EXPECT_EQ(Texel(name, 0, 1, 1), 0xFFFF);
  EXPECT_EQ(d3dContext->device->rs[D3DRS_TEXTUREHANDLE], handle);
}

// After a rebuild every texture with a video copy gets its handle anew,
// not only the bound one.
TEST_F(D3dTextureTest, ReloadRenewsEveryVideoHandle) {
  MakeCurrent();
  std::vector<uint8_t> img(4 * 4 * 3, 0);
  for (int i = 0; i < 3; i++) {
    NewTexture();
    glTexImage2D(GL_TEXTURE_2D, 0, 3, 4, 4, 0, GL_RGB, GL_UNSIGNED_BYTE, img.data());
  }
  // The uploads may have asked for handles themselves, so only the calls made by the reload are
  // counted.
  DD_test_clear_log();
  RenderReloadTextureHandles();
  EXPECT_EQ(DD_test_count("Texture.GetHandle"), 3);
}

TEST_F(D3dTextureTest, TexturedTriangleShowsTheTexels) {
  MakeCurrent(32, 32);
  GLuint name = NewTexture();
  // All four texels are the same green, so the result does not depend on filtering or on which
  // texel is hit.
  const uint8_t green[4 * 3] = {0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 255, 0};
  glTexImage2D(GL_TEXTURE_2D, 0, 3, 2, 2, 0, GL_RGB, GL_UNSIGNED_BYTE, green);
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, name);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  // One unit is one pixel, so the triangle covers the lower left half of the window.
  glOrtho(0, 32, 0, 32, -1, 1);
  glViewport(0, 0, 32, 32);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glBegin(GL_TRIANGLES);
  glTexCoord2f(0, 0);
  glVertex2f(0, 0);
  glTexCoord2f(1, 0);
  glVertex2f(32, 0);
  glTexCoord2f(0, 1);
  glVertex2f(0, 32);
  glEnd();
  // Device rows count from the top, so row 28 is about 3.5 units above GL's bottom edge, well
  // inside the triangle. 0x07E0 is full green in 565.
  EXPECT_EQ(DD_test_pixel(d3dContext->back, 3, 28), 0x07E0);
}

}  // namespace
