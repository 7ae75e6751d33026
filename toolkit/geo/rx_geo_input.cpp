// Polygon input: the loaders give a surface one polygon at a time, vertex by
// vertex; the end of a polygon turns it into faces.

#include <cmath>
#include <cstring>

#include "r_public.h"
#include "rx_geo_local.h"

namespace {

// Gives the pending polygon's vertex nodes back to the free list.
void rxp_geo_recycle_pending(RX_Geo *s) {
  if (s->pending.positions) {
    s->pending_last->next = s->free_vertices;
    s->free_vertices = s->pending.positions;
  }
  s->pending.positions = nullptr;
  s->pending_last = nullptr;
  s->pending.vertex_count = 0;
}

// The pending polygon's bounds enter the surface's bounds and extent sums.
void rxp_geo_add_bounds(RX_Geo *s) {
  const float *pb = s->polygon_bounds;
  if (s->face_count == 0) {
    for (int a = 0; a < 3; a++) {
      float lo = pb[2 * a], hi = pb[2 * a + 1];
      s->extent_sums[a] = hi - lo;
      // A flat axis gets a little depth so that the grid has a size.
      if (hi - lo == 0.0f) {
        lo -= 0.0001f;
        hi += 0.0001f;
      }
      s->bounds[2 * a] = lo;
      s->bounds[2 * a + 1] = hi;
    }
    return;
  }
  for (int a = 0; a < 3; a++) {
    s->bounds[2 * a] = std::fmin(s->bounds[2 * a], pb[2 * a]);
    s->bounds[2 * a + 1] = std::fmax(s->bounds[2 * a + 1], pb[2 * a + 1]);
    s->extent_sums[a] += pb[2 * a + 1] - pb[2 * a];
  }
}

void rxp_geo_add_face(RX_Geo *s, const RX_PolyNode3 *a) {
  RX_GeoFace *f = RXP_geo_face_create(s);
  for (int i = 0; i < 3; i++, a = a->next) memcpy(f->v[i], a->v, sizeof(f->v[i]));
  f->name_record = s->pending.name_record;
  f->definition = s->definition;
  f->instance = s->instance;
  f->surface = s;
  f->next = nullptr;
  if (s->last_face)
    s->last_face->next = f;
  else
    s->faces = f;
  s->last_face = f;
  s->face_count++;
}

}  // namespace

int RXI_geo_begin(RX_Geo *surface) {
  if (!RXP_geo_check(surface)) return -1;
  surface->generated = 0;
  rxp_geo_recycle_pending(surface);  // a polygon never ended is dropped
  surface->pending.name_record = surface->name_record;
  return 0;
}

int RXI_geo_add_face(RX_Geo *surface, const float *point) {
  return RXI_geo_add_vertex(surface, point);
}

int RXI_geo_add_vertex(RX_Geo *surface, const float *point) {
  if (!RXP_geo_check(surface) || !point) return -1;
  // A broken model may carry NaN or infinite coordinates; they would make
  // the bounds and the grid meaningless, so such a vertex is refused.
  if (!std::isfinite(point[0]) || !std::isfinite(point[1]) || !std::isfinite(point[2])) return -1;
  RX_PolyNode3 *n = surface->free_vertices;
  if (n)
    surface->free_vertices = n->next;
  else
    n = static_cast<RX_PolyNode3 *>(R_malloc(sizeof(RX_PolyNode3)));
  memcpy(n->v, point, sizeof(n->v));
  n->next = nullptr;
  float *pb = surface->polygon_bounds;
  if (!surface->pending.positions) {
    surface->pending.positions = n;
    for (int a = 0; a < 3; a++) pb[2 * a] = pb[2 * a + 1] = point[a];
  } else {
    surface->pending_last->next = n;
    for (int a = 0; a < 3; a++) {
      pb[2 * a] = std::fmin(pb[2 * a], point[a]);
      pb[2 * a + 1] = std::fmax(pb[2 * a + 1], point[a]);
    }
  }
  surface->pending_last = n;
  surface->pending.vertex_count++;
  return 0;
}

int RXI_geo_end(RX_Geo *surface) {
  if (!RXP_geo_check(surface)) return -1;
  RX_Geo *s = surface;
  int n = s->pending.vertex_count;
  if (n >= 3) {
    rxp_geo_add_bounds(s);
    if (n == 3) {
      rxp_geo_add_face(s, s->pending.positions);
    } else {
      RX_Polygon *pieces = poly_decompose_polygon(&s->pending);
      RX_Polygon *tris = poly_split_halves(pieces);
      for (RX_Polygon *p = tris; p; p = p->next)
        if (p->vertex_count > 2) rxp_geo_add_face(s, p->positions);
      poly_polygon_list_free(tris);
      poly_polygon_list_free(pieces);
    }
  }
  rxp_geo_recycle_pending(s);
  s->generated = 0;
  return 0;
}
