// The forms a model file may take, from literal bytes: little-endian, with
// an 8-byte 0xFFFF prefix (kind 2), scrambled (kind 3), and faces with the
// old vertex records 7-9 inline.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "flt_local.h"
#include "flt_test_support.h"
#include "krv_testing.h"
#include "r_public.h"

namespace {

using flt_test::Rec;

class FltForms : public ::testing::Test {
 protected:
  void SetUp() override { flt_test::Start(); }
  void TearDown() override {
    flt_test::little_endian = false;
    flt_test::Stop();
  }
  RX_OBD *Import(const std::string &bytes, int *rc) {
    krv_test::CaptureStreams cap(true, true);
    RX_OBD *d = flt_test::ImportBytes(bytes, rc, "name=FORM");
    cap.Stop();
    err_ = cap.Err();
    return d;
  }
  std::string err_;
};

int Total(RX_OBD *d, int kind) {
  int v = 0;
  RX_obd_inq_total_count(d, kind, &v);
  return v;
}

// A triangle in a group, through the vertex pool.
std::string Model() {
  const float xyz[] = {0, 0, 0, 2, 0, 0, 0, 2, 0};
  const int tri[] = {0, 1, 2};
  Rec colors(32, 4228);
  colors.u8(132 + 4 * 2, 255).u8(132 + 4 * 2 + 3, 255);  // entry 2: red
  return flt_test::Header() + colors.Done() + flt_test::VertexPool(xyz, 3) + flt_test::Push() +
         flt_test::Group("g") + flt_test::Push() + flt_test::Polygon("p", 2 * 128 + 127) +
         flt_test::Push() + flt_test::VertexList(tri, 3) + flt_test::Pop() + flt_test::Pop() +
         flt_test::Pop();
}

void ExpectTriangle(RX_OBD *d, const std::string &err) {
  ASSERT_NE(d, nullptr) << err;
  EXPECT_EQ(Total(d, MGL_COUNT_POLYGONS), 1);
  RX_obd_update(d);
  float box[6];
  int state = 0;
  RX_obd_inq_bound_computed(d, box, &state);
  ASSERT_EQ(state, RX_BOUND_VALID);
  float u = mgl_unit_factor(0, 1);
  EXPECT_NEAR(box[1], 2 * u, 1e-4);  // x 0..2
  EXPECT_NEAR(box[4], -2 * u, 1e-4);  // file y 0..2 is toolkit z 0..-2
}

TEST_F(FltForms, BigAndLittleEndian) {
  int rc = -1;
  ExpectTriangle(Import(Model(), &rc), err_);
  flt_test::little_endian = true;
  std::string little = Model();
  flt_test::little_endian = false;
  EXPECT_EQ(uint8_t(little[0]), 1);  // the header's opcode, low byte first
  ExpectTriangle(Import(little, &rc), err_);
  EXPECT_EQ(rc, 0);
}

TEST_F(FltForms, KindTwoSkipsItsPrefix) {
  std::string prefixed = std::string("\xFF\xFF\x01\x02\x03\x04\x05\x06", 8) + Model();
  int rc = -1;
  ExpectTriangle(Import(prefixed, &rc), err_);
  EXPECT_EQ(rc, 0);
}

TEST_F(FltForms, KindThreeIsDescrambled) {
  // A scrambled container: magic, a key line, the end line, one byte and
  // padding to a multiple of 8; the body XOR-scrambled by key and offset.
  std::string header = std::string("-=*+--model key\n++\n") + '\0';
  while (header.size() % 8) header += 'p';
  krv_test::ScratchDir dir;
  std::string probe = dir.File("probe.bin");
  {
    FILE *fp = fopen(probe.c_str(), "wb");
    ASSERT_NE(fp, nullptr);
    fwrite(header.data(), 1, header.size(), fp);
    fclose(fp);
  }
  R_BIN_READER r{};
  r.stream = fopen(probe.c_str(), "rb");
  ASSERT_NE(r.stream, nullptr);
  snprintf(r.path, sizeof r.path, "%s", probe.c_str());
  int header_length = R_bin_open(&r);
  fclose(r.stream);
  ASSERT_EQ(header_length, int(header.size()));
  std::string body = Model();
  R_descramble(r.key, header_length, body.data(), body.size());
  int rc = -1;
  ExpectTriangle(Import(header + body, &rc), err_);
  EXPECT_EQ(rc, 0);
}

TEST_F(FltForms, OldVertexRecordsInline) {
  // Records 7, 8 and 9 carry 32-bit integer coordinates at 4, 8, 12 and a
  // 16-bit colour index at 18.
  std::string f = flt_test::Header(1400) + Rec(32, 4228).Done() + flt_test::Push() +
                  flt_test::Group("g") + flt_test::Push() + flt_test::Polygon("p");
  const int xyz[3][3] = {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}};
  const int ops[3] = {7, 8, 9};
  for (int i = 0; i < 3; i++)
    f += Rec(ops[i], 40)
             .u32(4, uint32_t(xyz[i][0]))
             .u32(8, uint32_t(xyz[i][1]))
             .u32(12, uint32_t(xyz[i][2]))
             .u16(18, 0xffff)
             .Done();
  f += flt_test::Pop() + flt_test::Pop();
  int rc = -1;
  ExpectTriangle(Import(f, &rc), err_);
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(Total(Import(f, &rc), MGL_COUNT_VERTICES), 3);
}

}  // namespace
