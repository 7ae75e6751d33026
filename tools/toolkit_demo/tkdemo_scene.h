// The toolkit demo's scene, shared by the demo program and by the test that
// draws the same frame with plain GL calls in the reference player: sizes,
// the camera's circle, the cube ring and the geometry as GL call traces
// (text the trace player runs on our library or on Mesa).
#pragma once

#include <GL/gl.h>

#include <string>

constexpr int TKD_WIDTH = 640, TKD_HEIGHT = 480;
constexpr float TKD_NEAR = 1.0f, TKD_FAR = 200.0f;
constexpr float TKD_FOG_START = 40.0f, TKD_FOG_END = 190.0f;
constexpr float TKD_FOG_COLOR[4] = {0.55f, 0.62f, 0.72f, 1.0f};
constexpr float TKD_SUN_DIRECTION[3] = {0.3f, 1.0f, 0.5f};  // toward the sun
constexpr int TKD_CUBES = 64;
constexpr int TKD_TERRAIN_CELLS = 95;  // 95 x 95 cells of two triangles: 18,050
constexpr float TKD_CAMERA_STEP = 0.01f;  // radians a frame
constexpr float TKD_TERRAIN_BOX[6] = {-100.0f, 100.0f, -4.0f, 4.0f, -200.0f, 0.0f};
constexpr float TKD_CUBE_BOX[6] = {-1.0f, 1.0f, -1.0f, 1.0f, -1.0f, 1.0f};

// The k-th cube's place in the ring.
void TKD_cube_at(int k, float *xyz);
// The camera on its circle at the given angle: its position and its
// (pitch, heading, roll), looking at the ring's centre.
void TKD_camera_at(float angle, float *xyz, float *angles);
// The camera as gluLookAt takes it: eye, centre and up.
void TKD_camera_look(float angle, float *eye, float *centre, float *up);

// Trace text: the texture (made by gluBuild2DMipmaps from a checker), the
// terrain's list body and the cube's list body.
std::string TKD_texture_trace(unsigned texture);
std::string TKD_terrain_trace(unsigned texture);
std::string TKD_cube_trace();

// The scene as toolkit objects: a 640 x 480 frame buffer with one channel,
// its camera and scene, the sun, the haze, the terrain and cube definitions
// and their instances. Made in the toolkit's init (the init callback); 0 on
// success.
struct RX_FBF;
struct RX_CHN;
struct RX_CAM;
struct RX_SCN;
struct RX_Lsr;
struct RX_Fog;
struct RX_OBD;
struct TKD_Objects {
  RX_FBF *fbf;
  RX_CHN *chn;
  RX_CAM *cam;
  RX_SCN *scn;
  RX_Lsr *sun;
  RX_Fog *haze;
  RX_OBD *terrain_def, *cube_def;
  GLuint texture;
};
int TKD_build(TKD_Objects *o);
// The camera put at its circle's angle.
void TKD_place_camera(TKD_Objects *o, float angle);

// The same run on our GL library (into the display list being compiled, or
// the texture object). 0 on success.
GLuint TKD_make_texture();
int TKD_emit_terrain(GLuint texture);
int TKD_emit_cube();

// The effects added over the scene: a smoke rising from a spot on the
// ground, an explosion sprite (a texture animation of frames made in
// memory, one frame an update, endless) and a trail behind one more cube
// flying a circle. Places in world units; the sprite's frames are a yellow
// core in an orange ring, the trail is cyan, the smoke dark grey.
constexpr float TKD_SMOKE_AT[3] = {-14.0f, 3.0f, -40.0f};
constexpr float TKD_EXPLOSION_AT[3] = {14.0f, 9.0f, -40.0f};
constexpr float TKD_EXPLOSION_SIZE = 8.0f;
constexpr int TKD_EXPLOSION_FRAMES = 8;
constexpr float TKD_FLYER_CENTRE[3] = {0.0f, 9.0f, -35.0f};
constexpr float TKD_FLYER_RADIUS = 8.0f;
constexpr float TKD_FLYER_STEP = 0.08f;  // radians a frame
constexpr int TKD_TRAIL_POINTS = 40;
constexpr float TKD_TRAIL_WIDTH = 2.0f;
constexpr float TKD_TRAIL_COLOR[3] = {0.0f, 1.0f, 1.0f};

struct RX_OBI;
struct TKD_Effects {
  RX_OBI *smoke, *explosion, *flyer, *trail;
  RX_OBD *explosion_def;
};
// Made after TKD_build, in the toolkit's init; 0 on success.
int TKD_add_effects(TKD_Objects *o, TKD_Effects *e);
// The flyer at its place for the frame count, the sprite turned to face a
// camera at the given angle of its circle.
void TKD_move_effects(TKD_Effects *e, int frame, float camera_angle);
