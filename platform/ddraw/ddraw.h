// DirectDraw and Direct3D (immediate mode, DirectX 5) as the GL library's
// shared library uses them: one software display driver whose surfaces hold
// real pixels (RGB565 colour, 16-bit depth, 16-bit textures) and a device
// that rasterises transformed-and-lit vertices. Interfaces are records with
// the methods used; the Direct3D device is reached through an operation
// table so that a caller may swap in a table of its own. Every size word is
// sizeof of our record. Test hooks are in ddraw_testhooks.h.
#pragma once

#include <cstddef>
#include <cstdint>

#include "win32.h"
#include "win32_com.h"

// Declares the result codes, flag words, plain records and interface structs through which a
// caller drives the display. DirectDrawCreate gives out an IDirectDraw2, which makes surfaces and
// clippers; IDirect3D2 makes the device, viewports and materials, and textures are had by querying
// a surface. Most interfaces are structs with ordinary member functions, while the device is
// called through lpVtbl. Lifetime runs on the count in DD_Object. Results are signed 32-bit values
// in which failures are negative.
typedef int32_t HRESULT;
typedef uint32_t D3DTEXTUREHANDLE;
typedef uint32_t D3DMATERIALHANDLE;
typedef float D3DVALUE;
typedef uint32_t D3DCOLOR;


// Interface identifiers of the stand-in (our own values).
extern const IID IID_IDirectDraw2;
extern const IID IID_IDirect3D2;
extern const IID IID_IDirectDrawSurface;
extern const IID IID_IDirectDrawSurface3;
extern const IID IID_IDirect3DTexture2;

// Results.
constexpr HRESULT DD_OK = 0;
constexpr HRESULT D3D_OK = 0;
// Enumeration callbacks use the opposite sense to other results: 0 stops the enumeration and 1
// goes on, so a callback that returns DD_OK ends it after the first entry.
constexpr HRESULT DDENUMRET_CANCEL = 0;
constexpr HRESULT DDENUMRET_OK = 1;
constexpr HRESULT D3DENUMRET_OK = 1;
// The failure codes are written unsigned and cast, because their top bit does not fit a positive
// int32_t; the cast makes them negative.
constexpr HRESULT E_NOTIMPL = HRESULT(0x80004001u);
constexpr HRESULT E_FAIL = HRESULT(0x80004005u);
constexpr HRESULT E_OUTOFMEMORY = HRESULT(0x8007000Eu);
constexpr HRESULT DDERR_INVALIDPARAMS = HRESULT(0x80070057u);
constexpr HRESULT E_NOINTERFACE = HRESULT(0x80004002u);
// Equal to E_FAIL, so the two cannot be told apart in a result or both be cases of one switch.
constexpr HRESULT DDERR_GENERIC = E_FAIL;
constexpr HRESULT DDERR_INVALIDMODE = HRESULT(0x88760078u);
constexpr HRESULT DDERR_INVALIDOBJECT = HRESULT(0x88760082u);
constexpr HRESULT DDERR_INVALIDRECT = HRESULT(0x88760096u);
constexpr HRESULT DDERR_NOTFOUND = HRESULT(0x887600FFu);
constexpr HRESULT DDERR_OUTOFVIDEOMEMORY = HRESULT(0x8876017Cu);
constexpr HRESULT DDERR_SURFACEALREADYATTACHED = HRESULT(0x8876019Au);
// Returned by Lock, Blt, Flip and IsLost while a surface is marked lost; Restore is what clears
// that state.
constexpr HRESULT DDERR_SURFACELOST = HRESULT(0x887601C2u);
constexpr HRESULT DDERR_WASSTILLDRAWING = HRESULT(0x8876021Cu);
// What Unlock returns without a Lock before it, including a second Unlock in a row.
constexpr HRESULT DDERR_NOTLOCKED = HRESULT(0x88760248u);
// What Flip returns for a surface with no back link, such as a primary created without a back
// buffer count.
constexpr HRESULT DDERR_NOTFLIPPABLE = HRESULT(0x88760246u);
constexpr HRESULT D3DERR_TEXTURE_LOAD_FAILED = HRESULT(0x887602D5u);
constexpr HRESULT D3DERR_SCENE_IN_SCENE = HRESULT(0x887602F5u);
constexpr HRESULT D3DERR_SCENE_NOT_IN_SCENE = HRESULT(0x887602F6u);

// Cooperative levels, display-mode flags.
constexpr DWORD DDSCL_FULLSCREEN = 0x1;
constexpr DWORD DDSCL_NORMAL = 0x8;
constexpr DWORD DDSCL_EXCLUSIVE = 0x10;
constexpr DWORD DDSCL_NOWINDOWCHANGES = 0x4;
constexpr DWORD DDSDM_STANDARDVGAMODE = 0x1;

// Surface description flags.
constexpr DWORD DDSD_CAPS = 0x1;
// These flags say which fields of a DDSURFACEDESC count. CreateSurface refuses a plain surface
// unless both size flags are set, even when the fields hold good values.
constexpr DWORD DDSD_HEIGHT = 0x2;
constexpr DWORD DDSD_WIDTH = 0x4;
constexpr DWORD DDSD_PITCH = 0x8;
// Read only together with DDSCAPS_FLIP on a primary surface; the count is ignored otherwise.
constexpr DWORD DDSD_BACKBUFFERCOUNT = 0x20;
// Says that the field shared with the mip-map count holds a Z-buffer depth.
constexpr DWORD DDSD_ZBUFFERBITDEPTH = 0x40;
// When missing, CreateSurface falls back to RGB565 for anything but a Z buffer.
constexpr DWORD DDSD_PIXELFORMAT = 0x1000;
constexpr DWORD DDSD_MIPMAPCOUNT = 0x20000;

// Surface capabilities.
constexpr DWORD DDSCAPS_3DDEVICE = 0x2000;
// Set by CreateSurface on the back buffer it makes, in place of the primary bit; callers pass it
// to GetAttachedSurface to fetch that buffer.
constexpr DWORD DDSCAPS_BACKBUFFER = 0x4;
constexpr DWORD DDSCAPS_COMPLEX = 0x8;
constexpr DWORD DDSCAPS_FLIP = 0x10;
constexpr DWORD DDSCAPS_OFFSCREENPLAIN = 0x40;
constexpr DWORD DDSCAPS_PRIMARYSURFACE = 0x200;
constexpr DWORD DDSCAPS_SYSTEMMEMORY = 0x800;
constexpr DWORD DDSCAPS_TEXTURE = 0x1000;
// CreateSurface checks a chain against the driver's video memory only when this bit is set, and
// the loss hook wipes only surfaces that have it.
constexpr DWORD DDSCAPS_VIDEOMEMORY = 0x4000;
constexpr DWORD DDSCAPS_ZBUFFER = 0x20000;
// Gives a chain of levels only along with DDSD_MIPMAPCOUNT.
constexpr DWORD DDSCAPS_MIPMAP = 0x400000;
constexpr DWORD DDSCAPS_ALLOCONLOAD = 0x4000000;

// Driver capabilities.
constexpr DWORD DDCAPS_3D = 0x1;

// Pixel format flags.
constexpr DWORD DDPF_ALPHAPIXELS = 0x1;
constexpr DWORD DDPF_ALPHA = 0x2;
constexpr DWORD DDPF_FOURCC = 0x4;
constexpr DWORD DDPF_PALETTEINDEXED4 = 0x8;
constexpr DWORD DDPF_PALETTEINDEXEDTO8 = 0x10;
constexpr DWORD DDPF_PALETTEINDEXED8 = 0x20;
constexpr DWORD DDPF_RGB = 0x40;
constexpr DWORD DDPF_ZBUFFER = 0x400;
constexpr DWORD DDPF_PALETTEINDEXED1 = 0x800;
constexpr DWORD DDPF_PALETTEINDEXED2 = 0x1000;

// Depth flags.
constexpr DWORD DDBD_1 = 0x4000;
// The bits run against the depth: deeper formats have lower bits, with 16 at 0x400 and 32 at
// 0x100. A depth must be mapped to its bit, not used or shifted as a number.
constexpr DWORD DDBD_2 = 0x2000;
constexpr DWORD DDBD_4 = 0x1000;
constexpr DWORD DDBD_8 = 0x800;
constexpr DWORD DDBD_16 = 0x400;
constexpr DWORD DDBD_24 = 0x200;
constexpr DWORD DDBD_32 = 0x100;

// Lock, blit and flip flags.
constexpr DWORD DDLOCK_WAIT = 0x1;
// The surface methods take the wait flags but only pass them to DD_call; Blt and Lock finish
// queued work whether or not a wait is asked for.
constexpr DWORD DDBLT_WAIT = 0x1000000;
constexpr DWORD DDFLIP_WAIT = 0x1;

// Device capabilities.
constexpr DWORD D3DPRASTERCAPS_FOGTABLE = 0x100;
constexpr DWORD D3DPTEXTURECAPS_PERSPECTIVE = 0x1;
constexpr DWORD D3DPTEXTURECAPS_SQUAREONLY = 0x20;
constexpr DWORD D3DPTFILTERCAPS_NEAREST = 0x1;
constexpr DWORD D3DPTFILTERCAPS_LINEAR = 0x2;
constexpr DWORD D3DPTFILTERCAPS_MIPNEAREST = 0x4;
constexpr DWORD D3DPTFILTERCAPS_MIPLINEAR = 0x8;
constexpr DWORD D3DPTFILTERCAPS_LINEARMIPNEAREST = 0x10;
constexpr DWORD D3DPTFILTERCAPS_LINEARMIPLINEAR = 0x20;
constexpr DWORD D3DCOLOR_MONO = 1;
constexpr DWORD D3DCOLOR_RGB = 2;

// Clear flags.
constexpr DWORD D3DCLEAR_TARGET = 0x1;
constexpr DWORD D3DCLEAR_ZBUFFER = 0x2;

// Render states and their values.
enum : uint32_t {
  // The values are indices into the rs array of the device, with gaps where a state is not named
  // here.
  D3DRS_TEXTUREHANDLE = 1,
  D3DRS_TEXTUREPERSPECTIVE = 4,
  D3DRS_ZENABLE = 7,
  D3DRS_ZWRITEENABLE = 14,
  D3DRS_ALPHATESTENABLE = 15,
  D3DRS_TEXTUREMAG = 17,
  D3DRS_TEXTUREMIN = 18,
  D3DRS_SRCBLEND = 19,
  D3DRS_DESTBLEND = 20,
  D3DRS_TEXTUREMAPBLEND = 21,
  D3DRS_CULLMODE = 22,
  D3DRS_ZFUNC = 23,
  D3DRS_ALPHAREF = 24,
  D3DRS_ALPHAFUNC = 25,
  D3DRS_DITHERENABLE = 26,
  D3DRS_ALPHABLENDENABLE = 27,
  D3DRS_FOGENABLE = 28,
  D3DRS_SUBPIXEL = 31,
  D3DRS_FOGCOLOR = 34,
  D3DRS_FOGTABLEMODE = 35,
  D3DRS_FOGTABLESTART = 36,
  D3DRS_FOGTABLEEND = 37,
  D3DRS_TEXTUREADDRESSU = 44,
  D3DRS_TEXTUREADDRESSV = 45,
  D3DRS_MIPMAPLODBIAS = 46,
  // Not a state but the length of the rs array, so a state number must stay below 64 to be stored
  // there.
  D3DRS_COUNT = 64
};
constexpr uint32_t D3DFILTER_NEAREST = 1;
constexpr uint32_t D3DFILTER_LINEAR = 2;
constexpr uint32_t D3DTADDRESS_WRAP = 1;
constexpr uint32_t D3DTADDRESS_CLAMP = 3;
constexpr uint32_t D3DFOG_NONE = 0;
constexpr uint32_t D3DFOG_LINEAR = 3;

// Describes one pixel. Surface code here sizes pixels by the bit count alone, so that must be
// right even where the masks are given.
struct DDPIXELFORMAT {
  DWORD dwSize;
  DWORD dwFlags;
  DWORD dwFourCC;
  DWORD dwRGBBitCount;  // also the depth of a Z buffer
  // Each mask marks the bits of one channel in the pixel value. For RGB565 they are 0xF800, 0x07E0
  // and 0x001F: five bits of red on top, six of green, five of blue.
  DWORD dwRBitMask;
  DWORD dwGBitMask;
  DWORD dwBBitMask;
  DWORD dwRGBAlphaBitMask;
};

struct DDSCAPS {
  DWORD dwCaps;
};

struct DDCOLORKEY {
  DWORD dwColorSpaceLowValue;
  DWORD dwColorSpaceHighValue;
};

// Serves both ways: a request to CreateSurface and a report from Lock or GetSurfaceDesc. In a
// request, a field counts only if its bit in dwFlags is set.
struct DDSURFACEDESC {
  DWORD dwSize;
  DWORD dwFlags;
  DWORD dwHeight;
  DWORD dwWidth;
  // Bytes from one row to the next, which can be more than width times pixel size because of
  // rounding and padding. Row y starts at y * lPitch.
  LONG lPitch;
  DWORD dwBackBufferCount;
  DWORD dwMipMapCount;  // also the Z-buffer depth and the refresh rate
  DWORD dwAlphaBitDepth;
  DWORD dwReserved;
  // Filled by Lock in the caller's copy; GetSurfaceDesc always reports it as null, so the address
  // cannot be had without locking.
  void *lpSurface;
  DDCOLORKEY ddckCKDestOverlay, ddckCKDestBlt, ddckCKSrcOverlay, ddckCKSrcBlt;
  DDPIXELFORMAT ddpfPixelFormat;
  DDSCAPS ddsCaps;
};

struct DDCAPS {
  DWORD dwSize;
  DWORD dwCaps;
  DWORD dwCaps2;
  DDSCAPS ddsCaps;
  DWORD dwVidMemTotal;
  DWORD dwVidMemFree;
};

struct D3DPRIMCAPS {
  DWORD dwSize;
  DWORD dwMiscCaps;
  DWORD dwRasterCaps;
  DWORD dwZCmpCaps;
  DWORD dwSrcBlendCaps;
  DWORD dwDestBlendCaps;
  DWORD dwAlphaCmpCaps;
  DWORD dwShadeCaps;
  DWORD dwTextureCaps;
  DWORD dwTextureFilterCaps;
  DWORD dwTextureBlendCaps;
  DWORD dwTextureAddressCaps;
  DWORD dwStippleWidth;
  DWORD dwStippleHeight;
};

struct D3DDEVICEDESC {
  DWORD dwSize;
  DWORD dwFlags;
  // Enumeration passes a pair of these records, one for hardware and one for emulation, so a
  // caller has to test this field in each before trusting the rest.
  DWORD dcmColorModel;  // 0: the device does not exist in this form
  DWORD dwDevCaps;
  D3DPRIMCAPS dpcLineCaps;
  D3DPRIMCAPS dpcTriCaps;
  DWORD dwDeviceRenderBitDepth;
  DWORD dwDeviceZBufferBitDepth;
  DWORD dwMaxBufferSize;
  DWORD dwMaxVertexCount;
  DWORD dwMinTextureWidth, dwMinTextureHeight;
  DWORD dwMaxTextureWidth, dwMaxTextureHeight;
};

struct D3DCOLORVALUE {
  float r, g, b, a;
};

struct D3DMATERIAL {
  DWORD dwSize;
  D3DCOLORVALUE diffuse, ambient, specular, emissive;
  float power;
  D3DTEXTUREHANDLE hTexture;
  DWORD dwRampSize;
};

struct D3DVIEWPORT {
  DWORD dwSize;
  DWORD dwX, dwY;
  DWORD dwWidth, dwHeight;
  float dvScaleX, dvScaleY;
  float dvMaxX, dvMaxY;
  float dvMinZ, dvMaxZ;
};

struct D3DRECT {
  LONG x1, y1, x2, y2;
};

// The transformed-and-lit vertex (the GL library's work arrays hold it).
struct DD_TLVertex {
  // Position is already in screen space, and rhw is the reciprocal of the homogeneous w, which
  // perspective-correct texturing needs.
  float sx, sy, sz, rhw;
  // For example, 0xFF800000 is opaque with red at 128 and no green or blue.
  D3DCOLOR color;     // a r g b from the high byte down
  D3DCOLOR specular;  // fog factor in the high byte
  float tu, tv;
};

struct IDirectDrawSurface3;
// Both names are one record, which is why a surface queried for either identifier returns the same
// pointer.
typedef IDirectDrawSurface3 IDirectDrawSurface;
struct IDirectDrawClipper;
struct IDirect3DDevice2;
struct IDirect3DViewport2;
struct IDirect3DMaterial2;
struct IDirect3DTexture2;
struct DD_Driver;

// Unlike the other callbacks this one returns a BOOL: nonzero asks for the next driver and zero
// stops.
typedef BOOL (*LPDDENUMCALLBACKA)(GUID *guid, char *description, char *name, void *context);
typedef HRESULT (*LPDDENUMMODESCALLBACK)(DDSURFACEDESC *desc, void *context);
typedef HRESULT (*LPD3DENUMDEVICESCALLBACK)(GUID *guid, char *description, char *name,
                                            D3DDEVICEDESC *hw, D3DDEVICEDESC *hel,
                                            void *context);
typedef HRESULT (*LPD3DENUMTEXTUREFORMATSCALLBACK)(DDSURFACEDESC *desc, void *context);

// Every interface record starts with this header.
struct DD_Object {
  // Starts at 1 for the creator; a surface is freed when it reaches 0 unless it has an owner.
  int refs;
  // One of the DD_KIND_ values, under which live objects are counted up at creation and down when
  // freed.
  int kind;
};

struct IDirectDraw2 {
  DD_Object hdr;
  // Surfaces made through this object get this driver, whose settings give their pitch padding and
  // whose video memory they are charged to.
  DD_Driver *driver;
  HWND window;
  DWORD coop;
  int mode_set;
  HRESULT QueryInterface(const IID &iid, void **out);
  DWORD AddRef();
  DWORD Release();
  HRESULT SetCooperativeLevel(HWND hwnd, DWORD flags);
  HRESULT SetDisplayMode(DWORD width, DWORD height, DWORD bpp, DWORD refresh, DWORD flags);
  HRESULT RestoreDisplayMode();
  // The outer argument is not used. On success the caller owns one reference to the head of the
  // chain; the members behind it belong to the head.
  HRESULT CreateSurface(DDSURFACEDESC *desc, IDirectDrawSurface **out, void *outer);
  HRESULT CreateClipper(DWORD flags, IDirectDrawClipper **out, void *outer);
  HRESULT GetCaps(DDCAPS *hw, DDCAPS *hel);
  HRESULT EnumDisplayModes(DWORD flags, DDSURFACEDESC *templ, void *context,
                           LPDDENUMMODESCALLBACK callback);
};
typedef IDirectDraw2 IDirectDraw;

struct IDirectDrawClipper {
  DD_Object hdr;
  HWND window;
  DWORD AddRef();
  DWORD Release();
  HRESULT SetHWnd(DWORD flags, HWND hwnd);
};

// Holds the pixels and three kinds of link. The surface owns back and destroys it along with
// itself, holds a counted reference on attached and clipper, and merely points at owner without a
// count.
struct IDirectDrawSurface3 {
  DD_Object hdr;
  DD_Driver *driver;
  DDSURFACEDESC desc;
  uint8_t *pixels;  // dwHeight rows of lPitch bytes
  // While set, Lock, Blt and Flip refuse to work, but the pixel block stays allocated.
  int lost;
  // A flag, not a count: after two Locks a single Unlock ends both.
  int locked;
  IDirectDrawSurface3 *back;      // flipping chain or next mip level
  IDirectDrawSurface3 *attached;  // Z buffer of a render target
  IDirectDrawClipper *clipper;
  // Null on the head of a chain. In the other members it stops Release from freeing them while the
  // head still links to them.
  IDirectDrawSurface3 *owner;     // chain member owned by another surface
  uint32_t version;               // bumped whenever the pixels may have changed
  // Belongs to the surface and is released with free, so it must come from malloc or its
  // relatives.
  void *decoded;                  // texels as the rasteriser reads them
  uint32_t decoded_version;       // the version the decoded texels are of
  HRESULT QueryInterface(const IID &iid, void **out);
  DWORD AddRef();
  DWORD Release();
  HRESULT GetSurfaceDesc(DDSURFACEDESC *desc);
  HRESULT GetAttachedSurface(DDSCAPS *caps, IDirectDrawSurface3 **out);
  HRESULT AddAttachedSurface(IDirectDrawSurface3 *surface);
  HRESULT SetClipper(IDirectDrawClipper *clipper);
  HRESULT Lock(RECT *rect, DDSURFACEDESC *desc, DWORD flags, HANDLE event);
  HRESULT Unlock(void *surface);
  HRESULT Blt(RECT *dest, IDirectDrawSurface3 *src, RECT *src_rect, DWORD flags, void *fx);
  HRESULT Flip(IDirectDrawSurface3 *target, DWORD flags);
  HRESULT IsLost();
  HRESULT Restore();
};

struct D3DDeviceVtbl;

// The device: every call goes through its operation table.
struct IDirect3DDevice2 {
  // Const, so a caller changes behaviour by pointing a device at another table rather than by
  // writing into the shared one.
  const D3DDeviceVtbl *lpVtbl;
  // Sits after the table pointer here, not at the start, so a device's own address must not be
  // read as that of a DD_Object.
  DD_Object hdr;
  DD_Driver *driver;
  IDirectDrawSurface3 *target;
  IDirect3DViewport2 *viewport;
  int in_scene;
  int hardware;
  // Indexed directly by the D3DRS_ numbers.
  uint32_t rs[D3DRS_COUNT];
};

// The operation table of the device, slots in the interface's order.
struct D3DDeviceVtbl {
  // Each operation takes the device as its first argument, since these are plain function pointers
  // with no implicit this.
  HRESULT (*QueryInterface)(IDirect3DDevice2 *, const IID &, void **);
  DWORD (*AddRef)(IDirect3DDevice2 *);
  DWORD (*Release)(IDirect3DDevice2 *);
  HRESULT (*GetCaps)(IDirect3DDevice2 *, D3DDEVICEDESC *, D3DDEVICEDESC *);
  // Slots typed void * keep the place of an operation that has no signature here. Removing one
  // would shift all later slots away from the interface's order.
  void *GetStats;
  HRESULT (*AddViewport)(IDirect3DDevice2 *, IDirect3DViewport2 *);
  HRESULT (*DeleteViewport)(IDirect3DDevice2 *, IDirect3DViewport2 *);
  void *NextViewport;
  HRESULT (*EnumTextureFormats)(IDirect3DDevice2 *, LPD3DENUMTEXTUREFORMATSCALLBACK, void *);
  HRESULT (*BeginScene)(IDirect3DDevice2 *);
  HRESULT (*EndScene)(IDirect3DDevice2 *);
  void *GetDirect3D;
  HRESULT (*SetCurrentViewport)(IDirect3DDevice2 *, IDirect3DViewport2 *);
  void *GetCurrentViewport;
  void *SetRenderTarget;
  void *GetRenderTarget;
  void *Begin;
  void *BeginIndexed;
  void *Vertex;
  void *Index;
  void *End;
  HRESULT (*GetRenderState)(IDirect3DDevice2 *, uint32_t, uint32_t *);
  HRESULT (*SetRenderState)(IDirect3DDevice2 *, uint32_t, uint32_t);
  void *GetLightState;
  void *SetLightState;
  void *SetTransform;
  void *GetTransform;
  void *MultiplyTransform;
  HRESULT (*DrawPrimitive)(IDirect3DDevice2 *, uint32_t, uint32_t, void *, DWORD, DWORD);
  // Indices are 16 bits wide, so one call can reach vertices 0 to 65535 at most.
  HRESULT (*DrawIndexedPrimitive)(IDirect3DDevice2 *, uint32_t, uint32_t, void *, DWORD,
                                  uint16_t *, DWORD, DWORD);
  void *SetClipStatus;
  void *GetClipStatus;
};

struct IDirect3DViewport2 {
  DD_Object hdr;
  IDirect3DDevice2 *device;
  D3DVIEWPORT vp;
  // A material is named by its handle, not by pointer, so this field holds no reference on the
  // material object.
  D3DMATERIALHANDLE background;
  DWORD AddRef();
  DWORD Release();
  HRESULT SetViewport(D3DVIEWPORT *vp);
  HRESULT SetBackground(D3DMATERIALHANDLE material);
  HRESULT Clear(DWORD count, D3DRECT *rects, DWORD flags);
};

struct IDirect3DMaterial2 {
  DD_Object hdr;
  D3DMATERIAL material;
  D3DMATERIALHANDLE handle;
  DWORD Release();
  HRESULT SetMaterial(D3DMATERIAL *material);
  HRESULT GetHandle(IDirect3DDevice2 *device, D3DMATERIALHANDLE *out);
};

struct IDirect3DTexture2 {
  DD_Object hdr;
  // Surface::QueryInterface takes a reference on this surface when it makes the texture, so the
  // pointer stays valid for as long as that reference is held.
  IDirectDrawSurface3 *surface;
  D3DTEXTUREHANDLE handle;
  DWORD Release();
  HRESULT GetHandle(IDirect3DDevice2 *device, D3DTEXTUREHANDLE *out);
  HRESULT Load(IDirect3DTexture2 *source);
};

struct IDirect3D2 {
  DD_Object hdr;
  // The IDirectDraw2 this object belongs to; a device created here is given a surface as its
  // render target.
  IDirectDraw2 *dd;
  DWORD Release();
  HRESULT EnumDevices(LPD3DENUMDEVICESCALLBACK callback, void *context);
  HRESULT CreateDevice(const GUID &guid, IDirectDrawSurface *surface, IDirect3DDevice2 **out);
  HRESULT CreateViewport(IDirect3DViewport2 **out, void *outer);
  HRESULT CreateMaterial(IDirect3DMaterial2 **out, void *outer);
};

HRESULT DirectDrawCreate(GUID *guid, IDirectDraw **out, void *outer);
HRESULT DirectDrawEnumerateA(LPDDENUMCALLBACKA callback, void *context);
