// The steps that the system sequences run in the toolkit's other modules
// (frame buffers, window and keys, scenes, fonts, materials, lights, object
// definitions and instances, cameras, surfaces, textures, fog, paths,
// channels, trails) and in the OpenFlight loader. Each is declared here under
// its own name; its module defines it. The GL back end's entries (start-up,
// shutdown, board units) come from the back end's own header.
#pragma once

#include "glide_public.h"

// Init steps.
int RXI_fbf_init();
int RXI_win_init();
int RXI_scn_init();
int RXI_fnt_init();
int tam_init_tst_controls();
int RXI_mtl_init();
int RXI_lsr_init();
int RXI_obd_init();
int RXI_cam_init();
int RXI_kbd_init();
int RXI_geo_init();
int RXI_txr_init();
int RXI_fog_init();

// Post-init.
void *RXI_obd_inq_open(int flag);
int RXI_fnt_ensure_default();
int RX_txr_define_all();
int RXL_chn_lid_open();

// Frame steps.
int RXI_kbd_poll();
int RXI_fog_frame();
int RXI_obi_frame_callbacks();
int RXI_pat_frame();
int RXI_cam_frame();
int RXI_chn_frame_callbacks();
int RXI_trl_frame();
int RXI_chn_frame();

// Shutdown steps.
int RXI_mgl_exit();
int RXI_pat_free_all();
int RXI_geo_free_all();
int RXI_gec_free_all();
int RXI_obd_free_all();
int RXI_scn_free_all();
int RXI_cam_free_all();
int RXI_kbd_exit();
int RXI_lsr_exit();
int RXI_fnt_free_all();
int RX_mtl_free_all();
int RX_txr_free_all();
int RXI_chn_free_all();
int RXP_chn_lid_win_close();
int RXI_fbf_free_all();
int RXI_fog_free_all();

// System switches.
int RX_fog_set_state_system(int on);
int RX_fog_inq_state_system(int *on);
int RX_txr_set_state_system(int on);
int RX_txr_inq_state_system(int *on);

// Keys: the key table and the raw key hook.
int RX_kbd_dispatch(int key);
int RX_kbd_call_hook(int code, int value);

// The current frame buffer's unit, made current (0 while none exists).
int RXI_fbf_make_current();
