#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <string>
#include <vector>

#include "krv_testing.h"
#include "rx_imp_local.h"
#include "tk_support.h"

namespace {

std::vector<std::string> &Calls() {
  static std::vector<std::string> c;
  return c;
}

int def_marker;

int GoodImporter(RX_ImportRequest *r, RX_ImportStatus *s) {
  Calls().push_back(std::string("good:") + (r->name ? r->name : "<null>"));
  if (s->size >= int32_t(sizeof *s)) s->definition = &def_marker;
  return 0;
}

int FailingImporter(RX_ImportRequest *r, RX_ImportStatus *s) {
  Calls().push_back(std::string("bad:") + (r->name ? r->name : "<null>"));
  s->result = -1;
  return -1;
}

int ImageImporter(RX_ImageRequest *, RX_Image *) { return 0; }

class Imports : public ::testing::Test {
 protected:
  void SetUp() override {
    tk_test::ResetToolkit();
    Calls().clear();
    char buf[4096];
    ASSERT_NE(getcwd(buf, sizeof buf), nullptr);
    cwd_ = buf;
    ASSERT_EQ(chdir(dir_.Path().c_str()), 0);
    for (const char *f : {"canyon.flt", "canal.flt", "rock.tst", "wall.bad", "box.FLT"}) {
      dir_.Write(f, "x");
    }
    unsetenv("RX_IMPORT_TMESH");
  }
  void TearDown() override {
    ASSERT_EQ(chdir(cwd_.c_str()), 0);
    tk_test::ResetToolkit();
  }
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
  EXPECT_NEAR(r->attitude[0], M_PI / 2, 1e-6);
  EXPECT_NEAR(r->attitude[2], M_PI, 1e-6);
  EXPECT_FLOAT_EQ(r->position[2], 3.0f);
  EXPECT_FLOAT_EQ(r->scale[0], 2.0f);
  EXPECT_EQ(r->drawing_order, 7);
  EXPECT_STREQ(r->geometry_name, "GROUND");
  EXPECT_EQ(r->alpha_method, 4);
  EXPECT_FLOAT_EQ(r->alpha_threshold, 0.5f);
  EXPECT_EQ(r->hlhsr, RX_CTL_OFF);
  EXPECT_EQ(r->ignore_color, RX_CTL_ON);
  EXPECT_EQ(r->report_mask, 15);
  EXPECT_EQ(r->structure_depth, 0);
  EXPECT_STREQ(r->spatial_logic_file, "x.spl");
  EXPECT_EQ(r->texture, RX_CTL_OFF_ALWAYS);
  // Defaults of keywords not given.
  EXPECT_EQ(r->purge, RX_CTL_ON);
  EXPECT_EQ(r->tmesh, RX_CTL_OFF);
  EXPECT_EQ(r->lighting, RX_CTL_UNSPECIFIED);
  EXPECT_EQ(r->auto_hierarchy, RX_CTL_OFF);
}

TEST_F(Imports, DefaultsAndKeywordErrors) {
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
  ASSERT_EQ(Exec("import file=canyon.flt nostructure"), 0);
  EXPECT_EQ(RXI_imp_queue_count(), 2);
}

TEST_F(Imports, TmeshFollowsTheEnvironment) {
  struct Case {
    const char *value;  // null: unset
    int tmesh;
  };
  for (Case c : {Case{nullptr, RX_CTL_OFF}, Case{"", RX_CTL_ON}, Case{"1", RX_CTL_ON},
                 Case{"on_always", RX_CTL_ON_ALWAYS}, Case{"bogus", RX_CTL_OFF}}) {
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
  int rc = RX_obd_import_obd(
      "import file=canyon.flt name=A; import file=wall.bad name=B; import file=rock.tst name=C;"
      "import file=box.FLT name=D",
      &definition);
  cap.Stop();
  EXPECT_EQ(rc, -1);
  EXPECT_EQ(Calls(), (std::vector<std::string>{"good:A", "bad:B", "good:D"}));
  EXPECT_EQ(definition, &def_marker);
  EXPECT_NE(cap.Err().find("no db importer for file: rock.tst: "), std::string::npos);
  EXPECT_EQ(RXI_imp_queue_count(), 0);
}

TEST_F(Imports, StatusOfARequestWithoutImporterAndARemovedImporter) {
  ASSERT_EQ(Exec("import file=rock.tst"), 0);
  RX_ImportStatus status{int32_t(sizeof(RX_ImportStatus)), 0, nullptr};
  krv_test::CaptureStreams cap;
  EXPECT_EQ(RXI_imp_run_request(RXI_imp_queue_first(), &status), -1);
  EXPECT_EQ(status.result, -2);
  RX_imp_set_model_importer(".flt", nullptr);
  RX_ModelImporterFn fn = GoodImporter;
  RXI_imp_inq_model_importer("canyon.flt", &fn);
  EXPECT_EQ(fn, nullptr);
  RXI_imp_inq_model_importer("x.rxm", &fn);
  EXPECT_EQ(fn, mgl_import);
  RXI_imp_inq_model_importer("x.3DS_E", &fn);
  EXPECT_EQ(fn, RXI_imp_import_3ds);
}

TEST_F(Imports, ImageRegistryFallsBackToTheEmptyEnding) {
  RX_ImageImporterFn fn = nullptr;
  RXI_imp_inq_image_importer("a.TGA", &fn);
  EXPECT_EQ(fn, RXI_img_import_tga);
  RXI_imp_inq_image_importer("a.unknown", &fn);
  EXPECT_EQ(fn, RXI_img_import_sgi);
  RXI_imp_inq_image_importer("a.3DF", &fn);
  ASSERT_NE(fn, nullptr);  // the GL library's .3df importer, through the registry's type
  RX_ImageRequest request{int32_t(sizeof(RX_ImageRequest)), "a.3DF", 0};
  RX_Image image{};
  image.size = sizeof image;
  krv_test::CaptureStreams cap3df;
  EXPECT_EQ(fn(&request, &image), -1);  // no such file
  cap3df.Stop();
  EXPECT_EQ(image.status, -1);
  // The library's own importer reports the file it could not open.
  EXPECT_NE(cap3df.Err().find("RXI_prl_glide_3df_import: open failed: a.3DF"), std::string::npos)
      << cap3df.Err();
  RXI_imp_inq_image_importer("a.3df_e", &fn);
  image.status = 0;
  krv_test::CaptureStreams cap;
  EXPECT_EQ(fn(&request, &image), -1);
  cap.Stop();
  EXPECT_EQ(image.status, -1);
  RX_imp_set_image_importer(".tga", ImageImporter);
  RXI_imp_inq_image_importer("a.tga", &fn);
  EXPECT_EQ(fn, ImageImporter);
  RX_imp_set_image_importer("", nullptr);
  RXI_imp_inq_image_importer("a.unknown", &fn);
  EXPECT_EQ(fn, nullptr);
}

TEST_F(Imports, UnimportRemovesByNamePrefixOrFile) {
  ASSERT_EQ(Exec("import file=canyon.flt name=CANYON; import file=canal.flt name=CANAL;"
                 "import file=rock.tst name=ROCK"),
            0);
  ASSERT_EQ(RXI_imp_queue_count(), 3);
  ASSERT_EQ(Exec("unimport name=CAN*"), 0);
  ASSERT_EQ(RXI_imp_queue_count(), 1);
  EXPECT_STREQ(RXI_imp_queue_first()->name, "ROCK");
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
  ASSERT_EQ(Exec("import file=rock.tst"), 0);
  std::string out;
  ASSERT_EQ(Exec("show import name=CAN*", &out), 0);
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
  EXPECT_EQ(out.rfind("List of data importation requests:\n", 0), 0u);
  EXPECT_NE(out.find("\nimport file=rock.tst\n    name=<null>\n"), std::string::npos);
  ASSERT_EQ(Exec("show import file=rock.tst name=X", &out), 0);
  EXPECT_EQ(out.rfind("List of data importation requests for name X or file rock.tst:\n", 0), 0u);
}

TEST_F(Imports, InitialRequestsRunTheQueueAndReport) {
  RX_imp_set_model_importer(".flt", GoodImporter);
  ASSERT_EQ(Exec("import file=canyon.flt name=FIRST"), 0);
  krv_test::CaptureStreams cap;
  RXI_imp_initial_requests();
  cap.Stop();
  EXPECT_EQ(Calls(), (std::vector<std::string>{"good:FIRST"}));
  EXPECT_NE(cap.Out().find("initial import request processing complete\n"), std::string::npos);
  EXPECT_EQ(RXI_imp_queue_count(), 0);
}

}  // namespace
