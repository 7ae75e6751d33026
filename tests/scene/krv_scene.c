/* The reference scene (see krv_scene.h). */
#include "krv_scene.h"

#include <GL/gl.h>
#include <math.h>
#include <stdlib.h>
#include <string.h>

/* Draws a fixed OpenGL 1.1 test scene: hilly ground with a ring of cubes, bitmap text on top, and
   a separate 2D overlay frame. krv_scene_init must run first with a GL context current; it stores
   texture and display-list names in KrvScene, and the drawing calls replay them. Those calls also
   share the GL state set there, so text and overlay go through krv_pixel_begin and krv_pixel_end
   to put lighting, fog, culling and both matrices back. The height function here feeds both the
   terrain's vertices and its normals. */
static float krv_height(float x, float z) { return 3.0f * sinf(x * 0.07f) * cosf(z * 0.05f); }

/* A checker of 8-texel squares, and every mip level below it by a 2x2 box. */
static void krv_ground_texture(void) {
  int size = 64, level = 0, x, y;
  unsigned char *img = (unsigned char *)malloc(64 * 64 * 3), *next;
  for (y = 0; y < 64; y++)
    for (x = 0; x < 64; x++) {
      unsigned char *p = img + (y * 64 + x) * 3;
      int on = ((x / 8) + (y / 8)) & 1;
      p[0] = (unsigned char)(on ? 90 : 120);
      p[1] = (unsigned char)(on ? 150 : 180);
      p[2] = (unsigned char)(on ? 70 : 90);
    }
  /* RGB rows of the 2x2 and 1x1 levels are 6 and 3 bytes long; the default alignment of 4 would
     make GL expect padded rows. */
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  /* Uploads levels 0 to 6, sizes 64 down to 1. The mipmapped minifying filter needs the chain
     complete, or GL draws as if texturing were off. */
  for (;;) {
    glTexImage2D(GL_TEXTURE_2D, level, 3, size, size, 0, GL_RGB, GL_UNSIGNED_BYTE, img);
    if (size == 1) break;
    next = (unsigned char *)malloc((size_t)(size / 2) * (size_t)(size / 2) * 3);
    for (y = 0; y < size / 2; y++)
      for (x = 0; x < size / 2; x++) {
        int c;
        for (c = 0; c < 3; c++) {
          int sum = img[((2 * y) * size + 2 * x) * 3 + c] + img[((2 * y) * size + 2 * x + 1) * 3 + c] +
                    img[((2 * y + 1) * size + 2 * x) * 3 + c] +
                    img[((2 * y + 1) * size + 2 * x + 1) * 3 + c];
          /* The 2 rounds to nearest. At level 4 a box covers two texels of each colour, so red is
             (2 * 90 + 2 * 120 + 2) / 4 = 105. */
          next[(y * (size / 2) + x) * 3 + c] = (unsigned char)((sum + 2) / 4);
        }
      }
    free(img);
    img = next;
    size /= 2;
    level++;
  }
  free(img);
}

/* A 16x16 disc, opaque inside and clear outside, for the alpha test. */
static void krv_cutout_texture(void) {
  unsigned char img[16 * 16 * 4];
  int x, y;
  for (y = 0; y < 16; y++)
    for (x = 0; x < 16; x++) {
      unsigned char *p = img + (y * 16 + x) * 4;
      /* 7.5 is the middle of texels 0 to 15, and the radius is 6. On row 7, texel 2 gives 30.25 +
         0.25 and is opaque, while texel 1 gives 42.25 + 0.25 and is clear. */
      float dx = (float)x - 7.5f, dy = (float)y - 7.5f;
      p[0] = 250;
      p[1] = (unsigned char)(x * 16);
      p[2] = (unsigned char)(y * 16);
      p[3] = (unsigned char)(dx * dx + dy * dy < 36.0f ? 255 : 0);
    }
  glTexImage2D(GL_TEXTURE_2D, 0, 4, 16, 16, 0, GL_RGBA, GL_UNSIGNED_BYTE, img);
}

/* Compiles n strips of 2 * n triangles, spanning x from -100 to 100 and z from 0 to -200. n must
   be positive, as it divides the size; krv_scene_init sees to that. */
static unsigned krv_build_terrain(int n) {
  unsigned list = glGenLists(1);
  const float white[4] = {1, 1, 1, 1};
  float size = 200.0f, cell = size / (float)n;
  int i, j, k;
  glNewList(list, GL_COMPILE);
  /* Material is GL state that outlives a list, so without this the ground would take the cubes'
     red from the previous frame. */
  glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, white);
  for (j = 0; j < n; j++) {
    glBegin(GL_TRIANGLE_STRIP);
    for (i = 0; i <= n; i++) {
      /* Far edge first, then near, which makes the triangles counter-clockwise seen from above.
         The other order would have them culled. */
      for (k = 1; k >= 0; k--) {
        float x = -size / 2 + (float)i * cell, z = -(float)(j + k) * cell;
        float y = krv_height(x, z);
        /* The samples lie one unit apart, so the difference is the slope itself. At x = z = 0, dx
           is about 0.21 and dz is 0, giving a normal near (-0.21, 0.98, 0). */
        float dx = krv_height(x + 0.5f, z) - krv_height(x - 0.5f, z);
        float dz = krv_height(x, z + 0.5f) - krv_height(x, z - 0.5f);
        float len = sqrtf(dx * dx + 1 + dz * dz);
        glNormal3f(-dx / len, 1 / len, -dz / len);
        glTexCoord2f(x * 0.1f, z * 0.1f);
        glVertex3f(x, y, z);
      }
    }
    glEnd();
  }
  glEndList();
  return list;
}

static unsigned krv_build_cube(void) {
  static const float f[6][3] = {{0, 0, 1}, {0, 0, -1}, {1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}};
  static const float s[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
  const float red[4] = {0.9f, 0.3f, 0.2f, 1.0f};
  unsigned list = glGenLists(1);
  int i, c;
  glNewList(list, GL_COMPILE);
  glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, red);
  glBegin(GL_QUADS);
  for (i = 0; i < 6; i++) {
    const float *n = f[i];
    float a[3], b[3];
    glNormal3fv(n);
    /* Two axes across the face, corners counter-clockwise seen from outside. */
    if (n[0] != 0) {
      /* In each branch a cross b equals n, which gives the winding that culling needs. For n =
         (1,0,0), a = (0,0,-1) and b = (0,1,0). */
      a[0] = 0; a[1] = 0; a[2] = -n[0]; b[0] = 0; b[1] = 1; b[2] = 0;
    } else if (n[1] != 0) {
      a[0] = 1; a[1] = 0; a[2] = 0; b[0] = 0; b[1] = 0; b[2] = -n[1];
    } else {
      a[0] = n[2]; a[1] = 0; a[2] = 0; b[0] = 0; b[1] = 1; b[2] = 0;
    }
    for (c = 0; c < 4; c++)
      glVertex3f(n[0] + s[c][0] * a[0] + s[c][1] * b[0], n[1] + s[c][0] * a[1] + s[c][1] * b[1],
                 n[2] + s[c][0] * a[2] + s[c][1] * b[2]);
  }
  glEnd();
  glEndList();
  return list;
}

/* 8x10 glyphs made from each character's code: a frame with a pattern in
 * it, so that every glyph differs and every bit position is exercised. */
static void krv_build_glyphs(unsigned base) {
  int c, r;
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  for (c = 0; c < 128; c++) {
    unsigned char rows[10];
    for (r = 0; r < 10; r++) {
      /* The mask leaves out the outermost columns, and 0x42 adds the frame's two sides. For 'A'
         (65) in row 1, 65 * 37 + 11 = 2416, masked to 0x70, gives a row of 0x72. */
      unsigned v = (unsigned)(c * 37 + r * 11) & 0x7Eu;
      rows[r] = (unsigned char)(r == 0 || r == 9 ? 0x7E : (0x42 | v));
    }
    if (c == ' ') memset(rows, 0, sizeof rows);
    glNewList(base + (unsigned)c, GL_COMPILE);
    /* Two rows hang below the raster position, and the advance of 9 leaves a blank column between
       glyphs. A space draws nothing but still advances. */
    glBitmap(8, 10, 0.0f, 2.0f, 9.0f, 0.0f, rows);
    glEndList();
  }
}

void krv_scene_init(KrvScene *s, int grid, int width, int height) {
  const float pos[4] = {0.3f, 1.0f, 0.5f, 0.0f};
  const float fog[4] = {0.6f, 0.7f, 0.8f, 1.0f};
  memset(s, 0, sizeof *s);
  s->grid = grid > 0 ? grid : KRV_SCENE_GRID;
  s->width = width;
  s->height = height;
  glGenTextures(1, &s->ground);
  glBindTexture(GL_TEXTURE_2D, s->ground);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  krv_ground_texture();
  glGenTextures(1, &s->cutout);
  glBindTexture(GL_TEXTURE_2D, s->cutout);
  /* This texture has a single level, so the default mipmapped filter would leave it incomplete. */
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  krv_cutout_texture();
  glBindTexture(GL_TEXTURE_2D, s->ground);
  s->terrain = krv_build_terrain(s->grid);
  s->cube = krv_build_cube();
  s->glyphs = glGenLists(128);
  krv_build_glyphs(s->glyphs);
  glViewport(0, 0, width, height);
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_CULL_FACE);
  glEnable(GL_LIGHTING);
  glEnable(GL_LIGHT0);
  /* GL transforms the position by the modelview matrix current at this call, so the later camera
     tilt does not turn the light. A w of 0 makes it a direction. */
  glLightfv(GL_LIGHT0, GL_POSITION, pos);
  glFogi(GL_FOG_MODE, GL_LINEAR);
  glFogf(GL_FOG_START, 40.0f);
  /* Fog is complete at 190, before the far plane at 200, and matches the clear colour, so the
     ground fades out before it is clipped. */
  glFogf(GL_FOG_END, 190.0f);
  glFogfv(GL_FOG_COLOR, fog);
  glEnable(GL_FOG);
  glClearColor(0.6f, 0.7f, 0.8f, 1.0f);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glFrustum(-0.8, 0.8, -0.6, 0.6, 1.0, 200.0);
  /* krv_scene_frame loads its matrix without choosing a mode, so modelview must stay current. */
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
}

long krv_scene_triangles(const KrvScene *s) {
  /* A cube is 6 quads, or 12 triangles. With the default grid of 95 this is 18050 + 768 = 18818. */
  return 2L * s->grid * s->grid + 64L * 12L;
}

void krv_scene_frame(const KrvScene *s) {
  int k;
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glLoadIdentity();
  glRotatef(10.0f, 1.0f, 0.0f, 0.0f);
  glTranslatef(0.0f, -8.0f, 0.0f);
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, s->ground);
  glCallList(s->terrain);
  /* The cube list sends no texture coordinates; with texturing on, it would be drawn with the
     terrain's last one. */
  glDisable(GL_TEXTURE_2D);
  for (k = 0; k < 64; k++) {
    /* Steps evenly round a circle centred at z = -60: k = 0 stands at (30, 5, -60) and k = 16 at
       (0, 5, -30). */
    float a = (float)k * 6.2831853f / 64.0f;
    glPushMatrix();
    glTranslatef(30.0f * cosf(a), 5.0f, -60.0f + 30.0f * sinf(a));
    glCallList(s->cube);
    glPopMatrix();
  }
}

/* A pixel projection for the overlay, the scene's own kept on the stacks. */
static void krv_pixel_begin(const KrvScene *s) {
  /* GL guarantees just two projection stack entries, so begin and end must pair up and not nest. */
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  glOrtho(0.0, (double)s->width, 0.0, (double)s->height, -1.0, 1.0);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  glDisable(GL_LIGHTING);
  glDisable(GL_FOG);
  glDisable(GL_CULL_FACE);
}

static void krv_pixel_end(void) {
  /* Turns these on without looking at their earlier state, relying on krv_scene_init having
     enabled all three. */
  glEnable(GL_CULL_FACE);
  glEnable(GL_FOG);
  glEnable(GL_LIGHTING);
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
}

void krv_scene_text(const KrvScene *s, const char *text) {
  krv_pixel_begin(s);
  /* The raster position latches the current colour, so the colour has to be set before it. */
  glColor3f(1.0f, 1.0f, 0.2f);
  glRasterPos3f(20.5f, (float)s->height - 30.5f, 0.5f);
  glListBase(s->glyphs);
  /* Each byte is added to the list base, so 'A' runs list glyphs + 65. Lists exist for codes 0 to
     127. */
  glCallLists((GLsizei)strlen(text), GL_UNSIGNED_BYTE, text);
  glListBase(0);
  krv_pixel_end();
}

void krv_scene_overlay(const KrvScene *s) {
  int i;
  float w = (float)s->width, h = (float)s->height;
  krv_pixel_begin(s);
  glDisable(GL_DEPTH_TEST);
  glClearColor(0.1f, 0.1f, 0.15f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  /* Lines: a fan of colours from the lower-left quarter's centre. */
  glBegin(GL_LINES);
  for (i = 0; i < 16; i++) {
    float a = (float)i * 6.2831853f / 16.0f;
    glColor3f(1.0f, (float)i / 15.0f, 0.2f);
    glVertex2f(w * 0.25f, h * 0.25f);
    glColor3f(0.2f, 0.5f, 1.0f);
    glVertex2f(w * 0.25f + cosf(a) * h * 0.2f, h * 0.25f + sinf(a) * h * 0.2f);
  }
  glEnd();
  /* Points: a grid in the lower-right quarter. */
  glBegin(GL_POINTS);
  for (i = 0; i < 100; i++) {
    glColor3f((float)(i % 10) / 9.0f, (float)(i / 10) / 9.0f, 1.0f);
    /* The half pixel puts points on pixel centres. At 640x480 the first is at (384.5, 48.5), and
       its neighbours are 8 pixels away. */
    glVertex2f(w * 0.6f + (float)(i % 10) * 8.0f + 0.5f, h * 0.1f + (float)(i / 10) * 8.0f + 0.5f);
  }
  glEnd();
  /* A blended shape over a stripe. */
  glColor3f(0.9f, 0.9f, 0.9f);
  /* Drawn before blending starts, so that the translucent triangle has something besides the
     background to mix with. */
  glRectf(w * 0.05f, h * 0.62f, w * 0.45f, h * 0.68f);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glBegin(GL_TRIANGLES);
  glColor4f(1.0f, 0.0f, 0.0f, 0.25f);
  glVertex2f(w * 0.05f, h * 0.55f);
  glColor4f(0.0f, 1.0f, 0.0f, 0.5f);
  glVertex2f(w * 0.45f, h * 0.55f);
  glColor4f(0.0f, 0.0f, 1.0f, 0.75f);
  glVertex2f(w * 0.25f, h * 0.9f);
  glEnd();
  glDisable(GL_BLEND);
  /* An alpha-tested cut-out: a textured square whose clear texels go. */
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, s->cutout);
  glEnable(GL_ALPHA_TEST);
  glAlphaFunc(GL_GREATER, 0.5f);
  glColor3f(1.0f, 1.0f, 1.0f);
  glBegin(GL_QUADS);
  glTexCoord2f(0.0f, 0.0f);
  glVertex2f(w * 0.6f, h * 0.55f);
  glTexCoord2f(1.0f, 0.0f);
  glVertex2f(w * 0.6f + 128.0f, h * 0.55f);
  glTexCoord2f(1.0f, 1.0f);
  glVertex2f(w * 0.6f + 128.0f, h * 0.55f + 128.0f);
  glTexCoord2f(0.0f, 1.0f);
  glVertex2f(w * 0.6f, h * 0.55f + 128.0f);
  glEnd();
  glDisable(GL_ALPHA_TEST);
  glDisable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, s->ground);
  /* A scissored clear in the middle. */
  glEnable(GL_SCISSOR_TEST);
  /* The scissor box limits glClear, which the viewport does not. At 640x480 it starts at (300,
     225). */
  glScissor(s->width / 2 - 20, s->height / 2 - 15, 40, 30);
  glClearColor(1.0f, 0.5f, 0.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  glDisable(GL_SCISSOR_TEST);
  /* Puts back the sky colour from krv_scene_init, which krv_scene_frame clears with but does not
     set. */
  glClearColor(0.6f, 0.7f, 0.8f, 1.0f);
  glEnable(GL_DEPTH_TEST);
  krv_pixel_end();
}

/* Needs the same GL context current. The names stay in the struct, so it must be initialised again
   before drawing. */
void krv_scene_free(KrvScene *s) {
  glDeleteLists(s->terrain, 1);
  glDeleteLists(s->cube, 1);
  glDeleteLists(s->glyphs, 128);
  glDeleteTextures(1, &s->ground);
  glDeleteTextures(1, &s->cutout);
}
