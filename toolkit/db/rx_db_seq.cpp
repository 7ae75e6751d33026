// Geometry surfaces: what the system sequences use from them (start-up and
// freeing at shutdown). The surface module is completed elsewhere; until it
// makes records, its list stays empty.

#include "rx_public.h"
#include "rx_seq_local.h"

int RXI_geo_init() { return 0; }
int RXI_geo_free_all() { return 0; }
