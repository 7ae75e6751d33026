// The device layer's faults that show inside one process: padded pitches,
// mip chains, sub-image offsets, restores, reports, live objects, mode
// validation, bitmap batches, glyph lists and frames that must come out the
// same after a rebuild, a loss or a reactivation.

#include <GL/gl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "d3d_test_util.h"
#include "prl_d3d_state.h"

namespace {

class D3dFaultTest : public D3dTest {
 protected:
  GLuint NewTexture(int w, int h, uint8_t r, uint8_t g, uint8_t b) {
    GLuint name = 0;
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    std::vector<uint8_t> img(size_t(w * h * 3));
    for (size_t i = 0; i < img.size(); i += 3) {
      img[i] = r;
      img[i + 1] = g;
      img[i + 2] = b;
    }
    glTexImage2D(GL_TEXTURE_2D, 0, 3, w, h, 0, GL_RGB, GL_UNSIGNED_BYTE, img.data());
    return name;
  }
  void PixelProjection(int w, int h) {
    glViewport(0, 0, w, h);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, w, 0, h, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
  }
  void Quad(float x0, float y0, float x1, float y1, float z) {
    glBegin(GL_TRIANGLES);
    glTexCoord2f(0, 0);
    glVertex3f(x0, y0, z);
    glTexCoord2f(1, 0);
    glVertex3f(x1, y0, z);
    glTexCoord2f(1, 1);
    glVertex3f(x1, y1, z);
    glTexCoord2f(0, 0);
    glVertex3f(x0, y0, z);
    glTexCoord2f(1, 1);
    glVertex3f(x1, y1, z);
    glTexCoord2f(0, 1);
    glVertex3f(x0, y1, z);
    glEnd();
  }
  // A frame with a texture, blending and the depth test; its back buffer.
  std::vector<uint16_t> DrawScene(GLuint tex) {
    PixelProjection(64, 48);
    glClearColor(0.2f, 0.3f, 0.4f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, tex);
    glColor3f(1, 1, 1);
    Quad(4, 4, 40, 40, 0.5f);
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glColor4f(1, 0, 0, 0.5f);
    Quad(20, 20, 60, 44, 0.0f);  // behind the textured quad where they overlap
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    return Pixels();
  }
  // The 64 x 48 pixels at the bottom left of the back buffer, in GL order
  // (row 0 at the bottom).
  std::vector<uint16_t> Pixels() {
    std::vector<uint16_t> px;
    for (int y = 0; y < 48; y++)
      for (int x = 0; x < 64; x++)
        px.push_back(DD_test_pixel(d3dContext->back, x, d3dContext->height - 1 - y));
    return px;
  }
  uint16_t Texel(GLuint name, int level, int x, int y) {
    void *data = nullptr;
    if (prlD3dTextureInqData(name, level, &data) != 0 || !data) return 0xDEAD;
    DDSURFACEDESC d;
    prlD3dTextureInqFormat(name, &d);
    int row = ((int(d.dwWidth) >> level) * 2 + 7) & ~7;
    uint16_t v;
    memcpy(&v, static_cast<uint8_t *>(data) + size_t(y) * size_t(row) + size_t(x) * 2, 2);
    return v;
  }
};

TEST_F(D3dFaultTest, PaddedPitchKeepsTexturesAndFrames) {
  DD_TestDriver drv = DD_test_profile_driver("default,padded");
  DD_test_set_drivers({drv});
  MakeCurrent(64, 48);
  ASSERT_GT(d3dContext->back->desc.lPitch, 64 * 2);
  GLuint tex = NewTexture(8, 8, 0, 0, 255);
  std::vector<uint16_t> padded = DrawScene(tex);
  EXPECT_EQ(padded[10 * 64 + 10], 0x001F);  // blue texels, not a blank level
  // The same frame on rows without padding.
  RXI_prl_shutdown();
  d3dRelease();
  DD_test_reset();
  MakeCurrent(64, 48);
  EXPECT_EQ(DrawScene(NewTexture(8, 8, 0, 0, 255)), padded);
}

TEST_F(D3dFaultTest, LaterLevelsNeverShortenTheChain) {
  MakeCurrent();
  GLuint name = NewTexture(8, 8, 255, 255, 255);
  std::vector<uint8_t> one(3, 0), four(4 * 4 * 3, 0);
  glTexImage2D(GL_TEXTURE_2D, 3, 3, 1, 1, 0, GL_RGB, GL_UNSIGNED_BYTE, one.data());
  glTexImage2D(GL_TEXTURE_2D, 1, 3, 4, 4, 0, GL_RGB, GL_UNSIGNED_BYTE, four.data());
  DDSURFACEDESC d;
  ASSERT_EQ(prlD3dTextureInqFormat(name, &d), 0);
  EXPECT_EQ(d.dwMipMapCount, 4u);
  void *p = nullptr;
  EXPECT_EQ(prlD3dTextureInqData(name, 3, &p), 0);
  EXPECT_NE(p, nullptr);
}

TEST_F(D3dFaultTest, SubImageOffsetsScaleLikeItsSize) {
  MakeCurrent();
  // 12 x 6 becomes 8 x 4: two thirds in both directions.
  GLuint name = NewTexture(12, 6, 0, 0, 0);
  std::vector<uint8_t> white(3 * 3 * 3, 255);
  glTexSubImage2D(GL_TEXTURE_2D, 0, 6, 3, 3, 3, GL_RGB, GL_UNSIGNED_BYTE, white.data());
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
  // Offsets 6, 3 land at 4, 2; the size 3 x 3 becomes 2 x 2. Rows are kept
  // upside down: GL row y is row 3 - y.
  EXPECT_EQ(Texel(name, 0, 4, 3 - 2), 0xFFFF);
  EXPECT_EQ(Texel(name, 0, 5, 3 - 3), 0xFFFF);
  EXPECT_EQ(Texel(name, 0, 6, 3 - 2), 0x0000);
  EXPECT_EQ(Texel(name, 0, 3, 3 - 2), 0x0000);
}

TEST_F(D3dFaultTest, NullPixelsMakeAZeroFilledLevel) {
  MakeCurrent();
  GLuint name = NewTexture(4, 4, 255, 255, 255);
  glTexImage2D(GL_TEXTURE_2D, 0, 3, 4, 4, 0, GL_RGB, GL_UNSIGNED_BYTE, nullptr);
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
  EXPECT_EQ(Texel(name, 0, 1, 1), 0x0000);
}

TEST_F(D3dFaultTest, WiderTexelFormatsGetConvertersOfTheirWidth) {
  DD_TestDriver drv = DD_test_default_driver();
  drv.texture_formats = {DD_test_rgb_format(32, 0xFF0000, 0xFF00, 0xFF, 0),
                         DD_test_rgb_format(32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000u)};
  DD_test_set_drivers({drv});
  MakeCurrent(64, 48);
  GLuint tex = NewTexture(4, 4, 0x12, 0x34, 0x56);
  void *data = nullptr;
  ASSERT_EQ(prlD3dTextureInqData(tex, 0, &data), 0);
  uint32_t texel;
  memcpy(&texel, static_cast<uint8_t *>(data) + 16 + 4, 4);  // row 1, texel 1
  EXPECT_EQ(texel, 0x123456u);
  // Unsigned shorts and ints through their own converters.
  const uint16_t s[3] = {0xFFFF, 0, 0x8000};
  glTexImage2D(GL_TEXTURE_2D, 0, 3, 1, 1, 0, GL_RGB, GL_UNSIGNED_SHORT, s);
  ASSERT_EQ(prlD3dTextureInqData(tex, 0, &data), 0);
  memcpy(&texel, data, 4);
  EXPECT_EQ(texel, 0xFF0080u);
  const uint32_t i[3] = {0, 0x80000000u, 0xFFFFFFFFu};
  glTexImage2D(GL_TEXTURE_2D, 0, 3, 1, 1, 0, GL_RGB, GL_UNSIGNED_INT, i);
  ASSERT_EQ(prlD3dTextureInqData(tex, 0, &data), 0);
  memcpy(&texel, data, 4);
  EXPECT_EQ(texel, 0x0080FFu);
  EXPECT_EQ(DrawScene(NewTexture(8, 8, 0, 0, 255))[10 * 64 + 10], 0x001F);
}

TEST_F(D3dFaultTest, OnlyTexturedPrimitivesAreTextured) {
  MakeCurrent(64, 48);
  PixelProjection(64, 48);
  GLuint tex = NewTexture(4, 4, 0, 255, 0);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glEnable(GL_TEXTURE_2D);
  glColor3f(1, 1, 1);
  Quad(0, 0, 20, 48, 0);
  glDisable(GL_TEXTURE_2D);  // the texture stays bound
  glColor3f(1, 0, 0);
  Quad(20, 0, 40, 48, 0);
  const GLubyte bits[1] = {0xFF};
  glColor3f(0, 0, 1);
  glRasterPos2f(44, 10);
  glEnable(GL_TEXTURE_2D);  // bitmaps are not textured either way
  glBitmap(8, 1, 0, 0, 0, 0, bits);
  std::vector<uint16_t> px = Pixels();
  EXPECT_EQ(px[10 * 64 + 10], 0x07E0);
  EXPECT_EQ(px[10 * 64 + 30], 0xF800);
  EXPECT_EQ(px[10 * 64 + 46], 0x001F);
  glBindTexture(GL_TEXTURE_2D, tex);
  Quad(20, 0, 40, 48, 0);  // enabled again: textured (times blue)
  EXPECT_EQ(Pixels()[10 * 64 + 30], 0x0000);
}

// Minified drawing picks levels by the minification filter: a chain of
// single-colour levels shows which level (or pair) each filter samples.
TEST_F(D3dFaultTest, MipLevelsFollowTheSixMinificationFilters) {
  MakeCurrent(64, 48);
  PixelProjection(64, 48);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  GLuint name = 0;
  glGenTextures(1, &name);
  glBindTexture(GL_TEXTURE_2D, name);
  const uint8_t colours[5][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}, {0, 0, 0}};
  for (int level = 0, size = 16; size >= 1; level++, size /= 2) {
    std::vector<uint8_t> img;
    for (int i = 0; i < size * size; i++) img.insert(img.end(), colours[level], colours[level] + 3);
    glTexImage2D(GL_TEXTURE_2D, level, 3, size, size, 0, GL_RGB, GL_UNSIGNED_BYTE, img.data());
  }
  glEnable(GL_TEXTURE_2D);
  glColor3f(1, 1, 1);
  // 16 texels over 16 pixels times 2^1.5: a level of detail of 1.5.
  const float reach = 2.8284271f;
  struct Row {
    GLenum filter;
    uint16_t expect;
  };
  const Row rows[] = {
      {GL_NEAREST, 0xF800},                 // level 0
      {GL_LINEAR, 0xF800},                  // level 0
      {GL_NEAREST_MIPMAP_NEAREST, 0x001F},  // the nearest level, 2
      {GL_LINEAR_MIPMAP_NEAREST, 0x001F},
      {GL_NEAREST_MIPMAP_LINEAR, 0x0410},   // halfway between levels 1 and 2
      {GL_LINEAR_MIPMAP_LINEAR, 0x0410},
  };
  for (const Row &r : rows) {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GLint(r.filter));
    glBegin(GL_TRIANGLES);
    glTexCoord2f(0, 0);
    glVertex2f(0, 0);
    glTexCoord2f(reach, 0);
    glVertex2f(16, 0);
    glTexCoord2f(reach, reach);
    glVertex2f(16, 16);
    glEnd();
    uint16_t p = Pixels()[2 * 64 + 12];
    EXPECT_NEAR((p >> 11) & 31, (r.expect >> 11) & 31, 1) << std::hex << r.filter;
    EXPECT_NEAR((p >> 5) & 63, (r.expect >> 5) & 63, 2) << std::hex << r.filter;
    EXPECT_NEAR(p & 31, r.expect & 31, 1) << std::hex << r.filter;
  }
}

TEST_F(D3dFaultTest, SameFrameAfterReinitLossAndReactivation) {
  prlD3dEnvFullScreen(1);
  MakeCurrent(64, 48);
  ASSERT_TRUE(d3dContext->full_screen_active);
  GLuint tex = NewTexture(8, 8, 0, 255, 0);
  const std::vector<uint16_t> first = DrawScene(tex);
  EXPECT_EQ(first[10 * 64 + 10], 0x07E0);

  EXPECT_EQ(d3dReinit(), DD_OK);
  EXPECT_EQ(DrawScene(tex), first) << "after d3dReinit";

  DD_test_lose_surfaces();
  EXPECT_EQ(d3dRestore(), DD_OK);
  EXPECT_EQ(DrawScene(tex), first) << "after lost surfaces";

  SendMessageA(window_, 0x001C, 0, 0);  // WM_ACTIVATEAPP off
  glClearColor(0, 0, 0, 1);             // given while inactive
  SendMessageA(window_, 0x001C, 1, 0);
  EXPECT_EQ(DrawScene(tex), first) << "after deactivation";
}

// The device keeps the bound texture's handle through everything that
// makes it anew: each step below draws without binding again.
TEST_F(D3dFaultTest, TheDeviceAlwaysHoldsTheBoundTexturesHandle) {
  HGLRC rc = MakeCurrent(64, 48);
  ASSERT_TRUE(d3dContext->dev.hardware);
  PixelProjection(64, 48);
  GLuint name = NewTexture(8, 8, 255, 0, 0);
  glEnable(GL_TEXTURE_2D);
  glColor3f(1, 1, 1);
  auto drawn = [&] {
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    Quad(4, 4, 40, 40, 0.0f);
    return Pixels()[10 * 64 + 10];
  };
  EXPECT_EQ(drawn(), 0xF800) << "bind, upload, draw";
  std::vector<uint8_t> green(8 * 8 * 3, 0);
  for (size_t i = 1; i < green.size(); i += 3) green[i] = 255;
  glTexImage2D(GL_TEXTURE_2D, 0, 3, 8, 8, 0, GL_RGB, GL_UNSIGNED_BYTE, green.data());
  EXPECT_EQ(drawn(), 0x07E0) << "a new image";
  std::vector<uint8_t> blue(8 * 8 * 3, 0);
  for (size_t i = 2; i < blue.size(); i += 3) blue[i] = 255;
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 8, 8, GL_RGB, GL_UNSIGNED_BYTE, blue.data());
  EXPECT_EQ(drawn(), 0x001F) << "a sub-image";
  // Magenta texels of the device's own form: 8 rows of 16 bytes.
  uint16_t *fresh = static_cast<uint16_t *>(malloc(8 * 16));
  ASSERT_NE(fresh, nullptr);
  for (int i = 0; i < 8 * 8; i++) fresh[i] = 0xF81F;
  void *news[1] = {fresh}, *olds[1] = {nullptr};
  ASSERT_EQ(prlD3dTextureSetData(name, 1, 0, news, olds), 0);
  free(olds[0]);
  EXPECT_EQ(drawn(), 0xF81F) << "set data";
  EXPECT_EQ(d3dReinit(), DD_OK);
  EXPECT_EQ(drawn(), 0xF81F) << "after a rebuild";
  DD_test_lose_surfaces();
  EXPECT_EQ(d3dRestore(), DD_OK);
  EXPECT_EQ(drawn(), 0xF81F) << "after a restore";
  SendMessageA(window_, 0x001C, 0, 0);  // WM_ACTIVATEAPP off and on
  SendMessageA(window_, 0x001C, 1, 0);
  EXPECT_EQ(drawn(), 0xF81F) << "after reactivation";
  // A texture bound last on the detail target is the device's until the
  // context is pushed again: the push binds the detail target first.
  GLuint detail = NewTexture(8, 8, 0, 255, 0);
  glBindTexture(GL_TEXTURE_2D, name);
  glBindTexture(0x8095, detail);
  EXPECT_EQ(drawn(), 0x07E0) << "the detail texture bound last";
  HGLRC other = wglCreateContext(dc_);
  ASSERT_EQ(wglMakeCurrent(dc_, other), TRUE);
  ASSERT_EQ(wglMakeCurrent(dc_, rc), TRUE);
  EXPECT_EQ(drawn(), 0xF81F) << "after the push";
  wglDeleteContext(other);
}

// The stand-in draws only inside a scene: a draw outside one is refused and
// leaves the target as it was.
TEST_F(D3dFaultTest, DrawingOutsideASceneIsRefused) {
  MakeCurrent(64, 48);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  ASSERT_EQ(SwapBuffers(dc_), TRUE);
  IDirect3DDevice2 *dev = d3dContext->device;
  if (dev->in_scene) {  // the next frame's scene
    ASSERT_EQ(dev->lpVtbl->EndScene(dev), DD_OK);
  }
  ASSERT_EQ(dev->lpVtbl->SetRenderState(dev, D3DRS_CULLMODE, 1), DD_OK);  // no culling
  DD_TLVertex v[3] = {{0, 0, 0.5f, 1, 0xFFFFFFFFu, 0xFF000000u, 0, 0},
                      {128, 0, 0.5f, 1, 0xFFFFFFFFu, 0xFF000000u, 0, 0},
                      {0, 96, 0.5f, 1, 0xFFFFFFFFu, 0xFF000000u, 0, 0}};
  uint16_t idx[3] = {0, 1, 2};
  const uint16_t before = DD_test_pixel(d3dContext->back, 5, 5);
  EXPECT_EQ(dev->lpVtbl->DrawPrimitive(dev, 4, 3, v, 3, 0), D3DERR_SCENE_NOT_IN_SCENE);
  EXPECT_EQ(dev->lpVtbl->DrawIndexedPrimitive(dev, 4, 3, v, 3, idx, 3, 0),
            D3DERR_SCENE_NOT_IN_SCENE);
  EXPECT_EQ(dev->lpVtbl->EndScene(dev), D3DERR_SCENE_NOT_IN_SCENE);
  EXPECT_EQ(DD_test_pixel(d3dContext->back, 5, 5), before);
  ASSERT_NE(before, 0xFFFF);
  // Inside a scene the same triangle is drawn.
  ASSERT_EQ(dev->lpVtbl->BeginScene(dev), DD_OK);
  EXPECT_EQ(dev->lpVtbl->BeginScene(dev), D3DERR_SCENE_IN_SCENE);
  EXPECT_EQ(dev->lpVtbl->DrawPrimitive(dev, 4, 3, v, 3, 0), DD_OK);
  EXPECT_EQ(DD_test_pixel(d3dContext->back, 5, 5), 0xFFFF);
  EXPECT_EQ(dev->in_scene, 1);  // as the library left it
}

TEST_F(D3dFaultTest, RestoreReloadsLostVideoTextures) {
  MakeCurrent(64, 48);
  ASSERT_TRUE(d3dContext->dev.hardware);
  GLuint tex = NewTexture(8, 8, 255, 0, 0);
  EXPECT_EQ(DrawScene(tex)[10 * 64 + 10], 0xF800);
  DD_test_lose_surfaces();
  EXPECT_EQ(d3dRestore(), DD_OK);
  EXPECT_EQ(DrawScene(tex)[10 * 64 + 10], 0xF800);
}

TEST_F(D3dFaultTest, AnInactiveWindowStillLoadsTextures) {
  MakeCurrent(64, 48);
  ASSERT_TRUE(d3dContext->dev.hardware);
  ASSERT_FALSE(d3dContext->full_screen_active);
  SendMessageA(window_, 0x001C, 0, 0);  // WM_ACTIVATEAPP off
  DWORD before = DD_test_video_memory_used();
  GLuint tex = NewTexture(16, 16, 0, 0, 255);
  EXPECT_GT(DD_test_video_memory_used(), before);
  EXPECT_NE(d3dContext->device->rs[D3DRS_TEXTUREHANDLE], 0u);
  SendMessageA(window_, 0x001C, 1, 0);
  EXPECT_EQ(DrawScene(tex)[10 * 64 + 10], 0x001F);
}

TEST_F(D3dFaultTest, ProfilesNameTheBuiltInMachines) {
  struct Row {
    const char *profile;
    size_t devices;
    bool fog_table, padded;
  };
  const Row rows[] = {{nullptr, 2, false, false},       {"default", 2, false, false},
                      {"fogtable", 2, true, false},     {"emulation", 1, false, false},
                      {"fogtable,padded", 2, true, true}, {"no such machine", 2, false, false}};
  for (const Row &r : rows) {
    DD_TestDriver d = DD_test_profile_driver(r.profile);
    ASSERT_EQ(d.devices.size(), r.devices) << (r.profile ? r.profile : "(unset)");
    EXPECT_EQ(d.devices[0].name, "RGB Emulation");
    EXPECT_EQ((d.devices.back().raster_caps & D3DPRASTERCAPS_FOGTABLE) != 0 && d.devices.back().hardware,
              r.fog_table)
        << (r.profile ? r.profile : "(unset)");
    EXPECT_EQ(d.pitch_extra != 0, r.padded);
  }
  // The fog-table machine fogs by table, the default one per vertex.
  DD_test_set_drivers({DD_test_profile_driver("fogtable")});
  MakeCurrent();
  EXPECT_EQ(d3dContext->dev.vertex_fog, 0);
  RXI_prl_shutdown();
  d3dRelease();
  d3dForgetDrivers();
  DD_test_reset();
  MakeCurrent();
  EXPECT_EQ(d3dContext->dev.vertex_fog, 1);
}

TEST_F(D3dFaultTest, PresentedFramesAreCountedAndDumped) {
  char dir[] = "/tmp/d3d_dump_XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  setenv("KROVANE_FRAME_DUMP", dir, 1);
  MakeCurrent(32, 24);
  int before = DD_test_frames_presented();
  glClear(GL_COLOR_BUFFER_BIT);
  EXPECT_EQ(SwapBuffers(dc_), TRUE);
  unsetenv("KROVANE_FRAME_DUMP");
  EXPECT_EQ(DD_test_frames_presented(), before + 1);
  char name[32];
  snprintf(name, sizeof name, "/d3d_frame%06d.png", before + 1);
  std::string path = std::string(dir) + name;
  FILE *f = fopen(path.c_str(), "rb");
  EXPECT_NE(f, nullptr) << path;
  if (f) fclose(f);
  std::string rm = std::string("rm -rf '") + dir + "'";
  EXPECT_EQ(system(rm.c_str()), 0);
}

// With a display, each presented frame shows in the stand-in's window
// (SDL's dummy video driver stands in for the display, and no message bus
// is reached).
TEST_F(D3dFaultTest, WithADisplayTheWindowShowsEachPresentedFrame) {
  const char *names[] = {"SDL_VIDEODRIVER", "DISPLAY", "KROVANE_DISPLAY",
                         "DBUS_SESSION_BUS_ADDRESS", "DBUS_SYSTEM_BUS_ADDRESS"};
  const char *values[] = {"dummy", ":0", "1", "unix:path=/nonexistent", "unix:path=/nonexistent"};
  std::vector<std::pair<bool, std::string>> saved;
  for (int i = 0; i < 5; i++) {
    const char *v = getenv(names[i]);
    saved.emplace_back(v != nullptr, v ? v : "");
    setenv(names[i], values[i], 1);
  }
  DD_test_display_reset();
  MakeCurrent(32, 24);
  struct Row {
    float r, g, b;
    long shown;
  };
  const Row rows[] = {{1, 0, 0, 0xFF0000}, {0, 0, 1, 0x0000FF}, {1, 1, 1, 0xFFFFFF}};
  for (const Row &r : rows) {
    glClearColor(r.r, r.g, r.b, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    EXPECT_EQ(SwapBuffers(dc_), TRUE);
    // Each channel within one RGB565 step of the frame's colour.
    for (long shown : {DD_test_display_rgb(5, 5), DD_test_display_rgb(31, 23)}) {
      ASSERT_GE(shown, 0);
      for (int shift : {0, 8, 16})
        EXPECT_NEAR((shown >> shift) & 255, (r.shown >> shift) & 255, 4) << std::hex << shown;
    }
  }
  EXPECT_EQ(DD_test_display_rgb(32, 5), -1);  // the window is the frame's size
  DD_test_display_reset();
  for (int i = 0; i < 5; i++) {
    if (saved[size_t(i)].first)
      setenv(names[i], saved[size_t(i)].second.c_str(), 1);
    else
      unsetenv(names[i]);
  }
}

TEST_F(D3dFaultTest, ReportsCarryTheReleaseDate) {
  MakeCurrent();
  DD_test_fail("SetRenderState", DDERR_GENERIC);
  testing::internal::CaptureStderr();
  glEnable(GL_DEPTH_TEST);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("Aug 16 1998"), std::string::npos) << err;
  EXPECT_EQ(err.find(__DATE__), std::string::npos) << err;
}

TEST_F(D3dFaultTest, NothingLiveAfterReleaseOrAFailedInit) {
  MakeCurrent();
  NewTexture(8, 8, 1, 2, 3);
  EXPECT_GT(DD_test_live_total(), 0);
  d3dRelease();
  DD_TestLive l = DD_test_live();
  EXPECT_EQ(DD_test_live_total(), 0) << l.surfaces << " surfaces, " << l.textures << " textures";

  RXI_prl_shutdown();
  DD_test_reset();
  DD_test_fail("CreateDevice", DDERR_GENERIC);
  HDC dc = OpenWindow(64, 48);
  HGLRC rc = wglCreateContext(dc);
  testing::internal::CaptureStderr();
  EXPECT_EQ(wglMakeCurrent(dc, rc), FALSE);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(wglGetCurrentContext(), nullptr);
  EXPECT_EQ(DD_test_live_total(), 0);
}

TEST_F(D3dFaultTest, ValidateModeAcceptsTheDriversModes) {
  MakeCurrent();
  EXPECT_EQ(d3dValidateMode(640, 480, 16), 1);
  EXPECT_EQ(d3dValidateMode(1024, 768, 16), 1);
  EXPECT_EQ(d3dValidateMode(640, 480, 32), 0);
  EXPECT_EQ(d3dValidateMode(641, 480, 16), 0);
}

TEST_F(D3dFaultTest, SingleBufferIsNotOffered) { EXPECT_EQ(d3dSingleBuffer(1), -1); }

TEST_F(D3dFaultTest, BitmapPointsGoInBatchesOf36) {
  MakeCurrent(64, 48);
  PixelProjection(64, 48);
  const GLubyte bits[5] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF};  // 40 set bits
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glRasterPos2f(2, 2);
  DD_test_clear_log();
  glBitmap(40, 1, 0, 0, 3, 1, bits);
  std::vector<std::string> draws;
  for (const std::string &s : DD_test_log())
    if (s.rfind("DrawPrimitive", 0) == 0) draws.push_back(s);
  ASSERT_EQ(draws.size(), 2u);
  EXPECT_EQ(draws[0], "DrawPrimitive 1 3 36 0x0");
  EXPECT_EQ(draws[1], "DrawPrimitive 1 3 4 0x0");
  GLfloat pos[4];
  glGetFloatv(GL_CURRENT_RASTER_POSITION, pos);
  EXPECT_FLOAT_EQ(pos[0], 5.0f);
  EXPECT_FLOAT_EQ(pos[1], 3.0f);
}

TEST_F(D3dFaultTest, GlyphListsAreTheSameUnderEitherAlignment) {
  MakeCurrent(64, 48);
  PixelProjection(64, 48);
  std::vector<uint16_t> frames[2];
  const GLint aligns[2] = {1, 4};
  for (int i = 0; i < 2; i++) {
    glPixelStorei(GL_UNPACK_ALIGNMENT, aligns[i]);
    GLuint base = glGenLists(128);
    ASSERT_EQ(wglUseFontBitmapsA(dc_, 0, 128, base), TRUE);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glColor3f(1, 1, 1);
    glRasterPos2f(2, 20);
    glListBase(base);
    glCallLists(5, GL_UNSIGNED_BYTE, "Hello");
    frames[i] = Pixels();
  }
  int lit = 0;
  for (uint16_t p : frames[0]) lit += p != 0;
  EXPECT_GT(lit, 20);
  EXPECT_EQ(frames[0], frames[1]);
}


// Growing the window rebuilds the device but keeps DirectDraw: the textures
// keep their surfaces, take their interfaces and handles from them anew, and
// draw as before.
TEST_F(D3dFaultTest, DeviceRebuildKeepsTheTextureSurfaces) {
  MakeCurrent(64, 48);
  PixelProjection(64, 48);
  NewTexture(8, 8, 0, 255, 0);
  glEnable(GL_TEXTURE_2D);
  glColor3f(1, 1, 1);
  auto drawn = [&] {
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    Quad(4, 4, 40, 40, 0.0f);
    return Pixels()[10 * 64 + 10];
  };
  EXPECT_EQ(drawn(), 0x07E0);
  DD_test_clear_log();
  RECT r;
  W32_test_window_rect(window_, &r);
  MoveWindow(window_, r.left, r.top, (r.right - r.left) + 40, (r.bottom - r.top) + 40, TRUE);
  ASSERT_EQ(d3dContext->width, 104);
  // The device was rebuilt: the old one let go and a new one made, as the
  // calls say (the allocator may well hand the new one the old one's
  // address, so the pointer tells nothing).
  EXPECT_GE(DD_test_count("Device.Release"), 1);
  EXPECT_EQ(DD_test_count("CreateDevice"), 1);
  ASSERT_NE(d3dContext->device, nullptr);
  int texture_surfaces = 0;
  for (const std::string &line : DD_test_log())
    if (line.rfind("CreateSurface", 0) == 0 && (line.find("caps=0x401808") != std::string::npos ||
                                                line.find("caps=0x4405008") != std::string::npos))
      texture_surfaces++;
  EXPECT_EQ(texture_surfaces, 0);
  EXPECT_GE(DD_test_count("Texture.GetHandle"), 1);
  EXPECT_GE(DD_test_count("Texture.Load"), 1);
  EXPECT_EQ(drawn(), 0x07E0);
}

}  // namespace
