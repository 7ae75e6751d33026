// The project's own random generator: the classic linear congruential
// generator with 15-bit output, seedable and identical on every host.

#include "plat_public.h"

namespace {
uint32_t rand_state = 1;
}

void PLAT_srand(uint32_t seed) { rand_state = seed; }

int PLAT_rand() {
  rand_state = rand_state * 214013u + 2531011u;
  return int((rand_state >> 16) & 0x7fffu);
}
