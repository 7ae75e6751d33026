// What happens when a frame reaches the primary surface: the frame dump and
// the display window; and the machines KROVANE_D3D_PROFILE names.

#include <cstdio>
#include <cstring>
#include <string>

#include "dd_display.h"
#include "dd_local.h"
#include "dd_queue.h"
#include "plat_public.h"

// Counts presented frames and, when a dump directory is set or the display is wanted, passes their
// 16-bit pixels to the PNG writer and the window; it also turns a profile string into the driver
// to pretend. The test made here comes before any pixel access, so a frame that nothing reads
// costs no wait for the drawing threads.
bool DD_present_reads() {
  const char *dir = PLAT_env_get("KROVANE_FRAME_DUMP");
  return (dir && *dir) || DD_display_wanted();
}

void DD_present(IDirectDrawSurface3 *source, const RECT &rect) {
  // Counted before the early returns, so dump numbers follow frames presented, not files written.
  dd.frames_presented++;
  if (!DD_present_reads()) return;
  // Queued commands may still be drawing into these pixels.
  DD_sync_all();
  if (!source || !source->pixels || source->desc.ddpfPixelFormat.dwRGBBitCount != 16) return;
  LONG w = rect.right - rect.left, h = rect.bottom - rect.top;
  if (w <= 0 || h <= 0) return;
  const uint16_t *first = reinterpret_cast<const uint16_t *>(
      source->pixels + size_t(rect.top) * size_t(source->desc.lPitch) + size_t(rect.left) * 2);
  int pitch_pixels = int(source->desc.lPitch / 2);
  const char *dir = PLAT_env_get("KROVANE_FRAME_DUMP");
  if (dir && *dir) {
    char path[4096];
    int n = snprintf(path, sizeof path, "%s/d3d_frame%06d.png", dir, dd.frames_presented);
    if (n > 0 && size_t(n) < sizeof path) DD_png_write_rgb565(path, first, int(w), int(h), pitch_pixels);
  }
  DD_display_show(first, int(w), int(h), pitch_pixels);
}

int DD_test_frames_presented() { return dd.frames_presented; }

DD_TestDriver DD_test_profile_driver(const char *profile) {
  std::string p = profile ? profile : "";
  bool padded = false;
  size_t comma = p.find(',');
  // "fogtable,padded" becomes the name fogtable with padding on. Any other text after the comma is
  // dropped, and an unknown or empty name keeps the default devices.
  if (comma != std::string::npos) {
    padded = p.compare(comma + 1, std::string::npos, "padded") == 0;
    p.resize(comma);
  }
  DD_TestDriver d = DD_test_default_driver();
  if (p == "fogtable") {
    DD_TestDevice hw = DD_test_hardware_device("Krovane HAL");
    hw.raster_caps |= D3DPRASTERCAPS_FOGTABLE;
    d.devices = {DD_test_software_device(), hw};
  } else if (p == "emulation") {
    d.devices = {DD_test_software_device()};
  }
  if (padded) d.pitch_extra = 32;
  return d;
}

std::vector<DD_TestDriver> DD_profile_drivers(const char *profile) {
  return {DD_test_profile_driver(profile)};
}
