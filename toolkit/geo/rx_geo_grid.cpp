// The cell array: a grid over the surface's x/z extent whose cells list the
// faces that overlap them, sized from the mean face size.

#include <cmath>
#include <cstdio>
#include <cstring>

#include "r_public.h"
#include "rx_geo_local.h"

namespace {

// Rounds a bound outward to a float with 8 explicit mantissa bits, so that
// the grid's sides are round numbers a little outside the geometry.
float rxp_geo_widen(float v, bool up) {
  uint32_t bits;
  memcpy(&bits, &v, sizeof(bits));
  const uint32_t low = (1u << 15) - 1;
  if ((bits & low) == 0) return v;
  bool negative = (bits >> 31) != 0;
  bits &= ~low;  // toward zero
  if (up != negative) bits += 1u << 15;  // away from zero
  float w;
  memcpy(&w, &bits, sizeof(w));
  return std::isfinite(w) ? w : v;
}

RX_GeoFaceRef *rxp_geo_ref_make(RX_Geo *s) {
  RX_GeoRefChunk *c = s->ref_chunks;
  if (!c || c->used == c->capacity) {
    int32_t cap = c ? c->capacity * 2 : 1024;
    if (cap > 262144) cap = 262144;
    size_t bytes = offsetof(RX_GeoRefChunk, refs) + size_t(cap) * sizeof(RX_GeoFaceRef);
    RX_GeoRefChunk *n = static_cast<RX_GeoRefChunk *>(R_malloc(bytes));
    n->capacity = cap;
    n->used = 0;
    n->next = c;
    s->ref_chunks = c = n;
  }
  return &c->refs[c->used++];
}

// Point (x, z) in the triangle's projection, edges included, either winding.
bool rxp_geo_tri_has_point(const RX_GeoFace *f, double x, double z) {
  double x0 = f->v[0][0], z0 = f->v[0][2], x1 = f->v[1][0], z1 = f->v[1][2];
  double x2 = f->v[2][0], z2 = f->v[2][2];
  double e0 = (x1 - x0) * (z - z0) - (z1 - z0) * (x - x0);
  double e1 = (x2 - x1) * (z - z1) - (z2 - z1) * (x - x1);
  double e2 = (x0 - x2) * (z - z2) - (z0 - z2) * (x - x2);
  return (e0 >= 0 && e1 >= 0 && e2 >= 0) || (e0 <= 0 && e1 <= 0 && e2 <= 0);
}

// Segments a-b and c-d (x/z) meet with both parameters in [0, 1]; parallel
// segments never meet.
bool rxp_geo_segments_meet(double ax, double az, double bx, double bz, double cx, double cz,
                           double dx, double dz) {
  double rx = bx - ax, rz = bz - az, sx = dx - cx, sz = dz - cz;
  double den = rx * sz - rz * sx;
  if (den == 0.0) return false;
  double t = ((cx - ax) * sz - (cz - az) * sx) / den;
  double u = ((cx - ax) * rz - (cz - az) * rx) / den;
  return t >= 0.0 && t <= 1.0 && u >= 0.0 && u <= 1.0;
}

bool rxp_geo_face_overlaps(const RX_GeoFace *f, double x0, double x1, double z0, double z1) {
  for (int i = 0; i < 3; i++) {
    double x = f->v[i][0], z = f->v[i][2];
    if (x >= x0 && x <= x1 && z >= z0 && z <= z1) return true;
  }
  const double cx[4] = {x0, x1, x1, x0}, cz[4] = {z0, z0, z1, z1};
  // A degenerate projection (two vertices on one x/z spot) contains no
  // corner; its edges still count below.
  bool flat = false;
  for (int i = 0; i < 3; i++) {
    const float *a = f->v[i], *b = f->v[(i + 1) % 3];
    if (a[0] == b[0] && a[2] == b[2]) flat = true;
  }
  if (!flat)
    for (int k = 0; k < 4; k++)
      if (rxp_geo_tri_has_point(f, cx[k], cz[k])) return true;
  for (int i = 0; i < 3; i++) {
    const float *a = f->v[i], *b = f->v[(i + 1) % 3];
    for (int k = 0; k < 4; k++)
      if (rxp_geo_segments_meet(a[0], a[2], b[0], b[2], cx[k], cz[k], cx[(k + 1) % 4],
                                cz[(k + 1) % 4]))
        return true;
  }
  return false;
}

void rxp_geo_set_plane(float *p, float a, float b, float c, float d) {
  p[0] = a;
  p[1] = b;
  p[2] = c;
  p[3] = d;
}

// Grid size from the mean face size, limited in aspect and in bytes.
void rxp_geo_grid_size(const RX_Geo *s, const float *raw, int *rows, int *columns,
                       double *bytes_out) {
  double mean_x = s->extent_sums[0] / s->face_count, mean_z = s->extent_sums[2] / s->face_count;
  double range_x = double(raw[1]) - raw[0], range_z = double(raw[5]) - raw[4];
  double c = range_x != 0.0 && mean_x != 0.0 ? std::trunc(range_x / mean_x) : 1.0;
  double r = range_z != 0.0 && mean_z != 0.0 ? std::trunc(range_z / mean_z) : 1.0;
  // Polygons that made no faces still widen the bounds; keep one cell.
  if (!(c >= 1.0)) c = 1.0;
  if (!(r >= 1.0)) r = 1.0;
  if (c / r > 100.0) c = r * 100.0;
  if (r / c > 100.0) r = c * 100.0;
  double max = rxp_geo.cell_bytes_max > 0 ? rxp_geo.cell_bytes_max : RX_GEO_CELL_BYTES_DEFAULT;
  double size = r * c * RXP_GEO_CELL_BYTES;
  if (max < size) {
    double f = std::sqrt(max / size);
    double nc = c * f, nr = r * f;
    if (nc < 1.0 || nr < 1.0) {
      if (nc > 1.0) {
        nc = nc * nr;
        nr = 1.0;
      } else if (nr > 1.0) {
        nr = nc * nr;
        nc = 1.0;
      }
    }
    int ic = int(nc), ir = int(nr);
    if (ic < 1) ic = 1;
    if (ir < 1) ir = 1;
    R_msg_print(stdout, R_MSG_SEV_DETAIL, 0,
                "reducing cell array from %g x %g (%g bytes) to %d x %d (%d bytes)\n", c, r, size,
                ic, ir, ic * ir * RXP_GEO_CELL_BYTES);
    c = ic;
    r = ir;
  }
  *columns = int(c);
  *rows = int(r);
  *bytes_out = c * r * RXP_GEO_CELL_BYTES;
}

}  // namespace

void RXP_geo_free_cells(RX_Geo *surface) {
  R_free(surface->cells);
  surface->cells = nullptr;
  surface->rows = surface->columns = 0;
  RX_GeoRefChunk *c = surface->ref_chunks;
  while (c) {
    RX_GeoRefChunk *next = c->next;
    R_free(c);
    c = next;
  }
  surface->ref_chunks = nullptr;
  surface->generated = 0;
}

int RXI_geo_surface_prepare(RX_Geo *surface) {
  if (!RXP_geo_check(surface)) return -1;
  if (surface->generate == 1) return RXI_geo_generate_surface(surface);
  return 0;
}

int RXI_geo_generate_surface(RX_Geo *surface) {
  if (!RXP_geo_check(surface)) return -1;
  RX_Geo *s = surface;
  RXP_geo_free_cells(s);
  if (s->face_count == 0 || !s->faces) {
    s->generated = 1;
    return 0;
  }
  float raw[6];
  memcpy(raw, s->bounds, sizeof(raw));
  for (int a = 0; a < 3; a++) {
    s->bounds[2 * a] = rxp_geo_widen(s->bounds[2 * a], false);
    s->bounds[2 * a + 1] = rxp_geo_widen(s->bounds[2 * a + 1], true);
  }
  const float *b = s->bounds;
  rxp_geo_set_plane(s->side_planes[0], -1, 0, 0, b[0]);
  rxp_geo_set_plane(s->side_planes[1], 1, 0, 0, -b[1]);
  rxp_geo_set_plane(s->side_planes[2], 0, 0, -1, b[4]);
  rxp_geo_set_plane(s->side_planes[3], 0, 0, 1, -b[5]);

  int rows = 1, columns = 1;
  double bytes = 0;
  rxp_geo_grid_size(s, raw, &rows, &columns, &bytes);
  double warn = rxp_geo.cell_bytes_warn > 0 ? rxp_geo.cell_bytes_warn : RX_GEO_CELL_BYTES_DEFAULT;
  if (warn < bytes)
    fprintf(stderr, "RXI_geo_generate_surface: allocating %d x %d cell array (%d bytes)\n",
            columns, rows, int(std::fmin(bytes, 2147483647.0)));
  s->cells = static_cast<RX_GeoCell *>(R_calloc(size_t(rows) * size_t(columns), sizeof(RX_GeoCell)));
  s->rows = rows;
  s->columns = columns;

  const float width = (b[1] - b[0]) / columns, depth = (b[5] - b[4]) / rows;
  for (int r = 0; r < rows; r++) {
    for (int c = 0; c < columns; c++) {
      RX_GeoCell *cell = &s->cells[size_t(r) * columns + c];
      float x0 = b[0] + c * width, x1 = x0 + width, z0 = b[4] + r * depth, z1 = z0 + depth;
      float box[6] = {x0, x1, b[2], b[3], z0, z1};
      memcpy(cell->box, box, sizeof(box));
      rxp_geo_set_plane(cell->planes[0], -1, 0, 0, x0);
      rxp_geo_set_plane(cell->planes[1], 1, 0, 0, -x1);
      rxp_geo_set_plane(cell->planes[2], 0, -1, 0, b[2]);
      rxp_geo_set_plane(cell->planes[3], 0, 1, 0, -b[3]);
      rxp_geo_set_plane(cell->planes[4], 0, 0, -1, z0);
      rxp_geo_set_plane(cell->planes[5], 0, 0, 1, -z1);
    }
  }

  // The overlap test uses each cell a hair larger than itself, so that a
  // point that the lookup's arithmetic puts in a cell always finds the faces
  // that reach it, whatever the rounding of the cell's sides.
  const double pad_x = width * 1e-4, pad_z = depth * 1e-4;
  const double range_x = double(b[1]) - b[0], range_z = double(b[5]) - b[4];
  for (RX_GeoFace *f = s->faces; f; f = f->next) {
    double fx0 = f->v[0][0], fx1 = fx0, fz0 = f->v[0][2], fz1 = fz0;
    for (int i = 1; i < 3; i++) {
      fx0 = std::fmin(fx0, f->v[i][0]);
      fx1 = std::fmax(fx1, f->v[i][0]);
      fz0 = std::fmin(fz0, f->v[i][2]);
      fz1 = std::fmax(fz1, f->v[i][2]);
    }
    // (A range can be 0 only when coordinates are so large that the
    // flat-axis widening vanished; then every cell is a candidate.)
    int r0 = 0, r1 = rows - 1, c0 = 0, c1 = columns - 1;
    if (range_z > 0.0) {
      r0 = int(std::trunc((fz0 - b[4]) * rows / range_z)) - 1;
      r1 = int(std::trunc((fz1 - b[4]) * rows / range_z)) + 1;
    }
    if (range_x > 0.0) {
      c0 = int(std::trunc((fx0 - b[0]) * columns / range_x)) - 1;
      c1 = int(std::trunc((fx1 - b[0]) * columns / range_x)) + 1;
    }
    if (r0 < 0) r0 = 0;
    if (c0 < 0) c0 = 0;
    if (r1 > rows - 1) r1 = rows - 1;
    if (c1 > columns - 1) c1 = columns - 1;
    for (int r = r0; r <= r1; r++) {
      for (int c = c0; c <= c1; c++) {
        RX_GeoCell *cell = &s->cells[size_t(r) * columns + c];
        if (!rxp_geo_face_overlaps(f, cell->box[0] - pad_x, cell->box[1] + pad_x,
                                   cell->box[4] - pad_z, cell->box[5] + pad_z))
          continue;
        RX_GeoFaceRef *ref = rxp_geo_ref_make(s);
        ref->face = f;
        ref->next = nullptr;
        if (cell->tail)
          cell->tail->next = ref;
        else
          cell->head = ref;
        cell->tail = ref;
        cell->face_count++;
      }
    }
  }
  s->generated = 1;
  return 0;
}
