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
#include <vector>

#include "plat_public.h"
#include "prismel_ext.h"
#include "rx_db_public.h"
#include "rx_draw_public.h"
#include "rx_lsr_public.h"
#include "rx_public.h"
#include "rx_sys_local.h"
#include "tkdemo_scene.h"

namespace {

struct TkDemo {
  RX_FBF *fbf;
  RX_CHN *chn;
  RX_CAM *cam;
  RX_SCN *scn;
  RX_Lsr *sun;
  RX_Fog *haze;
  RX_OBD *terrain_def, *cube_def;
  GLuint texture;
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
  float pos[3], ang[3];
  TKD_camera_at(demo.angle, pos, ang);
  RX_cam_set_item(demo.cam, 0, pos, ang);
}

}  // namespace

int ParseCommandLine(int, char **) { return 0; }

int UserInit() {
  const char *max = PLAT_env_get("KROVANE_MAX_FRAMES");
  demo.max_frames = max ? std::atoi(max) : 0;
  RX_fbf_create(&demo.fbf);
  RX_fbf_set_resolution(demo.fbf, TKD_WIDTH, TKD_HEIGHT);
  RX_scn_create(&demo.scn);
  RX_chn_create(&demo.chn);
  RX_chn_set_name(demo.chn, "Toolkit demo");
  RX_chn_set_near_clip(demo.chn, TKD_NEAR);
  RX_chn_set_far_clip(demo.chn, TKD_FAR);
  RX_cam_create(&demo.cam);
  RX_cam_set_name(demo.cam, "CIRCLER");
  RX_chn_set_camera(demo.chn, demo.cam);
  RX_chn_set_scene(demo.chn, demo.scn);
  RX_fbf_attach_channel(demo.fbf, demo.chn);

  RX_lsr_create(&demo.sun);
  RX_lsr_set_name(demo.sun, "SUN");
  RX_lsr_set_direction(demo.sun, TKD_SUN_DIRECTION);
  RX_lsr_set_state(demo.sun, 1);
  RX_scn_add_light(demo.scn, demo.sun);
  RX_fog_create(&demo.haze);
  RX_fog_set_name(demo.haze, "HAZE");
  RX_fog_set_mode(demo.haze, 0);
  RX_fog_set_start(demo.haze, TKD_FOG_START);
  RX_fog_set_end(demo.haze, TKD_FOG_END);
  RX_fog_set_color(demo.haze, TKD_FOG_COLOR);
  RX_fog_set_state(demo.haze, 1);
  RX_scn_set_fog(demo.scn, demo.haze);

  // The texture object exists once the frame buffer's unit is open.
  demo.texture = TKD_make_texture();

  RX_obd_create(&demo.terrain_def);
  RX_obd_set_name(demo.terrain_def, "TERRAIN");
  TKD_emit_terrain(demo.texture);
  RX_obd_close(demo.terrain_def);
  RX_OBI *terrain = nullptr;
  RX_obi_instance(demo.terrain_def, &terrain);
  RX_obi_set_name(terrain, "terrain");
  RX_obi_set_bound(terrain, TKD_TERRAIN_BOX);
  RX_scn_add_object(demo.scn, terrain);

  RX_obd_create(&demo.cube_def);
  RX_obd_set_name(demo.cube_def, "CUBE");
  TKD_emit_cube();
  RX_obd_close(demo.cube_def);
  for (int k = 0; k < TKD_CUBES; k++) {
    RX_OBI *cube = nullptr;
    RX_obi_instance(demo.cube_def, &cube);
    float at[3];
    TKD_cube_at(k, at);
    RX_obi_set_position(cube, at[0], at[1], at[2]);
    RX_obi_set_bound(cube, TKD_CUBE_BOX);
    RX_scn_add_object(demo.scn, cube);
  }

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
