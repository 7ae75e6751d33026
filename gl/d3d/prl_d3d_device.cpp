// The Direct3D device record: building, tearing down, rebuilding and
// restoring every DirectDraw and Direct3D object the library owns.

#include <cstdlib>
#include <cstring>

#include "prl_d3d.h"
#include "prl_d3d_device.h"
#include "prl_d3d_state.h"

// Keeps one process-wide device record and builds it in layers: driver choice, DirectDraw
// interfaces, window and display mode, primary surface, then the render objects. Teardown runs the
// other way, and a build that fails part way is undone by the same release functions, which
// therefore accept half-filled records. Render states pass through a cache in the record, so they
// outlive a device and can be sent again after a rebuild or after a spell on the no-op table. The
// renderers and realisers reach the device through targets that must be bound again whenever it
// changes.
DeviceState *d3dContext;
int d3dInitialised;

// A state's position here is its slot in ds->cache, so the order must agree with the D3D_CACHE_*
// indices that callers and is_cached_skip use.
const uint32_t d3d_cache_states[D3D_CACHE_COUNT] = {
    D3DRS_FOGENABLE,       D3DRS_FOGCOLOR,        D3DRS_FOGTABLEMODE,     D3DRS_FOGTABLESTART,
    D3DRS_FOGTABLEEND,     D3DRS_TEXTUREMAG,      D3DRS_TEXTUREMIN,       D3DRS_TEXTUREPERSPECTIVE,
    D3DRS_TEXTUREMAPBLEND, D3DRS_TEXTUREHANDLE,   D3DRS_MIPMAPLODBIAS,    D3DRS_TEXTUREADDRESSU,
    D3DRS_TEXTUREADDRESSV, D3DRS_ZENABLE,         D3DRS_ZWRITEENABLE,     D3DRS_ZFUNC,
    D3DRS_ALPHABLENDENABLE, D3DRS_ALPHATESTENABLE, D3DRS_ALPHAREF,        D3DRS_ALPHAFUNC,
    D3DRS_SRCBLEND,        D3DRS_DESTBLEND,       D3DRS_CULLMODE,
};

namespace {

// The stubs answer DD_OK so that callers run on as usual while nothing reaches the device.
HRESULT setRenderStateStub(IDirect3DDevice2 *, uint32_t, uint32_t) { return DD_OK; }
HRESULT drawPrimitiveStub(IDirect3DDevice2 *, uint32_t, uint32_t, void *, DWORD, DWORD) {
  return DD_OK;
}
HRESULT drawIndexedPrimitiveStub(IDirect3DDevice2 *, uint32_t, uint32_t, void *, DWORD, uint16_t *,
                                 DWORD, DWORD) {
  return DD_OK;
}

// Clearing the pointer lets the release functions run twice, or on objects that were never made,
// without dropping a reference too many.
template <typename T>
void release(T *&p) {
  if (p) p->Release();
  p = nullptr;
}

// A texture handle belongs to the device that issued it, so it is neither read back for saving nor
// sent to a new device with the saved states; the two address slots are passed over along with it.
bool is_cached_skip(int i) {
  return i == D3D_CACHE_TEXTUREHANDLE || i == D3D_CACHE_TEXTUREADDRESSU ||
         i == D3D_CACHE_TEXTUREADDRESSV;
}

// Adaptors from the renderers' and realisers' device calls to `ops`.
long target_draw(void *device, uint32_t prim, uint32_t vt, D3DTLVERTEX *v, uint32_t n,
                 uint32_t flags) {
  // The table is looked up on each call, not captured at binding, so a switch to or from the no-op
  // table takes effect with the next draw.
  const D3DDeviceVtbl *ops = d3dContext ? d3dContext->ops : nullptr;
  if (!ops || !ops->DrawPrimitive) return DD_OK;
  return ops->DrawPrimitive(static_cast<IDirect3DDevice2 *>(device), prim, vt, v, n, flags);
}
long target_draw_indexed(void *device, uint32_t prim, uint32_t vt, D3DTLVERTEX *v, uint32_t nv,
                         uint16_t *idx, uint32_t ni, uint32_t flags) {
  const D3DDeviceVtbl *ops = d3dContext ? d3dContext->ops : nullptr;
  if (!ops || !ops->DrawIndexedPrimitive) return DD_OK;
  return ops->DrawIndexedPrimitive(static_cast<IDirect3DDevice2 *>(device), prim, vt, v, nv, idx,
                                   ni, flags);
}
long state_send(void *, uint32_t state, uint32_t value) { return d3dSendState(state, value); }

const PrlD3dDrawOps d3d_target_ops = {target_draw, target_draw_indexed};

}  // namespace

// Must run after any change of device, because the targets hold copies of its pointer, size and
// flags. Without a device they are cleared, so that no stale pointer stays behind.
void d3dBindTargets() {
  DeviceState *ds = d3dContext;
  PrlD3dTarget *t = &prl_d3d_target;
  PrlD3dState *s = &prl_d3d_state;
  if (!ds || !ds->device) {
    *t = PrlD3dTarget{};
    s->SetRenderState = nullptr;
    s->device = nullptr;
    return;
  }
  t->ops = &d3d_target_ops;
  t->device = ds->device;
  t->height = ds->height;
  t->vertex_fog = ds->dev.vertex_fog;
  // The driver choice fills draw_flags for hardware devices only, so a software device gets its
  // value here.
  t->draw_flags = ds->dev.hardware ? ds->dev.draw_flags : 8u;
  t->noop_selected = ds->noop_selected;
  t->texture = d3dTextureSync;
  s->SetRenderState = state_send;
  s->device = ds->device;
  // The realisers always send: d3dSendState keeps the cache and leaves the
  // device alone while the no-op table stands in, so that reselecting the
  // device sends what was set meanwhile.
  s->noop = 0;
  s->window_width = ds->width;
  s->window_height = ds->height;
}

// Returns DD_OK also when nothing could be sent. A state outside the cache table that is set while
// the no-op table is selected is not recorded, so reselecting the device does not bring it back.
HRESULT d3dSendState(uint32_t state, uint32_t value) {
  DeviceState *ds = d3dContext;
  if (!ds) return DD_OK;
  // The cache follows every state sent, also while the no-op table is
  // selected, so that reselecting the device can send it all again.
  for (int i = 0; i < D3D_CACHE_COUNT; i++)
    if (d3d_cache_states[i] == state) ds->cache[i] = value;
  if (!ds->device || ds->noop_selected || !ds->ops || !ds->ops->SetRenderState) return DD_OK;
  HRESULT r = ds->ops->SetRenderState(ds->device, state, value);
  if (r != DD_OK) D3D_REPORT(r);
  return r;
}

// Skips the device call when the slot already holds the value, which relies on the cache matching
// the device. The slot must lie in 0 to D3D_CACHE_COUNT - 1.
HRESULT d3dSendCached(int slot, uint32_t value) {
  DeviceState *ds = d3dContext;
  if (!ds) return DD_OK;
  if (ds->cache[slot] == value) return DD_OK;
  ds->cache[slot] = value;
  return d3dSendState(d3d_cache_states[slot], value);
}

// Each step needs the objects of the one before it, so a failure releases what exists in reverse
// order and hands back the failing step's code. The record itself is kept, and a later call can
// start again from it.
HRESULT d3dInit(HDC dc, HWND window) {
  (void)dc;
  if (!d3dContext) {
    d3dContext = static_cast<DeviceState *>(calloc(1, sizeof(DeviceState)));
    if (!d3dContext) abort();
    d3dContext->active = 1;
  }
  DeviceState *ds = d3dContext;
  // A device that is still built is taken down first, so that binding a
  // second window never leaks the objects of the first.
  if (ds->interfaces_ready || ds->primary_ready || ds->render_ready) d3dRelease();
  ds->window = window;
  HRESULT r = d3dChooseDriver(ds);
  if (r != DD_OK) {
    D3D_REPORT(r);
    return r;
  }
  // Set only after the old device is down: the release functions read this flag to decide whether
  // the back buffer is owned and whether a display mode must be undone.
  ds->full_screen_active = ds->mode.full_screen;
  if ((r = d3dInterfaceInit()) != DD_OK) {
    d3dInterfaceRelease();
    D3D_REPORT(r);
    return r;
  }
  if ((r = d3dWindowInit()) != DD_OK) {
    d3dInterfaceRelease();
    D3D_REPORT(r);
    return r;
  }
  if ((r = PrimarySurfaceInit()) != DD_OK) {
    PrimarySurfaceRelease();
    d3dInterfaceRelease();
    D3D_REPORT(r);
    return r;
  }
  if ((r = RenderInit()) != DD_OK) {
    RenderRelease();
    PrimarySurfaceRelease();
    d3dInterfaceRelease();
    D3D_REPORT(r);
    return r;
  }
  d3dInitialised = 1;
  return DD_OK;
}

// Goes through the whole of d3dInit for the same window, so the driver, device and mode are chosen
// afresh from the current settings.
extern "C" HRESULT d3dReinit(void) {
  if (!d3dContext) return APPERR_NOTINITIALIZED;
  return d3dInit(d3dContext->dc, d3dContext->window);
}

// Render objects go first, then the primary surface, then the interfaces that created them. The
// record stays allocated with its driver list and saved render states for the next d3dInit.
extern "C" HRESULT d3dRelease(void) {
  d3dInitialised = 0;
  if (!d3dContext) return DD_OK;
  d3dContext->in_scene = 0;
  RenderRelease();
  PrimarySurfaceRelease();
  d3dInterfaceRelease();
  return DD_OK;
}

HRESULT d3dInterfaceInit() {
  DeviceState *ds = d3dContext;
  if (!ds->driver.valid) return APPERR_NOTINITIALIZED;
  // A null GUID asks DirectDraw for the active display driver.
  HRESULT r = DirectDrawCreate(ds->driver.guid_ptr ? &ds->driver.guid : nullptr, &ds->dd1, nullptr);
  if (r != DD_OK) return r;
  r = ds->dd1->QueryInterface(IID_IDirectDraw2, reinterpret_cast<void **>(&ds->dd));
  if (r != DD_OK) return r;
  r = ds->dd->QueryInterface(IID_IDirect3D2, reinterpret_cast<void **>(&ds->d3d));
  if (r != DD_OK) return r;
  // Set only once all three interfaces exist; d3dRestore refuses to work before that.
  ds->interfaces_ready = 1;
  return DD_OK;
}

HRESULT d3dInterfaceRelease() {
  DeviceState *ds = d3dContext;
  ds->interfaces_ready = 0;
  d3dInterfaceReleaseSurfaces();
  release(ds->d3d);
  if (ds->dd) {
    // The display mode is restored through ds->dd, so this has to come before that interface is
    // released.
    d3dWindowRelease();
    release(ds->dd);
  }
  release(ds->dd1);
  return DD_OK;
}

HRESULT d3dWindowInit() {
  DeviceState *ds = d3dContext;
  if (!IsWindow(ds->window)) return APPERR_NOTINITIALIZED;
  // DirectDraw grants a mode change and a flipping primary surface only to a window with exclusive
  // access, so the level is set before either is asked for.
  DWORD level = ds->full_screen_active ? (DDSCL_EXCLUSIVE | DDSCL_NOWINDOWCHANGES | DDSCL_FULLSCREEN)
                                       : DDSCL_NORMAL;
  HRESULT r = ds->dd->SetCooperativeLevel(ds->window, level);
  if (r != DD_OK) return r;
  if (ds->full_screen_active) {
    r = FullScreenModeInit();
    if (r != DD_OK) return r;
  }
  ds->dd->SetCooperativeLevel(ds->window, level);
  return DD_OK;
}

HRESULT d3dWindowRelease() {
  DeviceState *ds = d3dContext;
  if (ds->full_screen_active) FullScreenModeRelease();
  if (ds->dd) ds->dd->RestoreDisplayMode();
  return DD_OK;
}

HRESULT FullScreenModeInit() {
  DeviceState *ds = d3dContext;
  const D3dModeChoice &m = ds->mode;
  // 320x200 at 8 bits exists both as the standard VGA mode and as Mode X; the flag picks the
  // former.
  DWORD flags = (m.width == 320 && m.height == 200 && m.bpp == 8) ? DDSDM_STANDARDVGAMODE : 0;
  HRESULT r = ds->dd->SetDisplayMode(DWORD(m.width), DWORD(m.height), DWORD(m.bpp),
                                     DWORD(m.refresh), flags);
  if (r != DD_OK) {
    D3D_REPORT(r);
    // If 800x600x32 is refused, 640x480x32 is tried next and then 640x480x16, each only when the
    // driver lists it. With neither listed, r still holds the first error. ds->mode keeps the size
    // asked for, so RenderInit reads the real one from the primary surface.
    if (d3dValidateMode(640, 480, m.bpp)) r = ds->dd->SetDisplayMode(640, 480, DWORD(m.bpp), 0, 0);
    if (r != DD_OK && d3dValidateMode(640, 480, 16)) r = ds->dd->SetDisplayMode(640, 480, 16, 0, 0);
    if (r != DD_OK) return r;
  }
  ds->full_screen_mode_set = 1;
  return DD_OK;
}

HRESULT FullScreenModeRelease() {
  DeviceState *ds = d3dContext;
  ds->full_screen_mode_set = 0;
  return ds->dd ? ds->dd->RestoreDisplayMode() : DD_OK;
}

// Full screen makes a flipping chain with one back buffer, which RenderInit fetches later. In a
// window only the visible surface is made here, and RenderInit creates a separate back buffer to
// copy from.
HRESULT PrimarySurfaceInit() {
  DeviceState *ds = d3dContext;
  if (!ds->dd) return APPERR_NOTINITIALIZED;
  DDSURFACEDESC d{};
  d.dwSize = sizeof d;
  if (ds->full_screen_active) {
    d.dwFlags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
    d.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX | DDSCAPS_3DDEVICE;
    d.dwBackBufferCount = 1;
  } else {
    d.dwFlags = DDSD_CAPS;
    d.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
  }
  IDirectDrawSurface *first = nullptr;
  HRESULT r = ds->dd->CreateSurface(&d, &first, nullptr);
  if (r != DD_OK) {
    D3D_REPORT(r);
    return r;
  }
  r = first->QueryInterface(IID_IDirectDrawSurface3, reinterpret_cast<void **>(&ds->primary));
  // The queried interface holds its own reference, so the first one is dropped whether or not the
  // query worked.
  first->Release();
  if (r != DD_OK) {
    D3D_REPORT(r);
    return r;
  }
  if (!ds->full_screen_active) {
    // The primary surface covers the whole desktop; the clipper keeps copies to it inside the
    // visible part of this window.
    if ((r = ds->dd->CreateClipper(0, &ds->clipper, nullptr)) != DD_OK ||
        (r = ds->clipper->SetHWnd(0, ds->window)) != DD_OK ||
        (r = ds->primary->SetClipper(ds->clipper)) != DD_OK) {
      D3D_REPORT(r);
      return r;
    }
  }
  ds->primary_ready = 1;
  return DD_OK;
}

HRESULT PrimarySurfaceRelease() {
  DeviceState *ds = d3dContext;
  ds->primary_ready = 0;
  release(ds->primary);
  release(ds->clipper);
  return DD_OK;
}

// The texture-format enumeration's callback: each description offered is
// appended to the device choice's list, grown by 10 entries when full.
HRESULT RenderEnumTextureFormats(DDSURFACEDESC *desc, void *context) {
  D3dDeviceChoice *c = static_cast<D3dDeviceChoice *>(context);
  if (!c || !desc) return D3DENUMRET_OK;
  // RenderInit provides room for 10 entries, so the eleventh format is the first to enlarge the
  // list, to 20.
  if (c->tex_format_count == c->tex_format_cap) {
    int cap = c->tex_format_cap + 10;
    auto *n = static_cast<DDSURFACEDESC *>(realloc(c->tex_formats, sizeof(DDSURFACEDESC) * size_t(cap)));
    if (!n) abort();
    c->tex_formats = n;
    c->tex_format_cap = cap;
  }
  c->tex_formats[c->tex_format_count++] = *desc;
  return D3DENUMRET_OK;
}

// Hooks the device's life offers for surfaces loaded from elsewhere, a
// render set-up of the application's and changes of device, mode or size
// while running: none of them has work to do in this library.
HRESULT d3dInterfaceLoadExistingSurfaces() { return DD_OK; }
// Kept a call of its own (the device's code shows the step where it is taken).
[[gnu::noinline]] HRESULT RenderHook() { return DD_OK; }
HRESULT d3dChangeDevice() { return DD_OK; }
HRESULT d3dChangeMode() { return DD_OK; }
HRESULT d3dChangeSize() { return DD_OK; }

namespace {

HRESULT present(const RECT &src) {
  DeviceState *ds = d3dContext;
  if (ds->full_screen_active) return ds->primary->Flip(nullptr, 0);
  // The primary surface uses desktop coordinates: with the client area starting at (100, 50), a
  // 640x480 image goes to (100, 50)-(740, 530). The target takes its size from the source, so
  // nothing is stretched.
  POINT origin{0, 0};
  ClientToScreen(ds->window, &origin);
  RECT client;
  GetClientRect(ds->window, &client);
  RECT dst{origin.x, origin.y, origin.x + (src.right - src.left),
           origin.y + (src.bottom - src.top)};
  (void)client;
  RECT s = src;
  return ds->primary->Blt(&dst, ds->back, &s, 0, nullptr);
}

}  // namespace

// Creates the back buffer, depth buffer, device and viewport, then brings states and textures onto
// the new device. An early return leaves the objects made so far in the record, and d3dInit clears
// them with RenderRelease.
HRESULT RenderInit() {
  DeviceState *ds = d3dContext;
  if (!IsWindow(ds->window) || !ds->dev.valid || !ds->mode.valid || !ds->dd || !ds->d3d ||
      !ds->primary)
    return APPERR_NOTINITIALIZED;
  DDSURFACEDESC pd{};
  pd.dwSize = sizeof pd;
  HRESULT r = ds->primary->GetSurfaceDesc(&pd);
  if (r != DD_OK) return r;
  if (ds->full_screen_active) {
    ds->width = int(pd.dwWidth);
    ds->height = int(pd.dwHeight);
  } else {
    RECT rc;
    GetClientRect(ds->window, &rc);
    ds->width = rc.right - rc.left;
    ds->height = rc.bottom - rc.top;
    // A minimised window can have an empty client area, and a surface cannot be created with a
    // side of zero.
    if (ds->width < 1) ds->width = 1;
    if (ds->height < 1) ds->height = 1;
  }
  ds->x1 = ds->y1 = 0;
  ds->clip_x1 = 0;
  ds->clip_y1 = 0;
  ds->clip_x2 = ds->width;
  ds->clip_y2 = ds->height;
  DWORD mem = ds->dev.hardware ? DDSCAPS_VIDEOMEMORY : DDSCAPS_SYSTEMMEMORY;
  if (ds->full_screen_active) {
    DDSCAPS caps{DDSCAPS_BACKBUFFER};
    r = ds->primary->GetAttachedSurface(&caps, &ds->back);
    if (r != DD_OK) return r;
    // From here ds->back is a borrowed pointer, which RenderRelease must clear and not release.
    ds->back->Release();  // the flipping chain keeps it
  } else {
    DDSURFACEDESC bd{};
    bd.dwSize = sizeof bd;
    bd.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH;
    bd.dwWidth = DWORD(ds->width);
    bd.dwHeight = DWORD(ds->height);
    bd.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE | mem;
    IDirectDrawSurface *first = nullptr;
    r = ds->dd->CreateSurface(&bd, &first, nullptr);
    if (r != DD_OK) return r;
    r = first->QueryInterface(IID_IDirectDrawSurface3, reinterpret_cast<void **>(&ds->back));
    first->Release();
    if (r != DD_OK) return r;
  }
  const D3DDEVICEDESC &dd = ds->dev.hardware ? ds->dev.hw_desc : ds->dev.hel_desc;
  if (!dd.dwDeviceZBufferBitDepth) return APPERR_NOTINITIALIZED;
  DDSURFACEDESC zd{};
  zd.dwSize = sizeof zd;
  zd.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_ZBUFFERBITDEPTH;
  zd.dwWidth = DWORD(ds->width);
  zd.dwHeight = DWORD(ds->height);
  zd.ddsCaps.dwCaps = DDSCAPS_ZBUFFER | mem;
  // In DDSURFACEDESC this field shares its storage with the depth-buffer bit count, and the
  // DDSD_ZBUFFERBITDEPTH flag makes DirectDraw read it as such. FlagsToBitDepth takes the smallest
  // depth offered, so a device with 16 and 32 bits gets 16.
  zd.dwMipMapCount = DWORD(FlagsToBitDepth(ds->dev.zbuffer_depths));
  IDirectDrawSurface *zfirst = nullptr;
  if ((r = ds->dd->CreateSurface(&zd, &zfirst, nullptr)) != DD_OK) return r;
  r = zfirst->QueryInterface(IID_IDirectDrawSurface3, reinterpret_cast<void **>(&ds->zbuffer));
  zfirst->Release();
  if (r != DD_OK) return r;
  // The depth buffer has to be attached before the device is created on the back buffer, or the
  // device would start without one.
  if ((r = ds->back->AddAttachedSurface(ds->zbuffer)) != DD_OK) return r;
  IDirectDrawSurface *v1 = nullptr;
  if ((r = ds->back->QueryInterface(IID_IDirectDrawSurface, reinterpret_cast<void **>(&v1))) != DD_OK)
    return r;
  r = ds->d3d->CreateDevice(ds->dev.guid, v1, &ds->device);
  v1->Release();
  if (r != DD_OK) return r;
  // From here calls through ops reach the real device. The steps below need entries the no-op
  // table leaves null, such as EnumTextureFormats and AddViewport.
  ds->ops = ds->device->lpVtbl;
  ds->noop_selected = 0;
  ds->dev.tex_format_cap = 10;
  ds->dev.tex_format_count = 0;
  free(ds->dev.tex_formats);
  ds->dev.tex_formats = static_cast<DDSURFACEDESC *>(calloc(10, sizeof(DDSURFACEDESC)));
  if (!ds->dev.tex_formats) abort();
  if ((r = ds->ops->EnumTextureFormats(ds->device, RenderEnumTextureFormats, &ds->dev)) != DD_OK)
    return r;
  if ((r = ViewportInit()) != DD_OK) return r;
  if ((r = RenderHook()) != DD_OK) return r;
  prl_d3d_state_reset();
  d3dBindTargets();
  RenderLoadExistingTextures();
  if (ds->context_saved)
    RenderLoadContext();
  else
    RenderInitContext();
  RenderInitNoopDevice();
  RECT src{0, 0, ds->width, ds->height};
  // Two rounds are needed in full screen: the flip exchanges the front and back buffers, so the
  // second round clears the one that was on show during the first.
  for (int i = 0; i < 2; i++) {
    D3DRECT rect{0, 0, ds->width, ds->clip_y2};
    ds->viewport->Clear(1, &rect, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER);
    present(src);
  }
  ds->in_scene = 0;
  if ((r = d3dSceneBegin()) != DD_OK) return r;
  ds->render_ready = 1;
  RenderReloadTextureHandles();
  // A full-screen application that is not active starts on the no-op table; its states gather in
  // the cache until the device is selected.
  RenderSelectNoopDevice(!ds->active && ds->full_screen_active ? 1 : 0);
  return DD_OK;
}

HRESULT RenderRelease() {
  DeviceState *ds = d3dContext;
  ds->render_ready = 0;
  // The states are read back from the device, so this must come before the device is released.
  RenderSaveContext();
  // Unbinds the texture before RenderReleaseTextures runs. The call uses the device's own table,
  // so it gets through even while the no-op table is selected.
  if (ds->device) ds->device->lpVtbl->SetRenderState(ds->device, D3DRS_TEXTUREHANDLE, 0);
  ViewportRelease();
  RenderReleaseTextures();
  if (ds->device) ds->device->lpVtbl->Release(ds->device);
  ds->device = nullptr;
  ds->ops = nullptr;
  release(ds->zbuffer);
  if (!ds->full_screen_active)
    release(ds->back);
  else
    ds->back = nullptr;
  // With ds->device now null, this empties the targets of the renderers and realisers.
  d3dBindTargets();
  return DD_OK;
}

// The viewport must belong to the device before it can be made current, and the background
// material needs the device to give it a handle. On failure the parts already made stay in the
// record for ViewportRelease.
HRESULT ViewportInit() {
  DeviceState *ds = d3dContext;
  HRESULT r = ds->d3d->CreateViewport(&ds->viewport, nullptr);
  if (r != DD_OK) return r;
  if ((r = ds->ops->AddViewport(ds->device, ds->viewport)) != DD_OK) return r;
  if ((r = ViewportSetBackground()) != DD_OK) return r;
  if ((r = ds->viewport->SetBackground(ds->background_handle)) != DD_OK) return r;
  if ((r = ds->ops->SetCurrentViewport(ds->device, ds->viewport)) != DD_OK) return r;
  ViewportUpdate();
  ds->viewport_ready = 1;
  return DD_OK;
}

// Clearing the target through the viewport fills it with this material's diffuse colour.
HRESULT ViewportSetBackground() {
  DeviceState *ds = d3dContext;
  HRESULT r = ds->d3d->CreateMaterial(&ds->background, nullptr);
  if (r != DD_OK) return r;
  D3DMATERIAL m{};
  m.dwSize = sizeof m;
  m.ambient.r = 1.0f;
  m.specular.r = 1.0f;
  // A rebuilt device clears with the colour the application gave last.
  m.diffuse = D3DCOLORVALUE{ds->clear_rgb[0], ds->clear_rgb[1], ds->clear_rgb[2], 0.0f};
  m.dwRampSize = 1;
  if ((r = ds->background->SetMaterial(&m)) != DD_OK) return r;
  return ds->background->GetHandle(ds->device, &ds->background_handle);
}

// Half the size is the scale from the range -1 to 1 to pixels: a width of 640 gives 320. A refusal
// is reported but still returns DD_OK, so it does not stop the device from being built.
HRESULT ViewportUpdate() {
  DeviceState *ds = d3dContext;
  D3DVIEWPORT v{};
  v.dwSize = sizeof v;
  v.dwWidth = DWORD(ds->width);
  v.dwHeight = DWORD(ds->height);
  v.dvScaleX = float(ds->width) * 0.5f;
  v.dvScaleY = float(ds->height) * 0.5f;
  v.dvMaxX = 1.0f;
  v.dvMaxY = 1.0f;
  HRESULT r = ds->viewport->SetViewport(&v);
  if (r != DD_OK) D3D_REPORT(r);
  return DD_OK;
}

HRESULT ViewportRelease() {
  DeviceState *ds = d3dContext;
  ds->viewport_ready = 0;
  // The device must let go of the viewport before the viewport is released, which is why
  // RenderRelease calls this while the device still exists.
  if (ds->viewport && ds->device && ds->device->lpVtbl)
    ds->device->lpVtbl->DeleteViewport(ds->device, ds->viewport);
  release(ds->background);
  ds->background_handle = 0;
  release(ds->viewport);
  return DD_OK;
}

// Only three entries are filled and the rest stay null, so any other device call must go through
// ds->device->lpVtbl whenever the no-op table may be selected.
HRESULT RenderInitNoopDevice() {
  DeviceState *ds = d3dContext;
  free(ds->noop_table);
  ds->noop_table = static_cast<D3DDeviceVtbl *>(calloc(1, sizeof(D3DDeviceVtbl)));
  if (!ds->noop_table) abort();
  ds->noop_table->SetRenderState = setRenderStateStub;
  ds->noop_table->DrawPrimitive = drawPrimitiveStub;
  ds->noop_table->DrawIndexedPrimitive = drawIndexedPrimitiveStub;
  return DD_OK;
}

// A non-zero flag selects the stubs, zero the device. The cached states are sent only on a real
// change from stubs to device, so selecting the device twice costs nothing.
HRESULT RenderSelectNoopDevice(int flag) {
  DeviceState *ds = d3dContext;
  int was_noop = ds->noop_selected;
  if (flag) {
    ds->ops = ds->noop_table;
    ds->noop_selected = 1;
  } else {
    ds->ops = ds->device ? ds->device->lpVtbl : nullptr;
    ds->noop_selected = 0;
  }
  // The draw target holds its own copy of this flag from d3dBindTargets, so it has to be updated
  // here too.
  prl_d3d_target.noop_selected = ds->noop_selected;
  // What was set while the no-op table stood in reaches the device now.
  if (was_noop && !flag && ds->device) d3dSendCachedStates();
  return DD_OK;
}

void d3dSendCachedStates() {
  DeviceState *ds = d3dContext;
  if (!ds || !ds->device || ds->noop_selected) return;
  const D3DDeviceVtbl *v = ds->device->lpVtbl;
  for (int i = 0; i < D3D_CACHE_COUNT; i++) {
    HRESULT r = v->SetRenderState(ds->device, d3d_cache_states[i], ds->cache[i]);
    if (r != DD_OK) D3D_REPORT(r);
  }
  // The background colour is not a render state and has no cache slot; it is set again from the
  // record.
  d3dClearColor(ds->clear_rgb[0], ds->clear_rgb[1], ds->clear_rgb[2]);
}

// May be called repeatedly: an open scene is left as it is, and a device that says it is already
// in a scene counts as success.
HRESULT d3dSceneBegin() {
  DeviceState *ds = d3dContext;
  if (!ds || !ds->device) return APPERR_NOTINITIALIZED;
  if (ds->in_scene) return DD_OK;
  HRESULT r = ds->device->lpVtbl->BeginScene(ds->device);
  if (r == D3DERR_SCENE_IN_SCENE) r = DD_OK;
  if (r != DD_OK) {
    D3D_REPORT(r);
    return r;
  }
  ds->in_scene = 1;
  return DD_OK;
}

HRESULT RenderSaveContext() {
  DeviceState *ds = d3dContext;
  // Without a device the cache and context_saved keep their values, so a second release does not
  // spoil what the first one saved.
  if (!ds->device) return DD_OK;
  for (int i = 0; i < D3D_CACHE_COUNT; i++) {
    if (is_cached_skip(i)) continue;
    ds->device->lpVtbl->GetRenderState(ds->device, d3d_cache_states[i], &ds->cache[i]);
  }
  ds->context_saved = 1;
  return DD_OK;
}

HRESULT RenderLoadContext() {
  DeviceState *ds = d3dContext;
  for (int i = 0; i < D3D_CACHE_COUNT; i++) {
    if (is_cached_skip(i)) continue;
    ds->device->lpVtbl->SetRenderState(ds->device, d3d_cache_states[i], ds->cache[i]);
  }
  // Dithering and subpixel correction have no cache slot, so they are set to the same fixed values
  // that RenderInitContext gives them.
  ds->device->lpVtbl->SetRenderState(ds->device, D3DRS_DITHERENABLE, 1);
  ds->device->lpVtbl->SetRenderState(ds->device, D3DRS_SUBPIXEL, 1);
  return DD_OK;
}

// Used for a device built while no saved context exists; once RenderSaveContext has run, rebuilds
// go through RenderLoadContext until d3dForgetDrivers clears the mark.
HRESULT RenderInitContext() {
  DeviceState *ds = d3dContext;
  IDirect3DDevice2 *d = ds->device;
  const D3DDeviceVtbl *v = d->lpVtbl;
  // The first state of a new device; each value is recorded in the cache
  // as it is sent, so that cache and device agree from the start. The
  // context's own state follows in the push of make-current.
  const uint32_t initial[][2] = {
      {D3DRS_FOGENABLE, 0},
      {D3DRS_FOGCOLOR, 0xFFFFFF},
      {D3DRS_FOGTABLEMODE, ds->dev.vertex_fog ? uint32_t(D3DFOG_NONE) : uint32_t(D3DFOG_LINEAR)},
      {D3DRS_FOGTABLESTART, 0},           // 0.0f
      {D3DRS_FOGTABLEEND, 0x3F800000u},   // 1.0f
      {D3DRS_TEXTUREMAG, 4},
      {D3DRS_TEXTUREMIN, 3},
      {D3DRS_TEXTUREPERSPECTIVE, 1},
      {D3DRS_ZENABLE, 1},
      {D3DRS_ALPHABLENDENABLE, 1},
      {D3DRS_DITHERENABLE, 1},
      {D3DRS_SUBPIXEL, 1},
  };
  for (const auto &row : initial) {
    v->SetRenderState(d, row[0], row[1]);
    for (int i = 0; i < D3D_CACHE_COUNT; i++)
      if (d3d_cache_states[i] == row[0]) ds->cache[i] = row[1];
  }
  // The rest of the cache is what the device holds now.
  for (int i = 0; i < D3D_CACHE_COUNT; i++)
    v->GetRenderState(d, d3d_cache_states[i], &ds->cache[i]);
  return DD_OK;
}

// Stops at the first surface that cannot be restored yet; a later call skips those already
// recovered. Restoring brings back a surface's memory but not its contents, so the textures are
// loaded again and their handles renewed afterwards.
HRESULT d3dRestore() {
  DeviceState *ds = d3dContext;
  if (!ds || !ds->interfaces_ready) return APPERR_NOTINITIALIZED;
  IDirectDrawSurface3 *surfaces[3] = {ds->primary, ds->zbuffer, ds->back};
  for (IDirectDrawSurface3 *s : surfaces) {
    if (s && s->IsLost() == DDERR_SURFACELOST) {
      HRESULT r = s->Restore();
      if (r != DD_OK) return r;
    }
  }
  d3dTextureRestoreLost();
  RenderLoadExistingTextures();
  RenderReloadTextureHandles();
  return DD_OK;
}

// Returns 0 when the interfaces and the back buffer exist and -1 otherwise, so the result must not
// be tested as a truth value.
int d3dInterfaceDD() {
  DeviceState *ds = d3dContext;
  return ds && ds->dd && ds->d3d && ds->back ? 0 : -1;
}

// Types 1 to 4 give the device, DirectDraw, the primary surface and the back buffer. A known type
// whose object is not built gives null with result 0; an unknown type gives null with -1. No
// reference is added, so the pointer lasts only until the object is released.
extern "C" int prlD3dInqHandle(int type, void **out) {
  DeviceState *ds = d3dContext;
  void *v = nullptr;
  if (ds) {
    if (type == 1) v = ds->device;
    if (type == 2) v = ds->dd;
    if (type == 3) v = ds->primary;
    if (type == 4) v = ds->back;
  }
  if (type < 1 || type > 4) {
    if (out) *out = nullptr;
    return -1;
  }
  if (out) *out = v;
  return 0;
}

// Makes the next d3dChooseDriver enumerate again and the next device start from its initial states
// instead of the saved ones. The chosen driver survives, because its guid_ptr points at the
// record's own copy of the GUID and not into the freed list.
void d3dForgetDrivers() {
  DeviceState *ds = d3dContext;
  if (!ds) return;
  for (int i = 0; i < ds->driver_count; i++) {
    free(ds->drivers[i].modes);
    free(ds->drivers[i].devices);
  }
  free(ds->drivers);
  ds->drivers = nullptr;
  ds->driver_count = 0;
  ds->drivers_valid = 0;
  ds->context_saved = 0;
  ds->active = 1;
  ds->reinit_requested = 0;
  ds->flip_pending = 0;
}
