// The Wavefront importer: ".obj" models and the ".mtl" material libraries
// they name, called by the importer registry.
#pragma once

#include "rx_public.h"

int RXI_imp_import_obj(RX_ImportRequest *request, RX_ImportStatus *status);
int RXI_imp_read_obj(RX_ImportRequest *request, RX_ImportStatus *status);
void RXI_imp_read_mtl(const char *library);
// Forgets the materials, textures and libraries kept between imports (tests
// and a toolkit restart). Toolkit materials and textures made stay theirs.
void RXI_imp_obj_reset();
