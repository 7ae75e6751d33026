// The Direct3D device layer of the shared library: one device record per
// process carrying every DirectDraw and Direct3D object the library owns,
// the choice of driver, device and display mode, the frame operations and
// the texture surfaces. The entry points named in d3d* / prlD3d* / wgl*
// have C linkage where applications call them.
#pragma once

#include <cstdint>

#include "ddraw.h"

constexpr HRESULT APPERR_GENERIC = HRESULT(0x88762711u);
constexpr HRESULT APPERR_INVALIDPARAMS = HRESULT(0x88762712u);
constexpr HRESULT APPERR_NOTINITIALIZED = HRESULT(0x88762713u);
constexpr HRESULT APPERR_OUTOFMEMORY = HRESULT(0x88762714u);
constexpr HRESULT APPERR_NOTFOUND = HRESULT(0x88762715u);

// Render states kept in the device record's cache, in cache order.
constexpr int D3D_CACHE_COUNT = 23;
extern const uint32_t d3d_cache_states[D3D_CACHE_COUNT];
enum {
  D3D_CACHE_TEXTUREMAG = 5,
  D3D_CACHE_TEXTUREMIN = 6,
  D3D_CACHE_TEXTUREMAPBLEND = 8,
  D3D_CACHE_TEXTUREHANDLE = 9,
  D3D_CACHE_TEXTUREADDRESSU = 11,
  D3D_CACHE_TEXTUREADDRESSV = 12,
};

struct D3dModeChoice {
  int valid, full_screen, set_mode_in_window;
  int width, height, bpp, refresh;
  uint32_t mask[4];  // red, green, blue, alpha
  int shift[4];
};

struct D3dDeviceChoice {
  int valid;
  uint32_t hardware;  // colour model of the hardware description
  D3DDEVICEDESC hw_desc, hel_desc;
  GUID guid;
  uint32_t min_tex_w, min_tex_h, max_tex_w, max_tex_h;
  int tex_format_cap, tex_format_count;
  int square_only;
  uint32_t min_filter[6];  // for the six GL minification filters
  DDSURFACEDESC *tex_formats;
  uint32_t zbuffer_depths;
  uint32_t draw_flags;
  int vertex_fog;
};

struct D3dMode {
  int valid;
  DDSURFACEDESC desc;
};

struct D3dDevice {
  int valid;
  GUID guid;
  char name[200];
  char description[100];
  D3DDEVICEDESC hw_desc, hel_desc;
};

struct D3dDriver {
  int valid;
  GUID *guid_ptr;  // points at `guid` when the driver was enumerated with one
  GUID guid;
  char description[200];
  char name[100];
  int zero;
  DDCAPS hw_caps, hel_caps;
  int mode_count, device_count;
  D3dMode *modes;
  D3dDevice *devices;
};

struct D3dDriverIdentity {
  int valid;
  GUID *guid_ptr;
  GUID guid;
};

struct DeviceState {
  uint32_t cache[D3D_CACHE_COUNT];
  int context_saved;
  IDirect3DDevice2 *device;
  D3dModeChoice mode;
  D3dDeviceChoice dev;
  int x1, y1, width, height;
  D3DDeviceVtbl *noop_table;
  const D3DDeviceVtbl *ops;
  HDC dc;
  HWND window;
  IDirectDraw *dd1;
  IDirectDraw2 *dd;
  IDirectDrawSurface3 *primary, *back, *zbuffer;
  IDirect3DViewport2 *viewport;
  IDirect3D2 *d3d;
  IDirectDrawClipper *clipper;
  IDirect3DMaterial2 *background;
  D3DMATERIALHANDLE background_handle;
  int interfaces_ready, full_screen_mode_set, primary_ready, render_ready, viewport_ready;
  int full_screen_active;
  int drivers_valid, driver_count;
  D3dDriver *drivers;
  D3dDriverIdentity driver;
  int clip_x1, clip_y1, clip_x2, clip_y2;
  int active, noop_selected, reinit_requested, flip_pending;
  int in_scene;          // between BeginScene and EndScene on the device
  uint32_t bound_handle; // the bound texture's handle, sent while primitives are textured
  float clear_rgb[3];    // the clear colour, kept while inactive and across rebuilds
};

extern DeviceState *d3dContext;
extern int d3dInitialised;

// Lifecycle.
HRESULT d3dInit(HDC dc, HWND window);
extern "C" HRESULT d3dReinit(void);
extern "C" HRESULT d3dRelease(void);
HRESULT d3dInterfaceInit();
HRESULT d3dInterfaceRelease();
HRESULT d3dWindowInit();
HRESULT d3dWindowRelease();
HRESULT FullScreenModeInit();
HRESULT FullScreenModeRelease();
HRESULT PrimarySurfaceInit();
HRESULT PrimarySurfaceRelease();
HRESULT RenderInit();
HRESULT RenderRelease();
HRESULT ViewportInit();
HRESULT ViewportRelease();
HRESULT ViewportSetBackground();
HRESULT ViewportUpdate();
HRESULT RenderInitNoopDevice();
HRESULT RenderSelectNoopDevice(int flag);
HRESULT RenderSaveContext();
HRESULT RenderLoadContext();
HRESULT RenderInitContext();
HRESULT RenderEnumTextureFormats(DDSURFACEDESC *desc, void *context);
// Placeholders of the device's life that do nothing and return 0.
HRESULT d3dInterfaceLoadExistingSurfaces();
HRESULT RenderHook();
HRESULT d3dChangeDevice();
HRESULT d3dChangeMode();
HRESULT d3dChangeSize();
HRESULT d3dRestore();
// Opens a scene on the device when none is open.
HRESULT d3dSceneBegin();
// Sends every cached render state and the clear colour to the real device.
void d3dSendCachedStates();
int d3dInterfaceDD();
// Forgets the enumerated drivers and the saved render states (tests).
void d3dForgetDrivers();
extern "C" int prlD3dInqHandle(int type, void **out);
// Sends one render state to the device through `ops` (nothing while the
// no-op table is selected); the cached form compares first.
HRESULT d3dSendState(uint32_t state, uint32_t value);
HRESULT d3dSendCached(int slot, uint32_t value);
// Points the renderers and state realisers at the current device.
void d3dBindTargets();

// Driver, device and mode choice.
extern "C" int prlD3dEnvVideoMode(int width, int height, int bpp);
extern "C" int prlD3dEnvFullScreen(int flag);
extern "C" int prlD3dEnvDriver(const char *name);
extern "C" int prlD3dEnvDevice(const char *name);
HRESULT d3dChooseDriver(DeviceState *ds);
extern "C" int prlVideoModeInq(int *mode, int *full_screen);
extern "C" int prlVideoModesEnumerate(int count, int *modes, int *total);
int d3dValidateMode(int width, int height, int bpp);
// Placeholder of the driver enumeration: 1, nothing done.
int d3dDriverEnumerate();
int maskToShift(uint32_t mask);
int FlagsToBitDepth(uint32_t flags);
// Forgets the settings (tests).
void d3dChoiceReset();

// Frame operations.
HRESULT d3dBufferSwap();
extern "C" int prlSwapIntervalSet(int interval);
extern "C" int prlD3dSetSwapCallback(void (*fn)(IDirectDrawSurface3 *));
extern "C" int registerSwapCallback(void (*fn)(IDirectDrawSurface3 *));
void d3dUpdateDC(HDC dc);
void refreshWindow(HWND window);
extern "C" LRESULT d3dMsgSet(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT d3dMsgSetProcess(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
extern "C" int RXI_prl_shutdown(void);
int RXI_prl_inq_clip_state(int *out);

// Textures.
struct TextureObject;
HRESULT d3dTextureLoad(TextureObject *obj);
HRESULT d3dTextureLoadDevice(TextureObject *obj);
HRESULT d3dTextureRelease(TextureObject *obj);
HRESULT d3dTextureReleaseDevice(TextureObject *obj);
void d3dTextureReleaseAllDevices();
int d3dTextureFree(TextureObject *obj);
void RenderReleaseTextures();
void d3dInterfaceReleaseSurfaces();
void RenderLoadExistingTextures();
// The texture stage's states for a GL filter or wrap mode.
void rxp_prl_d3d_filter_min_state(unsigned filter);  // a GLenum
void rxp_prl_d3d_filter_mag_state(unsigned filter);
uint32_t rxp_prl_d3d_wrap_mode(unsigned mode);
// Builds again every texture whose system or video copy was lost.
void d3dTextureRestoreLost();
// Sends the handle of the current context's bound 2D texture again (after a
// new image, a reload, a rebuild or a reactivation).
void RenderReloadTextureHandles();
// The texture handle for the primitives that follow: the bound texture's
// when they are textured, else none (compared with the cache first).
void d3dTextureSync(int on);
extern "C" int prlD3dTextureInqFormat(unsigned name, DDSURFACEDESC *desc);
extern "C" int prlD3dTextureInqData(unsigned name, int level, void **out);
extern "C" int prlD3dTextureSetData(unsigned name, int count, int first_level, void **new_levels,
                                    void **old_levels);
int RXP_prl_size_power_of_2(int width, int height, int *out_w, int *out_h);
// The texel converters, one per GL component type: rows of 1 to 4
// components into texels of a device format (the descriptor gives, for
// each source position, the channel, its mask and shift, and the texel
// width), the image turned upside down. 0, always.
struct D3dTexDescriptor {
  int channel[4];  // 0 red, 1 green, 2 blue, 3 alpha
  uint32_t mask[4];
  int shift[4];
  int bytes_per_texel;  // 1, 2 or 4
};
typedef int (*D3dTexConverter)(int comps, int channels, const D3dTexDescriptor *d, int width,
                               int height, int src_row, int dst_row, const uint8_t *src,
                               uint8_t *dst);
int RXP_prl_u_char_rgba_to_gtex_dev(int comps, int channels, const D3dTexDescriptor *d, int width,
                                    int height, int src_row, int dst_row, const uint8_t *src,
                                    uint8_t *dst);
int RXP_prl_u_short_rgba_to_gtex_dev(int comps, int channels, const D3dTexDescriptor *d, int width,
                                     int height, int src_row, int dst_row, const uint8_t *src,
                                     uint8_t *dst);
int RXP_prl_u_int_rgba_to_gtex_dev(int comps, int channels, const D3dTexDescriptor *d, int width,
                                   int height, int src_row, int dst_row, const uint8_t *src,
                                   uint8_t *dst);
int rxp_prl_floor_power_of_2(int value, int *exponent);

// Errors.
extern "C" const char *DirectDrawErrorToString(HRESULT code);
void prlDebugStringEx(const char *file, int line, const char *date, HRESULT code);
// Reports carry the library's release date, not the date of the build.
constexpr const char *D3D_REPORT_DATE = "Aug 16 1998";
#define D3D_REPORT(code) prlDebugStringEx(__FILE__, __LINE__, D3D_REPORT_DATE, (code))
