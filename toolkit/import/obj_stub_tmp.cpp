/*
 * Fails every import with -1, ignoring its arguments; reset does nothing.
 */
#include "obj_public.h"
int RXI_imp_import_obj(RX_ImportRequest *, RX_ImportStatus *) { return -1; }
void RXI_imp_obj_reset() {}
