// The face renderer on the recording device: culling, rejection, clipping
// and batching, the index list, projection, fog and texture coordinates.

#include "pipe_test_util.h"

TEST_F(PipeTest, UnclippedTriangleIsOneIndexedDrawInReverseOrder) {
  Ortho();
  glColor4f(1, 0.5f, 0, 1);
  Tri(0, -1, -1, 1, -1, 0, 1);
  ASSERT_EQ(1u, Draws());
  const PrlRecDraw &d = PRL_rec_d3d_draws()[0];
  EXPECT_TRUE(d.indexed);
  EXPECT_EQ(D3DPT_TRIANGLELIST, d.prim);
  EXPECT_EQ(D3DVT_TLVERTEX, d.vertex_type);
  EXPECT_EQ((std::vector<uint16_t>{2, 1, 0}), d.indices);
  // Window x from the viewport; y counted from the top row.
  EXPECT_FLOAT_EQ(0.0f, d.vertices[0].sx);
  // Clip y = -1 is window y 0 from the bottom, hence 64 - 0 = 64 from the top; the apex at y = 1
  // gives 0.
  EXPECT_FLOAT_EQ(64.0f, d.vertices[0].sy);
  EXPECT_FLOAT_EQ(32.0f, d.vertices[2].sx);
  EXPECT_FLOAT_EQ(0.0f, d.vertices[2].sy);
  EXPECT_FLOAT_EQ(0.5f, d.vertices[0].sz);
  // Colour bytes blue, green, red, alpha; no fog.
  EXPECT_EQ(0, d.vertices[0].color[0]);
  // 0.5 * 255 = 127.5 rounds up to 128.
  EXPECT_EQ(128, d.vertices[0].color[1]);
  EXPECT_EQ(255, d.vertices[0].color[2]);
  EXPECT_EQ(255, d.vertices[0].color[3]);
  EXPECT_EQ(255, d.vertices[0].specular[3]);
}

TEST_F(PipeTest, CulledOrRejectedFacesMakeNoDrawCall) {
  Ortho();
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  Tri(0, -1, -1, 0, 1, 1, -1);  // clockwise: a back face
  EXPECT_EQ(0u, Draws());
  glCullFace(GL_FRONT_AND_BACK);
  Tri(0, -1, -1, 1, -1, 0, 1);
  EXPECT_EQ(0u, Draws());
  // Culling is off for the next triangle, so only its position can keep it from being drawn.
  glDisable(GL_CULL_FACE);
  Tri(0, 2, 2, 3, 2, 2, 3);  // wholly beyond the right and top planes
  EXPECT_EQ(0u, Draws());
  glCullFace(GL_BACK);
  glEnable(GL_CULL_FACE);
  // The recorder is not cleared between the cases: the earlier ones must add nothing for this
  // count to be 1.
  Tri(0, -1, -1, 1, -1, 0, 1);  // counter-clockwise front face is kept
  EXPECT_EQ(1u, Draws());
}

TEST_F(PipeTest, ClippedTrianglesAreBatchedFourteenAtATime) {
  Ortho();
  glBegin(GL_TRIANGLES);
  for (int i = 0; i < 15; i++) {
    // Each crosses the far plane on one corner only: clipped, never rejected,
    // and cut into a quadrilateral (two triangles)...
    glVertex3f(-0.5f, -0.5f, 0);
    glVertex3f(0.5f, -0.5f, 0);
    // Eye z = -3 is clip z = 3 against w = 1, while the other two corners have clip z = 0, so two
    // edges are cut at the far plane.
    glVertex3f(0, 0.5f, -3);
  }
  glEnd();
  // ...so 30 triangles: two full batches of 14 and 2 at the end.
  std::vector<size_t> sizes;
  for (const PrlRecDraw &d : PRL_rec_d3d_draws()) {
    EXPECT_FALSE(d.indexed);
    sizes.push_back(d.vertices.size());
  }
  // The sizes count vertices, three to a triangle: 14 * 3 = 42 twice, then 2 * 3 = 6.
  EXPECT_EQ((std::vector<size_t>{42, 42, 6}), sizes);
  // Orthographic depth is 0.5 + 0.48 z, so clip z from -1 to 1 gives 0.02 to 0.98. The vertices
  // cut at the far plane land on the upper bound.
  for (const D3DTLVERTEX &v : PRL_rec_d3d_corners(D3DPT_TRIANGLELIST)) {
    EXPECT_GE(v.sz, 0.02f - 1e-6f);
    EXPECT_LE(v.sz, 0.98f + 1e-6f);
  }
}

TEST_F(PipeTest, FaceClippedToNothingIsDropped) {
  // Its corners lie beyond different planes, none shared, and no part of
  // it is inside.
  Ortho();
  // The first corner is beyond the right plane only and the second beyond the top only, so no
  // single plane rejects the face. The edge between them runs along x + y = 2.3 and misses the
  // view's corner at (1, 1), so nothing is left after both cuts.
  Tri(0, 1.5f, 0.8f, 0.8f, 1.5f, 3, 3);
  EXPECT_EQ(0u, Draws());
}

TEST_F(PipeTest, ClipSwitchOffSendsEveryFaceToTheIndexedList) {
  Ortho();
  PrimitiveBlock b = {};
  float v[9] = {2, 2, 0, 3, 2, 0, 2, 3, 0};
  // Three vertex indices, then the plane z = 0 with its normal towards the viewer.
  PrlFace f = {{0, 1, 2}, {0, 0, 1, 0}};
  b.type = PRL_BLOCK_FACES;
  b.face_count = 1;
  b.faces = &f;
  b.vertex_count = 3;
  b.stride = 3;
  b.vertices = v;
  // The same block is sent twice. It lies wholly beyond the right plane, so whether it is drawn
  // depends on the switch alone.
  RXI_prl_set_clip_state(0);
  RXI_prl_dl_faces(&b);
  ASSERT_EQ(1u, Draws());
  EXPECT_TRUE(PRL_rec_d3d_draws()[0].indexed);
  PRL_rec_d3d_clear();
  RXI_prl_set_clip_state(1);
  RXI_prl_dl_faces(&b);
  EXPECT_EQ(0u, Draws());
}

TEST_F(PipeTest, VertexBehindTheEyeWithClippingOffStaysFinite) {
  Frustum();
  PrimitiveBlock b = {};
  float v[9] = {-1, -1, -2, 1, -1, -2, 0, 1, 0.5f};  // the last is behind the eye
  PrlFace f = {{0, 1, 2}, {0, 0, 1, 0}};
  // This triangle is not parallel to the screen, so its plane is computed from the vertices, which
  // lie three floats apart.
  RXP_prl_compute_plane_tri(v, v + 3, v + 6, f.plane);
  b.type = PRL_BLOCK_FACES;
  b.face_count = 1;
  b.faces = &f;
  b.vertex_count = 3;
  b.stride = 3;
  b.vertices = v;
  RXI_prl_set_clip_state(0);
  RXI_prl_dl_faces(&b);
  std::vector<D3DTLVERTEX> c = PRL_rec_d3d_corners(D3DPT_TRIANGLELIST);
  // Without a drawn face the loop below would check nothing and still pass.
  ASSERT_FALSE(c.empty());
  for (const D3DTLVERTEX &x : c) {
    EXPECT_TRUE(Finite(x));
    // The last vertex has w = -0.5, and a plain near / w would be negative there.
    EXPECT_GT(x.rhw, 0.0f);
  }
}

TEST_F(PipeTest, NonFiniteVerticesNeverReachTheDevice) {
  Ortho();
  // NaN makes every ordered comparison false, so a test of the form x > w does not find this
  // corner outside. Infinity does compare as outside and is tried separately below.
  Tri(0, -1, -1, NAN, -1, 0, 1);
  Tri(0, -1, -1, INFINITY, -1, 0, 1);
  EXPECT_EQ(0u, Draws());
}

TEST_F(PipeTest, IndexListIsFlushedWhenFull) {
  Ortho();
  glBegin(GL_TRIANGLES);
  for (int i = 0; i < 3001; i++) {
    glVertex3f(-0.5f, -0.5f, 0);
    glVertex3f(0.5f, -0.5f, 0);
    glVertex3f(0, 0.5f, 0);
  }
  glEnd();
  ASSERT_EQ(2u, Draws());
  // 3001 triangles need 9003 indices. The list is sent when it is full, and the last triangle goes
  // out alone with its 3.
  EXPECT_EQ(size_t(PRL_D3D_INDEX_MAX), PRL_rec_d3d_draws()[0].indices.size());
  EXPECT_EQ(3u, PRL_rec_d3d_draws()[1].indices.size());
  EXPECT_EQ(9003u, PRL_rec_d3d_corners(D3DPT_TRIANGLELIST).size());
}

TEST_F(PipeTest, BlocksBeyondSixteenBitIndicesAreSplit) {
  Ortho();
  const int n = 70000;  // vertices
  std::vector<float> v(size_t(n) * 3);
  for (int i = 0; i < n; i++) {
    v[3 * i] = float(i % 3) * 0.1f;
    v[3 * i + 1] = float((i % 3) == 2) * 0.1f;
  }
  std::vector<PrlFace> f;
  // One triangle in 700 is used, so a few faces span the whole vertex range; the starts from 67200
  // on lie past what 16 bits can hold.
  for (int i = 0; i + 2 < n; i += 3 * 700) f.push_back({{uint32_t(i), uint32_t(i + 1), uint32_t(i + 2)}, {0, 0, 1, 0}});
  // The very last vertices are added by hand, because the steps above stop at 69300.
  f.push_back({{uint32_t(n - 3), uint32_t(n - 2), uint32_t(n - 1)}, {0, 0, 1, 0}});
  PrimitiveBlock b = {};
  b.type = PRL_BLOCK_FACES;
  b.face_count = int32_t(f.size());
  b.faces = f.data();
  b.vertex_count = n;
  b.stride = 3;
  b.vertices = v.data();
  RXI_prl_dl_faces(&b);
  ASSERT_GE(Draws(), 2u);
  size_t tris = 0;
  for (const PrlRecDraw &d : PRL_rec_d3d_draws()) {
    EXPECT_LE(d.vertices.size(), 65536u);
    // Indices count within their own draw call, so each part of the split must carry the vertices
    // it names.
    for (uint16_t i : d.indices) ASSERT_LT(i, d.vertices.size());
    tris += d.indices.size() / 3;
  }
  EXPECT_EQ(f.size(), tris);
  // Every corner is the vertex its face names, faces in block order.
  std::vector<D3DTLVERTEX> c = PRL_rec_d3d_corners(D3DPT_TRIANGLELIST);
  ASSERT_EQ(3 * f.size(), c.size());
  for (size_t k = 0; k < f.size(); k++)
    for (int j = 0; j < 3; j++) {
      // Corners arrive in reverse order, hence 2 - j. Positions repeat every three vertices and
      // 65536 is not a multiple of three, so a truncated index shows: 67200 has x = 0, but 67200 -
      // 65536 = 1664 has x = 0.2.
      const float *p = &v[3 * size_t(f[k].idx[2 - j])];
      EXPECT_FLOAT_EQ(32.0f + 32.0f * p[0], c[3 * k + j].sx);
      EXPECT_FLOAT_EQ(64.0f - (32.0f + 32.0f * p[1]), c[3 * k + j].sy);
    }
}

TEST_F(PipeTest, LinearFogByteAtStartEndAndBeyond) {
  Frustum();
  prl_d3d_target.vertex_fog = 1;
  glEnable(GL_FOG);
  glFogi(GL_FOG_MODE, GL_LINEAR);
  glFogf(GL_FOG_START, 2);
  glFogf(GL_FOG_END, 6);
  struct Case {
    float z;
    int fog;
  } cases[] = {{-1.5f, 255}, {-2, 255}, {-4, 128}, {-6, 1}, {-7, 0}};
  for (const Case &c : cases) {
    PRL_rec_d3d_clear();
    // The size grows with the distance, so every triangle covers the same tenth of the view and
    // none is clipped.
    float s = -c.z * 0.1f;
    Tri(c.z, -s, -s, s, -s, 0, s);
    ASSERT_EQ(1u, Draws()) << c.z;
    EXPECT_EQ(c.fog, PRL_rec_d3d_draws()[0].vertices[0].specular[3]) << c.z;
  }
  // Other fog modes leave the vertex byte at 255, even at the distance that gave 128 above.
  glFogi(GL_FOG_MODE, GL_EXP);
  PRL_rec_d3d_clear();
  Tri(-4, -0.4f, -0.4f, 0.4f, -0.4f, 0, 0.4f);
  EXPECT_EQ(255, PRL_rec_d3d_draws().at(0).vertices[0].specular[3]);
}

TEST_F(PipeTest, PerspectiveDepthAndReciprocalW) {
  Frustum();
  Tri(-2, -0.2f, -0.2f, 0.2f, -0.2f, 0, 0.2f);
  ASSERT_EQ(1u, Draws());
  const D3DTLVERTEX &v = PRL_rec_d3d_draws()[0].vertices[0];
  // A is far / (far - near) and B is A * near, so depth A - B / w runs from 0 at w = 1 to 1 at w =
  // 10. Here w = 2 gives 0.5556.
  float A = 10.0f / 9.0f, B = A * 1.0f;
  EXPECT_NEAR(A - B / 2.0f, v.sz, 1e-6);
  EXPECT_NEAR(0.5f, v.rhw, 1e-6);  // near / w
  EXPECT_NEAR(32.0f - 32.0f * 0.1f, v.sx, 1e-4);
}

TEST_F(PipeTest, TextureQOfZeroKeepsCoordinatesFinite) {
  Ortho();
  glEnable(GL_TEXTURE_2D);
  // q generated as x: -1, 1 and 0 at the three corners.
  const float plane[4] = {1, 0, 0, 0};
  glTexGeni(GL_Q, GL_TEXTURE_GEN_MODE, GL_OBJECT_LINEAR);
  glTexGenfv(GL_Q, GL_OBJECT_PLANE, plane);
  glEnable(GL_TEXTURE_GEN_Q);
  glTexCoord2f(0.5f, 0.25f);
  Tri(0, -1, -1, 1, -1, 0, 1);
  ASSERT_EQ(1u, Draws());
  // At the third corner q is 0, where a plain s / q would be 0.5 / 0.
  for (const D3DTLVERTEX &x : PRL_rec_d3d_draws()[0].vertices) EXPECT_TRUE(Finite(x));
}

TEST_F(PipeTest, TextureCoordinatesFlipTAndFollowTheTextureMatrix) {
  Ortho();
  glEnable(GL_TEXTURE_2D);
  glMatrixMode(GL_TEXTURE);
  glTranslatef(0.5f, 0, 0);
  glMatrixMode(GL_MODELVIEW);
  glBegin(GL_TRIANGLES);
  glTexCoord2f(0, 0.25f);
  glVertex3f(-1, -1, 0);
  glTexCoord2f(1, 0);
  glVertex3f(1, -1, 0);
  glTexCoord2f(0, 1);
  glVertex3f(0, 1, 0);
  glEnd();
  ASSERT_EQ(1u, Draws());
  const D3DTLVERTEX &v = PRL_rec_d3d_draws()[0].vertices[0];
  // The matrix moves s from 0 to 0.5, and t = 0.25 is sent as 1 - 0.25.
  EXPECT_FLOAT_EQ(0.5f, v.tu);
  EXPECT_FLOAT_EQ(0.75f, v.tv);
}

TEST_F(PipeTest, LoneSecondTextureSetIsReadFromItsOwnWords) {
  Ortho();
  glSelectTextureSGIS(0x83C7);
  glEnable(GL_TEXTURE_2D);
  const float a[4] = {0.25f, 0.5f, 0, 1}, b[4] = {0.75f, 0, 0, 1};
  glBegin(GL_TRIANGLES);
  glMultiTexCoord4fvSGIS(0x83C7, a);
  glVertex3f(-1, -1, 0);
  glMultiTexCoord4fvSGIS(0x83C7, b);
  glVertex3f(1, -1, 0);
  // No new coordinates here: the third vertex keeps those of the second.
  glVertex3f(0, 1, 0);
  glEnd();
  ASSERT_EQ(1u, Draws());
  const std::vector<D3DTLVERTEX> &v = PRL_rec_d3d_draws()[0].vertices;
  EXPECT_FLOAT_EQ(0.25f, v[0].tu);
  EXPECT_FLOAT_EQ(0.5f, v[0].tv);
  EXPECT_FLOAT_EQ(0.75f, v[1].tu);
  // t = 0 is flipped to 1.
  EXPECT_FLOAT_EQ(1.0f, v[1].tv);
}

TEST_F(PipeTest, NoopDeviceRunsTheStagesButDrawsNothing) {
  Ortho();
  prl_d3d_target.noop_selected = 1;
  glBegin(GL_TRIANGLES);
  glColor4f(0.25f, 0.5f, 0.75f, 1);
  glVertex3f(-1, -1, 0);
  glVertex3f(1, -1, 0);
  glColor4f(1, 0, 0, 1);
  glVertex3f(0, 1, 0);
  glEnd();
  EXPECT_EQ(0u, Draws());
  GLfloat c[4];
  glGetFloatv(GL_CURRENT_COLOR, c);
  // The last colour given between glBegin and glEnd must become current even when nothing is
  // drawn.
  EXPECT_FLOAT_EQ(1.0f, c[0]);
}

TEST_F(PipeTest, FailedDrawIsNotedAndTheRendererGoesOn) {
  Ortho();
  PRL_rec_d3d_fail_next(-5);
  Tri(0, -1, -1, 1, -1, 0, 1);
  Tri(0, -1, -1, 1, -1, 0, 1);
  // Only the first draw fails, but the recorder counts both, so the failure did not stop the
  // second triangle.
  EXPECT_EQ(2u, Draws());
  EXPECT_EQ(-5, prl_d3d_target.last_failure);
  EXPECT_EQ(1u, prl_d3d_target.failures);
  // Reported through the device layer's report, with where it happened.
  ASSERT_EQ(1u, PRL_rec_d3d_reports().size());
  EXPECT_EQ(-5, PRL_rec_d3d_reports()[0].code);
  EXPECT_NE(std::string::npos, PRL_rec_d3d_reports()[0].file.find("prl_d3d_faces.cpp"));
  EXPECT_GT(PRL_rec_d3d_reports()[0].line, 0);
}

// Both draw calls report a failure: the clipped batch and the indexed list.
TEST_F(PipeTest, EveryFailedDrawKindIsReported) {
  Ortho();
  // Each failure code is armed just before its own triangle, so the order of the reports shows
  // which kind of draw raised it.
  PRL_rec_d3d_fail_next(-7);
  Tri(0, -3, -1, 1, -1, 0, 1);  // clipped: drawn from the batch
  PRL_rec_d3d_fail_next(-8);
  Tri(0, -1, -1, 1, -1, 0, 1);  // inside: the indexed list
  ASSERT_EQ(2u, PRL_rec_d3d_reports().size());
  EXPECT_EQ(-7, PRL_rec_d3d_reports()[0].code);
  EXPECT_EQ(-8, PRL_rec_d3d_reports()[1].code);
  EXPECT_FALSE(PRL_rec_d3d_draws()[0].indexed);
  EXPECT_TRUE(PRL_rec_d3d_draws()[1].indexed);
}

TEST_F(PipeTest, PolygonModesDrawEdgesOrCorners) {
  Ortho();
  glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
  glBegin(GL_QUADS);
  glVertex3f(-0.5f, -0.5f, 0);
  glVertex3f(0.5f, -0.5f, 0);
  glVertex3f(0.5f, 0.5f, 0);
  glVertex3f(-0.5f, 0.5f, 0);
  glEnd();
  EXPECT_EQ(6u, Draws());  // three edges a face, the shared one twice
  for (const PrlRecDraw &d : PRL_rec_d3d_draws()) {
    EXPECT_EQ(D3DPT_LINELIST, d.prim);
    EXPECT_EQ(0x0Cu, d.flags);
  }
  PRL_rec_d3d_clear();
  glPolygonMode(GL_FRONT_AND_BACK, GL_POINT);
  glBegin(GL_QUADS);
  glVertex3f(-0.5f, -0.5f, 0);
  glVertex3f(0.5f, -0.5f, 0);
  glVertex3f(0.5f, 0.5f, 0);
  glVertex3f(-0.5f, 0.5f, 0);
  glEnd();
  // Unlike the shared edge above, the two corners common to both triangles are not sent twice.
  EXPECT_EQ(4u, Draws());  // each corner once
}
