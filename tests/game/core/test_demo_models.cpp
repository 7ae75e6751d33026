// The demo tree's shared models: the common load imports every one with
// the parts the game looks up in it, OpenSceneGraph's reader finds the same
// part names in each file, and the unload leaves none of it behind (the
// leak checker covers what the toolkit's own shutdown would hide).

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "dd_public.h"
#include "fe_3df.h"
#include "fe_anis.h"
#include "fe_fx_public.h"
#include "g_t97.h"
#include "glide.h"
#include "plat_public.h"
#include "r_public.h"
#include "rx_txr_public.h"
#include "game_start_public.h"
#include "game_test_support.h"
#include "krv_oracle.h"
#include "krv_testing.h"
#include "lvl_public.h"
#include "rx_db_public.h"
#include "rx_mtl_public.h"

namespace {

struct Model {
  const char *definition;
  const char *file;
  std::vector<const char *> parts;       // looked up in the definition
  std::vector<const char *> file_parts;  // besides those, only in the file
};

// The parts are the ones the game's units, weapons and HUD look up.
const std::vector<Model> &Models() {
  static const std::vector<Model> models = {
      {"MISSILE", "misl.flt", {}, {}},
      {"BULET", "bul.flt", {}, {}},
      {"MFB", "mfb.flt", {"spin", "mfb", "mfbrev"}, {}},
      {"TANK", "tank.flt", {"trt", "barrel"}, {}},
      {"F22", "f22.flt", {}, {}},
      {"HELI", "heli.flt", {"hblade"}, {}},
      // The far model left the detailed one for the two-level definition.
      {"PATRIOT", "patr.flt", {"box"}, {}},
      {"PATRMISL", "patrmisl.flt", {}, {}},
      {"PARABOLA", "parab.flt", {"xrot", "yrot"}, {}},
      {"KORVATE", "6misl.flt", {"topbase", "top", "topholes", "mov2"}, {"box"}},
      {"VEHICLEA", "racep.flt", {}, {}},
      {"PLAYER", "racep.flt", {}, {}},
      {"BURN", "burn.flt", {}, {}},
      {"NEW_HUD3D", "hud.flt",
       {"compass", "n", "e", "s", "w", "cross", "cross2", "left", "right", "speed", "throt",
        "misc"},
       {}},
      {"PORTALS", "portals.flt", {}, {}},
      {"SPLSMALL", "splsmall.flt", {}, {}},
      {"VEA_LASER", "laserpov.flt", {}, {}},
  };
  return models;
}

RX_OBD *Find(const char *name) {
  RX_OBD *d = nullptr;
  RX_obd_inq_by_name(name, &d);
  return d;
}

// A definition draws something when it or a part below it counted faces
// at the import.
bool HasContent(RX_OBD *d) {
  if (!d) return false;
  for (int k = 0; k < RX_COUNT_KINDS; k++)
    if (d->own_counts[k] > 0) return true;
  for (RX_OBD *c = d->child; c; c = c->next)
    if (HasContent(c)) return true;
  return false;
}

// The names of every definition and texture the toolkit holds.
std::set<std::string> Held() {
  std::set<std::string> out;
  RX_OBD *d = nullptr;
  for (RX_obd_inq_first(&d); d; RX_obd_inq_next(d, &d)) out.insert(std::string("obd ") + d->name);
  RX_Txr *t = nullptr;
  for (RX_txr_inq_first(&t); t; RX_txr_inq_next(t, &t)) {
    char name[RX_NAME_SIZE + 1] = {};
    RX_txr_inq_name(t, name);
    out.insert(std::string("txr ") + name);
  }
  return out;
}

class DemoModels : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(getcwd(cwd_, sizeof cwd_), cwd_);
    dir_ = root_.File("data");
    krv_test::CaptureStreams quiet;
    ASSERT_EQ(DD_write_tree(dir_.c_str()), 0);
  }
  void TearDown() override { EXPECT_EQ(chdir(cwd_), 0); }
  krv_test::ScratchDir root_;
  std::string dir_;
  char cwd_[4096];
};

// Every model the common load imports exists with its parts, no import is
// reported as failed, and the unload frees every definition it made.
TEST_F(DemoModels, CommonLoadImportsEveryModelWithItsParts) {
  game_test::StartToolkit();
  ASSERT_EQ(chdir((dir_ + "/run").c_str()), 0);
  const std::set<std::string> before = Held();
  krv_test::CaptureStreams cap;
  ASSERT_EQ(LoadCommonJunk(), 1);
  cap.Stop();
  EXPECT_EQ(cap.Err().find("could not"), std::string::npos) << cap.Err();
  EXPECT_EQ(cap.Err().find("is missing"), std::string::npos) << cap.Err();
  EXPECT_EQ(cap.Err().find("has no part"), std::string::npos) << cap.Err();
  for (const Model &m : Models()) {
    RX_OBD *d = Find(m.definition);
    ASSERT_NE(d, nullptr) << m.definition;
    EXPECT_TRUE(HasContent(d)) << m.definition;
    for (const char *p : m.parts) {
      RX_OBD *child = nullptr;
      std::string path = std::string(".../") + p;
      RX_obd_find_child(d, path.c_str(), &child);
      EXPECT_NE(child, nullptr) << m.definition << " " << path;
    }
  }
  EXPECT_FALSE(HasContent(Find("TRL")));  // the empty trail holds nothing
  // The units' two levels: the detailed model near, the box far.
  struct Lod {
    const char *name, *high, *far_name;
    float near_distance;
  };
  for (const Lod &l : {Lod{"PATRIOT", "PATRIOT_HIGH", "box", 17000},
                       Lod{"KORVATE", "KORVATE_HIGH", "mov2", 15000}}) {
    RX_OBD *high = Find(l.name)->child;
    ASSERT_NE(high, nullptr) << l.name;
    ASSERT_NE(high->next, nullptr) << l.name;
    EXPECT_STREQ(high->name, l.high);
    EXPECT_STREQ(high->next->name, l.far_name);
    EXPECT_FLOAT_EQ(high->lod_far, l.near_distance);
    EXPECT_TRUE(HasContent(high->next)) << l.name << ": the far model has its faces";
  }
  // The HUD's lit parts name their materials after the model.
  RX_Mtl *mtl = nullptr;
  RX_mtl_inq_by_name("NEW_HUD3D/0", &mtl);
  EXPECT_NE(mtl, nullptr);

  krv_test::CaptureStreams quiet;
  UnloadCommonJunk();
  quiet.Stop();
  for (const Model &m : Models()) EXPECT_EQ(Find(m.definition), nullptr) << m.definition;
  for (const char *name : {"PATRIOT_HIGH", "KORVATE_HIGH", "TRL"})
    EXPECT_EQ(Find(name), nullptr) << name;
  // Nothing the load made is left but the bank's textures and the
  // materials, which stay the common ones until the toolkit shuts down (and
  // the leak checker sees that shutdown).
  std::set<std::string> after = Held();
  const std::set<std::string> common = {"txr checker", "txr ramp",   "txr camo",  "txr FSM000",
                                        "txr TRACER",  "txr SCORCH", "txr FLAME", "txr BEAM"};
  for (const std::string &name : after)
    EXPECT_TRUE(before.count(name) || common.count(name)) << name << " remains";
  game_test::StopToolkit();
}

// The player's racer lies below the driver's eye with its nose ahead (the
// game's forward is -z) and its canopy and tail fin behind him, so nothing
// of it stands in the view ahead (the canopy, a hand below the eye, covered
// the bottom of the view when it reached ahead).
TEST_F(DemoModels, TheRacersNoseIsAheadAndItsFinBehindTheDriver) {
  game_test::StartToolkit();
  ASSERT_EQ(chdir((dir_ + "/run").c_str()), 0);
  {
    krv_test::CaptureStreams quiet;
    ASSERT_EQ(LoadCommonJunk(), 1);
  }
  RX_OBI *racer = nullptr;
  ASSERT_EQ(RX_obi_instance_by_name("PLAYER", &racer), 0);
  struct Part {
    const char *path;
    bool ahead;  // reaches ahead of the eye, else lies wholly behind it
  };
  for (const Part &p : {Part{".../hull", true}, Part{".../canopy", false}, Part{".../fin", false}}) {
    RX_OBI *part = nullptr;
    ASSERT_EQ(RX_obi_find_child(racer, p.path, &part), 0) << p.path;
    float box[6];
    int state = -1;
    ASSERT_EQ(RX_obi_inq_bound(part, box, &state), 0) << p.path;
    ASSERT_EQ(state, RX_BOUND_VALID) << p.path;
    if (p.ahead) {
      EXPECT_LT(box[4], 0.0f) << p.path;
      EXPECT_LT(box[3], 0.0f) << p.path << ": below the eye";
    } else {
      EXPECT_GT(box[4], 0.0f) << p.path;
    }
  }
  RX_obi_free(racer);
  {
    krv_test::CaptureStreams quiet;
    UnloadCommonJunk();
  }
  game_test::StopToolkit();
}

int fsm_uploads;
int CountFsmUpload(const char *texture, const GrTexInfo *) {
  fsm_uploads += std::string(texture) == "FSM000";
  return 0;
}

// The big explosion loads with the common data, plays its twelve frames
// into its texture at 30 a second facing the player, and switches itself
// off at the end.
TEST_F(DemoModels, BigExplosionPlaysItsFramesAndGoesOff) {
  game_test::StartToolkit();
  ASSERT_EQ(chdir((dir_ + "/run").c_str()), 0);
  RX_scn_create(&MainScene);
  {
    krv_test::CaptureStreams cap;
    ASSERT_EQ(LoadCommonJunk(), 1);
    cap.Stop();
    EXPECT_EQ(cap.Err().find("fsm"), std::string::npos) << cap.Err();
    EXPECT_EQ(cap.Out().find("Error loading anis"), std::string::npos) << cap.Out();
  }
  EXPECT_TRUE(HasContent(Find("FSM")));
  FE_test_anis_upload(CountFsmUpload);
  fsm_uploads = 0;
  GameClock = 100.0f;
  EXPECT_EQ(FsmExplosionIdle(), 1);
  const float at[3] = {1000, 0, 0};
  EXPECT_EQ(StartFsmExplosion(at), 1);
  EXPECT_EQ(StartFsmExplosion(at), 0);  // already showing
  EXPECT_EQ(FsmExplosionIdle(), 0);
  int ticks = 0;
  while (!FsmExplosionIdle() && ticks < 100) {
    GameClock += 1.0f / 60.0f;
    UpdateFsmExplosion();
    ticks++;
  }
  EXPECT_EQ(fsm_uploads, DD_FSM_FRAMES);
  EXPECT_NEAR(ticks, 2 * DD_FSM_FRAMES, 2);
  FE_test_anis_upload(nullptr);
  krv_test::CaptureStreams quiet;
  UnloadCommonJunk();
  RX_scn_free(MainScene);
  MainScene = nullptr;
  GameClock = 0.0f;
  game_test::StopToolkit();
}

// The nuke's blast billboard is made from the part "0" of its model, which
// the nuke's load brings in.
TEST_F(DemoModels, TheNukesBlastBillboardIsMadeFromItsModel) {
  game_test::StartToolkit();
  ASSERT_EQ(chdir((dir_ + "/run").c_str()), 0);
  RX_scn_create(&MainScene);
  const float at[3] = {0, 500, -3000};
  EXPECT_EQ(SpawnBlastAt("NUKE_TEX/0", at, 6.0f, 0.8f, 0.2f), 0);
  krv_test::CaptureStreams cap;
  LoadNuke();
  cap.Stop();
  ASSERT_NE(Find("NUKE_TEX"), nullptr) << cap.Err() << cap.Out();
  EXPECT_EQ(SpawnBlastAt("NUKE_TEX/0", at, 6.0f, 0.8f, 0.2f), 1);
  RX_OBI *o = nullptr;
  int blasts = 0;
  for (RX_scn_inq_first_object(MainScene, &o); o; RX_scn_inq_next_object(MainScene, o, &o)) {
    RX_ObiCallbackFn fn = nullptr;
    RX_obi_inq_callback(o, &fn);
    blasts += fn == BlastTimerCallback;
  }
  EXPECT_EQ(blasts, 1);
  krv_test::CaptureStreams quiet;
  ResetLevelScene();
  UnloadNuke();
  RX_scn_free(MainScene);
  MainScene = nullptr;
  game_test::StopToolkit();
}

// The countdown's digits: dig000.3df reads back as digit 0, and DIG.t97
// holds the four digits in order, each frame's texels as drawn.
TEST_F(DemoModels, CountdownDigitsReadBackAsDrawn) {
  TdfInfo info{};
  ASSERT_EQ(Read3dfFile((dir_ + "/junk/dig000.3df").c_str(), &info), 0);
  std::vector<uint8_t> zero;
  DD_digit_frame(0, &zero);
  EXPECT_EQ(info.header.width, uint32_t(DD_EFFECT_SIZE));
  EXPECT_EQ(info.header.format, GR_TEXFMT_ARGB_4444);
  ASSERT_EQ(info.mem_required, zero.size());
  EXPECT_EQ(std::vector<uint8_t>(static_cast<uint8_t *>(info.data),
                                 static_cast<uint8_t *>(info.data) + zero.size()),
            zero);
  R_free(info.data);
  AnisRecord *r = nullptr;
  krv_test::CaptureStreams quiet;
  AnisLoad(&r, "CNTDOWN", (dir_ + "/junk/DIG.t97").c_str());
  quiet.Stop();
  ASSERT_NE(r, nullptr);
  ASSERT_EQ(r->frames_stored, DD_DIGITS);
  std::vector<uint8_t> before;
  for (int d = 0; d < DD_DIGITS; d++) {
    std::vector<uint8_t> want;
    DD_digit_frame(d, &want);
    EXPECT_EQ(std::vector<uint8_t>(r->frames[d], r->frames[d] + want.size()), want) << d;
    EXPECT_NE(want, before) << d;
    before = want;
  }
  AnisFree(r);
}

std::string MissingOsgconv() {
  return std::system("command -v osgconv >/dev/null 2>&1") == 0 ? "" : "osgconv is not installed";
}

// OpenSceneGraph's OpenFlight reader finds the same part names in each
// file the builder wrote.
TEST_F(DemoModels, OsgconvFindsThePartNames) {
  KRV_REQUIRE_ORACLE(MissingOsgconv());
  std::set<std::string> files;
  for (const Model &m : Models()) {
    if (!files.insert(m.file).second) continue;
    std::string out = root_.File(std::string(m.file) + ".osgt");
    std::string cmd = "cd '" + dir_ + "/junk' && osgconv '" + m.file + "' '" + out +
                      "' >/dev/null 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    std::string text = krv_test::ReadFile(out);
    ASSERT_FALSE(text.empty()) << m.file;
    std::vector<const char *> all = m.parts;
    all.insert(all.end(), m.file_parts.begin(), m.file_parts.end());
    for (const char *p : all)
      EXPECT_NE(text.find(std::string("Name \"") + p + "\""), std::string::npos)
          << m.file << " " << p;
  }
}

// The builder's table and the load's list agree: every model file the
// builder writes is one the load imports; the same run writes the same
// bytes.
TEST_F(DemoModels, EveryWrittenFileIsImportedAndTheSameEachRun) {
  std::set<std::string> imported;
  for (const Model &m : Models()) imported.insert(m.file);
  EXPECT_EQ(size_t(DD_model_count()), imported.size());
  for (int i = 0; i < DD_model_count(); i++) {
    EXPECT_EQ(imported.count(DD_model_file(i)), 1u) << DD_model_file(i);
    FILE *f = std::fopen((dir_ + "/junk/" + DD_model_file(i)).c_str(), "rb");
    EXPECT_NE(f, nullptr) << DD_model_file(i);
    if (f) std::fclose(f);
  }
  EXPECT_EQ(DD_model_file(DD_model_count()), nullptr);
  EXPECT_EQ(DD_model_file(-1), nullptr);
  // The builder is deterministic: a second tree has the same model bytes.
  std::string again = root_.File("again");
  krv_test::CaptureStreams quiet;
  ASSERT_EQ(DD_write_tree(again.c_str()), 0);
  quiet.Stop();
  for (int i = 0; i < DD_model_count(); i++) {
    std::string a = krv_test::ReadFile(dir_ + "/junk/" + DD_model_file(i));
    EXPECT_FALSE(a.empty()) << DD_model_file(i);
    EXPECT_EQ(a, krv_test::ReadFile(again + "/junk/" + DD_model_file(i))) << DD_model_file(i);
  }
}

// The bank's converted entry becomes a texture whose image holds the
// pixels of its texels: the camouflage picture, bottom row first as the
// toolkit keeps images, every value exact because the picture was chosen
// to be exact in 5-6-5.
TEST_F(DemoModels, ConvertedBankEntryHoldsThePixelsOfItsTexels) {
  EXPECT_EQ(DD_CAMO_LOD, GR_LOD_32);
  EXPECT_EQ(DD_CAMO_ASPECT, GR_ASPECT_1x1);
  EXPECT_EQ(DD_CAMO_FORMAT, GR_TEXFMT_RGB_565);
  PLAT_env_set("RX_ENV_TEXTURE_RETAIN", "1");
  game_test::StartToolkit();
  krv_test::CaptureStreams quiet;
  ASSERT_EQ(LoadTextureBank((dir_ + "/junk/junk.t97").c_str()), 1);
  quiet.Stop();
  EXPECT_EQ(quiet.Err(), "");
  RX_Txr *t = nullptr;
  ASSERT_EQ(RX_txr_inq_by_name("camo", &t), 0);
  ASSERT_NE(t, nullptr);
  RX_Image im{};
  im.size = int32_t(sizeof im);
  ASSERT_EQ(RX_txr_inq_image(t, &im), 0);
  ASSERT_NE(im.pixels, nullptr);
  EXPECT_EQ(im.width, DD_CAMO_SIZE);
  EXPECT_EQ(im.height, DD_CAMO_SIZE);
  EXPECT_EQ(im.format, 3);
  std::vector<uint8_t> picture;
  DD_camo_picture(&picture);
  const int row = DD_CAMO_SIZE * 3;  // a multiple of 4: no padding
  ASSERT_EQ(im.byte_count, row * DD_CAMO_SIZE);
  const uint8_t *px = static_cast<const uint8_t *>(im.pixels);
  int wrong = 0;
  for (int y = 0; y < DD_CAMO_SIZE; y++)
    for (int i = 0; i < row; i++)
      wrong += px[(DD_CAMO_SIZE - 1 - y) * row + i] != picture[size_t(y * row + i)];
  EXPECT_EQ(wrong, 0);
  // The picture is not one colour: a decoder that lost the texels fails.
  EXPECT_NE(std::vector<uint8_t>(picture.begin(), picture.begin() + 3),
            std::vector<uint8_t>(picture.end() - 3, picture.end()));
  R_free(im.pixels);
  game_test::StopToolkit();
  PLAT_env_set("RX_ENV_TEXTURE_RETAIN", nullptr);
}

}  // namespace
