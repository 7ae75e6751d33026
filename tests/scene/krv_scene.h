/* The reference scene in plain C on OpenGL 1.1: a lit, textured, fogged
 * terrain with a ring of 64 cubes from display lists (the reference
 * workload, at 640x480), a string of glBitmap glyphs, and an overlay frame
 * of lines, points, a blended shape, an alpha-tested cut-out and a
 * scissored clear. The same source draws on our library, on the Glide
 * path and, in the reference player, on OSMesa. Mip levels are given with
 * glTexImage2D, so no GLU is needed. */
#ifndef KRV_SCENE_H
#define KRV_SCENE_H

#ifdef __cplusplus
extern "C" {
#endif

typedef struct KrvScene {
  int grid;               /* terrain cells along each side */
  int width, height;      /* the window */
  unsigned terrain, cube; /* display lists */
  unsigned ground, cutout; /* texture names */
  unsigned glyphs;        /* first of 128 glyph lists */
} KrvScene;

/* Makes the textures and lists and sets the lasting state. The default
 * grid is KRV_SCENE_GRID. */
#define KRV_SCENE_GRID 95
void krv_scene_init(KrvScene *s, int grid, int width, int height);
/* Triangles one workload frame sends. */
long krv_scene_triangles(const KrvScene *s);
/* One frame of the reference workload: clear, terrain, cubes. */
void krv_scene_frame(const KrvScene *s);
/* A string of glBitmap glyphs over the frame, depth test on. */
void krv_scene_text(const KrvScene *s, const char *text);
/* The second frame: lines, points, a blended shape, an alpha-tested
 * cut-out and a scissored clear. */
void krv_scene_overlay(const KrvScene *s);
/* Deletes the lists and textures. */
void krv_scene_free(KrvScene *s);

#ifdef __cplusplus
}
#endif

#endif
