// Buffer swap and the pass-through switch.
//
// A pass-through board sits between the desktop card and the monitor and
// shows either the desktop or its own 3D output. Switching too often upsets
// the boards, so switches are kept half a second apart, and the 3D output is
// asserted again on the first swaps after it was requested. Every wait here
// runs on the platform clock and has a bound, so a stopped or fake clock
// cannot hang the program.

#include "glide_local.h"

#include <cstdio>

#include "plat_public.h"
#include "prl_local.h"
#include "prl_trace.h"

namespace {

constexpr double passthru_spacing = 0.5;  // seconds between two switches
constexpr double pending_wait_limit = 1.0;  // seconds a swap waits for the board
constexpr int pending_wait_polls = 100000;

int EnvOn(const char *name) {
  const char *v = PLAT_env_get(name);
  return v && v[0] != '0';
}

// A unit's request for a state, as the focus switch asks it.
int PassthruRequest(GlideUnit *u, int state) {
  if (u->passthru_ready && u->passthru_ignore) {
    u->passthru_countdown = 0;
    return 1;
  }
  u->passthru_mode = state;
  RXP_prl_set_passthru_state(u, state);
  u->passthru_countdown = state == 1 ? 2 : 0;
  return state;
}

}  // namespace

double RXP_prl_glide_now(void) { return PLAT_clock_seconds(); }

void RXP_prl_passthru_wait(GlideUnit *u) {
  const double start = RXP_prl_glide_now();
  for (int n = 0; n < 1000; n++) {
    double now = RXP_prl_glide_now();
    double due = u->passthru_time + passthru_spacing;
    // A stamp from the future (the clock was reset) waits no longer than
    // one spacing from the start of the wait.
    if (due > start + passthru_spacing) due = start + passthru_spacing;
    if (now > due) return;
    double ms = (due - now) * 1000.0 + 1.0;
    PLAT_clock_sleep_ms((uint32_t)ms);
  }
}

void RXP_prl_passthru_stamp(GlideUnit *u) { u->passthru_time = RXP_prl_glide_now(); }

void RXP_prl_passthru_setup(GlideUnit *u) {
  if (u->windowed) {
    u->passthru_ignore = 1;
  } else {
    const char *dual = PLAT_env_get("RX_ENV_SST_DUALHEAD");
    if (!dual) dual = PLAT_env_get("SST_DUALHEAD");
    if (!dual) dual = PLAT_env_get("SSTV2_DUALHEAD");
    int ignore;
    if (dual && dual[0] != '0') {
      // The Glide driver reads these itself: with two heads the desktop card
      // keeps its own monitor and nothing is switched.
      PLAT_env_set("SST_DUALHEAD", "1");
      PLAT_env_set("SSTV2_DUALHEAD", "1");
      ignore = 1;
    } else {
      ignore = EnvOn("RX_ENV_PASSTHRU_IGNORE");
    }
    if (ignore) {
      u->passthru_ignore = 1;
      RXP_prl_passthru_wait(u);
      grSstControl(GR_CONTROL_ACTIVATE);
      RXP_prl_passthru_stamp(u);
    } else {
      u->passthru_ignore = 0;
    }
    u->passthru_countdown = 2;
    u->passthru_mode = 1;
  }
  u->passthru_ready = 1;
}

void RXP_prl_set_passthru_state(GlideUnit *u, int state) {
  if (!u) return;
  if (u->passthru_ready && u->passthru_ignore) return;
  RXP_prl_passthru_wait(u);
  FxU32 code = GR_CONTROL_DEACTIVATE;
  if (state == 1) {
    code = GR_CONTROL_ACTIVATE;
  } else if (state != 0) {
    fprintf(stderr, "RXP_prl_set_passthru_state: invalid parameter\n");
  }
  if (!grSstControl(code))
    fprintf(stderr, "RXP_prl_set_passthru_state: grSstControl failed in pass-through switch\n");
  RXP_prl_passthru_stamp(u);
}

int RXI_prl_set_passthru_mode(int on) {
  const int state = on ? 0 : 1;
  const int previous = rxp_glide_selected_board;
  int result = 0;
  // Each unit's switch goes to its own board.
  for (int i = 0; i < rxp_glide_unit_count; i++) {
    GlideUnit *u = &rxp_glide_units[i];
    if (rxp_glide_selected_board != u->board) RXP_prl_glide_select(u->board);
    result = PassthruRequest(u, state);
  }
  if (previous >= 0 && rxp_glide_selected_board != previous) RXP_prl_glide_select(previous);
  return result;
}

int prlSwapIntervalSet(int interval) {
  rxp_glide_swap_interval = interval;
  return 0;
}

void RXI_prl_swap_buffers(int a, int b) {
  (void)a;
  (void)b;
  // The frame limiter: wait until the board has shown enough of the swaps
  // before, sleeping on the clock a millisecond at a time (a refresh period
  // is 8 ms or more) rather than spinning, which took a core from the game.
  const double start = RXP_prl_glide_now();
  for (int n = 0; grBufferNumPending() > rxp_glide_pending_limit; n++) {
    if (n >= pending_wait_polls || RXP_prl_glide_now() - start > pending_wait_limit) break;
    PLAT_clock_sleep_ms(1);
  }
  prl_trace_frame_end();
  if (!rxp_glide_settings.single_buffer) grBufferSwap(rxp_glide_swap_interval);

  GlideUnit *u = rxp_glide_unit_current;
  if (u && u->passthru_countdown > 0) {
    if (u->passthru_mode == 1) {
      if (RXP_prl_glide_now() - u->passthru_time > passthru_spacing) {
        RXP_prl_set_passthru_state(u, 1);
        u->passthru_countdown--;
      }
    } else {
      u->passthru_countdown = 0;
    }
  }
}

// The core's form of the swap operation.
int RXI_prl_swap_buffers() {
  RXI_prl_swap_buffers(0, 0);
  return 0;
}
