// Drivers, DirectDraw objects, clippers, the call log and injected failures.

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "dd_local.h"
#include "plat_public.h"

// Keeps the pretended machine as a list of driver records and hands out reference-counted
// DirectDraw, Direct3D and clipper objects. The records come from DD_test_set_drivers, or from the
// environment's profile when enumeration or creation finds nothing configured. API calls other
// than AddRef go through DD_call first, which logs them and may answer an injected failure before
// an object is made or a setting changed. The state they share is in dd, and a DirectDraw object
// holds a plain pointer to its driver record, so drivers may be replaced only when no such object
// is alive.
DD_Globals dd = {{}, {}, {}, {}, {}, {}, 1024, 768, false, {}, 0, false};

// QueryInterface compares ids whole, so these need only differ from one another; the first field
// already sees to that.
const IID IID_IDirectDraw2 = {0x4b5a0001, 0, 0, {'K', 'R', 'V', 'D', 'D', 0, 0, 2}};
const IID IID_IDirect3D2 = {0x4b5a0002, 0, 0, {'K', 'R', 'V', 'D', '3', 'D', 0, 2}};
const IID IID_IDirectDrawSurface = {0x4b5a0003, 0, 0, {'K', 'R', 'V', 'S', 0, 0, 0, 1}};
const IID IID_IDirectDrawSurface3 = {0x4b5a0004, 0, 0, {'K', 'R', 'V', 'S', 0, 0, 0, 3}};
const IID IID_IDirect3DTexture2 = {0x4b5a0005, 0, 0, {'K', 'R', 'V', 'T', 0, 0, 0, 2}};

namespace {

bool iid_eq(const IID &a, const IID &b) { return memcmp(&a, &b, sizeof a) == 0; }

// The number goes into the first field: 1 gives 0x4b5a1001 and 2 gives 0x4b5a1002.
GUID make_guid(uint32_t n) { return GUID{0x4b5a1000u + n, 1, 2, {'K', 'R', 'V', 'G', 0, 0, 0, 0}}; }

void free_drivers() {
  for (DD_Driver *d : dd.drivers) delete d;
  dd.drivers.clear();
}

// Frees the driver records at exit, before the global holding them goes.
struct DD_Cleanup {
  // Defined after dd in the same file, so it is destroyed first and the vector can still be walked
  // here.
  ~DD_Cleanup() { free_drivers(); }
} dd_cleanup;

}  // namespace

DDPIXELFORMAT DD_test_rgb_format(DWORD bits, DWORD r, DWORD g, DWORD b, DWORD a) {
  DDPIXELFORMAT pf{};
  pf.dwSize = sizeof pf;
  // A zero alpha mask means no alpha: the flag stays off, and the texture decoder then ignores the
  // mask and reads alpha as 255.
  pf.dwFlags = DDPF_RGB | (a ? DDPF_ALPHAPIXELS : 0);
  pf.dwRGBBitCount = bits;
  pf.dwRBitMask = r;
  pf.dwGBitMask = g;
  pf.dwBBitMask = b;
  pf.dwRGBAlphaBitMask = a;
  return pf;
}

DD_TestDevice DD_test_software_device() {
  DD_TestDevice d{};
  d.name = "RGB Emulation";
  d.description = "Software rasteriser";
  d.guid = make_guid(1);
  d.hardware = false;
  d.raster_caps = D3DPRASTERCAPS_FOGTABLE;
  d.texture_caps = D3DPTEXTURECAPS_PERSPECTIVE;
  d.filter_caps = D3DPTFILTERCAPS_NEAREST | D3DPTFILTERCAPS_LINEAR;
  d.zbuffer_depths = DDBD_16;
  d.min_tex_w = d.min_tex_h = 1;
  d.max_tex_w = d.max_tex_h = 256;
  return d;
}

DD_TestDevice DD_test_hardware_device(const char *name) {
  DD_TestDevice d{};
  d.name = name;
  d.description = "Krovane software board";
  // The same for every name, so two hardware devices on one driver can't be told apart by guid.
  d.guid = make_guid(2);
  d.hardware = true;
  // No table fog by default; the fogtable profile adds that bit to a device made here.
  d.raster_caps = 0;
  d.texture_caps = D3DPTEXTURECAPS_PERSPECTIVE;
  d.filter_caps = 0x3F;
  d.zbuffer_depths = DDBD_16 | DDBD_24;
  d.min_tex_w = d.min_tex_h = 1;
  d.max_tex_w = d.max_tex_h = 256;
  return d;
}

DD_TestDriver DD_test_default_driver() {
  DD_TestDriver d{};
  // Without a guid this is the driver that DirectDrawCreate finds for a null guid.
  d.has_guid = false;
  d.description = "Primary Display Driver";
  d.name = "display";
  d.caps = DDCAPS_3D;
  d.surface_caps = DDSCAPS_ZBUFFER | DDSCAPS_TEXTURE | DDSCAPS_3DDEVICE;
  d.modes = {{320, 200, 8}, {640, 480, 16}, {800, 600, 16}, {1024, 768, 16}};
  d.devices = {DD_test_software_device(), DD_test_hardware_device("Krovane HAL")};
  d.texture_formats = {DD_test_rgb_format(16, 0xF800, 0x07E0, 0x001F, 0),
                       DD_test_rgb_format(16, 0x7C00, 0x03E0, 0x001F, 0x8000),
                       DD_test_rgb_format(16, 0x0F00, 0x00F0, 0x000F, 0xF000)};
  d.video_memory = 4u << 20;
  return d;
}

// The old records are deleted before the new ones are copied in, each starting with no video
// memory used. An empty list still counts as configured, so the profile is not read later and
// DirectDrawCreate finds no driver.
void DD_test_set_drivers(const std::vector<DD_TestDriver> &drivers) {
  free_drivers();
  for (const DD_TestDriver &c : drivers) dd.drivers.push_back(new DD_Driver{c, 0});
  dd.configured = true;
}

void DD_ensure_configured() {
  if (!dd.configured) DD_test_set_drivers(DD_profile_drivers(PLAT_env_get("KROVANE_D3D_PROFILE")));
}

void DD_live_count(int kind, int change) {
  if (kind >= 0 && kind <= DD_KIND_TEXTURE) dd.live[kind] += change;
}

DD_TestLive DD_test_live() {
  DD_TestLive l;
  l.direct_draw = dd.live[DD_KIND_DD];
  l.surfaces = dd.live[DD_KIND_SURFACE];
  l.clippers = dd.live[DD_KIND_CLIPPER];
  l.direct3d = dd.live[DD_KIND_D3D];
  l.devices = dd.live[DD_KIND_DEVICE];
  l.viewports = dd.live[DD_KIND_VIEWPORT];
  l.materials = dd.live[DD_KIND_MATERIAL];
  l.textures = dd.live[DD_KIND_TEXTURE];
  return l;
}

// Kinds start at 1, so slot 0 of the array is left out.
int DD_test_live_total() {
  int n = 0;
  for (int k = DD_KIND_DD; k <= DD_KIND_TEXTURE; k++) n += dd.live[k];
  return n;
}

// The live counts are not cleared: objects that an earlier test still holds go on showing in
// DD_test_live.
void DD_test_reset() {
  dd.frames_presented = 0;
  dd.logging = true;
  dd.fails.clear();
  dd.log.clear();
  dd.screen_w = 1024;
  dd.screen_h = 768;
  DD_test_set_drivers({DD_test_default_driver()});
}

// The first skip matching calls pass, then count calls fail with the code. With skip 2 and count
// 1, calls one and two succeed, the third fails and the rule is dropped. A count of 0 or less
// still fails once.
void DD_test_fail(const char *method, HRESULT code, int skip, int count) {
  dd.fails.push_back(DD_Fail{method, code, skip, count});
}
const std::vector<std::string> &DD_test_log() { return dd.log; }
void DD_test_clear_log() { dd.log.clear(); }
// A logged line matches when the name ends it or is followed by a space, so "DirectDrawCreate"
// counts "DirectDrawCreate guid", but "DD" does not count "DD.Release".
int DD_test_count(const char *method) {
  int n = 0;
  size_t len = strlen(method);
  for (const std::string &s : dd.log)
    if (s.compare(0, len, method) == 0 && (s.size() == len || s[len] == ' ')) n++;
  return n;
}
void DD_test_set_screen(int width, int height) {
  dd.screen_w = width;
  dd.screen_h = height;
}

HRESULT DD_call(const char *method, const char *fmt, ...) {
  // An application's calls are not recorded: the log would grow with
  // every frame. Tests turn it on with DD_test_reset.
  if (dd.logging) {
    std::string line = method;
    if (fmt) {
      // Longer arguments are cut to 255 characters in the log.
      char buf[256];
      va_list ap;
      va_start(ap, fmt);
      vsnprintf(buf, sizeof buf, fmt, ap);
      va_end(ap);
      line += ' ';
      line += buf;
    }
    dd.log.push_back(line);
  }
  // Rules are tried in the order added. One that is still skipping uses up a skip and lets the
  // search go on, so a later rule for the same method sees this call too; the first one that fires
  // ends the search.
  for (size_t i = 0; i < dd.fails.size(); i++) {
    DD_Fail &f = dd.fails[i];
    if (f.method != method) continue;
    if (f.skip > 0) {
      f.skip--;
      continue;
    }
    // Copied out first, because f refers into the vector and the erase below invalidates it.
    HRESULT code = f.code;
    if (--f.count <= 0) dd.fails.erase(dd.fails.begin() + long(i));
    return code;
  }
  return DD_OK;
}

// ---------------------------------------------------------------------------
// Enumeration and creation
// ---------------------------------------------------------------------------

HRESULT DirectDrawEnumerateA(LPDDENUMCALLBACKA callback, void *context) {
  HRESULT r = DD_call("DirectDrawEnumerateA");
  if (r != DD_OK) return r;
  if (!callback) return DDERR_INVALIDPARAMS;
  DD_ensure_configured();
  for (DD_Driver *d : dd.drivers) {
    // The callback takes writable pointers, so it gets copies; they last only for this one
    // callback.
    GUID g = d->cfg.guid;
    std::string desc = d->cfg.description, name = d->cfg.name;
    // A driver without a guid is reported with a null one. A zero answer stops the enumeration,
    // which still succeeds.
    if (!callback(d->cfg.has_guid ? &g : nullptr, desc.data(), name.data(), context)) break;
  }
  return DD_OK;
}

HRESULT DirectDrawCreate(GUID *guid, IDirectDraw **out, void *) {
  HRESULT r = DD_call("DirectDrawCreate", "%s", guid ? "guid" : "primary");
  if (!out) return DDERR_INVALIDPARAMS;
  *out = nullptr;
  if (r != DD_OK) return r;
  DD_ensure_configured();
  DD_Driver *found = nullptr;
  for (DD_Driver *d : dd.drivers) {
    // A null guid takes the first driver without one; otherwise all bytes must match.
    if (guid ? (d->cfg.has_guid && memcmp(&d->cfg.guid, guid, sizeof *guid) == 0)
             : !d->cfg.has_guid) {
      found = d;
      break;
    }
  }
  if (!found) return HRESULT(0x88760231u);  // invalid DirectDraw GUID
  if (found->cfg.create_fails) return DDERR_GENERIC;
  IDirectDraw2 *o = new IDirectDraw2{};
  // The one reference belongs to the caller.
  o->hdr = {1, DD_KIND_DD};
  DD_live_count(DD_KIND_DD, 1);
  o->driver = found;
  *out = o;
  return DD_OK;
}

HRESULT IDirectDraw2::QueryInterface(const IID &iid, void **out) {
  HRESULT r = DD_call("DD.QueryInterface");
  if (!out) return DDERR_INVALIDPARAMS;
  *out = nullptr;
  if (r != DD_OK) return r;
  if (iid_eq(iid, IID_IDirectDraw2)) {
    AddRef();
    *out = this;
    return DD_OK;
  }
  if (iid_eq(iid, IID_IDirect3D2)) {
    // Direct3D is refused only when the driver has neither the 3D capability nor a device listed.
    if (!(driver->cfg.caps & DDCAPS_3D) && driver->cfg.devices.empty()) return E_NOINTERFACE;
    IDirect3D2 *d3 = new IDirect3D2{};
    d3->hdr = {1, DD_KIND_D3D};
    DD_live_count(DD_KIND_D3D, 1);
    d3->dd = this;
    // The Direct3D object points back at this one and counts as a holder, so this one outlives the
    // caller's own Release.
    AddRef();
    *out = d3;
    return DD_OK;
  }
  return E_NOINTERFACE;
}

DWORD IDirectDraw2::AddRef() { return DWORD(++hdr.refs); }
DWORD IDirectDraw2::Release() {
  // The answer is ignored: an injected failure is used up here but can't stop the release.
  DD_call("DD.Release");
  int n = --hdr.refs;
  if (n <= 0) {
    // The memory count lives in the driver record, which outlasts this object, so it is set back
    // here while a display mode is still set.
    if (mode_set) driver->video_used = 0;
    DD_live_count(this->hdr.kind, -1);
    delete this;
    return 0;
  }
  return DWORD(n);
}

HRESULT IDirectDraw2::SetCooperativeLevel(HWND hwnd, DWORD flags) {
  HRESULT r = DD_call("SetCooperativeLevel", "0x%x", flags);
  if (r != DD_OK) return r;
  if (!IsWindow(hwnd)) return DDERR_INVALIDPARAMS;
  window = hwnd;
  // SetDisplayMode tests the exclusive bit kept here, so this call has to come first.
  coop = flags;
  return DD_OK;
}

HRESULT IDirectDraw2::SetDisplayMode(DWORD width, DWORD height, DWORD bpp, DWORD refresh,
                                     DWORD flags) {
  HRESULT r = DD_call("SetDisplayMode", "%ux%ux%u %u 0x%x", width, height, bpp, refresh, flags);
  if (r != DD_OK) return r;
  for (const DD_TestMode &m : driver->cfg.modes) {
    if (m.width == width && m.height == height && m.bpp == bpp) {
      // Checked only after the mode is found: an unlisted mode answers DDERR_INVALIDMODE whatever
      // the cooperative level.
      if (!(coop & DDSCL_EXCLUSIVE)) return HRESULT(0x887600E1u);  // no exclusive mode
      mode_set = 1;
      dd.screen_w = int(width);
      dd.screen_h = int(height);
      return DD_OK;
    }
  }
  return DDERR_INVALIDMODE;
}

HRESULT IDirectDraw2::RestoreDisplayMode() {
  HRESULT r = DD_call("RestoreDisplayMode");
  if (r != DD_OK) return r;
  mode_set = 0;
  return DD_OK;
}

HRESULT IDirectDraw2::GetCaps(DDCAPS *hw, DDCAPS *hel) {
  HRESULT r = DD_call("DD.GetCaps");
  if (r != DD_OK) return r;
  if (hw) {
    // The caller's dwSize is saved across the clearing of the structure.
    DWORD size = hw->dwSize;
    *hw = DDCAPS{};
    hw->dwSize = size;
    hw->dwCaps = driver->cfg.caps;
    hw->ddsCaps.dwCaps = driver->cfg.surface_caps;
    hw->dwVidMemTotal = driver->cfg.video_memory;
    hw->dwVidMemFree = driver->cfg.video_memory - driver->video_used;
  }
  if (hel) {
    DWORD size = hel->dwSize;
    *hel = DDCAPS{};
    hel->dwSize = size;
    // The emulation layer's answer is fixed and doesn't depend on the driver record.
    hel->dwCaps = DDCAPS_3D;
    hel->ddsCaps.dwCaps = DDSCAPS_ZBUFFER | DDSCAPS_TEXTURE | DDSCAPS_3DDEVICE;
  }
  return DD_OK;
}

// The flags and the filter description are ignored: every mode of the driver is offered until the
// callback cancels.
HRESULT IDirectDraw2::EnumDisplayModes(DWORD, DDSURFACEDESC *, void *context,
                                       LPDDENUMMODESCALLBACK callback) {
  HRESULT r = DD_call("EnumDisplayModes");
  if (r != DD_OK) return r;
  if (!callback) return DDERR_INVALIDPARAMS;
  for (const DD_TestMode &m : driver->cfg.modes) {
    DDSURFACEDESC d{};
    d.dwSize = sizeof d;
    d.dwFlags = DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT | DDSD_PITCH;
    d.dwWidth = m.width;
    d.dwHeight = m.height;
    // Rows are reported without padding: 640 pixels at 16 bits give 1280 bytes.
    d.lPitch = LONG(m.width * (m.bpp / 8));
    if (m.bpp == 16)
      d.ddpfPixelFormat = DD_test_rgb_format(16, 0xF800, 0x07E0, 0x001F, 0);
    else if (m.bpp == 32 || m.bpp == 24)
      d.ddpfPixelFormat = DD_test_rgb_format(m.bpp, 0xFF0000, 0xFF00, 0xFF, 0);
    else {
      // Other depths, such as the 8-bit mode, are palette-indexed and carry no colour masks.
      d.ddpfPixelFormat.dwSize = sizeof d.ddpfPixelFormat;
      d.ddpfPixelFormat.dwFlags = DDPF_RGB | DDPF_PALETTEINDEXED8;
      d.ddpfPixelFormat.dwRGBBitCount = m.bpp;
    }
    if (callback(&d, context) == DDENUMRET_CANCEL) break;
  }
  return DD_OK;
}

HRESULT IDirectDraw2::CreateClipper(DWORD flags, IDirectDrawClipper **out, void *) {
  HRESULT r = DD_call("CreateClipper", "0x%x", flags);
  if (!out) return DDERR_INVALIDPARAMS;
  *out = nullptr;
  if (r != DD_OK) return r;
  IDirectDrawClipper *c = new IDirectDrawClipper{};
  c->hdr = {1, DD_KIND_CLIPPER};
  DD_live_count(DD_KIND_CLIPPER, 1);
  *out = c;
  return DD_OK;
}

DWORD IDirectDrawClipper::AddRef() { return DWORD(++hdr.refs); }
DWORD IDirectDrawClipper::Release() {
  DD_call("Clipper.Release");
  int n = --hdr.refs;
  if (n <= 0) {
    DD_live_count(this->hdr.kind, -1);
    delete this;
    return 0;
  }
  return DWORD(n);
}
HRESULT IDirectDrawClipper::SetHWnd(DWORD, HWND hwnd) {
  HRESULT r = DD_call("SetHWnd");
  if (r != DD_OK) return r;
  window = hwnd;
  return DD_OK;
}
