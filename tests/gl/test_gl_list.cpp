// Display-list table, record format, recording and list utilities.

#include <climits>
#include <cmath>
#include <cstring>

#include <sys/resource.h>
#include <unistd.h>

#include "gl_test_util.h"

using Words = std::vector<uint32_t>;

TEST_F(GlTest, EmptyListIsReservedButNotStored) {
  glNewList(5, GL_COMPILE);
  glEndList();
  EXPECT_TRUE(glIsList(5));
  EXPECT_FALSE(prlIsListNonEmpty(5));
  void *rec = (void *)1;
  EXPECT_EQ(0, RXK_prl_inq_list_pointer_temp(5, 0, &rec));
  EXPECT_EQ(nullptr, rec);
  glCallList(5);
  EXPECT_EQ(GL_NO_ERROR, glGetError());
}

TEST_F(GlTest, OneRecordListHasHeaderAndEndRecord) {
  glNewList(7, GL_COMPILE);
  glEnable(GL_LIGHTING);
  glEndList();
  EXPECT_EQ((Words{43, 16, 36, 36, 26, 12, GL_LIGHTING, 27, 8}), ListWords(7));
  EXPECT_TRUE(prlIsListNonEmpty(7));
  // Compile only: the state did not change.
  EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
}

// Representative recorders and the exact records they write.
struct RecordCase {
  const char *what;
  void (*call)();
  Words record;
};

static const float kColor[4] = {0.25f, 0.5f, 0.75f, 1.0f};

TEST_F(GlTest, RecordersWriteTheDocumentedRecords) {
  const RecordCase cases[] = {
      {"alpha", [] { glAlphaFunc(GL_GREATER, 0.5f); }, {6, 16, GL_GREATER, F(0.5f)}},
      {"bind", [] { glBindTexture(GL_TEXTURE_2D, 9); }, {7, 16, GL_TEXTURE_2D, 9}},
      {"blend", [] { glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA); },
       {9, 16, F(float(GL_SRC_ALPHA)), F(float(GL_ONE_MINUS_SRC_ALPHA))}},
      {"calllist", [] { glCallList(3); }, {10, 12, 3}},
      {"clear", [] { glClear(GL_COLOR_BUFFER_BIT); }, {12, 12, GL_COLOR_BUFFER_BIT}},
      {"clearcolor", [] { glClearColor(2, -1, 0.5f, 1); }, {13, 24, F(1), F(0), F(0.5f), F(1)}},
      {"cleardepth", [] { glClearDepth(0.5); }, {14, 16, 0, 0x3FE00000}},
      {"colormask", [] { glColorMask(1, 0, 1, 0); }, {16, 12, 0x00010001}},
      {"depthrange", [] { glDepthRange(0, 1); }, {22, 24, 0, 0, 0, 0x3FF00000}},
      {"fogcolor", [] { glFogfv(GL_FOG_COLOR, kColor); },
       {30, 32, GL_FOG_COLOR, 4, F(0.25f), F(0.5f), F(0.75f), F(1)}},
      {"fogdensity", [] { glFogf(GL_FOG_DENSITY, 0.5f); }, {30, 20, GL_FOG_DENSITY, 1, F(0.5f)}},
      {"hint", [] { glHint(GL_FOG_HINT, GL_NICEST); },
       {32, 16, F(float(GL_FOG_HINT)), F(float(GL_NICEST))}},
      {"spotcutoff", [] { glLightf(GL_LIGHT0, GL_SPOT_CUTOFF, 45); },
       {34, 20, GL_LIGHT0, GL_SPOT_CUTOFF, F(45)}},
      {"lightmodel", [] { glLightModelf(GL_LIGHT_MODEL_TWO_SIDE, 0); },
       {33, 16, GL_LIGHT_MODEL_TWO_SIDE, F(0)}},
      {"identity", [] { glLoadIdentity(); }, {37, 8}},
      {"scissor", [] { glScissor(10, 20, 300, 200); }, {55, 24, F(10), F(20), F(300), F(200)}},
      {"viewport", [] { glViewport(1, 2, 3, 4); }, {65, 24, F(1), F(2), F(3), F(4)}},
      {"translate", [] { glTranslatef(1, 2, 3); }, {64, 20, F(1), F(2), F(3)}},
      {"stencilop", [] { glStencilOp(GL_KEEP, GL_ZERO, GL_INCR); },
       {71, 20, GL_KEEP, GL_ZERO, GL_INCR}},
      {"clearindex", [] { glClearIndex(3.7f); }, {66, 12, 3}},
      {"linestipple", [] { glLineStipple(2, 0xF0F0); }, {68, 16, 2, 0xF0F0}},
      {"texgen", [] { glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP); },
       {73, 20, GL_S, GL_TEXTURE_GEN_MODE, F(float(GL_SPHERE_MAP))}},
      {"texparam", [] { glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST); },
       {63, 20, GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, F(float(GL_NEAREST))}},
      {"texenv", [] { glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_DECAL); },
       {61, 20, GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, F(float(GL_DECAL))}},
      {"select", [] { glSelectTextureSGIS(GL_TEXTURE1_SGIS); }, {58, 12, GL_TEXTURE1_SGIS}},
      {"rotate", [] { glRotatef(90, 0, 0, 1); },
       {42, 72, F(float(std::cos(90 * 0.017453292519943295))), F(1), 0, 0, F(-1), F(float(std::cos(90 * 0.017453292519943295))), 0, 0, 0, 0,
        F(1), 0, 0, 0, 0, F(1)}},
  };
  GLuint name = 100;
  for (const RecordCase &c : cases) {
    SCOPED_TRACE(c.what);
    glNewList(name, GL_COMPILE);
    c.call();
    glEndList();
    Words w = ListWords(name);
    ASSERT_EQ(4 + c.record.size() + 2, w.size());
    EXPECT_EQ((Words{43, 16, uint32_t(w.size() * 4), uint32_t(w.size() * 4)}),
              Words(w.begin(), w.begin() + 4));
    EXPECT_EQ(c.record, Words(w.begin() + 4, w.end() - 2));
    EXPECT_EQ((Words{27, 8}), Words(w.end() - 2, w.end()));
    EXPECT_EQ(GL_NO_ERROR, glGetError());
    name++;
  }
}

TEST_F(GlTest, CallListsRecordPadsNameBytes) {
  const GLubyte names[6] = {1, 2, 3, 4, 5, 6};
  glNewList(1, GL_COMPILE);
  glCallLists(2, GL_3_BYTES, names);
  glEndList();
  std::vector<uint8_t> b = ListBytes(1);
  ASSERT_EQ(16u + 24 + 8, b.size());
  EXPECT_EQ(11u, prl_get_u32(&b[16]));
  EXPECT_EQ(24u, prl_get_u32(&b[20]));
  EXPECT_EQ((std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 0, 0}), std::vector<uint8_t>(&b[32], &b[40]));
}

TEST_F(GlTest, BitmapRecordIsNotPaddedAndNextRecordFollows) {
  const GLubyte bits[12] = {0xAA, 0x80, 0, 0, 0xBB, 0x80, 0, 0, 0xCC, 0x80, 0, 0};
  glNewList(1, GL_COMPILE);
  glBitmap(9, 3, 0, 0, 10, 0, bits);
  glClear(GL_DEPTH_BUFFER_BIT);
  glEndList();
  auto r = Records(1);
  ASSERT_EQ(3u, r.size());
  EXPECT_EQ(std::make_pair(8u, 44u), r[0]);
  EXPECT_EQ(std::make_pair(12u, 12u), r[1]);
  EXPECT_EQ(std::make_pair(27u, 8u), r[2]);
  std::vector<uint8_t> b = ListBytes(1);
  EXPECT_EQ(0xAA, b[16 + 32]);
  // The clear record starts at an offset that is not a multiple of 4 ...
  EXPECT_EQ(60u, 16u + 44u);
  // ... and replays correctly all the same.
  PRL_rec_clear();
  glCallList(1);
  EXPECT_EQ((std::vector<std::string>{"bitmap 9x3 0 0 10 0 first=170", "clear color=0 depth=1"}),
            PRL_rec_log());
}

TEST_F(GlTest, AttributeCallsAreDeferredToOneRecord) {
  glNewList(1, GL_COMPILE);
  glColor3f(1, 0, 0);
  glColor3f(0, 1, 0);
  glEndList();
  EXPECT_EQ((Words{43, 16, 48, 48, 15, 24, F(0), F(1), F(0), F(1), 27, 8}), ListWords(1));
}

TEST_F(GlTest, ColorMaterialInListAlsoRecordsMaterial) {
  glNewList(1, GL_COMPILE);
  glColorMaterial(GL_FRONT_AND_BACK, GL_DIFFUSE);
  glEnable(GL_COLOR_MATERIAL);
  glColor4fv(kColor);
  glEndList();
  auto r = Records(1);
  ASSERT_EQ(5u, r.size());
  EXPECT_EQ(17u, r[0].first);
  EXPECT_EQ(26u, r[1].first);
  EXPECT_EQ(15u, r[2].first);  // colour
  EXPECT_EQ(std::make_pair(39u, 32u), r[3]);  // material GL_DIFFUSE
  Words w = ListWords(1);
  EXPECT_EQ(uint32_t(GL_DIFFUSE), w[(16 + 16 + 12 + 24) / 4 + 3]);
}

TEST_F(GlTest, TexImageInListCopiesPixelsAndWarnsOnce) {
  const GLubyte px[16] = {1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12, 0, 0};
  krv_test::CaptureStreams cap(false, true);
  glNewList(1, GL_COMPILE);
  glTexImage2D(GL_TEXTURE_2D, 0, 3, 2, 2, 0, GL_RGB, GL_UNSIGNED_BYTE, px);
  glTexImage2D(GL_TEXTURE_2D, 0, 3, 2, 2, 0, GL_RGB, GL_UNSIGNED_BYTE, px);
  glEndList();
  cap.Stop();
  EXPECT_EQ("Prismel: warning: glTexImage2D in display list is inefficient\n", cap.Err());
  auto r = Records(1);
  // Rows of 6 bytes padded to the unpack alignment 4: 2 x 8 bytes.
  EXPECT_EQ(std::make_pair(62u, 40u + 16u), r[0]);
  PRL_rec_clear();
  glCallList(1);
  EXPECT_EQ(2u, PRL_rec_find("tex_image 0xde1 0 3 2x2 0 0x1907 0x1401 first=1").size());
}

TEST_F(GlTest, NewListErrorsInOrder) {
  glNewList(0x80000000u, GL_COMPILE);
  EXPECT_EQ(GL_OUT_OF_MEMORY, glGetError());
  glNewList(0, GL_COMPILE);
  EXPECT_EQ(GL_INVALID_VALUE, glGetError());
  glNewList(3, GL_RENDER);
  EXPECT_EQ(GL_INVALID_ENUM, glGetError());
  glBegin(GL_TRIANGLES);
  glNewList(3, GL_COMPILE);
  EXPECT_EQ(GL_INVALID_OPERATION, glGetError());
  glEnd();
  glEndList();
  EXPECT_EQ(GL_INVALID_OPERATION, glGetError());
  // A second open leaves the first one recording.
  glNewList(4, GL_COMPILE);
  glNewList(5, GL_COMPILE);
  EXPECT_EQ(GL_INVALID_OPERATION, glGetError());
  glEnable(GL_FOG);
  glEndList();
  EXPECT_TRUE(prlIsListNonEmpty(4));
  EXPECT_FALSE(glIsList(5));
}

TEST_F(GlTest, HighListNamesDoNotAllocateADenseTable) {
  glNewList(0x7FFFFFFF, GL_COMPILE);
  glEnable(GL_FOG);
  glEndList();
  EXPECT_EQ(GL_NO_ERROR, glGetError());
  EXPECT_TRUE(glIsList(0x7FFFFFFF));
  glCallList(0x7FFFFFFF);
  EXPECT_TRUE(glIsEnabled(GL_FOG));
  glDeleteLists(1, 0x7FFFFFFF);
  EXPECT_FALSE(glIsList(0x7FFFFFFF));
  // A huge range is refused instead of reserving every name.
  EXPECT_EQ(0u, glGenLists(0x7FFFFFFF));
  EXPECT_EQ(GL_OUT_OF_MEMORY, glGetError());
}

TEST_F(GlTest, AppendExtendsAStoredList) {
  glNewList(2, GL_COMPILE);
  glEnable(GL_FOG);
  glEndList();
  prlAppendList(2, GL_COMPILE);
  glEnable(GL_BLEND);
  glEndList();
  EXPECT_EQ((Words{43, 16, 48, 48, 26, 12, GL_FOG, 26, 12, GL_BLEND, 27, 8}), ListWords(2));
}

TEST_F(GlTest, ReRecordingKeepsOldContentsCallable) {
  glNewList(7, GL_COMPILE);
  glEnable(GL_FOG);
  glEndList();
  glNewList(7, GL_COMPILE_AND_EXECUTE);
  glCallList(7);  // replays the previous contents and records the call
  glEndList();
  EXPECT_TRUE(glIsEnabled(GL_FOG));
  EXPECT_EQ((Words{43, 16, 36, 36, 10, 12, 7, 27, 8}), ListWords(7));
}

TEST_F(GlTest, CompileAndExecuteRecordsOnceAndChangesStateOnce) {
  glNewList(1, GL_COMPILE_AND_EXECUTE);
  glStencilOp(GL_ZERO, GL_KEEP, GL_KEEP);
  glDepthFunc(GL_GREATER);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glEndList();
  auto r = Records(1);
  ASSERT_EQ(3u, r.size());
  EXPECT_EQ(71u, r[0].first);
  EXPECT_EQ(20u, r[1].first);
  GLint v = 0;
  glGetIntegerv(GL_STENCIL_FAIL, &v);
  EXPECT_EQ(GL_ZERO, v);
  glGetIntegerv(GL_DEPTH_FUNC, &v);
  EXPECT_EQ(GL_GREATER, v);
  glGetIntegerv(GL_UNPACK_ALIGNMENT, &v);
  EXPECT_EQ(1, v);
  EXPECT_EQ(1u, PRL_rec_find("depth_func").size());
  // Under GL_COMPILE the pixel store is not touched.
  glNewList(2, GL_COMPILE);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 8);
  glEndList();
  glGetIntegerv(GL_UNPACK_ALIGNMENT, &v);
  EXPECT_EQ(1, v);
}

TEST_F(GlTest, GenListsSearchesFreeNames) {
  EXPECT_EQ(1u, glGenLists(3));
  EXPECT_TRUE(glIsList(1) && glIsList(2) && glIsList(3));
  EXPECT_EQ(4u, glGenLists(1));
  glDeleteLists(2, 1);
  EXPECT_EQ(2u, glGenLists(1));
  EXPECT_FALSE(glIsList(0));
  EXPECT_EQ(0u, glGenLists(0));
  EXPECT_EQ(0u, glGenLists(-1));
  EXPECT_EQ(GL_INVALID_VALUE, glGetError());
}

// Gives the rest of this process a few seconds of CPU time more than it has
// used: a loop that never ends is then killed (and leaves no core), on a
// busy machine as on an idle one.
static void BoundCpuTime(rlim_t seconds) {
  const struct rlimit no_core = {0, 0};
  setrlimit(RLIMIT_CORE, &no_core);
  struct rusage used = {};
  getrusage(RUSAGE_SELF, &used);
  const rlim_t cpu = rlim_t(used.ru_utime.tv_sec + used.ru_stime.tv_sec) + seconds;
  const struct rlimit bound = {cpu, cpu + 1};
  setrlimit(RLIMIT_CPU, &bound);
}

// A hole of one name between used ones is too small for two: the search
// steps past the used name after it. The search runs in a child with a
// bound on its CPU time, so one that stepped back would be killed there
// instead of hanging the test.
static void GenListsAroundAHole() {
  glGenLists(4);  // 1..4
  glDeleteLists(2, 1);
  BoundCpuTime(3);
  GLuint pair = glGenLists(2);
  GLuint one = glGenLists(1);  // the hole still takes one name
  fprintf(stderr, "pair %u one %u\n", pair, one);
  _exit(0);
}

TEST_F(GlTest, GenListsStepsPastUsedNamesAfterAHole) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(GenListsAroundAHole(), ::testing::ExitedWithCode(0), "pair 5 one 2\n");
}

TEST_F(GlTest, GenListsSkipsTheOpenList) {
  glGenLists(4);
  glNewList(5, GL_COMPILE);
  EXPECT_EQ(6u, glGenLists(2));
  glEndList();
}

TEST_F(GlTest, DeleteListsArguments) {
  glGenLists(12);
  glDeleteLists(10, 0);
  EXPECT_TRUE(glIsList(10));
  glDeleteLists(10, -1);
  EXPECT_EQ(GL_INVALID_VALUE, glGetError());
  glDeleteLists(10, 2);
  EXPECT_FALSE(glIsList(10));
  EXPECT_FALSE(glIsList(11));
  EXPECT_TRUE(glIsList(12));
}

TEST_F(GlTest, CallListsDecodesNamesAndAddsTheBase) {
  for (GLuint n : {268u, 15u, 16u}) {
    glNewList(n, GL_COMPILE);
    glLineWidth(float(n));
    glEndList();
  }
  glListBase(10);
  const GLubyte names[6] = {0x01, 0x02, 0x00, 0x05, 0x00, 0x06};
  float w = 0;
  glCallLists(1, GL_2_BYTES, names);
  glGetFloatv(GL_LINE_WIDTH, &w);
  EXPECT_EQ(268.0f, w);
  glCallLists(3, GL_2_BYTES, names);
  glGetFloatv(GL_LINE_WIDTH, &w);
  EXPECT_EQ(16.0f, w);
  glCallLists(-1, GL_2_BYTES, names);
  EXPECT_EQ(GL_INVALID_VALUE, glGetError());
  glCallLists(1, 0x1234, names);
  EXPECT_EQ(GL_NO_ERROR, glGetError());
}

TEST_F(GlTest, NestingStopsAt512Levels) {
  glNewList(1, GL_COMPILE);
  glCallList(1);
  glEndList();
  krv_test::CaptureStreams cap(false, true);
  glCallList(1);
  cap.Stop();
  EXPECT_EQ("__glim_CallList_via_pointer: display list call stack overflow\n", cap.Err());
  EXPECT_EQ(0, gc->list_depth);
  EXPECT_EQ(0, gc->compile_flag);
}

// A chain of distinct lists, each calling the next: the bottom list runs at
// depth 512 and is refused at depth 513, while the lists above it go on.
TEST_F(GlTest, NestingChainRunsTheBottomOnlyWithin512Levels) {
  struct {
    GLuint depth;
    float width;
    const char *err;
  } cases[] = {
      {512, 7.0f, ""},
      {513, 1.0f, "__glim_CallList_via_pointer: display list call stack overflow\n"},
  };
  for (const auto &c : cases) {
    const GLuint base = 1000;
    for (GLuint k = 0; k + 1 < c.depth; k++) {
      glNewList(base + k, GL_COMPILE);
      glCallList(base + k + 1);
      if (k == 0) glPointSize(3.0f);  // after the deep call returns
      glEndList();
    }
    glNewList(base + c.depth - 1, GL_COMPILE);
    glLineWidth(7.0f);
    glEndList();
    glLineWidth(1.0f);
    glPointSize(1.0f);
    krv_test::CaptureStreams cap(false, true);
    glCallList(base);
    cap.Stop();
    float width = 0, point = 0;
    glGetFloatv(GL_LINE_WIDTH, &width);
    glGetFloatv(GL_POINT_SIZE, &point);
    EXPECT_EQ(c.width, width) << c.depth;
    EXPECT_EQ(3.0f, point) << c.depth;
    EXPECT_EQ(c.err, cap.Err()) << c.depth;
    EXPECT_EQ(0, gc->list_depth);
    glDeleteLists(base, GLsizei(c.depth));
  }
}

TEST_F(GlTest, ReplayInsideCompileRecordsOnlyTheCall) {
  glNewList(1, GL_COMPILE_AND_EXECUTE);
  glEnable(GL_BLEND);
  glEndList();
  glNewList(2, GL_COMPILE);
  glCallList(1);
  glEndList();
  EXPECT_EQ((Words{43, 16, 36, 36, 10, 12, 1, 27, 8}), ListWords(2));
}

// A model that sets its whole state before every polygon, as the
// OpenFlight loader's polygons do, with `between` called after the first
// polygon.
static void ListOfTwoQuads(GLuint name, void (*between)()) {
  static const float kAmbient[4] = {0.75f, 0.25f, 0.125f, 1.0f};
  glNewList(name, GL_COMPILE);
  for (int q = 0; q < 2; q++) {
    if (q == 1 && between) between();
    glEnable(GL_CULL_FACE);
    glTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glBindTexture(GL_TEXTURE_2D, 3);
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_LIGHTING);
    glMaterialfv(GL_FRONT, GL_AMBIENT, kAmbient);
    glBegin(GL_QUADS);
    const float x = float(2 * q);
    const float corners[4][2] = {{x, 0}, {x + 1, 0}, {x + 1, 1}, {x, 1}};
    for (const auto &c : corners) {
      glNormal3f(0, 0, 1);
      glTexCoord2f(c[0], c[1]);
      glVertex3f(c[0], c[1], 0);
    }
    glEnd();
  }
  glEndList();
}

static int CountRecords(const std::vector<std::pair<uint32_t, uint32_t>> &records, uint32_t op) {
  int n = 0;
  for (const auto &r : records) n += r.first == op;
  return n;
}

TEST_F(GlTest, StateSetAgainInAListRecordsNothingAndTheFacesStayInOneBlock) {
  ListOfTwoQuads(1, nullptr);
  auto r = Records(1);
  EXPECT_EQ(3, CountRecords(r, RXK_PRL_OP_glEnable));
  EXPECT_EQ(1, CountRecords(r, RXK_PRL_OP_glTexEnvfv));
  EXPECT_EQ(1, CountRecords(r, RXK_PRL_OP_glBindTexture));
  EXPECT_EQ(1, CountRecords(r, RXK_PRL_OP_glMaterialfv));
  EXPECT_EQ(1, CountRecords(r, RXK_PRL_OP_FACES));
  // Replayed, the four triangles are one block.
  glCallList(1);
  ASSERT_EQ(1u, PRL_rec_blocks().size());
  EXPECT_EQ(4u, PRL_rec_blocks()[0].faces.size());
  EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
  // A list starts knowing nothing: its first settings are recorded even
  // where the list before set the same.
  ListOfTwoQuads(2, nullptr);
  EXPECT_EQ(r, Records(2));
}

// Two-sided polygons among one-sided ones switch the culling off before
// each and on again after it: a switch set back before any faces are drawn
// records nothing, so the polygons stay in one block.
TEST_F(GlTest, SwitchesSetBackBeforeAnyFacesRecordNothing) {
  glNewList(1, GL_COMPILE);
  for (int q = 0; q < 3; q++) {
    glDisable(GL_CULL_FACE);
    glBegin(GL_TRIANGLES);
    glVertex3f(float(q), 0, 0);
    glVertex3f(float(q) + 1, 0, 0);
    glVertex3f(float(q), 1, 0);
    glEnd();
    glEnable(GL_CULL_FACE);
  }
  glEndList();
  auto r = Records(1);
  ASSERT_EQ(4u, r.size());
  EXPECT_EQ(uint32_t(RXK_PRL_OP_glDisable), r[0].first);
  EXPECT_EQ(uint32_t(RXK_PRL_OP_FACES), r[1].first);
  EXPECT_EQ(uint32_t(RXK_PRL_OP_glEnable), r[2].first);  // the list leaves culling on
  // Replayed, the triangles are drawn with culling off and it is on after.
  glCallList(1);
  ASSERT_EQ(1u, PRL_rec_blocks().size());
  EXPECT_EQ(3u, PRL_rec_blocks()[0].faces.size());
  EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
  // A switch asked for last in a list is recorded at its end.
  glNewList(2, GL_COMPILE);
  glEnable(GL_FOG);
  glEndList();
  EXPECT_TRUE(prlIsListNonEmpty(2));
  EXPECT_EQ(1, CountRecords(Records(2), RXK_PRL_OP_glEnable));
}

// What may change the state unseen between the two polygons: the state it
// may change is recorded again after it.
TEST_F(GlTest, StateIsRecordedAgainAfterWhatMayChangeIt) {
  struct Case {
    const char *what;
    void (*between)();
    uint32_t op;  // a record the second polygon writes again
  };
  static const float kWhite[4] = {1, 1, 1, 1};
  const Case cases[] = {
      {"a list called", [] { glCallList(99); }, RXK_PRL_OP_glEnable},
      {"attributes popped",
       [] {
         glPushAttrib(GL_ENABLE_BIT);
         glPopAttrib();
       },
       RXK_PRL_OP_glEnable},
      {"a polygon drawn without culling",
       [] {
         glDisable(GL_CULL_FACE);
         glBegin(GL_TRIANGLES);
         glVertex3f(5, 0, 0);
         glVertex3f(6, 0, 0);
         glVertex3f(5, 1, 0);
         glEnd();
       },
       RXK_PRL_OP_glEnable},
      {"the other texture unit",
       [] {
         glSelectTextureSGIS(GL_TEXTURE1_SGIS);
         glSelectTextureSGIS(GL_TEXTURE0_SGIS);
       },
       RXK_PRL_OP_glBindTexture},
      {"the other texture unit's switch",
       [] {
         glSelectTextureSGIS(GL_TEXTURE1_SGIS);
         glSelectTextureSGIS(GL_TEXTURE0_SGIS);
       },
       RXK_PRL_OP_glEnable},
      {"textures deleted",
       [] {
         GLuint t = 3;
         glDeleteTextures(1, &t);
       },
       RXK_PRL_OP_glBindTexture},
      {"another environment", [] { glTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_DECAL); },
       RXK_PRL_OP_glTexEnvfv},
      {"a colour (colour material)", [] { glColor4fv(kWhite); }, RXK_PRL_OP_glMaterialfv},
      {"colour material switched on", [] { glEnable(GL_COLOR_MATERIAL); }, RXK_PRL_OP_glMaterialfv},
  };
  ListOfTwoQuads(1, nullptr);
  const auto alone = Records(1);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    ListOfTwoQuads(1, c.between);
    EXPECT_GT(CountRecords(Records(1), c.op), CountRecords(alone, c.op));
  }
}

// Polygons each with a colour or a normal of its own, given before the
// polygon (the OpenFlight loader's unlit ground, flat-shaded models): one
// block, the colour or normal per vertex, and after it the last one as the
// current one.
TEST_F(GlTest, AttributesBetweenPolygonsGoIntoOneBlockPerVertex) {
  struct Case {
    const char *what;
    void (*set)(const float *);
    int count;
    uint32_t op;
    GLenum query;
    int16_t PrimitiveBlock::*offset;
  };
  const Case cases[] = {
      {"colour", [](const float *v) { glColor4fv(v); }, 4, RXK_PRL_OP_glColorfv, GL_CURRENT_COLOR,
       &PrimitiveBlock::off_color},
      {"normal", [](const float *v) { glNormal3fv(v); }, 3, RXK_PRL_OP_glNormal, GL_CURRENT_NORMAL,
       &PrimitiveBlock::off_normal},
  };
  const float values[3][4] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 0.5f}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    PRL_rec_clear();
    glNewList(1, GL_COMPILE);
    for (int q = 0; q < 3; q++) {
      c.set(values[q]);
      glBegin(GL_TRIANGLES);
      glVertex3f(float(q), 0, 0);
      glVertex3f(float(q) + 1, 0, 0);
      glVertex3f(float(q), 1, 0);
      glEnd();
    }
    glEndList();
    auto r = Records(1);
    ASSERT_EQ(3u, r.size());
    EXPECT_EQ(uint32_t(RXK_PRL_OP_FACES), r[0].first);
    EXPECT_EQ(c.op, r[1].first);
    glCallList(1);
    ASSERT_EQ(1u, PRL_rec_blocks().size());
    const PrlRecBlock &b = PRL_rec_blocks()[0];
    const int off = b.header.*c.offset;
    ASSERT_EQ(3u, b.faces.size());
    ASSERT_GT(off, 0);
    // Each face's corners have its polygon's value (the corner shared with
    // the next polygon is two vertices, one of each); the first corner's x
    // names the polygon.
    for (size_t f = 0; f < b.faces.size(); f++) {
      const int q = int(b.vertices[size_t(b.faces[f].idx[0]) * size_t(b.header.stride)]);
      for (uint32_t i : b.faces[f].idx) {
        const float *v = &b.vertices[size_t(i) * size_t(b.header.stride)];
        for (int k = 0; k < c.count; k++) EXPECT_EQ(values[q][k], v[off + k]) << "face " << f;
      }
    }
    float current[4];
    glGetFloatv(c.query, current);
    for (int k = 0; k < c.count; k++) EXPECT_EQ(values[2][k], current[k]);
  }
}

TEST_F(GlTest, ToolkitWalkVisitsEveryRecord) {
  glNewList(3, GL_COMPILE);
  glEnable(GL_FOG);
  glLoadIdentity();
  glDisable(GL_FOG);
  glEndList();
  std::vector<int> offsets = {0};
  std::vector<uint32_t> ops;
  int off = 0, next = 0;
  for (;;) {
    void *p = nullptr;
    ASSERT_EQ(0, RXK_prl_inq_list_pointer_temp(3, off, &p));
    uint32_t op = prl_get_u32((const uint8_t *)p);
    ops.push_back(op);
    if (op == 27) break;
    ASSERT_EQ(0, RXK_prl_inq_list_offset_next_temp(3, off, &next));
    offsets.push_back(off = next);
  }
  EXPECT_EQ((std::vector<int>{0, 16, 28, 36, 48}), offsets);
  EXPECT_EQ((std::vector<uint32_t>{43, 26, 37, 24, 27}), ops);
  EXPECT_EQ(-1, RXK_prl_inq_list_offset_next_temp(3, 48, &next));
  EXPECT_EQ(0, next);
  void *p = (void *)1;
  EXPECT_EQ(-1, RXK_prl_inq_list_pointer_temp(3, -4, &p));
  EXPECT_EQ(nullptr, p);
  EXPECT_EQ(-1, RXK_prl_inq_list_pointer_temp(99999, 0, &p));
}

TEST_F(GlTest, NameTableOfRecordTypes) {
  // An unnamed type is spelt into the caller's buffer, which holds the name
  // of any int; the bytes after the terminator keep their filler.
  const struct {
    int type;
    const char *name;
    bool in_buffer;
  } cases[] = {
      {3, "RXK_PRL_OP_FACES", false},
      {74, "RXK_PRL_OP_glTexSubImage2D", false},
      {56, "unknown_op_056", true},
      {0, "unknown_op_000", true},
      {75, "unknown_op_075", true},
      {1000, "unknown_op_1000", true},
      {INT_MAX, "unknown_op_2147483647", true},
      {-5, "unknown_op_-005", true},
      {INT_MIN, "unknown_op_-2147483648", true},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.type);
    char buf[48];
    memset(buf, '#', sizeof buf);
    const char *name = nullptr;
    EXPECT_EQ(0, RXK_prl_inq_le_name(buf, c.type, &name));
    EXPECT_STREQ(c.name, name);
    EXPECT_EQ(c.in_buffer, name == buf);
    size_t written = c.in_buffer ? strlen(c.name) + 1 : 0;
    EXPECT_LE(written, RXK_PRL_LE_NAME_BYTES);
    for (size_t i = written; i < sizeof buf; i++) ASSERT_EQ('#', buf[i]) << i;
  }
  const char *name = nullptr;
  EXPECT_EQ(-1, RXK_prl_inq_le_name(nullptr, 23, &name));
  EXPECT_STREQ("", name);
  EXPECT_EQ(0, RXK_prl_inq_le_name(nullptr, 3, &name));  // a named type needs none
  EXPECT_STREQ("RXK_PRL_OP_FACES", name);
}
