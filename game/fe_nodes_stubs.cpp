// The leave callback of the play rows, which hand over through their own
// frames.

#include "fe_nodes_local.h"

int NodeLeaveNothing() { return 0; }
