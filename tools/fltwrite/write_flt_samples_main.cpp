// Writes the OpenFlight writer's sample models into a directory: the model
// of every record kind and the part it references, and a small grid. The
// fuzzing seeds of the loader are made with it.

#include <cstdio>
#include <string>

#include "fltw_public.h"

int main(int argc, char **argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: %s <directory>\n", argv[0]);
    return 2;
  }
  std::string dir = argv[1];
  struct Out {
    const char *file;
    FLTW_Model model;
  };
  const Out outs[] = {
      {"every.flt", fltw_sample_every_kind(false)},
      {"every_osg.flt", fltw_sample_every_kind(true)},
      {"part.flt", fltw_sample_part()},
      {"grid.flt", fltw_sample_grid(4)},
  };
  for (const Out &o : outs) {
    std::string error;
    if (fltw_write_file(&o.model, (dir + "/" + o.file).c_str(), &error) != 0) {
      fprintf(stderr, "%s\n", error.c_str());
      return 1;
    }
  }
  return 0;
}
