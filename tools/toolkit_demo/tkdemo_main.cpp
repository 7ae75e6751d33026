// krv_toolkit_demo: the reference workload as toolkit objects - a lit,
// textured terrain of about 18,000 triangles, a ring of 64 instances of one
// cube definition, a light source, a fog and a camera circling the ring -
// in a 640 x 480 channel, run by the toolkit's main loop until Escape or the
// window's close button. Every call of the raw key hook and of the key
// table is printed with the frame it came in, so that a scripted run
// (KROVANE_INPUT_SCRIPT) can be checked line by line. Space stops and starts
// the camera. A smoke, an explosion sprite and a trail behind a flying cube
// play over the scene unless the command line says --no-effects (the scene
// then matches the plain GL drawing of it). Nothing is read from files: the
// textures are made in memory.

#include <GL/gl.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "plat_public.h"
#include "rx_draw_public.h"
#include "rx_public.h"
#include "rx_sys_local.h"
#include "tkdemo_scene.h"

namespace {

struct TkDemo {
  TKD_Objects scene;
  TKD_Effects effects;
  int no_effects;  // --no-effects
  int failed;  // the scene could not be made: the run ends with status 1
  int still;     // the camera stopped (Space)
  float angle;   // the camera's place on its circle
  int max_frames;
};

TkDemo demo;

int frame_now() { return PLAT_frame_count(); }

int print_key(int code) {
  std::printf("frame %d: key table %d\n", frame_now(), code);
  if (code == ' ') demo.still = !demo.still;
  if (code == 27) RXI_sys_request_exit();  // the table's default for Escape, kept
  return 0;
}

void place_camera() {
  TKD_place_camera(&demo.scene, demo.angle);
  TKD_move_effects(&demo.effects, frame_now(), demo.angle);
}

}  // namespace

int ParseCommandLine(int argc, char **argv) {
  for (int i = 1; i < argc; i++) {
    if (std::strcmp(argv[i], "--no-effects") == 0) {
      demo.no_effects = 1;
    } else {
      // Nothing is open yet: the toolkit would run on without its scene.
      std::fprintf(stderr, "toolkit demo: unknown argument %s (known: --no-effects)\n", argv[i]);
      std::exit(2);
    }
  }
  return 0;
}

int UserInit() {
  const char *max = PLAT_env_get("KROVANE_MAX_FRAMES");
  demo.max_frames = max ? std::atoi(max) : 0;
  // The toolkit goes on after a failed init: end the run instead.
  if (TKD_build(&demo.scene) != 0) {
    std::fprintf(stderr, "toolkit demo: the scene could not be made\n");
    demo.failed = 1;
  } else if (!demo.no_effects && TKD_add_effects(&demo.scene, &demo.effects) != 0) {
    std::fprintf(stderr, "toolkit demo: the effects could not be made\n");
    demo.failed = 1;
  }
  if (demo.failed) {
    RXI_sys_request_exit();
    return -1;
  }

  // Every character reaches the key table's printer; Escape still ends.
  for (int code = 0; code < 256; code++) RX_kbd_set_callback(code, print_key);
  place_camera();
  std::printf("frame %d: toolkit demo ready\n", frame_now());
  return 0;
}

int AppFrame() {
  if (demo.failed) return 0;
  if (!demo.still) demo.angle += TKD_CAMERA_STEP;
  place_camera();
  if (demo.max_frames > 0 && frame_now() >= demo.max_frames) RXI_sys_request_exit();
  return 0;
}

int UserShutdown() {
  std::printf("frame %d: shutdown\n", frame_now());
  std::fflush(stdout);
  return 0;
}

int RawKeyCallback(int code, int value) {
  std::printf("frame %d: hook %d %d\n", frame_now(), code, value);
  return 0;
}

int main(int argc, char **argv) {
  int rc = RX_sys_main_loop(argc, argv);
  std::fflush(stdout);
  return demo.failed && rc == 0 ? 1 : rc;
}
