/* Shared set-up of the C programs that use lanthor as their OpenGL library:
 * a window of the platform layer whose procedure hands messages to the
 * library, a context made current on it, and the presented frames read back
 * from the frame dump (KROVANE_FRAME_DUMP, set to a fresh directory here). */
#ifndef LANTHOR_C_UTIL_H
#define LANTHOR_C_UTIL_H

#include <GL/gl.h>
#include <png.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <dirent.h>
#include <unistd.h>

#include "lanthor.h"

static int lt_failures;
static char lt_dir[256];

#define LT_CHECK(ok, what)                                   \
  do {                                                       \
    if (!(ok)) {                                             \
      fprintf(stderr, "%s:%d: FAILED: %s\n", __FILE__, __LINE__, what); \
      lt_failures++;                                         \
    }                                                        \
  } while (0)

static inline LRESULT lt_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  d3dMsgSet(hwnd, message, wparam, lparam);
  return DefWindowProcA(hwnd, message, wparam, lparam);
}

/* A fresh frame-dump directory for this run. */
static inline void lt_start(void) {
  const char *tmp = getenv("TMPDIR");
  snprintf(lt_dir, sizeof lt_dir, "%s/lanthor_XXXXXX", tmp && *tmp ? tmp : "/tmp");
  if (!mkdtemp(lt_dir)) {
    perror("mkdtemp");
    exit(2);
  }
  setenv("KROVANE_FRAME_DUMP", lt_dir, 1);
}

/* Removes the dumped frames and the directory. */
static inline int lt_finish(const char *name) {
  char cmd[300];
  snprintf(cmd, sizeof cmd, "rm -rf '%s'", lt_dir);
  if (system(cmd) != 0) fprintf(stderr, "could not remove %s\n", lt_dir);
  if (lt_failures) return 1;
  printf("%s passed\n", name);
  return 0;
}

/* A window whose client area is width x height. */
static inline HWND lt_window(int width, int height) {
  static int registered;
  RECT r = {0, 0, width, height};
  if (!registered) {
    WNDCLASSEXA wc;
    memset(&wc, 0, sizeof wc);
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = lt_proc;
    wc.lpszClassName = "lanthor_c";
    if (!RegisterClassExA(&wc)) return NULL;
    registered = 1;
  }
  AdjustWindowRect(&r, WS_OVERLAPPEDWINDOW, FALSE);
  return CreateWindowExA(0, "lanthor_c", "lanthor", WS_OVERLAPPEDWINDOW, 0, 0, r.right - r.left,
                         r.bottom - r.top, NULL, NULL, NULL, NULL);
}

/* A presented frame as RGB565 (from the 8-bit dump), or null. */
typedef struct {
  int width, height;
  uint16_t *pixels;
} LtFrame;

static inline LtFrame lt_frame(int number) {
  LtFrame f = {0, 0, NULL};
  char path[400];
  png_image image;
  uint8_t *rgb;
  int i;
  snprintf(path, sizeof path, "%s/d3d_frame%06d.png", lt_dir, number);
  memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path)) return f;
  image.format = PNG_FORMAT_RGB;
  rgb = (uint8_t *)malloc(PNG_IMAGE_SIZE(image));
  if (!rgb || !png_image_finish_read(&image, NULL, rgb, 0, NULL)) {
    free(rgb);
    png_image_free(&image);
    return f;
  }
  f.width = (int)image.width;
  f.height = (int)image.height;
  f.pixels = (uint16_t *)malloc(sizeof(uint16_t) * (size_t)(f.width * f.height));
  for (i = 0; i < f.width * f.height; i++) {
    int r = (rgb[i * 3] * 31 + 127) / 255, g = (rgb[i * 3 + 1] * 63 + 127) / 255,
        b = (rgb[i * 3 + 2] * 31 + 127) / 255;
    f.pixels[i] = (uint16_t)(r << 11 | g << 5 | b);
  }
  free(rgb);
  return f;
}

/* The newest presented frame (the device presents a cleared frame or two
 * of its own when it starts, so tests read the newest one after a swap). */
static inline LtFrame lt_last_frame(void) {
  DIR *d = opendir(lt_dir);
  struct dirent *e;
  int newest = 0, n;
  while (d && (e = readdir(d)) != NULL)
    if (sscanf(e->d_name, "d3d_frame%d.png", &n) == 1 && n > newest) newest = n;
  if (d) closedir(d);
  return lt_frame(newest);
}

static inline void lt_frame_free(LtFrame *f) {
  free(f->pixels);
  f->pixels = NULL;
}

/* Pixel at GL window coordinates (origin at the bottom left); -1 outside. */
static inline int lt_at(const LtFrame *f, int x, int y) {
  if (!f->pixels || x < 0 || y < 0 || x >= f->width || y >= f->height) return -1;
  return f->pixels[(f->height - 1 - y) * f->width + x];
}

static inline int lt_red(int p) { return (p >> 11) & 31; }
static inline int lt_green(int p) { return (p >> 5) & 63; }
static inline int lt_blue(int p) { return p & 31; }

/* Whether a pixel is the colour given in 0..1 components, within a step. */
static inline int lt_is(int p, float r, float g, float b) {
  int er = (int)(r * 31.0f + 0.5f), eg = (int)(g * 63.0f + 0.5f), eb = (int)(b * 31.0f + 0.5f);
  return p >= 0 && abs(lt_red(p) - er) <= 1 && abs(lt_green(p) - eg) <= 2 &&
         abs(lt_blue(p) - eb) <= 1;
}

/* A pixel-for-pixel projection of the window: GL units are pixels. */
static inline void lt_pixel_projection(int width, int height) {
  glViewport(0, 0, width, height);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0.0, width, 0.0, height, -1.0, 1.0);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
}

static inline void lt_rect(float x0, float y0, float x1, float y1, float z) {
  glBegin(GL_TRIANGLES);
  glVertex3f(x0, y0, z);
  glVertex3f(x1, y0, z);
  glVertex3f(x1, y1, z);
  glVertex3f(x0, y0, z);
  glVertex3f(x1, y1, z);
  glVertex3f(x0, y1, z);
  glEnd();
}

#endif
