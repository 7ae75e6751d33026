// Internals of the DirectDraw/Direct3D stand-in.
#pragma once

#include <string>
#include <vector>

#include "ddraw.h"
#include "ddraw_testhooks.h"

enum DD_Kind { DD_KIND_DD = 1, DD_KIND_SURFACE, DD_KIND_CLIPPER, DD_KIND_D3D, DD_KIND_DEVICE,
               DD_KIND_VIEWPORT, DD_KIND_MATERIAL, DD_KIND_TEXTURE };

struct DD_Driver {
  DD_TestDriver cfg;
  DWORD video_used;
};

struct DD_Fail {
  std::string method;
  HRESULT code;
  int skip, count;
};

struct DD_Globals {
  std::vector<DD_Driver *> drivers;
  std::vector<DD_Fail> fails;
  std::vector<std::string> log;
  std::vector<IDirectDrawSurface3 *> surfaces;     // live surfaces
  std::vector<IDirect3DMaterial2 *> materials;     // by handle - 1
  std::vector<IDirect3DTexture2 *> textures;       // by handle - 1
  int screen_w, screen_h;
  bool configured;
  int live[DD_KIND_TEXTURE + 1];  // objects not yet freed, by kind
  int frames_presented;           // frames shown on a primary surface
  bool logging;                   // the call log is kept (tests), else calls go unrecorded
};

extern DD_Globals dd;

// Logs the call and answers an injected failure (or DD_OK).
HRESULT DD_call(const char *method, const char *fmt = nullptr, ...)
    __attribute__((format(printf, 2, 3)));
void DD_ensure_configured();
IDirectDrawSurface3 *DD_surface_new(DD_Driver *driver, const DDSURFACEDESC &desc);
IDirect3DTexture2 *DD_texture_of(D3DTEXTUREHANDLE handle);
IDirect3DMaterial2 *DD_material_of(D3DMATERIALHANDLE handle);
void DD_surface_forget(IDirectDrawSurface3 *s);
// Counts an object of the kind made (+1) or freed (-1).
void DD_live_count(int kind, int change);
// A frame has reached the primary surface: the frame dump and the display.
void DD_present(IDirectDrawSurface3 *source, const RECT &rect);
// Whether a frame presented is read: dumped (KROVANE_FRAME_DUMP) or shown
// in the display window.
bool DD_present_reads();
// Reads the machine the stand-in pretends to be from KROVANE_D3D_PROFILE.
std::vector<DD_TestDriver> DD_profile_drivers(const char *profile);
// Draws a list of triangles (prim 4), lines (2) or points (1), by index
// when idx is given, with the render states read once for the whole list.
void DD_raster_primitives(IDirect3DDevice2 *dev, uint32_t prim, const DD_TLVertex *v,
                          const uint16_t *idx, DWORD n);
// Draws triangles (three vertices each, by index) into the device target.
void DD_raster_triangle(IDirect3DDevice2 *dev, const DD_TLVertex *a, const DD_TLVertex *b,
                        const DD_TLVertex *c);
void DD_raster_line(IDirect3DDevice2 *dev, const DD_TLVertex *a, const DD_TLVertex *b);
void DD_raster_point(IDirect3DDevice2 *dev, const DD_TLVertex *a);
int DD_png_write_rgb565(const char *path, const uint16_t *pixels, int width, int height,
                        int pitch_pixels);
