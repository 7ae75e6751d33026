// Vertex capture and primitive building: counts, list order and pooling.

#include "pipe_test_util.h"

namespace {

std::vector<uint32_t> RecordTypes(GLuint name) {
  std::vector<uint32_t> out;
  void *p = nullptr;
  if (RXK_prl_inq_list_pointer_temp(name, 0, &p) != 0 || !p) return out;
  const uint8_t *b = (const uint8_t *)p;
  uint32_t used = prl_get_u32(b + 8);
  for (uint32_t pos = 16; pos + 8 <= used;) {
    uint32_t t = prl_get_u32(b + pos), len = prl_get_u32(b + pos + 4);
    out.push_back(t);
    if (len < 8) break;
    pos += len;
  }
  return out;
}

// The FACES block of list `name`: face and vertex counts, and the indices.
bool Faces(GLuint name, int *faces, int *verts, std::vector<uint32_t> *idx) {
  void *p = nullptr;
  if (RXK_prl_inq_list_pointer_temp(name, 0, &p) != 0 || !p) return false;
  const uint8_t *b = (const uint8_t *)p;
  uint32_t used = prl_get_u32(b + 8);
  for (uint32_t pos = 16; pos + 8 <= used;) {
    uint32_t t = prl_get_u32(b + pos), len = prl_get_u32(b + pos + 4);
    if (t == PRL_BLOCK_FACES) {
      PrimitiveBlock blk;
      if (prl_block_parse(b + pos, len, &blk) != 0) return false;
      *faces = blk.face_count;
      *verts = blk.vertex_count;
      idx->clear();
      for (int f = 0; f < blk.face_count; f++)
        for (uint32_t k : blk.faces[f].idx) idx->push_back(k);
      return true;
    }
    pos += len;
  }
  return false;
}

// The recorded bytes of list `name`, end record included.
std::vector<uint8_t> ListBytes(GLuint name) {
  void *p = nullptr;
  if (RXK_prl_inq_list_pointer_temp(name, 0, &p) != 0 || !p) return {};
  const uint8_t *b = (const uint8_t *)p;
  return std::vector<uint8_t>(b, b + prl_get_u32(b + 8));
}

// A list that leans on vertex sharing: a grid of quad strips whose shared
// corners come back from the next strip, column 0 given as -0.0 in odd
// strips and 0.0 in even ones (position and texture coordinate); then,
// under another attribute mask, triangles with NaN corners and repeats.
void CompileSharingScene(GLuint name) {
  const int N = 20;
  glNewList(name, GL_COMPILE);
  for (int y = 0; y < N; y++) {
    glBegin(GL_QUAD_STRIP);
    for (int x = 0; x <= N; x++)
      for (int row = y; row <= y + 1; row++) {
        float fx = (x == 0 && y % 2) ? -0.0f : float(x);
        glColor4f(float(x % 3) * 0.5f, float(row % 2), 0.25f, 1);
        glTexCoord2f(fx / N, float(row) / N);
        glVertex3f(fx, float(row), 0);
      }
    glEnd();
  }
  glBegin(GL_TRIANGLES);
  const float corners[][3] = {{0, 0, 0},    {1, 0, 0}, {0, 1, -0.0f}, {-0.0f, 0, 0},
                              {0, 1, 0},    {NAN, 1, 0}, {NAN, 1, 0}, {1, 0, -0.0f},
                              {0, NAN, 0}};
  for (const auto &c : corners) glVertex3f(c[0], c[1], c[2]);
  glEnd();
  glEndList();
}

}  // namespace

TEST_F(PipeTest, TooFewVerticesMakeNoPrimitive) {
  Ortho();
  const GLenum modes[] = {GL_TRIANGLE_STRIP, GL_TRIANGLE_FAN, GL_POLYGON, GL_QUAD_STRIP, GL_QUADS,
                          GL_TRIANGLES};
  for (GLenum m : modes)
    for (int n = 1; n <= 2; n++) {
      glNewList(1, GL_COMPILE_AND_EXECUTE);
      glBegin(m);
      for (int i = 0; i < n; i++) glVertex3f(0.1f * float(i), 0, 0);
      glEnd();
      glEndList();
      EXPECT_EQ(0u, Draws()) << m << " " << n;
      EXPECT_EQ(std::vector<uint32_t>{}, RecordTypes(1)) << m << " " << n;
    }
}

TEST_F(PipeTest, StripOfFiveVerticesGivesThreeTriangles) {
  Ortho();
  glBegin(GL_TRIANGLE_STRIP);
  for (int i = 0; i < 5; i++) glVertex3f(0.1f * float(i), 0.1f * float(i % 2), 0);
  glEnd();
  ASSERT_EQ(1u, Draws());
  EXPECT_EQ((std::vector<uint16_t>{2, 1, 0, 1, 2, 3, 4, 3, 2}), PRL_rec_d3d_draws()[0].indices);
}

TEST_F(PipeTest, LinesAndPointsFollowThePendingFaceListInTheList) {
  glNewList(1, GL_COMPILE);
  Tri(0, 0, 0, 1, 0, 0, 1);
  glBegin(GL_LINES);
  glVertex3f(0, 0, 0);
  glVertex3f(1, 1, 0);
  glEnd();
  glBegin(GL_POINTS);
  glVertex3f(0, 0, 0);
  glEnd();
  Tri(0, 0, 0, 1, 0, 0, 1);
  glEndList();
  EXPECT_EQ((std::vector<uint32_t>{PRL_BLOCK_FACES, PRL_BLOCK_LINES, PRL_BLOCK_POINTS,
                                   PRL_BLOCK_FACES, RXK_PRL_OP_glEndList}),
            RecordTypes(1));
}

TEST_F(PipeTest, PoolingSharesNegativeZeroButNeverNaN) {
  glNewList(1, GL_COMPILE);
  glBegin(GL_TRIANGLES);
  glVertex3f(0, 0, 0);
  glVertex3f(1, 0, 0);
  glVertex3f(0, 1, 0);
  glVertex3f(-0.0f, 0, -0.0f);  // equal to the first vertex
  glVertex3f(0, 1, 0);
  glVertex3f(NAN, 1, 0);
  glVertex3f(NAN, 1, 0);  // a NaN equals nothing, itself included
  glVertex3f(1, 0, 0);
  glVertex3f(0, 1, 0);
  glEnd();
  glEndList();
  int f = 0, v = 0;
  std::vector<uint32_t> idx;
  ASSERT_TRUE(Faces(1, &f, &v, &idx));
  EXPECT_EQ(3, f);
  EXPECT_EQ(5, v);
  EXPECT_EQ((std::vector<uint32_t>{0, 1, 2, 0, 2, 3, 4, 1, 2}), idx);
}

TEST_F(PipeTest, PoolingMatchesALinearSearchOnALargeList) {
  // A grid of quads, each corner shared by up to six triangles: the pool
  // must hold every distinct corner once, in first-use order.
  const int N = 40;
  glNewList(1, GL_COMPILE);
  for (int y = 0; y < N; y++) {
    glBegin(GL_QUAD_STRIP);
    for (int x = 0; x <= N; x++) {
      glColor4f(float(x) / N, float(y) / N, 0, 1);
      glVertex3f(float(x), float(y), 0);
      glColor4f(float(x) / N, float(y + 1) / N, 0, 1);
      glVertex3f(float(x), float(y + 1), 0);
    }
    glEnd();
  }
  glEndList();
  int f = 0, v = 0;
  std::vector<uint32_t> idx;
  ASSERT_TRUE(Faces(1, &f, &v, &idx));
  EXPECT_EQ(2 * N * N, f);
  EXPECT_EQ((N + 1) * (N + 1), v);
  // First use order: each index is at most one above the largest seen.
  uint32_t top = 0;
  for (uint32_t k : idx) {
    ASSERT_LE(k, top + 1);
    if (k > top) top = k;
  }
}

TEST_F(PipeTest, ReplayedListDrawsLikeTheImmediateCall) {
  Frustum();
  glEnable(GL_LIGHTING);
  glEnable(GL_LIGHT0);
  glNewList(1, GL_COMPILE);
  glBegin(GL_TRIANGLES);
  glNormal3f(0, 0, 1);
  glVertex3f(-0.5f, -0.5f, -2);
  glNormal3f(0, 0.6f, 0.8f);
  glVertex3f(0.5f, -0.5f, -2);
  glVertex3f(0, 0.5f, -2);
  glEnd();
  glEndList();
  glCallList(1);
  ASSERT_EQ(1u, Draws());
  std::vector<D3DTLVERTEX> listed = PRL_rec_d3d_corners(D3DPT_TRIANGLELIST);
  PRL_rec_d3d_clear();
  glBegin(GL_TRIANGLES);
  glNormal3f(0, 0, 1);
  glVertex3f(-0.5f, -0.5f, -2);
  glNormal3f(0, 0.6f, 0.8f);
  glVertex3f(0.5f, -0.5f, -2);
  glVertex3f(0, 0.5f, -2);
  glEnd();
  std::vector<D3DTLVERTEX> direct = PRL_rec_d3d_corners(D3DPT_TRIANGLELIST);
  ASSERT_EQ(listed.size(), direct.size());
  for (size_t i = 0; i < listed.size(); i++)
    EXPECT_EQ(0, memcmp(&listed[i], &direct[i], sizeof(D3DTLVERTEX))) << i;
}

TEST_F(PipeTest, PooledListIsByteIdenticalWithoutTheHashIndex) {
  // The hash index is a shortcut for searching the pool from its first
  // vertex; the same calls must record the same bytes either way. A list of
  // 33,000 distinct vertices first grows the index (it never shrinks) to
  // 2^17 buckets, where the sign bit of a float reaches the bucket number:
  // -0.0 then shares with 0.0 only if the hash treats them alike.
  glNewList(3, GL_COMPILE);
  glBegin(GL_TRIANGLES);
  for (int i = 0; i < 33000; i++) glVertex3f(float(i), float(i % 7), 0);
  glEnd();
  glEndList();
  CompileSharingScene(1);
  prl_pool_index_off = 1;
  CompileSharingScene(2);
  prl_pool_index_off = 0;
  std::vector<uint8_t> hashed = ListBytes(1), searched = ListBytes(2);
  ASSERT_FALSE(searched.empty());
  ASSERT_EQ(searched.size(), hashed.size());
  size_t diff = 0;
  while (diff < hashed.size() && hashed[diff] == searched[diff]) diff++;
  EXPECT_EQ(hashed.size(), diff) << "first difference at byte " << diff;
  // Sharing really happened: the grid's corners are pooled.
  int f = 0, v = 0;
  std::vector<uint32_t> idx;
  ASSERT_TRUE(Faces(1, &f, &v, &idx));
  EXPECT_EQ(2 * 20 * 20, f);
  EXPECT_EQ(21 * 21, v);
}
