// The toolkit demo's scene: the reference workload's terrain, cube and
// texture as GL call traces, the cube ring and the camera's circle.

#include "tkdemo_scene.h"

#include <cmath>
#include <cstdio>

#include "gltrace_public.h"
#include "prismel_ext.h"
#include "rx_db_public.h"
#include "rx_draw_public.h"
#include "rx_lsr_public.h"
#include "rx_txr_public.h"

namespace {

// The camera's circle and the cube ring share the centre x = 0, z = kRingZ. With radii of 75 and
// 30 the eye keeps 45 units outside the ring.
constexpr float kRingRadius = 30.0f, kRingHeight = 5.0f, kRingZ = -60.0f;
constexpr float kCameraRadius = 75.0f, kCameraHeight = 14.0f;

// Heights stay within -3 and 3, below the ring's height of 5. It can be evaluated anywhere, which
// the terrain's normals rely on when they sample between vertices.
float tkd_height(float x, float z) { return 3.0f * std::sin(x * 0.07f) * std::cos(z * 0.05f); }

// The format may use up to three doubles; printf ignores arguments left over, so shorter lines
// pass zeros. A line that reached 160 characters would be cut and lose its newline, joining it to
// the next call in the trace.
void tkd_add(std::string *s, const char *fmt, double a, double b, double c) {
  char line[160];
  std::snprintf(line, sizeof line, fmt, a, b, c);
  *s += line;
}

int tkd_run(const std::string &text) {
  // Static, so the address handed to gltrace_set_glu stays valid after this function returns.
  static GLT_Glu glu;
  glu.build_2d_mipmaps = gluBuild2DMipmaps;
  glu.scale_image = gluScaleImage;
  // Has to come before the run, since the texture trace calls gluBuild2DMipmaps.
  gltrace_set_glu(&glu);
  std::string out, error;
  int rc = gltrace_run_text(text, &out, &error);
  if (rc != 0) std::fprintf(stderr, "toolkit demo: scene trace: %s\n", error.c_str());
  return rc;
}

}  // namespace

// Spreads the cubes evenly, starting on the +x side. Index 0 lands at (30, 5, -60), and a quarter
// of the way round the ring the position is (0, 5, -30).
void TKD_cube_at(int k, float *xyz) {
  float a = float(k) * 6.2831853f / float(TKD_CUBES);
  xyz[0] = kRingRadius * std::cos(a);
  xyz[1] = kRingHeight;
  xyz[2] = kRingZ + kRingRadius * std::sin(a);
}

// At angle 0 the eye is at (0, 14, 15), looking at the ring's centre (0, 5, -60). A growing angle
// moves it toward +x first.
void TKD_camera_look(float angle, float *eye, float *centre, float *up) {
  eye[0] = kCameraRadius * std::sin(angle);
  eye[1] = kCameraHeight;
  eye[2] = kRingZ + kCameraRadius * std::cos(angle);
  centre[0] = 0.0f;
  centre[1] = kRingHeight;
  centre[2] = kRingZ;
  up[0] = 0.0f;
  up[1] = 1.0f;
  up[2] = 0.0f;
}

void TKD_camera_at(float angle, float *xyz, float *angles) {
  float centre[3], up[3];
  TKD_camera_look(angle, xyz, centre, up);
  float d[3] = {centre[0] - xyz[0], centre[1] - xyz[1], centre[2] - xyz[2]};
  // The distance over the ground. It stays at the circle's radius of 75, so the pitch below is the
  // same at every angle.
  float flat = std::sqrt(d[0] * d[0] + d[2] * d[2]);
  // Facing -z at heading 0; heading turns toward -x, pitch lifts the nose.
  angles[0] = std::atan2(d[1], flat);
  // The heading comes out equal to the circle's angle, up to whole turns. At a quarter turn the
  // eye is at x = 75, d is (-75, -9, 0), and atan2(75, 0) is again a quarter turn. All angles are
  // in radians.
  angles[1] = std::atan2(-d[0], -d[2]);
  angles[2] = 0.0f;
}

std::string TKD_texture_trace(unsigned texture) {
  std::string s;
  // The bind comes first because the filter and mipmap calls act on the bound texture. The name
  // goes through tkd_add as a double, which holds any 32-bit value exactly, and %.0f prints it
  // without a fraction.
  tkd_add(&s, "glBindTexture GL_TEXTURE_2D %.0f\n", texture, 0, 0);
  s += "glTexParameteri GL_TEXTURE_2D GL_TEXTURE_MIN_FILTER GL_LINEAR_MIPMAP_LINEAR\n";
  s += "glTexParameteri GL_TEXTURE_2D GL_TEXTURE_MAG_FILTER GL_LINEAR\n";
  s += "gluBuild2DMipmaps GL_TEXTURE_2D GL_RGB 64 64 GL_RGB GL_UNSIGNED_BYTE checker 8 78b45a 5a9646\n";
  return s;
}

std::string TKD_terrain_trace(unsigned texture) {
  std::string s;
  // Every vertex adds three lines of text, so the room is set aside at once to avoid repeated
  // growing and copying.
  s.reserve(4u << 20);
  s += "glEnable GL_LIGHTING\n";
  s += "glMaterialfv GL_FRONT_AND_BACK GL_AMBIENT_AND_DIFFUSE 1 1 1 1\n";
  tkd_add(&s, "glBindTexture GL_TEXTURE_2D %.0f\n", texture, 0, 0);
  s += "glEnable GL_TEXTURE_2D\n";
  const int n = TKD_TERRAIN_CELLS;
  float size = 200.0f, cell = size / float(n);
  // One strip per row of cells. The field runs from x = -100 to 100 and from z = 0 back to -200.
  for (int j = 0; j < n; j++) {
    s += "glBegin GL_TRIANGLE_STRIP\n";
    for (int i = 0; i <= n; i++) {
      // The far vertex (k = 1) goes before the near one. That order makes the triangles
      // counter-clockwise seen from above, matching the upward normals; swapping it would turn the
      // terrain's front faces down.
      for (int k = 1; k >= 0; k--) {
        float x = -size / 2 + float(i) * cell, z = -float(j + k) * cell;
        float y = tkd_height(x, z);
        // The two samples are exactly 1 apart, so their difference is already the slope. The
        // normal of a height field is (-dx, 1, -dz), divided by its length.
        float dx = tkd_height(x + 0.5f, z) - tkd_height(x - 0.5f, z);
        float dz = tkd_height(x, z + 0.5f) - tkd_height(x, z - 0.5f);
        float len = std::sqrt(dx * dx + 1 + dz * dz);
        tkd_add(&s, "glNormal3f %.6g %.6g %.6g\n", -dx / len, 1 / len, -dz / len);
        tkd_add(&s, "glTexCoord2f %.6g %.6g\n", x * 0.1f, z * 0.1f, 0);
        tkd_add(&s, "glVertex3f %.6g %.6g %.6g\n", x, y, z);
      }
    }
    s += "glEnd\n";
  }
  // TKD_cube_trace does not touch texturing, so leaving it on here could carry over to the cubes.
  s += "glDisable GL_TEXTURE_2D\n";
  return s;
}

std::string TKD_cube_trace() {
  static const float f[6][3] = {{0, 0, 1}, {0, 0, -1}, {1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}};
  std::string s = "glEnable GL_LIGHTING\n";
  s += "glMaterialfv GL_FRONT_AND_BACK GL_AMBIENT_AND_DIFFUSE 0.85 0.3 0.2 1\n";
  s += "glBegin GL_QUADS\n";
  for (const auto &n : f) {
    // a and b span the face and are chosen so that a cross b equals n. Walking the corners in the
    // order of c is then counter-clockwise seen from outside. For n = (1, 0, 0), a is (0, 0, -1)
    // and b is (0, 1, 0), so the first corner is (1, -1, 1). The cube reaches from -1 to 1 on each
    // axis.
    float a[3], b[3];
    if (n[0] != 0) { a[0] = 0; a[1] = 0; a[2] = -n[0]; b[0] = 0; b[1] = 1; b[2] = 0; }
    else if (n[1] != 0) { a[0] = 1; a[1] = 0; a[2] = 0; b[0] = 0; b[1] = 0; b[2] = -n[1]; }
    else { a[0] = n[2]; a[1] = 0; a[2] = 0; b[0] = 0; b[1] = 1; b[2] = 0; }
    tkd_add(&s, "glNormal3f %.6g %.6g %.6g\n", n[0], n[1], n[2]);
    const float c[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (const auto &q : c)
      tkd_add(&s, "glVertex3f %.6g %.6g %.6g\n", (n[0] + q[0] * a[0] + q[1] * b[0]),
              (n[1] + q[0] * a[1] + q[1] * b[1]), (n[2] + q[0] * a[2] + q[1] * b[2]));
  }
  s += "glEnd\n";
  return s;
}

GLuint TKD_make_texture() {
  GLuint t = 0;
  glGenTextures(1, &t);
  tkd_run(TKD_texture_trace(t));
  return t;
}

int TKD_emit_terrain(GLuint texture) { return tkd_run(TKD_terrain_trace(texture)); }
int TKD_emit_cube() { return tkd_run(TKD_cube_trace()); }

// Returns nonzero when the frame buffer cannot be set up or a geometry trace fails. The frame
// buffer and channel come first, since making the texture and emitting the geometry both issue GL
// calls.
int TKD_build(TKD_Objects *o) {
  *o = TKD_Objects{};
  if (RX_fbf_create(&o->fbf) != 0 || RX_fbf_set_resolution(o->fbf, TKD_WIDTH, TKD_HEIGHT) != 0)
    return -1;
  RX_scn_create(&o->scn);
  RX_chn_create(&o->chn);
  RX_chn_set_name(o->chn, "Toolkit demo");
  RX_chn_set_near_clip(o->chn, TKD_NEAR);
  RX_chn_set_far_clip(o->chn, TKD_FAR);
  RX_cam_create(&o->cam);
  RX_cam_set_name(o->cam, "CIRCLER");
  RX_chn_set_camera(o->chn, o->cam);
  RX_chn_set_scene(o->chn, o->scn);
  if (RX_fbf_attach_channel(o->fbf, o->chn) != 0) return -1;

  RX_lsr_create(&o->sun);
  RX_lsr_set_name(o->sun, "SUN");
  RX_lsr_set_direction(o->sun, TKD_SUN_DIRECTION);
  RX_lsr_set_state(o->sun, 1);
  RX_scn_add_light(o->scn, o->sun);
  RX_fog_create(&o->haze);
  RX_fog_set_name(o->haze, "HAZE");
  RX_fog_set_mode(o->haze, 0);
  RX_fog_set_start(o->haze, TKD_FOG_START);
  RX_fog_set_end(o->haze, TKD_FOG_END);
  RX_fog_set_color(o->haze, TKD_FOG_COLOR);
  RX_fog_set_state(o->haze, 1);
  RX_scn_set_fog(o->scn, o->haze);

  // Texturing on (the toolkit starts with it off); the texture object is
  // made once the frame buffer's unit is open.
  RX_txr_set_state_system(1);
  o->texture = TKD_make_texture();

  RX_obd_create(&o->terrain_def);
  RX_obd_set_name(o->terrain_def, "TERRAIN");
  // A failure is kept in rc and not returned at once, so the open definition still gets closed.
  // The GL calls for a definition are issued between its create and its close.
  int rc = TKD_emit_terrain(o->texture);
  RX_obd_close(o->terrain_def);
  RX_OBI *terrain = nullptr;
  RX_obi_instance(o->terrain_def, &terrain);
  RX_obi_set_name(terrain, "terrain");
  RX_obi_set_bound(terrain, TKD_TERRAIN_BOX);
  RX_scn_add_object(o->scn, terrain);

  RX_obd_create(&o->cube_def);
  RX_obd_set_name(o->cube_def, "CUBE");
  if (TKD_emit_cube() != 0) rc = -1;
  RX_obd_close(o->cube_def);
  // The geometry is emitted once; each instance adds only its own position and bound. The pointers
  // are not stored in o, so later code reaches the cubes through the scene.
  for (int k = 0; k < TKD_CUBES; k++) {
    RX_OBI *cube = nullptr;
    RX_obi_instance(o->cube_def, &cube);
    float at[3];
    TKD_cube_at(k, at);
    RX_obi_set_position(cube, at[0], at[1], at[2]);
    RX_obi_set_bound(cube, TKD_CUBE_BOX);
    RX_scn_add_object(o->scn, cube);
  }
  // Gives the camera a valid place before the first frame, at the start of its circle.
  TKD_place_camera(o, 0.0f);
  return rc;
}

// Needs the camera made by TKD_build. It keeps no angle of its own, so the caller advances the
// angle and passes it in each time.
void TKD_place_camera(TKD_Objects *o, float angle) {
  float pos[3], ang[3];
  TKD_camera_at(angle, pos, ang);
  RX_cam_set_item(o->cam, 0, pos, ang);
}
