// Mesh records (84-86) as osgconv writes strips, fans and quad strips, a
// revision 15.7 file, and broken meshes from literal bytes.

#include <gtest/gtest.h>

#include <string>

#include "flt_local.h"
#include "flt_test_support.h"
#include "krv_testing.h"

namespace {

using flt_test::Rec;

class FltMesh : public ::testing::Test {
 protected:
  void SetUp() override { flt_test::Start(); }
  void TearDown() override { flt_test::Stop(); }
};

// The count starts at 0, so an inquiry that writes nothing gives 0 and fails against the nonzero
// totals the tests expect.
int Total(RX_OBD *d, int kind) {
  int v = 0;
  RX_obd_inq_total_count(d, kind, &v);
  return v;
}

// ASSERT_EQ can only be used in a function returning void, so the bounds come back through the
// caller's array of six floats.
void Box(RX_OBD *d, float *box) {
  int state = 0;
  RX_obd_update(d);
  RX_obd_inq_bound_computed(d, box, &state);
  ASSERT_EQ(state, RX_BOUND_VALID);
}

TEST_F(FltMesh, StripsFansAndQuadStripsFromOsgconv) {
  // strips.osg: a strip of 5 vertices (3 triangles), a fan of 5 (3) and a
  // quad strip of 6 (2 quads), x 0..6, y 0..6, z 0..3.
  int rc = -1;
  krv_test::CaptureStreams cap(true, true);
  RX_OBD *d = flt_test::ImportFile(krv_test::FixturePath("flt/strips.flt"), &rc,
                                   "name=STRIPS tmesh=off");
  cap.Stop();
  ASSERT_EQ(rc, 0) << cap.Err();
  // Each quad counts as two triangles: 3 + 3 + 2 x 2 = 10. As polygons a quad counts once: 3 + 3 +
  // 2 = 8.
  EXPECT_EQ(Total(d, MGL_COUNT_TRIANGLES), 10);
  EXPECT_EQ(Total(d, MGL_COUNT_POLYGONS), 8);
  EXPECT_EQ(cap.Err().find("unknown"), std::string::npos) << cap.Err();
  float box[6];
  Box(d, box);
  float u = mgl_unit_factor(0, 1);
  // Low and high pairs for x, y and z. The file's z is up, so its 0..3 becomes y, and its y of
  // 0..6 becomes z of -6..0, all scaled by u.
  const float want[6] = {0, 6 * u, 0, 3 * u, -6 * u, 0};
  for (int i = 0; i < 6; i++) EXPECT_NEAR(box[i], want[i], 1e-4) << i;
  // Through the mesh builder: the same triangles.
  krv_test::CaptureStreams cap2(true, true);
  RX_OBD *e = flt_test::ImportFile(krv_test::FixturePath("flt/strips.flt"), &rc,
                                   "name=STRIPS2 tmesh=on");
  cap2.Stop();
  ASSERT_EQ(rc, 0) << cap2.Err();
  EXPECT_EQ(Total(e, MGL_COUNT_TRIANGLES), 10);
}

TEST_F(FltMesh, Revision1570File) {
  int rc = -1;
  krv_test::CaptureStreams cap(true, true);
  RX_OBD *d = flt_test::ImportFile(krv_test::FixturePath("flt/cube1570.flt"), &rc, "name=C1570");
  cap.Stop();
  ASSERT_EQ(rc, 0) << cap.Err();
  EXPECT_EQ(mgl_opcode_map(84), 84);
  EXPECT_EQ(Total(d, MGL_COUNT_TRIANGLES), 12);
  float box[6];
  Box(d, box);
  float u = mgl_unit_factor(0, 1);
  const float want[6] = {0, u, 0, u, 0, u};
  for (int i = 0; i < 6; i++) EXPECT_NEAR(box[i], want[i], 1e-4) << i;
}

// A mesh of one primitive over a pool of three positions.
std::string MeshFile(int type, int index_size, uint32_t count, uint32_t bad_index,
                     uint32_t pool_count = 3) {
  std::string f = flt_test::Header() + Rec(32, 4228).Done() + flt_test::Push();
  f += Rec(84, 84).text(4, "m").u16(30, 0xffff).u16(32, 0xffff).u16(34, 0xffff).Done();
  // The record has room for three 24-byte positions whatever pool_count says, so a larger count
  // claims data that is not there.
  Rec pool(85, 12 + 3 * 24);
  pool.u32(4, pool_count).u32(8, 0x80000000u);
  const double xyz[3][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  for (int i = 0; i < 3; i++)
    for (int a = 0; a < 3; a++) pool.f64(12 + i * 24 + a * 8, xyz[i][a]);
  f += pool.Done() + flt_test::Push();
  // Sized for three indices whatever count says: count 4 with 2-byte indices needs 20 bytes, but
  // the record has 18.
  Rec prim(86, 12 + 3 * index_size);
  prim.u16(4, type).u16(6, index_size).u32(8, count);
  for (int i = 0; i < 3; i++) {
    // Only the last index varies: 2 is the last valid position, 3 the first beyond the pool.
    uint32_t k = i == 2 ? bad_index : uint32_t(i);
    if (index_size == 1) prim.u8(12 + i, int(k));
    if (index_size == 2) prim.u16(12 + i * 2, int(k));
    if (index_size == 4) prim.u32(12 + i * 4, k);
  }
  // The two pops close the push after the palette and the one after the pool.
  f += prim.Done() + flt_test::Pop() + flt_test::Pop();
  return f;
}

TEST_F(FltMesh, EveryCountAndIndexIsChecked) {
  struct Case {
    const char *what;
    std::string bytes;
    int result;
  };
  // The huge counts would wrap in 32-bit arithmetic and seem to fit: 0xFFFFFFFF x 4 + 12 becomes
  // 8, below the 24-byte record, and 0x40000000 x 24 becomes 0.
  const Case cases[] = {
      {"good, 16-bit indices", MeshFile(1, 2, 3, 2), 0},
      {"good, 8-bit indices", MeshFile(2, 1, 3, 2), 0},
      {"index beyond the pool", MeshFile(1, 4, 3, 3), -1},
      {"count beyond the record", MeshFile(1, 2, 4, 2), -1},
      {"huge count", MeshFile(1, 4, 0xFFFFFFFFu, 2), -1},
      {"index size 3", MeshFile(1, 3, 3, 2), -1},
      {"unknown primitive type", MeshFile(9, 2, 3, 2), -1},
      {"pool count beyond its record", MeshFile(1, 2, 3, 2, 4), -1},
      {"huge pool count", MeshFile(1, 2, 3, 2, 0x40000000u), -1},
  };
  for (const Case &c : cases) {
    // 7 is neither expected result, so an import that never sets rc fails the check.
    int rc = 7;
    krv_test::CaptureStreams cap(true, true);
    RX_OBD *d = flt_test::ImportBytes(c.bytes, &rc, "name=MESH");
    cap.Stop();
    EXPECT_EQ(rc, c.result) << c.what << cap.Err();
    if (c.result == 0) {
      ASSERT_NE(d, nullptr) << c.what;
      EXPECT_EQ(Total(d, MGL_COUNT_POLYGONS), 1) << c.what;
      RX_obd_free(d);
    } else {
      EXPECT_EQ(d, nullptr) << c.what;
    }
  }
}

}  // namespace
