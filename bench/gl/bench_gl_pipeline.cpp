// Vertices per second through the geometry pipeline: capture, lighting,
// clipping, and compile and replay of a 20,000-triangle lit, textured list.

#include <benchmark/benchmark.h>

#include <array>
#include <vector>

#include "plat_public.h"
#include "prl_d3d.h"
#include "prl_local.h"

namespace {

// Times the stages of the GL library on one curved grid, with the drawing calls at its far end
// replaced by functions that do nothing. The grid goes in by two ways: BuildGrid makes a ready
// block of indexed faces for RXI_prl_dl_faces, and EmitGrid sends the same surface through glBegin
// and glEnd as strips. Each benchmark calls Start for a fresh context, adds Lit where lighting and
// texture are wanted, and shuts the library down at the end.
constexpr int kGrid = 100;  // 100 x 100 quads: 20,000 triangles

long discard(void *, uint32_t, uint32_t, D3DTLVERTEX *, uint32_t, uint32_t) { return 0; }
long discard_indexed(void *, uint32_t, uint32_t, D3DTLVERTEX *, uint32_t, uint16_t *, uint32_t,
                     uint32_t) {
  return 0;
}
// Triangles end here, so the times hold no rasterising.
const PrlD3dDrawOps discard_ops = {discard, discard_indexed};

// The block points into the two vectors and owns nothing: a copied Scene would still point at the
// first one's data, and growing either vector after BuildGrid could leave the block dangling.
struct Scene {
  std::vector<float> verts;  // position, normal, s, t
  std::vector<PrlFace> faces;
  PrimitiveBlock block = {};
};

void Start() {
  PLAT_env_set("PRISMEL_VERBOSITY", "0");
  // Clears away any context still standing before a new one is made, so no benchmark inherits
  // another's state.
  RXP_prl_library_shutdown();
  GlContext *gc = nullptr;
  RXP_prl_context_create(&gc);
  RXP_prl_context_make_current(gc);
  prl_d3d_target = PrlD3dTarget{};
  prl_d3d_target.ops = &discard_ops;
  prl_d3d_target.height = 480;
  glViewport(0, 0, 640, 480);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glFrustum(-1, 1, -0.75, 0.75, 1, 100);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
}

// Call it after Start: GL transforms a light's position by the current modelview matrix, which
// Start leaves as the identity, so pos1 is in eye space.
void Lit() {
  glEnable(GL_LIGHTING);
  glEnable(GL_LIGHT0);
  glEnable(GL_LIGHT1);
  const float pos1[4] = {2, 3, 1, 1};
  glLightfv(GL_LIGHT1, GL_POSITION, pos1);
  const float spec[4] = {0.5f, 0.5f, 0.5f, 1};
  glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, spec);
  glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 16);
  glEnable(GL_TEXTURE_2D);
}

// A gently curved grid spanning `extent` in x and y at depth z.
void BuildGrid(Scene *s, float extent, float z) {
  int n = kGrid + 1;
  s->verts.clear();
  for (int y = 0; y < n; y++)
    for (int x = 0; x < n; x++) {
      float fx = extent * (float(x) / kGrid - 0.5f), fy = extent * (float(y) / kGrid - 0.5f);
      s->verts.insert(s->verts.end(), {fx, fy, z + 0.05f * fx * fy, 0, 0, 1,
                                       float(x) / kGrid, float(y) / kGrid});
    }
  s->faces.clear();
  for (int y = 0; y < kGrid; y++)
    for (int x = 0; x < kGrid; x++) {
      // Corners of the square at (x, y), with n = 101 vertices a row: x = 2, y = 1 gives a = 103,
      // b = 104, c = 204, d = 205. Both triangles run counter-clockwise as seen from the eye.
      uint32_t a = uint32_t(y * n + x), b = a + 1, c = a + uint32_t(n), d = c + 1;
      for (auto t : {std::array<uint32_t, 3>{a, b, d}, std::array<uint32_t, 3>{a, d, c}}) {
        PrlFace f = {{t[0], t[1], t[2]}, {}};
        RXP_prl_compute_plane_tri(&s->verts[8 * t[0]], &s->verts[8 * t[1]], &s->verts[8 * t[2]],
                                  f.plane);
        s->faces.push_back(f);
      }
    }
  PrimitiveBlock &b = s->block;
  b = PrimitiveBlock{};
  b.type = PRL_BLOCK_FACES;
  b.face_count = int32_t(s->faces.size());
  // Taken only now that every face is in, since push_back may move the array.
  b.faces = s->faces.data();
  b.vertex_count = n * n;
  b.flags = PRL_BF_TEX0;
  // Offsets and stride count floats, not bytes: position at 0, normal at 3, s and t at 6, 8 in
  // all.
  b.stride = 8;
  b.off_normal = 3;
  b.off_tex = 6;
  b.vertices = s->verts.data();
}

void EmitGrid(float extent, float z) {
  for (int y = 0; y < kGrid; y++) {
    glBegin(GL_TRIANGLE_STRIP);
    for (int x = 0; x <= kGrid; x++)
      for (int k = 0; k < 2; k++) {
        float fx = extent * (float(x) / kGrid - 0.5f);
        float fy = extent * (float(y + 1 - k) / kGrid - 0.5f);
        glNormal3f(0, 0, 1);
        glTexCoord2f(float(x) / kGrid, float(y + 1 - k) / kGrid);
        glVertex3f(fx, fy, z + 0.05f * fx * fy);
      }
    glEnd();
  }
}

// 100 strips of 202 vertices: 20,200. The block holds 101 x 101 = 10,201 shared vertices instead,
// so rates from the two ways don't compare directly.
const int64_t kGridVerts = int64_t(kGrid) * 2 * (kGrid + 1);

void BM_VertexCapture(benchmark::State &state) {
  Start();
  glEnable(GL_CULL_FACE);
  glCullFace(GL_FRONT_AND_BACK);  // the renderer drops every face at once
  for (auto _ : state) EmitGrid(4, -5);
  state.SetItemsProcessed(state.iterations() * kGridVerts);
  RXP_prl_library_shutdown();
}
BENCHMARK(BM_VertexCapture);

void BM_LightingTwoLights(benchmark::State &state) {
  Start();
  Lit();
  Scene s;
  // At depth 5 the view reaches 5 sideways and 3.75 up; the grid reaches 2 each way, its z between
  // -5.2 and -4.8.
  BuildGrid(&s, 4, -5);  // wholly inside the view: no clipping
  for (auto _ : state) RXI_prl_dl_faces(&s.block);
  state.SetItemsProcessed(state.iterations() * s.block.vertex_count);
  RXP_prl_library_shutdown();
}
BENCHMARK(BM_LightingTwoLights);

void BM_Clipping(benchmark::State &state) {
  Start();
  Scene s;
  // With x and y up to 20 the bend adds up to 20 either way, so z runs from -25 to 15 and the near
  // plane at -1 cuts faces as well as the sides.
  BuildGrid(&s, 40, -5);  // far wider than the view: many faces cut
  for (auto _ : state) RXI_prl_dl_faces(&s.block);
  state.SetItemsProcessed(state.iterations() * s.block.vertex_count);
  RXP_prl_library_shutdown();
}
BENCHMARK(BM_Clipping);

void BM_CompileLitTexturedList(benchmark::State &state) {
  Start();
  Lit();
  for (auto _ : state) {
    // GL_COMPILE records without drawing, and each pass replaces list 1 with a new one.
    glNewList(1, GL_COMPILE);
    EmitGrid(4, -5);
    glEndList();
  }
  state.SetItemsProcessed(state.iterations() * kGridVerts);
  RXP_prl_library_shutdown();
}
BENCHMARK(BM_CompileLitTexturedList);

void BM_ReplayLitTexturedList(benchmark::State &state) {
  Start();
  Lit();
  // Compiled once outside the loop, so that only the replay is timed.
  glNewList(1, GL_COMPILE);
  EmitGrid(4, -5);
  glEndList();
  for (auto _ : state) glCallList(1);
  state.SetItemsProcessed(state.iterations() * kGridVerts);
  RXP_prl_library_shutdown();
}
BENCHMARK(BM_ReplayLitTexturedList);

}  // namespace
