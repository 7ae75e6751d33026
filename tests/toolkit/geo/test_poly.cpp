// Polygon decomposition: the array decomposer, the polygon records and the
// halving split.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "geo_test_util.h"
#include "krv_testing.h"
#include "r_public.h"
#include "rx_geo_public.h"

using geo_test::Area3;
using geo_test::Decompose;
using geo_test::P3;
using geo_test::Poly;

namespace {

double Dot3(const double *a, const double *b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// The normal is left unnormalised, with a length of twice the polygon's area, which ExpectTiling
// uses as the scale of its winding tolerance. Repeated points need no special case, as an edge of
// no length adds nothing.
void Newell(const Poly &p, double *n) {
  n[0] = n[1] = n[2] = 0;
  for (size_t i = 0; i < p.size(); i++) {
    const P3 &a = p[i], &b = p[(i + 1) % p.size()];
    n[0] += (double(a[1]) - b[1]) * (double(a[2]) + b[2]);
    n[1] += (double(a[2]) - b[2]) * (double(a[0]) + b[0]);
    n[2] += (double(a[0]) - b[0]) * (double(a[1]) + b[1]);
  }
}

// The pieces are triangles, wound like the polygon, covering its area once.
void ExpectTiling(const Poly &poly, const std::vector<Poly> &pieces, size_t triangles,
                  const std::string &what) {
  SCOPED_TRACE(what);
  EXPECT_EQ(pieces.size(), triangles);
  double n[3];
  Newell(poly, n);
  double sum = 0;
  for (const Poly &t : pieces) {
    ASSERT_EQ(t.size(), 3u);
    double tn[3];
    Newell(t, tn);
    // A piece in the polygon's plane has a normal k times n, so this asks for k of at least -1e-6.
    // Slivers with no area pass; a piece turned over does not.
    EXPECT_GE(Dot3(tn, n), -1e-6 * Dot3(n, n)) << "a piece is wound against the polygon";
    sum += Area3(t);
  }
  // Area3 has no sign, so ground covered twice adds to the sum instead of cancelling. The
  // tolerance is relative for areas above 1 and absolute below.
  EXPECT_NEAR(sum, Area3(poly), 1e-4 * std::fmax(1.0, Area3(poly)));
}

// Each pair is (x, z), and all the points share the height y.
Poly Xz(std::initializer_list<std::array<float, 2>> pts, float y = 0) {
  Poly p;
  for (const auto &q : pts) p.push_back(P3{q[0], y, q[1]});
  return p;
}

}  // namespace

// The first piece is the corner at quad[0], the vertex with the smallest x, written as previous,
// corner, next. What remains, quad[1] to quad[3], is already a triangle. Comparing whole pieces
// fixes the order of the vertices as well as the choice of cut.
TEST(PolyDecompose, ConvexQuadCutsAtExtremeCornerFirst) {
  Poly quad = {P3{0, 0, 1}, P3{1, 0, 0}, P3{2, 0, 1}, P3{1, 0, 2}};
  std::vector<Poly> out = Decompose(quad);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0], (Poly{quad[3], quad[0], quad[1]}));
  EXPECT_EQ(out[1], (Poly{quad[1], quad[2], quad[3]}));
}

// Cutting off E along N-P would leave X inside the piece, so the cut goes from N to X and the
// first piece is X, E, N.
TEST(PolyDecompose, PentagonSearchMovesTheCutToTheCrossingEdge) {
  // E, N, X, Y, P: X lies inside (P, E, N) and the edge X-Y crosses N-P.
  P3 E{0, 0, 0}, N{10, 0, -4}, X{6, 0, 0}, Y{14, 0, 2}, P{10, 0, 4};
  Poly pent = {E, N, X, Y, P};
  std::vector<Poly> out = Decompose(pent);
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[0], (Poly{X, E, N}));
  // The chain X, Y, P, E is cut again at E.
  EXPECT_EQ(out[1], (Poly{P, E, X}));
  EXPECT_EQ(out[2], (Poly{X, Y, P}));
  ExpectTiling(pent, out, 3, "pentagon");
}

// The last vertex equals the first, so the four entries describe one triangle with legs of 4 and
// an area of 8, and no second, empty piece is written.
TEST(PolyDecompose, RepeatedClosingVertexMakesATriangle) {
  Poly quad = {P3{0, 0, 0}, P3{4, 0, 0}, P3{0, 0, 4}, P3{0, 0, 0}};
  std::vector<Poly> out = Decompose(quad);
  ASSERT_EQ(out.size(), 1u);
  ASSERT_EQ(out[0].size(), 3u);
  EXPECT_NEAR(Area3(out[0]), 8.0, 1e-6);
}

// A polygon that shrinks to a line is reported as a piece of two vertices and not dropped, so code
// that reads the sizes must not assume three.
TEST(PolyDecompose, TwoDistinctVerticesComeBackAsTwoVertexPiece) {
  Poly p = {P3{0, 0, 0}, P3{1, 0, 0}, P3{1, 0, 0}, P3{0, 0, 0}};
  std::vector<Poly> out = Decompose(p);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].size(), 2u);
}

TEST(PolyDecompose, ShapesKeepTheirAreaAndWinding) {
  struct Case {
    const char *name;
    Poly poly;
    // The count is the number of vertices less two, where a point repeated next to itself counts
    // once: "repeated points" has six entries, four of them different, and so two triangles.
    // "pinched" is the exception, with three from six.
    size_t triangles;
  };
  const Case cases[] = {
      {"square", Xz({{0, 0}, {4, 0}, {4, 4}, {0, 4}}), 2},
      {"hexagon", Xz({{0, 2}, {1, 0}, {3, 0}, {4, 2}, {3, 4}, {1, 4}}), 4},
      {"L", Xz({{0, 0}, {6, 0}, {6, 2}, {2, 2}, {2, 6}, {0, 6}}), 4},
      {"U", Xz({{0, 0}, {6, 0}, {6, 6}, {4, 6}, {4, 2}, {2, 2}, {2, 6}, {0, 6}}), 6},
      // The reflex corner hides under the cut N-P and no edge crosses it.
      {"arrowhead", Xz({{0, 0}, {10, -1}, {5, 0}, {10, 1}}), 2},
      {"arrowhead reversed", Xz({{0, 0}, {10, 1}, {5, 0}, {10, -1}}), 2},
      {"star", Xz({{0, 5}, {4, 4}, {5, 0}, {6, 4}, {10, 5}, {6, 6}, {5, 10}, {4, 6}}), 6},
      {"comb", Xz({{0, 0}, {9, 0}, {9, 5}, {8, 5}, {8, 1}, {7, 1}, {7, 5}, {6, 5}, {6, 1},
                   {5, 1}, {5, 5}, {4, 5}, {4, 1}, {3, 1}, {3, 5}, {0, 5}}),
       14},
      {"collinear edges", Xz({{0, 0}, {2, 0}, {4, 0}, {4, 2}, {4, 4}, {2, 4}, {0, 4}, {0, 2}}),
       6},
      {"repeated points", Xz({{0, 0}, {0, 0}, {4, 0}, {4, 4}, {4, 4}, {0, 4}}), 2},
      // Outer square with a square hole joined by a slit: touches itself.
      {"keyhole", Xz({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 5}, {3, 5}, {3, 7}, {7, 7},
                      {7, 3}, {3, 3}, {3, 5}, {0, 5}}),
       10},
      // Two triangles meeting at one vertex (and a sliver of no area).
      {"pinched", Xz({{0, 0}, {4, 0}, {2, 2}, {4, 4}, {0, 4}, {2, 2}}), 3},
      {"slanted plane", Poly{P3{0, 0, 0}, P3{6, 3, 0}, P3{6, 3, 2}, P3{2, 1, 2}, P3{2, 1, 6},
                             P3{0, 0, 6}},
       4},
      {"vertical wall", Poly{P3{0, 0, 0}, P3{0, 0, 6}, P3{0, 2, 6}, P3{0, 2, 2}, P3{0, 6, 2},
                             P3{0, 6, 0}},
       4},
  };
  for (const Case &c : cases) {
    std::vector<Poly> out = Decompose(c.poly);
    ExpectTiling(c.poly, out, c.triangles, c.name);
  }
}

TEST(PolyDecompose, GeneratedStarShapesAreTiled) {
  geo_test::Rng rng(12345);
  for (int round = 0; round < 200; round++) {
    int n = 3 + int(rng.Next() % 60);
    Poly p;
    for (int i = 0; i < n; i++) {
      // Each vertex stays in its own sector of the circle, so the angles rise and the ring cannot
      // cross itself. Neighbours are at most 1.9 sectors apart, which is under half a turn from
      // four vertices on, and three vertices form a triangle anyway.
      float a = 6.2831853f * (i + rng.Uniform(0.05f, 0.95f)) / n;
      float r = rng.Uniform(0.5f, 10.0f);
      // With z negated, rising angles wind the way that Area2Xz counts as positive.
      p.push_back(P3{r * std::cos(a), 0, -r * std::sin(a)});
    }
    std::vector<Poly> out = Decompose(p);
    ExpectTiling(p, out, size_t(n - 2), "star round " + std::to_string(round));
    if (HasFailure()) break;
  }
}

TEST(PolyDecompose, SurplusVerticesAreDiscardedWithAMessage) {
  std::vector<float> in;
  for (int i = 0; i < 300; i++) {
    float a = 6.2831853f * i / 300;
    in.insert(in.end(), {std::cos(a), 0, -std::sin(a)});
  }
  // Room for 762 vertices is 254 triangles, exactly what a polygon of 256 vertices yields, so the
  // loss tested here comes from the input limit and not from the output size.
  std::vector<float> out(762 * 3);
  std::vector<int> sizes(762);
  int total = -1;
  krv_test::CaptureStreams cap;
  // Dropping vertices still returns 0; the message is what tells the caller about the loss.
  EXPECT_EQ(pgd_polygon_decompose_3(3, 300, in.data(), 762, "disc", &total, out.data(),
                                    sizes.data()),
            0);
  cap.Stop();
  EXPECT_EQ(cap.Err(),
            "pgd_polygon_decompose_3:  Polygon disc has too many vertices; parts discarded\n");
  EXPECT_EQ(total, 254 * 3);
}

TEST(PolyDecompose, OutputOverflowStopsWithAMessage) {
  float in[] = {0, 0, 0, 2, 0, -1, 4, 0, 0, 4, 0, 2, 2, 0, 3, 0, 0, 2};  // hexagon
  float out[5 * 3];
  int sizes[5];
  int total = -1;
  krv_test::CaptureStreams cap;
  // The hexagon needs four triangles, or 12 output vertices. With room for 5, the first triangle
  // fits and the second would need 6, so the total stays at 3. The call returns 0 all the same.
  EXPECT_EQ(pgd_polygon_decompose_3(3, 6, in, 5, "h", &total, out, sizes), 0);
  cap.Stop();
  EXPECT_EQ(cap.Err(), "pgd_polygon_decompose_3:  Polygon h output list overflow\n");
  EXPECT_EQ(total, 3);
  EXPECT_EQ(sizes[0], 3);
}

TEST(PolyDecompose, BadArgumentsAreRefused) {
  float v[9] = {0, 0, 0, 1, 0, 0, 0, 0, 1};
  float out[9];
  int sizes[3];
  int total = 5;
  // A stride of 2 cannot hold a position. The refusal also resets total, so a caller who ignores
  // the return code reads no pieces.
  EXPECT_EQ(pgd_polygon_decompose_3(2, 3, v, 3, "", &total, out, sizes), -1);
  EXPECT_EQ(total, 0);
  total = 5;
  EXPECT_EQ(pgd_polygon_decompose_3(12, 3, v, 3, "", &total, out, sizes), -1);
  EXPECT_EQ(pgd_polygon_decompose_3(3, 3, nullptr, 3, "", &total, out, sizes), -1);
  EXPECT_EQ(pgd_polygon_decompose_3(3, 3, v, 3, "", nullptr, out, sizes), -1);
  EXPECT_EQ(pgd_polygon_decompose_3(3, -1, v, 3, "", &total, out, sizes), -1);
  EXPECT_EQ(pgd_polygon_decompose_3(3, 3, v, 3, "", &total, nullptr, sizes), -1);
  // No vertices: nothing written, total 0.
  total = 5;
  // A count of zero is a success, unlike the negative count above, and the name may be null.
  EXPECT_EQ(pgd_polygon_decompose_3(3, 0, v, 3, nullptr, &total, out, sizes), 0);
  EXPECT_EQ(total, 0);
}

TEST(PolyDecompose, ExtraFloatsTravelWithTheirVertex) {
  // Stride 5: position and two values that name the vertex.
  float in[] = {0, 0, 1, 10, 11, 1, 0, 0, 20, 21, 2, 0, 1, 30, 31, 1, 0, 2, 40, 41};
  // The capacity of 6 passed below counts vertices, not floats, so the buffer needs the stride as
  // a factor.
  float out[6 * 5];
  int sizes[6];
  int total = 0;
  ASSERT_EQ(pgd_polygon_decompose_3(5, 4, in, 6, "", &total, out, sizes), 0);
  ASSERT_EQ(total, 6);
  for (int i = 0; i < 6; i++) {
    int src = -1;
    for (int k = 0; k < 4; k++)
      if (out[i * 5] == in[k * 5] && out[i * 5 + 2] == in[k * 5 + 2]) src = k;
    // The y of each input vertex is 0, so x and z are enough to find the source; -1 means that the
    // output holds a point that was never given.
    ASSERT_GE(src, 0);
    EXPECT_EQ(out[i * 5 + 3], in[src * 5 + 3]);
    EXPECT_EQ(out[i * 5 + 4], in[src * 5 + 4]);
  }
}

TEST(GeoSolveLinear, SolvesSquareAndOverdeterminedSystems) {
  // 2x + y - z = 8, -3x - y + 2z = -11, -2x + y + 2z = -3 -> (2, 3, -1)
  float m[12] = {2, 1, -1, 8, -3, -1, 2, -11, -2, 1, 2, -3};
  // The arguments are floats per row, unknowns, right-hand columns and rows. The solution replaces
  // the right-hand side, with unknown k in the last column of row k: m[3], m[7] and m[11].
  ASSERT_EQ(geo_solve_linear(4, 3, 1, 3, m), 0);
  EXPECT_NEAR(m[3], 2, 1e-5);
  EXPECT_NEAR(m[7], 3, 1e-5);
  EXPECT_NEAR(m[11], -1, 1e-5);
  // Three consistent equations in two unknowns: x + y = 3, x - y = 1, 2x = 4.
  float o[9] = {1, 1, 3, 1, -1, 1, 2, 0, 4};
  // With more rows than unknowns, the answers are in the first two rows, o[2] and o[5].
  ASSERT_EQ(geo_solve_linear(3, 2, 1, 3, o), 0);
  EXPECT_NEAR(o[2], 2, 1e-6);
  EXPECT_NEAR(o[5], 1, 1e-6);
}

TEST(GeoSolveLinear, SingularAndImpossibleShapesFail) {
  // The second row is twice the first, so the equations agree but have no single solution, and
  // that counts as failure.
  float s[6] = {1, 2, 3, 2, 4, 6};
  EXPECT_EQ(geo_solve_linear(3, 2, 1, 2, s), -1);
  float z[6] = {0, 0, 1, 0, 0, 1};
  EXPECT_EQ(geo_solve_linear(3, 2, 1, 2, z), -1);
  float a[4] = {1, 0, 0, 1};
  EXPECT_EQ(geo_solve_linear(1, 2, 0, 2, a), -1);  // stride too short
  EXPECT_EQ(geo_solve_linear(2, 2, 0, 1, a), -1);  // fewer rows than unknowns
  EXPECT_EQ(geo_solve_linear(2, 2, 0, 2, nullptr), -1);
}

namespace {

// Builds a polygon whose normal and pair lists may be shorter than its positions, so that tests
// can offer incomplete attributes. Each l pointer addresses the link to fill next, which keeps the
// nodes in vertex order without a search for the tail.
RX_Polygon *MakePolygon(const Poly &pts, int normals, int pairs) {
  RX_Polygon *p = poly_polygon_alloc();
  RX_PolyNode3 **l0 = &p->positions, **l1 = &p->vectors1;
  RX_PolyNode2 **l3 = &p->pairs;
  for (size_t i = 0; i < pts.size(); i++) {
    // This node lives on the stack; what gets linked is the copy that vertex_copy returns.
    RX_PolyNode3 n{{pts[i][0], pts[i][1], pts[i][2]}, nullptr};
    *l0 = vertex_copy(&n);
    l0 = &(*l0)->next;
    if (int(i) < normals) {
      // The x of the normal is the vertex index, which lets a test tell from a piece which vertex
      // the normal came with.
      RX_PolyNode3 m{{float(i), 1, 0}, nullptr};
      *l1 = vertex_copy(&m);
      l1 = &(*l1)->next;
    }
    if (int(i) < pairs) {
      RX_PolyNode2 *t = static_cast<RX_PolyNode2 *>(R_malloc(sizeof(RX_PolyNode2)));
      *t = RX_PolyNode2{{float(i) * 10, float(i) * 10 + 1}, nullptr};
      *l3 = t;
      l3 = &(*l3)->next;
    }
  }
  p->vertex_count = int(pts.size());
  // Tests compare this address to see that copies and pieces keep it. It points into p itself, so
  // p must outlive any use of it through them.
  p->name_record = &p->attributes[0];
  return p;
}

int Count(const RX_Polygon *p) {
  int n = 0;
  for (; p; p = p->next) n++;
  return n;
}

}  // namespace

TEST(PolyRecords, DefaultsAndDeepCopy) {
  RX_Polygon *p = poly_polygon_alloc();
  float f0, f2;
  // The slots are unsigned words and two of them hold the bits of a float, so the bytes are
  // copied; a conversion would turn the bit pattern into a large number.
  memcpy(&f0, &p->attributes[0], 4);
  memcpy(&f2, &p->attributes[2], 4);
  EXPECT_EQ(f0, 1.0f);
  EXPECT_EQ(f2, 1.0f);
  EXPECT_EQ(p->attributes[1], 0u);
  EXPECT_EQ(p->attributes[3], 5u);
  EXPECT_EQ(p->attributes[4], 0u);
  EXPECT_EQ(p->attributes[5], 1u);
  EXPECT_EQ(p->vertex_count, 0);
  poly_polygon_free(p);

  RX_Polygon *q = MakePolygon({P3{0, 0, 0}, P3{1, 0, 0}, P3{1, 0, 1}}, 3, 3);
  q->vertex_count = 99;  // a stale count is recomputed by the copy
  RX_Polygon *c = copy_polygon(q);
  EXPECT_EQ(c->vertex_count, 3);
  // The vertex lists are duplicated, so each polygon is freed on its own, while name_record below
  // remains the same pointer in both.
  EXPECT_NE(c->positions, q->positions);
  EXPECT_EQ(c->positions->next->v[0], 1.0f);
  EXPECT_EQ(c->pairs->next->v[1], 11.0f);
  EXPECT_EQ(c->name_record, q->name_record);
  EXPECT_EQ(copy_polygon(nullptr), nullptr);
  EXPECT_EQ(vertex_copy(nullptr), nullptr);
  poly_polygon_free(c);
  poly_polygon_free(q);
  poly_polygon_free(nullptr);
}

TEST(PolyRecords, DecomposeCarriesAttributesOfPresentListsOnly) {
  // Normals for every vertex, texture pairs for only two: the pairs are
  // left out of the pieces.
  Poly square = {P3{0, 0, 0}, P3{0, 0, 4}, P3{4, 0, 4}, P3{4, 0, 0}};
  RX_Polygon *p = MakePolygon(square, 4, 2);
  p->attributes[3] = 77;
  RX_Polygon *out = poly_decompose_polygon(p);
  ASSERT_EQ(Count(out), 2);
  for (RX_Polygon *t = out; t; t = t->next) {
    EXPECT_EQ(t->vertex_count, 3);
    EXPECT_EQ(t->attributes[3], 77u);
    EXPECT_EQ(t->name_record, p->name_record);
    EXPECT_EQ(t->pairs, nullptr);
    const RX_PolyNode3 *a = t->positions, *n = t->vectors1;
    for (; a; a = a->next, n = n->next) {
      ASSERT_NE(n, nullptr);
      int src = -1;
      for (int k = 0; k < 4; k++)
        if (a->v[0] == square[k][0] && a->v[2] == square[k][2]) src = k;
      // The normal's x names its source vertex, so equality shows that positions and normals were
      // cut in step.
      EXPECT_EQ(n->v[0], float(src));
    }
  }
  // The pieces own their nodes, so the list and the source polygon are released separately.
  poly_polygon_list_free(out);
  poly_polygon_free(p);
}

TEST(PolyRecords, DecomposeRefusesShortAndOverlongPolygons) {
  EXPECT_EQ(poly_decompose_polygon(nullptr), nullptr);
  // Two vertices give null here, whereas the array decomposer can return a piece of two.
  RX_Polygon *two = MakePolygon({P3{0, 0, 0}, P3{1, 0, 0}}, 0, 0);
  EXPECT_EQ(poly_decompose_polygon(two), nullptr);
  poly_polygon_free(two);
  RX_Polygon *tri = MakePolygon({P3{0, 0, 0}, P3{1, 0, 0}, P3{0, 0, 1}}, 0, 0);
  RX_Polygon *one = poly_decompose_polygon(tri);
  ASSERT_EQ(Count(one), 1);
  EXPECT_EQ(one->vertex_count, 3);
  poly_polygon_list_free(one);
  poly_polygon_free(tri);
  // A polygon longer than the decomposer holds is refused, not fatal.
  Poly big;
  // One vertex more than the 256 that the array decomposer keeps. That one drops the surplus and
  // goes on; this one returns no pieces at all.
  for (int i = 0; i < 257; i++) {
    float a = 6.2831853f * i / 257;
    big.push_back(P3{std::cos(a), 0, -std::sin(a)});
  }
  RX_Polygon *b = MakePolygon(big, 0, 0);
  krv_test::CaptureStreams cap;
  EXPECT_EQ(poly_decompose_polygon(b), nullptr);
  cap.Stop();
  EXPECT_EQ(cap.Err(), "poly_decompose_polygon: error -- out of vertex space\n");
  poly_polygon_free(b);
}

TEST(PolyRecords, HalvingSplitCutsAlongDiagonalFromVertexZero) {
  // All six points lie on one line and x equals the index. The split therefore has no shape to go
  // by, and the output shows the pure index pattern.
  Poly hex = {P3{0, 0, 0}, P3{1, 0, 0}, P3{2, 0, 0}, P3{3, 0, 0}, P3{4, 0, 0}, P3{5, 0, 0}};
  RX_Polygon *p = MakePolygon(hex, 6, 0);
  RX_Polygon *out = poly_split_halves(p);
  // The diagonal 0-3 gives the halves 0, 1, 2, 3 and 3, 4, 5, 0. Each is then cut from its own
  // first vertex to its third: 0, 1, 2 and 2, 3, 0, then 3, 4, 5 and 5, 0, 3.
  const int want[4][3] = {{0, 1, 2}, {2, 3, 0}, {3, 4, 5}, {5, 0, 3}};
  int i = 0;
  for (RX_Polygon *t = out; t; t = t->next, i++) {
    // Checked before want is read, since a fifth piece would index past the table.
    ASSERT_LT(i, 4);
    const RX_PolyNode3 *a = t->positions, *n = t->vectors1;
    for (int k = 0; k < 3; k++, a = a->next, n = n->next) {
      EXPECT_EQ(a->v[0], float(want[i][k]));
      EXPECT_EQ(n->v[0], float(want[i][k]));  // attributes cut alike
    }
  }
  EXPECT_EQ(i, 4);
  poly_polygon_list_free(out);
  poly_polygon_free(p);
}

TEST(PolyDecompose, TangledPolygonsEndWithSmallPieces) {
  // Self-crossing rings of random points, with repeats on a coarse lattice:
  // no area to keep, but the decomposer ends, stays in its output and
  // writes only pieces of at most three vertices.
  geo_test::Rng rng(99);
  for (int round = 0; round < 100; round++) {
    // This gives 4 to 256 vertices, so the input limit is not reached. The lattice has 7 x 3 x 7 =
    // 147 points, so longer rings are bound to repeat some.
    int n = 4 + int(rng.Next() % 253);
    Poly p;
    for (int i = 0; i < n; i++)
      p.push_back(P3{float(rng.Next() % 7), float(rng.Next() % 3), float(rng.Next() % 7)});
    int total = -1;
    std::vector<Poly> out = Decompose(p, &total);
    ASSERT_GE(total, 0);
    ASSERT_LE(total, 3 * 256);
    size_t sum = 0;
    for (const Poly &t : out) {
      EXPECT_LE(t.size(), 3u);
      sum += t.size();
    }
    // Decompose stops at a size that is zero or negative, so a gap in the chain of sizes would
    // leave this sum short of the total.
    EXPECT_EQ(sum, size_t(total));
  }
}

namespace {

// Signed area of a 2D triangle, doubled.
double Cross2(const double *a, const double *b, const double *c) {
  return (b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0]);
}

// True when the interiors of two 2D triangles overlap by more than eps (no
// separating axis among their edge normals).
bool Overlap(const double (*t)[2], const double (*u)[2], double eps) {
  const double(*tri[2])[2] = {t, u};
  for (int s = 0; s < 2; s++)
    for (int e = 0; e < 3; e++) {
      const double *a = tri[s][e], *b = tri[s][(e + 1) % 3];
      double nx = -(b[1] - a[1]), ny = b[0] - a[0];
      double len = std::sqrt(nx * nx + ny * ny);
      // An edge between equal points has no direction, and dividing by its length would spoil the
      // ranges with NaN.
      if (len == 0) continue;
      // With unit normals the projections are plain distances, so eps is a length in the plane's
      // units.
      nx /= len, ny /= len;
      double lo[2] = {1e300, 1e300}, hi[2] = {-1e300, -1e300};
      for (int k = 0; k < 2; k++)
        for (int v = 0; v < 3; v++) {
          double d = tri[k][v][0] * nx + tri[k][v][1] * ny;
          lo[k] = std::fmin(lo[k], d), hi[k] = std::fmax(hi[k], d);
        }
      // Triangles that share an edge have ranges that just meet on that edge's normal, which
      // counts as apart. One separating axis is enough to decide.
      if (hi[0] <= lo[1] + eps || hi[1] <= lo[0] + eps) return false;
    }
  return true;
}

}  // namespace

// Random simple polygons (star-shaped, so concave, with collinear and
// repeated vertices added) on random planes: the pieces are triangles of
// input vertices that do not overlap and whose areas sum to the polygon's.
TEST(PolyDecompose, RandomSimplePolygonsOnRandomPlanes) {
  geo_test::Rng rng(777);
  for (int round = 0; round < 150; round++) {
    SCOPED_TRACE(round);
    int n = 3 + int(rng.Next() % 40);
    // The outline is kept in plane coordinates, index for index with the 3D polygon built later,
    // so areas and overlaps are measured in two dimensions and in double.
    std::vector<std::array<double, 2>> flat;
    for (int i = 0; i < n; i++) {
      double a = 6.283185307179586 * (i + rng.Uniform(0.1f, 0.9f)) / n;
      double r = rng.Uniform(1.0f, 10.0f);
      flat.push_back({r * std::cos(a), r * std::sin(a)});
    }
    // A vertex in the middle of an edge, and a vertex given twice.
    size_t e = rng.Next() % flat.size();
    // The references point into flat and are read for the midpoint before insert moves anything.
    // They must not be used after that call.
    const auto &p = flat[e], &q = flat[(e + 1) % flat.size()];
    flat.insert(flat.begin() + long(e) + 1, {(p[0] + q[0]) / 2, (p[1] + q[1]) / 2});
    size_t d = rng.Next() % flat.size();
    // The copy goes in right before its original, so the repeated vertices are neighbours.
    flat.insert(flat.begin() + long(d), flat[d]);
    // A random plane: an orthonormal pair and an offset.
    double u[3] = {rng.Uniform(-1, 1), rng.Uniform(-1, 1), rng.Uniform(-1, 1)};
    double w[3] = {rng.Uniform(-1, 1), rng.Uniform(-1, 1), rng.Uniform(-1, 1)};
    double ul = std::sqrt(Dot3(u, u));
    // Scaling up a very short vector would magnify its rounding, so such a round is skipped.
    if (ul < 0.1) continue;
    for (double &c : u) c /= ul;
    double uw = Dot3(u, w);
    // Taking away the part along u leaves w at right angles to it. If little remains, the two were
    // nearly parallel and the round is skipped as well.
    for (int i = 0; i < 3; i++) w[i] -= uw * u[i];
    double wl = std::sqrt(Dot3(w, w));
    if (wl < 0.1) continue;
    for (double &c : w) c /= wl;
    double o[3] = {rng.Uniform(-50, 50), rng.Uniform(-50, 50), rng.Uniform(-50, 50)};
    Poly poly;
    for (const auto &f : flat)
      poly.push_back(P3{float(o[0] + f[0] * u[0] + f[1] * w[0]),
                        float(o[1] + f[0] * u[1] + f[1] * w[1]),
                        float(o[2] + f[0] * u[2] + f[1] * w[2])});
    std::vector<Poly> pieces = Decompose(poly);
    // Every piece vertex is an input vertex; map it back to the plane.
    std::vector<std::array<double[2], 3>> tris;
    double sum = 0;
    for (const Poly &t : pieces) {
      if (t.size() < 3) continue;
      ASSERT_EQ(t.size(), 3u);
      std::array<double[2], 3> flat_tri{};
      for (int v = 0; v < 3; v++) {
        // The comparison is exact because pieces must carry input coordinates unchanged. For the
        // vertex given twice the search finds the first copy, which has the same plane
        // coordinates.
        size_t k = 0;
        while (k < poly.size() && poly[k] != t[size_t(v)]) k++;
        ASSERT_LT(k, poly.size()) << "a piece vertex is not an input vertex";
        flat_tri[size_t(v)][0] = flat[k][0];
        flat_tri[size_t(v)][1] = flat[k][1];
      }
      // The absolute value drops the winding, which this test does not check.
      sum += std::fabs(Cross2(flat_tri[0], flat_tri[1], flat_tri[2])) / 2;
      tris.push_back(flat_tri);
    }
    double area = 0;
    for (size_t i = 0; i < flat.size(); i++) {
      const auto &a = flat[i], &b = flat[(i + 1) % flat.size()];
      area += a[0] * b[1] - b[0] * a[1];
    }
    area = std::fabs(area) / 2;
    EXPECT_NEAR(sum, area, 1e-3 * area);
    // The area sum alone would miss an overlap made up for by a gap of the same size, so each pair
    // of triangles is tested too.
    for (size_t i = 0; i < tris.size(); i++)
      for (size_t j = i + 1; j < tris.size(); j++)
        EXPECT_FALSE(Overlap(tris[i].data(), tris[j].data(), 1e-3)) << i << " and " << j;
    if (HasFailure()) break;
  }
}
