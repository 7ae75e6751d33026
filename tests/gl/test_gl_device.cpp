// What each state executor tells the device (through the recording back
// end), and the state faults mended in the executors: matrix stacks that
// start usable, the general inverse, viewport and pixel-store validation,
// the alpha reference kept as given, attribute pops that re-realise, texture
// deletion across units and contexts, huge texture names, homogeneous light
// positions and mipmap reduction in the image's own type.

#include <cmath>

#include "gl_test_util.h"
#include "prl_texture.h"

namespace {

// One table row. The setup's own device traffic is thrown away before `call` runs, so `log` holds
// what `call` alone sends. It is compared as a whole and in order, and an empty list demands that
// the device hears nothing.
struct DeviceCase {
  const char *what;
  void (*setup)();
  void (*call)();
  std::vector<std::string> log;  // the whole device log of `call`
};

// Setup for rows that start from a fresh context. The test calls `setup` without checking it, so a
// row needs this function rather than a null pointer.
void none() {}

// The lambdas capture nothing, which is what lets them convert to the plain function pointers of
// DeviceCase. Repeating a call is not silent for every state: depth test, fog and 2D texturing
// send nothing the second time, while culling and the scissor test send their state again.
const DeviceCase kDeviceCases[] = {
    {"depth test on", none, [] { glEnable(GL_DEPTH_TEST); }, {"depth_state test=1 mask=1"}},
    {"depth test on again", [] { glEnable(GL_DEPTH_TEST); }, [] { glEnable(GL_DEPTH_TEST); }, {}},
    {"depth test off", [] { glEnable(GL_DEPTH_TEST); }, [] { glDisable(GL_DEPTH_TEST); },
     {"depth_state test=0 mask=1"}},
    {"depth mask, test off", none, [] { glDepthMask(0); }, {}},
    {"depth mask, test on", [] { glEnable(GL_DEPTH_TEST); }, [] { glDepthMask(0); }, {"depth_mask 0"}},
    {"depth test on after a mask", [] { glDepthMask(0); }, [] { glEnable(GL_DEPTH_TEST); },
     {"depth_state test=1 mask=0"}},
    {"depth function", none, [] { glDepthFunc(GL_LEQUAL); }, {"depth_func 0x203"}},
    {"bad depth function", none, [] { glDepthFunc(GL_ZERO); }, {}},
    {"fog on", none, [] { glEnable(GL_FOG); }, {"fog_state on=1 params=0 color=0"}},
    {"fog on again", [] { glEnable(GL_FOG); }, [] { glEnable(GL_FOG); }, {}},
    {"fog start under exp", [] { glEnable(GL_FOG); }, [] { glFogf(GL_FOG_START, 10); },
     {"fog_state on=1 params=0 color=0"}},
    {"fog end under linear",
     [] {
       // The mode change belongs in the setup so that its own fog_state line is cleared away.
       // Under GL_LINEAR a new fog end is sent with params=1, whereas a new fog start under the
       // initial mode gives params=0.
       glEnable(GL_FOG);
       glFogi(GL_FOG_MODE, GL_LINEAR);
     },
     [] { glFogf(GL_FOG_END, 50); }, {"fog_state on=1 params=1 color=0"}},
    {"fog colour", [] { glEnable(GL_FOG); },
     [] {
       const float c[4] = {1, 0, 0, 1};
       glFogfv(GL_FOG_COLOR, c);
     },
     {"fog_state on=1 params=0 color=1"}},
    {"fog parameter while off", none, [] { glFogf(GL_FOG_DENSITY, 2); }, {}},
    {"cull face on again", [] { glEnable(GL_CULL_FACE); }, [] { glEnable(GL_CULL_FACE); },
     {"cull_state on=1 sign=1"}},
    {"cull front and back", [] { glEnable(GL_CULL_FACE); }, [] { glCullFace(GL_FRONT_AND_BACK); },
     {"cull_state on=1 sign=0"}},
    {"front face clockwise", none, [] { glFrontFace(GL_CW); }, {"cull_state on=0 sign=-1"}},
    {"scissor box", none, [] { glScissor(1, 2, 3, 4); }, {"scissor on=0 1 2 3 4"}},
    {"scissor test on again", [] { glEnable(GL_SCISSOR_TEST); }, [] { glEnable(GL_SCISSOR_TEST); },
     {"scissor on=1 0 0 640 480"}},
    {"2D texturing on", none, [] { glEnable(GL_TEXTURE_2D); }, {"texture_state"}},
    {"2D texturing on again", [] { glEnable(GL_TEXTURE_2D); }, [] { glEnable(GL_TEXTURE_2D); }, {}},
    {"1D texturing", none, [] { glEnable(GL_TEXTURE_1D); }, {}},
    {"alpha test on", none, [] { glEnable(GL_ALPHA_TEST); }, {"alpha_test_enable 1"}},
    {"blend off", none, [] { glDisable(GL_BLEND); }, {"blend_enable 0"}},
    {"alpha function", none, [] { glAlphaFunc(GL_GREATER, 0.5f); },
     {"alpha_func 0x204 0.5 device_ref=128"}},
    {"bad alpha function", none, [] { glAlphaFunc(GL_ZERO, 0.5f); }, {}},
    {"blend function", none, [] { glBlendFunc(GL_SRC_ALPHA, GL_ONE); }, {"blend_func 0x302 0x1"}},
    {"bad blend function", none, [] { glBlendFunc(GL_SRC_COLOR, GL_ZERO); }, {}},
    {"draw buffer", none, [] { glDrawBuffer(GL_FRONT); }, {"draw_buffer 0x404"}},
    {"clear of the stencil only", none, [] { glClear(GL_STENCIL_BUFFER_BIT); },
     {"clear color=0 depth=0"}},
    {"clear colour", none, [] { glClearColor(0.25f, 0.5f, 0.75f, 2); },
     {"clear_color 0.25 0.5 0.75"}},
    {"colour mask", none, [] { glColorMask(1, 0, 1, 0); }, {"color_mask 1 0 1 0"}},
    {"environment decal", none, [] { glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_DECAL); },
     {"tex_env_mode 0x2101"}},
    {"environment replace", none,
     [] { glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE); }, {}},
    {"bind 2D", none, [] { glBindTexture(GL_TEXTURE_2D, 4); }, {"tex_bind 0xde1 4"}},
    {"bind 1D", none, [] { glBindTexture(GL_TEXTURE_1D, 4); }, {}},
    {"minification filter", [] { glBindTexture(GL_TEXTURE_2D, 4); },
     [] { glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR); },
     {"tex_filter_min 4 0x2601"}},
    {"wrap", [] { glBindTexture(GL_TEXTURE_2D, 4); },
     [] { glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP); }, {"tex_wrap 4 0x2900 0x2901"}},
    {"border colour", [] { glBindTexture(GL_TEXTURE_2D, 4); },
     [] {
       // The setup binds a texture first, and still the border colour sends no line, unlike the
       // filter and wrap rows above.
       const float c[4] = {1, 1, 1, 1};
       glTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, c);
     },
     {}},
    {"viewport", none, [] { glViewport(1, 2, 3, 4); }, {}},
    {"light on", none, [] { glEnable(GL_LIGHT0); }, {}},
};

TEST_F(GlTest, EachExecutorTellsTheDeviceWhatChanged) {
  for (const DeviceCase &c : kDeviceCases) {
    SCOPED_TRACE(c.what);
    // Each row gets a new context in `gc`. Without this, state would leak between rows: fog left
    // on by one row would make the next "fog on" row log nothing.
    RXP_prl_library_shutdown();
    RXP_prl_context_create(&gc);
    RXP_prl_context_make_current(gc);
    c.setup();
    // Must come after the setup and the make-current, whose lines would otherwise stand in front
    // of those of `call`.
    PRL_rec_clear();
    c.call();
    EXPECT_EQ(c.log, PRL_rec_log());
  }
}

// ---------------------------------------------------------------------------
// Matrix stacks and the inverse
// ---------------------------------------------------------------------------

struct StackCase {
  GLenum mode;
  int pushes;  // pushes a fresh stack takes
};

// An identity with the translation 4, 5, 6 in elements 12 to 14. It differs from every matrix the
// stack test pushes, so the bottom entry can be recognised once it is back on top.
const float kMarker[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 4, 5, 6, 1};

TEST_F(GlTest, FreshStacksTakeTheirWholeDepth) {
  // A stack starts with one entry, so 31 pushes fill the 32 entries of the modelview stack and one
  // push fills the two entries of each other stack.
  const StackCase cases[] = {{GL_MODELVIEW, 31}, {GL_PROJECTION, 1}, {GL_TEXTURE, 1}};
  // Runs parallel to `cases`: the same index k picks the stack and the query that reads its top.
  const GLenum query[] = {GL_MODELVIEW_MATRIX, GL_PROJECTION_MATRIX, GL_TEXTURE_MATRIX};
  for (int k = 0; k < 3; k++) {
    SCOPED_TRACE(k);
    glMatrixMode(cases[k].mode);
    glLoadMatrixf(kMarker);
    for (int i = 0; i < cases[k].pushes; i++) {
      glPushMatrix();
      // The push copies the entry below, so the identity load is needed to drop the marker or the
      // previous translation. Entry i then has x = i, and the modelview top ends at x = 30.
      glLoadIdentity();
      glTranslatef(float(i), 0, 0);
    }
    float full[16];
    glGetFloatv(query[k], full);
    glPushMatrix();  // full: nothing happens
    // The translation lands on a top that still holds the full stack's values: for the modelview
    // stack x goes from 30 to 130.
    glTranslatef(100, 0, 0);
    float after[16];
    glGetFloatv(query[k], after);
    EXPECT_EQ(full[12] + 100, after[12]);
    for (int i = 0; i < cases[k].pushes + 3; i++) glPopMatrix();  // the extra pops do nothing
    float m[16];
    glGetFloatv(query[k], m);
    for (int i = 0; i < 16; i++) EXPECT_EQ(kMarker[i], m[i]) << "element " << i;
    // Neither the push onto a full stack nor the three pops too many may leave an error behind;
    // this library ignores them silently.
    EXPECT_EQ(GL_NO_ERROR, glGetError());
  }
  // The derived values follow the bottom entry again: the composite is the
  // product of the two restored tops.
  float composite[16];
  // The modelview comes first because vectors are rows multiplied from the left. The same routine
  // on the same inputs allows an exact comparison. The tops are read from the context, so it does
  // not matter that the matrix mode is still GL_TEXTURE.
  R_mat_mult(prl_modelview_top(gc), prl_projection_top(gc), composite);
  for (int i = 0; i < 16; i++) EXPECT_EQ(composite[i], gc->composite[i]);
}

TEST_F(GlTest, TextureStackOfTheSecondUnitIsUsableToo) {
  // This selects the unit whose stack the matrix calls under GL_TEXTURE work on; it is separate
  // from glSelectTextureSGIS, which other tests use for bindings.
  glSelectTextureTransformSGIS(GL_TEXTURE1_SGIS);
  glMatrixMode(GL_TEXTURE);
  glTranslatef(0.5f, 0, 0);
  glPushMatrix();
  glScalef(2, 2, 2);
  EXPECT_EQ(0, *prl_cur_texmat_identity(gc));
  glPopMatrix();
  // The pop brings back the entry from before the scale: the translation of 0.5 is there, and
  // element 0 is 1 again instead of 2.
  EXPECT_EQ(0.5f, prl_cur_texmat(gc)[12]);
  EXPECT_EQ(1.0f, prl_cur_texmat(gc)[0]);
  EXPECT_EQ(0, gc->texmat_top[0]);
}

// Checks an inverse by multiplying back instead of comparing with known numbers. In a 4x4 array i
// % 5 == 0 picks elements 0, 5, 10 and 15, the diagonal, which must be 1 with 0 elsewhere. The
// tolerance covers float rounding.
void ExpectInverse(const float *m, const float *inv) {
  float p[16];
  R_mat_mult(m, inv, p);
  for (int i = 0; i < 16; i++) EXPECT_NEAR(i % 5 == 0 ? 1.0f : 0.0f, p[i], 1e-5) << "element " << i;
}

TEST_F(GlTest, SrtInverseFallsBackForOtherMatrices) {
  // Rotation, per-row scale and translation: the transpose-based form.
  float r[16], m[16], inv[16];
  R_mat_compose_R_from_axis(30, 1, 2, 3, r);
  const float s[16] = {2, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 3, 0, 1, -2, 5, 1};
  // With the scale on the left, the rows of the rotation are multiplied by 2, 0.5 and 3. They stay
  // orthogonal to each other, which the transpose-based form relies on.
  R_mat_mult(s, r, m);
  R_mat_invert_SRT(m, inv);
  ExpectInverse(m, inv);
  // A shear: rows not orthogonal.
  const float shear[16] = {1, 0, 0, 0, 0.75f, 1, 0, 0, 0, 0.5f, 1, 0, 3, 2, 1, 1};
  // Rows 0 and 1 have the dot product 0.75 and rows 1 and 2 have 0.5, so a scaled transpose would
  // not be the inverse here.
  R_mat_invert_SRT(shear, inv);
  ExpectInverse(shear, inv);
  // A projective matrix.
  const float proj[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -2, -1, 0, 0, -3, 0};
  // The last column is 0, 0, -1, 0 instead of 0, 0, 0, 1, so the matrix is not affine and needs
  // the general inverse.
  R_mat_invert_SRT(proj, inv);
  ExpectInverse(proj, inv);
  // A singular matrix leaves -1 from the general inverse.
  const float flat[16] = {1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  // The 7 is a marker. The first two rows of `flat` are equal, so its determinant is 0; the call
  // has to report -1 and leave the marker in place.
  float out[16] = {7};
  EXPECT_EQ(-1, R_mat_invert(flat, out));
  EXPECT_EQ(7.0f, out[0]);
}

TEST_F(GlTest, LightsUnderASkewedModelviewGetTheirTruePosition) {
  const float shear[16] = {1, 0, 0, 0, 0.75f, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  glEnable(GL_LIGHT0);
  const float pos[4] = {1, 2, 3, 1};
  glLightfv(GL_LIGHT0, GL_POSITION, pos);
  // The position was given under the identity, so it is (1, 2, 3) in eye space. Loading the shear
  // has to derive the object-space point anew: x + 0.75 * y = 1 with y = 2 gives (-0.5, 2, 3).
  glLoadMatrixf(shear);
  const float *o = gc->a.lighting.lights[0].obj_position;
  float back[3];
  R_mat_mult_by_vector(o, shear, back);  // object space -> eye space
  for (int k = 0; k < 3; k++) EXPECT_NEAR(pos[k], back[k], 1e-5);
}

// ---------------------------------------------------------------------------
// Viewport, pixel store, light positions
// ---------------------------------------------------------------------------

TEST_F(GlTest, RefusedViewportChangesNothing) {
  glViewport(10, 20, 30, 40);
  PrlViewport before = gc->a.viewport;
  // The origin differs from the stored 10, 20 on purpose: if x and y were stored before the sizes
  // were checked, the byte comparison at the end would notice.
  glViewport(1, 2, 3, -1);
  EXPECT_EQ(GL_INVALID_VALUE, glGetError());
  glViewport(1, 2, -3, 4);
  EXPECT_EQ(GL_INVALID_VALUE, glGetError());
  EXPECT_EQ(0, memcmp(&before, &gc->a.viewport, sizeof before));
}

TEST_F(GlTest, NegativeScissorSizesAreRefused) {
  glScissor(5, 6, 7, 8);
  PRL_rec_clear();
  glScissor(1, 2, -3, 4);
  EXPECT_EQ(GL_INVALID_VALUE, glGetError());
  glScissor(1, 2, 3, -4);
  EXPECT_EQ(GL_INVALID_VALUE, glGetError());
  // A refused box must not reach the device either, so the log is checked as well as the stored
  // sizes.
  EXPECT_TRUE(PRL_rec_log().empty());
  EXPECT_EQ(7, gc->a.scissor.width);
  EXPECT_EQ(8, gc->a.scissor.height);
}

TEST_F(GlTest, PixelStoreTakesOnlyValidAlignments) {
  struct {
    GLenum pname;
    GLint value;
    bool ok;
  } const cases[] = {
      {GL_UNPACK_ALIGNMENT, 1, true},  {GL_UNPACK_ALIGNMENT, 2, true},   {GL_PACK_ALIGNMENT, 8, true},
      {GL_PACK_ALIGNMENT, 4, true},    {GL_UNPACK_ALIGNMENT, 0, false},  {GL_PACK_ALIGNMENT, 3, false},
      {GL_PACK_ALIGNMENT, 16, false},  {GL_UNPACK_ALIGNMENT, -4, false}, {GL_UNPACK_ROW_LENGTH, -1, false},
      {GL_PACK_SKIP_PIXELS, -7, false}, {GL_UNPACK_SKIP_ROWS, 9, true},  {GL_UNPACK_SWAP_BYTES, 1, true},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.value);
    GLint before = -99, after = -99;
    // Read anew for each row because accepted values stay in force: by the time 3 is refused the
    // pack alignment is 4, set by an earlier row, and 4 is what must remain.
    glGetIntegerv(c.pname, &before);
    glPixelStorei(c.pname, c.value);
    glGetIntegerv(c.pname, &after);
    if (c.ok) {
      EXPECT_EQ(GL_NO_ERROR, glGetError());
      EXPECT_EQ(c.value, after);
    } else {
      EXPECT_EQ(GL_INVALID_VALUE, glGetError());
      EXPECT_EQ(before, after);
    }
  }
  // The scaler strides by the alignments: still sound after refusals.
  glPixelStorei(GL_PACK_ALIGNMENT, 0);
  const GLubyte in[4] = {10, 20, 30, 40};
  // The pack alignment in force is still 4, so the single output pixel needs a row of at most 4
  // bytes, which fits.
  GLubyte out[8] = {};
  EXPECT_EQ(0, gluScaleImage(GL_LUMINANCE, 2, 2, GL_UNSIGNED_BYTE, in, 1, 1, GL_UNSIGNED_BYTE, out));
  // Shrinking 2x2 to 1x1 averages the four pixels: (10 + 20 + 30 + 40) / 4 = 25.
  EXPECT_EQ(25, out[0]);
}

TEST_F(GlTest, LightPositionIsDividedByW) {
  // Divided by w = 2 this is the point (1, 2, -3). The modelview is still the identity, so object
  // space and eye space agree.
  const float pos[4] = {2, 4, -6, 2};
  glLightfv(GL_LIGHT1, GL_POSITION, pos);
  const PrlLight *L = &gc->a.lighting.lights[1];
  EXPECT_EQ(1.0f, L->obj_position[0]);
  EXPECT_EQ(2.0f, L->obj_position[1]);
  EXPECT_EQ(-3.0f, L->obj_position[2]);
  // A later modelview change derives the same point again.
  glEnable(GL_LIGHT1);
  // The eye-space x of 1 becomes 1 - 1 = 0 in object space. Deriving it from the undivided x of 2
  // would give 1 instead.
  glTranslatef(1, 0, 0);
  EXPECT_NEAR(0.0f, L->obj_position[0], 1e-6);
  EXPECT_NEAR(2.0f, L->obj_position[1], 1e-6);
  EXPECT_NEAR(-3.0f, L->obj_position[2], 1e-6);
}

// ---------------------------------------------------------------------------
// Alpha reference and attribute pops
// ---------------------------------------------------------------------------

TEST_F(GlTest, AlphaReferenceIsKeptAsGiven) {
  glAlphaFunc(GL_GREATER, 0.5f);
  float f = 0;
  glGetFloatv(GL_ALPHA_TEST_REF, &f);
  EXPECT_EQ(0.5f, f);
  GLint i = 0;
  glGetIntegerv(GL_ALPHA_TEST_REF, &i);
  // 0.5 * 2147483647 is 1073741823.5, and the fraction is dropped.
  EXPECT_EQ(1073741823, i);  // scaled like a colour value
  glAlphaFunc(GL_GREATER, 3.0f);  // out of range: kept, queried without overflow
  glGetIntegerv(GL_ALPHA_TEST_REF, &i);
  EXPECT_EQ(2147483647, i);
  // Puts 0.5 back so that it is the value the push below saves, not the 3.0 from the range check.
  glAlphaFunc(GL_GREATER, 0.5f);

  glPushAttrib(GL_COLOR_BUFFER_BIT);
  glAlphaFunc(GL_LESS, 0.25f);
  PRL_rec_clear();
  glPopAttrib();
  glGetFloatv(GL_ALPHA_TEST_REF, &f);
  EXPECT_EQ(0.5f, f);
  // The device takes an 8-bit reference, 0.5 * 255 = 127.5 rounded to 128, while the context keeps
  // 0.5 itself. Nothing else in the popped group changed, so this is the whole log.
  EXPECT_EQ((std::vector<std::string>{"alpha_func 0x204 0.5 device_ref=128"}), PRL_rec_log());

  // Make-current pushes the reference as the context holds it.
  GlContext *other = nullptr;
  RXP_prl_context_create(&other);
  // Another context has to be current first, so that going back to `gc` is a real switch that
  // sends the state again.
  RXP_prl_context_make_current(other);
  PRL_rec_clear();
  RXP_prl_context_make_current(gc);
  std::vector<std::string> push = PRL_rec_find("init_hw");
  ASSERT_EQ(1u, push.size());
  // The space after 0.5 is part of the search: a reference rebuilt from the device's value, 128 /
  // 255 or about 0.502, would not match.
  EXPECT_NE(std::string::npos, push[0].find("alpha=0x204 0.5 "));
}

TEST_F(GlTest, AttributePopRealisesEveryRestoredDeviceState) {
  // Depth test and fog are on before the push because changes to the depth mask or the fog
  // parameters send nothing while they are off, and the pop would then have no line for them.
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_FOG);
  glPushAttrib(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_SCISSOR_BIT | GL_FOG_BIT |
               GL_POLYGON_BIT | GL_ENABLE_BIT);
  glAlphaFunc(GL_LESS, 0.25f);
  glBlendFunc(GL_ZERO, GL_ONE);
  glDrawBuffer(GL_FRONT);
  glClearColor(1, 0, 0, 1);
  glColorMask(0, 0, 0, 0);
  glDepthFunc(GL_ALWAYS);
  glDepthMask(0);
  glScissor(1, 2, 3, 4);
  glFogf(GL_FOG_DENSITY, 3);
  glCullFace(GL_FRONT);
  glEnable(GL_ALPHA_TEST);
  PRL_rec_clear();
  glPopAttrib();
  // These are the values a fresh context has, in the order the pop sends them, so reordering the
  // restore steps breaks this test. The depth test was on before and after, hence a depth_mask
  // line and no depth_state line.
  const std::vector<std::string> expected = {
      "alpha_test_enable 0",
      "alpha_func 0x207 0 device_ref=0",
      "blend_func 0x1 0x0",
      "draw_buffer 0x405",
      "clear_color 0 0 0",
      "color_mask 1 1 1 1",
      "depth_func 0x201",
      "depth_mask 1",
      "cull_state on=0 sign=1",
      "scissor on=0 0 0 640 480",
      "fog_state on=1 params=1 color=0",
  };
  EXPECT_EQ(expected, PRL_rec_log());
}

TEST_F(GlTest, AttributePopWithoutChangesTellsTheDeviceNothing) {
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_FOG);
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, 3);
  // The state set above is not the default, so a pop that sent its groups without comparing them
  // with the current state would leave lines in the log.
  glPushAttrib(GL_ALL_ATTRIB_BITS);
  PRL_rec_clear();
  glPopAttrib();
  EXPECT_EQ(std::vector<std::string>{}, PRL_rec_log());
}

TEST_F(GlTest, AttributePopRebindsTheOtherUnitToo) {
  glSelectTextureSGIS(GL_TEXTURE1_SGIS);
  glBindTexture(GL_TEXTURE_2D, 6);
  glSelectTextureSGIS(GL_TEXTURE0_SGIS);
  glPushAttrib(GL_TEXTURE_BIT);
  // Leaves unit 1 selected with another texture at the pop. The pop has to reach unit 1 to rebind
  // 6 and still end with unit 0 selected, as it was at the push.
  glSelectTextureSGIS(GL_TEXTURE1_SGIS);
  glBindTexture(GL_TEXTURE_2D, 8);
  PRL_rec_clear();
  glPopAttrib();
  // Exactly one bind is expected, since the binding of unit 0 never changed.
  EXPECT_EQ((std::vector<std::string>{"tex_bind 0xde1 6"}), PRL_rec_find("tex_bind"));
  EXPECT_EQ(0, gc->a.texture.selected);
  EXPECT_EQ(6u, gc->a.texture.units[1].bound_name[PRL_BIND_2D]);
}

TEST_F(GlTest, PoppedLightsFollowTheCurrentModelview) {
  glEnable(GL_LIGHT0);
  const float pos[4] = {0, 0, 5, 1};
  glLightfv(GL_LIGHT0, GL_POSITION, pos);
  glPushAttrib(GL_LIGHTING_BIT);
  glTranslatef(0, 0, 2);  // the eye-space light is now at z 3 in object space
  glPopAttrib();
  // Restoring the object-space position as it stood at the push would give 5. It has to be derived
  // again under the translated modelview: 5 - 2 = 3.
  EXPECT_NEAR(3.0f, gc->a.lighting.lights[0].obj_position[2], 1e-6);
}

// ---------------------------------------------------------------------------
// Texture objects
// ---------------------------------------------------------------------------

TEST_F(GlTest, DeletedTextureLeavesNoUnitOfAnyContext) {
  GlContext *other = nullptr;
  RXP_prl_context_create(&other);
  glBindTexture(GL_TEXTURE_2D, 5);
  glSelectTextureSGIS(GL_TEXTURE1_SGIS);
  glBindTexture(GL_TEXTURE_2D, 5);
  glBindTexture(GL_TEXTURE_1D, 5);
  glSelectTextureSGIS(GL_TEXTURE0_SGIS);
  RXP_prl_context_make_current(other);
  glSelectTextureSGIS(GL_TEXTURE1_SGIS);
  // Texture 5 now sits in three slots of `gc` and in one of `other`, which is not current when the
  // texture is deleted.
  glBindTexture(GL_DETAIL_TEXTURE_2D_SGIS, 5);
  RXP_prl_context_make_current(gc);
  PRL_rec_clear();
  const GLuint n = 5;
  glDeleteTextures(1, &n);
  EXPECT_EQ(3u, PRL_rec_find("tex_bind").size());
  // However many slots held the texture, its device storage is released once.
  EXPECT_EQ(1u, PRL_rec_find("tex_free 5").size());
  // Clearing the other context's slots must not leave that context current.
  EXPECT_EQ(gc, prlGc);
  TextureObject *zero = RXP_prl_find_texture(0);
  for (GlContext *c : {gc, other}) {
    EXPECT_EQ(c == gc ? 0 : 1, c->a.texture.selected);  // selections kept
    for (const PrlTexUnit &u : c->a.texture.units)
      for (int s = 0; s < PRL_BIND_SLOTS; s++) {
        EXPECT_EQ(0u, u.bound_name[s]);
        // Either the object of texture 0 or null counts as unbound.
        EXPECT_TRUE(u.bound_obj[s] == zero || u.bound_obj[s] == nullptr);
      }
  }
}

TEST_F(GlTest, TextureNamesNearTheTopOfTheRange) {
  // The first name wraps to 0 when 1 is added, and all three are negative when read as signed
  // integers, so indexing or arithmetic on names has to cope with both.
  const GLuint big[3] = {0xFFFFFFFFu, 0xFFFFFFFEu, 0x80000000u};
  for (GLuint name : big) {
    glBindTexture(GL_TEXTURE_2D, name);
    EXPECT_EQ(GL_NO_ERROR, glGetError());
    EXPECT_TRUE(glIsTexture(name));
    EXPECT_EQ(name, gc->a.texture.units[0].bound_name[PRL_BIND_2D]);
  }
  GLboolean res[3] = {};
  EXPECT_EQ(GL_TRUE, glAreTexturesResident(3, big, res));
  glDeleteTextures(1, &big[0]);
  EXPECT_FALSE(glIsTexture(big[0]));
  // Deleting the highest name must leave its direct neighbour alone.
  EXPECT_TRUE(glIsTexture(big[1]));
  GLuint fresh = 0;
  glGenTextures(1, &fresh);
  // The search for new names starts from the bottom, so huge names in use do not push it past the
  // end of the range.
  EXPECT_EQ(1u, fresh);
}

// ---------------------------------------------------------------------------
// GLU
// ---------------------------------------------------------------------------

TEST_F(GlTest, MipmapsAreReducedInTheImagesOwnType) {
  // 16-bit luminance 0x00FF everywhere: a reduction in bytes would mix the
  // low and high bytes into 0x80.
  std::vector<GLushort> img(4 * 4, 0x00FF);
  PRL_rec_clear();
  EXPECT_EQ(0, gluBuild2DMipmaps(GL_TEXTURE_2D, 1, 4, 4, GL_LUMINANCE, GL_UNSIGNED_SHORT, img.data()));
  std::vector<std::string> levels = PRL_rec_find("tex_image");
  // A 4x4 image gives the levels 4x4, 2x2 and 1x1.
  ASSERT_EQ(3u, levels.size());
  // 0x1403 is GL_UNSIGNED_SHORT and 255 is 0x00FF: averaging equal values must return the same
  // value at every level.
  for (const std::string &l : levels) EXPECT_NE(std::string::npos, l.find("0x1403 first=255")) << l;
}

}  // namespace

namespace {

// Float parameters far outside the integer range, or NaN, where an integer
// or enum is expected: converted without undefined behaviour, and refused
// where the value is checked.
TEST_F(GlTest, WildFloatParametersConvertSafely) {
  glFogf(GL_FOG_MODE, 1e30f);
  // Values beyond the integer range end at its nearest limit: 1e30 becomes 2147483647, and -1e30
  // below becomes INT32_MIN.
  EXPECT_EQ(GLenum(2147483647), gc->a.fog.mode);
  glFogf(GL_FOG_INDEX, -1e30f);
  EXPECT_EQ(INT32_MIN, gc->a.fog.index);
  glBindTexture(GL_TEXTURE_2D, 2);
  glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, std::nanf(""));
  // NaN converts to 0, and the filter is stored without a check against the valid enums.
  EXPECT_EQ(0u, gc->a.texture.units[0].bound_obj[PRL_BIND_2D]->mag_filter);
  glTexParameterf(GL_TEXTURE_2D, GL_DETAIL_TEXTURE_LEVEL_SGIS, 1e20f);
  EXPECT_EQ(0.0f, gc->a.texture.units[0].detail_factor);
  glTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, -1e20f);
  // The converted value is no valid mode, so the initial GL_MODULATE stays.
  EXPECT_EQ(GLenum(GL_MODULATE), gc->a.texture.units[0].env_mode);
  glPixelStoref(GL_UNPACK_ALIGNMENT, 1e20f);
  EXPECT_EQ(GL_INVALID_VALUE, glGetError());
  GLint a = 0;
  glGetIntegerv(GL_UNPACK_ALIGNMENT, &a);
  EXPECT_EQ(4, a);
  glMatrixMode(0xFFFFFFF0u);  // any mode is stored; the query keeps its bits
  GLint mode = 0;
  glGetIntegerv(GL_MATRIX_MODE, &mode);
  EXPECT_EQ(GLint(0xFFFFFFF0u), mode);
  // No result is compared for this call; it has to get through the conversion.
  glRasterPos2f(1e30f, 0);
  float big = 1e30f;
  glColor4f(big, 0, 0, 1);
  GLint c[4];
  glGetIntegerv(GL_CURRENT_COLOR, c);
  // The colour is held unclamped, so the integer query has to limit it to the largest integer
  // instead of overflowing.
  EXPECT_EQ(2147483647, c[0]);
}

}  // namespace

namespace {

TEST_F(GlTest, GeneratedNamesStopAtTheTableCap) {
  // Names bound up to the cap leave no room: the request hands out nothing.
  glBindTexture(GL_TEXTURE_2D, PRL_TEXTURE_TABLE_CAP - 1);
  GLuint last = 0;
  glGenTextures(1, &last);
  // Binding the highest name the table can hold does not use up the lower ones, so 1 is still the
  // first free name.
  EXPECT_EQ(1u, last);
  std::vector<GLuint> many(PRL_TEXTURE_TABLE_CAP, 0);
  // Free now: 2 .. cap - 2.
  glGenTextures(GLsizei(PRL_TEXTURE_TABLE_CAP - 2), many.data());
  EXPECT_EQ(GL_OUT_OF_MEMORY, glGetError());
  // A request that cannot be met in full writes no names at all, not even those that were free.
  EXPECT_EQ(0u, many[0]);
  // Exactly the free names, which also shows that the failed request reserved none. They fill
  // indices 0 to cap - 4, the last being cap - 2.
  glGenTextures(GLsizei(PRL_TEXTURE_TABLE_CAP - 3), many.data());
  EXPECT_EQ(GL_NO_ERROR, glGetError());
  EXPECT_EQ(2u, many[0]);
  EXPECT_EQ(PRL_TEXTURE_TABLE_CAP - 2, many[PRL_TEXTURE_TABLE_CAP - 4]);
  GLuint none = 0;
  glGenTextures(1, &none);
  EXPECT_EQ(GL_OUT_OF_MEMORY, glGetError());
  EXPECT_EQ(0u, none);
}

}  // namespace
