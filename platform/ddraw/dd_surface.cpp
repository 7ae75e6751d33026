// Surfaces: pixel memory, flipping chains and mip-map chains, locks,
// blits, flips and loss.

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "dd_local.h"
#include "dd_queue.h"

namespace {

// Builds, links, copies and destroys the surfaces of the software display driver, each a zeroed
// block of pixels with a description of its layout. CreateSurface checks a request and makes the
// records through DD_surface_new; Release hands a head surface with no references left to
// free_surface, which takes its chain down too. The list dd.surfaces is shared state that the
// single-primary check and the test hooks walk. Lock, Blt, Restore and the pixel hooks call
// DD_sync_all before touching pixels, so that drawing still queued is finished first. Version
// numbers tell the reader of decoded texels that its copy is stale.
bool iid_eq(const IID &a, const IID &b) { return memcmp(&a, &b, sizeof a) == 0; }

// Rounds down to whole bytes and never returns 0: 16 bits give 2, 32 give 4, and a format that
// left its bit count at 0 gives 1, so a pitch derived from it is never zero.
DWORD bytes_per_pixel(const DDSURFACEDESC &d) {
  DWORD bits = d.ddpfPixelFormat.dwRGBBitCount;
  return bits >= 8 ? bits / 8 : 1;
}

// Tears down a surface whatever its reference count says; Release decides when that is allowed.
// The sync comes first because queued drawing may still name these pixels.
void free_surface(IDirectDrawSurface3 *s) {
  DD_sync_all();
  // Recursion follows the chain link by link, so freeing the head frees its back buffer or all its
  // mip levels. References a caller still holds on a chain member do not keep it alive past this
  // point.
  if (s->back) free_surface(s->back);
  // The attached surface and the clipper are only referenced, not owned: drop the reference taken
  // in AddAttachedSurface or SetClipper and let their own counts decide.
  if (s->attached) s->attached->Release();
  if (s->clipper) s->clipper->Release();
  if (s->desc.ddsCaps.dwCaps & DDSCAPS_VIDEOMEMORY && s->driver) {
    DWORD bytes = DWORD(s->desc.lPitch) * s->desc.dwHeight;
    // The count is unsigned, so the subtraction is capped at what is recorded; taking 8192 from
    // 4096 leaves 0 instead of wrapping to a huge value.
    s->driver->video_used -= std::min(bytes, s->driver->video_used);
  }
  // Leaves the list before the memory goes, so that a later walk over dd.surfaces cannot meet a
  // deleted record.
  DD_surface_forget(s);
  free(s->decoded);
  free(s->pixels);
  DD_live_count(s->hdr.kind, -1);
  delete s;
}

}  // namespace

// Erases the pointer only and frees nothing; a surface that is not in the list leaves it
// unchanged.
void DD_surface_forget(IDirectDrawSurface3 *s) {
  dd.surfaces.erase(std::remove(dd.surfaces.begin(), dd.surfaces.end(), s), dd.surfaces.end());
}

// Makes one unlinked surface with one reference and lists it. Video memory is not charged here:
// CreateSurface does that. The braces zero the record, so back, attached, clipper, owner and
// decoded start null.
IDirectDrawSurface3 *DD_surface_new(DD_Driver *driver, const DDSURFACEDESC &desc) {
  IDirectDrawSurface3 *s = new IDirectDrawSurface3{};
  s->hdr = {1, DD_KIND_SURFACE};
  DD_live_count(DD_KIND_SURFACE, 1);
  s->driver = driver;
  s->desc = desc;
  s->desc.dwSize = sizeof(DDSURFACEDESC);
  // The stored description never carries the pixel address; Lock writes it into the caller's copy
  // alone.
  s->desc.lpSurface = nullptr;
  // A zero width or height becomes 1, so there is always at least one row to allocate.
  DWORD w = std::max<DWORD>(desc.dwWidth, 1), h = std::max<DWORD>(desc.dwHeight, 1);
  s->desc.dwWidth = w;
  s->desc.dwHeight = h;
  // A machine may pad its rows: the pitch is then wider than the texels.
  DWORD extra = driver ? driver->cfg.pitch_extra : 0;
  // Rows are rounded up to 8 bytes before the padding is added: 5 texels of 16 bits take 10 bytes,
  // 10 + 7 = 17 masks down to 16, and a pitch_extra of 32 makes the pitch 48. The video memory
  // check in CreateSurface repeats this sum and must be changed with it.
  s->desc.lPitch = LONG((((w * bytes_per_pixel(s->desc)) + 7) & ~7u) + extra);
  s->pixels = static_cast<uint8_t *>(calloc(size_t(s->desc.lPitch) * h, 1));
  // Starts one ahead of decoded_version, which is 0 in a new record, so a fresh surface does not
  // pass for one already decoded.
  s->version = 1;
  dd.surfaces.push_back(s);
  return s;
}

// Takes one of two paths: a primary surface, with its size and format dictated by the screen, or
// anything else, built as a chain of one or more levels. The caller's description is read but
// never written; changes go into the copy d.
HRESULT IDirectDraw2::CreateSurface(DDSURFACEDESC *desc, IDirectDrawSurface **out, void *) {
  HRESULT r = DD_call("CreateSurface", "caps=0x%x %ux%u", desc ? desc->ddsCaps.dwCaps : 0u,
                      desc ? desc->dwWidth : 0u, desc ? desc->dwHeight : 0u);
  // Pointers are checked before the result of DD_call is used, so that a forced failure still
  // leaves *out null.
  if (!out || !desc) return DDERR_INVALIDPARAMS;
  *out = nullptr;
  if (r != DD_OK) return r;
  DWORD caps = desc->ddsCaps.dwCaps;
  DDSURFACEDESC d = *desc;
  const DDPIXELFORMAT rgb565 = DD_test_rgb_format(16, 0xF800, 0x07E0, 0x001F, 0);
  if (caps & DDSCAPS_PRIMARYSURFACE) {
    // The whole list is searched, so one primary can exist at a time, whichever IDirectDraw2 made
    // it.
    for (IDirectDrawSurface3 *s : dd.surfaces)
      if (s->desc.ddsCaps.dwCaps & DDSCAPS_PRIMARYSURFACE) return HRESULT(0x88760234u);
    d.dwWidth = DWORD(dd.screen_w);
    d.dwHeight = DWORD(dd.screen_h);
    d.ddpfPixelFormat = rgb565;
    d.dwFlags |= DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
    IDirectDrawSurface3 *p = DD_surface_new(driver, d);
    // One back buffer is made however many are asked for. Both surfaces come from the same d, so
    // size and pitch match and Flip can exchange their pixel pointers.
    if ((caps & DDSCAPS_FLIP) && (desc->dwFlags & DDSD_BACKBUFFERCOUNT) &&
        desc->dwBackBufferCount > 0) {
      DDSURFACEDESC bd = d;
      // Swapping the primary bit for the back buffer bit lets GetAttachedSurface find it by
      // DDSCAPS_BACKBUFFER and keeps the searches for the primary from matching it.
      bd.ddsCaps.dwCaps = (caps & ~DDSCAPS_PRIMARYSURFACE) | DDSCAPS_BACKBUFFER;
      p->back = DD_surface_new(driver, bd);
      // With an owner set, Release on the back buffer never frees it; it goes when the primary
      // does.
      p->back->owner = p;
    }
    *out = p;
    return DD_OK;
  }
  // Both size flags must be set, not just the fields. The limit of 4096 also keeps the byte sums
  // below well within 32 bits.
  if (!(d.dwFlags & DDSD_WIDTH) || !(d.dwFlags & DDSD_HEIGHT) || d.dwWidth == 0 ||
      d.dwHeight == 0 || d.dwWidth > 4096 || d.dwHeight > 4096)
    return DDERR_INVALIDPARAMS;
  if (caps & DDSCAPS_ZBUFFER) {
    // Only a Z buffer wanted in video memory is refused; without that bit the request goes on.
    if (!(driver->cfg.surface_caps & DDSCAPS_ZBUFFER) && (caps & DDSCAPS_VIDEOMEMORY))
      return HRESULT(0x88760154u);  // no Z-buffer hardware
    d.ddpfPixelFormat = DDPIXELFORMAT{};
    d.ddpfPixelFormat.dwSize = sizeof(DDPIXELFORMAT);
    d.ddpfPixelFormat.dwFlags = DDPF_ZBUFFER;
    d.ddpfPixelFormat.dwRGBBitCount = 16;  // every depth is kept in 16 bits
  } else if (!(d.dwFlags & DDSD_PIXELFORMAT)) {
    d.ddpfPixelFormat = rgb565;
    d.dwFlags |= DDSD_PIXELFORMAT;
  }
  if (d.ddpfPixelFormat.dwRGBBitCount != 16 && d.ddpfPixelFormat.dwRGBBitCount != 8 &&
      d.ddpfPixelFormat.dwRGBBitCount != 32)
    return HRESULT(0x887601FEu);  // unsupported format
  int levels = 1;
  // Without the count flag a mip-map request yields a single level. A count of 0 is raised to 1
  // and anything over 12 is cut to 12.
  if ((caps & DDSCAPS_MIPMAP) && (d.dwFlags & DDSD_MIPMAPCOUNT))
    levels = int(std::clamp<DWORD>(d.dwMipMapCount, 1, 12));
  if (caps & DDSCAPS_VIDEOMEMORY) {
    // Adds up the whole chain before making any of it, so a refusal leaves nothing to undo. With
    // 16-bit texels and no padding, 64x64 and 32x32 levels need 8192 + 2048 = 10240 bytes.
    DWORD bytes = 0;
    for (int i = 0; i < levels; i++) {
      DWORD w = std::max<DWORD>(d.dwWidth >> i, 1), h = std::max<DWORD>(d.dwHeight >> i, 1);
      bytes += (((w * bytes_per_pixel(d) + 7) & ~7u) + driver->cfg.pitch_extra) * h;
    }
    if (driver->video_used + bytes > driver->cfg.video_memory) return DDERR_OUTOFVIDEOMEMORY;
  }
  IDirectDrawSurface3 *first = nullptr, *prev = nullptr;
  for (int i = 0; i < levels; i++) {
    DDSURFACEDESC ld = d;
    ld.dwWidth = std::max<DWORD>(d.dwWidth >> i, 1);
    ld.dwHeight = std::max<DWORD>(d.dwHeight >> i, 1);
    // Each level reports how many remain from itself down, so three levels carry 3, 2 and 1. A Z
    // buffer keeps the caller's value, since the same field then holds its depth.
    ld.dwMipMapCount = (caps & DDSCAPS_ZBUFFER) ? d.dwMipMapCount : DWORD(levels - i);
    IDirectDrawSurface3 *s = DD_surface_new(driver, ld);
    if (caps & DDSCAPS_VIDEOMEMORY) driver->video_used += DWORD(s->desc.lPitch) * s->desc.dwHeight;
    // Each level hangs from the one before through back, while owner points at the first; only the
    // first can be freed by Release.
    if (prev) {
      prev->back = s;
      s->owner = first;
    } else {
      first = s;
    }
    prev = s;
  }
  *out = first;
  return DD_OK;
}

// Both surface identifiers return this same record with one more reference. The texture identifier
// makes a new object on each call.
HRESULT IDirectDrawSurface3::QueryInterface(const IID &iid, void **out) {
  HRESULT r = DD_call("Surface.QueryInterface");
  if (!out) return DDERR_INVALIDPARAMS;
  *out = nullptr;
  if (r != DD_OK) return r;
  if (iid_eq(iid, IID_IDirectDrawSurface) || iid_eq(iid, IID_IDirectDrawSurface3)) {
    AddRef();
    *out = this;
    return DD_OK;
  }
  if (iid_eq(iid, IID_IDirect3DTexture2)) {
    if (!(desc.ddsCaps.dwCaps & DDSCAPS_TEXTURE)) return E_NOINTERFACE;
    IDirect3DTexture2 *t = new IDirect3DTexture2{};
    t->hdr = {1, DD_KIND_TEXTURE};
    DD_live_count(DD_KIND_TEXTURE, 1);
    t->surface = this;
    // The texture has its own count and holds one reference on the surface, so the pixels outlive
    // a caller who releases the surface first.
    AddRef();
    *out = t;
    return DD_OK;
  }
  return E_NOINTERFACE;
}

DWORD IDirectDrawSurface3::AddRef() { return DWORD(++hdr.refs); }
// The result of DD_call is ignored, so a forced failure cannot leak a reference. A chain member
// may fall to 0 and stay alive, because its owner still links to it.
DWORD IDirectDrawSurface3::Release() {
  DD_call("Surface.Release");
  int n = --hdr.refs;
  if (n > 0 || owner) return DWORD(n > 0 ? n : 0);
  free_surface(this);
  return 0;
}

HRESULT IDirectDrawSurface3::GetSurfaceDesc(DDSURFACEDESC *out) {
  HRESULT r = DD_call("GetSurfaceDesc");
  if (r != DD_OK) return r;
  if (!out) return DDERR_INVALIDPARAMS;
  *out = desc;
  out->lpSurface = nullptr;
  return DD_OK;
}

// A match needs every requested bit, and back is tried before attached. On a mip level, asking for
// texture and mip-map bits steps to the next smaller level; the caller must release what it gets.
HRESULT IDirectDrawSurface3::GetAttachedSurface(DDSCAPS *caps, IDirectDrawSurface3 **out) {
  HRESULT r = DD_call("GetAttachedSurface", "0x%x", caps ? caps->dwCaps : 0u);
  if (!out || !caps) return DDERR_INVALIDPARAMS;
  *out = nullptr;
  if (r != DD_OK) return r;
  IDirectDrawSurface3 *s = nullptr;
  if (back && (back->desc.ddsCaps.dwCaps & caps->dwCaps) == caps->dwCaps) s = back;
  if (!s && attached && (attached->desc.ddsCaps.dwCaps & caps->dwCaps) == caps->dwCaps)
    s = attached;
  if (!s) return DDERR_NOTFOUND;
  s->AddRef();
  *out = s;
  return DD_OK;
}

// There is one slot and no replacement: a second attach fails until this surface is freed.
HRESULT IDirectDrawSurface3::AddAttachedSurface(IDirectDrawSurface3 *surface) {
  HRESULT r = DD_call("AddAttachedSurface");
  if (r != DD_OK) return r;
  if (!surface || surface == this) return DDERR_INVALIDPARAMS;
  if (attached) return DDERR_SURFACEALREADYATTACHED;
  surface->AddRef();
  attached = surface;
  return DD_OK;
}

HRESULT IDirectDrawSurface3::SetClipper(IDirectDrawClipper *c) {
  HRESULT r = DD_call("SetClipper");
  if (r != DD_OK) return r;
  // The new clipper is referenced before the old one is released, so setting the same clipper
  // again cannot drop its last reference in between. Null just detaches.
  if (c) c->AddRef();
  if (clipper) clipper->Release();
  clipper = c;
  return DD_OK;
}

// Ignores the rectangle and always gives the address of the first row; the caller must step by
// lPitch to reach others.
HRESULT IDirectDrawSurface3::Lock(RECT *, DDSURFACEDESC *out, DWORD flags, HANDLE) {
  HRESULT r = DD_call("Lock", "0x%x", flags);
  if (r != DD_OK) return r;
  if (!out) return DDERR_INVALIDPARAMS;
  if (lost) return DDERR_SURFACELOST;
  DD_sync_all();
  *out = desc;
  out->lpSurface = pixels;
  locked = 1;
  return DD_OK;
}

HRESULT IDirectDrawSurface3::Unlock(void *) {
  HRESULT r = DD_call("Unlock");
  if (r != DD_OK) return r;
  if (!locked) return DDERR_NOTLOCKED;
  DD_sync_all();
  locked = 0;
  // Whether the caller wrote is unknown, so every unlock counts as a change and makes decoded
  // texels stale.
  version++;
  return DD_OK;
}

// Copies 16-bit pixels, stretching by nearest sample if the sizes differ. The source rectangle
// must lie inside its surface, while the destination may stick out and is clipped.
HRESULT IDirectDrawSurface3::Blt(RECT *dest, IDirectDrawSurface3 *src, RECT *src_rect, DWORD flags,
                                 void *) {
  HRESULT r = DD_call("Blt", "%d %d %d %d <- %d %d %d %d flags=0x%x", dest ? dest->left : -1,
                      dest ? dest->top : -1, dest ? dest->right : -1, dest ? dest->bottom : -1,
                      src_rect ? src_rect->left : -1, src_rect ? src_rect->top : -1,
                      src_rect ? src_rect->right : -1, src_rect ? src_rect->bottom : -1, flags);
  if (r != DD_OK) return r;
  if (!src) return DDERR_INVALIDPARAMS;
  if (lost || src->lost) return DDERR_SURFACELOST;
  if (bytes_per_pixel(desc) != 2 || bytes_per_pixel(src->desc) != 2) return DDERR_INVALIDPARAMS;
  DD_sync_all();
  RECT d = dest ? *dest : RECT{0, 0, LONG(desc.dwWidth), LONG(desc.dwHeight)};
  RECT s = src_rect ? *src_rect : RECT{0, 0, LONG(src->desc.dwWidth), LONG(src->desc.dwHeight)};
  // Refusing empty rectangles also keeps dw and dh above zero for the divisions in the stretching
  // loop.
  if (d.right <= d.left || d.bottom <= d.top || s.right <= s.left || s.bottom <= s.top ||
      s.left < 0 || s.top < 0 || s.right > LONG(src->desc.dwWidth) ||
      s.bottom > LONG(src->desc.dwHeight))
    return DDERR_INVALIDRECT;
  LONG dw = d.right - d.left, dh = d.bottom - d.top;
  LONG sw = s.right - s.left, sh = s.bottom - s.top;
  if (dw == sw && dh == sh) {  // no stretching: whole rows at a time
    // Clipping the left edge moves the source by the same amount: with d.left = -4 and s.left =
    // 10, x0 is 0 and reading starts at column 14.
    LONG x0 = std::max<LONG>(d.left, 0), x1 = std::min<LONG>(d.right, LONG(desc.dwWidth));
    LONG y1 = std::min<LONG>(d.bottom, LONG(desc.dwHeight));
    for (LONG y = std::max<LONG>(d.top, 0); x0 < x1 && y < y1; y++) {
      auto *drow = reinterpret_cast<uint16_t *>(pixels + size_t(y) * size_t(desc.lPitch));
      auto *srow = reinterpret_cast<const uint16_t *>(
          src->pixels + size_t(s.top + (y - d.top)) * size_t(src->desc.lPitch));
      memcpy(drow + x0, srow + s.left + (x0 - d.left), size_t(x1 - x0) * 2);
    }
    if (desc.ddsCaps.dwCaps & DDSCAPS_PRIMARYSURFACE) DD_present(src, s);
    return DD_OK;
  }
  for (LONG y = std::max<LONG>(d.top, 0); y < std::min<LONG>(d.bottom, LONG(desc.dwHeight)); y++) {
    // Integer division picks the source row: stretching 100 rows to 200, destination row 3 reads
    // row 3 * 100 / 200 = 1. As y - d.top stays below dh, the result stays inside the source.
    LONG sy = s.top + (y - d.top) * sh / dh;
    auto *drow = reinterpret_cast<uint16_t *>(pixels + size_t(y) * size_t(desc.lPitch));
    auto *srow = reinterpret_cast<const uint16_t *>(src->pixels + size_t(sy) * size_t(src->desc.lPitch));
    for (LONG x = std::max<LONG>(d.left, 0); x < std::min<LONG>(d.right, LONG(desc.dwWidth)); x++)
      drow[x] = srow[s.left + (x - d.left) * sw / dw];
  }
  if (desc.ddsCaps.dwCaps & DDSCAPS_PRIMARYSURFACE) DD_present(src, s);
  return DD_OK;
}

// The target argument is unused; the partner is always back.
HRESULT IDirectDrawSurface3::Flip(IDirectDrawSurface3 *, DWORD flags) {
  HRESULT r = DD_call("Flip", "0x%x", flags);
  if (r != DD_OK) return r;
  if (!back) return DDERR_NOTFLIPPABLE;
  if (lost || back->lost) return DDERR_SURFACELOST;
  // As the board's swap: a frame nothing reads is still drawn into the
  // memory its commands name while the caller goes on with the next (the
  // frame before it is waited for); a frame dumped or shown is drawn first.
  if (DD_present_reads()) DD_sync_all();
  else DD_queue_flip_all();
  // Only the pixel pointers trade places. The surface records keep their identity, so pointers the
  // caller holds still mean front and back.
  std::swap(pixels, back->pixels);
  DD_present(this, RECT{0, 0, LONG(desc.dwWidth), LONG(desc.dwHeight)});
  return DD_OK;
}

HRESULT IDirectDrawSurface3::IsLost() {
  HRESULT r = DD_call("IsLost");
  if (r != DD_OK) return r;
  return lost ? DDERR_SURFACELOST : DD_OK;
}

HRESULT IDirectDrawSurface3::Restore() {
  HRESULT r = DD_call("Restore");
  if (r != DD_OK) return r;
  // A restored surface has its memory again but not what it held.
  DD_sync_all();
  // Losing a surface does not free its block, so restoring needs no allocation, only clearing and
  // a new version.
  if (lost) {
    memset(pixels, 0, size_t(desc.lPitch) * desc.dwHeight);
    version++;
  }
  if (back && back->lost) {
    memset(back->pixels, 0, size_t(back->desc.lPitch) * back->desc.dwHeight);
    back->version++;
  }
  lost = 0;
  if (back) back->lost = 0;
  return DD_OK;
}

// ---------------------------------------------------------------------------
// Test hooks
// ---------------------------------------------------------------------------

IDirectDrawSurface3 *DD_test_primary() {
  for (IDirectDrawSurface3 *s : dd.surfaces)
    if (s->desc.ddsCaps.dwCaps & DDSCAPS_PRIMARYSURFACE) return s;
  return nullptr;
}

// Marks every listed surface lost, so Lock, Blt and Flip fail until Restore; contents are wiped
// only for those in video memory.
void DD_test_lose_surfaces() {
  DD_sync_all();
  for (IDirectDrawSurface3 *s : dd.surfaces) {
    s->lost = 1;
    // Video memory is handed to someone else: what it held is gone.
    if (s->desc.ddsCaps.dwCaps & DDSCAPS_VIDEOMEMORY) {
      memset(s->pixels, 0, size_t(s->desc.lPitch) * s->desc.dwHeight);
      s->version++;
    }
  }
}

// Returns 0 for a bad position or format as well as for a black pixel, so a caller cannot tell
// them apart.
uint16_t DD_test_pixel(IDirectDrawSurface3 *s, int x, int y) {
  if (!s || x < 0 || y < 0 || x >= int(s->desc.dwWidth) || y >= int(s->desc.dwHeight) ||
      bytes_per_pixel(s->desc) != 2)
    return 0;
  DD_sync_all();
  const uint16_t *row =
      reinterpret_cast<const uint16_t *>(s->pixels + size_t(y) * size_t(s->desc.lPitch));
  return row[x];
}

// The pitch is passed in pixels, not bytes, hence the division by 2; a null argument or a format
// that is not 2 bytes wide gives -1.
int DD_test_write_png(IDirectDrawSurface3 *s, const char *path) {
  if (!s || !path || bytes_per_pixel(s->desc) != 2) return -1;
  DD_sync_all();
  return DD_png_write_rgb565(path, reinterpret_cast<const uint16_t *>(s->pixels),
                             int(s->desc.dwWidth), int(s->desc.dwHeight), int(s->desc.lPitch / 2));
}

int DD_test_surface_count() { return int(dd.surfaces.size()); }

DWORD DD_test_video_memory_used() {
  DWORD n = 0;
  for (DD_Driver *d : dd.drivers) n += d->video_used;
  return n;
}
