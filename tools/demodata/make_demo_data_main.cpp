// krv_make_demo_data DIR
// Writes the demo data tree under DIR; run the game with DIR/run as the
// working directory.

#include <cstdio>

#include "dd_public.h"

int main(int argc, char **argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: krv_make_demo_data DIR\n");
    return 2;
  }
  if (DD_write_tree(argv[1]) != 0) return 1;
  std::printf("krv_make_demo_data: wrote %s/junk; run the game in %s/run\n", argv[1], argv[1]);
  return 0;
}
