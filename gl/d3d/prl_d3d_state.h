// GL state on Direct3D: the realisers and the executors that the shared
// library's back end supplies, speaking Direct3D render states. Every render
// state goes through one send of the device record; the alpha, blend and
// cull states are compared with a cached copy first, so an unchanged value
// is never sent twice. While the device's no-op switch is set (window
// inactive, device lost) nothing is sent but the copies still follow.
#pragma once

#include <cstdint>

#include "prl_local.h"

// Render states of the DirectX 5 interface.
enum : uint32_t {
  D3DRENDERSTATE_ZENABLE = 7,
  D3DRENDERSTATE_ZWRITEENABLE = 14,
  D3DRENDERSTATE_ALPHATESTENABLE = 15,
  D3DRENDERSTATE_SRCBLEND = 19,
  D3DRENDERSTATE_DESTBLEND = 20,
  D3DRENDERSTATE_CULLMODE = 22,
  D3DRENDERSTATE_ZFUNC = 23,
  D3DRENDERSTATE_ALPHAREF = 24,
  D3DRENDERSTATE_ALPHAFUNC = 25,
  D3DRENDERSTATE_ALPHABLENDENABLE = 27,
  D3DRENDERSTATE_FOGENABLE = 28,
  D3DRENDERSTATE_FOGCOLOR = 34,
  D3DRENDERSTATE_FOGTABLESTART = 36,
  D3DRENDERSTATE_FOGTABLEEND = 37
};
enum : uint32_t { D3DCULL_NONE = 1, D3DCULL_CW = 2, D3DCULL_CCW = 3 };

// What the state realisers need of the device record. The device layer
// fills in the send and the window size; the caches belong to this module.
struct PrlD3dState {
  long (*SetRenderState)(void *device, uint32_t state, uint32_t value);  // null: none
  void *device;
  int noop;                        // sends skipped, copies updated
  int window_width, window_height;  // client area of the device window
  // Cached copies of the states compared before sending.
  uint32_t alpha_ref, alpha_func, src_blend, dest_blend, cull_mode;
  uint8_t alpha_test_enable, blend_enable;
};

extern PrlD3dState prl_d3d_state;

// Forgets the cached copies (a new or rebuilt device), so that the next
// value of each state is sent whatever it is.
void prl_d3d_state_reset();

// Frame operations of the device layer that the executors call.
void d3dClipWindow(int x, int y, int width, int height);
int d3dSingleBuffer(int on);  // -1: drawing into the front buffer is not offered
// The device's clear of the clip rectangle; 0 whatever happened (a failure
// is reported, not returned).
int d3dBufferClear(int color, int depth);
void d3dClearColor(float red, float green, float blue);

// Direct3D values of the GL comparison functions and blend factors (0 for
// a value that has none).
uint32_t prl_d3d_compare_func(GLenum func);
uint32_t prl_d3d_blend_factor(GLenum factor);
// The alpha reference as the device takes it: times 256, truncated, kept
// inside the 32-bit range for any float.
uint32_t prl_d3d_alpha_ref(float ref);
