// Glide device layer: library start-up on Glide, opening a board's screen,
// binding contexts to units, and the toolkit's unit, resolution, refresh and
// main-window entries.

#include "glide_local.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "plat_public.h"
#include "prl_local.h"
#include "win32.h"

int rxp_glide_selected_board = -1;

namespace {

void *main_window;
RXI_prl_window_supplier main_window_supplier;

// The board's state is read and written on the selected board; a context's
// release saves it from the board of the unit it was bound to.
void SaveBoardState(GlContext *gc, GlideContextState *st) {
  GlideUnit *u = st->unit;
  int previous = rxp_glide_selected_board;
  if (previous != u->board) RXP_prl_glide_select(u->board);
  grGlideGetState(&st->glide_state);
  if (previous >= 0 && previous != u->board) RXP_prl_glide_select(previous);
  u->last_context = gc;
  if (u->context == gc) u->context = nullptr;
}

// Contexts can be destroyed by the core behind the back end's back; a unit
// or the bound context only keeps a context that is still in the list.
int ContextAlive(const GlContext *gc) {
  for (const GlContext *c = prl_first_context; c; c = c->next)
    if (c == gc) return 1;
  return 0;
}

void ForgetDeadContexts(GlideUnit *u) {
  if (u->context && !ContextAlive(u->context)) u->context = nullptr;
  if (u->last_context && !ContextAlive(u->last_context)) u->last_context = nullptr;
  if (u->own_context && !ContextAlive(u->own_context)) u->own_context = nullptr;
}

// The context whose state the boards hold: the current context, or the one
// that was current when the core cleared the current context by itself.
GlContext *bound_context;

// Release of a context: its board state is saved and its unit remembers it.
// A context that was made current without a unit (the start-up context) has
// no board state to save and no unit to tell.
void Release(GlContext *gc) {
  GlideContextState *st = RXP_prl_glide_context_state(gc);
  if (st->unit) SaveBoardState(gc, st);
  st->saved_unit = st->unit;
  st->unit = nullptr;
}

void ReleaseCurrent(void) {
  if (bound_context && !ContextAlive(bound_context)) bound_context = nullptr;
  GlContext *gc = prlGc ? prlGc : bound_context;
  if (gc) Release(gc);
  prlGc = nullptr;
  bound_context = nullptr;
}

// Binds a context to a unit: the unit is opened if needed, becomes current
// and its board is selected.
int Bind(GlContext *gc, GlideUnit *u) {
  if (!u->open && RXP_prl_unit_init(u) != 0) return -1;
  GlideContextState *st = RXP_prl_glide_context_state(gc);
  st->unit = u;
  u->context = gc;
  bound_context = gc;
  if (u != rxp_glide_unit_current) {
    rxp_glide_unit_current = u;
    RXP_prl_glide_select(u->board);
  } else if (rxp_glide_selected_board != u->board) {
    RXP_prl_glide_select(u->board);
  }
  return 0;
}

// Closes a unit's screen on its own board and leaves the selection as it was.
void CloseUnit(GlideUnit *u) {
  RXP_glide_tex_changed();
  int previous = rxp_glide_selected_board;
  if (previous != u->board) RXP_prl_glide_select(u->board);
  grSstWinClose();
  u->open = 0;
  if (previous >= 0 && previous != u->board) RXP_prl_glide_select(previous);
}

GrColor_t PackedClearColor(void) {
  if (!prlGc) return 0x000000ff;
  const float *c = prlGc->a.colorbuf.clear_color;
  uint32_t r = (uint32_t)(c[0] * 255.0f), g = (uint32_t)(c[1] * 255.0f);
  uint32_t b = (uint32_t)(c[2] * 255.0f), a = (uint32_t)(c[3] * 255.0f);
  return (r << 24) | (g << 16) | (b << 8) | a;
}

void *UnitWindow(GlideUnit *u, int *color_buffers) {
  void *window = nullptr;
  *color_buffers = 2;
  if (!u->windowed) return nullptr;
  const char *use_active = PLAT_env_get("RX_ENV_PRL_MAIN_WINDOW");
  // The active window wins; headless there is none, and the main window
  // the toolkit named (or its supplier) is used instead.
  if (!use_active || use_active[0] == '1') window = GetActiveWindow();
  if (!window) window = main_window;
  if (!window && main_window_supplier) main_window_supplier(&window);
  const char *cb = PLAT_env_get("RX_ENV_COLOR_BUFFERS");
  if (u->width <= 800 && u->height <= 600 && u->memory_mb >= 4 && cb && atoi(cb) > 2) {
    printf("Varnel: requesting triple buffering\n");
    *color_buffers = 3;
  }
  return window;
}

// Context select: the unit's context, else the one bound there last, else a
// new one of its own.
int SelectContext(GlideUnit *u) {
  ForgetDeadContexts(u);
  GlContext *gc = u->context ? u->context : u->last_context;
  if (!gc) {
    RXP_prl_context_create(&gc);
    u->own_context = gc;
  }
  return RXP_prl_context_make_current(gc, u);
}

}  // namespace

void RXP_prl_glide_select(int board) {
  grSstSelect(board);
  rxp_glide_selected_board = board;
}

GlideContextState *RXP_prl_glide_context_state(GlContext *gc) {
  if (!gc->be_work[RXP_GLIDE_CONTEXT_WORK]) {
    gc->be_work[RXP_GLIDE_CONTEXT_WORK] = R_calloc(1, sizeof(GlideContextState));
    gc->be_work_cap[RXP_GLIDE_CONTEXT_WORK] = (int)sizeof(GlideContextState);
  }
  return (GlideContextState *)gc->be_work[RXP_GLIDE_CONTEXT_WORK];
}

int RXP_prl_unit_init(GlideUnit *u) {
  if (u->open) return 0;
  RXP_glide_tex_changed();
  RXP_prl_glide_select(u->board);

  int color_buffers;
  void *window = UnitWindow(u, &color_buffers);
  u->color_buffers = color_buffers;
  if (!grSstWinOpen(window, u->resolution_code, u->refresh_code, GR_COLORFORMAT_RGBA,
                    GR_ORIGIN_LOWER_LEFT, color_buffers, 1)) {
    fprintf(stderr, "RXP_prl_unit_init: grSstWinOpen failed!\n");
    fprintf(stderr, "    grSstWinOpen params: hWnd = 0x%lx, res = 0x%lx, ref = 0x%lx, ncbufs = %d\n",
            (unsigned long)(uintptr_t)window, (unsigned long)u->resolution_code,
            (unsigned long)u->refresh_code, color_buffers);
    exit(1);
  }

  if (!u->passthru_ready) RXP_prl_passthru_setup(u);
  if (!u->passthru_ignore) {
    RXP_prl_passthru_stamp(u);
    RXP_prl_set_passthru_state(u, 0);
  }

  u->width = (int)grSstScreenWidth();
  u->height = (int)grSstScreenHeight();

  if (rxp_glide_settings.mipmap_dither) grHints(GR_HINT_ALLOW_MIPMAP_DITHER, 1);
  if (rxp_glide_settings.gamma > 0.0f) grGammaCorrectionValue(rxp_glide_settings.gamma);
  grClipWindow(0, 0, (FxU32)u->width, (FxU32)u->height);
  grDepthBufferMode(GR_DEPTHBUFFER_WBUFFER);
  GrColor_t clear = PackedClearColor();
  for (int i = 0; i < color_buffers; i++) {
    if (i > 0) grBufferSwap(1);
    grBufferClear(clear, 255, 0xffff);
  }
  if (rxp_glide_settings.single_buffer) grRenderBuffer(GR_BUFFER_FRONTBUFFER);

  u->open = 1;
  u->texture_reload = 1;
  if (!rxp_glide_unit_current) {
    rxp_glide_unit_current = u;
  } else if (rxp_glide_unit_current != u) {
    RXP_prl_glide_select(rxp_glide_unit_current->board);
  }
  return 0;
}

int RXP_prl_context_make_current(GlContext *gc, GlideUnit *u) {
  if (gc && gc->magic != PRL_CONTEXT_MAGIC) {
    ReleaseCurrent();
    return -1;
  }
  if (!u) u = rxp_glide_unit_current ? rxp_glide_unit_current : RXP_prl_glide_unit(0);
  if (gc && gc == prlGc && RXP_prl_glide_context_state(gc)->unit == u) return 0;
  RXP_glide_tex_changed();
  ReleaseCurrent();
  if (!gc) return 0;
  GlideContextState *st = RXP_prl_glide_context_state(gc);
  if (!u) {
    // No board at all: the context is current for state calls, drawing
    // reaches nothing.
    prlGc = gc;
    return 0;
  }
  if (Bind(gc, u) != 0) return -1;
  prlGc = gc;

  if (u->last_context == gc && st->saved_unit == u) {
    // The board still holds this context's state.
  } else if (st->saved_unit == u) {
    grGlideSetState(&st->glide_state);
  } else {
    RXP_prl_context_init_hw();
  }

  if (u->texture_reload) {
    PrlTexUnit *tu = prl_cur_unit(gc);
    if (tu->bound_obj[PRL_BIND_2D]) {
      rxp_prl_tex_bind(GL_TEXTURE_2D, tu->bound_obj[PRL_BIND_2D]);
      if (tu->bound_obj[PRL_BIND_DETAIL])
        rxp_prl_tex_bind(GL_DETAIL_TEXTURE_2D_SGIS, tu->bound_obj[PRL_BIND_DETAIL]);
      u->texture_reload = 0;
    }
  }
  return 0;
}

// The core's own make-current (used when it switches contexts by itself,
// as texture deletion does) clears the current context and then asks the
// back end to bind the new one; the whole state is pushed after this.
int RXP_prl_device_bind(GlContext *gc) {
  if (!gc || gc->magic != PRL_CONTEXT_MAGIC) return -1;
  if (bound_context && !ContextAlive(bound_context)) bound_context = nullptr;
  if (bound_context && bound_context != gc) Release(bound_context);
  bound_context = nullptr;
  GlideContextState *st = RXP_prl_glide_context_state(gc);
  GlideUnit *u = st->unit ? st->unit : st->saved_unit;
  if (!u) u = rxp_glide_unit_current ? rxp_glide_unit_current : RXP_prl_glide_unit(0);
  if (!u) return 0;
  return Bind(gc, u);
}

// The library's start on Glide: the settings, the function-name table and
// the texture-object table with texture object 0 (the core's start-up), and
// the boards. 0, or -1 when no board answers.
[[gnu::noinline]] int rxp_prl_library_init_once(void) {
  RXL_prl_init_from_env();
  RXP_prl_library_startup();
  return RXP_prl_init_hw();
}

int RXI_prl_init(void) {
  if (rxp_prl_library_init_once() != 0) {
    // No board: no context and no bindings; GL calls find no current
    // context and do nothing, and every unit call fails.
    prlGc = nullptr;
    bound_context = nullptr;
    return -1;
  }
  for (int i = 0; i < rxp_glide_unit_count; i++) {
    GlContext *gc = nullptr;
    RXP_prl_context_create(&gc);
    RXP_prl_glide_context_state(gc);
    rxp_glide_units[i].context = gc;
  }
  // Current, but not bound to a unit: the first unit selection binds it.
  prlGc = rxp_glide_units[0].context;
  bound_context = nullptr;
  glBindTexture(GL_TEXTURE_2D, 0);
  glBindTexture(GL_DETAIL_TEXTURE_2D_SGIS, 1);
  return 0;
}

int RXI_prl_shutdown(void) { return 0; }

int RXI_prl_init_unit(int unit) {
  GlideUnit *u = RXP_prl_glide_unit(unit);
  if (!u) return -1;
  if (RXP_prl_unit_init(u) != 0) return -1;
  return SelectContext(u);
}

int RXI_prl_set_unit(int unit) {
  GlideUnit *u = RXP_prl_glide_unit(unit);
  if (!u) return -1;
  if (!u->open && RXI_prl_init_unit(unit) != 0) return -1;
  if (rxp_glide_unit_current != u) {
    rxp_glide_unit_current = u;
    RXP_prl_glide_select(u->board);
  }
  return SelectContext(u);
}

int RXI_prl_inq_fbf_count(int *count) {
  if (count) *count = rxp_glide_unit_count;
  return 0;
}

int RXI_prl_fbf_set_refresh(int unit, int hertz) {
  GlideUnit *u = RXP_prl_glide_unit(unit);
  if (!u) return -1;
  const GlideRefreshRow *row = RXP_prl_refresh_lookup(hertz);
  int changed = row->code != u->refresh_code;
  u->refresh_hz = row->hz;
  u->refresh_code = row->code;
  if (u->open && changed) CloseUnit(u);
  return 0;
}

int RXI_prl_fbf_inq_refresh(int unit, int *hertz) {
  GlideUnit *u = RXP_prl_glide_unit(unit);
  if (hertz) *hertz = u ? u->refresh_hz : -1;
  return u ? 0 : -1;
}

int RXI_prl_fbf_set_resolution(int unit, int width, int height) {
  GlideUnit *u = RXP_prl_glide_unit(unit);
  if (!u) return -1;
  if (width > u->max_width || height > u->max_height) return -1;
  const GlideResolutionRow *row = RXP_prl_resolution_lookup(width, height);
  int changed = row->code != u->resolution_code;
  u->width = row->width;
  u->height = row->height;
  u->resolution_code = row->code;
  if (u->open && changed) CloseUnit(u);
  return 0;
}

int RXI_prl_fbf_inq_resolution(int unit, int *width, int *height) {
  GlideUnit *u = RXP_prl_glide_unit(unit);
  if (width) *width = u ? u->width : -1;
  if (height) *height = u ? u->height : -1;
  return u ? 0 : -1;
}

int RXI_prl_set_main_window(void *window) {
  main_window = window;
  return 0;
}

int RXI_prl_set_main_window_callback(RXI_prl_window_supplier callback) {
  main_window_supplier = callback;
  return 0;
}
