// Executors: matrices, lights, fog and texture environment, the attribute
// stack, texture objects, queries, raster position and pixel store.

#include <cmath>

#include "gl_test_util.h"
#include "prl_texture.h"

// The modelview stack holds 32 matrices, indices 0 to 31, and the projection stack two. A push on
// a full stack or a pop at index 0 is dropped silently: 40 pushes stop at 31, and no GL error is
// left at the end. The attribute stack behaves differently and does raise an error.
TEST_F(GlTest, MatrixStacksAreBoundedWithoutErrors) {
  for (int i = 0; i < 40; i++) glPushMatrix();
  EXPECT_EQ(31, gc->modelview_top);
  for (int i = 0; i < 40; i++) glPopMatrix();
  EXPECT_EQ(0, gc->modelview_top);
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glPushMatrix();
  EXPECT_EQ(1, gc->projection_top);  // a second push finds the stack full
  EXPECT_EQ(GL_NO_ERROR, glGetError());
}

// The near and far distances passed to glFrustum must be available from the context. The
// tolerances grow with the values, so each is at most one part in ten thousand.
TEST_F(GlTest, FrustumGivesNearAndFar) {
  glMatrixMode(GL_PROJECTION);
  glFrustum(-1, 1, -1, 1, 2, 100);
  EXPECT_EQ(1, gc->perspective);
  EXPECT_NEAR(2.0f, gc->persp_near, 1e-4);
  EXPECT_NEAR(100.0f, gc->persp_far, 1e-2);
}

// A translation by zero must keep the identity flag at 1, so the flag may not be cleared merely
// because a matrix call was made.
TEST_F(GlTest, TextureMatrixIdentityFlag) {
  glMatrixMode(GL_TEXTURE);
  glTranslatef(0, 0, 0);
  EXPECT_EQ(1, *prl_cur_texmat_identity(gc));
  glTranslatef(1, 0, 0);
  EXPECT_EQ(0, *prl_cur_texmat_identity(gc));
}

TEST_F(GlTest, MirroredOrthoFlipsHandednessAndRealisesCulling) {
  glMatrixMode(GL_PROJECTION);
  glOrtho(0, 640, 0, 480, -1, 1);
  int before = gc->handedness;
  // Emptied after the first projection, so a cull_state record found below can only come from the
  // calls that follow.
  PRL_rec_clear();
  glLoadIdentity();
  // With bottom 480 and top 0 the y scale is 2 / (0 - 480), where the first projection had 2 /
  // 480. The one changed sign mirrors the image and swaps front and back faces, so culling has to
  // be sent to the device again.
  glOrtho(0, 640, 480, 0, -1, 1);  // y scale negative
  EXPECT_NE(before, gc->handedness);
  EXPECT_FALSE(PRL_rec_find("cull_state").empty());
}

// Values derived from light parameters: the cutoff is kept as its cosine (180 degrees gives -1, 90
// gives 0), and a position with w = 0 is a direction kept at unit length, so z = 2 becomes 1.
// highest_light is the index of the highest enabled light, or -1 when none is on.
TEST_F(GlTest, LightParameters) {
  glLightf(GL_LIGHT0, GL_SPOT_CUTOFF, 180);
  EXPECT_EQ(-1.0f, gc->a.lighting.lights[0].spot_cos_cutoff);
  glLightf(GL_LIGHT0, GL_SPOT_CUTOFF, 90);
  EXPECT_NEAR(0.0f, gc->a.lighting.lights[0].spot_cos_cutoff, 1e-6);
  const float pos[4] = {0, 0, 2, 0};
  glLightfv(GL_LIGHT0, GL_POSITION, pos);
  EXPECT_EQ(1.0f, gc->a.lighting.lights[0].eye_unit_direction[2]);
  glEnable(GL_LIGHT5);
  EXPECT_EQ(5, gc->a.lighting.highest_light);
  glDisable(GL_LIGHT5);
  EXPECT_EQ(-1, gc->a.lighting.highest_light);
}

TEST_F(GlTest, ColorMaterialTracksTheDiffuseColour) {
  glColorMaterial(GL_FRONT, GL_DIFFUSE);
  glEnable(GL_COLOR_MATERIAL);
  glEnable(GL_LIGHT0);
  // The colour has to reach both the material and the light's precomputed product, even though
  // GL_LIGHTING is never enabled here. Green 0.25 times the light's white diffuse stays 0.25.
  glColor4f(0.5f, 0.25f, 1, 1);
  EXPECT_EQ(0.25f, gc->a.lighting.material.diffuse[1]);
  EXPECT_EQ(0.25f, gc->a.lighting.lights[0].dif_product[1]);
}

TEST_F(GlTest, FogFlagsFollowTheMode) {
  glFogf(GL_FOG_START, 10);
  EXPECT_EQ(10.0f, gc->a.fog.start);
  EXPECT_EQ(0, gc->a.fog.params_changed);
  // The mode is stored unchecked, so a meaningless value reads back as given and raises no error.
  glFogi(GL_FOG_MODE, 12345);
  EXPECT_EQ(GLenum(12345), gc->a.fog.mode);
  EXPECT_EQ(GL_NO_ERROR, glGetError());
  glEnable(GL_FOG);
  glFogf(GL_FOG_DENSITY, 0.25f);
  // Four fog calls leave only two fog_state records, so changes made while fog is off are not each
  // passed on to the device.
  EXPECT_EQ(2u, PRL_rec_find("fog_state").size());
}

// Fog state reads back through every query kind, the defaults first.
TEST_F(GlTest, FogParametersReadBack) {
  GLfloat f[4] = {-1, -1, -1, -1};
  glGetFloatv(GL_FOG_END, f);
  EXPECT_EQ(1.0f, f[0]);
  GLint mode = 0;
  glGetIntegerv(GL_FOG_MODE, &mode);
  EXPECT_EQ(GL_EXP, mode);
  glFogi(GL_FOG_MODE, GL_LINEAR);
  glFogf(GL_FOG_START, 10.5f);
  glFogf(GL_FOG_END, 110.0f);
  glFogf(GL_FOG_DENSITY, 0.25f);
  glFogi(GL_FOG_INDEX, 3);
  const GLfloat color[4] = {0.5f, 0.25f, 1.0f, 0.0f};
  glFogfv(GL_FOG_COLOR, color);
  struct Case {
    GLenum pname;
    float value;
  } cases[] = {{GL_FOG_MODE, float(GL_LINEAR)}, {GL_FOG_START, 10.5f}, {GL_FOG_END, 110.0f},
               {GL_FOG_DENSITY, 0.25f},         {GL_FOG_INDEX, 3.0f}};
  for (const Case &c : cases) {
    GLfloat fv = -1;
    GLdouble dv = -1;
    GLint iv = -1;
    // 9 is neither GL_TRUE nor GL_FALSE, so a query that writes nothing is caught; the -1 values
    // above serve the same purpose.
    GLboolean bv = 9;
    glGetFloatv(c.pname, &fv);
    glGetDoublev(c.pname, &dv);
    glGetIntegerv(c.pname, &iv);
    glGetBooleanv(c.pname, &bv);
    EXPECT_EQ(c.value, fv) << c.pname;
    EXPECT_EQ(double(c.value), dv) << c.pname;
    // The integer form truncates: start 10.5 reads as 10 and density 0.25 as 0. The boolean form
    // tests the stored value instead, so 0.25 is still GL_TRUE.
    EXPECT_EQ(GLint(c.value), iv) << c.pname;
    EXPECT_EQ(GL_TRUE, bv) << c.pname;
  }
  glGetFloatv(GL_FOG_COLOR, f);
  for (int i = 0; i < 4; i++) EXPECT_EQ(color[i], f[i]) << i;
  GLint ic[4] = {0, 0, 0, 0};
  glGetIntegerv(GL_FOG_COLOR, ic);
  EXPECT_EQ(2147483647, ic[2]);  // colours map 1.0 to the largest integer
  EXPECT_EQ(0, ic[3]);
  EXPECT_EQ(GL_NO_ERROR, glGetError());
}

TEST_F(GlTest, TexEnvModesAndSelection) {
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_DECAL);
  // GL_REPLACE is not taken as a mode, so the GL_DECAL set just before must survive. Both calls
  // reach unit 0 because unit 1 is selected only afterwards.
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
  EXPECT_EQ(GLenum(GL_DECAL), gc->a.texture.units[0].env_mode);
  glSelectTextureSGIS(GL_TEXTURE1_SGIS);
  GLint v = 0;
  glGetIntegerv(GL_SELECTED_TEXTURE_SGIS, &v);
  EXPECT_EQ(GL_TEXTURE1_SGIS, v);
}

// Each SGIS selection query reports its own selection only, and the unit
// counts are constants; every query form agrees.
TEST_F(GlTest, SgisSelectionQueries) {
  // The rows build on each other: each step moves one selection to unit 1 and the earlier ones
  // stay there, so the order matters. The first row has no call and checks the initial selections.
  struct {
    void (*select)(GLenum);
    GLint texture, coord_set, transform;
  } steps[] = {
      {nullptr, GL_TEXTURE0_SGIS, GL_TEXTURE0_SGIS, GL_TEXTURE0_SGIS},
      {glSelectTextureCoordSetSGIS, GL_TEXTURE0_SGIS, GL_TEXTURE1_SGIS, GL_TEXTURE0_SGIS},
      {glSelectTextureTransformSGIS, GL_TEXTURE0_SGIS, GL_TEXTURE1_SGIS, GL_TEXTURE1_SGIS},
      {glSelectTextureSGIS, GL_TEXTURE1_SGIS, GL_TEXTURE1_SGIS, GL_TEXTURE1_SGIS},
  };
  for (const auto &s : steps) {
    if (s.select) s.select(GL_TEXTURE1_SGIS);
    const struct {
      GLenum pname;
      GLint value;
    } queries[] = {{GL_SELECTED_TEXTURE_SGIS, s.texture},
                   {GL_SELECTED_TEXTURE_COORD_SET_SGIS, s.coord_set},
                   {GL_SELECTED_TEXTURE_TRANSFORM_SGIS, s.transform},
                   {GL_MAX_TEXTURES_SGIS, 2},
                   {GL_MAX_TEXTURE_COORD_SETS_SGIS, 2}};
    for (const auto &q : queries) {
      GLint i = -1;
      GLfloat f = -1;
      GLdouble d = -1;
      GLboolean b = GL_FALSE;
      glGetIntegerv(q.pname, &i);
      glGetFloatv(q.pname, &f);
      glGetDoublev(q.pname, &d);
      glGetBooleanv(q.pname, &b);
      EXPECT_EQ(q.value, i) << std::hex << q.pname;
      EXPECT_EQ(float(q.value), f) << std::hex << q.pname;
      EXPECT_EQ(double(q.value), d) << std::hex << q.pname;
      EXPECT_EQ(GL_TRUE, b) << std::hex << q.pname;
    }
  }
  EXPECT_EQ(GL_NO_ERROR, glGetError());
}

TEST_F(GlTest, EyePlaneIsStoredInEyeSpace) {
  glTranslatef(0, 0, -5);
  const float plane[4] = {0, 0, 1, 0};
  // The plane is multiplied by the inverse of the modelview matrix current at this call, so the
  // translation must come first. Object z equals eye z + 5 here, which turns (0, 0, 1, 0) into (0,
  // 0, 1, 5).
  glTexGenfv(GL_S, GL_EYE_PLANE, plane);
  float got[4];
  glGetTexGenfv(GL_S, GL_EYE_PLANE, got);
  EXPECT_EQ((std::vector<float>{0, 0, 1, 5}), std::vector<float>(got, got + 4));
}

TEST_F(GlTest, SphereMapOfStraightReflection) {
  PrlTexGen g = {GL_SPHERE_MAP, {}, {}};
  const float pos[3] = {0, 0, 0}, normal[3] = {0, 0, 1};
  float eye[3], s = 0, t = 0;
  int valid = 1;
  eye[0] = 0;
  eye[1] = 0;
  eye[2] = -1;  // looking down -z at a face toward the viewer: r = (0, 0, 1)
  // With r = (0, 0, 1) the divisor is m = 2 * sqrt(0 + 0 + (1 + 1)^2) = 4, so s and t are both 0 /
  // 4 + 0.5, the centre of the map.
  RXP_prl_texgen_compute_vertex(&g, pos, normal, eye, &valid, &s, &t, 0);
  EXPECT_NEAR(0.5f, s, 1e-6);
  EXPECT_NEAR(0.5f, t, 1e-6);
}

// Sixteen levels fit; the seventeenth push raises an error and leaves the depth unchanged. The
// sixteen pops then empty the stack for the checks below.
TEST_F(GlTest, AttributeStack) {
  for (int i = 0; i < 16; i++) glPushAttrib(GL_CURRENT_BIT);
  glPushAttrib(GL_CURRENT_BIT);
  EXPECT_EQ(GL_STACK_OVERFLOW, glGetError());
  EXPECT_EQ(16, gc->attrib_depth);
  for (int i = 0; i < 16; i++) glPopAttrib();

  glEnable(GL_DEPTH_TEST);
  glPushAttrib(GL_ENABLE_BIT);
  glDisable(GL_DEPTH_TEST);
  PRL_rec_clear();
  // Restoring the saved value is not enough: the pop must also send the depth state to the device,
  // and exactly once.
  glPopAttrib();
  EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
  EXPECT_EQ((std::vector<std::string>{"depth_state test=1 mask=1"}), PRL_rec_find("depth_state"));

  glPushAttrib(GL_LIGHTING_BIT);
  glEnable(GL_LIGHT3);
  glPopAttrib();
  EXPECT_FALSE(glIsEnabled(GL_LIGHT3));
  // highest_light is derived from the enabled lights, so the pop has to bring it back in step as
  // well. A stale 3 would remain from the enable otherwise.
  EXPECT_EQ(-1, gc->a.lighting.highest_light);
}

TEST_F(GlTest, AttributeStackRestoresTexturing) {
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, 3);
  glPushAttrib(GL_TEXTURE_BIT);
  glDisable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, 5);
  PRL_rec_clear();
  // The pop must bind texture 3 again on the device, with a single call. 0xde1 is GL_TEXTURE_2D.
  glPopAttrib();
  EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
  EXPECT_EQ((std::vector<std::string>{"tex_bind 0xde1 3"}), PRL_rec_find("tex_bind"));
}

TEST_F(GlTest, TextureObjects) {
  GLuint a[3], b = 0;
  glGenTextures(3, a);
  EXPECT_EQ((std::vector<GLuint>{1, 2, 3}), std::vector<GLuint>(a, a + 3));
  glDeleteTextures(1, &a[1]);
  glGenTextures(1, &b);
  // The deleted name 2 is not handed out again; numbering goes on after 3.
  EXPECT_EQ(4u, b);
  EXPECT_FALSE(glIsTexture(0));
  // Binding a name that glGenTextures never returned creates the texture object.
  glBindTexture(GL_TEXTURE_2D, 1000);
  EXPECT_TRUE(glIsTexture(1000));
  krv_test::CaptureStreams cap(false, true);
  // An unknown target is only reported on the error stream: name 7 still becomes a texture and no
  // GL error is set. 32879 is 0x806F in decimal.
  glBindTexture(0x806F, 7);  // GL_TEXTURE_3D
  cap.Stop();
  EXPECT_EQ("glBindTexture: invalid target = 32879\n", cap.Err());
  EXPECT_TRUE(glIsTexture(7));
  EXPECT_EQ(GL_NO_ERROR, glGetError());
  // Names beyond the table's cap are kept outside it, not allocated for.
  glBindTexture(GL_TEXTURE_2D, 0xFFFFFFF0u);
  EXPECT_EQ(GL_NO_ERROR, glGetError());
  EXPECT_TRUE(glIsTexture(0xFFFFFFF0u));
}

TEST_F(GlTest, DeletingTheBoundTextureRebindsZero) {
  glBindTexture(GL_TEXTURE_2D, 5);
  PRL_rec_clear();
  const GLuint n = 5;
  // Deleting a bound texture must leave neither the unit nor the device referring to it, so name 0
  // is bound in both and the texture is freed once.
  glDeleteTextures(1, &n);
  EXPECT_EQ((std::vector<std::string>{"tex_bind 0xde1 0"}), PRL_rec_find("tex_bind"));
  EXPECT_EQ(1u, PRL_rec_find("tex_free 5").size());
  EXPECT_EQ(0u, gc->a.texture.units[0].bound_name[PRL_BIND_2D]);
}

TEST_F(GlTest, TexturesResident) {
  GLuint a[2];
  glGenTextures(2, a);
  // A fresh context hands out 1 and 2, while 99 was never generated. The unknown name makes the
  // call return GL_FALSE with an error, yet every entry is still written, as the replaced 7s show.
  // Names 1 and 2 count as resident although they were never bound or given an image.
  const GLuint names[3] = {1, 99, 2};
  GLboolean res[3] = {7, 7, 7};
  EXPECT_EQ(GL_FALSE, glAreTexturesResident(3, names, res));
  EXPECT_EQ((std::vector<GLboolean>{1, 0, 1}), std::vector<GLboolean>(res, res + 3));
  EXPECT_EQ(GL_INVALID_OPERATION, glGetError());
}

TEST_F(GlTest, MipmapSwitchOffFiltersAndLevels) {
  RXP_prl_library_shutdown();
  // Set while the library is down, so that the context created next starts with mipmaps switched
  // off.
  PLAT_env_set("RX_ENV_TEXTURE_MIPMAP", "0");
  RXP_prl_context_create(&gc);
  RXP_prl_context_make_current(gc);
  glBindTexture(GL_TEXTURE_2D, 1);
  glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  EXPECT_EQ(GLenum(GL_LINEAR), gc->a.texture.units[0].bound_obj[PRL_BIND_2D]->min_filter);
  PRL_rec_clear();
  const GLubyte px[4] = {};
  // The 4 after the level is the internal format; the image is 1 by 1, so four bytes are enough.
  // With mipmaps off, level 1 must not reach the device.
  glTexImage2D(GL_TEXTURE_2D, 1, 4, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, px);
  EXPECT_TRUE(PRL_rec_find("tex_image").empty());
  glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, 12345);
  EXPECT_EQ(GLenum(12345), gc->a.texture.units[0].bound_obj[PRL_BIND_2D]->mag_filter);
}

TEST_F(GlTest, QueryConversions) {
  GLboolean b[2] = {9, 9};
  glGetBooleanv(GL_MAX_LIGHTS, b);
  EXPECT_EQ(GL_TRUE, b[0]);
  glGetBooleanv(GL_STENCIL_BITS, b);
  EXPECT_EQ(GL_FALSE, b[0]);
  // The size range is a single value here, so the 77 behind it must stay untouched.
  GLint r[2] = {0, 77};
  glGetIntegerv(GL_POINT_SIZE_RANGE, r);
  EXPECT_EQ(512, r[0]);
  EXPECT_EQ(77, r[1]);
  glEnable(GL_SCISSOR_TEST);
  float f = 0;
  glGetFloatv(GL_SCISSOR_TEST, &f);
  EXPECT_EQ(1.0f, f);
  krv_test::CaptureStreams cap(false, true);
  GLint v = 5;
  glGetIntegerv(GL_MAX_MODELVIEW_STACK_DEPTH, &v);
  // Both queries end with 0 in place of the 5, but only the first one, 0xd36, prints a message.
  glGetIntegerv(GL_MAX_PROJECTION_STACK_DEPTH, &v);
  cap.Stop();
  EXPECT_EQ(0, v);
  EXPECT_EQ("glGetIntegerv: Not currently implemented for 0xd36\n", cap.Err());
  EXPECT_STREQ("", (const char *)glGetString(GL_SHADING_LANGUAGE_VERSION));
  EXPECT_EQ(GL_INVALID_ENUM, glGetError());
}

TEST_F(GlTest, RasterPositionAndBitmap) {
  glMatrixMode(GL_PROJECTION);
  // This projection makes one unit one pixel of the 640 by 480 window, so object x = 100 lands at
  // window x = 100.
  glOrtho(0, 640, 0, 480, -1, 1);
  glRasterPos2i(100, 50);
  EXPECT_EQ(1, gc->a.current.raster_valid);
  EXPECT_NEAR(100.0f, gc->a.current.raster_pos[0], 1e-3);
  // An empty bitmap draws nothing and only moves the raster position by 10, so no image data is
  // needed.
  glBitmap(0, 0, 0, 0, 10, 0, nullptr);
  EXPECT_NEAR(110.0f, gc->a.current.raster_pos[0], 1e-3);
  glRasterPos2i(-5000, 50);
  EXPECT_EQ(0, gc->a.current.raster_valid);
  // 3 is not a legal alignment; the call is refused and the default 4 stays.
  glPixelStorei(GL_PACK_ALIGNMENT, 3);
  EXPECT_EQ(GL_INVALID_VALUE, glGetError());
  GLint a = 0;
  glGetIntegerv(GL_PACK_ALIGNMENT, &a);
  EXPECT_EQ(4, a);
}

TEST_F(GlTest, ViewportAndClearValues) {
  // A zero width must not lead to a division by zero: the inverse is set to 1, while the scale,
  // half the width, becomes 0.
  glViewport(0, 0, 0, 480);
  EXPECT_EQ(1.0f, gc->a.viewport.inv_width);
  EXPECT_EQ(0.0f, gc->a.viewport.x_scale);
  glClearColor(0.2f, 0.3f, 0.4f, 1.5f);
  EXPECT_EQ(1.0f, gc->a.colorbuf.clear_color[3]);
  // Depth range values are kept as given, outside 0 to 1 and in reversed order, whereas the clear
  // colour above is clamped.
  glDepthRange(2, -1);
  EXPECT_EQ(2.0f, gc->a.viewport.near_val);
  EXPECT_EQ(-1.0f, gc->a.viewport.far_val);
  glEnable(GL_TEXTURE_1D);
  EXPECT_FALSE(glIsEnabled(GL_TEXTURE_1D));
  glEnable(GL_LIGHTING);
  EXPECT_EQ(GL_TRUE, glIsEnabled(GL_LIGHTING));
}
