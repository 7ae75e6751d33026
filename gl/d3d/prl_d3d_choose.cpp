// Choice of DirectDraw driver, Direct3D device and display mode: settings
// given through the prlD3dEnv* calls win over the RX_D3D_* variables, which
// win over the built-in defaults. Drivers, devices and modes are
// enumerated once per process and kept in the device record.

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "plat_public.h"
#include "prl_d3d_device.h"

namespace {

struct D3dSettings {
  int given[4];  // video mode, full screen, driver, device
  int width, height, bpp;
  int full_screen;
  char driver[200];
  char device[200];
};

D3dSettings d3d_settings;

// Copies at most 199 characters: a longer name is cut, never overflows.
void copy_name(char *dst, const char *src) { snprintf(dst, 200, "%s", src ? src : ""); }

// Reads one decimal number of at most 65535 at *text and moves past it;
// 0 when there is none or it is out of range. A sides or depth figure
// beyond that is no display mode, and must not wrap into one.
int read_figure(const char **text, int *out) {
  const char *p = *text;
  if (*p < '0' || *p > '9') return 0;
  long n = 0;
  for (; *p >= '0' && *p <= '9'; p++) {
    n = n * 10 + (*p - '0');
    if (n > 65535) return 0;
  }
  *out = int(n);
  *text = p;
  return 1;
}

// "<width>x<height>x<depth>" read field by field as far as it goes: each
// figure read is stored, the first that is missing or out of range ends the
// reading and the settings after it keep their values.
void parse_video_mode(const char *v, int *width, int *height, int *bpp) {
  int *fields[3] = {width, height, bpp};
  for (int i = 0; i < 3; i++) {
    if (i > 0 && *v++ != 'x') return;
    int n;
    if (!read_figure(&v, &n)) return;
    *fields[i] = n;
  }
}

// A leading decimal number of the int range; any non-zero one asks for the
// full screen. Without one the flag keeps its value.
void parse_flag(const char *v, int *flag) {
  char *end = nullptr;
  errno = 0;
  long n = strtol(v, &end, 10);
  if (end == v || errno == ERANGE || n < INT_MIN || n > INT_MAX) return;
  *flag = n != 0;
}

// A variable that is set counts as given, whether or not its text reads
// completely: it is read once, and later changes of it are not looked at.
void read_environment() {
  D3dSettings *s = &d3d_settings;
  const char *v;
  if (!s->given[0] && (v = PLAT_env_get("RX_D3D_VIDEO_MODE"))) {
    parse_video_mode(v, &s->width, &s->height, &s->bpp);
    s->given[0] = 1;
  }
  if (!s->given[1] && (v = PLAT_env_get("RX_D3D_FULL_SCREEN"))) {
    parse_flag(v, &s->full_screen);
    s->given[1] = 1;
  }
  if (!s->given[2] && (v = PLAT_env_get("RX_D3D_DRIVER"))) {
    copy_name(s->driver, v);
    s->given[2] = 1;
  }
  if (!s->given[3] && (v = PLAT_env_get("RX_D3D_DEVICE"))) {
    copy_name(s->device, v);
    s->given[3] = 1;
  }
}

void request_reinit() {
  if (d3dContext) d3dContext->reinit_requested = 1;
}

template <typename T>
T *grow(T *array, int count, int by) {
  T *n = static_cast<T *>(realloc(array, sizeof(T) * size_t(count + by)));
  if (!n) abort();
  memset(n + count, 0, sizeof(T) * size_t(by));
  return n;
}

HRESULT mode_callback(DDSURFACEDESC *desc, void *context) {
  D3dDriver *drv = static_cast<D3dDriver *>(context);
  if (!desc || !drv) return DDENUMRET_CANCEL;
  if (desc->dwSize != sizeof(DDSURFACEDESC)) return DDENUMRET_CANCEL;
  drv->modes = grow(drv->modes, drv->mode_count, 1);
  drv->modes[drv->mode_count].valid = 1;
  drv->modes[drv->mode_count].desc = *desc;
  drv->mode_count++;
  return DDENUMRET_OK;
}

HRESULT device_callback(GUID *guid, char *description, char *name, D3DDEVICEDESC *hw,
                        D3DDEVICEDESC *hel, void *context) {
  D3dDriver *drv = static_cast<D3dDriver *>(context);
  if (!guid || !drv || !hw || !hel) return D3DENUMRET_OK;
  drv->devices = grow(drv->devices, drv->device_count, 1);
  D3dDevice *d = &drv->devices[drv->device_count++];
  d->valid = 1;
  d->guid = *guid;
  snprintf(d->name, sizeof d->name, "%s", name ? name : "");
  snprintf(d->description, sizeof d->description, "%s", description ? description : "");
  d->hw_desc = *hw;
  d->hel_desc = *hel;
  return D3DENUMRET_OK;
}

BOOL driver_callback(GUID *guid, char *description, char *name, void *context) {
  DeviceState *ds = static_cast<DeviceState *>(context);
  ds->drivers = grow(ds->drivers, ds->driver_count, 1);
  D3dDriver *drv = &ds->drivers[ds->driver_count++];
  IDirectDraw *dd1 = nullptr;
  if (DirectDrawCreate(guid, &dd1, nullptr) != DD_OK || !dd1) return TRUE;
  drv->valid = 1;
  if (guid) {
    drv->guid = *guid;
    drv->guid_ptr = &drv->guid;
  }
  snprintf(drv->description, sizeof drv->description, "%s", description ? description : "");
  snprintf(drv->name, sizeof drv->name, "%s", name ? name : "");
  IDirectDraw2 *dd2 = nullptr;
  IDirect3D2 *d3d = nullptr;
  HRESULT r = dd1->QueryInterface(IID_IDirectDraw2, reinterpret_cast<void **>(&dd2));
  if (r == DD_OK) r = dd2->QueryInterface(IID_IDirect3D2, reinterpret_cast<void **>(&d3d));
  if (r == DD_OK) {
    drv->hw_caps.dwSize = drv->hel_caps.dwSize = sizeof(DDCAPS);
    r = dd2->GetCaps(&drv->hw_caps, &drv->hel_caps);
  }
  if (r == DD_OK) r = dd2->EnumDisplayModes(0, nullptr, drv, mode_callback);
  if (r == DD_OK) d3d->EnumDevices(device_callback, drv);
  if (d3d) d3d->Release();
  if (dd2) dd2->Release();
  dd1->Release();
  return TRUE;
}

HRESULT enumerate(DeviceState *ds) {
  if (ds->drivers_valid) return DD_OK;
  ds->drivers_valid = 1;
  ds->driver_count = 0;
  HRESULT r = DirectDrawEnumerateA(driver_callback, ds);
  if (r != DD_OK) {
    ds->drivers_valid = 0;
    return r;
  }
  return ds->driver_count > 0 ? DD_OK : APPERR_GENERIC;
}

struct D3dFilterRow {
  uint32_t cap, value;
  int fallback;  // index of the row whose value is taken without the cap
};
// GL_NEAREST, GL_LINEAR, and the four mipmapped filters in GL's order.
const D3dFilterRow d3d_filter_rows[6] = {
    {D3DPTFILTERCAPS_NEAREST, 1, -1},         {D3DPTFILTERCAPS_LINEAR, 2, 0},
    {D3DPTFILTERCAPS_MIPNEAREST, 3, 0},       {D3DPTFILTERCAPS_MIPLINEAR, 4, 1},
    {D3DPTFILTERCAPS_LINEARMIPNEAREST, 5, 2}, {D3DPTFILTERCAPS_LINEARMIPLINEAR, 6, 3},
};

}  // namespace

void d3dChoiceReset() { d3d_settings = D3dSettings{}; }

extern "C" int prlD3dEnvVideoMode(int width, int height, int bpp) {
  d3d_settings.width = width;
  d3d_settings.height = height;
  d3d_settings.bpp = bpp;
  d3d_settings.given[0] = 1;
  return 0;
}
extern "C" int prlD3dEnvFullScreen(int flag) {
  d3d_settings.full_screen = flag;
  d3d_settings.given[1] = 1;
  request_reinit();
  return 0;
}
extern "C" int prlD3dEnvDriver(const char *name) {
  copy_name(d3d_settings.driver, name);
  d3d_settings.given[2] = 1;
  request_reinit();
  return 0;
}
extern "C" int prlD3dEnvDevice(const char *name) {
  copy_name(d3d_settings.device, name);
  d3d_settings.given[3] = 1;
  request_reinit();
  return 0;
}

int maskToShift(uint32_t mask) {
  if (!mask) return 0;
  int n = 0;
  while (!(mask & 0x80000000u)) {
    mask <<= 1;
    n++;
  }
  return n;
}

int FlagsToBitDepth(uint32_t flags) {
  static const struct {
    uint32_t flag;
    int depth;
  } rows[] = {{DDBD_1, 1}, {DDBD_2, 2}, {DDBD_4, 4}, {DDBD_8, 8},
              {DDBD_16, 16}, {DDBD_24, 24}, {DDBD_32, 32}};
  for (const auto &r : rows)
    if (flags & r.flag) return r.depth;
  return 0;
}

// A placeholder: the drivers are enumerated by d3dChooseDriver itself,
// once per process. Always 1.
int d3dDriverEnumerate() { return 1; }

// 1 when the chosen driver offers the mode, else 0: the full-screen start
// asks it before falling back to a 640x480 mode.
int d3dValidateMode(int width, int height, int bpp) {
  DeviceState *ds = d3dContext;
  if (!ds || !ds->driver.valid) return 0;
  for (int i = 0; i < ds->driver_count; i++) {
    const D3dDriver &d = ds->drivers[i];
    bool chosen = d.valid && (d.guid_ptr != nullptr) == (ds->driver.guid_ptr != nullptr) &&
                  (!d.guid_ptr || memcmp(&d.guid, &ds->driver.guid, sizeof(GUID)) == 0);
    if (!chosen) continue;
    for (int k = 0; k < d.mode_count; k++) {
      const DDSURFACEDESC &m = d.modes[k].desc;
      if (int(m.dwWidth) == width && int(m.dwHeight) == height &&
          int(m.ddpfPixelFormat.dwRGBBitCount) == bpp)
        return 1;
    }
  }
  return 0;
}

HRESULT d3dChooseDriver(DeviceState *ds) {
  read_environment();
  ds->reinit_requested = 0;
  HRESULT r = enumerate(ds);
  if (r != DD_OK) return r;
  if (ds->driver_count == 0) return APPERR_INVALIDPARAMS;
  const D3dSettings *s = &d3d_settings;
  D3dDriver *drv = nullptr;
  if (s->given[2])
    for (int i = 0; i < ds->driver_count; i++)
      if (ds->drivers[i].valid && strcmp(ds->drivers[i].description, s->driver) == 0)
        drv = &ds->drivers[i];
  if (!drv)
    for (int i = 0; i < ds->driver_count; i++)
      if (ds->drivers[i].valid && (ds->drivers[i].hw_caps.dwCaps & DDCAPS_3D) &&
          (ds->drivers[i].hw_caps.ddsCaps.dwCaps & DDSCAPS_ZBUFFER))
        drv = &ds->drivers[i];
  if (!drv) return APPERR_INVALIDPARAMS;

  D3dDevice *dev = nullptr;
  if (s->given[3])
    for (int i = 0; i < drv->device_count; i++)
      if (strcmp(drv->devices[i].name, s->device) == 0) dev = &drv->devices[i];
  if (!dev)
    for (int i = 0; i < drv->device_count; i++)
      if (drv->devices[i].hw_desc.dcmColorModel) dev = &drv->devices[i];
  if (!dev)
    for (int i = 0; i < drv->device_count; i++)
      if (strcmp(drv->devices[i].name, "RGB Emulation") == 0) dev = &drv->devices[i];
  if (!dev) return APPERR_INVALIDPARAMS;

  D3dMode *mode = nullptr;
  if (s->given[0])
    for (int i = 0; i < drv->mode_count; i++) {
      const DDSURFACEDESC &m = drv->modes[i].desc;
      if (int(m.dwWidth) == s->width && int(m.dwHeight) == s->height &&
          int(m.ddpfPixelFormat.dwRGBBitCount) == s->bpp)
        mode = &drv->modes[i];
    }
  if (!mode)
    for (int i = 0; i < drv->mode_count; i++) {
      const DDSURFACEDESC &m = drv->modes[i].desc;
      if (m.dwWidth == 640 && m.dwHeight == 480 && m.ddpfPixelFormat.dwRGBBitCount == 16)
        mode = &drv->modes[i];
    }
  if (!mode) return APPERR_INVALIDPARAMS;

  ds->driver.valid = 1;
  ds->driver.guid = drv->guid;
  ds->driver.guid_ptr = drv->guid_ptr ? &ds->driver.guid : nullptr;

  D3dDeviceChoice *c = &ds->dev;
  free(c->tex_formats);
  *c = D3dDeviceChoice{};
  c->valid = 1;
  c->hardware = dev->hw_desc.dcmColorModel;
  c->hw_desc = dev->hw_desc;
  c->hel_desc = dev->hel_desc;
  c->guid = dev->guid;
  const D3DDEVICEDESC &d = c->hardware ? dev->hw_desc : dev->hel_desc;
  c->min_tex_w = d.dwMinTextureWidth;
  c->min_tex_h = d.dwMinTextureHeight;
  c->max_tex_w = d.dwMaxTextureWidth;
  c->max_tex_h = d.dwMaxTextureHeight;
  c->square_only = (d.dpcTriCaps.dwTextureCaps & D3DPTEXTURECAPS_SQUAREONLY) ? 1 : 0;
  c->zbuffer_depths = d.dwDeviceZBufferBitDepth;
  if (c->hardware) {
    bool table = (dev->hw_desc.dpcTriCaps.dwRasterCaps & D3DPRASTERCAPS_FOGTABLE) != 0;
    c->draw_flags = table ? 12u : 8u;
    c->vertex_fog = table ? 0 : 1;
  }
  uint32_t f = d.dpcTriCaps.dwTextureFilterCaps;
  for (int i = 0; i < 6; i++) {
    const D3dFilterRow &row = d3d_filter_rows[i];
    c->min_filter[i] = (f & row.cap) ? row.value : row.fallback >= 0 ? c->min_filter[row.fallback] : 0;
  }

  D3dModeChoice *m = &ds->mode;
  *m = D3dModeChoice{};
  m->valid = 1;
  m->width = int(mode->desc.dwWidth);
  m->height = int(mode->desc.dwHeight);
  m->bpp = int(mode->desc.ddpfPixelFormat.dwRGBBitCount);
  m->full_screen = s->given[1] ? s->full_screen : drv->guid_ptr ? 1 : 0;
  const DDPIXELFORMAT &pf = mode->desc.ddpfPixelFormat;
  const uint32_t masks[4] = {pf.dwRBitMask, pf.dwGBitMask, pf.dwBBitMask, pf.dwRGBAlphaBitMask};
  for (int i = 0; i < 4; i++) {
    m->mask[i] = masks[i];
    m->shift[i] = maskToShift(masks[i]);
  }
  return DD_OK;
}

extern "C" int prlVideoModesEnumerate(int count, int *modes, int *total) {
  if (!d3dContext) {
    d3dContext = static_cast<DeviceState *>(calloc(1, sizeof(DeviceState)));
    if (!d3dContext) abort();
    d3dContext->active = 1;
  }
  read_environment();
  if (d3dChooseDriver(d3dContext) != DD_OK) return -1;
  int available = 0;
  for (int i = 0; i < d3dContext->driver_count; i++)
    if (d3dContext->drivers[i].valid &&
        memcmp(&d3dContext->drivers[i].guid, &d3dContext->driver.guid, sizeof(GUID)) == 0 &&
        (d3dContext->drivers[i].guid_ptr != nullptr) == (d3dContext->driver.guid_ptr != nullptr))
      available = d3dContext->drivers[i].mode_count;
  if (total) *total = available;
  for (int i = 0; modes && i < count; i++) {
    modes[i * 4 + 0] = d3dContext->mode.width;
    modes[i * 4 + 1] = d3dContext->mode.height;
    modes[i * 4 + 2] = d3dContext->mode.bpp;
    modes[i * 4 + 3] = 0;
  }
  return count >= available ? 0 : -1;
}

extern "C" int prlVideoModeInq(int *mode, int *full_screen) {
  int m[4] = {0, 0, 0, 0};
  int total = 0;
  int ok = prlVideoModesEnumerate(1, m, &total);
  (void)ok;
  bool chosen = d3dContext && d3dContext->mode.valid &&
                (d3dContext->mode.full_screen || d3dContext->driver.guid_ptr);
  if (chosen) {
    if (mode) {
      mode[0] = m[0];
      mode[1] = m[1];
      mode[2] = m[2];
    }
    if (full_screen) *full_screen = 1;
    return 0;
  }
  if (full_screen) *full_screen = 0;
  return -1;
}
