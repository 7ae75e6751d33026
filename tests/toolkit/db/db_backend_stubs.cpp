// The Glide back end's texture entries that the toolkit's view modules
// call: the database tests draw nothing, so they do nothing.

int RXI_prl_txr_set_state_system(int) { return 0; }
int RXI_prl_glide_3df_free_info(void *) { return 0; }
