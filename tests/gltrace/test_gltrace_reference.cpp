// The reference player end to end: traces whose results are known by hand
// run on OSMesa in a child process.
#include "gltrace_public.h"
#include "krv_oracle.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <sys/wait.h>

#include "krv_testing.h"

#ifndef KRV_REFPLAYER_PATH
// A build that passes no path still compiles with this fallback, because the timing test pastes
// the macro into a string expression.
#define KRV_REFPLAYER_PATH ""
#endif

namespace {

// The fixture for traces whose output is worked out in advance. A test passes its trace to Run,
// which returns the text the player produced, then gives that text and the expected lines to
// ExpectOutput. Two tests go another way: one reads the frame back from a PNG, and one calls the
// runner directly because it wants a failure.
class GlTraceReference : public ::testing::Test {
 protected:
  void SetUp() override {
    // GoogleTest calls SetUp before each TEST_F body, so those tests need no check of their own.
    // The timing test is a plain TEST outside the fixture and repeats it.
    KRV_REQUIRE_ORACLE(gltrace_reference_missing());
  }

  std::string Run(const std::string &trace, const GLT_RefOptions &opt = GLT_RefOptions{}) {
    std::string out, error;
    // EXPECT and not ASSERT: a fatal assertion returns without a value, which does not compile in
    // a function returning a string. After a failed run the caller still gets whatever is in out.
    EXPECT_EQ(gltrace_run_reference(trace, opt, &out, &error), 0) << error;
    return out;
  }

  void ExpectOutput(const std::string &expected, const std::string &actual, double tolerance = 1e-6) {
    std::string report;
    EXPECT_TRUE(gltrace_compare_output(expected, actual, tolerance, &report)) << report << "\n" << actual;
  }
};

TEST_F(GlTraceReference, ModelviewIsTheProductOfTheCalls) {
  // T(1,2,3) S(2,3,4) R(90 about z): the rotation turns x into y, so the
  // columns are S applied to (0,1,0), (-1,0,0), (0,0,1), then the offset.
  std::string out = Run(
      "glMatrixMode GL_MODELVIEW\n"
      "glLoadIdentity\n"
      "glTranslatef 1 2 3\n"
      "glScalef 2 3 4\n"
      "glPushMatrix\n"
      "glRotatef 90 0 0 1\n"
      "get glGetFloatv GL_MODELVIEW_MATRIX\n"
      "glPopMatrix\n"
      "glMultMatrixf 1 0 0 0 0 1 0 0 0 0 1 0 10 0 0 1\n"
      "get glGetDoublev GL_MODELVIEW_MATRIX\n"
      "get glGetIntegerv GL_MATRIX_MODE\n"
      "get glGetIntegerv GL_MODELVIEW_STACK_DEPTH\n"
      "glMatrixMode GL_PROJECTION\n"
      "glLoadIdentity\n"
      "gluPerspective 90 1 1 3\n"
      "get glGetFloatv GL_PROJECTION_MATRIX\n"
      "glMatrixMode GL_MODELVIEW\n"
      "glLoadIdentity\n"
      "gluLookAt 0 0 5 0 0 0 0 1 0\n"
      "get glGetFloatv GL_MODELVIEW_MATRIX\n"
      "geterror\n");
  // Matrices are listed column by column, so the offset is the last four numbers. The pop drops
  // the rotation, and the multiplied offset of 10 is scaled by 2 before 1 is added: 21. For the
  // perspective, cot(45) is 1, (3+1)/(1-3) is -2 and 2*3*1/(1-3) is -3. 5888 is GL_MODELVIEW, and
  // the depth is back to 1 after the pop.
  ExpectOutput(
      "GL_MODELVIEW_MATRIX 0 3 0 0 -2 0 0 0 0 0 4 0 1 2 3 1\n"
      "GL_MODELVIEW_MATRIX 2 0 0 0 0 3 0 0 0 0 4 0 21 2 3 1\n"
      "GL_MATRIX_MODE 5888\n"
      "GL_MODELVIEW_STACK_DEPTH 1\n"
      "GL_PROJECTION_MATRIX 1 0 0 0 0 1 0 0 0 0 -2 -1 0 0 -3 0\n"
      "GL_MODELVIEW_MATRIX 1 0 0 0 0 1 0 0 0 0 1 0 0 0 -5 1\n"
      "error GL_NO_ERROR\n",
      out);
}

TEST_F(GlTraceReference, FeedbackGivesWindowCoordinates) {
  std::string out = Run(
      "glViewport 0 0 100 50\n"
      "feedback begin 256 GL_3D_COLOR_TEXTURE\n"
      "glBegin GL_TRIANGLES\n"
      "glColor4f 1 0 0 1\n"
      "glTexCoord2f 0 0\n"
      "glVertex3f -1 -1 0\n"
      "glColor4f 0 1 0 1\n"
      "glTexCoord2f 1 0\n"
      "glVertex3f 1 -1 0.5\n"
      "glColor4f 0 0 1 0.5\n"
      "glTexCoord2f 0.5 1\n"
      "glVertex3f 0 1 -0.5\n"
      "glEnd\n"
      "feedback end\n"
      "get glGetIntegerv GL_RENDER_MODE\n");
  // The count of 35 is one token, one vertex count and three vertices of 11 values: x y z, four
  // colour and four texture coordinates. With identity matrices x becomes (x+1)*50, y becomes
  // (y+1)*25 and z becomes (z+1)/2, so (1, -1, 0.5) lands at 100 0 0.75. 7168 is GL_RENDER: ending
  // feedback must put the render mode back.
  ExpectOutput(
      "feedback 35\n"
      "GL_POLYGON_TOKEN 3\n"
      "vertex 0 0 0.5 1 0 0 1 0 0 0 1\n"
      "vertex 100 0 0.75 0 1 0 1 1 0 0 1\n"
      "vertex 50 50 0.25 0 0 1 0.5 0.5 1 0 1\n"
      "GL_RENDER_MODE 7168\n",
      out, 1e-5);
}

TEST_F(GlTraceReference, ClearedFrameIsTheClearColourTopDown) {
  krv_test::ScratchDir dir;
  GLT_RefOptions opt;
  opt.width = 16;
  opt.height = 8;
  // The PNG at this path is the result under test; the text Run returns is dropped.
  opt.png_path = dir.File("frame.png");
  // A scissored clear of the lower-left quarter shows which way up the rows are.
  Run("glClearColor 0.2 0.4 0.6 1\n"
      "glClear GL_COLOR_BUFFER_BIT|GL_DEPTH_BUFFER_BIT\n"
      "glEnable GL_SCISSOR_TEST\n"
      "glScissor 0 0 8 4\n"
      "glClearColor 1 0 0 1\n"
      "glClear GL_COLOR_BUFFER_BIT\n",
      opt);
  GLT_Image frame, expected;
  std::string error;
  // Fatal, since comparing an undecoded frame would tell nothing.
  ASSERT_EQ(gltrace_png_read(opt.png_path, &frame, &error), 0) << error;
  expected.width = 16;
  expected.height = 8;
  // The first clear colour in bytes: 0.2, 0.4 and 0.6 times 255 are 51, 102 and 153.
  static const uint8_t red[4] = {255, 0, 0, 255}, blue[4] = {51, 102, 153, 255};
  for (int y = 0; y < 8; y++)
    for (int x = 0; x < 16; x++) {
      // GL counts scissor rows from the bottom and the image counts from the top, so GL rows 0 to
      // 3 are image rows 7 to 4. A frame written upside down would have its red block at y 0 to 3.
      const uint8_t *c = y >= 4 && x < 8 ? red : blue;
      // Pixels are appended, so y must stay the outer loop for the rows to come out in order.
      expected.rgba.insert(expected.rgba.end(), c, c + 4);
    }
  GLT_CompareOptions cmp;
  cmp.tolerance = 1;
  GLT_CompareResult result;
  EXPECT_TRUE(gltrace_image_compare(&expected, &frame, &cmp, &result)) << result.report;
}

TEST_F(GlTraceReference, BitmapAndReadPixels) {
  // Frame, viewport and glOrtho box are 16 by 4 alike, so one unit is one pixel and raster
  // positions read as pixel coordinates.
  GLT_RefOptions opt;
  opt.width = 16;
  opt.height = 4;
  // 0x81: the leftmost and rightmost of 8 pixels, drawn at x 2..9 of row 1.
  std::string out = Run(
      "glViewport 0 0 16 4\n"
      "glMatrixMode GL_PROJECTION\n"
      "glLoadIdentity\n"
      "glOrtho 0 16 0 4 -1 1\n"
      "glClearColor 0 0 0 0\n"
      "glClear GL_COLOR_BUFFER_BIT\n"
      "glColor3f 1 1 1\n"
      "glRasterPos2i 2 1\n"
      "get glGetFloatv GL_CURRENT_RASTER_POSITION\n"
      "bitmap 8 1 0 0 8 0 81\n"
      "get glGetFloatv GL_CURRENT_RASTER_POSITION\n"
      "glPixelStorei GL_PACK_ALIGNMENT 1\n"
      "readpixels 0 1 12 1 GL_LUMINANCE GL_UNSIGNED_BYTE\n",
      opt);
  // Drawing the bitmap moves the raster position by its x step of 8, from 2 to 10. The row read
  // back starts at x 0, so the two set bits are bytes 2 and 9 of the 12. White sums to more than 1
  // as luminance and is clamped to ff. The colour is set before glRasterPos2i, which is when GL
  // latches the colour a bitmap is drawn in.
  ExpectOutput(
      "GL_CURRENT_RASTER_POSITION 2 1 0.5 1\n"
      "GL_CURRENT_RASTER_POSITION 10 1 0.5 1\n"
      "glReadPixels 0 1 12 1 GL_LUMINANCE GL_UNSIGNED_BYTE\n"
      "row 0 x0000ff000000000000ff0000\n",
      out, 1e-6);
}

TEST_F(GlTraceReference, TexturesAndTheirQueries) {
  std::string out = Run(
      "glGenTextures 2\n"
      "glBindTexture GL_TEXTURE_2D 1\n"
      "teximage GL_TEXTURE_2D 0 GL_RGBA 4 2 0 GL_RGBA GL_UNSIGNED_BYTE checker 1 ff0000 0000ff\n"
      "glTexParameteri GL_TEXTURE_2D GL_TEXTURE_MIN_FILTER GL_NEAREST\n"
      "gettexparam GL_TEXTURE_2D GL_TEXTURE_MIN_FILTER\n"
      "gettexlevelparam GL_TEXTURE_2D 0 GL_TEXTURE_WIDTH\n"
      "gettexlevelparam GL_TEXTURE_2D 0 GL_TEXTURE_HEIGHT\n"
      "get glGetIntegerv GL_TEXTURE_BINDING_2D\n"
      "glIsTexture 1\n"
      "glIsTexture 7\n"
      "glLightfv GL_LIGHT0 GL_DIFFUSE 0.5 0.25 1 1\n"
      "getlight GL_LIGHT0 GL_DIFFUSE\n"
      "glEnable GL_LIGHTING\n"
      "isenabled GL_LIGHTING\n"
      "glFogfv GL_FOG_COLOR 0.25 0.5 0.75 1\n"
      "getfog GL_FOG_COLOR\n"
      "glTexEnvi GL_TEXTURE_ENV GL_TEXTURE_ENV_MODE GL_DECAL\n"
      "gettexenv GL_TEXTURE_ENV GL_TEXTURE_ENV_MODE\n"
      "glMaterialf GL_FRONT GL_SHININESS 12.5\n"
      "getmaterial GL_FRONT GL_SHININESS\n"
      "glEnable 0x1234\n"
      "geterror\n"
      "geterror\n");
  // Setters print nothing; queries, glGenTextures, glIsTexture and geterror each give a line. Name
  // 1 is a texture because it was bound, while 7 was neither generated nor bound. 9728 is
  // GL_NEAREST and 8449 is GL_DECAL. The bad glEnable raises an error that the first geterror
  // reads and clears, so the second finds none.
  ExpectOutput(
      "glGenTextures 2 1 2\n"
      "GL_TEXTURE_2D GL_TEXTURE_MIN_FILTER 9728\n"
      "GL_TEXTURE_2D 0 GL_TEXTURE_WIDTH 4\n"
      "GL_TEXTURE_2D 0 GL_TEXTURE_HEIGHT 2\n"
      "GL_TEXTURE_BINDING_2D 1\n"
      "glIsTexture 1 1\n"
      "glIsTexture 7 0\n"
      "GL_LIGHT0 GL_DIFFUSE 0.5 0.25 1 1\n"
      "glIsEnabled GL_LIGHTING 1\n"
      "GL_FOG_COLOR 0.25 0.5 0.75 1\n"
      "GL_TEXTURE_ENV GL_TEXTURE_ENV_MODE 8449\n"
      "GL_FRONT GL_SHININESS 12.5\n"
      "error GL_INVALID_ENUM\n"
      "error GL_NO_ERROR\n",
      out);
}

TEST_F(GlTraceReference, ListsSelectionAndPixelStore) {
  // An 8 by 8 frame under gluOrtho2D 0 8 0 8 keeps one unit to one pixel for the selection and the
  // drawn pixels.
  GLT_RefOptions opt;
  opt.width = 8;
  opt.height = 8;
  std::string out = Run(
      "glMatrixMode GL_PROJECTION\n"
      "glLoadIdentity\n"
      "gluOrtho2D 0 8 0 8\n"
      "glMatrixMode GL_MODELVIEW\n"
      "glLoadIdentity\n"
      "glNewList 1 GL_COMPILE\n"
      "glTranslatef 1 0 0\n"
      "glEndList\n"
      "glNewList 258 GL_COMPILE\n"
      "glTranslatef 0 0 100\n"
      "glEndList\n"
      "glCallLists 3 GL_UNSIGNED_BYTE 1 1 1\n"
      "glCallLists 1 GL_2_BYTES 258\n"
      "get glGetFloatv GL_MODELVIEW_MATRIX\n"
      "glLoadIdentity\n"
      "select begin 64\n"
      "glInitNames\n"
      "glPushName 7\n"
      "glBegin GL_TRIANGLES\n"
      "glVertex2f 1 1\n"
      "glVertex2f 5 1\n"
      "glVertex2f 1 5\n"
      "glEnd\n"
      "glLoadName 9\n"
      "glBegin GL_POINTS\n"
      "glVertex2f 100 100\n"
      "glEnd\n"
      "select end\n"
      // Rows of 2 and 3 RGB pixels are not multiples of 4 bytes: the data
      // must follow the alignment the trace set.
      "glPixelStorei GL_UNPACK_ALIGNMENT 1\n"
      "glPixelStorei GL_PACK_ALIGNMENT 1\n"
      "gluScaleImage GL_RGB 2 2 GL_UNSIGNED_BYTE 1 1 GL_UNSIGNED_BYTE checker 1 ff0000 0000ff\n"
      "glRasterPos2i 0 0\n"
      "glDrawPixels 3 2 GL_RGB GL_UNSIGNED_BYTE checker 1 ff0000 00ff00\n"
      "readpixels 0 0 4 2 GL_RGB GL_UNSIGNED_BYTE\n",
      opt);
  // List 1 runs three times, giving x 3, and GL_2_BYTES makes 258 from the bytes 1 and 2
  // (1*256+2), giving z 100. Only the triangle named 7 hits: the point under name 9 lies outside
  // the view. Its depth of 0.5 scaled to 32 bits is 2147483648. Red and blue average to 800080.
  // Row 0 is the bottom row, and the fourth pixel of each row was not drawn.
  ExpectOutput(
      "GL_MODELVIEW_MATRIX 1 0 0 0 0 1 0 0 0 0 1 0 3 0 100 1\n"
      "select 1\n"
      "hit 1 2147483648 2147483648 7\n"
      "gluScaleImage 0\n"
      "row 0 x800080\n"
      "glReadPixels 0 0 4 2 GL_RGB GL_UNSIGNED_BYTE\n"
      "row 0 xff000000ff00ff0000000000\n"
      "row 1 x00ff00ff000000ff00000000\n",
      out);
}

TEST_F(GlTraceReference, BrokenTraceIsReportedWithItsLine) {
  std::string out, error;
  // Called directly, because Run expects status 0. The valid first line must not leave any output
  // behind when a later line is broken.
  EXPECT_EQ(gltrace_run_reference("glEnable GL_LIGHTING\nglFoo 1\n", GLT_RefOptions{}, &out, &error), -1);
  EXPECT_NE(error.find("line 2: unknown function glFoo"), std::string::npos) << error;
  EXPECT_TRUE(out.empty());

  GLT_RefOptions bad;
  bad.width = 0;
  EXPECT_EQ(gltrace_run_reference("glFlush\n", bad, &out, &error), -1);
  // An exact match, and error still held the first run's message, so the call must replace the
  // text and not append to it.
  EXPECT_EQ(error, "frame size out of range");
}

// The timing mode the benchmarks read: a few frames on llvmpipe with two
// rasteriser threads, every line read once the player has ended.
TEST(GlTraceReferenceTiming, PrintsTheTimesTheRendererAndItsThreads) {
  KRV_REQUIRE_ORACLE(gltrace_reference_missing());
  struct Case {
    const char *args;
    int status;
  };
  // A zero frame count and a zero grid must both end with status 1.
  const Case cases[] = {{"--grid 4 --time 3", 0}, {"--grid 4 --time 0", 1}, {"--grid 0 --time 3", 1}};
  for (const Case &c : cases) {
    // The two settings before the command apply to that child alone. The quotes keep a path with
    // spaces in one piece, and stderr is dropped so that text holds just what the player prints on
    // stdout.
    const std::string command = std::string("GALLIUM_DRIVER=llvmpipe LP_NUM_THREADS=2 '") + KRV_REFPLAYER_PATH +
                                "' " + c.args + " 2>/dev/null";
    FILE *out = popen(command.c_str(), "r");
    ASSERT_NE(out, nullptr);
    std::string text;
    char buf[256];
    while (std::fgets(buf, sizeof buf, out)) text += buf;
    // Called after the pipe has been read to its end, so the player is not cut off while writing.
    // The result is a wait status, hence WIFEXITED before WEXITSTATUS.
    const int status = pclose(out);
    ASSERT_TRUE(WIFEXITED(status)) << c.args;
    EXPECT_EQ(WEXITSTATUS(status), c.status) << c.args;
    // A refused run must print nothing on stdout, so a reader cannot take a partial line for a
    // measurement.
    if (c.status != 0) {
      EXPECT_EQ(text, "") << c.args;
      continue;
    }
    double wall = 0, cpu = 0, stream_wall = 0, stream_cpu = 0;
    int threads = 0;
    char renderer[128] = "";
    const char *p = text.c_str();
    // The width 127 leaves room for the terminator in renderer[128], and [^\n] takes a name with
    // spaces whole. Six conversions mean that all the fields were found in this order.
    ASSERT_EQ(std::sscanf(p, "frame_ms %lf cpu_ms %lf\nstream_ms %lf cpu_ms %lf\nrenderer %127[^\n]\nthreads %d",
                          &wall, &cpu, &stream_wall, &stream_cpu, renderer, &threads),
              6)
        << text;
    EXPECT_GT(wall, 0.0);
    EXPECT_GT(cpu, 0.0);
    EXPECT_GT(stream_wall, 0.0);
    EXPECT_GT(stream_cpu, 0.0);
    EXPECT_NE(std::string(renderer).find("llvmpipe"), std::string::npos) << renderer;
    // The player's own thread and llvmpipe's two.
    EXPECT_GE(threads, 3) << text;
  }
}

}  // namespace
