// Textures: the create/set/define/free cycle, lazy definition, parameters
// and environment, mipmap and detail settings, the current texture, the
// texture system switch and bad handles.

#include <cstring>

#include "r_public.h"
#include "view_test_support.h"

using view_test::CountLog;
using view_test::FreeImage;
using view_test::MakeImage;

namespace {

int Grey(int x, int y, int) { return (x * 16 + y * 3) & 0xff; }
int Opaque(int x, int y, int c) { return c == 3 ? 255 : Grey(x, y, c); }

// A texture holding a w x h image of the given components.
RX_Txr *NewTexture(int w, int h, int components) {
  RX_Txr *t = nullptr;
  EXPECT_EQ(RX_txr_create(&t), 0);
  RX_Image im = MakeImage(w, h, components, components == 4 ? Opaque : Grey);
  EXPECT_EQ(RX_txr_set_image(t, &im), 0);
  FreeImage(&im);
  return t;
}

TextureObject *Object(RX_Txr *t) {
  unsigned name = 0;
  RX_txr_inq_handle(t, &name);
  return name ? RXP_prl_get_texture_handle(name) : nullptr;
}

GLuint Bound2D(GlContext *gc) { return prl_cur_unit(gc)->bound_name[PRL_BIND_2D]; }

}  // namespace

TEST_F(ViewTest, TextureCreateDefineFreeCycle) {
  krv_test::CaptureStreams cap(false, true);
  RX_Txr *t = NewTexture(8, 8, 3);
  ASSERT_NE(t, nullptr);
  unsigned name = 0;
  ASSERT_EQ(RX_txr_inq_handle(t, &name), 0);
  EXPECT_NE(name, 0u) << "texture objects are on with GL_EXT_texture_object";
  // Nothing reaches GL before the definition.
  EXPECT_EQ(CountLog("tex_image"), 0);

  ASSERT_EQ(RX_txr_define(t), 0);
  // Mipmapped by default: gluBuild2DMipmaps downloads every level, 8 down to 1.
  EXPECT_EQ(CountLog("tex_image 0xde1 0 3 8x8"), 1);
  EXPECT_EQ(CountLog("tex_image 0xde1 3 3 1x1"), 1);
  TextureObject *obj = Object(t);
  ASSERT_NE(obj, nullptr);
  EXPECT_EQ(obj->min_filter, GLenum(GL_LINEAR_MIPMAP_LINEAR));
  EXPECT_EQ(obj->mag_filter, GLenum(GL_LINEAR));
  EXPECT_EQ(obj->wrap_s, GLenum(GL_REPEAT));
  EXPECT_EQ(Bound2D(gc), 0u) << "bind back to 0 after the definition";

  // Defined and unchanged: exactly once.
  PRL_rec_clear();
  EXPECT_EQ(RX_txr_define(t), 0);
  EXPECT_EQ(RX_txr_define_all(), 0);
  EXPECT_TRUE(PRL_rec_log().empty());

  // The list binds the object and enables texturing.
  GLuint list = 0;
  {
    // The display list is the one made at creation: calling it binds.
    ASSERT_EQ(RX_txr_set_current(t), 0);
    EXPECT_EQ(Bound2D(gc), name);
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    ASSERT_EQ(RX_txr_set_current(nullptr), 0);
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_EQ(Bound2D(gc), 0u);
  }
  (void)list;

  ASSERT_EQ(RX_txr_free(t), 0);
  EXPECT_FALSE(glIsTexture(name));
  int valid = 1;
  EXPECT_EQ(RX_txr_inq_valid(t, &valid), 0);
  EXPECT_EQ(valid, 0);
  EXPECT_EQ(RX_txr_define(t), -1);
  RX_Txr *first = reinterpret_cast<RX_Txr *>(1);
  RX_txr_inq_first(&first);
  EXPECT_EQ(first, nullptr);
}

TEST_F(ViewTest, TextureChangesRedefineOnlyWhenAValueChanges) {
  krv_test::CaptureStreams cap(false, true);
  RX_Txr *t = NewTexture(4, 4, 3);
  ASSERT_EQ(RX_txr_set_retain(t, 1), 0);
  ASSERT_EQ(RX_txr_define(t), 0);

  // The environment mode it already has: still up to date.
  PRL_rec_clear();
  EXPECT_EQ(RX_txr_set_env_mode(t, float(GL_MODULATE)), 0);
  EXPECT_EQ(RX_txr_define_all(), 0);
  EXPECT_EQ(CountLog("tex_image"), 0);

  // The first parameter set again, same value: it moves to the end, which
  // changes the order GL gets them in, so the texture is defined again.
  EXPECT_EQ(RXI_txr_set_param(t, GL_TEXTURE_WRAP_S, float(GL_REPEAT)), 0);
  EXPECT_EQ(RX_txr_define_all(), 0);
  EXPECT_EQ(CountLog("tex_image 0xde1 0"), 1);

  // The last parameter again with the same value: unchanged.
  PRL_rec_clear();
  EXPECT_EQ(RXI_txr_set_param(t, GL_TEXTURE_WRAP_S, float(GL_REPEAT)), 0);
  EXPECT_EQ(RX_txr_define_all(), 0);
  EXPECT_EQ(CountLog("tex_image"), 0);

  // A new value reaches the GL texture object.
  EXPECT_EQ(RXI_txr_set_param(t, GL_TEXTURE_WRAP_T, float(GL_CLAMP)), 0);
  EXPECT_EQ(RXI_txr_set_param(t, GL_TEXTURE_MAG_FILTER, float(GL_NEAREST)), 0);
  EXPECT_EQ(RX_txr_define(t), 0);
  EXPECT_EQ(Object(t)->wrap_t, GLenum(GL_CLAMP));
  EXPECT_EQ(Object(t)->mag_filter, GLenum(GL_NEAREST));

  // The environment mode reaches GL when the texture is made current; in
  // blend mode so does the environment colour (0, 0, 0, 1 by default).
  const float color[4] = {0.25f, 0.5f, 0.75f, 1.0f};
  RXI_txr_set_params(t, GL_TEXTURE_BORDER_COLOR, 4, color);
  EXPECT_EQ(RX_txr_set_env_mode(t, float(GL_DECAL)), 0);
  EXPECT_EQ(RX_txr_define(t), 0);
  EXPECT_EQ(RX_txr_set_current(t), 0);
  EXPECT_EQ(prl_cur_unit(gc)->env_mode, GLenum(GL_DECAL));
  EXPECT_FLOAT_EQ(Object(t)->border_color[2], 0.75f);
  glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, color);
  EXPECT_EQ(RX_txr_set_env_mode(t, float(GL_BLEND)), 0);
  EXPECT_EQ(RX_txr_define(t), 0);
  EXPECT_EQ(RX_txr_set_current(t), 0);
  EXPECT_FLOAT_EQ(prl_cur_unit(gc)->env_color[0], 0.0f);
  EXPECT_FLOAT_EQ(prl_cur_unit(gc)->env_color[3], 1.0f);
}

TEST_F(ViewTest, TextureMipmapsOffUsesPlainFiltersAndOneLevel) {
  Restart({{"RX_ENV_TEXTURE_MIP_MAP_STATE", "0"}});
  krv_test::CaptureStreams cap(false, true);
  RX_Txr *t = NewTexture(8, 8, 3);
  RXI_txr_set_param(t, GL_TEXTURE_MAG_FILTER, float(GL_NEAREST));
  ASSERT_EQ(RX_txr_define(t), 0);
  EXPECT_EQ(CountLog("tex_image"), 1);
  EXPECT_EQ(CountLog("tex_image 0xde1 0 3 8x8"), 1);
  EXPECT_EQ(Object(t)->min_filter, GLenum(GL_LINEAR));
  EXPECT_EQ(Object(t)->mag_filter, GLenum(GL_NEAREST));

  // Each mipmap filter maps to its plain form.
  struct Case {
    GLenum min, expect;
  } cases[] = {
      {GL_NEAREST_MIPMAP_NEAREST, GL_NEAREST},
      {GL_NEAREST_MIPMAP_LINEAR, GL_NEAREST},
      {GL_LINEAR_MIPMAP_NEAREST, GL_LINEAR},
      {GL_NEAREST, GL_NEAREST},
  };
  RX_txr_set_retain(t, 1);
  for (const Case &c : cases) {
    RXI_txr_set_param(t, GL_TEXTURE_MIN_FILTER, float(c.min));
    ASSERT_EQ(RX_txr_set_image(t, nullptr), -1);
    RX_Image im = MakeImage(8, 8, 3, Grey);
    RX_txr_set_image(t, &im);
    FreeImage(&im);
    PRL_rec_clear();
    ASSERT_EQ(RX_txr_define(t), 0);
    EXPECT_EQ(Object(t)->min_filter, c.expect) << std::hex << c.min;
    EXPECT_EQ(CountLog("tex_image"), 1);
  }
}

TEST_F(ViewTest, TextureWithoutObjectsKeepsTheImageInItsList) {
  Restart({{"RX_ENV_TEXTURE_OBJECT_EXT", "0"}});
  krv_test::CaptureStreams cap(false, true);
  RX_Txr *t = NewTexture(4, 4, 4);
  unsigned name = 7;
  RX_txr_inq_handle(t, &name);
  EXPECT_EQ(name, 0u);
  ASSERT_EQ(RX_txr_define(t), 0);
  // Compiled, not executed.
  EXPECT_EQ(CountLog("tex_image"), 0);
  PRL_rec_clear();
  ASSERT_EQ(RX_txr_set_current(t), 0);
  EXPECT_EQ(CountLog("tex_image 0xde1 0 4 4x4 0 0x1908"), 1);
  EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
  ASSERT_EQ(RX_txr_set_current(nullptr), 0);
  EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
}

TEST_F(ViewTest, TextureDetailSettings) {
  // Detail textures off: detail filters become GL_LINEAR, detail
  // parameters are ignored, sharpen always becomes GL_LINEAR.
  RX_Txr *t = NewTexture(4, 4, 3);
  RX_txr_set_retain(t, 1);
  krv_test::CaptureStreams cap(false, true);
  ASSERT_EQ(RX_txr_define(t), 0);
  EXPECT_EQ(RXI_txr_set_param(t, 0x809A, 2.0f), 0);
  EXPECT_EQ(RX_txr_define_all(), 0);
  PRL_rec_clear();
  EXPECT_EQ(RXI_txr_set_param(t, GL_TEXTURE_MAG_FILTER, float(0x8097)), 0);
  EXPECT_EQ(RX_txr_define(t), 0);
  EXPECT_EQ(Object(t)->mag_filter, GLenum(GL_LINEAR));
  // A detail-target texture is not defined at all.
  RX_Txr *d = NewTexture(4, 4, 1);
  EXPECT_EQ(RX_txr_set_target(d, 0, RX_TXR_DETAIL_TARGET), 0);
  PRL_rec_clear();
  EXPECT_EQ(RX_txr_define(d), 0);
  EXPECT_EQ(CountLog("tex_image"), 0);

  Restart({{"RX_ENV_SGIS_DETAIL_TEXTURE", "1"}});
  t = NewTexture(4, 4, 3);
  RX_txr_set_retain(t, 1);
  EXPECT_EQ(RXI_txr_set_param(t, GL_TEXTURE_MAG_FILTER, float(0x8097)), 0);
  const float func[4] = {0.0f, 0.0f, 4.0f, 1.0f};
  EXPECT_EQ(RX_txr_set_attr_array(t, 0, 4, func), 0);
  ASSERT_EQ(RX_txr_define(t), 0);
  EXPECT_EQ(Object(t)->mag_filter, GLenum(0x8097));
  float got[4] = {};
  glGetDetailTexFuncSGIS(GL_TEXTURE_2D, got);
  EXPECT_EQ(memcmp(got, func, sizeof func), 0);
  EXPECT_EQ(RXI_txr_set_param(t, GL_TEXTURE_MAG_FILTER, float(0x80AE)), 0);
  EXPECT_EQ(RX_txr_define(t), 0);

  // The detail texture goes to the detail target and is bound there.
  d = NewTexture(4, 4, 1);
  EXPECT_EQ(RX_txr_set_target(d, 0, RX_TXR_DETAIL_TARGET), 0);
  PRL_rec_clear();
  ASSERT_EQ(RX_txr_define(d), 0);
  EXPECT_EQ(CountLog("tex_image 0x8095 0 1 4x4"), 1);
  ASSERT_EQ(RX_txr_set_current_with_detail(t, d), 0);
  unsigned tn = 0, dn = 0;
  RX_txr_inq_handle(t, &tn);
  RX_txr_inq_handle(d, &dn);
  EXPECT_EQ(Bound2D(gc), tn);
  EXPECT_EQ(prl_cur_unit(gc)->bound_name[PRL_BIND_DETAIL], dn);
  ASSERT_EQ(RX_txr_set_current_with_detail(nullptr, nullptr), 0);
  EXPECT_EQ(Bound2D(gc), 0u);
  EXPECT_EQ(prl_cur_unit(gc)->bound_name[PRL_BIND_DETAIL], 0u);
}

TEST_F(ViewTest, TextureSystemSwitch) {
  krv_test::CaptureStreams cap(false, true);
  RX_Txr *t = NewTexture(4, 4, 3);
  ASSERT_EQ(RX_txr_define(t), 0);
  ASSERT_EQ(RX_txr_set_current(t), 0);
  EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));

  ASSERT_EQ(RX_txr_set_state_system(0), 0);
  EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
  EXPECT_EQ(view_test::Back().state_system, std::vector<int>{0});
  int on = 1;
  RX_txr_inq_state_system(&on);
  EXPECT_EQ(on, 0);
  // Off: making a texture current does nothing.
  ASSERT_EQ(RX_txr_set_current(t), 0);
  EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));

  ASSERT_EQ(RX_txr_set_state_system(1), 0);
  ASSERT_EQ(RX_txr_set_current(t), 0);
  EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
  // Through the system switch of the toolkit (selector 1).
  ASSERT_EQ(RX_sys_set_system_state(1, 0), 0);
  EXPECT_EQ(view_test::Back().state_system.back(), 0);
}

TEST_F(ViewTest, TextureDefinedWhileCurrentIsMadeCurrentAgain) {
  Restart({{"RX_ENV_TEXTURE_OBJECT_EXT", "0"}});
  RX_Txr *t = NewTexture(4, 4, 3);
  RX_txr_set_retain(t, 1);
  ASSERT_EQ(RX_txr_set_current(t), 0);
  glDisable(GL_TEXTURE_2D);
  PRL_rec_clear();
  ASSERT_EQ(RX_txr_define_all(), 0);
  // The new list was called: its image download ran and texturing is on.
  EXPECT_EQ(CountLog("tex_image 0xde1 0 3 4x4"), 1);
  EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
  // Only new or changed textures are defined.
  RX_Txr *u = NewTexture(2, 2, 1);
  PRL_rec_clear();
  ASSERT_EQ(RX_txr_set_current(nullptr), 0);
  ASSERT_EQ(RX_txr_define_all(), 0);
  EXPECT_EQ(CountLog("tex_image"), 0) << "compiled into u's list only";
  EXPECT_EQ(RX_txr_set_current_with_detail(u, t), 0) << "detail off: u alone";
  EXPECT_EQ(CountLog("tex_image 0xde1 0 1 2x2"), 1);
  EXPECT_EQ(CountLog("tex_image 0xde1 0 3 4x4"), 0);
}

TEST_F(ViewTest, TextureFreedWhileCurrentIsForgotten) {
  krv_test::CaptureStreams cap(false, true);
  RX_Txr *t = NewTexture(4, 4, 3);
  RX_Txr *u = NewTexture(4, 4, 3);
  ASSERT_EQ(RX_txr_define_all(), 0);
  ASSERT_EQ(RX_txr_set_current(t), 0);
  ASSERT_EQ(RX_txr_free(t), 0);
  // Redefining another texture must not touch the freed one.
  RXI_txr_set_param(u, GL_TEXTURE_WRAP_S, float(GL_CLAMP));
  RX_txr_set_retain(u, 1);
  EXPECT_EQ(RX_txr_set_current(t), -1);
  EXPECT_EQ(RX_txr_free(t), -1);
  EXPECT_EQ(RX_txr_free_all(), 0);
}

TEST_F(ViewTest, TextureBadHandlesAndArguments) {
  RX_Txr *t = NewTexture(4, 4, 3);
  RX_Mtl *m = nullptr;
  ASSERT_EQ(RX_mtl_create(&m), 0);
  RX_Txr *wrong = reinterpret_cast<RX_Txr *>(m);
  RX_Txr *odd = reinterpret_cast<RX_Txr *>(reinterpret_cast<char *>(t) + 2);
  for (RX_Txr *bad : {static_cast<RX_Txr *>(nullptr), wrong, odd}) {
    char name[256] = "x";
    EXPECT_EQ(RX_txr_set_name(bad, "a"), -1);
    EXPECT_EQ(RX_txr_inq_name(bad, name), -1);
    EXPECT_STREQ(name, "");
    char file[RX_TXR_PATH_MAX] = "x";
    EXPECT_EQ(RX_txr_inq_file(bad, file), -1);
    EXPECT_STREQ(file, "");
    int v = 9;
    EXPECT_EQ(RX_txr_inq_retain(bad, &v), -1);
    EXPECT_EQ(v, 0);
    EXPECT_EQ(RX_txr_inq_internal_format(bad, &v), -1);
    EXPECT_EQ(v, 4);
    EXPECT_EQ(RX_txr_inq_valid(bad, &v), 0);
    EXPECT_EQ(v, 0);
    unsigned h = 9;
    EXPECT_EQ(RX_txr_inq_handle(bad, &h), -1);
    EXPECT_EQ(h, 0u);
    v = 9;
    EXPECT_EQ(RX_txr_inq_transparency(bad, &v), -1);
    EXPECT_EQ(v, 0);
    RX_Txr *next = t;
    EXPECT_EQ(RX_txr_inq_next(bad, &next), -1);
    EXPECT_EQ(next, nullptr);
    EXPECT_EQ(RX_txr_define(bad), -1);
    EXPECT_EQ(RX_txr_free(bad), -1);
    EXPECT_EQ(RXI_txr_set_param(bad, GL_TEXTURE_WRAP_S, float(GL_CLAMP)), -1);
    EXPECT_EQ(RX_txr_set_env_mode(bad, float(GL_DECAL)), -1);
    RX_Image im{};
    im.size = int32_t(sizeof im);
    im.width = 5;
    EXPECT_EQ(RX_txr_inq_image(bad, &im), -1);
    EXPECT_EQ(im.width, 0);
    EXPECT_EQ(im.size, int32_t(sizeof im));
  }
  // A non-null handle that is not a texture.
  EXPECT_EQ(RX_txr_set_current(wrong), -1);
  EXPECT_EQ(RX_txr_set_current(odd), -1);

  // Refused arguments.
  EXPECT_EQ(RX_txr_set_name(t, nullptr), -1);
  EXPECT_EQ(RX_txr_set_target(t, 1, GL_TEXTURE_2D), -1);
  EXPECT_EQ(RX_txr_set_target(t, 0, GL_TEXTURE_1D), -1);
  EXPECT_EQ(RX_txr_set_attr_array(t, 3, 2, nullptr), -1);
  EXPECT_EQ(RX_txr_set_attr_array(t, 1, 2, nullptr), -1);
  EXPECT_EQ(RX_txr_set_attr_array(t, 1, 0, nullptr), 0);
  EXPECT_EQ(RXI_txr_set_params(t, GL_TEXTURE_MAG_FILTER, 0, nullptr), -1);
  float many[33] = {};
  EXPECT_EQ(RXI_txr_set_params(t, GL_TEXTURE_MAG_FILTER, 33, many), -1);
  RX_Image small{};
  small.size = 3;
  EXPECT_EQ(RX_txr_set_image(t, &small), -1);
  int f = 0;
  EXPECT_EQ(RX_txr_inq_format_table(0, &f), -1);
  EXPECT_EQ(f, 1);
  EXPECT_EQ(RX_txr_inq_format_table(5, &f), -1);
  EXPECT_EQ(f, 4);
  EXPECT_EQ(RX_txr_set_format_table(5, GL_RGB), -1);
  EXPECT_EQ(RX_txr_set_format_table(3, GL_RGB5), 0);
  EXPECT_EQ(RX_txr_inq_format_table(3, &f), 0);
  EXPECT_EQ(f, GL_RGB5);
  RX_txr_set_format_table(3, 3);
  RX_Txr *found = t;
  EXPECT_EQ(RX_txr_inq_by_name(nullptr, &found), -1);
  EXPECT_EQ(found, nullptr);
}

TEST_F(ViewTest, TextureNamesAndInternalFormat) {
  RX_Txr *t = NewTexture(4, 4, 3);
  std::string longname(300, 'n');
  ASSERT_EQ(RX_txr_set_name(t, longname.c_str()), 0);
  char name[256];
  RX_txr_inq_name(t, name);
  EXPECT_EQ(strlen(name), 254u);
  ASSERT_EQ(RX_txr_set_name(t, "Rock"), 0);
  RX_Txr *found = nullptr;
  EXPECT_EQ(RX_txr_inq_by_name("Rock", &found), 0);
  EXPECT_EQ(found, t);
  EXPECT_EQ(RX_txr_inq_by_name("rock", &found), 0);
  EXPECT_EQ(found, nullptr);

  // GL_EXT_texture is reported (as part of the extension string), so the
  // override reaches glTexImage2D.
  R_msg_set_verbosity(2);
  krv_test::CaptureStreams cap;
  ASSERT_EQ(RX_txr_set_internal_format(t, GL_RGB5), 0);
  int f = 0;
  RX_txr_inq_internal_format(t, &f);
  EXPECT_EQ(f, GL_RGB5);
  ASSERT_EQ(RX_txr_define(t), 0);
  EXPECT_EQ(CountLog("tex_image 0xde1 0 32848 4x4"), 1);
  cap.Stop();
  EXPECT_NE(cap.Out().find("Defining <texture> as \"Rock\" (4 x 4)"), std::string::npos) << cap.Out();
}
