// Object definitions and instances, scenes, surfaces, paths and spatial
// logic: what the system sequences and the importer registry use from each
// (start-up, the per-frame instance callbacks and path pass, freeing at
// shutdown, the open-definition inquiry and the ".spl" importer). Those
// modules are completed elsewhere; until they make records, their lists stay
// empty and their passes visit nothing.

#include <cstdio>

#include "r_public.h"
#include "rx_public.h"
#include "rx_seq_local.h"

int RXI_scn_init() { return 0; }
int RXI_scn_free_all() { return 0; }

int RXI_obd_init() { return 0; }
void *RXI_obd_inq_open(int) { return nullptr; }
int RXI_obi_frame_callbacks() { return 0; }
int RXI_obd_free_all() { return 0; }

int RXI_geo_init() { return 0; }
int RXI_geo_free_all() { return 0; }

int RXI_pat_frame() { return 0; }
int RXI_pat_free_all() { return 0; }

// Spatial logic files are not read by this build yet: the request fails.
int RXI_spl_import(RX_ImportRequest *request, RX_ImportStatus *status) {
  R_msg_print(stderr, R_MSG_SEV_ERROR, 0, "RXI_spl_import: spatial logic files not supported: %s\n",
              request && request->file ? request->file : "");
  if (status && status->size >= int32_t(sizeof(int32_t) * 2)) status->result = -1;
  return -1;
}

// Marks a definition as managed by spatial logic; definitions are made by
// the object-definition module, so a null definition is refused.
int RXI_obd_set_spl_managed(void *definition) { return definition ? 0 : -1; }

int RX_spl_create_from_obd(void *, const char *file) {
  R_msg_print(stderr, R_MSG_SEV_ERROR, 0,
              "RX_spl_create_from_obd: spatial logic not supported: %s\n", file ? file : "");
  return -1;
}
