// The loader's palette-level reading: the float classes and checks, the
// fixed sizes it reads of its records, the vertex pool's growth, the
// vertex data made alike from the first vertex that differs, the colour
// entries' index, and subfaces with and without their special handling.

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>
#include <unistd.h>

#include "flt_local.h"
#include "flt_poly_local.h"
#include "flt_test_support.h"
#include "fltw_public.h"
#include "krv_testing.h"
#include "prl_block.h"
#include "prl_rec.h"
#include "rx_db_public.h"
#include "rx_geo_public.h"

namespace {

using flt_test::Rec;

class FltRecords : public ::testing::Test {
 protected:
  void SetUp() override { flt_test::Start(); }
  void TearDown() override {
    if (file_) {
      mgl_free_palettes();
      mgl_file_close(file_);
      mgl.file = nullptr;
    }
    flt_test::Stop();
  }
  // Imports literal bytes; the definition (freed here) and the messages.
  int ImportBytes(const std::string &bytes) {
    int rc = -1;
    krv_test::CaptureStreams cap(true, true);
    RX_OBD *d = flt_test::ImportBytes(bytes, &rc, "name=R");
    cap.Stop();
    err_ = cap.Err();
    if (d) RX_obd_free(d);
    return rc;
  }
  // Opens bytes for the loader's own readers, at the record after the
  // header.
  void OpenAfterHeader(const std::string &bytes) {
    path_ = "/tmp/flt_records_" + std::to_string(getpid()) + ".flt";
    FILE *fp = fopen(path_.c_str(), "wb");
    ASSERT_NE(fp, nullptr);
    fwrite(bytes.data(), 1, bytes.size(), fp);
    fclose(fp);
    file_ = mgl_file_open(path_.c_str());
    ASSERT_NE(file_, nullptr);
    mgl.file = file_;
    ASSERT_EQ(mgl_file_open_check(file_), 1);
    ASSERT_EQ(mgl_get_rec_op(file_), FLT_OP_HEADER);
    FLT_Rec head;
    ASSERT_GT(mgl_file_next_record_max(file_, &head, MGL_HEADER_SIZE), 0);
    ASSERT_EQ(mgl_read_header(&head), 0);
    mgl_get_rec_op(file_);
    remove(path_.c_str());
  }
  FLT_File *file_ = nullptr;
  std::string path_, err_;
};

// ---------------------------------------------------------------------------
// Float classes
// ---------------------------------------------------------------------------

double D(uint64_t bits) {
  double d;
  memcpy(&d, &bits, sizeof d);
  return d;
}
float F(uint32_t bits) {
  float f;
  memcpy(&f, &bits, sizeof f);
  return f;
}

TEST_F(FltRecords, FloatClassesOfBothWidths) {
  struct Case {
    const char *what;
    uint64_t d;  // 64-bit pattern
    uint32_t f;  // 32-bit pattern
    int cls;
    int check;  // < 0 for NaN and infinity
  };
  const Case cases[] = {
      {"quiet NaN", 0x7ff8000000000000ull, 0x7fc00000u, MGL_FP_QNAN, -1},
      {"negative quiet NaN", 0xfff8000000000001ull, 0xffc00001u, MGL_FP_QNAN, -1},
      {"signalling NaN", 0x7ff0000000000001ull, 0x7f800001u, MGL_FP_SNAN, -1},
      {"negative signalling NaN", 0xfff4000000000000ull, 0xffa00000u, MGL_FP_SNAN, -1},
      {"negative infinity", 0xfff0000000000000ull, 0xff800000u, MGL_FP_NEG_INF, -2},
      {"positive infinity", 0x7ff0000000000000ull, 0x7f800000u, MGL_FP_POS_INF, -2},
      {"negative smallest denormal", 0x8000000000000001ull, 0x80000001u, MGL_FP_NEG_DENORM, 0},
      {"positive largest denormal", 0x000fffffffffffffull, 0x007fffffu, MGL_FP_POS_DENORM, 0},
      {"negative zero", 0x8000000000000000ull, 0x80000000u, MGL_FP_NEG_ZERO, 0},
      {"positive zero", 0, 0, MGL_FP_POS_ZERO, 0},
      {"negative smallest normal", 0x8010000000000000ull, 0x80800000u, MGL_FP_NEG_NORM, 0},
      {"negative one", 0xbff0000000000000ull, 0xbf800000u, MGL_FP_NEG_NORM, 0},
      {"positive smallest normal", 0x0010000000000000ull, 0x00800000u, MGL_FP_POS_NORM, 0},
      {"positive largest finite", 0x7fefffffffffffffull, 0x7f7fffffu, MGL_FP_POS_NORM, 0},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(mgl_fp_class_d(D(c.d)), c.cls) << c.what << " (64-bit)";
    EXPECT_EQ(mgl_fp_class_f(F(c.f)), c.cls) << c.what << " (32-bit)";
    EXPECT_EQ(mgl_fp_check_d(D(c.d)), c.check) << c.what << " (64-bit)";
    EXPECT_EQ(mgl_fp_check_f(F(c.f)), c.check) << c.what << " (32-bit)";
  }
  // The class codes run 0 to 9 in that order.
  EXPECT_EQ(MGL_FP_QNAN, 0);
  EXPECT_EQ(MGL_FP_POS_NORM, 9);
}

// A material's floats are checked: a NaN or an infinity is reported, a
// denormal or a negative zero is not.
TEST_F(FltRecords, MaterialFloatsAreChecked) {
  struct Case {
    float value;
    bool reported;
  };
  const Case cases[] = {{F(0x7f800001u), true},  {F(0xff800000u), true}, {F(0x00000001u), false},
                        {F(0x80000000u), false}, {0.5f, false}};
  for (const Case &c : cases) {
    std::string f = flt_test::Header() +
                    Rec(113, 84).u32(4, 0).f32(24, c.value).f32(76, 1.0f).Done() +
                    flt_test::Push() + flt_test::Group("g") + flt_test::Pop();
    EXPECT_EQ(ImportBytes(f), 0) << err_;
    EXPECT_EQ(err_.find("invalid/inf floating value in material") != std::string::npos,
              c.reported)
        << c.value << "\n" << err_;
  }
}

// A vertex's coordinates are checked as the file's doubles: a NaN (quiet
// or signalling) or an infinity is reported with the vertex's number, and
// so is a value no float holds; a denormal or a negative zero is not. A
// reported coordinate is taken as 0.
TEST_F(FltRecords, VertexCoordinatesCheckedAsDoubles) {
  struct Case {
    double y;
    bool reported;
  };
  const Case cases[] = {{D(0x7ff8000000000000ull), true}, {D(0x7ff0000000000001ull), true},
                        {D(0xfff0000000000000ull), true}, {1e300, true},
                        {D(0x0000000000000001ull), false}, {-0.0, false},
                        {2.0, false}};
  for (const Case &c : cases) {
    std::string pool = Rec(67, 8).u32(4, 8 + 3 * 40).Done();
    const double xyz[3][3] = {{0, 0, 0}, {1, c.y, 0}, {1, 1, 0}};
    for (const auto &p : xyz)
      pool += Rec(68, 40).u16(6, 0x2000).f64(8, p[0]).f64(16, p[1]).f64(24, p[2])
                  .u32(36, 0xffffffffu).Done();
    const int tri[] = {0, 1, 2};
    std::string f = flt_test::Header() + pool + flt_test::Push() + flt_test::Polygon("p") +
                    flt_test::Push() + flt_test::VertexList(tri, 3) + flt_test::Pop() +
                    flt_test::Pop();
    EXPECT_EQ(ImportBytes(f), 0) << err_;
    EXPECT_EQ(err_.find("/v2: invalid/inf floating value in vertex coord") != std::string::npos,
              c.reported)
        << c.y << "\n" << err_;
  }
}

// ---------------------------------------------------------------------------
// Fixed sizes
// ---------------------------------------------------------------------------

// A record longer than the size the loader reads of it is cut to that size,
// said so, and the import goes on at the next record.
TEST_F(FltRecords, RecordLongerThanItsLayoutIsReportedDuringTheImport) {
  struct Case {
    const char *what;
    std::string head, palette;
    const char *message;  // null: none
  };
  std::string header320 = flt_test::Header();
  std::string header324 = Rec(1, 324).text(4, "db").u32(12, 1570).Done();
  auto material = [](int length) { return Rec(113, length).u32(4, 0).f32(76, 1.0f).Done(); };
  const Case cases[] = {
      {"everything at its size", header320, material(84), nullptr},
      {"material palette four bytes longer", header320, material(88),
       "material_palette: reclen = 88 exceeds expected = 84, opcode = 113"},
      {"header four bytes longer", header324, material(84),
       "header: reclen = 324 exceeds expected = 320, opcode = 1"},
      {"colour palette longer", header320, Rec(32, 4236).Done(),
       "color_table: reclen = 4236 exceeds expected = 4232, opcode = 32"},
      {"replicate longer", header320, "",
       "replicate: reclen = 12 exceeds expected = 8, opcode = 60"},
  };
  for (const Case &c : cases) {
    std::string body = flt_test::Group("g");
    if (std::string(c.what) == "replicate longer") body += Rec(60, 12).u16(4, 1).Done();
    std::string f = c.head + c.palette + flt_test::Push() + body + flt_test::Pop();
    EXPECT_EQ(ImportBytes(f), 0) << c.what << "\n" << err_;
    // The header's layout is its 320 bytes: what a longer one holds beyond
    // them is passed as bytes, with the stream's own message.
    EXPECT_EQ(err_.find("type=header, opcode = 1, length = 324, exceeds control table") !=
                  std::string::npos,
              c.head.size() == 324)
        << c.what << "\n" << err_;
    if (c.message)
      EXPECT_NE(err_.find(c.message), std::string::npos) << c.what << "\n" << err_;
    else
      EXPECT_EQ(err_.find("exceeds expected"), std::string::npos) << c.what << "\n" << err_;
  }
}

RX_OBD *Named(RX_OBD *d, const char *name) {
  if (!strcmp(d->name, name)) return d;
  for (RX_OBD *c = d->child; c; c = c->next)
    if (RX_OBD *x = Named(c, name)) return x;
  return nullptr;
}

// The group-like records are read at their sizes: a longer one is cut to
// its size, said so, and the import goes on at the next record (here a
// level of detail's range and the face after it show that); a shorter
// one, as the usual 44-byte group and 28-byte object are, is read as far as
// it goes.
TEST_F(FltRecords, GroupRecordsAreReadAtTheirSizes) {
  struct Case {
    const char *what;
    std::string record;
    const char *message;  // null: none
  };
  const std::string lod72 = Rec(73, 72).text(4, "l").f64(16, 100.0).Done();
  const std::string lod80 = Rec(73, 80).text(4, "l").f64(16, 100.0).Done();
  const std::string dof = Rec(14, 388).text(4, "d").f64(40, 1.0).f64(64, 1.0).Done();
  const Case cases[] = {
      {"group of 44 bytes", Rec(2, 44).text(4, "g").Done(), nullptr},
      {"group of 84 bytes", Rec(2, 84).text(4, "g").Done(),
       "group: reclen = 84 exceeds expected = 80, opcode = 2"},
      {"object of 28 bytes", Rec(4, 28).text(4, "o").Done(), nullptr},
      {"object of 92 bytes", Rec(4, 92).text(4, "o").Done(),
       "object: reclen = 92 exceeds expected = 88, opcode = 4"},
      {"level of detail of 72 bytes", lod72, nullptr},
      {"level of detail of 80 bytes", lod80,
       "level_of_detail_dp: reclen = 80 exceeds expected = 72, opcode = 73"},
      {"old level of detail of 100 bytes", Rec(3, 100).text(4, "l").u32(12, 100).Done(),
       "level_of_detail_old: reclen = 100 exceeds expected = 96, opcode = 3"},
      {"degree of freedom of 388 bytes", dof,
       "degree_of_freedom: reclen = 388 exceeds expected = 384, opcode = 14"},
      {"old bounding box of 32 bytes", Rec(2, 44).text(4, "g").Done() + Rec(51, 32).Done(),
       "geometry_bounding_box_old: reclen = 32 exceeds expected = 28, opcode = 51"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const float xyz[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    const int tri[] = {0, 1, 2};
    std::string face = flt_test::Push() + flt_test::Polygon("p") + flt_test::Push() +
                       flt_test::VertexList(tri, 3) + flt_test::Pop() + flt_test::Pop();
    std::string f = flt_test::Header() + flt_test::VertexPool(xyz, 3) + flt_test::Push() +
                    flt_test::Group("top") + flt_test::Push() + c.record + face + flt_test::Pop() +
                    flt_test::Pop();
    int rc = -1;
    krv_test::CaptureStreams cap(true, true);
    RX_OBD *d = flt_test::ImportBytes(f, &rc, "name=R structure=on structure_depth=64");
    cap.Stop();
    ASSERT_EQ(rc, 0) << cap.Err();
    ASSERT_NE(d, nullptr);
    int triangles = 0;
    RX_obd_inq_total_count(d, MGL_COUNT_TRIANGLES, &triangles);
    EXPECT_EQ(triangles, 1) << cap.Err();
    if (c.record[1] == 73) {
      RX_OBD *l = Named(d, "l");
      ASSERT_NE(l, nullptr);
      float n = -1, far = -1;
      RX_obd_inq_lod_range(l, &n, &far);
      EXPECT_FLOAT_EQ(far, 100.0f * mgl_unit_factor(0, 1));
    }
    if (c.message)
      EXPECT_NE(cap.Err().find(c.message), std::string::npos) << cap.Err();
    else
      EXPECT_EQ(cap.Err().find("exceeds expected"), std::string::npos) << cap.Err();
    RX_obd_free(d);
  }
}

// The old material table is read only whole: one byte short of its
// 11,780 bytes it is ignored with its warning, and no material is taken
// from it (none read with a padded float).
TEST_F(FltRecords, OldMaterialTableShortByOneByteIsIgnored) {
  struct Case {
    int length;
    bool read;
  };
  const Case cases[] = {{11780, true}, {11779, false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.length);
    // Material 0's ambient red and material 63's alpha, its last float.
    std::string table = Rec(66, c.length).f32(4, 0.25f).f32(4 + 63 * 184 + 13 * 4, 0.5f).Done();
    OpenAfterHeader(flt_test::Header() + table + flt_test::Push() + flt_test::Pop());
    FLT_Rec rec;
    ASSERT_EQ(mgl_file_next_record_max(file_, &rec, MGL_MATERIAL_OLD_SIZE), c.length);
    krv_test::CaptureStreams cap(true, true);
    EXPECT_EQ(mgl_read_material_old(&rec), 0);
    cap.Stop();
    const bool read = mgl.material_count > 63 && mgl.materials[0].used && mgl.materials[63].used;
    EXPECT_EQ(read, c.read);
    if (read) {
      EXPECT_FLOAT_EQ(mgl.materials[0].ambient[0], 0.25f);
      EXPECT_FLOAT_EQ(mgl.materials[63].alpha, 0.5f);
    }
    EXPECT_EQ(cap.Err().find("old material table of length 11779 -- ignored") != std::string::npos,
              !c.read)
        << cap.Err();
    mgl_free_palettes();
    mgl_file_close(file_);
    file_ = nullptr;
    mgl.file = nullptr;
  }
}

// ---------------------------------------------------------------------------
// Vertex pool
// ---------------------------------------------------------------------------

std::string Vertex68(double x, int length = 40) {
  return Rec(68, length).u16(6, 0x2000).f64(8, x).u32(36, 0xffffffffu).Done();
}

// The pool is a block of its stated length; a record that does not fit
// grows it by 1,024 bytes (as many steps as the record needs), with one
// message; a pool that ends short of its stated length says so.
TEST_F(FltRecords, VertexPoolGrowsBy1024Bytes) {
  struct Case {
    const char *what;
    uint32_t total;          // stated length
    int big;                 // length of the third record
    size_t room;             // the block's size after reading
    bool grew, inconsistent;
  };
  const Case cases[] = {
      {"exactly full", 8 + 3 * 40, 40, 128, false, false},
      {"one byte short", 8 + 3 * 40 - 1, 40, 127 + 1024, true, false},
      // (no larger than what the file still holds: 120 bytes of vertices
      // and 8 of push and pop after the palette's 8)
      {"stated longer", 8 + 4 * 40, 40, 136, false, true},
      {"stated beyond the file", 0xffffffffu, 40, 136, false, true},
      {"a record beyond one step", 8 + 2 * 40, 1100, 88 + 2048, true, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    std::string pool = Rec(67, 8).u32(4, c.total).Done() + Vertex68(1) + Vertex68(2) +
                       Vertex68(3, c.big);
    OpenAfterHeader(flt_test::Header() + pool + flt_test::Push() + flt_test::Pop());
    ASSERT_EQ(mgl.op, FLT_OP_VERTEX_PALETTE);
    krv_test::CaptureStreams cap(true, true);
    ASSERT_EQ(mgl_read_vertex_pool(file_), 0);
    cap.Stop();
    EXPECT_EQ(mgl.op, FLT_OP_PUSH);  // the next record stands
    EXPECT_EQ(mgl.pool_room, c.room);
    EXPECT_EQ(mgl.pool_size, size_t(88 + c.big));
    const char *grown = "MultiGen vertex pool length being exceeded, expanding pool\n";
    size_t at = cap.Err().find(grown);
    EXPECT_EQ(at != std::string::npos, c.grew) << cap.Err();
    if (c.grew) {
      EXPECT_EQ(cap.Err().find(grown, at + 1), std::string::npos);
    }
    EXPECT_EQ(cap.Err().find("MultiGen vertex pool length inconsistent") != std::string::npos,
              c.inconsistent)
        << cap.Err();
    // Every vertex is found at its offset, the one in the grown part too.
    for (int i = 0; i < 3; i++) {
      FLT_Rec r;
      ASSERT_EQ(mgl_pool_record(uint32_t(8 + 40 * i), &r), 0) << i;
      MglVertex v;
      ASSERT_EQ(mgl_vertex_decode(&r, &v), 0);
      EXPECT_FLOAT_EQ(v.pos[0], float(i + 1) * mgl.unit_scale) << i;
      EXPECT_LE(r.length, MGL_VERTEX_RECORD_MAX);
    }
    FLT_Rec beyond;
    EXPECT_NE(mgl_pool_record(uint32_t(8 + 40 * 2 + c.big), &beyond), 0);
    mgl_free_palettes();
    mgl_file_close(file_);
    file_ = nullptr;
    mgl.file = nullptr;
  }
}

// ---------------------------------------------------------------------------
// Vertex data
// ---------------------------------------------------------------------------

MglVertex V(bool color, bool normal, bool uv) {
  MglVertex v{};
  v.has_color = color;
  v.has_normal = normal;
  v.has_uv = uv;
  if (color) v.rgba[0] = v.rgba[3] = 1.0f;
  if (normal) v.normal[2] = 1.0f;
  if (uv) v.uv[0] = v.uv[1] = 0.5f;
  return v;
}

// The first vertex fixes what the face's vertices carry; the first later
// one that differs adjusts the stored ones (and marks the difference);
// the vertices after it are stored alike. The colour counts only for a
// face that takes its vertices' colours, texture coordinates only for a
// textured face.
TEST_F(FltRecords, VertexDataAdjustedAtTheFirstVertexThatDiffers) {
  const int C = MGL_VTX_COLOR, N = MGL_VTX_NORMALS, T = MGL_VTX_TEXTURE;
  const int BS = MGL_VTX_BAD_SHADING, BN = MGL_VTX_BAD_NORMALS, BT = MGL_VTX_BAD_TEXTURE;
  struct Case {
    const char *what;
    bool per_vertex_color, textured;
    MglVertex v[3];
    int flags[3];  // after each vertex
  };
  const Case cases[] = {
      {"alike", true, true, {V(1, 1, 1), V(1, 1, 1), V(1, 1, 1)},
       {C | N | T, C | N | T, C | N | T}},
      {"third lacks a normal", true, true, {V(0, 1, 0), V(0, 1, 0), V(0, 0, 0)}, {N, N, N | BN}},
      {"second adds texture coordinates", true, true, {V(0, 0, 0), V(0, 0, 1), V(0, 0, 0)},
       {0, T | BT, T | BT}},
      {"second adds a colour", true, false, {V(0, 1, 0), V(1, 1, 0), V(1, 1, 0)},
       {N, C | N | BS, C | N | BS}},
      {"colours of a face that has its own", false, false, {V(0, 0, 0), V(1, 0, 0), V(0, 0, 0)},
       {0, 0, 0}},
      {"texture coordinates of an untextured face", true, false,
       {V(0, 0, 1), V(0, 0, 0), V(0, 0, 1)}, {0, 0, 0}},
  };
  int texture_stand_in = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    PolyLook look{};
    look.per_vertex_color = c.per_vertex_color;
    look.texture = c.textured ? reinterpret_cast<RX_Txr *>(&texture_stand_in) : nullptr;
    MglPoly poly{};
    const float face[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    memcpy(poly.face_rgba, face, sizeof face);
    for (int i = 0; i < 3; i++) {
      mgl_poly_add_vertex(&poly, c.v[i], look);
      EXPECT_EQ(poly.flags, c.flags[i]) << "after vertex " << i + 1;
    }
    ASSERT_EQ(poly.count, 3);
    // Every stored vertex carries what the flags say; what was added to a
    // vertex is the face's colour or the -1.0 markers.
    for (int i = 0; i < 3; i++) {
      const MglVertex &v = poly.v[i];
      EXPECT_EQ(v.has_color, (poly.flags & C) ? 1 : 0) << i;
      EXPECT_EQ(v.has_normal, (poly.flags & N) ? 1 : 0) << i;
      EXPECT_EQ(v.has_uv, (poly.flags & T) ? 1 : 0) << i;
      if ((poly.flags & C) && !c.v[i].has_color) {
        EXPECT_FLOAT_EQ(v.rgba[0], 0.25f) << i;
      }
      if ((poly.flags & N) && !c.v[i].has_normal) {
        EXPECT_FLOAT_EQ(v.normal[0], -1.0f) << i;
      }
      if ((poly.flags & T) && !(c.v[i].has_uv && c.textured)) {
        EXPECT_FLOAT_EQ(v.uv[0], -1.0f) << i;
      }
    }
    R_free(poly.v);
  }
  // A polygon whose count does not match its store is refused.
  MglPoly broken{};
  broken.count = 2;
  krv_test::CaptureStreams cap(true, true);
  mgl_vtx_adjust_vertex_data(MGL_VTX_NORMALS, &broken);
  cap.Stop();
  EXPECT_NE(cap.Err().find("mgl_vtx_adjust_vertex_data: internal error 1\n"), std::string::npos)
      << cap.Err();
}

// ---------------------------------------------------------------------------
// Colour entries
// ---------------------------------------------------------------------------

// An entry keeps the colour index it was made from, and is shared only by
// the same index: two indices of the same colour make two entries.
TEST_F(FltRecords, ColourEntriesKeepTheirIndex) {
  mgl_default_color_table();  // every colour white
  MglColor *a = mgl_pack_color(127, 0, 0, -1);
  MglColor *b = mgl_pack_color(255, 0, 0, -1);
  MglColor *none = mgl_pack_color(-1, 0, 0, -1);
  MglColor *packed = mgl_pack_color(-2, 0xffffffffu, 0, -1);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->index, 127);
  EXPECT_EQ(b->index, 255);
  EXPECT_EQ(none->index, -1);
  EXPECT_EQ(packed->index, -2);
  EXPECT_EQ(memcmp(a->rgba, b->rgba, sizeof a->rgba), 0);  // the same white
  EXPECT_NE(a, b);
  EXPECT_NE(a, none);
  EXPECT_NE(a, packed);
  EXPECT_EQ(mgl_pack_color(127, 0, 0, -1), a);
  EXPECT_EQ(mgl_pack_color(-2, 0xffffffffu, 0, -1), packed);
  // An entry of an index is made current as any other; none is refused.
  EXPECT_EQ(mgl_set_color_index(a, 0), 0);
  EXPECT_EQ(mgl.color_cache.entry, a);
  krv_test::CaptureStreams cap(true, true);
  EXPECT_EQ(mgl_set_color_index(nullptr, 0), -1);
  cap.Stop();
  EXPECT_NE(cap.Err().find("mgl_set_color: Color not defined"), std::string::npos) << cap.Err();
  mgl_poly_free_colors();
}

// Every vertex colour a definition's lists draw (rgba), and whether any
// definition of the tree is drawn with the transparent ones.
void DrawnVertexColours(RX_OBD *d, std::vector<std::array<float, 4>> *colours, bool *transparent) {
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(-100, 100, -100, 100, -100, 100);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  *transparent = false;
  flt_test::ForEachDefinition(d, [&](RX_OBD *x) { *transparent = *transparent || x->alpha_state == 1; });
  flt_test::CallTreeLists(d);
  for (const PrlRecBlock &b : PRL_rec_blocks()) {
    if (b.header.type != PRL_BLOCK_FACES || b.header.off_color < 0) continue;
    for (int v = 0; v < b.header.vertex_count; v++) {
      const float *c = &b.vertices[size_t(v) * size_t(b.header.stride) + size_t(b.header.off_color)];
      colours->push_back({c[0], c[1], c[2], c[3]});
    }
  }
}

// A vertex colour is the vertex's own: its colour entry is made from its
// colour index (the palette colour at the index's intensity, as it is, not
// rounded to 8 bits) or from its packed word with the word's alpha, and a
// vertex alpha below 255 makes the face transparent.
TEST_F(FltRecords, VertexColoursAreMadeFromTheirIndexOrTheirWholePackedWord) {
  // Palette colour 3 is (200, 100, 50); index 3 x 128 + 100 is it at
  // intensity 100/127.
  const int kIndex = 3 * 128 + 100;
  const float kI = 100.0f / 127.0f;
  const std::array<float, 4> at_intensity = {kI * 200.0f / 255.0f, kI * 100.0f / 255.0f,
                                             kI * 50.0f / 255.0f, 1.0f};
  struct Case {
    const char *what;
    int flags;        // of the middle vertex
    uint32_t packed;  // its packed word
    std::array<float, 4> colour;  // its colour drawn
    bool transparent;
  };
  const Case cases[] = {
      {"packed, opaque", 0x1000, 0xff3264c8u, {200 / 255.0f, 100 / 255.0f, 50 / 255.0f, 1.0f},
       false},
      {"packed, alpha 128", 0x1000, 0x803264c8u,
       {200 / 255.0f, 100 / 255.0f, 50 / 255.0f, 128 / 255.0f}, true},
      {"index", 0, 0, at_intensity, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    std::string palette = Rec(32, 4228).u32(132 + 3 * 4, 0x003264c8u).Done();
    std::string pool = Rec(67, 8).u32(4, 8 + 3 * 40).Done();
    const double xy[3][2] = {{0, 0}, {1, 0}, {0, 1}};
    for (int i = 0; i < 3; i++) {
      Rec v(68, 40);
      v.u16(6, i == 1 ? c.flags : 0x1000).f64(8, xy[i][0]).f64(16, xy[i][1]);
      v.u32(32, i == 1 ? c.packed : 0xffffffffu).u32(36, i == 1 ? uint32_t(kIndex) : 0xffffffffu);
      pool += v.Done();
    }
    // A face that takes its vertices' colours (Gouraud), unlit, white.
    std::string face = Rec(5, 84).text(4, "p").u16(26, 0xffff).u16(28, 0xffff).u16(30, 0xffff)
                           .u8(18, 1).u8(48, 1).u32(68, 0xffffffffu).Done();
    const int tri[] = {0, 1, 2};
    std::string f = flt_test::Header() + palette + pool + flt_test::Push() + face +
                    flt_test::Push() + flt_test::VertexList(tri, 3) + flt_test::Pop() +
                    flt_test::Pop();
    int rc = -1;
    krv_test::CaptureStreams cap(true, true);
    RX_OBD *d = flt_test::ImportBytes(f, &rc, "name=VC tmesh=off");
    cap.Stop();
    ASSERT_EQ(rc, 0) << cap.Err();
    ASSERT_NE(d, nullptr);
    std::vector<std::array<float, 4>> colours;
    bool transparent = false;
    DrawnVertexColours(d, &colours, &transparent);
    RX_obd_free(d);
    ASSERT_EQ(colours.size(), 3u);
    EXPECT_EQ(colours[1], c.colour);
    EXPECT_EQ(colours[0], (std::array<float, 4>{1, 1, 1, 1}));
    EXPECT_EQ(transparent, c.transparent);
  }
}

// A vertex's normal or texture pair that holds a NaN or an infinity is
// reported and dropped, as a bad coordinate is taken as 0: the vertex is
// then made alike to the others of its face (the face's plane normal, a
// (0, 0) pair) and nothing that is not finite reaches the lists.
TEST_F(FltRecords, VertexNormalOrTexturePairNotFiniteIsDropped) {
  const float kNaN = std::numeric_limits<float>::quiet_NaN();
  const float kInf = std::numeric_limits<float>::infinity();
  struct Case {
    const char *what;
    float nz, u;
    bool has_normal, has_uv;
    const char *message;  // null: none
  };
  const Case cases[] = {
      {"finite", 1.0f, 0.5f, true, true, nullptr},
      {"NaN normal", kNaN, 0.5f, false, true, "/v2: invalid/inf floating value in vertex normal"},
      {"infinite normal", -kInf, 0.5f, false, true,
       "/v2: invalid/inf floating value in vertex normal"},
      {"NaN texture pair", 1.0f, kNaN, true, false,
       "/v2: invalid/inf floating value in vertex txr coord"},
      {"infinite texture pair", 1.0f, kInf, true, false,
       "/v2: invalid/inf floating value in vertex txr coord"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    std::string bytes = Rec(70, 64).u16(6, 0x2000).f32(40, c.nz).f32(44, c.u).f32(48, 0.25f)
                            .u32(56, 0xffffffffu).Done();
    FLT_Rec rec{70, int(bytes.size()), reinterpret_cast<const uint8_t *>(bytes.data()), 1};
    MglVertex v;
    mgl.vertex_number = 2;
    krv_test::CaptureStreams cap(true, true);
    ASSERT_EQ(mgl_vertex_decode(&rec, &v), 0);
    cap.Stop();
    EXPECT_EQ(v.has_normal, c.has_normal ? 1 : 0);
    EXPECT_EQ(v.has_uv, c.has_uv ? 1 : 0);
    if (c.message)
      EXPECT_NE(cap.Err().find(c.message), std::string::npos) << cap.Err();
    else
      EXPECT_EQ(cap.Err().find("invalid/inf"), std::string::npos) << cap.Err();
    if (v.has_normal) {
      EXPECT_FLOAT_EQ(v.normal[1], 1.0f);  // the file's z is up
    }
  }
}

// ---------------------------------------------------------------------------
// Subfaces
// ---------------------------------------------------------------------------

// With special subface handling (the default) a subface is drawn over its
// face, here raised, and stays out of the surface; without it, it is a
// face like any other: where the file puts it, in the surface.
TEST_F(FltRecords, SubfacesSpecialHandling) {
  const float kU = mgl_unit_factor(0, 1);  // metres into the test toolkit's feet
  struct Case {
    const char *setting;  // null: unset
    float top;            // the model's highest y
    bool subface_in_surface;
  };
  const Case cases[] = {{nullptr, 0.5f, false}, {"1", 0.5f, false}, {"0", 0.0f, true}};
  krv_test::ScratchDir dir;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.setting ? c.setting : "unset");
    FLTW_Model m;
    m.name = "sub";
    FLTW_Node &o = fltw_add_node(&m.nodes, FLTW_OBJECT, "o");
    FLTW_Face &base = fltw_add_face(&o, "base");
    for (const auto &p : {std::pair{0, 0}, {1, 0}, {1, 1}, {0, 1}})
      fltw_face_vertex(&base, p.first, p.second, 0);
    FLTW_Face sub;
    sub.name = "decal";
    fltw_face_vertex(&sub, 0, 0, 0);
    fltw_face_vertex(&sub, 3, 0, 0);
    fltw_face_vertex(&sub, 0, 0.5, 0);
    base.subfaces.push_back(sub);
    std::string error, path = dir.Path() + "/sub.flt";
    ASSERT_EQ(fltw_write_file(&m, path.c_str(), &error), 0) << error;
    setenv("RX_ENV_MGL_SUBFACES_STENCIL", "0", 1);
    setenv("RX_ENV_MGL_SUBFACES_RAISE", "0.5", 1);
    if (c.setting) setenv("RX_ENV_MGL_SUBFACES_SPECIAL", c.setting, 1);
    int rc = -1;
    krv_test::CaptureStreams cap(true, true);
    RX_OBD *d = flt_test::ImportFile(path, &rc, "name=SUB geometry=on");
    cap.Stop();
    unsetenv("RX_ENV_MGL_SUBFACES_STENCIL");
    unsetenv("RX_ENV_MGL_SUBFACES_RAISE");
    unsetenv("RX_ENV_MGL_SUBFACES_SPECIAL");
    ASSERT_EQ(rc, 0) << cap.Err();
    ASSERT_NE(d, nullptr);
    RX_obd_update(d);
    float box[6];
    int state = 0;
    RX_obd_inq_bound_computed(d, box, &state);
    EXPECT_NEAR(box[3], c.top, 1e-4f);
    RX_Geo *surface = nullptr;
    RX_geo_inq_by_name("SUB", &surface);
    ASSERT_NE(surface, nullptr);
    RX_GeoFace *face = nullptr;
    RX_geo_inq_face_xz(surface, nullptr, 2.5f * kU, -0.05f * kU, &face);
    EXPECT_EQ(face != nullptr, c.subface_in_surface);
    RX_obd_free(d);
    RX_geo_delete(surface);
  }
}

}  // namespace
