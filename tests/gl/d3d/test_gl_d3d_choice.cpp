// Choice of driver, device and display mode.

#include <cstdlib>
#include <string>

#include "d3d_test_util.h"
#include "plat_public.h"

namespace {

class D3dChoiceTest : public D3dTest {
 protected:
  // The first call runs d3dInit on a small window to bring d3dContext into being, then releases
  // the device and forgets the drivers. The result of d3dInit is dropped, so what a test asserts
  // is the answer of d3dChooseDriver alone; later calls go straight to it.
  HRESULT Choose() {
    if (!d3dContext) {
      HWND w;
      HDC dc = OpenWindow(16, 16, &w);
      d3dInit(dc, w);
      d3dRelease();
      d3dForgetDrivers();
    }
    return d3dChooseDriver(d3dContext);
  }
};

TEST_F(D3dChoiceTest, DefaultsAreTheLastHardwareDeviceAnd640x480x16InAWindow) {
  ASSERT_EQ(Choose(), DD_OK);
  EXPECT_EQ(d3dContext->mode.width, 640);
  EXPECT_EQ(d3dContext->mode.height, 480);
  EXPECT_EQ(d3dContext->mode.bpp, 16);
  EXPECT_EQ(d3dContext->mode.full_screen, 0);
  EXPECT_NE(d3dContext->dev.hardware, 0u);
  EXPECT_EQ(d3dContext->mode.mask[0], 0xF800u);
  // A shift is one more than the number of the mask's highest bit: 0xF800 ends at bit 15, which
  // gives 16.
  EXPECT_EQ(d3dContext->mode.shift[0], 16);
  EXPECT_EQ(d3dContext->mode.shift[3], 0);
  EXPECT_EQ(d3dContext->dev.vertex_fog, 1);
  EXPECT_EQ(d3dContext->dev.draw_flags, 8u);
}

struct ChoiceCase {
  const char *what;
  int drivers;             // 1 or 2 drivers with the same description
  bool software_only;
  const char *device_name;  // given name, or null
  int mode[3];              // given mode, or zeros
  // Leaves 800x600x16 as the only listed mode, so the 640x480x16 fallback is not there to be
  // taken.
  bool drop_640;
  // Anything but DD_OK ends the row's checks, so the two fields below are then not looked at.
  HRESULT result;
  const char *chosen_device;
  int width;
};

const ChoiceCase choice_cases[] = {
    {"named device", 1, false, "RGB Emulation", {0, 0, 0}, false, DD_OK, "RGB Emulation", 640},
    {"unknown name falls back to hardware", 1, false, "Nope", {0, 0, 0}, false, DD_OK,
     "Krovane HAL", 640},
    {"software only gets RGB Emulation", 1, true, "Nope", {0, 0, 0}, false, DD_OK,
     "RGB Emulation", 640},
    {"listed mode", 1, false, nullptr, {800, 600, 16}, false, DD_OK, "Krovane HAL", 800},
    {"unlisted mode falls back", 1, false, nullptr, {1280, 1024, 16}, false, DD_OK, "Krovane HAL",
     640},
    {"no fallback mode", 1, false, nullptr, {1280, 1024, 16}, true, APPERR_INVALIDPARAMS, "", 0},
    {"later of two drivers", 2, false, nullptr, {0, 0, 0}, false, DD_OK, "Second HAL", 640},
};

TEST_F(D3dChoiceTest, ChoiceTable) {
  for (const ChoiceCase &c : choice_cases) {
    SCOPED_TRACE(c.what);
    // A null name or a zero mode skips its setter, so each row has to start from the fixture's
    // state and not from what the row before gave.
    SetUp();
    DD_TestDriver drv = DD_test_default_driver();
    if (c.software_only) drv.devices = {DD_test_software_device()};
    if (c.drop_640) drv.modes = {{800, 600, 16}};
    std::vector<DD_TestDriver> drivers = {drv};
    if (c.drivers == 2) {
      // Shares the first driver's modes but has its own GUID and device name, so the name looked
      // up below shows which driver won.
      DD_TestDriver second = drv;
      second.has_guid = true;
      second.guid = GUID{7, 7, 7, {7, 7, 7, 7, 7, 7, 7, 7}};
      second.devices = {DD_test_hardware_device("Second HAL")};
      drivers.push_back(second);
    }
    DD_test_set_drivers(drivers);
    if (c.device_name) prlD3dEnvDevice(c.device_name);
    if (c.mode[0]) prlD3dEnvVideoMode(c.mode[0], c.mode[1], c.mode[2]);
    ASSERT_EQ(Choose(), c.result);
    if (c.result != DD_OK) continue;
    EXPECT_EQ(d3dContext->mode.width, c.width);
    // The chosen device is traced back by GUID through the enumerated lists, and its name is read
    // there.
    bool found = false;
    for (int i = 0; i < d3dContext->driver_count; i++)
      for (int j = 0; j < d3dContext->drivers[i].device_count; j++)
        if (memcmp(&d3dContext->drivers[i].devices[j].guid, &d3dContext->dev.guid,
                   sizeof(GUID)) == 0 &&
            std::string(d3dContext->drivers[i].devices[j].name) == c.chosen_device)
          found = true;
    EXPECT_TRUE(found);
  }
}

// A driver with a GUID of its own stands for a secondary adapter: untold, it goes full screen, and
// an explicit 0 overrides that at the next choice.
TEST_F(D3dChoiceTest, SecondaryAdapterRunsFullScreenUnlessTold) {
  DD_TestDriver drv = DD_test_default_driver();
  drv.has_guid = true;
  drv.guid = GUID{9, 9, 9, {9, 9, 9, 9, 9, 9, 9, 9}};
  DD_test_set_drivers({drv});
  ASSERT_EQ(Choose(), DD_OK);
  EXPECT_EQ(d3dContext->mode.full_screen, 1);
  prlD3dEnvFullScreen(0);
  ASSERT_EQ(Choose(), DD_OK);
  EXPECT_EQ(d3dContext->mode.full_screen, 0);
}

TEST_F(D3dChoiceTest, DriverWhoseCreationFailsIsNeverChosen) {
  DD_TestDriver bad = DD_test_default_driver();
  bad.has_guid = true;
  bad.guid = GUID{5, 5, 5, {5, 5, 5, 5, 5, 5, 5, 5}};
  bad.create_fails = true;
  // The failing driver stands last, where a working one would win, as the two-driver row of the
  // table shows. It stays in the list with valid 0, and the null guid_ptr belongs to the driver
  // without a GUID.
  DD_test_set_drivers({DD_test_default_driver(), bad});
  ASSERT_EQ(Choose(), DD_OK);
  EXPECT_EQ(d3dContext->driver_count, 2);
  EXPECT_EQ(d3dContext->drivers[1].valid, 0);
  EXPECT_EQ(d3dContext->driver.guid_ptr, nullptr);
}

TEST_F(D3dChoiceTest, EnvironmentIsReadWhenNothingWasGiven) {
  PLAT_env_set("RX_D3D_VIDEO_MODE", "800x600x16");
  ASSERT_EQ(Choose(), DD_OK);
  EXPECT_EQ(d3dContext->mode.width, 800);
  PLAT_env_set("RX_D3D_VIDEO_MODE", nullptr);
  // Drops the mode read from the variable. The setter then gives 1024x768 before the variable is
  // set again, and a mode already given wins over the environment.
  d3dChoiceReset();
  prlD3dEnvVideoMode(1024, 768, 16);
  PLAT_env_set("RX_D3D_VIDEO_MODE", "800x600x16");
  ASSERT_EQ(Choose(), DD_OK);
  EXPECT_EQ(d3dContext->mode.width, 1024);
  PLAT_env_set("RX_D3D_VIDEO_MODE", nullptr);
}

// The texts are read as far as they go: each figure read is taken, the
// first one missing or out of range ends the reading. 4294968096 is 800
// once cut to 32 bits and must not pick 800x600.
struct EnvCase {
  const char *mode;
  const char *full_screen;
  int width, height, bpp, full;
};
// A size without a depth matches no listed mode and so ends in 640x480x16. 4294967896 is 600 once
// cut to 32 bits. For full screen, a number in range other than 0 counts as 1, so -2 gives 1, and
// "1x" is read as 1.
const EnvCase env_cases[] = {
    {"800x600x16", "1", 800, 600, 16, 1},
    {"1024x768x16", "0", 1024, 768, 16, 0},
    {"4294968096x600x16", "4294967296", 640, 480, 16, 0},
    {"800x4294967896x16", "99999999999999999999", 640, 480, 16, 0},
    {"800x600", "", 640, 480, 16, 0},
    {"800x600x16 ", "1x", 800, 600, 16, 1},
    {"-800x600x16", "yes", 640, 480, 16, 0},
    {"x600x16", "-2", 640, 480, 16, 1},
    {"", nullptr, 640, 480, 16, 0},
};

TEST_F(D3dChoiceTest, EnvironmentTextsAreReadAsFarAsTheyGo) {
  for (const EnvCase &c : env_cases) {
    SCOPED_TRACE(std::string(c.mode) + " / " + (c.full_screen ? c.full_screen : "(unset)"));
    SetUp();
    PLAT_env_set("RX_D3D_VIDEO_MODE", c.mode);
    PLAT_env_set("RX_D3D_FULL_SCREEN", c.full_screen);
    ASSERT_EQ(Choose(), DD_OK);
    EXPECT_EQ(d3dContext->mode.width, c.width);
    EXPECT_EQ(d3dContext->mode.height, c.height);
    EXPECT_EQ(d3dContext->mode.bpp, c.bpp);
    EXPECT_EQ(d3dContext->mode.full_screen, c.full);
    // The environment belongs to the whole process, so both variables are removed before the next
    // row or test.
    PLAT_env_set("RX_D3D_VIDEO_MODE", nullptr);
    PLAT_env_set("RX_D3D_FULL_SCREEN", nullptr);
  }
}

// A variable that is set counts as given even when its text reads only in
// part: it is not read again, so a later, complete text changes nothing.
TEST_F(D3dChoiceTest, APartlyReadVariableCountsAsGiven) {
  const char *first[] = {"800x600", "800", "bogus"};
  for (const char *text : first) {
    SCOPED_TRACE(text);
    SetUp();
    PLAT_env_set("RX_D3D_VIDEO_MODE", text);
    PLAT_env_set("RX_D3D_FULL_SCREEN", "on");
    ASSERT_EQ(Choose(), DD_OK);
    EXPECT_EQ(d3dContext->mode.width, 640);
    // This text is complete and names a listed mode, so a second reading would show as width 1024,
    // and the next one as full screen 1.
    PLAT_env_set("RX_D3D_VIDEO_MODE", "1024x768x16");
    PLAT_env_set("RX_D3D_FULL_SCREEN", "1");
    ASSERT_EQ(Choose(), DD_OK);
    EXPECT_EQ(d3dContext->mode.width, 640);
    EXPECT_EQ(d3dContext->mode.full_screen, 0);
    PLAT_env_set("RX_D3D_VIDEO_MODE", nullptr);
    PLAT_env_set("RX_D3D_FULL_SCREEN", nullptr);
  }
}

TEST_F(D3dChoiceTest, DriverEnumerationPlaceholderAnswersOne) { EXPECT_EQ(d3dDriverEnumerate(), 1); }

TEST_F(D3dChoiceTest, SettersAskForARebuildExceptTheVideoMode) {
  ASSERT_EQ(Choose(), DD_OK);
  prlD3dEnvVideoMode(800, 600, 16);
  EXPECT_EQ(d3dContext->reinit_requested, 0);
  // Naming a device raises the request, and the Choose after it takes it down again.
  prlD3dEnvDevice("RGB Emulation");
  EXPECT_EQ(d3dContext->reinit_requested, 1);
  ASSERT_EQ(Choose(), DD_OK);
  EXPECT_EQ(d3dContext->reinit_requested, 0);
}

TEST_F(D3dChoiceTest, LongNamesAreCut) {
  std::string longname(500, 'x');
  prlD3dEnvDriver(longname.c_str());
  EXPECT_EQ(Choose(), DD_OK);  // no driver matches: the default one
}

TEST_F(D3dChoiceTest, FilterTableFallsBack) {
  DD_TestDriver drv = DD_test_default_driver();
  // The limits must be put on the device that gets chosen, or they would not show. It is left with
  // nearest, code 1, and mip-nearest, code 3, so each of the six minification filters has to fall
  // back to one of these two.
  drv.devices[1].filter_caps = D3DPTFILTERCAPS_NEAREST | D3DPTFILTERCAPS_MIPNEAREST;
  DD_test_set_drivers({drv});
  ASSERT_EQ(Choose(), DD_OK);
  const uint32_t want[6] = {1, 1, 3, 1, 3, 1};
  for (int i = 0; i < 6; i++) EXPECT_EQ(d3dContext->dev.min_filter[i], want[i]) << i;
}

// Bit 31 would by the usual count give 32, yet the answer is 0, the same as for an empty mask.
// With 16 and 24 both offered, the depth is 16.
TEST(D3dChoiceHelpers, MaskShiftAndDepthFlags) {
  EXPECT_EQ(maskToShift(0xF800), 16);
  EXPECT_EQ(maskToShift(0), 0);
  EXPECT_EQ(maskToShift(0x80000000u), 0);
  EXPECT_EQ(FlagsToBitDepth(DDBD_16 | DDBD_24), 16);
  EXPECT_EQ(FlagsToBitDepth(DDBD_32), 32);
  EXPECT_EQ(FlagsToBitDepth(0), 0);
}

TEST_F(D3dChoiceTest, VideoModeInquiry) {
  // full starts at -1 so that the 0 written by the first inquiry can be told from an untouched
  // variable. No Choose comes before either inquiry: the second one answers from what the setters
  // gave.
  int mode[3] = {0, 0, 0}, full = -1;
  EXPECT_EQ(prlVideoModeInq(mode, &full), -1);  // primary driver in a window
  EXPECT_EQ(full, 0);
  prlD3dEnvFullScreen(1);
  prlD3dEnvVideoMode(800, 600, 16);
  EXPECT_EQ(prlVideoModeInq(mode, &full), 0);
  EXPECT_EQ(full, 1);
  EXPECT_EQ(mode[0], 800);
  EXPECT_EQ(mode[1], 600);
}

}  // namespace
