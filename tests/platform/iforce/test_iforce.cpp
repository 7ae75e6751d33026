// Force projects: the demo project read back as written, the reader's
// refusals, and effects made on the DirectInput joystick by name.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dinput_testhooks.h"
#include "gd_force.h"
#include "iforce.h"
#include "krv_testing.h"
#include "plat_public.h"

namespace {

// EXPECT_EQ records a failed write without leaving the function, so the caller still gets whatever
// text was made. ASSERT_EQ would not compile here, as it needs a void return.
std::string Demo() {
  int count = 0;
  const GD_ForceEffect *e = GD_demo_force_effects(&count);
  std::string text;
  EXPECT_EQ(GD_write_ifr(e, count, &text), 0);
  return text;
}

TEST(ForceProject, TheDemoProjectReadsBackAsWritten) {
  std::string text = Demo();
  IF_ProjectData p;
  char error[128] = "";
  ASSERT_EQ(IF_project_parse(text.data(), text.size(), &p, error, sizeof error), 0) << error;
  int count = 0;
  const GD_ForceEffect *want = GD_demo_force_effects(&count);
  // Both counts are pinned before the loop, so every index up to count names an effect that was
  // really parsed.
  ASSERT_EQ(p.count, 9);
  ASSERT_EQ(count, 9);
  for (int i = 0; i < count; i++) {
    EXPECT_STREQ(p.effect[i].name, want[i].name);
    EXPECT_STREQ(p.effect[i].type, want[i].type);
    // A negative duration in the demo table stands for an endless effect and must come back as
    // INFINITE; other values are compared as they are.
    EXPECT_EQ(p.effect[i].duration, want[i].duration < 0 ? INFINITE : DWORD(want[i].duration));
    EXPECT_EQ(long(p.effect[i].gain), want[i].gain);
    for (int a = 0; a < 2; a++) {
      const DICONDITION &c = p.effect[i].condition[a];
      // The six numbers per axis keep this order: offset, both coefficients, both saturations,
      // dead band. Two axes make twelve, and with name, type, duration and gain that gives the 16
      // fields the reader asks for.
      const long *w = want[i].condition[a];
      EXPECT_EQ(c.lOffset, w[0]);
      EXPECT_EQ(c.lPositiveCoefficient, w[1]);
      EXPECT_EQ(c.lNegativeCoefficient, w[2]);
      EXPECT_EQ(long(c.dwPositiveSaturation), w[3]);
      EXPECT_EQ(long(c.dwNegativeSaturation), w[4]);
      EXPECT_EQ(c.lDeadBand, w[5]);
    }
  }
  // Fields are separated by spaces, so a name holding one would shift those after it; the writer
  // has to refuse it with -1.
  GD_ForceEffect bad = want[0];
  bad.name = "two words";
  EXPECT_EQ(GD_write_ifr(&bad, 1, &text), -1);
}

TEST(ForceProject, BadProjectsAreRefusedWithTheLine) {
  const std::string ok = "effect A spring 100 10000 0 1 1 1 1 0 0 1 1 1 1 0\n";
  std::string many = "KROVANE IFR 1\n";
  for (int i = 0; i < 33; i++)
    many += "effect E" + std::to_string(i) + " spring 1 1 0 0 0 0 0 0 0 0 0 0 0 0\n";
  struct Case {
    std::string text;
    const char *error;
  };
  // Apart from the empty, comment-only and wrong-header texts, each case breaks one rule under a
  // good header. The NUL case passes its length because a std::string made from the bare literal
  // would end at the NUL; 23 is 14 header bytes, 8 more and the terminator.
  const Case cases[] = {
      {"", "line 1: empty file"},
      {"# only a comment\n", "line 1: empty file"},
      {"KROVANE IFR 2\n" + ok, "line 1: not a force project"},
      {"KROVANE IFR 1\n" + ok + ok, "line 3: effect name given twice"},
      {"KROVANE IFR 1\neffect A spring 100 10000 0 1 1 1 1 0 0 1 1 1 1\n", "line 2: \"effect\" and 16"},
      {"KROVANE IFR 1\neffect A wobble 100 10000 0 1 1 1 1 0 0 1 1 1 1 0\n", "line 2: type must be"},
      {"KROVANE IFR 1\neffect A spring -5 10000 0 1 1 1 1 0 0 1 1 1 1 0\n", "line 2: duration"},
      {"KROVANE IFR 1\neffect A spring 5 10001 0 1 1 1 1 0 0 1 1 1 1 0\n", "line 2: gain"},
      {"KROVANE IFR 1\neffect A spring 5 1 0 10001 1 1 1 0 0 1 1 1 1 0\n", "line 2: condition"},
      {"KROVANE IFR 1\neffect A spring 5 1 0 1 1 -1 1 0 0 1 1 1 1 0\n", "line 2: condition"},
      {"KROVANE IFR 1\neffect " + std::string(32, 'n') + " spring 5 1 0 1 1 1 1 0 0 1 1 1 1 0\n",
       "line 2: effect name of 1..31"},
      {"KROVANE IFR 1\n" + std::string(600, ' ') + "\n", "line 2: line too long"},
      {std::string("KROVANE IFR 1\nef\0fect\n", 23), "line 2: NUL byte"},
      {many, "line 34: more than 32 effects"},
  };
  for (const Case &c : cases) {
    IF_ProjectData p;
    // A marker no parse could leave, being over the limit of 32. It must survive even the last
    // case, where 32 good effects come before the refusal.
    p.count = 77;
    char error[128] = "";
    EXPECT_EQ(IF_project_parse(c.text.data(), c.text.size(), &p, error, sizeof error), -1) << c.error;
    // rfind from position 0 matches only at the start, so the expected text is a prefix and the
    // rest of the message is free to change.
    EXPECT_EQ(std::string(error).rfind(c.error, 0), 0u) << error << " / " << c.error;
    EXPECT_EQ(p.count, 77);  // untouched
  }
}

TEST(ForceProject, EffectsAreMadeOnTheDeviceByName) {
  krv_test::ScratchDir dir;
  PLAT_env_set("KROVANE_FORCE_LOG", dir.File("log").c_str());
  DI_test_reset();
  dir.Write("p.ifr", Demo());
  IDirectInputA *di = nullptr;
  ASSERT_EQ(DirectInputCreateA(nullptr, 0x0500, &di, nullptr), DI_OK);
  IDirectInputDeviceA *dev = nullptr;
  ASSERT_EQ(di->CreateDevice(nullptr, &dev, nullptr), DI_OK);
  // The file is good, so the null here comes from the missing device alone.
  EXPECT_EQ(IFLoadProjectFile(dir.File("p.ifr").c_str(), nullptr), nullptr);
  HIFORCEPROJECT p = IFLoadProjectFile(dir.File("p.ifr").c_str(), dev);
  ASSERT_NE(p, nullptr);
  int n = 0;
  IDirectInputEffect **one = IFCreateEffects(p, "Exp2", &n);
  ASSERT_NE(one, nullptr);
  EXPECT_EQ(n, 1);
  EXPECT_STREQ(one[0]->type, "inertia");
  // The array ends with a null pointer as well as being counted in n.
  EXPECT_EQ(one[1], nullptr);
  EXPECT_EQ(IFCreateEffects(p, "Nothing", &n), nullptr);
  // n still held 1 from the call before, so this shows that a failed call writes the count too.
  EXPECT_EQ(n, 0);
  // A null name asks for every effect in the project.
  IDirectInputEffect **all = IFCreateEffects(p, nullptr, &n);
  EXPECT_EQ(n, 9);
  // The effect pointers are copied out first, so neither array is read after the project is
  // released.
  IDirectInputEffect *keep = one[0];
  std::vector<IDirectInputEffect *> rest(all, all + n);
  EXPECT_EQ(IFReleaseProject(p), 1);
  // The effects outlive the project; the device is held until then.
  DICONDITION cond[2];
  // The caller supplies the sizes and the buffer, with room for both axes; the flags choose which
  // members are filled in.
  DIEFFECT params{};
  params.dwSize = sizeof params;
  params.cbTypeSpecificParams = sizeof cond;
  params.lpvTypeSpecificParams = cond;
  EXPECT_EQ(keep->GetParameters(&params, DIEP_TYPESPECIFICPARAMS | DIEP_GAIN), DI_OK);
  // Checking the second axis shows that both conditions were copied, not just the first.
  EXPECT_EQ(cond[1].lPositiveCoefficient, 9000);
  EXPECT_EQ(params.dwGain, 10000u);
  keep->Release();
  for (IDirectInputEffect *e : rest) e->Release();
  dev->Release();
  di->Release();
  // Zero is reached only once the project, all ten effect references, the device and the
  // DirectInput object have been let go, so this check has to follow every release.
  EXPECT_EQ(DI_test_live_objects(), 0);
  DI_test_reset();
  PLAT_env_set("KROVANE_FORCE_LOG", nullptr);
}

}  // namespace
