// krv_refplayer: plays a GL trace on Mesa's OSMesa and prints the trace's
// output, so that our GL library's results can be checked against Mesa's.
//
//   krv_refplayer [--size WxH] [--png out.png] [--depth16] trace.txt
//   krv_refplayer [--size WxH] [--depth16] --scene PREFIX
//   krv_refplayer [--size WxH] [--grid N] --time FRAMES
//
// With --scene the reference scene (tests/scene) is drawn instead of a
// trace: its workload frame with a string of glyphs as PREFIX1.png, its
// overlay frame as PREFIX2.png. With --time the scene's workload frame
// (terrain of N x N cells, 95 by default) is drawn FRAMES times after one
// frame to warm up, and the median time of a frame is printed as
// "frame_ms WALL cpu_ms CPU" (wall-clock and process CPU milliseconds; each
// frame ends with glFinish): the benchmarks compare our rasterisers with
// Mesa's. Then the same frames drawn back to back (glFlush between them,
// glFinish after the last, so that a threaded rasteriser may draw one frame
// while the next is sent, as a double-buffered window lets it), their mean
// time as "stream_ms WALL cpu_ms CPU"; then "renderer NAME" (the
// GL_RENDERER string) and "threads N" (the threads the process ran when the
// frames were drawn), so that a comparison shows which rasteriser drew and
// on how many threads (llvmpipe's LP_NUM_THREADS: 0 draws on the calling
// thread alone, N on N threads of its own beside it).
//
// Exit status: 0 played, 1 bad usage, 2 the trace does not parse, 3 a line
// could not be carried out, 4 OSMesa or the PNG failed.
#include "gltrace_public.h"
#include "krv_scene.h"

#include <GL/osmesa.h>
#include <time.h>
#if KRV_REFPLAYER_GLU
#include <GL/glu.h>
#endif

#include <algorithm>
#include <chrono>
#include <fstream>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

struct RP_Options {
  int width = 640;
  int height = 480;
  bool depth16 = false;
  std::string png;
  std::string trace;
  std::string scene;  // prefix of the scene's frames
  int time_frames = 0;  // frames to time (--time)
  int grid = KRV_SCENE_GRID;
};

static void rp_usage() {
  std::fprintf(stderr,
               "usage: krv_refplayer [--size WxH] [--png out.png] [--depth16] trace.txt\n"
               "       krv_refplayer [--size WxH] [--depth16] --scene PREFIX\n"
               "       krv_refplayer [--size WxH] [--grid N] --time FRAMES\n");
}

static bool rp_parse_size(const char *s, int *w, int *h) {
  char *end = nullptr;
  long a = std::strtol(s, &end, 10);
  if (end == s || *end != 'x') return false;
  const char *p = end + 1;
  long b = std::strtol(p, &end, 10);
  if (end == p || *end != '\0') return false;
  if (a < 1 || b < 1 || a > 4096 || b > 4096) return false;
  *w = (int)a;
  *h = (int)b;
  return true;
}

static bool rp_parse_args(int argc, char **argv, RP_Options *o) {
  for (int i = 1; i < argc; i++) {
    const char *a = argv[i];
    if (!std::strcmp(a, "--size") && i + 1 < argc) {
      if (!rp_parse_size(argv[++i], &o->width, &o->height)) return false;
    } else if (!std::strcmp(a, "--png") && i + 1 < argc) {
      o->png = argv[++i];
    } else if (!std::strcmp(a, "--scene") && i + 1 < argc) {
      o->scene = argv[++i];
    } else if (!std::strcmp(a, "--time") && i + 1 < argc) {
      o->time_frames = std::atoi(argv[++i]);
      if (o->time_frames < 1 || o->time_frames > 100000) return false;
    } else if (!std::strcmp(a, "--grid") && i + 1 < argc) {
      o->grid = std::atoi(argv[++i]);
      if (o->grid < 1 || o->grid > 1000) return false;
    } else if (!std::strcmp(a, "--depth16")) {
      o->depth16 = true;
    } else if (a[0] == '-' || !o->trace.empty()) {
      return false;
    } else {
      o->trace = a;
    }
  }
  if (o->time_frames) return o->trace.empty() && o->scene.empty();
  return o->trace.empty() != o->scene.empty();
}

// Writes the OSMesa frame as a PNG: OSMesa keeps the bottom row first.
static bool rp_write_png(const std::string &path, const std::vector<GLubyte> &frame, int width,
                         int height, std::string *error) {
  GLT_Image img;
  img.width = width;
  img.height = height;
  img.rgba.resize(frame.size());
  size_t row = (size_t)width * 4;
  for (int y = 0; y < height; y++)
    std::memcpy(&img.rgba[(size_t)y * row], &frame[(size_t)(height - 1 - y) * row], row);
  return gltrace_png_write(path, &img, error) == 0;
}

// The reference scene's two frames.
static int rp_scene(const RP_Options &o, const std::vector<GLubyte> &frame) {
  KrvScene scene;
  std::string error;
  krv_scene_init(&scene, KRV_SCENE_GRID, o.width, o.height);
  krv_scene_frame(&scene);
  krv_scene_text(&scene, "Krovane lanthor 1.1");
  glFinish();
  if (!rp_write_png(o.scene + "1.png", frame, o.width, o.height, &error)) {
    std::fprintf(stderr, "krv_refplayer: %s\n", error.c_str());
    return 4;
  }
  krv_scene_overlay(&scene);
  glFinish();
  if (!rp_write_png(o.scene + "2.png", frame, o.width, o.height, &error)) {
    std::fprintf(stderr, "krv_refplayer: %s\n", error.c_str());
    return 4;
  }
  krv_scene_free(&scene);
  return 0;
}

// The threads this process runs now (0 when /proc cannot tell).
static int rp_process_threads() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.compare(0, 8, "Threads:") == 0) return std::atoi(line.c_str() + 8);
  return 0;
}

// The workload frame timed: the median of the frames' times.
static int rp_time(const RP_Options &o) {
  KrvScene scene;
  krv_scene_init(&scene, o.grid, o.width, o.height);
  krv_scene_frame(&scene);
  glFinish();
  auto cpu_ms = [] {
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
  };
  std::vector<double> ms, cpu;
  for (int i = 0; i < o.time_frames; i++) {
    auto start = std::chrono::steady_clock::now();
    double cpu_start = cpu_ms();
    krv_scene_frame(&scene);
    glFinish();
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    cpu.push_back(cpu_ms() - cpu_start);
  }
  std::sort(ms.begin(), ms.end());
  std::sort(cpu.begin(), cpu.end());
  const auto stream_start = std::chrono::steady_clock::now();
  const double stream_cpu_start = cpu_ms();
  for (int i = 0; i < o.time_frames; i++) {
    krv_scene_frame(&scene);
    glFlush();
  }
  glFinish();
  const double stream_ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - stream_start).count();
  const double stream_cpu = cpu_ms() - stream_cpu_start;
  const GLubyte *renderer = glGetString(GL_RENDERER);
  std::printf("frame_ms %.4f cpu_ms %.4f\n", ms[ms.size() / 2], cpu[cpu.size() / 2]);
  std::printf("stream_ms %.4f cpu_ms %.4f\n", stream_ms / o.time_frames, stream_cpu / o.time_frames);
  std::printf("renderer %s\n", renderer ? (const char *)renderer : "?");
  std::printf("threads %d\n", rp_process_threads());
  krv_scene_free(&scene);
  return 0;
}

int main(int argc, char **argv) {
  RP_Options opt;
  if (!rp_parse_args(argc, argv, &opt)) {
    rp_usage();
    return 1;
  }
  GLT_Trace trace;
  std::string error;
  if (opt.scene.empty() && !opt.time_frames && gltrace_parse_file(opt.trace, &trace, &error) != 0) {
    std::fprintf(stderr, "krv_refplayer: %s\n", error.c_str());
    return 2;
  }

  OSMesaContext ctx = OSMesaCreateContextExt(OSMESA_RGBA, opt.depth16 ? 16 : 24, 0, 0, nullptr);
  if (!ctx) {
    std::fprintf(stderr, "krv_refplayer: OSMesaCreateContextExt failed\n");
    return 4;
  }
  std::vector<GLubyte> frame((size_t)opt.width * opt.height * 4, 0);
  if (!OSMesaMakeCurrent(ctx, frame.data(), GL_UNSIGNED_BYTE, opt.width, opt.height)) {
    std::fprintf(stderr, "krv_refplayer: OSMesaMakeCurrent failed\n");
    OSMesaDestroyContext(ctx);
    return 4;
  }

  if (opt.time_frames) {
    int src = rp_time(opt);
    OSMesaDestroyContext(ctx);
    return src;
  }
  if (!opt.scene.empty()) {
    int src = rp_scene(opt, frame);
    OSMesaDestroyContext(ctx);
    return src;
  }

#if KRV_REFPLAYER_GLU
  GLT_Glu glu;
  glu.perspective = gluPerspective;
  glu.ortho_2d = gluOrtho2D;
  glu.look_at = gluLookAt;
  glu.build_2d_mipmaps = gluBuild2DMipmaps;
  glu.scale_image = gluScaleImage;
  glu.error_string = gluErrorString;
  gltrace_set_glu(&glu);
#endif

  std::string output;
  int rc = gltrace_run(&trace, &output, &error);
  glFinish();
  std::fwrite(output.data(), 1, output.size(), stdout);
  std::fflush(stdout);
  if (rc != 0) {
    std::fprintf(stderr, "krv_refplayer: %s\n", error.c_str());
    OSMesaDestroyContext(ctx);
    return 3;
  }

  if (!opt.png.empty()) {
    // OSMesa keeps the bottom row first; a PNG starts at the top.
    GLT_Image img;
    img.width = opt.width;
    img.height = opt.height;
    img.rgba.resize(frame.size());
    size_t row = (size_t)opt.width * 4;
    for (int y = 0; y < opt.height; y++)
      std::memcpy(&img.rgba[(size_t)y * row], &frame[(size_t)(opt.height - 1 - y) * row], row);
    if (gltrace_png_write(opt.png, &img, &error) != 0) {
      std::fprintf(stderr, "krv_refplayer: %s\n", error.c_str());
      OSMesaDestroyContext(ctx);
      return 4;
    }
  }
  OSMesaDestroyContext(ctx);
  return 0;
}
