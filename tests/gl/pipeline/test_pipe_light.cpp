// The lighting equation and per-vertex lighting as the renderers use it.

#include <array>

#include "pipe_test_util.h"

namespace {

// The colour bytes (r, g, b, a) of the first corner of the one draw.
std::array<int, 4> FirstColor() {
  const D3DTLVERTEX &v = PRL_rec_d3d_draws().at(0).vertices.at(0);
  return {v.color[2], v.color[1], v.color[0], v.color[3]};
}

void Material(GLenum pname, float r, float g, float b, float a) {
  const float v[4] = {r, g, b, a};
  glMaterialfv(GL_FRONT_AND_BACK, pname, v);
}

void Light(GLenum pname, float x, float y, float z, float w) {
  const float v[4] = {x, y, z, w};
  glLightfv(GL_LIGHT0, pname, v);
}

// Lighting by light 0 alone: no light-model ambient.
void LightZeroAlone() {
  glEnable(GL_LIGHTING);
  glEnable(GL_LIGHT0);
  const float none[4] = {0, 0, 0, 1};
  glLightModelfv(GL_LIGHT_MODEL_AMBIENT, none);
}

}  // namespace

TEST_F(PipeTest, ColourBytesRoundToNearestAndClamp) {
  struct Case {
    float in;
    int out;
  } cases[] = {{1.5f, 255}, {-0.2f, 0}, {0.999f, 255}, {0.5f, 128}, {NAN, 0}, {0.25f, 64}};
  for (const Case &c : cases) EXPECT_EQ(c.out, prl_color_byte(c.in)) << c.in;
}

TEST_F(PipeTest, NoLightGivesEmissionPlusSceneAmbient) {
  Ortho();
  glEnable(GL_LIGHTING);
  Material(GL_AMBIENT, 0.5f, 0.5f, 1, 1);
  Material(GL_EMISSION, 0.1f, 0, 0, 1);
  Material(GL_DIFFUSE, 0.8f, 0.8f, 0.8f, 0.5f);
  Tri(0, -1, -1, 1, -1, 0, 1);
  // Light-model ambient 0.2: (0.1 + 0.1, 0.1, 0.2), alpha from the diffuse.
  EXPECT_EQ((std::array<int, 4>{51, 26, 51, 128}), FirstColor());
}

TEST_F(PipeTest, BackFaceLitFromTheFrontGetsOnlyAmbient) {
  Ortho();
  LightZeroAlone();
  Light(GL_POSITION, 0, 0, 1, 0);
  Light(GL_AMBIENT, 0.25f, 0.25f, 0.25f, 1);
  Material(GL_AMBIENT, 1, 1, 1, 1);
  Material(GL_DIFFUSE, 1, 1, 1, 1);
  glNormal3f(0, 0, 1);
  Tri(0, -1, -1, 1, -1, 0, 1);  // front: ambient + full diffuse
  EXPECT_EQ((std::array<int, 4>{255, 255, 255, 255}), FirstColor());
  PRL_rec_d3d_clear();
  Tri(0, -1, -1, 0, 1, 1, -1);  // clockwise: its back side faces the light
  EXPECT_EQ((std::array<int, 4>{64, 64, 64, 255}), FirstColor());
}

TEST_F(PipeTest, SpotlightBehindTheSurfaceAddsNothing) {
  Ortho();
  LightZeroAlone();
  Light(GL_POSITION, 0, 0, -5, 1);
  Light(GL_AMBIENT, 1, 1, 1, 1);
  glLightf(GL_LIGHT0, GL_SPOT_CUTOFF, 45);
  const float dir[3] = {0, 0, 1};
  glLightfv(GL_LIGHT0, GL_SPOT_DIRECTION, dir);
  Material(GL_AMBIENT, 1, 1, 1, 1);
  glNormal3f(0, 0, 1);
  Tri(0, -1, -1, 1, -1, 0, 1);
  EXPECT_EQ((std::array<int, 4>{0, 0, 0, 255}), FirstColor());
}

TEST_F(PipeTest, VertexAtAPositionalLightGetsAttenuatedAmbientOnly) {
  Ortho();
  LightZeroAlone();
  Light(GL_POSITION, -1, -1, 0, 1);
  Light(GL_AMBIENT, 1, 1, 1, 1);
  glLightf(GL_LIGHT0, GL_CONSTANT_ATTENUATION, 2);
  Material(GL_AMBIENT, 1, 1, 1, 1);
  glNormal3f(0, 0, 1);
  Tri(0, -1, -1, 1, -1, 0, 1);
  EXPECT_EQ((std::array<int, 4>{128, 128, 128, 255}), FirstColor());
}

TEST_F(PipeTest, PerVertexMaterialBecomesCurrent) {
  Ortho();
  glEnable(GL_LIGHTING);
  glBegin(GL_TRIANGLES);
  Material(GL_EMISSION, 0, 1, 0, 1);
  glVertex3f(-1, -1, 0);
  Material(GL_EMISSION, 0, 0, 1, 1);
  glVertex3f(1, -1, 0);
  glVertex3f(0, 1, 0);
  glEnd();
  ASSERT_EQ(1u, Draws());
  const std::vector<D3DTLVERTEX> &v = PRL_rec_d3d_draws()[0].vertices;
  EXPECT_EQ(255, v[0].color[1]);  // green
  EXPECT_EQ(255, v[1].color[0]);  // blue
  EXPECT_FLOAT_EQ(1.0f, gc->a.lighting.material.emission[2]);
}

TEST_F(PipeTest, SpecularDisabledAddsNoHighlight) {
  PLAT_env_set("RX_ENV_SPECULAR_DISABLE", "1");
  RXP_prl_library_shutdown();
  RXP_prl_context_create(&gc);
  RXP_prl_context_make_current(gc);
  glViewport(0, 0, kWidth, kHeight);
  Ortho();
  LightZeroAlone();
  Material(GL_DIFFUSE, 0, 0, 0, 1);
  Material(GL_SPECULAR, 1, 1, 1, 1);
  glNormal3f(0, 0, 1);
  Tri(0, -1, -1, 1, -1, 0, 1);
  EXPECT_EQ((std::array<int, 4>{0, 0, 0, 255}), FirstColor());
}

// Consecutive draws share their lighting set-up while nothing it is made of
// changes: every change of the modelview matrix, a light's position or the
// enabled lights between two draws must show in the next one's colour, and a
// return to earlier state must give the earlier colour again.
TEST_F(PipeTest, LightingFollowsEachChangeBetweenDraws) {
  Ortho();
  LightZeroAlone();
  Light(GL_POSITION, 0, 0, 1, 0);
  Light(GL_AMBIENT, 0, 0, 0, 1);
  Material(GL_AMBIENT, 0, 0, 0, 1);
  Material(GL_DIFFUSE, 1, 1, 1, 1);
  glNormal3f(0, 0, 1);
  struct Step {
    const char *what;
    void (*change)();
    int red;
  } steps[] = {
      {"first draw", [] {}, 255},
      {"same state", [] {}, 255},
      // The normal turns 45 degrees away from the light: cos 45 * 255.
      {"modelview turned", [] { glRotatef(45, 1, 0, 0); }, 180},
      {"modelview back", [] { glLoadIdentity(); }, 255},
      // Light towards (0, 1, 2): 2 / sqrt(5) * 255.
      {"light moved", [] { Light(GL_POSITION, 0, 1, 2, 0); }, 228},
      {"light off", [] { glDisable(GL_LIGHT0); }, 0},
      {"light on", [] { glEnable(GL_LIGHT0); }, 228},
      {"second light on", [] {
         const float v[4] = {0, 0, 1, 0}, white[4] = {1, 1, 1, 1};
         glLightfv(GL_LIGHT1, GL_POSITION, v);
         glLightfv(GL_LIGHT1, GL_DIFFUSE, white);
         glEnable(GL_LIGHT1);
       }, 255},
      {"first light off", [] { glDisable(GL_LIGHT0); }, 255},
      {"modelview turned again", [] { glRotatef(45, 1, 0, 0); }, 180},
  };
  for (const Step &s : steps) {
    SCOPED_TRACE(s.what);
    s.change();
    PRL_rec_d3d_clear();
    Tri(0, -1, -1, 1, -1, 0, 1);
    ASSERT_EQ(1u, Draws());
    EXPECT_EQ(s.red, FirstColor()[0]);
  }
}

// A material colour given again, as display lists give it at every group of
// faces, leaves the lighting as the first time; a light switched on after
// the material changed while it was off, a restored attribute group and a
// changed light colour each show in the next draw.
TEST_F(PipeTest, MaterialGivenAgainKeepsTheLightingOfItsValue) {
  Ortho();
  LightZeroAlone();
  Light(GL_POSITION, 0, 0, 1, 0);
  Light(GL_AMBIENT, 0, 0, 0, 1);
  Light(GL_DIFFUSE, 1, 1, 1, 1);
  Material(GL_AMBIENT, 0, 0, 0, 1);
  glNormal3f(0, 0, 1);
  struct Step {
    const char *what;
    void (*change)();
    std::array<int, 3> rgb;
  } steps[] = {
      {"red", [] { Material(GL_DIFFUSE, 1, 0, 0, 1); }, {255, 0, 0}},
      {"red again", [] { Material(GL_DIFFUSE, 1, 0, 0, 1); }, {255, 0, 0}},
      {"green while the light is off", [] {
         glDisable(GL_LIGHT0);
         Material(GL_DIFFUSE, 0, 1, 0, 1);
         glEnable(GL_LIGHT0);
       }, {0, 255, 0}},
      {"green again", [] { Material(GL_DIFFUSE, 0, 1, 0, 1); }, {0, 255, 0}},
      {"blue inside a restored group", [] {
         glPushAttrib(GL_LIGHTING_BIT);
         Material(GL_AMBIENT_AND_DIFFUSE, 0, 0, 1, 1);
         glPopAttrib();
         Material(GL_DIFFUSE, 0, 1, 0, 1);
       }, {0, 255, 0}},
      {"light dimmed", [] { Light(GL_DIFFUSE, 0.5f, 0.5f, 0.5f, 1); }, {0, 128, 0}},
      {"green once more", [] { Material(GL_AMBIENT_AND_DIFFUSE, 0, 1, 0, 1); }, {0, 128, 0}},
  };
  for (const Step &s : steps) {
    SCOPED_TRACE(s.what);
    s.change();
    PRL_rec_d3d_clear();
    Tri(0, -1, -1, 1, -1, 0, 1);
    ASSERT_EQ(1u, Draws());
    std::array<int, 4> c = FirstColor();
    EXPECT_EQ(s.rgb, (std::array<int, 3>{c[0], c[1], c[2]}));
  }
}
