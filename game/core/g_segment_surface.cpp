// Segment tests against a geometry surface: the walk from cell to cell
// along the segment and the faces of each cell.

#include <cmath>
#include <cstring>

#include "g_segment.h"
#include "rx_db_public.h"
#include "rx_geo_public.h"

namespace {

// Faces whose plane the start lies this close to are not met from it.
constexpr float ON_PLANE = 0.00001f;
// A hit this far (relative to the cell's size) outside the cell still
// counts for it: the cell planes and the grid index are rounded apart.
constexpr float CELL_SLACK = 0.0001f;

float dist2(const float *a, const float *b) {
  float dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
  return dx * dx + dy * dy + dz * dz;
}

// The far point of the segment: its end, or the start plus the direction.
void far_point(const float *start, const float *second, int flags, float *end) {
  for (int k = 0; k < 3; k++) end[k] = (flags & SEGMENT_END) ? second[k] : start[k] + second[k];
}

bool obi_among_ancestors(RX_OBI *of, RX_OBI *object) {
  for (int depth = 0; of && depth < 256; depth++) {
    if (of == object) return true;
    RX_OBI *parent = nullptr;
    if (RX_obi_inq_parent(of, &parent) != 0) return false;
    of = parent;
  }
  return false;
}

bool obd_among_ancestors(RX_OBD *of, RX_OBD *definition) {
  for (int depth = 0; of && depth < 256; depth++) {
    if (of == definition) return true;
    RX_OBD *parent = nullptr;
    if (RX_obd_inq_parent(of, &parent) != 0) return false;
    of = parent;
  }
  return false;
}

RX_OBI *child_of_definition(RX_OBI *obi, RX_OBD *definition) {
  RX_OBI *c = nullptr;
  RX_obi_inq_child(obi, &c);
  for (int n = 0; c && n < 100000; n++) {
    RX_OBD *d = nullptr;
    RX_obi_inq_definition(c, &d);
    if (d == definition) return c;
    RX_OBI *next = nullptr;
    if (RX_obi_inq_sibling(c, &next) != 0) return nullptr;
    c = next;
  }
  return nullptr;
}

// Whether a part below the object made the face on the object's surface:
// a loader that hangs one surface on a model's top object for the whole
// tree notes each face's part. The part must not carry the surface itself
// (it is tested on its own then), and its instance must still be under the
// object: the faces of a part that was removed meet nothing.
bool made_by_part_below(const RX_GeoFace *f, RX_OBI *instance, RX_OBD *definition) {
  constexpr int kDepth = 64;
  RX_OBD *chain[kDepth];
  int n = 0;
  for (RX_OBD *d = f->definition; d != definition; n++) {
    if (!d || n == kDepth) return false;
    void *carried = nullptr;
    if (RX_obd_inq_surface(d, &carried) != 0 || carried == f->surface) return false;
    chain[n] = d;
    RX_OBD *parent = nullptr;
    if (RX_obd_inq_parent(d, &parent) != 0) return false;
    d = parent;
  }
  RX_OBI *at = instance;
  while (at && n > 0) at = child_of_definition(at, chain[--n]);
  return at != nullptr;
}

// Whether the tested object owns the face: with parts, the object or its
// definition itself, or a part below it whose face is on its surface;
// without, the object or its definition or any of their ancestors made it.
bool owns(const RX_GeoFace *f, RX_OBI *instance, RX_OBD *definition, int flags) {
  if (instance && f->instance == instance) return true;
  if (definition && f->definition == definition) return true;
  if (flags & SEGMENT_PARTS)
    return instance && definition && f->definition && made_by_part_below(f, instance, definition);
  return (instance && f->instance && obi_among_ancestors(f->instance, instance)) ||
         (definition && f->definition && obd_among_ancestors(f->definition, definition));
}

bool in_cell(const RX_GeoCell *cell, const float *p) {
  float sx = (cell->box[1] - cell->box[0]) * CELL_SLACK, sz = (cell->box[5] - cell->box[4]) * CELL_SLACK;
  return p[0] >= cell->box[0] - sx && p[0] <= cell->box[1] + sx && p[2] >= cell->box[4] - sz &&
         p[2] <= cell->box[5] + sz;
}

bool in_grid(const RX_Geo *g, int row, int column) {
  return row >= 0 && column >= 0 && row < g->rows && column < g->columns;
}

// The first cell of a walk: under the start when it lies within the
// surface's box; else where the segment enters that box (a start above the
// highest face or beside the grid would otherwise end the walk in a cell
// the segment never passes through at a face's height); else under the
// entry into the object's box.
RX_GeoCell *first_cell(RX_Geo *surface, const float *start, const float *second,
                       const float *box_point, int flags, int *row, int *column) {
  RX_GeoCell *cell = nullptr;
  float planes[24], p[3];
  int result = 0;
  RX_box_to_planes(surface->bounds, planes);
  PointInPlanes(start, planes, &result);
  if (result == 2) return CellAt(surface, start[0], start[2], &cell, row, column) == 0 ? cell : nullptr;
  BoxSegmentTest(start, second, planes, flags, p, &result);
  if (result != 0 && CellAt(surface, p[0], p[2], &cell, row, column) == 0) return cell;
  if (box_point && CellAt(surface, box_point[0], box_point[2], &cell, row, column) == 0) return cell;
  return nullptr;
}

}  // namespace

int CellFacesTest(RX_OBI *instance, RX_OBD *definition, RX_Geo *surface, RX_GeoCell *cell,
                  const float *start, const float *second, int flags, RX_GeoFace **face,
                  float *point) {
  if (face) *face = nullptr;
  if (!surface || !cell || !start || !second || !face || !point) return -1;
  const bool segment = (flags & SEGMENT_END) != 0;
  float end[3];
  far_point(start, second, flags, end);
  float best = -1.0f;
  for (RX_GeoFaceRef *ref = cell->head; ref; ref = ref->next) {
    RX_GeoFace *f = ref->face;
    if (!f || !owns(f, instance, definition, flags)) continue;
    // The face's plane with its normal left at full length: the sides of
    // start and end and the crossing parameter do not need it unit, and
    // the closeness of the start is compared in squares.
    const float *v0 = f->v[0], *v1 = f->v[1], *v2 = f->v[2];
    const float a[3] = {v1[0] - v0[0], v1[1] - v0[1], v1[2] - v0[2]};
    const float b[3] = {v2[0] - v1[0], v2[1] - v1[1], v2[2] - v1[2]};
    const float n[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
    const float nn = n[0] * n[0] + n[1] * n[1] + n[2] * n[2];
    if (!(nn > 0.0f)) continue;  // degenerate
    float d0 = n[0] * (start[0] - v0[0]) + n[1] * (start[1] - v0[1]) + n[2] * (start[2] - v0[2]);
    float d1 = n[0] * (end[0] - v0[0]) + n[1] * (end[1] - v0[1]) + n[2] * (end[2] - v0[2]);
    // A start on the plane, or a segment along it, meets nothing. d0 / (d0
    // - d1) is -d0 / (n . (end - start)) without a zero divisor.
    if (d0 == d1 || d0 * d0 < ON_PLANE * ON_PLANE * nn) continue;
    float t = d0 / (d0 - d1);
    if (!(t > 0.0f) || (segment && t > 1.0f) || (best >= 0.0f && !(t < best))) continue;
    float p[3];
    for (int k = 0; k < 3; k++) p[k] = start[k] + t * (end[k] - start[k]);
    if (!in_cell(cell, p)) continue;
    int inside = 0;
    RXP_geo_tri_inq_contains(f, p, &inside);
    if (!inside) continue;
    best = t;
    *face = f;
    std::memcpy(point, p, sizeof p);
  }
  return *face ? 0 : -1;
}

int NextCellOnSegment(RX_Geo *surface, RX_GeoCell *cell, int flags, const float *start,
                      const float *second, int *row, int *column, RX_GeoCell **next,
                      float *point) {
  if (next) *next = nullptr;
  if (!surface || !cell || !start || !second || !row || !column || !next || !point) return -1;
  float planes[24], p[3];
  int result = 0;
  if (CellPlanes(surface, *row, *column, planes) != 0) return -1;
  BoxSegmentTest(start, second, planes, flags, p, &result);
  if (result != 1 || p[1] < cell->box[2] || p[1] > cell->box[3]) return -1;
  // From the current point on: the same segment's rest, or the same ray.
  float rest[3];
  for (int k = 0; k < 3; k++) rest[k] = second[k];
  const float dx = (flags & SEGMENT_END) ? second[0] - start[0] : second[0];
  const float dz = (flags & SEGMENT_END) ? second[2] - start[2] : second[2];
  // Rows run along z and columns along x; the diagonal neighbour is a last
  // resort for an exit through a corner that rounding closed to both.
  static const int kCandidates[4][3][2] = {
      {{1, 0}, {0, 1}, {1, 1}},     // x >= 0, z >= 0
      {{0, 1}, {-1, 0}, {-1, 1}},   // x >= 0, z < 0
      {{0, -1}, {1, 0}, {1, -1}},   // x < 0, z >= 0
      {{0, -1}, {-1, 0}, {-1, -1}}, // x < 0, z < 0
  };
  const int (*cand)[2] = kCandidates[(dx < 0.0f ? 2 : 0) + (dz < 0.0f ? 1 : 0)];
  float best = -1.0f, best_point[3] = {0, 0, 0};
  int best_row = -1, best_column = -1;
  for (int i = 0; i < 3; i++) {
    if (i == 2 && best >= 0.0f) break;
    int r = *row + cand[i][0], c = *column + cand[i][1];
    if (!in_grid(surface, r, c)) continue;
    float q[3];
    int hit = 0;
    CellPlanes(surface, r, c, planes);
    BoxSegmentTest(p, rest, planes, flags, q, &hit);
    if (!hit) continue;
    float d = dist2(q, start);
    if (best < 0.0f || d < best) {
      best = d;
      best_row = r;
      best_column = c;
      std::memcpy(best_point, q, sizeof q);
    }
  }
  if (best < 0.0f) return -1;
  *row = best_row;
  *column = best_column;
  *next = &surface->cells[best_row * surface->columns + best_column];
  std::memcpy(point, best_point, sizeof best_point);
  return 0;
}

int SurfaceSegmentTest(RX_Geo *surface, RX_OBI *object, const float *start, const float *second,
                       const float *box_point, int flags, RX_GeoFace **face, float *distance,
                       float *point) {
  if (face) *face = nullptr;
  if (!surface || !start || !second || !face || !distance || !point) return -1;
  if (!RXI_geo_is_valid(surface) || !surface->cells) return 0;
  RX_OBD *definition = nullptr;
  if (object) RX_obi_inq_definition(object, &definition);
  float end[3];
  far_point(start, second, flags, end);
  const float limit = (flags & SEGMENT_END) ? std::sqrt(dist2(end, start)) : -1.0f;
  int row = 0, column = 0;
  RX_GeoCell *cell = first_cell(surface, start, second, box_point, flags, &row, &column);
  // Each step moves on by a row or a column: the walk is bounded.
  for (int steps = surface->rows + surface->columns + 2; cell && steps > 0; steps--) {
    RX_GeoFace *f = nullptr;
    float p[3];
    if (CellFacesTest(object, definition, surface, cell, start, second, flags, &f, p) == 0) {
      float d = std::sqrt(dist2(p, start));
      if (limit < 0.0f || d <= limit) {
        *face = f;
        *distance = d;
        std::memcpy(point, p, sizeof p);
        return 1;
      }
    }
    RX_GeoCell *next = nullptr;
    float q[3];
    if (NextCellOnSegment(surface, cell, flags, start, second, &row, &column, &next, q) != 0 ||
        next == cell)
      break;
    cell = next;
  }
  return 0;
}
