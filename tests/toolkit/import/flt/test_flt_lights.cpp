// Light points as light strings in light groups: the records and
// directives they are made from, and what the group's draw callback draws
// by distance, sector and pulse on the toolkit clock.

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <string>
#include <vector>

#include "flt_local.h"
#include "flt_test_support.h"
#include "fltw_public.h"
#include "krv_testing.h"
#include "plat_public.h"
#include "prl_rec.h"
#include "rx_time_local.h"

namespace {

class FltLights : public ::testing::Test {
 protected:
  void SetUp() override {
    clock_ = new krv_test::FakeClock(PLAT_CLOCK_FREQUENCY);
    RXI_time_reset();
    flt_test::Start();
  }
  void TearDown() override {
    flt_test::Stop();
    delete clock_;
  }
  krv_test::FakeClock *clock_ = nullptr;
  krv_test::ScratchDir dir_;
};

FLTW_Node &Lights(FLTW_Model *m, const char *name, const char *comment, int n, double step) {
  FLTW_Node &l = fltw_add_node(&m->nodes, FLTW_LIGHT_POINT, name);
  l.comment = comment;
  for (int i = 0; i < n; i++) {
    FLTW_Vertex v;
    v.pos[0] = step * i;
    v.color.kind = FLTW_COLOR_PACKED;
    v.color.rgb[0] = 255;
    v.color.rgb[1] = v.color.rgb[2] = 0;
    l.points.push_back(v);
  }
  return l;
}

RX_OBD *Find(RX_OBD *d, const std::string &name) {
  if (name == d->name) return d;
  for (RX_OBD *c = d->child; c; c = c->next)
    if (RX_OBD *x = Find(c, name)) return x;
  return nullptr;
}

// Points drawn by the draw callbacks of groups, each given the data an
// instance of the group's definition holds: their count and the red and
// blue of the first.
struct Drawn {
  int points = 0;
  float red = -1, blue = -1;
};

Drawn Draw(const std::vector<RX_OBD *> &groups) {
  std::vector<RX_OBI *> instances;
  for (RX_OBD *g : groups) {
    RX_OBI *obi = nullptr;
    EXPECT_EQ(RX_obi_instance(g, &obi), 0);
    instances.push_back(obi);
  }
  PRL_rec_clear();
  for (RX_OBI *obi : instances)
    if (obi && obi->pre_draw_cb) obi->pre_draw_cb(obi, obi->user_data);
  glFinish();
  for (RX_OBI *obi : instances) RX_obi_free(obi);
  Drawn out;
  for (const PrlRecBlock &b : PRL_rec_blocks()) {
    if (b.header.type != PRL_BLOCK_POINTS) continue;
    if (out.red < 0 && b.header.off_color > 0 && b.header.vertex_count > 0) {
      out.red = b.vertices[size_t(b.header.off_color)];
      out.blue = b.vertices[size_t(b.header.off_color) + 2];
    }
    out.points += b.header.vertex_count;
  }
  return out;
}

TEST_F(FltLights, GroupsOfStringsDrawnByDistanceSectorAndPulse) {
  FLTW_Model m;
  m.name = "airfield";
  // Three red lights 10 m apart, seen up to 20 m, pulsing half a second on
  // and half off; one light seen only from ahead (azimuth -45..45).
  Lights(&m, "rwy",
         "#lts_group_name=runway;#lts_name=edge;#lts_dist=20;#lts_size_pixel_min=2;"
         "#lts_size_pixel_max=6;#lts_pulses=((1,0.5),(0,0.5))",
         3, 10);
  Lights(&m, "side", "#lts_azim_sectors=(-45,45)", 1, 0);
  std::string path = dir_.Path() + "/airfield.flt", error;
  ASSERT_EQ(fltw_write_file(&m, path.c_str(), &error), 0) << error;
  int rc = -1;
  krv_test::CaptureStreams cap(true, true);
  RX_OBD *d = flt_test::ImportFile(path, &rc, "name=AIRFIELD");
  cap.Stop();
  ASSERT_EQ(rc, 0) << cap.Err();
  RX_OBD *runway = Find(d, "runway"), *side = Find(d, "side");
  ASSERT_TRUE(runway && side);
  EXPECT_EQ(runway->pre_draw_cb, &mgl_ltg_draw);
  const MglLtgRef *ref = static_cast<const MglLtgRef *>(runway->user_data);
  ASSERT_NE(ref, nullptr);
  const MGL_LTG *g = ref->group;
  ASSERT_NE(g, nullptr);
  EXPECT_STREQ(g->name, "runway");
  ASSERT_NE(g->first, nullptr);
  EXPECT_STREQ(g->first->name, "edge");
  EXPECT_EQ(g->first->count, 3);
  EXPECT_FLOAT_EQ(g->first->pix_min, 2.0f);
  EXPECT_FLOAT_EQ(g->first->pix_max, 6.0f);
  EXPECT_EQ(g->first->pulse_count, 2);

  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(-200, 200, -200, 200, -400, 400);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  // The eye 50 ft behind the first light (toolkit z 50, feet): the lights
  // stand 0, 32.8 and 65.6 ft along x; 20 m is 65.6 ft.
  glTranslatef(0, 0, -50);
  PLAT_clock_advance(PLAT_CLOCK_FREQUENCY / 4);  // 0.25 s: pulse on
  Drawn a = Draw({runway, side});
  EXPECT_EQ(a.points, 2);  // the third is too far; the side light faces away
  EXPECT_FLOAT_EQ(a.red, 1.0f);
  PLAT_clock_advance(PLAT_CLOCK_FREQUENCY / 2);  // 0.75 s: pulse off
  Drawn b = Draw({runway});
  EXPECT_EQ(b.points, 2);
  EXPECT_FLOAT_EQ(b.red, 0.0f);
  // From the other side the side light is seen.
  glLoadIdentity();
  glTranslatef(0, 0, -50);
  glRotatef(180, 0, 1, 0);
  Drawn c = Draw({side});
  EXPECT_EQ(c.points, 1);
}

TEST_F(FltLights, DirectionalLightsShineAlongTheirNormals) {
  FLTW_Model m;
  m.name = "beacons";
  // Lights at the origin facing file +x: one way, and both ways.
  for (int k = 0; k < 2; k++) {
    FLTW_Node &l = Lights(&m, k ? "both" : "one", "", 1, 0);
    l.light.directionality = k ? 2 : 1;
    l.light.horizontal_lobe = 90;
    l.light.vertical_lobe = 90;
    l.points[0].has_normal = true;
    l.points[0].normal[0] = 1;
    l.points[0].normal[1] = l.points[0].normal[2] = 0;
  }
  std::string path = dir_.Path() + "/beacons.flt", error;
  ASSERT_EQ(fltw_write_file(&m, path.c_str(), &error), 0) << error;
  int rc = -1;
  krv_test::CaptureStreams cap(true, true);
  RX_OBD *d = flt_test::ImportFile(path, &rc, "name=BEACONS");
  cap.Stop();
  ASSERT_EQ(rc, 0) << cap.Err();
  RX_OBD *one = Find(d, "one"), *both = Find(d, "both");
  ASSERT_TRUE(one && both);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(-200, 200, -200, 200, -400, 400);
  glMatrixMode(GL_MODELVIEW);
  struct View {
    float turn;  // the eye 50 ft out along toolkit +x (turn -90) or -x (90)
    int one, both;
  };
  const View views[] = {{-90, 1, 1}, {90, 0, 1}, {0, 0, 0}};
  for (const View &v : views) {
    glLoadIdentity();
    glTranslatef(0, 0, -50);
    glRotatef(v.turn, 0, 1, 0);
    EXPECT_EQ(Draw({one}).points, v.one) << v.turn;
    EXPECT_EQ(Draw({both}).points, v.both) << v.turn;
  }
}

TEST_F(FltLights, RecordsNamingOneGroupShareIt) {
  FLTW_Model m;
  m.name = "strips";
  Lights(&m, "left", "#lts_group_name=approach;#lts_name=left", 2, 5);
  Lights(&m, "right", "#lts_group_name=approach;#lts_name=right", 3, 5);
  Lights(&m, "other", "", 1, 0);
  std::string path = dir_.Path() + "/strips.flt", error;
  ASSERT_EQ(fltw_write_file(&m, path.c_str(), &error), 0) << error;
  int rc = -1;
  krv_test::CaptureStreams cap(true, true);
  RX_OBD *d = flt_test::ImportFile(path, &rc, "name=STRIPS");
  cap.Stop();
  ASSERT_EQ(rc, 0) << cap.Err();
  int groups = 0;
  RX_OBD *approach = nullptr;
  for (RX_OBD *c = d->child; c; c = c->next) {
    groups++;
    if (std::string(c->name) == "approach") approach = c;
  }
  EXPECT_EQ(groups, 2);
  ASSERT_NE(approach, nullptr);
  const MGL_LTG *g = static_cast<const MglLtgRef *>(approach->user_data)->group;
  ASSERT_TRUE(g->first && g->first->next);
  EXPECT_STREQ(g->first->name, "left");
  EXPECT_STREQ(g->first->next->name, "right");
  EXPECT_EQ(g->first->count + g->first->next->count, 5);
  int points = 0;
  RX_obd_inq_total_count(approach, MGL_COUNT_VERTICES, &points);
  EXPECT_EQ(points, 5);
}

// Directional lights fade over the falloff angle inside their lobes' edges.
TEST_F(FltLights, FalloffAngleFadesTowardTheLobeEdge) {
  FLTW_Model m;
  m.name = "fading";
  // A red light at the origin facing file +x, lobes 90 degrees wide (45 each
  // side), fading over the outer 30 degrees.
  FLTW_Node &l = Lights(&m, "beam", "#lts_falloff_angle=30", 1, 0);
  l.light.directionality = 1;
  l.light.horizontal_lobe = 90;
  l.light.vertical_lobe = 90;
  l.points[0].has_normal = true;
  l.points[0].normal[0] = 1;
  l.points[0].normal[1] = l.points[0].normal[2] = 0;
  std::string path = dir_.Path() + "/fading.flt", error;
  ASSERT_EQ(fltw_write_file(&m, path.c_str(), &error), 0) << error;
  int rc = -1;
  krv_test::CaptureStreams cap(true, true);
  RX_OBD *d = flt_test::ImportFile(path, &rc, "name=FADING");
  cap.Stop();
  ASSERT_EQ(rc, 0) << cap.Err();
  RX_OBD *beam = Find(d, "beam");
  ASSERT_TRUE(beam);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(-200, 200, -200, 200, -400, 400);
  glMatrixMode(GL_MODELVIEW);
  struct View {
    float off;  // degrees of the eye off the light's direction
    int points;
    float red;
  };
  // 45 - off degrees left to the edge, over 30 degrees of falloff.
  const View views[] = {{0, 1, 1.0f}, {10, 1, 1.0f}, {30, 1, 0.5f}, {40, 1, 1.0f / 6}, {50, 0, -1}};
  for (const View &v : views) {
    glLoadIdentity();
    glTranslatef(0, 0, -50);
    glRotatef(-90 + v.off, 0, 1, 0);
    Drawn got = Draw({beam});
    EXPECT_EQ(got.points, v.points) << v.off;
    EXPECT_NEAR(got.red, v.red, 2e-3) << v.off;
  }
}

// A group whose animation is off shows its lights steady in their own
// colour; the pulses of an animated one run on the clock.
TEST_F(FltLights, GroupAnimationStateHoldsThePulses) {
  FLTW_Model m;
  m.name = "signals";
  const char *pulses = "#lts_pulses=((0,0.5),(1,0.5))";
  Lights(&m, "pulsing", (std::string("#lts_group_name=pulsing;") + pulses).c_str(), 1, 0);
  Lights(&m, "steady",
         (std::string("#lts_group_name=steady;#lts_group_anim_state=off;") + pulses).c_str(), 1, 0);
  std::string path = dir_.Path() + "/signals.flt", error;
  ASSERT_EQ(fltw_write_file(&m, path.c_str(), &error), 0) << error;
  int rc = -1;
  krv_test::CaptureStreams cap(true, true);
  RX_OBD *d = flt_test::ImportFile(path, &rc, "name=SIGNALS");
  cap.Stop();
  ASSERT_EQ(rc, 0) << cap.Err();
  RX_OBD *pulsing = Find(d, "pulsing"), *steady = Find(d, "steady");
  ASSERT_TRUE(pulsing && steady);
  EXPECT_EQ(static_cast<const MglLtgRef *>(pulsing->user_data)->group->anim_state, 1);
  EXPECT_EQ(static_cast<const MglLtgRef *>(steady->user_data)->group->anim_state, 0);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(-200, 200, -200, 200, -400, 400);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glTranslatef(0, 0, -50);
  const struct {
    int quarters;  // clock time in quarter seconds
    float pulsing;
  } times[] = {{1, 0.0f}, {3, 1.0f}, {5, 0.0f}};
  int at = 0;
  for (const auto &t : times) {
    PLAT_clock_advance(PLAT_CLOCK_FREQUENCY / 4 * (t.quarters - at));
    at = t.quarters;
    EXPECT_FLOAT_EQ(Draw({pulsing}).red, t.pulsing) << t.quarters;
    EXPECT_FLOAT_EQ(Draw({steady}).red, 1.0f) << t.quarters;
  }
}

TEST_F(FltLights, FogBurnThrough) {
  FLTW_Model m;
  m.name = "fogged";
  Lights(&m, "full", "#lts_fog_burn_thru=1", 1, 0);
  Lights(&m, "half", "#lts_fog_burn_thru=0.5", 1, 0);
  Lights(&m, "none", "", 1, 0);
  std::string path = dir_.Path() + "/fogged.flt", error;
  ASSERT_EQ(fltw_write_file(&m, path.c_str(), &error), 0) << error;
  int rc = -1;
  krv_test::CaptureStreams cap(true, true);
  RX_OBD *d = flt_test::ImportFile(path, &rc, "name=FOGGED");
  cap.Stop();
  ASSERT_EQ(rc, 0) << cap.Err();
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(-200, 200, -200, 200, -400, 400);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glTranslatef(0, 0, -60);  // the lights 60 units deep
  const GLfloat blue[4] = {0, 0, 1, 1};
  glFogfv(GL_FOG_COLOR, blue);
  glEnable(GL_FOG);
  // The red light's colour after the fog it sees: red r, fog blue 1 - r,
  // the library's fog off while it is drawn; without burn-through it is
  // left to the library (red 1, fog on).
  struct Case {
    const char *name;
    GLenum mode;
    float red;  // share the fog leaves at the depth the light burns to
    bool fog_off;
  };
  const Case cases[] = {
      {"full", GL_LINEAR, 1.0f, true},
      {"half", GL_LINEAR, (110.0f - 30.0f) / 100.0f, true},  // as if 30 deep
      {"none", GL_LINEAR, 1.0f, false},
      {"half", GL_EXP, 0.548811636f, true},    // e^-(0.02 x 30)
      {"half", GL_EXP2, 0.697676326f, true},   // e^-(0.02 x 30)^2
  };
  glFogf(GL_FOG_START, 10);
  glFogf(GL_FOG_END, 110);
  glFogf(GL_FOG_DENSITY, 0.02f);
  for (const Case &c : cases) {
    glFogi(GL_FOG_MODE, GLint(c.mode));
    PRL_rec_clear();
    Drawn got = Draw({Find(d, c.name)});
    bool off = false;
    for (const std::string &l : PRL_rec_log()) off = off || l.rfind("fog_state on=0", 0) == 0;
    EXPECT_EQ(got.points, 1) << c.name << c.mode;
    EXPECT_NEAR(got.red, c.red, 1e-5) << c.name << c.mode;
    EXPECT_NEAR(got.blue, c.fog_off ? 1.0f - c.red : 0.0f, 1e-5) << c.name << c.mode;
    EXPECT_EQ(off, c.fog_off) << c.name << c.mode;
    EXPECT_TRUE(glIsEnabled(GL_FOG));  // the fog comes back after
  }
  glDisable(GL_FOG);
}

}  // namespace
