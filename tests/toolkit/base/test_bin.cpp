/*
 * Tests the R_bin reader on plain and scrambled files, the header parser, the key hash,
 * descrambling and the pool allocator. Known answers come from fixture files: LoadVectors supplies
 * a key and header length per file, and the bytes after each header must read back as body.bin.
 * The other reader tests write small files into a scratch directory and open them through Reader,
 * watching position and failed as well as the values returned.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "krv_testing.h"
#include "r_public.h"

namespace {

std::string Fixture(const std::string &name) { return krv_test::FixturePath("base/" + name); }

// An open reader on a file; closes it when done.
struct Reader {
  // Starts zeroed, so position, key and failed have known values before R_bin_open. A file that
  // cannot be opened leaves stream null.
  R_BIN_READER r{};
  explicit Reader(const std::string &path) {
    r.stream = fopen(path.c_str(), "rb");
    snprintf(r.path, sizeof r.path, "%s", path.c_str());
  }
  ~Reader() {
    if (r.stream) fclose(r.stream);
  }
};

// One line of the vector list: file name, key in hexadecimal and header length in bytes. A length
// of 0 marks a plain file, for which the tests expect scrambled to be 0.
struct Vector {
  std::string file;
  uint32_t key;
  int header_length;
};

// The known answers the fixture script wrote next to its files.
std::vector<Vector> LoadVectors() {
  std::ifstream in(Fixture("scrambled_vectors.txt"));
  std::vector<Vector> v;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream s(line);
    Vector x;
    std::string key;
    s >> x.file >> key >> x.header_length;
    x.key = (uint32_t)std::stoul(key, nullptr, 16);
    v.push_back(x);
  }
  return v;
}

}  // namespace

TEST(RBin, KnownAnswerFilesReadBackToTheirBody) {
  const std::string body = krv_test::ReadFile(Fixture("body.bin"));
  // Two shorts, two ints and two floats take 20 bytes, followed by one byte, "hello" with its NUL,
  // and 300 more bytes.
  ASSERT_EQ(body.size(), 20u + 1 + 6 + 300);
  std::vector<Vector> vectors = LoadVectors();
  ASSERT_EQ(vectors.size(), 4u);
  for (const Vector &v : vectors) {
    SCOPED_TRACE(v.file);
    Reader f(Fixture(v.file));
    ASSERT_NE(f.r.stream, nullptr);
    ASSERT_EQ(R_bin_open(&f.r), v.header_length);
    EXPECT_EQ(f.r.position, v.header_length);
    EXPECT_EQ(f.r.header_length, v.header_length);
    EXPECT_EQ(f.r.scrambled, v.header_length > 0 ? 1 : 0);
    EXPECT_EQ(f.r.key, v.key);

    int16_t s1 = 0, s2 = 0;
    int32_t i1 = 0, i2 = 0;
    float f1 = 0, f2 = 0;
    uint8_t b = 0;
    char str[16];
    ASSERT_EQ(R_bin_read_short(&f.r, &s1), 0);
    ASSERT_EQ(R_bin_read_short(&f.r, &s2), 0);
    ASSERT_EQ(R_bin_read_int(&f.r, &i1), 0);
    ASSERT_EQ(R_bin_read_int(&f.r, &i2), 0);
    ASSERT_EQ(R_bin_read_float(&f.r, &f1), 0);
    ASSERT_EQ(R_bin_read_float(&f.r, &f2), 0);
    ASSERT_EQ(R_bin_read_byte(&f.r, &b), 0);
    ASSERT_EQ(R_bin_read_string(&f.r, str, sizeof str), 0);
    EXPECT_EQ(s1, 0x1234);
    EXPECT_EQ(s2, -2);
    EXPECT_EQ((uint32_t)i1, 0x89abcdefu);
    EXPECT_EQ(i2, -7);
    EXPECT_EQ(f1, 1.5f);
    // Both floats are exact in binary (-0.15625 is -5/32), so plain equality is right here.
    EXPECT_EQ(f2, -0.15625f);
    EXPECT_EQ(b, 0xfe);
    EXPECT_STREQ(str, "hello");
    EXPECT_EQ(f.r.position, v.header_length + 27);

    // The rest in uneven pieces: every piece descrambles at its own offset.
    std::string rest;
    // These add up to the 300 bytes left. The reads start at body offsets 27, 28, 35, 48 and 112,
    // so they do not share one alignment.
    const int pieces[] = {1, 7, 13, 64, 215};
    for (int n : pieces) {
      char buf[256];
      ASSERT_EQ(R_bin_read_bytes(&f.r, buf, n), 0);
      rest.append(buf, n);
    }
    EXPECT_EQ(rest, body.substr(27));
    EXPECT_EQ(f.r.position, (int)(v.header_length + body.size()));
    // The body is used up, so one more byte must fail and set the failed flag.
    EXPECT_EQ(R_bin_read_byte(&f.r, &b), -1);
    EXPECT_EQ(f.r.failed, 1);
  }
}

TEST(RBin, StringIsAlwaysTerminatedInsideItsBuffer) {
  krv_test::ScratchDir dir;
  // The explicit length of 10 keeps the bytes after the first NUL, which a plain literal would
  // lose.
  dir.Write("s", std::string("abcdef\0gh\0", 10));
  Reader f(dir.File("s"));
  ASSERT_EQ(R_bin_open(&f.r), 0);
  char buf[8];
  memset(buf, '#', sizeof buf);
  ASSERT_EQ(R_bin_read_string(&f.r, buf, 4), 0);
  EXPECT_STREQ(buf, "abc");       // four bytes consumed, the fourth gives way to the NUL
  EXPECT_EQ(buf[4], '#');          // nothing written past buffer[n - 1]
  EXPECT_EQ(f.r.position, 4);
  ASSERT_EQ(R_bin_read_string(&f.r, buf, 8), 0);
  EXPECT_STREQ(buf, "ef");  // stops after the NUL
  EXPECT_EQ(f.r.position, 7);
  // A buffer of one has room for the NUL alone, yet the call still consumes the 'g', moving
  // position from 7 to 8.
  ASSERT_EQ(R_bin_read_string(&f.r, buf, 1), 0);
  EXPECT_STREQ(buf, "");
  // A size of zero is refused, and the position check below shows that nothing was consumed.
  EXPECT_EQ(R_bin_read_string(&f.r, buf, 0), -1);
  EXPECT_EQ(f.r.position, 8);
  // "h", NUL, then the end of the file.
  ASSERT_EQ(R_bin_read_string(&f.r, buf, 8), 0);
  EXPECT_STREQ(buf, "h");
  memset(buf, '#', sizeof buf);
  EXPECT_EQ(R_bin_read_string(&f.r, buf, 8), -1);
  EXPECT_STREQ(buf, "");
}

TEST(RBin, ShortReadFailsAndKeepsPositionWithTheStream) {
  // A scrambled file whose body ends after three bytes.
  std::string file = krv_test::ReadFile(Fixture("keys.flt_e"));
  // The first entry in the vector list has to describe keys.flt_e, because its header length
  // decides where that file is cut.
  const Vector v = LoadVectors()[0];
  file.resize(v.header_length + 3);
  krv_test::ScratchDir dir;
  dir.Write("short", file);
  Reader f(dir.File("short"));
  ASSERT_EQ(R_bin_open(&f.r), v.header_length);
  int32_t value = 99;
  // Three of the four bytes exist. The call fails and leaves value alone, but position moves past
  // those three, in step with the stream.
  EXPECT_EQ(R_bin_read_int(&f.r, &value), -1);
  EXPECT_EQ(value, 99);
  EXPECT_EQ(f.r.failed, 1);
  EXPECT_EQ(f.r.position, v.header_length + 3);
  EXPECT_EQ(f.r.position, ftell(f.r.stream));
  uint8_t b;
  EXPECT_EQ(R_bin_read_byte(&f.r, &b), -1);
  EXPECT_EQ(f.r.position, v.header_length + 3);

  // After a seek back the reader works again at the right offset.
  const std::string body = krv_test::ReadFile(Fixture("body.bin"));
  ASSERT_EQ(fseek(f.r.stream, v.header_length + 1, SEEK_SET), 0);
  // fseek moves the stream alone, so the test must set position to match and clear failed by hand.
  f.r.position = v.header_length + 1;
  f.r.failed = 0;
  ASSERT_EQ(R_bin_read_byte(&f.r, &b), 0);
  EXPECT_EQ(b, (uint8_t)body[1]);
}

// An empty message means that opening must fail without printing anything, as for a file too short
// to hold the four magic bytes.
struct BadHeader {
  const char *name;
  std::string bytes;
  const char *message;  // after the prefix and the path
};

TEST(RBin, BrokenHeadersAreRejectedWithAMessage) {
  // These two sit on either side of the line limit, which counts the text after the magic: 1023
  // characters pass and 1024 do not.
  const std::string long_line(1024, 'x');
  const std::string longest_line(1023, 'x');
  // Built from lines of 1001 bytes, so the total size goes over its limit while no line goes over
  // the line limit.
  std::string huge = "-=*+";
  while (huge.size() <= (size_t)R_SCRAMBLED_HEADER_MAX) huge += std::string(1000, 'y') + "\n";
  const BadHeader cases[] = {
      {"three bytes", "-=*", ""},
      {"no end line", "-=*+--key\nmore\n", " header too short\n"},
      {"no extra byte", "-=*+--key\n++\n", " header too short\n"},
      {"short padding", "-=*+--k\n++\nXpp", " header too short\n"},
      {"line too long", "+*=-" + long_line + "\n++\nX\0\0\0\0\0\0", " header line too long\n"},
      {"header too long", huge, " header too long\n"},
  };
  krv_test::ScratchDir dir;
  // In the short padding case the header takes 4 + 4 + 3 + 1 = 12 bytes and must be filled up to
  // 16, but two of those four bytes are absent.
  for (const BadHeader &c : cases) {
    SCOPED_TRACE(c.name);
    dir.Write("bad", c.bytes);
    Reader f(dir.File("bad"));
    krv_test::CaptureStreams cap;
    EXPECT_EQ(R_bin_open(&f.r), -1);
    cap.Stop();
    EXPECT_EQ(f.r.scrambled, 0);
    std::string want = *c.message ? "Varnel: input file " + dir.File("bad") + c.message : "";
    EXPECT_EQ(cap.Err(), want);
  }
  // The longest allowed line is accepted.
  dir.Write("ok", "+*=-" + longest_line + "\n++\nX" + std::string(8, '\0'));
  Reader f(dir.File("ok"));
  int n = R_bin_open(&f.r);
  EXPECT_EQ(n % 8, 0);
  EXPECT_EQ(n, 4 + 1024 + 3 + 1 + 0);  // 1032 is already a multiple of 8
}

TEST(RBin, HeaderFromADescriptorReportsTheMagic) {
  struct Case {
    std::string bytes;
    int kind;
  };
  const Case cases[] = {{"+*=---k\n++\nX\0\0\0\0", 1}, {"-=*+--k\n++\nX\0\0\0\0", 0},
                        {"abcd--k\n++\nX\0\0\0\0", -1}};
  krv_test::ScratchDir dir;
  for (const Case &c : cases) {
    dir.Write("h", std::string(c.bytes.data(), 16));
    int fd = open(dir.File("h").c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    uint32_t key = 0;
    // None of the cases expects 7, so a call that leaves kind alone is caught.
    int kind = 7;
    EXPECT_EQ(R_read_scrambled_header(nullptr, fd, "h", 0, &key, &kind), 16);
    EXPECT_EQ(kind, c.kind);
    EXPECT_EQ(key, RXI_text_hash("--k", 0));
    EXPECT_NE(key, 0u);
    // A key already set is kept: the lines are not hashed again.
    lseek(fd, 0, SEEK_SET);
    key = 5;
    EXPECT_EQ(R_read_scrambled_header(nullptr, fd, "h", 0, &key, &kind), 16);
    EXPECT_EQ(key, 5u);
    close(fd);
  }
}

TEST(RBin, HashFollowsKeyLinesOnly) {
  EXPECT_EQ(RXI_text_hash("no key\n-x\n", 0), 0u);
  EXPECT_EQ(RXI_text_hash("--a", 0), (uint32_t)'a');
  // hash = (hash >> 24) ^ (c | hash << 1)
  EXPECT_EQ(RXI_text_hash("--ab", 0), (uint32_t)('b' | ('a' << 1)));
  EXPECT_EQ(RXI_text_hash("x--a\n--a", 0), (uint32_t)'a');
  // The result can be passed in as the seed for the next line; the line break itself adds nothing
  // to the hash.
  EXPECT_EQ(RXI_text_hash("--a\n--b", 0), RXI_text_hash("--b", RXI_text_hash("--a", 0)));
}

TEST(RBin, DescrambleIsItsOwnInverseAndZeroKeyIsTheDefault) {
  uint8_t a[64], b[64];
  for (int i = 0; i < 64; i++) a[i] = b[i] = (uint8_t)(i * 37);
  // The return value is the offset after the data, 100 + 64, ready for a following piece.
  EXPECT_EQ(R_descramble(0, 100, a, 64), 164);
  R_descramble(0x5e71a3c4u, 100, b, 64);
  EXPECT_EQ(memcmp(a, b, 64), 0);
  // Same key and offset as the first call, so the second pass must bring back the original bytes.
  R_descramble(0, 100, a, 64);
  for (int i = 0; i < 64; i++) EXPECT_EQ(a[i], (uint8_t)(i * 37));
}

TEST(RPool, SizeClassesAndReuse) {
  R_pool_init();
  void *z = R_pool_alloc(0);
  R_pool_free(z);
  // Pointer equality shows that a freed block is handed out again for the next request of its
  // class.
  EXPECT_EQ(R_pool_alloc(0), z);  // class 1 reused
  void *a = R_pool_alloc(1);
  // Writes 16 bytes into a block requested with size 1, relying on sizes being rounded up to their
  // class.
  memset(a, 0xab, 16);
  R_pool_free(a);
  EXPECT_EQ(R_pool_alloc(16), a);  // 1 and 16 share a class
  void *c = R_pool_alloc(17);
  R_pool_free(c);
  void *d = R_pool_alloc(32);  // 17 and 32 share the next one
  EXPECT_EQ(d, c);
  memset(d, 0, 32);
  // Blocks of class 128 and above go back to the heap at once.
  void *big = R_pool_alloc(2032);
  memset(big, 1, 2032);
  R_pool_free(big);
  R_pool_free(z);
  R_pool_free(a);
  R_pool_free(d);
  R_pool_release_all();
  // Releasing a pool that is already empty must do no harm.
  R_pool_release_all();
  void *e = R_pool_alloc(0);  // a fresh block after the release
  R_pool_free(e);
  R_pool_release_all();
}
