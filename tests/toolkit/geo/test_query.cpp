// Face, height and attitude queries.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>
#include <string>

#include "geo_test_util.h"
#include "krv_testing.h"
#include "rx_geo_public.h"

using geo_test::AddPolygon;
using geo_test::MakeSurface;
using geo_test::P3;
using geo_test::Poly;

namespace {

// Each test builds its surfaces between RXI_geo_init and RXI_geo_free_all and leaves them for
// TearDown to release, so a face pointer is good only inside the test that obtained it, and only
// until its surface is deleted. A nonzero result from the final free fails the test that ran.
class Query : public ::testing::Test {
 protected:
  void SetUp() override { RXI_geo_init(); }
  void TearDown() override { EXPECT_EQ(RXI_geo_free_all(), 0); }
};

// The corners run (x0,z0), (x0,z1), (x1,z1), (x1,z0), which makes the normal point to +y as long
// as x0 < x1 and z0 < z1. Swapping one pair would turn the quad downward and hide it from the face
// queries.
Poly Quad(float x0, float z0, float x1, float z1, float y) {
  return Poly{P3{x0, y, z0}, P3{x0, y, z1}, P3{x1, y, z1}, P3{x1, y, z0}};
}

// An upward quad whose height is y0 + sx x + sz z.
Poly Slope(float x0, float z0, float x1, float z1, float y0, float sx, float sz) {
  // All four corners are evaluated on one plane, so the expected height is the same whichever
  // diagonal the quad is split along.
  auto h = [&](float x, float z) { return y0 + sx * x + sz * z; };
  return Poly{P3{x0, h(x0, z0), z0}, P3{x0, h(x0, z1), z1}, P3{x1, h(x1, z1), z1},
              P3{x1, h(x1, z0), z0}};
}

// One probe of the ground at (x, z). When found is false the height is a filler that CheckHeights
// does not compare.
struct HeightCase {
  const char *what;
  float x, z;
  bool found;
  float height;
};

// Runs each probe through the two-step path a caller uses: find the face under (x, z), then ask
// that face for its height at the same point. The surface must already have its grid, since no
// hint is passed.
void CheckHeights(RX_Geo *s, const HeightCase *cases, size_t n) {
  for (size_t i = 0; i < n; i++) {
    const HeightCase &c = cases[i];
    SCOPED_TRACE(c.what);
    // Starting from a non-null junk pointer proves that a miss writes null, rather than leaving
    // the variable untouched.
    RX_GeoFace *f = reinterpret_cast<RX_GeoFace *>(1);
    // A miss is still a successful call, so the result is 0 in both cases. A failed ASSERT leaves
    // this helper only; the calling test carries on.
    ASSERT_EQ(RX_geo_inq_face_xz(s, nullptr, c.x, c.z, &f), 0);
    EXPECT_EQ(f != nullptr, c.found);
    if (!f) continue;
    float h = -1;
    EXPECT_EQ(RX_geo_face_inq_height(f, c.x, c.z, &h), 0);
    EXPECT_NEAR(h, c.height, 1e-5);
  }
}

}  // namespace

TEST_F(Query, FlatGroundHeights) {
  RX_Geo *s = MakeSurface({Quad(0, 0, 10, 10, 2)});
  // Edges count as inside on the low and the high sides alike, so neighbouring faces leave no gap
  // between them. A NaN coordinate is an ordinary miss with result 0, not an error.
  const HeightCase cases[] = {
      {"inside", 3, 7, true, 2},
      {"centre, on the diagonal between the two faces", 5, 5, true, 2},
      {"low x edge", 0, 4, true, 2},
      {"low z edge", 6, 0, true, 2},
      {"high x edge", 10, 4, true, 2},
      {"high z edge", 4, 10, true, 2},
      {"corner at the origin", 0, 0, true, 2},
      {"far corner", 10, 10, true, 2},
      {"just outside low x", -0.01f, 5, false, 0},
      {"just outside high z", 5, 10.01f, false, 0},
      {"far outside", 500, -300, false, 0},
      {"not a number", NAN, 5, false, 0},
  };
  CheckHeights(s, cases, sizeof(cases) / sizeof(cases[0]));
}

TEST_F(Query, SlopedGroundHeights) {
  // y = 1 + 0.5 x - 0.25 z over 0..8 in x and z, in 2 x 2 tiles.
  std::vector<Poly> tiles;
  // Sixteen tiles lie on one common plane, so the expected height does not depend on which tile
  // answers. At (4, 4), where four tiles meet, it is 1 + 2 - 1 = 2.
  for (int i = 0; i < 4; i++)
    for (int j = 0; j < 4; j++)
      tiles.push_back(Slope(i * 2.f, j * 2.f, i * 2.f + 2, j * 2.f + 2, 1, 0.5f, -0.25f));
  RX_Geo *s = MakeSurface(tiles);
  const HeightCase cases[] = {
      {"origin", 0, 0, true, 1},
      {"interior", 3.3f, 5.1f, true, 1 + 0.5f * 3.3f - 0.25f * 5.1f},
      {"tile corner", 4, 4, true, 2},
      {"tile edge", 6, 3.5f, true, 1 + 3 - 0.875f},
      {"far corner", 8, 8, true, 3},
      {"outside", 9, 4, false, 0},
  };
  CheckHeights(s, cases, sizeof(cases) / sizeof(cases[0]));
}

TEST_F(Query, ConcavePolygonLeavesItsNotchEmpty) {
  // A U of 8 vertices given as one polygon (upward winding).
  Poly u = {P3{0, 0, 0}, P3{0, 0, 6}, P3{2, 0, 6}, P3{2, 0, 2},
            P3{4, 0, 2}, P3{4, 0, 6}, P3{6, 0, 6}, P3{6, 0, 0}};
  RX_Geo *s = MakeSurface({u});
  // Eight vertices give 8 - 2 = 6 triangles. A plain fan from the first vertex would not do: it
  // would contain the upward triangle (0,0), (4,6), (6,6), which holds the notch point (3, 4).
  EXPECT_EQ(s->face_count, 6);
  const HeightCase cases[] = {
      {"left arm", 1, 5, true, 0},
      {"base", 3, 1, true, 0},
      {"right arm", 5, 5, true, 0},
      {"notch", 3, 4, false, 0},
      {"notch edge", 3, 2, true, 0},
  };
  CheckHeights(s, cases, sizeof(cases) / sizeof(cases[0]));
}

TEST_F(Query, LayersAnswerTheHighestFaceAtOrBelowThePoint) {
  // The ground at 0 covers the whole square and the bridge at 5 covers x from 3 to 6, so x = 4 has
  // two layers and x = 8 has one.
  RX_Geo *s = MakeSurface({Quad(0, 0, 10, 10, 0), Quad(3, 0, 6, 10, 5)});
  struct Case {
    const char *what;
    float p[3];
    float height;  // of the face found; NAN for none
  } cases[] = {
      {"above the bridge", {4, 10, 5}, 5},
      {"on the bridge", {4, 5, 5}, 5},
      {"under the bridge", {4, 4.9f, 5}, 0},
      {"on the ground", {4, 0, 5}, 0},
      {"below everything", {4, -1, 5}, NAN},
      {"beside the bridge", {8, 10, 5}, 0},
      {"outside", {12, 10, 5}, NAN},
  };
  // A face at exactly the probe height counts as below it: y = 5 still gets the bridge, while y =
  // 4.9 drops through to the ground.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    RX_GeoFace *f = reinterpret_cast<RX_GeoFace *>(1);
    ASSERT_EQ(RX_geo_inq_face(s, c.p, &f), 0);
    // NaN compares unequal to itself, so the "no face" marker has to be tested with isnan.
    if (std::isnan(c.height)) {
      EXPECT_EQ(f, nullptr);
      continue;
    }
    ASSERT_NE(f, nullptr);
    // Both layers are flat, so the height of any one vertex tells which layer was found.
    EXPECT_EQ(f->v[0][1], c.height);
  }
}

TEST_F(Query, DownwardFacesAreNeverFound) {
  // The same outline as an upward quad but wound the other way round, which points the normal to
  // -y.
  Poly down = {P3{0, 0, 0}, P3{10, 0, 0}, P3{10, 0, 10}, P3{0, 0, 10}};
  RX_Geo *s = MakeSurface({down});
  // Downward faces are stored like others; it is the queries that pass over them.
  EXPECT_EQ(s->face_count, 2);
  RX_GeoFace *f = reinterpret_cast<RX_GeoFace *>(1);
  EXPECT_EQ(RX_geo_inq_face_xz(s, nullptr, 5, 3, &f), 0);
  EXPECT_EQ(f, nullptr);
  const float p[3] = {5, 10, 3};
  EXPECT_EQ(RX_geo_inq_face(s, p, &f), 0);
  EXPECT_EQ(f, nullptr);
  // Not even as a hint.
  EXPECT_EQ(RX_geo_inq_face_xz(s, s->faces, 5, 3, &f), 0);
  EXPECT_EQ(f, nullptr);
}

TEST_F(Query, CoplanarOverlapGoesToTheFirstInTheCell) {
  // Both triangles lie at the same height over the same area, so height cannot decide between them
  // and the order of input does. A change to the comparison that let an equal height replace the
  // earlier find would return the twin.
  RX_Geo *s = MakeSurface({Poly{P3{0, 1, 0}, P3{0, 1, 10}, P3{10, 1, 0}},
                           Poly{P3{0, 1, 0}, P3{0, 1, 10}, P3{10, 1, 0}}});
  const float p[3] = {2, 3, 2};
  RX_GeoFace *f = nullptr;
  ASSERT_EQ(RX_geo_inq_face(s, p, &f), 0);
  EXPECT_EQ(f, s->faces);
}

TEST_F(Query, HintIsTriedFirst) {
  // Two copies of one triangle: one cell, faces f0 and its twin f1.
  const Poly tri = {P3{0, 0, 0}, P3{0, 0, 2}, P3{2, 0, 0}};
  // The false argument leaves the surface without its grid, so that the first queries below run
  // before any cells exist.
  RX_Geo *s = MakeSurface({tri, tri}, false);
  RX_GeoFace *f0 = s->faces, *f1 = s->last_face;
  RX_GeoFace *f = nullptr;
  // A hint works before any grid exists; without one nothing is found yet.
  ASSERT_EQ(RX_geo_inq_face_xz(s, f1, 0.5f, 0.5f, &f), 0);
  EXPECT_EQ(f, f1);
  // Without a hint and without a grid the query succeeds but reports no face; it does not build
  // the grid itself.
  ASSERT_EQ(RX_geo_inq_face_xz(s, nullptr, 0.5f, 0.5f, &f), 0);
  EXPECT_EQ(f, nullptr);
  // From here on the same point can be answered through the cells as well as through a hint.
  RXI_geo_surface_prepare(s);
  ASSERT_EQ(s->rows * s->columns, 1);
  // Through the grid the first twin wins; the hint wins over it.
  ASSERT_EQ(RX_geo_inq_face_xz(s, nullptr, 0.5f, 0.5f, &f), 0);
  EXPECT_EQ(f, f0);
  ASSERT_EQ(RX_geo_inq_face_xz(s, f1, 0.5f, 0.5f, &f), 0);
  EXPECT_EQ(f, f1);
  // A hint that does not hold the point is passed over.
  ASSERT_EQ(RX_geo_inq_face_xz(s, f1, 1.5f, 1.5f, &f), 0);
  // The point (1.5, 1.5) is within the 2 x 2 bounds, but x + z = 3 is past the long side x + z =
  // 2. The hint fails, the search goes on through the cell, and neither twin holds the point.
  EXPECT_EQ(f, nullptr);
}

TEST_F(Query, MoveToFrontKeepsTheListWhole) {
  // The lower-left half of a square twice, then the upper-right half; each
  // triangle is as wide as the square, so there is one cell.
  const Poly lower = {P3{0, 0, 0}, P3{0, 0, 2}, P3{2, 0, 0}};
  const Poly upper = {P3{0, 0, 2}, P3{2, 0, 2}, P3{2, 0, 0}};
  // The twin lower halves show which of two equal candidates is picked, and the upper half gives a
  // point that just one face holds.
  RX_Geo *s = MakeSurface({lower, lower, upper});
  ASSERT_EQ(s->rows * s->columns, 1);
  RX_GeoCell *cell = &s->cells[0];
  ASSERT_EQ(cell->face_count, 3);
  // These pointers come from the surface's own face list, which keeps input order. The reordering
  // tested here concerns the cell's separate list of references.
  RX_GeoFace *first = s->faces, *second = first->next, *third = second->next;
  // Checks the cell list from head to tail. A bad relink could lose an entry, make a loop, or
  // leave the tail on the wrong reference, so the count, the order and both ends are compared.
  auto expect_order = [&](RX_GeoFace *a, RX_GeoFace *b, RX_GeoFace *c) {
    const RX_GeoFace *want[3] = {a, b, c};
    int n = 0;
    for (RX_GeoFaceRef *r = cell->head; r; r = r->next, n++) {
      // Stops the walk if the list has become longer than three or circular. The ASSERT leaves the
      // lambda, not the test.
      ASSERT_LT(n, 3);
      EXPECT_EQ(r->face, want[n]) << n;
    }
    EXPECT_EQ(n, 3);
    EXPECT_EQ(cell->tail->face, c);
    EXPECT_EQ(cell->tail->next, nullptr);
  };
  RX_GeoFace *f = nullptr;
  // The last face moves to the front; the tail is fixed up.
  ASSERT_EQ(RX_geo_inq_face_xz(s, nullptr, 1.5f, 1.5f, &f), 0);
  // Since x + z = 3, the point lies in the upper half alone, and that face was last in the cell.
  EXPECT_EQ(f, third);
  expect_order(third, first, second);
  // A face in the middle moves to the front.
  ASSERT_EQ(RX_geo_inq_face_xz(s, nullptr, 0.5f, 0.5f, &f), 0);
  // Both lower twins hold (0.5, 0.5). In the order third, first, second the search meets first
  // before its twin, so first is the one moved, and second stays at the tail.
  EXPECT_EQ(f, first);
  expect_order(first, third, second);
  // The head stays where it is.
  ASSERT_EQ(RX_geo_inq_face_xz(s, nullptr, 0.5f, 0.5f, &f), 0);
  expect_order(first, third, second);
}

TEST_F(Query, BadArgumentsHaveDefinedResults) {
  RX_Geo *s = MakeSurface({Quad(0, 0, 10, 10, 0)});
  RX_GeoFace *f = reinterpret_cast<RX_GeoFace *>(1);
  // Failure still clears the output: the junk pointer must become null, so a caller that ignores
  // the result does not go on with an old face.
  EXPECT_EQ(RX_geo_inq_face_xz(nullptr, nullptr, 1, 1, &f), -1);
  EXPECT_EQ(f, nullptr);
  EXPECT_EQ(RX_geo_inq_face_xz(s, nullptr, 1, 1, nullptr), -1);
  const float p[3] = {1, 1, 1};
  // The earlier call has already set f to null, so it is filled with junk again to make the next
  // check mean something.
  f = reinterpret_cast<RX_GeoFace *>(1);
  EXPECT_EQ(RX_geo_inq_face(nullptr, p, &f), -1);
  EXPECT_EQ(f, nullptr);
  EXPECT_EQ(RX_geo_inq_face(s, nullptr, &f), -1);
  // The value 7 is not a result any of these calls should leave behind, so a zero afterwards shows
  // that the output was cleared on failure.
  float h = 7, pitch = 7, roll = 7;
  EXPECT_EQ(RX_geo_face_inq_height(nullptr, 1, 1, &h), -1);
  EXPECT_EQ(h, 0.0f);
  EXPECT_EQ(RX_geo_face_inq_attitude(nullptr, 0, &pitch, &roll), -1);
  EXPECT_EQ(pitch, 0.0f);
  EXPECT_EQ(roll, 0.0f);
  // A face pointer that is not one of a live surface's faces.
  RX_GeoFace fake = *s->faces;
  // The copy has the same contents as a real face, including its surface pointer, so the refusal
  // has to come from its address.
  h = 7;
  EXPECT_EQ(RX_geo_face_inq_height(&fake, 1, 1, &h), -1);
  EXPECT_EQ(h, 0.0f);
  // This address lies inside a real face but not at its start. Being somewhere within the face
  // storage is therefore not enough to be accepted.
  EXPECT_EQ(RX_geo_face_inq_height(reinterpret_cast<RX_GeoFace *>(&s->faces->v[0][1]), 1, 1, &h),
            -1);
}

TEST_F(Query, StaleFacesOfADeletedSurfaceAreRefused) {
  RX_Geo *s = MakeSurface({Quad(0, 0, 10, 10, 0)});
  // The second surface covers the same area at another height, so the point used with the stale
  // hint has a genuine face to find.
  RX_Geo *t = MakeSurface({Quad(0, 0, 10, 10, 3)});
  RX_GeoFace *old = nullptr;
  RX_geo_inq_face_xz(s, nullptr, 2, 3, &old);
  ASSERT_NE(old, nullptr);
  // From here old points at a face of a deleted surface. It may be passed to the queries, which
  // must refuse it by address, but the test itself must not dereference it.
  RX_geo_delete(s);
  float h = 7, pitch = 7, roll = 7;
  EXPECT_EQ(RX_geo_face_inq_height(old, 2, 3, &h), -1);
  EXPECT_EQ(RX_geo_face_inq_attitude(old, 0, &pitch, &roll), -1);
  // As a hint on another surface it is ignored, never read.
  RX_GeoFace *f = nullptr;
  EXPECT_EQ(RX_geo_inq_face_xz(t, old, 2, 3, &f), 0);
  ASSERT_NE(f, nullptr);
  // The answer belongs to the live surface, so the stale hint was dropped and the normal search
  // ran.
  EXPECT_EQ(f->surface, t);
}

TEST_F(Query, PlacementMovesAndScalesTheGround) {
  RX_Geo *s = MakeSurface({Slope(0, 0, 10, 10, 1, 0.5f, 0)});
  // World (104, -45) is local (4, 5), where the slope gives 1 + 0.5 * 4 = 3; adding the y
  // translation of 5 makes the world height 8.
  ASSERT_EQ(RX_geo_set_translation(s, 100, 5, -50), 0);
  EXPECT_EQ(s->identity, 0);
  RX_GeoFace *f = nullptr;
  ASSERT_EQ(RX_geo_inq_face_xz(s, nullptr, 104, -45, &f), 0);
  ASSERT_NE(f, nullptr);
  float h = 0;
  RX_geo_face_inq_height(f, 104, -45, &h);
  EXPECT_NEAR(h, 5 + 1 + 0.5f * 4, 1e-5);
  // These were valid coordinates before the move. Finding nothing shows that queries take world
  // coordinates, not local ones.
  ASSERT_EQ(RX_geo_inq_face_xz(s, nullptr, 4, 5, &f), 0);
  EXPECT_EQ(f, nullptr);
  // The probe height is in world terms too: the ground there is at 8.
  const float above[3] = {104, 8.5f, -45}, below[3] = {104, 7.5f, -45};
  RX_geo_inq_face(s, above, &f);
  EXPECT_NE(f, nullptr);
  RX_geo_inq_face(s, below, &f);
  EXPECT_EQ(f, nullptr);

  // Scale is applied before translation, so the translation is not scaled: x = 2 * 4 + 100 = 108
  // and z = 2 * 5 - 50 = -40. The height becomes 5 + 3 * 3 = 14.
  ASSERT_EQ(RX_geo_set_scale(s, 2, 3, 2), 0);
  ASSERT_EQ(RX_geo_inq_face_xz(s, nullptr, 108, -40, &f), 0);  // local (4, 5)
  ASSERT_NE(f, nullptr);
  RX_geo_face_inq_height(f, 108, -40, &h);
  EXPECT_NEAR(h, 5 + 3 * (1 + 0.5f * 4), 1e-4);

  // Back to rest: identity again.
  RX_geo_set_translation(s, 0, 0, 0);
  RX_geo_set_scale(s, 1, 1, 1);
  // The flag must follow the current placement in both directions, so undoing every change sets it
  // again.
  EXPECT_EQ(s->identity, 1);
  EXPECT_EQ(s->forward[12], 0.0f);
}

TEST_F(Query, RotationAboutYIsHonouredAndOthersReported) {
  RX_Geo *s = MakeSurface({Slope(0, 0, 10, 2, 0, 1, 0)});  // y = x, a strip along x
  krv_test::CaptureStreams cap;
  // A rotation about y alone is supported and must print nothing.
  ASSERT_EQ(RX_geo_set_rotation(s, 0, 1.5707963f, 0), 0);
  cap.Stop();
  EXPECT_EQ(cap.Out(), "");
  EXPECT_EQ(s->rotated[1], 1);
  EXPECT_EQ(s->rotated[0], 0);
  // Local +x maps to world direction (1,0,0) R: find where local (6, 1) went.
  float local[3] = {6, 0, 1}, world[3];
  // The point is a row vector times the matrix, with the translation in elements 12 to 14. Taking
  // the world position from the matrix keeps the test free of any assumption about the direction
  // of turn.
  for (int k = 0; k < 3; k++)
    world[k] = local[0] * s->forward[k] + local[1] * s->forward[4 + k] +
               local[2] * s->forward[8 + k] + s->forward[12 + k];
  RX_GeoFace *f = nullptr;
  ASSERT_EQ(RX_geo_inq_face_xz(s, nullptr, world[0], world[2], &f), 0);
  ASSERT_NE(f, nullptr);
  float h = 0;
  RX_geo_face_inq_height(f, world[0], world[2], &h);
  // The ground is y = x in local space and a turn about y leaves heights alone, so local x = 6
  // still has height 6.
  EXPECT_NEAR(h, 6, 1e-4);
  ASSERT_EQ(RX_geo_inq_face_xz(s, nullptr, 6, 1, &f), 0);
  EXPECT_EQ(f, nullptr);  // the unrotated spot is off the strip now

  krv_test::CaptureStreams cap2;
  // Unsupported axes do not fail the call: each prints one line, the result is 0, and the angle is
  // still recorded in rotation.
  EXPECT_EQ(RX_geo_set_rotation(s, 0.5f, 0, -0.25f), 0);
  cap2.Stop();
  EXPECT_EQ(cap2.Out(),
            "RX_geo_set_rotation: rotx != 0.0 is unsupported\n"
            "RX_geo_set_rotation: rotz != 0.0 is unsupported\n");
  EXPECT_EQ(s->rotation[0], 0.5f);
  EXPECT_EQ(RX_geo_set_rotation(nullptr, 0, 0, 0), -1);
}

TEST_F(Query, AttitudeOnFlatAndSlopedFaces) {
  // The cases fix the sign rules. Heading 0 looks along -z with +x on the right, and a heading of
  // minus a quarter turn looks along +x. Pitch is positive uphill, and roll is positive where the
  // ground rises to the right.
  RX_Geo *flat = MakeSurface({Quad(0, 0, 10, 10, 0)});
  RX_Geo *up_north = MakeSurface({Slope(0, 0, 10, 10, 0, 0, -0.5f)});  // rises toward -z
  RX_Geo *up_east = MakeSurface({Slope(0, 0, 10, 10, 0, 0.5f, 0)});    // rises toward +x
  struct Case {
    const char *what;
    RX_Geo *s;
    float heading, pitch, roll;
  } cases[] = {
      {"flat", flat, 0.3f, 0, 0},
      {"facing uphill", up_north, 0, std::atan(0.5f), 0},
      {"facing downhill", up_north, 3.14159265f, -std::atan(0.5f), 0},
      {"slope rising to the right", up_east, 0, 0, std::atan(0.5f)},
      {"slope rising to the left", up_east, 3.14159265f, 0, -std::atan(0.5f)},
      {"facing uphill east", up_east, -1.5707963f, std::atan(0.5f), 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    RX_GeoFace *f = nullptr;
    // The point (5, 4) is off both diagonals of the square, so it lies well inside one face
    // however the quad was split.
    ASSERT_EQ(RX_geo_inq_face_xz(c.s, nullptr, 5, 4, &f), 0);
    ASSERT_NE(f, nullptr);
    float pitch = 9, roll = 9;
    ASSERT_EQ(RX_geo_face_inq_attitude(f, c.heading, &pitch, &roll), 0);
    EXPECT_NEAR(pitch, c.pitch, 1e-4);
    EXPECT_NEAR(roll, c.roll, 1e-4);
  }
}

TEST_F(Query, AttitudeOnARotatedSurfaceMatchesTheWorldGeometry) {
  // The same slope, once placed with a y rotation and once built in place.
  const float ry = 0.7f;
  RX_Geo *local = MakeSurface({Slope(-5, -5, 5, 5, 0, 0.5f, 0.2f)});
  // The rotated surface answers by way of its placement, while the other gets vertices that are
  // already rotated and keeps the identity placement. Agreement between them checks the conversion
  // of heading, normal and height.
  RX_geo_set_rotation(local, 0, ry, 0);
  Poly placed = Slope(-5, -5, 5, 5, 0, 0.5f, 0.2f);
  for (P3 &p : placed) {
    // Only the 3 x 3 part of the matrix is used, because this surface has no translation.
    float w[3];
    for (int k = 0; k < 3; k++)
      w[k] = p[0] * local->forward[k] + p[1] * local->forward[4 + k] + p[2] * local->forward[8 + k];
    p = P3{w[0], w[1], w[2]};
  }
  RX_Geo *world = MakeSurface({placed});
  // Several headings are needed, since an error in the heading conversion could cancel out at a
  // single one.
  for (float heading : {0.0f, 0.9f, -2.0f, 3.0f}) {
    SCOPED_TRACE(heading);
    RX_GeoFace *a = nullptr, *b = nullptr;
    ASSERT_EQ(RX_geo_inq_face_xz(local, nullptr, 0.5f, 0.25f, &a), 0);
    ASSERT_EQ(RX_geo_inq_face_xz(world, nullptr, 0.5f, 0.25f, &b), 0);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    float pa, ra, pb, rb, ha, hb;
    RX_geo_face_inq_attitude(a, heading, &pa, &ra);
    RX_geo_face_inq_attitude(b, heading, &pb, &rb);
    EXPECT_NEAR(pa, pb, 1e-4);
    EXPECT_NEAR(ra, rb, 1e-4);
    RX_geo_face_inq_height(a, 0.5f, 0.25f, &ha);
    RX_geo_face_inq_height(b, 0.5f, 0.25f, &hb);
    EXPECT_NEAR(ha, hb, 1e-4);
  }
}

TEST_F(Query, NormalAndTriangleHelpers) {
  RX_Geo *s = MakeSurface({Slope(0, 0, 4, 4, 0, 1, 0)});
  RX_GeoFace *f = s->faces;
  float n[3];
  ASSERT_EQ(RXP_geo_tri_inq_normal(f, n), 0);
  // For the plane y = x the normal is (-1, 1, 0) divided by the square root of 2, so it is of unit
  // length and points up.
  EXPECT_NEAR(n[0], -std::sqrt(0.5f), 1e-6);
  EXPECT_NEAR(n[1], std::sqrt(0.5f), 1e-6);
  EXPECT_NEAR(n[2], 0, 1e-6);
  EXPECT_EQ(RXP_geo_tri_inq_normal(nullptr, n), -1);
  EXPECT_EQ(n[1], 0.0f);
  float v[9];
  ASSERT_EQ(RXP_geo_tri_copy(f, v), 0);
  // The nine floats are three packed vertices, so index 3 is x of the second vertex.
  EXPECT_EQ(v[3], f->v[1][0]);
  EXPECT_EQ(RXP_geo_tri_copy(nullptr, v), -1);
  int marker = 0;
  // The address of a local serves as an opaque handle: the test compares it and never looks
  // through it. It has to be set before the polygon is added, because the new face takes the
  // surface's current value.
  RX_geo_set_obd(s, reinterpret_cast<RX_OBD *>(&marker));
  AddPolygon(s, Poly{P3{9, 0, 9}, P3{9, 0, 10}, P3{10, 0, 9}});
  RX_OBD *d = nullptr;
  RX_OBI *i = reinterpret_cast<RX_OBI *>(1);
  EXPECT_EQ(RXP_geo_tri_inq_obd(s->last_face, &d), 0);
  EXPECT_EQ(d, reinterpret_cast<RX_OBD *>(&marker));
  EXPECT_EQ(RXP_geo_tri_inq_obi(s->last_face, &i), 0);
  EXPECT_EQ(i, nullptr);
  EXPECT_EQ(RXP_geo_tri_inq_obd(nullptr, &d), -1);
  EXPECT_EQ(d, nullptr);
  // The marker dies with the test body, before TearDown runs, so the surface is given null first.
  RX_geo_set_obd(s, nullptr);
}

namespace {

// The faces under (x, z) found by testing every face in double: upward
// faces whose x/z triangle holds the point (within a small tolerance), with
// their plane heights there.
struct BruteHit {
  const RX_GeoFace *face;
  double height;
};

// Works from the stored vertices alone, without cells, hints or placement, so it fits surfaces
// that have not been moved. A positive tol also accepts points slightly outside a triangle; a
// negative one demands that they be inside by that margin.
std::vector<BruteHit> BruteForce(const RX_Geo *s, double x, double z, double tol) {
  std::vector<BruteHit> hits;
  for (const RX_GeoFace *f = s->faces; f; f = f->next) {
    double a[3], b[3], c[3];
    for (int i = 0; i < 3; i++) a[i] = f->v[0][i], b[i] = f->v[1][i], c[i] = f->v[2][i];
    double u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    double v[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
    double n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
    if (n[1] <= 0) continue;  // downward or vertical
    // Barycentric coordinates in x/z.
    double det = u[0] * v[2] - u[2] * v[0];
    if (det == 0) continue;
    double px = x - a[0], pz = z - a[2];
    // Solves (px, pz) = s1 * u + s2 * v in x/z by Cramer's rule. The point is in the triangle when
    // s1 and s2 are at least 0 and their sum is at most 1. The tolerance is thus a fraction of an
    // edge, not a length: 1e-5 of a 10-unit edge is 1e-4 units.
    double s1 = (px * v[2] - pz * v[0]) / det, s2 = (u[0] * pz - u[2] * px) / det;
    if (s1 < -tol || s2 < -tol || s1 + s2 > 1 + tol) continue;
    // The plane equation solved for y; the division is allowed because faces with n[1] <= 0 have
    // been skipped.
    double h = a[1] - (n[0] * (x - a[0]) + n[2] * (z - a[2])) / n[1];
    hits.push_back({f, h});
  }
  return hits;
}

}  // namespace

// A generated terrain of 1800 steep triangles with vertical walls and
// downward overhangs standing on it: both face queries and the heights
// agree with a search of every face.
TEST_F(Query, GeneratedTerrainMatchesBruteForce) {
  // A fixed seed repeats the same terrain and probes. An added or removed draw changes everything
  // generated after it.
  geo_test::Rng rng(4242);
  constexpr int kGrid = 30;
  constexpr float kCell = 10.0f;
  float height[kGrid + 1][kGrid + 1];
  for (auto &row : height)
    for (float &h : row) h = rng.Uniform(0.0f, 60.0f);  // slopes up to 6 in 1
  std::vector<Poly> polys;
  for (int i = 0; i < kGrid; i++)
    for (int j = 0; j < kGrid; j++) {
      // Neighbouring cells read the same height entries at their shared corners, so the terrain
      // has no cracks.
      float x0 = i * kCell, x1 = x0 + kCell, z0 = j * kCell, z1 = z0 + kCell;
      P3 a{x0, height[i][j], z0}, b{x0, height[i][j + 1], z1}, c{x1, height[i + 1][j + 1], z1},
          d{x1, height[i + 1][j], z0};
      polys.push_back({a, b, c});
      polys.push_back({a, c, d});
    }
  const float span = kGrid * kCell;
  // Half of the 400 extras are walls and half are overhangs. As quads they make two faces each,
  // about 800 on top of the 1800 terrain faces.
  for (int k = 0; k < 400; k++) {
    float x = rng.Uniform(0, span), z = rng.Uniform(0, span);
    float dx = rng.Uniform(-8, 8), dz = rng.Uniform(-8, 8);
    if (k % 2 == 0) {
      // A vertical wall.
      polys.push_back({P3{x, 0, z}, P3{x + dx, 0, z + dz}, P3{x + dx, 90, z + dz}, P3{x, 90, z}});
    } else {
      // An overhang wound downward, above the ground.
      float y = rng.Uniform(65, 90);
      polys.push_back({P3{x, y, z}, P3{x + 6, y, z}, P3{x + 6, y + 2, z + 6}, P3{x, y, z + 6}});
    }
  }
  RX_Geo *s = MakeSurface(polys);
  ASSERT_GT(s->face_count, 2500);
  int found = 0;
  for (int q = 0; q < 4000; q++) {
    double x = rng.Uniform(-20, span + 20), z = rng.Uniform(-20, span + 20);
    SCOPED_TRACE(testing::Message() << "at " << x << ", " << z);
    // Two brute-force sets bracket the rounding doubt near edges. A face that is returned must be
    // in the loose set, and a miss is accepted only when the strict set is empty; between the two,
    // either answer passes.
    std::vector<BruteHit> near = BruteForce(s, x, z, 1e-5);
    std::vector<BruteHit> strict = BruteForce(s, x, z, -1e-5);
    RX_GeoFace *f = nullptr;
    ASSERT_EQ(RX_geo_inq_face_xz(s, nullptr, float(x), float(z), &f), 0);
    if (strict.empty() && near.empty()) {
      EXPECT_EQ(f, nullptr);
      continue;
    }
    if (!f) {
      EXPECT_TRUE(strict.empty()) << "a face lies under the point";
      continue;
    }
    found++;
    auto hit = std::find_if(near.begin(), near.end(), [&](const BruteHit &h) { return h.face == f; });
    ASSERT_NE(hit, near.end()) << "the face found does not lie under the point";
    float h = 0;
    ASSERT_EQ(RX_geo_face_inq_height(f, float(x), float(z), &h), 0);
    EXPECT_NEAR(h, hit->height, 2e-3);
    // The highest face at or below a point above or below the ground.
    double ground = hit->height;
    double y = ground + rng.Uniform(-5, 5);
    // Too close to the ground to say reliably whether the probe is above or below it once y is
    // rounded to float.
    if (std::fabs(y - ground) < 1e-2) continue;
    float p[3] = {float(x), float(y), float(z)};
    RX_GeoFace *g = reinterpret_cast<RX_GeoFace *>(1);
    ASSERT_EQ(RX_geo_inq_face(s, p, &g), 0);
    // The terrain is the one upward layer, as walls are vertical and overhangs face down. Below it
    // there is therefore nothing to find.
    if (y < ground) {
      EXPECT_EQ(g, nullptr) << "below the ground";
    } else {
      ASSERT_NE(g, nullptr) << "above the ground";
      // On a shared edge the two queries may choose different neighbours, so g need not equal f.
      EXPECT_TRUE(std::any_of(near.begin(), near.end(), [&](const BruteHit &b) { return b.face == g; }));
    }
  }
  // Probes span 340 units a side and the terrain 300, so about 4000 * (300 / 340)^2 = 3114 should
  // hit. The check guards against a run that passes because nearly everything missed.
  EXPECT_GT(found, 3000);
}
