// A frame of the toolkit demo against Mesa: the demo runs headless with its
// camera stopped at the start of its circle, without its effects (those are
// checked on their own), and dumps its frames; the
// reference player draws the same scene as plain GL calls - the camera by
// gluPerspective and gluLookAt, the sun and the haze by glLight and glFog as
// the toolkit's defaults have them (light ambient 0.3, diffuse 0.7,
// specular 0.5, a black global ambient; linear fog up to the far clip the
// fog's end sets), the very geometry and texture the demo compiled - and
// the two pictures agree within the tolerance of the Glide scene test.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "gltrace_public.h"
#include "krv_testing.h"
#include "tkdemo_scene.h"

// The scene library sits on the toolkit, which calls the program's
// callbacks by name; this test runs the demo program instead.
int ParseCommandLine(int, char **) { return 0; }
int UserInit() { return 0; }
int AppFrame() { return 0; }
int UserShutdown() { return 0; }
int RawKeyCallback(int, int) { return 0; }

namespace {

int RunReferenceShell(const std::string &cmd) {
  int rc = std::system(cmd.c_str());
  return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

std::string Line(const char *fmt, double a = 0, double b = 0, double c = 0, double d = 0) {
  char buf[200];
  std::snprintf(buf, sizeof buf, fmt, a, b, c, d);
  return buf;
}

// The demo's frame at camera angle 0 as plain GL calls.
std::string PlainFrame() {
  float eye[3], centre[3], up[3];
  TKD_camera_look(0.0f, eye, centre, up);
  const float *fog = TKD_FOG_COLOR;
  // The toolkit's far clip is the fog's end while the fog is on.
  float far_clip = TKD_FOG_END < TKD_FAR ? TKD_FOG_END : TKD_FAR;
  std::string s;
  s += "glViewport 0 0 640 480\n";
  s += Line("glClearColor %g %g %g 1\n", fog[0], fog[1], fog[2]);
  s += "glClear GL_COLOR_BUFFER_BIT|GL_DEPTH_BUFFER_BIT\n";
  s += "glEnable GL_DEPTH_TEST\nglDepthFunc GL_LEQUAL\nglEnable GL_CULL_FACE\nglShadeModel GL_SMOOTH\n";
  s += "glLightModelfv GL_LIGHT_MODEL_AMBIENT 0 0 0 0\n";
  s += "glMatrixMode GL_PROJECTION\nglLoadIdentity\n";
  s += Line("gluPerspective %.9g %.9g %.9g %.9g\n", 0.6632251 * 57.29577951308232,
            double(TKD_WIDTH) / TKD_HEIGHT, TKD_NEAR, far_clip);
  s += "glMatrixMode GL_MODELVIEW\nglLoadIdentity\n";
  s += Line("gluLookAt %.9g %.9g %.9g", eye[0], eye[1], eye[2]);
  s += Line(" %.9g %.9g %.9g", centre[0], centre[1], centre[2]);
  s += Line(" %.9g %.9g %.9g\n", up[0], up[1], up[2]);
  s += "glLightfv GL_LIGHT0 GL_AMBIENT 0.3 0.3 0.3 1\n";
  s += "glLightfv GL_LIGHT0 GL_DIFFUSE 0.7 0.7 0.7 1\n";
  s += "glLightfv GL_LIGHT0 GL_SPECULAR 0.5 0.5 0.5 1\n";
  s += Line("glLightfv GL_LIGHT0 GL_POSITION %.9g %.9g %.9g 0\n", TKD_SUN_DIRECTION[0],
            TKD_SUN_DIRECTION[1], TKD_SUN_DIRECTION[2]);
  s += "glEnable GL_LIGHT0\n";
  s += "glFogi GL_FOG_MODE GL_LINEAR\n";
  s += Line("glFogf GL_FOG_START %.9g\n", TKD_FOG_START);
  s += Line("glFogf GL_FOG_END %.9g\n", TKD_FOG_END);
  s += Line("glFogfv GL_FOG_COLOR %g %g %g 1\n", fog[0], fog[1], fog[2]);
  s += "glEnable GL_FOG\n";
  s += TKD_texture_trace(1);
  s += TKD_terrain_trace(1);
  std::string cube = TKD_cube_trace();
  for (int k = 0; k < TKD_CUBES; k++) {
    float at[3];
    TKD_cube_at(k, at);
    s += "glPushMatrix\n";
    s += Line("glTranslatef %.9g %.9g %.9g\n", at[0], at[1], at[2]);
    s += cube;
    s += "glPopMatrix\n";
  }
  return s;
}

}  // namespace

TEST(ToolkitDemoReference, DumpedFrameMatchesMesaDrawingTheSameScene) {
  if (!gltrace_reference_available()) GTEST_SKIP() << "reference player not built";
  krv_test::ScratchDir dir;
  std::string script = dir.File("still.txt"), frames = dir.File("frames");
  {
    FILE *f = fopen(script.c_str(), "w");
    ASSERT_NE(f, nullptr);
    fputs("0 key down Space\n0 key up Space\n", f);  // the camera stays at angle 0
    fclose(f);
  }
  ASSERT_EQ(RunReferenceShell("mkdir -p '" + frames + "'"), 0);
  std::string err_file = dir.File("err.txt");
  int rc = RunReferenceShell("env KROVANE_DISPLAY=0 KROVANE_MAX_FRAMES=6 KROVANE_INPUT_SCRIPT='" + script +
                    "' KROVANE_FRAME_DUMP='" + frames + "' '" KRV_TOOLKIT_DEMO "' --no-effects >/dev/null 2>'" +
                    err_file + "'");
  ASSERT_EQ(rc, 0) << krv_test::ReadFile(err_file);
  GLT_Image ours, mesa;
  std::string error;
  ASSERT_EQ(gltrace_png_read(frames + "/glide_board0_frame000006.png", &ours, &error), 0) << error;

  GLT_RefOptions opt;
  opt.width = TKD_WIDTH;
  opt.height = TKD_HEIGHT;
  opt.depth16 = true;
  opt.png_path = dir.File("mesa.png");
  std::string out;
  ASSERT_EQ(gltrace_run_reference(PlainFrame(), opt, &out, &error), 0) << error;
  ASSERT_EQ(gltrace_png_read(opt.png_path, &mesa, &error), 0) << error;
  if (const char *keep = getenv("KROVANE_KEEP_SCENE")) {
    gltrace_png_write(std::string(keep) + "/demo.png", &ours, &error);
    gltrace_png_write(std::string(keep) + "/mesa.png", &mesa, &error);
  }
  // Within three 5-bit steps per channel; rasterisation rules, the fog
  // table and texture filtering may move a small share of pixels more.
  GLT_CompareOptions copt;
  copt.tolerance = 24;
  copt.max_share = 0.02;
  copt.ignore_alpha = true;
  copt.quantize_565 = true;
  GLT_CompareResult result;
  EXPECT_TRUE(gltrace_image_compare(&ours, &mesa, &copt, &result)) << result.report;
  // Most pixels agree far more closely than that.
  GLT_CompareOptions tight = copt;
  tight.tolerance = 8;
  tight.max_share = 0.10;
  EXPECT_TRUE(gltrace_image_compare(&ours, &mesa, &tight, &result)) << result.report;
  printf("%s\n", result.report.c_str());
}
