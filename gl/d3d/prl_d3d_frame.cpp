// Frame operations on the Direct3D device: clears, the clip rectangle,
// presenting the back buffer, window messages, the state push of
// make-current and the library's shutdown.

#include <cstring>

#include "prl_backend.h"
#include "prl_d3d.h"
#include "prl_d3d_device.h"
#include "prl_d3d_state.h"
#include "prl_local.h"

namespace {

void (*preSwapCallback)(IDirectDrawSurface3 *);
HRESULT present_frame(DeviceState *ds);

bool inactive_full_screen(const DeviceState *ds) { return !ds->active && ds->full_screen_active; }

}  // namespace

int d3dBufferClear(int color, int depth) {
  DeviceState *ds = d3dContext;
  if (!ds || !ds->render_ready) return 0;
  if (inactive_full_screen(ds)) return 0;
  if (ds->noop_selected) RenderSelectNoopDevice(0);
  if (ds->flip_pending) {
    ds->flip_pending = 0;
    ds->primary->Flip(nullptr, DDFLIP_WAIT);
  }
  if (d3dSceneBegin() != DD_OK) return 0;
  DWORD flags = color && !depth ? D3DCLEAR_TARGET
                : depth && !color ? D3DCLEAR_ZBUFFER
                                  : (D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER);
  D3DRECT rect{ds->clip_x1, ds->clip_y1, ds->clip_x2, ds->clip_y2};
  HRESULT r = ds->viewport->Clear(1, &rect, flags);
  if (r != DD_OK) D3D_REPORT(r);
  return 0;
}

void d3dClearColor(float red, float green, float blue) {
  DeviceState *ds = d3dContext;
  if (!ds) return;
  // Kept whatever the state of the window: an inactive window's colour
  // reaches the device when the device is selected again.
  ds->clear_rgb[0] = red;
  ds->clear_rgb[1] = green;
  ds->clear_rgb[2] = blue;
  if (ds->noop_selected || !ds->background) return;
  D3DMATERIAL m{};
  m.dwSize = sizeof m;
  m.diffuse = D3DCOLORVALUE{red, green, blue, 0.0f};
  m.dwRampSize = 1;
  HRESULT r = ds->background->SetMaterial(&m);
  if (r != DD_OK) D3D_REPORT(r);
}

void d3dClipWindow(int x, int y, int width, int height) {
  DeviceState *ds = d3dContext;
  if (!ds) return;
  ds->clip_x1 = x;
  ds->clip_y1 = ds->height - y - height;
  ds->clip_x2 = x + width;
  ds->clip_y2 = ds->height - y;
}

// Drawing into the front buffer is not offered: the back buffer stays the target.
int d3dSingleBuffer(int) { return -1; }

HRESULT d3dBufferSwap() {
  DeviceState *ds = d3dContext;
  if (!ds || !ds->render_ready) return APPERR_NOTINITIALIZED;
  if (inactive_full_screen(ds)) return DD_OK;
  if (ds->noop_selected) RenderSelectNoopDevice(0);
  HRESULT r = DD_OK;
  if (ds->in_scene) {
    ds->in_scene = 0;
    r = ds->device->lpVtbl->EndScene(ds->device);
    if (r != DD_OK) {
      D3D_REPORT(r);
      return r;
    }
  }
  r = present_frame(ds);
  // The next frame may draw without clearing first: its scene opens now.
  if (ds->device && ds->render_ready) d3dSceneBegin();
  return r;
}

namespace {

HRESULT present_frame(DeviceState *ds) {
  HRESULT r;
  if (preSwapCallback) preSwapCallback(ds->back);
  if (ds->full_screen_active) {
    r = ds->primary->Flip(nullptr, 0);
  } else {
    POINT origin{0, 0};
    ClientToScreen(ds->window, &origin);
    RECT dst{origin.x, origin.y, origin.x + ds->width, origin.y + ds->height};
    RECT src{0, 0, ds->width, ds->height};
    r = ds->primary->Blt(&dst, ds->back, &src, DDBLT_WAIT, nullptr);
  }
  if (r == DDERR_WASSTILLDRAWING) {
    ds->flip_pending = 1;
    return r;
  }
  if (r == DDERR_SURFACELOST) {
    // Bounded: a surface that never comes back must not hang the caller.
    for (int i = 0; i < 1000 && (r = d3dRestore()) == DDERR_SURFACELOST; i++) {
    }
    if (r == DD_OK) return DD_OK;
  }
  if (r != DD_OK) D3D_REPORT(r);
  return r;
}

}  // namespace

int RXI_prl_swap_buffers() { return int(d3dBufferSwap()); }

extern "C" int prlSwapIntervalSet(int) { return 0; }
extern "C" int prlD3dSetSwapCallback(void (*fn)(IDirectDrawSurface3 *)) {
  preSwapCallback = fn;
  return 0;
}
extern "C" int registerSwapCallback(void (*fn)(IDirectDrawSurface3 *)) {
  return prlD3dSetSwapCallback(fn);
}

void refreshWindow(HWND window) {
  DeviceState *ds = d3dContext;
  if (!ds) return;
  if (ds->reinit_requested) {
    ds->window = window;
    d3dRelease();
    d3dInit(ds->dc, ds->window);
    return;
  }
  if (window != ds->window) {
    ds->window = window;
    if (ds->full_screen_active) {
      d3dRelease();
      d3dInit(ds->dc, ds->window);
      if (ds->full_screen_active) return;
    }
    HRESULT r;
    if (ds->dd && (r = ds->dd->SetCooperativeLevel(window, DDSCL_NORMAL)) != DD_OK) D3D_REPORT(r);
    if (ds->clipper && (r = ds->clipper->SetHWnd(0, window)) != DD_OK) D3D_REPORT(r);
  }
  if (ds->full_screen_active || !ds->back) return;
  RECT rc;
  if (!GetClientRect(window, &rc)) return;
  int w = rc.right - rc.left, h = rc.bottom - rc.top;
  DDSURFACEDESC bd{};
  bd.dwSize = sizeof bd;
  ds->back->GetSurfaceDesc(&bd);
  if (w > int(bd.dwWidth) || h > int(bd.dwHeight)) {
    RenderRelease();
    HRESULT r = RenderInit();
    if (r != DD_OK) D3D_REPORT(r);
  } else if (w > 0 && h > 0) {
    // The surfaces keep their size; the present copies the smaller part.
    ds->width = w;
    ds->height = h;
    d3dBindTargets();
  }
}

void d3dUpdateDC(HDC dc) {
  DeviceState *ds = d3dContext;
  if (!ds) return;
  if (dc == ds->dc && WindowFromDC(dc) == ds->window) return;
  ds->dc = dc;
  refreshWindow(WindowFromDC(dc));
}

LRESULT d3dMsgSetProcess(HWND window, UINT message, WPARAM wparam, LPARAM) {
  DeviceState *ds = d3dContext;
  if (!ds || window != ds->window || !d3dInitialised) return 0;
  constexpr UINT WM_ACTIVATEAPP = 0x001C;
  if (message == WM_DESTROY) {
    d3dRelease();
  } else if (message == WM_SIZE) {
    refreshWindow(window);
  } else if (message == WM_ACTIVATEAPP) {
    ds->active = wparam ? 1 : 0;
    if (!ds->active) {
      if (ds->render_ready && ds->full_screen_active) {
        d3dTextureReleaseAllDevices();
        RenderSelectNoopDevice(1);
      }
    } else if (ds->render_ready) {
      RenderSelectNoopDevice(0);
      for (int i = 0; i < 1000 && d3dRestore() == DDERR_SURFACELOST; i++) {
      }
      RenderReloadTextureHandles();
    }
  }
  return 0;
}

extern "C" LRESULT d3dMsgSet(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  return d3dMsgSetProcess(window, message, wparam, lparam);
}

int RXP_prl_device_bind(GlContext *gc) {
  HDC dc = static_cast<HDC>(gc->hdc);
  HRESULT r = d3dInit(dc, WindowFromDC(dc));
  if (d3dContext) d3dContext->dc = dc;
  return r == DD_OK ? 0 : -1;
}

void RXP_prl_context_init_hw() {
  GlContext *gc = prlGc;
  if (!gc) return;
  PrlAttribState *a = &gc->a;
  DeviceState *ds = d3dContext;
  if (!gc->device_state_pushed && ds && ds->render_ready) {
    // A context's first window decides its viewport and scissor box.
    gc->device_state_pushed = 1;
    RXP_prl_execute_glViewport(gc, 0, 0, ds->width, ds->height);
    a->scissor = PrlScissorState{0, 0, ds->width, ds->height};
  }
  RXP_prl_realize_glScissor();
  __glim_DrawBuffer(a->colorbuf.draw_buffer);
  rxp_prl_polygon_cull_state();
  prl_d3d_state_reset();
  __glim_DepthFunc(a->depth.func);
  __glim_DepthMask(a->depth.mask);
  __glim_AlphaFunc(a->colorbuf.alpha_func, a->colorbuf.alpha_ref);
  __glim_BlendFunc(a->colorbuf.blend_src, a->colorbuf.blend_dst);
  // The enables and fog follow the context too, whatever the device held.
  RXP_prl_update_depth_state();
  RXP_prl_be_alpha_test_enable((a->en.enable & PRL_EN_ALPHA_TEST) ? 1 : 0);
  RXP_prl_be_blend_enable((a->en.enable & PRL_EN_BLEND) ? 1 : 0);
  a->fog.params_changed = 1;
  a->fog.color_changed = 1;
  RXP_prl_update_fog_state();
  // The 2D texture is bound last, so that its handle is the one the device
  // holds.
  PrlTexUnit *u = &a->texture.units[a->texture.selected];
  __glim_BindTexture(0x8095, u->bound_name[PRL_BIND_DETAIL]);
  __glim_BindTexture(GL_TEXTURE_2D, u->bound_name[PRL_BIND_2D]);
}

int RXI_prl_inq_clip_state(int *out) {
  int v = prlGc && prlGc->clip_state == 0 ? 1 : 0;
  if (out) *out = v;
  return v;
}

extern "C" int RXI_prl_shutdown(void) {
  RXP_prl_library_shutdown();
  return 0;
}

// The start-up of a program that drives the library itself: a new context
// becomes current at once, with no device bound to it.
int RXI_prl_init() {
  RXP_prl_library_startup();
  RXP_prl_context_create(&prlGc);
  return 0;
}
