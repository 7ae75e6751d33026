// Test hooks of the DirectDraw/Direct3D stand-in: the drivers and devices
// it offers, failures of chosen calls, the call log, and read-back of
// surfaces. Not part of the platform interface.
#pragma once

#include <string>
#include <vector>

#include "ddraw.h"

struct DD_TestDevice {
  std::string name;         // "RGB Emulation" for the software device
  std::string description;
  GUID guid;
  bool hardware;            // hardware description has a colour model
  DWORD raster_caps;        // triangle raster caps (D3DPRASTERCAPS_*)
  DWORD texture_caps;       // D3DPTEXTURECAPS_*
  DWORD filter_caps;        // D3DPTFILTERCAPS_*
  DWORD zbuffer_depths;     // DDBD_* (0: no Z buffer)
  DWORD min_tex_w, min_tex_h, max_tex_w, max_tex_h;
};

struct DD_TestMode {
  DWORD width, height, bpp;
};

struct DD_TestDriver {
  bool has_guid;            // false: the primary display driver
  GUID guid;
  std::string description;
  std::string name;
  bool create_fails;        // DirectDrawCreate for it fails
  DWORD caps;               // DDCAPS_*
  DWORD surface_caps;       // DDSCAPS_* the hardware offers
  std::vector<DD_TestMode> modes;
  std::vector<DD_TestDevice> devices;
  std::vector<DDPIXELFORMAT> texture_formats;
  DWORD video_memory;       // bytes for video-memory textures
  DWORD pitch_extra;        // bytes every surface row is padded with (0: none)
};

// The default machine: one primary display driver with 3D and a Z buffer,
// modes 320x200x8, 640x480x16, 800x600x16, 1024x768x16, devices "RGB
// Emulation" and a hardware device "Krovane HAL" (16-bit Z, every filter,
// no fog table), texture formats 565, 1555 and 4444, 4 MB of video memory.
DD_TestDriver DD_test_default_driver();
DD_TestDevice DD_test_software_device();
DD_TestDevice DD_test_hardware_device(const char *name);
DDPIXELFORMAT DD_test_rgb_format(DWORD bits, DWORD r, DWORD g, DWORD b, DWORD a);

// The machines KROVANE_D3D_PROFILE names, as "<machine>[,padded]":
//   "default"    the default machine above;
//   "fogtable"   the same with a hardware device that has the fog-table cap;
//   "emulation"  one driver offering "RGB Emulation" alone;
// ",padded" adds 32 bytes to the pitch of every surface of the machine.
// Unset or unknown: the default machine.
DD_TestDriver DD_test_profile_driver(const char *profile);

// Objects made and not yet freed, by interface.
struct DD_TestLive {
  int direct_draw, surfaces, clippers, direct3d, devices, viewports, materials, textures;
};
DD_TestLive DD_test_live();
int DD_test_live_total();

// Frames that reached a primary surface since the last reset. With
// KROVANE_FRAME_DUMP naming a directory each is written there as
// "d3d_frame<NNNNNN>.png" (from 000001): the window's client area for a
// blit, the whole screen for a flip.
int DD_test_frames_presented();

// Forgets every object, the log and injected failures, installs the given
// drivers (none given: the default machine) and turns the call log on (an
// application's calls are not logged).
void DD_test_reset();
void DD_test_set_drivers(const std::vector<DD_TestDriver> &drivers);

// The nth call (counting from 0) of the named method from now on returns
// `code`; count calls in a row fail. Names are the method names
// ("CreateSurface", "Flip", "DirectDrawCreate", ...).
void DD_test_fail(const char *method, HRESULT code, int skip = 0, int count = 1);
// Every call in order: "Method arg arg ...".
const std::vector<std::string> &DD_test_log();
void DD_test_clear_log();
int DD_test_count(const char *method);

// The rasteriser: with on, every triangle goes through the general span
// loops (the fast spans for the common modes must give the same pixels);
// the number of triangles the fast spans drew since the program started.
void DD_test_set_reference_spans(bool on);
uint64_t DD_test_fast_triangles();

// The drawing threads of every device from now on (the live ones at once,
// after what they queued is drawn; the others when made): 0 draws inline,
// -1 as KROVANE_BOARD_THREADS says (unset or a negative count: the cores
// less one, at most 8). The threads a device draws with now (0: inline).
void DD_test_set_threads(int n);
int DD_test_thread_count(IDirect3DDevice2 *device);

// Surfaces.
IDirectDrawSurface3 *DD_test_primary();  // the live primary surface, or null
// Marks every live surface lost (as a mode switch by another program does).
void DD_test_lose_surfaces();
// RGB565 pixel of a surface (0 outside).
uint16_t DD_test_pixel(IDirectDrawSurface3 *surface, int x, int y);
// Writes a 16-bit colour surface as PNG: 0, or -1.
int DD_test_write_png(IDirectDrawSurface3 *surface, const char *path);
// Number of live surfaces, and the video memory in use.
int DD_test_surface_count();
DWORD DD_test_video_memory_used();
// The display window: whether there is one to show frames in is decided
// again (from the environment) at the next frame; the colour (0xRRGGBB) of
// a pixel of the window, or -1 without a window.
void DD_test_display_reset();
long DD_test_display_rgb(int x, int y);
// Size of the emulated screen, which the primary surface covers.
void DD_test_set_screen(int width, int height);
