// The OpenFlight record stream at its edges: records longer and shorter
// than the reader's buffer, the eight-byte look-ahead, short reads, the
// byte-order modes, the check of records against their layouts, and the
// opcode table's lookup.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include <unistd.h>

#include "flt_local.h"
#include "flt_test_support.h"
#include "krv_testing.h"

namespace {

using flt_test::Rec;

class Stream : public ::testing::Test {
 protected:
  void SetUp() override { flt_test::Start(); }
  void TearDown() override {
    if (file) mgl_file_close(file);
    if (!path.empty()) remove(path.c_str());
    flt_test::little_endian = false;
    flt_test::Stop();
  }
  // Opens bytes as a checked file; the kind, or -1.
  int Open(const std::string &bytes) {
    path = "/tmp/flt_stream_" + std::to_string(getpid()) + ".flt";
    FILE *fp = fopen(path.c_str(), "wb");
    fwrite(bytes.data(), 1, bytes.size(), fp);
    fclose(fp);
    file = mgl_file_open(path.c_str());
    return file ? mgl_file_open_check(file) : -1;
  }
  int Opcode(const uint8_t *b) { return file->swap ? b[0] << 8 | b[1] : b[1] << 8 | b[0]; }
  FLT_File *file = nullptr;
  std::string path;
};

// Whole records into buffers of several sizes: a longer record is cut to
// the buffer with the message and the next record is read at its place;
// a shorter one leaves the rest of the buffer zero.
TEST_F(Stream, RecordsLongerAndShorterThanTheBuffer) {
  struct Case {
    int size;     // the caller's buffer
    int stored;   // what the call returns
    bool cut;     // the "exceeds expected" message
  };
  const Case cases[] = {
      {44, 44, false}, {64, 44, false}, {43, 43, true}, {20, 20, true}, {4, 4, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.size);
    ASSERT_EQ(Open(flt_test::Header() + Rec(2, 44).text(4, "g").u8(43, 7).Done() +
                   flt_test::Push()),
              1);
    uint8_t head[400];
    ASSERT_EQ(mgl_file_read_record(file, head, sizeof head, 0), 320);
    uint8_t buffer[64];
    memset(buffer, 0xAA, sizeof buffer);
    krv_test::CaptureStreams cap(true, true);
    int n = mgl_file_read_record(file, buffer, c.size, 0);
    cap.Stop();
    EXPECT_EQ(n, c.stored);
    EXPECT_EQ(Opcode(buffer), 2);
    EXPECT_EQ(cap.Err().find("group: reclen = 44 exceeds expected = " + std::to_string(c.size) +
                             ", opcode = 2") != std::string::npos,
              c.cut)
        << cap.Err();
    for (int i = c.stored; i < c.size; i++) EXPECT_EQ(buffer[i], 0) << i;
    if (c.size < int(sizeof buffer)) {
      EXPECT_EQ(buffer[c.size], 0xAA);
    }
    if (c.stored == 44) {
      EXPECT_EQ(buffer[43], 7);
    }
    // The next record stands where it should.
    uint8_t next[8];
    ASSERT_EQ(mgl_file_read_record(file, next, sizeof next, 0), 4);
    EXPECT_EQ(Opcode(next), 10);
    mgl_file_close(file);
    file = nullptr;
  }
}

// With the opcode already read, only the length follows; a record whose
// file ends early fails with its message.
TEST_F(Stream, KnownOpcodeAndCutRecords) {
  std::string push = flt_test::Push();
  ASSERT_EQ(Open(flt_test::Header() + push + Rec(2, 44).Done().substr(0, 30)), 1);
  uint8_t b[400];
  ASSERT_EQ(mgl_file_read_record(file, b, sizeof b, 0), 320);
  uint8_t op[2];
  ASSERT_EQ(mgl_file_read_field(file, op, 2), 2);
  ASSERT_EQ(mgl_file_read_record(file, b, sizeof b, FLT_OP_PUSH), 4);
  EXPECT_EQ(Opcode(b), 10);
  krv_test::CaptureStreams cap(true, true);
  EXPECT_EQ(mgl_file_read_record(file, b, sizeof b, 0), -1);
  cap.Stop();
  EXPECT_NE(cap.Err().find("file ends in the middle of record"), std::string::npos) << cap.Err();
}

// The look-ahead holds at most eight bytes; reading ahead past the file's
// end zero-fills and says so; a short direct read pads with zeros.
TEST_F(Stream, LookAheadAndShortReads) {
  ASSERT_EQ(Open(flt_test::Header() + flt_test::Push()), 1);
  uint8_t b[400];
  ASSERT_EQ(mgl_file_read_record(file, b, sizeof b, 0), 320);
  const uint8_t nine[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  struct Case {
    const char *what;
    int first, second;  // unread lengths
    bool ok;
  };
  const Case cases[] = {
      {"eight", 8, 0, true}, {"nine", 9, 0, false}, {"four and five", 4, 5, false},
      {"four and four", 4, 4, true},
  };
  for (const Case &c : cases) {
    krv_test::CaptureStreams cap(true, true);
    int a = mgl_file_unread(file, nine, c.first);
    int z = c.second ? mgl_file_unread(file, nine, c.second) : 0;
    cap.Stop();
    EXPECT_EQ(a >= 0 && z >= 0, c.ok) << c.what;
    EXPECT_EQ(cap.Err().find("mgl_file_unread: file: ") != std::string::npos, !c.ok) << c.what;
    if (!c.ok) {
      EXPECT_NE(cap.Err().find("not enough room in lookahead buffer"), std::string::npos);
    }
    // Bytes pushed back come out first.
    int held = (a >= 0 ? c.first : 0) + (z > 0 ? c.second : 0);
    uint8_t out[16];
    if (held > 0) {
      int swapped = -1;
      ASSERT_EQ(mgl_file_read_raw(file, out, held, &swapped), held) << c.what;
      EXPECT_EQ(out[held - 1], nine[(z > 0 ? c.second : c.first) - 1]) << c.what;
    }
  }
  // Wanting more than the look-ahead holds fails; wanting past the end of
  // the file zero-fills with the message.
  krv_test::CaptureStreams cap(true, true);
  EXPECT_EQ(mgl_file_min_look(file, nullptr, 0, 9), -1);
  EXPECT_EQ(mgl_file_min_look(file, nullptr, 0, 8), 8);
  cap.Stop();
  EXPECT_NE(cap.Err().find("mgl_file_min_look: file: "), std::string::npos);
  EXPECT_NE(cap.Err().find("not enough room in lookahead buffer"), std::string::npos);
  EXPECT_NE(cap.Err().find("record contains partial field"), std::string::npos) << cap.Err();
  uint8_t out[8];
  ASSERT_EQ(mgl_file_read_raw(file, out, 8, nullptr), 8);
  EXPECT_EQ(Opcode(out), 10);
  EXPECT_EQ(out[4], 0);
  memset(out, 0xAA, sizeof out);
  EXPECT_EQ(mgl_file_read_direct(file, out, 8), 0);
  EXPECT_EQ(out[7], 0);
  EXPECT_EQ(mgl_file_skip(file, 600), 0);
}

// Pieces of at most 512 bytes: a skip of a long record leaves the stream
// at the next one.
TEST_F(Stream, SkipInPieces) {
  std::string comment = flt_test::Comment(std::string(1500, 'c'));
  ASSERT_EQ(Open(flt_test::Header() + comment + flt_test::Push()), 1);
  uint8_t b[400];
  ASSERT_EQ(mgl_file_read_record(file, b, sizeof b, 0), 320);
  EXPECT_EQ(mgl_file_skip(file, int(comment.size())), int(comment.size()));
  ASSERT_EQ(mgl_file_read_record(file, b, sizeof b, 0), 4);
  EXPECT_EQ(Opcode(b), 10);
}

// The byte-order modes: a big-endian file is swapped; a little-endian one
// is read as it is, or in the test mode when RXI_ENV_MGL_BSWAP_TEST says
// so; the import reads the same model in every mode.
TEST_F(Stream, ByteSwapModes) {
  struct Case {
    bool little;
    const char *env;  // null: unset
    int mode;
  };
  const Case cases[] = {
      {false, nullptr, 1}, {false, "1", 1}, {true, nullptr, 0},
      {true, "1", 2},      {true, "", 2},   {true, "0", 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.little << " " << (c.env ? c.env : "unset"));
    if (c.env)
      setenv("RXI_ENV_MGL_BSWAP_TEST", c.env, 1);
    else
      unsetenv("RXI_ENV_MGL_BSWAP_TEST");
    flt_test::little_endian = c.little;
    std::string model = flt_test::Header() + flt_test::Push() + flt_test::Group("g") +
                        flt_test::Pop();
    krv_test::CaptureStreams cap(true, true);
    int kind = Open(model);
    cap.Stop();
    ASSERT_EQ(kind, 1);
    EXPECT_EQ(file->bswap, c.mode);
    EXPECT_EQ(cap.Err().find("mglink: forced byte-swap test mode") != std::string::npos,
              c.mode == 2);
    mgl_file_close(file);
    file = nullptr;
    int rc = -1;
    krv_test::CaptureStreams cap2(true, true);
    RX_OBD *d = flt_test::ImportBytes(model, &rc, "name=M structure=on");
    cap2.Stop();
    EXPECT_EQ(rc, 0) << cap2.Err();
    ASSERT_NE(d, nullptr);
    EXPECT_STREQ(d->name, "M");
    RX_obd_free(d);
  }
  unsetenv("RXI_ENV_MGL_BSWAP_TEST");
}

// Records checked against their layouts as they are read: one longer than
// its fixed layout is reported once, one without a layout of its own is
// named as unknown, and records that fit say nothing.
TEST_F(Stream, RecordsAgainstTheirLayouts) {
  struct Case {
    const char *what;
    std::string record;
    const char *message;  // null: none
  };
  const Case cases[] = {
      {"material palette as laid out", Rec(113, 84).Done(), nullptr},
      {"material palette four bytes longer", Rec(113, 88).Done(),
       "type=material_palette, opcode = 113, length = 88, exceeds control table"},
      {"light point eight bytes longer", Rec(111, 164).Done(),
       "type=light_point, opcode = 111, length = 164, exceeds control table"},
      {"group with more than its fields", Rec(2, 60).Done(), nullptr},
      {"no layout", Rec(15, 12).Done(), "unknown opcode: unknown_record_015 = 15"},
  };
  for (const Case &c : cases) {
    ASSERT_EQ(Open(flt_test::Header() + c.record + flt_test::Push()), 1) << c.what;
    uint8_t b[400];
    krv_test::CaptureStreams cap(true, true);
    EXPECT_EQ(mgl_file_read_record(file, b, sizeof b, 0), 320);
    EXPECT_EQ(mgl_file_read_record(file, b, sizeof b, 0), int(c.record.size())) << c.what;
    EXPECT_EQ(mgl_file_read_record(file, b, sizeof b, 0), 4) << c.what;
    cap.Stop();
    EXPECT_EQ(Opcode(b), 10) << c.what;
    if (c.message) {
      size_t at = cap.Err().find(c.message);
      EXPECT_NE(at, std::string::npos) << c.what << "\n" << cap.Err();
      EXPECT_EQ(cap.Err().find(c.message, at + 1), std::string::npos) << "once: " << c.what;
    } else {
      EXPECT_EQ(cap.Err().find("mgl_file_bs"), std::string::npos) << c.what << "\n" << cap.Err();
    }
    mgl_file_close(file);
    file = nullptr;
  }
}

// The layout table's own checks, over tables of one fault each; the
// loader's table passes them silently.
TEST_F(Stream, LayoutTableChecks) {
  const int B = FLT_LAYOUT_BEGIN, Z = FLT_LAYOUT_SIZE, E = FLT_LAYOUT_END;
  struct Case {
    const char *what;
    std::vector<FLT_LayoutEntry> table;
    const char *message;
  };
  const Case cases[] = {
      {"opcode 0", {{B, 0}, {E, 0}}, "mgl_file_init_rtab: opcode <= 0"},
      {"no END", {{B, 5}, {1, 4}, {B, 6}, {E, 0}},
       "mgl_file_init_rtab: rec info ends with other than END ; op=5"},
      {"END alone", {{E, 9}}, "mgl_file_init_rtab: rec info ends outside of BEGIN ; previous op=9"},
      {"field alone", {{1, 4}}, "mgl_file_init_rtab: rec info entry outside of BEGIN"},
      {"size off", {{B, 7}, {Z, 12}, {4, 1}, {E, 0}},
       "record info for opcode 7: specified size = 12, conversion size = 8"},
      {"size off, not rounded", {{B, 7}, {Z, 12}, {4, 1}, {1, 1}, {E, 0}},
       "record info for opcode 7 not rounded: specified size = 12, conversion size = 9"},
      {"significant opcode left out", {{B, 7}, {Z, -1}, {1, -1}, {E, 0}},
       "significant opcode not in byte-swap table: header = 1"},
  };
  for (const Case &c : cases) {
    krv_test::CaptureStreams cap(true, true);
    mgl_file_init_rtab_from(c.table.data(), int(c.table.size()));
    cap.Stop();
    EXPECT_NE(cap.Err().find(c.message), std::string::npos) << c.what << "\n" << cap.Err();
  }
  krv_test::CaptureStreams cap(true, true);
  EXPECT_EQ(mgl_file_init_rtab(), 0);
  cap.Stop();
  EXPECT_EQ(cap.Err(), "");
}

// A caller's own block converted without a reader: the vertex palette's
// length word is turned; a width the swap does not know is reported.
TEST_F(Stream, BlockConvertedWithoutAReader) {
  ASSERT_EQ(mgl_file_init_rtab(), 0);
  const int B = FLT_LAYOUT_BEGIN, Z = FLT_LAYOUT_SIZE, E = FLT_LAYOUT_END;
  const FLT_LayoutEntry odd[] = {{B, 67}, {Z, -1}, {3, 1}, {1, -1}, {E, 0}};
  krv_test::CaptureStreams cap(true, true);
  mgl_file_init_rtab_from(odd, 5);
  FLT_SwapCursor c{};
  c.opcode = 67;
  c.length = 8;
  c.passed = 4;
  c.row = 0;
  c.entry = 1;
  c.repeat = -2;
  uint8_t body[4] = {1, 2, 3, 4};
  EXPECT_EQ(mgl_file_bs_data(nullptr, &c, 1, body, 4, 0), 0);
  cap.Stop();
  EXPECT_NE(cap.Err().find("mgl_file_swap_bytes: non-file-call: invalid size value = 3"),
            std::string::npos)
      << cap.Err();
  krv_test::CaptureStreams quiet(true, true);
  mgl_file_init_rtab();
  quiet.Stop();
  FLT_SwapCursor v{};
  v.opcode = 67;
  v.length = 8;
  v.passed = 4;
  v.row = -1;
  // The loader's layout of the vertex palette: one 4-byte field.
  const FLT_LayoutEntry vp[] = {{B, 67}, {Z, 8}, {4, 1}, {E, 0}};
  mgl_file_init_rtab_from(vp, 4);
  v.row = 0;
  v.entry = 1;
  v.repeat = -2;
  uint8_t word[4] = {1, 2, 3, 4};
  krv_test::CaptureStreams cap2(true, true);
  EXPECT_EQ(mgl_file_bs_data(nullptr, &v, 1, word, 4, 0), 0);
  mgl_file_init_rtab();
  cap2.Stop();
  EXPECT_EQ(word[0], 4);
  EXPECT_EQ(word[3], 1);
}

// The opcode table's lookup arrays: a value in two rows of one column is
// reported with both row numbers and the first row kept; the loader's own
// table maps its second numbers without a report.
TEST_F(Stream, OpcodeLookupRedundantEntries) {
  const MglOpcodeRow rows[] = {
      {1, 600, FLT_CAT_NORMAL, "first"},
      {1, -1, FLT_CAT_NORMAL, "again"},
      {2, 600, FLT_CAT_IGNORED, "second"},
      {12, 700, FLT_CAT_NORMAL, "twelve"},
  };
  MglOpcodeLookup l{};
  krv_test::CaptureStreams cap(true, true);
  EXPECT_EQ(mgl_opcode_build_lookup(rows, 4, &l), 2);
  cap.Stop();
  EXPECT_NE(cap.Err().find("mgl: mg opcode table opcode 1 has redundant entries: 0 and 1"),
            std::string::npos)
      << cap.Err();
  EXPECT_NE(cap.Err().find("mgl: gg opcode table opcode 600 has redundant entries: 0 and 2"),
            std::string::npos);
  EXPECT_EQ(l.index[0][1 - l.low[0]], 0);
  EXPECT_EQ(l.index[1][600 - l.low[1]], 0);
  EXPECT_EQ(l.low[0], 0);  // lowest 1 taken as 0
  EXPECT_EQ(l.low[1], 600);
  mgl_opcode_free_lookup(&l);
  krv_test::CaptureStreams quiet(true, true);
  EXPECT_EQ(mgl_opcode_map(617), 1);
  EXPECT_EQ(mgl_opcode_map(581), 96);
  EXPECT_EQ(mgl_opcode_map(127), 127);
  EXPECT_EQ(mgl_opcode_inq_class(84), FLT_CAT_NORMAL);
  quiet.Stop();
  EXPECT_EQ(quiet.Err(), "");
}

}  // namespace

namespace {

// The group processor takes only group-like records: any other is read,
// named and refused.
TEST_F(Stream, GroupProcessorRefusesOtherRecords) {
  struct Case {
    std::string record;
    const char *message;
  };
  const Case cases[] = {
      {flt_test::Polygon("p"), "invalid opcode seen in mgl_group_process: polygon = 5"},
      {Rec(67, 8).Done(), "invalid opcode seen in mgl_group_process: vtx_table = 67"},
      {Rec(113, 84).Done(), "invalid opcode seen in mgl_group_process: material_palette = 113"},
  };
  for (const Case &c : cases) {
    ASSERT_EQ(Open(flt_test::Header() + c.record + flt_test::Push()), 1);
    FLT_Rec head;
    ASSERT_GT(mgl_file_next_record(file, &head), 0);
    mgl.file = file;
    krv_test::CaptureStreams cap(true, true);
    int rc = mgl_group_process();
    cap.Stop();
    mgl.file = nullptr;
    EXPECT_EQ(rc, -1);
    EXPECT_NE(cap.Err().find(c.message), std::string::npos) << cap.Err();
    mgl_file_close(file);
    file = nullptr;
  }
}

}  // namespace
