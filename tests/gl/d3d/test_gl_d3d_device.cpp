// The Direct3D device record: building with failures at each step, the
// rebuild, frame operations on real surfaces, window messages.

#include <GL/gl.h>

#include <string>

#include "d3d_test_util.h"
#include "prl_d3d_state.h"
#include "prl_local.h"

namespace {

// Looks for a whole line anywhere in the log. A test that an older line could satisfy has to call
// DD_test_clear_log first.
bool logged(const std::string &line) {
  for (const std::string &s : DD_test_log())
    if (s == line) return true;
  return false;
}

struct FailStep {
  const char *method;
  int skip;
};

// Every creation call of the build, with the number of earlier calls of the
// same method to let through (enumeration creates and queries first).
const FailStep fail_steps[] = {
    {"DirectDrawCreate", 1},  {"SetCooperativeLevel", 0}, {"CreateSurface", 0},
    {"CreateClipper", 0},     {"SetHWnd", 0},             {"SetClipper", 0},
    {"CreateSurface", 1},     {"CreateSurface", 2},       {"AddAttachedSurface", 0},
    {"CreateDevice", 0},      {"EnumTextureFormats", 0},  {"CreateViewport", 0},
    {"AddViewport", 0},       {"CreateMaterial", 0},      {"SetBackground", 0},
    {"BeginScene", 0},
};

class D3dDeviceTest : public D3dTest {};

TEST_F(D3dDeviceTest, EveryFailedCreationStepIsReturnedAndLeavesNothingBehind) {
  HWND w;
  HDC dc = OpenWindow(64, 48, &w);
  for (const FailStep &step : fail_steps) {
    SCOPED_TRACE(std::string(step.method) + " skip " + std::to_string(step.skip));
    // Releasing and forgetting make the enumeration run again in each round, which the skip counts
    // rely on: DirectDrawCreate with skip 1 lets the enumeration's call pass and fails the build's
    // own.
    d3dRelease();
    d3dForgetDrivers();
    // The failure strikes once, after the skipped calls, so the second d3dInit below succeeds
    // without anything being disarmed.
    DD_test_fail(step.method, HRESULT(0x88760082u), step.skip);
    testing::internal::CaptureStderr();
    HRESULT r = d3dInit(dc, w);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(r, HRESULT(0x88760082u));
    EXPECT_NE(err.find("\"Invalid Object\""), std::string::npos) << err;
    EXPECT_EQ(d3dInitialised, 0);
    // Whatever was made before the failing step must be released again; CreateSurface with skip 2,
    // for instance, fails after two earlier calls went through.
    EXPECT_EQ(DD_test_surface_count(), 0);
    // The next attempt builds the whole device.
    EXPECT_EQ(d3dInit(dc, w), DD_OK);
    EXPECT_EQ(d3dInitialised, 1);
    EXPECT_EQ(d3dInterfaceDD(), 0);
  }
}

TEST_F(D3dDeviceTest, DeviceWithoutZBufferFailsRenderInit) {
  DD_TestDriver drv = DD_test_default_driver();
  drv.devices = {DD_test_hardware_device("NoZ")};
  // With no depth offered, no z-buffer can be made, and the build ends with the program's own
  // error code instead of one from DirectDraw.
  drv.devices[0].zbuffer_depths = 0;
  DD_test_set_drivers({drv});
  HWND w;
  HDC dc = OpenWindow(64, 48, &w);
  testing::internal::CaptureStderr();
  EXPECT_EQ(d3dInit(dc, w), APPERR_NOTINITIALIZED);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("APPERR_NOTINITIALIZED"),
            std::string::npos);
  EXPECT_EQ(DD_test_surface_count(), 0);
}

TEST_F(D3dDeviceTest, NotAWindowIsNotInitialised) {
  testing::internal::CaptureStderr();
  EXPECT_EQ(d3dInit(nullptr, nullptr), APPERR_NOTINITIALIZED);
  testing::internal::GetCapturedStderr();
}

TEST_F(D3dDeviceTest, StandardVgaFlagOnlyFor320x200x8) {
  prlD3dEnvFullScreen(1);
  prlD3dEnvVideoMode(320, 200, 8);
  HWND w;
  HDC dc = OpenWindow(64, 48, &w);
  // Only the logged call counts here, so the result is not looked at. The device is released
  // before the next mode is given, so that the second d3dInit builds anew and sets it.
  d3dInit(dc, w);
  EXPECT_TRUE(logged("SetDisplayMode 320x200x8 0 0x1"));
  d3dRelease();
  prlD3dEnvVideoMode(800, 600, 16);
  EXPECT_EQ(d3dInit(dc, w), DD_OK);
  EXPECT_TRUE(logged("SetDisplayMode 800x600x16 0 0x0"));
  EXPECT_TRUE(logged("SetCooperativeLevel 0x15"));
}

TEST_F(D3dDeviceTest, RenderStatesSurviveARebuild) {
  MakeCurrent();
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_ALWAYS);
  glAlphaFunc(GL_GREATER, 0.5f);
  IDirect3DDevice2 *dev = d3dContext->device;
  EXPECT_EQ(dev->rs[D3DRS_ZFUNC], 8u);
  EXPECT_EQ(d3dReinit(), DD_OK);
  // The rebuild replaces the device, so the pointer is fetched again. The GL state must show in
  // the new one: 8 is always, 5 is greater, and 128 is 0.5 * 256.
  IDirect3DDevice2 *rebuilt = d3dContext->device;
  EXPECT_EQ(rebuilt->rs[D3DRS_ZFUNC], 8u);
  EXPECT_EQ(rebuilt->rs[D3DRS_ALPHAFUNC], 5u);
  EXPECT_EQ(rebuilt->rs[D3DRS_ALPHAREF], 128u);
}

TEST_F(D3dDeviceTest, ClearFollowsTheScissorBoxAndClearsBothWithoutBits) {
  MakeCurrent(640, 480);
  glScissor(10, 20, 100, 50);
  glEnable(GL_SCISSOR_TEST);
  DD_test_clear_log();
  glClear(GL_COLOR_BUFFER_BIT);
  // GL counts y from the bottom, the device from the top: in 480 rows, a box at 20 with height 50
  // runs from 480 - 70 = 410 to 480 - 20 = 460. Flag 1 is the colour target and 2 the z-buffer, so
  // a glClear without bits sends 3.
  EXPECT_TRUE(logged("Clear 1 10 410 110 460 0x1"));
  glDisable(GL_SCISSOR_TEST);
  glClear(0);
  EXPECT_TRUE(logged("Clear 1 0 0 640 480 0x3"));
}

TEST_F(D3dDeviceTest, ClearAndSwapPutTheColourOnScreen) {
  MakeCurrent(32, 16);
  glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  EXPECT_EQ(DD_test_pixel(d3dContext->back, 5, 5), 0xF800);
  // The primary surface is the whole screen, so the client point is turned into screen
  // coordinates. Until the swap, the red, 0xF800 in 5-6-5, must stand in the back buffer alone.
  POINT p{5, 5};
  ClientToScreen(window_, &p);
  EXPECT_NE(DD_test_pixel(DD_test_primary(), p.x, p.y), 0xF800);
  EXPECT_EQ(RXI_prl_swap_buffers(), 0);
  EXPECT_EQ(DD_test_pixel(DD_test_primary(), p.x, p.y), 0xF800);
}

IDirectDrawSurface3 *seen_back;
uint16_t seen_pixel;
// Reads the pixel during the callback itself, so the test sees what the back buffer held at that
// moment and not after the swap.
void remember_back(IDirectDrawSurface3 *s) {
  seen_back = s;
  seen_pixel = DD_test_pixel(s, 1, 1);
}

TEST_F(D3dDeviceTest, SwapCallbackSeesTheFinishedBackBuffer) {
  MakeCurrent(32, 16);
  registerSwapCallback(remember_back);
  glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  DD_test_clear_log();
  EXPECT_EQ(RXI_prl_swap_buffers(), 0);
  EXPECT_EQ(seen_back, d3dContext->back);
  EXPECT_EQ(seen_pixel, 0x07E0);
  prlD3dSetSwapCallback(nullptr);
}

TEST_F(D3dDeviceTest, RefusedFlipIsWaitedForByTheNextClear) {
  prlD3dEnvFullScreen(1);
  MakeCurrent();
  // Full screen, the swap flips. The refusal is returned to the caller and noted in flip_pending;
  // the next clear repeats the flip before anything else, with 0x1, DDFLIP_WAIT.
  DD_test_fail("Flip", DDERR_WASSTILLDRAWING);
  testing::internal::CaptureStderr();
  EXPECT_EQ(RXI_prl_swap_buffers(), int(DDERR_WASSTILLDRAWING));
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(d3dContext->flip_pending, 1);
  DD_test_clear_log();
  glClear(GL_COLOR_BUFFER_BIT);
  EXPECT_EQ(d3dContext->flip_pending, 0);
  ASSERT_FALSE(DD_test_log().empty());
  EXPECT_EQ(DD_test_log()[0], "Flip 0x1");
}

TEST_F(D3dDeviceTest, LostSurfacesAreRestoredDuringTheSwap) {
  MakeCurrent();
  glClear(GL_COLOR_BUFFER_BIT);
  // A lost surface cannot be used until it is restored. The swap has to do that for the primary
  // and the back buffer and still answer 0.
  DD_test_lose_surfaces();
  testing::internal::CaptureStderr();
  EXPECT_EQ(RXI_prl_swap_buffers(), 0);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(DD_test_primary()->lost, 0);
  EXPECT_EQ(d3dContext->back->lost, 0);
}

TEST_F(D3dDeviceTest, GrowingRebuildsShrinkingKeepsTheSurfaces) {
  MakeCurrent(64, 48);
  IDirectDrawSurface3 *back = d3dContext->back;
  RECT r;
  W32_test_window_rect(window_, &r);
  // MoveWindow takes the outer size and the borders stay the same, so 20 and 10 off the outer size
  // shrink the client area from 64x48 to 44x38. The larger surfaces are kept, and the swap copies
  // only that part of them.
  MoveWindow(window_, r.left, r.top, (r.right - r.left) - 20, (r.bottom - r.top) - 10, TRUE);
  EXPECT_EQ(d3dContext->back, back);
  EXPECT_EQ(d3dContext->width, 44);
  EXPECT_EQ(d3dContext->height, 38);
  DD_test_clear_log();
  RXI_prl_swap_buffers();
  bool small_blt = false;
  for (const std::string &s : DD_test_log())
    if (s.find("<- 0 0 44 38") != std::string::npos) small_blt = true;
  EXPECT_TRUE(small_blt);
  // Counted from the first rectangle, not the shrunk one: 64 + 40 = 104 and 48 + 40 = 88. The old
  // surfaces are too small for that, so back is read from d3dContext again.
  MoveWindow(window_, r.left, r.top, (r.right - r.left) + 40, (r.bottom - r.top) + 40, TRUE);
  EXPECT_EQ(d3dContext->width, 104);
  EXPECT_EQ(d3dContext->height, 88);
  DDSURFACEDESC d{};
  d3dContext->back->GetSurfaceDesc(&d);
  EXPECT_EQ(d.dwWidth, 104u);
}

TEST_F(D3dDeviceTest, InactiveFullScreenDropsStateAndDraws) {
  prlD3dEnvFullScreen(1);
  MakeCurrent();
  glEnable(GL_DEPTH_TEST);
  d3dMsgSet(window_, 0x001C, 0, 0);  // WM_ACTIVATEAPP, deactivated
  EXPECT_EQ(d3dContext->noop_selected, 1);
  DD_test_clear_log();
  // With the no-op set selected, the state call, the triangle, the clear and the swap all leave
  // the log empty. The depth function is still kept in the context, from where the activation
  // below sends it.
  glDepthFunc(GL_GREATER);
  glBegin(GL_TRIANGLES);
  glVertex2f(0, 0);
  glVertex2f(1, 0);
  glVertex2f(0, 1);
  glEnd();
  glClear(GL_COLOR_BUFFER_BIT);
  EXPECT_EQ(RXI_prl_swap_buffers(), 0);
  EXPECT_TRUE(DD_test_log().empty());
  d3dMsgSet(window_, 0x001C, 1, 0);
  EXPECT_EQ(d3dContext->noop_selected, 0);
  // What was given while inactive reaches the device when it is selected
  // again.
  EXPECT_EQ(d3dContext->device->rs[D3DRS_ZFUNC], 5u);  // greater
  EXPECT_NE(d3dContext->device->rs[D3DRS_ZENABLE], 0u);
}

TEST_F(D3dDeviceTest, MessagesForOtherWindowsAreIgnored) {
  MakeCurrent();
  HWND other;
  OpenWindow(10, 10, &other);
  d3dMsgSet(other, WM_DESTROY, 0, 0);
  EXPECT_EQ(d3dInitialised, 1);
  // The device goes, but d3dContext itself stays and can still be read.
  d3dMsgSet(window_, WM_DESTROY, 0, 0);
  EXPECT_EQ(d3dInitialised, 0);
  EXPECT_EQ(d3dContext->device, nullptr);
}

TEST_F(D3dDeviceTest, InqHandleNamesTheObjects) {
  MakeCurrent();
  void *p = nullptr;
  EXPECT_EQ(prlD3dInqHandle(1, &p), 0);
  EXPECT_EQ(p, d3dContext->device);
  EXPECT_EQ(prlD3dInqHandle(4, &p), 0);
  EXPECT_EQ(p, d3dContext->back);
  // An unknown number also overwrites the pointer left by the call before, so no stale object is
  // handed back.
  EXPECT_EQ(prlD3dInqHandle(7, &p), -1);
  EXPECT_EQ(p, nullptr);
}

TEST_F(D3dDeviceTest, GouraudTriangleIsRasterised) {
  MakeCurrent(64, 48);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0, 64, 0, 48, -1, 1);
  glViewport(0, 0, 64, 48);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glBegin(GL_TRIANGLES);
  glColor3f(1, 0, 0);
  glVertex2f(0, 0);
  glColor3f(0, 1, 0);
  glVertex2f(64, 0);
  glColor3f(0, 0, 1);
  glVertex2f(0, 48);
  glEnd();
  // Surface rows count from the top, so row 46 lies beside the red corner at GL's (0, 0) and row 1
  // beside the blue one at (0, 48). Red at this pixel's centre is 1 - 1.5/64 - 1.5/48, about
  // 0.945, or 29 of 31.
  uint16_t near_red = DD_test_pixel(d3dContext->back, 1, 46);
  uint16_t near_blue = DD_test_pixel(d3dContext->back, 1, 1);
  EXPECT_GT((near_red >> 11) & 31, 28);
  EXPECT_GT(near_blue & 31, 26);
  EXPECT_EQ(DD_test_pixel(d3dContext->back, 62, 2), 0);  // outside the triangle
}

// The stand-in's depth test under each comparison code, through the
// general spans and through the fast ones: a triangle at depth 0.25, 0.5 or
// 0.75 over one at 0.5.
TEST_F(D3dDeviceTest, EveryDepthFunctionInBothSpanLoops) {
  MakeCurrent(64, 48);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);  // opens the frame's scene
  IDirect3DDevice2 *dev = d3dContext->device;
  // Goes straight to the device, past GL's cached copies. ASSERT_EQ returns from the lambda only,
  // so after a failure the test itself runs on.
  auto set = [&](uint32_t state, uint32_t value) {
    ASSERT_EQ(dev->lpVtbl->SetRenderState(dev, state, value), DD_OK);
  };
  set(D3DRS_TEXTUREHANDLE, 0);
  set(D3DRS_ALPHABLENDENABLE, 0);
  set(D3DRS_ALPHATESTENABLE, 0);
  set(D3DRS_FOGENABLE, 1);  // the fast spans' modes: fog by the vertices (none here)
  set(D3DRS_FOGTABLEMODE, 0);
  set(D3DRS_CULLMODE, 1);
  set(D3DRS_ZENABLE, 1);
  set(D3DRS_ZWRITEENABLE, 1);
  auto draw = [&](float z, D3DCOLOR colour) {
    // The legs are twice the window's width and height, so pixel (5, 5) is well inside. The second
    // colour's alpha, 0xFF, is the vertex fog factor for no fog.
    DD_TLVertex v[3] = {{0, 0, z, 1, colour, 0xFF000000u, 0, 0},
                        {128, 0, z, 1, colour, 0xFF000000u, 0, 0},
                        {0, 96, z, 1, colour, 0xFF000000u, 0, 0}};
    ASSERT_EQ(dev->lpVtbl->DrawPrimitive(dev, 4, 3, v, 3, 0), DD_OK);
  };
  // Which of less, equal and greater each code passes.
  const bool passes[8][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0},
                             {0, 0, 1}, {1, 0, 1}, {0, 1, 1}, {1, 1, 1}};
  const float depths[3] = {0.25f, 0.5f, 0.75f};
  for (int reference = 0; reference < 2; reference++) {
    DD_test_set_reference_spans(reference != 0);
    const uint64_t fast_before = DD_test_fast_triangles();
    for (uint32_t func = 1; func <= 8; func++) {
      // The first triangle is drawn under code 8, always, so it lays down red at depth 0.5
      // whatever the round before left. The second is green: code 4, less or equal, turns the
      // pixel green at 0.25 and 0.5 and leaves it red at 0.75.
      for (int k = 0; k < 3; k++) {
        set(D3DRS_ZFUNC, 8);
        draw(0.5f, 0xFFFF0000u);
        set(D3DRS_ZFUNC, func);
        draw(depths[k], 0xFF00FF00u);
        EXPECT_EQ(DD_test_pixel(d3dContext->back, 5, 5), passes[func - 1][k] ? 0x07E0 : 0xF800)
            << "code " << func << ", depth " << depths[k] << (reference ? ", general" : ", fast");
      }
    }
    // 8 codes, 3 depths and 2 triangles make 48, so either every triangle took the fast spans or
    // none did.
    EXPECT_EQ(DD_test_fast_triangles() - fast_before, reference ? 0u : 48u);
  }
  // The switch is not part of the device, so it is put back for the tests that follow.
  DD_test_set_reference_spans(false);
}

}  // namespace

// The device's placeholders answer 0 and the device they leave is the one
// built without them.
TEST_F(D3dDeviceTest, PlaceholdersOfTheDevicesLifeAnswerZero) {
  MakeCurrent(32, 16);
  HRESULT (*const placeholders[])() = {d3dInterfaceLoadExistingSurfaces, RenderHook,
                                       d3dChangeDevice, d3dChangeMode, d3dChangeSize};
  IDirect3DDevice2 *device = d3dContext->device;
  for (HRESULT (*f)() : placeholders) EXPECT_EQ(f(), DD_OK);
  EXPECT_EQ(d3dContext->device, device);
  EXPECT_EQ(d3dContext->render_ready, 1);
}

// The texture-format callback appends every description, growing its list
// by 10, and passes over calls without a device choice or a description.
TEST_F(D3dDeviceTest, TextureFormatCallbackAppendsAndGrows) {
  D3dDeviceChoice c{};
  c.tex_format_cap = 10;
  // The callback enlarges this list, so it has to come from the heap; the test frees it at the
  // end.
  c.tex_formats = static_cast<DDSURFACEDESC *>(calloc(10, sizeof(DDSURFACEDESC)));
  DDSURFACEDESC d{};
  d.dwSize = sizeof d;
  for (int i = 0; i < 11; i++) {
    d.dwWidth = DWORD(i);
    EXPECT_EQ(RenderEnumTextureFormats(&d, &c), D3DENUMRET_OK);
  }
  // The eleventh call finds 10 of 10 places taken and makes it 20. Growing may move the list, so
  // it is read through c again.
  EXPECT_EQ(c.tex_format_count, 11);
  EXPECT_EQ(c.tex_format_cap, 20);
  EXPECT_EQ(c.tex_formats[10].dwWidth, 10u);
  EXPECT_EQ(RenderEnumTextureFormats(nullptr, &c), D3DENUMRET_OK);
  EXPECT_EQ(RenderEnumTextureFormats(&d, nullptr), D3DENUMRET_OK);
  EXPECT_EQ(c.tex_format_count, 11);
  free(c.tex_formats);
}

// The clear answers 0 whether or not it reached the device.
TEST_F(D3dDeviceTest, BufferClearAnswersZero) {
  EXPECT_EQ(d3dBufferClear(1, 1), 0);  // no device
  MakeCurrent(32, 16);
  // Drops what building the device logged, so the lines found below come from the two clears.
  DD_test_clear_log();
  EXPECT_EQ(d3dBufferClear(1, 0), 0);
  EXPECT_TRUE(logged("Clear 1 0 0 32 16 0x1"));
  EXPECT_EQ(d3dBufferClear(0, 1), 0);
  EXPECT_TRUE(logged("Clear 1 0 0 32 16 0x2"));
}

// The start-up a program drives itself leaves a new context current, with
// no device bound to it.
TEST_F(D3dDeviceTest, InitMakesANewContextCurrentWithoutADevice) {
  ASSERT_EQ(prlGc, nullptr);
  EXPECT_EQ(RXI_prl_init(), 0);
  ASSERT_NE(prlGc, nullptr);
  EXPECT_EQ(prlGc, prl_first_context);
  EXPECT_EQ(d3dInitialised, 0);
  // With no device bound, the call still changes the context, and the query reads it back from
  // there.
  glEnable(GL_CULL_FACE);
  EXPECT_EQ(glIsEnabled(GL_CULL_FACE), GL_TRUE);
}
