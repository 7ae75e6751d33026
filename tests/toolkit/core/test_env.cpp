/*
 * Checks how the toolkit turns environment variables and the GL library's strings and limits into
 * integer settings that RX_env_inq_value hands out by code. Some tests pass a hand-built RXI_EnvGL
 * to RXI_env_read_settings, so their results do not depend on the machine; others start the GL
 * library and let RXI_env_init or a first inquiry do the reading. Variables belong to the whole
 * process, so a test sets them before that read and the fixture clears them on both sides. Glide
 * test hooks show which unit opened, and the last tests cover the report, GL error names and
 * process exit.
 */
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "glide_testhooks.h"
#include "krv_testing.h"
#include "rx_env_local.h"
#include "tk_support.h"

namespace {

// Has to name each variable a test here sets, because setenv changes the whole process and a
// variable left out would carry over into the next test.
const char *const kVars[] = {
    "RX_ENV_FOG_STATE", "RX_ENV_TEXTURE_STATE", "RX_ENV_LIGHTING_STATE", "RX_ENV_POLYGON_MODE",
    "RX_ENV_SHADING_MODEL", "RX_ENV_MOUSE_STATE", "RXI_ENV_RE", "RX_ENV_GRAPHICS_FAST",
    "RX_ENV_TEXTURE_FAST", "RX_ENV_TEXTURE_SIZE_MAX", "RX_ENV_TEXTURE_OBJECT_EXT",
    "RX_ENV_SGIS_DETAIL_TEXTURE", "RXI_ENV_GLX_SGIX_FBCONFIG", "RX_ENV_TEXTURE_SQUARE_STATE",
    "RXI_ENV_OUTLINE_FOR_AA", "RXI_ENV_AFUNCTION_MODES", "RX_ENV_TEXTURE_MIP_MAP_STATE",
    "RX_ENV_TEXTURE_LOD_BLEND", "RX_ENV_TEXTURE_PWR2_STATE", "RXI_ENV_PRL_DIAGNOSTICS"};

class EnvSettings : public ::testing::Test {
 protected:
  void SetUp() override {
    tk_test::ResetToolkit();
    // Clearing here as well as in TearDown keeps variables exported by the calling shell from
    // replacing the defaults the tests expect.
    for (const char *v : kVars) unsetenv(v);
  }
  void TearDown() override {
    for (const char *v : kVars) unsetenv(v);
    tk_test::ResetToolkit();
  }
  int Value(int code) {
    // No test expects -12345, so an inquiry that reports success without writing its result shows
    // up as a mismatch in the caller. The check below does not stop the test; the value is
    // returned either way.
    int v = -12345;
    EXPECT_EQ(RX_env_inq_value(code, &v), 0) << code;
    return v;
  }
};

TEST_F(EnvSettings, ValueTextsInTheirNotations) {
  struct Case {
    const char *text;
    // Selects the extra words accepted besides numbers and switch words: 1 takes flat, gouraud and
    // phong, 2 takes line, fill and point, 0 takes neither set.
    int names;
    int rc;
    // Compared only when rc is 0; in the refused rows it is a filler.
    int value;
  };
  // Letter case is ignored throughout. A leading 0 means octal and 0x hexadecimal: "017" is 1*8 +
  // 7 = 15 and "0X1f" is 16 + 15 = 31. The whole text must fit, so "2x" is refused instead of
  // being read as 2. "phong" gives 2 with word set 1 but is refused with set 0, while a switch
  // word such as "yes" still gives 1 with set 1.
  const Case cases[] = {
      {"", 0, 0, 1},        {"0", 0, 0, 0},       {"off", 0, 0, 0},     {"R_OFF", 0, 0, 0},
      {"false", 0, 0, 0},   {"f", 0, 0, 0},       {"NO", 0, 0, 0},      {"n", 0, 0, 0},
      {"On", 0, 0, 1},      {"r_on", 0, 0, 1},    {"TRUE", 0, 0, 1},    {"t", 0, 0, 1},
      {"yes", 0, 0, 1},     {"Y", 0, 0, 1},       {"0x2", 0, 0, 2},     {"0X1f", 0, 0, 31},
      {"017", 0, 0, 15},    {"-3", 0, 0, -3},     {"2x", 0, -1, 0},     {"maybe", 0, -1, 0},
      {"phong", 1, 0, 2},   {"FLAT", 1, 0, 0},    {"gouraud", 1, 0, 1}, {"phong", 0, -1, 0},
      {"line", 2, 0, 0},    {"point", 2, 0, 2},   {"fill", 2, 0, 1},    {"yes", 1, 0, 1},
  };
  for (const Case &c : cases) {
    int v = -99;
    int rc = RXI_env_parse_value(c.text, c.names, &v);
    EXPECT_EQ(rc, c.rc) << c.text;
    if (rc == 0) {
      EXPECT_EQ(v, c.value) << c.text;
    }
  }
}

TEST_F(EnvSettings, DefaultsFromTheGlDescription) {
  // The members are the extension list, renderer, vendor, version and largest texture size.
  // Reading from this record needs no running GL library.
  RXI_EnvGL gl{"GL_EXT_texture_object", "IMPACT 2", "SGI", "1.0 x", 1024};
  RXI_env_read_settings(&gl);
  EXPECT_EQ(Value(RX_ENV_CODE_FOG_STATE), 1);
  EXPECT_EQ(Value(RX_ENV_CODE_POLYGON_MODE), 1);
  EXPECT_EQ(Value(RX_ENV_CODE_SHADING_MODEL), 1);
  EXPECT_EQ(Value(RX_ENV_CODE_GRAPHICS_FAST), 0);
  EXPECT_EQ(Value(RX_ENV_CODE_TEXTURE_SIZE_MAX), 512);  // IMPACT renderers cap at 512
  EXPECT_EQ(Value(RX_ENV_CODE_TEXTURE_OBJECT_EXT), 1);  // 1.0, but the extension is there
  EXPECT_EQ(Value(RX_ENV_CODE_SGIS_DETAIL_TEXTURE), 0);
  EXPECT_EQ(Value(RX_ENV_CODE_TEXTURE_SQUARE_STATE), 0);
  EXPECT_EQ(Value(RX_ENV_CODE_GLX_SGIX_FBCONFIG), 0);
  EXPECT_EQ(Value(RX_ENV_CODE_AFUNCTION_MODES), 1);
  EXPECT_EQ(Value(RX_ENV_CODE_10004), 0);
  int major = 0, minor = 0, release = 0;
  // "1.0 x" splits into 1 and 0; the trailing text is no third number, so the release is 0.
  RXI_env_inq_gl_version(&major, &minor, &release);
  EXPECT_EQ(major, 1);
  EXPECT_EQ(minor, 0);
  EXPECT_EQ(release, 0);

  // Drops the first description's results so that the second one is judged on its own.
  RXI_env_reset();
  // The extension name is in lower case on purpose: the detail texture setting must still become
  // 1, so the search ignores case. Vendor and renderer together turn on square textures. With
  // version 1.0 and no texture object extension that setting is 0, and the size 256 passes through
  // because the IMPACT cap does not apply.
  RXI_EnvGL es{"gl_sgis_detail_texture", "Freedom 3000", "Evans & Sutherland", "1.0", 256};
  RXI_env_read_settings(&es);
  EXPECT_EQ(Value(RX_ENV_CODE_TEXTURE_SQUARE_STATE), 1);
  EXPECT_EQ(Value(RX_ENV_CODE_SGIS_DETAIL_TEXTURE), 1);
  EXPECT_EQ(Value(RX_ENV_CODE_TEXTURE_OBJECT_EXT), 0);
  EXPECT_EQ(Value(RX_ENV_CODE_TEXTURE_SIZE_MAX), 256);
}

TEST_F(EnvSettings, VariablesOverrideDefaultsAndInvalidTextKeepsThem) {
  setenv("RX_ENV_SHADING_MODEL", "phong", 1);
  setenv("RX_ENV_POLYGON_MODE", "line", 1);
  setenv("RX_ENV_FOG_STATE", "", 1);
  // A number followed by a letter is invalid, so lighting keeps its default of 1 instead of
  // becoming 2.
  setenv("RX_ENV_LIGHTING_STATE", "2x", 1);
  setenv("RXI_ENV_RE", "0x3", 1);
  setenv("RX_ENV_TEXTURE_STATE", "off", 1);
  setenv("RX_ENV_TEXTURE_FAST", "1", 1);
  // The leading zero makes this octal: 4 * 64 = 256, which replaces the library's 2048.
  setenv("RX_ENV_TEXTURE_SIZE_MAX", "0400", 1);
  RXI_EnvGL gl{"", "r", "v", "1.1", 2048};
  RXI_env_read_settings(&gl);
  EXPECT_EQ(Value(RX_ENV_CODE_SHADING_MODEL), 2);
  EXPECT_EQ(Value(RX_ENV_CODE_POLYGON_MODE), 0);
  EXPECT_EQ(Value(RX_ENV_CODE_FOG_STATE), 1);
  EXPECT_EQ(Value(RX_ENV_CODE_LIGHTING_STATE), 1);
  EXPECT_EQ(Value(RX_ENV_CODE_GRAPHICS_FAST), 3);  // follows RXI_ENV_RE
  EXPECT_EQ(Value(RX_ENV_CODE_TEXTURE_STATE), 0);
  EXPECT_EQ(Value(RX_ENV_CODE_TEXTURE_FAST), 0);  // no fast textures without textures
  EXPECT_EQ(Value(RX_ENV_CODE_TEXTURE_SIZE_MAX), 256);
  EXPECT_EQ(Value(RX_ENV_CODE_TEXTURE_OBJECT_EXT), 1);  // GL 1.1
}

TEST_F(EnvSettings, UnknownCodesAreRefused) {
  RXI_EnvGL gl{"", "", "", "1.1", 256};
  RXI_env_read_settings(&gl);
  for (int code : {0, 1, 20, 10003, 10006, -1}) {
    // Starts at 7 so that the 0 expected below proves a refused inquiry still writes its result.
    int v = 7;
    // A new capture for each code ties the message to that code; it is stopped before the checks
    // so that their own failure output is not swallowed.
    krv_test::CaptureStreams cap;
    EXPECT_EQ(RX_env_inq_value(code, &v), -1);
    cap.Stop();
    EXPECT_EQ(v, 0);
    EXPECT_NE(cap.Err().find("RX_env_inq_value: unrecognized selection code = " +
                             std::to_string(code) + "\n"),
              std::string::npos);
  }
}

// The GL library's own answers, read directly.
std::string GlString(GLenum name) {
  // glGetString returns null on failure, for instance without a current context, and building a
  // std::string from null is undefined; an empty string stands in.
  const GLubyte *s = glGetString(name);
  return s ? reinterpret_cast<const char *>(s) : "";
}

TEST_F(EnvSettings, InitSelectsUnitZeroAndReadsTheLibrarysStrings) {
  ASSERT_EQ(tk_test::StartGl(), 0);
  EXPECT_EQ(KRV_glide_window_open(0), 0);  // the library opens units on first use
  // Emptied so that a grSstWinOpen found afterwards can only come from RXI_env_init.
  KRV_glide_log_clear();
  EXPECT_EQ(RXI_env_init(), 0);
  EXPECT_EQ(KRV_glide_window_open(0), 1);
  EXPECT_NE(std::string(KRV_glide_log_find("grSstWinOpen")), "");

  int major = -1, minor = -1, release = -1;
  RXI_env_inq_gl_version(&major, &minor, &release);
  int want_major = 0, want_minor = 0, want_release = 0;
  // sscanf leaves the numbers it does not find untouched, so a version such as "1.1" gives 1, 1
  // and the initial 0 for the release.
  sscanf(GlString(GL_VERSION).c_str(), "%d.%d.%d", &want_major, &want_minor, &want_release);
  EXPECT_EQ(major, want_major);
  EXPECT_EQ(minor, want_minor);
  EXPECT_EQ(release, want_release);
  // Packs the version into one number, 1.1 becoming 101. The texture object expectation below
  // relies on at least that version, so the test stops here on an older library.
  ASSERT_GE(major * 100 + minor, 101);

  GLint max_size = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max_size);
  ASSERT_GT(max_size, 0);
  EXPECT_EQ(Value(RX_ENV_CODE_TEXTURE_SIZE_MAX), max_size);
  // A 1.1 library has texture objects, and the probe's name really is one.
  EXPECT_EQ(Value(RX_ENV_CODE_TEXTURE_OBJECT_EXT), 1);
  // GL keeps an error flag until it is read, so an error left by the texture object probe would be
  // blamed on a later, unrelated call.
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
  const bool detail = GlString(GL_EXTENSIONS).find("GL_SGIS_detail_texture") != std::string::npos;
  EXPECT_EQ(Value(RX_ENV_CODE_SGIS_DETAIL_TEXTURE), detail ? 1 : 0);

  int flag = -1;
  // The return value is 0 whether or not the extension exists; the answer is in the flag. The
  // mixed case shows that letter case does not matter, and the second call must overwrite the 1
  // left by this one.
  EXPECT_EQ(RXI_gl_has_extension("gl_ext_TEXTURE_object", &flag), 0);
  EXPECT_EQ(flag, 1);
  EXPECT_EQ(RXI_gl_has_extension("GL_ARB_nothing", &flag), 0);
  EXPECT_EQ(flag, 0);

  KRV_glide_log_clear();
  EXPECT_EQ(RXI_env_init(), 0);  // once only: no second unit selection
  EXPECT_EQ(std::string(KRV_glide_log_find("grSstWinOpen")), "");
}

// The settings table read by RXI_env_init itself, after the GL
// library has started on the software Glide device: variables in every
// notation (hexadecimal, octal, decimal, switch and table names, empty,
// invalid) and the defaults of those left unset, some from the library's own
// strings and limits.
TEST_F(EnvSettings, InitReadsTheVariablesOnTheRealLibrary) {
  struct Row {
    const char *variable;  // null: a code without a variable
    const char *text;      // null: unset
    int code;              // -1: read, not handed out
    int want;              // -1000: the library's GL_MAX_TEXTURE_SIZE
  };
  // Negative, so it cannot be mistaken for a real size; the loop below replaces it with the limit
  // read from the running library.
  constexpr int kMaxSize = -1000;
  // The first case gives most settings a value away from their default, so a variable that was
  // ignored is noticed: "010" is octal 8, "-0x2" is -2 with the sign before the prefix, and "0x80"
  // is 128. RXI_ENV_RE has no code of its own and is seen through the fast graphics setting, which
  // follows it to 7 while RX_ENV_GRAPHICS_FAST is unset. In the second case that variable is
  // given, so its 0x10 wins over the 5 and the result is 16.
  const struct {
    const char *what;
    bool library_defaults;  // square textures and detail textures left unset
    std::vector<Row> rows;
  } cases[] = {
      {"every notation",
       false,
       {
           {"RX_ENV_FOG_STATE", "R_OFF", RX_ENV_CODE_FOG_STATE, 0},
           {"RX_ENV_TEXTURE_STATE", "0x1", RX_ENV_CODE_TEXTURE_STATE, 1},
           {"RX_ENV_LIGHTING_STATE", "12abc", RX_ENV_CODE_LIGHTING_STATE, 1},  // invalid
           {"RX_ENV_POLYGON_MODE", "point", RX_ENV_CODE_POLYGON_MODE, 2},
           {"RX_ENV_SHADING_MODEL", "Phong", RX_ENV_CODE_SHADING_MODEL, 2},
           {"RX_ENV_MOUSE_STATE", "", RX_ENV_CODE_MOUSE_STATE, 1},
           {"RXI_ENV_RE", "0x7", -1, 0},
           {nullptr, nullptr, RX_ENV_CODE_10004, 0},
           {"RXI_ENV_GLX_SGIX_FBCONFIG", "yes", RX_ENV_CODE_GLX_SGIX_FBCONFIG, 1},
           {nullptr, nullptr, RX_ENV_CODE_MULTISAMPLE, 0},
           {"RXI_ENV_OUTLINE_FOR_AA", "T", RX_ENV_CODE_OUTLINE_FOR_AA, 1},
           {nullptr, nullptr, RX_ENV_CODE_MULTISAMPLE_ALPHA, 0},
           {"RXI_ENV_AFUNCTION_MODES", "010", RX_ENV_CODE_AFUNCTION_MODES, 8},
           {"RX_ENV_GRAPHICS_FAST", nullptr, RX_ENV_CODE_GRAPHICS_FAST, 7},  // RXI_ENV_RE
           {nullptr, nullptr, RX_ENV_CODE_7, 0},
           {"RX_ENV_TEXTURE_FAST", "n", RX_ENV_CODE_TEXTURE_FAST, 0},
           {"RX_ENV_TEXTURE_SIZE_MAX", "0x80", RX_ENV_CODE_TEXTURE_SIZE_MAX, 128},
           {"RX_ENV_TEXTURE_MIP_MAP_STATE", "0", RX_ENV_CODE_TEXTURE_MIP_MAP_STATE, 0},
           {"RX_ENV_TEXTURE_LOD_BLEND", "-0x2", RX_ENV_CODE_TEXTURE_LOD_BLEND, -2},
           {"RX_ENV_TEXTURE_SQUARE_STATE", "017", RX_ENV_CODE_TEXTURE_SQUARE_STATE, 15},
           {"RX_ENV_TEXTURE_PWR2_STATE", nullptr, RX_ENV_CODE_TEXTURE_PWR2_STATE, 1},
           {"RX_ENV_SGIS_DETAIL_TEXTURE", "on", RX_ENV_CODE_SGIS_DETAIL_TEXTURE, 1},
           {"RX_ENV_TEXTURE_OBJECT_EXT", "0", RX_ENV_CODE_TEXTURE_OBJECT_EXT, 0},  // no probe
           {"RXI_ENV_PRL_DIAGNOSTICS", "0X3", RX_ENV_CODE_PRL_DIAGNOSTICS, 3},
       }},
      {"textures off, fast graphics given, the rest by default",
       true,
       {
           {"RX_ENV_TEXTURE_STATE", "00", RX_ENV_CODE_TEXTURE_STATE, 0},
           {"RX_ENV_TEXTURE_FAST", "1", RX_ENV_CODE_TEXTURE_FAST, 0},  // no textures
           {"RXI_ENV_RE", "5", -1, 0},
           {"RX_ENV_GRAPHICS_FAST", "0x10", RX_ENV_CODE_GRAPHICS_FAST, 16},
           {"RX_ENV_SHADING_MODEL", "2x", RX_ENV_CODE_SHADING_MODEL, 1},  // invalid
           {"RX_ENV_POLYGON_MODE", "LINE", RX_ENV_CODE_POLYGON_MODE, 0},
           {"RX_ENV_TEXTURE_OBJECT_EXT", "0x1", RX_ENV_CODE_TEXTURE_OBJECT_EXT, 1},  // probed
           {"RX_ENV_FOG_STATE", nullptr, RX_ENV_CODE_FOG_STATE, 1},
           {"RX_ENV_LIGHTING_STATE", nullptr, RX_ENV_CODE_LIGHTING_STATE, 1},
           {"RX_ENV_MOUSE_STATE", nullptr, RX_ENV_CODE_MOUSE_STATE, 1},
           {"RXI_ENV_AFUNCTION_MODES", nullptr, RX_ENV_CODE_AFUNCTION_MODES, 1},
           {"RX_ENV_TEXTURE_SIZE_MAX", nullptr, RX_ENV_CODE_TEXTURE_SIZE_MAX, kMaxSize},
           {"RX_ENV_TEXTURE_MIP_MAP_STATE", nullptr, RX_ENV_CODE_TEXTURE_MIP_MAP_STATE, 1},
           {"RX_ENV_TEXTURE_LOD_BLEND", nullptr, RX_ENV_CODE_TEXTURE_LOD_BLEND, 1},
           {"RX_ENV_TEXTURE_PWR2_STATE", nullptr, RX_ENV_CODE_TEXTURE_PWR2_STATE, 1},
           {"RXI_ENV_PRL_DIAGNOSTICS", nullptr, RX_ENV_CODE_PRL_DIAGNOSTICS, 0},
           {"RXI_ENV_OUTLINE_FOR_AA", nullptr, RX_ENV_CODE_OUTLINE_FOR_AA, 0},
           {"RXI_ENV_GLX_SGIX_FBCONFIG", nullptr, RX_ENV_CODE_GLX_SGIX_FBCONFIG, 0},
       }},
  };
  for (const auto &c : cases) {
    // RXI_env_init does its work once, so without a reset the second case would see the first
    // one's settings.
    tk_test::ResetToolkit();
    for (const char *v : kVars) unsetenv(v);
    ASSERT_EQ(tk_test::StartGl(), 0) << c.what;
    for (const Row &r : c.rows) {
      // Rows without a text stay unset on purpose; they check the default.
      if (r.variable && r.text) setenv(r.variable, r.text, 1);
    }
    ASSERT_EQ(RXI_env_init(), 0) << c.what;
    GLint max_size = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max_size);
    ASSERT_GT(max_size, 128) << c.what;  // so that 0x80 is not the default
    for (const Row &r : c.rows) {
      // Such a row was needed only for its setenv above.
      if (r.code < 0) continue;
      const std::string row = std::string(c.what) + ": " + (r.variable ? r.variable : "none") +
                              "=" + (r.text ? r.text : "(unset)");
      EXPECT_EQ(Value(r.code), r.want == kMaxSize ? max_size : r.want) << row;
    }
    // The defaults that follow the library's strings.
    const bool square = GlString(GL_VENDOR).rfind("Evans & Sutherland", 0) == 0 &&
                        GlString(GL_RENDERER).rfind("Freedom ", 0) == 0;
    // The first case sets both variables itself, to 15 and 1, so the library's strings decide only
    // in the second. Square textures need both prefixes to match: rfind with position 0 looks at
    // the start of the string and nowhere else.
    if (c.library_defaults) {
      EXPECT_EQ(Value(RX_ENV_CODE_TEXTURE_SQUARE_STATE), square ? 1 : 0) << c.what;
      const bool detail =
          GlString(GL_EXTENSIONS).find("GL_SGIS_detail_texture") != std::string::npos;
      EXPECT_EQ(Value(RX_ENV_CODE_SGIS_DETAIL_TEXTURE), detail ? 1 : 0) << c.what;
    }
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << c.what;
    for (const char *v : kVars) unsetenv(v);
  }
}

TEST_F(EnvSettings, OnlyUnitZeroOpensWhateverTheBoards) {
  const struct {
    const char *what;
    std::vector<KRV_glide_board_profile> boards;
  } cases[] = {
      {"one Voodoo", {KRV_glide_profile_voodoo(2, 2)}},
      {"two Voodoo2", {KRV_glide_profile_voodoo2(4, 2), KRV_glide_profile_voodoo2(4, 2)}},
  };
  for (const auto &c : cases) {
    tk_test::ResetToolkit();
    // The boards have to be described before StartGl, so that the library comes up on them.
    ASSERT_EQ(KRV_glide_set_profile(int(c.boards.size()), c.boards.data()), 0) << c.what;
    ASSERT_EQ(tk_test::StartGl(), 0) << c.what;
    EXPECT_EQ(RXI_env_init(), 0) << c.what;
    EXPECT_EQ(KRV_glide_window_open(0), 1) << c.what;
    // Matters for the two-board case, where a second unit exists and must still stay closed.
    EXPECT_EQ(KRV_glide_window_open(1), 0) << c.what;
    EXPECT_EQ(KRV_glide_selected_board(), 0) << c.what;
  }
}

TEST_F(EnvSettings, FirstInquiryReadsTheSettings) {
  ASSERT_EQ(tk_test::StartGl(), 0);
  // Set before the first inquiry, which does the reading here; RXI_env_init is not called by this
  // test.
  setenv("RX_ENV_SHADING_MODEL", "flat", 1);
  EXPECT_EQ(Value(RX_ENV_CODE_SHADING_MODEL), 0);
  EXPECT_EQ(KRV_glide_window_open(0), 1);  // the read established the context
}

TEST_F(EnvSettings, ReportPrintsTheThreeGlStrings) {
  ASSERT_EQ(tk_test::StartGl(), 0);
  ASSERT_EQ(RXI_env_init(), 0);
  // Capturing starts after initialization, so the exact comparison sees the report's three lines
  // and no startup output.
  krv_test::CaptureStreams cap;
  RXI_env_report();
  cap.Stop();
  EXPECT_EQ(cap.Out(), "Varnel: Graphics Vendor is \"" + GlString(GL_VENDOR) +
                           "\"\n"
                           "Varnel: Render Environment is \"" +
                           GlString(GL_RENDERER) +
                           "\"\n"
                           "Varnel: Prismel Environment is \"" +
                           GlString(GL_VERSION) + "\"\n");
  // Keeps the comparison above from passing on empty strings.
  EXPECT_NE(GlString(GL_VENDOR), "");
}

TEST_F(EnvSettings, GlErrorsOfTheLibraryAreReportedByName) {
  ASSERT_EQ(tk_test::StartGl(), 0);
  ASSERT_EQ(RXI_env_init(), 0);
  // Each fault raises exactly one GL error: an enum glFrontFace does not know, a negative width, a
  // call not allowed between glBegin and glEnd, and a pop with nothing pushed.
  const struct {
    const char *name;
    std::function<void()> fault;
  } cases[] = {
      {"GL_INVALID_ENUM", [] { glFrontFace(0x1234); }},
      {"GL_INVALID_VALUE", [] { glViewport(0, 0, -1, 4); }},
      {"GL_INVALID_OPERATION",
       [] {
         glBegin(GL_TRIANGLES);
         glViewport(0, 0, 4, 4);
         // Closes the primitive again, since glGetError itself is not allowed between glBegin and
         // glEnd.
         glEnd();
       }},
      {"GL_STACK_UNDERFLOW", [] { glPopAttrib(); }},
  };
  for (const auto &c : cases) {
    c.fault();
    krv_test::CaptureStreams cap;
    RX_gl_check_error("After test:");
    RX_gl_check_error("Again:");  // the first call drained the error
    cap.Stop();
    // An exact match: a line from the second call would make the text longer and fail here.
    EXPECT_EQ(cap.Err(), std::string("Varnel: After test: GL error detected: ") + c.name + "\n");
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
  }
}

TEST_F(EnvSettings, FailingGraphicsContextEndsTheProcess) {
  // Without a board the unit cannot be selected and the toolkit ends the
  // process; a board whose window does not open is ended by the back end.
  const struct {
    const char *what;
    int boards;
    const char *failing;
    const char *message;
  } cases[] = {
      {"no board", 0, nullptr, "RXI_env_init: unable to establish graphics context"},
      {"window does not open", 1, "grSstWinOpen", "RXP_prl_unit_init: grSstWinOpen failed!"},
  };
  for (const auto &c : cases) {
    // Profile and failure are set up in the parent, ahead of the death test statement, so that
    // they are already in place when the statement runs.
    tk_test::ResetToolkit();
    KRV_glide_board_profile board = KRV_glide_profile_voodoo2(4, 2);
    ASSERT_EQ(KRV_glide_set_profile(c.boards, &board), 0) << c.what;
    if (c.failing) KRV_glide_fail(c.failing, -1);
    // googletest runs the statement in a child process, so the exit does not end the test program.
    // The child must exit with code 1 and its error output must match the message, which is
    // treated as a regular expression.
    EXPECT_EXIT(
        {
          tk_test::StartGl();
          RXI_env_init();
        },
        ::testing::ExitedWithCode(1), c.message)
        << c.what;
  }
}

}  // namespace
