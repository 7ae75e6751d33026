/* A C program that uses lanthor as its OpenGL library, with Debian's
 * <GL/gl.h> and lanthor.h alone: a window of the platform layer, a context
 * bound with wgl, a Gouraud triangle of three colours drawn with glBegin/glEnd, a swap, and
 * the presented frame read back from the frame dump. */
#include "lanthor_c_util.h"

int main(void) {
  HWND window;
  HDC dc;
  HGLRC rc;
  LtFrame f;
  int p;
  lt_start();
  window = lt_window(64, 48);
  dc = GetDC(window);
  LT_CHECK(window != 0 && dc != 0, "window and DC");
  LT_CHECK(WindowFromDC(dc) == window, "the DC's window");
  rc = wglCreateContext(dc);
  LT_CHECK(rc != 0, "wglCreateContext");
  LT_CHECK(wglMakeCurrent(dc, rc) == TRUE, "wglMakeCurrent");
  LT_CHECK(wglGetCurrentContext() == rc, "current context");
  LT_CHECK(wglGetCurrentDC() == dc, "current DC");

  lt_pixel_projection(64, 48);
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
  LT_CHECK(glGetError() == GL_NO_ERROR, "no GL error");
  LT_CHECK(SwapBuffers(dc) == TRUE, "SwapBuffers");
  f = lt_last_frame();
  LT_CHECK(f.width == 64 && f.height == 48, "frame of the client area");
  /* The centre of pixel (22, 17) has weights 0.332 red, 0.330 green,
   * 0.3375 blue: 10.3 of 31, 20.8 of 63 and 10.5 of 31. */
  p = lt_at(&f, 22, 17);
  LT_CHECK(p >= 0 && abs(lt_red(p) - 10) <= 2 && abs(lt_green(p) - 21) <= 3 &&
               abs(lt_blue(p) - 10) <= 2,
           "the middle of the triangle blends its three colours");
  /* Near each corner its own colour leads. */
  p = lt_at(&f, 5, 5);
  LT_CHECK(p >= 0 && lt_red(p) >= 28 && lt_green(p) <= 6 && lt_blue(p) <= 3, "red corner");
  p = lt_at(&f, 56, 5);
  LT_CHECK(p >= 0 && lt_green(p) >= 54 && lt_red(p) <= 4 && lt_blue(p) <= 3, "green corner");
  p = lt_at(&f, 5, 41);
  LT_CHECK(p >= 0 && lt_blue(p) >= 26 && lt_red(p) <= 4 && lt_green(p) <= 6, "blue corner");
  LT_CHECK(lt_is(lt_at(&f, 60, 45), 0.0f, 0.0f, 1.0f), "clear colour outside");
  lt_frame_free(&f);
  LT_CHECK(wglDeleteContext(rc) == TRUE, "wglDeleteContext");
  LT_CHECK(wglGetCurrentContext() == 0, "no context after deletion");
  ReleaseDC(window, dc);
  DestroyWindow(window);
  d3dRelease();
  return lt_finish("lanthor C test");
}
