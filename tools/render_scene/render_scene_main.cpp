// krv_render_scene: renders a GL call trace through the GL library, its
// Glide back end and the software Glide board into a PNG.
//
//   krv_render_scene scene.txt out.png
//
// The board is a Voodoo2 at 640x480 with the texture state system on, as
// the game runs it; the picture is the back buffer after the last call.

#include <cstdio>
#include <string>

#include "glide_local.h"
#include "glide_testhooks.h"
#include "gltrace_public.h"
#include "plat_public.h"
#include "prl_local.h"

namespace {

int Fail(const char *what, const std::string &detail) {
  fprintf(stderr, "krv_render_scene: %s%s%s\n", what, detail.empty() ? "" : ": ", detail.c_str());
  return 1;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: krv_render_scene scene.txt out.png\n");
    return 2;
  }
  GLT_Trace trace;
  std::string error;
  if (gltrace_parse_file(argv[1], &trace, &error) != 0) return Fail("cannot read the scene", error);

  // Headless: the picture goes to the file, not to a window.
  PLAT_env_set("KROVANE_DISPLAY", "0");
  if (RXI_prl_init() != 0) return Fail("no Glide board", "");
  if (RXI_prl_fbf_set_resolution(0, 640, 480) != 0 || RXI_prl_init_unit(0) != 0)
    return Fail("cannot open the board at 640x480", "");
  RXI_prl_txr_set_state_system(1);
  GLT_Glu glu;
  glu.build_2d_mipmaps = gluBuild2DMipmaps;
  glu.scale_image = gluScaleImage;
  glu.error_string = gluErrorString;
  gltrace_set_glu(&glu);

  std::string output;
  int rc = gltrace_run(&trace, &output, &error);
  fputs(output.c_str(), stdout);
  if (rc != 0) return Fail("the scene stopped", error);
  if (KRV_glide_write_png(0, GR_BUFFER_BACKBUFFER, argv[2]) != 0)
    return Fail("cannot write", argv[2]);
  RXP_prl_library_shutdown();
  return 0;
}
