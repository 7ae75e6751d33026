// The Direct3D back end's RX_D3D_* settings: each line of the input is one
// setting, its first byte choosing the variable and the rest its value.
// The choice of driver, device and mode then runs on the DirectDraw
// stand-in's drivers (a primary one and a second with a software device
// only), and whatever was asked, the mode chosen must be one the chosen
// driver offers. The settings are forgotten before each input.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "ddraw_testhooks.h"
#include "plat_public.h"
#include "prl_d3d_device.h"

namespace {

const char *const kVariables[] = {"RX_D3D_VIDEO_MODE", "RX_D3D_FULL_SCREEN", "RX_D3D_DRIVER",
                                  "RX_D3D_DEVICE"};
constexpr int kCount = int(sizeof kVariables / sizeof kVariables[0]);

void OfferDrivers() {
  DD_TestDriver primary = DD_test_default_driver();
  DD_TestDriver second = primary;
  second.has_guid = true;
  second.guid = GUID{9, 9, 9, {9, 9, 9, 9, 9, 9, 9, 9}};
  second.description = "Second Display";
  second.devices = {DD_test_software_device()};
  second.modes = {{640, 480, 16}, {1600, 1200, 16}};
  DD_test_set_drivers({primary, second});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  d3dForgetDrivers();
  d3dChoiceReset();
  DD_test_reset();
  OfferDrivers();
  std::string input(reinterpret_cast<const char *>(data), size);
  for (size_t start = 0; start < input.size();) {
    size_t end = input.find('\n', start);
    std::string line = input.substr(start, end == std::string::npos ? std::string::npos : end - start);
    start = end == std::string::npos ? input.size() : end + 1;
    if (line.empty()) continue;
    std::string value = line.substr(1);
    value = value.c_str();  // the environment holds C strings
    PLAT_env_set(kVariables[uint8_t(line[0]) % kCount], value.c_str());
  }
  int modes[4 * 4] = {};
  int total = 0;
  prlVideoModesEnumerate(4, modes, &total);
  int mode[3] = {};
  int full_screen = 0;
  prlVideoModeInq(mode, &full_screen);
  // Both drivers offer 640x480x16, so a choice is always made, and it is
  // one of the chosen driver's modes.
  if (!d3dContext || d3dChooseDriver(d3dContext) != DD_OK) abort();
  const D3dModeChoice &m = d3dContext->mode;
  if (!d3dValidateMode(m.width, m.height, m.bpp)) abort();
  if (m.full_screen != 0 && m.full_screen != 1) abort();
  for (const char *name : kVariables) PLAT_env_set(name, nullptr);
  return 0;
}
