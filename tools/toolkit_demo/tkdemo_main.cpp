// krv_toolkit_demo: the reference workload as toolkit objects - a lit,
// textured terrain of about 18,000 triangles, a ring of 64 instances of one
// cube definition, a light source, a fog and a camera circling the ring -
// in a 640 x 480 channel, run by the toolkit's main loop until Escape or the
// window's close button. Every call of the raw key hook and of the key
// table is printed with the frame it came in, so that a scripted run
// (KROVANE_INPUT_SCRIPT) can be checked line by line. Space stops and starts
// the camera. Nothing is read from files: the texture is made in memory.

#include <GL/gl.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "plat_public.h"
#include "rx_draw_public.h"
#include "rx_public.h"
#include "rx_sys_local.h"
#include "tkdemo_scene.h"

namespace {

struct TkDemo {
  TKD_Objects scene;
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

void place_camera() { TKD_place_camera(&demo.scene, demo.angle); }

}  // namespace

int ParseCommandLine(int, char **) { return 0; }

int UserInit() {
  const char *max = PLAT_env_get("KROVANE_MAX_FRAMES");
  demo.max_frames = max ? std::atoi(max) : 0;
  if (TKD_build(&demo.scene) != 0) return -1;

  // Every character reaches the key table's printer; Escape still ends.
  for (int code = 0; code < 256; code++) RX_kbd_set_callback(code, print_key);
  place_camera();
  std::printf("frame %d: toolkit demo ready\n", frame_now());
  return 0;
}

int AppFrame() {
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
  return rc;
}
