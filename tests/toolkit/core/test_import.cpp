/*
 * Checks the import commands from their text to the importer call. Exec runs a command, which
 * parses keywords into an RX_ImportRequest and queues it; tests then inspect the queue directly,
 * run a request with RXI_imp_run_request, or let RX_obd_import and its relatives queue and run in
 * one go. The importers defined here replace the registered ones by file ending and log their
 * calls in shared static lists, which have to be cleared between uses. The remaining tests cover
 * image importer lookup, removal and listing of requests, and the decoding of a small .3df_e
 * texture.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "krv_testing.h"
#include "rx_db_public.h"
#include "r_public.h"
#include "rx_imp_local.h"
#include "tk_support.h"

namespace {

// Importers are plain function pointers without a user argument, so their calls are logged in this
// shared list. SetUp empties it; a test that needs a fresh log midway clears it itself.
std::vector<std::string> &Calls() {
  static std::vector<std::string> c;
  return c;
}

// Only its address is used, to recognize the definition that GoodImporter handed out.
int def_marker;

int GoodImporter(RX_ImportRequest *r, RX_ImportStatus *s) {
  Calls().push_back(std::string("good:") + (r->name ? r->name : "<null>"));
  // The pointer is stored only when the caller's size word says the record is large enough to hold
  // it.
  if (s->size >= int32_t(sizeof *s)) s->definition = &def_marker;
  return 0;
}

// Reports failure in both ways an importer can, through the status record and through the return
// value.
int FailingImporter(RX_ImportRequest *r, RX_ImportStatus *s) {
  Calls().push_back(std::string("bad:") + (r->name ? r->name : "<null>"));
  s->result = -1;
  return -1;
}

// Never called here; its address shows which importer a lookup returns.
int ImageImporter(RX_ImageRequest *, RX_Image *) { return 0; }

class Imports : public ::testing::Test {
 protected:
  void SetUp() override {
    tk_test::ResetToolkit();
    Calls().clear();
    char buf[4096];
    // The old directory is saved before the change, because TearDown needs it to get back.
    ASSERT_NE(getcwd(buf, sizeof buf), nullptr);
    cwd_ = buf;
    // The commands name files without a directory, so the scratch directory has to be the current
    // one for them to be found.
    ASSERT_EQ(chdir(dir_.Path().c_str()), 0);
    // The files exist so that the import command finds them; the importers defined here do not
    // read the contents. The upper-case ending of box.FLT tests matching without regard to case.
    for (const char *f : {"canyon.flt", "canal.flt", "rock.tst", "wall.bad", "box.FLT"}) {
      dir_.Write(f, "x");
    }
    // A value inherited from the shell would change the default of tmesh that several tests
    // expect.
    unsetenv("RX_IMPORT_TMESH");
  }
  void TearDown() override {
    // Later tests in the same process expect relative paths to start from the original directory.
    ASSERT_EQ(chdir(cwd_.c_str()), 0);
    tk_test::ResetToolkit();
  }
  // Runs one command line, which may hold several commands separated by semicolons, and returns
  // its code. Output is captured whether or not the caller asks for it.
  int Exec(const std::string &text, std::string *out = nullptr, std::string *err = nullptr) {
    krv_test::CaptureStreams cap;
    int rc = RX_cmd_execute(text.c_str());
    cap.Stop();
    if (out) *out = cap.Out();
    if (err) *err = cap.Err();
    return rc;
  }
  krv_test::ScratchDir dir_;
  std::string cwd_;
};

// Uses several aliases whose results land in fields of another name: scaling in scale, sort_class
// in drawing_order, surface in geometry_name and report_ids in report_mask.
TEST_F(Imports, RequestFieldsFromKeywords) {
  ASSERT_EQ(Exec("import file=canyon.flt name=CANYON structure=on geometry attitude=(90,0,180) "
                 "position=(1,2,3) scaling=(2,2,2) sort_class=7 surface=GROUND "
                 "alpha_method=af_bf alpha_threshold=0.5 nohlhsr colour=off report_ids "
                 "structure_depth=-3 spatial_logic_file=x.spl texture=off_always"),
            0);
  ASSERT_EQ(RXI_imp_queue_count(), 1);
  const RX_ImportRequest *r = RXI_imp_queue_first();
  EXPECT_EQ(r->size, int32_t(sizeof(RX_ImportRequest)));
  EXPECT_STREQ(r->name, "CANYON");
  EXPECT_STREQ(r->file, "canyon.flt");
  EXPECT_EQ(r->structure, RX_CTL_ON);
  EXPECT_EQ(r->geometry, RX_CTL_ON);
  // The command takes degrees and the request holds radians: 90 becomes pi/2 and 180 becomes pi.
  EXPECT_NEAR(r->attitude[0], M_PI / 2, 1e-6);
  EXPECT_NEAR(r->attitude[2], M_PI, 1e-6);
  EXPECT_FLOAT_EQ(r->position[2], 3.0f);
  EXPECT_FLOAT_EQ(r->scale[0], 2.0f);
  EXPECT_EQ(r->drawing_order, 7);
  EXPECT_STREQ(r->geometry_name, "GROUND");
  EXPECT_EQ(r->alpha_method, 4);
  EXPECT_FLOAT_EQ(r->alpha_threshold, 0.5f);
  EXPECT_EQ(r->hlhsr, RX_CTL_OFF);
  // Stored inverted: colour=off turns ignore_color on.
  EXPECT_EQ(r->ignore_color, RX_CTL_ON);
  EXPECT_EQ(r->report_mask, 15);
  // A negative depth is raised to 0. The -1 of an absent keyword therefore stays distinct from any
  // depth given.
  EXPECT_EQ(r->structure_depth, 0);
  EXPECT_STREQ(r->spatial_logic_file, "x.spl");
  EXPECT_EQ(r->texture, RX_CTL_OFF_ALWAYS);
  // Defaults of keywords not given.
  EXPECT_EQ(r->purge, RX_CTL_ON);
  EXPECT_EQ(r->tmesh, RX_CTL_OFF);
  EXPECT_EQ(r->lighting, RX_CTL_UNSPECIFIED);
  EXPECT_EQ(r->auto_hierarchy, RX_CTL_OFF);
}

// Every numeric field of a request, by name, for whole-record comparisons.
std::map<std::string, double> Fields(const RX_ImportRequest &r) {
  // A double holds the 32-bit integers and floats of a request exactly, so maps can be compared
  // with ==. The string members are left out and have to be checked separately.
  std::map<std::string, double> f;
  f["size"] = r.size;
  for (int i = 0; i < 3; i++) {
    f["attitude" + std::to_string(i)] = r.attitude[i];
    f["position" + std::to_string(i)] = r.position[i];
    f["scale" + std::to_string(i)] = r.scale[i];
  }
  f["drawing_order"] = r.drawing_order;
  f["alpha_method"] = r.alpha_method;
  f["alpha_threshold"] = r.alpha_threshold;
  f["auto_hierarchy"] = r.auto_hierarchy;
  f["hlhsr"] = r.hlhsr;
  f["geometry"] = r.geometry;
  f["structure"] = r.structure;
  f["ignore_color"] = r.ignore_color;
  f["lighting"] = r.lighting;
  f["mtl_retain"] = r.mtl_retain;
  f["purge"] = r.purge;
  f["report_mask"] = r.report_mask;
  f["shading"] = r.shading;
  f["texture"] = r.texture;
  f["tmesh"] = r.tmesh;
  f["verbose"] = r.verbose;
  f["origin_offset"] = r.origin_offset;
  f["structure_depth"] = r.structure_depth;
  f["retain_comments"] = r.retain_comments;
  f["smooth_polygon"] = r.smooth_polygon;
  f["smooth_line"] = r.smooth_line;
  f["smooth_point"] = r.smooth_point;
  f["ignore_texture"] = r.ignore_texture;
  f["geo_separate"] = r.geo_separate;
  f["retain_gfx"] = r.retain_gfx;
  f["spatial_logic_state"] = r.spatial_logic_state;
  return f;
}

// The keywords that RequestFieldsFromKeywords does not give, each alone on
// top of "import file=canyon.flt", with the fields it changes against that
// request. Expected values: defaults (the value when the
// keyword is absent), aliases, the "no" forms, the colour inversion, and
// control values 0 unspecified, 1 off, 2 on, 3 off_always, 4 on_always.
TEST_F(Imports, KeywordsSetTheirFields) {
  constexpr int U = RX_CTL_UNSPECIFIED, OFF = RX_CTL_OFF, ON = RX_CTL_ON,
                OFFA = RX_CTL_OFF_ALWAYS, ONA = RX_CTL_ON_ALWAYS;
  // Gives the drawing_order=KRV_ORDER row below a variable to look up.
  setenv("KRV_ORDER", "42", 1);
  ASSERT_EQ(Exec("import file=canyon.flt"), 0);
  // A copy of the values, which therefore outlives the request freed on the next line.
  const std::map<std::string, double> base = Fields(*RXI_imp_queue_first());
  // Freeing also takes the request off the queue; the loop below relies on this when it expects a
  // count of exactly 1.
  RXI_imp_free_request(RXI_imp_queue_first());
  // The defaults of every field the table below changes.
  const std::map<std::string, double> defaults = {
      {"structure", OFF},       {"geometry", OFF},       {"ignore_color", OFF},
      {"lighting", U},          {"shading", U},          {"mtl_retain", OFF},
      {"verbose", OFF},         {"auto_hierarchy", OFF}, {"origin_offset", OFF},
      {"purge", ON},            {"retain_comments", OFF}, {"retain_gfx", OFF},
      {"smooth_polygon", OFF},  {"smooth_line", OFF},    {"smooth_point", OFF},
      {"ignore_texture", OFF},  {"geo_separate", U},     {"spatial_logic_state", U},
      {"tmesh", OFF},           {"hlhsr", ON},           {"texture", ON},
      {"drawing_order", 100},   {"structure_depth", -1}, {"report_mask", 0},
      {"scale0", 1},            {"scale1", 1},           {"scale2", 1},
  };
  // at() throws on a field name that Fields does not produce, so a misspelled name cannot pass
  // unnoticed.
  for (const auto &[field, value] : defaults) EXPECT_EQ(base.at(field), value) << field;

  // Each row lists the fields that may differ from the plain request; an empty list means that
  // nothing may change. A field listed with its default value, as for "nocull_by_group", records
  // the expected result even though it equals the base. In the colour rows on and off swap and so
  // do their always forms: color=on_always gives off_always in ignore_color.
  const struct {
    const char *words;
    std::map<std::string, double> changed;
  } cases[] = {
      // structure and its alias; giving structure_depth turns an unspecified
      // structure into off and leaves a given one alone.
      {"cull_by_group", {{"structure", ON}}},
      {"nocull_by_group", {{"structure", OFF}}},
      {"cull_by_group=on_always", {{"structure", ONA}}},
      {"structure_depth=3", {{"structure_depth", 3}, {"structure", OFF}}},
      {"structure=unspecified structure_depth=2", {{"structure_depth", 2}, {"structure", OFF}}},
      {"structure=on_always structure_depth=0", {{"structure_depth", 0}, {"structure", ONA}}},
      {"cull_by_group structure_depth=5", {{"structure_depth", 5}, {"structure", ON}}},
      {"structure_depth=-9", {{"structure_depth", 0}, {"structure", OFF}}},
      // geometry and its alias.
      {"surface_description", {{"geometry", ON}}},
      {"nosurface_description", {{"geometry", OFF}}},
      {"surface_description=off_always", {{"geometry", OFFA}}},
      {"nogeometry", {{"geometry", OFF}}},
      // drawing order and its alias; an int may name an environment string.
      {"drawing_order=5", {{"drawing_order", 5}}},
      {"sort_class=-2", {{"drawing_order", -2}}},
      {"drawing_order=KRV_ORDER", {{"drawing_order", 42}}},
      // scale and its alias.
      {"scale=(1,2,3)", {{"scale0", 1}, {"scale1", 2}, {"scale2", 3}}},
      {"scaling=(0.5,4,-1)", {{"scale0", 0.5}, {"scale1", 4}, {"scale2", -1}}},
      // color/colour store the inverse into ignore_color.
      {"color", {{"ignore_color", OFF}}},
      {"nocolor", {{"ignore_color", ON}}},
      {"color=on", {{"ignore_color", OFF}}},
      {"color=off", {{"ignore_color", ON}}},
      {"color=on_always", {{"ignore_color", OFFA}}},
      {"colour=off_always", {{"ignore_color", ONA}}},
      {"nocolour", {{"ignore_color", ON}}},
      {"color=unspecified", {{"ignore_color", OFF}}},  // unspecified, then the default
      {"ignore_color", {{"ignore_color", ON}}},
      {"ignore_color=on_always", {{"ignore_color", ONA}}},
      // collidable and collision_detect check their value and store nothing.
      {"collidable", {}},
      {"nocollidable", {}},
      {"collidable=on_always", {}},
      {"collision_detect=off", {}},
      {"nocollision_detect", {}},
      // Controls whose default is unspecified.
      {"lighting", {{"lighting", ON}}},
      {"nolighting", {{"lighting", OFF}}},
      {"lighting=off_always", {{"lighting", OFFA}}},
      {"shading", {{"shading", ON}}},
      {"noshading", {{"shading", OFF}}},
      {"shading=on_always", {{"shading", ONA}}},
      {"geo_separate", {{"geo_separate", ON}}},
      {"nogeo_separate", {{"geo_separate", OFF}}},
      {"spatial_logic_state=on", {{"spatial_logic_state", ON}}},
      {"spatial_logic_state=off_always", {{"spatial_logic_state", OFFA}}},
      {"spatial_logic_state", {{"spatial_logic_state", ON}}},
      // Controls whose default is off.
      {"mtl_retain", {{"mtl_retain", ON}}},
      {"nomtl_retain", {{"mtl_retain", OFF}}},
      {"mtl_retain=on_always", {{"mtl_retain", ONA}}},
      {"verbose", {{"verbose", ON}}},
      {"noverbose", {{"verbose", OFF}}},
      {"verbose=off_always", {{"verbose", OFFA}}},
      {"auto_hierarchy", {{"auto_hierarchy", ON}}},
      {"noauto_hierarchy", {{"auto_hierarchy", OFF}}},
      {"origin_offset_state", {{"origin_offset", ON}}},
      {"noorigin_offset_state", {{"origin_offset", OFF}}},
      {"origin_offset_state=on_always", {{"origin_offset", ONA}}},
      {"smooth_polygon", {{"smooth_polygon", ON}}},
      {"smooth_line=on_always", {{"smooth_line", ONA}}},
      {"smooth_point=on", {{"smooth_point", ON}}},
      {"retain_comments", {{"retain_comments", ON}}},
      {"retain_comments=off_always", {{"retain_comments", OFFA}}},
      {"retain_gfx", {{"retain_gfx", ON}}},
      {"retain_gfx=on_always", {{"retain_gfx", ONA}}},
      {"ignore_texture", {{"ignore_texture", ON}}},
      {"ignore_texture=off", {{"ignore_texture", OFF}}},
      {"tmesh", {{"tmesh", ON}}},
      {"notmesh", {{"tmesh", OFF}}},
      {"tmesh=off_always", {{"tmesh", OFFA}}},
      // Controls whose default is on.
      {"purge=off", {{"purge", OFF}}},
      {"purge=unspecified", {}},  // unspecified, then the default
      {"hlhsr=off_always", {{"hlhsr", OFFA}}},
      {"notexture", {{"texture", OFF}}},
      // report_mask is 15 whenever the keyword is given, whatever its value.
      {"report_mask", {{"report_mask", 15}}},
      {"report_mask=0", {{"report_mask", 15}}},
      {"report_ids=3", {{"report_mask", 15}}},
      // A later keyword overrides an earlier one.
      {"nolighting lighting=on_always", {{"lighting", ONA}}},
  };
  for (const auto &c : cases) {
    ASSERT_EQ(Exec(std::string("import file=canyon.flt ") + c.words), 0) << c.words;
    ASSERT_EQ(RXI_imp_queue_count(), 1) << c.words;
    RX_ImportRequest *r = RXI_imp_queue_first();
    std::map<std::string, double> want = base;
    for (const auto &[field, value] : c.changed) {
      // operator[] below would quietly add an unknown name, so the row's field is first checked
      // against the base map.
      ASSERT_EQ(want.count(field), 1u) << field;
      want[field] = value;
    }
    // Comparing the whole map also catches a keyword that changes a field it should leave alone.
    EXPECT_EQ(Fields(*r), want) << c.words;
    EXPECT_STREQ(r->file, "canyon.flt") << c.words;
    EXPECT_EQ(r->name, nullptr) << c.words;
    EXPECT_EQ(r->geometry_name, nullptr) << c.words;
    EXPECT_EQ(r->spatial_logic_file, nullptr) << c.words;
    // Empties the queue again, so that the next row's request is the first and only one.
    RXI_imp_free_request(r);
  }

  // Values these keywords refuse: nothing is queued.
  const struct {
    const char *words;
    const char *message;
  } refused[] = {
      {"collidable=maybe", "unrecognized keyword \"maybe\""},
      {"nocollision_detect=on", "error -- value not allowed with \"no\" form\n"},
      {"nocolor=on", "error -- value not allowed with \"no\" form\n"},
      {"color=sometimes", "unrecognized keyword \"sometimes\""},
      {"lighting=2", "unrecognized keyword \"2\""},
      {"nosmooth_line", "unrecognized keyword \"nosmooth_line\""},  // no "no" form
      {"nopurge", "unrecognized keyword \"nopurge\""},
      {"drawing_order", "error -- keyword requires value\n"},
      {"drawing_order=1.5", "cms_import_major: syntax error in \"drawing_order=1.5\""},
      {"scale", "error -- keyword requires value\n"},
      {"scale=(1,2)", "cms_import_major: syntax error in \"scale=(1,2)\""},
      {"structure_depth", "error -- keyword requires value\n"},
      {"sort_class=x1", "cms_import_major: syntax error in \"sort_class=x1\""},
  };
  for (const auto &c : refused) {
    std::string err;
    EXPECT_EQ(Exec(std::string("import file=canyon.flt ") + c.words, nullptr, &err), -1)
        << c.words;
    EXPECT_NE(err.find(c.message), std::string::npos) << c.words << "\n" << err;
    // A refused command must not leave a half-filled request behind.
    EXPECT_EQ(RXI_imp_queue_count(), 0) << c.words;
  }
  unsetenv("KRV_ORDER");
}

// Status records of other sizes than ours (size words are the caller's
// record size): the registry writes the result word and reads the made definition only
// where the caller's size word says the record holds them, so a larger record
// is accepted and nothing past our record is written, and a smaller one is
// refused what does not fit. The importer here writes nothing itself; the
// made definition is placed in the record beforehand, beyond its size word
// where the record is smaller, to show that it is not read from there.
std::vector<int32_t> &StatusSizesSeen() {
  // Kept apart from Calls so that the sizes can be compared as numbers.
  static std::vector<int32_t> s;
  return s;
}

int SilentImporter(RX_ImportRequest *r, RX_ImportStatus *s) {
  // Reads the record without writing to it, so a changed status word after a run must come from
  // the registry.
  StatusSizesSeen().push_back(s->size);
  Calls().push_back("request size " + std::to_string(r->size));
  return 0;
}

TEST_F(Imports, StatusSizeWords) {
  RX_imp_set_model_importer(".flt", SilentImporter);
  constexpr int32_t kOurs = int32_t(sizeof(RX_ImportStatus));
  // The first size at which the result word lies wholly inside the record. With a four-byte size
  // word in front of it this is 4 + 4 = 8, which still leaves the definition outside.
  constexpr int32_t kResultEnd = int32_t(offsetof(RX_ImportStatus, result) + sizeof(int32_t));
  // Neither 0 nor -2, the two values the registry writes in these cases, so an untouched result
  // word can be told from a written one.
  constexpr int32_t kUntouched = int32_t(0x5a5a5a5a);
  // For "result only, spatial logic" the result word fits and is cleared to 0, but the definition
  // needed for spatial logic lies outside, so the run returns -1 and marks nothing. With "size
  // word only" even the missing importer can be reported only through the return code, and the
  // result keeps its mark. Zero and negative sizes behave like a record that holds neither word.
  const struct {
    const char *what;
    int32_t size;
    const char *words;  // the import command's keywords
    int rc;
    int32_t result;  // the result word afterwards
    int managed;     // the definition marked spatial-logic managed
  } cases[] = {
      {"larger", kOurs + 24, "file=canyon.flt", 0, 0, 0},
      {"larger, spatial logic", kOurs + 24, "file=canyon.flt spatial_logic_state=on", 0, 0, 1},
      {"ours, spatial logic", kOurs, "file=canyon.flt spatial_logic_state=on", 0, 0, 1},
      {"no importer, larger", kOurs + 24, "file=rock.tst", -1, -2, 0},
      // Smaller: the definition word is out of the record.
      {"result only", kResultEnd, "file=canyon.flt", 0, 0, 0},
      {"result only, spatial logic", kResultEnd, "file=canyon.flt spatial_logic_state=on", -1, 0, 0},
      {"no importer, result only", kResultEnd, "file=rock.tst", -1, -2, 0},
      // Smaller still: the result word is out of it too, so its (nonzero)
      // content is neither cleared nor read as a failure.
      {"size word only", 4, "file=canyon.flt", 0, kUntouched, 0},
      {"size word only, spatial logic", 4, "file=canyon.flt spatial_logic_state=on", -1,
       kUntouched, 0},
      {"no importer, size word only", 4, "file=rock.tst", -1, kUntouched, 0},
      {"zero", 0, "file=canyon.flt", 0, kUntouched, 0},
      {"negative", -16, "file=canyon.flt spatial_logic_state=on_always", -1, kUntouched, 0},
  };
  for (const auto &c : cases) {
    StatusSizesSeen().clear();
    Calls().clear();
    // Only queues the request; the run below is made directly, so that the test can supply its own
    // status record.
    ASSERT_EQ(Exec(std::string("import ") + c.words), 0) << c.what;
    RX_ImportRequest *request = RXI_imp_queue_first();
    ASSERT_NE(request, nullptr) << c.what;
    RX_OBD *definition = nullptr;  // a fresh one: not spatial-logic managed
    ASSERT_EQ(RX_obd_create(&definition), 0) << c.what;
    ASSERT_EQ(RX_obd_close(definition), 0) << c.what;
    // A record buffer larger than either side's record, filled with a mark.
    alignas(RX_ImportStatus) unsigned char buffer[sizeof(RX_ImportStatus) + 32];
    // The buffer exceeds our record by 32 bytes and the largest size claimed exceeds it by 24, so
    // even that claim stays inside the buffer with marked bytes beyond it.
    memset(buffer, 0xa5, sizeof buffer);
    RX_ImportStatus *status = reinterpret_cast<RX_ImportStatus *>(buffer);
    status->size = c.size;
    status->result = kUntouched;
    // Written whatever size the record claims: in the small cases it is the bait that must not be
    // read.
    status->definition = definition;
    unsigned char before[sizeof buffer];
    // Taken after the three fields are set, so a later difference comes from the run.
    memcpy(before, buffer, sizeof buffer);
    krv_test::CaptureStreams cap;
    const int rc = RXI_imp_run_request(request, status);
    cap.Stop();
    EXPECT_EQ(rc, c.rc) << c.what;
    EXPECT_EQ(status->size, c.size) << c.what;
    EXPECT_EQ(status->result, c.result) << c.what;
    // Nothing else in the buffer changed: the definition word, whatever lies
    // past the caller's record, and whatever lies past ours.
    unsigned char after[sizeof buffer];
    memcpy(after, buffer, sizeof buffer);
    // The result word has its own check above; copying the old one over it lets memcmp compare the
    // rest of the buffer in one go.
    memcpy(after + offsetof(RX_ImportStatus, result), before + offsetof(RX_ImportStatus, result),
           sizeof(int32_t));
    EXPECT_EQ(memcmp(after, before, sizeof buffer), 0) << c.what;
    int managed = -1;
    EXPECT_EQ(RX_obd_inq_spl_state(definition, &managed), 0) << c.what;
    EXPECT_EQ(managed, c.managed) << c.what;
    // The message must appear exactly when the definition became managed, so a creation attempt in
    // a refused case is caught as well.
    EXPECT_EQ(cap.Out().find("SPL: RX_spl_create_from_obd") != std::string::npos, c.managed == 1)
        << c.what << "\n" << cap.Out();
    // rock.tst has no importer; the .flt files reach the silent one.
    if (std::string(c.words).find("rock.tst") != std::string::npos) {
      EXPECT_TRUE(StatusSizesSeen().empty()) << c.what;
    } else {
      EXPECT_EQ(StatusSizesSeen(), std::vector<int32_t>{c.size}) << c.what;
      // The request keeps our own size even when the status record claims another.
      EXPECT_EQ(Calls(), std::vector<std::string>{"request size " +
                                                  std::to_string(sizeof(RX_ImportRequest))})
          << c.what;
    }
    // The direct run leaves the request to the caller. Left in the queue, it would be what
    // RXI_imp_queue_first returns in the next round.
    RXI_imp_free_request(request);
    EXPECT_EQ(RX_obd_free(definition), 0) << c.what;
  }
  // The registry's own runs hand importers a status record of our size.
  StatusSizesSeen().clear();
  krv_test::CaptureStreams cap;
  // Two commands in one string make two runs, hence two sizes below. The .flt importer set at the
  // top of the test also serves box.FLT.
  EXPECT_EQ(RX_obd_import("import file=canyon.flt; import file=box.FLT"), 0);
  cap.Stop();
  EXPECT_EQ(StatusSizesSeen(), (std::vector<int32_t>{kOurs, kOurs}));
}

TEST_F(Imports, DefaultsAndKeywordErrors) {
  // This request stays queued to the end, so the count of 1 after the loop shows that none of the
  // failing commands added one.
  ASSERT_EQ(Exec("import file=canyon.flt"), 0);
  const RX_ImportRequest *r = RXI_imp_queue_first();
  EXPECT_EQ(r->name, nullptr);
  EXPECT_FLOAT_EQ(r->scale[1], 1.0f);
  EXPECT_EQ(r->drawing_order, 100);
  EXPECT_FLOAT_EQ(r->alpha_threshold, -1.0f);
  EXPECT_EQ(r->structure_depth, -1);
  EXPECT_EQ(r->hlhsr, RX_CTL_ON);
  EXPECT_EQ(r->structure, RX_CTL_OFF);
  struct Case {
    const char *command;
    const char *message;
  };
  // A fragment such as "imp" or "s" is refused as unknown and not taken as short for a longer
  // keyword. A missing file is reported when the command runs, before an importer is looked up.
  const Case cases[] = {
      {"import file=canyon.flt nostructure=on", "error -- value not allowed with \"no\" form\n"},
      {"import file=canyon.flt imp=on", "unrecognized keyword \"imp\""},
      {"import file=canyon.flt s=1", "unrecognized keyword \"s\""},
      {"import file=canyon.flt name", "error -- keyword requires value\n"},
      {"import file=canyon.flt position=(1,2)",
       "cms_import_major: syntax error in \"position=(1,2)\" for command"},
      {"import name=X", "null file name illegal in command:\n"},
      {"import file=nothere.flt", "unable to open file: nothere.flt\n    no matching file was found\n"},
  };
  for (const Case &c : cases) {
    std::string err;
    EXPECT_EQ(Exec(c.command, nullptr, &err), -1) << c.command;
    EXPECT_NE(err.find(c.message), std::string::npos) << c.command << "\n" << err;
  }
  EXPECT_EQ(RXI_imp_queue_count(), 1);
  // The same keyword that was refused with a value is accepted without one.
  ASSERT_EQ(Exec("import file=canyon.flt nostructure"), 0);
  EXPECT_EQ(RXI_imp_queue_count(), 2);
}

TEST_F(Imports, TmeshFollowsTheEnvironment) {
  struct Case {
    const char *value;  // null: unset
    int tmesh;
  };
  // The variable is looked up for each command, so changing it between rounds takes effect without
  // a reset. "1" counts as on, a control word such as on_always is taken as it is, and an unknown
  // word falls back to off.
  for (Case c : {Case{nullptr, RX_CTL_OFF}, Case{"", RX_CTL_ON}, Case{"1", RX_CTL_ON},
                 Case{"on_always", RX_CTL_ON_ALWAYS}, Case{"bogus", RX_CTL_OFF}}) {
    // The unset branch clears what an earlier round put there.
    if (c.value) setenv("RX_IMPORT_TMESH", c.value, 1);
    else unsetenv("RX_IMPORT_TMESH");
    ASSERT_EQ(Exec("import file=canyon.flt"), 0);
    RX_ImportRequest *r = RXI_imp_queue_first();
    EXPECT_EQ(r->tmesh, c.tmesh) << (c.value ? c.value : "unset");
    RXI_imp_free_request(r);
  }
  unsetenv("RX_IMPORT_TMESH");
}

TEST_F(Imports, RequestsRouteByEndingAndFailuresDoNotStopLaterOnes) {
  RX_imp_set_model_importer(".flt", GoodImporter);
  RX_imp_set_model_importer(".bad", FailingImporter);
  void *definition = nullptr;
  std::string err;
  krv_test::CaptureStreams cap;
  // Four requests go through one call. The first and last reach GoodImporter, as .FLT matches
  // .flt; wall.bad fails in its importer, and rock.tst finds no importer and so leaves no entry in
  // Calls.
  int rc = RX_obd_import_obd(
      "import file=canyon.flt name=A; import file=wall.bad name=B; import file=rock.tst name=C;"
      "import file=box.FLT name=D",
      &definition);
  cap.Stop();
  // One failure is enough for -1, even though the last request succeeded.
  EXPECT_EQ(rc, -1);
  EXPECT_EQ(Calls(), (std::vector<std::string>{"good:A", "bad:B", "good:D"}));
  // The definition of a successful import is still handed back although the call as a whole
  // failed.
  EXPECT_EQ(definition, &def_marker);
  EXPECT_NE(cap.Err().find("no db importer for file: rock.tst: "), std::string::npos);
  // Failed requests are taken off the queue too and are not kept for another try.
  EXPECT_EQ(RXI_imp_queue_count(), 0);
}

TEST_F(Imports, StatusOfARequestWithoutImporterAndARemovedImporter) {
  ASSERT_EQ(Exec("import file=rock.tst"), 0);
  RX_ImportStatus status{int32_t(sizeof(RX_ImportStatus)), 0, nullptr};
  krv_test::CaptureStreams cap;
  EXPECT_EQ(RXI_imp_run_request(RXI_imp_queue_first(), &status), -1);
  // -2 says that no importer was found, which a caller can tell from the -1 that FailingImporter
  // stores.
  EXPECT_EQ(status.result, -2);
  RX_imp_set_model_importer(".flt", nullptr);
  // Preset to an importer so that the null expected below proves the lookup wrote its result.
  RX_ModelImporterFn fn = GoodImporter;
  RXI_imp_inq_model_importer("canyon.flt", &fn);
  EXPECT_EQ(fn, nullptr);
  RXI_imp_inq_model_importer("x.rxm", &fn);
  EXPECT_EQ(fn, mgl_import);
  // Endings are compared without regard to case here as well, and .3DS_E leads to the 3ds
  // importer.
  RXI_imp_inq_model_importer("x.3DS_E", &fn);
  EXPECT_EQ(fn, RXI_imp_import_3ds);
}

TEST_F(Imports, ImageRegistryFallsBackToTheEmptyEnding) {
  RX_ImageImporterFn fn = nullptr;
  RXI_imp_inq_image_importer("a.TGA", &fn);
  EXPECT_EQ(fn, RXI_img_import_tga);
  // An ending that is not registered gets the fallback importer, not null.
  RXI_imp_inq_image_importer("a.unknown", &fn);
  EXPECT_EQ(fn, RXI_img_import_sgi);
  RXI_imp_inq_image_importer("a.3DF", &fn);
  ASSERT_NE(fn, nullptr);  // the GL library's .3df importer, through the registry's type
  RX_ImageRequest request{int32_t(sizeof(RX_ImageRequest)), "a.3DF", 0};
  RX_Image image{};
  // The record states its own size, as the other toolkit records in these tests do.
  image.size = sizeof image;
  krv_test::CaptureStreams cap3df;
  EXPECT_EQ(fn(&request, &image), -1);  // no such file
  cap3df.Stop();
  EXPECT_EQ(image.status, -1);
  // The library's own importer reports the file it could not open.
  EXPECT_NE(cap3df.Err().find("RXI_prl_glide_3df_import: open failed: a.3DF"), std::string::npos)
      << cap3df.Err();
  RXI_imp_inq_image_importer("a.3df_e", &fn);
  // Cleared because the failure above left -1, which would hide an importer that does not set the
  // status.
  image.status = 0;
  krv_test::CaptureStreams cap;
  EXPECT_EQ(fn(&request, &image), -1);
  cap.Stop();
  EXPECT_EQ(image.status, -1);
  // Registering an ending again replaces its importer, as the lookup below shows.
  RX_imp_set_image_importer(".tga", ImageImporter);
  RXI_imp_inq_image_importer("a.tga", &fn);
  EXPECT_EQ(fn, ImageImporter);
  // With the fallback entry cleared, an unregistered ending yields null.
  RX_imp_set_image_importer("", nullptr);
  RXI_imp_inq_image_importer("a.unknown", &fn);
  EXPECT_EQ(fn, nullptr);
}

TEST_F(Imports, UnimportRemovesByNamePrefixOrFile) {
  ASSERT_EQ(Exec("import file=canyon.flt name=CANYON; import file=canal.flt name=CANAL;"
                 "import file=rock.tst name=ROCK"),
            0);
  ASSERT_EQ(RXI_imp_queue_count(), 3);
  // The trailing * makes this a prefix match: CANYON and CANAL go, ROCK stays, and the count drops
  // from 3 to 1.
  ASSERT_EQ(Exec("unimport name=CAN*"), 0);
  ASSERT_EQ(RXI_imp_queue_count(), 1);
  EXPECT_STREQ(RXI_imp_queue_first()->name, "ROCK");
  // Removes by file under the command's other name.
  ASSERT_EQ(Exec("unmglink file=rock.tst"), 0);
  EXPECT_EQ(RXI_imp_queue_count(), 0);
  std::string err;
  EXPECT_EQ(Exec("unimport bogus=1", nullptr, &err), -1);
  EXPECT_NE(err.find("cms_import_qual: syntax error in \"bogus=1\" for command \"unimport bogus=1\"\n"),
            std::string::npos);
}

TEST_F(Imports, ShowImportListsEveryField) {
  ASSERT_EQ(Exec("import file=canyon.flt name=CANYON structure attitude=(90,0,0) "
                 "geometry_name=G report_mask"),
            0);
  // Has no name, so the name filter below must leave it out while the unfiltered listing shows it
  // as <null>.
  ASSERT_EQ(Exec("import file=rock.tst"), 0);
  std::string out;
  ASSERT_EQ(Exec("show import name=CAN*", &out), 0);
  // Compared in full, so wording, order and spacing of the listing are fixed here. The attitude is
  // printed in degrees again although the request holds radians, and report_mask appears as a bare
  // word.
  EXPECT_EQ(out,
            "List of data importation requests for name CAN*:\n"
            "\nimport file=canyon.flt\n"
            "    name=CANYON\n"
            "    structure=on structure_depth=-1 auto_hierarchy=off\n"
            "    retain_comments=off\n"
            "    smooth_line=off smooth_point=off smooth_polygon=off\n"
            "    spatial_logic_state=unspecified\n"
            "    drawing_order=100\n"
            "    geometry_name=G\n"
            "    geometry=off\n"
            "    geo_separate=unspecified\n"
            "    report_mask\n"
            "    hlhsr=on\n"
            "    lighting=unspecified mtl_retain=off\n"
            "    alpha_method=unset, alpha_threshold=-1\n"
            "    retain_gfx=off\n"
            "    ignore_color=off shading=unspecified\n"
            "    purge=on ignore_texture=off texture=on\n"
            "    origin_offset_state=off, tmesh=off\n"
            "    attitude=(90.000000,0.000000,0.000000)\n"
            "    position=(0.000000,0.000000,0.000000)\n"
            "    scaling=(1.000000,1.000000,1.000000)\n"
            "\n");
  ASSERT_EQ(Exec("show mglink", &out), 0);
  // rfind from position 0 returns 0 only when the text begins with this heading.
  EXPECT_EQ(out.rfind("List of data importation requests:\n", 0), 0u);
  EXPECT_NE(out.find("\nimport file=rock.tst\n    name=<null>\n"), std::string::npos);
  ASSERT_EQ(Exec("show import file=rock.tst name=X", &out), 0);
  // With both filters given the heading joins them with "or".
  EXPECT_EQ(out.rfind("List of data importation requests for name X or file rock.tst:\n", 0), 0u);
}

TEST_F(Imports, InitialRequestsRunTheQueueAndReport) {
  RX_imp_set_model_importer(".flt", GoodImporter);
  // Queued beforehand, because RXI_imp_initial_requests takes no arguments and works on what is
  // waiting.
  ASSERT_EQ(Exec("import file=canyon.flt name=FIRST"), 0);
  krv_test::CaptureStreams cap;
  RXI_imp_initial_requests();
  cap.Stop();
  EXPECT_EQ(Calls(), (std::vector<std::string>{"good:FIRST"}));
  EXPECT_NE(cap.Out().find("initial import request processing complete\n"), std::string::npos);
  EXPECT_EQ(RXI_imp_queue_count(), 0);
}

}  // namespace

// The ".3df_e" row reads a .3df file and decodes it: a 2 x 1 rgb565 texture
// whose file bytes F8 00 and 07 E0 are pure red and pure green.
TEST_F(Imports, ScrambledThreeDfRowDecodes) {
  // The ending picks the importer; the header inside the file is that of a plain 3df file.
  const std::string path = ::testing::TempDir() + "krv_import_red_green.3df_e";
  // The length 4 is given explicitly because the second byte is zero and would otherwise end the
  // string after one byte.
  const std::string bytes = std::string("3df v1.0\nrgb565\nlod range: 1 2\naspect ratio: 2 1\n") +
                            std::string("\xF8\x00\x07\xE0", 4);
  // Opened in binary mode so that the pixel bytes are written unchanged.
  FILE *f = fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  fwrite(bytes.data(), 1, bytes.size(), f);
  fclose(f);
  RX_ImageImporterFn fn = nullptr;
  RXI_imp_inq_image_importer(path.c_str(), &fn);
  ASSERT_NE(fn, nullptr);
  RX_ImageRequest request{int32_t(sizeof(RX_ImageRequest)), path.c_str(), 0};
  RX_Image image{};
  image.size = sizeof image;
  ASSERT_EQ(fn(&request, &image), 0);
  EXPECT_EQ(image.status, 0);
  EXPECT_EQ(image.width, 2);
  EXPECT_EQ(image.height, 1);
  EXPECT_EQ(image.format, 3);
  const uint8_t *p = static_cast<const uint8_t *>(image.pixels);
  // Two pixels of three bytes each. The high byte comes first, so F8 00 is 0xF800 with red 31, and
  // 31 * 8 = 248; 07 E0 has green 63, and 63 * 4 = 252. The low bits are filled with zeros, which
  // is why full intensity does not reach 255.
  EXPECT_EQ(std::vector<uint8_t>(p, p + 6), (std::vector<uint8_t>{248, 0, 0, 0, 252, 0}));
  // The importer allocated the pixels and the caller owns them, so they are released with the
  // toolkit's own R_free.
  R_free(image.pixels);
}
