// Contexts, start-up options, the entry guard, errors and the name table.

#include "gl_test_util.h"

TEST_F(GlTest, NewContextReportsDefaults) {
  // The values are read back through glGet where a query is used, and straight from the context's
  // state further down.
  GLint v[4] = {};
  glGetIntegerv(GL_VIEWPORT, v);
  EXPECT_EQ((std::vector<GLint>{0, 0, 640, 480}), std::vector<GLint>(v, v + 4));
  glGetIntegerv(GL_SCISSOR_BOX, v);
  EXPECT_EQ((std::vector<GLint>{0, 0, 640, 480}), std::vector<GLint>(v, v + 4));
  struct {
    GLenum pname;
    GLint value;
  } ints[] = {{GL_DEPTH_FUNC, GL_LESS},     {GL_SHADE_MODEL, GL_SMOOTH},
              {GL_FRONT_FACE, GL_CCW},      {GL_STENCIL_VALUE_MASK, 0},
              {GL_STENCIL_WRITEMASK, 255},  {GL_MATRIX_MODE, GL_MODELVIEW},
              {GL_LIST_BASE, 0},            {GL_CULL_FACE_MODE, GL_BACK},
              {GL_UNPACK_ALIGNMENT, 4},     {GL_ATTRIB_STACK_DEPTH, 0}};
  for (auto &c : ints) {
    // The start value -1 is expected by none of the rows, so a query that writes nothing fails
    // even where the default is 0.
    GLint x = -1;
    glGetIntegerv(c.pname, &x);
    EXPECT_EQ(c.value, x) << std::hex << c.pname;
  }
  double d = 0;
  glGetDoublev(GL_POINT_SIZE, &d);
  EXPECT_EQ(1.0, d);
  glGetDoublev(GL_LINE_WIDTH, &d);
  EXPECT_EQ(1.0, d);
  EXPECT_EQ(1.0, gc->a.depth.clear);
  EXPECT_EQ(GLenum(GL_MODULATE), gc->a.texture.units[0].env_mode);
  // Every light, GL_LIGHT3 included, starts with white diffuse.
  for (float c : gc->a.lighting.lights[3].diffuse) EXPECT_EQ(1.0f, c);
  // One check at the end is enough to show that none of the queries above was refused, since an
  // error stays recorded until it is read.
  EXPECT_EQ(GL_NO_ERROR, glGetError());
}

TEST_F(GlTest, ContextLifecycle) {
  GlContext *second = nullptr;
  // Creating a context while another is current does not switch to it.
  RXP_prl_context_create(&second);
  EXPECT_EQ(gc, RXP_prl_current_context());
  PRL_rec_clear();
  EXPECT_EQ(0, RXP_prl_context_make_current(gc));
  EXPECT_TRUE(PRL_rec_log().empty());  // already current: no new binding
  // A real switch binds the device and sets up the hardware, once each. The log was cleared above,
  // so both counts belong to this call.
  EXPECT_EQ(0, RXP_prl_context_make_current(second));
  EXPECT_EQ(1u, PRL_rec_find("device_bind").size());
  EXPECT_EQ(1u, PRL_rec_find("init_hw").size());
  // Destroying the current context leaves none current; the library does not go back to the first
  // one, although it still exists.
  EXPECT_EQ(0, RXP_prl_context_destroy(second));
  EXPECT_EQ(nullptr, RXP_prl_current_context());
  EXPECT_EQ(-1, RXP_prl_context_destroy(nullptr));
  // The pointer is valid but does not lead to a context. Both calls must refuse it with -1, and as
  // there are just 16 bytes here, they have to decide that without reading further.
  uint32_t fake[4] = {0x12345678, 0, 0, 0};
  EXPECT_EQ(-1, RXP_prl_context_make_current((GlContext *)fake));
  EXPECT_EQ(-1, RXP_prl_context_destroy((GlContext *)fake));
  // This was the last context left, so the library's chain of contexts must now be empty.
  EXPECT_EQ(0, RXP_prl_context_destroy(gc));
  EXPECT_EQ(nullptr, prl_first_context);
  // With a single context, the first and last pointers of the chain are the same. It also leaves
  // the fixture's pointer on a live context again.
  RXP_prl_context_create(&gc);
  EXPECT_EQ(gc, prl_first_context);
  EXPECT_EQ(gc, prl_last_context);
}

// Representative entries of every file of the entry layer, called with no
// context current. Each returns true when its result and outputs show that
// nothing happened; none may reach the device or crash.
TEST_F(GlTest, CallsWithoutContextDoNothing) {
  // These arrays are static because the lambdas below capture nothing. A lambda with captures
  // would not convert to the plain function pointer in Case.
  static const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  static const float kFour[4] = {0.5f, 0.5f, 0.5f, 1};
  static const GLint kIntFour[4] = {1, 2, 3, 4};
  static const GLubyte kPixels[16] = {};
  // Entries without a result use the comma operator to return true, so for them the real test is
  // the empty device log checked in the loop. Entries with a result or an output compare it with a
  // neutral value or with what the buffer held before.
  struct Case {
    const char *what;
    bool (*call)();
  } cases[] = {
      // prl_api
      {"glAlphaFunc", [] { return glAlphaFunc(GL_GREATER, 0.5f), true; }},
      {"glBindTexture", [] { return glBindTexture(GL_TEXTURE_2D, 3), true; }},
      {"glBitmap", [] { return glBitmap(8, 1, 0, 0, 8, 0, kPixels), true; }},
      {"glCallList", [] { return glCallList(1), true; }},
      {"glClear", [] { return glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT), true; }},
      {"glClearColor", [] { return glClearColor(1, 0, 0, 1), true; }},
      {"glEnable", [] { return glEnable(GL_FOG), true; }},
      {"glMultMatrixf", [] { return glMultMatrixf(kIdentity), true; }},
      {"glDetailTexFuncSGIS", [] { return glDetailTexFuncSGIS(GL_TEXTURE_2D, 1, kFour), true; }},
      {"glPushAttrib", [] { return glPushAttrib(GL_ALL_ATTRIB_BITS), true; }},
      {"glPopAttrib", [] { return glPopAttrib(), true; }},
      {"glPopMatrix", [] { return glPopMatrix(), true; }},
      {"glSelectTextureSGIS", [] { return glSelectTextureSGIS(GL_TEXTURE1_SGIS), true; }},
      {"glTexImage2D",
       [] { return glTexImage2D(GL_TEXTURE_2D, 0, 4, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, kPixels), true; }},
      {"glViewport", [] { return glViewport(0, 0, 10, 10), true; }},
      {"glFlush", [] { return glFlush(), true; }},
      {"glFinish", [] { return glFinish(), true; }},
      {"glPixelStorei", [] { return glPixelStorei(GL_UNPACK_ALIGNMENT, 1), true; }},
      {"glReadPixels", [] {
         // The nines are the caller's own bytes, and finding them unchanged shows that no pixel
         // was written.
         GLubyte px[4] = {9, 9, 9, 9};
         glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
         return px[0] == 9 && px[3] == 9;
       }},
      {"glGenTextures", [] {
         // Both slots must keep 77; names handed out without a context would have no table to
         // belong to.
         GLuint t[2] = {77, 77};
         glGenTextures(2, t);
         return t[0] == 77 && t[1] == 77;
       }},
      {"glGetMaterialfv", [] {
         GLfloat m[4] = {-1, -1, -1, -1};
         glGetMaterialfv(GL_FRONT, GL_DIFFUSE, m);
         return m[0] == -1 && m[3] == -1;
       }},
      {"glGetString", [] { return glGetString(GL_VENDOR) == nullptr; }},
      {"glGenLists", [] { return glGenLists(4) == 0; }},
      {"glIsList", [] { return glIsList(1) == GL_FALSE; }},
      {"glIsTexture", [] { return glIsTexture(1) == GL_FALSE; }},
      {"glRenderMode", [] { return glRenderMode(GL_RENDER) == 0; }},
      // prl_api_convert
      {"glColor4ub", [] { return glColor4ub(1, 2, 3, 4), true; }},
      {"glNormal3f", [] { return glNormal3f(0, 0, 1), true; }},
      {"glRasterPos2i", [] { return glRasterPos2i(5, 5), true; }},
      {"glTexCoord2f", [] { return glTexCoord2f(0.5f, 0.5f), true; }},
      {"glMultiTexCoord2fSGIS", [] { return glMultiTexCoord2fSGIS(GL_TEXTURE1_SGIS, 1, 1), true; }},
      {"glLightf", [] { return glLightf(GL_LIGHT0, GL_SPOT_CUTOFF, 45), true; }},
      {"glMateriali", [] { return glMateriali(GL_FRONT, GL_SHININESS, 10), true; }},
      {"glTexEnviv", [] { return glTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, kIntFour), true; }},
      {"glTexParameteriv",
       [] { return glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, kIntFour), true; }},
      {"glRotatef", [] { return glRotatef(30, 0, 0, 1), true; }},
      {"glFrustum", [] { return glFrustum(-1, 1, -1, 1, 1, 10), true; }},
      {"glOrtho", [] { return glOrtho(0, 640, 0, 480, -1, 1), true; }},
      {"glRectf", [] { return glRectf(0, 0, 1, 1), true; }},
      {"glLoadMatrixd", [] {
         const GLdouble m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
         return glLoadMatrixd(m), true;
       }},
      // prl_list
      {"glNewList", [] { return glNewList(1, GL_COMPILE_AND_EXECUTE), true; }},
      {"prlAppendList", [] { return prlAppendList(1, GL_COMPILE), true; }},
      {"glEndList", [] { return glEndList(), true; }},
      {"glDeleteLists", [] { return glDeleteLists(1, 10), true; }},
      // prl_query
      {"glGetIntegerv", [] {
         // The first and last elements are checked, so writing either end of the viewport would be
         // noticed.
         GLint v[4] = {7, 7, 7, 7};
         glGetIntegerv(GL_VIEWPORT, v);
         return v[0] == 7 && v[3] == 7;
       }},
      {"glGetFloatv", [] {
         GLfloat v[16] = {7};
         glGetFloatv(GL_MODELVIEW_MATRIX, v);
         return v[0] == 7;
       }},
      {"glGetDoublev", [] {
         GLdouble v = 7;
         glGetDoublev(GL_LINE_WIDTH, &v);
         return v == 7;
       }},
      {"glGetBooleanv", [] {
         // 7 is neither GL_TRUE nor GL_FALSE, so a write of either value shows.
         GLboolean v = 7;
         glGetBooleanv(GL_FOG, &v);
         return v == 7;
       }},
      {"glGetError", [] { return glGetError() == GL_NO_ERROR; }},
      {"glIsEnabled", [] { return glIsEnabled(GL_FOG) == GL_FALSE; }},
      // prl_vertex
      {"glBegin", [] { return glBegin(GL_TRIANGLES), true; }},
      {"glVertex3f", [] { return glVertex3f(1, 2, 3), true; }},
      {"glEnd", [] { return glEnd(), true; }},
      // prl_texenv
      {"glFogfv", [] { return glFogfv(GL_FOG_COLOR, kFour), true; }},
      {"glTexEnvfv", [] { return glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, kFour), true; }},
      {"glTexGenfv", [] { return glTexGenfv(GL_S, GL_OBJECT_PLANE, kFour), true; }},
      {"glGetTexGenfv", [] {
         GLfloat v[4] = {7, 7, 7, 7};
         glGetTexGenfv(GL_S, GL_OBJECT_PLANE, v);
         return v[0] == 7 && v[3] == 7;
       }},
      // prl_facelist
      {"RXI_prl_dl_faces", [] {
         // The zeroed block has no type and no vertices. The call has to return at the entry
         // guard, before the block matters.
         PrimitiveBlock b{};
         return RXI_prl_dl_faces(&b), true;
       }},
      {"RXI_prl_dl_lines", [] {
         PrimitiveBlock b{};
         return RXI_prl_dl_lines(&b), true;
       }},
      {"RXI_prl_dl_points", [] {
         PrimitiveBlock b{};
         return RXI_prl_dl_points(&b), true;
       }},
      {"RXI_prl_set_clip_state", [] { return RXI_prl_set_clip_state(1), true; }},
  };
  // The log is cleared after the context is released, so that anything the release itself logs is
  // not blamed on the first case.
  RXP_prl_context_make_current(nullptr);
  PRL_rec_clear();
  for (const Case &c : cases) {
    // Clearing the log after each entry ties a failure to the entry named in the message and keeps
    // it from spreading to the ones that follow.
    EXPECT_TRUE(c.call()) << c.what;
    EXPECT_TRUE(PRL_rec_log().empty()) << c.what;
    PRL_rec_clear();
  }
  // Nothing reached the context either: no error, no list, no state.
  RXP_prl_context_make_current(gc);
  // The calls to glGetError in the loop had no context to read from, so an error stored in this
  // one would still be here.
  EXPECT_EQ(GL_NO_ERROR, glGetError());
  EXPECT_FALSE(glIsList(1));
  EXPECT_FALSE(glIsEnabled(GL_FOG));
  // The counters show that glNewList, glBegin and glPushAttrib left nothing open. The viewport is
  // still 640 by 480, although glViewport asked for 10 by 10.
  EXPECT_EQ(0, gc->list_depth);
  EXPECT_EQ(0, gc->in_begin);
  EXPECT_EQ(0, gc->attrib_depth);
  GLint v[4] = {};
  glGetIntegerv(GL_VIEWPORT, v);
  EXPECT_EQ((std::vector<GLint>{0, 0, 640, 480}), std::vector<GLint>(v, v + 4));
}

TEST_F(GlTest, VersionPrintOption) {
  // The library is shut down before each change of the variable, so that the next context start
  // sees the new value. The text is printed while the context is being created, which is why the
  // capture surrounds that call.
  RXP_prl_library_shutdown();
  PLAT_env_set("RX_ENV_PRL_PRINT_VERSION", "");
  {
    // The inner scope ends this capture before the second one begins further down.
    krv_test::CaptureStreams cap(true, false);
    RXP_prl_context_create(&gc);
    cap.Stop();
    EXPECT_EQ(
        "Prismel: GL_VENDOR = unspecified_vendor\nPrismel: GL_RENDERER = PRL\n"
        "Prismel: GL_VERSION = 1.1\nPrismel: GL_EXTENSIONS = GL_EXT_texture_object\n",
        cap.Out());
  }
  RXP_prl_library_shutdown();
  // A value of 0 turns the print off, although the variable is set.
  PLAT_env_set("RX_ENV_PRL_PRINT_VERSION", "0");
  krv_test::CaptureStreams cap(true, false);
  RXP_prl_context_create(&gc);
  cap.Stop();
  EXPECT_EQ("", cap.Out());
}

TEST_F(GlTest, VerbosityOption) {
  // The number is taken from the leading digits: "3x" gives 3, and "abc", which has none, gives 0.
  struct {
    const char *value;
    int verbosity;
  } cases[] = {{"", 1}, {"0", 0}, {"3x", 3}, {"abc", 0}};
  for (auto &c : cases) {
    // Each value needs a fresh start of the library. Changing the variable alone would leave
    // prl_verbosity from the previous case.
    RXP_prl_library_shutdown();
    PLAT_env_set("PRISMEL_VERBOSITY", c.value);
    RXP_prl_context_create(&gc);
    EXPECT_EQ(c.verbosity, prl_verbosity) << c.value;
  }
  RXP_prl_library_shutdown();
  // A null value removes the variable. The level is then 1, unlike a value without digits, which
  // gives 0.
  PLAT_env_set("PRISMEL_VERBOSITY", nullptr);
  RXP_prl_context_create(&gc);
  EXPECT_EQ(1, prl_verbosity);
}

TEST_F(GlTest, ErrorSettersKeepTheLastErrorAndPrintByVerbosity) {
  // The level is set by hand, so the messages below do not depend on the environment.
  prl_verbosity = 1;
  krv_test::CaptureStreams cap(false, true);
  // The second error replaces the first, so glGetError returns GL_INVALID_VALUE. Reading clears
  // it, and the next call returns GL_NO_ERROR.
  RXP_prl_set_gl_error_fl(gc, GL_INVALID_ENUM, "zoralpha", 218);
  RXP_prl_set_gl_error_fl(gc, GL_INVALID_VALUE, "zoralpha", 300);
  // With no context there is nowhere to store an error, so both calls just print that. The form
  // with a file and line names them, while the plain one gives its own function name.
  RXP_prl_set_gl_error_quiet_fl(nullptr, GL_INVALID_VALUE, "zor", 1);
  RXP_prl_set_gl_error(nullptr, GL_INVALID_VALUE);
  cap.Stop();
  EXPECT_EQ(
      "File zoralpha, line 218: setting gl error: GL_INVALID_ENUM\n"
      "File zoralpha, line 300: setting gl error: GL_INVALID_VALUE\n"
      "File zor, line 1: no rendering context\n"
      "RXP_prl_set_gl_error: no rendering context\n",
      cap.Err());
  EXPECT_EQ(GL_INVALID_VALUE, glGetError());
  EXPECT_EQ(GL_NO_ERROR, glGetError());
  // The size leaves ample room: "unknown_gl_error_0x" has 19 characters, and 8 hex digits and the
  // terminator bring it to 28.
  char buf[64];
  EXPECT_STREQ("GL_STACK_UNDERFLOW", RXP_prl_gl_error_name(GL_STACK_UNDERFLOW, buf));
  EXPECT_STREQ("unknown_gl_error_0x1234", RXP_prl_gl_error_name(0x1234, buf));
}

TEST_F(GlTest, FunctionTableIsInOrder) {
  // The total is made of rows 0 to 5, the 337 gl rows from 6 to 342 and the 25 wgl rows from 343
  // to 367. Adding a function shifts the rows after it, so the fixed indices here have to move
  // too.
  EXPECT_EQ(368, PRL_FUNC_COUNT);
  EXPECT_EQ(93, PRL_UNIMPLEMENTED_COUNT);
  // For this check -1 is the good result, in contrast to the context calls, where -1 means
  // refusal.
  EXPECT_EQ(-1, RXP_prl_func_tab_check());
  EXPECT_STREQ("NONE", prl_func_tab[0].name);
  EXPECT_STREQ("glAccum", prl_func_tab[6].name);
  EXPECT_STREQ("glViewport", prl_func_tab[342].name);
  EXPECT_STREQ("wglChoosePixelFormat", prl_func_tab[343].name);
  EXPECT_STREQ("wglUseFontOutlinesW", prl_func_tab[367].name);
  // The flags are counted row by row, so PRL_UNIMPLEMENTED_COUNT can't drift from the table.
  int unimplemented = 0;
  for (int i = 0; i < PRL_FUNC_COUNT; i++) {
    // Ids are one higher than the index: row 0 has id 1, and glViewport in row 342 has id 343.
    EXPECT_EQ(i + 1, prl_func_tab[i].id);
    unimplemented += prl_func_tab[i].unimplemented;
    // The OpenGL rows (6..342) and the wgl rows (343..367) are each in
    // ASCII order; the two runs are sorted separately.
    if ((i > 6 && i <= 342) || i > 343) {
      EXPECT_LT(strcmp(prl_func_tab[i - 1].name, prl_func_tab[i].name), 0) << i;
    }
    const char *prefix = i < 6 ? "" : (i <= 342 ? "gl" : "wgl");
    EXPECT_EQ(0, strncmp(prl_func_tab[i].name, prefix, strlen(prefix))) << i;
  }
  EXPECT_EQ(93, unimplemented);
}

TEST_F(GlTest, UnimplementedFunctionsReportOnce) {
  prl_verbosity = 1;
  krv_test::CaptureStreams cap(false, true);
  // The error is recorded on both calls, but the message appears just for the first. A program
  // that calls such a function in every frame does not flood its output.
  glAccum(GL_LOAD, 1.0f);
  EXPECT_EQ(GL_INVALID_OPERATION, glGetError());
  glAccum(GL_LOAD, 1.0f);
  EXPECT_EQ(GL_INVALID_OPERATION, glGetError());
  // 400 lies past the 368 rows of the table, so there is no name to print and no row to remember
  // the call. The number is printed instead, and both times.
  prlFunctionNotImplemented(400);
  prlFunctionNotImplemented(400);
  // At level 0 the message is left out, but the error is still recorded. glPassThrough has not
  // been called before in this test, so its silence comes from the level and not from the
  // once-only rule.
  prl_verbosity = 0;
  glPassThrough(1);
  cap.Stop();
  EXPECT_EQ(GL_INVALID_OPERATION, glGetError());
  EXPECT_EQ(
      "Unimplemented function called one or more times: glAccum\n"
      "Unimplemented function called one or more times: 400\n"
      "Unimplemented function called one or more times: 400\n",
      cap.Err());
}

// The error each bad argument records.
TEST_F(GlTest, BadArgumentsRecordTheirErrors) {
  struct Case {
    const char *what;
    // Several rows sit right at a limit: a shininess of 129 is refused, a spot cutoff of 91 is
    // refused while 180 is allowed, and GL_LIGHT0 + 8 is one past the eight lights.
    void (*call)();
    // Some pairs show that the error depends on the value and not on the call. Two-sided lighting
    // can be switched off but not on, and a zero rotation axis is refused for 30 degrees but
    // accepted for 0 degrees.
    GLenum error;
  } cases[] = {
      {"alpha func", [] { glAlphaFunc(0x1234, 0); }, GL_INVALID_ENUM},
      {"blend src", [] { glBlendFunc(GL_SRC_COLOR, GL_ZERO); }, GL_INVALID_ENUM},
      {"blend ok", [] { glBlendFunc(GL_ONE, GL_SRC_ALPHA_SATURATE); }, GL_NO_ERROR},
      {"depth func", [] { glDepthFunc(GL_ZERO); }, GL_INVALID_ENUM},
      {"front face", [] { glFrontFace(GL_FRONT); }, GL_INVALID_ENUM},
      {"cull face", [] { glCullFace(GL_CCW); }, GL_INVALID_ENUM},
      {"polygon mode", [] { glPolygonMode(GL_FRONT, GL_FRONT); }, GL_INVALID_ENUM},
      {"polygon face", [] { glPolygonMode(GL_LEFT, GL_LINE); }, GL_INVALID_ENUM},
      {"hint", [] { glHint(GL_FOG_HINT, GL_ZERO); }, GL_INVALID_ENUM},
      {"point size", [] { glPointSize(0); }, GL_INVALID_VALUE},
      {"line width", [] { glLineWidth(-1); }, GL_INVALID_VALUE},
      {"viewport", [] { glViewport(0, 0, -1, 10); }, GL_INVALID_VALUE},
      {"read buffer", [] { glReadBuffer(GL_FRONT_RIGHT); }, GL_INVALID_OPERATION},
      {"read pixels", [] { glReadPixels(0, 0, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, nullptr); },
       GL_INVALID_OPERATION},
      {"light", [] { glLightf(GL_LIGHT0 + 8, GL_SPOT_CUTOFF, 10); }, GL_INVALID_ENUM},
      {"cutoff", [] { glLightf(GL_LIGHT0, GL_SPOT_CUTOFF, 91); }, GL_INVALID_VALUE},
      {"cutoff 180", [] { glLightf(GL_LIGHT0, GL_SPOT_CUTOFF, 180); }, GL_NO_ERROR},
      {"attenuation", [] { glLightf(GL_LIGHT0, GL_LINEAR_ATTENUATION, -1); }, GL_INVALID_VALUE},
      {"two side", [] { glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, 1); }, GL_INVALID_ENUM},
      {"two side off", [] { glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, 0); }, GL_NO_ERROR},
      {"material face", [] { glMaterialf(GL_BACK, GL_SHININESS, 10); }, GL_INVALID_ENUM},
      {"shininess", [] { glMaterialf(GL_FRONT, GL_SHININESS, 129); }, GL_INVALID_VALUE},
      {"color material", [] { glColorMaterial(GL_BACK, GL_DIFFUSE); }, GL_INVALID_ENUM},
      {"texenv target", [] { glTexEnvi(GL_TEXTURE_2D, GL_TEXTURE_ENV_MODE, GL_DECAL); },
       GL_INVALID_ENUM},
      {"texenv replace", [] { glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE); },
       GL_NO_ERROR},
      {"texgen q sphere", [] { glTexGeni(GL_Q, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP); },
       GL_INVALID_ENUM},
      {"select", [] { glSelectTextureSGIS(GL_TEXTURE0); }, GL_INVALID_ENUM},
      {"detail target", [] { glDetailTexFuncSGIS(GL_TEXTURE_1D, 0, nullptr); }, GL_INVALID_ENUM},
      {"detail count", [] { glDetailTexFuncSGIS(GL_TEXTURE_2D, 11, nullptr); }, GL_INVALID_VALUE},
      {"tex image target", [] { glTexImage2D(GL_TEXTURE_1D, 0, 3, 1, 1, 0, GL_RGB, GL_UNSIGNED_BYTE, nullptr); },
       GL_INVALID_ENUM},
      {"tex image level", [] { glTexImage2D(GL_TEXTURE_2D, -1, 3, 1, 1, 0, GL_RGB, GL_UNSIGNED_BYTE, nullptr); },
       GL_INVALID_VALUE},
      {"tex param", [] { glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_PRIORITY + 100, 0); },
       GL_INVALID_ENUM},
      {"pixel store", [] { glPixelStorei(GL_MAP_COLOR, 1); }, GL_INVALID_OPERATION},
      {"pop attrib", [] { glPopAttrib(); }, GL_STACK_UNDERFLOW},
      {"rotate axis", [] { glRotatef(30, 0, 0, 0); }, GL_INVALID_VALUE},
      {"rotate zero", [] { glRotatef(0, 0, 0, 0); }, GL_NO_ERROR},
      {"get", [] {
         // The variable needs no start value, because the query is refused and nobody reads it.
         GLint v;
         glGetIntegerv(GL_MAX_MODELVIEW_STACK_DEPTH, &v);
       }, GL_INVALID_ENUM},
      {"list base in begin", [] {
         // The refused call must not disturb the open primitive: glEnd still closes it, and the
         // error that remains is the one from glListBase.
         glBegin(GL_POINTS);
         glListBase(3);
         glEnd();
       }, GL_INVALID_OPERATION},
      {"mult matrix in begin", [] {
         const float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
         // The matrix is a valid identity, so the error can come from nothing but the call's place
         // between glBegin and glEnd.
         glBegin(GL_POINTS);
         glMultMatrixf(m);
         glEnd();
       }, GL_INVALID_OPERATION},
      {"material query", [] {
         float v[4] = {9, 9, 9, 9};
         glGetMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, v);
         // A refused query leaves the caller's array as it was.
         EXPECT_EQ(9.0f, v[0]);
       }, GL_INVALID_ENUM},
  };
  for (const Case &c : cases) {
    // All cases run on one context, and changes made by accepted calls carry over. Each error is
    // read right after its call, which also clears it, so a row can't pass or fail because of the
    // one before.
    c.call();
    EXPECT_EQ(c.error, glGetError()) << c.what;
  }
}

TEST_F(GlTest, StateChangesReachTheBackEnd) {
  // The second call changes nothing and must not be sent on, so the device log holds one entry.
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_DEPTH_TEST);
  EXPECT_EQ(1u, PRL_rec_find("depth_state").size());
  glCullFace(GL_FRONT_AND_BACK);
  glEnable(GL_CULL_FACE);
  // The latest entry is the one that counts, since earlier calls may have logged the state too.
  // Culling both sides has no single winding to test, which shows as a sign of 0.
  EXPECT_EQ("cull_state on=1 sign=0", PRL_rec_find("cull_state").back());
  EXPECT_EQ(GL_TRUE, glIsEnabled(GL_CULL_FACE));
  GLboolean b = GL_FALSE;
  glGetBooleanv(GL_CULL_FACE, &b);
  EXPECT_EQ(GL_TRUE, b);
  glAlphaFunc(GL_GREATER, 0.5f);
  GLint ref = -1;
  glGetIntegerv(GL_ALPHA_TEST_REF, &ref);
  // Half of 2147483647 is 1073741823.5, cut to 1073741823. A reference first rounded to 8 bits
  // would give a different number.
  EXPECT_EQ(1073741823, ref);  // the reference as given, scaled like a colour
  glColor3ub(255, 0, 128);
  // Unsigned bytes are divided by 255, so 255 becomes 1 and 128 becomes about 0.502.
  EXPECT_FLOAT_EQ(128.0f / 255.0f, gc->a.current.color[2]);
  GLint c[4];
  glColor4f(1, 0, 0, 1);
  glGetIntegerv(GL_CURRENT_COLOR, c);
  // An integer query maps 1.0 to the largest GLint and 0.0 to 0.
  EXPECT_EQ((std::vector<GLint>{2147483647, 0, 0, 2147483647}), std::vector<GLint>(c, c + 4));
}

TEST_F(GlTest, VertexFourFormsDivideByW) {
  glBegin(GL_POINTS);
  // Division by w = 2 turns (2, 4, 6) into (1, 2, 3). With w = 0 there is nothing to divide by and
  // the coordinates are kept, so the second z stays 6.
  glVertex4f(2, 4, 6, 2);
  glVertex4f(2, 4, 6, 0);
  // The captured vertices are read before glEnd, while the primitive is still being collected.
  EXPECT_EQ(1.0f, gc->vtx[0].v[0]);
  EXPECT_EQ(3.0f, gc->vtx[0].v[2]);
  EXPECT_EQ(6.0f, gc->vtx[1].v[2]);
  glEnd();
  glMultiTexCoord1fSGIS(GL_TEXTURE1_SGIS, 0.5f);
  EXPECT_EQ(0.5f, gc->a.current.texcoord[1][0]);
  // The form with one coordinate also sets t to 0, so no older value of t is left in the second
  // texture set.
  EXPECT_EQ(0.0f, gc->a.current.texcoord[1][1]);
}

// glIsEnabled reports every stored capability as glGetBooleanv does, after
// an enable and after a disable.
TEST_F(GlTest, IsEnabledAgreesWithGetBooleanv) {
  const GLenum caps[] = {GL_ALPHA_TEST,   GL_BLEND,         GL_DEPTH_TEST,     GL_FOG,
                         GL_LIGHTING,     GL_COLOR_MATERIAL, GL_LINE_SMOOTH,   GL_POINT_SMOOTH,
                         GL_POLYGON_SMOOTH, GL_CULL_FACE,   GL_SCISSOR_TEST,   GL_STENCIL_TEST};
  for (GLenum cap : caps) {
    SCOPED_TRACE(cap);
    // Enabling comes first and disabling second, so each capability is off again before the next
    // one is tried.
    for (int on : {1, 0}) {
      if (on)
        glEnable(cap);
      else
        glDisable(cap);
      // The variable starts with the opposite of the expected answer, so a query that leaves it
      // alone is caught.
      GLboolean b = on ? GL_FALSE : GL_TRUE;
      glGetBooleanv(cap, &b);
      EXPECT_EQ(on ? GL_TRUE : GL_FALSE, b);
      EXPECT_EQ(on ? GL_TRUE : GL_FALSE, glIsEnabled(cap));
    }
  }
  glEnable(GL_TEXTURE_GEN_Q);
  EXPECT_EQ(GL_TRUE, glIsEnabled(GL_TEXTURE_GEN_Q));
  // This covers the loop as well: an enable, disable or query that was refused for one of the
  // capabilities would have left its error here.
  EXPECT_EQ(GL_NO_ERROR, glGetError());
}
