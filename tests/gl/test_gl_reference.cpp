// The GL state against Mesa: every trace under tests/fixtures/gl/state runs
// on our library (recording back end) and in the reference player (OSMesa in
// its own process), and the printed query results must agree within float
// tolerance. The parameters where the library differs on purpose are listed
// below with the reason and left out of the comparison by name.

#include <cmath>
#include <set>
#include <sstream>

#include "gl_test_util.h"
#include "gltrace_public.h"
#include "krv_oracle.h"

namespace {

struct GlDeviation {
  const char *parameter;  // first word of the printed line
  const char *reason;
};

const GlDeviation kDeviations[] = {
    {"GL_POINT_SIZE_RANGE", "one value, the largest point size 512"},
    {"GL_POINT_SIZE_GRANULARITY", "a fixed 0.125"},
    {"GL_MAX_LIST_NESTING", "lists nest 512 deep"},
    {"GL_MAX_TEXTURE_SIZE", "textures are at most 256 texels a side"},
    {"GL_SUBPIXEL_BITS", "the devices place vertices with one sub-pixel bit"},
    {"GL_RED_BITS", "the devices draw RGB 5-6-5"},
    {"GL_GREEN_BITS", "the devices draw RGB 5-6-5"},
    {"GL_BLUE_BITS", "the devices draw RGB 5-6-5"},
    {"GL_STENCIL_VALUE_MASK", "starts at 0 and is kept unchecked: there is no stencil buffer"},
    {"GL_STENCIL_WRITEMASK", "kept as one byte (255 at start)"},
    {"GL_STENCIL_REF", "kept unclamped: there is no stencil buffer"},
    {"GL_STENCIL_CLEAR_VALUE", "kept unmasked: there is no stencil buffer"},
    {"GL_DRAW_BUFFER", "contexts are double-buffered (GL_BACK); the reference's is single-buffered"},
    {"GL_CURRENT_RASTER_DISTANCE", "the clip-space w of the raster position, not its eye distance"},
};

// Deviations of one query form only: the traces never ask these, so the
// parameter stays compared through the other forms.
struct GlQueryDeviation {
  const char *query;
  const char *parameter;
  const char *reason;
};

const GlQueryDeviation kQueryDeviations[] = {
    {"glGetIntegerv", "GL_MODELVIEW_MATRIX", "elements truncated; the reference maps them like colours"},
    {"glGetIntegerv", "GL_PROJECTION_MATRIX", "elements truncated; the reference maps them like colours"},
    {"glGetIntegerv", "GL_TEXTURE_MATRIX", "elements truncated; the reference maps them like colours"},
    {"glGetIntegerv", "GL_CURRENT_RASTER_POSITION", "truncated; the reference rounds"},
    {"glGetIntegerv", "GL_POINT_SIZE", "truncated; the reference rounds"},
    {"glGetIntegerv", "GL_LINE_WIDTH", "truncated; the reference rounds"},
    {"glGetFloatv", "GL_BLEND_SRC", "only the integer query knows the blend factors"},
    {"glGetFloatv", "GL_BLEND_DST", "only the integer query knows the blend factors"},
    {"glGetDoublev", "GL_BLEND_SRC", "only the integer query knows the blend factors"},
    {"glGetDoublev", "GL_BLEND_DST", "only the integer query knows the blend factors"},
    {"glGetBooleanv", "GL_BLEND_SRC", "only the integer query knows the blend factors"},
    {"glGetBooleanv", "GL_BLEND_DST", "only the integer query knows the blend factors"},
};

const char *const kTraces[] = {"defaults", "matrices", "enables",    "modes",
                               "current",  "attrib",   "pixelstore", "names"};

// The names of the state-query table: each must be compared by some trace
// or be listed as a deviation. The SGIS selection names are unknown to the
// reference and checked by the unit tests instead.
const char *const kTableNames[] = {
    "GL_CURRENT_COLOR", "GL_CURRENT_NORMAL", "GL_CURRENT_RASTER_COLOR",
    "GL_CURRENT_RASTER_POSITION", "GL_CURRENT_RASTER_POSITION_VALID", "GL_CURRENT_RASTER_DISTANCE",
    "GL_POINT_SMOOTH", "GL_LINE_SMOOTH", "GL_POLYGON_SMOOTH", "GL_CULL_FACE", "GL_LIGHTING",
    "GL_COLOR_MATERIAL", "GL_FOG", "GL_DEPTH_TEST", "GL_STENCIL_TEST", "GL_ALPHA_TEST", "GL_BLEND",
    "GL_SCISSOR_TEST", "GL_TEXTURE_2D", "GL_LIGHT0", "GL_LIGHT1", "GL_LIGHT2", "GL_LIGHT3",
    "GL_LIGHT4", "GL_LIGHT5", "GL_LIGHT6", "GL_LIGHT7", "GL_POINT_SIZE", "GL_POINT_SIZE_RANGE",
    "GL_POINT_SIZE_GRANULARITY", "GL_LINE_WIDTH", "GL_MAX_LIST_NESTING", "GL_LIST_BASE",
    "GL_POLYGON_MODE", "GL_CULL_FACE_MODE", "GL_FRONT_FACE", "GL_SHADE_MODEL", "GL_DEPTH_FUNC",
    "GL_MATRIX_MODE", "GL_ALPHA_TEST_FUNC", "GL_DRAW_BUFFER", "GL_RENDER_MODE", "GL_BLEND_SRC",
    "GL_BLEND_DST", "GL_DEPTH_RANGE", "GL_DEPTH_WRITEMASK", "GL_STENCIL_CLEAR_VALUE",
    "GL_STENCIL_FUNC", "GL_STENCIL_VALUE_MASK", "GL_STENCIL_FAIL", "GL_STENCIL_PASS_DEPTH_FAIL",
    "GL_STENCIL_PASS_DEPTH_PASS", "GL_STENCIL_REF", "GL_STENCIL_WRITEMASK", "GL_VIEWPORT",
    "GL_MODELVIEW_MATRIX", "GL_PROJECTION_MATRIX", "GL_TEXTURE_MATRIX", "GL_ATTRIB_STACK_DEPTH",
    "GL_ALPHA_TEST_REF", "GL_SCISSOR_BOX", "GL_COLOR_WRITEMASK", "GL_UNPACK_SWAP_BYTES",
    "GL_UNPACK_LSB_FIRST", "GL_UNPACK_ROW_LENGTH", "GL_UNPACK_SKIP_ROWS", "GL_UNPACK_SKIP_PIXELS",
    "GL_UNPACK_ALIGNMENT", "GL_PACK_SWAP_BYTES", "GL_PACK_LSB_FIRST", "GL_PACK_ROW_LENGTH",
    "GL_PACK_SKIP_ROWS", "GL_PACK_SKIP_PIXELS", "GL_PACK_ALIGNMENT", "GL_MAX_LIGHTS",
    "GL_MAX_TEXTURE_SIZE", "GL_MAX_ATTRIB_STACK_DEPTH", "GL_SUBPIXEL_BITS", "GL_RED_BITS",
    "GL_GREEN_BITS", "GL_BLUE_BITS", "GL_DEPTH_BITS", "GL_STENCIL_BITS", "GL_ACCUM_RED_BITS",
    "GL_ACCUM_GREEN_BITS", "GL_ACCUM_BLUE_BITS"};

constexpr double kTolerance = 2e-5;

bool IsDeviation(const std::string &word) {
  for (const GlDeviation &d : kDeviations)
    if (word == d.parameter) return true;
  return false;
}

// The output without the lines of deviating parameters.
std::string WithoutDeviations(const std::string &out) {
  std::istringstream in(out);
  std::string line, kept;
  while (std::getline(in, line)) {
    std::string first = line.substr(0, line.find(' '));
    if (!IsDeviation(first)) kept += line + "\n";
  }
  return kept;
}

GLT_RefOptions ReferenceOptions() {
  GLT_RefOptions opt;
  opt.width = 640;  // the size our contexts start with
  opt.height = 480;
  opt.depth16 = true;
  return opt;
}

std::vector<float> Floats(const std::string &line) {
  std::istringstream in(line);
  std::string word;
  in >> word;
  std::vector<float> v;
  float f;
  while (in >> f) v.push_back(f);
  return v;
}

class GlReference : public GlTest {
 protected:
  void SetUp() override {
    KRV_REQUIRE_ORACLE(gltrace_reference_missing());
    GlTest::SetUp();
  }

  std::string Ours(const std::string &trace) {
    std::string out, error;
    EXPECT_EQ(0, gltrace_run_text(trace, &out, &error)) << error;
    return out;
  }
  std::string Reference(const std::string &trace) {
    std::string out, error;
    EXPECT_EQ(0, gltrace_run_reference(trace, ReferenceOptions(), &out, &error)) << error;
    return out;
  }
};

TEST_F(GlReference, StateTracesMatchTheReference) {
  for (const char *name : kTraces) {
    SCOPED_TRACE(name);
    // Each trace starts from a fresh context, as the reference's does.
    RXP_prl_library_shutdown();
    RXP_prl_context_create(&gc);
    RXP_prl_context_make_current(gc);
    std::string trace = krv_test::ReadFile(krv_test::FixturePath(std::string("gl/state/") + name + ".txt"));
    ASSERT_FALSE(trace.empty());
    std::string ours = WithoutDeviations(Ours(trace));
    std::string ref = WithoutDeviations(Reference(trace));
    ASSERT_FALSE(ref.empty());
    std::string report;
    EXPECT_TRUE(gltrace_compare_output(ref, ours, kTolerance, &report))
        << report << "\n--- reference\n" << ref << "--- ours\n" << ours;
  }
}

TEST(GlReferenceTable, EveryTableParameterIsComparedOrListed) {
  std::set<std::string> queried;
  for (const char *name : kTraces) {
    std::istringstream in(krv_test::ReadFile(krv_test::FixturePath(std::string("gl/state/") + name + ".txt")));
    std::string line;
    while (std::getline(in, line)) {
      std::istringstream words(line);
      std::string get, fn, pname;
      words >> get >> fn >> pname;
      if (get != "get") continue;
      queried.insert(pname);
      for (const GlQueryDeviation &d : kQueryDeviations)
        EXPECT_FALSE(fn == d.query && pname == d.parameter)
            << name << ": " << fn << " " << pname << " is a listed deviation (" << d.reason << ")";
    }
  }
  for (const char *p : kTableNames)
    EXPECT_TRUE(queried.count(p) || IsDeviation(p)) << p << " is neither compared nor listed";
  for (const GlDeviation &d : kDeviations) EXPECT_NE(std::string(), d.reason);
}

// The library's one matrix product, checked against the matrices Mesa
// builds: glMultMatrixf(B) on a current A is R_mat_mult(B, A), and a
// rotation matches glRotatef.
TEST_F(GlReference, MatrixProductFollowsTheReference) {
  const float a[16] = {1, 2, 3, 0, -1, 0.5f, 2, 0, 0.25f, 4, -3, 0, 5, -6, 7, 1};
  const float b[16] = {0.5f, 0, 1, 0, 0, 2, 0, 0, -1, 0, 0.25f, 0, 3, -2, 1, 1};
  std::ostringstream t;
  t << "glMatrixMode GL_MODELVIEW\nglLoadMatrixf";
  for (float v : a) t << ' ' << v;
  t << "\nglMultMatrixf";
  for (float v : b) t << ' ' << v;
  t << "\nget glGetFloatv GL_MODELVIEW_MATRIX\n"
       "glLoadIdentity\nglRotatef 40 1 2 -0.5\nget glGetFloatv GL_MODELVIEW_MATRIX\n";
  std::string ref = Reference(t.str());
  std::istringstream lines(ref);
  std::string l1, l2;
  std::getline(lines, l1);
  std::getline(lines, l2);
  std::vector<float> product = Floats(l1), rotation = Floats(l2);
  ASSERT_EQ(16u, product.size()) << ref;
  ASSERT_EQ(16u, rotation.size()) << ref;

  float mine[16], rot[16];
  R_mat_mult(b, a, mine);
  ASSERT_EQ(0, R_mat_compose_R_from_axis(40, 1, 2, -0.5f, rot));
  for (int i = 0; i < 16; i++) {
    EXPECT_NEAR(product[i], mine[i], 1e-4) << "element " << i;
    EXPECT_NEAR(rotation[i], rot[i], 1e-5) << "element " << i;
  }
  // Row vectors: the point (1, 0, 0) goes to row 0 plus the translation.
  const float p[3] = {1, 0, 0};
  float q[4];
  R_mat_mult_by_vector4(p, mine, q);
  for (int k = 0; k < 4; k++) EXPECT_NEAR(product[k] + product[12 + k], q[k], 1e-4);
  // And our own executors build the same matrix.
  std::string ours = Ours(t.str());
  std::string report;
  EXPECT_TRUE(gltrace_compare_output(ref, ours, kTolerance, &report)) << report;
}

}  // namespace
