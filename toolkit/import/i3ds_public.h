// The 3D Studio importer: ".3ds" files and their scrambled form ".3ds_e",
// called by the importer registry.
#pragma once

#include "rx_public.h"

int RXI_imp_import_3ds(RX_ImportRequest *request, RX_ImportStatus *status);
