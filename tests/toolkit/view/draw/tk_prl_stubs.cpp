// The Glide back end's texture entries for toolkit test programs that link
// the GL core without the Glide back end. Weak: a test's own definition wins.

__attribute__((weak)) int RXI_prl_txr_set_state_system(int) { return 0; }
__attribute__((weak)) int RXI_prl_glide_3df_free_info(void *) { return 0; }
