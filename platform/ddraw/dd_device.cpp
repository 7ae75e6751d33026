// Direct3D: device enumeration and creation, the device's operation table,
// viewports (clears), materials and texture handles.

#include <algorithm>
#include <cstring>

#include "dd_local.h"
#include "dd_queue.h"

namespace {

// Fills one of the two descriptions EnumDevices hands out for a device. A device has one real
// form: when as_hw does not match t.hardware, only dwSize is set on top of the cleared structure.
void fill_desc(const DD_TestDevice &t, bool as_hw, D3DDEVICEDESC *out) {
  *out = D3DDEVICEDESC{};
  out->dwSize = sizeof *out;
  if (as_hw != t.hardware) return;  // the other form does not exist
  out->dcmColorModel = D3DCOLOR_RGB;
  out->dpcTriCaps.dwSize = sizeof(D3DPRIMCAPS);
  out->dpcTriCaps.dwRasterCaps = t.raster_caps;
  out->dpcTriCaps.dwTextureCaps = t.texture_caps;
  out->dpcTriCaps.dwTextureFilterCaps = t.filter_caps;
  // Copied whole, so the triangle caps have to be complete by this point.
  out->dpcLineCaps = out->dpcTriCaps;
  out->dwDeviceRenderBitDepth = DDBD_16;
  out->dwDeviceZBufferBitDepth = t.zbuffer_depths;
  out->dwMinTextureWidth = t.min_tex_w;
  out->dwMinTextureHeight = t.min_tex_h;
  out->dwMaxTextureWidth = t.max_tex_w;
  out->dwMaxTextureHeight = t.max_tex_h;
}

// The GUIDs are compared byte by byte and the first match wins. The result points into the
// driver's own list, so the caller does not own it; null means no such device.
const DD_TestDevice *find_device(DD_Driver *drv, const GUID &g) {
  for (const DD_TestDevice &d : drv->cfg.devices)
    if (memcmp(&d.guid, &g, sizeof g) == 0) return &d;
  return nullptr;
}

// No other interface is offered, whatever is asked for; out is nulled so that the caller holds no
// stale pointer.
HRESULT dev_query(IDirect3DDevice2 *, const IID &, void **out) {
  if (out) *out = nullptr;
  return E_NOINTERFACE;
}
DWORD dev_addref(IDirect3DDevice2 *d) { return DWORD(++d->hdr.refs); }
// Returns the references left. At zero the queue is detached before the target and viewport are
// let go, because queued drawing may still need them.
DWORD dev_release(IDirect3DDevice2 *d) {
  DD_call("Device.Release");
  int n = --d->hdr.refs;
  if (n > 0) return DWORD(n);
  DD_queue_detach(d);  // what it queued is drawn first
  if (d->target) d->target->Release();
  if (d->viewport) d->viewport->Release();
  DD_live_count(d->hdr.kind, -1);
  delete d;
  return 0;
}
HRESULT dev_getcaps(IDirect3DDevice2 *d, D3DDEVICEDESC *hw, D3DDEVICEDESC *hel) {
  (void)d;
  (void)hw;
  (void)hel;
  return DD_call("GetCaps");
}
// Only sets the viewport's back pointer, without taking a reference. The viewport's SetViewport
// and Clear answer DDERR_INVALIDPARAMS until this has been done.
HRESULT dev_addviewport(IDirect3DDevice2 *d, IDirect3DViewport2 *v) {
  HRESULT r = DD_call("AddViewport");
  if (r != DD_OK) return r;
  if (!v) return DDERR_INVALIDPARAMS;
  v->device = d;
  return DD_OK;
}
// A null viewport, or one that belongs to another device, is left alone and still gives DD_OK. The
// current viewport that dev_setviewport holds is not touched.
HRESULT dev_deleteviewport(IDirect3DDevice2 *d, IDirect3DViewport2 *v) {
  HRESULT r = DD_call("DeleteViewport");
  if (r != DD_OK) return r;
  if (v && v->device == d) v->device = nullptr;
  return DD_OK;
}
HRESULT dev_enumtex(IDirect3DDevice2 *d, LPD3DENUMTEXTUREFORMATSCALLBACK cb, void *ctx) {
  HRESULT r = DD_call("EnumTextureFormats");
  if (r != DD_OK) return r;
  if (!cb) return DDERR_INVALIDPARAMS;
  // The description is built anew for each format, so nothing a callback writes into it reaches
  // the next one. A callback that stops the loop early still gets DD_OK from the call.
  for (const DDPIXELFORMAT &pf : d->driver->cfg.texture_formats) {
    DDSURFACEDESC s{};
    s.dwSize = sizeof s;
    s.dwFlags = DDSD_CAPS | DDSD_PIXELFORMAT;
    s.ddsCaps.dwCaps = DDSCAPS_TEXTURE;
    s.ddpfPixelFormat = pf;
    if (cb(&s, ctx) != D3DENUMRET_OK) break;
  }
  return DD_OK;
}
// Scenes do not nest: a second begin without an end is an error and leaves the open scene as it
// is. Both draw calls test in_scene.
HRESULT dev_beginscene(IDirect3DDevice2 *d) {
  HRESULT r = DD_call("BeginScene");
  if (r != DD_OK) return r;
  if (d->in_scene) return D3DERR_SCENE_IN_SCENE;
  d->in_scene = 1;
  return DD_OK;
}
HRESULT dev_endscene(IDirect3DDevice2 *d) {
  HRESULT r = DD_call("EndScene");
  if (r != DD_OK) return r;
  if (!d->in_scene) return D3DERR_SCENE_NOT_IN_SCENE;
  d->in_scene = 0;
  return DD_OK;
}
HRESULT dev_setviewport(IDirect3DDevice2 *d, IDirect3DViewport2 *v) {
  HRESULT r = DD_call("SetCurrentViewport");
  if (r != DD_OK) return r;
  if (!v) return DDERR_INVALIDPARAMS;
  // The new reference is taken before the old one is dropped. Setting the current viewport again
  // could otherwise free it between the two steps.
  v->AddRef();
  if (d->viewport) d->viewport->Release();
  d->viewport = v;
  return DD_OK;
}
HRESULT dev_getrs(IDirect3DDevice2 *d, uint32_t state, uint32_t *value) {
  HRESULT r = DD_call("GetRenderState", "%u", state);
  if (r != DD_OK) return r;
  // The state number indexes d->rs directly, so it is checked against the array's size first.
  if (state >= D3DRS_COUNT || !value) return DDERR_INVALIDPARAMS;
  *value = d->rs[state];
  return DD_OK;
}
// Only the state number is checked; the value is stored as given and dev_getrs reads the same word
// back.
HRESULT dev_setrs(IDirect3DDevice2 *d, uint32_t state, uint32_t value) {
  HRESULT r = DD_call("SetRenderState", "%u %u", state, value);
  if (r != DD_OK) return r;
  if (state >= D3DRS_COUNT) return DDERR_INVALIDPARAMS;
  d->rs[state] = value;
  return DD_OK;
}

// Shared by both draw calls. With idx null, n counts vertices taken in order; otherwise n counts
// indices into v.
void draw_prims(IDirect3DDevice2 *d, uint32_t prim, const DD_TLVertex *v, const uint16_t *idx,
                DWORD n) {
  DD_raster_primitives(d, prim, v, idx, n);
}

HRESULT dev_draw(IDirect3DDevice2 *d, uint32_t prim, uint32_t vt, void *vertices, DWORD count,
                 DWORD flags) {
  HRESULT r = DD_call("DrawPrimitive", "%u %u %u 0x%x", prim, vt, count, flags);
  if (r != DD_OK) return r;
  // Type 3 is the only vertex type taken, since the data is read as DD_TLVertex without
  // conversion.
  if (!vertices || vt != 3) return DDERR_INVALIDPARAMS;
  if (!d->in_scene) return D3DERR_SCENE_NOT_IN_SCENE;  // drawing happens inside a scene
  if (d->target && d->target->lost) return DDERR_SURFACELOST;
  draw_prims(d, prim, static_cast<const DD_TLVertex *>(vertices), nullptr, count);
  return DD_OK;
}
HRESULT dev_draw_indexed(IDirect3DDevice2 *d, uint32_t prim, uint32_t vt, void *vertices,
                         DWORD vcount, uint16_t *indices, DWORD icount, DWORD flags) {
  HRESULT r = DD_call("DrawIndexedPrimitive", "%u %u %u %u 0x%x", prim, vt, vcount, icount, flags);
  if (r != DD_OK) return r;
  if (!vertices || !indices || vt != 3) return DDERR_INVALIDPARAMS;
  // Every index is checked before anything is drawn, so one bad index refuses the whole call. With
  // vcount 4 the indices 0 to 3 pass and 4 fails.
  for (DWORD i = 0; i < icount; i++)
    if (indices[i] >= vcount) return DDERR_INVALIDPARAMS;
  if (!d->in_scene) return D3DERR_SCENE_NOT_IN_SCENE;
  if (d->target && d->target->lost) return DDERR_SURFACELOST;
  draw_prims(d, prim, static_cast<const DD_TLVertex *>(vertices), indices, icount);
  return DD_OK;
}

// Entries match the members of D3DDeviceVtbl by position, so a function must stay in its slot. A
// nullptr marks an operation that has no function here.
const D3DDeviceVtbl dd_device_vtbl = {
    dev_query, dev_addref, dev_release, dev_getcaps, nullptr, dev_addviewport,
    dev_deleteviewport, nullptr, dev_enumtex, dev_beginscene, dev_endscene, nullptr,
    dev_setviewport, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    dev_getrs, dev_setrs, nullptr, nullptr, nullptr, nullptr, nullptr, dev_draw,
    dev_draw_indexed, nullptr, nullptr,
};

// Clamps each channel to 0..1, scales it to its bit width and rounds to nearest. Grey 0.5 gives
// 16, 32 and 16, packed as 0x8410.
uint16_t pack565(float r, float g, float b) {
  auto c = [](float v, int max) { return int(std::clamp(v, 0.0f, 1.0f) * float(max) + 0.5f); };
  return uint16_t(c(r, 31) << 11 | c(g, 63) << 5 | c(b, 31));
}

}  // namespace

// The last release also gives back the reference on the DirectDraw object, which this object
// reaches through its member dd.
DWORD IDirect3D2::Release() {
  DD_call("D3D.Release");
  int n = --hdr.refs;
  if (n > 0) return DWORD(n);
  dd->Release();
  DD_live_count(this->hdr.kind, -1);
  delete this;
  return 0;
}

HRESULT IDirect3D2::EnumDevices(LPD3DENUMDEVICESCALLBACK callback, void *context) {
  HRESULT r = DD_call("EnumDevices");
  if (r != DD_OK) return r;
  if (!callback) return DDERR_INVALIDPARAMS;
  for (const DD_TestDevice &t : dd->driver->cfg.devices) {
    D3DDEVICEDESC hw, hel;
    fill_desc(t, true, &hw);
    fill_desc(t, false, &hel);
    // The callback takes pointers it may write through, so it gets copies and the driver's
    // configuration stays unchanged. The copies last for one round of the loop: a callback that
    // wants to keep them must copy them.
    GUID g = t.guid;
    std::string desc = t.description, name = t.name;
    if (callback(&g, desc.data(), name.data(), &hw, &hel, context) != D3DENUMRET_OK) break;
  }
  return DD_OK;
}

// Clears *out before looking at DD_call's result, so each failure past the null check leaves a
// null pointer. The new device has one reference, the caller's, and holds one of its own on the
// target surface until dev_release.
HRESULT IDirect3D2::CreateDevice(const GUID &guid, IDirectDrawSurface *surface,
                                 IDirect3DDevice2 **out) {
  HRESULT r = DD_call("CreateDevice");
  if (!out) return DDERR_INVALIDPARAMS;
  *out = nullptr;
  if (r != DD_OK) return r;
  const DD_TestDevice *t = find_device(dd->driver, guid);
  // The GUID must be one of the configured devices, and the surface must have been made with
  // DDSCAPS_3DDEVICE.
  if (!t || !surface || !(surface->desc.ddsCaps.dwCaps & DDSCAPS_3DDEVICE))
    return DDERR_INVALIDPARAMS;
  IDirect3DDevice2 *d = new IDirect3DDevice2{};
  d->lpVtbl = &dd_device_vtbl;
  d->hdr = {1, DD_KIND_DEVICE};
  DD_live_count(DD_KIND_DEVICE, 1);
  d->driver = dd->driver;
  d->target = surface;
  surface->AddRef();
  d->hardware = t->hardware;
  // The states a fresh device starts with; a program that never sets them draws with these.
  d->rs[D3DRS_ZENABLE] = 1;
  d->rs[D3DRS_ZWRITEENABLE] = 1;
  d->rs[D3DRS_ZFUNC] = 4;
  d->rs[D3DRS_SRCBLEND] = 2;
  d->rs[D3DRS_DESTBLEND] = 1;
  d->rs[D3DRS_CULLMODE] = 3;
  d->rs[D3DRS_ALPHAFUNC] = 8;
  d->rs[D3DRS_TEXTUREMAPBLEND] = 4;
  d->rs[D3DRS_TEXTUREADDRESSU] = d->rs[D3DRS_TEXTUREADDRESSV] = D3DTADDRESS_WRAP;
  d->rs[D3DRS_TEXTUREMAG] = d->rs[D3DRS_TEXTUREMIN] = D3DFILTER_NEAREST;
  // States are 32-bit words, so a float is kept as its bits: this is 1.0f.
  d->rs[D3DRS_FOGTABLEEND] = 0x3F800000u;
  // Attached once the driver, target and states are filled in; dev_release undoes it with
  // DD_queue_detach.
  DD_queue_attach(d);
  *out = d;
  return DD_OK;
}

// The viewport belongs to no device until AddViewport links it to one.
HRESULT IDirect3D2::CreateViewport(IDirect3DViewport2 **out, void *) {
  HRESULT r = DD_call("CreateViewport");
  if (!out) return DDERR_INVALIDPARAMS;
  *out = nullptr;
  if (r != DD_OK) return r;
  IDirect3DViewport2 *v = new IDirect3DViewport2{};
  v->hdr = {1, DD_KIND_VIEWPORT};
  DD_live_count(DD_KIND_VIEWPORT, 1);
  *out = v;
  return DD_OK;
}

// The material gets no handle here; GetHandle assigns one when first asked.
HRESULT IDirect3D2::CreateMaterial(IDirect3DMaterial2 **out, void *) {
  HRESULT r = DD_call("CreateMaterial");
  if (!out) return DDERR_INVALIDPARAMS;
  *out = nullptr;
  if (r != DD_OK) return r;
  IDirect3DMaterial2 *m = new IDirect3DMaterial2{};
  m->hdr = {1, DD_KIND_MATERIAL};
  DD_live_count(DD_KIND_MATERIAL, 1);
  *out = m;
  return DD_OK;
}

DWORD IDirect3DViewport2::AddRef() { return DWORD(++hdr.refs); }
DWORD IDirect3DViewport2::Release() {
  DD_call("Viewport.Release");
  int n = --hdr.refs;
  if (n > 0) return DWORD(n);
  // Comes before the delete, so that queued work is finished while the viewport still exists.
  DD_sync_all();
  DD_live_count(this->hdr.kind, -1);
  delete this;
  return 0;
}

// The rectangle is copied, so the caller's structure need not outlive the call. It is not checked
// against the target's size.
HRESULT IDirect3DViewport2::SetViewport(D3DVIEWPORT *v) {
  HRESULT r = DD_call("SetViewport", "%u %u %u %u", v ? v->dwX : 0u, v ? v->dwY : 0u,
                      v ? v->dwWidth : 0u, v ? v->dwHeight : 0u);
  if (r != DD_OK) return r;
  if (!v || !device) return DDERR_INVALIDPARAMS;
  vp = *v;
  return DD_OK;
}

HRESULT IDirect3DViewport2::SetBackground(D3DMATERIALHANDLE material) {
  HRESULT r = DD_call("SetBackground", "%u", material);
  if (r != DD_OK) return r;
  if (!DD_material_of(material)) return DDERR_INVALIDPARAMS;
  // Kept as a handle, with no reference on the material. Clear looks it up each time, so a later
  // SetMaterial changes the clear colour, and a released material makes it black.
  background = material;
  return DD_OK;
}

// Clears the given rectangles of the target, its depth buffer or both, as flags say. A count of 0
// clears nothing and still returns DD_OK.
HRESULT IDirect3DViewport2::Clear(DWORD count, D3DRECT *rects, DWORD flags) {
  HRESULT r = DD_call("Clear", "%u %d %d %d %d 0x%x", count, rects ? rects[0].x1 : 0,
                      rects ? rects[0].y1 : 0, rects ? rects[0].x2 : 0, rects ? rects[0].y2 : 0,
                      flags);
  if (r != DD_OK) return r;
  if (!device || !device->target || (count && !rects)) return DDERR_INVALIDPARAMS;
  IDirectDrawSurface3 *t = device->target;
  if (t->lost) return DDERR_SURFACELOST;
  // The depth buffer is the surface attached to the target; without one, D3DCLEAR_ZBUFFER has no
  // effect.
  IDirectDrawSurface3 *z = t->attached;
  const IDirect3DMaterial2 *m = DD_material_of(background);
  uint16_t colour = m ? pack565(m->material.diffuse.r, m->material.diffuse.g,
                                m->material.diffuse.b)
                      : 0;
  // Cleared in turn with the device's drawing: on its threads when it has
  // them.
  DD_Queue *q = DD_queue_of(device);
  for (DWORD i = 0; i < count; i++) {
    DD_Clear c{};
    c.cbuf = (flags & D3DCLEAR_TARGET) ? t->pixels : nullptr;
    c.cpitch = size_t(t->desc.lPitch);
    if ((flags & D3DCLEAR_ZBUFFER) && z) {
      c.zbuf = z->pixels;
      c.zpitch = size_t(z->desc.lPitch);
      c.zw = int(z->desc.dwWidth);
      c.zh = int(z->desc.dwHeight);
    }
    // Clipped to the colour target: on 640x480, a rectangle from -10,0 to 700,480 becomes 0,0 to
    // 640,480. The depth buffer's own size travels separately in zw and zh.
    c.x0 = std::max<LONG>(rects[i].x1, 0);
    c.y0 = std::max<LONG>(rects[i].y1, 0);
    c.x1 = std::min<LONG>(rects[i].x2, LONG(t->desc.dwWidth));
    c.y1 = std::min<LONG>(rects[i].y2, LONG(t->desc.dwHeight));
    c.colour = colour;
    // Depth is always cleared to the largest 16-bit value.
    c.depth = 0xFFFF;
    if (c.y0 >= c.y1 || (!c.cbuf && !c.zbuf)) continue;
    if (q)
      DD_queue_clear(q, c);
    else
      DD_draw_clear(c, GLD_rows{1, 0});
  }
  return DD_OK;
}

// Handles count from 1, so handle 1 is slot 0 and handle 0 means none. Null comes back for 0, for
// a number past the table and for a released material.
IDirect3DMaterial2 *DD_material_of(D3DMATERIALHANDLE h) {
  return h >= 1 && h <= dd.materials.size() ? dd.materials[h - 1] : nullptr;
}
IDirect3DTexture2 *DD_texture_of(D3DTEXTUREHANDLE h) {
  return h >= 1 && h <= dd.textures.size() ? dd.textures[h - 1] : nullptr;
}

DWORD IDirect3DMaterial2::Release() {
  DD_call("Material.Release");
  int n = --hdr.refs;
  if (n > 0) return DWORD(n);
  // The slot is emptied, not erased: erasing it would shift the later entries and make their
  // handles name the wrong materials.
  if (handle) dd.materials[handle - 1] = nullptr;
  DD_live_count(this->hdr.kind, -1);
  delete this;
  return 0;
}

HRESULT IDirect3DMaterial2::SetMaterial(D3DMATERIAL *m) {
  HRESULT r = DD_call("SetMaterial", "%g %g %g", m ? double(m->diffuse.r) : 0.0,
                      m ? double(m->diffuse.g) : 0.0, m ? double(m->diffuse.b) : 0.0);
  if (r != DD_OK) return r;
  if (!m) return DDERR_INVALIDPARAMS;
  material = *m;
  return DD_OK;
}

HRESULT IDirect3DMaterial2::GetHandle(IDirect3DDevice2 *, D3DMATERIALHANDLE *out) {
  HRESULT r = DD_call("Material.GetHandle");
  if (r != DD_OK) return r;
  if (!out) return DDERR_INVALIDPARAMS;
  // The handle is made once and then kept. It is the table's size after the push, so the first
  // material gets 1.
  if (!handle) {
    dd.materials.push_back(this);
    handle = D3DMATERIALHANDLE(dd.materials.size());
  }
  *out = handle;
  return DD_OK;
}

DWORD IDirect3DTexture2::Release() {
  DD_call("Texture.Release");
  int n = --hdr.refs;
  if (n > 0) return DWORD(n);
  // The slot stays as a null entry, as for materials, so DD_texture_of answers null for the old
  // handle.
  if (handle) dd.textures[handle - 1] = nullptr;
  surface->Release();
  DD_live_count(this->hdr.kind, -1);
  delete this;
  return 0;
}

HRESULT IDirect3DTexture2::GetHandle(IDirect3DDevice2 *device, D3DTEXTUREHANDLE *out) {
  HRESULT r = DD_call("Texture.GetHandle");
  if (r != DD_OK) return r;
  // The device must be given, though the handle comes from one table shared by all devices.
  if (!out || !device) return DDERR_INVALIDPARAMS;
  if (!handle) {
    dd.textures.push_back(this);
    handle = D3DTEXTUREHANDLE(dd.textures.size());
  }
  *out = handle;
  return DD_OK;
}

// Copies the source's pixels level by level along the back links, until either chain ends. A level
// that differs in size or pitch stops it with an error, and the levels before it stay copied.
HRESULT IDirect3DTexture2::Load(IDirect3DTexture2 *source) {
  HRESULT r = DD_call("Texture.Load");
  if (r != DD_OK) return r;
  if (!source) return DDERR_INVALIDPARAMS;
  // Queued drawing may still read the old pixels, so it has to finish before they are overwritten.
  DD_sync_all();
  IDirectDrawSurface3 *d = surface, *s = source->surface;
  while (d && s) {
    if (d->desc.dwWidth != s->desc.dwWidth || d->desc.dwHeight != s->desc.dwHeight ||
        d->desc.lPitch != s->desc.lPitch)
      return D3DERR_TEXTURE_LOAD_FAILED;
    // One block copy is enough because the pitches are equal: 128 bytes by 64 rows is 8192 bytes.
    memcpy(d->pixels, s->pixels, size_t(d->desc.lPitch) * d->desc.dwHeight);
    d->version++;
    d = d->back;
    s = s->back;
  }
  return DD_OK;
}
