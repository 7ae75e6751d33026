/* A C program that uses lanthor as its OpenGL library: a window of the
 * platform layer, a context bound with wgl, a Gouraud triangle drawn with
 * glBegin/glEnd, a swap, and the pixels read back through the test hooks. */
#include <GL/gl.h>
#include <stdio.h>

typedef void *HDC;
typedef void *HGLRC;
HGLRC wglCreateContext(HDC dc);
int wglMakeCurrent(HDC dc, HGLRC context);
int wglDeleteContext(HGLRC context);
HGLRC wglGetCurrentContext(void);
int SwapBuffers(HDC dc);
void *lanthor_test_create_window(int width, int height);
void *lanthor_test_get_dc(void *window);
int lanthor_test_pixel(int which, int x, int y);

static int failures;
static void check(int ok, const char *what) {
  if (!ok) {
    fprintf(stderr, "FAILED: %s\n", what);
    failures++;
  }
}

static int red(int p) { return (p >> 11) & 31; }
static int green(int p) { return (p >> 5) & 63; }
static int blue(int p) { return p & 31; }
static int near(int got, int want, int slack) { return got >= want - slack && got <= want + slack; }

int main(void) {
  void *window = lanthor_test_create_window(64, 48);
  HDC dc = lanthor_test_get_dc(window);
  HGLRC rc;
  int inside, outside, front, corner;
  check(window != 0 && dc != 0, "window and DC");
  rc = wglCreateContext(dc);
  check(rc != 0, "wglCreateContext");
  check(wglMakeCurrent(dc, rc) == 1, "wglMakeCurrent");
  check(wglGetCurrentContext() == rc, "current context");

  glViewport(0, 0, 64, 48);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0.0, 64.0, 0.0, 48.0, -1.0, 1.0);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glShadeModel(GL_SMOOTH);
  glBegin(GL_TRIANGLES);
  glColor3f(1.0f, 0.0f, 0.0f);
  glVertex2f(4.0f, 4.0f);
  glColor3f(0.0f, 1.0f, 0.0f);
  glVertex2f(60.0f, 4.0f);
  glColor3f(0.0f, 0.0f, 1.0f);
  glVertex2f(4.0f, 44.0f);
  glEnd();
  check(glGetError() == GL_NO_ERROR, "no GL error");

  /* GL's y runs up, the surface's down: GL (x, y) is row 48-1-y. The centre
   * of pixel (22, 17) has weights 0.332 red, 0.330 green, 0.3375 blue:
   * 10.3 of 31, 20.8 of 63 and 10.5 of 31. */
  inside = lanthor_test_pixel(0, 22, 48 - 1 - 17);
  check(inside >= 0 && near(red(inside), 10, 2) && near(green(inside), 21, 3) && near(blue(inside), 10, 2),
        "the middle of the triangle blends its three colours");
  /* Near each corner its own colour leads. */
  corner = lanthor_test_pixel(0, 5, 48 - 1 - 5);
  check(corner >= 0 && red(corner) >= 28 && green(corner) <= 6 && blue(corner) <= 3, "red corner");
  corner = lanthor_test_pixel(0, 56, 48 - 1 - 5);
  check(corner >= 0 && green(corner) >= 54 && red(corner) <= 4 && blue(corner) <= 3, "green corner");
  corner = lanthor_test_pixel(0, 5, 48 - 1 - 41);
  check(corner >= 0 && blue(corner) >= 26 && red(corner) <= 4 && green(corner) <= 6, "blue corner");
  outside = lanthor_test_pixel(0, 60, 2);
  check(outside >= 0 && red(outside) == 0 && blue(outside) == 31, "clear colour outside");
  check(SwapBuffers(dc) == 1, "SwapBuffers");
  front = lanthor_test_pixel(1, 22, 48 - 1 - 17);
  check(front == inside, "presented frame on the screen");
  check(wglDeleteContext(rc) == 1, "wglDeleteContext");
  check(wglGetCurrentContext() == 0, "no context after deletion");
  if (failures) return 1;
  printf("lanthor C test passed\n");
  return 0;
}
