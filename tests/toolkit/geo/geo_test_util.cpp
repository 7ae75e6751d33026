/*
 * Turns literal point lists into library surfaces and library output back into point lists, so
 * that tests compare shapes directly. A surface is created, filled polygon by polygon and prepared
 * last; nothing here frees it, which the tests leave to RXI_geo_free_all.
 */
#include "geo_test_util.h"

#include <cmath>

namespace geo_test {

void AddPolygon(RX_Geo *s, const Poly &poly) {
  RXI_geo_begin(s);
  for (const P3 &p : poly) RXI_geo_add_vertex(s, p.data());
  RXI_geo_end(s);
}

RX_Geo *MakeSurface(const std::vector<Poly> &polys, bool prepare) {
  RX_Geo *s = nullptr;
  RX_geo_create(&s);
  for (const Poly &p : polys) AddPolygon(s, p);
  if (prepare) RXI_geo_surface_prepare(s);
  return s;
}

double Area2Xz(const Poly &poly) {
  // Upward winding has (v1 - v0) x (v2 - v0) with positive y, which is
  // z1 x2 - x1 z2 summed: clockwise in (x, z).
  double a = 0;
  for (size_t i = 0; i < poly.size(); i++) {
    const P3 &p = poly[i], &q = poly[(i + 1) % poly.size()];
    a += double(p[2]) * q[0] - double(p[0]) * q[2];
  }
  return a;
}

double Area3(const Poly &poly) {
  double n[3] = {0, 0, 0};
  for (size_t i = 0; i < poly.size(); i++) {
    const P3 &a = poly[i], &b = poly[(i + 1) % poly.size()];
    n[0] += (double(a[1]) - b[1]) * (double(a[2]) + b[2]);
    n[1] += (double(a[2]) - b[2]) * (double(a[0]) + b[0]);
    n[2] += (double(a[0]) - b[0]) * (double(a[1]) + b[1]);
  }
  // The summed normal is twice as long as the area, so a right triangle with legs of 4 sums to 16
  // and gives 8.
  return 0.5 * std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
}

std::vector<Poly> Decompose(const Poly &poly, int *total_out) {
  std::vector<float> in;
  for (const P3 &p : poly) in.insert(in.end(), p.begin(), p.end());
  const int cap = 3 * 256;
  std::vector<float> out(cap * 3);
  // The filler is negative so that the walk below stops at an entry the decomposer did not write.
  std::vector<int> sizes(cap, -7);
  int total = -1;
  int rc = pgd_polygon_decompose_3(3, int(poly.size()), in.data(), cap, "t", &total, out.data(),
                                   sizes.data());
  std::vector<Poly> pieces;
  if (total_out) *total_out = rc == 0 ? total : -1;
  // A piece's size sits at the index of its first vertex, not at the piece number: two triangles
  // use sizes[0] and sizes[3].
  for (int i = 0; i < total;) {
    int n = sizes[i];
    if (n <= 0) break;
    Poly piece;
    for (int k = 0; k < n; k++)
      piece.push_back(P3{out[(i + k) * 3], out[(i + k) * 3 + 1], out[(i + k) * 3 + 2]});
    pieces.push_back(piece);
    i += n;
  }
  return pieces;
}

std::vector<Poly> Faces(const RX_Geo *s) {
  std::vector<Poly> faces;
  for (const RX_GeoFace *f = s->faces; f; f = f->next)
    faces.push_back(Poly{P3{f->v[0][0], f->v[0][1], f->v[0][2]},
                         P3{f->v[1][0], f->v[1][1], f->v[1][2]},
                         P3{f->v[2][0], f->v[2][1], f->v[2][2]}});
  return faces;
}

uint32_t Rng::Next() {
  // Zero would stay zero under these shifts, which is why the constructor turns a zero seed into
  // 1.
  state ^= state << 13;
  state ^= state >> 17;
  state ^= state << 5;
  return state;
}

float Rng::Uniform(float lo, float hi) { return lo + (hi - lo) * float(Next() % 1000000) / 1e6f; }

}  // namespace geo_test
