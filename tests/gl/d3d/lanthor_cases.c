/* Device faults as plain C programs on liblanthor.so: each case runs alone
 * in its own process (the first argument names it) and reads the presented
 * frames back from the frame dump. */
#include "lanthor_c_util.h"

typedef struct {
  HWND window;
  HDC dc;
  HGLRC rc;
} LtSetup;

static LtSetup lt_open(int width, int height) {
  LtSetup s;
  s.window = lt_window(width, height);
  s.dc = GetDC(s.window);
  s.rc = wglCreateContext(s.dc);
  LT_CHECK(s.window && s.dc && s.rc, "window, DC and context");
  LT_CHECK(wglMakeCurrent(s.dc, s.rc) == TRUE, "wglMakeCurrent");
  return s;
}

static void lt_close(LtSetup *s) {
  wglDeleteContext(s->rc);
  ReleaseDC(s->window, s->dc);
  DestroyWindow(s->window);
  d3dRelease();
}

/* A DC of no window: the device cannot be built, so make-current fails and
 * no context is current. */
static void case_no_window_dc(void) {
  HDC dc = GetDC(NULL);
  HGLRC rc = wglCreateContext(dc);
  LT_CHECK(rc != NULL, "context on a DC of no window");
  LT_CHECK(wglMakeCurrent(dc, rc) == FALSE, "make-current refused");
  LT_CHECK(wglGetCurrentContext() == NULL, "no context current");
  glClear(GL_COLOR_BUFFER_BIT); /* ignored without a context */
  LT_CHECK(SwapBuffers(dc) == FALSE, "a swap without a device fails");
  LT_CHECK(wglDeleteContext(rc) == TRUE, "the context is deleted");
}

/* A fresh context has depth test and blending off: a far triangle drawn
 * after a near one covers it, and alpha 0.5 white is plain white. */
static void case_fresh_context(void) {
  LtSetup s = lt_open(64, 48);
  LtFrame f;
  lt_pixel_projection(64, 48);
  glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glColor3f(1.0f, 0.0f, 0.0f);
  lt_rect(0, 0, 32, 48, 0.5f); /* near */
  glColor3f(0.0f, 1.0f, 0.0f);
  lt_rect(0, 0, 32, 48, -0.5f); /* far, drawn later */
  glColor3f(1.0f, 0.0f, 0.0f);
  lt_rect(32, 0, 64, 48, 0.0f);
  glColor4f(1.0f, 1.0f, 1.0f, 0.5f);
  lt_rect(32, 0, 64, 48, 0.0f);
  LT_CHECK(SwapBuffers(s.dc) == TRUE, "swap");
  f = lt_last_frame();
  LT_CHECK(lt_is(lt_at(&f, 10, 20), 0.0f, 1.0f, 0.0f), "the later, far triangle shows");
  LT_CHECK(lt_is(lt_at(&f, 50, 20), 1.0f, 1.0f, 1.0f), "no blending: plain white");
  lt_frame_free(&f);
  lt_close(&s);
}

/* The first make-current sets viewport and scissor box to the window. */
static void case_viewport(void) {
  LtSetup s = lt_open(320, 240);
  GLint vp[4], box[4];
  LtFrame f;
  glGetIntegerv(GL_VIEWPORT, vp);
  glGetIntegerv(GL_SCISSOR_BOX, box);
  LT_CHECK(vp[0] == 0 && vp[1] == 0 && vp[2] == 320 && vp[3] == 240, "viewport is the window");
  LT_CHECK(box[0] == 0 && box[1] == 0 && box[2] == 320 && box[3] == 240, "scissor box is the window");
  glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
  glEnable(GL_SCISSOR_TEST);
  glClear(GL_COLOR_BUFFER_BIT);
  glColor3f(1.0f, 1.0f, 0.0f);
  glBegin(GL_TRIANGLES); /* the whole of [-1, 1] in both directions */
  glVertex2f(-1.0f, -1.0f);
  glVertex2f(1.0f, -1.0f);
  glVertex2f(1.0f, 1.0f);
  glEnd();
  LT_CHECK(SwapBuffers(s.dc) == TRUE, "swap");
  f = lt_last_frame();
  LT_CHECK(f.width == 320 && f.height == 240, "frame of the window's size");
  LT_CHECK(lt_is(lt_at(&f, 318, 1), 1.0f, 1.0f, 0.0f), "bottom-right corner drawn");
  LT_CHECK(lt_is(lt_at(&f, 318, 230), 1.0f, 1.0f, 0.0f), "right edge drawn up to the top");
  LT_CHECK(lt_is(lt_at(&f, 2, 230), 0.0f, 0.0f, 1.0f), "top-left corner cleared");
  lt_frame_free(&f);
  lt_close(&s);
}

/* A frame drawn after a swap without glClear is drawn and presented. */
static void case_draw_after_swap(void) {
  LtSetup s = lt_open(64, 48);
  LtFrame f;
  lt_pixel_projection(64, 48);
  glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  glColor3f(1.0f, 0.0f, 0.0f);
  lt_rect(0, 0, 32, 48, 0.0f);
  LT_CHECK(SwapBuffers(s.dc) == TRUE, "first swap");
  glColor3f(0.0f, 1.0f, 0.0f);
  lt_rect(32, 0, 64, 48, 0.0f);
  LT_CHECK(SwapBuffers(s.dc) == TRUE, "second swap, no clear before it");
  f = lt_last_frame();
  LT_CHECK(f.pixels != NULL, "second frame presented");
  LT_CHECK(lt_is(lt_at(&f, 50, 20), 0.0f, 1.0f, 0.0f), "second frame's triangle");
  lt_frame_free(&f);
  lt_close(&s);
}

/* Bind, then upload, then draw: the device has the new image's handle. */
static void case_bind_upload_draw(void) {
  static const GLubyte blue[4 * 4 * 3] = {
      0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 255,
      0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 255};
  LtSetup s = lt_open(64, 48);
  GLuint name;
  LtFrame f;
  lt_pixel_projection(64, 48);
  glGenTextures(1, &name);
  glBindTexture(GL_TEXTURE_2D, name);
  glTexImage2D(GL_TEXTURE_2D, 0, 3, 4, 4, 0, GL_RGB, GL_UNSIGNED_BYTE, blue);
  glEnable(GL_TEXTURE_2D);
  glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  glColor3f(1.0f, 1.0f, 1.0f);
  glBegin(GL_TRIANGLES);
  glTexCoord2f(0, 0);
  glVertex2f(0, 0);
  glTexCoord2f(1, 0);
  glVertex2f(64, 0);
  glTexCoord2f(1, 1);
  glVertex2f(64, 48);
  glEnd();
  LT_CHECK(glGetError() == GL_NO_ERROR, "no GL error");
  LT_CHECK(SwapBuffers(s.dc) == TRUE, "swap");
  f = lt_last_frame();
  LT_CHECK(lt_is(lt_at(&f, 50, 10), 0.0f, 0.0f, 1.0f), "textured blue");
  lt_frame_free(&f);
  /* A null image is a zero-filled level: black. */
  glTexImage2D(GL_TEXTURE_2D, 0, 3, 4, 4, 0, GL_RGB, GL_UNSIGNED_BYTE, NULL);
  LT_CHECK(glGetError() == GL_NO_ERROR, "null pixels accepted");
  glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  glBegin(GL_TRIANGLES);
  glTexCoord2f(0, 0);
  glVertex2f(0, 0);
  glTexCoord2f(1, 0);
  glVertex2f(64, 0);
  glTexCoord2f(1, 1);
  glVertex2f(64, 48);
  glEnd();
  LT_CHECK(SwapBuffers(s.dc) == TRUE, "swap");
  f = lt_last_frame();
  LT_CHECK(lt_is(lt_at(&f, 50, 10), 0.0f, 0.0f, 0.0f), "zero-filled texture is black");
  lt_frame_free(&f);
  glDeleteTextures(1, &name);
  lt_close(&s);
}

/* Deleting a context twice: the second call finds no such context. */
static void case_double_delete(void) {
  LtSetup s = lt_open(64, 48);
  HGLRC other = wglCreateContext(s.dc);
  LT_CHECK(wglDeleteContext(other) == TRUE, "first delete");
  LT_CHECK(wglDeleteContext(other) == FALSE, "second delete refused");
  LT_CHECK(wglMakeCurrent(s.dc, other) == FALSE, "a deleted context is not made current");
  LT_CHECK(wglGetCurrentContext() == s.rc, "the current context stays");
  LT_CHECK(wglDeleteContext(s.rc) == TRUE, "delete the current one");
  LT_CHECK(wglDeleteContext(s.rc) == FALSE, "and again");
  LT_CHECK(wglGetCurrentContext() == NULL, "none current");
  ReleaseDC(s.window, s.dc);
  DestroyWindow(s.window);
  d3dRelease();
}

/* glBitmap with the depth test on: the points take the raster position's
 * depth, so they show over a farther face and hide behind a nearer one;
 * rows are padded to the unpack alignment in force. */
static void case_bitmap_depth(void) {
  /* 9 x 2: bottom row all set, top row only the first and ninth pixels. */
  static const GLubyte packed1[] = {0xFF, 0x80, 0x80, 0x80};
  static const GLubyte packed4[] = {0xFF, 0x80, 0, 0, 0x80, 0x80, 0, 0};
  LtSetup s = lt_open(64, 48);
  LtFrame f;
  int x;
  lt_pixel_projection(64, 48);
  glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  glColor3f(0.0f, 0.0f, 1.0f);
  lt_rect(0, 0, 64, 24, -0.5f);  /* far face under the first bitmap */
  lt_rect(0, 24, 64, 48, 0.5f);  /* near face over the second */
  glColor3f(1.0f, 1.0f, 0.0f);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glRasterPos3f(4.0f, 4.0f, 0.0f);
  glBitmap(9, 2, 0.0f, 0.0f, 20.0f, 0.0f, packed1);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glBitmap(9, 2, 0.0f, 0.0f, 0.0f, 0.0f, packed4);
  glRasterPos3f(4.0f, 30.0f, 0.0f);
  glBitmap(9, 2, 0.0f, 0.0f, 0.0f, 0.0f, packed4);
  LT_CHECK(glGetError() == GL_NO_ERROR, "no GL error");
  LT_CHECK(SwapBuffers(s.dc) == TRUE, "swap");
  f = lt_last_frame();
  for (x = 0; x < 9; x++) {
    LT_CHECK(lt_is(lt_at(&f, 4 + x, 4), 1.0f, 1.0f, 0.0f), "alignment 1: bottom row over the far face");
    LT_CHECK(lt_is(lt_at(&f, 24 + x, 4), 1.0f, 1.0f, 0.0f), "alignment 4: bottom row");
    LT_CHECK(lt_is(lt_at(&f, 4 + x, 30), 0.0f, 0.0f, 1.0f), "hidden behind the near face");
  }
  for (x = 1; x < 8; x++) {
    LT_CHECK(lt_is(lt_at(&f, 4 + x, 5), 0.0f, 0.0f, 1.0f), "alignment 1: top row gaps");
    LT_CHECK(lt_is(lt_at(&f, 24 + x, 5), 0.0f, 0.0f, 1.0f), "alignment 4: top row gaps");
  }
  LT_CHECK(lt_is(lt_at(&f, 4, 5), 1.0f, 1.0f, 0.0f) && lt_is(lt_at(&f, 12, 5), 1.0f, 1.0f, 0.0f),
           "alignment 1: top row ends");
  LT_CHECK(lt_is(lt_at(&f, 24, 5), 1.0f, 1.0f, 0.0f) && lt_is(lt_at(&f, 32, 5), 1.0f, 1.0f, 0.0f),
           "alignment 4: top row ends");
  LT_CHECK(lt_is(lt_at(&f, 13, 4), 0.0f, 0.0f, 1.0f), "no tenth pixel");
  lt_frame_free(&f);
  lt_close(&s);
}

/* After WM_DESTROY the device is gone: GL calls do nothing harmful and the
 * swap says it failed. */
static void case_after_destroy(void) {
  static const GLubyte bits[] = {0xFF};
  LtSetup s = lt_open(64, 48);
  LT_CHECK(DestroyWindow(s.window) == TRUE, "window destroyed");
  glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glBegin(GL_TRIANGLES);
  glVertex2f(0, 0);
  glVertex2f(1, 0);
  glVertex2f(1, 1);
  glEnd();
  glRasterPos2f(0.0f, 0.0f);
  glBitmap(8, 1, 0, 0, 8, 0, bits);
  LT_CHECK(SwapBuffers(s.dc) == FALSE, "the swap fails");
  LT_CHECK(wglSwapLayerBuffers(s.dc, WGL_SWAP_MAIN_PLANE) == FALSE, "so does the layer swap");
  LT_CHECK(wglDeleteContext(s.rc) == TRUE, "context deleted");
  d3dRelease();
}

/* A clear colour given while the window is inactive is kept. */
static void case_clear_colour_inactive(void) {
  LtSetup s = lt_open(64, 48);
  LtFrame f;
  SendMessageA(s.window, WM_ACTIVATEAPP, 0, 0);
  glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
  SendMessageA(s.window, WM_ACTIVATEAPP, 1, 0);
  glClear(GL_COLOR_BUFFER_BIT);
  LT_CHECK(SwapBuffers(s.dc) == TRUE, "swap");
  f = lt_last_frame();
  LT_CHECK(lt_is(lt_at(&f, 30, 20), 0.0f, 1.0f, 0.0f), "green clear");
  lt_frame_free(&f);
  /* And across a rebuilt device. */
  LT_CHECK(d3dReinit() == 0, "d3dReinit");
  glClear(GL_COLOR_BUFFER_BIT);
  LT_CHECK(SwapBuffers(s.dc) == TRUE, "swap after the rebuild");
  f = lt_last_frame();
  LT_CHECK(f.pixels != NULL, "frame after the rebuild");
  lt_frame_free(&f);
  lt_close(&s);
}

typedef struct {
  const char *name;
  void (*run)(void);
} LtCase;

static const LtCase cases[] = {
    {"no_window_dc", case_no_window_dc},
    {"fresh_context", case_fresh_context},
    {"viewport", case_viewport},
    {"draw_after_swap", case_draw_after_swap},
    {"bind_upload_draw", case_bind_upload_draw},
    {"double_delete", case_double_delete},
    {"bitmap_depth", case_bitmap_depth},
    {"after_destroy", case_after_destroy},
    {"clear_colour_inactive", case_clear_colour_inactive},
};

int main(int argc, char **argv) {
  size_t i;
  if (argc < 2) {
    fprintf(stderr, "usage: lanthor_cases CASE\n");
    return 2;
  }
  for (i = 0; i < sizeof cases / sizeof *cases; i++) {
    if (strcmp(cases[i].name, argv[1]) == 0) {
      lt_start();
      cases[i].run();
      return lt_finish(argv[1]);
    }
  }
  fprintf(stderr, "no case %s\n", argv[1]);
  return 2;
}
