// The game program's GL back end on Glide: the entries the scene toolkit
// calls besides the OpenGL interface (start-up, board units, resolution and
// refresh, buffer swap, the pass-through switch, the main window) and the
// entry-name lookup through which the toolkit finds them.
#pragma once

// Library start-up: one context per Glide board, the first made current,
// default textures bound. 0, or -1 when no board could be started.
int RXI_prl_init(void);
int RXI_prl_shutdown(void);

int RXI_prl_init_unit(int unit);
int RXI_prl_set_unit(int unit);
int RXI_prl_inq_fbf_count(int *count);

int RXI_prl_fbf_set_refresh(int unit, int hertz);
int RXI_prl_fbf_inq_refresh(int unit, int *hertz);
int RXI_prl_fbf_set_resolution(int unit, int width, int height);
int RXI_prl_fbf_inq_resolution(int unit, int *width, int *height);

// The window a windowed board opens on when no window is active, and the
// supplier called (with a pointer to fill) when there is none at all.
typedef void (*RXI_prl_window_supplier)(void **window);
int RXI_prl_set_main_window(void *window);
int RXI_prl_set_main_window_callback(RXI_prl_window_supplier callback);

void RXI_prl_swap_buffers(int a, int b);
int prlSwapIntervalSet(int interval);
int RXI_prl_set_passthru_mode(int on);

// The toolkit's list walk and replay: the record at an offset of a list,
// the offset of the record after it (0 or -1 as the list inquiries of the
// library), and the replay of a list (always 0).
int RXK_prl_inq_list_pointer(unsigned list, int offset, void **record);
int RXK_prl_inq_list_offset(unsigned list, int offset, int *next);
int RXI_prl_call_list(unsigned list);

// Entries of the texture manager that the toolkit finds by name.
int RXI_prl_txr_set_state_system(int on);
int RXI_prl_glide_3df_import(void *request, void *result);
int RXI_prl_glide_3df_free_info(void *info);

// Entry lookup by exact name; null when the name is not an entry.
typedef void (*RXI_prl_proc)(void);
extern "C" RXI_prl_proc wglGetProcAddress(const char *name);
