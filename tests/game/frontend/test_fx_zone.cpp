// Force zones and halo rings: sectors, strength bands, mode directions,
// box tests by flag, contributions withdrawn from the push, ring shapes.

#include <gtest/gtest.h>

#include <cmath>

#include "fe_fx_zone.h"

namespace {

const float kOrigin[3] = {0, 0, 0};

// The player at distance d from the centre in the direction that gives
// the zone angle a (the angle of centre minus player).
void At(float a, float d, float out[3]) {
  out[0] = -d * std::sin(a);
  out[1] = 0;
  out[2] = -d * std::cos(a);
}

}  // namespace

// Sector from 1 to 2 rad: no force at 1.5, full force at 3 (toward the
// centre in mode 1, around it in mode 2, negated by the reverse flag).
TEST(ForceZone, CylinderSectorAndModes) {
  struct Case {
    float angle;
    int mode, reverse;
    float fx, fz;
  } cases[] = {
      {1.5f, 1, 0, 0, 0},
      {3.0f, 1, 0, 10 * std::sin(3.0f), 10 * std::cos(3.0f)},
      {3.0f, 2, 0, 10 * std::cos(3.0f), -10 * std::sin(3.0f)},
      {3.0f, 1, 1, -10 * std::sin(3.0f), -10 * std::cos(3.0f)},
      {0.5f, 1, 0, 10 * std::sin(0.5f), 10 * std::cos(0.5f)},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.angle << " mode " << c.mode << " reverse " << c.reverse);
    CylinderZoneState z;
    CylinderZoneInit(&z, kOrigin, -100, 100, 1000, 10, c.reverse, c.mode);
    CylinderZoneSet(&z, 0, 0, 0, 1.0f, 2.0f);
    float p[3], push[3] = {1, 2, 3};
    At(c.angle, 500, p);
    CylinderZoneStep(&z, p, push);
    EXPECT_NEAR(push[0], 1 + c.fx, 1e-4f);
    EXPECT_EQ(push[1], 2.0f);
    EXPECT_NEAR(push[2], 3 + c.fz, 1e-4f);
  }
}

// A sector that wraps (start 5, end 1): no force at 0.5 or 5.5, force at 3.
TEST(ForceZone, WrappingSector) {
  for (float a : {0.5f, 5.5f, 3.0f}) {
    CylinderZoneState z;
    CylinderZoneInit(&z, kOrigin, -100, 100, 1000, 10, 0, 1);
    CylinderZoneSet(&z, 0, 0, 0, 5.0f, 1.0f);
    float p[3], push[3] = {0, 0, 0};
    At(a, 500, p);
    CylinderZoneStep(&z, p, push);
    EXPECT_EQ(push[0] != 0 || push[2] != 0, a == 3.0f) << a;
  }
}

// Radius 1000, inner radius 200: strength 10 at the radius, 20 at the inner
// radius, 40 at the centre, linear between; nothing outside or above.
TEST(ForceZone, CylinderStrengthBands) {
  struct Case {
    float d, y, strength;
  } cases[] = {{1000, 0, 10}, {600, 0, 15}, {200, 0, 20}, {100, 0, 30}, {0.5f, 0, 39.95f},
               {1001, 0, 0},  {600, 101, 0}, {600, -101, 0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.d << " " << c.y);
    CylinderZoneState z;
    CylinderZoneInit(&z, kOrigin, -100, 100, 1000, 10, 0, 1);
    CylinderZoneSet(&z, 200, 20, 40, 0, 0);
    const float p[3] = {0, c.y, -c.d};  // angle 0: the force is along +z
    float push[3] = {0, 0, 0};
    CylinderZoneStep(&z, p, push);
    EXPECT_NEAR(push[2], c.strength, 1e-3f);
    EXPECT_NEAR(push[0], 0, 1e-4f);
  }
}

// Each frame replaces the zone's contribution; withdrawing it leaves the
// push as the other zones made it.
TEST(ForceZone, ContributionReplacedAndWithdrawn) {
  CylinderZoneState z;
  CylinderZoneInit(&z, kOrigin, -100, 100, 1000, 10, 0, 1);
  float push[3] = {5, 0, 5};
  const float inside[3] = {0, 0, -500}, outside[3] = {0, 0, -5000};
  CylinderZoneStep(&z, inside, push);
  CylinderZoneStep(&z, inside, push);
  EXPECT_NEAR(push[2], 15, 1e-4f);
  CylinderZoneStep(&z, outside, push);
  EXPECT_NEAR(push[2], 5, 1e-4f);
  CylinderZoneStep(&z, inside, push);
  ForceZoneWithdraw(z.last, push);
  EXPECT_NEAR(push[0], 5, 1e-4f);
  EXPECT_NEAR(push[2], 5, 1e-4f);
  EXPECT_EQ(z.last[2], 0.0f);
}

// Box zones: flags 0 make nothing; each set test must pass.
TEST(ForceZone, BoxTestsByFlag) {
  BoxZoneState z;
  const float mn[3] = {-100, -100, -100}, mx[3] = {100, 100, 100}, dir[3] = {0, 3, 4};
  EXPECT_EQ(BoxZoneInit(&z, kOrigin, 50, mn, mx, dir, 10, 0), 0);
  EXPECT_EQ(BoxZoneInit(&z, kOrigin, 50, mn, mx, dir, 10, 0x80), 0);
  struct Case {
    int flags;
    float x, y, z;
    bool pushed;
  } cases[] = {
      {0x2, 90, 500, 500, true},   {0x2, 110, 0, 0, false},   {0x4, 500, 90, 500, true},
      {0x4, 0, -110, 0, false},    {0x8, 0, 0, 110, false},   {0x1, 30, 30, 0, true},
      {0x1, 60, 0, 0, false},      {0x10, 500, 30, 30, true}, {0x10, 0, 60, 0, false},
      {0x20, 0, 500, 60, false},   {0x20, 30, 500, 30, true}, {0x40, 30, 30, 500, true},
      {0x40, 30, 60, 0, false},    {0x2 | 0x1, 90, 0, 0, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.flags << std::dec << " " << c.x << " " << c.y
                                    << " " << c.z);
    ASSERT_EQ(BoxZoneInit(&z, kOrigin, 50, mn, mx, dir, 10, c.flags), 1);
    const float p[3] = {c.x, c.y, c.z};
    float push[3] = {0, 0, 0};
    BoxZoneStep(&z, p, push);
    EXPECT_NEAR(push[1], c.pushed ? 6.0f : 0.0f, 1e-4f);  // (0, 0.6, 0.8) x 10
    EXPECT_NEAR(push[2], c.pushed ? 8.0f : 0.0f, 1e-4f);
  }
}

// Halo rings: the first grows at 500 a second, 100 thick, fading after
// 0.5 s; the second follows 250 behind, drawn once its outer radius is not
// negative; the halo ends after 1.5 s.
TEST(HaloRing, ShapesByAge) {
  struct Case {
    float t;
    int live;
    float a0, in0, out0;
    int drawn1;
    float a1, in1, out1;
  } cases[] = {
      {0.1f, 1, 0.4f, 0, 50, 0, 0.15f, 0, -200},
      {0.5f, 1, 0.4f, 150, 250, 1, 0.15f, 0, 0},
      {0.75f, 1, 0.2f, 275, 375, 1, 0.15f, 25, 125},
      {1.25f, 1, 0, 525, 625, 1, 0.075f, 275, 375},
      {1.5f, 1, 0, 650, 750, 1, 0, 400, 500},
      {1.51f, 0, 0, 655, 755, 1, 0, 405, 505},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.t);
    HaloRingShape r[2];
    EXPECT_EQ(HaloRingShapes(c.t, r), c.live);
    EXPECT_EQ(r[0].drawn, 1);
    EXPECT_NEAR(r[0].alpha, c.a0, 1e-4f);
    EXPECT_NEAR(r[0].inner, c.in0, 1e-2f);
    EXPECT_NEAR(r[0].outer, c.out0, 1e-2f);
    EXPECT_EQ(r[1].drawn, c.drawn1);
    if (!c.drawn1) continue;
    EXPECT_NEAR(r[1].alpha, c.a1, 1e-4f);
    EXPECT_NEAR(r[1].inner, c.in1, 1e-2f);
    EXPECT_NEAR(r[1].outer, c.out1, 1e-2f);
  }
}
