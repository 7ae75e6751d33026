/* The milestone: a C program on Debian's <GL/gl.h> and lanthor.h, linked
 * with liblanthor.so, opens a window and draws the reference scene (the
 * workload with a string of glBitmaps, then the overlay frame of lines,
 * points, a blended shape, an alpha-tested cut-out and a scissored clear).
 *
 *   lanthor_milestone [--full-screen] [--reference PREFIX]
 *
 * With --reference, each presented frame is compared with PREFIX1.png and
 * PREFIX2.png (the reference player's frames of the same scene): most
 * pixels within a few RGB565 steps, a small share (edges) allowed more. */
#include "krv_scene.h"
#include "lanthor_c_util.h"

/* Share of pixels beyond the step bounds that a frame may have. */
#define LT_EDGE_SHARE 0.01
#define LT_STEPS_RB 3
#define LT_STEPS_G 6

/* The glyph string's box (top-left origin): drawn pixel-exact. */
#define LT_TEXT_X0 16
#define LT_TEXT_X1 200
#define LT_TEXT_Y0 18
#define LT_TEXT_Y1 36

static void compare(const char *reference, const char *what, int text) {
  LtFrame ours = lt_last_frame();
  LtFrame ref;
  png_image image;
  uint8_t *rgb = NULL;
  int i, beyond = 0, worst = 0, text_off = 0;
  char line[200];
  memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, reference)) {
    fprintf(stderr, "cannot read %s\n", reference);
    lt_failures++;
    lt_frame_free(&ours);
    return;
  }
  image.format = PNG_FORMAT_RGB;
  rgb = (uint8_t *)malloc(PNG_IMAGE_SIZE(image));
  png_image_finish_read(&image, NULL, rgb, 0, NULL);
  ref.width = (int)image.width;
  ref.height = (int)image.height;
  LT_CHECK(ours.pixels && ours.width == ref.width && ours.height == ref.height, "frame size");
  if (ours.pixels && ours.width == ref.width && ours.height == ref.height) {
    for (i = 0; i < ref.width * ref.height; i++) {
      int p = ours.pixels[i];
      int dr = abs(lt_red(p) - (rgb[i * 3] * 31 + 127) / 255);
      int dg = abs(lt_green(p) - (rgb[i * 3 + 1] * 63 + 127) / 255);
      int db = abs(lt_blue(p) - (rgb[i * 3 + 2] * 31 + 127) / 255);
      int d = dr > db ? dr : db;
      if (dg / 2 > d) d = dg / 2;
      if (d > worst) worst = d;
      if (dr > LT_STEPS_RB || db > LT_STEPS_RB || dg > LT_STEPS_G) beyond++;
      if (text && d > 0 && i % ref.width >= LT_TEXT_X0 && i % ref.width < LT_TEXT_X1 &&
          i / ref.width >= LT_TEXT_Y0 && i / ref.width < LT_TEXT_Y1)
        text_off++;
    }
    if (text) LT_CHECK(text_off == 0, "the glyph string is pixel-exact");
    printf("%s: %d of %d pixels beyond %d steps (worst %d)\n", what, beyond, ref.width * ref.height,
           LT_STEPS_RB, worst);
    snprintf(line, sizeof line, "%s: at most %.0f%% of the pixels beyond the step bounds", what,
             LT_EDGE_SHARE * 100.0);
    LT_CHECK(beyond <= (int)(LT_EDGE_SHARE * ref.width * ref.height), line);
  }
  free(rgb);
  png_image_free(&image);
  lt_frame_free(&ours);
}

int main(int argc, char **argv) {
  const char *reference = NULL;
  char path[512];
  int i, full_screen = 0;
  HWND window;
  HDC dc;
  HGLRC rc;
  KrvScene scene;
  for (i = 1; i < argc; i++) {
    if (strcmp(argv[i], "--full-screen") == 0) full_screen = 1;
    else if (strcmp(argv[i], "--reference") == 0 && i + 1 < argc) reference = argv[++i];
  }
  lt_start();
  if (full_screen) prlD3dEnvFullScreen(1);
  window = lt_window(640, 480);
  dc = GetDC(window);
  rc = wglCreateContext(dc);
  LT_CHECK(wglMakeCurrent(dc, rc) == TRUE, "wglMakeCurrent");
  krv_scene_init(&scene, KRV_SCENE_GRID, 640, 480);
  krv_scene_frame(&scene);
  krv_scene_text(&scene, "Krovane lanthor 1.1");
  LT_CHECK(glGetError() == GL_NO_ERROR, "no GL error in the workload frame");
  LT_CHECK(SwapBuffers(dc) == TRUE, "first swap");
  if (reference) {
    snprintf(path, sizeof path, "%s1.png", reference);
    compare(path, "workload frame", 1);
  }
  krv_scene_overlay(&scene);
  LT_CHECK(glGetError() == GL_NO_ERROR, "no GL error in the overlay frame");
  LT_CHECK(SwapBuffers(dc) == TRUE, "second swap");
  if (reference) {
    snprintf(path, sizeof path, "%s2.png", reference);
    compare(path, "overlay frame", 0);
  }
  if (getenv("LANTHOR_KEEP_FRAMES")) {
    printf("frames kept in %s\n", lt_dir);
    return lt_failures ? 1 : 0;
  }
  krv_scene_free(&scene);
  wglDeleteContext(rc);
  ReleaseDC(window, dc);
  DestroyWindow(window);
  d3dRelease();
  return lt_finish("lanthor milestone");
}
