// The toolkit demo's effects in its dumped frames: the demo runs headless
// with its camera stopped, once with its effects and once without, for a
// fixed number of frames. Where the two frames differ, the explosion
// sprite's yellow core stands around the sprite's place, the trail's cyan
// lies within the flying cube's circle and the smoke's dark grey rises from
// its source - each place projected in the test from the camera (the same
// perspective and look-at the Mesa comparison uses). Which sprite frame
// shows, how far the flyer got and how many puffs were let out depend on
// frame counts only; how far a puff has risen depends on the frame time,
// so the smoke is looked for at its source and above.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "gltrace_public.h"
#include "krv_testing.h"
#include "tkdemo_scene.h"

namespace {

constexpr int kFrames = 40;

int RunDemoShell(const std::string &cmd) {
  int rc = std::system(cmd.c_str());
  return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

// The demo's frame kFrames with the camera held at angle 0.
void DumpFrame(krv_test::ScratchDir *dir, const char *name, const char *args, GLT_Image *out) {
  std::string script = dir->File("still.txt"), frames = dir->File(name);
  FILE *f = fopen(script.c_str(), "w");
  ASSERT_NE(f, nullptr);
  fputs("0 key down Space\n0 key up Space\n", f);
  fclose(f);
  ASSERT_EQ(RunDemoShell("mkdir -p '" + frames + "'"), 0);
  std::string err_file = dir->File(std::string(name) + ".err");
  int rc = RunDemoShell("env KROVANE_DISPLAY=0 KROVANE_MAX_FRAMES=" + std::to_string(kFrames) +
                        " KROVANE_INPUT_SCRIPT='" + script + "' KROVANE_FRAME_DUMP='" + frames +
                        "' '" KRV_TOOLKIT_DEMO "' " + args + " >/dev/null 2>'" + err_file + "'");
  ASSERT_EQ(rc, 0) << krv_test::ReadFile(err_file);
  char file[64];
  std::snprintf(file, sizeof file, "/glide_board0_frame%06d.png", kFrames);
  std::string error;
  ASSERT_EQ(gltrace_png_read(frames + file, out, &error), 0) << error;
  ASSERT_EQ(out->width, TKD_WIDTH);
  ASSERT_EQ(out->height, TKD_HEIGHT);
}

// A world point on the screen (x right, y down from the top row), through
// gluLookAt and gluPerspective as the Mesa comparison draws the camera.
void Project(const float *p, double *sx, double *sy) {
  float eye[3], centre[3], up[3];
  TKD_camera_look(0.0f, eye, centre, up);
  double f[3], s[3], u[3], d[3];
  for (int i = 0; i < 3; i++) f[i] = centre[i] - eye[i];
  double fl = std::sqrt(f[0] * f[0] + f[1] * f[1] + f[2] * f[2]);
  for (double &v : f) v /= fl;
  s[0] = f[1] * up[2] - f[2] * up[1];
  s[1] = f[2] * up[0] - f[0] * up[2];
  s[2] = f[0] * up[1] - f[1] * up[0];
  double sl = std::sqrt(s[0] * s[0] + s[1] * s[1] + s[2] * s[2]);
  for (double &v : s) v /= sl;
  u[0] = s[1] * f[2] - s[2] * f[1];
  u[1] = s[2] * f[0] - s[0] * f[2];
  u[2] = s[0] * f[1] - s[1] * f[0];
  for (int i = 0; i < 3; i++) d[i] = p[i] - eye[i];
  double x = s[0] * d[0] + s[1] * d[1] + s[2] * d[2];
  double y = u[0] * d[0] + u[1] * d[1] + u[2] * d[2];
  double z = f[0] * d[0] + f[1] * d[1] + f[2] * d[2];  // depth in front of the eye
  double focal = 1.0 / std::tan(0.6632251 / 2.0);
  double aspect = double(TKD_WIDTH) / TKD_HEIGHT;
  *sx = (x * focal / aspect / z + 1.0) * 0.5 * TKD_WIDTH;
  *sy = (1.0 - y * focal / z) * 0.5 * TKD_HEIGHT;
}

using Colour = bool (*)(const uint8_t *rgb);
bool Yellow(const uint8_t *c) { return c[0] > 200 && c[1] > 160 && c[2] < 120; }
bool Cyan(const uint8_t *c) { return c[0] < 100 && c[1] > 170 && c[2] > 170; }
bool DarkGrey(const uint8_t *c) {
  int lo = std::min({c[0], c[1], c[2]}), hi = std::max({c[0], c[1], c[2]});
  return hi < 130 && hi - lo < 40;
}

// The pixels of a colour where the two frames differ: their number, the
// centre of them and their bounding box (x0, y0, x1, y1; y down).
struct Found {
  int count = 0;
  double cx = 0, cy = 0;
  int box[4] = {1 << 30, 1 << 30, -1, -1};
};

Found Differing(const GLT_Image &with, const GLT_Image &without, Colour colour) {
  Found r;
  for (int y = 0; y < with.height; y++)
    for (int x = 0; x < with.width; x++) {
      size_t i = (size_t(y) * with.width + x) * 4;
      const uint8_t *a = &with.rgba[i], *b = &without.rgba[i];
      int diff = 0;
      for (int k = 0; k < 3; k++) diff = std::max(diff, std::abs(int(a[k]) - int(b[k])));
      if (diff < 24 || !colour(a)) continue;
      r.count++;
      r.cx += x;
      r.cy += y;
      r.box[0] = std::min(r.box[0], x);
      r.box[1] = std::min(r.box[1], y);
      r.box[2] = std::max(r.box[2], x);
      r.box[3] = std::max(r.box[3], y);
    }
  if (r.count > 0) {
    r.cx /= r.count;
    r.cy /= r.count;
  }
  return r;
}

int Count(const GLT_Image &image, Colour colour) {
  int n = 0;
  for (size_t i = 0; i < image.rgba.size(); i += 4) n += colour(&image.rgba[i]) ? 1 : 0;
  return n;
}

}  // namespace

TEST(ToolkitDemoEffects, EachEffectShowsWhereItStands) {
  krv_test::ScratchDir dir;
  GLT_Image with, without;
  ASSERT_NO_FATAL_FAILURE(DumpFrame(&dir, "effects", "", &with));
  ASSERT_NO_FATAL_FAILURE(DumpFrame(&dir, "plain", "--no-effects", &without));
  if (const char *keep = getenv("KROVANE_KEEP_SCENE")) {
    std::string error;
    gltrace_png_write(std::string(keep) + "/effects.png", &with, &error);
    gltrace_png_write(std::string(keep) + "/plain.png", &without, &error);
  }
  // The effects' colours are not the scene's own.
  EXPECT_EQ(Count(without, Yellow), 0);
  EXPECT_EQ(Count(without, Cyan), 0);

  // The sprite: 8 units across, a yellow core around its centre.
  double ex, ey;
  Project(TKD_EXPLOSION_AT, &ex, &ey);
  Found fire = Differing(with, without, Yellow);
  EXPECT_GT(fire.count, 100);
  EXPECT_NEAR(fire.cx, ex, 6.0);
  EXPECT_NEAR(fire.cy, ey, 6.0);

  // The trail: cyan within the circle the flyer flies, from its lowest
  // edge to its highest.
  const float *c = TKD_FLYER_CENTRE;
  float r = TKD_FLYER_RADIUS, h = TKD_TRAIL_WIDTH * 0.5f;
  const float left[3] = {c[0] - r, c[1], c[2]}, right[3] = {c[0] + r, c[1], c[2]};
  const float low[3] = {c[0], c[1] - h, c[2] + r}, high[3] = {c[0], c[1] + h, c[2] - r};
  double lx, ly, rx, ry, bx, by, tx, ty;
  Project(left, &lx, &ly);
  Project(right, &rx, &ry);
  Project(low, &bx, &by);
  Project(high, &tx, &ty);
  Found trail = Differing(with, without, Cyan);
  EXPECT_GT(trail.count, 200);
  EXPECT_GE(trail.box[0], lx - 3);
  EXPECT_LE(trail.box[2], rx + 3);
  EXPECT_GE(trail.box[1], ty - 3);
  EXPECT_LE(trail.box[3], by + 3);

  // The smoke: dark grey over its source and above it, not below the
  // source's ground and not across the picture.
  double sx, sy;
  Project(TKD_SMOKE_AT, &sx, &sy);
  Found smoke = Differing(with, without, DarkGrey);
  EXPECT_GT(smoke.count, 100);
  EXPECT_NEAR(smoke.cx, sx, 40.0);
  EXPECT_LT(smoke.cy, sy + 10.0);
  EXPECT_GT(smoke.box[0], sx - 80.0);
  EXPECT_LT(smoke.box[2], sx + 80.0);
  printf("explosion %d at (%.0f, %.0f), trail %d, smoke %d at (%.0f, %.0f)\n", fire.count, fire.cx,
         fire.cy, trail.count, smoke.count, smoke.cx, smoke.cy);
}
