// Light sources: GL light slots, parameters reaching GL, the light pass of
// a scene, the light model defaults and bad handles.

#include <cmath>
#include <cstring>

#include "rx_db_public.h"
#include "view_test_support.h"

namespace {

// Checks light sources against the GL light state held in the context. A light takes a slot when
// it is created, and that slot is its GL light number, so tests that look at GL_LIGHT0 or slot 0
// rely on creation order. Setters store values in the light, and RX_lsr_define carries them to GL;
// a light pass instead switches whole sets of lights on and off per scene. Failed inquiries are
// also checked for the fallback they write.
const PrlLight &GlLight(GlContext *gc, int slot) { return gc->a.lighting.lights[slot]; }

// -2 differs from any slot and from the -1 that stands for no slot in use. The second output is
// not wanted here, so null is passed.
int Highest() {
  int h = -2;
  RXI_lsr_inq_slots(&h, nullptr);
  return h;
}

}  // namespace

TEST_F(ViewTest, LightSlotsRunOutAndHighestSlotFalls) {
  RX_Lsr *l[8] = {};
  for (int i = 0; i < 8; i++) {
    ASSERT_EQ(RX_lsr_create(&l[i]), 0);
    int slot = -1;
    RX_lsr_inq_slot(l[i], &slot);
    EXPECT_EQ(slot, i);
  }
  EXPECT_EQ(Highest(), 7);
  // A non-null junk value, so that reading null afterwards proves the failed create wrote it.
  RX_Lsr *ninth = reinterpret_cast<RX_Lsr *>(8);
  EXPECT_EQ(RX_lsr_create(&ninth), -1);
  EXPECT_EQ(ninth, nullptr);

  // Freeing slots below the top leaves the highest at 7. Once 7 goes too, the search passes the
  // free 6 and 5 and stops at 4.
  ASSERT_EQ(RX_lsr_free(l[5]), 0);
  ASSERT_EQ(RX_lsr_free(l[6]), 0);
  EXPECT_EQ(Highest(), 7);
  ASSERT_EQ(RX_lsr_free(l[7]), 0);
  EXPECT_EQ(Highest(), 4) << "past every free slot below";
  // The lowest free slot is taken next.
  RX_Lsr *again = nullptr;
  ASSERT_EQ(RX_lsr_create(&again), 0);
  int slot = -1;
  RX_lsr_inq_slot(again, &slot);
  EXPECT_EQ(slot, 5);
  EXPECT_EQ(Highest(), 5);
  EXPECT_EQ(RX_lsr_free_all(), 0);
  EXPECT_EQ(Highest(), -1);
}

TEST_F(ViewTest, LightDefineReachesGL) {
  RX_Lsr *l = nullptr;
  ASSERT_EQ(RX_lsr_create(&l), 0);
  ASSERT_EQ(RX_lsr_define(l), 0);
  // A reference into the context, so the checks after the second define read the new values
  // through it.
  const PrlLight &g = GlLight(gc, 0);
  EXPECT_FLOAT_EQ(g.ambient[0], 0.3f);
  EXPECT_FLOAT_EQ(g.diffuse[1], 0.7f);
  EXPECT_FLOAT_EQ(g.specular[2], 0.5f);
  EXPECT_FLOAT_EQ(g.position[1], 1.0f);
  // w = 0 makes this a directional light in GL, shining from the direction given by x, y and z.
  EXPECT_FLOAT_EQ(g.position[3], 0.0f);
  EXPECT_FLOAT_EQ(g.spot_cutoff, 180.0f) << "the default light is no spot";
  EXPECT_FLOAT_EQ(g.constant_att, 1.0f);
  // Differs from GL's own initial linear attenuation of 0, so the define must have written it.
  EXPECT_FLOAT_EQ(g.linear_att, 1.0f);
  EXPECT_FLOAT_EQ(g.quadratic_att, 0.0f);
  EXPECT_TRUE(glIsEnabled(GL_LIGHT0));
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));

  const float red[4] = {1.0f, 0.0f, 0.0f, 1.0f};
  const float at[3] = {10.0f, 20.0f, 30.0f};
  const float down[3] = {0.0f, -1.0f, 0.0f};
  // One colour replaces several: ambient red goes from 0.3 to 1 and specular green from 0.5 to 0.
  ASSERT_EQ(RX_lsr_set_color(l, red), 0);
  // Setting a position also turns the directional light into a positional one, seen as w = 1
  // below.
  ASSERT_EQ(RX_lsr_set_position(l, at), 0);
  ASSERT_EQ(RX_lsr_set_spot_direction(l, down), 0);
  // The cutoff is kept in radians and converted for GL, which takes degrees: pi / 4 becomes 45.
  ASSERT_EQ(RX_lsr_set_spot_cutoff(l, float(M_PI / 4)), 0);
  ASSERT_EQ(RX_lsr_set_spot_exponent(l, 8.0f), 0);
  ASSERT_EQ(RX_lsr_set_attenuation(l, GL_QUADRATIC_ATTENUATION, 0.25f), 0);
  ASSERT_EQ(RX_lsr_define(l), 0);
  EXPECT_FLOAT_EQ(g.ambient[0], 1.0f);
  EXPECT_FLOAT_EQ(g.specular[1], 0.0f);
  EXPECT_FLOAT_EQ(g.position[2], 30.0f);
  EXPECT_FLOAT_EQ(g.position[3], 1.0f);
  EXPECT_FLOAT_EQ(g.spot_direction[1], -1.0f);
  EXPECT_NEAR(g.spot_cutoff, 45.0f, 1e-4);
  EXPECT_FLOAT_EQ(g.spot_exponent, 8.0f);
  EXPECT_FLOAT_EQ(g.quadratic_att, 0.25f);

  // Off: the GL light goes off.
  ASSERT_EQ(RX_lsr_set_state(l, 0), 0);
  ASSERT_EQ(RX_lsr_define(l), 0);
  EXPECT_FALSE(glIsEnabled(GL_LIGHT0));
  // Switched on and defined again so that the free below has an enabled GL light to turn off.
  RX_lsr_set_state(l, 1);
  RX_lsr_define(l);
  // Freeing an enabled light switches it off.
  ASSERT_EQ(RX_lsr_free(l), 0);
  EXPECT_FALSE(glIsEnabled(GL_LIGHT0));
}

TEST_F(ViewTest, LightSpotCutoffIsClamped) {
  RX_Lsr *l = nullptr;
  ASSERT_EQ(RX_lsr_create(&l), 0);
  struct Case {
    float in, stored;
  } cases[] = {{-0.5f, 0.0f}, {4.0f, 3.14159274f}, {1.0f, 1.0f}};
  for (const Case &c : cases) {
    ASSERT_EQ(RX_lsr_set_spot_cutoff(l, c.in), 0);
    float got = -1;
    RX_lsr_inq_spot_cutoff(l, &got);
    EXPECT_FLOAT_EQ(got, c.stored);
  }
}

TEST_F(ViewTest, LightPassEnablesTheScenesLightsOnly) {
  RX_Lsr *a = nullptr, *b = nullptr, *c = nullptr;
  ASSERT_EQ(RX_lsr_create(&a), 0);
  ASSERT_EQ(RX_lsr_create(&b), 0);
  ASSERT_EQ(RX_lsr_create(&c), 0);
  RX_lsr_set_state(c, 0);
  // A first scene with every light.
  RXI_lsr_pass_begin();
  // c is handed to the pass as well, but its own state is off, so GL_LIGHT2 stays dark.
  for (RX_Lsr *l : {a, b, c}) RXI_lsr_pass_light(l);
  RXI_lsr_pass_end();
  EXPECT_TRUE(glIsEnabled(GL_LIGHT0));
  EXPECT_TRUE(glIsEnabled(GL_LIGHT1));
  EXPECT_FALSE(glIsEnabled(GL_LIGHT2));
  // A second scene with only b: a goes off.
  RXI_lsr_pass_begin();
  // A pass names the lights of one scene between begin and end. Light a, left on by the first
  // pass, is not named here and must go off by the time the pass has ended.
  RXI_lsr_pass_light(b);
  RXI_lsr_pass_end();
  EXPECT_FALSE(glIsEnabled(GL_LIGHT0));
  EXPECT_TRUE(glIsEnabled(GL_LIGHT1));
  int in_use = 0, enabled = 1, lit = 0;
  // Slot 0 still belongs to a, hence in use, though it is neither enabled nor lit. Slots run from
  // 0 to 7, so 8 is refused.
  RXI_lsr_inq_slot_state(0, &in_use, &enabled, &lit);
  EXPECT_EQ(in_use, 1);
  EXPECT_EQ(enabled, 0);
  EXPECT_EQ(lit, 0);
  EXPECT_EQ(RXI_lsr_inq_slot_state(8, &in_use, nullptr, nullptr), -1);
}

TEST_F(ViewTest, LightModelDefaults) {
  glEnable(GL_LIGHTING);
  // Lighting and two-sided mode are set to the opposite first, so the function has to reset them
  // rather than find them right.
  glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, 1);
  ASSERT_EQ(RXI_lsr_init_light_model(), 0);
  EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
  EXPECT_EQ(gc->a.lighting.two_side, 0);
  EXPECT_EQ(gc->a.lighting.local_viewer, 0);
  // GL starts with a model ambient of 0.2, 0.2, 0.2, 1, so zeros in all four show it was set.
  for (int i = 0; i < 4; i++) EXPECT_FLOAT_EQ(gc->a.lighting.model_ambient[i], 0.0f);
}

TEST_F(ViewTest, LightBadHandlesAndArguments) {
  RX_Lsr *l = nullptr;
  ASSERT_EQ(RX_lsr_create(&l), 0);
  RX_Fog *f = nullptr;
  ASSERT_EQ(RX_fog_create(&f), 0);
  RX_Lsr *wrong = reinterpret_cast<RX_Lsr *>(f);
  // Two bytes into a live light: close to a valid handle, yet not the start of one.
  RX_Lsr *odd = reinterpret_cast<RX_Lsr *>(reinterpret_cast<char *>(l) + 2);
  const float c[4] = {1, 1, 1, 1};
  for (RX_Lsr *bad : {static_cast<RX_Lsr *>(nullptr), wrong, odd}) {
    int v = 7;
    // The validity inquiry is the exception: a bad handle is an answer (0), not a failure, so it
    // returns 0 where the other calls return -1.
    EXPECT_EQ(RX_lsr_inq_valid(bad, &v), 0);
    EXPECT_EQ(v, 0);
    EXPECT_EQ(RX_lsr_inq_state(bad, &v), -1);
    EXPECT_EQ(v, 0);
    float got[4] = {9, 9, 9, 9};
    EXPECT_EQ(RX_lsr_inq_ambient(bad, got), -1);
    EXPECT_FLOAT_EQ(got[0], 0.0f);
    EXPECT_EQ(RX_lsr_set_ambient(bad, c), -1);
    EXPECT_EQ(RX_lsr_set_color(bad, c), -1);
    EXPECT_EQ(RX_lsr_set_spot_cutoff(bad, 1.0f), -1);
    EXPECT_EQ(RX_lsr_define(bad), -1);
    EXPECT_EQ(RX_lsr_free(bad), -1);
    char name[256] = "x";
    EXPECT_EQ(RX_lsr_inq_name(bad, name), -1);
    EXPECT_STREQ(name, "");
  }
  // A real GL light parameter name, but not one of the three attenuations.
  EXPECT_EQ(RX_lsr_set_attenuation(l, GL_SPOT_EXPONENT, 1.0f), -1);
  EXPECT_EQ(RX_lsr_set_diffuse(l, nullptr), -1);
  EXPECT_EQ(RX_lsr_set_position(l, nullptr), -1);
  EXPECT_EQ(RX_lsr_set_name(l, nullptr), -1);
  int v = 0;
  EXPECT_EQ(RX_lsr_inq_valid(l, &v), 0);
  EXPECT_EQ(v, 1);
  std::string longname(300, 'L');
  ASSERT_EQ(RX_lsr_set_name(l, longname.c_str()), 0);
  char name[256];
  RX_lsr_inq_name(l, name);
  // 300 characters are cut to 255, which with the terminator fills the 256-byte buffer.
  EXPECT_EQ(strlen(name), 255u);
}

// Scenes take light sources only: once the light module has started, a
// pointer that is no live light, or a freed light, is refused.
TEST_F(ViewTest, ScenesTakeLiveLightSourcesOnly) {
  RX_SCN *scn = nullptr;
  ASSERT_EQ(RX_scn_create(&scn), 0);
  RX_Lsr *light = nullptr, *freed = nullptr;
  ASSERT_EQ(RX_lsr_create(&light), 0);
  ASSERT_EQ(RX_lsr_create(&freed), 0);
  ASSERT_EQ(RX_lsr_free(freed), 0);
  // Zeroed memory that no create call returned, so it is no live light.
  int not_a_light[16] = {};
  EXPECT_EQ(RX_scn_add_light(scn, not_a_light), -1);
  EXPECT_EQ(RX_scn_add_light(scn, freed), -1);
  EXPECT_EQ(RX_scn_add_light(scn, light), 0);
  RX_SCNLight *list = nullptr;
  ASSERT_EQ(RX_scn_inq_light_list(scn, &list), 0);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->light, light);
  // A single entry shows that the two refused lights left nothing behind in the list.
  EXPECT_EQ(list->next, nullptr);
  RX_scn_free(scn);
}

// The attenuation inquiry reads back what the GL attenuation names set; a
// refused name or a freed light changes nothing / reads zeros.
TEST_F(ViewTest, LightAttenuationReadsBack) {
  RX_Lsr *l = nullptr;
  ASSERT_EQ(RX_lsr_create(&l), 0);
  // The three values come back in the order constant, linear, quadratic.
  float got[3] = {-1, -1, -1};
  ASSERT_EQ(RX_lsr_inq_attenuation(l, got), 0);
  EXPECT_FLOAT_EQ(got[0], 1.0f);
  EXPECT_FLOAT_EQ(got[1], 1.0f);
  EXPECT_FLOAT_EQ(got[2], 0.0f);
  ASSERT_EQ(RX_lsr_set_attenuation(l, GL_CONSTANT_ATTENUATION, 0.01f), 0);
  ASSERT_EQ(RX_lsr_set_attenuation(l, GL_LINEAR_ATTENUATION, 1e-5f), 0);
  // 2 is where the quadratic value sits in the array read back; that value must still be 0 below.
  EXPECT_EQ(RX_lsr_set_attenuation(l, 2, 7.0f), -1);  // an index, not a name
  ASSERT_EQ(RX_lsr_inq_attenuation(l, got), 0);
  EXPECT_FLOAT_EQ(got[0], 0.01f);
  EXPECT_FLOAT_EQ(got[1], 1e-5f);
  EXPECT_FLOAT_EQ(got[2], 0.0f);
  EXPECT_EQ(RX_lsr_inq_attenuation(l, nullptr), -1);
  ASSERT_EQ(RX_lsr_free(l), 0);
  EXPECT_EQ(RX_lsr_inq_attenuation(l, got), -1);
  EXPECT_FLOAT_EQ(got[0], 0.0f);
}
