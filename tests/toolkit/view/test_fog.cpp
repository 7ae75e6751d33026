// Fog: the density function with its start and end, the modes reaching GL,
// the per-frame fade, the far clipping distance and bad handles.

#include <cmath>
#include <cstring>

#include "rx_public.h"
#include "rx_sys_local.h"
#include "view_test_support.h"

namespace {

// Sets up fogs through the public calls and checks what comes back: the stored density points, the
// GL fog state that RXI_fog_draw leaves in gc, and the values derived from fade and far distance.
// The helpers read one fog through its inquiries, so a test can change it and look again. Steps
// inside a test build on what the step before left, so their order matters. The channel far
// distance, the fog system switch and the load record lie outside any single fog and act on
// whatever is drawn or stepped next.
struct Fn {
  int count;
  float d[RX_FOG_POINTS_MAX], v[RX_FOG_POINTS_MAX];
};

// Checks with EXPECT because googletest's ASSERT macros only work in functions returning void. The
// arrays have room for RX_FOG_POINTS_MAX points; entries from count on hold no point.
Fn Function(RX_Fog *f) {
  Fn fn{};
  EXPECT_EQ(RX_fog_inq_function(f, &fn.count, fn.d, fn.v), 0);
  return fn;
}

// The return code is dropped: a call that wrote nothing would leave 0, which differs from the
// lowest start seen here, 0.0001.
float Start(RX_Fog *f) {
  float s = 0;
  RX_fog_inq_start(f, &s);
  return s;
}

float End(RX_Fog *f) {
  float e = 0;
  RX_fog_inq_end(f, &e);
  return e;
}

}  // namespace

TEST_F(ViewTest, FogStartEndAndFunction) {
  RX_Fog *f = nullptr;
  ASSERT_EQ(RX_fog_create(&f), 0);
  EXPECT_FLOAT_EQ(Start(f), 250.0f);
  EXPECT_FLOAT_EQ(End(f), 75000.0f);
  // -2 is neither a mode expected here nor the -1 written for a bad handle.
  int mode = -2;
  RX_fog_inq_mode(f, &mode);
  EXPECT_EQ(mode, 2);

  // An end before the start pulls the start along.
  ASSERT_EQ(RX_fog_set_end(f, 100.0f), 0);
  EXPECT_FLOAT_EQ(Start(f), 100.0f);
  EXPECT_FLOAT_EQ(End(f), 100.0f);
  Fn fn = Function(f);
  // The function stays two points long, and the second, at full density 1, marks the end.
  ASSERT_EQ(fn.count, 2);
  EXPECT_FLOAT_EQ(fn.d[1], 100.0f);
  EXPECT_FLOAT_EQ(fn.v[1], 1.0f);

  // Zero and negative distances are raised to 0.0001, so the start and end never reach 0 through
  // these calls.
  ASSERT_EQ(RX_fog_set_start(f, 0.0f), 0);
  EXPECT_FLOAT_EQ(Start(f), 0.0001f);
  ASSERT_EQ(RX_fog_set_end(f, -5.0f), 0);
  EXPECT_FLOAT_EQ(End(f), 0.0001f);

  const float d[4] = {0, 500, 800, 2000}, v[4] = {0, 0, 0.5f, 1};
  ASSERT_EQ(RX_fog_set_function(f, 4, d, v), 0);
  // The start is the last point still without fog, 500 rather than 0, and the end is the first
  // full one, 2000.
  EXPECT_FLOAT_EQ(Start(f), 500.0f);
  EXPECT_FLOAT_EQ(End(f), 2000.0f);
  // A later start drops the flat points before the rise.
  ASSERT_EQ(RX_fog_set_start(f, 600.0f), 0);
  fn = Function(f);
  // The points at 0 and 500 give way to one at 600; 800 and 2000 stay, which makes three.
  ASSERT_EQ(fn.count, 3);
  EXPECT_FLOAT_EQ(fn.d[0], 600.0f);
  EXPECT_FLOAT_EQ(fn.d[1], 800.0f);
  // A start when point 0 already has fog puts a new point in front.
  const float d2[2] = {100, 300}, v2[2] = {0.5f, 1};
  ASSERT_EQ(RX_fog_set_function(f, 2, d2, v2), 0);
  // No point has zero density, since the first already has 0.5, so the start reads as the minimum.
  EXPECT_FLOAT_EQ(Start(f), 0.0001f);
  ASSERT_EQ(RX_fog_set_start(f, 50.0f), 0);
  fn = Function(f);
  ASSERT_EQ(fn.count, 3);
  EXPECT_FLOAT_EQ(fn.d[0], 50.0f);
  EXPECT_FLOAT_EQ(fn.v[0], 0.0f);
  EXPECT_FLOAT_EQ(fn.d[1], 100.0f);
  // An end where no point is full appends one; points after the full one go.
  const float d3[3] = {10, 20, 30}, v3[3] = {0, 1, 1};
  ASSERT_EQ(RX_fog_set_function(f, 3, d3, v3), 0);
  ASSERT_EQ(RX_fog_set_end(f, 25.0f), 0);
  fn = Function(f);
  // The full point at 20 moves to 25 and the one at 30 goes, leaving 10 and 25.
  ASSERT_EQ(fn.count, 2);
  EXPECT_FLOAT_EQ(fn.d[1], 25.0f);
  const float d4[2] = {10, 20}, v4[2] = {0, 0.5f};
  ASSERT_EQ(RX_fog_set_function(f, 2, d4, v4), 0);
  EXPECT_FLOAT_EQ(End(f), 20.0f) << "last point when none is full";
  ASSERT_EQ(RX_fog_set_end(f, 40.0f), 0);
  fn = Function(f);
  // 10 and 20 stay, and 40 is added behind them with density 1.
  ASSERT_EQ(fn.count, 3);
  EXPECT_FLOAT_EQ(fn.v[2], 1.0f);

  // Values clamped, negative distances zero.
  const float d5[2] = {-4, 10}, v5[2] = {-1, 7};
  ASSERT_EQ(RX_fog_set_function(f, 2, d5, v5), 0);
  fn = Function(f);
  EXPECT_FLOAT_EQ(fn.d[0], 0.0f);
  EXPECT_FLOAT_EQ(fn.v[0], 0.0f);
  EXPECT_FLOAT_EQ(fn.v[1], 1.0f);
}

TEST_F(ViewTest, FogFunctionOfThirteenPoints) {
  RX_Fog *f = nullptr;
  ASSERT_EQ(RX_fog_create(&f), 0);
  float d[13], v[13];
  for (int i = 0; i < 13; i++) {
    d[i] = float(100 * (i + 1));
    v[i] = float(i) / 12.0f;
  }
  // The call reports -1 and still stores a function: twelve points, whose last slot holds input 12
  // (1300, density 1) and not input 11 (1200, density 11/12). The fog thus still ends at full
  // density.
  EXPECT_EQ(RX_fog_set_function(f, 13, d, v), -1);
  Fn fn = Function(f);
  ASSERT_EQ(fn.count, 12);
  EXPECT_FLOAT_EQ(fn.d[11], 1300.0f);
  EXPECT_FLOAT_EQ(fn.v[11], 1.0f);
  EXPECT_FLOAT_EQ(End(f), 1300.0f);
  // Twelve points and no room: a start over a foggy first point replaces
  // it, an end with no full point reuses the last.
  for (int i = 0; i < 12; i++) v[i] = 0.5f;
  ASSERT_EQ(RX_fog_set_function(f, 12, d, v), 0);
  // With twelve points stored nothing can be put in front, so 50 takes the place of 100 and the
  // next point is still 200.
  ASSERT_EQ(RX_fog_set_start(f, 50.0f), 0);
  fn = Function(f);
  ASSERT_EQ(fn.count, 12);
  EXPECT_FLOAT_EQ(fn.d[0], 50.0f);
  EXPECT_FLOAT_EQ(fn.v[0], 0.0f);
  EXPECT_FLOAT_EQ(fn.d[1], 200.0f);
  ASSERT_EQ(RX_fog_set_end(f, 5000.0f), 0);
  fn = Function(f);
  ASSERT_EQ(fn.count, 12);
  EXPECT_FLOAT_EQ(fn.d[11], 5000.0f);
  EXPECT_FLOAT_EQ(fn.v[11], 1.0f);
  EXPECT_EQ(RX_fog_set_function(f, 0, d, v), -1);
  EXPECT_EQ(RX_fog_set_function(f, 2, nullptr, v), -1);
}

TEST_F(ViewTest, FogModesReachGL) {
  RX_Fog *f = nullptr;
  ASSERT_EQ(RX_fog_create(&f), 0);
  const float color[4] = {0.1f, 0.2f, 0.3f, 0.0f};
  RX_fog_set_color(f, color);

  // Exponential squared with effective end 1000.
  RX_fog_set_end(f, 1000.0f);
  // RXI_fog_draw returns 1 when the fog is drawn, 0 when it is skipped and -1 for a bad handle.
  EXPECT_EQ(RXI_fog_draw(f), 1);
  EXPECT_TRUE(glIsEnabled(GL_FOG));
  EXPECT_EQ(gc->a.fog.mode, GLenum(GL_EXP2));
  // GL_EXP2 gives the factor exp(-(density * z)^2). Solved for 0.003 at z = 1000: -ln 0.003 is
  // about 5.809, its root about 2.410, so the density is about 0.00241.
  EXPECT_NEAR(gc->a.fog.density, std::sqrt(-std::log(0.003)) / 1000.0, 1e-8);
  EXPECT_NEAR(gc->a.fog.density, 0.00241, 1e-5);
  EXPECT_FLOAT_EQ(gc->a.fog.color[2], 0.3f);
  EXPECT_FLOAT_EQ(gc->a.fog.color[3], 1.0f) << "alpha drawn as 1";

  // Exponential: the factor at the end is 0.003.
  ASSERT_EQ(RX_fog_set_mode(f, GL_EXP), 0);
  // The setter takes a GL name while the inquiry gives a small number: GL_EXP reads back as 1, and
  // the default, drawn as GL_EXP2, as 2.
  int mode = -1;
  RX_fog_inq_mode(f, &mode);
  EXPECT_EQ(mode, 1);
  EXPECT_EQ(RXI_fog_draw(f), 1);
  EXPECT_EQ(gc->a.fog.mode, GLenum(GL_EXP));
  EXPECT_NEAR(std::exp(-gc->a.fog.density * 1000.0), 0.003, 1e-6);

  // Linear.
  ASSERT_EQ(RX_fog_set_mode(f, GL_LINEAR), 0);
  RX_fog_set_start(f, 200.0f);
  EXPECT_EQ(RXI_fog_draw(f), 1);
  EXPECT_EQ(gc->a.fog.mode, GLenum(GL_LINEAR));
  EXPECT_FLOAT_EQ(gc->a.fog.start, 200.0f);
  EXPECT_FLOAT_EQ(gc->a.fog.end, 1000.0f);
  // A linear fog starting beyond the channel's far distance is skipped.
  glDisable(GL_FOG);
  // The start of 200 lies beyond 150. GL fog was turned off just before, because the last draw
  // left it on and the check below could not tell a skipped draw from a drawn one.
  RXI_fog_set_channel_far(150.0f);
  EXPECT_EQ(RXI_fog_draw(f), 0);
  EXPECT_FALSE(glIsEnabled(GL_FOG));
  // The limit is not part of the fog, so it is lifted again before the next draw.
  RXI_fog_set_channel_far(HUGE_VALF);

  // Another value is kept and draws as exponential.
  ASSERT_EQ(RX_fog_set_mode(f, 7), 0);
  RX_fog_inq_mode(f, &mode);
  EXPECT_EQ(mode, 7);
  EXPECT_EQ(RXI_fog_draw(f), 1);
  EXPECT_EQ(gc->a.fog.mode, GLenum(GL_EXP));
  // GL would have recorded an error had the unknown mode 7 been passed on to it.
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(ViewTest, FogSwitchedOff) {
  RX_Fog *f = nullptr;
  ASSERT_EQ(RX_fog_create(&f), 0);
  ASSERT_EQ(RX_fog_set_state(f, 0), 0);
  EXPECT_EQ(RXI_fog_draw(f), 0);
  // The fog's own switch goes back on first, so the next 0 from the draw comes from the system
  // switch alone.
  RX_fog_set_state(f, 1);
  ASSERT_EQ(RX_sys_set_system_state(0, 0), 0);
  int on = 1;
  RX_sys_inq_system_state(0, &on);
  EXPECT_EQ(on, 0);
  EXPECT_EQ(RXI_fog_draw(f), 0);
  EXPECT_FALSE(glIsEnabled(GL_FOG));
  RX_fog_set_state_system(1);
  EXPECT_EQ(RXI_fog_draw(f), 1);

  // The environment switch turns the fog system off at start-up and keeps
  // fog from being drawn.
  Restart({{"RX_ENV_FOG_STATE", "0"}});
  RX_fog_inq_state_system(&on);
  EXPECT_EQ(on, 0);
  // The fog is created anew after the restart. Turning the system on at run time does not override
  // the environment switch: the draw still returns 0.
  ASSERT_EQ(RX_fog_create(&f), 0);
  RX_fog_set_state_system(1);
  EXPECT_EQ(RXI_fog_draw(f), 0);
}

TEST_F(ViewTest, FogFadesWithTheLoadFactor) {
  RX_Fog *f = nullptr;
  ASSERT_EQ(RX_fog_create(&f), 0);
  AppCallbackRecord *sys = RXI_sys_record();
  sys->load_management = 1;
  sys->load_factor = -0.5f;
  // Eighty frames are enough to bring the fade to its floor of 0.25, where it stays.
  for (int i = 0; i < 80; i++) RXI_fog_frame();
  float fade = 0, end = 0;
  int valid = 0;
  RX_fog_inq_fade(f, &fade);
  EXPECT_FLOAT_EQ(fade, 0.25f);
  ASSERT_EQ(RXI_fog_inq_effective_end(f, &end, &valid), 0);
  EXPECT_EQ(valid, 1);
  // The effective end is the set end times the fade: 75000 * 0.25 = 18750.
  EXPECT_FLOAT_EQ(end, 18750.0f);
  // Rising again stops at 1.
  sys->load_factor = 0.25f;
  for (int i = 0; i < 10; i++) RXI_fog_frame();
  RX_fog_inq_fade(f, &fade);
  // Ten frames at load factor 0.25 add 0.1 in all, from 0.25 to 0.35. A hundred more at that pace
  // would pass 1, which is the ceiling.
  EXPECT_NEAR(fade, 0.35f, 1e-5);
  for (int i = 0; i < 100; i++) RXI_fog_frame();
  RX_fog_inq_fade(f, &fade);
  EXPECT_FLOAT_EQ(fade, 1.0f);
  // No load management: no fade.
  sys->load_management = 0;
  sys->load_factor = -1.0f;
  RXI_fog_frame();
  RX_fog_inq_fade(f, &fade);
  EXPECT_FLOAT_EQ(fade, 1.0f);
}

TEST_F(ViewTest, FogShortensTheFarClippingDistance) {
  RX_Fog *f = nullptr;
  ASSERT_EQ(RX_fog_create(&f), 0);
  RX_fog_set_end(f, 5000.0f);
  float far = 0;
  // The nearer of the fog's end and the given far distance wins: 5000 against 10000, then 4000
  // against 5000. A switched-off fog leaves the given distance alone.
  ASSERT_EQ(RXI_fog_inq_far_clip(f, 1.0f, 10000.0f, &far), 0);
  EXPECT_FLOAT_EQ(far, 5000.0f);
  ASSERT_EQ(RXI_fog_inq_far_clip(f, 1.0f, 4000.0f, &far), 0);
  EXPECT_FLOAT_EQ(far, 4000.0f);
  RX_fog_set_state(f, 0);
  ASSERT_EQ(RXI_fog_inq_far_clip(f, 1.0f, 10000.0f, &far), 0);
  EXPECT_FLOAT_EQ(far, 10000.0f);
}

TEST_F(ViewTest, FogNamesListAndBadHandles) {
  RX_Fog *a = nullptr, *b = nullptr;
  ASSERT_EQ(RX_fog_create(&a), 0);
  ASSERT_EQ(RX_fog_create(&b), 0);
  ASSERT_EQ(RX_fog_set_name(b, "HAZE"), 0);
  RX_Fog *found = nullptr;
  EXPECT_EQ(RX_fog_inq_by_name("HAZE", &found), 0);
  EXPECT_EQ(found, b);
  // An unknown name is no error: the call returns 0 and clears found, which still held b. Only the
  // null name gives -1.
  EXPECT_EQ(RX_fog_inq_by_name("MIST", &found), 0);
  EXPECT_EQ(found, nullptr);
  EXPECT_EQ(RX_fog_inq_by_name(nullptr, &found), -1);

  ASSERT_EQ(RX_fog_free(a), 0);
  RX_Fog *first = nullptr;
  RX_fog_inq_first(&first);
  EXPECT_EQ(first, b);
  RX_Lsr *l = nullptr;
  ASSERT_EQ(RX_lsr_create(&l), 0);
  // Null, a freed fog and a live object of another type must all be refused. The outputs are
  // preset so that the fallback written on failure shows: -1 for end and mode, 0 for state and
  // effective end.
  for (RX_Fog *bad : {static_cast<RX_Fog *>(nullptr), a, reinterpret_cast<RX_Fog *>(l)}) {
    float e = 5;
    EXPECT_EQ(RX_fog_inq_end(bad, &e), -1);
    EXPECT_FLOAT_EQ(e, -1.0f);
    int m = 5;
    EXPECT_EQ(RX_fog_inq_mode(bad, &m), -1);
    EXPECT_EQ(m, -1);
    EXPECT_EQ(RX_fog_inq_state(bad, &m), -1);
    EXPECT_EQ(m, 0);
    int valid = 1;
    EXPECT_EQ(RXI_fog_inq_effective_end(bad, &e, &valid), -1);
    EXPECT_EQ(valid, 0);
    EXPECT_FLOAT_EQ(e, 0.0f);
    EXPECT_EQ(RX_fog_set_end(bad, 10.0f), -1);
    EXPECT_EQ(RX_fog_set_mode(bad, 0), -1);
    EXPECT_EQ(RXI_fog_draw(bad), -1);
    EXPECT_EQ(RX_fog_free(bad), -1);
  }
  EXPECT_EQ(RX_fog_set_color(b, nullptr), -1);
  EXPECT_EQ(RXI_fog_free_all(), 0);
  RX_fog_inq_first(&first);
  EXPECT_EQ(first, nullptr);
}
