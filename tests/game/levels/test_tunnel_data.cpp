// The tunnel's generated data: OpenSceneGraph's OpenFlight reader reads
// every model the builder writes for the level and finds the parts the
// level looks up by name; the banks, animations and tour are written.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "dd_public.h"
#include "demo_tree_cache.h"
#include "krv_oracle.h"
#include "krv_testing.h"

namespace {

std::string MissingOsgconv() {
  return std::system("command -v osgconv >/dev/null 2>&1") == 0 ? "" : "osgconv is not installed";
}

class TunnelData : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = root_.File("data");
    krv_test::CaptureStreams quiet;
    ASSERT_EQ(game_test::WriteDemoTree(dir_), 0);
  }
  krv_test::ScratchDir root_;
  std::string dir_;
};

TEST_F(TunnelData, BanksAnimationsAndTourAreWritten) {
  for (const char *f : {"tunnel/tunnel.t97", "tunnel/tunnel.s97", "tunnel/tun_hint.s97",
                        "tunnel/FIL.t97", "tunnel/SPR.t97", "tunnel/FW4.t97", "tunnel/LAV.t97",
                        "tunnel/BEM.t97", "tunnel/PCP.t97", "tunnel/NO2.t97", "tunnel/SMK.t97",
                        "tunnel/FAN.t97", "tunnel/FNA.t97", "tunnel/FCA.t97",
                        "track/TUNTRK00.mtk", "junk/lasgunic.flt"})
    EXPECT_FALSE(krv_test::ReadFile(dir_ + "/" + f).empty()) << f;
  // The rock textures are in the bank by name.
  std::string bank = krv_test::ReadFile(dir_ + "/tunnel/tunnel.t97");
  for (int i = 0; i <= 6; i++)
    EXPECT_NE(bank.find("S1000" + std::to_string(i)), std::string::npos) << i;
  EXPECT_EQ(DD_tunnel_model_count(), 91);  // 90 in tunnel/ with the gear, lasgunic in junk/
  EXPECT_EQ(DD_tunnel_model_file(DD_tunnel_model_count()), nullptr);
}

// Every model of the level is written in feet, the scene's own units (the
// header's units byte): in metres the import would make the course's tubes
// three times too large, their walls across each other's way.
TEST_F(TunnelData, ModelsAreInFeet) {
  for (int i = 0; i < DD_tunnel_model_count(); i++) {
    const std::string file = DD_tunnel_model_file(i);
    const std::string bytes = krv_test::ReadFile(dir_ + "/tunnel/" + file);
    ASSERT_GT(bytes.size(), 62u) << file;
    EXPECT_EQ(int(uint8_t(bytes[62])), 4) << file;
  }
}

TEST_F(TunnelData, OsgconvReadsEveryModelAndFindsTheParts) {
  KRV_REQUIRE_ORACLE(MissingOsgconv());
  struct Want {
    const char *file;
    std::vector<const char *> parts;
  };
  const std::vector<Want> wants = {
      {"tsmlsrt.flt", {"dnd", "upd"}},
      {"twat.flt", {"move"}},
      {"tfanl.flt", {"fan"}},
      {"tfanr.flt", {"fan"}},
      {"tdwndoor.flt", {"door", "hole0", "hole9"}},
      {"tunl2can.flt", {"door"}},
      {"crushcon.flt", {"0sm", "1sm", "2sm", "3sm"}},
      {"crushtwo.flt", {"0sm", "1sm"}},
      {"twareh.flt", {"transx", "transxy", "dndoor2", "updoor2"}},
      {"spray.flt", {"splash"}},
      {"tunend.flt", {"atarget", "ftarget"}},
      {"mgun.flt", {"mov", "flash"}},  // the guns' barrels turn and flash
      {"tungun.flt", {"mov", "flash"}},
      {"lasgun.flt", {"mov"}},
  };
  for (int i = 0; i < DD_tunnel_model_count(); i++) {
    const std::string file = DD_tunnel_model_file(i);
    const std::string out = root_.File(file + ".osgt");
    const std::string cmd =
        "cd '" + dir_ + "/tunnel' && osgconv '" + file + "' '" + out + "' >/dev/null 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    const std::string text = krv_test::ReadFile(out);
    ASSERT_FALSE(text.empty()) << file;
    for (const Want &w : wants) {
      if (file != w.file) continue;
      for (const char *p : w.parts)
        EXPECT_NE(text.find(std::string("Name \"") + p + "\""), std::string::npos)
            << file << " " << p;
    }
  }
}

}  // namespace
