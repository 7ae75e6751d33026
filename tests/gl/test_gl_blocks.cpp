// Vertex capture, primitive building and primitive blocks in lists.

#include <cmath>

#include "gl_test_util.h"

namespace {

// Parsing leaves pointers into `bytes`, so the two members belong together. Filling `bytes` again
// ends the old pointers, and a copy of the struct would still point into the original's buffer.
struct ParsedBlock {
  PrimitiveBlock b;
  std::vector<uint8_t> bytes;  // keeps the pointers of b alive
};

// The first record of type `op` in list `name`, parsed.
bool FindBlock(GLuint name, uint32_t op, ParsedBlock *out, int nth = 0) {
  // Walks the list memory: a 16-byte header with the used byte count at offset 8, then records
  // that each begin with a type word and a length word. The result is false when the list has no
  // memory, when fewer than nth + 1 records match, or when the matching record does not parse.
  void *p = nullptr;
  if (RXK_prl_inq_list_pointer_temp(name, 0, &p) != 0 || !p) return false;
  const uint8_t *b = (const uint8_t *)p;
  uint32_t used = prl_get_u32(b + 8);
  // The bound makes sure a whole 8-byte record header lies inside the used part before it is read.
  for (uint32_t pos = 16; pos + 8 <= used;) {
    uint32_t t = prl_get_u32(b + pos), len = prl_get_u32(b + pos + 4);
    // The type is tested first, so nth drops just for matching records. With nth = 1 the first
    // match takes it to 0 and the second match is returned.
    if (t == op && nth-- == 0) {
      // Parsing works on a private copy, so the result stays readable when the list memory changes
      // later.
      out->bytes.assign(b + pos, b + pos + len);
      return prl_block_parse(out->bytes.data(), len, &out->b) == 0;
    }
    // The length counts the record's own 8-byte header, so adding it lands on the next record.
    pos += len;
  }
  return false;
}

void Tri(float x0, float y0, float x1, float y1, float x2, float y2) {
  glVertex3f(x0, y0, 0);
  glVertex3f(x1, y1, 0);
  glVertex3f(x2, y2, 0);
}

}  // namespace

TEST_F(GlTest, OneTriangleListRecordBytes) {
  glNewList(1, GL_COMPILE);
  glBegin(GL_TRIANGLES);
  Tri(0, 0, 1, 0, 0, 1);
  glEnd();
  glEndList();
  // FACES: header, one face (indices and plane), three packed positions.
  std::vector<uint32_t> w = ListWords(1);
  // Four words of list header, twelve of record header, seven for the face, nine for the positions
  // and two for the closing record make 34 words, or 136 bytes. The record alone is 48 + 28 + 36 =
  // 112 bytes, with its faces at offset 48 and its vertices at 48 + 28 = 76.
  std::vector<uint32_t> want = {
      43, 16, 16 + 48 + 28 + 36 + 8, 16 + 48 + 28 + 36 + 8,
      3, 48 + 28 + 36, 1, 48, 3, 0x00030003, 0, 0, 0, 0, 0, 48 + 28,
      0, 1, 2, F(0), F(-0.0f), F(1), F(-0.0f),  // indices, plane (0, 0, 1, 0)
      F(0), F(0), F(0), F(1), F(0), F(0), F(0), F(1), F(0),
      27, 8};
  EXPECT_EQ(want, w);
}

TEST_F(GlTest, SharedEdgeGivesFourPooledVertices) {
  glNewList(1, GL_COMPILE);
  glBegin(GL_TRIANGLES);
  // Six vertices are sent, but (0, 0) and (1, 1) occur in both triangles. Pooling stores each of
  // them once, which leaves four, and a stride of 3 floats means position alone.
  Tri(0, 0, 1, 0, 1, 1);
  Tri(0, 0, 1, 1, 0, 1);
  glEnd();
  glEndList();
  ParsedBlock pb;
  ASSERT_TRUE(FindBlock(1, 3, &pb));
  EXPECT_EQ(2, pb.b.face_count);
  EXPECT_EQ(4, pb.b.vertex_count);
  EXPECT_EQ(3, pb.b.stride);
}

TEST_F(GlTest, PoolingOffGivesThreeVerticesPerFace) {
  // The library is shut down before the variable is set, so that the new context starts with
  // pooling off. That context is then made current for the calls below.
  RXP_prl_library_shutdown();
  PLAT_env_set("RX_ENV_PRL_VERTEX_POOLING", "0");
  RXP_prl_context_create(&gc);
  RXP_prl_context_make_current(gc);
  glNewList(1, GL_COMPILE);
  glBegin(GL_TRIANGLES);
  Tri(0, 0, 1, 0, 1, 1);
  Tri(0, 0, 1, 1, 0, 1);
  glEnd();
  glEndList();
  ParsedBlock pb;
  ASSERT_TRUE(FindBlock(1, 3, &pb));
  EXPECT_EQ(2, pb.b.face_count);
  // The shared corners are now stored again for each face: 2 faces times 3 vertices.
  EXPECT_EQ(6, pb.b.vertex_count);
}

TEST_F(GlTest, ColorBeforeBeginBecomesOneRecordAheadOfFaces) {
  glNewList(1, GL_COMPILE);
  glColor3f(1, 0, 0);
  glBegin(GL_TRIANGLES);
  Tri(0, 0, 1, 0, 1, 1);
  glEnd();
  glEndList();
  auto r = Records(1);
  // The three records are the colour (15), the faces (3) and the record that closes the list.
  ASSERT_EQ(3u, r.size());
  EXPECT_EQ(15u, r[0].first);
  EXPECT_EQ(3u, r[1].first);
  ParsedBlock pb;
  ASSERT_TRUE(FindBlock(1, 3, &pb));
  // An offset of 0 says the vertices carry no colour. It can't be mistaken for a real offset,
  // because position takes up floats 0 to 2.
  EXPECT_EQ(0, pb.b.off_color);
}

TEST_F(GlTest, EqualPerVertexColorsMoveToOneRecord) {
  glNewList(1, GL_COMPILE);
  glBegin(GL_TRIANGLES);
  // The same colour is given before each vertex, inside glBegin. It must come out like a single
  // colour set beforehand: one record ahead of the faces, and no colour floats in the vertices.
  glColor3f(0, 1, 0);
  glVertex3f(0, 0, 0);
  glColor3f(0, 1, 0);
  glVertex3f(1, 0, 0);
  glColor3f(0, 1, 0);
  glVertex3f(1, 1, 0);
  glEnd();
  glEndList();
  auto r = Records(1);
  ASSERT_EQ(3u, r.size());
  EXPECT_EQ(15u, r[0].first);
  ParsedBlock pb;
  ASSERT_TRUE(FindBlock(1, 3, &pb));
  EXPECT_EQ(0, pb.b.off_color);
  EXPECT_EQ(3, pb.b.stride);
}

TEST_F(GlTest, VaryingColorsStayPerVertex) {
  glNewList(1, GL_COMPILE);
  glBegin(GL_TRIANGLES);
  glColor3f(1, 0, 0);
  glVertex3f(0, 0, 0);
  glColor3f(0, 1, 0);
  glVertex3f(1, 0, 0);
  glColor3f(0, 0, 1);
  glVertex3f(1, 1, 0);
  glEnd();
  glEndList();
  ParsedBlock pb;
  ASSERT_TRUE(FindBlock(1, 3, &pb));
  // Position fills floats 0 to 2 and the four colour floats follow at 3, so the stride is 7. Blue
  // of the third vertex is then float 7 * 2 + 3 + 2 = 19.
  EXPECT_EQ(3, pb.b.off_color);
  EXPECT_EQ(7, pb.b.stride);
  EXPECT_EQ(1.0f, pb.b.vertices[7 * 2 + 3 + 2]);  // third vertex blue
}

TEST_F(GlTest, EqualAmbientAndDiffuseGiveOneMaterialRecord) {
  const float c[4] = {0.5f, 0.5f, 0.5f, 1};
  glNewList(1, GL_COMPILE);
  glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, c);
  glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, c);
  glEndList();
  std::vector<uint32_t> w = ListWords(1);
  // Four list header words, eight words for one material record and two for the closing record. A
  // second material record would make the list longer. Word 7 is the fourth word of the record
  // that starts at word 4.
  ASSERT_EQ(4u + 8 + 2, w.size());
  EXPECT_EQ(39u, w[4]);
  EXPECT_EQ(uint32_t(GL_AMBIENT_AND_DIFFUSE), w[7]);
}

TEST_F(GlTest, TwoTextureSetsGiveFlags27AndFourTextureWords) {
  glNewList(1, GL_COMPILE);
  glBegin(GL_TRIANGLES);
  for (int i = 0; i < 3; i++) {
    glMultiTexCoord2fSGIS(GL_TEXTURE0_SGIS, float(i), 0);
    glMultiTexCoord2fSGIS(GL_TEXTURE1_SGIS, 0, float(i));
    // The points (0, 0), (1, 1) and (2, 4) do not lie on one line, so the triangle has a real
    // area.
    glVertex3f(float(i), float(i * i), 0);
  }
  glEnd();
  glEndList();
  ParsedBlock pb;
  ASSERT_TRUE(FindBlock(1, 3, &pb));
  EXPECT_EQ(27, pb.b.flags);
  // Three position floats and two coordinates for each of two texture sets; the sets start right
  // after the position.
  EXPECT_EQ(3 + 4, pb.b.stride);
  EXPECT_EQ(3, pb.b.off_tex);
}

TEST_F(GlTest, DegenerateTriangleHasZeroPlane) {
  // The nines show that the function writes the zeros itself. The three points lie on one line, so
  // the cross product of the edges is zero and there is no normal to scale to unit length.
  float plane[4] = {9, 9, 9, 9};
  const float a[3] = {0, 0, 0}, b[3] = {1, 1, 1}, c[3] = {2, 2, 2};
  RXP_prl_compute_plane_tri(a, b, c, plane);
  EXPECT_EQ(0.0f, plane[0]);
  EXPECT_EQ(0.0f, plane[3]);
  // A triangle in the plane z = 5 has the normal (0, 0, 1). The fourth value is minus the dot
  // product of normal and point, hence -5.
  const float d[3] = {0, 0, 5}, e[3] = {1, 0, 5}, f[3] = {0, 1, 5};
  RXP_prl_compute_plane_tri(d, e, f, plane);
  EXPECT_EQ(1.0f, plane[2]);
  EXPECT_EQ(-5.0f, plane[3]);
}

TEST_F(GlTest, LinesAndPointsAreStoredWithFullVertices) {
  glNewList(1, GL_COMPILE);
  glBegin(GL_LINE_LOOP);
  glVertex2f(0, 0);
  glVertex2f(1, 0);
  glVertex2f(1, 1);
  glEnd();
  glBegin(GL_POINTS);
  glVertex2f(5, 5);
  glEnd();
  glEndList();
  ParsedBlock pb;
  ASSERT_TRUE(FindBlock(1, 4, &pb));
  // The loop is stored as separate segments: 3 edges times 2 end points. Each vertex has 35
  // floats, or 140 bytes, so the record is 48 + 840 = 888 bytes long.
  EXPECT_EQ(6, pb.b.vertex_count);
  EXPECT_EQ(35, pb.b.stride);
  EXPECT_EQ(48u + 140 * 6, pb.b.length);
  EXPECT_EQ(PRL_BF_VERTS_OFFSET, pb.b.flags);
  ASSERT_TRUE(FindBlock(1, 5, &pb));
  EXPECT_EQ(1, pb.b.vertex_count);
  EXPECT_EQ(5.0f, pb.b.vertices[0]);
  // Replay hands both blocks to the renderers.
  glCallList(1);
  ASSERT_EQ(2u, PRL_rec_blocks().size());
  EXPECT_EQ(6, PRL_rec_blocks()[0].header.vertex_count);
}

// Immediate drawing: triangles per mode and vertex count.
TEST_F(GlTest, ImmediateTriangleCounts) {
  // Vertices that do not complete a primitive are dropped: 7 vertices make 2 triangles, and 6 make
  // one quad of 2 faces. Fans give n - 2 faces, and a quad strip of 6 vertices has 2 quads, so 4
  // faces.
  struct Case {
    GLenum mode;
    int n;
    int faces;
  } cases[] = {{GL_TRIANGLES, 7, 2}, {GL_QUADS, 6, 2},     {GL_POLYGON, 3, 1},
               {GL_POLYGON, 2, 0},   {GL_TRIANGLE_FAN, 5, 3}, {GL_QUAD_STRIP, 6, 4}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.mode);
    PRL_rec_clear();
    glBegin(c.mode);
    for (int i = 0; i < c.n; i++) glVertex3f(float(i), float(i % 2), 0);
    glEnd();
    // One block arrives even when it has no faces, as with the polygon of 2 vertices.
    ASSERT_EQ(1u, PRL_rec_blocks().size());
    EXPECT_EQ(c.faces, PRL_rec_blocks()[0].header.face_count);
    EXPECT_EQ(0, PRL_rec_blocks()[0].clip_state);  // always clipped
  }
}

TEST_F(GlTest, TriangleStripWindingAlternates) {
  glBegin(GL_TRIANGLE_STRIP);
  for (int i = 0; i < 5; i++) glVertex3f(float(i), float(i % 2), 0);
  glEnd();
  const auto &f = PRL_rec_blocks().at(0).faces;
  ASSERT_EQ(3u, f.size());
  // Written in plain order, the second triangle would be 1, 2, 3 and would face the other way from
  // its neighbours. Its indices are reversed to 3, 2, 1 so that all three keep the same winding.
  EXPECT_EQ((std::vector<uint32_t>{0, 1, 2, 3, 2, 1, 2, 3, 4}),
            (std::vector<uint32_t>{f[0].idx[0], f[0].idx[1], f[0].idx[2], f[1].idx[0], f[1].idx[1],
                                   f[1].idx[2], f[2].idx[0], f[2].idx[1], f[2].idx[2]}));
}

TEST_F(GlTest, LineLoopDrawsClosingSegment) {
  glBegin(GL_LINE_LOOP);
  for (int i = 0; i < 3; i++) glVertex3f(float(i), 0, 0);
  glEnd();
  ASSERT_EQ(1u, PRL_rec_blocks().size());
  // The segments are 0-1, 1-2 and 2-0. Vertices 4 and 5 form the closing one, and with 35 floats
  // per vertex their x values sit at 35 * 4 and 35 * 5.
  EXPECT_EQ(6, PRL_rec_blocks()[0].header.vertex_count);
  EXPECT_EQ(2.0f, PRL_rec_blocks()[0].vertices[35 * 4]);
  EXPECT_EQ(0.0f, PRL_rec_blocks()[0].vertices[35 * 5]);
}

TEST_F(GlTest, UnknownModeIsIgnoredWithMessage) {
  krv_test::CaptureStreams cap(false, true);
  // An unknown mode is accepted here without a word. The message comes from glEnd, which drops the
  // vertices and records no GL error.
  glBegin(12);
  glVertex3f(0, 0, 0);
  glEnd();
  cap.Stop();
  EXPECT_EQ("glEnd: ignoring entity of type (unknown)\n", cap.Err());
  EXPECT_TRUE(PRL_rec_blocks().empty());
  EXPECT_EQ(GL_NO_ERROR, glGetError());
}

TEST_F(GlTest, CompiledTextureCoordinatesAreShiftedOrWarned) {
  glNewList(1, GL_COMPILE);
  glBegin(GL_TRIANGLES);
  glTexCoord2f(20, 0);
  glVertex3f(0, 0, 0);
  glTexCoord2f(21, 0);
  glVertex3f(1, 0, 0);
  glTexCoord2f(20.5f, 1);
  glVertex3f(0, 1, 0);
  glEnd();
  glEndList();
  ParsedBlock pb;
  ASSERT_TRUE(FindBlock(1, 3, &pb));
  ASSERT_EQ(5, pb.b.stride);
  // One shift of 16 serves the whole primitive: 20 becomes 4 and 21 becomes 5, so the differences
  // between vertices stay as they were. With 5 floats per vertex, u is float 3 of each.
  EXPECT_EQ(4.0f, pb.b.vertices[3]);
  EXPECT_EQ(5.0f, pb.b.vertices[5 + 3]);

  krv_test::CaptureStreams cap(false, true);
  glNewList(2, GL_COMPILE);
  glBegin(GL_TRIANGLES);
  // A common shift moves both ends alike and can't narrow a span of 300, so this primitive gets
  // the warning. The third vertex reuses the coordinates (0, 0) set for the second.
  glTexCoord2f(-300, 0);
  glVertex3f(0, 0, 0);
  glTexCoord2f(0, 0);
  glVertex3f(1, 0, 0);
  glVertex3f(0, 1, 0);
  glEnd();
  glEndList();
  cap.Stop();
  EXPECT_EQ(
      "Varnel: warning: texture coords out of range: min_u: -300, max_u: 0, min_v: 0, max_v: 0\n",
      cap.Err());
}

// Coordinates far beyond an int's range are shifted by a whole multiple of
// 16 all the same; an infinite one is kept (and warned) rather than made NaN.
TEST_F(GlTest, FarTextureCoordinatesAreShiftedWithoutOverflow) {
  glNewList(1, GL_COMPILE);
  glBegin(GL_TRIANGLES);
  // Floats of this size are 2^20 apart, so the stored value is itself a multiple of 16 and shifts
  // to exactly 0. All three vertices use it, as it stays the current coordinate.
  glTexCoord2f(-8.8e12f, 0);
  glVertex3f(0, 0, 0);
  glVertex3f(1, 0, 0);
  glVertex3f(0, 1, 0);
  glEnd();
  glEndList();
  ParsedBlock pb;
  ASSERT_TRUE(FindBlock(1, 3, &pb));
  ASSERT_EQ(5, pb.b.stride);
  for (int i = 0; i < 3; i++) EXPECT_EQ(0.0f, pb.b.vertices[5 * i + 3]) << i;

  krv_test::CaptureStreams cap(false, true);
  glNewList(2, GL_COMPILE);
  glBegin(GL_TRIANGLES);
  glTexCoord2f(0, -INFINITY);
  glVertex3f(0, 0, 0);
  glVertex3f(1, 0, 0);
  glVertex3f(0, 1, 0);
  glEnd();
  glEndList();
  cap.Stop();
  EXPECT_EQ(
      "Varnel: warning: texture coords out of range: min_u: 0, max_u: 0, min_v: -inf, max_v: -inf\n",
      cap.Err());
  ASSERT_TRUE(FindBlock(2, 3, &pb));
  // Float 4 is v of the first vertex: three position floats, then u, then v.
  EXPECT_EQ(-INFINITY, pb.b.vertices[4]);
}

TEST_F(GlTest, CompileOnlyVerticesCarryRecordedAttributes) {
  glColor3f(1, 0, 0);  // executing state
  glNewList(1, GL_COMPILE);
  glColor3f(0, 0, 1);
  glBegin(GL_TRIANGLES);
  glVertex3f(0, 0, 0);
  // The captured vertex is read before glEnd. It must hold the blue recorded in the list, and not
  // the red that was executed before the list was opened.
  EXPECT_EQ(1.0f, gc->vtx[0].v[PRL_VO_COLOR + 2]);
  EXPECT_EQ(0.0f, gc->vtx[0].v[PRL_VO_COLOR]);
  glEnd();
  glEndList();
}

TEST_F(GlTest, ToolkitBlockIsCopiedWithOffsets) {
  float verts[10 * 7];
  for (int i = 0; i < 70; i++) verts[i] = float(i);
  PrimitiveBlock b = {};
  b.type = 4;
  b.vertex_count = 10;
  b.stride = 7;
  b.off_color = 3;
  // The block points at the caller's array. The record can't keep such a pointer, so the 280 bytes
  // are copied behind the 48-byte header and found by offset.
  b.vertices = verts;
  glNewList(1, GL_COMPILE);
  RXI_prl_dl_lines(&b);
  glEndList();
  ParsedBlock pb;
  ASSERT_TRUE(FindBlock(1, 4, &pb));
  EXPECT_EQ(48u + 280, pb.b.length);
  EXPECT_EQ(PRL_BF_VERTS_OFFSET, pb.b.flags);
  EXPECT_EQ(69.0f, pb.b.vertices[69]);
  EXPECT_TRUE(PRL_rec_blocks().empty());
  // The same call with no list open draws instead of recording, which adds the one block.
  RXI_prl_dl_lines(&b);  // executing: drawn at once
  EXPECT_EQ(1u, PRL_rec_blocks().size());
}

TEST_F(GlTest, DamagedBlockRecordIsNotDrawn) {
  glNewList(1, GL_COMPILE);
  glBegin(GL_TRIANGLES);
  Tri(0, 0, 1, 0, 0, 1);
  glEnd();
  glEndList();
  void *p = nullptr;
  // Position 16 skips the list header and gives the first record. Its face array starts 48 bytes
  // further on, so the write below changes the first index in the list's own memory.
  ASSERT_EQ(0, RXK_prl_inq_list_pointer_temp(1, 16, &p));
  uint8_t *rec = (uint8_t *)p;
  prl_put_u32(rec + 48, 7);  // face index past the vertex count
  krv_test::CaptureStreams cap(false, true);
  glCallList(1);
  cap.Stop();
  EXPECT_TRUE(PRL_rec_blocks().empty());
  EXPECT_NE(std::string::npos, cap.Err().find("inconsistent payload"));
}

// A block read from a list is in list form already: compiled into another
// list it is copied byte for byte at its own length (its arrays where they
// were, what lies between them kept), and the copy draws. A block whose
// record claims more bytes than were read is written anew instead.
TEST_F(GlTest, ListFormBlockIsCopiedAtItsOwnLength) {
  // The header, one face and three vertices need 48 + 28 + 36 = 112 bytes, so a length of 120
  // leaves 8 bytes of padding. A length of 124 claims 4 bytes more than the buffer has.
  struct Case {
    const char *what;
    uint32_t type, length;
    bool copied;
  };
  const Case cases[] = {
      {"faces, faces before vertices, padded", PRL_BLOCK_FACES, 120, true},
      {"lines, padded", PRL_BLOCK_LINES, 120, true},
      {"length past the bytes read", PRL_BLOCK_FACES, 124, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // The fill value marks the bytes that nothing below writes, so the comparison can tell whether
    // padding and gaps were kept.
    std::vector<uint8_t> src(120, 0xAB);
    const bool faces = c.type == PRL_BLOCK_FACES;
    prl_put_u32(&src[0], c.type);
    prl_put_u32(&src[4], c.length);
    prl_put_u32(&src[8], faces ? 1 : 0);
    prl_put_u32(&src[12], faces ? 48 : 0);
    prl_put_u32(&src[16], 3);
    prl_put_u16(&src[20], faces ? 0x03 : 0x02);
    prl_put_u16(&src[22], 3);
    for (int o = 24; o < 42; o += 2) prl_put_u16(&src[size_t(o)], 0);
    prl_put_u16(&src[42], 0x5A5A);  // a word the library does not read
    // Vertices start at 76 in the line block too. It has no faces, so bytes 48 to 75 belong to no
    // array and test that the gap is copied.
    prl_put_u32(&src[44], 76);
    for (int i = 0; i < 3; i++) prl_put_u32(&src[size_t(48 + 4 * i)], uint32_t(i));
    const float plane[4] = {0, 0, 1, 0};
    for (int i = 0; i < 4; i++) prl_put_f32(&src[size_t(60 + 4 * i)], plane[i]);
    const float verts[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    for (int i = 0; i < 9; i++) prl_put_f32(&src[size_t(76 + 4 * i)], verts[i]);
    PrimitiveBlock b = {};
    // The parser is told the real size, 120, and accepts even the record that claims 124. The
    // choice between copying and rewriting is made later, when the block is compiled.
    ASSERT_EQ(0, prl_block_parse(src.data(), uint32_t(src.size()), &b));
    glNewList(1, GL_COMPILE);
    if (faces)
      RXI_prl_dl_faces(&b);
    else
      RXI_prl_dl_lines(&b);
    glEndList();
    ParsedBlock pb;
    ASSERT_TRUE(FindBlock(1, c.type, &pb));
    if (c.copied) {
      EXPECT_EQ(src, pb.bytes);
    } else {
      // A rewritten record does not keep the 120 bytes of the source, and the marker 0x5A5A at
      // offset 42 is replaced by 0.
      EXPECT_NE(src.size(), pb.bytes.size());
      EXPECT_EQ(0, prl_get_u16(&pb.bytes[42]));
    }
    EXPECT_EQ(3, pb.b.vertex_count);
    EXPECT_EQ(1.0f, pb.b.vertices[3]);
    EXPECT_TRUE(PRL_rec_blocks().empty());
    glCallList(1);
    EXPECT_EQ(1u, PRL_rec_blocks().size());
    // Without this, the block drawn here would fail the check for an empty recorder in the next
    // case.
    PRL_rec_clear();
  }
}
