// Call counters of the function-name table and the reporting of functions
// the library does not implement: each reports itself once, and every call
// leaves GL_INVALID_OPERATION for glGetError.

#include "prl_local.h"

namespace {
int prl_func_counters[PRL_FUNC_COUNT];
}

int RXP_prl_func_tab_check() {
  for (int i = 1; i < PRL_FUNC_COUNT; i++)
    if (prl_func_tab[i].id <= prl_func_tab[i - 1].id) return i;
  return -1;
}

void RXP_prl_func_tab_init() {
  memset(prl_func_counters, 0, sizeof prl_func_counters);
  if (RXP_prl_func_tab_check() >= 0)
    fprintf(stderr, "RXP_prl_func_tab_init: table entries out of order\n");
}

extern "C" void prlFunctionNotImplemented(int index) {
  char number[16];
  const char *name;
  int old;
  if (index >= 0 && index < PRL_FUNC_COUNT) {
    name = prl_func_tab[index].name;
    old = prl_func_counters[index]++;
  } else {
    snprintf(number, sizeof number, "%d", index);
    name = number;
    old = 0;
  }
  if (old <= 0 && prl_verbosity > 0)
    fprintf(stderr, "Unimplemented function called one or more times: %s\n", name);
  RXP_prl_set_gl_error_quiet_fl(prlGc, GL_INVALID_OPERATION, "prlfdat", 100);
}

extern "C" void prlFunctionNotImplementedOK(int index) { (void)index; }
