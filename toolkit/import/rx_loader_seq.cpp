// The importer entries of the Wavefront and 3D Studio readers. The readers
// are completed elsewhere; until then an import of their formats fails with
// a message, never a made-up result.

#include <cstddef>
#include <cstdio>

#include "r_public.h"
#include "rx_public.h"
#include "rx_seq_local.h"

namespace {

int rxp_loader_missing(const char *who, RX_ImportRequest *request, RX_ImportStatus *status) {
  if (status && size_t(status->size) >= offsetof(RX_ImportStatus, definition) + sizeof(void *)) {
    status->definition = nullptr;
  }
  R_msg_print(stderr, R_MSG_SEV_ERROR, 0, "%s: reader not available: %s\n", who,
              request && request->file ? request->file : "");
  if (status && size_t(status->size) >= offsetof(RX_ImportStatus, result) + sizeof(int32_t)) {
    status->result = -1;
  }
  return -1;
}

}  // namespace

int RXI_imp_import_obj(RX_ImportRequest *request, RX_ImportStatus *status) {
  return rxp_loader_missing("RXI_imp_import_obj", request, status);
}

int RXI_imp_import_3ds(RX_ImportRequest *request, RX_ImportStatus *status) {
  return rxp_loader_missing("RXI_imp_import_3ds", request, status);
}
