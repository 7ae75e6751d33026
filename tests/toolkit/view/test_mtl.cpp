// Materials: definitions reaching GL through their display lists, lazy
// redefinition, the current material, names and bad handles.

#include <cstring>

#include "view_test_support.h"

namespace {

// Checks materials by what their display lists do to GL. A material's values are compiled into a
// list by RX_mtl_define or RX_mtl_define_all, and RX_mtl_set_current calls the list. Tests of the
// values therefore define the material, overwrite GL's own with ScrambleMaterial, make the
// material current and read GL back. Scrambling has to come between defining and making current,
// or old GL state could pass for the list's work. The rest covers the current material, names,
// list order and refused handles.
void ExpectMaterial(GLenum pname, const float *expect) {
  float got[4] = {};
  glGetMaterialfv(GL_FRONT, pname, got);
  for (int i = 0; i < 4; i++) EXPECT_FLOAT_EQ(got[i], expect[i]) << std::hex << pname << " " << i;
}

// Puts GL's material somewhere else, so that calling a list shows what it holds.
void ScrambleMaterial() {
  // The alpha of 0.0625 differs from the 1 that the tests expect, so a colour the list fails to
  // set always shows.
  const float junk[4] = {0.5f, 0.25f, 0.125f, 0.0625f};
  glMaterialfv(GL_FRONT, GL_AMBIENT, junk);
  glMaterialfv(GL_FRONT, GL_DIFFUSE, junk);
  glMaterialfv(GL_FRONT, GL_SPECULAR, junk);
  glMaterialfv(GL_FRONT, GL_EMISSION, junk);
  glMaterialf(GL_FRONT, GL_SHININESS, 3.0f);
}

}  // namespace

TEST_F(ViewTest, MaterialDefineReachesGL) {
  RX_Mtl *m = nullptr;
  ASSERT_EQ(RX_mtl_create(&m), 0);
  ASSERT_EQ(RX_mtl_define(m), 0);
  ScrambleMaterial();
  ASSERT_EQ(RX_mtl_set_current(m), 0);
  // These are also GL's initial material values, so without the scramble an empty list would pass
  // these checks.
  const float ambient[4] = {0.2f, 0.2f, 0.2f, 1.0f};
  const float diffuse[4] = {0.8f, 0.8f, 0.8f, 1.0f};
  const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
  ExpectMaterial(GL_AMBIENT, ambient);
  ExpectMaterial(GL_DIFFUSE, diffuse);
  ExpectMaterial(GL_SPECULAR, black);
  ExpectMaterial(GL_EMISSION, black);
  float shininess = -1;
  glGetMaterialfv(GL_FRONT, GL_SHININESS, &shininess);
  EXPECT_FLOAT_EQ(shininess, 0.0f);

  // Ambient equal to diffuse: one GL_AMBIENT_AND_DIFFUSE sets both.
  const float red[4] = {1.0f, 0.0f, 0.0f, 1.0f};
  const float glow[4] = {0.0f, 0.5f, 0.0f, 1.0f};
  ASSERT_EQ(RX_mtl_set_ambient(m, red), 0);
  ASSERT_EQ(RX_mtl_set_diffuse(m, red), 0);
  ASSERT_EQ(RX_mtl_set_emission(m, glow), 0);
  ASSERT_EQ(RX_mtl_set_specular(m, glow), 0);
  ASSERT_EQ(RX_mtl_set_shininess(m, 12.5f), 0);
  // Picks up the material because its colours changed since the first define; without this step
  // the list would still set the old values.
  ASSERT_EQ(RX_mtl_define_all(), 0);
  ScrambleMaterial();
  ASSERT_EQ(RX_mtl_set_current(m), 0);
  ExpectMaterial(GL_AMBIENT, red);
  ExpectMaterial(GL_DIFFUSE, red);
  ExpectMaterial(GL_EMISSION, glow);
  ExpectMaterial(GL_SPECULAR, glow);
  glGetMaterialfv(GL_FRONT, GL_SHININESS, &shininess);
  EXPECT_FLOAT_EQ(shininess, 12.5f);
}

TEST_F(ViewTest, MaterialRedefinedOnlyAfterAColourChange) {
  RX_Mtl *m = nullptr;
  ASSERT_EQ(RX_mtl_create(&m), 0);
  ASSERT_EQ(RX_mtl_define_all(), 0);
  // The face alone does not mark the material changed: the list still
  // holds the front material.
  ASSERT_EQ(RX_mtl_set_face(m, GL_BACK), 0);
  ASSERT_EQ(RX_mtl_define_all(), 0);
  ScrambleMaterial();
  // Had the list been rebuilt for the back face, the front would still hold the scrambled diffuse
  // and the check below would fail.
  RX_mtl_set_current(m);
  const float diffuse[4] = {0.8f, 0.8f, 0.8f, 1.0f};
  ExpectMaterial(GL_DIFFUSE, diffuse);
  // A colour does; the back face is then what the list sets.
  const float blue[4] = {0.0f, 0.0f, 1.0f, 1.0f};
  ASSERT_EQ(RX_mtl_set_diffuse(m, blue), 0);
  ASSERT_EQ(RX_mtl_define_all(), 0);
  ScrambleMaterial();
  RX_mtl_set_current(m);
  float back[4];
  // Read directly, since ExpectMaterial looks only at GL_FRONT.
  glGetMaterialfv(GL_BACK, GL_DIFFUSE, back);
  EXPECT_FLOAT_EQ(back[2], 1.0f);
  unsigned face = 0;
  RX_mtl_inq_face(m, &face);
  EXPECT_EQ(face, unsigned(GL_BACK));
  EXPECT_EQ(RX_mtl_set_face(m, GL_FRONT_AND_BACK), 0);
  // GL_LEFT names a colour buffer in GL, not a polygon face, and is refused.
  EXPECT_EQ(RX_mtl_set_face(m, GL_LEFT), -1);
}

TEST_F(ViewTest, MaterialCurrent) {
  RX_Mtl *m = nullptr;
  ASSERT_EQ(RX_mtl_create(&m), 0);
  RX_mtl_define(m);
  ASSERT_EQ(RX_mtl_set_current(m), 0);
  RX_Mtl *cur = nullptr;
  RX_mtl_inq_current(&cur);
  EXPECT_EQ(cur, m);
  // Defining the current material leaves none current.
  const float c[4] = {0.1f, 0.2f, 0.3f, 1.0f};
  RX_mtl_set_ambient(m, c);
  // Code that redefines a material in use must make it current again afterwards, as the test does
  // below.
  ASSERT_EQ(RX_mtl_define(m), 0);
  RX_mtl_inq_current(&cur);
  EXPECT_EQ(cur, nullptr);
  // Made current first, so that the null call has something to clear.
  RX_mtl_set_current(m);
  ASSERT_EQ(RX_mtl_set_current(nullptr), 0);
  RX_mtl_inq_current(&cur);
  EXPECT_EQ(cur, nullptr);
  // Freeing the current material forgets it.
  RX_mtl_set_current(m);
  ASSERT_EQ(RX_mtl_free(m), 0);
  RX_mtl_inq_current(&cur);
  EXPECT_EQ(cur, nullptr);
}

TEST_F(ViewTest, MaterialNamesListAndFree) {
  RX_Mtl *a = nullptr, *b = nullptr;
  ASSERT_EQ(RX_mtl_create(&a), 0);
  ASSERT_EQ(RX_mtl_create(&b), 0);
  std::string longname(300, 'q');
  ASSERT_EQ(RX_mtl_set_name(a, "short"), 0);
  ASSERT_EQ(RX_mtl_set_name(a, longname.c_str()), 0);  // grows
  ASSERT_EQ(RX_mtl_set_name(b, "steel"), 0);
  char name[256];
  ASSERT_EQ(RX_mtl_inq_name(a, name), 0);
  // The whole name is longer than the inquiry gives back: it is cut to 255 characters, which fit
  // name with the terminator.
  EXPECT_EQ(std::string(name), longname.substr(0, 255));
  RX_Mtl *found = nullptr;
  EXPECT_EQ(RX_mtl_inq_by_name("steel", &found), 0);
  EXPECT_EQ(found, b);
  // Names are compared with case. No match returns 0 and clears found, which still pointed to b.
  EXPECT_EQ(RX_mtl_inq_by_name("Steel", &found), 0);
  EXPECT_EQ(found, nullptr);
  RX_Mtl *first = nullptr, *next = nullptr;
  RX_mtl_inq_first(&first);
  RX_mtl_inq_next(first, &next);
  // The list runs in creation order, a before b.
  EXPECT_EQ(first, a);
  EXPECT_EQ(next, b);

  // Defined first, so the free is tried on a material that already has a list.
  RX_mtl_define(b);
  ASSERT_EQ(RX_mtl_free(b), 0);
  EXPECT_EQ(RX_mtl_free(b), -1);
  EXPECT_EQ(RX_mtl_define(b), -1);
  // Freeing b also unlinks it, which makes a the last entry.
  RX_mtl_inq_next(a, &next);
  EXPECT_EQ(next, nullptr);
  EXPECT_EQ(RX_mtl_free_all(), 0);
  RX_mtl_inq_first(&first);
  EXPECT_EQ(first, nullptr);
}

TEST_F(ViewTest, MaterialBadHandles) {
  RX_Mtl *m = nullptr;
  ASSERT_EQ(RX_mtl_create(&m), 0);
  RX_Lsr *l = nullptr;
  ASSERT_EQ(RX_lsr_create(&l), 0);
  RX_Mtl *wrong = reinterpret_cast<RX_Mtl *>(l);
  for (RX_Mtl *bad : {static_cast<RX_Mtl *>(nullptr), wrong}) {
    float s = 5.0f;
    EXPECT_EQ(RX_mtl_inq_shininess(bad, &s), -1);
    EXPECT_FLOAT_EQ(s, -1.0f);
    float c[4] = {9, 9, 9, 9};
    EXPECT_EQ(RX_mtl_inq_diffuse(bad, c), -1);
    // Colour inquiries differ between modules: a bad material leaves the array alone, while a bad
    // light zeroes it.
    EXPECT_FLOAT_EQ(c[0], 9.0f) << "left untouched";
    unsigned face = 0;
    EXPECT_EQ(RX_mtl_inq_face(bad, &face), -1);
    // The fallback is a usable face, GL_FRONT, not 0.
    EXPECT_EQ(face, unsigned(GL_FRONT));
    EXPECT_EQ(RX_mtl_set_diffuse(bad, c), -1);
    EXPECT_EQ(RX_mtl_set_shininess(bad, 1.0f), -1);
    EXPECT_EQ(RX_mtl_define(bad), -1);
    RX_Mtl *next = m;
    EXPECT_EQ(RX_mtl_inq_next(bad, &next), -1);
    EXPECT_EQ(next, nullptr);
    char name[256] = "x";
    EXPECT_EQ(RX_mtl_inq_name(bad, name), -1);
    EXPECT_STREQ(name, "");
  }
  // Only the wrong type is tried, outside the loop, because null is a valid argument here and
  // means no current material.
  EXPECT_EQ(RX_mtl_set_current(wrong), -1);
  EXPECT_EQ(RX_mtl_set_ambient(m, nullptr), -1);
  EXPECT_EQ(RX_mtl_set_name(m, nullptr), -1);
  // Preset to a live material so that the null read afterwards shows the failed search cleared it.
  RX_Mtl *found = m;
  EXPECT_EQ(RX_mtl_inq_by_name(nullptr, &found), -1);
  EXPECT_EQ(found, nullptr);
}
