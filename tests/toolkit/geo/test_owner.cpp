// Deleting a surface cuts the links that definitions and instances hold to
// it. This program stands in for the definition and instance modules.
#include <gtest/gtest.h>

#include "geo_test_util.h"
#include "rx_geo_public.h"

struct RX_OBD {
  void *surface;
  int cleared;
};
struct RX_OBI {
  void *surface;
  int cleared;
};

int RX_obd_set_surface(RX_OBD *obd, void *surface) {
  if (!obd) return -1;
  obd->surface = surface;
  if (!surface) obd->cleared++;
  return 0;
}
int RX_obd_inq_surface(RX_OBD *obd, void **surface) {
  *surface = obd ? obd->surface : nullptr;
  return obd ? 0 : -1;
}
int RX_obi_set_surface(RX_OBI *obi, void *surface) {
  if (!obi) return -1;
  obi->surface = surface;
  if (!surface) obi->cleared++;
  return 0;
}
int RX_obi_inq_surface(RX_OBI *obi, void **surface) {
  *surface = obi ? obi->surface : nullptr;
  return obi ? 0 : -1;
}

using geo_test::AddPolygon;
using geo_test::P3;
using geo_test::Poly;

TEST(GeoOwner, DeleteDetachesEveryOwnerOfThisSurfaceOnly) {
  RXI_geo_init();
  RX_Geo *s = nullptr, *other = nullptr;
  RX_geo_create(&s);
  RX_geo_create(&other);
  RX_OBD d1{s, 0}, d2{s, 0}, d3{other, 0};
  RX_OBI i1{s, 0};
  const Poly tri = {P3{0, 0, 0}, P3{0, 0, 1}, P3{1, 0, 0}};
  RX_geo_set_obd(s, &d1);
  AddPolygon(s, tri);
  AddPolygon(s, tri);
  RX_geo_set_obd(s, &d2);
  s->instance = &i1;  // faces copy whatever the surface holds
  AddPolygon(s, tri);
  RX_geo_set_obd(s, &d3);  // a face of s owned by a definition of another surface
  s->instance = nullptr;
  AddPolygon(s, tri);
  RX_geo_set_obd(s, nullptr);
  EXPECT_EQ(s->last_face->definition, &d3);

  ASSERT_EQ(RX_geo_delete(s), 0);
  EXPECT_EQ(d1.surface, nullptr);
  EXPECT_EQ(d1.cleared, 1);
  EXPECT_EQ(d2.surface, nullptr);
  EXPECT_EQ(i1.surface, nullptr);
  EXPECT_EQ(i1.cleared, 1);
  EXPECT_EQ(d3.surface, other);  // untouched
  EXPECT_EQ(d3.cleared, 0);
  EXPECT_EQ(RXI_geo_free_all(), 0);
}
