#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cstdlib>
#include <string>

#include "krv_testing.h"
#include "rx_env_local.h"
#include "tk_support.h"

namespace {

const char *const kVars[] = {
    "RX_ENV_FOG_STATE", "RX_ENV_TEXTURE_STATE", "RX_ENV_LIGHTING_STATE", "RX_ENV_POLYGON_MODE",
    "RX_ENV_SHADING_MODEL", "RX_ENV_MOUSE_STATE", "RXI_ENV_RE", "RX_ENV_GRAPHICS_FAST",
    "RX_ENV_TEXTURE_FAST", "RX_ENV_TEXTURE_SIZE_MAX", "RX_ENV_TEXTURE_OBJECT_EXT",
    "RX_ENV_SGIS_DETAIL_TEXTURE", "RXI_ENV_GLX_SGIX_FBCONFIG", "RX_ENV_TEXTURE_SQUARE_STATE"};

class EnvSettings : public ::testing::Test {
 protected:
  void SetUp() override {
    tk_test::ResetToolkit();
    for (const char *v : kVars) unsetenv(v);
  }
  void TearDown() override {
    for (const char *v : kVars) unsetenv(v);
    tk_test::ResetToolkit();
  }
  int Value(int code) {
    int v = -12345;
    EXPECT_EQ(RX_env_inq_value(code, &v), 0) << code;
    return v;
  }
};

TEST_F(EnvSettings, ValueTextsInTheirNotations) {
  struct Case {
    const char *text;
    int names;
    int rc;
    int value;
  };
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
  RXI_env_inq_gl_version(&major, &minor, &release);
  EXPECT_EQ(major, 1);
  EXPECT_EQ(minor, 0);
  EXPECT_EQ(release, 0);

  RXI_env_reset();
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
  setenv("RX_ENV_LIGHTING_STATE", "2x", 1);
  setenv("RXI_ENV_RE", "0x3", 1);
  setenv("RX_ENV_TEXTURE_STATE", "off", 1);
  setenv("RX_ENV_TEXTURE_FAST", "1", 1);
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
    int v = 7;
    krv_test::CaptureStreams cap;
    EXPECT_EQ(RX_env_inq_value(code, &v), -1);
    cap.Stop();
    EXPECT_EQ(v, 0);
    EXPECT_NE(cap.Err().find("RX_env_inq_value: unrecognized selection code = " +
                             std::to_string(code) + "\n"),
              std::string::npos);
  }
}

TEST_F(EnvSettings, InitReadsTheGlStringsAndProbesTextureObjects) {
  tk_test::Gl().version = "1.1.2 Prismel";
  tk_test::Gl().gen_name = 0;  // no texture objects after all
  EXPECT_EQ(RXI_env_init(), 0);
  EXPECT_EQ(Value(RX_ENV_CODE_TEXTURE_OBJECT_EXT), 0);
  EXPECT_EQ(tk_test::Gl().gen_calls, 1);
  EXPECT_EQ(tk_test::Gl().delete_calls, 0);
  int major = 0, minor = 0, release = 0;
  RXI_env_inq_gl_version(&major, &minor, &release);
  EXPECT_EQ(release, 2);
  int flag = 0;
  RXI_gl_has_extension("gl_sgis_DETAIL", &flag);
  EXPECT_EQ(flag, 1);
  RXI_gl_has_extension("GL_ARB_nothing", &flag);
  EXPECT_EQ(flag, 0);
  EXPECT_EQ(RXI_env_init(), 0);  // once only
  EXPECT_EQ(tk_test::Gl().gen_calls, 1);

  tk_test::ResetToolkit();
  EXPECT_EQ(Value(RX_ENV_CODE_TEXTURE_OBJECT_EXT), 1);  // first inquiry reads them
  EXPECT_EQ(tk_test::Gl().delete_calls, 1);
}

TEST_F(EnvSettings, ReportPrintsTheThreeGlStrings) {
  RXI_env_init();
  krv_test::CaptureStreams cap;
  RXI_env_report();
  cap.Stop();
  EXPECT_EQ(cap.Out(),
            "Varnel: Graphics Vendor is \"Krovane\"\n"
            "Varnel: Render Environment is \"Glide software\"\n"
            "Varnel: Prismel Environment is \"1.1.0 Prismel\"\n");
}

TEST_F(EnvSettings, GlErrorsPrintOncePerRunAndStopAfterTwenty) {
  tk_test::Gl().errors = {GL_INVALID_ENUM, GL_INVALID_ENUM, GL_INVALID_ENUM, GL_INVALID_VALUE};
  krv_test::CaptureStreams cap;
  RX_gl_check_error("After test:");
  cap.Stop();
  EXPECT_EQ(cap.Err(),
            "Varnel: After test: GL error detected: GL_INVALID_ENUM\n"
            "Varnel: After test: GL error detected: GL_INVALID_VALUE\n");
  tk_test::Gl().errors.assign(25, GL_OUT_OF_MEMORY);
  krv_test::CaptureStreams cap2;
  RX_gl_check_error("x");
  cap2.Stop();
  EXPECT_EQ(tk_test::Gl().errors.size(), 5u);
}

TEST_F(EnvSettings, FailingGraphicsContextEndsTheProcess) {
  tk_test::Gl().set_unit_result = -1;
  EXPECT_EXIT(RXI_env_init(), ::testing::ExitedWithCode(1),
              "RXI_env_init: unable to establish graphics context");
}

}  // namespace
