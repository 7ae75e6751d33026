// Surface records, polygon input and the cell array.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "geo_test_util.h"
#include "krv_testing.h"
#include "r_public.h"
#include "rx_geo_public.h"

using geo_test::AddPolygon;
using geo_test::MakeSurface;
using geo_test::P3;
using geo_test::Poly;

namespace {

// Every test starts from RXI_geo_init and ends with RXI_geo_free_all, which must return 0 even
// when the test has already deleted or freed its surfaces. Tests can therefore leave surfaces
// behind.
class Surface : public ::testing::Test {
 protected:
  void SetUp() override { RXI_geo_init(); }
  void TearDown() override { EXPECT_EQ(RXI_geo_free_all(), 0); }
};

// An upward quad over x0..x1, z0..z1 at height y.
Poly Quad(float x0, float z0, float x1, float z1, float y) {
  return Poly{P3{x0, y, z0}, P3{x0, y, z1}, P3{x1, y, z1}, P3{x1, y, z0}};
}

// Gives the bit pattern of a float; memcpy avoids the undefined behaviour of reading it through a
// pointer of another type.
uint32_t Bits(float f) {
  uint32_t b;
  memcpy(&b, &f, 4);
  return b;
}

}  // namespace

TEST_F(Surface, NamedSurfacesAreFoundOrMade) {
  RX_Geo *a = nullptr, *b = nullptr, *c = nullptr;
  ASSERT_EQ(RX_geo_create_named("GROUND", &a), 0);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->tag, 0x53555200u);
  EXPECT_EQ(a->id, 0u);
  EXPECT_STREQ(a->name, "GROUND");
  // Creating under a name already in use returns the existing surface, not a second one.
  EXPECT_EQ(RX_geo_create_named("GROUND", &b), 0);
  EXPECT_EQ(a, b);
  EXPECT_EQ(RX_geo_inq_by_name("GROUND", &c), 0);
  EXPECT_EQ(c, a);
  // Set to a valid surface before the lookup, so that null afterwards proves the output is cleared
  // on a miss. The same is done before the calls below that fail.
  c = a;
  EXPECT_EQ(RX_geo_inq_by_name("NONE", &c), 0);
  EXPECT_EQ(c, nullptr);
  c = a;
  EXPECT_EQ(RX_geo_inq_by_name(nullptr, &c), -1);
  EXPECT_EQ(c, nullptr);
  b = a;
  EXPECT_EQ(RX_geo_create_named("", &b), -1);
  EXPECT_EQ(b, nullptr);
  b = a;
  EXPECT_EQ(RX_geo_create_named(nullptr, &b), -1);
  EXPECT_EQ(b, nullptr);
  EXPECT_EQ(RX_geo_create(nullptr), -1);

  RX_Geo *u = nullptr;
  ASSERT_EQ(RX_geo_create(&u), 0);
  EXPECT_STREQ(u->name, "");
  std::string longname(300, 'q');
  EXPECT_EQ(RX_geo_set_name(u, longname.c_str()), 0);
  // Names are cut to 255 characters when stored. The lookup has to apply the same limit, or the
  // full 300-character name would not match its own surface.
  EXPECT_EQ(std::string(u->name), longname.substr(0, 255));
  EXPECT_EQ(RX_geo_inq_by_name(longname.c_str(), &c), 0);
  EXPECT_EQ(c, u);  // at most 255 characters are compared
  EXPECT_EQ(RX_geo_set_name(nullptr, "x"), -1);
}

TEST_F(Surface, DeletedSurfacesAreRefused) {
  RX_Geo *a = MakeSurface({Quad(0, 0, 10, 10, 0)});
  RX_Geo *b = MakeSurface({Quad(0, 0, 10, 10, 1)});
  EXPECT_EQ(RXI_geo_is_valid(a), 1);
  EXPECT_EQ(RX_geo_delete(a), 0);
  EXPECT_EQ(RXI_geo_is_valid(a), 0);
  // The stale handle is never read: every entry refuses it.
  EXPECT_EQ(RX_geo_delete(a), -1);
  EXPECT_EQ(RX_geo_set_generate(a, 0), -1);
  EXPECT_EQ(RXI_geo_begin(a), -1);
  EXPECT_EQ(RXI_geo_surface_prepare(a), -1);
  // This entry returns a pointer, so its refusal is null instead of -1.
  EXPECT_EQ(RXI_geo_reset(a), nullptr);
  RX_GeoFace *f = reinterpret_cast<RX_GeoFace *>(1);
  EXPECT_EQ(RX_geo_inq_face_xz(a, nullptr, 5, 5, &f), -1);
  EXPECT_EQ(f, nullptr);
  EXPECT_EQ(RX_geo_delete(nullptr), -1);
  // Deleting one surface leaves the handle of the other valid.
  EXPECT_EQ(RXI_geo_is_valid(b), 1);
}

TEST_F(Surface, PolygonInputMakesFacesInOrder) {
  RX_Geo *s = nullptr;
  RX_geo_create(&s);
  int record = 0;
  // Set before any polygon, because faces take the record that is current when they are made.
  RXI_geo_set_name_record(s, &record);
  AddPolygon(s, Poly{P3{0, 0, 0}, P3{0, 0, 1}, P3{1, 0, 0}});
  EXPECT_EQ(s->face_count, 1);
  // Two vertices: dropped without a message.
  krv_test::CaptureStreams cap;
  // The vertices reach x = 6 and z = 6, beyond everything else here. The maxima of 4 and 2 checked
  // at the end show that a dropped polygon does not stretch the bounds.
  AddPolygon(s, Poly{P3{5, 0, 5}, P3{6, 0, 6}});
  cap.Stop();
  EXPECT_EQ(cap.Out() + cap.Err(), "");
  EXPECT_EQ(s->face_count, 1);
  // A quad is decomposed into two faces.
  AddPolygon(s, Quad(2, 0, 4, 2, 0));
  EXPECT_EQ(s->face_count, 3);
  ASSERT_NE(s->faces, nullptr);
  // The first polygon's second vertex has z = 1, so later faces were appended behind it and the
  // list is in input order.
  EXPECT_EQ(s->faces->v[1][2], 1.0f);
  EXPECT_EQ(s->faces->name_record, &record);
  EXPECT_EQ(s->faces->surface, s);
  EXPECT_EQ(s->last_face->next, nullptr);
  // The bounds cover the faces' polygons only.
  EXPECT_EQ(s->bounds[0], 0.0f);
  EXPECT_EQ(s->bounds[1], 4.0f);
  EXPECT_EQ(s->bounds[5], 2.0f);
}

TEST_F(Surface, BadVerticesAndUnendedPolygonsAreDropped) {
  RX_Geo *s = nullptr;
  RX_geo_create(&s);
  const float nan3[3] = {NAN, 0, 0}, inf3[3] = {0, INFINITY, 0}, ok[3] = {0, 0, 0};
  RXI_geo_begin(s);
  EXPECT_EQ(RXI_geo_add_vertex(s, nan3), -1);
  EXPECT_EQ(RXI_geo_add_vertex(s, inf3), -1);
  EXPECT_EQ(RXI_geo_add_vertex(s, nullptr), -1);
  EXPECT_EQ(RXI_geo_add_vertex(s, ok), 0);
  // Refused vertices leave no trace in the pending polygon; just the good one is counted.
  EXPECT_EQ(s->pending.vertex_count, 1);
  // A second begin drops the polygon that was never ended.
  AddPolygon(s, Poly{P3{0, 0, 0}, P3{0, 0, 1}, P3{1, 0, 0}});
  // Had the leftover vertex survived, this polygon would have had four vertices instead of three.
  EXPECT_EQ(s->face_count, 1);
  EXPECT_EQ(s->faces->v[0][0], 0.0f);
  EXPECT_EQ(s->faces->v[2][0], 1.0f);
  EXPECT_EQ(RXI_geo_add_vertex(nullptr, ok), -1);
  EXPECT_EQ(RXI_geo_end(nullptr), -1);
}

TEST_F(Surface, FlatAxisIsWidenedThenRoundedOutward) {
  // Left unprepared so that the raw bounds can be seen first. A flat surface has no extent in y,
  // so that axis is opened by 0.0001 on either side.
  RX_Geo *s = MakeSurface({Quad(0.3f, 0.1f, 10.7f, 9.9f, 2)}, false);
  EXPECT_FLOAT_EQ(s->bounds[2], 2.0f - 0.0001f);
  EXPECT_FLOAT_EQ(s->bounds[3], 2.0f + 0.0001f);
  EXPECT_EQ(s->generated, 0);
  ASSERT_EQ(RXI_geo_surface_prepare(s), 0);
  EXPECT_EQ(s->generated, 1);
  const float raw[6] = {0.3f, 10.7f, 2.0f - 0.0001f, 2.0f + 0.0001f, 0.1f, 9.9f};
  for (int i = 0; i < 6; i++) {
    SCOPED_TRACE(i);
    // A float has 23 fraction bits; with the low 15 clear, 8 remain. For example 10.7 lies between
    // 8 and 16, where the step is 8 / 256 = 0.03125, and so rounds up to 10.71875.
    EXPECT_EQ(Bits(s->bounds[i]) & 0x7fffu, 0u);
    if (i % 2 == 0)
      EXPECT_LE(s->bounds[i], raw[i]);
    else
      EXPECT_GE(s->bounds[i], raw[i]);
    // No farther out than one step of the 8-bit mantissa.
    EXPECT_LT(std::fabs(s->bounds[i] - raw[i]), std::fabs(raw[i]) / 256 + 1e-30);
  }
  // Grid sides face outward through the widened bounds.
  EXPECT_EQ(s->side_planes[0][0], -1.0f);
  // A plane is evaluated as normal times point plus the fourth value. For the low x side that is
  // -x + bounds[0], which is positive outside the grid.
  EXPECT_EQ(s->side_planes[0][3], s->bounds[0]);
  EXPECT_EQ(s->side_planes[1][0], 1.0f);
  EXPECT_EQ(s->side_planes[1][3], -s->bounds[1]);
  EXPECT_EQ(s->side_planes[2][2], -1.0f);
  EXPECT_EQ(s->side_planes[3][3], -s->bounds[5]);
}

TEST_F(Surface, NegativeBoundsAreWidenedAwayFromTheGeometry) {
  // Clearing mantissa bits moves a value towards zero, which is outward for a negative maximum but
  // inward for a negative minimum. The minimum -10.7 must therefore go to a larger magnitude.
  RX_Geo *s = MakeSurface({Quad(-10.7f, -9.9f, -0.3f, -0.1f, -2)});
  EXPECT_LE(s->bounds[0], -10.7f);
  EXPECT_GE(s->bounds[1], -0.3f);
  EXPECT_LE(s->bounds[4], -9.9f);
  EXPECT_GE(s->bounds[5], -0.1f);
}

TEST_F(Surface, GridFollowsMeanFaceSizeAndAspectLimit) {
  // 1000 unit triangles in a row: 1000 x 1 cells become 100 x 1.
  std::vector<Poly> row;
  for (int i = 0; i < 1000; i++)
    row.push_back(Poly{P3{float(i), 0, 0}, P3{float(i), 0, 1}, P3{float(i + 1), 0, 0}});
  RX_Geo *s = MakeSurface(row);
  EXPECT_EQ(s->columns, 100);
  EXPECT_EQ(s->rows, 1);
  // Every face is in some cell, and cells list only faces they touch.
  int refs = 0;
  for (int c = 0; c < s->columns; c++) {
    const RX_GeoCell &cell = s->cells[c];
    refs += cell.face_count;
    int n = 0;
    // In these triangles v[0] has the lowest x and v[2] the highest, so the two checks say that
    // the face's x range overlaps the cell.
    for (const RX_GeoFaceRef *r = cell.head; r; r = r->next, n++) {
      EXPECT_GE(r->face->v[2][0], cell.box[0]);
      EXPECT_LE(r->face->v[0][0], cell.box[1]);
    }
    EXPECT_EQ(n, cell.face_count);
  }
  EXPECT_GE(refs, 1000);
  // Cells are 10 units wide, and at an inner boundary the face ending there and the one starting
  // there can be listed on both sides. That is up to 2 * 99 = 198 extra references.
  EXPECT_LE(refs, 1000 + 2 * s->columns);
}

TEST_F(Surface, CellsCarryTheirBoxAndOutwardPlanes) {
  std::vector<Poly> tiles;
  for (int i = 0; i < 4; i++)
    for (int j = 0; j < 4; j++) tiles.push_back(Quad(i * 2.f, j * 2.f, i * 2.f + 2, j * 2.f + 2, 1));
  RX_Geo *s = MakeSurface(tiles);
  // Quads make two faces each: mean extent 1, so 8 x 8 cells.
  ASSERT_EQ(s->columns, 8);
  ASSERT_EQ(s->rows, 8);
  // Cells are stored row by row, with rows along z and columns along x.
  const RX_GeoCell &cell = s->cells[2 * 8 + 3];  // row 2, column 3
  EXPECT_FLOAT_EQ(cell.box[0], 3.0f);
  EXPECT_FLOAT_EQ(cell.box[1], 4.0f);
  EXPECT_FLOAT_EQ(cell.box[4], 2.0f);
  EXPECT_FLOAT_EQ(cell.box[5], 3.0f);
  // The grid divides x and z only, so every cell spans the full height of the surface.
  EXPECT_EQ(cell.box[2], s->bounds[2]);
  EXPECT_EQ(cell.box[3], s->bounds[3]);
  const float inside[3] = {3.5f, 1.0f, 2.5f};
  for (int k = 0; k < 6; k++) {
    // The planes come in pairs for x, y and z, low side first. An inner point must be on the
    // negative side of all six.
    const float *p = cell.planes[k];
    EXPECT_LT(p[0] * inside[0] + p[1] * inside[1] + p[2] * inside[2] + p[3], 0.0f) << k;
  }
  EXPECT_EQ(cell.planes[0][0], -1.0f);
  EXPECT_EQ(cell.planes[3][1], 1.0f);
  EXPECT_EQ(cell.planes[5][2], 1.0f);
  EXPECT_GT(cell.face_count, 0);
}

TEST_F(Surface, ByteLimitShrinksTheGridAndLargeArraysAreReported) {
  std::vector<Poly> tiles;
  for (int i = 0; i < 10; i++)
    for (int j = 0; j < 10; j++) tiles.push_back(Quad(float(i), float(j), i + 1.f, j + 1.f, 0));
  // Room for 50 cells of 132 bytes. Each side becomes 20 * sqrt(50 / 400) = 7.07, cut to 7, and 49
  // cells take 6468 bytes.
  RXI_geo_set_cell_bytes_max(132 * 50);
  RXI_geo_set_cell_bytes_warn(100);
  // The reduction message goes to standard output at detail level, so the verbosity is raised for
  // this call and put back afterwards. The allocation message goes to standard error.
  R_msg_set_verbosity(R_MSG_SEV_DETAIL);
  krv_test::CaptureStreams cap;
  RX_Geo *s = MakeSurface(tiles);
  cap.Stop();
  R_msg_set_verbosity(R_MSG_SEV_INFO);
  // 20 x 20 cells (mean extent 0.5) shrink by sqrt(50 / 400).
  EXPECT_EQ(s->columns, 7);
  EXPECT_EQ(s->rows, 7);
  EXPECT_NE(cap.Out().find("reducing cell array from 20 x 20 (52800 bytes) to 7 x 7 (6468 bytes)\n"),
            std::string::npos)
      << cap.Out();
  EXPECT_EQ(cap.Err(), "RXI_geo_generate_surface: allocating 7 x 7 cell array (6468 bytes)\n");
  // The limits are set without naming a surface, so they are not tied to this one and have to be
  // put back. With 0 the 50-cell cap is gone and the grid returns to 20 columns.
  RXI_geo_set_cell_bytes_max(0);
  RXI_geo_set_cell_bytes_warn(0);
  ASSERT_EQ(RXI_geo_generate_surface(s), 0);
  EXPECT_EQ(s->columns, 20);
}

TEST_F(Surface, GenerateFlagAndResetGovernTheArray) {
  RX_Geo *s = MakeSurface({Quad(0, 0, 4, 4, 0)}, false);
  RX_geo_set_generate(s, 0);
  // With generation off, prepare still succeeds but builds nothing.
  EXPECT_EQ(RXI_geo_surface_prepare(s), 0);
  EXPECT_EQ(s->cells, nullptr);
  RX_geo_set_generate(s, 1);
  EXPECT_EQ(RXI_geo_surface_prepare(s), 0);
  EXPECT_NE(s->cells, nullptr);
  // More input leaves the old array in place until the next prepare.
  AddPolygon(s, Quad(4, 0, 8, 4, 0));
  // The cleared flag is what marks the array as out of date, since the old cells are still there.
  EXPECT_EQ(s->generated, 0);
  EXPECT_NE(s->cells, nullptr);
  // Making the named surface again drops the array and keeps the faces.
  RX_geo_set_name(s, "AGAIN");
  RX_Geo *t = nullptr;
  RX_geo_create_named("AGAIN", &t);
  EXPECT_EQ(t, s);
  EXPECT_EQ(s->cells, nullptr);
  EXPECT_EQ(s->rows, 0);
  // Two quads of two faces each survive the reset.
  EXPECT_EQ(s->face_count, 4);
  EXPECT_EQ(RXI_geo_reset(s), s);
}

TEST_F(Surface, EmptySurfacePreparesToNothing) {
  RX_Geo *s = nullptr;
  RX_geo_create(&s);
  EXPECT_EQ(RXI_geo_surface_prepare(s), 0);
  // The surface counts as generated although it has no cells, so code that sees the flag must
  // still allow for a null array.
  EXPECT_EQ(s->generated, 1);
  EXPECT_EQ(s->cells, nullptr);
  RX_GeoFace *f = reinterpret_cast<RX_GeoFace *>(1);
  const float p[3] = {0, 0, 0};
  EXPECT_EQ(RX_geo_inq_face(s, p, &f), 0);
  EXPECT_EQ(f, nullptr);
}

TEST_F(Surface, FreeAllEmptiesTheList) {
  MakeSurface({Quad(0, 0, 1, 1, 0)});
  RX_Geo *named = nullptr;
  RX_geo_create_named("X", &named);
  EXPECT_EQ(RXI_geo_free_all(), 0);
  RX_Geo *found = named;
  RX_geo_inq_by_name("X", &found);
  EXPECT_EQ(found, nullptr);
  // The handle now refers to a freed surface; asking about its validity is allowed, reading it is
  // not.
  EXPECT_EQ(RXI_geo_is_valid(named), 0);
}
