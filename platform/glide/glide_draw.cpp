// Drawing entries: triangles, lines, points and polygons (fans).
#include <cstdio>

#include "glide_local.h"

// Passes the Glide drawing calls on to the software rasteriser. An entry logs its arguments, takes
// the current open board, and calls GLD_raster_triangle, GLD_raster_line or GLD_raster_point;
// without an open board, or with a null vertex, nothing is drawn. Lines, points and polygons go
// through shared helpers that take the entry's name for the log, so the plain and antialiased
// forms draw alike. The call is logged before these checks, so a call that draws nothing still
// shows in the log.
static const char *gld_vertex_text(const GrVertex *v, char *buf, size_t n) {
  if (!v) return "null";
  // Fifteen floats at no more than 12 characters each, with separators and braces, come to about
  // 210 characters, so the callers' 400 bytes hold the whole text.
  snprintf(buf, n, "{%g, %g, %g, %g, %g, %g, %g, %g, %g, %g, %g, %g, %g, %g, %g}", v->x, v->y,
           v->z, v->r, v->g, v->b, v->ooz, v->a, v->oow, v->tmuvtx[0].sow, v->tmuvtx[0].tow,
           v->tmuvtx[0].oow, v->tmuvtx[1].sow, v->tmuvtx[1].tow, v->tmuvtx[1].oow);
  return buf;
}

void grDrawTriangle(const GrVertex *a, const GrVertex *b, const GrVertex *c) {
  if (GLD_log_on()) {
    // One buffer per vertex: the log call reads all three texts at once, and a shared buffer would
    // show the same vertex three times. The test above spares the formatting when the log is off.
    char ta[400], tb[400], tc[400];
    GLD_log("grDrawTriangle(%s, %s, %s)", gld_vertex_text(a, ta, sizeof ta),
            gld_vertex_text(b, tb, sizeof tb), gld_vertex_text(c, tc, sizeof tc));
  }
  GLD_board *board = GLD_current_open();
  if (board && a && b && c) GLD_raster_triangle(board, a, b, c);
}

// The three antialias flags go to the log alone; the triangle is rasterised exactly as in
// grDrawTriangle.
void grAADrawTriangle(const GrVertex *a, const GrVertex *b, const GrVertex *c, FxBool ab_antialias,
                      FxBool bc_antialias, FxBool ca_antialias) {
  if (GLD_log_on()) {
    char ta[400], tb[400], tc[400];
    GLD_log("grAADrawTriangle(%s, %s, %s, %d, %d, %d)", gld_vertex_text(a, ta, sizeof ta),
            gld_vertex_text(b, tb, sizeof tb), gld_vertex_text(c, tc, sizeof tc), ab_antialias,
            bc_antialias, ca_antialias);
  }
  GLD_board *board = GLD_current_open();
  if (board && a && b && c) GLD_raster_triangle(board, a, b, c);
}

static void gld_line(const char *name, const GrVertex *v1, const GrVertex *v2) {
  if (GLD_log_on()) {
    char ta[400], tb[400];
    GLD_log("%s(%s, %s)", name, gld_vertex_text(v1, ta, sizeof ta), gld_vertex_text(v2, tb, sizeof tb));
  }
  GLD_board *board = GLD_current_open();
  if (board && v1 && v2) GLD_raster_line(board, v1, v2);
}

void grDrawLine(const GrVertex *v1, const GrVertex *v2) { gld_line("grDrawLine", v1, v2); }
void grAADrawLine(const GrVertex *v1, const GrVertex *v2) { gld_line("grAADrawLine", v1, v2); }

static void gld_point(const char *name, const GrVertex *pt) {
  if (GLD_log_on()) {
    char t[400];
    GLD_log("%s(%s)", name, gld_vertex_text(pt, t, sizeof t));
  }
  GLD_board *board = GLD_current_open();
  if (board && pt) GLD_raster_point(board, pt);
}

void grDrawPoint(const GrVertex *pt) { gld_point("grDrawPoint", pt); }
void grAADrawPoint(const GrVertex *pt) { gld_point("grAADrawPoint", pt); }

// Polygons are drawn as fans from their first vertex.
static void gld_polygon(const char *name, int nverts, const int ilist[], const GrVertex vlist[]) {
  GLD_log("%s(%d, %s, %s)", name, nverts, ilist ? "ptr" : "null", vlist ? "ptr" : "null");
  GLD_board *board = GLD_current_open();
  // A null ilist is valid and means the vertices are taken in order, so it is not tested here.
  // Fewer than three vertices make no triangle.
  if (!board || !vlist || nverts < 3) return;
  for (int k = 2; k < nverts; k++) {
    // Five vertices without a list give (0,1,2), (0,2,3), (0,3,4); a list {7,3,9,4} gives (7,3,9),
    // (7,9,4). The indices are not checked against the size of vlist, which the caller has to get
    // right.
    int i0 = ilist ? ilist[0] : 0, i1 = ilist ? ilist[k - 1] : k - 1, i2 = ilist ? ilist[k] : k;
    GLD_raster_triangle(board, &vlist[i0], &vlist[i1], &vlist[i2]);
  }
}

void grDrawPlanarPolygon(int nverts, const int ilist[], const GrVertex vlist[]) {
  gld_polygon("grDrawPlanarPolygon", nverts, ilist, vlist);
}
void grDrawPlanarPolygonVertexList(int nverts, const GrVertex vlist[]) {
  gld_polygon("grDrawPlanarPolygonVertexList", nverts, nullptr, vlist);
}
void grDrawPolygon(int nverts, const int ilist[], const GrVertex vlist[]) {
  gld_polygon("grDrawPolygon", nverts, ilist, vlist);
}
void grDrawPolygonVertexList(int nverts, const GrVertex vlist[]) {
  gld_polygon("grDrawPolygonVertexList", nverts, nullptr, vlist);
}
void grAADrawPolygon(int nverts, const int ilist[], const GrVertex vlist[]) {
  gld_polygon("grAADrawPolygon", nverts, ilist, vlist);
}
void grAADrawPolygonVertexList(int nverts, const GrVertex vlist[]) {
  gld_polygon("grAADrawPolygonVertexList", nverts, nullptr, vlist);
}
