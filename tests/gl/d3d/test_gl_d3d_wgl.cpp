// Context binding, the pixel format, names by address, swaps and the
// DirectDraw error names.

#include <GL/gl.h>

#include <cstring>
#include <string>

#include "d3d_test_util.h"

namespace {

// Runs the WGL and pixel format entry points of the Direct3D back end over a DirectDraw layer that
// counts its calls and can be told to fail them. A test opens a window through the fixture, binds
// a context with MakeCurrent, then compares return values with the current context, the
// DD_test_count figures and the recorded GL error. Counts are compared with a baseline taken just
// before the step under test, so earlier set-up does not matter. The last test needs no window and
// covers the error texts alone.
class D3dWglTest : public D3dTest {};

TEST_F(D3dWglTest, NullContextIsRefusedAndTheCurrentOneStays) {
  HGLRC rc = MakeCurrent();
  // FALSE alone would not show a half-done switch, so the current context is read back after each
  // refusal.
  EXPECT_EQ(wglMakeCurrent(dc_, nullptr), FALSE);
  EXPECT_EQ(wglGetCurrentContext(), rc);
  // A valid address that wglCreateContext never returned, so a null check is not enough to refuse
  // it.
  int junk = 0;
  EXPECT_EQ(wglMakeCurrent(dc_, &junk), FALSE);
  EXPECT_EQ(wglGetCurrentContext(), rc);
  EXPECT_EQ(wglGetCurrentDC(), dc_);
}

TEST_F(D3dWglTest, SecondContextRebuildsTheDeviceSameContextDoesNot) {
  HGLRC a = MakeCurrent();
  HWND w2;
  HDC dc2 = OpenWindow(32, 32, &w2);
  HGLRC b = wglCreateContext(dc2);
  // Taken once both contexts exist, so that just the two wglMakeCurrent calls below can move the
  // count.
  int creates = DD_test_count("CreateDevice");
  EXPECT_EQ(wglMakeCurrent(dc_, a), TRUE);
  EXPECT_EQ(DD_test_count("CreateDevice"), creates);
  EXPECT_EQ(wglMakeCurrent(dc2, b), TRUE);
  EXPECT_EQ(DD_test_count("CreateDevice"), creates + 1);
  EXPECT_EQ(d3dContext->window, w2);
  EXPECT_EQ(d3dContext->width, 32);
  // The first device's objects were released, not leaked.
  EXPECT_EQ(DD_test_surface_count(), 3);  // primary, back buffer, Z buffer
}

TEST_F(D3dWglTest, DeletingTheCurrentContextLeavesNoneCurrent) {
  HGLRC rc = MakeCurrent();
  EXPECT_EQ(wglDeleteContext(rc), TRUE);
  EXPECT_EQ(wglGetCurrentContext(), nullptr);
  // The device context is dropped together with the rendering context.
  EXPECT_EQ(wglGetCurrentDC(), nullptr);
  EXPECT_EQ(wglDeleteContext(nullptr), FALSE);
}

TEST_F(D3dWglTest, LayerContextOnlyForLayerZero) {
  HDC dc = OpenWindow(8, 8);
  EXPECT_EQ(wglCreateLayerContext(dc, 1), nullptr);
  HGLRC rc = wglCreateLayerContext(dc, 0);
  EXPECT_NE(rc, nullptr);
  EXPECT_EQ(wglDeleteContext(rc), TRUE);
}

TEST_F(D3dWglTest, PixelFormatDescriptor) {
  HDC dc = OpenWindow(8, 8);
  PIXELFORMATDESCRIPTOR pfd;
  // The filler tells bytes the call left alone from bytes it set to zero.
  memset(&pfd, 0xAB, sizeof pfd);
  EXPECT_EQ(DescribePixelFormat(dc, 0, sizeof pfd, &pfd), 0);
  EXPECT_EQ(DescribePixelFormat(dc, 2, sizeof pfd, &pfd), 0);
  // Without a descriptor the call still answers 1, the number of the single format.
  EXPECT_EQ(DescribePixelFormat(dc, 1, 0, nullptr), 1);
  // The first 20 bytes end within the accumulation fields: cRedShift at offset 11 is written,
  // cDepthBits at offset 23 is not.
  EXPECT_EQ(DescribePixelFormat(dc, 1, 20, &pfd), 1);
  EXPECT_EQ(pfd.nSize, 0);
  EXPECT_EQ(pfd.nVersion, 1);
  EXPECT_EQ(pfd.dwFlags, 0x1025u);
  EXPECT_EQ(pfd.cColorBits, 16);
  EXPECT_EQ(pfd.cRedShift, 11);
  EXPECT_EQ(pfd.cDepthBits, 0xAB);  // beyond the 20 bytes asked for
  // The size asked for exceeds the structure, so the copy has to stop at sizeof pfd or it would
  // overwrite the stack. dwDamageMask is the last field, and its zero shows that the copy got that
  // far.
  EXPECT_EQ(DescribePixelFormat(dc, 1, 1000, &pfd), 1);
  EXPECT_EQ(pfd.cDepthBits, 16);
  EXPECT_EQ(pfd.dwDamageMask, 0u);
  EXPECT_EQ(ChoosePixelFormat(dc, &pfd), 1);
  EXPECT_EQ(GetPixelFormat(dc), 1);
  EXPECT_EQ(SetPixelFormat(dc, 1, &pfd), TRUE);
}

TEST_F(D3dWglTest, ProcAddressIsCaseSensitive) {
  EXPECT_EQ(wglGetProcAddress("glbindtexture"), nullptr);
  EXPECT_EQ(wglGetProcAddress(nullptr), nullptr);
  // The two names give different addresses here, whereas the Glide lookup gives one address for
  // both.
  PROC a = wglGetProcAddress("glBindTexture"), b = wglGetProcAddress("glBindTextureEXT");
  EXPECT_NE(a, nullptr);
  EXPECT_NE(b, nullptr);
  EXPECT_NE(a, b);
  EXPECT_NE(wglGetProcAddress("prlVideoModeInq"), nullptr);
  EXPECT_EQ(wglGetProcAddress("RXI_prl_fbf_inq_refresh"), nullptr);
}

TEST_F(D3dWglTest, SwapLayerBuffersNeedsTheMainPlaneBit) {
  MakeCurrent();
  int before = DD_test_count("EndScene");
  // Mask 2 lacks bit 0, the main plane, so the call succeeds without ending the scene.
  EXPECT_EQ(wglSwapLayerBuffers(dc_, 2), TRUE);
  EXPECT_EQ(DD_test_count("EndScene"), before);
  EXPECT_EQ(wglSwapLayerBuffers(dc_, 1), TRUE);
  EXPECT_EQ(DD_test_count("EndScene"), before + 1);
  // Keeps whatever the second swap prints out of the test output; the text itself is not checked.
  testing::internal::CaptureStderr();
  EXPECT_EQ(SwapBuffers(dc_), TRUE);  // a swap outside a scene still answers TRUE
  testing::internal::GetCapturedStderr();
}

// The swap exports say whether the frame went out: a flip refused while
// the card is still drawing is waited for by the next frame and counts as
// done, any other failure answers FALSE.
TEST_F(D3dWglTest, SwapsAnswerFalseWhenTheSwapFailed) {
  // Set before the context is bound, so that the device is built for full screen, where a swap
  // goes through Flip.
  prlD3dEnvFullScreen(1);
  MakeCurrent();
  struct Row {
    HRESULT flip;
    BOOL answer;
  };
  const Row rows[] = {{DD_OK, TRUE}, {DDERR_WASSTILLDRAWING, TRUE}, {DDERR_GENERIC, FALSE}};
  for (const Row &r : rows) {
    for (int which = 0; which < 3; which++) {
      glClear(GL_COLOR_BUFFER_BIT);  // waits for a refused flip
      // Armed after glClear, so that the swap meets the failure and not the wait inside the clear.
      if (r.flip != DD_OK) DD_test_fail("Flip", r.flip);
      testing::internal::CaptureStderr();
      BOOL got = which == 0   ? wglSwapBuffers(dc_)
                 : which == 1 ? SwapBuffers(dc_)
                              : wglSwapLayerBuffers(dc_, 1);  // the main plane
      testing::internal::GetCapturedStderr();
      EXPECT_EQ(got, r.answer) << std::hex << r.flip << " through swap " << which;
    }
  }
}

TEST_F(D3dWglTest, UnsupportedEntriesRecordInvalidOperation) {
  MakeCurrent();
  EXPECT_EQ(wglShareLists(nullptr, nullptr), FALSE);
  EXPECT_EQ(glGetError(), GLenum(GL_INVALID_OPERATION));
  // Every one of them answers 0 and records the error, and none draws or
  // touches its arguments.
  COLORREF entries[4] = {1, 2, 3, 4};
  // One signature lets entries with different result types share the loop. The lambdas capture
  // nothing, which is what allows them to convert to plain function pointers.
  struct Row {
    const char *name;
    long long (*call)(HDC, COLORREF *);
  };
  const Row rows[] = {
      {"wglCopyContext",
       [](HDC, COLORREF *) -> long long { return wglCopyContext(nullptr, nullptr, 0); }},
      {"wglShareLists",
       [](HDC, COLORREF *) -> long long { return wglShareLists(nullptr, nullptr); }},
      {"wglUseFontBitmapsW",
       [](HDC dc, COLORREF *) -> long long { return wglUseFontBitmapsW(dc, 0, 4, 1); }},
      {"wglUseFontOutlinesA",
       [](HDC dc, COLORREF *) -> long long {
         return wglUseFontOutlinesA(dc, 0, 4, 1, 0.0f, 0.1f, 0, nullptr);
       }},
      {"wglUseFontOutlinesW",
       [](HDC dc, COLORREF *) -> long long {
         return wglUseFontOutlinesW(dc, 0, 4, 1, 0.0f, 0.1f, 0, nullptr);
       }},
      {"wglDescribeLayerPlane",
       [](HDC dc, COLORREF *) -> long long { return wglDescribeLayerPlane(dc, 1, 1, 0, nullptr); }},
      {"wglSetLayerPaletteEntries",
       [](HDC dc, COLORREF *e) -> long long { return wglSetLayerPaletteEntries(dc, 1, 0, 4, e); }},
      {"wglGetLayerPaletteEntries",
       [](HDC dc, COLORREF *e) -> long long { return wglGetLayerPaletteEntries(dc, 1, 0, 4, e); }},
      {"wglRealizeLayerPalette",
       [](HDC dc, COLORREF *) -> long long { return wglRealizeLayerPalette(dc, 1, TRUE); }},
      {"wglGetDefaultProcAddress",
       [](HDC, COLORREF *) -> long long {
         // Turns the pointer into 0 or 1 to fit the table; null gives the expected 0.
         return wglGetDefaultProcAddress("glBindTexture") != nullptr;
       }},
  };
  for (const Row &r : rows) {
    EXPECT_EQ(r.call(dc_, entries), 0) << r.name;
    EXPECT_EQ(glGetError(), GLenum(GL_INVALID_OPERATION)) << r.name;
    // The first read cleared the error, so this one shows that the call recorded no second one.
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << r.name;
  }
  EXPECT_EQ(entries[0], 1u);
  EXPECT_EQ(entries[3], 4u);
  // The font rows pass list base 1, so list 1 would be the first one made.
  EXPECT_EQ(glIsList(1), GL_FALSE);  // no glyph lists were made
}

TEST(D3dErrorNames, TableAndReport) {
  EXPECT_STREQ(DirectDrawErrorToString(HRESULT(0x887601C2u)), "Surface Lost");
  EXPECT_STREQ(DirectDrawErrorToString(HRESULT(0x88762713u)), "APPERR_NOTINITIALIZED");
  EXPECT_STREQ(DirectDrawErrorToString(HRESULT(0x88760313u)), "The file was not found.");
  EXPECT_STREQ(DirectDrawErrorToString(0), "No error");
  // A code without a table entry gets a fallback text, not null.
  EXPECT_STREQ(DirectDrawErrorToString(HRESULT(0x88760001u)), "Unknown error");
  testing::internal::CaptureStderr();
  // The report keeps just the file name: "/a/b/prl_d3d_device.cpp" is printed as
  // "prl_d3d_device.cpp".
  prlDebugStringEx("/a/b/prl_d3d_device.cpp", 42, "Jan  1 1998", HRESULT(0x8876021Cu));
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "D3D(114) Error: (0x8876021c) \"Still Drawing\" (prl_d3d_device.cpp:42 Jan  1 1998)\n");
}

}  // namespace
