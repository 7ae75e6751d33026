// The link seam every toolkit test program supplies: the application
// callbacks, and the Glide back end's entries the toolkit calls that the
// recording back end does not have, answered as by a GL without a device.

#include "image_public.h"

int ParseCommandLine(int, char **) { return 0; }
int UserInit() { return 0; }
int AppFrame() { return 0; }
int UserShutdown() { return 0; }
int RawKeyCallback(int, int) { return 0; }
int RXI_prl_shutdown() { return 0; }
int RXI_prl_inq_fbf_count(int *count) {
  if (count) *count = 1;
  return 0;
}
int RXI_prl_set_unit(int) { return 0; }
int RXI_prl_glide_3df_import(void *, void *result) {
  if (RX_Image *image = static_cast<RX_Image *>(result)) image->status = -1;
  return -1;
}
int RXI_prl_txr_set_state_system(int) { return 0; }
int RXI_prl_glide_3df_free_info(void *) { return 0; }
