// krv_make_film: one of the start-up films' pictures, drawn by the game's
// renderer (the toolkit, the GL library and the Glide board): a level's
// generated world as the game imports it, its texture banks, the sun and a
// haze, and a camera flying across the world's box, low over its middle,
// with a title that fades in and out. Run in the level's directory of the
// data tree (the imports' files are named as the level names them); every
// frame goes to KROVANE_FRAME_DUMP as the game's frames do.
//   krv_make_film --frames N --title TEXT [--bank FILE]... --import COMMAND
//                 [--import COMMAND]... [--sky R,G,B] [--subtitle TEXT]
// The first import is the world the flight goes over. It prints
// "krv_make_film: frames F to L", the dump numbers of the film's frames
// (the board's start-up frames come before them). Status 0 once the
// frames are drawn; 1 when a bank or the world cannot be loaded; 2 on a
// bad command line.

#include <GL/gl.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "film_title.h"
#include "g_t97.h"
#include "plat_public.h"
#include "rx_db_public.h"
#include "rx_draw_public.h"
#include "rx_lsr_public.h"
#include "rx_public.h"
#include "rx_sys_local.h"
#include "rx_txr_public.h"

int DebugPrints;  // the bank reader's trace, off

namespace {

struct Film {
  int frames = 0;
  std::string title, subtitle;
  std::vector<std::string> banks, imports;
  float sky[4] = {0.45f, 0.58f, 0.78f, 1.0f};
  RX_FBF *fbf = nullptr;
  RX_CHN *chn = nullptr;
  RX_CAM *cam = nullptr;
  RX_SCN *scn = nullptr;
  RX_Lsr *sun = nullptr;
  RX_Fog *haze = nullptr;
  float box[6] = {-100, 100, -10, 10, -100, 100};  // the world's: x, y (up), z ranges
  int drawn = 0;    // frames placed so far
  int current = 0;  // the frame being drawn
  int failed = 0;
};

Film film;

void usage(const char *why) {
  std::fprintf(stderr,
               "krv_make_film: %s\nusage: krv_make_film --frames N --title TEXT [--subtitle TEXT] "
               "[--bank FILE]... --import COMMAND... [--sky R,G,B]\n",
               why);
  std::exit(2);
}

// The camera at t (0..1): across the world's box along its longer side,
// a third of the way in from each end, at a height over the box's top
// that sees the ground ahead, looking forward and down, with a slow turn.
void flm_place_camera(float t) {
  const float *b = film.box;
  float sx = b[1] - b[0], sz = b[5] - b[4];
  float cx = (b[0] + b[1]) / 2, cz = (b[4] + b[5]) / 2;
  float span = sx > sz ? sx : sz;
  float along = (t - 0.5f) * span * 0.45f;
  float side = std::sin(t * 3.1415927f) * span * 0.08f;
  float pos[3], ang[3];
  pos[1] = b[3] + span * 0.05f + 2.0f;
  float heading_base;
  if (sx >= sz) {  // along x: heading -pi/2 faces +x
    pos[0] = cx + along;
    pos[2] = cz + side;
    heading_base = -1.5707963f;
  } else {  // along z: heading pi faces +z
    pos[0] = cx + side;
    pos[2] = cz + along;
    heading_base = 3.1415927f;
  }
  ang[0] = -0.30f;                                      // pitch: nose down
  ang[1] = heading_base + 0.35f * std::cos(t * 3.1415927f);  // a slow turn
  ang[2] = 0.06f * std::sin(t * 6.2831853f);           // a slight bank
  RX_cam_set_item(film.cam, 0, pos, ang);
}

// Fades: in over the first fifth, out over the last fifth.
float flm_fade(float t) {
  float a = t < 0.2f ? t / 0.2f : (t > 0.8f ? (1.0f - t) / 0.2f : 1.0f);
  return a < 0.0f ? 0.0f : (a > 1.0f ? 1.0f : a);
}

int flm_post_draw(RX_CHN *, void *) {
  float t = film.frames > 1 ? float(film.current) / float(film.frames - 1) : 0.0f;
  static const float gold[3] = {1.0f, 0.85f, 0.35f}, white[3] = {0.95f, 0.95f, 0.95f};
  float a = flm_fade(t);
  FLM_draw_title(film.title.c_str(), 320.0f, 300.0f, 8.0f, gold, a);
  if (!film.subtitle.empty()) FLM_draw_title(film.subtitle.c_str(), 320.0f, 220.0f, 4.0f, white, a);
  return 0;
}

int flm_build() {
  if (RX_fbf_create(&film.fbf) != 0 || RX_fbf_set_resolution(film.fbf, 640, 480) != 0) return -1;
  RX_scn_create(&film.scn);
  RX_chn_create(&film.chn);
  RX_chn_set_name(film.chn, "Film");
  RX_cam_create(&film.cam);
  RX_cam_set_name(film.cam, "FLIGHT");
  RX_chn_set_camera(film.chn, film.cam);
  RX_chn_set_scene(film.chn, film.scn);
  RX_chn_set_clear_color(film.chn, film.sky);
  RX_chn_set_callback(film.chn, RX_CHN_CB_POST, flm_post_draw, nullptr, 1);
  if (RX_fbf_attach_channel(film.fbf, film.chn) != 0) return -1;
  RX_lsr_create(&film.sun);
  RX_lsr_set_name(film.sun, "SUN");
  static const float toward_sun[3] = {0.4f, 1.0f, 0.3f};
  RX_lsr_set_direction(film.sun, toward_sun);
  RX_lsr_set_state(film.sun, 1);
  RX_scn_add_light(film.scn, film.sun);
  RX_txr_set_state_system(1);

  for (const std::string &bank : film.banks)
    if (!LoadTextureBank(bank.c_str())) {
      std::fprintf(stderr, "krv_make_film: the texture bank %s cannot be loaded\n", bank.c_str());
      return -1;
    }
  bool first = true;
  for (const std::string &command : film.imports) {
    if (RX_obd_import(command.c_str()) != 0) {
      std::fprintf(stderr, "krv_make_film: could not %s\n", command.c_str());
      if (first) return -1;  // no world to fly over
      continue;
    }
    const char *at = std::strstr(command.c_str(), "name=");
    if (!at) continue;
    std::string name = at + 5;
    name = name.substr(0, name.find(' '));
    RX_OBD *def = nullptr;
    if (RX_obd_inq_by_name(name.c_str(), &def) != 0 || !def) continue;
    float box[6];
    int state = 0;
    if (RX_obd_inq_bound_computed(def, box, &state) == 0 && first) std::memcpy(film.box, box, sizeof box);
    RX_OBI *obi = nullptr;
    RX_obi_instance(def, &obi);
    RX_obi_set_name(obi, name.c_str());
    RX_scn_add_object(film.scn, obi);
    first = false;
  }
  const float *b = film.box;
  float span = std::fmax(b[1] - b[0], b[5] - b[4]);
  RX_chn_set_near_clip(film.chn, std::fmax(0.5f, span * 0.001f));
  RX_chn_set_far_clip(film.chn, span * 1.5f);
  RX_fog_create(&film.haze);
  RX_fog_set_name(film.haze, "HAZE");
  RX_fog_set_mode(film.haze, 0);
  RX_fog_set_start(film.haze, span * 0.35f);
  RX_fog_set_end(film.haze, span * 1.2f);
  RX_fog_set_color(film.haze, film.sky);
  RX_fog_set_state(film.haze, 1);
  RX_scn_set_fog(film.scn, film.haze);
  std::printf("krv_make_film: world box x %.1f..%.1f y %.1f..%.1f z %.1f..%.1f\n", double(b[0]),
              double(b[1]), double(b[2]), double(b[3]), double(b[4]), double(b[5]));
  flm_place_camera(0.0f);
  return 0;
}

}  // namespace

int ParseCommandLine(int argc, char **argv) {
  for (int i = 1; i < argc; i++) {
    std::string a = argv[i];
    if (i + 1 >= argc) usage(("no value after " + a).c_str());
    const char *v = argv[++i];
    if (a == "--frames") {
      film.frames = std::atoi(v);
    } else if (a == "--title") {
      film.title = v;
    } else if (a == "--subtitle") {
      film.subtitle = v;
    } else if (a == "--bank") {
      film.banks.emplace_back(v);
    } else if (a == "--import") {
      film.imports.emplace_back(v);
    } else if (a == "--sky") {
      float c[3];
      if (std::sscanf(v, "%f,%f,%f", &c[0], &c[1], &c[2]) != 3) usage("--sky takes R,G,B");
      for (int k = 0; k < 3; k++) film.sky[k] = c[k];
    } else {
      usage(("unknown argument " + a).c_str());
    }
  }
  if (film.frames < 1 || film.frames > 10000) usage("--frames takes 1 to 10000");
  if (film.imports.empty()) usage("no world to import");
  return 0;
}

int UserInit() {
  if (flm_build() != 0) {
    film.failed = 1;
    RXI_sys_request_exit();
    return -1;
  }
  return 0;
}

int AppFrame() {
  if (film.failed) return 0;
  if (film.drawn >= film.frames) {
    RXI_sys_request_exit();
    return 0;
  }
  // The dump's numbering: the frame this call places is shown next.
  if (film.drawn == 0)
    std::printf("krv_make_film: frames %d to %d\n", PLAT_frame_count() + 1,
                PLAT_frame_count() + film.frames);
  film.current = film.drawn++;
  flm_place_camera(film.frames > 1 ? float(film.current) / float(film.frames - 1) : 0.0f);
  return 0;
}

int UserShutdown() { return 0; }
int RawKeyCallback(int, int) { return 0; }

int main(int argc, char **argv) {
  int rc = RX_sys_main_loop(argc, argv);
  std::fflush(stdout);
  return film.failed && rc == 0 ? 1 : rc;
}
