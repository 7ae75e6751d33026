// Smoke: creation on the shared definition, emission at the density's rate
// under the frame clock, ageing and fading by the tables, the duration and
// its callback, the draw's GL state and statistics, copies and freeing.

#include <GL/gl.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "fx_support.h"
#include "plat_public.h"
#include "rx_smo_public.h"

namespace {

class Smoke : public FxTest {
 protected:
  void SetUp() override {
    FxTest::SetUp();
    PLAT_srand(7);
  }
  // The texture the smoke looks for, made from a small grey image.
  static RX_Txr *SmokeTexture() {
    RX_Image im{};
    im.size = int32_t(sizeof(RX_Image));
    im.width = im.height = 4;
    im.format = 4;
    im.byte_count = 64;
    std::vector<uint8_t> px(64, 128);
    im.pixels = px.data();
    RX_Txr *t = nullptr;
    RX_txr_create(&t);
    RX_txr_set_name(t, "RXU_SMOKE_TEXTURE");
    RX_txr_set_image(t, &im);
    return t;
  }
  static RX_Smo *Rec(RX_OBI *o) {
    RX_Smo *s = nullptr;
    RXU_smk_inq_record(o, &s);
    return s;
  }
  static int Puffs(RX_OBI *o) {
    int n = -1;
    RXU_smk_inq_puff_count(o, &n);
    return n;
  }
};

TEST_F(Smoke, CreatedOffOnTheSharedDefinitionWithTheDefaults) {
  RX_OBI *a = nullptr, *b = nullptr;
  ASSERT_EQ(RXU_smk_create(&a), 0);
  ASSERT_EQ(RXU_smk_create(&b), 0);
  EXPECT_EQ(a->definition, b->definition);
  char name[RX_NAME_SIZE];
  RX_obd_inq_name(a->definition, name);
  EXPECT_STREQ(name, "RXU_SMOKE_DEF");
  int state = -1, sort = 0;
  RX_obi_inq_state(a, &state);
  RX_obi_inq_sort_class(a, &sort);
  EXPECT_EQ(state, 0);
  EXPECT_EQ(sort, 10000);
  EXPECT_EQ(RXI_obi_is_tracked(a), 1);
  RX_Smo *s = Rec(a);
  ASSERT_NE(s, nullptr);
  void *user = nullptr;
  RX_obi_inq_user_data(a, nullptr, &user);
  EXPECT_EQ(user, s);
  EXPECT_EQ(s->mode, 2);
  EXPECT_FLOAT_EQ(s->life, 15.0f);
  EXPECT_FLOAT_EQ(s->density, 1.0f);
  EXPECT_EQ(s->size.count, 7);
  EXPECT_FLOAT_EQ(s->size.ages[7], 1e11f);
  EXPECT_FLOAT_EQ(s->size.values[7], 8.0f);
  EXPECT_FLOAT_EQ(s->colour.values[6 * 4 + 3], 0.0f);
  EXPECT_EQ(RXU_smk_free(a), 0);
  EXPECT_EQ(RXU_smk_free(a), -1);
  EXPECT_EQ(RX_obi_free(b), 0);  // any road frees the record's arrays
}

TEST_F(Smoke, DensitySetsThePuffRate) {
  struct Case {
    float density;
    int every;
  };
  for (Case c : {Case{1.0f, 11}, Case{0.0f, 61}, Case{0.5f, 36}}) {
    SCOPED_TRACE(c.density);
    SmokeTexture();
    RX_OBI *o = nullptr;
    RXU_smk_create(&o);
    RXU_smk_set_density(o, c.density);
    ASSERT_EQ(RXU_smk_start(o), 0);
    for (int i = 1; i < c.every; i++) Frame(0.02);
    EXPECT_EQ(Puffs(o), 0);
    Frame(0.02);
    EXPECT_EQ(Puffs(o), 1);
    for (int i = 0; i < c.every; i++) Frame(0.02);
    EXPECT_EQ(Puffs(o), 2);
    RXU_smk_free(o);
    RX_txr_free_all();
  }
}

TEST_F(Smoke, DurationEndsEmissionAndCallsBackOnce) {
  static int ends = 0;
  ends = 0;
  SmokeTexture();
  RX_OBI *o = nullptr;
  RXU_smk_create(&o);
  RXU_smk_set_duration(o, 0.5f);
  EXPECT_EQ(RXU_smk_set_callback(o, nullptr), -1);
  RXU_smk_set_callback(o, [](RX_OBI *, void *) {
    ends++;
    return 0;
  });
  RXU_smk_start(o);
  for (int i = 0; i < 20; i++) Frame(0.1);
  EXPECT_EQ(ends, 1);
  EXPECT_EQ(Puffs(o), 0);  // 5 frames of emission: none at one in 11
  RX_OBI *endless = nullptr;
  RXU_smk_create(&endless);
  RXU_smk_set_callback(endless, [](RX_OBI *, void *) {
    ends++;
    return 0;
  });
  RXU_smk_start(endless);
  for (int i = 0; i < 50; i++) Frame(1.0);
  EXPECT_EQ(ends, 1);
  EXPECT_EQ(Puffs(endless), 2);  // from frames 33 and 44; older ones have faded
}

TEST_F(Smoke, PuffsAgeByTheFrameTimeAndFadeOut) {
  SmokeTexture();
  RX_OBI *o = nullptr;
  RXU_smk_create(&o);
  RXU_smk_start(o);
  for (int i = 0; i < 11; i++) Frame(0.1);
  ASSERT_EQ(Puffs(o), 1);
  RX_Smo *s = Rec(o);
  EXPECT_FLOAT_EQ(s->first->age, 0.0f);
  Frame(20.0);  // an absurd frame time counts as 1/30 s
  EXPECT_NEAR(s->first->age, 1.0f / 30.0f, 1e-6f);
  Frame(0.5);
  EXPECT_NEAR(s->first->size, 1.0f + (0.5f + 1.0f / 30.0f) / 0.5f, 1e-4f);  // 1 to 2 over 0.5 s
  EXPECT_GT(s->first->offset[1], 0.0f);  // rising
  float box[6];
  int state = -1;
  RX_obi_inq_bound_cached(o, box, &state);
  EXPECT_LT(box[2], box[3]);
  // A colour whose alpha is 0.1 or less removes the puff at once.
  const float ages[1] = {0};
  const float rgba[4] = {1, 1, 1, 0.05f};
  ASSERT_EQ(RXU_smk_set_color_table(o, 1, ages, rgba), 0);
  s->first->colour_index = 0;
  Frame(0.1);
  EXPECT_EQ(Puffs(o), 0);
}

TEST_F(Smoke, SettersClampAndTablesKeepAGuardEntry) {
  RX_OBI *o = nullptr;
  RXU_smk_create(&o);
  RX_Smo *s = Rec(o);
  RXU_smk_set_density(o, -1.0f);
  EXPECT_EQ(s->density, 0.0f);
  RXU_smk_set_density(o, 3.0f);
  EXPECT_EQ(s->density, 1.0f);
  RXU_smk_set_duration(o, -2.0f);
  EXPECT_EQ(s->duration, 0.0f);
  RXU_smk_set_lifetime(o, -2.0f);
  EXPECT_EQ(s->life, 0.0f);
  const float ages[3] = {0, 1, 2};
  const float values[3] = {5, 6, 7};
  ASSERT_EQ(RXU_smk_set_size_table(o, 3, ages, values), 0);
  EXPECT_EQ(s->size.count, 3);
  EXPECT_FLOAT_EQ(s->size.ages[3], 1e11f);
  EXPECT_FLOAT_EQ(s->size.values[3], 7.0f);
  const float dirs[3] = {0, 3, 4};
  ASSERT_EQ(RXU_smk_set_direction_table(o, 1, ages, dirs), 0);
  EXPECT_FLOAT_EQ(s->direction.values[1], 0.6f);
  EXPECT_FLOAT_EQ(s->direction.values[5], 0.8f);
  // Refused tables leave the old one in place.
  EXPECT_EQ(RXU_smk_set_size_table(o, 3, ages, nullptr), -1);
  EXPECT_EQ(RXU_smk_set_size_table(o, 0, ages, values), -1);
  EXPECT_EQ(RXU_smk_set_size_table(o, RXU_SMK_TABLE_MAX + 1, ages, values), -1);
  EXPECT_EQ(s->size.count, 3);
  RX_OBI *plain = nullptr;
  RX_OBD *d = nullptr;
  RX_obd_create(&d);
  RX_obd_close(d);
  RX_obi_instance(d, &plain);
  EXPECT_EQ(RXU_smk_set_density(plain, 1), -1);
  EXPECT_EQ(RXU_smk_start(plain), -1);
  EXPECT_EQ(RXU_smk_init(plain), -1);
}

TEST_F(Smoke, MissingTextureFileIsReportedAndNotKept) {
  RX_OBI *o = nullptr;
  RXU_smk_create(&o);
  PLAT_env_set("RXU_ENV_SMOKE_TEXTURE", "no_such_smoke.rgb");
  krv_test::CaptureStreams cap;
  EXPECT_EQ(RXU_smk(Rec(o)), -1);
  cap.Stop();
  EXPECT_NE(cap.Err().find(
                "RXU_smk: warning: smoke default texture creation had problems: no_such_smoke.rgb"),
            std::string::npos);
  RX_Txr *t = nullptr;
  RX_txr_inq_by_name("RXU_SMOKE_TEXTURE", &t);
  EXPECT_EQ(t, nullptr);
  PLAT_env_set("RXU_ENV_SMOKE_TEXTURE", nullptr);
}

TEST_F(Smoke, DrawFacesTheViewerAndRestoresState) {
  SmokeTexture();
  RX_OBI *o = nullptr;
  RXU_smk_create(&o);
  RXU_smk_start(o);
  for (int i = 0; i < 23; i++) Frame(0.1);
  ASSERT_EQ(Puffs(o), 2);
  PRL_rec_clear();
  ASSERT_EQ(RXU_smk_draw(o, Rec(o)), 0);
  EXPECT_EQ(glIsEnabled(GL_LIGHTING), GL_FALSE);
  EXPECT_EQ(glIsEnabled(GL_TEXTURE_2D), GL_FALSE);
  GLboolean mask = GL_FALSE;
  glGetBooleanv(GL_DEPTH_WRITEMASK, &mask);
  EXPECT_EQ(mask, GL_TRUE);
  int quads = 0, vertices = 0;
  RX_obi_inq_count(o, 5, &quads);
  RX_obi_inq_count(o, 9, &vertices);
  EXPECT_EQ(quads, 2);
  EXPECT_EQ(vertices, 8);
  // Copies get their own puffs; freeing both frees each once.
  RX_OBI *copy = nullptr;
  ASSERT_EQ(RX_obi_copy(o, &copy), 0);
  EXPECT_EQ(Puffs(copy), 2);
  EXPECT_NE(Rec(copy)->first, Rec(o)->first);
  void *user = nullptr;
  RX_obi_inq_user_data(copy, nullptr, &user);
  EXPECT_EQ(user, Rec(copy));
  RXU_smk_free(copy);
  RXU_smk_free(o);
}

// Seventy puffs draw in batches of at most 33 quads, each puff's colour as
// its ambient material, its alpha in the diffuse; the state comes back.
TEST_F(Smoke, PuffsDrawInBatchesOf33WithTheirMaterial) {
  SmokeTexture();
  RX_OBI *o = nullptr;
  RXU_smk_create(&o);
  RXU_smk_set_lifetime(o, 1000.0f);
  RXU_smk_start(o);
  for (int i = 0; i < 5000 && Puffs(o) < 70; i++) Frame(0.02);
  ASSERT_EQ(Puffs(o), 70);
  PRL_rec_clear();
  ASSERT_EQ(RXU_smk_draw(o, Rec(o)), 0);
  // 33 + 33 + 4 quads, two triangles each.
  const std::vector<PrlRecBlock> &blocks = PRL_rec_blocks();
  ASSERT_EQ(blocks.size(), 3u);
  const int faces[3] = {66, 66, 8};
  for (size_t b = 0; b < 3; b++) {
    SCOPED_TRACE(b);
    const PrlRecBlock &k = blocks[b];
    EXPECT_EQ(k.header.face_count, faces[b]);
    ASSERT_GE(k.header.off_diffuse, 0);
    ASSERT_GE(k.header.off_ambient, 0);
    ASSERT_GE(k.header.off_tex, 0);
    for (int v = 0; v < k.header.vertex_count; v++) {
      const float *p = k.vertices.data() + v * k.header.stride;
      const float *diffuse = p + k.header.off_diffuse;
      EXPECT_EQ(diffuse[0], 0.0f);
      EXPECT_EQ(diffuse[1], 0.0f);
      EXPECT_EQ(diffuse[2], 0.0f);
      EXPECT_GT(diffuse[3], 0.1f);  // fainter puffs are not drawn
    }
  }
  // The state the draw changed comes back.
  EXPECT_EQ(glIsEnabled(GL_CULL_FACE), GL_TRUE);
  EXPECT_EQ(glIsEnabled(GL_LIGHTING), GL_FALSE);
  GLboolean mask = GL_FALSE;
  glGetBooleanv(GL_DEPTH_WRITEMASK, &mask);
  EXPECT_EQ(mask, GL_TRUE);
  int quads = 0;
  RX_obi_inq_count(o, 5, &quads);
  EXPECT_EQ(quads, 70);
  RXU_smk_free(o);
}

// A thousand smokes, freed by each road: RXU_smk_free, RX_obi_free and the
// shutdown's free of every instance. LeakSanitizer checks that their puffs
// and tables go with them.
TEST_F(Smoke, AThousandSmokesAreFreedByEveryRoad) {
  SmokeTexture();
  std::vector<RX_OBI *> smokes(1000);
  for (RX_OBI *&o : smokes) {
    ASSERT_EQ(RXU_smk_create(&o), 0);
    RXU_smk_start(o);
  }
  for (int i = 0; i < 12; i++) Frame(0.1);
  EXPECT_GT(Puffs(smokes[0]), 0);
  for (size_t i = 0; i < smokes.size(); i++) {
    if (i % 3 == 0) {
      EXPECT_EQ(RXU_smk_free(smokes[i]), 0);
    } else if (i % 3 == 1) {
      EXPECT_EQ(RX_obi_free(smokes[i]), 0);
    }
  }
  // The rest go with the shutdown (TearDown frees every instance).
}

// A smoke whose source instance is freed keeps its puffs and goes on where
// the source was last seen.
TEST_F(Smoke, AGoneSourceLeavesTheSmokeWhereItWas) {
  SmokeTexture();
  RX_OBD *d = nullptr;
  RX_obd_create(&d);
  RX_obd_close(d);
  RX_OBI *source = nullptr;
  RX_obi_instance(d, &source);
  RX_obi_set_position(source, 5, 6, 7);
  RX_OBI *o = nullptr;
  RXU_smk_create(&o);
  RXU_smk_set_source(o, source);
  RXU_smk_start(o);
  for (int i = 0; i < 12; i++) Frame(0.1);
  float before[3] = {};
  RX_obi_inq_position(o, before);
  EXPECT_FLOAT_EQ(before[0], 5.0f);
  int puffs = Puffs(o);
  EXPECT_GT(puffs, 0);
  RX_obi_free(source);
  for (int i = 0; i < 12; i++) Frame(0.1);  // no read of the freed source
  float after[3] = {};
  RX_obi_inq_position(o, after);
  EXPECT_FLOAT_EQ(after[0], 5.0f);
  EXPECT_GT(Puffs(o), 0);
  RXU_smk_free(o);
}

}  // namespace
